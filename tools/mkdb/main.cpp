// zelvo-mkdb <target.fdb> <script.sql>...
//
// Creates a new database file (UTF8, page size 16384, forced writes) and runs
// the scripts in it: in one transaction, except that the engine needs the
// tables committed before it can fill them (COMMIT in a script, and the
// runner's commit before data that follows DDL); the last commit is checked.
// Refuses a target that exists and leaves it untouched.
//
// Whole or nothing: the database is made under a temporary name in the
// target's folder (".<name>.mkdb-<pid>.tmp", so the engine's lock folder is
// the target's) and takes the target's name only when the schema and its rows
// are committed and the database is closed; a failure removes it. A run that
// was killed leaves only its temporary file, which the next run removes once
// its process is gone. Exit code 0 on success, 1 on failure, 2 on wrong use.
#include "data/Connection.h"
#include "data/Error.h"
#include "data/Script.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <QDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdio.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
void say(const QString& text) {
    std::fprintf(stderr, "zelvo-mkdb: %s\n", text.toUtf8().constData());
}
QString tempPrefix(const QString& target) {
    return QLatin1Char('.') + QFileInfo(target).fileName() + QStringLiteral(".mkdb-");
}

// Temporary files of earlier runs whose process is gone.
void removeStaleTemporaries(const QString& target) {
    const QDir dir = QFileInfo(target).absoluteDir();
    const QString prefix = tempPrefix(target);
    for (const QString& name : dir.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)) {
        bool ok = false;
        const qint64 pid = name.mid(prefix.size(), name.size() - prefix.size() - 4).toLongLong(&ok);
        if (!ok || pid <= 0) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue; // still running (or not ours to judge)
        if (QFile::remove(dir.filePath(name))) say(QStringLiteral("Reste eines abgebrochenen Laufs entfernt: %1").arg(name));
    }
}

// Gives the finished file the target's name, never over an existing file,
// and makes the new name durable.
bool publish(const QString& temp, const QString& target) {
    const QByteArray from = QFile::encodeName(temp), to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without the no-replace rename: a hard link never replaces either.
        if (::link(from.constData(), to.constData()) != 0) return false;
        ::unlink(from.constData());
    }
    const int dirFd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        say(QStringLiteral("Aufruf: zelvo-mkdb <ziel.fdb> <skript.sql>..."));
        return 2;
    }
    const QString target = QFileInfo(args[0]).absoluteFilePath();
    if (target.contains(QLatin1Char(':'))) {
        // The engine would read the part before the colon as a server.
        say(QStringLiteral("Der Name %1 enthält einen Doppelpunkt; bitte einen Namen ohne Doppelpunkt wählen.")
                .arg(target));
        return 1;
    }
    if (QFileInfo::exists(target)) {
        say(QStringLiteral("Die Datei %1 existiert bereits; sie bleibt unverändert.").arg(target));
        return 1;
    }
    QList<QPair<QString, QString>> scripts;
    for (const QString& path : args.mid(1)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("Das Skript %1 kann nicht gelesen werden: %2").arg(path, f.errorString()));
            return 1;
        }
        scripts.append({QFileInfo(path).fileName(), QString::fromUtf8(f.readAll())});
    }
    removeStaleTemporaries(target);
    const QString temp = QFileInfo(target).absoluteDir().filePath(tempPrefix(target) +
                                                                  QString::number(::getpid()) + QStringLiteral(".tmp"));
    QFile::remove(temp);
    data::ConnectionParams params;
    params.file = temp;
    try {
        data::Connection::createDatabase(params);
        data::Connection conn(params);
        conn.open();
        conn.startTransaction();
        int statements = 0;
        for (const auto& s : scripts) {
            data::ScriptOptions options;
            options.name = s.first;
            statements += data::runScript(conn, s.second, options);
        }
        conn.commit();
        conn.close();
        if (!publish(temp, target)) {
            say(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2")
                    .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
            QFile::remove(temp);
            return 1;
        }
        std::fprintf(stdout, "zelvo-mkdb: %s angelegt (%d Anweisungen)\n", target.toUtf8().constData(),
                     statements);
        return 0;
    } catch (const data::DbError& e) {
        say(e.text());
    } catch (const std::exception& e) {
        say(QString::fromLocal8Bit(e.what()));
    }
    QFile::remove(temp);
    return 1;
}
