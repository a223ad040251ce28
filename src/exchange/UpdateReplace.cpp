#include "exchange/UpdateReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exchange {
namespace {

const QString kNew = QStringLiteral(".neu");
const QString kOld = QStringLiteral(".alt");
const QString kPrepare = QStringLiteral("vorbereiten");
const QString kReplace = QStringLiteral("ersetzen");
const QString kUndo = QStringLiteral("zuruecknehmen");

struct Mark {
    QString state;
    QStringList targets;
    QStringList added; // targets that did not exist before
};

QString markPath(const QString& folder) {
    return withSlash(folder) + QString::fromLatin1(kReplaceMark);
}

QString lockPath(const QString& folder) {
    return withSlash(folder) + QString::fromLatin1(kReplaceLock);
}

FlockCall& flockCall() {
    static FlockCall call = ::flock;
    return call;
}

// The answers of a file system that keeps no locks (a network drive without
// its lock service, some mounted shares): the operation itself is valid.
bool noLocksHere(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL;
}

// The folders a replacement may change: the installation and the program's
// shared data folder (the update's CSV files), judged by their real paths.
// A target must lie directly in one of them or in a folder below that is no
// link: neither ".." nor a link leads a rename out of them.
bool targetAllowed(const QString& target, const QString& installationFolder) {
    const QString folder = QFileInfo(target).absolutePath();
    for (const QString& root : {installationFolder, sharedDataFolder()})
        if (!root.isEmpty() && folderRefusal(folder, root).isEmpty()) return true;
    return false;
}

QString outsideRefusal(const QString& target) {
    return QStringLiteral(
               "Fehler: Die Datei %1 liegt außerhalb der Installation; das Update benennt nichts um.")
        .arg(target);
}

bool present(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool renameOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Removes a file name; a folder of that name was never made here and stays
// (a copy onto it fails, so it cannot be taken for a prepared file).
bool removeName(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode)) return true;
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

// Written beside and renamed over by QSettings: the mark is whole or absent.
bool writeMark(const QString& folder, const Mark& m) {
    QSettings s(markPath(folder), QSettings::IniFormat);
    s.clear();
    s.setValue(QStringLiteral("Zustand"), m.state);
    s.setValue(QStringLiteral("Dateien"), m.targets);
    s.setValue(QStringLiteral("Neu"), m.added);
    s.sync();
    return s.status() == QSettings::NoError;
}

std::optional<Mark> readMark(const QString& folder) {
    QSettings s(markPath(folder), QSettings::IniFormat);
    Mark m{s.value(QStringLiteral("Zustand")).toString(), s.value(QStringLiteral("Dateien")).toStringList(),
           s.value(QStringLiteral("Neu")).toStringList()};
    if (s.status() != QSettings::NoError || (m.state != kPrepare && m.state != kReplace && m.state != kUndo))
        return std::nullopt;
    // Only plain absolute paths: the mark must not steer a rename anywhere else.
    for (const QString& t : m.targets)
        if (!QDir::isAbsolutePath(t) || QDir::cleanPath(t) != t) return std::nullopt;
    return m;
}

// Every target as it was before: its second name back, a new one removed.
bool undo(const Mark& m) {
    bool ok = true;
    for (const QString& t : m.targets) {
        if (present(t + kOld)) {
            // Renaming a name over another of the same file changes nothing and keeps both.
            ok = renameOver(t + kOld, t) && removeName(t + kOld) && ok;
        } else if (m.added.contains(t)) {
            ok = removeName(t) && ok;
        }
        ok = removeName(t + kNew) && ok;
    }
    return ok;
}

// Every target new: the remaining new files renamed over, then the old names dropped.
bool complete(const Mark& m) {
    bool ok = true;
    for (const QString& t : m.targets)
        if (present(t + kNew)) ok = renameOver(t + kNew, t) && ok;
    if (!ok) return false;
    for (const QString& t : m.targets)
        ok = removeName(t + kOld) && ok;
    return ok;
}

// The new file beside its target, with the target's permissions and the source's date.
bool prepare(const Replacement& r, bool existed) {
    const QFileInfo target(r.target);
    const QString next = r.target + kNew;
    if (!removeName(next) || !QFile::copy(r.source, next)) return false;
    QFile t(next);
    t.setPermissions(existed ? target.permissions()
                             : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther);
    if (t.open(QIODevice::ReadWrite)) {
        t.setFileTime(QFileInfo(r.source).lastModified(), QFileDevice::FileModificationTime);
        t.close();
    }
    if (!existed) return true;
    const QString old = r.target + kOld;
    if (!removeName(old)) return false;
    return ::link(QFile::encodeName(r.target).constData(), QFile::encodeName(old).constData()) == 0 ||
           QFile::copy(r.target, old);
}

// Completes or undoes the replacement of the mark, under the update's lock.
bool finishLocked(const QString& installationFolder, const StatusLine& status) {
    const QString path = markPath(installationFolder);
    const std::optional<Mark> m = readMark(installationFolder);
    if (!m) {
        status(QStringLiteral("Fehler: Die Markierung %1 eines abgebrochenen Updates ist nicht lesbar; die "
                              "Installation muss geprüft werden.")
                   .arg(path),
               Fehler);
        return false;
    }
    for (const QString& t : m->targets)
        if (!targetAllowed(t, installationFolder)) {
            status(QStringLiteral("Fehler: Die Markierung %1 eines abgebrochenen Updates nennt die Datei %2 "
                                  "außerhalb der Installation; es wird nichts umbenannt, die Installation "
                                  "muss geprüft werden.")
                       .arg(path, t),
                   Fehler);
            return false;
        }
    const bool forward = m->state == kReplace;
    status(forward
               ? QStringLiteral("Ein abgebrochenes Update wurde gefunden (%1): seine neuen Dateien werden "
                                "fertig eingesetzt.")
                     .arg(path)
               : QStringLiteral("Ein abgebrochenes Update wurde gefunden (%1): die bisherigen Dateien werden "
                                "wieder eingesetzt.")
                     .arg(path),
           Warnung);
    if (!(forward ? complete(*m) : undo(*m))) {
        status(QStringLiteral(
                   "Fehler: Das abgebrochene Update kann nicht abgeschlossen werden; die Markierung %1 "
                   "bleibt.")
                   .arg(path),
               Fehler);
        return false;
    }
    QFile::remove(path);
    status(forward ? QStringLiteral("Das abgebrochene Update ist abgeschlossen.")
                   : QStringLiteral("Die bisherigen Dateien sind wieder eingesetzt."),
           Warnung);
    return true;
}

} // namespace

UpdateLock::UpdateLock(const QString& installationFolder) : folder_(installationFolder) {
    const QByteArray path = QFile::encodeName(lockPath(folder_));
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) return;
    int rc;
    do
        rc = flockCall()(fd_, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        state_ = Held;
    else if (errno == EWOULDBLOCK)
        state_ = Busy;
    else
        state_ = noLocksHere(errno) ? NoLocks : NotLocked;
}

UpdateLock::~UpdateLock() {
    if (fd_ >= 0) ::close(fd_);
}

QString UpdateLock::refusal() const {
    switch (state_) {
    case Held:
        return {};
    case Busy:
        return QStringLiteral("Fehler: Ein anderes Update dieser Installation läuft gerade; dieses verändert "
                              "nichts.");
    case NoLocks:
        return QStringLiteral("Fehler: Das Laufwerk des Ordners %1 kann keine Dateien sperren, wie es das "
                              "Update braucht; es wird nichts verändert.")
            .arg(QDir::cleanPath(folder_));
    case NotLocked:
        return QStringLiteral("Fehler: Die Sperrdatei %1 des Updates kann nicht gesperrt werden; es wird "
                              "nichts verändert.")
            .arg(lockPath(folder_));
    case Unopened:
        break;
    }
    return QStringLiteral("Fehler: Die Sperrdatei %1 des Updates kann nicht geöffnet werden; es wird nichts "
                          "verändert.")
        .arg(lockPath(folder_));
}

void setFlockForTesting(FlockCall call) {
    flockCall() = call ? call : ::flock;
}

bool replaceFiles(const UpdateLock& lock, const QString& installationFolder, const QList<Replacement>& files,
                  const StatusLine& status, const ReplaceHook& hook) {
    // Held until the last rename is done: a start meanwhile leaves the files to this run.
    if (!lock.held()) {
        status(lock.refusal(), Fehler);
        return false;
    }
    // A run that died since the last check is finished first: its mark would be overwritten.
    if (present(markPath(installationFolder)) && !finishLocked(installationFolder, status)) return false;
    Mark m{kPrepare, {}, {}};
    for (const Replacement& r : files) {
        if (!targetAllowed(QDir::cleanPath(r.target), installationFolder)) {
            status(outsideRefusal(r.target), Fehler);
            return false;
        }
        m.targets << QDir::cleanPath(r.target);
        if (!present(r.target)) m.added << QDir::cleanPath(r.target);
    }
    const auto fail = [&](const QString& target) {
        status(QStringLiteral("Fehler: Die Datei %1 kann nicht ersetzt werden.").arg(target), Fehler);
        if (undo(m))
            QFile::remove(markPath(installationFolder));
        else
            status(QStringLiteral("Fehler: Die bisherigen Dateien sind nicht alle wieder eingesetzt; der "
                                  "nächste Start setzt sie ein (%1).")
                       .arg(markPath(installationFolder)),
                   Fehler);
        return false;
    };
    if (!writeMark(installationFolder, m)) return fail(markPath(installationFolder));
    for (const Replacement& r : files) {
        QDir().mkpath(QFileInfo(r.target).absolutePath());
        if (!prepare(r, !m.added.contains(QDir::cleanPath(r.target)))) return fail(r.target);
        if (hook) hook(QStringLiteral("vorbereitet"), r.target);
    }
    m.state = kReplace;
    if (!writeMark(installationFolder, m)) {
        m.state = kPrepare;
        return fail(markPath(installationFolder));
    }
    for (const Replacement& r : files) {
        if (!renameOver(r.target + kNew, r.target)) {
            m.state = kUndo;
            writeMark(installationFolder, m);
            return fail(r.target);
        }
        if (hook) hook(QStringLiteral("ersetzt"), r.target);
    }
    complete(m);
    QFile::remove(markPath(installationFolder));
    return true;
}

bool finishUnfinishedUpdate(const QString& installationFolder, const StatusLine& status) {
    if (!present(markPath(installationFolder))) return true;
    return finishUnfinishedUpdate(UpdateLock(installationFolder), installationFolder, status);
}

bool finishUnfinishedUpdate(const UpdateLock& lock, const QString& installationFolder,
                            const StatusLine& status) {
    if (!present(markPath(installationFolder))) return true;
    if (lock.state() == UpdateLock::Busy) {
        // Another process is putting its files in place: they are its own to finish.
        status(QStringLiteral("Ein Update dieser Installation läuft gerade (%1); seine Dateien werden nicht "
                              "angerührt.")
                   .arg(markPath(installationFolder)),
               Warnung);
        return true;
    }
    if (!lock.held()) {
        status(lock.refusal(), Fehler);
        return false;
    }
    // The run that held the lock may have ended in between.
    if (!present(markPath(installationFolder))) return true;
    return finishLocked(installationFolder, status);
}

} // namespace exchange
