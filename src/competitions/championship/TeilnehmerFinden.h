#pragma once
// The participant look-up of the result frames (championship and
// muzzle-loader): "Serien auswerten" finds the participant by the shooter
// number, the target number or both, as typed into the frame's two edits, and
// makes him the data module's current TEILNEHMER row, which the result dialog
// then works on.
//
// A target number matches a participant's first target (SCHEIBE_VON) only,
// not the targets after it up to SCHEIBE_BIS. Both numbers together must
// match the same participant. The edits take digits only; a text that is no
// whole number (too long for one) finds nobody.
#include <QString>

class TDM1;

enum class TeilnehmerSuche {
    Gefunden,      // TEILNEHMER stands on the participant
    NichtGefunden, // no participant of the competition has the numbers
    KeinWert,      // both edits empty
};

// Positions TEILNEHMER (searching the rows it shows) without any message.
// When nobody is found the current row stays where it was.
TeilnehmerSuche LocateTeilnehmerNummern(TDM1& dm, int bewerbId, const QString& schuetzenNr,
                                        const QString& scheibenNr);

// The same with the frame's warnings: both empty gives "Sie haben keinen
// gültigen Wert eingegeben!" and then "Der gesuchte Schütze wurde nicht
// gefunden!", not found the latter alone. True when found.
bool SucheTeilnehmer(TDM1& dm, int bewerbId, const QString& schuetzenNr, const QString& scheibenNr);
// Those warnings for the outcome of a look-up (of any kind); true when found.
bool SucheGemeldet(TeilnehmerSuche ergebnis);

// The warning for a participant that is not found (also the frames' other buttons use it).
void TeilnehmerNichtGefunden();
