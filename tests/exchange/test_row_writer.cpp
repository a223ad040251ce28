// The imports' row writer while another station writes the same table
// between the read of the keys and the writes, or while the writer waits for
// its row: every row written is stored once, on a table with a primary key,
// one with a unique key, one without key, and one whose rows are all keys;
// only a row held past the lock time-out stops it, with a German message.
#include "OtherStation.h"
#include "TestDatabase.h"

#include "data/Error.h"
#include "data/Query.h"
#include "exchange/RowWriter.h"

#include <gtest/gtest.h>

#include <memory>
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

using testsupport::Meanwhile;

// What the other station does before the writer writes the row of key B = 2
// (a known row: changes, deletes) or 3 (a key the writer did not read:
// stores it), and whether it commits during the writer's wait or holds the
// row past the lock time-out.
struct Wait {
    const char* name;
    int b;
    Meanwhile what;
};
void PrintTo(const Wait& w, std::ostream* os) {
    *os << w.name;
}

class RowWriterWaits : public WriterTables, public ::testing::TestWithParam<std::tuple<Table, Wait>> {
protected:
    RowWriterWaits() : WriterTables(std::get<0>(GetParam())) {}
    const Wait& wait() const { return std::get<1>(GetParam()); }
};

} // namespace

TEST_P(RowWriterWaits, ARowAnotherStationWritesDuringTheWaitIsStoredOrTheWriterSaysItIsHeld) {
    const Wait& m = wait();
    data::Connection& c = db.connection();
    put(c, 1, "alt");
    put(c, 2, "alt");
    c.setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    const QStringList all{expected(1, "neu"), expected(2, "neu"), expected(3, "neu")};
    auto writeAll = [&] {
        c.startTransaction();
        auto w = writer(c);
        for (int b : {1, 2, 3})
            w->write(row(b, "neu"));
        c.commit();
    };

    testsupport::OtherStation other(db.connect());
    const QString change =
        m.b == 2 ? "UPDATE %1 SET B = B WHERE B = 2" : "INSERT INTO %1 (A, B) VALUES (1, 3)";
    other.meanwhile(m.what, {change.arg(table())}, {QString("DELETE FROM %1 WHERE B = 2").arg(table())});
    if (m.what != Meanwhile::HoldsPastTimeOut) {
        try {
            writeAll();
        } catch (const data::DbError& e) {
            ADD_FAILURE() << e.text().toStdString();
            c.rollback();
        }
        other.finish();
        EXPECT_EQ(stored(other.connection()), all);
        return;
    }
    try {
        writeAll();
        ADD_FAILURE() << "the held row was written";
    } catch (const data::DbError& e) {
        EXPECT_EQ(data::errorText(e),
                  "Die Daten werden gerade an einer anderen Station geändert; es wurde nichts "
                  "geändert. Bitte versuchen Sie es gleich noch einmal.");
        EXPECT_TRUE(data::logText(e).contains(table())) << "the statement stays for the log";
    }
    c.rollback();
    other.finish();
    EXPECT_EQ(stored(other.connection()), (QStringList{expected(1, "alt"), expected(2, "alt")}))
        << "nothing of the writer's is stored";
    writeAll(); // the rerun
    EXPECT_EQ(stored(other.connection()), all);
}

const Wait kGeaendert{"Geaendert", 2, Meanwhile::ChangesAndCommits},
    kGeloescht{"Geloescht", 2, Meanwhile::DeletesAndCommits},
    kEingefuegt{"Eingefuegt", 3, Meanwhile::ChangesAndCommits},
    kGeaendertGehalten{"GeaendertGehalten", 2, Meanwhile::HoldsPastTimeOut},
    kEingefuegtGehalten{"EingefuegtGehalten", 3, Meanwhile::HoldsPastTimeOut};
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
