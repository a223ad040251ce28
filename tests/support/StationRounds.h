#pragma once
// The test's side of rounds that station programs of their own play on one
// database: the test gives a sign (a file in the work folder, written whole
// under another name first) and waits for the stations' signs. A station
// ends by itself after its last round, maybe before the other has written
// its last sign, so only a station that failed (or both gone without the
// sign) ends a wait early.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <memory>
#include <span>

namespace testsupport {

inline void giveStationSign(const QDir& work, const QString& name, const QByteArray& bytes = {}) {
    WriteFile(work.filePath(name + ".tmp"), bytes);
    ASSERT_TRUE(QFile::rename(work.filePath(name + ".tmp"), work.filePath(name)));
}

// The sign's content; empty, with a test failure, when a station failed, all
// ended without it or the hang limit passed.
inline QString waitForStationSign(const QDir& work, const QString& name,
                                  std::span<const std::unique_ptr<QProcess>> stations) {
    QDeadlineTimer limit(kHangLimitMs);
    while (!work.exists(name)) {
        int ended = 0;
        // Without an event loop a process is seen to end only by a wait.
        for (const auto& s : stations)
            if (s->state() == QProcess::NotRunning || s->waitForFinished(0)) {
                ++ended;
                if (s->exitStatus() != QProcess::NormalExit || s->exitCode() != 0) {
                    ADD_FAILURE() << "a station failed: " << s->readAllStandardError().toStdString();
                    return {};
                }
            }
        if (ended == int(stations.size()) && !work.exists(name)) {
            ADD_FAILURE() << "the stations ended without " << name.toStdString();
            return {};
        }
        if (limit.hasExpired()) {
            ADD_FAILURE() << "no " << name.toStdString();
            return {};
        }
        QThread::usleep(200);
    }
    return QString::fromUtf8(ReadFile(work.filePath(name)));
}

} // namespace testsupport
