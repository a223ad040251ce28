#pragma once
// The honour targets of the open competition, of any kind: the data
// module's EHRENBEWERB rows, listed by name and edited on "Detail" (enabled
// only while a row is edited or inserted). The prize count is a festival's
// setting only.
#include "core/widgets/FrameStandardEdit.h"

class QLabel;
class TDBEdit;
class TDBLookupComboBox;
class TDBSpinEdit;
class TDBValueComboBox;

class TfrmFrameEhrenscheibenBewerbe : public TfrmFrameStandardEdit {
    Q_OBJECT
public:
    explicit TfrmFrameEhrenscheibenBewerbe(QWidget* parent = nullptr);

    void InitStatus(QStatusBar* StatusBar) override;
    void DBNavigatorBeforeAction(TNavigateBtn Button);
    void DBNavigatorClick(TNavigateBtn Button) override;
    // Summing three Teilers shows three per participant at once.
    void WertungChanged();

    TDBEdit* DBEditBEZEICHNUNG;
    TDBLookupComboBox* DBLookupComboBoxSCHEIBENTYP;
    TDBValueComboBox* DBComboBoxBAND;
    TDBValueComboBox* DBComboBoxSCHUSS_PRO_SCHEIBE;
    TDBValueComboBox* DBComboBoxTEILER_WERT_ART;
    TDBValueComboBox* DBComboBoxTEILER_SORTIERUNG;
    TDBSpinEdit* DBSpinEditTEILER_DEZIMALEN;
    TDBSpinEdit* DBSpinEditEHREN_ANZAHL_GESAMT;
    TDBEdit* DBEditFAKTOR_PISTOLE;
    QLabel* LabelANZAHL_PREISE;
    TDBSpinEdit* DBSpinEditANZAHL_PREISE;
    TDBEdit* DBEditBEZUGSTEILER;

private:
    void bind();
    bool editing() const;
    bool bound_ = false;
};
