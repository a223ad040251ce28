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

    // "Ehrenscheiben auswerten": for the participant of the typed shooter
    // number; the focus goes back to the shooter number either way.
    void BitBtnEHRENSCHEIBENClick();
    void BitBtnELEKTRONISCHEClick();

    QPushButton* BitBtnEHRENSCHEIBEN;
    QPushButton* BitBtnELEKTRONISCHE;

protected:
    // The dialog (global frmMeisterAuswerten while it is shown), owned by the
    // frame, translated, modal, freed afterwards.
    void ErgebnisDialog() override;
};
