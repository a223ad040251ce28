/*
 * Turns the port's byte stream into texts. Each chunk that arrives goes into pending_ and restarts
 * the single-shot timer quiet_; when the timer runs out, textEnded hands the collected bytes over.
 * takePending and discardPending reach into the same buffer, so they also keep the timer and the
 * overflow mark in step with it.
 */
#include "scoring/SerialLink.h"

#include "platform/SerialPorts.h"
#include "scoring/ReaderTiming.h"

#include <QSerialPort>

namespace scoring {

// Handed out by reference: a changed quiet gap applies from the next chunk received.
ReaderTiming& readerTiming() {
    static ReaderTiming t;
    return t;
}

SerialLink::SerialLink(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, &SerialLink::textEnded);
}

SerialLink::~SerialLink() { close(); }

bool SerialLink::open(const QString& comName, int baudRate) {
    // Opening again first gives up the old port and its unfinished text.
    close();
    const QString device = platform::serialDevice(comName);
    if (device.isEmpty()) {
        error_ = QStringLiteral("%1 ist keine serielle Schnittstelle").arg(comName);
        return false;
    }
    port_ = std::make_unique<QSerialPort>(device);
    if (!port_->open(QIODevice::ReadWrite)) {
        error_ = port_->errorString();
        port_.reset();
        return false;
    }
    port_->setBaudRate(baudRate);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    // Refused on a pseudo-terminal; the line works without them.
    port_->setDataTerminalReady(false);
    port_->setRequestToSend(false);
    // Drops the error that refused modem lines leave behind, so it does not linger as the port's
    // state.
    port_->clearError();
    pending_.clear();
    overflowed_ = false;
    connect(port_.get(), &QSerialPort::readyRead, this, &SerialLink::readAvailable);
    return true;
}

void SerialLink::close() {
    quiet_.stop();
    if (!port_) return;
    // Disconnected first, so nothing that flush or close sets off can still reach this object.
    port_->disconnect(this);
    if (port_->isOpen()) {
        port_->flush();
        port_->close();
    }
    port_.reset();
    pending_.clear();
    overflowed_ = false;
}

bool SerialLink::isOpen() const { return port_ && port_->isOpen(); }

void SerialLink::send(const QByteArray& bytes) {
    if (!isOpen() || bytes.isEmpty()) return;
    port_->write(bytes);
    port_->flush();
    emit sent(bytes);
}

QByteArray SerialLink::takePending(int maxBytes) {
    // Fetches what the port already holds, so the caller also gets bytes not yet announced. Bytes
    // left over stay pending, and the quiet gap still ends their text.
    readAvailable();
    const QByteArray taken = pending_.left(qMax(0, maxBytes));
    pending_.remove(0, taken.size());
    if (pending_.isEmpty()) {
        quiet_.stop();
        overflowed_ = false;
    }
    return taken;
}

void SerialLink::discardPending() {
    if (isOpen()) port_->readAll();
    pending_.clear();
    overflowed_ = false;
    quiet_.stop();
}

void SerialLink::readAvailable() {
    if (!isOpen()) return;
    const QByteArray chunk = port_->readAll();
    if (chunk.isEmpty()) return;
    // With 65,000 bytes held, 536 fit: a chunk of 1,000 adds 536, loses 464 and marks the text as
    // overflowed.
    const qsizetype room = kMaxText - pending_.size();
    if (chunk.size() > room) overflowed_ = true;
    pending_ += chunk.left(qMax<qsizetype>(0, room));
    // Restarted even when the whole chunk was dropped, so an overlong text also ends only at a
    // real pause.
    quiet_.start(readerTiming().quietGapMs);
}

void SerialLink::textEnded() {
    if (pending_.isEmpty()) return;
    // Copied and cleared before the signal, because a receiver may send, close the link or take
    // bytes from within its slot.
    const QByteArray text = pending_;
    const bool overflowed = overflowed_;
    pending_.clear();
    overflowed_ = false;
    emit textReceived(text, overflowed);
}

} // namespace scoring
