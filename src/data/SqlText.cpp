#include "data/SqlText.h"

#include "data/Error.h"
#include "data/Types.h"

#include <QRegularExpression>

namespace data {

QString fieldTypeName(FieldType t) {
    switch (t) {
    case FieldType::Unknown:
        return QStringLiteral("unknown");
    case FieldType::SmallInt:
        return QStringLiteral("smallint");
    case FieldType::Integer:
        return QStringLiteral("integer");
    case FieldType::BigInt:
        return QStringLiteral("bigint");
    case FieldType::Float:
        return QStringLiteral("double");
    case FieldType::Numeric:
        return QStringLiteral("numeric");
    case FieldType::String:
        return QStringLiteral("text");
    case FieldType::Bytes:
        return QStringLiteral("bytes");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Time:
        return QStringLiteral("time");
    case FieldType::DateTime:
        return QStringLiteral("timestamp");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::TextBlob:
        return QStringLiteral("text blob");
    case FieldType::BinaryBlob:
        return QStringLiteral("binary blob");
    }
    return {};
}
bool isIntegerType(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::BigInt;
}
bool isNumberType(FieldType t) {
    return isIntegerType(t) || t == FieldType::Float || t == FieldType::Numeric;
}
bool isTextType(FieldType t) {
    return t == FieldType::String || t == FieldType::TextBlob;
}
bool isBlobType(FieldType t) {
    return t == FieldType::TextBlob || t == FieldType::BinaryBlob;
}

qsizetype codePoints(const QString& s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!(s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())) ++n;
    return n;
}

QString cutToCharacters(const QString& s, qsizetype characters) {
    if (s.size() <= characters) return s;
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool pairEnd = s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate();
        if (!pairEnd && n++ == characters) return s.left(i);
    }
    return s;
}

namespace sql {
namespace {

bool identStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool identPart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The position of the quote that closes the literal or quoted name whose
// quote is at i (a doubled quote stays inside); the text's size when none does.
int closingQuote(const QString& sql, int i) {
    const QChar q = sql[i];
    const int n = int(sql.size());
    int j = i + 1;
    while (j < n) {
        if (sql[j] == q) {
            if (j + 1 < n && sql[j + 1] == q) {
                j += 2;
                continue;
            }
            return j;
        }
        ++j;
    }
    return n;
}

// The end of the comment that opens at i ("--" to the line's end, or
// "/* ... */"); i when none opens there.
int commentEnd(const QString& sql, int i) {
    const int n = int(sql.size());
    if (i + 1 >= n) return i;
    if (sql[i] == QLatin1Char('-') && sql[i + 1] == QLatin1Char('-')) {
        const int j = int(sql.indexOf(QLatin1Char('\n'), i));
        return j < 0 ? n : j;
    }
    if (sql[i] == QLatin1Char('/') && sql[i + 1] == QLatin1Char('*')) {
        const int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
        return j < 0 ? n : j + 2;
    }
    return i;
}

bool isPsql(const QString& sql) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(CREATE|ALTER|RECREATE|EXECUTE\\s+BLOCK|SET\\s+TERM)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

} // namespace

Translated translateNamed(const QString& sql) {
    Translated out;
    if (isPsql(sql)) {
        out.text = sql.toUtf8();
        return out;
    }
    QString t;
    t.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int j = closingQuote(sql, i);
            t += QStringView(sql).mid(i, qMin(j + 1, n) - i);
            i = j + 1;
        } else if (const int j = commentEnd(sql, i); j > i) {
            t += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && identStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && identPart(sql[j]))
                ++j;
            out.names.append(sql.mid(i + 1, j - i - 1).toUpper());
            t += QLatin1Char('?');
            i = j;
        } else {
            t += c;
            ++i;
        }
    }
    out.text = t.toUtf8();
    return out;
}

QString writtenTable(const QString& sql) {
    const int n = int(sql.size());
    int i = 0;
    auto skipBlank = [&] {
        for (;;) {
            while (i < n && sql[i].isSpace())
                ++i;
            if (i + 1 < n && sql[i] == QLatin1Char('-') && sql[i + 1] == QLatin1Char('-')) {
                const int j = int(sql.indexOf(QLatin1Char('\n'), i));
                i = j < 0 ? n : j;
            } else if (i + 1 < n && sql[i] == QLatin1Char('/') && sql[i + 1] == QLatin1Char('*')) {
                const int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
                i = j < 0 ? n : j + 2;
            } else {
                return;
            }
        }
    };
    // The next name, upper case unless quoted; empty when there is none.
    auto name = [&]() -> QString {
        skipBlank();
        if (i < n && sql[i] == QLatin1Char('"')) {
            QString out;
            for (int j = i + 1; j < n; ++j) {
                if (sql[j] != QLatin1Char('"')) {
                    out += sql[j];
                    continue;
                }
                if (j + 1 < n && sql[j + 1] == QLatin1Char('"')) {
                    out += QLatin1Char('"');
                    ++j;
                    continue;
                }
                i = j + 1;
                return out;
            }
            return {};
        }
        const int start = i;
        while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_') || sql[i] == QLatin1Char('$')))
            ++i;
        return sql.mid(start, i - start).toUpper();
    };
    const QString first = name();
    QString second = name();
    if (first == QLatin1String("INSERT") || first == QLatin1String("MERGE"))
        return second == QLatin1String("INTO") ? name() : QString();
    if (first == QLatin1String("DELETE")) return second == QLatin1String("FROM") ? name() : QString();
    if (first != QLatin1String("UPDATE")) return {};
    if (second != QLatin1String("OR")) return second;
    if (name() != QLatin1String("INSERT") || name() != QLatin1String("INTO")) return {};
    return name();
}

QString holdsReadValue(const QString& column, FieldType type, const QString& param, bool nullMatches,
                       int* uses) {
    const QString p = QLatin1Char(':') + param;
    if (type != FieldType::DateTime && type != FieldType::Time) {
        if (uses) *uses = 1;
        return column + (nullMatches ? QStringLiteral(" IS NOT DISTINCT FROM ") : QStringLiteral(" = ")) + p;
    }
    // The millisecond read, bounded on both sides so that an index of the
    // column finds it: the engine keeps tenths of a millisecond, so its last
    // is the time read and 0.9 more. A whole millisecond more would pass
    // midnight for a TIME and the last TIMESTAMP there is.
    const QString within =
        column + QStringLiteral(" >= ") + p + QStringLiteral(" AND ") + column +
        QStringLiteral(" <= DATEADD(0.9 MILLISECOND TO CAST(") + p +
        (type == FieldType::Time ? QStringLiteral(" AS TIME))") : QStringLiteral(" AS TIMESTAMP))"));
    if (uses) *uses = nullMatches ? 3 : 2;
    if (!nullMatches) return QLatin1Char('(') + within + QLatin1Char(')');
    return QLatin1Char('(') + column + QStringLiteral(" IS NOT DISTINCT FROM ") + p + QStringLiteral(" OR ") +
           within + QLatin1Char(')');
}

bool namesAny(const QString& sql, const QSet<QString>& names) {
    if (names.isEmpty()) return false;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int j = closingQuote(sql, i);
            if (c == QLatin1Char('"') &&
                names.contains(sql.mid(i + 1, j - i - 1).replace(QLatin1String("\"\""), QLatin1String("\""))))
                return true;
            i = j + 1;
        } else if (const int j = commentEnd(sql, i); j > i) {
            i = j;
        } else if (identStart(c)) {
            int j = i;
            while (j < n && identPart(sql[j]))
                ++j;
            const bool parameter = i > 0 && sql[i - 1] == QLatin1Char(':');
            if (!parameter && names.contains(sql.mid(i, j - i).toUpper())) return true;
            i = j;
        } else {
            ++i;
        }
    }
    return false;
}

QString quoted(const QString& identifier) {
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QStringList splitFieldList(const QString& fieldList) {
    QStringList out;
    for (const QString& part : fieldList.split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        if (!p.isEmpty()) out.append(p);
    }
    return out;
}

QStringList checkCondition(const QString& condition, const QString& table, const QStringList& columns,
                           const QSet<QString>& givenParams) {
    // The words a condition written by code may use besides column names.
    static const QSet<QString> words = {
        QStringLiteral("AND"),       QStringLiteral("OR"),          QStringLiteral("NOT"),
        QStringLiteral("IS"),        QStringLiteral("NULL"),        QStringLiteral("IN"),
        QStringLiteral("LIKE"),      QStringLiteral("BETWEEN"),     QStringLiteral("STARTING"),
        QStringLiteral("WITH"),      QStringLiteral("CONTAINING"),  QStringLiteral("ESCAPE"),
        QStringLiteral("UPPER"),     QStringLiteral("LOWER"),       QStringLiteral("TRIM"),
        QStringLiteral("COALESCE"),  QStringLiteral("CAST"),        QStringLiteral("AS"),
        QStringLiteral("DISTINCT"),  QStringLiteral("FROM"),        QStringLiteral("TRUE"),
        QStringLiteral("FALSE"),     QStringLiteral("INTEGER"),     QStringLiteral("BIGINT"),
        QStringLiteral("SMALLINT"),  QStringLiteral("VARCHAR"),     QStringLiteral("DATE"),
        QStringLiteral("TIMESTAMP"), QStringLiteral("DOUBLE"),      QStringLiteral("PRECISION"),
        QStringLiteral("ABS"),       QStringLiteral("CHAR_LENGTH"), QStringLiteral("EXTRACT"),
        QStringLiteral("YEAR"),      QStringLiteral("MONTH"),       QStringLiteral("DAY"),
    };
    QSet<QString> cols;
    for (const QString& c : columns)
        cols.insert(c.toUpper());
    QStringList used;
    auto refuse = [&](const QString& why) {
        throw DbError(QStringLiteral("Unzulässige Bedingung für %1: %2 (%3)").arg(table, condition, why));
    };
    const int n = int(condition.size());
    // The condition is put in parentheses beside the scope's own conditions:
    // a ")" that closes more than it opened would let it escape them.
    int depth = 0;
    for (int i = 0; i < n;) {
        const QChar c = condition[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            if (--depth < 0) refuse(QStringLiteral("Klammer ohne Gegenstück"));
            ++i;
        } else if (identStart(c)) {
            int j = i;
            while (j < n && identPart(condition[j]))
                ++j;
            const QString w = condition.mid(i, j - i).toUpper();
            if (!cols.contains(w) && !words.contains(w)) refuse(QStringLiteral("unbekannter Name %1").arg(w));
            i = j;
        } else if (c == QLatin1Char('"')) {
            const int j = int(condition.indexOf(QLatin1Char('"'), i + 1));
            if (j < 0) refuse(QStringLiteral("offener Name"));
            const QString w = condition.mid(i + 1, j - i - 1);
            if (!columns.contains(w)) refuse(QStringLiteral("unbekannte Spalte %1").arg(w));
            i = j + 1;
        } else if (c == QLatin1Char(':')) {
            int j = i + 1;
            while (j < n && identPart(condition[j]))
                ++j;
            const QString p = condition.mid(i + 1, j - i - 1).toUpper();
            if (p.isEmpty()) refuse(QStringLiteral("leerer Parametername"));
            if (!givenParams.contains(p)) refuse(QStringLiteral("Parameter %1 ohne Wert").arg(p));
            if (!used.contains(p)) used.append(p);
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && condition[i + 1].isDigit())) {
            int j = i;
            while (j < n && (condition[j].isDigit() || condition[j] == QLatin1Char('.')))
                ++j;
            if (j < n && identStart(condition[j])) refuse(QStringLiteral("Zahl"));
            i = j;
        } else if (QStringLiteral("=<>!,+*/|").contains(c)) {
            ++i;
        } else if (c == QLatin1Char('-')) {
            if (i + 1 < n && condition[i + 1] == QLatin1Char('-')) refuse(QStringLiteral("Kommentar"));
            ++i;
        } else if (c == QLatin1Char('\'')) {
            refuse(QStringLiteral("Text gehört in einen Parameter"));
        } else {
            refuse(QStringLiteral("Zeichen %1").arg(c));
        }
    }
    if (depth != 0) refuse(QStringLiteral("offene Klammer"));
    return used;
}

QString widenTextParameters(const QString& condition, const QSet<QString>& names) {
    QString out;
    const int n = int(condition.size());
    for (int i = 0; i < n;) {
        const QChar c = condition[i];
        if (c == QLatin1Char('"')) {
            int j = int(condition.indexOf(QLatin1Char('"'), i + 1));
            j = j < 0 ? n : j + 1;
            out += QStringView(condition).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':')) {
            int j = i + 1;
            while (j < n && identPart(condition[j]))
                ++j;
            const QString p = condition.mid(i, j - i);
            if (names.contains(p.mid(1).toUpper()))
                out += QStringLiteral("CAST(") + p + QStringLiteral(" AS BLOB SUB_TYPE TEXT)");
            else
                out += p;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString orderBy(const QString& fieldList, const QString& table, const QStringList& columns) {
    // Built once: a dataset's every read of its rows orders them.
    static const QRegularExpression separators(QStringLiteral("[;,]")), blanks(QStringLiteral("\\s+"));
    QStringList parts;
    for (QString seg : fieldList.split(separators)) {
        seg = seg.trimmed();
        if (seg.isEmpty()) continue;
        QStringList words = seg.split(blanks, Qt::SkipEmptyParts);
        QString dir;
        if (words.size() == 2) {
            dir = words[1].toUpper();
            if (dir != QLatin1String("ASC") && dir != QLatin1String("DESC") &&
                dir != QLatin1String("DESCENDING") && dir != QLatin1String("ASCENDING"))
                throw DbError(QStringLiteral("Unzulässige Sortierung für %1: %2").arg(table, fieldList));
            if (dir.startsWith(QLatin1String("DESC")))
                dir = QStringLiteral(" DESC");
            else
                dir.clear();
        } else if (words.size() != 1) {
            throw DbError(QStringLiteral("Unzulässige Sortierung für %1: %2").arg(table, fieldList));
        }
        QString name;
        for (const QString& c : columns)
            if (c.compare(words[0], Qt::CaseInsensitive) == 0) name = c;
        if (name.isEmpty())
            throw DbError(
                QStringLiteral("Unbekannte Spalte %1 in der Sortierung von %2").arg(words[0], table));
        parts.append(quoted(name) + dir);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace sql
} // namespace data
