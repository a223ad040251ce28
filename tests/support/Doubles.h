#pragma once
// A database in the forms it had before its tables without primary key got
// their unique keys (before the keys at all; with them, but an entry's key
// naming its class, and team members and badges without one), and rows
// stored twice in them, for the tests of the change scripts on their ways
// to a database (the update installer, the database tool of `make run`).
//
//   testsupport::makeBeforeUniqueKeys(conn, "0", false);
//   testsupport::PlantedDoubles doubles;
//   doubles.plant(conn);
//   ... the change scripts ...
//   doubles.expectResolved(conn);
#include "data/Connection.h"

#include <QProcess>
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
// Turns it into one of the schema that had those keys, a festival entry's
// with its class and none for team members and badges: made at LAST_SQL 1
// before the change scripts were numbered anew, or brought up to 5 since.
void makeBeforeOneEntry(data::Connection& c, const QVariant& lastSql);

// The indexes of every table of a database: name, unique flag, columns.
QString indexesOf(data::Connection& c);

enum class Form { BeforeUniqueKeys, BeforeOneEntry };

// Doubles of each of the tables in every combination of filled and empty
// values of what users enter (each group of values entered together filled
// in neither, one or both rows, the same or different), the later row of
// each written by a transaction that began after the earlier row's but
// stored before it, so that its record key is the smaller; and a few of
// more than two rows or of one transaction. A database of the form before
// one entry per sub-competition gets those its keys let in: entries in two
// classes of one sub-competition, members of two teams or twice of one,
// badges given twice.
class PlantedDoubles {
public:
    explicit PlantedDoubles(Form form = Form::BeforeUniqueKeys) : form_(form) {}
    void plant(data::Connection& c);
    // Each key once, carrying the values users entered (of two different
    // ones, the later row's), every deleted row whole in the error log, and
    // the unique keys refusing a second row (in another class or team).
    void expectResolved(data::Connection& c) const;
    // Everything as planted: the doubles, no log rows, the keys and indexes
    // of the form.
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

    Form form_;
    QString indexes_; // as planted
    QList<Row> rows_;
    QList<Kept> kept_;
    QStringList deleted_; // "TABELLE|TEXT" of every row the script must delete
};

// Another program on the database, holding what the unique keys' change
// script needs until it is stopped: a process of its own (the helper
// zelvo-test-hold), so that it takes the engine's locks as a station does.
struct WhatAnotherProgramHolds {
    const char* what;
    const char* statement;  // run in its open transaction
    const char* engineWord; // in the engine's answer to the script
};
// A row the script deletes (a double that the script keeps one of) and a
// read of the table whose plain index the script drops, through that index.
inline constexpr WhatAnotherProgramHolds kWhatAnotherProgramHolds[] = {
    {"a row the script deletes",
     "update pistolen_teilnehmer_bewerb set pistolenklassen_id = pistolenklassen_id where teilnehmer_id = 1",
     "update conflicts"},
    {"a read of the table whose index the script drops",
     "select count(*) from ehrenergebnis where bewerb_id = 1 plan (ehrenergebnis index (ix_ehrenergebnis))",
     "IX_EHRENERGEBNIS"},
};

class AnotherProgram {
public:
    // lockFolder: the test process's own, when the test opens the file in-process.
    AnotherProgram(const QString& helper, const QString& file, const QString& statement,
                   const QString& lockFolder = {});
    ~AnotherProgram() { stop(); }
    // True once it holds what its statement took.
    bool holding() const { return holding_; }
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }
    // Rolls back and ends.
    void stop();

private:
    QProcess process_;
    bool holding_ = false;
};

} // namespace testsupport
