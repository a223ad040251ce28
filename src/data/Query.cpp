/*
 * Runs one statement at a time and hands out its rows, tying a transaction scope to each run.
 * exec() opens the scope; it is committed when next() finds no further row, on close(), or at once
 * for a statement without an output row. A failure while executing or fetching drops the scope
 * without that commit. Column values can be read only while next() has left the query on a row.
 */
#include "data/Query.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/FbApi.h"
#include "data/Statement.h"

namespace data {

Query::Query(Connection& connection, const QString& sql) : connection_(connection) {
    if (!sql.isEmpty()) setSql(sql);
}

Query::~Query() {
    try {
        // Closing commits a run still open, and an error there is lost here; a caller who needs to
        // see it calls close() first.
        close();
    } catch (...) {
    }
}

void Query::setSql(const QString& sql) {
    // Ends the old run before its statement is replaced. Values are bound to the statement object,
    // so they are bound after the text is set.
    close();
    statement_ = std::make_unique<Statement>(connection_, sql);
}

QString Query::sql() const {
    return statement_ ? statement_->sql() : QString();
}

Query& Query::bind(const QString& name, const QVariant& value) {
    if (!statement_) throw DbError(QStringLiteral("Die Abfrage hat keinen Text."));
    statement_->bind(name, value);
    return *this;
}

Query& Query::bindAt(int position, const QVariant& value) {
    if (!statement_) throw DbError(QStringLiteral("Die Abfrage hat keinen Text."));
    statement_->bindAt(position, value);
    return *this;
}

Query& Query::bind(const QVariantMap& values) {
    for (auto it = values.begin(); it != values.end(); ++it)
        bind(it.key(), it.value());
    return *this;
}

void Query::exec() {
    if (!statement_) throw DbError(QStringLiteral("Die Abfrage hat keinen Text."));
    // The previous run's cursor and transaction end before the new scope begins; if that commit
    // throws, nothing new is run.
    close();
    tx_ = std::make_unique<TxScope>(connection_);
    affected_ = 0;
    onRow_ = false;
    try {
        select_ = statement_->isSelect(tx_->get());
        if (select_) {
            statement_->openCursor(tx_->get());
        } else {
            affected_ = statement_->execute(tx_->get());
            outputRow_ = statement_->columnCount(tx_->get()) > 0;
            if (statement_->isDdl(tx_->get())) connection_.schemaChanged();
            // Read the output row (its blobs) before the transaction ends.
            if (!outputRow_) finish();
        }
    } catch (...) {
        tx_.reset();
        throw;
    }
}

bool Query::next() {
    if (!statement_ || !tx_) {
        onRow_ = false;
        return false;
    }
    // With an output row the first call returns true and the second commits and returns false, so
    // the transaction stays open between them.
    if (!select_) {
        onRow_ = outputRow_;
        outputRow_ = false;
        if (!onRow_) finish();
        return onRow_;
    }
    try {
        onRow_ = statement_->fetch();
    } catch (...) {
        tx_.reset();
        throw;
    }
    if (!onRow_) finish();
    return onRow_;
}

void Query::finish() {
    if (!tx_) return;
    // Taken out of tx_ first, so that after a failed commit the query is inactive and a later
    // close() does not commit again.
    std::unique_ptr<TxScope> tx = std::move(tx_);
    tx->commit();
}

void Query::close() {
    // The cursor is closed before its transaction ends. A second close() finds no scope and
    // commits nothing; affected_ keeps its count.
    if (statement_) statement_->closeCursor();
    onRow_ = false;
    outputRow_ = false;
    finish();
}

bool Query::isActive() const {
    return tx_ != nullptr;
}

int Query::columnCount() const {
    return statement_ ? statement_->preparedColumnCount() : 0;
}
QString Query::columnName(int column) const {
    return statement_ ? statement_->columnName(column) : QString();
}
FieldType Query::columnType(int column) const {
    return statement_ ? statement_->columnType(column) : FieldType::Unknown;
}
int Query::columnIndex(const QString& name) const {
    return statement_ ? statement_->columnIndex(name) : -1;
}

int Query::indexOf(const QString& name) const {
    const int i = columnIndex(name);
    // Unlike columnIndex(), an unknown name throws, even when the query is on no row or has no
    // text.
    if (i < 0) throw DbError(QStringLiteral("Unbekannte Spalte %1 der Abfrage").arg(name), 0, {}, sql());
    return i;
}

bool Query::isNull(int column) const {
    // Off a row every column counts as null; onRow_ is true only while there is a statement.
    return !onRow_ || statement_->isNull(column);
}
bool Query::isNull(const QString& name) const {
    return isNull(indexOf(name));
}
QVariant Query::value(int column) const {
    return onRow_ ? statement_->value(column) : QVariant();
}
QVariant Query::value(const QString& name) const {
    return value(indexOf(name));
}

} // namespace data
