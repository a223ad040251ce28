#pragma once
// The serial line of one read-out. The reader opens it by the Windows port
// name ("COM" + n, resolved by platform::serialDevice) at its protocol's baud
// rate, 8 data bits, no parity, one stop bit, no flow control, DTR and RTS
// off (a pseudo-terminal refuses the modem lines; that is not an error).
//
// Incoming bytes are collected into texts: a text ends at the first quiet
// gap (ReaderTiming::quietGapMs) after its last byte and is handed over by
// textReceived. A text is capped at kMaxText bytes; what comes beyond is
// dropped and the text is marked as overflowed, so a machine that never stops
// sending cannot exhaust memory. Protocols are state machines on these texts;
// nothing here sleeps or runs an event loop of its own.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QSerialPort;

namespace scoring {

class SerialLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxText = 64 * 1024;

    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // False when the device is missing or cannot be opened.
    bool open(const QString& comName, int baudRate);
    void close();
    bool isOpen() const;
    QString errorString() const { return error_; }

    void send(const QByteArray& bytes);
    // Bytes of the text being collected, taken without waiting for its end (at most maxBytes).
    QByteArray takePending(int maxBytes);
    // Forgets what was received and not yet handed over.
    void discardPending();

    QSerialPort* port() const { return port_.get(); }

signals:
    void textReceived(const QByteArray& text, bool overflowed);
    // Every write, as it goes to the port (for protocol logs and measurements).
    void sent(const QByteArray& bytes);

private:
    void readAvailable();
    void textEnded();

    std::unique_ptr<QSerialPort> port_;
    QByteArray pending_;
    bool overflowed_ = false;
    QTimer quiet_;
    QString error_;
};

} // namespace scoring
