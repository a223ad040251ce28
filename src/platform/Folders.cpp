/*
 * Answers where the program's folders lie and what the computer is called. A test's override comes
 * first, and an empty one counts as not set. The overrides are function-local statics, created on
 * first use, and no answer is cached, so a change takes effect at the next call.
 */
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

namespace platform {
namespace {
// Adds a slash only where none stands, so "/" is not doubled; an empty path becomes "/".
QString withSeparator(QString path) {
    if (!path.endsWith('/')) path += '/';
    return path;
}
QString& appDataOverride() {
    static QString s;
    return s;
}
QString& programDirOverride() {
    static QString s;
    return s;
}
QString& tempDirOverride() {
    static QString s;
    return s;
}
QString& computerNameOverride() {
    static QString s;
    return s;
}
QString& documentsOverride() {
    static QString s;
    return s;
}
} // namespace

QString programDir() {
    if (!programDirOverride().isEmpty()) return withSeparator(programDirOverride());
    QString dir;
    // Qt needs the application object for this path. Before it exists, the link to the running
    // executable is resolved and the file name cut off: "/opt/app/marpel" gives "/opt/app".
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
    return withSeparator(dir);
}

QString tempDir() {
    return withSeparator(tempDirOverride().isEmpty() ? QDir::tempPath() : tempDirOverride());
}

QString commonAppDataDir() {
    // The override is returned as set, without the trimming of slashes below.
    if (!appDataOverride().isEmpty()) return appDataOverride();
    // Trailing slashes are removed, but a lone "/" stays.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    return dir;
}

QString computerName() {
    if (!computerNameOverride().isEmpty()) return computerNameOverride();
    return QSysInfo::machineHostName().left(256).trimmed();
}

// Linux knows no documents folder shared by all users.
QString GetCommonDocumentsDir() { return documentsOverride(); }

void setProgramDirForTesting(const QString& folder) { programDirOverride() = folder; }
void setTempDirForTesting(const QString& folder) { tempDirOverride() = folder; }
void setCommonAppDataDirForTesting(const QString& folder) { appDataOverride() = folder; }
void setComputerNameForTesting(const QString& name) { computerNameOverride() = name; }
void setCommonDocumentsDirForTesting(const QString& folder) { documentsOverride() = folder; }

} // namespace platform
