#pragma once
#include <QDate>
#include <QDateTime>

namespace platform {

QDateTime now();
QDate today();
// Fixes the clock for tests; an invalid date-time lets it run again.
void setClockForTesting(const QDateTime& fixed);

} // namespace platform
