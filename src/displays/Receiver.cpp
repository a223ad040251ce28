/*
 * Reads datagrams from one UDP socket and hands each to offer(), which the record-specific
 * subclass implements and which calls back acceptId() once a record is decoded.
 */
#include "displays/Receiver.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace displays {

ReceiverBase::ReceiverBase(QObject* parent) : QObject(parent), socket_(new QUdpSocket(this)) {
    connect(socket_, &QUdpSocket::readyRead, this, &ReceiverBase::readPending);
}

ReceiverBase::~ReceiverBase() = default;

bool ReceiverBase::bind(quint16 port, const QHostAddress& address) {
    // A socket that is already bound has to be released before it can bind again.
    close();
    return socket_->bind(address, port, QAbstractSocket::DontShareAddress);
}

void ReceiverBase::close() {
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->close();
}

bool ReceiverBase::active() const {
    return socket_->state() == QAbstractSocket::BoundState;
}
quint16 ReceiverBase::localPort() const {
    return socket_->localPort();
}
QString ReceiverBase::errorString() const {
    return socket_->errorString();
}

bool ReceiverBase::acceptId(std::int32_t id) {
    if (id == lastId_) return false;
    lastId_ = id;
    return true;
}

void ReceiverBase::readPending() {
    bool any = false;
    // Reads until nothing is pending, refused datagrams included, since readyRead does not come
    // again while one is left unread. A batch gives one queued() signal.
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const QByteArray data = datagram.data();
        if (offer(data)) any = true;
    }
    if (any) emit queued();
}

} // namespace displays
