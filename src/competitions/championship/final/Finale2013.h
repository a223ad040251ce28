#pragma once
// Storing and ranking the 24-shot elimination final of a class (FINALE2013
// rows; the steps are in Finale2013Steps.h). A read-out of a step holds
// shots-each shots per shooter, the shooters one after the other in
// stand-number order; who shoots follows the ranks, which are recomputed
// from the stored shots before and after the shots are stored.
#include <QString>

struct FinaleKlasse;
struct SchussArray;
class TDM1;
namespace data {
class Connection;
}

namespace finale2013 {

// Every finalist of the class has a stand number (rowsShown: the finalist
// rows the frame shows).
bool StandNummernOK(data::Connection& connection, int bewerbId, int klasseId, int rowsShown);

// The shoot-off column the ranks of the step are broken by ("ST12" ...
// "ST24"); empty where TOTAL alone orders.
QString RangStechSpalte(int step);
// VORRUNDE (shots 1-12) and TOTAL (1-24) of the class's rows from their
// shots, then RANG 1, 2, ... by TOTAL and the step's shoot-off column, both
// descending; never shared.
void CalcRang(data::Connection& connection, int bewerbId, int klasseId, int step);

// The rings of shots 1..count of the buffer added up.
double ReadOutRings(const SchussArray& buffer, int count);

// The columns a shot fills: the step's ring column for shot j (1..shots
// each) of a shooter ("V_R13", "ST12"), with the x, y and Teiler columns of
// the same shot; empty ring for a step that fills none.
struct ShotColumns {
    QString ring, x, y, teiler;
};
ShotColumns ColumnsOf(int step, int j);

// Stores a read-out of the step: ranks the class, takes the shooters (ranks
// 1..shooters; in a shoot-off only those whose TOTAL is the lowest among
// them) in stand-number order and gives each shots-each shots of the buffer
// in turn, ring and Teiler to one decimal; from the machine one shot-log row
// per shot. Ranks again. All of it or nothing.
void Lesen(TDM1& dm, int bewerbId, const FinaleKlasse& klasse, int klasseId, int shotsEach, int shooters, int step,
           const SchussArray& buffer, bool vonMaschine);

} // namespace finale2013
