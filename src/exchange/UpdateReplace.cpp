#include "exchange/UpdateReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>
#include <optional>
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

} // namespace

bool replaceFiles(const QString& installationFolder, const QList<Replacement>& files,
                  const StatusLine& status, const ReplaceHook& hook) {
    Mark m{kPrepare, {}, {}};
    for (const Replacement& r : files) {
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
    const QString path = markPath(installationFolder);
    if (!present(path)) return true;
    const std::optional<Mark> m = readMark(installationFolder);
    if (!m) {
        status(QStringLiteral("Fehler: Die Markierung %1 eines abgebrochenen Updates ist nicht lesbar; die "
                              "Installation muss geprüft werden.")
                   .arg(path),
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

} // namespace exchange
