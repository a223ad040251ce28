/*
 * Checks the team evaluation over all rounds of a competition, in its league form and its
 * three-position form, which the second argument of MannschaftGesamtBerechnen selects. Each test
 * stores one result per member and round, calculates, and reads the team's row: R1, R2 and so on
 * hold the team's rounds, GES and T columns its members, GESAMT and SCHNITT the total and average.
 * Settings changed between calculations reuse the same results. The last test covers the printed
 * list and the rollback after a failed insert.
 */
#include "StandingsFixture.h"

#include "competitions/league/RundenListen.h"
#include "core/datamodule/config.h"
#include "data/Error.h"

using namespace league;

namespace {

// All rows belong to competition 1. The sums and lists read here are those of the latest
// calculation.
class MannschaftGesamtDb : public StandingsDb {
protected:
    void team(int id, int klasse) {
        row("MANNSCHAFT", {{"BEWERB_ID", 1},
                           {"MANNSCHAFT_ID", id},
                           {"BEZEICHNUNG", QString("Team %1").arg(id)},
                           {"TURNIERKLASSEN_ID", klasse}});
    }
    void mitglied(int u, int t, int m, double summe, const QVariantMap& werte = {}) {
        row("RNDMTEI", {{"BEWERB_ID", 1}, {"UNTERBEWERB_ID", u}, {"TEILNEHMER_ID", t}, {"MANNSCHAFT_ID", m}});
        // Unless werte says otherwise, the handicapped total equals the plain one.
        QVariantMap v{{"SUMME_ZUSCHLAG", summe}};
        for (auto it = werte.begin(); it != werte.end(); ++it)
            v[it.key()] = it.value();
        ergebnis(u, t, summe, v);
    }
    QVariant ma(int m, const QString& column) {
        return value("select " + column + " from mannschaftsauswertung where mannschaft_id = :M", {{"M", m}});
    }
    // No round is set, so the order covers the whole competition; class -1 leaves the teams
    // unfiltered.
    RundenAuftrag alle(int klasse = -1) {
        RundenAuftrag a;
        a.bewerbId = 1;
        a.mannschaftKlasse = klasse;
        return a;
    }
    // The flag must match the one used for the calculation, as the two forms break ties
    // differently.
    QList<int> gelistet(bool drei) {
        auto q = data::Dataset::query(conn(), MannschaftGesamtSQL(drei), {{"BEWERB_ID", 1}});
        q->Open();
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("MANNSCHAFT_ID").AsInteger();
        return out;
    }
};

TEST_F(MannschaftGesamtDb, FirstOrBestMembersCount) {
    bewerb(6, {{"MANN_ANZAHL_GEWERTET", 3}, {"MANN_ANZAHL_WERTUNGSART", 1}});
    klasse(1);
    runde(1);
    runde(2);
    team(1, 1);
    for (int t = 1; t <= 4; ++t)
        teilnehmer(t, 1);
    for (int u = 1; u <= 2; ++u)
        for (int t = 1; t <= 4; ++t)
            mitglied(u, t, 1, t == 1 ? 100 : 300 + t);
    MannschaftGesamtBerechnen(alle(), false);
    // Mode 1 counts the first three members by id: participant 1 counts with his 100 although
    // participant 4 has 304.
    EXPECT_DOUBLE_EQ(ma(1, "R1").toDouble(), 100 + 302 + 303);
    // A member column adds up his rounds, 100 + 100, while R1 is the team's single round.
    EXPECT_DOUBLE_EQ(ma(1, "GES1").toDouble(), 200);
    EXPECT_DOUBLE_EQ(ma(1, "GESAMT").toDouble(), 2 * 705);

    // Best member: the league by the individually handicapped total, three-position by the rings.
    conn().execute("delete from rndmtei");
    // Assignments and results of the first part go before round 2 does, leaving one round to fill
    // anew.
    conn().execute("delete from durchgang2");
    conn().execute("delete from unterbewerb where unterbewerb_id = 2");
    conn().execute("update bewerb set mann_anzahl_wertungsart = 2, mann_anzahl_gewertet = 1");
    conn().execute("update turnierklassen set zuschlag_art = 'F'");
    conn().execute("update teilnehmer set zuschlag = 5 where teilnehmer_id = 2");
    aktuell();
    mitglied(1, 1, 1, 95);
    // 93 rings plus a fixed handicap of 5. This member leads by the handicapped total, while
    // participant 1 leads by rings with 95, so the two forms count different members.
    mitglied(1, 2, 1, 93, {{"SUMME_ZUSCHLAG", 98}});
    MannschaftGesamtBerechnen(alle(), false);
    EXPECT_DOUBLE_EQ(ma(1, "GESAMT").toDouble(), 98.0);
    MannschaftGesamtBerechnen(alle(), true);
    EXPECT_DOUBLE_EQ(ma(1, "GESAMT").toDouble(), 95.0);
}

TEST_F(MannschaftGesamtDb, WorstTeamRoundsAreDropped) {
    bewerb(6, {{"MANN_ANZAHL_GEWERTET", 1}, {"STREICHER_MANNSCHAFT", 2}});
    klasse(1);
    for (int u = 1; u <= 10; ++u)
        runde(u);
    team(1, 1);
    team(2, 1);
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    // Team 1: ten rounds, 380 each but round 3 (300) and rounds 5 and 9 equal (350): round 5 goes.
    for (int u = 1; u <= 10; ++u)
        mitglied(u, 1, 1, u == 3 ? 300 : (u == 5 || u == 9) ? 350 : 380, {{"SUMME4", 90}, {"R1", 10}});
    // Team 2 misses rounds 9 and 10. These use up its two dropped rounds, so all eight shot rounds
    // of 300 stay in its total.
    for (int u = 1; u <= 8; ++u)
        mitglied(u, 2, 2, 300);
    MannschaftGesamtBerechnen(alle(), false);
    // A dropped round shows 0 in its column instead of its result.
    EXPECT_DOUBLE_EQ(ma(1, "R3").toDouble(), 0);
    EXPECT_DOUBLE_EQ(ma(1, "R5").toDouble(), 0);
    EXPECT_DOUBLE_EQ(ma(1, "R9").toDouble(), 350);
    EXPECT_DOUBLE_EQ(ma(1, "GESAMT").toDouble(), 7 * 380 + 350);
    // The divisor remains all ten rounds, not the eight that count: 3010 / 10 = 301.
    EXPECT_DOUBLE_EQ(ma(1, "SCHNITT").toDouble(), (7 * 380 + 350) / 10.0);
    // The member's sum, series and counts keep the dropped rounds.
    EXPECT_DOUBLE_EQ(ma(1, "GES1").toDouble(), 7 * 380 + 2 * 350 + 300);
    // Ten times 90, so rounds 3 and 5 are included.
    EXPECT_DOUBLE_EQ(ma(1, "SUMSERIE4").toDouble(), 900);
    EXPECT_EQ(ma(1, "ANZ10").toInt(), 10);
    EXPECT_DOUBLE_EQ(ma(2, "GESAMT").toDouble(), 8 * 300);
    // When as many rounds are dropped as were shot, nothing is left to count and the team leaves
    // the list.
    setBewerb("STREICHER_MANNSCHAFT", 10);
    MannschaftGesamtBerechnen(alle(), false);
    EXPECT_TRUE(gelistet(false).isEmpty());
}

TEST_F(MannschaftGesamtDb, AverageOfTheRoundsAndRoundIdsBeyondSixty) {
    bewerb(6, {{"MANN_ANZAHL_GEWERTET", 1}});
    klasse(1);
    // Ids with a gap and one above sixty: the R columns go by the position of a round, so round 61
    // must land in R4.
    for (int u : {1, 2, 4, 61})
        runde(u);
    team(1, 1);
    teilnehmer(1, 1);
    const double werte[] = {300, 310, 290, 320};
    int i = 0;
    for (int u : {1, 2, 4, 61})
        mitglied(u, 1, 1, werte[i++]);
    MannschaftGesamtBerechnen(alle(), false);
    for (int j = 1; j <= 4; ++j)
        EXPECT_DOUBLE_EQ(ma(1, QString("R%1").arg(j)).toDouble(), werte[j - 1]);
    setBewerb("STREICHER_MANNSCHAFT", 1);
    MannschaftGesamtBerechnen(alle(), false);
    // The lowest result, 290, belongs to round id 4, which is the third round and so stands in R3.
    EXPECT_DOUBLE_EQ(ma(1, "R3").toDouble(), 0);
    EXPECT_DOUBLE_EQ(ma(1, "GESAMT").toDouble(), 930);
    // The dropped round still counts in the divisor: 930 / 4 = 232.5.
    EXPECT_DOUBLE_EQ(ma(1, "SCHNITT").toDouble(), 930 / 4.0);
}

TEST_F(MannschaftGesamtDb, ThreePositionRoundsNamesAndWholeRingAverage) {
    bewerb(7, {{"MANN_ANZAHL_GEWERTET", 2}, {"MANN_ANZAHL_WERTUNGSART", 1}});
    // Tenths are switched on so that the round totals have fractions for the average to round.
    klasse(1, 40, {{"ZEHNTEL", "T"}});
    runde(1, "Kniend");
    runde(2, "Liegend");
    runde(3, "Stehend");
    team(1, 1);
    for (int t = 1; t <= 3; ++t)
        teilnehmer(t, 1, QString("Name%1").arg(t));
    const double werte[] = {285.4, 290.6, 280.2};
    for (int u = 1; u <= 3; ++u)
        mitglied(u, 1, 1, werte[u - 1]);
    // Round 3 has a second member, round 1 the third.
    mitglied(3, 2, 1, 0.5);
    mitglied(1, 3, 1, 0.4);
    MannschaftGesamtBerechnen(alle(), true);
    // 285.8, 290.6 and 280.7, each to whole rings first.
    EXPECT_DOUBLE_EQ(ma(1, "SCHNITT").toDouble(), (286 + 291 + 281) / 3.0);
    EXPECT_EQ(ma(1, "T1").toString(), "Name1 Anna");
    // Members are named by id, not by first appearance: participant 3 already shoots in round 1,
    // participant 2 only in round 3.
    EXPECT_EQ(ma(1, "T2").toString(), "Name2 Anna");
    MannschaftGesamtBerechnen(alle(), false);
    // The league form leaves the member names null, also on data where the three-position form has
    // just filled them.
    EXPECT_TRUE(ma(1, "T1").isNull());
}

TEST_F(MannschaftGesamtDb, FreeChoiceRanksAllTeamsTogetherAndThreePositionTiesBySeries) {
    bewerb(7, {{"MANN_ANZAHL_GEWERTET", 1}, {"MANN_EINTEILUNG", 2}});
    klasse(1, 60);
    klasse(2, 60);
    runde(1);
    for (int m = 1; m <= 3; ++m) {
        team(m, m == 3 ? 2 : 1);
        teilnehmer(m, 1);
    }
    // The 60-shot totals differ, but SUMME40 is 380 for all three teams. Free choice counts that
    // one, so the tie has to be settled by the series.
    mitglied(1, 1, 1, 570, {{"SUMME40", 380}, {"SUMME6", 95}});
    mitglied(1, 2, 2, 560, {{"SUMME40", 380}, {"SUMME6", 96}});
    mitglied(1, 3, 3, 560, {{"SUMME40", 380}, {"SUMME6", 96}, {"ANZ10", 1}});
    MannschaftGesamtBerechnen(alle(), true);
    EXPECT_DOUBLE_EQ(ma(1, "GESAMT").toDouble(), 380);
    // Equal totals of 40 shots: the series from 6 down, then tens (here the fixture's counts are 0).
    EXPECT_EQ(gelistet(true), (QList<int>{2, 3, 1}));
    // The ranks run through 1 to 3 although team 3 is in another class.
    EXPECT_EQ(ids("select rang from mannschaftsauswertung order by rang"), (QList<int>{1, 2, 3}));
}

TEST_F(MannschaftGesamtDb, ListsPrintWithTheirCsvAndAFailureLeavesTheTable) {
    bewerb(6, {{"MANN_ANZAHL_GEWERTET", 1}});
    klasse(1);
    runde(1);
    team(1, 1);
    team(2, 1);
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    mitglied(1, 1, 1, 380);
    mitglied(1, 2, 2, 370);
    ZelvoConfig->SetVorschau(true);
    RundenAuftrag a = alle();
    a.csv = "RUNDEN_MANNSCHAFT_GESAMT.CSV";
    closePreview();
    MannschaftGesamt(a);
    // A single print leaves exactly one entry in the report log.
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Mannschaftsliste'"), 1);
    EXPECT_GE(csv(a.csv).size(), 3);
    // Would put team 2 first, so the unchanged order at the end shows that the failed calculation
    // altered nothing.
    conn().execute("update durchgang2 set summe40 = 390 where teilnehmer_id = 2");
    conn().execute("create trigger ma_fehler for mannschaftsauswertung before insert as begin "
                   "new.rang = 1 / 0; end");
    EXPECT_THROW(MannschaftGesamtBerechnen(a, false), data::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(gelistet(false), (QList<int>{1, 2}));
}

} // namespace
