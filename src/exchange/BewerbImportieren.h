#pragma once
// The dialog "Bewerb Importieren": a transfer file into the main database
// (BewerbImport.h), all of it in one transaction of the data module; and the
// small choice of the sub-competition that an update of a league or pistol
// competition takes from the file.
#include "exchange/TransferDialog.h"

class QComboBox;

class TfrmBewerbImportieren : public TfrmTransferDialog {
    Q_OBJECT
public:
    explicit TfrmBewerbImportieren(QWidget* parent = nullptr);

    QPushButton* BitBtnIMPORT;
    QString bewerb_bezeichnung;

    void BitBtnIMPORTClick();

    // The UNTERBEWERB_ID the user chose for the competition (0 for none);
    // tests may answer in its place.
    std::function<int(int bewerbId)> GetUnterbewerb;
};

class TfrmGetUnterbewerbDialog : public QDialog {
    Q_OBJECT
public:
    TfrmGetUnterbewerbDialog(int bewerbId, QWidget* parent = nullptr);
    QComboBox* ComboBoxUNTERBEWERB;
    // Shows the dialog; the chosen entry's UNTERBEWERB_ID however it closes,
    // 0 when the competition has none.
    int ShowModalParam();

private:
    QList<int> ids_;
};

// Registers "BewerbImportieren" with the launchers.
void RegisterBewerbImportieren();
