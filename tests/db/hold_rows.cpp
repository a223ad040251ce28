// Helper of the change-script tests: another program on a database file,
// holding rows in an open transaction, as a process of its own (so that it
// shares the file's lock folder with the database tool, as programs do).
//   zelvo-test-hold <database.fdb> <statement>
// Runs the statement in a transaction and prints "gehalten"; prints "wartet"
// once another attachment's statement is running (waiting for the rows);
// rolls back and ends when its standard input closes.
#include "data/Connection.h"
#include "data/Error.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3) return 2;
    try {
        data::ConnectionParams p;
        p.file = a[1];
        data::Connection holder(p), watch(p);
        holder.open();
        holder.startTransaction();
        holder.execute(a[2]);
        std::printf("gehalten\n");
        std::fflush(stdout);
        watch.open();
        while (watch
                   .selectValue("select count(*) from mon$statements where mon$state = 1 and "
                                "mon$attachment_id <> current_connection")
                   .toInt() == 0)
            QThread::msleep(20);
        std::printf("wartet\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        holder.rollback();
        return 0;
    } catch (const data::DbError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
}
