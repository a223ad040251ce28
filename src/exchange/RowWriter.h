#pragma once
// Rows into one table of the main database by bound statements, past the
// data module's rules (the imports write keys as their source has them):
// append, or upsert on key columns (an update where the keys match, else an
// insert). Column names come from code or the schema, values are bound.
// With cutTexts, a text longer than its column is cut to it, as the data
// module's datasets do.
#include "data/Query.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

namespace data {
class Connection;
}

class RowWriter {
public:
    RowWriter(data::Connection& c, const QString& table, const QStringList& columns, const QStringList& keys,
              bool upsert, bool cutTexts = false);
    // Values by column name; a column without value is written null.
    void write(const QVariantMap& row);

private:
    QVariant value(const QVariantMap& row, const QString& column) const;

    QStringList columns_;
    QStringList where_;
    QHash<QString, int> textSize_;
    data::Query insert_, update_, exists_;
    bool upsert_ = false;
    bool plainExists_ = false;
};
