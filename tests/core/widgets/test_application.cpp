#include "CoreFixture.h"
#include "WindowManagerDouble.h"

#include "core/mainwindow/FrameBewerbe.h"
#include "core/mainwindow/Main.h"
#include "core/mainwindow/Tamsorn.h"
#include "core/widgets/Application.h"
#include "core/printing/printhelper.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/LockWaitBox.h"
#include "data/Dataset.h"
#include "platform/Messages.h"
#include "report/PreviewDialog.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMoveEvent>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <unistd.h>

namespace {
// The number and date formats the application object chose for this process.
QLocale applicationLocale;
} // namespace

// The core's tests run under the suite's own application object, so that its
// guard is the one every event passes through.
namespace testsupport {
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    auto app = std::make_unique<TZelvoApplication>(argc, argv, "Zelvo");
    applicationLocale = QLocale();
    // Ctrl+C still stops a test run at once.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
    // The tests choose their number formats themselves, as every other test executable does.
    QLocale::setDefault(QLocale::system());
    return app;
}
} // namespace testsupport

namespace {

// A receiver whose event handler fails.
struct Failing : QObject {
    std::function<void()> work;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) work();
        return QObject::event(e);
    }
};

void deliver(Failing& target) {
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&target, &e);
}

struct NoUpdate : TTamsorn {
    bool CheckForUpdate(QWidget*, QStatusBar*) override { return false; }
};

} // namespace

using platform::MessageKind;

TEST_F(OpenCoreDb, AnExceptionLeavingAnEventHandlerIsShownRecordedAndItsWorkUndone) {
    ASSERT_NE(qobject_cast<TZelvoApplication*>(qApp), nullptr);
    Failing target;
    target.setObjectName("Ziel");
    target.work = [&] {
        dm().StartTransaction();
        conn().execute("insert into anrede (anrede_id, text, geschlecht) values (77, 'Dr.', 'M')");
        throw data::DbError("Testfehler im Ereignis");
    };
    platform::ScriptedMessages msgs;
    deliver(target);
    EXPECT_EQ(msgs.texts(), QStringList{"Testfehler im Ereignis"});
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count("select count(*) from anrede where anrede_id = 77"), 0);
    auto e = data::Dataset::query(conn(), "select * from errors");
    e->Open();
    ASSERT_EQ(e->RecordCount(), 1);
    EXPECT_EQ(e->FieldByName("TEXT").AsString(), "Testfehler im Ereignis");
    EXPECT_EQ(e->FieldByName("PROGRAMM").AsString(), "Zelvo");
    EXPECT_TRUE(e->FieldByName("PROZEDUR").AsString().endsWith(".Ziel"));

    // A silent abort shows and records nothing; a foreign exception still is shown.
    msgs.clear();
    target.work = [] { throw data::Abort(); };
    deliver(target);
    EXPECT_TRUE(msgs.shown().isEmpty());
    target.work = [] { throw 42; };
    deliver(target);
    EXPECT_EQ(msgs.texts(), QStringList{"Ein unerwarteter Fehler ist aufgetreten."});
    EXPECT_EQ(count("select count(*) from errors"), 2);
}

class WithoutDatabase : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        TfrmMain::UpdaterFactory = [] { return std::make_unique<NoUpdate>(); };
        setLocation("", dir.filePath("fehlt.fdb"));
        platform::ScriptedMessages start;
        window = std::make_unique<TfrmMain>();
        window->show();
        ASSERT_FALSE(DM1->Connected());
    }
    void TearDown() override {
        window->ForceQuit = true;
        window->close();
        window.reset();
        TfrmMain::UpdaterFactory = [] { return std::make_unique<TTamsorn>(); };
        CoreDb::TearDown();
    }
    std::unique_ptr<TfrmMain> window;
};

TEST_F(WithoutDatabase, ActionsOnTheDatabaseRefuseAndTheWindowGoesOn) {
    const QString refusal = "Die Datenbank ist nicht geöffnet.";
    for (const char* action : {"ActionBewerbNeu", "ActionBewerbOeffnen", "ActionBewerbLoeschen", "ActionBewerbKopieren",
                               "ActionDatenbankOptimieren", "ActionMitglieder", "ActionKlassen",
                               "ActionStammdatenLoeschen"}) {
        platform::ScriptedMessages msgs;
        window->Action(action)->trigger();
        EXPECT_EQ(msgs.texts(), QStringList{refusal}) << action;
    }
    // The keys of the list reach the same refusals through the event loop.
    auto* frame = dynamic_cast<TfrmFrameBewerbe*>(window->FrameOnPage("Bewerbe"));
    ASSERT_NE(frame, nullptr);
    platform::ScriptedMessages msgs;
    QTest::keyClick(frame->DBGridBEWERBE, '-');
    QTest::keyClick(frame->DBGridBEWERBE, '.');
    EXPECT_EQ(msgs.texts(), QStringList(2, refusal));
    EXPECT_TRUE(window->isVisible());
}

// A proposed value (the first row's shooter number, say) is replaced by what
// the user types after the form focused the edit and again after a dialog
// closed; a click into the edit keeps the text and types at the click.
TEST(Application, AnEditFocusedByTheProgramOrItsWindowTakesTypingAsANewValue) {
    QWidget window;
    auto* edit = new QLineEdit(QStringLiteral("101"), &window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.resize(300, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testsupport::kHangLimitMs));

    edit->setFocus();
    QTest::keyClicks(edit, "102");
    EXPECT_EQ(edit->text(), "102");

    QDialog dialog(&window);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, testsupport::kHangLimitMs));
    dialog.close();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testsupport::kHangLimitMs));
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, "103");
    EXPECT_EQ(edit->text(), "103");

    other->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 3, edit->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, "4");
    EXPECT_EQ(edit->text(), "1034");
}

namespace {
// True when the process catches every one of the signals (SigCgt of its
// status) and its main thread waits in poll, as an event loop with nothing
// to do waits: the program is up and idle.
bool upAndIdle(qint64 pid, std::initializer_list<int> wanted) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    bool caught = false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        caught = ok;
        for (int sig : wanted)
            if (!(mask & (1ULL << (sig - 1)))) caught = false;
    }
    if (!caught) return false;
    QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!syscall.open(QIODevice::ReadOnly)) return false;
    const QByteArray number = syscall.readAll().split(' ').value(0).trimmed();
    return number == "7" || number == "271"; // poll, ppoll
}
} // namespace

// The real program, ended by a signal as a logout or shutdown ends it. The
// signal goes out once the program is up and idle; it must still be running then.
TEST_F(CoreDb, ASignalEndsZelvoInOrderWithExitCodeZero) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        QProcess zelvo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", settings.folder());
        zelvo.setProcessEnvironment(env);
        zelvo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        zelvo.start(ZELVO_PROGRAM, {});
        ASSERT_TRUE(zelvo.waitForStarted(testsupport::kHangLimitMs));
        const qint64 pid = zelvo.processId();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return zelvo.state() != QProcess::Running || upAndIdle(pid, {SIGTERM, SIGINT, SIGHUP}); },
            testsupport::kHangLimitMs))
            << "not up, signal " << sig;
        ASSERT_EQ(zelvo.state(), QProcess::Running) << "ended by itself, signal " << sig;
        ::kill(pid_t(pid), sig);
        ASSERT_TRUE(zelvo.waitForFinished(testsupport::kHangLimitMs)) << "still running after signal " << sig;
        EXPECT_EQ(zelvo.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(zelvo.exitCode(), 0) << sig;
        // The file was closed cleanly: it opens at once in this process, and
        // the program's start was stored.
        int starts = 0;
        withConnection([&](data::Connection& c) {
            starts = c.selectValue("select wert from konfig where pc = '$$GLOBAL$$' and var = 'STARTS'").toInt();
        });
        EXPECT_GE(starts, 1) << sig;
    }
}

namespace {

// The processes a process started (their ids).
QList<qint64> childrenOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> ids;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& id : f.readAll().split(' '))
            if (!id.trimmed().isEmpty()) ids.append(id.trimmed().toLongLong());
    return ids;
}

QByteArray commandOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// The process exists and has not ended (an ended one not yet collected counts as gone).
bool alive(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

// The process has its database file open: its start got past the display's
// set-up (where the main thread also waits in poll, for the X server).
bool holdsDatabase(qint64 pid) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().endsWith(QLatin1String(".fdb"))) return true;
    return false;
}

// The settings only the end of Zelvo writes: the update flag that its start
// clears, and the place of its main window.
void forgetEndSettings() {
    auto key = platform::openUserKey("Software\\Zelvo");
    key->setValue("UPDATE", "1");
    key->remove("frmMain");
}
bool endSettingsWritten() {
    auto key = platform::openUserKey("Software\\Zelvo");
    return key->value("UPDATE").toString() == "0" && key->contains("frmMain/State");
}

// Zelvo with its settings in configFolder, and without the offscreen platform the tests run on.
QProcessEnvironment zelvoEnvironment(const QString& configFolder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    env.insert("XDG_CONFIG_HOME", configFolder);
    return env;
}

// An X server of the test's own on a free display, in a process group of
// its own that a program joins to be signalled with it at once, as a
// terminal's Ctrl+C reaches every process of its foreground group.
struct XServer {
    XServer() {
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        if (process.waitForStarted(testsupport::kHangLimitMs) &&
            QTest::qWaitFor([&] { return process.canReadLine() || process.state() != QProcess::Running; },
                            testsupport::kHangLimitMs) &&
            process.canReadLine())
            display = ":" + QString::fromLatin1(process.readLine().trimmed());
    }
    ~XServer() {
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
    QString display; // empty when the server did not start
};

} // namespace

// Ctrl+C in a terminal reaches Zelvo and the virtual X server it runs on at
// once; which of the two Zelvo notices first differs from run to run. And an
// X server may end alone. Zelvo ends every time, as its own end does: not
// left running, its settings written, its database closed (it opens at once).
TEST_F(CoreDb, ZelvoEndsInOrderWhenItsDisplayGoesAway) {
    const struct {
        const char* name;
        bool signalled; // Zelvo gets the signal too
        int runs;
    } cases[] = {
        {"Ctrl+C to Zelvo and its X server at once", true, 3},
        {"the X server ends alone", false, 1},
    };
    for (const auto& c : cases) {
        for (int run = 1; run <= c.runs; ++run) {
            const std::string name = std::string(c.name) + ", run " + std::to_string(run);
            XServer x;
            ASSERT_FALSE(x.display.isEmpty()) << "no X server";
            forgetEndSettings();
            QProcess zelvo;
            QProcessEnvironment env = zelvoEnvironment(settings.folder());
            env.insert("DISPLAY", x.display);
            zelvo.setProcessEnvironment(env);
            const pid_t group = pid_t(x.process.processId());
            zelvo.setChildProcessModifier([group] { ::setpgid(0, group); });
            zelvo.start(ZELVO_PROGRAM, {});
            ASSERT_TRUE(zelvo.waitForStarted(testsupport::kHangLimitMs)) << name;
            const qint64 pid = zelvo.processId();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return zelvo.state() != QProcess::Running ||
                           (holdsDatabase(pid) && upAndIdle(pid, {SIGTERM, SIGINT, SIGHUP}));
                },
                testsupport::kHangLimitMs))
                << "not up: " << name;
            ASSERT_EQ(zelvo.state(), QProcess::Running) << "ended by itself: " << name << "\n"
                                                        << zelvo.readAllStandardError().toStdString();
            ::kill(c.signalled ? -group : group, c.signalled ? SIGINT : SIGTERM);
            ASSERT_TRUE(zelvo.waitForFinished(testsupport::kHangLimitMs)) << "still running: " << name;
            const std::string output = zelvo.readAllStandardError().toStdString();
            EXPECT_EQ(zelvo.exitStatus(), QProcess::NormalExit) << name << "\n" << output;
            // Asked to end: 0; the display gone alone: 1, as the window system's own end.
            EXPECT_EQ(zelvo.exitCode(), c.signalled ? 0 : 1) << name << "\n" << output;
            EXPECT_TRUE(endSettingsWritten()) << name << "\n" << output;
        }
    }
    // The file was closed in order: it opens at once. (A signal may come
    // while Zelvo still shows its window for the first time, before its start
    // is stored; it ends then as well.)
    withConnection([](data::Connection& c) { EXPECT_TRUE(c.isOpen()); });
}

namespace {

// An X client that connects to the display and leaves at once, with the
// cookie or without (empty): 1 when the server let it in, 0 when it refused
// it, -1 without an answer.
int passBy(const QString& number, const QByteArray& cookie) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName("/tmp/.X11-unix/X" + number);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // The connection set-up: byte order, protocol 11.0, the lengths of the
    // name and the data of the authorisation, each of them padded to four bytes.
    const QByteArray name = cookie.isEmpty() ? QByteArray() : QByteArray("MIT-MAGIC-COOKIE-1");
    const auto padded = [](QByteArray b) { return b.append(QByteArray((4 - b.size() % 4) % 4, '\0')); };
    QByteArray setup("l\0", 2);
    for (const int half : {11, 0, int(name.size()), int(cookie.size()), 0})
        setup.append(char(half & 0xff)).append(char(half >> 8));
    setup += padded(name) + padded(cookie);
    char answer = -1;
    pollfd in{fd, POLLIN, 0};
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                          ::write(fd, setup.constData(), size_t(setup.size())) == setup.size() &&
                          ::poll(&in, 1, testsupport::kHangLimitMs) == 1 && ::read(fd, &answer, 1) == 1;
    ::close(fd);
    return answered ? answer : -1;
}

// The cookie of the script's display: the folder it made in the temp folder holds its file.
QByteArray cookieOfTheScript(const QString& tmp) {
    const QStringList folders = QDir(tmp).entryList({"zelvo-display.*"}, QDir::Dirs);
    if (folders.size() != 1) return {};
    QProcess xauth;
    xauth.start("xauth", {"-f", tmp + "/" + folders[0] + "/Xauthority", "list"});
    if (!xauth.waitForFinished(testsupport::kHangLimitMs)) return {};
    const QList<QByteArray> words =
        xauth.readAllStandardOutput().split('\n').value(0).simplified().split(' ');
    return QByteArray::fromHex(words.value(2));
}

} // namespace

// `make run` without a display: the terminal's Ctrl+C (the foreground group:
// the script and Zelvo), or a signal to the script alone, ends Zelvo as its
// own end does and then the virtual display; nothing is left running, nothing
// of the display in the temp folder or among the X server's files. X clients
// that come and go before Zelvo connects (one that any user of the computer
// may start, refused for want of the cookie, and one with it) end nothing:
// Zelvo starts on the display, which lives until Zelvo ends.
TEST_F(CoreDb, MakeRunEndsZelvoThenItsVirtualDisplayLeavingNothingBehind) {
    const struct {
        const char* name;
        bool wholeGroup;
        int signal;
        bool passersBy; // Zelvo starts once they have left
    } cases[] = {
        {"Ctrl+C in the terminal", true, SIGINT, false},
        {"SIGTERM to the script", false, SIGTERM, false},
        {"X clients passing by first, then Ctrl+C", true, SIGINT, true},
    };
    for (const auto& c : cases) {
        QTemporaryDir home, tmp, gateFolder;
        ASSERT_TRUE(home.isValid() && tmp.isValid() && gateFolder.isValid());
        forgetEndSettings();
        QProcess run;
        QProcessEnvironment env = zelvoEnvironment(settings.folder());
        env.insert("HOME", home.path());
        env.insert("TMPDIR", tmp.path());
        run.setProcessEnvironment(env);
        run.setChildProcessModifier([] { ::setpgid(0, 0); });
        // Zelvo behind a gate: it starts once the file "gate" is there.
        const QString gate = gateFolder.filePath("gate"), program = gateFolder.filePath("zelvo");
        if (c.passersBy) {
            QFile script(program);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nuntil [ -e '" + QFile::encodeName(gate) +
                         "' ]; do sleep 0.1; done\nexec '" ZELVO_PROGRAM "'\n");
            script.close();
            ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0700), 0);
        }
        run.start(ZELVO_RUN_WITH_DISPLAY, {c.passersBy ? program : QStringLiteral(ZELVO_PROGRAM)});
        ASSERT_TRUE(run.waitForStarted(testsupport::kHangLimitMs)) << c.name;
        QString said;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                while (run.canReadLine()) {
                    const QString line = QString::fromUtf8(run.readLine());
                    if (line.startsWith("no display: ")) said = line;
                }
                return !said.isEmpty() || run.state() != QProcess::Running;
            },
            testsupport::kHangLimitMs));
        const QRegularExpressionMatch number =
            QRegularExpression(" on the virtual X display :(\\d+) .*end Zelvo with Ctrl\\+C here")
                .match(said);
        ASSERT_TRUE(number.hasMatch())
            << c.name << ": " << said.toStdString() << run.readAllStandardError().toStdString();
        if (c.passersBy) {
            EXPECT_EQ(passBy(number.captured(1), {}), 0) << c.name;
            const QByteArray cookie = cookieOfTheScript(tmp.path());
            ASSERT_EQ(cookie.size(), 16) << c.name;
            EXPECT_EQ(passBy(number.captured(1), cookie), 1) << c.name;
            QFile opened(gate);
            ASSERT_TRUE(opened.open(QIODevice::WriteOnly));
        }
        qint64 zelvo = 0, server = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const qint64 child : childrenOf(run.processId())) {
                    if (commandOf(child) == "zelvo") zelvo = child;
                    // The display runs under a guard of the script's.
                    for (const qint64 grandchild : childrenOf(child))
                        if (commandOf(grandchild) == "Xvfb") server = grandchild;
                }
                return run.state() != QProcess::Running || (zelvo && server && holdsDatabase(zelvo) &&
                                                            upAndIdle(zelvo, {SIGTERM, SIGINT, SIGHUP}));
            },
            testsupport::kHangLimitMs))
            << c.name << ": not up";
        ASSERT_EQ(run.state(), QProcess::Running) << c.name << ": ended by itself";
        ::kill(c.wholeGroup ? -pid_t(run.processId()) : pid_t(run.processId()), c.signal);
        ASSERT_TRUE(run.waitForFinished(testsupport::kHangLimitMs)) << c.name << ": still running";
        const std::string output = run.readAllStandardError().toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(run.exitCode(), 0) << c.name << "\n" << output;
        EXPECT_TRUE(endSettingsWritten()) << c.name << "\n" << output;
        EXPECT_FALSE(alive(zelvo)) << c.name;
        EXPECT_FALSE(alive(server)) << c.name;
        // The display's lock and socket are gone, unless another X server
        // (of a test running beside this one) has taken the free number since:
        // its lock then names it, a moment after its socket came.
        const QString n = number.captured(1);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QFile lock("/tmp/.X" + n + "-lock");
                if (lock.open(QIODevice::ReadOnly)) return lock.readAll().trimmed().toLongLong() != server;
                return !QFileInfo::exists("/tmp/.X11-unix/X" + n);
            },
            5000))
            << c.name << ": display :" << n.toStdString();
        // The engine's own folder of the user stays for every later start.
        QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("zelvo-firebird-%1").arg(::geteuid()));
        EXPECT_EQ(left, QStringList()) << c.name;
    }
}

TEST(ZelvoApplication, QtsOwnDialogsSpeakGerman) {
    ASSERT_NE(qobject_cast<TZelvoApplication*>(qApp), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), "Datei&name:");
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), "&Kopieren");
}

// A wait for another workstation shows its box in every program: the wait's
// words, and "Abbrechen", which ends the wait at the next word.
TEST(ZelvoApplication, AWaitForAnotherWorkstationShowsABoxThatCancels) {
    data::LockWaitObserver* installed = data::setLockWaitObserver(nullptr);
    data::setLockWaitObserver(installed);
    auto* box = dynamic_cast<TLockWaitBox*>(installed);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->waiting("Ein anderer Arbeitsplatz importiert gerade den Bewerb „KM“.", 1));
    ASSERT_NE(box->box(), nullptr);
    EXPECT_TRUE(box->box()->isVisible());
    EXPECT_EQ(box->box()->labelText(), "Ein anderer Arbeitsplatz importiert gerade den Bewerb „KM“.");
    EXPECT_TRUE(box->waiting("noch", 2));
    EXPECT_EQ(box->box()->labelText(), "noch");
    QPushButton* cancel = nullptr;
    for (QPushButton* b : box->box()->findChildren<QPushButton*>())
        if (b->text() == "Abbrechen") cancel = b;
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_FALSE(box->waiting("noch", 3));
    box->ended();
    EXPECT_EQ(box->box(), nullptr);
}

// Every window opens with its frame inside the screen's available area: one
// that asks to be larger or to stand off the screen is shrunk and moved.
TEST(Application, WindowsOpenInsideTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect avail = screen->availableGeometry();
    // The test screen (offscreen: 800 x 800) is smaller than the preview asks for.
    ASSERT_LT(avail.height(), 1000);
    const struct {
        QSize size;
        QPoint pos;
    } cases[] = {{{900, 1000}, {0, 40}},
                 {{300, 200}, {avail.right() - 50, avail.bottom() - 20}},
                 {{2000, 100}, {-500, 0}}};
    for (const auto& c : cases) {
        QDialog dlg;
        dlg.resize(c.size);
        dlg.move(c.pos);
        dlg.show();
        EXPECT_TRUE(avail.contains(dlg.frameGeometry()))
            << dlg.frameGeometry().x() << "," << dlg.frameGeometry().y() << " " << dlg.frameGeometry().width()
            << "x" << dlg.frameGeometry().height();
    }
    // A dialog already inside stays where it is.
    QDialog inside;
    inside.resize(200, 100);
    inside.move(avail.topLeft() + QPoint(10, 10));
    inside.show();
    EXPECT_EQ(inside.frameGeometry().topLeft(), avail.topLeft() + QPoint(10, 10));
    // The report preview asks for no more than the screen has.
    report::PreparedReport empty;
    report::PreviewDialog preview(empty);
    preview.show();
    EXPECT_TRUE(avail.contains(preview.frameGeometry()));
}

// A dialog shown at the screen's top-left corner before the window manager
// has framed it, whose frame the window system tells only after the show:
// with a move of the window, or with nothing but a repaint. Once the frame is
// told, and again when it changes (another theme), the whole frame lies
// inside the screen. While it is not told yet, a frame learned from an
// earlier window already leaves room for it. A user who then drags the dialog
// partly off the screen keeps it there.
TEST(Application, TheWholeFrameOfADialogLiesInsideTheScreenHoweverLateItIsTold) {
    const QMargins thin(1, 20, 1, 5), thick(4, 24, 4, 4);
    const struct {
        const char* name;
        bool learnedBefore; // an earlier window told the frame
        bool toldByMove;    // else by a repaint only
    } cases[] = {
        {"told with a move, learned from an earlier window", true, true},
        {"told with a move, nothing learned", false, true},
        {"told with a repaint, nothing learned", false, false},
    };
    for (const auto& c : cases) {
        testsupport::PlayedWindowSystem system(thin);
        testsupport::WindowManagerDouble& wm = system.wm;
        if (c.learnedBefore) {
            wm.tell();
            QDialog earlier;
            earlier.show();
            wm.told = {};
        }
        QDialog dlg;
        dlg.setGeometry(QRect(wm.screen.topLeft(), QSize(300, 200)));
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg)) << c.name;
        if (c.learnedBefore) {
            EXPECT_TRUE(wm.frameInside(dlg.geometry()))
                << c.name << ": not told yet, frame " << testsupport::frameText(wm, dlg.geometry());
        }
        auto told = [&](const char* step) {
            if (c.toldByMove) {
                QMoveEvent move(dlg.pos(), dlg.pos());
                QCoreApplication::sendEvent(&dlg, &move);
            } else {
                dlg.repaint();
            }
            QCoreApplication::processEvents();
            EXPECT_TRUE(wm.frameInside(dlg.geometry()))
                << c.name << ": " << step << ", frame " << testsupport::frameText(wm, dlg.geometry());
        };
        wm.tell();
        told("told");
        wm.changeTo(thick);
        told("changed");
        // The user drags it half off the screen's right edge.
        const QRect dragged(QPoint(wm.screen.right() - 150, 300), dlg.size());
        dlg.setGeometry(dragged);
        QCoreApplication::processEvents();
        dlg.repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.geometry(), dragged)
            << c.name << ": frame " << testsupport::frameText(wm, dlg.geometry());
    }
}

// A dialog the program did not move opens centred over its window, as Qt
// places it, with its whole frame on the screen: keeping it inside must not
// take that place from it.
TEST(Application, ADialogNotMovedByTheProgramOpensCentredOverItsWindow) {
    testsupport::PlayedWindowSystem system(QMargins(1, 20, 1, 5));
    testsupport::WindowManagerDouble& wm = system.wm;
    wm.tell();
    QWidget owner;
    owner.setGeometry(QRect(wm.screen.topLeft() + QPoint(200, 150), QSize(600, 400)));
    owner.show();
    QDialog dlg(&owner);
    dlg.resize(200, 100);
    dlg.show();
    QCoreApplication::processEvents();
    const QPoint off = dlg.geometry().center() - owner.geometry().center();
    EXPECT_LE(off.manhattanLength(), 40) << "dialog at " << dlg.x() << "," << dlg.y();
    EXPECT_TRUE(wm.frameInside(dlg.geometry())) << testsupport::frameText(wm, dlg.geometry());
}

namespace {

// A dialog that sets its own size as it shows, as a form does that fills
// itself in its show event: before the dialog's own handling or after it.
class SizedAsItShows : public QDialog {
public:
    SizedAsItShows(QWidget* owner, bool before) : QDialog(owner), before_(before) {}

protected:
    void showEvent(QShowEvent* e) override {
        if (before_) resize(420, 260);
        QDialog::showEvent(e);
        if (!before_) resize(420, 260);
    }

private:
    bool before_;
};

// Opens a window over the active window, hands it to look while it shows
// and closes it; called once more after the active window moved.
using Look = std::function<void(QWidget*)>;
using Opener = std::function<void(const Look&)>;

// A box of the programs' own: the messages and the input, each a fresh box.
template <class Box> Opener programBox(std::function<void()> open) {
    return [open](const Look& look) {
        testsupport::whenModal<Box>([look](Box* box) {
            look(box);
            box->reject();
        });
        open();
    };
}

// A dialog kept by its owner and shown again.
Opener keptDialog(bool sizedBefore) {
    auto dialog = std::make_shared<std::unique_ptr<SizedAsItShows>>();
    return [dialog, sizedBefore](const Look& look) {
        if (!*dialog) *dialog = std::make_unique<SizedAsItShows>(QApplication::activeWindow(), sizedBefore);
        (*dialog)->show();
        QCoreApplication::processEvents();
        look(dialog->get());
        (*dialog)->hide();
    };
}

} // namespace

// Windows that size themselves as they show, over a window whose frame the
// window manager tells before or only after they show: the programs' message
// box with a text that wraps, their input box, the wait for another
// workstation, dialogs that set their size in their show event. Each opens
// centred over its window with its whole frame on the screen, also over a
// window at the screen's top-left corner, and again once that window moved.
TEST(Application, WindowsThatSizeThemselvesAsTheyShowOpenCentredOverTheirWindow) {
    const QString wrapping = QString("Der Schütze 1234 Max Mustermann wurde inzwischen an einer anderen Station "
                                     "geändert. Ihre Änderung wurde nicht gespeichert; das Formular zeigt jetzt "
                                     "die gespeicherten Daten. ")
                                 .repeated(2);
    const struct {
        const char* name;
        std::function<Opener()> opener;
    } windows[] = {
        {"message box", [&] { return programBox<QMessageBox>([&] { platform::showWarning(wrapping); }); }},
        {"input box",
         [] {
             return programBox<QInputDialog>([] {
                 QString text;
                 platform::inputText("Neuer Bewerb", "Name des Bewerbs:", text);
             });
         }},
        {"wait box",
         [] {
             return Opener([](const Look& look) {
                 TLockWaitBox wait;
                 wait.waiting("Ein anderer Arbeitsplatz importiert gerade den Bewerb „Kreismeisterschaft“.", 1);
                 look(wait.box());
                 wait.ended();
             });
         }},
        {"dialog sized before its show", [] { return keptDialog(true); }},
        {"dialog sized after its show", [] { return keptDialog(false); }},
    };
    const QMargins frame(4, 24, 4, 4);
    const struct {
        QRect place;
        bool fitsCentred; // else the window centred over it would stand off the screen
    } owners[] = {{{QPoint(200, 150), QSize(600, 400)}, true},
                  {{QPoint(4, 24), QSize(500, 300)}, true},
                  {{QPoint(4, 24), QSize(300, 100)}, false}};
    for (const auto& w : windows) {
        for (const bool toldFirst : {true, false}) {
            for (const auto& o : owners) {
                testsupport::PlayedWindowSystem system(frame);
                testsupport::WindowManagerDouble& wm = system.wm;
                if (toldFirst) wm.tell();
                QWidget owner;
                owner.setGeometry(o.place);
                owner.show();
                auto activate = [&] {
                    owner.activateWindow();
                    return QTest::qWaitForWindowActive(&owner, testsupport::kHangLimitMs);
                };
                ASSERT_TRUE(activate());
                const std::string name = std::string(w.name) + (toldFirst ? ", told before" : ", told after") +
                                         ", window at " + testsupport::frameText(wm, o.place);
                auto lookAt = [&](const char* step, bool centred) {
                    return [&, step, centred](QWidget* box) {
                        ASSERT_NE(box, nullptr) << name;
                        EXPECT_EQ(box->parentWidget(), &owner) << name;
                        if (!toldFirst && !wm.told.isNull()) {
                            // The frame is told late, as the window manager framed the box.
                            QMoveEvent move(box->pos(), box->pos());
                            QCoreApplication::sendEvent(box, &move);
                        }
                        const std::string where = name + ", " + step + ": box " +
                                                  testsupport::frameText(wm, box->geometry());
                        const QPoint off = box->geometry().center() - owner.geometry().center();
                        if (centred) {
                            EXPECT_LE(off.manhattanLength(), 2) << where;
                        }
                        EXPECT_TRUE(wm.frameInside(box->geometry())) << where;
                    };
                };
                const Opener open = w.opener();
                if (!toldFirst) {
                    // Shown before any frame is told; the frame comes while it shows.
                    open([&](QWidget* box) {
                        wm.tell();
                        lookAt("shown", o.fitsCentred)(box);
                    });
                } else {
                    open(lookAt("shown", o.fitsCentred));
                }
                owner.move(wm.screen.center() - owner.rect().center());
                ASSERT_TRUE(activate());
                open(lookAt("shown again", true));
            }
        }
    }
}

// A box over a window the user dragged half off the screen, opened again and
// again. The window manager frames each box a moment after it shows, and the
// window system may tell that frame with a passing place: the box's first
// size at the screen's corner. Every box opens by its window, with its whole
// frame on the screen.
TEST(Application, ABoxOverAWindowHalfOffTheScreenOpensByItEveryTime) {
    const QMargins frame(1, 20, 1, 1);
    const QRect screen(0, 0, 1024, 768);
    QDialog owner;
    QMargins boxTold; // the box's frame as told so far
    setWindowSystemForTesting({[&](const QWidget* w) { return w == &owner ? frame : boxTold; }, screen});
    owner.resize(640, 480);
    owner.show();
    owner.setGeometry(QRect(QPoint(583, 527), owner.size()));
    const struct {
        const char* name;
        Opener open;
    } boxes[] = {
        {"message box",
         programBox<QMessageBox>([] { platform::askYesNo("Möchten Sie das Ergebnis löschen?"); })},
        {"input box", programBox<QInputDialog>([] {
             QString text;
             platform::inputText("Ergebnis", "Bemerkung:", text);
         })},
    };
    for (const auto& b : boxes) {
        for (const bool passing : {false, true}) {
            for (int opening = 1; opening <= 3; ++opening) {
                const std::string name = std::string(b.name) + (passing ? ", passing place" : ", own place") +
                                         ", opening " + std::to_string(opening);
                boxTold = {};
                owner.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, testsupport::kHangLimitMs)) << name;
                b.open([&](QWidget* box) {
                    ASSERT_EQ(box->parentWidget(), &owner) << name;
                    if (passing) {
                        // Reported by the window system, not set by the program.
                        box->setGeometry(QRect(screen.topLeft(), QSize(100, 30)));
                        box->setAttribute(Qt::WA_Moved, false);
                    }
                    boxTold = frame;
                    QMoveEvent move(box->pos(), box->pos());
                    QCoreApplication::sendEvent(box, &move);
                    QCoreApplication::processEvents();
                    const QRect framed = box->geometry().marginsAdded(frame);
                    const std::string where = name + ": box frame " + std::to_string(framed.x()) + "," +
                                              std::to_string(framed.y()) + " " +
                                              std::to_string(framed.width()) + "x" +
                                              std::to_string(framed.height());
                    EXPECT_TRUE(screen.contains(framed)) << where;
                    EXPECT_TRUE(owner.geometry().contains(box->geometry().center())) << where;
                    EXPECT_GE(box->width(), box->minimumWidth()) << where;
                });
            }
        }
    }
    setWindowSystemForTesting({});
}

// A machine without a configured locale (C/POSIX) gets German number and date
// formats; a configured locale stays as it is.
TEST(Application, WithoutAConfiguredLocaleTheFormatsAreGerman) {
    const QLocale c = SuiteLocale(QLocale::c());
    EXPECT_EQ(c.name(), "de_DE");
    EXPECT_EQ(c.toString(9.43, 'f', 2), "9,43");
    bool ok = false;
    EXPECT_DOUBLE_EQ(c.toDouble("10,9", &ok), 10.9);
    EXPECT_TRUE(ok);
    EXPECT_EQ(SuiteLocale(QLocale(QLocale::English, QLocale::UnitedStates)).toString(9.43, 'f', 2), "9.43");
    EXPECT_EQ(SuiteLocale(QLocale(QLocale::German, QLocale::Austria)).name(), "de_AT");
}

// This executable again, with the environment's locale variables as given
// (all others removed); its child test reports what the application chose.
namespace {

QString childReport(const QString& lang) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith("LC_") || name == "LANGUAGE" || name == "LANG") env.remove(name);
    if (!lang.isEmpty()) env.insert("LANG", lang);
    env.insert("ZELVO_LOCALE_CHILD", "1");
    // The child runs its one case whole, not a shard of it.
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    env.remove("GTEST_OUTPUT");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=LocaleChild.ReportsTheFormatsItUses"});
    if (!child.waitForFinished(60000)) return "no end";
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("FORMATE ")) return QString::fromUtf8(line.mid(8));
    return "no report";
}

} // namespace

// The program's formats on a machine without a configured locale (C/POSIX):
// German; a configured locale stays. A number typed into a data-aware edit
// and a CSV copy follow them.
TEST(ApplicationLocale, WithoutAConfiguredLocaleTheProgramUsesGermanFormats) {
    EXPECT_EQ(childReport("C"), "de_DE 10.9 9,43");
    EXPECT_EQ(childReport(""), "de_DE 10.9 9,43");
    EXPECT_EQ(childReport("en_US.UTF-8"), "en_US refused 9.43");
    EXPECT_EQ(childReport("de_AT.UTF-8"), "de_AT 10.9 9,43");
}

// In the child process only: a number typed as text into a number field (as
// a data-aware edit stores it) and 9.43 in a CSV copy, under the formats the
// application object chose.
class LocaleChild : public OpenCoreDb {};

TEST_F(LocaleChild, ReportsTheFormatsItUses) {
    if (!qEnvironmentVariableIsSet("ZELVO_LOCALE_CHILD")) GTEST_SKIP() << "only in the child process";
    QLocale::setDefault(applicationLocale);
    data::Dataset typ(conn(), "SCHEIBENTYP");
    typ.Open();
    typ.Edit();
    QString typed;
    try {
        typ.FieldByName("FAKTOR").SetAsString("10,9");
        typed = QString::number(typ.FieldByName("FAKTOR").AsFloat());
    } catch (const std::exception&) {
        typed = "refused";
    }
    typ.Cancel();
    auto q = data::Dataset::query(conn(), "select cast(9.43 as double precision) as wert from rdb$database");
    q->Open();
    ExportCsvFile({q.get(), {}}, dir.filePath("wert.csv"));
    QFile f(dir.filePath("wert.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString wert = QString::fromUtf8(f.readAll().split('\n').value(1)).trimmed();
    std::cout << "FORMATE " << applicationLocale.name().toStdString() << ' ' << typed.toStdString() << ' '
              << wert.toStdString() << std::endl;
    QLocale::setDefault(QLocale::system());
}
