#include "core/datamodule/RowLock.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/SqlText.h"

#include <QDeadlineTimer>

bool LockRow(data::Connection& connection, const QString& table, const QString& keyColumn,
             const QVariant& key, int waitSeconds) {
    if (!connection.inTransaction())
        throw data::DbError(
            QStringLiteral("Die Sperre einer Zeile von %1 braucht eine laufende Transaktion.").arg(table));
    const data::TableInfo& t = connection.schema().table(table);
    const data::ColumnInfo* c = t.column(keyColumn);
    if (!c) throw data::DbError(QStringLiteral("Die Spalte %1.%2 fehlt.").arg(table, keyColumn));
    const QString sql = QStringLiteral("select 1 from ") + data::sql::quoted(t.name) +
                        QStringLiteral(" where ") + data::sql::quoted(c->name) +
                        QStringLiteral(" = :K with lock");
    QDeadlineTimer until(qint64(qMax(0, waitSeconds)) * 1000);
    for (;;) {
        try {
            return !connection.selectValue(sql, {{"K", key}}).isNull();
        } catch (const data::DbError& e) {
            if (!e.isLockConflict() || until.hasExpired()) throw;
        }
    }
}
