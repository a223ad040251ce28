// Helper of the backup tests: a program that begins the backup mode as
// "Sichern" does and is then killed before it could end it.
//   zelvo-test-backup-holder <db> <computer name>
// prints "begun" once the mode is on, then waits.
//   zelvo-test-backup-holder --copy <target>
// starts the temporary copy of a backup to target as "Sichern" does, prints
// "copying" once part of it is written, then waits.
#include "core/datamodule/BackupState.h"
#include "data/Connection.h"
#include "data/Engine.h"
#include "data/Error.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3) return 2;
    if (a[1] == QLatin1String("--copy")) {
        const QByteArray temp = QFile::encodeName(backupstate::copyFileName(a[2], ::getpid()));
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return 1;
        const QByteArray part(1 << 16, 'x');
        if (::write(fd, part.constData(), size_t(part.size())) != part.size()) return 1;
        std::printf("copying\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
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
