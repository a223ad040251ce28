/*
 * Looks up single values in the installation's ini file, which is opened anew on each call, so a
 * changed path applies at once.
 */
#include "platform/Installation.h"

#include "platform/Folders.h"

#include <QSettings>

namespace platform {
namespace {
QString& fileOverride() {
    static QString f;
    return f;
}
} // namespace

QString installationFile() {
    return fileOverride().isEmpty() ? programDir() + "zelvo-installation.ini" : fileOverride();
}

void setInstallationFileForTesting(const QString& path) { fileOverride() = path; }

// The part of the key before the slash names the ini section.
QString installationValue(const char* key) {
    QSettings file(installationFile(), QSettings::IniFormat);
    return file.value(QString::fromLatin1(key)).toString();
}

} // namespace platform
