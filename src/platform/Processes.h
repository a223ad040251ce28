#pragma once
#include <QList>
#include <QString>

namespace platform {

// Maps a program file name as the suite names it ("Zelvo.exe", "MARPEL.EXE")
// to our executable's file name ("zelvo", "marpel"): lower case, no ".exe".
// Starts, start checks and process look-ups all go through this one rule.
QString executableName(const QString& programFile);

struct ProcessEntry {
    qint64 pid = 0;
    QString executable; // full path of the executable, or argv[0] when unreadable
};

// Running processes in ascending id order, from /proc.
QList<ProcessEntry> processList();

// True when a process's executable file name (or its full entry) matches the
// name; a to z compared without regard to case, ".exe" optional.
bool processExists(const QString& programFile);
// Terminates every matching process; non-zero when the last termination worked, 0 when none matched.
int killTask(const QString& programFile);
// Id of the last process whose executable entry contains the text (case-sensitive); -1 when none.
qint64 processIdContaining(const QString& text);

} // namespace platform
