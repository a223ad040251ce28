/*
 * Replaces surnames and birth dates and clears contact data for the whole register in one
 * transaction. MitgliederUmbenennen first reads every row into memory and fills a SurnamePool,
 * then updates the members one by one. For each it draws a surname from the pool, writes the row
 * and puts the new name back into the pool, so later draws depend on earlier ones. The random
 * source is passed in, which makes a run repeatable with a scripted one.
 */
#include "utilities/brumlet/Umbenennen.h"

#include "data/Connection.h"
#include "data/Dates.h"
#include "data/Query.h"

#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace brumlet {

QDateTime ElevenNovember(const QDateTime& date) {
    if (!date.isValid()) return date;
    const QDate day = date.date();
    if (data::dateMeansNone(day)) return date;
    // The time of day is dropped as well: 3 May 1970 08:30 becomes 11 November 1970 00:00.
    return QDateTime(QDate(day.year(), 11, 11), QTime(0, 0));
}

RandomSource ClockSeededRandom() {
    // Held by a shared pointer so that copies of the returned function continue one sequence
    // instead of each repeating it.
    auto generator =
        std::make_shared<QRandomGenerator>(quint32(QDateTime::currentMSecsSinceEpoch() & 0xffffffffu));
    return [generator](int n) { return int(generator->bounded(quint32(n))); };
}

int DrawnRow(int n, int k) {
    // With n = 4 the draws 1, 2, 3, 4 give rows 2, 3, 4, 4: the last row comes up twice as often
    // as the second or third.
    return n <= 0 ? 0 : std::min(k + 1, n);
}

void SurnamePool::Add(int memberId, const QVariant& anredeId, const QString& surname) {
    if (anredeId.isNull()) return; // equal to no salutation: no one to draw from
    const int anrede = anredeId.toInt();
    auto it = groupOfAnrede.find(anrede);
    if (it == groupOfAnrede.end()) {
        it = groupOfAnrede.insert(anrede, int(groups.size()));
        groups.append(QVector<QString>());
    }
    QVector<QString>& group = groups[*it];
    // Remembers group and position, so that the member can be skipped in a draw and his name
    // replaced without a search. Positions stay valid because groups only grow at the end.
    places.insert(memberId, {*it, int(group.size())});
    group.append(surname);
}

QString SurnamePool::GetOtherSurname(const QVariant& anredeId, int memberId,
                                     const RandomSource& random) const {
    if (anredeId.isNull()) return {};
    const auto group = groupOfAnrede.constFind(anredeId.toInt());
    if (group == groupOfAnrede.constEnd()) return {};
    const QVector<QString>& names = groups[*group];
    const auto self = places.constFind(memberId);
    // A member who is not in the drawn group takes no place in it, so all of its names count as
    // others.
    const bool inGroup = self != places.constEnd() && self->group == *group;
    const int n = int(names.size()) - (inGroup ? 1 : 0);
    // Returning here also keeps the rule that the random source is called only with n above 0.
    if (n <= 0) return {};
    const int row = DrawnRow(n, random(n) + 1); // 1 to n among the others
    int index = row - 1;
    // The row counts the others only, so positions from the member's own onwards move up by one.
    // For the member at index 1 of three, n = 2 and the row is 2; index 1 becomes 2, the third
    // name.
    if (inGroup && index >= self->index) ++index; // skip the member himself
    return names[index];
}

void SurnamePool::SetSurname(int memberId, const QString& surname) {
    const auto it = places.constFind(memberId);
    if (it != places.constEnd()) groups[it->group][it->index] = surname;
}

namespace {

struct Member {
    int id;
    QVariant anrede;
    QString vorname;
    QString zuname;
    QDateTime geburt;
};

} // namespace

void MitgliederUmbenennen(data::Connection& connection, const RandomSource& random,
                          const Fortschritt& fortschritt) {
    // Outside the try: if no transaction starts, there is nothing to roll back.
    connection.startTransaction();
    try {
        QVector<Member> members;
        SurnamePool pool;
        {
            // The register in its natural order, as the engine delivers it.
            data::Query rows(connection, QStringLiteral("select SCHUETZEN_ID, ANREDE_ID, VORNAME, ZUNAME, "
                                                        "GEB_DATUM from SCHUETZEN"));
            rows.exec();
            // All rows are read, and the query is destroyed at the end of this block, before the
            // first update changes the table being read.
            while (rows.next()) {
                Member m{rows.value(0).toInt(), rows.value(1), rows.value(2).toString(),
                         rows.value(3).toString(), rows.value(4).toDateTime()};
                pool.Add(m.id, m.anrede, m.zuname);
                members.append(std::move(m));
            }
        }
        if (fortschritt.Start) fortschritt.Start(int(members.size()));
        const QString update = QStringLiteral(
            "update SCHUETZEN set STRASSE = null, ORTE_ID = null, TEL_PRIVAT = null, TEL_FIRMA = null, "
            "BANK = null, BLZ = null, KTO_NR = null, FAX = null, MOBIL = null, EMAIL = null, "
            "GEB_DATUM = :GEB_DATUM, ZUNAME = :ZUNAME where SCHUETZEN_ID = :SCHUETZEN_ID");
        int counter = 0;
        for (const Member& m : members) {
            ++counter;
            if (fortschritt.Row)
                fortschritt.Row(counter,
                                QStringLiteral("Verarbeite: ") + m.vorname + QLatin1Char(' ') + m.zuname);
            const QString zuname = pool.GetOtherSurname(m.anrede, m.id, random);
            connection.execute(update, {{QStringLiteral("GEB_DATUM"), ElevenNovember(m.geburt)},
                                        {QStringLiteral("ZUNAME"), zuname},
                                        {QStringLiteral("SCHUETZEN_ID"), m.id}});
            // Keeps the pool equal to the table; without it later members would draw surnames that
            // have already been replaced.
            pool.SetSurname(m.id, zuname);
        }
        connection.commit();
    } catch (...) {
        // Also reached when a progress callback throws. The rethrow keeps the original exception
        // for the caller, which turns it into a message.
        connection.rollback();
        throw;
    }
}

} // namespace brumlet
