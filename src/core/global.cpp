/*
 * Holds the shared read-out state; the reset blanks shots 1 to 120 and no others.
 */
#include "core/global.h"

SchussArray schuesse;
bool DoSenden = true;
bool VonMaschine = false;
bool zehntel = false;
int akt_runde = 0;
unsigned char Disag_Scheibe = 0;
unsigned char Disag_Typ = 0;

void InitSchussDaten(SchussArray& buffer) {
    for (int n = 1; n <= 120; ++n) buffer[n] = schuss{};
}
