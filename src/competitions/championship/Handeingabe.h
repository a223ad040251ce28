#pragma once
// Changes a result dialog makes to the result row it holds in edit state
// without a machine: series totals typed from a paper score sheet, and one
// shot inserted with the later shots moved up. The row is DURCHGANG for the
// championship kinds (1, 3, 12) and DURCHGANG2 for the league kinds (6, 7);
// nothing here posts it.
#include <QString>

#include <array>

namespace data {
class Dataset;
}

// The result row of the open competition's kind in the data module.
data::Dataset& HandErgebnisZeile();

// How many series a class of `schuss` shots can type: 1 below 15, 2 from 15,
// 3 from 30, 4 from 40, 5 from 50, 6 from 60.
int FreieSerien(int schuss);

// A series total typed as text: a number (the workstation's decimal sign)
// from 0 to GetMaxSerienSumme, both included.
bool SerieGueltig(const QString& text, bool zehntel, double* value = nullptr);
// "Der Wertebereich liegt zwischen 0 und 100,00" for the class's tenths flag.
QString WertebereichText(bool zehntel);

// What the hand-entry dialog writes, as typed. The texts go into the fields
// as they stand, so a text a field refuses raises its error.
struct HandSerien {
    std::array<QString, 7> serie;  // 1..6
    QString summe40, summe60;
    QString iz;                    // a whole number, 0 when none
    QString schlecker, schlecker2;
    std::array<QString, 11> anz;   // 1..10
};
// Series, totals (SUMME60 := SUMME40 below 60 shots), counts and Teilers
// into the row; every ring, x and y null, every Teiler 9999.9.
void SerienEintragen(data::Dataset& row, const HandSerien& werte, int schuss);

// The shot-insertion values read from their texts: Teiler, x and y 0 when
// empty and 9999.9 when no number; the position 0 when empty.
double EinfuegenWert(const QString& text);
// Inserts a shot at `position` of a class of `schuss` shots: shots schuss-1
// down to position move up one place (the last one is lost) and the position
// gets the new values. A position outside 1..60 or a ring that is no number
// is refused with data::DbError before the row changes.
void SchussEinfuegen(data::Dataset& row, int schuss, int position, const QString& ring, double teiler, double x,
                     double y);
