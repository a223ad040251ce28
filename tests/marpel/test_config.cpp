/*
 * Checks how Marpel's settings travel between the key-value store and the global cfg_rec.
 * LoadConfig fills the record, putting defaults where a value is absent or unusable, and
 * SaveConfig writes the record back as text. The fixture gives each test an isolated store and a
 * temporary program folder, from which the default database and logo paths are built. Since
 * cfg_rec outlives a test, it is reset before each one.
 */
#include "TestSupport.h"

#include "marpel/config.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include <QFile>
#include <QTemporaryDir>

using marpel::cfg_rec;

namespace {

class MarpelConfig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid());
        platform::setProgramDirForTesting(program.path() + "/");
        cfg_rec = {};
    }
    // Both folders are reset, though one test alone sets the documents folder: TearDown also runs
    // after a failed assertion, so the setting cannot reach the next test.
    void TearDown() override {
        platform::setProgramDirForTesting({});
        platform::setCommonDocumentsDirForTesting({});
    }
    // Each call opens its own handle. QSettings writes pending changes when destroyed, so a
    // temporary or scoped handle has finished before LoadConfig reads.
    std::unique_ptr<QSettings> store() { return platform::openUserKey(marpel::kConfigKey); }

    testsupport::IsolatedSettings settings;
    QTemporaryDir program;
};

} // namespace

TEST_F(MarpelConfig, AnEmptyStoreGivesTheDefaultsAndSaveWritesAllNineAsText) {
    marpel::LoadConfig();
    EXPECT_EQ(cfg_rec.typ, 0);
    EXPECT_EQ(cfg_rec.port, 0);
    EXPECT_TRUE(cfg_rec.vorschau);
    EXPECT_EQ(cfg_rec.winkel_band, 90);
    EXPECT_EQ(cfg_rec.rueckgabe, 0);
    EXPECT_EQ(cfg_rec.verein, "");
    EXPECT_EQ(cfg_rec.server, "");
    EXPECT_EQ(cfg_rec.database, program.path() + "/daten/marpel.fdb");
    EXPECT_EQ(cfg_rec.logo, program.path() + "/Marpel-128.ico");

    ASSERT_TRUE(marpel::SaveConfig());
    auto s = store();
    EXPECT_EQ(s->childKeys().size(), 9);
    EXPECT_EQ(s->value("VORSCHAU").toString(), "1");
    EXPECT_EQ(s->value("WINKEL_BAND").toString(), "90");
    EXPECT_EQ(s->value("TYP").toString(), "0");
    EXPECT_EQ(s->value("DATABASE").toString(), program.path() + "/daten/marpel.fdb");
    EXPECT_EQ(s->value("LOGO").toString(), program.path() + "/Marpel-128.ico");
}

TEST_F(MarpelConfig, TheSharedDocumentsFolderGetsItsSeparator) {
    // Once set, this folder takes the place of the program folder's daten. With or without a
    // trailing slash, the path must contain exactly one.
    for (const QString& folder : {QString("/srv/docs"), QString("/srv/docs/")}) {
        platform::setCommonDocumentsDirForTesting(folder);
        marpel::LoadConfig();
        EXPECT_EQ(cfg_rec.database, "/srv/docs/Gusterau/Marpel/marpel.fdb") << folder.toStdString();
    }
}

TEST_F(MarpelConfig, StoredValuesAndWhatIsNoNumber) {
    // The file has to exist, or LoadConfig would put the default logo in its place; being empty
    // does not matter.
    QFile logo(program.filePath("eigen.png"));
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.close();
    {
        auto s = store();
        s->setValue("TYP", "abc");
        s->setValue("PORT", "3");
        s->setValue("VORSCHAU", "0");
        s->setValue("WINKEL_BAND", "-90");
        s->setValue("RUECKGABE", "");
        s->setValue("DATABASE", "server/3050:c:/x.fdb");
        s->setValue("LOGO", logo.fileName());
        s->setValue("VEREIN", "SV Au");
    }
    marpel::LoadConfig();
    EXPECT_EQ(cfg_rec.typ, 0);
    EXPECT_EQ(cfg_rec.port, 3);
    EXPECT_FALSE(cfg_rec.vorschau);
    EXPECT_EQ(cfg_rec.winkel_band, -90);
    EXPECT_EQ(cfg_rec.rueckgabe, 0);
    EXPECT_EQ(cfg_rec.database, "server/3050:c:/x.fdb");
    EXPECT_EQ(cfg_rec.logo, logo.fileName());
    EXPECT_EQ(cfg_rec.verein, "SV Au");
}

TEST_F(MarpelConfig, ALogoOfADeletedFileIsReplacedAndStoredSo) {
    store()->setValue("LOGO", program.filePath("weg.ico"));
    marpel::LoadConfig();
    EXPECT_EQ(cfg_rec.logo, program.path() + "/Marpel-128.ico");
    // Saving writes the replaced logo too, so the path of the deleted file is gone from the store
    // afterwards.
    ASSERT_TRUE(marpel::SaveConfig());
    EXPECT_EQ(store()->value("LOGO").toString(), program.path() + "/Marpel-128.ico");
}
