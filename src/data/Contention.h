#pragma once
// Another station's write met by one of ours, and the one German message
// every write path shows for it.
//
// A write that waits for a row another transaction holds ends, when that
// transaction commits a change of the row or when the lock time-out runs
// out, in the same engine answer (deadlock / update conflict / concurrent
// transaction number N); one that waited for a row the other transaction
// deleted and committed ends in "cannot update erased record". contentionOf
// reads which of these happened (whether transaction N still runs tells a
// row still held from one changed meanwhile). contentionMessage words it for
// the user: the row, where one is known, or what was being changed, what
// happened and what to do now. contentionError puts that message on the
// error: the engine's text and the SQL go to engineText() for the error
// log, the engine's codes stay (isLockConflict() still answers).
//
// Which words a path uses:
//   a dataset's post and delete      Save / Delete, who: Dataset::describeRow()
//   a delete's cascade of statements DeleteRows, who: the row being deleted
//   statements run for the user      Change / DeleteRows, who: whose data
//   ("Kreismeisterschaft", "Huber Anna (Schützen Nr. 7)")
// Every message but Save/Delete after Changed and Gone says that nothing was
// written, so the caller gives it only once its unit of work is rolled back.
#include "data/Error.h"

#include <QDeadlineTimer>
#include <QString>

namespace data {

class Connection;

// How long, beyond a write's wait, telling a row still held from one
// changed meanwhile takes at most.
inline constexpr int kHeldDecisionMs = 1000;

// What another station's write did to the row ours waited for.
enum class Contention {
    None,    // the failure is something else
    Held,    // the other station still holds the row (after the lock time-out, or a deadlock)
    Changed, // it changed the row and committed while ours waited
    Gone,    // it deleted the row and committed while ours waited
};

// Any of the engine's answers above; no database work.
bool isContention(const DbError& error);
// The answer for a row deleted and committed meanwhile.
bool isRowGone(const DbError& error);

// Which one it was. A conflict with a transaction that still runs (asked on
// the connection, in a short transaction of its own) is Held, one whose
// transaction ended is Changed; when that cannot be asked, Held. A
// transaction that just ended is listed for a moment longer: it is asked
// again until it is gone or until has passed (a second by the clock unless
// the caller's time is shorter), then the answer is Held.
Contention contentionOf(Connection& connection, const DbError& error);
Contention contentionOf(Connection& connection, const DbError& error, const QDeadlineTimer& until);

// What our write was, for the wording.
enum class WriteKind {
    Save,       // a row being saved; who: the row
    Delete,     // a row being deleted (with what goes with it); who: the row
    Change,     // statements changing rows; who: whose data they change
    DeleteRows, // statements deleting rows; who: whose data they delete
};

// The German message. Save after Changed: the form shows the stored row
// now (the dataset read it); Save after Gone: the row is no more; Delete
// after Changed: the row stays and the form shows it as stored. Change and
// DeleteRows say "changed or deleted" after both (a delete that met a row
// deleted meanwhile may get either answer). who empty: the message names
// nothing.
QString contentionMessage(Contention contention, WriteKind kind, const QString& who);

// The error reworded with that message (see DbError::reworded); None gives
// the error back unchanged.
DbError contentionError(const DbError& error, Contention contention, WriteKind kind, const QString& who);

// contentionError with contentionOf(connection, error): for a caller that
// knows nothing more of the row than the engine's answer.
DbError contentionError(Connection& connection, const DbError& error, WriteKind kind, const QString& who);

// A wait for another station's row that ran out by the clock, or that the
// user stopped (LockWait.h), before the engine answered: the engine's answer
// to a lock time-out, as a statement that had waited so long would get it
// (isContention and isLockConflict answer; the wording is the caller's).
DbError lockWaitRanOut();

// The words for another station's write that no caller put into words
// (errorText shows them): what happened is not asked, there may be no
// connection at hand.
QString contentionText();

// For a message box of a user action that failed: another station's write
// in the words of kind naming who (asked on the connection), any other
// failure as errorText() gives it. Call it after the action's work is rolled back.
QString errorText(Connection& connection, const std::exception& error, WriteKind kind, const QString& who);

} // namespace data
