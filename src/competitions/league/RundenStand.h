#pragma once
// What the two overall individual standings (by rings and by points) share:
// the rounds by position, the number of counted rounds, the average and the
// RNDDATEN row each participant gets, written once by one prepared insert.
#include "competitions/championship/Rangliste.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace league {

using championship::Wert;
using Zahl = std::optional<int>;

struct RundenStand {
    explicit RundenStand(int bewerbId);
    int bewerbId;
    QList<int> runden;        // round j (0-based) = runden[j], at most 60
    QHash<int, int> position; // round id -> j
    int n = 0;                // number of rounds
    int c = 0;                // counted rounds: n - STREICHER, 0 when that is not positive
    bool schnittBeiRunden = false;
    bool schnittGeschossen = false; // SCHNITT_RUNDEN "G": over the rounds with a counted value
    // summe divided by c, or under "G" by the G values not 0 (rounded to whole
    // rings); 0 without a divisor.
    double Schnitt(const std::array<Wert, 60>& g, double summe) const;
};

// One participant's RNDDATEN row.
struct StandZeile {
    int teilnehmerId = 0;
    int klassenId = 0;
    int turnierklassenKey = 0, wertklassenKey = 0; // as the list stores them
    QVariant vereinId;
    QString klasse, zehntel, zuname, vorname, verein;
    bool hatVerein = false;
    Wert sortierung;
    int zuschlag = 0;
    QString zuschlagArt;
    int schuss = 0;
    std::array<Wert, 60> r{}, g{};
    std::array<Zahl, 60> rp{}, p{};
    double gesamt = 0;
    int anzIz = 0;
    Wert schnitt;
    Zahl punkte, punkteGesamt;
    int rang = 0;
};

// Inserts the rows into RNDDATEN (the caller empties it and holds the
// transaction); with punkte also the points of the rounds (RP, P).
void RndDatenSchreiben(const RundenStand& stand, const QList<StandZeile*>& zeilen, bool punkte);

} // namespace league
