#pragma once
// Timers of the display programs behind a small interface, so the replay
// logic runs on real QTimers in the programs and on a virtual clock in tests
// and benchmarks, without sleeps or nested event loops.
//
// A timer behaves as the form timers the displays were designed around: it
// fires every interval while enabled; switching it on counts from that
// moment, switching it on when it is on changes nothing, and changing the
// interval while it is on starts the count again. An interval of 0 never fires.
#include <QObject>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace displays {

class DisplayTimer {
public:
    virtual ~DisplayTimer() = default;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;

    std::function<void()> onTimer;
};

class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<DisplayTimer> makeTimer(int intervalMs) = 0;
};

// Real timers on the event loop.
class QtTimerSource : public TimerSource {
public:
    std::unique_ptr<DisplayTimer> makeTimer(int intervalMs) override;
};

// Virtual time: nothing fires until advance() moves the clock; timers fire in
// the order of their due times (ties in the order they were made).
class VirtualClock : public TimerSource {
public:
    VirtualClock();
    ~VirtualClock() override;
    std::unique_ptr<DisplayTimer> makeTimer(int intervalMs) override;

    qint64 now() const { return now_; }
    void advance(qint64 ms);
    // Advances to the next due time of any timer (at most `limit` ms); false when none is due within it.
    bool step(qint64 limit = 3600 * 1000);

private:
    class Timer;
    friend class Timer;
    Timer* nextDue() const;

    qint64 now_ = 0;
    std::vector<Timer*> timers_;
};

} // namespace displays
