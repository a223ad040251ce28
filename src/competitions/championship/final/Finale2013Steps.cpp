/*
 * Works out where the final of a class stands from nothing but its stored shots. CalculateStep
 * finds the last stage with rings, asks CalcStepAlt and CalcSchuetzen how many took part in it,
 * and checks whether the last two of them are level. The answer is either the next stage or the
 * shoot-off of the one just fired. As no step is stored, a corrected shot can move the final back
 * or forward.
 */
#include "competitions/championship/final/Finale2013Steps.h"

#include "data/Connection.h"
#include "data/Dataset.h"

#include <QStringList>

#include <algorithm>

namespace finale2013 {
namespace {

const char* const kClassRows = " from FINALE2013 where BEWERB_ID = :B and TURNIERKLASSEN_ID = :K";

} // namespace

// Without coalesce a single shot not yet fired would turn the whole SQL sum into null.
QString RingSumSql(int from, int to) {
    QStringList parts;
    for (int i = from; i <= to; ++i) parts << QStringLiteral("coalesce(V_R%1, 0)").arg(i);
    return parts.join(QStringLiteral(" + "));
}

QString StepCaption(int step) {
    static const char* const captions[] = {"",           "VORRUNDE_1", "VORRUNDE_2", "VORRUNDE_3", "STECHEN_12",
                                           "SHOOTOUT_1", "STECHEN_14", "SHOOTOUT_2", "STECHEN_16", "SHOOTOUT_3",
                                           "STECHEN_18", "SHOOTOUT_4", "STECHEN_20", "SHOOTOUT_5", "STECHEN_22",
                                           "SHOOTOUT_6", "STECHEN_24", "FERTIG"};
    return step >= 0 && step <= 17 ? QString::fromLatin1(captions[step]) : QString();
}

int ShotsEach(int step) {
    if (step == 1 || step == 2) return 5;
    if (step >= 3 && step <= 15 && step % 2 == 1) return 2;
    if (step >= 4 && step <= 16 && step % 2 == 0) return 1;
    return 0;
}

// For a running stage the table looks back one stage: 7 gives 5, 5 gives 3, and the end, 17, gives
// 16.
int CalcStepAlt(int step) {
    static const int alt[] = {0, 0, 1, 2, 5, 3, 7, 5, 9, 7, 11, 9, 13, 11, 0, 13, 15, 16};
    return step >= 0 && step <= 17 ? alt[step] : 0;
}

// e counts the eliminations so far, and the min term gives back those a small class skips. With 8
// finalists step 5 has 7 shooters; with 6 it still has 6 - 1 + 1 = 6. With 10 the term is -2,
// which caps the first steps at 8.
int CalcSchuetzen(int finalists, int step) {
    if (step == 17) return 0;
    const int e = step >= 5 && step <= 16 ? (step - 3) / 2 : 0;
    return finalists - e + std::min(e, 8 - finalists);
}

int CalculateStep(data::Connection& connection, int bewerbId, int klasseId) {
    const QVariantMap cls{{"B", bewerbId}, {"K", klasseId}};
    QStringList sums{QStringLiteral("count(*) as N"), QStringLiteral("sum(%1) as SUMME5").arg(RingSumSql(1, 5)),
                     QStringLiteral("sum(%1) as SUMME10").arg(RingSumSql(6, 10))};
    for (int k = 12; k <= 24; k += 2) sums << QStringLiteral("sum(%1) as SUMME%2").arg(RingSumSql(k - 1, k)).arg(k);
    auto q = data::Dataset::query(connection, QStringLiteral("select ") + sums.join(QStringLiteral(", ")) +
                                                  QLatin1String(kClassRows),
                                  cls);
    q->Open();
    const int finalists = q->FieldByName("N").AsInteger();
    // An aggregate query returns a row even for an empty class, so N is the test that matters.
    if (q->IsEmpty() || finalists == 0) return 1;
    auto above0 = [&](const QString& name) { return q->FieldByName(name).AsFloat() > 0; };
    int step = 0, k = 0;
    // The latest stage with any ring above 0 wins. Rings in shots 13 and 14 give shots = 14, so
    // step 7 and k = 14; shots 23 and 24 end the final with 17.
    for (int shots = 24; shots >= 12 && !step; shots -= 2)
        if (above0(QStringLiteral("SUMME%1").arg(shots))) {
            step = shots == 24 ? 17 : shots - 7;
            k = shots;
        }
    if (!step) step = above0("SUMME10") ? 3 : above0("SUMME5") ? 2 : 1;
    if (step <= 3) return step;
    // Counts those who fired the stage just ended, not the coming one: for step 7 of 8 finalists
    // that is step 5, so 7.
    const int n = CalcSchuetzen(finalists, CalcStepAlt(step));
    if (n < 2) return step;
    // N is a number of this program, never input.
    auto first = data::Dataset::query(
        connection,
        QStringLiteral("select first %1 %2 as LAUF, coalesce(ST%3, 0) as ST")
                .arg(n)
                .arg(RingSumSql(1, k))
                .arg(k) +
            QLatin1String(kClassRows) + QStringLiteral(" order by 1 desc, 2 desc"),
        cls);
    first->Open();
    if (first->RecordCount() < 2) return step;
    first->Last();
    const double last = first->FieldByName("LAUF").AsFloat() + first->FieldByName("ST").AsFloat();
    first->Prior();
    const double before = first->FieldByName("LAUF").AsFloat() + first->FieldByName("ST").AsFloat();
    // Tenths are stored exactly (NUMERIC(9,1)); compare them as tenths.
    return qRound(last * 10) == qRound(before * 10) ? k - 8 : step;
}

} // namespace finale2013
