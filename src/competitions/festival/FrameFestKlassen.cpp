/*
 * Edits the age classes of a festival's sub-competitions, with their surcharge and counts. The
 * constructor only builds the controls; the first InitStatus with a data module connects them to
 * DM1's TFestklassen through bind. InitStatus also filters the shared TUnterbewerb to the open
 * competition and offers it in the search box. From then on a StateWatch runs CheckFelder whenever
 * the state of the class table changes, so the sort button follows editing. Exit posts what is
 * still pending.
 */
#include "competitions/festival/FrameFestKlassen.h"

#include "competitions/championship/FramePages.h"
#include "competitions/championship/SuchBox.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"

#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

// Registers itself on construction and unregisters on destruction, so the dataset must outlive it.
// The callback captures the frame, which is why the frame owns the watch.
class TfrmFrameFestKlassen::StateWatch : public data::DatasetObserver {
public:
    StateWatch(data::Dataset& d, std::function<void()> f) : d_(d), f_(std::move(f)) { d_.addObserver(this); }
    ~StateWatch() override { d_.removeObserver(this); }
    void stateChanged() override { f_(); }

private:
    data::Dataset& d_;
    std::function<void()> f_;
};

namespace {

// Bound to a count field and limited to 0 to 999999. It is created without a parent; the form
// layout in the constructor gives it one.
TDBSpinEdit* countSpin(const char* field) {
    auto* s = new TDBSpinEdit;
    s->setDataField(QString::fromLatin1(field));
    s->setMinValue(0);
    s->setMaxValue(999999);
    s->setToolTip("Anzahl Ränge für Export in Sereindrucksteuerdatei");
    return s;
}

} // namespace

TfrmFrameFestKlassen::TfrmFrameFestKlassen(QWidget* parent) : TfrmFrameStandardEdit(parent) {
    setObjectName("frmFrameFestKlassen");
    ToolBar1->addSeparator();
    ToolBar1->addWidget(new QLabel("   Bewerb:"));
    JvDBSearchComboBoxUNTERBEWERB = new TDBSearchComboBox;
    JvDBSearchComboBoxUNTERBEWERB->setMinimumWidth(220);
    ToolBar1->addWidget(JvDBSearchComboBoxUNTERBEWERB);
    ToolButtonSORTIEREN = new QToolButton;
    ToolButtonSORTIEREN->setText("Sortierreihenfolge ändern");
    ToolButtonSORTIEREN->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->addWidget(ToolButtonSORTIEREN);

    DBLookupComboBoxKLASSEN = new TDBLookupComboBox;
    DBLookupComboBoxKLASSEN->setDataField("KLASSEN_ID");
    DBLookupComboBoxKLASSEN->setKeyField("KLASSEN_ID");
    DBLookupComboBoxKLASSEN->setListField("BEZEICHNUNG");
    DBEditZUSCHLAG = dbEdit("ZUSCHLAG");
    // Captions and stored letters belong together by position: \"Fixe Ringe\" is stored as F. Both
    // lists must be changed together.
    DBComboBoxZUSCHLAG_ART = valueList(
        "ZUSCHLAG_ART", {"% vom Geschossenen", "% vom Nichterreichten", "Fixe Ringe"}, {"G", "N", "F"});
    DBSpinEditEXPORT_ANZAHL = countSpin("EXPORT_ANZAHL");
    DBSpinEditANZAHL_PREISE = countSpin("ANZAHL_PREISE");
    auto* form = new QFormLayout(TabSheetDETAIL);
    form->addRow("Altersklasse:", DBLookupComboBoxKLASSEN);
    form->addRow("Höhe/Satz:", DBEditZUSCHLAG);
    form->addRow("Zuschlagart:", DBComboBoxZUSCHLAG_ART);
    form->addRow("Anz. für Seriendruck:", DBSpinEditEXPORT_ANZAHL);
    form->addRow("Anz. für Preise:", DBSpinEditANZAHL_PREISE);

    DBNavigatorSTAMMDATEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorBeforeAction(b); };
    connect(ToolButtonSORTIEREN, &QToolButton::clicked, this, [this] { ToolButtonSORTIERENClick(); });
}

// Defined here and not in the header because the unique_ptr needs the complete StateWatch to
// delete it.
TfrmFrameFestKlassen::~TfrmFrameFestKlassen() = default;

// Runs its body once. Without DM1 it leaves bound_ false, so the next InitStatus tries again; the
// other methods use bound_ to tell whether DM1 may be used.
void TfrmFrameFestKlassen::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset& k = DM1->TFestklassen;
    DBNavigatorSTAMMDATEN->setDataSource(&k);
    for (TDataBound* c :
         std::initializer_list<TDataBound*>{DBLookupComboBoxKLASSEN, DBEditZUSCHLAG, DBComboBoxZUSCHLAG_ART,
                                            DBSpinEditEXPORT_ANZAHL, DBSpinEditANZAHL_PREISE})
        c->setDataSource(&k);
    DBLookupComboBoxKLASSEN->setListSource(&DM1->TKlassen);
    DBGridSTAMMDATEN->setDataSource(&k);
    DBGridSTAMMDATEN->setColumns({"ALTERSKLASSEN_BEZEICHNUNG", "ZUSCHLAG", "ZUSCHLAG_ART", "EXPORT_ANZAHL",
                                  "ANZAHL_PREISE", "SORTIERUNG"});
    watch_ = std::make_unique<StateWatch>(k, [this] { CheckFelder(); });
}

// Uses DM1 without a check, so it may only be called once the data module exists.
bool TfrmFrameFestKlassen::editing() const {
    const auto st = DM1->TFestklassen.State();
    return st == data::DatasetState::Edit || st == data::DatasetState::Insert;
}

void TfrmFrameFestKlassen::InitStatus(QStatusBar* StatusBar) {
    Statusbar = StatusBar;
    bind();
    if (!bound_) return;
    // The numbers are positions in the column list set in bind, so a column moved there must be
    // moved here too. Column 1, for example, is ZUSCHLAG and gets the heading \"Höhe\".
    const std::pair<int, const char*> labels[] = {{0, "Klasse"},      {1, "Höhe"},        {2, "Zuschlagart"},
                                                  {3, "Anz. Export"}, {4, "Anz. Preise"}, {5, "Sortierung"}};
    for (const auto& [column, label] : labels)
        if (data::Field* f = DBGridSTAMMDATEN->columnField(column))
            f->setDisplayLabel(QString::fromUtf8(label));
    TabSheetDETAIL->setEnabled(editing());
    PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
    data::Dataset& u = DM1->TUnterbewerb;
    // The sub-competitions of the open competition only.
    u.setFilter(QStringLiteral("BEWERB_ID = :BEWERB_ID"),
                {{QStringLiteral("BEWERB_ID"), DM1->TBewerb.FieldByName("BEWERB_ID").Value()}});
    u.setFiltered(true);
    if (!u.Active()) u.Open();
    JvDBSearchComboBoxUNTERBEWERB->setListSource(&u, QStringLiteral("BEZEICHNUNG"));
    if (!DM1->TFestklassen.Active()) DM1->TFestklassen.Open();
    // Classes hang on a sub-competition, so without one the navigator is locked and no class can
    // be inserted.
    DBNavigatorSTAMMDATEN->setEnabled(!u.IsEmpty());
    CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
    CheckFelder();
}

void TfrmFrameFestKlassen::Exit() {
    if (bound_) PostPending(&DM1->TFestklassen);
}

// Sorting is offered only in the Browse state and with a sub-competition present, so it cannot
// start while a class is half edited.
void TfrmFrameFestKlassen::CheckFelder() {
    if (!bound_) return;
    ToolButtonSORTIEREN->setEnabled(DM1->TFestklassen.State() == data::DatasetState::Browse &&
                                    DM1->TUnterbewerb.Active() && !DM1->TUnterbewerb.IsEmpty());
}

void TfrmFrameFestKlassen::ToolButtonSORTIERENClick() {
    data::Dataset& u = DM1->TUnterbewerb;
    if (!u.Active() || u.IsEmpty()) return;
    Call_KlassenSortieren(u.FieldByName("UNTERBEWERB_ID").AsInteger());
    // Reads the rows again so that a changed order shows in the grid.
    if (DM1->TFestklassen.Active()) DM1->TFestklassen.Refresh();
}

// Brings the detail page to the front before the action runs, so a row is never inserted or edited
// behind the list page.
void TfrmFrameFestKlassen::DBNavigatorBeforeAction(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit)
        PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
}

// The base class carries out the action first, because editing() must see the state that results.
// The page is enabled before the focus is set, since a disabled control cannot take it.
void TfrmFrameFestKlassen::DBNavigatorClick(TNavigateBtn Button) {
    TfrmFrameStandardEdit::DBNavigatorClick(Button);
    TabSheetDETAIL->setEnabled(editing());
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit)
        DBLookupComboBoxKLASSEN->setFocus();
    CheckFelder();
}
