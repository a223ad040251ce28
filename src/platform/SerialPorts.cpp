/*
 * Translates COM names to device paths, using a per-user setting first and a computed default
 * otherwise.
 */
#include "platform/SerialPorts.h"

#include "platform/Settings.h"

#include <QRegularExpression>

namespace platform {

namespace {
const QString kKey = QStringLiteral("Software\\Zelvo\\Schnittstellen");

// "COM3" -> 3; 0 for anything else.
int comNumber(const QString& comName) {
    // COM1 to COM999 pass; COM0 and COM01 do not.
    static const QRegularExpression re(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(comName.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}
} // namespace

QString serialDevice(const QString& comName) {
    const int n = comNumber(comName);
    if (n == 0) return {};
    // The value name is built from the number, so com3 and COM3 share one setting. Without one,
    // COM3 gives /dev/ttyS2.
    const QString stored = openUserKey(kKey)->value(QStringLiteral("COM%1").arg(n)).toString();
    return stored.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : stored;
}

void setSerialDevice(const QString& comName, const QString& device) {
    const int n = comNumber(comName);
    if (n == 0) return;
    auto key = openUserKey(kKey);
    // With the value gone, serialDevice falls back to the computed path.
    if (device.isEmpty())
        key->remove(QStringLiteral("COM%1").arg(n));
    else
        key->setValue(QStringLiteral("COM%1").arg(n), device);
}

} // namespace platform
