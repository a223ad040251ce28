/*
 * Drives the pistol result dialog, the frame that opens it, the hand entry and the printed sheet,
 * and checks the outcome in the database. Results writes two events with classes of different
 * length; zeige then picks one participant's result and shows the dialog for it. Shots go in as
 * key presses and are saved or printed by button clicks. stored reads durchgang3 by SQL and so
 * shows what has been written, while d() gives the dataset row with its pending edits. Sheet adds
 * honour targets and keeps what the print preview showed.
 */
#include "PistolFixture.h"

#include "BehindTheBox.h"

#include "PageInspector.h"
#include "competitions/pistol/FramePistolenAuswerten.h"
#include "competitions/pistol/PistolenAuswerten.h"
#include "competitions/pistol/PistolenErgebnis.h"
#include "competitions/pistol/ReportPistolenSchussblatt.h"
#include "core/datamodule/config.h"
#include "data/Dataset.h"
#include "report/Elements.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Event 1 "Pokal SGKP" with classes of 60 (1), 40 (2) and 30 shots (3),
// event 2 "Pokal FP"; round 1; participant 12 in class 2 (target 7),
// participant 13 in class 3 (target 5), participant 14 in class 1 (target 5).
class Results : public PistolDb {
protected:
    void SetUp() override {
        PistolDb::SetUp();
        bewerb(1);
        event(1, 1, "Pokal SGKP");
        event(1, 2, "Pokal FP", "FP");
        klasse(1, 1, 1, 101, 60);
        klasse(1, 1, 2, 102, 40);
        klasse(1, 1, 3, 103, 30);
        klasse(1, 2, 1, 101, 60);
        runde(1, 1);
        teilnehmer(1, 12, "Maier", "Anna");
        teilnehmer(1, 13, "Berger", "Paul");
        teilnehmer(1, 14, "Zorn", "Eva");
        eintrag(1, 1, 12, 2);
        eintrag(1, 1, 13, 3);
        eintrag(1, 1, 14, 1);
        eintrag(1, 2, 12, 1);
        // The last two numbers are the target range. Participants 13 (5 to 5) and 14 (5 to 6) both
        // start on target 5, which the search test needs for its ambiguous case.
        rundeneintrag(1, 1, 1, 12, {}, 7, 7);
        rundeneintrag(1, 1, 1, 13, {}, 5, 5);
        rundeneintrag(1, 1, 1, 14, {}, 5, 6);
        rundeneintrag(1, 2, 1, 12, {}, 9, 9);
        oeffne(1);
    }
    // The dialog goes first, while the data module and configuration it works with still exist.
    void TearDown() override {
        dlg.reset();
        PistolDb::TearDown();
    }
    // The result row is set up before the dialog is built on it. A second call destroys the
    // previous dialog when dlg is reassigned, so a reference returned earlier must not be used
    // after it.
    TfrmPistolenAuswerten& zeige(int t, int p = 1) {
        PistolenErgebnisZeile(dm(), 1, p, 1, t);
        dlg = std::make_unique<TfrmPistolenAuswerten>();
        dlg->show();
        dlg->FormShow(p == 1 ? "Pokal SGKP" : "Pokal FP", "Runde 1");
        return *dlg;
    }
    // Real key events pass through the field's validator and edit signals, which setText would
    // partly bypass. Selecting the old text first makes the typed text replace it.
    static void tippe(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // Every shot 1..n gets the ring.
    void schuesse(int n, const QString& ring) {
        for (int i = 1; i <= n; ++i)
            tippe(dlg->EditR[size_t(i)], ring);
    }
    // The column name is joined into the statement because SQL parameters can stand for values but
    // not for names.
    QVariant stored(int t, const QString& column, int p = 1) {
        return conn().selectValue("select " + column +
                                      " from durchgang3 where bewerb_id = 1 and pistolenbewerb_id = :P "
                                      "and unterbewerb_id = 1 and teilnehmer_id = :T",
                                  {{"P", p}, {"T", t}});
    }
    data::Dataset& d() { return dm().TDurchgang3; }
    std::unique_ptr<TfrmPistolenAuswerten> dlg;
};

} // namespace

TEST_F(Results, TheSearchFindsTheRoundEntryOfTheTypedNumbers) {
    data::Dataset& mt = dm().TPistolenMannschaftTeilnehmer;
    using S = PistolenSuche;
    EXPECT_EQ(LocatePistolenRundeneintrag(dm(), 1, 1, 1, "12", "5"), S::NichtGefunden) << "12 shoots on 7";
    EXPECT_EQ(LocatePistolenRundeneintrag(dm(), 1, 1, 1, "12", "7"), S::Gefunden);
    EXPECT_EQ(mt.FieldByName("TEILNEHMER_ID").AsInteger(), 12);
    // An empty number leaves that criterion out, so the target alone decides here; above, both had
    // to fit.
    ASSERT_EQ(LocatePistolenRundeneintrag(dm(), 1, 1, 1, "", "5"), S::Gefunden);
    EXPECT_EQ(mt.FieldByName("TEILNEHMER_ID").AsInteger(), 13) << "the first of two on target 5";
    EXPECT_EQ(LocatePistolenRundeneintrag(dm(), 1, 1, 1, "14", ""), S::Gefunden);
    EXPECT_EQ(mt.FieldByName("TEILNEHMER_ID").AsInteger(), 14);
    EXPECT_EQ(LocatePistolenRundeneintrag(dm(), 1, 1, 1, "99", ""), S::NichtGefunden);

    platform::ScriptedMessages msgs;
    // With both fields empty the search reports twice, first the invalid input and then the
    // shooter not found, and the order is checked too.
    EXPECT_FALSE(SuchePistolenSchuetze(dm(), 1, 1, 1, "", ""));
    EXPECT_EQ(msgs.texts(), (QStringList{"Sie haben keinen gültigen Wert eingegeben!",
                                         "Der gesuchte Schütze wurde nicht gefunden!"}));
}

TEST_F(Results, TheFrameStoresAnEmptyResultBeforeTheDialogOpens) {
    TfrmFramePistolenAuswerten frame;
    frame.show();
    frame.InitStatus(nullptr);
    ASSERT_EQ(frame.ComboBoxBEWERB->currentText(), "Pokal FP") << "events by name";
    // Sorted by name, "Pokal FP" is index 0 and "Pokal SGKP" index 1, although their ids run the
    // other way.
    frame.ComboBoxBEWERB->setCurrentIndex(1);
    ASSERT_EQ(frame.QTeilnehmer()->RecordCount(), 3);
    ASSERT_TRUE(frame.QTeilnehmer()->Locate("TEILNEHMER_ID", 13));
    EXPECT_EQ(frame.QTeilnehmer()->FieldByName("SCHEIBE_VON").AsInteger(), 5);
    frame.EditSCHUETZEN_NR->setText("13");
    frame.EditSCHEIBEN_NUMMER->clear();
    // Starts at -1 so that a dialog that did not open can be told from one that opened without a
    // stored row.
    int rows = -1;
    // Registered before the click, because the click does not return until the modal dialog is
    // closed. Counting inside the callback proves that the row exists while the dialog is still
    // open.
    testsupport::whenModal<TfrmPistolenAuswerten>([&](TfrmPistolenAuswerten* w) {
        rows = count("select count(*) from durchgang3 where teilnehmer_id = 13 and pistolenbewerb_id = 1");
        EXPECT_EQ(w->LabelBEWERB->text(), "Pokal SGKP");
        EXPECT_EQ(w->LabelSCHEIBE->text(), "5-5");
        w->BitBtnSCHLIESSEN->click();
    });
    frame.BitBtnAUSWERTEN->click();
    EXPECT_EQ(rows, 1);
    frame.Exit();
}

TEST_F(Results, ShotsBeyondTheClassAreClearedAndTheTotalsFollowWhatStays) {
    TfrmPistolenAuswerten& w = zeige(12); // 40 shots although the event's first class has 60
    EXPECT_EQ(w.Schuss(), 40);
    // Types 20 shots more than the class has. What stays is 40 times 9, so both summe40 and
    // summe60 come to 360.
    schuesse(60, "9");
    // The half-series fields count from 1 with half A at 2 * s - 1, so series 6 gives index 11.
    // The class ends after series 4, so this count must be cleared as well.
    tippe(w.EditIZ[11], "2"); // series 6, half A
    w.BitBtnSPEICHERN->click();
    EXPECT_EQ(stored(12, "r41").toDouble(), 0);
    EXPECT_EQ(stored(12, "r60").toDouble(), 0);
    EXPECT_EQ(stored(12, "summe40").toDouble(), 360);
    EXPECT_EQ(stored(12, "summe60").toDouble(), 360);
    for (const char* c : {"summe5", "summe6", "summe5a", "summe6b", "anz_iz_summe6a", "anz_iz"})
        EXPECT_EQ(stored(12, c).toDouble(), 0) << c;
    // Saving puts the row straight back into edit, so typing can go on without reopening the
    // dialog.
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    w.BitBtnSCHLIESSEN->click();

    TfrmPistolenAuswerten& w30 = zeige(13);
    schuesse(30, "9");
    // Five tens past the end of a 30-shot class would add 50. The totals must stay at 30 times 9 =
    // 270, and none of these tens may be counted in anz10.
    for (int n = 31; n <= 35; ++n)
        tippe(w30.EditR[size_t(n)], "10");
    w30.BitBtnSPEICHERN->click();
    for (const char* c : {"summe30", "summe40", "summe60"})
        EXPECT_EQ(stored(13, c).toDouble(), 270) << c;
    EXPECT_EQ(stored(13, "anz10").toInt(), 0);
    EXPECT_EQ(stored(13, "anz9").toInt(), 30);
}

TEST_F(Results, TheHandEntryOffersTheClassSeriesAndWritesTheTypedTotals) {
    TfrmPistolenAuswerten& w = zeige(13); // 30 shots
    TfrmPistolenHandeingabe hand(w.Schuss(), &w);
    hand.show();
    hand.FormShow();
    // 30 shots are three series of ten, so the first halves at index 1, 3 and 5 are enabled and
    // those at 7, 9 and 11 are not.
    for (int s = 1; s <= 6; ++s)
        EXPECT_EQ(hand.EditHALB[size_t(2 * s - 1)]->isEnabled(), s <= 3) << s;
    {
        platform::ScriptedMessages msgs;
        // Just above the range, just below it, empty and not a number: each of the four is refused
        // with the same message.
        for (const char* bad : {"51", "-1", "", "x"}) {
            hand.EditHALB[1]->setText(QString::fromLatin1(bad));
            EXPECT_FALSE(hand.HalbExit(hand.EditHALB[1])) << bad;
        }
        EXPECT_EQ(msgs.texts().count("Der Wertebereich liegt zwischen 0 und 50"), 4);
        // 50 is five shots of 10 and still belongs to the range.
        hand.EditHALB[1]->setText("50");
        EXPECT_TRUE(hand.HalbExit(hand.EditHALB[1]));
    }
    // The halves pair up to the same series total: 45 + 44, 46 + 43 and 47 + 42 are 89 each. Two
    // series make 178 and three make 267, and the longer totals repeat the 267.
    const int halves[] = {45, 44, 46, 43, 47, 42};
    for (int i = 0; i < 6; ++i)
        hand.EditHALB[size_t(i + 1)]->setText(QString::number(halves[i]));
    hand.BitBtnOKClick();
    // Recalculating right after the hand entry must not replace the typed totals by sums over
    // empty shot fields.
    w.Berechnen();
    w.BitBtnSPEICHERN->click();
    for (int s = 1; s <= 3; ++s)
        EXPECT_EQ(stored(13, QString("summe%1").arg(s)).toDouble(), 89) << s;
    EXPECT_EQ(stored(13, "summe20").toDouble(), 178);
    for (const char* c : {"summe30", "summe40", "summe60"})
        EXPECT_EQ(stored(13, c).toDouble(), 267) << c;
    // The hand entry writes totals without inventing shots, so the ring column stays null.
    EXPECT_TRUE(stored(13, "r1").isNull());

    w.BitBtnBERECHNEN->click();
    EXPECT_EQ(d().FieldByName("SUMME60").AsFloat(), 267) << "no shots: the typed totals stay";
    tippe(w.EditR[1], "8");
    w.Berechnen();
    EXPECT_EQ(d().FieldByName("SUMME60").AsFloat(), 8) << "one shot: the totals follow the shots";
}

TEST_F(Results, ClearingAsksOnlyForAResultAndEmptiesEverySum) {
    TfrmPistolenAuswerten& w = zeige(13);
    {
        platform::ScriptedMessages msgs;
        w.BitBtnLOESCHEN->click();
        EXPECT_TRUE(msgs.shown().isEmpty()) << "a total of 0 is cleared without a question";
    }
    schuesse(30, "9");
    // Overtypes the first 15 nines: 15 times 10 plus 15 times 9 is 285.
    schuesse(15, "10"); // 285
    tippe(w.EditSTOERUNG, "1");
    w.BitBtnSPEICHERN->click();
    EXPECT_EQ(stored(13, "summe60").toDouble(), 285);
    {
        platform::ScriptedMessages msgs;
        // No answer has been scripted yet, so the question counts as declined and the stored total
        // must survive.
        w.BitBtnLOESCHEN->click(); // No
        EXPECT_TRUE(msgs.contains(platform::MessageKind::Question,
                                  "Möchten Sie die bereits eingelesenen Daten löschen?"));
        EXPECT_EQ(stored(13, "summe60").toDouble(), 285);
        msgs.answer(platform::Answer::Yes);
        w.BitBtnLOESCHEN->click();
    }
    EXPECT_EQ(stored(13, "r1").toDouble(), 0);
    EXPECT_EQ(stored(13, "anz9").toInt(), 0);
    for (const char* c : {"summe1", "summe1a", "summe30", "summe60", "anz_iz", "anz_iz_summe1a", "stoerung"})
        EXPECT_TRUE(stored(13, c).isNull()) << c;
}

TEST_F(Results, TheAverageTheShotLogButtonAndTheTensKey) {
    // Set before the dialog is shown, so that the key is already configured when the dialog
    // starts.
    ZelvoConfig->SetZehner("+");
    TfrmPistolenAuswerten& w = zeige(13);
    EXPECT_FALSE(w.SpeedButtonSCHUSSPROTOKOLL->isEnabled());
    w.EditR[1]->setFocus();
    w.EditR[1]->selectAll();
    // The plus sign is no ring value itself; the dialog has to turn the key press into the text
    // 10.
    QTest::keyClick(w.EditR[1], '+');
    EXPECT_EQ(w.EditR[1]->text(), "10");
    schuesse(30, "9");
    schuesse(15, "10"); // 285
    w.Berechnen();
    // 285 rings over the 30 shots of the class are 9.5, written with the German comma.
    EXPECT_EQ(w.LabelSCHNITT->text(), "9,5");
    w.BitBtnSPEICHERN->click();
    // Changes a shot that is already stored and saves again; after that the button for the shot
    // log is enabled.
    tippe(w.EditR[3], "7");
    w.BitBtnSPEICHERN->click();
    EXPECT_TRUE(w.SpeedButtonSCHUSSPROTOKOLL->isEnabled());
    w.BitBtnSCHLIESSEN->click();
    // Participant 12 is also entered in event 2, where he has a separate result that the changes
    // above do not touch.
    TfrmPistolenAuswerten& fp = zeige(12, 2);
    EXPECT_FALSE(fp.SpeedButtonSCHUSSPROTOKOLL->isEnabled()) << "his result in the other event";
}

TEST_F(Results, TheCloseBoxCancelsWhatIsPending) {
    TfrmPistolenAuswerten& w = zeige(13);
    tippe(w.EditR[1], "9");
    // Closes the window without the save button, so the typed 9 must be dropped and the dataset
    // must leave edit.
    w.close();
    EXPECT_EQ(d().State(), data::DatasetState::Browse);
    EXPECT_EQ(stored(13, "r1").toDouble(), 0);
}

// Another station deleted the row while it was typed: the post finds it
// gone and the data layer makes its neighbour (participant 13) current. One
// box says so, the form behind it shows none of the neighbour's rings, and
// the dialog closes without a key press reaching any row.
TEST_F(Results, ARowThatIsGoneGivesOneMessageShowsNoOtherRowAndClosesTheDialog) {
    // The neighbour gets a ring of 7, so any of his values shown in the dialog, or a key press
    // written to his row, can be recognised.
    testsupport::insertRow(conn(), "durchgang3",
                           {{"bewerb_id", 1},
                            {"pistolenbewerb_id", 1},
                            {"unterbewerb_id", 1},
                            {"teilnehmer_id", 13},
                            {"r1", 7},
                            {"summe60", 7}});
    TfrmPistolenAuswerten& w = zeige(12);
    // Deleted over another connection after the dialog has loaded the row, so this station learns
    // of it when it saves.
    andereStation()->execute("delete from durchgang3 where teilnehmer_id = 12");
    BehindTheBox messages(w);
    tippe(w.EditR[1], "9");
    w.BitBtnSPEICHERN->click();
    // Delivers events still queued in Qt, so that a close which was merely posted has taken place
    // before the checks.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_TRUE(messages.shown().first().text.contains("nicht mehr vorhanden"));
    // filled holds the fields that had content while the box was up; an empty list means that the
    // neighbour's 7 was not visible behind it.
    EXPECT_TRUE(messages.filled.first().isEmpty()) << messages.filled.first().join(" ").toStdString();
    EXPECT_FALSE(w.isVisible());
    EXPECT_NE(d().State(), data::DatasetState::Edit);
    EXPECT_EQ(count("select count(*) from durchgang3 where teilnehmer_id = 12"), 0);
    EXPECT_EQ(stored(13, "r1").toDouble(), 7.0);
}

namespace {

// Adds printing to the dialog tests. The contents of the sheet are copied into members while the
// preview is open, so a test can check them after drucke has returned.
class Sheet : public Results {
protected:
    // Prints the participant's sheet; its page and texts are kept.
    void drucke(TfrmPistolenAuswerten& w) {
        // Must be registered before the print button is clicked, since the preview blocks inside
        // that click. Rejecting it at the end lets the click return.
        testsupport::whenModal<report::PreviewDialog>([&](report::PreviewDialog* preview) {
            TfrmReportPistolenSchussblatt* s = w.Schussblatt();
            EXPECT_NE(s, nullptr);
            if (s) {
                page = inspectPage(s->RLReport().prepared(), 0);
                schnitt = s->RLLabelSCHNITT->printedText();
                zeilen56 = s->Zeilen56Sichtbar();
                // The lines are appended, so a second drucke in one test would add to those of the
                // first.
                for (const auto& e : s->Ehrenzeilen)
                    ehren << QStringList{e.titel->printedText(), e.teiler1->printedText(),
                                         e.teiler2->printedText(), e.gleich->printedText(),
                                         e.summe->printedText()};
            }
            preview->reject();
        });
        w.BitBtnDRUCKEN->click();
    }
    void ehrenbewerb(int id, int wertArt, const QString& titel) {
        conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                       "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                       "ehren_anzahl_gesamt, faktor_pistole) values (1, :E, :N, 1, 1, 1, :ART, '+', 1, 2, 1)",
                       {{"E", id}, {"N", titel}, {"ART", wertArt}});
    }
    void ehrenschuesse(int ehrenbewerbId, int teilnehmerId, QList<double> teiler) {
        // Shot numbers start at 1 on each call, so the shots of one participant on one honour
        // target belong in a single call.
        int nr = 0;
        for (double t : teiler)
            conn().execute(
                "insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r, t, x, y) "
                "values (1, :E, :TN, :N, 10, :T, 1, 1)",
                {{"E", ehrenbewerbId}, {"TN", teilnehmerId}, {"N", ++nr}, {"T", t}});
    }
    InspectedPage page;
    QString schnitt;
    // Starts as true, so the expected false can come only from the sheet itself.
    bool zeilen56 = true;
    QList<QStringList> ehren;
};

} // namespace

TEST_F(Sheet, TheHeadTheAverageTheHonourLinesAndRowsFiveAndSix) {
    ZelvoConfig->SetJahrgang(true);
    // The preview has to be switched on, because drucke reads the sheet from inside the preview
    // dialog.
    ZelvoConfig->SetVorschau(true);
    // Value type 2 prints a sum, here 15.2 + 30.0 = 45.2, while type 1 leaves both the equals sign
    // and the sum empty.
    ehrenbewerb(1, 2, "Ehrenscheibe");
    ehrenbewerb(2, 1, "Meisterscheibe");
    ehrenschuesse(1, 13, {15.2, 30.0});
    ehrenschuesse(2, 13, {20.0});
    TfrmPistolenAuswerten& w = zeige(13); // 30 shots
    schuesse(30, "9");
    schuesse(15, "10"); // 285
    drucke(w);
    EXPECT_TRUE(page.contains("Runde 1 01.03.2024 - 02.03.2024"));
    EXPECT_TRUE(page.contains("Bewerb: Pokal SGKP"));
    EXPECT_TRUE(page.contains("Berger Paul 1990"));
    // The same average as in the dialog, but the sheet prints two decimals: 9,50 instead of 9,5.
    EXPECT_EQ(schnitt, "9,50");
    EXPECT_FALSE(zeilen56);
    // The sheet has three honour lines although two honour targets exist; the unused one is
    // printed blank.
    ASSERT_EQ(ehren.size(), 3);
    EXPECT_EQ(ehren[0], (QStringList{"Ehrenscheibe", "15,2", "30,0", "=", "45,2"}));
    EXPECT_EQ(ehren[1][3], "") << "type 1: no sum, no =";
    EXPECT_EQ(ehren[1][4], "");
    EXPECT_EQ(ehren[2], (QStringList{"", "", "", "", ""})) << "no honour target 3";
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    EXPECT_EQ(d().RecordCount(), count("select count(*) from durchgang3")) << "the filter is back";
    // The save button was not clicked in this test, so the 285 can have reached the table only
    // through printing.
    EXPECT_EQ(stored(13, "summe60").toDouble(), 285) << "printing stores the row";
}
