#pragma once
// What the festival result frame does with a participant's series of one
// sub-competition, without widgets: a scoring machine's read-out stored as
// series rows, a typed series total spread over the shots, a shot inserted,
// and a series combined into the participant's target sub-competition.
// Series written through the data module's FESTSERIEN dataset get its rules
// (numbers, counts, sums); combined copies are written past them.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TDM1;
struct SchussArray;
namespace data {
class Connection;
class Dataset;
} // namespace data

namespace festserien {

// Series of the participant in the sub-competition.
int Anzahl(data::Connection& c, int bewerbId, int unterbewerbId, int teilnehmerId);

// The valid records of buffer 1..120 as rows of schussProSerie shots through
// the data module's FESTSERIEN (current competition, sub-competition and
// participant); a partial last series is kept. Rings are whole unless tenths
// count. Each stored record is cleared. Returns the rows stored.
int Lesen(TDM1& dm, SchussArray& buffer, int schussProSerie, bool zehntel, bool mannschaft);

// A typed total spread over the shots: as many shots as possible the highest
// ring (10, 10.9 with tenths), the next the rest, the others 0. Empty when the
// total is not above 0 or above schuss times the highest ring.
std::optional<QList<double>> Verteilen(double summe, int schuss, bool zehntel);
// A new series with these rings through the data module's FESTSERIEN.
void SerieAusRingen(TDM1& dm, const QList<double>& ringe, bool mannschaft);

// Moves shots n..schussProSerie-1 one place up (the last is lost) and puts
// the typed shot at n; the row is posted. False, and nothing changed, for a
// position outside 1..schussProSerie.
bool SchussEinfuegen(data::Dataset& serie, int n, int schussProSerie, double ring, double teiler, double x,
                     double y);

// The refusals that block combining the current series of `serie` (a
// FESTSERIEN row), in the order they are shown; empty when it may be combined.
QStringList KombinierenPruefen(TDM1& dm, data::Dataset& serie);
// k = source shots div target shots copies into the target sub-competition,
// the source marked "Q"; one unit. False (nothing written) when k is 0.
bool Kombinieren(TDM1& dm, data::Dataset& serie, int zielUnterbewerbId);
// The entry's target sub-competition; 0 when the entry is no combination source.
int KombinationsZiel(TDM1& dm, int bewerbId, int unterbewerbId, int teilnehmerId);

} // namespace festserien
