#pragma once
// Internal: SQL text handling of the data layer.
#include "data/Types.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace data::sql {

// ":NAME" parameters replaced by positional "?" (outside of string literals,
// quoted identifiers and comments); names upper-cased, one per "?". PSQL
// texts (CREATE/ALTER/RECREATE ..., EXECUTE BLOCK) are left as they are.
struct Translated {
    QByteArray text; // UTF-8
    QStringList names;
};
Translated translateNamed(const QString& sql);

// The table a plain INSERT, UPDATE, DELETE, MERGE or UPDATE OR INSERT
// writes: upper case unless quoted, quoted names as written. Empty for any
// other statement (a procedure, a block, DDL) and whatever cannot be read.
QString writtenTable(const QString& sql);

// "NAME" with inner quotes doubled.
QString quoted(const QString& identifier);

// The condition that a column (its SQL text) still holds a value read from
// it, bound as the parameter ":param". A time is read to the millisecond
// while the engine keeps 1/10000 s: a stored time holds the time read when
// it lies within that millisecond (every time this system writes is a whole
// millisecond; one another tool wrote finer is the value read all the same).
// nullMatches: a null parameter matches a null column, as IS NOT DISTINCT
// FROM; otherwise null matches nothing, as "=". uses (when given) is set to
// how often the parameter occurs in the text, for binding by position.
QString holdsReadValue(const QString& column, FieldType type, const QString& param, bool nullMatches,
                       int* uses = nullptr);

// Whether the text names one of the given names (upper case) as an
// identifier outside literals and comments; quoted names as written.
bool namesAny(const QString& sql, const QSet<QString>& names);

// Checks a condition written by code (a filter, a scope) against the columns
// of one table: identifiers must be columns or SQL words of conditions,
// parameters must be given, numbers are allowed, string literals, comments,
// statement separators and unbalanced parentheses are refused. Returns the names of the parameters used
// (upper case). Throws DbError.
QStringList checkCondition(const QString& condition, const QString& table, const QStringList& columns,
                           const QSet<QString>& givenParams);

// The condition with every ":NAME" of the given parameters (upper case)
// replaced by "CAST(:NAME AS BLOB SUB_TYPE TEXT)". The engine compares a
// text of any length with a column that way, while a parameter typed after
// its column refuses a longer value ("string right truncation"). Only for
// conditions checkCondition accepted (no literals or comments to skip).
QString widenTextParameters(const QString& condition, const QSet<QString>& names);

// An order ("index field list"): "A;B", "X DESC", "A;B DESC" (also with
// commas). Returns the ORDER BY text with quoted column names; throws
// DbError for anything but columns and ASC/DESC.
QString orderBy(const QString& fieldList, const QString& table, const QStringList& columns);

// Splits "A;B" into its names (trimmed, empty parts dropped).
QStringList splitFieldList(const QString& fieldList);

} // namespace data::sql
