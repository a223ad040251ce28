/*
 * Deletes one row on condition that it still holds the values a form read, and finds out why when
 * nothing was deleted. deleteShownRow builds a WHERE clause from key and shown values, runs the
 * DELETE in tries while another station holds the row, and then looks the row up by key alone to
 * tell a changed row from a vanished one.
 */
#include "data/ShownRow.h"

#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Error.h"
#include "data/Field.h"
#include "data/LockWait.h"
#include "data/SqlText.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace data {

ShownValue shownValue(const Field& field) {
    return {field.FieldName().toUpper(), field.DataType(), field.Value()};
}

bool deleteShownRow(Connection& connection, const QString& table, const QList<ShownValue>& key,
                    const QList<ShownValue>& shown, const QString& who) {
    // The key's values, and the row's: the key's with the other columns'.
    QStringList byKey, asShown;
    QVariantMap keyParams, params;
    auto condition = [&](const QList<ShownValue>& values, bool nullMatches, QStringList& into,
                         QVariantMap& bound) {
        for (const ShownValue& v : values) {
            // Numbering by the size of params carries on across both calls: one key column and two
            // shown ones become V0, V1 and V2. keyParams receives the key's values alone, because
            // the later SELECT names no others.
            const QString p = QStringLiteral("V%1").arg(params.size());
            into.append(sql::holdsReadValue(sql::quoted(v.column), v.type, p, nullMatches));
            bound.insert(p, v.value);
            params.insert(p, v.value);
        }
    };
    // The key must have at least one column, since it alone forms the WHERE clause of the later
    // SELECT.
    condition(key, false, byKey, keyParams);
    asShown = byKey;
    condition(shown, true, asShown, params);
    const QString from = QStringLiteral(" FROM ") + sql::quoted(table) + QStringLiteral(" WHERE ");
    const QString deleteAsShown = QStringLiteral("DELETE") + from + asShown.join(QStringLiteral(" AND "));

    std::optional<DbError> met;
    qint64 deleted = 0;
    auto attempt = [&] {
        try {
            deleted = connection.execute(deleteAsShown, params);
            // True means that the statement ran, even if it matched no row; the count is judged
            // after the tries.
            return true;
        } catch (const DbError& e) {
            // Another station wrote the row while ours waited, or holds it
            // yet: the next try, on the row as shown, tells which.
            if (!isContention(e)) throw;
            // Kept beyond the tries: it supplies the error to report and shows that the row was
            // contended.
            met = e;
            return false;
        }
    };
    if (runInTries(connection, lockTimeOutFromNow(connection), attempt, [&] { return rowHeldWords(who); }) !=
        LockTries::Through)
        throw contentionError(met ? *met : lockWaitRanOut(), Contention::Held, WriteKind::Delete, who);
    if (deleted > 0) return true;
    const bool stillThere =
        !connection
             .selectValue(QStringLiteral("SELECT 1") + from + byKey.join(QStringLiteral(" AND ")), keyParams)
             .isNull();
    // Gone after contention counts as done; gone without it is reported as Gone below. A row still
    // there no longer matched the shown values and is reported as Changed.
    if (!stillThere && met) return false;
    const QString text =
        contentionMessage(stillThere ? Contention::Changed : Contention::Gone, WriteKind::Delete, who);
    throw met ? met->reworded(text) : DbError(text);
}

} // namespace data
