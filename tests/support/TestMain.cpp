#include "TestSupport.h"

#include "platform/Folders.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace testsupport {
// The application object of the test run; an executable whose library has an
// application class of its own defines this function to make one.
__attribute__((weak)) std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}

namespace {
// Every test has a temp folder of its own, removed after it: what the code
// writes to the user's temp folder (the CSV export folder's default, the
// update's downloads) stays inside the test run, never in the system's.
class OwnTempFolder : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        folder_ = std::make_unique<QTemporaryDir>(runDir() + "/temp-XXXXXX");
        platform::setTempDirForTesting(folder_->path());
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        platform::setTempDirForTesting(outsideTests());
        folder_.reset();
    }
    // The temp folder of what runs outside a test (set-up of the whole run).
    static QString outsideTests() {
        const QString folder = runDir() + "/temp";
        QDir().mkpath(folder);
        return folder;
    }

private:
    std::unique_ptr<QTemporaryDir> folder_;
};

// What the program and Qt take for the user's own folders (home, data,
// configuration, cache: the copies of CSV lists, the settings, fontconfig's
// cache) lie in the test run's folder, so that no test writes into the real
// user's folders, also through a fixture that resets a folder override or a
// child process that inherits the environment.
void ownUserFolders() {
    const QString home = runDir() + "/home";
    const struct {
        const char* variable;
        QString folder;
    } folders[] = {{"HOME", home},
                   {"XDG_DATA_HOME", home + "/.local/share"},
                   {"XDG_CONFIG_HOME", home + "/.config"},
                   {"XDG_CACHE_HOME", home + "/.cache"}};
    for (const auto& f : folders) {
        QDir().mkpath(f.folder);
        qputenv(f.variable, QFile::encodeName(f.folder));
    }
}
} // namespace
} // namespace testsupport

int main(int argc, char** argv) {
    // Test discovery runs the binary at build time without the test environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        // The user's own, as the Makefile names it: Qt refuses another
        // user's folder of the same name, with a warning.
        const QString runtime = QDir::tempPath() + "/zelvo-runtime-" + QString::number(::getuid());
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    testsupport::ownUserFolders();
    const std::unique_ptr<QApplication> app = testsupport::makeApplication(argc, argv);
    // No test may touch the real user's settings.
    platform::setUserSettingsRoot(testsupport::runDir() + "/settings");
    platform::setTempDirForTesting(testsupport::OwnTempFolder::outsideTests());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::OwnTempFolder);
    return RUN_ALL_TESTS();
}
