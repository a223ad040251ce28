#pragma once
// What the championship print frame's print button does: runs the chosen
// list with the frame's choices. Menus and button are locked meanwhile (the
// frame's lock callback) and a wait cursor shows; both are restored after
// the list, also when it fails, and the error is then shown.
#include <QString>

#include <functional>

class QProgressBar;
class QStatusBar;

namespace championship {

struct MeisterDruckAuftrag {
    int liste = 0;                 // 0 .. 7, the frame's radio group
    bool klassenGruppieren = true; // "Klassen gruppieren"
    int turnierklassenId = -1;     // class of list 1
    int mannschaftKlasseId = -1;   // class of the team lists ("Alle" = -1)
    int ehrenbewerbId = 0;         // honour target of list 4
    int sortierung = 0;            // sort of the participant list (6)
    QProgressBar* progress = nullptr;
    QStatusBar* status = nullptr;
    std::function<void(bool locked)> sperren; // menus and print button
};

// False when the list failed (its error has been shown then).
bool MeisterDrucken(const MeisterDruckAuftrag& auftrag);

// The choices of the print frames, each for :BEWERB_ID: the competition's
// classes (TURNIERKLASSEN_ID, BEZEICHNUNG "class discipline shots", by that
// text), with mitAlle "Alle" (-1) in front; the honour targets by id.
QString DruckKlassenSQL(bool mitAlle);
QString DruckEhrenbewerbeSQL();

// Any print frame's button: the list runs with menus and button locked and a
// wait cursor; both are restored afterwards, also when the list fails, and
// the error is then shown (false then).
bool DruckeGesperrt(const std::function<void(bool locked)>& sperren, const std::function<void()>& liste);

} // namespace championship
