/*
 * Opens documents through the desktop and starts programs as detached processes, which go on
 * running when the caller ends.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

bool shellOpen(const QString& document) { return QDesktopServices::openUrl(QUrl::fromLocalFile(document)); }

bool startProgram(const QString& program, const QStringList& arguments, const QString& workingDir) {
    const QString dir = workingDir.isEmpty() ? QFileInfo(program).absolutePath() : workingDir;
    return QProcess::startDetached(program, arguments, dir);
}

bool runAs(const QString& program, const QString& parameters) {
    // splitCommand honours double quotes, so a quoted path with spaces stays one argument.
    const QStringList args = parameters.isEmpty() ? QStringList() : QProcess::splitCommand(parameters);
    return startProgram(program, args);
}

} // namespace platform
