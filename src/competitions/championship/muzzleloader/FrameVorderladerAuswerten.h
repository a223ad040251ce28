#pragma once
// The result page of the muzzle-loader kind (12), its default view: the
// shared participant list (FrameAuswertenBasis.h) whose "Serien auswerten"
// opens the muzzle-loader result dialog for the participant found.
#include "competitions/championship/FrameAuswertenBasis.h"

class TfrmFrameVorderladerAuswerten : public TfrmFrameAuswertenBasis {
    Q_OBJECT
public:
    explicit TfrmFrameVorderladerAuswerten(QWidget* parent = nullptr);

protected:
    // The dialog, translated, modal, freed afterwards.
    void ErgebnisDialog() override;
};
