#pragma once
// The settings of the open festival (kind 10): the shared settings frame with
// the festival's team rules, handicap type, list switches, the first series
// number and the last shooter sent to the scoring system.
#include "competitions/championship/FrameBewerbKonfiguration.h"

class TDBCheckBox;
class TDBSpinEdit;

class TfrmFrameFestKonfiguration : public TfrmFrameBewerbKonfiguration {
    Q_OBJECT
public:
    explicit TfrmFrameFestKonfiguration(QWidget* parent = nullptr);

    TDBSpinEdit* DBSpinEditMANN_ANZAHL_GEWERTET;
    TDBValueComboBox* DBValueComboBoxMANN_ANZAHL_WERTUNGSART;
    TDBSpinEdit* DBSpinEditMANN_SERIEN_GEWERTET;
    TDBValueComboBox* DBValueComboBoxMANN_SERIEN_WERTUNGSART;
    TDBValueComboBox* DBValueComboBoxZUSCHLAG_ART;
    TDBCheckBox* DBCheckBoxFEST_DECK;
    TDBCheckBox* DBCheckBoxSCHUSS_BILD;
    TDBCheckBox* DBCheckBoxFEST_TOTAL_ANZEIGEN;
    TDBEdit* DBEditSTART_SERIENNR;
    TDBEdit* DBEditDISAG_EXPORT;
};
