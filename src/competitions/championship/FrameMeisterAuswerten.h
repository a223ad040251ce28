#pragma once
// The result page of the championship kinds (1 and 3): the shared
// participant list (FrameAuswertenBasis.h) whose "Serien auswerten" opens the
// championship result dialog, plus the capture of the honour targets and the
// electronic scoring systems.
#include "competitions/championship/FrameAuswertenBasis.h"

class TfrmFrameMeisterAuswerten : public TfrmFrameAuswertenBasis {
    Q_OBJECT
public:
    explicit TfrmFrameMeisterAuswerten(QWidget* parent = nullptr);

protected:
    // The dialog (global frmMeisterAuswerten while it is shown), owned by the
    // frame, translated, modal, freed afterwards.
    void ErgebnisDialog() override;
};
