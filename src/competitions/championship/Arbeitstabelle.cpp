/*
 * Brings the stored rows of a table to a wanted list by comparing both in memory and writing just
 * the differences. The stored rows are read and indexed by a text key, each wanted row is paired
 * with at most one of them, and the unpaired stored rows are deleted before any update or insert
 * runs. GleichGespeichert decides column by column whether a paired row needs an update. No
 * transaction is started or committed here, so the caller has to hold one around the whole run.
 */
#include "competitions/championship/Arbeitstabelle.h"

#include "data/Connection.h"
#include "data/Query.h"
#include "data/Schema.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <memory>

namespace championship {

namespace {

// Integer and floating types form one family, so a stored 64-bit 5 can equal a written int 5. A
// bool is not in it: GleichGespeichert then finds no matching case and the column is written each
// time.
bool zahl(int typeId) {
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The key columns' values as one text (keys are numbers or texts).
QString schluessel(const QVariantList& row, int keys) {
    QString k;
    for (int i = 0; i < keys; ++i) {
        k += row.at(i).toString();
        // The separator after each part keeps keys apart whose joined digits agree: (1, 23) and
        // (12, 3) would otherwise both read 123.
        k += QChar(0x1f);
    }
    return k;
}

// An own expression in schreiben must still contain the parameter named after the column, because
// the values are bound under that name.
QString parameter(const ArbeitsSpalte& s) {
    return s.schreiben.isEmpty() ? QLatin1Char(':') + s.name : s.schreiben;
}

} // namespace

bool GleichGespeichert(const QVariant& stored, const QVariant& written) {
    // The statement binds a null variant as NULL, anything else as its value.
    if (written.isNull()) return stored.isNull();
    // From here on the written value is not null, so a null in the table is a difference.
    if (stored.isNull()) return false;
    const int typ = written.typeId();
    if (typ == QMetaType::QString)
        return stored.typeId() == QMetaType::QString && stored.toString() == written.toString();
    if (zahl(typ)) return zahl(stored.typeId()) && stored.toDouble() == written.toDouble();
    if (typ == QMetaType::QDateTime) {
        if (stored.typeId() != QMetaType::QDateTime) return false;
        // Written as its local date and time.
        const QDateTime a = stored.toDateTime().toLocalTime(), b = written.toDateTime().toLocalTime();
        return a.isValid() && b.isValid() && a.date() == b.date() && a.time() == b.time();
    }
    // Types without a rule of their own count as different: that costs a needless write but never
    // leaves an outdated value standing.
    return false;
}

Arbeitstabelle::Arbeitstabelle(data::Connection& c, const QString& table, QList<ArbeitsSpalte> spalten,
                               int keys, const QString& scope, const QVariantMap& scopeParams)
    : c_(c), table_(table), spalten_(std::move(spalten)), keys_(keys), scope_(scope),
      scopeParams_(scopeParams) {}

// Every row needs one value per column, key columns first. Example: with keys 1, 2 and 3 stored
// and 2 (new rank), 3 (unchanged) and 4 wanted, key 1 is deleted, 2 updated, 3 left alone and 4
// inserted, so each counter ends at 1.
void Arbeitstabelle::abgleichen(const QList<QVariantList>& rows, const std::function<void()>& schritt) {
    inserted = updated = deleted = 0;
    const int n = int(spalten_.size());
    const QString where = scope_.isEmpty() ? QString() : QStringLiteral(" where ") + scope_;

    // The stored rows of the scope, with a mark whether every column the
    // list does not write is empty.
    struct Gespeichert {
        QVariantList values;
        bool sonstLeer = true;
        // How many stored rows share this key; the values kept are those of the first one read.
        int anzahl = 0;
    };
    QList<Gespeichert> gespeichert;
    QHash<QString, int> nachSchluessel;
    {
        QSet<QString> geschrieben;
        QStringList lesen;
        for (const ArbeitsSpalte& s : spalten_) {
            geschrieben.insert(s.name.toUpper());
            lesen << (s.lesen.isEmpty() ? s.name : s.lesen);
        }
        QStringList leer;
        // Columns the list does not know are tested for null in the same select, so a row carrying
        // foreign data is recognised without a second read.
        for (const QString& col : c_.schema().table(table_).columnNames())
            if (!geschrieben.contains(col.toUpper())) leer << col + QStringLiteral(" is null");
        // This flag is the last selected column, at index n right behind the list's own values;
        // with no foreign column it is the constant 1.
        lesen << (leer.isEmpty() ? QStringLiteral("1")
                                 : QStringLiteral("case when %1 then 1 else 0 end")
                                       .arg(leer.join(QStringLiteral(" and "))));
        data::Query q(
            c_, QStringLiteral("select %1 from %2%3").arg(lesen.join(QStringLiteral(", ")), table_, where));
        q.bind(scopeParams_).exec();
        while (q.next()) {
            Gespeichert g;
            g.values.reserve(n);
            for (int i = 0; i < n; ++i)
                g.values.append(q.value(i));
            g.sonstLeer = q.value(n).toInt() == 1;
            const QString k = schluessel(g.values, keys_);
            const auto it = nachSchluessel.constFind(k);
            if (it != nachSchluessel.constEnd()) {
                // A repeated key is just counted. The count bars the row from staying, and the
                // delete by key later removes all its copies at once.
                ++gespeichert[*it].anzahl;
                continue;
            }
            g.anzahl = 1;
            nachSchluessel.insert(k, int(gespeichert.size()));
            gespeichert.append(std::move(g));
        }
    }

    // Which wanted row finds its stored row to stay or be updated.
    QHash<QString, int> gewollt;
    for (const QVariantList& r : rows)
        ++gewollt[schluessel(r, keys_)];
    // For each wanted row the index of its stored row, or -1 when it has to be inserted.
    QList<int> partner(rows.size(), -1);
    QList<bool> bleibt(gespeichert.size(), false);
    bool einerBleibt = false;
    for (int i = 0; i < rows.size(); ++i) {
        const QString k = schluessel(rows[i], keys_);
        const int s = nachSchluessel.value(k, -1);
        // A pair needs a key that is unique on both sides and no foreign data in the stored row.
        // Anything else stays unmarked, so it is deleted below and inserted afresh.
        if (s < 0 || gewollt.value(k) != 1 || gespeichert[s].anzahl != 1 || !gespeichert[s].sonstLeer)
            continue;
        partner[i] = s;
        bleibt[s] = true;
        einerBleibt = true;
    }

    QStringList keyCond;
    for (int i = 0; i < keys_; ++i)
        keyCond << spalten_[i].name + QStringLiteral(" = :") + spalten_[i].name;
    // This condition does not repeat the scope, so the scope's columns must be among the keys;
    // otherwise a delete or update could reach rows of another list.
    const QString keyWhere = keyCond.join(QStringLiteral(" and "));

    if (!einerBleibt) {
        if (!gespeichert.isEmpty()) {
            data::Query del(c_, QStringLiteral("delete from %1%2").arg(table_, where));
            del.bind(scopeParams_).exec();
            deleted = int(del.affectedRows());
        }
    } else {
        // The deletes run before the inserts, because a row that is replaced comes back under the
        // same key.
        data::Query del(c_, QStringLiteral("delete from %1 where %2").arg(table_, keyWhere));
        for (int s = 0; s < gespeichert.size(); ++s) {
            if (bleibt[s]) continue;
            for (int i = 0; i < keys_; ++i)
                del.bind(spalten_[i].name, gespeichert[s].values[i]);
            del.exec();
            deleted += int(del.affectedRows());
        }
    }

    // An UPDATE per set of differing columns, prepared once.
    QHash<QByteArray, std::shared_ptr<data::Query>> updates;
    std::unique_ptr<data::Query> ins;
    for (int i = 0; i < rows.size(); ++i) {
        // Called for each wanted row, also for one that needs no write, so progress advances
        // evenly.
        if (schritt) schritt();
        const QVariantList& r = rows[i];
        if (partner[i] >= 0) {
            const QVariantList& alt = gespeichert[partner[i]].values;
            // The indexes of the differing columns, one byte each and ascending, serve as the key
            // of the statement cache. With two key columns, a change in columns 2 and 5 gives the
            // bytes 2 and 5, and every later row with the same pattern reuses that statement.
            QByteArray anders;
            for (int j = keys_; j < n; ++j)
                if (!GleichGespeichert(alt[j], r[j])) anders.append(char(j));
            if (anders.isEmpty()) continue;
            std::shared_ptr<data::Query>& u = updates[anders];
            if (!u) {
                QStringList set;
                for (char j : anders)
                    set << spalten_[j].name + QStringLiteral(" = ") + parameter(spalten_[j]);
                u = std::make_shared<data::Query>(c_,
                                                  QStringLiteral("update %1 set %2 where %3")
                                                      .arg(table_, set.join(QStringLiteral(", ")), keyWhere));
            }
            for (char j : anders)
                u->bind(spalten_[j].name, r[j]);
            for (int k = 0; k < keys_; ++k)
                u->bind(spalten_[k].name, r[k]);
            u->exec();
            ++updated;
            continue;
        }
        // Prepared at the first row that needs it, so a run without new rows prepares no insert.
        if (!ins) {
            QStringList cols, params;
            for (const ArbeitsSpalte& s : spalten_) {
                cols << s.name;
                params << parameter(s);
            }
            ins = std::make_unique<data::Query>(
                c_, QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(table_, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        }
        for (int j = 0; j < n; ++j)
            ins->bind(spalten_[j].name, r[j]);
        ins->exec();
        ++inserted;
    }
}

} // namespace championship
