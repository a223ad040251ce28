#pragma once
// The database's backup mode and who holds it, and the file copy made while
// it lasts.
//
// A backup holds the database in the engine's backup mode ("ALTER DATABASE
// BEGIN BACKUP") while it copies the file. Killed before "END BACKUP", it
// would leave the database in that mode for good (every later backup fails,
// the delta file grows). So begin() first records in KONFIG (global key
// SICHERUNG) which computer and which process started it and when, and end()
// removes the record. recover() ends a backup mode that no living backup
// holds: no record; this computer's process is gone (its id and start time
// no longer match a running process); or the record is older than
// kStaleAfterHours. A backup recorded by a running process, or by another
// computer within those hours, is left alone.
//
// A file copied while the mode lasts carries the mode in its header page and
// cannot be opened ("I/O error ... .fdb.delta"). clearBackupMark() resets
// that mark in the copy, as the engine's own fix-up of a copied file does.
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace data {
class Connection;
}

namespace backupstate {

inline constexpr int kStaleAfterHours = 6;
inline constexpr const char* kKey = "SICHERUNG";

struct Holder {
    QString pc;
    qint64 pid = 0;
    qint64 startTicks = 0; // the process's start time (/proc), against a reused id
    QDateTime started;     // UTC
    // "PC (Prozess n, seit dd.MM.yyyy hh:mm)"
    QString describe() const;
};

// mon$backup_state: 0 normal, 1 in backup mode, 2 merging the delta back.
int mode(data::Connection& connection);

// The recorded holder, if any.
std::optional<Holder> holder(data::Connection& connection);

// True when the holder is a backup that still runs (see above).
bool alive(const Holder& holder);

// Records this process as the holder, then begins the backup mode; on a
// failure of the begin the record goes again. Outside a transaction.
void begin(data::Connection& connection);
// Ends the backup mode, then removes the record.
void end(data::Connection& connection);
// Removes the record only (in a copy, which was taken while it stood).
void forget(data::Connection& connection);

enum class Recovery {
    None,         // not in backup mode
    Ended,        // the mode was held by nobody living and is ended now
    HeldByRunning // a running backup holds it: left alone
};
struct RecoveryResult {
    Recovery result = Recovery::None;
    std::optional<Holder> holder; // the record found, if any
};
// Ends a backup mode no living backup holds (and removes a record left
// without backup mode).
RecoveryResult recover(data::Connection& connection);

// The temporary copy a backup writes beside its target, as process pid:
// ".<target's name>.sicherung-<pid>.tmp" in the target's folder.
QString copyFileName(const QString& target, qint64 pid);
// Removes from folder the temporary copies of backups whose process is gone
// (killed while copying: each would stay, as large as the database). Only
// regular files of this user; never a live process's copy, never through a
// link. Returns how many it removed.
int removeLeftCopies(const QString& folder);

// Copies source into its temporary file beside target (copyFileName, this
// process), which only its owner may read until it gets the source's
// permissions and group (never wider). progress gets 0..100. Returns the
// temporary file's name; empty on failure, and nothing is left then.
QString copyToTemporary(const QString& source, const QString& target,
                        const std::function<void(int percent)>& progress = {});

// The database file `source`, copied to `target` while `connection` (open,
// on that file, outside a transaction) holds the backup mode: a mode left by
// a killed backup is ended first (leftModeEnded is told whose it was), a
// running backup is not disturbed (HeldByRunning, nothing copied), copies of
// killed backups beside the target go; the copy is made in its temporary
// file, made a database of its own (mark and record cleared, opened once)
// and renamed to target only when complete. Throws DbError when the
// database refuses the mode; the temporary file is gone then.
enum class CopyResult { Copied, HeldByRunning, Failed };
struct DatabaseCopy {
    CopyResult result = CopyResult::Failed;
    std::optional<Holder> holder; // HeldByRunning: the running backup
};
DatabaseCopy copyDatabase(data::Connection& connection, const QString& source, const QString& target,
                          const std::function<void(int percent)>& progress = {},
                          const std::function<void(const std::optional<Holder>&)>& leftModeEnded = {});

// Resets the backup mark in the header page of a copied database file.
// False with a reason when the file is no database of ours or the mark is
// one that must not be reset (a copy taken while the delta was merged back).
bool clearBackupMark(const QString& file, QString* error = nullptr);

} // namespace backupstate
