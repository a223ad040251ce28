/*
 * Runs the read-out as a state machine driven by texts from the serial link and by one single-shot
 * timer; step_ decides what an arriving text means. The derived class logs in and moves on with
 * SendRequest, onText hands a text received in step 3 to frame, and a good frame leads to
 * endExchange, which stores the shots and then begins the next exchange or finishes. A bad frame
 * starts the timer, whose timeout asks for a repeat. The shot counters run on across exchanges and
 * are reset by Start.
 */
#include "scoring/FrameReadout.h"

#include "platform/Messages.h"
#include "scoring/ReaderBase.h"
#include "scoring/ReaderTiming.h"

namespace scoring {

// The shot buffer and the format are kept as references, so both have to outlive this object.
FrameReadout::FrameReadout(SchussArray& buffer, const Format& format, QObject* parent)
    : QObject(parent), buffer_(buffer), format_(format), data_(size_t(format.bufferSize), '\0') {
    repeat_.setSingleShot(true);
    connect(&link_, &SerialLink::textReceived, this, &FrameReadout::onText);
    connect(&repeat_, &QTimer::timeout, this, [this] {
        Send(format_.repeat);
        WaitForFrame();
    });
}

bool FrameReadout::Start(const QString& comName, int shots) {
    // A second call during a read-out changes nothing; its shot number is ignored.
    if (running_) return true;
    s_ = shots;
    genug_ = false;
    soFar_ = 0;
    p_ = 1;
    held_.clear();
    if (!link_.open(comName, kBaud)) return false;
    running_ = true;
    beginExchange();
    return true;
}

void FrameReadout::beginExchange() {
    step_ = 1;
    ende_ = false;
    emit Status(QStringLiteral("Anmelden"));
    LogIn();
}

void FrameReadout::SendRequest() {
    step_ = 2;
    emit Status(QString::fromUtf8(format_.requestStatus));
    Send(format_.request);
    WaitForFrame();
}

void FrameReadout::WaitForFrame() {
    step_ = 3;
    emit Status(QString::fromUtf8(format_.waitStatus));
    if (running_ && !held_.isEmpty()) {
        const QByteArray text = held_.takeFirst();
        // Delivered through the event loop, so that onText does not run nested inside the caller
        // of WaitForFrame. One held text is taken per wait.
        QTimer::singleShot(0, this, [this, text] { onText(text, false); });
    }
}

void FrameReadout::onText(const QByteArray& text, bool overflowed) {
    if (!running_) return;
    emit TextReceived(text);
    lastText_ = text.size();
    if (step_ == 1) {
        LogInText(text);
        return;
    }
    if (step_ != 3) {
        // The machine spoke while a repeat request was pending; the text is read after it.
        if (repeat_.isActive()) held_.append(text);
        return;
    }
    if (text.at(0) != format_.start) {
        SendRequest();
        return;
    }
    frame(text, overflowed);
}

void FrameReadout::frame(const QByteArray& text, bool overflowed) {
    step_ = 4;
    emit Status(QStringLiteral("Lese Daten"));
    const qsizetype end = text.indexOf(format_.end);
    const qsizetype dataEnd = end < 0 ? text.size() : end;
    std::copy_n(text.constData(), qMin<qsizetype>(dataEnd, format_.bufferSize), data_.begin());
    unsigned char check = 0;
    // The check runs over the whole text, even past what fits the buffer. With start 0x02, one
    // data byte 0x41 and end 0x03 it gives 0x40.
    for (qsizetype i = 0; i < (end < 0 ? text.size() : end + 1); ++i) check ^= static_cast<unsigned char>(text[i]);

    step_ = 5;
    emit Status(QStringLiteral("Kontrolliere Checksumme"));
    const bool hasCheck = end >= 0 && end + 1 < text.size();
    step_ = 6;
    emit Status(QString::fromUtf8(format_.endStatus));
    bool good = !overflowed && hasCheck && static_cast<unsigned char>(text[end + 1]) == check;
    if (format_.dollarAfterCheck) good = good && end + 2 < text.size() && text[end + 2] == '$';
    // The records are read from the bytes this frame brought and no others:
    // a count beyond them is damage the check byte did not catch, and what an
    // earlier frame left in the buffer must never be booked as shots.
    good = good && holdsItsRecords(dataEnd);
    if (good) {
        emit Status(QStringLiteral("Daten empfangen"));
        Send(format_.ack);
        GoodFrame();
        ende_ = true;
        endExchange();
        return;
    }
    emit Status(QStringLiteral("Wiederholen"));
    BadFrame();
    // step_ stays at 6 during the pause, so onText puts texts that arrive now into held_.
    repeat_.start(readerTiming().repeatDelayMs);
}

bool FrameReadout::holdsItsRecords(qsizetype dataEnd) const {
    const qsizetype received = qMin<qsizetype>(dataEnd, format_.bufferSize);
    if (format_.countPos + format_.countDigits > received) return false;
    int count = 0;
    try {
        count = ReaderInteger(QByteArray(data_.data() + format_.countPos, format_.countDigits));
    } catch (const ReaderError&) {
        return true; // not a number: the read-out ends with the conversion's message
    }
    // With firstRecord 10 and a count of 3, 10 + 3 * 24 = 82 bytes must have arrived. A negative
    // count is taken as 0.
    return format_.firstRecord + qsizetype(kRecordSize) * qBound(0, count, kMaxRecords) <= received;
}

void FrameReadout::endExchange() {
    emit Status(QStringLiteral("Abmelden"));
    Send(format_.logout);
    AfterLogout();
    step_ = 0;
    // Stop sets genug_ beforehand, which skips the records and leads straight to finish.
    if (!genug_) {
        try {
            const int n = qMin(
                ReaderInteger(QByteArray(data_.data() + format_.countPos, format_.countDigits)), kMaxRecords);
            for (int k = 1; k <= n; ++k) {
                // With 40 shots wanted and 30 counted so far, a frame of 15 stores its first 10
                // records; the other 5 are only reported. soFar_ must therefore not move before
                // the loop is over.
                if (soFar_ + k <= s_ && p_ <= 120) {
                    const schuss shot =
                        format_.parse(data_.data() + format_.firstRecord + kRecordSize * (k - 1));
                    schuss& target = buffer_[p_];
                    target.ring = shot.ring;
                    target.teiler = shot.teiler;
                    target.x = shot.x;
                    target.y = shot.y;
                    target.gueltig = true;
                    ++p_;
                    emit Record(true, shot.ring);
                } else {
                    emit Record(false, 0);
                }
            }
            soFar_ += qMax(n, 0);
        } catch (const ReaderError& e) {
            finish(e.message());
            return;
        }
        if (soFar_ >= s_) {
            genug_ = true;
            ende_ = true;
            platform::beep();
        }
    }
    if (genug_)
        finish({});
    else
        beginExchange();
}

void FrameReadout::Stop() {
    // Kept before step_ is cleared, since StoppedWhileWaiting depends on it.
    const int was = step_;
    ende_ = true;
    genug_ = true;
    repeat_.stop();
    held_.clear();
    step_ = 0;
    link_.send(StopBytes());
    if (!running_) return;
    if (was == 3) StoppedWhileWaiting();
    endExchange();
}

void FrameReadout::finish(const QString& message) {
    repeat_.stop();
    held_.clear();
    step_ = 0;
    link_.close();
    running_ = false;
    // Emitted last, with the port closed and running_ cleared, so a receiver can call Start again.
    emit Finished(message);
}

} // namespace scoring
