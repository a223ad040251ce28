#pragma once
// The overall and class list of a festival sub-competition: every entered
// participant's series 1..e (SERIEN_ERLAUBT) as slots S1..S100 with their
// deck keys, sorted best first where the scoring rule asks for it, the total
// of the first c (SERIEN_GEWERTET) slots, the ring counts, and the ranks in
// the rule's order, written into FESTGESAMT and the entries' RANG as one
// unit. The list query reads the rows back in the same order; printing goes
// to the list forms through a seam, the CSV files are written here.
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

class QProgressBar;
class TDM1;
namespace data {
class Dataset;
}

namespace festgesamt {

struct FloatRec {
    double summe = 0;
    QString deck;
};
using FloatList = std::array<FloatRec, 100>;

// The first count records best first: descending (order not 2), slots of 0
// behind every positive one; ascending (order 2, times) the positive values
// lowest first, then the others in their previous order.
void SortFloatArray(FloatList& list, int count, int order);

// Six blocks of four digits, the 10-shot block sums times 10, block 6 first.
QString DeckKey(const std::array<double, 61>& ringe);

// A participant's handicap: his own (a whole number, of the competition's
// type) plus his class's (a whole number, of the class's type, which then
// rules); none when both are 0.
struct Zuschlag {
    int wert = 0;
    QString typ;
};
std::optional<Zuschlag> FestZuschlag(double eigener, const QString& bewerbTyp, double klasse,
                                     const QString& klassenTyp);
// A series total with the handicap (capped at the series maximum, one decimal).
double MitZuschlag(double summe, const std::optional<Zuschlag>& zuschlag, int schussProSerie, bool zehntel);

// A festival class's sort number as stored: empty where the class has none,
// which sorts before every number, as the engine sorts an empty value in
// ascending order.
using Sortierung = std::optional<int>;
inline Sortierung ReadSortierung(const QVariant& stored) {
    return stored.isNull() ? Sortierung() : Sortierung(stored.toInt());
}
inline QVariant SortierungValue(const Sortierung& s) {
    return s ? QVariant(*s) : QVariant();
}

// The list query's select list (without order clause).
QString BuildGesamtSQL();
// The order clause of a list under the rule (e allowed, c counted series).
QString OrderClause(const QString& wertungsArt, int e, int c, bool gruppiert);

struct Lauf {
    int art = 1;            // 1 overall list, 2 class list
    int klassenId = 0;      // the master class of a class list
    bool gruppiert = false; // "Klassen gruppieren" (a class list is always grouped)
    QProgressBar* progress = nullptr;
    std::function<void(const QString&)> status;
};

// What the list forms get: the open list query in list order and the settings
// of the printed page.
struct Druck {
    data::Dataset& liste;
    bool gruppiert;
    double bandHoehe; // 48 above six counted series, else 20
    bool total;       // FEST_TOTAL_ANZEIGEN
    bool deck;        // the deck-series list (FEST_DECK) rather than the overall list
};
using DruckSeam = std::function<void(const Druck&)>;
// The seam the print frame fills with its forms; nothing is printed until then.
DruckSeam& GesamtDruck();

// The whole run for the open competition and the data module's current
// sub-competition: evaluation and ranks in one transaction (an error rolls
// both back and reaches the caller), then the list, the CSV files and, with
// FEST_DECK, the deck-series list.
void GesamtAuswertung(TDM1& dm, const Lauf& lauf);

// Evaluation and ranks only (the first part of GesamtAuswertung).
void Berechnen(TDM1& dm, int bewerbId, int unterbewerbId, const Lauf& lauf);

// The per-class files "GESAMT_" + class name + ".CSV" of the open, grouped
// list query in the export folder: Windows-1252, "," between quoted values.
void ExportFestGesamt(data::Dataset& liste, const QString& folder);

// The computed columns of the list rows: how many of S1..S50 are above 0,
// and "J" for a rank up to the class's positive EXPORT_ANZAHL.
int AnzSerien(data::Dataset& liste);
QString DruckKennung(data::Dataset& liste);

// A class name as part of a file name.
QString DateiTeil(const QString& klasse);

} // namespace festgesamt
