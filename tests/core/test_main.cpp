/*
 * Starts TfrmMain on a test database and follows it through start counter, password, folder check,
 * update check and closing. Settings go into konfig before start(), because the window reads them
 * while it is created and shown. Message boxes are caught by ScriptedMessages and real modal
 * dialogs by whenModal; both must be in place before start(), which does not return while a dialog
 * is open. ForceQuit lets a test close the window without the closing question.
 */
#include "CoreFixture.h"

#include "core/Main.h"
#include "core/Tamsorn.h"
#include "core/ToolUnit.h"
#include "core/config.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Answers the next modal dialog of type T.
template <class T> void whenModal(std::function<void(T*)> action, int timeoutMs = 5000) {
    // The timer fires inside the dialog's own event loop, which is why whenModal is called before
    // the code that opens the dialog.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, since the action may process events and would
            // otherwise be called again. deleteLater is used because the timer is still emitting
            // its signal.
            timer->stop();
            timer->deleteLater();
            delete clock;
            action(w);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "no modal dialog appeared";
            // Closes whatever other dialog is open, so that the blocked caller returns and the
            // test fails instead of hanging.
            if (auto* m = QApplication::activeModalWidget()) m->close();
        }
    });
    timer->start(10);
}

struct CountingUpdater : TTamsorn {
    // Static because the window makes its own updater through the factory and the tests never hold
    // that object; SetUp sets it back to 0.
    static inline int calls = 0;
    bool CheckForUpdate(QWidget*, QStatusBar*) override {
        ++calls;
        return false;
    }
};

} // namespace

class MainWindow : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        CountingUpdater::calls = 0;
        TfrmMain::UpdaterFactory = [] { return std::make_unique<CountingUpdater>(); };
    }
    void TearDown() override {
        // The window goes before the database it works on, and the normal updater is put back for
        // later tests.
        window.reset();
        TfrmMain::UpdaterFactory = [] { return std::make_unique<TTamsorn>(); };
        CoreDb::TearDown();
    }
    void setKonfig(const QString& pc, const QString& var, const QString& wert) {
        withConnection([&](data::Connection& c) {
            c.execute("update or insert into konfig (pc, var, wert) values (:P, :V, :W) matching (pc, var)",
                      {{"P", pc}, {"V", var}, {"W", wert}});
        });
    }
    QString konfig(const QString& var) {
        QString v;
        withConnection([&](data::Connection& c) {
            v = c.selectValue("select wert from konfig where var = :V", {{"V", var}}).toString();
        });
        return v;
    }
    void start() {
        window = std::make_unique<TfrmMain>();
        window->show();
    }
    std::unique_ptr<TfrmMain> window;
};

TEST_F(MainWindow, StartCounterRecomputesStatisticsOnThe51stStart) {
    // The start itself counts: 50 becomes 51, which triggers the recomputation and resets the
    // counter to 0, while 49 simply becomes 50.
    for (auto [before, after] : {std::pair{50, 0}, std::pair{49, 50}}) {
        setKonfig("$$GLOBAL$$", "STARTS", QString::number(before));
        platform::ScriptedMessages msgs;
        start();
        EXPECT_EQ(ZelvoConfig->GetStarts(), after) << before;
        EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join("|").toStdString();
        EXPECT_EQ(window->windowTitle(), "Zelvo");
        EXPECT_EQ(window->NotebookMAIN->currentIndex(), 0);
        window->ForceQuit = true;
        window->close();
        window.reset();
    }
}

TEST_F(MainWindow, StartPasswordRefusesWrongEntriesAndTakesStoredOrMaster) {
    setKonfig("$$GLOBAL$$", "USE_PASSWORD", "J");
    for (const char* right : {"kudrasp", "meister"}) {
        platform::ScriptedMessages msgs;
        whenModal<TPasswordDlg>([right](TPasswordDlg* dlg) {
            for (const char* attempt : {"", "falsch"}) {
                dlg->EditPASSWORD->setText(attempt);
                dlg->OKBtn->click();
                // A refused entry leaves the dialog open, so the loop can go on to the next; the
                // empty and the wrong one give one message each.
                EXPECT_TRUE(dlg->isVisible()) << attempt;
            }
            dlg->EditPASSWORD->setText(right);
            dlg->OKBtn->click();
        });
        start();
        EXPECT_EQ(msgs.texts(), QStringList({"Das eingegebene Kennwort ist ungültig!",
                                             "Das eingegebene Kennwort ist ungültig!"}));
        EXPECT_TRUE(window->isVisible()) << right;
        EXPECT_FALSE(window->ForceQuit);
        window->ForceQuit = true;
        window->close();
        window.reset();
    }
}

TEST_F(MainWindow, CancelledPasswordEndsWithoutShutdownWork) {
    setKonfig("$$GLOBAL$$", "USE_PASSWORD", "J");
    // The update check is switched on, so the count of 0 at the end shows that it was skipped.
    setKonfig("$$GLOBAL$$", "TAMSORN", "J");
    platform::ScriptedMessages msgs;
    whenModal<TPasswordDlg>([](TPasswordDlg* dlg) { dlg->frmPasswordDialog->click(); });
    start();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->ForceQuit);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(msgs.shown().isEmpty()); // no question
    EXPECT_TRUE(DM1->Connected());       // no CloseDB
    EXPECT_NE(ZelvoConfig, nullptr);     // the settings were not freed by a shutdown
    EXPECT_EQ(CountingUpdater::calls, 0);
}

TEST_F(MainWindow, CloseLeavesAnOpenCompetitionFirstThenAsks) {
    setKonfig("$$GLOBAL$$", "TAMSORN", "N");
    platform::ScriptedMessages msgs;
    start();
    window->NotebookMAIN->setCurrentIndex(1); // a competition view
    // Closing takes three attempts here: from a competition view it only returns to page 0, then
    // No keeps the window, then Yes ends the program.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(window->NotebookMAIN->currentIndex(), 0);
    EXPECT_EQ(window->windowTitle(), "Zelvo");

    msgs.answer(platform::Answer::No);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(msgs.texts(), QStringList{"Möchten Sie Zelvo beenden?"});
    EXPECT_TRUE(window->isVisible());

    msgs.answer(platform::Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(DM1->Connected());
    EXPECT_EQ(ZelvoConfig, nullptr);
    EXPECT_EQ(CountingUpdater::calls, 0); // TAMSORN off: no update check
    EXPECT_EQ(platform::openUserKey("Software\\Zelvo")->value("UPDATE").toString(), "");
}

TEST_F(MainWindow, UpdateCheckAtExitWhenOn) {
    setKonfig("$$GLOBAL$$", "TAMSORN", "J");
    platform::ScriptedMessages msgs;
    start();
    msgs.answer(platform::Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(CountingUpdater::calls, 1);
    // The stub's check returned false and "0" is stored; without a check the value is empty.
    EXPECT_EQ(platform::openUserKey("Software\\Zelvo")->value("UPDATE").toString(), "0");
}

TEST_F(MainWindow, CheckPfadeRepairsOnlyMissingFolders) {
    QTemporaryDir gone;
    const QString deleted = gone.path();
    gone.remove();
    const QString existingFile = file;
    platform::setComputerNameForTesting("PC-M");
    setKonfig("PC-M", "DATEN_EXPORT_PFAD", deleted);
    setKonfig("PC-M", "EXPORT_PFAD", existingFile);
    platform::ScriptedMessages msgs;
    start();
    EXPECT_EQ(ZelvoConfig->GetDatenExportPfad(), GetTempDir());
    // An existing path is kept even though it is a file and not a folder; only the deleted one is
    // replaced by the temporary directory.
    EXPECT_EQ(ZelvoConfig->GetExport_Pfad(), existingFile);
    window->ForceQuit = true;
    window->close();
    window.reset();
    platform::setComputerNameForTesting({});
}

TEST_F(MainWindow, UnreadableSettingsOnAnOpenDatabaseEndTheStart) {
    withConnection([](data::Connection& c) {
        // The database still opens after this; only reading the settings can fail.
        c.startTransaction();
        c.execute("drop table konfig");
        c.commit();
    });
    platform::ScriptedMessages msgs;
    start();
    QCoreApplication::processEvents();
    EXPECT_TRUE(DM1->Connected());
    EXPECT_FALSE(msgs.shown().isEmpty()); // the failure is shown
    EXPECT_TRUE(window->ForceQuit);       // and nobody gets in
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, WithoutDatabaseTheStartGoesOn) {
    setLocation("", dir.filePath("fehlt.fdb"));
    setKonfig("$$GLOBAL$$", "USE_PASSWORD", "J");
    platform::ScriptedMessages msgs;
    // No whenModal is set up, so a password dialog would block here: without a database none may
    // appear.
    start();
    EXPECT_TRUE(msgs.contains(platform::MessageKind::Error, "Fehler beim Öffnen der Datenbank!"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->ForceQuit);
    window->ForceQuit = true;
    window->close();
}
