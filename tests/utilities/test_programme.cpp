// The three utility windows offscreen: Brumlet's button on the database that
// the location settings name, Harnock and Elbrandt on a private settings
// store, and the messages of a store that cannot be read or written.
#include "CoreFixture.h"
#include "OtherStation.h"

#include "core/datamodule/db_config.h"
#include "core/tools/ToolUnit.h"
#include "marpel/config.h"
#include "platform/Messages.h"
#include "utilities/brumlet/TfrmMain.h"
#include "utilities/elbrandt/TfrmMain.h"
#include "utilities/harnock/TMain.h"
#include "utilities/utilities.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

using platform::MessageKind;

namespace {

// The exact texts a user sees: the first is expected when FreeDbConfig() cannot write the store,
// the second when CreateDbConfig() cannot read it.
const QString kSchreibfehler = "Fehler beim Schreiben der DB-Konfiguration!";
const QString kLesefehler = "Fehler beim Öffnen der DB-Konfiguration!";

// Puts a plain file where the store's folder would be: nothing can be written.
void blockStore(const QString& root, const QString& store) {
    // The folder has to go first: a file cannot be opened for writing under a name that a folder
    // holds.
    QDir(root + "/" + store).removeRecursively();
    QFile f(root + "/" + store);
    // Opening for writing creates the empty file. A failed assertion here leaves only this helper,
    // not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class BrumletWindow : public CoreDb {
protected:
    // A test may end without FreeDbConfig(), so the global object is deleted and set to null here,
    // before the base takes down its part. Deleting null does nothing, so a test that never made
    // the object passes through as well.
    void TearDown() override {
        delete DbConfig;
        DbConfig = nullptr;
        CoreDb::TearDown();
    }
    // EMAIL is filled so that a renamed row can be told from an untouched one: the run clears it.
    // Members need the same anrede to be able to take each other's surname.
    void addMember(int id, int anrede, const QString& zuname) {
        withConnection([&](data::Connection& c) {
            testsupport::insertRow(c, "SCHUETZEN",
                                   {{"SCHUETZEN_ID", id},
                                    {"ANREDE_ID", anrede},
                                    {"VORNAME", "Vorname"},
                                    {"ZUNAME", zuname},
                                    {"EMAIL", "x@y.de"},
                                    {"GEB_DATUM", QDateTime(QDate(1970, 5, 3), QTime(0, 0))}});
        });
    }
    QVariant read(const QString& sql) {
        QVariant v;
        withConnection([&](data::Connection& c) { v = c.selectValue(sql); });
        return v;
    }
};

} // namespace

// Goes the whole way from the click to the rows in the database: the window must be back in its
// resting state, exactly one message shown, and both rows changed.
TEST_F(BrumletWindow, TheButtonRenamesTheRegisterAndSaysFertig) {
    addMember(1, 1, "Albrecht");
    addMember(2, 1, "Bauer");
    ASSERT_TRUE(CreateDbConfig());
    platform::ScriptedMessages messages;
    {
        // The block destroys the window before the database is read and before FreeDbConfig()
        // runs, as at the end of the program.
        brumlet::TfrmMain w;
        w.show();
        EXPECT_EQ(w.windowTitle(), "Brumlet");
        EXPECT_EQ(w.ButtonMITGLIEDER_UMBENENNEN->text(), "Mitglieder umbenennen (Datenschutz)");
        EXPECT_EQ(w.minimumSize(), w.maximumSize());
        // Always answering 0 makes the draw repeatable: it means the first choice among the other
        // members of the salutation.
        w.SetRandomSourceForTesting([](int) { return 0; });
        w.ButtonMITGLIEDER_UMBENENNEN->click();
        // The maximum keeps the number of rows of the run, here 2, while the gauge, status line,
        // button and cursor must all be reset once the run is over.
        EXPECT_EQ(w.LastMaximum(), 2);
        EXPECT_EQ(w.Gauge->value(), 0);
        EXPECT_EQ(w.statusBar()->currentMessage(), "");
        EXPECT_TRUE(w.ButtonMITGLIEDER_UMBENENNEN->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // An assertion rather than an expectation, because the next lines read element 0.
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.shown()[0].text, "Fertig!");
    // Member 1 takes "Bauer" from member 2. Member 2 then draws from member 1, who is already
    // called "Bauer", so both rows carry that name and the count is 2.
    EXPECT_EQ(read("select count(*) from SCHUETZEN where ZUNAME = 'Bauer' and EMAIL is null").toInt(), 2);
    EXPECT_TRUE(FreeDbConfig());
    // Still the one message from before: ending the configuration added no complaint about
    // writing.
    EXPECT_EQ(messages.shown().size(), 1);
}

TEST_F(BrumletWindow, AnEmptyRegisterGivesFertig) {
    ASSERT_TRUE(CreateDbConfig());
    platform::ScriptedMessages messages;
    brumlet::TfrmMain w;
    w.show();
    w.ButtonMITGLIEDER_UMBENENNEN->click();
    // With no members the run reports 0 rows and still counts as a success, so the closing message
    // comes all the same.
    EXPECT_EQ(w.LastMaximum(), 0);
    EXPECT_EQ(messages.texts(), QStringList{"Fertig!"});
}

TEST_F(BrumletWindow, AnUnreachableDatabaseShowsItsErrorInsteadOfFertig) {
    // Has to come before CreateDbConfig(), which takes over the location that the window later
    // connects to.
    setLocation("", dir.filePath("fehlt/zelvo.fdb"));
    ASSERT_TRUE(CreateDbConfig());
    platform::ScriptedMessages messages;
    brumlet::TfrmMain w;
    w.show();
    w.ButtonMITGLIEDER_UMBENENNEN->click();
    // The wording is left open: the test asks for one box of the error kind that is neither empty
    // nor the success text.
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Error);
    EXPECT_NE(messages.shown()[0].text, "Fertig!");
    EXPECT_FALSE(messages.shown()[0].text.isEmpty());
    // The clean-up must also happen on the way out through an error: connection closed, button
    // usable again, no wait cursor left.
    EXPECT_FALSE(w.IBODatabase.isOpen());
    EXPECT_TRUE(w.ButtonMITGLIEDER_UMBENENNEN->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Another station writes a member while the renaming waits for it: the box
// says so in German, and every member is as it was (or as the other
// station left it).
TEST_F(BrumletWindow, AMemberAnotherStationWritesMeanwhileIsToldInGermanAndNobodyIsRenamed) {
    using testsupport::Meanwhile;
    ASSERT_TRUE(CreateDbConfig());
    for (const Meanwhile m : testsupport::kEveryMeanwhile) {
        SCOPED_TRACE(testsupport::describe(m));
        // Each round starts from the same two members, since the round before may have changed or
        // deleted member 2.
        withConnection([](data::Connection& c) { c.execute("delete from SCHUETZEN"); });
        addMember(1, 1, "Albrecht");
        addMember(2, 1, "Bauer");
        platform::ScriptedMessages messages;
        brumlet::TfrmMain w;
        w.show();
        // Shortens the wait for a locked row, so that the round in which the other station holds
        // on past the time-out ends soon.
        w.IBODatabase.setLockTimeout(testsupport::kShortLockTimeoutSeconds);
        testsupport::OtherStation other(andereStation());
        // Both statements hit member 2 only. Member 1 is touched by nobody but the renaming, so
        // any change left in his row would be a half-done run.
        other.meanwhile(m, {"update SCHUETZEN set EMAIL = 'andere' where SCHUETZEN_ID = 2"},
                        {"delete from SCHUETZEN where SCHUETZEN_ID = 2"});
        w.ButtonMITGLIEDER_UMBENENNEN->click();
        other.finish();
        w.IBODatabase.close();
        // Only the round that runs into the time-out advises trying again at once; in the others
        // the data did change, so the user is asked to check them first.
        EXPECT_EQ(messages.texts(),
                  QStringList{m == Meanwhile::HoldsPastTimeOut
                                  ? QString::fromUtf8("Die Daten werden gerade an einer anderen Station geändert; es "
                                                      "wurde nichts geändert. Bitte versuchen Sie es gleich noch "
                                                      "einmal.")
                                  : QString::fromUtf8("Die Daten wurden inzwischen von einer anderen Station "
                                                      "geändert oder gelöscht; es wurde nichts geändert. Bitte "
                                                      "prüfen Sie sie und versuchen Sie es noch einmal.")});
        // Joins both columns so that one comparison covers surname and address: in SQL a cleared
        // EMAIL would make the whole result null.
        EXPECT_EQ(read("select ZUNAME || EMAIL from SCHUETZEN where SCHUETZEN_ID = 1").toString(), "Albrechtx@y.de");
        // One member is left only where the other station deleted member 2; the renaming itself
        // must never lose a row.
        EXPECT_EQ(read("select count(*) from SCHUETZEN").toInt(), m == Meanwhile::DeletesAndCommits ? 1 : 2);
    }
}

TEST_F(BrumletWindow, AStoreThatCannotBeReadIsReportedAtTheStart) {
    // The store's file is a folder: reading it fails.
    QFile::remove(settings.folder() + "/Zelvo/Zelvo.ini");
    // The path can only become a folder once the file of that name is gone, hence the removal
    // before it.
    ASSERT_TRUE(QDir().mkpath(settings.folder() + "/Zelvo/Zelvo.ini"));
    platform::ScriptedMessages messages;
    // Failure to read is reported through the return value and a message, yet the object exists
    // and holds the default location, so callers can go on using it.
    EXPECT_FALSE(CreateDbConfig());
    ASSERT_NE(DbConfig, nullptr);
    EXPECT_EQ(DbConfig->GetDatabaseFileName(), TDbConfig::DefaultDatabaseFile());
    EXPECT_EQ(messages.texts(), QStringList{kLesefehler});
}

namespace {

// Needs no database: the dialogs only work on the settings store and the program folder, and both
// are private to each test.
class LocationDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid());
        // The folder is handed over with its trailing slash. Default paths such as
        // "/daten/marpel.fdb" are expected below it.
        platform::setProgramDirForTesting(program.path() + "/");
        // A global record that would otherwise carry the values of one test into the next.
        marpel::cfg_rec = {};
    }
    void TearDown() override {
        delete DbConfig;
        DbConfig = nullptr;
        platform::setProgramDirForTesting({});
    }
    QStringList keys(const char* key) { return platform::openUserKey(key)->childKeys(); }
    // A missing value also reads as an empty string, so tests that expect "" add weight by storing
    // another value first or by counting the keys.
    QString stored(const char* key, const QString& name) {
        return platform::openUserKey(key)->value(name).toString();
    }

    testsupport::IsolatedSettings settings;
    QTemporaryDir program;
};

} // namespace

TEST_F(LocationDialogs, HarnockShowsMarpelsDefaultsAndSpeichernWritesAllNine) {
    harnock::TMain w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Main");
    EXPECT_EQ(w.EditSERVER->text(), "");
    EXPECT_EQ(w.FilenameEditDATABASE->text(), program.path() + "/daten/marpel.fdb");
    w.EditSERVER->setText("kasse");
    w.FilenameEditDATABASE->setText("/srv/Marpel Daten/m.fdb");
    w.ButtonSAVE->click();
    EXPECT_FALSE(w.isVisible());
    // The dialog was given two new values, but saving writes the full set. The checks of
    // WINKEL_BAND and LOGO show that untouched settings go out with their defaults.
    EXPECT_EQ(keys(marpel::kConfigKey).size(), 9);
    EXPECT_EQ(stored(marpel::kConfigKey, "SERVER"), "kasse");
    // Taken as typed: no quotes around a path with blanks.
    EXPECT_EQ(stored(marpel::kConfigKey, "DATABASE"), "/srv/Marpel Daten/m.fdb");
    EXPECT_EQ(stored(marpel::kConfigKey, "WINKEL_BAND"), "90");
    EXPECT_EQ(stored(marpel::kConfigKey, "LOGO"), program.path() + "/Marpel-128.ico");
}

TEST_F(LocationDialogs, HarnockAbbruchWritesNothing) {
    // With one value stored beforehand, an unwanted save would show twice: "alt" would change and
    // the single key would become nine.
    platform::openUserKey(marpel::kConfigKey)->setValue("SERVER", "alt");
    harnock::TMain w;
    w.show();
    EXPECT_EQ(w.EditSERVER->text(), "alt");
    w.EditSERVER->setText("neu");
    w.ButtonABBRUCH->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(keys(marpel::kConfigKey), QStringList{"SERVER"});
    EXPECT_EQ(stored(marpel::kConfigKey, "SERVER"), "alt");
}

TEST_F(LocationDialogs, HarnockSaysWhenTheStoreRefusesTheSettings) {
    blockStore(settings.folder(), "Marpel");
    platform::ScriptedMessages messages;
    harnock::TMain w;
    w.show();
    w.ButtonSAVE->click();
    EXPECT_EQ(messages.texts(), QStringList{"Die Einstellungen konnten nicht gespeichert werden!"});
}

TEST_F(LocationDialogs, ElbrandtSpeichernReachesTheStoreWhenTheProgramEnds) {
    {
        // The block finishes with the key before CreateDbConfig() reads the store.
        auto key = platform::openUserKey("Software\\Zelvo");
        key->setValue("SERVER_NAME", "zentrale");
        key->setValue("DATABASE_NAME", "/alt/zelvo.fdb");
    }
    ASSERT_TRUE(CreateDbConfig());
    {
        elbrandt::TfrmMain w;
        w.show();
        EXPECT_EQ(w.windowTitle(), "Zelvo DB Manager - " + GetPCName());
        EXPECT_EQ(w.EditSERVER->text(), "zentrale");
        EXPECT_EQ(w.FilenameEditDATABASE->text(), "/alt/zelvo.fdb");
        EXPECT_EQ(w.FilterIndex(), 1);
        EXPECT_EQ(w.Filters().value(1), "Firebird Database (*.fdb)");
        // Emptying a server name that was "zentrale" checks that a blank entry replaces the old
        // value instead of being skipped.
        w.EditSERVER->setText("");
        w.FilenameEditDATABASE->setText("/d/z.fdb");
        w.ButtonSAVE->click();
        EXPECT_FALSE(w.isVisible());
        // Only the end of the program writes.
        EXPECT_EQ(stored("Software\\Zelvo", "DATABASE_NAME"), "/alt/zelvo.fdb");
    }
    // Plays the end of the program: the values that the button left in DbConfig go to the store
    // now.
    EXPECT_TRUE(FreeDbConfig());
    EXPECT_EQ(stored("Software\\Zelvo", "SERVER_NAME"), "");
    EXPECT_EQ(stored("Software\\Zelvo", "DATABASE_NAME"), "/d/z.fdb");
}

TEST_F(LocationDialogs, ElbrandtAbbruchWritesTheValuesReadWithTheUpdateFlagCleared) {
    {
        auto key = platform::openUserKey("Software\\Zelvo");
        key->setValue("DATABASE_NAME", "/alt/zelvo.fdb");
        // Set to "1" so that the "0" expected at the end can only come from the write.
        key->setValue("UPDATE", "1");
    }
    ASSERT_TRUE(CreateDbConfig());
    {
        elbrandt::TfrmMain w;
        w.show();
        w.FilenameEditDATABASE->setText("/neu/zelvo.fdb");
        w.ButtonABBRUCH->click();
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_TRUE(FreeDbConfig());
    // Two values were stored, three come back: the write adds SERVER_NAME, which was missing, as
    // an empty value.
    EXPECT_EQ(keys("Software\\Zelvo").size(), 3);
    EXPECT_EQ(stored("Software\\Zelvo", "SERVER_NAME"), "");
    // The path typed before the cancel is dropped, and the one read at the start is written back.
    EXPECT_EQ(stored("Software\\Zelvo", "DATABASE_NAME"), "/alt/zelvo.fdb");
    EXPECT_EQ(stored("Software\\Zelvo", "UPDATE"), "0");
}

// Brumlet ends the same way.
TEST_F(LocationDialogs, ElbrandtWithAStoreThatCannotBeWritten) {
    ASSERT_TRUE(CreateDbConfig());
    {
        elbrandt::TfrmMain w;
        w.show();
        EXPECT_EQ(w.FilenameEditDATABASE->text(), TDbConfig::DefaultDatabaseFile());
        w.ButtonSAVE->click();
    }
    // Blocked only now, so that reading at the start succeeds and the write in FreeDbConfig() is
    // the one step that fails.
    blockStore(settings.folder(), "Zelvo");
    platform::ScriptedMessages messages;
    EXPECT_FALSE(FreeDbConfig());
    EXPECT_EQ(messages.texts(), QStringList{kSchreibfehler});
}
