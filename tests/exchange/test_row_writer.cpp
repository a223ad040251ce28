// The imports' row writer while another station writes the same table
// between the read of the keys and the writes: every row written is stored
// once, on a table with a primary key, one without, and one whose rows are
// all keys.
#include "TestDatabase.h"

#include "data/Query.h"
#include "exchange/RowWriter.h"

#include <gtest/gtest.h>

namespace {

struct Table {
    const char* name;
    bool hasValue; // a column besides the keys
};
void PrintTo(const Table& t, std::ostream* os) {
    *os << t.name;
}

class RowWriterStations : public ::testing::TestWithParam<Table> {
protected:
    testsupport::TestDatabase db{QStringLiteral(R"SQL(
CREATE TABLE MIT_SCHLUESSEL (A INTEGER NOT NULL, B INTEGER NOT NULL, V VARCHAR(10),
    CONSTRAINT PK_MIT_SCHLUESSEL PRIMARY KEY (A, B));
CREATE TABLE OHNE_SCHLUESSEL (A INTEGER NOT NULL, B INTEGER NOT NULL, V VARCHAR(10));
CREATE INDEX IX_OHNE_SCHLUESSEL ON OHNE_SCHLUESSEL (A, B);
CREATE TABLE NUR_SCHLUESSEL (A INTEGER NOT NULL, B INTEGER NOT NULL);
)SQL")};

    QString table() const { return QString::fromLatin1(GetParam().name); }
    QStringList columns() const {
        return GetParam().hasValue ? QStringList{"A", "B", "V"} : QStringList{"A", "B"};
    }
    QVariantList row(int b, const QString& v) const {
        return GetParam().hasValue ? QVariantList{1, b, v} : QVariantList{1, b};
    }
    void put(data::Connection& c, int b, const QString& v) {
        const QStringList cols = columns();
        c.execute("INSERT INTO " + table() + " (" + cols.join(", ") + ") VALUES (:" + cols.join(", :") + ")",
                  GetParam().hasValue ? QVariantMap{{"A", 1}, {"B", b}, {"V", v}}
                                      : QVariantMap{{"A", 1}, {"B", b}});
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
        return GetParam().hasValue ? QString("1|%1|%2").arg(b).arg(v) : QString("1|%1").arg(b);
    }
};

} // namespace

TEST_P(RowWriterStations, EveryRowIsStoredOnceWhateverAnotherStationDidSinceTheKeysWereRead) {
    data::Connection& c = db.connection();
    auto other = db.connect();
    put(c, 1, "alt");
    put(c, 2, "alt");

    c.startTransaction();
    RowWriter w(c, table(), columns(), {"A", "B"}, true);
    w.known("A = :A", {{"A", 1}});
    other->execute("DELETE FROM " + table() + " WHERE B = 2");
    put(*other, 3, "fremd");
    w.write(row(1, "neu"));
    EXPECT_NO_THROW(w.write(row(2, "neu"))) << "known, deleted since";
    EXPECT_NO_THROW(w.write(row(3, "neu"))) << "new, stored since";
    w.write(row(4, "erst"));
    w.write(row(4, "neu")); // the file's own repetition of a key
    c.commit();

    EXPECT_EQ(stored(*other),
              (QStringList{expected(1, "neu"), expected(2, "neu"), expected(3, "neu"), expected(4, "neu")}));
}

INSTANTIATE_TEST_SUITE_P(Tables, RowWriterStations,
                         ::testing::Values(Table{"MIT_SCHLUESSEL", true}, Table{"OHNE_SCHLUESSEL", true},
                                           Table{"NUR_SCHLUESSEL", false}),
                         [](const auto& info) { return std::string(info.param.name); });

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
