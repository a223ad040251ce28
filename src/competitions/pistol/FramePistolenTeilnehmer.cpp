/*
 * Shows and edits the participants of the open competition, together with each one's event entries
 * and round entries. The participant is the current row of the data module's TTeilnehmer; the two
 * lower grids run on queries owned by the frame, which RefreshGrids closes and reopens for the
 * current competition and participant. bind() must have succeeded before the data can be used, and
 * InitStatus calls it on each showing. Navigator clicks go through setButtons, which derives the
 * enabled controls from the dataset's state, and then reload the grids. Changes to entries are
 * made by dialogs or, for a deletion, by direct statements in one transaction, followed by another
 * reload.
 */
#include "competitions/pistol/FramePistolenTeilnehmer.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/pistol/PistolenDialoge.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/masterdata/SchuetzenDialoge.h"
#include "core/masterdata/TeilnehmerSuchen.h"
#include "core/printing/printhelper.h"
#include "core/widgets/GridTools.h"
#include "core/widgets/TranslateForm.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"
#include "data/ShownRow.h"
#include "platform/Messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using dmsteps::editing;

// Labels are matched by field name, not by column position, so their order is free and a name the
// dataset lacks is skipped.
void labelColumns(data::Dataset& ds, const QList<QPair<const char*, const char*>>& labels) {
    for (const auto& [field, label] : labels)
        if (data::Field* f = ds.FindField(QString::fromLatin1(field)))
            f->setDisplayLabel(QString::fromUtf8(label));
}

} // namespace

TfrmFramePistolenTeilnehmer::TfrmFramePistolenTeilnehmer(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFramePistolenTeilnehmer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(this);
    DBNavigatorTEILNEHMER = new TDBNavigator(ToolBar);
    DBNavigatorTEILNEHMER->setObjectName(QStringLiteral("DBNavigatorTEILNEHMER"));
    ToolBar->addWidget(DBNavigatorTEILNEHMER);
    // Each button is appended as it is created, so the order of the calls below is the order on
    // the tool bar.
    auto tool = [&](const char* name, const char* text) {
        auto* b = new QToolButton(ToolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(text));
        ToolBar->addWidget(b);
        return b;
    };
    ToolButtonSUCHEN = tool("ToolButtonSUCHEN", "Teilnehmer suchen");
    ToolButtonTEILNEHMERLISTE = tool("ToolButtonTEILNEHMERLISTE", "Teilnehmerliste drucken");
    ToolButtonSCHUETZE_WAEHLEN = tool("ToolButtonSCHUETZE_WAEHLEN", "Schütze auswählen");
    ToolButtonSCHUETZE_BEARBEITEN = tool("ToolButtonSCHUETZE_BEARBEITEN", "Schütze bearbeiten");
    layout->addWidget(ToolBar);

    PageControl = new QTabWidget(this);
    TabSheetBEARBEITEN = new QWidget;
    TabSheetUEBERSICHT = new QWidget;
    TabSheetRUNDEN = new QWidget;
    PageControl->addTab(TabSheetBEARBEITEN, QStringLiteral("Bearbeiten"));
    PageControl->addTab(TabSheetUEBERSICHT, QStringLiteral("Übersicht"));
    PageControl->addTab(TabSheetRUNDEN, QStringLiteral("Runden"));
    layout->addWidget(PageControl, 1);

    auto* edit = new QVBoxLayout(TabSheetBEARBEITEN);
    PanelTEILNEHMER = new QWidget;
    edit->addWidget(PanelTEILNEHMER);
    auto* grid = new QGridLayout(PanelTEILNEHMER);
    int row = 0;
    // Builds an edit whose object name and data field both come from the column name. It has no
    // parent until put() adds it to the grid layout, which hands it to PanelTEILNEHMER; bind()
    // relies on that to find it.
    auto field = [&](const char* name, bool readOnly) {
        auto* e = new TDBEdit;
        e->setObjectName(QStringLiteral("DBEdit") + QString::fromLatin1(name));
        e->setDataField(QString::fromLatin1(name));
        // Used for the shooter's and the computed data, which this form only displays; the number
        // and the surcharge stay open for input.
        if (readOnly) e->setReadOnlyLink(true);
        return e;
    };
    // Lays out one line: the label in column 0, the widgets from column 1 on. "Ort:" with its
    // three fields fills columns 1 to 3. The row counter is shared by reference, so the calls must
    // stand in display order.
    auto put = [&](const char* label, QList<QWidget*> widgets) {
        grid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
        for (int i = 0; i < widgets.size(); ++i)
            grid->addWidget(widgets[i], row, i + 1);
        ++row;
    };
    put("Schütze:", {field("ZUNAME", true), field("VORNAME", true)});
    put("Geb.Datum:", {field("GEB_DATUM", true)});
    put("Straße:", {field("STRASSE", true)});
    put("Ort:", {field("ORT_NATION", true), field("ORT_PLZ", true), field("ORT_BEZEICHNUNG", true)});
    DBEditSCHUETZEN_NR = field("SCHUETZEN_NR", false);
    put("Schützen Nr.", {DBEditSCHUETZEN_NR});
    put("Altersklasse wäre:", {field("ALTERSKLASSE", true)});
    DBLookupComboVEREIN = new TDBLookupComboBox;
    DBLookupComboVEREIN->setDataField(QStringLiteral("VEREIN_ID"));
    DBLookupComboVEREIN->setKeyField(QStringLiteral("VEREIN_ID"));
    DBLookupComboVEREIN->setListField(QStringLiteral("BEZEICHNUNG"));
    put("Verein:", {DBLookupComboVEREIN});
    DBEditZUSCHLAG = field("ZUSCHLAG", false);
    put("% Zuschlag:", {DBEditZUSCHLAG});

    GroupBoxBEWERBE = new QGroupBox(QStringLiteral("Bewerbe"));
    auto* entries = new QVBoxLayout(GroupBoxBEWERBE);
    auto* buttons = new QHBoxLayout;
    ButtonBEWERB_HINZUFUEGEN = new QPushButton(QStringLiteral("Bewerb hinzufügen"));
    ButtonBEWERB_LOESCHEN = new QPushButton(QStringLiteral("Bewerb löschen"));
    ButtonKLASSE_WECHSELN = new QPushButton(QStringLiteral("Klasse wechseln"));
    for (QPushButton* b : {ButtonBEWERB_HINZUFUEGEN, ButtonBEWERB_LOESCHEN, ButtonKLASSE_WECHSELN})
        buttons->addWidget(b);
    buttons->addStretch();
    entries->addLayout(buttons);
    // Read-only because entries are changed through the three buttons above, which need the ids of
    // the current row.
    DBGridBEWERBE = new TDBGrid;
    DBGridBEWERBE->setReadOnly(true);
    entries->addWidget(DBGridBEWERBE);
    edit->addWidget(GroupBoxBEWERBE, 1);

    DBGridTEILNEHMER = new TDBGrid;
    DBGridTEILNEHMER->setReadOnly(true);
    (new QVBoxLayout(TabSheetUEBERSICHT))->addWidget(DBGridTEILNEHMER);
    DBGridRUNDEN = new TDBGrid;
    DBGridRUNDEN->setReadOnly(true);
    (new QVBoxLayout(TabSheetRUNDEN))->addWidget(DBGridRUNDEN);

    DBNavigatorTEILNEHMER->BeforeAction = [this](TNavigateBtn b) { DBNavigatorTEILNEHMERBeforeAction(b); };
    DBNavigatorTEILNEHMER->OnClick = [this](TNavigateBtn b) { DBNavigatorTEILNEHMERClick(b); };
    DBGridTEILNEHMER->OnDblClick = [this] { PageControl->setCurrentWidget(TabSheetBEARBEITEN); };
    DBGridTEILNEHMER->OnTitleClick = [this](int column) { SortGridByColumn(DBGridTEILNEHMER, column); };
    DBGridRUNDEN->OnDblClick = [this] { DBGridRUNDENDblClick(); };
    // Connected only after the pages exist: the first addTab already emits currentChanged, which
    // would otherwise run PageControlChange on a half-built frame.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    connect(ToolButtonSUCHEN, &QToolButton::clicked, this, [this] { ToolButtonSUCHENClick(); });
    connect(ToolButtonTEILNEHMERLISTE, &QToolButton::clicked, this,
            [this] { ToolButtonTEILNEHMERLISTEClick(); });
    connect(ToolButtonSCHUETZE_WAEHLEN, &QToolButton::clicked, this,
            [this] { ToolButtonSCHUETZE_WAEHLENClick(); });
    connect(ToolButtonSCHUETZE_BEARBEITEN, &QToolButton::clicked, this,
            [this] { ToolButtonSCHUETZE_BEARBEITENClick(); });
    connect(ButtonBEWERB_HINZUFUEGEN, &QPushButton::clicked, this,
            [this] { ButtonBEWERB_HINZUFUEGENClick(); });
    connect(ButtonBEWERB_LOESCHEN, &QPushButton::clicked, this, [this] { ButtonBEWERB_LOESCHENClick(); });
    connect(ButtonKLASSE_WECHSELN, &QPushButton::clicked, this, [this] { ButtonKLASSE_WECHSELNClick(); });
}

TfrmFramePistolenTeilnehmer::~TfrmFramePistolenTeilnehmer() {
    // The two queries are members and are destroyed right after this body, while the grids are
    // child widgets that the QWidget base deletes later. Detaching here keeps the grids from
    // reaching for a dataset that is gone.
    DBGridBEWERBE->setDataSource(nullptr);
    DBGridRUNDEN->setDataSource(nullptr);
    // The clubs belong to the data module, so the lookup box lets go of them before it is
    // destroyed itself.
    DBLookupComboVEREIN->setListSource(nullptr);
}

// The main window places its frames before the data module exists.
void TfrmFramePistolenTeilnehmer::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset* t = &DM1->TTeilnehmer;
    // Picks up every TDBEdit placed on the panel, so a field added with put() in the constructor
    // is bound without being listed here.
    for (TDBEdit* e : PanelTEILNEHMER->findChildren<TDBEdit*>())
        e->setDataSource(t);
    DBLookupComboVEREIN->setDataSource(t);
    DBLookupComboVEREIN->setListSource(&DM1->TVereine);
    DBNavigatorTEILNEHMER->setDataSource(t);
    DBGridTEILNEHMER->setDataSource(t);
    // Only prepared here; RefreshGrids sets :B and :T and opens it. The ids are selected although
    // the grid does not show them, since deleting and changing the class read them from the
    // current row. The left joins keep an entry in the list when its class is not found; klasse is
    // then null.
    bewerbe_ = data::Dataset::query(
        DM1->IBODatabase,
        "select a.bewerb_id, a.pistolenbewerb_id, a.teilnehmer_id, a.pistolenklassen_id, "
        "p.bezeichnung as pistolenbewerb, p.art, k.bezeichnung as klasse from pistolen_teilnehmer_bewerb a "
        "join pistolenbewerb p on p.bewerb_id = a.bewerb_id and p.pistolenbewerb_id = a.pistolenbewerb_id "
        "left join pistolenklassen pk on pk.bewerb_id = a.bewerb_id and pk.pistolenbewerb_id = "
        "a.pistolenbewerb_id "
        "and pk.pistolenklassen_id = a.pistolenklassen_id left join klassen k on k.klassen_id = "
        "pk.klassen_id "
        "where a.bewerb_id = :B and a.teilnehmer_id = :T order by a.pistolenbewerb_id");
    // One row per event and round of the participant. The team is left-joined, so a round entry
    // without a team still appears, with an empty team name; event and round are inner joins and
    // must exist.
    runden_ = data::Dataset::query(
        DM1->IBODatabase,
        "select mt.bewerb_id, mt.pistolenbewerb_id, mt.unterbewerb_id, mt.teilnehmer_id, "
        "p.bezeichnung as pistolenbewerb, u.bezeichnung as runde, mt.scheibe_von, mt.scheibe_bis, "
        "m.bezeichnung as mannschaft from pistolenmannschaftteilnehmer mt "
        "join pistolenbewerb p on p.bewerb_id = mt.bewerb_id and p.pistolenbewerb_id = mt.pistolenbewerb_id "
        "join unterbewerb u on u.bewerb_id = mt.bewerb_id and u.unterbewerb_id = mt.unterbewerb_id "
        "left join pistolenmannschaft m on m.bewerb_id = mt.bewerb_id and m.pistolenbewerb_id = "
        "mt.pistolenbewerb_id "
        "and m.mannschaft_id = mt.mannschaft_id "
        "where mt.bewerb_id = :B and mt.teilnehmer_id = :T order by p.bezeichnung, u.bezeichnung");
}

int TfrmFramePistolenTeilnehmer::bewerbId() const {
    data::Dataset& b = DM1->TBewerb;
    // 0 stands for "no competition" and is passed on as it is, for instance as the :B value of the
    // queries.
    return b.Active() && !b.IsEmpty() ? b.FieldByName("BEWERB_ID").AsInteger() : 0;
}

int TfrmFramePistolenTeilnehmer::teilnehmerId() const {
    data::Dataset& t = DM1->TTeilnehmer;
    // While a new participant is being inserted the answer is 0 as well, so the grids are not
    // asked for entries of a row that is not stored yet. setButtons and the add button take only
    // values above 0 as a participant.
    if (!t.Active() || t.IsEmpty() || t.State() == data::DatasetState::Insert) return 0;
    return t.FieldByName("TEILNEHMER_ID").AsInteger();
}

void TfrmFramePistolenTeilnehmer::InitStatus(QStatusBar*) {
    bind();
    if (!bound_) return;
    TabSheetBEARBEITEN->setEnabled(true);
    PageControl->setCurrentWidget(TabSheetBEARBEITEN);
    PanelTEILNEHMER->setEnabled(false);
    ToolButtonSCHUETZE_WAEHLEN->setEnabled(false);
    ToolButtonSCHUETZE_BEARBEITEN->setEnabled(false);
    data::Dataset& t = DM1->TTeilnehmer;
    // Columns and titles are parallel lists of six; the loop below pairs them by index, so a
    // column added to one needs its title at the same place in the other.
    const QStringList columns{"SCHUETZEN_NR",       "ZUNAME",    "VORNAME",
                              "VEREIN_BEZEICHNUNG", "GEB_DATUM", "ALTERSKLASSE"};
    const QStringList titles{"S.Nr.",  "Zuname",    "Vorname",
                             "Verein", "Geb.Datum", "Vorgeschlagene Altersklasse"};
    DBGridTEILNEHMER->setColumns(columns);
    for (int i = 0; i < columns.size(); ++i)
        if (data::Field* f = t.FindField(columns[i])) f->setDisplayLabel(titles[i]);
    // Moving to the first row can fail in the dataset; the error is shown and the frame still gets
    // its buttons and grids.
    try {
        if (t.Active()) t.First();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    CheckNavigatorEditButton(DBNavigatorTEILNEHMER);
    // Comes after First(), as does the reload: both look at the current participant and the
    // dataset's state. It also replaces the provisional disabling done above.
    setButtons();
    RefreshGrids();
}

void TfrmFramePistolenTeilnehmer::Exit() {
    if (bound_) PostPending(&DM1->TTeilnehmer);
}

void TfrmFramePistolenTeilnehmer::RefreshGrids() {
    if (!bound_) return;
    try {
        // The same steps for both queries, in a fixed order: the grid is detached so that it does
        // not follow the closing, the parameters are set while the query is closed, and the grid
        // is attached only once the rows are there. If a step throws, that grid stays detached and
        // the remaining work is skipped until the next reload.
        for (auto [q, grid] :
             {std::pair{bewerbe_.get(), DBGridBEWERBE}, std::pair{runden_.get(), DBGridRUNDEN}}) {
            grid->setDataSource(nullptr);
            q->Close();
            q->setParam(QStringLiteral("B"), bewerbId());
            q->setParam(QStringLiteral("T"), teilnehmerId());
            q->Open();
            grid->setDataSource(q);
        }
        // Done after opening, when the result's fields can be looked up by name; the columns are
        // then set from the same names.
        labelColumns(*bewerbe_, {{"PISTOLENBEWERB", "Postolenbewerb"}, {"ART", "Art"}, {"KLASSE", "Klasse"}});
        DBGridBEWERBE->setColumns({"PISTOLENBEWERB", "ART", "KLASSE"});
        labelColumns(*runden_, {{"PISTOLENBEWERB", "Pistolenbewerb"},
                                {"RUNDE", "Runde"},
                                {"SCHEIBE_VON", "Scheibe von"},
                                {"SCHEIBE_BIS", "Scheibe bis"},
                                {"MANNSCHAFT", "Mannschaft"}});
        DBGridRUNDEN->setColumns({"PISTOLENBEWERB", "RUNDE", "SCHEIBE_VON", "SCHEIBE_BIS", "MANNSCHAFT"});
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TfrmFramePistolenTeilnehmer::DBNavigatorTEILNEHMERBeforeAction(TNavigateBtn Button) {
    // Brings the participant's form forward, so that a new row is filled in there and a row about
    // to be deleted can be seen in full.
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbDelete)
        PageControl->setCurrentWidget(TabSheetBEARBEITEN);
}

void TfrmFramePistolenTeilnehmer::PageControlChange() {
    QWidget* page = PageControl->currentWidget();
    // Lanes and teams can be changed outside this page, so the rounds are read again each time it
    // comes to the front.
    if (page == TabSheetRUNDEN) RefreshGrids();
    // The navigator acts on participants. On the page with the rounds it is switched off, because
    // there it would move or change a row other than the one in the grid.
    DBNavigatorTEILNEHMER->setEnabled(page == TabSheetBEARBEITEN || page == TabSheetUEBERSICHT);
}

// Sets the controls from the state of TTeilnehmer alone, so it can be called after any step. In
// Insert the panel and the shooter choice are on, while editing the shooter, searching, printing
// and the entry buttons are off. In Browse with a participant it is the other way round, except
// that editing the shooter stays off.
void TfrmFramePistolenTeilnehmer::setButtons() {
    data::Dataset& t = DM1->TTeilnehmer;
    const bool edit = editing(t);
    // Must come before the isEnabled() queries below: a widget inside a disabled parent reports
    // itself as disabled, whatever its own setting.
    TabSheetBEARBEITEN->setEnabled(true);
    PanelTEILNEHMER->setEnabled(edit);
    ToolButtonSCHUETZE_WAEHLEN->setEnabled(edit);
    ToolButtonSCHUETZE_BEARBEITEN->setEnabled(t.State() == data::DatasetState::Edit);
    ToolButtonSUCHEN->setEnabled(!PanelTEILNEHMER->isEnabled());
    ToolButtonTEILNEHMERLISTE->setEnabled(!PanelTEILNEHMER->isEnabled());
    // Entries can be touched only for a stored participant that is not being edited, since they
    // refer to it by its id.
    const bool entries = t.Active() && t.State() == data::DatasetState::Browse && teilnehmerId() > 0;
    for (QPushButton* b : {ButtonBEWERB_HINZUFUEGEN, ButtonBEWERB_LOESCHEN, ButtonKLASSE_WECHSELN})
        b->setEnabled(entries);
}

void TfrmFramePistolenTeilnehmer::DBNavigatorTEILNEHMERClick(TNavigateBtn Button) {
    // Runs first so that the panel is enabled before a field on it is given the focus; a disabled
    // widget cannot take it.
    setButtons();
    switch (Button) {
    case TNavigateBtn::nbInsert:
        PageControl->setCurrentWidget(TabSheetBEARBEITEN);
        DBEditSCHUETZEN_NR->setFocus();
        // A new participant starts with the choice of a shooter, so the dialog opens at once
        // instead of waiting for the button.
        ToolButtonSCHUETZE_WAEHLENClick();
        break;
    case TNavigateBtn::nbEdit:
        PageControl->setCurrentWidget(TabSheetBEARBEITEN);
        DBEditSCHUETZEN_NR->setFocus();
        break;
    case TNavigateBtn::nbDelete:
    case TNavigateBtn::nbPost:
        // Deleting or posting can change whether there is a row left to edit, so the edit button
        // is checked again.
        CheckNavigatorEditButton(DBNavigatorTEILNEHMER);
        break;
    default:
        break;
    }
    // Done for every button, since moving through the rows also changes the participant whose
    // entries are shown.
    RefreshGrids();
}

void TfrmFramePistolenTeilnehmer::ToolButtonSUCHENClick() {
    TfrmTeilnehmerSuchen dlg(this);
    TranslateForm(&dlg);
    dlg.exec();
    // The search may have moved to another participant, so the entries are read again however the
    // dialog was closed.
    RefreshGrids();
}

void TfrmFramePistolenTeilnehmer::ToolButtonTEILNEHMERLISTEClick() {
    try {
        PrintTeilnehmerliste(0);
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TfrmFramePistolenTeilnehmer::ToolButtonSCHUETZE_WAEHLENClick() {
    data::Dataset& t = DM1->TTeilnehmer;
    TfrmSchuetzeWaehlen dlg(this);
    TranslateForm(&dlg);
    const int id = dlg.ShowModalParam(bewerbId());
    // -1 means that no shooter was chosen. The state is tested after the dialog, because the
    // fields below may be written only while the row is being edited or inserted.
    if (id == -1 || !editing(t)) return;
    try {
        t.FieldByName("SCHUETZEN_ID").SetAsInteger(id);
        // The shooter's own club is only a default: a club already entered for this participant
        // stays. If the shooter has no club either, the query returns null and the field is left
        // empty.
        if (t.FieldByName("VEREIN_ID").IsNull()) {
            const QVariant verein = DM1->IBODatabase.selectValue(
                "select verein_id from schuetzen where schuetzen_id = :S", {{"S", id}});
            if (!verein.isNull()) t.FieldByName("VEREIN_ID").setValue(verein);
        }
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TfrmFramePistolenTeilnehmer::ToolButtonSCHUETZE_BEARBEITENClick() {
    data::Dataset& t = DM1->TTeilnehmer;
    // Insert is excluded as well: the steps below post the row and return to editing it, which is
    // meant for a participant already stored.
    if (t.State() != data::DatasetState::Edit) return;
    if (!Call_SchuetzeBearbeiten(this, t.FieldByName("SCHUETZEN_ID").AsInteger())) return;
    try {
        // The shooter's data shown on the panel is only re-read by a refresh, so the row is
        // posted, refreshed and opened for editing again. What was typed before is thereby stored,
        // and a later cancel undoes only what follows. If the post fails, the other two steps are
        // skipped.
        t.Post();
        t.Refresh();
        t.Edit();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    // Outside the try block, so the buttons match whatever state the dataset was left in, even
    // after an error.
    setButtons();
}

void TfrmFramePistolenTeilnehmer::ButtonBEWERB_HINZUFUEGENClick() {
    // The order matters: a new participant still in Insert yields 0 from teilnehmerId(), and only
    // after posting its real id. A failed post ends the action before the dialog is shown.
    if (!PostPending(&DM1->TTeilnehmer) || teilnehmerId() <= 0) return;
    int result = 0;
    RunDialog(QString::fromLatin1(kPistolenbewerbZuordnenDialog), this, {bewerbId(), teilnehmerId()},
              &result);
    if (result == QDialog::Accepted) RefreshGrids();
}

void TfrmFramePistolenTeilnehmer::ButtonBEWERB_LOESCHENClick() {
    if (!bewerbe_ || !bewerbe_->Active() || bewerbe_->IsEmpty()) return;
    data::Dataset& entry = *bewerbe_;
    // The keys are copied out of the row, so the noting and the deletes work with the same values
    // whatever becomes of the query.
    const QVariantMap p{{"B", entry.FieldByName("BEWERB_ID").Value()},
                        {"P", entry.FieldByName("PISTOLENBEWERB_ID").Value()},
                        {"T", entry.FieldByName("TEILNEHMER_ID").Value()}};
    // The entry's results and team rows go with it: as they are when the user is asked.
    const char* const tables[] = {"durchgang3", "pistolenmannschaftteilnehmer"};
    // One condition for both tables, used for noting the rows and again for deleting them, so that
    // what is checked and what is deleted cannot drift apart.
    const QString own = QStringLiteral("bewerb_id = :B and pistolenbewerb_id = :P and teilnehmer_id = :T");
    QList<RowsOfDelete> rows;
    for (const char* table : tables)
        rows.append({QString::fromLatin1(table).toUpper(), own, p});
    // Taken before the question is asked, because the user's answer refers to the rows as they
    // stood then; noted.check compares against this inside the transaction.
    const NotedRows noted = NotedRows::note(DM1->IBODatabase, rows);
    if (!platform::askYesNo(TranslateString(QStringLiteral("Möchten sie den Bewerb löschen?")))) return;
    // Built while the entry still exists; it names the participant and the event in the messages
    // of both checks.
    const QString who = EintragWessen(DM1->TTeilnehmer, entry.FieldByName("PISTOLENBEWERB").AsString());
    try {
        // The entry as shown (in the class shown) goes first: one another
        // station changed meanwhile stays with its results.
        DM1->RunInTransaction([&] {
            data::deleteShownRow(DM1->IBODatabase, QStringLiteral("PISTOLEN_TEILNEHMER_BEWERB"),
                                 {data::shownValue(entry.FieldByName("BEWERB_ID")),
                                  data::shownValue(entry.FieldByName("PISTOLENBEWERB_ID")),
                                  data::shownValue(entry.FieldByName("TEILNEHMER_ID"))},
                                 {data::shownValue(entry.FieldByName("PISTOLENKLASSEN_ID"))}, who);
            // Stands before the deletes: an exception here leaves the block without touching the
            // two tables.
            noted.check(DM1->IBODatabase, who);
            for (const char* table : tables)
                DM1->IBODatabase.executeForUser(
                    QStringLiteral("delete from %1 where ").arg(QLatin1String(table)) + own, p);
        });
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    // A block of its own, so that it runs after a refused deletion too. Only datasets in Browse
    // are refreshed; one with an open edit keeps its input.
    try {
        for (data::Dataset* d :
             {&DM1->TPistolen_Teilnehmer_Bewerb, &DM1->TDurchgang3, &DM1->TPistolenMannschaftTeilnehmer})
            if (d->Active() && d->State() == data::DatasetState::Browse) d->Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    // Also reached after an error, so the grid then shows the entry as the database now has it,
    // for example in a class changed elsewhere.
    RefreshGrids();
}

void TfrmFramePistolenTeilnehmer::ButtonKLASSE_WECHSELNClick() {
    if (!bewerbe_ || !bewerbe_->Active() || bewerbe_->IsEmpty()) return;
    int result = 0;
    // The dialog receives its values by position: competition, event, class, participant. The
    // class comes before the participant here, unlike in the order of the query's columns.
    RunDialog(QString::fromLatin1(kPistolenbewerbAendernDialog), this,
              {bewerbe_->FieldByName("BEWERB_ID").Value(), bewerbe_->FieldByName("PISTOLENBEWERB_ID").Value(),
               bewerbe_->FieldByName("PISTOLENKLASSEN_ID").Value(),
               bewerbe_->FieldByName("TEILNEHMER_ID").Value()},
              &result);
    if (result == QDialog::Accepted) RefreshGrids();
}

void TfrmFramePistolenTeilnehmer::DBGridRUNDENDblClick() {
    if (!runden_ || !runden_->Active() || runden_->IsEmpty()) return;
    // Copied before the dialog, because RefreshGrids closes and reopens the query and the position
    // in it is lost.
    const QVariant event = runden_->FieldByName("PISTOLENBEWERB_ID").Value();
    const QVariant round = runden_->FieldByName("UNTERBEWERB_ID").Value();
    int result = 0;
    RunDialog(QString::fromLatin1(kEditPistolenScheibenNummerDialog), this,
              {runden_->FieldByName("BEWERB_ID").Value(), event,
               runden_->FieldByName("TEILNEHMER_ID").Value(), round},
              &result);
    if (result != QDialog::Accepted) return;
    RefreshGrids();
    // Returns to the round just edited. Event and round together identify it, as the query holds
    // one participant only; for event 2 and round 5, neither number alone would do.
    runden_->Locate(QStringLiteral("PISTOLENBEWERB_ID;UNTERBEWERB_ID"), QVariantList{event, round});
}
