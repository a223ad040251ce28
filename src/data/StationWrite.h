#pragma once
// A statement that stores rows whatever another station does to them
// meanwhile (an import's writer, a statement that adds the rows missing):
// what the other station's write did is read from the engine's answer when
// the statement failed (Contention.h). A row it changed and committed during
// the wait is written again over its change, a row it deleted is a missing
// row, a key it stored is there now; only a row it still holds past the lock
// time-out stops the statement, with the German message of Contention.h.
//
// A write that waited for the other station's and ended before the lock
// time-out was let go by that station's commit (or rollback); the engine's
// answer alone does not tell it (a key violation names no transaction, and
// the engine counts a transaction that committed an instant ago as running
// for a moment longer), so the time the statement waited does. The engine
// counts the time-out in whole seconds and may end a wait up to a second
// early: a wait that long means held, unless the answer names a transaction
// that contentionOf finds ended. The same lag makes a statement run again
// meet the same answer for a while: it is run again after short pauses
// until the lock time-out has passed once more. A row still held is told
// within a second of the lock time-out, by the clock from the statement's
// start.
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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
// own. who: whose data the statement writes, for the message (may be empty).
class StationWrite {
public:
    StationWrite(Connection& c, const QString& table, const QStringList& keys, const QString& who = {});
    // Runs write (the statement, returning the rows it changed) until it got
    // past the other stations' writes; a row deleted meanwhile runs it again
    // too, or, with missingWhenGone, makes it return 0. Rows still held
    // throw held().
    qint64 run(const std::function<qint64()>& write, bool missingWhenGone = false);
    // Before each run of the statement (by the caller that runs it itself).
    void starts() { run_.start(); }
    // After it failed: what the error says; Committed and Gone only while the
    // statement is to be run again (after a short pause).
    Met met(const DbError& error);
    // The error for rows still held past the lock time-out, in the German
    // words (the engine's kept for the log): the statement's work stops
    // there and its transaction is to roll back.
    [[noreturn]] void held(const DbError& error) const;

private:
    Connection& connection_;
    QString table_;
    QStringList keys_;
    QString who_;
    QElapsedTimer run_, rerunning_;
    int reruns_ = 0;
};

// What is stored under a key that our insert was refused for: another
// station's insert held the key while ours waited and committed, or holds it
// still (the engine answers both with the key violation).
enum class Stored {
    Wanted,  // a row with every value ours was to store: what the user wanted is there
    Other,   // a row with other values
    Nothing, // no row (yet): still held, or let go an instant ago
};

// key and wanted: column (upper case, from code) → value. Read in a
// statement of its own, after the caller's unit of work rolled back.
Stored storedUnder(Connection& c, const QString& table, const QVariantMap& key, const QVariantMap& wanted);

} // namespace data
