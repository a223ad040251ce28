// Helper of the data tests: a second program of ours on one local file.
//   zelvo-test-writer write <db> <tag> <count> [<host>]
//       appends <count> rows to WRITES through a dataset with a key rule,
//       each post a single-row transaction of its own; prints "retries=N".
//       With a host, over TCP (the password in ZELVO_TEST_FB_PASSWORD).
//   zelvo-test-writer second-folder <db1> <db2>
//       opens db1, then db2 from another folder: must be refused (exit 0).
//   zelvo-test-writer update <db> <lock-time-out> [hold]
//       adds 1 to N of the row with ID 1 (a lock time-out in seconds); with
//       "hold", prints "held" and keeps the change uncommitted until its
//       standard input ends, then commits.
//   zelvo-test-writer stay <db> <write|commit|rollback|close|end>
//       a program that stays on the database while another is killed. write:
//       prints "open", and after a line on its standard input adds 1 to N of
//       the row with ID 1. The others: adds 1 to it in a transaction, prints
//       "held" and, once another attachment's statement waits, "waits"; after
//       a line on its standard input commits, rolls back, closes the
//       connection or ends the engine as a program's end does. Prints "done".
//       With ZELVO_TEST_LOCK_FOLDER set: on a test process's database, in the
//       lock folder that process uses.
//   zelvo-test-writer reopen <db>
//       opens the database and closes it, prints "closed", and after a line
//       on its standard input opens it again and adds 1 to N of the row with
//       ID 1, as a program that stays opens it anew.
//   zelvo-test-writer create <db>
//       makes a new database with the table WRITES, as a program makes its
//       main database (the connection derives the lock folder from the file;
//       "write" prepares it beforehand).
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Engine.h"
#include "data/Error.h"
#include "data/Script.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    try {
        if ((a.size() == 5 || a.size() == 6) && a[1] == QLatin1String("write")) {
            data::ConnectionParams p;
            p.file = a[2];
            if (a.size() == 6) {
                p.host = a[5];
                p.password = qEnvironmentVariable("ZELVO_TEST_FB_PASSWORD");
            } else {
                data::engine::prepare(a[2]);
            }
            data::Connection conn(p);
            conn.open();
            data::Dataset ds(conn, QStringLiteral("WRITES"));
            data::KeyRule rule;
            rule.keyField = QStringLiteral("ID");
            ds.setKeyRule(rule);
            ds.setFilter(QStringLiteral("1 = 0"));
            ds.Open();
            const int count = a[4].toInt();
            int retries = 0, most = 0;
            for (int i = 1; i <= count; ++i) {
                ds.Append();
                ds.FieldByName(QStringLiteral("TAG")).SetAsString(a[3]);
                ds.FieldByName(QStringLiteral("N")).SetAsInteger(i);
                try {
                    ds.Post();
                } catch (const data::DbError& e) {
                    std::fprintf(stderr, "row %d, attempt %d: %s\n", i, ds.lastPostAttempts(),
                                 e.text().toUtf8().constData());
                    return 1;
                }
                retries += ds.lastPostAttempts() - 1;
                most = qMax(most, ds.lastPostAttempts());
            }
            std::printf("retries=%d most=%d\n", retries, most);
            return 0;
        }
        if ((a.size() == 4 || a.size() == 5) && a[1] == QLatin1String("update")) {
            const bool hold = a.size() == 5 && a[4] == QLatin1String("hold");
            data::engine::prepare(a[2]);
            data::ConnectionParams p;
            p.file = a[2];
            p.lockTimeoutSeconds = a[3].toInt();
            data::Connection conn(p);
            conn.open();
            QElapsedTimer waited;
            waited.start();
            if (hold) conn.startTransaction();
            try {
                conn.execute(QStringLiteral("UPDATE WRITES SET N = N + 1 WHERE ID = 1"));
            } catch (const data::DbError& e) {
                std::fprintf(stderr, "waited=%lld %s\n", waited.elapsed(), e.text().toUtf8().constData());
                return 1;
            }
            if (hold) {
                std::printf("held\n");
                std::fflush(stdout);
                while (std::getchar() != EOF) {
                }
                conn.commit();
            }
            std::printf("updated\n");
            return 0;
        }
        if (a.size() == 4 && a[1] == QLatin1String("stay")) {
            const QString action = a[3];
            // A test process's database: the lock folder it uses for all.
            const QString testLocks = qEnvironmentVariable("ZELVO_TEST_LOCK_FOLDER");
            if (testLocks.isEmpty())
                data::engine::prepare(a[2]);
            else
                data::engine::useLockFolderForTesting(testLocks);
            data::ConnectionParams p;
            p.file = a[2];
            data::Connection conn(p), watch(p);
            conn.open();
            auto proceed = [] {
                std::fflush(stdout);
                for (int c = std::getchar(); c != EOF && c != '\n';)
                    c = std::getchar();
            };
            const QString update = QStringLiteral("UPDATE WRITES SET N = N + 1 WHERE ID = 1");
            if (action == QLatin1String("write")) {
                std::printf("open\n");
                proceed();
                conn.execute(update);
            } else {
                conn.startTransaction();
                conn.execute(update);
                std::printf("held\n");
                std::fflush(stdout);
                watch.open();
                while (watch
                           .selectValue("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                           .toInt() == 0)
                    QThread::msleep(20);
                watch.close();
                std::printf("waits\n");
                proceed();
                if (action == QLatin1String("commit"))
                    conn.commit();
                else if (action == QLatin1String("rollback"))
                    conn.rollback();
                else if (action == QLatin1String("close"))
                    conn.close();
                else
                    data::shutDownEngine();
            }
            std::printf("done\n");
            return 0;
        }
        if (a.size() == 3 && a[1] == QLatin1String("reopen")) {
            data::engine::prepare(a[2]);
            data::ConnectionParams p;
            p.file = a[2];
            data::Connection conn(p);
            conn.open();
            conn.close();
            std::printf("closed\n");
            std::fflush(stdout);
            for (int c = std::getchar(); c != EOF && c != '\n';)
                c = std::getchar();
            conn.open();
            conn.execute(QStringLiteral("UPDATE WRITES SET N = N + 1 WHERE ID = 1"));
            std::printf("updated\n");
            return 0;
        }
        if (a.size() == 3 && a[1] == QLatin1String("create")) {
            data::ConnectionParams p;
            p.file = a[2];
            data::Connection::createDatabase(p);
            data::Connection conn(p);
            conn.open();
            data::runScript(conn, QStringLiteral("CREATE TABLE WRITES (ID INTEGER NOT NULL PRIMARY KEY, "
                                                 "TAG VARCHAR(10) NOT NULL, N INTEGER NOT NULL);"));
            std::printf("created\n");
            return 0;
        }
        if (a.size() == 4 && a[1] == QLatin1String("second-folder")) {
            data::ConnectionParams p;
            p.file = a[2];
            data::Connection one(p);
            one.open();
            p.file = a[3];
            data::Connection two(p);
            try {
                two.open();
            } catch (const data::DbError& e) {
                std::printf("refused: %s\n", e.message().toUtf8().constData());
                return 0;
            }
            std::printf("opened\n");
            return 3;
        }
    } catch (const data::DbError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
    std::fprintf(stderr, "usage: zelvo-test-writer write <db> <tag> <count> [<host>] | second-folder <db1> "
                         "<db2> | update <db> <lock-time-out> [hold] | stay <db> <action> | reopen <db> | "
                         "create <db>\n");
    return 2;
}
