#include "data/StationWrite.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/Schema.h"

#include <QThread>

#include <algorithm>

namespace data {
namespace {

constexpr long kUpdateConflict = 335544451L;
constexpr long kRandom = 335544382L; // carries the engine's text as its argument

bool erased(const DbError& e) {
    for (const auto& c : e.codes())
        if (c.gds == kRandom && c.args.contains(QStringLiteral("cannot update erased record"))) return true;
    return false;
}

} // namespace

StationWrite::StationWrite(Connection& c, const QString& table, const QStringList& keys)
    : connection_(c), table_(table), keys_(keys) {
    run_.start();
}

qint64 StationWrite::run(const std::function<qint64()>& write, const QString& what, bool missingWhenGone) {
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
                held(e, what);
            }
        }
    }
}

Met StationWrite::met(const DbError& error) {
    if (erased(error)) return Met::Gone;
    if (error.isKeyViolation()) {
        // A key of other columns is the statement's own conflict.
        const QString constraint = error.violatedConstraint();
        if (!constraint.isEmpty())
            for (const QString& f : connection_.schema().table(table_).fieldsOfConstraint(constraint))
                if (!keys_.contains(f.toUpper())) return Met::Nothing;
    } else if (!error.hasCode(kUpdateConflict)) {
        return error.isLockConflict() ? Met::Held : Met::Nothing;
    }
    // The other write ended while this statement waited for it (one that
    // rolled back lets the statement go on): committed. A wait as long as
    // the lock time-out ran out instead.
    const qint64 timeout = 1000LL * std::max(1, connection_.params().lockTimeoutSeconds);
    if (run_.elapsed() >= timeout - 100) return Met::Held;
    if (reruns_ == 0) rerunning_.start();
    if (rerunning_.elapsed() >= timeout) return Met::Held;
    // Run again at once, then after pauses growing up to a tenth of a second.
    if (reruns_ > 0) QThread::msleep(std::min(100, 5 * reruns_));
    ++reruns_;
    return Met::Committed;
}

void held(const DbError& error, const QString& what) {
    throw DbError(QStringLiteral("%1 wird gerade an einer anderen Station geändert; es wurde nichts "
                                 "gespeichert. Bitte versuchen Sie es gleich noch einmal.")
                      .arg(what),
                  error.sqlCode(), error.codes(), error.context());
}

} // namespace data
