// The scoring readers as the quick evaluation program runs them: its port
// setting, no protocol files, the Disag Windows reader's own start values.
#include "Machines.h"
#include "ReaderRun.h"

#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"
#include "marpel/config.h"
#include "marpel/marpel.h"
#include "platform/Messages.h"
#include "scoring/Disag_Windows.h"
#include "scoring/RikaSag1.h"
#include "scoring/SamRika.h"
#include "scoring/disag_util.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>

using testsupport::MachineDouble;

namespace {

// Each test runs inside its own temporary folder, made the current directory, so a protocol file
// written under a relative name would land there and be found. The fixture also resets the globals
// that the readers take their start values from, because an earlier test in the same process may
// have changed them.
class MarpelReaders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        marpel::cfg_rec = {};
        // The port setting counts from zero: 3 stands for COM4, the name under which the machine
        // doubles below are created.
        marpel::cfg_rec.port = 3;
        RegisterMarpel();
        DisagWin = TDisagWin();
    }
    void TearDown() override {
        // Leave the folder before the QTemporaryDir member deletes it; that happens when the
        // fixture is destroyed, after TearDown.
        QDir::setCurrent(previous);
        // The default locale belongs to the whole process, so the German one set by the Disag
        // Windows test must not leak into the next test.
        QLocale::setDefault(QLocale::c());
    }
    void expectNoProtocolFiles() {
        for (const char* name : {"PROTO1.TXT", "PROTO2.TXT", "proto3.txt"})
            EXPECT_FALSE(QFile::exists(work.filePath(name))) << name;
    }
    // The global schuesse counts shots from 1 and the generated series from 0, hence shots[i - 1].
    void expectShots(int n) {
        const auto shots = testsupport::series(1, n);
        for (int i = 1; i <= n; ++i) {
            EXPECT_TRUE(schuesse[i].gueltig) << i;
            EXPECT_DOUBLE_EQ(schuesse[i].ring, shots[i - 1].ring) << i;
        }
    }

    testsupport::IsolatedSettings settings;
    // Catches the messages of the reader while the fixture lives, so that no message box waits for
    // a click.
    platform::ScriptedMessages messages;
    QTemporaryDir work;
    QString previous;
};

} // namespace

TEST_F(MarpelReaders, SamReadsFromTheConfiguredPortAndWritesNoProtocol) {
    MachineDouble machine(QStringLiteral("COM4"));
    machine.script(QByteArray("\xB2\x05", 2), testsupport::samFrame(testsupport::series(1, 10)));
    // The callback is the end condition: the run is over once it returns true, here when the
    // reader has stopped.
    testsupport::runReader<scoring::TfrmSamRika>(0, ReaderArgs(0, 10, true, 2, 0),
                                                 [](scoring::TfrmSamRika& d) { return !d.Running(); });
    testsupport::drainMachine(machine);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    expectShots(10);
    expectNoProtocolFiles();
}

TEST_F(MarpelReaders, RikaReadsFromTheConfiguredPortAndWritesNoProtocol) {
    testsupport::RikaMachine machine(QStringLiteral("COM4"));
    machine.frames = {testsupport::rikaFrame(testsupport::series(1, 10))};
    testsupport::runReader<scoring::TfrmRikaSag1>(2, ReaderArgs(2, 10, true, 2, 0),
                                                  [](scoring::TfrmRikaSag1& d) { return !d.Running(); });
    testsupport::drainMachine(machine.line);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    expectShots(10);
    expectNoProtocolFiles();
}

TEST_F(MarpelReaders, DisagWindowsStartsWithTenthsThirteenTargetsAndItsTeilerLimit) {
    // With a German default locale numbers are written with a comma. The telegram expected below
    // still has the point in 9999.9, so the locale must not reach what is sent.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    testsupport::DisagMachine machine(QStringLiteral("COM4"));
    machine.series = {DisagTelegramm("WSE")};
    bool started = false;
    QString ring;
    int targets = 0;
    testsupport::runReader<scoring::TfrmDisag_Windows>(3, ReaderArgs(3, 20, true, 2, 0),
                                                       [&](scoring::TfrmDisag_Windows& d) {
                                                           // The callback is called repeatedly. Its first call
                                                           // reads the start values before anything changes
                                                           // them, presses Start and returns false to go on;
                                                           // without the flag Start would be pressed again on
                                                           // later calls.
                                                           if (!started) {
                                                               started = true;
                                                               ring = d.ComboBoxRINGAUSWERTUNG->currentText();
                                                               targets = d.ComboBoxST->count();
                                                               d.BitBtnSTART->click();
                                                               return false;
                                                           }
                                                           // Both conditions are needed, since the reader may
                                                           // still be sending when it no longer counts as
                                                           // running.
                                                           return !d.Running() && !d.Sending();
                                                       });
    testsupport::drainMachine(machine.line);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_EQ(ring, "Zehntel Ringe");
    EXPECT_EQ(targets, 13);
    ASSERT_FALSE(machine.ours.isEmpty());
    // SGE=20 and SSC=2 equal the 20 and the 2 given to ReaderArgs; the other values come from the
    // reader's start settings.
    EXPECT_EQ(machine.ours.first(),
              QByteArray("SCH=LGES;RIA=ZR;KAL=22;RIB=RB;TEA=ZT;TEG=9999.9;SSC=2;SGE=20;KSD;B\r"));
    expectNoProtocolFiles();
}

TEST_F(MarpelReaders, APortThatDoesNotOpenIsSaidUntranslated) {
    marpel::cfg_rec.port = 2; // COM3: nothing behind it
    testsupport::runReader<scoring::TfrmSamRika>(0, ReaderArgs(0, 10, true, 2, 0),
                                                 [](scoring::TfrmSamRika& d) { return !d.Running(); });
    // Kind and text must both fit, so rewording the message breaks this test.
    EXPECT_TRUE(
        messages.contains(platform::MessageKind::Warning, "Die Schnittstelle konnte nicht geöfnet werden!"));
    expectNoProtocolFiles();
}

TEST_F(MarpelReaders, OnlyTheFourSerialTypesAreRegistered) {
    // RegisterMarpel ran in SetUp; 4 is the first number past the registered ones.
    for (int typ : {0, 1, 2, 3})
        EXPECT_TRUE(ReaderRegistered(typ)) << typ;
    EXPECT_FALSE(ReaderRegistered(4));
}
