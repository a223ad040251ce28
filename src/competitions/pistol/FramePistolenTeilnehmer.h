#pragma once
// The participants of a pistol competition: the data module's TEILNEHMER
// rows of the open competition, edited on "Bearbeiten" between the
// navigator's Insert or Edit and its next button, with the participant's
// event entries below (added, deleted and changed through the entry dialogs,
// each in one transaction); "Übersicht" lists the participants, "Runden" his
// round entries with their target numbers.
#include "core/widgets/DBControls.h"
#include "core/widgets/FrameStandard.h"

#include <memory>

class QGroupBox;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;

class TfrmFramePistolenTeilnehmer : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFramePistolenTeilnehmer(QWidget* parent = nullptr);
    ~TfrmFramePistolenTeilnehmer() override;

    void InitStatus(QStatusBar* StatusBar) override;
    // Posts a pending participant (an error shown, the row cancelled).
    void Exit() override;

    void DBNavigatorTEILNEHMERBeforeAction(TNavigateBtn Button);
    void DBNavigatorTEILNEHMERClick(TNavigateBtn Button);
    void PageControlChange();
    void ToolButtonSUCHENClick();
    void ToolButtonTEILNEHMERLISTEClick();
    void ToolButtonSCHUETZE_WAEHLENClick();
    void ToolButtonSCHUETZE_BEARBEITENClick();
    void ButtonBEWERB_HINZUFUEGENClick();
    void ButtonBEWERB_LOESCHENClick();
    void ButtonKLASSE_WECHSELNClick();
    void DBGridRUNDENDblClick();
    // The entry grid and the round grid for the current participant.
    void RefreshGrids();

    QToolBar* ToolBar;
    TDBNavigator* DBNavigatorTEILNEHMER;
    QToolButton* ToolButtonSUCHEN;
    QToolButton* ToolButtonTEILNEHMERLISTE;
    QToolButton* ToolButtonSCHUETZE_WAEHLEN;
    QToolButton* ToolButtonSCHUETZE_BEARBEITEN;
    QTabWidget* PageControl;
    QWidget* TabSheetBEARBEITEN;
    QWidget* TabSheetUEBERSICHT;
    QWidget* TabSheetRUNDEN;
    QWidget* PanelTEILNEHMER;
    TDBEdit* DBEditSCHUETZEN_NR;
    TDBLookupComboBox* DBLookupComboVEREIN;
    TDBEdit* DBEditZUSCHLAG;
    QGroupBox* GroupBoxBEWERBE;
    QPushButton* ButtonBEWERB_HINZUFUEGEN;
    QPushButton* ButtonBEWERB_LOESCHEN;
    QPushButton* ButtonKLASSE_WECHSELN;
    TDBGrid* DBGridBEWERBE;
    TDBGrid* DBGridTEILNEHMER;
    TDBGrid* DBGridRUNDEN;
    data::Dataset* QBewerbe() const { return bewerbe_.get(); }
    data::Dataset* QRunden() const { return runden_.get(); }

private:
    void bind();
    void setButtons();
    int bewerbId() const;
    int teilnehmerId() const;
    bool bound_ = false;
    std::unique_ptr<data::Dataset> bewerbe_;
    std::unique_ptr<data::Dataset> runden_;
};
