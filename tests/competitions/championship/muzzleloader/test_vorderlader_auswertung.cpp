/*
 * Tests entering, saving, clearing and printing the result of one muzzle-loader participant. The
 * first group calls the plain functions that spread a typed total over the shots, read that total
 * and format averages. The second group stores a competition, and in most cases a result row,
 * opens the real dialog with zeige() and works it by keys and clicks. There wert() reads the
 * dataset row with its unsaved edits, while stored() is asked for what has been saved. Message
 * answers and preview handlers have to be set up before the click that needs them.
 */
#include "ChampionshipFixture.h"

#include "competitions/championship/muzzleloader/ReportVorderladerSchussblatt.h"
#include "competitions/championship/muzzleloader/VorderladerAuswertung.h"
#include "competitions/championship/muzzleloader/VorderladerErgebnis.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "report/Elements.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using platform::Answer;
using platform::MessageKind;
using testsupport::whenModal;

namespace {

// The dialog's wording, given as UTF-8 because of the umlauts. When a message text changes in the
// dialog, it has to change here too.
const QString kFrage = QString::fromUtf8("Möchten Sie die bereits eingelesenen Daten löschen?");
const QString kUngueltig = QString::fromUtf8("Die Seriensumme ist ungültig!");

class VorderladerAuswertungTest : public ChampionshipDb {
protected:
    // A muzzle-loader competition with a class of `schuss` shots and participant 2.
    void standard(int schuss = 10) {
        bewerb(1, "A", 0, "F", 12, "Vorderlader-Meisterschaft");
        klasse(1, 1, schuss);
        teilnehmer(1, 2, 1);
    }
    // A stored result: these rings on shots 1 to 10, x 1.5, y -2.5, Teiler 30 + n.
    void ergebnis10(const QList<double>& rings) {
        // Column names and values are built in two strings that must stay in step. The three
        // totals get the same sum, and schlecker gets 31, the Teiler of shot 1.
        QString cols = "bewerb_id, teilnehmer_id, summe1, summe40, summe60, schlecker, anz10, anz9, anz8";
        double summe = 0;
        // Indexed by the cut ring value, so rings must lie from 0 to below 11. A 9.8 adds 9 to the
        // sum and counts as a nine.
        int anz[11] = {};
        for (double r : rings) {
            summe += std::trunc(r);
            ++anz[int(std::trunc(r))];
        }
        QString vals = QString("1, 2, %1, %1, %1, 31, %2, %3, %4").arg(summe).arg(anz[10]).arg(anz[9]).arg(anz[8]);
        // The row has room for 60 shots; those beyond the given rings are written as 0 instead of
        // being left null.
        for (int n = 1; n <= 60; ++n) {
            const bool shot = n <= rings.size();
            cols += QString(", r%1, x%1, y%1, t%1").arg(n);
            vals += shot ? QString(", %1, 1.5, -2.5, %2").arg(rings[n - 1]).arg(30 + n) : QString(", 0, 0, 0, 0");
        }
        conn().execute("insert into durchgang (" + cols + ") values (" + vals + ")");
    }
    TfrmVorderladerAuswertung& zeige() {
        oeffne(1, 2);
        // The assignment destroys the dialog of an earlier call once the new one is built, so a
        // reference returned before is dead from here on.
        dlg = std::make_unique<TfrmVorderladerAuswertung>();
        dlg->show();
        return *dlg;
    }
    // Closes the sheet's preview when it appears, after looking at the sheet.
    void beimVorschau(std::function<void(TfrmReportVorderladerSchussblatt&)> look = {}) {
        // Armed before the print click, since the preview is modal and the click returns after it
        // is closed. `look` is copied because it runs when this function has long returned.
        whenModal<report::PreviewDialog>([this, look](report::PreviewDialog* preview) {
            if (look) {
                TfrmReportVorderladerSchussblatt* sheet = dlg->Schussblatt();
                EXPECT_NE(sheet, nullptr);
                if (sheet) look(*sheet);
            }
            // Without this the print click would wait for a user.
            preview->reject();
        });
    }
    data::Dataset& d() { return dm().TDurchgang; }
    // Reads the current dataset row, so a ring just typed shows here before it is saved.
    double wert(const QString& field) { return d().FieldByName(field).AsFloat(); }
    // Typed as a user does and the cell left with the tab key, so what is typed reaches the row.
    static void tippe(QLineEdit* cell, const QString& text) {
        cell->setFocus();
        // The selection makes the typed text replace the old value: 7 over 9 gives 7, not 97.
        cell->selectAll();
        QTest::keyClicks(cell, text);
        verlasse(cell);
    }
    static void verlasse(QWidget* cell) {
        // The event goes straight to the cell and is handled before sendEvent returns; the
        // application's focus is not moved by it.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(cell, &out);
    }

    // Kept in the fixture because the preview handler reaches the sheet through it.
    std::unique_ptr<TfrmVorderladerAuswertung> dlg;
};

// 2 x 10 + 3 x 9 + 5 x 8 = 87, so ten shots average 8.7.
const QList<double> k87 = {10, 10, 9, 9, 9, 8, 8, 8, 8, 8};

} // namespace

TEST(VorderladerErgebnis, SeriesTotalSpreadOverTheShots) {
    using E = SerienSummeErgebnis;
    // The limit is ten rings per shot. 57 over ten shots gives five tens, a 7 and four zeros; 101
    // is above 100 and refused, and so is a negative total. With no shots the limit is 0, so 5 is
    // refused, but a total of 0 is still Nichts and not an error.
    struct Case {
        int summe, schuss;
        E ergebnis;
        QList<int> rings;
    } cases[] = {
        {100, 10, E::Verteilt, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
        {95, 10, E::Verteilt, {10, 10, 10, 10, 10, 10, 10, 10, 10, 5}},
        {57, 10, E::Verteilt, {10, 10, 10, 10, 10, 7, 0, 0, 0, 0}},
        {3, 5, E::Verteilt, {3, 0, 0, 0, 0}},
        {20, 2, E::Verteilt, {10, 10}},
        {101, 10, E::Ungueltig, {}},
        {-5, 10, E::Ungueltig, {}},
        {0, 10, E::Nichts, {}},
        {5, 0, E::Ungueltig, {}},
        {0, 0, E::Nichts, {}},
    };
    for (const Case& c : cases) {
        // Starts with a foreign value, so the function has to empty the list even when it refuses
        // the total.
        QList<int> rings{99};
        EXPECT_EQ(VerteileSerienSumme(c.summe, c.schuss, rings), c.ergebnis) << c.summe << "/" << c.schuss;
        EXPECT_EQ(rings, c.rings) << c.summe << "/" << c.schuss;
    }
}

TEST(VorderladerErgebnis, TypedTotalIsAWholeNumberOrZero) {
    // Blanks around the number are dropped. A decimal part, an exponent or letters turn the whole
    // text into 0 rather than into its leading digits: "95,5" is 0, not 95, and
    // VerteileSerienSumme then has nothing to do.
    const std::pair<const char*, int> cases[] = {{"95", 95}, {" 57 ", 57}, {"-5", -5}, {"95,5", 0},
                                                 {"95.5", 0}, {"", 0},      {"abc", 0}, {"1e2", 0}};
    for (const auto& [text, value] : cases) EXPECT_EQ(SerienSummeWert(text), value) << text;
}

TEST(VorderladerErgebnis, AveragesOfDialogAndSheet) {
    // The expected texts have a decimal comma, so this has to live until the last comparison.
    GermanNumbers german;
    EXPECT_EQ(VorderladerSchnittDialog(87, 10), "8,7");
    EXPECT_EQ(VorderladerSchnittBlatt(87, 10), "8,70");
    EXPECT_EQ(VorderladerSchnittDialog(95, 10), "9,5");
    EXPECT_EQ(VorderladerSchnittBlatt(100, 10), "10,00");
    EXPECT_EQ(VorderladerSchnittBlatt(5, 10), "0,50");
    // With 0 shots there is no average; the text stays empty instead of dividing by 0.
    EXPECT_EQ(VorderladerSchnittDialog(87, 0), "");
    EXPECT_EQ(VorderladerSchnittBlatt(87, 0), "");
}

// A typed total writes new rings but keeps Teiler and position of the shots. Retyping a single
// ring behaves differently and sets them to 0 for that shot.
TEST_F(VorderladerAuswertungTest, SeriesTotalsFillTheRingsAndLeavePositionsAndTeilers) {
    standard();
    ergebnis10(k87);
    TfrmVorderladerAuswertung& f = zeige();
    platform::ScriptedMessages msgs;
    msgs.answerText("57");
    f.SpeedButtonHAND->click();
    ASSERT_EQ(msgs.prompts(), QStringList{"Summe:"});
    // 57 = 5 x 10 + 7, and the four shots left over get 0.
    const int erwartet[] = {10, 10, 10, 10, 10, 7, 0, 0, 0, 0};
    for (int n = 1; n <= 10; ++n) {
        EXPECT_DOUBLE_EQ(wert(QString("R%1").arg(n)), erwartet[n - 1]) << n;
        EXPECT_DOUBLE_EQ(wert(QString("T%1").arg(n)), 30 + n) << n;
        EXPECT_DOUBLE_EQ(wert(QString("X%1").arg(n)), 1.5) << n;
        EXPECT_DOUBLE_EQ(wert(QString("Y%1").arg(n)), -2.5) << n;
    }
    EXPECT_DOUBLE_EQ(wert("SUMME60"), 57);
    EXPECT_EQ(f.EditSCHNITT->text(), "5,7");
    // DBEdit is indexed by shot number, so 6 is the shot that got the remaining 7.
    EXPECT_EQ(f.DBEdit[6]->text(), "7");

    // Refused, not a number, cancelled: nothing changes.
    for (const char* text : std::initializer_list<const char*>{"101", "-5", "95,5", nullptr}) {
        msgs.clear();
        // For nullptr no answer is queued, which stands for a cancelled prompt.
        if (text) msgs.answerText(text);
        f.SpeedButtonHAND->click();
        // "95,5" reads as 0 and is passed over without a message; the error belongs to the two
        // totals outside the limit.
        const bool refused = text && (QString(text) == "101" || QString(text) == "-5");
        EXPECT_EQ(msgs.contains(MessageKind::Error, kUngueltig), refused) << (text ? text : "cancel");
        EXPECT_EQ(msgs.shown().size(), refused ? 1 : 0) << (text ? text : "cancel");
        EXPECT_DOUBLE_EQ(wert("R6"), 7) << (text ? text : "cancel");
        EXPECT_DOUBLE_EQ(wert("R1"), 10) << (text ? text : "cancel");
        EXPECT_DOUBLE_EQ(wert("SUMME60"), 57) << (text ? text : "cancel");
    }
}

TEST_F(VorderladerAuswertungTest, WithoutShotsEveryTotalButZeroIsRefusedAndNoAverageShows) {
    standard(0);
    ergebnis10(k87);
    TfrmVorderladerAuswertung& f = zeige();
    // The row does hold a total of 87; the average is empty because the class has no shots.
    EXPECT_EQ(f.EditSCHNITT->text(), "");
    platform::ScriptedMessages msgs;
    msgs.answerText("5");
    f.SpeedButtonHAND->click();
    EXPECT_TRUE(msgs.contains(MessageKind::Error, kUngueltig));
    msgs.clear();
    msgs.answerText("0");
    f.SpeedButtonHAND->click();
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_DOUBLE_EQ(wert("R1"), 10);
    // "x" cannot come from the sheet, so an empty text afterwards shows that the handler ran.
    QString schnitt = "x";
    beimVorschau([&](TfrmReportVorderladerSchussblatt& s) { schnitt = s.RLLabelSCHNITT->printedText(); });
    f.BitBtnDRUCKEN->click();
    EXPECT_EQ(schnitt, "");
    EXPECT_EQ(f.EditSCHNITT->text(), "");
}

// No result row exists yet, so the dialog creates one. It is saved on opening and then edited,
// which is why cancelling drops the edit but leaves the zero row in the database.
TEST_F(VorderladerAuswertungTest, FirstOpeningStoresAClearedRowAlsoWhenCancelled) {
    standard();
    TfrmVorderladerAuswertung& f = zeige();
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    EXPECT_EQ(f.DBEditABLAGE->text(), "0");
    f.BitBtnABBRECHEN->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(d().State(), data::DatasetState::Browse);
    QStringList zero;
    // Comparing with 0 also rules out null, because a comparison with null is not true in SQL. One
    // term that fails makes the count 0.
    for (int n = 1; n <= 10; ++n) zero << QString("r%1 = 0 and x%1 = 0 and y%1 = 0 and t%1 = 0").arg(n);
    EXPECT_EQ(count("select count(*) from durchgang where bewerb_id = 1 and teilnehmer_id = 2 and schlecker = 0 "
                    "and summe60 = 0 and " + zero.join(" and ")),
              1);
}

TEST_F(VorderladerAuswertungTest, ClearingAsksOnlyWhenThereIsATotal) {
    standard();
    ergebnis10(k87);
    TfrmVorderladerAuswertung& f = zeige();
    {
        platform::ScriptedMessages msgs;
        // After No, both the dataset and the database keep the result of 87.
        msgs.answer(Answer::No);
        f.BitBtnLoeschen->click();
        EXPECT_TRUE(msgs.contains(MessageKind::Question, kFrage));
        EXPECT_DOUBLE_EQ(wert("R1"), 10);
        EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 87);
    }
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::Yes);
    // Yes clears and saves in one step: the stored values are 0 although the save button is not
    // used.
    f.BitBtnLoeschen->click();
    EXPECT_TRUE(msgs.contains(MessageKind::Question, kFrage));
    for (int n = 1; n <= 10; ++n)
        for (const char* k : {"r", "x", "y", "t"})
            EXPECT_DOUBLE_EQ(stored(1, 2, QString("%1%2").arg(k).arg(n)).toDouble(), 0) << k << n;
    for (const char* col : {"anz10", "anz9", "anz8", "schlecker", "summe1", "summe40", "summe60"})
        EXPECT_DOUBLE_EQ(stored(1, 2, col).toDouble(), 0) << col;
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    EXPECT_EQ(f.DBEditSUMME60->text().toDouble(), 0);

    // Now the total is 0: cleared and saved without a question.
    msgs.clear();
    // The question depends on the total alone. The Ablage of 4 typed here is thrown away without
    // one.
    tippe(f.DBEditABLAGE, "4");
    f.BitBtnLoeschen->click();
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_DOUBLE_EQ(stored(1, 2, "t1").toDouble(), 0);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(VorderladerAuswertungTest, AverageInTheDialogAndOnTheSheetAndRingsCut) {
    standard();
    // The 9.8 counts as 9: 9 + 10 + 3 x 9 + 5 x 8 = 86, hence 8,6. Retyping shot 1 as 10 makes it
    // 87 and 8,7.
    ergebnis10({9.8, 10, 9, 9, 9, 8, 8, 8, 8, 8});
    ZelvoConfig->SetJahrgang(true);
    conn().execute("update schuetzen set zuname = 'Maier', geb_datum = :G where schuetzen_id = 2",
                   {{"G", QDateTime(QDate(1990, 5, 3), QTime())}});
    // Stays empty: printing this sheet writes no export file and no entry in report_log.
    const QTemporaryDir export_;
    ZelvoConfig->SetDatebExportPfad(export_.path());
    TfrmVorderladerAuswertung& f = zeige();
    EXPECT_EQ(f.EditSCHNITT->text(), "8,6");
    tippe(f.DBEdit[1], "10");
    f.BitBtnBERECHNEN->click();
    EXPECT_EQ(f.EditSCHNITT->text(), "8,7");

    // Filled by the handler while the sheet exists, and compared after the print click has
    // returned.
    QString schnitt, ring1, ring2, name, summe, mannschaft, scheiben;
    bool verein = false;
    beimVorschau([&](TfrmReportVorderladerSchussblatt& s) {
        schnitt = s.RLLabelSCHNITT->printedText();
        name = s.RLLabelNAME->printedText();
        mannschaft = s.RLLabelMANNSCHAFT->printedText();
        scheiben = s.RLLabelSCHEIBEN->printedText();
        verein = s.RLDBTextVEREIN->isVisible();
        ring1 = s.RLLabelR[1]->printedText();
        ring2 = s.RLLabelR[2]->printedText();
        // A missing band or element gives an empty text and a failed comparison instead of a null
        // access.
        auto* band = s.RLReport().band("RLBandSCHUESSE");
        auto* s40 = band ? band->elementAs<report::TextElement>("RLDBTextSUMME40") : nullptr;
        summe = s40 ? s40->printedText() : "";
    });
    f.BitBtnDRUCKEN->click();
    EXPECT_EQ(schnitt, "8,70");
    EXPECT_EQ(name, "Maier Anna 1990");
    EXPECT_EQ(mannschaft, "");
    EXPECT_EQ(scheiben, "7 - 8");
    EXPECT_TRUE(verein);
    EXPECT_EQ(ring1, "10");
    EXPECT_EQ(ring2, "10");
    EXPECT_EQ(summe, "87");
    EXPECT_EQ(count("select count(*) from report_log"), 0);
    EXPECT_TRUE(QDir(export_.path()).entryList(QDir::Files).isEmpty());
    // Printing saved the row and edits it again on the competition's rows.
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 87);
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    EXPECT_EQ(d().Filter(), "BEWERB_ID = :BEWERB_ID");
    for (QPushButton* b : {f.BitBtnBERECHNEN, f.BitBtnLoeschen, f.BitBtnSPEICHERN, f.BitBtnDRUCKEN, f.BitBtnABBRECHEN})
        EXPECT_TRUE(b->isEnabled());

    // A ring of 9.8 is cut on the sheet.
    conn().execute("update durchgang set r3 = 9.8");
    // Cancelling ends the edit of the row that was read before the update, so the next dialog
    // starts from the stored 9.8.
    f.BitBtnABBRECHEN->click();
    TfrmVorderladerAuswertung& g = zeige();
    QString ring3;
    beimVorschau([&](TfrmReportVorderladerSchussblatt& s) { ring3 = s.RLLabelR[3]->printedText(); });
    g.BitBtnDRUCKEN->click();
    EXPECT_EQ(ring3, "9");
}

TEST_F(VorderladerAuswertungTest, TeamAndClubOnlyWhenFound) {
    standard();
    conn().execute("insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id) "
                   "values (1, 3, 'Tell I', 1)");
    // Club 77 is not added, so the club text is hidden; team 3 was inserted above and is shown.
    conn().execute("update teilnehmer set mannschaft_id = 3, verein_id = 77");
    TfrmVorderladerAuswertung& f = zeige();
    EXPECT_FALSE(f.DBTextVEREIN->isVisible());
    EXPECT_TRUE(f.DBTextMANNSCHAFT->isVisible());
    EXPECT_EQ(f.DBTextMANNSCHAFT->text(), "Tell I");
    erwartePasstAuf1024(f);
    QString mannschaft;
    // Starts as true, so the false expected below has to come from the sheet.
    bool verein = true;
    beimVorschau([&](TfrmReportVorderladerSchussblatt& s) {
        mannschaft = s.RLLabelMANNSCHAFT->printedText();
        verein = s.RLDBTextVEREIN->isVisible();
    });
    f.BitBtnDRUCKEN->click();
    EXPECT_EQ(mannschaft, "Tell I");
    EXPECT_FALSE(verein);
}

TEST_F(VorderladerAuswertungTest, ARetypedShotIsAuditedOnSavingAndTheDialogStaysInEdit) {
    standard();
    ergebnis10(k87);
    TfrmVorderladerAuswertung& f = zeige();
    EXPECT_FALSE(f.SpeedButtonSCHUSSPROTOKOLL->isEnabled());
    // Retyping a ring sets Teiler and position of that shot to 0, as they belong to the old value;
    // the other shots keep theirs.
    tippe(f.DBEdit[3], "7");
    EXPECT_DOUBLE_EQ(wert("T3"), 0);
    EXPECT_DOUBLE_EQ(wert("X3"), 0);
    EXPECT_DOUBLE_EQ(wert("Y3"), 0);
    EXPECT_DOUBLE_EQ(wert("T1"), 31); // the "Ablage" stays
    f.BitBtnSPEICHERN->click();
    // One retyped shot gives one audit row. Shot 3 goes from 9 to 7, so the total falls from 87 to
    // 85.
    EXPECT_EQ(count("select count(*) from handeingabe"), 1);
    EXPECT_EQ(count("select schuss_nr from handeingabe"), 3);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r3").toDouble(), 7);
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 85);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    EXPECT_TRUE(f.SpeedButtonSCHUSSPROTOKOLL->isEnabled());
    QVariantList protokoll;
    // Registers a function under the dialog's name to catch the arguments the button passes.
    RegisterDialog("SchussProtokoll", [&](QWidget*, const QVariantList& args) {
        protokoll = args;
        return nullptr;
    });
    f.SpeedButtonSCHUSSPROTOKOLL->click();
    // Taken out again because the function refers to the local `protokoll`.
    RegisterDialog("SchussProtokoll", nullptr);
    EXPECT_EQ(protokoll, (QVariantList{1, 1, 2, 1}));

    // Typing shot 1 clears the "Ablage"; a total set by the dialog clears nothing.
    tippe(f.DBEditABLAGE, "12");
    // The Ablage cell edits the Teiler of shot 1, so both have to follow each other in either
    // direction.
    EXPECT_DOUBLE_EQ(wert("T1"), 12);
    tippe(f.DBEdit[1], "9");
    EXPECT_DOUBLE_EQ(wert("T1"), 0);
    EXPECT_EQ(f.DBEditABLAGE->text(), "0");
}

TEST_F(VorderladerAuswertungTest, TheTenKeyTypesTen) {
    standard();
    ergebnis10(k87);
    ZelvoConfig->SetZehner("+");
    TfrmVorderladerAuswertung& f = zeige();
    f.DBEdit[5]->setFocus();
    QTest::keyClick(f.DBEdit[5], '+');
    // One key press gives the full 10 while the cell still has the focus. Leaving the cell then
    // writes the ring and sets its Teiler to 0, as with digits.
    EXPECT_EQ(f.DBEdit[5]->text(), "10");
    verlasse(f.DBEdit[5]);
    EXPECT_DOUBLE_EQ(wert("R5"), 10);
    EXPECT_DOUBLE_EQ(wert("T5"), 0);
}

TEST_F(VorderladerAuswertungTest, TheCloseBoxCancelsATypedRing) {
    standard();
    ergebnis10(k87);
    TfrmVorderladerAuswertung& f = zeige();
    tippe(f.DBEdit[4], "3");
    EXPECT_DOUBLE_EQ(wert("R4"), 3);
    // Closing the window works like cancelling: the typed 3 is dropped, and shot 4 is back at ring
    // 9 with Teiler 30 + 4 = 34.
    f.close();
    EXPECT_EQ(d().State(), data::DatasetState::Browse);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r4").toDouble(), 9);
    EXPECT_DOUBLE_EQ(stored(1, 2, "t4").toDouble(), 34);
    EXPECT_DOUBLE_EQ(wert("R4"), 9);
}
