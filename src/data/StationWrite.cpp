#include "data/StationWrite.h"

#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/SqlText.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace data {
StationWrite::StationWrite(Connection& c, const QString& table, const QStringList& keys, const QString& who)
    : connection_(c), table_(table), keys_(keys), who_(who) {
    run_.start();
}

qint64 StationWrite::run(const std::function<qint64()>& write, bool missingWhenGone) {
    for (;;) {
        starts();
        try {
            return write();
        } catch (const DbError& e) {
            switch (met(e)) {
            case Met::Nothing:
                throw;
            case Met::Gone:
                if (missingWhenGone) return 0;
                continue;
            case Met::Committed:
                continue;
            case Met::Held:
                held(e);
            }
        }
    }
}

Met StationWrite::met(const DbError& error) {
    const qint64 timeout = 1000LL * std::max(1, connection_.params().lockTimeoutSeconds);
    const bool gone = isRowGone(error);
    if (!gone) {
        // The engine counts the lock time-out in whole seconds: a wait it
        // ends for the time-out lasts a second less at most. A shorter one
        // was let go by the other write's end (one that rolled back lets
        // the statement go on): committed.
        const bool mayHaveTimedOut = run_.elapsed() >= timeout - 1000;
        if (error.isKeyViolation()) {
            // A key of other columns is the statement's own conflict.
            const QString constraint = error.violatedConstraint();
            if (!constraint.isEmpty())
                for (const QString& f : connection_.schema().table(table_).fieldsOfConstraint(constraint))
                    if (!keys_.contains(f.toUpper())) return Met::Nothing;
            if (mayHaveTimedOut) return Met::Held;
        } else if (!isContention(error)) {
            return Met::Nothing;
        } else if (!error.isUpdateConflict()) {
            return Met::Held; // a deadlock of two waits, or no wait at all
        } else if (mayHaveTimedOut) {
            // Whether the other station still holds the row is decided in
            // a second at most, and by three quarters of a second after the
            // lock time-out by the clock from the statement's start (the
            // engine may end its wait late as well): the write, the rollback
            // of its work and the message come within the lock time-out and
            // a second.
            const qint64 left =
                std::clamp<qint64>(timeout + kHeldDecisionMs * 3 / 4 - run_.elapsed(), 0, kHeldDecisionMs);
            if (contentionOf(connection_, error, QDeadlineTimer(left)) != Contention::Changed)
                return Met::Held;
        }
    }
    // Run again at once, then after pauses growing up to a tenth of a
    // second, until the lock time-out has passed once more.
    if (reruns_ == 0) rerunning_.start();
    if (rerunning_.elapsed() >= timeout) return Met::Held;
    if (reruns_ > 0) QThread::msleep(std::min(100, 5 * reruns_));
    ++reruns_;
    return gone ? Met::Gone : Met::Committed;
}

Stored storedUnder(Connection& c, const QString& table, const QVariantMap& key, const QVariantMap& wanted) {
    QStringList where;
    QVariantMap params;
    for (auto it = key.begin(); it != key.end(); ++it) {
        const QString p = QStringLiteral("K%1").arg(params.size());
        where.append(sql::quoted(it.key()) + QStringLiteral(" = :") + p);
        params.insert(p, it.value());
    }
    const QString from =
        QStringLiteral("SELECT COUNT(*) FROM ") + sql::quoted(table) + QStringLiteral(" WHERE ");
    if (c.selectValue(from + where.join(QStringLiteral(" AND ")), params).toLongLong() == 0)
        return Stored::Nothing;
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        const QString p = QStringLiteral("W%1").arg(params.size());
        where.append(sql::quoted(it.key()) + QStringLiteral(" IS NOT DISTINCT FROM :") + p);
        params.insert(p, it.value());
    }
    return c.selectValue(from + where.join(QStringLiteral(" AND ")), params).toLongLong() > 0 ? Stored::Wanted
                                                                                              : Stored::Other;
}

void StationWrite::held(const DbError& error) const {
    throw contentionError(error, Contention::Held, WriteKind::Change, who_);
}

} // namespace data
