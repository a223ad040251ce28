#pragma once
// The dialog "Bewerb exportiern": the competition that is current in the
// data module's competition table goes into a transfer file of the chosen
// name (BewerbExport.h).
#include "exchange/TransferDialog.h"

class QLabel;

class TfrmBewerbExportieren : public TfrmTransferDialog {
    Q_OBJECT
public:
    explicit TfrmBewerbExportieren(QWidget* parent = nullptr);

    QLabel* DBTextBEZEICHNUNG;
    QPushButton* BitBtnEXPORT;

    void FormShow() override;
    void BitBtnEXPORTClick();

private:
    // True when the file was written.
    bool DoExport();
};

// Registers "BewerbExportieren" with the launchers.
void RegisterBewerbExportieren();
