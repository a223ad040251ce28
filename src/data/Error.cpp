#include "data/Error.h"

#include "data/Contention.h"

namespace data {
namespace {
// Engine codes (iberror.h); repeated here so that users need no Firebird header.
constexpr long kDeadlock = 335544336L;
constexpr long kLockConflict = 335544345L;
constexpr long kNoDup = 335544349L;
constexpr long kUpdateConflict = 335544451L;
constexpr long kLockTimeout = 335544510L;
constexpr long kShutdown = 335544528L;
constexpr long kConnLost = 335544648L;
constexpr long kUniqueKeyViolation = 335544665L;
constexpr long kNetworkError = 335544721L;
constexpr long kNetReadErr = 335544726L;
constexpr long kNetWriteErr = 335544727L;
constexpr long kLostDbConnection = 335544741L;
constexpr long kAttShutdown = 335544856L;
constexpr long kBadDbHandle = 335544324L;
constexpr long kConcurrentTransaction = 335544878L;

std::string fullText(const QString& message, const QString& context) {
    QString t = message;
    if (!context.isEmpty()) t += QLatin1Char('\n') + context;
    return t.toStdString();
}
} // namespace

DbError::DbError(const QString& message, int sqlCode, QList<Code> codes, const QString& context)
    : std::runtime_error(fullText(message, context)), message_(message), context_(context), sqlCode_(sqlCode),
      codes_(std::move(codes)) {}

QString DbError::text() const {
    return QString::fromStdString(what());
}

bool DbError::hasCode(long gds) const {
    for (const auto& c : codes_)
        if (c.gds == gds) return true;
    return false;
}

bool DbError::isKeyViolation() const {
    return hasCode(kUniqueKeyViolation) || hasCode(kNoDup) || sqlCode_ == -803;
}

QString DbError::violatedConstraint() const {
    for (const auto& c : codes_)
        if ((c.gds == kUniqueKeyViolation || c.gds == kNoDup) && !c.args.isEmpty()) return c.args.first();
    return {};
}

bool DbError::isLockConflict() const {
    return hasCode(kDeadlock) || hasCode(kLockConflict) || hasCode(kUpdateConflict) ||
           hasCode(kLockTimeout) || hasCode(kConcurrentTransaction) || sqlCode_ == -913;
}

bool DbError::isUpdateConflict() const {
    // A wait that ran out carries the same code: the other one still writes.
    return hasCode(kUpdateConflict) && !hasCode(kLockTimeout) && !hasCode(kLockConflict);
}

bool DbError::isConnectionLost() const {
    return hasCode(kShutdown) || hasCode(kConnLost) || hasCode(kNetworkError) || hasCode(kNetReadErr) ||
           hasCode(kNetWriteErr) || hasCode(kLostDbConnection) || hasCode(kAttShutdown) ||
           hasCode(kBadDbHandle);
}

DbError DbError::withContext(const QString& context) const {
    DbError e(message_, sqlCode_, codes_, context_.isEmpty() ? context : context_ + QLatin1Char('\n') + context);
    e.statement_ = statement_;
    return e;
}

DbError DbError::withStatement(const QString& statement) const {
    DbError e = *this;
    e.statement_ = statement;
    return e;
}

DbError DbError::reworded(const QString& message) const {
    DbError e(message, sqlCode_, codes_);
    if (!engineText_.isEmpty()) {
        e.engineText_ = engineText_;
    } else {
        e.engineText_ = text();
        if (!statement_.isEmpty() && !context_.contains(statement_)) e.engineText_ += QLatin1Char('\n') + statement_;
    }
    return e;
}

} // namespace data

namespace data {

QString errorText(const std::exception& error) {
    if (auto* db = dynamic_cast<const DbError*>(&error)) {
        if (db->engineText().isEmpty() && isContention(*db)) return contentionText();
        return db->message();
    }
    return QString::fromUtf8(error.what());
}

QString logText(const std::exception& error) {
    const QString shown = errorText(error);
    auto* db = dynamic_cast<const DbError*>(&error);
    if (!db) return shown;
    if (!db->engineText().isEmpty()) return shown + QStringLiteral("\n\n") + db->engineText();
    if (shown != db->message()) return shown + QStringLiteral("\n\n") + db->text();
    return shown;
}

} // namespace data
