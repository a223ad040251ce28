/*
 * Provides two interchangeable timer sources: one backed by Qt's event loop, the other by a clock
 * that moves only when told to. The virtual clock keeps plain pointers to its timers, picks the
 * earliest due one and runs its callback inside the advancing call. Timers and clock unlink from
 * each other on destruction, so either may go first.
 */
#include "displays/Timers.h"

#include <QTimer>
#include <algorithm>

namespace displays {
namespace {

class QtDisplayTimer : public DisplayTimer {
public:
    explicit QtDisplayTimer(int intervalMs) {
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTimer) onTimer();
        });
    }
    void setEnabled(bool on) override {
        // Enabling a running timer again must not restart its countdown.
        if (on == timer_.isActive()) return;
        // A QTimer with interval zero would fire on every pass of the event loop, so such a timer
        // is left stopped.
        if (on && timer_.interval() > 0)
            timer_.start();
        else
            timer_.stop();
    }
    bool enabled() const override { return timer_.isActive(); }
    void setInterval(int ms) override {
        if (ms != timer_.interval()) timer_.setInterval(ms);
    }
    int interval() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<DisplayTimer> QtTimerSource::makeTimer(int intervalMs) {
    return std::make_unique<QtDisplayTimer>(intervalMs);
}

class VirtualClock::Timer : public DisplayTimer {
public:
    Timer(VirtualClock* clock, int intervalMs, int order)
        : clock_(clock), interval_(intervalMs), order_(order) {}
    ~Timer() override {
        if (clock_) std::erase(clock_->timers_, this);
    }
    void setEnabled(bool on) override {
        if (on == enabled_) return;
        enabled_ = on;
        if (on) due_ = now() + interval_;
    }
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override {
        if (ms == interval_) return;
        interval_ = ms;
        // A changed interval counts from now, dropping the time already waited.
        if (enabled_) due_ = now() + interval_;
    }
    int interval() const override { return interval_; }

    qint64 now() const { return clock_ ? clock_->now_ : 0; }

    VirtualClock* clock_;
    int interval_;
    int order_;
    bool enabled_ = false;
    qint64 due_ = 0;
};

VirtualClock::VirtualClock() = default;

VirtualClock::~VirtualClock() {
    for (Timer* t : timers_)
        t->clock_ = nullptr;
}

std::unique_ptr<DisplayTimer> VirtualClock::makeTimer(int intervalMs) {
    static int order = 0;
    auto t = std::make_unique<Timer>(this, intervalMs, ++order);
    timers_.push_back(t.get());
    return t;
}

VirtualClock::Timer* VirtualClock::nextDue() const {
    Timer* best = nullptr;
    for (Timer* t : timers_) {
        if (!t->enabled_ || t->interval_ <= 0) continue;
        // Timers due at the same moment fire in the order they were created, which keeps runs
        // repeatable.
        if (!best || t->due_ < best->due_ || (t->due_ == best->due_ && t->order_ < best->order_)) best = t;
    }
    return best;
}

void VirtualClock::advance(qint64 ms) {
    const qint64 target = now_ + ms;
    while (Timer* t = nextDue()) {
        if (t->due_ > target) break;
        now_ = t->due_;
        // The next due time is set before the callback, so the callback may disable the timer or
        // change its interval without being overwritten. With interval 2000, advancing 5000 from
        // the start fires at 2000 and 4000 and ends at 5000.
        t->due_ = now_ + t->interval_;
        if (t->onTimer) t->onTimer();
    }
    now_ = target;
}

// Jumps to the next due moment if it lies within the limit, and fires everything due then;
// otherwise time stands still.
bool VirtualClock::step(qint64 limit) {
    Timer* t = nextDue();
    if (!t || t->due_ - now_ > limit) return false;
    advance(t->due_ - now_);
    return true;
}

} // namespace displays
