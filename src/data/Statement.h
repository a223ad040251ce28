#pragma once
// A prepared statement with named parameters (":NAME", translated to
// positional "?" and bound by name) and results by column; QVariant in and
// out (see Types.h for the mapping). Prepared on first use, kept until the
// connection closes, prepared again after a reconnect.
#include "data/Types.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <unordered_map>

namespace Firebird {
class IStatement;
class IMessageMetadata;
class IResultSet;
class ITransaction;
} // namespace Firebird

namespace data {

class Connection;
namespace fb {
class Status;
}

class Statement {
public:
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Connection& connection() const { return connection_; }
    const QString& sql() const { return sql_; }
    // The text its errors carry as their context (for the error log).
    QString contextText() const;

    // Distinct parameter names, upper case, in order of first use.
    QStringList parameterNames() const;
    bool hasParameter(const QString& name) const;
    // Binds every "?" of that name; an unknown name is refused (DbError).
    void bind(const QString& name, const QVariant& value);
    // Binds each entry; names must be parameters of the statement.
    void bindAll(const QVariantMap& values);
    void bindAt(int position, const QVariant& value);
    void clearBindings();

    // Result columns (prepares when needed; needs a transaction then).
    int columnCount(Firebird::ITransaction* tx);
    // The columns known from the last prepare (0 before it).
    int preparedColumnCount() const { return int(columns_.size()); }
    QString columnName(int column) const;
    FieldType columnType(int column) const;
    int columnSize(int column) const; // characters for text
    int columnScale(int column) const;
    QString columnRelation(int column) const;
    QString columnField(int column) const;
    // Case-insensitive; -1 when absent.
    int columnIndex(const QString& name) const;

    // The characters a text parameter of that name can hold as the engine
    // typed it (the smallest over its uses; prepares when needed); -1 when
    // no use of it is a text.
    int parameterTextCapacity(const QString& name, Firebird::ITransaction* tx);

    void prepare(Firebird::ITransaction* tx);
    bool isSelect(Firebird::ITransaction* tx);
    bool isDdl(Firebird::ITransaction* tx);
    // An insert, update, delete or procedure: it may wait for rows other
    // transactions hold.
    bool mayWaitForRows(Firebird::ITransaction* tx);

    // Runs a statement without cursor; an output row (RETURNING, EXECUTE
    // PROCEDURE) can then be read with value(). Returns the rows changed.
    qint64 execute(Firebird::ITransaction* tx);
    void openCursor(Firebird::ITransaction* tx);
    // Next row into the buffer; false at the end (the cursor is closed then).
    bool fetch();
    void closeCursor();
    bool cursorOpen() const { return cursor_ != nullptr; }

    // The current row (after fetch or an execute with output).
    bool isNull(int column) const;
    // Blobs are read in the transaction of the last execute or cursor.
    QVariant value(int column);
    // value(column) into a slot that may hold it already, as the row a
    // refresh reads again does: a text or bytes equal to the column's stay
    // as they are instead of being decoded anew.
    void valueInto(int column, QVariant& into);

    // Frees the engine's handles (the connection closes or was lost).
    void release();

private:
    void ensurePrepared(Firebird::ITransaction* tx);
    void buildInput(Firebird::ITransaction* tx);
    // The rows the statement that got through changed.
    qint64 rowsChanged(fb::Status& st);

    struct Column {
        QString name;
        QString relation;
        QString field;
        unsigned type = 0;
        int subType = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charSet = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        FieldType fieldType = FieldType::Unknown;
        // The text read last from this column: a row that holds the same
        // one (a status, a place, a club repeated down a list) shares it.
        QString lastText;
    };
    QString text(Column& c, const char* bytes, int size);
    QDateTime timestamp(const char* raw, const QVariant* kept);
    QVariant blob(Column& c, const char* p);

    Connection& connection_;
    QString sql_;
    QByteArray text_;
    QStringList positions_; // parameter name of each "?"
    // The "?" of each name; a name as a caller spells it is looked up first,
    // so binding row after row neither upper-cases nor scans the names.
    std::unordered_map<QString, QVector<int>, NameHash> byName_;
    QVector<QVariant> values_;
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IMessageMetadata* inDescribed_ = nullptr;
    Firebird::IMessageMetadata* inMeta_ = nullptr;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    Firebird::IResultSet* cursor_ = nullptr;
    Firebird::ITransaction* rowTx_ = nullptr;
    QByteArray inSignature_;
    QByteArray inBuffer_;
    QByteArray outBuffer_;
    QVector<Column> columns_;
    // The time stamps of the current cursor by their stored value: a local
    // time costs a look-up of the time zone's rules to make, and rows often
    // share one (the time of an import, a date of birth).
    QHash<quint64, QDateTime> times_;
    QHash<QString, int> columnIndex_;
    unsigned type_ = 0;
    // The statement may change rows; of this table when it is not empty.
    bool writes_ = false;
    QString writtenTable_;
    quint64 generation_ = 0;
    bool hasRow_ = false;
};

} // namespace data
