#include "scoring/SamRika.h"

#include "core/CodePage.h"
#include "platform/Messages.h"
#include "scoring/ReaderTiming.h"

#include <QListWidget>

namespace scoring {

namespace {
constexpr char STX = 0x02, ENQ = 0x05, ACK = 0x06, NAK = 0x15, ETB = 0x17;
constexpr char kAddress = char(0xB2), kLogout = char(0xB0);

QByteArray pick(const char* r, std::initializer_list<int> offsets) {
    QByteArray t;
    for (int o : offsets) t += o < 0 ? ',' : r[o];
    return t;
}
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

SamProtocol::SamProtocol(SchussArray& buffer, QObject* parent) : QObject(parent), buffer_(buffer) {
    repeat_.setSingleShot(true);
    connect(&link_, &SerialLink::textReceived, this, &SamProtocol::onText);
    connect(&repeat_, &QTimer::timeout, this, [this] {
        link_.send(QByteArray(1, NAK));
        waitForStx();
    });
}

bool SamProtocol::Start(const QString& comName, int shots) {
    if (running_) return true;
    s_ = shots;
    genug_ = false;
    soFar_ = 0;
    p_ = 1;
    held_.clear();
    if (!link_.open(comName, kBaud)) return false;
    running_ = true;
    beginExchange();
    return true;
}

void SamProtocol::beginExchange() {
    step_ = 1;
    ende_ = false;
    emit Status(QStringLiteral("Anmelden"));
    emit Status(QStringLiteral("Sende Adresse"));
    link_.send(QByteArray(1, kAddress));
    sendEnq();
}

void SamProtocol::sendEnq() {
    step_ = 2;
    emit Status(QStringLiteral("Sende ENQ"));
    link_.send(QByteArray(1, ENQ));
    waitForStx();
}

void SamProtocol::waitForStx() {
    step_ = 3;
    emit Status(QStringLiteral("Warte auf STX"));
    if (!held_.isEmpty()) {
        const QByteArray text = held_.takeFirst();
        QTimer::singleShot(0, this, [this, text] { onText(text, false); });
    }
}

void SamProtocol::onText(const QByteArray& text, bool overflowed) {
    if (!running_) return;
    emit TextReceived(text);
    if (step_ != 3) {
        // The machine spoke while a repeat request was pending; the text is read after it.
        if (repeat_.isActive()) held_.append(text);
        return;
    }
    if (text.isEmpty()) return;
    if (text.at(0) != STX) {
        sendEnq();
        return;
    }
    frame(text, overflowed);
}

void SamProtocol::frame(const QByteArray& text, bool overflowed) {
    step_ = 4;
    emit Status(QStringLiteral("Lese Daten"));
    const qsizetype etb = text.indexOf(ETB);
    const qsizetype end = etb < 0 ? text.size() : etb;
    std::copy_n(text.constData(), qMin<qsizetype>(end, kFrameBuffer), samData_.begin());
    unsigned char check = 0;
    for (qsizetype i = 0; i < (etb < 0 ? text.size() : etb + 1); ++i) check ^= static_cast<unsigned char>(text[i]);

    step_ = 5;
    emit Status(QStringLiteral("Kontrolliere Checksumme"));
    const bool hasCheck = etb >= 0 && etb + 1 < text.size();
    step_ = 6;
    emit Status(QStringLiteral("Warte auf Dollar"));
    const bool good = !overflowed && hasCheck && etb + 2 < text.size() && text[etb + 2] == '$' &&
                      static_cast<unsigned char>(text[etb + 1]) == check;
    if (good) {
        emit Status(QStringLiteral("Daten empfangen"));
        link_.send(QByteArray(1, ACK));
        ende_ = true;
        endExchange();
        return;
    }
    emit Status(QStringLiteral("Wiederholen"));
    repeat_.start(readerTiming().repeatDelayMs);
}

void SamProtocol::endExchange() {
    emit Status(QStringLiteral("Abmelden"));
    link_.send(QByteArray(1, kLogout));
    step_ = 0;
    if (!genug_) {
        try {
            const int n = qMin(ReaderInteger(QByteArray(samData_.data() + 29, 2)), 120);
            for (int k = 1; k <= n; ++k) {
                if (soFar_ + k <= s_ && p_ <= 120) {
                    const schuss shot = ParseSamRecord(samData_.data() + 32 + 24 * (k - 1));
                    schuss& target = buffer_[p_];
                    target.ring = shot.ring;
                    target.teiler = shot.teiler;
                    target.x = shot.x;
                    target.y = shot.y;
                    target.gueltig = true;
                    ++p_;
                    emit Record(true, shot.ring);
                } else {
                    emit Record(false, 0);
                }
            }
            soFar_ += qMax(n, 0);
        } catch (const ReaderError& e) {
            finish(e.message());
            return;
        }
        if (soFar_ >= s_) {
            genug_ = true;
            ende_ = true;
            platform::beep();
        }
    }
    if (genug_)
        finish({});
    else
        beginExchange();
}

void SamProtocol::Stop() {
    if (!running_) return;
    ende_ = true;
    genug_ = true;
    repeat_.stop();
    held_.clear();
    step_ = 0;
    link_.send(QByteArray(1, ACK));
    link_.send(QByteArray(1, kLogout));
    endExchange();
}

void SamProtocol::finish(const QString& message) {
    repeat_.stop();
    held_.clear();
    step_ = 0;
    link_.close();
    running_ = false;
    emit Finished(message);
}

TfrmSamRika::TfrmSamRika(QWidget* parent)
    : TSerialReaderDialog(parent, QStringLiteral("SAM4000 / RIKA SAG1 V1.5")), protocol_(schuesse),
      ringe_(ListBoxERGEBNIS) {
    setObjectName(QStringLiteral("frmSamRika"));
    connect(&protocol_, &SamProtocol::Status, this, &TfrmSamRika::SetStatus);
    connect(&protocol_, &SamProtocol::Record, this, [this](bool stored, double ring) {
        ringe_.Record(stored ? std::optional<double>(ring) : std::nullopt);
    });
    connect(&protocol_, &SamProtocol::TextReceived, this, [this](const QByteArray& text) {
        if (protokoll_) WriteProtokollString(QStringLiteral("PROTO2.TXT"), cp1252::decode(text));
    });
    connect(&protocol_, &SamProtocol::Finished, this, &TfrmSamRika::ReadoutEnded);
}

void TfrmSamRika::ShowModalParam(const QVariantList& args) {
    s = args.value(0).toInt();
    z = args.value(1).toBool();
    exec();
}

bool TfrmSamRika::StartReadout() {
    ListBoxERGEBNIS->clear();
    protokoll_ = Protokoll();
    if (!protocol_.Start(PortName(), s)) return false;
    ringe_.Begin();
    return true;
}

} // namespace scoring
