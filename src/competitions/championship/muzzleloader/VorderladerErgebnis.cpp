/*
 * Holds the arithmetic and the row clearing behind hand-typed muzzle-loader results. Typed text
 * becomes a number, the number is spread over the shots, and the averages leave as text; only the
 * clearing touches a dataset, and it leaves posting to the caller.
 */
#include "competitions/championship/muzzleloader/VorderladerErgebnis.h"

#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/NumberFormat.h"

int SerienSummeWert(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

SerienSummeErgebnis VerteileSerienSumme(int summe, int schuss, QList<int>& rings) {
    rings.clear();
    if (summe == 0) return SerienSummeErgebnis::Nichts;
    // Zero was handled first, so it counts as nothing to do even with no shots. The upper bound
    // makes the spread below come out exactly: 95 over 10 shots passes, 101 does not.
    if (summe < 0 || schuss < 1 || summe > schuss * 10) return SerienSummeErgebnis::Ungueltig;
    int rest = summe;
    while (rest >= 10 && rings.size() < schuss) {
        rings << 10;
        rest -= 10;
    }
    // At most 9 is left here: 95 over 10 shots gives nine tens, then 5 on the last shot.
    if (rest > 0 && rings.size() < schuss) rings << rest;
    while (rings.size() < schuss) rings << 0;
    return SerienSummeErgebnis::Verteilt;
}

void LoeschenVorderlader(data::Dataset& durchgang) {
    // What is set here stands: the sums are not computed again from the cleared shots.
    DM1->KeepSeriesTotals(durchgang);
    const SchussFelder shots(durchgang);
    for (int n = 1; n <= 60; ++n)
        for (char kind : {'R', 'X', 'Y', 'T'}) shots.need(kind, n).SetAsFloat(0);
    for (int ring = 1; ring <= 10; ++ring) durchgang.FieldByName(QStringLiteral("ANZ%1").arg(ring)).SetAsInteger(0);
    durchgang.FieldByName(QStringLiteral("ANZ_IZ")).SetAsInteger(0);
    durchgang.FieldByName(QStringLiteral("SCHLECKER")).SetAsFloat(0);
    for (int s = 1; s <= 6; ++s) durchgang.FieldByName(QStringLiteral("SUMME%1").arg(s)).SetAsFloat(0);
}

namespace {
QString schnitt(double summe60, int schuss, const char* mask) {
    if (schuss < 1) return {};
    return data::formatNumberMask(summe60 / schuss, QString::fromLatin1(mask));
}
} // namespace

QString VorderladerSchnittDialog(double summe60, int schuss) { return schnitt(summe60, schuss, "##.##"); }
QString VorderladerSchnittBlatt(double summe60, int schuss) { return schnitt(summe60, schuss, "#0.00"); }
