#pragma once
// The dates that mean none and how a date is shown. The register writes
// 1 January 0100 for a birth date not given, imported member files bring
// day 0 (30 December 1899) for the same; both are shown, printed and
// exported empty like a null, and no age is computed from them.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace data {

inline bool dateMeansNone(const QDate& date) {
    return date.isValid() && (date.year() <= 100 || date == QDate(1899, 12, 30));
}

// A birth date as members are matched by names and birth date: every date
// that means none, and a missing one, is one and the same date (the
// register's 1 January 0100), so that a member typed without a birth date
// and the same member re-imported with an empty one are found as one.
inline QDate matchDate(const QDate& date) {
    return !date.isValid() || dateMeansNone(date) ? QDate(100, 1, 1) : date;
}

// matchDate of a stored date or time-stamp column, for a WHERE clause
// compared with a parameter bound to matchDate of the wanted date. The
// column name comes from code, never from input.
inline QString matchDateSql(const QString& column) {
    return QStringLiteral("(case when %1 is null or %1 < date '0101-01-01' or cast(%1 as date) = "
                          "date '1899-12-30' then date '0100-01-01' else cast(%1 as date) end)")
        .arg(column);
}

// A date as lists, labels and files show it, "dd.MM.yyyy" unless a format is
// named; empty for none.
inline QString dateText(const QDate& date, const QString& format = QStringLiteral("dd.MM.yyyy")) {
    return !date.isValid() || dateMeansNone(date) ? QString() : date.toString(format);
}

// The date of a date or time-stamp value (a null gives none).
inline QString dateText(const QVariant& value, const QString& format = QStringLiteral("dd.MM.yyyy")) {
    if (value.isNull() || !value.isValid()) return {};
    return dateText(value.metaType().id() == QMetaType::QDate ? value.toDate() : value.toDateTime().date(), format);
}

} // namespace data
