#pragma once
// The teams of a pistol competition: the data module's PISTOLENMANNSCHAFT
// rows of the event chosen on the tool bar, and for the chosen round the
// team's members and the event's participants without a team in that round
// (their round entries carry the team). The chosen round is the data
// module's current round; the one chosen last is kept for the whole run.
#include "core/widgets/FrameStandardEdit.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TDBSearchComboBox;

class TfrmFramePistolenMannschaft : public TfrmFrameStandardEdit {
    Q_OBJECT
public:
    explicit TfrmFramePistolenMannschaft(QWidget* parent = nullptr);
    ~TfrmFramePistolenMannschaft() override;

    void InitStatus(QStatusBar* StatusBar) override;
    // A pending team posted (an error shown, the row cancelled); the member
    // queries closed; the round remembered.
    void Exit() override;
    void DBNavigatorClick(TNavigateBtn Button) override;
    void DBNavigatorSTAMMDATENBeforeAction(TNavigateBtn Button);
    void PageControlSTAMMDATENChange() override;
    void DBGridSTAMMDATENDblClick() override;

    // The teams of the chosen event; both member grids reloaded.
    void BewerbChange();
    void RundeChange();
    void ButtonZUORDNENClick();
    void ButtonENTFERNENClick();
    void ToolButtonZURUECKSETZENClick();
    // Both member grids for the current team, event and round.
    void RefreshMitglieder();
    // The enabled states of the panel, the two buttons and the round selector.
    void EditMode();

    // The chosen round's id; 0 without one.
    int Runde() const;
    int Pistolenbewerb() const;

    QLabel* LabelBEWERB;
    TDBSearchComboBox* ComboBoxBEWERB;
    QLabel* LabelRUNDE;
    TDBSearchComboBox* ComboBoxRUNDE; // moves the data module's current round
    QToolButton* ToolButtonZURUECKSETZEN;
    QWidget* PanelMANNSCHAFT;
    TDBEdit* DBEditBEZEICHNUNG;
    TDBLookupComboBox* DBLookupComboBoxKLASSE;
    QGroupBox* GroupBoxMITGLIEDER;
    QGroupBox* GroupBoxNICHT_ZUGEORDNET;
    TDBGrid* DBGridMITGLIEDER;
    TDBGrid* DBGridNICHT_ZUGEORDNET;
    QPushButton* ButtonZUORDNEN;
    QPushButton* ButtonENTFERNEN;
    data::Dataset* QMitglieder() const { return mitglieder_.get(); }
    data::Dataset* QNichtZugeordnet() const { return frei_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind();
    void fillRunden();
    void labelColumns();
    int bewerbId() const;
    int mannschaftId() const;
    bool bound_ = false;
    std::unique_ptr<data::Dataset> mitglieder_;
    std::unique_ptr<data::Dataset> frei_;
};
