#include "TestSupport.h"

#include "platform/Settings.h"

#include <QDir>

namespace testsupport {

QString runDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/zelvo-test-XXXXXX");
    return dir.path();
}

IsolatedSettings::IsolatedSettings() : previous_(platform::userSettingsRoot()) {
    platform::setUserSettingsRoot(dir_.path());
}

IsolatedSettings::~IsolatedSettings() { platform::setUserSettingsRoot(previous_); }

} // namespace testsupport
