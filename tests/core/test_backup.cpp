/*
 * Runs DatenbankSichern against a test database and checks its return value, its messages, the
 * copied file and that Firebird is out of backup mode afterwards. A copy is made only when the
 * configured server is empty, localhost or this computer's name, whatever the case of the letters.
 * The last test covers index maintenance through DM1.
 */
#include "CoreFixture.h"

#include "core/DatenbankDialoge.h"
#include "core/ToolUnit.h"
#include "core/config.h"
#include "core/db_config.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

#include <QFileInfo>

namespace {
const QString kDone = QStringLiteral("Die Sicherung der Datenbank wurde erstellt.");
const QString kFailed = QStringLiteral("Die Sicherung der Datenbank war nicht erfolgreich!");
const QString kServer = QStringLiteral("Die Müssen das Backup der Datenbank am Server durchführen!");
} // namespace

class BackupDb : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        platform::setComputerNameForTesting("zielpc");
        openDm();
        ASSERT_TRUE(DM1->Connected());
    }
    void TearDown() override {
        platform::setComputerNameForTesting({});
        CoreDb::TearDown();
    }
    int backupState() {
        // 0 is Firebird's normal state; other values mean that a backup is in progress or being
        // merged.
        return DM1->IBODatabase.selectValue("select mon$backup_state from mon$database").toInt();
    }
};

TEST_F(BackupDb, GoesAheadOnlyOnThisComputer) {
    const struct { const char* server; bool ok; } cases[] = {
        {"", true}, {"localhost", true}, {"LocalHost", true}, {"ZIELPC", true}, {"srv2", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Only the configured location changes; DM1 stays connected to the real file, so srv2 is
        // refused for its name alone.
        DbConfig->SetDatabaseName(c.server, file);
        // A new name per case, so a copy from an earlier case cannot pass as this one's.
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

    DbConfig->SetDatabaseName("", dir.filePath("anderswo.fdb"));
    EXPECT_FALSE(DatenbankSichern(dir.filePath("k.fdb")));
    EXPECT_EQ(msgs.texts(), QStringList{"Die Datenbank wurde auf diesem Computer nicht gefunden!\r"
                                        "Führen Sie die Sicherung am Server durch."});

    msgs.clear();
    // Points back to the real database, so that the missing target folder is the only cause of
    // failure.
    DbConfig->SetDatabaseName("", file);
    EXPECT_FALSE(DatenbankSichern(dir.filePath("kein/ordner/k.fdb")));
    EXPECT_EQ(msgs.texts(), QStringList{kFailed});
    EXPECT_EQ(backupState(), 0); // the database is out of backup mode again
}

TEST_F(BackupDb, OptimizeIndexVisitsEveryIndexAndResetsStarts) {
    TZelvoConfig cfg(DM1->IBODatabase);
    ZelvoConfig = &cfg;
    cfg.SetStarts(51);
    const int indexes = DM1->IBODatabase.selectValue("select count(*) from rdb$indices").toInt();
    EXPECT_EQ(DM1->OptimizeIndex(), indexes);
    EXPECT_GT(indexes, 50);
    EXPECT_EQ(cfg.GetStarts(), 0);
    // cfg lives on the stack, so the global must let go of it before the function ends.
    ZelvoConfig = nullptr;
}
