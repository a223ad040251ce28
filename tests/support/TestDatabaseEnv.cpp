// Compiled into every test executable (an interface source of testsupport):
// before main() runs, it gives the process one engine lock folder, so that a
// test process may open databases in several temporary folders (a program
// opens one main database and derives its lock folder from it; see
// data/Engine.h). Helper processes that tests start derive theirs from the
// file, as the programs do.
#include "data/Engine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <unistd.h>

namespace {
const bool kLockFolderSet = [] {
    const QString dir = QDir::tempPath() + QStringLiteral("/zelvo-test-fblock-%1").arg(::geteuid());
    QDir().mkpath(dir);
    data::engine::useLockFolderForTesting(dir);
    return true;
}();
} // namespace
