#pragma once
// One attachment to a Firebird database through the engine's own C++
// interface, with its one read-committed transaction.
//
// - Host and file are two values: an empty host opens the local file through
//   the embedded engine in its shared mode (see Engine.h); otherwise the file
//   is opened on that server over TCP/IP (the host may carry a port:
//   "host/port").
// - Every connect's parameter block holds user "sysdba" (unless changed), the
//   caller's password (never logged or shown), UTF8 and SQL dialect 3, and
//   forced writes.
// - Transactions are read committed (record version) and wait for a row lock
//   at most lockTimeoutSeconds, then fail with the engine's conflict message.
// - startTransaction/commit/rollback act only when the state allows: a nested
//   start joins the running transaction, commit or rollback without one do
//   nothing. Outside an explicit transaction every statement runs in a short
//   transaction of its own that commits by itself.
// - Errors are DbError with the engine's message.
#include "data/Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <list>
#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

namespace data {

class Schema;
class Statement;
class Dataset;

struct ConnectionParams {
    QString host; // empty: a local file through the embedded engine
    QString file; // the database file (on the server when a host is set)
    QString user = QStringLiteral("sysdba");
    QString password; // from the caller; never in code, logs or messages
    int lockTimeoutSeconds = 10;
    // A local file that several programs open at the same time (the main
    // database). A file that only one program uses at a time (a transfer
    // file) sets false and may then lie in any folder.
    bool mainDatabase = true;
    // False: the database's own connect and transaction triggers do not run
    // (a file from outside, read before it was checked).
    bool databaseTriggers = true;
};

struct CreateOptions {
    int pageSize = 16384;
    QString charset = QStringLiteral("UTF8");
};

class Connection {
public:
    Connection();
    explicit Connection(ConnectionParams params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Only while closed.
    void setParams(ConnectionParams params);
    const ConnectionParams& params() const { return params_; }
    QString host() const { return params_.host; }
    QString file() const { return params_.file; }
    bool isLocal() const { return params_.host.isEmpty(); }
    // "host:file" or the file; never the password.
    QString databaseName() const;
    // Applies to transactions started afterwards.
    void setLockTimeout(int seconds);

    void open();
    // Rolls a running transaction back, frees every statement, detaches.
    // Never throws; a lost connection is simply dropped.
    void close();
    bool isOpen() const { return attachment_ != nullptr; }

    void startTransaction();
    void commit();   // throws DbError when the commit fails; the transaction then stays
    void rollback(); // never throws
    bool inTransaction() const { return explicit_ != nullptr; }

    // The shared statement for single commands (prepared once per text and
    // kept): returns the number of rows changed. A write that meets rows
    // another station holds waits once, for the engine's lock time-out.
    qint64 execute(const QString& sql, const QVariantMap& params = {});
    // execute for a short write a user started (a few rows by their keys):
    // one that meets rows another station holds waits for them in tries with
    // the wait box, up to the lock time-out by the clock (LockWait.h:
    // executeWaiting). Not for work that may run longer than a second of its
    // own: a try still running when its time is up is ended as a wait is.
    qint64 executeForUser(const QString& sql, const QVariantMap& params = {});
    // A statement without result rows (no DDL) in a short transaction of its
    // own that commits at once, also while the explicit transaction runs
    // (which then sees its rows as it sees another station's commit).
    qint64 executeApart(const QString& sql, const QVariantMap& params = {});
    // The first column of the first row; a null QVariant when there is none.
    QVariant selectValue(const QString& sql, const QVariantMap& params = {});
    // Every column of the first row; empty when there is none.
    QVariantList selectRow(const QString& sql, const QVariantMap& params = {});

    // Called after every statement this connection runs (text with its
    // parameter markers, never the bound values; time in microseconds), for
    // the diagnostic windows. Unset: nothing is measured.
    using Trace = std::function<void(const QString& sql, qint64 microseconds, bool failed)>;
    void setTrace(Trace trace) { trace_ = std::move(trace); }
    const Trace& trace() const { return trace_; }

    // Tables, columns and keys, read from the system tables once per
    // connection (again after DDL).
    Schema& schema();

    // Creates a new database file (refused when it exists) with default
    // character set UTF8, forced writes, dialect 3 and the page size.
    static void createDatabase(const ConnectionParams& params, const CreateOptions& options = {});
    // Drops the open database (tests).
    void dropDatabase();

    // --- used by the layer's own classes ---
    Firebird::IAttachment* attachment() const { return attachment_; }
    Firebird::ITransaction* explicitTransaction() const { return explicit_; }
    // A short transaction of the connection's kind; waitForPending: read
    // committed without record versions, so that a read waits (up to the lock
    // time-out) for rows other transactions have not committed yet.
    // lockTimeoutSeconds: another time-out than the connection's (0: its own).
    Firebird::ITransaction* startInternalTransaction(bool waitForPending = false, int lockTimeoutSeconds = 0);
    quint64 generation() const { return generation_; }
    // The largest key uniqueId found last, per key read (its text and
    // scope): the next read of that key looks only at the keys from there on.
    QHash<QString, qint64>& largestKeys() { return largestKeys_; }
    void registerStatement(Statement* s);
    void unregisterStatement(Statement* s);
    void registerDataset(Dataset* d);
    void unregisterDataset(Dataset* d);
    // A dataset wrote inside the explicit transaction; it is read again when
    // that transaction rolls back.
    void noteDatasetWrite(Dataset* d);
    std::shared_ptr<Statement> sharedStatement(const QString& sql);
    // Writes of this connection, counted per table. A row's record version
    // is the number of the transaction that wrote it, and this connection
    // may write the row again under a number it used (a statement, another
    // dataset, in this or an earlier transaction): a dataset takes the
    // version as proof that the row holds what it read only while its
    // table's count is unchanged. A write the engine may carry on to other
    // rows (a trigger, a cascade, a view), a procedure or function, a block
    // or a statement whose table is not known counts for every table.
    quint64 writeCount(const QString& upperTable) const {
        return anyWrites_ + tableWrites_.value(upperTable);
    }
    // upperTable empty: any table.
    void noteWrite(const QString& upperTable);
    // A write of the table counts for every table (see writeCount).
    bool writeCarriesOn(const QString& upperTable) const;
    void checkOpen() const;
    void schemaChanged();
    // Converts a lost-connection error into a closed connection.
    void noteError(const DbError& e);

private:
    void releaseStatementsAndTransaction();
    qint64 run(const QString& sql, const QVariantMap& params, bool inTries);
    // The shared statement for the text, with the values bound.
    std::shared_ptr<Statement> boundStatement(const QString& sql, const QVariantMap& params);
    // The first columns of the first row (all: -1); empty when there is none.
    QVariantList firstRow(const QString& sql, const QVariantMap& params, int columns);
    QByteArray transactionParameters(bool waitForPending, int lockTimeoutSeconds) const;
    static QByteArray connectString(const ConnectionParams& p);

    ConnectionParams params_;
    Firebird::IAttachment* attachment_ = nullptr;
    Firebird::ITransaction* explicit_ = nullptr;
    quint64 generation_ = 0;
    QList<Statement*> statements_;
    QList<Dataset*> datasets_;
    QList<Dataset*> writers_;
    std::unique_ptr<Schema> schema_;
    // The shared statements, most recently used last.
    std::list<std::pair<QString, std::shared_ptr<Statement>>> cache_;
    bool lost_ = false;
    Trace trace_;
    QHash<QString, qint64> largestKeys_;
    QHash<QString, quint64> tableWrites_;
    quint64 anyWrites_ = 0;
};

// For a program that has to end where it stands (its display went away and
// the window system ends the process): rolls back and detaches every
// connection still open, then shuts the engine down. Left to the exit
// handlers, the engine's shutdown with attachments still open can spin for
// good, holding the database's locks against every other station. Call it
// last: nothing opens afterwards.
void shutDownEngine();

} // namespace data
