#pragma once
// The settings of the open championship (kinds 1 and 3): the shared settings
// frame with the scoring, team, final, honour-target, Teiler and handicap
// settings, the rules that enable them and the points sum (display only).
#include "competitions/championship/FrameBewerbKonfiguration.h"

#include <functional>
#include <memory>

class QLineEdit;
class TDBCheckBox;
class TDBSpinEdit;

class TfrmFrameMeisterKonfiguration : public TfrmFrameBewerbKonfiguration {
    Q_OBJECT
public:
    explicit TfrmFrameMeisterKonfiguration(QWidget* parent = nullptr);
    ~TfrmFrameMeisterKonfiguration() override;

    // Showing as every settings frame, then the scoring-type and points rules.
    void InitStatus(QStatusBar* StatusBar) override;

    // "Anz. Serien" only for "Beste x Serien", which also shows the team list
    // disabled on "Standard" (without writing it).
    void DBValueComboBoxWERTUNGSARTChange();
    // The team counts only for "Standard" team scoring; then the main window's competition actions.
    void CheckWertungsart();
    // The points group only while "Ehrenscheiben Punktewertung" is ticked.
    void CheckPunkteWertung();
    // "Summe:" := Schützen x Schrittweite + Betrag (rounded), display only.
    void CalcPunkte();

    TDBValueComboBox* DBValueComboBoxWERTUNGSART;
    TDBValueComboBox* DBValueComboBoxANZAHL_BESTE_SERIEN;
    TDBValueComboBox* DBValueComboBoxMANNSCHAFTSWERTUNG;
    TDBSpinEdit* DBSpinEditMANN_ANZAHL_GEWERTET;
    TDBValueComboBox* DBValueComboBoxMANN_ANZAHL_WERTUNGSART;
    TDBValueComboBox* DBValueComboBoxFINALE2013;
    TDBCheckBox* DBCheckBoxSCHUSS_BILD;
    TDBCheckBox* DBCheckBoxSCHNITT_BEI_RUNDEN;
    TDBCheckBox* DBCheckBoxPUNKTEWERTUNG;
    QGroupBox* GroupBoxPUNKTE;
    TDBEdit* DBEditPUNKTE_TEXT;
    TDBEdit* DBEditPUNKTE_BETRAG;
    TDBEdit* DBEditPUNKTE_SCHUETZEN;
    TDBEdit* DBEditPUNKTE_SCHRITT;
    QLineEdit* EditSUMME;
    TDBEdit* DBEditFAKTOR_PISTOLE;
    TDBCheckBox* DBCheckBoxZUSCHLAG_EINZELWERTUNG;
    TDBCheckBox* DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG;
    TDBValueComboBox* DBValueComboBoxZUSCHLAG_ART;  // never shown
    TDBEdit* DBEditDISAG_EXPORT;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Bound(data::Dataset& bewerb) override;

private:
    class RowWatch;
    std::unique_ptr<RowWatch> watch_;
};
