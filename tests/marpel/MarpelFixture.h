#pragma once
// A private copy of Marpel's template database named by the setting
// DATABASE, a private settings store, program folder and installation file,
// German number formats, and the data module on top.
#include "TestSupport.h"

#include "core/datamodule/global.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "marpel/config.h"
#include "marpel/dm.h"
#include "platform/Folders.h"
#include "platform/Installation.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

class MarpelDb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        platform::setProgramDirForTesting(dir.path() + "/");
        platform::setInstallationFileForTesting(dir.filePath("zelvo-installation.ini"));
        QSettings(dir.filePath("zelvo-installation.ini"), QSettings::IniFormat)
            .setValue(platform::installation::DatabasePassword, "egal");
        file = dir.filePath("marpel.fdb");
        ASSERT_TRUE(QFile::copy(ZELVO_MARPEL_TEMPLATE_DB, file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        store("DATABASE", file);
        marpel::cfg_rec = {};
        marpel::LoadConfig();
        InitSchussDaten(schuesse);
    }
    void TearDown() override {
        delete marpel::DM1;
        marpel::DM1 = nullptr;
        platform::setInstallationFileForTesting({});
        platform::setProgramDirForTesting({});
        QLocale::setDefault(QLocale::c());
    }
    void store(const char* name, const QString& value) {
        platform::openUserKey(marpel::kConfigKey)->setValue(name, value);
    }
    marpel::TDM1& openDm() {
        marpel::DM1 = new marpel::TDM1();
        marpel::DM1->OpenDB(marpel::cfg_rec.database);
        return *marpel::DM1;
    }
    data::Dataset& serien() { return marpel::DM1->TSerien; }
    data::Dataset& typen() { return marpel::DM1->TScheibenTypen; }
    data::Field& f(const QString& name) { return serien().FieldByName(name); }
    // A value of row 1 as the file holds it, read by a connection of its own.
    QVariant stored(const QString& column) {
        data::ConnectionParams p;
        p.file = file;
        data::Connection c(p);
        c.open();
        return c.selectValue("select " + column + " from serien where serien_nr = 1");
    }

    testsupport::IsolatedSettings settings;
    platform::ScriptedMessages messages;
    QTemporaryDir dir;
    QString file;
};
