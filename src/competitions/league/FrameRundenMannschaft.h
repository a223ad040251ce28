#pragma once
// The teams of the open league or three-position competition: the
// championship's team frame with the members kept per round
// (RNDMTEI.MANNSCHAFT_ID). The round choice in the tool bar picks the round
// whose members are listed and assigned; a three-position team holds for
// all three positions, so there every change acts on every round.
//
// Deleting a team clears its id in every round of the competition with the
// team row's delete: the next new team may get the same id and must not
// inherit old members.
#include "competitions/championship/FrameMeisterMannschaft.h"

class QComboBox;

// The per-round membership statements, with bound values.
namespace rundenmannschaft {
// The participant's assignment in the round gets the team; a missing assignment is inserted (no targets).
void Zuordnen(data::Connection& c, int bewerbId, int unterbewerbId, int teilnehmerId, int mannschaftId);
// The participant's assignments in the round that hold the team lose it.
void Entfernen(data::Connection& c, int bewerbId, int unterbewerbId, int teilnehmerId, int mannschaftId);
// Every assignment of the round loses its team.
void AlleFreigeben(data::Connection& c, int bewerbId, int unterbewerbId);
// The team's members in every round lose it.
void MitgliederFreigeben(data::Connection& c, int bewerbId, int mannschaftId);
} // namespace rundenmannschaft

class TfrmFrameRundenMannschaft : public TfrmFrameMeisterMannschaft {
    Q_OBJECT
public:
    explicit TfrmFrameRundenMannschaft(QWidget* parent = nullptr);

    // Showing as the championship's, then the rounds: the one of akt_runde,
    // the choice off for kind 7, the navigator only when there are rounds.
    void InitStatus(QStatusBar* StatusBar) override;
    // Also remembers the current round in akt_runde.
    void Exit() override;

    // The chosen round becomes current; the lists follow.
    void ComboBoxRUNDEChange();
    // The selected non-member joins the current team in that round.
    void DoInsert(int unterbewerbId);
    // The current round's id (0 without rounds).
    int AktRunde() const;

    QComboBox* ComboBoxRUNDE;

protected:
    QString MitgliedBedingung(bool mitglieder) const override;
    QVariantMap MitgliedParameter() const override;
    void Zuordnen(int bewerbId, int teilnehmerId, int mannschaftId) override;
    void Entfernen(int bewerbId, int teilnehmerId, int mannschaftId) override;
    void AlleFreigeben(int bewerbId) override;
    void MitgliederFreigeben(data::Connection& c, int bewerbId, int mannschaftId) override;
    bool KannZuordnen() const override;

private:
    bool dreistellung() const;
    // The rounds the change acts on: the current one, for kind 7 all of them (by id).
    QList<int> runden() const;
    void fillRunden();
};
