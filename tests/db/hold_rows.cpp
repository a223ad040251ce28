// Helper of the change-script tests: another program on a database file,
// holding rows in an open transaction, as a process of its own (so that it
// shares the file's lock folder with the database tool, as programs do).
//   zelvo-test-hold [--still] <database.fdb> <statement> [<engine lock folder>]
// Runs the statement in a transaction (a select: reads its first value, and
// keeps it prepared, as a program keeps what it has read) and prints
// "gehalten"; then, unless --still, prints "wartet" once another
// attachment's statement is running (waiting for the rows), which it learns
// from the engine's monitoring tables (a look that may end such a wait
// early). Rolls back and ends when its standard input closes. The lock
// folder: that of a test process that opens the file itself.
#include "data/Connection.h"
#include "data/Engine.h"
#include "data/Error.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments().mid(1);
    const bool still = !a.isEmpty() && a.first() == QLatin1String("--still");
    if (still) a.removeFirst();
    if (a.size() != 2 && a.size() != 3) return 2;
    if (a.size() == 3) data::engine::useLockFolderForTesting(a[2]);
    try {
        data::ConnectionParams p;
        p.file = a[0];
        data::Connection holder(p), watch(p);
        holder.open();
        holder.startTransaction();
        if (a[1].trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
            holder.selectValue(a[1]);
        else
            holder.execute(a[1]);
        std::printf("gehalten\n");
        std::fflush(stdout);
        if (!still) {
            watch.open();
            while (watch
                       .selectValue("select count(*) from mon$statements where mon$state = 1 and "
                                    "mon$attachment_id <> current_connection")
                       .toInt() == 0)
                QThread::msleep(20);
            std::printf("wartet\n");
            std::fflush(stdout);
        }
        while (std::getchar() != EOF) {
        }
        holder.rollback();
        return 0;
    } catch (const data::DbError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
}
