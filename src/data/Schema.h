#pragma once
// The whitelist of table and column names: every table, view, column and
// key of the database, read from the system tables once per connection (and
// again after DDL). Names that code puts into statements are checked here;
// nothing that comes from input becomes part of a statement's text.
#include "data/Types.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace data {

class Connection;
class Statement;

struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;  // characters for text columns
    int scale = 0; // negative for NUMERIC/DECIMAL
    bool notNull = false;
    bool hasDefault = false;
    bool computed = false;
    // The value the engine stores is exactly the one written: no rounding to
    // a scale or a single-precision float, no padding, no time zone or blob.
    bool storesAsWritten = false;
};

struct IndexInfo {
    QString name;
    QString constraint; // PRIMARY KEY / UNIQUE constraint using the index, if any
    QStringList fields;
    bool unique = false;
    bool descending = false;
    bool primary = false;
};

struct TableInfo {
    QString name;
    bool isView = false;
    bool hasTriggers = false;   // a trigger of its own may change what is written
    bool changesOthers = false; // a foreign key carries a write on to other tables
    // A write of it may change rows besides those it names, of this table or
    // of others: a trigger, a cascading foreign key, the tables of a view.
    bool carriesWritesOn() const { return isView || hasTriggers || changesOthers; }
    QVector<ColumnInfo> columns;
    // The columns that name a row: the primary key, else the first unique
    // key whose columns are all required; empty when there is neither.
    QStringList primaryKey;
    QList<IndexInfo> indexes;
    // Column positions by upper-case name (filled by the schema; empty: searched).
    QHash<QString, int> byName;

    // Case-insensitive; nullptr / -1 when absent.
    const ColumnInfo* column(const QString& name) const;
    int columnIndex(const QString& name) const;
    QStringList columnNames() const;
    const IndexInfo* index(const QString& name) const;
    // The fields of a constraint or unique index of this table; empty when unknown.
    QStringList fieldsOfConstraint(const QString& name) const;
};

class Schema {
public:
    explicit Schema(Connection& connection);

    // The table or view; refused (DbError) when it is not in the database.
    const TableInfo& table(const QString& name);
    const TableInfo* findTable(const QString& name);
    // The table as last read, without reading the schema; nullptr when it is
    // not read (or read again at the next use) or the table is unknown.
    // upperName: the name in upper case.
    const TableInfo* loadedTable(const QString& upperName) const;
    // The column; refused when table or column are unknown.
    const ColumnInfo& column(const QString& table, const QString& column);
    QStringList tableNames();
    // Whether a statement's text names a stored procedure or function, or a
    // view that reads one (directly or through other views): running it may
    // write any table, whatever it names. The routines are read once (apart
    // from the tables, whatever restrictTo says) and again after DDL.
    bool namesRoutine(const QString& sql);
    // Read again at the next use.
    void invalidate() {
        loaded_ = false;
        routinesLoaded_ = false;
    }
    // Only these tables and views are read from the system tables (empty:
    // all), for a connection that names no others: reading every column of a
    // large schema costs far more than the few tables a reader checks.
    // Any other table is then unknown. Takes effect at the next use.
    void restrictTo(const QStringList& tables);

private:
    void load();
    // " AND <column> IN (...)" over the restricted names, bound to s.
    QString restriction(const QString& column) const;
    void bindRestriction(Statement& s) const;

    void loadRoutines();

    Connection& connection_;
    bool loaded_ = false;
    bool routinesLoaded_ = false;
    bool loadingRoutines_ = false;
    // Upper case: procedures, functions and packages, and the views that read them.
    QSet<QString> routines_;
    QStringList only_;                 // upper case
    QHash<QString, TableInfo> tables_; // by upper-case name
};

} // namespace data
