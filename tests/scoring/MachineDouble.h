#pragma once
// A scoring machine on a pseudo-terminal. The reader opens the slave side
// (registered as a COM port with platform::setSerialDevice); the double
// holds the master side, answers by a script and records every byte in both
// directions with its time.
//
// A script step waits until the bytes received since the previous step
// contain `expect`, then sends `reply` after `delayMs`. A responder, when
// set, sees every chunk read instead and answers as it likes.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QSocketNotifier;

namespace testsupport {

class MachineDouble : public QObject {
    Q_OBJECT
public:
    struct Event {
        qint64 ns;     // since the double was made
        bool fromPc;   // read from the line (sent by the reader)
        QByteArray bytes;
    };
    struct Step {
        QByteArray expect;
        QByteArray reply;
        int delayMs = 0;
    };

    // comName: the port the reader will open ("COM1").
    explicit MachineDouble(const QString& comName = QStringLiteral("COM1"));
    ~MachineDouble() override;

    QString slavePath() const { return slave_; }
    void script(const QByteArray& expect, const QByteArray& reply, int delayMs = 0);
    std::function<void(MachineDouble&, const QByteArray& chunk)> responder;
    // Writes to the reader at once.
    void send(const QByteArray& bytes);
    void sendLater(const QByteArray& bytes, int delayMs);

    const QList<Event>& log() const { return log_; }
    // Everything the reader sent, in order.
    QByteArray received() const;
    // The reader's bytes between two writes of the double, in order.
    QList<QByteArray> runs() const;
    // Time (ns) of the first reader byte of `bytes` after index `fromEvent` of the log; -1 if none.
    qint64 timeOfReceived(char byte, int fromEvent = 0) const;
    int pendingSteps() const { return int(steps_.size()); }
    // The reader closed the line after it had written to it (read() on the master gave EIO).
    bool hungUp() const { return hungUp_; }
    qint64 nowNs() const { return clock_.nsecsElapsed(); }
    // Reads what the reader has written so far, now.
    void readMaster();

private:
    void matchScript();

    int master_ = -1;
    QString slave_;
    QString comName_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer retry_;
    QElapsedTimer clock_;
    QList<Event> log_;
    QList<Step> steps_;
    QByteArray unmatched_;
    bool hungUp_ = false;
};

// The frame bytes of a scoring machine: text with its check byte(s) appended by the caller.
inline QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b += char(v);
    return b;
}

} // namespace testsupport
