#pragma once
// The overall standings of a pistol event over all rounds: per participant
// each round's handicapped result in the column of the round's position
// (rounds in id order, at most 60), the best rounds by raw total up to the
// rounds minus the dropped ones (STREICHER; none count when it reaches the
// number of rounds) as G1, G2 ... with their sum and inner tens, the
// average with SCHNITT_BEI_RUNDEN (over the counted rounds, or under
// SCHNITT_RUNDEN "G" the counted rounds shot), ranks per class, no points.
// A participant whose club is missing is not listed. RNDDATEN is emptied,
// filled and ranked in one transaction: a failure rolls it back to the
// previous list and goes on to the caller.
#include "competitions/pistol/PistolenRundenliste.h"

#include <QString>
#include <QVariantMap>

#include <functional>

namespace pistol {

// Fills and ranks RNDDATEN (art 2: the class auftrag.klasse only); lesen
// runs last in the same transaction. Returns the number of rounds.
int RundenGesamtBerechnen(const RundenAuftrag& auftrag, const std::function<void(int runden)>& lesen = {});
// The list query: listed rows in rank order, the club as VEREIN.
QString RundenGesamtSQL(bool schnittNachGeschossenen);
// "PISTOLEN_GESAMT.CSV" (art 1), "PISTOLEN_GESAMT_KLASSE.CSV" (art 2).
QString RundenGesamtCsvName(int art);
// Fills, ranks, prints (preview by VORSCHAU) and leaves the CSV copy.
void RundenGesamt(const RundenAuftrag& auftrag);

} // namespace pistol
