#include "data/Statement.h"

#include <QElapsedTimer>

#include "data/Cancel.h"
#include "data/Connection.h"
#include "data/Error.h"
#include "data/FbApi.h"
#include "data/LockWait.h"
#include "data/Schema.h"
#include "data/SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>

using namespace Firebird;

namespace data {
namespace {

constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;
constexpr int kMaxVarying = 32765;
constexpr int kJulianOffset = 2400001; // QDate's Julian day of the engine's day 0 (1858-11-17)

int bytesPerChar(unsigned charSet) {
    switch (charSet) {
    case 3:
        return 3; // UNICODE_FSS
    case 4:
        return 4; // UTF8
    default:
        return 1;
    }
}

FieldType fieldTypeOf(unsigned type, int subType, int scale, unsigned charSet) {
    switch (type) {
    case SQL_VARYING:
    case SQL_TEXT:
        return charSet == kCharsetOctets ? FieldType::Bytes : FieldType::String;
    case SQL_SHORT:
        return scale < 0 ? FieldType::Numeric : FieldType::SmallInt;
    case SQL_LONG:
        return scale < 0 ? FieldType::Numeric : FieldType::Integer;
    case SQL_INT64:
        return scale < 0 ? FieldType::Numeric : FieldType::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_TIMESTAMP:
        return FieldType::DateTime;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    case SQL_BLOB:
        return subType == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
    default:
        return FieldType::Unknown;
    }
}

double powerOfTen(int n) {
    static const double table[] = {1,    10,   100,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return n >= 0 && n <= 18 ? table[n] : std::pow(10.0, n);
}

QString shortSql(const QString& sql) {
    QString s = sql.simplified();
    if (s.size() > 400) s = s.left(400) + QStringLiteral(" ...");
    return s;
}

ISC_TIMESTAMP encodeTimestamp(const QDateTime& in) {
    const QDateTime dt = in.timeSpec() == Qt::LocalTime ? in : in.toLocalTime();
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - kJulianOffset);
    ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
    return ts;
}

QDate decodeDate(ISC_DATE d) {
    return QDate::fromJulianDay(qint64(d) + kJulianOffset);
}
QTime decodeTime(ISC_TIME t) {
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

// The times a cursor keeps to share: past the bound the rest is made one by one.
constexpr qsizetype kTimesKept = 65536;
quint64 timeKey(const ISC_TIMESTAMP& ts) {
    return quint64(quint32(ts.timestamp_date)) << 32 | quint32(ts.timestamp_time);
}

// The kind of an input value, for the message format.
char kindOf(const QVariant& v) {
    if (v.isNull()) return 'n';
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return 'i';
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return 'l';
    case QMetaType::Double:
    case QMetaType::Float:
        return 'd';
    case QMetaType::Bool:
        return 'b';
    case QMetaType::QDateTime:
        return 't';
    case QMetaType::QDate:
        return 'D';
    case QMetaType::QTime:
        return 'T';
    case QMetaType::QByteArray:
        return 'y';
    default:
        return 's';
    }
}

// Whether the UTF-8 bytes are exactly the text s, as QString::fromUtf8
// decodes them. Only well-formed UTF-8 of characters the decoder passes
// unchanged is compared; anything else (a byte-order mark, a noncharacter,
// a malformed sequence) answers false and is left to the decoder.
bool holdsUtf8(const QString& s, const char* bytes, qsizetype size) {
    const char16_t* u = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    if (n > size) return false; // each unit takes a byte at least
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0, j = 0;
    while (i < size) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (j >= n || u[j] != b) return false;
            ++i;
            ++j;
            continue;
        }
        char32_t cp;
        int extra;
        char32_t least;
        if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
            least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
            least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
            least = 0x10000;
        } else {
            return false;
        }
        if (size - i <= extra) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFEFF ||
            (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE)
            return false;
        i += extra + 1;
        if (cp < 0x10000) {
            if (j >= n || u[j] != cp) return false;
            ++j;
        } else {
            if (j + 1 >= n || u[j] != char16_t(0xD800 + ((cp - 0x10000) >> 10)) ||
                u[j + 1] != char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)))
                return false;
            j += 2;
        }
    }
    return j == n;
}

// The T a variant holds, or null.
template <typename T> const T* held(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<T>() && !v.isNull() ? static_cast<const T*>(v.constData())
                                                                   : nullptr;
}
const QString* heldText(const QVariant& v) {
    return held<QString>(v);
}

template <typename T> T load(const char* p) {
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// What put makes of an integer column of W as read: a double when scaled,
// else int or qint64.
template <typename W, typename Put> auto whole(int scale, const char* p, Put&& put) {
    const W x = load<W>(p);
    using Whole = std::conditional_t<(sizeof(W) > sizeof(int)), qint64, int>;
    return scale < 0 ? put(double(x) / powerOfTen(-scale)) : put(Whole(x));
}
const auto asVariant = [](auto x) { return QVariant(x); };

unsigned capacityFor(int bytes, unsigned described) {
    if (unsigned(bytes) <= described) return qMax(1u, described);
    unsigned c = 32;
    while (c < unsigned(bytes))
        c *= 2;
    return qMin<unsigned>(c, kMaxVarying);
}

} // namespace

Statement::Statement(Connection& connection, const QString& sql) : connection_(connection), sql_(sql) {
    const sql::Translated t = sql::translateNamed(sql);
    text_ = t.text;
    positions_ = t.names;
    values_.resize(positions_.size());
    for (int i = 0; i < positions_.size(); ++i)
        byName_[positions_[i]].append(i);
    connection_.registerStatement(this);
}

Statement::~Statement() {
    release();
    connection_.unregisterStatement(this);
}

QStringList Statement::parameterNames() const {
    QStringList out;
    for (const QString& n : positions_)
        if (!out.contains(n)) out.append(n);
    return out;
}

bool Statement::hasParameter(const QString& name) const {
    return positions_.contains(name.toUpper());
}

void Statement::bind(const QString& name, const QVariant& value) {
    auto it = byName_.find(name);
    if (it == byName_.end()) {
        const QString upper = name.toUpper();
        it = byName_.find(upper);
        if (it == byName_.end())
            throw DbError(QStringLiteral("Unbekannter Parameter %1").arg(name), 0, {}, shortSql(sql_));
        // Remembered under this spelling too: the next row binds it at once.
        const QVector<int> positions = it->second;
        it = byName_.emplace(name, positions).first;
    }
    for (int i : it->second)
        values_[i] = value;
}

void Statement::bindAll(const QVariantMap& values) {
    for (auto it = values.begin(); it != values.end(); ++it)
        bind(it.key(), it.value());
}

void Statement::bindAt(int position, const QVariant& value) {
    if (position < 0 || position >= values_.size())
        throw DbError(QStringLiteral("Unbekannte Parameterposition %1").arg(position));
    values_[position] = value;
}

void Statement::clearBindings() {
    for (QVariant& v : values_)
        v = QVariant();
}

void Statement::release() {
    fb::Status st;
    if (cursor_) {
        try {
            cursor_->close(&st);
        } catch (const FbException&) {
            cursor_->release();
        }
        cursor_ = nullptr;
    }
    fb::release(inMeta_);
    fb::release(inDescribed_);
    fb::release(outMeta_);
    if (statement_) {
        try {
            statement_->free(&st);
        } catch (const FbException&) {
            statement_->release();
        }
        statement_ = nullptr;
    }
    inSignature_.clear();
    hasRow_ = false;
    rowTx_ = nullptr;
    times_.clear();
}

void Statement::prepare(ITransaction* tx) {
    ensurePrepared(tx);
}

void Statement::ensurePrepared(ITransaction* tx) {
    if (statement_ && generation_ == connection_.generation()) return;
    release();
    connection_.checkOpen();
    fb::Status st;
    try {
        statement_ = connection_.attachment()->prepare(&st, tx, 0, text_.constData(), SQL_DIALECT_V6,
                                                       IStatement::PREPARE_PREFETCH_METADATA);
        type_ = statement_->getType(&st);
        // A block may write though it returns rows as a select does, and so
        // may a select of a procedure; a statement calling a procedure or
        // function may write any table besides the one it names.
        writtenTable_ = sql::writtenTable(sql_);
        writes_ = (type_ != isc_info_sql_stmt_select && type_ != isc_info_sql_stmt_select_for_upd) ||
                  QStringView(sql_).trimmed().startsWith(QLatin1String("EXECUTE"), Qt::CaseInsensitive);
        if (type_ != isc_info_sql_stmt_ddl && connection_.schema().namesRoutine(sql_)) {
            writes_ = true;
            writtenTable_.clear();
        }
        inDescribed_ = statement_->getInputMetadata(&st);
        outMeta_ = statement_->getOutputMetadata(&st);
        const unsigned n = outMeta_->getCount(&st);
        columns_.resize(int(n));
        columnIndex_.clear();
        for (unsigned i = 0; i < n; ++i) {
            Column& c = columns_[int(i)];
            c.name = QString::fromUtf8(outMeta_->getAlias(&st, i));
            if (c.name.isEmpty()) c.name = QString::fromUtf8(outMeta_->getField(&st, i));
            c.relation = QString::fromUtf8(outMeta_->getRelation(&st, i));
            c.field = QString::fromUtf8(outMeta_->getField(&st, i));
            c.type = outMeta_->getType(&st, i);
            c.subType = outMeta_->getSubType(&st, i);
            c.length = outMeta_->getLength(&st, i);
            c.scale = outMeta_->getScale(&st, i);
            c.charSet = outMeta_->getCharSet(&st, i);
            c.offset = outMeta_->getOffset(&st, i);
            c.nullOffset = outMeta_->getNullOffset(&st, i);
            c.fieldType = fieldTypeOf(c.type, c.subType, c.scale, c.charSet);
            const QString key = c.name.toUpper();
            if (!columnIndex_.contains(key)) columnIndex_.insert(key, int(i));
        }
        outBuffer_.fill('\0', int(outMeta_->getMessageLength(&st)));
        if (inDescribed_->getCount(&st) != unsigned(positions_.size()))
            throw DbError(QStringLiteral("Die Parameter der Anweisung passen nicht zu ihrem Text."), 0, {},
                          shortSql(sql_));
    } catch (const FbException& e) {
        const DbError err = fb::toError(e, shortSql(sql_));
        release();
        connection_.noteError(err);
        // A statement the engine refuses to prepare never runs; the trace still sees it.
        if (connection_.trace()) connection_.trace()(sql_, 0, true);
        throw err;
    } catch (...) {
        release();
        throw;
    }
    generation_ = connection_.generation();
}

int Statement::parameterTextCapacity(const QString& name, ITransaction* tx) {
    ensurePrepared(tx);
    fb::Status st;
    const QString key = name.toUpper();
    int capacity = -1;
    for (int i = 0; i < positions_.size(); ++i) {
        if (positions_[i] != key) continue;
        const unsigned idx = unsigned(i);
        const unsigned type = inDescribed_->getType(&st, idx);
        if (type != SQL_VARYING && type != SQL_TEXT) continue;
        const int chars = int(inDescribed_->getLength(&st, idx)) / bytesPerChar(inDescribed_->getCharSet(&st, idx));
        capacity = capacity < 0 ? chars : qMin(capacity, chars);
    }
    return capacity;
}

int Statement::columnCount(ITransaction* tx) {
    ensurePrepared(tx);
    return int(columns_.size());
}
QString Statement::columnName(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column].name : QString();
}
FieldType Statement::columnType(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column].fieldType : FieldType::Unknown;
}
int Statement::columnSize(int column) const {
    const Column& c = columns_[column];
    if (c.type == SQL_VARYING || c.type == SQL_TEXT) return int(c.length) / bytesPerChar(c.charSet);
    return int(c.length);
}
int Statement::columnScale(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column].scale : 0;
}
QString Statement::columnRelation(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column].relation : QString();
}
QString Statement::columnField(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column].field : QString();
}
int Statement::columnIndex(const QString& name) const {
    return columnIndex_.value(name.toUpper(), -1);
}

bool Statement::isSelect(ITransaction* tx) {
    ensurePrepared(tx);
    return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
}

bool Statement::isDdl(ITransaction* tx) {
    ensurePrepared(tx);
    return type_ == isc_info_sql_stmt_ddl;
}

QString Statement::contextText() const {
    return shortSql(sql_);
}

bool Statement::mayWaitForRows(ITransaction* tx) {
    ensurePrepared(tx);
    return type_ == isc_info_sql_stmt_insert || type_ == isc_info_sql_stmt_update ||
           type_ == isc_info_sql_stmt_delete || type_ == isc_info_sql_stmt_exec_procedure;
}

void Statement::buildInput(ITransaction* tx) {
    fb::Status st;
    const int n = int(positions_.size());
    // The message format follows the values' types (the engine converts them
    // to the parameters' types); it is built again only when that changes.
    QByteArray sig;
    sig.reserve(n * 3);
    QVector<QByteArray> texts(n);
    for (int i = 0; i < n; ++i) {
        const QVariant& v = values_[i];
        const char k = kindOf(v);
        sig += k;
        if (k == 's' || k == 'y') {
            texts[i] = k == 's' ? v.toString().toUtf8() : v.toByteArray();
            const unsigned described = inDescribed_->getType(&st, unsigned(i)) == SQL_VARYING ||
                                               inDescribed_->getType(&st, unsigned(i)) == SQL_TEXT
                                           ? inDescribed_->getLength(&st, unsigned(i))
                                           : 0;
            const unsigned cap = capacityFor(int(texts[i].size()), described);
            sig += char(cap & 0xff);
            sig += char(cap >> 8);
        }
    }
    if (!inMeta_ || sig != inSignature_) {
        fb::release(inMeta_);
        IMetadataBuilder* b = inDescribed_->getBuilder(&st);
        try {
            for (int i = 0; i < n; ++i) {
                const unsigned idx = unsigned(i);
                const unsigned described = inDescribed_->getType(&st, idx);
                const char k = sig.isEmpty() ? 'n' : kindOf(values_[i]);
                if (k == 'n') continue;
                if (described == SQL_BLOB && (k == 's' || k == 'y')) continue; // written as a blob
                auto set = [&](unsigned type, unsigned len) {
                    b->setType(&st, idx, type);
                    b->setLength(&st, idx, len);
                    b->setScale(&st, idx, 0);
                };
                switch (k) {
                case 'i':
                    set(SQL_LONG, sizeof(ISC_LONG));
                    break;
                case 'l':
                    set(SQL_INT64, sizeof(ISC_INT64));
                    break;
                case 'd':
                    set(SQL_DOUBLE, sizeof(double));
                    break;
                case 'b':
                    set(SQL_BOOLEAN, sizeof(FB_BOOLEAN));
                    break;
                case 't':
                    set(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
                    break;
                case 'D':
                    set(SQL_TYPE_DATE, sizeof(ISC_DATE));
                    break;
                case 'T':
                    set(SQL_TYPE_TIME, sizeof(ISC_TIME));
                    break;
                case 's':
                case 'y': {
                    const unsigned dl = described == SQL_VARYING || described == SQL_TEXT
                                            ? inDescribed_->getLength(&st, idx)
                                            : 0;
                    set(SQL_VARYING, capacityFor(int(texts[i].size()), dl));
                    b->setCharSet(&st, idx, k == 's' ? kCharsetUtf8 : kCharsetOctets);
                    break;
                }
                default:
                    break;
                }
            }
            inMeta_ = b->getMetadata(&st);
            b->release();
        } catch (...) {
            b->release();
            throw;
        }
        inSignature_ = sig;
        inBuffer_.fill('\0', int(inMeta_->getMessageLength(&st)));
    }
    unsigned char* buf = reinterpret_cast<unsigned char*>(inBuffer_.data());
    for (int i = 0; i < n; ++i) {
        const unsigned idx = unsigned(i);
        const QVariant& v = values_[i];
        auto* nullFlag = reinterpret_cast<short*>(buf + inMeta_->getNullOffset(&st, idx));
        unsigned char* p = buf + inMeta_->getOffset(&st, idx);
        if (v.isNull()) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        const unsigned type = inMeta_->getType(&st, idx);
        switch (type) {
        case SQL_LONG: {
            const ISC_LONG x = v.toInt();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_INT64: {
            const ISC_INT64 x = v.toLongLong();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_DOUBLE: {
            const double x = v.toDouble();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_BOOLEAN:
            *p = v.toBool() ? FB_TRUE : FB_FALSE;
            break;
        case SQL_TIMESTAMP: {
            const ISC_TIMESTAMP ts = encodeTimestamp(v.toDateTime());
            std::memcpy(p, &ts, sizeof ts);
            break;
        }
        case SQL_TYPE_DATE: {
            const ISC_DATE d = ISC_DATE(v.toDate().toJulianDay() - kJulianOffset);
            std::memcpy(p, &d, sizeof d);
            break;
        }
        case SQL_TYPE_TIME: {
            const ISC_TIME t = ISC_TIME(v.toTime().msecsSinceStartOfDay()) * 10;
            std::memcpy(p, &t, sizeof t);
            break;
        }
        case SQL_VARYING: {
            const QByteArray& b = texts[i];
            const unsigned cap = inMeta_->getLength(&st, idx);
            if (unsigned(b.size()) > cap)
                throw DbError(QStringLiteral("Der Text ist zu lang für den Parameter %1 (%2 Bytes).")
                                  .arg(positions_[i])
                                  .arg(b.size()),
                              0, {}, shortSql(sql_));
            const auto len = quint16(b.size());
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + 2, b.constData(), size_t(b.size()));
            break;
        }
        case SQL_BLOB: {
            const QByteArray bytes = kindOf(v) == 'y' ? v.toByteArray() : v.toString().toUtf8();
            ISC_QUAD id{};
            IBlob* blob = connection_.attachment()->createBlob(&st, tx, &id, 0, nullptr);
            try {
                const int chunk = 32768;
                for (int off = 0; off < bytes.size(); off += chunk)
                    blob->putSegment(&st, unsigned(qMin(chunk, int(bytes.size()) - off)),
                                     bytes.constData() + off);
                blob->close(&st);
            } catch (...) {
                try {
                    blob->cancel(&st);
                } catch (...) {
                    blob->release();
                }
                throw;
            }
            std::memcpy(p, &id, sizeof id);
            break;
        }
        default: {
            // A value of a type the message does not know (e.g. a string for
            // a parameter the engine described otherwise): should not happen.
            throw DbError(QStringLiteral("Nicht unterstützter Parametertyp für %1").arg(positions_[i]), 0, {},
                          shortSql(sql_));
        }
        }
    }
}

namespace {
// Reports a statement to the connection's trace when one is set.
class Traced {
public:
    Traced(const Connection& c, const QString& sql) : trace_(c.trace()), sql_(sql) {
        if (trace_) clock_.start();
    }
    ~Traced() {
        if (trace_) trace_(sql_, clock_.nsecsElapsed() / 1000, failed);
    }
    bool failed = true;

private:
    const Connection::Trace& trace_;
    const QString& sql_;
    QElapsedTimer clock_;
};
} // namespace

qint64 Statement::execute(ITransaction* tx) {
    ensurePrepared(tx);
    Traced traced(connection_, sql_);
    if (cursor_) closeCursor();
    fb::Status st;
    try {
        buildInput(tx);
        const bool out = outMeta_->getCount(&st) > 0;
        times_.clear();
        beforeEngineCall();
        statement_->execute(&st, tx, inMeta_, inBuffer_.data(), out ? outMeta_ : nullptr,
                            out ? outBuffer_.data() : nullptr);
        hasRow_ = out;
        rowTx_ = tx;
        engineAnswered();
        const qint64 rows = rowsChanged(st);
        engineAnswered();
        if (writes_) connection_.noteWrite(writtenTable_);
        traced.failed = false;
        return rows;
    } catch (const FbException& e) {
        const DbError err = fb::toError(e, shortSql(sql_));
        connection_.noteError(err);
        throw err;
    }
}

qint64 Statement::rowsChanged(fb::Status& st) {
    try {
        beforeEngineCall();
        return qint64(statement_->getAffectedRecords(&st));
    } catch (const FbException& e) {
        // The statement got through: a cancel the engine tells now came as
        // it ended (a try's time ran out just then), and it undoes nothing.
        // Told once, it is spent; asked again, the engine answers.
        if (!isCancelled(fb::toError(e, shortSql(sql_)))) throw;
    }
    return qint64(statement_->getAffectedRecords(&st));
}

void Statement::openCursor(ITransaction* tx) {
    ensurePrepared(tx);
    Traced traced(connection_, sql_);
    if (cursor_) closeCursor();
    fb::Status st;
    try {
        buildInput(tx);
        times_.clear();
        beforeEngineCall();
        cursor_ = statement_->openCursor(&st, tx, inMeta_, inBuffer_.data(), outMeta_, 0);
        engineAnswered();
        if (writes_) connection_.noteWrite(writtenTable_);
        rowTx_ = tx;
        hasRow_ = false;
        traced.failed = false;
    } catch (const FbException& e) {
        const DbError err = fb::toError(e, shortSql(sql_));
        connection_.noteError(err);
        throw err;
    }
}

bool Statement::fetch() {
    if (!cursor_) return false;
    fb::Status st;
    try {
        beforeEngineCall();
        const bool row = cursor_->fetchNext(&st, outBuffer_.data()) == IStatus::RESULT_OK;
        engineAnswered();
        if (row) {
            hasRow_ = true;
            return true;
        }
    } catch (const FbException& e) {
        const DbError err = fb::toError(e, shortSql(sql_));
        closeCursor();
        connection_.noteError(err);
        throw err;
    }
    hasRow_ = false;
    closeCursor();
    return false;
}

void Statement::closeCursor() {
    if (!cursor_) return;
    fb::Status st;
    try {
        cursor_->close(&st);
    } catch (const FbException&) {
        cursor_->release();
    }
    cursor_ = nullptr;
}

bool Statement::isNull(int column) const {
    if (!hasRow_ || column < 0 || column >= columns_.size()) return true;
    const Column& c = columns_[column];
    return *reinterpret_cast<const short*>(outBuffer_.constData() + c.nullOffset) != 0;
}

QString Statement::text(Column& c, const char* bytes, int size) {
    if (size == 0) return QString::fromUtf8(bytes, 0);
    if (!c.lastText.isEmpty() && holdsUtf8(c.lastText, bytes, size)) return c.lastText;
    c.lastText = QString::fromUtf8(bytes, size);
    return c.lastText;
}

// A time the row read before holds (kept) stays when it is the time read:
// a re-read finds most rows as they were. A time is held as read: in local
// time, equal within the millisecond read. Rows with the same time share it.
QDateTime Statement::timestamp(const char* raw, const QVariant* kept) {
    const auto ts = load<ISC_TIMESTAMP>(raw);
    const quint64 key = timeKey(ts);
    if (const auto it = times_.constFind(key); it != times_.constEnd()) return *it;
    const QDate date = decodeDate(ts.timestamp_date);
    const QTime time = decodeTime(ts.timestamp_time);
    const QDateTime* h = kept && kept->isValid() ? held<QDateTime>(*kept) : nullptr;
    const QDateTime t = h && h->timeSpec() == Qt::LocalTime && h->date() == date && h->time() == time
                            ? *h
                            : QDateTime(date, time);
    if (times_.size() < kTimesKept) times_.insert(key, t);
    return t;
}

QVariant Statement::blob(Column& c, const char* p) {
    ISC_QUAD id;
    std::memcpy(&id, p, sizeof id);
    QByteArray bytes;
    fb::Status st;
    IBlob* handle = nullptr;
    try {
        handle = connection_.attachment()->openBlob(&st, rowTx_, &id, 0, nullptr);
        char seg[65535];
        for (;;) {
            unsigned got = 0;
            const int r = handle->getSegment(&st, sizeof seg, seg, &got);
            if (r == IStatus::RESULT_NO_DATA) break;
            bytes.append(seg, int(got));
        }
        handle->close(&st);
    } catch (const FbException& e) {
        if (handle) handle->release();
        const DbError err = fb::toError(e, shortSql(sql_));
        connection_.noteError(err);
        throw err;
    }
    if (c.subType == 1) return QString::fromUtf8(bytes);
    return bytes;
}

// One test of null and one look at the column's type, as value() has; a
// value the slot holds already is replaced, not compared (a compare of
// variants costs more than making a number anew).
void Statement::valueInto(int column, QVariant& into) {
    if (isNull(column)) {
        if (into.isValid()) into = QVariant();
        return;
    }
    Column& c = columns_[column];
    const char* p = outBuffer_.constData() + c.offset;
    const auto put = [&](auto x) { into = QVariant(x); };
    switch (c.type) {
    case SQL_VARYING:
    case SQL_TEXT: {
        int len;
        if (c.type == SQL_VARYING) {
            quint16 n;
            std::memcpy(&n, p, sizeof n);
            len = n;
            p += 2;
        } else {
            len = int(c.length);
            if (c.charSet != kCharsetOctets)
                while (len > 0 && p[len - 1] == ' ')
                    --len; // CHAR(n) comes padded
        }
        if (c.charSet == kCharsetOctets) {
            if (const QByteArray* h = held<QByteArray>(into); h && *h == QByteArrayView(p, len)) return;
            into = QByteArray(p, len);
            return;
        }
        if (const QString* held = heldText(into); held && len > 0 && holdsUtf8(*held, p, len)) return;
        into = text(c, p, len);
        return;
    }
    case SQL_SHORT:
        return whole<qint16>(c.scale, p, put);
    case SQL_LONG:
        return whole<ISC_LONG>(c.scale, p, put);
    case SQL_INT64:
        return whole<ISC_INT64>(c.scale, p, put);
    case SQL_FLOAT:
        return put(double(load<float>(p)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return put(load<double>(p));
    case SQL_TIMESTAMP:
        into = timestamp(p, &into);
        return;
    case SQL_TYPE_DATE:
        into = decodeDate(load<ISC_DATE>(p));
        return;
    case SQL_TYPE_TIME:
        into = decodeTime(load<ISC_TIME>(p));
        return;
    case SQL_BOOLEAN:
        into = *p != 0;
        return;
    case SQL_BLOB:
        into = blob(c, p);
        return;
    default:
        if (into.isValid()) into = QVariant();
        return;
    }
}

QVariant Statement::value(int column) {
    if (isNull(column)) return QVariant();
    Column& c = columns_[column];
    const char* p = outBuffer_.constData() + c.offset;
    switch (c.type) {
    case SQL_VARYING: {
        quint16 len;
        std::memcpy(&len, p, sizeof len);
        if (c.charSet == kCharsetOctets) return QByteArray(p + 2, len);
        return text(c, p + 2, len);
    }
    case SQL_TEXT: {
        if (c.charSet == kCharsetOctets) return QByteArray(p, int(c.length));
        int len = int(c.length);
        while (len > 0 && p[len - 1] == ' ')
            --len; // CHAR(n) comes padded
        return text(c, p, len);
    }
    case SQL_SHORT:
        return whole<qint16>(c.scale, p, asVariant);
    case SQL_LONG:
        return whole<ISC_LONG>(c.scale, p, asVariant);
    case SQL_INT64:
        return whole<ISC_INT64>(c.scale, p, asVariant);
    case SQL_FLOAT:
        return double(load<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return load<double>(p);
    case SQL_TIMESTAMP:
        return timestamp(p, nullptr);
    case SQL_TYPE_DATE:
        return decodeDate(load<ISC_DATE>(p));
    case SQL_TYPE_TIME:
        return decodeTime(load<ISC_TIME>(p));
    case SQL_BOOLEAN:
        return *p != 0;
    case SQL_BLOB:
        return blob(c, p);
    default:
        return QVariant();
    }
}

} // namespace data
