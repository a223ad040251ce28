/*
 * Edits the honour targets by tying input widgets to the data module's TEhrenbewerb dataset. The
 * constructor only builds the widgets; the first InitStatus with a data module connects them
 * through bind, and later calls refresh what is visible and enabled. Navigator actions pass
 * through DBNavigatorBeforeAction, which brings up the detail page, and DBNavigatorClick, which
 * adjusts it to the dataset's state. That state, read through editing(), decides whether the
 * detail page accepts input.
 */
#include "competitions/festival/FrameEhrenscheibenBewerbe.h"

#include "competitions/championship/FramePages.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"

#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>

namespace {

// Both limits are inclusive, and the field name is converted from Latin-1, so it has to stay plain
// ASCII as here. The widget gets its dataset later in bind.
TDBSpinEdit* spin(const char* field, int min, int max) {
    auto* s = new TDBSpinEdit;
    s->setDataField(QString::fromLatin1(field));
    s->setMinValue(min);
    s->setMaxValue(max);
    return s;
}

} // namespace

TfrmFrameEhrenscheibenBewerbe::TfrmFrameEhrenscheibenBewerbe(QWidget* parent)
    : TfrmFrameStandardEdit(parent) {
    setObjectName("frmFrameEhrenscheibenBewerbe");
    DBEditBEZEICHNUNG = dbEdit("BEZEICHNUNG");
    DBLookupComboBoxSCHEIBENTYP = new TDBLookupComboBox;
    DBLookupComboBoxSCHEIBENTYP->setDataField("SCHEIBEN_TYPE_ID");
    DBLookupComboBoxSCHEIBENTYP->setKeyField("SCHEIBENTYP_ID");
    DBLookupComboBoxSCHEIBENTYP->setListField("BEZEICHNUNG");
    // Captions and stored values are matched by position: "10er Band" stores "10". Both lists must
    // keep the same length and order.
    DBComboBoxBAND = valueList("BAND", {"Einzelscheibe", "5er Band", "10er Band"}, {"1", "5", "10"});
    QStringList oneToTen;
    for (int n = 1; n <= 10; ++n)
        oneToTen << QString::number(n);
    DBComboBoxSCHUSS_PRO_SCHEIBE = valueList("SCHUSS_PRO_SCHEIBE", oneToTen, oneToTen);
    // The stored value "4" for the sum of three is tested in WertungChanged, so the two must
    // change together.
    DBComboBoxTEILER_WERT_ART = valueList(
        "TEILER_WERT_ART",
        {"1. / 2. als Deckserie", "1. + 2. in Summe", "1. als einziger Teiler", "1. + 2. + 3. in Summe"},
        {"1", "2", "3", "4"});
    DBComboBoxTEILER_SORTIERUNG =
        valueList("TEILER_SORTIERUNG", {"aufsteigend (Disag, RIKA, SAM)", "absteigend"}, {"+", "-"});
    DBSpinEditTEILER_DEZIMALEN = spin("TEILER_DEZIMALEN", 0, 1);
    DBSpinEditEHREN_ANZAHL_GESAMT = spin("EHREN_ANZAHL_GESAMT", 1, 4);
    DBEditFAKTOR_PISTOLE = dbEdit("FAKTOR_PISTOLE");
    DBSpinEditANZAHL_PREISE = spin("ANZAHL_PREISE", 0, 999999);
    DBEditBEZUGSTEILER = dbEdit("BEZUGSTEILER");

    // Laying the fields out on TabSheetDETAIL makes them its children, which is how bind finds
    // them.
    auto* form = new QFormLayout(TabSheetDETAIL);
    form->addRow("Bezeichnung", DBEditBEZEICHNUNG);
    form->addRow("Scheibentyp:", DBLookupComboBoxSCHEIBENTYP);
    form->addRow("Scheibenart:", DBComboBoxBAND);
    form->addRow("Schuß pro Scheibe:", DBComboBoxSCHUSS_PRO_SCHEIBE);
    form->addRow("Wertung", DBComboBoxTEILER_WERT_ART);
    form->addRow("Sortierung", DBComboBoxTEILER_SORTIERUNG);
    form->addRow("Dezimalstellen Liste:", DBSpinEditTEILER_DEZIMALEN);
    form->addRow("Anzahl Teiler auf Liste:", DBSpinEditEHREN_ANZAHL_GESAMT);
    form->addRow("Teilerfaktor für Pistole:", DBEditFAKTOR_PISTOLE);
    // Kept as a member because InitStatus hides the label together with its field.
    LabelANZAHL_PREISE = new QLabel("Anz. für Preise:");
    form->addRow(LabelANZAHL_PREISE, DBSpinEditANZAHL_PREISE);
    form->addRow("Bezugsteiler:", DBEditBEZUGSTEILER);

    DBNavigatorSTAMMDATEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorBeforeAction(b); };
    // activated fires only on a choice by the user, so moving to another row does not alter the
    // count.
    connect(DBComboBoxTEILER_WERT_ART, &QComboBox::activated, this, [this] { WertungChanged(); });
}

// Runs its work once. Without a data module it returns with bound_ still false, so a later
// InitStatus can try again.
void TfrmFrameEhrenscheibenBewerbe::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset& e = DM1->TEhrenbewerb;
    DBNavigatorSTAMMDATEN->setDataSource(&e);
    // Reaches each data-bound widget on the page, so a new field added to the form needs no line
    // of its own here.
    for (QWidget* w : TabSheetDETAIL->findChildren<QWidget*>())
        if (auto* c = dynamic_cast<TDataBound*>(w)) c->setDataSource(&e);
    // The lookup needs two sources: the edited row holds the chosen id, and TScheibentyp supplies
    // the choices.
    DBLookupComboBoxSCHEIBENTYP->setListSource(&DM1->TScheibentyp);
    DBGridSTAMMDATEN->setDataSource(&e);
    DBGridSTAMMDATEN->setColumns({"BEZEICHNUNG"});
}

bool TfrmFrameEhrenscheibenBewerbe::editing() const {
    const auto st = DM1->TEhrenbewerb.State();
    return st == data::DatasetState::Edit || st == data::DatasetState::Insert;
}

void TfrmFrameEhrenscheibenBewerbe::InitStatus(QStatusBar* StatusBar) {
    bind();
    if (!bound_) return;
    if (!DM1->TEhrenbewerb.Active()) DM1->TEhrenbewerb.Open();
    if (data::Field* f = DM1->TEhrenbewerb.FindField("BEZEICHNUNG")) f->setDisplayLabel("Bezeichnung");
    TfrmFrameStandardEdit::InitStatus(StatusBar);
    // The prize count shows only if the open competition's BEW_ART_ID is 10; with another value,
    // or no competition, label and field are both hidden.
    const bool fest = DM1->TBewerb.Active() && !DM1->TBewerb.IsEmpty() &&
                      DM1->TBewerb.FieldByName("BEW_ART_ID").AsInteger() == 10;
    LabelANZAHL_PREISE->setVisible(fest);
    DBSpinEditANZAHL_PREISE->setVisible(fest);
    TabSheetDETAIL->setEnabled(editing());
}

void TfrmFrameEhrenscheibenBewerbe::DBNavigatorBeforeAction(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit)
        PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
}

// The base class acts first, so editing() then sees the resulting state. The page must be enabled
// before the focus is set, because a disabled widget cannot take it.
void TfrmFrameEhrenscheibenBewerbe::DBNavigatorClick(TNavigateBtn Button) {
    TfrmFrameStandardEdit::DBNavigatorClick(Button);
    TabSheetDETAIL->setEnabled(editing());
    // A new row is tied to the open competition only if the insert really began; otherwise there
    // is no row to write to.
    if (Button == TNavigateBtn::nbInsert && editing())
        DM1->TEhrenbewerb.FieldByName("BEWERB_ID").setValue(DM1->TBewerb.FieldByName("BEWERB_ID").Value());
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit) DBEditBEZEICHNUNG->setFocus();
}

// Writes only while a row is being edited. Choosing the sum of three turns a count of 1 into 3;
// switching back to another valuation leaves the 3, which the user can still change.
void TfrmFrameEhrenscheibenBewerbe::WertungChanged() {
    data::Dataset& e = DM1->TEhrenbewerb;
    if (!editing() || e.FieldByName("TEILER_WERT_ART").AsInteger() != 4) return;
    e.FieldByName("EHREN_ANZAHL_GESAMT").SetAsInteger(3);
}
