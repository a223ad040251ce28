#pragma once
// The scoring machines' ports by their Windows names. "COM" + n maps to a
// device path kept per user (Software\Zelvo\Schnittstellen, value "COMn"), so
// that USB adapters and test pseudo-terminals work; without a setting it is
// /dev/ttyS + (n - 1).
#include <QString>

namespace platform {

// The device of comName ("COM1", case ignored); empty for a name that is no COM port.
QString serialDevice(const QString& comName);
// Stores the device of comName for this user; an empty device restores the default.
void setSerialDevice(const QString& comName, const QString& device);

} // namespace platform
