#include "core/datamodule/RowLock.h"

#include "data/Cancel.h"
#include "data/Connection.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/SqlText.h"
#include "data/Types.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The first try waits this long before the station tells about the wait;
// each later one this long before the observer is asked again.
constexpr int kFirstTryMs = 1000;
constexpr int kNextTryMs = 250;

// "1 Sekunde", "0 Sekunden", "2 Sekunden".
QString sekunden(int n) {
    return n == 1 ? QStringLiteral("1 Sekunde") : QStringLiteral("%1 Sekunden").arg(n);
}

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
        data::Connection* connection;
        Clock::time_point due;
        bool fired = false;
    };

    static Watchdog& instance() {
        static Watchdog w;
        return w;
    }
    std::list<Try>::iterator arm(data::Connection& c, int ms) {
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
                    data::cancelOperation(*t.connection);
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

// The name under which a holder notes its purpose in its transaction.
QString purposeVariable(const QString& table, const QVariant& key) {
    return data::cutToCharacters(QStringLiteral("ZELVO_SPERRE %1 %2").arg(table, key.toString()), 80);
}

// What the other workstation does, as it noted it; the engine's monitoring
// tables show the notes of every transaction.
QString holderActivity(data::Connection& c, const QString& variable) {
    try {
        const QString noted =
            c.selectValue("select first 1 mon$variable_value from mon$context_variables "
                          "where mon$variable_name = :N and mon$transaction_id <> current_transaction",
                          {{"N", variable}})
                .toString();
        if (!noted.isEmpty()) return noted;
    } catch (const data::DbError&) {
        // Without the right to see other attachments: the general words.
    }
    return QStringLiteral("arbeitet gerade mit denselben Daten");
}

} // namespace

LockWaitObserver* setLockWaitObserver(LockWaitObserver* o) {
    LockWaitObserver* previous = observer();
    observer() = o;
    return previous;
}

LockWaitError::LockWaitError(const QString& text, bool cancelled)
    : std::runtime_error(text.toStdString()), cancelled_(cancelled) {}

bool LockRow(data::Connection& connection, const QString& table, const QString& keyColumn,
             const QVariant& key, const LockPurpose& purpose, int waitSeconds) {
    if (!connection.inTransaction())
        throw data::DbError(
            QStringLiteral("Die Sperre einer Zeile von %1 braucht eine laufende Transaktion.").arg(table));
    const data::TableInfo& t = connection.schema().table(table);
    const data::ColumnInfo* c = t.column(keyColumn);
    if (!c) throw data::DbError(QStringLiteral("Die Spalte %1.%2 fehlt.").arg(table, keyColumn));
    // The lock and the holder's note in one statement: the note is made
    // only when the lock is got, and ends with the transaction.
    const QString sql = QStringLiteral("select rdb$set_context('USER_TRANSACTION', :N, :V) from ") +
                        data::sql::quoted(t.name) + QStringLiteral(" where ") + data::sql::quoted(c->name) +
                        QStringLiteral(" = :K with lock");
    const QString variable = purposeVariable(t.name, key);
    const QVariantMap params{{"N", variable}, {"V", data::cutToCharacters(purpose.holding, 255)}, {"K", key}};

    // One try of at most ms: the row's presence, or Held while another holds it.
    enum class Outcome { Row, NoRow, Held };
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
        } catch (const data::DbError&) {
        }
    };
    auto attempt = [&](int ms) {
        Armed armed{watchdog, watchdog.arm(connection, ms)};
        try {
            const bool row = !connection.selectValue(sql, params).isNull();
            if (armed.disarm()) absorb();
            return row ? Outcome::Row : Outcome::NoRow;
        } catch (const data::DbError& e) {
            const bool fired = armed.disarm();
            const bool ended = fired && data::isCancelled(e);
            if (!ended && !e.isLockConflict()) throw;
            if (fired && !ended) absorb();
            return Outcome::Held;
        }
    };

    QElapsedTimer waited;
    waited.start();
    const QDeadlineTimer until(qint64(qMax(0, waitSeconds)) * 1000);
    Outcome got = attempt(int(qMin<qint64>(kFirstTryMs, qMax<qint64>(1, until.remainingTime()))));
    if (got != Outcome::Held) return got == Outcome::Row;

    // Another workstation holds the row: say so, and for what.
    const QString holding = holderActivity(connection, variable);
    LockWaitObserver* o = observer();
    struct Ended {
        LockWaitObserver* o;
        ~Ended() {
            if (o) o->ended();
        }
    } ended{o};
    for (;;) {
        if (until.hasExpired())
            throw LockWaitError(QStringLiteral("Ein anderer Arbeitsplatz %1; auf ihn wurde %2 lang "
                                               "gewartet. %3 Bitte versuchen Sie es später noch einmal.")
                                    .arg(holding, sekunden(waitSeconds), purpose.undone),
                                false);
        const int seconds = int(waited.elapsed() / 1000);
        if (o &&
            !o->waiting(QStringLiteral("Ein anderer Arbeitsplatz %1. Es wird gewartet, bis er fertig ist "
                                       "(%2) …")
                            .arg(holding, sekunden(seconds)),
                        seconds))
            throw LockWaitError(
                QStringLiteral("Das Warten auf den anderen Arbeitsplatz wurde abgebrochen (er %1). %2")
                    .arg(holding, purpose.undone),
                true);
        got = attempt(int(qMin<qint64>(kNextTryMs, qMax<qint64>(1, until.remainingTime()))));
        if (got != Outcome::Held) return got == Outcome::Row;
    }
}

void LockMemberRegister(data::Connection& connection, const LockPurpose& purpose, int waitSeconds) {
    static const QString table = QStringLiteral("KONFIG"), column = QStringLiteral("VAR"),
                         name = QStringLiteral("SPERRE_SCHUETZEN");
    if (LockRow(connection, table, column, name, purpose, waitSeconds)) return;
    // Made apart and committed at once: made inside the running transaction
    // it would stay unseen by the other stations until that ends, and each
    // would make one of its own.
    try {
        connection.executeApart(
            QStringLiteral("insert into konfig (pc, var) select :PC, :VAR from rdb$database where not exists "
                           "(select 1 from konfig where pc = :PC and var = :VAR)"),
            {{QStringLiteral("PC"), QStringLiteral("$$GLOBAL$$")}, {QStringLiteral("VAR"), name}});
    } catch (const data::DbError& e) {
        // Another station made it at the same moment.
        if (!e.isKeyViolation()) throw;
    }
    if (!LockRow(connection, table, column, name, purpose, waitSeconds))
        throw data::DbError(QStringLiteral("Die Sperre des Schützenregisters (KONFIG %1) fehlt.").arg(name));
}
