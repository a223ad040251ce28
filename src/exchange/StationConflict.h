#pragma once
// What another station's write did to rows an import's statement waited
// for, told from the engine's answer when the statement failed. An import
// stores every row of its file whatever another station does meanwhile: a
// row the other station changed and committed is written again over its
// change, a row it deleted is a missing row, a key it stored is updated; only
// a row it still holds past the lock time-out stops the import (the
// transaction rolls back and a rerun finishes).
//
// The engine answers a row changed and committed during the wait and a row
// still held past the lock time-out alike (an update conflict), and a key
// stored and committed during the wait and a key still held alike (a key
// violation); the time the statement waited tells them apart. A write
// committed an instant ago may not be seen yet by the next statement (the
// engine's view of other transactions lags behind its lock for a moment),
// so a statement run again meets the same answer for a while: it is run
// again after a short pause until the lock time-out has passed once more.
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace data {
class Connection;
class DbError;
} // namespace data

namespace exchange {

enum class Met {
    Nothing,   // no other station's write: the error stands
    Committed, // changed, or its key stored, and committed meanwhile: run the statement again
    Gone,      // deleted and committed meanwhile: the row is missing now
    Held,      // still held past the lock time-out
};

// One statement of an import, run until it got past what other stations do
// to its rows: those of table whose key columns (upper case, from code)
// hold the statement's values.
class StationWrite {
public:
    StationWrite(data::Connection& c, const QString& table, const QStringList& keys);
    // Before each run of the statement.
    void starts() { run_.start(); }
    // After it failed: what the error says, a Committed only while the
    // statement is to be run again (after a short pause).
    Met met(const data::DbError& error);

private:
    data::Connection& connection_;
    QString table_;
    QStringList keys_;
    QElapsedTimer run_, rerunning_;
    int reruns_ = 0;
};

// The error for rows still held past the lock time-out: the import stops
// there and rolls back. what: the rows' description, capitalised.
[[noreturn]] void held(const data::DbError& error, const QString& what);

} // namespace exchange
