// The update installer on a private database copy, a temporary installation
// holding a program file "zelvo" and an unpacked package beside it.
#include "CoreFixture.h"
#include "Doubles.h"
#include "TestDatabase.h"
#include "TestSupport.h"

#include "core/datamodule/db_config.h"
#include "data/Engine.h"
#include "data/Error.h"
#include "exchange/UpdateTools.h"
#include "installer/Tesquin.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <sys/stat.h>

using platform::MessageKind;
using tesquin::TfrmMain;

namespace {

// Returns bare folder names, not paths, sorted by name. The stamp after "Backup_" runs from year
// to second, so name order is also time order and the last entry is the newest backup.
QStringList backupFolders(const QString& folder) {
    return QDir(folder).entryList({"Backup_*"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Prepares an installation at version 7 and a package at version 8 in the test's folder, with a
// database whose konfig table points at the installation. A test then alters the package, the
// installation or the database, calls run() for the whole update or runScripts() for the SQL part,
// and reads the outcome from the status lines, the recorded boxes, the files and a fresh database
// connection.
class Tesquin : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        platform::setComputerNameForTesting("TESTPC");
        // Both folders keep their trailing slash, because the tests build paths by plain
        // concatenation, as in install + "zelvo". FindInstallation, by contrast, is expected to
        // return its folder without one.
        install = dir.filePath("inst") + "/";
        package = dir.filePath("paket") + "/";
        testsupport::WriteFile(install + "zelvo", "alte zelvo");
        testsupport::WriteFile(install + "a.so", "alte a");
        testsupport::WriteFile(install + "version.txt", "7\n");
        testsupport::WriteFile(package + "zelvo", "neue zelvo");
        testsupport::WriteFile(package + "a.so", "neue a");
        testsupport::WriteFile(package + "x.so", "neue x");
        testsupport::WriteFile(package + "version.txt", "8\n");
        // An entry is a file name, optionally followed by a colon and the subfolder it goes to:
        // "x.so:plugins" lies at the top of the package and ends up as plugins/x.so in the
        // installation.
        testsupport::WriteFile(package + "files.txt", "zelvo\na.so\nx.so:plugins\n");
        // The shared data folder that CSV files of a package are copied to;
        // CopyFailuresRestoreTheInstallation removes it to make that copy fail.
        QDir().mkpath(dir.filePath("daten/Zelvo"));
        platform::setCommonAppDataDirForTesting(dir.filePath("daten"));
        // The path is stored under TESTPC, the computer name set above. A row under another name
        // does not count for this computer, which FindingTheInstallation relies on.
        withConnection([&](data::Connection& c) {
            c.execute("insert into konfig (pc, var, wert) values ('TESTPC', 'ZELVO_PFAD', :W)",
                      {{"W", install}});
            c.execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Nord')");
        });
        // With 7 stored, the next script due is aendern8.sql; the script numbers in the tests
        // below follow from this.
        setLastSql("7");
        window = std::make_unique<TfrmMain>();
        tesquin::TUpdateInstaller& t = window->Installer;
        t.packageFolder = package;
        // No search roots: the installation is found through its konfig row alone unless a test
        // sets roots of its own. The pause of 1 ms keeps the installer's waits short.
        t.searchRoots = {};
        t.pauseMs = 1;
        t.JvLogFile.setFile(dir.filePath("ZelvoUpdate.Log"));
    }
    void TearDown() override {
        // The window owns the installer and with it a database object, so it goes before the
        // server's copy is deleted and before the base class takes down what it set up.
        window.reset();
        if (!onServer.isEmpty()) QFile::remove(onServer);
        platform::setCommonAppDataDirForTesting({});
        platform::setComputerNameForTesting({});
        CoreDb::TearDown();
    }

    // The database as the installer reaches it: the local file or its copy on the test server.
    data::ConnectionParams dbParams() const {
        if (!onServer.isEmpty()) return serverParams;
        data::ConnectionParams p;
        p.file = file;
        return p;
    }
    // Opens a connection for this one piece of work and closes it again, so the fixture itself
    // holds none while the installer runs. A connection left open would keep the installer from
    // putting the database back, as TheDatabaseIsNotPutBackWhileAnotherProgramUsesIt shows.
    void withConnection(const std::function<void(data::Connection&)>& work) {
        data::Connection c(dbParams());
        c.open();
        work(c);
        c.close();
    }
    // Points the location settings (and the window's copy of them) at another database.
    void locate(const QString& server, const QString& path) {
        setLocation(server, path);
        DbConfig->SetDatabaseName(server, path);
    }
    // Moves the prepared database onto the test server, where no file copy of it can be taken.
    bool moveDatabaseToServer() {
        // Returns false when there is no test server or the copy fails, and the caller then skips
        // the test. To be called before dbParams() is used for a longer-lived connection, since
        // from here on dbParams() names the server's copy instead of the local file.
        const testsupport::TestServer server = testsupport::testServer();
        if (!server.available()) return false;
        const QString name = testsupport::uniqueName("tesquin");
        // Set before the copy is tried, so that TearDown also removes what a failed copy may have
        // left.
        onServer = QDir(server.folder).filePath(name);
        if (!QFile::copy(file, onServer)) return false;
        // The server's own process opens this file, possibly under another account than the
        // test's, so reading and writing are granted to everyone.
        QFile::setPermissions(onServer, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther);
        serverParams = server.params(name);
        locate(serverParams.host, serverParams.file);
        setInstallation(platform::installation::DatabasePassword, server.password);
        return true;
    }

    // Replaces the stored number. The old row is deleted first, whatever computer it was stored
    // for, so there are no duplicates; a null value stops there and leaves a database without a
    // LAST_SQL row.
    void setLastSql(const QVariant& value) {
        withConnection([&](data::Connection& c) {
            c.execute("delete from konfig where var = 'LAST_SQL'");
            if (!value.isNull())
                c.execute("insert into konfig (pc, var, wert) values ('$$GLOBAL$$', 'LAST_SQL', :W)",
                          {{"W", value.toString()}});
        });
    }
    // A missing row gives a null QVariant, a stored number its text. Expectations therefore
    // compare with "9", not 9, and can tell "no row" from "0".
    QVariant lastSql() {
        QVariant v;
        withConnection([&](data::Connection& c) {
            v = c.selectValue("select wert from konfig where var = 'LAST_SQL' and pc = '$$GLOBAL$$'");
        });
        return v.isNull() ? QVariant() : QVariant(v.toString());
    }
    // Asks the system tables over a new connection, so a table shows up as soon as its creation is
    // committed. Unquoted names are stored in upper case there: pass "T9", not "t9".
    bool hasRelation(const QString& name) {
        bool found = false;
        withConnection([&](data::Connection& c) {
            found = c.selectValue("select count(*) from rdb$relations where rdb$relation_name = :N",
                                  {{"N", name}})
                        .toInt() > 0;
        });
        return found;
    }
    bool hasColumn(const QString& table, const QString& column) {
        bool found = false;
        withConnection([&](data::Connection& c) {
            found = c.selectValue("select count(*) from rdb$relation_fields where rdb$relation_name = :T and "
                                  "rdb$field_name = :C",
                                  {{"T", table}, {"C", column}})
                        .toInt() > 0;
        });
        return found;
    }
    // A change script of the package ("SQL"), copied into the installation by the run.
    void packageScript(int n, const QByteArray& text) {
        testsupport::WriteFile(package + "SQL/aendern" + QByteArray::number(n) + ".sql", text);
    }
    // A change script already in the installation (for the script run alone).
    void installedScript(int n, const QByteArray& text) {
        // The folder is "Sql" here but "SQL" in the package. On a case-sensitive file system these
        // are different names, so the two helpers cannot be swapped.
        testsupport::WriteFile(install + "Sql/aendern" + QByteArray::number(n) + ".sql", text);
    }
    // The program's own change scripts, as an update package brings them; returns their number.
    int packageTheProgramsScripts() {
        const QStringList scripts = QDir(ZELVO_CHANGE_SCRIPTS).entryList({"aendern*.sql"}, QDir::Files);
        for (const QString& name : scripts)
            testsupport::WriteFile(package + "SQL/" + name,
                                   testsupport::ReadFile(QString(ZELVO_CHANGE_SCRIPTS) + "/" + name));
        // The count also serves as the highest script number, which holds as long as the scripts
        // are numbered from 1 without a gap; the callers compare LAST_SQL with it.
        return int(scripts.size());
    }
    // The table's name carries the script's number, so hasRelation("T9") answers whether script 9
    // ran.
    static QByteArray createTable(int n) {
        return "CREATE TABLE T" + QByteArray::number(n) + " (ID INTEGER);\n";
    }

    bool run() { return window->Installer.InstallUpdate(); }
    // The script run alone, on an open database.
    bool runScripts() {
        // No files are copied and no backup is taken on this path, so a failed script leaves its
        // committed part in the database, where run() would put the old database back. The
        // database is closed after a failure too, so that the next call can open it again.
        window->Installer.OpenDatabase();
        const bool ok = window->Installer.RunSqlScripts(install);
        window->Installer.CloseDatabase();
        return ok;
    }
    // The status lines in the order they were shown, oldest first. They pile up over several runs
    // in one test, so a test that looks for the lines of one round clears the list box beforehand.
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < window->ListBoxSTATUS->count(); ++i)
            out << window->ListBoxSTATUS->item(i)->text();
        return out;
    }

    // Records the boxes the installer shows; shown() gives them in order, so index 0 is the first
    // box of the run.
    platform::ScriptedMessages messages;
    QString install, package;
    std::unique_ptr<TfrmMain> window;
    // Path of the database copy on the test server, empty while the local file is in use.
    // dbParams() and TearDown decide by it; serverParams has meaning only once the move has
    // succeeded.
    QString onServer;
    data::ConnectionParams serverParams;
};

// Script 8: a new column filled by an UPDATE, a ";" inside a string, both
// comment forms and a trigger whose body holds ";" under another terminator.
constexpr const char* kScriptEight = R"(/* Kurzname der Vereine; neu */
ALTER TABLE VEREINE ADD KURZ VARCHAR(20);
-- füllen; alle Zeilen
UPDATE VEREINE SET KURZ = 'k;' || BEZEICHNUNG;
SET TERM ^ ;
CREATE TRIGGER VEREINE_KURZ FOR VEREINE BEFORE INSERT AS
BEGIN
  IF (NEW.KURZ IS NULL) THEN NEW.KURZ = 'x;y';
END^
SET TERM ; ^
INSERT INTO VEREINE (VEREIN_ID, BEZEICHNUNG) VALUES (2, 'SV Süd');
)";

TEST_F(Tesquin, ASuccessfulRunInstallsThePackageAndRunsTheNewScripts) {
    // An old log entry, so that the check of the first entry below proves the log was emptied and
    // not appended to.
    testsupport::WriteFile(dir.filePath("ZelvoUpdate.Log"), "alter Eintrag\n");
    // Three old backups and the one this run makes are four; the clean-up has to bring them down
    // to two.
    for (const char* old : {"Backup_20240101_100000", "Backup_20250101_100000", "Backup_20260101_100000"})
        QDir().mkpath(install + old);
    packageScript(8, kScriptEight);
    packageScript(9, createTable(9));
    // Script 3 lies below LAST_SQL 7 and is not in the package. It must be gone afterwards, which
    // shows that scripts of the installation are replaced and not merged with the package's.
    testsupport::WriteFile(install + "Sql/aendern3.sql", "alt");

    EXPECT_TRUE(run());

    const QStringList l = lines();
    EXPECT_EQ(l.first(), "Überprüfe Installation ...");
    EXPECT_TRUE(l.contains("Installiere nach: " + install));
    EXPECT_TRUE(l.contains("Erzeuge Verzeichnis: " + install + "plugins"));
    EXPECT_TRUE(l.contains("LastSQL = 7"));
    EXPECT_TRUE(l.contains("Setze LastSQL auf 9"));
    EXPECT_EQ(l.last(), "Das Update wurde erfolgreich installiert ...");
    EXPECT_EQ(window->ListBoxSTATUS->currentRow(), window->ListBoxSTATUS->count() - 1);
    EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "neue zelvo");
    EXPECT_EQ(testsupport::ReadFile(install + "a.so"), "neue a");
    EXPECT_EQ(testsupport::ReadFile(install + "plugins/x.so"), "neue x");
    EXPECT_EQ(testsupport::ReadFile(install + "version.txt"), "8\n");
    EXPECT_FALSE(QFileInfo::exists(install + "Sql/aendern3.sql")); // the old scripts went
    EXPECT_TRUE(QFileInfo::exists(install + "Sql/aendern9.sql"));

    EXPECT_EQ(lastSql(), "9");
    EXPECT_TRUE(hasRelation("T9"));
    withConnection([&](data::Connection& c) {
        // 'k;' joined to 'SV Nord' gives "k;SV Nord". Splitting the script at the ";" inside the
        // string would have broken this UPDATE.
        EXPECT_EQ(c.selectValue("select kurz from vereine where verein_id = 1").toString(), "k;SV Nord");
        // The script inserts club 2 without a KURZ after creating the trigger, so the value "x;y"
        // can come from the trigger alone. That needs SET TERM to be followed, since the trigger's
        // body contains ";" itself.
        EXPECT_EQ(c.selectValue("select kurz from vereine where verein_id = 2").toString(), "x;y");
    });
    EXPECT_TRUE(messages.contains(MessageKind::Information, "Datenbank Update OK"));
    EXPECT_EQ(window->windowTitle(), "Datenbank Update OK");

    // The two newest backups remain, the new one among them.
    const QStringList backups = backupFolders(install);
    ASSERT_EQ(backups.size(), 2);
    EXPECT_EQ(backups[0], "Backup_20260101_100000");
    // The backup holds the old program file, so it was taken before the package was copied over
    // the installation.
    EXPECT_EQ(testsupport::ReadFile(install + backups[1] + "/zelvo"), "alte zelvo");

    // The log was emptied; its entries carry time, source, severity and text.
    const QList<exchange::UpdateLog::Entry> log = window->Installer.JvLogFile.entries();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first().text, "Überprüfe Installation ...");
    // The source of an entry follows the window's title: "Zelvo Update" at the start, and the
    // result text once the scripts are through, as the last entry shows.
    EXPECT_EQ(log.first().source, "Zelvo Update");
    EXPECT_EQ(log.first().severity, 2);
    EXPECT_TRUE(log.first().time.isValid());
    EXPECT_EQ(log.last().source, "Datenbank Update OK");
    EXPECT_TRUE(window->ButtonABBRUCH->isEnabled());
    EXPECT_TRUE(window->ButtonSHOWLOG->isEnabled());
    // A database still open after the run would get in the way of the next one and of the test's
    // own clean-up.
    EXPECT_FALSE(window->Installer.IBODatabase.isOpen());
}

// Script 8 succeeds, script 9 fails at its second statement and script 10 must not be reached. The
// box is written while LAST_SQL stands at 8; afterwards the database copy is put back and the
// number is 7 again, which is why the test expects both values.
TEST_F(Tesquin, AFailingScriptRestoresTheFilesAndTheDatabase) {
    packageScript(8, kScriptEight);
    packageScript(9, "CREATE TABLE T9 (ID INTEGER);\nINSERT INTO GIBTSNICHT VALUES (1);\n");
    packageScript(10, createTable(10));

    EXPECT_FALSE(run());

    // The script's own box: message, the engine's text for the SQL code, statement.
    ASSERT_GE(messages.shown().size(), 3);
    const QString box = messages.shown()[0].text;
    // A box about a failed statement has three parts separated by two carriage returns: the
    // message for the user, the text for the SQL code, and the statement itself.
    const QStringList parts = box.split("\r\r");
    ASSERT_EQ(parts.size(), 3) << box.toStdString();
    EXPECT_TRUE(parts[0].startsWith("Fehler: Das Änderungsskript aendern9.sql konnte nicht ausgeführt werden: "))
        << box.toStdString();
    EXPECT_TRUE(parts[0].endsWith("die Datenbank bleibt beim Stand von LastSQL 8.")) << box.toStdString();
    // The engine's own text is in the log, not in the box.
    EXPECT_FALSE(parts[0].contains("GIBTSNICHT")) << box.toStdString();
    const QList<exchange::UpdateLog::Entry> log = window->Installer.JvLogFile.entries();
    // The engine's text is logged with severity 0, while an ordinary status line carries 2, as the
    // test of the successful run shows.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const exchange::UpdateLog::Entry& e) {
        return e.text.startsWith("aendern9.sql: ") && e.text.contains("GIBTSNICHT") && e.severity == 0;
    }));
    EXPECT_EQ(parts[1], "SQL: " + data::sqlCodeText(-204));
    // Guards the comparison above: if the code had no text, "SQL: " followed by nothing would
    // match and prove little.
    EXPECT_NE(data::sqlCodeText(-204), "");
    EXPECT_EQ(parts[2], "Statement: INSERT INTO GIBTSNICHT VALUES (1)");
    EXPECT_EQ(messages.shown()[1].text, "Fehler beim Update der Datenbank!");
    EXPECT_EQ(messages.shown().last().text, "Beim Update ist ein Fehler aufgetreten!");
    EXPECT_TRUE(lines().contains(box));
    EXPECT_EQ(window->windowTitle(), "Fehler beim Update der Datenbank!");
    EXPECT_EQ(window->Installer.JvLogFile.entries().last().source, "Fehler beim Update der Datenbank!");

    // Files and database are the backup's.
    EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "alte zelvo");
    EXPECT_EQ(testsupport::ReadFile(install + "a.so"), "alte a");
    // The file was new in this package, so the backup has no copy of it. Restoring means deleting
    // it, not just copying the old files back.
    EXPECT_FALSE(QFileInfo::exists(install + "plugins/x.so"));
    EXPECT_EQ(testsupport::ReadFile(install + "version.txt"), "7\n");
    EXPECT_EQ(lastSql(), "7");
    EXPECT_FALSE(hasColumn("VEREINE", "KURZ"));
    // The copy put back was taken before script 8 began, so neither the column of script 8 nor a
    // table of script 9 may remain, committed or not.
    EXPECT_FALSE(hasRelation("T9"));
    EXPECT_FALSE(hasRelation("T10"));
    EXPECT_EQ(backupFolders(install).size(), 1); // no clean-up after a failure
    EXPECT_TRUE(window->ButtonABBRUCH->isEnabled());
}

// A run killed inside its second of three scripts, after that script's
// table was committed and before its LAST_SQL was, on a local database (the
// next run puts the killed run's database copy back) and on one of a server
// (no copy: the next run goes on after the committed part). Either way the
// next run installs everything, each change once.
class TesquinKilled : public Tesquin, public ::testing::WithParamInterface<bool> {};

// The test stops the helper at a known point by holding a row that script 9 needs, kills it there,
// checks what it left and then runs the installer in this process. Locally everything is undone
// and scripts 8, 9 and 10 run again; on the server the run resumes at statement 2 of script 9.
TEST_P(TesquinKilled, TheNextRunFinishesWhatTheKilledOneBegan) {
    const bool server = GetParam();
    if (server && !moveDatabaseToServer()) GTEST_SKIP() << "no test server";
    packageScript(8, kScriptEight);
    // The table is committed before the rows that use it; the last statement waits for the row this test holds.
    packageScript(9, "CREATE TABLE T9 (ID INTEGER);\nINSERT INTO T9 VALUES (9);\n"
                     "UPDATE KONFIG SET WERT = 'neun' WHERE VAR = 'SPERRE9';\n");
    packageScript(10, createTable(10));
    withConnection([](data::Connection& c) {
        c.execute("insert into konfig (pc, var, wert) values ('TESTPC', 'SPERRE9', 'frei')");
    });
    // Made after the possible move, so it reaches the same database as the helper. The update
    // stays uncommitted and keeps the row locked; script 9's last statement waits for it, with the
    // helper's lock timeout of 3600 seconds leaving time for the kill.
    data::Connection holder(dbParams());
    holder.open();
    holder.startTransaction();
    holder.execute("update konfig set wert = 'gehalten' where var = 'SPERRE9'");

    QProcess killed;
    killed.setProcessChannelMode(QProcess::MergedChannels);
    // The arguments follow the order the helper reads them in: settings, installation file,
    // package, lock folder, log. Handing over this process's lock folder makes both processes use
    // the same one for the engine's locks.
    killed.start(ZELVO_TEST_TESQUIN_RUN, {platform::userSettingsRoot(), dir.filePath("zelvo-installation.ini"),
                                          package, data::engine::lockFolder(), dir.filePath("killed.log")});
    ASSERT_TRUE(killed.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // Another connection sees T9 only after its commit, so the loop ends when statement 1 is
    // through. It also ends when the helper exits early or after 60 seconds, and the two checks
    // below tell these cases apart.
    while (!hasRelation("T9") && killed.state() == QProcess::Running && clock.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_TRUE(hasRelation("T9")) << killed.readAll().toStdString();
    ASSERT_EQ(killed.state(), QProcess::Running) << killed.readAll().toStdString();
    ASSERT_TRUE(testsupport::killAtRest(killed.processId()));
    ASSERT_TRUE(killed.waitForFinished(60000));
    // Gives the row back with its old value 'frei' so that the next run can update it. The
    // connection must be closed as well, because an open one would stop the local database from
    // being put back.
    holder.rollback();
    holder.close();
    // What the killed run left: the new program, script 8 recorded, script 9's table without its number.
    ASSERT_EQ(lastSql(), "8");
    ASSERT_EQ(testsupport::ReadFile(install + "zelvo"), "neue zelvo");

    EXPECT_TRUE(run()) << lines().join("\n").toStdString();

    const QStringList l = lines();
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const QString& s) {
        return s.startsWith("Ein abgebrochener Update-Lauf wurde gefunden: seine Sicherung");
    })) << l.join("\n").toStdString();
    if (server) {
        // On a server there is no database copy: the files go back, but the database keeps script
        // 8 and the first statement of script 9. LAST_SQL is read as 8 and script 8 is not run
        // again.
        EXPECT_TRUE(l.contains("Die Dateien des abgebrochenen Update-Laufs wurden zurückgenommen; das Update "
                               "beginnt von vorn, die Datenbank ab ihrem Stand."))
            << l.join("\n").toStdString();
        EXPECT_TRUE(l.contains("LastSQL = 8"));
        EXPECT_TRUE(
            l.contains("aendern9.sql wurde in einem abgebrochenen Lauf bis zur Anweisung 1 ausgeführt; es "
                       "wird mit Anweisung 2 fortgesetzt."))
            << l.join("\n").toStdString();
    } else {
        // Locally the copy undoes script 8 and the table T9 as well, so the number read is 7 and
        // the scripts start again from 8.
        EXPECT_TRUE(
            l.contains("Der abgebrochene Update-Lauf wurde zurückgenommen; das Update beginnt von vorn."));
        EXPECT_TRUE(l.contains("LastSQL = 7"));
    }
    EXPECT_EQ(lastSql(), "10");
    EXPECT_TRUE(hasColumn("VEREINE", "KURZ"));
    EXPECT_TRUE(hasRelation("T10"));
    withConnection([&](data::Connection& c) {
        // One row in either case. The killed run's INSERT was not committed, and the next run
        // executes it once, either in the whole script or from statement 2 on.
        EXPECT_EQ(c.selectValue("select count(*) from t9").toInt(), 1);
        EXPECT_EQ(c.selectValue("select count(*) from vereine where verein_id = 2").toInt(), 1);
        EXPECT_EQ(c.selectValue("select kurz from vereine where verein_id = 1").toString(), "k;SV Nord");
        EXPECT_EQ(c.selectValue("select wert from konfig where var = 'SPERRE9'").toString(), "neun");
        // The konfig row LAST_SQL_SCHRITT must not outlive the script it belongs to; once script 9
        // is finished, nothing is left to resume.
        EXPECT_EQ(c.selectValue("select count(*) from konfig where var = 'LAST_SQL_SCHRITT'").toInt(), 0);
    });
    EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "neue zelvo");
    EXPECT_EQ(testsupport::ReadFile(install + "version.txt"), "8\n");
    EXPECT_FALSE(QFileInfo::exists(install + "zelvo-update-unvollstaendig.ini"));
    // The next run's backup holds the installation as it was before either run.
    const QStringList backups = backupFolders(install);
    ASSERT_FALSE(backups.isEmpty());
    // The killed run had already installed "neue zelvo". Finding "alte zelvo" here shows that its
    // files were put back before the new backup was taken.
    EXPECT_EQ(testsupport::ReadFile(install + backups.last() + "/zelvo"), "alte zelvo");
}

INSTANTIATE_TEST_SUITE_P(Database, TesquinKilled, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnTheServer" : "Local");
                         });

// A script that failed after an inner commit goes on after it once mended;
// one whose committed statements changed is refused rather than run twice.
TEST_F(Tesquin, AScriptGoesOnAfterItsCommittedPartOnlyWhenThatPartIsUnchanged) {
    // The first statement is shared by the first and the last form of the script. It must stay the
    // same text, since that decides whether the script may be resumed.
    const QByteArray table = "CREATE TABLE T8 (ID INTEGER);\n";
    // Statement 1 is committed because statement 2 needs the table; statement 3 fails and takes
    // the row of statement 2 with it. LAST_SQL stays at 7 although T8 now exists.
    installedScript(8, table + "INSERT INTO T8 VALUES (1);\nINSERT INTO GIBTSNICHT VALUES (2);\n");
    EXPECT_FALSE(runScripts());
    ASSERT_TRUE(hasRelation("T8"));
    EXPECT_EQ(lastSql(), "7");

    // INTEGER became BIGINT in the statement that is already committed. Resuming would leave a
    // table that does not match the script, and starting over would create T8 twice, so the run
    // has to refuse.
    installedScript(8, "CREATE TABLE T8 (ID BIGINT);\nINSERT INTO T8 VALUES (1);\n");
    window->ListBoxSTATUS->clear();
    EXPECT_FALSE(runScripts());
    EXPECT_EQ(
        lines()
            .filter("Fehler: Das Änderungsskript aendern8.sql konnte nicht ausgeführt werden: aendern8.sql wurde "
                    "in einem abgebrochenen Lauf bis zur Anweisung 1 ausgeführt und ist seither verändert; das "
                    "Skript kann nicht fortgesetzt werden.")
            .size(),
        1)
        << lines().join("\n").toStdString();
    EXPECT_EQ(lastSql(), "7");

    // The committed statement is unchanged and the later ones are mended, so the script resumes at
    // statement 2.
    installedScript(8, table + "INSERT INTO T8 VALUES (1);\nINSERT INTO T8 VALUES (2);\n");
    window->ListBoxSTATUS->clear();
    EXPECT_TRUE(runScripts()) << lines().join("\n").toStdString();
    EXPECT_EQ(lastSql(), "8");
    withConnection([&](data::Connection& c) {
        // The rows 1 and 2. A count of 3 would mean that the first attempt's INSERT had been kept
        // and then repeated.
        EXPECT_EQ(c.selectValue("select count(*) from t8").toInt(), 2);
        EXPECT_EQ(c.selectValue("select count(*) from konfig where var = 'LAST_SQL_SCHRITT'").toInt(), 0);
    });
}

// Killed between deleting the program file and copying the new one: the
// mark still finds the installation, and the files come back before the run.
TEST_F(Tesquin, AMarkOfAKilledRunWithoutScriptsPutsBackTheFilesOnly) {
    packageScript(8, createTable(8));
    const QString backup = install + "Backup_20260101_100000/";
    testsupport::WriteFile(backup + "a.so", "alte a");
    testsupport::WriteFile(backup + "zelvo", "alte zelvo");
    // The state left by the kill: the program file deleted, a.so already new, and plugins/x.so
    // added, which the old installation did not have.
    QFile::remove(install + "zelvo");
    testsupport::WriteFile(install + "a.so", "neue a");
    testsupport::WriteFile(install + "plugins/x.so", "neue x");
    {
        // QSettings writes its file at the latest when it is destroyed; the enclosing block makes
        // sure the mark is on disk before the run looks for it.
        QSettings mark(install + "zelvo-update-unvollstaendig.ini", QSettings::IniFormat);
        mark.setValue("Sicherung", backup);
        mark.setValue("Datenbank", file);
        // Says that the killed run had not reached the scripts, so its files have to be put back
        // but not its database.
        mark.setValue("Skripte", false);
        mark.setValue("Dateien", QStringList{"zelvo", "a.so", "x.so:plugins"});
    }
    QStringList beforeDelete;
    auto show = window->Installer.onStatusLine;
    // Wraps the window's own handler and passes each line on, because lines() reads the list box
    // which that handler fills.
    window->Installer.onStatusLine = [&](const QString& line) {
        // This line is shown just before the program file is deleted for the new installation, so
        // the files read here are those the mark's recovery produced. The final "0" stands for
        // plugins/x.so not existing.
        if (line == "Lösche zelvo - Versuch 0")
            beforeDelete << testsupport::ReadFile(install + "zelvo") << testsupport::ReadFile(install + "a.so")
                         << QString::number(QFileInfo::exists(install + "plugins/x.so"));
        show(line);
    };

    EXPECT_TRUE(run()) << lines().join("\n").toStdString();

    EXPECT_EQ(beforeDelete, (QStringList{"alte zelvo", "alte a", "0"}));
    EXPECT_EQ(lastSql(), "8");
    EXPECT_FALSE(QFileInfo::exists(install + "zelvo-update-unvollstaendig.ini"));
    EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "neue zelvo");
}

TEST_F(Tesquin, TheDatabaseIsNotPutBackWhileAnotherProgramUsesIt) {
    packageScript(8, "ALTER TABLE VEREINE ADD KURZ VARCHAR(20);\nINSERT INTO GIBTSNICHT VALUES (1);\n");
    data::ConnectionParams p;
    p.file = file;
    data::Connection other(p);
    // Stays open for the whole run and plays the other program. The installer must then leave the
    // database file alone, while the program files are still put back.
    other.open();

    EXPECT_FALSE(run());

    other.close();
    const QStringList l = lines();
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const QString& s) {
        return s.startsWith("Die Datenbank wird noch benutzt und wird nicht zurückgeschrieben");
    }));
    EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "alte zelvo");
    const QStringList backups = backupFolders(install);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QFileInfo(install + backups[0] + "/zelvo.fdb").size() > 0); // the copy stays
}

// Each round sets the stored number, the script files and the early index, then compares the
// tables that exist afterwards with the scripts expected to run. The run reports success in all
// rounds, even where no script was due.
TEST_F(Tesquin, ScriptsRunFromTheNumberAfterLastSqlUpToTheFirstGap) {
    struct Case {
        QVariant last;      // the stored LAST_SQL; null: no row
        QList<int> scripts; // script files present
        bool index;         // the index of the early databases exists
        QList<int> ran;     // scripts expected to have run
        QVariant stored;    // LAST_SQL afterwards
        bool okBox;
    };
    // From 7 with scripts 8 and 9 both run; with 9 alone the missing 8 ends the search at once. A
    // stored 500 runs nothing although 501 is there. "abc" and a missing row count as 0, so script
    // 1 is next. A stored 2 counts as 4 when the early index exists, so of 3, 4 and 5 only 5 runs;
    // without the index script 3 does.
    const QList<Case> cases = {
        {"7", {8, 9}, false, {8, 9}, "9", true},  {"7", {9}, false, {}, "7", false},
        {"500", {501}, false, {}, "500", false},  {"abc", {1, 2}, false, {1, 2}, "2", true},
        {"2", {3, 4, 5}, true, {5}, "5", true},   {"2", {3}, false, {3}, "3", true},
        {QVariant(), {1}, false, {1}, "1", true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round);
        // Scripts of the previous round would otherwise fill a gap that this round needs.
        QDir(install + "Sql").removeRecursively();
        // Each round has tables of its own.
        for (int n : c.scripts)
            installedScript(n, "CREATE TABLE R" + QByteArray::number(round) + "_" + QByteArray::number(n) +
                                   " (ID INTEGER);\n");
        // Creates or drops the index only where its state differs from the one wanted, since it
        // may be left over from an earlier round and creating it twice or dropping a missing one
        // is an error.
        withConnection([&](data::Connection& db) {
            const bool has = db.selectValue("select count(*) from rdb$indices "
                                            "where rdb$index_name = 'FESTABZEICHENTEILNEHMER_FK3'")
                                 .toInt() > 0;
            if (has && !c.index) db.execute("drop index festabzeichenteilnehmer_fk3");
            if (!has && c.index)
                db.execute("create index festabzeichenteilnehmer_fk3 on festabzeichenteilnehmer (bewerb_id)");
        });
        setLastSql(c.last);
        messages.clear();
        window->ListBoxSTATUS->clear();

        EXPECT_TRUE(runScripts());

        for (int n : c.scripts)
            EXPECT_EQ(hasRelation(QString("R%1_%2").arg(round).arg(n)), c.ran.contains(n)) << n;
        EXPECT_EQ(lastSql(), c.stored);
        // The box appears in the rounds where at least one script ran and is left out where
        // nothing was due. The recorded boxes are cleared per round for this check.
        EXPECT_EQ(messages.contains(MessageKind::Information, "Datenbank Update OK"), c.okBox);
        if (c.index) {
            EXPECT_TRUE(lines().contains("LastSQL = 4"));
        }
        ++round;
    }
}

// The program's own change scripts, as an update package brings them, on a
// database holding doubles, in the forms such databases have: of the schema
// before the unique keys at LAST_SQL 0, with the index that makes an early
// database count as 4, without a LAST_SQL row; and of the schema with those
// keys but an entry's naming its class and none for team members, as it was
// made (LAST_SQL 1) and as the scripts brought it up (5). A second run
// changes nothing.
struct BeforeUniqueKeys {
    // Becomes the last part of the test's name, so letters and digits only.
    const char* name;
    testsupport::Form form;
    // Null stands for a database without a LAST_SQL row.
    QVariant lastSql;
    bool earlyIndex;
    const char* read; // the status line of the number read
};
// GoogleTest finds this function by the parameter's type and prints the form's name in its
// messages instead of the structure's raw bytes.
void PrintTo(const BeforeUniqueKeys& form, std::ostream* os) {
    *os << form.name;
}
class TesquinOnADatabaseBeforeUniqueKeys : public Tesquin,
                                           public ::testing::WithParamInterface<BeforeUniqueKeys> {};

// The run is judged twice: first that the doubles are resolved and LAST_SQL equals the number of
// scripts, then that a second pass over the scripts leaves the data and the errors table as they
// were.
TEST_P(TesquinOnADatabaseBeforeUniqueKeys, AddsTheKeysAndKeepsWhatUsersEntered) {
    const BeforeUniqueKeys& form = GetParam();
    const int scripts = packageTheProgramsScripts();
    ASSERT_GT(scripts, 0);
    testsupport::PlantedDoubles doubles(form.form);
    withConnection([&](data::Connection& c) {
        // The database is first taken back to the older form and only then given its doubles,
        // because the present schema's unique keys would refuse them.
        if (form.form == testsupport::Form::BeforeUniqueKeys)
            testsupport::makeBeforeUniqueKeys(c, form.lastSql, form.earlyIndex);
        else
            testsupport::makeBeforeOneEntry(c, form.lastSql);
        doubles.plant(c);
    });

    EXPECT_TRUE(run()) << lines().join("\n").toStdString();

    EXPECT_TRUE(lines().contains(form.read)) << lines().join("\n").toStdString();
    EXPECT_EQ(lastSql().toString(), QString::number(scripts));
    // Rows in the errors table after the first run; the second run must not add to them.
    int logged = 0;
    withConnection([&](data::Connection& c) {
        doubles.expectResolved(c);
        logged = c.selectValue("select count(*) from errors").toInt();
    });

    EXPECT_TRUE(runScripts()) << lines().join("\n").toStdString();

    EXPECT_EQ(lastSql().toString(), QString::number(scripts));
    withConnection([&](data::Connection& c) {
        doubles.expectResolved(c);
        EXPECT_EQ(c.selectValue("select count(*) from errors").toInt(), logged);
    });
}

// The last field is the number the installer is expected to work from, not always the stored one:
// 0 with the early index is read as 4, and a missing row as 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, TesquinOnADatabaseBeforeUniqueKeys,
    ::testing::Values(
        BeforeUniqueKeys{"LastSqlZero", testsupport::Form::BeforeUniqueKeys, "0", false, "LastSQL = 0"},
        BeforeUniqueKeys{"EarlyIndex", testsupport::Form::BeforeUniqueKeys, "0", true, "LastSQL = 4"},
        BeforeUniqueKeys{"NoLastSqlRow", testsupport::Form::BeforeUniqueKeys, QVariant(), false,
                         "LastSQL = 0"},
        BeforeUniqueKeys{"EntryKeyWithClassMade", testsupport::Form::BeforeOneEntry, "1", false,
                         "LastSQL = 1"},
        BeforeUniqueKeys{"EntryKeyWithClassBroughtUp", testsupport::Form::BeforeOneEntry, "5", false,
                         "LastSQL = 5"}),
    [](const ::testing::TestParamInfo<BeforeUniqueKeys>& info) { return std::string(info.param.name); });

// Another program holding what the unique keys' script needs: the wait is
// told while it lasts, then the box says why in German and what to do, with
// nothing of the engine's text or the SQL, which go to the log; the script
// is rolled back whole.
class TesquinMeetsAnotherProgram : public Tesquin, public ::testing::WithParamInterface<int> {};

TEST_P(TesquinMeetsAnotherProgram, TheScriptIsRolledBackAndTheUserToldWhatToDo) {
    // The parameter is an index into the table of held things. The test names given at the
    // instantiation below follow that table's order and have to change with it.
    const testsupport::WhatAnotherProgramHolds& held = testsupport::kWhatAnotherProgramHolds[GetParam()];
    ASSERT_GT(packageTheProgramsScripts(), 0);
    testsupport::PlantedDoubles doubles;
    withConnection([&](data::Connection& c) {
        // With 4 stored, aendern5.sql is the first script due, the one named in the expected
        // texts.
        testsupport::makeBeforeUniqueKeys(c, "4", false);
        doubles.plant(c);
    });
    // Two seconds, so that the wait runs out quickly. The same number appears in the expected line
    // as "höchstens 2 Sekunden", so both must be changed together.
    window->Installer.IBODatabase.setLockTimeout(2);
    bool ok = true;
    {
        // The block limits how long the other program holds its data: during the whole run, but no
        // longer when the database is examined afterwards.
        testsupport::AnotherProgram other(ZELVO_TEST_HOLD, file, held.statement, data::engine::lockFolder());
        ASSERT_TRUE(other.holding()) << other.errors().toStdString();
        ok = run();
    }

    EXPECT_FALSE(ok);
    const QString why =
        "Fehler: Das Änderungsskript aendern5.sql konnte nicht ausgeführt werden: ein anderes Programm benutzt "
        "die Datenbank (Zelvo an diesem oder an einem anderen Arbeitsplatz) und hält Daten, die das Skript ändern "
        "muss. Bitte beenden Sie Zelvo an allen Arbeitsplätzen und starten Sie das Update dann noch einmal. Das "
        "Skript wurde ganz zurückgenommen, von ihm ist nichts gespeichert; die Datenbank bleibt beim Stand von "
        "LastSQL 4.";
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown()[0].text, why);
    const QStringList l = lines();
    const qsizetype waited = l.indexOf("Warte auf ein anderes Programm, das die Datenbank benutzt: aendern5.sql "
                                       "braucht Daten, die es gerade hält (höchstens 2 Sekunden) …");
    EXPECT_GE(waited, 0) << l.join("\n").toStdString();
    // The wait must be announced before the failure is reported; the index of -1 for a missing
    // line is ruled out by the check above.
    EXPECT_GT(l.indexOf(why), waited) << l.join("\n").toStdString();
    // Searched in the status lines without regard to case. "Statement" also rules out the third
    // part of the box shown for other failed statements, and the last entry shows that the number
    // 5 was not about to be stored.
    for (const char* engine : {"deadlock", "conflict", "lock time-out", "in use", "EXECUTE", "BLOCK", "Statement",
                               "Setze LastSQL auf 5"})
        EXPECT_TRUE(l.filter(engine, Qt::CaseInsensitive).isEmpty()) << engine;
    const QList<exchange::UpdateLog::Entry> log = window->Installer.JvLogFile.entries();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const exchange::UpdateLog::Entry& e) {
        return e.text.startsWith("aendern5.sql: ") && e.text.contains(held.engineWord);
    })) << held.engineWord;
    EXPECT_EQ(lastSql(), "4");
    withConnection([&](data::Connection& c) { doubles.expectUnchanged(c); });
}

INSTANTIATE_TEST_SUITE_P(Held, TesquinMeetsAnotherProgram, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "ARowTheScriptDeletes" : "AReadOfADroppedIndex");
                         });

// A database a newer program brought above the package's scripts: refused
// with both numbers named, nothing run, the installation put back.
TEST_F(Tesquin, ADatabaseOfANewerProgramIsRefused) {
    const int shipped = packageTheProgramsScripts();
    ASSERT_GT(shipped, 0);
    // Four above the highest script in the package: with 5 scripts the database would stand at 9.
    // The message has to name both numbers.
    const QString newer = QString::number(shipped + 4);
    setLastSql(newer);

    EXPECT_FALSE(run());

    ASSERT_GE(messages.shown().size(), 2);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(
        QString("Fehler: Die Datenbank steht auf LastSQL %1, die mitgelieferten Änderungsskripte reichen nur bis "
                "aendern%2.sql (LastSQL %2): sie wurde von einem neueren Programm auf ihren Stand gebracht")
            .arg(newer)
            .arg(shipped)))
        << messages.shown()[0].text.toStdString();
    EXPECT_EQ(messages.shown()[1].text, "Fehler beim Update der Datenbank!");
    EXPECT_EQ(lastSql(), newer);
    EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "alte zelvo");
}

TEST_F(Tesquin, FindingTheInstallation) {
    // Stored only for another computer: the search finds it below the second root.
    withConnection([&](data::Connection& c) {
        // The row still exists but belongs to another computer, so the installer has to fall back
        // on the search roots.
        c.execute("update konfig set pc = 'ANDERERPC' where var = 'ZELVO_PFAD'");
    });
    const QString first = dir.filePath("wurzel1"), second = dir.filePath("wurzel2");
    QDir().mkpath(first + "/leer");
    testsupport::WriteFile(second + "/programme/zelvo/zelvo", "x");
    // The package below a root brings a program file of that name too: not an installation.
    testsupport::WriteFile(first + "/paket/zelvo", "neu");
    // Moves the package below the first root. Its "zelvo" would be met before the real one under
    // the second root if the package folder were not left out of the search.
    window->Installer.packageFolder = first + "/paket/";
    window->Installer.searchRoots = {first, second};
    window->Installer.OpenDatabase();
    EXPECT_EQ(window->Installer.FindInstallation(), second + "/programme/zelvo");

    // A stored folder without the program file counts as none.
    withConnection([&](data::Connection& c) {
        // The row counts for this computer again but points to an existing, empty folder. The
        // program file has to be there too, so the search still decides.
        c.execute("update konfig set pc = 'TESTPC', wert = :W where var = 'ZELVO_PFAD'",
                  {{"W", first + "/leer/"}});
    });
    EXPECT_EQ(window->Installer.FindInstallation(), second + "/programme/zelvo");
    window->Installer.CloseDatabase();

    // Nothing anywhere: the box and the line, and nothing made.
    window->Installer.searchRoots = {first};
    EXPECT_FALSE(run());
    const QString text = "Update nicht möglich, Zelvo wurde nicht gefunden!";
    EXPECT_TRUE(messages.contains(MessageKind::Error, text));
    EXPECT_TRUE(lines().contains(text));
    EXPECT_TRUE(backupFolders(install).isEmpty());
    EXPECT_TRUE(backupFolders(first + "/leer").isEmpty());
    EXPECT_TRUE(window->ButtonABBRUCH->isEnabled());
}

TEST_F(Tesquin, ADatabaseThatDoesNotOpenIsReportedAndTheRunGoesOn) {
    delete DbConfig;
    setLocation("", dir.filePath("fehlt/zelvo.fdb"));
    // A new object, so that the location just stored is read in place of the one the old object
    // held.
    DbConfig = new TDbConfig;
    // The path row cannot be read without a database, so the installation has to be found by
    // searching. Below this root lie both "inst" and "paket", each with a file "zelvo".
    window->Installer.searchRoots = {dir.path()}; // the package below it is skipped

    EXPECT_FALSE(run());

    const QString text = "Fehler beim öffnen der Datenbank!";
    EXPECT_TRUE(messages.contains(MessageKind::Error, text));
    const QStringList l = lines();
    EXPECT_TRUE(l.contains(text));
    EXPECT_TRUE(l.contains("Installiere nach: " + install));
    // Without a database the scripts cannot run: the files are put back.
    EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "alte zelvo");
    EXPECT_TRUE(messages.contains(MessageKind::Error, "Beim Update ist ein Fehler aufgetreten!"));
}

TEST_F(Tesquin, WaitsWhileTheInstallationsProgramRuns) {
    // The installation's program runs until the test ends it, from within the
    // installer's waits (they process events): the installer may touch the
    // program file only after that.
    QFile::remove(install + "zelvo");
    // A real executable is needed, as the text file from SetUp cannot be started. QFile::copy does
    // not overwrite, hence the removal first.
    ASSERT_TRUE(QFile::copy("/bin/sleep", install + "zelvo"));
    QProcess zelvo;
    zelvo.start(install + "zelvo", {"600"});
    ASSERT_TRUE(zelvo.waitForStarted(testsupport::kHangLimitMs));
    // Makes sure the installer's own way of finding processes sees this one; otherwise the test
    // would pass without any waiting.
    ASSERT_FALSE(exchange::processesIn(install, "zelvo").isEmpty());
    bool ended = false;
    int passes = 0;
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, [&] {
        // The timer fires once per pass of the event loop. Nineteen passes do nothing and the
        // twentieth kills the program, so the installer must have gone on processing events while
        // it waited. The flag keeps the kill from being repeated.
        if (++passes < 20 || ended) return;
        zelvo.kill();
        zelvo.waitForFinished(testsupport::kHangLimitMs);
        ended = true;
    });
    end.start(0);
    // Both start with the failing value, so the test also fails if the line about deleting the
    // program file does not come.
    bool endedAtDelete = false, stillRunningAtDelete = true;
    auto show = window->Installer.onStatusLine;
    window->Installer.onStatusLine = [&](const QString& line) {
        if (line.startsWith("Lösche zelvo - Versuch 0")) {
            endedAtDelete = ended;
            stillRunningAtDelete = !exchange::processesIn(install, "zelvo").isEmpty();
        }
        show(line);
    };

    EXPECT_TRUE(run());

    EXPECT_TRUE(endedAtDelete);
    EXPECT_FALSE(stillRunningAtDelete);
    EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "neue zelvo");
}

TEST_F(Tesquin, CopyFailuresRestoreTheInstallation) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool ok;
    };
    const QString shared = dir.filePath("daten/Zelvo");
    // The first case shows that a CSV file goes to the shared data folder; the others break the
    // copying in different ways. "../a.so" stands for an entry that would climb out of the
    // installation folder.
    const QList<Case> cases = {
        {"a CSV file for the shared data folder",
         [&] { testsupport::WriteFile(package + "Schuetzen.CSV", "a;b\n"); }, true},
        {"a CSV file and no shared data folder",
         [&] {
             testsupport::WriteFile(package + "Schuetzen.csv", "a;b\n");
             QDir(shared).removeRecursively();
         },
         false},
        {"a listed file missing in the package", [&] { QFile::remove(package + "a.so"); }, false},
        {"a files.txt line leaving the installation",
         [&] { testsupport::WriteFile(package + "files.txt", "zelvo\n../a.so\n"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases delete or overwrite these two package files, so their contents are kept and
        // written back at the end of the round.
        const QByteArray files = testsupport::ReadFile(package + "files.txt"),
                         a = testsupport::ReadFile(package + "a.so");
        // Undoes what the previous round left: a removed shared folder, new program files and
        // backups.
        QDir().mkpath(shared);
        testsupport::WriteFile(install + "zelvo", "alte zelvo");
        testsupport::WriteFile(install + "a.so", "alte a");
        for (const QString& b : backupFolders(install))
            QDir(install + b).removeRecursively();
        c.prepare();
        messages.clear();

        EXPECT_EQ(run(), c.ok);

        if (c.ok) {
            EXPECT_EQ(testsupport::ReadFile(shared + "/Schuetzen.CSV"), "a;b\n");
        } else {
            EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "alte zelvo");
            EXPECT_EQ(testsupport::ReadFile(install + "a.so"), "alte a");
            EXPECT_TRUE(messages.contains(MessageKind::Error, "Beim Update ist ein Fehler aufgetreten!"));
        }
        // The cases write the file under two spellings of the extension, which are two files on a
        // case-sensitive file system.
        QFile::remove(package + "Schuetzen.CSV");
        QFile::remove(package + "Schuetzen.csv");
        testsupport::WriteFile(package + "files.txt", files);
        testsupport::WriteFile(package + "a.so", a);
    }
}

// A line that would reach a resource path or, through a link, anything
// outside the installation ends the run before anything is deleted.
TEST_F(Tesquin, FileListLinesThatReachBeyondThePlainFilesAreRefused) {
    const QString outside = dir.filePath("draussen");
    // Stands for a stranger's file outside the installation; its content must be the same after
    // each round.
    testsupport::WriteFile(outside + "/x.so", "fremd");
    struct Case {
        const char* what;
        QByteArray files;
        std::function<void()> prepare;
    };
    // In "x.so::plugins" the first colon ends the file name, which leaves ":plugins" as the
    // folder, and Qt takes paths beginning with a colon for resources. The links lead out of the
    // installation, and opening a pipe could block the run while it waits for the other end.
    const QList<Case> cases = {
        {"a folder that is a resource path", "zelvo\nx.so::plugins\n", [] {}},
        {"a subfolder that is a link",
         "zelvo\nx.so:plugins\n",
         [&] { QFile::link(outside, install + "plugins"); }},
        {"a file that is a link", "zelvo\nx.so\n", [&] { QFile::link(outside + "/x.so", install + "x.so"); }},
        {"a pipe", "zelvo\nx.so\n",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(install + "x.so").constData(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous round's link or pipe. Removing a link leaves its target alone, so
        // the outside file stays.
        QFile::remove(install + "plugins");
        QFile::remove(install + "x.so");
        testsupport::WriteFile(package + "files.txt", c.files);
        c.prepare();
        window->ListBoxSTATUS->clear();

        EXPECT_FALSE(run());

        const QStringList l = lines();
        EXPECT_TRUE(l.filter("Ungültiger Eintrag in der Dateiliste").size() == 1) << l.join("\n").toStdString();
        // No line about deleting or loading: the whole list has to be checked before the first
        // file is touched, even though the valid entry "zelvo" comes first.
        EXPECT_TRUE(l.filter("Lösche").isEmpty());
        EXPECT_TRUE(l.filter("Lade: ").isEmpty());
        EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "alte zelvo");
        EXPECT_EQ(testsupport::ReadFile(outside + "/x.so"), "fremd");
        // Folders of that name on disk (":plugins" alone would name a resource).
        EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/:plugins"));
        EXPECT_FALSE(QFileInfo::exists(install + ":plugins"));
    }
}

// A folder the run would delete in or write to that is a link out of its
// place ends the run before anything changes, with a line naming it.
TEST_F(Tesquin, FoldersThatAreLinksAreRefusedBeforeAnythingChanges) {
    packageScript(8, createTable(8));
    const QString outside = dir.filePath("draussen");
    // Bears the name of a change script, so a clean-up of old scripts that followed the link would
    // delete it.
    testsupport::WriteFile(outside + "/aendern1.sql", "fremd");
    struct Case {
        const char* what;
        QString folder; // made a link to `outside`, or (the database's) to the database's folder
        bool database;
    };
    const QList<Case> cases = {
        {"the installation's Sql", install + "Sql", false},
        {"the database's folder", dir.filePath("datenbank"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the database the link leads to the folder the file already lies in. The path is then
        // valid and opens the same database, and the link is the sole reason to refuse it.
        ASSERT_TRUE(QFile::link(c.database ? dir.path() : outside, c.folder));
        if (c.database) locate("", c.folder + "/zelvo.fdb");
        window->ListBoxSTATUS->clear();

        EXPECT_FALSE(run());

        const QStringList l = lines();
        EXPECT_TRUE(l.contains("Fehler: Das Verzeichnis " + c.folder +
                               " ist eine Verknüpfung; das Update verändert nichts."))
            << l.join("\n").toStdString();
        EXPECT_TRUE(l.filter("Kopiere").isEmpty());
        EXPECT_TRUE(l.filter("Lösche").isEmpty());
        EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "alte zelvo");
        // Not even a backup was begun, so the refusal came ahead of the first change to the
        // installation.
        EXPECT_TRUE(backupFolders(install).isEmpty());
        EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{"aendern1.sql"});
        EXPECT_EQ(testsupport::ReadFile(outside + "/aendern1.sql"), "fremd");
        EXPECT_EQ(lastSql(), "7");
        // Removes the link, not the folder behind it, and points the settings back at the real
        // path so that the next round starts from the usual state.
        QFile::remove(c.folder);
        locate("", file);
    }
}

TEST_F(Tesquin, TheRunStartsOnceAfterShowAndEndsWithTheButtonsEnabled) {
    // Without the file list the run fails early, which keeps this test of the window's behaviour
    // short.
    QFile::remove(package + "files.txt");
    window->Timer->setInterval(20);
    window->show();
    EXPECT_FALSE(window->ButtonABBRUCH->isEnabled());
    window->reject(); // Esc before the end does nothing
    EXPECT_TRUE(window->isVisible());
    QElapsedTimer clock;
    clock.start();
    // The run is started by the window's timer, so events must be processed for it to begin. The
    // enabled button marks its end, and the time limit keeps a run that does not finish from
    // hanging the test.
    while (!window->ButtonABBRUCH->isEnabled() && clock.elapsed() < testsupport::kHangLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window->ButtonABBRUCH->isEnabled());
    EXPECT_TRUE(window->ButtonSHOWLOG->isEnabled());
    const int count = window->ListBoxSTATUS->count();
    const QStringList l = lines();
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const QString& s) {
        return s.startsWith("Fehler: Die Datei") && s.contains("files.txt");
    }));
    EXPECT_TRUE(messages.contains(MessageKind::Error, "Beim Update ist ein Fehler aufgetreten!"));
    EXPECT_EQ(testsupport::ReadFile(install + "zelvo"), "alte zelvo");
    // 100 ms is five times the timer's interval of 20 ms, enough for a timer still running to
    // start a second run and add lines.
    QTest::qWait(100);
    EXPECT_EQ(window->ListBoxSTATUS->count(), count); // no second run
    // The same call that had no effect during the run now closes the window.
    window->reject();
    EXPECT_FALSE(window->isVisible());
}
