#pragma once
// The three table frames of a pistol competition's set-up, each on one
// dataset of the data module (whose standard filter holds the open
// competition): the events with their discipline, the classes of the event
// chosen on the tool bar, and the rounds that all events share (at most 60).
// "Detail" is enabled exactly while the frame's dataset is being edited or
// inserted; keys, defaults, the round entries after a round's post and the
// cascades are the data module's rules.
#include "core/widgets/FrameStandardEdit.h"

#include <QVariantMap>

class QLabel;
class QToolButton;
class TDBSearchComboBox;

// The disciplines: the code stored in ART and the text shown for it.
struct PistolenDisziplin {
    const char* code;
    const char* text;
};
extern const PistolenDisziplin kPistolenDisziplinen[6];

class TfrmFramePistolenBewerbe : public TfrmFrameStandardEdit {
    Q_OBJECT
public:
    explicit TfrmFramePistolenBewerbe(QWidget* parent = nullptr);

    // "Detail" disabled and shown; the events' filter remembered and switched on.
    void InitStatus(QStatusBar* StatusBar) override;
    // A pending edit posted (an error shown, the row cancelled); the filter as it was.
    void Exit() override;
    void DBNavigatorClick(TNavigateBtn Button) override;
    void DBNavigatorSTAMMDATENBeforeAction(TNavigateBtn Button);
    // An event without a name is named after the chosen discipline.
    void DBValueComboBoxARTChange();

    TDBValueComboBox* DBValueComboBoxART;
    TDBEdit* DBEditBEZEICHNUNG;

private:
    void bind();
    bool bound_ = false;
    QString filter_;
    QVariantMap filterParams_;
};

class TfrmFramePistolenKlassen : public TfrmFrameStandardEdit {
    Q_OBJECT
public:
    explicit TfrmFramePistolenKlassen(QWidget* parent = nullptr);

    // "Detail" disabled and shown; the navigator only when the competition has an event.
    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;
    void DBNavigatorClick(TNavigateBtn Button) override;
    void DBNavigatorSTAMMDATENBeforeAction(TNavigateBtn Button);
    // As the base, and never a navigator without an event.
    void PageControlSTAMMDATENChange() override;
    // The class-order editor for the current event.
    void ToolButtonSORTIERENClick();

    QLabel* LabelBEWERB;
    TDBSearchComboBox* ComboBoxBEWERB;
    QToolButton* ToolButtonSORTIEREN;
    TDBLookupComboBox* DBLookupComboBoxKLASSEN;
    TDBValueComboBox* DBComboBoxSCHUSS;

private:
    void bind();
    bool bound_ = false;
};

class TfrmFramePistolenRunden : public TfrmFrameStandardEdit {
    Q_OBJECT
public:
    explicit TfrmFramePistolenRunden(QWidget* parent = nullptr);

    // The base's showing, "Detail" disabled; the rounds' filter state remembered and switched on.
    void InitStatus(QStatusBar* StatusBar) override;
    // A pending edit posted; the filter state as it was.
    void Exit() override;
    // A 61st round is refused and its new row cancelled.
    void DBNavigatorClick(TNavigateBtn Button) override;
    void DBNavigatorSTAMMDATENBeforeAction(TNavigateBtn Button);

    TDBEdit* DBEditBEZEICHNUNG;
    TDBDateEdit* DBDateEditDATUM_VON;
    TDBDateEdit* DBDateEditDATUM_BIS;

private:
    void bind();
    bool bound_ = false;
    bool filtered_ = false;
};
