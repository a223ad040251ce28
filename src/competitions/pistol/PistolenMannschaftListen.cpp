/*
 * Works out team results of a pistol event, for one round or over the rounds, and prints them as
 * reports with a CSV file; a third report gives the team roster. For the two results, mitglieder
 * reads one row per member and round, a sort brings each team together, and the loops add the
 * members that count into Team rows, which ranke orders and schreibe stores in
 * MANNSCHAFTSAUSWERTUNG. The report then reads that table back through the callback lesen. Both
 * results share the table, so the reading belongs to the same run as the writing. The roster
 * doesn't use it.
 */
#include "competitions/pistol/PistolenMannschaftListen.h"

#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/pistol/PistolenListen.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Query.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace pistol {

using championship::descending;
using championship::Wert;

namespace {

// The most members a team row can hold: the table has the columns T1 to T12 and GES1 to GES12, and
// its series columns end in the letters A to L.
constexpr int kMitglieder = 12;

// The team rules of a competition. With einteilung 1 teams are ranked per class and a class of 60
// shots counts all 60; with any other value there is one ranking and 40 shots count. gewertet is
// the number of members that count, and wertungsart 2 lets the best of each round count in the
// overall list.
struct Einstellung {
    int einteilung = 1, gewertet = 1, wertungsart = 1;
    QString zuschlagArt;
    bool punkte = false;
};

Einstellung einstellung(int bewerbId) {
    auto b = data::Dataset::query(DM1->IBODatabase,
                                  "select mann_einteilung, mann_anzahl_gewertet, mann_anzahl_wertungsart, "
                                  "zuschlag_art, punktewertung from bewerb where bewerb_id = :B",
                                  {{"B", bewerbId}});
    b->Open();
    Einstellung e;
    e.einteilung = b->FieldByName("MANN_EINTEILUNG").AsInteger();
    // Members are stored from index 1 in arrays of kMitglieder + 1 places, so the number is held
    // to 0..12: a stored 15 becomes 12. With 0 no member counts and no team gets a total.
    e.gewertet = std::clamp(b->FieldByName("MANN_ANZAHL_GEWERTET").AsInteger(), 0, kMitglieder);
    e.wertungsart = b->FieldByName("MANN_ANZAHL_WERTUNGSART").AsInteger();
    e.zuschlagArt = b->FieldByName("ZUSCHLAG_ART").AsString();
    e.punkte = b->FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");
    return e;
}

// One member's result in one round, as the member query reads it.
struct Mitglied {
    int mannschaftId = 0, unterbewerbId = 0, teilnehmerId = 0;
    QString bezeichnung, klassenName, name;
    int klasse = 0, schuss = 0, zuschlag = 0;
    Wert sortierung;
    double summe60 = 0, summe40 = 0;
    int anzIz = 0;
    std::array<double, 7> serie{}; // SUMME1..6
    int anz[10] = {};              // tens .. ones of the shots that count (60 or 40)
    bool basis60 = false;
    double total() const { return basis60 ? summe60 : summe40; }
};

// A number column as a double, null (a shot not shot) as 0 without reading
// its value: most of the 60 shots of a member round are null.
double zahl(const data::Query& q, int column) {
    return q.isNull(column) ? 0 : q.value(column).toDouble();
}

// The members of the teams of the event with a result in the same round,
// in the stored order of the team entries. Teams (with their class) and
// participants are read once each; the entries with their results, many
// per participant over the rounds, come from one join of two tables.
QList<Mitglied> mitglieder(data::Connection& c, const MannschaftAuftrag& a, bool eineRunde,
                           const Einstellung& e) {
    struct TeamDaten {
        QString bezeichnung, klassenName;
        int klasse = 0, schuss = 0;
        Wert sortierung;
    };
    QHash<int, TeamDaten> teams;
    {
        // The inner join drops a team whose class row is missing, and its entries are then passed
        // over in the loop below. A missing row in klassen only leaves the class name empty.
        data::Query q(c, "select m.mannschaft_id, m.bezeichnung, m.pistolenklassen_id, pk.schuss, "
                         "pk.sortierung, k.bezeichnung from pistolenmannschaft m "
                         "join pistolenklassen pk on pk.bewerb_id = m.bewerb_id and pk.pistolenbewerb_id = "
                         "m.pistolenbewerb_id and pk.pistolenklassen_id = m.pistolenklassen_id "
                         "left join klassen k on k.klassen_id = pk.klassen_id "
                         "where m.bewerb_id = :B and m.pistolenbewerb_id = :P");
        q.bind("B", a.bewerbId).bind("P", a.pistolenbewerbId);
        q.exec();
        while (q.next()) {
            TeamDaten t;
            t.bezeichnung = q.value(1).toString();
            t.klasse = q.value(2).toInt();
            t.schuss = q.value(3).toInt();
            // A null sort key stays an empty Wert instead of becoming 0, and is written back as
            // null.
            t.sortierung = q.isNull(4) ? std::nullopt : Wert(q.value(4).toDouble());
            t.klassenName = q.value(5).toString();
            teams.insert(q.value(0).toInt(), t);
        }
    }
    struct Person {
        int zuschlag = 0;
        QString name;
    };
    QHash<int, Person> personen;
    {
        data::Query q(c, "select t.teilnehmer_id, t.zuschlag, s.zuname, s.vorname from teilnehmer t "
                         "left join schuetzen s on s.schuetzen_id = t.schuetzen_id where t.bewerb_id = :B");
        q.bind("B", a.bewerbId);
        q.exec();
        while (q.next())
            personen.insert(q.value(0).toInt(),
                            {q.value(1).toInt(), q.value(2).toString() + QStringLiteral(" ") + q.value(3).toString()});
    }
    // The entries lead (a left join keeps them in front); one without a
    // result is left out below.
    QString sql = QStringLiteral("select mt.mannschaft_id, mt.unterbewerb_id, mt.teilnehmer_id, d.bewerb_id, "
                                 "d.summe60, d.summe40, d.anz_iz, d.summe1, d.summe2, d.summe3, d.summe4, "
                                 "d.summe5, d.summe6");
    // The 13 columns before the shots have the numbers 0 to 12, so r1 to r60 land on 13 to 72. The
    // reads by number below depend on this order.
    for (int n = 1; n <= 60; ++n)
        sql += QStringLiteral(", d.r%1").arg(n);
    sql += QStringLiteral(
        " from pistolenmannschaftteilnehmer mt "
        "left join durchgang3 d on d.bewerb_id = mt.bewerb_id and d.pistolenbewerb_id = mt.pistolenbewerb_id "
        "and d.unterbewerb_id = mt.unterbewerb_id and d.teilnehmer_id = mt.teilnehmer_id "
        "where mt.bewerb_id = :B and mt.pistolenbewerb_id = :P");
    if (eineRunde) sql += QStringLiteral(" and mt.unterbewerb_id = :U");
    data::Query q(c, sql);
    q.bind("B", a.bewerbId).bind("P", a.pistolenbewerbId);
    // The parameter U is in the text only for a single round, so the bind needs the same
    // condition.
    if (eineRunde) q.bind("U", a.unterbewerbId);
    q.exec();
    QList<Mitglied> rows;
    while (q.next()) {
        // d.bewerb_id is part of the join condition, so it is null only when the left join found
        // no result for the entry.
        if (q.isNull(0) || q.isNull(3)) continue; // no team, or no result
        const auto team = teams.constFind(q.value(0).toInt());
        if (team == teams.cend()) continue;
        const auto person = personen.constFind(q.value(2).toInt());
        if (person == personen.cend()) continue;
        Mitglied m;
        m.mannschaftId = team.key();
        m.unterbewerbId = q.value(1).toInt();
        m.teilnehmerId = person.key();
        m.bezeichnung = team->bezeichnung;
        m.klasse = team->klasse;
        m.schuss = team->schuss;
        m.sortierung = team->sortierung;
        m.klassenName = team->klassenName;
        m.zuschlag = person->zuschlag;
        m.name = person->name;
        // A class of up to 40 shots takes neither SUMME60 nor the series 5 and 6, even if the row
        // holds values there. They stay 0 and can't decide a sort or a tie.
        const bool ueber40 = m.schuss > 40;
        m.summe60 = ueber40 ? zahl(q, 4) : 0;
        m.summe40 = zahl(q, 5);
        m.anzIz = q.value(6).toInt();
        for (int s = 1; s <= 6; ++s)
            m.serie[size_t(s)] = (s >= 5 && !ueber40) ? 0 : zahl(q, 6 + s);
        // A class of 60 shots counts 60 with einteilung 1 but 40 with einteilung 2; a class of 40
        // counts 40 in both cases.
        m.basis60 = e.einteilung == 1 && m.schuss == 60;
        const int schuss = m.basis60 ? 60 : 40;
        // Only the first 40 or 60 places are filled, and the same count goes to Calc_Anzahl; the
        // places after them hold no value.
        double ringe[60];
        for (int n = 0; n < schuss; ++n)
            ringe[n] = zahl(q, 13 + n);
        Calc_Anzahl(ringe, schuss, m.anz);
        rows.append(std::move(m));
    }
    return rows;
}

// One team's row while it is built. Members, series and rounds are numbered from 1 and leave place
// 0 unused, while anz starts at 0 with the tens. An empty Wert means no result and is stored as
// null, which keeps it apart from a result of 0. rang 0 means not ranked.
struct Team {
    int mannschaftId = 0, klasse = 0, schuss = 0;
    Wert sortierung;
    QString bezeichnung, klassenName;
    // Used by the round list only, where it also counts the members past gewertet; the overall
    // list has its own counter.
    int mitglieder = 0;
    std::array<QString, kMitglieder + 1> t{};
    std::array<Wert, kMitglieder + 1> ges{};
    std::array<Wert, kMitglieder + 1> iz{};
    std::array<std::array<Wert, kMitglieder + 1>, 7> s{}; // series x member
    std::array<Wert, kMaxRunden + 1> r{};
    std::array<int, 10> anz{}; // ANZ10..ANZ1
    double gesamt = 0;
    std::array<double, 7> sumserie{};
    int anzIz = 0;
    Wert schnitt;
    int rang = 0, punkte = 0;
};

// Takes over the team's own data, which mitglieder has copied into each member row; the sums start
// empty.
Team neuesTeam(const Mitglied& m) {
    Team t;
    t.mannschaftId = m.mannschaftId;
    t.klasse = m.klasse;
    t.schuss = m.schuss;
    t.sortierung = m.sortierung;
    t.bezeichnung = m.bezeichnung;
    t.klassenName = m.klassenName;
    return t;
}

// Called just for members that count, so the ring counts rest on the same results as the team's
// total.
void ringeZaehlen(Team& t, const Mitglied& m) {
    for (int i = 0; i < 10; ++i)
        t.anz[size_t(i)] += m.anz[i];
}

// The member's result as it counts for the team: the total of the 60 or 40 shots goes through
// Calc_Zuschlag with the participant's zuschlag and the competition's zuschlagArt.
double zuschlag(const Mitglied& m, const Einstellung& e) {
    return Calc_Zuschlag(m.total(), m.zuschlag, e.zuschlagArt, m.schuss, false, true, true,
                         QStringLiteral("E"));
}

QVariant v(const Wert& w) {
    return w ? QVariant(*w) : QVariant();
}

// Writes the teams, each once, with every column the list fills.
void schreibe(data::Connection& c, int bewerbId, const QList<Team>& teams, bool runde) {
    EmptyTable(QStringLiteral("MANNSCHAFTSAUSWERTUNG"), bewerbId);
    // These names and the binds in the loop below must match one for one, so a new column needs a
    // change in both places. The round list fills 136 columns, the overall list 99.
    QStringList cols{"bewerb_id",   "mannschaft_id", "turnierklassen_id", "sortierung", "klassen_name",
                     "bezeichnung", "schuss",        "zehntel",           "gesamt",     "rang"};
    for (int r = 10; r >= 1; --r)
        cols << QStringLiteral("anz%1").arg(r);
    for (int s = 1; s <= 6; ++s)
        cols << QStringLiteral("sumserie%1").arg(s);
    for (int i = 1; i <= kMitglieder; ++i)
        cols << QStringLiteral("ges%1").arg(i);
    if (runde) {
        cols << "anz_iz"
             << "punkte";
        for (int i = 1; i <= kMitglieder; ++i) {
            cols << QStringLiteral("t%1").arg(i) << QStringLiteral("anz_iz%1").arg(i);
            // 64 + i turns the member's number into a letter, 1 into A and 12 into L, so the third
            // series of member 2 is S3B.
            for (int s = 1; s <= 6; ++s)
                cols << QStringLiteral("s%1%2").arg(s).arg(QChar(64 + i));
        }
    } else {
        cols << "schnitt";
        for (int n = 1; n <= kMaxRunden; ++n)
            cols << QStringLiteral("r%1").arg(n);
    }
    QStringList params;
    for (const QString& col : cols)
        params << QStringLiteral(":") + col.toUpper();
    // One statement serves all teams. Each turn of the loop binds every column again, nulls
    // included, so nothing is carried over from the team before.
    data::Query ins(c, QStringLiteral("insert into mannschaftsauswertung (%1) values (%2)")
                           .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    for (const Team& t : teams) {
        // A team without a rank gets null in RANG, and in PUNKTE for the round list, but its row
        // is still written; the list queries leave it out through gesamt > 0.
        ins.bind("BEWERB_ID", bewerbId)
            .bind("MANNSCHAFT_ID", t.mannschaftId)
            .bind("TURNIERKLASSEN_ID", championship::KlassenSchluessel(t.klasse))
            .bind("SORTIERUNG", v(t.sortierung))
            .bind("KLASSEN_NAME", t.klassenName)
            .bind("BEZEICHNUNG", t.bezeichnung)
            .bind("SCHUSS", t.schuss)
            .bind("ZEHNTEL", QStringLiteral("F"))
            .bind("GESAMT", t.gesamt)
            .bind("RANG", t.rang > 0 ? QVariant(t.rang) : QVariant());
        // ANZ10 comes from place 0 and ANZ1 from place 9.
        for (int r = 10; r >= 1; --r)
            ins.bind(QStringLiteral("ANZ%1").arg(r), t.anz[size_t(10 - r)]);
        for (int s = 1; s <= 6; ++s)
            ins.bind(QStringLiteral("SUMSERIE%1").arg(s), t.sumserie[size_t(s)]);
        for (int i = 1; i <= kMitglieder; ++i)
            ins.bind(QStringLiteral("GES%1").arg(i), v(t.ges[size_t(i)]));
        if (runde) {
            ins.bind("ANZ_IZ", t.anzIz).bind("PUNKTE", t.rang > 0 ? QVariant(t.punkte) : QVariant());
            for (int i = 1; i <= kMitglieder; ++i) {
                ins.bind(QStringLiteral("T%1").arg(i),
                         t.t[size_t(i)].isEmpty() ? QVariant() : QVariant(t.t[size_t(i)]));
                ins.bind(QStringLiteral("ANZ_IZ%1").arg(i), v(t.iz[size_t(i)]));
                for (int s = 1; s <= 6; ++s)
                    ins.bind(QStringLiteral("S%1%2").arg(s).arg(QChar(64 + i)), v(t.s[size_t(s)][size_t(i)]));
            }
        } else {
            ins.bind("SCHNITT", v(t.schnitt));
            for (int n = 1; n <= kMaxRunden; ++n)
                ins.bind(QStringLiteral("R%1").arg(n), v(t.r[size_t(n)]));
        }
        ins.exec();
    }
}

// Negative when a comes before b; the first difference decides. Two teams of 40-shot classes,
// level at 1094 and in inner tens, both have 0 in series 6 and 5, so series 4 decides, for example
// 275 before 271. Only after the series do the ring counts follow, from the tens down, as many as
// ringe says.
int vergleiche(const Team& a, const Team& b, bool perKlasse, bool mitIz, int ringe) {
    int c = 0;
    if (perKlasse) {
        c = championship::ascending(a.sortierung, b.sortierung);
        if (!c) c = a.klasse < b.klasse ? -1 : (a.klasse > b.klasse ? 1 : 0);
    }
    if (!c) c = descending(a.gesamt, b.gesamt);
    if (!c && mitIz) c = descending(Wert(a.anzIz), Wert(b.anzIz));
    for (int s = 6; s >= 1 && !c; --s)
        c = descending(a.sumserie[size_t(s)], b.sumserie[size_t(s)]);
    for (int i = 0; i < ringe && !c; ++i)
        c = descending(Wert(a.anz[size_t(i)]), Wert(b.anz[size_t(i)]));
    // The id leaves no two teams equal. std::sort doesn't keep the order of equal elements, so
    // without this the order of tied teams would not be fixed.
    if (!c) c = a.mannschaftId - b.mannschaftId;
    return c;
}

// Ranks the teams with a total above 0; the others keep rang 0. liste points into teams, so teams
// must not grow or shrink until AssignRanks has set the ranks through these pointers.
void ranke(QList<Team>& teams, const Einstellung& e, bool mitIz, int ringe) {
    QList<Team*> liste;
    for (Team& t : teams)
        if (t.gesamt > 0) liste.append(&t);
    const bool perKlasse = e.einteilung == 1;
    std::sort(liste.begin(), liste.end(),
              [&](const Team* x, const Team* y) { return vergleiche(*x, *y, perKlasse, mitIz, ringe) < 0; });
    championship::AssignRanks(liste, perKlasse, [](const Team& t) { return t.klasse; });
}

QString eventName(const MannschaftAuftrag& a) {
    return DM1->IBODatabase
        .selectValue("select bezeichnung from pistolenbewerb where bewerb_id = :B and pistolenbewerb_id = :P",
                     {{"B", a.bewerbId}, {"P", a.pistolenbewerbId}})
        .toString();
}

} // namespace

// The sort keys have to follow the order ranke used for the round: the ranks are stored, and
// another order here would print them out of sequence. The class keys drop out unless einteilung
// is 1, as in ranke.
QString MannschaftRundeSQL(int einteilung) {
    return QStringLiteral(
               "select * from mannschaftsauswertung where bewerb_id = :BEWERB_ID and gesamt > 0 order by ") +
           (einteilung == 1 ? QStringLiteral("sortierung, turnierklassen_id desc, ") : QString()) +
           QStringLiteral(
               "gesamt desc, anz_iz desc, sumserie6 desc, sumserie5 desc, sumserie4 desc, sumserie3 desc, "
               "sumserie2 desc, sumserie1 desc, ") +
           championship::RingOrderSQL() + QStringLiteral(", mannschaft_id");
}

// Leaves out the inner tens, which the overall run neither sums nor writes, and takes the ring
// counts from ten to seven, the same four that ranke compares for it.
QString MannschaftGesamtSQL(int einteilung) {
    return QStringLiteral(
               "select * from mannschaftsauswertung where bewerb_id = :BEWERB_ID and gesamt > 0 order by ") +
           (einteilung == 1 ? QStringLiteral("sortierung, turnierklassen_id desc, ") : QString()) +
           QStringLiteral(
               "gesamt desc, sumserie6 desc, sumserie5 desc, sumserie4 desc, sumserie3 desc, "
               "sumserie2 desc, sumserie1 desc, anz10 desc, anz9 desc, anz8 desc, anz7 desc, mannschaft_id");
}

void MannschaftRundeBerechnen(const MannschaftAuftrag& a, const std::function<void()>& lesen) {
    data::Connection& c = DM1->IBODatabase;
    const Einstellung e = einstellung(a.bewerbId);
    championship::Fortschritt pacer(a.progress);
    // Writing and reading back are one piece of work: a later run for the competition replaces the
    // rows, so lesen has to be called in here.
    RunListWork(a.bewerbId, [&] {
        QList<Mitglied> rows = mitglieder(c, a, true, e);
        // Per team the best first: totals of 60 and 40 shots, inner tens, series from the last.
        std::stable_sort(rows.begin(), rows.end(), [](const Mitglied& x, const Mitglied& y) {
            // The loop below opens a new team whenever the id changes, so the rows of a team must
            // lie together.
            if (x.mannschaftId != y.mannschaftId) return x.mannschaftId < y.mannschaftId;
            // The members are chosen by their plain shot totals; the zuschlag is worked out only
            // afterwards, for those that count.
            int c = descending(x.summe60, y.summe60);
            if (!c) c = descending(x.summe40, y.summe40);
            if (!c) c = descending(Wert(x.anzIz), Wert(y.anzIz));
            for (int s = 6; s >= 1 && !c; --s)
                c = descending(x.serie[size_t(s)], y.serie[size_t(s)]);
            return c < 0;
        });
        QList<Team> teams;
        pacer.start(int(rows.size()));
        for (const Mitglied& m : rows) {
            if (teams.isEmpty() || teams.last().mannschaftId != m.mannschaftId) teams.append(neuesTeam(m));
            Team& t = teams.last();
            const int i = ++t.mitglieder;
            // With gewertet 3 and five members, the fourth and fifth only raise the counter: their
            // names, rings and results don't enter the team's row.
            if (i <= e.gewertet) {
                t.t[size_t(i)] = m.name;
                t.iz[size_t(i)] = m.anzIz;
                // Without the 60-shot basis the series 5 and 6 stay null for the member and add 0
                // to the sums below.
                for (int s = 1; s <= (m.basis60 ? 6 : 4); ++s)
                    t.s[size_t(s)][size_t(i)] = m.serie[size_t(s)];
                t.ges[size_t(i)] = zuschlag(m, e);
                ringeZaehlen(t, m);
            }
            pacer.step();
        }
        for (Team& t : teams) {
            // Places without a member are empty and add 0. Three results of 371, 365 and 358 make
            // a GESAMT of 1094.
            for (int i = 1; i <= kMitglieder; ++i) {
                t.gesamt += t.ges[size_t(i)].value_or(0);
                t.anzIz += int(t.iz[size_t(i)].value_or(0));
                for (int s = 1; s <= 6; ++s)
                    t.sumserie[size_t(s)] += t.s[size_t(s)][size_t(i)].value_or(0);
            }
        }
        ranke(teams, e, true, 10);
        // Points depend on the rank, so this must follow ranke. Without PUNKTEWERTUNG "J" a ranked
        // team gets 0 points.
        for (Team& t : teams)
            if (t.rang > 0) t.punkte = e.punkte ? DM1->GetPunkte(a.bewerbId, t.rang, QStringLiteral("M")) : 0;
        schreibe(c, a.bewerbId, teams, true);
        pacer.finish();
        // Calling an empty std::function throws, so the check lets a caller run the calculation
        // without reading back.
        if (lesen) lesen();
    });
}

// Adds up the teams over the rounds and returns the number of rounds, which lesen also receives
// for the report.
int MannschaftGesamtBerechnen(const MannschaftAuftrag& a, const std::function<void(int)>& lesen) {
    data::Connection& c = DM1->IBODatabase;
    const Einstellung e = einstellung(a.bewerbId);
    // The rounds by position: a round's result goes into the column of its position.
    QHash<int, int> position;
    {
        data::Query u(c,
                      "select unterbewerb_id from unterbewerb where bewerb_id = :B order by unterbewerb_id");
        u.bind("B", a.bewerbId);
        u.exec();
        // The size is taken before the insert, so the ids 17, 21 and 30 get the positions 1, 2 and
        // 3. The limit keeps each position within the columns R1 to R60.
        while (u.next() && position.size() < kMaxRunden)
            position.insert(u.value(0).toInt(), int(position.size()) + 1);
    }
    const int runden = int(position.size());
    championship::Fortschritt pacer(a.progress);
    RunListWork(a.bewerbId, [&] {
        QList<Mitglied> rows = mitglieder(c, a, false, e);
        std::stable_sort(rows.begin(), rows.end(), [&e](const Mitglied& x, const Mitglied& y) {
            if (x.mannschaftId != y.mannschaftId) return x.mannschaftId < y.mannschaftId;
            if (x.unterbewerbId != y.unterbewerbId) return x.unterbewerbId < y.unterbewerbId;
            // With wertungsart 2 the best of each round come first and so are the ones that count.
            // Otherwise, and at equal totals, the participant id decides, and the lowest ids count
            // whatever they shot.
            if (e.wertungsart == 2) {
                int c = e.einteilung == 1 ? descending(x.summe60, y.summe60) : 0;
                if (!c) c = descending(x.summe40, y.summe40);
                if (c) return c < 0;
            }
            return x.teilnehmerId < y.teilnehmerId;
        });
        QList<Team> teams;
        // zaehler is the place within the current round; -1 stands for no round and no participant
        // yet.
        int zaehler = 0, runde = -1, vorher = -1;
        pacer.start(int(rows.size()));
        for (const Mitglied& m : rows) {
            if (teams.isEmpty() || teams.last().mannschaftId != m.mannschaftId) {
                teams.append(neuesTeam(m));
                zaehler = 0;
                runde = -1;
                vorher = -1;
            }
            Team& t = teams.last();
            if (m.unterbewerbId != runde) {
                zaehler = 0;
                runde = m.unterbewerbId;
            }
            // Counts participants, not rows. The test for 0 is needed when a round begins with the
            // participant who ended the one before: if round 1 ends with id 8 and round 2 starts
            // with id 8, zaehler must still go from 0 to 1.
            if (m.teilnehmerId != vorher || zaehler == 0) ++zaehler;
            vorher = m.teilnehmerId;
            if (zaehler > 0 && zaehler <= e.gewertet) {
                const double h = zuschlag(m, e);
                t.gesamt += h;
                // A member column stands for a place in the round here, not for a person: with
                // wertungsart 2, GES1 adds the best of each round, such as 372 + 375 = 747.
                t.ges[size_t(zaehler)] = t.ges[size_t(zaehler)].value_or(0) + h;
                // value gives 0 for a round without a position, and 0 is no valid column.
                const int pos = position.value(m.unterbewerbId);
                if (pos > 0) t.r[size_t(pos)] = t.r[size_t(pos)].value_or(0) + h;
                ringeZaehlen(t, m);
                for (int s = 1; s <= 6; ++s)
                    t.sumserie[size_t(s)] += m.serie[size_t(s)];
            }
            pacer.step();
        }
        // Inner tens stay out because this run doesn't sum them; the four ring counts match
        // MannschaftGesamtSQL.
        ranke(teams, e, false, 4);
        for (Team& t : teams) {
            // Unranked teams keep an empty average, and the test for 0 rounds guards the division.
            if (t.rang <= 0 || runden == 0) continue;
            double summe = 0;
            for (int n = 1; n <= runden; ++n)
                summe += t.r[size_t(n)].value_or(0);
            // Divides by the competition's rounds, not by those the team has shot: 1090 and 1100
            // in two of three rounds give 2190 / 3 = 730.
            t.schnitt = summe / runden;
        }
        schreibe(c, a.bewerbId, teams, false);
        pacer.finish();
        if (lesen) lesen(runden);
    });
    return runden;
}

void Mannschaftsauswertung(const MannschaftAuftrag& a) {
    const Einstellung e = einstellung(a.bewerbId);
    TfrmReportPistolenMannschaft form;
    form.Setup(DM1->TBewerb, e.einteilung == 1);
    TranslateReport(QStringLiteral("frmReportPistolenMannschaft"), form.RLReport);
    MannschaftRundeBerechnen(a, [&] {
        // Opened from the callback, so the form reads the rows this run has just written.
        form.Open(MannschaftRundeSQL(e.einteilung), {{"BEWERB_ID", a.bewerbId}});
    });
    // The head texts are set after TranslateReport, so the translation can't replace them.
    form.RLLabelPISTOLENBEWERB->setText(eventName(a));
    form.RLLabelRUNDE->setText(DM1->GetUnterbewerbBezeichnung(a.unterbewerbId));
    // Without a configuration object the report runs with true.
    form.RLReport.run(ZelvoConfig ? ZelvoConfig->GetVorschau() : true);
    // Exports the dataset the report has printed from, so the form must still exist and its query
    // must have been opened.
    championship::ExportListCsv(*form.QMannschaftsauswertung,
                                QStringLiteral("PISTOLEN_MANNSCHAFT_RUNDE.CSV"));
}

void MannschaftGesamt(const MannschaftAuftrag& a) {
    const Einstellung e = einstellung(a.bewerbId);
    TfrmReportPistolenMannschaftGesamt form;
    form.Setup(DM1->TBewerb, e.einteilung == 1);
    TranslateReport(QStringLiteral("frmReportPistolenMannschaftGesamt"), form.RLReport);
    MannschaftGesamtBerechnen(a, [&](int runden) {
        // The number of rounds is known only from the calculation. The form needs it for the row
        // height and the average, so it is set here, before the data is opened.
        form.SetzeRunden(runden);
        form.Open(MannschaftGesamtSQL(e.einteilung), {{"BEWERB_ID", a.bewerbId}});
    });
    form.RLLabelRUNDE->setText(QStringLiteral("Gesamtauswertung"));
    form.RLLabelPISTOLENBEWERB->setText(eventName(a));
    form.RLReport.run(ZelvoConfig ? ZelvoConfig->GetVorschau() : true);
    championship::ExportListCsv(*form.QMannschaftsauswertung,
                                QStringLiteral("PISTOLEN_MANNSCHAFT_GESAMT.CSV"));
}

// Needs no calculation: the form reads teams and members with its own queries, so the stored
// results stay as they are.
void Mannschaftsliste(const MannschaftAuftrag& a) {
    TfrmReportPistolenMannschaftsListe form;
    form.Setup(DM1->TBewerb, DM1->GetUnterbewerbBezeichnung(a.unterbewerbId));
    form.Open(a.bewerbId, a.pistolenbewerbId, a.unterbewerbId);
    form.RLLabelPISTOLENBEWERB->setText(eventName(a));
    form.RLReport.run(ZelvoConfig ? ZelvoConfig->GetVorschau() : true);
    // The file takes QTeams with one row per team, not the query that also carries the members.
    championship::ExportListCsv(*form.QTeams, QStringLiteral("PISTOLEN_MANNSCHAFTSLISTE.CSV"));
}

} // namespace pistol
