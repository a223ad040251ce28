#include "core/datamodule/AuditText.h"

#include <charconv>
#include <cmath>

AuditNumberText::AuditNumberText() {
    locale_.setNumberOptions(QLocale::OmitGroupSeparator);
    point_ = locale_.decimalPoint();
    minus_ = locale_.negativeSign();
    asciiDigits_ = locale_.zeroDigit() == QLatin1String("0");
}

QString AuditNumberText::operator()(const QVariant& v) const {
    if (v.isNull()) return {};
    return (*this)(v.toDouble());
}

QString AuditNumberText::operator()(double d) const {
    // A value whose shortest exact text has at most 15 significant digits
    // (shot values: 9.3, 46.5, -12) is written the same way by the locale
    // ('g' with 15 digits rounds to that text, trailing zeros dropped), in
    // this range without an exponent; so only the locale's point and minus
    // sign are put in, without building the locale's formatter each time.
    const double a = std::fabs(d);
    if (asciiDigits_ && ((a >= 1e-3 && a < 1e14) || (d == 0 && !std::signbit(d)))) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        int digits = 0;
        bool significant = false;
        for (const char* p = buf; p != r.ptr; ++p) {
            if (*p < '0' || *p > '9') continue;
            significant = significant || *p != '0';
            if (significant) ++digits;
        }
        if (r.ec == std::errc() && digits <= 15) {
            QString s;
            s.reserve(int(r.ptr - buf) + 1);
            for (const char* p = buf; p != r.ptr; ++p) {
                if (*p == '.')
                    s += point_;
                else if (*p == '-')
                    s += minus_;
                else
                    s += QLatin1Char(*p);
            }
            return s;
        }
    }
    return locale_.toString(d, 'g', 15);
}
