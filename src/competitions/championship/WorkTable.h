#pragma once
// A list's work table rewritten with only the rows that change.
//
// The lists fill work tables that are emptied and filled again on every
// run; a reprint usually changes few rows, and each row version the engine
// writes (and later collects) costs far more than reading it. So the table
// is compared with the new rows first: a row whose key and values are all
// as they would be written stays, every other row of the table goes, and
// the new or changed rows are inserted. What the table holds afterwards is
// exactly what deleting every row and inserting the new ones would leave
// (columns not written stay empty); every written row passes the insert
// rules of the table as before.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace data {
class Connection;
}

namespace championship {

struct WorkTableRows {
    // Column names; the first keyColumns (integers, never empty) identify a row.
    QStringList columns;
    int keyColumns = 1;
    // The values of each row in the order of the columns.
    QList<QVector<QVariant>> rows;
};

// Leaves table holding exactly rows (within the caller's transaction).
void WriteWorkTable(data::Connection& c, const QString& table, const WorkTableRows& rows);

// True when writing v leaves what stored holds (numbers by value, texts as
// they are, nulls only as nulls; anything else counts as a change).
bool SameStoredValue(const QVariant& stored, const QVariant& v);

} // namespace championship
