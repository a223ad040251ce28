/*
 * Plays the device end of a serial line over a pseudo-terminal: the program under test opens the
 * slave side under a registered port name, while this object reads and writes the master. Incoming
 * bytes are logged with a timestamp, then go either to a responder callback or to a list of
 * expect/reply steps. Reads and delayed replies depend on a running Qt event loop.
 */
#include "MachineDouble.h"

#include "platform/SerialPorts.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

MachineDouble::MachineDouble(const QString& comName) : comName_(comName) {
    clock_.start();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slave_ = QString::fromLocal8Bit(ptsname(master_));
    termios t{};
    // Raw mode stops the terminal layer from echoing bytes or translating line endings, which
    // would corrupt binary traffic.
    if (tcgetattr(master_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
    }
    platform::setSerialDevice(comName_, slave_);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MachineDouble::readMaster);
    // Without an open slave, read() on the master fails at once; look again shortly.
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { notifier_->setEnabled(true); });
}

MachineDouble::~MachineDouble() {
    platform::setSerialDevice(comName_, {});
    // The notifier must go before the descriptor it watches is closed.
    delete notifier_;
    if (master_ >= 0) ::close(master_);
}

void MachineDouble::script(const QByteArray& expect, const QByteArray& reply, int delayMs) {
    steps_.append({expect, reply, delayMs});
    // The expected bytes may have arrived already, so match now instead of waiting for the next
    // read.
    matchScript();
}

void MachineDouble::send(const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(master_, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            // The reader's input queue is full: let it read.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } else {
            break;
        }
    }
    // Logged once writing ends, with only the bytes actually written, so the time marks the end of
    // the send.
    log_.append({clock_.nsecsElapsed(), false, data.left(done)});
}

void MachineDouble::sendLater(const QByteArray& data, int delayMs) {
    QTimer::singleShot(delayMs, this, [this, data] { send(data); });
}

void MachineDouble::readMaster() {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            const QByteArray chunk(buf, n);
            log_.append({clock_.nsecsElapsed(), true, chunk});
            if (responder) {
                responder(*this, chunk);
            } else {
                unmatched_ += chunk;
                matchScript();
            }
            continue;
        }
        if (n < 0 && errno == EIO) {
            // A failure before any byte has arrived just means that nobody has opened the port
            // yet, so it doesn't count as a hang-up.
            if (!received().isEmpty()) hungUp_ = true;
            notifier_->setEnabled(false);
            retry_.start(2);
        }
        return;
    }
}

void MachineDouble::matchScript() {
    while (!steps_.isEmpty()) {
        const qsizetype at = unmatched_.indexOf(steps_.first().expect);
        if (at < 0) return;
        // Remove the step before replying: send() may process events and re-enter this method,
        // which would otherwise answer the same step twice.
        const Step step = steps_.takeFirst();
        // Bytes ahead of the match are dropped too: with "xxAB" pending and "AB" expected, all
        // four go.
        unmatched_.remove(0, at + step.expect.size());
        if (step.reply.isEmpty()) continue;
        if (step.delayMs > 0)
            sendLater(step.reply, step.delayMs);
        else
            send(step.reply);
    }
}

QByteArray MachineDouble::received() const {
    QByteArray all;
    for (const Event& e : log_)
        if (e.fromPc) all += e.bytes;
    return all;
}

// Joins chunks received with no send logged between them: "A", "B", a reply, then "C" gives "AB"
// and "C".
QList<QByteArray> MachineDouble::runs() const {
    QList<QByteArray> out;
    bool open = false;
    for (const Event& e : log_) {
        if (!e.fromPc) {
            open = false;
            continue;
        }
        if (!open) out.append(QByteArray());
        out.last() += e.bytes;
        open = true;
    }
    return out;
}

// fromEvent indexes the whole log, sent entries included; the result is the arrival time of the
// containing chunk in nanoseconds, or -1.
qint64 MachineDouble::timeOfReceived(char byte, int fromEvent) const {
    for (int i = fromEvent; i < log_.size(); ++i)
        if (log_[i].fromPc && log_[i].bytes.contains(byte)) return log_[i].ns;
    return -1;
}

} // namespace testsupport
