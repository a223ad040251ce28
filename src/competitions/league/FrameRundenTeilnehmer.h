#pragma once
// The participants of the open league or three-position competition: the
// championship's participant frame without team and target numbers (they
// belong to each round), with the page "Runden" that lists the
// participant's rounds with his targets and team; a double click there sets
// the targets of that round.
#include "competitions/championship/FrameMeisterTeilnehmer.h"

#include <functional>

class TfrmFrameRundenTeilnehmer : public TfrmFrameMeisterTeilnehmer {
    Q_OBJECT
public:
    explicit TfrmFrameRundenTeilnehmer(QWidget* parent = nullptr);
    ~TfrmFrameRundenTeilnehmer() override;

    void InitStatus(QStatusBar* StatusBar) override;
    // Also posts a pending round assignment of the data module.
    void Exit() override;

    // The participant's rounds, by round id; the given round selected (0: the first).
    void RefreshRunden(int unterbewerbId = 0);
    // The target dialog for the selected round; reloaded after OK.
    void DBGridRUNDENDblClick();
    void PageControlChange();

    QWidget* TabSheetRUNDEN;
    TDBGrid* DBGridRUNDEN;
    data::Dataset* QRunden() const { return runden_.get(); }

    // The target dialog (competition, round, participant) → OK; replaceable for tests.
    std::function<bool(QWidget* parent, int bewerbId, int unterbewerbId, int teilnehmerId)> EditScheibe;

protected:
    void SetButtons() override;

private:
    std::unique_ptr<data::Dataset> runden_;
};
