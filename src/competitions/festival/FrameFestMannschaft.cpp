/*
 * Edits the teams of a festival and moves participants between two lists: the members of the
 * current team, and those entered in its sub-competition who have no team there yet. The functions
 * in the namespace write the membership rows; the button handlers call them and then requery both
 * lists. The queries are built at the first showing that finds a data module, and an observer on
 * the team table keeps the class list and both member lists in step with the current team.
 * InitStatus must have run before the refresh methods do anything, as they return while
 * queriesOpen_ is false; Exit clears that flag again.
 */
#include "competitions/festival/FrameFestMannschaft.h"

#include "competitions/championship/FrameMeisterMannschaft.h"
#include "competitions/championship/FramePages.h"
#include "competitions/championship/Guarded.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/StationWrite.h"
#include "platform/Messages.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace festmannschaft {

// Inserts first and reads only after a failure, so the unique key decides between two stations,
// and not an earlier look that could be out of date by the time of the insert.
QString Zuordnen(data::Connection& c, int bewerbId, int unterbewerbId, int mannschaftId, int teilnehmerId) {
    try {
        c.executeForUser(
            "insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id, teilnehmer_id) "
            "values (:B, :U, :M, :T)",
            {{"B", bewerbId}, {"U", unterbewerbId}, {"M", mannschaftId}, {"T", teilnehmerId}});
        return {};
    } catch (const data::DbError& error) {
        // A key violation or a contention can mean that another station was quicker; any other
        // database error goes on to the caller.
        if (!error.isKeyViolation() && !data::isContention(error)) throw;
    }
    // Another station put him in a team of the sub-competition while ours
    // waited for the key (or before: the list of those in no team was
    // older), or is doing so still: what it stored decides.
    const QVariantMap key{
        {"BEWERB_ID", bewerbId}, {"UNTERBEWERB_ID", unterbewerbId}, {"TEILNEHMER_ID", teilnehmerId}};
    // The key leaves out the team, since a participant has one team per sub-competition; the team
    // is the value compared. If team 5 is wanted, a stored 5 ends as success, a stored 7 leads to
    // the message naming team 7.
    const data::Stored stored = data::storedUnder(c, QStringLiteral("FESTMANNSCHAFTTEILNEHMER"), key,
                                                  {{"MANNSCHAFT_ID", mannschaftId}});
    const QString wessen = TeilnehmerWessen(c, bewerbId, teilnehmerId);
    switch (stored) {
    case data::Stored::Wanted:
        return {};
    case data::Stored::Other: {
        // Looked up through the membership row itself, so the message names the team that holds
        // him now.
        const QString team =
            c.selectValue(
                 "select m.bezeichnung from festmannschaftteilnehmer x "
                 "join festmannschaft m on m.bewerb_id = x.bewerb_id and m.mannschaft_id = x.mannschaft_id "
                 "where x.bewerb_id = :B and x.unterbewerb_id = :U and x.teilnehmer_id = :T",
                 {{"B", bewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}})
                .toString();
        return QStringLiteral(
                   "%1 wurde inzwischen an einer anderen Station der Mannschaft „%2“ zugeordnet; es wurde "
                   "nichts geändert.")
            .arg(wessen, team);
    }
    // The insert failed although no row can be read, so the other station has not finished or has
    // withdrawn its row; trying again will settle it.
    case data::Stored::Nothing:
        break;
    }
    return QStringLiteral(
               "%1 wird gerade an einer anderen Station einer Mannschaft zugeordnet; es wurde nichts "
               "geändert. Bitte versuchen Sie es gleich noch einmal.")
        .arg(wessen);
}

// The team is part of the condition: if another station has moved him to a different team since
// the list was read, that newer row does not match and stays.
void Entfernen(data::Connection& c, int bewerbId, int unterbewerbId, int mannschaftId, int teilnehmerId) {
    c.executeForUser("delete from festmannschaftteilnehmer where bewerb_id = :B and unterbewerb_id = :U "
                     "and mannschaft_id = :M and teilnehmer_id = :T",
                     {{"B", bewerbId}, {"U", unterbewerbId}, {"M", mannschaftId}, {"T", teilnehmerId}});
}

// Covers the teams of every sub-competition of this competition, not just the current one; the
// team rows themselves stay.
void AlleZuruecksetzen(data::Connection& c, int bewerbId) {
    c.execute("delete from festmannschaftteilnehmer where bewerb_id = :B", {{"B", bewerbId}});
}

} // namespace festmannschaft

// The current team moved or changed: the members and the class list follow.
class TfrmFrameFestMannschaft::RowWatch : public data::DatasetObserver {
public:
    // Registers with the team table for as long as it lives, so it must not outlive that table or
    // the frame it calls back.
    RowWatch(data::Dataset& d, TfrmFrameFestMannschaft& f) : d_(d), f_(f) { d_.addObserver(this); }
    ~RowWatch() override { d_.removeObserver(this); }
    void currentRowChanged(int) override {
        // While a team is being inserted or edited the lists stay as they are; DBNavigatorClick
        // reads them again after the navigator's action.
        if (d_.State() != data::DatasetState::Browse) return;
        f_.ReadFestKlassen();
        f_.RefreshMitglied();
    }

private:
    data::Dataset& d_;
    TfrmFrameFestMannschaft& f_;
};

namespace {

// Participants of the competition, :B, with the condition added by the caller.
const char* const kTeilnehmer = "select t.bewerb_id, t.teilnehmer_id, t.schuetzen_nr, t.zuname, t.vorname, "
                                "t.verein_bezeichnung, t.geb_datum "
                                "from teilnehmer_v1 t where t.bewerb_id = :B and ";
// Kept apart from kTeilnehmer because the caller's condition goes between the two. The date of
// birth at the end gives namesakes of one club a fixed order.
const char* const kOrder = " order by t.verein_bezeichnung, t.zuname, t.vorname, t.geb_datum";
const QStringList kMemberColumns = {"SCHUETZEN_NR", "ZUNAME", "VORNAME", "VEREIN_BEZEICHNUNG", "GEB_DATUM"};

// Hooked to AfterOpen because both member queries are closed and reopened at each refresh. The
// names must be among the columns that kTeilnehmer selects.
void memberLabels(data::Dataset& q) {
    q.AfterOpen = [](data::Dataset& d) {
        const std::pair<const char*, const char*> labels[] = {{"SCHUETZEN_NR", "S.Nr."},
                                                              {"ZUNAME", "Zuname"},
                                                              {"VORNAME", "Vorname"},
                                                              {"VEREIN_BEZEICHNUNG", "Verein"},
                                                              {"GEB_DATUM", "Geb.Datum"}};
        for (const auto& [field, label] : labels)
            d.FieldByName(field).setDisplayLabel(QString::fromUtf8(label));
    };
}

} // namespace

// Builds and connects widgets only, without touching a dataset; makeQueries binds them later, when
// the data module is there. A signal arriving before that does no harm, as ReadFestKlassen returns
// while queriesOpen_ is false.
TfrmFrameFestMannschaft::TfrmFrameFestMannschaft(QWidget* parent) : TfrmFrameStandardEdit(parent) {
    setObjectName("frmFrameFestMannschaft");
    ToolButtonZURUECKSETZEN = new QToolButton;
    ToolButtonZURUECKSETZEN->setText("Mannschaften zurücksetzen");
    ToolButtonZURUECKSETZEN->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(ToolButtonZURUECKSETZEN);

    auto* edit = new QVBoxLayout(TabSheetDETAIL);
    PanelOBEN = new QWidget;
    auto* top = new QGridLayout(PanelOBEN);
    DBEditBEZEICHNUNG = dbEdit("BEZEICHNUNG");
    DBLookupComboBoxUNTERBEWERB = new TDBLookupComboBox;
    DBLookupComboBoxUNTERBEWERB->setDataField("UNTERBEWERB_ID");
    DBLookupComboBoxUNTERBEWERB->setKeyField("UNTERBEWERB_ID");
    DBLookupComboBoxUNTERBEWERB->setListField("BEZEICHNUNG");
    DBLookupComboBoxKLASSE = new TDBLookupComboBox;
    DBLookupComboBoxKLASSE->setDataField("FESTKLASSEN_ID");
    DBLookupComboBoxKLASSE->setKeyField("FESTKLASSEN_ID");
    DBLookupComboBoxKLASSE->setListField("BEZEICHNUNG");
    top->addWidget(new QLabel("Bezeichnung:"), 0, 0);
    top->addWidget(DBEditBEZEICHNUNG, 0, 1);
    top->addWidget(new QLabel("Bewerb:"), 1, 0);
    top->addWidget(DBLookupComboBoxUNTERBEWERB, 1, 1);
    top->addWidget(new QLabel("Klasse:"), 2, 0);
    top->addWidget(DBLookupComboBoxKLASSE, 2, 1);
    edit->addWidget(PanelOBEN);

    // The four pointers are filled in by this call, so the connections to the buttons have to come
    // after it.
    edit->addLayout(mannschaft::MemberLists(this, DBGridMITGLIEDER, ButtonPLUS, ButtonMINUS, DBGrid1));

    DBNavigatorSTAMMDATEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorBeforeAction(b); };
    // Changes the classes on offer as soon as another sub-competition is picked, before the team
    // is posted.
    connect(DBLookupComboBoxUNTERBEWERB, &QComboBox::currentIndexChanged, this,
            [this] { ReadFestKlassen(); });
    connect(ButtonPLUS, &QPushButton::clicked, this, [this] { guarded([this] { Plus(); }); });
    connect(ButtonMINUS, &QPushButton::clicked, this, [this] { guarded([this] { Minus(); }); });
    connect(ToolButtonZURUECKSETZEN, &QToolButton::clicked, this,
            [this] { guarded([this] { ToolButtonZURUECKSETZENClick(); }); });
}

// Defined here because the header only declares RowWatch and data::Dataset, and the unique_ptr
// members need the full types to delete them. The watch goes first, so no row change can call into
// the frame while its queries are being destroyed.
TfrmFrameFestMannschaft::~TfrmFrameFestMannschaft() {
    watch_.reset();
}

// QMitglieder doubles as the sign that the work is done, so later calls return at once. Without a
// data module nothing is built and the next InitStatus tries again.
void TfrmFrameFestMannschaft::makeQueries() {
    if (QMitglieder || !DM1) return;
    data::Connection& c = DM1->IBODatabase;
    // The null test is needed because in SQL null <> '6' is not true: sub-competitions with no
    // wertungs_art would otherwise be missing from the list.
    QUnterbewerb = std::make_unique<data::Dataset>(
        c, data::DatasetKind::Query,
        "select unterbewerb_id, bezeichnung from unterbewerb where bewerb_id = :B "
        "and (wertungs_art is null or wertungs_art <> '6') order by bezeichnung");
    QFestklassen = std::make_unique<data::Dataset>(
        c, data::DatasetKind::Query,
        "select fk.festklassen_id, k.bezeichnung from festklassen fk "
        "join klassen k on k.klassen_id = fk.klassen_id "
        "where fk.bewerb_id = :B and fk.unterbewerb_id = :U order by k.bezeichnung");
    QMitglieder = std::make_unique<data::Dataset>(
        c, data::DatasetKind::Query,
        QString(kTeilnehmer) +
            "exists (select 1 from festmannschaftteilnehmer m where m.bewerb_id = t.bewerb_id "
            "and m.teilnehmer_id = t.teilnehmer_id and m.mannschaft_id = :M)" +
            kOrder);
    // The first condition asks for an entry in the sub-competition, the second shuts out members
    // of any team of it, not just the current one. Somebody entered in sub-competitions 1 and 2
    // with a team in 1 is still offered to the teams of 2.
    QNichtmitglieder = std::make_unique<data::Dataset>(
        c, data::DatasetKind::Query,
        QString(kTeilnehmer) +
            "exists (select 1 from festteilnehmerklassen e where e.bewerb_id = t.bewerb_id "
            "and e.teilnehmer_id = t.teilnehmer_id and e.unterbewerb_id = :U) "
            "and not exists (select 1 from festmannschaftteilnehmer m where m.bewerb_id = t.bewerb_id "
            "and m.teilnehmer_id = t.teilnehmer_id and m.unterbewerb_id = :U)" +
            kOrder);
    // The lists are for display; memberships change only through the statements in festmannschaft.
    for (data::Dataset* q :
         {QUnterbewerb.get(), QFestklassen.get(), QMitglieder.get(), QNichtmitglieder.get()})
        q->setReadOnly(true);
    memberLabels(*QMitglieder);
    memberLabels(*QNichtmitglieder);

    data::Dataset& team = DM1->TFestmannschaft;
    DBNavigatorSTAMMDATEN->setDataSource(&team);
    for (TDataBound* b : std::initializer_list<TDataBound*>{DBEditBEZEICHNUNG, DBLookupComboBoxUNTERBEWERB,
                                                            DBLookupComboBoxKLASSE})
        b->setDataSource(&team);
    DBLookupComboBoxUNTERBEWERB->setListSource(QUnterbewerb.get());
    DBLookupComboBoxKLASSE->setListSource(QFestklassen.get());
    DBGridSTAMMDATEN->setDataSource(&team);
    DBGridSTAMMDATEN->setColumns({"BEZEICHNUNG", "UNTERBEWERB_BEZEICHNUNG", "KLASSEN_BEZEICHNUNG"});
    DBGridMITGLIEDER->setDataSource(QMitglieder.get());
    DBGrid1->setDataSource(QNichtmitglieder.get());
    DBGridMITGLIEDER->setColumns(kMemberColumns);
    DBGrid1->setColumns(kMemberColumns);
    // Made last, when the queries its callback uses exist.
    watch_ = std::make_unique<RowWatch>(team, *this);
}

// Taken from the current competition row, not from the team, so it also works when there is no
// team yet.
int TfrmFrameFestMannschaft::bewerbId() const {
    return DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
}

bool TfrmFrameFestMannschaft::editing() const {
    const auto st = DM1->TFestmannschaft.State();
    return st == data::DatasetState::Edit || st == data::DatasetState::Insert;
}

bool TfrmFrameFestMannschaft::hasTeam() const {
    return DM1->TFestmannschaft.Active() && !DM1->TFestmannschaft.IsEmpty();
}

// Does not call the base method, so it stores the status bar itself.
void TfrmFrameFestMannschaft::InitStatus(QStatusBar* StatusBar) {
    Statusbar = StatusBar;
    makeQueries();
    if (!QMitglieder) return;
    PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
    TabSheetDETAIL->setEnabled(true);
    const std::pair<int, const char*> labels[] = {{0, "Mannschaft"}, {1, "Bewerb"}, {2, "Klasse"}};
    // The numbers are positions in the column list set in makeQueries; reordering that list means
    // changing them too.
    for (const auto& [column, label] : labels)
        if (data::Field* f = DBGridSTAMMDATEN->columnField(column))
            f->setDisplayLabel(QString::fromUtf8(label));
    QUnterbewerb->Close();
    QUnterbewerb->setParam("B", bewerbId());
    QUnterbewerb->Open();
    // Has to be set before the next two calls, which do nothing without it.
    queriesOpen_ = true;
    ReadFestKlassen();
    RefreshMitglied();
    EnableEdit(false);
    // A team belongs to a sub-competition, so with none to choose from neither the navigator nor
    // the reset is of use.
    const bool any = !QUnterbewerb->IsEmpty();
    DBNavigatorSTAMMDATEN->setEnabled(any);
    ToolButtonZURUECKSETZEN->setEnabled(any);
    CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
}

// The pending team is posted while the queries are still open. The flag is cleared before they
// close, so a row change or combo signal during closing cannot open them again.
void TfrmFrameFestMannschaft::Exit() {
    if (!QMitglieder) return;
    PostPending(&DM1->TFestmannschaft);
    queriesOpen_ = false;
    for (data::Dataset* q :
         {QUnterbewerb.get(), QFestklassen.get(), QMitglieder.get(), QNichtmitglieder.get()})
        q->Close();
}

void TfrmFrameFestMannschaft::ReadFestKlassen() {
    if (!queriesOpen_) return;
    // The combo box is asked first because it holds a choice that is not posted yet; the team's
    // field is the fallback when nothing is selected there.
    QVariant u = DBLookupComboBoxUNTERBEWERB->KeyValue();
    if (u.isNull() && hasTeam()) u = DM1->TFestmannschaft.FieldByName("UNTERBEWERB_ID").Value();
    // Saves a requery when the sub-competition is the same as last time. Exit closes the query, so
    // the next showing, perhaps for another competition, always gets past this test.
    if (QFestklassen->Active() && QFestklassen->param("U") == u) return;
    QFestklassen->Close();
    QFestklassen->setParams({{"B", bewerbId()}, {"U", u.isNull() ? QVariant(0) : u}});
    QFestklassen->Open();
}

// Requeries both lists together, because one assignment takes a participant out of one and puts
// him into the other.
void TfrmFrameFestMannschaft::RefreshMitglied() {
    if (!queriesOpen_) return;
    const bool team = hasTeam();
    data::Dataset& t = DM1->TFestmannschaft;
    // With no team, or one whose sub-competition is still empty, -1 is passed so that both queries
    // can open all the same.
    const QVariant m = team ? t.FieldByName("MANNSCHAFT_ID").Value() : QVariant(-1);
    const QVariant u = team ? t.FieldByName("UNTERBEWERB_ID").Value() : QVariant(-1);
    for (data::Dataset* q : {QMitglieder.get(), QNichtmitglieder.get()}) {
        q->DisableControls();
        q->Close();
    }
    QMitglieder->setParams({{"B", bewerbId()}, {"M", m.isNull() ? QVariant(-1) : m}});
    QNichtmitglieder->setParams({{"B", bewerbId()}, {"U", u.isNull() ? QVariant(-1) : u}});
    for (data::Dataset* q : {QMitglieder.get(), QNichtmitglieder.get()}) {
        q->Open();
        q->EnableControls();
    }
}

// Editing the team and assigning members exclude each other: member rows are written with the ids
// of the team row, which has to be stored first.
void TfrmFrameFestMannschaft::EnableEdit(bool on) {
    PanelOBEN->setEnabled(on);
    const bool assign = !on && DM1->TFestmannschaft.Active() && DM1->TFestmannschaft.RecordCount() > 0;
    ButtonPLUS->setEnabled(assign);
    ButtonMINUS->setEnabled(assign);
}

// Turning the page reads the lists again, so assignments made at other stations meanwhile show up.
void TfrmFrameFestMannschaft::PageControlSTAMMDATENChange() {
    TfrmFrameStandardEdit::PageControlSTAMMDATENChange();
    RefreshMitglied();
}

void TfrmFrameFestMannschaft::DBGridSTAMMDATENDblClick() {
    TfrmFrameStandardEdit::DBGridSTAMMDATENDblClick();
    RefreshMitglied();
}

void TfrmFrameFestMannschaft::DBNavigatorBeforeAction(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit)
        PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
}

// Follows the state of the table and not the button pressed: a post that did not go through leaves
// the fields open for correction.
void TfrmFrameFestMannschaft::DBNavigatorClick(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbPost) CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
    TabSheetDETAIL->setEnabled(true);
    EnableEdit(editing());
    // Must come after EnableEdit, since Qt gives no focus to a disabled widget.
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit) DBEditBEZEICHNUNG->setFocus();
    ReadFestKlassen();
    RefreshMitglied();
}

// Posts a pending team first, because the member row refers to its ids; if that fails nothing is
// assigned. The ids come from the team row and the current row of the unassigned list.
void TfrmFrameFestMannschaft::Plus() {
    if (!PostPending(&DM1->TFestmannschaft) || !hasTeam() || !QNichtmitglieder->Active() ||
        QNichtmitglieder->IsEmpty())
        return;
    data::Dataset& t = DM1->TFestmannschaft;
    const QString told = festmannschaft::Zuordnen(DM1->IBODatabase, t.FieldByName("BEWERB_ID").AsInteger(),
                                                  t.FieldByName("UNTERBEWERB_ID").AsInteger(),
                                                  t.FieldByName("MANNSCHAFT_ID").AsInteger(),
                                                  QNichtmitglieder->FieldByName("TEILNEHMER_ID").AsInteger());
    // The lists are read again after the message too, so the other station's assignment becomes
    // visible.
    if (!told.isEmpty()) platform::showInformation(told);
    RefreshMitglied();
}

// Removes the participant on the current row of the member list, after the same posting and checks
// as Plus.
void TfrmFrameFestMannschaft::Minus() {
    if (!PostPending(&DM1->TFestmannschaft) || !hasTeam() || !QMitglieder->Active() || QMitglieder->IsEmpty())
        return;
    data::Dataset& t = DM1->TFestmannschaft;
    festmannschaft::Entfernen(
        DM1->IBODatabase, t.FieldByName("BEWERB_ID").AsInteger(), t.FieldByName("UNTERBEWERB_ID").AsInteger(),
        t.FieldByName("MANNSCHAFT_ID").AsInteger(), QMitglieder->FieldByName("TEILNEHMER_ID").AsInteger());
    RefreshMitglied();
}

void TfrmFrameFestMannschaft::ToolButtonZURUECKSETZENClick() {
    if (!platform::askYesNo(QStringLiteral(
            "Möchten Sie wirklich alle Mannschaftsmitglieder bei allen Mannschaften zurücksetzen?")))
        return;
    festmannschaft::AlleZuruecksetzen(DM1->IBODatabase, bewerbId());
    RefreshMitglied();
}

// Typing a letter in either member grid jumps to a surname instead of reaching the grid.
bool TfrmFrameFestMannschaft::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == DBGridMITGLIEDER || watched == DBGrid1)) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Arrow keys have no text and Enter gives a control character, so both go on to the base
        // class; "m" is one printable character and starts the search.
        if (text.size() == 1 && text.at(0).isPrint()) {
            if (data::Dataset* ds = static_cast<TDBGrid*>(watched)->DataSource())
                TfrmFrameMeisterMannschaft::GotoZuname(*ds, text.at(0));
            // The key counts as handled even when the grid has no dataset to search.
            return true;
        }
    }
    return TfrmFrameStandardEdit::eventFilter(watched, event);
}
