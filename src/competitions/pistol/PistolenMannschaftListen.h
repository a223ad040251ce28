#pragma once
// The team lists of a pistol event. Teams are the event's PISTOLENMANNSCHAFT
// rows; membership is per round. A team counts over 60 shots only when teams
// are divided by class (MANN_EINTEILUNG 1) and its class has exactly 60
// shots, else over 40 (SUMME40, ring counts over the first 40 shots); each
// member's total carries his handicap (capped at 10 rings a shot of the team
// class).
//
// Team per round: the first MANN_ANZAHL_GEWERTET (at most 12) members in the
// order of their totals (60 and 40 shots, inner tens, series from the last)
// fill the member columns (letters A to L); teams without a result of a
// member get no row. Ranks per class only under MANN_EINTEILUNG 1, points
// ("M") with PUNKTEWERTUNG "J".
// Team over all rounds: per round the first members (MANN_ANZAHL_WERTUNGSART 1:
// by participant id; 2: the best) are summed into GES1 ... and the round's
// column R<position>; the average is the sum of the round columns over all
// rounds of the competition; no points.
// Each list empties MANNSCHAFTSAUSWERTUNG for every competition, fills and
// ranks it in one transaction: a failure rolls it back to the previous list.
#include <QString>

#include <functional>

class QProgressBar;

namespace pistol {

struct MannschaftAuftrag {
    int bewerbId = 0;
    int pistolenbewerbId = 0;
    int unterbewerbId = 0; // the round of the round list and the roster
    QProgressBar* progress = nullptr;
};

void MannschaftRundeBerechnen(const MannschaftAuftrag& auftrag, const std::function<void()>& lesen = {});
QString MannschaftRundeSQL(int mannEinteilung);
// Returns the number of rounds (at most 60).
int MannschaftGesamtBerechnen(const MannschaftAuftrag& auftrag,
                              const std::function<void(int runden)>& lesen = {});
QString MannschaftGesamtSQL(int mannEinteilung);

// Fill, rank, print (preview by VORSCHAU) and leave the CSV copy
// ("PISTOLEN_MANNSCHAFT_RUNDE.CSV", "PISTOLEN_MANNSCHAFT_GESAMT.CSV",
// "PISTOLEN_MANNSCHAFTSLISTE.CSV").
void Mannschaftsauswertung(const MannschaftAuftrag& auftrag);
void MannschaftGesamt(const MannschaftAuftrag& auftrag);
void Mannschaftsliste(const MannschaftAuftrag& auftrag);

} // namespace pistol
