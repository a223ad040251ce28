/*
 * Checks the points ranking over several rounds, from stored results to the printed list. A test
 * enters classes, rounds, a points table, participants and results, then runs
 * RundenGesamtPunkteBerechnen, which fills two work tables. The tests read rundengesamt by
 * participant and round, and rnddaten by participant alone. The order of the final list comes from
 * the query that gelistet runs on the computed data, so it has to be called after the calculation.
 */
#include "StandingsFixture.h"

#include "competitions/league/RundenListen.h"
#include "core/datamodule/config.h"
#include "data/Error.h"

using namespace league;

namespace {

class RundenPunkteDb : public StandingsDb {
protected:
    void SetUp() override {
        StandingsDb::SetUp();
        bewerb(6, {{"PUNKTEWERTUNG", "J"}, {"SCHNITT_BEI_RUNDEN", "F"}});
    }
    // Ranks count up from 1 in the order given: punkte({10, 8, 6}) stores 10 for rank 1, 8 for
    // rank 2 and 6 for rank 3. A later rank gets no row at all.
    void punkte(std::initializer_list<int> werte) {
        int rang = 0;
        for (int p : werte)
            row("PUNKTE", {{"BEWERB_ID", 1}, {"TYP", "E"}, {"RANG", ++rang}, {"PUNKTE", p}});
    }
    // The column name is joined into the statement because a bound parameter can stand for a value
    // but not for a name.
    QVariant rnd(int t, const QString& column) {
        return value("select " + column + " from rnddaten where teilnehmer_id = :T", {{"T", t}});
    }
    QVariant rg(int t, int u, const QString& column) {
        return value("select " + column +
                         " from rundengesamt where teilnehmer_id = :T and unterbewerb_id = :U",
                     {{"T", t}, {"U", u}});
    }
    // Class 0 does not restrict the calculation: the handicap test below gets ranks for classes 1
    // and 2 from one such call.
    RundenAuftrag alle(int scope = 1, int klasse = 0) {
        RundenAuftrag a;
        a.bewerbId = 1;
        a.scope = scope;
        a.klasse = klasse;
        return a;
    }
    // Keeps the order in which the query returns the rows, so comparing the result also checks the
    // sorting.
    QList<int> gelistet() {
        auto q = data::Dataset::query(conn(), RundenGesamtPunkteSQL(), {{"BEWERB_ID", 1}});
        q->Open();
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("TEILNEHMER_ID").AsInteger();
        return out;
    }
};

// Participant t shoots 390 - t in each round and therefore takes rank t. The points table ends at
// rank 3, which leaves participant 4 with a rank but no points, no counted round and no place in
// the list.
TEST_F(RundenPunkteDb, RanksBeyondThePointsTableEarnNothing) {
    klasse(1);
    for (int r = 1; r <= 3; ++r)
        runde(r);
    punkte({10, 8, 6});
    for (int t = 1; t <= 4; ++t) {
        teilnehmer(t, 1);
        for (int r = 1; r <= 3; ++r)
            ergebnis(r, t, 390 - t);
    }
    RundenGesamtPunkteBerechnen(alle());
    EXPECT_EQ(rg(4, 1, "RANG").toInt(), 4);
    EXPECT_EQ(rg(4, 1, "PUNKTE").toInt(), 0);
    EXPECT_EQ(rg(1, 2, "PUNKTE").toInt(), 10);
    EXPECT_TRUE(rnd(4, "R1").isNull());
    EXPECT_TRUE(rnd(4, "RP1").isNull());
    EXPECT_TRUE(rnd(4, "G1").isNull());
    EXPECT_EQ(gelistet(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(rnd(1, "PUNKTE").toInt(), 30);
    EXPECT_EQ(rnd(1, "RP3").toInt(), 10);
    EXPECT_DOUBLE_EQ(rnd(1, "R3").toDouble(), 389);
    // Under scope 1 the class column holds one less than the largest 32-bit integer, and the
    // participant's real class 1 is found in WERTKLASSEN_ID.
    EXPECT_EQ(rnd(1, "TURNIERKLASSEN_ID").toInt(), 2147483647 - 1);
    EXPECT_EQ(rnd(1, "WERTKLASSEN_ID").toInt(), 1);
    EXPECT_EQ(rg(1, 1, "TURNIERKLASSEN_ID").toInt(), 2147483647 - 1);
    EXPECT_EQ(rg(1, 1, "WERTKLASSEN_ID").toInt(), 1);
}

TEST_F(RundenPunkteDb, DroppedRoundsDecideBetweenEqualPoints) {
    setBewerb("STREICHER", 2);
    klasse(1);
    for (int r = 1; r <= 10; ++r)
        runde(r);
    punkte({10, 8, 6, 4});
    for (int t = 1; t <= 4; ++t)
        teilnehmer(t, 1);
    // Ranks of participants 1 to 4 in each round (rank k shoots 400 - 10 k).
    const int raenge[10][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 3, 2, 4},
                               {1, 3, 2, 4}, {3, 1, 2, 4}, {3, 1, 2, 4}, {4, 1, 2, 3}, {4, 1, 2, 3}};
    // The array counts from 0, while rounds and participants count from 1.
    for (int r = 0; r < 10; ++r)
        for (int t = 0; t < 4; ++t)
            ergebnis(r + 1, t + 1, 400 - 10 * raenge[r][t]);
    RundenGesamtPunkteBerechnen(alle());
    // 1: six wins and two thirds count (72), two fourths dropped (8); 2: four wins and four seconds (72), two
    // thirds dropped (12).
    EXPECT_EQ(rnd(1, "PUNKTE").toInt(), 72);
    // PUNKTEGESAMT includes the dropped rounds, so the difference is what was dropped: 80 - 72 = 8
    // here and 84 - 72 = 12 for participant 2.
    EXPECT_EQ(rnd(1, "PUNKTEGESAMT").toInt() - rnd(1, "PUNKTE").toInt(), 8);
    EXPECT_EQ(rnd(2, "PUNKTE").toInt(), 72);
    EXPECT_EQ(rnd(2, "PUNKTEGESAMT").toInt() - rnd(2, "PUNKTE").toInt(), 12);
    EXPECT_EQ(rnd(3, "PUNKTE").toInt(), 6 * 8 + 2 * 6);
    // Participants 1 and 2 both have 72 points; the 12 dropped points put 2 ahead of 1 with 8.
    EXPECT_EQ(gelistet(), (QList<int>{2, 1, 3, 4}));
    EXPECT_EQ(rnd(2, "RANG").toInt(), 1);
}

// Both rounds bring 8 points and one is dropped. The tie is decided by the ring total, so 380
// fills the first slot, 375 drops out and the second slot stays empty.
TEST_F(RundenPunkteDb, EqualPointsTakeTheHigherTotalIntoTheCountedRounds) {
    setBewerb("STREICHER", 1);
    klasse(1);
    runde(1);
    runde(2);
    punkte({8});
    teilnehmer(1, 1);
    ergebnis(1, 1, 375);
    ergebnis(2, 1, 380);
    RundenGesamtPunkteBerechnen(alle());
    EXPECT_DOUBLE_EQ(rnd(1, "G1").toDouble(), 380);
    EXPECT_EQ(rnd(1, "P1").toInt(), 8);
    EXPECT_TRUE(rnd(1, "G2").isNull());
    EXPECT_EQ(rnd(1, "PUNKTEGESAMT").toInt(), 16);
}

// In class 1 the handicap turns the order round: 376 + 5 = 381 beats 380. Participant 3 ranks
// first as well, being alone in class 2.
TEST_F(RundenPunkteDb, HandicappedTotalsRankEachRoundPerClass) {
    klasse(1, 40, {{"ZUSCHLAG_ART", "F"}});
    klasse(2, 40, {{"ZUSCHLAG_ART", "F"}});
    runde(1);
    punkte({3, 2, 1});
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    teilnehmer(3, 2);
    conn().execute("update teilnehmer set zuschlag = 5 where teilnehmer_id in (1, 3)");
    ergebnis(1, 1, 376);
    ergebnis(1, 2, 380);
    ergebnis(1, 3, 398);
    RundenGesamtPunkteBerechnen(alle());
    EXPECT_DOUBLE_EQ(rg(1, 1, "SUMME60").toDouble(), 381.0);
    // 398 + 5 would be 403, but the total stops at 400, the most that 40 shots of ten can bring.
    EXPECT_DOUBLE_EQ(rg(3, 1, "SUMME60").toDouble(), 400.0);
    EXPECT_EQ(rg(1, 1, "RANG").toInt(), 1);
    EXPECT_EQ(rg(2, 1, "RANG").toInt(), 2);
    EXPECT_EQ(rg(3, 1, "RANG").toInt(), 1);
}

// With "G" the points are divided by the rounds shot: 24 / 3 = 8. Participant 2 is second in
// rounds 1 to 3 and alone in rounds 4 to 8, which gives 58 / 8 = 7.25.
TEST_F(RundenPunkteDb, AverageOfThePointsOverShotOrCountedRounds) {
    setBewerb("STREICHER", 0);
    conn().execute("update bewerb set schnitt_bei_runden = 'T', schnitt_runden = 'G'");
    aktuell();
    klasse(1);
    for (int r = 1; r <= 8; ++r)
        runde(r);
    punkte({8, 6});
    teilnehmer(1, 1); // 3 rounds, 24 points
    teilnehmer(2, 1); // 8 rounds second: 48 points
    for (int r = 1; r <= 3; ++r)
        ergebnis(r, 1, 390);
    for (int r = 1; r <= 8; ++r)
        ergebnis(r, 2, 380);
    RundenGesamtPunkteBerechnen(alle());
    EXPECT_DOUBLE_EQ(rnd(1, "SCHNITT").toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(rnd(2, "SCHNITT").toDouble(), (3 * 6 + 5 * 8) / 8.0);
    EXPECT_EQ(gelistet(), (QList<int>{1, 2}));
    // With "A" the divisor is the 8 counted rounds, so participant 1 falls to 24 / 8 = 3 and the
    // order turns round.
    setBewerb("SCHNITT_RUNDEN", "A");
    RundenGesamtPunkteBerechnen(alle());
    EXPECT_DOUBLE_EQ(rnd(1, "SCHNITT").toDouble(), 3.0);
    EXPECT_EQ(gelistet(), (QList<int>{2, 1}));
}

TEST_F(RundenPunkteDb, FinalsStayUntouchedAndDroppingAllListsNobody) {
    klasse(1, 40, {{"FINALE", "T"}, {"ANZAHL_IM_FINALE", 8}});
    runde(1);
    punkte({8});
    teilnehmer(1, 1);
    ergebnis(1, 1, 390);
    // A total of 1 matches no result in this test, so a calculation that rewrote the final would
    // show.
    row("FINALE", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"TURNIERKLASSEN_ID", 1}, {"SUMME60", 1}});
    conn().execute("update teilnehmer set finale = 'T'");
    RundenGesamtPunkteBerechnen(alle());
    EXPECT_EQ(gelistet(), QList<int>{1});
    EXPECT_EQ(value("select finale from teilnehmer where teilnehmer_id = 1").toString(), "T");
    EXPECT_DOUBLE_EQ(value("select summe60 from finale").toDouble(), 1);
    // Dropping the single round leaves nothing to count, and the list becomes empty.
    setBewerb("STREICHER", 1);
    RundenGesamtPunkteBerechnen(alle());
    EXPECT_TRUE(gelistet().isEmpty());
}

TEST_F(RundenPunkteDb, AFailureLeavesBothWorkTablesAsTheyWere) {
    klasse(1);
    runde(1);
    punkte({8, 6});
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    ergebnis(1, 1, 390);
    ergebnis(1, 2, 380);
    RundenGesamtPunkteBerechnen(alle());
    // This result would put participant 2 first. If the failed run left its new ranks behind,
    // participant 1 would no longer have rank 1.
    conn().execute("update durchgang2 set summe60 = 395 where teilnehmer_id = 2");
    // The division by zero makes the database reject the first row written to rnddaten, so the
    // calculation breaks off halfway.
    conn().execute("create trigger rnd_fehler for rnddaten before insert as begin new.rang = 1 / 0; end");
    EXPECT_THROW(RundenGesamtPunkteBerechnen(alle()), data::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(rg(1, 1, "RANG").toInt(), 1);
    EXPECT_EQ(rnd(1, "RANG").toInt(), 1);
}

TEST_F(RundenPunkteDb, ListPrintsWithItsCsv) {
    klasse(1);
    runde(1);
    punkte({8});
    teilnehmer(1, 1);
    ergebnis(1, 1, 390);
    ZelvoConfig->SetVorschau(true);
    RundenAuftrag a = alle();
    a.csv = "RUNDENGESAMT.CSV";
    // Has to come before the print call, since the preview opens during that call.
    closePreview();
    RundenGesamtPunkte(a);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Gesamtliste'"), 1);
    EXPECT_GE(csv(a.csv).size(), 2);
}

} // namespace
