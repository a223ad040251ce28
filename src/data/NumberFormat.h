#pragma once
// Number masks as the forms and reports write them: "##0.0#", "##0",
// "##.##", "#0.00", "#,##0.00".
//   "0"  a digit that always shows (before the point: the least number of
//        integer digits; after it: a fixed decimal)
//   "#"  a digit that shows only when needed (after the point: a decimal that
//        is left out when it is a trailing zero)
//   "."  the locale's decimal separator;  ","  anywhere before the point:
//        the locale's thousands separator every three digits
// Characters before the first and after the last placeholder are copied as
// they stand. The value is rounded to the mask's decimals half away from zero
// on its 15-digit decimal form, so 2.675 gives "2,68" with "0.00" and 0.5
// gives "1" with "##0"; a value that rounds to zero carries no minus sign.
// A mask without integer "0" writes no integer digit for a value below 1
// ("##.##" on 0.5 gives ",5"; on 0 it gives "").
#include <QLocale>
#include <QString>

namespace data {

QString formatNumberMask(double value, const QString& mask, const QLocale& locale = QLocale());

} // namespace data
