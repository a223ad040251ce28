/*
 * Reads, converts and formats the values of dataset columns. A typed read fetches the row's value
 * from the dataset and hands it, with the column's type, to the static converters. A write passes
 * through setValue, which checks the number range and then gives the value to the dataset. convert
 * goes the other way round: it takes the source type from the incoming value and produces the
 * column's own type, using the same converters. Display text adds formats and the process-wide
 * rules for numbers that mean "none".
 */
#include "data/Field.h"
#include "data/NumberFormat.h"

#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Error.h"
#include "data/NoneNumbers.h"

#include <QHash>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <limits>

namespace data {
namespace {

// The decimal sign stays that of the default locale, so 1234.5 prints as "1234,5" under a German
// one, and parseFloat, which tries the default locale first, reads it back.
QLocale plainLocale() {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// Gives convert the type by which to read an incoming value, taken from what the variant holds and
// not from the column. Anything not listed counts as text and is read through toString().
FieldType typeOfVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return FieldType::BigInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Bytes;
    default:
        return FieldType::String;
    }
}

// A double (an int) with a value; a null of that type takes the general path.
inline bool isDouble(const QVariant& v) {
    // The exact type match is what allows callers to read constData() as a const double*; a float
    // or an int must not get that far.
    return v.metaType() == QMetaType::fromType<double>() && !v.isNull();
}
inline bool isInt(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<int>() && !v.isNull();
}

// Being noreturn, it lets the converters end a branch with this call and no return value.
[[noreturn]] void invalid(const QVariant& v, const char* what) {
    throw DbError(QStringLiteral("'%1' ist kein gültiger %2").arg(v.toString(), QString::fromLatin1(what)));
}

// With a German default locale "1,5" is read at the first attempt and "1.5" at the second. "1.234"
// already succeeds at the first, as 1234, because the point is the group separator there. ok tells
// of the last attempt made.
double parseFloat(const QString& text, bool* ok) {
    const QString t = text.trimmed();
    double d = QLocale().toDouble(t, ok);
    if (!*ok) d = QLocale::c().toDouble(t, ok);
    return d;
}

// The first pattern that fits the whole text wins: "5.3.2024" fails the two-digit patterns and is
// taken by "d.M.yyyy". A date alone gives midnight. When the ISO attempt fails too, the result is
// invalid and the caller decides whether that is an error.
QDateTime parseDateTime(const QString& text) {
    const QString t = text.trimmed();
    for (const char* f : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy", "d.M.yyyy",
                          "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) return dt;
    }
    return QDateTime::fromString(t, Qt::ISODateWithMs);
}

} // namespace

Field::Field(Dataset& dataset, const QString& name, FieldKind kind, FieldType type, int size, int scale)
    : dataset_(dataset), name_(name), kind_(kind), type_(type), size_(size), scale_(scale) {}

QVariant Field::Value() const {
    return dataset_.fieldValue(*this);
}
QVariant Field::OldValue() const {
    return dataset_.oldFieldValue(*this);
}
bool Field::IsNull() const {
    return dataset_.fieldValueRef(*this).isNull();
}
bool Field::IsChanged() const {
    const QVariant& now = dataset_.fieldValueRef(*this);
    const QVariant& before = dataset_.oldFieldValueRef(*this);
    // Shots and sums are doubles on both sides: compare them as such.
    if (isDouble(now) && isDouble(before))
        return *static_cast<const double*>(now.constData()) !=
               *static_cast<const double*>(before.constData());
    // A null on either side ends up here, since isDouble refuses it, so setting or clearing a
    // number is still noticed.
    return !(now == before);
}
QString Field::AsString() const {
    return toText(dataset_.fieldValueRef(*this), type_);
}
int Field::AsInteger() const {
    return toInteger(dataset_.fieldValueRef(*this), type_);
}
qint64 Field::AsLargeInt() const {
    return toLargeInt(dataset_.fieldValueRef(*this), type_);
}
double Field::AsFloat() const {
    return toFloat(dataset_.fieldValueRef(*this), type_);
}
QDateTime Field::AsDateTime() const {
    return toDateTime(dataset_.fieldValueRef(*this), type_);
}
// For a time column this is the carrier day 30.12.1899 that toDateTime puts in front of the time.
QDate Field::AsDate() const {
    return toDateTime(dataset_.fieldValueRef(*this), type_).date();
}
bool Field::AsBoolean() const {
    return toBoolean(dataset_.fieldValueRef(*this), type_);
}
// A value that is not a byte array is given as its text in UTF-8: the number 42 yields the two
// characters "42", not its binary form.
QByteArray Field::AsBytes() const {
    const QVariant& v = dataset_.fieldValueRef(*this);
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return toText(v, type_).toUtf8();
}
QString Field::DisplayText() const {
    return displayTextOf(Value());
}

// The check works on the converted value, so the text "101" is refused for an integer field
// limited to 0 to 100, before the dataset is touched. A value that cannot be converted also throws
// here, but only when a range is set.
void Field::setValue(const QVariant& value) {
    // One limit other than 0 switches the check on for both, so a range needs both limits set.
    // Null passes, which keeps Clear() possible on a limited field.
    if ((minValue_ != 0 || maxValue_ != 0) && isNumberType(type_) && !value.isNull()) {
        const QVariant converted = convert(value);
        const double d = converted.toDouble();
        if (!converted.isNull() && (d < minValue_ || d > maxValue_)) {
            const QLocale l = plainLocale();
            throw DbError(
                QStringLiteral(
                    "%1 ist kein gültiger Wert für das Feld '%2'. Der erlaubte Bereich ist %3 bis %4.")
                    .arg(l.toString(d, 'g', QLocale::FloatingPointShortest), name_,
                         l.toString(minValue_, 'g', QLocale::FloatingPointShortest),
                         l.toString(maxValue_, 'g', QLocale::FloatingPointShortest)));
        }
    }
    // The dataset gets the value as it was given; the converted one served the range check only.
    dataset_.setFieldValue(*this, value);
}

void Field::setTypedText(const QString& text) {
    // For a number field an empty text would make convert throw, hence Clear(). Only a truly empty
    // text counts: blanks go on to SetAsString.
    if (text.isEmpty() && (required_ || !isTextType(type_)))
        Clear();
    else
        SetAsString(text);
}

// Left to convert, a bool would become the text "True" or "False"; the single letters are what
// toBoolean needs and fit a column of one character.
void Field::SetAsBoolean(bool value) {
    if (type_ == FieldType::String || type_ == FieldType::TextBlob)
        setValue(value ? QStringLiteral("T") : QStringLiteral("F"));
    else if (isIntegerType(type_))
        setValue(value ? 1 : 0);
    else
        setValue(value);
}

// The type says how to read the variant, so it must describe the value passed: the column's type
// for a stored value, typeOfVariant's answer for an incoming one.
QString Field::toText(const QVariant& v, FieldType type) {
    if (v.isNull()) return {};
    switch (type) {
    case FieldType::String:
    case FieldType::TextBlob:
        return v.toString();
    case FieldType::Bytes:
    case FieldType::BinaryBlob:
        return QString::fromUtf8(v.toByteArray());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        return QString::number(v.toLongLong());
    case FieldType::Float:
    case FieldType::Numeric: {
        const double d = v.toDouble();
        // A whole number below 10^15 prints as its digits: formatting it as
        // a floating-point number costs most of a list's CSV copy.
        if (d == std::trunc(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d))) {
            // QString::number writes plain digits and "-". A locale with other digits, or with
            // another minus sign for a negative number, must take the general path below, or whole
            // numbers would look different from fractions.
            const QLocale l;
            if (l.zeroDigit() == QLatin1String("0") && (d >= 0 || l.negativeSign() == QLatin1String("-")))
                return QString::number(qint64(d));
        }
        // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 prints as 0.3
        // with the locale's decimal sign.
        return plainLocale().toString(d, 'g', 15);
    }
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case FieldType::Time:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // Midnight counts as "no time given": 05.03.2024 00:00 prints as "05.03.2024", while 14:30
        // on that day prints as "05.03.2024 14:30:00". parseDateTime reads both forms.
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Unknown:
        return v.toString();
    }
    // Each case above returns, so this serves only a type the switch does not name.
    return v.toString();
}

qint64 Field::toLargeInt(const QVariant& v, FieldType type) {
    if (isInt(v) && isIntegerType(type)) return *static_cast<const int*>(v.constData());
    if (v.isNull()) return 0;
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        return v.toLongLong();
    case FieldType::Float:
    case FieldType::Numeric:
        // Rounds to the nearest whole number instead of cutting off; in the default rounding mode
        // halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
        return std::llrint(v.toDouble());
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::String:
    case FieldType::TextBlob:
    case FieldType::Unknown: {
        bool ok = false;
        // The whole trimmed text must be an integer: " 42 " gives 42, while "4.2" and an empty
        // text throw.
        const qint64 x = v.toString().trimmed().toLongLong(&ok);
        if (!ok) invalid(v, "Integerwert");
        return x;
    }
    default:
        invalid(v, "Integerwert");
    }
}

// Going through 64 bits makes the range check possible: 3000000000 throws instead of wrapping to a
// negative number.
int Field::toInteger(const QVariant& v, FieldType type) {
    const qint64 x = toLargeInt(v, type);
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) invalid(v, "Integerwert");
    return int(x);
}

double Field::toFloat(const QVariant& v, FieldType type) {
    // The common case (a double column read as a double) without QVariant's conversion.
    if (isDouble(v) && (type == FieldType::Float || type == FieldType::Numeric))
        return *static_cast<const double*>(v.constData());
    if (v.isNull()) return 0.0;
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Float:
    case FieldType::Numeric:
        return v.toDouble();
    case FieldType::Boolean:
        return v.toBool() ? 1.0 : 0.0;
    case FieldType::String:
    case FieldType::TextBlob:
    case FieldType::Unknown: {
        bool ok = false;
        // An empty text is no number and throws, unlike a null, which has already returned 0.0
        // above.
        const double d = parseFloat(v.toString(), &ok);
        if (!ok) invalid(v, "Gleitkommawert");
        return d;
    }
    default:
        invalid(v, "Gleitkommawert");
    }
}

QDateTime Field::toDateTime(const QVariant& v, FieldType type) {
    if (v.isNull()) return {};
    switch (type) {
    case FieldType::DateTime:
        return v.toDateTime();
    case FieldType::Date:
        return QDateTime(v.toDate(), QTime(0, 0));
    case FieldType::Time:
        // A time needs some day to become a date-time, and this one is fixed: 14:30 becomes
        // 30.12.1899 14:30. Converting back to a time column drops the day again.
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    case FieldType::String:
    case FieldType::TextBlob:
    case FieldType::Unknown: {
        const QDateTime dt = parseDateTime(v.toString());
        // Blank text is taken as "no date" and gives an invalid result without an error, which
        // convert turns into null. Other text that fits no pattern throws.
        if (!dt.isValid() && !v.toString().trimmed().isEmpty()) invalid(v, "Datumswert");
        return dt;
    }
    default:
        invalid(v, "Datumswert");
    }
}

bool Field::toBoolean(const QVariant& v, FieldType type) {
    if (v.isNull()) return false;
    switch (type) {
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        return v.toLongLong() != 0;
    case FieldType::Float:
    case FieldType::Numeric:
        return v.toDouble() != 0.0;
    // Only the first character counts and nothing is trimmed, so " T" reads false. The text "1"
    // reads false as well, although the integer 1 reads true.
    default: {
        // The rule of the flag columns: "T", "t", "Y", "y" at the start.
        const QString s = toText(v, type);
        if (s.isEmpty()) return false;
        const QChar c = s.at(0);
        return c == QLatin1Char('T') || c == QLatin1Char('t') || c == QLatin1Char('Y') ||
               c == QLatin1Char('y');
    }
    }
}

namespace {
// A text as the engine gets it in UTF-8: a lone surrogate cannot be written
// as it is, so the field holds what is stored, not what was given.
QString storedText(const QString& s) {
    return s.isValidUtf16() ? s : QString::fromUtf8(s.toUtf8());
}
} // namespace

// Works in two steps: typeOfVariant names the source type, then the converter for the target reads
// the value by that source type. The text "12" for a SmallInt column is read as String, becomes 12
// and is returned as an int.
QVariant Field::convert(const QVariant& value, bool cut) const {
    // A double for a float column and an int for an integer column stay as they are.
    if (isDouble(value) && (type_ == FieldType::Float || type_ == FieldType::Numeric)) return value;
    if (isInt(value) && type_ == FieldType::Integer) return value;
    if (value.isNull() || !value.isValid()) return QVariant();
    const FieldType from = typeOfVariant(value);
    switch (type_) {
    case FieldType::SmallInt:
    case FieldType::Integer: {
        const qint64 x = toLargeInt(value, from);
        // The limits are compared in 64 bits before narrowing, so 40000 for a SmallInt column
        // throws with the field's name instead of being stored as something else.
        const qint64 lo = type_ == FieldType::SmallInt ? -32768 : std::numeric_limits<int>::min();
        const qint64 hi = type_ == FieldType::SmallInt ? 32767 : std::numeric_limits<int>::max();
        if (x < lo || x > hi)
            throw DbError(
                QStringLiteral("Der Wert %1 liegt außerhalb des Bereichs des Feldes %2.").arg(x).arg(name_));
        return int(x);
    }
    case FieldType::BigInt:
        return toLargeInt(value, from);
    case FieldType::Float:
    case FieldType::Numeric:
        return toFloat(value, from);
    case FieldType::String: {
        QString s = from == FieldType::String ? value.toString() : toText(value, from);
        // A size of 0 means no limit. storedText comes after the cut so that the text returned is
        // valid UTF-16 in the end.
        if (cut && size_ > 0) s = cutToCharacters(s, size_);
        return storedText(s);
    }
    case FieldType::TextBlob:
        return storedText(from == FieldType::Bytes ? QString::fromUtf8(value.toByteArray()) : toText(value, from));
    case FieldType::Bytes:
    case FieldType::BinaryBlob:
        return from == FieldType::Bytes ? value.toByteArray() : toText(value, from).toUtf8();
    case FieldType::Date: {
        if (from == FieldType::Date) return value.toDate();
        // A blank text gives null here; a number or a boolean has no date and throws in
        // toDateTime.
        const QDateTime dt = toDateTime(value, from);
        return dt.isValid() ? QVariant(dt.date()) : QVariant();
    }
    case FieldType::Time: {
        if (from == FieldType::Time) return value.toTime();
        const QDateTime dt = toDateTime(value, from);
        return dt.isValid() ? QVariant(dt.time()) : QVariant();
    }
    case FieldType::DateTime: {
        const QDateTime dt = toDateTime(value, from);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldType::Boolean:
        return toBoolean(value, from);
    case FieldType::Unknown:
        return value;
    }
    return value;
}

namespace {

// One table for the process, created at first use and keyed by the upper-case column name. It has
// no lock of its own.
QHash<QString, std::function<bool(double)>>& noneNumbers() {
    static QHash<QString, std::function<bool(double)>> rules;
    return rules;
}

} // namespace

// The rule hangs on the column name alone and so applies to that column in any dataset. A second
// call replaces the rule, an empty function removes it.
void setNoneNumber(const QString& column, std::function<bool(double)> isNone) {
    if (isNone)
        noneNumbers().insert(column.toUpper(), std::move(isNone));
    else
        noneNumbers().remove(column.toUpper());
}

bool isNoneNumber(const QString& column, double value) {
    // Spares the upper-casing for each number shown while no rule is registered.
    if (noneNumbers().isEmpty()) return false;
    const auto it = noneNumbers().constFind(column.toUpper());
    return it != noneNumbers().constEnd() && (*it)(value);
}

// The order matters: the tests for "none" come before the formats, so such a date or number stays
// blank even when the field has a display format.
QString Field::displayTextOf(const QVariant& value) const {
    if (value.isNull()) return {};
    if ((type_ == FieldType::Date || type_ == FieldType::DateTime) &&
        dateMeansNone(toDateTime(value, type_).date()))
        return {};
    if ((type_ == FieldType::Date || type_ == FieldType::Time || type_ == FieldType::DateTime) &&
        !format_.isEmpty()) {
        const QDateTime dt = toDateTime(value, type_);
        return dt.isValid() ? dt.toString(format_) : QString();
    }
    if (isNumberType(type_) && isNoneNumber(name_, value.toDouble())) return {};
    if ((type_ == FieldType::Float || type_ == FieldType::Numeric) && !format_.isEmpty())
        return formatNumberMask(value.toDouble(), format_);
    // The scale is a negative power of ten: -2 means two decimals, so 3.5 shows with a trailing
    // zero, as 3.50 or 3,50 by locale.
    if (type_ == FieldType::Numeric && scale_ < 0)
        return plainLocale().toString(value.toDouble(), 'f', -scale_);
    return toText(value, type_);
}

} // namespace data
