#pragma once
// A wait for rows another station holds, never silent and timed by the
// clock: work that may wait for another station's row lock (a dataset's
// save or delete, the lock of RowLock.h) runs in tries, the first of about a
// second, each later one of a quarter; a try still waiting when its time is
// up is ended (Cancel.h). From the first second of waiting on the wait
// observer is told before every further try what is waited for (the program
// shows a box with "Abbrechen"), and a cancel there takes effect at once.
// The tries end when one gets through, when the time given has passed (a
// monotonic clock, not the engine's lock time-out, which counts whole
// seconds and may end a wait a second early or late) or when the user stops
// waiting.
#include <QDeadlineTimer>
#include <QString>

#include <functional>

namespace data {

class Connection;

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
// time counts as held. until: when the tries stop (one short try at least);
// holding: what the other station does, in the words of lockWaitText, asked
// when the observer is first told. What a try left half done its caller's
// statement rolls back by itself (an ended statement changes nothing).
LockTries runInTries(Connection& connection, const QDeadlineTimer& until,
                     const std::function<bool()>& attempt, const std::function<QString()>& holding);

} // namespace data
