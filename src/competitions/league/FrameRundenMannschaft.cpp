/*
 * Keeps team membership in rndmtei, where a row stands for one participant in one round of a
 * competition, so that he can belong to different teams in different rounds. The free functions
 * run the SQL; the frame's overrides call them for each round that runden() yields. The current
 * row of DM1->TUnterbewerb is the shared state: the combo box moves it, AktRunde() reads it, and
 * the member lists and the assignments go by it. InitStatus() therefore has to position that
 * dataset before it calls the base class.
 */
#include "competitions/league/FrameRundenMannschaft.h"

#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/widgets/DBControls.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/StationWrite.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>

namespace rundenmannschaft {

void Zuordnen(data::Connection& c, int bewerbId, int unterbewerbId, int teilnehmerId, int mannschaftId) {
    const QVariantMap p{{"B", bewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}, {"M", mannschaftId}};
    // Another station inserting his missing assignment at the same moment:
    // ours waits for it and then gives that row the team.
    data::StationWrite(
        c, QStringLiteral("RNDMTEI"),
        {QStringLiteral("BEWERB_ID"), QStringLiteral("UNTERBEWERB_ID"), QStringLiteral("TEILNEHMER_ID")},
        TeilnehmerWessen(c, bewerbId, teilnehmerId))
        .run([&] {
            // Updating first keeps the other columns of an existing row, such as the round's
            // targets; the insert runs only when no row was hit. The team is a single column, so
            // giving team 5 to a member of team 3 overwrites the 3 and moves him.
            const qint64 n =
                c.executeForUser("update rndmtei set mannschaft_id = :M where bewerb_id = :B and "
                                 "unterbewerb_id = :U and teilnehmer_id = :T",
                                 p);
            return n > 0 ? n
                         : c.executeForUser("insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, "
                                            "mannschaft_id) values (:B, :U, :T, :M)",
                                            p);
        });
}

// The team is part of the condition, so a participant who has meanwhile moved to another team
// keeps that one. The row is not deleted, because it also carries his targets for the round.
void Entfernen(data::Connection& c, int bewerbId, int unterbewerbId, int teilnehmerId, int mannschaftId) {
    c.executeForUser("update rndmtei set mannschaft_id = null where bewerb_id = :B and unterbewerb_id = :U "
                     "and teilnehmer_id = :T and mannschaft_id = :M",
                     {{"B", bewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}, {"M", mannschaftId}});
}

// There is no team in the condition: the members of all teams of the round are freed, not just
// those of the current team.
void AlleFreigeben(data::Connection& c, int bewerbId, int unterbewerbId) {
    c.execute("update rndmtei set mannschaft_id = null where bewerb_id = :B and unterbewerb_id = :U",
              {{"B", bewerbId}, {"U", unterbewerbId}});
}

// There is no round in the condition, so one statement reaches the whole competition and needs no
// list of rounds.
void MitgliederFreigeben(data::Connection& c, int bewerbId, int mannschaftId) {
    c.executeForUser("update rndmtei set mannschaft_id = null where bewerb_id = :B and mannschaft_id = :M",
                     {{"B", bewerbId}, {"M", mannschaftId}});
}

} // namespace rundenmannschaft

TfrmFrameRundenMannschaft::TfrmFrameRundenMannschaft(QWidget* parent)
    : TfrmFrameMeisterMannschaft(false, parent) {
    setObjectName(QStringLiteral("frmFrameRundenMannschaft"));
    PageControl->setTabText(PageControl->indexOf(TabSheetBEARBEITEN), QStringLiteral("Detail"));
    ToolBar1->addWidget(new QLabel(QStringLiteral(" Runde: ")));
    ComboBoxRUNDE = new QComboBox;
    ComboBoxRUNDE->setObjectName(QStringLiteral("ComboBoxRUNDE"));
    ComboBoxRUNDE->setMinimumContentsLength(20);
    ToolBar1->addWidget(ComboBoxRUNDE);
    // activated fires only on a choice by the user, so filling the box or setting its index in
    // code does not run ComboBoxRUNDEChange().
    connect(ComboBoxRUNDE, &QComboBox::activated, this, [this] { ComboBoxRUNDEChange(); });
}

// A closed or empty competition table counts as not three-position, which spares the callers their
// own check.
bool TfrmFrameRundenMannschaft::dreistellung() const {
    data::Dataset& b = DM1->TBewerb;
    return b.Active() && !b.IsEmpty() && b.FieldByName("BEW_ART_ID").AsInteger() == 7;
}

// The 0 doubles as "no round": runden(), KannZuordnen() and fillRunden() rely on real round ids
// being positive.
int TfrmFrameRundenMannschaft::AktRunde() const {
    data::Dataset& u = DM1->TUnterbewerb;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("UNTERBEWERB_ID").AsInteger() : 0;
}

// Without a current round the list is empty and the loops over it do nothing. For kind 7 the ids
// come from a separate query, so the current row of TUnterbewerb, and with it the chosen round, is
// not moved.
QList<int> TfrmFrameRundenMannschaft::runden() const {
    QList<int> ids;
    if (!dreistellung()) {
        if (AktRunde() > 0) ids << AktRunde();
        return ids;
    }
    auto q = data::Dataset::query(
        DM1->IBODatabase,
        "select unterbewerb_id from unterbewerb where bewerb_id = :B order by unterbewerb_id",
        {{"B", bewerbId()}});
    q->Open();
    for (q->First(); !q->Eof(); q->Next())
        ids << q->FieldByName("UNTERBEWERB_ID").AsInteger();
    return ids;
}

void TfrmFrameRundenMannschaft::fillRunden() {
    const QSignalBlocker quiet(ComboBoxRUNDE);
    ComboBoxRUNDE->clear();
    data::Dataset& u = DM1->TUnterbewerb;
    if (!u.Active()) u.Open();
    for (int row = 0; row < u.RecordCount(); ++row)
        ComboBoxRUNDE->addItem(u.valueAt(row, u.FieldByName("BEZEICHNUNG").Index()).toString(),
                               u.valueAt(row, u.FieldByName("UNTERBEWERB_ID").Index()));
    // With no current round findData(0) finds nothing and returns -1, which leaves the box without
    // a selection.
    ComboBoxRUNDE->setCurrentIndex(ComboBoxRUNDE->findData(AktRunde()));
}

void TfrmFrameRundenMannschaft::InitStatus(QStatusBar* StatusBar) {
    if (!DM1) return;
    data::Dataset& u = DM1->TUnterbewerb;
    if (!u.Active()) u.Open();
    // Goes back to the round that Exit() remembered, and must come before fillRunden(), which
    // preselects the current round. A 0 leaves the dataset where it stands.
    if (akt_runde > 0) u.Locate(QStringLiteral("UNTERBEWERB_ID"), akt_runde);
    fillRunden();
    ComboBoxRUNDE->setEnabled(!dreistellung());
    // The lists and the buttons of the championship's showing follow the round now current.
    TfrmFrameMeisterMannschaft::InitStatus(StatusBar);
    // Set after the base class's showing, so that this state is the one that stands.
    DBNavigator->setEnabled(KannZuordnen());
}

void TfrmFrameRundenMannschaft::Exit() {
    TfrmFrameMeisterMannschaft::Exit();
    if (DM1) akt_runde = AktRunde();
}

void TfrmFrameRundenMannschaft::ComboBoxRUNDEChange() {
    // An empty box has no data, which converts to 0; then no round is looked up but the lists are
    // still reloaded.
    const int id = ComboBoxRUNDE->currentData().toInt();
    if (id > 0) DM1->TUnterbewerb.Locate(QStringLiteral("UNTERBEWERB_ID"), id);
    RefreshMitglied();
}

// A condition for a query that gives the participant table the alias t. A member has a row with
// exactly this team; a non-member has no row for the round, or one whose team is null, as
// Entfernen() leaves it. Someone in team 4 in round 1 only is therefore offered again in round 2,
// while a member of another team in the same round appears in neither list. Only :U comes from
// MitgliedParameter(); :M has to be bound by the base class.
QString TfrmFrameRundenMannschaft::MitgliedBedingung(bool mitglieder) const {
    return mitglieder ? QStringLiteral("exists (select 1 from rndmtei r where r.bewerb_id = t.bewerb_id "
                                       "and r.teilnehmer_id = t.teilnehmer_id and r.unterbewerb_id = :U "
                                       "and r.mannschaft_id = :M)")
                      : QStringLiteral("not exists (select 1 from rndmtei r where r.bewerb_id = t.bewerb_id "
                                       "and r.teilnehmer_id = t.teilnehmer_id and r.unterbewerb_id = :U "
                                       "and r.mannschaft_id is not null)");
}

QVariantMap TfrmFrameRundenMannschaft::MitgliedParameter() const {
    return {{"U", AktRunde()}};
}

bool TfrmFrameRundenMannschaft::KannZuordnen() const {
    return AktRunde() > 0;
}

void TfrmFrameRundenMannschaft::DoInsert(int unterbewerbId) {
    if (!QNichtmitglieder || QNichtmitglieder->IsEmpty() || DM1->TMannschaft.IsEmpty()) return;
    rundenmannschaft::Zuordnen(DM1->IBODatabase, QNichtmitglieder->FieldByName("BEWERB_ID").AsInteger(),
                               unterbewerbId, QNichtmitglieder->FieldByName("TEILNEHMER_ID").AsInteger(),
                               DM1->TMannschaft.FieldByName("MANNSCHAFT_ID").AsInteger());
}

// The ids passed in are not used: DoInsert() takes participant and team from the current rows of
// QNichtmitglieder and TMannschaft, so neither dataset may be moved or reloaded before the loop is
// through.
void TfrmFrameRundenMannschaft::Zuordnen(int, int, int) {
    for (int runde : runden())
        DoInsert(runde);
}

void TfrmFrameRundenMannschaft::Entfernen(int bewerbId, int teilnehmerId, int mannschaftId) {
    for (int runde : runden())
        rundenmannschaft::Entfernen(DM1->IBODatabase, bewerbId, runde, teilnehmerId, mannschaftId);
}

void TfrmFrameRundenMannschaft::AlleFreigeben(int bewerbId) {
    for (int runde : runden())
        rundenmannschaft::AlleFreigeben(DM1->IBODatabase, bewerbId, runde);
}

// Uses the caller's connection and not DM1->IBODatabase, so that the clearing runs on the
// connection that the caller works with.
void TfrmFrameRundenMannschaft::MitgliederFreigeben(data::Connection& c, int bewerbId, int mannschaftId) {
    rundenmannschaft::MitgliederFreigeben(c, bewerbId, mannschaftId);
}
