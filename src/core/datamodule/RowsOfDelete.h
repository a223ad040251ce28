#pragma once
// The rows a delete removes along with the row the user deletes (a
// participant's results, series and entries, a member's event rows, a
// team's members), noted when the user is asked whether to delete and
// compared inside the delete's transaction, once the row itself is locked:
// a row another station stored or changed since the question is never
// removed with the rest. The delete stops with data::Refused naming whose
// rows they are and what was stored, and nothing is deleted; the next
// delete notes the rows anew and deletes them. A row another station still
// holds is met by the delete's own statements, which wait for it as every
// user's write does (LockWait.h) and tell it in the words of Contention.h.
//
// A row is known by the engine's record key and record version: a row
// changed since carries another version, one stored since an unknown key.
// Rows deleted meanwhile are no reason to stop, and neither are the lists'
// work tables, which every print rewrites from the rows the user entered.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace data {
class Connection;
}

// The rows of one table that go with the row: a condition on the table's
// columns (from code) with its parameters.
struct RowsOfDelete {
    QString table; // upper case, from code
    QString where;
    QVariantMap params;
};

class NotedRows {
public:
    NotedRows() = default;
    // The rows as they are now, read in the connection's transaction (one of
    // their own without one).
    static NotedRows note(data::Connection& connection, const QList<RowsOfDelete>& rows);
    // Reads them again (in the delete's transaction) and throws data::Refused
    // when one was stored or changed since they were noted; who: whose rows
    // they are, in the user's words ("Huber Anna (Schützen Nr. 2)").
    void check(data::Connection& connection, const QString& who) const;
    bool empty() const { return rows_.isEmpty(); }

private:
    using Versions = QHash<QByteArray, qint64>; // record key → record version
    static Versions read(data::Connection& connection, const RowsOfDelete& rows);

    QList<RowsOfDelete> rows_;
    QList<Versions> versions_;
};

// The words for one row of the table in a message ("ein Ergebnis").
QString RowOfDeleteWords(const QString& table);
