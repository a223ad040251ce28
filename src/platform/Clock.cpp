/*
 * Supplies date and time from one source; today() goes through now(), so a fixed time governs
 * both.
 */
#include "platform/Clock.h"

namespace platform {
namespace {
QDateTime& fixedNow() {
    static QDateTime t;
    return t;
}
} // namespace

QDateTime now() { return fixedNow().isValid() ? fixedNow() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void setClockForTesting(const QDateTime& fixed) { fixedNow() = fixed; }

} // namespace platform
