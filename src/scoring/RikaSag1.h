#pragma once
// The RIKA SAG1 V1.98 protocol at 9,600 baud.
//
// Each exchange logs in anew: the address byte chosen by the reply mode, then
// the series length (ESC "S" and at least three digits, CR), the shots per
// target (ESC "U", CR) and the tenths mode (ESC "Z3", CR, always), each sent
// only after the machine answered the one before; then SYN asks for the frame
// SOH ... EOT, check byte. A good frame gets 0C, a bad one BS (08), and the
// log-out is D0, after which what the machine still sends is read once and
// dropped. The frame buffer holds 8,192 bytes: the record count at positions
// 30 to 32, record k (24 bytes) at 34 + 24 (k - 1).
//
// "Wiederholen" sends BS and waits for the frame at any time; pressed with no
// read-out running it leaves the exchange waiting, so the next Start only
// stops it (the machine's own sequence).
#include "scoring/FrameReadout.h"
#include "scoring/ReaderBase.h"

class QPushButton;

namespace scoring {

schuss ParseRikaRecord(const char* record);

class RikaSag1Protocol : public FrameReadout {
    Q_OBJECT
public:
    explicit RikaSag1Protocol(SchussArray& buffer, QObject* parent = nullptr);

    // Reply mode 0 "Gesamtserienabfrage" D3, 1 "Einzelschuss" D1, 2 "5 Schuss" D4, 3 "10 Schuss" D2, others D3.
    static char AddressByte(int replyMode);
    // ESC "S" + the shots as at least three digits + CR.
    static QByteArray SeriesCommand(int shots);

    // Before a read-out: the shots wanted, shots per target and reply mode; the repeat flag is cleared.
    void Prepare(int shots, int shotsPerTarget, int replyMode);
    // "Wiederholen".
    void Repeat();

protected:
    void LogIn() override;
    void LogInText(const QByteArray& text) override;
    void StoppedWhileWaiting() override;
    void AfterLogout() override;
    void GoodFrame() override { repeatFlag_ = false; }
    void BadFrame() override { repeatFlag_ = true; }

private:
    int shots_ = 0;
    int sps_ = 0;
    char address_ = char(0xD3);
    int stage_ = 0;
    bool repeatFlag_ = false;
};

class TfrmRikaSag1 : public TSerialReaderDialog {
    Q_OBJECT
public:
    explicit TfrmRikaSag1(QWidget* parent = nullptr);
    // shots, tenths, shots per target, reply mode.
    void ShowModalParam(const QVariantList& args) override;
    bool Running() const override { return protocol_.Running() || protocol_.Step() != 0; }
    RikaSag1Protocol& Protocol() { return protocol_; }

    QPushButton* ButtonREPEAT;
    int sps = 0;
    int r = 0;

protected:
    bool StartReadout() override;
    void StopReadout() override { protocol_.Stop(); }
    // Closing leaves the port to the read-out, which closes it when it ends.
    void ClosePort() override {}

private:
    RikaSag1Protocol protocol_;
};

} // namespace scoring
