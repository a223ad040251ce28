#pragma once
// The shoot-off of the old-rules final: the finalists of one class marked
// for it, up to ten shoot-off shots each, read for all of them at once or
// typed (Finale.h). The dialog computes no rank and does not commit; the
// final frame ranks and commits when it closes. It cannot close while the
// data module's participant table is being edited.
#include <QDialog>

#include <array>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class TDBGrid;
namespace data {
class Dataset;
}

class TfrmStechen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStechen(QWidget* owner = nullptr);
    ~TfrmStechen() override;

    void ShowModalParam(int bewerbId, int turnierklassenId);
    void FormShow();
    void Werten(int n);
    void Lesen(int n);
    void DBGridSTECHENDblClick();
    void SpeedButtonREFRESHClick();

    data::Dataset* QTeilnehmer() const { return teilnehmer_.get(); }
    QLabel* DBTextKLASSEN_BEZEICHNUNG;
    std::array<QToolButton*, 11> SpeedButtonS{}; // 1..10
    QToolButton* SpeedButtonREFRESH;
    QToolButton* SpeedButton3;
    QPushButton* ButtonCLOSE;
    TDBGrid* DBGridSTECHEN;

    int bewerb_id = 0;
    int turnierklassen_id = 0;
    QString old_index;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void reopen(int teilnehmerId = 0);
    std::unique_ptr<data::Dataset> teilnehmer_;
    bool indexSet_ = false;
};
