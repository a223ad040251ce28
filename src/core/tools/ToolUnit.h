#pragma once
// The tools room of core: system routines (this unit), the table copies
// (DBTools.h), the code page and the file writers (CodePage.h, AsciiFile.h,
// CsvWriter.h). It stands at the bottom of core and includes nothing of core
// outside itself, only the data, report and platform libraries.
//
// System-level routines shared by the programs of the suite. Folder texts
// use '/' as separator and end in one where a folder is returned.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

QString GetHomeDir();
QString GetTempDir();
QString GetAppDataDir();
// "./" for an empty path, otherwise the path ending in a separator.
QString CheckPath(const QString& path);
QString GetPCName();
// Deletes the file or every file matching the pattern, without asking; true when all went.
bool DeleteFiles(const QString& filePattern);
// Creation time (UTC) of a file or folder, its modification time where the file
// system keeps no creation time; a null date-time when it cannot be read.
QDateTime GetFolderAge(const QString& path);
// Clears the list and fills it with the parts of input split at every delimiter;
// blanks do not split, double quotes group a part. A quote never closed takes
// the rest of the input into its part; unclosed (where given) tells whether
// one did. A missing list is a programming error.
void SplitStringToStringlist(QChar delimiter, const QString& input, QStringList* list, bool* unclosed = nullptr);

int Year(const QDate& date);
// Absolute difference of the two dates' calendar years.
int GetAlter(const QDate& a, const QDate& b);
// The text without the locale's thousands separators.
QString KillSeparator(const QString& text);
// The Windows major version; 0 on this platform.
unsigned char GetWindowsMajorVersion();

bool RunAsAdmin(const QString& programFile, const QString& parameters);
bool processExists(const QString& programFile);
int KillTask(const QString& programFile);
qint64 GetProcessID(const QString& text);
