/*
 * Reads tables, views, columns, indexes and keys from Firebird's RDB$ system tables and answers
 * name lookups from memory. findTable and tableNames run load when nothing is loaded; table and
 * column build on findTable and turn a missing name into a DbError. load fills tables_ within one
 * transaction, tables first, because the later queries attach their rows to entries already there.
 * Stored routines form a second cache with its own flag, filled by loadRoutines when namesRoutine
 * needs it. Pointers and references handed out point into tables_ and last until the next load
 * clears it.
 */
#include "data/Schema.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/FbApi.h"
#include "data/SqlText.h"
#include "data/Statement.h"

#include <algorithm>

namespace data {

// The pointer goes into columns, so it holds just as long as that vector is left unchanged.
const ColumnInfo* TableInfo::column(const QString& name) const {
    const int i = columnIndex(name);
    return i < 0 ? nullptr : &columns[i];
}

namespace {
bool isAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}
} // namespace

// Tries byName with the name as given, then in upper case: "Id" misses first and is then found as
// "ID". An ASCII name that fails both is absent. A name with other letters goes on to the
// column-by-column comparison, because upper-casing and Qt's case-insensitive compare need not
// agree on such letters. An empty byName leads straight to that comparison.
int TableInfo::columnIndex(const QString& name) const {
    if (!byName.isEmpty()) {
        auto it = byName.constFind(name);
        if (it == byName.constEnd()) it = byName.constFind(name.toUpper());
        if (it != byName.constEnd()) return *it;
        if (isAscii(name)) return -1;
    }
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QStringList TableInfo::columnNames() const {
    QStringList out;
    out.reserve(columns.size());
    for (const ColumnInfo& c : columns)
        out.append(c.name);
    return out;
}

const IndexInfo* TableInfo::index(const QString& name) const {
    for (const IndexInfo& i : indexes)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0) return &i;
    return nullptr;
}

// Accepts the name of the index or of its constraint; the first match in index order wins. The
// isEmpty test keeps an index without a constraint from matching an empty name through that field.
QStringList TableInfo::fieldsOfConstraint(const QString& name) const {
    for (const IndexInfo& i : indexes)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0 ||
            (!i.constraint.isEmpty() && i.constraint.compare(name, Qt::CaseInsensitive) == 0))
            return i.fields;
    return {};
}

Schema::Schema(Connection& connection) : connection_(connection) {}

namespace {
// A negative scale marks a NUMERIC or DECIMAL kept as a scaled integer: NUMERIC(9,2) has code 8
// with scale -2 and becomes Numeric, while a plain INTEGER has scale 0 and becomes Integer.
FieldType typeOf(int type, int subType, int scale, int charSet) {
    // RDB$FIELDS.RDB$FIELD_TYPE codes.
    switch (type) {
    case 7:
        return scale < 0 ? FieldType::Numeric : FieldType::SmallInt;
    case 8:
        return scale < 0 ? FieldType::Numeric : FieldType::Integer;
    case 16:
        return scale < 0 ? FieldType::Numeric : FieldType::BigInt;
    case 10:
    case 27:
        return FieldType::Float;
    case 12:
        return FieldType::Date;
    case 13:
        return FieldType::Time;
    case 35:
        return FieldType::DateTime;
    case 14:
    case 37:
        // Character set 1 is OCTETS, so such a CHAR or VARCHAR holds raw bytes and must not be
        // treated as text.
        return charSet == 1 ? FieldType::Bytes : FieldType::String;
    case 23:
        return FieldType::Boolean;
    case 261:
        return subType == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
    default:
        return FieldType::Unknown;
    }
}
// Whether a value of the column's type comes back exactly as it was bound:
// INTEGER/SMALLINT/BIGINT without scale, DOUBLE PRECISION, VARCHAR (a CHAR
// comes back padded) and BOOLEAN.
bool storesAsWritten(int type, int scale) {
    switch (type) {
    case 7:
    case 8:
    case 16:
        return scale == 0;
    // Code 27 is DOUBLE PRECISION. Code 10, the single-precision FLOAT, is left to the default, as
    // is any code not named here.
    case 27:
    case 37:
    case 23:
        return true;
    default:
        return false;
    }
}
} // namespace

// Clearing loaded_ makes the next lookup read again. tables_ stays filled until then, so pointers
// handed out earlier survive this call. The routine cache is not touched.
void Schema::restrictTo(const QStringList& tables) {
    only_.clear();
    for (const QString& t : tables)
        only_.append(t.trimmed().toUpper());
    loaded_ = false;
}

// Gives one parameter per name, numbered by its place in only_: two tables yield " AND
// r.RDB$RELATION_NAME IN (:T0, :T1)". No restriction yields an empty string, so the query it is
// added to must already have a WHERE clause.
QString Schema::restriction(const QString& column) const {
    if (only_.isEmpty()) return {};
    QStringList names;
    for (int i = 0; i < only_.size(); ++i)
        names.append(QStringLiteral(":T%1").arg(i));
    return QStringLiteral(" AND %1 IN (%2)").arg(column, names.join(QStringLiteral(", ")));
}

// Must number the names just as restriction does, from T0 in the order of only_; with an empty
// only_ it binds nothing, matching the empty clause.
void Schema::bindRestriction(Statement& s) const {
    for (int i = 0; i < only_.size(); ++i)
        s.bind(QStringLiteral("T%1").arg(i), only_[i]);
}

// Runs four queries and then derives the lookups and row keys from their results. loaded_ becomes
// true at the very end, so an exception on the way leaves the schema unloaded: loadedTable keeps
// returning nullptr and the next findTable starts again from an empty tables_.
void Schema::load() {
    tables_.clear();
    TxScope tx(connection_);
    {
        Statement s(
            connection_,
            QStringLiteral("SELECT r.RDB$RELATION_NAME, r.RDB$VIEW_BLR IS NOT NULL FROM RDB$RELATIONS r "
                           "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0") +
                restriction(QStringLiteral("r.RDB$RELATION_NAME")));
        bindRestriction(s);
        s.openCursor(tx.get());
        while (s.fetch()) {
            TableInfo t;
            t.name = s.value(0).toString();
            t.isView = s.value(1).toBool();
            // The key is the upper-case name while t.name keeps the spelling of the database;
            // lookups must therefore upper-case what they search for.
            tables_.insert(t.name.toUpper(), t);
        }
    }
    {
        // The null flag is taken from the column first and then from its domain, and a default
        // counts from either place. An identity column counts as having a default too. The order
        // by field position matters, because a column's place in columns is the index that byName
        // and columnIndex give out.
        Statement s(
            connection_,
            QStringLiteral(
                "SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
                "f.RDB$FIELD_LENGTH, f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_SCALE, f.RDB$CHARACTER_SET_ID, "
                "COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
                "(rf.RDB$DEFAULT_VALUE IS NOT NULL OR f.RDB$DEFAULT_VALUE IS NOT NULL OR "
                "rf.RDB$IDENTITY_TYPE IS NOT NULL), "
                "f.RDB$COMPUTED_BLR IS NOT NULL "
                "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0") +
                restriction(QStringLiteral("r.RDB$RELATION_NAME")) +
                QStringLiteral(" ORDER BY rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION"));
        bindRestriction(s);
        s.openCursor(tx.get());
        while (s.fetch()) {
            auto it = tables_.find(s.value(0).toString().toUpper());
            // Rows of a relation that the first query did not return are dropped.
            if (it == tables_.end()) continue;
            ColumnInfo c;
            c.name = s.value(1).toString();
            const int scale = s.value(6).toInt();
            c.type = typeOf(s.value(2).toInt(), s.value(3).toInt(), scale, s.value(7).toInt());
            // The character length is null for types that are not text, and the byte length stands
            // in. A VARCHAR(20) in UTF8 has a character length of 20 and a byte length of 80, so
            // its size is 20; an INTEGER gets 4.
            c.size = s.isNull(5) ? s.value(4).toInt() : s.value(5).toInt();
            c.scale = scale;
            c.notNull = s.value(8).toInt() != 0;
            c.hasDefault = s.value(9).toBool();
            c.computed = s.value(10).toBool();
            c.storesAsWritten = storesAsWritten(s.value(2).toInt(), scale);
            it->columns.append(c);
        }
    }
    {
        // Returns one row per index segment. The LEFT JOIN keeps indexes that serve no constraint,
        // and its type filter leaves the constraint columns null for a foreign key's index as
        // well.
        Statement s(
            connection_,
            QStringLiteral(
                "SELECT i.RDB$RELATION_NAME, i.RDB$INDEX_NAME, COALESCE(i.RDB$UNIQUE_FLAG, 0), "
                "COALESCE(i.RDB$INDEX_TYPE, 0), rc.RDB$CONSTRAINT_NAME, rc.RDB$CONSTRAINT_TYPE, "
                "s.RDB$FIELD_NAME "
                "FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                "LEFT JOIN RDB$RELATION_CONSTRAINTS rc ON rc.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                "AND rc.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') "
                "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0") +
                restriction(QStringLiteral("i.RDB$RELATION_NAME")) +
                QStringLiteral(" ORDER BY i.RDB$RELATION_NAME, i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION"));
        bindRestriction(s);
        s.openCursor(tx.get());
        while (s.fetch()) {
            auto it = tables_.find(s.value(0).toString().toUpper());
            if (it == tables_.end()) continue;
            const QString name = s.value(1).toString();
            // The rows of one index follow each other, so a changed name starts a new IndexInfo.
            // An index on A and B gives two rows: the first creates the entry with field A, the
            // second just appends B. Without the ORDER BY an index could be split or its fields
            // put in the wrong order.
            if (it->indexes.isEmpty() || it->indexes.last().name != name) {
                IndexInfo ix;
                ix.name = name;
                ix.unique = s.value(2).toInt() != 0;
                ix.descending = s.value(3).toInt() == 1;
                ix.constraint = s.value(4).toString();
                ix.primary = s.value(5).toString() == QLatin1String("PRIMARY KEY");
                it->indexes.append(ix);
            }
            it->indexes.last().fields.append(s.value(6).toString());
        }
    }
    {
        // Tables with triggers of their own (1), and tables whose writes a
        // foreign key carries on to other tables (2).
        Statement s(connection_,
                    QStringLiteral("SELECT DISTINCT t.RDB$RELATION_NAME, 1 FROM RDB$TRIGGERS t "
                                   "WHERE COALESCE(t.RDB$SYSTEM_FLAG, 0) = 0 AND t.RDB$RELATION_NAME IS NOT NULL") +
                        restriction(QStringLiteral("t.RDB$RELATION_NAME")) +
                        QStringLiteral(" UNION SELECT DISTINCT u.RDB$RELATION_NAME, 2 FROM RDB$REF_CONSTRAINTS r "
                                       "JOIN RDB$RELATION_CONSTRAINTS u ON u.RDB$CONSTRAINT_NAME = r.RDB$CONST_NAME_UQ "
                                       "WHERE (r.RDB$UPDATE_RULE NOT IN ('RESTRICT', 'NO ACTION') OR "
                                       "r.RDB$DELETE_RULE NOT IN ('RESTRICT', 'NO ACTION'))") +
                        restriction(QStringLiteral("u.RDB$RELATION_NAME")));
        // One call serves both halves of the UNION, since they use the same parameter names.
        bindRestriction(s);
        s.openCursor(tx.get());
        while (s.fetch()) {
            auto it = tables_.find(s.value(0).toString().toUpper());
            if (it == tables_.end()) continue;
            // A table can come back once with 1 and once with 2, and then gets both flags.
            if (s.value(1).toInt() == 1)
                it->hasTriggers = true;
            else
                it->changesOthers = true;
        }
    }
    // byName has to be filled before the key search below, which looks up columns through
    // t.column.
    for (TableInfo& t : tables_) {
        for (int i = 0; i < t.columns.size(); ++i) {
            const QString upper = t.columns[i].name.toUpper();
            // Quoted names can differ in case alone, such as "Id" and "ID"; the column with the
            // lower position keeps the upper-case entry.
            if (!t.byName.contains(upper)) t.byName.insert(upper, i);
        }
        for (const IndexInfo& ix : t.indexes)
            if (ix.primary) t.primaryKey = ix.fields;
        // Without a primary key, a unique key of required columns names each
        // row as well: the first such constraint is the row's key.
        for (const IndexInfo& ix : t.indexes) {
            // Stops for a real primary key as well as for a unique key taken in an earlier round.
            // Indexes are in the order of their names, so "first" means first by index name.
            if (!t.primaryKey.isEmpty()) break;
            if (!ix.unique || ix.constraint.isEmpty()) continue;
            const bool required = std::all_of(ix.fields.begin(), ix.fields.end(), [&](const QString& f) {
                const ColumnInfo* c = t.column(f);
                // A field that is not among the columns counts as not required, which rules the
                // key out.
                return c && c->notNull;
            });
            if (required) t.primaryKey = ix.fields;
        }
    }
    tx.commit();
    loaded_ = true;
}

// Collects the routine names, then adds the views that reach one. loadingRoutines_ is set for the
// whole time, so a call of namesRoutine made while this query runs returns false instead of
// starting the load again.
void Schema::loadRoutines() {
    routines_.clear();
    loadingRoutines_ = true;
    try {
        TxScope tx(connection_);
        // Routines (legacy external functions, which cannot write, left
        // out), then the views with what each reads.
        Statement s(connection_,
                    QStringLiteral(
                        "SELECT COALESCE(RDB$PACKAGE_NAME, RDB$PROCEDURE_NAME), NULL FROM RDB$PROCEDURES "
                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                        "UNION SELECT COALESCE(RDB$PACKAGE_NAME, RDB$FUNCTION_NAME), NULL FROM RDB$FUNCTIONS "
                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(RDB$LEGACY_FLAG, 0) = 0 "
                        "UNION SELECT d.RDB$DEPENDENT_NAME, d.RDB$DEPENDED_ON_NAME FROM RDB$DEPENDENCIES d "
                        "WHERE d.RDB$DEPENDENT_TYPE = 1"));
        s.openCursor(tx.get());
        QMultiHash<QString, QString> reads; // view -> what it reads
        while (s.fetch()) {
            const QString name = s.value(0).toString().trimmed().toUpper();
            if (s.isNull(1))
                routines_.insert(name);
            else
                reads.insert(name, s.value(1).toString().trimmed().toUpper());
        }
        tx.commit();
        // A view that reads a routine or such a view, until none is added.
        for (bool added = !routines_.isEmpty(); added;) {
            added = false;
            for (auto it = reads.cbegin(); it != reads.cend(); ++it)
                if (!routines_.contains(it.key()) && routines_.contains(it.value())) {
                    routines_.insert(it.key());
                    added = true;
                }
        }
    } catch (...) {
        // routinesLoaded_ stays false here, so the next namesRoutine tries the load again.
        loadingRoutines_ = false;
        throw;
    }
    loadingRoutines_ = false;
    routinesLoaded_ = true;
}

bool Schema::namesRoutine(const QString& sql) {
    if (loadingRoutines_) return false;
    if (!routinesLoaded_) loadRoutines();
    return sql::namesAny(sql, routines_);
}

const TableInfo* Schema::findTable(const QString& name) {
    if (!loaded_) load();
    auto it = tables_.constFind(name.trimmed().toUpper());
    return it == tables_.constEnd() ? nullptr : &*it;
}

// Unlike findTable this neither trims nor upper-cases the name and never starts a load.
const TableInfo* Schema::loadedTable(const QString& upperName) const {
    if (!loaded_) return nullptr;
    auto it = tables_.constFind(upperName);
    return it == tables_.constEnd() ? nullptr : &*it;
}

const TableInfo& Schema::table(const QString& name) {
    const TableInfo* t = findTable(name);
    if (!t) throw DbError(QStringLiteral("Unbekannte Tabelle %1").arg(name));
    return *t;
}

const ColumnInfo& Schema::column(const QString& table, const QString& column) {
    // The parameter hides the method of the same name, hence this->.
    const TableInfo& t = this->table(table);
    const ColumnInfo* c = t.column(column.trimmed());
    if (!c) throw DbError(QStringLiteral("Unbekannte Spalte %1 der Tabelle %2").arg(column, table));
    return *c;
}

QStringList Schema::tableNames() {
    if (!loaded_) load();
    QStringList out;
    for (const TableInfo& t : tables_)
        out.append(t.name);
    // QHash has no fixed order, so the names are sorted to give the same list each time.
    out.sort();
    return out;
}

} // namespace data
