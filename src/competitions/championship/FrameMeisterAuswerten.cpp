/*
 * Adds the honour-target and electronic-scoring buttons to the shared participant list and
 * supplies its result dialog, which runs modally and is destroyed when ErgebnisDialog returns.
 */
#include "competitions/championship/FrameMeisterAuswerten.h"

#include "competitions/championship/MeisterAuswerten.h"
#include "core/widgets/TranslateForm.h"

#include <memory>

TfrmFrameMeisterAuswerten::TfrmFrameMeisterAuswerten(QWidget* parent) : TfrmFrameAuswertenBasis(parent) {
    setObjectName(QStringLiteral("frmFrameMeisterAuswerten"));
    EhrenUndAnlagen();
}

void TfrmFrameMeisterAuswerten::ErgebnisDialog() {
    std::unique_ptr<TfrmMeisterAuswerten> dlg(new TfrmMeisterAuswerten(this));
    frmMeisterAuswerten = dlg.get();
    TranslateForm(dlg.get());
    dlg->exec();
}
