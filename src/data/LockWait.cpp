#include "data/LockWait.h"

#include "data/Cancel.h"
#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Error.h"
#include "data/Statement.h"

#include <QElapsedTimer>
#include <QThread>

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

} // namespace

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
    auto once = [&](qint64 ms) {
        Watchdog::Try armed{&connection, Clock::now() + std::chrono::milliseconds(qMax<qint64>(1, ms))};
        watchdog.arm(armed);
        struct Running {
            Watchdog& w;
            Watchdog::Try& t;
            bool done = false, fired = false;
            Running(Watchdog& watchdog, Watchdog::Try& armed) : w(watchdog), t(armed) { inTry = true; }
            bool disarm() {
                if (!done) fired = w.disarm(t);
                done = true;
                inTry = false;
                return fired;
            }
            ~Running() { disarm(); }
        } running(watchdog, armed);
        bool through = false;
        try {
            through = attempt();
        } catch (const DbError& e) {
            const bool fired = running.disarm();
            if (fired && isCancelled(e)) return Try::Ended;
            if (fired) absorb();
            throw;
        }
        if (running.disarm()) absorb();
        return through ? Try::Through : Try::Answered;
    };
    auto remaining = [&] { return qMax<qint64>(1, until.remainingTime()); };

    QElapsedTimer waited;
    waited.start();
    Try got = once(qMin<qint64>(kFirstTryMs, remaining()));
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
        if (o && waited.elapsed() >= kFirstTryMs) {
            if (what.isEmpty()) what = holding();
            const int seconds = int(waited.elapsed() / 1000);
            if (!o->waiting(lockWaitText(what, seconds), seconds)) return LockTries::Cancelled;
        }
        got = once(qMin<qint64>(kNextTryMs, remaining()));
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
