#pragma once
// The teams of the open festival: the data module's FESTMANNSCHAFT rows, each
// in one sub-competition (never a time shooting) with an optional class of
// it, and their members in FESTMANNSCHAFTTEILNEHMER. "Nicht zugeordnet" lists
// the participants entered in the current team's sub-competition who are in
// no team of it; a participant entered in two sub-competitions can be in a
// team of each. Deleting a team takes its member rows with it (data module).
#include "core/widgets/FrameStandardEdit.h"

#include <QString>

#include <memory>

class QPushButton;
class QToolButton;
class TDBEdit;
class TDBLookupComboBox;
namespace data {
class Connection;
class Dataset;
} // namespace data

// The statements that change festival team memberships, with bound values.
// A participant is in at most one team of a sub-competition (the table's
// unique key): two stations putting him in a team at once wait for each
// other. Zuordnen returns what to tell the user when he is not in the team
// now (another station put him in another team, or is still at it: nothing
// changed); empty when he is, also when another station did it meanwhile.
namespace festmannschaft {
QString Zuordnen(data::Connection& c, int bewerbId, int unterbewerbId, int mannschaftId, int teilnehmerId);
void Entfernen(data::Connection& c, int bewerbId, int unterbewerbId, int mannschaftId, int teilnehmerId);
void AlleZuruecksetzen(data::Connection& c, int bewerbId);
} // namespace festmannschaft

class TfrmFrameFestMannschaft : public TfrmFrameStandardEdit {
    Q_OBJECT
public:
    explicit TfrmFrameFestMannschaft(QWidget* parent = nullptr);
    ~TfrmFrameFestMannschaft() override;

    // Showing: the detail page, members requeried, editing off, the
    // sub-competitions read; no translation, no index kept.
    void InitStatus(QStatusBar* StatusBar) override;
    // Posts a pending team (shown and cancelled on an error), closes the queries.
    void Exit() override;

    void RefreshMitglied();
    void EnableEdit(bool editing);
    // The classes of the sub-competition chosen in "Bewerb:".
    void ReadFestKlassen();
    void Plus();  // "Zuordnen"
    void Minus(); // "Entfernen"
    void ToolButtonZURUECKSETZENClick();
    void DBNavigatorBeforeAction(TNavigateBtn Button);
    void DBNavigatorClick(TNavigateBtn Button) override;
    void DBGridSTAMMDATENDblClick() override;
    void PageControlSTAMMDATENChange() override;

    QWidget* PanelOBEN;
    TDBEdit* DBEditBEZEICHNUNG;
    TDBLookupComboBox* DBLookupComboBoxUNTERBEWERB;
    TDBLookupComboBox* DBLookupComboBoxKLASSE;
    TDBGrid* DBGridMITGLIEDER;
    TDBGrid* DBGrid1; // "Nicht zugeordnet"
    QPushButton* ButtonPLUS;
    QPushButton* ButtonMINUS;
    QToolButton* ToolButtonZURUECKSETZEN;

    std::unique_ptr<data::Dataset> QUnterbewerb, QFestklassen, QMitglieder, QNichtmitglieder;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RowWatch;
    void makeQueries();
    bool editing() const;
    int bewerbId() const;
    bool hasTeam() const;
    bool queriesOpen_ = false;
    std::unique_ptr<RowWatch> watch_;
};
