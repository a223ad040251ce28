#include "exchange/RowWriter.h"

#include "data/Connection.h"
#include "data/Schema.h"

RowWriter::RowWriter(data::Connection& c, const QString& table, const QStringList& columns,
                     const QStringList& keys, bool upsert, bool cutTexts)
    : columns_(columns), insert_(c), update_(c), exists_(c) {
    if (cutTexts) {
        const data::TableInfo& info = c.schema().table(table);
        for (const QString& col : columns)
            if (const data::ColumnInfo* ci = info.column(col);
                ci && data::isTextType(ci->type) && ci->size > 0 && ci->type != data::FieldType::TextBlob)
                textSize_.insert(col, ci->size);
    }
    QStringList params;
    for (const QString& col : columns)
        params << ':' + col;
    insert_.setSql("INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" + params.join(", ") +
                   ")");
    if (!upsert) return;
    upsert_ = true;
    where_ = keys;
    QStringList conds, sets;
    for (const QString& k : where_)
        conds << k + " = :" + k;
    for (const QString& col : columns)
        if (!where_.contains(col)) sets << col + " = :" + col;
    plainExists_ = sets.isEmpty();
    if (plainExists_)
        exists_.setSql("SELECT COUNT(*) FROM " + table + " WHERE " + conds.join(" AND "));
    else
        update_.setSql("UPDATE " + table + " SET " + sets.join(", ") + " WHERE " + conds.join(" AND "));
}

QVariant RowWriter::value(const QVariantMap& row, const QString& column) const {
    const QVariant v = row.value(column);
    auto it = textSize_.find(column);
    if (it == textSize_.end() || v.isNull()) return v;
    const QString s = v.toString();
    return s.size() > *it ? QVariant(s.left(*it)) : v;
}

void RowWriter::write(const QVariantMap& row) {
    if (upsert_) {
        if (plainExists_) {
            for (const QString& k : where_)
                exists_.bind(k, value(row, k));
            exists_.exec();
            const bool found = exists_.next() && exists_.value(0).toLongLong() > 0;
            exists_.close();
            if (found) return;
        } else {
            for (const QString& col : columns_)
                update_.bind(col, value(row, col));
            update_.exec();
            if (update_.affectedRows() > 0) return;
        }
    }
    for (const QString& col : columns_)
        insert_.bind(col, value(row, col));
    insert_.exec();
}
