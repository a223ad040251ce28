#include "scoring/scoring.h"

#include "core/readers.h"
#include "scoring/ElektronischeAnlagen.h"
#include "scoring/SamRika.h"

void RegisterScoring() {
    RegisterElektronischeAnlagen();
    for (int typ : {0, 1}) RegisterReader(typ, [](QWidget* owner) { return new scoring::TfrmSamRika(owner); });
}
