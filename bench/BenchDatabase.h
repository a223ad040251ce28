#pragma once
// The data module of a benchmark on a private copy of the template database
// in dir, with the user settings kept in that folder too. Returns the open
// connection.
#include "core/dm.h"
#include "data/Connection.h"
#include "platform/Settings.h"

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
