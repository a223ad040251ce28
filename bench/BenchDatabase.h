#pragma once
// The data module of a benchmark on a private copy of the template database
// in dir, with the user settings kept in that folder too. Returns the open
// connection.
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/tools/ToolUnit.h"
#include "data/Connection.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

inline data::Connection& OpenBenchDm(const QTemporaryDir& dir) {
    platform::setUserSettingsRoot(dir.filePath(QStringLiteral("settings")));
    const QString file = dir.filePath(QStringLiteral("zelvo.fdb"));
    if (!QFile::copy(QStringLiteral(ZELVO_TEMPLATE_DB), file)) throw std::runtime_error("no template database");
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DM1 = new TDM1();
    data::ConnectionParams p;
    p.file = file;
    DM1->IBODatabase.setParams(p);
    DM1->IBODatabase.open();
    return DM1->IBODatabase;
}

// The settings of a list benchmark: the configuration on the open connection,
// and the CSV export and shared program-data folders inside dir.
inline void OpenBenchListFolders(const QTemporaryDir& dir, data::Connection& c) {
    ZelvoConfig = new TZelvoConfig(c);
    QDir().mkpath(dir.filePath(QStringLiteral("export")));
    QDir().mkpath(dir.filePath(QStringLiteral("appdata")));
    ZelvoConfig->SetDatebExportPfad(dir.filePath(QStringLiteral("export")));
    platform::setCommonAppDataDirForTesting(dir.filePath(QStringLiteral("appdata")));
}

// A CSV export of a list as written: the file in the export folder and its
// copy in the shared program-data folder.
inline QStringList BenchCsvFiles(const QString& fileName) {
    return {ZelvoConfig->GetDatenExportPfad() + QLatin1Char('/') + fileName,
            CheckPath(GetAppDataDir()) + QStringLiteral("Zelvo/") + fileName};
}

// Ends what OpenBenchDm (and a configuration) set up, the configuration first.
inline void CloseBenchDm() {
    delete ZelvoConfig;
    ZelvoConfig = nullptr;
    delete DM1;
    DM1 = nullptr;
}
