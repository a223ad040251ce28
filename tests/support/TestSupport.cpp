#include "TestSupport.h"

#include "data/Error.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <iterator>

#include <linux/futex.h>
#include <sys/syscall.h>

namespace testsupport {

QString runDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/zelvo-test-XXXXXX");
    return dir.path();
}

namespace {

// The threads of a process.
QStringList threadsOf(qint64 pid) {
    return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// Whether every thread of the stopped process is stopped (false once it is gone).
bool allStopped(qint64 pid) {
    const QStringList threads = threadsOf(pid);
    if (threads.isEmpty()) return false;
    for (const QString& t : threads) {
        // "tid (name) state ...": the state follows the last parenthesis.
        const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(t));
        const int close = stat.lastIndexOf(')');
        if (close < 0 || close + 2 >= stat.size()) return false;
        const char state = stat[close + 2];
        if (state != 'T' && state != 't') return false;
    }
    return true;
}

// Whether every thread of the stopped process was asleep in a system call
// that waits for work, not in its own code, nor in a call it may make while
// it holds a lock (a wait for a lock, a wake-up, a file operation): a wait
// on a condition or a semaphore (the only futex wait in which the engine
// holds none of its shared locks), for input, or for time. A timed wait that
// an earlier stop interrupted goes on as restart_syscall.
bool allAtRest(qint64 pid) {
    static const long idle[] = {SYS_read,        SYS_poll,      SYS_ppoll,           SYS_select,
                                SYS_pselect6,    SYS_nanosleep, SYS_clock_nanosleep, SYS_epoll_wait,
                                SYS_epoll_pwait, SYS_wait4,     SYS_restart_syscall};
    const QStringList threads = threadsOf(pid);
    if (threads.isEmpty()) return false;
    for (const QString& t : threads) {
        // "nr arg1 arg2 ... sp pc" in a call, "-1 sp pc" outside, "running".
        const QList<QByteArray> call =
            ReadFile(QStringLiteral("/proc/%1/task/%2/syscall").arg(pid).arg(t)).trimmed().split(' ');
        bool ok = false;
        const long nr = call.value(0).toLong(&ok);
        if (!ok || nr < 0) return false;
        if (nr != SYS_futex) {
            if (std::find(std::begin(idle), std::end(idle), nr) == std::end(idle)) return false;
            continue;
        }
        const int op = int(call.value(2).toLong(&ok, 0));
        if (!ok || (op & FUTEX_CMD_MASK) != FUTEX_WAIT_BITSET) return false;
    }
    return true;
}

} // namespace

bool killAtRest(qint64 pid, int limitMs) {
    const QDeadlineTimer limit(limitMs);
    while (!limit.hasExpired()) {
        if (::kill(pid_t(pid), SIGSTOP) != 0) return false;
        QDeadlineTimer stopping(1000);
        while (!allStopped(pid) && !stopping.hasExpired())
            QThread::usleep(200);
        if (allStopped(pid) && allAtRest(pid)) return ::kill(pid_t(pid), SIGKILL) == 0;
        if (::kill(pid_t(pid), SIGCONT) != 0) return false;
        QThread::msleep(5);
    }
    return false;
}

IsolatedSettings::IsolatedSettings() : previous_(platform::userSettingsRoot()) {
    platform::setUserSettingsRoot(dir_.path());
}

IsolatedSettings::~IsolatedSettings() { platform::setUserSettingsRoot(previous_); }

void refusalShown(const std::function<void()>& action) {
    try {
        action();
    } catch (const data::Refused& r) {
        (r.kind() == data::Refused::Kind::Information ? platform::showInformation
                                                      : platform::showError)(r.text(), QString());
        throw;
    }
}

} // namespace testsupport
