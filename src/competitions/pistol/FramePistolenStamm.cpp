/*
 * Drives three set-up frames for a pistol competition, each tying one dataset of the data module
 * to a navigator, a grid and a detail form. The constructors build widgets only; bind() attaches
 * the data on the first InitStatus that finds the data module. After that a navigator button first
 * brings the detail page forward through BeforeAction, and DBNavigatorClick then enables that page
 * according to the state the dataset has reached. The event and round frames remember the
 * dataset's filter settings in InitStatus and put them back in Exit, so the two calls belong
 * together as a pair.
 */
#include "competitions/pistol/FramePistolenStamm.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/FramePages.h"
#include "competitions/championship/SuchBox.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/widgets/GridTools.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

// The order here is the order of the choices in the event form. The constructor reads code as
// Latin-1 and text as UTF-8, so umlauts and ß belong in text only. The size is repeated in the
// header's extern declaration and has to change with it.
const PistolenDisziplin kPistolenDisziplinen[6] = {{"SGKP", "Sportliches Großkaliber (SGKP)"},
                                                   {"FP", "Freie Pistole (FP)"},
                                                   {"SP", "Sportpistole  (SP)"},
                                                   {"ZF", "Zentralfeuerpistole (ZF)"},
                                                   {"OSP", "Olympische Sportpistole (OSP)"},
                                                   {"STD", "Standardpistole (STD)"}};

namespace {

// Compared with the rows already stored, not counting the new one. The refusal message in the
// round frame spells out 60 as text, so both must be changed together.
constexpr int kStammMaxRunden = 60;

using dmsteps::editing;

// Labels go by position: the list must have the order given to setColumns in bind(). A column
// without a field is skipped but still counted, so the labels after it stay on their own columns.
void labelColumns(TDBGrid* grid, std::initializer_list<const char*> labels) {
    int column = 0;
    for (const char* label : labels) {
        if (data::Field* f = grid->columnField(column)) f->setDisplayLabel(QString::fromUtf8(label));
        ++column;
    }
}

// Insert and edit show "Detail" first.
void detailFirst(TfrmFrameStandardEdit* frame, TNavigateBtn button) {
    // Switching before the action means the input field is already on the visible page when
    // DBNavigatorClick gives it the focus. Other buttons leave the user on the page they were on.
    if (button == TNavigateBtn::nbInsert || button == TNavigateBtn::nbEdit)
        frame->PageControlSTAMMDATEN->setCurrentWidget(frame->TabSheetDETAIL);
}

} // namespace

// ------------------------------------------------------------------ events

TfrmFramePistolenBewerbe::TfrmFramePistolenBewerbe(QWidget* parent) : TfrmFrameStandardEdit(parent) {
    setObjectName(QStringLiteral("frmFramePistolenBewerbe"));
    // Parallel lists: the text and the code at the same index belong together. Index 1, for
    // example, pairs "Freie Pistole (FP)" with the code "FP", so both are filled in the same pass.
    QStringList items, values;
    for (const PistolenDisziplin& d : kPistolenDisziplinen) {
        items << QString::fromUtf8(d.text);
        values << QString::fromLatin1(d.code);
    }
    DBValueComboBoxART = valueList(QStringLiteral("ART"), items, values);
    DBEditBEZEICHNUNG = dbEdit("BEZEICHNUNG");
    auto* form = new QFormLayout(TabSheetDETAIL);
    form->addRow(QStringLiteral("Art"), DBValueComboBoxART);
    form->addRow(QStringLiteral("Bezeichnung"), DBEditBEZEICHNUNG);
    DBNavigatorSTAMMDATEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorSTAMMDATENBeforeAction(b); };
    // activated is emitted only when the user picks an entry, not when the box follows the dataset
    // to another row. Moving through the events therefore never fills in a name.
    connect(DBValueComboBoxART, &QComboBox::activated, this, [this] { DBValueComboBoxARTChange(); });
}

void TfrmFramePistolenBewerbe::bind() {
    // Without a data module bound_ stays false, so the next InitStatus tries again; once attached,
    // later calls do nothing.
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset& e = DM1->TPistolenBewerb;
    DBNavigatorSTAMMDATEN->setDataSource(&e);
    DBValueComboBoxART->setDataSource(&e);
    DBEditBEZEICHNUNG->setDataSource(&e);
    DBGridSTAMMDATEN->setDataSource(&e);
    DBGridSTAMMDATEN->setColumns({"BEZEICHNUNG", "ART"});
}

void TfrmFramePistolenBewerbe::InitStatus(QStatusBar* StatusBar) {
    bind();
    Statusbar = StatusBar;
    if (!bound_) return;
    labelColumns(DBGridSTAMMDATEN, {"Bezeichnung", "Art"});
    TabSheetDETAIL->setEnabled(false);
    PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
    data::Dataset& e = DM1->TPistolenBewerb;
    // Taken afresh on each showing, so Exit returns to the filter that was valid when the frame
    // was opened, not to the one from its first use.
    filter_ = e.Filter();
    filterParams_ = e.FilterParams();
    e.setFiltered(true);
    CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
}

void TfrmFramePistolenBewerbe::Exit() {
    if (!bound_) return;
    TfrmFrameStandardEdit::Exit();
    data::Dataset& e = DM1->TPistolenBewerb;
    // The base's Exit has run by now, so a pending row is settled before the filter moves. The
    // comparison leaves the dataset alone when nobody changed the filter.
    if (e.Filter() != filter_ || e.FilterParams() != filterParams_) e.setFilter(filter_, filterParams_);
}

void TfrmFramePistolenBewerbe::DBNavigatorSTAMMDATENBeforeAction(TNavigateBtn Button) {
    detailFirst(this, Button);
}

void TfrmFramePistolenBewerbe::DBNavigatorClick(TNavigateBtn Button) {
    TfrmFrameStandardEdit::DBNavigatorClick(Button);
    // The dataset's state decides, not the button: if an insert or edit did not come about, the
    // page stays disabled.
    TabSheetDETAIL->setEnabled(editing(DM1->TPistolenBewerb));
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit) DBEditBEZEICHNUNG->setFocus();
}

void TfrmFramePistolenBewerbe::DBValueComboBoxARTChange() {
    if (!bound_) return;
    data::Dataset& e = DM1->TPistolenBewerb;
    // An existing name is never overwritten, and outside an edit nothing is written. With an empty
    // name, choosing "Standardpistole (STD)" puts that whole text into BEZEICHNUNG, not the code
    // "STD".
    if (!editing(e) || !DBEditBEZEICHNUNG->text().isEmpty()) return;
    e.FieldByName("BEZEICHNUNG").setValue(DBValueComboBoxART->currentText());
}

// ------------------------------------------------------------------ classes

TfrmFramePistolenKlassen::TfrmFramePistolenKlassen(QWidget* parent) : TfrmFrameStandardEdit(parent) {
    setObjectName(QStringLiteral("frmFramePistolenKlassen"));
    LabelBEWERB = new QLabel(QStringLiteral("   Bewerb:"));
    ComboBoxBEWERB = new TDBSearchComboBox;
    ComboBoxBEWERB->setMinimumWidth(220);
    ToolButtonSORTIEREN = new QToolButton;
    ToolButtonSORTIEREN->setText(QStringLiteral("Sortierreihenfolge ändern"));
    ToolBar1->addWidget(LabelBEWERB);
    ToolBar1->addWidget(ComboBoxBEWERB);
    ToolBar1->addWidget(ToolButtonSORTIEREN);

    DBLookupComboBoxKLASSEN = new TDBLookupComboBox;
    // KLASSEN_ID is both the field written in the class row and the key looked up in the age
    // classes that bind() sets as list source; the user sees BEZEICHNUNG.
    DBLookupComboBoxKLASSEN->setDataField(QStringLiteral("KLASSEN_ID"));
    DBLookupComboBoxKLASSEN->setKeyField(QStringLiteral("KLASSEN_ID"));
    DBLookupComboBoxKLASSEN->setListField(QStringLiteral("BEZEICHNUNG"));
    const QStringList shots{"30", "40", "60"};
    DBComboBoxSCHUSS = valueList(QStringLiteral("SCHUSS"), shots, shots);
    auto* form = new QFormLayout(TabSheetDETAIL);
    form->addRow(QStringLiteral("Altersklasse"), DBLookupComboBoxKLASSEN);
    form->addRow(QStringLiteral("Schuss"), DBComboBoxSCHUSS);
    DBNavigatorSTAMMDATEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorSTAMMDATENBeforeAction(b); };
    connect(ToolButtonSORTIEREN, &QToolButton::clicked, this, [this] { ToolButtonSORTIERENClick(); });
}

void TfrmFramePistolenKlassen::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset& k = DM1->TPistolenKlassen;
    DBNavigatorSTAMMDATEN->setDataSource(&k);
    DBLookupComboBoxKLASSEN->setDataSource(&k);
    DBLookupComboBoxKLASSEN->setListSource(&DM1->TKlassen);
    DBComboBoxSCHUSS->setDataSource(&k);
    DBGridSTAMMDATEN->setDataSource(&k);
    DBGridSTAMMDATEN->setColumns({"KLASSEN_BEZEICHNUNG", "SCHUSS", "SORTIERUNG"});
}

void TfrmFramePistolenKlassen::InitStatus(QStatusBar* StatusBar) {
    bind();
    Statusbar = StatusBar;
    if (!bound_) return;
    // Attached again on every showing: the events may have been reopened meanwhile.
    ComboBoxBEWERB->setListSource(&DM1->TPistolenBewerb, QStringLiteral("BEZEICHNUNG"));
    labelColumns(DBGridSTAMMDATEN, {"Altersklasse", "Schuss", "Sortierung"});
    TabSheetDETAIL->setEnabled(false);
    PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
    // Called directly because setCurrentWidget emits no change signal when the page is already in
    // front. Without this the navigator could stay enabled in a competition that has no event.
    PageControlSTAMMDATENChange();
    CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
}

void TfrmFramePistolenKlassen::PageControlSTAMMDATENChange() {
    TfrmFrameStandardEdit::PageControlSTAMMDATENChange();
    if (!bound_) return;
    const data::Dataset& e = DM1->TPistolenBewerb;
    // Comes after the base, which decides about the navigator by page; this check only ever
    // switches it off, because a class row needs an event to belong to.
    if (!e.Active() || e.IsEmpty()) DBNavigatorSTAMMDATEN->setEnabled(false);
}

void TfrmFramePistolenKlassen::Exit() {
    if (bound_) TfrmFrameStandardEdit::Exit();
}

void TfrmFramePistolenKlassen::DBNavigatorSTAMMDATENBeforeAction(TNavigateBtn Button) {
    detailFirst(this, Button);
}

void TfrmFramePistolenKlassen::DBNavigatorClick(TNavigateBtn Button) {
    TfrmFrameStandardEdit::DBNavigatorClick(Button);
    TabSheetDETAIL->setEnabled(editing(DM1->TPistolenKlassen));
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit)
        DBLookupComboBoxKLASSEN->setFocus();
}

void TfrmFramePistolenKlassen::ToolButtonSORTIERENClick() {
    if (!bound_) return;
    data::Dataset& e = DM1->TPistolenBewerb;
    if (!e.Active() || e.IsEmpty()) return;
    // A class row still being edited is settled before the order editor opens; the Refresh
    // afterwards re-reads the rows so that the grid can show the new order.
    PostPending(&DM1->TPistolenKlassen);
    Call_KlassenSortieren(e.FieldByName("PISTOLENBEWERB_ID").AsInteger());
    DM1->TPistolenKlassen.Refresh();
}

// ------------------------------------------------------------------ rounds

TfrmFramePistolenRunden::TfrmFramePistolenRunden(QWidget* parent) : TfrmFrameStandardEdit(parent) {
    setObjectName(QStringLiteral("frmFramePistolenRunden"));
    DBEditBEZEICHNUNG = dbEdit("BEZEICHNUNG");
    DBDateEditDATUM_VON = new TDBDateEdit;
    DBDateEditDATUM_VON->setDataField(QStringLiteral("DATUM_VON"));
    DBDateEditDATUM_BIS = new TDBDateEdit;
    DBDateEditDATUM_BIS->setDataField(QStringLiteral("DATUM_BIS"));
    auto* period = new QHBoxLayout;
    period->addWidget(DBDateEditDATUM_VON);
    period->addWidget(new QLabel(QStringLiteral("-")));
    period->addWidget(DBDateEditDATUM_BIS);
    period->addStretch();
    auto* form = new QFormLayout(TabSheetDETAIL);
    form->addRow(QStringLiteral("Bezeichnung:"), DBEditBEZEICHNUNG);
    form->addRow(QStringLiteral("Zeitraum:"), period);
    DBNavigatorSTAMMDATEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorSTAMMDATENBeforeAction(b); };
}

void TfrmFramePistolenRunden::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset& u = DM1->TUnterbewerb;
    DBNavigatorSTAMMDATEN->setDataSource(&u);
    for (TDataBound* c :
         std::initializer_list<TDataBound*>{DBEditBEZEICHNUNG, DBDateEditDATUM_VON, DBDateEditDATUM_BIS})
        c->setDataSource(&u);
    DBGridSTAMMDATEN->setDataSource(&u);
    DBGridSTAMMDATEN->setColumns({"BEZEICHNUNG", "DATUM_VON", "DATUM_BIS"});
}

void TfrmFramePistolenRunden::InitStatus(QStatusBar* StatusBar) {
    bind();
    // Runs after bind(), so the base finds the dataset attached, and before the detail page is
    // disabled, so that the frame's own setting has the last word.
    TfrmFrameStandardEdit::InitStatus(StatusBar);
    if (!bound_) return;
    labelColumns(DBGridSTAMMDATEN, {"Bezeichnung", "Von", "Bis"});
    TabSheetDETAIL->setEnabled(false);
    data::Dataset& u = DM1->TUnterbewerb;
    // Must be read before the filter is switched on; otherwise Exit would put back true in every
    // case.
    filtered_ = u.Filtered();
    u.setFiltered(true);
}

void TfrmFramePistolenRunden::Exit() {
    if (!bound_) return;
    TfrmFrameStandardEdit::Exit();
    DM1->TUnterbewerb.setFiltered(filtered_);
}

void TfrmFramePistolenRunden::DBNavigatorSTAMMDATENBeforeAction(TNavigateBtn Button) {
    detailFirst(this, Button);
}

void TfrmFramePistolenRunden::DBNavigatorClick(TNavigateBtn Button) {
    TfrmFrameStandardEdit::DBNavigatorClick(Button);
    data::Dataset& u = DM1->TUnterbewerb;
    if (Button == TNavigateBtn::nbInsert && u.State() == data::DatasetState::Insert) {
        // Asks the database because the dataset may be filtered. The new row is not posted yet and
        // so not counted: with 59 stored rounds the insert goes on, with 60 it is cancelled.
        const int runden = DM1->IBODatabase
                               .selectValue("select count(*) from unterbewerb where bewerb_id = :B",
                                            {{"B", DM1->TBewerb.FieldByName("BEWERB_ID").Value()}})
                               .toInt();
        if (runden >= kStammMaxRunden) {
            platform::showInformation(
                TranslateString(QStringLiteral("Die maximale Anzahl von 60 Runden wurde bereits erfasst!")));
            u.Cancel();
        }
    }
    // Placed after the possible Cancel: a refused round leaves the page disabled, and the editing
    // test below keeps the focus away from its field.
    TabSheetDETAIL->setEnabled(editing(u));
    if ((Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit) && editing(u))
        DBEditBEZEICHNUNG->setFocus();
}
