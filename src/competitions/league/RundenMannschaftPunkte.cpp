// The team points league: every round a team match ranked into MANAUSPUNKTE
// with the points of its ranks, the standing over all rounds into
// MANNSCHAFTSAUSWERTUNG, printed with TfrmReportRundenMannschaftGesamtPunkte.
#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/league/ReportRunden.h"
#include "competitions/league/RundenListen.h"
#include "competitions/league/RundenTeams.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Query.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace league {

using championship::descending;

namespace {

// Matches the size of TeamZeile::ges and of the T1 to T12 and GES1 to GES12 columns, so it can't
// be raised on its own.
constexpr int kPunkteMitglieder = 12;

// One team's match in one round.
struct RundenTeam {
    TeamZeile team; // GES, series and counts of the round
    int unterbewerbId = 0;
    // Index of the round in RundenStand::runden, and later the slot in TeamZeile::r that takes its
    // points.
    int position = 0;
    std::array<QString, kPunkteMitglieder> namen{};
    // Indexed by series, then member. Entries left empty go into the table as NULL, not as 0.
    std::array<std::array<Wert, kPunkteMitglieder>, 6> s{};
};

// Strict order for std::sort: the first key that differs decides, and the team id comes last, so
// two different teams never compare equal. The round ranking passes punkte false and ringe 0, as
// the points don't exist yet; the standing passes true and 4, which adds the comparison of ANZ10
// to ANZ7.
template <class T> bool teamVor(const T& a, const T& b, bool klassen, bool punkte, int ringe) {
    int c = 0;
    if (klassen) {
        c = championship::ascending(a.sortierung, b.sortierung);
        if (!c) c = a.klassenId - b.klassenId;
    }
    if (!c && punkte) c = descending(double(a.punkte), double(b.punkte));
    if (!c) c = descending(a.gesamt, b.gesamt);
    // The last series counts first: SUMSERIE6, then SUMSERIE5, down to SUMSERIE1.
    for (int s = 5; s >= 0 && !c; --s)
        c = descending(a.sumSerie[size_t(s)], b.sumSerie[size_t(s)]);
    for (size_t r = 0; r < size_t(ringe) && !c; ++r)
        c = descending(double(a.anz[r]), double(b.anz[r]));
    if (!c) c = a.mannschaftId - b.mannschaftId;
    return c < 0;
}

// Writes one MANAUSPUNKTE row per team and round with a single insert whose parameters bear the
// column names: 12 fixed columns, 6 series sums, 10 ring counts, 24 for names and results, and 72
// member series, 124 in all. A column added to the list also needs a bind in the loop below. The
// table must already be emptied for the competition, and ranks and points must be final.
void rundenZeilenSchreiben(int bewerbId, const QList<RundenTeam>& runden) {
    QStringList cols{"BEWERB_ID",  "UNTERBEWERB_ID", "MANNSCHAFT_ID", "TURNIERKLASSEN_ID",
                     "SORTIERUNG", "KLASSEN_NAME",   "BEZEICHNUNG",   "SCHUSS",
                     "ZEHNTEL",    "GESAMT",         "RANG",          "PUNKTE"};
    for (int s = 1; s <= 6; ++s)
        cols << QStringLiteral("SUMSERIE%1").arg(s);
    for (int r = 10; r >= 1; --r)
        cols << QStringLiteral("ANZ%1").arg(r);
    for (int k = 1; k <= kPunkteMitglieder; ++k)
        cols << QStringLiteral("T%1").arg(k) << QStringLiteral("GES%1").arg(k);
    // Series number and member letter, from S1A to S6L.
    for (int s = 1; s <= 6; ++s)
        for (int k = 0; k < kPunkteMitglieder; ++k)
            cols << QStringLiteral("S%1%2").arg(s).arg(QChar('A' + k));
    QStringList marks;
    for (const QString& col : cols)
        marks << QLatin1Char(':') + col;
    data::Query ins(DM1->IBODatabase,
                    QStringLiteral("insert into manauspunkte (%1) values (%2)")
                        .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    // The 112 numbered parameter names are built once here, so the row loop doesn't format them
    // again for each team.
    std::array<QString, 6> sumNamen;
    std::array<QString, 10> anzNamen;
    std::array<QString, kPunkteMitglieder> tNamen, gesNamen;
    std::array<std::array<QString, kPunkteMitglieder>, 6> sNamen;
    for (int s = 0; s < 6; ++s) {
        sumNamen[size_t(s)] = QStringLiteral("SUMSERIE%1").arg(s + 1);
        for (int k = 0; k < kPunkteMitglieder; ++k)
            sNamen[size_t(s)][size_t(k)] = QStringLiteral("S%1%2").arg(s + 1).arg(QChar('A' + k));
    }
    // Index 0 is ANZ10 and index 9 is ANZ1, the order of TeamZeile::anz.
    for (int r = 0; r < 10; ++r)
        anzNamen[size_t(r)] = QStringLiteral("ANZ%1").arg(10 - r);
    for (int k = 0; k < kPunkteMitglieder; ++k) {
        tNamen[size_t(k)] = QStringLiteral("T%1").arg(k + 1);
        gesNamen[size_t(k)] = QStringLiteral("GES%1").arg(k + 1);
    }
    const auto var = [](const auto& w) { return w ? QVariant(*w) : QVariant(); };
    for (const RundenTeam& r : runden) {
        const TeamZeile& t = r.team;
        // A team without a rank gets NULL in RANG and PUNKTE, which keeps it apart from a ranked
        // team whose rank earned 0 points.
        ins.bind("BEWERB_ID", bewerbId)
            .bind("UNTERBEWERB_ID", r.unterbewerbId)
            .bind("MANNSCHAFT_ID", t.mannschaftId)
            .bind("TURNIERKLASSEN_ID", championship::KlassenSchluessel(t.klassenId))
            .bind("SORTIERUNG", var(t.sortierung))
            .bind("KLASSEN_NAME", t.designation)
            .bind("BEZEICHNUNG", t.bezeichnung)
            .bind("SCHUSS", t.schuss)
            .bind("ZEHNTEL", t.zehntel)
            .bind("GESAMT", t.gesamt)
            .bind("RANG", t.rang > 0 ? QVariant(t.rang) : QVariant())
            .bind("PUNKTE", t.rang > 0 ? QVariant(t.punkte) : QVariant());
        for (size_t s = 0; s < 6; ++s)
            ins.bind(sumNamen[s], t.sumSerie[s]);
        for (size_t a = 0; a < 10; ++a)
            ins.bind(anzNamen[a], t.anz[a]);
        for (size_t k = 0; k < kPunkteMitglieder; ++k) {
            ins.bind(tNamen[k], r.namen[k].isEmpty() ? QVariant() : QVariant(r.namen[k]));
            ins.bind(gesNamen[k], var(t.ges[k]));
            for (size_t s = 0; s < 6; ++s)
                ins.bind(sNamen[s][k], var(r.s[s][k]));
        }
        ins.exec();
    }
}

} // namespace

// Works in two stages on one list: the member rows are folded into one entry per round and team,
// ranked round by round and written, then the same entries are added up per team, ranked again and
// written as the standing. The second stage needs the ranks and points of the first.
void MannschaftGesamtPunkteBerechnen(const RundenAuftrag& a) {
    const RundenStand stand(a.bewerbId);
    TeamFold fold;
    // Without "J" each rank earns 0 points. The standing is then still ranked, but decided by the
    // total and the keys after it.
    const bool punkteWertung = DM1->TBewerb.FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");
    const bool klassen = fold.einteilung == 1;
    championship::Fortschritt pacer(a.progress);
    RunListWork(a.bewerbId, [&] {
        // All rounds' member rows in one read: round, team, then the member order.
        QString order = QStringLiteral(" order by rm.unterbewerb_id, rm.mannschaft_id");
        // Only the first members of a team are counted, so this order decides who scores. The 5 is
        // a position in the select list of RundenMitgliederSQL and has to follow any change of its
        // columns.
        if (fold.besteMitglieder)
            order +=
                klassen ? QStringLiteral(", 5 desc, d.summe40 desc") : QStringLiteral(", d.summe40 desc");
        // Settles ties between members, so the same ones are counted on every run.
        order += QStringLiteral(", rm.teilnehmer_id");
        // A class of -1 means all team classes; TK is bound only when the filter is part of the
        // statement.
        const bool filter = a.mannschaftKlasse != -1;
        data::Query q(DM1->IBODatabase, RundenMitgliederSQL(filter) + order);
        q.bind("B", a.bewerbId);
        if (filter) q.bind("TK", a.mannschaftKlasse);
        q.exec();
        QList<RundenTeam> runden;
        int k = 0;
        while (q.next()) {
            // Columns are read by position: 0 is the team, 25 the round, directly before the shot
            // columns that start at kRingSpalte.
            const int u = q.value(25).toInt();
            const int m = q.value(0).toInt();
            const auto pos = stand.position.constFind(u);
            pacer.step();
            // Rows of a round that has no position in the standing are dropped, as there would be
            // no slot for their points.
            if (pos == stand.position.constEnd()) continue;
            // A new entry starts when round or team changes. This relies on the rows being sorted
            // by round, then team; otherwise one match would be split over several entries.
            if (runden.isEmpty() || runden.last().unterbewerbId != u ||
                runden.last().team.mannschaftId != m) {
                RundenTeam r;
                // TeamFold appends a team only at its first row. Clearing it makes each round
                // start from a fresh team row, which is copied into r, so sums of an earlier round
                // can't carry over.
                fold.teams.clear();
                r.team = fold.team(q);
                r.team.designation = QStringLiteral("%1 %2 %3")
                                         .arg(r.team.disziplin)
                                         .arg(r.team.schuss)
                                         .arg(r.team.klassenName);
                r.unterbewerbId = u;
                r.position = *pos;
                runden.append(r);
                k = 0;
            }
            RundenTeam& r = runden.last();
            // k is the member's 1-based place in the team; from the 13th on there are no columns
            // left.
            if (++k > kPunkteMitglieder) continue;
            const size_t i = size_t(k - 1);
            const TeamMitglied mg = fold.mitglied(q);
            r.namen[i] = mg.name;
            // Names are kept for members who don't count. With gewertet 3 and five members, T1 to
            // T5 are filled, but only GES1 to GES3 and the sums get values.
            if (k > fold.gewertet) continue;
            // Outside a 60-shot result only four series exist, so S5 and S6 of this member stay
            // NULL.
            for (size_t s = 0; s < (mg.sechzig ? 6 : 4); ++s)
                r.s[s][i] = mg.serie[s];
            r.team.ges[i] = mg.wert;
            r.team.gesamt += mg.wert;
            // The condition groups as (sechzig or s below 4): series five and six add 0 unless the
            // member shot sixty.
            for (size_t s = 0; s < 6; ++s)
                r.team.sumSerie[s] += mg.sechzig || s < 4 ? mg.serie[s] : 0.0;
            for (size_t x = 0; x < 10; ++x)
                r.team.anz[x] += mg.anz[x];
        }
        q.close();

        // Each round ranked with the points of its ranks, read once.
        const PunkteTabelle punkte(a.bewerbId, QStringLiteral("M"));
        // The pointers lead into runden, so ranks and points set through them land in the rows
        // written below. The list must not grow while they are in use.
        QHash<int, QList<TeamZeile*>> proRunde;
        // A team with a total of 0 is left out and keeps rank 0, but its row is still written.
        for (RundenTeam& r : runden)
            if (r.team.gesamt > 0) proRunde[r.unterbewerbId].append(&r.team);
        for (auto it = proRunde.begin(); it != proRunde.end(); ++it) {
            std::sort(it->begin(), it->end(), [klassen](const TeamZeile* x, const TeamZeile* y) {
                return teamVor(*x, *y, klassen, false, 0);
            });
            championship::AssignRanks(*it, klassen, [](const TeamZeile& t) { return t.klassenId; });
            // The points are looked up by rank, so this has to come after AssignRanks.
            for (TeamZeile* t : *it)
                t->punkte = punkteWertung ? punkte(t->rang) : 0;
        }
        EmptyTable(QStringLiteral("MANAUSPUNKTE"), a.bewerbId);
        rundenZeilenSchreiben(a.bewerbId, runden);

        // The standing: each team's rounds added up, its points by round position.
        QList<TeamZeile> teams;
        // Holds list positions instead of pointers, because appending to teams may move its
        // elements.
        QHash<int, qsizetype> index;
        for (const RundenTeam& r : runden) {
            // Class, names and shot count come from the team's first entry, that of its lowest
            // round id; later rounds only add numbers.
            auto it = index.constFind(r.team.mannschaftId);
            if (it == index.constEnd()) {
                TeamZeile t;
                t.mannschaftId = r.team.mannschaftId;
                t.klassenId = r.team.klassenId;
                t.sortierung = r.team.sortierung;
                t.designation = r.team.designation;
                t.bezeichnung = r.team.bezeichnung;
                t.schuss = r.team.schuss;
                t.zehntel = r.team.zehntel;
                it = index.insert(t.mannschaftId, teams.size());
                teams.append(t);
            }
            TeamZeile& t = teams[*it];
            t.gesamt += r.team.gesamt;
            const int p = r.team.rang > 0 ? r.team.punkte : 0;
            t.punkte += p;
            // Adds up by member slot, not by person: with the best members first, GES1 is the sum
            // of each round's best result, whoever shot it. A slot that was never filled stays
            // empty.
            for (size_t g = 0; g < kPunkteMitglieder; ++g)
                if (r.team.ges[g]) t.ges[g] = t.ges[g].value_or(0) + *r.team.ges[g];
            for (size_t x = 0; x < 10; ++x)
                t.anz[x] += r.team.anz[x];
            for (size_t s = 0; s < 6; ++s)
                t.sumSerie[s] += r.team.sumSerie[s];
            // The round column holds points, not rings. A ranked team without points gets 0, an
            // unranked one stays empty.
            if (r.team.rang > 0) t.r[size_t(r.position)] = double(p);
        }
        QList<TeamZeile*> liste, alle;
        for (TeamZeile& t : teams) {
            // The average divides by all rounds, and a missing one counts as 0: 10 and 8 points in
            // three rounds give 18 / 3 = 6. The counted rounds in stand.c play no part, so no
            // round is struck out.
            double summe = 0;
            for (int j = 0; j < stand.n; ++j)
                summe += std::nearbyint(t.r[size_t(j)].value_or(0));
            t.schnitt = stand.n > 0 ? summe / stand.n : 0.0;
            // Each team is written, but only those with a total above 0 are ranked.
            alle.append(&t);
            if (t.gesamt > 0) liste.append(&t);
        }
        std::sort(liste.begin(), liste.end(), [klassen](const TeamZeile* x, const TeamZeile* y) {
            return teamVor(*x, *y, klassen, true, 4);
        });
        championship::AssignRanks(liste, klassen, [](const TeamZeile& t) { return t.klassenId; });
        EmptyTable(QStringLiteral("MANNSCHAFTSAUSWERTUNG"), a.bewerbId);
        TeamsSchreiben(a.bewerbId, alle, stand.n, false, true);
    });
    pacer.finish();
}

// Below the class, the keys are those of teamVor with punkte true and ringe 4, so a change to one
// has to be made in the other or the printed order departs from the ranks. The select text is
// joined without a space and must end in one.
QString MannschaftGesamtPunkteSQL() {
    QStringList keys;
    if (DM1->TBewerb.FieldByName("MANN_EINTEILUNG").AsInteger() == 1)
        keys << QStringLiteral("sortierung") << QStringLiteral("turnierklassen_id desc");
    keys << QStringLiteral("punkte desc") << QStringLiteral("gesamt desc");
    for (int s = 6; s >= 1; --s)
        keys << QStringLiteral("sumserie%1 desc").arg(s);
    for (int r = 10; r >= 7; --r)
        keys << QStringLiteral("anz%1 desc").arg(r);
    keys << QStringLiteral("mannschaft_id");
    return TfrmReportRundenMannschaftGesamt::SelectSQL() + QStringLiteral("order by ") +
           keys.join(QStringLiteral(", "));
}

// Recalculates both tables before the report's query is opened on them; preview and CSV export
// follow once the list work is done.
void MannschaftGesamtPunkte(const RundenAuftrag& a) {
    data::Dataset& bewerb = DM1->TBewerb;
    TfrmReportRundenMannschaftGesamtPunkte form;
    RunListWork(a.bewerbId, [&] {
        MannschaftGesamtPunkteBerechnen(a);
        // The same condition adds the class keys in MannschaftGesamtPunkteSQL; grouping and sort
        // order have to agree.
        form.Setup(bewerb, bewerb.FieldByName("MANN_EINTEILUNG").AsInteger() == 1);
        // The detail band's height depends on the number of rounds, so it is set before the data
        // is opened.
        form.RLBandDETAIL->setHeight(MannschaftZeilenHoehe(int(RundenIds(a.bewerbId).size())));
        form.Open(MannschaftGesamtPunkteSQL());
    });
    form.Run(ZelvoConfig->GetVorschau());
    form.ExportCsv(a.csv);
}

} // namespace league
