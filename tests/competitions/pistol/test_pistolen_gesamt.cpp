/*
 * Tests the calculation behind the overall list of a pistol event: which rounds count, the
 * average, the handicap, the ranks and what a failure leaves behind. The fixture writes results to
 * durchgang3, RundenGesamtBerechnen turns them into rows of rnddaten, and the tests read single
 * columns or the query of the list. Settings are changed by SQL between two calculations, so each
 * run has to read them afresh.
 */
#include "PistolFixture.h"

#include "competitions/pistol/PistolenGesamt.h"
#include "data/Dataset.h"

#include <gtest/gtest.h>

using namespace pistol;

namespace {

// Event 1 with class 1 (60 shots) and class 2 (30 shots); rounds 1 to 5.
class Overall : public PistolDb {
protected:
    void SetUp() override {
        PistolDb::SetUp();
        bewerb(1);
        event(1, 1, "Pokal", "FP");
        klasse(1, 1, 1, 101, 60);
        klasse(1, 1, 2, 102, 30);
        for (int u = 1; u <= 5; ++u)
            runde(1, u);
        oeffne(1);
    }
    void ergebnis(int t, int u, double summe, int iz = 0) {
        testsupport::insertRow(conn(), "durchgang3",
                               {{"bewerb_id", 1},
                                {"pistolenbewerb_id", 1},
                                {"unterbewerb_id", u},
                                {"teilnehmer_id", t},
                                {"summe60", summe},
                                {"anz_iz", iz}});
    }
    // Enters a participant with one result per round, starting at round 1. The number of inner
    // tens equals the round number, so their sum reveals which rounds were counted.
    void schuetze(int t, int k, const QList<double>& runden, int verein = 1) {
        teilnehmer(1, t, QString("Name%1").arg(t), "Vorname", verein);
        eintrag(1, 1, t, k);
        for (int u = 1; u <= runden.size(); ++u)
            ergebnis(t, u, runden[u - 1], u);
    }
    // A class of -1 takes in all classes. The return value is checked as the number of rounds of
    // the competition.
    int berechne(int art = 1, int klasse = -1) {
        RundenAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = 1;
        a.art = art;
        a.klasse = klasse;
        return RundenGesamtBerechnen(a);
    }
    QVariant rnd(int t, const QString& column) {
        return conn().selectValue("select " + column + " from rnddaten where teilnehmer_id = :T", {{"T", t}});
    }
    // Runs the query of the list itself, so it shows what would be printed. A row can be in
    // rnddaten and still be missing here.
    QList<int> liste(bool nachSchnitt = false) {
        auto q = data::Dataset::query(conn(), RundenGesamtSQL(nachSchnitt), {{"BEWERB_ID", 1}});
        q->Open();
        QList<int> ids;
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName("TEILNEHMER_ID").AsInteger();
        return ids;
    }
};

} // namespace

TEST_F(Overall, TheBestRoundsUpToTheDroppedOnesCountEveryRoundShows) {
    // Five rounds less two dropped ones leave three that count: 95 + 90 + 85 = 270. The 80 is
    // dropped but still shows in r3, and g4 stays empty.
    conn().execute("update bewerb set streicher = 2");
    schuetze(1, 1, {90, 95, 80, 0, 85});
    EXPECT_EQ(berechne(), 5);
    EXPECT_EQ(rnd(1, "g1").toDouble(), 95);
    EXPECT_EQ(rnd(1, "g2").toDouble(), 90);
    EXPECT_EQ(rnd(1, "g3").toDouble(), 85);
    EXPECT_TRUE(rnd(1, "g4").isNull());
    EXPECT_EQ(rnd(1, "gesamt").toDouble(), 270);
    // The total of 0 in round 4 is treated as not shot, so its column is empty.
    const QVariant r[] = {90.0, 95.0, 80.0, QVariant(), 85.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rnd(1, QString("r%1").arg(i + 1)).isNull(), r[i].isNull()) << i;
    EXPECT_EQ(rnd(1, "r5").toDouble(), 85);
    EXPECT_EQ(rnd(1, "anz_iz").toInt(), 2 + 1 + 5) << "inner tens of rounds 2, 1 and 5";
    EXPECT_EQ(liste(), QList<int>{1});

    // With all five rounds dropped nothing counts, and the participant disappears from the list.
    conn().execute("update bewerb set streicher = 5");
    berechne();
    EXPECT_TRUE(liste().isEmpty());
}

TEST_F(Overall, TheAverageDividesByCountedOrShotRounds) {
    // Setting A divides by the rounds that count, 5 - 2 = 3, so 180 / 3 = 60 although only two
    // were shot. Setting G divides by the two rounds shot and gives 90.
    conn().execute("update bewerb set streicher = 2, schnitt_bei_runden = 'T', schnitt_runden = 'A'");
    schuetze(1, 1, {91, 89});
    berechne();
    EXPECT_EQ(rnd(1, "gesamt").toDouble(), 180);
    EXPECT_DOUBLE_EQ(rnd(1, "schnitt").toDouble(), 60.0);
    conn().execute("update bewerb set schnitt_runden = 'G'");
    berechne();
    EXPECT_DOUBLE_EQ(rnd(1, "schnitt").toDouble(), 90.0);
    conn().execute("update bewerb set schnitt_bei_runden = 'F'");
    berechne();
    EXPECT_TRUE(rnd(1, "schnitt").isNull());
}

TEST_F(Overall, RoundsGoByPositionTheHandicapCountsAndClassListsStartAtOne) {
    conn().execute("delete from unterbewerb where unterbewerb_id in (3, 5)"); // ids 1, 2, 4
    conn().execute("update bewerb set zuschlag_art = 'F'");
    teilnehmer(1, 1, "Adler", "Eva");
    eintrag(1, 1, 1, 2); // 30 shots
    // The handicap of 15 turns 280 into 295, but 290 only into 300, the most that 30 shots can
    // give.
    conn().execute("update teilnehmer set zuschlag = 15 where teilnehmer_id = 1");
    ergebnis(1, 1, 290);
    ergebnis(1, 4, 280);
    schuetze(2, 1, {500});
    schuetze(3, 2, {250});
    EXPECT_EQ(berechne(), 3);
    EXPECT_EQ(rnd(1, "r3").toDouble(), 295.0) << "round id 4 is the third round";
    EXPECT_EQ(rnd(1, "r1").toDouble(), 300.0);
    EXPECT_EQ(rnd(1, "g1").toDouble(), 300.0) << "the best raw round first";
    EXPECT_EQ(rnd(1, "rang").toInt(), 1);
    EXPECT_EQ(rnd(2, "rang").toInt(), 1) << "ranks per class";

    // Only class 2 is calculated now, so participant 2 of class 1 drops out of the table and two
    // rows remain.
    berechne(2, 2);
    EXPECT_EQ(count("select count(*) from rnddaten"), 2);
    EXPECT_EQ(rnd(1, "rang").toInt(), 1);
    EXPECT_EQ(rnd(3, "rang").toInt(), 2);
}

TEST_F(Overall, AMissingClubLeavesTheParticipantOutAndAFailureKeepsThePreviousList) {
    schuetze(1, 1, {90});
    // Club 77 does not exist. The participant still gets a row in rnddaten, but the query of the
    // list leaves it out.
    schuetze(2, 1, {95}, 77);
    berechne();
    EXPECT_EQ(liste(), QList<int>{1});
    // A third participant would make three rows, so a count of 2 after the failure proves that the
    // old rows are still there.
    schuetze(3, 1, {99});
    conn().execute("create exception e_rnd_test 'gesperrt'");
    // Fails the insert that follows the emptying of the table, so the old rows survive only
    // through a rollback.
    conn().execute("create trigger t_rnd_test for rnddaten before insert as begin exception e_rnd_test; end");
    EXPECT_ANY_THROW(berechne());
    EXPECT_EQ(count("select count(*) from rnddaten"), 2);
    EXPECT_FALSE(conn().inTransaction());
}
