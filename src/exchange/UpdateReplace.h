#pragma once
// Puts a set of new files in place so that a kill at any instant leaves the
// installation with the old set whole, the new set whole, or a mark by which
// the next start (or the next update) completes one of them.
//
// 1. Prepare: the mark (kReplaceMark in the installation folder, naming every
//    target) is written with the state "vorbereiten"; each new file is copied
//    beside its target as target + ".neu", each existing target gets a second
//    name target + ".alt" (a hard link, else a copy). Nothing a program uses
//    has changed yet; a kill here is undone by deleting those names.
// 2. Commit: the mark's state becomes "ersetzen" (the mark is written beside
//    and renamed over, so it is whole or not there). From here on the new set
//    counts: a kill is finished by renaming the remaining ".neu" files.
// 3. Each ".neu" is renamed over its target: a file is old or new, never
//    missing or half written, the program file included. Then the ".alt"
//    names and the mark go.
// A rename that fails turns the state to "zuruecknehmen": every target gets
// its ".alt" back, one that did not exist before is removed.
//
// Only files directly in a folder that is no link are replaced; the caller
// checks the folders first (folderRefusal). Every target lies in the
// installation or the program's shared data folder (judged by real paths);
// a mark naming one elsewhere is refused and nothing is renamed.
//
// A run holds the update's lock (kReplaceLock, an advisory lock the system
// drops when the process ends) from before the mark is written until the
// mark is gone; the installation routine takes it before it downloads
// anything and holds it to its end. The finisher acts only when it gets that
// lock: a mark beside a held lock belongs to a run still at work. A drive
// that keeps no locks gets no update: without the lock a start could finish
// a run still at work.
#include "exchange/UpdateTools.h"

#include <QList>
#include <QString>
#include <functional>

namespace exchange {

// The mark of a replacement that has begun and not ended.
inline constexpr const char* kReplaceMark = "zelvo-update-ersetzen.ini";
// The file of the installation whose lock a running replacement holds.
inline constexpr const char* kReplaceLock = "zelvo-update.lock";

struct Replacement {
    QString source; // the new file (its date is kept)
    QString target; // absolute path
};

// The update's lock on an installation, tried once and never waited for: an
// advisory lock on kReplaceLock that the system drops when its process ends,
// however it ends. A mark whose lock is free was left by a run that died.
// The file stays (removing it would let two runs lock two different files).
class UpdateLock {
public:
    enum State {
        Held,
        Busy,      // another process holds it
        NoLocks,   // the drive keeps no locks
        NotLocked, // the lock was refused otherwise
        Unopened,  // the lock file cannot be opened
    };
    explicit UpdateLock(const QString& installationFolder);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
    State state() const { return state_; }
    bool held() const { return state_ == Held; }
    // Why it is not held, as the status line of a refusal (empty when held).
    QString refusal() const;

private:
    QString folder_;
    int fd_ = -1;
    State state_ = Unopened;
};

// The call that takes the lock (::flock); the tests stand in a drive that
// keeps no locks. Null puts ::flock back.
using FlockCall = int (*)(int fd, int operation);
void setFlockForTesting(FlockCall call);

// Called after a file was prepared ("vorbereitet") and after it was put in
// place ("ersetzt"), with the target: the tests stop or kill the run there.
using ReplaceHook = std::function<void(const QString& phase, const QString& target)>;

// Replaces the targets with the sources as above, under the caller's lock;
// true when the new set is in place, false (with a status line naming the
// file) when the old one is, or when the lock is not held (then nothing is
// touched). A mark a dead run left is finished first.
bool replaceFiles(const UpdateLock& lock, const QString& installationFolder, const QList<Replacement>& files,
                  const StatusLine& status, const ReplaceHook& hook = {});

// Completes a replacement that a kill interrupted: the new set when the state
// was "ersetzen", else the old one; says what it found and did. True when
// nothing was pending, it was completed, or another process's run holds the
// lock (its files are left to it); false (the mark stays) when a file could
// not be renamed or removed, the mark names a file outside, or the lock is
// not to be had (a drive without locks, a lock file that cannot be opened).
// The first form takes the lock itself when there is a mark; the second
// works under the caller's lock.
bool finishUnfinishedUpdate(const QString& installationFolder, const StatusLine& status);
bool finishUnfinishedUpdate(const UpdateLock& lock, const QString& installationFolder,
                            const StatusLine& status);

} // namespace exchange
