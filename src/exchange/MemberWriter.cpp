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

TMemberWriter::TMemberWriter(TDM1& dm, const LockPurpose& purpose) : dm_(dm) {
    LockMemberRegister(dm.IBODatabase, purpose);
    const data::TableInfo& info = dm.IBODatabase.schema().table(QStringLiteral("SCHUETZEN"));
    for (const data::ColumnInfo& c : info.columns)
        if (data::isTextType(c.type) && c.size > 0 && c.type != data::FieldType::TextBlob)
            if (const std::optional<MemberColumn> m = memberColumnNamed(c.name)) textSize_[size_t(*m)] = c.size;
}

TMemberWriter::~TMemberWriter() = default;

data::Query& TMemberWriter::statement(bool inserting, const MemberValues& values, int schuetzenId) {
    const quint64 key = quint64(values.columns()) << 1 | (inserting ? 1 : 0);
    std::shared_ptr<data::Query>& q = statements_[key];
    if (!q) {
        QStringList columns, params;
        for (int i = 0; i < kMemberColumns; ++i) {
            if (!values.has(MemberColumn(i))) continue;
            const QString& c = memberColumnName(MemberColumn(i));
            columns << c;
            params << c + " = :" + c;
        }
        q = std::make_shared<data::Query>(
            dm_.IBODatabase, inserting ? "insert into schuetzen (schuetzen_id, " + columns.join(", ") +
                                             ") values (:ID, :" + columns.join(", :") + ")"
                                       : "update schuetzen set " + params.join(", ") + " where schuetzen_id = :ID");
    }
    // Each parameter is used once, in the order of the columns.
    int at = 0;
    if (inserting) q->bindAt(at++, schuetzenId);
    for (int i = 0; i < kMemberColumns; ++i)
        if (values.has(MemberColumn(i))) q->bindAt(at++, values.value(MemberColumn(i)));
    if (!inserting) q->bindAt(at, schuetzenId);
    return *q;
}

void TMemberWriter::Prepare(MemberValues& values) const {
    for (MemberColumn name : {MemberColumn::ZUNAME, MemberColumn::VORNAME})
        if (values.has(name) && !values.value(name).isNull())
            values.set(name, values.value(name).toString().trimmed());
    for (int i = 0; i < kMemberColumns; ++i) {
        const MemberColumn c = MemberColumn(i);
        if (textSize_[size_t(i)] == 0 || !values.has(c) || values.value(c).isNull()) continue;
        values.set(c, data::cutToCharacters(values.value(c).toString(), textSize_[size_t(i)]));
    }
}

void TMemberWriter::StartAfter(int largestId, int largestNummer) {
    if (nextId_ == 0) nextId_ = largestId + 1;
    if (nextNummer_ == 0) nextNummer_ = largestNummer + 1;
}

int TMemberWriter::Insert(MemberValues values) {
    return insert(std::move(values), 0);
}

int TMemberWriter::insert(MemberValues values, int schuetzenId) {
    data::Connection& c = dm_.IBODatabase;
    if (!values.has(MemberColumn::SCHUETZEN_NUMMER)) {
        if (nextNummer_ == 0)
            nextNummer_ = c.selectValue("select max(schuetzen_nummer) from schuetzen").toInt() + 1;
        values.set(MemberColumn::SCHUETZEN_NUMMER, nextNummer_++);
    }
    if (!values.has(MemberColumn::ABBUCHER)) values.set(MemberColumn::ABBUCHER, QStringLiteral("N"));
    if (!values.has(MemberColumn::STATUS)) values.set(MemberColumn::STATUS, QStringLiteral("F"));
    // The clock only when a date is missing: it is asked of the system each time.
    if (!values.has(MemberColumn::ERF_DATUM) || !values.has(MemberColumn::AEN_DATUM)) {
        const QDateTime now = platform::now();
        for (MemberColumn column : {MemberColumn::ERF_DATUM, MemberColumn::AEN_DATUM})
            if (!values.has(column)) values.set(column, now);
    }
    Prepare(values);
    if (schuetzenId > 0) {
        statement(true, values, schuetzenId).exec();
        written_ = true;
        return schuetzenId;
    }
    QDeadlineTimer retryUntil(10000);
    int refused = 0;
    for (;;) {
        if (nextId_ == 0 || refused)
            nextId_ = data::uniqueId(c, QStringLiteral("SCHUETZEN"), QStringLiteral("SCHUETZEN_ID"), {},
                                     refused != 0, refused);
        try {
            statement(true, values, nextId_).exec();
            break;
        } catch (const data::DbError& e) {
            // Another workstation took the key meanwhile, or holds it with
            // an insert of its own not yet committed.
            if (!(e.isKeyViolation() || e.isLockConflict()) || retryUntil.hasExpired()) throw;
            refused = nextId_;
        }
    }
    written_ = true;
    return nextId_++;
}

void TMemberWriter::Update(int schuetzenId, MemberValues values, const MemberValues& name) {
    Prepare(values);
    if (values.isEmpty()) return;
    // Whose row it is, for the message when another station holds it.
    auto named = [&](MemberColumn column) {
        return (values.has(column) ? values.value(column) : name.value(column)).toString();
    };
    const QString who = (named(MemberColumn::ZUNAME) + QLatin1Char(' ') + named(MemberColumn::VORNAME)).trimmed();
    // A change another station committed while the update waited is written
    // over; a row it deleted is a missing row.
    static const QString table = QStringLiteral("SCHUETZEN");
    static const QStringList key{QStringLiteral("SCHUETZEN_ID")};
    const qint64 updated = data::StationWrite(dm_.IBODatabase, table, key, who)
                               .run(
                                   [&] {
                                       data::Query& q = statement(false, values, schuetzenId);
                                       q.exec();
                                       return q.affectedRows();
                                   },
                                   true);
    written_ = true;
    // Once updated, the row is held until the transaction ends; but another
    // station may have deleted it after the import found it. It is stored
    // anew under its key then, so that what the import refers to it by
    // stays its own.
    if (updated > 0) return;
    values.take(name);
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
