#pragma once
// The lists of the league and three-position print page: what the page
// hands a list (RundenAuftrag), which list an item runs (the dispatch
// table) and the list routines themselves.
//
// Every list computes its work tables in one unit of work: any failure rolls
// back work tables, ranks, marks and final rows, and goes on to the caller
// (the print page shows it). Ranks are never shared: rows equal in every key
// of a list come by participant (teams: by team id). Every work table holds
// one list at a time for the whole database.
#include <QHash>
#include <QList>
#include <QString>

class QProgressBar;
class QStatusBar;

namespace league {

// The choices of the print page when "Drucken" is pressed.
struct RundenAuftrag {
    int bewerbId = 0;
    int unterbewerbId = 0;     // the chosen round; 0 for "Alle Runden"
    QString runde;             // the round combo's text
    int scope = 1;             // 1 every class, 2 the class below
    int klasse = 0;            // class of the class list
    int mannschaftKlasse = -1; // team class of the team lists, -1 "Alle"
    int ehrenbewerbId = 0;
    int sortierung = 0; // of the participant list
    QString csv;        // the list's CSV copy
    QProgressBar* progress = nullptr;
    QStatusBar* status = nullptr;
};

// The routines the print page's items run.
enum class Routine {
    RundenAuswertung,
    RundenGesamtPunkte,
    RundenGesamt,
    Mannschaftsauswertung,
    DreiStellungMannschaftGesamt,
    MannschaftGesamtPunkte,
    MannschaftGesamt,
    Ehrenscheiben,
    Schleckerwertung,
    PrintFinale,
    Finale,
    Teilnehmerliste,
    Mannschaftsliste,
};
constexpr int kRoutinen = int(Routine::Mannschaftsliste) + 1;

struct Wahl {
    Routine routine;
    int scope = 1;
    QString csv; // empty where the routine names its own file
};
// Item 0 .. 7 of the page with a single round chosen or all rounds, the
// competition counting points, its kind and its final rules.
Wahl WaehleListe(int item, bool runde, bool punkte, int art, bool finale2013);

// The competition's rounds in ascending id: round j of a standing is the
// j-th of them (at most 60 are read).
QList<int> RundenIds(int bewerbId);
// The points of each rank of the table PUNKTE for the competition and type
// ("E", "M"), read once; a rank without row earns 0.
class PunkteTabelle {
public:
    PunkteTabelle(int bewerbId, const QString& typ);
    int operator()(int rang) const { return punkte_.value(rang, 0); }

private:
    QHash<int, int> punkte_;
};
// The number of shots a participant's SUMME60 stands for: the class's
// shots, or 10 per counted series under best-series scoring (the class's
// shots when no series are counted).
int EinzelSchuss(int klassenSchuss, bool besteSerien, int anzahlBesteSerien);

// The round's caption on the round list: kind 7 the round's name, otherwise
// name, a blank and "dd.MM.yyyy - dd.MM.yyyy".
QString RundenTitel(int bewerbId, int unterbewerbId, int art);

// Item 0/1 with a round: the round's ranked individual list into GESAMT.
void RundenAuswertungBerechnen(const RundenAuftrag& auftrag);
void RundenAuswertung(const RundenAuftrag& auftrag);

// Item 0/1 with all rounds, without points: the standing by rings into
// RNDDATEN with the finals' qualifiers, and its list query.
void RundenGesamtBerechnen(const RundenAuftrag& auftrag);
QString RundenGesamtSQL();
void RundenGesamt(const RundenAuftrag& auftrag);

// Item 0/1 with all rounds and points: the rounds ranked into RUNDENGESAMT,
// the standing by points into RNDDATEN; BerechneRunden adds one round's
// ranked rows to RUNDENGESAMT without emptying it.
void BerechneRunden(const RundenAuftrag& auftrag, int unterbewerbId);
void RundenGesamtPunkteBerechnen(const RundenAuftrag& auftrag);
QString RundenGesamtPunkteSQL();
void RundenGesamtPunkte(const RundenAuftrag& auftrag);

// The team members' rows of the rounds (rndmtei with a team, each with his
// DURCHGANG2 row of that round, the team and its class; with mitKlasse only
// the team class :TK) in the columns of the championship's team ranking
// and UNTERBEWERB_ID, SUMME_ZUSCHLAG, without order.
QString RundenMitgliederSQL(bool mitKlasse);
// Item 2 with a round: the round's teams ranked into MANNSCHAFTSAUSWERTUNG.
void MannschaftsauswertungRundeBerechnen(const RundenAuftrag& auftrag);
void Mannschaftsauswertung(const RundenAuftrag& auftrag);

// Item 2 with all rounds, without points: the team standing by rings (the
// league's dropping team rounds, the three-position's with names).
void MannschaftGesamtBerechnen(const RundenAuftrag& auftrag, bool dreiStellung);
QString MannschaftGesamtSQL(bool dreiStellung);
void MannschaftGesamt(const RundenAuftrag& auftrag);
void DreiStellungMannschaftGesamt(const RundenAuftrag& auftrag);

// Item 2 with all rounds and points (kind 6): every round's team match into
// MANAUSPUNKTE with its points, the standing by points into MANNSCHAFTSAUSWERTUNG.
void MannschaftGesamtPunkteBerechnen(const RundenAuftrag& auftrag);
QString MannschaftGesamtPunkteSQL();
void MannschaftGesamtPunkte(const RundenAuftrag& auftrag);

// Item 4: the best-Teiler list of the chosen round (or of all rounds) on
// the championship's list; the candidates for :B, :KEIN (and :U).
QString SchleckerQuelleSQL(bool alleRunden);
void SchleckerwertungBerechnen(const RundenAuftrag& auftrag);
void Schleckerwertung(const RundenAuftrag& auftrag);
// Item 5 under the old final rules: the qualifiers' final rows completed
// with their league total and ranked per class; rows of participants no
// longer qualified go. FINALE.TURNIERKLASSEN_ID stays the class id.
void FinaleBerechnen(const RundenAuftrag& auftrag);
void Finale(const RundenAuftrag& auftrag);

} // namespace league
