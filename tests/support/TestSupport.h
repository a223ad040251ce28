#pragma once
// Shared helpers of all test executables.
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace testsupport {

// A folder private to this test run, removed at exit.
QString runDir();

// Points the user settings store at a fresh folder for the lifetime of the object.
class IsolatedSettings {
public:
    IsolatedSettings();
    ~IsolatedSettings();
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

} // namespace testsupport
