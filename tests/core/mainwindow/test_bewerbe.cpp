/*
 * Drives the competition list of the main window as a user does: creating, opening and deleting
 * competitions, deleting shot data, and reaching these through keys, popup and actions. Each test
 * starts a whole window on its own database, and the derived fixtures add competitions with rows
 * in many tables. Answers to questions and handlers for modal dialogs have to be in place before
 * the operation is called, because it does not return until they are dealt with. Results are
 * checked in the database as well as in the shared dataset TBewerb, which needs a refresh after
 * rows inserted by SQL.
 */
#include "CoreFixture.h"

#include "core/mainwindow/Bewerb_Neu.h"
#include "core/widgets/DBControls.h"
#include "core/mainwindow/FrameBewerbe.h"
#include "core/masterdata/FrameSchuetzen.h"
#include "core/masterdata/SchuetzenDialoge.h"
#include "core/mainwindow/Main.h"
#include "core/mainwindow/Tamsorn.h"
#include "core/datamodule/config.h"
#include "core/datamodule/global.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using platform::Answer;
using platform::MessageKind;

namespace {

using testsupport::whenModal;

// Stands in for the updater so that starting the window never looks for an update.
struct NoUpdater : TTamsorn {
    bool CheckForUpdate(QWidget*, QStatusBar*) override { return false; }
};

} // namespace

// The main window with its competition list, as a user starts it.
class BewerbeList : public CoreDb {
protected:
    // The updater factory and the setting must be in place before the window is created, because
    // starting it brings up the data module and the configuration. The window has to be shown
    // before DM1 and the list can be fetched.
    void SetUp() override {
        CoreDb::SetUp();
        TfrmMain::UpdaterFactory = [] { return std::make_unique<NoUpdater>(); };
        withConnection([](data::Connection& c) {
            // Replaces the global setting if it exists and adds it otherwise, so it makes no
            // difference what the template database contains.
            c.execute("update or insert into konfig (pc, var, wert) values ('$$GLOBAL$$', 'TAMSORN', 'N') "
                      "matching (pc, var)");
        });
        window = std::make_unique<TfrmMain>();
        window->show();
        // The helpers below use DM1 without asking. A failed ASSERT in SetUp keeps the test body
        // from running into a null pointer.
        ASSERT_TRUE(DM1 && DM1->Connected());
        ASSERT_NE(ZelvoConfig, nullptr);
        frame = dynamic_cast<TfrmFrameBewerbe*>(window->FrameOnPage("Bewerbe"));
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        // The test clock is global and would otherwise carry over into the next test.
        platform::setClockForTesting({});
        if (window) {
            window->ForceQuit = true;
            window->close();
        }
        // The window goes before the base class cleans up, because it still works with the
        // database. The factory is static, so it is put back for later tests.
        window.reset();
        TfrmMain::UpdaterFactory = [] { return std::make_unique<TTamsorn>(); };
        CoreDb::TearDown();
    }
    // The window's own connection, so inTransaction() tells whether an operation of the program
    // left its transaction open.
    data::Connection& conn() { return DM1->IBODatabase; }
    int count(const QString& table, int bewerbId) {
        return conn()
            .selectValue("select count(*) from " + table + " where bewerb_id = :B", {{"B", bewerbId}})
            .toInt();
    }
    void row(const QString& table, const QVariantMap& values) { testsupport::insertRow(conn(), table, values); }
    // The start date moves with the id, so each competition has its own: id 7 begins on 8 January
    // 2020 at 9:00.
    void bewerb(int id, int art, const QString& name = {}) {
        row("BEWERB", {{"BEWERB_ID", id},
                       {"BEW_ART_ID", art},
                       {"BEZEICHNUNG", name.isEmpty() ? QString("Bewerb %1").arg(id) : name},
                       {"DATUM_VON", QDateTime(QDate(2020, 1, 1).addDays(id), QTime(9, 0))}});
        // The row went in past the dataset, which would not find it otherwise.
        DM1->TBewerb.Refresh();
    }
    void select(int id) { ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", id)); }
    // Makes any delete from the table fail half way through an operation. The names are fixed, so
    // the trigger and the exception have to be dropped before this is called a second time in one
    // database.
    void failOnDelete(const QString& table) {
        conn().execute("create exception zelvo_testfehler 'Testfehler beim Loeschen'");
        conn().execute("create trigger zelvo_testfehler_t for " + table +
                       " before delete as begin exception zelvo_testfehler; end");
    }

    std::unique_ptr<TfrmMain> window;
    // Points to the list inside the window and must not be used after the window is gone.
    TfrmFrameBewerbe* frame = nullptr;
};

TEST_F(BewerbeList, NewCompetitionDialogRefusesAnEmptyNameThenCreatesAndOpensAChampionship) {
    // With seconds, so the test can tell the moment of opening from a date alone.
    const QDateTime opened(QDate(2024, 5, 4), QTime(14, 35, 12));
    platform::setClockForTesting(opened);
    // Longer than the 30 characters taken over into VERANSTALTER, which end at
    // "Schützengesellschaft Überlinge".
    const QString verein = "Schützengesellschaft Überlingen am Ried 1848 e.V.";
    ZelvoConfig->SetVerein(verein);
    ZelvoConfig->SetLogo("C:/Logos/sg.bmp");
    // Switched on so that opening the new competition visibly switches it off.
    zehntel = true;
    platform::ScriptedMessages msgs;
    bool stayedOpen = false;
    whenModal<TfrmBewerb_Neu>([&](TfrmBewerb_Neu* dlg) {
        // The dialog works directly on a new, not yet posted row of the shared dataset.
        EXPECT_EQ(DM1->TBewerb.State(), data::DatasetState::Insert);
        dlg->ButtonOK->click();
        // The first OK has no name to save. The dialog must stay open with the row still in insert
        // state, so that the user can go on typing.
        stayedOpen = dlg->isVisible() && DM1->TBewerb.State() == data::DatasetState::Insert;
        dlg->DBEditBEZEICHNUNG->setText("Kreismeisterschaft");
        // setText does not reach the dataset by itself; this writes the text as leaving the field
        // would.
        dlg->DBEditBEZEICHNUNG->DataLink().WriteFromControl();
        dlg->ButtonOK->click();
    });
    // Runs the dialog and the handler above, and returns only after the second OK.
    frame->Bewerb_Neu();
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(msgs.shown().isEmpty());
    EXPECT_EQ(msgs.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(msgs.shown()[0].text, "Das Eingabefeld Bezeichnung darf nicht leer sein!");

    auto q = data::Dataset::query(conn(), "select * from bewerb");
    q->Open();
    ASSERT_EQ(q->RecordCount(), 1);
    const int id = q->FieldByName("BEWERB_ID").AsInteger();
    EXPECT_EQ(q->FieldByName("BEZEICHNUNG").AsString(), "Kreismeisterschaft");
    // Nobody picked a kind, so this is the one the dialog starts with.
    EXPECT_EQ(q->FieldByName("BEW_ART_ID").AsInteger(), 1);
    EXPECT_EQ(q->FieldByName("DATUM_VON").AsDateTime(), opened);
    EXPECT_EQ(q->FieldByName("DATUM_BIS").AsDateTime(), opened);
    EXPECT_EQ(q->FieldByName("VERANSTALTER").AsString(), verein.left(30));
    EXPECT_EQ(q->FieldByName("LOGO").AsString(), "C:/Logos/sg.bmp");
    const QStringList fixed = {"FINALE", "SCHUSS_BILD", "MANN_EINTEILUNG", "STREICHER", "MANN_ANZAHL_GEWERTET",
                               "MANN_SERIEN_GEWERTET", "MANN_ANZAHL_WERTUNGSART", "MANN_SERIEN_WERTUNGSART"};
    QStringList got;
    for (const QString& f : fixed) got << q->FieldByName(f).AsString();
    // Compared as one list in the order of the field names above, for instance "0" for STREICHER
    // and "4" for MANN_ANZAHL_GEWERTET, so a failure shows all values at once.
    EXPECT_EQ(got, (QStringList{"T", "T", "1", "0", "4", "5", "1", "1"}));
    EXPECT_DOUBLE_EQ(q->FieldByName("FAKTOR_PISTOLE").AsFloat(), 2.9);

    // Created means opened: the championship view, the per-PC setting, tenths off.
    EXPECT_EQ(ZelvoConfig->GetBewerb(), id);
    EXPECT_FALSE(zehntel);
    EXPECT_EQ(window->NotebookMAIN->currentWidget()->objectName(), "Meisterschaft");
    EXPECT_EQ(window->windowTitle(), QString("Zelvo - Kreismeisterschaft (ID: %1)").arg(id));
}

TEST_F(BewerbeList, NewDialogListsKindsByNameRefusesBlankNamesAndTakesATypedOverDate) {
    QStringList kinds, shown;
    // Only active kinds are offered. The names are sorted here and not in SQL, so the expected
    // order does not depend on the database's collation.
    auto q = data::Dataset::query(conn(), "select bezeichnung from bew_art where aktiv = 'J'");
    for (q->Open(); !q->Eof(); q->Next()) kinds << q->FieldByName("BEZEICHNUNG").AsString();
    std::sort(kinds.begin(), kinds.end());
    platform::ScriptedMessages msgs;
    QDate von, bis;
    whenModal<TfrmBewerb_Neu>([&](TfrmBewerb_Neu* dlg) {
        for (int i = 0; i < dlg->DBLookupComboBoxBEW_ART_ID->count(); ++i)
            shown << dlg->DBLookupComboBoxBEW_ART_ID->itemText(i);
        // Blanks alone must be refused just like an empty name.
        dlg->DBEditBEZEICHNUNG->setText("   ");
        dlg->DBEditBEZEICHNUNG->DataLink().WriteFromControl();
        dlg->ButtonOK->click();
        // Ctrl+A and a date typed over it, then on to the next field.
        dlg->JvDBDateEditDATUM_VON->setFocus();
        QTest::keyClick(dlg->JvDBDateEditDATUM_VON, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg->JvDBDateEditDATUM_VON, "31.12.2027");
        // Leaving the field with Tab takes the typed text into the dataset.
        QTest::keyClick(dlg->JvDBDateEditDATUM_VON, Qt::Key_Tab);
        von = DM1->TBewerb.FieldByName("DATUM_VON").AsDate();
        // Typed over again and the begin left: the end follows.
        QTest::keyClick(dlg->JvDBDateEditDATUM_VON, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg->JvDBDateEditDATUM_VON, "1.3.2027");
        // Focus does not move after the second date, so the handler for leaving the field is
        // called directly. The end takes 1 March 2027 although the begin was 31 December shortly
        // before.
        dlg->JvDBDateEditDATUM_VONExit();
        bis = DM1->TBewerb.FieldByName("DATUM_BIS").AsDate();
        dlg->ButtonABBRUCH->click();
    });
    frame->Bewerb_Neu();
    EXPECT_EQ(shown, kinds);
    // One message only: the refused name. Cancelling afterwards asks nothing and leaves no row.
    EXPECT_EQ(msgs.texts(), QStringList{"Das Eingabefeld Bezeichnung darf nicht leer sein!"});
    EXPECT_EQ(von, QDate(2027, 12, 31));
    EXPECT_EQ(bis, QDate(2027, 3, 1));
    EXPECT_EQ(conn().selectValue("select count(*) from bewerb").toInt(), 0);
}

TEST_F(BewerbeList, TheListShowsDatesWithoutTheTimeOfDay) {
    bewerb(7, 1);
    select(7);
    auto* model = frame->DBGridBEWERBE->model();
    // RecNo counts from 1 and the model's rows from 0. Column 1 holds the begin date, here
    // "08.01.2020" without the 9:00 that is stored.
    const QString von = model->index(DM1->TBewerb.RecNo() - 1, 1).data().toString();
    EXPECT_EQ(von, QDate(2020, 1, 1).addDays(7).toString("dd.MM.yyyy"));
}

TEST_F(BewerbeList, CancellingOrClosingTheNewDialogLeavesNoRow) {
    // An existing competition makes sure that discarding the new row does not take another one
    // with it.
    bewerb(5, 6);
    // Three ways out: the cancel button, closing the window and the Escape key. All must discard
    // the inserted row.
    for (int way = 0; way < 3; ++way) {
        // Starts as true, so the false expected below can only come from the dialog.
        bool result = true;
        whenModal<TfrmBewerb_Neu>([&](TfrmBewerb_Neu* dlg) {
            dlg->DBEditBEZEICHNUNG->setText("Verworfen");
            dlg->DBEditBEZEICHNUNG->DataLink().WriteFromControl();
            if (way == 0) dlg->ButtonABBRUCH->click();
            if (way == 1) dlg->close();
            if (way == 2) QTest::keyClick(dlg, Qt::Key_Escape);
        });
        TfrmBewerb_Neu dlg(window.get());
        // Called on the dialog itself and not through the list, because the return value is what
        // counts here.
        result = dlg.ShowModalParam();
        EXPECT_FALSE(result) << way;
        EXPECT_EQ(DM1->TBewerb.State(), data::DatasetState::Browse) << way;
        EXPECT_EQ(DM1->TBewerb.RecordCount(), 1) << way;
        EXPECT_EQ(conn().selectValue("select count(*) from bewerb").toInt(), 1) << way;
        // Honour targets are created along with a competition, so a row here would show that the
        // new one had been posted for a moment.
        EXPECT_EQ(conn().selectValue("select count(*) from ehrenbewerb").toInt(), 0) << way;
    }
}

TEST_F(BewerbeList, LeavingTheBeginDateAlwaysOverwritesTheEndDate) {
    TfrmBewerb_Neu dlg(window.get());
    // Opens the new row without showing the dialog; the dates below can be set only while the
    // dataset is being edited.
    dlg.FormShow();
    data::Dataset& b = DM1->TBewerb;
    // A valid end after the begin, and still it must not survive: the end becomes 1 June 2029,
    // time included.
    b.FieldByName("DATUM_BIS").SetAsDateTime(QDateTime(QDate(2030, 1, 1), QTime(8, 0)));
    b.FieldByName("DATUM_VON").SetAsDateTime(QDateTime(QDate(2029, 6, 1), QTime(8, 0)));
    dlg.JvDBDateEditDATUM_VONExit();
    EXPECT_EQ(b.FieldByName("DATUM_BIS").AsDateTime(), QDateTime(QDate(2029, 6, 1), QTime(8, 0)));
    // The dialog never ran, so the insert has to be cancelled by hand to bring the shared dataset
    // back to browsing.
    dlg.ButtonABBRUCHClick();
    EXPECT_EQ(b.State(), data::DatasetState::Browse);
}

// A league with rows in every table of its own, and festival and pistol rows
// under the same id that a league's delete must not touch.
class BewerbeDelete : public BewerbeList {
protected:
    // Puts one row into each table of both lists below, so a count of 1 means untouched and 0
    // means deleted. Leaves the dataset standing on the league.
    void league(int id) {
        bewerb(id, 6, "Rundenwettkampf 2024");
        const QVariantMap b{{"BEWERB_ID", id}};
        // Adds the competition id to a copy of the given columns.
        auto with = [&](QVariantMap m) {
            m.insert(b);
            return m;
        };
        row("UNTERBEWERB", with({{"UNTERBEWERB_ID", 1}}));
        row("TURNIERKLASSEN", with({{"TURNIERKLASSEN_ID", 1}}));
        row("TEILNEHMER", with({{"TEILNEHMER_ID", 1}}));
        row("MANNSCHAFT", with({{"MANNSCHAFT_ID", 1}}));
        row("RNDMTEI", with({{"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}}));
        row("DURCHGANG2", with({{"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}}));
        row("RNDDATEN", with({}));
        row("RUNDENGESAMT", with({}));
        row("EHRENBEWERB", with({{"EHRENBEWERB_ID", 1}}));
        row("DURCHGANG", with({{"TEILNEHMER_ID", 1}}));
        row("FESTMANNSCHAFT", with({}));
        row("FESTKLASSEN", with({}));
        row("DURCHGANG3", with({{"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"PISTOLENBEWERB_ID", 1}}));
        row("PISTOLENBEWERB", with({{"PISTOLENBEWERB_ID", 1}}));
        // The event points to the competition and, through the next row, to a shooter. That row
        // has no competition id and is found only by the event.
        row("EREIGNIS", with({{"EREIGNIS_ID", 7}, {"BEZEICHNUNG", "Rundenwettkampf 2024"}}));
        row("SCHUETZEN_EREIGNIS", {{"SCHUETZEN_ID", 1}, {"EREIGNIS_ID", 7}});
        DM1->TBewerb.Refresh();
        select(id);
    }
    // DURCHGANG is listed although a league keeps its shots in DURCHGANG2: its rows under the
    // league's id must go as well.
    const QStringList own = {"UNTERBEWERB", "TURNIERKLASSEN", "TEILNEHMER", "MANNSCHAFT", "RNDMTEI", "DURCHGANG2",
                             "RNDDATEN",    "RUNDENGESAMT",   "EHRENBEWERB", "DURCHGANG", "BEWERB"};
    // Festival series would count as results; these do not.
    const QStringList foreign = {"FESTMANNSCHAFT", "FESTKLASSEN", "DURCHGANG3", "PISTOLENBEWERB"};
    // Looks for the event by its own id, because the link to the competition may have been
    // cleared.
    int events() { return conn().selectValue("select count(*) from ereignis where ereignis_id = 7").toInt(); }
};

TEST_F(BewerbeDelete, ALeagueLosesItsOwnRowsAndItsUnusedEventButNoFestivalOrPistolRows) {
    league(60);
    bewerb(61, 1); // another competition keeps everything
    // The same participant number as in the league, so a delete that forgets the competition id
    // would take this row too.
    row("TEILNEHMER", {{"BEWERB_ID", 61}, {"TEILNEHMER_ID", 1}});
    // Adding competition 61 refreshed the dataset, so the league is selected again before
    // deleting.
    select(60);
    platform::ScriptedMessages msgs;
    // Queued in advance. Without an answer a question counts as No.
    msgs.answer(Answer::Yes);
    frame->Bewerb_Loeschen();
    ASSERT_EQ(msgs.shown().size(), 1) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(msgs.shown()[0].text, "Möchten Sie den gewählten Bewerb wirklich löschen?\r\r< Rundenwettkampf 2024 >");
    for (const QString& t : own) EXPECT_EQ(count(t, 60), 0) << t.toStdString();
    for (const QString& t : foreign) EXPECT_EQ(count(t, 60), 1) << t.toStdString();
    EXPECT_EQ(count("TEILNEHMER", 61), 1);
    // No results hang on the event, so it goes, together with its link to the shooter.
    EXPECT_EQ(events(), 0);
    EXPECT_EQ(conn().selectValue("select count(*) from schuetzen_ereignis where ereignis_id = 7").toInt(), 0);
    EXPECT_FALSE(DM1->TBewerb.Locate("BEWERB_ID", 60));
    EXPECT_TRUE(frame->DBGridBEWERBE->isEnabled());
    // The list must be usable again and the transaction finished, or the next operation would run
    // inside it.
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(BewerbeDelete, ACompetitionWithResultsKeepsItsEventDetached) {
    league(60);
    // This one honour shot is the only difference from the test before, and it turns the unused
    // event into one worth keeping.
    row("EHRENSCHUSS", {{"BEWERB_ID", 60}, {"EHRENBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"SCHUSS_NR", 1}});
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::Yes);
    frame->Bewerb_Loeschen();
    EXPECT_EQ(count("BEWERB", 60), 0);
    EXPECT_EQ(count("EHRENSCHUSS", 60), 0);
    EXPECT_EQ(events(), 1);
    // The event stays with its shooter but no longer points to a competition that is gone.
    EXPECT_TRUE(conn().selectValue("select bewerb_id from ereignis where ereignis_id = 7").isNull());
    EXPECT_EQ(conn().selectValue("select count(*) from schuetzen_ereignis where ereignis_id = 7").toInt(), 1);
}

TEST_F(BewerbeDelete, NoAnswerOrAFailureOnTheWayLeavesEveryRow) {
    league(60);
    {
        platform::ScriptedMessages msgs; // answers No
        frame->Bewerb_Loeschen();
        for (const QString& t : own) EXPECT_EQ(count(t, 60), 1) << t.toStdString();
    }
    // DURCHGANG2 lies in the middle of the delete, so rows of other tables may already be gone
    // when it fails.
    failOnDelete("DURCHGANG2");
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::Yes);
    frame->Bewerb_Loeschen();
    // The question and then the error; the index below relies on both.
    ASSERT_EQ(msgs.shown().size(), 2);
    EXPECT_EQ(msgs.shown()[1].kind, MessageKind::Error);
    const QString text = msgs.shown()[1].text;
    EXPECT_TRUE(text.startsWith("Schwerer Fehler - Löschen des Bewerbs nicht möglich!\r\r")) << text.toStdString();
    EXPECT_TRUE(text.contains("Testfehler beim Loeschen")) << text.toStdString();
    // One row in each table again, which holds only if the whole delete is one transaction that
    // was rolled back.
    for (const QString& t : own + foreign) EXPECT_EQ(count(t, 60), 1) << t.toStdString();
    EXPECT_EQ(events(), 1);
    EXPECT_EQ(conn().selectValue("select count(*) from schuetzen_ereignis where ereignis_id = 7").toInt(), 1);
    // The status bar still names the step that failed, which also proves that the delete got as
    // far as this table.
    EXPECT_EQ(window->StatusBar->currentMessage(), "Lösche Schußdaten 2 ...");
    EXPECT_TRUE(frame->DBGridBEWERBE->isEnabled());
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", 60));
}

TEST_F(BewerbeDelete, ARefusedLastDeleteOfTheCompetitionRowKeepsEveryRow) {
    // The very last step fails: a refusing trigger, or another workstation
    // holding an uncommitted change of the row.
    for (int way = 0; way < 2; ++way) {
        // Gives ids 60 and 61, and the same event 7 both times, which is why the end of the loop
        // has to remove it.
        league(60 + way);
        // Two further tables that league() does not fill, so their rollback is checked too.
        row("EHRENERGEBNIS", {{"BEWERB_ID", 60 + way}, {"EHRENBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}});
        row("KONVERT_BEWERB", {{"BEWERB_ID", 60 + way}, {"WETTBEWERBS_NR", 3}});
        std::unique_ptr<data::Connection> other;
        if (way == 0) {
            failOnDelete("BEWERB");
        } else {
            data::ConnectionParams p;
            p.file = file;
            other = std::make_unique<data::Connection>(p);
            other->open();
            other->startTransaction();
            // An uncommitted change keeps the row locked for the delete of the second round, where
            // 61 is the league's id.
            other->execute("update bewerb set veranstalter = 'Station 2' where bewerb_id = 61");
            // Lets the delete give up soon instead of waiting for a lock that this same test
            // holds.
            conn().setLockTimeout(1);
        }
        const int id = 60 + way;
        conn().execute("update ereignis set bewerb_id = :B where ereignis_id = 7", {{"B", id}});
        select(id);
        platform::ScriptedMessages msgs;
        msgs.answer(Answer::Yes);
        frame->Bewerb_Loeschen();
        ASSERT_EQ(msgs.shown().size(), 2) << way;
        EXPECT_TRUE(msgs.shown()[1].text.startsWith("Schwerer Fehler - Löschen des Bewerbs nicht möglich!")) << way;
        // Drops the other station's change and its lock before the rows are checked and the tables
        // tidied.
        if (other) other->rollback();
        for (const QString& t : own + QStringList{"EHRENERGEBNIS", "KONVERT_BEWERB"})
            EXPECT_EQ(count(t, id), 1) << t.toStdString() << " " << way;
        EXPECT_EQ(count("EREIGNIS", id), 1) << way; // the event still points to it
        EXPECT_EQ(conn().selectValue("select count(*) from schuetzen_ereignis where ereignis_id = 7").toInt(), 1);
        EXPECT_FALSE(conn().inTransaction());
        EXPECT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", id));
        // Clean slate for the next way.
        if (way == 0) {
            // The trigger goes before the exception, which cannot be dropped while the trigger
            // uses it. Left in place, it would also refuse the second round for the wrong reason.
            conn().execute("drop trigger zelvo_testfehler_t");
            conn().execute("drop exception zelvo_testfehler");
        }
        conn().execute("delete from schuetzen_ereignis");
        conn().execute("delete from ereignis");
    }
}

class BewerbeSchussdaten : public BewerbeList {
protected:
    // Fills the shot tables of all kinds under one competition, whatever its kind, so a test can
    // see which of them a delete touches and which it leaves.
    void shots(int id, int art) {
        bewerb(id, art);
        const QVariantMap k{{"BEWERB_ID", id}, {"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}};
        row("TEILNEHMER", {{"BEWERB_ID", id}, {"TEILNEHMER_ID", 1}});
        row("DURCHGANG", {{"BEWERB_ID", id}, {"TEILNEHMER_ID", 1}});
        row("DURCHGANG2", k);
        QVariantMap d3 = k;
        d3["PISTOLENBEWERB_ID"] = 1;
        row("DURCHGANG3", d3);
        // Two festival series of the same participant: the second is marked as combined and names
        // the first as its origin through the ORG columns. Deleting has to cope with both.
        QVariantMap s1 = k, s2 = k;
        s1["SERIEN_ID"] = 1;
        s2["SERIEN_ID"] = 2;
        s2["KOMBINIERT"] = "T";
        s2["ORG_UNTERBEWERB_ID"] = 1;
        s2["ORG_SERIEN_ID"] = 1;
        row("FESTSERIEN", s1);
        row("FESTSERIEN", s2);
        row("EHRENSCHUSS", {{"BEWERB_ID", id}, {"EHRENBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"SCHUSS_NR", 1}});
    }
};

TEST_F(BewerbeSchussdaten, EachKindLosesItsOwnShotTableAndItsHonourShots) {
    struct Case {
        // The counts are the rows that remain. FESTSERIEN starts with two, the others with one.
        int art;
        int durchgang, durchgang2, festserien; // rows left
    };
    // Kinds 1, 3 and 12 lose DURCHGANG, kinds 6 and 7 lose DURCHGANG2, and kind 10 loses both
    // series. Kind 13 keeps all three and loses only its honour shots.
    const Case cases[] = {{1, 0, 1, 2}, {3, 0, 1, 2}, {12, 0, 1, 2}, {6, 1, 0, 2},
                          {7, 1, 0, 2}, {10, 1, 1, 0}, {13, 1, 1, 2}};
    int id = 100;
    for (const Case& c : cases) {
        // A new id for each case, from 101 on, so that rows left by earlier cases do not disturb
        // the counts.
        shots(++id, c.art);
        select(id);
        platform::ScriptedMessages msgs;
        msgs.answer(Answer::Yes);
        frame->Schussdaten_Loeschen();
        EXPECT_EQ(msgs.texts(), (QStringList{"Möchten sie die Schussdaten wirklich löschen?",
                                             "Die Schußdaten wurden gelöscht!"}))
            << c.art;
        EXPECT_EQ(count("DURCHGANG", id), c.durchgang) << c.art;
        EXPECT_EQ(count("DURCHGANG2", id), c.durchgang2) << c.art;
        EXPECT_EQ(count("FESTSERIEN", id), c.festserien) << c.art;
        // Honour shots go for every kind in the table, the participant never does.
        EXPECT_EQ(count("EHRENSCHUSS", id), 0) << c.art;
        EXPECT_EQ(count("DURCHGANG3", id), 1) << c.art; // pistol results stay
        EXPECT_EQ(count("TEILNEHMER", id), 1) << c.art;
    }
}

TEST_F(BewerbeSchussdaten, NoAnswerOrAFailureDeletesNothing) {
    shots(10, 10);
    select(10);
    {
        platform::ScriptedMessages msgs;
        frame->Schussdaten_Loeschen();
        EXPECT_EQ(msgs.texts(), QStringList{"Möchten sie die Schussdaten wirklich löschen?"});
    }
    // The delete fails at the festival series, so the honour shot checked below must either not
    // have been touched yet or have been brought back.
    failOnDelete("FESTSERIEN");
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::Yes);
    frame->Schussdaten_Loeschen();
    ASSERT_EQ(msgs.shown().size(), 2);
    EXPECT_EQ(msgs.shown()[1].kind, MessageKind::Error);
    EXPECT_TRUE(msgs.shown()[1].text.startsWith("Schwerer Fehler - Loschen der Schußdaten nicht möglich!\r\r"))
        << msgs.shown()[1].text.toStdString();
    EXPECT_EQ(count("EHRENSCHUSS", 10), 1);
    EXPECT_EQ(count("FESTSERIEN", 10), 2);
    // Besides the number of rows, the mark of the combined series must be unchanged too.
    EXPECT_EQ(conn().selectValue("select count(*) from festserien where kombiniert = 'T'").toInt(), 1);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(BewerbeList, OpeningStoresTheCompetitionAndEnteringTheListReturnsToIt) {
    bewerb(90, 1);
    bewerb(91, 6);
    bewerb(92, 10);
    // A fresh computer returns to competition 90.
    select(92);
    // Entering the list moves the cursor from 92 to the competition stored for this computer.
    frame->FrameEnter();
    EXPECT_EQ(DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger(), 90);

    select(91);
    zehntel = true;
    frame->Bewerb_Oeffnen();
    EXPECT_FALSE(zehntel);
    // Opening is what stores the competition; merely selecting 91 would not make the list return
    // to it.
    EXPECT_EQ(ZelvoConfig->GetBewerb(), 91);
    EXPECT_EQ(window->NotebookMAIN->currentWidget()->objectName(), "Rundenwettkampf");
    // Goes back to the list, where another row is selected so that the return to 91 can be seen.
    window->Standardansicht();
    EXPECT_EQ(window->NotebookFRAMES->currentWidget()->objectName(), "Bewerbe");
    select(92);
    frame->FrameEnter();
    EXPECT_EQ(DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger(), 91);

    ZelvoConfig->SetBewerb(4711); // gone: the grid stays
    select(92);
    frame->FrameEnter();
    EXPECT_EQ(DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger(), 92);
}

TEST_F(BewerbeList, ACompetitionAnotherStationDeletedIsNeitherOpenedNorDeleted) {
    // Both operations begin with the same check, so one body serves for both through member
    // pointers.
    for (auto op : {&TfrmFrameBewerbe::Bewerb_Oeffnen, &TfrmFrameBewerbe::Bewerb_Loeschen}) {
        // Created anew in each round, because the other station deletes it.
        bewerb(40, 1);
        select(40);
        data::ConnectionParams p;
        p.file = file;
        // A second connection plays the other workstation. The window's dataset is not told and
        // still shows the row.
        data::Connection other(p);
        other.open();
        other.execute("delete from bewerb where bewerb_id = 40");
        other.close();
        platform::ScriptedMessages msgs;
        msgs.answer(Answer::Yes);
        (frame->*op)();
        // The missing row is noticed before the question is asked, so this is the only message and
        // the prepared Yes is not needed.
        EXPECT_EQ(msgs.texts(), QStringList{"Der Bewerb existiert nicht mehr!"});
        EXPECT_FALSE(DM1->TBewerb.Locate("BEWERB_ID", 40));
        // Page 0 is the list: nothing was opened.
        EXPECT_EQ(window->NotebookMAIN->currentIndex(), 0);
    }
}

TEST_F(BewerbeList, WithoutACompetitionEveryOperationAsksForOne) {
    ASSERT_TRUE(DM1->TBewerb.IsEmpty());
    platform::ScriptedMessages msgs;
    frame->Bewerb_Oeffnen();
    frame->Bewerb_Kopieren();
    frame->Bewerb_Loeschen();
    frame->Schussdaten_Loeschen();
    // One identical notice for each of the four calls, and no dialog or question in between.
    EXPECT_EQ(msgs.texts(), QStringList(4, "Sie müssen einen gültigen Bewerb auswählen!"));
    for (const auto& m : msgs.shown()) EXPECT_EQ(m.kind, MessageKind::Information);
    EXPECT_EQ(window->NotebookMAIN->currentIndex(), 0);
}

TEST_F(BewerbeList, KeysInTheGridOpenDeleteAndCreate) {
    bewerb(20, 1, "Vereinsmeisterschaft");
    select(20);
    {
        platform::ScriptedMessages msgs; // the delete question is answered No
        // The point and Backspace both ask to delete. Unanswered, the questions count as No and
        // the competition stays.
        QTest::keyClick(frame->DBGridBEWERBE, '.');
        QTest::keyClick(frame->DBGridBEWERBE, Qt::Key_Backspace);
        EXPECT_EQ(msgs.texts(),
                  QStringList(2, "Möchten Sie den gewählten Bewerb wirklich löschen?\r\r< Vereinsmeisterschaft >"));
    }
    // Set by the handler, since cancelling leaves nothing else to show that the minus key opened
    // the dialog.
    bool dialog = false;
    whenModal<TfrmBewerb_Neu>([&](TfrmBewerb_Neu* dlg) {
        dialog = true;
        dlg->ButtonABBRUCH->click();
    });
    QTest::keyClick(frame->DBGridBEWERBE, '-');
    EXPECT_TRUE(dialog);
    EXPECT_EQ(count("BEWERB", 20), 1);
    // The cancelled insert may have moved the cursor, so the row is chosen again before Return
    // opens it.
    select(20);
    QTest::keyClick(frame->DBGridBEWERBE, Qt::Key_Return);
    EXPECT_EQ(window->NotebookMAIN->currentWidget()->objectName(), "Meisterschaft");
    EXPECT_EQ(ZelvoConfig->GetBewerb(), 20);
}

TEST_F(BewerbeList, ThePopupFollowsTheMainWindowsActionsAndTheActionsReachTheList) {
    bewerb(30, 2); // a kind that cannot be copied
    select(30);
    // The buttons are worked out from the selected row, and here the test has to ask for it.
    window->CheckBewerbButtons();
    EXPECT_FALSE(frame->mnuKopieren->isEnabled());
    bewerb(31, 10);
    select(31);
    // Shift does nothing by itself, but a key pressed in the grid makes the list work out its
    // buttons again, now for kind 10, which can be copied.
    QTest::keyClick(frame->DBGridBEWERBE, Qt::Key_Shift);
    EXPECT_TRUE(frame->mnuKopieren->isEnabled());
    // The popup entry follows the action of the main window and has no state of its own to keep up
    // to date. The entry for shot data belongs to another action and stays enabled.
    window->Action("ActionBewerbLoeschen")->setEnabled(false);
    EXPECT_FALSE(frame->mnuLoeschen->isEnabled());
    EXPECT_TRUE(frame->mnuSchussdatenLoeschen->isEnabled());
    QStringList items;
    // Separators are written as "|", so the one string checks the order and the grouping of the
    // menu as well as its texts.
    for (QAction* a : frame->PopupMenuMAIN->actions()) items << (a->isSeparator() ? "|" : a->text());
    EXPECT_EQ(items.join(","), "Neu,Öffnen,|,Kopieren,Löschen,|,Exportieren,Importieren,|,Schußdaten löschen");

    window->Action("ActionBewerbLoeschen")->setEnabled(true);
    platform::ScriptedMessages msgs;
    // Asks with the name of the selected row, which shows that the action reaches the list. No
    // answer is prepared, so competition 31 stays.
    window->Action("ActionBewerbLoeschen")->trigger();
    EXPECT_EQ(msgs.texts(), QStringList{"Möchten Sie den gewählten Bewerb wirklich löschen?\r\r< Bewerb 31 >"});
    select(30);
    window->Action("ActionBewerbOeffnen")->trigger();
    // Kind 2 can still be listed and selected, but opening it ends with this notice.
    EXPECT_EQ(msgs.texts().last(), "Diese Bewerbsart wird nicht mehr unterstützt!");
}

TEST_F(BewerbeList, MembersViewShowsTheShooterRegister) {
    // The club goes in first, because the shooter refers to it.
    conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SG Au')");
    conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                   "values (1, 'Huber', 'Anna', '1980-01-01', 1, 'A')");
    // Both rows were inserted past the dataset, so it is refreshed before the view shows it.
    DM1->TSchuetzen.Refresh();
    window->LoadMitglieder();
    auto* register_ = dynamic_cast<TfrmFrameSchuetzen*>(window->FrameOnPage("Schuetzen"));
    ASSERT_NE(register_, nullptr);
    EXPECT_EQ(register_->JvDBGridSCHUETZEN->model()->rowCount(), 1);
    // The fields already show the selected shooter, while the detail page around them stays
    // disabled.
    EXPECT_EQ(register_->Felder->DBEditZUNAME->text(), "Huber");
    EXPECT_FALSE(register_->TabSheetDETAIL->isEnabled());
}
