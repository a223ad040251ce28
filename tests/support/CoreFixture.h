#pragma once
// A private copy of the schema's database, the settings store and the
// installation file of one test, and the data module on top of them.
#include "TestDatabase.h"
#include "TestSupport.h"

#include "core/core.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "platform/Folders.h"
#include "platform/Installation.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {
// Inserts a row with the given values; every other NOT NULL column without a
// default gets 0, '' or now.
inline void insertRow(data::Connection& c, const QString& table, const QVariantMap& values) {
    auto meta = data::Dataset::query(
        c,
        "select trim(rf.rdb$field_name) as name, f.rdb$field_type as typ from rdb$relation_fields rf "
        "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where rf.rdb$relation_name = :T and rf.rdb$null_flag = 1 and rf.rdb$default_source is null",
        {{"T", table.toUpper()}});
    meta->Open();
    QVariantMap v;
    for (meta->First(); !meta->Eof(); meta->Next()) {
        const int type = meta->FieldByName("TYP").AsInteger();
        const QString name = meta->FieldByName("NAME").AsString();
        v[name] = type == 14 || type == 37   ? QVariant(QString(""))
                  : type == 35 || type == 12 ? QVariant(QDateTime::currentDateTime())
                                             : QVariant(0);
    }
    for (auto it = values.begin(); it != values.end(); ++it) v[it.key().toUpper()] = it.value();
    QStringList cols, params;
    for (auto it = v.begin(); it != v.end(); ++it) {
        cols << it.key();
        params << ":" + it.key();
    }
    c.execute("insert into " + table + " (" + cols.join(", ") + ") values (" + params.join(", ") + ")", v);
}
} // namespace testsupport

class CoreDb : public ::testing::Test {
protected:
    void SetUp() override {
        // The core's dialogs, as the program registers them at start.
        RegisterCore();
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
        if (ueberServer) legeAufServer();
    }
    void TearDown() override {
        delete DM1;
        DM1 = nullptr;
        platform::setInstallationFileForTesting({});
        if (!aufServer.isEmpty()) QFile::remove(aufServer);
    }
    // Two workstations on one database: a test that sets ueberServer (in its
    // constructor) has the data module reach its database through the test
    // server when one runs (else the shared local file), and gets a second
    // workstation's connection from andereStation().
    bool ueberServer = false;
    std::unique_ptr<data::Connection> andereStation() {
        data::ConnectionParams p;
        if (aufServer.isEmpty()) {
            p.file = file;
        } else {
            const testsupport::TestServer server = testsupport::testServer();
            p = server.params(QFileInfo(aufServer).fileName());
        }
        auto c = std::make_unique<data::Connection>(p);
        c->open();
        return c;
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
    QString aufServer; // the database's file in the test server's folder

private:
    void legeAufServer() {
        const testsupport::TestServer server = testsupport::testServer();
        if (!server.available()) return;
        const QString name = testsupport::uniqueName("station");
        aufServer = QDir(server.folder).filePath(name);
        ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, aufServer));
        // The server runs as another user.
        QFile::setPermissions(aufServer, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther);
        setInstallation(platform::installation::DatabasePassword, server.password);
        setLocation(server.host, server.params(name).file);
    }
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

// A database for the lists: German number formats, the configuration, a CSV
// export folder and the shared program-data folder of this test.
class ListDb : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ZelvoConfig = new TZelvoConfig(conn());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("export")));
        ZelvoConfig->SetDatebExportPfad(dir.filePath("export"));
        platform::setCommonAppDataDirForTesting(appData.path());
    }
    void TearDown() override {
        platform::setCommonAppDataDirForTesting({});
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        QLocale::setDefault(QLocale::c());
        OpenCoreDb::TearDown();
    }
    QTemporaryDir appData;
};
