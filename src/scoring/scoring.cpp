/*
 * Registers, under each type number, a factory that builds a reader dialog for the owner passed to
 * it. Type 4 is added by RegisterScoring alone, so it is absent after a bare
 * RegisterSerialReaders.
 */
#include "scoring/scoring.h"

#include "core/mainwindow/readers.h"
#include "scoring/DisagImportDialog.h"
#include "scoring/Disag.h"
#include "scoring/Disag_Windows.h"
#include "scoring/ElektronischeAnlagen.h"
#include "scoring/MeytonImportDialog.h"
#include "scoring/RikaSag1.h"
#include "scoring/SamRika.h"

void RegisterSerialReaders() {
    // Types 0 and 1 share one dialog class; the factory captures nothing, so the dialog is not
    // told which of the two it serves.
    for (int typ : {0, 1}) RegisterReader(typ, [](QWidget* owner) { return new scoring::TfrmSamRika(owner); });
    RegisterReader(2, [](QWidget* owner) { return new scoring::TfrmRikaSag1(owner); });
    RegisterReader(3, [](QWidget* owner) { return new scoring::TfrmDisag_Windows(owner); });
}

void RegisterScoring() {
    RegisterElektronischeAnlagen();
    RegisterDisagImport();
    RegisterMeytonImport();
    RegisterSerialReaders();
    RegisterReader(4, [](QWidget* owner) { return new scoring::TfrmDisag(owner); });
}
