/*
 * Drives the reader dialog for the classic machine against a double on a pseudo-terminal, and
 * checks the two plain functions that build the initialisation text and book shot lines without a
 * device. Bytes travel over the pseudo-terminal, while the modem lines are a fake: each time the
 * dialog raises them, the next entry of the machine's texts is sent, so that list is the script of
 * a test. Test, fake lines and responder share one machine object, which the fixture must create
 * before a dialog asks for its lines. Results are read from the global shot array and from the
 * bytes the double recorded.
 */
#include "ReaderFixture.h"

#include "platform/SerialPorts.h"
#include "scoring/Disag.h"
#include "scoring/ReaderTiming.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPort>
#include <QSpinBox>

using platform::Answer;
using platform::MessageKind;
using scoring::TfrmDisag;
using scoring::TfrmDisag_Edit;
using testsupport::MachineDouble;

namespace {

// The classic machine: its modem lines, its answer to "V", and one text for
// each time the reader raises RTS/DTR. Every line change is logged with how
// many bytes the reader had written by then.
struct DisagMachine {
    // The type shares its name with testsupport::DisagMachine. That works because a
    // using-declaration brings in MachineDouble alone; a using-directive for the whole namespace
    // would make the name ambiguous.
    MachineDouble line;
    QByteArray greeting = "RM III\r";
    QByteArray heard;
    DisagMachine() {
        // The responder captures this, so the object must stay where it was built; the fixture
        // keeps it behind a unique_ptr.
        line.responder = [this](MachineDouble& m, const QByteArray& chunk) {
            heard += chunk;
            // The test is made on all bytes so far, not on the chunk, because "V" and its CR may
            // arrive in two reads. It relies on the reader waiting after "V": bytes following in
            // the same chunk would hide the ending and no greeting would go out.
            if (heard.endsWith("V\r")) m.send(greeting);
        };
    }
    bool ready = true;
    bool raised = false;
    // Taken from the front, one per raise. Once the list is empty a raise sends nothing, and the
    // reader waits.
    QList<QByteArray> texts;
    struct LineEvent {
        bool on;
        qsizetype written;
    };
    QList<LineEvent> lineLog;

    // The state of RTS/DTR while the reader wrote the byte at `offset` of everything it sent.
    bool raisedWhileWriting(qsizetype offset) const {
        // The last change at or before the offset decides. With changes {off, 0} and {on, 14},
        // byte 2 was written while low and byte 14 while high, since a change logged at 14 came
        // before that byte. With no change logged the answer is low.
        bool on = false;
        for (const LineEvent& e : lineLog)
            if (e.written <= offset) on = e.on;
        return on;
    }
};

class FakeLines : public scoring::ModemLines {
public:
    // Keeps only a reference: the machine must outlive the lines object that the dialog owns.
    explicit FakeLines(DisagMachine& m) : m_(m) {}
    void setReadyToReceive(bool on) override {
        // Bytes the reader has already written may still sit in the pseudo-terminal. They are read
        // first, or the logged count would be too low and the change would seem to precede them.
        m_.line.readMaster();
        m_.lineLog.append({on, m_.line.received().size()});
        m_.raised = on;
        if (on && !m_.texts.isEmpty()) m_.line.send(m_.texts.takeFirst());
    }
    bool machineReady() const override { return m_.ready; }

private:
    DisagMachine& m_;
};

} // namespace

// Fixture with short pauses, fake modem lines and a fresh machine for each test. It changes
// process-wide state (the timing, the LinesFor hook, DM1), so TearDown has to put all of it back.
class DisagReader : public ReaderDb {
protected:
    void SetUp() override {
        ReaderDb::SetUp();
        saved = scoring::readerTiming();
        scoring::readerTiming().stepPauseMs = 10;
        scoring::readerTiming().linePollMs = 5;
        machine = std::make_unique<DisagMachine>();
        // The machine is dereferenced when the dialog asks for its lines, not here. A test that
        // resets the machine must therefore not get as far as that request.
        TfrmDisag::LinesFor = [this](QSerialPort&) { return std::make_unique<FakeLines>(*machine); };
        ZelvoConfig->SetTyp(4);
    }
    void TearDown() override {
        TfrmDisag::LinesFor = previousLines;
        scoring::readerTiming() = saved;
        // The data module's end says goodbye to the machine on the second serial unit.
        delete DM1;
        // Nulling the pointer after the delete lets a test end the data module itself, as the
        // first read-out test does; the delete above is then a no-op.
        DM1 = nullptr;
        if (machine) {
            // The farewell needs a moment to cross the pseudo-terminal, and is read before the
            // double is destroyed.
            QTest::qWait(20);
            machine->line.readMaster();
        }
        machine.reset();
        ReaderDb::TearDown();
    }
    void read(int shots, int sps, bool tenths, const std::function<bool(TfrmDisag&)>& drive) {
        run<TfrmDisag>(4, ReaderArgs(4, shots, tenths, sps, 0), drive);
    }
    // Lines of a read-out: a greeting for "V", then START, shot lines, each followed by a lone CR.
    static QList<QByteArray> shotTexts(const QList<QByteArray>& lines) {
        // Each entry answers one raise, so n shot lines give 1 + 2n entries: two lines give START,
        // line, CR, line, CR, which is five.
        QList<QByteArray> t = {"START\r"};
        for (const QByteArray& l : lines) t << l + "\r" << "\r";
        return t;
    }
    QByteArray wire() {
        machine->line.readMaster();
        return machine->line.received();
    }
    // Starts a read-out, gives the fault to answer (the reader waits in state 6), waits for the end.
    void readWithFault(int sps, const std::function<void(TfrmDisag&)>& answer) {
        // drive runs every 10 ms and may meet state 6 more than once; the phase makes sure the
        // fault is answered a single time. State 0 is also the idle state before the start, so it
        // counts as the end only in phase 2.
        int phase = 0;
        read(40, sps, false, [&](TfrmDisag& d) {
            if (phase == 0) {
                d.BitBtnSTART->click();
                phase = 1;
            } else if (phase == 1 && d.step == 6) {
                answer(d);
                phase = 2;
            }
            return phase == 2 && d.step == 0;
        });
    }

    scoring::ReaderTiming saved;
    // Initialised when the fixture object is built, thus before SetUp replaces the hook.
    std::function<std::unique_ptr<scoring::ModemLines>(QSerialPort&)> previousLines = TfrmDisag::LinesFor;
    std::unique_ptr<DisagMachine> machine;
};

// Against the first case, one changed choice changes one digit: 40, 60 and 120 shots give 4, 6 and
// 9 in third place, and tenths turn the fourth digit from 4 to 8.
TEST(DisagInit, EightPartsFromTheChoices) {
    struct Case {
        int target, band, shots;
        bool tenths;
        int factor, printer, sps;
        QString want;
    };
    // target: 0 Luftgewehr, 1 Luftpistole; band: 0 Einzelscheibe, 2 10er Band;
    // factor: 1 TF=1, 4 TF=2,5; printer: 0 eingeschaltet, 1 ausgeschaltet.
    const QList<Case> cases = {
        {0, 0, 40, false, 1, 1, 1, "114416221"}, {0, 0, 25, false, 1, 1, 1, "116416221"},
        {0, 0, 40, true, 1, 1, 1, "114816221"},  {0, 0, 120, false, 1, 1, 1, "119416221"},
        {1, 2, 60, true, 4, 0, 5, "236816515"},
    };
    // The test itself turns 25 shots into 60 before the call, so these cases say nothing about how
    // the function treats an odd count.
    for (const Case& c : cases)
        EXPECT_EQ(scoring::MakeDisagInit(c.target, c.band, c.shots == 25 ? 60 : c.shots, c.tenths, c.factor,
                                         c.printer, c.sps),
                  c.want)
            << c.want.toStdString();
}

// Coordinates are booked times 1000 with the sign of y turned: 0.034 becomes -34. A value that
// cannot be read becomes 0, or 9999.9 for the Teiler.
TEST(DisagBooking, ShotLinesRepeatsFaultsAndSigns) {
    SchussArray b;
    const int dropped = scoring::BookDisagLines({"1;9.8;45.2;0.012;0.034;N", "2;10.1;12.0;0.001;0.002;N",
                                                 "3;7.0;1.0;0.0;0.0;N", "3;9.5;80.0;-0.010;-0.020;N",
                                                 "4;?;?;?;?;M", "5;8.8;-;?.?;?.?;N", "x;0.0;0.0;-0.0;0.0;N"},
                                                b);
    // Neither the repeated shot 3 nor the fault line counts as dropped; the count is for lines
    // that find no place.
    EXPECT_EQ(dropped, 0);
    struct Want {
        int n;
        double ring, teiler, x, y;
    };
    for (const Want& w : QList<Want>{{1, 9.8, 45.2, 12, -34},
                                     {2, 10.1, 12.0, 1, -2},
                                     {3, 9.5, 80.0, -10, 20}, // the repeat overwrites shot 3
                                     {4, 8.8, 9999.9, 0, 0},  // the line after the fault takes its place
                                     {5, 0, 9999.9, 0, 0}}) { // no shot number: the previous + 1, no fields
        EXPECT_TRUE(b[w.n].gueltig) << w.n;
        EXPECT_DOUBLE_EQ(b[w.n].ring, w.ring) << w.n;
        EXPECT_DOUBLE_EQ(b[w.n].teiler, w.teiler) << w.n;
        EXPECT_NEAR(b[w.n].x, w.x, 1e-9) << w.n;
        EXPECT_NEAR(b[w.n].y, w.y, 1e-9) << w.n;
    }
    // Seven lines fill five places, because the repeat and the fault line add none.
    EXPECT_FALSE(b[6].gueltig);
    QStringList many;
    for (int n = 1; n <= 125; ++n) many << QStringLiteral("%1;9.0;10.0;0.0;0.0;N").arg(n);
    SchussArray c;
    // 125 lines meet 120 places, so 121 to 125 are dropped and shot 120 is the last one kept.
    EXPECT_EQ(scoring::BookDisagLines(many, c), 5);
    EXPECT_TRUE(c[120].gueltig);
}

TEST_F(DisagReader, AReadOutUntilEndeIsBookedAndThePortStaysOpen) {
    machine->ready = false;
    // Six texts in all: five for the two shots and ENDE, which ends the read-out.
    machine->texts = shotTexts({"1;9.8;45.2;0.012;0.034;N", "2;10.1;12.0;0.001;0.002;N"}) +
                     QList<QByteArray>{"ENDE\r"};
    int phase = 0;
    read(40, 1, false, [&](TfrmDisag& d) {
        if (phase == 0) {
            d.BitBtnSTART->click();
            phase = 1;
            return false;
        }
        if (phase == 1) {
            // Nothing goes out before the machine is ready.
            QTest::qWait(50);
            EXPECT_EQ(wire(), QByteArray());
            machine->ready = true;
            phase = 2;
            return false;
        }
        return d.step == 0;
    });
    const QByteArray w = wire();
    // "V" and its CR take offsets 0 and 1, so the initialisation starts at offset 2, the two
    // offsets checked below.
    EXPECT_TRUE(w.startsWith("V\r114416221\r")) << w.toStdString();

    EXPECT_FALSE(machine->raisedWhileWriting(0)); // "V"
    EXPECT_FALSE(machine->raisedWhileWriting(2)); // the initialisation
    EXPECT_TRUE(w.endsWith("A\rA\rA\r")) << w.toStdString();
    // Raised for each read and lowered after it; low at the end.
    const auto raises = std::count_if(machine->lineLog.begin(), machine->lineLog.end(), [](auto& e) { return e.on; });
    // Six texts need at least six raises; with fewer, ENDE would never have been sent.
    EXPECT_GE(raises, 6);
    EXPECT_FALSE(machine->lineLog.last().on);
    EXPECT_EQ(w.count("V\r"), 1);
    EXPECT_NEAR(schuesse[1].ring, 9.8, 1e-9);
    EXPECT_NEAR(schuesse[1].y, -34, 1e-9);
    EXPECT_NEAR(schuesse[2].teiler, 12.0, 1e-9);
    expectCleared(3, 120);
    ASSERT_NE(DM1->CommOld(), nullptr);
    EXPECT_TRUE(DM1->CommOld()->isOpen());

    // A second dialog: the port is open already, and the machine is switched
    // to remote control again, once for both of its read-outs.
    machine->texts = {"ENDE\r", "ENDE\r"};
    const qsizetype before = wire().size();
    int starts = 0;
    read(40, 1, false, [&](TfrmDisag& d) {
        if (d.step != 0) return false;
        // State 0 alone does not tell which read-out is over, so the log-outs on the wire are
        // counted. The first dialog left one; the starts follow at counts one and two, and the
        // third ends the drive.
        if (starts < 2 && wire().count("A\rA\rA\r") == starts + 1) {
            d.BitBtnSTART->click();
            ++starts;
            return false;
        }
        return starts == 2 && wire().count("A\rA\rA\r") == 3;
    });
    EXPECT_TRUE(wire().mid(before).startsWith("V\r")) << wire().mid(before).toStdString();
    EXPECT_EQ(wire().mid(before).count("V\r"), 1);
    EXPECT_EQ(wire().mid(before).count("114416221\r"), 2);
    expectCleared(1, 120); // no START this time
    delete DM1;
    DM1 = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return wire().endsWith("EXIT\r"); }, testsupport::kHangLimitMs)) << wire().right(20).toStdString();
}

TEST_F(DisagReader, AFaultIsAnsweredWithRepeatOrContinue) {
    // The printed numbers begin at 6, yet the fault line numbered 7 is checked in place 2: the
    // place is counted on from the previous shot and not taken from the number.
    machine->texts = shotTexts({"6;9.0;10.0;0.0;0.0;N"}) +
                     QList<QByteArray>{"7;?;?;?;?;M\r"} + QList<QByteArray>{"ENDE\r"};
    QStringList fileLines;
    readWithFault(1, [&](TfrmDisag& d) {
        EXPECT_FALSE(d.BitBtnSTART->isEnabled());
        EXPECT_TRUE(d.BitBtnRETRY->isEnabled());
        EXPECT_TRUE(d.BitBtnEDIT->isEnabled());
        EXPECT_FALSE(d.BitBtnKORREKTUR->isEnabled());
        d.BitBtnEDIT->click();
        for (int i = 0; i < d.ListBoxERGEBNIS->count(); ++i) fileLines << d.ListBoxERGEBNIS->item(i)->text();
    });
    const QByteArray w = wire();
    // Asserted before the offset is used, since indexOf would give -1 for a missing command.
    ASSERT_TRUE(w.contains("EDIT\r"));
    EXPECT_FALSE(machine->raisedWhileWriting(w.indexOf("EDIT\r")));
    EXPECT_FALSE(w.contains("NOCHMAL"));
    EXPECT_TRUE(fileLines.contains("7;0.0;0.0;0.0;0.0;N"));
    // The fault and the continued line take one place: shot 7 books ring 0, Teiler 0.
    EXPECT_TRUE(schuesse[2].gueltig);
    EXPECT_EQ(schuesse[2].ring, 0);
    EXPECT_EQ(schuesse[2].teiler, 0);

    machine->texts = QList<QByteArray>{"\r"} + QList<QByteArray>{"1;?;?;?;?;M\r"} + QList<QByteArray>{"ENDE\r"};
    const qsizetype before = wire().size();
    readWithFault(1, [](TfrmDisag& d) { d.BitBtnRETRY->click(); });
    // The search begins behind the first dialog's bytes, so only this read-out can satisfy it.
    const qsizetype nochmal = wire().indexOf("NOCHMAL\r", before);
    ASSERT_GE(nochmal, 0);
    EXPECT_FALSE(machine->raisedWhileWriting(nochmal));
    EXPECT_EQ(wire().mid(before).count("V\r"), 1); // a new dialog switches to remote control again
}

TEST_F(DisagReader, ACorrectionAddsTheTargetsShotsAndTellsTheMachine) {
    QList<QByteArray> lines;
    // One ring of 8.5 and nine of 10.0 make 98.5, the sum the correction dialog must show as
    // "98,5".
    for (int n = 1; n <= 10; ++n) lines << QStringLiteral("%1;%2;10.0;0.0;0.0;N").arg(n).arg(n == 1 ? "8.5" : "10.0").toLatin1();
    machine->texts = shotTexts(lines) + QList<QByteArray>{"11;?;?;?;?;M\r", "ENDE\r"};
    // Registered before the read-out starts, because the click on the correction button blocks
    // until the modal dialog closes.
    testsupport::whenModal<TfrmDisag_Edit>(
        [](TfrmDisag_Edit* e) {
            EXPECT_EQ(e->SpinEditZAHL->value(), 10);
            EXPECT_EQ(e->EditWERT->text(), "98,5");
            e->SpinEditSCHUSS->setValue(2);
            e->MaskEditS[0]->setText("9,8");
            e->MaskEditS[1]->setText("10,2");
            e->BitBtnOK->click();
        },
        15000);
    readWithFault(2, [](TfrmDisag& d) {
        EXPECT_TRUE(d.BitBtnKORREKTUR->isEnabled());
        EXPECT_FALSE(d.BitBtnRETRY->isEnabled());
        d.BitBtnKORREKTUR->click(); // the modal correction dialog is answered above
    });
    const QByteArray w = wire();
    // 12 is the ten shots read plus the two added, while 98,5 is still the sum without them. The
    // new rings follow on one line, and EDIT lets the machine go on.
    const qsizetype at = w.indexOf("12\r98,5\r9,8 10,2\rEDIT\r");
    EXPECT_GE(at, 0) << w.toStdString();
    for (int n : {11, 12}) {
        EXPECT_TRUE(schuesse[n].gueltig) << n;
        // Shots typed in by hand carry no measurement: the Teiler gets 9999.9 and the coordinates
        // 0.
        EXPECT_DOUBLE_EQ(schuesse[n].teiler, 9999.9) << n;
        EXPECT_EQ(schuesse[n].x, 0) << n;
        EXPECT_EQ(schuesse[n].y, 0) << n;
    }
    EXPECT_DOUBLE_EQ(schuesse[11].ring, 9.8);
    EXPECT_DOUBLE_EQ(schuesse[12].ring, 10.2);
}

TEST_F(DisagReader, AMissingDeviceAsksThenReports) {
    machine.reset();
    platform::setSerialDevice("COM1", work.filePath("kein-geraet"));
    messages.answer(Answer::Yes); // try again once
    messages.answer(Answer::No);
    read(40, 1, false, [&](TfrmDisag& d) {
        // Clicks only until the first message has appeared; a later call would otherwise start
        // another attempt.
        if (messages.shown().isEmpty()) d.BitBtnSTART->click();
        return messages.contains(MessageKind::Warning, "Die Schnittstelle konnte nicht geöfnet werden!");
    });
    ASSERT_EQ(messages.shown().size(), 3);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Question);
    EXPECT_EQ(messages.shown()[1].kind, MessageKind::Question);
    // SetUp marked every position valid, so this shows that the clearing is not done when the port
    // fails to open.
    EXPECT_TRUE(schuesse[1].gueltig); // untouched
    platform::setSerialDevice("COM1", {});
}

TEST_F(DisagReader, TheCloseBoxDuringAReadOutBooksAndLogsOut) {
    // No ENDE follows, so the read-out cannot end by itself and only the close can finish it.
    machine->texts = shotTexts({"1;9.8;45.2;0.012;0.034;N"});
    int phase = 0;
    bool closed = false;
    read(40, 1, false, [&](TfrmDisag& d) {
        if (phase == 0) {
            d.BitBtnSTART->click();
            phase = 1;
            return false;
        }
        // Waits until a shot is listed and the reader is back in state 3, so that the close falls
        // into the middle of a running read-out.
        if (d.ListBoxERGEBNIS->count() < 1 || d.step != 3) return false;
        closed = d.close();
        return true;
    });
    EXPECT_TRUE(closed);
    EXPECT_NEAR(schuesse[1].ring, 9.8, 1e-9);
    EXPECT_TRUE(wire().endsWith("A\r"));
    EXPECT_TRUE(DM1->CommOld()->isOpen());
}
