/*
 * Provides tests with databases, either as local files in fresh folders or on a server named by
 * environment variables. A local file starts as a copy of a prebuilt empty database, or is created
 * when there is none. Scripts pass through one helper that accepts SQL text or a file path, then
 * run on an open connection. The local variant of ScriptDatabase hands all of this to a
 * TestDatabase it owns, while the TCP variant creates its database and drops it itself.
 */
#include "TestDatabase.h"

#include "TestSupport.h"

#include "data/Error.h"
#include "data/Script.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace testsupport {
namespace {

QString testdata() {
    return QStringLiteral(ZELVO_TESTDATA_DIR);
}

// The counter yields its old value, so adding 1 names the folders db-1, db-2 and so on; it is
// atomic, so threads never share a number.
QString newFolder() {
    static QAtomicInt counter;
    const QString dir = runDir() + QStringLiteral("/db-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    QDir().mkpath(dir);
    return dir;
}

// Only a single line ending in .sql, in any case, that names an existing file counts as a path;
// everything else comes back unchanged as SQL.
QString scriptText(const QString& script) {
    const QString t = script.trimmed();
    if (!t.isEmpty() && !t.contains(QLatin1Char('\n')) &&
        t.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive) && QFileInfo::exists(t)) {
        QFile f(t);
        if (!f.open(QIODevice::ReadOnly))
            throw data::DbError(QStringLiteral("Skript %1 nicht lesbar").arg(t));
        return QString::fromUtf8(f.readAll());
    }
    return script;
}

// QFile::copy refuses an existing target and carries over the source's permissions, so write
// access is set afterwards in case the source is read-only.
void copyInto(const QString& source, const QString& target) {
    if (!QFile::copy(source, target))
        throw data::DbError(QStringLiteral("Kopie von %1 nach %2 misslungen").arg(source, target));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::WriteGroup);
}

} // namespace

TestDatabase::TestDatabase(const QString& script) {
    file_ = newFolder() + QStringLiteral("/test.fdb");
    const QString empty = testdata() + QStringLiteral("/empty.fdb");
    if (QFileInfo::exists(empty)) {
        copyInto(empty, file_);
    } else {
        data::ConnectionParams p;
        p.file = file_;
        data::Connection::createDatabase(p);
    }
    // Running a script opens the fixture's connection, which stays open until close() or
    // destruction; a blank script leaves it unopened.
    if (!script.trimmed().isEmpty()) run(script);
}

TestDatabase::~TestDatabase() {
    if (connection_) connection_->close();
}

QString TestDatabase::folder() const {
    return QFileInfo(file_).absolutePath();
}

data::ConnectionParams TestDatabase::params() const {
    data::ConnectionParams p;
    p.file = file_;
    return p;
}

std::unique_ptr<data::Connection> TestDatabase::connect() const {
    auto c = std::make_unique<data::Connection>(params());
    c->open();
    return c;
}

data::Connection& TestDatabase::connection() {
    if (!connection_) connection_ = connect();
    return *connection_;
}

// References obtained from connection() dangle after this; the next call there opens a new
// connection.
void TestDatabase::close() {
    if (connection_) connection_->close();
    connection_.reset();
}

void TestDatabase::run(const QString& script) {
    data::runScript(connection(), scriptText(script));
}

QString templateDatabaseSource() {
    const QString t = testdata() + QStringLiteral("/template.fdb");
    return QFileInfo::exists(t) ? t : QString();
}

QString templateDatabase() {
    const QString source = templateDatabaseSource();
    if (source.isEmpty()) return {};
    const QString target = newFolder() + QStringLiteral("/zelvo.fdb");
    copyInto(source, target);
    return target;
}

data::ConnectionParams TestServer::params(const QString& fileName) const {
    data::ConnectionParams p;
    p.host = host;
    p.password = password;
    p.file = folder + QLatin1Char('/') + fileName;
    return p;
}

TestServer testServer() {
    TestServer s;
    s.host = qEnvironmentVariable("ZELVO_TEST_FB_HOST");
    s.password = qEnvironmentVariable("ZELVO_TEST_FB_PASSWORD");
    s.folder = qEnvironmentVariable("ZELVO_TEST_FB_DIR");
    return s;
}

ScriptDatabase::ScriptDatabase(const QString& script, bool overTcp) {
    if (!overTcp) {
        local_ = std::make_unique<TestDatabase>(script);
        params_ = local_->params();
        return;
    }
    const TestServer server = testServer();
    // params_.file stays empty here, which is what makes available() false.
    if (!server.available()) return;
    params_ = server.params(uniqueName(QStringLiteral("tcp")));
    data::Connection::createDatabase(params_);
    // Set only once creation succeeded, so the destructor drops nothing for a local or unavailable
    // database.
    created_ = true;
    data::Connection c(params_);
    c.open();
    data::runScript(c, scriptText(script));
}

ScriptDatabase::~ScriptDatabase() {
    if (!created_) return;
    // An exception leaving a destructor would terminate the test process.
    try {
        data::Connection c(params_);
        c.open();
        c.dropDatabase();
    } catch (const data::DbError&) {
        // Left in the server's folder, which the test run removes.
    }
}

std::unique_ptr<data::Connection> ScriptDatabase::connect() const {
    auto c = std::make_unique<data::Connection>(params_);
    c->open();
    return c;
}

// The process id separates test programs sharing the server's folder, the counter the calls within
// one: tcp-4711-1.fdb, then tcp-4711-2.fdb.
QString uniqueName(const QString& prefix) {
    static QAtomicInt counter;
    return QStringLiteral("%1-%2-%3.fdb").arg(prefix).arg(::getpid()).arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace testsupport
