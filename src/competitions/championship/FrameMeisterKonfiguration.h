#pragma once
// The settings of the open championship (kinds 1 and 3): every control bound
// to the data module's BEWERB row, which is in edit from showing until the
// frame is left (leaving posts it; an error is shown and the changes
// cancelled). The frame adds the rules that enable controls, the points sum
// (display only) and the logo picker.
#include "core/FrameStandard.h"

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TDBCheckBox;
class TDBDateEdit;
class TDBEdit;
class TDBSpinEdit;
class TDBValueComboBox;

class TfrmFrameMeisterKonfiguration : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameMeisterKonfiguration(QWidget* parent = nullptr);
    ~TfrmFrameMeisterKonfiguration() override;

    // Showing: the row into edit, the logo, "Allgemein", the scoring-type and points rules.
    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;

    // "Anz. Serien" only for "Beste x Serien", which also shows the team list
    // disabled on "Standard" (without writing it).
    void DBValueComboBoxWERTUNGSARTChange();
    // The team counts only for "Standard" team scoring; then the main window's competition actions.
    void CheckWertungsart();
    // The points group only while "Ehrenscheiben Punktewertung" is ticked.
    void CheckPunkteWertung();
    // "Summe:" := Schützen x Schrittweite + Betrag (rounded), display only.
    void CalcPunkte();
    void ButtonLOGOClick();
    void LoadLogo();
    void PageControlChange();

    QTabWidget* PageControl;
    QWidget* TabSheetALLGEMEIN;
    QWidget* TabSheetVERANSTALTER;
    TDBEdit* DBEditBEZEICHNUNG;
    TDBDateEdit* DBDateEditDATUM_VON;
    TDBDateEdit* DBDateEditDATUM_BIS;
    TDBValueComboBox* DBValueComboBoxWERTUNGSART;
    TDBValueComboBox* DBValueComboBoxANZAHL_BESTE_SERIEN;
    TDBValueComboBox* DBValueComboBoxMANNSCHAFTSWERTUNG;
    TDBValueComboBox* DBValueComboBoxMANN_EINTEILUNG;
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
    TDBEdit* DBEditVERANSTALTER;
    TDBEdit* DBEditLOGO;
    QLabel* ImageLOGO;
    QToolButton* ButtonLOGO;

    // The picture file dialog; replaceable for tests. Returns the chosen file or an empty text.
    std::function<QString(QWidget* parent, const QString& current, const QString& filter)> ChooseFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RowWatch;
    void bind();
    std::unique_ptr<RowWatch> watch_;
    bool bound_ = false;
};
