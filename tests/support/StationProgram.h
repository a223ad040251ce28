#pragma once
// One workstation of ours in a helper program that a test starts (twice at
// once, or to kill it): the data module on the test's database and a
// competition opened as the main window opens it. Failures throw
// data::DbError.
#include "core/core.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "platform/Folders.h"
#include "platform/Installation.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QString>
#include <QThread>

#include <cstdio>
#include <exception>
#include <functional>
#include <initializer_list>

namespace testsupport {

// DM1 on the database, every base table open: on the server `host` (the
// password in ZELVO_TEST_FB_PASSWORD), without a host the local file.
inline void stationOeffnen(const QString& host, const QString& file) {
    DM1 = new TDM1();
    data::ConnectionParams p;
    p.host = host;
    p.file = file;
    if (!host.isEmpty()) p.password = qEnvironmentVariable("ZELVO_TEST_FB_PASSWORD");
    DM1->IBODatabase.setParams(p);
    DM1->IBODatabase.open();
    for (data::Dataset* d : DM1->BaseTables())
        d->Open();
}

// The competition current and opened as the main window opens it, the
// given tables read (opened where closed).
inline void bewerbOeffnen(int bewerbId, std::initializer_list<data::Dataset*> tables) {
    TDM1& dm = *DM1;
    dm.TBewerb.Refresh();
    if (!dm.TBewerb.Locate("BEWERB_ID", bewerbId))
        throw data::DbError(QStringLiteral("kein Bewerb %1").arg(bewerbId));
    dm.OpenBewerb(bewerbId);
    dm.SetStandardFilter();
    dm.SetStandardIndex();
    for (data::Dataset* d : tables) {
        if (!d->Active()) d->Open();
        d->Refresh();
    }
}

// The signs a station program and its test give each other in the work
// folder: a file there whole as soon as it exists.
inline void stationZeichen(const QDir& work, const QString& name, const QByteArray& bytes = {}) {
    QFile f(work.filePath(name + ".tmp"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw data::DbError("kann " + name + " nicht schreiben");
    f.write(bytes);
    f.close();
    if (!f.rename(work.filePath(name))) throw data::DbError("kann " + name + " nicht anlegen");
}

// The test's sign, waited for as a user waits: nothing of the program runs
// in between. A limit only a hang reaches. Its text.
inline QString stationWarten(const QDir& work, const QString& name) {
    QDeadlineTimer limit(120000);
    const QString path = work.filePath(name);
    while (!QFile::exists(path)) {
        if (limit.hasExpired()) throw data::DbError("kein Zeichen " + name);
        QThread::usleep(100);
    }
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The station as the program starts it: its settings in the folder
// <work>/<station>, the computer name, the installation file, the core's
// dialogs, the data module on the database, the configuration and the shot
// data, no scoring machine.
inline void stationStarten(const QDir& work, const QString& station, const QString& host, const QString& file) {
    platform::setUserSettingsRoot(work.filePath(station));
    platform::setComputerNameForTesting(station);
    platform::setInstallationFileForTesting(work.filePath(station + "-installation.ini"));
    RegisterCore();
    stationOeffnen(host, file);
    ZelvoConfig = new TZelvoConfig(DM1->IBODatabase);
    InitSchussDaten(schuesse);
    VonMaschine = false;
    DoSenden = false;
}

inline void stationBeenden() {
    delete ZelvoConfig;
    ZelvoConfig = nullptr;
    delete DM1;
    DM1 = nullptr;
}

// The main function of a station program: offscreen, German numbers, the
// arguments checked (<host> <db> <work folder> <name> and then its own), the
// station started, run and ended. A failure goes to stderr with exit code 1.
inline int stationProgramm(int argc, char** argv, int arguments, const char* usage,
                           const std::function<void(const QStringList&)>& run) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList a = app.arguments();
    if (a.size() != arguments + 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    try {
        stationStarten(QDir(a[3]), a[4], a[1], a[2]);
        run(a);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", a[4].toUtf8().constData(), data::errorText(e).toUtf8().constData());
        return 1;
    }
    stationBeenden();
    return 0;
}

} // namespace testsupport
