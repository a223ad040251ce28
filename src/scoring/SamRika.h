#pragma once
// The SAM protocol (SAM 4000, Disag RM IV, RIKA SAG1 V1.5) at 9,600 baud.
//
// One exchange: the PC sends the address byte B2 and ENQ; the machine answers
// with a frame STX ... ETB, check byte, "$"; the PC answers ACK and logs out
// with B0. A bad frame gets NAK. The frame buffer holds 4,096 bytes: the record
// count at positions 30 and 31, record k (24 bytes) at 33 + 24 (k - 1).
// Everything else is FrameReadout's.
#include "scoring/FrameReadout.h"
#include "scoring/ReaderBase.h"

namespace scoring {

// Ring, Teiler, x and y of one 24-byte SAM record; ReaderError for a field that is no number.
schuss ParseSamRecord(const char* record);

class SamProtocol : public FrameReadout {
    Q_OBJECT
public:
    explicit SamProtocol(SchussArray& buffer, QObject* parent = nullptr);

protected:
    void LogIn() override;
};

class TfrmSamRika : public TSerialReaderDialog {
    Q_OBJECT
public:
    explicit TfrmSamRika(QWidget* parent = nullptr);
    // shots, tenths.
    void ShowModalParam(const QVariantList& args) override;
    bool Running() const override { return protocol_.Running() || protocol_.Step() != 0; }
    SamProtocol& Protocol() { return protocol_; }

protected:
    bool StartReadout() override;
    void StopReadout() override { protocol_.Stop(); }
    void ClosePort() override { protocol_.Link().close(); }

private:
    SamProtocol protocol_;
};

} // namespace scoring
