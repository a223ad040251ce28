#include "CoreFixture.h"
#include "OtherStation.h"
#include "WindowManagerDouble.h"

#include "core/mainwindow/Main.h"
#include "core/mainwindow/Tamsorn.h"
#include "core/tools/ToolUnit.h"
#include "core/widgets/GridTools.h"
#include "core/datamodule/config.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

namespace {

using testsupport::whenModal;

struct CountingUpdater : TTamsorn {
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

// Another start under the same computer name (several users of one
// terminal server) writes the same settings while this one starts, and
// commits while ours waits for the row: the start goes on without a box and
// its window opens. Each of the start's settings rows × (the other start
// changed the row; it inserted the row ours was about to insert).
TEST_F(MainWindow, AStartMeetsAnotherStartsSettingsWritesWithoutABox) {
    const QString pc = GetPCName();
    const struct {
        const char* var;
        QString pc;
    } rows[] = {{"ZELVO_PFAD", pc}, {"STARTS", "$$GLOBAL$$"}};
    for (const auto& r : rows)
        for (const bool inserted : {false, true}) {
            SCOPED_TRACE(std::string(r.var) + (inserted ? ", inserted" : ", changed"));
            const QVariantMap key{{"P", r.pc}, {"V", QString::fromLatin1(r.var)}};
            setKonfig(r.pc, r.var, "7");
            if (inserted)
                withConnection([&](data::Connection& c) {
                    c.execute("delete from konfig where pc = :P and var = :V", key);
                });
            testsupport::OtherStation other(andereStation());
            other.letsGo(testsupport::LetsGo::Commits,
                         {inserted ? "insert into konfig (pc, var, wert) values (:P, :V, '9')"
                                   : "update konfig set wert = '9' where pc = :P and var = :V"},
                         key);
            platform::ScriptedMessages msgs;
            start();
            other.finish();
            EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join("|").toStdString();
            EXPECT_EQ(window->windowTitle(), "Zelvo");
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

TEST_F(MainWindow, CancelledPasswordEndsTheProgramsEventLoop) {
    setKonfig("$$GLOBAL$$", "USE_PASSWORD", "J");
    setKonfig("$$GLOBAL$$", "TAMSORN", "N");
    whenModal<TPasswordDlg>([](TPasswordDlg* dlg) { dlg->frmPasswordDialog->click(); });
    start(); // as the program does: shown first, then the event loop
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    stuck.start(testsupport::kHangLimitMs);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the loop went on after the refused start";
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, CloseLeavesAnOpenCompetitionFirstThenAsks) {
    setKonfig("$$GLOBAL$$", "TAMSORN", "N");
    platform::ScriptedMessages msgs;
    start();
    window->NotebookMAIN->setCurrentIndex(1); // a competition view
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
    EXPECT_EQ(ZelvoConfig->GetExport_Pfad(), existingFile);
    window->ForceQuit = true;
    window->close();
    window.reset();
    platform::setComputerNameForTesting({});
}

TEST_F(MainWindow, UnreadableSettingsOnAnOpenDatabaseEndTheStart) {
    withConnection([](data::Connection& c) {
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
    start();
    ASSERT_FALSE(msgs.shown().isEmpty());
    EXPECT_TRUE(msgs.shown().first().text.startsWith("Fehler beim Öffnen der Datenbank!\n"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->ForceQuit);
    window->ForceQuit = true;
    window->close();
}

// ---------------------------------------------------------------- kinds, frames, actions

#include "core/widgets/FrameStandard.h"
#include "core/widgets/dialoge.h"
#include "platform/Folders.h"

#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QWheelEvent>

namespace {
struct SpyFrame : TfrmFrameStandard {
    int inits = 0, exits = 0;
    void InitStatus(QStatusBar* s) override {
        ++inits;
        TfrmFrameStandard::InitStatus(s);
    }
    void Exit() override { ++exits; }
};
} // namespace

class KindView : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        setKonfig("$$GLOBAL$$", "TAMSORN", "N");
        start();
        ASSERT_TRUE(DM1->Connected());
    }
    void TearDown() override {
        if (window) {
            window->ForceQuit = true;
            window->close();
        }
        MainWindow::TearDown();
    }
    void bewerb(int id, int art, const QString& wertungsart = "A", const QString& finale2013 = "F") {
        DM1->IBODatabase.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, wertungsart, finale2013) values (:ID, :N, :ART, 'T', 0, 'N', 'N', :W, :F)",
            {{"ID", id}, {"N", QString("Bewerb %1").arg(id)}, {"ART", art}, {"W", wertungsart}, {"F", finale2013}});
        DM1->TBewerb.Refresh();
        ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", id));
    }
    QStringList paneActions(int page) {
        QStringList names;
        for (auto* b : window->NotebookMAIN->widget(page)->findChildren<QToolButton*>())
            if (b->defaultAction() && !b->isHidden()) names << b->defaultAction()->objectName();
        return names;
    }
};

TEST_F(KindView, KindSwitchesTheViewOrIsRefused) {
    bewerb(30, 3);
    platform::ScriptedMessages msgs;
    window->SetzeBewerb();
    EXPECT_EQ(window->NotebookMAIN->currentWidget()->objectName(), "BesteSerie");
    EXPECT_EQ(window->NotebookFRAMES->currentWidget()->objectName(), "MeisterAuswerten");
    EXPECT_EQ(window->windowTitle(), "Zelvo - Bewerb 30 (ID: 30)");
    EXPECT_FALSE(paneActions(2).join(",").contains("Finale"));
    EXPECT_TRUE(paneActions(1).contains("ActionMeisterFinale"));
    EXPECT_TRUE(msgs.shown().isEmpty());

    bewerb(31, 2);
    window->SetzeBewerb();
    EXPECT_EQ(msgs.texts(), QStringList{"Diese Bewerbsart wird nicht mehr unterstützt!"});
    EXPECT_EQ(window->NotebookMAIN->currentWidget()->objectName(), "BesteSerie");
    EXPECT_EQ(window->windowTitle(), "Zelvo - Bewerb 31 (ID: 31)");
}

TEST_F(KindView, FinalActionsFollowTheScoringTypeAndTheFinalKind) {
    for (auto [id, art, wa, enabled] : {std::tuple{40, 1, "A", true}, std::tuple{41, 1, "a", false},
                                        std::tuple{42, 6, "B", false}}) {
        bewerb(id, art, wa);
        window->CheckBewerbButtons();
        EXPECT_EQ(window->Action("ActionMeisterFinale")->isEnabled(), enabled) << wa;
        EXPECT_EQ(window->Action("ActionRundenFinale")->isEnabled(), enabled) << wa;
    }
    bewerb(43, 6, "A", "T");
    window->CheckBewerbButtons(); // the competition list does this when a row is chosen
    window->SetzeBewerb();
    window->Action("ActionRundenFinale")->trigger();
    EXPECT_EQ(window->NotebookFRAMES->currentWidget()->objectName(), "Finale2013");
    bewerb(44, 1, "A", "F");
    window->CheckBewerbButtons();
    window->SetzeBewerb();
    window->Action("ActionMeisterFinale")->trigger();
    EXPECT_EQ(window->NotebookFRAMES->currentWidget()->objectName(), "MeisterFinale");
    window->CheckBewerbButtons();
    EXPECT_TRUE(window->Action("ActionBewerbKopieren")->isEnabled());
}

TEST_F(KindView, FramesAreEnteredEveryTimeAndLeftOnce) {
    auto* klassen = new SpyFrame;
    auto* drucken = new SpyFrame;
    window->PlaceFrame("MeisterKlassen", klassen);
    window->PlaceFrame("MeisterDrucken", drucken);
    window->Action("ActionMeisterKlassen")->trigger();
    window->Action("ActionMeisterKlassen")->trigger();
    EXPECT_EQ(klassen->inits, 2);
    EXPECT_EQ(klassen->exits, 0);
    EXPECT_EQ(klassen->Statusbar, window->StatusBar);
    window->Action("ActionMeisterDrucken")->trigger();
    EXPECT_EQ(klassen->exits, 1);
    EXPECT_EQ(drucken->inits, 1);
    EXPECT_EQ(window->akt_frame, drucken);
    window->Standardansicht();
    EXPECT_EQ(drucken->exits, 1);
    EXPECT_EQ(window->NotebookFRAMES->currentWidget()->objectName(), "Bewerbe");
}

// A frame's own query unregisters from the data module's connection when the
// frame goes, so the frames must go before the data module at the end.
TEST_F(KindView, TheFramesAndTheirQueriesGoBeforeTheDataModule) {
    struct QueryFrame : TfrmFrameStandard {
        bool& dataModuleThere;
        std::unique_ptr<data::Dataset> query =
            data::Dataset::query(DM1->IBODatabase, QStringLiteral("select 1 from rdb$database"));
        explicit QueryFrame(bool& there) : dataModuleThere(there) { query->Open(); }
        ~QueryFrame() override { dataModuleThere = DM1 != nullptr; }
    };
    bool dataModuleThere = false;
    window->PlaceFrame("MeisterKlassen", new QueryFrame(dataModuleThere));
    window->Action("ActionMeisterKlassen")->trigger();
    window->ForceQuit = true;
    window->close();
    window.reset();
    EXPECT_TRUE(dataModuleThere);
}

TEST_F(KindView, WheelNotchesBecomeArrowKeys) {
    struct KeySpy : QWidget {
        QList<int> keys;
        void keyPressEvent(QKeyEvent* e) override { keys << e->key(); }
    };
    KeySpy spy;
    spy.setFocusPolicy(Qt::StrongFocus);
    spy.show();
    QApplication::setActiveWindow(&spy);
    spy.setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), &spy);
    for (int delta : {120, -120, 0}) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&spy, &wheel);
    }
    EXPECT_EQ(spy.keys, (QList<int>{Qt::Key_Up, Qt::Key_Down, Qt::Key_Down}));
}

TEST_F(KindView, ProgramActionsFollowTheProgramFolder) {
    QTemporaryDir folder;
    platform::setProgramDirForTesting(folder.path());
    QFile rovendal(folder.filePath("rovendal"));
    ASSERT_TRUE(rovendal.open(QIODevice::WriteOnly));
    rovendal.close();
    window->LoadMitglieder();
    EXPECT_TRUE(window->Action("ActionRovendal")->isEnabled());
    EXPECT_FALSE(window->Action("ActionMarpel")->isEnabled());
    QFile::remove(folder.filePath("rovendal"));
    window->LoadKonfiguration();
    EXPECT_FALSE(window->Action("ActionRovendal")->isEnabled());
    platform::setProgramDirForTesting({});
}

TEST_F(KindView, EnableMenuLocksTheNavigationButNotTheListsAndPrograms) {
    window->EnableMenu(false);
    EXPECT_FALSE(window->ToolBarMAIN->isEnabled());
    EXPECT_FALSE(window->MenuDatei->menuAction()->isEnabled());
    EXPECT_FALSE(window->MenuStammdaten->menuAction()->isEnabled());
    EXPECT_FALSE(window->MenuHilfe->menuAction()->isEnabled());
    EXPECT_FALSE(window->NotebookMAIN->isEnabled());
    EXPECT_FALSE(window->JvNavigationPaneSTANDARD->isEnabled());
    EXPECT_TRUE(window->MenuAuswertungen->menuAction()->isEnabled());
    EXPECT_TRUE(window->MenuProgramme->menuAction()->isEnabled());
    window->EnableMenu(true);
    EXPECT_TRUE(window->NotebookMAIN->isEnabled());
    EXPECT_TRUE(window->MenuDatei->menuAction()->isEnabled());
}

TEST_F(KindView, HonourTargetCaptureNeedsAnHonourTarget) {
    bool created = false;
    RegisterDialog("EhrenscheibenEinlesen", [&created](QWidget* o, const QVariantList&) {
        created = true;
        auto* d = new QDialog(o);
        QTimer::singleShot(0, d, &QDialog::reject);
        return d;
    });
    bewerb(50, 1);
    platform::ScriptedMessages msgs;
    Call_EhrenscheibenEinlesen(window.get(), 50, 1);
    EXPECT_EQ(msgs.texts(), QStringList{"Sie müssen zuerst einen Teilerbewerb anlegen!"});
    EXPECT_TRUE(msgs.contains(platform::MessageKind::Warning, "Sie müssen zuerst einen Teilerbewerb anlegen!"));
    EXPECT_FALSE(created);
    RegisterDialog("EhrenscheibenEinlesen", nullptr);
}

// The minimum is 1024 x 768 for the whole window, border and title bar
// included, and never more than the screen has room for.
TEST(MainWindowScreen, TheMinimumHoldsTheFrameInsideTheScreen) {
    const QMargins titleBar(4, 24, 4, 4);
    const struct {
        QRect available;
        QMargins frame;
        QSize minimum;
    } cases[] = {{{0, 0, 1024, 768}, titleBar, {1016, 740}},
                 {{0, 0, 1024, 728}, titleBar, {1016, 700}},  // a task bar takes 40 pixels
                 {{0, 0, 1280, 1024}, titleBar, {1016, 740}},
                 {{0, 0, 1024, 768}, {}, {1024, 768}}};
    for (const auto& c : cases) {
        const QSize minimum = MainWindowMinimum(c.available, c.frame);
        EXPECT_EQ(minimum, c.minimum) << c.available.height();
        // Placed at its minimum anywhere, the frame comes back inside.
        const QRect placed = PlaceFrameInside(QRect(QPoint(1500, 900), minimum.grownBy(c.frame)),
                                              minimum.grownBy(c.frame), c.available);
        EXPECT_TRUE(c.available.contains(placed)) << c.available.height();
    }
    // A window stored on a 1280 x 1024 screen at (1500, 900), back on a 1024 x 768 one.
    const QRect small(0, 0, 1024, 768);
    const QRect placed = PlaceFrameInside(QRect(1500, 900, 1200, 900), {1024, 768}, small);
    EXPECT_EQ(placed, small);
}

// Before the window manager frames the window its frame can read as 1 x 1 at
// the window's corner, which gives margins of (1, 20, -1022, -762) for a
// window of 1022 x 743 at (1, 20): no frame. Taken as one, they made a
// minimum of 2045 x 1510 on a 1024 x 768 screen.
TEST(MainWindowScreen, AFrameReadBeforeFramingIsNoFrame) {
    const QRect avail(0, 0, 1024, 768);
    EXPECT_EQ(FrameMargins(QRect(0, 0, 1, 1), QRect(1, 20, 1022, 743)), QMargins());
    EXPECT_EQ(FrameMargins(QRect(0, 0, 1032, 796), QRect(4, 24, 1024, 768)), QMargins(4, 24, 4, 4));
    EXPECT_EQ(FrameMargins(QRect(0, 0, 1500, 796), QRect(4, 24, 1024, 768)), QMargins()) << "too wide";
    for (const QMargins& frame : {QMargins(1, 20, -1022, -762), QMargins(4, 24, 4, 400)}) {
        const QSize minimum = MainWindowMinimum(avail, frame);
        EXPECT_EQ(minimum, QSize(1024, 768)) << frame.right();
        EXPECT_TRUE(minimum.width() <= avail.width() && minimum.height() <= avail.height());
    }
}

// A window manager that tells the frame only after the window's first move,
// or never, and tells a frame that changes later. Each time the window is
// placed again as the main window does when its frame is told, and wherever
// the frame is, the whole frame lies inside the screen.
TEST(MainWindowScreen, TheWholeFrameLiesInsideTheScreenHoweverLateItIsTold) {
    const QMargins thin(1, 20, 1, 5), thick(4, 24, 4, 4);
    const struct {
        const char* name;
        QMargins lastStart; // the frame the last start stored
        QMargins frame;     // the frame the window manager puts round the window
        bool told;          // the window system tells it after the first move
        QMargins later;     // the frame it changes to (null: none)
    } cases[] = {
        {"told late, known from the last start", thin, thin, true, thick},
        {"never told, known from the last start", thin, thin, false, {}},
        {"told late, a fresh settings file", {}, thin, true, thick},
        {"told late, another frame at the last start", thick, thin, true, {}},
    };
    for (const auto& c : cases) {
        testsupport::WindowManagerDouble wm;
        wm.frame = c.frame;
        const QRect screen = wm.screen;
        // The place the last start stored: the inside at the screen's corner.
        QRect inside(0, 0, 1022, 743);
        FramePlacement placement(c.lastStart);
        auto placeAgain = [&] {
            if (!placement.needsPlacing(wm.told)) return;
            inside = placement.place(inside, wm.told, MainWindowMinimum(screen, placement.frameFor(wm.told)),
                                     screen);
        };
        placeAgain(); // the first move, before any frame is there
        if (c.lastStart == c.frame) {
            EXPECT_TRUE(wm.frameInside(inside)) << c.name << ": framed, not told yet";
        }
        if (c.told) wm.tell();
        placeAgain();
        EXPECT_TRUE(wm.frameInside(inside)) << c.name << (c.told ? ": told" : ": at the end");
        if (!c.later.isNull()) {
            wm.changeTo(c.later);
            placeAgain();
            EXPECT_TRUE(wm.frameInside(inside)) << c.name << ": changed";
        }
        EXPECT_FALSE(placement.needsPlacing(wm.told)) << c.name;
    }
}

// Started, quit and started again: the frame lies inside the screen each
// time. Before a window manager frames the window of a later start (it does
// so only after showing it), the window already leaves room for the frame it
// had at the last start, so that restoring the stored place cannot push the
// title bar off the screen.
TEST_F(MainWindow, TheFrameLiesInsideTheScreenOnEveryStart) {
    setKonfig("$$GLOBAL$$", "TAMSORN", "N");
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    for (int run = 1; run <= 2; ++run) {
        platform::ScriptedMessages msgs;
        start();
        EXPECT_TRUE(avail.contains(window->frameGeometry()))
            << "start " << run << ": " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        msgs.answer(platform::Answer::Yes);
        EXPECT_TRUE(window->close());
        window.reset();
    }
    // A frame that the last start had: the next window, not yet framed, puts
    // its inside where that frame round it fits.
    const QMargins titleBar(4, 24, 4, 4);
    platform::openUserKey("Software\\Zelvo\\frmMain")->setValue("Frame", "4,24,4,4");
    {
        TfrmMain next;
        EXPECT_EQ(next.minimumSize(), MainWindowMinimum(avail, titleBar));
        EXPECT_TRUE(avail.contains(next.geometry().marginsAdded(titleBar)))
            << next.geometry().x() << "," << next.geometry().y();
    }
    // A stored frame that is no frame is not used.
    platform::openUserKey("Software\\Zelvo\\frmMain")->setValue("Frame", "4,24,x");
    {
        TfrmMain next;
        EXPECT_EQ(next.minimumSize(), MainWindowMinimum(avail, {}));
    }
}

// The other windows are placed by the frame the main window knows: the one
// of the last start until this start's frame is told, then that one.
TEST_F(MainWindow, TheOtherWindowsArePlacedByTheMainWindowsFrame) {
    const QMargins thin(1, 20, 1, 5), thick(4, 24, 4, 4);
    testsupport::PlayedWindowSystem system(thick);
    platform::openUserKey("Software\\Zelvo\\frmMain")->setValue("Frame", "1,20,1,5");
    TfrmMain next;
    EXPECT_EQ(LearnedWindowFrame(), thin);
    system.wm.tell();
    QMoveEvent move(next.pos(), next.pos());
    QCoreApplication::sendEvent(&next, &move);
    EXPECT_EQ(LearnedWindowFrame(), thick);
    EXPECT_TRUE(system.wm.frameInside(next.geometry())) << testsupport::frameText(system.wm, next.geometry());
}

// A window the window system never told its frame saves its inside as the
// frame. The stored place holds the frame the window was placed by instead,
// and with no frame known at all the place of an earlier start stays.
TEST_F(MainWindow, TheStoredPlaceNeverTakesTheInsideForTheFrame) {
    auto key = platform::openUserKey("Software\\Zelvo\\frmMain");
    const struct {
        const char* lastStart;
        QMargins frame;
    } cases[] = {{"1,20,1,5", {1, 20, 1, 5}}, {"", {}}};
    for (const auto& c : cases) {
        const QByteArray earlier = QByteArray("ein früherer Platz");
        key->setValue("Geometry", earlier);
        key->setValue("Frame", c.lastStart);
        TfrmMain next; // not shown: no frame is told
        ASSERT_TRUE(FrameMargins(&next).isNull());
        next.FormClose();
        const QByteArray saved = key->value("Geometry").toByteArray();
        if (c.frame.isNull()) {
            EXPECT_EQ(saved, earlier);
            continue;
        }
        const StoredGeometry stored = ReadStoredGeometry(saved);
        EXPECT_EQ(stored.inside, next.geometry());
        EXPECT_EQ(stored.frame, next.geometry().marginsAdded(c.frame));
        // Read back, the place is the one saved.
        TfrmMain again;
        ASSERT_TRUE(again.restoreGeometry(saved));
        EXPECT_EQ(again.geometry(), next.geometry());
        again.ForceQuit = true;
    }
}

// On the test screen (800 x 800, smaller than 1024 x 768 is wide) the window
// opens inside it, also from a place stored on a larger screen.
TEST_F(MainWindow, TheWindowOpensInsideTheScreenAlsoFromAStoredPlaceOutsideIt) {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    start();
    EXPECT_TRUE(avail.contains(window->frameGeometry())) << window->frameGeometry().width();
    window->move(1500, 900);
    window->resize(1280, 1000);
    const QByteArray stored = window->saveGeometry();
    window.reset();
    platform::openUserKey("Software\\Zelvo\\frmMain")->setValue("Geometry", stored);
    start();
    EXPECT_TRUE(avail.contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " " << window->frameGeometry().width()
        << "x" << window->frameGeometry().height();
}
