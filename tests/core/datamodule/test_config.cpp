/*
 * Checks TZelvoConfig against the table konfig: the defaults of an empty table, when a setter
 * inserts, updates or leaves a row alone, which settings belong to one computer and which to all,
 * and how the start password is kept. Each test starts with the computer name PC-A, an open DM1
 * and an emptied konfig, then builds its own TZelvoConfig on DM1's connection. Values go in
 * through the setters or through store(), which bypasses the class, and come back through the
 * getters or through stored(), which reads the raw row.
 */
#include "CoreFixture.h"

#include "core/tools/ToolUnit.h"
#include "core/datamodule/config.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "platform/Passwords.h"

class ConfigDb : public CoreDb {
protected:
    // The name is set before any TZelvoConfig exists, because creating one already writes a row
    // for that name. Emptying konfig last lets rows() count from 0.
    void SetUp() override {
        CoreDb::SetUp();
        platform::setComputerNameForTesting("PC-A");
        openDm();
        ASSERT_TRUE(DM1->Connected());
        conn().execute("delete from konfig");
    }
    // The name set for testing lives outside the fixture, so it is withdrawn here and later tests
    // do not run as PC-A or PC-B.
    void TearDown() override {
        platform::setComputerNameForTesting({});
        CoreDb::TearDown();
    }
    data::Connection& conn() { return DM1->IBODatabase; }
    // A missing row gives a null value, which toString() turns into "" just like an empty text;
    // where the difference matters, tests look at rows() as well.
    QVariant stored(const QString& pc, const QString& var) {
        return conn().selectValue("select wert from konfig where pc = :PC and var = :VAR", {{"PC", pc}, {"VAR", var}});
    }
    // Only inserts, never replaces a row, so it is meant for a pair that has none yet.
    void store(const QString& pc, const QString& var, const QString& wert) {
        conn().execute("insert into konfig (pc, var, wert) values (:PC, :VAR, :WERT)",
                       {{"PC", pc}, {"VAR", var}, {"WERT", wert}});
    }
    // Changes with every update of the row, so a skipped update shows.
    QVariant version(const QString& pc, const QString& var) {
        // Firebird's number of the transaction that wrote the current row version. Comparing WERT
        // alone could not show that the same text had been written again.
        return conn().selectValue("select rdb$record_version from konfig where pc = :PC and var = :VAR",
                                  {{"PC", pc}, {"VAR", var}});
    }
    int rows() { return conn().selectValue("select count(*) from konfig").toInt(); }
};

TEST_F(ConfigDb, CreationRecordsTheProgramFolderForThisComputer) {
    TZelvoConfig cfg(conn());
    EXPECT_EQ(stored("PC-A", "ZELVO_PFAD").toString(), GetHomeDir());
    EXPECT_EQ(rows(), 1);
}

TEST_F(ConfigDb, DefaultsOfAnEmptyTable) {
    TZelvoConfig cfg(conn());
    EXPECT_EQ(cfg.GetBewerb(), 90);
    EXPECT_TRUE(cfg.GetVorschau());
    EXPECT_TRUE(cfg.GetTamsorn());
    EXPECT_TRUE(cfg.GetVisualStyles());
    EXPECT_FALSE(cfg.GetUse_Password());
    EXPECT_FALSE(cfg.GetUebersetzen());
    EXPECT_EQ(cfg.GetDatenExportPfad(), GetTempDir());
    EXPECT_EQ(cfg.GetMeyton_Port(), 3306);
    EXPECT_EQ(cfg.GetMeyton_User(), "meyton");
    EXPECT_EQ(cfg.GetMeyton_Password(), "pq7rvz");
    EXPECT_EQ(cfg.GetMeyton_Protokoll(), "mysql-5");
    EXPECT_EQ(cfg.GetMeyton_Startlisten_Sdf(), "//" + cfg.GetMeyton_Server() + "/XML_STARTER");
    EXPECT_EQ(cfg.GetMeyton_Ergebnisse_Sdf(), "//" + cfg.GetMeyton_Server() + "/XML_RESULT");
    EXPECT_EQ(cfg.GetWinkel_Band(), 90);
    EXPECT_EQ(cfg.GetLG_Faktor(), 2);
    EXPECT_EQ(cfg.GetLP_Faktor(), 2);
    EXPECT_EQ(cfg.GetFarbpalette(), "Amethyst Kamri");
    EXPECT_EQ(cfg.GetTyp(), 0);
    EXPECT_EQ(cfg.GetPort(), 0);
    EXPECT_EQ(cfg.GetStarts(), 0);
    EXPECT_EQ(cfg.GetLast_SQL(), 0);
    EXPECT_EQ(cfg.GetVerein(), "");
    EXPECT_EQ(rows(), 1); // reads insert nothing
}

TEST_F(ConfigDb, WritesInsertUpdateOrNothing) {
    TZelvoConfig cfg(conn());
    cfg.SetVorschau(false);
    EXPECT_EQ(stored("PC-A", "VORSCHAU").toString(), "N");
    // One row from the creation of cfg (ZELVO_PFAD) and one for VORSCHAU.
    EXPECT_EQ(rows(), 2);
    const QVariant before = version("PC-A", "VORSCHAU");
    cfg.SetVorschau(false); // equal value: no statement after the read
    EXPECT_EQ(version("PC-A", "VORSCHAU"), before);
    cfg.SetVorschau(true);
    EXPECT_EQ(stored("PC-A", "VORSCHAU").toString(), "J");
    EXPECT_EQ(rows(), 2);

    cfg.SetVerein(""); // nothing stored, nothing to write
    EXPECT_EQ(rows(), 2);
    cfg.SetVerein("SG Ägidius");
    EXPECT_EQ(stored(TZelvoConfig::Global, "VEREIN").toString(), "SG Ägidius");
    cfg.SetVerein(""); // an emptied value reads as the default
    EXPECT_EQ(cfg.GetVerein(), "");
    EXPECT_EQ(stored(TZelvoConfig::Global, "VEREIN").toString(), "");
}

TEST_F(ConfigDb, PerComputerValuesDoNotMix) {
    TZelvoConfig a(conn());
    a.SetVorschau(false);
    a.SetTamsorn(false);
    platform::setComputerNameForTesting("PC-B");
    // The second object is created under the new name and has no VORSCHAU row of its own, so it
    // falls back to the default, true.
    TZelvoConfig b(conn());
    EXPECT_TRUE(b.GetVorschau());
    EXPECT_FALSE(b.GetTamsorn()); // global
    // The object made under PC-A still answers with PC-A's value although the current name is now
    // PC-B.
    EXPECT_FALSE(a.GetVorschau());
}

TEST_F(ConfigDb, StoredTextsThatAreNotValues) {
    TZelvoConfig cfg(conn());
    const QString pc = cfg.pcName();
    store(pc, "VORSCHAU", "j");
    store(pc, "PROTOKOLL", "T");
    store(TZelvoConfig::Global, "TAMSORN", "");
    store(pc, "PORT", "abc");
    store(pc, "TYP", " 3 ");
    // Only the capital J means yes. The default here is true, so false shows that an unknown text
    // is read as no and not as missing.
    EXPECT_FALSE(cfg.GetVorschau());
    EXPECT_FALSE(cfg.GetProtokoll());
    // An empty text does count as missing and gives the default, true.
    EXPECT_TRUE(cfg.GetTamsorn());
    // Text that is no number gives 0, while blanks around a number are ignored: " 3 " reads as 3.
    EXPECT_EQ(cfg.GetPort(), 0);
    EXPECT_EQ(cfg.GetTyp(), 3);
}

TEST_F(ConfigDb, LastSqlNeverFalls) {
    TZelvoConfig cfg(conn());
    cfg.SetLast_SQL(7);
    // 5 is below the stored 7 and is dropped without an error; the later 9 is higher and is taken.
    cfg.SetLast_SQL(5);
    EXPECT_EQ(cfg.GetLast_SQL(), 7);
    cfg.SetLast_SQL(9);
    EXPECT_EQ(cfg.GetLast_SQL(), 9);
}

TEST_F(ConfigDb, StartPasswordIsKeptOnlyAsHash) {
    TZelvoConfig cfg(conn());
    // Nothing stored: the installation's default password.
    EXPECT_TRUE(cfg.CheckPassword("kudrasp"));
    EXPECT_FALSE(cfg.CheckPassword(""));
    cfg.SetPassword("Schießstand");
    const QString row = stored(TZelvoConfig::Global, "PASSWORD").toString();
    EXPECT_FALSE(row.contains("Schießstand"));
    EXPECT_TRUE(cfg.CheckPassword("Schießstand"));
    EXPECT_FALSE(cfg.CheckPassword("schießstand"));
    // Once a password of one's own is stored, the installation's default no longer opens.
    EXPECT_FALSE(cfg.CheckPassword("kudrasp"));
}

TEST_F(ConfigDb, ClearStartPasswordIsHashedAtTheFirstRightCheck) {
    store(TZelvoConfig::Global, "PASSWORD", "alt123");
    TZelvoConfig cfg(conn());
    EXPECT_FALSE(cfg.CheckPassword("alt12"));
    // A wrong attempt must leave the clear text alone; only the right one proves what is to be
    // hashed.
    EXPECT_EQ(stored(TZelvoConfig::Global, "PASSWORD").toString(), "alt123");
    EXPECT_TRUE(cfg.CheckPassword("alt123"));
    EXPECT_NE(stored(TZelvoConfig::Global, "PASSWORD").toString(), "alt123");
    // This second check runs against the hash that the first one stored, so it proves the replaced
    // row still accepts the same password.
    EXPECT_TRUE(cfg.CheckPassword("alt123"));
}

TEST_F(ConfigDb, AnEmptyStartPasswordIsNothingStored) {
    TZelvoConfig cfg(conn());
    cfg.SetPassword("");
    EXPECT_EQ(stored(TZelvoConfig::Global, "PASSWORD").toString(), "");
    // Setting an empty password therefore brings back the default instead of letting everybody in.
    EXPECT_FALSE(cfg.CheckPassword(""));
    EXPECT_TRUE(cfg.CheckPassword("kudrasp"));
    // A hash of the empty text left by an earlier version reads the same way.
    store(TZelvoConfig::Global, "PASSWORD", platform::hashPassword(""));
    EXPECT_FALSE(cfg.CheckPassword(""));
    EXPECT_TRUE(cfg.CheckPassword("kudrasp"));
}

TEST_F(ConfigDb, NoDefaultPasswordWithoutInstallationValue) {
    // Emptied before cfg exists. With neither a stored password nor a default, the check has to
    // refuse rather than treat two empty texts as equal.
    setInstallation(platform::installation::StartPasswordDefault, "");
    TZelvoConfig cfg(conn());
    EXPECT_FALSE(cfg.CheckPassword(""));
    EXPECT_FALSE(cfg.CheckPassword("kudrasp"));
}
