#pragma once
// The progress of a long evaluation: the bar steps per row, pending window
// messages run at most every 100 ms, not once per row.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>

namespace championship {

class Fortschritt {
public:
    explicit Fortschritt(QProgressBar* progress) : progress_(progress) { clock_.start(); }
    void start(int maximum) {
        if (!progress_) return;
        progress_->setRange(0, maximum);
        progress_->setValue(0);
        progress_->show();
    }
    void step() {
        if (progress_) progress_->setValue(progress_->value() + 1);
        if (clock_.elapsed() >= 100) {
            QCoreApplication::processEvents();
            clock_.restart();
        }
    }
    void finish() {
        if (!progress_) return;
        progress_->hide();
        progress_->setValue(0);
    }

private:
    QProgressBar* progress_;
    QElapsedTimer clock_;
};

} // namespace championship
