#pragma once
// The box a station shows while it waits for another workstation's row lock
// (data/LockWait.h): what it waits for, how long already, a busy bar and
// "Abbrechen". Opened on the first word of a wait, closed at its end; the
// program's application object installs one for every wait.
#include "data/LockWait.h"

#include <memory>

class QProgressDialog;

class TLockWaitBox : public data::LockWaitObserver {
public:
    TLockWaitBox();
    ~TLockWaitBox() override;
    bool waiting(const QString& text, int seconds) override;
    void ended() override;
    // The open box, nullptr between waits (tests).
    QProgressDialog* box() const { return box_.get(); }

private:
    std::unique_ptr<QProgressDialog> box_;
};
