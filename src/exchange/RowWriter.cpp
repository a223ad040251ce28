/*
 * Writes rows into one table, choosing for each an update, an insert or a merge with the help of a
 * set of keys held in memory. The constructor builds the SQL texts and the order of the bound
 * positions once. write() puts the row, cut to its columns, into values_, from which update() and
 * store() bind, so both work on the row write() left there. An upsert needs the key set first, and
 * the two paths cover each other: an update that finds no row leads to store(), an insert that
 * meets a stored key leads to update().
 */
#include "exchange/RowWriter.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/StationWrite.h"

#include <algorithm>

RowWriter::RowWriter(data::Connection& c, const QString& table, const QStringList& columns,
                     const QStringList& keys, bool upsert, bool cutTexts)
    : connection_(c), table_(table), columns_(columns), textSize_(columns.size(), 0), insert_(c), update_(c),
      merge_(c) {
    if (cutTexts) {
        const data::TableInfo& info = c.schema().table(table);
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (const data::ColumnInfo* ci = info.column(columns[i]);
                ci && data::isTextType(ci->type) && ci->size > 0 && ci->type != data::FieldType::TextBlob)
                textSize_[i] = ci->size;
    }
    QStringList params;
    for (const QString& col : columns)
        params << ':' + col;
    insert_.setSql("INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" + params.join(", ") +
                   ")");
    if (!upsert || keys.isEmpty()) return;
    upsert_ = true;
    QStringList conds, sets;
    for (const QString& k : keys) {
        // indexOf() minds upper and lower case, so a key must be spelled as in columns; one that
        // is not found gives -1.
        keyAt_ << int(columns.indexOf(k));
        keyNames_ << k.toUpper();
    }
    // A key the rows do not carry is null: no row is known then, every row is inserted.
    if (keyAt_.contains(-1)) return;
    // With columns A, B, C and key A, the text sets B and C where A matches, and updateOrder_
    // becomes 1, 2, 0.
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (!keys.contains(columns[i])) {
            sets << columns[i] + " = :" + columns[i];
            updateOrder_ << int(i);
        }
    // With nothing to set, update_ gets no text and must not run; merging_ is therefore true for
    // such rows as well.
    plainExists_ = sets.isEmpty();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        conds << keys[i] + " = :" + keys[i];
        updateOrder_ << keyAt_[i];
    }
    if (!plainExists_)
        update_.setSql("UPDATE " + table + " SET " + sets.join(", ") + " WHERE " + conds.join(" AND "));
    const QStringList& primary = c.schema().table(table).primaryKey;
    // A plain insert learns of a stored row by the key violation. With keys A, B and primary key
    // ID, a second row of the same A and B could go in under another ID, so MATCHING has to find
    // it instead.
    merging_ = plainExists_ || primary.isEmpty() ||
               std::any_of(primary.begin(), primary.end(),
                           [&](const QString& p) { return !keys.contains(p, Qt::CaseInsensitive); });
    if (merging_)
        merge_.setSql("UPDATE OR INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" +
                      params.join(", ") + ") MATCHING (" + keys.join(", ") + ")");
}

void RowWriter::known(const QString& where, const QVariantMap& params) {
    knownRead_ = true;
    keys_.clear();
    // Rows that are all keys go by merge whether known or not.
    if (keyAt_.isEmpty() || keyAt_.contains(-1) || plainExists_) return;
    QStringList names;
    for (const int at : std::as_const(keyAt_))
        names << columns_[at];
    data::Query q(connection_, "SELECT " + names.join(", ") + " FROM " + table_ +
                                   (where.isEmpty() ? QString() : " WHERE " + where));
    q.bind(params);
    q.exec();
    // The key values go to their positions in a row of full width, so that keyOf() serves rows
    // read and rows to be written alike.
    QVariantList row(columns_.size());
    while (q.next()) {
        for (qsizetype i = 0; i < keyAt_.size(); ++i)
            row[keyAt_[i]] = q.value(int(i));
        if (const QString key = keyOf(row); !key.isNull()) keys_.insert(key);
    }
}

QString RowWriter::keyOf(const QVariantList& row) const {
    QString key(QLatin1Char('k'));
    for (const int at : keyAt_) {
        if (at < 0 || row[at].isNull()) return {};
        QString part = row[at].toString();
        if (row[at].typeId() == QMetaType::QString) {
            qsizetype n = part.size();
            while (n > 0 && part.at(n - 1) == u' ')
                --n;
            part.truncate(n);
        }
        key += part;
        // The mark closes each part: without it "ab", "c" and "a", "bc" would give the same text.
        key += QChar(0x1f);
    }
    return key;
}

void RowWriter::write(const QVariantList& row) {
    const qsizetype n = columns_.size();
    values_.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        QVariant v = i < row.size() ? row[i] : QVariant();
        if (textSize_[i] > 0 && !v.isNull()) v = data::cutToCharacters(v.toString(), textSize_[i]);
        values_[i] = std::move(v);
    }
    if (upsert_) {
        if (!knownRead_) known({});
        // Taken from the cut values, since the table holds the texts in that form.
        if (const QString key = keyOf(values_); !key.isNull()) {
            if (!keys_.contains(key)) {
                // Remembered at once, so that a second row with the same key tries the update
                // first. Should store() throw, a later update finds no row and store() is reached
                // again.
                keys_.insert(key);
            } else if (!plainExists_ && update() > 0) {
                return;
            }
            store();
            return;
        }
    }
    // Appended rows, and those whose key is null or not among the columns, go in without a look at
    // the key set.
    for (qsizetype i = 0; i < n; ++i)
        insert_.bind(columns_[i], values_[i]);
    insert_.exec();
}

qint64 RowWriter::update() {
    // A row deleted meanwhile is a missing row: the caller stores it.
    return data::StationWrite(connection_, table_, keyNames_, owner_)
        .run(
            [this] {
                for (const int at : std::as_const(updateOrder_))
                    update_.bind(columns_[at], values_[at]);
                update_.exec();
                return update_.affectedRows();
            },
            true);
}

void RowWriter::store() {
    data::Query& q = merging_ ? merge_ : insert_;
    data::StationWrite w(connection_, table_, keyNames_, owner_);
    for (;;) {
        for (qsizetype i = 0; i < columns_.size(); ++i)
            q.bind(columns_[i], values_[i]);
        w.starts();
        try {
            q.exec();
            return;
        } catch (const data::DbError& e) {
            // What another station did to the key since the keys were read
            // (or during the wait): the merge is run again, an insert of a
            // key stored meanwhile becomes its update.
            switch (w.met(e)) {
            case data::Met::Nothing:
                throw;
            case data::Met::Gone:
            case data::Met::Committed:
                // The insert met a key stored meanwhile, so the row is updated; if that finds
                // nothing, the row has gone again and the insert gets another round.
                if (!merging_ && update() > 0) return;
                continue;
            case data::Met::Held:
                // When held() returns instead of throwing, the loop runs the statement again.
                w.held(e);
            }
        }
    }
}
