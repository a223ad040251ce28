/*
 * Edits the classes in DM1->TTurnierklassen on two pages: a form for the current row and a
 * read-only grid over the same dataset. The constructor builds the widgets without data, and the
 * first InitStatus that finds DM1 binds them. The navigator then leads the work: its BeforeAction
 * brings the form to the front, and its OnClick enables the form according to the dataset's state
 * and fills a new row. An observer on the dataset keeps the sort button in step, and Exit hands a
 * pending row to PostPending.
 */
#include "competitions/championship/FrameMeisterKlassen.h"

#include "competitions/championship/FramePages.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Stays registered with the dataset for exactly its own lifetime. It keeps only a reference, so
// the dataset has to outlive it, and the callback must stay valid as long as the object lives.
class TfrmFrameMeisterKlassen::StateWatch : public data::DatasetObserver {
public:
    StateWatch(data::Dataset& d, std::function<void()> f) : d_(d), f_(std::move(f)) { d_.addObserver(this); }
    ~StateWatch() override { d_.removeObserver(this); }
    void stateChanged() override { f_(); }

private:
    data::Dataset& d_;
    std::function<void()> f_;
};

namespace {

// The result serves both as captions and as stored values in the lists below, so 40 shots are
// shown and stored as "40".
QStringList numbers(std::initializer_list<int> list) {
    QStringList s;
    for (int n : list) s << QString::number(n);
    return s;
}


} // namespace

TfrmFrameMeisterKlassen::TfrmFrameMeisterKlassen(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName("frmFrameMeisterKlassen");
    const FramePages f = buildFramePages(this, QStringLiteral("Sortierreihenfolge ändern"));
    ToolBar1 = f.toolBar;
    DBNavigatorTURNIERKLASSEN = f.navigator;
    ToolButtonSORTIEREN = f.button;
    PageControl = f.pages;
    TabSheetBEARBEITEN = f.edit;
    TabSheetUEBERSICHT = f.overview;

    auto* form = new QFormLayout(TabSheetBEARBEITEN);
    DBLookupComboBoxKLASSEN = new TDBLookupComboBox;
    DBLookupComboBoxKLASSEN->setDataField("KLASSEN_ID");
    DBLookupComboBoxKLASSEN->setKeyField("KLASSEN_ID");
    DBLookupComboBoxKLASSEN->setListField("BEZEICHNUNG");
    DBEditDISZIPLIN = new TDBEdit;
    DBEditDISZIPLIN->setDataField("DISZIPLIN");
    DBLookupComboBoxSCHEIBENTYP = new TDBLookupComboBox;
    // The two sides name the key differently: the class row stores it in SCHEIBEN_TYPE_ID, while
    // the lookup table TScheibentyp calls it SCHEIBENTYP_ID.
    DBLookupComboBoxSCHEIBENTYP->setDataField("SCHEIBEN_TYPE_ID");
    DBLookupComboBoxSCHEIBENTYP->setKeyField("SCHEIBENTYP_ID");
    DBLookupComboBoxSCHEIBENTYP->setListField("BEZEICHNUNG");
    // Captions and stored values are paired by position, so "5er Band" stands for "5" in BAND.
    // Both lists need the same length and order.
    DBComboBoxBAND = valueList("BAND", {"Einzelscheibe", "5er Band", "10er Band"}, {"1", "5", "10"});
    const QStringList shots = numbers({10, 15, 20, 25, 30, 40, 60});
    DBComboBoxSCHUSS = valueList("SCHUSS", shots, shots);
    const QStringList oneToTen = numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    DBComboBoxSCHUSS_PRO_SCHEIBE = valueList("SCHUSS_PRO_SCHEIBE", oneToTen, oneToTen);
    DBComboBoxSERIENGROESSE = valueList("SERIENGROESSE", oneToTen, oneToTen);
    DBCheckBoxFINALE = new TDBCheckBox("mit Finale");
    DBCheckBoxFINALE->setDataField("FINALE");
    DBEditANZAHL_IM_FINALE = new TDBEdit;
    DBEditANZAHL_IM_FINALE->setDataField("ANZAHL_IM_FINALE");
    DBCheckBoxZEHNTEL = new TDBCheckBox("Zehntelwertung");
    DBCheckBoxZEHNTEL->setDataField("ZEHNTEL");
    DBCheckBoxTEILERWERTUNG = new TDBCheckBox("Bei Teilerwertung drucken");
    DBCheckBoxTEILERWERTUNG->setDataField("TEILERWERTUNG");
    DBEditZUSCHLAG = new TDBEdit;
    DBEditZUSCHLAG->setDataField("ZUSCHLAG");
    DBComboBoxZUSCHLAG_ART =
        valueList("ZUSCHLAG_ART", {"% vom Geschossenen", "% vom Nichterreichten", "Fixe Ringe"}, {"G", "N", "F"});

    form->addRow("Altersklasse:", DBLookupComboBoxKLASSEN);
    form->addRow("Disziplin:", DBEditDISZIPLIN);
    form->addRow("Scheibentyp:", DBLookupComboBoxSCHEIBENTYP);
    form->addRow("Scheibenart:", DBComboBoxBAND);
    form->addRow("Schuß:", DBComboBoxSCHUSS);
    form->addRow("Schuß pro Scheibe:", DBComboBoxSCHUSS_PRO_SCHEIBE);
    auto* serien = new QLabel("Seriengröße:");
    form->addRow(serien, DBComboBoxSERIENGROESSE);
    // The label is hidden along with the box, or it would remain as a row without a control. The
    // box stays bound to SERIENGROESSE like the visible ones.
    serien->hide();
    DBComboBoxSERIENGROESSE->hide();
    form->addRow(DBCheckBoxFINALE);
    form->addRow("Schützen im Finale:", DBEditANZAHL_IM_FINALE);
    form->addRow(DBCheckBoxZEHNTEL);
    form->addRow(DBCheckBoxTEILERWERTUNG);
    auto* zuschlag = new QGroupBox("Zuschlag");
    auto* z = new QFormLayout(zuschlag);
    z->addRow("Höhe/Satz:", DBEditZUSCHLAG);
    z->addRow("Zuschlagart:", DBComboBoxZUSCHLAG_ART);
    form->addRow(zuschlag);

    DBGridSTAMMDATEN = new TDBGrid;
    DBGridSTAMMDATEN->setReadOnly(true);
    (new QVBoxLayout(TabSheetUEBERSICHT))->addWidget(DBGridSTAMMDATEN);

    // The two hooks work as a pair: the first chooses the page before the dataset acts, the second
    // responds to the state the action has left.
    DBNavigatorTURNIERKLASSEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorTURNIERKLASSENBeforeAction(b); };
    DBNavigatorTURNIERKLASSEN->OnClick = [this](TNavigateBtn b) { DBNavigatorTURNIERKLASSENClick(b); };
    DBGridSTAMMDATEN->OnDblClick = [this] { DBGridSTAMMDATENDblClick(); };
    DBGridSTAMMDATEN->OnTitleClick = [this](int column) { SortGridByColumn(DBGridSTAMMDATEN, column); };
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    connect(ToolButtonSORTIEREN, &QToolButton::clicked, this, [this] { ToolButtonSORTIERENClick(); });
}

// Runs its body once; while DM1 is null it leaves bound_ false, so a later showing can still bind.
void TfrmFrameMeisterKlassen::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset& k = DM1->TTurnierklassen;
    DBNavigatorTURNIERKLASSEN->setDataSource(&k);
    for (TDataBound* c : std::initializer_list<TDataBound*>{
             DBLookupComboBoxKLASSEN, DBEditDISZIPLIN, DBLookupComboBoxSCHEIBENTYP, DBComboBoxBAND, DBComboBoxSCHUSS,
             DBComboBoxSCHUSS_PRO_SCHEIBE, DBComboBoxSERIENGROESSE, DBCheckBoxFINALE, DBEditANZAHL_IM_FINALE,
             DBCheckBoxZEHNTEL, DBCheckBoxTEILERWERTUNG, DBEditZUSCHLAG, DBComboBoxZUSCHLAG_ART})
        c->setDataSource(&k);
    // The lookup boxes need two sources: the class row they write to, set above, and the table
    // their entries come from.
    DBLookupComboBoxKLASSEN->setListSource(&DM1->TKlassen);
    DBLookupComboBoxSCHEIBENTYP->setListSource(&DM1->TScheibentyp);
    DBGridSTAMMDATEN->setDataSource(&k);
    // InitStatus gives these columns their captions by position, so a change of order here has to
    // be repeated there: column 5 is SORTIERUNG, column 7 ZUSCHLAG_ART.
    DBGridSTAMMDATEN->setColumns({"BEZEICHNUNG", "FINALE", "ANZAHL_IM_FINALE", "ZEHNTEL", "TEILERWERTUNG",
                                  "SORTIERUNG", "ZUSCHLAG", "ZUSCHLAG_ART"});
    // The sort button follows the class table's state, whoever changes it.
    watch_ = std::make_unique<StateWatch>(k, [this] { dsTurnierklassenStateChange(); });
}

// Defined here because deleting the StateWatch needs its complete type, which only this file has.
// Its destruction also ends the registration with the dataset.
TfrmFrameMeisterKlassen::~TfrmFrameMeisterKlassen() = default;

bool TfrmFrameMeisterKlassen::editing() const {
    const auto st = DM1->TTurnierklassen.State();
    return st == data::DatasetState::Edit || st == data::DatasetState::Insert;
}

void TfrmFrameMeisterKlassen::InitStatus(QStatusBar*) {
    bind();
    // The numbers are positions in the column list set by bind(). A column without a field is
    // skipped, and the caption is set on the field itself.
    const std::pair<int, const char*> labels[] = {{0, "Klasse"},    {1, "Finale"},    {2, "Anzahl Finalisten"},
                                                  {3, "Zehntel"},   {4, "Teilerauswertung"}, {5, "Sortierung"},
                                                  {6, "Höhe"},      {7, "Zuschlagart"}};
    for (const auto& [column, label] : labels)
        if (data::Field* f = DBGridSTAMMDATEN->columnField(column)) f->setDisplayLabel(QString::fromUtf8(label));
    // In Browse the whole form is disabled, so values can be changed only after the navigator has
    // started an edit or insert.
    TabSheetBEARBEITEN->setEnabled(editing());
    PageControl->setCurrentWidget(TabSheetBEARBEITEN);
    CheckNavigatorEditButton(DBNavigatorTURNIERKLASSEN);
    // The observer reports changes only, so the state found at showing has to be read once here.
    dsTurnierklassenStateChange();
}

void TfrmFrameMeisterKlassen::Exit() {
    if (bound_) PostPending(&DM1->TTurnierklassen);
}

void TfrmFrameMeisterKlassen::PageControlChange() {}

// Only brings the form forward; the row is not put into edit, so the form stays disabled until the
// navigator does that.
void TfrmFrameMeisterKlassen::DBGridSTAMMDATENDblClick() { PageControl->setCurrentWidget(TabSheetBEARBEITEN); }

// The form has to be in front before the click handler sets the focus, since a widget on a hidden
// page cannot receive it.
void TfrmFrameMeisterKlassen::DBNavigatorTURNIERKLASSENBeforeAction(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit)
        PageControl->setCurrentWidget(TabSheetBEARBEITEN);
}

void TfrmFrameMeisterKlassen::DBNavigatorTURNIERKLASSENClick(TNavigateBtn Button) {
    // Comes before the switch because a disabled control cannot take the focus. After an insert or
    // edit the form becomes usable, and after a successful post or a cancel it is locked again.
    TabSheetBEARBEITEN->setEnabled(editing());
    data::Dataset& k = DM1->TTurnierklassen;
    switch (Button) {
    case TNavigateBtn::nbInsert:
        // Ties the new row to the open competition. The two values after it give the final's
        // fields a defined start, so they are not left empty when the user passes over them.
        k.FieldByName("BEWERB_ID").setValue(DM1->TBewerb.FieldByName("BEWERB_ID").Value());
        k.FieldByName("FINALE").setValue("F");
        k.FieldByName("ANZAHL_IM_FINALE").setValue(0);
        DBLookupComboBoxKLASSEN->setFocus();
        break;
    case TNavigateBtn::nbEdit: DBLookupComboBoxKLASSEN->setFocus(); break;
    case TNavigateBtn::nbPost: CheckNavigatorEditButton(DBNavigatorTURNIERKLASSEN); break;
    default: break;
    }
}

// Sorting is offered only in Browse, so it cannot start while a row has unposted changes or the
// table is closed.
void TfrmFrameMeisterKlassen::dsTurnierklassenStateChange() {
    if (!DM1) return;
    ToolButtonSORTIEREN->setEnabled(DM1->TTurnierklassen.State() == data::DatasetState::Browse);
}

void TfrmFrameMeisterKlassen::ToolButtonSORTIERENClick() {
    // Championship classes have no sub-competition.
    Call_KlassenSortieren(0);
}
