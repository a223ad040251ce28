/*
 * Checks the honour-target read-out dialog, the printed Teiler sheet and the set-up frame by
 * clicking their controls and then comparing database rows, labels and messages. Helpers insert
 * targets and shots with plain SQL, so a test prepares its rows before it builds the dialog or
 * sheet that reads them. A read-out runs from liest(), which installs the function that fills the
 * shot buffer, through the dialog's button to the ehrenschuss table, where stored() picks the rows
 * up again. The dialog works on DM1's shared datasets, so tests also look at the filter, index and
 * edit state left there.
 */
#include "FestivalFixture.h"

#include "competitions/festival/EhrenscheibenEinlesen.h"
#include "competitions/festival/FrameEhrenscheibenBewerbe.h"
#include "competitions/festival/ReportTeilerSchussblatt.h"
#include "competitions/festival/festival.h"
#include "core/datamodule/global.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "platform/Folders.h"
#include "report/Elements.h"
#include "report/PreviewDialog.h"

#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::whenModal;

namespace {

// Festival 1 with participant 1 and honour targets 1 "Festscheibe" and 2 "Glücksscheibe".
class Ehrenscheiben : public FestivalReaderDb {
protected:
    // The base class goes first because the inserts need its connection. The rows are in place
    // before oeffne(1) opens the festival.
    void SetUp() override {
        FestivalReaderDb::SetUp();
        fest(1);
        teilnehmer(1, 1, "Huber", "Anna");
        teilnehmer(1, 2, "Maier", "Bert");
        ehrenbewerb(1, "Festscheibe");
        ehrenbewerb(2, "Glücksscheibe");
        oeffne(1);
        // Gives the shared table a known index before a dialog touches it; the closing test
        // expects exactly this "T" back after FormClose.
        DM1->TEhrenschuss.setIndexFieldNames("T");
    }
    void TearDown() override {
        // The dialog uses DM1's tables, so it is destroyed before the base class takes its set-up
        // down. Left to the member's own destructor, it would outlive that step.
        dlg.reset();
        FestivalReaderDb::TearDown();
    }
    // The defaults describe a plain target: value kind 1, smallest Teiler first ("+"), pistol
    // factor 2.9 and one shot per target. Columns no test varies through this helper, such as the
    // total of 2 counted shots, are fixed in the statement.
    void ehrenbewerb(int id, const QString& name, int wertArt = 1, const QString& sortierung = "+",
                     double faktor = 2.9, int proScheibe = 1) {
        conn().execute(
            "insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
            "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
            "ehren_anzahl_gesamt, faktor_pistole, bezugsteiler) "
            "values (1, :E, :N, 3, :P, 1, :A, :S, 1, 2, :F, 0)",
            {{"E", id}, {"N", name}, {"A", wertArt}, {"S", sortierung}, {"F", faktor}, {"P", proScheibe}});
    }
    // Writes straight to the table, past DM1's dataset. The tests therefore call it before they
    // build the dialog or the sheet. The position is 0/0 because no test here looks at it.
    void schuss(int e, int t, int nr, double r, double teiler) {
        conn().execute(
            "insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r, t, x, y) "
            "values (1, :E, :T, :N, :R, :TE, 0, 0)",
            {{"E", e}, {"T", t}, {"N", nr}, {"R", r}, {"TE", teiler}});
    }
    // Rings (and Teilers) into buffer records 1.., the reader's valid flags as given.
    void liest(const QList<double>& ringe, const QList<double>& teiler = {},
               const QList<bool>& gueltig = {}) {
        // The lists are captured by value because the function runs later, at the button click,
        // when the caller's temporaries are gone. The buffer counts from 1, hence i + 1.
        readerFill = [=](SchussArray& b) {
            for (int i = 0; i < ringe.size(); ++i) {
                b[i + 1].ring = ringe[i];
                b[i + 1].teiler = i < teiler.size() ? teiler[i] : 50;
                b[i + 1].x = 1.5;
                b[i + 1].y = -2.5;
                // Without a flag list a shot is valid from ring 1 upwards, so 0.9 is invalid and
                // 1.0 valid. Passing flags separates the two properties, which lets a test show
                // which of them decides.
                b[i + 1].gueltig = i < gueltig.size() ? gueltig[i] : ringe[i] >= 1;
            }
        };
    }
    // Returns a reference into dlg, which stays usable until the next call or TearDown. The target
    // is picked by its id after FormShow, when the combo box has its entries; an id that is not
    // listed gives index -1 and clears the selection.
    TfrmEhrenscheibenEinlesen& zeige(int ehrenbewerbId = 1) {
        dlg = std::make_unique<TfrmEhrenscheibenEinlesen>();
        dlg->SetParam(1, 1);
        dlg->FormShow();
        dlg->ComboBoxBEWERB->setCurrentIndex(dlg->ComboBoxBEWERB->findData(ehrenbewerbId));
        return *dlg;
    }
    // Reads through a query of its own, so the result shows what reached the database and not an
    // unsaved row or DM1's filtered view. A row is {number, ring, Teiler}, ordered by number
    // whatever the grid's order is.
    QList<QList<double>> stored(int e = 1, int t = 1) {
        auto q = data::Dataset::query(conn(),
                                      "select schuss_nr, r, t from ehrenschuss where bewerb_id = 1 and "
                                      "ehrenbewerb_id = :E and teilnehmer_id = :T order by schuss_nr",
                                      {{"E", e}, {"T", t}});
        q->Open();
        QList<QList<double>> rows;
        for (q->First(); !q->Eof(); q->Next())
            rows << QList<double>{q->FieldByName("SCHUSS_NR").AsFloat(), q->FieldByName("R").AsFloat(),
                                  q->FieldByName("T").AsFloat()};
        return rows;
    }
    std::unique_ptr<TfrmEhrenscheibenEinlesen> dlg;
};

TEST_F(Ehrenscheiben, AReadOutStoresEveryRingOfAtLeastOne) {
    for (int n = 1; n <= 3; ++n)
        schuss(1, 1, n, 9, 100 + n);
    // 0.0 and both 0.9 are dropped, two of them in spite of a true flag, which leaves 10.4, 9.8
    // and 9.8. With shots 1 to 3 already stored they become 4, 5 and 6 and keep their own Teilers
    // 11, 44 and 55.
    liest({10.4, 0.0, 0.9, 9.8, 9.8, 0.9}, {11, 22, 33, 44, 55, 66}, {true, true, true, true, false, true});
    auto& d = zeige();
    d.ButtonEINLESEN->click();
    EXPECT_EQ(reader.count, 1);
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[3], (QList<double>{4, 10.4, 11}));
    EXPECT_EQ(rows[4], (QList<double>{5, 9.8, 44}));
    EXPECT_EQ(rows[5], (QList<double>{6, 9.8, 55})); // flagged invalid by the reader, stored all the same
    // The buffer is shared and must be empty after storing, so that one read-out's shots cannot
    // turn up in the next.
    for (int n = 1; n <= 120; ++n)
        EXPECT_EQ(schuesse[n].ring, 0) << n;
    // DM1's dataset has to show the new rows too, not just the database.
    EXPECT_EQ(DM1->TEhrenschuss.RecordCount(), 6);
}

TEST_F(Ehrenscheiben, TheGridShowsRingAndTeilerWithTheirTenth) {
    // The values cover both directions of the formatting: a whole number gains a decimal (120
    // becomes "120,0"), and a longer one is rounded (1234.56 becomes "1234,6") with no thousands
    // separator.
    schuss(1, 1, 1, 10, 120);
    schuss(1, 1, 2, 9.4, 1234.56);
    auto& d = zeige();
    QAbstractItemModel* m = d.DBGridSCHUSS->model();
    ASSERT_EQ(m->rowCount(), 2);
    // Finds the column by its header title, so the check does not depend on column order. A
    // missing title yields a marker text, which makes the comparison fail with a readable message.
    const auto shown = [m](int row, const char* title) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String(title))
                return m->index(row, c).data().toString();
        return QStringLiteral("<keine Spalte>");
    };
    // Ordered by Teiler: 120 first.
    EXPECT_EQ(shown(0, "Teiler"), "120,0");
    EXPECT_EQ(shown(0, "Ringwert"), "10,0");
    EXPECT_EQ(shown(1, "Teiler"), "1234,6");
    EXPECT_EQ(shown(1, "Ringwert"), "9,4");
}

TEST_F(Ehrenscheiben, APistolTargetDividesTheTeilerAndEachTargetCountsItsOwnShots) {
    // The same reading is stored twice. With the pistol box ticked 290 / 2.9 gives 100; unticked,
    // 290 is kept as read.
    liest({10}, {290});
    auto& d = zeige();
    d.CheckBoxPISTOLE->setChecked(true);
    d.ButtonEINLESEN->click();
    d.CheckBoxPISTOLE->setChecked(false);
    d.ButtonEINLESEN->click();
    ASSERT_EQ(stored().size(), 2);
    EXPECT_DOUBLE_EQ(stored()[0][2], 100.0);
    EXPECT_DOUBLE_EQ(stored()[1][2], 290.0);
    d.ComboBoxBEWERB->setCurrentIndex(d.ComboBoxBEWERB->findData(2));
    d.ButtonEINLESEN->click();
    ASSERT_EQ(stored(2).size(), 1);
    // Target 1 already holds two shots, so a number counted per participant alone would be 3 here.
    // Counting per target gives 1.
    EXPECT_EQ(stored(2)[0][0], 1);
}

TEST_F(Ehrenscheiben, APistolFactorNotAboveZeroIsRefusedBeforeReading) {
    conn().execute("update ehrenbewerb set faktor_pistole = 0 where ehrenbewerb_id = 1");
    liest({10}, {290});
    auto& d = zeige();
    d.CheckBoxPISTOLE->setChecked(true);
    d.ButtonEINLESEN->click();
    // The factor is a divisor and is checked before the reader starts, so a refused read-out has
    // not consumed any shots.
    EXPECT_EQ(reader.count, 0);
    EXPECT_TRUE(stored().isEmpty());
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown().last().text, "Der Teilerfaktor für Pistole muss größer als 0 sein!");
}

TEST_F(Ehrenscheiben, TheReaderGetsItsArgumentsPerTyp) {
    // The value 5 differs from the helper's default of 1, so it can be recognised in the arguments
    // expected for types 2, 3 and 4.
    conn().execute("update ehrenbewerb set schuss_pro_scheibe = 5 where ehrenbewerb_id = 1");
    ZelvoConfig->SetRueckgabe(1);
    const std::pair<int, QVariantList> cases[] = {{0, {100, false}},
                                                  {1, {100, false}},
                                                  {2, {100, false, 5, 1}},
                                                  {3, {0, 100, 5, false}},
                                                  {4, {0, 100, 5, false}}};
    auto& d = zeige();
    for (const auto& [typ, args] : cases) {
        ZelvoConfig->SetTyp(typ);
        d.ButtonEINLESEN->click();
        EXPECT_EQ(reader.args, args) << typ;
    }
    EXPECT_EQ(reader.count, 5);
    // Type 5 starts no reader: the count stays at 5, and the shot prepared for it is not stored.
    ZelvoConfig->SetTyp(5);
    liest({10});
    d.ButtonEINLESEN->click();
    EXPECT_EQ(reader.count, 5);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(Ehrenscheiben, ANavigatorInsertTakesTheNextNumber) {
    schuss(1, 1, 1, 9, 100);
    schuss(1, 1, 2, 9, 100);
    auto& d = zeige();
    d.DBNavigator->BtnClick(TNavigateBtn::nbInsert);
    data::Dataset& s = DM1->TEhrenschuss;
    // Shots 1 and 2 exist, so the insert itself fills in 3. The test then sets just Teiler and
    // ring before posting.
    EXPECT_EQ(s.FieldByName("SCHUSS_NR").AsInteger(), 3);
    s.FieldByName("T").SetAsFloat(44.4);
    s.FieldByName("R").SetAsFloat(10.1);
    s.Post();
    EXPECT_EQ(stored().size(), 3);
}

// Without a scoring machine the shots are typed: a row inserted with the
// navigator, its Teiler and ring typed into the grid's cells, Enter ending
// each cell (and not starting the reader, the dialog's default button), the
// navigator's post storing the row.
TEST_F(Ehrenscheiben, ShotsTypedIntoTheGridAreStoredAndEnterStartsNoReadOut) {
    schuss(1, 1, 1, 9, 100);
    auto& d = zeige();
    // Simulated keys depend on focus, so the dialog has to be a visible, active window before the
    // typing starts.
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    data::Dataset& s = DM1->TEhrenschuss;
    TDBGrid* grid = d.DBGridSCHUSS;
    auto column = [grid](const char* field) {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->columnField(c)->FieldName() == field) return c;
        return -1;
    };
    // Types into the cell of the dataset's current row, so the cursor must stand on the wanted
    // shot first. The ASSERT leaves the lambda and not the test, which runs on after a cell that
    // would not open.
    auto type = [&](const char* field, const QString& text) {
        const QModelIndex cell = grid->model()->index(s.currentRow(), column(field));
        grid->setCurrentIndex(cell);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2); // the edit key opens the cell's editor
        QWidget* editor = grid->cellEditor();
        ASSERT_NE(editor, nullptr) << field << " is not editable";
        // The editor may be a line edit or a spin box. In both cases the old text is selected so
        // that the typing replaces it instead of adding to it.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) spin->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    };
    d.DBNavigator->BtnClick(TNavigateBtn::nbInsert);
    ASSERT_EQ(s.State(), data::DatasetState::Insert);
    type("T", "44,4");
    type("R", "10,1");
    EXPECT_EQ(reader.count, 0) << "Enter in the grid is no read-out";
    d.DBNavigator->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(s.State(), data::DatasetState::Browse);
    EXPECT_EQ(stored(), (QList<QList<double>>{{1, 9, 100}, {2, 10.1, 44.4}}));
    {
        const QModelIndex nr = grid->model()->index(s.currentRow(), column("SCHUSS_NR"));
        EXPECT_FALSE(grid->model()->flags(nr) & Qt::ItemIsEditable) << "the number is the program's";
    }

    // A stored shot corrected in the grid.
    s.Locate("SCHUSS_NR", 1);
    d.DBNavigator->BtnClick(TNavigateBtn::nbEdit);
    type("R", "9,5");
    d.DBNavigator->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(stored()[0], (QList<double>{1, 9.5, 100}));

    // A row inserted and left empty is no shot: the read-out drops it.
    d.DBNavigator->BtnClick(TNavigateBtn::nbInsert);
    liest({10.2}, {33});
    d.ButtonEINLESEN->click();
    EXPECT_EQ(reader.count, 1);
    // The empty row had been given the next number, 3. Once it is dropped, the shot from the
    // reader takes 3 itself and leaves no gap.
    EXPECT_EQ(stored(), (QList<QList<double>>{{1, 9.5, 100}, {2, 10.1, 44.4}, {3, 10.2, 33}}));
}

TEST_F(Ehrenscheiben, PrintingAnEditedShotAsksToSaveFirstAndClosingRestoresTheTable) {
    schuss(1, 1, 1, 9, 100);
    auto& d = zeige();
    EXPECT_EQ(d.LabelSCHUETZE->text(), "1 Huber Anna");
    // Merely entering edit state is enough for printing to be refused; no field has to differ.
    DM1->TEhrenschuss.Edit();
    d.ButtonDRUCKEN->click();
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown().last().text, "Sie müssen die geänderten Daten zuerst speichern!");
    d.FormClose();
    EXPECT_FALSE(DM1->TEhrenschuss.Filtered());
    EXPECT_EQ(DM1->TEhrenschuss.IndexFieldNames(), "T");
}

TEST_F(Ehrenscheiben, TheLauncherOpensTheRegisteredDialog) {
    RegisterFestival();
    // The handler is installed before the launcher runs, because the modal dialog blocks the call
    // until the handler clicks the close button.
    whenModal<TfrmEhrenscheibenEinlesen>([](TfrmEhrenscheibenEinlesen* d) {
        EXPECT_EQ(d->LabelSCHUETZE->text(), "2 Maier Bert");
        EXPECT_EQ(d->ComboBoxBEWERB->count(), 2);
        d->ButtonSCHLIESSEN->click();
    });
    Call_EhrenscheibenEinlesen(nullptr, 1, 2);
    EXPECT_FALSE(DM1->TEhrenschuss.Filtered());
}

// --- the Teiler sheet ---

struct SheetCase {
    // Value kind 1 prints the chosen Teilers without a sum; kind 2 also prints their total.
    int wertArt;
    const char* sortierung;
    QList<double> teiler;
    const char* t1;
    const char* t2; // nullptr: not shown
    const char* summe;
};

TEST_F(Ehrenscheiben, TheSheetShowsTheBestTwoInTheTargetsOrder) {
    // At most two Teilers are shown, picked in the target's order: from 12.0, 40.1 and 25.3 a "-"
    // takes 40.1 and 25.3, a "+" takes 12.0 and 25.3. For kind 2, 12.5 + 30.0 gives 42,5, a single
    // shot is its own sum, and without shots the sum stays empty.
    const SheetCase cases[] = {{1, "-", {12.0, 40.1, 25.3}, "40,1", "25,3", ""},
                               {1, "+", {12.0, 40.1, 25.3}, "12,0", "25,3", ""},
                               {2, "+", {35.2}, "35,2", nullptr, "35,2"},
                               {2, "+", {30.0, 12.5}, "12,5", "30,0", "42,5"},
                               {2, "+", {}, nullptr, nullptr, ""}};
    for (const SheetCase& c : cases) {
        // Shots of the previous case would compete for the two places, and their numbers would
        // clash with the restarted count.
        conn().execute("delete from ehrenschuss");
        conn().execute(
            "update ehrenbewerb set teiler_wert_art = :A, teiler_sortierung = :S where ehrenbewerb_id = 1",
            {{"A", c.wertArt}, {"S", c.sortierung}});
        int nr = 0;
        for (double t : c.teiler)
            schuss(1, 1, ++nr, 10, t);
        TfrmReportTeilerSchussblatt sheet(1, 1, 1);
        sheet.RLReport().prepare();
        SCOPED_TRACE(c.wertArt);
        SCOPED_TRACE(c.teiler.size());
        EXPECT_EQ(sheet.RLLabelTITEL->printedText(), "Festscheibe");
        // The sheet hides an unused Teiler label by colouring it white. Both sides are booleans:
        // the label must be white exactly when the case expects no value, and its text is compared
        // just when there is one.
        EXPECT_EQ(sheet.RLLabelT1->color() == Qt::white, c.t1 == nullptr);
        if (c.t1) {
            EXPECT_EQ(sheet.RLLabelT1->printedText(), c.t1);
        }
        EXPECT_EQ(sheet.RLLabelT2->color() == Qt::white, c.t2 == nullptr);
        if (c.t2) {
            EXPECT_EQ(sheet.RLLabelT2->printedText(), c.t2);
        }
        EXPECT_EQ(sheet.RLLabelSUMME->printedText(), c.summe);
        EXPECT_EQ(sheet.RLLabelGLEICH->printedText(), QString(c.summe).isEmpty() ? "" : "=");
    }
}

TEST_F(Ehrenscheiben, TheSheetsHeaderAndSingleTeilers) {
    ZelvoConfig->SetJahrgang(true);
    // Teilers of 0 and -1 are stored shots as well and must keep their rows in the sheet's list,
    // which therefore has three entries.
    schuss(1, 1, 1, 10, 0);
    schuss(1, 1, 2, 10, -1);
    schuss(1, 1, 3, 10, 1234.5);
    TfrmReportTeilerSchussblatt sheet(1, 1, 1);
    const auto& pages = sheet.RLReport().prepare();
    (void)pages;
    EXPECT_EQ(sheet.RLLabelNAME->printedText(), "Huber Anna 1990");
    EXPECT_EQ(sheet.RLLabelVEREIN->printedText(), "SV Tell");
    EXPECT_EQ(sheet.RLLabelSCHUETZEN_NR->printedText(), "1");
    QStringList single;
    data::Dataset& q = sheet.QTeiler();
    for (q.First(); !q.Eof(); q.Next())
        single << q.FieldByName("TEILER").AsString();
    EXPECT_EQ(single.size(), 3);
}

TEST_F(Ehrenscheiben, TheSheetLeavesItsCsvOnlyWithAnExportFolder) {
    QTemporaryDir appData;
    // The override is set back at the end, since the temporary folder disappears together with
    // appData.
    platform::setCommonAppDataDirForTesting(appData.path());
    ZelvoConfig->SetVorschau(true);
    schuss(1, 1, 1, 10, 33.3);
    // This folder is not created. The export is then skipped quietly: no file and no message.
    ZelvoConfig->SetDatebExportPfad(dir.filePath("fehlt"));
    whenModal<report::PreviewDialog>([](report::PreviewDialog* p) { p->reject(); });
    Teilerschussblatt(1, 1, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("fehlt/TEILERSCHUSSBLATT.CSV")));
    EXPECT_TRUE(messages.shown().isEmpty());

    ASSERT_TRUE(QDir().mkpath(dir.filePath("export")));
    ZelvoConfig->SetDatebExportPfad(dir.filePath("export"));
    // The preview is modal, so a handler that closes it is set up again before the second printing
    // call.
    whenModal<report::PreviewDialog>([](report::PreviewDialog* p) { p->reject(); });
    Teilerschussblatt(1, 1, 1);
    QFile f(dir.filePath("export/TEILERSCHUSSBLATT.CSV"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("33"));
    platform::setCommonAppDataDirForTesting({});
}

// --- the set-up frame ---

TEST_F(Ehrenscheiben, ANewHonourTargetStartsWithTheDefaultsAndCodeFourShowsThree) {
    TfrmFrameEhrenscheibenBewerbe frame;
    frame.InitStatus(nullptr);
    // The frame itself is not shown here, so isVisible() would be false in either case. isHidden()
    // tells whether the control was hidden explicitly.
    EXPECT_FALSE(frame.DBSpinEditANZAHL_PREISE->isHidden());
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    data::Dataset& e = DM1->TEhrenbewerb;
    ASSERT_EQ(e.State(), data::DatasetState::Insert);
    EXPECT_TRUE(frame.TabSheetDETAIL->isEnabled());
    EXPECT_EQ(e.FieldByName("BEWERB_ID").AsInteger(), 1);
    EXPECT_EQ(e.FieldByName("EHREN_ANZAHL_GESAMT").AsInteger(), 2);
    EXPECT_DOUBLE_EQ(e.FieldByName("FAKTOR_PISTOLE").AsFloat(), 2.9);
    EXPECT_EQ(e.FieldByName("TEILER_WERT_ART").AsInteger(), 1);
    EXPECT_EQ(e.FieldByName("TEILER_SORTIERUNG").AsString(), "+");
    EXPECT_EQ(e.FieldByName("TEILER_DEZIMALEN").AsInteger(), 1);
    EXPECT_EQ(e.FieldByName("SCHUSS_PRO_SCHEIBE").AsInteger(), 1);
    EXPECT_EQ(e.FieldByName("SCHEIBEN_TYPE_ID").AsInteger(), 3);
    EXPECT_EQ(e.FieldByName("BAND").AsInteger(), 1);
    EXPECT_DOUBLE_EQ(e.FieldByName("BEZUGSTEILER").AsFloat(), 0);

    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
    // user, so the signal is sent by hand to run the frame's reaction.
    auto choose = [&](const QString& code) {
        const int i = frame.DBComboBoxTEILER_WERT_ART->Values().indexOf(code);
        frame.DBComboBoxTEILER_WERT_ART->setCurrentIndex(i);
        emit frame.DBComboBoxTEILER_WERT_ART->activated(i);
    };
    choose("4");
    EXPECT_EQ(e.FieldByName("EHREN_ANZAHL_GESAMT").AsInteger(), 3);
    EXPECT_EQ(frame.DBSpinEditEHREN_ANZAHL_GESAMT->value(), 3);
    // Choosing code 4 raised the total from 2 to 3. Going back to code 1 leaves it at 3, so the
    // number is not reset by the change.
    choose("1");
    EXPECT_EQ(e.FieldByName("EHREN_ANZAHL_GESAMT").AsInteger(), 3);
    e.FieldByName("BEZEICHNUNG").SetAsString("Neu");
    // Nothing has posted the new row so far; leaving the frame must store it. It gets id 3, the
    // next after the two targets from SetUp.
    frame.Exit();
    EXPECT_EQ(count("select count(*) from ehrenbewerb where bewerb_id = 1 and ehrenbewerb_id = 3 "
                    "and ehren_anzahl_gesamt = 3"),
              1);
}

TEST_F(FestivalDb, ThePrizeCountIsAFestivalsSettingOnly) {
    // Neither kind is a festival. The ids become 11 and 16, so both rows fit into one database.
    for (int art : {1, 6}) {
        conn().execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
            "schuss_bild, mannschaftswertung, wertungsart) values (:ID, 'X', :A, 'F', 1, 'T', 'N', 'A')",
            {{"ID", 10 + art}, {"A", art}});
        oeffne(10 + art);
        TfrmFrameEhrenscheibenBewerbe frame;
        frame.InitStatus(nullptr);
        EXPECT_TRUE(frame.DBSpinEditANZAHL_PREISE->isHidden()) << art;
        EXPECT_TRUE(frame.LabelANZAHL_PREISE->isHidden()) << art;
        frame.Exit();
    }
}

} // namespace
