#pragma once
// The steps of the 24-shot elimination final, worked out from the stored
// shots of a class every time they are needed (FINALE2013 rows).
//
// Steps: 1-3 the first 12 shots (5, 5, 2 each), 5, 7, ..., 15 the two-shot
// stages after which one finalist drops out, 4, 6, ..., 16 the one-shot
// shoot-off of the stage that ended with 12, 14, ..., 24 shots, 17 the end.
// A shoot-off step repeats while the last two places stay level.
#include <QString>

namespace data {
class Connection;
}

namespace finale2013 {

// The caption of the step label, untranslated ("VORRUNDE_1" ... "FERTIG"; 0 and others: empty).
QString StepCaption(int step);
// Shots each finalist fires in the step: 5 for 1 and 2, 2 for the odd steps
// 3-15, 1 for the shoot-offs 4-16, 0 otherwise.
int ShotsEach(int step);
// The stage a shoot-off belongs to and the step a running stage follows.
int CalcStepAlt(int step);
// Shooters of the step for a class of `finalists` rows: at most 8, one fewer
// after every stage from 12 shots on (a smaller class skips the first
// eliminations), 0 for step 17.
int CalcSchuetzen(int finalists, int step);
// The next step of the class (1 to 17) from its stored shots. The tie test
// orders the first N rows by the running sum of shots 1..k, then by the
// stage's shoot-off column, and compares the running sums (with the
// shoot-off shot) of the last two places.
int CalculateStep(data::Connection& connection, int bewerbId, int klasseId);

// The SQL sum of the ring columns V_R<from> .. V_R<to> of a row, empty values counting 0.
QString RingSumSql(int from, int to);

} // namespace finale2013
