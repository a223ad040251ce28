/*
 * Keeps the database location in memory between a read at construction and a write at destruction.
 * SetDatabaseName changes memory only; SetUpdate and the destructor store all three values
 * together, a changed location included.
 */
#include "core/datamodule/db_config.h"

#include "core/tools/ToolUnit.h"
#include "platform/Settings.h"

TDbConfig* DbConfig = nullptr;

namespace {
const char* const kKey = "Software\\Zelvo";
}

TDbConfig::TDbConfig() {
    read_at_start = ReadConfig();
    // ReadConfig has just loaded the stored flag. Cleared here, RunUpdate stays false until
    // SetUpdate or another ReadConfig, and the destructor stores "0".
    do_update = false;
}

TDbConfig::~TDbConfig() { WriteConfig(); }

QString TDbConfig::DefaultDatabaseFile() { return GetHomeDir() + "daten/zelvo.fdb"; }

bool TDbConfig::ReadConfig() {
    auto key = platform::openUserKey(kKey);
    server_name = key->value("SERVER_NAME", QString()).toString();
    database_name = key->value("DATABASE_NAME", DefaultDatabaseFile()).toString();
    bool ok = false;
    const int update = key->value("UPDATE", "0").toString().trimmed().toInt(&ok);
    // Text that is no number counts as off.
    do_update = ok && update != 0;
    return key->status() == QSettings::NoError;
}

bool TDbConfig::WriteConfig() {
    auto key = platform::openUserKey(kKey);
    key->setValue("SERVER_NAME", server_name);
    key->setValue("DATABASE_NAME", database_name);
    key->setValue("UPDATE", do_update ? "1" : "0");
    key->sync();
    return key->status() == QSettings::NoError;
}

QString TDbConfig::GetDatabaseName() const {
    // Server "srv" and file "/d/z.fdb" give "srv:/d/z.fdb".
    return server_name.isEmpty() ? database_name : server_name + ":" + database_name;
}

void TDbConfig::SetDatabaseName(const QString& serverName, const QString& databaseName) {
    server_name = serverName;
    database_name = databaseName;
}

void TDbConfig::SetUpdate(bool update) {
    do_update = update;
    WriteConfig();
}
