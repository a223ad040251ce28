/*
 * Owns one Firebird attachment and runs SQL through it. open builds the parameter block and
 * attaches; a command then takes its prepared statement from a small cache, binds the values and
 * runs inside a TxScope, which joins the explicit transaction or starts and ends one of its own.
 * Statements and datasets register here by plain pointer, so that close, DDL and rollback can
 * reach them. A set of all connections, guarded by a mutex, lets shutDownEngine close them before
 * the engine stops. Engine errors leave as DbError, except in the clean-up paths, which swallow
 * them.
 */
#include "data/Connection.h"

#include "data/Dataset.h"
#include "data/Engine.h"
#include "data/FbApi.h"
#include "data/LockWait.h"
#include "data/Schema.h"
#include "data/Statement.h"

#include <QFile>
#include <QMutex>
#include <QSet>

#include <ibase.h>

#include <algorithm>

using namespace Firebird;

namespace data {
namespace {
// Upper bound of the statement cache: adding a 65th text drops the entry at the front, the one
// unused for longest.
constexpr std::size_t kCacheSize = 64;
// How long the engine's shutdown may wait for its work to end.
constexpr unsigned kShutdownMs = 5000;

// Returned by value: in calls such as insertString(..., bytesOf(x).constData()) the temporary
// lives until the call has returned, so the pointer is valid just that long and must not be kept.
QByteArray bytesOf(const QString& s) {
    return s.toUtf8();
}

// Shared by open and createDatabase, so that a file is created under the same settings it is
// opened with. An insert that fails raises FbException; the builder stays the caller's to dispose.
void insertCommon(IXpbBuilder* b, ThrowStatusWrapper* st, const ConnectionParams& p) {
    b->insertString(st, isc_dpb_user_name,
                    bytesOf(p.user.isEmpty() ? QStringLiteral("sysdba") : p.user).constData());
    // An empty password leaves the item out of the block altogether instead of sending an empty
    // one.
    if (!p.password.isEmpty()) b->insertString(st, isc_dpb_password, bytesOf(p.password).constData());
    b->insertString(st, isc_dpb_lc_ctype, "UTF8");
    b->insertInt(st, isc_dpb_sql_dialect, 3);
    b->insertInt(st, isc_dpb_force_write, 1);
    // File names travel as UTF-8 whatever the process's locale is.
    b->insertTag(st, isc_dpb_utf8_filename);
    if (!p.databaseTriggers) b->insertInt(st, isc_dpb_no_db_triggers, 1);
    // A local file goes to the engine in this process only, never through
    // the network client. The programs that share it on this computer share
    // one lock table, and the engine looks for a program that was killed (a
    // crash, kill -9) only when a wait on one of its locks has lasted
    // DeadlockTimeout: until then every program that needs a page or a row
    // the killed one held stands still. A second, not the engine's ten;
    // deadlocks among live programs it finds at once either way.
    if (p.host.isEmpty()) b->insertString(st, isc_dpb_config, "Providers = Engine12\nDeadlockTimeout = 1");
}
// Every connection object of the process, open or not.
QMutex& everyConnectionMutex() {
    // Built at first use, so a Connection with static storage can register whatever the order of
    // initialisation. It is also complete before that Connection is, and therefore destroyed after
    // it.
    static QMutex m;
    return m;
}
// Hold everyConnectionMutex for every access; the set has no locking of its own.
QSet<Connection*>& everyConnection() {
    static QSet<Connection*> all;
    return all;
}

// The engine reads every name with a colon as "server:file", also with only
// its local engine: such a local name is refused with a clear message before
// it could reach a server.
void checkLocalName(const ConnectionParams& p) {
    // With an empty host "a:b.fdb" is refused. With a host the name may hold colons, as
    // connectString puts one between host and file anyway.
    if (p.host.isEmpty() && p.file.contains(QLatin1Char(':')))
        throw DbError(QStringLiteral("Der Name der lokalen Datenbank %1 enthält einen Doppelpunkt; "
                                     "die Datenbank kann unter diesem Namen nicht verwendet werden.")
                          .arg(p.file));
}
} // namespace

Connection::Connection() {
    QMutexLocker lock(&everyConnectionMutex());
    everyConnection().insert(this);
}

// Delegates first, so the object is already in the set of all connections when the parameters
// arrive.
Connection::Connection(ConnectionParams params) : Connection() {
    params_ = std::move(params);
}

// close returns at once when there is no attachment, so the statements are released here as well.
// For a connection still open they are released twice, which Statement::release has to allow.
Connection::~Connection() {
    close();
    for (Statement* s : statements_)
        s->release();
    QMutexLocker lock(&everyConnectionMutex());
    everyConnection().remove(this);
}

// Works on a copy of the set so that the mutex is not held during close: it is not recursive, and
// a Connection made or destroyed from there would block on it. The copied pointers must stay valid
// until the loop has passed them.
void shutDownEngine() {
    QList<Connection*> all;
    {
        QMutexLocker lock(&everyConnectionMutex());
        all = everyConnection().values();
    }
    for (Connection* c : all)
        c->close();
    if (!engine::clientInUse()) return;
    // The engine's own threads end here, in the process as it stands, not
    // from the exit handlers once the libraries are half taken down.
    fb_shutdown(kShutdownMs, fb_shutrsn_app_stopped);
}

// close and databaseName read params_ again later. Were the host changed while open, close would
// judge isLocal by the new value and pair its engine calls wrongly.
void Connection::setParams(ConnectionParams params) {
    if (isOpen())
        throw DbError(
            QStringLiteral("Die Verbindungsdaten können nur bei geschlossener Datenbank geändert werden."));
    params_ = std::move(params);
}

QString Connection::databaseName() const {
    return params_.host.isEmpty() ? params_.file : params_.host + QLatin1Char(':') + params_.file;
}

// Allowed while open, unlike setParams: the value is read when a transaction's parameter block is
// built, so a running transaction keeps the time-out it started with.
void Connection::setLockTimeout(int seconds) {
    params_.lockTimeoutSeconds = seconds;
}

// Host "srv" and file "/d/a.fdb" give "srv:/d/a.fdb". The bytes are UTF-8 to match the
// isc_dpb_utf8_filename tag set in insertCommon.
QByteArray Connection::connectString(const ConnectionParams& p) {
    if (p.host.isEmpty()) return p.file.toUtf8();
    return (p.host + QLatin1Char(':') + p.file).toUtf8();
}

// Does nothing when already open. On failure the builder is disposed, attachment_ stays null and
// generation_ is unchanged, so the call can simply be repeated.
void Connection::open() {
    if (isOpen()) return;
    if (params_.file.isEmpty()) throw DbError(QStringLiteral("Es ist keine Datenbankdatei angegeben."));
    checkLocalName(params_);
    // Has to come before the first use of fb::util or fb::provider. An empty path stands for a
    // file on a server.
    engine::beforeClientCall(isLocal() ? params_.file : QString(), params_.mainDatabase);
    fb::Status st;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        insertCommon(dpb, &st, params_);
        const QByteArray target = connectString(params_);
        attachment_ = fb::provider()->attachDatabase(&st, target.constData(), dpb->getBufferLength(&st),
                                                     dpb->getBuffer(&st));
        dpb->dispose();
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        attachment_ = nullptr;
        if (isLocal()) engine::afterClientCall();
        throw fb::toError(e, QStringLiteral("Verbindung zu %1").arg(databaseName()));
    }
    if (isLocal()) engine::afterClientCall();
    // Raised at every open and every close: open, close, open gives 1, 2, 3. A number remembered
    // from an earlier attachment therefore never matches a later one.
    ++generation_;
    lost_ = false;
}

// The order matters: statements and the transaction belong to the attachment and go first, then
// the attachment, then the schema read through it. The next open starts with an empty cache and
// reads the schema afresh.
void Connection::close() {
    if (!attachment_) return;
    releaseStatementsAndTransaction();
    fb::Status st;
    writers_.clear();
    try {
        attachment_->detach(&st);
    } catch (const FbException&) {
        // A detach that fails, for instance on a broken link, must not keep the object: the
        // reference is given up instead and the connection counts as closed.
        attachment_->release();
    }
    attachment_ = nullptr;
    if (isLocal()) engine::afterClientCall();
    schema_.reset();
    ++generation_;
}

// Frees every prepared statement and rolls a running transaction back, before the attachment goes.
void Connection::releaseStatementsAndTransaction() {
    for (Statement* s : statements_)
        s->release();
    // Cleared after the loop, because destroying a Statement may unregister it and so change the
    // list being walked. A statement somebody else still holds survives, but released.
    cache_.clear();
    if (!explicit_) return;
    fb::Status st;
    try {
        explicit_->rollback(&st);
    } catch (const FbException&) {
        explicit_->release();
    }
    explicit_ = nullptr;
}

void Connection::checkOpen() const {
    if (!attachment_) throw DbError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
}

// Builds the parameter block as plain bytes. A positive argument wins over the connection's
// time-out, and the result is at least one second: 3 with 10 set gives 3, 0 with 10 gives 10, 0
// with 0 gives 1.
QByteArray Connection::transactionParameters(bool waitForPending, int lockTimeoutSeconds) const {
    fb::Status st;
    IXpbBuilder* tpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&st, isc_tpb_read_committed);
    tpb->insertTag(&st, waitForPending ? isc_tpb_no_rec_version : isc_tpb_rec_version);
    tpb->insertTag(&st, isc_tpb_write);
    tpb->insertTag(&st, isc_tpb_wait);
    tpb->insertInt(&st, isc_tpb_lock_timeout,
                   qMax(1, lockTimeoutSeconds > 0 ? lockTimeoutSeconds : params_.lockTimeoutSeconds));
    // Copies the bytes, since the buffer belongs to the builder and goes with dispose.
    QByteArray out(reinterpret_cast<const char*>(tpb->getBuffer(&st)), int(tpb->getBufferLength(&st)));
    tpb->dispose();
    return out;
}

// The caller owns the transaction returned and must commit, roll back or release it.
// startTransaction keeps it in explicit_, TxScope in tx_.
ITransaction* Connection::startInternalTransaction(bool waitForPending, int lockTimeoutSeconds) {
    checkOpen();
    const QByteArray tpb = transactionParameters(waitForPending, lockTimeoutSeconds);
    fb::Status st;
    try {
        return attachment_->startTransaction(&st, unsigned(tpb.size()),
                                             reinterpret_cast<const unsigned char*>(tpb.constData()));
    } catch (const FbException& e) {
        const DbError err = fb::toError(e);
        noteError(err);
        throw err;
    }
}

void Connection::startTransaction() {
    if (explicit_) return; // a nested start joins the running transaction
    explicit_ = startInternalTransaction();
    // Only reached when the start succeeded; the new transaction begins with no dataset marked as
    // having written.
    writers_.clear();
}

void Connection::commit() {
    if (!explicit_) return;
    fb::Status st;
    try {
        explicit_->commit(&st);
    } catch (const FbException& e) {
        const DbError err = fb::toError(e, QStringLiteral("COMMIT"));
        noteError(err);
        // Normally a failed commit leaves the transaction and writers_ in place, so the caller can
        // try again or roll back and have the datasets read again. With the connection lost
        // neither is possible, so the handle is dropped.
        if (err.isConnectionLost()) {
            explicit_->release();
            explicit_ = nullptr;
        }
        throw err;
    }
    explicit_ = nullptr;
    writers_.clear();
}

void Connection::rollback() {
    if (!explicit_) return;
    fb::Status st;
    try {
        explicit_->rollback(&st);
    } catch (const FbException&) {
        explicit_->release();
    }
    // Cleared before the datasets are told, so that whatever they read in response no longer runs
    // in the dead transaction.
    explicit_ = nullptr;
    // Datasets that wrote in the transaction show rows that are gone now.
    const QList<Dataset*> writers = writers_;
    writers_.clear();
    for (Dataset* d : writers) {
        if (!datasets_.contains(d)) continue;
        try {
            d->connectionRolledBack();
        } catch (...) {
            // The guard never raises; the dataset keeps what it showed.
        }
    }
}

// Answers true whenever the table is not known: empty name, no schema yet, or table not loaded.
// That costs a needless re-read at worst, while a wrong false would let a dataset trust a stale
// row.
bool Connection::writeCarriesOn(const QString& upperTable) const {
    const TableInfo* t = upperTable.isEmpty() || !schema_ ? nullptr : schema_->loadedTable(upperTable);
    return !t || t->carriesWritesOn();
}

// Either counter raises writeCount. With 1 for every table and 2 for A, writeCount(A) is 3; a
// write that carries on makes it 4 and raises the count of all other tables by one too.
void Connection::noteWrite(const QString& upperTable) {
    if (writeCarriesOn(upperTable))
        ++anyWrites_;
    else
        ++tableWrites_[upperTable];
}

void Connection::registerStatement(Statement* s) {
    statements_.append(s);
}
void Connection::unregisterStatement(Statement* s) {
    statements_.removeAll(s);
}
void Connection::registerDataset(Dataset* d) {
    datasets_.append(d);
}
void Connection::unregisterDataset(Dataset* d) {
    datasets_.removeAll(d);
    writers_.removeAll(d);
}
// Each dataset is listed once, so a rollback notifies it once however many rows it wrote. Outside
// an explicit transaction there is nothing to take back later.
void Connection::noteDatasetWrite(Dataset* d) {
    if (explicit_ && !writers_.contains(d)) writers_.append(d);
}

void Connection::noteError(const DbError& e) {
    if (e.isConnectionLost()) lost_ = true;
}

// Texts are compared exactly, so another spacing or case gets its own entry. A hit is moved to the
// back by splice, which relinks the node without copying it. A statement dropped from the front
// lives on while a caller holds its pointer.
std::shared_ptr<Statement> Connection::sharedStatement(const QString& sql) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == sql) {
            auto s = it->second;
            cache_.splice(cache_.end(), cache_, it);
            return s;
        }
    }
    auto s = std::make_shared<Statement>(*this, sql);
    cache_.emplace_back(sql, s);
    while (cache_.size() > kCacheSize)
        cache_.pop_front();
    return s;
}

std::shared_ptr<Statement> Connection::boundStatement(const QString& sql, const QVariantMap& params) {
    checkOpen();
    auto s = sharedStatement(sql);
    // The statement is shared by all callers with the same text, so values from the previous use
    // have to go first.
    s->clearBindings();
    s->bindAll(params);
    return s;
}

qint64 Connection::execute(const QString& sql, const QVariantMap& params) {
    return run(sql, params, false);
}

qint64 Connection::executeForUser(const QString& sql, const QVariantMap& params) {
    return run(sql, params, true);
}

// The statement is declared before the scope and so outlives it: on an exception the transaction
// is rolled back while the statement still exists.
qint64 Connection::run(const QString& sql, const QVariantMap& params, bool inTries) {
    auto s = boundStatement(sql, params);
    TxScope tx(*this);
    qint64 n = 0;
    if (s->isDdl(tx.get())) {
        // Prepared statements of this attachment keep their tables in use;
        // the shared ones are not needed by anybody now, nor those the
        // datasets keep for their posts (prepared again at the next one).
        for (Dataset* d : datasets_)
            d->releaseStatements();
        for (auto it = cache_.begin(); it != cache_.end();) {
            // A use count of 1 means only the cache holds the statement. Those in use elsewhere
            // stay, and so does s, which is about to run.
            if (it->second != s && it->second.use_count() == 1) {
                it->second->release();
                it = cache_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (s->isSelect(tx.get())) {
        s->openCursor(tx.get());
        // Fetches to the end so that a selectable procedure does all its work; the count returned
        // stays 0.
        while (s->fetch()) {
        }
    } else {
        n = inTries ? executeWaiting(*s, tx.get()) : s->execute(tx.get());
    }
    if (s->isDdl(tx.get())) schemaChanged();
    tx.commit();
    return n;
}

// The second transaction is independent of the explicit one. A row the explicit transaction has
// changed cannot be written here: the call would wait for a transaction that cannot end meanwhile,
// until the lock time-out.
qint64 Connection::executeApart(const QString& sql, const QVariantMap& params) {
    auto s = boundStatement(sql, params);
    TxScope tx(*this, true);
    const qint64 n = s->execute(tx.get());
    tx.commit();
    return n;
}

QVariant Connection::selectValue(const QString& sql, const QVariantMap& params) {
    return firstRow(sql, params, 1).value(0);
}

QVariantList Connection::selectRow(const QString& sql, const QVariantMap& params) {
    return firstRow(sql, params, -1);
}

// Values are copied into the row before the cursor closes and the transaction ends. With 5 result
// columns, columns = 1 takes one and -1 takes five.
QVariantList Connection::firstRow(const QString& sql, const QVariantMap& params, int columns) {
    auto s = boundStatement(sql, params);
    TxScope tx(*this);
    QVariantList row;
    auto take = [&] {
        const int n = columns < 0 ? s->columnCount(tx.get()) : std::min(columns, s->columnCount(tx.get()));
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(s->value(i));
    };
    if (s->isSelect(tx.get())) {
        s->openCursor(tx.get());
        if (s->fetch()) {
            take();
            s->closeCursor();
        }
    } else {
        // A statement that is no SELECT may still give one row, such as EXECUTE PROCEDURE or
        // RETURNING; without output columns the row stays empty.
        s->execute(tx.get());
        take();
    }
    tx.commit();
    return row;
}

Schema& Connection::schema() {
    checkOpen();
    if (!schema_) schema_ = std::make_unique<Schema>(*this);
    return *schema_;
}

// The object is kept and only invalidated, so references handed out by schema() stay valid until
// the connection closes.
void Connection::schemaChanged() {
    if (schema_) schema_->invalidate();
}

void Connection::createDatabase(const ConnectionParams& params, const CreateOptions& options) {
    if (params.file.isEmpty()) throw DbError(QStringLiteral("Es ist keine Datenbankdatei angegeben."));
    checkLocalName(params);
    engine::beforeClientCall(params.host.isEmpty() ? params.file : QString(), params.mainDatabase);
    fb::Status st;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        insertCommon(dpb, &st, params);
        dpb->insertInt(&st, isc_dpb_page_size, options.pageSize);
        dpb->insertString(&st, isc_dpb_set_db_charset, options.charset.toUtf8().constData());
        const QByteArray target = connectString(params);
        IAttachment* att = fb::provider()->createDatabase(&st, target.constData(), dpb->getBufferLength(&st),
                                                          dpb->getBuffer(&st));
        dpb->dispose();
        // The detach below can still throw; without this the handler would dispose the builder a
        // second time.
        dpb = nullptr;
        att->detach(&st);
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        if (params.host.isEmpty()) engine::afterClientCall();
        const QString where =
            params.host.isEmpty() ? params.file : params.host + QLatin1Char(':') + params.file;
        throw fb::toError(e, QStringLiteral("Anlegen von %1").arg(where));
    }
    if (params.host.isEmpty()) engine::afterClientCall();
}

// When the drop fails the connection stays open, but its statements are released and a running
// transaction has been rolled back already.
void Connection::dropDatabase() {
    checkOpen();
    releaseStatementsAndTransaction();
    fb::Status st;
    try {
        attachment_->dropDatabase(&st);
    } catch (const FbException& e) {
        throw fb::toError(e, QStringLiteral("Löschen von %1").arg(databaseName()));
    }
    attachment_ = nullptr;
    schema_.reset();
    ++generation_;
}

// ---- TxScope ----

TxScope::TxScope(Connection& connection, bool apart) : connection_(connection) {
    connection_.checkOpen();
    if (!apart) tx_ = connection_.explicitTransaction();
    if (!tx_) {
        tx_ = connection_.startInternalTransaction();
        own_ = true;
    }
}

// Rolls back when commit was not reached or failed. It may run while an exception is under way, so
// errors of the rollback are swallowed.
TxScope::~TxScope() {
    if (own_ && tx_) {
        fb::Status st;
        try {
            tx_->rollback(&st);
        } catch (const FbException&) {
            tx_->release();
        }
    }
}

void TxScope::commit() {
    if (!own_ || !tx_) return;
    fb::Status st;
    try {
        beforeEngineCall();
        tx_->commit(&st);
        // Tells the destructor there is nothing left to roll back. When the commit throws, tx_
        // stays set and the destructor ends the transaction.
        tx_ = nullptr;
        engineAnswered();
    } catch (const FbException& e) {
        const DbError err = fb::toError(e, QStringLiteral("COMMIT"));
        connection_.noteError(err);
        throw err;
    }
}

} // namespace data
