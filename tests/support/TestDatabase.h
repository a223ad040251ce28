#pragma once
// Databases for tests.
//
//   testsupport::TestDatabase db("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);");
//   data::Connection& conn = db.connection();
//
// Every TestDatabase is a fresh file in a private folder of the test run: a
// copy of the empty database the build made once (testdata/empty.fdb), with
// the given script run in it. templateDatabase() copies the database the
// build made from the full schema (db/schema.sql). testServer() tells the
// private Firebird server that tools/test-peers started for the run.
#include "data/Connection.h"

#include <QString>

#include <memory>

namespace testsupport {

class TestDatabase {
public:
    // script: SQL text, or the path of a script file; empty for no tables.
    explicit TestDatabase(const QString& script = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString file() const { return file_; }
    QString folder() const;
    data::ConnectionParams params() const;
    // A new connection of its own, opened.
    std::unique_ptr<data::Connection> connect() const;
    // The fixture's connection, opened on first use and closed with the object.
    data::Connection& connection();
    // Closes the fixture's connection (another process may then open the file).
    void close();
    // Runs more SQL (a script) in the database.
    void run(const QString& script);

private:
    QString file_;
    std::unique_ptr<data::Connection> connection_;
};

// A fresh copy of the template database in a private folder; empty when the
// build has none (no db/schema.sql).
QString templateDatabase();
// The build's template database itself (do not write to it); empty when none.
QString templateDatabaseSource();

// The private Firebird server of the test run (from tools/test-peers' env
// file): host "127.0.0.1/3051", SYSDBA password, and the folder it may open.
struct TestServer {
    QString host;
    QString password;
    QString folder;
    bool available() const { return !host.isEmpty() && !password.isEmpty() && !folder.isEmpty(); }
    // Parameters for a database file of that name in the server's folder.
    data::ConnectionParams params(const QString& fileName) const;
};
TestServer testServer();
// A file name nobody used in this run (for databases on the server).
QString uniqueName(const QString& prefix);

// A database made from a script: a local file (embedded), or one on the test
// server reached over TCP and dropped with the object. Over TCP without a
// test server it is not available().
class ScriptDatabase {
public:
    ScriptDatabase(const QString& script, bool overTcp);
    ~ScriptDatabase();
    ScriptDatabase(const ScriptDatabase&) = delete;
    ScriptDatabase& operator=(const ScriptDatabase&) = delete;

    bool available() const { return !params_.file.isEmpty(); }
    const data::ConnectionParams& params() const { return params_; }
    // A new connection of its own, opened.
    std::unique_ptr<data::Connection> connect() const;

private:
    std::unique_ptr<TestDatabase> local_;
    data::ConnectionParams params_;
    bool created_ = false;
};

} // namespace testsupport
