#pragma once
// A database as it was before its tables without primary key whose rows a
// key names got their unique keys, and rows stored twice in them, for the
// tests of the change scripts on their ways to a database (the update
// installer, the database tool of `make run`).
//
//   testsupport::makeBeforeUniqueKeys(conn, "0", false);
//   testsupport::PlantedDoubles doubles;
//   doubles.plant(conn);
//   ... the change scripts ...
//   doubles.expectResolved(conn);
#include "data/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace testsupport {

// Turns a database of the current schema into one of the schema before the
// unique keys: the same tables and shipped rows, the plain indexes that the
// keys replaced, and LAST_SQL as given (a null value: no LAST_SQL row);
// earlyIndex adds the index FESTABZEICHENTEILNEHMER_FK3 that marks the
// earliest databases.
void makeBeforeUniqueKeys(data::Connection& c, const QVariant& lastSql, bool earlyIndex);

// Doubles of each of those tables in every combination of filled and
// empty values of what users enter (each group of values entered together
// filled in neither, one or both rows, the same or different), the later
// row of each written by a transaction that began after the earlier row's
// but stored before it, so that its record key is the smaller; and a few of
// more than two rows or of one transaction.
class PlantedDoubles {
public:
    void plant(data::Connection& c);
    // Each key once, carrying the values users entered (of two different
    // ones, the later row's), every deleted row whole in the error log, and
    // the unique keys refusing a second row.
    void expectResolved(data::Connection& c) const;
    // Everything as planted: the doubles, no log rows, no unique keys.
    void expectUnchanged(data::Connection& c) const;

private:
    struct Row {
        int table = 0;
        int participant = 0; // TEILNEHMER_ID: the key's own value
        int phase = 0;       // the transaction it is stored in, in order
        QVariantList values; // the columns after the key, in table order
    };
    struct Kept {
        int table = 0;
        int participant = 0;
        QVariantList values;
    };
    QString rowText(int table, int participant, const QVariantList& values) const;
    QStringList stored(data::Connection& c, int table) const;
    QStringList logged(data::Connection& c) const;

    QList<Row> rows_;
    QList<Kept> kept_;
    QStringList deleted_; // "TABELLE|TEXT" of every row the script must delete
};

} // namespace testsupport
