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
// rules of the table as before. A list may own only part of the table (a
// scope) and may have changed rows updated in place (see WorkTableOptions).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>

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

// What only some lists need.
struct WorkTableOptions {
    // The condition on the rows of the table the list owns ("bewerb_id =
    // :SCOPE_B", written by code) with its parameters; empty: every row.
    // Rows outside it are neither read nor touched; the key columns must
    // include the scope's columns.
    QString scope;
    QVariantMap scopeParams;
    // Per column, when given: how its stored value is read back for the
    // comparison and how its parameter is written (a text blob through a
    // cast); an empty entry means the column itself and ":COLUMN".
    QStringList readAs, writeAs;
    // A changed row whose key is stored once (and empty in every column the
    // list does not write) gets an UPDATE of just the columns that differ,
    // instead of being deleted and inserted again.
    bool updateChanged = false;
    // Runs after each new row is dealt with (a progress bar).
    std::function<void()> step;
};

// Leaves table (within the scope) holding exactly rows (within the caller's transaction).
void WriteWorkTable(data::Connection& c, const QString& table, const WorkTableRows& rows,
                    const WorkTableOptions& options = {});

// True when writing v leaves what stored holds (numbers by value, texts as
// they are, timestamps by their local date and time, nulls only as nulls;
// anything else counts as a change).
bool SameStoredValue(const QVariant& stored, const QVariant& v);

} // namespace championship
