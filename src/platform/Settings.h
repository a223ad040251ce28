#pragma once
// The current user's settings store. Key paths keep the registry form the
// programs use ("Software\\Zelvo", "Software\\Zelvo\\SchussAnzeige"); the
// first component below "Software" names the store, the rest a group in it.
#include <QSettings>
#include <QString>
#include <memory>

namespace platform {

// Opens the key; values are read and written with the plain value names.
std::unique_ptr<QSettings> openUserKey(const QString& keyPath);

// Tests point the store at a private folder so no real user file is touched.
void setUserSettingsRoot(const QString& folder);
QString userSettingsRoot();

} // namespace platform
