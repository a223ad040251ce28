#pragma once
// Internal: what the sources of Dataset share. Dataset.cpp holds its making,
// settings, fields, values, master/detail and observers; DatasetRead.cpp the
// reading of rows and moving among them; DatasetPost.cpp editing, posting
// and deleting with the check of the row as read; DatasetConflict.cpp what
// follows another station's write: the wait for its rows, the row shown as
// stored and the words that name it.
#include "data/Dataset.h"
#include "data/FormWords.h"

#include <QString>
#include <QVariant>

namespace data {

struct ColumnInfo;

namespace detail {

inline const QString kDbKey = QStringLiteral("RDB$DB_KEY");
inline const QString kVersion = QStringLiteral("RDB$RECORD_VERSION");

// "DB_KEY" or "RDB$DB_KEY" in any case.
bool isDbKeyName(const QString& name);

// Columns whose value as read, bound again, the engine compares with the
// stored one (sql::holdsReadValue): a post checks that a column it changes
// still holds what was read, and a table without primary key checks every
// column besides RDB$DB_KEY. Blobs compare by their content; a time by the
// millisecond it is read in.
bool exactlyComparable(FieldType t);

// The field holds its values as the column stores them (a double for a
// DOUBLE PRECISION, an integer for an integer column, a text for a VARCHAR).
bool sameKind(const Field& f, const ColumnInfo& c);

bool sameValue(const QVariant& a, const QVariant& b);

// The words the forms give (setFormWords).
const FormWords& formWords();

} // namespace detail

template <class F> void Dataset::notify(F f) {
    if (disabled_ > 0 || observers_.isEmpty()) return;
    for (DatasetObserver* o : QList<DatasetObserver*>(observers_))
        f(o);
}

} // namespace data
