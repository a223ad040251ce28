/*
 * Adds only the result dialog to the shared participant list: ErgebnisDialog builds it, translates
 * it before it is shown and waits until it closes.
 */
#include "competitions/championship/muzzleloader/FrameVorderladerAuswerten.h"

#include "competitions/championship/muzzleloader/VorderladerAuswertung.h"
#include "core/widgets/TranslateForm.h"

TfrmFrameVorderladerAuswerten::TfrmFrameVorderladerAuswerten(QWidget* parent) : TfrmFrameAuswertenBasis(parent) {
    setObjectName(QStringLiteral("frmFrameVorderladerAuswerten"));
}

void TfrmFrameVorderladerAuswerten::ErgebnisDialog() {
    TfrmVorderladerAuswertung dlg(this);
    TranslateForm(&dlg);
    dlg.exec();
}
