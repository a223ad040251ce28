/*
 * Turns text typed in a result dialog into field values of a result row. SerieGueltig and
 * WertebereichText take their limit from the same GetMaxSerienSumme call, so check and message
 * agree. SerienEintragen replaces the single shots by typed totals, while SchussEinfuegen keeps
 * them and shifts the later ones. Numbers are read with QLocale, so the decimal sign follows the
 * default locale.
 */
#include "competitions/championship/Handeingabe.h"

#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Field.h"

#include <QLocale>

#include <algorithm>
#include <vector>

data::Dataset& HandErgebnisZeile() {
    const int art = DM1->TBewerb.FieldByName(QStringLiteral("BEW_ART_ID")).AsInteger();
    return art == 6 || art == 7 ? DM1->TDurchgang2 : DM1->TDurchgang;
}

int FreieSerien(int schuss) {
    // The second series opens at 15 shots, not 20.
    static const int ab[] = {60, 50, 40, 30, 15};
    // The limits fall from high to low, so the first one reached decides: 45 shots miss 60 and 50,
    // reach 40 at i = 2 and give 6 - 2 = 4 series.
    for (int i = 0; i < 5; ++i)
        if (schuss >= ab[i]) return 6 - i;
    return 1;
}

bool SerieGueltig(const QString& text, bool zehntel, double* value) {
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || v < 0 || v > GetMaxSerienSumme(zehntel, 10)) return false;
    // Written only after the check has passed, so a refused text leaves the caller's variable as
    // it was.
    if (value) *value = v;
    return true;
}

QString WertebereichText(bool zehntel) {
    return TranslateString(QStringLiteral("Der Wertebereich liegt zwischen 0 und %f"))
        .replace(QStringLiteral("%f"), QLocale().toString(GetMaxSerienSumme(zehntel, 10), 'f', 2));
}

namespace {
// An empty text leaves the field empty.
void setText(data::Field& f, const QString& text) {
    if (text.trimmed().isEmpty())
        f.Clear();
    else
        f.SetAsString(text.trimmed());
}
} // namespace

void SerienEintragen(data::Dataset& row, const HandSerien& werte, int schuss) {
    auto feld = [&row](const QString& name) -> data::Field& { return row.FieldByName(name); };
    for (int k = 1; k <= 6; ++k) setText(feld(QStringLiteral("SUMME%1").arg(k)), werte.serie[size_t(k)]);
    setText(feld(QStringLiteral("SUMME40")), werte.summe40);
    setText(feld(QStringLiteral("SUMME60")), werte.summe60);
    bool ok = false;
    const int iz = QLocale().toInt(werte.iz.trimmed(), &ok);
    feld(QStringLiteral("ANZ_IZ")).SetAsInteger(ok ? iz : 0);
    setText(feld(QStringLiteral("SCHLECKER")), werte.schlecker);
    setText(feld(QStringLiteral("SCHLECKER2")), werte.schlecker2);
    for (int ring = 1; ring <= 10; ++ring) setText(feld(QStringLiteral("ANZ%1").arg(ring)), werte.anz[size_t(ring)]);
    // Has to follow the SUMME40 write above, because it copies that field's value and so replaces
    // a typed summe60.
    if (schuss < 60) feld(QStringLiteral("SUMME60")).setValue(feld(QStringLiteral("SUMME40")).Value());
    const SchussFelder shots(row);
    // Typed totals have no single shots behind them, so those of an earlier reading must not stay
    // beside them.
    for (int n = 1; n <= 60; ++n) {
        shots.need('R', n).Clear();
        shots.need('X', n).Clear();
        shots.need('Y', n).Clear();
        shots.need('T', n).SetAsFloat(KeinTeiler);
    }
}

double EinfuegenWert(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const double v = QLocale().toDouble(t, &ok);
    return ok ? v : KeinTeiler;
}

void SchussEinfuegen(data::Dataset& row, int schuss, int position, const QString& ring, double teiler, double x,
                     double y) {
    if (position < 1 || position > 60)
        throw data::DbError(
            TranslateString(QStringLiteral("Die Schuss-Nr. %1 liegt nicht zwischen 1 und 60.")).arg(position));
    bool ok = false;
    const double r = QLocale().toDouble(ring.trimmed(), &ok);
    if (!ok)
        throw data::DbError(TranslateString(QStringLiteral("'%1' ist kein gültiger Ringwert.")).arg(ring));
    const SchussFelder shots(row);
    // With 40 shots and position 5, last is 40 and shot 39 moves to 40 first. With position 45,
    // last is 45, nothing moves and only shot 45 is written.
    const int last = std::max(std::min(schuss, 60), position);
    // A value the row refuses (a ring beyond the target's rings) puts every
    // shot back as it was.
    std::vector<QVariant> vorher;
    for (int n = position; n <= last; ++n)
        for (char kind : {'R', 'T', 'X', 'Y'}) vorher.push_back(shots.need(kind, n).Value());
    try {
        // Runs downwards so that a shot is copied before its place is overwritten; upwards, the
        // shot at position would spread over the later places.
        for (int i = last - 1; i >= position; --i)
            for (char kind : {'R', 'T', 'X', 'Y'}) shots.need(kind, i + 1).setValue(shots.need(kind, i).Value());
        shots.need('R', position).SetAsFloat(r);
        shots.need('T', position).SetAsFloat(teiler);
        shots.need('X', position).SetAsFloat(x);
        shots.need('Y', position).SetAsFloat(y);
    } catch (...) {
        // Restores in the order in which vorher was filled, shot by shot with R, T, X, Y inside:
        // for position 5, index 4 is R of shot 6.
        size_t i = 0;
        for (int n = position; n <= last; ++n)
            for (char kind : {'R', 'T', 'X', 'Y'}) shots.need(kind, n).setValue(vorher[i++]);
        throw;
    }
}
