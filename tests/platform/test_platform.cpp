/*
 * Checks the layer between the programs and the system: messages, clock, settings, serial port
 * names, folders, processes, password hashes and the installation file. The tests share no
 * fixture, but several replace something that holds for the whole process, such as the clock or a
 * folder. They undo this themselves, either because a helper object goes out of scope or by
 * calling the same setter with an empty value. A test that left this out would change the results
 * of those running after it.
 */
#include "TestSupport.h"

#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Installation.h"
#include "platform/Passwords.h"
#include "platform/Messages.h"
#include "platform/Processes.h"
#include "platform/SerialPorts.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QDir>
#include <QInputDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

using namespace platform;

TEST(Messages, ScriptAnswersQuestionsAndRecordsEverything) {
    ScriptedMessages script;
    // Answers are queued before the questions come and used up one by one.
    script.answer(Answer::Yes);
    EXPECT_TRUE(askYesNo("Möchten Sie Zelvo beenden?"));
    EXPECT_FALSE(askYesNo("Noch einmal?")); // queue empty: No
    showError("Fehler beim Öffnen der Datenbank!");
    // Two questions and one error. The size is asserted because the lines below index the list.
    ASSERT_EQ(script.shown().size(), 3);
    EXPECT_EQ(script.shown()[0].kind, MessageKind::Question);
    EXPECT_EQ(script.shown()[0].text, "Möchten Sie Zelvo beenden?");
    EXPECT_TRUE(script.contains(MessageKind::Error, "Fehler beim Öffnen der Datenbank!"));
    EXPECT_FALSE(script.contains(MessageKind::Information, "Fehler beim Öffnen der Datenbank!"));
}

TEST(Messages, NestedScriptsRestoreThePreviousOne) {
    ScriptedMessages outer;
    {
        ScriptedMessages inner;
        showInformation("innen");
        EXPECT_EQ(inner.shown().size(), 1);
    }
    showInformation("außen");
    ASSERT_EQ(outer.shown().size(), 1);
    EXPECT_EQ(outer.shown()[0].text, "außen");
}

TEST(Messages, TheInputBoxHasGermanButtonsAndGivesTheTypedText) {
    QStringList buttons;
    // The handler is set up first, because inputText blocks until the box is closed.
    testsupport::whenModal<QInputDialog>([&](QInputDialog* box) {
        for (const QPushButton* b : box->findChildren<QPushButton*>()) buttons << b->text();
        EXPECT_EQ(box->windowTitle(), "Serieneingabe");
        EXPECT_EQ(box->textValue(), "0");
        box->setTextValue("57");
        box->accept();
    });
    // The variable goes in as the preset text and comes back with what was typed.
    QString text = "0";
    EXPECT_TRUE(platform::inputText("Serieneingabe", "Summe:", text));
    EXPECT_EQ(text, "57");
    // The order of the buttons depends on the desktop style, so only their texts are compared.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Abbrechen", "OK"}));

    testsupport::whenModal<QInputDialog>([](QInputDialog* box) { box->reject(); });
    EXPECT_FALSE(platform::inputText("Serieneingabe", "Summe:", text));
    // Cancelling leaves the caller's text alone.
    EXPECT_EQ(text, "57");
}

TEST(Clock, CanBeFixedAndReleased) {
    const QDateTime t(QDate(2024, 2, 29), QTime(23, 59));
    setClockForTesting(t);
    EXPECT_EQ(now(), t);
    EXPECT_EQ(today(), QDate(2024, 2, 29));
    // An empty time releases the clock; left fixed, it would hold for the later tests too. Only a
    // lower bound can be checked on the real one.
    setClockForTesting({});
    EXPECT_GE(now().date().year(), 2024);
}

TEST(Settings, KeyPathsMapToStoresAndGroups) {
    testsupport::IsolatedSettings iso;
    openUserKey("Software\\Zelvo")->setValue("SERVER_NAME", "srv1");
    // The part after Software names the store, and what follows it is a group in that store. PORT
    // written in the group must therefore not be seen from the level above.
    openUserKey("Software\\Zelvo\\SchussAnzeige")->setValue("PORT", "63792");
    openUserKey("Software\\Marpel")->setValue("PORT", "2");
    EXPECT_EQ(openUserKey("Software\\Zelvo")->value("SERVER_NAME").toString(), "srv1");
    EXPECT_EQ(openUserKey("Software\\Zelvo\\SchussAnzeige")->value("PORT").toString(), "63792");
    EXPECT_FALSE(openUserKey("Software\\Zelvo")->contains("PORT"));
    EXPECT_EQ(openUserKey("Software\\Marpel")->value("PORT").toString(), "2");
    EXPECT_TRUE(QFileInfo::exists(iso.folder() + "/Zelvo/Zelvo.ini"));
}

TEST(SerialPorts, ComNamesMapToDevicesPerUser) {
    testsupport::IsolatedSettings iso;
    struct Case {
        QString name, device;
    };
    // COMn becomes ttyS(n - 1), so COM12 gives ttyS11, and upper or lower case does not matter.
    // Numbers start at 1, so COM0 has no device. The whole name has to fit: with anything after
    // the number the result is empty.
    const QList<Case> defaults = {{"COM1", "/dev/ttyS0"}, {"com4", "/dev/ttyS3"}, {"COM12", "/dev/ttyS11"},
                                  {"COM0", ""},           {"LPT1", ""},          {"COM1; rm", ""}};
    for (const Case& c : defaults) EXPECT_EQ(serialDevice(c.name), c.device) << c.name.toStdString();
    setSerialDevice("COM2", "/dev/ttyUSB0");
    EXPECT_EQ(serialDevice("COM2"), "/dev/ttyUSB0");
    EXPECT_EQ(serialDevice("COM1"), "/dev/ttyS0");
    // An empty device removes the entry, and COM2 falls back to its default, ttyS1.
    setSerialDevice("COM2", "");
    EXPECT_EQ(serialDevice("COM2"), "/dev/ttyS1");
}

TEST(Folders, TrailingSeparators) {
    // File names are appended directly to the program and temporary folders, so both must end in a
    // separator. The common data folder comes without one, and its callers have to add it.
    EXPECT_TRUE(programDir().endsWith('/'));
    EXPECT_TRUE(QDir(programDir()).exists());
    EXPECT_TRUE(tempDir().endsWith('/'));
    setCommonAppDataDirForTesting("/tmp/x-common");
    EXPECT_EQ(commonAppDataDir(), "/tmp/x-common");
    // Release the override first, so that the next line looks at the real folder.
    setCommonAppDataDirForTesting({});
    EXPECT_FALSE(commonAppDataDir().endsWith('/'));
    EXPECT_EQ(computerName(), computerName().trimmed());
}

TEST(Processes, ProgramNamesMapToExecutables) {
    // The folder and the .exe ending are dropped and the rest becomes lower case; a name already
    // in that form passes unchanged.
    const struct { const char* in; const char* out; } cases[] = {
        {"Zelvo.exe", "zelvo"}, {"MARPEL.EXE", "marpel"}, {"Solvanit.exe", "solvanit"},
        {"/opt/zelvo/Rovendal.exe", "rovendal"}, {"tesquin", "tesquin"}, {"Fenmoor.exe", "fenmoor"},
    };
    for (const auto& c : cases) EXPECT_EQ(executableName(c.in), c.out) << c.in;
}

TEST(Processes, OwnProcessIsListed) {
    // The test program is the one process sure to be running, so it serves as the known entry.
    const qint64 self = QCoreApplication::applicationPid();
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(processExists(exe));
    EXPECT_TRUE(processExists(exe.toUpper() + ".EXE"));
    // Another process may contain the same name and be found first, so only a valid number is
    // expected, not this process's own; -1 means not found.
    EXPECT_GE(processIdContaining(exe), 1);
    EXPECT_EQ(processIdContaining("no-such-program-xyz"), -1);
    bool found = false;
    for (const auto& e : processList()) found = found || e.pid == self;
    EXPECT_TRUE(found);
}

TEST(Passwords, HashesAreSaltedAndVerify) {
    const QString a = hashPassword("kudrasp");
    const QString b = hashPassword("kudrasp");
    // Each hash gets its own salt, so equal passwords give different texts. Hashes can therefore
    // be checked only with verifyPassword, not by comparing them.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains("kudrasp"));
    EXPECT_TRUE(isPasswordHash(a));
    EXPECT_TRUE(verifyPassword("kudrasp", a));
    EXPECT_TRUE(verifyPassword("kudrasp", b));
    EXPECT_FALSE(verifyPassword("Kudrasp", a));
    EXPECT_FALSE(verifyPassword("", a));
    // Each entry breaks the stored form in another way: nothing at all, plain text, a count that
    // is no number, empty salt and key, another method.
    for (const char* bad : {"", "kudrasp", "pbkdf2-sha256$x$a$b", "pbkdf2-sha256$1000$$", "md5$1$aa$bb"}) {
        EXPECT_FALSE(isPasswordHash(bad)) << bad;
        // The same text goes in on both sides, so a fallback to plain comparison would be noticed:
        // a password stored in clear must not verify.
        EXPECT_FALSE(verifyPassword(bad, bad)) << bad;
    }
}

// The stored form with the count written in it; the key is derived with
// derivedWith iterations (equal to the count for a genuine hash).
QString storedHash(const QString& password, int iterations, int derivedWith) {
    // A fixed salt keeps the result the same on every run; the real function picks a new one each
    // time.
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    const QByteArray key =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, derivedWith, 32);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

TEST(Passwords, OnlyIterationCountsNearOursAreAccepted) {
    // The range has to include the count used for new hashes, or these would not verify. The upper
    // end limits how long checking a stored hash can take.
    const int lo = passwordHashIterationsMin(), hi = passwordHashIterationsMax();
    EXPECT_LE(lo, passwordHashIterations());
    EXPECT_GE(hi, passwordHashIterations());
    EXPECT_LE(hi, 4 * passwordHashIterations());
    EXPECT_TRUE(verifyPassword("kudrasp", storedHash("kudrasp", lo, lo)));
    EXPECT_FALSE(verifyPassword("kudrasX", storedHash("kudrasp", lo, lo)));
    // Outside the range a hash is no hash: refused before any derivation.
    for (int iterations : {lo - 1, 1, hi + 1, 10000000}) {
        // Derived with a single iteration to keep the test quick, even for the count of ten
        // million. For the count 1 the key is therefore genuine, and the hash is still refused
        // because of its count alone.
        const QString stored = storedHash("kudrasp", iterations, 1);
        EXPECT_FALSE(isPasswordHash(stored)) << iterations;
        EXPECT_FALSE(verifyPassword("kudrasp", stored)) << iterations;
    }
}

TEST(Passwords, ClearSecretsCompareExactly) {
    // Two empty texts do not match, so a secret that was never set cannot be met by typing
    // nothing. Upper and lower case, a missing letter and an extra letter all count as different.
    const struct { const char* typed; const char* stored; bool same; } cases[] = {
        {"kudrasp", "kudrasp", true}, {"Schießstand", "Schießstand", true}, {"kudrasp", "Kudrasp", false},
        {"kudras", "kudrasp", false},  {"kudraspx", "kudrasp", false},       {"", "", false},
        {"kudrasp", "", false},        {"", "kudrasp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameSecret(QString::fromUtf8(c.typed), QString::fromUtf8(c.stored)), c.same)
            << c.typed << " / " << c.stored;
}

TEST(Installation, ValuesComeFromTheFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("inst.ini");
    setInstallationFileForTesting(file);
    // The file does not exist yet; a missing value reads as empty text and is no error.
    EXPECT_EQ(installationValue(installation::MasterPassword), "");
    {
        // QSettings writes its values to disk at the latest when it is destroyed, so the block has
        // to end before the value is read back.
        QSettings s(file, QSettings::IniFormat);
        s.setValue(installation::MasterPassword, "geheim");
    }
    EXPECT_EQ(installationValue(installation::MasterPassword), "geheim");
    // Back to the normal place, a file beside the program.
    setInstallationFileForTesting({});
    EXPECT_EQ(installationFile(), programDir() + "zelvo-installation.ini");
}
