#pragma once
// Chooses which member list to print: active, passive or guest members.
#include <QDialog>

class QPushButton;
class QRadioButton;

class TfrmMitgliederDrucken : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMitgliederDrucken(QWidget* parent = nullptr);
    QRadioButton* RadioAktiv;
    QRadioButton* RadioPassiv;
    QRadioButton* RadioFremd;
    QPushButton* ButtonDrucken;
    QPushButton* ButtonAbbruch;
    // The status letter of the choice: 'A', 'P' or 'F'.
    QChar Status() const;
    void ButtonDruckenClick();

protected:
    void showEvent(QShowEvent* e) override;
};
