#pragma once
// The old-rules final of the championship and the league (Finale.h for the
// rules): the final classes, the finalists of the chosen class with their
// ten final shots, reading shot n for all of them from the scoring machine,
// typed values, shoot-off marks and the shoot-off dialog. While the frame is
// shown the data module's FINALE table is ordered by competition and
// participant; leaving gives it back its order.
#include "core/widgets/FrameStandard.h"

#include <array>
#include <memory>

class QComboBox;
class QPushButton;
class QToolButton;
class TDBGrid;

class TfrmFrameMeisterFinale : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameMeisterFinale(QWidget* parent = nullptr);
    ~TfrmFrameMeisterFinale() override;

    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;
    void SetTurnierklasse();
    void Werten(int n);
    void Lesen(int n);
    void SetStechen(bool on);
    void DBGridFINALEDblClick();
    void ButtonSTECHENClick();
    void SpeedButtonREFRESHClick();
    void SpeedButton1Click();

    data::Dataset* QTeilnehmer() const { return teilnehmer_.get(); }
    QComboBox* JvDBSearchComboBoxTURNIERKLASSEN;
    std::array<QToolButton*, 11> SpeedButtonS{}; // 1..10
    TDBGrid* DBGridFINALE;
    QPushButton* ButtonSTECHEN;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton4;
    QToolButton* SpeedButtonREFRESH;
    QString old_index;

private:
    int bewerbId() const;
    int klassenId() const;
    void reopen(int teilnehmerId = 0);
    std::unique_ptr<data::Dataset> klassen_;
    std::unique_ptr<data::Dataset> teilnehmer_;
    QString typ_;
};
