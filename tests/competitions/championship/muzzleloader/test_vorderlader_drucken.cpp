/*
 * Tests printing the muzzle-loader lists from the main window, from the stored results through the
 * work tables gesamt and mannschaftsauswertung to the CSV copy and the preview. SetUp starts a
 * real main window on the test database, oeffne() stores a competition and brings up its print
 * frame, and drucken() prints one list and closes the preview. The fixture works on the window's
 * own database connection, so a test sees what printing left behind, an open transaction included.
 * List numbers 0 to 4 are the positions of the radio buttons.
 */
#include "CoreFixture.h"

#include "competitions/championship/muzzleloader/FrameVorderladerDrucken.h"
#include "competitions/championship/SuchBox.h"
#include "competitions/championship/championship.h"
#include "core/mainwindow/Main.h"
#include "core/mainwindow/Tamsorn.h"
#include "core/datamodule/config.h"
#include "data/Dataset.h"
#include "data/Query.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "report/PreviewDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolBar>

namespace {

// Answers the main window's update check with false, so that a test run does not depend on an
// updater.
struct NoUpdater : TTamsorn {
    bool CheckForUpdate(QWidget*, QStatusBar*) override { return false; }
};

// The main window with a muzzle-loader competition open on its print frame.
class PrintFrame : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        // Has to be set before TfrmMain is built below, so that the window gets this updater and
        // not the usual one.
        TfrmMain::UpdaterFactory = [] { return std::make_unique<NoUpdater>(); };
        withConnection([](data::Connection& c) {
            c.execute("update or insert into konfig (pc, var, wert) values ('$$GLOBAL$$', 'TAMSORN', 'N') "
                      "matching (pc, var)");
        });
        RegisterChampionship();
        window = std::make_unique<TfrmMain>();
        window->show();
        // The data module is connected once the window exists. The following lines change the
        // configuration and need that connection.
        ASSERT_TRUE(DM1 && DM1->Connected());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("export")));
        ZelvoConfig->SetDatebExportPfad(dir.filePath("export"));
        // The preview is switched on because drucken() waits for a PreviewDialog to close.
        ZelvoConfig->SetVorschau(true);
        platform::setCommonAppDataDirForTesting(appData.path());
    }
    void TearDown() override {
        platform::setCommonAppDataDirForTesting({});
        // The window is missing when SetUp stopped before creating it.
        if (window) {
            // Set before close(), so that closing goes through without a user to answer.
            window->ForceQuit = true;
            window->close();
        }
        window.reset();
        // The factory is static and outlives this fixture, so the usual updater is put back for
        // later tests.
        TfrmMain::UpdaterFactory = [] { return std::make_unique<TTamsorn>(); };
        CoreDb::TearDown();
    }
    // The application's own connection, not a second one: inTransaction() therefore tells about
    // the transaction printing has used.
    data::Connection& conn() { return DM1->IBODatabase; }
    int count(const QString& sql) { return conn().selectValue(sql).toInt(); }

    // Competition 1 with two classes, two teams and three results.
    void oeffne(int einteilung) {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                       "mannschaftswertung, wertungsart) values (1, 'Vorderlader', 12, 'F', :E, 'N', 'S', 'A')",
                       {{"E", einteilung}});
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
        for (auto [id, name] : {std::pair{1, "Steinschloss"}, std::pair{2, "Perkussion"}})
            conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                           "disziplin, schuss_pro_scheibe, sortierung) values (1, :ID, 10, 'F', 7, :D, 1, :ID)",
                           {{"ID", id}, {"D", name}});
        // Team 1 belongs to class 1 and team 2 to class 2; participants get the team with the
        // number of their class.
        for (int m : {1, 2})
            conn().execute("insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id) "
                           "values (1, :M, :N, :M)",
                           {{"M", m}, {"N", QString("Team %1").arg(m)}});
        // The names run against the ids: by name the order is 2, 3, 1. Class 1 holds participant 1
        // alone with 90, class 2 holds 2 and 3 with 85 + 80 = 165.
        const struct {
            int id, klasse;
            const char* zuname;
            double summe;
        } rows[] = {{1, 1, "Zorn", 90}, {2, 2, "Abel", 85}, {3, 2, "Maier", 80}};
        for (const auto& r : rows) {
            conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                           "values (:ID, :Z, 'V', :G, 1, 'A')",
                           {{"ID", r.id}, {"Z", r.zuname}, {"G", QDateTime(QDate(1980, 1, 1), QTime())}});
            conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                           "turnierklassen_id, verein_id, mannschaft_id) values (1, :ID, :ID, :ID, :K, 1, :K)",
                           {{"ID", r.id}, {"K", r.klasse}});
            conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, summe60, r1) values (1, :ID, :S, 10)",
                           {{"ID", r.id}, {"S", r.summe}});
        }
        // The competition was inserted by SQL, so the open dataset has to be refreshed before
        // Locate can find it. SetzeBewerb and the action below then work on that current row.
        DM1->TBewerb.Refresh();
        ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", 1));
        window->SetzeBewerb();
        window->Action("ActionVorderladerDrucken")->trigger();
        // The frame belongs to the window; the fixture keeps a plain pointer that is valid as long
        // as the window lives.
        frame = dynamic_cast<TfrmFrameVorderladerDrucken*>(window->FrameOnPage("VorderladerDrucken"));
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(window->NotebookFRAMES->currentWidget(), frame->parentWidget());
    }
    void drucken(int liste) {
        // Armed before the click, because the click returns after the modal preview is closed.
        testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
        frame->SetItemIndex(liste);
        frame->BitBtnDRUCKEN->click();
    }
    // Joins the first two columns of each row, so participant 1 with rank 1 becomes "1:1".
    QStringList rows(const QString& sql) {
        data::Query q(conn(), sql);
        q.exec();
        QStringList out;
        while (q.next()) out << q.value(0).toString() + ":" + q.value(1).toString();
        return out;
    }
    // True when whatever printing blocks is free again: the button, the toolbar, the pages, the
    // wait cursor and the progress bar.
    bool unlocked() {
        return frame->BitBtnDRUCKEN->isEnabled() && window->ToolBarMAIN->isEnabled() &&
               window->NotebookMAIN->isEnabled() && QApplication::overrideCursor() == nullptr &&
               frame->ProgressBar->isHidden();
    }

    QTemporaryDir appData;
    std::unique_ptr<TfrmMain> window;
    // Null until oeffne() has run.
    TfrmFrameVorderladerDrucken* frame = nullptr;
};

} // namespace

TEST_F(PrintFrame, EnteringSetsTheDefaultsAndEachListEnablesItsOwnChoice) {
    // Turns round the value from SetUp, so the unchecked box below must come from the
    // configuration.
    ZelvoConfig->SetVorschau(false);
    oeffne(2);
    EXPECT_FALSE(frame->CheckBoxVorschau->isChecked());
    EXPECT_EQ(frame->ItemIndex(), 0);
    EXPECT_FALSE(frame->RadioItems[3]->isEnabled()) << "team mode 2 has no class team list";
    EXPECT_EQ(frame->klasse, -1);
    // The box goes by name: the class with sortierung 2 stands at index 0. Index 1 is therefore
    // class 1.
    EXPECT_EQ(frame->JvDBSearchComboBoxTEILAUSWERTUNG->itemText(0), "Perkussion");
    EXPECT_EQ(frame->JvDBSearchComboBoxMANNSCHAFT->count(), 2);
    // The click is stored at once, in the configuration object and as 'J' in the konfig table.
    frame->CheckBoxVorschau->click();
    EXPECT_TRUE(ZelvoConfig->GetVorschau());
    EXPECT_EQ(count("select count(*) from konfig where var = 'VORSCHAU' and wert = 'J'"), 1);

    // Entering again: list 0 and the boxes off; team mode 1 allows list 3.
    conn().execute("update bewerb set mann_einteilung = 1");
    DM1->TBewerb.Refresh();
    ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", 1));
    // Triggering the action a second time enters the same frame again, which must reset the choice
    // and read the changed team mode.
    window->Action("ActionVorderladerDrucken")->trigger();
    EXPECT_EQ(frame->ItemIndex(), 0);
    EXPECT_TRUE(frame->RadioItems[3]->isEnabled());
    EXPECT_FALSE(frame->ComboBoxTEILNEHMER_SORT->isEnabled());
    EXPECT_TRUE(frame->CheckBoxVorschau->isChecked());
    // For every list, which of the three boxes is usable: list 1 has its class box, list 3 the
    // team class box, list 4 the sort box, and lists 0 and 2 none.
    const struct {
        int liste;
        bool teil, mannschaft, sort;
    } cases[] = {{0, false, false, false}, {1, true, false, false}, {2, false, false, false},
                 {3, false, true, false},  {4, false, false, true}};
    for (const auto& c : cases) {
        frame->RadioItems[c.liste]->click();
        EXPECT_EQ(frame->JvDBSearchComboBoxTEILAUSWERTUNG->isEnabled(), c.teil) << c.liste;
        EXPECT_EQ(frame->JvDBSearchComboBoxMANNSCHAFT->isEnabled(), c.mannschaft) << c.liste;
        EXPECT_EQ(frame->ComboBoxTEILNEHMER_SORT->isEnabled(), c.sort) << c.liste;
    }
}

TEST_F(PrintFrame, TheClassBoxesShareTheChosenClassAndTheSortBoxSortsTheParticipantList) {
    oeffne(1);
    frame->RadioItems[1]->click();
    frame->JvDBSearchComboBoxTEILAUSWERTUNG->setCurrentIndex(1);
    // setCurrentIndex does not emit activated(), which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit frame->JvDBSearchComboBoxTEILAUSWERTUNG->activated(1);
    EXPECT_EQ(frame->JvDBSearchComboBoxMANNSCHAFT->currentIndex(), 1);
    drucken(1);
    EXPECT_TRUE(unlocked());
    EXPECT_EQ(frame->klasse, 1) << "Steinschloss";
    // Class 1 has one participant, so the work table holds that one row with rank 1.
    EXPECT_EQ(rows("select teilnehmer_id, rang from gesamt"), QStringList{"1:1"});
    EXPECT_TRUE(QFile::exists(dir.filePath("export/VORDERLADER_TEIL.CSV")));

    // No class is chosen for this list; it takes the one picked in the other box, which gives team
    // 1 with 90.
    drucken(3);
    EXPECT_EQ(rows("select mannschaft_id, gesamt from mannschaftsauswertung"), QStringList{"1:90"});
    EXPECT_TRUE(QFile::exists(dir.filePath("export/VORDERLADER_MANNSCHAFT_TEIL.CSV")));

    frame->RadioItems[4]->click();
    frame->ComboBoxTEILNEHMER_SORT->setCurrentIndex(1);  // by name
    drucken(4);
    QFile csv(dir.filePath("export/TEILNEHMER.CSV"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // A title line and three participants come before anything is indexed.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[1].startsWith("2;Abel")) << lines[1].toStdString();
    // By name participant 1 comes last; by number it would be in the first line.
    EXPECT_TRUE(lines[3].startsWith("1;Zorn")) << lines[3].toStdString();
}

TEST_F(PrintFrame, AFailingListShowsTheErrorRestoresTheFrameAndKeepsThePreviousList) {
    oeffne(1);
    const struct {
        int liste;
        const char* table;
        const char* columns;
    } cases[] = {{0, "gesamt", "teilnehmer_id, rang"}, {2, "mannschaftsauswertung", "mannschaft_id, rang"}};
    // Created before the triggers, which refer to it by name.
    conn().execute("create exception zelvo_testfehler 'Testfehler beim Einfuegen'");
    for (const auto& c : cases) {
        // A first print that succeeds fills the table, so there is a previous list that can be
        // lost.
        drucken(c.liste);
        const QString sql = QString("select %1 from %2 order by 1").arg(c.columns, c.table);
        // Sorted by id, so the comparison does not depend on the order in which rows were written.
        const QStringList before = rows(sql);
        ASSERT_EQ(before.size(), c.liste == 0 ? 3 : 2) << c.table;
        // Fails on the second new row, after the table was emptied.
        conn().execute(QString("create trigger zelvo_testfehler_t for %1 before insert as begin "
                               "if ((select count(*) from %1) > 0) then exception zelvo_testfehler; end")
                           .arg(c.table));
        platform::ScriptedMessages msgs;
        frame->SetItemIndex(c.liste);
        // Clicked directly and not through drucken(), because the list fails before a preview
        // opens.
        frame->BitBtnDRUCKEN->click();
        EXPECT_TRUE(msgs.texts().join("|").contains("Testfehler beim Einfuegen")) << msgs.texts().join("|").toStdString();
        EXPECT_TRUE(unlocked()) << c.table;
        // An open transaction would mean that the failed print was not rolled back; the next line
        // shows that the emptied table has its old rows again.
        EXPECT_FALSE(conn().inTransaction()) << c.table;
        EXPECT_EQ(rows(sql), before) << c.table;
        // The next round creates a trigger of the same name for the other table.
        conn().execute("drop trigger zelvo_testfehler_t");
    }
}
