#pragma once
// The dialog in which one participant's result in one league or
// three-position round is captured: the championship's result dialog on the
// round's DURCHGANG2 row (competition, round, participant), with the round
// in its header, the targets and team of the round assignment, rings typed
// with the ten key and clearing their shot's Teiler and position, and the
// combining into a championship (kind 6 only).
//
// The round frame positions the data module on the participant, the round,
// the round assignment and the result row before it shows the dialog.
#include "competitions/championship/MeisterAuswerten.h"

// Launcher name of the combining dialog (RunDialog), registered by RegisterLeague.
inline constexpr const char* kKombinierenRundeDialog = "KombinierenRunde";

class TfrmRundenAuswerten : public TfrmMeisterAuswerten {
    Q_OBJECT
public:
    explicit TfrmRundenAuswerten(QWidget* owner = nullptr);

    // The round's name into "Runde:", then shown modally.
    int ShowModalParam(const QString& runde);
    // The round's name for the header, the shot log and the display.
    void SetRunde(const QString& runde);

    void FormShow() override;
    // "&Drucken": the shot sheet of the kind (league or three positions).
    void BitBtnDRUCKENClick() override;
    // The row saved, the combining dialog, the row in edit again.
    void SpeedButtonKOMBINIERENClick() override;
    // A typed ring has no Teiler and no position.
    void RingGetippt(int schuss);

    // The shot sheets of a league round and of a three-position round, by
    // the result dialogs' SchussblattDrucken (row posted, buttons locked,
    // results filtered to the row; afterwards the filter back, the row in
    // edit). Neither is logged nor written as CSV.
    void RundenSchussBlatt();
    void DreiSchussBlatt();

protected:
    QString RundenName() const override { return runde_; }
    // Targets "von - bis" and team of the round assignment.
    QString SchussblattScheiben() const override;
    QString SchussblattTeam() const override;
    // The inner tens stay: the row becomes one of typed totals.
    void Loeschen() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString runde_;
};
