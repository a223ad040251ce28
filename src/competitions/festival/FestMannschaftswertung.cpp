/*
 * Ranks the teams of one sub-competition, then prints and exports the list. Mannschaftswertung is
 * the entry: it reads the rules from the current competition, has Berechnen fill two evaluation
 * tables, opens the list on them and hands it to the function held by MannschaftDruck. Berechnen
 * loads teams, members and series, works in memory in three passes and writes only at the end. The
 * sort rules exist twice, as comparators in Berechnen and as order by clauses in the two SQL
 * builders. Both must change together, because the ranks are stored from the one order and the
 * rows are read in the other.
 */
#include "competitions/festival/FestMannschaftswertung.h"

#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/festival/FestGesamt.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Query.h"
#include "data/Types.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace festmannschaftswertung {

namespace {

using championship::Wert;

// Series numbers run from 1 to kSlots and are used directly as indexes, so the slot arrays have
// one element more and leave index 0 unused.
constexpr int kSlots = 100;
constexpr int kPositionen = 12;
// Class keys are this value minus the class id, so class 7 becomes 2147483640 and a descending
// sort puts the lower id first. A team without a class keeps the full value and precedes the
// classes that share its SORTIERUNG.
constexpr int kKeinKlasse = 2147483647;

// Rounds to one decimal, halves away from zero: 12.25 becomes 122.5, then 123, then 12.3. Sums
// pass through here before they are compared, so that floating-point residue cannot separate equal
// results.
double round1(double v) {
    return std::round(v * 10.0) / 10.0;
}

// The callback is optional; a caller that sets none gets no messages.
void status(const Lauf& lauf, const QString& text) {
    if (lauf.status) lauf.status(TranslateString(text));
}

// A team member with his entry in the sub-competition.
struct Person {
    QString name; // surname and first name
    // Set in a second step, once the person's own value and that of his class entry are both
    // known.
    std::optional<festgesamt::Zuschlag> zuschlag;
    bool klasse = false; // his entry has a class row
    int masterKlasse = 0;
    QString klassenName;
    festgesamt::Sortierung sortierung = 0; // 0 without a class
};

// One row of FESTMANNSCHAFTAUSWERTUNG.
struct Mitglied {
    // The pair of ids identifies the row: a person who belongs to two teams has two of them, each
    // with its own slots.
    int mannschaftId = 0, teilnehmerId = 0;
    // Holds all series taken after pass 1 and only the counted ones after pass 2. An empty value
    // is written as null, which differs from a stored 0.
    std::array<Wert, kSlots + 1> s{};
    double summe = 0;
    // The six best of all series taken, counted or not; they break ties between members with equal
    // sums.
    std::array<double, 6> d{};
};

// A team during the evaluation. The first index of s is the series and the second the position,
// both from 0, so s[0][2] goes to column S1C. The member pointers belong to the vector in
// Berechnen.
struct Team {
    int mannschaftId = 0;
    QString bezeichnung;
    int klassenSchluessel = kKeinKlasse;
    QString klassenName;
    festgesamt::Sortierung sortierung = 0; // 0 without a class
    bool klasseGesetzt = false; // the team's own class
    QList<Mitglied*> mitglieder;
    QString t[kPositionen];
    Wert s[6][kPositionen];
    Wert ges[kPositionen];
    double gesamt = 0;
    double sumSerie[6] = {};
    int rang = 0;
};

// Position 0 gives A and position 11 gives L, the suffix of the series columns. Reading and
// inserting both build their column names with it.
QString buchstabe(int p) {
    return QString(QChar('A' + p));
}

} // namespace

// Builds the select for the printed team list. Its order by repeats teamBefore in Berechnen: class
// first if teams are divided by class, then the total, then the tie-break of the member rule.
QString BuildMannschaftSQL(int mannEinteilung, int anzahlWertungsart, int gewertet) {
    QStringList cols{"BEWERB_ID", "MANNSCHAFT_ID", "TURNIERKLASSEN_ID", "KLASSEN_NAME", "BEZEICHNUNG",
                     "RANG",      "GESAMT"};
    for (int j = 6; j >= 1; --j)
        cols << QStringLiteral("SUMSERIE%1").arg(j);
    for (int p = 1; p <= kPositionen; ++p)
        cols << QStringLiteral("GES%1").arg(p);
    cols << "SCHUSS";
    for (int p = 1; p <= 10; ++p)
        cols << QStringLiteral("T%1").arg(p);
    cols << "SCHNITT";
    for (int r = 10; r >= 1; --r)
        cols << QStringLiteral("ANZ%1").arg(r);
    cols << "PUNKTE"
         << "T11"
         << "T12"
         << "ANZ_IZ";
    for (int p = 1; p <= kPositionen; ++p)
        cols << QStringLiteral("ANZ_IZ%1").arg(p);
    cols << "ZEHNTEL";
    for (int p = 0; p < kPositionen; ++p)
        for (int j = 1; j <= 6; ++j)
            cols << QStringLiteral("S%1%2").arg(j).arg(buchstabe(p));
    cols << "SORTIERUNG";
    QStringList order;
    if (mannEinteilung == 1)
        order << "SORTIERUNG asc"
              << "TURNIERKLASSEN_ID desc";
    order << "round(GESAMT, 1) desc";
    // Under rule 3 the members behind the counted ones decide a tie: with 4 counted, the order
    // goes on with GES5 to GES12, and with 12 counted nothing is added. The other rules compare
    // the series sums from the sixth back to the first.
    if (anzahlWertungsart == 3) {
        for (int p = std::max(gewertet, 0) + 1; p <= kPositionen; ++p)
            order << QStringLiteral("GES%1 desc").arg(p);
    } else {
        for (int j = 6; j >= 1; --j)
            order << QStringLiteral("SUMSERIE%1 desc").arg(j);
    }
    // The unique id comes last so that full ties still print in a fixed order.
    order << "MANNSCHAFT_ID asc";
    return "select " + cols.join(", ") +
           " from mannschaftsauswertung where bewerb_id = :BEWERB_ID order by " + order.join(", ");
}

// Selects the members of one team for the detail list. The order repeats memberBefore in
// Berechnen, so the members appear in the same sequence as the positions in the team row.
QString MitgliederSQL(int anzahlWertungsart) {
    QString order = "f.MANNSCHAFT_ID, f.TEILNEHMER_ID";
    if (anzahlWertungsart == 2 || anzahlWertungsart == 3) {
        order = "f.MANNSCHAFT_ID, round(f.SUMME, 1) desc";
        for (int i = 1; i <= 6; ++i)
            order += QStringLiteral(", f.D%1 desc").arg(i);
        order += ", f.TEILNEHMER_ID";
    }
    return "select f.BEWERB_ID, f.UNTERBEWERB_ID, f.MANNSCHAFT_ID, f.TEILNEHMER_ID, a.SCHUETZEN_NR, "
           "a.ZUNAME, a.VORNAME, f.SUMME from festmannschaftauswertung f join teilnehmer_v1 a on "
           "a.bewerb_id = f.bewerb_id and a.teilnehmer_id = f.teilnehmer_id where f.bewerb_id = :BEWERB_ID "
           "and f.unterbewerb_id = :UNTERBEWERB_ID and f.mannschaft_id = :MANNSCHAFT_ID order by " +
           order;
}

// Returns a reference to the one shared function, so assigning to the result installs a print
// routine. The initial one does nothing, which keeps the call valid before any is installed.
DruckSeam& MannschaftDruck() {
    static DruckSeam seam = [](const Druck&) {};
    return seam;
}

// Calculates and stores the evaluation of one sub-competition. If the competition or the
// sub-competition has no row, it returns before either table is touched.
void Berechnen(TDM1& dm, int bewerbId, int unterbewerbId, const Lauf& lauf) {
    data::Connection& c = dm.IBODatabase;
    data::Query bw(c, "select mann_einteilung, mann_anzahl_gewertet, mann_anzahl_wertungsart, "
                      "mann_serien_gewertet, mann_serien_wertungsart, zuschlag_art from bewerb where "
                      "bewerb_id = :B");
    bw.bind("B", bewerbId);
    bw.exec();
    if (!bw.next()) return;
    const int einteilung = bw.value(0).toInt();
    // Both counts serve as loop limits over fixed arrays, so the clamping keeps the indexes in
    // range: a stored 15 counted members becomes 12, a negative number becomes 0.
    const int m = std::clamp(bw.value(1).toInt(), 0, kPositionen);
    const int teilnehmerRegel = bw.value(2).toInt();
    const int k = std::clamp(bw.value(3).toInt(), 0, kSlots);
    const int serienRegel = bw.value(4).toInt();
    const QString zuschlagArt = bw.value(5).toString();
    data::Query ub(c, "select schuss_pro_serie, zehntel, wertungs_art from unterbewerb where bewerb_id = :B "
                      "and unterbewerb_id = :U");
    ub.bind({{"B", bewerbId}, {"U", unterbewerbId}});
    ub.exec();
    if (!ub.next()) return;
    const int schuss = ub.value(0).toInt();
    const bool zehntel = ub.value(1).toString() == QLatin1String("J");
    const bool zeit = ub.value(2).toString() == QLatin1String("6");

    // Pass 1: the members of the sub-competition's teams and their series.
    status(lauf, QStringLiteral("Ermittle Mannschaften ..."));
    QList<Team> teams;
    // Maps a team id to its place in teams, which stays valid because teams are only appended and
    // never reordered; the ranking sorts a separate list of pointers.
    QHash<int, int> teamIndex;
    {
        // The left joins keep teams without a class; their class id is null and the defaults of
        // Team remain.
        data::Query tq(c, "select m.mannschaft_id, m.bezeichnung, k.klassen_id, k.bezeichnung, fk.sortierung "
                          "from festmannschaft m left join festklassen fk on fk.bewerb_id = m.bewerb_id and "
                          "fk.unterbewerb_id = m.unterbewerb_id and fk.festklassen_id = m.festklassen_id "
                          "left join klassen k on k.klassen_id = fk.klassen_id "
                          "where m.bewerb_id = :B and m.unterbewerb_id = :U order by m.mannschaft_id");
        tq.bind({{"B", bewerbId}, {"U", unterbewerbId}});
        tq.exec();
        while (tq.next()) {
            Team t;
            t.mannschaftId = tq.value(0).toInt();
            t.bezeichnung = tq.value(1).toString();
            if (!tq.isNull(2)) {
                t.klasseGesetzt = true;
                t.klassenSchluessel = kKeinKlasse - tq.value(2).toInt();
                t.klassenName = tq.value(3).toString();
                t.sortierung = festgesamt::ReadSortierung(tq.value(4));
            }
            teamIndex.insert(t.mannschaftId, int(teams.size()));
            teams.append(t);
        }
    }
    // Each member once, with his first entry in the sub-competition.
    QHash<int, Person> personen;
    {
        // A person in several teams of the sub-competition comes back once, since name and
        // zuschlag do not depend on the team.
        data::Query pq(
            c,
            "select distinct mt.teilnehmer_id, a.zuname, a.vorname, a.zuschlag from festmannschaftteilnehmer "
            "mt join festmannschaft m on m.bewerb_id = mt.bewerb_id and m.mannschaft_id = mt.mannschaft_id "
            "join teilnehmer_v1 a on a.bewerb_id = mt.bewerb_id and a.teilnehmer_id = mt.teilnehmer_id "
            "where m.bewerb_id = :B and m.unterbewerb_id = :U");
        pq.bind({{"B", bewerbId}, {"U", unterbewerbId}});
        pq.exec();
        // Keeps each person's own zuschlag until the class entries are read, because FestZuschlag
        // needs both together.
        QHash<int, double> eigener;
        while (pq.next()) {
            Person p;
            p.name =
                data::cutToCharacters(pq.value(1).toString() + QLatin1Char(' ') + pq.value(2).toString(), 50);
            personen.insert(pq.value(0).toInt(), p);
            eigener.insert(pq.value(0).toInt(), pq.value(3).toDouble());
        }
        data::Query eq(c, "select e.teilnehmer_id, k.klassen_id, k.bezeichnung, fk.sortierung, fk.zuschlag, "
                          "fk.zuschlag_art from festteilnehmerklassen e left join festklassen fk on "
                          "fk.bewerb_id = e.bewerb_id and fk.unterbewerb_id = e.unterbewerb_id and "
                          "fk.festklassen_id = e.festklassen_id left join klassen k on k.klassen_id = "
                          "fk.klassen_id where e.bewerb_id = :B and e.unterbewerb_id = :U");
        eq.bind({{"B", bewerbId}, {"U", unterbewerbId}});
        eq.exec();
        QSet<int> gesehen;
        while (eq.next()) {
            const int id = eq.value(0).toInt();
            const auto it = personen.find(id);
            // Entries of people who are in no team are passed over, as are further entries of
            // someone already handled.
            if (it == personen.end() || gesehen.contains(id)) continue;
            gesehen.insert(id);
            Person& p = *it;
            double klasse = 0;
            QString klassenTyp;
            if (!eq.isNull(1)) {
                p.klasse = true;
                p.masterKlasse = eq.value(1).toInt();
                p.klassenName = eq.value(2).toString();
                p.sortierung = festgesamt::ReadSortierung(eq.value(3));
                klasse = eq.value(4).toDouble();
                klassenTyp = eq.value(5).toString();
            }
            p.zuschlag = festgesamt::FestZuschlag(eigener.value(id), zuschlagArt, klasse, klassenTyp);
        }
        // Members without an entry still need a zuschlag, here from their own value with 0 and an
        // empty type for the class.
        for (auto it = personen.begin(); it != personen.end(); ++it)
            if (!gesehen.contains(it.key()))
                it->zuschlag = festgesamt::FestZuschlag(eigener.value(it.key()), zuschlagArt, 0, {});
    }

    // Series numbers above 100 are left out because there is no slot for them.
    QString sql = "select mt.mannschaft_id, mt.teilnehmer_id, s.serien_id, s.summe from festmannschaft m "
                  "join festmannschaftteilnehmer mt on mt.bewerb_id = m.bewerb_id and mt.mannschaft_id = "
                  "m.mannschaft_id join festserien s on s.bewerb_id = m.bewerb_id and s.unterbewerb_id = "
                  "m.unterbewerb_id and s.teilnehmer_id = mt.teilnehmer_id "
                  "where m.bewerb_id = :B and m.unterbewerb_id = :U and s.serien_id <= 100";
    if (serienRegel == 3) sql += " and s.mannschaft = 'M'";
    // The loop below recognises a new member by a change of team or participant id. Without this
    // order the series of one member would be spread over several Mitglied rows.
    sql += " order by mt.mannschaft_id, mt.teilnehmer_id, s.serien_id";
    data::Query sq(c, sql);
    sq.bind({{"B", bewerbId}, {"U", unterbewerbId}});
    sq.exec();
    // The members are held by pointer so that their addresses survive the growth of the vector;
    // the teams refer to them until the rows are written.
    std::vector<std::unique_ptr<Mitglied>> mitglieder;
    championship::Fortschritt fortschritt(lauf.progress);
    fortschritt.start(int(personen.size()));
    while (sq.next()) {
        const int team = sq.value(0).toInt(), tn = sq.value(1).toInt();
        if (mitglieder.empty() || mitglieder.back()->mannschaftId != team ||
            mitglieder.back()->teilnehmerId != tn) {
            // A skipped row adds no member, so the following rows of the same pair fail the
            // comparison again and are skipped as well.
            if (team == 0 || tn == 0 || !teamIndex.contains(team)) continue;
            fortschritt.step();
            auto neu = std::make_unique<Mitglied>();
            neu->mannschaftId = team;
            neu->teilnehmerId = tn;
            mitglieder.push_back(std::move(neu));
        }
        // With an unknown rule the member keeps his row, but all his slots stay empty and his sum
        // becomes 0.
        if (serienRegel < 1 || serienRegel > 3) continue;
        const int n = sq.value(2).toInt();
        double v = sq.value(3).toDouble();
        if (const auto p = personen.constFind(tn); p != personen.constEnd())
            v = festgesamt::MitZuschlag(v, p->zuschlag, schuss, zehntel);
        // A result of 0 leaves the slot empty, so it counts as a series not shot: rule 3 closes up
        // over it and rule 1 stores it as null.
        if (n >= 1 && n <= kSlots && v != 0) mitglieder.back()->s[size_t(n)] = v;
    }
    fortschritt.finish();

    // Pass 2: each member counts k series in slots 1..k; the six best of
    // all his series taken above order the members of a team.
    status(lauf, QStringLiteral("Berechne Serien ..."));
    for (auto& mp : mitglieder) {
        Mitglied& mg = *mp;
        festgesamt::FloatList alle{};
        // Shifts from slots counted from 1 to a list counted from 0; empty slots enter the sort as
        // 0.
        for (int i = 1; i <= kSlots; ++i)
            alle[size_t(i - 1)].summe = mg.s[size_t(i)].value_or(0);
        festgesamt::SortFloatArray(alle, kSlots, zeit ? 2 : 1);
        for (int i = 0; i < 6; ++i)
            mg.d[size_t(i)] = alle[size_t(i)].summe;
        // The counted series are gathered apart because the rules still read the original slots.
        // Example with k = 3 and series 90, none, 95, 92, not scored by time: rule 1 takes slots 1
        // to 3 as they are, sum 185; rule 2 takes the best, 95, 92, 90, sum 277; rule 3 moves the
        // filled slots together, 90, 95, 92, sum 277.
        std::array<Wert, kSlots + 1> gezaehlt{};
        if (serienRegel == 2) {
            for (int i = 1; i <= k; ++i)
                gezaehlt[size_t(i)] = alle[size_t(i - 1)].summe;
        } else if (serienRegel == 1) {
            for (int i = 1; i <= k; ++i)
                gezaehlt[size_t(i)] = mg.s[size_t(i)];
        } else if (serienRegel == 3) {
            int slot = 0;
            for (int i = 1; i <= kSlots && slot < k; ++i)
                if (mg.s[size_t(i)]) gezaehlt[size_t(++slot)] = mg.s[size_t(i)];
        }
        // Slots behind the counted ones get 0 instead of null. With k = 4, slots 5 and 6 hold 0,
        // while a series missing among the first four under rule 1 remains null.
        if (serienRegel >= 1 && serienRegel <= 3)
            for (int i = k + 1; i <= kSlots; ++i)
                gezaehlt[size_t(i)] = 0.0;
        mg.s = gezaehlt;
        double summe = 0;
        for (int i = 1; i <= k; ++i)
            summe += mg.s[size_t(i)].value_or(0);
        mg.summe = round1(summe);
    }

    // Pass 3: the teams with their members in member order.
    status(lauf, QStringLiteral("Berechne Summen ..."));
    for (auto& mp : mitglieder)
        teams[teamIndex.value(mp->mannschaftId)].mitglieder.append(mp.get());
    // Decides which members take the counted positions. Rules 2 and 3 put the highest sum first
    // and then compare the six best series; otherwise the participant id alone decides. The id
    // also settles full ties, so the order is always definite.
    auto memberBefore = [&](const Mitglied* a, const Mitglied* b) {
        if (teilnehmerRegel == 2 || teilnehmerRegel == 3) {
            int r = championship::descending(Wert(a->summe), Wert(b->summe));
            for (int i = 0; i < 6 && !r; ++i)
                r = championship::descending(Wert(a->d[size_t(i)]), Wert(b->d[size_t(i)]));
            if (r) return r < 0;
        }
        return a->teilnehmerId < b->teilnehmerId;
    };
    // Points into teams, so nothing may be added to that list from here on.
    QList<Team*> ranked;
    for (Team& t : teams) {
        // A team none of whose members has a series row gets no rank and no row in the list.
        if (t.mitglieder.isEmpty()) continue;
        std::stable_sort(t.mitglieder.begin(), t.mitglieder.end(), memberBefore);
        // Without a class of its own the team takes that of its first member. This has to follow
        // the sort: under rules 2 and 3 the first member is the one with the best result.
        if (!t.klasseGesetzt) {
            const Person p = personen.value(t.mitglieder.first()->teilnehmerId);
            if (p.klasse) {
                t.klassenSchluessel = kKeinKlasse - p.masterKlasse;
                t.klassenName = p.klassenName;
                t.sortierung = p.sortierung;
            }
        }
        // Members behind position 12 have no columns in the team row, though their own member rows
        // are still written.
        for (int p = 0; p < int(t.mitglieder.size()) && p < kPositionen; ++p) {
            const Mitglied& mg = *t.mitglieder[p];
            // With 3 counted and five members, positions 0 to 2 supply names, series and total.
            // Under rule 3, positions 3 and 4 supply only their sums; under the other rules they
            // leave no trace in the team row.
            if (p < m) {
                t.t[p] = personen.value(mg.teilnehmerId).name;
                for (int j = 0; j < 6; ++j)
                    t.s[j][p] = mg.s[size_t(j + 1)];
                t.ges[p] = mg.summe;
                t.gesamt += mg.summe;
                // The series sums take in the first ten positions; positions 11 and 12 add to the
                // total only.
                if (p < 10)
                    for (int j = 0; j < 6; ++j)
                        t.sumSerie[j] += mg.s[size_t(j + 1)].value_or(0);
            } else if (teilnehmerRegel == 3) {
                t.ges[p] = mg.summe; // a reserve member breaks ties only
            }
        }
        // Adding rounded values can leave a tiny residue again, and the ranking compares these
        // numbers directly.
        t.gesamt = round1(t.gesamt);
        for (double& s : t.sumSerie)
            s = round1(s);
        ranked.append(&t);
    }
    // A negative result puts a before b, and each criterion is consulted only if the ones before
    // it are equal. A change here needs the same change in BuildMannschaftSQL.
    auto teamBefore = [&](const Team* a, const Team* b) {
        int r = 0;
        if (einteilung == 1) {
            if ((r = championship::ascending(championship::wert(a->sortierung),
                                             championship::wert(b->sortierung))))
                return r < 0;
            if ((r = championship::descending(Wert(a->klassenSchluessel), Wert(b->klassenSchluessel))))
                return r < 0;
        }
        if ((r = championship::descending(Wert(a->gesamt), Wert(b->gesamt)))) return r < 0;
        if (teilnehmerRegel == 3) {
            // Index m is the first member not counted: with m = 3 the comparison starts at ges[3],
            // the column GES4.
            for (int p = m; p < kPositionen && !r; ++p)
                r = championship::descending(a->ges[p], b->ges[p]);
        } else {
            for (int j = 5; j >= 0 && !r; --j)
                r = championship::descending(Wert(a->sumSerie[j]), Wert(b->sumSerie[j]));
        }
        if (r) return r < 0;
        return a->mannschaftId < b->mannschaftId;
    };
    std::stable_sort(ranked.begin(), ranked.end(), teamBefore);
    status(lauf, QStringLiteral("Berechne Rang ..."));
    // Needs the finished order of the sort above. The class key is the one the sort used, so the
    // teams of a class stand together when divided by class.
    championship::AssignRanks(ranked, einteilung == 1, [](Team& t) { return t.klassenSchluessel; });

    // The order matters, because the inserts find columns by position: S1 is at index 5, S100 at
    // 104, and D1 to D6 at 105 to 110.
    QStringList mcols{"BEWERB_ID", "UNTERBEWERB_ID", "MANNSCHAFT_ID", "TEILNEHMER_ID", "SUMME"};
    for (int n = 1; n <= kSlots; ++n)
        mcols << QStringLiteral("S%1").arg(n);
    for (int i = 1; i <= 6; ++i)
        mcols << QStringLiteral("D%1").arg(i);
    // Nine fixed columns, then SUMSERIE1 to 6 at 9 to 14, T and GES in turn at 15 to 38, and the
    // series by position from 39. The insert loop walks through them in exactly this sequence.
    QStringList tcols{"BEWERB_ID",    "MANNSCHAFT_ID", "BEZEICHNUNG", "TURNIERKLASSEN_ID",
                      "KLASSEN_NAME", "SORTIERUNG",    "SCHUSS",      "GESAMT",
                      "RANG"};
    for (int j = 1; j <= 6; ++j)
        tcols << QStringLiteral("SUMSERIE%1").arg(j);
    for (int p = 1; p <= kPositionen; ++p)
        tcols << QStringLiteral("T%1").arg(p) << QStringLiteral("GES%1").arg(p);
    for (int p = 0; p < kPositionen; ++p)
        for (int j = 1; j <= 6; ++j)
            tcols << QStringLiteral("S%1%2").arg(j).arg(buchstabe(p));
    // Each parameter bears the name of its column, so the column lists also serve as the names for
    // binding.
    auto insertSql = [](const QString& table, const QStringList& cols) {
        QStringList params;
        for (const QString& col : cols)
            params << ":" + col;
        return "insert into " + table + " (" + cols.join(", ") + ") values (" + params.join(", ") + ")";
    };
    // The nulls carry a type, so an empty number and an empty text are each bound as a null of
    // their own kind.
    const QVariant nullNumber(QMetaType::fromType<double>());
    const QVariant nullText(QMetaType::fromType<QString>());
    auto zahl = [&](const Wert& w) { return w ? QVariant(*w) : nullNumber; };

    // Everything is calculated by now, so only deleting and inserting happen inside.
    // Mannschaftswertung calls Berechnen from a RunListWork of its own, so the two calls are
    // nested.
    RunListWork(bewerbId, [&] {
        // Only this sub-competition's rows: another station may be printing
        // another list from the same tables.
        c.execute("delete from festmannschaftauswertung where bewerb_id = :B and unterbewerb_id = :U",
                  {{"B", bewerbId}, {"U", unterbewerbId}});
        data::Query mins(c, insertSql("festmannschaftauswertung", mcols));
        for (const auto& mp : mitglieder) {
            const Mitglied& mg = *mp;
            mins.bind({{"BEWERB_ID", bewerbId},
                       {"UNTERBEWERB_ID", unterbewerbId},
                       {"MANNSCHAFT_ID", mg.mannschaftId},
                       {"TEILNEHMER_ID", mg.teilnehmerId},
                       {"SUMME", mg.summe}});
            for (int n = 1; n <= kSlots; ++n)
                mins.bind(mcols[4 + n], zahl(mg.s[size_t(n)]));
            for (int i = 0; i < 6; ++i)
                mins.bind(mcols[5 + kSlots + i], mg.d[size_t(i)]);
            mins.exec();
        }
        // The team rows are written without a sub-competition id, so the whole competition is
        // cleared; the table holds the team list of one sub-competition at a time.
        c.execute("delete from mannschaftsauswertung where bewerb_id = :B", {{"B", bewerbId}});
        data::Query tins(c, insertSql("mannschaftsauswertung", tcols));
        for (const Team* t : ranked) {
            tins.bind({{"BEWERB_ID", bewerbId},
                       {"MANNSCHAFT_ID", t->mannschaftId},
                       {"BEZEICHNUNG", t->bezeichnung},
                       {"TURNIERKLASSEN_ID", t->klassenSchluessel},
                       {"KLASSEN_NAME", t->klassenName},
                       {"SORTIERUNG", festgesamt::SortierungValue(t->sortierung)},
                       {"SCHUSS", double(k * schuss)},
                       {"GESAMT", t->gesamt},
                       {"RANG", t->rang}});
            // Starts behind the nine columns bound by name above; a column added there must move
            // this start as well.
            int col = 9;
            for (int j = 0; j < 6; ++j)
                tins.bind(tcols[col++], t->sumSerie[j]);
            for (int p = 0; p < kPositionen; ++p) {
                tins.bind(tcols[col++], t->t[p].isEmpty() ? nullText : QVariant(t->t[p]));
                tins.bind(tcols[col++], zahl(t->ges[p]));
            }
            for (int p = 0; p < kPositionen; ++p)
                for (int j = 0; j < 6; ++j)
                    tins.bind(tcols[col++], zahl(t->s[j][p]));
            tins.exec();
        }
    });
}

// Runs one team evaluation from calculation to CSV. Without a current sub-competition it returns
// without printing or exporting.
void Mannschaftswertung(TDM1& dm, const Lauf& lauf) {
    const int bewerbId = dm.TBewerb.FieldByName("BEWERB_ID").AsInteger();
    data::Dataset& u = dm.TUnterbewerb;
    if (!u.Active() || u.IsEmpty()) return;
    const int unterbewerbId = u.FieldByName("UNTERBEWERB_ID").AsInteger();
    data::Dataset& b = dm.TBewerb;
    const int einteilung = b.FieldByName("MANN_EINTEILUNG").AsInteger();
    const int regel = b.FieldByName("MANN_ANZAHL_WERTUNGSART").AsInteger();
    const int m = b.FieldByName("MANN_ANZAHL_GEWERTET").AsInteger();
    // Only prepared here. It is opened after Berechnen within the same RunListWork, so that it
    // reads the rows just written.
    auto liste = data::Dataset::query(dm.IBODatabase, BuildMannschaftSQL(einteilung, regel, m),
                                      {{"BEWERB_ID", bewerbId}});
    std::unique_ptr<data::Dataset> mitglieder;
    RunListWork(bewerbId, [&] {
        Berechnen(dm, bewerbId, unterbewerbId, lauf);
        liste->Open();
        // Only the detail list needs member rows. The query starts with team 0, which Berechnen
        // never stores, so it is empty at first.
        if (lauf.typ == 2) {
            mitglieder = data::Dataset::query(
                dm.IBODatabase, MitgliederSQL(regel),
                {{"BEWERB_ID", bewerbId}, {"UNTERBEWERB_ID", unterbewerbId}, {"MANNSCHAFT_ID", 0}});
            mitglieder->Open();
        }
    });
    // The clamp keeps the index within the three titles for any typ: 0 is treated as 1 and 7 as 3.
    static const char* const kTitel[] = {"Mannschaftsliste", "Mannschaftsliste (Detail)", "Mannschaftsliste"};
    const QString titel = TranslateString(QString::fromLatin1(kTitel[std::clamp(lauf.typ, 1, 3) - 1]));
    const bool sumSerie6 = b.FieldByName("MANN_SERIEN_WERTUNGSART").AsInteger() != 2;
    // Both datasets must still be open here, and the list is needed again for the export, so they
    // are closed only afterwards. The member dataset is null for lists other than the detail list.
    MannschaftDruck()({lauf.typ, titel, *liste, mitglieder.get(), einteilung == 1, sumSerie6});
    // The rows read with the list, not read again: another station may
    // have printed another sub-competition's team list meanwhile.
    liste->First();
    if (DatenExportPfadExists()) ExportToCSV({liste.get(), {}}, QStringLiteral("FESTMANNSCHAFT.CSV"));
    liste->Close();
    if (mitglieder) mitglieder->Close();
    // An empty text clears the last progress message.
    if (lauf.status) lauf.status(QString());
}

} // namespace festmannschaftswertung
