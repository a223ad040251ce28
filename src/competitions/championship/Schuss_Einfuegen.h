#pragma once
// Inserts one shot into the result row the calling result dialog holds in
// edit state (Handeingabe.h): the later shots of the class move up one
// place. A refused position or ring shows "Fehler beim Einfügen des
// Schusses:" with the reason and leaves the row and the dialog as they were.
// The dialog never posts.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmSchuss_Einfuegen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuss_Einfuegen(QWidget* owner = nullptr);

    void BitBtnEINFUEGENClick();
    void BitBtnABBRUCHClick();

    QLineEdit* MaskEditSCHUSS;
    QLineEdit* MaskEditR;
    QLineEdit* MaskEditT;
    QLineEdit* MaskEditX;
    QLineEdit* MaskEditY;
    QPushButton* BitBtnEINFUEGEN;
    QPushButton* BitBtnABBRUCH;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
