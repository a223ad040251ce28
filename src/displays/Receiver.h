#pragma once
// The receiving side shared by both display programs: one UDP socket and the
// queue of accepted records, first in first out.
//
// A datagram shorter than the record is ignored and of a longer one only the
// record's bytes count; a record the decoder refuses is ignored and leaves the
// last id as it was. A record whose id equals the last accepted one (0 at
// start, so a first id 0 is dropped) is a repeat and dropped; any other
// becomes the last accepted and joins the queue. The queue keeps at most
// kMaxQueued records and drops the oldest beyond that, so a flood cannot
// exhaust memory; that many targets take days to replay.
//
// The socket listens on the IPv4 any-address, so broadcasts arrive; tests
// bind 127.0.0.1. No sender is checked: the sender may sit anywhere on the
// network and a UDP source can be forged, so the decoding is the guard. The
// port is not shared: a second display on the same port gets an error instead
// of silently taking half the datagrams.
#include "displays/Datagrams.h"

#include <QHostAddress>
#include <QObject>
#include <deque>

class QUdpSocket;

namespace displays {

class ReceiverBase : public QObject {
    Q_OBJECT
public:
    explicit ReceiverBase(QObject* parent = nullptr);
    ~ReceiverBase() override;

    // Binds and switches on; false when the port cannot be bound.
    bool bind(quint16 port, const QHostAddress& address = QHostAddress::AnyIPv4);
    void close();
    bool active() const;
    // The bound port (the one the system chose for port 0).
    quint16 localPort() const;
    QString errorString() const;

    std::int32_t lastId() const { return lastId_; }

signals:
    // At least one record joined the queue.
    void queued();

protected:
    // Decodes, checks the id and queues; true when queued.
    virtual bool offer(QByteArrayView datagram) = 0;
    bool acceptId(std::int32_t id);

private:
    void readPending();

    QUdpSocket* socket_;
    std::int32_t lastId_ = 0;
};

template <class Record> class Receiver : public ReceiverBase {
public:
    static constexpr std::size_t kMaxQueued = 10000;
    using ReceiverBase::ReceiverBase;

    bool empty() const { return queue_.empty(); }
    std::size_t size() const { return queue_.size(); }
    // The oldest record, removed from the queue; call only when not empty.
    Record take() {
        Record r = std::move(queue_.front());
        queue_.pop_front();
        return r;
    }
    void clear() { queue_.clear(); }

    // Datagram rules without the socket (the socket's handler calls this).
    bool offer(QByteArrayView datagram) override {
        std::optional<Record> record = Record::decode(datagram);
        if (!record || !acceptId(idOf(*record))) return false;
        if (queue_.size() >= kMaxQueued) queue_.pop_front();
        queue_.push_back(std::move(*record));
        return true;
    }

private:
    static std::int32_t idOf(const TScheibe& s) { return s.schuss_log_id; }
    static std::int32_t idOf(const TReport& r) { return r.report_log_id; }

    std::deque<Record> queue_;
};

using ScheibenReceiver = Receiver<TScheibe>;
using ReportReceiver = Receiver<TReport>;

} // namespace displays
