#pragma once
// A prepared query with named parameters and a forward cursor; values by
// column name or position as QVariant. The plain, fast way to read rows (the
// floor the benchmarks compare datasets with) and to run single statements.
//
//   data::Query q(conn, "SELECT MAX(TEILNEHMER_ID) AS ID FROM TEILNEHMER WHERE BEWERB_ID = :BEWERB_ID");
//   q.bind("BEWERB_ID", 5);
//   q.exec();
//   if (q.next()) id = q.value("ID").toInt();
//
// Outside an explicit transaction the query runs in a transaction of its own
// that ends (commits) when the cursor reaches its end or is closed.
#include "data/Types.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace data {

class Connection;
class Statement;
class TxScope;

class Query {
public:
    explicit Query(Connection& connection, const QString& sql = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql);
    QString sql() const;

    Query& bind(const QString& name, const QVariant& value);
    Query& bind(const QVariantMap& values);
    // The value of the position-th parameter of the text (counted from 0).
    Query& bindAt(int position, const QVariant& value);

    // A select opens its cursor; any other statement runs at once (and an
    // output row of RETURNING or EXECUTE PROCEDURE can be read with next()).
    void exec();
    bool next();
    void close();
    bool isActive() const;

    int columnCount() const;
    QString columnName(int column) const;
    FieldType columnType(int column) const;
    // -1 when absent.
    int columnIndex(const QString& name) const;
    bool isNull(int column) const;
    bool isNull(const QString& name) const;
    QVariant value(int column) const;
    QVariant value(const QString& name) const;

    // Rows changed by the last non-select statement.
    qint64 affectedRows() const { return affected_; }

private:
    int indexOf(const QString& name) const;
    void finish();

    Connection& connection_;
    std::unique_ptr<Statement> statement_;
    std::unique_ptr<TxScope> tx_;
    QVariantMap pending_;
    qint64 affected_ = 0;
    bool select_ = false;
    bool outputRow_ = false; // a non-select's output row not yet read by next()
    bool onRow_ = false;
};

} // namespace data
