// Helper of the backup tests: a program that begins the backup mode as
// "Sichern" does and is then killed before it could end it.
//   zelvo-test-backup-holder <db> <computer name>
// prints "begun" once the mode is on, then waits.
#include "core/datamodule/BackupState.h"
#include "data/Connection.h"
#include "data/Engine.h"
#include "data/Error.h"
#include "platform/Folders.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3) return 2;
    try {
        platform::setComputerNameForTesting(a[2]);
        data::engine::prepare(a[1]);
        data::ConnectionParams p;
        p.file = a[1];
        data::Connection conn(p);
        conn.open();
        backupstate::begin(conn);
        std::printf("begun\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    } catch (const data::DbError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
}
