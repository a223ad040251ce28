/*
 * Turns a number into text by a digit mask. The mask is split into prefix, suffix and digit
 * counts, the magnitude is rounded to the most decimals it allows, and then zeros are trimmed or
 * padded, groups separated and the sign added. Rounding works on a decimal string rather than on
 * the binary value, and nothing is kept between calls.
 */
#include "data/NumberFormat.h"

#include <cmath>

namespace data {

namespace {

bool isPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

struct Mask {
    QString prefix, suffix;
    int minInteger = 0;   // integer "0"s
    int minDecimals = 0;  // decimal "0"s (counted up to the last one)
    int maxDecimals = 0;  // decimal placeholders
    bool grouping = false;
};

Mask parse(const QString& text) {
    Mask m;
    int first = -1, last = -1;
    for (int i = 0; i < text.size(); ++i)
        if (isPlaceholder(text[i]) || text[i] == QLatin1Char('.') || text[i] == QLatin1Char(',')) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) {
        // Without a placeholder all counts stay 0, so the value follows the text as a whole
        // number: "kg" with 5 gives "kg5".
        m.prefix = text;
        return m;
    }
    m.prefix = text.left(first);
    m.suffix = text.mid(last + 1);
    bool afterPoint = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint) m.grouping = true;
        } else if (afterPoint) {
            ++m.maxDecimals;
            // A "0" also fixes the "#" places before it: ".#0" has two fixed decimals, ".0#" one.
            if (c == QLatin1Char('0')) m.minDecimals = m.maxDecimals;
        } else if (c == QLatin1Char('0')) {
            ++m.minInteger;
        }
    }
    return m;
}

// The digits of |value| rounded to decimals places, as integer part and
// decimal part (decimals digits long).
void roundedDigits(double value, int decimals, QString& integerPart, QString& decimalPart) {
    integerPart.clear();
    decimalPart = QString(decimals, QLatin1Char('0'));
    const double a = std::fabs(value);
    // Zero, infinity and NaN leave with no integer digits and all decimals "0".
    if (a == 0 || !std::isfinite(a)) return;
    // 15 significant digits, as a decimal string d.dddddddddddddd e±x.
    const QString e = QString::number(a, 'e', 14);
    const int ePos = int(e.indexOf(QLatin1Char('e')));
    QString digits = e.left(ePos).remove(QLatin1Char('.'));
    int exponent = e.mid(ePos + 1).toInt();
    // value = 0.digits * 10^(exponent + 1)
    int integerDigits = exponent + 1;
    const int keep = integerDigits + decimals;  // digits kept
    // The first digit lies more than one place below the last kept one, so it cannot round up:
    // 0.05 to 0 decimals has keep -1.
    if (keep < 0) return;
    // Padding makes sure that digits[keep], which decides the rounding, exists.
    if (digits.size() < keep + 1) digits += QString(keep + 1 - int(digits.size()), QLatin1Char('0'));
    const bool up = digits[keep] >= QLatin1Char('5');
    QString kept = digits.left(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && kept[i] == QLatin1Char('9')) kept[i--] = QLatin1Char('0');
        if (i >= 0)
            kept[i] = QChar(kept[i].unicode() + 1);
        else {
            // The carry ran past the first digit, so the number gains a place: 9.99 to one decimal
            // keeps "99", which becomes "100" and splits into "10" and "0".
            kept.prepend(QLatin1Char('1'));
            ++integerDigits;
        }
    }
    // Digits before the first kept one are zeros (value below 1).
    if (integerDigits < 0) {
        // 0.012 to three decimals keeps "12" with integerDigits -1 and becomes "012".
        kept.prepend(QString(-integerDigits, QLatin1Char('0')));
        integerDigits = 0;
    }
    integerPart = kept.left(integerDigits);
    decimalPart = kept.mid(integerDigits);
    while (integerPart.startsWith(QLatin1Char('0'))) integerPart.remove(0, 1);
}

} // namespace

QString formatNumberMask(double value, const QString& maskText, const QLocale& locale) {
    const Mask m = parse(maskText);
    QString integerPart, decimalPart;
    roundedDigits(value, m.maxDecimals, integerPart, decimalPart);
    // Tested before the padding below, which would put zeros into integerPart.
    const bool zero = integerPart.isEmpty() && decimalPart.count(QLatin1Char('0')) == decimalPart.size();
    int decimals = m.maxDecimals;
    while (decimals > m.minDecimals && decimalPart[decimals - 1] == QLatin1Char('0')) --decimals;
    decimalPart.truncate(decimals);
    if (integerPart.size() < m.minInteger)
        integerPart.prepend(QString(m.minInteger - int(integerPart.size()), QLatin1Char('0')));
    // Padded zeros are grouped too. Going from right to left keeps the positions still to come
    // valid.
    if (m.grouping && integerPart.size() > 3) {
        const QString sep = locale.groupSeparator();
        for (int i = int(integerPart.size()) - 3; i > 0; i -= 3) integerPart.insert(i, sep);
    }
    QString out = integerPart;
    if (!decimalPart.isEmpty()) out += locale.decimalPoint() + decimalPart;
    // The sign stands between the prefix and the digits.
    if (value < 0 && !zero) out.prepend(locale.negativeSign());
    return m.prefix + out + m.suffix;
}

} // namespace data
