#pragma once
// The participants of a championship (kinds 1 and 3): the data module's
// TEILNEHMER rows of the open competition, edited on "Bearbeiten" between
// the navigator's Insert or Edit and its next button, listed on
// "Übersicht"; the shooter is chosen with the shooter chooser, his target
// numbers follow from the first one and his class, and the empty score
// sheets and the participant list are printed from here.
#include "core/widgets/DBControls.h"
#include "core/widgets/FrameStandard.h"

#include <memory>

class QLabel;

class QGroupBox;
class QTabWidget;
class QToolBar;
class QToolButton;

// The last target of a participant whose first target is von: one target
// per card (or per strip of band cards) that the class's shots need; bisAlt
// when the class has no cards per strip.
int ScheibeBis(int von, int schuss, int schussProScheibe, int band, int bisAlt);

// The shooter chooser for the participant row being edited or inserted: the
// chosen shooter, and his club when the participant has none yet. Errors are
// shown.
void TeilnehmerSchuetzeWaehlen(QWidget* owner, data::Dataset& teilnehmer, int bewerbId);
// The shooter editor for the edited participant's shooter; after a change
// the row is posted, read again and put back into edit. Errors are shown.
void TeilnehmerSchuetzeBearbeiten(QWidget* owner, data::Dataset& teilnehmer);

class TfrmFrameMeisterTeilnehmer : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameMeisterTeilnehmer(QWidget* parent = nullptr);
    ~TfrmFrameMeisterTeilnehmer() override;

    QToolBar* ToolBar;
    TDBNavigator* DBNavigatorTEILNEHMER;
    QToolButton* ToolButtonSUCHEN;
    QToolButton* ToolButtonLEERBLATT;
    QToolButton* ToolButtonLEERBLATT_SERIENDRUCK;
    QToolButton* ToolButtonTEILNEHMERLISTE;
    QToolButton* ToolButtonSCHUETZE_WAEHLEN;
    QToolButton* ToolButtonSCHUETZE_BEARBEITEN;
    QTabWidget* PageControl;
    QWidget* TabSheetBEARBEITEN;
    QWidget* TabSheetUEBERSICHT;
    TDBEdit* DBEditSCHUETZEN_NR;
    TDBEdit* DBEditZUNAME;
    TDBEdit* DBEditVORNAME;
    TDBLookupComboBox* DBLookupComboTURNIERKLASSEN;
    TDBLookupComboBox* DBLookupComboMANNSCHAFT;
    TDBLookupComboBox* DBLookupComboVEREIN;
    TDBEdit* DBEditZUSCHLAG;
    TDBEdit* DBEditSCHEIBE_VON;
    TDBEdit* DBEditSCHEIBE_BIS;
    TDBValueComboBox* DBComboBoxVERGLEICHSKAMPF;
    QGroupBox* GroupBoxFINALE;
    TDBCheckBox* DBCheckBoxFINALE;
    TDBGrid* DBGridTEILNEHMER;
    data::Dataset* QTurnierklassen() const { return klassen_.get(); }
    data::Dataset* QMannschaft() const { return mannschaft_.get(); }

    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;

    void DBNavigatorTEILNEHMERBeforeAction(TNavigateBtn Button);
    void DBNavigatorTEILNEHMERClick(TNavigateBtn Button);
    void DBEditSCHEIBE_VONChange();
    void ToolButtonSUCHENClick();
    void ToolButtonTEILNEHMERLISTEClick();
    void ToolButtonSCHUETZE_WAEHLENClick();
    void ToolButtonSCHUETZE_BEARBEITENClick();

protected:
    // Meister: the championship's participants. Vorderlader: classes and
    // teams named by their discipline, no empty sheets, no final group, no
    // team comparison. Runden: the league's, whose team and target numbers
    // belong to each round: no team, targets, identity card, team comparison
    // or empty sheets here, the final group shown but never editable.
    enum class Art { Meister, Vorderlader, Runden };
    TfrmFrameMeisterTeilnehmer(Art art, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The states that follow the participant's: pages, shooter and list buttons.
    virtual void SetButtons();
    bool IsBound() const { return bound_; }

private:
    Art art_ = Art::Meister;
    bool vorderlader_ = false;
    void Bind();
    bool bound_ = false;
    TDataLink dsTeilnehmer_;
    std::unique_ptr<data::Dataset> klassen_;
    std::unique_ptr<data::Dataset> mannschaft_;
};

// The participants of a muzzle-loader competition (kind 12).
class TfrmFrameVorderladerTeilnehmer : public TfrmFrameMeisterTeilnehmer {
    Q_OBJECT
public:
    explicit TfrmFrameVorderladerTeilnehmer(QWidget* parent = nullptr);
};
