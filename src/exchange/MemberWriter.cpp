#include "exchange/MemberWriter.h"

#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/KeyAllocation.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/StationWrite.h"
#include "platform/Clock.h"

#include <QDeadlineTimer>
#include <QStringList>

TMemberWriter::TMemberWriter(TDM1& dm) : dm_(dm) {
    const data::TableInfo& info = dm.IBODatabase.schema().table(QStringLiteral("SCHUETZEN"));
    for (const data::ColumnInfo& c : info.columns)
        if (data::isTextType(c.type) && c.size > 0 && c.type != data::FieldType::TextBlob)
            textSize_.emplace(c.name, c.size);
}

TMemberWriter::~TMemberWriter() = default;

data::Query& TMemberWriter::statement(Last& last, const QVariantMap& values,
                                      const std::function<QString(const QStringList&)>& sql) {
    // Lines of a list mostly write the same columns as the line before.
    const QStringList columns = values.keys();
    if (last.query && columns == last.columns) return *last.query;
    const QString text = sql(columns);
    auto& q = statements_[text];
    if (!q) q = std::make_shared<data::Query>(dm_.IBODatabase, text);
    last = Last{columns, q.get()};
    return *q;
}

void TMemberWriter::Prepare(QVariantMap& values) const {
    for (const char* name : {"ZUNAME", "VORNAME"}) {
        auto it = values.find(QLatin1String(name));
        if (it != values.end() && !it->isNull()) *it = it->toString().trimmed();
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto size = textSize_.find(it.key());
        if (size == textSize_.end() || it->isNull()) continue;
        *it = data::cutToCharacters(it->toString(), size->second);
    }
}

int TMemberWriter::Insert(QVariantMap values) {
    return insert(std::move(values), 0);
}

int TMemberWriter::insert(QVariantMap values, int schuetzenId) {
    data::Connection& c = dm_.IBODatabase;
    if (!values.contains("SCHUETZEN_NUMMER")) {
        if (nextNummer_ == 0)
            nextNummer_ = c.selectValue("select max(schuetzen_nummer) from schuetzen").toInt() + 1;
        values.insert("SCHUETZEN_NUMMER", nextNummer_++);
    }
    if (!values.contains("ABBUCHER")) values.insert("ABBUCHER", QStringLiteral("N"));
    if (!values.contains("STATUS")) values.insert("STATUS", QStringLiteral("F"));
    // The clock only when a date is missing: it is asked of the system each time.
    if (!values.contains("ERF_DATUM") || !values.contains("AEN_DATUM")) {
        const QDateTime now = platform::now();
        for (const char* column : {"ERF_DATUM", "AEN_DATUM"})
            if (!values.contains(QLatin1String(column))) values.insert(QLatin1String(column), now);
    }
    Prepare(values);
    values.remove("SCHUETZEN_ID");
    data::Query& q = statement(insert_, values, [](const QStringList& columns) {
        return "insert into schuetzen (schuetzen_id, " + columns.join(", ") +
               ") values (:ID, :" + columns.join(", :") + ")";
    });
    if (schuetzenId > 0) {
        q.bind(values).bind("ID", schuetzenId).exec();
        written_ = true;
        return schuetzenId;
    }
    QDeadlineTimer retryUntil(10000);
    bool retry = false;
    for (;;) {
        if (nextId_ == 0 || retry)
            nextId_ =
                data::uniqueId(c, QStringLiteral("SCHUETZEN"), QStringLiteral("SCHUETZEN_ID"), {}, retry);
        q.bind(values).bind("ID", nextId_);
        try {
            q.exec();
            break;
        } catch (const data::DbError& e) {
            // Another workstation took the key meanwhile.
            if (!(e.isKeyViolation() || e.isLockConflict()) || retryUntil.hasExpired()) throw;
            retry = true;
        }
    }
    written_ = true;
    return nextId_++;
}

void TMemberWriter::Update(int schuetzenId, QVariantMap values, const QVariantMap& name) {
    Prepare(values);
    values.remove("SCHUETZEN_ID");
    if (values.isEmpty()) return;
    data::Query& q = statement(update_, values, [](const QStringList& columns) {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + " = :" + c;
        return "update schuetzen set " + sets.join(", ") + " where schuetzen_id = :ID";
    });
    // Whose row it is, for the message when another station holds it.
    auto named = [&](const char* column) {
        const QString c = QString::fromLatin1(column);
        return values.contains(c) ? values.value(c).toString() : name.value(c).toString();
    };
    const QString who = (named("ZUNAME") + QLatin1Char(' ') + named("VORNAME")).trimmed();
    // A change another station committed while the update waited is written
    // over; a row it deleted is a missing row.
    const qint64 updated = data::StationWrite(dm_.IBODatabase, QStringLiteral("SCHUETZEN"),
                                              {QStringLiteral("SCHUETZEN_ID")}, who)
                               .run(
                                   [&] {
                                       q.bind(values).bind("ID", schuetzenId).exec();
                                       return q.affectedRows();
                                   },
                                   true);
    written_ = true;
    // Once updated, the row is held until the transaction ends; but another
    // station may have deleted it after the import found it. It is stored
    // anew under its key then, so that what the import refers to it by
    // stays its own.
    if (updated > 0) return;
    for (auto it = name.begin(); it != name.end(); ++it)
        values.insert(it.key(), it.value());
    try {
        insert(std::move(values), schuetzenId);
    } catch (const data::DbError& e) {
        // His key taken meanwhile, or a column he must have the values lack.
        if (e.isConnectionLost()) throw;
        throw data::DbError(
            QStringLiteral(
                "Ein Schütze des Imports (ID %1) wurde inzwischen von einer anderen Station gelöscht.")
                .arg(schuetzenId));
    }
}

bool TMemberWriter::HasNummer(int nummer) {
    return dm_.IBODatabase
               .selectValue("select count(*) from schuetzen where schuetzen_nummer = :N", {{"N", nummer}})
               .toInt() > 0;
}

void TMemberWriter::Finish() {
    if (!written_) return;
    written_ = false;
    data::Dataset& s = dm_.TSchuetzen;
    if (s.Active() && s.State() == data::DatasetState::Browse) s.Refresh();
}
