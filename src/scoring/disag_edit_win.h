#pragma once
// The correction of one target of the Disag Windows protocol: the user types
// the rings of the shots on the current target (at most 15); the reader
// sends them back to the machine.
#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;
class QSpinBox;

class TfrmDisag_Edit_Win : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDisag_Edit_Win(QWidget* owner = nullptr);

    // Shows the values ("#0.0") and the count; true only after "&OK", then
    // anzahl and werte hold what was typed (a value that is no number: 0).
    bool ShowModalParam(int schussBisher, int& anzahl, std::array<double, 15>& werte);

    void FormShow();
    void BitBtnOKClick();
    void BitBtnABBRUCHClick();

    QSpinBox* SpinEditZAHL;
    QSpinBox* SpinEditSCHUSS;
    std::array<QLineEdit*, 15> MaskEditS{}; // S1..S15 at 0..14
    QPushButton* BitBtnOK;
    QPushButton* BitBtnABBRUCH;

    std::array<double, 15> werte{};
    int schuss = 0;
    int my_anzahl = 0;
    bool rc = false;

protected:
    void showEvent(QShowEvent* e) override;
};
