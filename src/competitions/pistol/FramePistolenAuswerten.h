#pragma once
// The first page of an open pistol competition: the event and the round
// chosen above the shared participant list, which shows the event's
// participants with their first target in the round. "Serien auswerten"
// finds the round entry of the typed numbers, makes the participant's result
// row of the event and round current (an empty one is stored when there is
// none) and opens the result dialog on it.
#include "competitions/championship/FrameAuswertenBasis.h"

class QComboBox;

class TfrmFramePistolenAuswerten : public TfrmFrameAuswertenBasis {
    Q_OBJECT
public:
    explicit TfrmFramePistolenAuswerten(QWidget* parent = nullptr);

    // The selectors filled for the competition, then the base's showing.
    void InitStatus(QStatusBar* StatusBar) override;

    int Pistolenbewerb() const;
    int Runde() const;

    QComboBox* ComboBoxBEWERB;
    QComboBox* ComboBoxRUNDE;

protected:
    std::unique_ptr<data::Dataset> ListeOeffnen() override;
    QList<data::Dataset*> ErgebnisTabellen() override;
    bool Suchen() override;
    void ErgebnisDialog() override;
};
