#pragma once
// Work of several workstations on one row serialised for a moment: the
// row's lock ("select ... with lock") taken in the running transaction and
// held until it ends. Another workstation that holds the lock is waited for,
// past the connection's lock time-out (read committed reports the conflict
// once the holder has committed; the lock is then asked for again), up to
// waitSeconds; then the conflict goes on to the caller.
#include <QString>
#include <QVariant>

namespace data {
class Connection;
}

// Only inside a transaction (DbError otherwise); table and column come from
// code and must be in the schema. False when there is no such row (nothing
// is locked then).
bool LockRow(data::Connection& connection, const QString& table, const QString& keyColumn,
             const QVariant& key, int waitSeconds = 120);
