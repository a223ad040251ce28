/*
 * Assigns the participants of a competition to its teams and edits the teams themselves.
 * Membership is the MANNSCHAFT_ID in the participant's row, with null meaning no team, so
 * assigning, removing and resetting are updates on TEILNEHMER, followed by RefreshMitglied, which
 * reads both member lists again. InitStatus has to run before the lists can be used: it creates
 * the queries on the first showing, binds the controls and opens the data; Exit posts a pending
 * team and closes the lists. The current row of DM1->TMannschaft is the shared state that decides
 * whose members are shown. The same class serves both frames, told apart by vorderlader_.
 */
#include "competitions/championship/FrameMeisterMannschaft.h"

#include "competitions/championship/FramePages.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Error.h"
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

namespace mannschaft {

// A participant's row holds a single team id, so assigning replaces any earlier team. The
// competition id is part of the condition next to the participant id.
void Zuordnen(data::Connection& c, int bewerbId, int teilnehmerId, int mannschaftId) {
    c.executeForUser("update teilnehmer set mannschaft_id = :M where bewerb_id = :B and teilnehmer_id = :T",
                     {{"M", mannschaftId}, {"B", bewerbId}, {"T", teilnehmerId}});
}

// Clears the team whichever it is, which is why no team id is asked for.
void Entfernen(data::Connection& c, int bewerbId, int teilnehmerId) {
    c.executeForUser("update teilnehmer set mannschaft_id = null where bewerb_id = :B and teilnehmer_id = :T",
                     {{"B", bewerbId}, {"T", teilnehmerId}});
}

// Empties one team and leaves the team row alone; a team without members is simply no row updated.
// deleteTeam runs this before it removes the team.
void MitgliederFreigeben(data::Connection& c, int bewerbId, int mannschaftId) {
    c.executeForUser("update teilnehmer set mannschaft_id = null where bewerb_id = :B and mannschaft_id = :M",
                     {{"B", bewerbId}, {"M", mannschaftId}});
}

// Empties all teams of the competition at once; the teams stay.
void AlleFreigeben(data::Connection& c, int bewerbId) {
    c.execute("update teilnehmer set mannschaft_id = null where bewerb_id = :B", {{"B", bewerbId}});
}

} // namespace mannschaft

namespace {

// Participants of a competition with club, class and shooter; :B the
// competition, the condition on MANNSCHAFT_ID added by the caller.
const char* const kTeilnehmer =
    "select t.bewerb_id, t.schuetzen_nr, s.zuname, s.vorname, s.geb_datum, v.bezeichnung, tk.disziplin, "
    "tk.schuss, k.bezeichnung as alters_klasse, t.teilnehmer_id "
    "from teilnehmer t "
    "join vereine v on v.verein_id = t.verein_id "
    "join turnierklassen tk on tk.bewerb_id = t.bewerb_id and tk.turnierklassen_id = t.turnierklassen_id "
    "left join klassen k on k.klassen_id = tk.klassen_id "
    "join schuetzen s on s.schuetzen_id = t.schuetzen_id "
    "where t.bewerb_id = :B and ";
// Starts with a blank because it is appended directly to the membership condition, just as
// kTeilnehmer ends with "and " to take that condition.
const char* const kOrder = " order by v.bezeichnung, s.zuname, s.vorname";

// Prepares a member query before it is opened. The class text is calculated per row from age
// class, discipline and shots: "Senioren", "LG" and "40" become "Senioren LG 40". The age class
// comes from a left join, so a class without one still lists its participants. The column labels
// are set again after each opening.
void memberColumns(data::Dataset& q) {
    q.addCalcField(QStringLiteral("KLASSEN_BEZEICHNUNG"), data::FieldType::String, 250);
    q.OnCalcFields = [](data::Dataset& d) {
        d.FieldByName("KLASSEN_BEZEICHNUNG")
            .setValue(d.FieldByName("ALTERS_KLASSE").AsString() + " " + d.FieldByName("DISZIPLIN").AsString() + " " +
                      d.FieldByName("SCHUSS").AsString());
    };
    q.AfterOpen = [](data::Dataset& d) {
        const std::pair<const char*, const char*> labels[] = {{"SCHUETZEN_NR", "S.Nr."}, {"ZUNAME", "Zuname"},
                                                               {"VORNAME", "Vorname"},     {"BEZEICHNUNG", "Verein"},
                                                               {"KLASSEN_BEZEICHNUNG", "Klasse"},
                                                               {"GEB_DATUM", "Geb.Datum"}};
        for (const auto& [field, label] : labels) d.FieldByName(field).setDisplayLabel(QString::fromUtf8(label));
    };
}

// Used for both lists, so their columns match. A name here must be a column of kTeilnehmer or the
// calculated KLASSEN_BEZEICHNUNG.
const QStringList kMemberColumns = {"SCHUETZEN_NR", "ZUNAME", "VORNAME", "BEZEICHNUNG", "KLASSEN_BEZEICHNUNG",
                                    "GEB_DATUM"};

} // namespace

// Hands the two grids and two buttons back through the reference parameters. The returned layout
// has no parent yet: the caller must add it to its own layout, which gives the group boxes and
// buttons their owner, and must connect the buttons and data sources.
QHBoxLayout* mannschaft::MemberLists(QObject* filter, TDBGrid*& members, QPushButton*& plus, QPushButton*& minus,
                                     TDBGrid*& others) {
    auto* lists = new QHBoxLayout;
    auto* membersBox = new QGroupBox("Mitglieder");
    members = new TDBGrid;
    (new QVBoxLayout(membersBox))->addWidget(members);
    auto* buttons = new QVBoxLayout;
    plus = new QPushButton("Zuordnen");
    minus = new QPushButton("Entfernen");
    buttons->addStretch();
    buttons->addWidget(plus);
    buttons->addWidget(minus);
    buttons->addStretch();
    auto* othersBox = new QGroupBox("Nicht zugeordnet");
    others = new TDBGrid;
    (new QVBoxLayout(othersBox))->addWidget(others);
    lists->addWidget(membersBox);
    lists->addLayout(buttons);
    lists->addWidget(othersBox);
    // The grids take no input, so typed letters are free for the surname search in the filter
    // object.
    for (TDBGrid* g : {members, others}) {
        g->setReadOnly(true);
        g->installEventFilter(filter);
    }
    return lists;
}

TfrmFrameMeisterMannschaft::TfrmFrameMeisterMannschaft(QWidget* parent) : TfrmFrameMeisterMannschaft(false, parent) {}

TfrmFrameVorderladerMannschaft::TfrmFrameVorderladerMannschaft(QWidget* parent)
    : TfrmFrameMeisterMannschaft(true, parent) {}

// Creates and connects the controls without touching the data module; the data sources follow in
// makeQueries. The flag picks the object name, the class list's field and the label in front of
// it.
TfrmFrameMeisterMannschaft::TfrmFrameMeisterMannschaft(bool vorderlader, QWidget* parent)
    : TfrmFrameStandard(parent), vorderlader_(vorderlader) {
    setObjectName(vorderlader ? "frmFrameVorderladerMannschaft" : "frmFrameMeisterMannschaft");
    const FramePages f = buildFramePages(this, QStringLiteral("Mannschaften zurücksetzen"));
    ToolBar1 = f.toolBar;
    DBNavigator = f.navigator;
    ToolButtonZURUECKSETZEN = f.button;
    PageControl = f.pages;
    TabSheetBEARBEITEN = f.edit;
    TabSheetUEBERSICHT = f.overview;

    auto* edit = new QVBoxLayout(TabSheetBEARBEITEN);
    PanelOBEN = new QWidget;
    auto* top = new QGridLayout(PanelOBEN);
    DBEditBEZEICHNUNG = new TDBEdit;
    DBEditBEZEICHNUNG->setDataField("BEZEICHNUNG");
    DBLookupComboBoxKLASSE = new TDBLookupComboBox;
    DBLookupComboBoxKLASSE->setDataField("TURNIERKLASSEN_ID");
    DBLookupComboBoxKLASSE->setKeyField("TURNIERKLASSEN_ID");
    DBLookupComboBoxKLASSE->setListField(vorderlader ? "DISZIPLIN" : "KLASSEN_BEZEICHNUNG");
    LabelTYP = new QLabel("Typ:");
    DBComboBoxTYP = new TDBValueComboBox;
    DBComboBoxTYP->setDataField("HEIM_GAST");
    // Texts and codes pair up by position, so "Gastmannschaft" is stored as "G".
    DBComboBoxTYP->setItems({"Heimmannschaft", "Gastmannschaft", "nicht zugeordnet"});
    DBComboBoxTYP->setValues({"H", "G", "N"});
    top->addWidget(new QLabel("Bezeichnung:"), 0, 0);
    top->addWidget(DBEditBEZEICHNUNG, 0, 1);
    top->addWidget(new QLabel(vorderlader ? "Bewerb:" : "Klasse:"), 1, 0);
    top->addWidget(DBLookupComboBoxKLASSE, 1, 1);
    top->addWidget(LabelTYP, 2, 0);
    top->addWidget(DBComboBoxTYP, 2, 1);
    edit->addWidget(PanelOBEN);

    // Fills the four member pointers, so it has to come before the button connections further
    // down.
    edit->addLayout(mannschaft::MemberLists(this, DBGridMITGLIEDER, ButtonPLUS, ButtonMINUS, DBGrid1));

    DBGridMANNSCHAFT = new TDBGrid;
    DBGridMANNSCHAFT->setReadOnly(true);
    (new QVBoxLayout(TabSheetUEBERSICHT))->addWidget(DBGridMANNSCHAFT);

    // BeforeAction can still stop a navigator action by throwing Abort, as the delete does;
    // OnClick updates the frame for the state the action left behind.
    DBNavigator->BeforeAction = [this](TNavigateBtn b) { DBNavigatorBeforeAction(b); };
    DBNavigator->OnClick = [this](TNavigateBtn b) { DBNavigatorClick(b); };
    DBGridMANNSCHAFT->OnDblClick = [this] { DBGridMANNSCHAFTDblClick(); };
    DBGridMANNSCHAFT->OnTitleClick = [this](int column) { SortGridByColumn(DBGridMANNSCHAFT, column); };
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    connect(ButtonPLUS, &QPushButton::clicked, this, [this] { Plus(); });
    connect(ButtonMINUS, &QPushButton::clicked, this, [this] { Minus(); });
    connect(ToolButtonZURUECKSETZEN, &QToolButton::clicked, this, [this] { ToolButtonZURUECKSETZENClick(); });
}

TfrmFrameMeisterMannschaft::~TfrmFrameMeisterMannschaft() = default;

// Runs its body once: later calls find QMitglieder set and return. Without a data module nothing
// is created, and a later call tries again.
void TfrmFrameMeisterMannschaft::makeQueries() {
    if (QMitglieder || !DM1) return;
    data::Connection& c = DM1->IBODatabase;
    QTurnierklassen = std::make_unique<data::Dataset>(
        c, data::DatasetKind::Query,
        "select klassen_bezeichnung, turnierklassen_id, disziplin, schuss_pro_scheibe, bezeichnung "
        "from turnierklassen_v1 where bewerb_id = :B order by klassen_bezeichnung");
    // Both lists share one select and differ only in the membership condition. The inner joins
    // leave out a participant whose club, class or shooter row is missing.
    QMitglieder = std::make_unique<data::Dataset>(c, data::DatasetKind::Query,
                                                  QString(kTeilnehmer) + MitgliedBedingung(true) + kOrder);
    QNichtmitglieder = std::make_unique<data::Dataset>(c, data::DatasetKind::Query,
                                                       QString(kTeilnehmer) + MitgliedBedingung(false) + kOrder);
    // Membership is changed by update statements, never through these datasets.
    for (data::Dataset* q : {QTurnierklassen.get(), QMitglieder.get(), QNichtmitglieder.get()}) q->setReadOnly(true);
    memberColumns(*QMitglieder);
    memberColumns(*QNichtmitglieder);

    data::Dataset& team = DM1->TMannschaft;
    DBNavigator->setDataSource(&team);
    DBEditBEZEICHNUNG->setDataSource(&team);
    DBLookupComboBoxKLASSE->setDataSource(&team);
    DBLookupComboBoxKLASSE->setListSource(QTurnierklassen.get());
    DBComboBoxTYP->setDataSource(&team);
    DBGridMANNSCHAFT->setDataSource(&team);
    // The order matters: InitStatus labels column 0 as the team and column 1 as the class.
    DBGridMANNSCHAFT->setColumns({"BEZEICHNUNG", vorderlader_ ? "DISZIPLIN" : "TURNIERKLASSEN_BEZEICHNUNG"});
    DBGridMITGLIEDER->setDataSource(QMitglieder.get());
    DBGrid1->setDataSource(QNichtmitglieder.get());
    DBGridMITGLIEDER->setColumns(kMemberColumns);
    DBGrid1->setColumns(kMemberColumns);
}

int TfrmFrameMeisterMannschaft::bewerbId() const { return DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger(); }

bool TfrmFrameMeisterMannschaft::editing() const {
    const auto st = DM1->TMannschaft.State();
    return st == data::DatasetState::Edit || st == data::DatasetState::Insert;
}

// The queries must exist before anything else here, since the class list is reopened for the
// current competition. Switching the page refreshes the members only if the page really changes,
// so RefreshMitglied is also called directly.
void TfrmFrameMeisterMannschaft::InitStatus(QStatusBar*) {
    makeQueries();
    PageControl->setCurrentWidget(TabSheetBEARBEITEN);
    DM1->TKlassen.Refresh();
    QTurnierklassen->Close();
    QTurnierklassen->setParam("B", bewerbId());
    QTurnierklassen->Open();
    RefreshMitglied();
    // The frame starts in browsing mode, with the name panel locked and the assign buttons open if
    // there is a team.
    EnableEdit(false);
    CheckNavigatorEditButton(DBNavigator);
    if (DBGridMANNSCHAFT->columnField(1))
        DBGridMANNSCHAFT->columnField(1)->setDisplayLabel(vorderlader_ ? "Bewerb" : "Wettbewerbsklasse");
    if (DBGridMANNSCHAFT->columnField(0)) DBGridMANNSCHAFT->columnField(0)->setDisplayLabel("Mannschaft");
    // The home/guest type matters only to a team comparison.
    const bool vergleich = !vorderlader_ && DM1->TBewerb.FieldByName("MANNSCHAFTSWERTUNG").AsString() == "V";
    LabelTYP->setVisible(vergleich);
    DBComboBoxTYP->setVisible(vergleich);
}

// Without queries the frame was never shown and there is nothing to post or close. The lists are
// closed whatever comes of the posting; the query objects are kept for the next InitStatus.
void TfrmFrameMeisterMannschaft::Exit() {
    if (!QMitglieder) return;
    PostPending(&DM1->TMannschaft);
    for (data::Dataset* q : {QTurnierklassen.get(), QMitglieder.get(), QNichtmitglieder.get()}) q->Close();
}

// Reads both lists again for the current team. To be called after anything that changes the
// current team or a membership.
void TfrmFrameMeisterMannschaft::RefreshMitglied() {
    if (!QMitglieder) return;
    data::Dataset& team = DM1->TMannschaft;
    const bool hasTeam = team.Active() && !team.IsEmpty();
    const QVariant bewerb = hasTeam ? team.FieldByName("BEWERB_ID").Value() : QVariant(bewerbId());
    // Without a team the id is a null integer. In SQL "mannschaft_id = null" matches no row, so
    // the member list comes up empty while the unassigned participants of the competition are
    // still listed.
    const QVariant id = hasTeam ? team.FieldByName("MANNSCHAFT_ID").Value() : QVariant(QMetaType::fromType<int>());
    // Keeps the grids quiet while the queries are closed and reopened; the matching EnableControls
    // calls must follow for both.
    QMitglieder->DisableControls();
    QNichtmitglieder->DisableControls();
    QVariantMap p = MitgliedParameter();
    // Inserted after the parameters from MitgliedParameter, so this competition id wins over an
    // entry of the same name.
    p.insert("B", bewerb);
    QMitglieder->Close();
    QMitglieder->setParams(p);
    // Only the member query has a :M; the condition for the unassigned tests for null and takes no
    // team.
    QMitglieder->setParam("M", id);
    QMitglieder->Open();
    QNichtmitglieder->Close();
    QNichtmitglieder->setParams(p);
    QNichtmitglieder->Open();
    QMitglieder->EnableControls();
    QNichtmitglieder->EnableControls();
}

// Editing a team and assigning members exclude each other: with on set the name panel is open and
// both buttons are off. With on cleared the buttons still need KannZuordnen and at least one team,
// so with 0 teams everything is disabled.
void TfrmFrameMeisterMannschaft::EnableEdit(bool on) {
    PanelOBEN->setEnabled(on);
    const bool assign = !on && KannZuordnen() && DM1->TMannschaft.Active() && DM1->TMannschaft.RecordCount() > 0;
    ButtonPLUS->setEnabled(assign);
    ButtonMINUS->setEnabled(assign);
}

// Another team may have become current on the overview, so the lists are read again.
void TfrmFrameMeisterMannschaft::PageControlChange() { RefreshMitglied(); }

void TfrmFrameMeisterMannschaft::DBGridMANNSCHAFTDblClick() {
    PageControl->setCurrentWidget(TabSheetBEARBEITEN);
    RefreshMitglied();
}

// Inserting and editing move to the page that holds the input fields. For a delete, the buttons
// and lists are updated before the throw, since nothing after it runs; removing the last team, for
// instance, has to switch the assign buttons off.
void TfrmFrameMeisterMannschaft::DBNavigatorBeforeAction(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit)
        PageControl->setCurrentWidget(TabSheetBEARBEITEN);
    if (Button == TNavigateBtn::nbDelete) {
        // Done here as a whole, the navigator's own delete is skipped.
        deleteTeam();
        EnableEdit(editing());
        CheckNavigatorEditButton(DBNavigator);
        RefreshMitglied();
        throw data::Abort();
    }
}

// Frees the members and deletes the team as one unit, so that no participant keeps the id of a
// deleted team and a failed delete does not cost the team its members.
void TfrmFrameMeisterMannschaft::deleteTeam() {
    data::Dataset& team = DM1->TMannschaft;
    if (team.IsEmpty() || !platform::askYesNo(QStringLiteral("Datensatz löschen?"))) return;
    data::Connection& c = DM1->IBODatabase;
    // Only a transaction started here is committed or rolled back; inside a running one that
    // decision stays with whoever opened it.
    const bool own = !c.inTransaction();
    try {
        if (own) c.startTransaction();
        // Has to come before the delete: afterwards the team's row, and with it the ids read here,
        // is no longer the current one.
        MitgliederFreigeben(c, team.FieldByName("BEWERB_ID").AsInteger(), team.FieldByName("MANNSCHAFT_ID").AsInteger());
        team.Delete();
        if (own) c.commit();
    } catch (const std::exception& e) {
        if (own) c.rollback();
        ShowDataError(e);
        // Brings the dataset back in line with the database after the failure. A further error is
        // dropped because the first has already been shown.
        try {
            team.Refresh();
        } catch (const std::exception&) {
        }
    }
}

// The panel is enabled first, as a disabled field cannot take the focus.
void TfrmFrameMeisterMannschaft::DBNavigatorClick(TNavigateBtn Button) {
    EnableEdit(editing());
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit) DBEditBEZEICHNUNG->setFocus();
    if (Button == TNavigateBtn::nbPost) CheckNavigatorEditButton(DBNavigator);
    RefreshMitglied();
}

// False means the pending team could not be stored; Plus and Minus then stop, so no participant is
// assigned to a team that is not in the database.
bool TfrmFrameMeisterMannschaft::postTeam() { return PostPending(&DM1->TMannschaft); }

// Moves the current row of the right-hand list into the current team. The lists are read again
// after an error too, so they show what is really stored.
void TfrmFrameMeisterMannschaft::Plus() {
    if (!postTeam() || QNichtmitglieder->IsEmpty() || DM1->TMannschaft.IsEmpty()) return;
    try {
        Zuordnen(QNichtmitglieder->FieldByName("BEWERB_ID").AsInteger(),
                 QNichtmitglieder->FieldByName("TEILNEHMER_ID").AsInteger(),
                 DM1->TMannschaft.FieldByName("MANNSCHAFT_ID").AsInteger());
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    RefreshMitglied();
}

// Counterpart of Plus, working on the current row of the member list. An empty list also covers
// the case without a team.
void TfrmFrameMeisterMannschaft::Minus() {
    if (!postTeam() || QMitglieder->IsEmpty()) return;
    try {
        Entfernen(QMitglieder->FieldByName("BEWERB_ID").AsInteger(), QMitglieder->FieldByName("TEILNEHMER_ID").AsInteger(),
                  DM1->TMannschaft.FieldByName("MANNSCHAFT_ID").AsInteger());
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    RefreshMitglied();
}

// Affects the whole competition, not just the team on screen, hence the question first.
void TfrmFrameMeisterMannschaft::ToolButtonZURUECKSETZENClick() {
    if (!platform::askYesNo(
            QStringLiteral("Möchten Sie wirklich alle Mannschaftsmitglieder bei allen Mannschaften zurücksetzen?")))
        return;
    try {
        AlleFreigeben(bewerbId());
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    RefreshMitglied();
}

// With team 5 current, a participant with team id 5 is a member, one with null is unassigned, and
// one with 7 appears in neither list until it is removed from team 7.
QString TfrmFrameMeisterMannschaft::MitgliedBedingung(bool mitglieder) const {
    return mitglieder ? QStringLiteral("t.mannschaft_id = :M") : QStringLiteral("t.mannschaft_id is null");
}

void TfrmFrameMeisterMannschaft::Zuordnen(int bewerbId, int teilnehmerId, int mannschaftId) {
    mannschaft::Zuordnen(DM1->IBODatabase, bewerbId, teilnehmerId, mannschaftId);
}

// The team id is left unnamed because a participant has only one team to leave.
void TfrmFrameMeisterMannschaft::Entfernen(int bewerbId, int teilnehmerId, int) {
    mannschaft::Entfernen(DM1->IBODatabase, bewerbId, teilnehmerId);
}

void TfrmFrameMeisterMannschaft::AlleFreigeben(int bewerbId) { mannschaft::AlleFreigeben(DM1->IBODatabase, bewerbId); }

// Takes the connection from the caller so that the update runs in deleteTeam's transaction.
void TfrmFrameMeisterMannschaft::MitgliederFreigeben(data::Connection& c, int bewerbId, int mannschaftId) {
    mannschaft::MitgliederFreigeben(c, bewerbId, mannschaftId);
}

// Jumps to the first row whose surname starts with the letter, ignoring case; without a match the
// current row stays. The search always begins at the top, so the same key does not step on to the
// next match. Rows count from 0 but record numbers from 1: with initials A, H, H the key "h"
// matches row 1 and sets record 2.
void TfrmFrameMeisterMannschaft::GotoZuname(data::Dataset& dataset, QChar c) {
    if (!dataset.Active() || dataset.IsEmpty() || c.isNull()) return;
    const QString wanted(c.toUpper());
    for (int row = 0; row < dataset.RecordCount(); ++row) {
        if (dataset.valueAt(row, dataset.FieldByName("ZUNAME").Index()).toString().left(1).toUpper() == wanted) {
            dataset.setRecNo(row + 1);
            return;
        }
    }
}

// A single printable character in either grid starts the search and is consumed, even if no
// surname matches. Arrow keys and Enter carry no printable text and go on to the base class, so
// moving through the grid still works.
bool TfrmFrameMeisterMannschaft::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == DBGridMITGLIEDER || watched == DBGrid1)) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1 && text.at(0).isPrint()) {
            data::Dataset* ds = static_cast<TDBGrid*>(watched)->DataSource();
            if (ds) GotoZuname(*ds, text.at(0));
            return true;
        }
    }
    return TfrmFrameStandard::eventFilter(watched, event);
}
