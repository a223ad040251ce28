// zelvo-mkdb <target.fdb> <script.sql>...
//
// Creates a new database file (UTF8, page size 16384, forced writes) and runs
// the scripts in it: in one transaction, except that the engine needs the
// tables committed before it can fill them (COMMIT in a script, and the
// runner's commit before data that follows DDL); the last commit is checked.
// Refuses a target that exists and leaves it untouched; removes a half-made
// file on any failure. Exit code 0 on success, 1 on failure, 2 on wrong use.
#include "data/Connection.h"
#include "data/Error.h"
#include "data/Script.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {
void say(const QString& text) {
    std::fprintf(stderr, "zelvo-mkdb: %s\n", text.toLocal8Bit().constData());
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
    data::ConnectionParams params;
    params.file = target;
    bool created = false;
    try {
        data::Connection::createDatabase(params);
        created = true;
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
        std::fprintf(stdout, "zelvo-mkdb: %s angelegt (%d Anweisungen)\n", target.toLocal8Bit().constData(),
                     statements);
        return 0;
    } catch (const data::DbError& e) {
        say(e.text());
    } catch (const std::exception& e) {
        say(QString::fromLocal8Bit(e.what()));
    }
    if (created) QFile::remove(target);
    return 1;
}
