/*
 * Exercises the data module TDM1 on a database file: opening it and clearing old log rows, the
 * single message shown when opening fails, the transaction calls, error records, and what the
 * destructor leaves behind in the settings and on a serial port. Tests prepare the file, the
 * location or the clock first, because openDm() does its work at once, and ScriptedMessages
 * collects what would have been shown. CoreDbServer repeats the opening over TCP and is skipped
 * when its environment variables are not set.
 */
#include "CoreFixture.h"

#include "platform/Clock.h"
#include "platform/Messages.h"

#include <QFileInfo>

using platform::MessageKind;

namespace {
const QString kOpenError = QStringLiteral("Fehler beim Öffnen der Datenbank!");

// The open error: its first line, then server, file and the engine's reason.
bool isOpenError(const platform::ScriptedMessages& msgs, const QString& file) {
    if (msgs.shown().size() != 1) return false;
    const platform::ShownMessage& m = msgs.shown().first();
    const QStringList lines = m.text.split('\n');
    // The size test stands before the indexed lines, and && stops at the first false part, so a
    // shorter message gives false instead of reading past the list. "(lokal)" limits this check to
    // locations without a server name.
    return m.kind == MessageKind::Error && lines.size() >= 5 && lines[0] == kOpenError && lines[1].isEmpty() &&
           lines[2] == "Server: (lokal)" && lines[3] == "Datei: " + file && !lines[4].isEmpty();
}

// Puts one row with the same id and time into both logs, so one loop over the table names can
// check them alike.
void insertLogs(data::Connection& c, int id, const QDateTime& when) {
    c.execute("insert into report_log (report_log_id, datum, bewerb_bezeichnung, unterbewerb_bezeichnung, titel) "
              "values (:ID, :D, 'B', '', 'T')",
              {{"ID", id}, {"D", when}});
    c.execute("insert into schuss_log (schuss_log_id, bewerb_bezeichnung, unterbewerb_bezeichnung, schuetzen_nr, "
              "zuname, vorname, verein_bezeichnung, kurzbez, maximal, differenz, faktor, faktor_disag, "
              "klassen_bezeichnung, datum) values (:ID, 'B', '', 1, 'Z', 'V', 'Verein', 'LG', 1, 1, 1, 1, 'K', :D)",
              {{"ID", id}, {"D", when}});
}
} // namespace

TEST_F(CoreDb, OpenDbClearsLogRowsFromBeforeToday) {
    const QDate today(2026, 3, 14);
    withConnection([&](data::Connection& c) {
        // The three times surround the limit, which is midnight and not 24 hours: 23:59:59 of the
        // day before has to go, 00:00 of today has to stay. Row 3 lies after the clock's 9:00 and
        // stays too.
        insertLogs(c, 1, QDateTime(today.addDays(-1), QTime(23, 59, 59)));
        insertLogs(c, 2, QDateTime(today, QTime(0, 0)));
        insertLogs(c, 3, QDateTime(today, QTime(18, 30)));
    });
    platform::setClockForTesting(QDateTime(today, QTime(9, 0)));
    platform::ScriptedMessages msgs;
    TDM1& dm = openDm();
    // The real clock comes back before the first ASSERT, since a failing ASSERT leaves the test at
    // once and would leave the clock fixed for the tests after it.
    platform::setClockForTesting({});
    ASSERT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join("|").toStdString();
    for (const char* table : {"report_log", "schuss_log"}) {
        const QString t = table;
        const QString id = t + "_id";
        // selectValue gives a null value when no row matches, so this proves that row 1 is the one
        // removed; the count below proves that the other two remain.
        EXPECT_TRUE(dm.IBODatabase.selectValue("select " + id + " from " + t + " where " + id + " = 1").isNull()) << table;
        EXPECT_EQ(dm.IBODatabase.selectValue("select count(*) from " + t).toInt(), 2) << table;
    }
    for (data::Dataset* d : dm.BaseTables()) EXPECT_TRUE(d->Active()) << d->TableName().toStdString();
    EXPECT_EQ(dm.TBew_Art.RecordCount(), 7);
    EXPECT_TRUE(dm.IBODatabase.isLocal());
    EXPECT_EQ(dm.IBODatabase.file(), file);
}

TEST_F(CoreDb, MissingLogTableGivesTheOpenErrorAndNoBaseTable) {
    // The drop is committed on a connection of its own before openDm(), so the module meets a
    // database that opens but lacks a table the clearing of the logs needs.
    withConnection([](data::Connection& c) {
        c.startTransaction();
        c.execute("drop table schuss_log");
        c.commit();
    });
    platform::ScriptedMessages msgs;
    TDM1& dm = openDm();
    EXPECT_TRUE(isOpenError(msgs, file)) << msgs.texts().join("|").toStdString();
    // A failure during opening has to leave none of the base tables active, not just the ones
    // after the failing step.
    for (data::Dataset* d : dm.BaseTables()) EXPECT_FALSE(d->Active()) << d->TableName().toStdString();
}

TEST_F(CoreDb, MissingFileGivesTheOpenError) {
    setLocation("", dir.filePath("gibt-es-nicht.fdb"));
    platform::ScriptedMessages msgs;
    TDM1& dm = openDm();
    EXPECT_TRUE(isOpenError(msgs, dir.filePath("gibt-es-nicht.fdb"))) << msgs.texts().join("|").toStdString();
    // The reason in German, not the engine's words.
    EXPECT_TRUE(msgs.shown().first().text.endsWith("die Datei ist nicht vorhanden oder nicht lesbar."))
        << msgs.texts().join("|").toStdString();
    EXPECT_FALSE(msgs.shown().first().text.contains("I/O error")) << msgs.texts().join("|").toStdString();
    EXPECT_FALSE(dm.Connected());
    // A failed opening must not create the missing file, or the next start would find a database
    // without tables.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gibt-es-nicht.fdb")));
}

TEST_F(CoreDb, TransactionGuards) {
    platform::ScriptedMessages msgs;
    TDM1& dm = openDm();
    dm.Commit();   // none running: harmless
    dm.Rollback(); // likewise
    dm.StartTransaction();
    dm.StartTransaction(); // joins
    dm.IBODatabase.execute("insert into anrede (anrede_id, text, geschlecht) values (77, 'Dr.', 'M')");
    // One Commit ends the transaction although StartTransaction ran twice: the calls are not
    // counted, the second simply joins the first.
    dm.Commit();
    EXPECT_FALSE(dm.IBODatabase.inTransaction());
    EXPECT_EQ(dm.IBODatabase.selectValue("select count(*) from anrede where anrede_id = 77").toInt(), 1);
    dm.StartTransaction();
    dm.IBODatabase.execute("insert into anrede (anrede_id, text, geschlecht) values (78, 'Prof.', 'M')");
    dm.Rollback();
    EXPECT_EQ(dm.IBODatabase.selectValue("select count(*) from anrede where anrede_id = 78").toInt(), 0);
    EXPECT_TRUE(msgs.shown().isEmpty());
}

TEST_F(CoreDb, WriteErrorRecord) {
    platform::ScriptedMessages msgs;
    TDM1& dm = openDm();
    dm.WriteErrorRecord(&dm.TBewerb, std::runtime_error("kaputt"), "TfrmMain.FormShow", "Zelvo");
    EXPECT_TRUE(msgs.shown().isEmpty());
    // Reads the table anew, so Locate searches what was really stored.
    dm.TErrors.Refresh();
    ASSERT_TRUE(dm.TErrors.Locate("PROZEDUR", "TfrmMain.FormShow"));
    EXPECT_EQ(dm.TErrors.FieldByName("TEXT").AsString(), "kaputt");
    // The record carries the table name of the dataset that was passed in, not the member name
    // TBewerb.
    EXPECT_EQ(dm.TErrors.FieldByName("TABELLE").AsString(), "BEWERB");
    EXPECT_EQ(dm.TErrors.FieldByName("PROGRAMM").AsString(), "Zelvo");
    EXPECT_FALSE(dm.IBODatabase.inTransaction());
}

// An error met inside a unit of work is recorded apart from it: the work
// rolled back after the error leaves the record, and the record commits
// nothing of the work; a text wider than its column is cut to it.
TEST_F(CoreDb, AnErrorRecordedInsideAUnitOfWorkOutlivesItsRollbackAndCommitsNothingOfIt) {
    platform::ScriptedMessages msgs;
    TDM1& dm = openDm();
    dm.IBODatabase.execute("delete from errors");
    // Both endings of the caller's work run against the same errors table, which is emptied only
    // before the loop; that is why the count at the end is 1 after the first pass and 2 after the
    // second.
    for (const bool rolledBack : {true, false}) {
        SCOPED_TRACE(rolledBack ? "rolled back" : "committed");
        // Keeps the id free for the insert below, whatever an earlier pass left.
        dm.IBODatabase.execute("delete from anrede where anrede_id = 78");
        dm.StartTransaction();
        dm.IBODatabase.execute("insert into anrede (anrede_id, text, geschlecht) values (78, 'Halb', 'M')");
        // 300 characters go in, and the column holds 240; a record that failed for its length
        // would lose the very error it should keep.
        dm.WriteErrorRecord(&dm.TBewerb, std::runtime_error(std::string(300, 'x')), "Halbe.Arbeit", "Zelvo");
        EXPECT_TRUE(dm.IBODatabase.inTransaction()) << "the caller's unit of work goes on";
        {
            // Another station sees the record at once, and nothing of the work.
            data::Connection other(dm.IBODatabase.params());
            // A second connection sees only what has been committed. It finds the error record but
            // not row 78, so the two must have been written in different transactions.
            other.open();
            EXPECT_EQ(other.selectValue("select count(*) from anrede where anrede_id = 78").toInt(), 0);
            EXPECT_EQ(other.selectValue("select char_length(text) from errors where prozedur = 'Halbe.Arbeit'")
                          .toInt(),
                      240);
        }
        rolledBack ? dm.Rollback() : dm.Commit();
        EXPECT_EQ(dm.IBODatabase.selectValue("select count(*) from anrede where anrede_id = 78").toInt(),
                  rolledBack ? 0 : 1);
        EXPECT_EQ(dm.IBODatabase.selectValue("select count(*) from errors where prozedur = 'Halbe.Arbeit'").toInt(),
                  rolledBack ? 1 : 2);
    }
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join("|").toStdString();
}

TEST_F(CoreDb, DestructionStoresTheLocation) {
    {
        platform::ScriptedMessages msgs;
        openDm();
        delete DM1;
        // Cleared straight after the delete so nothing later, the fixture's tear-down included,
        // meets a dangling pointer.
        DM1 = nullptr;
    }
    auto key = platform::openUserKey("Software\\Zelvo");
    EXPECT_EQ(key->value("DATABASE_NAME").toString(), file);
    EXPECT_EQ(key->value("UPDATE").toString(), "0");
}

// Over TCP to the private server that the test command starts.
class CoreDbServer : public CoreDb {
protected:
    void SetUp() override {
        // Runs first because file and dir, used below, come from it.
        CoreDb::SetUp();
        host = qEnvironmentVariable("ZELVO_TEST_FB_HOST");
        password = qEnvironmentVariable("ZELVO_TEST_FB_PASSWORD");
        serverDir = qEnvironmentVariable("ZELVO_TEST_FB_DIR");
        if (host.isEmpty() || password.isEmpty() || serverDir.isEmpty())
            GTEST_SKIP() << "no test server (the test command starts one)";
        // The last part of the test directory's name becomes the file name, which keeps copies of
        // different runs apart in the shared server directory.
        remoteFile = serverDir + "/" + QFileInfo(dir.path()).fileName() + ".fdb";
        ASSERT_TRUE(QFile::copy(file, remoteFile));
        // The server may run under another user than the test, and it has to read and write the
        // copy itself.
        QFile::setPermissions(remoteFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther);
    }
    void TearDown() override {
        CoreDb::TearDown();
        // TearDown also runs after a skipped SetUp; remoteFile is then still empty and there is
        // nothing to remove.
        if (!remoteFile.isEmpty()) QFile::remove(remoteFile);
    }
    QString host, password, serverDir, remoteFile;
};

TEST_F(CoreDbServer, ServerNameMeansTcp) {
    // "localhost" in any spelling names this computer's server.
    setLocation("LOCALHOST/" + host.section('/', 1), remoteFile);
    setInstallation(platform::installation::DatabasePassword, password);
    platform::ScriptedMessages msgs;
    TDM1& dm = openDm();
    ASSERT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join("|").toStdString();
    EXPECT_FALSE(dm.IBODatabase.isLocal());
    // Asks Firebird how this very connection came in. The name has the IP version at its end, as
    // in TCPv4, so only the first three letters are compared.
    EXPECT_EQ(dm.IBODatabase.selectValue("select mon$remote_protocol from mon$attachments "
                                         "where mon$attachment_id = current_connection")
                  .toString()
                  .left(3),
              "TCP");
    EXPECT_TRUE(dm.TBew_Art.Active());
}

TEST_F(CoreDbServer, WrongPasswordIsTheOpenErrorAndNeverShown) {
    setLocation(host, remoteFile);
    // Built from the right password, so it is certain to differ from it.
    const QString wrong = "falsch-" + password;
    setInstallation(platform::installation::DatabasePassword, wrong);
    platform::ScriptedMessages msgs;
    TDM1& dm = openDm();
    // isOpenError() does not fit here, as it expects a local server; the first line is enough.
    EXPECT_TRUE(msgs.shown().size() == 1 && msgs.shown().first().text.startsWith(kOpenError + "\n"));
    EXPECT_FALSE(dm.Connected());
    for (const auto& m : msgs.shown()) EXPECT_FALSE(m.text.contains(wrong));
}

#include <QSerialPort>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

// A pseudo terminal stands in for the device: the module gets the port side, the test reads from
// the master what was sent. Type 4 expects the goodbye, type 3 expects silence.
TEST_F(CoreDb, ClassicSerialUnitSaysGoodbyeOnlyForItsReader) {
    for (int type : {4, 3}) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        // Both grantpt and unlockpt have to succeed before the other side can be opened by name.
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        auto port = std::make_unique<QSerialPort>(QString::fromLocal8Bit(ptsname(master)));
        ASSERT_TRUE(port->open(QIODevice::ReadWrite));
        platform::ScriptedMessages msgs;
        openDm();
        // Ownership of the port moves to the module, so its destructor is the one that can still
        // write to it.
        DM1->SetCommOld(std::move(port), type);
        delete DM1;
        DM1 = nullptr;
        QByteArray got;
        pollfd p{master, POLLIN, 0};
        // Ends after 200 ms without data, which is also how silence is recognised. Once the port
        // side is closed, poll may report the hang-up instead; read then gives 0 or an error and
        // the break ends the loop.
        while (poll(&p, 1, 200) > 0) {
            char buf[64];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, n);
        }
        ::close(master);
        EXPECT_EQ(got, type == 4 ? QByteArray("EXIT\r") : QByteArray()) << type;
    }
}
