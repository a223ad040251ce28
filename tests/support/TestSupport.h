#pragma once
// Shared helpers of all test executables.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>

namespace testsupport {
// How long a test waits for a sign from a program, a peer or a window: long
// enough that only a hang reaches it, also on a loaded machine.
inline constexpr int kHangLimitMs = 60000;
} // namespace testsupport

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace testsupport {

// Runs a user's action as the handler that started it does: a refusal
// (data::Refused) is shown once the action is over, then passes on.
void refusalShown(const std::function<void()>& action);

// The whole content of a file; empty when it cannot be read.
inline QByteArray ReadFile(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a file whole, making its folder when missing; fails the test when it cannot.
inline void WriteFile(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    f.write(bytes);
}

// Makes the application object of a test executable (TestMain.cpp: a plain
// QApplication unless the executable defines its own).
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv);

// A folder private to this test run, removed at exit.
QString runDir();

// Kills the process (SIGKILL) at a moment when every thread of it sleeps in
// a wait, within the time limit; false when it ended first or never rested.
// The database engine keeps its shared lock tables under locks that outlive a
// process killed while it holds one, and every other program of the database
// would then wait for it for good: a test that kills a program of ours where
// it waits for another's rows lets that happen only where it sleeps, as a
// program killed by hand nearly always is.
bool killAtRest(qint64 pid, int limitMs = kHangLimitMs);

// Points the user settings store at a fresh folder for the lifetime of the object.
class IsolatedSettings {
public:
    IsolatedSettings();
    ~IsolatedSettings();
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Answers the next modal widget of type T (schedule it before the code that
// opens the widget), or fails and closes whatever is modal after the time-out.
template <class T> void whenModal(std::function<void(T*)> action, int timeoutMs = kHangLimitMs) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            action(w);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "no modal widget appeared";
            if (auto* m = QApplication::activeModalWidget()) m->close();
        }
    });
    timer->start(10);
}

} // namespace testsupport
