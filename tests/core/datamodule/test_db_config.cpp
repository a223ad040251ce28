/*
 * Checks TDbConfig, which holds the database location and an update flag and keeps them under the
 * user key Software\Zelvo. The destructor writes to that key, so each test declares its
 * IsolatedSettings before the TDbConfig and lets it live longer. stored() and store() go past the
 * class to the key itself.
 */
#include "TestSupport.h"

#include "core/tools/ToolUnit.h"
#include "core/datamodule/db_config.h"
#include "platform/Settings.h"

namespace {
QString stored(const char* name) { return platform::openUserKey("Software\\Zelvo")->value(name).toString(); }
void store(const char* name, const QString& v) { platform::openUserKey("Software\\Zelvo")->setValue(name, v); }
} // namespace

TEST(DbConfig, DefaultsWithoutKeyAreWrittenBackOnDestruction) {
    testsupport::IsolatedSettings iso;
    {
        // The inner scope ends cfg while iso still stands, so the values written by the destructor
        // can be read below.
        TDbConfig cfg;
        EXPECT_EQ(cfg.GetServerName(), "");
        EXPECT_EQ(cfg.GetDatabaseFileName(), GetHomeDir() + "daten/zelvo.fdb");
        EXPECT_FALSE(cfg.RunUpdate());
        EXPECT_FALSE(platform::openUserKey("Software\\Zelvo")->contains("UPDATE"));
    }
    EXPECT_EQ(stored("SERVER_NAME"), "");
    EXPECT_EQ(stored("DATABASE_NAME"), GetHomeDir() + "daten/zelvo.fdb");
    EXPECT_EQ(stored("UPDATE"), "0");
}

TEST(DbConfig, StoredUpdateFlagIsNeverActedOn) {
    for (const char* value : {"1", "x", "0"}) {
        testsupport::IsolatedSettings iso;
        store("UPDATE", value);
        {
            TDbConfig cfg;
            // Construction drops even a stored "1".
            EXPECT_FALSE(cfg.RunUpdate()) << value;
            cfg.ReadConfig(); // a plain read does take the stored value
            // Only the exact text "1" counts as set; "x" reads as false.
            EXPECT_EQ(cfg.RunUpdate(), QString(value) == "1") << value;
            cfg.SetUpdate(false);
        }
        EXPECT_EQ(stored("UPDATE"), "0");
    }
}

TEST(DbConfig, SetUpdateWritesAllThreeValuesAtOnce) {
    testsupport::IsolatedSettings iso;
    TDbConfig cfg;
    cfg.SetDatabaseName("srv1", "/data/a.fdb");
    // SetDatabaseName changes the object alone; SetUpdate is what writes.
    EXPECT_FALSE(platform::openUserKey("Software\\Zelvo")->contains("SERVER_NAME"));
    cfg.SetUpdate(true);
    EXPECT_EQ(stored("SERVER_NAME"), "srv1");
    EXPECT_EQ(stored("DATABASE_NAME"), "/data/a.fdb");
    EXPECT_EQ(stored("UPDATE"), "1");
}

TEST(DbConfig, CombinedDatabaseName) {
    testsupport::IsolatedSettings iso;
    TDbConfig cfg;
    cfg.SetDatabaseName("srv1", "/data/a.fdb");
    // Firebird's server:file form; without a server the bare path remains, with no leading colon.
    EXPECT_EQ(cfg.GetDatabaseName(), "srv1:/data/a.fdb");
    cfg.SetDatabaseName("", "/data/a.fdb");
    EXPECT_EQ(cfg.GetDatabaseName(), "/data/a.fdb");
}
