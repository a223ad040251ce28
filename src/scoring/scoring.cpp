#include "scoring/scoring.h"

#include "scoring/ElektronischeAnlagen.h"

void RegisterScoring() {
    RegisterElektronischeAnlagen();
}
