#pragma once
// The teams of the open championship (kinds 1 and 3): the data module's
// MANNSCHAFT rows edited through a navigator, and the participants assigned
// to the current team by writing TEILNEHMER.MANNSCHAFT_ID at once. "Mitglieder"
// lists the current team's members, "Nicht zugeordnet" every participant of
// the competition without a team, of any class; both show the team that was
// current at the last RefreshMitglied, which runs on showing, on every
// navigator action, page change, double click in the team grid and after
// every assignment change (not on scrolling the team grid).
//
// Deleting a team releases its members and deletes the row in one
// transaction after its confirmation: a declined or failing delete leaves
// both as they were.
//
// The muzzle-loader's teams (kind 12) are the same frame with the class
// named by its discipline ("Bewerb:") and without the home/guest type.
#include "core/widgets/FrameStandard.h"

#include <QVariant>
#include <memory>

class QHBoxLayout;
class QLabel;
class QObject;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDBNavigator;
class TDBValueComboBox;
enum class TNavigateBtn;
namespace data {
class Connection;
class Dataset;
}

// The four statements that change team memberships, with bound values.
namespace mannschaft {
void Zuordnen(data::Connection& c, int bewerbId, int teilnehmerId, int mannschaftId);
void Entfernen(data::Connection& c, int bewerbId, int teilnehmerId);
void MitgliederFreigeben(data::Connection& c, int bewerbId, int mannschaftId);
void AlleFreigeben(data::Connection& c, int bewerbId);
// The team frames' edit page below its top panel: "Mitglieder" and "Nicht
// zugeordnet" as read-only grids whose keys go to filter, with "Zuordnen" and
// "Entfernen" between them.
QHBoxLayout* MemberLists(QObject* filter, TDBGrid*& members, QPushButton*& plus, QPushButton*& minus,
                         TDBGrid*& others);
} // namespace mannschaft

class TfrmFrameMeisterMannschaft : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameMeisterMannschaft(QWidget* parent = nullptr);
    ~TfrmFrameMeisterMannschaft() override;

    // Showing: no translation, no status bar.
    void InitStatus(QStatusBar* StatusBar) override;
    // Posts a pending team row (shown and cancelled on an error), closes the queries.
    void Exit() override;

    void PageControlChange();
    void Plus();   // "Zuordnen"
    void Minus();  // "Entfernen"
    void ToolButtonZURUECKSETZENClick();
    void DBGridMANNSCHAFTDblClick();
    void DBNavigatorBeforeAction(TNavigateBtn Button);
    void DBNavigatorClick(TNavigateBtn Button);
    void RefreshMitglied();
    void EnableEdit(bool editing);
    // Type-ahead: the grid's first row whose ZUNAME starts with c, any case.
    static void GotoZuname(data::Dataset& dataset, QChar c);

    QTabWidget* PageControl;
    QWidget* TabSheetBEARBEITEN;
    QWidget* TabSheetUEBERSICHT;
    QWidget* PanelOBEN;
    TDBEdit* DBEditBEZEICHNUNG;
    TDBLookupComboBox* DBLookupComboBoxKLASSE;
    QLabel* LabelTYP;
    TDBValueComboBox* DBComboBoxTYP;
    TDBGrid* DBGridMITGLIEDER;
    TDBGrid* DBGrid1;  // "Nicht zugeordnet"
    QPushButton* ButtonPLUS;
    QPushButton* ButtonMINUS;
    QToolBar* ToolBar1;
    TDBNavigator* DBNavigator;
    QToolButton* ToolButtonZURUECKSETZEN;
    TDBGrid* DBGridMANNSCHAFT;

    std::unique_ptr<data::Dataset> QTurnierklassen, QMitglieder, QNichtmitglieder;

protected:
    TfrmFrameMeisterMannschaft(bool vorderlader, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Where the memberships live: the championship keeps them in
    // TEILNEHMER.MANNSCHAFT_ID, a kind with rounds overrides these.
    // The lists' condition on the participant t (after "t.bewerb_id = :B and ").
    virtual QString MitgliedBedingung(bool mitglieder) const;
    // Further parameters of both lists' conditions.
    virtual QVariantMap MitgliedParameter() const { return {}; }
    virtual void Zuordnen(int bewerbId, int teilnehmerId, int mannschaftId);
    virtual void Entfernen(int bewerbId, int teilnehmerId, int mannschaftId);
    virtual void AlleFreigeben(int bewerbId);
    // Part of the team's delete, in its transaction.
    virtual void MitgliederFreigeben(data::Connection& c, int bewerbId, int mannschaftId);
    // Whether members can be assigned at all (besides a team to assign to).
    virtual bool KannZuordnen() const { return true; }
    bool editing() const;
    int bewerbId() const;

private:
    bool vorderlader_ = false;
    void makeQueries();
    // A pending team row posted first; false when that failed.
    bool postTeam();
    void deleteTeam();
};

class TfrmFrameVorderladerMannschaft : public TfrmFrameMeisterMannschaft {
    Q_OBJECT
public:
    explicit TfrmFrameVorderladerMannschaft(QWidget* parent = nullptr);
};
