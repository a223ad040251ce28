/*
 * Checks how a league's overall standings are computed and stored. The tests set up a competition
 * with classes, rounds, participants and results, run RundenGesamtBerechnen and read back what it
 * left in the database: the standings in rnddaten, the rows in finale or finale2013, and the
 * finale flag of the participant. Several tests then change the data and run it again, because a
 * later run has to replace the earlier standings and yet keep the scores already entered for
 * finalists who still qualify. The last tests cover a failing run, the printed list with its CSV,
 * and long class texts.
 */
#include "StandingsFixture.h"

#include "competitions/league/ReportRunden.h"
#include "competitions/league/RundenListen.h"
#include "core/datamodule/config.h"
#include "data/Error.h"

using namespace league;

namespace {

// The helpers work on competition 1 throughout, so results belonging to another competition would
// not show up in them.
class RundenGesamtDb : public StandingsDb {
protected:
    QVariant rnd(int t, const QString& column) {
        // The column name is joined into the statement because a placeholder can stand only for a
        // value, not for a name. Callers pass fixed column names.
        return value("select " + column + " from rnddaten where teilnehmer_id = :T", {{"T", t}});
    }
    QString flag(int t) {
        return value("select finale from teilnehmer where teilnehmer_id = :T", {{"T", t}}).toString();
    }
    // The defaults take in the whole competition. Scope 2 together with a class id limits the run
    // to that class.
    RundenAuftrag alle(int scope = 1, int klasse = 0) {
        RundenAuftrag a;
        a.bewerbId = 1;
        a.scope = scope;
        a.klasse = klasse;
        return a;
    }
    // The listed participants in the list's order.
    QList<int> gelistet() {
        // Reads through the query of the list itself, so comparing the ids also checks its filter
        // and its sort order, which a plain select on rnddaten would bypass.
        auto q = data::Dataset::query(conn(), RundenGesamtSQL(), {{"BEWERB_ID", 1}});
        q->Open();
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("TEILNEHMER_ID").AsInteger();
        return out;
    }
    // The number of rounds matters even when nobody shoots them: the rounds that count are those
    // set up less STREICHER, so 10 rounds with 2 dropped give 8 for everyone.
    void runden(int anzahl) {
        for (int r = 1; r <= anzahl; ++r)
            runde(r);
    }
};

TEST_F(RundenGesamtDb, TheBestRoundsCountAndRoundsStandByPosition) {
    bewerb(6, {{"STREICHER", 2}});
    klasse(1);
    runden(10);
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    for (int r = 1; r <= 10; ++r)
        ergebnis(r, 1, 360 + r);
    // Participant 2 has seven results, fewer than the eight that count, so none of them is
    // dropped.
    for (int r = 1; r <= 7; ++r)
        ergebnis(r, 2, 350 + r);
    RundenGesamtBerechnen(alle());
    double summe = 0;
    for (int i = 1; i <= 8; ++i) {
        // The G columns hold the counted results, best first: G1 is 370 from round 10 and G8 is
        // 363 from round 3. The 361 and 362 of the first two rounds are dropped.
        EXPECT_DOUBLE_EQ(rnd(1, QString("G%1").arg(i)).toDouble(), 371 - i);
        summe += 371 - i;
    }
    EXPECT_TRUE(rnd(1, "G9").isNull());
    EXPECT_DOUBLE_EQ(rnd(1, "GESAMT").toDouble(), summe);
    EXPECT_DOUBLE_EQ(rnd(1, "R10").toDouble(), 370);
    EXPECT_DOUBLE_EQ(rnd(2, "GESAMT").toDouble(), 351 + 352 + 353 + 354 + 355 + 356 + 357);
    // A round that was not shot stays null, so it can be told apart from a result of zero.
    EXPECT_TRUE(rnd(2, "R8").isNull());
    EXPECT_EQ(rnd(1, "TURNIERKLASSEN_ID").toInt(), 1);
    EXPECT_EQ(rnd(1, "WERTKLASSEN_ID").toInt(), 2147483647 - 1);
    EXPECT_EQ(rnd(1, "DISZIPLIN").toString(), "Herren1 LG 40");
    EXPECT_EQ(rnd(1, "NAME").toString(), "Schuetze001 Anna");

    // Round ids 1, 2, 4: the third round fills R3.
    conn().execute("delete from durchgang2");
    conn().execute("delete from unterbewerb where unterbewerb_id not in (1, 2, 4)");
    setBewerb("STREICHER", 0);
    // Round id 4 is now the third of the remaining rounds. Columns go by position, so its 377
    // belongs in R3, and R4 has to be empty again although the first run had filled it.
    ergebnis(4, 1, 377);
    RundenGesamtBerechnen(alle());
    EXPECT_DOUBLE_EQ(rnd(1, "R3").toDouble(), 377);
    EXPECT_TRUE(rnd(1, "R4").isNull());
}

TEST_F(RundenGesamtDb, DroppingEveryRoundListsNobodyAndRemovesTheFinalRows) {
    // Three rounds less three dropped leave none that count, so the 380 adds nothing to the total.
    bewerb(6, {{"STREICHER", 3}});
    klasse(1, 40, {{"FINALE", "T"}, {"ANZAHL_IM_FINALE", 8}});
    runden(3);
    teilnehmer(1, 1);
    ergebnis(1, 1, 380);
    // Rows from an earlier state in both final tables. A run without qualifiers has to clear both,
    // whichever rules apply.
    row("FINALE", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"TURNIERKLASSEN_ID", 1}});
    row("FINALE2013", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"TURNIERKLASSEN_ID", 1}});
    RundenGesamtBerechnen(alle());
    EXPECT_DOUBLE_EQ(rnd(1, "GESAMT").toDouble(), 0);
    EXPECT_TRUE(gelistet().isEmpty());
    EXPECT_EQ(count("select count(*) from finale"), 0);
    EXPECT_EQ(count("select count(*) from finale2013"), 0);
}

TEST_F(RundenGesamtDb, AverageOverCountedOrShotRounds) {
    bewerb(6, {{"STREICHER", 2}});
    klasse(1);
    runden(10);
    teilnehmer(1, 1, "X");
    teilnehmer(2, 1, "Y");
    for (int r = 1; r <= 5; ++r)
        ergebnis(r, 1, 380);
    for (int r = 1; r <= 8; ++r)
        ergebnis(r, 2, 370);
    RundenGesamtBerechnen(alle());
    // Dividing by the eight counted rounds gives 1900 / 8 = 237.5 for participant 1 and 2960 / 8 =
    // 370 for participant 2, who therefore leads.
    EXPECT_DOUBLE_EQ(rnd(1, "SCHNITT").toDouble(), 237.5);
    EXPECT_DOUBLE_EQ(rnd(2, "SCHNITT").toDouble(), 370.0);
    EXPECT_EQ(gelistet(), (QList<int>{2, 1}));
    // With G the divisor is the number of rounds shot: 1900 / 5 = 380 against 370, which turns the
    // order round.
    setBewerb("SCHNITT_RUNDEN", "G");
    RundenGesamtBerechnen(alle());
    EXPECT_DOUBLE_EQ(rnd(1, "SCHNITT").toDouble(), 380.0);
    EXPECT_EQ(gelistet(), (QList<int>{1, 2}));
    EXPECT_EQ(rnd(1, "RANG").toInt(), 1);
    // Without an average the order falls back to the totals, 2960 before 1900.
    setBewerb("SCHNITT_BEI_RUNDEN", "F");
    RundenGesamtBerechnen(alle());
    EXPECT_TRUE(rnd(1, "SCHNITT").isNull());
    EXPECT_EQ(gelistet(), (QList<int>{2, 1}));
}

TEST_F(RundenGesamtDb, TiesGoByInnerTensThenTheBestRounds) {
    bewerb(6, {{"STREICHER", 1}});
    klasse(1);
    runden(3);
    teilnehmer(1, 1);
    ergebnis(1, 1, 380, {{"ANZ_IZ", 10}});
    ergebnis(2, 1, 380, {{"ANZ_IZ", 15}});
    // 2 and 3: equal totals; 3 has more inner tens. 4 and 5: equal in both, 5 has the better first round.
    for (int t = 2; t <= 5; ++t)
        teilnehmer(t, 1);
    ergebnis(1, 2, 370, {{"ANZ_IZ", 5}});
    ergebnis(2, 2, 370, {{"ANZ_IZ", 5}});
    ergebnis(1, 3, 370, {{"ANZ_IZ", 6}});
    ergebnis(2, 3, 370, {{"ANZ_IZ", 5}});
    ergebnis(1, 4, 360, {{"ANZ_IZ", 5}});
    ergebnis(2, 4, 360, {{"ANZ_IZ", 5}});
    ergebnis(1, 5, 365, {{"ANZ_IZ", 5}});
    ergebnis(2, 5, 355, {{"ANZ_IZ", 5}});
    RundenGesamtBerechnen(alle());
    EXPECT_DOUBLE_EQ(rnd(1, "G1").toDouble(), 380);
    // Inner tens are summed over the counted rounds; here both results count, as three rounds less
    // one leave two.
    EXPECT_EQ(rnd(1, "ANZ_IZ").toInt(), 15 + 10);
    // Participants 2 and 3 both total 740, and 11 inner tens beat 10. Participants 4 and 5 both
    // have 720 and 10 inner tens, so the best round decides, 365 before 360.
    EXPECT_EQ(gelistet(), (QList<int>{1, 3, 2, 5, 4}));
    EXPECT_EQ(ids("select rang from rnddaten order by rang"), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(RundenGesamtDb, OldRulesQualifiersKeepTheirFinalRowsAcrossRuns) {
    bewerb(6);
    klasse(1, 40, {{"FINALE", "T"}, {"ANZAHL_IM_FINALE", 6}});
    runden(2);
    for (int t = 1; t <= 7; ++t) {
        teilnehmer(t, 1);
        // Totals run from 389 down to 383, so with six places in the final participant 7 just
        // misses it.
        ergebnis(1, t, 390 - t);
    }
    RundenGesamtBerechnen(alle());
    for (int t = 1; t <= 6; ++t) {
        EXPECT_EQ(flag(t), "T") << t;
        EXPECT_EQ(value("select finale from finale where teilnehmer_id = :T", {{"T", t}}).toString(), "J");
        EXPECT_DOUBLE_EQ(value("select summe60 from finale where teilnehmer_id = :T", {{"T", t}}).toDouble(),
                         390 - t);
    }
    EXPECT_EQ(flag(7), "F");
    EXPECT_EQ(count("select count(*) from finale where teilnehmer_id = 7"), 0);
    EXPECT_EQ(value("select turnierklassen_id from finale where teilnehmer_id = 1").toInt(), 1);

    // Stands for scores entered in the final. The next run must update rank and total in these
    // rows without recreating them, or r1 would be lost.
    conn().execute("update finale set r1 = 10.5");
    ergebnis(2, 7, 100); // 383 + 100: first now
    RundenGesamtBerechnen(alle());
    EXPECT_EQ(value("select rang from finale where teilnehmer_id = 7").toInt(), 1);
    EXPECT_DOUBLE_EQ(value("select summe60 from finale where teilnehmer_id = 7").toDouble(), 483);
    EXPECT_EQ(value("select rang from finale where teilnehmer_id = 1").toInt(), 2);
    EXPECT_DOUBLE_EQ(value("select r1 from finale where teilnehmer_id = 1").toDouble(), 10.5);
    // Participant 6 is pushed to seventh place by the 483 of participant 7 and loses both the row
    // and the flag.
    EXPECT_EQ(count("select count(*) from finale where teilnehmer_id = 6"), 0);
    EXPECT_EQ(flag(6), "F");
}

TEST_F(RundenGesamtDb, RulesOf2013TakeEightOfEveryClassWithAFinal) {
    bewerb(6, {{"FINALE2013", "T"}});
    // The class asks for three finalists, but under these rules the number is eight regardless.
    klasse(1, 40, {{"FINALE", "T"}, {"ANZAHL_IM_FINALE", 3}});
    klasse(2, 40, {{"FINALE", "F"}});
    runde(1);
    for (int t = 1; t <= 10; ++t) {
        teilnehmer(t, 1, {}, "Anna", 2);
        ergebnis(1, t, 390 - t);
    }
    teilnehmer(11, 2);
    // The highest result of all, in a class without a final: it must bring neither a row nor the
    // flag.
    ergebnis(1, 11, 390);
    RundenGesamtBerechnen(alle());
    EXPECT_EQ(ids("select teilnehmer_id from finale2013 order by rang"),
              (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(value("select bezeichnung from finale2013 where teilnehmer_id = 1").toString(),
              "Herren1 LG 40");
    EXPECT_EQ(value("select verein from finale2013 where teilnehmer_id = 1").toString(), "SG Adler");
    EXPECT_EQ(value("select turnierklassen_id from finale2013 where teilnehmer_id = 8").toInt(), 1);
    EXPECT_EQ(value("select finale from finale2013 where teilnehmer_id = 8").toString(), "J");
    EXPECT_EQ(flag(9), "F");
    EXPECT_EQ(flag(11), "F");
    EXPECT_EQ(count("select count(*) from finale"), 0);
}

TEST_F(RundenGesamtDb, ClassListLeavesOtherClassesFinalsAlone) {
    bewerb(6);
    klasse(1, 40, {{"FINALE", "T"}, {"ANZAHL_IM_FINALE", 1}});
    klasse(2, 40, {{"FINALE", "T"}, {"ANZAHL_IM_FINALE", 1}});
    runde(1);
    teilnehmer(1, 1);
    teilnehmer(2, 2);
    ergebnis(1, 1, 380);
    ergebnis(1, 2, 380);
    RundenGesamtBerechnen(alle());
    // Every result is now worthless, yet the following run covers class 1 alone. Participant 2
    // keeps the row and flag of the first run, while the standings are rebuilt for the listed
    // class only.
    conn().execute("update durchgang2 set summe60 = 0");
    RundenGesamtBerechnen(alle(2, 1));
    EXPECT_EQ(count("select count(*) from finale where teilnehmer_id = 1"), 0);
    EXPECT_EQ(count("select count(*) from finale where teilnehmer_id = 2"), 1);
    EXPECT_EQ(flag(2), "T");
    EXPECT_EQ(count("select count(*) from rnddaten where teilnehmer_id = 2"), 0);
}

TEST_F(RundenGesamtDb, AParticipantWithoutHisClubIsNotListed) {
    bewerb(6);
    klasse(1);
    runde(1);
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    ergebnis(1, 1, 380);
    ergebnis(1, 2, 370);
    // No club has this id. The participant drops out of the list, and the ranks close up so that
    // the next one becomes first.
    conn().execute("update teilnehmer set verein_id = 99 where teilnehmer_id = 1");
    RundenGesamtBerechnen(alle());
    EXPECT_EQ(gelistet(), QList<int>{2});
    EXPECT_EQ(rnd(2, "RANG").toInt(), 1);
}

TEST_F(RundenGesamtDb, AFailureWhileRankingLeavesEverythingAsItWas) {
    bewerb(6);
    klasse(1, 40, {{"FINALE", "T"}, {"ANZAHL_IM_FINALE", 1}});
    runde(1);
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    ergebnis(1, 1, 380);
    ergebnis(1, 2, 370);
    RundenGesamtBerechnen(alle());
    // A row in the other final table, which must also survive the failed run.
    row("FINALE2013", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 2}, {"TURNIERKLASSEN_ID", 1}});
    conn().execute("update durchgang2 set summe60 = 390 where teilnehmer_id = 2");
    // With 390 participant 2 would now lead and participant 1 would be stored with rank 2, where
    // the division by zero makes the insert fail in the middle of the run.
    conn().execute("create trigger rnd_fehler for rnddaten before insert as begin "
                   "if (new.rang = 2) then new.rang = 1 / 0; end");
    EXPECT_THROW(RundenGesamtBerechnen(alle()), data::DbError);
    // The failed run must have rolled back by itself; an open transaction would hide a half-done
    // state from the checks below.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(rnd(1, "RANG").toInt(), 1);
    EXPECT_EQ(flag(1), "T");
    EXPECT_EQ(flag(2), "F");
    EXPECT_EQ(ids("select teilnehmer_id from finale"), QList<int>{1});
    EXPECT_EQ(ids("select teilnehmer_id from finale2013"), QList<int>{2});
}

TEST_F(RundenGesamtDb, ListPrintsByKindWithItsCsv) {
    bewerb(7);
    klasse(1);
    runden(3);
    teilnehmer(1, 1);
    ergebnis(1, 1, 380);
    ZelvoConfig->SetVorschau(true);
    RundenAuftrag a = alle();
    a.csv = "RUNDEN_GESAMT.CSV";
    closePreview();
    RundenGesamt(a);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Gesamtliste'"), 1);
    const QList<QByteArray> lines = csv(a.csv);
    // Stops the test before the lines are indexed: a header and at least one participant are
    // needed.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("G60"));
    EXPECT_TRUE(lines[0].contains("PUNKTEGESAMT"));
}

// A class designation as long as its view gives it, in characters outside
// the Basic Multilingual Plane: the standings and the final of 2013 that
// cut it to their columns keep whole characters, here the whole text.
TEST_F(RundenGesamtDb, TheClassTextIsCutToItsColumnsInWholeCharacters) {
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const QString disziplin = "L" + smile.repeated(125); // "Herren1 L" puts a pair across unit 250
    bewerb(6, {{"FINALE2013", "T"}});
    klasse(1, 40, {{"FINALE", "T"}, {"ANZAHL_IM_FINALE", 3}, {"DISZIPLIN", disziplin}});
    runde(1);
    teilnehmer(1, 1);
    ergebnis(1, 1, 390);
    RundenGesamtBerechnen(alle());
    // The text has 262 UTF-16 units but 137 characters, because each of the 125 symbols takes two
    // units. A cut that counted units at 250 would leave half a pair at the end.
    const QString klasse = "Herren1 " + disziplin + " 40";
    const struct {
        const char* sql;
        QString stored;
    } cases[] = {
        {"select disziplin from rnddaten where teilnehmer_id = 1", klasse},
        {"select bezeichnung from finale2013 where teilnehmer_id = 1", klasse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value(c.sql).toString(), c.stored) << c.sql;
}

} // namespace
