#include "data/LockWait.h"

#include "data/Cancel.h"
#include "data/Connection.h"
#include "data/Error.h"

#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <list>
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
// thread for all tries; a try that ends in time costs a lock and a wake-up.
class Watchdog {
public:
    struct Try {
        Connection* connection;
        Clock::time_point due;
        bool fired = false;
    };

    static Watchdog& instance() {
        static Watchdog w;
        return w;
    }
    std::list<Try>::iterator arm(Connection& c, int ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        auto it = tries_.insert(tries_.end(), {&c, Clock::now() + std::chrono::milliseconds(ms)});
        wake_.notify_one();
        return it;
    }
    // True when the statement was cancelled (or is about to be).
    bool disarm(std::list<Try>::iterator it) {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool fired = it->fired;
        tries_.erase(it);
        return fired;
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
            for (Try& t : tries_) {
                if (t.fired) continue;
                if (t.due <= now) {
                    // Under the lock: the try cannot end and its connection go
                    // on with another statement meanwhile.
                    t.fired = true;
                    cancelOperation(*t.connection);
                } else if (t.due < next) {
                    next = t.due;
                }
            }
            if (next == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::list<Try> tries_;
    std::thread thread_;
    bool stop_ = false;
};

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

QDeadlineTimer lockTimeOutFromNow(Connection& connection) {
    return QDeadlineTimer(1000LL * qMax(1, connection.params().lockTimeoutSeconds));
}

LockTries runInTries(Connection& connection, const QDeadlineTimer& until,
                     const std::function<bool()>& attempt, const std::function<QString()>& holding) {
    Watchdog& watchdog = Watchdog::instance();
    struct Armed {
        Watchdog& w;
        std::list<Watchdog::Try>::iterator it;
        bool done = false, fired = false;
        bool disarm() {
            if (!done) fired = w.disarm(it);
            done = true;
            return fired;
        }
        ~Armed() { disarm(); }
    };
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
        Armed armed{watchdog, watchdog.arm(connection, int(qMax<qint64>(1, ms)))};
        bool through = false;
        try {
            through = attempt();
        } catch (const DbError& e) {
            const bool fired = armed.disarm();
            if (fired && isCancelled(e)) return Try::Ended;
            if (fired) absorb();
            throw;
        }
        if (armed.disarm()) absorb();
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

} // namespace data
