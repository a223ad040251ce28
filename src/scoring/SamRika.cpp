#include "scoring/SamRika.h"

namespace scoring {

namespace {

QByteArray pick(const char* r, std::initializer_list<int> offsets) {
    QByteArray t;
    for (int o : offsets) t += o < 0 ? ',' : r[o];
    return t;
}

const FrameReadout::Format kSam = {
    0x02, 0x17, true, 4096, 29, 2, 32, &ParseSamRecord, 0x06, 0x15, 0x05, char(0xB0),
    "Sende ENQ", "Warte auf STX", "Warte auf Dollar"};

} // namespace

schuss ParseSamRecord(const char* r) {
    schuss s;
    s.ring = ReaderNumber(pick(r, {0, 1, -1, 3}));
    s.teiler = ReaderNumber(pick(r, {5, 6, 7, 8, -1, 10}));
    s.x = ReaderNumber(QByteArray(r + 12, 5));
    s.y = ReaderNumber(QByteArray(r + 18, 5));
    s.gueltig = true;
    return s;
}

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
