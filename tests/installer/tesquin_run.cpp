// Helper of the killed-update test: one run of the update installer in a
// process of its own, on the test's settings, database and package, so that
// the test can kill it half-way.
//   zelvo-test-tesquin-run <settings folder> <installation file> <package> <engine lock folder> <log>
// Prints every status line as it comes; exits 0 when the update was installed.
#include "core/datamodule/db_config.h"
#include "data/Engine.h"
#include "installer/UpdateInstaller.h"
#include "platform/Folders.h"
#include "platform/Installation.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6) return 2;
    platform::setUserSettingsRoot(a[1]);
    platform::setInstallationFileForTesting(a[2]);
    platform::setComputerNameForTesting(QStringLiteral("TESTPC"));
    data::engine::useLockFolderForTesting(a[4]);
    platform::ScriptedMessages messages;
    DbConfig = new TDbConfig;
    bool ok = false;
    {
        tesquin::TUpdateInstaller t;
        t.packageFolder = a[3];
        t.searchRoots = {};
        t.pauseMs = 1;
        t.JvLogFile.setFile(a[5]);
        // The test holds a row that a script waits for: only the kill ends that wait.
        t.IBODatabase.setLockTimeout(3600);
        t.onStatusLine = [](const QString& line) {
            std::printf("%s\n", line.toUtf8().constData());
            std::fflush(stdout);
        };
        ok = t.InstallUpdate();
    }
    delete DbConfig;
    DbConfig = nullptr;
    return ok ? 0 : 1;
}
