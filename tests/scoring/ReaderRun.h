#pragma once
// Runs a reader dialog as a caller does, driven by a test, and lets the
// machine double read the reader's last bytes. Needs no database: the
// readers of every program are driven this way.
#include "MachineDouble.h"
#include "TestSupport.h"

#include "core/mainwindow/readers.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace testsupport {

// Runs the reader of typ. drive is called every 10 ms until it returns
// true; the dialog is then closed unless it closed itself.
template <class Dialog>
void runReader(int typ, const QVariantList& args, const std::function<bool(Dialog&)>& drive) {
    whenModal<Dialog>([drive](Dialog* d) {
        auto* timer = new QTimer(d);
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(timer, &QTimer::timeout, d, [=] {
            // A reader that starts on its activation is driven only once it has started.
            if constexpr (requires { d->Activated(); }) {
                if (!d->Activated() && clock->elapsed() <= kHangLimitMs) return;
            }
            if (drive(*d)) {
                timer->stop();
                delete clock;
                if (d->isVisible()) d->accept();
            } else if (clock->elapsed() > kHangLimitMs) {
                timer->stop();
                delete clock;
                ADD_FAILURE() << "the read-out did not get where the test drove it";
                d->reject();
            }
        });
        timer->start(10);
    });
    ASSERT_TRUE(RunReader(typ, nullptr, args, false));
}

// Lets the double read what the reader wrote before it closed the line.
// A pseudo-terminal may report the hang-up before the last bytes reach
// the master, so the double keeps reading until nothing more has come for a while.
inline void drainMachine(MachineDouble& machine) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return machine.hungUp(); }, kHangLimitMs));
    QElapsedTimer quiet;
    quiet.start();
    qsizetype seen = machine.received().size();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            machine.readMaster();
            if (machine.received().size() != seen) {
                seen = machine.received().size();
                quiet.restart();
            }
            return quiet.elapsed() >= 200;
        },
        kHangLimitMs));
}

} // namespace testsupport
