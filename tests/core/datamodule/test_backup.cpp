/*
 * Exercises the backup of the database to a file by DatenbankSichern, and the backup mode and
 * holder record that go with it. The fixture names this computer "zielpc", so a backup held here
 * can be told from one held elsewhere. Abandoned backups are staged either by a raw BEGIN BACKUP
 * with a hand-written holder record, or by a helper process killed once it has reported that it is
 * ready. The tests then compare the messages shown, the files on disk, the holder record and the
 * state Firebird reports, where 0 is normal and 1 is backup mode.
 */
#include "CoreFixture.h"

#include "core/mainwindow/DatenbankDialoge.h"
#include "core/tools/ToolUnit.h"
#include "core/datamodule/config.h"
#include "core/datamodule/db_config.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

#include "core/datamodule/BackupState.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The tests compare whole message lists with these texts, so they must match what DatenbankSichern
// shows letter for letter.
const QString kDone = QStringLiteral("Die Sicherung der Datenbank wurde erstellt.");
const QString kFailed = QStringLiteral("Die Sicherung der Datenbank war nicht erfolgreich!");
const QString kServer = QStringLiteral("Die Müssen das Backup der Datenbank am Server durchführen!");
} // namespace

class BackupDb : public CoreDb {
protected:
    // Opening the database can already decide whether a recorded backup is still running, and that
    // depends on the computer name, so the name is set before openDm.
    void SetUp() override {
        CoreDb::SetUp();
        platform::setComputerNameForTesting("zielpc");
        openDm();
        ASSERT_TRUE(DM1->Connected());
    }
    // The name was set through a free function and would outlive this fixture, so it is cleared
    // here.
    void TearDown() override {
        platform::setComputerNameForTesting({});
        CoreDb::TearDown();
    }
    int backupState() {
        return DM1->IBODatabase.selectValue("select mon$backup_state from mon$database").toInt();
    }
    // CONTAINING ignores case and finds the text anywhere in the row, so a test needs just one
    // telling word of the message.
    int errorsAbout(const QString& text) {
        return DM1->IBODatabase
            .selectValue("select count(*) from errors where text containing :T", {{"T", text}})
            .toInt();
    }
    // Writes the holder record by hand, as one tab-separated value: computer, process id, "0",
    // start in UTC. MATCHING on pc and var makes a second call replace the record instead of
    // adding another.
    void recordHolder(const QString& pc, qint64 pid, const QDateTime& started) {
        DM1->IBODatabase.execute(
            "update or insert into konfig (pc, var, wert) values ('$$GLOBAL$$', 'SICHERUNG', :W) matching (pc, var)",
            {{"W", QStringList{pc, QString::number(pid), "0", started.toUTC().toString(Qt::ISODate)}.join('\t')}});
    }
};

// The copy opens at once as a database of its own, holds the rows and is
// readable by no one the database file is not readable by.
TEST_F(BackupDb, TheCopyIsADatabaseWithTheFilesPermissions) {
    DM1->IBODatabase.execute("insert into konfig (pc, var, wert) values ('x', 'MARKE', 'Schützenfest')");
    for (mode_t perms : {mode_t(0600), mode_t(0640)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), perms), 0);
        // Base 8 puts the mode into the name, kopie-600.fdb and kopie-640.fdb, so each round has a
        // target of its own.
        const QString target = dir.filePath(QString("kopie-%1.fdb").arg(perms, 0, 8));
        platform::ScriptedMessages msgs;
        ASSERT_TRUE(DatenbankSichern(target));
        EXPECT_EQ(msgs.texts(), QStringList{kDone});
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        // The mask drops the file type bits, which st_mode holds as well.
        EXPECT_EQ(st.st_mode & 0777, perms);
        data::ConnectionParams p;
        p.file = target;
        p.mainDatabase = false;
        data::Connection copy(p);
        ASSERT_NO_THROW(copy.open());
        EXPECT_EQ(copy.selectValue("select wert from konfig where var = 'MARKE'").toString(), "Schützenfest");
        // The copy is made while the source is in backup mode, yet it must carry neither that
        // state nor the holder record, or it would look like a database still being backed up.
        EXPECT_EQ(copy.selectValue("select mon$backup_state from mon$database").toInt(), 0);
        EXPECT_EQ(copy.selectValue("select count(*) from konfig where var = 'SICHERUNG'").toInt(), 0);
    }
    // Temporary copies have names that begin with a dot; without QDir::Hidden the list would be
    // empty even if one were left.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
}

// A backup mode is ended when no running backup holds it.
TEST_F(BackupDb, ABackupModeNobodyHoldsIsEndedARunningOneIsKept) {
    const QDateTime now = platform::now();
    enum Holder { None, OtherPc, OtherPcLongAgo, DeadProcessHere, ThisProcess };
    // On another computer only the age of the record can decide: one hour is kept, one day is
    // ended. On this computer the process decides, so the dead one is ended although its record is
    // brand new.
    const struct { Holder holder; bool kept; } cases[] = {
        {None, false}, {OtherPc, true}, {OtherPcLongAgo, false}, {DeadProcessHere, false}, {ThisProcess, true},
    };
    for (const auto& c : cases) {
        if (c.holder == ThisProcess) {
            backupstate::begin(DM1->IBODatabase); // records this very process
        } else {
            // The bare statement switches the mode on without a record, which is the None case as
            // it stands; the others add theirs below.
            DM1->IBODatabase.execute("ALTER DATABASE BEGIN BACKUP");
            if (c.holder == OtherPc) recordHolder("andere-pc", 4711, now.addSecs(-3600));
            if (c.holder == OtherPcLongAgo) recordHolder("andere-pc", 4711, now.addDays(-1));
            if (c.holder == DeadProcessHere) recordHolder("zielpc", 999999999, now);
        }
        ASSERT_EQ(backupState(), 1);
        const backupstate::RecoveryResult r = backupstate::recover(DM1->IBODatabase);
        EXPECT_EQ(r.result, c.kept ? backupstate::Recovery::HeldByRunning : backupstate::Recovery::Ended)
            << c.holder;
        EXPECT_EQ(backupState(), c.kept ? 1 : 0) << c.holder;
        // A kept mode has to be ended by hand, as the next round starts with its own BEGIN BACKUP.
        // For the ended cases the check below shows that recover removed the record too.
        if (c.kept) backupstate::end(DM1->IBODatabase);
        EXPECT_FALSE(backupstate::holder(DM1->IBODatabase).has_value()) << c.holder;
    }
}

TEST_F(BackupDb, SichernWaitsForABackupRunningOnAnotherComputer) {
    DM1->IBODatabase.execute("ALTER DATABASE BEGIN BACKUP");
    recordHolder("andere-pc", 4711, platform::now());
    DM1->OpenDB(); // not ended: that backup is still copying
    ASSERT_EQ(backupState(), 1);
    platform::ScriptedMessages msgs;
    EXPECT_FALSE(DatenbankSichern(dir.filePath("k.fdb")));
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_TRUE(msgs.texts()[0].startsWith("Die Datenbank wird gerade gesichert: andere-pc")) << msgs.texts()[0].toStdString();
    EXPECT_EQ(backupState(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("k.fdb")));
    backupstate::end(DM1->IBODatabase);
}

// A backup killed between its begin and its end: the next start ends the
// backup mode and says so in ERRORS, and the next backup succeeds.
TEST_F(BackupDb, ABackupKilledBeforeItsEndDoesNotKeepTheDatabaseInBackupMode) {
    DM1->CloseDB(); // the helper derives another lock folder: one process at a time
    QProcess holder;
    // The helper gets the same computer name as this test. Under another name its fresh record
    // would count as a backup running elsewhere and would be kept.
    holder.start(ZELVO_TEST_BACKUP_HOLDER, {file, "zielpc"});
    ASSERT_TRUE(holder.waitForReadyRead(testsupport::kHangLimitMs)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "begun");
    ::kill(pid_t(holder.processId()), SIGKILL);
    // Waiting also reaps the child; until then its process id would still exist as a zombie.
    ASSERT_TRUE(holder.waitForFinished(testsupport::kHangLimitMs));
    {
        // The inner scope keeps the messages of the start apart from those of the backup below:
        // the recovery shows none and only writes to ERRORS.
        platform::ScriptedMessages msgs;
        DM1->OpenDB();
        EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join(" | ").toStdString();
    }
    EXPECT_EQ(backupState(), 0);
    EXPECT_EQ(errorsAbout("Sicherungsmodus"), 1);
    EXPECT_FALSE(backupstate::holder(DM1->IBODatabase).has_value());
    platform::ScriptedMessages msgs;
    EXPECT_TRUE(DatenbankSichern(dir.filePath("danach.fdb")));
    EXPECT_EQ(msgs.texts(), QStringList{kDone});
}

// Each killed backup left its temporary copy, as large as the database; the
// next backup removes those of dead processes and nothing else.
TEST_F(BackupDb, TheNextBackupRemovesTheCopiesOfKilledBackupsOnly) {
    const QString target = dir.filePath("sicherung.fdb");
    // Returns the name the helper uses for its copy. Both sides derive it from the target and the
    // helper's process id, so two helpers with one target still write two files.
    auto startCopy = [&](QProcess& p) {
        p.start(ZELVO_TEST_BACKUP_HOLDER, {"--copy", target});
        EXPECT_TRUE(p.waitForReadyRead(testsupport::kHangLimitMs)) << p.readAllStandardError().toStdString();
        EXPECT_EQ(p.readAllStandardOutput().trimmed(), "copying");
        return backupstate::copyFileName(target, p.processId());
    };
    QProcess killed, running;
    const QString dead = startCopy(killed);
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(testsupport::kHangLimitMs));
    const QString live = startCopy(running);
    ASSERT_TRUE(QFileInfo::exists(dead));
    ASSERT_TRUE(QFileInfo::exists(live));
    // A link of a dead process's name leads nowhere it may delete.
    const QString elsewhere = dir.filePath("woanders.fdb");
    QFile(elsewhere).open(QIODevice::WriteOnly);
    const QString link = dir.filePath(".x.fdb.sicherung-999999999.tmp");
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(link).constData()), 0);

    platform::ScriptedMessages msgs;
    ASSERT_TRUE(DatenbankSichern(target));
    EXPECT_EQ(msgs.texts(), QStringList{kDone});
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(live));
    // isSymLink looks at the link itself, while exists follows it, so the two checks cover the
    // link and the file it points to separately.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    // The running helper waits forever and its copy was rightly spared, so the test has to clear
    // away both.
    running.kill();
    running.waitForFinished(testsupport::kHangLimitMs);
    QFile::remove(live);
}

TEST_F(BackupDb, GoesAheadOnlyOnThisComputer) {
    // An empty server, localhost and this computer's own name count as local, whatever the case of
    // the letters: "ZIELPC" matches the "zielpc" of the fixture.
    const struct { const char* server; bool ok; } cases[] = {
        {"", true}, {"localhost", true}, {"LocalHost", true}, {"ZIELPC", true}, {"srv2", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        DbConfig->SetDatabaseName(c.server, file);
        // A new target for each case keeps an earlier copy from passing for this one; for srv2,
        // kopie5.fdb must not appear at all.
        const QString target = dir.filePath(QString("kopie%1.fdb").arg(++n));
        platform::ScriptedMessages msgs;
        EXPECT_EQ(DatenbankSichern(target), c.ok) << c.server;
        EXPECT_EQ(msgs.texts(), QStringList{c.ok ? kDone : kServer}) << c.server;
        EXPECT_EQ(QFileInfo::exists(target), c.ok) << c.server;
        if (c.ok) {
            EXPECT_EQ(QFileInfo(target).size(), QFileInfo(file).size()) << c.server;
        }
        EXPECT_EQ(backupState(), 0) << c.server;
    }
}

TEST_F(BackupDb, RefusalsAndFailures) {
    platform::ScriptedMessages msgs;
    EXPECT_FALSE(DatenbankSichern("")); // no file chosen: nothing at all
    EXPECT_TRUE(msgs.shown().isEmpty());

    // The configured path leads to no file, so the backup is refused with a hint to the server and
    // not with the general failure text.
    DbConfig->SetDatabaseName("", dir.filePath("anderswo.fdb"));
    EXPECT_FALSE(DatenbankSichern(dir.filePath("k.fdb")));
    EXPECT_EQ(msgs.texts(), QStringList{"Die Datenbank wurde auf diesem Computer nicht gefunden!\r"
                                        "Führen Sie die Sicherung am Server durch."});

    // The messages collect across calls, so the refusal above is cleared before the failure is
    // checked. Here the database exists, but the folder of the target does not.
    msgs.clear();
    DbConfig->SetDatabaseName("", file);
    EXPECT_FALSE(DatenbankSichern(dir.filePath("kein/ordner/k.fdb")));
    EXPECT_EQ(msgs.texts(), QStringList{kFailed});
    EXPECT_EQ(backupState(), 0); // the database is out of backup mode again
}

TEST_F(BackupDb, OptimizeIndexVisitsEveryIndexAndResetsStarts) {
    TZelvoConfig cfg(DM1->IBODatabase);
    // The global points to a local object, so it is reset before the test returns. The checks in
    // between are EXPECTs, which do not leave the function early.
    ZelvoConfig = &cfg;
    cfg.SetStarts(51);
    // rdb$indices also lists the system indexes. The check for more than 50 keeps the comparison
    // from passing on an empty count, and the 51 starts make the reset to 0 visible.
    const int indexes = DM1->IBODatabase.selectValue("select count(*) from rdb$indices").toInt();
    EXPECT_EQ(DM1->OptimizeIndex(), indexes);
    EXPECT_GT(indexes, 50);
    EXPECT_EQ(cfg.GetStarts(), 0);
    ZelvoConfig = nullptr;
}
