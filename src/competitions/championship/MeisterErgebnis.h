#pragma once
// What the championship result dialog computes and writes, apart from its
// widgets: the average of a result, the tenths flag of a target type, the
// booking of a read-out into a result row and the clearing of a row's shots.
//
// The row functions need the DURCHGANG row in edit or insert state; they
// leave the sums to the data module's calculation, which the caller runs.
#include <QString>

namespace data {
class Dataset;
}
struct SchussArray;

// The average ("Schnitt") of a result: scoring type "A" divides SUMME60 by
// the class's shots, any other type by ten shots per best series counted.
// 0 when the class has no shots or the divisor is 0.
double MeisterSchnitt(const QString& wertungsart, int schuss, int anzahlBesteSerien, double summe60);
// The average as the dialog and the score sheet show it ("##.##": up to two
// decimals, none shown when not needed, 0 as an empty text).
QString MeisterSchnittText(double schnitt);

// Target types whose rings are read with tenths: "LG", "KK" and "LP".
bool ZehntelScheibe(const QString& kurzbez);

// Shots 1 to 60 of the buffer into R, X, Y and T of the row, whatever the
// class's shot count: places the reader did not fill carry its zeros.
void EinbuchenSchuesse(data::Dataset& durchgang, const SchussArray& buffer);
// Rings and positions 0, Teilers 9999.9, ring counts and inner tens 0 and
// the best Teiler 9999.9. The series sums and the second best Teiler stay:
// with every ring 0 the calculation takes the series sums as typed totals.
// Without `innenzehner` the inner tens stay too (a league round's clearing).
void LoeschenSchuesse(data::Dataset& durchgang, bool innenzehner = true);
