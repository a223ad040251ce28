#include "core/widgets/Application.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/db_config.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/widgets/LockWaitBox.h"
#include "data/Connection.h"
#include "data/Error.h"
#include "platform/Messages.h"
#include "report/PrintFailures.h"

#include <QFocusEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTranslator>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace {

// Written by the signal handler and the database client's shutdown thread,
// read by the event loop.
int wakeFds[2] = {-1, -1};

void wake() {
    if (wakeFds[1] < 0) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &byte, 1);
}

void onSignal(int) { wake(); }

// The database client asks before it shuts its engine down. On a signal the
// program ends on its own terms instead: the request is passed on and the
// client's shutdown declined (a non-zero answer).
int onClientShutdown(const int reason, const int /*mask*/, void*) {
    if (reason != fb_shutrsn_signal) return 0;
    wake();
    return 1;
}

// What Qt's platform plugins write just before they end the process because
// the connection to the display is gone: "The X11 connection broke (error 1).
// Did the X11 server die?", "The X11 connection broke: I/O error (code 1)",
// "The Wayland connection broke. Did the Wayland compositor die?".
bool saysDisplayGone(const QString& message) {
    for (const char* start : {"The X11 connection broke", "The Wayland connection broke",
                              "The Wayland connection experienced a fatal error"})
        if (message.startsWith(QLatin1String(start))) return true;
    return false;
}

QtMessageHandler previousMessageHandler = nullptr;

void onMessage(const QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type != QtWarningMsg || !saysDisplayGone(message)) return;
    auto* app = qobject_cast<TZelvoApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (QThread::currentThread() == app->thread()) app->DisplayGone();
    // Said in another thread, which ends the process once this returns: the
    // end runs in the program's own thread, which then ends the process
    // itself; this one waits for that, though not for ever.
    QMetaObject::invokeMethod(
        app, [app] { app->DisplayGone(); }, Qt::QueuedConnection);
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

// Registered once the display is gone, so after every library's own exit
// handlers: it runs before them, also when something ends the process while
// the orderly end still runs. The location is written as the program's own
// end would have written it.
void endDatabaseUse() {
    try {
        if (DbConfig) DbConfig->WriteConfig();
        data::shutDownEngine();
    } catch (...) {
        // Ending anyway.
    }
}

// A wait for another workstation's lock shows its box in every program.
TLockWaitBox& lockWaitBox() {
    static TLockWaitBox box;
    return box;
}

} // namespace

QLocale SuiteLocale(const QLocale& system) {
    if (system.language() == QLocale::C || system.name() == QLatin1String("C"))
        return QLocale(QLocale::German, QLocale::Germany);
    return system;
}

TZelvoApplication::TZelvoApplication(int& argc, char** argv, const QString& programName)
    : QApplication(argc, argv) {
    setApplicationName(programName);
    QLocale::setDefault(SuiteLocale(QLocale::system()));
    // Qt's own dialogs (file choosers, context menus of edits) speak German like the program.
    auto* qt = new QTranslator(this);
    if (qt->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
    installSignalHandlers();
    previousMessageHandler = qInstallMessageHandler(onMessage);
    data::setLockWaitObserver(&lockWaitBox());
    report::setActionEndsReported(true);
}

TZelvoApplication::~TZelvoApplication() {
    // One installed after ours stays.
    if (QtMessageHandler current = qInstallMessageHandler(previousMessageHandler); current != onMessage)
        qInstallMessageHandler(current);
    report::setActionEndsReported(false);
    // One installed after ours stays its owner's.
    data::LockWaitObserver* o = data::setLockWaitObserver(nullptr);
    if (o != &lockWaitBox()) data::setLockWaitObserver(o);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
    for (int& fd : wakeFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void TZelvoApplication::installSignalHandlers() {
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TZelvoApplication::signalArrived);
    // The client's callback first: registering it may set up the client's own
    // signal handling, which ours then replaces.
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, onClientShutdown, fb_shut_confirmation, nullptr);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

void TZelvoApplication::signalArrived() {
    char buffer[64];
    while (::read(wakeFds[0], buffer, sizeof buffer) > 0) {
    }
    RequestOrderlyEnd();
}

void TZelvoApplication::RequestOrderlyEnd() {
    endRequested = true;
    if (runOrderlyEnd()) exit(0);
}

bool TZelvoApplication::runOrderlyEnd() {
    if (ending) return false;
    ending = true;
    try {
        if (OnOrderlyEnd)
            OnOrderlyEnd();
        else
            closeAllWindows();
    } catch (const std::exception&) {
        // Ending anyway: nothing is shown any more.
    }
    return true;
}

void TZelvoApplication::DisplayGone() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(endDatabaseUse);
    }
    runOrderlyEnd();
    // A signal that came with the display's end (Ctrl+C reaching a virtual
    // display and the program at once) asked for this end.
    char byte = 0;
    const bool asked = endRequested || (wakeFds[0] >= 0 && ::read(wakeFds[0], &byte, 1) > 0);
    std::fflush(nullptr);
    std::exit(asked ? 0 : 1);
}

namespace {

// The window a show event shows that is kept inside the screen (null for
// anything else): a window or dialog, not a menu, tool tip or the like. A
// window given back by the window system (after it was minimised) keeps its
// place.
QWidget* windowToFit(QObject* receiver, const QEvent* event) {
    if (event->type() != QEvent::Show || event->spontaneous()) return nullptr;
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!w || !w->isWindow()) return nullptr;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet ? w : nullptr;
}

} // namespace

bool TZelvoApplication::notify(QObject* receiver, QEvent* event) {
    // A window opens inside the screen, whatever size or place it asked for.
    // It is placed once its show event is done: in it a message box sizes
    // itself to its text and a dialog is centred over its window.
    const QPointer<QWidget> shown = windowToFit(receiver, event);
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::OtherFocusReason || reason == Qt::ActiveWindowFocusReason)
            if (auto* edit = qobject_cast<QLineEdit*>(receiver)) edit->selectAll();
    }
    if (QThread::currentThread() != thread()) return guarded(receiver, event);
    // An event handled straight from an event loop, not from inside another
    // event's handling at the same loop level (a progress bar's
    // processEvents, an event sent by a handler): when it is over, so is the
    // user's action it began.
    const int level = QThread::currentThread()->loopLevel();
    const bool action = handlingLevels.isEmpty() || handlingLevels.last() < level;
    handlingLevels.append(level);
    const bool result = guarded(receiver, event);
    if (shown) FitIntoScreen(shown);
    handlingLevels.removeLast();
    if (action) ActionDone();
    return result;
}

bool TZelvoApplication::guarded(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(receiver, e);
    } catch (...) {
        HandleException(receiver, std::runtime_error("Ein unerwarteter Fehler ist aufgetreten."));
    }
    return false;
}

void TZelvoApplication::ActionDone() {
    // What waits for the end of an action waits for the end of its
    // transaction as well: its rows are held against other stations until then.
    if (DM1 && DM1->Connected() && DM1->IBODatabase.inTransaction()) return;
    report::actionDone();
}

void TZelvoApplication::HandleException(QObject* receiver, const std::exception& error) {
    const bool silent = dynamic_cast<const data::Abort*>(&error) != nullptr;
    if (DM1 && DM1->Connected()) {
        // The handler's work stopped half-way: none of it is kept.
        DM1->Rollback();
        if (!silent) {
            const QWidget* widget = qobject_cast<QWidget*>(receiver);
            const ErrorSender sender = widget ? ErrorSender(widget->window()) : ErrorSender();
            QString procedure = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QString();
            if (receiver && !receiver->objectName().isEmpty()) procedure += "." + receiver->objectName();
            DM1->WriteErrorRecord(sender, error, procedure, QCoreApplication::applicationName());
        }
    }
    if (!silent) platform::showError(data::errorText(error));
    // A refusal is no fault to record; it is shown once nothing is held.
    if (dynamic_cast<const data::Refused*>(&error)) ShowDataError(error);
}
