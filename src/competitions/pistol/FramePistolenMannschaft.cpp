/*
 * Forms teams for a pistol event and assigns participants to them round by round. BewerbChange
 * filters the team table to the chosen event, and RefreshMitglieder fills two lists for the
 * current team and round: its members, and the event's participants who have no team in that
 * round. Zuordnen and Entfernen write the assignment with SQL and then reload both lists. The
 * chosen event, round and team are not kept in fields; they are the current rows of the data
 * module's tables, read anew by small getters. bind must have run first, as the two queries do not
 * exist before.
 */
#include "competitions/pistol/FramePistolenMannschaft.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/FramePages.h"
#include "competitions/championship/SuchBox.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/StationWrite.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The round chosen when the frame was last left, for the whole run.
int gemerkteRunde = 0;

using dmsteps::editing;

// The columns both member grids show, in the order both are sorted by.
const char* const kMitgliedSpalten =
    "select t.teilnehmer_id, t.schuetzen_nr, s.zuname, s.vorname, v.bezeichnung as verein, "
    "k.bezeichnung as klasse, s.geb_datum from pistolen_teilnehmer_bewerb a "
    "join teilnehmer t on t.bewerb_id = a.bewerb_id and t.teilnehmer_id = a.teilnehmer_id "
    "join schuetzen s on s.schuetzen_id = t.schuetzen_id left join vereine v on v.verein_id = t.verein_id "
    "left join pistolenklassen pk on pk.bewerb_id = a.bewerb_id and pk.pistolenbewerb_id = "
    "a.pistolenbewerb_id "
    "and pk.pistolenklassen_id = a.pistolenklassen_id left join klassen k on k.klassen_id = pk.klassen_id "
    "where a.bewerb_id = :B and a.pistolenbewerb_id = :P and ";
// kMitgliedSpalten ends in "and ", so a condition has to stand between it and this order. Both
// lists are sorted by club first and by surname within the club.
const char* const kMitgliedOrdnung = " order by v.bezeichnung, s.zuname, s.vorname, s.geb_datum";

} // namespace

TfrmFramePistolenMannschaft::TfrmFramePistolenMannschaft(QWidget* parent) : TfrmFrameStandardEdit(parent) {
    setObjectName(QStringLiteral("frmFramePistolenMannschaft"));
    LabelBEWERB = new QLabel(QStringLiteral("  Pistolenbewerb:  "));
    ComboBoxBEWERB = new TDBSearchComboBox;
    ComboBoxBEWERB->setMinimumWidth(200);
    LabelRUNDE = new QLabel(QStringLiteral("  Runde:  "));
    ComboBoxRUNDE = new TDBSearchComboBox;
    ComboBoxRUNDE->setMinimumWidth(160);
    ToolButtonZURUECKSETZEN = new QToolButton;
    ToolButtonZURUECKSETZEN->setText(QStringLiteral("Mannschaften zurücksetzen"));
    ToolBar1->addWidget(LabelBEWERB);
    ToolBar1->addWidget(ComboBoxBEWERB);
    // The round and the reset get a bar of their own below: beside the
    // navigator and the event they would go behind the bar's overflow menu at
    // the main window's smallest width.
    auto* zweite = new QToolBar(this);
    zweite->setObjectName(QStringLiteral("ToolBar2"));
    zweite->setFixedHeight(ToolBar1->height());
    for (QWidget* w : std::initializer_list<QWidget*>{LabelRUNDE, ComboBoxRUNDE, ToolButtonZURUECKSETZEN})
        zweite->addWidget(w);
    static_cast<QBoxLayout*>(layout())->insertWidget(1, zweite);

    auto* detail = new QVBoxLayout(TabSheetDETAIL);
    PanelMANNSCHAFT = new QWidget;
    auto* form = new QFormLayout(PanelMANNSCHAFT);
    DBEditBEZEICHNUNG = dbEdit("BEZEICHNUNG");
    DBLookupComboBoxKLASSE = new TDBLookupComboBox;
    DBLookupComboBoxKLASSE->setDataField(QStringLiteral("PISTOLENKLASSEN_ID"));
    DBLookupComboBoxKLASSE->setKeyField(QStringLiteral("PISTOLENKLASSEN_ID"));
    DBLookupComboBoxKLASSE->setListField(QStringLiteral("KLASSEN_BEZEICHNUNG"));
    form->addRow(QStringLiteral("Bezeichnung:"), DBEditBEZEICHNUNG);
    form->addRow(QStringLiteral("Klasse:"), DBLookupComboBoxKLASSE);
    detail->addWidget(PanelMANNSCHAFT);
    auto* lists = new QHBoxLayout;
    GroupBoxMITGLIEDER = new QGroupBox(QStringLiteral("Mitglieder"));
    DBGridMITGLIEDER = new TDBGrid;
    DBGridMITGLIEDER->setReadOnly(true);
    (new QVBoxLayout(GroupBoxMITGLIEDER))->addWidget(DBGridMITGLIEDER);
    auto* buttons = new QVBoxLayout;
    ButtonZUORDNEN = new QPushButton(QStringLiteral("Zuordnen"));
    ButtonENTFERNEN = new QPushButton(QStringLiteral("Entfernen"));
    buttons->addStretch();
    buttons->addWidget(ButtonZUORDNEN);
    buttons->addWidget(ButtonENTFERNEN);
    buttons->addStretch();
    GroupBoxNICHT_ZUGEORDNET = new QGroupBox(QStringLiteral("Nicht zugeordnet"));
    DBGridNICHT_ZUGEORDNET = new TDBGrid;
    DBGridNICHT_ZUGEORDNET->setReadOnly(true);
    (new QVBoxLayout(GroupBoxNICHT_ZUGEORDNET))->addWidget(DBGridNICHT_ZUGEORDNET);
    lists->addWidget(GroupBoxMITGLIEDER, 1);
    lists->addLayout(buttons);
    lists->addWidget(GroupBoxNICHT_ZUGEORDNET, 1);
    detail->addLayout(lists, 1);
    for (TDBGrid* g : {DBGridMITGLIEDER, DBGridNICHT_ZUGEORDNET})
        g->installEventFilter(this);

    DBNavigatorSTAMMDATEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorSTAMMDATENBeforeAction(b); };
    // activated comes only when the user picks an entry, not when the list is filled or the index
    // is set in code, so InitStatus calls BewerbChange itself.
    connect(ComboBoxBEWERB, &QComboBox::activated, this, [this] { BewerbChange(); });
    connect(ComboBoxRUNDE, &QComboBox::activated, this, [this] { RundeChange(); });
    connect(ButtonZUORDNEN, &QPushButton::clicked, this, [this] { ButtonZUORDNENClick(); });
    connect(ButtonENTFERNEN, &QPushButton::clicked, this, [this] { ButtonENTFERNENClick(); });
    connect(ToolButtonZURUECKSETZEN, &QToolButton::clicked, this, [this] { ToolButtonZURUECKSETZENClick(); });
}

// The grids show queries owned by this object, which are freed before the child widgets are
// deleted, so they have to be detached here. The class box lets go of the data module's table
// likewise.
TfrmFramePistolenMannschaft::~TfrmFramePistolenMannschaft() {
    DBGridMITGLIEDER->setDataSource(nullptr);
    DBGridNICHT_ZUGEORDNET->setDataSource(nullptr);
    DBLookupComboBoxKLASSE->setListSource(nullptr);
}

// Runs at the first showing instead of in the constructor, because it needs DM1. Without DM1
// bound_ stays false, and InitStatus, Exit, BewerbChange, RefreshMitglieder and EditMode return
// early.
void TfrmFramePistolenMannschaft::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset& m = DM1->TPistolenMannschaft;
    DBNavigatorSTAMMDATEN->setDataSource(&m);
    DBEditBEZEICHNUNG->setDataSource(&m);
    DBLookupComboBoxKLASSE->setDataSource(&m);
    DBGridSTAMMDATEN->setDataSource(&m);
    DBGridSTAMMDATEN->setColumns({"BEZEICHNUNG", "KLASSEN_BEZEICHNUNG"});
    mitglieder_ = data::Dataset::query(
        DM1->IBODatabase,
        QString::fromLatin1(kMitgliedSpalten) +
            "exists (select 1 from pistolenmannschaftteilnehmer mt where mt.bewerb_id = a.bewerb_id "
            "and mt.pistolenbewerb_id = a.pistolenbewerb_id and mt.unterbewerb_id = :U "
            "and mt.teilnehmer_id = a.teilnehmer_id and mt.mannschaft_id = :M)" +
            kMitgliedOrdnung);
    // Free means that no row of the round names a team, so a row whose team was cleared counts as
    // free too. Participant 7 in team 3 of round 2 is missing from the free list of round 2,
    // whichever team is shown, but appears in that of round 1 if he has no team there.
    frei_ = data::Dataset::query(
        DM1->IBODatabase,
        QString::fromLatin1(kMitgliedSpalten) +
            "not exists (select 1 from pistolenmannschaftteilnehmer mt where mt.bewerb_id = a.bewerb_id "
            "and mt.pistolenbewerb_id = a.pistolenbewerb_id and mt.unterbewerb_id = :U "
            "and mt.teilnehmer_id = a.teilnehmer_id and mt.mannschaft_id is not null)" +
            kMitgliedOrdnung);
}

int TfrmFramePistolenMannschaft::bewerbId() const {
    data::Dataset& b = DM1->TBewerb;
    return b.Active() && !b.IsEmpty() ? b.FieldByName("BEWERB_ID").AsInteger() : 0;
}

// No event is -1 and not 0, since the callers test for >= 0 and so accept 0 as an id; a missing
// competition or round is 0.
int TfrmFramePistolenMannschaft::Pistolenbewerb() const {
    data::Dataset& e = DM1->TPistolenBewerb;
    return e.Active() && !e.IsEmpty() ? e.FieldByName("PISTOLENBEWERB_ID").AsInteger() : -1;
}

int TfrmFramePistolenMannschaft::Runde() const {
    data::Dataset& u = DM1->TUnterbewerb;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("UNTERBEWERB_ID").AsInteger() : 0;
}

// A team being inserted counts as 0, the same as no team, because its row is not stored yet. The
// member list is then asked for team 0, and Zuordnen has to post the row first.
int TfrmFramePistolenMannschaft::mannschaftId() const {
    data::Dataset& m = DM1->TPistolenMannschaft;
    if (!m.Active() || m.IsEmpty() || m.State() == data::DatasetState::Insert) return 0;
    return m.FieldByName("MANNSCHAFT_ID").AsInteger();
}

void TfrmFramePistolenMannschaft::fillRunden() {
    data::Dataset& u = DM1->TUnterbewerb;
    ComboBoxRUNDE->setListSource(&u, QStringLiteral("BEZEICHNUNG"));
    if (!u.Active() || u.IsEmpty()) return;
    // The round of the last visit is taken up again; if there is none, or it is not found among
    // the rounds, the first one becomes current.
    if (gemerkteRunde <= 0 || !u.Locate(QStringLiteral("UNTERBEWERB_ID"), gemerkteRunde)) u.First();
}

void TfrmFramePistolenMannschaft::InitStatus(QStatusBar* StatusBar) {
    bind();
    Statusbar = StatusBar;
    if (!bound_) return;
    labelColumns();
    PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
    try {
        data::Dataset& e = DM1->TPistolenBewerb;
        if (e.Active()) e.First();
        ComboBoxBEWERB->setListSource(&e, QStringLiteral("BEZEICHNUNG"));
        fillRunden();
        BewerbChange();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    EditMode();
    const bool ready = Runde() > 0 && Pistolenbewerb() >= 0;
    DBNavigatorSTAMMDATEN->setEnabled(ready);
    CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
}

void TfrmFramePistolenMannschaft::labelColumns() {
    data::Dataset& m = DM1->TPistolenMannschaft;
    if (data::Field* f = m.FindField(QStringLiteral("BEZEICHNUNG")))
        f->setDisplayLabel(QStringLiteral("Mannschaft"));
    if (data::Field* f = m.FindField(QStringLiteral("KLASSEN_BEZEICHNUNG")))
        f->setDisplayLabel(QStringLiteral("Wettbewerbsklasse"));
}

// A pending team edit is posted first, and the grids are detached before their queries close. The
// round is kept outside the object, so a frame created later takes it up too.
void TfrmFramePistolenMannschaft::Exit() {
    if (!bound_) return;
    PostPending(&DM1->TPistolenMannschaft);
    DBGridMITGLIEDER->setDataSource(nullptr);
    DBGridNICHT_ZUGEORDNET->setDataSource(nullptr);
    mitglieder_->Close();
    frei_->Close();
    gemerkteRunde = Runde();
}

void TfrmFramePistolenMannschaft::BewerbChange() {
    if (!bound_) return;
    data::Dataset& m = DM1->TPistolenMannschaft;
    // An open edit belongs to a team of the old event, so it is posted before the filter takes
    // that row out of view.
    PostPending(&m);
    m.setFilter(QStringLiteral("BEWERB_ID = :BEWERB_ID AND PISTOLENBEWERB_ID = :PISTOLENBEWERB_ID"),
                {{"BEWERB_ID", bewerbId()}, {"PISTOLENBEWERB_ID", Pistolenbewerb()}});
    DBLookupComboBoxKLASSE->setListSource(&DM1->TPistolenKlassen);
    RefreshMitglieder();
    EditMode();
}

// Teams belong to the event, not to a round; only their members differ by round. So the team table
// keeps its filter and just the two lists are loaded.
void TfrmFramePistolenMannschaft::RundeChange() {
    RefreshMitglieder();
}

void TfrmFramePistolenMannschaft::RefreshMitglieder() {
    if (!bound_) return;
    try {
        const QVariantMap p{
            {"B", bewerbId()}, {"P", Pistolenbewerb()}, {"U", Runde()}, {"M", mannschaftId()}};
        for (auto [q, grid] : {std::pair{mitglieder_.get(), DBGridMITGLIEDER},
                               std::pair{frei_.get(), DBGridNICHT_ZUGEORDNET}}) {
            // Detached first, so a query that fails to open leaves its grid empty instead of
            // showing the rows of another team.
            grid->setDataSource(nullptr);
            q->Close();
            // The free list has no :M, so a value is set only where the query's text names its
            // parameter.
            for (auto it = p.begin(); it != p.end(); ++it)
                if (q->SQL().contains(":" + it.key())) q->setParam(it.key(), it.value());
            q->Open();
            // The order here is also that of the columns. TEILNEHMER_ID is selected but not shown;
            // the two buttons read it from the current row.
            const QList<QPair<const char*, const char*>> labels{
                {"SCHUETZEN_NR", "S.Nr."}, {"ZUNAME", "Zuname"}, {"VORNAME", "Vorname"},
                {"VEREIN", "Verein"},      {"KLASSE", "Klasse"}, {"GEB_DATUM", "Geb.Datum"}};
            QStringList columns;
            for (const auto& [field, label] : labels) {
                if (data::Field* f = q->FindField(QString::fromLatin1(field)))
                    f->setDisplayLabel(QString::fromUtf8(label));
                columns << QString::fromLatin1(field);
            }
            grid->setDataSource(q);
            grid->setColumns(columns);
        }
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

// A team is either edited or given members: the name and class are open only during an edit, the
// two buttons only outside one and with an event, a round and a team present.
void TfrmFramePistolenMannschaft::EditMode() {
    if (!bound_) return;
    data::Dataset& m = DM1->TPistolenMannschaft;
    const bool edit = editing(m);
    PanelMANNSCHAFT->setEnabled(edit);
    const bool ready = Runde() > 0 && Pistolenbewerb() >= 0 && m.Active() && !m.IsEmpty();
    ButtonZUORDNEN->setEnabled(!edit && ready);
    ButtonENTFERNEN->setEnabled(!edit && ready);
    ComboBoxRUNDE->setEnabled(Pistolenbewerb() >= 0);
}

void TfrmFramePistolenMannschaft::DBNavigatorSTAMMDATENBeforeAction(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit)
        PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
}

void TfrmFramePistolenMannschaft::DBNavigatorClick(TNavigateBtn Button) {
    TfrmFrameStandardEdit::DBNavigatorClick(Button);
    // The page itself stays enabled after each navigator action; EditMode opens and locks only the
    // panel with the name and class.
    TabSheetDETAIL->setEnabled(true);
    EditMode();
    // Comes after EditMode, as Qt gives no focus to a disabled widget.
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit) DBEditBEZEICHNUNG->setFocus();
    RefreshMitglieder();
}

void TfrmFramePistolenMannschaft::PageControlSTAMMDATENChange() {
    TfrmFrameStandardEdit::PageControlSTAMMDATENChange();
    // The lists do not follow the team table by themselves, so they are reloaded here, as another
    // team may have become current in the meantime.
    RefreshMitglieder();
}

void TfrmFramePistolenMannschaft::DBGridSTAMMDATENDblClick() {
    TfrmFrameStandardEdit::DBGridSTAMMDATENDblClick();
    RefreshMitglieder();
}

void TfrmFramePistolenMannschaft::ButtonZUORDNENClick() {
    // A team just typed in has to be stored first, as mannschaftId gives 0 during an insert; if
    // posting fails, nothing is assigned.
    if (!PostPending(&DM1->TPistolenMannschaft)) return;
    if (!frei_->Active() || frei_->IsEmpty() || mannschaftId() <= 0) return;
    const QVariantMap p{{"B", bewerbId()},
                        {"P", Pistolenbewerb()},
                        {"U", Runde()},
                        {"T", frei_->FieldByName("TEILNEHMER_ID").Value()},
                        {"M", mannschaftId()}};
    try {
        // A row of the participant another station stores meanwhile is
        // there then: it gets the team.
        DM1->RunInTransaction([&] {
            // These four columns are the key of the row. The team is not among them: a participant
            // is meant to have one row, and so one team, per event and round.
            data::StationWrite(DM1->IBODatabase, QStringLiteral("PISTOLENMANNSCHAFTTEILNEHMER"),
                               {QStringLiteral("BEWERB_ID"), QStringLiteral("PISTOLENBEWERB_ID"),
                                QStringLiteral("UNTERBEWERB_ID"), QStringLiteral("TEILNEHMER_ID")},
                               frei_->FieldByName("ZUNAME").AsString() + QLatin1Char(' ') +
                                   frei_->FieldByName("VORNAME").AsString())
                .run([&] {
                    // Update before insert: a participant who was removed earlier still has a row
                    // with an empty team, so the update fills it, n is 1 and no insert follows.
                    // For one never assigned in this round n is 0 and the row is inserted.
                    const qint64 n = DM1->IBODatabase.executeForUser(
                        "update pistolenmannschaftteilnehmer set mannschaft_id = :M where bewerb_id = :B "
                        "and pistolenbewerb_id = :P and unterbewerb_id = :U and teilnehmer_id = :T",
                        p);
                    if (n > 0) return n;
                    return DM1->IBODatabase.executeForUser(
                        "insert into pistolenmannschaftteilnehmer (bewerb_id, pistolenbewerb_id, "
                        "unterbewerb_id, mannschaft_id, teilnehmer_id) values (:B, :P, :U, :M, :T)",
                        p);
                });
        });
        if (DM1->TPistolenMannschaftTeilnehmer.Active()) DM1->TPistolenMannschaftTeilnehmer.Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    RefreshMitglieder();
}

void TfrmFramePistolenMannschaft::ButtonENTFERNENClick() {
    if (!PostPending(&DM1->TPistolenMannschaft)) return;
    if (!mitglieder_->Active() || mitglieder_->IsEmpty()) return;
    try {
        // The row stays and only its team is cleared. With the team in the condition, a
        // participant whom another station has moved to a different team meanwhile is left there;
        // the update then changes no row.
        DM1->IBODatabase.executeForUser(
            "update pistolenmannschaftteilnehmer set mannschaft_id = null where bewerb_id = :B "
            "and pistolenbewerb_id = :P and unterbewerb_id = :U and teilnehmer_id = :T "
            "and mannschaft_id = :M",
            {{"B", bewerbId()},
             {"P", Pistolenbewerb()},
             {"U", Runde()},
             {"T", mitglieder_->FieldByName("TEILNEHMER_ID").Value()},
             {"M", mannschaftId()}});
        if (DM1->TPistolenMannschaftTeilnehmer.Active()) DM1->TPistolenMannschaftTeilnehmer.Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    RefreshMitglieder();
}

void TfrmFramePistolenMannschaft::ToolButtonZURUECKSETZENClick() {
    if (!platform::askYesNo(TranslateString(QStringLiteral(
            "Möchten Sie wirklich alle Mannschaftsmitglieder bei allen Mannschaften zurücksetzen?"))))
        return;
    try {
        // Covers all teams of the event but only the chosen round; other rounds and the teams
        // themselves stay as they are.
        DM1->IBODatabase.execute(
            "update pistolenmannschaftteilnehmer set mannschaft_id = null where bewerb_id = :B "
            "and pistolenbewerb_id = :P and unterbewerb_id = :U",
            {{"B", bewerbId()}, {"P", Pistolenbewerb()}, {"U", Runde()}});
        if (DM1->TPistolenMannschaftTeilnehmer.Active()) DM1->TPistolenMannschaftTeilnehmer.Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    RefreshMitglieder();
}

bool TfrmFramePistolenMannschaft::eventFilter(QObject* watched, QEvent* event) {
    // A typed letter moves to the first surname that begins with it.
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
            data::Dataset* q = watched == DBGridMITGLIEDER         ? mitglieder_.get()
                               : watched == DBGridNICHT_ZUGEORDNET ? frei_.get()
                                                                   : nullptr;
            if (q && q->Active()) {
                // Case does not matter and the start of the name is enough: "m" goes to the first
                // row whose surname begins with M. As the lists run by club, a surname with "Mo"
                // can come before one with "Ma" from a later club.
                q->Locate(QStringLiteral("ZUNAME"), text, data::CaseInsensitive | data::PartialKey);
                // Consumed even without a match, so the grid does not act on the letter itself.
                return true;
            }
        }
    }
    return TfrmFrameStandardEdit::eventFilter(watched, event);
}
