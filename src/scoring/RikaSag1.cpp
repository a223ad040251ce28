/*
 * Drives the RIKA log-in as a chain: LogIn sends the address byte, and each text handed to
 * LogInText shows the answer and sends the next command, until the fourth answer leads to the
 * frame request. The commands are built from members, so the dialog calls Prepare before
 * BeginReadout. A bad frame sets the repeat flag and a good one clears it; the flag decides
 * whether a stop while waiting turns into a repeat request.
 */
#include "scoring/RikaSag1.h"

#include "core/tools/CodePage.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace scoring {

namespace {

constexpr char ESC = 0x1B, CR = 0x0D;

// Offsets here count from zero: 29 and 33 are the buffer positions 30 and 34 of the protocol
// description.
const FrameReadout::Format kRika = {
    0x01, 0x04, false, 8192, 29, 3, 33, &ParseRikaRecord, 0x0C, 0x08, 0x16, char(0xD0),
    "Sende SYN", "Warte auf SOH", "Warte auf Ende"};

// A log-in answer as the result list shows it.
QString answer(const QByteArray& text) {
    QString t = cp1252::decode(text);
    while (t.endsWith(QLatin1Char('\r')) || t.endsWith(QLatin1Char('\n'))) t.chop(1);
    return t;
}

} // namespace

// The ring's digits are at 0 and 1 with the tenth directly behind at 2, the Teiler's at 4 to 7
// with its tenth at 8; x and y take six bytes from 10 and 17.
schuss ParseRikaRecord(const char* r) { return ParseRecord(r, {0, 2, 4, 8, 10, 6, 17, 6}); }

RikaSag1Protocol::RikaSag1Protocol(SchussArray& buffer, QObject* parent) : FrameReadout(buffer, kRika, parent) {}

char RikaSag1Protocol::AddressByte(int replyMode) {
    switch (replyMode) {
    case 1: return char(0xD1);
    case 2: return char(0xD4);
    case 3: return char(0xD2);
    default: return char(0xD3);
    }
}

// 5 shots give "S005" between ESC and CR. Padding does not cut, so 1000 goes out with all four
// digits.
QByteArray RikaSag1Protocol::SeriesCommand(int shots) {
    return QByteArray(1, ESC) + 'S' + QByteArray::number(shots).rightJustified(3, '0') + CR;
}

void RikaSag1Protocol::Prepare(int shots, int shotsPerTarget, int replyMode) {
    shots_ = shots;
    sps_ = shotsPerTarget;
    address_ = AddressByte(replyMode);
    repeatFlag_ = false;
}

void RikaSag1Protocol::Repeat() {
    emit Status(QStringLiteral("Wiederholen"));
    Send(0x08);
    SetStep(3);
}

void RikaSag1Protocol::LogIn() {
    // Every log-in starts again with the version answer, wherever an earlier one broke off.
    stage_ = 0;
    emit Status(QStringLiteral("Sende Adresse"));
    Send(address_);
}

void RikaSag1Protocol::LogInText(const QByteArray& text) {
    // The switch sees the stage of the answer that has just come, while stage_ already stands at
    // the next one.
    switch (stage_++) {
    case 0:
        emit Line(QStringLiteral("Version: ") + answer(text));
        emit Status(QStringLiteral("Sende Serie"));
        Link().send(SeriesCommand(shots_));
        break;
    case 1:
        emit Line(QStringLiteral("Schuss: ") + answer(text));
        emit Status(QStringLiteral("Sende Schuss"));
        Link().send(QByteArray(1, ESC) + 'U' + QByteArray::number(sps_) + CR);
        break;
    case 2:
        emit Line(QStringLiteral("Schuss pro Scheibe: ") + answer(text));
        emit Status(QStringLiteral("Sende Zehntel"));
        Link().send(QByteArray(1, ESC) + "Z3" + CR);
        break;
    default:
        emit Line(QStringLiteral("Zehntel: ") + answer(text));
        SendRequest();
        break;
    }
}

void RikaSag1Protocol::StoppedWhileWaiting() {
    // The step must be set before Repeat, which sets step 3 itself and has to have the last word.
    SetStep(2);
    if (repeatFlag_) Repeat();
}

// The bytes taken are dropped; the limit is LastTextSize(), and anything beyond it stays pending
// in the link.
void RikaSag1Protocol::AfterLogout() { Link().takePending(int(LastTextSize())); }

TfrmRikaSag1::TfrmRikaSag1(QWidget* parent)
    : TSerialReaderDialog(parent, QStringLiteral("RIKA SAG1 V1.98")), protocol_(schuesse) {
    setObjectName(QStringLiteral("frmRikaSag1"));
    ButtonREPEAT = new QPushButton(QStringLiteral("Wiederholen"), this);
    ButtonREPEAT->setObjectName(QStringLiteral("ButtonREPEAT"));
    buttonRow()->insertWidget(1, ButtonREPEAT);
    connect(ButtonREPEAT, &QPushButton::clicked, &protocol_, &RikaSag1Protocol::Repeat);
    Connect(protocol_);
}

// An argument left out reads as 0 or false, so a missing reply mode selects D3.
void TfrmRikaSag1::ShowModalParam(const QVariantList& args) {
    s = args.value(0).toInt();
    z = args.value(1).toBool();
    sps = args.value(2).toInt();
    r = args.value(3).toInt();
    exec();
}

bool TfrmRikaSag1::StartReadout() {
    protocol_.Prepare(s, sps, r);
    return BeginReadout(protocol_);
}

} // namespace scoring
