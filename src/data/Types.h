#pragma once
#include <QString>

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

} // namespace data
