/*
 * Runs the SAM read-out dialog against a scripted machine and checks the bytes received, the shots
 * booked, the messages and the protocol files. Each script() call pairs bytes expected from the PC
 * with a reply, and replies to the same bytes are used in the order they were added. The drive
 * function given to read() is called until it returns true or the dialog closes, and it is also
 * where buttons are pressed in the middle of a read-out. Damaged frames, early stops and a device
 * that cannot be opened are covered as well as the normal course. Record and number parsing are
 * tested without a dialog.
 */
#include "Machines.h"
#include "ReaderFixture.h"

#include "platform/SerialPorts.h"
#include "scoring/SamRika.h"

#include <QListWidget>
#include <QPushButton>

using platform::MessageKind;
using scoring::TfrmSamRika;
using testsupport::MachineDouble;

namespace {

using Shot = ReaderDb::Shot;

using testsupport::samFrame;

// Address byte and ENQ. They are sent together for each new frame, but a reply that is no frame is
// answered with ENQ alone.
const QByteArray kLogin("\xB2\x05", 2);
// ACK and 0xB0, sent when a frame is finished with. A stopped read-out adds one more 0xB0.
const QByteArray kDone("\x06\xB0", 2);

} // namespace

class SamReader : public ReaderDb {
protected:
    void read(int shots, const std::function<bool(TfrmSamRika&)>& drive) {
        run<TfrmSamRika>(0, ReaderArgs(0, shots, false, 1, 0), drive);
    }
    static bool idle(TfrmSamRika& d) { return !d.Running(); }
};

TEST_F(SamReader, FortyShotsInFramesOfTenAreFourExchanges) {
    MachineDouble machine;
    for (int f = 0; f < 4; ++f) machine.script(kLogin, samFrame(series(10 * f + 1, 10)));
    QStringList list;
    int shown = 0, needed = 0;
    read(40, [&](TfrmSamRika& d) {
        if (d.Running()) return false;
        for (int i = 0; i < d.ListBoxERGEBNIS->count(); ++i) list << d.ListBoxERGEBNIS->item(i)->text();
        shown = d.ListBoxERGEBNIS->viewport()->width();
        // Both widths are measured while the dialog is open. The text measured is the first line
        // of shots, the one after the header.
        needed = d.ListBoxERGEBNIS->fontMetrics().horizontalAdvance(list.value(1));
        return true;
    });
    EXPECT_GE(shown, needed) << "a line of ten shots is shown whole";
    drain(machine);
    EXPECT_EQ(machine.received(), kLogin + kDone + kLogin + kDone + kLogin + kDone + kLogin + kDone);
    const QList<Shot> all = series(1, 40);
    for (int n = 1; n <= 40; ++n) expectShot(n, all[n - 1]);
    expectCleared(41, 120);
    // Entry 121 lies behind the 120 shots and is expected to be valid even though the unused shots
    // before it are cleared.
    EXPECT_TRUE(schuesse[121].gueltig);
    EXPECT_EQ(messages.beeps(), 1);
    ASSERT_EQ(list.size(), 6); // the header, four full lines, the empty line after them
    EXPECT_EQ(list[0], "  1     2     3     4     5     6     7     8     9    10");
    // Ten shots of six characters each, for example " 8.1  ", give 60.
    EXPECT_EQ(list[1].size(), 60);
    EXPECT_TRUE(list[1].startsWith(" 8.1   8.2   8.3  ")) << list[1].toStdString();
    EXPECT_EQ(list[5], "");
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(SamReader, TheGoldenFrameAndAFrameWithMoreRecordsThanWanted) {
    const QByteArray golden = QByteArray(1, 0x02) + QByteArray(28, '0') + "010" + "10.4 0123.5 00012 00034 " +
                              testsupport::bytes({0x17, 0x20, 0x24});
    // Checks the tests' own frame builder against bytes written by hand. Unlike a RIKA record,
    // this one carries its decimal points in the text.
    EXPECT_EQ(golden, samFrame({{10.4, 123.5, 12, 34}}));
    {
        MachineDouble machine;
        machine.script(kLogin, golden);
        read(1, idle);
        drain(machine);
        expectShot(1, {10.4, 123.5, 12, 34});
        expectCleared(2, 120);
    }
    // Five records when three are wanted: three stored, the beep, no further exchange.
    ZelvoConfig->SetProtokoll(true);
    // Switching the protocol on only after the first read-out keeps the golden shot out of the
    // files compared below.
    MachineDouble machine;
    machine.script(kLogin, samFrame(series(1, 5)));
    bool clicked = false;
    read(3, [&](TfrmSamRika& d) {
        // This function never returns true, so the run ends only when the CLOSE button has really
        // closed the dialog.
        if (d.Running() || clicked) return false;
        d.ButtonCLOSE->click(); // closes after its pause
        clicked = true;
        return false;
    });
    drain(machine);
    EXPECT_EQ(machine.received(), kLogin + kDone);
    const QList<Shot> five = series(1, 5);
    for (int n = 1; n <= 3; ++n) expectShot(n, five[n - 1]);
    expectCleared(4, 120);
    // One beep for the golden frame's read-out and one for this one.
    EXPECT_EQ(messages.beeps(), 2);
    // The protocol files: the result list, and one line per wanted shot.
    EXPECT_EQ(fileBytes("PROTO1.TXT"),
              QByteArray("  1     2     3     4     5     6     7     8     9    10\r\n 8.1   8.2   8.3  \r\n"));
    EXPECT_EQ(fileBytes("PROTO2.TXT").count("\r\n"), 3);
    EXPECT_TRUE(fileBytes("PROTO2.TXT").startsWith("Schuss:   1, Ring: 8.1, x:  1.00, y: -1.00 Teiler: 11.0\r\n"));
}

TEST_F(SamReader, BadFramesAreRequestedAgain) {
    // A wrong check byte: NAK after the pause, no new ENQ; the repeat is booked once.
    QByteArray bad = samFrame(series(1, 2));
    // The check byte is the second last byte of the frame. Changing one bit of it leaves the end
    // of the frame intact, so only the check fails.
    bad[bad.size() - 2] = char(bad[bad.size() - 2] ^ 0x01);
    MachineDouble machine;
    machine.script(kLogin, bad);
    machine.script("\x15", samFrame(series(1, 2)));
    read(2, idle);
    drain(machine);
    EXPECT_EQ(machine.received(), kLogin + "\x15" + kDone);
    const auto& log = machine.log();
    ASSERT_GE(log.size(), 3);
    // Entry 0 is the log-in and entry 1 the bad frame, as the assertion below confirms. The NAK
    // may follow no sooner than 100 ms after it, given here in nanoseconds.
    const qint64 frameSent = log[1].ns;
    ASSERT_FALSE(log[1].fromPc);
    EXPECT_GE(machine.timeOfReceived(0x15) - frameSent, 100'000'000);
    expectShot(2, series(1, 2)[1]);

    // A reply that is no frame: ENQ again, without a new address byte.
    MachineDouble other;
    other.script(kLogin, "X-nichts");
    other.script("\x05", samFrame(series(1, 1)));
    read(1, idle);
    drain(other);
    EXPECT_EQ(other.received(), kLogin + "\x05" + kDone);
}

// A frame counting 99 records that holds 3 passes its check byte; the
// buffer still holds the 20 records of the frame before, which must not be
// booked. The frame is asked for again, as a frame with a bad check is.
TEST_F(SamReader, AFrameCountingMoreRecordsThanItHoldsIsRepeated) {
    MachineDouble machine;
    machine.script(kLogin, samFrame(series(1, 20)));
    // The count text is replaced by 99 while the frame holds only shots 21 to 23. After the NAK
    // the same three come with a true count, and the last frame adds 17: 20 + 3 + 17 = 40.
    machine.script(kLogin, samFrame(series(21, 3), "99"));
    machine.script("\x15", samFrame(series(21, 3)));
    machine.script(kLogin, samFrame(series(24, 17)));
    read(40, idle);
    drain(machine);
    EXPECT_EQ(machine.received(), kLogin + kDone + kLogin + "\x15" + kDone + kLogin + kDone);
    const QList<Shot> all = series(1, 40);
    // Comparing each shot shows that the repeat was booked exactly once, at 21 to 23. Old records
    // or a double booking would shift or overwrite the shots after them.
    for (int n = 1; n <= 40; ++n)
        expectShot(n, all[n - 1]);
    expectCleared(41, 120);
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(SamReader, AMegabyteWithoutEndIsABadFrame) {
    MachineDouble machine;
    QByteArray flood(1, 0x02);
    // 1 << 20 is 1,048,576 digits after the start byte, with no end of frame. The dialog has to
    // give up on it and send NAK, not ENQ as for a reply that is no frame at all.
    flood += QByteArray(1 << 20, '7');
    machine.script(kLogin, flood);
    machine.script("\x15", samFrame(series(1, 2)));
    read(2, idle);
    drain(machine);
    EXPECT_EQ(machine.received(), kLogin + "\x15" + kDone);
    expectShot(2, series(1, 2)[1]);
}

TEST_F(SamReader, FertigWhileWaitingKeepsTheShotsAndLogsOut) {
    MachineDouble machine;
    machine.script(kLogin, samFrame(series(1, 10)));
    bool clicked = false;
    read(20, [&](TfrmSamRika& d) {
        // Only the first log-in has a reply. The second one together with step 3 means that ten
        // shots are booked and the dialog is waiting for a frame that will not come.
        if (!clicked && machine.received().count(kLogin) == 2 && d.Protocol().Step() == 3) {
            d.ButtonSTART->click();
            clicked = true;
            // The stop takes effect within the click: these checks run before the drive function
            // returns, with no further waiting.
            EXPECT_FALSE(d.Running());
            EXPECT_FALSE(d.Protocol().Link().isOpen());
            EXPECT_EQ(d.ButtonSTART->text(), "&Start");
            EXPECT_TRUE(d.ButtonCLOSE->isEnabled());
        }
        return clicked && machine.hungUp();
    });
    // The second log-in got no frame, yet the stop still sends ACK and 0xB0, followed by the
    // additional 0xB0.
    EXPECT_EQ(machine.received(), kLogin + kDone + kLogin + "\x06\xB0\xB0");
    const QList<Shot> first = series(1, 10);
    for (int n = 1; n <= 10; ++n) expectShot(n, first[n - 1]);
    expectCleared(11, 120);
    // A read-out that is stopped early does not beep.
    EXPECT_EQ(messages.beeps(), 0);
}

TEST_F(SamReader, TheCloseBoxDuringAReadOutStopsItFirst) {
    MachineDouble machine;
    machine.script(kLogin, samFrame(series(1, 10)));
    bool closed = false;
    read(20, [&](TfrmSamRika& d) {
        if (machine.received().count(kLogin) == 2 && d.Protocol().Step() == 3) {
            // The result is kept because the dialog must accept the close at once, even though a
            // read-out is running. The machine gets the same closing bytes as after a click on
            // START.
            closed = d.close();
            return true;
        }
        return false;
    });
    EXPECT_TRUE(closed);
    drain(machine);
    EXPECT_EQ(machine.received(), kLogin + kDone + kLogin + "\x06\xB0\xB0");
    expectShot(10, series(1, 10)[9]);
    expectCleared(11, 120);
}

TEST_F(SamReader, ACountThatIsNoNumberEndsTheReadOutWithAMessage) {
    MachineDouble machine;
    machine.script(kLogin, samFrame(series(1, 10)));
    machine.script(kLogin, samFrame(series(11, 1), "A1"));
    read(20, idle);
    drain(machine);
    // The frame with the unreadable count is closed like a good one and not requested again. The
    // read-out ends there with 10 of 20 shots, and those stay booked.
    EXPECT_EQ(machine.received(), kLogin + kDone + kLogin + kDone);
    EXPECT_TRUE(messages.contains(MessageKind::Error, "'A1' ist kein gültiger Integerwert."));
    expectShot(10, series(1, 10)[9]);
    expectCleared(11, 120);
}

// A field text with NUL bytes is shown escaped instead of ending at the first.
TEST(SamRecord, AFieldTextWithNulBytesIsShownWholeInTheMessage) {
    try {
        // The explicit length of 4 is needed because the text begins with NUL; without it the
        // array would be empty.
        scoring::ReaderNumber(QByteArray("\0\x01,4", 4));
        ADD_FAILURE() << "read";
    } catch (const scoring::ReaderError& e) {
        EXPECT_EQ(e.message(), "'\\x00\\x01,4' ist kein gültiger Gleitkommawert.");
    }
}

TEST_F(SamReader, AMissingDeviceIsReportedOnceAndOnlyClearsTheBuffer) {
    platform::setSerialDevice("COM1", work.filePath("kein-geraet"));
    // Running() is false once opening has failed, so the message is the sign that the attempt was
    // made.
    read(10, [&](TfrmSamRika& d) { return !d.Running() && !messages.shown().isEmpty(); });
    EXPECT_EQ(messages.texts(), QStringList{"Die Schnittstelle konnte nicht geöfnet werden!"});
    EXPECT_EQ(messages.shown().first().kind, MessageKind::Warning);
    // The buffer is emptied even though no byte was read, so shots of an earlier read-out do not
    // remain.
    expectCleared(1, 120);
    EXPECT_TRUE(schuesse[121].gueltig);
    platform::setSerialDevice("COM1", {});
}

TEST(SamRecord, FieldsAndQuestionMarks) {
    struct Case {
        QByteArray record;
        double ring, teiler, x, y;
    };
    // The character in the place of the decimal point is not checked: 09x8 reads as 9.8 and 9999y9
    // as 9999.9. A question mark sets only its own field to 0, so 00?12 gives x = 0 while y stays
    // 34.
    const QList<Case> cases = {
        {"10.4 0123.5 00012 00034 ", 10.4, 123.5, 12, 34},
        {"09x8 9999y9 -0012 -0340 ", 9.8, 9999.9, -12, -340},
        {"10.4 0123.5 00?12 00034 ", 10.4, 123.5, 0, 34},
        {"1?.4 0123.5 00012 ????? ", 0, 123.5, 12, 0},
    };
    for (const Case& c : cases) {
        const schuss s = scoring::ParseSamRecord(c.record.constData());
        EXPECT_DOUBLE_EQ(s.ring, c.ring) << c.record.toStdString();
        EXPECT_DOUBLE_EQ(s.teiler, c.teiler) << c.record.toStdString();
        EXPECT_DOUBLE_EQ(s.x, c.x) << c.record.toStdString();
        EXPECT_DOUBLE_EQ(s.y, c.y) << c.record.toStdString();
    }
    // Other characters among the digits are not forgiven: the letter in 1a.4 throws, where the
    // question mark in 1?.4 gave 0.
    EXPECT_THROW(scoring::ParseSamRecord("1a.4 0123.5 00012 00034 "), scoring::ReaderError);
}
