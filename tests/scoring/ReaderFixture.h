#pragma once
// A reader dialog run as a result dialog runs it, on a private database with
// the settings object, in a working folder of its own (the protocol files),
// with every message answered and recorded.
#include "CoreFixture.h"
#include "Machines.h"
#include "ReaderRun.h"

#include "core/datamodule/config.h"
#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"
#include "platform/Messages.h"
#include "scoring/scoring.h"

#include <QDir>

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
    template <class Dialog>
    void run(int typ, const QVariantList& args, const std::function<bool(Dialog&)>& drive) {
        testsupport::runReader<Dialog>(typ, args, drive);
    }
    static void drain(testsupport::MachineDouble& machine) { testsupport::drainMachine(machine); }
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
