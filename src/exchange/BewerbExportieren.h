#pragma once
// The dialog "Bewerb exportiern": the competition that is current in the
// data module's competition table goes into a transfer file of the chosen
// name (BewerbExport.h). The file name edit starts with the last name used
// (EXPORT_PFAD) and is stored there again however the dialog closes.
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

class TfrmBewerbExportieren : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBewerbExportieren(QWidget* parent = nullptr);

    QLabel* DBTextBEZEICHNUNG;
    QLineEdit* EditPFAD;
    QToolButton* ButtonPFAD;
    QProgressBar* ProgressBar;
    QListWidget* ListBoxSTATUS;
    QPushButton* BitBtnEXPORT;
    QPushButton* BitBtnABBRUCH;

    void FormShow();
    void FormClose();
    void BitBtnEXPORTClick();
    void BitBtnABBRUCHClick() { reject(); }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    // True when the file was written.
    bool DoExport();
    void Status(const QString& text);
    void Buttons(bool on);
    void choosePath();

    bool shown_ = false;
};

// Registers "BewerbExportieren" with the launchers.
void RegisterBewerbExportieren();
