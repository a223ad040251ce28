#pragma once
// What the muzzle-loader result dialog computes and writes, apart from its
// widgets: a series total spread over the shots, the clearing of a result
// row and the averages as the dialog and the score sheet show them.
//
// Muzzle-loader rings are typed by hand as whole rings; the row holds no
// machine data, so clearing sets every shot column to 0 (a Teiler of 0, not
// "none") and also the series sums: with every ring 0 the data module's
// calculation takes the stored series sums as typed totals, and an old total
// would survive a clearing otherwise.
#include <QList>
#include <QString>

namespace data {
class Dataset;
}

// A series total as typed into the input box: a whole number, anything else
// (also "95,5" or an empty text) 0.
int SerienSummeWert(const QString& text);

enum class SerienSummeErgebnis {
    Nichts,    // total 0: nothing to do
    Ungueltig, // below 0 or above ten rings per shot
    Verteilt,  // rings holds one ring per shot
};

// Spreads a total over `schuss` shots: tens from the first shot on, then
// the rest on the next shot, 0 for the remaining ones (57 over 10 shots:
// 10, 10, 10, 10, 10, 7, 0, 0, 0, 0).
SerienSummeErgebnis VerteileSerienSumme(int summe, int schuss, QList<int>& rings);

// Every R, X, Y and T of shots 1 to 60, the ring counts, the inner tens,
// the best Teiler and the series sums 1 to 6 to 0. The row must be in edit
// or insert state; the caller runs the calculation afterwards.
void LoeschenVorderlader(data::Dataset& durchgang);

// SUMME60 / shots as the dialog shows it ("##.##"), as the score sheet
// prints it ("#0.00"); empty without shots.
QString VorderladerSchnittDialog(double summe60, int schuss);
QString VorderladerSchnittBlatt(double summe60, int schuss);
