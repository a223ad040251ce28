#include "scoring/scoring.h"

#include "scoring/DisagImportDialog.h"
#include "scoring/ElektronischeAnlagen.h"

void RegisterScoring() {
    RegisterElektronischeAnlagen();
    RegisterDisagImport();
}
