#pragma once
// What the team standings over all rounds share: the team rows folded in
// memory from one ordered read of the members' round results
// (RundenMitgliederSQL), the member's handicapped value and ring counts,
// and the MANNSCHAFTSAUSWERTUNG row written once per team.
#include "competitions/league/RundenStand.h"

#include <QList>
#include <QString>

#include <array>

namespace data {
class Query;
}

namespace league {

// The first of the sixty shot columns in RundenMitgliederSQL's rows.
constexpr int kRingSpalte = 26;

struct TeamZeile {
    int mannschaftId = 0;
    int klassenId = 0;
    int schuss = 0;
    QString bezeichnung, disziplin, klassenName, zehntel, designation;
    Wert sortierung;
    std::array<Wert, 60> r{};
    std::array<Wert, 12> ges{};
    std::array<QString, 12> t{};
    std::array<double, 6> sumSerie{};
    std::array<int, 10> anz{}; // ANZ10 .. ANZ1
    double gesamt = 0;
    Wert schnitt;
    int punkte = 0;
    int rang = 0;
};

struct TeamMitglied {
    int teilnehmerId = 0;
    int unterbewerbId = 0;
    QString name;
    bool sechzig = false; // SUMME60 over 60 shots (teams by class in a 60-shot class)
    double wert = 0;      // the team-handicapped result
    std::array<double, 6> serie{};
    std::array<int, 10> anz{};
    Zahl anzIz;
};

// The competition's team settings and the teams as they are read.
struct TeamFold {
    TeamFold();
    // The team of the row, appended at its first row.
    TeamZeile& team(const data::Query& q);
    TeamMitglied mitglied(const data::Query& q) const;
    QList<TeamZeile> teams;
    int einteilung = 1, gewertet = 0, anzahlBeste = 0;
    bool beste = false, einzel = false, mannschaft = false, besteMitglieder = false;
};

// Inserts the team rows (the caller empties the table and holds the
// transaction): round columns R1 to R<runden>, with namen T1 to T12, with
// punkte PUNKTE.
void TeamsSchreiben(int bewerbId, const QList<TeamZeile*>& teams, int runden, bool namen, bool punkte);

} // namespace league
