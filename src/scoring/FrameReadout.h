#pragma once
// The read-out that the SAM and RIKA protocols share: exchanges, each a
// log-in, a request, one frame and a log-out, until the wanted number of
// shots has arrived or the user stops.
//
// A frame starts with its start byte and its data end at the end byte, which
// is followed by a check byte (the XOR of all bytes from the start byte
// through the end byte) and, for the SAM protocol, "$". A reply that does not
// begin with the start byte gets the request again; a bad frame (wrong check,
// no end byte, nothing after it, or longer than the link's cap) gets the
// repeat request after a pause, and the machine sends it again. Waits have no
// time limit; Stop ends them.
//
// Frames are copied into a buffer that is kept between frames (bad frames
// too): the record count and the records are read from it by position. A
// frame too short for its count (capped at 120) is a bad frame like one with
// a wrong check byte, so records come only from the bytes the frame brought,
// never from what an earlier frame left behind. Only buffer positions 1 to
// min(shots, 120) are written.
//
// Steps (Step()): 0 no exchange, 1 log-in, 2 request, 3 waiting for the frame,
// 4 to 6 checking it.
#include "core/datamodule/global.h"
#include "scoring/SerialLink.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <vector>

namespace scoring {

class FrameReadout : public QObject {
    Q_OBJECT
public:
    struct Format {
        char start, end;
        bool dollarAfterCheck;
        int bufferSize;
        int countPos, countDigits; // 0-based position of the record count in the buffer
        int firstRecord;           // 0-based position of record 1; records are kRecordSize bytes
        schuss (*parse)(const char* record);
        char ack, repeat, request, logout;
        const char* requestStatus; // "Sende ENQ"
        const char* waitStatus;    // "Warte auf STX"
        const char* endStatus;     // "Warte auf Dollar"
    };
    static constexpr int kBaud = 9600;
    static constexpr int kRecordSize = 24;
    static constexpr int kMaxRecords = 120;

    FrameReadout(SchussArray& buffer, const Format& format, QObject* parent = nullptr);

    // Opens the port and starts the first exchange; false when the port does not open.
    bool Start(const QString& comName, int shots);
    // "&Fertig": the stop bytes, then the exchange ends as after a frame with
    // no records; the frame under way is dropped, the port closed. Without a
    // read-out it only sends the stop bytes (nothing when the port is closed)
    // and sets the step to 0.
    void Stop();
    bool Running() const { return running_; }
    int Step() const { return step_; }
    SerialLink& Link() { return link_; }
    const std::vector<char>& Data() const { return data_; }

signals:
    void Status(const QString& text);
    // A line for the result list (the log-in's answers).
    void Line(const QString& text);
    // One record of a frame counted; stored: the shot went to the buffer.
    void Record(bool stored, double ring);
    // Every text received, as it came.
    void TextReceived(const QByteArray& text);
    // The read-out is over; message: why it failed (empty when it did not).
    void Finished(const QString& message);

protected:
    // Step 1: sends what logs the machine in; calls SendRequest when done.
    virtual void LogIn() = 0;
    // A text received during the log-in.
    virtual void LogInText(const QByteArray&) {}
    // Stop found the exchange waiting for its frame.
    virtual void StoppedWhileWaiting() {}
    // After the log-out byte.
    virtual void AfterLogout() {}
    // A good frame / a bad frame came.
    virtual void GoodFrame() {}
    virtual void BadFrame() {}
    virtual QByteArray StopBytes() const { return QByteArray(1, format_.ack) + format_.logout; }

    void SendRequest();
    void WaitForFrame();
    void SetStep(int step) { step_ = step; }
    void Send(char byte) { link_.send(QByteArray(1, byte)); }
    qsizetype LastTextSize() const { return lastText_; }

private:
    void beginExchange();
    void onText(const QByteArray& text, bool overflowed);
    void frame(const QByteArray& text, bool overflowed);
    // The frame just copied (dataEnd bytes before its end byte) holds the
    // count field and as many records as it counts.
    bool holdsItsRecords(qsizetype dataEnd) const;
    void endExchange();
    void finish(const QString& message);

    SchussArray& buffer_;
    const Format& format_;
    SerialLink link_;
    QTimer repeat_;
    std::vector<char> data_;
    QList<QByteArray> held_; // texts that came while a repeat request was pending
    qsizetype lastText_ = 0;
    int step_ = 0;
    bool genug_ = false;
    bool ende_ = false;
    bool running_ = false;
    int s_ = 0;
    int soFar_ = 0;
    int p_ = 1;
};

} // namespace scoring
