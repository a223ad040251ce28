/*
 * Tests the two league lists that rank something other than the plain round total: the best
 * Teiler, kept in ehrenaus, and the final, kept in the table finale. The Berechnen functions only
 * fill and rank their table, so most tests call them directly and read the rows back.
 * Schleckerwertung() and Finale() also print and export, and are run with a preview that closes
 * itself. For each list one test makes a trigger fail partway and checks that the earlier rows are
 * still there.
 */
#include "StandingsFixture.h"

#include "competitions/league/RundenListen.h"
#include "core/datamodule/config.h"
#include "data/Error.h"

#include <QStatusBar>

using namespace league;

namespace {

// Each test starts with competition 1 of kind 6 and three rounds; classes, participants and
// results are left to the test.
class RundenFinaleDb : public StandingsDb {
protected:
    void SetUp() override {
        StandingsDb::SetUp();
        // Teiler shot on the pistol target are divided by this factor to make them comparable with
        // the others.
        bewerb(6, {{"FAKTOR_PISTOLE", 2.9}});
        runde(1);
        runde(2);
        runde(3);
    }
    // ehren() and fin() read one column by participant alone, so they rely on one row for each
    // participant in the table.
    QVariant ehren(int t, const QString& column) {
        return value("select " + column + " from ehrenaus where teilnehmer_id = :T", {{"T", t}});
    }
    QVariant fin(int t, const QString& column) {
        return value("select " + column + " from finale where teilnehmer_id = :T", {{"T", t}});
    }
    // Round 0 stands for all rounds, in the id as well as in the caption.
    RundenAuftrag auftrag(int runde = 0) {
        RundenAuftrag a;
        a.bewerbId = 1;
        a.unterbewerbId = runde;
        a.runde = runde ? QString("Runde %1").arg(runde) : QString("Alle Runden");
        return a;
    }
};

TEST_F(RundenFinaleDb, TeilerListTakesEachParticipantsBestOfTheChosenRounds) {
    klasse(1);
    klasse(2, 40, {{"SCHEIBEN_TYPE_ID", 2}}); // pistol target
    klasse(3, 40, {{"TEILERWERTUNG", "F"}});
    // Participant 3 is put in the pistol class and 4 in the class without Teiler scoring; 1, 2 and
    // 5 are in class 1.
    for (int t = 1; t <= 5; ++t)
        teilnehmer(t, t == 3 ? 2 : (t == 4 ? 3 : 1));
    const QString lp = value("select kurzbez from scheibentyp where scheibentyp_id = 2").toString();
    ASSERT_EQ(lp, "LP");
    ergebnis(1, 1, 380, {{"SCHLECKER", 20.0}, {"SCHLECKER2", 40.0}});
    ergebnis(2, 1, 380, {{"SCHLECKER", 12.0}, {"SCHLECKER2", 50.0}});
    ergebnis(1, 2, 380, {{"SCHLECKER", 9999.9}});
    ergebnis(2, 2, 380);
    ergebnis(1, 3, 380, {{"SCHLECKER", 290.0}, {"SCHLECKER2", 9999.9}});
    ergebnis(1, 4, 380, {{"SCHLECKER", 1.0}});
    ergebnis(1, 5, 380, {{"SCHLECKER", 20.0}, {"SCHLECKER2", 30.0}});
    SchleckerwertungBerechnen(auftrag());
    // Participant 2 has no Teiler except 9999.9 and is left out, as is 4, whose 1.0 would
    // otherwise win.
    EXPECT_EQ(ids("select teilnehmer_id from ehrenaus order by rang"), (QList<int>{1, 5, 3}));
    EXPECT_DOUBLE_EQ(ehren(1, "T1").toDouble(), 12.0);
    // The second Teiler comes from the same round as the best one: 50 from round 2, not the
    // smaller 40 from round 1. The sum is 12 + 50 = 62.
    EXPECT_DOUBLE_EQ(ehren(1, "T2").toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(ehren(1, "SUMME").toDouble(), 62.0);
    // 290 / 2.9 = 100. The 9999.9 means no second Teiler and is not divided.
    EXPECT_NEAR(ehren(3, "T1").toDouble(), 100.0, 1e-9);
    EXPECT_DOUBLE_EQ(ehren(3, "T2").toDouble(), 9999.9);
    // Round 1 only: 1 and 5 tie on 20.0, the smaller second Teiler first.
    SchleckerwertungBerechnen(auftrag(1));
    EXPECT_EQ(ids("select teilnehmer_id from ehrenaus order by rang"), (QList<int>{5, 1, 3}));
    // The tie on the best Teiler is settled by the second, 30 before 40, so no rank is shared.
    EXPECT_EQ(ids("select rang from ehrenaus order by rang"), (QList<int>{1, 2, 3}));
}

TEST_F(RundenFinaleDb, ABestTeilerInTwoRoundsGivesOneRowWithTheSmallerSecond) {
    klasse(1);
    teilnehmer(1, 1);
    ergebnis(2, 1, 380, {{"SCHLECKER", 15.2}, {"SCHLECKER2", 40.0}});
    // The same best Teiler in two rounds matches two results. The list has to keep one row and
    // take 35.5, not the 40.0 of the earlier round.
    ergebnis(3, 1, 380, {{"SCHLECKER", 15.2}, {"SCHLECKER2", 35.5}});
    SchleckerwertungBerechnen(auftrag());
    EXPECT_EQ(count("select count(*) from ehrenaus"), 1);
    EXPECT_DOUBLE_EQ(ehren(1, "T2").toDouble(), 35.5);
}

TEST_F(RundenFinaleDb, TeilerListShowsItsStepsPrintsTheRoundAndLeavesItsCsv) {
    klasse(1);
    teilnehmer(1, 1);
    ergebnis(1, 1, 380, {{"SCHLECKER", 15.2}, {"SCHLECKER2", 40.0}});
    QStatusBar bar;
    QStringList texte;
    // Clearing the bar also emits messageChanged, with an empty text. The list therefore ends with
    // one, which shows that no step text stays behind.
    QObject::connect(&bar, &QStatusBar::messageChanged, [&](const QString& t) { texte << t; });
    ZelvoConfig->SetVorschau(true);
    RundenAuftrag a = auftrag();
    a.status = &bar;
    a.csv = "TEILERWERTUNG.CSV";
    closePreview();
    Schleckerwertung(a);
    EXPECT_EQ(texte, (QStringList{"Ermittle Daten ...", "Berechne Rang ...", ""}));
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Bester Teiler'"), 1);
    EXPECT_GE(csv(a.csv).size(), 2);
}

TEST_F(RundenFinaleDb, AFailedTeilerListLeavesEhrenausAsItWas) {
    klasse(1);
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    ergebnis(1, 1, 380, {{"SCHLECKER", 15.0}});
    ergebnis(1, 2, 380, {{"SCHLECKER", 25.0}});
    SchleckerwertungBerechnen(auftrag());
    // With 5.0 participant 2 would take the lead, so an unchanged order shows that the old rows
    // came back.
    conn().execute("update durchgang2 set schlecker = 5 where teilnehmer_id = 2");
    // The trigger fires when rank 2 is written, by which time the new calculation is already under
    // way.
    conn().execute("create trigger ehren_fehler for ehrenaus before update as begin "
                   "if (new.rang = 2) then new.rang = 1 / 0; end");
    EXPECT_THROW(SchleckerwertungBerechnen(auftrag()), data::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(ids("select teilnehmer_id from ehrenaus order by rang"), (QList<int>{1, 2}));
}

TEST_F(RundenFinaleDb, FinalRowsTakeTheLeagueTotalAndRankPerClass) {
    klasse(1, 40, {{"SORTIERUNG", 2}});
    klasse(2, 40, {{"SORTIERUNG", 1}});
    for (int t = 1; t <= 5; ++t)
        teilnehmer(t, t <= 3 ? 1 : 2);
    // Participant 5 has a row in finale but is not marked as a finalist, so the calculation has to
    // remove that row.
    conn().execute("update teilnehmer set finale = 'T' where teilnehmer_id <> 5");
    const struct {
        int t;
        double summe, stechen;
    } finale[] = {{1, 102.5, 0}, {2, 100.0, 10.1}, {3, 100.0, 10.4}, {4, 90.0, 0}, {5, 99.0, 0}};
    // SUMME60 starts at 1.0, so it is easy to see whether the league total has replaced it.
    for (const auto& f : finale)
        row("FINALE", {{"BEWERB_ID", 1},
                       {"TEILNEHMER_ID", f.t},
                       {"TURNIERKLASSEN_ID", f.t <= 3 ? 1 : 2},
                       {"FINAL_SUMME", f.summe},
                       {"SUMME_STECHEN", f.stechen},
                       {"SUMME60", 1.0},
                       {"R1", 10.2}});
    // The standing: 1, 2, 3 with 2845.3 each; 4 without a row (another class was computed last).
    for (int t = 1; t <= 3; ++t)
        row("RNDDATEN", {{"BEWERB_ID", 1},
                         {"TEILNEHMER_ID", t},
                         {"TURNIERKLASSEN_ID", 1},
                         {"WERTKLASSEN_ID", 2147483646},
                         {"GESAMT", 2845.3}});
    // This total belongs to competition 2 and must not be picked up for participant 4.
    row("RNDDATEN", {{"BEWERB_ID", 2},
                     {"TEILNEHMER_ID", 4},
                     {"TURNIERKLASSEN_ID", 1},
                     {"WERTKLASSEN_ID", 1},
                     {"GESAMT", 5000}});
    FinaleBerechnen(auftrag());
    // League total plus final: 2845.3 + 102.5 = 2947.8.
    EXPECT_NEAR(fin(1, "TOTAL").toDouble(), 2947.8, 1e-9);
    EXPECT_DOUBLE_EQ(fin(1, "SUMME60").toDouble(), 2845.3);
    EXPECT_EQ(fin(1, "RANG").toInt(), 1);
    EXPECT_EQ(fin(3, "RANG").toInt(), 2); // equal totals: the higher shoot-off
    EXPECT_EQ(fin(2, "RANG").toInt(), 3);
    // Without a standing in this competition the old 1.0 stays, and the total is 1.0 + 90.0 =
    // 91.0.
    EXPECT_DOUBLE_EQ(fin(4, "SUMME60").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(fin(4, "TOTAL").toDouble(), 91.0);
    EXPECT_EQ(fin(4, "RANG").toInt(), 1);
    EXPECT_EQ(count("select count(*) from finale where teilnehmer_id = 5"), 0);
    EXPECT_EQ(fin(1, "TURNIERKLASSEN_ID").toInt(), 1);
    EXPECT_EQ(fin(1, "VEREIN").toString(), "SV Tell");
    EXPECT_EQ(fin(1, "BEZEICHNUNG").toString(), "Herren1 LG 40");
    EXPECT_DOUBLE_EQ(fin(1, "R1").toDouble(), 10.2);

    ZelvoConfig->SetVorschau(true);
    RundenAuftrag a = auftrag();
    a.csv = "RUNDEN_FINALE.CSV";
    closePreview();
    Finale(a);
    const QList<QByteArray> lines = csv(a.csv);
    ASSERT_GE(lines.size(), 5);
    // The column is found by its name in the header, so the check does not depend on the column
    // order.
    const int col = lines[0].split(';').indexOf("TURNIERKLASSEN_ID");
    ASSERT_GE(col, 0);
    // Class 2 sorts first.
    EXPECT_EQ(lines[1].split(';')[col].trimmed(), QByteArray::number(2147483647 - 2));
    // The CSV carries the class as 2147483647 minus its number for sorting, while the table holds
    // the real number after printing.
    EXPECT_EQ(fin(1, "TURNIERKLASSEN_ID").toInt(), 1);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Finale'"), 1);
}

TEST_F(RundenFinaleDb, AFailedFinalListLeavesTheRowsAsTheyWere) {
    klasse(1);
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    conn().execute("update teilnehmer set finale = 'T' where teilnehmer_id = 1");
    row("FINALE", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"TURNIERKLASSEN_ID", 1}, {"FINAL_SUMME", 100}});
    row("FINALE", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 2}, {"TURNIERKLASSEN_ID", 1}, {"FINAL_SUMME", 90}});
    // The trigger fails as soon as a rank is written to finale.
    conn().execute("create trigger fin_fehler for finale before update as begin "
                   "if (new.rang is not null) then new.rang = 1 / 0; end");
    EXPECT_THROW(FinaleBerechnen(auftrag()), data::DbError);
    EXPECT_FALSE(conn().inTransaction());
    // Participant 2 is no finalist and would lose the row in a completed run. Both rows and the
    // empty TOTAL show that the removal and the sums were rolled back together.
    EXPECT_EQ(count("select count(*) from finale"), 2);
    EXPECT_TRUE(fin(1, "TOTAL").isNull());
}

} // namespace
