#pragma once
// A reader dialog run as a result dialog runs it, on a private database with
// the settings object, in a working folder of its own (the protocol files),
// with every message answered and recorded.
#include "CoreFixture.h"
#include "Machines.h"

#include "core/datamodule/config.h"
#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"
#include "platform/Messages.h"
#include "scoring/scoring.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

class ReaderDb : public OpenCoreDb {
public:
    using Shot = testsupport::MachineShot;
    static QList<Shot> series(int first, int n) { return testsupport::series(first, n); }

protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        ZelvoConfig = new TZelvoConfig(conn());
        RegisterScoring();
        ASSERT_TRUE(work.isValid());
        QLocale::setDefault(QLocale::c());
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        // Positions the read-out must clear, and one beyond it that it must not touch.
        for (int n = 1; n <= 121; ++n) schuesse[n] = schuss{7.7, 1, 2, 3, true, true};
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        OpenCoreDb::TearDown();
    }
    // Runs the reader of typ. drive is called every 10 ms until it returns
    // true; the dialog is then closed unless it closed itself.
    template <class Dialog>
    void run(int typ, const QVariantList& args, const std::function<bool(Dialog&)>& drive) {
        testsupport::whenModal<Dialog>([drive](Dialog* d) {
            auto* timer = new QTimer(d);
            auto* clock = new QElapsedTimer;
            clock->start();
            QObject::connect(timer, &QTimer::timeout, d, [=] {
                // A reader that starts on its activation is driven only once it has started.
                if constexpr (requires { d->Activated(); }) {
                    if (!d->Activated() && clock->elapsed() <= 15000) return;
                }
                if (drive(*d)) {
                    timer->stop();
                    delete clock;
                    if (d->isVisible()) d->accept();
                } else if (clock->elapsed() > 15000) {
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
    static void drain(testsupport::MachineDouble& machine) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return machine.hungUp(); }, 10000));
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
            10000));
    }
    void expectShot(int n, const Shot& s) {
        EXPECT_TRUE(schuesse[n].gueltig) << n;
        EXPECT_DOUBLE_EQ(schuesse[n].ring, s.ring) << n;
        EXPECT_DOUBLE_EQ(schuesse[n].teiler, s.teiler) << n;
        EXPECT_DOUBLE_EQ(schuesse[n].x, s.x) << n;
        EXPECT_DOUBLE_EQ(schuesse[n].y, s.y) << n;
    }
    void expectCleared(int from, int to) {
        for (int n = from; n <= to; ++n) {
            EXPECT_FALSE(schuesse[n].gueltig) << n;
            EXPECT_EQ(schuesse[n].ring, 0) << n;
            EXPECT_EQ(schuesse[n].teiler, 0) << n;
            EXPECT_TRUE(schuesse[n].markiert_mannschaft) << n;
        }
    }
    QByteArray fileBytes(const QString& name) {
        QFile f(work.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    platform::ScriptedMessages messages;
    QTemporaryDir work;
    QString previous;
};
