#pragma once
// "Scheibenummer bearbeiten": a participant's target numbers in one round
// (his RNDMTEI row). The last target follows from the first and the
// participant's class; OK writes both, "Abbruch" nothing.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TNumEdit;

class TfrmEditRundenScheibenNummer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditRundenScheibenNummer(QWidget* parent = nullptr);

    // Shows the row of (competition, round, participant); true after OK.
    bool ShowModalParam(int bewerbId, int unterbewerbId, int teilnehmerId);
    // Loads the row without showing (ShowModalParam's first step).
    void Load(int bewerbId, int unterbewerbId, int teilnehmerId);
    // "Scheibe bis" from "Scheibe von" and the participant's class; kept
    // when the class has no targets per strip.
    void CalcScheibe();
    // Writes both numbers; false (with a message) when they cannot be stored.
    bool Speichern();

    QLineEdit* EditRUNDE;
    TNumEdit* EditSCHEIBE_VON;
    QLineEdit* EditSCHEIBE_BIS;
    QPushButton* ButtonOK;
    QPushButton* ButtonABBRUCH;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int bewerb_ = 0, runde_ = 0, teilnehmer_ = 0;
    int schuss_ = 0, proScheibe_ = 0, band_ = 0;
};
