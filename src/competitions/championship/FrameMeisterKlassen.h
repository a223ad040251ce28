#pragma once
// The classes of the open championship (kinds 1 and 3): the data module's
// TURNIERKLASSEN rows, edited on "Bearbeiten" (enabled only while the row is
// edited or inserted) and listed on "Übersicht"; a new class belongs to the
// open competition, without final and with 0 finalists, its other settings
// taken over from the class that was current. "Sortierreihenfolge ändern"
// opens the class-order editor while the classes are browsed.
#include "core/widgets/FrameStandard.h"

#include <memory>

class QTabWidget;
class QToolBar;
class QToolButton;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDBNavigator;
class TDBValueComboBox;
enum class TNavigateBtn;

class TfrmFrameMeisterKlassen : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameMeisterKlassen(QWidget* parent = nullptr);
    ~TfrmFrameMeisterKlassen() override;

    // Showing: no translation, no status bar.
    void InitStatus(QStatusBar* StatusBar) override;
    // Posts a pending class row (shown and cancelled on an error).
    void Exit() override;

    void PageControlChange();
    void ToolButtonSORTIERENClick();
    void DBGridSTAMMDATENDblClick();
    void DBNavigatorTURNIERKLASSENBeforeAction(TNavigateBtn Button);
    void DBNavigatorTURNIERKLASSENClick(TNavigateBtn Button);
    void dsTurnierklassenStateChange();

    QToolBar* ToolBar1;
    TDBNavigator* DBNavigatorTURNIERKLASSEN;
    QToolButton* ToolButtonSORTIEREN;
    QTabWidget* PageControl;
    QWidget* TabSheetBEARBEITEN;
    QWidget* TabSheetUEBERSICHT;
    TDBLookupComboBox* DBLookupComboBoxKLASSEN;
    TDBEdit* DBEditDISZIPLIN;
    TDBLookupComboBox* DBLookupComboBoxSCHEIBENTYP;
    TDBValueComboBox* DBComboBoxBAND;
    TDBValueComboBox* DBComboBoxSCHUSS;
    TDBValueComboBox* DBComboBoxSCHUSS_PRO_SCHEIBE;
    TDBValueComboBox* DBComboBoxSERIENGROESSE;  // never shown
    TDBCheckBox* DBCheckBoxFINALE;
    TDBEdit* DBEditANZAHL_IM_FINALE;
    TDBCheckBox* DBCheckBoxZEHNTEL;
    TDBCheckBox* DBCheckBoxTEILERWERTUNG;
    TDBEdit* DBEditZUSCHLAG;
    TDBValueComboBox* DBComboBoxZUSCHLAG_ART;
    TDBGrid* DBGridSTAMMDATEN;

private:
    class StateWatch;
    void bind();
    bool editing() const;
    bool bound_ = false;
    std::unique_ptr<StateWatch> watch_;
};
