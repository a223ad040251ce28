// Tests of the database layer src/data/: connection and transactions, the
// shared statement and queries, datasets, key allocation, the script runner,
// the grid model, the engine's shared mode, and the same checks over TCP to
// the private server of the test run.
#include "TestDatabase.h"
#include "OtherStation.h"
#include "TestSupport.h"

#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/NoneNumbers.h"
#include "data/Engine.h"
#include "data/Error.h"
#include "data/Field.h"
#include "data/Identity.h"
#include "data/KeyAllocation.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/Script.h"
#include "data/SqlText.h"
#include "data/UpdateRecord.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTableView>
#include <QThread>

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using data::Connection;
using data::Dataset;
using data::DatasetState;
using data::DbError;
using data::FieldType;
using data::KeyScope;
using testsupport::TestDatabase;

namespace {

const char* const kSchema = R"SQL(
CREATE TABLE BEWERB (
    BEWERB_ID INTEGER NOT NULL,
    BEZEICHNUNG VARCHAR(50),
    BEW_ART_ID INTEGER,
    BEWERB_ORIG INTEGER,
    LAND_ORIG VARCHAR(50),
    BEZIRK_ORIG VARCHAR(50),
    CONSTRAINT PK_BEWERB PRIMARY KEY (BEWERB_ID)
);
CREATE TABLE TEILNEHMER (
    BEWERB_ID INTEGER NOT NULL,
    TEILNEHMER_ID INTEGER NOT NULL,
    SCHUETZEN_NR INTEGER,
    NAME VARCHAR(40),
    FINALE VARCHAR(1),
    ABBUCHER VARCHAR(1),
    SUMME NUMERIC(9,1),
    TEILER DOUBLE PRECISION,
    DATUM TIMESTAMP,
    GEB DATE,
    NOTIZ BLOB SUB_TYPE TEXT,
    BILD BLOB SUB_TYPE BINARY,
    CONSTRAINT PK_TEILNEHMER PRIMARY KEY (BEWERB_ID, TEILNEHMER_ID)
);
CREATE UNIQUE INDEX IX_TEILNEHMER_NR ON TEILNEHMER (BEWERB_ID, SCHUETZEN_NR);
CREATE DESCENDING INDEX IX_TEILNEHMER_NAME ON TEILNEHMER (NAME);
-- no primary key: rows are identified by RDB$DB_KEY
CREATE TABLE HANDEINGABE (
    BEWERB_ID INTEGER,
    TEILNEHMER_ID INTEGER,
    SCHUSS INTEGER,
    ALT DOUBLE PRECISION,
    NEU DOUBLE PRECISION,
    PC VARCHAR(50),
    DATUM TIMESTAMP
);
-- a time in the primary key
CREATE TABLE ZEITEN (
    DATUM TIMESTAMP NOT NULL PRIMARY KEY,
    BEWERB_ID INTEGER
);
CREATE TABLE WRITES (
    ID INTEGER NOT NULL PRIMARY KEY,
    TAG VARCHAR(10) NOT NULL,
    N INTEGER NOT NULL
);
)SQL";

int count(Connection& c, const QString& table, const QString& where = {}, const QVariantMap& p = {}) {
    return c
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                     p)
        .toInt();
}

void addTeilnehmer(Connection& c, int bewerb, int id, const QString& name = {}, int nr = 0) {
    c.execute(QStringLiteral("INSERT INTO TEILNEHMER (BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_NR, NAME) VALUES "
                             "(:B, :T, :N, :NAME)"),
              {{"B", bewerb},
               {"T", id},
               {"N", nr ? nr : id},
               {"NAME", name.isEmpty() ? QStringLiteral("T%1").arg(id) : name}});
}

data::KeyRule teilnehmerRule(const int& bewerb) {
    data::KeyRule r;
    r.keyField = QStringLiteral("TEILNEHMER_ID");
    r.scope = [&bewerb] { return KeyScope().where(QStringLiteral("BEWERB_ID"), bewerb); };
    return r;
}

class DataTest : public ::testing::Test {
protected:
    DataTest() : db(QString::fromUtf8(kSchema)) {}
    Connection& conn() { return db.connection(); }
    TestDatabase db;
};

// ---------------------------------------------------------------- key allocation

TEST_F(DataTest, KeyOfAnEmptyScopeIsOne) {
    EXPECT_EQ(data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID"), 1);
    EXPECT_EQ(data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID", KeyScope().where("BEWERB_ID", 5)), 1);
}

TEST_F(DataTest, KeyAfterOneTwoSevenIsEight) {
    for (int id : {1, 2, 7})
        addTeilnehmer(conn(), 5, id);
    EXPECT_EQ(data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID", KeyScope().where("BEWERB_ID", 5)), 8);
}

TEST_F(DataTest, ScopeOfOneCompetitionIgnoresTheOthers) {
    for (int id : {1, 2, 3, 4, 9})
        addTeilnehmer(conn(), 4, id);
    addTeilnehmer(conn(), 5, 1);
    EXPECT_EQ(data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID", KeyScope().where("BEWERB_ID", 5)), 2);
    EXPECT_EQ(data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID", KeyScope().where("BEWERB_ID", 4)), 10);
    EXPECT_EQ(data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID",
                             KeyScope::of({{"BEWERB_ID", 4}, {"SCHUETZEN_NR", 9}})),
              10);
    EXPECT_EQ(data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID"), 10); // global
}

// The connection remembers the largest key it found and reads only the keys
// from there on; deletes and other stations' inserts between two reads must
// still give the largest key + 1 of the rows as they are.
TEST_F(DataTest, KeysStayLargestPlusOneWhateverChangedSinceTheLastRead) {
    auto next = [&](const KeyScope& scope) {
        return data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID", scope);
    };
    auto del = [&](int bewerb, int id) {
        conn().execute(QStringLiteral("DELETE FROM TEILNEHMER WHERE BEWERB_ID = :B AND TEILNEHMER_ID = :T"),
                       {{"B", bewerb}, {"T", id}});
    };
    const KeyScope five = KeyScope().where("BEWERB_ID", 5);
    const KeyScope four = KeyScope().where("BEWERB_ID", 4);
    for (int id : {1, 2, 7})
        addTeilnehmer(conn(), 5, id);
    addTeilnehmer(conn(), 4, 1);
    addTeilnehmer(conn(), 4, 30, {}, 9);
    EXPECT_EQ(next(five), 8);
    EXPECT_EQ(next(four), 31);
    addTeilnehmer(conn(), 5, 12); // another station's row beyond
    EXPECT_EQ(next(five), 13);
    del(5, 12);
    del(5, 7); // the largest ones gone: the rest decides
    EXPECT_EQ(next(five), 3);
    del(5, 2);
    addTeilnehmer(conn(), 5, 2);
    addTeilnehmer(conn(), 5, 20);
    del(5, 20);
    addTeilnehmer(conn(), 5, 15);
    EXPECT_EQ(next(five), 16);
    // Other scopes, also with the same values in other columns, keep their own largest key.
    EXPECT_EQ(next(four), 31);
    EXPECT_EQ(next(KeyScope::of({{"BEWERB_ID", 4}, {"SCHUETZEN_NR", 9}})), 31);
    EXPECT_EQ(next(KeyScope::of({{"BEWERB_ID", 4}, {"SCHUETZEN_NR", 5}})), 1);
    EXPECT_EQ(next({}), 31);
    del(4, 30);
    EXPECT_EQ(next(KeyScope::of({{"BEWERB_ID", 4}, {"SCHUETZEN_NR", 9}})), 1);
    EXPECT_EQ(next(four), 2);
    for (int id : {1, 2, 15})
        del(5, id);
    EXPECT_EQ(next(five), 1); // empty again
    addTeilnehmer(conn(), 5, 4);
    EXPECT_EQ(next(five), 5);
    // Inside a transaction the same.
    conn().startTransaction();
    addTeilnehmer(conn(), 5, 6);
    EXPECT_EQ(next(five), 7);
    del(5, 6);
    EXPECT_EQ(next(five), 5);
    conn().rollback();
}

TEST_F(DataTest, NoneMatchScopeGivesOne) {
    addTeilnehmer(conn(), 5, 3);
    EXPECT_EQ(data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID", KeyScope::noneMatch()), 1);
    // A scope value that is not set (no current parent) matches nothing either.
    EXPECT_EQ(
        data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID", KeyScope().where("BEWERB_ID", QVariant())), 1);
}

TEST_F(DataTest, NamesOutsideTheWhitelistAreRefused) {
    EXPECT_THROW(data::uniqueId(conn(), "NOPE", "ID"), DbError);
    EXPECT_THROW(data::uniqueId(conn(), "TEILNEHMER", "NOPE"), DbError);
    EXPECT_THROW(data::uniqueId(conn(), "TEILNEHMER; DROP TABLE TEILNEHMER", "TEILNEHMER_ID"), DbError);
    EXPECT_THROW(data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID) FROM RDB$DATABASE --"), DbError);
    EXPECT_THROW(
        data::uniqueId(conn(), "TEILNEHMER", "TEILNEHMER_ID", KeyScope().where("1 = 1 OR BEWERB_ID", 5)),
        DbError);
    EXPECT_THROW(data::uniqueId(conn(), "TEILNEHMER", "NAME"), DbError); // not an integer key
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 0);
    Dataset ds(conn(), "NICHT_DA");
    EXPECT_THROW(ds.Open(), DbError);
}

TEST_F(DataTest, KeysUsersSeeAndNaturalKeysGetNoRetryRule) {
    Dataset ds(conn(), "TEILNEHMER");
    data::KeyRule r;
    r.keyField = "SCHUETZEN_NR";
    EXPECT_THROW(ds.setKeyRule(r), DbError);
    r.keyField = "SCHUETZEN_NUMMER";
    EXPECT_THROW(ds.setKeyRule(r), DbError);
    Dataset konfig(conn(), "KONFIG");
    r.keyField = "VAR";
    EXPECT_THROW(konfig.setKeyRule(r), DbError);
    EXPECT_TRUE(data::isNeverRetriedKey("UEBERSETZUNG_TEXT", "TEXT"));
    EXPECT_FALSE(data::isNeverRetriedKey("TEILNEHMER", "TEILNEHMER_ID"));
}

TEST_F(DataTest, KeyRuleAllocatesBeforeBeforePost) {
    int bewerb = 5;
    addTeilnehmer(conn(), 5, 4);
    Dataset ds(conn(), "TEILNEHMER");
    ds.setKeyRule(teilnehmerRule(bewerb));
    QVariant seen;
    ds.BeforePost = [&](Dataset& d) { seen = d.FieldByName("TEILNEHMER_ID").Value(); };
    ds.Open();
    ds.Append();
    ds.FieldByName("BEWERB_ID").SetAsInteger(5);
    ds.FieldByName("SCHUETZEN_NR").SetAsInteger(77);
    ds.Post();
    EXPECT_EQ(seen.toInt(), 5);
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 5);
    EXPECT_EQ(ds.lastPostAttempts(), 1);
}

// Two workstations allocate in the same scope at the same time: the second
// one's key is taken between its allocation and its post.
TEST_F(DataTest, TwoWorkstationsCollideAndBothRowsAreStored) {
    auto other = db.connect();
    int bewerb = 5;
    Dataset a(conn(), "TEILNEHMER");
    Dataset b(*other, "TEILNEHMER");
    a.setKeyRule(teilnehmerRule(bewerb));
    b.setKeyRule(teilnehmerRule(bewerb));
    a.Open();
    b.Open();
    bool first = true;
    a.BeforePost = [&](Dataset& d) {
        if (!first) return;
        first = false;
        EXPECT_EQ(d.FieldByName("TEILNEHMER_ID").AsInteger(), 1);
        // Meanwhile the other workstation posts its participant with key 1.
        b.Append();
        b.FieldByName("BEWERB_ID").SetAsInteger(5);
        b.FieldByName("SCHUETZEN_NR").SetAsInteger(2);
        b.FieldByName("NAME").SetAsString("von B");
        b.Post();
        EXPECT_EQ(b.FieldByName("TEILNEHMER_ID").AsInteger(), 1);
    };
    a.Append();
    a.FieldByName("BEWERB_ID").SetAsInteger(5);
    a.FieldByName("SCHUETZEN_NR").SetAsInteger(1);
    a.FieldByName("NAME").SetAsString("von A");
    a.Post();
    EXPECT_EQ(a.State(), DatasetState::Browse);
    EXPECT_EQ(a.lastPostAttempts(), 2);
    EXPECT_EQ(a.FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 2);
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER WHERE TEILNEHMER_ID = 1").toString(), "von B");
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER WHERE TEILNEHMER_ID = 2").toString(), "von A");
}

TEST_F(DataTest, CollisionInsideATransactionIsRetriedToo) {
    auto other = db.connect();
    int bewerb = 5;
    Dataset a(conn(), "TEILNEHMER");
    a.setKeyRule(teilnehmerRule(bewerb));
    a.Open();
    conn().startTransaction();
    bool first = true;
    a.BeforePost = [&](Dataset&) {
        if (first) addTeilnehmer(*other, 5, 1, "fremd", 50);
        first = false;
    };
    a.Append();
    a.FieldByName("BEWERB_ID").SetAsInteger(5);
    a.FieldByName("SCHUETZEN_NR").SetAsInteger(1);
    a.Post();
    EXPECT_EQ(a.FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    EXPECT_EQ(count(*other, "TEILNEHMER"), 1); // ours is not committed yet
    conn().commit();
    EXPECT_EQ(count(*other, "TEILNEHMER"), 2);
}

// Another station inserts the next key and holds it, uncommitted, past our
// lock time-out: neither our transaction's read of the largest key nor the
// read that waits for rows being inserted can see past it. The post takes
// a key beyond the one refused instead of trying it again and again.
TEST_F(DataTest, AKeyAnotherStationHoldsUncommittedIsSteppedOver) {
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        conn().execute("DELETE FROM TEILNEHMER");
        int bewerb = 5;
        addTeilnehmer(conn(), 5, 1, "erster", 1);
        conn().setLockTimeout(1);
        testsupport::OtherStation other(db.connect());
        other.takeAndHold({"INSERT INTO TEILNEHMER (BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_NR, NAME) "
                           "VALUES (5, 2, 2, 'fremd')"});
        Dataset a(conn(), "TEILNEHMER");
        data::KeyRule rule = teilnehmerRule(bewerb);
        rule.retryMilliseconds = 8000;
        a.setKeyRule(rule);
        a.Open();
        if (inTransaction) conn().startTransaction();
        a.Append();
        a.FieldByName("BEWERB_ID").SetAsInteger(5);
        a.FieldByName("SCHUETZEN_NR").SetAsInteger(3);
        a.FieldByName("NAME").SetAsString("unser");
        EXPECT_NO_THROW(a.Post());
        EXPECT_EQ(a.lastPostAttempts(), 2) << "the held key is tried once";
        EXPECT_EQ(a.FieldByName("TEILNEHMER_ID").AsInteger(), 3);
        if (inTransaction) conn().commit();
        other.finish();
        EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER WHERE TEILNEHMER_ID = 3").toString(), "unser");
        EXPECT_EQ(count(conn(), "TEILNEHMER"), 2) << "the other station's row was rolled back";
    }
}

TEST_F(DataTest, ViolationOfAnotherUniqueKeyIsNotRetried) {
    int bewerb = 5;
    addTeilnehmer(conn(), 5, 1, "erster", 1);
    Dataset a(conn(), "TEILNEHMER");
    a.setKeyRule(teilnehmerRule(bewerb));
    a.Open();
    a.Append();
    a.FieldByName("BEWERB_ID").SetAsInteger(5);
    a.FieldByName("SCHUETZEN_NR").SetAsInteger(1); // taken: its own message, never a retry
    try {
        a.Post();
        FAIL() << "posted a duplicate shooter number";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isKeyViolation());
        EXPECT_EQ(e.sqlCode(), -803);
    }
    EXPECT_EQ(a.lastPostAttempts(), 1);
    EXPECT_EQ(a.State(), DatasetState::Insert);
    EXPECT_EQ(a.FieldByName("SCHUETZEN_NR").AsInteger(), 1);
    a.Cancel();
    EXPECT_EQ(a.RecordCount(), 1);
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 1);
}

TEST_F(DataTest, WorkstationsInThreadsStoreEveryRowWithDistinctKeys) {
    const int perThread = 30;
    std::vector<std::string> errors(2);
    auto work = [&](int n) {
        try {
            Connection c(db.params());
            c.open();
            Dataset ds(c, "WRITES");
            data::KeyRule r;
            r.keyField = "ID";
            ds.setKeyRule(r);
            ds.setFilter("1 = 0");
            ds.Open();
            for (int i = 0; i < perThread; ++i) {
                ds.Append();
                ds.FieldByName("TAG").SetAsString(QStringLiteral("t%1").arg(n));
                ds.FieldByName("N").SetAsInteger(i);
                ds.Post();
            }
        } catch (const std::exception& e) {
            errors[size_t(n)] = e.what();
        }
    };
    std::thread t0(work, 0), t1(work, 1);
    t0.join();
    t1.join();
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    EXPECT_EQ(count(conn(), "WRITES"), 2 * perThread);
    EXPECT_EQ(conn().selectValue("SELECT COUNT(DISTINCT ID) FROM WRITES").toInt(), 2 * perThread);
    EXPECT_EQ(conn().selectValue("SELECT MAX(ID) FROM WRITES").toInt(), 2 * perThread);
}

// ---------------------------------------------------------------- schema

// A schema read for some tables knows those exactly as a full read does
// (columns, keys, indexes) and no other table.
TEST_F(DataTest, SchemaRestrictedToTablesKnowsThemAsAFullReadDoes) {
    data::Schema& schema = conn().schema();
    const data::TableInfo full = schema.table(QStringLiteral("TEILNEHMER"));
    const data::TableInfo bewerb = schema.table(QStringLiteral("BEWERB"));
    ASSERT_NE(schema.findTable(QStringLiteral("HANDEINGABE")), nullptr);

    schema.restrictTo({QStringLiteral("teilnehmer"), QStringLiteral("BEWERB "), QStringLiteral("NICHT_DA")});
    EXPECT_EQ(schema.tableNames(), QStringList({QStringLiteral("BEWERB"), QStringLiteral("TEILNEHMER")}));
    EXPECT_EQ(schema.findTable(QStringLiteral("HANDEINGABE")), nullptr);
    EXPECT_EQ(schema.findTable(QStringLiteral("NICHT_DA")), nullptr);
    for (const data::TableInfo* want : {&full, &bewerb}) {
        const data::TableInfo& got = schema.table(want->name);
        EXPECT_EQ(got.columnNames(), want->columnNames());
        EXPECT_EQ(got.primaryKey, want->primaryKey);
        ASSERT_EQ(got.indexes.size(), want->indexes.size());
        for (int i = 0; i < got.indexes.size(); ++i)
            EXPECT_EQ(got.indexes[i].fields, want->indexes[i].fields);
        for (int i = 0; i < got.columns.size(); ++i) {
            EXPECT_EQ(got.columns[i].type, want->columns[i].type) << got.columns[i].name.toStdString();
            EXPECT_EQ(got.columns[i].size, want->columns[i].size) << got.columns[i].name.toStdString();
        }
    }

    schema.restrictTo({});
    EXPECT_NE(schema.findTable(QStringLiteral("HANDEINGABE")), nullptr);
}

// After a post the row shows what the database stores, whatever the engine
// makes of a value (rounding, padding, a trigger, a default) and whatever
// another workstation changed in a column this post left alone; and the
// next change of the row is not taken for a conflict.
TEST(DataStoredRow, APostedRowShowsWhatTheDatabaseStores) {
    TestDatabase db(QStringLiteral(R"SQL(
CREATE TABLE WERTE (
    ID INTEGER NOT NULL,
    GANZ INTEGER,
    KLEIN SMALLINT,
    GROSS BIGINT,
    DOPPELT DOUBLE PRECISION,
    EINFACH FLOAT,
    BETRAG NUMERIC(9,1),
    TEXT VARCHAR(10),
    FEST CHAR(5),
    VORGABE VARCHAR(5) DEFAULT 'vor',
    TAG DATE,
    ZEIT TIMESTAMP,
    CONSTRAINT PK_WERTE PRIMARY KEY (ID)
);
CREATE TABLE NAMEN (
    ID INTEGER NOT NULL,
    NAME VARCHAR(20),
    NOTIZ VARCHAR(20),
    CONSTRAINT PK_NAMEN PRIMARY KEY (ID)
);
)SQL"));
    Connection& c = db.connection();
    c.execute("CREATE TRIGGER NAMEN_GROSS FOR NAMEN BEFORE INSERT OR UPDATE AS BEGIN "
              "NEW.NAME = UPPER(NEW.NAME); END");
    c.schema().invalidate();
    auto other = db.connect();

    auto expectStored = [&](Dataset& ds, const char* step) {
        data::Query q(*other, QStringLiteral("SELECT * FROM %1 WHERE ID = :I").arg(ds.TableName()));
        q.bind("I", ds.FieldByName("ID").Value());
        q.exec();
        ASSERT_TRUE(q.next()) << step;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            data::Field& f = ds.Fields(i);
            const QVariant stored = q.value(f.FieldName());
            EXPECT_EQ(f.Value(), stored) << step << ": " << f.FieldName().toStdString() << " shows "
                                         << f.Value().toString().toStdString() << ", stored "
                                         << stored.toString().toStdString();
        }
    };
    auto post = [&](Dataset& ds, bool append, const QVariantMap& values) {
        if (append)
            ds.Append();
        else
            ds.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            ds.FieldByName(it.key()).setValue(it.value());
        ds.Post();
    };

    Dataset werte(c, "WERTE");
    werte.Open();
    const QDateTime when(QDate(2026, 5, 6), QTime(7, 8, 9, 123));
    post(werte, true,
         {{"ID", 1}, {"GANZ", 7}, {"KLEIN", 3}, {"GROSS", qint64(1) << 40}, {"DOPPELT", 0.1},
          {"EINFACH", 0.1}, {"BETRAG", 10.57}, {"TEXT", "ab  "}, {"FEST", "ab "}, {"TAG", when.date()},
          {"ZEIT", when}});
    expectStored(werte, "insert");
    EXPECT_EQ(werte.FieldByName("VORGABE").AsString(), "vor");
    EXPECT_NE(werte.FieldByName("EINFACH").AsFloat(), 0.1); // single precision
    EXPECT_DOUBLE_EQ(werte.FieldByName("BETRAG").AsFloat(), 10.6);

    post(werte, false,
         {{"GANZ", -7}, {"KLEIN", -3}, {"DOPPELT", 1.0 / 3}, {"EINFACH", 1.0 / 3}, {"BETRAG", 2.04},
          {"TEXT", "x"}, {"FEST", "xyz"}, {"VORGABE", "neu"}});
    expectStored(werte, "update");

    other->execute("UPDATE WERTE SET TEXT = 'anderswo', TAG = NULL WHERE ID = 1");
    post(werte, false, {{"GANZ", 8}, {"DOPPELT", 2.5}});
    expectStored(werte, "update beside another workstation's change");
    EXPECT_EQ(werte.FieldByName("TEXT").AsString(), "anderswo");

    post(werte, false, {{"GANZ", 9}, {"TEXT", "wieder"}, {"FEST", "z"}, {"BETRAG", 3.0}, {"EINFACH", 2.0}});
    expectStored(werte, "update after updates");

    Dataset namen(c, "NAMEN");
    namen.Open();
    post(namen, true, {{"ID", 1}, {"NAME", "anna"}, {"NOTIZ", "n"}});
    expectStored(namen, "insert with a trigger");
    EXPECT_EQ(namen.FieldByName("NAME").AsString(), "ANNA");
    post(namen, false, {{"NAME", "bert"}});
    EXPECT_EQ(namen.FieldByName("NAME").AsString(), "BERT");
    post(namen, false, {{"NAME", "carl"}, {"NOTIZ", "m"}});
    expectStored(namen, "update with a trigger");
}

// What a read gives of each column, whatever a read before it left: a
// refresh reads into rows that hold the values read last (a neighbour's
// once a row is added before them), and a query's rows follow one another.
// Each value equals that of a row read alone by a statement of its own:
// type, null or empty, a text that differs in one character or in how it
// is written, characters outside the basic plane, a byte-order mark, the
// padding of CHAR, bytes that begin as before, whole and scaled numbers,
// times finer than a millisecond, equal to it within the millisecond read,
// a time on another day, and one a row holds in another time zone.
TEST(DataRead, EveryValueIsWhatARowReadAloneGives) {
    TestDatabase db(QStringLiteral(R"SQL(
CREATE TABLE WERTE (
    ID INTEGER NOT NULL,
    T VARCHAR(20),
    C CHAR(4),
    O VARCHAR(4) CHARACTER SET OCTETS,
    K SMALLINT,
    G BIGINT,
    N NUMERIC(9,2),
    D DOUBLE PRECISION,
    TAG DATE,
    UHR TIME,
    Z TIMESTAMP,
    F BOOLEAN,
    X BLOB SUB_TYPE TEXT,
    Y BLOB SUB_TYPE BINARY,
    CONSTRAINT PK_WERTE PRIMARY KEY (ID)
);
)SQL"));
    Connection& c = db.connection();
    // Times are given as text so that the engine keeps their 1/10000 s.
    auto put = [&](int id, const QVariantMap& values) {
        QStringList cols{"ID"}, params{":ID"};
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            params << ":" + it.key();
        }
        QVariantMap p = values;
        p.insert("ID", id);
        c.execute("UPDATE OR INSERT INTO WERTE (" + cols.join(", ") + ") VALUES (" + params.join(", ") +
                      ") MATCHING (ID)",
                  p);
    };
    const QVariant none;
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E Noten"), clef2 = QString::fromUtf8("\xF0\x9D\x84\x9F Noten");
    put(1, {{"T", "Huber"}, {"C", "ab"}, {"O", QByteArray("\x00\x01", 2)}, {"K", 1}, {"G", qint64(1) << 40},
            {"N", 1.25}, {"D", 0.5}, {"TAG", QDate(2024, 2, 29)}, {"UHR", "13:45:56.7891"},
            {"Z", "2024-02-29 13:45:56.7891"}, {"F", true}, {"X", "Größe"}, {"Y", QByteArray("\x00\xff", 2)}});
    put(2, {{"T", "Müller"}, {"C", "äb"}, {"O", QByteArray("\x00\x01\x02", 3)}, {"Z", "2024-02-29 13:45:56.7891"}});
    put(3, {{"T", clef}, {"Z", "2024-02-29 13:45:56.7895"}});
    put(4, {{"T", QStringLiteral("A\uFEFFB")}, {"Z", "2024-02-29 13:45:57"}});
    put(5, {{"T", ""}, {"K", 2}, {"G", 3}, {"Z", "2024-03-01 13:45:56.7891"}});
    put(6, {});
    put(7, {{"T", "Haber"}, {"C", "ab"}, {"Z", "2024-02-29 13:45:56.7891"}});
    put(8, {{"T", "äb"}});

    auto same = [](const QVariant& a, const QVariant& b) {
        if (a.metaType() != b.metaType() || a.isNull() != b.isNull()) return false;
        if (a.metaType() == QMetaType::fromType<QDateTime>()) {
            const QDateTime x = a.toDateTime(), y = b.toDateTime();
            return x.date() == y.date() && x.time() == y.time() && x.timeSpec() == y.timeSpec();
        }
        if (a.metaType() == QMetaType::fromType<QString>())
            return a.toString() == b.toString() && a.toString().isNull() == b.toString().isNull();
        return a == b;
    };
    auto alone = [&](const QVariant& id, const QString& column) {
        data::Query q(c, "SELECT " + column + " FROM WERTE WHERE ID = :I");
        q.bind("I", id).exec();
        return q.next() ? q.value(0) : QVariant(QStringLiteral("(keine Zeile)"));
    };
    const QStringList columns{"ID", "T", "C", "O", "K", "G", "N", "D", "TAG", "UHR", "Z", "F", "X", "Y"};
    Dataset ds(c, "WERTE");
    auto expectAsAlone = [&](const char* step) {
        ASSERT_EQ(ds.RecordCount(), count(c, "WERTE")) << step;
        data::Query all(c, "SELECT * FROM WERTE ORDER BY ID");
        all.exec();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ASSERT_TRUE(all.next()) << step;
            const QVariant id = ds.FieldByName("ID").Value();
            for (const QString& col : columns) {
                const QVariant want = alone(id, col);
                const QVariant got = ds.FieldByName(col).Value(), queried = all.value(col);
                EXPECT_TRUE(same(got, want)) << step << ", row " << id.toInt() << ", " << col.toStdString()
                                             << ": the dataset holds " << got.toString().toStdString()
                                             << ", alone " << want.toString().toStdString();
                EXPECT_TRUE(same(queried, want)) << step << ", row " << id.toInt() << ", " << col.toStdString()
                                                 << ": the query gives " << queried.toString().toStdString()
                                                 << ", alone " << want.toString().toStdString();
            }
        }
    };
    ds.Open();
    expectAsAlone("open");
    ASSERT_TRUE(ds.Locate("ID", 1));
    EXPECT_EQ(ds.FieldByName("Z").AsDateTime().time(), QTime(13, 45, 56, 789));

    put(1, {{"T", "Haber"}, {"C", "abc"}, {"O", QByteArray("\x00\x02", 2)}, {"K", -1}, {"G", (qint64(1) << 40) + 1},
            {"N", 1.26}, {"D", 0.25}, {"TAG", QDate(2024, 3, 1)}, {"UHR", "13:45:56.7892"},
            {"Z", "2024-02-29 13:45:56.7892"}, {"F", false}, {"X", "Grösse"}, {"Y", QByteArray("\x00\xfe", 2)}});
    put(2, {{"T", "Mueller"}, {"C", "öb"}, {"O", QByteArray("\x00\x01", 2)}, {"Z", "2024-02-29 13:45:56.7901"}});
    put(3, {{"T", clef2}});
    put(8, {{"T", "ä"}});
    put(5, {{"T", none}, {"K", none}, {"G", none}, {"Z", none}});
    put(7, {{"Z", "2024-03-01 13:45:56.7891"}});
    put(6, {{"T", ""}, {"C", ""}, {"O", QByteArray()}, {"K", 0}, {"G", 0}, {"N", 0}, {"D", 0.0},
            {"TAG", QDate(2024, 2, 29)}, {"UHR", "00:00:00"}, {"Z", "2024-02-29 00:00:00"}, {"F", false},
            {"X", ""}, {"Y", QByteArray()}});
    ds.Refresh();
    expectAsAlone("refresh");

    // A text the row holds as it was posted: the decoder drops a leading
    // byte-order mark, so the engine's bytes read as another text.
    ASSERT_TRUE(ds.Locate("ID", 4));
    ds.Edit();
    ds.FieldByName("T").SetAsString(QStringLiteral("\uFEFFA"));
    ds.Post();
    ds.Refresh();
    expectAsAlone("refresh after a post");

    // Before all others: each row's place now holds its neighbour's values.
    put(0, {{"T", "Huber"}, {"C", "ab"}, {"Z", "2024-02-29 13:45:56.7891"}, {"X", "Größe"}});
    ds.Refresh();
    expectAsAlone("refresh with a row before the others");

    // A column the post does not write keeps what was set until the next
    // read: a time in another zone, read again, is one in local time.
    auto q = Dataset::query(c, "SELECT ID, Z, Z AS ZA FROM WERTE ORDER BY ID", {}, "WERTE");
    q->Open();
    ASSERT_TRUE(q->Locate("ID", 7));
    const QDateTime local = q->FieldByName("ZA").AsDateTime();
    ASSERT_EQ(local.timeSpec(), Qt::LocalTime);
    q->Edit();
    q->FieldByName("ZA").SetAsDateTime(local.toOffsetFromUtc(local.offsetFromUtc()));
    q->Post();
    q->Refresh();
    ASSERT_TRUE(q->Locate("ID", 7));
    EXPECT_TRUE(same(q->FieldByName("ZA").Value(), alone(7, "Z")));
}

// ---------------------------------------------------------------- transactions

TEST_F(DataTest, InsideATransactionARowCommittedElsewhereShowsAfterRefresh) {
    auto other = db.connect();
    Dataset ds(conn(), "TEILNEHMER");
    conn().startTransaction();
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 0);
    addTeilnehmer(*other, 5, 1); // commits by itself
    ds.Refresh();
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_EQ(ds.RecordCount(), 1);
    conn().commit();
}

TEST_F(DataTest, ARowHeldByAnotherTransactionFailsAfterTheBoundedWait) {
    addTeilnehmer(conn(), 5, 1);
    auto other = db.connect();
    other->startTransaction();
    other->execute("UPDATE TEILNEHMER SET NAME = 'B' WHERE TEILNEHMER_ID = 1");
    conn().setLockTimeout(2);
    QElapsedTimer t;
    t.start();
    try {
        conn().execute("UPDATE TEILNEHMER SET NAME = 'A' WHERE TEILNEHMER_ID = 1");
        FAIL() << "the update did not wait for the lock";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
        EXPECT_TRUE(e.message().contains("update conflicts with concurrent update") ||
                    e.message().contains("lock time-out"))
            << e.what();
    }
    EXPECT_GE(t.elapsed(), 500); // it waited (the engine's timer ticks in whole seconds)
    EXPECT_LT(t.elapsed(), testsupport::kHangLimitMs);
    other->rollback();
    conn().execute("UPDATE TEILNEHMER SET NAME = 'A' WHERE TEILNEHMER_ID = 1");
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "A");
}

// The engine's answer to a statement that waited for rows another station
// wrote is read for what the other station did, and told in German: the
// engine's words and the SQL stay on the error for the log only, and its
// codes stay for the callers that ask them.
TEST_F(DataTest, AnotherStationsWriteMetByAStatementIsToldInGermanWords) {
    using data::Contention;
    using testsupport::Meanwhile;
    // A row deleted meanwhile is met as gone, or as changed (the engine
    // answers a delete either way); statements say "changed or deleted".
    const char* const changed = "Die Daten von Huber Anna wurden inzwischen von einer anderen Station geändert "
                                "oder gelöscht; es wurde nichts geändert. Bitte prüfen Sie sie";
    const struct {
        Meanwhile meanwhile;
        QList<Contention> read;
        const char* words;
    } cases[] = {
        {Meanwhile::ChangesAndCommits, {Contention::Changed}, changed},
        {Meanwhile::HoldsPastTimeOut, {Contention::Held},
         "Die Daten von Huber Anna werden gerade an einer anderen Station geändert; es wurde nichts geändert. "
         "Bitte versuchen Sie es gleich noch einmal."},
        {Meanwhile::DeletesAndCommits, {Contention::Gone, Contention::Changed}, changed},
    };
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const auto& c : cases) {
        for (const char* ours : {"UPDATE TEILNEHMER SET NAME = 'unsere' WHERE TEILNEHMER_ID = 1",
                                 "DELETE FROM TEILNEHMER WHERE TEILNEHMER_ID = 1"}) {
            SCOPED_TRACE(std::string(testsupport::describe(c.meanwhile)) + ": " + ours);
            conn().execute("DELETE FROM TEILNEHMER");
            addTeilnehmer(conn(), 5, 1, "alt");
            testsupport::OtherStation other(db.connect());
            other.meanwhile(c.meanwhile, {"UPDATE TEILNEHMER SET NAME = 'andere'"}, {"DELETE FROM TEILNEHMER"});
            try {
                conn().execute(QString::fromLatin1(ours));
                ADD_FAILURE() << "the statement did not meet the other station's write";
                continue;
            } catch (const DbError& e) {
                ASSERT_TRUE(data::isContention(e)) << e.what();
                EXPECT_TRUE(c.read.contains(data::contentionOf(conn(), e)));
                const DbError told = data::contentionError(conn(), e, data::WriteKind::Change, "Huber Anna");
                EXPECT_TRUE(told.message().startsWith(QString::fromUtf8(c.words))) << told.message().toStdString();
                EXPECT_EQ(told.text(), told.message()); // no SQL
                EXPECT_TRUE(told.context().isEmpty());
                EXPECT_EQ(told.codes().size(), e.codes().size());
                EXPECT_EQ(told.isLockConflict(), e.isLockConflict());
                EXPECT_TRUE(told.engineText().contains(e.message()));
                EXPECT_TRUE(told.engineText().contains(QString::fromLatin1(ours)));
                // A box of a path that did not put it into words shows
                // German words as well; the log keeps the engine's.
                for (const DbError* shown : {&e, &told}) {
                    EXPECT_FALSE(data::errorText(*shown).contains("update")) << data::errorText(*shown).toStdString();
                    EXPECT_FALSE(data::errorText(*shown).contains("erased"));
                    EXPECT_TRUE(data::logText(*shown).contains(e.message()));
                }
                EXPECT_EQ(data::errorText(told), told.message());
                // Told once, it is not told again.
                EXPECT_EQ(data::contentionError(conn(), told, data::WriteKind::Save, "x").message(), told.message());
            }
            other.finish();
        }
    }
}

TEST_F(DataTest, ADatasetPostHeldByAnotherTransactionStaysInEdit) {
    addTeilnehmer(conn(), 5, 1, "alt");
    auto other = db.connect();
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    other->startTransaction();
    other->execute("UPDATE TEILNEHMER SET NAME = 'B' WHERE TEILNEHMER_ID = 1");
    conn().setLockTimeout(1);
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("neu");
    EXPECT_THROW(ds.Post(), DbError);
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "neu");
    other->commit();
    // The other transaction changed the column since it was read: reported,
    // not overwritten.
    try {
        ds.Post();
        ADD_FAILURE() << "a changed row was overwritten";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("von einer anderen Station geändert oder gelöscht")) << e.message().toStdString();
    }
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "B");
    // The row shows what is stored now: the change can be typed again on it.
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "B");
    EXPECT_FALSE(ds.Modified());
    // Read again, the same edit goes through.
    ds.Cancel();
    ds.Refresh();
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("neu");
    ds.Post();
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "neu");
}

TEST_F(DataTest, AConflictNamesTheRowAsTheFormDoesAndAChangeRetypedOnTheStoredRowSaves) {
    addTeilnehmer(conn(), 5, 1, "alt");
    auto other = db.connect();
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    ds.setRowDescription("Huber Anna (Schützen Nr. 7)");
    other->execute("UPDATE TEILNEHMER SET NAME = 'B', SUMME = 4 WHERE TEILNEHMER_ID = 1");
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("neu");
    try {
        ds.Post();
        ADD_FAILURE() << "a changed row was overwritten";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith("Der Datensatz von Huber Anna (Schützen Nr. 7) wurde inzwischen"))
            << e.message().toStdString();
    }
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "B");
    EXPECT_EQ(ds.FieldByName("SUMME").AsInteger(), 4);
    ds.FieldByName("NAME").SetAsString("neu");
    ds.Post();
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "neu");
    EXPECT_EQ(conn().selectValue("SELECT SUMME FROM TEILNEHMER").toDouble(), 4.0);

    // Deleted by the other station: the row leaves the dataset.
    other->execute("DELETE FROM TEILNEHMER");
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("weg");
    EXPECT_THROW(ds.Post(), DbError);
    EXPECT_EQ(ds.State(), DatasetState::Browse);
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 0);
}

// A row this dataset's own transaction changed by a plain statement after
// the post is checked column by column as any other change: the dataset's
// next post of that column is reported, not written over it; a column the
// statement left alone saves.
TEST_F(DataTest, AChangeByAStatementOfTheSameTransactionIsNotOverwritten) {
    addTeilnehmer(conn(), 5, 1, "alt");
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    conn().startTransaction();
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("erst");
    ds.Post();
    conn().execute("UPDATE TEILNEHMER SET NAME = 'Statement' WHERE TEILNEHMER_ID = 1");
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("dann");
    EXPECT_THROW(ds.Post(), DbError);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Statement");
    ds.Cancel();
    ds.Edit();
    ds.FieldByName("SUMME").SetAsFloat(7.5);
    ds.Post();
    conn().commit();
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "Statement");
    EXPECT_EQ(conn().selectValue("SELECT SUMME FROM TEILNEHMER").toDouble(), 7.5);
}

// The station's own writes under a version it read, in an earlier
// transaction: (a) a statement after the dataset's post, (b) a second
// dataset of the same connection. Both are reported as any other change.
TEST_F(DataTest, AChangeByThisConnectionInAnEarlierTransactionIsNotOverwritten) {
    addTeilnehmer(conn(), 5, 1, "alt");
    {
        Dataset ds(conn(), "TEILNEHMER");
        ds.Open();
        conn().startTransaction();
        ds.Edit();
        ds.FieldByName("NAME").SetAsString("erst");
        ds.Post();
        conn().execute("UPDATE TEILNEHMER SET NAME = 'Statement' WHERE TEILNEHMER_ID = 1");
        conn().commit();
        ds.Edit();
        ds.FieldByName("NAME").SetAsString("dann");
        EXPECT_THROW(ds.Post(), DbError);
        EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "Statement");
        EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Statement");
    }
    Dataset grid(conn(), "TEILNEHMER");
    Dataset dialog(conn(), "TEILNEHMER");
    grid.Open();
    conn().startTransaction();
    grid.Edit();
    grid.FieldByName("NAME").SetAsString("a");
    grid.Post();
    dialog.Open(); // reads the version the grid's post wrote
    grid.Edit();
    grid.FieldByName("NAME").SetAsString("Tabelle");
    grid.Post();
    conn().commit();
    dialog.Edit();
    dialog.FieldByName("NAME").SetAsString("Dialog");
    EXPECT_THROW(dialog.Post(), DbError);
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "Tabelle");
    // Posts of one dataset alone still go by the version: the grid saves
    // again, and so does the dialog on the row as stored now.
    grid.Edit();
    grid.FieldByName("SUMME").SetAsFloat(3);
    grid.Post();
    dialog.FieldByName("NAME").SetAsString("Dialog");
    dialog.Post();
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "Dialog");
    EXPECT_EQ(conn().selectValue("SELECT SUMME FROM TEILNEHMER").toDouble(), 3.0);
}

// Columns of every type are checked: a time, a text and a binary blob that
// another station changed are reported, not overwritten; its change of a
// column this post leaves alone is taken in. The engine keeps a time to
// 1/10000 s, a time is read to the millisecond: a change to the first
// tenth of the next millisecond or the last of the one before is a change.
TEST_F(DataTest, AnotherStationsChangeOfATimeOrBlobColumnIsReported) {
    addTeilnehmer(conn(), 5, 1, "alt");
    conn().execute("UPDATE TEILNEHMER SET DATUM = TIMESTAMP '2026-05-01 10:00:00.1234', NOTIZ = 'Notiz', "
                   "BILD = x'0102'");
    auto other = db.connect();
    struct Case {
        const char* column;
        const char* otherSets;
        QVariant mine;
    };
    const Case cases[] = {
        {"DATUM", "DATUM = TIMESTAMP '2026-05-01 10:00:00.1240'", QDateTime(QDate(2026, 5, 2), QTime(9, 0))},
        {"DATUM", "DATUM = TIMESTAMP '2026-05-01 10:00:00.1239'", QDateTime(QDate(2026, 5, 2), QTime(9, 0))},
        {"NOTIZ", "NOTIZ = 'Notiz der anderen Station'", QStringLiteral("meine Notiz")},
        {"BILD", "BILD = x'0103'", QByteArray("\x01\x04", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        Dataset ds(conn(), "TEILNEHMER");
        ds.Open();
        other->execute(QStringLiteral("UPDATE TEILNEHMER SET ") + c.otherSets);
        const QVariant theirs = other->selectValue(QStringLiteral("SELECT %1 FROM TEILNEHMER").arg(c.column));
        ds.Edit();
        ds.FieldByName(c.column).setValue(c.mine);
        EXPECT_THROW(ds.Post(), DbError);
        EXPECT_EQ(other->selectValue(QStringLiteral("SELECT %1 FROM TEILNEHMER").arg(c.column)), theirs);
        EXPECT_EQ(ds.FieldByName(c.column).Value(), ds.FieldByName(c.column).convert(theirs));
    }
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    other->execute("UPDATE TEILNEHMER SET NOTIZ = 'zuletzt', DATUM = '2026-06-01 08:00:00'");
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("neu");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NOTIZ").AsString(), "zuletzt");
    EXPECT_EQ(conn().selectValue("SELECT NAME || NOTIZ FROM TEILNEHMER").toString(), "neuzuletzt");
}

// A time another tool stored finer than the millisecond it is read in is
// still the value read: the row is edited (the post compares its columns, as
// this connection wrote the row since it was read), found by that time and
// deleted, and a detail follows its master by it.
TEST_F(DataTest, ARowWithATimeFinerThanAMillisecondIsEditedFoundAndDeleted) {
    const struct {
        const char* table;
        const char* insert;
        const char* column;
        QVariant value;
    } cases[] = {
        {"HANDEINGABE",
         "INSERT INTO HANDEINGABE (BEWERB_ID, TEILNEHMER_ID, SCHUSS, NEU, DATUM) "
         "VALUES (5, 1, 1, 3, TIMESTAMP '2026-05-01 10:00:00.1234')",
         "NEU", 4.0},
        {"TEILNEHMER",
         "INSERT INTO TEILNEHMER (BEWERB_ID, TEILNEHMER_ID, NAME, DATUM) "
         "VALUES (5, 1, 'alt', TIMESTAMP '2026-05-01 10:00:00.1239')",
         "DATUM", QDateTime(QDate(2026, 5, 2), QTime(9, 0))},
        {"ZEITEN", "INSERT INTO ZEITEN (DATUM, BEWERB_ID) VALUES (TIMESTAMP '2026-05-01 10:00:00.1234', 5)",
         "BEWERB_ID", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        conn().execute(c.insert);
        Dataset ds(conn(), c.table);
        ds.Open();
        const QVariant read = ds.FieldByName("DATUM").Value();
        ASSERT_TRUE(ds.LocateStored("DATUM", read));
        conn().execute(QStringLiteral("UPDATE %1 SET BEWERB_ID = BEWERB_ID").arg(c.table));
        ds.Edit();
        ds.FieldByName(c.column).setValue(c.value);
        EXPECT_NO_THROW(ds.Post());
        EXPECT_EQ(count(conn(), c.table, QStringLiteral("%1 = :V").arg(c.column), {{"V", c.value}}), 1);
        EXPECT_NO_THROW(ds.Delete());
        EXPECT_EQ(count(conn(), c.table), 0);
    }
    for (const auto& c : cases)
        conn().execute(c.insert);
    conn().execute("UPDATE HANDEINGABE SET DATUM = (SELECT DATUM FROM TEILNEHMER)");
    Dataset master(conn(), "TEILNEHMER");
    master.Open();
    Dataset detail(conn(), "HANDEINGABE");
    auto query = Dataset::query(conn(), "SELECT * FROM HANDEINGABE");
    for (Dataset* d : {&detail, query.get()}) {
        d->setMaster(&master, {{"DATUM", "DATUM"}});
        d->Open();
        EXPECT_EQ(d->RecordCount(), 1) << d->TableName().toStdString();
    }
}

// Records the engine has read for this connection so far (each call in a
// transaction of its own, which sees the counts anew).
qint64 recordReads(Connection& c) {
    return c
        .selectValue("SELECT R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS FROM MON$ATTACHMENTS A "
                     "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                     "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION")
        .toLongLong();
}

// A row found by a time (found again, posted, deleted) costs the records of
// the millisecond read, not those of the table from that time on: a time is
// equal when stored within the millisecond read (the engine keeps tenths),
// the one before and the one after stay untouched; also at the first time of
// a table, at the last a TIME holds, and at the last a TIMESTAMP holds.
TEST_F(DataTest, ARowFoundByATimeReadsTheRecordsOfItsMillisecondNotTheTable) {
    constexpr int kRows = 20000;
    conn().execute("CREATE TABLE UHREN (UM TIME NOT NULL PRIMARY KEY, BEWERB_ID INTEGER)");
    const QString numbers =
        QStringLiteral("WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N "
                       "WHERE I < 199) "
                       "SELECT A.I * 200 + B.I AS I FROM N A CROSS JOIN N B WHERE A.I * 200 + B.I < %1")
            .arg(kRows);
    conn().execute(
        "INSERT INTO ZEITEN SELECT DATEADD(I SECOND TO TIMESTAMP '2026-05-01 00:00:01'), I FROM (" + numbers +
        ")");
    conn().execute("INSERT INTO UHREN SELECT DATEADD(I * 4 SECOND TO TIME '00:00:01'), I FROM (" + numbers +
                   ")");
    const struct {
        const char* table;
        const char* column;
        const char* stored;
        QStringList beside;
    } cases[] = {
        {"ZEITEN", "DATUM", "2026-04-30 00:00:00", {"2026-04-30 00:00:00.0010"}},
        {"ZEITEN",
         "DATUM",
         "2026-04-30 00:00:05.1239",
         {"2026-04-30 00:00:05.1229", "2026-04-30 00:00:05.1240"}},
        {"ZEITEN", "DATUM", "9999-12-31 23:59:59.9999", {"9999-12-31 23:59:59.9989"}},
        {"UHREN", "UM", "00:00:00", {"00:00:00.0010"}},
        {"UHREN", "UM", "00:00:00.5555", {"00:00:00.5549", "00:00:00.5560"}},
        {"UHREN", "UM", "23:59:59.9995", {"23:59:59.9989"}},
    };
    int tag = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.stored);
        const QString cast = QString::fromUtf8(c.table) == "UHREN" ? "TIME" : "TIMESTAMP";
        const QString insert = QStringLiteral("INSERT INTO %1 VALUES (CAST('%2' AS %3), %4)");
        const int row = tag--;
        conn().execute(insert.arg(c.table, c.stored, cast).arg(row));
        QList<int> others;
        for (const QString& b : c.beside) {
            others.append(tag--);
            conn().execute(insert.arg(c.table, b, cast).arg(others.last()));
        }
        Dataset ds(conn(), c.table);
        ds.Open();
        ASSERT_TRUE(ds.Locate("BEWERB_ID", row));
        const QVariant read = ds.FieldByName(c.column).Value();

        qint64 reads = -recordReads(conn());
        ASSERT_TRUE(ds.LocateStored(c.column, read));
        ds.Edit();
        ds.FieldByName("BEWERB_ID").setValue(row - 100);
        ds.Post();
        reads += recordReads(conn());
        EXPECT_EQ(count(conn(), c.table, "BEWERB_ID = :B", {{"B", row - 100}}), 1);
        reads -= recordReads(conn());
        ds.Delete();
        reads += recordReads(conn());

        EXPECT_LT(reads, kRows / 100);
        EXPECT_EQ(count(conn(), c.table, "BEWERB_ID IN (:B, :C)", {{"B", row}, {"C", row - 100}}), 0);
        for (int other : others)
            EXPECT_EQ(count(conn(), c.table, "BEWERB_ID = :B", {{"B", other}}), 1);
    }
}

// Two stations post one row at the same moment: the later one meets the
// earlier one's change while it waits for the row and gets the conflict's
// German message and its recovery, not the engine's words.
TEST_F(DataTest, TwoStationsPostingOneRowAtOnceGiveTheConflictMessage) {
    addTeilnehmer(conn(), 5, 1, "alt");
    auto other = db.connect();
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    ds.setRowDescription("Huber Anna (Schützen Nr. 7)");
    other->startTransaction();
    other->execute("UPDATE TEILNEHMER SET NAME = 'andere'");
    std::thread commitSoon([&] {
        QThread::msleep(300);
        other->commit();
    });
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("meine");
    try {
        ds.Post();
        ADD_FAILURE() << "the other station's change was overwritten";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith("Der Datensatz von Huber Anna (Schützen Nr. 7) wurde inzwischen"))
            << e.message().toStdString();
    }
    commitSoon.join();
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "andere");
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "andere");
}

// A row without primary key whose record key went, after a delete, to a row
// another station stored later: the post is refused, and the edit does not
// go on on that other row.
TEST_F(DataTest, AKeylessRowDeletedElsewhereIsNotTakenForTheRowInItsSlot) {
    conn().execute("INSERT INTO HANDEINGABE (BEWERB_ID, TEILNEHMER_ID, SCHUSS, ALT, NEU) VALUES (5, 1, 1, 2, 3)");
    Dataset ds(conn(), "HANDEINGABE");
    ds.Open();
    ds.Edit();
    ds.FieldByName("NEU").SetAsFloat(4);
    auto other = db.connect();
    const QByteArray slot = other->selectValue("SELECT RDB$DB_KEY FROM HANDEINGABE").toByteArray();
    other->execute("DELETE FROM HANDEINGABE");
    other->selectValue("SELECT COUNT(*) FROM HANDEINGABE"); // collects the deleted row
    other->execute("INSERT INTO HANDEINGABE (BEWERB_ID, TEILNEHMER_ID, SCHUSS, ALT, NEU) VALUES (5, 2, 1, 2, 3)");
    ASSERT_EQ(other->selectValue("SELECT RDB$DB_KEY FROM HANDEINGABE").toByteArray(), slot)
        << "the new row did not take the freed record key";
    EXPECT_THROW(ds.Post(), DbError);
    EXPECT_EQ(ds.State(), DatasetState::Browse);
    // The correction typed again goes nowhere without a new edit, and the
    // other row is as it was stored.
    ds.FieldByName("TEILNEHMER_ID"); // the row shown is the stored one
    EXPECT_THROW(ds.FieldByName("NEU").SetAsFloat(5), DbError);
    EXPECT_EQ(count(conn(), "HANDEINGABE", "TEILNEHMER_ID = 2 AND NEU = 3"), 1);
    EXPECT_EQ(count(conn(), "HANDEINGABE"), 1);
}

// A row without primary key met while another station writes it: the post
// or delete reads it once that station is done, as the keyed row's does. With
// a change committed since the row was read, the write finds no row as read
// and waits for nothing; the row is then shown as the other station's save
// stores it, not as it was before, and gone when it deleted it. Still held
// after the lock time-out, nothing is known yet: the edit stays with its
// changes for the next attempt (never "shown as stored" on the old values).
TEST_F(DataTest, AKeylessRowMetWhileAnotherStationWritesItIsShownAsThatStationStoresIt) {
    using data::Contention;
    using data::WriteKind;
    using testsupport::Meanwhile;
    const QString who = QStringLiteral("Handeingabe 1");
    // The same for a post and a delete.
    const struct {
        bool changedSinceRead; // another station committed a change before
        Meanwhile meanwhile;
        Contention told;
        double shownAlt, shownNeu; // 0: the row is no longer shown
    } cases[] = {
        {true, Meanwhile::ChangesAndCommits, Contention::Gone, 4, 5},
        {true, Meanwhile::HoldsPastTimeOut, Contention::Held, 2, 3},
        {true, Meanwhile::DeletesAndCommits, Contention::Gone, 0, 0},
        {false, Meanwhile::ChangesAndCommits, Contention::Gone, 2, 5},
        {false, Meanwhile::HoldsPastTimeOut, Contention::Held, 2, 3},
        {false, Meanwhile::DeletesAndCommits, Contention::Gone, 0, 0},
    };
    const char* const row =
        "INSERT INTO HANDEINGABE (BEWERB_ID, TEILNEHMER_ID, SCHUSS, ALT, NEU) VALUES (5, 1, 1, 2, 3)";
    auto earlier = db.connect();
    const int usualLockTimeout = conn().params().lockTimeoutSeconds;
    for (const bool deleting : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(deleting ? "delete, " : "post, ") +
                         (c.changedSinceRead ? "changed since read, " : "") +
                         testsupport::describe(c.meanwhile));
            conn().execute("DELETE FROM HANDEINGABE");
            conn().execute(row);
            Dataset ds(conn(), "HANDEINGABE");
            ds.setRowDescription(who);
            ds.Open();
            if (c.changedSinceRead) earlier->execute("UPDATE HANDEINGABE SET ALT = 4");
            // A held row fails quickly; a commit comes well within the wait (the
            // engine counts its time-out in whole seconds of the clock).
            conn().setLockTimeout(c.meanwhile == Meanwhile::HoldsPastTimeOut
                                      ? testsupport::kShortLockTimeoutSeconds
                                      : usualLockTimeout);
            testsupport::OtherStation other(db.connect());
            other.meanwhile(c.meanwhile, {"UPDATE HANDEINGABE SET NEU = 5"}, {"DELETE FROM HANDEINGABE"});
            // A delete that waited for the other station's delete of the
            // row as read is done.
            const bool done = deleting && !c.changedSinceRead && c.meanwhile == Meanwhile::DeletesAndCommits;
            QString message;
            try {
                if (deleting) {
                    ds.Delete();
                } else {
                    ds.Edit();
                    ds.FieldByName("PC").SetAsString("PC-1");
                    ds.Post();
                }
                if (!done) ADD_FAILURE() << "the other station's write was not met";
            } catch (const DbError& e) {
                message = e.message();
            }
            other.finish();
            EXPECT_EQ(message, done ? QString()
                                    : data::contentionMessage(
                                          c.told, deleting ? WriteKind::Delete : WriteKind::Save, who));
            if (c.told == Contention::Held && !deleting) {
                // The change waits for the next save.
                EXPECT_EQ(ds.State(), DatasetState::Edit);
                EXPECT_EQ(ds.FieldByName("PC").AsString(), "PC-1");
            } else {
                EXPECT_EQ(ds.State(), DatasetState::Browse);
            }
            if (c.shownNeu == 0) {
                EXPECT_TRUE(ds.IsEmpty());
            } else {
                ASSERT_FALSE(ds.IsEmpty());
                EXPECT_DOUBLE_EQ(ds.FieldByName("NEU").AsFloat(), c.shownNeu);
                EXPECT_DOUBLE_EQ(ds.FieldByName("ALT").AsFloat(), c.shownAlt);
            }
            // Nothing of ours was written.
            EXPECT_EQ(count(conn(), "HANDEINGABE", "PC IS NOT NULL"), 0);
            EXPECT_EQ(count(conn(), "HANDEINGABE"), c.meanwhile == Meanwhile::DeletesAndCommits ? 0 : 1);
            if (c.told == Contention::Held && !deleting && !c.changedSinceRead) {
                // Once the other station let go, the same edit saves.
                EXPECT_NO_THROW(ds.Post());
                EXPECT_EQ(count(conn(), "HANDEINGABE", "PC = 'PC-1'"), 1);
            }
        }
    // Only the station writing the row is waited for, not one that holds
    // another row of the table.
    conn().execute("DELETE FROM HANDEINGABE");
    conn().execute(row);
    conn().execute(
        "INSERT INTO HANDEINGABE (BEWERB_ID, TEILNEHMER_ID, SCHUSS, ALT, NEU) VALUES (5, 2, 1, 2, 3)");
    Dataset ds(conn(), "HANDEINGABE");
    ds.Open();
    ASSERT_TRUE(ds.Locate("TEILNEHMER_ID", 1));
    earlier->execute("UPDATE HANDEINGABE SET ALT = 4 WHERE TEILNEHMER_ID = 1");
    testsupport::OtherStation other(db.connect());
    other.takeAndHold({"UPDATE HANDEINGABE SET NEU = 5 WHERE TEILNEHMER_ID = 2"});
    ds.Edit();
    ds.FieldByName("PC").SetAsString("PC-1");
    try {
        ds.Post();
        ADD_FAILURE() << "the other station's change was overwritten";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), data::contentionMessage(Contention::Gone, WriteKind::Save, ds.describeRow()));
    }
    EXPECT_DOUBLE_EQ(ds.FieldByName("ALT").AsFloat(), 4);
}

namespace {
// Huber Anna's row (TEILNEHMER_ID 1) with a value in every column type,
// her hand entry, and a neighbour's row; a dataset on her row, named as a
// form names it. rule: a rule before the delete that takes her hand entry
// first, as a cascade does.
struct AnnasRow {
    AnnasRow(Connection& c, bool rule) {
        c.execute("DELETE FROM HANDEINGABE");
        c.execute("DELETE FROM TEILNEHMER");
        addTeilnehmer(c, 5, 1, "alt");
        addTeilnehmer(c, 5, 2, "daneben");
        c.execute(
            "UPDATE TEILNEHMER SET SUMME = 3, TEILER = 1.5, DATUM = TIMESTAMP '2026-05-01 10:00:00.1234', "
            "GEB = DATE '2000-01-01', NOTIZ = 'Notiz', BILD = x'0102'");
        c.execute("INSERT INTO HANDEINGABE (BEWERB_ID, TEILNEHMER_ID, SCHUSS) VALUES (5, 1, 1)");
        ds = std::make_unique<Dataset>(c, "TEILNEHMER");
        ds->setRowDescription(QStringLiteral("Huber Anna (Schützen Nr. 1)"));
        if (rule)
            ds->BeforeDelete = [this, &c](Dataset& d) {
                ++ruleRuns;
                c.execute("DELETE FROM HANDEINGABE WHERE TEILNEHMER_ID = :T",
                          {{"T", d.FieldByName("TEILNEHMER_ID").Value()}});
            };
        ds->Open();
        EXPECT_TRUE(ds->Locate("TEILNEHMER_ID", 1));
    }
    QString told(data::Contention what, data::WriteKind kind) const {
        return data::contentionMessage(what, kind, ds->RowDescription());
    }
    std::unique_ptr<Dataset> ds;
    int ruleRuns = 0;
};
} // namespace

// A delete compares the row it shows with the stored one as a post does:
// another station's change of a column of any type since the row was read
// is reported and shown, and nothing is deleted, neither the row nor what a
// rule before the delete takes with it; the next delete, of the row as it
// is shown now, deletes it. The row's version tells while it can be
// trusted; after a write of the table by this connection its columns are
// compared (a time by the millisecond it is read in).
TEST_F(DataTest, ADeleteOfARowChangedSinceItWasReadShowsTheChangeAndDeletesNothing) {
    using data::Contention;
    using data::WriteKind;
    const struct {
        const char* column;
        const char* otherSets;
    } changes[] = {
        {"NAME", "NAME = 'andere'"},        {"SUMME", "SUMME = 4.5"},
        {"TEILER", "TEILER = 1.25"},        {"DATUM", "DATUM = TIMESTAMP '2026-05-01 10:00:00.1240'"},
        {"GEB", "GEB = DATE '2001-02-03'"}, {"NOTIZ", "NOTIZ = 'Notiz der anderen Station'"},
        {"BILD", "BILD = x'0103'"},         {"SCHUETZEN_NR", "SCHUETZEN_NR = 7"},
    };
    enum class Mode { ByVersion, ByValues, WithRule };
    auto other = db.connect();
    for (const Mode mode : {Mode::ByVersion, Mode::ByValues, Mode::WithRule}) {
        for (const auto& c : changes) {
            SCOPED_TRACE(std::string(c.column) + (mode == Mode::ByVersion  ? ", by version"
                                                  : mode == Mode::ByValues ? ", by values"
                                                                           : ", with a rule"));
            AnnasRow anna(conn(), mode == Mode::WithRule);
            Dataset& ds = *anna.ds;
            // Another write of the table by this station: the row's version
            // proves nothing any more.
            if (mode == Mode::ByValues)
                conn().execute("UPDATE TEILNEHMER SET NAME = NAME WHERE TEILNEHMER_ID = 2");
            other->execute(
                QStringLiteral("UPDATE TEILNEHMER SET %1 WHERE TEILNEHMER_ID = 1").arg(c.otherSets));
            const QVariant theirs = other->selectValue(
                QStringLiteral("SELECT %1 FROM TEILNEHMER WHERE TEILNEHMER_ID = 1").arg(c.column));
            try {
                ds.Delete();
                ADD_FAILURE() << "a row changed since it was read was deleted";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), anna.told(Contention::Changed, WriteKind::Delete));
            }
            EXPECT_EQ(count(conn(), "TEILNEHMER", "TEILNEHMER_ID = 1"), 1);
            EXPECT_EQ(count(conn(), "HANDEINGABE"), 1);
            EXPECT_EQ(anna.ruleRuns, 0);
            EXPECT_FALSE(conn().inTransaction());
            EXPECT_EQ(ds.State(), DatasetState::Browse);
            ASSERT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 1);
            EXPECT_EQ(ds.FieldByName(c.column).Value(), ds.FieldByName(c.column).convert(theirs));
            EXPECT_NO_THROW(ds.Delete());
            EXPECT_EQ(count(conn(), "TEILNEHMER", "TEILNEHMER_ID = 1"), 0);
            EXPECT_EQ(count(conn(), "TEILNEHMER"), 1);
            EXPECT_EQ(count(conn(), "HANDEINGABE"), mode == Mode::WithRule ? 0 : 1);
            EXPECT_FALSE(conn().inTransaction());
        }
    }
}

// The delete meets another station's hold of the row: the busy message, and
// the row stays. That station then commits its change: the next delete is
// the conflict, the change shown, not a silent delete of a version the user
// never saw; the one after deletes. Inside the caller's transaction too.
TEST_F(DataTest, ADeleteAgainAfterTheBusyMessageMeetsTheChangeCommittedMeanwhile) {
    using data::Contention;
    using data::WriteKind;
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const bool rule : {false, true})
        for (const bool inTransaction : {false, true}) {
            SCOPED_TRACE(std::string(rule ? "with a rule" : "without rule") +
                         (inTransaction ? ", in the caller's transaction" : ""));
            AnnasRow anna(conn(), rule);
            Dataset& ds = *anna.ds;
            testsupport::OtherStation other(db.connect());
            other.takeAndHold({"UPDATE TEILNEHMER SET NAME = 'andere' WHERE TEILNEHMER_ID = 1"});
            auto remove = [&] {
                if (inTransaction) conn().startTransaction();
                try {
                    ds.Delete();
                    conn().commit();
                } catch (...) {
                    conn().rollback();
                    throw;
                }
            };
            try {
                remove();
                ADD_FAILURE() << "a held row was deleted";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), anna.told(Contention::Held, WriteKind::Delete));
            }
            EXPECT_EQ(count(conn(), "TEILNEHMER", "TEILNEHMER_ID = 1"), 1);
            EXPECT_EQ(ds.FieldByName("NAME").AsString(), "alt");
            other.connection().commit();
            try {
                remove();
                ADD_FAILURE() << "the change committed meanwhile was deleted unseen";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), anna.told(Contention::Changed, WriteKind::Delete));
            }
            EXPECT_EQ(count(conn(), "TEILNEHMER", "TEILNEHMER_ID = 1"), 1);
            EXPECT_EQ(count(conn(), "HANDEINGABE"), 1);
            EXPECT_EQ(anna.ruleRuns, 0);
            EXPECT_EQ(ds.FieldByName("NAME").AsString(), "andere");
            EXPECT_NO_THROW(remove());
            EXPECT_EQ(count(conn(), "TEILNEHMER", "TEILNEHMER_ID = 1"), 0);
            EXPECT_EQ(count(conn(), "HANDEINGABE"), rule ? 0 : 1);
        }
}

// Another station holds the row and lets it go unchanged (rolls back) while
// this station's save or delete waits for it, at the end of the wait or
// just after it: the row is as read, so the typed change is saved (the row
// deleted), or kept with the busy message for the next save; never dropped
// for the stored row. From the first second on the wait box says what is
// waited for.
TEST_F(DataTest, ARowHeldAndLetGoUnchangedKeepsTheTypedChange) {
    using data::Contention;
    using data::WriteKind;
    const int timeoutMs = 1000 * testsupport::kShortLockTimeoutSeconds;
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    const struct {
        const char* when;
        int letGoAfterMs;
        bool done; // else: the busy message
    } cases[] = {
        {"at the end of the wait", timeoutMs - 500, true},
        {"just after the wait", timeoutMs + 300, false},
    };
    for (const bool deleting : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(deleting ? "delete, " : "save, ") + c.when);
            AnnasRow anna(conn(), false);
            Dataset& ds = *anna.ds;
            testsupport::ScriptedWait wait;
            testsupport::OtherStation other(db.connect());
            other.takeAndRollBack(
                {"UPDATE TEILNEHMER SET NAME = 'andere', SUMME = 9 WHERE TEILNEHMER_ID = 1"}, c.letGoAfterMs);
            QString told;
            try {
                if (deleting) {
                    ds.Delete();
                } else {
                    ds.Edit();
                    ds.FieldByName("NAME").SetAsString("neu");
                    ds.Post();
                }
            } catch (const DbError& e) {
                told = e.message();
            }
            other.finish();
            if (c.done) {
                EXPECT_EQ(told, QString());
            } else if (!told.isEmpty()) {
                EXPECT_EQ(told, anna.told(Contention::Held, deleting ? WriteKind::Delete : WriteKind::Save));
            }
            // Done, or still asked for (the typed change in the edit): never
            // the stored row instead. Asked again, it is done.
            if (!told.isEmpty()) {
                if (!deleting) {
                    EXPECT_EQ(ds.State(), DatasetState::Edit);
                    EXPECT_TRUE(ds.Modified());
                    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "neu");
                }
                EXPECT_NO_THROW(deleting ? ds.Delete() : ds.Post());
            }
            if (deleting) {
                EXPECT_EQ(count(conn(), "TEILNEHMER", "TEILNEHMER_ID = 1"), 0);
            } else {
                EXPECT_EQ(conn()
                              .selectValue("SELECT NAME || SUMME FROM TEILNEHMER WHERE TEILNEHMER_ID = 1")
                              .toString(),
                          "neu3.0");
                EXPECT_EQ(ds.FieldByName("NAME").AsString(), "neu");
            }
            ASSERT_FALSE(wait.texts.isEmpty());
            EXPECT_EQ(wait.texts.first(),
                      "Ein anderer Arbeitsplatz ändert gerade den Datensatz von Huber Anna "
                      "(Schützen Nr. 1). Es wird gewartet, bis er fertig ist (1 Sekunde) …");
            EXPECT_GE(wait.firstAfterMs, 900);
            EXPECT_EQ(wait.ends, 1);
        }
}

// A write that meets rows another station holds waits for them with the
// wait box from the first second on: a dataset's insert of a key the other
// station is inserting, a user's write statement in the caller's
// transaction. The other station commits during
// the wait, rolls back, or holds past the lock time-out: the outcome is that
// of a write that waited once (the engine's answer, the write done, or the
// rows still held), and a try ended for its time leaves nothing of itself:
// every row the statement changed before the held one is changed once, the
// caller's earlier work in its transaction stays.
TEST_F(DataTest, AWriteThatWaitsForAnotherStationShowsTheWaitBoxAndAnEndedTryLeavesNothing) {
    using testsupport::LetsGo;
    const QString anna = QString::fromUtf8("Huber Anna (Schützen Nr. 3)");
    auto sums = [&] {
        return conn()
            .selectValue("SELECT LIST(TEILNEHMER_ID || '=' || SUMME, ' ') FROM "
                         "(SELECT TEILNEHMER_ID, SUMME FROM TEILNEHMER ORDER BY TEILNEHMER_ID)")
            .toString();
    };
    const struct Path {
        const char* name;
        QString holding; // what the box says the other station does
        QString theirs;  // what the other station holds
        std::function<void()> write;
        std::function<void(LetsGo, const QString& told)> check;
    } paths[] = {
        {"a dataset's insert of a key the other station is inserting", data::rowHeldWords(anna),
         "INSERT INTO TEILNEHMER (BEWERB_ID, TEILNEHMER_ID, NAME) VALUES (5, 3, 'andere')",
         [&] {
             Dataset ds(conn(), "TEILNEHMER");
             ds.setRowDescription(anna);
             ds.Open();
             ds.Append();
             ds.FieldByName("BEWERB_ID").SetAsInteger(5);
             ds.FieldByName("TEILNEHMER_ID").SetAsInteger(3);
             ds.FieldByName("NAME").SetAsString("unsere");
             try {
                 ds.Post();
             } catch (...) {
                 // A failed insert stays in the dataset with its values.
                 EXPECT_EQ(ds.State(), DatasetState::Insert);
                 EXPECT_EQ(ds.FieldByName("NAME").AsString(), "unsere");
                 throw;
             }
         },
         [&](LetsGo e, const QString& told) {
             const QString stored =
                 conn().selectValue("SELECT LIST(NAME) FROM TEILNEHMER WHERE TEILNEHMER_ID = 3").toString();
             switch (e) {
             case LetsGo::Commits:
                 EXPECT_TRUE(told.startsWith("Den Datensatz von " + anna + " gibt es schon"))
                     << told.toStdString();
                 EXPECT_EQ(stored, "andere");
                 break;
             case LetsGo::RollsBack:
                 EXPECT_EQ(told, QString());
                 EXPECT_EQ(stored, "unsere");
                 break;
             case LetsGo::HoldsPastTimeOut:
                 EXPECT_EQ(told,
                           data::contentionMessage(data::Contention::Held, data::WriteKind::Save, anna));
                 EXPECT_EQ(stored, QString());
                 break;
             }
         }},
        {"a statement run for the caller in its transaction", data::sameDataWords(),
         "UPDATE TEILNEHMER SET NAME = 'andere' WHERE TEILNEHMER_ID = 3",
         [&] {
             conn().startTransaction();
             try {
                 conn().execute("UPDATE TEILNEHMER SET NAME = 'vorher' WHERE TEILNEHMER_ID = 1");
                 // Rows 1 and 2 are changed before the held row 3 stops it.
                 try {
                     conn().executeForUser("UPDATE TEILNEHMER SET SUMME = SUMME + 1 ORDER BY TEILNEHMER_ID");
                 } catch (...) {
                     // Failed, it changed nothing; what the caller did before stays.
                     EXPECT_EQ(sums(), "1=0.0 2=0.0 3=0.0");
                     EXPECT_EQ(count(conn(), "TEILNEHMER", "NAME = 'vorher'"), 1);
                     throw;
                 }
                 conn().commit();
             } catch (...) {
                 conn().rollback();
                 throw;
             }
         },
         [&](LetsGo e, const QString& told) {
             EXPECT_EQ(told.isEmpty(), e == LetsGo::RollsBack) << told.toStdString();
             EXPECT_EQ(sums(), e == LetsGo::RollsBack ? "1=1.0 2=1.0 3=1.0" : "1=0.0 2=0.0 3=0.0");
             EXPECT_EQ(count(conn(), "TEILNEHMER", "NAME = 'vorher'"), e == LetsGo::RollsBack ? 1 : 0);
         }},
    };
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const Path& path : paths)
        for (const LetsGo e : testsupport::kEveryLetGo) {
            SCOPED_TRACE(std::string(path.name) + ", " + testsupport::describe(e));
            conn().execute("DELETE FROM TEILNEHMER");
            conn().execute("UPDATE OR INSERT INTO BEWERB (BEWERB_ID) VALUES (5) MATCHING (BEWERB_ID)");
            for (int id = 1; id <= (path.theirs.startsWith("INSERT") ? 2 : 3); ++id)
                addTeilnehmer(conn(), 5, id);
            conn().execute("UPDATE TEILNEHMER SET SUMME = 0");
            testsupport::ScriptedWait wait;
            testsupport::OtherStation other(db.connect());
            other.letsGo(e, {path.theirs});
            QString told;
            try {
                path.write();
            } catch (const DbError& error) {
                told = error.message();
                // The engine's answer when it came, rows held when not.
                EXPECT_EQ(data::contentionOf(conn(), error) == data::Contention::Held,
                          e == LetsGo::HoldsPastTimeOut)
                    << error.what();
                if (data::isContention(error))
                    told = data::contentionError(conn(), error, data::WriteKind::Change, {}).message();
            }
            other.finish();
            path.check(e, told);
            EXPECT_FALSE(wait.texts.isEmpty());
            EXPECT_EQ(wait.texts.value(0), data::lockWaitText(path.holding, 1));
            EXPECT_GE(wait.firstAfterMs, 900);
            EXPECT_EQ(wait.ends, 1);
        }
}

// A query that writes a table without primary key (by the record key it
// selects) meets another station's change as the table's dataset does: the
// conflict's message, the row as stored now.
TEST_F(DataTest, AQueryWritingAKeylessTableMeetsAnotherStationsChangeAsTheTableDoes) {
    conn().execute(
        "INSERT INTO HANDEINGABE (BEWERB_ID, TEILNEHMER_ID, SCHUSS, ALT, NEU) VALUES (5, 1, 1, 2, 3)");
    Dataset q(conn(), data::DatasetKind::Query,
              "SELECT RDB$DB_KEY, BEWERB_ID, TEILNEHMER_ID, SCHUSS, ALT, NEU, PC FROM HANDEINGABE");
    q.setUpdateTable("HANDEINGABE");
    q.setRowDescription("Handeingabe 1");
    q.Open();
    db.connect()->execute("UPDATE HANDEINGABE SET NEU = 5");
    q.Edit();
    q.FieldByName("PC").SetAsString("PC-1");
    try {
        q.Post();
        ADD_FAILURE() << "the other station's change was overwritten";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(),
                  data::contentionMessage(data::Contention::Gone, data::WriteKind::Save, "Handeingabe 1"));
    }
    EXPECT_EQ(q.State(), DatasetState::Browse);
    EXPECT_DOUBLE_EQ(q.FieldByName("NEU").AsFloat(), 5);
    EXPECT_EQ(count(conn(), "HANDEINGABE", "PC IS NOT NULL"), 0);
}

// A text is measured in characters as the column holds them, never cut
// inside one, and after the post the dataset holds what is stored.
TEST_F(DataTest, TextsAreMeasuredAndCutInCharactersOfTheColumn) {
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const struct {
        QString given, stored;
    } cases[] = {
        {QString(39, u'a') + smile, QString(39, u'a') + smile},
        {QString(40, u'a') + smile, QString(40, u'a')},
        {QString(38, u'a') + smile + smile + smile, QString(38, u'a') + smile + smile},
        {QString(40, u'ä'), QString(40, u'ä')},
    };
    addTeilnehmer(conn(), 5, 1, "alt");
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        ds.Edit();
        ds.FieldByName("NAME").SetAsString(c.given);
        ds.Post();
        EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), c.stored);
        EXPECT_EQ(ds.FieldByName("NAME").AsString(), c.stored);
    }
    // A lone half of a pair cannot be stored as it is: the dataset shows
    // what is, and the next post is no conflict.
    ds.Edit();
    ds.FieldByName("NAME").SetAsString(QString(3, u'a') + smile.at(0));
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), conn().selectValue("SELECT NAME FROM TEILNEHMER").toString());
    ds.Edit();
    ds.FieldByName("SUMME").SetAsFloat(1);
    ds.Post();
    EXPECT_EQ(data::cutToCharacters(QString(2, u'a') + smile, 2), QString(2, u'a'));
    EXPECT_EQ(data::codePoints(smile + smile + u'a'), 3);
}

// An emptied required text typed by a user is no value: the post names the
// field and stores nothing. Code may still write an empty text.
TEST_F(DataTest, AnEmptiedRequiredTextTypedInAGridCellIsRefused) {
    addTeilnehmer(conn(), 5, 1, "alt");
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    ds.FieldByName("NAME").setRequired(true);
    ds.FieldByName("NAME").setDisplayLabel("Zuname");
    data::DatasetModel model(&ds);
    model.setEditable(true);
    QString failure;
    QObject::connect(&model, &data::DatasetModel::postFailed, [&](const QString& m) { failure = m; });
    int column = 0;
    while (model.fieldAt(column)->FieldName() != "NAME")
        ++column;
    EXPECT_FALSE(model.setData(model.index(0, column), QString(), Qt::EditRole));
    EXPECT_EQ(failure, "Feld 'Zuname' muss einen Wert haben.");
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "alt");
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("");
    ds.Post();
    EXPECT_EQ(count(conn(), "TEILNEHMER", "NAME = ''"), 1);
}

TEST(DataSqlText, TheTableAWriteStatementWrites) {
    const struct {
        const char *sql, *table;
    } cases[] = {
        {"INSERT INTO TEILNEHMER (A) VALUES (1)", "TEILNEHMER"},
        {"  -- note\n/* x */ insert into teilnehmer values (1)", "TEILNEHMER"},
        {"UPDATE \"Durch\"\"gang\" SET A = 1", "Durch\"gang"},
        {"update or insert into Bewerb (A) values (1) matching (A)", "BEWERB"},
        {"MERGE INTO SCHUETZEN s USING RDB$DATABASE ON 1 = 0 WHEN NOT MATCHED THEN INSERT (A) VALUES (1)",
         "SCHUETZEN"},
        {"DELETE FROM HANDEINGABE WHERE 1 = 1", "HANDEINGABE"},
        {"EXECUTE BLOCK AS BEGIN UPDATE TEILNEHMER SET A = 1; END", ""},
        {"EXECUTE PROCEDURE P", ""},
        {"SELECT * FROM TEILNEHMER", ""},
        {"ALTER TABLE TEILNEHMER ADD B INTEGER", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::sql::writtenTable(QString::fromUtf8(c.sql)), QString::fromUtf8(c.table)) << c.sql;
}

// A routine is named by its identifier, in any case or quoted, never by a
// text, a comment or a parameter of the same spelling.
TEST(DataSqlText, ARoutineIsNamedOutsideLiteralsCommentsAndParameters) {
    const QSet<QString> routines{QStringLiteral("NAME_SETZEN")};
    const struct {
        const char* sql;
        bool names;
    } cases[] = {
        {"SELECT * FROM NAME_SETZEN(1, 'x')", true},
        {"insert into umweg select gesetzt from name_setzen(1, 'x')", true},
        {"SELECT * FROM \"NAME_SETZEN\"(1)", true},
        {"SELECT 'NAME_SETZEN' FROM RDB$DATABASE", false},
        {"SELECT 1 FROM T -- NAME_SETZEN\n", false},
        {"SELECT /* NAME_SETZEN */ 1 FROM T", false},
        {"SELECT * FROM T WHERE A = :NAME_SETZEN", false},
        {"SELECT * FROM NAME_SETZEN_ALT", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data::sql::namesAny(QString::fromUtf8(c.sql), routines), c.names) << c.sql;
}

// What a dataset trusts its rows' versions by: this connection's writes per
// table. A write the engine carries on elsewhere, or one whose table is not
// known, counts for every table.
TEST_F(DataTest, WritesAreCountedForTheirTableOrForEveryTable) {
    conn().schema().table("TEILNEHMER"); // read the schema
    auto counts = [&] {
        return std::make_pair(conn().writeCount("TEILNEHMER"), conn().writeCount("BEWERB"));
    };
    auto before = counts();
    conn().execute("UPDATE TEILNEHMER SET NAME = 'x'");
    EXPECT_EQ(counts(), std::make_pair(before.first + 1, before.second));
    conn().selectValue("SELECT COUNT(*) FROM BEWERB");
    EXPECT_EQ(counts().second, before.second);
    before = counts();
    conn().execute("EXECUTE BLOCK AS BEGIN UPDATE TEILNEHMER SET NAME = 'y'; END");
    EXPECT_GT(counts().first, before.first);
    EXPECT_GT(counts().second, before.second);
    conn().startTransaction();
    conn().execute("CREATE TRIGGER WRITES_BI FOR WRITES BEFORE INSERT AS BEGIN "
                   "UPDATE TEILNEHMER SET NAME = NEW.TAG; END");
    conn().commit();
    conn().schemaChanged();
    conn().schema().table("WRITES");
    before = counts();
    conn().execute("INSERT INTO WRITES (ID, TAG, N) VALUES (1, 'z', 1)");
    EXPECT_GT(counts().first, before.first);
    EXPECT_GT(counts().second, before.second);
}

// The station's own write that reaches a row by another way than naming its
// table (a view, a procedure, a statement calling one, a trigger of a
// dataset's post) counts for that table: the next post of a row the dataset
// posted in the same transaction compares its columns and reports the
// change instead of overwriting it.
TEST_F(DataTest, AWriteThroughAViewAProcedureOrATriggerIsReportedNotOverwritten) {
    conn().startTransaction();
    for (const char* ddl : {
             "CREATE VIEW TEILNEHMER_SICHT AS SELECT TEILNEHMER_ID, NAME FROM TEILNEHMER",
             "CREATE TABLE UMWEG (N INTEGER)",
             "CREATE PROCEDURE NAME_SETZEN (T INTEGER, N VARCHAR(40)) RETURNS (GESETZT INTEGER) AS BEGIN "
             "UPDATE TEILNEHMER SET NAME = :N WHERE TEILNEHMER_ID = :T; GESETZT = ROW_COUNT; SUSPEND; END",
             "CREATE VIEW NAME_GESETZT AS SELECT GESETZT FROM NAME_SETZEN(1, 'Sichtprozedur')",
             // Its own table: the post of row 1 changes row 2.
             "CREATE TRIGGER WRITES_AU FOR WRITES AFTER UPDATE AS BEGIN "
             "IF (NEW.ID = 1) THEN UPDATE WRITES SET TAG = 'Trigger' WHERE ID = 2; END",
             // Another table.
             "CREATE TRIGGER BEWERB_AU FOR BEWERB AFTER UPDATE AS BEGIN "
             "UPDATE TEILNEHMER SET NAME = NEW.BEZEICHNUNG WHERE BEWERB_ID = NEW.BEWERB_ID; END",
         })
        conn().execute(QString::fromLatin1(ddl));
    conn().commit();
    addTeilnehmer(conn(), 5, 1, "alt");
    conn().execute("INSERT INTO BEWERB (BEWERB_ID, BEZEICHNUNG) VALUES (5, 'Bewerb')");
    conn().execute("INSERT INTO WRITES (ID, TAG, N) VALUES (1, 'a', 1)");
    conn().execute("INSERT INTO WRITES (ID, TAG, N) VALUES (2, 'b', 2)");
    const struct {
        const char* way;
        const char* table;
        int key;
        const char* column;
        std::function<void(Dataset&)> write;
        const char* stored;
    } cases[] = {
        {"view", "TEILNEHMER", 1, "NAME",
         [&](Dataset&) {
             conn().execute("UPDATE TEILNEHMER_SICHT SET NAME = 'Sicht' WHERE TEILNEHMER_ID = 1");
         },
         "Sicht"},
        {"selectable procedure", "TEILNEHMER", 1, "NAME",
         [&](Dataset&) { conn().selectValue("SELECT GESETZT FROM NAME_SETZEN(1, 'Prozedur')"); }, "Prozedur"},
        {"view reading a procedure", "TEILNEHMER", 1, "NAME",
         [&](Dataset&) { conn().selectValue("SELECT GESETZT FROM NAME_GESETZT"); }, "Sichtprozedur"},
        {"executed procedure", "TEILNEHMER", 1, "NAME",
         [&](Dataset&) { conn().execute("EXECUTE PROCEDURE NAME_SETZEN(1, 'Ausgefuehrt')"); }, "Ausgefuehrt"},
        {"write of another table calling a procedure", "TEILNEHMER", 1, "NAME",
         [&](Dataset&) {
             conn().execute("INSERT INTO UMWEG (N) SELECT GESETZT FROM NAME_SETZEN(1, 'Umweg')");
         },
         "Umweg"},
        {"trigger of the dataset's own post", "WRITES", 2, "TAG",
         [](Dataset& d) {
             ASSERT_TRUE(d.Locate("ID", 1));
             d.Edit();
             d.FieldByName("N").SetAsInteger(7);
             d.Post();
         },
         "Trigger"},
        {"trigger of another dataset's post", "TEILNEHMER", 1, "NAME",
         [&](Dataset&) {
             Dataset bewerb(conn(), "BEWERB");
             bewerb.Open();
             bewerb.Edit();
             bewerb.FieldByName("BEZEICHNUNG").SetAsString("Bewerb neu");
             bewerb.Post();
         },
         "Bewerb neu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        const QString key = c.table == QLatin1String("WRITES") ? "ID" : "TEILNEHMER_ID";
        Dataset ds(conn(), c.table);
        ds.Open();
        conn().startTransaction();
        ASSERT_TRUE(ds.Locate(key, c.key));
        ds.Edit();
        ds.FieldByName(c.column).SetAsString("vorher");
        ds.Post();
        c.write(ds);
        conn().commit();
        ASSERT_TRUE(ds.Locate(key, c.key));
        ds.Edit();
        ds.FieldByName(c.column).SetAsString("Dialog");
        EXPECT_THROW(ds.Post(), DbError);
        EXPECT_EQ(
            conn()
                .selectValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :K").arg(c.column, c.table, key),
                             {{"K", c.key}})
                .toString(),
            c.stored);
        ds.Cancel();
    }
}

TEST_F(DataTest, LocateStoredReadsTheRowAsTheDatabaseHoldsItNow) {
    for (int i = 1; i <= 3; ++i)
        addTeilnehmer(conn(), 5, i, "alt");
    Dataset ds(conn(), "TEILNEHMER");
    ds.setFilter("BEWERB_ID = :B", {{"B", 5}});
    ds.Open();
    auto other = db.connect();
    addTeilnehmer(*other, 5, 4, "neu");
    addTeilnehmer(*other, 6, 5, "fremd"); // outside the filter
    other->execute("UPDATE TEILNEHMER SET NAME = 'anders' WHERE TEILNEHMER_ID = 2");
    other->execute("DELETE FROM TEILNEHMER WHERE TEILNEHMER_ID = 3");
    const QString key = "BEWERB_ID;TEILNEHMER_ID";
    ASSERT_TRUE(ds.Locate(key, QVariantList{5, 1}));
    EXPECT_FALSE(ds.Locate(key, QVariantList{5, 4}));
    ASSERT_TRUE(ds.LocateStored(key, QVariantList{5, 4}));
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "neu");
    ASSERT_TRUE(ds.LocateStored(key, QVariantList{5, 2}));
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "anders");
    EXPECT_EQ(ds.RecordCount(), 4);
    // Gone: false, the row leaves the dataset, the current one stays.
    EXPECT_FALSE(ds.LocateStored(key, QVariantList{5, 3}));
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_FALSE(ds.Locate(key, QVariantList{5, 3}));
    EXPECT_FALSE(ds.LocateStored(key, QVariantList{6, 5}));
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 2);
}

// The stored row is read under the dataset's settings as they are now: its
// filter (text and values), the filter switched off, its order (the first of
// several rows found), its master's current row.
TEST_F(DataTest, LocateStoredFollowsTheDatasetsFilterOrderAndMaster) {
    conn().execute("INSERT INTO BEWERB (BEWERB_ID) VALUES (4)");
    conn().execute("INSERT INTO BEWERB (BEWERB_ID) VALUES (5)");
    addTeilnehmer(conn(), 5, 1, "gleich");
    addTeilnehmer(conn(), 5, 2, "gleich");
    addTeilnehmer(conn(), 4, 3, "fremd");
    Dataset ds(conn(), "TEILNEHMER");
    ds.setFilter("BEWERB_ID = :B", {{"B", 5}});
    ds.Open();
    Dataset bewerb(conn(), "BEWERB");
    bewerb.Open();
    const struct Step {
        const char* what;
        std::function<void()> change;
        const char* fields;
        QVariant values;
        int found; // TEILNEHMER_ID, 0: none
    } steps[] = {
        {"the filter as opened", [] {}, "TEILNEHMER_ID", 3, 0},
        {"another value of the filter", [&] { ds.setFilter("BEWERB_ID = :B", {{"B", 4}}); }, "TEILNEHMER_ID", 3,
         3},
        {"another filter text", [&] { ds.setFilter("NAME = :N", {{"N", "gleich"}}); }, "TEILNEHMER_ID", 3, 0},
        {"the filter off", [&] { ds.setFiltered(false); }, "TEILNEHMER_ID", 3, 3},
        {"the first by a descending order", [&] { ds.setIndexFieldNames("TEILNEHMER_ID DESC"); }, "NAME",
         "gleich", 2},
        {"the first by an ascending order", [&] { ds.setIndexFieldNames("TEILNEHMER_ID"); }, "NAME", "gleich", 1},
        {"a master on competition 4",
         [&] {
             bewerb.Locate("BEWERB_ID", 4);
             ds.setMaster(&bewerb, {{"BEWERB_ID", "BEWERB_ID"}});
         },
         "NAME", "gleich", 0},
        {"the master moved to competition 5", [&] { bewerb.Locate("BEWERB_ID", 5); }, "NAME", "gleich", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const bool found = ds.LocateStored(step.fields, step.values);
        EXPECT_EQ(found, step.found != 0);
        if (found) {
            EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), step.found);
        }
    }
}

TEST_F(DataTest, StartTwiceOneCommitEndsBothCallersWork) {
    auto other = db.connect();
    conn().startTransaction();
    addTeilnehmer(conn(), 5, 1);
    conn().startTransaction(); // joins
    addTeilnehmer(conn(), 5, 2);
    EXPECT_EQ(count(*other, "TEILNEHMER"), 0);
    conn().commit();
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(count(*other, "TEILNEHMER"), 2);
    conn().commit(); // the outer caller's commit: nothing left to do
    EXPECT_EQ(count(*other, "TEILNEHMER"), 2);
}

TEST_F(DataTest, CommitOrRollbackWithoutTransactionIsHarmless) {
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_NO_THROW(conn().commit());
    EXPECT_NO_THROW(conn().rollback());
    EXPECT_FALSE(conn().inTransaction());
    addTeilnehmer(conn(), 5, 1);
    EXPECT_NO_THROW(conn().rollback());
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 1);
}

TEST_F(DataTest, RollbackLeavesNoRowOfTheWork) {
    auto other = db.connect();
    int bewerb = 5;
    Dataset ds(conn(), "TEILNEHMER");
    ds.setKeyRule(teilnehmerRule(bewerb));
    ds.Open();
    conn().startTransaction();
    for (int i = 1; i <= 3; ++i) {
        ds.Append();
        ds.FieldByName("BEWERB_ID").SetAsInteger(5);
        ds.FieldByName("SCHUETZEN_NR").SetAsInteger(i);
        ds.Post();
    }
    conn().execute("INSERT INTO HANDEINGABE (BEWERB_ID, SCHUSS) VALUES (5, 1)");
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 3);
    conn().rollback();
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 0);
    EXPECT_EQ(count(*other, "TEILNEHMER"), 0);
    EXPECT_EQ(count(conn(), "HANDEINGABE"), 0);
    EXPECT_EQ(ds.RecordCount(), 0); // the dataset read its rows again
}

TEST_F(DataTest, OutsideATransactionEveryPostCommitsByItself) {
    auto other = db.connect();
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    ds.Append();
    ds.FieldByName("BEWERB_ID").SetAsInteger(5);
    ds.FieldByName("TEILNEHMER_ID").SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(count(*other, "TEILNEHMER"), 1);
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("X");
    ds.Post();
    EXPECT_EQ(other->selectValue("SELECT NAME FROM TEILNEHMER").toString(), "X");
    ds.Delete();
    EXPECT_EQ(count(*other, "TEILNEHMER"), 0);
}

// ---------------------------------------------------------------- datasets

TEST_F(DataTest, AMissingLocateKeepsTheCurrentRow) {
    for (int i = 1; i <= 5; ++i)
        addTeilnehmer(conn(), 5, i);
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    ASSERT_TRUE(ds.Locate("BEWERB_ID;TEILNEHMER_ID", QVariantList{5, 3}));
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 3);
    int scrolls = 0;
    ds.AfterScroll = [&](Dataset&) { ++scrolls; };
    EXPECT_FALSE(ds.Locate("BEWERB_ID;TEILNEHMER_ID", QVariantList{5, 42}));
    EXPECT_FALSE(ds.Locate("NAME", "t3")); // exact: case matters
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 3);
    EXPECT_EQ(scrolls, 0);
    EXPECT_TRUE(ds.Locate("TEILNEHMER_ID", "4")); // the value is converted to the field's type
    EXPECT_EQ(ds.RecNo(), 4);
}

TEST_F(DataTest, LocateWithoutCaseAndAsPrefix) {
    addTeilnehmer(conn(), 5, 1, "Müller");
    addTeilnehmer(conn(), 5, 2, "Mayer");
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    EXPECT_TRUE(ds.Locate("NAME", "mül", data::CaseInsensitive | data::PartialKey));
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Müller");
    EXPECT_FALSE(ds.Locate("NAME", "mül", data::PartialKey));
    EXPECT_TRUE(ds.Locate("NAME", "MAYER", data::CaseInsensitive));
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    EXPECT_EQ(ds.Lookup("TEILNEHMER_ID", 1, "NAME").toString(), "Müller"); // without moving
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 2);
}

// The first row whose values equal want, found by reading every row: what
// an exact Locate and Lookup must find however the rows changed.
int firstRowByScan(Dataset& ds, const QStringList& fields, const QVariantList& want) {
    for (int r = 0; r < ds.RecordCount(); ++r) {
        bool same = true;
        for (int i = 0; i < fields.size() && same; ++i) {
            const QVariant have = ds.valueAt(r, ds.FieldByName(fields[i]).Index());
            const QVariant& w = want[i];
            if (have.isNull() || w.isNull())
                same = have.isNull() == w.isNull();
            else if (have.typeId() == QMetaType::QString)
                same = have.toString() == w.toString();
            else
                same = have.toDouble() == w.toDouble();
        }
        if (same) return r;
    }
    return -1;
}

TEST_F(DataTest, ExactLocatesFindTheFirstMatchingRowAfterEveryKindOfChange) {
    for (int i = 1; i <= 12; ++i) {
        addTeilnehmer(conn(), 5, i, QStringLiteral("N%1").arg(i % 4), 100 + i);
        conn().execute("UPDATE TEILNEHMER SET SUMME = :S WHERE TEILNEHMER_ID = :T",
                       {{"S", i % 3 == 0 ? QVariant() : QVariant(i % 5 + 0.5)}, {"T", i}});
    }
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    const QList<QStringList> keys = {{"BEWERB_ID", "TEILNEHMER_ID"}, {"NAME"}, {"SUMME"}, {"SCHUETZEN_NR"}};
    int next = 13;
    auto append = [&](bool inTheMiddle, bool post) {
        if (inTheMiddle) {
            ds.setRecNo(3);
            ds.Insert();
        } else {
            ds.Append();
        }
        ds.FieldByName("BEWERB_ID").SetAsInteger(5);
        ds.FieldByName("TEILNEHMER_ID").SetAsInteger(next);
        ds.FieldByName("SCHUETZEN_NR").SetAsInteger(100 + next);
        ds.FieldByName("NAME").SetAsString(QStringLiteral("N%1").arg(next % 4));
        ++next;
        post ? ds.Post() : ds.Cancel();
    };
    auto edit = [&](int recNo, const QVariant& name, const QVariant& summe) {
        ds.setRecNo(recNo);
        ds.Edit();
        ds.FieldByName("NAME").setValue(name);
        ds.FieldByName("SUMME").setValue(summe);
        ds.Post();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"as read", [] {}},
        {"a name and sum changed", [&] { edit(2, "N9", 7.5); }},
        {"the first of a name changed away", [&] { edit(1, "N7", QVariant()); }},
        {"changed back", [&] { edit(1, "N1", 1.5); }},
        {"a value cleared", [&] { edit(5, QVariant(), QVariant()); }},
        {"appended", [&] { append(false, true); }},
        {"appended and cancelled", [&] { append(false, false); }},
        {"inserted in the middle", [&] { append(true, true); }},
        {"inserted in the middle and cancelled", [&] { append(true, false); }},
        {"the last row deleted",
         [&] {
             ds.Last();
             ds.Delete();
         }},
        {"a middle row deleted",
         [&] {
             ds.setRecNo(4);
             ds.Delete();
         }},
        {"the key of a row changed",
         [&] {
             ds.setRecNo(6);
             ds.Edit();
             ds.FieldByName("TEILNEHMER_ID").SetAsInteger(99);
             ds.Post();
         }},
        {"changed elsewhere and refreshed",
         [&] {
             conn().execute("UPDATE TEILNEHMER SET NAME = 'N2' WHERE TEILNEHMER_ID = 7");
             ds.Refresh();
         }},
    };
    for (const Step& step : steps) {
        step.change();
        ASSERT_EQ(ds.State(), DatasetState::Browse) << step.what;
        for (const QStringList& k : keys) {
            // Every value a row holds, and values no row holds.
            QList<QVariantList> probes = {QVariantList(k.size(), QVariant()), QVariantList(k.size(), 424242)};
            for (int r = 0; r < ds.RecordCount(); ++r) {
                QVariantList p;
                for (const QString& f : k)
                    p.append(ds.valueAt(r, ds.FieldByName(f).Index()));
                probes.append(p);
            }
            const QString fields = k.join(';');
            for (const QVariantList& p : probes) {
                const int want = firstRowByScan(ds, k, p);
                const QVariant value = k.size() == 1 ? p.first() : QVariant(p);
                const QVariant id = ds.Lookup(fields, value, "TEILNEHMER_ID");
                EXPECT_EQ(id,
                          want < 0 ? QVariant() : ds.valueAt(want, ds.FieldByName("TEILNEHMER_ID").Index()))
                    << step.what << " " << fields.toStdString();
                EXPECT_EQ(ds.Locate(fields, value), want >= 0) << step.what << " " << fields.toStdString();
                if (want >= 0) {
                    EXPECT_EQ(ds.RecNo(), want + 1) << step.what << " " << fields.toStdString();
                }
            }
        }
    }
    // A value given in another type finds its row.
    ds.First();
    ASSERT_TRUE(ds.Locate("SUMME", QVariant(7.5f)));
    EXPECT_EQ(ds.FieldByName("SUMME").AsFloat(), 7.5);
    ASSERT_TRUE(ds.Locate("BEWERB_ID;SCHUETZEN_NR", QVariantList{5.0, qint64(108)}));
    EXPECT_EQ(ds.FieldByName("SCHUETZEN_NR").AsInteger(), 108);
}

// The same posts through a dataset (with and without a rule in BeforePost)
// and through plain prepared statements into two competitions store the
// same rows.
TEST_F(DataTest, PostsThroughADatasetStoreWhatPlainStatementsStore) {
    int bewerb = 1;
    Dataset ds(conn(), "TEILNEHMER");
    ds.setKeyRule([&] {
        data::KeyRule r = teilnehmerRule(bewerb);
        r.onlyWhenEmpty = true;
        return r;
    }());
    bool rule = false;
    ds.BeforePost = [&](Dataset& d) {
        if (rule) d.FieldByName("ABBUCHER").SetAsString(d.FieldByName("NAME").AsString().left(1));
    };
    ds.setFilter("BEWERB_ID = :B", {{"B", 1}});
    ds.Open();
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    struct Case {
        const char* what;
        bool rule;
        std::function<void()> throughDataset;
        QString sql;
        QVariantMap params;
    };
    auto set = [&](const QVariantMap& values) {
        for (auto it = values.begin(); it != values.end(); ++it)
            ds.FieldByName(it.key()).setValue(it.value());
    };
    auto insert = [&](const QVariantMap& values) {
        return [&, values] {
            ds.Append();
            ds.FieldByName("BEWERB_ID").SetAsInteger(1);
            set(values);
            ds.Post();
        };
    };
    auto edit = [&](int id, const QVariantMap& values) {
        return [&, id, values] {
            ASSERT_TRUE(ds.Locate("BEWERB_ID;TEILNEHMER_ID", QVariantList{1, id}));
            ds.Edit();
            set(values);
            ds.Post();
        };
    };
    auto remove = [&](int id) {
        return [&, id] {
            ASSERT_TRUE(ds.Locate("BEWERB_ID;TEILNEHMER_ID", QVariantList{1, id}));
            ds.Delete();
        };
    };
    const std::vector<Case> cases = {
        {"insert with its key",
         false,
         insert({{"TEILNEHMER_ID", 1}, {"SCHUETZEN_NR", 11}, {"NAME", "Anna"}, {"SUMME", 10.5}}),
         "INSERT INTO TEILNEHMER (BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_NR, NAME, SUMME) VALUES (:B, 1, 11, "
         "'Anna', "
         "10.5)",
         {}},
        {"insert with an allocated key",
         false,
         insert({{"SCHUETZEN_NR", 12}, {"NAME", "Bert"}, {"DATUM", when}}),
         "INSERT INTO TEILNEHMER (BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_NR, NAME, DATUM) VALUES (:B, 2, 12, "
         "'Bert', :D)",
         {{"D", when}}},
        {"insert with a rule",
         true,
         insert({{"SCHUETZEN_NR", 13}, {"NAME", "Carla"}, {"TEILER", 3.25}}),
         "INSERT INTO TEILNEHMER (BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_NR, NAME, TEILER, ABBUCHER) VALUES "
         "(:B, 3, 13, "
         "'Carla', 3.25, 'C')",
         {}},
        {"edit of two columns",
         false,
         edit(1, {{"NAME", "Änne"}, {"TEILER", 1.5}}),
         "UPDATE TEILNEHMER SET NAME = 'Änne', TEILER = 1.5 WHERE BEWERB_ID = :B AND TEILNEHMER_ID = 1",
         {}},
        {"edit that clears one and repeats another",
         false,
         edit(1, {{"SUMME", QVariant()}, {"NAME", "Änne"}}),
         "UPDATE TEILNEHMER SET SUMME = NULL WHERE BEWERB_ID = :B AND TEILNEHMER_ID = 1",
         {}},
        {"edit with a rule",
         true,
         edit(2, {{"NAME", "Dora"}, {"NOTIZ", "Grüße"}}),
         "UPDATE TEILNEHMER SET NAME = 'Dora', NOTIZ = 'Grüße', ABBUCHER = 'D' WHERE BEWERB_ID = :B AND "
         "TEILNEHMER_ID = 2",
         {}},
        {"the same columns of another row",
         false,
         edit(3, {{"NAME", "Emil"}, {"TEILER", 2.0}}),
         "UPDATE TEILNEHMER SET NAME = 'Emil', TEILER = 2.0 WHERE BEWERB_ID = :B AND TEILNEHMER_ID = 3",
         {}},
        {"edit of the key",
         false,
         edit(3, {{"TEILNEHMER_ID", 7}}),
         "UPDATE TEILNEHMER SET TEILNEHMER_ID = 7 WHERE BEWERB_ID = :B AND TEILNEHMER_ID = 3",
         {}},
        {"insert after a gap",
         false,
         insert({{"SCHUETZEN_NR", 18}, {"NAME", "Fritz"}}),
         "INSERT INTO TEILNEHMER (BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_NR, NAME) VALUES (:B, 8, 18, 'Fritz')",
         {}},
        {"delete", false, remove(2), "DELETE FROM TEILNEHMER WHERE BEWERB_ID = :B AND TEILNEHMER_ID = 2", {}},
        {"delete with a rule",
         true,
         remove(8),
         "DELETE FROM TEILNEHMER WHERE BEWERB_ID = :B AND TEILNEHMER_ID = 8",
         {}},
    };
    auto rows = [&](int b) {
        data::Query q(conn(),
                      "SELECT TEILNEHMER_ID, SCHUETZEN_NR, NAME, FINALE, ABBUCHER, SUMME, TEILER, DATUM, "
                      "GEB, NOTIZ, BILD FROM TEILNEHMER WHERE BEWERB_ID = :B ORDER BY TEILNEHMER_ID");
        q.bind("B", b);
        q.exec();
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < 11; ++i)
                r.append(q.value(i));
            out.append(r);
        }
        return out;
    };
    for (const Case& c : cases) {
        rule = c.rule;
        c.throughDataset();
        QVariantMap p = c.params;
        p.insert("B", 2);
        conn().execute(c.sql, p);
        EXPECT_EQ(rows(1), rows(2)) << c.what;
        EXPECT_EQ(ds.State(), DatasetState::Browse) << c.what;
    }
    EXPECT_EQ(rows(1).size(), 2);

    // Another station's change of a column this post changes is reported;
    // of another column it stays.
    auto other = db.connect();
    other->execute(
        "UPDATE TEILNEHMER SET NAME = 'anders', SUMME = 4 WHERE BEWERB_ID = 1 AND TEILNEHMER_ID = 1");
    ASSERT_TRUE(ds.Locate("BEWERB_ID;TEILNEHMER_ID", QVariantList{1, 1}));
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("meins");
    try {
        ds.Post();
        ADD_FAILURE() << "a changed row was overwritten";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("von einer anderen Station geändert")) << e.message().toStdString();
    }
    ds.Cancel();
    ds.Edit();
    ds.FieldByName("TEILER").SetAsFloat(9.75);
    ds.Post();
    EXPECT_EQ(conn()
                  .selectValue("SELECT NAME FROM TEILNEHMER WHERE BEWERB_ID = 1 AND TEILNEHMER_ID = 1")
                  .toString(),
              "anders");
    EXPECT_EQ(conn()
                  .selectValue("SELECT TEILER FROM TEILNEHMER WHERE BEWERB_ID = 1 AND TEILNEHMER_ID = 1")
                  .toDouble(),
              9.75);
}

TEST_F(DataTest, ABeforePostAbortLeavesTheRowInEditAndWritesNothing) {
    addTeilnehmer(conn(), 5, 1, "alt");
    Dataset ds(conn(), "TEILNEHMER");
    ds.BeforePost = [](Dataset&) { throw data::Abort(); };
    int afterPost = 0;
    ds.AfterPost = [&](Dataset&) { ++afterPost; };
    ds.Open();
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("neu");
    EXPECT_THROW(ds.Post(), data::Abort);
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "neu");
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "alt");
    EXPECT_EQ(afterPost, 0);
    EXPECT_THROW(ds.Append(), data::Abort); // moving on posts the edit, which is aborted again
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "alt");
    // An insert aborted the same way leaves no row.
    ds.Append();
    ds.FieldByName("BEWERB_ID").SetAsInteger(5);
    ds.FieldByName("TEILNEHMER_ID").SetAsInteger(2);
    EXPECT_THROW(ds.Post(), data::Abort);
    EXPECT_EQ(ds.State(), DatasetState::Insert);
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 1);
}

// A control that holds a value the row does not have yet writes it when the
// row is posted or checked (moving on), also while the controls are disabled;
// a value it cannot write stops the post and leaves the row in edit.
namespace {
struct Pending {
    QString value;
    bool refuse = false;
    int asked = 0;
};
Pending* pending = nullptr;
} // namespace

TEST_F(DataTest, PostsAndMovesLetTheControlsWriteTheirPendingValueFirst) {
    addTeilnehmer(conn(), 5, 1, "alt");
    addTeilnehmer(conn(), 5, 2, "zwei");
    Pending typed;
    pending = &typed;
    data::setUpdateRecordHandler([](Dataset& ds) {
        ++pending->asked;
        if (pending->refuse) throw DbError("'x' ist kein gültiger Wert");
        if (!pending->value.isEmpty()) ds.FieldByName("NAME").SetAsString(pending->value);
        pending->value.clear();
    });
    struct Restore {
        ~Restore() {
            data::setUpdateRecordHandler(nullptr);
            pending = nullptr;
        }
    } restore;
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();

    ds.Edit();
    typed.value = "getippt";
    ds.Post();
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER WHERE TEILNEHMER_ID = 1").toString(), "getippt");

    // The row is modified only by the pending value: moving on posts it instead of cancelling.
    ds.Edit();
    typed.value = "beim Weiterblättern";
    ds.DisableControls();
    ds.Next();
    ds.EnableControls();
    EXPECT_EQ(ds.State(), DatasetState::Browse);
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER WHERE TEILNEHMER_ID = 1").toString(),
              "beim Weiterblättern");

    ds.Edit();
    typed.refuse = true;
    EXPECT_THROW(ds.Post(), DbError);
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    EXPECT_THROW(ds.Prior(), DbError);
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    const int asked = typed.asked;
    ds.Cancel();
    ds.First();
    EXPECT_EQ(typed.asked, asked) << "neither a cancel nor a move in browse state asks";
}

TEST_F(DataTest, ABeforePostErrorPassesOnAndTheRowStaysInEdit) {
    addTeilnehmer(conn(), 5, 1, "alt");
    Dataset ds(conn(), "TEILNEHMER");
    ds.BeforePost = [](Dataset&) { throw DbError("Dem Teilnehmer muss ein Verein zugeordnet sein!"); };
    ds.Open();
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("neu");
    try {
        ds.Post();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "Dem Teilnehmer muss ein Verein zugeordnet sein!");
    }
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER").toString(), "alt");
}

TEST_F(DataTest, OldAndNewValuesAreBothReadableInBeforePost) {
    addTeilnehmer(conn(), 5, 1, "alt");
    Dataset ds(conn(), "TEILNEHMER");
    QString oldValue, newValue, insertOld = "unset";
    ds.BeforePost = [&](Dataset& d) {
        if (d.State() == DatasetState::Edit) {
            oldValue = d.FieldByName("NAME").OldValue().toString();
            newValue = d.FieldByName("NAME").AsString();
        } else {
            insertOld = d.FieldByName("NAME").OldValue().isNull() ? "null" : "value";
        }
    };
    ds.Open();
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("neu");
    ds.Post();
    EXPECT_EQ(oldValue, "alt");
    EXPECT_EQ(newValue, "neu");
    EXPECT_EQ(ds.FieldByName("NAME").OldValue().toString(), "neu"); // stored now
    ds.Append();
    ds.FieldByName("BEWERB_ID").SetAsInteger(5);
    ds.FieldByName("TEILNEHMER_ID").SetAsInteger(2);
    ds.FieldByName("NAME").SetAsString("x");
    ds.Post();
    EXPECT_EQ(insertOld, "null");
}

TEST_F(DataTest, AFilterOnTheCompetitionHidesOtherCompetitionsRows) {
    for (int i = 1; i <= 3; ++i)
        addTeilnehmer(conn(), 4, i);
    for (int i = 1; i <= 2; ++i)
        addTeilnehmer(conn(), 5, i);
    Dataset ds(conn(), "TEILNEHMER");
    ds.setFilter("BEWERB_ID = :BEWERB_ID", {{"BEWERB_ID", 5}});
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    for (ds.First(); !ds.Eof(); ds.Next())
        EXPECT_EQ(ds.FieldByName("BEWERB_ID").AsInteger(), 5);
    EXPECT_FALSE(ds.Locate("BEWERB_ID;TEILNEHMER_ID", QVariantList{4, 3}));
    ds.setFilter("BEWERB_ID = :BEWERB_ID", {{"BEWERB_ID", 4}});
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.setFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.setFilter("1 = 2");
    EXPECT_EQ(ds.RecordCount(), 0);
    // Names come from code and are checked; values belong into parameters.
    EXPECT_THROW(ds.setFilter("BEWERB_ID = 5 OR NAME = 'x'"), DbError);
    EXPECT_THROW(ds.setFilter("NICHT_DA = 1"), DbError);
    EXPECT_THROW(ds.setFilter("BEWERB_ID = 1; DELETE FROM TEILNEHMER"), DbError);
    EXPECT_THROW(ds.setFilter("BEWERB_ID = :B"), DbError); // no value for :B
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 5);
}

TEST_F(DataTest, AFilterTextLongerThanItsColumnIsComparedNotRefused) {
    addTeilnehmer(conn(), 4, 1, "Huber");
    addTeilnehmer(conn(), 4, 2, "Hubertus");
    const QString huge = QString("Huber").repeated(2048); // 10 KB, NAME holds 40
    const QString just = QString("x").repeated(41);
    const struct { const char* filter; QString value; int rows; } cases[] = {
        {"NAME = :V", huge, 0},
        {"NAME STARTING WITH :V", huge, 0},
        {"NAME CONTAINING :V", just, 0},
        {"UPPER(NAME) = UPPER(:V)", huge, 0},
        {"NAME <> :V", huge, 2}, // compared, not guessed: every row differs
        {"NAME = :V OR TEILNEHMER_ID = 2", huge, 1},
        {"NAME STARTING WITH :V", "Hube", 2}, // a short value as before
    };
    Dataset ds(conn(), "TEILNEHMER");
    Dataset q(conn(), data::DatasetKind::Query, "SELECT TEILNEHMER_ID, NAME FROM TEILNEHMER");
    for (const auto& c : cases) {
        for (Dataset* d : {&ds, &q}) {
            d->Close();
            d->setFilter(c.filter, {{"V", c.value}});
            ASSERT_NO_THROW(d->Open()) << c.filter;
            EXPECT_EQ(d->RecordCount(), c.rows) << c.filter << (d == &q ? " (query)" : "");
        }
    }
}

TEST_F(DataTest, AConditionWithUnbalancedParenthesesIsRefused) {
    addTeilnehmer(conn(), 4, 1);
    addTeilnehmer(conn(), 5, 1);
    Dataset detail(conn(), "TEILNEHMER");
    for (const char* bad : {"TEILNEHMER_ID > 0) OR (1 = 1", "(TEILNEHMER_ID > 0", "TEILNEHMER_ID > 0)", ")(",
                            "COALESCE(NAME, NAME))"}) {
        detail.Close();
        EXPECT_THROW(
            {
                detail.setFilter(bad);
                detail.Open();
            },
            DbError)
            << bad;
    }
    detail.Close();
    detail.setFilter("(TEILNEHMER_ID > 0) AND (BEWERB_ID = :B OR BEWERB_ID = 5)", {{"B", 4}});
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 2);
}

TEST_F(DataTest, GermanTextAndAMegabyteBlobRoundTripUnchanged) {
    const QString name = QStringLiteral("Schützengilde Ägidius");
    QByteArray blob(1024 * 1024, '\0');
    auto* gen = QRandomGenerator::global();
    for (char& c : blob)
        c = char(gen->bounded(256));
    const QString text = QStringLiteral("Größe Müller ÄÖÜ äöü ß € Ærø\n").repeated(2000);
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    ds.Append();
    ds.FieldByName("BEWERB_ID").SetAsInteger(5);
    ds.FieldByName("TEILNEHMER_ID").SetAsInteger(1);
    ds.FieldByName("NAME").SetAsString(name);
    ds.FieldByName("BILD").SetAsBytes(blob);
    ds.FieldByName("NOTIZ").SetAsString(text);
    ds.Post();
    Dataset again(conn(), "TEILNEHMER");
    again.Open();
    ASSERT_EQ(again.RecordCount(), 1);
    EXPECT_EQ(again.FieldByName("NAME").AsString(), name);
    EXPECT_EQ(again.FieldByName("BILD").AsBytes(), blob);
    EXPECT_EQ(again.FieldByName("NOTIZ").AsString(), text);
    EXPECT_EQ(again.FieldByName("BILD").DataType(), FieldType::BinaryBlob);
    EXPECT_EQ(again.FieldByName("NOTIZ").DataType(), FieldType::TextBlob);
    EXPECT_EQ(conn().selectValue("SELECT CHAR_LENGTH(NAME) FROM TEILNEHMER").toInt(), name.size());
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER WHERE NAME = :N", {{"N", name}}).toString(),
              name);
}

TEST_F(DataTest, TypedValuesRoundTrip) {
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 56, 789));
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    ds.Append();
    ds.FieldByName("BEWERB_ID").SetAsInteger(5);
    ds.FieldByName("TEILNEHMER_ID").SetAsString("7");
    ds.FieldByName("SUMME").SetAsFloat(98.75); // NUMERIC(9,1): the engine rounds
    ds.FieldByName("TEILER").SetAsFloat(3.141592653589793);
    ds.FieldByName("DATUM").SetAsDateTime(when);
    ds.FieldByName("GEB").SetAsDate(QDate(100, 1, 1));
    ds.Post();
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 7);
    EXPECT_DOUBLE_EQ(ds.FieldByName("SUMME").AsFloat(), 98.8); // what was stored
    EXPECT_EQ(ds.FieldByName("TEILER").AsFloat(), 3.141592653589793);
    EXPECT_EQ(ds.FieldByName("DATUM").AsDateTime(), when);
    EXPECT_EQ(ds.FieldByName("GEB").AsDate(), QDate(100, 1, 1));
    EXPECT_TRUE(ds.FieldByName("NAME").IsNull());
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "");
    EXPECT_EQ(ds.FieldByName("SCHUETZEN_NR").AsInteger(), 0);
    EXPECT_EQ(ds.FieldByName("SUMME").DataType(), FieldType::Numeric);
    EXPECT_EQ(ds.FieldByName("NAME").Size(), 40);
    ds.Edit();
    ds.FieldByName("SUMME").Clear();
    ds.FieldByName("NAME").SetAsString(QString(50, QLatin1Char('x'))); // cut to the column's 40
    ds.Post();
    EXPECT_TRUE(ds.FieldByName("SUMME").IsNull());
    EXPECT_EQ(ds.FieldByName("NAME").AsString().size(), 40);
    ds.Edit();
    EXPECT_THROW(ds.FieldByName("SCHUETZEN_NR").SetAsString("abc"), DbError);
    EXPECT_THROW(ds.FieldByName("NICHT_DA"), DbError);
    EXPECT_EQ(ds.FindField("NICHT_DA"), nullptr);
}

TEST_F(DataTest, ParametersBindByNameInAnySpellingAndEveryUseOfANameTakesTheValue) {
    data::Query ins(conn(), "INSERT INTO TEILNEHMER (BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_NR, NAME) "
                            "VALUES (:B, :Nr, :nr, :Name)");
    for (int id : {1, 2}) {
        // Spelt as in the text, in other cases, and again row after row.
        ins.bind("b", 1).bind("NR", id).bind(id == 1 ? "name" : "NAME", QStringLiteral("T%1").arg(id)).exec();
    }
    EXPECT_EQ(count(conn(), "TEILNEHMER", "TEILNEHMER_ID = SCHUETZEN_NR AND NAME = 'T' || TEILNEHMER_ID"), 2);
    try {
        ins.bind("NAMEN", "x");
        ADD_FAILURE() << "an unknown parameter was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith("Unbekannter Parameter NAMEN")) << e.message().toStdString();
    }
}

TEST(FieldText, NumbersReadAsTheLocaleWritesThem) {
    const double values[] = {0.0, -0.0, 575.0, -3.0, 1e14 + 1, 999999999999999.0, 1e15, -1e15, 1e16, 1e300,
                             9.583333333333334, 0.1, 575.3, -2.5, 1e-7};
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale::c(),
                                  QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(locale);
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        for (double v : values)
            for (FieldType type : {FieldType::Float, FieldType::Numeric})
                EXPECT_EQ(data::Field::toText(v, type), plain.toString(v, 'g', 15))
                    << locale.name().toStdString() << " " << v;
    }
    QLocale::setDefault(before);
}

TEST_F(DataTest, AsBooleanFollowsTheFlagRule) {
    int id = 0;
    for (const char* flag : {"T", "t", "Y", "y", "J", "F", "N", "n", ""})
        addTeilnehmer(conn(), 5, ++id),
            conn().execute("UPDATE TEILNEHMER SET FINALE = :F WHERE TEILNEHMER_ID = :T",
                           {{"F", QString::fromLatin1(flag)}, {"T", id}});
    addTeilnehmer(conn(), 5, ++id); // null
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    QStringList trueOnes;
    for (ds.First(); !ds.Eof(); ds.Next())
        if (ds.FieldByName("FINALE").AsBoolean()) trueOnes << ds.FieldByName("FINALE").AsString();
    EXPECT_EQ(trueOnes, (QStringList{"T", "t", "Y", "y"})); // "J" reads false
    ds.First();
    ds.Edit();
    ds.FieldByName("FINALE").SetAsBoolean(false);
    ds.FieldByName("ABBUCHER").SetAsString("J"); // a "J"/"N" column: compared with "J" by its readers
    ds.Post();
    EXPECT_EQ(conn().selectValue("SELECT FINALE FROM TEILNEHMER WHERE TEILNEHMER_ID = 1").toString(), "F");
    ds.Edit();
    ds.FieldByName("FINALE").SetAsBoolean(true);
    ds.Post();
    EXPECT_EQ(conn().selectValue("SELECT FINALE FROM TEILNEHMER WHERE TEILNEHMER_ID = 1").toString(), "T");
    EXPECT_FALSE(ds.FieldByName("ABBUCHER").AsBoolean());
    EXPECT_EQ(ds.FieldByName("ABBUCHER").AsString(), "J");
}

TEST_F(DataTest, BrowsingEofBofAndRecordCount) {
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.RecNo(), 0);
    ds.Close();
    for (int i = 1; i <= 3; ++i)
        addTeilnehmer(conn(), 5, i);
    ds.Open();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecordCount(), 3);
    QList<int> seen;
    while (!ds.Eof()) {
        seen << ds.FieldByName("TEILNEHMER_ID").AsInteger();
        ds.Next();
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 3); // stays on the last row
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    ds.Prior();
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    ds.First();
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 1);
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_THROW(ds.FieldByName("NAME").AsString(), DbError);
}

TEST_F(DataTest, TheIndexOrdersByFieldListOrIndexName) {
    addTeilnehmer(conn(), 5, 1, "b", 3);
    addTeilnehmer(conn(), 5, 2, "c", 1);
    addTeilnehmer(conn(), 4, 3, "a", 2);
    Dataset ds(conn(), "TEILNEHMER");
    auto order = [&] {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName("NAME").AsString();
        return out.join("");
    };
    ds.Open();
    EXPECT_EQ(order(), "abc"); // primary key order (BEWERB_ID, TEILNEHMER_ID)
    ds.setIndexFieldNames("SCHUETZEN_NR");
    EXPECT_EQ(order(), "cab");
    ds.setIndexFieldNames("BEWERB_ID;SCHUETZEN_NR");
    EXPECT_EQ(order(), "acb");
    ds.setIndexFieldNames("NAME DESC");
    EXPECT_EQ(order(), "cba");
    EXPECT_EQ(ds.IndexFieldNames(), "NAME DESC");
    ds.setIndexName("IX_TEILNEHMER_NAME"); // a descending index
    EXPECT_EQ(ds.IndexFieldNames(), "");
    EXPECT_EQ(order(), "cba");
    // Saved and restored as the frames do.
    const QString savedName = ds.IndexName(), savedFields = ds.IndexFieldNames();
    ds.setIndexFieldNames("SCHUETZEN_NR");
    ds.setIndexName(savedName);
    if (!savedFields.isEmpty()) ds.setIndexFieldNames(savedFields);
    EXPECT_EQ(order(), "cba");
    ds.Locate("NAME", "b");
    ds.setIndexFieldNames("SCHUETZEN_NR");
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "b"); // stays on its row
    EXPECT_THROW(ds.setIndexFieldNames("NICHT_DA"), DbError);
    EXPECT_THROW(ds.setIndexFieldNames("NAME; DROP TABLE X"), DbError);
}

TEST_F(DataTest, ADetailFollowsItsMaster) {
    conn().execute("INSERT INTO BEWERB (BEWERB_ID, BEZEICHNUNG) VALUES (4, 'vier')");
    conn().execute("INSERT INTO BEWERB (BEWERB_ID, BEZEICHNUNG) VALUES (5, 'fünf')");
    for (int i = 1; i <= 3; ++i)
        addTeilnehmer(conn(), 4, i);
    addTeilnehmer(conn(), 5, 1);
    Dataset bewerb(conn(), "BEWERB");
    Dataset teilnehmer(conn(), "TEILNEHMER");
    teilnehmer.setMaster(&bewerb, {{"BEWERB_ID", "BEWERB_ID"}});
    EXPECT_EQ(teilnehmer.MasterFields(), "BEWERB_ID");
    bewerb.Open();
    teilnehmer.Open();
    EXPECT_EQ(teilnehmer.RecordCount(), 3);
    bewerb.Next();
    EXPECT_EQ(teilnehmer.RecordCount(), 1);
    teilnehmer.Append(); // takes the master's value
    EXPECT_EQ(teilnehmer.FieldByName("BEWERB_ID").AsInteger(), 5);
    teilnehmer.FieldByName("TEILNEHMER_ID").SetAsInteger(2);
    teilnehmer.Post();
    bewerb.First();
    EXPECT_EQ(teilnehmer.RecordCount(), 3);
    EXPECT_EQ(count(conn(), "TEILNEHMER", "BEWERB_ID = 5"), 2);
}

TEST_F(DataTest, CalculatedAndLookupFields) {
    conn().execute("INSERT INTO BEWERB (BEWERB_ID, BEZEICHNUNG) VALUES (5, 'Landesmeisterschaft')");
    addTeilnehmer(conn(), 5, 1, "Huber", 10);
    addTeilnehmer(conn(), 5, 2, "Maier", 20);
    addTeilnehmer(conn(), 6, 3, "Ohne", 30);
    Dataset bewerb(conn(), "BEWERB");
    bewerb.Open();
    Dataset ds(conn(), "TEILNEHMER");
    ds.addCalcField("ANZEIGE", FieldType::String, 60);
    ds.addLookupField("BEWERB_NAME", FieldType::String, "BEWERB_ID", &bewerb, "BEWERB_ID", "BEZEICHNUNG", 50);
    int calls = 0;
    ds.OnCalcFields = [&](Dataset& d) {
        ++calls;
        d.FieldByName("ANZEIGE").SetAsString(d.FieldByName("NAME").AsString() + " #" +
                                             d.FieldByName("SCHUETZEN_NR").AsString());
    };
    ds.Open();
    EXPECT_EQ(ds.FieldByName("ANZEIGE").AsString(), "Huber #10");
    EXPECT_EQ(ds.FieldByName("ANZEIGE").Kind(), data::FieldKind::Calculated);
    EXPECT_EQ(ds.FieldByName("BEWERB_NAME").AsString(), "Landesmeisterschaft");
    EXPECT_EQ(ds.FieldByName("BEWERB_NAME").Kind(), data::FieldKind::Lookup);
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ANZEIGE").AsString(), "Maier #20");
    EXPECT_EQ(ds.valueAt(2, ds.FieldByName("BEWERB_NAME").Index()), QVariant()); // no such competition
    EXPECT_EQ(ds.valueAt(0, ds.FieldByName("ANZEIGE").Index()).toString(), "Huber #10");
    EXPECT_EQ(ds.FieldByName("ANZEIGE").AsString(), "Maier #20"); // valueAt did not move
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("Mayr");
    EXPECT_EQ(ds.FieldByName("ANZEIGE").AsString(), "Mayr #20"); // follows the edit
    EXPECT_THROW(ds.FieldByName("BEWERB_NAME").setValue("x"), DbError);
    ds.Cancel();
    EXPECT_GT(calls, 0);
    EXPECT_THROW(ds.addCalcField("SPAET", FieldType::Integer), DbError); // only while closed
}

TEST_F(DataTest, EventsRunInTheirOrder) {
    QStringList log;
    Dataset ds(conn(), "TEILNEHMER");
    ds.BeforeInsert = [&](Dataset&) { log << "BeforeInsert"; };
    ds.OnNewRecord = [&](Dataset& d) {
        log << "OnNewRecord";
        d.FieldByName("BEWERB_ID").SetAsInteger(5);
        d.FieldByName("FINALE").SetAsString("F");
    };
    ds.BeforePost = [&](Dataset& d) {
        log << "BeforePost:" + QString(d.State() == DatasetState::Insert ? "insert" : "edit");
    };
    ds.AfterPost = [&](Dataset&) { log << "AfterPost"; };
    ds.BeforeDelete = [&](Dataset&) { log << "BeforeDelete"; };
    ds.AfterDelete = [&](Dataset&) { log << "AfterDelete"; };
    ds.AfterScroll = [&](Dataset&) { log << "AfterScroll"; };
    ds.Open();
    ds.Append();
    EXPECT_FALSE(ds.Modified()); // defaults of a new row do not count as a change
    EXPECT_EQ(ds.FieldByName("FINALE").AsString(), "F");
    ds.FieldByName("TEILNEHMER_ID").SetAsInteger(1);
    ds.Post();
    ds.Delete();
    EXPECT_EQ(log,
              (QStringList{"AfterScroll", "BeforeInsert", "OnNewRecord", "AfterScroll", "BeforePost:insert",
                           "AfterPost", "BeforeDelete", "AfterDelete", "AfterScroll"}));
    // A before-insert abort creates no row.
    ds.BeforeInsert = [](Dataset&) { throw data::Abort(); };
    EXPECT_THROW(ds.Append(), data::Abort);
    EXPECT_EQ(ds.State(), DatasetState::Browse);
    EXPECT_EQ(ds.RecordCount(), 0);
    // An untouched new row is dropped when the dataset moves on.
    ds.BeforeInsert = nullptr;
    ds.Append();
    ds.First();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 0);
}

TEST_F(DataTest, RowsOfATableWithoutPrimaryKeyAreIdentifiedByDbKey) {
    for (int i = 0; i < 3; ++i)
        conn().execute("INSERT INTO HANDEINGABE (BEWERB_ID, TEILNEHMER_ID, SCHUSS, ALT, NEU, PC) VALUES (5, "
                       "1, 7, 9.5, 10.1, 'PC1')");
    Dataset ds(conn(), "HANDEINGABE");
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 3);
    ds.setRecNo(2);
    ds.Edit();
    ds.FieldByName("NEU").SetAsFloat(8.0);
    ds.Post();
    EXPECT_EQ(count(conn(), "HANDEINGABE", "NEU = 8"), 1); // exactly one of the three equal rows
    EXPECT_EQ(count(conn(), "HANDEINGABE", "NEU = 10.1"), 2);
    ds.First();
    ds.Delete();
    EXPECT_EQ(count(conn(), "HANDEINGABE"), 2);
    EXPECT_EQ(count(conn(), "HANDEINGABE", "NEU = 8"), 1);
    ds.Append();
    ds.FieldByName("SCHUSS").SetAsInteger(60);
    ds.FieldByName("PC").SetAsString(platform::computerName());
    ds.Post();
    ds.Edit();
    ds.FieldByName("SCHUSS").SetAsInteger(59); // the new row can be changed at once
    ds.Post();
    EXPECT_EQ(count(conn(), "HANDEINGABE", "SCHUSS = 59"), 1);
    EXPECT_EQ(ds.FieldNames().contains("RDB$DB_KEY"), false);
    // A row another workstation changed meanwhile is not overwritten; without
    // a key it cannot be told from another row, so the edit ends.
    conn().execute("UPDATE HANDEINGABE SET PC = 'anders' WHERE SCHUSS = 59");
    ds.Edit();
    ds.FieldByName("SCHUSS").SetAsInteger(58);
    EXPECT_THROW(ds.Post(), DbError);
    EXPECT_EQ(ds.State(), DatasetState::Browse);
    ds.Refresh();
    ds.Locate("SCHUSS", 59);
    ds.Edit();
    ds.FieldByName("SCHUSS").SetAsInteger(58);
    ds.Post();
    EXPECT_EQ(count(conn(), "HANDEINGABE", "SCHUSS = 58 AND PC = 'anders'"), 1);
}

// Without a primary key, a unique key of required columns names the rows
// (a unique key over a column that may be empty does not): the dataset finds
// its row by it, a change of a key column included, and reads in its order.
TEST(DataSchema, AUniqueKeyOfRequiredColumnsNamesTheRowsOfATableWithoutPrimaryKey) {
    TestDatabase db(QStringLiteral(R"SQL(
CREATE TABLE EINDEUTIG (A INTEGER NOT NULL, B INTEGER NOT NULL, V VARCHAR(10), CONSTRAINT UQ_EINDEUTIG UNIQUE (A, B));
CREATE TABLE LUECKE (A INTEGER NOT NULL, B INTEGER, V VARCHAR(10), CONSTRAINT UQ_LUECKE UNIQUE (A, B));
CREATE TABLE BEIDE (A INTEGER NOT NULL, B INTEGER NOT NULL, CONSTRAINT UQ_BEIDE UNIQUE (B), CONSTRAINT PK_BEIDE PRIMARY KEY (A));
)SQL"));
    Connection& c = db.connection();
    const struct {
        const char* table;
        QStringList key;
    } cases[] = {{"EINDEUTIG", {"A", "B"}}, {"LUECKE", {}}, {"BEIDE", {"A"}}};
    for (const auto& k : cases)
        EXPECT_EQ(c.schema().table(k.table).primaryKey, k.key) << k.table;

    for (int b : {3, 1, 2})
        c.execute("INSERT INTO EINDEUTIG (A, B, V) VALUES (1, :B, 'alt')", {{"B", b}});
    Dataset ds(c, "EINDEUTIG");
    ds.Open();
    EXPECT_EQ(ds.FieldByName("B").AsInteger(), 1);
    EXPECT_FALSE(ds.FieldNames().contains("RDB$DB_KEY"));
    ds.Locate("B", 2);
    ds.Edit();
    ds.FieldByName("B").SetAsInteger(4);
    ds.FieldByName("V").SetAsString("neu");
    ds.Post();
    EXPECT_EQ(count(c, "EINDEUTIG", "B = 4 AND V = 'neu'"), 1);
    EXPECT_EQ(count(c, "EINDEUTIG", "B = 2"), 0);
    ds.Locate("B", 3);
    ds.Delete();
    EXPECT_EQ(c.selectValue("SELECT LIST(B) FROM (SELECT B FROM EINDEUTIG ORDER BY B)").toString(), "1,4");
}

TEST_F(DataTest, AFailedAppendStaysWithItsValuesAndCanBeCancelled) {
    addTeilnehmer(conn(), 5, 1);
    Dataset ds(conn(), "TEILNEHMER");
    ds.Open();
    ds.Append();
    ds.FieldByName("BEWERB_ID").SetAsInteger(5);
    ds.FieldByName("TEILNEHMER_ID").SetAsInteger(1); // taken
    ds.FieldByName("NAME").SetAsString("doppelt");
    try {
        ds.Post();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isKeyViolation());
        EXPECT_TRUE(e.message().startsWith("Diesen Datensatz gibt es schon")) << e.what();
        EXPECT_TRUE(e.engineText().contains("violation of PRIMARY or UNIQUE KEY constraint")) << e.what();
    }
    EXPECT_EQ(ds.State(), DatasetState::Insert);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "doppelt");
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.State(), DatasetState::Browse);
    // A required field left empty is refused before anything is written.
    ds.Append();
    ds.FieldByName("BEWERB_ID").SetAsInteger(5);
    EXPECT_THROW(ds.Post(), DbError);
    EXPECT_EQ(ds.State(), DatasetState::Insert);
    ds.FieldByName("TEILNEHMER_ID").SetAsInteger(2);
    ds.Post();
    EXPECT_EQ(count(conn(), "TEILNEHMER"), 2);
}

TEST_F(DataTest, QueryDatasetsAreReadOnlyUnlessTheyNameATable) {
    addTeilnehmer(conn(), 5, 1, "Huber");
    addTeilnehmer(conn(), 5, 2, "Maier");
    auto q = Dataset::query(conn(),
                            "SELECT TEILNEHMER_ID, NAME, SCHUETZEN_NR * 2 AS DOPPELT FROM TEILNEHMER WHERE "
                            "BEWERB_ID = :B ORDER BY NAME DESC",
                            {{"B", 5}});
    q->Open();
    EXPECT_TRUE(q->isQuery());
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("NAME").AsString(), "Maier");
    EXPECT_EQ(q->FieldByName("DOPPELT").AsInteger(), 4);
    EXPECT_FALSE(q->CanModify());
    EXPECT_THROW(q->Edit(), DbError);
    q->setFilter("TEILNEHMER_ID = :T", {{"T", 1}});
    EXPECT_EQ(q->RecordCount(), 1);
    q->Close();
    q->setParam("B", 4);
    q->setFiltered(false);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 0);
    Dataset u(conn(), data::DatasetKind::Query, "SELECT BEWERB_ID, TEILNEHMER_ID, NAME FROM TEILNEHMER");
    u.setUpdateTable("TEILNEHMER");
    u.Open();
    u.Edit();
    u.FieldByName("NAME").SetAsString("Neu");
    u.Post();
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER WHERE TEILNEHMER_ID = 1").toString(), "Neu");
}

TEST_F(DataTest, QueriesBindByNameAndReadByColumn) {
    data::Query q(conn(), "INSERT INTO TEILNEHMER (BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_NR, NAME, DATUM) "
                          "VALUES (:B, :T, :T, :N, :D)");
    const QDateTime d(QDate(2025, 3, 1), QTime(8, 0));
    for (int i = 1; i <= 3; ++i) {
        q.bind("B", 5)
            .bind("T", i)
            .bind("N", i == 2 ? QVariant() : QVariant(QStringLiteral("n%1").arg(i)))
            .bind("D", d);
        q.exec();
        EXPECT_EQ(q.affectedRows(), 1);
    }
    data::Query s(conn(), "SELECT TEILNEHMER_ID AS ID, NAME, DATUM, COUNT(*) OVER () AS ALLE FROM TEILNEHMER "
                          "WHERE BEWERB_ID = :B AND (NAME = :N OR :N IS NULL) ORDER BY 1");
    s.bind("B", 5).bind("N", QVariant());
    s.exec();
    QList<int> ids;
    while (s.next()) {
        ids << s.value("ID").toInt();
        EXPECT_EQ(s.value("DATUM").toDateTime(), d);
        EXPECT_EQ(s.value("ALLE").toLongLong(), 3);
        if (ids.last() == 2) {
            EXPECT_TRUE(s.isNull("NAME"));
        }
    }
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
    EXPECT_THROW(s.bind("NICHT_DA", 1), DbError);
    EXPECT_EQ(conn().execute("DELETE FROM TEILNEHMER WHERE BEWERB_ID = :B", {{"B", 5}}), 3);
    // ':' inside literals and comments is no parameter.
    EXPECT_EQ(conn().selectValue("SELECT ':X' /* :Y */ FROM RDB$DATABASE -- :Z\n").toString(), ":X");
}

// ---------------------------------------------------------------- failures

TEST_F(DataTest, ConnectionFailuresCarryTheEnginesMessage) {
    data::ConnectionParams p;
    p.file = db.folder() + "/nicht_da.fdb";
    Connection c(p);
    try {
        c.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("No such file") || e.message().contains("I/O error")) << e.what();
        EXPECT_NE(e.gdsCode(), 0);
    }
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.execute("SELECT 1 FROM RDB$DATABASE"), DbError);
    EXPECT_FALSE(QFile::exists(p.file));
}

TEST_F(DataTest, ConstraintViolationsCarryTheEnginesMessageAndCodes) {
    addTeilnehmer(conn(), 5, 1);
    try {
        addTeilnehmer(conn(), 5, 1);
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isKeyViolation());
        EXPECT_EQ(e.sqlCode(), -803);
        EXPECT_EQ(e.violatedConstraint(), "PK_TEILNEHMER");
        EXPECT_TRUE(e.message().contains("PK_TEILNEHMER")) << e.what();
        EXPECT_FALSE(e.isLockConflict());
        EXPECT_FALSE(e.isConnectionLost());
    }
    try {
        conn().execute("INSERT INTO TEILNEHMER (BEWERB_ID) VALUES (1)");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_FALSE(e.isKeyViolation());
        EXPECT_TRUE(e.message().contains("TEILNEHMER_ID")) << e.what();
    }
    try {
        conn().execute("SELEKT * FROM TEILNEHMER");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("Token unknown")) << e.what();
        EXPECT_TRUE(e.context().contains("SELEKT")) << e.what();
    }
}

TEST_F(DataTest, ALostConnectionSurfacesAsDbError) {
    auto victim = db.connect();
    const QVariant id = victim->selectValue("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    conn().execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID", {{"ID", id}});
    try {
        victim->selectValue("SELECT COUNT(*) FROM TEILNEHMER");
        FAIL() << "the killed connection still answered";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    victim->close(); // never throws
    EXPECT_FALSE(victim->isOpen());
    victim->open();
    EXPECT_EQ(victim->selectValue("SELECT COUNT(*) FROM TEILNEHMER").toInt(), 0);
}

// ---------------------------------------------------------------- scripts

TEST_F(DataTest, ScriptsSplitAtTheTerminatorAndSetTerm) {
    const QString script = QStringLiteral(R"SQL(
-- a comment; with a semicolon
SET SQL DIALECT 3;
CREATE TABLE ZAEHLER (ID INTEGER NOT NULL PRIMARY KEY, TEXT VARCHAR(20));
/* a block comment; */
INSERT INTO ZAEHLER VALUES (1, 'a;b');
COMMIT WORK;
SET TERM ^ ;
CREATE PROCEDURE NAECHSTER RETURNS (N INTEGER) AS
BEGIN
  SELECT MAX(ID) + 1 FROM ZAEHLER INTO :N;
  SUSPEND;
END^
SET TERM ; ^
INSERT INTO ZAEHLER VALUES (2, 'Grüße');
)SQL");
    const auto parts = data::splitScript(script);
    ASSERT_EQ(parts.size(), 6);
    EXPECT_EQ(parts[2].sql, "INSERT INTO ZAEHLER VALUES (1, 'a;b')");
    EXPECT_EQ(parts[2].line, 6);
    EXPECT_TRUE(parts[4].sql.startsWith("CREATE PROCEDURE"));
    EXPECT_TRUE(parts[4].sql.endsWith("END"));
    EXPECT_EQ(data::runScript(conn(), script), 4);
    EXPECT_EQ(conn().selectValue("SELECT N FROM NAECHSTER").toInt(), 3);
    EXPECT_EQ(conn().selectValue("SELECT TEXT FROM ZAEHLER WHERE ID = 1").toString(), "a;b");
    EXPECT_THROW(data::splitScript("SELECT 1 FROM RDB$DATABASE"), DbError);
    EXPECT_THROW(data::splitScript("INSERT INTO X VALUES ('offen);"), DbError);
    EXPECT_THROW(data::runScript(conn(), "CREATE DATABASE 'x.fdb';"), DbError);
    // A failing script rolls its work back and names the line.
    try {
        data::runScript(conn(),
                        "INSERT INTO ZAEHLER VALUES (10, 'x');\nINSERT INTO ZAEHLER VALUES (10, 'y');\n");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isKeyViolation());
        EXPECT_TRUE(e.context().contains("Zeile 2")) << e.what();
        EXPECT_EQ(e.statement(), "INSERT INTO ZAEHLER VALUES (10, 'y')");
        EXPECT_EQ(e.sqlCode(), -803);
        EXPECT_FALSE(data::sqlCodeText(e.sqlCode()).isEmpty());
    }
    EXPECT_EQ(count(conn(), "ZAEHLER", "ID = 10"), 0);
    EXPECT_FALSE(conn().inTransaction());
}

TEST(DataTool, MkdbCreatesADatabaseAndRemovesAHalfMadeOne) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.sql"), bad = dir.filePath("bad.sql");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CREATE TABLE A (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10));\nINSERT INTO A VALUES (1, "
                "'Ä');\n");
        QFile g(bad);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("CREATE TABLE B (ID INTEGER);\nINSERT INTO NICHT_DA VALUES (1);\n");
    }
    const QString target = dir.filePath("neu.fdb");
    QProcess tool;
    tool.start(ZELVO_MKDB_TOOL, {target, good});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    {
        data::ConnectionParams p;
        p.file = target;
        Connection c(p);
        c.open();
        EXPECT_EQ(c.selectValue("SELECT T FROM A").toString(), "Ä");
        EXPECT_EQ(c.selectValue("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE").toString(), "UTF8");
        EXPECT_EQ(c.selectValue("SELECT MON$PAGE_SIZE FROM MON$DATABASE").toInt(), 16384);
        EXPECT_EQ(c.selectValue("SELECT MON$FORCED_WRITES FROM MON$DATABASE").toInt(), 1);
        EXPECT_EQ(c.selectValue("SELECT MON$SQL_DIALECT FROM MON$DATABASE").toInt(), 3);
    }
    tool.start(ZELVO_MKDB_TOOL, {target, good}); // exists: refused, untouched
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_NE(tool.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(target));
    const QString half = dir.filePath("halb.fdb");
    tool.start(ZELVO_MKDB_TOOL, {half, bad});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_NE(tool.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(tool.readAllStandardError()).contains("NICHT_DA"));
    EXPECT_FALSE(QFile::exists(half));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
}

// Names reach the engine as UTF-8 under any locale; a colon never makes a
// local name a server's.
TEST(DataTool, MkdbTakesUmlautsUnderTheCLocaleAndRefusesAColon) {
    QTemporaryDir dir;
    const QString script = dir.filePath("s.sql");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE A (ID INTEGER);\n");
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "C");
    env.insert("LC_ALL", "C");
    env.remove("LC_CTYPE");
    const struct { const char* name; bool made; } cases[] = {
        {"Prüfung Łódź.fdb", true}, {"srv:zelvo.fdb", false}, {"ordner:x/zelvo.fdb", false}};
    for (const auto& c : cases) {
        const QString target = dir.filePath(QString::fromUtf8(c.name));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(ZELVO_MKDB_TOOL, {target, script});
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_EQ(tool.exitCode() == 0, c.made) << c.name << ": " << err.toStdString();
        EXPECT_EQ(QFile::exists(target), c.made) << c.name;
        if (!c.made) {
            EXPECT_TRUE(err.contains("Doppelpunkt")) << err.toStdString();
        }
    }
    data::ConnectionParams p;
    p.file = dir.filePath("srv:zelvo.fdb");
    Connection c(p);
    try {
        c.open();
        ADD_FAILURE() << "opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("Doppelpunkt")) << e.text().toStdString();
    }
}

// Killed at any moment, the tool leaves no target or a complete database,
// and the next run goes ahead.
TEST(DataTool, MkdbKilledAtAnyMomentLeavesNothingOrAWholeDatabase) {
    QTemporaryDir dir;
    auto tables = [](const QString& file) {
        data::ConnectionParams p;
        p.file = file;
        Connection c(p);
        c.open();
        return c.selectValue("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0").toInt();
    };
    QElapsedTimer clock;
    clock.start();
    QProcess tool;
    const QString whole = dir.filePath("ganz.fdb");
    tool.start(ZELVO_MKDB_TOOL, {whole, ZELVO_SCHEMA_SQL});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0);
    const int duration = int(clock.elapsed());
    const int expected = tables(whole);
    ASSERT_GT(expected, 30);
    for (int run = 0; run < 3; ++run) {
        const QString target = dir.filePath(QString("neu%1.fdb").arg(run));
        tool.start(ZELVO_MKDB_TOOL, {target, ZELVO_SCHEMA_SQL});
        ASSERT_TRUE(tool.waitForStarted());
        QThread::msleep(QRandomGenerator::global()->bounded(duration / 3 * (run + 1)) + 20);
        ::kill(pid_t(tool.processId()), SIGKILL);
        tool.waitForFinished(60000);
        if (QFile::exists(target)) {
            EXPECT_EQ(tables(target), expected) << "run " << run;
            continue;
        }
        tool.start(ZELVO_MKDB_TOOL, {target, ZELVO_SCHEMA_SQL});
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(tables(target), expected) << "run " << run;
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
}

// ---------------------------------------------------------------- grid model

TEST_F(DataTest, AnyDatasetShowsInAGridModel) {
    for (int i = 1; i <= 4; ++i)
        addTeilnehmer(conn(), 5, i, QStringLiteral("Name %1").arg(i));
    Dataset ds(conn(), "TEILNEHMER");
    ds.addCalcField("ANZEIGE", FieldType::String, 60);
    ds.OnCalcFields = [](Dataset& d) {
        d.FieldByName("ANZEIGE").SetAsString("<" + d.FieldByName("NAME").AsString() + ">");
    };
    ds.FieldByName("ANZEIGE"); // exists before the first open
    data::DatasetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.Open();
    ds.FieldByName("NOTIZ").setVisible(false);
    ds.FieldByName("BILD").setVisible(false);
    model.setColumns({});
    EXPECT_EQ(model.rowCount(), 4);
    int nameColumn = -1, calcColumn = -1;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.headerData(c, Qt::Horizontal).toString() == "NAME") nameColumn = c;
        if (model.headerData(c, Qt::Horizontal).toString() == "ANZEIGE") calcColumn = c;
    }
    ASSERT_GE(nameColumn, 0);
    ASSERT_GE(calcColumn, 0);
    EXPECT_EQ(model.data(model.index(2, nameColumn)).toString(), "Name 3");
    EXPECT_EQ(model.data(model.index(2, calcColumn)).toString(), "<Name 3>");
    EXPECT_FALSE(model.flags(model.index(0, nameColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, nameColumn), "x"));
    model.setEditable(true);
    EXPECT_TRUE(model.flags(model.index(0, nameColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, calcColumn)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.index(1, nameColumn), "Geändert"));
    EXPECT_EQ(conn().selectValue("SELECT NAME FROM TEILNEHMER WHERE TEILNEHMER_ID = 2").toString(),
              "Geändert");
    EXPECT_EQ(model.data(model.index(1, calcColumn)).toString(), "<Geändert>");
    // Rows come and go with the dataset.
    ds.Append();
    EXPECT_EQ(model.rowCount(), 5);
    ds.FieldByName("BEWERB_ID").SetAsInteger(5);
    ds.FieldByName("TEILNEHMER_ID").SetAsInteger(9);
    ds.FieldByName("NAME").SetAsString("Neu");
    EXPECT_EQ(model.data(model.index(4, nameColumn)).toString(), "Neu");
    ds.Post();
    ds.First();
    ds.Delete();
    EXPECT_EQ(model.rowCount(), 4);
    ds.setFilter("TEILNEHMER_ID > :T", {{"T", 3}});
    EXPECT_EQ(model.rowCount(), 2);
    QTableView view;
    view.setModel(&model);
    view.resize(600, 300);
    view.show();
    QCoreApplication::processEvents();
    ds.DisableControls();
    ds.setFiltered(false);
    ds.EnableControls();
    EXPECT_EQ(model.rowCount(), 4);
    // A refused post cancels the cell's edit and says why.
    ds.BeforePost = [](Dataset&) { throw DbError("nein"); };
    QString why;
    QObject::connect(&model, &data::DatasetModel::postFailed, [&](const QString& m) { why = m; });
    EXPECT_FALSE(model.setData(model.index(0, nameColumn), "Nie"));
    EXPECT_EQ(why, "nein");
    EXPECT_EQ(ds.State(), DatasetState::Browse);
    ds.Close();
    EXPECT_EQ(model.rowCount(), 0);
}

// A date that means none (null, 1 January 0100, 30 December 1899) is an empty
// cell, a time stamp as well as a date, with or without a display format; a
// real date shows as such.
TEST_F(DataTest, AGridShowsTheDatesThatMeanNoneEmpty) {
    const struct {
        QVariant value;
        const char* text;
    } cases[] = {{QVariant(), ""},
                 {QDate(100, 1, 1), ""},
                 {QDate(1899, 12, 30), ""},
                 {QDate(1899, 12, 31), "31.12.1899"},
                 {QDate(1975, 6, 3), "03.06.1975"}};
    int id = 0;
    for (const auto& c : cases) {
        addTeilnehmer(conn(), 5, ++id);
        const QVariant stamp = c.value.isNull() ? QVariant() : QVariant(QDateTime(c.value.toDate(), QTime(0, 0)));
        conn().execute("UPDATE TEILNEHMER SET DATUM = :D, GEB = :G WHERE TEILNEHMER_ID = :T",
                       {{"D", stamp}, {"G", c.value}, {"T", id}});
    }
    Dataset ds(conn(), "TEILNEHMER");
    ds.setIndexFieldNames("TEILNEHMER_ID");
    data::DatasetModel model(&ds);
    ds.Open();
    model.setColumns({"DATUM", "GEB"});
    for (const char* format : {"", "dd.MM.yyyy"}) {
        ds.FieldByName("DATUM").setDisplayFormat(format);
        ds.FieldByName("GEB").setDisplayFormat(format);
        for (int row = 0; row < int(std::size(cases)); ++row) {
            for (int column : {0, 1})
                EXPECT_EQ(model.data(model.index(row, column)).toString(), cases[row].text)
                    << "row " << row << " column " << column << " format '" << format << "'";
            ds.setRecNo(row + 1);
            EXPECT_EQ(ds.FieldByName("DATUM").DisplayText(), cases[row].text) << row;
        }
    }
}

// A number a column names as none (the no-Teiler mark) shows empty in grids
// and display texts; it is stored and read as it is, and every other number shows.
TEST_F(DataTest, ANumberThatMeansNoneShowsEmptyButIsKept) {
    addTeilnehmer(conn(), 5, 1);
    addTeilnehmer(conn(), 5, 2);
    conn().execute("UPDATE TEILNEHMER SET TEILER = 9999.9 WHERE TEILNEHMER_ID = 1");
    conn().execute("UPDATE TEILNEHMER SET TEILER = 12.5 WHERE TEILNEHMER_ID = 2");
    data::setNoneNumber("TEILER", [](double v) { return v > 9999.5; });
    Dataset ds(conn(), "TEILNEHMER");
    ds.setIndexFieldNames("TEILNEHMER_ID");
    data::DatasetModel model(&ds);
    ds.Open();
    model.setColumns({"TEILER"});
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "");
    EXPECT_EQ(ds.FieldByName("TEILER").DisplayText(), "");
    EXPECT_DOUBLE_EQ(ds.FieldByName("TEILER").AsFloat(), 9999.9);
    EXPECT_FALSE(model.data(model.index(1, 0)).toString().isEmpty());
    data::setNoneNumber("TEILER", {});
    EXPECT_FALSE(ds.FieldByName("TEILER").DisplayText().isEmpty());
}

// ---------------------------------------------------------------- identity

TEST(DataIdentity, CompetitionIdentityHelpers) {
    EXPECT_EQ(data::identity::landOrig(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), "05.03.2024 07:08:09");
    platform::setClockForTesting(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(data::identity::landOrig(), "31.12.2025 23:59:58");
    platform::setClockForTesting({});
    platform::setComputerNameForTesting(QString(80, QLatin1Char('P')));
    EXPECT_EQ(data::identity::bezirkOrig().size(), 50);
    // Cut in whole characters: one outside the Basic Multilingual Plane is two units.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    platform::setComputerNameForTesting("P" + smile.repeated(25));
    EXPECT_EQ(data::identity::bezirkOrig(), "P" + smile.repeated(25));
    platform::setComputerNameForTesting({});
    EXPECT_EQ(data::identity::importiert(5, 5), "");
    EXPECT_EQ(data::identity::importiert(6, 5), "J");
    EXPECT_EQ(data::identity::importiert(QVariant(), QVariant()), "");
    EXPECT_TRUE(data::identity::sameCompetition(3, 1, "05.03.2024 07:08:09", "PC", 3, 1,
                                                "05.03.2024 07:08:09", "PC"));
    EXPECT_FALSE(
        data::identity::sameCompetition(3, 1, "05.03.2024 07:08:09", "PC", 3, 1, "5.3.2024 07:08:09", "PC"));
}

TEST_F(DataTest, ANewCompetitionGetsItsIdentity) {
    platform::setClockForTesting(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    platform::setComputerNameForTesting("STAND-1");
    conn().execute("INSERT INTO BEWERB (BEWERB_ID, BEZEICHNUNG, BEWERB_ORIG) VALUES (1, 'alt', 1)");
    Dataset bewerb(conn(), "BEWERB");
    data::KeyRule rule;
    rule.keyField = "BEWERB_ID";
    bewerb.setKeyRule(rule);
    bewerb.OnNewRecord = [](Dataset& d) { data::identity::setNewCompetitionIdentity(d); };
    bewerb.BeforePost = [](Dataset& d) {
        if (d.State() == DatasetState::Insert) data::identity::setOriginAtFirstPost(d);
    };
    bewerb.addCalcField("IMPORTIERT", FieldType::String, 1);
    bewerb.OnCalcFields = [](Dataset& d) {
        d.FieldByName("IMPORTIERT").SetAsString(data::identity::importiert(d));
    };
    bewerb.Open();
    bewerb.Append();
    bewerb.FieldByName("BEZEICHNUNG").SetAsString("neu");
    bewerb.Post();
    EXPECT_EQ(bewerb.FieldByName("BEWERB_ID").AsInteger(), 2);
    EXPECT_EQ(bewerb.FieldByName("BEWERB_ORIG").AsInteger(), 2);
    EXPECT_EQ(bewerb.FieldByName("LAND_ORIG").AsString(), "05.03.2024 07:08:09");
    EXPECT_EQ(bewerb.FieldByName("BEZIRK_ORIG").AsString(), "STAND-1");
    EXPECT_EQ(bewerb.FieldByName("IMPORTIERT").AsString(), "");
    bewerb.Append(); // an imported copy brings its origin
    bewerb.FieldByName("BEWERB_ORIG").SetAsInteger(17);
    bewerb.Post();
    EXPECT_EQ(bewerb.FieldByName("BEWERB_ID").AsInteger(), 3);
    EXPECT_EQ(bewerb.FieldByName("BEWERB_ORIG").AsInteger(), 17);
    EXPECT_EQ(bewerb.FieldByName("IMPORTIERT").AsString(), "J");
    platform::setClockForTesting({});
    platform::setComputerNameForTesting({});
}

// ---------------------------------------------------------------- engine

TEST(DataEngine, LocalFilesUseTheSharedModeAndALockFolderBesideTheFile) {
    EXPECT_EQ(data::engine::lockFolderFor("/srv/zelvo/daten/zelvo.fdb"), "/srv/zelvo/daten/.firebird-lock");
    EXPECT_EQ(data::engine::lockFolderFor("/srv/zelvo/daten/../daten/x.fdb"),
              "/srv/zelvo/daten/.firebird-lock");
    QFile conf(data::engine::configRoot() + "/firebird.conf");
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf.readAll().contains("ServerMode = SuperClassic"));
    EXPECT_TRUE(QFileInfo(data::engine::configRoot() + "/intl/libfbintl.so").isFile());
    EXPECT_FALSE(QFileInfo(data::engine::configRoot() + "/intl/libfbintl.so").isSymLink());
}

// The lock files the engine made while the folder was narrower (or wider)
// follow it: in the folder's group, readable and writable by whom it admits
// (the engine itself gives each 0660 whenever it opens it).
TEST(DataEngine, TheLockFolderServesEveryoneWhoMayWriteTheDatabase) {
    const gid_t other = 65534; // a group the test user is not in; only root may give a file to it
    const bool root = ::geteuid() == 0;
    const struct {
        mode_t file;
        bool otherGroup;
        mode_t folderBefore; // 0: no folder yet
        bool lockFileBefore; // the engine's lock file inside (the maker's group; 0660, or 0666 when wider)
        mode_t folder;
        mode_t lockFile;
    } cases[] = {
        {0600, false, 0, false, 0700, 0},
        {0640, false, 0, false, 0700, 0},
        {0660, false, 0, false, 02770, 0},
        {0660, true, 0, false, 02770, 0},
        {0666, false, 0, false, 02777, 0},
        {0660, false, 0755, false, 02770, 0},   // made with the umask before: widened
        {0660, true, 0700, true, 02770, 0660},  // made while private, then the file given to the group
        {0660, true, 02770, true, 02770, 0660}, // the folder was widened before, its file was not
        {0666, false, 0700, true, 02777, 0666},
        {0600, false, 02777, true, 0700, 0660}, // narrowed: the folder keeps everyone out again
    };
    for (const auto& c : cases) {
        if (c.otherGroup && !root) continue;
        QTemporaryDir dir;
        const QString file = dir.filePath("zelvo.fdb"), lock = dir.filePath(".firebird-lock");
        const QString lockFile = lock + "/fb_init";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.file), 0);
        if (c.otherGroup) {
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), uid_t(-1), other), 0);
        }
        if (c.folderBefore != 0) {
            ASSERT_EQ(::mkdir(QFile::encodeName(lock).constData(), 0700), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), c.folderBefore), 0);
        }
        if (c.lockFileBefore) {
            QFile lf(lockFile);
            ASSERT_TRUE(lf.open(QIODevice::WriteOnly));
            lf.close();
            ASSERT_EQ(
                ::chmod(QFile::encodeName(lockFile).constData(), c.folderBefore & S_IWOTH ? 0666 : 0660), 0);
        }
        data::engine::makeLockFolder(lock, file);
        struct stat fileSt {
        }, lockSt{}, lockFileSt{};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &fileSt), 0);
        ASSERT_EQ(::stat(QFile::encodeName(lock).constData(), &lockSt), 0);
        EXPECT_EQ(lockSt.st_mode & 07777, c.folder) << std::oct << c.file << " " << c.folderBefore;
        if (c.file & S_IWGRP) {
            EXPECT_EQ(lockSt.st_gid, fileSt.st_gid) << std::oct << c.file;
        }
        if (c.lockFileBefore) {
            ASSERT_EQ(::stat(QFile::encodeName(lockFile).constData(), &lockFileSt), 0);
            EXPECT_EQ(lockFileSt.st_mode & 07777, c.lockFile) << std::oct << c.file << " " << c.folderBefore;
            EXPECT_EQ(lockFileSt.st_gid, lockSt.st_gid) << std::oct << c.file << " " << c.folderBefore;
        }
    }
}

// A database still to be made: whoever may write its folder (everyone in a
// sticky folder such as /tmp, a group in a shared one) gets no say over the
// lock folder; one left wider from before is narrowed.
TEST(DataEngine, TheLockFolderOfADatabaseStillToBeMadeIsTheOwnersAlone) {
    const struct {
        mode_t folder;
        mode_t lockBefore;
    } cases[] = {
        {01777, 0},
        {01777, 02777},
        {02770, 0},
        {0777, 0},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString shared = dir.filePath("gemeinsam");
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.folder), 0);
        const QString lock = shared + "/.firebird-lock";
        if (c.lockBefore != 0) {
            ASSERT_EQ(::mkdir(QFile::encodeName(lock).constData(), 0700), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), c.lockBefore), 0);
        }
        data::engine::makeLockFolder(lock, shared + "/zelvo.fdb");
        struct stat lockSt {};
        ASSERT_EQ(::stat(QFile::encodeName(lock).constData(), &lockSt), 0);
        EXPECT_EQ(lockSt.st_mode & 07777, mode_t(0700)) << std::oct << c.folder << " " << c.lockBefore;
    }
}

namespace {

// A folder of the test in the temp folder that other users may pass through,
// for a second user's processes, with a copy of the test writer they can run
// wherever the build is (a checkout in a home of mode 0700 keeps them out);
// not ok when the temp folder keeps them out.
class PassableFolder {
public:
    PassableFolder() : dir_(QDir::tempPath() + "/zelvo-lock-XXXXXX") {
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        for (QString up = dir_.path(); up != "/"; up = QFileInfo(up).absolutePath()) {
            struct stat st {};
            if (::stat(QFile::encodeName(up).constData(), &st) != 0 || !(st.st_mode & S_IXOTH)) return;
        }
        writer_ = dir_.filePath("zelvo-test-writer");
        ok_ = QFile::copy(ZELVO_TEST_WRITER, writer_) &&
              ::chmod(QFile::encodeName(writer_).constData(), 0755) == 0;
    }
    bool ok() const { return ok_; }
    QString path() const { return dir_.path(); }
    QString writer() const { return writer_; }

private:
    QTemporaryDir dir_;
    QString writer_;
    bool ok_ = false;
};

struct WriterRun {
    int code = -1;
    QString output; // standard output, then standard error
};

// A user of the computer other than the test's (only root can act as one):
// its primary group first in groups, its temp folder tmp, the copy of the
// test writer it can run.
struct User {
    uid_t uid;
    std::vector<gid_t> groups;
    QString tmp;
    QString writer;
};

// Starts the test writer (or another program of the suite) as a program of
// the suite would run: as the test's user, or as another user.
void startWriter(QProcess& p, const QStringList& args, const User* user = nullptr,
                 const QString& program = QStringLiteral(ZELVO_TEST_WRITER)) {
    if (user) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", user->tmp);
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([user] {
            if (::setgroups(user->groups.size(), user->groups.data()) != 0 ||
                ::setgid(user->groups[0]) != 0 || ::setuid(user->uid) != 0)
                ::_exit(125);
        });
    }
    p.start(user ? user->writer : program, args);
}

// The run's end and what it said; code -1 for one that did not end (killed then).
WriterRun runWriter(const QStringList& args, const User* user = nullptr,
                    const QString& program = QStringLiteral(ZELVO_TEST_WRITER)) {
    QProcess p;
    startWriter(p, args, user, program);
    WriterRun r;
    if (!p.waitForFinished(testsupport::kHangLimitMs)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

struct stat lstatOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

// The shared-group setup of the README: an owner and a second user of the
// group "zelvo" (numbers without names, neither root), the owner's folder
// "daten" in a place both can reach.
struct SharedDatabase {
    static constexpr gid_t zelvo = 4242;
    PassableFolder place;
    const QString daten = place.path() + "/daten", tmp = place.path() + "/tmp";
    const QString db = daten + "/zelvo.fdb", lock = daten + "/.firebird-lock";
    const User owner{4241, {4243, zelvo}, tmp, place.writer()};
    const User second{65534, {zelvo}, tmp, place.writer()};

    // folderFirst: "daten" is given to the group before the database is made.
    void makeFolders(bool folderFirst) const {
        ASSERT_EQ(::mkdir(QFile::encodeName(daten).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(daten).constData(), owner.uid, owner.groups[0]), 0);
        ASSERT_EQ(::mkdir(QFile::encodeName(tmp).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
        if (folderFirst) {
            ASSERT_EQ(::chown(QFile::encodeName(daten).constData(), uid_t(-1), zelvo), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(daten).constData(), 02770), 0);
        }
    }
    // The owner makes the database, then gives it to the group.
    void makeDatabase() const {
        const WriterRun made = runWriter({"create", db}, &owner);
        ASSERT_EQ(made.code, 0) << made.output.toStdString();
        ASSERT_EQ(::chown(QFile::encodeName(db).constData(), uid_t(-1), zelvo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0660), 0);
    }
};

// The README's setup in both orders: the database file given to the group
// after it was made, or its folder given to the group before.
TEST(DataEngine, ASecondUserOfTheGroupOpensTheSharedDatabaseInBothOrders) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as other users";
    for (const bool folderFirst : {false, true}) {
        const SharedDatabase s;
        if (!s.place.ok()) GTEST_SKIP() << "the temp folder keeps other users out";
        ASSERT_NO_FATAL_FAILURE(s.makeFolders(folderFirst));
        ASSERT_NO_FATAL_FAILURE(s.makeDatabase());
        const QString& db = s.db;
        const QString& lock = s.lock;

        // Until its owner starts again the lock folder is the owner's alone: said in German.
        const WriterRun early = runWriter({"write", db, "B", "1"}, &s.second);
        EXPECT_NE(early.code, 0) << folderFirst;
        EXPECT_TRUE(early.output.contains("Sperrordner " + lock) && !early.output.contains("I/O error"))
            << folderFirst << ": " << early.output.toStdString();

        const WriterRun first = runWriter({"write", db, "A", "1"}, &s.owner);
        ASSERT_EQ(first.code, 0) << first.output.toStdString();
        const WriterRun user = runWriter({"write", db, "B", "1"}, &s.second);
        EXPECT_EQ(user.code, 0) << folderFirst << ": " << user.output.toStdString();
        EXPECT_EQ(lstatOf(lock).st_mode & 07777, mode_t(02770)) << folderFirst;
        const QStringList files = entries(lock);
        EXPECT_FALSE(files.isEmpty());
        for (const QString& name : files)
            EXPECT_EQ(lstatOf(lock + "/" + name).st_gid, s.zelvo) << folderFirst << " " << name.toStdString();

        // Taken back from the group: the folder is the owner's alone again.
        ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0600), 0);
        ASSERT_EQ(runWriter({"write", db, "A", "1"}, &s.owner).code, 0);
        EXPECT_EQ(lstatOf(lock).st_mode & 07777, mode_t(0700)) << folderFirst;
        const WriterRun late = runWriter({"write", db, "B", "1"}, &s.second);
        EXPECT_NE(late.code, 0) << folderFirst;
        EXPECT_FALSE(late.output.contains("I/O error")) << late.output.toStdString();
    }
}

// Root uses a user's shared database (the update installer, a program started
// with sudo), and its engine hands every lock file it opens to its own user
// (run by a member of that user's group, to that group): after it, and while
// it runs beside the owner's program, the owner and the group open and write
// the database as before. Lock files that a run of root left to the engine's
// user (an older program, one ended by force) are replaced once no program
// holds a file of the folder, and kept while one does.
TEST(DataEngine, AfterRootOrTheEnginesGroupUsedADatabaseItsOwnerAndTheGroupOpenItAsBefore) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as other users";
    const struct passwd* engine = ::getpwnam("firebird");
    if (!engine) GTEST_SKIP() << "no user firebird";
    const uid_t engineUid = engine->pw_uid;
    const gid_t engineGid = engine->pw_gid;
    // RootNext: the owner's lock folder is still private from before the file
    // was shared. EngineGroup: no root; the owner's program runs in the
    // engine's group as well.
    enum Before {
        RootAfterOwner,
        RootNext,
        RootFirst,
        RootBesideOwner,
        EngineGroup,
        LeftByRoot,
        LeftByRootAndHeld
    };
    const char* const names[] = {"root after the owner",  "root next",          "root first",
                                 "root beside the owner", "the engine's group", "left by root",
                                 "left by root, held"};
    for (const Before before :
         {RootAfterOwner, RootNext, RootFirst, RootBesideOwner, EngineGroup, LeftByRoot, LeftByRootAndHeld}) {
        const char* const row = names[before];
        const SharedDatabase s;
        if (!s.place.ok()) GTEST_SKIP() << "the temp folder keeps other users out";
        ASSERT_NO_FATAL_FAILURE(s.makeFolders(false));
        ASSERT_NO_FATAL_FAILURE(s.makeDatabase());
        if (before == RootFirst) {
            ASSERT_TRUE(QDir(s.lock).removeRecursively());
        } else if (before != RootNext) {
            ASSERT_EQ(runWriter({"write", s.db, "A", "1"}, &s.owner).code, 0) << row;
        }
        QProcess holder; // the owner's program, holding a change
        const User ownerInEngineGroup{
            s.owner.uid, {s.owner.groups[0], s.zelvo, engineGid}, s.tmp, s.owner.writer};
        if (before == RootBesideOwner || before == EngineGroup) {
            startWriter(holder, {"update", s.db, "30", "hold"},
                        before == EngineGroup ? &ownerInEngineGroup : &s.owner);
            ASSERT_TRUE(holder.waitForReadyRead(60000)) << holder.readAllStandardError().toStdString();
            ASSERT_EQ(holder.readLine().trimmed(), "held");
        }
        if (before != EngineGroup) {
            const WriterRun asRoot = runWriter({"write", s.db, "R", "1"});
            ASSERT_EQ(asRoot.code, 0) << row << ": " << asRoot.output.toStdString();
        }
        if (before == LeftByRoot || before == LeftByRootAndHeld) {
            for (const char* name : {"fb_init", "fb_lock_00fe000000000000"}) {
                const QByteArray path = QFile::encodeName(s.lock + "/" + name);
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0660);
                ASSERT_GE(fd, 0) << name;
                ::close(fd);
                ASSERT_EQ(::chown(path.constData(), engineUid, engineGid), 0);
                ASSERT_EQ(::chmod(path.constData(), 0660), 0);
            }
        } else {
            // Root's run leaves the lock folder and its files to the folder's owner and group.
            EXPECT_EQ(lstatOf(s.lock).st_uid, s.owner.uid) << row;
            for (const QString& name : entries(s.lock)) {
                EXPECT_EQ(lstatOf(s.lock + "/" + name).st_uid, s.owner.uid)
                    << row << " " << name.toStdString();
                EXPECT_EQ(lstatOf(s.lock + "/" + name).st_gid, s.zelvo) << row << " " << name.toStdString();
            }
        }
        if (before == LeftByRootAndHeld) {
            // A program still holds a file of the folder: nothing is taken from it.
            const int fd = ::open(QFile::encodeName(s.lock + "/fb_lock_00fe000000000000").constData(),
                                  O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_SH), 0);
            const WriterRun refused = runWriter({"write", s.db, "A", "1"}, &s.owner);
            ::close(fd);
            EXPECT_NE(refused.code, 0) << row;
            EXPECT_TRUE(refused.output.contains(s.lock + "/fb_") && !refused.output.contains("I/O error"))
                << row << ": " << refused.output.toStdString();
            EXPECT_EQ(lstatOf(s.lock + "/fb_init").st_uid, engineUid) << row;
            EXPECT_EQ(lstatOf(s.lock + "/fb_lock_00fe000000000000").st_uid, engineUid) << row;
        }
        // The group joins before the owner starts again (root's start was as
        // good), while the owner's program still runs beside. The files
        // left by root are replaced by the owner here: the second user's
        // group is not in the computer's list of groups, so a file of theirs
        // would stand as one of a user the database keeps out.
        const bool ownerFirst = before == LeftByRoot || before == LeftByRootAndHeld;
        for (const User* user :
             ownerFirst ? std::array{&s.owner, &s.second} : std::array{&s.second, &s.owner}) {
            const WriterRun r = runWriter({"write", s.db, user == &s.owner ? "A" : "B", "1"}, user);
            EXPECT_EQ(r.code, 0) << row << " " << user->uid << ": " << r.output.toStdString();
            if (holder.state() != QProcess::NotRunning) {
                holder.closeWriteChannel();
                ASSERT_TRUE(holder.waitForFinished(60000));
                EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
            }
        }
        for (const QString& name : entries(s.lock))
            EXPECT_EQ(lstatOf(s.lock + "/" + name).st_gid, s.zelvo) << row << " " << name.toStdString();
    }
}

// Where the system lets a user link any file of others (fs.protected_hardlinks
// 0), the owner of a database can give a file of root, of the engine's user
// or of another user a second name in his lock folder: under a name the engine
// gives its files, or under another. Root's programs on his database (the
// test writer, the database tool) refuse the folder before the engine meets
// it, naming what to remove, and leave every such file as it was; none hangs.
// So does a program of root's that stays when it opens the database again
// after such a link was made. A named pipe there is refused as well. Once
// they are removed, root's run hands its files to the owner as before. (Root
// makes the links here, as the owner could there.)
TEST(DataEngine, RootRefusesALockFolderHoldingAnotherNameOfAFileAndLeavesTheFileAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as other users";
    const struct passwd* engine = ::getpwnam("firebird");
    if (!engine) GTEST_SKIP() << "no user firebird";
    const uid_t other = 65534;
    const struct passwd* pw = ::getpwuid(other);
    if (!pw) GTEST_SKIP() << "no user " << other;
    const SharedDatabase s;
    if (!s.place.ok()) GTEST_SKIP() << "the temp folder keeps other users out";
    ASSERT_NO_FATAL_FAILURE(s.makeFolders(false));
    ASSERT_NO_FATAL_FAILURE(s.makeDatabase());
    // The other user may write the database: a file of theirs in the folder is no planted one.
    ASSERT_EQ(::chown(QFile::encodeName(s.db).constData(), uid_t(-1), pw->pw_gid), 0);
    QString lockTable; // the engine's lock table of this database, there while the owner's program runs
    {
        QProcess holder;
        startWriter(holder, {"update", s.db, "30", "hold"}, &s.owner);
        ASSERT_TRUE(holder.waitForReadyRead(testsupport::kHangLimitMs))
            << holder.readAllStandardError().toStdString();
        for (const QString& name : entries(s.lock))
            if (name.startsWith("fb_lock_")) lockTable = name;
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(testsupport::kHangLimitMs));
    }
    ASSERT_FALSE(lockTable.isEmpty()) << entries(s.lock).join(' ').toStdString();

    // Files outside the lock folder, on its file system.
    const struct Outside {
        const char* name;
        uid_t uid;
        gid_t gid;
        mode_t mode;
    } outside[] = {{"root", 0, 0, 0644},
                   {"engine", engine->pw_uid, engine->pw_gid, 0660},
                   {"other", other, pw->pw_gid, 0600}};
    const auto pathOf = [&](const Outside& o) { return s.place.path() + "/" + o.name; };
    for (const Outside& o : outside) {
        QFile f(pathOf(o));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("kept: ") + o.name);
        f.close();
        ASSERT_EQ(::chown(QFile::encodeName(f.fileName()).constData(), o.uid, o.gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(f.fileName()).constData(), o.mode), 0);
    }
    const auto expectKept = [&](const std::string& row) {
        for (const Outside& o : outside) {
            const struct stat st = lstatOf(pathOf(o));
            EXPECT_EQ(st.st_uid, o.uid) << row << ", " << o.name;
            EXPECT_EQ(st.st_gid, o.gid) << row << ", " << o.name;
            EXPECT_EQ(st.st_mode & 07777, o.mode) << row << ", " << o.name;
            QFile f(pathOf(o));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray("kept: ") + o.name)
                << row << ", " << o.name;
        }
    };
    const int rootFile = 0, engineFile = 1, otherFile = 2, pipe = -1;
    const struct {
        int target; // an outside file, or a named pipe in the folder
        QString name;
    } cases[] = {{rootFile, "fb_init"},  {rootFile, "notiz"},  {engineFile, lockTable}, {engineFile, "notiz"},
                 {otherFile, lockTable}, {otherFile, "notiz"}, {pipe, "fb_init"}};
    for (const auto& c : cases) {
        const QString entry = s.lock + "/" + c.name;
        const std::string row =
            (c.target == pipe ? std::string("a pipe") : outside[c.target].name + std::string("'s file")) +
            " as " + c.name.toStdString();
        ASSERT_TRUE(!QFileInfo::exists(entry) || QFile::remove(entry)) << row;
        if (c.target == pipe) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0660), 0) << row;
        } else {
            ASSERT_EQ(::link(QFile::encodeName(pathOf(outside[c.target])).constData(),
                             QFile::encodeName(entry).constData()),
                      0)
                << row;
        }
        const struct {
            const char* name;
            QStringList args;
            QString program;
        } tools[] = {{"the test writer", {"write", s.db, "R", "1"}, ZELVO_TEST_WRITER},
                     {"the database tool", {"--update", s.place.path(), s.db}, ZELVO_MKDB_TOOL}};
        for (const auto& tool : tools) {
            const std::string by = row + ", " + tool.name;
            const WriterRun run = runWriter(tool.args, nullptr, tool.program);
            EXPECT_NE(run.code, -1) << by << ": hangs";
            EXPECT_NE(run.code, 0) << by;
            EXPECT_TRUE(run.output.contains("Sperrordner " + s.lock) &&
                        run.output.contains("entfernen Sie " + entry + ",") &&
                        !run.output.contains("I/O error"))
                << by << ": " << run.output.toStdString();
            expectKept(by);
        }
        ASSERT_TRUE(QFile::remove(entry)) << row;
    }
    // A program of root's that stays opens the database anew after such a link was made.
    {
        QProcess stays;
        startWriter(stays, {"reopen", s.db});
        ASSERT_TRUE(stays.waitForReadyRead(testsupport::kHangLimitMs))
            << stays.readAllStandardError().toStdString();
        ASSERT_EQ(stays.readLine().trimmed(), "closed");
        const QString entry = s.lock + "/fb_init";
        ASSERT_TRUE(!QFileInfo::exists(entry) || QFile::remove(entry));
        ASSERT_EQ(::link(QFile::encodeName(pathOf(outside[rootFile])).constData(),
                         QFile::encodeName(entry).constData()),
                  0);
        stays.write("\n");
        stays.closeWriteChannel();
        EXPECT_TRUE(stays.waitForFinished(testsupport::kHangLimitMs)) << "reopened: hangs";
        const QString output =
            QString::fromUtf8(stays.readAllStandardOutput() + stays.readAllStandardError());
        EXPECT_NE(stays.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("entfernen Sie " + entry + ",")) << output.toStdString();
        expectKept("reopened");
        ASSERT_TRUE(QFile::remove(entry));
    }
    // Root's run on the folder as the engine leaves it hands its files to the owner.
    const WriterRun asRoot = runWriter({"write", s.db, "R", "1"});
    EXPECT_EQ(asRoot.code, 0) << asRoot.output.toStdString();
    for (const QString& name : entries(s.lock))
        EXPECT_EQ(lstatOf(s.lock + "/" + name).st_uid, s.owner.uid) << name.toStdString();
    expectKept("afterwards");
}

// One database file opened by its real name and by other names of it, in two
// processes: one lock folder beside the real file, so that the second waits
// for the change the first holds (and is refused after its lock time-out).
TEST(DataEngine, EveryNameOfADatabaseFileGivesOneLockFolder) {
    QTemporaryDir dir;
    const QString daten = dir.filePath("platte/daten"), real = daten + "/zelvo.fdb";
    const QString fileLink = dir.filePath("anderswo/zelvo.fdb"), folderLink = dir.filePath("verweis");
    ASSERT_TRUE(QDir().mkpath(daten) && QDir().mkpath(dir.filePath("anderswo")));
    ASSERT_TRUE(QFile::link(real, fileLink) && QFile::link(daten, folderLink));
    const QString lock = QFileInfo(daten).canonicalFilePath() + "/.firebird-lock";
    // Still to be made, then made: every name gives the folder beside the real file.
    for (const bool made : {false, true}) {
        if (made) {
            const WriterRun r = runWriter({"create", real});
            ASSERT_EQ(r.code, 0) << r.output.toStdString();
        }
        for (const QString& name :
             {real, folderLink + "/zelvo.fdb", dir.filePath("anderswo/../verweis/zelvo.fdb"), fileLink})
            if (made || name != fileLink) {
                EXPECT_EQ(data::engine::lockFolderFor(name), lock) << name.toStdString();
            }
    }
    ASSERT_EQ(runWriter({"write", real, "A", "1"}).code, 0);
    // bound: the second opens the folder bound onto another (root, in a mount
    // namespace of its own; left out where the computer does not allow one).
    const QString bound = dir.filePath("gebunden");
    ASSERT_TRUE(QDir().mkpath(bound));
    const struct {
        QString holder, second;
        bool bound;
    } cases[] = {{real, fileLink, false},
                 {fileLink, folderLink + "/zelvo.fdb", false},
                 {real, bound + "/zelvo.fdb", true}};
    int changes = 1;
    for (const auto& c : cases) {
        if (c.bound && ::geteuid() != 0) continue;
        QProcess holder;
        startWriter(holder, {"update", c.holder, "30", "hold"});
        ASSERT_TRUE(holder.waitForReadyRead(60000)) << holder.readAllStandardError().toStdString();
        ASSERT_EQ(holder.readLine().trimmed(), "held");
        ++changes;
        WriterRun second;
        if (c.bound) {
            QProcess p;
            p.start("unshare", {"--mount", "--propagation", "private", "sh", "-c",
                                "mount --bind \"$1\" \"$2\" && exec \"$3\" update \"$2/zelvo.fdb\" 1", "sh",
                                daten, bound, ZELVO_TEST_WRITER});
            if (p.waitForFinished(60000)) second.code = p.exitCode();
            second.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        } else {
            second = runWriter({"update", c.second, "1"});
        }
        if (!c.bound || second.output.contains("waited=") || second.output.contains("updated")) {
            EXPECT_NE(second.code, 0) << c.second.toStdString() << ": " << second.output.toStdString();
            // It met the holder's lock: the engine's conflict, or its wait
            // for the row ran out by the clock.
            EXPECT_TRUE(second.output.contains("update conflicts") || second.output.contains("lock time-out"))
                << second.output.toStdString();
        }
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(60000));
        EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("anderswo/.firebird-lock")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(".firebird-lock")));
    data::ConnectionParams params;
    params.file = real;
    Connection check(params);
    check.open();
    EXPECT_EQ(check.selectValue("SELECT N FROM WRITES WHERE ID = 1").toInt(), changes);
}

// A program of the database killed where it stood (a crash, kill -9) leaves
// its locks in the engine's lock table until a program that waits for one of
// them finds it gone, which the engine looks for each time such a wait has
// lasted its scan interval. A program that stays goes on: it saves the row the
// killed one had changed, and it ends the transaction the killed one waited
// for in each way a program ends one.
TEST(DataEngine, AProgramThatStaysGoesOnAfterAnotherWasKilled) {
    const struct {
        const char* action;
        int n; // N of the row afterwards; the killed program's change is gone
    } cases[] = {{"write", 2}, {"commit", 2}, {"rollback", 1}, {"close", 1}, {"end", 1}};
    auto saw = [](QProcess& p, const QByteArray& word) {
        QByteArray out;
        QDeadlineTimer limit(testsupport::kHangLimitMs);
        while (!out.contains(word) && !limit.hasExpired() && p.state() != QProcess::NotRunning)
            if (p.waitForReadyRead(100)) out += p.readAllStandardOutput();
        return out.contains(word);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QTemporaryDir dir;
        const QString db = dir.filePath("zelvo.fdb");
        ASSERT_EQ(runWriter({"create", db}).code, 0);
        ASSERT_EQ(runWriter({"write", db, "A", "1"}).code, 0);
        const bool killedHolds = QByteArray(c.action) == "write";
        QProcess stays, killed;
        startWriter(stays, {"stay", db, c.action});
        ASSERT_TRUE(saw(stays, killedHolds ? "open" : "held")) << stays.readAllStandardError().toStdString();
        startWriter(killed,
                    killedHolds ? QStringList{"update", db, "10", "hold"} : QStringList{"update", db, "10"});
        ASSERT_TRUE(saw(killedHolds ? killed : stays, killedHolds ? "held" : "waits"))
            << killed.readAllStandardError().toStdString();
        ASSERT_TRUE(testsupport::killAtRest(killed.processId()));
        ASSERT_TRUE(killed.waitForFinished(testsupport::kHangLimitMs));
        stays.write("\n");
        ASSERT_TRUE(stays.waitForFinished(testsupport::kHangLimitMs));
        EXPECT_EQ(stays.exitCode(), 0) << stays.readAllStandardError().toStdString();
        EXPECT_TRUE(stays.readAllStandardOutput().contains("done"));
        data::ConnectionParams params;
        params.file = db;
        Connection check(params);
        check.open();
        EXPECT_EQ(check.selectValue("SELECT N FROM WRITES WHERE ID = 1").toInt(), c.n);
    }
}

// In a folder everyone may write (sticky, as /tmp) another user makes the lock
// folder, or a link to a folder, before the database is made or after. Only a
// folder that is no link, whose owner may write the database file, that no
// one may write whom the file keeps out, and that holds no link and no file of
// such a one, is used; else the program says so and opens nothing.
TEST(DataEngine, ALockFolderThatIsALinkOrNotSharedAsTheFileIsIsRefusedAndNotUsed) {
    const bool root = ::geteuid() == 0;
    const uid_t other = 65534;
    const struct passwd* pw = ::getpwuid(other);
    const gid_t otherGroup = pw ? pw->pw_gid : gid_t(65534);
    // Link, Folder: in place of the lock folder. LinkInside, FileInside: an
    // entry "fb_init" in our own lock folder, left from a time others could
    // write it (the folder the link points to, or the file, is the planter's).
    enum Planted { Link, Folder, LinkInside, FileInside };
    const char* const names[] = {"link", "folder", "link inside", "file inside"};
    const struct {
        Planted planted;
        bool byOther; // made by the other user (only root can act for them)
        mode_t mode;  // of the planted folder, or of the folder the link points to
        mode_t file;  // 0: the database is still to be made; else made (the test user's) with this mode
        bool fileInOtherGroup;
        bool used;
    } cases[] = {
        {Link, false, 0700, 0, false, false}, // even a link of our own to a folder of our own
        {Link, true, 0777, 0, false, false},        {Link, true, 0777, 0666, false, false},
        {Folder, true, 0777, 0, false, false},      {Folder, true, 0700, 0, false, false},
        {Folder, true, 0777, 0600, false, false}, // the other may not write the file
        {Folder, true, 0777, 0660, true, false},  // the other may, but so may everyone the file keeps out
        {Folder, true, 02770, 0660, true, true},  // shared as the file is: the other user's to set
        {LinkInside, false, 0700, 0, false, false}, {LinkInside, true, 0777, 0660, true, false},
        {FileInside, true, 0666, 0, false, false},  {FileInside, true, 0666, 0600, false, false},
        {FileInside, true, 0660, 0660, true, true}, // a file of a user the database file admits
    };
    for (const auto& c : cases) {
        if (c.byOther && !root) continue;
        if (c.fileInOtherGroup && !pw) continue;
        const std::string row = QStringLiteral("%1 of %2, %3, file %4")
                                    .arg(names[c.planted], c.byOther ? "other" : "us")
                                    .arg(c.mode, 0, 8)
                                    .arg(c.file, 0, 8)
                                    .toStdString();
        QTemporaryDir dir;
        const QString shared = dir.filePath("gemeinsam"), theirs = dir.filePath("fremd");
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString db = shared + "/zelvo.fdb", lock = shared + "/.firebird-lock";
        if (c.file != 0) {
            const WriterRun made = runWriter({"create", db});
            ASSERT_EQ(made.code, 0) << made.output.toStdString();
            ASSERT_TRUE(QDir(lock).removeRecursively());
            ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), c.file), 0);
            if (c.fileInOtherGroup) {
                ASSERT_EQ(::chown(QFile::encodeName(db).constData(), uid_t(-1), otherGroup), 0);
            }
        }
        const auto chownToOther = [&](const QString& path) {
            if (c.byOther) {
                ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), other, otherGroup), 0);
            }
        };
        // What must stay untouched when the lock folder is refused.
        QString untouched = theirs;
        if (c.planted == Folder) untouched = lock;
        if (c.planted == LinkInside || c.planted == FileInside) {
            ASSERT_EQ(::mkdir(QFile::encodeName(lock).constData(), 0700), 0);
        }
        if (c.planted == FileInside) {
            QFile planted(lock + "/fb_init");
            ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
            planted.close();
            chownToOther(planted.fileName());
            ASSERT_EQ(::chmod(QFile::encodeName(planted.fileName()).constData(), c.mode), 0);
        } else {
            ASSERT_EQ(::mkdir(QFile::encodeName(untouched).constData(), 0700), 0);
            chownToOther(untouched);
            ASSERT_EQ(::chmod(QFile::encodeName(untouched).constData(), c.mode), 0);
        }
        if (c.planted == Link) {
            ASSERT_TRUE(QFile::link(theirs, lock));
            chownToOther(lock);
        }
        if (c.planted == LinkInside) {
            ASSERT_TRUE(QFile::link(theirs + "/fb_init", lock + "/fb_init"));
            chownToOther(lock + "/fb_init");
        }

        const WriterRun r = c.file == 0 ? runWriter({"create", db}) : runWriter({"write", db, "A", "1"});
        if (c.used) {
            EXPECT_EQ(r.code, 0) << row << ": " << r.output.toStdString();
            EXPECT_FALSE(entries(lock).isEmpty()) << row;
            continue;
        }
        EXPECT_NE(r.code, 0) << row;
        EXPECT_TRUE(r.output.contains("Sperrordner " + lock) && !r.output.contains("I/O error"))
            << row << ": " << r.output.toStdString();
        // It names exactly what to remove.
        const QString toRemove = c.planted == Link || c.planted == Folder ? lock : lock + "/fb_init";
        EXPECT_TRUE(r.output.contains("entfernen Sie " + toRemove + ","))
            << row << ": " << r.output.toStdString();
        if (c.planted != FileInside) {
            EXPECT_EQ(entries(untouched), QStringList()) << row;
        }
        EXPECT_EQ(QFileInfo::exists(db), c.file != 0) << row;
    }
}

// Every program of every station using the database makes and removes lock
// files in the one folder: a file that goes while a start looks through the
// folder is no file out of reach.
TEST(DataEngine, ALockFileRemovedWhileTheFolderIsReadIsNoFault) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(".firebird-lock");
    data::engine::makeLockFolder(folder, {});
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        const QByteArray base = QFile::encodeName(folder) + "/fb_lock_";
        for (unsigned i = 0; !stop; ++i) {
            const QByteArray name = base + QByteArray::number(i % 64);
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0660);
            if (fd >= 0) ::close(fd);
            ::unlink(name.constData());
        }
    });
    int failed = 0;
    QString first;
    for (int i = 0; i < 3000; ++i) {
        try {
            data::engine::makeLockFolder(folder, {});
        } catch (const DbError& e) {
            if (failed++ == 0) first = e.message();
        }
    }
    stop = true;
    churn.join();
    EXPECT_EQ(failed, 0) << first.toStdString();
}

// The same file by another name (a link in another folder) is no second one.
TEST(DataEngine, AProcessRefusesASecondMainDatabaseInAnotherFolder) {
    TestDatabase one, two;
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath("zelvo.fdb");
    ASSERT_TRUE(QFile::link(one.file(), link));
    const struct {
        QString second;
        const char* answer;
    } cases[] = {{two.file(), "refused"}, {link, "opened"}};
    for (const auto& c : cases) {
        const WriterRun r = runWriter({"second-folder", one.file(), c.second}); // a lock folder from the file
        EXPECT_TRUE(r.output.startsWith(c.answer)) << c.answer << ": " << r.output.toStdString();
    }
}

// Processes of ours write one database at the same time, each committing
// many single-row transactions with keys the dataset allocates: four on a
// local file, two over the private server. Not one post may fail.
TEST(DataEngine, ProcessesWritingOneDatabaseLoseNoRowAndFailNoPost) {
    // Enough rows for thousands of collisions; bench/data runs the full load.
    const int perProcess = 200;
    const testsupport::TestServer server = testsupport::testServer();
    const struct { const char* mode; int processes; } cases[] = {{"local", 4}, {"tcp", 2}};
    for (const auto& c : cases) {
        const bool tcp = QLatin1String(c.mode) == QLatin1String("tcp");
        if (tcp && !server.available()) continue;
        std::unique_ptr<TestDatabase> local;
        data::ConnectionParams params;
        if (tcp) {
            params = server.params(testsupport::uniqueName("writers"));
            Connection::createDatabase(params);
            Connection setup(params);
            setup.open();
            data::runScript(setup, QString::fromUtf8(kSchema));
        } else {
            local = std::make_unique<TestDatabase>(QString::fromUtf8(kSchema));
            local->close();
            params = local->params();
        }
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int i = 0; i < c.processes; ++i) {
            QStringList args{"write", params.file, QString(QChar('A' + i)), QString::number(perProcess)};
            if (tcp) args << params.host;
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(ZELVO_TEST_WRITER, args); // a local one derives the lock folder from the file
        }
        for (auto& w : writers) {
            ASSERT_TRUE(w->waitForFinished(300000)) << c.mode;
            EXPECT_EQ(w->exitCode(), 0) << c.mode << ": " << w->readAllStandardError().toStdString();
        }
        Connection check(params);
        check.open();
        const int all = c.processes * perProcess;
        EXPECT_EQ(count(check, "WRITES"), all) << c.mode;
        EXPECT_EQ(check.selectValue("SELECT COUNT(DISTINCT ID) FROM WRITES").toInt(), all) << c.mode;
        EXPECT_EQ(check.selectValue("SELECT COUNT(*) FROM (SELECT DISTINCT TAG, N FROM WRITES)").toInt(), all)
            << c.mode;
        EXPECT_EQ(check.selectValue("SELECT MAX(ID) FROM WRITES").toInt(), all) << c.mode;
        if (tcp) {
            check.dropDatabase();
        } else {
            EXPECT_TRUE(QFileInfo(local->folder() + "/.firebird-lock").isDir());
        }
    }
}

// ---------------------------------------------------------------- embedded and TCP

enum class Mode { Embedded, Tcp };

class BothModes : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        db_ = std::make_unique<testsupport::ScriptDatabase>(QString::fromUtf8(kSchema), GetParam() == Mode::Tcp);
        if (!db_->available())
            GTEST_SKIP() << "no test server: ZELVO_TEST_FB_HOST, ZELVO_TEST_FB_PASSWORD and "
                            "ZELVO_TEST_FB_DIR are set by "
                            "tools/test-peers (make test)";
    }
    void TearDown() override {
        connections_.clear();
        db_.reset();
    }
    Connection& connect() {
        connections_.push_back(db_->connect());
        return *connections_.back();
    }

    std::unique_ptr<testsupport::ScriptDatabase> db_;
    std::vector<std::unique_ptr<Connection>> connections_;
};

TEST_P(BothModes, ConnectsWithUtf8DialectThreeAndForcedWrites) {
    Connection& c = connect();
    EXPECT_EQ(
        c.selectValue(
             "SELECT MON$CHARACTER_SET_ID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
            .toInt(),
        4);
    EXPECT_EQ(c.selectValue("SELECT MON$SQL_DIALECT FROM MON$DATABASE").toInt(), 3);
    EXPECT_EQ(c.selectValue("SELECT MON$FORCED_WRITES FROM MON$DATABASE").toInt(), 1);
    EXPECT_EQ(c.selectValue("SELECT TRIM(RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL')) FROM RDB$DATABASE")
                  .toString(),
              "READ COMMITTED");
    const QString protocol =
        c.selectValue(
             "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
            .toString();
    if (GetParam() == Mode::Tcp)
        EXPECT_EQ(protocol, "TCPv4");
    else
        EXPECT_EQ(protocol, "");
    EXPECT_EQ(c.selectValue("SELECT CURRENT_USER FROM RDB$DATABASE").toString(), "SYSDBA");
}

TEST_P(BothModes, DatasetKeysTransactionsAndTextRoundTrip) {
    Connection& a = connect();
    Connection& b = connect();
    int bewerb = 5;
    Dataset ds(a, "TEILNEHMER");
    ds.setKeyRule(teilnehmerRule(bewerb));
    ds.setFilter("BEWERB_ID = :B", {{"B", 5}});
    ds.Open();
    a.startTransaction();
    for (const char* name : {"Schützengilde Ägidius", "Größe", "€"}) {
        ds.Append();
        ds.FieldByName("BEWERB_ID").SetAsInteger(5);
        ds.FieldByName("SCHUETZEN_NR").SetAsInteger(ds.RecordCount());
        ds.FieldByName("NAME").SetAsString(QString::fromUtf8(name));
        ds.Post();
    }
    EXPECT_EQ(count(b, "TEILNEHMER"), 0);
    a.commit();
    EXPECT_EQ(count(b, "TEILNEHMER"), 3);
    EXPECT_EQ(data::uniqueId(b, "TEILNEHMER", "TEILNEHMER_ID", KeyScope().where("BEWERB_ID", 5)), 4);
    EXPECT_EQ(data::uniqueId(b, "TEILNEHMER", "TEILNEHMER_ID", KeyScope().where("BEWERB_ID", 4)), 1);
    Dataset other(b, "TEILNEHMER");
    other.Open();
    EXPECT_TRUE(other.Locate("NAME", QStringLiteral("Schützengilde Ägidius")));
    EXPECT_EQ(other.FieldByName("TEILNEHMER_ID").AsInteger(), 1);
    // b takes key 4 between a's allocation and a's post: a retries with 5.
    bool first = true;
    ds.BeforePost = [&](Dataset&) {
        if (first) addTeilnehmer(b, 5, 4, "dazwischen", 40);
        first = false;
    };
    ds.Append();
    ds.FieldByName("BEWERB_ID").SetAsInteger(5);
    ds.FieldByName("SCHUETZEN_NR").SetAsInteger(50);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("TEILNEHMER_ID").AsInteger(), 5);
    EXPECT_EQ(count(a, "TEILNEHMER"), 5);
}

TEST_P(BothModes, ReadCommittedAndTheBoundedLockWait) {
    Connection& a = connect();
    Connection& b = connect();
    a.setLockTimeout(1);
    Dataset ds(a, "TEILNEHMER");
    a.startTransaction();
    ds.Open();
    addTeilnehmer(b, 5, 1);
    ds.Refresh();
    EXPECT_EQ(ds.RecordCount(), 1);
    a.commit();
    b.startTransaction();
    b.execute("UPDATE TEILNEHMER SET NAME = 'b'");
    QElapsedTimer t;
    t.start();
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("a");
    try {
        ds.Post();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
    }
    EXPECT_LT(t.elapsed(), testsupport::kHangLimitMs);
    EXPECT_EQ(ds.State(), DatasetState::Edit);
    b.rollback();
    ds.Post();
    EXPECT_EQ(b.selectValue("SELECT NAME FROM TEILNEHMER").toString(), "a");
}

INSTANTIATE_TEST_SUITE_P(Data, BothModes, ::testing::Values(Mode::Embedded, Mode::Tcp),
                         [](const ::testing::TestParamInfo<Mode>& i) {
                             return i.param == Mode::Embedded ? "Embedded" : "Tcp";
                         });

TEST(DataTcp, AWrongPasswordIsRefusedWithTheServersMessage) {
    const testsupport::TestServer server = testsupport::testServer();
    if (!server.available()) GTEST_SKIP() << "no test server (tools/test-peers sets ZELVO_TEST_FB_*)";
    data::ConnectionParams p = server.params("security3.fdb");
    p.password = "falsch";
    Connection c(p);
    try {
        c.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("password")) << e.what();
        EXPECT_FALSE(e.text().contains("falsch")); // the password is never shown
    }
}

} // namespace
