/*
 * Evaluates the team results of a competition into work tables and builds the printed lists from
 * them. For the ranking, a reader delivers the members grouped by team with the best first,
 * MannschaftenWerten folds them into teams, ranks these and writes MANNSCHAFTSAUSWERTUNG, and
 * TfrmReportMeisterMannschaft prints that table. The team comparison works alike: home and guest
 * members are paired line by line into MANNSCHAFTSVERGLEICHSKAMPF, which its report then reads,
 * while the plain team list needs no evaluation and queries the teams directly. The competition is
 * the current row of DM1->TBewerb throughout, so it must be positioned before an entry point is
 * called. A calculation has to run before the report query is opened, and both happen inside one
 * RunListWork with printing and the CSV copy after it.
 */
#include "competitions/championship/MeisterMannschaft.h"

#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/championship/WorkTable.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Error.h"
#include "data/Field.h"
#include "data/NumberFormat.h"
#include "data/Query.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProgressBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace championship {

namespace {

// The work table has one set of columns per member, T1 to T12 and S1A to S6L. The arrays in Team,
// the column list and the row filling all run to this bound, so changing it needs matching table
// columns.
constexpr int kMaxMitglieder = 12;

// Reads a text flag such as ZEHNTEL by the data layer's rule for string fields. Calculation and
// print masks both go through here, so they agree on whether a class counts tenths.
bool tenths(const QVariant& flag) {
    return data::Field::toBoolean(flag, data::FieldType::String);
}

// One team while its members are added up, and the source of its work table row. An unset optional
// is written as null, so a team with three counted members leaves the member columns 4 to 12
// empty, whereas the sums start at 0 and are written as numbers.
struct Team {
    int mannschaftId = 0;
    int klasse = 0;
    QVariant sortierung;
    QString klassenName, bezeichnung, zehntel;
    double schuss = 0;
    // Counts the members met so far, including those beyond the counted number; the count minus
    // one is the slot of the current member.
    int gezaehlt = 0;
    QString t[kMaxMitglieder];
    std::optional<double> ges[kMaxMitglieder];
    std::optional<int> anzIz[kMaxMitglieder];
    // The first index is the series (0 to 5), the second the member slot.
    std::optional<double> s[6][kMaxMitglieder];
    std::optional<int> anz[10]; // ANZ10 .. ANZ1
    double gesamt = 0;
    double sumSerie[6] = {};
    int anzIzSumme = 0;
    // 0 means not ranked and is written as null.
    int rang = 0;
    std::optional<int> punkte;
};

// The order keys of the series sums: with WERTUNGSART "B" from sumserie1 up to sumserie6,
// otherwise from sumserie6 down to sumserie1. The comparison in MannschaftenWerten walks the
// series in the same direction; the two must change together.
QString seriesKeys(bool wertungsartB) {
    QStringList k;
    for (int i = 0; i < 6; ++i)
        k.append(QStringLiteral("sumserie%1 desc").arg(wertungsartB ? i + 1 : 6 - i));
    return k.join(QStringLiteral(", "));
}

} // namespace

// Band height for n members in blocks of three: up to 3 give 51, 4 to 6 give 72, 7 to 9 give 93
// and anything above 115, which is also the height the detail band is created with in Setup.
double MannschaftBandHoehe(int n) {
    if (n <= 3) return 51;
    if (n <= 6) return 72;
    if (n <= 9) return 93;
    return 115;
}

// The list query over the work table, with BEWERB_ID as its one parameter. Its order has to equal
// the one MannschaftenWerten ranks by, otherwise the printed ranks would not run upwards. Teams
// with a total of 0 are left out here just as they get no rank there, and mannschaft_id at the end
// settles full ties.
QString MannschaftsauswertungSQL(int mannEinteilung, bool wertungsartB) {
    const QString order =
        mannEinteilung == 1
            ? QStringLiteral("sortierung, turnierklassen_id desc, gesamt desc, anz_iz desc, %1, %2")
            : QStringLiteral("gesamt desc, anz_iz desc, %1, %2");
    // The class column holds the key made by klassenSchluessel and not the plain id, which is why
    // it sorts descending while the ranking compares the ids ascending.
    return QStringLiteral(
               "select * from mannschaftsauswertung where bewerb_id = :BEWERB_ID and gesamt > 0 order by ") +
           order.arg(seriesKeys(wertungsartB), RingOrderSQL()) + QStringLiteral(", mannschaft_id");
}

// The number of shots a member's total stands for, as the handicap calculation needs it. A 60-shot
// class gives 60 when mannEinteilung is 1 and 40 otherwise. With 3 best series the result is 30;
// with 5 best series it is 50 in the 60-shot case, but 40 where the cap applies. A best series
// number of 0 falls back to the shots of the class.
int MannschaftSchuss(int klassenSchuss, int mannEinteilung, bool besteSerien, int anzahlBesteSerien) {
    // Best series count 10 shots each; a 40-shot sum stands for at most 40.
    int schuss = besteSerien && anzahlBesteSerien > 0 ? 10 * anzahlBesteSerien : klassenSchuss;
    // This exemption is the same condition as sechzig in MannschaftenWerten, which picks the
    // 60-shot sum. If the two drifted apart, the handicap would be worked out for a number of
    // shots the sum does not cover.
    if (!(mannEinteilung == 1 && klassenSchuss == 60)) schuss = std::min(schuss, 40);
    return schuss;
}

namespace {

// One member of a team as the ranking counts it: the team's and its class's
// values and the member's own.
struct Mitglied {
    int mannschaftId = 0;
    int klasse = 0; // the team's class
    QVariant sortierung;
    QString klassenName, bezeichnung, zehntel;
    // The shots of the team's class; together with MANN_EINTEILUNG it decides between the 60-shot
    // and the 40-shot sum.
    double schuss = 0;
    QString name;
    int anzIz = 0;
    int zuschlag = 0;
    QString zuschlagArt;
    double summe60 = 0, summe40 = 0;
    double serie[6] = {};
    // Shot n of the result row is ringe[n - 1].
    double ringe[60] = {};
};

// The current row of a query read as a dataset's fields read it (an empty
// number as 0, an empty text as ""); a missing column is refused up front.
class Zeile {
public:
    // The column types are fetched once here instead of once per value. The object keeps a
    // reference to the query, so the query has to outlive it.
    explicit Zeile(const data::Query& q) : q_(q) {
        for (int i = 0; i < q.columnCount(); ++i)
            types_.append(q.columnType(i));
    }
    // Turns a column name into the index the value methods take. MitgliederLesen looks up its
    // names before the row loop, so the search happens once per query, and a missing name throws
    // there instead of passing a negative index on to types_.
    int operator[](const QString& name) const {
        const int i = q_.columnIndex(name);
        if (i < 0) throw data::DbError(QStringLiteral("Abfrage: Feld '%1' nicht gefunden").arg(name));
        return i;
    }
    QVariant value(int i) const { return q_.value(i); }
    // Reading the double through the raw pointer is valid because the variant was just checked to
    // hold one. Nulls, integers and texts take the field conversion below.
    double zahl(int i) const {
        const QVariant v = q_.value(i);
        // A double as it came (what the conversion returns, without its way through QVariant).
        if (v.typeId() == QMetaType::Double && !v.isNull() && types_[i] == data::FieldType::Float)
            return *static_cast<const double*>(v.constData());
        return data::Field::toFloat(v, types_[i]);
    }
    int ganz(int i) const { return data::Field::toInteger(q_.value(i), types_[i]); }
    QString text(int i) const { return data::Field::toText(q_.value(i), types_[i]); }
    data::FieldType type(int i) const { return types_[i]; }
    // Keeps null apart from 0, which zahl does not; the sort keys need that difference.
    Wert wert(int i) const { return q_.isNull(i) ? Wert() : Wert(zahl(i)); }

private:
    const data::Query& q_;
    QVector<data::FieldType> types_;
};

// The member rows of a source's query, in its order.
QList<Mitglied> MitgliederLesen(data::Connection& c, const MannschaftsQuelle& quelle) {
    // The caller's query has to keep the rows of a team together and put the members that should
    // count first. MannschaftenWerten starts a new team at each change of MANNSCHAFT_ID and takes
    // members in the order they arrive.
    data::Query q(c, quelle.sql);
    q.bind(quelle.params);
    q.exec();
    const Zeile z(q);
    // The names are resolved before the first row is fetched, so a query that lacks a column fails
    // before any team is built or written.
    const int fTeam = z["MANNSCHAFT_ID"], fKlasse = z["TURNIERKLASSEN_ID"], fSort = z["SORTIERUNG"],
              fKlassenName = z["TURNIERKLASSEN_BEZEICHNUNG"], fName = z["BEZEICHNUNG"], fSchuss = z["SCHUSS"],
              fZehntel = z["ZEHNTEL"], fMitglied = z["NAME"], fIz = z["ANZ_IZ"], fZuschlag = z["ZUSCHLAG"],
              fZuschlagArt = z["ZUSCHLAG_ART"], fSumme60 = z["SUMME60"], fSumme40 = z["SUMME40"];
    // Series k + 1 and shot n + 1 land in slots k and n, so SUMME1 is serie[0] and R60 is
    // ringe[59].
    int fSerie[6], fRing[60];
    for (int k = 0; k < 6; ++k)
        fSerie[k] = z[QStringLiteral("SUMME%1").arg(k + 1)];
    for (int n = 0; n < 60; ++n)
        fRing[n] = z[QStringLiteral("R%1").arg(n + 1)];
    QList<Mitglied> out;
    while (q.next()) {
        Mitglied m;
        m.mannschaftId = z.ganz(fTeam);
        m.klasse = z.ganz(fKlasse);
        m.sortierung = z.value(fSort);
        m.klassenName = z.text(fKlassenName);
        m.bezeichnung = z.text(fName);
        m.schuss = z.zahl(fSchuss);
        m.zehntel = z.text(fZehntel);
        m.name = z.text(fMitglied);
        m.anzIz = z.ganz(fIz);
        m.zuschlag = z.ganz(fZuschlag);
        m.zuschlagArt = z.text(fZuschlagArt);
        m.summe60 = z.zahl(fSumme60);
        m.summe40 = z.zahl(fSumme40);
        for (int k = 0; k < 6; ++k)
            m.serie[k] = z.zahl(fSerie[k]);
        for (int n = 0; n < 60; ++n)
            m.ringe[n] = z.zahl(fRing[n]);
        out.append(std::move(m));
    }
    return out;
}

// The championship's team members: classes and teams read once, the members
// with their result rows in one query, in the order of the member list
// (team, then 60 and 40 shots, inner tens, series 6 to 1, participant).
// Only teams whose class exists count; classes of at most 40 shots give no
// 60-shot total and no series 5 and 6.
QList<Mitglied> MeisterMitglieder(data::Connection& c, int bewerbId, int turnierklassenId) {
    // What the teams and members need to know of a class, kept by class id so that it is read once
    // and not joined to each member row.
    struct Klasse {
        QVariant sortierung;
        QString name, zehntel, zuschlagArt;
        double schuss = 0;
        bool ueber40 = false;
    };
    QHash<int, Klasse> klassen;
    {
        // The name reads as class designation, discipline and shots, separated by blanks. A
        // missing designation leaves its part empty, but a null discipline or shot number makes
        // the whole text null, as SQL concatenation does.
        data::Query q(
            c, QStringLiteral(
                   "select tk.turnierklassen_id, tk.schuss, tk.zehntel, tk.sortierung, tk.zuschlag_art, "
                   "cast(coalesce(k.bezeichnung, '') || ' ' || tk.disziplin || ' ' || tk.schuss as "
                   "varchar(250)) from turnierklassen tk left join klassen k on k.klassen_id = "
                   "tk.klassen_id where tk.bewerb_id = :B"));
        q.bind(QStringLiteral("B"), bewerbId).exec();
        const Zeile z(q);
        while (q.next()) {
            Klasse k;
            k.schuss = z.zahl(1);
            // Strictly more than 40: a class of exactly 40 shots, or one without a shot number,
            // has no 60-shot total and no series 5 and 6.
            k.ueber40 = !q.isNull(1) && k.schuss > 40;
            k.zehntel = z.text(2);
            k.sortierung = z.value(3);
            k.zuschlagArt = z.text(4);
            k.name = z.text(5);
            klassen.insert(z.ganz(0), k);
        }
    }
    struct Team {
        int klasse = 0;
        QString bezeichnung;
        // Points into klassen, which therefore must not change once the teams are read; an insert
        // could move its entries.
        const Klasse* k = nullptr;
    };
    QHash<int, Team> teams;
    {
        QString sql = QStringLiteral(
            "select mannschaft_id, turnierklassen_id, bezeichnung from mannschaft where bewerb_id = :B");
        // -1 stands for all classes. The condition and its parameter are added under the same
        // test, because the statement has no TK to bind otherwise.
        if (turnierklassenId != -1) sql += QStringLiteral(" and turnierklassen_id = :TK");
        data::Query q(c, sql);
        q.bind(QStringLiteral("B"), bewerbId);
        if (turnierklassenId != -1) q.bind(QStringLiteral("TK"), turnierklassenId);
        q.exec();
        const Zeile z(q);
        while (q.next()) {
            // A team without a class, or with one that is not a class of this competition, does
            // not enter the map, and its members are dropped by the lookup in the member loop.
            if (q.isNull(1)) continue;
            const auto k = klassen.constFind(z.ganz(1));
            if (k == klassen.cend()) continue;
            teams.insert(z.ganz(0), Team{z.ganz(1), z.text(2), &*k});
        }
    }
    // The shots follow the 14 fixed columns 0 to 13 of the select, so R1 is column 14. A column
    // added in front of them shifts the numbers used below.
    QString shots;
    for (int n = 1; n <= 60; ++n)
        shots += QStringLiteral(", d.r%1").arg(n);
    // A participant without a result row drops out through the inner join, while one without a
    // matching row in schuetzen stays with a blank name. The condition mannschaft_id > 0 also
    // excludes null. Members of all teams are read even if one class was asked for; the team map
    // does the selection.
    data::Query q(
        c, QStringLiteral("select t.mannschaft_id, t.teilnehmer_id, t.turnierklassen_id, t.zuschlag, "
                          "cast(coalesce(s.zuname, '') || ' ' || coalesce(s.vorname, '') as "
                          "varchar(61)), d.summe60, d.summe40, d.summe1, d.summe2, d.summe3, d.summe4, "
                          "d.summe5, d.summe6, d.anz_iz") +
               shots +
               QStringLiteral(" from teilnehmer t join durchgang d on d.bewerb_id = t.bewerb_id and "
                              "d.teilnehmer_id = t.teilnehmer_id left join schuetzen s on "
                              "s.schuetzen_id = t.schuetzen_id where t.bewerb_id = :B and "
                              "t.mannschaft_id > 0"));
    q.bind(QStringLiteral("B"), bewerbId).exec();
    const Zeile z(q);
    // Carries the sort keys beside the member, because Mitglied stores an empty value as 0 and the
    // order has to tell the two apart.
    struct Eintrag {
        Mitglied m;
        int teilnehmerId = 0;
        Wert keys[9]; // 60, 40, inner tens, series 6 .. 1: each best first
    };
    std::vector<Eintrag> rows;
    while (q.next()) {
        const auto team = teams.constFind(z.ganz(0));
        if (team == teams.cend()) continue;
        const Klasse& k = *team->k;
        Eintrag e;
        Mitglied& m = e.m;
        m.mannschaftId = z.ganz(0);
        m.klasse = team->klasse;
        m.sortierung = k.sortierung;
        m.klassenName = k.name;
        m.bezeichnung = team->bezeichnung;
        m.schuss = k.schuss;
        m.zehntel = k.zehntel;
        m.name = z.text(4);
        m.anzIz = z.ganz(13);
        m.zuschlag = z.ganz(3);
        // The kind of handicap comes from the participant's own class, which may differ from the
        // class the team is entered in. Without such a class in this competition the text stays
        // empty.
        if (!q.isNull(2))
            if (const auto own = klassen.constFind(z.ganz(2)); own != klassen.cend())
                m.zuschlagArt = own->zuschlagArt;
        // In a class of up to 40 shots these three are 0 for each member and not null. They tie in
        // the sort, so the 40-shot sum decides, even if the result row holds values in those
        // columns.
        const Wert s60 = k.ueber40 ? z.wert(5) : Wert(0), s5 = k.ueber40 ? z.wert(11) : Wert(0),
                   s6 = k.ueber40 ? z.wert(12) : Wert(0);
        m.summe60 = s60.value_or(0);
        m.summe40 = z.zahl(6);
        for (int i = 0; i < 4; ++i)
            m.serie[i] = z.zahl(7 + i);
        m.serie[4] = s5.value_or(0);
        m.serie[5] = s6.value_or(0);
        for (int n = 0; n < 60; ++n)
            m.ringe[n] = z.zahl(14 + n);
        e.teilnehmerId = z.ganz(1);
        e.keys[0] = s60;
        e.keys[1] = z.wert(6);
        e.keys[2] = z.wert(13);
        e.keys[3] = s6;
        e.keys[4] = s5;
        // Columns 10 down to 7 are series 4 down to 1: i = 0 puts series 4 into key 5, i = 3 puts
        // series 1 into key 8.
        for (int i = 0; i < 4; ++i)
            e.keys[5 + i] = z.wert(10 - i);
        rows.push_back(std::move(e));
    }
    // The sort moves pointers instead of entries that each carry 60 shots. They point into rows,
    // so rows must not grow from here on.
    std::vector<const Eintrag*> order;
    order.reserve(rows.size());
    for (const Eintrag& e : rows)
        order.push_back(&e);
    // Sorts by team first, which gives MannschaftenWerten its unbroken groups, then best first by
    // the nine keys. The participant id at the end makes the order complete, so that of two equal
    // members the same one is counted on each run.
    std::sort(order.begin(), order.end(), [](const Eintrag* a, const Eintrag* b) {
        if (a->m.mannschaftId != b->m.mannschaftId) return a->m.mannschaftId < b->m.mannschaftId;
        for (int i = 0; i < 9; ++i)
            if (const int c = descending(a->keys[i], b->keys[i])) return c < 0;
        return a->teilnehmerId < b->teilnehmerId;
    });
    QList<Mitglied> out;
    out.reserve(qsizetype(order.size()));
    for (const Eintrag* e : order)
        out.append(e->m);
    return out;
}

struct Rangliste {
    // Called for each team that is written, so it has to be set; calling an empty std::function
    // throws.
    std::function<int(int)> klassenSchluessel;
    // May be empty; PUNKTE then stays null.
    std::function<int(int)> punkte;
};

// Reads the members through lesen, adds them up per team, ranks the teams and writes the rows.
// lesen is passed as a function and not as a finished list so that the reading happens inside
// RunListWork together with the writing.
void MannschaftenWerten(const std::function<QList<Mitglied>()>& lesen, const Rangliste& quelle,
                        QProgressBar* progress) {
    data::Connection& c = DM1->IBODatabase;
    data::Dataset& bewerb = DM1->TBewerb;
    const int bewerbId = bewerb.FieldByName("BEWERB_ID").AsInteger();
    const int einteilung = bewerb.FieldByName("MANN_EINTEILUNG").AsInteger();
    // How many members of a team count. With 0 no member is added, so the totals stay 0 and no
    // team gets a rank.
    const int gewertet = bewerb.FieldByName("MANN_ANZAHL_GEWERTET").AsInteger();
    // Steers two things: the direction in which the series sums break ties, and whether the
    // handicap is based on the number of best series.
    const bool beste = bewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("B");
    const int anzahlBeste = bewerb.FieldByName("ANZAHL_BESTE_SERIEN").AsInteger();
    const bool einzel = bewerb.FieldByName("ZUSCHLAG_EINZELWERTUNG").AsBoolean();
    const bool mannschaft = bewerb.FieldByName("ZUSCHLAG_MANNSCHAFTSWERTUNG").AsBoolean();
    Fortschritt pacer(progress);

    RunListWork(bewerbId, [&] {
        const QList<Mitglied> mitglieder = lesen();
        pacer.start(int(mitglieder.size()));

        QList<Team> teams;
        for (const Mitglied& m : mitglieder) {
            // A change of the id against the last team opens a new one. The class values are
            // copied from the first member, since the rows of a team repeat them.
            if (teams.isEmpty() || teams.last().mannschaftId != m.mannschaftId) {
                Team t;
                t.mannschaftId = m.mannschaftId;
                t.klasse = m.klasse;
                t.sortierung = m.sortierung;
                t.klassenName = m.klassenName;
                t.bezeichnung = m.bezeichnung;
                t.schuss = m.schuss;
                t.zehntel = m.zehntel;
                teams.append(t);
            }
            Team& t = teams.last();
            const int n = ++t.gezaehlt;
            // Stepped before the skip below, so the bar reaches the member count it was started
            // with.
            pacer.step();
            // Members beyond the limit are passed over, not exchanged for better ones. With 3
            // counted and 5 present, the 4th and 5th are ignored, which is right because the
            // readers deliver the best first.
            if (n > kMaxMitglieder || n > gewertet) continue;
            const int i = n - 1;
            t.t[i] = m.name;
            t.anzIz[i] = m.anzIz;
            for (int k = 0; k < 4; ++k)
                t.s[k][i] = m.serie[k];
            // True for a class of exactly 60 shots with MANN_EINTEILUNG 1. In the other cases the
            // team counts the 40-shot sum, and series 5 and 6 stay empty.
            const bool sechzig = einteilung == 1 && t.schuss == 60;
            const int schuss = MannschaftSchuss(int(t.schuss), einteilung, beste, anzahlBeste);
            if (sechzig) {
                t.s[4][i] = m.serie[4];
                t.s[5][i] = m.serie[5];
            }
            const double summe = sechzig ? m.summe60 : m.summe40;
            t.ges[i] = Calc_Zuschlag(summe, m.zuschlag, m.zuschlagArt, schuss, tenths(t.zehntel), einzel,
                                     mannschaft, QStringLiteral("M"));
            int a[10];
            // Counts rings over the same shots as the sum: with the 40-shot sum the last 20 shots
            // must not add tens or nines. a[0] goes to ANZ10 and a[9] to ANZ1. The team's counts
            // stay null until a first member is counted.
            Calc_Anzahl(m.ringe, sechzig ? 60 : 40, a);
            for (int k = 0; k < 10; ++k)
                t.anz[k] = t.anz[k].value_or(0) + a[k];
        }
        // The team's totals come from the filled slots, where unset ones add 0. GESAMT is thus the
        // sum of the members' totals with their handicaps already applied.
        for (Team& t : teams) {
            for (int i = 0; i < kMaxMitglieder; ++i) {
                t.gesamt += t.ges[i].value_or(0);
                t.anzIzSumme += t.anzIz[i].value_or(0);
                for (int k = 0; k < 6; ++k)
                    t.sumSerie[k] += t.s[k][i].value_or(0);
            }
        }

        // Ranks in the list's order.
        QList<Team*> liste;
        // Holds pointers into teams so that ranks and points reach the rows written below; teams
        // must not be resized meanwhile. The test for a total above 0 is the one in the list
        // query, so each printed team has a rank.
        for (Team& t : teams)
            if (t.gesamt > 0) liste.append(&t);
        // The same order as in MannschaftsauswertungSQL, expressed as a comparison. A key added or
        // moved in one has to follow in the other.
        auto before = [&](const Team* a, const Team* b) {
            int c = 0;
            if (einteilung == 1) {
                const bool an = a->sortierung.isNull(), bn = b->sortierung.isNull();
                if (an != bn)
                    c = an ? -1 : 1; // nulls first
                else if (!an)
                    c = a->sortierung.toInt() - b->sortierung.toInt();
                if (!c) c = a->klasse - b->klasse; // either class key sorts the ids ascending
            }
            if (!c) c = descending(a->gesamt, b->gesamt);
            if (!c) c = descending(double(a->anzIzSumme), double(b->anzIzSumme));
            // s runs 0 to 5 with WERTUNGSART "B" and 5 to 0 otherwise, as seriesKeys does. The
            // loop ends at the first series that differs.
            for (int k = 0; k < 6 && !c; ++k) {
                const int s = beste ? k : 5 - k;
                c = descending(a->sumSerie[s], b->sumSerie[s]);
            }
            // More tens win, then more nines, and so on down to the ones. RingOrderSQL has to name
            // the columns in this order.
            for (int k = 0; k < 10 && !c; ++k)
                c = descending(wert(a->anz[k]), wert(b->anz[k]));
            // The id leaves no two teams equal, so the order does not depend on how std::sort
            // treats ties.
            if (!c) c = a->mannschaftId - b->mannschaftId;
            return c < 0;
        };
        std::sort(liste.begin(), liste.end(), before);
        // Needs the sorted list. With MANN_EINTEILUNG 1 the class serves as the group, so the
        // ranks are counted per class; otherwise the list is ranked as one.
        AssignRanks(liste, einteilung == 1, [](const Team& t) { return t.klasse; });
        // Points follow from the rank, so they are looked up after the ranks are assigned.
        if (quelle.punkte)
            for (Team* t : liste)
                t->punkte = quelle.punkte(t->rang);

        // Names and values are matched by position: 12 fixed columns, 6 series sums, 10 ring
        // counts, 36 member values and 72 member series, 136 in all. The row built below has to
        // append its values in the same order.
        QStringList cols{"BEWERB_ID",   "MANNSCHAFT_ID", "TURNIERKLASSEN_ID", "SORTIERUNG", "KLASSEN_NAME",
                         "BEZEICHNUNG", "SCHUSS",        "ZEHNTEL",           "GESAMT",     "ANZ_IZ",
                         "RANG",        "PUNKTE"};
        for (int k = 1; k <= 6; ++k)
            cols << QStringLiteral("SUMSERIE%1").arg(k);
        for (int r = 10; r >= 1; --r)
            cols << QStringLiteral("ANZ%1").arg(r);
        for (int i = 1; i <= kMaxMitglieder; ++i)
            cols << QStringLiteral("T%1").arg(i) << QStringLiteral("GES%1").arg(i)
                 << QStringLiteral("ANZ_IZ%1").arg(i);
        // The digit is the series and the letter the member: S1A is series 1 of the first member,
        // S6L series 6 of the twelfth.
        for (int k = 1; k <= 6; ++k)
            for (int i = 0; i < kMaxMitglieder; ++i)
                cols << QStringLiteral("S%1%2").arg(k).arg(QChar('A' + i));
        // The first two columns, BEWERB_ID and MANNSCHAFT_ID, are the key of a row.
        WorkTableRows w{cols, 2, {}};
        auto val = [](const auto& o) { return o ? QVariant(*o) : QVariant(); };
        // Teams without a total are written as well, with an empty RANG; the list query filters
        // them out.
        for (const Team& t : teams) {
            QVector<QVariant> r;
            r.reserve(cols.size());
            r << bewerbId << t.mannschaftId << quelle.klassenSchluessel(t.klasse) << t.sortierung
              << t.klassenName << t.bezeichnung << t.schuss << t.zehntel << t.gesamt << t.anzIzSumme
              << (t.rang > 0 ? QVariant(t.rang) : QVariant()) << val(t.punkte);
            for (int k = 0; k < 6; ++k)
                r << t.sumSerie[k];
            for (int k = 0; k < 10; ++k)
                r << val(t.anz[k]);
            for (int i = 0; i < kMaxMitglieder; ++i)
                r << (t.t[i].isEmpty() ? QVariant() : QVariant(t.t[i])) << val(t.ges[i]) << val(t.anzIz[i]);
            for (int k = 0; k < 6; ++k)
                for (int i = 0; i < kMaxMitglieder; ++i)
                    r << val(t.s[k][i]);
            w.rows.append(std::move(r));
        }
        // Only this competition's rows: another station may be printing the
        // team list of another competition from the same table.
        WorkTableOptions o;
        o.scope = QStringLiteral("bewerb_id = :SCOPE_B");
        o.scopeParams = {{QStringLiteral("SCOPE_B"), bewerbId}};
        WriteWorkTable(c, QStringLiteral("MANNSCHAFTSAUSWERTUNG"), w, o);
    });
    pacer.finish();
}

} // namespace

// The championship's ranking: -1 takes the teams of all classes, another value those of one class.
// No points function is passed, so PUNKTE stays null.
void MannschaftsauswertungBerechnen(int turnierklassenId, QProgressBar* progress) {
    const int bewerbId = DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
    MannschaftenWerten([&] { return MeisterMitglieder(DM1->IBODatabase, bewerbId, turnierklassenId); },
                       {MannschaftKlassenSchluessel, {}}, progress);
}

// The same ranking over a query supplied by the caller, who also decides how the class key is
// formed and whether ranks earn points.
void MannschaftsauswertungBerechnen(const MannschaftsQuelle& quelle, QProgressBar* progress) {
    MannschaftenWerten([&] { return MitgliederLesen(DM1->IBODatabase, quelle); },
                       {quelle.klassenSchluessel, quelle.punkte}, progress);
}

TfrmReportMeisterMannschaft::TfrmReportMeisterMannschaft() : RLReport(QStringLiteral("Mannschaftsliste")) {}

// Builds the bands; no data is read except the competition's row. klassenGruppe has to fit the
// order of the query opened later: grouping by class works only if the rows come sorted by class.
void TfrmReportMeisterMannschaft::Setup(data::Dataset& bewerb, bool klassenGruppe) {
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    const int art = bewerb.FieldByName("BEW_ART_ID").AsInteger();
    RLImageLOGO = AddListHeader(r, bewerb, QStringLiteral("Mannschaftsliste"));
    RLLabelGesamtliste =
        &r.band(QStringLiteral("Kopf"))->addLabel({110, 40, w - 220, 18}, QStringLiteral("Gesamtliste"));
    RLLabelGesamtliste->setAlignment(Qt::AlignCenter);
    RLLabelGesamtliste->setVisible(art == 6 || art == 7);
    // The points column needs both conditions. Its caption and field are laid out in either case
    // and merely hidden, so the other columns keep their places.
    const bool punkte = art == 6 && bewerb.FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");

    // With the class group the masks follow the class's tenths; without it whole rings.
    auto zehntel = [this]() -> std::optional<bool> {
        // Asked while printing, not now, because the group is added further down and the row
        // values exist only then. The hooks capture this, so the form has to stay at its address
        // until the run is over.
        if (!RLGroupKLASSE) return std::nullopt;
        return tenths(RLReport.value(QStringLiteral("ZEHNTEL")));
    };
    // Installs the number format on a cell. It is also handed to AddMemberLines, so that the
    // members' figures follow the same mask as the team's total. The cast inside assumes a
    // FieldText, so other kinds of cells must not be passed.
    auto numberHook = [zehntel](report::TextElement& cell) {
        cell.setBeforePrintText([zehntel](report::TextElement& self, QString& text, bool& print) {
            // PrintFloatField decides whether the value prints. If it does not, the text is
            // emptied too, and the value is not formatted.
            print = PrintFloatField(&self, print);
            const std::optional<bool> z = zehntel();
            const QVariant v = self.report().value(static_cast<report::FieldText&>(self).field());
            text = !print ? QString()
                          : data::formatNumberMask(v.toDouble(), z ? FormatMask(*z) : QStringLiteral("###"));
        });
    };
    if (klassenGruppe) {
        RLGroupKLASSE = &AddTeamClassGroup(r);
    }
    auto& head = r.addBand(report::BandType::ColumnHeader, 18, QStringLiteral("Spalten"));
    // The bold heads keep a gap between them: "Punkte" needs more than its numbers.
    head.addLabel({w - 170, 0, 70, 16}, QStringLiteral("Gesamt"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head.addLabel({w - 100, 0, 35, 16}, QStringLiteral("IZ")).setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto& punkteTitel = head.addLabel({w - 58, 0, 58, 16}, QStringLiteral("Punkte"));
    punkteTitel.setName(QStringLiteral("PunkteTitel"));
    punkteTitel.setVisible(punkte);

    auto& row = r.addBand(report::BandType::Detail, 115, QStringLiteral("Zeile"));
    row.addField({0, 0, 40, 16}, QStringLiteral("RANG")).setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto& team = row.addField({50, 0, w - 230, 16}, QStringLiteral("BEZEICHNUNG"));
    team.setBold(true);
    team.setShrinkToFit(true);
    auto& gesamt = row.addField({w - 170, 0, 70, 16}, QStringLiteral("GESAMT"));
    gesamt.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gesamt.setBold(true);
    gesamt.setName(QStringLiteral("GESAMT"));
    numberHook(gesamt);
    row.addField({w - 100, 0, 35, 16}, QStringLiteral("ANZ_IZ"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto& pkt = row.addField({w - 58, 0, 58, 16}, QStringLiteral("PUNKTE"));
    pkt.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pkt.setVisible(punkte);
    numberHook(pkt);
    AddMemberLines(row, 50, 20, numberHook);
    LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString());
}

// The row source is built over the dataset and the report gets a bare pointer to the source, so
// both are members and have to live until printing and the CSV copy are done. The statement must
// use the parameter BEWERB_ID.
void TfrmReportMeisterMannschaft::Open(const QString& sql) {
    QMannschaftsauswertung = data::Dataset::query(
        DM1->IBODatabase, sql, {{"BEWERB_ID", DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger()}});
    QMannschaftsauswertung->Open();
    source = std::make_unique<DatasetRowSource>(*QMannschaftsauswertung);
    RLReport.setRowSource(source.get());
}

// Evaluates, builds and opens inside one unit of work, then prints and writes the CSV copy from
// the dataset opened there. MannschaftsauswertungBerechnen calls RunListWork for the same
// competition itself, so the calls nest.
void Mannschaftsauswertung(int turnierklassenId, QProgressBar* progress) {
    data::Dataset& bewerb = DM1->TBewerb;
    const int einteilung = bewerb.FieldByName("MANN_EINTEILUNG").AsInteger();
    TfrmReportMeisterMannschaft form;
    RunListWork(bewerb.FieldByName("BEWERB_ID").AsInteger(), [&] {
        MannschaftsauswertungBerechnen(turnierklassenId, progress);
        // MANN_EINTEILUNG 1 switches on the class group here and the class-first order in the
        // query below; the two belong together.
        form.Setup(bewerb, einteilung == 1);
        form.Open(MannschaftsauswertungSQL(einteilung,
                                           bewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("B")));
    });
    form.RLReport.run(ZelvoConfig->GetVorschau());
    ExportListCsv(*form.QMannschaftsauswertung, QStringLiteral("MEISTER_MANNSCHAFT.CSV"));
}

// Fills the table for the comparison of home and guest teams: classes and teams are read into
// maps, the members are split by side and sorted, and the two sides are then joined line by line.
// Members whose team is neither home nor guest, or has no class of this competition, are left out.
void VergleichskampfBerechnen(QProgressBar* progress) {
    data::Connection& c = DM1->IBODatabase;
    data::Dataset& bewerb = DM1->TBewerb;
    const int bewerbId = bewerb.FieldByName("BEWERB_ID").AsInteger();
    // The number of shots taken over, fixed for the whole list by MANN_EINTEILUNG and not by the
    // shots of the single class.
    const int n = bewerb.FieldByName("MANN_EINTEILUNG").AsInteger() == 1 ? 60 : 40;
    const bool einzel = bewerb.FieldByName("ZUSCHLAG_EINZELWERTUNG").AsBoolean();
    const bool mannschaft = bewerb.FieldByName("ZUSCHLAG_MANNSCHAFTSWERTUNG").AsBoolean();
    Fortschritt pacer(progress);
    RunListWork(bewerbId, [&] {
        // The team classes and each team's place in the order of the team
        // names (equal names share it), read once.
        struct Klasse {
            // Kept as read, so that a null reaches the work table as null. schussZahl is the shot
            // number again, as an integer for the handicap.
            QVariant schuss, disziplin, zehntel;
            int schussZahl = 0;
            QString zuschlagArt;
        };
        QHash<int, Klasse> klassen;
        {
            data::Query q(
                c, QStringLiteral(
                       "select tk.turnierklassen_id, tk.schuss, cast(coalesce(k.bezeichnung, '') || ' ' "
                       "|| tk.disziplin || ' ' || tk.schuss as varchar(250)), tk.zehntel, "
                       "tk.zuschlag_art from turnierklassen tk left join klassen k on k.klassen_id = "
                       "tk.klassen_id where tk.bewerb_id = :B"));
            q.bind(QStringLiteral("B"), bewerbId).exec();
            const Zeile z(q);
            while (q.next())
                klassen.insert(z.ganz(0), Klasse{z.value(1), z.value(2), z.value(3), z.ganz(1), z.text(4)});
        }
        struct Seitenteam {
            int seite = 0; // home 0, guest 1
            int platz = 0;
            QVariant klasse, bezeichnung;
        };
        QHash<int, Seitenteam> teams; // the teams of either side
        {
            // The database ranks the names, so the later sort compares numbers and still follows
            // the database's own text order. Names A, B, B, C give the places 1, 2, 2, 3.
            data::Query q(c, QStringLiteral("select mannschaft_id, dense_rank() over (order by bezeichnung), "
                                            "heim_gast, turnierklassen_id, bezeichnung from mannschaft "
                                            "where bewerb_id = :B"));
            q.bind(QStringLiteral("B"), bewerbId).exec();
            while (q.next()) {
                const QString hg = q.value(2).toString();
                // Other values, null included, belong to no side. The team is not entered, and its
                // members find no team below.
                if (hg != QLatin1String("H") && hg != QLatin1String("G")) continue;
                teams.insert(q.value(0).toInt(), Seitenteam{hg == QLatin1String("H") ? 0 : 1, q.value(1).toInt(),
                                                            q.value(3), q.value(4)});
            }
        }
        // The shots follow 17 fixed columns here, so R1 is column 17.
        QString shots;
        for (int k = 1; k <= 60; ++k)
            shots += QStringLiteral(", d.r%1").arg(k);
        // The members with their results; their team from the teams above.
        data::Query q(
            c,
            QStringLiteral(
                "select t.teilnehmer_id, t.mannschaft_id, t.schuetzen_nr, "
                "cast(coalesce(s.zuname, '') || ' ' || coalesce(s.vorname, '') as varchar(50)), t.zuschlag, "
                "s.ausweisnummer, t.scheibe_von, cast(s.geb_datum as date), d.summe1, d.summe2, d.summe3, "
                "d.summe4, d.summe5, d.summe6, d.summe40, d.summe60, t.standard_ersatz") +
                shots +
                QStringLiteral(" from teilnehmer t join durchgang d on d.bewerb_id = t.bewerb_id "
                               "and d.teilnehmer_id = t.teilnehmer_id left join schuetzen s on s.schuetzen_id = "
                               "t.schuetzen_id where t.bewerb_id = :B and t.mannschaft_id is not null"));
        q.bind(QStringLiteral("B"), bewerbId).exec();
        const Zeile z(q);
        // The columns of one side in the work table's order: the member's
        // values, birth year, sums, status and id, then the shots.
        enum {
            SchuetzenNr,
            TurnierklassenId,
            Name,
            Zuschlag,
            Schuss,
            Disziplin,
            Zehntel,
            Ausweisnummer,
            ScheibeVon,
            Mannschaft,
            Gebjahr,
            Summe1,
            // Leaves the three places after Summe1 free for series 2 to 4, which are addressed as
            // Summe1 + i.
            Summe5 = Summe1 + 4,
            Summe6,
            Summe40,
            Summe60,
            StandardErsatz,
            TeilnehmerId,
            R1,
            // The number of values per side: 21 fixed ones (0 to 20) and 60 shots make 81. The
            // column names below have to keep this order.
            Seite = R1 + 60
        };
        struct Eintrag {
            int platz = 0, teilnehmerId = 0;
            QVector<QVariant> v;
        };
        // Index 0 is home and 1 is guest, as in Seitenteam::seite.
        std::vector<Eintrag> seite[2];
        while (q.next()) {
            const auto team = teams.constFind(z.ganz(1));
            if (team == teams.cend() || team->klasse.isNull()) continue;
            const auto k = klassen.constFind(team->klasse.toInt());
            if (k == klassen.cend()) continue;
            Eintrag e;
            e.teilnehmerId = z.ganz(0);
            e.platz = team->platz;
            QVector<QVariant>& p = e.v;
            // Starts with 81 null values. Whatever is not set below, such as an unknown birth
            // year, a shot that was not fired or series 5 and 6 of a 40-shot list, reaches the
            // table as null.
            p.resize(Seite);
            const bool zehntel = tenths(k->zehntel);
            p[SchuetzenNr] = z.value(2);
            p[TurnierklassenId] = team->klasse;
            p[Name] = z.value(3);
            p[Zuschlag] = z.value(4);
            p[Schuss] = k->schuss;
            p[Disziplin] = k->disziplin;
            p[Zehntel] = k->zehntel;
            p[Ausweisnummer] = z.value(5);
            p[ScheibeVon] = z.value(6);
            p[Mannschaft] = team->bezeichnung;
            // Only the year counts: the birth date comes as a date, which needs
            // no local-time conversion (a look at the time zone file) per member.
            const QDate geb = z.value(7).toDate();
            // An invalid date, or one the data layer treats as no date, leaves the year empty.
            if (geb.isValid() && !data::dateMeansNone(geb)) p[Gebjahr] = geb.year();
            for (int i = 0; i < 4; ++i)
                p[Summe1 + i] = z.value(8 + i);
            if (n == 60) {
                p[Summe5] = z.value(12);
                p[Summe6] = z.value(13);
            }
            p[Summe40] = z.value(14);
            p[StandardErsatz] = z.value(16);
            p[TeilnehmerId] = z.value(0);
            // Takes over the first n shots. A null shot stays null and does not become a 0 that
            // would print as a miss.
            for (int i = 0; i < n; ++i)
                if (!q.isNull(17 + i)) {
                    const double ring = z.zahl(17 + i);
                    // Without tenths the part after the point is cut off, not rounded: 9.7 becomes
                    // 9.
                    p[R1 + i] = zehntel ? ring : std::trunc(ring);
                }
            // This column holds the total with the handicap, not the plain 60-shot sum. A 40-shot
            // list fills it from SUMME40 and caps the shots at 40, so that the report can read the
            // total from one column in both cases.
            p[Summe60] = Calc_Zuschlag(z.zahl(n == 60 ? 15 : 14), z.ganz(4), k->zuschlagArt,
                                       n == 60 ? k->schussZahl : std::min(k->schussZahl, 40), zehntel, einzel,
                                       mannschaft, QStringLiteral("M"));
            seite[team->seite].push_back(std::move(e));
        }
        // Each side in the order of the team names, then of the participants.
        for (auto& s : seite) {
            pacer.start(int(s.size()));
            std::sort(s.begin(), s.end(), [](const Eintrag& a, const Eintrag& b) {
                // Teams of the same name share a place, so their members are mixed by participant
                // id. That id also makes the order repeatable.
                return a.platz != b.platz ? a.platz < b.platz : a.teilnehmerId < b.teilnehmerId;
            });
            for (size_t j = 0; j < s.size(); ++j)
                pacer.step();
        }

        // Line j pairs the j-th home member with the j-th guest member; the
        // columns a line has no value for stay empty.
        WorkTableRows w;
        w.columns = QStringList{QStringLiteral("SATZNUMMER"), QStringLiteral("BEWERB_ID")};
        w.keyColumns = 2;
        // Home comes first, then guest, matching seite[0] and seite[1], and the fields follow the
        // enum above. Values are matched to names by position, so a new field needs a place in
        // both.
        for (const char* side : {"H_", "G_"}) {
            for (const char* f : {"SCHUETZEN_NR", "TURNIERKLASSEN_ID",
                                  "NAME",         "ZUSCHLAG",
                                  "SCHUSS",       "DISZIPLIN",
                                  "ZEHNTEL",      "AUSWEISNUMMER",
                                  "SCHEIBE_VON",  "MANNSCHAFT",
                                  "GEBJAHR",      "SUMME1",
                                  "SUMME2",       "SUMME3",
                                  "SUMME4",       "SUMME5",
                                  "SUMME6",       "SUMME40",
                                  "SUMME60",      "STANDARD_ERSATZ",
                                  "TEILNEHMER_ID"})
                w.columns << QLatin1String(side) + QLatin1String(f);
            for (int k = 1; k <= 60; ++k)
                w.columns << QLatin1String(side) + QStringLiteral("R%1").arg(k);
        }
        const size_t zeilen = std::max(seite[0].size(), seite[1].size());
        for (size_t j = 0; j < zeilen; ++j) {
            QVector<QVariant> r;
            r.reserve(2 + 2 * Seite);
            r << int(j + 1) << bewerbId;
            // Streaming a vector appends its single values. The 81 nulls for a side that has run
            // out keep the guest values in their columns.
            for (const auto& s : seite)
                r << (j < s.size() ? s[j].v : QVector<QVariant>(Seite));
            w.rows.append(std::move(r));
        }
        WorkTableOptions o;
        o.scope = QStringLiteral("bewerb_id = :SCOPE_B");
        o.scopeParams = {{QStringLiteral("SCOPE_B"), bewerbId}};
        WriteWorkTable(c, QStringLiteral("MANNSCHAFTSVERGLEICHSKAMPF"), w, o);
    });
    pacer.finish();
}

// Lays out the comparison from the work table, so VergleichskampfBerechnen has to have run for
// this competition. The returned TeamList owns dataset, row source and report; these sit on the
// heap, so the plain pointers between them stay valid when the list is moved.
TeamList BuildVergleichskampfReport() {
    data::Dataset& bewerb = DM1->TBewerb;
    TeamList l;
    l.query =
        data::Dataset::query(DM1->IBODatabase,
                             QStringLiteral("select * from mannschaftsvergleichskampf where bewerb_id = :B "
                                            "order by h_mannschaft, satznummer"),
                             {{"B", bewerb.FieldByName("BEWERB_ID").AsInteger()}});
    l.query->Open();
    l.source = std::make_unique<DatasetRowSource>(*l.query);
    l.report = std::make_unique<report::Report>();
    report::Report& r = *l.report;
    r.setRowSource(l.source.get());
    r.setOrientation(QPageLayout::Landscape);
    const double w = r.bodyWidth();
    AddListHeader(r, bewerb, QStringLiteral("Mannschaftsvergleichskampf"));

    // Starts a group with each change of the home team's name, which works because the query sorts
    // by h_mannschaft first. Each group ends its page.
    auto& team = r.addGroup(QStringLiteral("H_MANNSCHAFT"));
    team.setNewPageAfter(true);
    auto& th = team.addHeader(40, QStringLiteral("Mannschaften"));
    // The bold captions take 130 units; the team and its discipline the rest of each half.
    th.addLabel({0, 0, 130, 16}, QStringLiteral("Heimmannschaft")).setBold(true);
    th.addField({136, 0, w / 2 - 140, 16}, QStringLiteral("H_MANNSCHAFT")).setShrinkToFit(true);
    th.addField({136, 18, w / 2 - 140, 16}, QStringLiteral("H_DISZIPLIN")).setShrinkToFit(true);
    th.addLabel({w / 2, 0, 130, 16}, QStringLiteral("Gastmannschaft")).setBold(true);
    th.addField({w / 2 + 136, 0, w / 2 - 136, 16}, QStringLiteral("G_MANNSCHAFT")).setShrinkToFit(true);
    th.addField({w / 2 + 136, 18, w / 2 - 136, 16}, QStringLiteral("G_DISZIPLIN")).setShrinkToFit(true);

    // Each side's tenths flag stays from the last line where the side had a member.
    auto flags = std::make_shared<std::array<bool, 2>>();
    auto& row = r.addBand(report::BandType::Detail, 150, QStringLiteral("Zeile"));
    // Runs for the line before its cells are formatted, so their masks already see the flag of
    // this line. The flags start as false and are held through a shared pointer, because the hooks
    // outlive this function.
    row.setBeforePrint([flags](report::Band& self, bool&) {
        for (int s = 0; s < 2; ++s) {
            const QString side = s == 0 ? QStringLiteral("H") : QStringLiteral("G");
            // Each written member has a participant id, so a null id marks a side without a member
            // on this line.
            if (!self.report().value(side + QStringLiteral("_TEILNEHMER_ID")).isNull())
                (*flags)[s] = tenths(self.report().value(side + QStringLiteral("_ZEHNTEL")));
        }
    });
    const double half = w / 2;
    // Builds the same cells twice, for home at the left edge and for guest shifted by half the
    // width; the field names differ in the prefix.
    for (int s = 0; s < 2; ++s) {
        const QString side = s == 0 ? QStringLiteral("H") : QStringLiteral("G");
        const double x = s * half;
        const struct {
            const char* label;
            const char* field;
        } info[] = {{"Schütze", "NAME"},
                    {"S.Nr.", "SCHUETZEN_NR"},
                    {"Ausweis Nr.", "AUSWEISNUMMER"},
                    {"Geb.", "GEBJAHR"},
                    {"Scheiben Nr.", "SCHEIBE_VON"}};
        for (int i = 0; i < 5; ++i) {
            // The captions contain umlauts as UTF-8 bytes and must be decoded as such; the column
            // names are plain ASCII, so Latin-1 is enough for them.
            row.addLabel({x, 16.0 * i, 88, 15}, QString::fromUtf8(info[i].label));
            // Starts 92 units in and ends 120 before the end of the half, where the status text
            // and the total stand.
            row.addField({x + 92, 16.0 * i, half - 212, 15},
                         side + QLatin1Char('_') + QLatin1String(info[i].field))
                .setShrinkToFit(true);
        }
        auto& status = row.addLabel({x + half - 120, 0, 115, 15}, {});
        status.setName(side + QStringLiteral("_STATUS"));
        status.setBeforePrintText([side](report::TextElement& self, QString& text, bool&) {
            text = self.report().value(side + QStringLiteral("_STANDARD_ERSATZ")).toString() ==
                           QLatin1String("S")
                       ? QStringLiteral("Standard Schütze")
                       : QStringLiteral("Ersatz Schütze");
        });
        const double cell = (half - 10) / 10;
        // Formats a cell by the tenths flag of its side, looked up at print time. The cast in the
        // hook holds because the parameter admits nothing but a FieldText.
        auto masked = [flags, s](report::FieldText& f) {
            f.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            f.setBeforePrintText([flags, s](report::TextElement& self, QString& text, bool& print) {
                print = PrintFloatField(&self, print);
                const QVariant v = self.report().value(static_cast<report::FieldText&>(self).field());
                text = print ? data::formatNumberMask(v.toDouble(), FormatMask((*flags)[s])) : QString();
            });
        };
        // Ten shots to a line, in six lines of 11 units. Shot 23 stands in the third cell of the
        // third line at height 104; the last line starts at 137 and ends at 147, inside the band
        // of 150.
        for (int k = 1; k <= 60; ++k) {
            auto& f = row.addField({x + cell * ((k - 1) % 10), 82 + 11.0 * ((k - 1) / 10), cell - 2, 10},
                                   QStringLiteral("%1_R%2").arg(side).arg(k));
            f.setName(QStringLiteral("%1_R%2").arg(side).arg(k));
            f.setFontSize(6);
            masked(f);
        }
        for (int k = 1; k <= 6; ++k) {
            auto& f = row.addField({x + half - 60, 82 + 11.0 * (k - 1), 50, 10},
                                   QStringLiteral("%1_SUMME%2").arg(side).arg(k));
            f.setFontSize(6);
            masked(f);
        }
        // The total with the handicap, which the calculation stores in this column for 40-shot
        // lists too.
        auto& total = row.addField({x + half - 120, 20, 100, 16}, side + QStringLiteral("_SUMME60"));
        total.setName(side + QStringLiteral("_SUMME60"));
        total.setBold(true);
        masked(total);
    }
    auto& summary = r.addBand(report::BandType::Summary, 20, QStringLiteral("Summe"));
    for (int s = 0; s < 2; ++s) {
        const QString side = s == 0 ? QStringLiteral("H") : QStringLiteral("G");
        auto& sum =
            summary.addAggregate({s * half + half - 120, 2, 100, 16}, report::NumberCell::Aggregate::Sum,
                                 side + QStringLiteral("_SUMME60"));
        sum.setName(side + QStringLiteral("_SUMME"));
        // The sum is a computed number without a field of its own, so it takes a formatter. The
        // flag is the one left by the last member of this side.
        sum.setFormatter([flags, s](double v) { return data::formatNumberMask(v, FormatMask((*flags)[s])); });
    }
    LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString());
    return l;
}

// The list is declared outside the unit of work, because the report and its dataset are still
// needed for printing and the CSV copy after it.
void MannschaftsVergleichskampf(QProgressBar* progress) {
    TeamList l;
    RunListWork(DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger(), [&] {
        VergleichskampfBerechnen(progress);
        l = BuildVergleichskampfReport();
    });
    l.report->run(ZelvoConfig->GetVorschau());
    ExportListCsv(*l.query, QStringLiteral("MEISTER_MANNSCHAFTSVERGLEICH.CSV"));
}

// Lists the teams with their members straight from the tables, so no calculation has to run first.
// The teams are the rows of the report; the members come from a second query that is run again for
// each team.
TeamList BuildMannschaftslisteReport() {
    data::Dataset& bewerb = DM1->TBewerb;
    const int bewerbId = bewerb.FieldByName("BEWERB_ID").AsInteger();
    TeamList l;
    // The left join keeps teams without a class, whose class text is then empty. Teams are sorted
    // by class text and then by name.
    l.query = data::Dataset::query(
        DM1->IBODatabase,
        QStringLiteral(
            "select m.mannschaft_id, m.bewerb_id, m.bezeichnung, m.heim_gast, m.turnierklassen_id, "
            "k.klassen_bezeichnung from mannschaft m left join turnierklassen_v1 k on k.bewerb_id = "
            "m.bewerb_id and k.turnierklassen_id = m.turnierklassen_id where m.bewerb_id = :B "
            "order by k.klassen_bezeichnung, m.bezeichnung"),
        {{"B", bewerbId}});
    l.query->Open();
    // Created with 0 as a placeholder for M and not opened here; the text hook below sets the team
    // and opens it.
    l.detail =
        data::Dataset::query(DM1->IBODatabase,
                             QStringLiteral("select schuetzen_nr, zuname, vorname from teilnehmer_v1 where "
                                            "bewerb_id = :B and mannschaft_id = :M order by zuname, vorname"),
                             {{"B", bewerbId}, {"M", 0}});
    l.source = std::make_unique<DatasetRowSource>(*l.query);
    l.report = std::make_unique<report::Report>();
    report::Report& r = *l.report;
    r.setRowSource(l.source.get());
    const double w = r.bodyWidth();
    // The name is taken if the table is open and has a row; otherwise the line in the head stays
    // empty.
    const QString unterbewerb = DM1->TUnterbewerb.Active() && !DM1->TUnterbewerb.IsEmpty()
                                    ? DM1->TUnterbewerb.FieldByName("BEZEICHNUNG").AsString()
                                    : QString();
    // The head is 96 high to make room for the line added next, which ends at 94.
    AddListHeader(r, bewerb, QStringLiteral("Mannschaftsteilnehmer"), 96);
    r.band(QStringLiteral("Kopf"))->addLabel({0, 78, w, 16}, unterbewerb);
    auto& row = r.addBand(report::BandType::Detail, 20, QStringLiteral("Zeile"));
    // Lets the band grow with the member text, whose height is known only once the members have
    // been read.
    row.setAutoHeight(true);
    auto& team = row.addField({0, 2, w / 2, 16}, QStringLiteral("BEZEICHNUNG"));
    team.setBold(true);
    team.setShrinkToFit(true);
    row.addField({w / 2, 2, w / 2, 16}, QStringLiteral("KLASSEN_BEZEICHNUNG")).setShrinkToFit(true);
    // The members under the team, read for each team before it prints.
    data::Dataset* detail = l.detail.get();
    auto& members = row.addLabel({20, 20, w - 20, 16}, {});
    members.setWordWrap(true);
    members.setName(QStringLiteral("Mitglieder"));
    members.setBeforePrintText([detail](report::TextElement& self, QString& text, bool&) {
        // Closed before the parameter changes and opened again afterwards, so that the members
        // belong to the team about to print.
        detail->Close();
        detail->setParam(QStringLiteral("M"), self.report().value(QStringLiteral("MANNSCHAFT_ID")));
        detail->Open();
        QStringList lines;
        for (detail->First(); !detail->Eof(); detail->Next())
            lines << QStringLiteral("%1  %2 %3")
                         .arg(detail->FieldByName("SCHUETZEN_NR").AsString(),
                              detail->FieldByName("ZUNAME").AsString(),
                              detail->FieldByName("VORNAME").AsString());
        text = lines.join(QLatin1Char('\n'));
        // 16 units per member and at least one line: 4 members give 64, a team without members
        // keeps 16.
        self.setHeight(16.0 * std::max<qsizetype>(1, lines.size()));
    });
    LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString(), unterbewerb);
    return l;
}

void Mannschaftsliste() {
    TeamList l = BuildMannschaftslisteReport();
    l.report->run(ZelvoConfig->GetVorschau());
    // Writes the rows of the team query; the members come from the detail query and are not part
    // of the copy.
    ExportListCsv(*l.query, QStringLiteral("MEISTER_MANNSCHAFTSLISTE.CSV"));
}

} // namespace championship
