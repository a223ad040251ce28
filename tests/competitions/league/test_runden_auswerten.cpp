/*
 * Drives the evaluation dialog for one round through its real widgets and compares what it shows,
 * what stands in the open dataset row and what is stored in the database. A test builds its rows
 * first, then calls zeige() to open the dialog. wert() reads the row still being edited and
 * stored() reads the saved value, so the two differ until the save or print button is pressed.
 * Read-outs come from a fake reader: readerFill supplies the shots, and reader.args and
 * reader.count record the calls. Scripted messages and modal hooks must be in place before the
 * click that needs them.
 */
#include "RundenAuswertenFixture.h"

#include "TestSupport.h"
#include "competitions/championship/Serien_Handeingabe.h"
#include "competitions/championship/championship.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using platform::Answer;
using platform::MessageKind;
using testsupport::whenModal;

namespace {

// Compared with the question the dialog shows before a read-out replaces stored shots, so the
// wording has to match exactly.
const QString kFrage = QString::fromUtf8("Möchten Sie die bereits eingelesenen Daten löschen?");

} // namespace

TEST_F(RundenAuswertenTest, TheHeaderShowsTheRoundItsAssignmentAndTheAverage) {
    standard();
    ergebnis(40, 9.5);
    mannschaft(1, 1, "Tell I");
    // The team hangs on the row of round 2, the round the dialog is opened for, so
    // DBTextMANNSCHAFT has a name to show.
    conn().execute("update rndmtei set mannschaft_id = 1 where unterbewerb_id = 2");
    TfrmRundenAuswerten& dlgRef = zeige();
    EXPECT_EQ(dlgRef.LabelRUNDE->text(), "Runde 2");
    EXPECT_EQ(dlgRef.LabelSCHEIBE->text(), "11-14");
    EXPECT_EQ(dlgRef.DBTextMANNSCHAFT->text(), "Tell I");
    EXPECT_TRUE(dlgRef.DBTextMANNSCHAFT->isVisible());
    EXPECT_EQ(dlgRef.LabelNAME->text(), "Huber Anna");
    EXPECT_EQ(dlgRef.DBTextVEREIN->text(), "SV Tell");
    EXPECT_EQ(dlgRef.EditSCHNITT->text(), "9,5");
    EXPECT_TRUE(dlgRef.SpeedButtonKOMBINIEREN->isVisible()) << "kind 6";
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    EXPECT_EQ(d().FieldByName("UNTERBEWERB_ID").AsInteger(), 2);
    EXPECT_TRUE(dlgRef.BitBtnEINLESEN->isDefault());
}

TEST_F(RundenAuswertenTest, TheAverageFollowsTheScoringType) {
    struct Case {
        const char* wertungsart;
        int besteSerien, schuss;
        double ring;
        const char* beimZeigen;
    } cases[] = {{"B", 3, 40, 0, ""}, {"B", 0, 40, 9.5, ""}, {"A", 0, 40, 9.5, "9,5"}};
    for (const Case& c : cases) {
        // standard() inserts its rows anew for each case, so those of the case before have to go
        // first.
        for (const char* table :
             {"durchgang2", "rndmtei", "teilnehmer", "schuetzen", "turnierklassen", "unterbewerb", "bewerb"})
            conn().execute(QString("delete from %1").arg(table));
        standard(c.schuss, c.wertungsart, c.besteSerien);
        ergebnis(c.schuss, c.ring);
        TfrmRundenAuswerten& f = zeige();
        EXPECT_EQ(f.EditSCHNITT->text(), c.beimZeigen) << c.wertungsart << c.besteSerien;
        if (QString(c.wertungsart) == "B" && c.besteSerien == 3) {
            // Three best series typed as totals: 290 / 30.
            for (auto [serie, wert] : {std::pair{"SUMME1", 95}, {"SUMME2", 97}, {"SUMME3", 98}})
                d().FieldByName(serie).SetAsFloat(wert);
            // Three best series of ten shots are 30 shots: 95 + 97 + 98 = 290, and 290 / 30 =
            // 9.666, shown with two decimals as 9,67.
            f.BitBtnBERECHNEN->click();
            EXPECT_DOUBLE_EQ(wert("SUMME60"), 290.0);
            EXPECT_EQ(f.EditSCHNITT->text(), "9,67");
        }
        f.BitBtnABBRECHEN->click();
    }
    // A class without shots: no average.
    conn().execute("update turnierklassen set schuss = 0");
    // The rows of the last case, type A with rings of 9.5, are still there and showed 9,5 before.
    // The empty text can therefore only come from the shot count of 0.
    TfrmRundenAuswerten& f = zeige();
    EXPECT_EQ(f.EditSCHNITT->text(), "");
}

TEST_F(RundenAuswertenTest, ReaderArgumentsPerTypAndTenthsByTheTargetType) {
    standard();
    conn().execute("update turnierklassen set schuss_pro_scheibe = 2, scheiben_type_id = 2, zehntel = 'F'");
    // The expected arguments rest on target type 2 being the LP target, so a change in the base
    // data stops the test here and not in the list below.
    const QString lp =
        conn().selectValue("select kurzbez from scheibentyp where scheibentyp_id = 2").toString();
    ASSERT_EQ(lp, "LP");
    struct Case {
        int typ;
        QVariantList args;
    } cases[] = {
        {0, {40, true}}, {1, {40, true}}, {2, {40, true, 2, 1}}, {3, {0, 40, 2, true}}, {4, {0, 40, 2, true}},
    };
    // The dialog stays open while the reader type changes, so the type has to be looked up at each
    // click and not once on opening.
    TfrmRundenAuswerten& f = zeige();
    ZelvoConfig->SetRueckgabe(1);
    for (const Case& c : cases) {
        ZelvoConfig->SetTyp(c.typ);
        f.BitBtnEINLESEN->click();
        EXPECT_EQ(reader.args, c.args) << "TYP " << c.typ;
    }
    // The argument list would still hold the call for TYP 4, so only an unchanged count proves
    // that TYP 5 calls no reader.
    const int calls = reader.count;
    ZelvoConfig->SetTyp(5);
    f.BitBtnEINLESEN->click();
    EXPECT_EQ(reader.count, calls) << "no reader for TYP 5";

    // Read with tenths, summed as whole rings by the class.
    ZelvoConfig->SetTyp(0);
    readerFill = vierzigSchuss;
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::Yes);
    f.BitBtnEINLESEN->click();
    // The row keeps 9.05 for the shot, but zehntel 'F' makes the sums count it as 9: ten shots
    // give 90 and four series give 360.
    EXPECT_DOUBLE_EQ(wert("R5"), 9.05);
    EXPECT_DOUBLE_EQ(wert("SUMME1"), 90.0);
    f.BitBtnSPEICHERN->click();
    EXPECT_DOUBLE_EQ(stored("summe40").toDouble(), 360.0);
}

TEST_F(RundenAuswertenTest, ATypedRingHasNoTeilerAndNoPosition) {
    standard();
    readerFill = [](SchussArray& s) {
        vierzigSchuss(s);
        // Shot 7 gets a position and a Teiler other than zero, so that the reset after typing can
        // be seen.
        s[7] = {9.7, 311, -40, 120.5, false, true};
    };
    TfrmRundenAuswerten& f = zeige();
    f.BitBtnEINLESEN->click();
    EXPECT_DOUBLE_EQ(wert("T7"), 120.5);
    tippe(f.RingCells[7], "9");
    EXPECT_DOUBLE_EQ(wert("T7"), 120.5) << "the ring is not in the row yet";
    // Leaving the cell is what writes the ring to the row. Only then do the measured values go:
    // the Teiler becomes 9999.9, the value for none, and the position 0/0, since they belonged to
    // the shot that was read.
    verlasse(f.RingCells[7]);
    EXPECT_DOUBLE_EQ(wert("R7"), 9.0);
    EXPECT_DOUBLE_EQ(wert("T7"), 9999.9);
    EXPECT_DOUBLE_EQ(wert("X7"), 0);
    EXPECT_DOUBLE_EQ(wert("Y7"), 0);
    EXPECT_DOUBLE_EQ(wert("T8"), 108.0) << "shot 8 unchanged";
    EXPECT_DOUBLE_EQ(wert("X8"), 8.0);

    // The ten key types "10".
    ZelvoConfig->SetZehner("+");
    // The old ring is selected so that the key replaces it instead of adding to its text.
    f.RingCells[9]->selectAll();
    QTest::keyClick(f.RingCells[9], '+');
    verlasse(f.RingCells[9]);
    EXPECT_DOUBLE_EQ(wert("R9"), 10.0);
    EXPECT_DOUBLE_EQ(wert("T9"), 9999.9);
}

TEST_F(RundenAuswertenTest, AReadOutIsLoggedOnceAndATypedResultNever) {
    standard();
    readerFill = vierzigSchuss;
    TfrmRundenAuswerten& f = zeige();
    f.BitBtnEINLESEN->click();
    f.BitBtnSPEICHERN->click();
    // The second save has no new read-out behind it and must not add another row to schuss_log.
    f.BitBtnSPEICHERN->click();
    EXPECT_EQ(count("select count(*) from schuss_log"), 1);
    EXPECT_EQ(conn().selectValue("select first 1 unterbewerb_bezeichnung from schuss_log").toString(),
              "Runde 2");

    // Typing over a shot that was read and saving it changes the result but leaves the log at one
    // row.
    tippe(f.RingCells[3], "8");
    f.BitBtnSPEICHERN->click();
    EXPECT_EQ(count("select count(*) from schuss_log"), 1) << "typed";

    f.CheckBoxSENDEN->click();
    EXPECT_FALSE(DoSenden);
    const int before = count("select count(*) from schuss_log");
    f.SpeedButtonAN_PROJEKTOR->click();
    EXPECT_EQ(count("select count(*) from schuss_log"), before) << "sending is off";
}

TEST_F(RundenAuswertenTest, ReadingOverAStoredResultAsksFirst) {
    standard();
    ergebnis(40, 9.5);
    conn().execute("update turnierklassen set zehntel = 'T'");
    readerFill = vierzigSchuss;
    TfrmRundenAuswerten& f = zeige();
    // With tenths counted, 40 shots of 9.5 make 380.0. This is the starting value that has to
    // survive the No.
    ASSERT_DOUBLE_EQ(wert("SUMME60"), 380.0);
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::No);
    f.BitBtnEINLESEN->click();
    EXPECT_TRUE(msgs.contains(MessageKind::Question, kFrage));
    // The question comes before the reader is called, so after a No nothing has been fetched and
    // ring, Teiler and total are as stored.
    EXPECT_EQ(reader.count, 0);
    EXPECT_DOUBLE_EQ(wert("R5"), 9.5);
    EXPECT_DOUBLE_EQ(wert("T5"), 35.0);
    EXPECT_DOUBLE_EQ(wert("SUMME60"), 380.0);
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
}

TEST_F(RundenAuswertenTest, FortyShotsLockRowsFiveAndSixAndTheTotalIsTheFirstFour) {
    standard(40);
    TfrmRundenAuswerten& f = zeige();
    EXPECT_FALSE(f.Panel60->isEnabled());
    EXPECT_FALSE(f.RingCells[41]->isEnabled());
    // Shot 40 is the last one open and shot 41, the first of row five, is locked.
    EXPECT_TRUE(f.RingCells[40]->isEnabled());
    for (int n = 1; n <= 40; ++n)
        d().FieldByName(QString("R%1").arg(n)).SetAsFloat(9);
    // The rings were set in the dataset fields and not typed, so the save has to work out the sums
    // itself. summe60 equals summe40, 40 * 9 = 360, because no shot after the fortieth counts.
    f.BitBtnSPEICHERN->click();
    EXPECT_DOUBLE_EQ(stored("summe40").toDouble(), 360.0);
    EXPECT_DOUBLE_EQ(stored("summe60").toDouble(), 360.0);
}

TEST_F(RundenAuswertenTest, AChangedShotOfAStoredResultIsRecordedForTheRound) {
    standard();
    ergebnis(40, 9.0);
    TfrmRundenAuswerten& f = zeige();
    // The shot protocol can be opened only once a change by hand has been recorded, which the save
    // below brings about.
    EXPECT_FALSE(f.SpeedButtonSCHUSSPROTOKOLL->isEnabled());
    tippe(f.RingCells[7], "8");
    f.BitBtnSPEICHERN->click();
    // Shot 7 lies in the first series, hence serien_id 1. The second count makes sure that the 39
    // untouched shots left no entry.
    EXPECT_EQ(count("select count(*) from handeingabe where bewerb_id = 1 and unterbewerb_id = 2 and "
                    "teilnehmer_id = 2 and serien_id = 1 and schuss_nr = 7"),
              1);
    EXPECT_EQ(count("select count(*) from handeingabe"), 1);
    EXPECT_TRUE(f.SpeedButtonSCHUSSPROTOKOLL->isEnabled());
}

TEST_F(RundenAuswertenTest, SeriesTypedByHandReachTheRoundsRowOnly) {
    standard();
    RegisterChampionship();
    // A durchgang row for the same competition and participant serves as a control: its 50 has to
    // stay while the round's own row takes 95.
    conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, summe1) values (1, 2, 50)");
    TfrmRundenAuswerten& f = zeige();
    // The handler is registered before the click because the click does not return until the modal
    // dialog is closed.
    whenModal<TfrmSerien_Handeingabe>([](TfrmSerien_Handeingabe* h) {
        h->EditS[1]->setText("95");
        // setText() does not move the focus, so the exit handler that takes over the series is
        // called directly.
        h->EditSExit(1);
        h->EditS[2]->setText("97");
        h->EditSExit(2);
        h->ButtonOK->click();
    });
    f.SpeedButtonHAND->click();
    EXPECT_DOUBLE_EQ(wert("SUMME1"), 95.0);
    EXPECT_DOUBLE_EQ(wert("SUMME2"), 97.0);
    f.BitBtnSPEICHERN->click();
    EXPECT_DOUBLE_EQ(stored("summe1").toDouble(), 95.0);
    EXPECT_DOUBLE_EQ(stored("summe2").toDouble(), 97.0);
    EXPECT_EQ(
        conn().selectValue("select summe1 from durchgang where bewerb_id = 1 and teilnehmer_id = 2").toInt(),
        50);
}

TEST_F(RundenAuswertenTest, TheCloseBoxDropsATypedRingAndARingBeyondTheLimitIsRefused) {
    standard();
    ergebnis(40, 9.0);
    TfrmRundenAuswerten& f = zeige();
    {
        platform::ScriptedMessages msgs;
        TDBEdit* cell = f.RingCells[4];
        cell->setText("12");
        // setText() does not emit textEdited, and no real focus change happens here. Both signs of
        // user input are sent by hand so that the cell takes 12 as typed and checks it on leaving.
        emit cell->textEdited("12");
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(cell, &out);
        EXPECT_FALSE(msgs.shown().isEmpty()) << "12 rings refused";
        EXPECT_EQ(d().State(), data::DatasetState::Edit);
        EXPECT_DOUBLE_EQ(wert("R4"), 9.0);
    }
    // The cell is not left after typing, and close() then ends the edit without storing: r3 keeps
    // its 9.0 and the dataset returns to Browse.
    tippe(f.RingCells[3], "5");
    f.close();
    EXPECT_DOUBLE_EQ(stored("r3").toDouble(), 9.0);
    EXPECT_EQ(d().State(), data::DatasetState::Browse);
}

TEST_F(RundenAuswertenTest, ThePrintButtonStoresTheRowAndTheCombiningIsOfferedToLeaguesOnly) {
    // The last argument makes this kind 7. With kind 6, as in the header test, the combining
    // button is visible.
    standard(40, "A", 0, 7);
    TfrmRundenAuswerten& f = zeige();
    EXPECT_FALSE(f.SpeedButtonKOMBINIEREN->isVisible());
    d().FieldByName("R1").SetAsFloat(9);
    beimVorschau();
    // Printing saves the row first, so R1 reaches the table without the save button, and then puts
    // the dataset back into Edit so that work can go on.
    f.BitBtnDRUCKEN->click();
    EXPECT_DOUBLE_EQ(stored("r1").toDouble(), 9.0);
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
}
