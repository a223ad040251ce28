/*
 * Copies a Firebird database while it is in use and keeps track of which process put it into
 * backup mode. copyDatabase leads the sequence: recover clears what a dead process left, begin
 * records the holder in konfig and freezes the main file, copyToTemporary copies it, and end thaws
 * it. finishCopy then turns the copy into a database of its own before a rename gives it the
 * target's name. The konfig record and the server's backup state are separate, so the order in
 * which they change decides what a crash leaves behind.
 */
#include "core/datamodule/BackupState.h"

#include "core/tools/ToolUnit.h"
#include "data/Connection.h"
#include "data/Error.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace backupstate {
namespace {

// Stands in the pc column in place of a computer name, so all workstations read and write the same
// single record.
const char* const kGlobal = "$$GLOBAL$$";

// Field 22 of /proc/<pid>/stat: the start time in clock ticks after boot.
qint64 startTicksOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may contain blanks: count after its end.
    const int close = int(stat.lastIndexOf(')'));
    if (close < 0) return -1;
    // Skips the parenthesis and the blank after it: "4711 (my app) S 1 ..." gives "S" as
    // fields[0].
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3 (state); field 22 is fields[19].
    return fields.size() > 19 ? fields[19].toLongLong() : -1;
}

void writeRecord(data::Connection& c, const QString& value) {
    const QVariantMap p{{"PC", QString::fromLatin1(kGlobal)}, {"VAR", QString::fromLatin1(kKey)}, {"WERT", value}};
    // Zero updated rows means that no record exists yet, and only then is one inserted, so
    // repeated calls do not pile up rows.
    if (c.execute(QStringLiteral("update konfig set wert = :WERT where var = :VAR and pc = :PC"), p) == 0)
        c.execute(QStringLiteral("insert into konfig (pc, var, wert) values (:PC, :VAR, :WERT)"), p);
}


// The header page: page type at 0 (1 = header), the on-disk structure's
// version at 18, the flags at 42, all little-endian; the backup state is
// bits 10 and 11 of the flags.
constexpr int kTypeOffset = 0;
constexpr int kOdsOffset = 18;
constexpr int kFlagsOffset = 42;
constexpr quint16 kBackupMask = 0x0C00;
constexpr quint16 kBackupStalled = 0x0400;

} // namespace

// For target /data/a.fdb and pid 4711 this gives /data/.a.fdb.sicherung-4711.tmp. Being in the
// target's folder keeps the final rename within one file system, and the pid lets removeLeftCopies
// find out whether the maker still runs.
QString copyFileName(const QString& target, qint64 pid) {
    const QFileInfo t(target);
    return t.absoluteDir().filePath(QStringLiteral(".%1.sicherung-%2.tmp").arg(t.fileName()).arg(pid));
}

int removeLeftCopies(const QString& folder) {
    static const QRegularExpression name(QStringLiteral("^\\..+\\.sicherung-([0-9]+)\\.tmp$"));
    const QDir dir(folder);
    const QByteArray dirName = QFile::encodeName(dir.absolutePath());
    // Check and deletion below both go through this descriptor, so they act on the same folder
    // even if its path changes meanwhile.
    const int dirFd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    int removed = 0;
    for (const QString& entry :
         dir.entryList({QStringLiteral(".*.sicherung-*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch()) continue;
        bool ok = false;
        const qint64 pid = m.captured(1).toLongLong(&ok);
        // kill treats 0 and negative ids as process groups, and a number too large for pid_t would
        // change in the cast, so only real process ids go on.
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
        // A process of that id still runs (ours or another user's): its copy may be in the making.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const QByteArray file = QFile::encodeName(entry);
        struct stat st {};
        if (::fstatat(dirFd, file.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // The stat call does not follow links, so a symbolic link fails here, as do files of other
        // users.
        if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
        if (::unlinkat(dirFd, file.constData(), 0) == 0) ++removed;
    }
    ::close(dirFd);
    return removed;
}

void forget(data::Connection& c) {
    c.execute(QStringLiteral("delete from konfig where var = :VAR and pc = :PC"),
              {{"PC", QString::fromLatin1(kGlobal)}, {"VAR", QString::fromLatin1(kKey)}});
}

QString Holder::describe() const {
    return QStringLiteral("%1 (Prozess %2, seit %3)")
        .arg(pc)
        .arg(pid)
        .arg(started.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
}

// Firebird reports 0 for normal, 1 for stalled (backup mode) and 2 while the delta is merged back.
int mode(data::Connection& connection) {
    return connection.selectValue(QStringLiteral("select mon$backup_state from mon$database")).toInt();
}

std::optional<Holder> holder(data::Connection& connection) {
    const QVariant v = connection.selectValue(QStringLiteral("select wert from konfig where var = :VAR and pc = :PC"),
                                              {{"PC", QString::fromLatin1(kGlobal)}, {"VAR", QString::fromLatin1(kKey)}});
    if (v.isNull() || v.toString().isEmpty()) return std::nullopt;
    // The order is the one begin writes: computer, pid, start ticks, UTC time. Missing parts
    // become empty or 0, and without a valid time alive takes the holder for dead.
    const QStringList parts = v.toString().split(QLatin1Char('\t'));
    Holder h;
    h.pc = parts.value(0);
    h.pid = parts.value(1).toLongLong();
    h.startTicks = parts.value(2).toLongLong();
    h.started = QDateTime::fromString(parts.value(3), Qt::ISODate);
    return h;
}

// Tells whether the recorded backup may still be running. Age is tested first, so even a record
// from another computer, whose processes cannot be looked up here, expires after kStaleAfterHours.
bool alive(const Holder& h) {
    const QDateTime now = platform::now().toUTC();
    if (!h.started.isValid() || h.started.secsTo(now) > qint64(kStaleAfterHours) * 3600) return false;
    if (h.pc.compare(GetPCName(), Qt::CaseInsensitive) != 0) return true; // another computer: trust it for a while
    // The pid alone is not enough, because the system reuses pids; a later process with the same
    // number has other start ticks.
    return h.pid > 0 && startTicksOf(h.pid) == h.startTicks;
}

void begin(data::Connection& connection) {
    const qint64 pid = ::getpid();
    const QString value = QStringList{GetPCName(), QString::number(pid), QString::number(startTicksOf(pid)),
                                      platform::now().toUTC().toString(Qt::ISODate)}
                              .join(QLatin1Char('\t'));
    // The record goes in before the mode changes: a process that dies in between leaves a record
    // without backup mode, which recover drops, rather than a frozen database with no known
    // holder.
    writeRecord(connection, value);
    try {
        connection.execute(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
    } catch (...) {
        forget(connection);
        throw;
    }
}

// The reverse order of begin: if ending the mode fails, the exception leaves the record in place,
// and it still names the holder.
void end(data::Connection& connection) {
    connection.execute(QStringLiteral("ALTER DATABASE END BACKUP"));
    forget(connection);
}

RecoveryResult recover(data::Connection& connection) {
    RecoveryResult r;
    r.holder = holder(connection);
    if (mode(connection) != 1) {
        // Without backup mode only a dead holder's record goes; a living one may be just between
        // its record and the mode change in begin.
        if (r.holder && !alive(*r.holder)) forget(connection);
        return r;
    }
    if (r.holder && alive(*r.holder)) {
        // Nothing is touched here, since ending the mode would let the server write into the file
        // that the other process is copying.
        r.result = Recovery::HeldByRunning;
        return r;
    }
    // Backup mode is on, but its holder is dead or was never recorded, so it is ended here.
    end(connection);
    r.result = Recovery::Ended;
    return r;
}

// A file copied in backup mode carries the stalled state in its own header. This resets it to
// normal in place, and returns true without writing when neither state bit is set.
bool clearBackupMark(const QString& file, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
    if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    unsigned char head[64] = {};
    const bool read = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
    // The mask drops the top bit, which Firebird sets as its own marker: bytes 0C 80 read as
    // 0x800C and give version 12.
    const quint16 ods = quint16(head[kOdsOffset] | head[kOdsOffset + 1] << 8) & 0x7FFF;
    const quint16 flags = quint16(head[kFlagsOffset] | head[kFlagsOffset + 1] << 8);
    // A short file leaves zeros in head; it is turned away here together with files whose first
    // page is no header or whose structure is older than 12.
    if (!read || head[kTypeOffset] != 1 || ods < 12) {
        ::close(fd);
        return fail(QStringLiteral("keine Firebird-Datenbank"));
    }
    if ((flags & kBackupMask) == 0) {
        ::close(fd);
        return true;
    }
    if ((flags & kBackupMask) != kBackupStalled) {
        ::close(fd);
        return fail(QStringLiteral("die Kopie entstand während des Zurückschreibens"));
    }
    // Only the two state bits change: 0x0402 becomes 0x0002.
    const quint16 cleared = flags & ~kBackupMask;
    const unsigned char bytes[2] = {static_cast<unsigned char>(cleared & 0xFF), static_cast<unsigned char>(cleared >> 8)};
    const bool ok = ::pwrite(fd, bytes, 2, kFlagsOffset) == 2 && ::fsync(fd) == 0;
    ::close(fd);
    return ok ? true : fail(QString::fromLocal8Bit(std::strerror(errno)));
}

// Returns the name of the finished temporary file, which the caller must then rename or remove, or
// an empty string on failure.
QString copyToTemporary(const QString& source, const QString& target, const std::function<void(int)>& progress) {
    QFile in(source);
    struct stat srcSt {};
    if (!in.open(QIODevice::ReadOnly) || ::fstat(in.handle(), &srcSt) != 0) return {};
    const QString temp = copyFileName(target, ::getpid());
    const QByteArray tempName = QFile::encodeName(temp);
    ::unlink(tempName.constData());
    // The unlink above clears a leftover of the same name, and O_EXCL refuses a file or link that
    // appears since. Mode 0600 keeps others out until the final permissions are set below.
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    auto fail = [&] {
        ::close(fd);
        ::unlink(tempName.constData());
        return QString();
    };
    const qint64 total = in.size();
    if (progress) progress(0);
    QByteArray buffer;
    qint64 done = 0;
    while (!(buffer = in.read(1 << 20)).isEmpty()) {
        for (qsizetype off = 0; off < buffer.size();) {
            // write may take fewer bytes than offered, so off moves on by what was really written.
            const ssize_t n = ::write(fd, buffer.constData() + off, size_t(buffer.size() - off));
            if (n <= 0) return fail();
            off += n;
        }
        done += buffer.size();
        if (progress && total > 0) progress(int(done * 100 / total));
    }
    if (in.error() != QFileDevice::NoError) return fail();
    // The copy holds what the database holds (passwords among it): the
    // database file's permissions and group, never wider.
    if (::fchown(fd, uid_t(-1), srcSt.st_gid) != 0) srcSt.st_mode &= ~mode_t(S_IRWXG);
    // If the group could not be taken over, its bits are already gone, so 0660 ends as 0600.
    if (::fchmod(fd, srcSt.st_mode & 0777) != 0 || ::fsync(fd) != 0) return fail();
    // close can still report a write error. fail() is not used because it would close the
    // descriptor a second time.
    if (::close(fd) != 0) {
        ::unlink(tempName.constData());
        return {};
    }
    return temp;
}

namespace {
// Makes the copy a database of its own, checks that it opens, and removes the
// record of the backup that made it (it was taken while the record stood).
bool finishCopy(const QString& temp) {
    // The mark has to go before the copy is opened, because a stalled header would make the server
    // look for a delta file.
    if (!clearBackupMark(temp)) return false;
    try {
        data::ConnectionParams p;
        p.file = temp;
        p.mainDatabase = false;
        data::Connection copy(p);
        copy.open();
        forget(copy);
        copy.close();
    } catch (const data::DbError&) {
        return false;
    }
    return true;
}
} // namespace

DatabaseCopy copyDatabase(data::Connection& connection, const QString& source, const QString& target,
                          const std::function<void(int)>& progress,
                          const std::function<void(const std::optional<Holder>&)>& leftModeEnded) {
    DatabaseCopy out;
    const RecoveryResult left = recover(connection);
    if (left.result == Recovery::HeldByRunning) {
        out.result = CopyResult::HeldByRunning;
        out.holder = left.holder;
        return out;
    }
    if (left.result == Recovery::Ended && leftModeEnded) leftModeEnded(left.holder);
    // Copies left by backups killed while copying go first.
    removeLeftCopies(QFileInfo(target).absolutePath());
    // Stands outside the try block because begin removes its own record when it fails.
    begin(connection);
    QString temp;
    try {
        temp = copyToTemporary(source, target, progress);
        // Runs after a failed copy too, as that gives an empty name and no exception; the database
        // stays frozen no longer than the copying takes.
        end(connection);
    } catch (...) {
        // temp is set here when the copy succeeded and end itself threw.
        if (!temp.isEmpty()) QFile::remove(temp);
        try {
            end(connection);
        } catch (const data::DbError&) {
            // The first failure is the one reported; a mode left behind is ended by the next backup.
        }
        throw;
    }
    // The rename comes last and replaces the target in one step, so an earlier backup survives
    // until the new copy has been opened successfully.
    const bool copied = !temp.isEmpty() && finishCopy(temp) &&
                        ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0;
    if (!copied && !temp.isEmpty()) QFile::remove(temp);
    out.result = copied ? CopyResult::Copied : CopyResult::Failed;
    return out;
}

} // namespace backupstate
