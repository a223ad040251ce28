/*
 * Stores the shots of one step of the 24-shot final in the FINALE2013 rows and derives sums and
 * ranks from them in SQL. Lesen ties the rest together: it ranks the class, picks the shooters by
 * rank, deals the buffer out to them in stand order, then ranks again. Ranking therefore has to
 * come before picking, because the choice of shooters reads the stored RANG and TOTAL. Nothing is
 * kept between calls; the state is in the table.
 */
#include "competitions/championship/final/Finale2013.h"

#include "competitions/championship/final/Finale.h"
#include "competitions/championship/final/Finale2013Steps.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "data/Connection.h"
#include "data/Query.h"

#include <QStringList>

#include <memory>

namespace finale2013 {
namespace {

// Goes straight after a select list, hence the leading space; each statement using it must bind B
// and K.
const char* const kClass = " from FINALE2013 where BEWERB_ID = :B and TURNIERKLASSEN_ID = :K";

// Step 2 is even too, but it is a five-shot series, so the range starts at 4.
bool isShootOff(int step) { return step >= 4 && step <= 16 && step % 2 == 0; }

struct Shooter {
    int teilnehmerId = 0;
    int schuetzenNr = 0;
    QString zuname, vorname, verein;
};

// The order by stand number must match the order of the shots in the buffer, since Lesen pairs the
// two by position alone. RANG and TOTAL must be current when this runs.
QList<Shooter> shootersOf(data::Connection& c, int bewerbId, int klasseId, int shooters, int step) {
    QVariantMap p{{"B", bewerbId}, {"K", klasseId}, {"N", shooters}};
    QString where = QStringLiteral("f.BEWERB_ID = :B and f.TURNIERKLASSEN_ID = :K and f.RANG <= :N");
    if (isShootOff(step)) {
        // The tied are those on the lowest TOTAL of the places still shooting.
        p.insert(QStringLiteral("MIN"),
                 c.selectValue(QStringLiteral("select min(TOTAL)") + QLatin1String(kClass) +
                                   QStringLiteral(" and RANG <= :N"),
                               p));
        where += QStringLiteral(" and f.TOTAL = :MIN");
    }
    // The left join keeps a finalist without a TEILNEHMER row, with number 0; an inner join would
    // drop him and shift the shots of those after him.
    data::Query q(c, QStringLiteral("select f.TEILNEHMER_ID, t.SCHUETZEN_NR, f.ZUNAME, f.VORNAME, f.VEREIN "
                                    "from FINALE2013 f left join TEILNEHMER t on t.BEWERB_ID = f.BEWERB_ID and "
                                    "t.TEILNEHMER_ID = f.TEILNEHMER_ID where ") +
                         where + QStringLiteral(" order by f.STANDNUMMER"));
    q.bind(p);
    q.exec();
    QList<Shooter> list;
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString()});
    return list;
}

} // namespace

// Only null counts as unnumbered. With no rows shown the test is 0 >= 0 and passes.
bool StandNummernOK(data::Connection& connection, int bewerbId, int klasseId, int rowsShown) {
    const int numbered = connection
                             .selectValue(QStringLiteral("select count(*)") + QLatin1String(kClass) +
                                              QStringLiteral(" and STANDNUMMER is not null"),
                                          {{"B", bewerbId}, {"K", klasseId}})
                             .toInt();
    return numbered >= rowsShown;
}

// The integer division pairs the stages: step 5 gives stage 3 and ST12, step 7 gives stage 5 and
// ST14, step 17 gives stage 16 and ST24. Steps 1 to 3 have stages below 3 and get no column.
QString RangStechSpalte(int step) {
    const int stage = CalcStepAlt(step);
    if (stage < 3 || stage > 16) return {};
    return QStringLiteral("ST%1").arg(12 + 2 * ((stage - 3) / 2));
}

// The sums are written first because the ranking query sorts by the stored TOTAL. It holds no
// transaction code, so a caller wanting all or nothing must start one, as Lesen does.
void CalcRang(data::Connection& connection, int bewerbId, int klasseId, int step) {
    const QVariantMap cls{{"B", bewerbId}, {"K", klasseId}};
    connection.executeForUser(
        QStringLiteral("update FINALE2013 set VORRUNDE = %1, TOTAL = %2 where BEWERB_ID = :B and "
                       "TURNIERKLASSEN_ID = :K")
            .arg(RingSumSql(1, 12), RingSumSql(1, 24)),
        cls);
    const QString st = RangStechSpalte(step);
    // The ids are collected first, so the reading query is gone before the updates change the rows
    // it selects.
    QList<int> order;
    {
        // coalesce ranks a missing shoot-off shot like a 0. Rows level on both keys still get
        // different ranks, in whatever order the database returns them.
        data::Query q(connection, QStringLiteral("select TEILNEHMER_ID") + QLatin1String(kClass) +
                                      QStringLiteral(" order by TOTAL desc") +
                                      (st.isEmpty() ? QString() : QStringLiteral(", coalesce(%1, 0) desc").arg(st)));
        q.bind(cls);
        q.exec();
        while (q.next()) order << q.value(0).toInt();
    }
    int rang = 0;
    for (int id : order)
        connection.executeForUser(
            QStringLiteral("update FINALE2013 set RANG = :R where BEWERB_ID = :B and TEILNEHMER_ID = :T"),
            {{"R", ++rang}, {"B", bewerbId}, {"T", id}});
}

// The buffer counts from 1. A sum of 0 is how the frame recognises that nothing was read.
double ReadOutRings(const SchussArray& buffer, int count) {
    double sum = 0;
    for (int i = 1; i <= count; ++i) sum += buffer[i].ring;
    return sum;
}

// A shoot-off has one shot, so j plays no part there: step 4 gives ST12, step 16 gives ST24.
// Otherwise j is shifted to the running shot number: step 2, j 1 is shot 6; step 5, j 2 is shot
// 14; step 15, j 2 is shot 24.
ShotColumns ColumnsOf(int step, int j) {
    if (isShootOff(step)) {
        const QString st = QStringLiteral("ST%1").arg(step + 8);
        return {st, st + QStringLiteral("_X"), st + QStringLiteral("_Y"), st + QStringLiteral("_T")};
    }
    int shot = 0;
    if (step == 1) shot = j;
    else if (step == 2) shot = j + 5;
    else if (step >= 3 && step <= 15 && step % 2 == 1) shot = j + step + 7;
    if (shot < 1 || shot > 24) return {};
    const QString n = QString::number(shot);
    return {QStringLiteral("V_R") + n, QStringLiteral("V_X") + n, QStringLiteral("V_Y") + n, QStringLiteral("V_T") + n};
}

void Lesen(TDM1& dm, int bewerbId, const FinaleKlasse& klasse, int klasseId, int shotsEach, int shooters, int step,
           const SchussArray& buffer, bool vonMaschine) {
    data::Connection& c = dm.IBODatabase;
    // A caller's transaction is joined and left to its caller.
    const bool own = !c.inTransaction();
    if (own) c.startTransaction();
    try {
        CalcRang(c, bewerbId, klasseId, step);
        const QString bewerb =
            c.selectValue(QStringLiteral("select BEZEICHNUNG from BEWERB where BEWERB_ID = :B"), {{"B", bewerbId}})
                .toString();
        auto einSchuss = std::make_unique<SchussArray>();
        int i = 1;
        for (const Shooter& s : shootersOf(c, bewerbId, klasseId, shooters, step)) {
            // i runs on across the shooters while j restarts for each. With two shots each, the
            // second shooter takes buffer shots 3 and 4. Both advance in the loop header, so a
            // skipped column still uses up its shot.
            for (int j = 1; j <= shotsEach; ++j, ++i) {
                const ShotColumns col = ColumnsOf(step, j);
                if (col.ring.isEmpty()) continue;
                const schuss& shot = buffer[i];
                // Column names come from the step table above, never from input.
                c.executeForUser(QStringLiteral("update FINALE2013 set %1 = :R, %2 = :X, %3 = :Y, %4 = :T "
                                                "where BEWERB_ID = :B and TEILNEHMER_ID = :P")
                                     .arg(col.ring, col.x, col.y, col.teiler),
                                 {{"R", EineStelle(shot.ring, "#0.0")},
                                  {"X", shot.x},
                                  {"Y", shot.y},
                                  {"T", EineStelle(shot.teiler, "###0.0")},
                                  {"B", bewerbId},
                                  {"P", s.teilnehmerId}});
                // The log call takes a whole buffer, so the single shot goes into slot 1 of a
                // reused one.
                if (vonMaschine) {
                    (*einSchuss)[1] = shot;
                    dm.WriteSchussLog(bewerb, QString(), s.schuetzenNr, s.zuname, s.vorname, klasse.bezeichnung,
                                      s.verein, klasse.scheibentypId, klasse.band, *einSchuss, klasse.serienGroesse,
                                      true);
                }
            }
        }
        CalcRang(c, bewerbId, klasseId, step);
        if (own) c.commit();
    } catch (...) {
        if (own) c.rollback();
        throw;
    }
}

} // namespace finale2013
