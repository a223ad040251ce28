// Helper of the killed-update test: one run of the online update's
// installation routine in a process of its own, so that the test can kill it
// while the files are put in place.
//   zelvo-test-tamsorn-run <settings file>
// The settings file names the servers, the key, the installation, the shared
// data folder, the temp folder (the test's) and the step to stop at ("vorbereitet" or "ersetzt"). At the
// first file of that step the helper prints "HALT <target>" and waits for
// the kill.
#include "exchange/TamsornTools.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QSettings>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 2) return 2;
    const QSettings ini(a[1], QSettings::IniFormat);
    platform::setCommonAppDataDirForTesting(ini.value("appData").toString());
    platform::setTempDirForTesting(ini.value("temp").toString());
    platform::ScriptedMessages messages;
    exchange::TTamsorn t;
    t.server.ftpHost = ini.value("ftpHost").toString();
    t.server.ftpPort = quint16(ini.value("ftpPort").toUInt());
    t.server.ftpUser = ini.value("ftpUser").toString();
    t.server.ftpPassword = ini.value("ftpPassword").toString();
    t.server.httpBase = ini.value("httpBase").toString();
    t.server.publicKey = ini.value("publicKey").toString();
    t.programFolder = ini.value("program").toString();
    t.pauseMs = 1;
    const QString halt = ini.value("halt").toString();
    t.replaceHook = [&](const QString& phase, const QString& target) {
        if (phase != halt) return;
        std::printf("HALT %s\n", target.toUtf8().constData());
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    };
    exchange::UpdateLog log(ini.value("log").toString());
    return t.RunTamsorn(nullptr, nullptr, t.programFolder, &log) ? 0 : 1;
}
