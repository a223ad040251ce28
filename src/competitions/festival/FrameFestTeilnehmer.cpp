/*
 * Edits the participants of a festival: their own data on one page, and on four more their
 * sub-competition entries, badges, and purchases of series and ammunition. These list pages follow
 * the current row of TTeilnehmer: CheckButtons updates names and buttons and then has refreshPage
 * read only the page in front, so a page is brought up to date when it is turned to. setButtons
 * separately switches the detail page and the tool buttons by the table's edit state. InitStatus
 * must come first, because it calls bind, which ties the widgets to the data module once. Actions
 * that add something post the participant, run a dialog and then read the list again.
 */
#include "competitions/festival/FrameFestTeilnehmer.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/FrameMeisterTeilnehmer.h"
#include "competitions/championship/Guarded.h"
#include "competitions/festival/FestEintrag.h"
#include "competitions/festival/FestTeilnehmerDialoge.h"
#include "core/datamodule/dm.h"
#include "core/masterdata/TeilnehmerSuchen.h"
#include "core/printing/printhelper.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/widgets/TranslateForm.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using dmsteps::editing;

// A field the dataset does not have is passed over, so a misspelt name here shows only as a
// heading that keeps its old text.
void labels(data::Dataset& d, const QList<std::pair<const char*, const char*>>& list) {
    for (const auto& [field, label] : list)
        if (data::Field* f = d.FindField(QString::fromLatin1(field)))
            f->setDisplayLabel(QString::fromUtf8(label));
}

} // namespace

// Builds and connects the widgets without reading data; the datasets are attached in bind.
TfrmFrameFestTeilnehmer::TfrmFrameFestTeilnehmer(QWidget* parent) : TfrmFrameStandardEdit(parent) {
    setObjectName("frmFrameFestTeilnehmer");
    auto tool = [&](const char* text) {
        auto* b = new QToolButton;
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(text));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        ToolBar1->addWidget(b);
        return b;
    };
    ToolBar1->addSeparator();
    ToolButtonSUCHEN = tool("Teilnehmer suchen");
    ToolButtonTEILNEHMERLISTE = tool("Teilnehmerliste drucken");
    ToolButtonSCHUETZE_WAEHLEN = tool("Schütze auswählen");
    ToolButtonSCHUETZE_BEARBEITEN = tool("Schütze bearbeiten");

    PageControlSTAMMDATEN->setTabText(PageControlSTAMMDATEN->indexOf(TabSheetDETAIL), "Bearbeiten");
    auto* grid = new QGridLayout(TabSheetDETAIL);
    int row = 0;
    // Sets the field but no dataset. bind finds these edits as children of TabSheetDETAIL, so a
    // new one must be placed on that page to show data.
    auto edit = [&](const char* field, bool readOnly) {
        auto* e = new TDBEdit;
        e->setObjectName(QStringLiteral("DBEdit") + QString::fromLatin1(field));
        e->setDataField(QString::fromLatin1(field));
        if (readOnly) e->setReadOnlyLink(true);
        return e;
    };
    // The label goes in column 0 and the widgets from column 1 on, so the three edits of "Ort:"
    // take columns 1 to 3. The shared row counter moves on with each call, which makes the order
    // of the calls the order on the page.
    auto put = [&](const char* label, QList<QWidget*> widgets) {
        grid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
        for (int i = 0; i < widgets.size(); ++i)
            grid->addWidget(widgets[i], row, i + 1);
        ++row;
    };
    DBEditSCHUETZEN_NR = edit("SCHUETZEN_NR", false);
    put("Schützen Nr.", {DBEditSCHUETZEN_NR});
    put("Schütze:", {edit("ZUNAME", true), edit("VORNAME", true)});
    DBLookupComboVEREIN = new TDBLookupComboBox;
    DBLookupComboVEREIN->setDataField("VEREIN_ID");
    DBLookupComboVEREIN->setKeyField("VEREIN_ID");
    DBLookupComboVEREIN->setListField("BEZEICHNUNG");
    // Routes the key presses of the club box through eventFilter, where Escape clears it.
    DBLookupComboVEREIN->installEventFilter(this);
    put("Verein:", {DBLookupComboVEREIN});
    put("Straße:", {edit("STRASSE", true)});
    put("Ort:", {edit("ORT_NATION", true), edit("ORT_PLZ", true), edit("ORT_BEZEICHNUNG", true)});
    put("Geb.Datum:", {edit("GEB_DATUM", true)});
    put("Altersklasse wäre:", {edit("ALTERSKLASSE", true)});
    put("% Zuschlag:", {edit("ZUSCHLAG", false)});
    // After eight calls of put, for rows 0 to 7, the counter stands at 8; this empty row takes the
    // spare height and keeps the fields together at the top.
    grid->setRowStretch(row, 1);

    // A list page: the participant's name, its buttons, its grid.
    auto listPage = [&](const char* caption, QList<QPushButton*> buttons, TDBGrid*& gridOut) {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        auto* top = new QHBoxLayout;
        auto* name = new QLabel;
        // Each list page has a name label of its own; they are collected so that CheckButtons can
        // set them all at once.
        LabelNAME << name;
        top->addWidget(name, 1);
        for (QPushButton* b : buttons)
            top->addWidget(b);
        v->addLayout(top);
        // The caller's member is passed by reference and filled here, so a grid member can be used
        // only after its listPage call.
        gridOut = new TDBGrid;
        gridOut->setReadOnly(true);
        v->addWidget(gridOut, 1);
        PageControlSTAMMDATEN->addTab(page, QString::fromUtf8(caption));
        return page;
    };
    // The buttons have to exist before the listPage calls, which receive the pointers by value.
    ButtonBEWERB_PLUS = new QPushButton("Zuordnen");
    ButtonBEWERB_MINUS = new QPushButton("Entfernen");
    ButtonKLASSE = new QPushButton("Klassen wechsel");
    ButtonABZEICHEN_PLUS = new QPushButton("Zuteilen");
    ButtonABZEICHEN_MINUS = new QPushButton("Löschen");
    ButtonSERIEN_PLUS = new QPushButton("+");
    ButtonSERIEN_MINUS = new QPushButton("-");
    ButtonMUNITION_PLUS = new QPushButton("+");
    ButtonMUNITION_MINUS = new QPushButton("-");
    TabSheetBEWERBE =
        listPage("Bewerbe", {ButtonBEWERB_PLUS, ButtonBEWERB_MINUS, ButtonKLASSE}, DBGridBEWERBE);
    TabSheetABZEICHEN = listPage("Abzeichen", {ButtonABZEICHEN_PLUS, ButtonABZEICHEN_MINUS}, DBGridABZEICHEN);
    TabSheetSERIEN = listPage("Serien", {ButtonSERIEN_PLUS, ButtonSERIEN_MINUS}, DBGridSERIEN);
    TabSheetMUNITION = listPage("Munition", {ButtonMUNITION_PLUS, ButtonMUNITION_MINUS}, DBGridMUNITION);

    DBNavigatorSTAMMDATEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorBeforeAction(b); };
    const std::pair<QPushButton*, void (TfrmFrameFestTeilnehmer::*)()> actions[] = {
        {ButtonBEWERB_PLUS, &TfrmFrameFestTeilnehmer::BewerbZuordnen},
        {ButtonBEWERB_MINUS, &TfrmFrameFestTeilnehmer::BewerbEntfernen},
        {ButtonKLASSE, &TfrmFrameFestTeilnehmer::KlasseWechseln},
        {ButtonABZEICHEN_PLUS, &TfrmFrameFestTeilnehmer::AbzeichenZuteilen},
        {ButtonABZEICHEN_MINUS, &TfrmFrameFestTeilnehmer::AbzeichenLoeschen},
        {ButtonSERIEN_PLUS, &TfrmFrameFestTeilnehmer::SerienKaufen},
        {ButtonSERIEN_MINUS, &TfrmFrameFestTeilnehmer::SerienLoeschen},
        {ButtonMUNITION_PLUS, &TfrmFrameFestTeilnehmer::MunitionKaufen},
        {ButtonMUNITION_MINUS, &TfrmFrameFestTeilnehmer::MunitionLoeschen}};
    // Each handler keeps its own copy of the method pointer, because the table is a local that is
    // gone when the constructor returns.
    for (const auto& [button, action] : actions)
        connect(button, &QPushButton::clicked, this,
                [this, action = action] { guarded([&] { (this->*action)(); }); });
    connect(ToolButtonSUCHEN, &QToolButton::clicked, this, [this] { ToolButtonSUCHENClick(); });
    connect(ToolButtonTEILNEHMERLISTE, &QToolButton::clicked, this,
            [this] { ToolButtonTEILNEHMERLISTEClick(); });
    connect(ToolButtonSCHUETZE_WAEHLEN, &QToolButton::clicked, this,
            [this] { ToolButtonSCHUETZE_WAEHLENClick(); });
    connect(ToolButtonSCHUETZE_BEARBEITEN, &QToolButton::clicked, this,
            [this] { ToolButtonSCHUETZE_BEARBEITENClick(); });
}

// QBewerbe is released with the frame's members, while the grid as a child widget lives until the
// QWidget base is destroyed. Cutting the link first keeps the grid from holding a deleted dataset
// in between.
TfrmFrameFestTeilnehmer::~TfrmFrameFestTeilnehmer() {
    if (DBGridBEWERBE) DBGridBEWERBE->setDataSource(nullptr);
}

// Works once; without a data module bound_ stays false, the other methods that test it return
// early, and the next InitStatus tries again.
void TfrmFrameFestTeilnehmer::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset* t = &DM1->TTeilnehmer;
    // Searching the children also reaches the edits that were created inside the put calls and
    // have no member pointing to them.
    for (TDBEdit* e : TabSheetDETAIL->findChildren<TDBEdit*>())
        e->setDataSource(t);
    DBLookupComboVEREIN->setDataSource(t);
    DBLookupComboVEREIN->setListSource(&DM1->TVereine);
    DBNavigatorSTAMMDATEN->setDataSource(t);
    DBGridSTAMMDATEN->setDataSource(t);
    DBGridSTAMMDATEN->setColumns({"SCHUETZEN_NR", "ZUNAME", "VORNAME", "VEREIN_BEZEICHNUNG", "GEB_DATUM",
                                  "ORT_NATION", "ORT_PLZ", "ORT_BEZEICHNUNG"});
    // The left joins keep entries that lack a class or a combination: with festklassen_id null the
    // row still appears, only its ALTERSKLASSE is empty. The unterbewerb table is joined twice,
    // once for the entry itself and once for the one named in kombiniert.
    QBewerbe = data::Dataset::query(
        DM1->IBODatabase,
        "select e.bewerb_id, e.unterbewerb_id, e.teilnehmer_id, e.festklassen_id, e.ist_kombiniert, "
        "e.kombiniert, "
        "e.rang, u.bezeichnung, k.bezeichnung as altersklasse, ku.bezeichnung as kombibewerb "
        "from festteilnehmerklassen e "
        "join unterbewerb u on u.bewerb_id = e.bewerb_id and u.unterbewerb_id = e.unterbewerb_id "
        "left join festklassen fk on fk.bewerb_id = e.bewerb_id and fk.unterbewerb_id = e.unterbewerb_id "
        "and fk.festklassen_id = e.festklassen_id "
        "left join klassen k on k.klassen_id = fk.klassen_id "
        "left join unterbewerb ku on ku.bewerb_id = e.bewerb_id and ku.unterbewerb_id = e.kombiniert "
        "where e.bewerb_id = :B and e.teilnehmer_id = :T order by e.unterbewerb_id");
    // Entries are changed through the dialogs and festeintrag, not in the grid.
    QBewerbe->setReadOnly(true);
    QBewerbe->AfterOpen = [](data::Dataset& d) {
        labels(d, {{"BEZEICHNUNG", "Bewerb"},
                   {"ALTERSKLASSE", "Altersklasse"},
                   {"IST_KOMBINIERT", "Kombiniert"},
                   {"KOMBIBEWERB", "Kombibewerb"},
                   {"RANG", "Rang"}});
    };
    DBGridBEWERBE->setDataSource(QBewerbe.get());
    DBGridBEWERBE->setColumns({"BEZEICHNUNG", "ALTERSKLASSE", "IST_KOMBINIERT", "KOMBIBEWERB", "RANG"});
    // The next three grids show tables of the data module, not queries of this frame; filterTo
    // narrows them to the current participant.
    DBGridABZEICHEN->setDataSource(&DM1->TFestabzeichenteilnehmer);
    DBGridABZEICHEN->setColumns({"UNTERBEWERB", "ABZEICHEN", "DATUM"});
    DBGridSERIEN->setDataSource(&DM1->TSerien_Verkauf);
    DBGridSERIEN->setColumns({"DATUM", "STUECK", "PREIS", "BEMERKUNG"});
    DBGridMUNITION->setDataSource(&DM1->TMunition_Verkauf);
    DBGridMUNITION->setColumns({"MUNITION", "DATUM", "STUECK", "PREIS", "BEMERKUNG"});
}

bool TfrmFrameFestTeilnehmer::teilnehmer() const {
    return DM1 && DM1->TTeilnehmer.Active() && !DM1->TTeilnehmer.IsEmpty();
}

int TfrmFrameFestTeilnehmer::bewerbId() const {
    return DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
}

// Gives -1 when there is no current participant, so the list queries and filters can still be
// given a value.
int TfrmFrameFestTeilnehmer::teilnehmerId() const {
    return teilnehmer() ? DM1->TTeilnehmer.FieldByName("TEILNEHMER_ID").AsInteger() : -1;
}

// The binding comes before the base class's part and the headings, as both work on the attached
// datasets. Without a data module the frame stays as built.
void TfrmFrameFestTeilnehmer::InitStatus(QStatusBar* StatusBar) {
    bind();
    if (!bound_) return;
    TfrmFrameStandardEdit::InitStatus(StatusBar);
    labels(DM1->TTeilnehmer, {{"SCHUETZEN_NR", "S.Nr."},
                              {"ZUNAME", "Zuname"},
                              {"VORNAME", "Vorname"},
                              {"VEREIN_BEZEICHNUNG", "Verein"},
                              {"GEB_DATUM", "Geb.Datum"},
                              {"ORT_NATION", "Nat."},
                              {"ORT_PLZ", "Plz."},
                              {"ORT_BEZEICHNUNG", "Ort"}});
    labels(DM1->TFestabzeichenteilnehmer,
           {{"UNTERBEWERB", "Bewerb"}, {"ABZEICHEN", "Abzeichen"}, {"DATUM", "Datum"}});
    labels(DM1->TSerien_Verkauf,
           {{"DATUM", "Datum"}, {"STUECK", "Stück"}, {"PREIS", "Preis"}, {"BEMERKUNG", "Bemerkung"}});
    labels(DM1->TMunition_Verkauf, {{"MUNITION", "Munition"},
                                    {"DATUM", "Datum"},
                                    {"STUECK", "Stück"},
                                    {"PREIS", "Preis"},
                                    {"BEMERKUNG", "Bemerkung"}});
    PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
    TabSheetDETAIL->setEnabled(false);
    ToolButtonSCHUETZE_WAEHLEN->setEnabled(false);
    ToolButtonSCHUETZE_BEARBEITEN->setEnabled(false);
    guarded([this] {
        if (DM1->TTeilnehmer.Active()) DM1->TTeilnehmer.First();
        DM1->TSchuetzen_Ereignis.setIndexFieldNames(QStringLiteral("EREIGNIS_ID"));
        // The detail page is in front now, and for it refreshPage reads nothing; so the entries
        // are read here.
        RefreshBewerbe();
    });
    // Sets the tool buttons by the table's real state, replacing the disabled state given above.
    setButtons();
    CheckButtons();
}

// A pending participant is posted on leaving; the entries query is closed after that, since it
// depends on his row.
void TfrmFrameFestTeilnehmer::Exit() {
    if (!bound_) return;
    TfrmFrameStandardEdit::Exit();
    PostPending(&DM1->TTeilnehmer);
    if (QBewerbe) QBewerbe->Close();
}

// Closes the query so that it runs again with the ids of the current rows; call it after each
// change of the participant or his entries.
void TfrmFrameFestTeilnehmer::RefreshBewerbe() {
    if (!QBewerbe) return;
    QBewerbe->Close();
    QBewerbe->setParams({{"B", bewerbId()}, {"T", teilnehmerId()}});
    QBewerbe->Open();
}

// The order matters: the filter is in place before the table is opened, so a first opening already
// uses it. Refresh then brings in rows that a dialog or another station has written, and First
// puts the cursor on a row of this participant if he has any.
void TfrmFrameFestTeilnehmer::filterTo(data::Dataset& table) {
    table.setFilter(QStringLiteral("BEWERB_ID = :B AND TEILNEHMER_ID = :T"),
                    {{QStringLiteral("B"), bewerbId()}, {QStringLiteral("T"), teilnehmerId()}});
    table.setFiltered(true);
    if (!table.Active()) table.Open();
    table.Refresh();
    table.First();
}

// Reads only what is visible, which keeps moving through the participants cheap. On the detail
// page no branch applies.
void TfrmFrameFestTeilnehmer::refreshPage() {
    QWidget* page = PageControlSTAMMDATEN->currentWidget();
    if (page == TabSheetBEWERBE) {
        // The grid shows QBewerbe; the data module's own table of the entries is refreshed beside
        // it if it is open.
        if (DM1->TFestteilnehmerklassen.Active()) DM1->TFestteilnehmerklassen.Refresh();
        RefreshBewerbe();
    } else if (page == TabSheetABZEICHEN) {
        filterTo(DM1->TFestabzeichenteilnehmer);
    } else if (page == TabSheetSERIEN) {
        filterTo(DM1->TSerien_Verkauf);
    } else if (page == TabSheetMUNITION) {
        filterTo(DM1->TMunition_Verkauf);
    }
}

// To be called whenever the current participant or the page has changed.
void TfrmFrameFestTeilnehmer::CheckButtons() {
    if (!bound_) return;
    // Depends only on there being a participant, not on the edit state; the actions that add
    // something post a pending edit themselves.
    const bool on = teilnehmer();
    for (QPushButton* b :
         {ButtonBEWERB_PLUS, ButtonBEWERB_MINUS, ButtonKLASSE, ButtonABZEICHEN_PLUS, ButtonABZEICHEN_MINUS,
          ButtonSERIEN_PLUS, ButtonSERIEN_MINUS, ButtonMUNITION_PLUS, ButtonMUNITION_MINUS})
        b->setEnabled(on);
    const QString name = on ? DM1->TTeilnehmer.FieldByName("ZUNAME").AsString() + " " +
                                  DM1->TTeilnehmer.FieldByName("VORNAME").AsString()
                            : QString();
    for (QLabel* l : LabelNAME)
        l->setText(name);
    // Comes last, so names and buttons already fit the participant when the lists are read.
    guarded([this] { refreshPage(); });
}

void TfrmFrameFestTeilnehmer::PageControlSTAMMDATENChange() {
    TfrmFrameStandardEdit::PageControlSTAMMDATENChange();
    CheckButtons();
}

// While a participant is being inserted or edited, the detail page and the choice of a shooter are
// on, and search and printing are off; in browse state it is the other way round.
void TfrmFrameFestTeilnehmer::setButtons() {
    data::Dataset& t = DM1->TTeilnehmer;
    const bool edit = editing(t);
    TabSheetDETAIL->setEnabled(edit);
    ToolButtonSCHUETZE_WAEHLEN->setEnabled(edit);
    // Stricter than the button above: during an insert the shooter can be chosen but not edited.
    ToolButtonSCHUETZE_BEARBEITEN->setEnabled(t.State() == data::DatasetState::Edit);
    ToolButtonSUCHEN->setEnabled(!TabSheetDETAIL->isEnabled());
    ToolButtonTEILNEHMERLISTE->setEnabled(!TabSheetDETAIL->isEnabled());
}

// Brings the detail page to the front before the navigator acts, for a deletion too, so the record
// concerned is in view.
void TfrmFrameFestTeilnehmer::DBNavigatorBeforeAction(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit ||
        Button == TNavigateBtn::nbDelete)
        PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
}

// setButtons runs before the switch because the number field can take the focus only once its page
// is enabled.
void TfrmFrameFestTeilnehmer::DBNavigatorClick(TNavigateBtn Button) {
    TfrmFrameStandardEdit::DBNavigatorClick(Button);
    setButtons();
    switch (Button) {
    case TNavigateBtn::nbFirst:
    case TNavigateBtn::nbPrior:
    case TNavigateBtn::nbNext:
    case TNavigateBtn::nbLast:
        // Moving to another row changes the participant, so the names and the visible list must
        // follow.
        CheckButtons();
        break;
    case TNavigateBtn::nbInsert:
        PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
        DBEditSCHUETZEN_NR->setFocus();
        // A new participant starts with the choice of a shooter, through the same dialog that the
        // tool button opens.
        ToolButtonSCHUETZE_WAEHLENClick();
        break;
    case TNavigateBtn::nbEdit:
        PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
        DBEditSCHUETZEN_NR->setFocus();
        break;
    case TNavigateBtn::nbDelete:
        PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
        break;
    default:
        break;
    }
}

void TfrmFrameFestTeilnehmer::ToolButtonSUCHENClick() {
    TfrmTeilnehmerSuchen dlg(this);
    TranslateForm(&dlg);
    dlg.exec();
}

void TfrmFrameFestTeilnehmer::ToolButtonTEILNEHMERLISTEClick() {
    guarded([] { PrintTeilnehmerliste(0); });
}

void TfrmFrameFestTeilnehmer::ToolButtonSCHUETZE_WAEHLENClick() {
    TeilnehmerSchuetzeWaehlen(this, DM1->TTeilnehmer, bewerbId());
}

void TfrmFrameFestTeilnehmer::ToolButtonSCHUETZE_BEARBEITENClick() {
    TeilnehmerSchuetzeBearbeiten(this, DM1->TTeilnehmer);
    // The dialog works on the participant table and can leave it in another state, so the buttons
    // are set again.
    setButtons();
}

// False means the pending participant could not be stored; the callers then stop before opening
// their dialog.
bool TfrmFrameFestTeilnehmer::postTeilnehmer() {
    return PostPending(&DM1->TTeilnehmer);
}

// The participant is posted first because the dialog works with his id, which a newly inserted row
// must have in the database. The list is read again only when the dialog reports a change.
void TfrmFrameFestTeilnehmer::BewerbZuordnen() {
    if (!postTeilnehmer() || !teilnehmer()) return;
    TfrmFestBewerbZuordnen dlg(this);
    TranslateForm(&dlg);
    if (dlg.ShowModalParam(bewerbId(), teilnehmerId())) RefreshBewerbe();
}

void TfrmFrameFestTeilnehmer::BewerbEntfernen() {
    if (!QBewerbe || !QBewerbe->Active() || QBewerbe->IsEmpty()) return;
    const int unterbewerb = QBewerbe->FieldByName("UNTERBEWERB_ID").AsInteger();
    // An entry that came from combining cannot be removed by itself; the user is sent to the entry
    // it was made from.
    if (festeintrag::IstKombinationsziel(*DM1, bewerbId(), teilnehmerId(), unterbewerb)) {
        platform::showInformation(
            "Dieser Bewerb ist durch Kombinieren entstanden. Sie müssen den Ausgangsbewerb löschen");
        return;
    }
    // What goes with the entry as it is when the user is asked.
    const NotedRows noted = NotedRows::note(DM1->IBODatabase, festeintrag::RowsOfEntry(*QBewerbe));
    // Asked after the rows were noted: what another station changes while the question is open is
    // not in the note that Entfernen receives.
    if (!platform::askYesNo("Möchten sie den Bewerb löschen?")) return;
    try {
        festeintrag::Entfernen(*DM1, *QBewerbe, noted);
    } catch (...) {
        // An entry another station changed shows as stored.
        RefreshBewerbe();
        // The list is already up to date when the error goes on to the guarded click handler.
        throw;
    }
    RefreshBewerbe();
}

// Works on the entry in the current row and needs no posting first, since an entry exists only for
// a stored participant. The present class is handed over along with the ids.
void TfrmFrameFestTeilnehmer::KlasseWechseln() {
    if (!QBewerbe || !QBewerbe->Active() || QBewerbe->IsEmpty()) return;
    TfrmFestBewerbAendern dlg(this);
    TranslateForm(&dlg);
    if (dlg.ShowModalParam(bewerbId(), QBewerbe->FieldByName("UNTERBEWERB_ID").AsInteger(),
                           QBewerbe->FieldByName("FESTKLASSEN_ID").AsInteger(), teilnehmerId()))
        RefreshBewerbe();
}

// Unlike BewerbZuordnen it ignores the dialog's result and reads the list again in any case, which
// also opens the table if it was still closed.
void TfrmFrameFestTeilnehmer::AbzeichenZuteilen() {
    if (!postTeilnehmer() || !teilnehmer()) return;
    TfrmFestAbzeichenZuteilen dlg(this);
    TranslateForm(&dlg);
    dlg.ShowModalParam(bewerbId(), teilnehmerId());
    filterTo(DM1->TFestabzeichenteilnehmer);
}

void TfrmFrameFestTeilnehmer::AbzeichenLoeschen() {
    data::Dataset& a = DM1->TFestabzeichenteilnehmer;
    if (!a.Active() || a.IsEmpty()) return;
    // The badge rows have no key of their own: the dataset deletes the row
    // whose values it read.
    if (platform::askYesNo("Möchten sie das zugeordnete Abzeichen löschen?")) a.Delete();
}

// Same path as the badges: post, dialog, then filter and read the sales again.
void TfrmFrameFestTeilnehmer::SerienKaufen() {
    if (!postTeilnehmer() || !teilnehmer()) return;
    TfrmFestSerienZuordnen dlg(this);
    TranslateForm(&dlg);
    dlg.ShowModalParam(bewerbId(), teilnehmerId());
    filterTo(DM1->TSerien_Verkauf);
}

// Deletes the current row of the shared sales table. That this is a sale of the current
// participant rests on the filter that refreshPage set when the page was shown.
void TfrmFrameFestTeilnehmer::SerienLoeschen() {
    data::Dataset& s = DM1->TSerien_Verkauf;
    if (!s.Active() || s.IsEmpty()) return;
    if (platform::askYesNo("Möchten sie den Serienverkauf löschen?")) s.Delete();
}

void TfrmFrameFestTeilnehmer::MunitionKaufen() {
    if (!postTeilnehmer() || !teilnehmer()) return;
    TfrmFestMunitionZuordnen dlg(this);
    TranslateForm(&dlg);
    dlg.ShowModalParam(bewerbId(), teilnehmerId());
    filterTo(DM1->TMunition_Verkauf);
}

// Relies on the filter in the same way as SerienLoeschen, and does nothing when no sale is listed.
void TfrmFrameFestTeilnehmer::MunitionLoeschen() {
    data::Dataset& m = DM1->TMunition_Verkauf;
    if (!m.Active() || m.IsEmpty()) return;
    if (platform::askYesNo("Möchten sie den Munitionsverkauf löschen?")) m.Delete();
}

bool TfrmFrameFestTeilnehmer::eventFilter(QObject* watched, QEvent* event) {
    // Escape empties the club.
    if (watched == DBLookupComboVEREIN && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        guarded([this] {
            // Edit is called first because the field may be changed only in an edit state; if the
            // link refuses, the club stays.
            if (DBLookupComboVEREIN->DataLink().Edit() && DBLookupComboVEREIN->Field())
                DBLookupComboVEREIN->Field()->Clear();
        });
        // The key is used up here, so the combo box does not act on Escape as well.
        return true;
    }
    return TfrmFrameStandardEdit::eventFilter(watched, event);
}
