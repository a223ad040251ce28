/*
 * Tests the two team calculations of a pistol event, for one round and for all rounds. Members get
 * a round entry naming their team and a result in durchgang3; both calculations then fill the same
 * work table, mannschaftsauswertung, which the tests read per team. Because the table is shared,
 * each run replaces what the one before it left. The settings of the competition, changed by SQL
 * between runs, decide how many members count, on which shot basis and in which ranking.
 */
#include "PistolFixture.h"

#include "competitions/pistol/PistolenMannschaftListen.h"
#include "data/Dataset.h"

#include <gtest/gtest.h>

using namespace pistol;

namespace {

// Event 1 with class 1 (60 shots) and class 2 (40 shots), rounds 1 and 2,
// MANN_ANZAHL_GEWERTET 3.
class TeamLists : public PistolDb {
protected:
    void SetUp() override {
        PistolDb::SetUp();
        bewerb(1);
        event(1, 1, "Pokal", "FP");
        klasse(1, 1, 1, 101, 60);
        klasse(1, 1, 2, 102, 40);
        runde(1, 1);
        runde(1, 2);
        oeffne(1);
    }
    // A member of team m in round u with a result.
    void mitglied(int m, int u, int t, double s60, double s40, const QVariantMap& mehr = {}) {
        // The same participant may shoot in several rounds, so the master record is created only
        // the first time.
        if (!count("select count(*) from teilnehmer where teilnehmer_id = :T", {{"T", t}}))
            teilnehmer(1, t, QString("Name%1").arg(t), "V");
        rundeneintrag(1, 1, u, t, m);
        QVariantMap v{{"bewerb_id", 1},     {"pistolenbewerb_id", 1}, {"unterbewerb_id", u},
                      {"teilnehmer_id", t}, {"summe60", s60},         {"summe40", s40}};
        // Further columns are added to the basic ones and would replace a basic one of the same
        // name.
        for (auto it = mehr.begin(); it != mehr.end(); ++it)
            v[it.key()] = it.value();
        testsupport::insertRow(conn(), "durchgang3", v);
    }
    void runde1() {
        MannschaftAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = 1;
        a.unterbewerbId = 1;
        MannschaftRundeBerechnen(a);
    }
    // Leaves the round at its default, since this calculation covers all rounds.
    void gesamt() {
        MannschaftAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = 1;
        MannschaftGesamtBerechnen(a);
    }
    QVariant ma(int m, const QString& column) {
        return conn().selectValue("select " + column + " from mannschaftsauswertung where mannschaft_id = :M",
                                  {{"M", m}});
    }
};

} // namespace

// Five members shoot and three count: 570 + 565 + 565 = 1700. The inner tens (2 + 3 + 4 = 9) and
// the second series are summed over the same three, and the columns of members 4 and 5 stay empty.
TEST_F(TeamLists, TheBestCountedMembersFillTheRoundList) {
    team(1, 1, 1, 1, "Team A");
    mitglied(1, 1, 1, 570, 380, {{"anz_iz", 2}, {"summe2", 95}});
    mitglied(1, 1, 2, 565, 380, {{"anz_iz", 3}, {"summe2", 94}});
    mitglied(1, 1, 3, 565, 378, {{"anz_iz", 4}, {"summe2", 93}});
    mitglied(1, 1, 4, 560, 370);
    mitglied(1, 1, 5, 555, 370);
    runde1();
    EXPECT_EQ(ma(1, "t1").toString(), "Name1 V");
    EXPECT_EQ(ma(1, "t2").toString(), "Name2 V");
    EXPECT_EQ(ma(1, "t3").toString(), "Name3 V");
    EXPECT_TRUE(ma(1, "t4").isNull());
    EXPECT_TRUE(ma(1, "t5").isNull());
    EXPECT_EQ(ma(1, "ges1").toDouble(), 570);
    EXPECT_EQ(ma(1, "ges3").toDouble(), 565);
    EXPECT_EQ(ma(1, "gesamt").toDouble(), 1700);
    EXPECT_EQ(ma(1, "anz_iz").toInt(), 9);
    EXPECT_EQ(ma(1, "sumserie2").toDouble(), 95 + 94 + 93);
    EXPECT_EQ(ma(1, "s2a").toDouble(), 95);
}

// By default each class is ranked for itself on its own number of shots, so team 1 counts 570 from
// 60 shots and team 2 counts 380 from 40. A fifth series exists only for the 60 shots.
TEST_F(TeamLists, TheShotBasisFollowsTheDivisionAndTheClass) {
    team(1, 1, 1, 1, "Sechzig");
    team(1, 1, 2, 2, "Vierzig");
    mitglied(1, 1, 1, 570, 380, {{"summe5", 95}, {"summe6", 96}});
    mitglied(2, 1, 2, 380, 380, {{"summe5", 0}});
    runde1();
    EXPECT_EQ(ma(1, "gesamt").toDouble(), 570);
    EXPECT_EQ(ma(1, "s5a").toDouble(), 95);
    EXPECT_EQ(ma(2, "gesamt").toDouble(), 380);
    EXPECT_TRUE(ma(2, "s5a").isNull());
    EXPECT_EQ(ma(1, "rang").toInt(), 1);
    EXPECT_EQ(ma(2, "rang").toInt(), 1) << "per class";

    // Division 2 puts all teams into one ranking on 40 shots. Both have 380 then, and since the
    // test leaves the order of a tie open, it checks only that ranks 1 and 2 are both given out,
    // which add up to 3.
    conn().execute("update bewerb set mann_einteilung = 2");
    runde1();
    EXPECT_EQ(ma(1, "gesamt").toDouble(), 380) << "40 shots across classes";
    EXPECT_TRUE(ma(1, "s5a").isNull());
    EXPECT_EQ(ma(1, "rang").toInt() + ma(2, "rang").toInt(), 3) << "one ranking";

    conn().execute("update bewerb set mann_einteilung = 1, mann_anzahl_gewertet = 12");
    // Participants 3 to 13 join participant 1 in team 1 and make twelve members. Their totals fall
    // from 497 to 487, so participant 13 comes last, and the fourth series carries the
    // participant's number to identify the member in the twelfth column.
    for (int t = 3; t <= 13; ++t)
        mitglied(1, 1, t, 500 - t, 300, {{"summe4", t}});
    runde1();
    EXPECT_EQ(ma(1, "s4l").toDouble(), 13) << "the twelfth member: participant 13";
}

TEST_F(TeamLists, PointsForTheRoundListOnlyAndTeamsWithoutResultsLeftOut) {
    conn().execute("update bewerb set punktewertung = 'J'");
    // Rank 1 is worth 12 points for type M and 10 for type E, so the 12 expected below shows that
    // the right type was read.
    conn().execute("insert into punkte (bewerb_id, typ, rang, punkte) values (1, 'M', 1, 12)");
    conn().execute("insert into punkte (bewerb_id, typ, rang, punkte) values (1, 'E', 1, 10)");
    team(1, 1, 1, 1, "Team A");
    team(1, 1, 2, 1, "Team B");
    mitglied(1, 1, 1, 570, 380);
    // Team B has a member entered for the round but no result, so it must get no row at all.
    teilnehmer(1, 2, "Ohne", "Ergebnis");
    rundeneintrag(1, 1, 1, 2, 2);
    runde1();
    EXPECT_EQ(ma(1, "punkte").toInt(), 12);
    EXPECT_EQ(count("select count(*) from mannschaftsauswertung where mannschaft_id = 2"), 0);
    // Refills the same table, so the points of the round list must be gone afterwards.
    gesamt();
    EXPECT_TRUE(ma(1, "punkte").isNull());
}

// Only participant 1 has everything a counted result needs; each of the others lacks one link.
// Both calculations must end up with one team and the same 570.
TEST_F(TeamLists, EntriesWithoutTeamClassParticipantOrResultCountForNoTeam) {
    team(1, 1, 1, 1, "Team A");
    team(1, 1, 2, 9, "Ohne Klasse");
    mitglied(1, 1, 1, 570, 380);
    mitglied(2, 1, 2, 560, 370); // a team whose class does not exist
    mitglied(3, 1, 3, 550, 360); // no such team
    mitglied(1, 1, 4, 540, 350);
    conn().execute("delete from teilnehmer where teilnehmer_id = 4"); // the participant is gone
    rundeneintrag(1, 1, 1, 5);                                      // no team named
    testsupport::insertRow(conn(), "durchgang3",
                           {{"bewerb_id", 1}, {"pistolenbewerb_id", 1}, {"unterbewerb_id", 1},
                            {"teilnehmer_id", 5}, {"summe60", 530}});
    teilnehmer(1, 6, "Ohne", "Ergebnis");
    rundeneintrag(1, 1, 1, 6, 1); // in team A without a result
    for (const bool runde : {true, false}) {
        if (runde)
            runde1();
        else
            gesamt();
        EXPECT_EQ(count("select count(*) from mannschaftsauswertung"), 1) << runde;
        EXPECT_EQ(ma(1, "gesamt").toDouble(), 570) << runde;
        if (runde) {
            EXPECT_TRUE(ma(1, "t2").isNull()) << "member 1 alone";
        }
    }
}

// With two members counted, mode 1 takes the lowest ids, 500 + 590 = 1090, and mode 2 the best
// totals, 590 + 580 = 1170.
TEST_F(TeamLists, TheOverallListCountsFirstOrBestMembersPerRound) {
    team(1, 1, 1, 1, "Team A");
    mitglied(1, 1, 1, 500, 300);
    mitglied(1, 1, 2, 590, 390);
    mitglied(1, 1, 3, 580, 380);
    conn().execute("update bewerb set mann_anzahl_gewertet = 2, mann_anzahl_wertungsart = 1");
    gesamt();
    EXPECT_EQ(ma(1, "gesamt").toDouble(), 1090) << "the lowest participant ids";
    conn().execute("update bewerb set mann_anzahl_wertungsart = 2");
    gesamt();
    EXPECT_EQ(ma(1, "gesamt").toDouble(), 1170) << "the best";
}

TEST_F(TeamLists, RoundColumnsByPositionAndTheAverageOverAllRounds) {
    conn().execute("delete from unterbewerb");
    // The ids have gaps and reach 61, so a column chosen by id instead of position would put
    // rounds 60 and 61 in the wrong place.
    for (int u : {1, 60, 61})
        runde(1, u);
    conn().execute("update bewerb set mann_anzahl_gewertet = 3");
    team(1, 1, 1, 1, "Team A");
    team(1, 1, 2, 1, "Team B");
    // Each total is split evenly over three members, for example 1710 into three times 570, and
    // all three count.
    const double totals[] = {1710, 1680, 1650};
    const int ids[] = {1, 60, 61};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            mitglied(1, ids[i], 10 + k, totals[i] / 3, 300);
    // Team B leaves out the last round. Its average is still taken over three rounds, (1710 +
    // 1680) / 3 = 1130, while team A gets 5040 / 3 = 1680.
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            mitglied(2, ids[i], 20 + k, totals[i] / 3, 300);
    gesamt();
    EXPECT_EQ(ma(1, "r1").toDouble(), 1710);
    EXPECT_EQ(ma(1, "r2").toDouble(), 1680);
    EXPECT_EQ(ma(1, "r3").toDouble(), 1650);
    EXPECT_DOUBLE_EQ(ma(1, "schnitt").toDouble(), 1680.0);
    EXPECT_DOUBLE_EQ(ma(2, "schnitt").toDouble(), 1130.0) << "only the first two rounds shot";
    EXPECT_TRUE(ma(1, "punkte").isNull());
}

TEST_F(TeamLists, AFailureAfterEmptyingKeepsTheWorkTable) {
    team(1, 1, 1, 1, "Team A");
    mitglied(1, 1, 1, 570, 380);
    // Fills the table with the row that the failing run must not lose. This has to happen before
    // the trigger exists.
    runde1();
    conn().execute("create exception e_ma_test 'gesperrt'");
    conn().execute(
        "create trigger t_ma_test for mannschaftsauswertung before insert as begin exception e_ma_test; end");
    // The overall calculation empties the table first and then fails on the insert. The old 570
    // can be read afterwards only because both steps are in one transaction that is rolled back,
    // and no transaction may stay open.
    EXPECT_ANY_THROW(gesamt());
    EXPECT_EQ(ma(1, "gesamt").toDouble(), 570);
    EXPECT_FALSE(conn().inTransaction());
}
