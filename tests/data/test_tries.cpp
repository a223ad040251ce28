// Writes that wait in tries for a row another station holds, the try ended
// for its time just as the row came free: whatever got through is done once,
// never refused for its own row, never told changed, and the caller's unit
// of work holds what one write that waited once would have left.
#include "core/datamodule/RowLock.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Engine.h"
#include "data/Error.h"
#include "data/LockWait.h"
#include "data/ShownRow.h"

#include "OtherStation.h"
#include "TestDatabase.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using data::Connection;
using data::Dataset;
using data::FieldType;
using Clock = std::chrono::steady_clock;

const char* const kTables = R"SQL(
CREATE TABLE ZEILEN (
    ID INTEGER NOT NULL PRIMARY KEY,
    N INTEGER NOT NULL,
    NAME VARCHAR(20)
);
CREATE TABLE NUMMERN (
    ID INTEGER NOT NULL PRIMARY KEY,
    NR INTEGER NOT NULL,
    N INTEGER NOT NULL,
    NAME VARCHAR(20)
);
CREATE UNIQUE INDEX IX_NUMMERN_NR ON NUMMERN (NR);
CREATE TABLE WRITES (
    ID INTEGER NOT NULL PRIMARY KEY,
    TAG VARCHAR(10) NOT NULL,
    N INTEGER NOT NULL
);
)SQL";

// "ID:N:NAME" of each row, by key.
QString rows(Connection& c, const char* table) {
    return c
        .selectValue(QStringLiteral("SELECT LIST(ID || ':' || N || ':' || COALESCE(NAME, '-'), ' ') FROM "
                                    "(SELECT ID, N, NAME FROM %1 ORDER BY ID)")
                         .arg(QLatin1String(table)))
        .toString();
}

// Our row "unsere" (with NR, when given) by a dataset that allocates its ID:
// the next key, 2.
void insertWithAllocatedKey(Connection& c, const char* table, const QVariant& nr) {
    Dataset ds(c, table);
    data::KeyRule rule;
    rule.keyField = QStringLiteral("ID");
    ds.setKeyRule(rule);
    ds.Open();
    ds.Append();
    if (!nr.isNull()) ds.FieldByName("NR").setValue(nr);
    ds.FieldByName("N").SetAsInteger(0);
    ds.FieldByName("NAME").SetAsString("unsere");
    ds.Post();
    EXPECT_EQ(ds.State(), data::DatasetState::Browse);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(ds.RecordCount(), 2);
}

// One kind of write that may wait for another station's row.
struct Write {
    const char* name;
    const char* table;
    QString theirs;   // what the other station holds until it lets go (rolls back)
    bool callerOnly;  // runs only in a transaction of the caller's
    QString expected; // the table's rows after it, in the transaction and stored
    std::function<void(Connection&)> write;
};

const QList<Write>& everyWrite() {
    static const QList<Write> writes = {
        {"a statement for the user inserting its own key", "ZEILEN",
         "INSERT INTO ZEILEN (ID, N, NAME) VALUES (2, 0, 'andere')", false, "1:0:eins 2:0:unsere",
         [](Connection& c) {
             EXPECT_EQ(c.executeForUser("INSERT INTO ZEILEN (ID, N, NAME) VALUES (2, 0, 'unsere')"), 1);
         }},
        {"a statement for the user adding to a value", "ZEILEN", "UPDATE ZEILEN SET NAME = 'andere' WHERE ID = 1",
         false, "1:1:eins",
         [](Connection& c) { EXPECT_EQ(c.executeForUser("UPDATE ZEILEN SET N = N + 1 WHERE ID = 1"), 1); }},
        {"a dataset's insert with an allocated key", "ZEILEN",
         "INSERT INTO ZEILEN (ID, N, NAME) VALUES (2, 0, 'andere')", false, "1:0:eins 2:0:unsere",
         [](Connection& c) { insertWithAllocatedKey(c, "ZEILEN", {}); }},
        {"a dataset's insert with an allocated key and a second unique one", "NUMMERN",
         "INSERT INTO NUMMERN (ID, NR, N, NAME) VALUES (2, 99, 0, 'andere')", false, "1:0:eins 2:0:unsere",
         [](Connection& c) { insertWithAllocatedKey(c, "NUMMERN", 20); }},
        {"a dataset's save", "ZEILEN", "UPDATE ZEILEN SET N = 5 WHERE ID = 1", false, "1:0:unsere",
         [](Connection& c) {
             Dataset ds(c, "ZEILEN");
             ds.Open();
             ds.Edit();
             ds.FieldByName("NAME").SetAsString("unsere");
             ds.Post();
             EXPECT_EQ(ds.State(), data::DatasetState::Browse);
             EXPECT_EQ(ds.FieldByName("NAME").AsString(), "unsere");
         }},
        {"a dataset's delete", "ZEILEN", "UPDATE ZEILEN SET N = 5 WHERE ID = 1", false, "",
         [](Connection& c) {
             Dataset ds(c, "ZEILEN");
             ds.Open();
             ds.Delete();
             EXPECT_EQ(ds.RecordCount(), 0);
         }},
        {"a dataset's delete with rules, the row locked first", "ZEILEN", "UPDATE ZEILEN SET N = 5 WHERE ID = 1",
         false, "",
         [](Connection& c) {
             Dataset ds(c, "ZEILEN");
             ds.Open();
             int rules = 0;
             ds.BeforeDelete = [&](Dataset&) { ++rules; };
             ds.Delete();
             EXPECT_EQ(rules, 1);
             EXPECT_EQ(ds.RecordCount(), 0);
         }},
        {"a shown row's delete", "ZEILEN", "UPDATE ZEILEN SET N = 5 WHERE ID = 1", false, "",
         [](Connection& c) {
             EXPECT_TRUE(data::deleteShownRow(c, "ZEILEN", {{"ID", FieldType::Integer, 1}},
                                              {{"N", FieldType::Integer, 0}, {"NAME", FieldType::String, "eins"}},
                                              "Zeile 1"));
         }},
        {"a row's lock", "ZEILEN", "UPDATE ZEILEN SET N = 5 WHERE ID = 1", true, "1:0:eins",
         [](Connection& c) {
             EXPECT_TRUE(LockRow(c, "ZEILEN", "ID", 1, {"arbeitet", "Nichts geändert."}, 10));
         }},
    };
    return writes;
}

// The tries of a test: short, so that rounds of held rows take
// milliseconds; the probe, when one is given, for its lifetime.
class ShortTries {
public:
    ShortTries(qint64 firstUs, qint64 nextUs, data::TryProbe probe = {}) {
        data::setTryLengthsForTesting(firstUs, nextUs);
        data::setTryProbeForTesting(std::move(probe));
    }
    ~ShortTries() {
        data::setTryProbeForTesting({});
        data::setTryLengthsForTesting(0, 0);
    }
    ShortTries(const ShortTries&) = delete;
    ShortTries& operator=(const ShortTries&) = delete;
};

enum class Mode { Embedded, Tcp };

class Tries : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        db_ = std::make_unique<testsupport::ScriptDatabase>(QString::fromUtf8(kTables), GetParam() == Mode::Tcp);
        if (!db_->available()) GTEST_SKIP() << "no test server (tools/test-peers sets ZELVO_TEST_FB_*)";
        ours_ = db_->connect();
        watcher_ = db_->connect();
    }
    void fresh() {
        ours_->execute("DELETE FROM ZEILEN");
        ours_->execute("DELETE FROM NUMMERN");
        ours_->execute("INSERT INTO ZEILEN (ID, N, NAME) VALUES (1, 0, 'eins')");
        ours_->execute("INSERT INTO NUMMERN (ID, NR, N, NAME) VALUES (1, 10, 0, 'eins')");
    }
    // Runs the write (in a transaction of the caller's, or in its own) and
    // checks what it left: in the transaction, then as stored.
    void runAndCheck(const Write& w, bool callersTransaction) {
        if (callersTransaction) ours_->startTransaction();
        try {
            w.write(*ours_);
            EXPECT_EQ(rows(*ours_, w.table), w.expected) << "in the caller's transaction";
            if (callersTransaction) ours_->commit();
        } catch (const std::exception& e) {
            if (callersTransaction) ours_->rollback();
            ADD_FAILURE() << "told: " << e.what();
        }
        EXPECT_EQ(rows(*watcher_, w.table), w.expected) << "stored";
    }

    std::unique_ptr<testsupport::ScriptDatabase> db_;
    std::unique_ptr<Connection> ours_, watcher_;
};

// The try that finds the row let go is ended right after each answer of the
// engine to its statements in turn (after none: the plain case), the row let
// go at the start of the first, second and third try: each write is done
// once, whatever answer the end came after. Embedded and over TCP.
TEST_P(Tries, AWriteWhoseTryEndsRightAfterAnAnswerOfTheEngineIsDoneOnce) {
    testsupport::OtherStation other(db_->connect());
    for (const Write& w : everyWrite())
        for (const bool callers : {true, false}) {
            if (w.callerOnly && !callers) continue;
            for (int letGoAt = 1; letGoAt <= 3; ++letGoAt)
                for (int endAfter = 0; endAfter <= 4; ++endAfter) {
                    SCOPED_TRACE(std::string(w.name) + (callers ? ", in the caller's transaction" : ", alone") +
                                 ", let go at try " + std::to_string(letGoAt) + ", ended after answer " +
                                 std::to_string(endAfter));
                    fresh();
                    other.takeAndHold({w.theirs});
                    bool ended = false;
                    // The tries before end at their start, as their time
                    // running out while the row is held would: no cancel
                    // of the engine's is timed here.
                    ShortTries tries(30000000, 30000000, [&](int tryNumber, int answer) {
                        if (tryNumber < letGoAt) return answer == 0;
                        if (tryNumber > letGoAt) return false;
                        if (answer == 0) other.finish();
                        // Once: a write that starts over (a post with the
                        // next key) meets its first try again.
                        if (ended || endAfter == 0 || answer != endAfter) return false;
                        ended = true;
                        return true;
                    });
                    runAndCheck(w, callers);
                }
        }
}

// The real tries' watchdog, the other station letting go on a thread of its
// own at moments around the end of the first, second and third try. On the
// local engine only: over TCP a cancel that meets a statement's end can leave
// the client waiting for an answer that never comes.
TEST_P(Tries, AWriteWhoseRowIsLetGoAroundTheEndOfATryIsDoneOnce) {
    if (GetParam() == Mode::Tcp) GTEST_SKIP() << "the local engine only";
    constexpr qint64 kFirstUs = 20000, kNextUs = 5000;
    ShortTries tries(kFirstUs, kNextUs);
    testsupport::OtherStation other(db_->connect());
    for (const Write& w : everyWrite().mid(0, 6))
        for (int tryNumber = 1; tryNumber <= 3; ++tryNumber)
            for (qint64 offsetUs = -1000; offsetUs <= 1000; offsetUs += 250) {
                SCOPED_TRACE(std::string(w.name) + ", let go " + std::to_string(offsetUs) + " µs from the end of try " +
                             std::to_string(tryNumber));
                fresh();
                other.takeAndHold({w.theirs});
                const qint64 endUs = kFirstUs + (tryNumber - 1) * kNextUs;
                other.rollBackAt(Clock::now() + std::chrono::microseconds(endUs + offsetUs));
                runAndCheck(w, true);
                other.finish();
            }
}

INSTANTIATE_TEST_SUITE_P(Data, Tries, ::testing::Values(Mode::Embedded, Mode::Tcp),
                         [](const ::testing::TestParamInfo<Mode>& i) {
                             return i.param == Mode::Embedded ? "Embedded" : "Tcp";
                         });

// Another program holding the row, letting it go around the ends of the
// tries of a statement that adds to a value in the caller's transaction.
TEST(TriesOfTwoPrograms, AValueAddedToWhileAnotherProgramLetsTheRowGoIsAddedOnce) {
    testsupport::TestDatabase db(QString::fromUtf8(kTables));
    Connection& ours = db.connection();
    ours.execute("INSERT INTO WRITES (ID, TAG, N) VALUES (1, 'eins', 0)");
    // The other program in the lock folder of this process's databases.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELVO_TEST_LOCK_FOLDER", data::engine::lockFolder());
    constexpr qint64 kFirstUs = 200000, kNextUs = 50000;
    ShortTries tries(kFirstUs, kNextUs);
    int expected = ours.selectValue("SELECT N FROM WRITES WHERE ID = 1").toInt();
    for (int tryNumber = 1; tryNumber <= 3; ++tryNumber)
        for (qint64 offsetUs = -2000; offsetUs <= 2000; offsetUs += 1000) {
            SCOPED_TRACE("let go " + std::to_string(offsetUs) + " µs from the end of try " +
                         std::to_string(tryNumber));
            QProcess other;
            other.setProcessEnvironment(env);
            other.start(ZELVO_TEST_WRITER, {"stay", db.file(), "rollback"});
            ASSERT_TRUE(other.waitForStarted() && other.waitForReadyRead(30000));
            ASSERT_EQ(other.readLine().trimmed(), "held") << other.readAllStandardError().toStdString();
            // Ours on a thread of its own, the other program's line sent from
            // here at the moment.
            const Clock::time_point start = Clock::now();
            std::thread write([&] {
                ours.startTransaction();
                try {
                    EXPECT_EQ(ours.executeForUser("UPDATE WRITES SET N = N + 1 WHERE ID = 1"), 1);
                    ours.commit();
                    ++expected;
                } catch (const std::exception& e) {
                    ours.rollback();
                    ADD_FAILURE() << "told: " << e.what();
                }
            });
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds(kFirstUs + (tryNumber - 1) * kNextUs + offsetUs));
            // Its poll for our waiting statement may see it late: the line
            // waits in the pipe until then.
            other.write("\n");
            EXPECT_TRUE(other.waitForFinished(30000)) << other.readAllStandardError().toStdString();
            write.join();
            EXPECT_EQ(ours.selectValue("SELECT N FROM WRITES WHERE ID = 1").toInt(), expected);
        }
}

} // namespace
