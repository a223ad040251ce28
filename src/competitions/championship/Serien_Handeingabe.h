#pragma once
// Hand entry of series totals, counts and best Teilers for a result scored
// on paper, into the result row the calling result dialog holds in edit
// state (Handeingabe.h). Leaving a series checks its range; "&OK" checks
// every series that can be typed the same way, then writes and clears the
// shots. The dialog never posts; a text a field refuses is shown and the
// dialog stays open.
#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;

class TfrmSerien_Handeingabe : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSerien_Handeingabe(QWidget* owner = nullptr);
    ~TfrmSerien_Handeingabe() override;

    void FormShow();
    void Berechnen();
    // Leaving "Serie n:"; false (message shown, focus back) for a bad value.
    bool EditSExit(int n);
    void ButtonOKClick();
    void ButtonABBRUCHClick();

    std::array<QLineEdit*, 7> EditS{}; // 1..6
    QLineEdit* Edit40;
    QLineEdit* Edit60;
    QLineEdit* EditIZ;
    std::array<QLineEdit*, 11> EditANZ{}; // 1..10
    QLineEdit* EditSCHLECKER;
    QLineEdit* EditSCHLECKER2;
    QPushButton* ButtonOK;
    QPushButton* ButtonABBRUCH;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double serie(int n) const;
    bool zehntel() const;
    int schuss() const;
    bool checking_ = false;
};

extern TfrmSerien_Handeingabe* frmSerien_Handeingabe;
