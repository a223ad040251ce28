// The imports' row writer while another station writes the same table
// between the read of the keys and the writes, or while the writer waits for
// its row: every row written is stored once, on a table with a primary key,
// one with a unique key, one without key, and one whose rows are all keys;
// only a row held past the lock time-out stops it, with a German message.
#include "TestDatabase.h"

#include "data/Error.h"
#include "data/Query.h"
#include "exchange/RowWriter.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <tuple>

namespace {

struct Table {
    const char* name;
    bool hasValue; // a column besides the keys
};
void PrintTo(const Table& t, std::ostream* os) {
    *os << t.name;
}
const Table kMitSchluessel{"MIT_SCHLUESSEL", true}, kMitEindeutig{"MIT_EINDEUTIG", true},
    kOhneSchluessel{"OHNE_SCHLUESSEL", true}, kNurSchluessel{"NUR_SCHLUESSEL", false};

// Two stations on one database with the tables above, and what the writer
// stores of them.
class WriterTables {
protected:
    explicit WriterTables(const Table& t) : t_(t) {}

    testsupport::TestDatabase db{QStringLiteral(R"SQL(
CREATE TABLE MIT_SCHLUESSEL (A INTEGER NOT NULL, B INTEGER NOT NULL, V VARCHAR(10),
    CONSTRAINT PK_MIT_SCHLUESSEL PRIMARY KEY (A, B));
CREATE TABLE MIT_EINDEUTIG (A INTEGER NOT NULL, B INTEGER NOT NULL, V VARCHAR(10),
    CONSTRAINT UQ_MIT_EINDEUTIG UNIQUE (A, B));
CREATE TABLE OHNE_SCHLUESSEL (A INTEGER NOT NULL, B INTEGER NOT NULL, V VARCHAR(10));
CREATE INDEX IX_OHNE_SCHLUESSEL ON OHNE_SCHLUESSEL (A, B);
CREATE TABLE NUR_SCHLUESSEL (A INTEGER NOT NULL, B INTEGER NOT NULL);
)SQL")};

    QString table() const { return QString::fromLatin1(t_.name); }
    QStringList columns() const { return t_.hasValue ? QStringList{"A", "B", "V"} : QStringList{"A", "B"}; }
    QVariantList row(int b, const QString& v) const {
        return t_.hasValue ? QVariantList{1, b, v} : QVariantList{1, b};
    }
    void put(data::Connection& c, int b, const QString& v) {
        const QStringList cols = columns();
        c.execute("INSERT INTO " + table() + " (" + cols.join(", ") + ") VALUES (:" + cols.join(", :") + ")",
                  t_.hasValue ? QVariantMap{{"A", 1}, {"B", b}, {"V", v}} : QVariantMap{{"A", 1}, {"B", b}});
    }
    // The committed rows as "A|B|V", sorted.
    QStringList stored(data::Connection& c) {
        data::Query q(c, "SELECT " + columns().join(", ") + " FROM " + table() + " ORDER BY A, B");
        q.exec();
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.columnCount(); ++i)
                values << q.value(i).toString();
            out << values.join('|');
        }
        return out;
    }
    // What the writer stores of a row of that key: its own value.
    QString expected(int b, const QString& v) const {
        return t_.hasValue ? QString("1|%1|%2").arg(b).arg(v) : QString("1|%1").arg(b);
    }
    std::unique_ptr<RowWriter> writer(data::Connection& c) {
        auto w = std::make_unique<RowWriter>(c, table(), columns(), QStringList{"A", "B"}, true);
        w->known("A = :A", {{"A", 1}});
        return w;
    }

    Table t_;
};

class RowWriterStations : public WriterTables, public ::testing::TestWithParam<Table> {
protected:
    RowWriterStations() : WriterTables(GetParam()) {}
};

} // namespace

TEST_P(RowWriterStations, EveryRowIsStoredOnceWhateverAnotherStationDidSinceTheKeysWereRead) {
    data::Connection& c = db.connection();
    auto other = db.connect();
    put(c, 1, "alt");
    put(c, 2, "alt");

    c.startTransaction();
    auto w = writer(c);
    other->execute("DELETE FROM " + table() + " WHERE B = 2");
    put(*other, 3, "fremd");
    w->write(row(1, "neu"));
    EXPECT_NO_THROW(w->write(row(2, "neu"))) << "known, deleted since";
    EXPECT_NO_THROW(w->write(row(3, "neu"))) << "new, stored since";
    w->write(row(4, "erst"));
    w->write(row(4, "neu")); // the file's own repetition of a key
    c.commit();

    EXPECT_EQ(stored(*other),
              (QStringList{expected(1, "neu"), expected(2, "neu"), expected(3, "neu"), expected(4, "neu")}));
}

INSTANTIATE_TEST_SUITE_P(Tables, RowWriterStations,
                         ::testing::Values(kMitSchluessel, kMitEindeutig, kOhneSchluessel, kNurSchluessel),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// What the other station does to the row of key B = 2 (a known row) or 3 (a
// key the writer did not read) before the writer writes it.
struct Meanwhile {
    const char* name;
    int b;
    const char* sql; // %1: the table
    bool commits;    // during the writer's wait; else it holds the row past the lock time-out
};
void PrintTo(const Meanwhile& m, std::ostream* os) {
    *os << m.name;
}

class RowWriterWaits : public WriterTables, public ::testing::TestWithParam<std::tuple<Table, Meanwhile>> {
protected:
    RowWriterWaits() : WriterTables(std::get<0>(GetParam())) {}
    const Meanwhile& meanwhile() const { return std::get<1>(GetParam()); }
};

} // namespace

TEST_P(RowWriterWaits, ARowAnotherStationWritesDuringTheWaitIsStoredOrTheWriterSaysItIsHeld) {
    const Meanwhile& m = meanwhile();
    data::Connection& c = db.connection();
    auto other = db.connect();
    put(c, 1, "alt");
    put(c, 2, "alt");
    c.setLockTimeout(1);
    const QStringList all{expected(1, "neu"), expected(2, "neu"), expected(3, "neu")};
    auto writeAll = [&] {
        c.startTransaction();
        auto w = writer(c);
        for (int b : {1, 2, 3})
            w->write(row(b, "neu"));
        c.commit();
    };

    other->startTransaction();
    other->execute(QString::fromLatin1(m.sql).arg(table()));
    if (m.commits) {
        std::thread commitSoon([&] {
            QThread::msleep(300);
            other->commit();
        });
        try {
            writeAll();
        } catch (const data::DbError& e) {
            ADD_FAILURE() << e.text().toStdString();
            c.rollback();
        }
        commitSoon.join();
        EXPECT_EQ(stored(*other), all);
        return;
    }
    try {
        writeAll();
        ADD_FAILURE() << "the held row was written";
    } catch (const data::DbError& e) {
        EXPECT_EQ(e.message(), QString("Ein Datensatz der Tabelle %1 wird gerade an einer anderen Station "
                                       "geändert; es wurde nichts gespeichert. Bitte versuchen Sie es gleich "
                                       "noch einmal.")
                                   .arg(table()));
    }
    c.rollback();
    other->commit();
    QStringList before{expected(1, "alt"), expected(2, "alt")};
    if (m.b == 3) before << (t_.hasValue ? "1|3|" : "1|3");
    EXPECT_EQ(stored(*other), before) << "nothing of the writer's is stored";
    writeAll(); // the rerun
    EXPECT_EQ(stored(*other), all);
}

const Meanwhile kGeaendert{"Geaendert", 2, "UPDATE %1 SET B = B WHERE B = 2", true},
    kGeloescht{"Geloescht", 2, "DELETE FROM %1 WHERE B = 2", true},
    kEingefuegt{"Eingefuegt", 3, "INSERT INTO %1 (A, B) VALUES (1, 3)", true},
    kGeaendertGehalten{"GeaendertGehalten", 2, "UPDATE %1 SET B = B WHERE B = 2", false},
    kEingefuegtGehalten{"EingefuegtGehalten", 3, "INSERT INTO %1 (A, B) VALUES (1, 3)", false};
auto waitName = [](const auto& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
};
// A key stored elsewhere and not committed yet is met only through a key.
INSTANTIATE_TEST_SUITE_P(KeyedTables, RowWriterWaits,
                         ::testing::Combine(::testing::Values(kMitSchluessel, kMitEindeutig),
                                            ::testing::Values(kGeaendert, kGeloescht, kEingefuegt,
                                                              kGeaendertGehalten, kEingefuegtGehalten)),
                         waitName);
INSTANTIATE_TEST_SUITE_P(KeylessTables, RowWriterWaits,
                         ::testing::Combine(::testing::Values(kOhneSchluessel, kNurSchluessel),
                                            ::testing::Values(kGeaendert, kGeloescht, kGeaendertGehalten)),
                         waitName);

// A text longer than its column is cut in the column's characters, never
// inside one: a character outside the Basic Multilingual Plane is one.
TEST(RowWriterTexts, ATextIsCutToTheColumnInCharacters) {
    testsupport::TestDatabase db(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL, V VARCHAR(4));"));
    data::Connection& c = db.connection();
    const QString smile = QString::fromUcs4(U"\U0001F600");
    RowWriter w(c, "T", {"ID", "V"}, {"ID"}, false, true);
    w.write({1, QString(3, u'a') + smile + smile});
    w.write({2, QString(4, u'a') + smile});
    EXPECT_EQ(c.selectValue("SELECT V FROM T WHERE ID = 1").toString(), QString(3, u'a') + smile);
    EXPECT_EQ(c.selectValue("SELECT V FROM T WHERE ID = 2").toString(), QString(4, u'a'));
}
