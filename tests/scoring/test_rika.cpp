/*
 * Runs the RIKA read-out dialog against a simulated machine and checks the bytes the machine
 * received, the shots booked, the beeps and the messages. A dialog test queues frames, then read()
 * opens the dialog and calls the drive function again and again until it returns true. The line is
 * drained, or its hang-up awaited, before the bytes are compared, because they arrive on the
 * machine's side independently of the dialog. One exchange is a log-in, a frame and the closing
 * bytes, and it is repeated until the wanted shots are there. The record parser is also tested
 * alone, without dialog or line.
 */
#include "Machines.h"
#include "ReaderFixture.h"

#include "platform/SerialPorts.h"
#include "scoring/RikaSag1.h"

#include <QListWidget>
#include <QPushButton>

using platform::MessageKind;
using scoring::RikaSag1Protocol;
using scoring::TfrmRikaSag1;
using testsupport::MachineDouble;
using Shot = ReaderDb::Shot;

namespace {

const QByteArray kEsc(1, 0x1B);
using Rika = testsupport::RikaMachine;
using testsupport::rikaFrame;

// One log-in as the machine should receive it: address, number of shots, shots per target, the
// fixed Z3 command and last the SYN that asks for the frame. Tests compare whole exchanges with
// it, so the order of the parts matters.
QByteArray login(char address, int shots, int sps) {
    return QByteArray(1, address) + RikaSag1Protocol::SeriesCommand(shots) + kEsc + "U" + QByteArray::number(sps) +
           "\r" + kEsc + "Z3\r" + "\x16";
}
// Closes an exchange after a good frame. A read-out stopped by hand ends with a further 0xD0,
// which is how the tests tell the two endings apart.
const QByteArray kOk("\x0C\xD0", 2);

} // namespace

class RikaReader : public ReaderDb {
protected:
    void read(int shots, int sps, int replyMode, const std::function<bool(TfrmRikaSag1&)>& drive) {
        run<TfrmRikaSag1>(2, ReaderArgs(2, shots, false, sps, replyMode), drive);
    }
    // Drive function for tests that only wait until the read-out has ended by itself.
    static bool idle(TfrmRikaSag1& d) { return !d.Running(); }
};

TEST_F(RikaReader, TheReplyModeChoosesTheAddressOfEveryExchange) {
    struct Case {
        int mode;
        unsigned char address;
    };
    // Mode 7 lies outside 0 to 3 and gets the address of mode 0. Two shots at one per target need
    // two frames, so the address is checked on the second log-in as well.
    for (const Case& c : QList<Case>{{0, 0xD3}, {1, 0xD1}, {2, 0xD4}, {3, 0xD2}, {7, 0xD3}}) {
        Rika machine;
        machine.frames = {rikaFrame(series(1, 1)), rikaFrame(series(2, 1))};
        read(2, 1, c.mode, idle);
        drain(machine.line);
        const QByteArray once = login(char(c.address), 2, 1) + kOk;
        EXPECT_EQ(machine.line.received(), once + once) << c.mode;
    }
    // Three digits are a minimum width: 5 is padded to S005, while 1000 keeps all four digits.
    EXPECT_EQ(RikaSag1Protocol::SeriesCommand(5), kEsc + "S005\r");
    EXPECT_EQ(RikaSag1Protocol::SeriesCommand(1000), kEsc + "S1000\r");
}

TEST_F(RikaReader, FortyShotsTenPerTargetAreFourLogInsAndFrames) {
    Rika machine;
    for (int f = 0; f < 4; ++f) machine.frames.append(rikaFrame(series(10 * f + 1, 10)));
    QStringList list;
    // The list box is read inside the drive function, on the pass that ends the run, while the
    // dialog still exists.
    read(40, 10, 0, [&](TfrmRikaSag1& d) {
        if (d.Running()) return false;
        for (int i = 0; i < d.ListBoxERGEBNIS->count(); ++i) list << d.ListBoxERGEBNIS->item(i)->text();
        return true;
    });
    drain(machine.line);
    // Each command only after the machine's answer to the one before.
    QList<QByteArray> want;
    for (int f = 0; f < 4; ++f) {
        // The machine does not answer the closing bytes, so from the second log-in on they share a
        // run with the next address byte. Four log-ins of five runs and the last closing bytes
        // make 21 runs.
        const QByteArray first = f == 0 ? QByteArray("\xD3") : kOk + "\xD3";
        want << first << "\x1BS040\r" << "\x1BU10\r" << "\x1BZ3\r" << "\x16";
    }
    want << kOk;
    EXPECT_EQ(machine.line.runs(), want);
    const QList<Shot> all = series(1, 40);
    for (int n = 1; n <= 40; ++n) expectShot(n, all[n - 1]);
    expectCleared(41, 120);
    EXPECT_EQ(messages.beeps(), 1);
    ASSERT_GE(list.size(), 6);
    EXPECT_EQ(list[0], "  1     2     3     4     5     6     7     8     9    10");
    EXPECT_TRUE(list.contains("Version: SAG1 V1.98"));
    EXPECT_TRUE(list.contains("Schuss: 040"));
    EXPECT_TRUE(list.contains("Schuss pro Scheibe: 10"));
    EXPECT_TRUE(list.contains("Zehntel: 3"));
}

TEST_F(RikaReader, TheGoldenFrameAndTheCountLimits) {
    const QByteArray golden =
        QByteArray(1, 0x01) + QByteArray(28, '0') + "0010" + "098 01234 000012 -00034 " + "\x04\x18";
    // Comparing with bytes written out by hand checks the frame builder that the other tests rely
    // on. The fields hold no decimal point: 098 is ring 9.8 and 01234 is teiler 123.4, while
    // 000012 and -00034 are the whole numbers 12 and -34.
    EXPECT_EQ(golden, rikaFrame({{9.8, 123.4, 12, -34}}));
    {
        Rika machine;
        machine.frames = {golden};
        read(1, 1, 0, idle);
        drain(machine.line);
        expectShot(1, {9.8, 123.4, 12, -34});
    }
    {
        // 125 announced (and sent): 120 taken.
        Rika machine;
        machine.frames = {rikaFrame(series(1, 125))};
        read(120, 1, 0, idle);
        drain(machine.line);
        expectShot(120, series(1, 120)[119]);
        // A single SYN shows that the surplus of 125 over 120 does not lead to another request.
        EXPECT_EQ(machine.line.received().count(0x16), 1);
    }
    // Five records, three wanted: three stored, the beep, no further exchange.
    Rika machine;
    // The second frame is there to be left alone: if the dialog asked for more after its three
    // shots, the received bytes would show a second log-in.
    machine.frames = {rikaFrame(series(1, 5)), rikaFrame(series(6, 5))};
    read(3, 1, 0, idle);
    drain(machine.line);
    EXPECT_EQ(machine.line.received(), login(char(0xD3), 3, 1) + kOk);
    expectShot(3, series(1, 3)[2]);
    expectCleared(4, 120);
    // Beeps add up over the whole test, one for each of its three read-outs.
    EXPECT_EQ(messages.beeps(), 3);
}

TEST_F(RikaReader, BadFramesAreRequestedAgain) {
    QByteArray bad = rikaFrame(series(1, 2));
    // Flipping one bit of the closing byte makes the frame fail its check, while its length and
    // records stay as they were.
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x01);
    {
        Rika machine;
        machine.frames = {bad};
        // The repeat (answer to BS) is good.
        machine.line.responder = [&, inner = machine.line.responder](MachineDouble& m, const QByteArray& chunk) {
            if (chunk.contains(0x08)) {
                m.send(rikaFrame(series(1, 2)));
                return;
            }
            // The capture copied the old responder before the assignment replaced it, so the
            // log-in commands still get their usual answers.
            inner(m, chunk);
        };
        read(2, 1, 0, idle);
        drain(machine.line);
        EXPECT_EQ(machine.line.received(), login(char(0xD3), 2, 1) + "\x08" + kOk);
        const auto& log = machine.line.log();
        // Finds the first SYN from the PC; the entry after it must be the bad frame. From that
        // entry to the BS at least 100,000,000 ns, which is 100 ms, must pass.
        int syn = 0;
        while (syn < log.size() && !(log[syn].fromPc && log[syn].bytes.contains(0x16))) ++syn;
        ASSERT_LT(syn + 1, log.size());
        ASSERT_FALSE(log[syn + 1].fromPc); // the bad frame
        EXPECT_GE(machine.line.timeOfReceived(0x08) - log[syn + 1].ns, 100'000'000);
        expectShot(2, series(1, 2)[1]);
    }
    // A reply that is no frame: SYN again, without a new log-in.
    Rika machine;
    machine.frames = {"X-nichts", rikaFrame(series(1, 1))};
    read(1, 1, 0, idle);
    drain(machine.line);
    EXPECT_EQ(machine.line.received(), login(char(0xD3), 1, 1) + "\x16" + kOk);
}

TEST_F(RikaReader, FertigWhileWaitingForTheFrame) {
    Rika machine;
    machine.frames = {rikaFrame(series(1, 10))};
    bool clicked = false;
    read(20, 10, 0, [&](TfrmRikaSag1& d) {
        // One frame covers only 10 of the 20 shots, so the second SYN stays unanswered and the
        // dialog waits in step 3. The flag allows a single click, as another START would begin a
        // new read-out.
        if (!clicked && machine.line.received().count(0x16) == 2 && d.Protocol().Step() == 3) {
            d.ButtonSTART->click();
            clicked = true;
            EXPECT_FALSE(d.Protocol().Link().isOpen());
        }
        // The link is closed at once by the click, but the machine must have seen the hang-up
        // before its received bytes are complete.
        return clicked && machine.line.hungUp();
    });
    EXPECT_TRUE(machine.line.received().endsWith(login(char(0xD3), 20, 10) + "\x0C\xD0\xD0"));
    expectShot(10, series(1, 10)[9]);
    expectCleared(11, 120);
}

TEST_F(RikaReader, WiederholenWhenIdleMakesTheNextStartAStop) {
    Rika machine;
    machine.frames = {rikaFrame(series(1, 2)), rikaFrame(series(3, 2))};
    int phase = 0;
    read(2, 1, 0, [&](TfrmRikaSag1& d) {
        switch (phase) {
        case 0: // the first read-out has ended
            if (d.Running()) return false;
            // REPEAT after the end puts the protocol back into step 3, so the next START counts as
            // a stop. It keeps the booked shots, and only the START after it reads again.
            d.ButtonREPEAT->click();
            EXPECT_EQ(d.Protocol().Step(), 3);
            d.ButtonSTART->click(); // only stops
            EXPECT_EQ(d.Protocol().Step(), 0);
            EXPECT_FALSE(d.Protocol().Running());
            expectShot(2, series(1, 2)[1]);
            d.ButtonSTART->click(); // a new read-out
            phase = 1;
            return false;
        default:
            return !d.Running();
        }
    });
    drain(machine.line);
    // Two full exchanges with nothing between them: neither REPEAT nor the stopping START sends a
    // byte.
    const QByteArray once = login(char(0xD3), 2, 1) + kOk;
    EXPECT_EQ(machine.line.received(), once + once) << machine.line.received().mid(once.size()).toHex(' ').toStdString();
    expectShot(2, series(3, 2)[1]);
}

TEST_F(RikaReader, AMissingDeviceAndTheProtocolFilesAfterARead) {
    platform::setSerialDevice("COM1", work.filePath("kein-geraet"));
    read(10, 1, 0, [&](TfrmRikaSag1& d) { return !d.Running() && !messages.shown().isEmpty(); });
    EXPECT_EQ(messages.texts(), QStringList{"Die Schnittstelle konnte nicht geöfnet werden!"});
    expectCleared(1, 120);
    messages.clear();

    ZelvoConfig->SetProtokoll(true);
    Rika machine;
    machine.frames = {rikaFrame(series(1, 2))};
    QByteArray wire;
    read(2, 1, 0, [&](TfrmRikaSag1& d) {
        if (d.Running()) return false;
        EXPECT_FALSE(d.Protocol().Link().isOpen());
        // Taken while the dialog is still open, so that the comparison after the run shows whether
        // closing it sent anything.
        wire = machine.line.received();
        return true;
    });
    EXPECT_EQ(machine.line.received(), wire); // closing sends nothing
    EXPECT_EQ(fileBytes("PROTO2.TXT").count("\r\n"), 2);
    EXPECT_TRUE(fileBytes("PROTO1.TXT").contains("Version: SAG1 V1.98\r\n"));
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST(RikaRecord, Fields) {
    const schuss s = scoring::ParseRikaRecord("098 01234 000012 -00034 ");
    EXPECT_DOUBLE_EQ(s.ring, 9.8);
    EXPECT_DOUBLE_EQ(s.teiler, 123.4);
    EXPECT_DOUBLE_EQ(s.x, 12);
    EXPECT_DOUBLE_EQ(s.y, -34);
    // A question mark in a field makes that value 0 instead of an error, whereas a letter among
    // the digits, as in 0a8, throws.
    EXPECT_DOUBLE_EQ(scoring::ParseRikaRecord("10?x 01234 00?012 -00034 ").ring, 0);
    EXPECT_DOUBLE_EQ(scoring::ParseRikaRecord("10?x 01234 00?012 -00034 ").x, 0);
    EXPECT_THROW(scoring::ParseRikaRecord("0a8 01234 000012 -00034 "), scoring::ReaderError);
}
