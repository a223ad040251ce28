#include "scoring/scoring.h"

#include "core/readers.h"
#include "scoring/DisagImportDialog.h"
#include "scoring/Disag.h"
#include "scoring/ElektronischeAnlagen.h"
#include "scoring/RikaSag1.h"
#include "scoring/SamRika.h"

void RegisterScoring() {
    RegisterElektronischeAnlagen();
    RegisterDisagImport();
    for (int typ : {0, 1}) RegisterReader(typ, [](QWidget* owner) { return new scoring::TfrmSamRika(owner); });
    RegisterReader(2, [](QWidget* owner) { return new scoring::TfrmRikaSag1(owner); });
    RegisterReader(4, [](QWidget* owner) { return new scoring::TfrmDisag(owner); });
}
