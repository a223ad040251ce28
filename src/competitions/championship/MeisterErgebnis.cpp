/*
 * Computes a result's average and moves shots into or out of a DURCHGANG row. The two row
 * functions only set fields; posting the row is left to the caller.
 */
#include "competitions/championship/MeisterErgebnis.h"

#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/NumberFormat.h"

double MeisterSchnitt(const QString& wertungsart, int schuss, int anzahlBesteSerien, double summe60) {
    if (schuss < 1) return 0;
    // Type "A" with 40 shots and 380 rings gives 380 / 40 = 9.5; another type with 3 best series
    // and 285 rings gives 285 / 30 = 9.5.
    const double divisor = wertungsart == QLatin1String("A") ? schuss : anzahlBesteSerien * 10.0;
    if (divisor == 0) return 0;
    return summe60 / divisor;
}

QString MeisterSchnittText(double schnitt) { return data::formatNumberMask(schnitt, QStringLiteral("##.##")); }

bool ZehntelScheibe(const QString& kurzbez) {
    return kurzbez == QLatin1String("LG") || kurzbez == QLatin1String("KK") || kurzbez == QLatin1String("LP");
}

void EinbuchenSchuesse(data::Dataset& durchgang, const SchussArray& buffer) {
    const SchussFelder shots(durchgang);
    for (int n = 1; n <= 60; ++n) {
        const schuss& s = buffer[n];
        shots.need('R', n).SetAsFloat(s.ring);
        shots.need('X', n).SetAsFloat(s.x);
        shots.need('Y', n).SetAsFloat(s.y);
        shots.need('T', n).SetAsFloat(s.teiler);
    }
}

void LoeschenSchuesse(data::Dataset& durchgang) {
    // Called while the rings still hold their values, before the loop below zeroes them.
    DM1->KeepSeriesTotals(durchgang);
    const SchussFelder shots(durchgang);
    for (int n = 1; n <= 60; ++n) {
        shots.need('R', n).SetAsFloat(0);
        shots.need('X', n).SetAsFloat(0);
        shots.need('Y', n).SetAsFloat(0);
        // Not 0, since a Teiler of 0 would stand for a perfect centre shot.
        shots.need('T', n).SetAsFloat(KeinTeiler);
    }
    for (int ring = 1; ring <= 10; ++ring) durchgang.FieldByName(QStringLiteral("ANZ%1").arg(ring)).SetAsInteger(0);
    durchgang.FieldByName(QStringLiteral("ANZ_IZ")).SetAsInteger(0);
    durchgang.FieldByName(QStringLiteral("SCHLECKER")).SetAsFloat(KeinTeiler);
}
