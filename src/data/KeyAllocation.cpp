/*
 * Works out the next key of a table as the largest one in a scope plus one. uniqueId checks the
 * names against the schema, builds a MAX query with bound values and first reads only from the
 * largest key the connection remembers, then the whole scope if that finds nothing. The result is
 * not reserved: another workstation can get the same number until one of them has inserted its
 * row, so the caller must be ready for a collision.
 */
#include "data/KeyAllocation.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/FbApi.h"
#include "data/Schema.h"
#include "data/SqlText.h"
#include "data/Statement.h"

#include <limits>

namespace data {

KeyScope KeyScope::noneMatch() {
    KeyScope s;
    s.none_ = true;
    return s;
}

// Conditions add up with AND; returning the scope itself allows calls to be chained.
KeyScope& KeyScope::where(const QString& column, const QVariant& value) {
    conditions_.append({column, value});
    return *this;
}

KeyScope KeyScope::of(const QList<QPair<QString, QVariant>>& conditions) {
    KeyScope s;
    for (const auto& c : conditions)
        s.where(c.first, c.second);
    return s;
}

int uniqueId(Connection& connection, const QString& table, const QString& keyField, const KeyScope& scope,
             bool waitForPending, int refused) {
    Schema& schema = connection.schema();
    const TableInfo& t = schema.table(table);
    const ColumnInfo& key = schema.column(table, keyField);
    // Float and Numeric count as number types too, so they are excluded by name: the plus-one rule
    // needs whole numbers.
    if (!isNumberType(key.type) || key.type == FieldType::Float || key.type == FieldType::Numeric)
        throw DbError(QStringLiteral("Die Spalte %1 der Tabelle %2 ist kein ganzzahliger Schlüssel.")
                          .arg(key.name, t.name));
    if (scope.matchesNothing()) return 1;
    const QString sql =
        QStringLiteral("SELECT MAX(%1) FROM %2").arg(sql::quoted(key.name), sql::quoted(t.name));
    QVariantMap params;
    QStringList where;
    int i = 0;
    for (const auto& c : scope.conditions()) {
        const ColumnInfo& col = schema.column(table, c.first);
        // Parameters are named S0, S1 and so on in the order of the conditions, so values never
        // enter the SQL text.
        const QString p = QStringLiteral("S%1").arg(i++);
        where.append(QStringLiteral("%1 = :%2").arg(sql::quoted(col.name), p));
        params.insert(p, c.second);
    }
    // Reads in a short transaction of its own, so that waiting for other workstations' rows does
    // not involve the caller's work.
    auto waitingRead = [&](const QString& text, const QVariantMap& values) {
        QVariant max;
        auto st = connection.sharedStatement(text);
        st->clearBindings();
        st->bindAll(values);
        Firebird::ITransaction* tx = connection.startInternalTransaction(true);
        fb::Status status;
        try {
            st->openCursor(tx);
            if (st->fetch()) {
                max = st->value(0);
                st->closeCursor();
            }
            try {
                tx->commit(&status);
            } catch (const Firebird::FbException& e) {
                throw fb::toError(e, QStringLiteral("COMMIT"));
            }
        } catch (...) {
            // A failed commit arrives here as well. The cursor is closed before the rollback, and
            // the first error is the one passed on.
            st->closeCursor();
            try {
                tx->rollback(&status);
            } catch (...) {
                // A successful rollback gives up the transaction object itself; only after a
                // failed one must it be released by hand.
                tx->release();
            }
            throw;
        }
        return max;
    };
    auto read = [&](const QString& text, const QVariantMap& values) {
        // Inside a running transaction the plain read is used, as part of that transaction.
        if (waitForPending && !connection.inTransaction()) {
            try {
                return waitingRead(text, values);
            } catch (const DbError& e) {
                // Rows held past the lock time-out: the key is stepped over
                // the refused one instead of waiting for them again.
                if (refused <= 0 || !e.isLockConflict()) throw;
            }
        }
        return connection.selectValue(text, values);
    };
    // MAX over the whole scope reads every row of it (the keys have no
    // descending index). Once this connection knows a largest key, the keys
    // from it on hold the largest one unless rows were deleted since: the
    // key's index finds those few, and only when none is left is the whole
    // scope read again. The result is the same MAX either way.
    const QString scopeWhere = where.join(QStringLiteral(" AND "));
    const QString whole = where.isEmpty() ? sql : sql + QStringLiteral(" WHERE ") + scopeWhere;
    QString scopeText = whole;
    // The separator keeps scopes apart whose values would otherwise run together, such as 1 and 23
    // against 12 and 3.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        scopeText += QLatin1Char('\x1f') + it.value().toString();
    QVariant max;
    const auto known = connection.largestKeys().constFind(scopeText);
    if (known != connection.largestKeys().cend()) {
        QVariantMap from = params;
        from.insert(QStringLiteral("FROM_KEY"), *known);
        // The comparison includes the known key: with 41 remembered and still the largest, the
        // read finds 41. With ">" it would find nothing and force the full read each time.
        max = read(sql + QStringLiteral(" WHERE ") +
                       (where.isEmpty() ? QString() : scopeWhere + QStringLiteral(" AND ")) +
                       sql::quoted(key.name) + QStringLiteral(" >= :FROM_KEY"),
                   from);
    }
    if (max.isNull()) max = read(whole, params);
    // An emptied scope must forget its old key, as the numbering starts again at 1.
    if (max.isNull())
        connection.largestKeys().remove(scopeText);
    else
        connection.largestKeys().insert(scopeText, max.toLongLong());
    // With a maximum of 41 the next key is 42. If 42 was refused because its row is still held,
    // the plain read gives 41 again, and the second term lifts the result to 43.
    const qint64 next = qMax<qint64>((max.isNull() ? 0 : max.toLongLong()) + 1, qint64(refused) + 1);
    if (next > std::numeric_limits<int>::max())
        throw DbError(QStringLiteral("Der Schlüssel %1 der Tabelle %2 hat keinen freien Wert mehr.")
                          .arg(key.name, t.name));
    return int(next);
}

bool isNeverRetriedKey(const QString& table, const QString& keyField) {
    const QString t = table.trimmed().toUpper();
    const QString k = keyField.trimmed().toUpper();
    // These two columns are matched in any table, the tables below with any key column.
    if (k == QLatin1String("SCHUETZEN_NR") || k == QLatin1String("SCHUETZEN_NUMMER")) return true;
    return t == QLatin1String("KONFIG") || t == QLatin1String("UEBERSETZUNG") ||
           t == QLatin1String("UEBERSETZUNG_TEXT");
}

} // namespace data
