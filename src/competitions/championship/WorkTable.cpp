#include "competitions/championship/WorkTable.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/SqlText.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <cmath>
#include <memory>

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
    QStringList columns, readAs;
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
    if (stored.typeId() == QMetaType::QDateTime && v.typeId() == QMetaType::QDateTime) {
        // A timestamp is written as its local date and time.
        const QDateTime a = stored.toDateTime().toLocalTime(), b = v.toDateTime().toLocalTime();
        return a.isValid() && b.isValid() && a.date() == b.date() && a.time() == b.time();
    }
    return false;
}

void WriteWorkTable(data::Connection& c, const QString& table, const WorkTableRows& w,
                    const WorkTableOptions& o) {
    const data::TableInfo& info = c.schema().table(table); // refuses names the database does not know
    if (info.isView) throw data::DbError(QStringLiteral("%1 ist keine Tabelle.").arg(table));
    const QString name = data::sql::quoted(info.name);
    const QString scope = o.scope.isEmpty() ? QString() : QStringLiteral(" where ") + o.scope;
    const int n = int(w.columns.size());
    const int k = w.keyColumns;
    // One memo per table and scope (each competition's rows of GESAMT apart).
    QString memoName = info.name + QChar(0x1f) + o.scope;
    for (auto it = o.scopeParams.cbegin(); it != o.scopeParams.cend(); ++it)
        memoName += QChar(0x1f) + it.key() + QLatin1Char('=') + it.value().toString();
    Memo& memo = memos()[memoName];

    QStringList marks, values, reads;
    for (int i = 0; i < n; ++i) {
        marks << QLatin1Char(':') + w.columns[i];
        values << (o.writeAs.value(i).isEmpty() ? marks.last() : o.writeAs.value(i));
        reads << (o.readAs.value(i).isEmpty() ? w.columns[i] : o.readAs.value(i));
    }
    std::unique_ptr<data::Query> ins;
    auto insert = [&](const QVector<QVariant>& row) {
        if (!ins)
            ins = std::make_unique<data::Query>(
                c, QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(name, w.columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        for (int i = 0; i < n; ++i)
            ins->bind(w.columns[i], row.at(i));
        ins->exec();
    };
    auto rewriteAll = [&] {
        memo.rows.clear();
        c.execute(QStringLiteral("delete from ") + name + scope, o.scopeParams);
        for (const QVector<QVariant>& row : w.rows) {
            insert(row);
            if (o.step) o.step();
        }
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
    QHash<Key, int> held; // rows of each key in the table
    QSet<Key> same;       // keys whose one row is as it would be written
    // With updateChanged: keys whose one row is updated, with the columns that differ.
    QHash<Key, QVector<int>> changed;
    // A wanted key's one stored row (every other column empty): as it is,
    // or (updateChanged) to be updated in the columns that differ.
    auto compare = [&](const Key& key, const QVector<QVariant>& stored) {
        const QVector<QVariant>* want = wanted.value(key);
        if (!want) return;
        QVector<int> differ;
        for (int i = k; i < n && (o.updateChanged || differ.isEmpty()); ++i)
            if (!SameStoredValue(stored.at(i), want->at(i))) differ.append(i);
        if (differ.isEmpty())
            same.insert(key);
        else if (o.updateChanged)
            changed.insert(key, differ);
    };
    bool addressable = true;
    QVector<QVariant> row(n);

    // With a memo of this attachment, keys and record versions tell whether
    // every row is one remembered.
    const QString token = sessionToken(c, false);
    bool known = !token.isEmpty() && memo.token == token && memo.columns == w.columns && memo.readAs == reads;
    if (known) {
        QStringList keys = w.columns.mid(0, k);
        data::Query q(c, QStringLiteral("select %1, rdb$record_version from %2%3")
                             .arg(keys.join(QStringLiteral(", ")), name, scope));
        q.bind(o.scopeParams).exec();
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
                compare(it.key(), memo.rows.value(it.key()).values);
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
            selected << reads[i];
        QString select = QStringLiteral("select ") + selected.join(QStringLiteral(", "));
        select += emptyChecks.isEmpty()
                      ? QStringLiteral(", 0")
                      : QStringLiteral(", case when ") + emptyChecks.join(QStringLiteral(" and ")) +
                            QStringLiteral(" then 0 else 1 end");
        select += QStringLiteral(", rdb$record_version, current_transaction from ") + name + scope;
        const int flag = int(read.size());
        memo.rows.clear();
        {
            data::Query q(c, select);
            q.bind(o.scopeParams).exec();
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
                    changed.remove(key);
                    memo.rows.remove(key);
                    continue;
                }
                // The others empty: the unread columns are empty too, the values are complete.
                if (q.value(flag).toInt() != 0) continue;
                const qint64 version = q.value(flag + 1).toLongLong();
                if (version != q.value(flag + 2).toLongLong()) memo.rows.insert(key, Known{version, row});
                compare(key, row);
            }
        }
        memo.token = sessionToken(c, true);
        memo.columns = w.columns;
        memo.readAs = reads;
    }
    if (!addressable || (same.isEmpty() && changed.isEmpty())) return rewriteAll();

    QStringList where;
    for (int i = 0; i < k; ++i)
        where << w.columns[i] + QStringLiteral(" = ") + marks[i];
    data::Query del(c,
                    QStringLiteral("delete from %1 where %2").arg(name, where.join(QStringLiteral(" and "))));
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (same.contains(it.key()) || changed.contains(it.key())) continue;
        memo.rows.remove(it.key());
        for (int i = 0; i < k; ++i)
            del.bind(w.columns[i], it.key().at(i));
        del.exec();
    }
    // One UPDATE per set of differing columns, prepared once.
    QHash<QVector<int>, std::shared_ptr<data::Query>> updates;
    for (const QVector<QVariant>& r : w.rows) {
        bool valid = false;
        const Key key = keyOf(r, valid);
        if (same.contains(key)) {
            // stays as it is
        } else if (const auto it = changed.constFind(key); it != changed.constEnd()) {
            memo.rows.remove(key); // a new version, written by this transaction
            std::shared_ptr<data::Query>& u = updates[*it];
            if (!u) {
                QStringList set;
                for (int i : *it)
                    set << w.columns[i] + QStringLiteral(" = ") + values[i];
                u = std::make_shared<data::Query>(
                    c, QStringLiteral("update %1 set %2 where %3")
                           .arg(name, set.join(QStringLiteral(", ")), where.join(QStringLiteral(" and "))));
            }
            for (int i : *it)
                u->bind(w.columns[i], r.at(i));
            for (int i = 0; i < k; ++i)
                u->bind(w.columns[i], r.at(i));
            u->exec();
        } else {
            insert(r);
        }
        if (o.step) o.step();
    }
}

} // namespace championship
