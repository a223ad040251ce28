/*
 * Supplies what the SAM machines need on top of the shared frame read-out: the format table, the
 * record layout and the log-in. The log-in waits for no answer; the address byte is followed at
 * once by the frame request.
 */
#include "scoring/SamRika.h"

namespace scoring {

namespace {

const FrameReadout::Format kSam = {
    0x02, 0x17, true, 4096, 29, 2, 32, &ParseSamRecord, 0x06, 0x15, 0x05, char(0xB0),
    "Sende ENQ", "Warte auf STX", "Warte auf Dollar"};

} // namespace

// One byte lies between whole digits and tenth, at 2 for the ring and at 9 for the Teiler, and is
// skipped.
schuss ParseSamRecord(const char* r) { return ParseRecord(r, {0, 3, 5, 10, 12, 5, 18, 5}); }

SamProtocol::SamProtocol(SchussArray& buffer, QObject* parent) : FrameReadout(buffer, kSam, parent) {}

void SamProtocol::LogIn() {
    emit Status(QStringLiteral("Sende Adresse"));
    Send(char(0xB2));
    SendRequest();
}

TfrmSamRika::TfrmSamRika(QWidget* parent)
    : TSerialReaderDialog(parent, QStringLiteral("SAM4000 / RIKA SAG1 V1.5")), protocol_(schuesse) {
    setObjectName(QStringLiteral("frmSamRika"));
    Connect(protocol_);
}

void TfrmSamRika::ShowModalParam(const QVariantList& args) {
    s = args.value(0).toInt();
    z = args.value(1).toBool();
    exec();
}

bool TfrmSamRika::StartReadout() { return BeginReadout(protocol_); }

} // namespace scoring
