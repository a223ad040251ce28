#pragma once
// The sub-competitions of the open festival: the data module's UNTERBEWERB
// rows, listed on "Übersicht" and edited on "Detail" (enabled only while the
// row is edited or inserted). The scoring rule decides which fields apply:
// the prize blocks only for prize shooting ("5"), the tenths box never for
// time shooting ("6", always in tenths), and a championship ("3") is one
// series, so its series counts are 1 and locked.
#include "core/widgets/FrameStandardEdit.h"

#include <memory>

class QGroupBox;
class TDBCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBSpinEdit;
class TDBValueComboBox;

class TfrmFrameFestBewerbe : public TfrmFrameStandardEdit {
    Q_OBJECT
public:
    explicit TfrmFrameFestBewerbe(QWidget* parent = nullptr);
    ~TfrmFrameFestBewerbe() override;

    // Showing: the detail page, disabled; no translation, no index kept.
    void InitStatus(QStatusBar* StatusBar) override;
    // Posts a pending sub-competition (shown and cancelled on an error).
    void Exit() override;

    // The enabling rules of the detail page by the row's scoring rule.
    void CheckFelder();
    void DBNavigatorBeforeAction(TNavigateBtn Button);
    void DBNavigatorClick(TNavigateBtn Button) override;

    TDBEdit* DBEditBEZEICHNUNG;
    TDBLookupComboBox* DBLookupComboBoxSCHEIBENTYP;
    TDBValueComboBox* DBComboBoxBAND;
    TDBValueComboBox* DBComboBoxSCHUSS_PRO_SERIE;
    TDBValueComboBox* DBComboBoxSCHUSS_PRO_SCHEIBE;
    TDBValueComboBox* DBComboBoxWERTUNGS_ART;
    TDBEdit* DBEditSERIEN_GEWERTET;
    TDBEdit* DBEditSERIEN_ERLAUBT;
    TDBEdit* DBEditMIN_SERIEN;
    TDBEdit* DBEditZEILEN_GEDRUCKT;
    TDBCheckBox* DBCheckBoxZEHNTEL;
    QGroupBox* GroupBoxPREIS;
    TDBSpinEdit* DBSpinEditANZ[4];
    TDBSpinEdit* DBSpinEditVON[4];
    TDBSpinEdit* DBSpinEditBIS[4];

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class StateWatch;
    void bind();
    bool editing() const;
    bool bound_ = false;
    bool checking_ = false;
    std::unique_ptr<StateWatch> watch_;
};
