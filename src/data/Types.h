#pragma once
#include <QString>

#include <cstddef>

namespace data {

// The value types of columns, parameters and fields.
//   SmallInt, Integer     -> int          BigInt          -> qint64
//   Float (DOUBLE/FLOAT)  -> double       Numeric (scaled) -> double
//   String (VARCHAR/CHAR, UTF-8) and TextBlob -> QString
//   Bytes (CHAR/VARCHAR OCTETS, RDB$DB_KEY) and BinaryBlob -> QByteArray
//   Date -> QDate   Time -> QTime   DateTime (TIMESTAMP) -> QDateTime (local time)
//   Boolean -> bool
enum class FieldType {
    Unknown,
    SmallInt,
    Integer,
    BigInt,
    Float,
    Numeric,
    String,
    Bytes,
    Date,
    Time,
    DateTime,
    Boolean,
    TextBlob,
    BinaryBlob,
};

QString fieldTypeName(FieldType t);
bool isIntegerType(FieldType t);
bool isNumberType(FieldType t);
bool isTextType(FieldType t);
bool isBlobType(FieldType t);

// Characters as the engine counts them in a column of character set UTF8:
// code points, a pair of UTF-16 surrogates being one.
qsizetype codePoints(const QString& s);
// The text cut to at most that many characters, never inside a pair.
QString cutToCharacters(const QString& s, qsizetype characters);

// Hash for short names (parameters, columns) looked up per bound value: Qt's
// string hash costs more than the rest of a bind here, FNV-1a over the UTF-16
// units a fraction of it. Case-sensitive like QString's operator==.
struct NameHash {
    std::size_t operator()(const QString& s) const noexcept {
        std::size_t h = std::size_t(14695981039346656037ull);
        for (const QChar c : s) {
            h ^= c.unicode();
            h *= std::size_t(1099511628211ull);
        }
        return h;
    }
};

} // namespace data
