#pragma once
// The two small dialogs of the festival result frame: one shot to insert
// into a series, and the range of series to print.
#include <QDialog>

class QLineEdit;
class QPushButton;

struct EinzuefuegenderSchuss {
    int nummer = 0; // 0: cancelled
    double ring = 0, teiler = 0, x = 0, y = 0;
};

class TfrmFestSch_einfuegen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFestSch_einfuegen(QWidget* owner = nullptr);
    // The typed shot (empty fields 0); number 0 on "Abbruch".
    EinzuefuegenderSchuss ShowModalParam();
    EinzuefuegenderSchuss Werte() const;

    QLineEdit* EditSCHUSS;
    QLineEdit* EditRING;
    QLineEdit* EditTEILER;
    QLineEdit* EditX;
    QLineEdit* EditY;
    QPushButton* ButtonEINFUEGEN;
    QPushButton* ButtonABBRUCH;
};

class TfrmSerie_von_bis : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSerie_von_bis(QWidget* owner = nullptr);
    // Shows von and bis; true on "Drucken" with the typed numbers (invalid text 0).
    bool ShowModalParam(int& von, int& bis);
    void Zeige(int von, int bis);
    int Von() const;
    int Bis() const;

    QLineEdit* EditVON;
    QLineEdit* EditBIS;
    QPushButton* ButtonDRUCKEN;
    QPushButton* ButtonABBRUCH;
};
