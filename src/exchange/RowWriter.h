#pragma once
// Rows into one table of the main database by bound statements, past the
// data module's rules (the imports write keys as their source has them):
// append, or upsert on key columns (an update where the keys match, else an
// insert). Column names come from code or the schema, values are bound.
// With cutTexts, a text longer than its column is cut to it, as the data
// module's datasets do.
//
// Each row is written by one prepared statement: an upsert reads the keys
// its table holds once (known()), so a row it knows goes by UPDATE and every
// other by INSERT, with nothing tried in vain. What another station did
// since, or does while the statement waits for its row, shows in that
// statement's outcome and is mended there (data/StationWrite.h): an update
// that finds no row, or whose row was deleted during the wait, inserts; an
// update whose row was changed and committed during the wait runs again; an
// insert that meets the key (stored meanwhile) updates. A table whose key
// (its primary key, else a unique key of required columns) is not within the
// keys goes by UPDATE OR INSERT on them, run again the same way; so do rows
// that are all keys, which have nothing an update could set. Only a row
// another station still holds past the lock time-out stops the writer, with
// a German message. Keys compare as the database does: a null key matches
// nothing, trailing blanks of a text do not count.
#include "data/Query.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

namespace data {
class Connection;
}

class RowWriter {
public:
    RowWriter(data::Connection& c, const QString& table, const QStringList& columns, const QStringList& keys,
              bool upsert, bool cutTexts = false);
    // The rows an upsert may meet: those of the table that fulfil where
    // (bound with params; empty: the whole table). Every row written must
    // fall within it. Read on the first write when not called before.
    void known(const QString& where, const QVariantMap& params = {});
    // Values in the order of the columns; a missing one is written null.
    void write(const QVariantList& row);
    // Whose data the rows are (a competition's name), for the message when
    // another station holds one; unset, it names nothing.
    void setOwner(const QString& who) { owner_ = who; }

private:
    // The keys of row as one text; null when a key is null.
    QString keyOf(const QVariantList& row) const;
    // A row of a key the table did not hold when the keys were read (or no
    // longer holds).
    void store();
    // Rows the update changed: 0 when the row is missing.
    qint64 update();

    data::Connection& connection_;
    QString table_;
    QStringList columns_;
    QVector<int> keyAt_;       // the key columns' positions in a row
    QStringList keyNames_;     // upper case
    QString owner_;
    QVector<int> textSize_;    // by position; 0: not cut
    QVector<int> updateOrder_; // the row positions the update binds
    data::Query insert_, update_, merge_;
    QSet<QString> keys_;
    QVariantList values_;
    bool upsert_ = false;
    bool plainExists_ = false;
    bool merging_ = false; // new keys go by merge_
    bool knownRead_ = false;
};
