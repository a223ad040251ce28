#pragma once
// The result road of a pistol participant: the round entry found by the
// typed shooter and/or target number in the chosen event and round, the
// participant's result row of that event and round (made and posted empty
// when missing), and the texts the result dialog and the shot sheet show.
//
// A target number matches the round entry's first target (SCHEIBE_VON)
// only; of two round entries with that target the first the data module
// shows is taken. With both numbers the target must be that of the
// participant's own round entry.
#include <QString>

class TDM1;

enum class PistolenSuche {
    Gefunden,      // TPistolenMannschaftTeilnehmer stands on the round entry
    NichtGefunden, // no round entry has the numbers
    KeinWert,      // both edits empty
};

// Positions the round entry (and, with a shooter number, the participant)
// without any message; not found leaves the rows where they were.
PistolenSuche LocatePistolenRundeneintrag(TDM1& dm, int bewerbId, int pistolenbewerbId, int unterbewerbId,
                                          const QString& schuetzenNr, const QString& scheibenNr);
// The same with the frame's warnings ("Sie haben keinen gültigen Wert
// eingegeben!" for both empty, then "Der gesuchte Schütze wurde nicht
// gefunden!"). True when found.
bool SuchePistolenSchuetze(TDM1& dm, int bewerbId, int pistolenbewerbId, int unterbewerbId,
                           const QString& schuetzenNr, const QString& scheibenNr);

// The key fields of a DURCHGANG3 row.
QString PistolenErgebnisSchluessel();

// DURCHGANG3 on the participant's row of the event and round; without one
// a row with the four keys is appended and posted at once (one another
// workstation created meanwhile is taken; ErgebnisNichtErreichbar when
// neither works). The data module's participant, round and event are then
// the row's.
void PistolenErgebnisZeile(TDM1& dm, int bewerbId, int pistolenbewerbId, int unterbewerbId, int teilnehmerId);

// The shot count of the participant's class in the event; 0 without entry.
int PistolenKlassenSchuss(TDM1& dm, int bewerbId, int pistolenbewerbId, int teilnehmerId);

// SUMME60 per shot in the mask ("##.##" in the dialog, "#0.00" on the
// sheet); empty for a class without shots.
QString PistolenSchnitt(double summe60, int schuss, const QString& mask);

// The series a class of `schuss` shots has: series 1 always, 2 from 15
// shots, 3 from 30, 4 from 40, 5 from 50, 6 from 60.
bool PistolenSerieAktiv(int serie, int schuss);
