/*
 * Exercises the older final from the database up to the user's clicks. The first group of tests
 * calls the functions that store shots, add up totals and rank finalists, and reads the FINALE and
 * SCHUSS_LOG rows back with plain SQL. The second group drives the same work through the frame and
 * its shoot-off dialog: a button starts the reader double, whose `readerFill` supplies the shots,
 * and scripted messages answer the prompts. Both share six seeded finalists. Rows must exist
 * before the competition is opened, and the frame must be initialised after that and left before
 * the database goes.
 */
#include "ChampionshipFixture.h"

#include "competitions/championship/final/Finale.h"
#include "competitions/championship/final/FrameMeisterFinale.h"
#include "competitions/championship/final/Stechen.h"
#include "core/widgets/DBControls.h"
#include "data/Field.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include "data/Dataset.h"

#include <memory>

using platform::Answer;
using platform::MessageKind;

namespace {

// Championship 1, final class 1 with six finalists 11..16 of qualification
// ranks 1..6 (totals 390 down to 385), as the overall list left them.
class FinaleTest : public ChampionshipDb {
protected:
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1);
        klasse(1, 1, 40);
        // The class has to be marked for a final: with 'F' in this column the frame finds no
        // class, as NoFinalClassShowsTheErrorAndAnEmptyFrame shows.
        conn().execute("update turnierklassen set finale = 'T' where turnierklassen_id = 1");
        for (int k = 1; k <= 6; ++k) finalist(1, 10 + k, k, 391.0 - k);
        // Opened last, so that the data sets see the finalists; 11 becomes the current
        // participant.
        oeffne(1, 11);
    }
    // Builds what a finalist needs: the participant, its mark, the FINALE row with the
    // qualification total but no shots, and a row in one overall list. That list is GESAMT for a
    // championship; any other value of `liste` writes to RNDDATEN, where a league keeps its ranks.
    void finalist(int bewerbId, int id, int rang, double summe60, const char* liste = "gesamt") {
        teilnehmer(bewerbId, id, 1, QString("Finalist%1").arg(id));
        conn().execute("update teilnehmer set finale = 'T' where bewerb_id = :B and teilnehmer_id = :T",
                       {{"B", bewerbId}, {"T", id}});
        conn().execute("insert into finale (bewerb_id, teilnehmer_id, turnierklassen_id, finale, summe60, stechen) "
                       "values (:B, :T, 1, 'J', :S, 'F')",
                       {{"B", bewerbId}, {"T", id}, {"S", summe60}});
        // The conversion to QString compares the text; comparing two plain char pointers would
        // compare addresses.
        if (QString(liste) == "gesamt")
            conn().execute("insert into gesamt (bewerb_id, teilnehmer_id, rang, summe60) values (:B, :T, :R, :S)",
                           {{"B", bewerbId}, {"T", id}, {"R", rang}, {"S", summe60}});
        else
            conn().execute("insert into rnddaten (bewerb_id, teilnehmer_id, turnierklassen_id, wertklassen_id, rang, "
                           "gesamt) values (:B, :T, 1, 1, :R, :S)",
                           {{"B", bewerbId}, {"T", id}, {"R", rang}, {"S", summe60}});
    }
    // Asks the database and not an open data set, so the tests see what was stored. The column is
    // pasted into the statement, since a column name cannot be a parameter. Competition 1 is
    // fixed, so league rows are out of its reach.
    QVariant finale(int id, const QString& column) {
        return conn().selectValue("select " + column + " from finale where bewerb_id = 1 and teilnehmer_id = :T",
                                  {{"T", id}});
    }
    // The finalists of class 1 as a championship lists them; with `stechen` true, only those
    // marked for the shoot-off.
    std::unique_ptr<data::Dataset> liste(bool stechen = false) { return Finalisten(dm(), 1, 1, "M", stechen); }
    // Shot 1 is 10.46 with Teiler 123.46, shot 6 is 10.96 with 123.96. The 6 in the second decimal
    // makes rounding visible: 10.46 must become 10.5, where cutting off would give 10.4. Records
    // above `count` are not filled. The tests pass the array as a temporary, which lives until the
    // call has returned.
    static std::unique_ptr<SchussArray> gelesen(int count) {
        auto b = std::make_unique<SchussArray>();
        for (int k = 1; k <= count; ++k) (*b)[k] = {10.36 + k / 10.0, 10.0 * k, -5.0 * k, 123.36 + k / 10.0, false, true};
        return b;
    }
    const FinaleKlasse klasse1{"Schützenklasse LG 40", 3, 0, 10};
};

} // namespace

TEST_F(FinaleTest, TheKthFinalistTakesTheKthShotAndGetsItsShotLogRow) {
    auto finalisten = liste();
    ASSERT_EQ(finalisten->RecordCount(), 6);
    // The shot number 3 selects the columns R3, T3, X3 and Y3; the place in the list selects the
    // record of the array.
    LeseFinalschuss(dm(), *finalisten, 3, *gelesen(6), true, klasse1);
    for (int k = 1; k <= 6; ++k) {
        const int id = 10 + k;
        // 10.36 + k/10 shown with one decimal, the Teiler likewise.
        EXPECT_DOUBLE_EQ(finale(id, "r3").toDouble(), std::round((10.36 + k / 10.0) * 10) / 10) << k;
        EXPECT_DOUBLE_EQ(finale(id, "t3").toDouble(), std::round((123.36 + k / 10.0) * 10) / 10) << k;
        EXPECT_DOUBLE_EQ(finale(id, "x3").toDouble(), 10.0 * k);
        EXPECT_DOUBLE_EQ(finale(id, "y3").toDouble(), -5.0 * k);
        // Total is qualification plus final shots: finalist 11 has 390 + 10.5 = 400.5. The small
        // tolerance allows for adding floating-point numbers.
        EXPECT_NEAR(finale(id, "total").toDouble(), 391.0 - k + finale(id, "r3").toDouble(), 1e-9);
    }
    // Fixed numbers beside the loop, so that a mistake in the loop's own formula cannot hide one
    // in the code.
    EXPECT_DOUBLE_EQ(finale(11, "r3").toDouble(), 10.5); // 10.46
    EXPECT_DOUBLE_EQ(finale(11, "t3").toDouble(), 123.5); // 123.46
    EXPECT_EQ(count("select count(*) from schuss_log"), 6);
    // The log keeps the value as read, 10.36 + 0.3 = 10.66 for finalist 13, while FINALE holds
    // 10.7. Each row logs a single shot, so its second one is 0.
    EXPECT_EQ(count("select count(*) from schuss_log where zuname = 'Finalist13' and r1 = 10.66 and r2 = 0"), 1);
    // Counts the finalists who have a value for that shot; R4 is still untouched.
    EXPECT_EQ(GeleseneSchuesse(dm(), 1, 1, "R3"), 6);
    EXPECT_EQ(GeleseneSchuesse(dm(), 1, 1, "R4"), 0);
    // Rank 1 with the best total.
    EXPECT_EQ(finale(11, "rang_neu").toInt(), 1);
}

TEST_F(FinaleTest, FinalistsBeyondTheShotsReadGetZero) {
    auto finalisten = liste();
    // Four shots for six finalists: places five and six, ids 15 and 16, meet blank records.
    LeseFinalschuss(dm(), *finalisten, 1, *gelesen(4), true, klasse1);
    for (int id : {15, 16}) {
        EXPECT_DOUBLE_EQ(finale(id, "r1").toDouble(), 0.0);
        EXPECT_DOUBLE_EQ(finale(id, "t1").toDouble(), 0.0);
    }
    // A finalist without a shot is logged too, so the count is six and not four.
    EXPECT_EQ(count("select count(*) from schuss_log"), 6);
    // Typed-in style (not from the machine): no shot log.
    LeseFinalschuss(dm(), *finalisten, 2, *gelesen(6), false, klasse1);
    EXPECT_EQ(count("select count(*) from schuss_log"), 6);
}

// Finalist 12 has 389 + 10 and 13 has 388 + 11, both 399. Finalist 11 has no shot and stays at
// 390, which puts him third although he qualified first.
TEST_F(FinaleTest, RanksByTotalThenShootOffNeverShared) {
    // 12 and 13 end equal on TOTAL; 13 wins the shoot-off. 15 and 16 are equal in everything.
    conn().execute("update finale set r1 = 10.0 where teilnehmer_id = 12");
    conn().execute("update finale set r1 = 11.0 where teilnehmer_id = 13");
    conn().execute("update finale set st1 = 10.0 where teilnehmer_id = 13");
    conn().execute("update finale set st1 = 9.0 where teilnehmer_id = 12");
    conn().execute("update finale set r1 = 1.0 where teilnehmer_id = 15");
    // The updates above went straight to the shot columns, so the sums have to be recalculated for
    // each finalist before CalcRang compares them.
    for (int id = 11; id <= 16; ++id) FinaleBerechnen(1, id);
    EXPECT_DOUBLE_EQ(finale(12, "total").toDouble(), finale(13, "total").toDouble());
    CalcRang(dm(), 1, 1);
    EXPECT_EQ(finale(13, "rang_neu").toInt(), 1);
    EXPECT_EQ(finale(12, "rang_neu").toInt(), 2);
    EXPECT_EQ(finale(11, "rang_neu").toInt(), 3);
    EXPECT_EQ(finale(14, "rang_neu").toInt(), 4);
    const int r15 = finale(15, "rang_neu").toInt(), r16 = finale(16, "rang_neu").toInt();
    // Smallest and largest rank are checked, not who holds which: either order of 15 and 16
    // passes, but ranks 5 and 6 must both be given out.
    EXPECT_EQ(std::min(r15, r16), 5);
    EXPECT_EQ(std::max(r15, r16), 6);
}

TEST_F(FinaleTest, TypedRingValues) {
    // Numbers are typed with a decimal comma, so the test needs the German number format while it
    // runs.
    GermanNumbers german;
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"10,9", true, 10.9}, {"10,95", true, 10.95}, {"0", true, 0},   {"11", false, 0},
                 {"-1", false, 0},     {"abc", false, 0},     {"", false, 0}};
    for (const Case& c : cases) {
        // A start value no ring can have, so a call that reports success without setting the
        // number would be noticed.
        double v = -99;
        EXPECT_EQ(TypedRing(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(RingwertFehler(), QString::fromUtf8("Der Ringwert muß zwischen 0 un 10,9 liegen!"));
    // R1 to R10 are accepted in either case of letters. RANG also begins with R and must be
    // refused, or a typed value would land in the rank; R0 and R11 lie just outside the range.
    for (const char* col : {"R1", "R10", "r5"}) EXPECT_TRUE(FinalSchussSpalte(col, false)) << col;
    for (const char* col : {"RANG", "RANG_NEU", "R11", "R0", "ST1", "T1"}) EXPECT_FALSE(FinalSchussSpalte(col, false)) << col;
    // With true the shoot-off columns are meant, and then R1 is refused: the two sets do not
    // overlap.
    EXPECT_TRUE(FinalSchussSpalte("ST10", true));
    EXPECT_FALSE(FinalSchussSpalte("R1", true));

    SpeichereFinalwert(dm(), 1, 12, "R5", 10.9);
    EXPECT_DOUBLE_EQ(finale(12, "r5").toDouble(), 10.9);
    // Storing one value also renews the sum of the final, here 10.9 as the only shot.
    EXPECT_DOUBLE_EQ(finale(12, "final_summe").toDouble(), 10.9);
    // The column is checked again when storing, so a caller that skipped FinalSchussSpalte still
    // cannot overwrite a rank.
    EXPECT_THROW(SpeichereFinalwert(dm(), 1, 12, "RANG_NEU", 1), std::invalid_argument);
}

TEST_F(FinaleTest, TheListFollowsTheOverallListPrintedLast) {
    // Another competition's list in GESAMT: no finalists shown.
    conn().execute("update gesamt set bewerb_id = 2");
    // The FINALE rows are still there, but their GESAMT rows now belong to competition 2, so the
    // list has nothing to take rank and total from.
    EXPECT_EQ(liste()->RecordCount(), 0);

    // A league takes rank and total from RNDDATEN.
    bewerb(5, "A", 0, "F", 6, "Liga");
    conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, disziplin, "
                   "schuss_pro_scheibe, scheiben_type_id) values (5, 1, 40, 'T', 1, 'LG', 1, 3)");
    // Participant 31 is inserted first with rank 2, and 32 second with rank 1. A list sorted by id
    // or by insertion would therefore start with the wrong one.
    finalist(5, 31, 2, 380.5, "rnddaten");
    finalist(5, 32, 1, 381.5, "rnddaten");
    // Competition kind 6, the league, reads RNDDATEN through "R"; kind 1, the championship, reads
    // GESAMT through "M".
    EXPECT_EQ(FinaleTyp(6), "R");
    EXPECT_EQ(FinaleTyp(1), "M");
    auto liga = Finalisten(dm(), 5, 1, "R", false);
    ASSERT_EQ(liga->RecordCount(), 2);
    EXPECT_EQ(liga->FieldByName("TEILNEHMER_ID").AsInteger(), 32);
    EXPECT_DOUBLE_EQ(liga->FieldByName("SUMME60").AsFloat(), 381.5);
    EXPECT_EQ(liga->FieldByName("RANG").AsInteger(), 1);
}

TEST_F(FinaleTest, ShootOffShotsGoToTheMarkedFinalistsOnly) {
    for (int id : {12, 14, 15}) SetStechen(dm(), 1, id, true);
    auto finalisten = liste();
    // The list starts at rank 1: first 11 without a mark, then 12 with one.
    EXPECT_EQ(finalisten->FieldByName("IST_STECHEN").AsString(), "N");
    finalisten->Next();
    EXPECT_EQ(finalisten->FieldByName("IST_STECHEN").AsString(), "J");
    auto markiert = liste(true);
    ASSERT_EQ(markiert->RecordCount(), 3);
    // The k-th shot goes to the k-th marked finalist and not to the k-th of all: 12 gets 10.46, 14
    // gets 10.56 and 15 gets 10.66, each rounded to one decimal.
    LeseStechschuss(dm(), *markiert, 1, *gelesen(3));
    EXPECT_DOUBLE_EQ(finale(12, "st1").toDouble(), 10.5);
    EXPECT_DOUBLE_EQ(finale(14, "st1").toDouble(), 10.6);
    EXPECT_DOUBLE_EQ(finale(15, "st1").toDouble(), 10.7);
    EXPECT_DOUBLE_EQ(finale(12, "summe_stechen").toDouble(), 10.5);
    // The Teiler of a shoot-off shot must not reach T1, which belongs to the first shot of the
    // final.
    EXPECT_TRUE(finale(12, "t1").isNull());
    EXPECT_TRUE(finale(11, "st1").isNull());
    EXPECT_EQ(count("select count(*) from schuss_log"), 0);
    EXPECT_EQ(GeleseneSchuesse(dm(), 1, 1, "ST1"), 3);
    // Taking the mark away also takes 12 out of the count of shots read, so three becomes two.
    // FINALE holds 'F' where the list shows 'N'.
    SetStechen(dm(), 1, 12, false);
    EXPECT_EQ(finale(12, "stechen").toString(), "F");
    EXPECT_EQ(GeleseneSchuesse(dm(), 1, 1, "ST1"), 2);
}

namespace {

// Adds the frame on top of the seeded final. Tests may replace `readerFill` at any time before a
// click, because a read uses the function that is set at that moment.
class FinaleFrameTest : public FinaleTest {
protected:
    void SetUp() override {
        FinaleTest::SetUp();
        readerFill = [](SchussArray& s) {
            for (int k = 1; k <= 6; ++k) s[k] = {9.0 + k / 10.0, 1.0 * k, 2.0 * k, 50.0 + k, false, true};
        };
        frame = std::make_unique<TfrmFrameMeisterFinale>();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // The frame is left and destroyed while the database is still there; the base class takes
        // its part down afterwards.
        frame->Exit();
        frame.reset();
        FinaleTest::TearDown();
    }
    // Selects the finalist's row and the grid column of the field.
    void waehle(int teilnehmerId, const QString& field) {
        // An assertion in a helper leaves only the helper, so after a failure here the calling
        // test still goes on.
        ASSERT_TRUE(frame->QTeilnehmer()->Locate("TEILNEHMER_ID", teilnehmerId));
        TDBGrid* g = frame->DBGridFINALE;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->columnField(c) && g->columnField(c)->FieldName() == field) {
                // RecNo counts from 1 and model rows from 0, hence the minus one. Columns without
                // a field are skipped above, as they have no name to compare.
                g->setCurrentIndex(g->model()->index(frame->QTeilnehmer()->RecNo() - 1, c));
                return;
            }
        FAIL() << "no column " << field.toStdString();
    }
    std::unique_ptr<TfrmFrameMeisterFinale> frame;
};

} // namespace

// A read shot is stored with its shot-log rows or not at all: when the third
// finalist's row cannot be logged, no finalist keeps the shot, none is
// logged and no rank changes; one message says so.
TEST_F(FinaleFrameTest, AShotLogThatCannotBeWrittenKeepsNothingOfTheRead) {
    // The exception has to exist before the trigger that raises it can be created.
    conn().execute("create exception e_finale_test 'kein Protokoll'");
    conn().execute("create trigger t_finale_test for schuss_log before insert as begin "
                   "if (new.zuname = 'Finalist13') then exception e_finale_test; end");
    platform::ScriptedMessages msgs;
    frame->SpeedButtonS[3]->click();
    ASSERT_EQ(msgs.shown().size(), 1) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(msgs.shown().first().kind, MessageKind::Error);
    // Finalists 11 and 12 come before 13, so their rows are written before the failure and have to
    // be taken back with it. An untouched shot is null and does not match "<> 0".
    EXPECT_EQ(count("select count(*) from finale where r3 <> 0 or rang_neu is not null"), 0);
    EXPECT_EQ(count("select count(*) from schuss_log"), 0);
    EXPECT_EQ(GeleseneSchuesse(dm(), 1, 1, "R3"), 0);
}

TEST_F(FinaleFrameTest, ReadingAShotAsksTheReaderForTheFinalsValuesAndAsksBeforeOverwriting) {
    ZelvoConfig->SetRueckgabe(2);
    struct Case {
        int typ;
        QVariantList args;
    } cases[] = {{0, {100, true}}, {2, {100, true, 1, 2}}, {3, {0, 100, 1, true}}};
    platform::ScriptedMessages msgs;
    // Each type reads a different shot, 1 to 3, so no read meets existing values and none should
    // ask.
    int n = 0;
    for (const Case& c : cases) {
        ZelvoConfig->SetTyp(c.typ);
        frame->SpeedButtonS[size_t(++n)]->click();
        EXPECT_EQ(reader.args, c.args) << "TYP " << c.typ;
    }
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_DOUBLE_EQ(finale(16, "r3").toDouble(), 9.6);
    // Three reads of six finalists each make 18 rows.
    EXPECT_EQ(count("select count(*) from schuss_log"), 18);
    EXPECT_FALSE(VonMaschine);

    // Shot 3 again: the question; No keeps everything.
    readerFill = [](SchussArray& s) { s[1] = {1.0, 1, 1, 1, false, true}; };
    msgs.answer(Answer::No);
    frame->SpeedButtonS[3]->click();
    EXPECT_EQ(msgs.texts(), QStringList{QString::fromUtf8(
                                "Es wurden bereits Daten für diesen Schuss eingelesen\r\rMöchten Sie diese überschreiben?")});
    // The count stays at 3, so the question comes before the reader is started; 11 keeps 9.1 and
    // does not get the 1.0 now waiting in the double.
    EXPECT_EQ(reader.count, 3);
    EXPECT_DOUBLE_EQ(finale(11, "r3").toDouble(), 9.1);
}

TEST_F(FinaleFrameTest, TypedValuesOnlyInShotColumns) {
    GermanNumbers german;
    struct Case {
        const char* text;
        bool stored;
        double value;
    } cases[] = {{"10,9", true, 10.9}, {"10,95", true, 10.95}, {"11", false, 0}, {"-1", false, 0},
                 {"", false, 0},       {"abc", false, 0}};
    for (const Case& c : cases) {
        // Every case starts from 7, a value none of the texts can produce, so a refused entry is
        // recognised by the 7 that remains. The refresh lets the frame see this direct update
        // before the cell is chosen.
        conn().execute("update finale set r5 = 7 where teilnehmer_id = 12");
        frame->SpeedButtonREFRESHClick();
        waehle(12, "R5");
        platform::ScriptedMessages msgs;
        msgs.answerText(c.text);
        frame->SpeedButton3->click();
        EXPECT_EQ(msgs.prompts(), QStringList{QString::fromUtf8("Wert für R5:")});
        EXPECT_DOUBLE_EQ(finale(12, "r5").toDouble(), c.stored ? c.value : 7.0) << c.text;
        // An empty text stores nothing and shows no message, unlike "abc", which is refused with
        // the error.
        const bool refused = !c.stored && QString(c.text) != "";
        EXPECT_EQ(msgs.contains(MessageKind::Error, QString::fromUtf8("Der Ringwert muß zwischen 0 un 10,9 liegen!")), refused)
            << c.text;
        // Storing must not move the selection away from the finalist just edited.
        if (c.stored) {
            EXPECT_EQ(frame->QTeilnehmer()->FieldByName("TEILNEHMER_ID").AsInteger(), 12);
        }
    }
    for (const char* field : {"RANG", "RANG_NEU"}) {
        waehle(12, field);
        platform::ScriptedMessages msgs;
        frame->SpeedButton3->click();
        // The rank columns are calculated, so the button must not even ask for a value.
        EXPECT_TRUE(msgs.prompts().isEmpty()) << field;
    }
}

// Enter in the grid opens the typed-value box as the double click does.
TEST_F(FinaleFrameTest, EnterInTheGridAsksForTheCellsValue) {
    GermanNumbers german;
    waehle(12, "R5");
    platform::ScriptedMessages msgs;
    msgs.answerText("9,3");
    QTest::keyClick(frame->DBGridFINALE, Qt::Key_Return);
    EXPECT_EQ(msgs.prompts(), QStringList{QString::fromUtf8("Wert für R5:")});
    EXPECT_DOUBLE_EQ(finale(12, "r5").toDouble(), 9.3);
}

TEST_F(FinaleFrameTest, ShootOffMarksAndTheIndexOfTheFinalTable) {
    // The frame puts this index on the shared FINALE table when it is initialised and has to
    // remove it on leaving.
    EXPECT_EQ(dm().TFinale.IndexFieldNames(), "BEWERB_ID;TEILNEHMER_ID");
    // A column without shots is chosen on purpose: the mark applies to the finalist, whichever
    // cell is current.
    waehle(13, "ZUNAME");
    frame->SpeedButton2->click();
    EXPECT_EQ(frame->QTeilnehmer()->FieldByName("TEILNEHMER_ID").AsInteger(), 13);
    EXPECT_EQ(frame->QTeilnehmer()->FieldByName("IST_STECHEN").AsString(), "J");
    frame->SpeedButton4->click();
    EXPECT_EQ(frame->QTeilnehmer()->FieldByName("IST_STECHEN").AsString(), "N");
    dm().TFinale.setIndexFieldNames("BEWERB_ID;TEILNEHMER_ID");
    frame->Exit();
    EXPECT_EQ(dm().TFinale.IndexFieldNames(), "");
    // Enters the frame again, so that TearDown leaves it from the usual state.
    frame->InitStatus(nullptr);
}

TEST_F(FinaleFrameTest, NoFinalClassShowsTheErrorAndAnEmptyFrame) {
    // SetUp has already entered the frame with a valid class, so it is left first and entered
    // again after the change.
    frame->Exit();
    conn().execute("update turnierklassen set finale = 'F'");
    platform::ScriptedMessages msgs;
    frame->InitStatus(nullptr);
    EXPECT_TRUE(msgs.contains(MessageKind::Error,
                              QString::fromUtf8("Bei diesem Bewerb wurden noch keine Klassen für das Finale definiert!")));
    EXPECT_EQ(frame->QTeilnehmer(), nullptr);
    EXPECT_EQ(frame->JvDBSearchComboBoxTURNIERKLASSEN->count(), 0);
    // Without a finalists query the shot button must do nothing; a started reader would have no
    // list to store into.
    frame->SpeedButtonS[1]->click();
    EXPECT_EQ(reader.count, 0);
}

TEST_F(FinaleFrameTest, TheShootOffDialog) {
    GermanNumbers german;
    for (int id : {12, 14, 15}) SetStechen(dm(), 1, id, true);
    // 12 and 14 end equal; the shoot-off decides.
    conn().execute("update finale set r1 = 10.0 where teilnehmer_id = 12");
    // 12 has 389 + 10 and 14 has 387 + 12, so both stand at 399 before the shoot-off.
    conn().execute("update finale set r1 = 12.0 where teilnehmer_id = 14");
    for (int id : {12, 14}) FinaleBerechnen(1, id);
    readerFill = [](SchussArray& s) {
        s[1] = {8.0, 1, 1, 11, false, true};
        s[2] = {9.0, 2, 2, 12, false, true};
        s[3] = {7.0, 3, 3, 13, false, true};
    };
    // Installed before the click further down, because that click does not return until the dialog
    // is closed. The body runs while the dialog is open and must close it at the end.
    testsupport::whenModal<TfrmStechen>([this](TfrmStechen* d) {
        EXPECT_EQ(d->QTeilnehmer()->RecordCount(), 3);
        d->SpeedButtonS[1]->click();
        EXPECT_DOUBLE_EQ(finale(12, "st1").toDouble(), 8.0);
        EXPECT_DOUBLE_EQ(finale(14, "st1").toDouble(), 9.0);
        EXPECT_TRUE(finale(12, "t1").isNull() || finale(12, "t1").toDouble() == 0);
        EXPECT_EQ(count("select count(*) from schuss_log"), 0);
        // Typed into ST3 (grid column 6).
        d->QTeilnehmer()->Locate("TEILNEHMER_ID", 15);
        // The current cell decides which finalist and which shot the prompt is for, so row and
        // column are set right before the button is pressed.
        d->DBGridSTECHEN->setCurrentIndex(d->DBGridSTECHEN->model()->index(d->QTeilnehmer()->RecNo() - 1, 6));
        platform::ScriptedMessages msgs;
        msgs.answerText("10,4");
        d->SpeedButton3->click();
        EXPECT_DOUBLE_EQ(finale(15, "st3").toDouble(), 10.4);
        // The row is looked up anew because storing a value may have reloaded the list.
        d->QTeilnehmer()->Locate("TEILNEHMER_ID", 15);
        d->DBGridSTECHEN->setCurrentIndex(d->DBGridSTECHEN->model()->index(d->QTeilnehmer()->RecNo() - 1, 6));
        msgs.answerText("-1");
        QTest::keyClick(d->DBGridSTECHEN, Qt::Key_Return); // as the button, and the dialog stays open
        EXPECT_TRUE(d->isVisible());
        EXPECT_DOUBLE_EQ(finale(15, "st3").toDouble(), 10.4);
        EXPECT_TRUE(msgs.contains(MessageKind::Error, QString::fromUtf8("Der Ringwert muß zwischen 0 un 10,9 liegen!")));
        // Not while the participant table is being edited.
        dm().TTeilnehmer.Edit();
        d->close();
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(msgs.contains(MessageKind::Information, "Die Datenbank ist noch in Bearbeitung!"));
        // Ends the edit, since the dialog refuses to close while it lasts and the test would then
        // never get past the click.
        dm().TTeilnehmer.Cancel();
        d->ButtonCLOSE->click();
    });
    frame->ButtonSTECHEN->click();
    EXPECT_EQ(dm().TFinale.IndexFieldNames(), "BEWERB_ID;TEILNEHMER_ID");
    // 14 shot 9.0 and 12 shot 8.0 in the shoot-off, so 14 moves ahead at equal totals despite the
    // lower qualification rank.
    EXPECT_LT(finale(14, "rang_neu").toInt(), finale(12, "rang_neu").toInt());
}

TEST_F(FinaleFrameTest, AtTheMainWindowsSmallestSizeNoButtonIsCutAndNothingOverlaps) {
    // The frame area of a 1024 x 768 main window.
    QWidget host;
    (new QVBoxLayout(&host))->addWidget(frame.get());
    // Declared after the host and so destroyed before it, also when an assertion ends the test
    // early. Without it the host would delete the frame as its child and the fixture would delete
    // it a second time.
    struct Unhost {
        QWidget* f;
        ~Unhost() { f->setParent(nullptr); }
    } unhost{frame.get()};  // the fixture owns the frame
    // An explicit minimum keeps the layout from imposing its own, which could make the host larger
    // than the size under test.
    host.setMinimumSize(808, 690);
    host.resize(808, 690);
    host.show();
    QCoreApplication::processEvents();
    QList<QWidget*> controls;
    // Only direct children are taken, because geometry is relative to the parent and can be
    // compared only between siblings.
    for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                               qobject_cast<QLabel*>(w)))
            controls << w;
    // Guards against an empty or nearly empty list, with which the loops below would pass without
    // checking anything.
    ASSERT_GE(controls.size(), 18);
    for (QWidget* w : controls) {
        if (qobject_cast<QAbstractButton*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        }
        for (QWidget* other : controls) {
            if (other != w) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << w->objectName().toStdString() << " / " << other->objectName().toStdString();
            }
        }
    }
}
