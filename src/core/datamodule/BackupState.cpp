#include "core/datamodule/BackupState.h"

#include "core/tools/ToolUnit.h"
#include "data/Connection.h"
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

const char* const kGlobal = "$$GLOBAL$$";

// Field 22 of /proc/<pid>/stat: the start time in clock ticks after boot.
qint64 startTicksOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may contain blanks: count after its end.
    const int close = int(stat.lastIndexOf(')'));
    if (close < 0) return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3 (state); field 22 is fields[19].
    return fields.size() > 19 ? fields[19].toLongLong() : -1;
}

void writeRecord(data::Connection& c, const QString& value) {
    const QVariantMap p{{"PC", QString::fromLatin1(kGlobal)}, {"VAR", QString::fromLatin1(kKey)}, {"WERT", value}};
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

QString copyFileName(const QString& target, qint64 pid) {
    const QFileInfo t(target);
    return t.absoluteDir().filePath(QStringLiteral(".%1.sicherung-%2.tmp").arg(t.fileName()).arg(pid));
}

int removeLeftCopies(const QString& folder) {
    static const QRegularExpression name(QStringLiteral("^\\..+\\.sicherung-([0-9]+)\\.tmp$"));
    const QDir dir(folder);
    const QByteArray dirName = QFile::encodeName(dir.absolutePath());
    const int dirFd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    int removed = 0;
    for (const QString& entry :
         dir.entryList({QStringLiteral(".*.sicherung-*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch()) continue;
        bool ok = false;
        const qint64 pid = m.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
        // A process of that id still runs (ours or another user's): its copy may be in the making.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const QByteArray file = QFile::encodeName(entry);
        struct stat st {};
        if (::fstatat(dirFd, file.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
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

int mode(data::Connection& connection) {
    return connection.selectValue(QStringLiteral("select mon$backup_state from mon$database")).toInt();
}

std::optional<Holder> holder(data::Connection& connection) {
    const QVariant v = connection.selectValue(QStringLiteral("select wert from konfig where var = :VAR and pc = :PC"),
                                              {{"PC", QString::fromLatin1(kGlobal)}, {"VAR", QString::fromLatin1(kKey)}});
    if (v.isNull() || v.toString().isEmpty()) return std::nullopt;
    const QStringList parts = v.toString().split(QLatin1Char('\t'));
    Holder h;
    h.pc = parts.value(0);
    h.pid = parts.value(1).toLongLong();
    h.startTicks = parts.value(2).toLongLong();
    h.started = QDateTime::fromString(parts.value(3), Qt::ISODate);
    return h;
}

bool alive(const Holder& h) {
    const QDateTime now = platform::now().toUTC();
    if (!h.started.isValid() || h.started.secsTo(now) > qint64(kStaleAfterHours) * 3600) return false;
    if (h.pc.compare(GetPCName(), Qt::CaseInsensitive) != 0) return true; // another computer: trust it for a while
    return h.pid > 0 && startTicksOf(h.pid) == h.startTicks;
}

void begin(data::Connection& connection) {
    const qint64 pid = ::getpid();
    const QString value = QStringList{GetPCName(), QString::number(pid), QString::number(startTicksOf(pid)),
                                      platform::now().toUTC().toString(Qt::ISODate)}
                              .join(QLatin1Char('\t'));
    writeRecord(connection, value);
    try {
        connection.execute(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
    } catch (...) {
        forget(connection);
        throw;
    }
}

void end(data::Connection& connection) {
    connection.execute(QStringLiteral("ALTER DATABASE END BACKUP"));
    forget(connection);
}

RecoveryResult recover(data::Connection& connection) {
    RecoveryResult r;
    r.holder = holder(connection);
    if (mode(connection) != 1) {
        if (r.holder && !alive(*r.holder)) forget(connection);
        return r;
    }
    if (r.holder && alive(*r.holder)) {
        r.result = Recovery::HeldByRunning;
        return r;
    }
    end(connection);
    r.result = Recovery::Ended;
    return r;
}

bool clearBackupMark(const QString& file, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
    if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    unsigned char head[64] = {};
    const bool read = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
    const quint16 ods = quint16(head[kOdsOffset] | head[kOdsOffset + 1] << 8) & 0x7FFF;
    const quint16 flags = quint16(head[kFlagsOffset] | head[kFlagsOffset + 1] << 8);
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
    const quint16 cleared = flags & ~kBackupMask;
    const unsigned char bytes[2] = {static_cast<unsigned char>(cleared & 0xFF), static_cast<unsigned char>(cleared >> 8)};
    const bool ok = ::pwrite(fd, bytes, 2, kFlagsOffset) == 2 && ::fsync(fd) == 0;
    ::close(fd);
    return ok ? true : fail(QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace backupstate
