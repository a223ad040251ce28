#pragma once
// The SAM protocol (SAM 4000, Disag RM IV, RIKA SAG1 V1.5) at 9,600 baud.
//
// One exchange: the PC sends the address byte B2 and ENQ; the machine answers
// with a frame STX ... ETB, check byte, "$"; the PC answers ACK and logs out
// with B0. Exchanges repeat from the address byte until the wanted number of
// shots has arrived. A reply that does not start with STX gets ENQ again; a
// frame with a wrong check (XOR of STX through ETB), without ETB, check byte
// or "$", or longer than the link's cap, gets NAK after a pause, and the
// machine repeats it. Waits have no time limit; Stop ("&Fertig") ends them.
//
// Frames go into a 4,096-byte buffer that is kept between frames: the record
// count sits at positions 30 and 31, record k (24 bytes) at 33 + 24 (k - 1),
// so a short frame's records beyond its end come from the frame before. Only
// buffer positions 1 to min(shots, 120) are written.
#include "core/global.h"
#include "scoring/ReaderBase.h"
#include "scoring/SerialLink.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <array>

namespace scoring {

// Ring, Teiler, x and y of one 24-byte SAM record; ReaderError for a field that is no number.
schuss ParseSamRecord(const char* record);

class SamProtocol : public QObject {
    Q_OBJECT
public:
    static constexpr int kBaud = 9600;
    static constexpr int kFrameBuffer = 4096;

    explicit SamProtocol(SchussArray& buffer, QObject* parent = nullptr);

    // Opens the port and starts the first exchange; false when the port does not open.
    bool Start(const QString& comName, int shots);
    // "&Fertig": ACK and log-out, the frame under way dropped, the port closed.
    void Stop();
    bool Running() const { return running_; }
    int Step() const { return step_; }
    SerialLink& Link() { return link_; }
    const std::array<char, kFrameBuffer>& SamData() const { return samData_; }

signals:
    void Status(const QString& text);
    // One record of a frame counted; stored: the shot went to the buffer.
    void Record(bool stored, double ring);
    // Every text received, as it came.
    void TextReceived(const QByteArray& text);
    // The read-out is over; message: why it failed (empty when it did not).
    void Finished(const QString& message);

private:
    void beginExchange();
    void sendEnq();
    void waitForStx();
    void onText(const QByteArray& text, bool overflowed);
    void frame(const QByteArray& text, bool overflowed);
    void endExchange();
    void finish(const QString& message);

    SchussArray& buffer_;
    SerialLink link_;
    QTimer repeat_;
    std::array<char, kFrameBuffer> samData_{};
    QList<QByteArray> held_; // texts that came while a repeat request was pending
    int step_ = 0;
    bool genug_ = false;
    bool ende_ = false;
    bool running_ = false;
    int s_ = 0;
    int soFar_ = 0;
    int p_ = 1;
};

class TfrmSamRika : public TSerialReaderDialog {
    Q_OBJECT
public:
    explicit TfrmSamRika(QWidget* parent = nullptr);
    // shots, tenths.
    void ShowModalParam(const QVariantList& args) override;
    bool Running() const override { return protocol_.Running(); }
    SamProtocol& Protocol() { return protocol_; }

protected:
    bool StartReadout() override;
    void StopReadout() override { protocol_.Stop(); }
    void ClosePort() override { protocol_.Link().close(); }

private:
    SamProtocol protocol_;
    RingListe ringe_;
    bool protokoll_ = false;
};

} // namespace scoring
