#pragma once
// The application object of every program of the suite.
//
// - No exception ends the program: one that leaves an event handler is
//   caught here, a transaction it left running is rolled back, the error is
//   shown as a German message and, while the database is open, written to
//   ERRORS; the program goes on with the next event.
// - SIGTERM, SIGINT and SIGHUP end the program in order: the handler only
//   wakes the event loop (a self-pipe), which then runs the program's orderly
//   end (OnOrderlyEnd; without one every window is closed) and leaves the
//   event loop with exit code 0. The database client would otherwise take
//   SIGINT and SIGTERM for itself and shut its engine down under the running
//   program; its shutdown on a signal is declined and routed here as well.
// - A program whose display goes away (the X server or the compositor ended)
//   ends as a signal ends it, with its database closed in order, though the
//   window system ends the process from inside its event handling (Qt's
//   exit(1) after its "connection broke" warning) and the event loop never
//   returns: the orderly end runs when that warning comes, the database
//   location is written, every connection is closed and the engine shut down
//   before the exit handlers, which would otherwise run the engine's shutdown
//   with the attachments still open and can spin there for good.
// - A one-line edit that gets the focus from the program (a form focusing its
//   first field) or from its window becoming active again (a dialog closed)
//   has its text selected, as Tab selects it: what the user types then
//   replaces the proposed value instead of being appended to it. A mouse
//   click or a closing popup keeps the cursor where it was.
// - A user's action ends with the end of the event it began with, an event
//   handled straight from an event loop; events handled inside it (a
//   progress bar's processEvents) are part of it. What waits for the end of
//   the action (the message of a list that could not be printed) comes then,
//   and not before the action's transaction has ended.
#include <QApplication>
#include <QList>
#include <QLocale>

#include <exception>
#include <functional>

class QSocketNotifier;

// The number and date formats of the suite: the workstation's own, but German
// (Germany) where the system has no locale configured (C/POSIX or unset, as
// many Linux installations and every container start), which would give the
// English ones. Every program's application object makes it the default.
QLocale SuiteLocale(const QLocale& system);

class TZelvoApplication : public QApplication {
    Q_OBJECT
public:
    // programName: the name ERRORS rows carry (PROGRAMM).
    TZelvoApplication(int& argc, char** argv, const QString& programName);
    ~TZelvoApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // What the guard does with an exception that reached it.
    static void HandleException(QObject* receiver, const std::exception& error);

    // Run once when a signal asks the program to end; exec() returns 0 after it.
    std::function<void()> OnOrderlyEnd;
    // A signal asked for the end (also before the event loop ran).
    bool EndRequested() const { return endRequested; }
    // The orderly end as a signal starts it (tests call it directly).
    void RequestOrderlyEnd();
    // The display went away: the orderly end, then the process ends (exit
    // code 0 when a signal asked for the end, else 1, as the window system's
    // own end).
    [[noreturn]] void DisplayGone();

private:
    bool guarded(QObject* receiver, QEvent* event);
    // The end of an action: the messages held back for it, once no transaction is open.
    static void ActionDone();
    void installSignalHandlers();
    void signalArrived();
    // Runs the orderly end once; false when it already runs or ran.
    bool runOrderlyEnd();

    QSocketNotifier* notifier = nullptr;
    // The event-loop level of each event being handled, outermost first.
    QList<int> handlingLevels;
    bool endRequested = false;
    bool ending = false;
};
