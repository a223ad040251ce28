/*
 * Adds a read-only list of the current participant's rounds to the participant frame. The list is
 * a query on competition and participant, built once by InitStatus() and reopened by
 * RefreshRunden() when its page comes to the front or SetButtons() runs while it is there. A
 * double click passes the row's three ids to EditScheibe and reloads the list if that returns
 * true. Exit() closes the query but keeps it for the next showing.
 */
#include "competitions/league/FrameRundenTeilnehmer.h"

#include "competitions/league/EditRundenScheibenNummer.h"
#include "core/datamodule/dm.h"
#include "core/widgets/TranslateForm.h"
#include "data/Dataset.h"

#include <QTabWidget>
#include <QVBoxLayout>

TfrmFrameRundenTeilnehmer::TfrmFrameRundenTeilnehmer(QWidget* parent)
    : TfrmFrameMeisterTeilnehmer(Art::Runden, parent) {
    setObjectName(QStringLiteral("frmFrameRundenTeilnehmer"));
    TabSheetRUNDEN = new QWidget;
    TabSheetRUNDEN->setObjectName(QStringLiteral("TabSheetRUNDEN"));
    PageControl->addTab(TabSheetRUNDEN, QStringLiteral("Runden"));
    auto* layout = new QVBoxLayout(TabSheetRUNDEN);
    layout->setContentsMargins(0, 0, 0, 0);
    DBGridRUNDEN = new TDBGrid(TabSheetRUNDEN);
    DBGridRUNDEN->setObjectName(QStringLiteral("DBGridRUNDEN"));
    DBGridRUNDEN->setReadOnly(true);
    layout->addWidget(DBGridRUNDEN);
    DBGridRUNDEN->OnDblClick = [this] { DBGridRUNDENDblClick(); };
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    EditScheibe = [](QWidget* parent, int bewerbId, int unterbewerbId, int teilnehmerId) {
        TfrmEditRundenScheibenNummer dlg(parent);
        TranslateForm(&dlg);
        return dlg.ShowModalParam(bewerbId, unterbewerbId, teilnehmerId);
    };
}

TfrmFrameRundenTeilnehmer::~TfrmFrameRundenTeilnehmer() {
    // runden_ is destroyed right after this body, while the grid, a child widget, lives until the
    // QWidget base is torn down. Detaching it here keeps it from pointing to a destroyed dataset
    // in between.
    DBGridRUNDEN->setDataSource(nullptr);
}

void TfrmFrameRundenTeilnehmer::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameMeisterTeilnehmer::InitStatus(StatusBar);
    if (!IsBound() || runden_) return;
    // Only rounds with an rndmtei row are listed. The team is a left join, so a round without a
    // team still appears, with that column empty. The query is only prepared here; RefreshRunden()
    // sets :B and :T and opens it.
    runden_ = data::Dataset::query(
        DM1->IBODatabase,
        "select r.bewerb_id, r.unterbewerb_id, r.teilnehmer_id, u.bezeichnung as runde, r.scheibe_von, "
        "r.scheibe_bis, m.bezeichnung as mannschaft from rndmtei r "
        "join unterbewerb u on u.bewerb_id = r.bewerb_id and u.unterbewerb_id = r.unterbewerb_id "
        "left join mannschaft m on m.bewerb_id = r.bewerb_id and m.mannschaft_id = r.mannschaft_id "
        "where r.bewerb_id = :B and r.teilnehmer_id = :T order by r.unterbewerb_id");
    // Tied to the opening because RefreshRunden() closes and reopens the query each time; the
    // labels are then set on the fields of the open dataset.
    runden_->AfterOpen = [](data::Dataset& d) {
        const std::pair<const char*, const char*> titles[] = {{"RUNDE", "Runde"},
                                                              {"SCHEIBE_VON", "Scheibe von"},
                                                              {"SCHEIBE_BIS", "Scheibe bis"},
                                                              {"MANNSCHAFT", "Mannschaft"}};
        for (const auto& [field, title] : titles)
            d.FieldByName(field).setDisplayLabel(QString::fromUtf8(title));
    };
    DBGridRUNDEN->setDataSource(runden_.get());
    DBGridRUNDEN->setColumns({"RUNDE", "SCHEIBE_VON", "SCHEIBE_BIS", "MANNSCHAFT"});
}

void TfrmFrameRundenTeilnehmer::Exit() {
    TfrmFrameMeisterTeilnehmer::Exit();
    if (!IsBound()) return;
    if (runden_) runden_->Close();
    PostPending(&DM1->TRndmtei);
}

// PageControlChange() runs after the base class, so the navigator stays off on the rounds page
// whatever the base has set, and the list is reloaded for the participant now current.
void TfrmFrameRundenTeilnehmer::SetButtons() {
    TfrmFrameMeisterTeilnehmer::SetButtons();
    PageControlChange();
}

void TfrmFrameRundenTeilnehmer::PageControlChange() {
    // The navigator works on the participant; the rounds page has its own list.
    const bool runden = PageControl->currentWidget() == TabSheetRUNDEN;
    DBNavigatorTEILNEHMER->setEnabled(!runden);
    if (runden) RefreshRunden();
}

void TfrmFrameRundenTeilnehmer::RefreshRunden(int unterbewerbId) {
    if (!runden_) return;
    data::Dataset& t = DM1->TTeilnehmer;
    // Without a current participant both ids are bound as 0, so the list does not keep showing the
    // rounds of the previous one.
    const bool hat = t.Active() && !t.IsEmpty();
    runden_->Close();
    runden_->setParams({{"B", hat ? t.FieldByName("BEWERB_ID").Value() : QVariant(0)},
                        {"T", hat ? t.FieldByName("TEILNEHMER_ID").Value() : QVariant(0)}});
    runden_->Open();
    // Reopening loses the position, so the wanted round is looked up again by its id.
    if (unterbewerbId > 0) runden_->Locate(QStringLiteral("UNTERBEWERB_ID"), unterbewerbId);
}

void TfrmFrameRundenTeilnehmer::DBGridRUNDENDblClick() {
    if (!runden_ || !runden_->Active() || runden_->IsEmpty()) return;
    // Read before the dialog, since RefreshRunden() closes the dataset before it looks for the
    // round again.
    const int runde = runden_->FieldByName("UNTERBEWERB_ID").AsInteger();
    if (EditScheibe(this, runden_->FieldByName("BEWERB_ID").AsInteger(), runde,
                    runden_->FieldByName("TEILNEHMER_ID").AsInteger()))
        RefreshRunden(runde);
}
