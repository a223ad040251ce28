#pragma once
// Work of several workstations on one row serialised for a moment: the
// row's lock ("select ... with lock") taken in the running transaction and
// held until it ends. Another workstation that holds the lock is waited for,
// past the connection's lock time-out, up to waitSeconds.
//
// The wait is never silent: the holder notes in its transaction what it does
// while it holds the lock, and a station that has waited about a second for
// it tells the wait observer what it waits for (the program shows a box with
// "Abbrechen"), in tries as every wait for another station's rows
// (data/LockWait.h). A wait that is cancelled or runs out ends in
// LockWaitError, with a German text naming what the other workstation does
// and what was not done here; the caller rolls its transaction back.
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace data {
class Connection;
}

// What the work under a lock is, in words for the other workstations.
struct LockPurpose {
    // What the holder does, after "Ein anderer Arbeitsplatz ": "importiert
    // gerade den Bewerb „Kreismeisterschaft“".
    QString holding;
    // What is left undone here when the wait ends without the lock: "Der
    // Bewerb wurde nicht importiert; es wurde nichts geändert."
    QString undone;
};

class LockWaitError : public std::runtime_error {
public:
    LockWaitError(const QString& text, bool cancelled);
    QString text() const { return QString::fromStdString(what()); }
    // By the user, not by the time running out.
    bool cancelled() const { return cancelled_; }

private:
    bool cancelled_;
};

// Only inside a transaction (DbError otherwise); table and column come from
// code and must be in the schema. False when there is no such row (nothing
// is locked then). Throws LockWaitError when the wait is cancelled or runs
// out.
bool LockRow(data::Connection& connection, const QString& table, const QString& keyColumn,
             const QVariant& key, const LockPurpose& purpose, int waitSeconds = 120);

// A lock that serialises one kind of work between workstations rather than
// guards a row of its own: a global setting that nothing reads (KONFIG
// "$$GLOBAL$$" / name), made the first time the lock is taken, apart from
// the running transaction, and locked as LockRow does.
void LockWork(data::Connection& connection, const QString& name, const LockPurpose& purpose,
              int waitSeconds = 120);

// The member register (SCHUETZEN) serialised between workstations: every
// write that adds members takes this lock in its transaction before it
// looks members up or proposes a number (the imports, a member entered by
// hand), so that the second of two such writes sees the first's members
// and numbers instead of adding them again beside them. The master data the
// imports find by name or add (clubs, places, classes) and the record of
// the Torlind competitions taken over are serialised by it as well: the
// imports take it before they look any of them up, and a class, club or
// place is added only under it (TDM1's find-or-create).
void LockMemberRegister(data::Connection& connection, const LockPurpose& purpose, int waitSeconds = 120);

// The lists of one competition serialised between workstations: a list's
// evaluation fills work tables that every station shares (the competition's
// rows of GESAMT, MANNSCHAFTSAUSWERTUNG, RNDDATEN and the others) and its
// report reads them back. Two stations doing that at once would insert the
// rows twice or delete what the other is writing. RunListWork runs work (the
// evaluation and the report's read of its rows, not the preview) in one
// transaction that holds this competition's list lock; a second station
// waits (with the wait box) until the first has read its list, then finds
// the rows as the first left them. Committed at the end, rolled back on a
// failure; a wait that ends without the lock throws LockWaitError saying
// that the list was not printed. Called inside list work of the same
// competition (a print around its evaluation) it runs work there.
void RunListWork(int bewerbId, const std::function<void()>& work);
