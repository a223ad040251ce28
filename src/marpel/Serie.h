#pragma once
// The series row's sums and its exchange with the shot buffer. Plain routines
// over the data module's SERIEN and SCHEIBENTYPEN; the main window calls them.
//
// BerechneSerie sums all 60 rings into the six series sums, whatever SCHUSS
// says (whole rings unless ZEHNTEL is "J"); SUMME60 counts series 5 and 6
// only at 60 shots. The best Teiler is the smallest Teiler of a shot whose
// ring rounds (half to even) to 1 to 11; a Teiler of 0 counts only with a
// ring of at least 10.9. Ring counts and inner tens cover shots 1 to SCHUSS;
// the inner-ten limit is IZ_GRENZE of the row's target type (none: 0, no
// inner tens). The row changes only while it is being edited; the average
// "##.##" is returned in every case (empty without shots).
#include <QString>

struct SchussArray;
namespace data {
class Dataset;
}

namespace marpel {

QString BerechneSerie(data::Dataset& serien, data::Dataset& scheibentypen);
// Shots 1..60 of the buffer (ring, x, y, Teiler) into R, X, Y, T of the row.
void SchuesseInDatensatz(const SchussArray& buffer, data::Dataset& serien);
// R, X, Y, T of the row into shots 1..60 of the buffer; the flags stay.
void DatensatzInSchuesse(data::Dataset& serien, SchussArray& buffer);
// Zero into the row's and the buffer's shots 1..60 (flags stay), the best
// Teiler 10000, then BerechneSerie; returns the average.
QString SchuesseLoeschen(data::Dataset& serien, data::Dataset& scheibentypen, SchussArray& buffer);

} // namespace marpel
