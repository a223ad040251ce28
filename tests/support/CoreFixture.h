#pragma once
// A private copy of the schema's database, the settings store and the
// installation file of one test, and the data module on top of them.
#include "TestSupport.h"

#include "core/dm.h"
#include "data/Connection.h"
#include "platform/Installation.h"
#include "platform/Settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

class CoreDb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("zelvo.fdb");
        ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        platform::setInstallationFileForTesting(dir.filePath("zelvo-installation.ini"));
        setInstallation(platform::installation::DatabasePassword, "egal");
        setInstallation(platform::installation::StartPasswordDefault, "kudrasp");
        setInstallation(platform::installation::MeytonPasswordDefault, "pq7rvz");
        setInstallation(platform::installation::MasterPassword, "meister");
        setLocation("", file);
    }
    void TearDown() override {
        delete DM1;
        DM1 = nullptr;
        platform::setInstallationFileForTesting({});
    }
    void setInstallation(const char* key, const QString& value) {
        QSettings(dir.filePath("zelvo-installation.ini"), QSettings::IniFormat).setValue(key, value);
    }
    void setLocation(const QString& server, const QString& path) {
        auto key = platform::openUserKey("Software\\Zelvo");
        key->setValue("SERVER_NAME", server);
        key->setValue("DATABASE_NAME", path);
    }
    // Work on the file before the data module exists.
    void withConnection(const std::function<void(data::Connection&)>& work) {
        data::ConnectionParams p;
        p.file = file;
        data::Connection c(p);
        c.open();
        work(c);
        c.close();
    }
    TDM1& openDm() {
        DM1 = new TDM1();
        DM1->OpenDB();
        return *DM1;
    }

    testsupport::IsolatedSettings settings;
    QTemporaryDir dir;
    QString file;
};

// The same with the data module open from the start.
class OpenCoreDb : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        openDm();
        ASSERT_TRUE(DM1->Connected());
    }
    TDM1& dm() { return *DM1; }
    data::Connection& conn() { return DM1->IBODatabase; }
    int count(const QString& sql, const QVariantMap& p = {}) { return conn().selectValue(sql, p).toInt(); }
};
