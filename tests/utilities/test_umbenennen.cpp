// The member anonymiser's run: the columns it clears, the birth date, the
// surname draw, an empty register, a failing row and the run over TCP.
#include "CoreFixture.h"
#include "TestDatabase.h"

#include "data/Query.h"
#include "utilities/brumlet/Umbenennen.h"

#include <QDir>
#include <QFile>

using brumlet::DrawnRow;
using brumlet::ElevenNovember;
using brumlet::SurnamePool;

namespace {

// The columns that must be null after a run. Anonymiser::member() fills every one of them, so a
// null proves that the run cleared it.
const QStringList kCleared = {"STRASSE", "ORTE_ID", "TEL_PRIVAT", "TEL_FIRMA", "BANK",
                              "BLZ",     "KTO_NR",  "FAX",        "MOBIL",     "EMAIL"};

// Answers the draws from a list and records each n it was asked for.
struct ScriptedRandom {
    // Used up from the front; once the list is empty each further draw gets 0, the first choice.
    QList<int> answers;
    QList<int> asked;
    // The returned function points back to this object, so the object must outlive it and stay
    // where it is.
    brumlet::RandomSource source() {
        return [this](int n) {
            asked.append(n);
            return answers.isEmpty() ? 0 : answers.takeFirst();
        };
    }
};

// Calls the run directly on a connection of its own, without the window, so that progress, draws
// and transaction state can be checked.
class Anonymiser : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        params.file = file;
        params.password = "egal";
        connection = std::make_unique<data::Connection>(params);
        connection->open();
    }
    void TearDown() override {
        // Closes the connection before the base takes down its part, the reverse of the order in
        // SetUp().
        connection.reset();
        CoreDb::TearDown();
    }
    data::Connection& conn() { return *connection; }
    // A member with every contact column filled.
    void member(int id, const QVariant& anrede, const QString& vorname, const QString& zuname,
                const QDate& geburt = QDate(1970, 5, 3)) {
        // The birth date carries 8:15 so that a later midnight proves the time was cut off, and
        // the member number depends on the id so that mixed-up rows would show.
        testsupport::insertRow(conn(), "SCHUETZEN",
                               {{"SCHUETZEN_ID", id},
                                {"ANREDE_ID", anrede},
                                {"VORNAME", vorname},
                                {"ZUNAME", zuname},
                                {"GEB_DATUM", QDateTime(geburt, QTime(8, 15))},
                                {"TITEL", "Dr."},
                                {"STRASSE", "Hauptstraße 1"},
                                {"ORTE_ID", 7},
                                {"TEL_PRIVAT", "0711 1"},
                                {"TEL_FIRMA", "0711 2"},
                                {"BANK", "Kreissparkasse"},
                                {"BLZ", "60050101"},
                                {"KTO_NR", "123456"},
                                {"FAX", "0711 3"},
                                {"MOBIL", "0170 4"},
                                {"EMAIL", "a@b.de"},
                                {"VEREIN_ID", 3},
                                {"SCHUETZEN_NUMMER", 100 + id},
                                {"STATUS", "A"}});
    }
    // The column is joined into the text because a placeholder can only stand for a value; the id
    // is bound as one.
    QVariant value(int id, const QString& column) {
        return conn().selectValue("select " + column + " from SCHUETZEN where SCHUETZEN_ID = :ID",
                                  {{"ID", id}});
    }
    QString surname(int id) { return value(id, "ZUNAME").toString(); }
    // Every row as text, to compare before and after.
    QStringList dump() {
        // The fixed order makes two dumps comparable whatever order the rows are stored in.
        data::Query q(conn(), "select * from SCHUETZEN order by SCHUETZEN_ID");
        q.exec();
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            // Null gets a mark of its own, since as plain text it would look like an empty string
            // and a cleared column could go unnoticed.
            for (int c = 0; c < q.columnCount(); ++c)
                cells << (q.isNull(c) ? QString("<null>") : q.value(c).toString());
            rows << cells.join("|");
        }
        return rows;
    }
    // Takes the random source's owner by reference, so that the test can read what was asked
    // afterwards. Without a second argument the run has no progress callbacks.
    void run(ScriptedRandom& random, const brumlet::Fortschritt& f = {}) {
        brumlet::MitgliederUmbenennen(conn(), random.source(), f);
    }

    data::ConnectionParams params;
    std::unique_ptr<data::Connection> connection;
};

} // namespace

// A real date moves to 11 November of its own year at midnight, forwards or backwards: 31 December
// 1985 23:59 becomes 11 November 1985 0:00. The year 100 date, 30 December 1899 and an invalid
// value come back unchanged.
TEST(ElevenNovember, MovesTheDateAndKeepsWhatStandsForNoDate) {
    const QDateTime none;
    const struct {
        QDateTime in;
        QDateTime out;
    } cases[] = {
        {QDateTime(QDate(1970, 5, 3), QTime(0, 0)), QDateTime(QDate(1970, 11, 11), QTime(0, 0))},
        {QDateTime(QDate(2000, 2, 29), QTime(14, 30)), QDateTime(QDate(2000, 11, 11), QTime(0, 0))},
        {QDateTime(QDate(1985, 12, 31), QTime(23, 59)), QDateTime(QDate(1985, 11, 11), QTime(0, 0))},
        {QDateTime(QDate(100, 1, 1), QTime(0, 0)), QDateTime(QDate(100, 1, 1), QTime(0, 0))},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {none, none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElevenNovember(c.in), c.out) << c.in.toString().toStdString();
}

TEST(SurnameDraw, TheDrawPicksTheNextRowAndStaysOnTheLast) {
    // Among n others the draw k, counted from 1, gives row k + 1 but at most n: for n = 3, k = 1
    // gives 2, while k = 2 and k = 3 both give 3. So row 1 comes up only when it is the sole one,
    // and row 0 means that there is nobody to draw.
    const struct {
        int n, k, row;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {2, 2, 2}, {3, 1, 2}, {3, 2, 3}, {3, 3, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawnRow(c.n, c.k), c.row) << c.n << " " << c.k;
}

TEST(SurnameDraw, ThePoolDrawsAmongTheOthersOfTheSalutationOnly) {
    // Salutation 1 has four members, salutation 2 has one, and one member has none, which covers
    // the cases of several others, no others and no salutation.
    SurnamePool pool;
    pool.Add(1, 1, "Albrecht");
    pool.Add(2, 2, "Bauer");
    pool.Add(3, 1, "Czerny");
    pool.Add(4, 1, "Dorn");
    pool.Add(5, 1, "Eder");
    pool.Add(6, QVariant(), "Frank");
    ScriptedRandom random;
    auto source = random.source();
    // Member 3 sees Albrecht, Dorn, Eder (n = 3): k = 1, 2, 3 give rows 2, 3, 3.
    random.answers = {0, 1, 2};
    EXPECT_EQ(pool.GetOtherSurname(1, 3, source), "Dorn");
    EXPECT_EQ(pool.GetOtherSurname(1, 3, source), "Eder");
    EXPECT_EQ(pool.GetOtherSurname(1, 3, source), "Eder");
    EXPECT_EQ(random.asked, (QList<int>{3, 3, 3}));
    // Alone in his salutation, or without one: empty, and nothing is drawn.
    random.asked.clear();
    // The recorded list was emptied just before, so that its staying empty shows that the source
    // was not even asked.
    EXPECT_EQ(pool.GetOtherSurname(2, 2, source), "");
    EXPECT_EQ(pool.GetOtherSurname(QVariant(), 6, source), "");
    EXPECT_TRUE(random.asked.isEmpty());
    // A renamed member counts with his new surname.
    pool.SetSurname(4, "Neu");
    random.answers = {0};
    // Member 1 now sees Czerny, Neu and Eder; the answer 0 means k = 1, which gives row 2, the new
    // name.
    EXPECT_EQ(pool.GetOtherSurname(1, 1, source), "Neu");
}

TEST_F(Anonymiser, ClearsTheContactColumnsMovesTheBirthDateAndKeepsTheRest) {
    member(1, 1, "Anna", "Albrecht");
    member(2, 1, "Berta", "Bauer");
    ScriptedRandom random;
    QList<int> counters;
    QStringList texts;
    // Starts at a value that no run can report, so a callback that never came would show.
    int rows = -1;
    // The first callback gets the number of rows, the second the running number and status text of
    // each member.
    run(random, {[&](int n) { rows = n; },
                 [&](int counter, const QString& text) {
                     counters << counter;
                     texts << text;
                 }});
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(counters, (QList<int>{1, 2}));
    // The status names the member as he was before his row changed.
    EXPECT_EQ(texts, (QStringList{"Verarbeite: Anna Albrecht", "Verarbeite: Berta Bauer"}));
    // Both members are checked, since a run that changed only the first row or mixed up rows would
    // pass a check of one.
    for (int id : {1, 2}) {
        for (const QString& column : kCleared)
            EXPECT_TRUE(value(id, column).isNull()) << column.toStdString();
        EXPECT_EQ(value(id, "GEB_DATUM").toDateTime(), QDateTime(QDate(1970, 11, 11), QTime(0, 0)));
        EXPECT_EQ(value(id, "ANREDE_ID").toInt(), 1);
        EXPECT_EQ(value(id, "TITEL").toString(), "Dr.");
        EXPECT_EQ(value(id, "VEREIN_ID").toInt(), 3);
        EXPECT_EQ(value(id, "SCHUETZEN_NUMMER").toInt(), 100 + id);
    }
    EXPECT_EQ(value(1, "VORNAME").toString(), "Anna");
    EXPECT_EQ(value(2, "VORNAME").toString(), "Berta");
    // The run has to end its own transaction and leave none open for the caller.
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(Anonymiser, SurnamesComeFromOthersOfTheSameSalutationInRegisterOrder) {
    // Register order is the order of insertion here, not the key's.
    member(5, 1, "Anton", "Amsel");
    member(2, 1, "Bernd", "Buchfink");
    member(9, 2, "Clara", "Clausen");
    member(4, QVariant(), "Dieter", "Dachs");
    // No answers are listed, so each draw gets 0.
    ScriptedRandom random;
    run(random);
    // A takes B's surname; B then draws A's new one, which is his own.
    EXPECT_EQ(surname(5), "Buchfink");
    EXPECT_EQ(surname(2), "Buchfink");
    // Alone in a salutation, or without one: empty.
    EXPECT_EQ(surname(9), "");
    // A null salutation does not fall back to the whole register: Dieter gets an empty surname
    // although three others exist.
    EXPECT_EQ(surname(4), "");
    // Two draws with one candidate each, from Anton and Bernd; Clara and Dieter never reach the
    // source.
    EXPECT_EQ(random.asked, (QList<int>{1, 1}));
}

TEST_F(Anonymiser, AnEmptyRegisterReportsNoRows) {
    ScriptedRandom random;
    int rows = -1;
    bool rowSeen = false;
    run(random, {[&](int n) { rows = n; }, [&](int, const QString&) { rowSeen = true; }});
    // The 0 differs from the starting -1, so the row count is reported even when no row follows.
    EXPECT_EQ(rows, 0);
    EXPECT_FALSE(rowSeen);
}

TEST_F(Anonymiser, AFailingRowLeavesEveryRowAsItWas) {
    member(1, 1, "Anna", "Albrecht");
    member(2, 1, "Berta", "Bauer");
    member(3, 1, "Carl", "Christ");
    // Makes the update of member 2 alone fail, by a division by zero. He is the middle one of
    // three, so there is work before him to be undone.
    conn().execute("create trigger brumlet_fehler for SCHUETZEN before update as begin "
                   "if (new.SCHUETZEN_ID = 2) then new.ORTE_ID = 1 / 0; end");
    // Taken after the trigger is in place and before the run, so that the run is the only thing
    // between the two dumps.
    const QStringList before = dump();
    ScriptedRandom random;
    EXPECT_THROW(run(random), data::DbError);
    // Checked before the second dump, which should read the rolled-back state and not an
    // unfinished transaction.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(dump(), before);
}

TEST_F(Anonymiser, RenamesOverTcpAsEmbedded) {
    const testsupport::TestServer server = testsupport::testServer();
    if (!server.available()) GTEST_SKIP() << "no test server";
    // A name of its own keeps this copy apart from those of other runs on the same server.
    const QString name = testsupport::uniqueName("brumlet");
    const QString onServer = QDir(server.folder).filePath(name);
    ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, onServer));
    // The server opens the file itself, possibly under another account, so everyone gets read and
    // write access.
    QFile::setPermissions(onServer, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther);
    // Replaces the fixture's connection. The helpers all go through conn(), so member(), run() and
    // value() now work over the server unchanged.
    connection = std::make_unique<data::Connection>(server.params(name));
    connection->open();
    // Without this the test could pass on a local connection and say nothing about TCP.
    ASSERT_FALSE(conn().isLocal());
    member(1, 1, "Anna", "Albrecht");
    member(2, 1, "Berta", "Bauer");
    ScriptedRandom random;
    run(random);
    // The same result as embedded: Anna takes "Bauer", and Berta then draws that name back from
    // her.
    EXPECT_EQ(surname(1), "Bauer");
    EXPECT_EQ(surname(2), "Bauer");
    EXPECT_TRUE(value(1, "EMAIL").isNull());
    EXPECT_EQ(value(2, "GEB_DATUM").toDateTime(), QDateTime(QDate(1970, 11, 11), QTime(0, 0)));
    // The connection is closed before the database file is removed from the server's folder.
    connection.reset();
    QFile::remove(onServer);
}
