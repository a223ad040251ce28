#include "data/Engine.h"

#include "data/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace data::engine {
namespace {

const char* const kInstallDir = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
// Bump when the files of the root change; an older root is rebuilt.
const char* const kRootVersion = "zelvo-firebird-root 1";

QMutex& mutex() {
    static QMutex m;
    return m;
}
QString& preparedLock() {
    static QString s;
    return s;
}
bool& inUse() {
    static bool b = false;
    return b;
}
QString& rootPath() {
    static QString s;
    return s;
}

QString installDir() {
    const QByteArray fromEnv = qgetenv("ZELVO_FIREBIRD_INSTALL_DIR");
    return fromEnv.isEmpty() ? QString::fromLatin1(kInstallDir) : QString::fromLocal8Bit(fromEnv);
}

QString firebirdConf() {
    return QStringLiteral("# Written by Zelvo: the engine opens local files in its shared mode.\n"
                          "ServerMode = SuperClassic\n"
                          "UdfAccess = None\n"
                          "RemoteBindAddress = localhost\n");
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(content) == content.size();
}

// A root is usable when it is a real folder owned by us, not writable by
// others, and carries the marker of this version.
bool rootUsable(const QString& root) {
    struct stat st {};
    if (::lstat(QFile::encodeName(root).constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) return false;
    QFile marker(root + QStringLiteral("/zelvo-root.version"));
    if (!marker.open(QIODevice::ReadOnly)) return false;
    return marker.readAll().trimmed() == kRootVersion;
}

void buildRoot(const QString& root) {
    const QString inst = installDir();
    const QString tmp =
        root + QStringLiteral(".tmp-%1-%2").arg(::getpid()).arg(QRandomGenerator::global()->generate());
    auto fail = [&](const QString& what) {
        QDir(tmp).removeRecursively();
        throw DbError(QStringLiteral("Die Firebird-Konfiguration kann nicht angelegt werden: %1").arg(what));
    };
    if (::mkdir(QFile::encodeName(tmp).constData(), 0700) != 0)
        fail(tmp + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    const QDir src(inst);
    if (!src.exists()) fail(inst);
    for (const QFileInfo& fi : src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString name = fi.fileName();
        if (name == QLatin1String("firebird.conf") || name == QLatin1String("databases.conf") ||
            name == QLatin1String("intl"))
            continue;
        if (!QFile::link(fi.absoluteFilePath(), tmp + QLatin1Char('/') + name)) fail(name);
    }
    if (!writeFile(tmp + QStringLiteral("/firebird.conf"), firebirdConf().toUtf8()))
        fail(QStringLiteral("firebird.conf"));
    if (!writeFile(tmp + QStringLiteral("/databases.conf"),
                   QByteArrayLiteral("# Written by Zelvo.\nsecurity.db = $(dir_secDb)/security3.fdb\n")))
        fail(QStringLiteral("databases.conf"));
    if (!QDir(tmp).mkdir(QStringLiteral("intl"))) fail(QStringLiteral("intl"));
    // The character-set library must be a copy: a symlink makes the engine
    // refuse every non-built-in character set.
    if (!QFile::copy(inst + QStringLiteral("/intl/libfbintl.so"), tmp + QStringLiteral("/intl/libfbintl.so")))
        fail(QStringLiteral("intl/libfbintl.so"));
    const QString intlConf = QFileInfo(inst + QStringLiteral("/intl/fbintl.conf")).canonicalFilePath();
    if (!intlConf.isEmpty()) {
        QFile::link(intlConf, tmp + QStringLiteral("/intl/fbintl.conf"));
        QFile::link(intlConf, tmp + QStringLiteral("/fbintl.conf"));
    }
    if (!writeFile(tmp + QStringLiteral("/zelvo-root.version"), QByteArray(kRootVersion) + '\n'))
        fail(QStringLiteral("marker"));
    // Publish atomically; a process that raced us may have published first.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(root).constData()) != 0) {
        QDir(tmp).removeRecursively();
        if (!rootUsable(root)) {
            // An outdated root of ours: move it aside and try once more.
            const QString old = root + QStringLiteral(".old-%1").arg(::getpid());
            if (::rename(QFile::encodeName(root).constData(), QFile::encodeName(old).constData()) == 0) {
                QDir(old).removeRecursively();
                buildRoot(root);
                return;
            }
            throw DbError(QStringLiteral("Die Firebird-Konfiguration %1 ist nicht verwendbar.").arg(root));
        }
    }
}

QString ensureRoot() {
    if (!rootPath().isEmpty()) return rootPath();
    const QString root = QDir::tempPath() + QStringLiteral("/zelvo-firebird-%1").arg(::geteuid());
    if (!rootUsable(root)) {
        struct stat st {};
        if (::lstat(QFile::encodeName(root).constData(), &st) == 0 && st.st_uid != ::geteuid())
            throw DbError(
                QStringLiteral("Die Firebird-Konfiguration %1 gehört einem anderen Benutzer.").arg(root));
        buildRoot(root);
    }
    rootPath() = root;
    return root;
}

void setLock(const QString& lock, const QString& databaseFile = {}) {
    makeLockFolder(lock, databaseFile);
    ::setenv("FIREBIRD_LOCK", QFile::encodeName(lock).constData(), 1);
    preparedLock() = lock;
}

// Test processes open databases in many temporary folders: one lock folder for all.
QString& fixedLock() {
    static QString folder;
    return folder;
}

bool namesUtf8(const char* locale) {
    const QByteArray l = QByteArray(locale ? locale : "").toLower();
    return l.contains("utf-8") || l.contains("utf8");
}

// The engine turns the UTF-8 file names we give it into the character set of
// the process's locale: under "C" every umlaut fails. The character type
// becomes UTF-8 then (the other categories keep their values).
void ensureUtf8CharacterType() {
    const char* all = ::getenv("LC_ALL");
    const char* ctype = ::getenv("LC_CTYPE");
    const char* lang = ::getenv("LANG");
    const char* effective = all && *all ? all : ctype && *ctype ? ctype : lang;
    if (namesUtf8(effective)) return;
    if (all && *all) {
        ::setenv("LANG", all, 1);
        ::unsetenv("LC_ALL");
    }
    ::setenv("LC_CTYPE", "C.UTF-8", 1);
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

void setRoot() {
    const QString root = ensureRoot();
    ::setenv("FIREBIRD", QFile::encodeName(root).constData(), 1);
}

} // namespace

void makeLockFolder(const QString& folder, const QString& databaseFile) {
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return; // the engine reports it
    struct stat lockSt {};
    if (::lstat(path.constData(), &lockSt) != 0 || !S_ISDIR(lockSt.st_mode) || lockSt.st_uid != ::geteuid())
        return; // another user's folder: theirs to set
    // Who may write the database file decides. While the file is still to be
    // made the folder is ours alone: a folder's write permission tells nothing
    // of who shares the database (in /tmp everyone may write), and the first
    // start with the file widens it.
    struct stat dbSt {};
    if (databaseFile.isEmpty() || ::stat(QFile::encodeName(databaseFile).constData(), &dbSt) != 0)
        dbSt.st_mode = 0;
    mode_t mode = S_IRWXU;
    if (dbSt.st_mode & S_IWGRP) {
        // Lock files made inside keep the group (set-group-id folder).
        mode |= S_IRWXG | S_ISGID;
        if (lockSt.st_gid != dbSt.st_gid && ::chown(path.constData(), uid_t(-1), dbSt.st_gid) != 0)
            mode &= ~mode_t(S_IRWXG | S_ISGID);
    }
    if (dbSt.st_mode & S_IWOTH) mode |= S_IRWXO;
    if ((lockSt.st_mode & 07777) != mode) ::chmod(path.constData(), mode);
}

QString lockFolderFor(const QString& databaseFile) {
    const QFileInfo fi(databaseFile);
    QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) folder = QDir::cleanPath(fi.absolutePath());
    return folder + QStringLiteral("/.firebird-lock");
}

void prepare(const QString& mainDatabaseFile) {
    QMutexLocker lock(&mutex());
    const QString wanted = fixedLock().isEmpty() ? lockFolderFor(mainDatabaseFile) : fixedLock();
    if (inUse()) {
        if (preparedLock() == wanted) return;
        throw DbError(
            QStringLiteral(
                "Der Sperrordner der Datenbank kann nicht mehr gewechselt werden (%1 ist in Gebrauch).")
                .arg(preparedLock().isEmpty() ? QStringLiteral("der Standardordner") : preparedLock()));
    }
    setRoot();
    setLock(wanted, fixedLock().isEmpty() ? mainDatabaseFile : QString());
}

void useLockFolderForTesting(const QString& folder) {
    QMutexLocker lock(&mutex());
    fixedLock() = folder;
}

QString lockFolder() {
    QMutexLocker lock(&mutex());
    return preparedLock();
}

QString configRoot() {
    QMutexLocker lock(&mutex());
    return ensureRoot();
}

void beforeClientCall(const QString& localFile, bool mainDatabase) {
    QMutexLocker lock(&mutex());
    if (!inUse()) {
        ensureUtf8CharacterType();
        setRoot();
        if (!fixedLock().isEmpty())
            setLock(fixedLock());
        else if (preparedLock().isEmpty())
            // The first local file is the main database; a process that starts
            // on a server gets a private lock folder for its one-program files.
            setLock(localFile.isEmpty() ? ensureRoot() + QStringLiteral("/lock") : lockFolderFor(localFile),
                    localFile);
        inUse() = true;
        return;
    }
    if (mainDatabase && !localFile.isEmpty() && fixedLock().isEmpty() &&
        lockFolderFor(localFile) != preparedLock())
        throw DbError(
            QStringLiteral(
                "Die lokale Datenbank %1 kann erst nach einem Neustart des Programms geöffnet werden "
                "(der Sperrordner %2 ist bereits in Gebrauch).")
                .arg(localFile, preparedLock()));
}

bool clientInUse() {
    QMutexLocker lock(&mutex());
    return inUse();
}

} // namespace data::engine
