// Compiled into every test executable (an interface source of testsupport):
// before main() runs, it gives the process the engine lock folder of the test
// run when tools/run-tests did not set one, so that a test process may open
// databases in several temporary folders (a program opens one main database
// and derives its lock folder from it; see data/Engine.h).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <unistd.h>

namespace {
const bool kLockFolderSet = [] {
    if (!qEnvironmentVariableIsSet("ZELVO_FIREBIRD_LOCK")) {
        const QString dir = QDir::tempPath() + QStringLiteral("/zelvo-test-fblock-%1").arg(::geteuid());
        QDir().mkpath(dir);
        qputenv("ZELVO_FIREBIRD_LOCK", QFile::encodeName(dir));
    }
    return true;
}();
} // namespace
