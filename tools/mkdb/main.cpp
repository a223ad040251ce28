// zelvo-mkdb <target.fdb> <script.sql>...
// zelvo-mkdb --update <folder> <database.fdb>
//
// The first form creates a new database file (UTF8, page size 16384, forced
// writes) and runs the scripts in it: in one transaction, except that the
// engine needs the tables committed before it can fill them (COMMIT in a
// script, and the runner's commit before data that follows DDL); the last
// commit is checked.
// Refuses a target that exists and leaves it untouched.
//
// Whole or nothing: the database is made under a temporary name in the
// target's folder (".<name>.mkdb-<pid>.tmp", so the engine's lock folder is
// the target's) and takes the target's name only when the schema and its rows
// are committed and the database is closed; a failure removes it. A run that
// was killed leaves only its temporary file, which the next run removes once
// its process is gone.
//
// The second form brings an existing database up to the change scripts
// "aendern<n>.sql" of the folder, through the same runner as the update
// installer (data/ChangeScripts.h): each script after the database's
// LAST_SQL once, in order, each whole or not at all; a run killed half-way
// is finished by the next. A script that fails is named, its work rolled
// back, and the run ends with exit code 1, so that nothing starts on a
// database the scripts could not bring up. It prints the runner's lines when
// a script ran, failed or warned (a warning at once: a wait for another
// program is seen while it lasts), else one line with the database's
// number. A failure is told in the runner's words; the engine's own answer
// goes to the database's error log (ERRORS), where Zelvo keeps its own, in
// a transaction apart from the rolled-back script.
//
// Exit code 0 on success, 1 on failure, 2 on wrong use.
#include "data/ChangeScripts.h"
#include "data/Connection.h"
#include "data/Error.h"
#include "data/Script.h"
#include "data/Types.h"

#include <QCoreApplication>
#include <QDateTime>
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

// The engine would read the part before a colon as a server.
bool refusedName(const QString& file) {
    if (!file.contains(QLatin1Char(':'))) return false;
    say(QStringLiteral("Der Name %1 enthält einen Doppelpunkt; bitte einen Namen ohne Doppelpunkt wählen.")
            .arg(file));
    return true;
}

// The engine's answer to a failed script, for the database's error log
// (ERRORS), in a transaction of its own after the script's was rolled
// back; false when it cannot be written.
bool logToDatabase(data::Connection& conn, const QString& script, const data::DbError& engine) {
    const auto column = [](const QString& text) {
        return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(data::cutToCharacters(text, 240));
    };
    try {
        conn.executeApart(QStringLiteral("insert into errors (datum_zeit, code, programm, prozedur, text, sender) "
                                         "values (:DATUM_ZEIT, :CODE, :PROGRAMM, :PROZEDUR, :TEXT, :SENDER)"),
                          {{"DATUM_ZEIT", QDateTime::currentDateTime()},
                           {"CODE", engine.sqlCode()},
                           {"PROGRAMM", QStringLiteral("zelvo-mkdb")},
                           {"PROZEDUR", column(script)},
                           {"TEXT", column(engine.text())},
                           {"SENDER", column(engine.statement())}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int update(const QString& folder, const QString& file) {
    if (refusedName(file)) return 1;
    if (!QFileInfo(file).isFile()) {
        say(QStringLiteral("Die Datenbank %1 gibt es nicht.").arg(file));
        return 1;
    }
    const auto print = [](const QString& line) {
        std::fprintf(stdout, "zelvo-mkdb: %s\n", line.toUtf8().constData());
        std::fflush(stdout);
    };
    try {
        data::ConnectionParams params;
        params.file = file;
        data::Connection conn(params);
        conn.open();
        data::ChangeScripts scripts(conn, folder);
        // The lines wait for the run's end, unless one warns (a wait for
        // another program, a run that goes on after a killed one): from
        // then on each is printed as it comes.
        QStringList lines;
        bool live = false;
        scripts.onStatus = [&](const QString& line, int severity) {
            if (severity != data::ChangeScripts::Information && !live) {
                live = true;
                for (const QString& l : std::as_const(lines))
                    print(l);
                lines.clear();
            }
            if (live)
                print(line);
            else
                lines << line;
        };
        const data::ChangeScripts::Result result = scripts.run();
        if (result.ran > 0 || result.error)
            for (const QString& line : std::as_const(lines))
                print(line);
        if (result.error) {
            const bool logged = result.engineError && logToDatabase(conn, result.script, *result.engineError);
            conn.close();
            say(QStringLiteral("Fehler: ") + data::errorText(*result.error));
            if (logged)
                say(QStringLiteral("Die Meldung der Datenbank dazu steht in ihrem Fehlerprotokoll (ERRORS, "
                                   "Programm zelvo-mkdb)."));
            else if (result.engineError)
                say(QStringLiteral("Die Meldung der Datenbank dazu (sie konnte nicht in ihr Fehlerprotokoll "
                                   "geschrieben werden): ") +
                    result.error->engineText());
            return 1;
        }
        conn.close();
        if (result.ran == 0 && !live)
            print(QStringLiteral("%1 ist auf dem Stand (LastSQL %2)").arg(file).arg(result.lastSql));
        return 0;
    } catch (const data::DbError& e) {
        say(data::errorText(e));
    } catch (const std::exception& e) {
        say(QString::fromLocal8Bit(e.what()));
    }
    say(QStringLiteral("Die Datenbank %1 wurde nicht verändert.").arg(file));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--update"))
        return update(args[1], QFileInfo(args[2]).absoluteFilePath());
    if (args.size() < 2 || args[0].startsWith(QLatin1String("--"))) {
        say(QStringLiteral("Aufruf: zelvo-mkdb <ziel.fdb> <skript.sql>...\n"
                           "        zelvo-mkdb --update <ordner> <datenbank.fdb>"));
        return 2;
    }
    const QString target = QFileInfo(args[0]).absoluteFilePath();
    if (refusedName(target)) return 1;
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
