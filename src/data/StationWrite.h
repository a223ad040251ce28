#pragma once
// A statement that stores rows whatever another station does to them
// meanwhile (an import's writer, a statement that adds the rows missing):
// what the other station's write did is told from the engine's answer when
// the statement failed. A row it changed and committed during the wait is
// written again over its change, a row it deleted is a missing row, a key it
// stored is there now; only a row it still holds past the lock time-out
// stops the statement.
//
// The engine answers a row changed and committed during the wait and a row
// still held past the lock time-out alike (an update conflict), and a key
// stored and committed during the wait and a key still held alike (a key
// violation); the time the statement waited tells them apart. A write
// committed an instant ago may not be seen yet by the next statement (the
// engine's view of other transactions lags behind its locks for a moment),
// so a statement run again meets the same answer for a while: it is run
// again after short pauses until the lock time-out has passed once more.
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>

namespace data {

class Connection;
class DbError;

enum class Met {
    Nothing,   // no other station's write: the error stands
    Committed, // changed, or its key stored, and committed meanwhile: run the statement again
    Gone,      // deleted and committed meanwhile: the row is missing now
    Held,      // still held past the lock time-out
};

// One statement, run until it got past what other stations do to its rows:
// those of table whose key columns (upper case, from code) hold the
// statement's values. A key violation of other columns is the statement's
// own.
class StationWrite {
public:
    StationWrite(Connection& c, const QString& table, const QStringList& keys);
    // Runs write (the statement, returning the rows it changed) until it got
    // past the other stations' writes; a row deleted meanwhile runs it again
    // too, or, with missingWhenGone, makes it return 0. Rows still held
    // throw held(what).
    qint64 run(const std::function<qint64()>& write, const QString& what, bool missingWhenGone = false);
    // Before each run of the statement (by the caller that runs it itself).
    void starts() { run_.start(); }
    // After it failed: what the error says; Committed only while the
    // statement is to be run again (after a short pause).
    Met met(const DbError& error);

private:
    Connection& connection_;
    QString table_;
    QStringList keys_;
    QElapsedTimer run_, rerunning_;
    int reruns_ = 0;
};

// The error for rows still held past the lock time-out: the statement's
// work stops there and its transaction rolls back. what: the rows'
// description, capitalised.
[[noreturn]] void held(const DbError& error, const QString& what);

} // namespace data
