/*
 * Maps registry-style key paths to INI files below one root folder, which can be replaced for the
 * whole process.
 */
#include "platform/Settings.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {
QString& rootOverride() {
    static QString root;
    return root;
}
} // namespace

void setUserSettingsRoot(const QString& folder) { rootOverride() = folder; }

QString userSettingsRoot() {
    // An empty override means the user's normal configuration folder.
    if (!rootOverride().isEmpty()) return rootOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

std::unique_ptr<QSettings> openUserKey(const QString& keyPath) {
    // Software\Zelvo\SchussAnzeige becomes the file Zelvo/Zelvo.ini with the group SchussAnzeige;
    // an empty path also opens the Zelvo store.
    QStringList parts = QString(keyPath).replace('/', '\\').split('\\', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare("Software", Qt::CaseInsensitive) == 0) parts.removeFirst();
    const QString store = parts.isEmpty() ? QStringLiteral("Zelvo") : parts.takeFirst();
    const QString file = QDir(userSettingsRoot()).filePath(store + "/" + store + ".ini");
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (!parts.isEmpty()) settings->beginGroup(parts.join('/'));
    return settings;
}

} // namespace platform
