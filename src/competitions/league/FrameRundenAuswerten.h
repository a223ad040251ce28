#pragma once
// The first page of an open league (kind 6) or three-position competition
// (kind 7): the round chosen ("Runde") above the shared participant list
// (FrameAuswertenBasis.h). "Serien auswerten" finds the round assignment
// (RNDMTEI) of the typed numbers in the chosen round, makes the
// participant's result row of the round current (an empty one is stored
// first when there is none, so it stays also when the dialog is closed
// without saving) and opens the round result dialog on it. The honour
// targets and the electronic scoring systems are reached from here too.
#include "competitions/championship/FrameAuswertenBasis.h"
#include "competitions/championship/TeilnehmerFinden.h"

class TDM1;

// Positions the round assignment (TRndmtei) of the typed numbers in the
// round, and TTeilnehmer on its participant when the shooter number is
// given, without any message: both numbers must belong to one assignment,
// the target number being its first target (SCHEIBE_VON). An empty edit
// counts as absent, a text that is no number as 0; target 0 means "no
// target yet" and matches nobody.
TeilnehmerSuche LocateRundenZuordnung(TDM1& dm, int bewerbId, int unterbewerbId, const QString& schuetzenNr,
                                      const QString& scheibenNr);

class TfrmFrameRundenAuswerten : public TfrmFrameAuswertenBasis {
    Q_OBJECT
public:
    explicit TfrmFrameRundenAuswerten(QWidget* parent = nullptr);
    ~TfrmFrameRundenAuswerten() override;

    // The round list opened for the competition (first round chosen), then the base's showing.
    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;

    // The chosen round's id (0 without rounds) and name.
    int Runde() const;
    QString RundenName() const;
    // The rounds of the competition by id; its current row is the chosen round.
    data::Dataset* QUnterbewerb() const { return unterbewerb_.get(); }

    TDBSearchComboBox* DBLookupComboBoxRUNDE;

protected:
    QList<data::Dataset*> ErgebnisTabellen() override;
    bool Suchen() override;
    void ErgebnisDialog() override;

private:
    std::unique_ptr<data::Dataset> unterbewerb_;
};
