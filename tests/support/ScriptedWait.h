#pragma once
// Told what a station waits for, as the program's box is (LockWaitObserver,
// RowLock.h), with answers from a script: the texts and seconds it was told,
// when it was told first, how often the wait ended.
#include "core/datamodule/RowLock.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <functional>

namespace testsupport {

class ScriptedWait : public LockWaitObserver {
public:
    ScriptedWait() : previous(setLockWaitObserver(this)) { since.start(); }
    ~ScriptedWait() override { setLockWaitObserver(previous); }
    bool waiting(const QString& text, int s) override {
        if (texts.isEmpty()) firstAfterMs = since.elapsed();
        texts.append(text);
        seconds.append(s);
        return goOn ? goOn(int(texts.size())) : true;
    }
    void ended() override { ++ends; }

    // Whether the wait goes on at the calls-th time it is told; unset: always.
    std::function<bool(int calls)> goOn;
    QStringList texts;
    QList<int> seconds;
    qint64 firstAfterMs = -1;
    int ends = 0;

private:
    LockWaitObserver* previous;
    QElapsedTimer since;
};

} // namespace testsupport
