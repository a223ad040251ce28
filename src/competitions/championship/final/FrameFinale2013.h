#pragma once
// The 24-shot elimination final (Finale2013Steps.h, Finale2013.h): the final
// classes, the finalists of the chosen class in the data module's FINALE2013
// table (stand numbers typed in the left grid, shots in the right one), one
// read-out of the next step from the scoring machine, ranking and the final
// list. The frame keeps no progress: the step is worked out from the stored
// shots every time. While it is shown the table is ordered by class and stand
// number and filtered to the class; leaving gives back its order and filter.
#include "core/widgets/FrameStandard.h"

#include <QVariantMap>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TDBGrid;
class TDBNavigator;
struct FinaleKlasse;

class TfrmFrameFinale2013 : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameFinale2013(QWidget* parent = nullptr);
    ~TfrmFrameFinale2013() override;

    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;
    void SetFilter(int turnierklassenId);
    bool StandNummernOK();
    int CalculateStep();
    int CalcSchuetzen(int step);
    void ShowStep(int step);
    void Einlesen();
    void Werten(int shotsEach, int shooters, int step);
    void Lesen(int shotsEach, int shooters, int step);
    void CalcRang(int step);
    void FinaleDrucken();
    void ButtonEINLESENClick();
    void ButtonBERECHNENClick();

    data::Dataset* QTurnierklassen() const { return klassen_.get(); }
    TDBNavigator* DBNavigatorFINALE;
    QToolButton* SpeedButtonPRINT;
    TDBGrid* DBGridFINALE;
    TDBGrid* DBGridFINALE2;
    QComboBox* JvDBSearchComboBoxTURNIERKLASSEN;
    QPushButton* ButtonEINLESEN;
    QPushButton* ButtonBERECHNEN;
    QLabel* LabelSTEP;
    QString old_index;

private:
    int bewerbId() const;
    int klassenId() const;
    void klasseGewaehlt();
    FinaleKlasse klasse() const;
    std::unique_ptr<data::Dataset> klassen_;
    QString oldFilter_;
    QVariantMap oldFilterParams_;
    bool oldFiltered_ = false;
    bool active_ = false;
};
