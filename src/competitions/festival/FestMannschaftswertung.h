#pragma once
// The team lists of a festival sub-competition. Every team member's series
// go into FESTMANNSCHAFTAUSWERTUNG (one row per member: the counted series
// in slots 1..k, their total, the six best series), the teams into the
// shared MANNSCHAFTSAUSWERTUNG (the counted members with their first six
// slots and totals, the reserve members' totals, the series sums over the
// first ten members) with their ranks, all as one unit. The team query reads
// the rows back in rank order; printing goes to the team forms through a
// seam, the CSV file is written here.
#include <QString>

#include <functional>

class QProgressBar;
class TDM1;
namespace data {
class Dataset;
}

namespace festmannschaftswertung {

struct Lauf {
    int typ = 1; // 1 team list, 2 with the members, 3 with the members' series
    QProgressBar* progress = nullptr;
    std::function<void(const QString&)> status;
};

// The team query (BuildMannschaftSQL) for :BEWERB_ID in the team order of the
// competition's rules: mannEinteilung 1 by class; anzahlWertungsart 3 breaks
// ties by the reserve members' totals GES<m+1>..GES12, the others by the
// series sums SUMSERIE6..SUMSERIE1.
QString BuildMannschaftSQL(int mannEinteilung, int anzahlWertungsart, int gewertet);
// The members of one team (:BEWERB_ID, :UNTERBEWERB_ID, :MANNSCHAFT_ID) with
// shooter number, names and total: by participant id under member rule 1,
// best first under the others.
QString MitgliederSQL(int anzahlWertungsart);

// What the team forms get: the open team query in rank order, for typ 2 the
// member query (its MANNSCHAFT_ID set per team by the form), the title, the
// class group switch and whether the deck-series column SUMSERIE6 shows.
struct Druck {
    int typ;
    QString titel;
    data::Dataset& liste;
    data::Dataset* mitglieder;
    bool klassenGruppe; // MANN_EINTEILUNG 1
    bool sumSerie6;     // hidden under series rule 2
};
using DruckSeam = std::function<void(const Druck&)>;
// The seam the print frame fills with its forms; nothing is printed until then.
DruckSeam& MannschaftDruck();

// The three passes and the ranks for the data module's open competition and
// current sub-competition in one transaction: an error rolls both work
// tables back and reaches the caller.
void Berechnen(TDM1& dm, int bewerbId, int unterbewerbId, const Lauf& lauf);

// The whole run: evaluation, the list through the seam and "FESTMANNSCHAFT.CSV".
void Mannschaftswertung(TDM1& dm, const Lauf& lauf);

} // namespace festmannschaftswertung
