/*
 * Works out the totals of a series row and moves shots between that row and the shot buffer.
 * BerechneSerie reads rings and Teiler from the row, not from the buffer, so new shots must pass
 * through SchuesseInDatensatz before they count. SchuesseLoeschen clears both sides and ends in
 * the same calculation. Only BerechneSerie checks the edit state; the other routines that write to
 * the row leave that to the caller.
 */
#include "marpel/Serie.h"
#include "core/datamodule/DatasetSteps.h"

#include "core/datamodule/global.h"
#include "data/Dataset.h"
#include "data/NumberFormat.h"

#include <array>
#include <cmath>

namespace marpel {

namespace {

using dmsteps::editing;

// Sums as the row keeps them: one decimal, without the binary fractions that
// adding tenths leaves behind.
double oneDecimal(double v) {
    return std::round(v * 10.0) / 10.0;
}

data::Field& field(data::Dataset& ds, const char* prefix, int n) {
    return ds.FieldByName(QLatin1String(prefix) + QString::number(n));
}

} // namespace

// Works in two passes: the first covers all 60 shots for sums and best Teiler and keeps the rings,
// the second covers shots 1 to SCHUSS for the counts.
QString BerechneSerie(data::Dataset& serien, data::Dataset& scheibentypen) {
    if (editing(serien)) {
        const bool zehntel = serien.FieldByName(QStringLiteral("ZEHNTEL")).AsString() == QLatin1String("J");
        // This start value remains the result when no shot qualifies.
        double best = KeinTeiler;
        // One element more than there are shots, so that shot numbers serve as indexes; element 0
        // is unused.
        std::array<double, 61> ringe{};
        for (int k = 1; k <= 6; ++k) {
            double summe = 0;
            // Series k covers ten shots: k = 2 gives shots 11 to 20.
            for (int i = 10 * k - 9; i <= 10 * k; ++i) {
                const double r = field(serien, "R", i).AsFloat();
                ringe[size_t(i)] = r;
                // Without tenths, 9.8 and 10.4 add 9 + 10 = 19.
                summe += zehntel ? r : std::trunc(r);
                // A ring of 10.9 rounds to 11, hence the upper limit; 0.5 rounds to 0 and is left
                // out.
                const double gerundet = std::nearbyint(r);
                const double t = field(serien, "T", i).AsFloat();
                if (gerundet >= 1 && gerundet <= 11 && t < best) {
                    // A Teiler of 0 would beat every positive one, so it needs a ring that bears
                    // it out.
                    if (t != 0)
                        best = t;
                    else if (r >= 10.9)
                        best = 0;
                }
            }
            field(serien, "SUMME", k).SetAsFloat(oneDecimal(summe));
        }
        // Reads back the sums just stored, so the totals build on the rounded values.
        auto summe = [&](int k) { return field(serien, "SUMME", k).AsFloat(); };
        const double summe40 = oneDecimal(summe(1) + summe(2) + summe(3) + summe(4));
        serien.FieldByName(QStringLiteral("SUMME40")).SetAsFloat(summe40);
        const int schuss = serien.FieldByName(QStringLiteral("SCHUSS")).AsInteger();
        serien.FieldByName(QStringLiteral("SUMME60"))
            .SetAsFloat(schuss == 60 ? oneDecimal(summe40 + summe(5) + summe(6)) : summe40);

        const QVariant grenze =
            scheibentypen.Active()
                ? scheibentypen.Lookup(QStringLiteral("SCHEIBENTYPEN_NR"),
                                       serien.FieldByName(QStringLiteral("SCHEIBENTYP_NR")).Value(),
                                       QStringLiteral("IZ_GRENZE"))
                : QVariant();
        // A limit of 0 switches the inner-ten count off below; otherwise every shot would reach
        // it.
        const double iz = grenze.isNull() ? 0 : grenze.toDouble();
        std::array<int, 11> anzahl{};
        int innenzehner = 0;
        // The cap keeps the index inside ringe when SCHUSS exceeds 60; at 0 or less all counts
        // stay zero.
        for (int i = 1; i <= std::min(schuss, 60); ++i) {
            const double r = ringe[size_t(i)];
            // Truncated, unlike the Teiler check: 9.9 counts as a 9 and 10.9 as a 10.
            const int ganz = int(std::trunc(r));
            if (ganz >= 1 && ganz <= 10) ++anzahl[size_t(ganz)];
            if (iz != 0 && r >= iz) ++innenzehner;
        }
        for (int w = 1; w <= 10; ++w)
            field(serien, "ANZ", w).SetAsInteger(anzahl[size_t(w)]);
        serien.FieldByName(QStringLiteral("ANZ_IZ")).SetAsInteger(innenzehner);
        serien.FieldByName(QStringLiteral("BESTER_TEILER")).SetAsFloat(best);
    }
    // Also reached when the row is not being edited; the average then rests on the stored SUMME60.
    if (!serien.Active()) return {};
    const int schuss = serien.FieldByName(QStringLiteral("SCHUSS")).AsInteger();
    // Keeps the division below from a zero divisor.
    if (schuss <= 0) return {};
    // A SUMME60 of 366 over 40 shots gives 9.15.
    return data::formatNumberMask(serien.FieldByName(QStringLiteral("SUMME60")).AsFloat() / schuss,
                                  QStringLiteral("##.##"));
}

void SchuesseInDatensatz(const SchussArray& buffer, data::Dataset& serien) {
    for (int i = 1; i <= 60; ++i) {
        const schuss& s = buffer[i];
        field(serien, "R", i).SetAsFloat(s.ring);
        field(serien, "X", i).SetAsFloat(s.x);
        field(serien, "Y", i).SetAsFloat(s.y);
        field(serien, "T", i).SetAsFloat(s.teiler);
    }
}

void DatensatzInSchuesse(data::Dataset& serien, SchussArray& buffer) {
    for (int i = 1; i <= 60; ++i) {
        schuss& s = buffer[i];
        s.ring = field(serien, "R", i).AsFloat();
        s.x = field(serien, "X", i).AsFloat();
        s.y = field(serien, "Y", i).AsFloat();
        s.teiler = field(serien, "T", i).AsFloat();
    }
}

QString SchuesseLoeschen(data::Dataset& serien, data::Dataset& scheibentypen, SchussArray& buffer) {
    for (int i = 1; i <= 60; ++i) {
        for (const char* p : {"R", "X", "Y", "T"})
            field(serien, p, i).SetAsFloat(0);
        schuss& s = buffer[i];
        s.ring = s.x = s.y = s.teiler = 0;
    }
    // While the row is being edited, the calculation below replaces this with KeinTeiler, as no
    // zero ring qualifies.
    serien.FieldByName(QStringLiteral("BESTER_TEILER")).SetAsFloat(10000);
    return BerechneSerie(serien, scheibentypen);
}

} // namespace marpel
