#pragma once
// The settings of the open pistol competition (kind 13): the shared settings
// frame with the team, handicap, points, final and Teiler settings, and the
// page "Runden" with the dropped rounds and the average of the overall
// lists. Every editor writes the data module's BEWERB row, which stays in
// edit while the frame is shown and is posted when it is left.
#include "competitions/championship/FrameBewerbKonfiguration.h"

class TDBCheckBox;
class TDBSpinEdit;

class TfrmFramePistolenKonfiguration : public TfrmFrameBewerbKonfiguration {
    Q_OBJECT
public:
    explicit TfrmFramePistolenKonfiguration(QWidget* parent = nullptr);

    // Showing as every settings frame, with the page "Runden" enabled.
    void InitStatus(QStatusBar* StatusBar) override;
    // "Titel:" on "Allgemein", "Veranstalter:" on "Veranstalter", "Einzelwertung:" on "Runden".
    void PageControlChange() override;

    QWidget* TabSheetRUNDEN;
    TDBSpinEdit* DBSpinEditMANN_ANZAHL_GEWERTET;
    TDBValueComboBox* DBValueComboBoxMANN_ANZAHL_WERTUNGSART;
    TDBValueComboBox* DBValueComboBoxZUSCHLAG_ART;
    TDBCheckBox* DBCheckBoxSCHUSS_BILD;
    TDBCheckBox* DBCheckBoxPUNKTEWERTUNG;
    TDBValueComboBox* DBValueComboBoxFINALE2013;
    TDBEdit* DBEditFAKTOR_PISTOLE;
    TDBEdit* DBEditDISAG_EXPORT;
    TDBSpinEdit* DBSpinEditSTREICHER;
    TDBSpinEdit* DBSpinEditSTREICHER_MANNSCHAFT;
    TDBCheckBox* DBCheckBoxSCHNITT_BEI_RUNDEN;
    TDBValueComboBox* DBValueComboBoxSCHNITT_RUNDEN;
};
