#include "data/Engine.h"

#include "data/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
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

QString userName(uid_t uid) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Whether the user belongs to the group (as primary or supplementary group).
bool inGroup(uid_t uid, gid_t gid) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) != 0 || !found) return false;
    if (found->pw_gid == gid) return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(std::size_t(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(std::size_t(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Whether the user may write the database file (db null: a file still to be
// made, which becomes ours): root, its owner (who may always widen it), its
// group when the file grants the group write, everyone when it grants others.
bool mayWrite(uid_t uid, const struct stat* db) {
    if (uid == 0) return true;
    if (!db) return uid == ::geteuid();
    if (uid == db->st_uid || (db->st_mode & S_IWOTH)) return true;
    return (db->st_mode & S_IWGRP) && inGroup(uid, db->st_gid);
}

// Whether the folder lets someone write whom the database file keeps out
// (dbSt.st_mode 0 when there is no file yet).
bool writableBeyond(const struct stat& folder, const struct stat& dbSt) {
    if (dbSt.st_mode & S_IWOTH) return false;
    if (folder.st_mode & S_IWOTH) return true;
    return (folder.st_mode & S_IWGRP) && !((dbSt.st_mode & S_IWGRP) && folder.st_gid == dbSt.st_gid);
}

// Why a lock folder is not used, and what to remove so that the next start
// makes a sound one; nothing is opened or made then.
DbError lockRefused(const QString& reason, const QString& toRemove) {
    return DbError(reason +
                   QStringLiteral(" Er wird nicht verwendet; entfernen Sie %1, wenn kein Programm mit "
                                  "dieser Datenbank läuft.")
                       .arg(toRemove));
}

// The engine follows a link and makes its files wherever it points.
DbError lockFolderIsLink(const QString& folder) {
    return lockRefused(QStringLiteral("Der Sperrordner %1 ist eine Verknüpfung.").arg(folder), folder);
}

// Closes a descriptor at the end of its scope.
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

DbError lockOutOfReach(const QString& folder, uid_t owner) {
    return DbError(
        QStringLiteral("Der Sperrordner %1 des Benutzers %2 ist für den Benutzer %3 nicht zugänglich; "
                       "er folgt den Rechten der Datenbankdatei, sobald %2 ein Programm mit dieser "
                       "Datenbank startet.")
            .arg(folder, userName(owner), userName(::geteuid())));
}

// The user the engine gives its lock files to when it runs as root, and
// that user's group, which it gives them to whenever it may.
struct EngineUser {
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
};
const EngineUser& engineUser() {
    static const EngineUser user = [] {
        EngineUser u;
        struct passwd pw {};
        struct passwd* found = nullptr;
        char buf[4096];
        if (::getpwnam_r("firebird", &pw, buf, sizeof buf, &found) == 0 && found) {
            u.uid = found->pw_uid;
            u.gid = found->pw_gid;
        }
        return u;
    }();
    return user;
}

// Whether the engine in this process gives away the lock files it opens:
// run as root, or by a member of its user's group.
bool engineGivesFilesAway() {
    static const bool gives = [] {
        if (::geteuid() == 0) return true;
        const gid_t engine = engineUser().gid;
        if (engine == gid_t(-1)) return false;
        if (::getegid() == engine) return true;
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(std::size_t(std::max(count, 0)));
        return count > 0 && ::getgroups(count, groups.data()) == count &&
               std::find(groups.begin(), groups.end(), engine) != groups.end();
    }();
    return gives;
}

// Files only root can have made: its own, and those of the engine's user, to
// whom the engine hands every lock file it opens as root.
bool madeAsRoot(uid_t uid) {
    return uid == 0 || uid == engineUser().uid;
}

// The inode numbers of every file some process holds a lock on; false when
// that cannot be read. Matched by number alone (a file system may show
// another device number there than stat does): a lock on a file elsewhere
// that shares the number only makes a start more careful.
bool heldInodes(std::vector<ino_t>& held) {
    std::FILE* f = std::fopen("/proc/locks", "re");
    if (!f) return false;
    char* line = nullptr;
    std::size_t size = 0;
    while (::getline(&line, &size, f) > 0) {
        // "1: FLOCK  ADVISORY  READ 1234 fe:00:5415615 0 EOF" ("->" before a waiter)
        for (char* t = std::strtok(line, " \t\n"); t; t = std::strtok(nullptr, " \t\n")) {
            const char* first = std::strchr(t, ':');
            const char* second = first ? std::strchr(first + 1, ':') : nullptr;
            if (second && second[1]) {
                held.push_back(ino_t(std::strtoull(second + 1, nullptr, 10)));
                break;
            }
        }
    }
    std::free(line);
    std::fclose(f);
    return true;
}

// A lock file of the folder that this user cannot read and write.
struct Unusable {
    QString name;
    uid_t owner;
    ino_t ino;
};

// Lock files this user cannot use, made by someone the database admits (root,
// whose engine hands them to its own user; a program ended by force), are
// dead once no program holds any file of the folder: every process in which
// the engine runs holds its shared files locked, also between connections.
// They are then removed and the engine makes them anew. While a program of
// this database runs they stay, and the start says so. (A program that starts
// at the very same moment and has not locked its first file yet is not seen.)
void replaceUnusable(int dir, const QString& folder, const std::vector<Unusable>& unusable,
                     const std::vector<ino_t>& present) {
    // "Die Sperrdatei … ist … nicht les- und schreibbar" and what follows of it.
    const auto refused = [&](const Unusable& u, const QString& rest) {
        return DbError(
            QStringLiteral("Die Sperrdatei %1/%2 des Benutzers %3 ist für den Benutzer %4 nicht les- "
                           "und schreibbar%5")
                .arg(folder, u.name, userName(u.owner), userName(::geteuid()), rest));
    };
    const QString removeIt =
        QStringLiteral("löschen Sie sie, wenn kein Programm mit dieser Datenbank läuft.");
    std::vector<ino_t> held;
    if (!heldInodes(held)) throw refused(unusable.front(), QStringLiteral("; ") + removeIt);
    for (const ino_t ino : present)
        if (std::find(held.begin(), held.end(), ino) != held.end()) {
            const uid_t owner = unusable.front().owner;
            throw refused(unusable.front(),
                          QStringLiteral(", und ein Programm mit dieser Datenbank läuft noch; sie folgt den "
                                         "Rechten ihres Ordners, sobald %1 ein Programm mit dieser Datenbank "
                                         "startet, und wird ersetzt, sobald keines mehr läuft.")
                              .arg(userName(madeAsRoot(owner) ? 0 : owner)));
        }
    for (const Unusable& u : unusable) {
        // Another start may have replaced it meanwhile: its new file stays.
        const QByteArray name = QFile::encodeName(u.name);
        struct stat now {};
        if (::fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != u.ino) continue;
        if (::unlinkat(dir, name.constData(), 0) != 0 && errno != ENOENT)
            throw refused(u, QStringLiteral(" und kann nicht ersetzt werden (%1); ")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno))) +
                                 removeIt);
    }
}

// The names the engine gives the files of a lock folder: its start-up lock,
// the trace and user-mapping tables, and a lock, monitoring and event table
// for each database.
bool engineFileName(const char* name) {
    for (const char* whole : {"fb_init", "fb12_trace", "fb_user_mapping"})
        if (std::strcmp(name, whole) == 0) return true;
    for (const char* start : {"fb_lock_", "fb12_monitor_", "fb_event_", "fb_trace_"})
        if (std::strncmp(name, start, std::strlen(start)) == 0) return true;
    return false;
}

// What makes an entry of a lock folder one the engine must not meet (empty
// when it is a file of its own kind). The engine opens its files by name and,
// run as root, gives each to its own user and writes it as a table of its
// own: a link leads it to a file elsewhere, a file with a second name may be
// any file of the same file system, and what is no regular file it cannot
// use.
QString foreignEntry(const QString& folder, const QString& name, const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("Im Sperrordner %1 liegt die Verknüpfung %2.").arg(folder, name);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("Im Sperrordner %1 liegt %2, das keine gewöhnliche Datei ist.")
            .arg(folder, name);
    if (st.st_nlink > 1)
        return QStringLiteral("Im Sperrordner %1 liegt die Datei %2, die noch einen weiteren Namen hat (eine "
                              "harte Verknüpfung).")
            .arg(folder, name);
    return {};
}

// Calls visit(name, its lstat) for every entry of the open folder but "." and
// ".."; an entry gone since it was listed (a program of the database ended
// meanwhile) is skipped.
template <typename Visit> void forEachEntry(int dir, Visit visit) {
    const int listFd = ::dup(dir);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0) ::close(listFd);
        return;
    }
    const struct Closer {
        DIR* list;
        ~Closer() { ::closedir(list); }
    } closer{list};
    ::rewinddir(list); // the copy shares its place with every other copy of dir
    while (const dirent* e = ::readdir(list)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st {};
        if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) visit(e->d_name, st);
    }
}

// Refuses the folder, naming what to remove, when it holds an entry the
// engine must not meet. Before every attach: the engine opens its files anew
// whenever it needs them again (after the last connection to a database
// closed, for instance), long after the folder was first looked through.
void refuseForeignEntries(int dir, const QString& folder) {
    forEachEntry(dir, [&](const char* entry, const struct stat& st) {
        const QString name = QString::fromLocal8Bit(entry);
        const QString reason = foreignEntry(folder, name, st);
        if (!reason.isEmpty()) throw lockRefused(reason, folder + QLatin1Char('/') + name);
    });
}

// The lock files follow their folder: in its group, and open to everyone
// when it is. The engine makes a file in its maker's group, which is not the
// folder's when the folder was private then, and gives it 0660 whenever it
// opens it; run as root it gives each file it opens to its own user, and
// run by a member of that user's group to that group: such files of ours go
// back to the folder's group, and root's to the folder's owner as well, as
// if that user had run the program. Another user's files we cannot change:
// they follow as soon as that user starts a program; one this user cannot
// open then is replaced when no program holds it (replaceUnusable).
//
// Only files under the engine's names with no other name are changed, and
// only through the file as opened: any other may be someone's elsewhere.
//
// With check, before the engine uses the folder: a folder that holds what
// the engine must not meet is refused (refuseForeignEntries), and so is one
// with a file of a user the database file keeps out, planted while the
// folder was open wider (before it was narrowed): the engine would share its
// locks through it.
void followFolder(int dir, const struct stat& folderSt, const QString& folder, const struct stat* db,
                  bool check) {
    if (check) refuseForeignEntries(dir, folder);
    mode_t mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
    if (folderSt.st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
    const bool root = ::geteuid() == 0;
    QString planted, plantedPath;
    std::vector<Unusable> unusable;
    std::vector<ino_t> present;
    forEachEntry(dir, [&](const char* entry, struct stat st) {
        const QString name = QString::fromLocal8Bit(entry);
        const QString path = folder + QLatin1Char('/') + name;
        if (!S_ISREG(st.st_mode)) return;
        present.push_back(st.st_ino);
        if (check && !mayWrite(st.st_uid, db) && !madeAsRoot(st.st_uid) && planted.isEmpty()) {
            planted =
                QStringLiteral("Im Sperrordner %1 liegt die Datei %2 des Benutzers %3, der die Datenbank "
                               "nicht schreiben darf.")
                    .arg(folder, name, userName(st.st_uid));
            plantedPath = path;
        }
        if ((st.st_uid == ::geteuid() || root) && engineFileName(entry)) {
            const int fd = ::openat(dir, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
                const uid_t owner = root && madeAsRoot(st.st_uid) ? folderSt.st_uid : st.st_uid;
                if (st.st_uid != owner || st.st_gid != folderSt.st_gid)
                    ::fchown(fd, owner == st.st_uid ? uid_t(-1) : owner, folderSt.st_gid);
                if ((st.st_mode & 07777) != mode) ::fchmod(fd, mode);
            }
            if (fd >= 0) ::close(fd);
        }
        // A file gone since it was listed: a program of this database ended meanwhile.
        if (check && ::faccessat(dir, entry, R_OK | W_OK, AT_EACCESS) != 0 && errno != ENOENT)
            unusable.push_back({name, st.st_uid, st.st_ino});
    });
    if (!check) return;
    if (!planted.isEmpty()) throw lockRefused(planted, plantedPath);
    if (!unusable.empty()) replaceUnusable(dir, folder, unusable, present);
}

// The lock folder in force, looked through again before a later attach.
void checkLockFolderAgain() {
    const QString& folder = preparedLock();
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        if (errno == ELOOP) throw lockFolderIsLink(folder);
        return; // the engine reports it
    }
    const FdCloser closer{dir};
    refuseForeignEntries(dir, folder);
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
    const QString noFolder = QStringLiteral("Der Sperrordner %1 ist kein Ordner.").arg(folder);
    struct stat lockSt {};
    if (::lstat(path.constData(), &lockSt) != 0) return;
    if (S_ISLNK(lockSt.st_mode)) throw lockFolderIsLink(folder);
    if (!S_ISDIR(lockSt.st_mode)) throw lockRefused(noFolder, folder);
    // From here on the folder as opened, never a link put in its place.
    int dir = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0 && errno == EACCES && lockSt.st_uid == ::geteuid() && ::chmod(path.constData(), 0700) == 0)
        dir = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        if (errno == ELOOP) throw lockFolderIsLink(folder);
        if (errno == ENOTDIR) throw lockRefused(noFolder, folder);
        if (errno == EACCES) throw lockOutOfReach(folder, lockSt.st_uid);
        return; // the engine reports it
    }
    const FdCloser closer{dir};
    if (::fstat(dir, &lockSt) != 0) return;
    // Who may write the database file decides. While the file is still to be
    // made the folder is ours alone: a folder's write permission tells nothing
    // of who shares the database (in /tmp everyone may write), and the first
    // start with the file widens it.
    struct stat dbSt {};
    const bool haveFile =
        !databaseFile.isEmpty() && ::stat(QFile::encodeName(databaseFile).constData(), &dbSt) == 0;
    if (!haveFile) dbSt.st_mode = 0;
    const bool root = ::geteuid() == 0;
    // Root works on another user's database for that user: a lock folder it
    // made goes to the file's owner, who could not use it else.
    if (root && lockSt.st_uid == 0 && haveFile && dbSt.st_uid != 0 &&
        ::fchown(dir, dbSt.st_uid, uid_t(-1)) == 0)
        ::fstat(dir, &lockSt);
    if (lockSt.st_uid != ::geteuid()) {
        // Another user's folder is theirs to set, as long as it is shared no
        // wider than the database file: whoever may write it may rename our
        // lock files and plant links the engine follows.
        if (!mayWrite(lockSt.st_uid, haveFile ? &dbSt : nullptr))
            throw lockRefused(
                QStringLiteral("Der Sperrordner %1 gehört dem Benutzer %2, der die Datenbank nicht "
                               "schreiben darf.")
                    .arg(folder, userName(lockSt.st_uid)),
                folder);
        if (writableBeyond(lockSt, dbSt))
            throw lockRefused(
                QStringLiteral("Den Sperrordner %1 dürfen Benutzer beschreiben, die die Datenbank "
                               "nicht schreiben dürfen.")
                    .arg(folder),
                folder);
    }
    if (lockSt.st_uid == ::geteuid() || root) {
        // The file's owner always; its group when the group may write it
        // (set-group-id, so lock files made inside keep the group); everyone
        // when everyone may. Root sets it as the owner would.
        mode_t mode = S_IRWXU;
        if (dbSt.st_mode & S_IWGRP) {
            mode |= S_IRWXG | S_ISGID;
            if (lockSt.st_gid != dbSt.st_gid && ::fchown(dir, uid_t(-1), dbSt.st_gid) != 0)
                mode &= ~mode_t(S_IRWXG | S_ISGID);
        }
        if (dbSt.st_mode & S_IWOTH) mode |= S_IRWXO;
        if ((lockSt.st_mode & 07777) != mode) ::fchmod(dir, mode);
        ::fstat(dir, &lockSt);
    }
    if (::faccessat(dir, ".", R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        throw lockOutOfReach(folder, lockSt.st_uid);
    followFolder(dir, lockSt, folder, haveFile ? &dbSt : nullptr, true);
}

QString lockFolderFor(const QString& databaseFile) {
    // The real file decides, not the name: a link to the file, or to a folder
    // on its way, would give a second lock table for the same database.
    const QFileInfo fi(databaseFile);
    const QString real = fi.canonicalFilePath();
    QString folder =
        real.isEmpty() ? QFileInfo(fi.absolutePath()).canonicalFilePath() : QFileInfo(real).path();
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
        const bool prepared = fixedLock().isEmpty() && !preparedLock().isEmpty();
        if (!fixedLock().isEmpty())
            setLock(fixedLock());
        else if (!prepared)
            // The first local file is the main database; a process that starts
            // on a server gets a private lock folder for its one-program files.
            setLock(localFile.isEmpty() ? ensureRoot() + QStringLiteral("/lock") : lockFolderFor(localFile),
                    localFile);
        if (prepared && !localFile.isEmpty()) checkLockFolderAgain();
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
    if (!localFile.isEmpty()) checkLockFolderAgain();
}

void afterClientCall() {
    if (!engineGivesFilesAway()) return;
    QMutexLocker lock(&mutex());
    if (preparedLock().isEmpty()) return;
    const int dir = ::open(QFile::encodeName(preparedLock()).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    struct stat st {};
    if (::fstat(dir, &st) == 0) followFolder(dir, st, preparedLock(), nullptr, false);
    ::close(dir);
}

bool clientInUse() {
    QMutexLocker lock(&mutex());
    return inUse();
}

} // namespace data::engine
