#include "competitions/championship/WorkTable.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/SqlText.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <cmath>

namespace championship {

namespace {

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

using Key = QList<qint64>;

// What a table held when this session last read it: for each key the
// record version of its one row (the number of the committed transaction
// that wrote it) and the values it had then. A committed version never
// changes, so a row still at that version still holds those values: the
// next run reads only keys and versions. Rows the session's own open
// transaction wrote are not remembered (it may change them again). The
// memo belongs to the attachment whose session token it names.
struct Known {
    qint64 version = 0;
    QVector<QVariant> values;
};
struct Memo {
    QString token;
    QStringList columns;
    QHash<Key, Known> rows;
};

QHash<QString, Memo>& memos() {
    static QHash<QString, Memo> m;
    return m;
}

// A random token kept in the attachment's session: a reconnect or another
// database leaves it empty, so no memo of an earlier attachment applies.
QString sessionToken(data::Connection& c, bool create) {
    const QVariant v = c.selectValue(
        QStringLiteral("select rdb$get_context('USER_SESSION', 'ZELVO_WORK_TABLE') from rdb$database"));
    if (!v.isNull() || !create) return v.toString();
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    c.selectValue(
        QStringLiteral("select rdb$set_context('USER_SESSION', 'ZELVO_WORK_TABLE', :T) from rdb$database"),
        {{QStringLiteral("T"), token}});
    return token;
}

} // namespace

bool SameStoredValue(const QVariant& stored, const QVariant& v) {
    if (stored.isNull() || v.isNull()) return stored.isNull() && v.isNull();
    if (stored.typeId() == v.typeId()) {
        switch (v.typeId()) {
        case QMetaType::Double: {
            const double a = *static_cast<const double*>(stored.constData());
            const double b = *static_cast<const double*>(v.constData());
            return a == b && std::signbit(a) == std::signbit(b);
        }
        case QMetaType::Int:
            return *static_cast<const int*>(stored.constData()) == *static_cast<const int*>(v.constData());
        case QMetaType::QString:
            return *static_cast<const QString*>(stored.constData()) ==
                   *static_cast<const QString*>(v.constData());
        default:
            break;
        }
    }
    if (isNumber(stored) && isNumber(v)) {
        // A number equal by value is stored as that value whatever its type
        // (an integer column keeps 5 for 5.0); the sign of a zero counts.
        const double a = stored.toDouble(), b = v.toDouble();
        return a == b && std::signbit(a) == std::signbit(b) && stored.toLongLong() == v.toLongLong();
    }
    if (stored.typeId() == QMetaType::QString && v.typeId() == QMetaType::QString)
        return stored.toString() == v.toString();
    return false;
}

void WriteWorkTable(data::Connection& c, const QString& table, const WorkTableRows& w) {
    const data::TableInfo& info = c.schema().table(table); // refuses names the database does not know
    if (info.isView) throw data::DbError(QStringLiteral("%1 ist keine Tabelle.").arg(table));
    const QString name = data::sql::quoted(info.name);
    const int n = int(w.columns.size());
    const int k = w.keyColumns;
    Memo& memo = memos()[info.name];

    QStringList marks;
    for (const QString& col : w.columns)
        marks << QLatin1Char(':') + col;
    auto insertAll = [&](const QList<const QVector<QVariant>*>& rows) {
        if (rows.isEmpty()) return;
        data::Query ins(
            c, QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(name, w.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (const QVector<QVariant>* row : rows) {
            for (int i = 0; i < n; ++i)
                ins.bind(w.columns[i], row->at(i));
            ins.exec();
        }
    };
    auto rewriteAll = [&] {
        memo.rows.clear();
        c.execute(QStringLiteral("delete from ") + name);
        QList<const QVector<QVariant>*> all;
        for (const QVector<QVariant>& row : w.rows)
            all.append(&row);
        insertAll(all);
    };

    // Columns the rows leave empty must be empty in a row that stays; one
    // with a default (which an insert would fill) rules the comparison out.
    QSet<QString> written;
    for (const QString& col : w.columns)
        written.insert(col.toUpper());
    QStringList emptyChecks;
    for (const data::ColumnInfo& col : info.columns) {
        if (col.computed || written.contains(col.name.toUpper())) continue;
        if (col.hasDefault) return rewriteAll();
        emptyChecks << data::sql::quoted(col.name) + QStringLiteral(" is null");
    }

    auto keyOf = [k](const QVector<QVariant>& row, bool& valid) {
        Key key;
        valid = true;
        for (int i = 0; i < k; ++i) {
            bool ok = false;
            key.append(row.at(i).toLongLong(&ok));
            if (row.at(i).isNull() || !ok) valid = false;
        }
        return key;
    };
    QHash<Key, const QVector<QVariant>*> wanted;
    for (const QVector<QVariant>& row : w.rows) {
        bool valid = false;
        const Key key = keyOf(row, valid);
        if (!valid || wanted.contains(key)) return rewriteAll(); // not addressable one by one
        wanted.insert(key, &row);
    }
    auto sameAsWanted = [&](const Key& key, const QVector<QVariant>& values) {
        const QVector<QVariant>* want = wanted.value(key);
        if (!want) return false;
        for (int i = 0; i < n; ++i)
            if (!SameStoredValue(values.at(i), want->at(i))) return false;
        return true;
    };

    QHash<Key, int> held; // rows of each key in the table
    QSet<Key> same;       // keys whose one row is as it would be written
    bool addressable = true;
    QVector<QVariant> row(n);

    // With a memo of this attachment, keys and record versions tell whether
    // every row is one remembered.
    const QString token = sessionToken(c, false);
    bool known = !token.isEmpty() && memo.token == token && memo.columns == w.columns;
    if (known) {
        QStringList keys = w.columns.mid(0, k);
        data::Query q(c, QStringLiteral("select %1, rdb$record_version from %2")
                             .arg(keys.join(QStringLiteral(", ")), name));
        q.exec();
        while (known && q.next()) {
            for (int j = 0; j < k; ++j)
                row[j] = q.value(j);
            bool valid = false;
            const Key key = keyOf(row, valid);
            const auto m = memo.rows.constFind(key);
            known =
                valid && ++held[key] == 1 && m != memo.rows.cend() && m->version == q.value(k).toLongLong();
        }
        if (known) {
            for (auto it = held.cbegin(); it != held.cend(); ++it)
                if (sameAsWanted(it.key(), memo.rows.value(it.key()).values)) same.insert(it.key());
        } else {
            held.clear();
        }
    }

    if (!known) {
        // What the table holds: the written columns and whether the others
        // are empty. A column the new rows all leave empty is only checked
        // for being empty too: reading a value costs the engine more than
        // testing it.
        QVector<int> read;
        for (int i = 0; i < n; ++i) {
            bool empty = i >= k;
            for (qsizetype r = 0; r < w.rows.size() && empty; ++r)
                empty = w.rows[r].at(i).isNull();
            if (empty)
                emptyChecks << w.columns[i] + QStringLiteral(" is null");
            else
                read.append(i);
        }
        QStringList selected;
        for (int i : read)
            selected << w.columns[i];
        QString select = QStringLiteral("select ") + selected.join(QStringLiteral(", "));
        select += emptyChecks.isEmpty()
                      ? QStringLiteral(", 0")
                      : QStringLiteral(", case when ") + emptyChecks.join(QStringLiteral(" and ")) +
                            QStringLiteral(" then 0 else 1 end");
        select += QStringLiteral(", rdb$record_version, current_transaction from ") + name;
        const int flag = int(read.size());
        memo.rows.clear();
        {
            data::Query q(c, select);
            q.exec();
            while (q.next()) {
                row.fill(QVariant());
                for (int j = 0; j < flag; ++j)
                    row[read[j]] = q.value(j);
                bool valid = false;
                const Key key = keyOf(row, valid);
                if (!valid) {
                    addressable = false;
                    break;
                }
                if (++held[key] > 1) {
                    same.remove(key);
                    memo.rows.remove(key);
                    continue;
                }
                // The others empty: the unread columns are empty too, the values are complete.
                if (q.value(flag).toInt() != 0) continue;
                const qint64 version = q.value(flag + 1).toLongLong();
                if (version != q.value(flag + 2).toLongLong()) memo.rows.insert(key, Known{version, row});
                if (sameAsWanted(key, row)) same.insert(key);
            }
        }
        memo.token = sessionToken(c, true);
        memo.columns = w.columns;
    }
    if (!addressable || same.isEmpty()) return rewriteAll();

    QStringList where;
    for (int i = 0; i < k; ++i)
        where << w.columns[i] + QStringLiteral(" = ") + marks[i];
    data::Query del(c,
                    QStringLiteral("delete from %1 where %2").arg(name, where.join(QStringLiteral(" and "))));
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (same.contains(it.key())) continue;
        memo.rows.remove(it.key());
        for (int i = 0; i < k; ++i)
            del.bind(w.columns[i], it.key().at(i));
        del.exec();
    }
    QList<const QVector<QVariant>*> fresh;
    for (const QVector<QVariant>& row : w.rows) {
        bool valid = false;
        if (!same.contains(keyOf(row, valid))) fresh.append(&row);
    }
    insertAll(fresh);
}

} // namespace championship
