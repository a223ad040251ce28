#pragma once
// A wait for rows another station holds, never silent and timed by the clock:
// work that may wait for another station's row lock (a dataset's insert, save
// or delete, a short write a user started, the lock of RowLock.h) runs in
// tries, the first of about a second, each later one of a quarter; a try
// still running when its time is up is ended (Cancel.h). A try that works
// rather than waits is ended all the same (a look at the engine's monitoring
// tables would tell, but in the engine's shared mode it breaks the very wait
// it looks at), so work that may take longer than a second of its own (a
// competition's rows, an import) waits once instead. From the first second of
// waiting on the wait observer is told before every further try what is
// waited for (the program shows a box with "Abbrechen"), and a cancel there
// takes effect at once. The tries end when one gets through, when the time
// given has passed (a monotonic clock, not the engine's lock time-out, which
// counts whole seconds and may end a wait a second early or late) or when the
// user stops waiting.
#include <QDeadlineTimer>
#include <QString>

#include <functional>

namespace Firebird {
class ITransaction;
}

namespace data {

class Connection;
class Statement;

// Told about a wait for another station's rows. Not told at all when they
// come free within about a second.
class LockWaitObserver {
public:
    virtual ~LockWaitObserver() = default;
    // The wait goes on: text says what is waited for (German), seconds how
    // long it has lasted. Called again every quarter of a second or so;
    // false cancels the wait.
    virtual bool waiting(const QString& text, int seconds) = 0;
    // The wait is over: the rows came free, the wait was cancelled or ran out.
    virtual void ended() = 0;
};

// Installs the observer of every wait (nullptr: waits are not shown and end
// only when they run out); returns the previous one.
LockWaitObserver* setLockWaitObserver(LockWaitObserver* observer);

// "1 Sekunde", "0 Sekunden", "2 Sekunden".
QString secondsWords(int seconds);
// What the observer is told: "Ein anderer Arbeitsplatz <holding>. Es wird
// gewartet, bis er fertig ist (<seconds>) …".
QString lockWaitText(const QString& holding, int seconds);
// What another station does to a row a write of who waits for, in the words
// of lockWaitText: "ändert gerade den Datensatz von <who>".
QString rowHeldWords(const QString& who);

// What another station does, in the words of lockWaitText, when nothing
// more is known than that it holds rows ours waits for: "arbeitet gerade mit
// denselben Daten".
QString sameDataWords();

// When a write that starts now stops waiting for another station's rows:
// after the connection's lock time-out, by the clock.
QDeadlineTimer lockTimeOutFromNow(Connection& connection);

enum class LockTries {
    Through,   // a try got through
    TimedOut,  // the time has passed with the rows still held
    Cancelled, // the user stopped waiting
};

// Runs attempt in tries until one gets through. attempt runs its statements
// on connection once: true when they got through, false when the engine
// answered that another station holds (or held) the rows, which the next
// try runs them again for; any other failure passes on. A try ended for its
// time counts as held: the engine's cancel ended a statement still running,
// which changed nothing. A statement that got through stays through, whenever
// the cancel comes (Statement::execute takes one told by the engine's next
// answer as its own), so attempt ends with its one statement that changes
// rows: anything after it would be run again. until: when the tries stop (one short try at least);
// holding: what the other station does, in the words of lockWaitText, asked
// when the observer is first told. What a try left half done its caller's
// statement rolls back by itself (an ended statement changes nothing).
// Called from inside a try (attempt's statements run in tries of their
// own), attempt runs once as part of the running try: Through when it gets
// through, TimedOut when not.
LockTries runInTries(Connection& connection, const QDeadlineTimer& until,
                     const std::function<bool()>& attempt, const std::function<QString()>& holding);

// A statement run for its caller: one that may wait for rows another
// station holds (an insert, update, delete or procedure) runs in tries until
// until, the observer told what holding says; any other runs once. The
// engine's answer to a try passes on as it comes (another station's change,
// delete or key committed while the try waited, a deadlock), so a caller
// meets the same answers as of a statement that waited once; a try ended for
// its time undoes what it wrote (the statement's own changes: the rest of
// the caller's transaction stays) and runs again. rows: the rows changed.
LockTries executeInTries(Statement& statement, Firebird::ITransaction* tx, const QDeadlineTimer& until,
                         qint64& rows, const std::function<QString()>& holding);

// For tests: the tries' lengths in microseconds (the first, each later one);
// 0 for the program's (a second, a quarter).
void setTryLengthsForTesting(qint64 firstUs, qint64 nextUs);
// For tests: asked at the start of each try of a write (answer 0) and after
// each answer of the engine to the try's statements (answer 1, 2, … in the
// try); true ends the try there, as its time running out would when the
// cancel reaches the engine just before it answers: the engine's next call
// tells it. An empty probe: none.
using TryProbe = std::function<bool(int tryNumber, int answer)>;
void setTryProbeForTesting(TryProbe probe);
// The statements' side of the probe: after each answer of the engine, and
// before each call (which throws the engine's cancel when the probe ended
// the try).
void engineAnswered();
void beforeEngineCall();

// The statements Connection::executeForUser runs: executeInTries for the
// connection's lock time-out, the wait told in sameDataWords. Rows
// still held when the time is up, or a wait the user stopped, end in
// lockWaitRanOut() (Contention.h), which callers word as rows still held.
// Returns the rows changed.
qint64 executeWaiting(Statement& statement, Firebird::ITransaction* tx);

} // namespace data
