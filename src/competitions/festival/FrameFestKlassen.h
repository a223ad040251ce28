#pragma once
// The classes of the open festival's sub-competitions: the search list
// "   Bewerb:" makes a sub-competition current and the data module's
// FESTKLASSEN rows follow it. "Sortierreihenfolge ändern" numbers the order
// of the current sub-competition's classes while they are browsed. Without a
// sub-competition there is nothing to edit.
#include "core/widgets/FrameStandardEdit.h"

#include <memory>

class QToolButton;
class TDBEdit;
class TDBLookupComboBox;
class TDBSearchComboBox;
class TDBSpinEdit;
class TDBValueComboBox;

class TfrmFrameFestKlassen : public TfrmFrameStandardEdit {
    Q_OBJECT
public:
    explicit TfrmFrameFestKlassen(QWidget* parent = nullptr);
    ~TfrmFrameFestKlassen() override;

    // Showing: the detail page, disabled; the sub-competitions of the open
    // competition; no translation, no index kept.
    void InitStatus(QStatusBar* StatusBar) override;
    // Posts a pending class (shown and cancelled on an error).
    void Exit() override;

    void CheckFelder();
    void ToolButtonSORTIERENClick();
    void DBNavigatorBeforeAction(TNavigateBtn Button);
    void DBNavigatorClick(TNavigateBtn Button) override;

    TDBSearchComboBox* JvDBSearchComboBoxUNTERBEWERB;
    QToolButton* ToolButtonSORTIEREN;
    TDBLookupComboBox* DBLookupComboBoxKLASSEN;
    TDBEdit* DBEditZUSCHLAG;
    TDBValueComboBox* DBComboBoxZUSCHLAG_ART;
    TDBSpinEdit* DBSpinEditEXPORT_ANZAHL;
    TDBSpinEdit* DBSpinEditANZAHL_PREISE;

private:
    class StateWatch;
    void bind();
    bool editing() const;
    bool bound_ = false;
    std::unique_ptr<StateWatch> watch_;
};
