/*
 * Ties the shared evaluation frame to its own result dialog: ErgebnisDialog builds a
 * TfrmVorderladerAuswertung on the stack, translates it and then runs it modally.
 */
#include "competitions/championship/FrameVorderladerAuswerten.h"

#include "competitions/championship/VorderladerAuswertung.h"
#include "core/translation.h"

TfrmFrameVorderladerAuswerten::TfrmFrameVorderladerAuswerten(QWidget* parent) : TfrmFrameAuswertenBasis(parent) {
    setObjectName(QStringLiteral("frmFrameVorderladerAuswerten"));
}

void TfrmFrameVorderladerAuswerten::ErgebnisDialog() {
    TfrmVorderladerAuswertung dlg(this);
    TranslateForm(&dlg);
    dlg.exec();
}
