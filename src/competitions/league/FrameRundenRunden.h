#pragma once
// The rounds of the open league (UNTERBEWERB, at most 60): a name and a
// period each, edited on "Detail" and listed on "Übersicht". The data module
// gives a new round its assignments and removes a deleted round's rows.
#include "core/widgets/FrameStandardEdit.h"

class TfrmFrameRundenRunden : public TfrmFrameStandardEdit {
    Q_OBJECT
public:
    explicit TfrmFrameRundenRunden(QWidget* parent = nullptr);

    static constexpr int kMaxRunden = 60;

    // Showing: "Detail" disabled, the rounds filtered to the open competition.
    void InitStatus(QStatusBar* StatusBar) override;
    // Posts a pending round and gives the rounds their filter state back.
    void Exit() override;
    void DBNavigatorClick(TNavigateBtn Button) override;

    TDBEdit* DBEditBEZEICHNUNG;
    TDBDateEdit* DBDateEditDATUM_VON;
    TDBDateEdit* DBDateEditDATUM_BIS;

private:
    void bind();
    bool bound_ = false;
    bool filtered_ = false; // the rounds' filter state before showing
    bool shown_ = false;
};
