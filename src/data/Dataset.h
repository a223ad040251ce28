#pragma once
// data::Dataset: a table (or a query) with a
// current row, fields by name, filter and order, master-detail, editing and
// the events the data module uses. All rows the dataset shows are read in one go
// when it opens or refreshes; browsing, locating and grids work on them.
//
// A table dataset builds
//     SELECT <columns> FROM <table> [WHERE <filter> AND <master links>] [ORDER BY <index>]
// from the schema (the whitelist): the filter is a condition written by code
// with named parameters and a value map, its column names checked against the
// table; the order ("index") is a field list "A;B" or "X DESC" or the name of
// an index of the table.
//
// Posting writes by primary key with bound parameters: an insert writes the
// columns that are set, an update the changed columns where the key has its
// old values and every changed column still holds what was read (another
// station's change is reported, never overwritten; a change of another column
// is taken in). A table without primary key identifies its rows by the
// engine's RDB$DB_KEY together with the old values of all its columns, so
// that a row stored later in a deleted row's slot is never taken for it. The
// comparisons are skipped when the row is still the record version read and
// this connection wrote nothing of the table since but this dataset's own
// posts (Connection::writeCount; a post that a trigger or cascade may carry
// on to other rows counts as another write): a version number is the
// writing transaction's, and the station's own statements or datasets may
// change the row again under it. A time is compared by the millisecond it is
// read in (the engine keeps 1/10000 s). After a post the row holds what the database stored
// (read back in the same statement where the engine may store another
// value). Outside an explicit transaction each post and delete commits by
// itself; inside one nothing commits before Connection::commit(), and a
// rollback makes the datasets that wrote in it read their rows again.
//
// Failures: a handler that throws data::Abort stops the operation silently
// (Post: the row stays in edit, nothing is written; Abort passes on to the
// caller); any other exception passes on the same way. A failed post leaves
// the row in edit with its values; a failed insert can be cancelled. The one
// exception is a row another workstation changed or deleted since it was
// read: mixing its version with ours would store neither, so the post (or
// delete) reads the row as stored now, drops the pending changes (the row
// stays in edit when it still exists; without primary key only when it still
// holds every value as read) and reports it in the user's words
// (setRowDescription, or the caption of the form that shows the dataset).
// A delete removes the row only as it was read, as a post writes it: by its
// key and its record version, or by the values of all its columns; a row
// changed since is shown as stored and stays, for the user to delete again.
// The rules that run before a delete (a cascade of statements among them)
// act on that row: it is locked as read first, in a transaction that the
// rules and the delete share (the caller's, when one runs).
// A post or delete that meets another station's hold of the row waits for
// it in tries (LockWait.h), the wait box naming the row, for the lock
// time-out by the clock, and runs again as soon as the row is free: a row
// let go unchanged is written as asked, one changed or deleted meanwhile is
// a conflict as above. An insert that meets a key another station's insert
// holds waits for it the same way: let go, the row is stored; stored by the
// other station, the key violation is the caller's. A delete that waited for
// another station's delete of the row is done. While that station still
// holds the row when the time is up, the post fails and keeps its changes,
// the delete fails. The row is read as stored once a station still writing
// it is done, never the version before its save. Their messages come from
// Contention.h.
#include "data/Error.h"
#include "data/Field.h"
#include "data/KeyAllocation.h"
#include "data/Types.h"

#include <QByteArray>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace data {

class Connection;
class Statement;
struct TableInfo;
enum class WriteKind;
enum class LockTries;

enum class DatasetKind { Table, Query };
enum class DatasetState { Inactive, Browse, Edit, Insert };

enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// Told about every change of the rows a dataset shows (for grid models).
class DatasetObserver {
public:
    virtual ~DatasetObserver() = default;
    virtual void datasetAboutToReset() {}
    virtual void datasetReset() {}
    virtual void rowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void rowsInserted() {}
    virtual void rowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void rowsRemoved() {}
    virtual void rowChanged(int /*row*/) {}
    virtual void currentRowChanged(int /*row*/) {}
    // Browse, edit, insert or inactive: also when no row changes (a plain Edit()).
    virtual void stateChanged() {}
    virtual void datasetDestroyed() {}
};

class Dataset {
public:
    using Event = std::function<void(Dataset&)>;

    // A table of the schema.
    Dataset(Connection& connection, const QString& tableName);
    // A table (tableOrSql: its name) or a query (tableOrSql: its SELECT, with
    // ":NAME" parameters set by setParam).
    Dataset(Connection& connection, DatasetKind kind, const QString& tableOrSql);
    // A query, read-only unless an update table is named.
    static std::unique_ptr<Dataset> query(Connection& connection, const QString& sql,
                                          const QVariantMap& params = {}, const QString& updateTable = {});
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    Connection& connection() const { return connection_; }
    DatasetKind kind() const { return kind_; }
    bool isTable() const { return kind_ == DatasetKind::Table; }
    bool isQuery() const { return kind_ == DatasetKind::Query; }
    QString TableName() const { return kind_ == DatasetKind::Table ? table_ : updateTable_; }

    // Query text and parameters (queries; a changed text takes effect at the next open).
    QString SQL() const { return sql_; }
    void setSQL(const QString& sql);
    void setParam(const QString& name, const QVariant& value);
    void setParams(const QVariantMap& params);
    QVariant param(const QString& name) const { return params_.value(name.toUpper()); }
    // The table a query's rows are written to (by its primary key, whose
    // columns the query must select); empty: read-only.
    void setUpdateTable(const QString& table);
    QString updateTable() const { return updateTable_; }

    void setReadOnly(bool on) { readOnly_ = on; }
    bool ReadOnly() const { return readOnly_; }
    bool CanModify() const;

    // Filter: a condition written by code, e.g. setFilter("BEWERB_ID = :BEWERB_ID", {{"BEWERB_ID", 5}});
    // sets the text and switches the filter on. Text literals are refused
    // (values belong into parameters). An active dataset is read again and
    // goes to its first row.
    void setFilter(const QString& condition, const QVariantMap& params = {});
    QString Filter() const { return filter_; }
    const QVariantMap& FilterParams() const { return filterParams_; }
    void setFiltered(bool on);
    bool Filtered() const { return filtered_; }

    // The order ("index"): a field list ("A;B", "X DESC") or an index name;
    // setting one clears the other. Neither: primary-key order. An active
    // dataset is read again and stays on its row.
    void setIndexFieldNames(const QString& fieldList);
    QString IndexFieldNames() const { return indexFields_; }
    void setIndexName(const QString& indexName);
    QString IndexName() const { return indexName_; }

    // Master-detail: the dataset shows the rows whose detail fields equal the
    // master's current row, and follows the master's scrolling; a new row
    // takes the master's values. links: (detail field, master field).
    void setMaster(Dataset* master, const QList<QPair<QString, QString>>& links);
    Dataset* Master() const { return master_; }
    // The detail fields, "A;B".
    QString MasterFields() const;

    // Read all rows again after each post (some tables need it).
    void setRefreshAfterPost(bool on) { refreshAfterPost_ = on; }
    bool RefreshAfterPost() const { return refreshAfterPost_; }

    // Key allocation at every insert-post, before BeforePost runs, with retry
    // on a key collision (KeyAllocation.h). Refused for SCHUETZEN_NR,
    // SCHUETZEN_NUMMER, KONFIG and the translation tables.
    void setKeyRule(const KeyRule& rule);
    void clearKeyRule();
    const KeyRule* keyRule() const { return hasKeyRule_ ? &keyRule_ : nullptr; }
    // Attempts the last post needed (1 without collision).
    int lastPostAttempts() const { return lastAttempts_; }

    // Fields. Data fields exist from the first Open on (and keep their
    // identity afterwards); calculated and lookup fields are declared by code
    // while the dataset is closed.
    Field& addCalcField(const QString& name, FieldType type, int size = 0);
    Field& addLookupField(const QString& name, FieldType type, const QString& keyFields,
                          Dataset* lookupDataset, const QString& lookupKeyFields, const QString& resultField,
                          int size = 0);
    Field& FieldByName(const QString& name);
    Field* FindField(const QString& name);
    int FieldCount() const { return int(fields_.size()); }
    Field& Fields(int index) { return *fields_.at(size_t(index)); }
    QStringList FieldNames() const;
    // Changes whenever the field list changes (open, declared fields) and is
    // never the same for two datasets of the process: code that keeps
    // pointers to a dataset's fields keys them by it.
    quint64 fieldsVersion() const { return fieldsVersion_; }

    void Open();
    // Discards a pending edit.
    void Close();
    // Reads the rows again and stays on the current row (by its key).
    void Refresh();
    bool Active() const { return state_ != DatasetState::Inactive; }
    void setActive(bool on) { on ? Open() : Close(); }
    DatasetState State() const { return state_; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return rows_.empty(); }
    int RecordCount() const { return int(rows_.size()); }
    // 1-based; 0 without a current row.
    int RecNo() const { return current_ + 1; }
    void setRecNo(int recNo);

    // Moves to the first row whose fields ("A;B") equal the values (one value,
    // or a QVariantList for several fields); exact unless CaseInsensitive or
    // PartialKey (text prefix). False and no move when there is none.
    bool Locate(const QString& fields, const QVariant& values, LocateOptions options = {});
    // As Locate, but the row is read from the database first: one another
    // workstation added since the dataset read its rows is found too, one it
    // changed shows its stored values, one it deleted is dropped (false).
    // Table datasets read just that row; queries read all rows again.
    bool LocateStored(const QString& fields, const QVariant& values);
    // The result field(s) of the first matching row, without moving; null
    // when there is none. Several result fields give a QVariantList.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // The delete of the current row, asked first (confirm; none: no
    // question): false, and nothing deleted, when the answer is no.
    // OnDeleteAsked runs before the question: rules note there the rows
    // that go with the row as they are when the user is asked.
    bool Delete(const std::function<bool()>& confirm);
    bool Modified() const { return modified_; }
    // Posts a modified edit, cancels an unmodified one.
    void CheckBrowseMode();

    // How messages name the dataset's row ("Huber Anna (Schützen Nr. 2)"),
    // given by the form or dialog that edits it; empty: what the row namer
    // makes of the current row (the data module's, from the row's own
    // columns as stored), else the caption of the form whose controls show
    // the dataset, else nothing (a table's name is no word for the user:
    // the messages then speak of "the row").
    void setRowDescription(const QString& text) { rowDescription_ = text; }
    const QString& RowDescription() const { return rowDescription_; }
    void setRowNamer(std::function<QString(Dataset&)> namer) { rowNamer_ = std::move(namer); }
    QString describeRow();
    // How messages name a field: the label the form gives its control, else
    // the field's display label.
    QString describeField(const Field& field);

    // Grids stop following; EnableControls at the last level resets them.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disabled_ > 0; }

    // Position by key (tables) or row number (queries).
    struct Bookmark {
        QVariantList key;
        int row = -1;
    };
    Bookmark GetBookmark() const;
    bool GotoBookmark(const Bookmark& bookmark);

    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, OnNewRecord;
    Event BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost;
    // A post failed (in BeforePost, the required-field check or the write);
    // the error goes on to the caller afterwards and the row stays in edit.
    Event OnPostError;
    Event BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete;
    Event OnDeleteAsked;
    Event BeforeScroll, AfterScroll;
    Event OnCalcFields;
    Event AfterRefresh;

    // For grids: values of any row without moving (calculated fields are
    // computed for that row; their failures leave them empty).
    QVariant valueAt(int row, int fieldIndex);
    int currentRow() const { return current_; }
    void addObserver(DatasetObserver* o);
    void removeObserver(DatasetObserver* o);

    // --- used by Field and Connection ---
    QVariant fieldValue(const Field& f) { return fieldValueRef(f); }
    QVariant oldFieldValue(const Field& f) const { return oldFieldValueRef(f); }
    // The same without a copy, for reads that convert at once: valid until
    // the row or the dataset changes.
    const QVariant& fieldValueRef(const Field& f);
    const QVariant& oldFieldValueRef(const Field& f) const;
    void setFieldValue(Field& f, const QVariant& v);
    void connectionRolledBack();
    // Frees the statements the dataset keeps for its posts (before DDL).
    void releaseStatements();

private:
    struct Row {
        QVector<QVariant> v;
        QVector<QVariant> calc;
        bool calcValid = false;
        // The connection's count of writes of the table when the row was read
        // or written here (see syncWrites).
        quint64 mark = 0;
    };

    void setState(DatasetState state);
    void checkActive() const;
    void checkBrowse();
    void prepareFields();
    Field& addField(const QString& name, FieldKind kind, FieldType type, int size, int scale);
    void renumber();
    // widen: filter parameters whose text is longer than the engine's type
    // for them holds (compared as text blobs, see sql::widenTextParameters).
    // extra: one more condition (tables only).
    QString selectSql(QVariantMap& params, const QSet<QString>& widen = {}, const QString& extra = {}) const;
    void readRows();
    void requery(bool keepPosition);
    void moveTo(int row, bool scrollEvents = true);
    void afterMove();
    void computeRow(Row& row);
    Row* activeRow();
    const Row* activeRowConst() const;
    void insertRow(bool append);
    // The row of the table matching the fields' values as the database holds
    // it now; false when there is none. afterPending: as it is stored once
    // the transactions writing it now are done (waits for them in tries up
    // to until, then fails as a write would).
    bool readStoredRow(const QList<int>& fields, const QVariantList& want, Row& out,
                       bool afterPending = false, const QDeadlineTimer& until = {});
    // The same for the rows holding a condition on the table's columns
    // (params: its values).
    bool readStoredWhere(const QString& where, const QVariantMap& params, Row& out, bool afterPending,
                         const QDeadlineTimer& until);
    // The current row read by its key (without a key: by the record it was
    // read from), readStoredRow(…, afterPending, until).
    bool readCurrentAfterPending(Row& out, const QDeadlineTimer& until);
    // This connection's transaction wrote the version of the row that it sees.
    bool ownPendingVersion(const QString& where, const QVariantMap& params);
    // Takes a row read from the database into the rows (replacing `at`, or
    // added when `at` is -1); returns its position.
    int takeStoredRow(int at, Row&& row);
    void dropRow(int pos);
    // Another workstation changed or deleted the current row: it is read
    // again (edit goes on with the stored values) or dropped, and the error
    // to report is returned, in the words of kind (cause: the engine's
    // answer, kept for the log). While that workstation still holds the row
    // nothing changes and the error says so. The row is waited for until
    // heldUntil_.
    DbError changedElsewhere(WriteKind kind, const DbError* cause = nullptr);
    // Another station still holds the row when the wait for it is over: the
    // error in the words of kind (met: the engine's last answer, kept for
    // the log).
    DbError heldElsewhere(WriteKind kind, const std::optional<DbError>& met);
    // Inside a catch: what the engine refused, told naming the row
    // (toldInWords); anything else as it was thrown.
    [[noreturn]] void rethrowNamingRow();
    // The row as the form or caller names it; empty where none does (the
    // table's name is no word for the user).
    QString rowName();
    // What the wait box says another station does while a write of the row
    // waits for it: it changes the row named so, or, for a row without a
    // name, works with the same data.
    QString heldWords();
    void post();
    void deleteCurrent();
    void writeRow(bool inserting);
    bool keyCollision(const class DbError& e) const;
    QVariantList keyOf(const Row& row) const;
    int findKey(const QVariantList& key) const;
    QStringList keyFieldNames() const { return keyColumns().names; }
    // The primary key's columns and the slots of their fields (in key order;
    // empty names: the dataset lacks a key column), found once per field list.
    struct KeyColumns {
        quint64 fieldsVersion = 0;
        const TableInfo* info = nullptr;
        QStringList names;
        QVector<int> fieldSlots;
    };
    const KeyColumns& keyColumns() const;
    void masterChanged();
    QVariantList masterValues() const;
    void notifyDetails();
    bool matches(const Row& row, const QList<int>& fields, const QVariantList& want, LocateOptions options);
    QVariantList searchValues(const QList<int>& fields, const QVariant& values) const;
    // The field numbers of a field list "A;B" (kept per text until the fields change).
    const QList<int>& fieldIndexes(const QString& fields);
    // The first row that matches (-1: none); exact searches of data fields go
    // through an index of the rows for those fields.
    int findRow(const QList<int>& fields, const QVariantList& want, LocateOptions options);
    QByteArray indexKey(const QVector<QVariant>& values, const QList<int>& fields) const;
    void dropRowIndexes() { rowIndexes_.clear(); }
    // Keep the indexes in step with a row that changed in place, a row
    // inserted (after it is in the rows) or a row removed (before it goes).
    void indexRowReplaced(int row, const QVector<QVariant>& old);
    void indexRowInserted(int row);
    void indexRowRemoved(int row);
    void emitReset(bool about);
    template <class F> void notify(F f);

    Connection& connection_;
    DatasetKind kind_;
    QString table_;
    QString sql_;
    QString updateTable_;
    QVariantMap params_;
    bool readOnly_ = false;
    QString rowDescription_;
    std::function<QString(Dataset&)> rowNamer_;
    // Set by writeRow when an update found its row changed or gone, with
    // the engine's answer when there was one.
    bool changedElsewhere_ = false;
    std::unique_ptr<DbError> changedCause_;
    // Until when the write under way waits for another station's hold of
    // its row: the lock time-out by the clock from the write's start.
    QDeadlineTimer heldUntil_;
    QString filter_;
    QVariantMap filterParams_;
    bool filtered_ = false;
    QString indexFields_;
    QString indexName_;
    Dataset* master_ = nullptr;
    QList<QPair<QString, QString>> links_;
    QVariantList lastMasterValues_;
    bool masterValuesKnown_ = false;
    QList<Dataset*> details_;
    bool refreshAfterPost_ = false;
    KeyRule keyRule_;
    bool hasKeyRule_ = false;
    int lastAttempts_ = 0;
    // When a post of this dataset last met another workstation's key.
    std::chrono::steady_clock::time_point lastCollision_{};

    std::unique_ptr<TableInfo> info_; // the table (or update table) as the schema knows it
    std::vector<std::unique_ptr<Field>> fields_;
    int dataCount_ = 0;
    quint64 fieldsVersion_ = 0;
    int calcCount_ = 0;
    int dbKeySlot_ = -1;
    // RDB$RECORD_VERSION of a table's row as read (after the data and the
    // DB key): a post whose row is still that version skips comparing the
    // columns it changes, which no one else can have touched.
    int versionSlot_ = -1;
    int rowWidth() const { return dataCount_ + (dbKeySlot_ >= 0 ? 1 : 0) + (versionSlot_ >= 0 ? 1 : 0); }
    bool fieldsReady_ = false;
    std::unique_ptr<Statement> select_;
    QString selectText_;
    // The statements that read a stored row by a condition (readStoredWhere):
    // selectSql's text around the condition, built once while the settings
    // that text depends on stay (selectShape_ counts their changes).
    struct StoredRead {
        QString where;
        quint64 shape = 0;
        QStringList valueParams;  // the filter's (a query's own) parameters the text uses
        QStringList masterParams; // the master links' parameters, in order
        std::shared_ptr<Statement> statement;
    };
    std::vector<StoredRead> storedReads_;
    quint64 selectShape_ = 0;
    // The statement reading the rows holding where (with rowParams, the
    // filter's and the master's values bound).
    Statement& storedRead(const QString& where, const QVariantMap& rowParams);

    std::vector<Row> rows_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    DatasetState state_ = DatasetState::Inactive;
    Row buffer_;
    QVector<bool> assigned_;
    bool modified_ = false;
    int beforeInsertRow_ = -1;
    Row* calcTarget_ = nullptr;
    int disabled_ = 0;
    QList<DatasetObserver*> observers_;
    // Fields by name as code spells them (and upper case), for FindField.
    QHash<QString, int> fieldByName_;
    // Field lists of locates and lookups, by their text.
    QHash<QString, QList<int>> fieldLists_;
    mutable KeyColumns keyColumns_;
    // Per field list of an exact locate: the rows of each key, ascending.
    QHash<QList<int>, QHash<QByteArray, QVector<int>>> rowIndexes_;
    // The statements of posts (by the slots they write, see writeRow) and
    // of deletes.
    struct WriteStatement {
        struct Bind {
            int slot;
            bool old; // the value as read, not the new one
        };
        std::shared_ptr<Statement> statement;
        QVector<Bind> binds;   // one per parameter, in order
        QVector<int> returned; // slots of the RETURNING columns
        // An update that found its row no longer the version read runs
        // again comparing each column it changes (prepared on first use).
        std::shared_ptr<Statement> compared;
        QVector<Bind> comparedBinds;
        // A column it writes (or, without primary key, one of the row's)
        // cannot be compared: a row changed since it was read is a conflict.
        bool uncompared = false;
        // A SELECT … WITH LOCK: it ran when it found the row.
        bool select = false;
    };
    QHash<QByteArray, WriteStatement> writes_;
    // The row as read in a statement's WHERE: its key (without primary key:
    // its record key), then its record version, or else each column of
    // compare holding what was read. uncompared: a column the row must hold
    // as read cannot be compared (the version alone tells then).
    struct AsRead {
        QStringList where; // by the version where the dataset reads one
        QVector<WriteStatement::Bind> binds;
        QStringList compared; // by the values; empty: where compares them
        QVector<WriteStatement::Bind> comparedBinds;
    };
    AsRead asRead(const QList<const Field*>& compare, bool uncompared);
    // The statement deleting (lock: locking) the current row as read, kept
    // with the others.
    const WriteStatement& deleteStatement(bool lock);
    // What a statement of the row as read did (writeAsRead).
    struct AsReadRun {
        LockTries outcome;
        qint64 rows = 0;               // the rows it wrote (0: not the row as read)
        Statement* done = nullptr;     // the statement that ran last
        bool uncomparedChange = false; // changed since read where only the version tells
        std::optional<DbError> met;    // the engine's last answer of another station's write
    };
    // Runs w on the row as read (old) in tx: by the version while that may
    // be trusted, else by the values; in tries while another station holds
    // the row, until heldUntil_.
    AsReadRun writeAsRead(const WriteStatement& w, const Row& old, Firebird::ITransaction* tx);

    // A row's record version proves that it holds what was read only when
    // this connection wrote nothing of the table since, but for this
    // dataset's own posts of other rows (not those a trigger or cascade may
    // carry on): rows read or written here before any other write of the
    // table that the dataset has seen since are no longer trusted. Called
    // before the dataset reads or writes; returns the connection's count now.
    quint64 syncWrites();
    // "<key> = :K0 …" of the row (by RDB$DB_KEY without primary key), added
    // to where and params; false when the rows have no key at all.
    bool keyCondition(const Row& row, QStringList& where, QVariantMap& params);
    bool versionTrusted(const Row& row) const { return row.mark >= trustedSince_; }
    QString writeTable_; // the table written, upper case
    quint64 seenWrites_ = 0;
    quint64 trustedSince_ = 0;
};

} // namespace data

Q_DECLARE_OPERATORS_FOR_FLAGS(data::LocateOptions)
