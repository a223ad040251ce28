#pragma once
// The classes of a muzzle-loader competition: the data module's
// TURNIERKLASSEN rows of the open competition, named by their individual and
// team disciplines, on a target type; every new class has 10 shots, the age
// class "Männer" and the target type "Vorderlader".
#include "core/widgets/DBControls.h"
#include "core/widgets/FrameStandard.h"

class QTabWidget;
class QToolBar;
class QToolButton;

class TfrmFrameVorderladerKlassen : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameVorderladerKlassen(QWidget* parent = nullptr);

    QToolBar* ToolBar;
    TDBNavigator* DBNavigatorTURNIERKLASSEN;
    QToolButton* ToolButtonSORTIEREN;
    QTabWidget* PageControl;
    QWidget* TabSheetBEARBEITEN;
    QWidget* TabSheetUEBERSICHT;
    TDBEdit* DBEditDISZIPLIN;
    TDBLookupComboBox* DBLookupComboSCHEIBENTYP;
    TDBEdit* DBEditDISZIPLIN_MANNSCHAFT;
    TDBGrid* DBGridTURNIERKLASSEN;

    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;
    void DBNavigatorTURNIERKLASSENBeforeAction(TNavigateBtn Button);
    void DBNavigatorTURNIERKLASSENClick(TNavigateBtn Button);

private:
    void Bind();
    bool bound_ = false;
    TDataLink dsTurnierklassen_;
};
