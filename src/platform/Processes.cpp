/*
 * Finds programs among the running processes by reading /proc and comparing file names in a common
 * form. processList takes a new snapshot for each query, so a process can start or end before its
 * result is used. matches is the rule behind processExists and killTask, while processIdContaining
 * searches the raw entry.
 */
#include "platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace platform {
namespace {
QString asciiLower(const QString& s) {
    QString r = s;
    // Umlauts and other letters beyond A to Z stay as they are.
    for (QChar& c : r)
        if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return r;
}
QString normalised(const QString& name) {
    QString n = asciiLower(name);
    if (n.endsWith(QLatin1String(".exe"))) n.chop(4);
    return n;
}
bool matches(const ProcessEntry& e, const QString& wanted) {
    const QString w = normalised(wanted);
    // An empty name, or just ".exe", leaves nothing to compare and matches no process.
    if (w.isEmpty()) return false;
    return normalised(QFileInfo(e.executable).fileName()) == w || normalised(e.executable) == w;
}
} // namespace

QString executableName(const QString& programFile) { return normalised(QFileInfo(programFile).fileName()); }

QList<ProcessEntry> processList() {
    QList<ProcessEntry> list;
    const QStringList dirs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& d : dirs) {
        bool ok = false;
        const qint64 pid = d.toLongLong(&ok);
        if (!ok) continue;
        ProcessEntry e;
        e.pid = pid;
        e.executable = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        // Linux adds this 10-character ending when the program file was removed while running.
        if (e.executable.endsWith(QLatin1String(" (deleted)"))) e.executable.chop(10);
        if (e.executable.isEmpty()) {
            // Other users' processes hide their exe link; argv[0] still names the program.
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmd.open(QIODevice::ReadOnly)) e.executable = QString::fromLocal8Bit(cmd.readAll().split('\0').value(0));
        }
        if (!e.executable.isEmpty()) list.append(e);
    }
    // The folder listing is sorted as text, with 10 before 9; the functions that report the last
    // match need numeric order.
    std::sort(list.begin(), list.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return list;
}

bool processExists(const QString& programFile) {
    const auto list = processList();
    return std::any_of(list.begin(), list.end(), [&](const ProcessEntry& e) { return matches(e, programFile); });
}

int killTask(const QString& programFile) {
    int result = 0;
    // A result of 1 means the signal was sent, not that the process has ended.
    for (const ProcessEntry& e : processList())
        if (matches(e, programFile)) result = ::kill(pid_t(e.pid), SIGTERM) == 0 ? 1 : 0;
    return result;
}

qint64 processIdContaining(const QString& text) {
    qint64 found = -1;
    for (const ProcessEntry& e : processList())
        if (e.executable.contains(text, Qt::CaseSensitive)) found = e.pid;
    return found;
}

} // namespace platform
