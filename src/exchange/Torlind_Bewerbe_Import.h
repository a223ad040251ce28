#pragma once
// The dialog "Bewerbe aus Torlind importieren": open a Torlind database, list
// its competitions not taken over yet, import the selected ones in one
// transaction (TorlindImport.h).
#include "exchange/TorlindImport.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;

class TfrmTorlind_Bewerbe_Import : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTorlind_Bewerbe_Import(QWidget* parent = nullptr);

    QLineEdit* EditDATENBANK;
    QPushButton* ButtonOPEN;
    QPushButton* ButtonCLOSE;
    QTableWidget* DBGridBEWERBE;
    QListWidget* ListBoxSTATUS;
    QProgressBar* ProgressBar;
    QPushButton* ButtonIMPORT;
    QPushButton* ButtonABBRUCH;
    QStatusBar* StatusBar;

    void FormShow();
    void ButtonOPENClick();
    void ButtonCLOSEClick();
    void ButtonIMPORTClick();
    void RefreshBewerbe();
    // The Torlind numbers of the listed competitions, in list order.
    const QList<TTorlindImport::Bewerb>& Liste() const { return liste_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Status(const QString& text);
    void choosePath();

    TTorlindImport import_;
    QList<TTorlindImport::Bewerb> liste_;
    bool shown_ = false;
};

void RegisterTorlindBewerbeImport();
