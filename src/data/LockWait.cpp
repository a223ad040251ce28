#include "data/LockWait.h"

#include "data/Cancel.h"
#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Error.h"
#include "data/FbApi.h"
#include "data/Statement.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace data {
namespace {

using Clock = std::chrono::steady_clock;

// The first try lasts this long before the station tells about the wait;
// each later one this long before the observer is asked again.
constexpr int kFirstTryMs = 1000;
constexpr int kNextTryMs = 250;

// A try the engine answered before its time: the next one after this pause,
// so that an answer that comes at once (a deadlock of two waits) does not
// keep the engine busy.
constexpr int kAnsweredPauseMs = 20;

// The lengths the tries have (a test's shorter ones, else those above), in
// microseconds.
std::atomic<qint64> firstTryUs{0}, nextTryUs{0};
qint64 firstTryLengthUs() {
    const qint64 us = firstTryUs.load(std::memory_order_relaxed);
    return us > 0 ? us : 1000LL * kFirstTryMs;
}
qint64 nextTryLengthUs() {
    const qint64 us = nextTryUs.load(std::memory_order_relaxed);
    return us > 0 ? us : 1000LL * kNextTryMs;
}

// A test's probe of the tries (setTryProbeForTesting).
std::mutex probeMutex;
TryProbe tryProbe;
std::atomic<bool> probed{false};

LockWaitObserver*& observer() {
    static LockWaitObserver* o = nullptr;
    return o;
}

// Ends the statement of a connection once its time is up, from a thread of
// its own (the one running the statement is blocked in the engine). One
// thread for all tries. A try that ends in time costs a lock and a link in
// a list kept on the tries' own stacks; the thread is woken only when a try
// is due before the time it sleeps until, so a run of statements that get
// through wakes it about once a second, not once a statement.
class Watchdog {
public:
    struct Try {
        Connection* connection;
        Clock::time_point due;
        bool fired = false;
        Try* prev = nullptr;
        Try* next = nullptr;
    };

    static Watchdog& instance() {
        static Watchdog w;
        return w;
    }
    void arm(Try& t) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        t.prev = nullptr;
        t.next = first_;
        if (first_) first_->prev = &t;
        first_ = &t;
        if (t.due < wakeAt_) {
            wakeAt_ = t.due;
            wake_.notify_one();
        }
    }
    // Counts the try as ended for its time (a test's probe ended it).
    bool markFired(Try& t) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (t.fired) return false;
        t.fired = true;
        return true;
    }
    // True when the statement was cancelled (or is about to be).
    bool disarm(Try& t) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (t.prev)
            t.prev->next = t.next;
        else
            first_ = t.next;
        if (t.next) t.next->prev = t.prev;
        return t.fired;
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            wake_.notify_one();
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (Try* t = first_; t; t = t->next) {
                if (t->fired) continue;
                if (t->due <= now) {
                    // Under the lock: the try cannot end and its connection go
                    // on with another statement meanwhile.
                    t->fired = true;
                    cancelOperation(*t->connection);
                } else if (t->due < next) {
                    next = t->due;
                }
            }
            wakeAt_ = next;
            if (next == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    Try* first_ = nullptr;
    // When the thread looks at the tries next (max: when it is woken).
    Clock::time_point wakeAt_ = Clock::time_point::max();
    std::thread thread_;
    bool stop_ = false;
};

// Set while a try's statements run: a wait for rows inside them (a
// statement of the caller's, itself run in tries) is part of that try.
thread_local bool inTry = false;
// The try running on this thread, its number among the tries of its write
// and the engine's answers to its statements so far (for a test's probe).
thread_local Watchdog::Try* runningTry = nullptr;
thread_local int runningTryNumber = 0;
thread_local int runningTryAnswers = 0;
// A test's probe ended the try after an answer of the engine: the engine's
// next call on this thread fails as the engine tells a cancel that reached
// it while the call before was still in the engine.
thread_local bool cancelDue = false;

// Asks a test's probe, when one is set, about the running try; true: end it.
bool askProbe(int tryNumber, int answer) {
    if (!probed.load(std::memory_order_relaxed)) return false;
    TryProbe probe;
    {
        std::lock_guard<std::mutex> lock(probeMutex);
        probe = tryProbe;
    }
    return probe && probe(tryNumber, answer);
}

} // namespace

void setTryLengthsForTesting(qint64 firstUs, qint64 nextUs) {
    firstTryUs.store(firstUs, std::memory_order_relaxed);
    nextTryUs.store(nextUs, std::memory_order_relaxed);
}

void setTryProbeForTesting(TryProbe probe) {
    std::lock_guard<std::mutex> lock(probeMutex);
    tryProbe = std::move(probe);
    probed.store(bool(tryProbe), std::memory_order_relaxed);
}

void engineAnswered() {
    if (!probed.load(std::memory_order_relaxed) || !runningTry) return;
    if (askProbe(runningTryNumber, ++runningTryAnswers) && Watchdog::instance().markFired(*runningTry))
        cancelDue = true;
}

void beforeEngineCall() {
    if (!probed.load(std::memory_order_relaxed) || !cancelDue) return;
    cancelDue = false;
    const intptr_t cancelled[] = {isc_arg_gds, isc_cancelled, isc_arg_end};
    Firebird::IStatus* status = fb::master()->getStatus();
    status->setErrors(cancelled);
    const Firebird::FbException e(status); // holds a copy
    status->dispose();
    throw e;
}

LockWaitObserver* setLockWaitObserver(LockWaitObserver* o) {
    LockWaitObserver* previous = observer();
    observer() = o;
    return previous;
}

QString secondsWords(int n) {
    return n == 1 ? QStringLiteral("1 Sekunde") : QStringLiteral("%1 Sekunden").arg(n);
}

QString lockWaitText(const QString& holding, int seconds) {
    return QStringLiteral("Ein anderer Arbeitsplatz %1. Es wird gewartet, bis er fertig ist (%2) …")
        .arg(holding, secondsWords(seconds));
}

QString rowHeldWords(const QString& who) {
    return QStringLiteral("ändert gerade den Datensatz von %1").arg(who);
}

QString sameDataWords() {
    return QStringLiteral("arbeitet gerade mit denselben Daten");
}

QDeadlineTimer lockTimeOutFromNow(Connection& connection) {
    return QDeadlineTimer(1000LL * qMax(1, connection.params().lockTimeoutSeconds));
}

LockTries runInTries(Connection& connection, const QDeadlineTimer& until,
                     const std::function<bool()>& attempt, const std::function<QString()>& holding) {
    if (inTry) return attempt() ? LockTries::Through : LockTries::TimedOut;
    Watchdog& watchdog = Watchdog::instance();
    // A cancel that came as a try ended would end the next statement: it
    // ends a harmless one instead.
    auto absorb = [&] {
        try {
            connection.selectValue(QStringLiteral("select 1 from rdb$database"));
        } catch (const DbError&) {
        }
    };
    enum class Try { Through, Answered, Ended };
    int tries = 0;
    auto once = [&](qint64 us) {
        Watchdog::Try armed{&connection, Clock::now() + std::chrono::microseconds(qMax<qint64>(1, us))};
        watchdog.arm(armed);
        struct Running {
            Watchdog& w;
            Watchdog::Try& t;
            bool done = false, fired = false;
            Running(Watchdog& watchdog, Watchdog::Try& armed, int number) : w(watchdog), t(armed) {
                inTry = true;
                runningTry = &armed;
                runningTryNumber = number;
                runningTryAnswers = 0;
            }
            bool disarm() {
                if (!done) fired = w.disarm(t);
                done = true;
                inTry = false;
                runningTry = nullptr;
                return fired;
            }
            ~Running() { disarm(); }
        } running(watchdog, armed, ++tries);
        if (askProbe(tries, 0) && watchdog.markFired(armed)) cancelDue = true;
        bool through = false;
        try {
            through = attempt();
        } catch (const DbError& e) {
            // Ended for its time only when the engine said so of a statement
            // still running: one that got through takes a cancel that came
            // after it as its own (Statement::execute), so nothing that got
            // through runs again.
            const bool fired = running.disarm();
            if (fired && isCancelled(e)) return Try::Ended;
            if (fired) absorb();
            throw;
        }
        if (running.disarm()) absorb();
        return through ? Try::Through : Try::Answered;
    };
    auto remaining = [&] { return qMax<qint64>(1, until.remainingTimeNSecs() / 1000); };

    QElapsedTimer waited;
    waited.start();
    Try got = once(qMin<qint64>(firstTryLengthUs(), remaining()));
    if (got == Try::Through) return LockTries::Through;

    LockWaitObserver* o = observer();
    struct Ended {
        LockWaitObserver* o;
        ~Ended() {
            if (o) o->ended();
        }
    } ended{o};
    QString what;
    for (;;) {
        if (until.hasExpired()) return LockTries::TimedOut;
        if (got == Try::Answered) {
            QThread::msleep(ulong(qMin<qint64>(kAnsweredPauseMs, until.remainingTime())));
            if (until.hasExpired()) return LockTries::TimedOut;
        }
        if (o && waited.nsecsElapsed() / 1000 >= firstTryLengthUs()) {
            if (what.isEmpty()) what = holding();
            const int seconds = int(waited.elapsed() / 1000);
            if (!o->waiting(lockWaitText(what, seconds), seconds)) return LockTries::Cancelled;
        }
        got = once(qMin<qint64>(nextTryLengthUs(), remaining()));
        if (got == Try::Through) return LockTries::Through;
    }
}

LockTries executeInTries(Statement& statement, Firebird::ITransaction* tx, const QDeadlineTimer& until,
                         qint64& rows, const std::function<QString()>& holding) {
    if (!statement.mayWaitForRows(tx)) {
        rows = statement.execute(tx);
        return LockTries::Through;
    }
    // The engine's answer to a try ends the tries: only a try ended for its
    // time is run again.
    return runInTries(
        statement.connection(), until,
        [&] {
            rows = statement.execute(tx);
            return true;
        },
        holding);
}

qint64 executeWaiting(Statement& statement, Firebird::ITransaction* tx) {
    qint64 rows = 0;
    if (executeInTries(statement, tx, lockTimeOutFromNow(statement.connection()), rows, sameDataWords) !=
        LockTries::Through)
        throw lockWaitRanOut().withContext(statement.contextText());
    return rows;
}

} // namespace data
