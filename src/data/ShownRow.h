#pragma once
// A row a form shows, deleted by statements of the form's own (with what
// goes with the row, in one unit of work) rather than by a dataset: it is
// deleted only as the form shows it, as a dataset's delete does (Dataset.h).
// A change another station made since it was read is reported and the row
// stays; a row it holds is waited for with the wait box (LockWait.h).
#include "data/Types.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace data {

class Connection;
class Field;

// A column of the row as the form shows it: the table's column (upper case,
// from code), its type and the value read.
struct ShownValue {
    QString column;
    FieldType type;
    QVariant value;
};
// The field's value as read, under the field's name.
ShownValue shownValue(const Field& field);

// Deletes the row of table (upper case, from code) whose key columns hold
// key, when its columns in shown still hold what was read, in the
// connection's transaction (the caller's unit of work when one runs). A row
// another station holds is waited for in tries up to the connection's lock
// time-out by the clock. Throws DbError in the words of contentionMessage
// for WriteKind::Delete naming who: the row was changed since it was read
// (Changed: nothing deleted, the form reads it again), deleted before the
// delete (Gone), or is held yet (Held). Returns false when another station
// deleted the row while ours waited: it is gone as asked, nothing to report.
bool deleteShownRow(Connection& connection, const QString& table, const QList<ShownValue>& key,
                    const QList<ShownValue>& shown, const QString& who);

} // namespace data
