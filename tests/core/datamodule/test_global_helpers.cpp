/*
 * Checks the free helper functions for text, for files in the program folder and for points in the
 * database. The text tests compare plain results, while the ProgramFolder tests point the platform
 * layer at a temporary folder and fill it as each case needs. ScriptedMessages records what would
 * be shown, so a test can tell silence from a report.
 */
#include "CoreFixture.h"

#include "core/datamodule/global_helpers.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

TEST(TextHelpers, BewerbOhneUmlaute) {
    // The first result is exactly 35 characters long, where the text is cut off. Slash and
    // backslash both turn into a hyphen, an umlaut becomes two letters, and ß stays as it is in
    // upper case.
    const struct { const char *in, *out; } cases[] = {
        {"Kreismeisterschaft Luftgewehr/Luftpistole Jugend 2024", "KREISMEISTERSCHAFT LUFTGEWEHR-LUFTP"},
        {"Gäste-Pokal", "GAESTE-POKAL"},
        {"Öl\\Übung ärger", "OEL-UEBUNG AERGER"},
        {"Straße", "STRAßE"},
    };
    for (const auto& c : cases) EXPECT_EQ(BewerbOhneUmlaute(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextHelpers, NamesAndCommas) {
    EXPECT_EQ(NameToNachName("Huber Anna Maria"), "Huber");
    EXPECT_EQ(NameToVorName("Huber Anna Maria"), "Anna Maria");
    EXPECT_EQ(NameToNachName("Huber"), "Huber");
    EXPECT_EQ(NameToVorName("Huber"), "");
    EXPECT_EQ(ReplaceKomma("10.5.3"), "10,5,3");
}

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override { platform::setProgramDirForTesting(dir.path()); }
    // The folder setting outlives the fixture, and QTemporaryDir removes its folder, so the
    // setting is cleared after each test.
    void TearDown() override { platform::setProgramDirForTesting({}); }
    void write(const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QTemporaryDir dir;
};

TEST_F(ProgramFolder, GetVersion) {
    EXPECT_EQ(GetVersion(), 0);
    write("version.txt", "2024a\n");
    // A first line that is not wholly a number counts as 0, not as 2024; lines after the first are
    // ignored.
    EXPECT_EQ(GetVersion(), 0);
    write("version.txt", "20241\nzweite Zeile\n");
    EXPECT_EQ(GetVersion(), 20241);
}

TEST_F(ProgramFolder, ProgramStartsOnlyWhenThereAndSilent) {
    platform::ScriptedMessages msgs;
    EXPECT_FALSE(ProgrammVorhanden("Marpel.exe"));
    RunMarpel(); // missing: nothing, no message
    EXPECT_TRUE(msgs.shown().isEmpty());

    // A stand-in program that leaves a mark in its working folder.
    write("marpel", "#!/bin/sh\ntouch gestartet\n");
    // Without the execute permission the script could not be started.
    QFile::setPermissions(dir.filePath("marpel"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(ProgrammVorhanden("Marpel.exe"));
    RunMarpel();
    // The program runs on its own after RunMarpel returns, so its mark is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath("gestartet")); }, testsupport::kHangLimitMs));
    EXPECT_TRUE(QFile::exists(dir.filePath("gestartet")));
    EXPECT_TRUE(msgs.shown().isEmpty());
}

TEST_F(ProgramFolder, MissingExcelTemplateIsReported) {
    platform::ScriptedMessages msgs;
    LoadExcelVorlage("Zelvo CSV Meisterschaft.xltx");
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].text,
              "Excelvorlage " + QString(dir.path() + "/") + "Zelvo CSV Meisterschaft.xltx nicht gefunden!");
}

TEST_F(CoreDb, GetPunkteAndPunkteWertung) {
    platform::ScriptedMessages msgs;
    TDM1& dm = openDm();
    dm.IBODatabase.execute("insert into punkte (bewerb_id, typ, rang, punkte) values (4, 'E', 1, 10)");
    EXPECT_EQ(GetPunkte(4, 1, "E"), 10);
    EXPECT_EQ(GetPunkte(4, 2, "E"), 0);
    EXPECT_EQ(GetPunkte(4, 1, "M"), 0);
    EXPECT_FALSE(PunkteWertung()); // no competition
}
