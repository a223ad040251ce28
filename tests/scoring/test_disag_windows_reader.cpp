/*
 * Runs the reader window against a simulated machine and checks both the bytes on the line and the
 * shots booked from them. The machine double sends the telegrams queued in its series and records
 * those it receives; the window answers with single control bytes, collects the lines in
 * DatenListe and books them when the read-out ends. Each test drives the window through a callback
 * that is called again and again until it returns true, then drains the line before looking at the
 * wire.
 */
#include "ReaderFixture.h"

#include "scoring/Disag_Windows.h"
#include "scoring/disag_edit_win.h"
#include "scoring/disag_util.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

using scoring::TfrmDisag_Windows;
using testsupport::MachineDouble;

namespace {

// Gives the complete wire form, with check character and CR, for what the machine sends as well as
// for what the window is expected to send.
QByteArray tg(const QString& text) { return DisagTelegramm(text); }

using testsupport::DisagMachine;

class DisagWindowsReader : public ReaderDb {
protected:
    // DisagWin is global and the reader writes the chosen settings back to it, so without this
    // reset one test's choices would show up in the next.
    void SetUp() override {
        ReaderDb::SetUp();
        DisagWin = TDisagWin();
    }
    // Runs the reader with 40 shots, one per target; start pressed at once.
    void read(const std::function<bool(TfrmDisag_Windows&)>& drive, int shots = 40, bool tenths = false) {
        // The first call only presses start. Handing over to drive at once would let idle end the
        // run before it began, since nothing is running or sending yet.
        bool started = false;
        run<TfrmDisag_Windows>(3, ReaderArgs(3, shots, tenths, 1, 0), [&, drive](TfrmDisag_Windows& d) {
            if (!started) {
                started = true;
                d.BitBtnSTART->click();
                return false;
            }
            return drive(d);
        });
    }
    // Both conditions are needed: telegrams may still be going out when no read-out is running.
    static bool idle(TfrmDisag_Windows& d) { return !d.Running() && !d.Sending(); }
};

} // namespace

TEST_F(DisagWindowsReader, TheInitialisationGoesOutUntilTheMachineTakesIt) {
    DisagMachine machine;
    machine.refuseInit = 1;
    machine.series = {tg("WSE")};
    read(idle);
    drain(machine.line);
    const QByteArray init = tg("SCH=LGES;RIA=GR;KAL=22;RIB=RB;TEA=ZT;TEG=25000;SSC=1;SGE=40;KSD;");
    EXPECT_EQ(init.right(2), QByteArray("z\r"));
    const QByteArray wire = machine.line.received();
    // After the one refusal the telegram is repeated at once, without a second ENQ (0x05) in front
    // of it.
    EXPECT_TRUE(wire.startsWith(QByteArray(1, 0x05) + init + init)) << wire.toStdString();
    EXPECT_FALSE(wire.contains("ABR"));
    EXPECT_EQ(wire.count(char(0x06)), 1); // the answer to "WSE"
}

TEST_F(DisagWindowsReader, TwentyFiveShotsAreSixtyAndTenthsSelectTenthRings) {
    DisagMachine machine;
    machine.series = {tg("WSE")};
    // A KALIBER of -1 selects nothing, which leaves "KAL=" empty in the telegram below.
    DisagWin.KALIBER = -1;
    QString ring;
    read(
        [&](TfrmDisag_Windows& d) {
            ring = d.ComboBoxRINGAUSWERTUNG->currentText();
            return idle(d);
        },
        25, true);
    drain(machine.line);
    EXPECT_EQ(ring, "Zehntel Ringe");
    ASSERT_FALSE(machine.ours.isEmpty());
    EXPECT_TRUE(machine.ours.first().startsWith("SCH=LGES;RIA=ZR;KAL=;RIB=RB;TEA=ZT;TEG=25000;SSC=1;SGE=60;"))
        << machine.ours.first().toStdString();
    // The settings are kept for the next read-out of the run.
    EXPECT_EQ(DisagWin.RINGAUSWERTUNG, 1);
}

TEST_F(DisagWindowsReader, ShotTelegramsAreAnsweredKeptAndBookedAtTheEnd) {
    DisagMachine machine;
    QByteArray falsch = tg("SCH=5;9.0;1.0;0.0;G");
    // The last byte is the CR and the one before it the check character, so only the check is
    // spoiled.
    falsch[falsch.size() - 2] = '!';
    // The good shot 3 and the spoiled shot 5 arrive in one piece, so the reader has to judge each
    // telegram by itself.
    machine.series = {tg("STA"), tg("SCH=3;9.8;123.4;90.0;G") + falsch, tg("SCH=4;9.9;50.0;0.0;"), tg("WSE")};
    read(idle);
    drain(machine.line);
    const schuss& s3 = schuesse[3];
    EXPECT_DOUBLE_EQ(s3.ring, 9.8);
    EXPECT_DOUBLE_EQ(s3.teiler, 123.4);
    EXPECT_NEAR(s3.x, 123.4, 1e-9);
    EXPECT_NEAR(s3.y, 0, 1e-9);
    EXPECT_FALSE(schuesse[4].gueltig); // without "G"
    EXPECT_FALSE(schuesse[5].gueltig); // wrong check
    EXPECT_EQ(schuesse[1].ring, 0);     // positions cleared before booking
    // No telegram here carries 7.7: position 121 keeps what it held before, so the clearing
    // doesn't reach that far.
    EXPECT_EQ(schuesse[121].ring, 7.7);
    const QByteArray wire = machine.line.received();
    // 0x15 is NAK, the answer to the telegram with the wrong check.
    EXPECT_TRUE(wire.contains(char(0x15)));
    EXPECT_FALSE(wire.contains("ABR"));
}

TEST_F(DisagWindowsReader, ATelegramInTwoPiecesIsAnsweredOnce) {
    DisagMachine machine;
    machine.series = {tg("STA")};
    QByteArray shot = tg("SCH=1;10.1;20.0;0.0;G");
    bool sent = false;
    read([&](TfrmDisag_Windows& d) {
        // Waits until "STA" is in the list and the machine expects no answer, so that the
        // hand-sent bytes don't mix with the running exchange.
        if (!sent && d.DatenListe.size() == 1 && !machine.waiting) {
            sent = true;
            // The shot in two pieces 150 ms apart; our ACK of it brings "WSE".
            machine.series = {tg("WSE")};
            machine.waiting = true;
            // The first eight bytes are "SCH=1;10", a text without CR. An answer to that piece
            // alone would upset the count of three ACKs below.
            machine.line.send(shot.left(8));
            machine.line.sendLater(shot.mid(8), 150);
        }
        return sent && idle(d);
    });
    drain(machine.line);
    EXPECT_DOUBLE_EQ(schuesse[1].ring, 10.1);
    EXPECT_EQ(machine.line.received().count(char(0x06)), 3); // STA, the shot, WSE
}

TEST_F(DisagWindowsReader, ACorrectionSendsTheTargetBackShotByShot) {
    DisagMachine machine;
    machine.series = {tg("STA"), tg("SCH=1;9.8;123.4;0.0;G"), tg("STA"), tg("SCH=2;8.7;200.5;0.0;G"), tg("STA"),
                      tg("SCH=3;7.1;300.0;0.0;G"), tg("SCH=4;7.2;310.0;0.0;G"), tg("SCH=5;7.3;320.0;0.0;G"),
                      tg("WSC=-1")};
    bool edited = false;
    read([&](TfrmDisag_Windows& d) {
        // "WSC=-1" ends the series in a state where a correction is possible; only then is the
        // edit button enabled, and start is blocked meanwhile.
        if (!edited && d.BitBtnEDIT->isEnabled()) {
            edited = true;
            EXPECT_FALSE(d.BitBtnSTART->isEnabled());
            testsupport::whenModal<TfrmDisag_Edit_Win>([](TfrmDisag_Edit_Win* e) {
                EXPECT_EQ(e->SpinEditZAHL->value(), 2);
                EXPECT_EQ(e->SpinEditSCHUSS->value(), 3);
                for (int i = 0; i < 3; ++i) e->MaskEditS[size_t(i)]->setText(QString("9.%1").arg(5 + i));
                e->BitBtnOK->click();
            });
            // The machine must be ready before the click, because the click opens the modal dialog
            // and sets off the correction telegrams.
            machine.waiting = false;
            machine.series = {tg("WSE")};
            d.BitBtnEDIT->click();
            return false;
        }
        // With the correction sent, the window waits for the machine, which has to be nudged by
        // hand to send the queued "WSE".
        if (edited && !d.Sending() && d.step == 3 && !machine.series.isEmpty()) machine.next(machine.line);
        return edited && idle(d);
    });
    drain(machine.line);
    QList<QByteArray> korrektur;
    // The initialisation also begins with "SCH=", so dropping those leaves just the correction
    // telegrams, in the order sent.
    for (const QByteArray& t : machine.ours)
        if (!t.startsWith("SCH=")) korrektur << t;
    EXPECT_EQ(korrektur, (QList<QByteArray>{tg("EDI=5;3"), tg("S=1;9.8;123.40;U"), tg("S=2;8.7;200.50;U"),
                                            tg("S=3;9.5;99999.99;V"), tg("S=4;9.6;99999.99;V"),
                                            tg("S=5;9.7;99999.99;V")}));
    // Each telegram only after ENQ/STX, and the next only after our ACK of its ACK.
    const QByteArray wire = machine.line.received();
    const qsizetype edi = wire.indexOf(tg("EDI=5;3"));
    ASSERT_GT(edi, 0);
    EXPECT_EQ(wire.at(edi - 1), char(0x05));
    const qsizetype s1 = wire.indexOf(tg("S=1;9.8;123.40;U"));
    // Between the two telegrams stand exactly our ACK (0x06) and the next ENQ (0x05).
    EXPECT_EQ(wire.mid(edi + tg("EDI=5;3").size(), s1 - edi - tg("EDI=5;3").size()), QByteArray("\x06\x05"));
    EXPECT_DOUBLE_EQ(schuesse[3].ring, 9.5);
    EXPECT_DOUBLE_EQ(schuesse[3].teiler, 99999.99);
    EXPECT_NEAR(schuesse[3].x, 0, 1e-9);
    EXPECT_NEAR(schuesse[3].y, 99999.99, 1e-9);
    EXPECT_DOUBLE_EQ(schuesse[1].ring, 9.8);
}

TEST_F(DisagWindowsReader, FertigBooksWhatArrivedSoFar) {
    DisagMachine machine;
    machine.series = {tg("STA"), tg("SCH=1;9.1;10.0;0.0;G"), tg("STA")};
    read([&](TfrmDisag_Windows& d) {
        // While a read-out is running, the start button ends it. The third line is the "STA" of a
        // target that has no shot yet.
        if (d.Running() && d.DatenListe.size() == 3) d.BitBtnSTART->click();
        return idle(d);
    });
    drain(machine.line);
    EXPECT_DOUBLE_EQ(schuesse[1].ring, 9.1);
    EXPECT_FALSE(schuesse[2].gueltig);
    EXPECT_EQ(schuesse[2].ring, 0);
    EXPECT_FALSE(machine.line.received().contains("ABR"));
}

TEST_F(DisagWindowsReader, CloseBeforeAnyReadOutLogsOutAndKeepsTheSettings) {
    {
        DisagMachine machine;
        bool clicked = false;
        // Calls run directly, since read would press start first.
        run<TfrmDisag_Windows>(3, ReaderArgs(3, 40, false, 1, 0), [&clicked](TfrmDisag_Windows& d) {
            if (!clicked) {
                clicked = true;
                d.ComboBoxST->setCurrentIndex(7);
                d.BitBtnCLOSE->click();
            }
            // Waits for the window to go, as the logout is sent before it closes.
            return !d.isVisible();
        });
        drain(machine.line);
        EXPECT_EQ(machine.ours, QList<QByteArray>{tg("ABR")});
        EXPECT_TRUE(machine.line.received().startsWith(QByteArray(1, 0x05) + tg("ABR") + QByteArray(1, 0x06)));
    }
    // The first machine is gone by now; the second window gets its selection from DisagWin alone.
    DisagMachine machine;
    int shown = -1;
    run<TfrmDisag_Windows>(3, ReaderArgs(3, 40, false, 1, 0), [&](TfrmDisag_Windows& d) {
        shown = d.ComboBoxST->currentIndex();
        return true;
    });
    EXPECT_EQ(shown, 7);
}
