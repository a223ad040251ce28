#pragma once
// The dialog "Stammdaten importieren": a member list or a Torlind member
// database (by the name's ".GDB"/".FDB") into the master data, in one
// transaction (MemberImport.h).
#include <QDialog>

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;

class TfrmStammdatenImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStammdatenImport(QWidget* parent = nullptr);

    QLineEdit* EditDATEI;
    QListWidget* ListBoxSTATUS;
    QProgressBar* ProgressBar;
    QPushButton* ButtonIMPORT;
    QPushButton* ButtonABBRUCH;
    QStatusBar* StatusBar;

    void FormShow();
    void ButtonIMPORTClick();

private:
    void Status(const QString& text);
    void choosePath();
};

void RegisterStammdatenImport();
