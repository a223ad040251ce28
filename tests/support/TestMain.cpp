#include "TestSupport.h"

#include "platform/Settings.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {
// The application object of the test run; an executable whose library has an
// application class of its own defines this function to make one.
__attribute__((weak)) std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}
} // namespace testsupport

int main(int argc, char** argv) {
    // Test discovery runs the binary at build time without the test environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = QDir::tempPath().toUtf8() + "/zelvo-runtime";
        QDir().mkpath(QString::fromUtf8(runtime));
        QFile::setPermissions(QString::fromUtf8(runtime), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    const std::unique_ptr<QApplication> app = testsupport::makeApplication(argc, argv);
    // No test may touch the real user's settings.
    platform::setUserSettingsRoot(testsupport::runDir() + "/settings");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
