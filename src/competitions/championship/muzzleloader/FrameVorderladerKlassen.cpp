/*
 * Builds an edit page and a read-only overview grid over the data module's class rows and keeps
 * both in step with the navigator. The widgets are made in the constructor but get their data in
 * Bind(), which does nothing until the data module exists and is therefore called again from
 * InitStatus(). The navigator calls in twice: before an action, to bring the edit page forward,
 * and after it, to unlock that page and fill a new row. A data link watches the edit state for the
 * sort button, and Exit() posts what is still pending.
 */
#include "competitions/championship/muzzleloader/FrameVorderladerKlassen.h"
#include "core/datamodule/DatasetSteps.h"

#include "core/widgets/GridTools.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"

#include <QFormLayout>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using dmsteps::editing;
} // namespace

TfrmFrameVorderladerKlassen::TfrmFrameVorderladerKlassen(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFrameVorderladerKlassen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    DBNavigatorTURNIERKLASSEN = new TDBNavigator(ToolBar);
    DBNavigatorTURNIERKLASSEN->setObjectName(QStringLiteral("DBNavigatorTURNIERKLASSEN"));
    ToolBar->addWidget(DBNavigatorTURNIERKLASSEN);
    ToolButtonSORTIEREN = new QToolButton(ToolBar);
    ToolButtonSORTIEREN->setObjectName(QStringLiteral("ToolButtonSORTIEREN"));
    ToolButtonSORTIEREN->setText(QString::fromUtf8("Sortierreihenfolge ändern"));
    ToolButtonSORTIEREN->setToolTip(ToolButtonSORTIEREN->text());
    ToolBar->addWidget(ToolButtonSORTIEREN);
    layout->addWidget(ToolBar);

    PageControl = new QTabWidget(this);
    TabSheetBEARBEITEN = new QWidget;
    TabSheetUEBERSICHT = new QWidget;
    PageControl->addTab(TabSheetBEARBEITEN, QStringLiteral("Bearbeiten"));
    PageControl->addTab(TabSheetUEBERSICHT, QString::fromUtf8("Übersicht"));
    layout->addWidget(PageControl, 1);
    auto* form = new QFormLayout(TabSheetBEARBEITEN);
    DBEditDISZIPLIN = new TDBEdit(TabSheetBEARBEITEN);
    DBEditDISZIPLIN->setObjectName(QStringLiteral("DBEditDISZIPLIN"));
    DBEditDISZIPLIN->setDataField(QStringLiteral("DISZIPLIN"));
    DBLookupComboSCHEIBENTYP = new TDBLookupComboBox(TabSheetBEARBEITEN);
    DBLookupComboSCHEIBENTYP->setObjectName(QStringLiteral("DBLookupComboSCHEIBENTYP"));
    // The class row keeps the target type under SCHEIBEN_TYPE_ID, while the look-up table names
    // the same key SCHEIBENTYP_ID, so the two names must stay different.
    DBLookupComboSCHEIBENTYP->setDataField(QStringLiteral("SCHEIBEN_TYPE_ID"));
    DBLookupComboSCHEIBENTYP->setKeyField(QStringLiteral("SCHEIBENTYP_ID"));
    DBLookupComboSCHEIBENTYP->setListField(QStringLiteral("BEZEICHNUNG"));
    DBEditDISZIPLIN_MANNSCHAFT = new TDBEdit(TabSheetBEARBEITEN);
    DBEditDISZIPLIN_MANNSCHAFT->setObjectName(QStringLiteral("DBEditDISZIPLIN_MANNSCHAFT"));
    DBEditDISZIPLIN_MANNSCHAFT->setDataField(QStringLiteral("DISZIPLIN_MANNSCHAFT"));
    form->addRow(QStringLiteral("Bezeichnung Einzelbewerb:"), DBEditDISZIPLIN);
    form->addRow(QStringLiteral("Scheibentyp:"), DBLookupComboSCHEIBENTYP);
    form->addRow(QStringLiteral("Bezeichnung Mannschaft:"), DBEditDISZIPLIN_MANNSCHAFT);
    auto* ov = new QVBoxLayout(TabSheetUEBERSICHT);
    ov->setContentsMargins(0, 0, 0, 0);
    DBGridTURNIERKLASSEN = new TDBGrid(TabSheetUEBERSICHT);
    DBGridTURNIERKLASSEN->setObjectName(QStringLiteral("DBGridTURNIERKLASSEN"));
    DBGridTURNIERKLASSEN->setReadOnly(true);
    ov->addWidget(DBGridTURNIERKLASSEN);

    DBNavigatorTURNIERKLASSEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorTURNIERKLASSENBeforeAction(b); };
    DBNavigatorTURNIERKLASSEN->OnClick = [this](TNavigateBtn b) { DBNavigatorTURNIERKLASSENClick(b); };
    // A double click brings the row to the edit page but starts no edit; the page's lock stays as
    // it was.
    DBGridTURNIERKLASSEN->OnDblClick = [this] { PageControl->setCurrentWidget(TabSheetBEARBEITEN); };
    DBGridTURNIERKLASSEN->OnTitleClick = [this](int c) { SortGridByColumn(DBGridTURNIERKLASSEN, c); };
    connect(ToolButtonSORTIEREN, &QToolButton::clicked, this, [] { Call_KlassenSortieren(0); });
    // The order editor only while the classes are browsed.
    dsTurnierklassen_.OnEditingChange = [this] { ToolButtonSORTIEREN->setEnabled(!dsTurnierklassen_.Editing()); };
    // Binds at once when the data module is already there; otherwise the widgets stay without data
    // until InitStatus().
    Bind();
}

// The main window places its frames before the data module exists.
void TfrmFrameVorderladerKlassen::Bind() {
    // Without a data module bound_ stays false, so a later call tries again; after the first
    // success further calls change nothing.
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset* k = &DM1->TTurnierklassen;
    for (TDataBound* b : std::initializer_list<TDataBound*>{DBEditDISZIPLIN, DBLookupComboSCHEIBENTYP,
                                                            DBEditDISZIPLIN_MANNSCHAFT})
        b->setDataSource(k);
    DBLookupComboSCHEIBENTYP->setListSource(&DM1->TScheibentyp);
    DBNavigatorTURNIERKLASSEN->setDataSource(k);
    DBGridTURNIERKLASSEN->setDataSource(k);
    dsTurnierklassen_.setDataSource(k);
}

void TfrmFrameVorderladerKlassen::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameStandard::InitStatus(StatusBar);
    Bind();
    // Everything below dereferences DM1, which bound_ vouches for.
    if (!bound_) return;
    const QStringList fields = {"DISZIPLIN", "DISZIPLIN_MANNSCHAFT", "SORTIERUNG"};
    const QStringList titles = {"Bezeichnung Einzelbewerb", "Bezeichnung Mannschaft", "Sortierung"};
    DBGridTURNIERKLASSEN->setColumns(fields);
    // fields and titles are paired by index and must keep the same length and order. A field the
    // dataset lacks goes without its title.
    for (int i = 0; i < fields.size(); ++i)
        if (data::Field* f = DM1->TTurnierklassen.FindField(fields[i])) f->setDisplayLabel(titles[i]);
    DBGridTURNIERKLASSEN->resizeColumnsToContents();
    // The edit page starts locked; DBNavigatorTURNIERKLASSENClick() unlocks it once the dataset is
    // in an edit or insert state.
    TabSheetBEARBEITEN->setEnabled(false);
    PageControl->setCurrentWidget(TabSheetBEARBEITEN);
    // OnEditingChange reacts to changes, so the state found on opening is applied here by hand.
    ToolButtonSORTIEREN->setEnabled(!editing(DM1->TTurnierklassen));
    CheckNavigatorEditButton(DBNavigatorTURNIERKLASSEN);
}

void TfrmFrameVorderladerKlassen::Exit() {
    // An unbound frame has nothing to post, and DM1 may be null then.
    if (bound_) PostPending(&DM1->TTurnierklassen);
}

void TfrmFrameVorderladerKlassen::DBNavigatorTURNIERKLASSENBeforeAction(TNavigateBtn Button) {
    // The page is turned before the dataset changes state, so that the fields are in view when the
    // click handler sets the focus.
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit)
        PageControl->setCurrentWidget(TabSheetBEARBEITEN);
}

void TfrmFrameVorderladerKlassen::DBNavigatorTURNIERKLASSENClick(TNavigateBtn Button) {
    data::Dataset& k = DM1->TTurnierklassen;
    // Must come before the setFocus() calls below, because a disabled widget does not take the
    // focus. After a post or cancel the same line locks the page again.
    TabSheetBEARBEITEN->setEnabled(editing(k));
    // The button alone does not prove that a row was opened, so the state is tested too before the
    // defaults are written.
    if (Button == TNavigateBtn::nbInsert && k.State() == data::DatasetState::Insert) {
        DBEditDISZIPLIN->setFocus();
        try {
            // With no open competition the new class gets a null BEWERB_ID instead of a read from
            // an empty dataset.
            data::Dataset& b = DM1->TBewerb;
            k.FieldByName("BEWERB_ID").setValue(b.Active() && !b.IsEmpty() ? b.FieldByName("BEWERB_ID").Value()
                                                                            : QVariant());
            k.FieldByName("FINALE").SetAsString(QStringLiteral("F"));
            k.FieldByName("ANZAHL_IM_FINALE").SetAsInteger(0);
            k.FieldByName("SCHUSS").SetAsInteger(10);
            // The age class and target type of these names, or of the rows
            // the look-ups stay on when there is none.
            k.FieldByName("KLASSEN_ID").SetAsInteger(DM1->LocateKlassen(QString::fromUtf8("Männer")));
            k.FieldByName("SCHEIBEN_TYPE_ID").SetAsInteger(DM1->LocateScheibenTyp(QStringLiteral("Vorderlader")));
        } catch (const std::exception& e) {
            // A failure part way leaves the defaults already written in the row, which is not
            // cancelled here.
            ShowDataError(e);
        }
    } else if (Button == TNavigateBtn::nbEdit) {
        DBEditDISZIPLIN->setFocus();
    }
    // Deleting can take the last row and posting can bring the first one, so the edit button is
    // checked again, as on opening.
    if (Button == TNavigateBtn::nbDelete || Button == TNavigateBtn::nbPost)
        CheckNavigatorEditButton(DBNavigatorTURNIERKLASSEN);
}
