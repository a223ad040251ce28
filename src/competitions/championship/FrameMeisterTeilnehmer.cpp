/*
 * Builds the participant frame's widgets in code and keeps them in step with the data module's
 * TTeilnehmer, where the edited values live. The constructor creates the controls; Bind connects
 * them to their datasets as soon as DM1 exists. InitStatus opens the frame's own class and team
 * queries for the current competition, and Exit detaches and closes them and hands a pending row
 * to PostPending. Navigator clicks go through SetButtons, which derives the enabled states from
 * the dataset's state. Typing a first target number writes the last one by way of ScheibeBis.
 */
#include "competitions/championship/FrameMeisterTeilnehmer.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/ReportMeisterLeerSchussblatt.h"
#include "core/widgets/GridTools.h"
#include "core/masterdata/SchuetzenDialoge.h"
#include "core/masterdata/TeilnehmerSuchen.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "core/widgets/TranslateForm.h"
#include "data/Error.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Example: 40 shots, 2 per card and a band of 5 cards make 10 shots per strip, so 4 strips; from
// target 5 the last one is 5 + 4 - 1 = 8, as the first target counts itself. A product of 0 would
// divide by zero and returns bisAlt instead.
int ScheibeBis(int von, int schuss, int schussProScheibe, int band, int bisAlt) {
    const int proStreifen = schussProScheibe * band;
    return proStreifen > 0 ? von + schuss / proStreifen - 1 : bisAlt;
}

namespace {

using dmsteps::editing;

// Yields 0 while the competition table is closed or empty, so the queries still get a bound key
// instead of a read from a row that isn't there.
QVariant currentBewerbId() {
    data::Dataset& b = DM1->TBewerb;
    return b.Active() && !b.IsEmpty() ? b.FieldByName("BEWERB_ID").Value() : QVariant(0);
}

} // namespace

TfrmFrameMeisterTeilnehmer::TfrmFrameMeisterTeilnehmer(QWidget* parent)
    : TfrmFrameMeisterTeilnehmer(Art::Meister, parent) {}

TfrmFrameVorderladerTeilnehmer::TfrmFrameVorderladerTeilnehmer(QWidget* parent)
    : TfrmFrameMeisterTeilnehmer(Art::Vorderlader, parent) {
    // Runs after the base constructor has set its own object name, and so replaces it.
    setObjectName(QStringLiteral("frmFrameVorderladerTeilnehmer"));
}

// All kinds share this constructor: it builds every control, then hides those the kind has no use
// for. The member pointers are therefore valid in each kind, and the other methods need no null
// checks for them.
TfrmFrameMeisterTeilnehmer::TfrmFrameMeisterTeilnehmer(Art art, QWidget* parent)
    : TfrmFrameStandard(parent), art_(art), vorderlader_(art == Art::Vorderlader) {
    setObjectName(QStringLiteral("frmFrameMeisterTeilnehmer"));
    const bool vorderlader = vorderlader_;
    const bool runden = art == Art::Runden;
    // The tool bar's wrapping actions of the two empty sheet buttons. A widget added to a QToolBar
    // is shown and hidden through its action, so hiding the button itself would not do.
    QList<QAction*> sheetActions;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(this);
    DBNavigatorTEILNEHMER = new TDBNavigator(ToolBar);
    DBNavigatorTEILNEHMER->setObjectName(QStringLiteral("DBNavigatorTEILNEHMER"));
    ToolBar->addWidget(DBNavigatorTEILNEHMER);
    auto tool = [&](const char* name, const char* hint) {
        auto* b = new QToolButton(ToolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(hint));
        b->setToolTip(QString::fromUtf8(hint));
        QAction* a = ToolBar->addWidget(b);
        // The prefix matches both the single and the serial print button; the list stays empty for
        // the championship.
        if ((vorderlader || runden) && QByteArray(name).startsWith("ToolButtonLEERBLATT")) sheetActions.append(a);
        return b;
    };
    ToolButtonSUCHEN = tool("ToolButtonSUCHEN", "Teilnehmer suchen");
    ToolButtonLEERBLATT = tool("ToolButtonLEERBLATT", "Leerblatt drucken");
    ToolButtonLEERBLATT_SERIENDRUCK = tool("ToolButtonLEERBLATT_SERIENDRUCK", "Leerblatt Seriendruck");
    ToolButtonTEILNEHMERLISTE = tool("ToolButtonTEILNEHMERLISTE", "Teilnehmerliste drucken");
    layout->addWidget(ToolBar);

    PageControl = new QTabWidget(this);
    // The shooter's buttons stand beside the page tabs: in the tool bar they
    // would go behind its overflow at the main window's smallest width.
    auto* schuetze = new QWidget(PageControl);
    auto* schuetzeZeile = new QHBoxLayout(schuetze);
    schuetzeZeile->setContentsMargins(0, 0, 0, 0);
    auto shooterTool = [&](const char* name, const char* hint) {
        auto* b = new QToolButton(schuetze);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(hint));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        schuetzeZeile->addWidget(b);
        return b;
    };
    ToolButtonSCHUETZE_WAEHLEN = shooterTool("ToolButtonSCHUETZE_WAEHLEN", "Schütze auswählen");
    ToolButtonSCHUETZE_BEARBEITEN = shooterTool("ToolButtonSCHUETZE_BEARBEITEN", "Schütze bearbeiten");
    PageControl->setCornerWidget(schuetze, Qt::TopRightCorner);
    TabSheetBEARBEITEN = new QWidget;
    TabSheetBEARBEITEN->setObjectName(QStringLiteral("TabSheetBEARBEITEN"));
    TabSheetUEBERSICHT = new QWidget;
    TabSheetUEBERSICHT->setObjectName(QStringLiteral("TabSheetUEBERSICHT"));
    PageControl->addTab(TabSheetBEARBEITEN, QStringLiteral("Bearbeiten"));
    PageControl->addTab(TabSheetUEBERSICHT, QString::fromUtf8("Übersicht"));
    layout->addWidget(PageControl, 1);

    auto* grid = new QGridLayout(TabSheetBEARBEITEN);
    int row = 0;
    // The object name is derived from the field name, for example DBEditZUNAME. The data source is
    // still missing here and comes from Bind, which finds the edits as children of the frame,
    // including those no member points to.
    auto edit = [&](const char* field, bool readOnly) {
        auto* e = new TDBEdit(TabSheetBEARBEITEN);
        e->setObjectName(QStringLiteral("DBEdit") + QString::fromLatin1(field));
        e->setDataField(QString::fromLatin1(field));
        if (readOnly) e->setReadOnlyLink(true);
        return e;
    };
    // Labels and controls to hide for each of the two other kinds, gathered while the rows are
    // built.
    QList<QWidget*> notForVorderlader, notForRunden;
    // Puts one labelled row on the page, with the label in column 0 and the widgets from column 1
    // on, and moves row ahead. The label is returned so that a caller can hide it together with
    // its control.
    auto put = [&](const char* label, QList<QWidget*> widgets) {
        auto* l = new QLabel(QString::fromUtf8(label), TabSheetBEARBEITEN);
        grid->addWidget(l, row, 0);
        for (int i = 0; i < widgets.size(); ++i) grid->addWidget(widgets[i], row, i + 1);
        ++row;
        return l;
    };
    DBEditSCHUETZEN_NR = edit("SCHUETZEN_NR", false);
    put("Schützen Nr.", {DBEditSCHUETZEN_NR});
    DBEditZUNAME = edit("ZUNAME", true);
    DBEditVORNAME = edit("VORNAME", true);
    put("Schütze:", {DBEditZUNAME, DBEditVORNAME});
    DBLookupComboTURNIERKLASSEN = new TDBLookupComboBox(TabSheetBEARBEITEN);
    DBLookupComboTURNIERKLASSEN->setObjectName(QStringLiteral("DBLookupComboTURNIERKLASSEN"));
    DBLookupComboTURNIERKLASSEN->setDataField(QStringLiteral("TURNIERKLASSEN_ID"));
    DBLookupComboTURNIERKLASSEN->setKeyField(QStringLiteral("TURNIERKLASSEN_ID"));
    DBLookupComboTURNIERKLASSEN->setListField(QStringLiteral("KLASSEN_BEZEICHNUNG"));
    put(vorderlader ? "Bewerb:" : "Klasse:", {DBLookupComboTURNIERKLASSEN});
    // Replaces the list field set above; klassen_ selects both columns, so the same query serves
    // either display.
    if (vorderlader) DBLookupComboTURNIERKLASSEN->setListField(QStringLiteral("DISZIPLIN"));
    DBLookupComboMANNSCHAFT = new TDBLookupComboBox(TabSheetBEARBEITEN);
    DBLookupComboMANNSCHAFT->setObjectName(QStringLiteral("DBLookupComboMANNSCHAFT"));
    DBLookupComboMANNSCHAFT->setDataField(QStringLiteral("MANNSCHAFT_ID"));
    DBLookupComboMANNSCHAFT->setKeyField(QStringLiteral("MANNSCHAFT_ID"));
    // Each name is an alias that exists in just one of the two team queries in Bind, so this
    // choice must keep matching the one made there by vorderlader_.
    DBLookupComboMANNSCHAFT->setListField(vorderlader ? QStringLiteral("MANNSCHAFT") : QStringLiteral("BEZEICHNUNG_LANG"));
    notForRunden << put("Mannschaft:", {DBLookupComboMANNSCHAFT}) << DBLookupComboMANNSCHAFT;
    DBLookupComboVEREIN = new TDBLookupComboBox(TabSheetBEARBEITEN);
    DBLookupComboVEREIN->setObjectName(QStringLiteral("DBLookupComboVEREIN"));
    DBLookupComboVEREIN->setDataField(QStringLiteral("VEREIN_ID"));
    DBLookupComboVEREIN->setKeyField(QStringLiteral("VEREIN_ID"));
    DBLookupComboVEREIN->setListField(QStringLiteral("BEZEICHNUNG"));
    put("Verein:", {DBLookupComboVEREIN});
    DBEditZUSCHLAG = edit("ZUSCHLAG", false);
    put("% Zuschlag:", {DBEditZUSCHLAG});
    DBEditSCHEIBE_VON = edit("SCHEIBE_VON", false);
    // Read-only for the user because DBEditSCHEIBE_VONChange calculates the value.
    DBEditSCHEIBE_BIS = edit("SCHEIBE_BIS", true);
    {
        auto* bis = new QLabel(QStringLiteral("Bis:"));
        notForRunden << put("Scheiben Nr.:", {DBEditSCHEIBE_VON, bis, DBEditSCHEIBE_BIS}) << DBEditSCHEIBE_VON << bis
                     << DBEditSCHEIBE_BIS;
    }
    put("Straße:", {edit("STRASSE", true)});
    put("Ort:", {edit("ORT_PLZ", true), edit("ORT_BEZEICHNUNG", true), edit("ORT_NATION", true)});
    put("Geb.Datum:", {edit("GEB_DATUM", true)});
    put("Altersklasse wäre:", {edit("ALTERSKLASSE", true)});
    {
        TDBEdit* ausweis = edit("AUSWEISNUMMER", true);
        notForVorderlader << put("Ausweis Nr.:", {ausweis}) << ausweis;
        // Copies the label and control just appended to the other list. The 2 must match the
        // number of widgets added in the line above.
        notForRunden << notForVorderlader.mid(notForVorderlader.size() - 2);
    }
    DBComboBoxVERGLEICHSKAMPF = new TDBValueComboBox(TabSheetBEARBEITEN);
    DBComboBoxVERGLEICHSKAMPF->setObjectName(QStringLiteral("DBComboBoxVERGLEICHSKAMPF"));
    DBComboBoxVERGLEICHSKAMPF->setItems({QStringLiteral("Standard"), QStringLiteral("Ersatz")});
    DBComboBoxVERGLEICHSKAMPF->setValues({QStringLiteral("S"), QStringLiteral("E")});
    DBComboBoxVERGLEICHSKAMPF->setDataField(QStringLiteral("STANDARD_ERSATZ"));
    notForVorderlader << put("Vergleichskampf:", {DBComboBoxVERGLEICHSKAMPF}) << DBComboBoxVERGLEICHSKAMPF;
    notForRunden << notForVorderlader.mid(notForVorderlader.size() - 2);
    GroupBoxFINALE = new QGroupBox(QStringLiteral("Finale"), TabSheetBEARBEITEN);
    GroupBoxFINALE->setObjectName(QStringLiteral("GroupBoxFINALE"));
    GroupBoxFINALE->setEnabled(false);
    auto* fin = new QGridLayout(GroupBoxFINALE);
    DBCheckBoxFINALE = new TDBCheckBox(QStringLiteral("Finale"), GroupBoxFINALE);
    DBCheckBoxFINALE->setObjectName(QStringLiteral("DBCheckBoxFINALE"));
    DBCheckBoxFINALE->setDataField(QStringLiteral("FINALE"));
    fin->addWidget(DBCheckBoxFINALE, 0, 0);
    fin->addWidget(new QLabel(QStringLiteral("Scheiben Nr.:"), GroupBoxFINALE), 0, 1);
    fin->addWidget(edit("FINAL_SCHEIBE_VON", true), 0, 2);
    fin->addWidget(new QLabel(QStringLiteral("Bis:"), GroupBoxFINALE), 0, 3);
    fin->addWidget(edit("FINAL_SCHEIBE_BIS", true), 0, 4);
    // Spans four columns and advances row by hand, as it bypasses put.
    grid->addWidget(GroupBoxFINALE, row++, 0, 1, 4);
    // Left out of notForRunden on purpose: that kind shows the group, and SetButtons keeps it
    // disabled.
    notForVorderlader << GroupBoxFINALE;
    if (vorderlader || runden) {
        for (QWidget* w : vorderlader ? notForVorderlader : notForRunden) w->hide();
        for (QAction* a : sheetActions) a->setVisible(false);
    }
    // row now stands one past the last row used; the stretch there takes the spare height and
    // keeps the rows together at the top.
    grid->setRowStretch(row, 1);

    auto* ov = new QVBoxLayout(TabSheetUEBERSICHT);
    ov->setContentsMargins(0, 0, 0, 0);
    DBGridTEILNEHMER = new TDBGrid(TabSheetUEBERSICHT);
    DBGridTEILNEHMER->setObjectName(QStringLiteral("DBGridTEILNEHMER"));
    DBGridTEILNEHMER->setReadOnly(true);
    ov->addWidget(DBGridTEILNEHMER);

    // Lets eventFilter see the Escape key of the three lookup boxes.
    for (TDBLookupComboBox* c : {DBLookupComboTURNIERKLASSEN, DBLookupComboMANNSCHAFT, DBLookupComboVEREIN})
        c->installEventFilter(this);
    DBNavigatorTEILNEHMER->BeforeAction = [this](TNavigateBtn b) { DBNavigatorTEILNEHMERBeforeAction(b); };
    DBNavigatorTEILNEHMER->OnClick = [this](TNavigateBtn b) { DBNavigatorTEILNEHMERClick(b); };
    DBGridTEILNEHMER->OnDblClick = [this] { PageControl->setCurrentWidget(TabSheetBEARBEITEN); };
    DBGridTEILNEHMER->OnTitleClick = [this](int column) { SortGridByColumn(DBGridTEILNEHMER, column); };
    // textChanged also fires when the text is set by the program, such as on a move to another
    // row, so the handler itself checks that the participant is being edited.
    connect(DBEditSCHEIBE_VON, &QLineEdit::textChanged, this, [this] { DBEditSCHEIBE_VONChange(); });
    connect(ToolButtonSUCHEN, &QToolButton::clicked, this, [this] { ToolButtonSUCHENClick(); });
    // Errors are caught inside the slot because an exception must not pass through Qt's event
    // loop.
    connect(ToolButtonLEERBLATT, &QToolButton::clicked, this, [this] {
        try {
            LeerBlattDrucken(this);
        } catch (const std::exception& e) {
            ShowDataError(e);
        }
    });
    connect(ToolButtonLEERBLATT_SERIENDRUCK, &QToolButton::clicked, this, [this] {
        try {
            LeerBlattSeriendruck(this);
        } catch (const std::exception& e) {
            ShowDataError(e);
        }
    });
    connect(ToolButtonTEILNEHMERLISTE, &QToolButton::clicked, this, [this] { ToolButtonTEILNEHMERLISTEClick(); });
    connect(ToolButtonSCHUETZE_WAEHLEN, &QToolButton::clicked, this, [this] { ToolButtonSCHUETZE_WAEHLENClick(); });
    connect(ToolButtonSCHUETZE_BEARBEITEN, &QToolButton::clicked, this,
            [this] { ToolButtonSCHUETZE_BEARBEITENClick(); });
    // Once bound, a link without a source means that the dataset is gone. The boxes let go of the
    // queries first, then the queries are released; the other order would leave the boxes pointing
    // at freed datasets.
    dsTeilnehmer_.OnDataChange = [this] {
        if (bound_ && !dsTeilnehmer_.DataSource()) {
            // The data module ends before the main window's frames.
            DBLookupComboTURNIERKLASSEN->setListSource(nullptr);
            DBLookupComboMANNSCHAFT->setListSource(nullptr);
            klassen_.reset();
            mannschaft_.reset();
        }
    };
    // Does nothing while DM1 is missing; InitStatus then tries again.
    Bind();
}

// The query members are destroyed after this body but before QWidget deletes the child widgets, so
// without these two calls the boxes would outlive their list sources.
TfrmFrameMeisterTeilnehmer::~TfrmFrameMeisterTeilnehmer() {
    DBLookupComboTURNIERKLASSEN->setListSource(nullptr);
    DBLookupComboMANNSCHAFT->setListSource(nullptr);
}

// The main window places its frames before the data module exists.
void TfrmFrameMeisterTeilnehmer::Bind() {
    // A second call returns at once, so the queries are created one time and InitStatus may call
    // this on each showing.
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset* t = &DM1->TTeilnehmer;
    // The search is recursive and so also reaches the edits inside the final group.
    for (TDataBound* b : findChildren<TDBEdit*>()) b->setDataSource(t);
    for (TDBLookupComboBox* c : {DBLookupComboTURNIERKLASSEN, DBLookupComboMANNSCHAFT, DBLookupComboVEREIN})
        c->setDataSource(t);
    DBComboBoxVERGLEICHSKAMPF->setDataSource(t);
    DBCheckBoxFINALE->setDataSource(t);
    // The clubs come from a table of the data module, not from a query of this frame, so Exit
    // leaves this list source in place.
    DBLookupComboVEREIN->setListSource(&DM1->TVereine);
    DBNavigatorTEILNEHMER->setDataSource(t);
    DBGridTEILNEHMER->setDataSource(t);
    dsTeilnehmer_.setDataSource(t);
    // Created here but not opened: the parameter bewerb_id gets its value in InitStatus.
    klassen_ = data::Dataset::query(
        DM1->IBODatabase,
        "select bewerb_id, turnierklassen_id, schuss, finale, anzahl_im_finale, klassen_id, disziplin, "
        "schuss_pro_scheibe, scheiben_type_id, band, disziplin_mannschaft, alter_bis, alter_von, bezeichnung, "
        "geschlecht, uit, klassen_bezeichnung, seriengroesse, sortierung from turnierklassen_v1 "
        "where bewerb_id = :bewerb_id order by klassen_bezeichnung");
    // Both variants use a left join so that a team without a class stays in the list, and coalesce
    // because joining text with null would make the whole name null. "Adler" in class "Herren"
    // shows as "Adler, Herren", without a class as "Adler, ". The second variant cuts the text to
    // 200 characters before the cast to varchar(200), so the cast never meets a longer one.
    if (vorderlader_)
        mannschaft_ = data::Dataset::query(
            DM1->IBODatabase,
            "select m.mannschaft_id, m.bezeichnung, k.disziplin, m.bewerb_id, "
            "cast(m.bezeichnung || ', ' || coalesce(k.disziplin, '') as varchar(250)) as mannschaft "
            "from mannschaft m left join turnierklassen k on k.bewerb_id = m.bewerb_id "
            "and k.turnierklassen_id = m.turnierklassen_id where m.bewerb_id = :bewerb_id "
            "order by m.bezeichnung, k.disziplin");
    else mannschaft_ = data::Dataset::query(
        DM1->IBODatabase,
        "select m.bewerb_id, m.mannschaft_id, m.bezeichnung, m.turnierklassen_id, k.klassen_bezeichnung, "
        "cast(substring(m.bezeichnung || ', ' || coalesce(k.klassen_bezeichnung, '') from 1 for 200) "
        "as varchar(200)) as bezeichnung_lang from mannschaft m left join turnierklassen_v1 k "
        "on k.bewerb_id = m.bewerb_id and k.turnierklassen_id = m.turnierklassen_id "
        "where m.bewerb_id = :bewerb_id order by m.bezeichnung");
}

void TfrmFrameMeisterTeilnehmer::InitStatus(QStatusBar* StatusBar) {
    // Replaces the base's: the frame is neither translated nor given the status bar here.
    Q_UNUSED(StatusBar);
    Bind();
    if (!bound_) return;
    // Everything that edits starts out disabled; SetButtons at the end sets the states that fit
    // the participant.
    TabSheetBEARBEITEN->setEnabled(false);
    ToolButtonSCHUETZE_WAEHLEN->setEnabled(false);
    ToolButtonSCHUETZE_BEARBEITEN->setEnabled(false);
    try {
        // Closed first so that the new parameter takes effect when the frame is shown again for
        // another competition.
        for (data::Dataset* q : {klassen_.get(), mannschaft_.get()}) {
            q->Close();
            q->setParam(QStringLiteral("bewerb_id"), currentBewerbId());
            q->Open();
        }
        // Attached after both queries are open; if either fails to open, the error is shown and
        // these lines are skipped.
        DBLookupComboTURNIERKLASSEN->setListSource(klassen_.get());
        DBLookupComboMANNSCHAFT->setListSource(mannschaft_.get());
        const QStringList columns = {"SCHUETZEN_NR", "ZUNAME",      "VORNAME",   "VEREIN_BEZEICHNUNG",
                                     vorderlader_ ? "DISZIPLIN" : "KLASSEN_BEZEICHNUNG", "SCHEIBE_VON", "SCHEIBE_BIS",
                                     "GEB_DATUM",    "ALTERSKLASSE"};
        // Runs parallel to columns: titles[i] belongs to columns[i], so an entry added or moved in
        // one list needs the same change in the other. A column whose field is not found is
        // skipped when the labels are set.
        const QStringList titles = {"S.Nr.",       "Zuname",      "Vorname",   "Verein",
                                    vorderlader_ ? "Bewerb" : "Klasse",      "Scheibe von", "Scheibe bis", "Geb.Datum",
                                    "Vorgeschlagene Altersklasse"};
        DBGridTEILNEHMER->setColumns(columns);
        for (int i = 0; i < columns.size(); ++i)
            if (data::Field* f = DM1->TTeilnehmer.FindField(columns[i])) f->setDisplayLabel(titles[i]);
        if (DM1->TTeilnehmer.Active()) DM1->TTeilnehmer.First();
        DM1->TSchuetzen_Ereignis.setIndexFieldNames(QStringLiteral("EREIGNIS_ID"));
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    PageControl->setCurrentWidget(TabSheetBEARBEITEN);
    CheckNavigatorEditButton(DBNavigatorTEILNEHMER);
    // The team comparison can be chosen just for the championship kind, and there when
    // MANNSCHAFTSWERTUNG of the current competition is "V". The checks before the field access
    // keep it from being read on a closed or empty table.
    DBComboBoxVERGLEICHSKAMPF->setEnabled(
        art_ == Art::Meister && DM1->TBewerb.Active() && !DM1->TBewerb.IsEmpty() &&
        DM1->TBewerb.FieldByName("MANNSCHAFTSWERTUNG").AsString() == QLatin1String("V"));
    SetButtons();
}

// Detaches the boxes before closing their queries. The early return covers a frame that was never
// bound, for which DM1 may not exist.
void TfrmFrameMeisterTeilnehmer::Exit() {
    if (!bound_) return;
    DBLookupComboTURNIERKLASSEN->setListSource(nullptr);
    DBLookupComboMANNSCHAFT->setListSource(nullptr);
    if (klassen_) klassen_->Close();
    if (mannschaft_) mannschaft_->Close();
    PostPending(&DM1->TTeilnehmer);
}

// Brings up the edit page before the action runs, so the user sees the participant concerned
// rather than the list.
void TfrmFrameMeisterTeilnehmer::DBNavigatorTEILNEHMERBeforeAction(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbDelete)
        PageControl->setCurrentWidget(TabSheetBEARBEITEN);
}

// The enabled states that follow the participant's state. The print buttons
// are enabled exactly when the participant is not being edited, like the search.
void TfrmFrameMeisterTeilnehmer::SetButtons() {
    data::Dataset& t = DM1->TTeilnehmer;
    const bool edit = editing(t);
    TabSheetBEARBEITEN->setEnabled(edit);
    ToolButtonSCHUETZE_WAEHLEN->setEnabled(edit);
    // Stricter than the chooser's button: a row being inserted does not count, matching the state
    // check in TeilnehmerSchuetzeBearbeiten.
    ToolButtonSCHUETZE_BEARBEITEN->setEnabled(t.State() == data::DatasetState::Edit);
    GroupBoxFINALE->setEnabled(t.Active() && !t.IsEmpty() && t.FieldByName("FINALE").AsString() == QLatin1String("T"));
    ToolButtonSUCHEN->setEnabled(!TabSheetBEARBEITEN->isEnabled());
    for (QToolButton* b : {ToolButtonLEERBLATT, ToolButtonLEERBLATT_SERIENDRUCK, ToolButtonTEILNEHMERLISTE})
        b->setEnabled(!edit);
    // Must come after the line that enables the group from the FINALE field, since it overrides
    // that for the other kinds.
    if (art_ != Art::Meister) GroupBoxFINALE->setEnabled(false);
}

void TfrmFrameMeisterTeilnehmer::DBNavigatorTEILNEHMERClick(TNavigateBtn Button) {
    // Has to run before the switch: it enables the edit page, and a disabled widget would not
    // accept the focus set below.
    SetButtons();
    switch (Button) {
    case TNavigateBtn::nbInsert:
        PageControl->setCurrentIndex(0);
        DBEditSCHUETZEN_NR->setFocus();
        // A new participant starts with the shooter chooser. Cancelling it leaves the row in
        // insert state with no shooter written.
        ToolButtonSCHUETZE_WAEHLENClick();
        break;
    case TNavigateBtn::nbDelete: PageControl->setCurrentWidget(TabSheetBEARBEITEN); break;
    case TNavigateBtn::nbEdit:
        PageControl->setCurrentWidget(TabSheetBEARBEITEN);
        DBEditSCHUETZEN_NR->setFocus();
        break;
    case TNavigateBtn::nbPost: CheckNavigatorEditButton(DBNavigatorTEILNEHMER); break;
    default: break;
    }
}

// Follows the text of the box, not the stored field, so the last target changes with each
// keystroke. With a class that needs 4 strips, typing 12 gives 4 after the "1" (1 + 4 - 1) and 15
// after the "2" (12 + 4 - 1).
void TfrmFrameMeisterTeilnehmer::DBEditSCHEIBE_VONChange() {
    data::Dataset& t = DM1->TTeilnehmer;
    if (!editing(t) || DBEditSCHEIBE_VON->text().isEmpty()) return;
    // The participant's own class; the data module's current class only
    // while he has none.
    int schuss = 0, proScheibe = 0, band = 0;
    bool found = false;
    if (!t.FieldByName("TURNIERKLASSEN_ID").IsNull()) {
        // A class is identified by competition and class number together. Lookup returns the three
        // values in the order named here, which the indexes below rely on.
        const QVariant v = DM1->TTurnierklassen.Lookup(QStringLiteral("BEWERB_ID;TURNIERKLASSEN_ID"),
                                                       QVariantList{t.FieldByName("BEWERB_ID").Value(),
                                                                    t.FieldByName("TURNIERKLASSEN_ID").Value()},
                                                       QStringLiteral("SCHUSS;SCHUSS_PRO_SCHEIBE;BAND"));
        if (v.isValid() && !v.isNull()) {
            const QVariantList l = v.toList();
            schuss = l.value(0).toInt();
            proScheibe = l.value(1).toInt();
            band = l.value(2).toInt();
            found = true;
        }
    }
    data::Dataset& k = DM1->TTurnierklassen;
    // Also reached when the participant has a class but the lookup returned nothing. If no class
    // row is available either, the three values stay 0 and nothing is written below.
    if (!found && k.Active() && !k.IsEmpty()) {
        schuss = k.FieldByName("SCHUSS").AsInteger();
        proScheibe = k.FieldByName("SCHUSS_PRO_SCHEIBE").AsInteger();
        band = k.FieldByName("BAND").AsInteger();
    }
    try {
        data::Field& bis = t.FieldByName("SCHEIBE_BIS");
        const int neu = ScheibeBis(DBEditSCHEIBE_VON->text().toInt(), schuss, proScheibe, band, bis.AsInteger());
        // With a product of 0 ScheibeBis merely hands back the old value; skipping the write
        // leaves the field untouched, so an empty one does not turn into a number.
        if (proScheibe * band > 0) bis.SetAsInteger(neu);
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TfrmFrameMeisterTeilnehmer::ToolButtonSUCHENClick() {
    TfrmTeilnehmerSuchen dlg(this);
    TranslateForm(&dlg);
    dlg.exec();
}

void TfrmFrameMeisterTeilnehmer::ToolButtonTEILNEHMERLISTEClick() {
    try {
        PrintTeilnehmerliste(0);
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TeilnehmerSchuetzeWaehlen(QWidget* owner, data::Dataset& t, int bewerbId) {
    TfrmSchuetzeWaehlen dlg(owner);
    TranslateForm(&dlg);
    const int id = dlg.ShowModalParam(bewerbId);
    // -1 means that no shooter was chosen. The state is checked after the dialog, since the fields
    // may be written just while the row is in edit or insert.
    if (id == -1 || !editing(t)) return;
    try {
        t.FieldByName("SCHUETZEN_ID").SetAsInteger(id);
        // A club already entered is kept, so a participant can start for another club than the
        // shooter's own. A shooter without a club leaves the field null.
        if (t.FieldByName("VEREIN_ID").IsNull()) {
            const QVariant verein = DM1->IBODatabase.selectValue(
                "select verein_id from schuetzen where schuetzen_id = :schuetzen_id", {{"schuetzen_id", id}});
            if (!verein.isNull()) t.FieldByName("VEREIN_ID").setValue(verein);
        }
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TeilnehmerSchuetzeBearbeiten(QWidget* owner, data::Dataset& t) {
    // Inserted rows are turned away: the sequence below posts the row and reopens it for editing,
    // which is meant for an existing participant.
    if (t.State() != data::DatasetState::Edit) return;
    if (!Call_SchuetzeBearbeiten(owner, t.FieldByName("SCHUETZEN_ID").AsInteger())) return;
    try {
        // The order matters: Post saves the pending entries before Refresh reads the row again,
        // and Edit returns the user to where he was. If Post throws, the other two are skipped and
        // the error is shown.
        t.Post();
        t.Refresh();
        t.Edit();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TfrmFrameMeisterTeilnehmer::ToolButtonSCHUETZE_WAEHLENClick() {
    TeilnehmerSchuetzeWaehlen(this, DM1->TTeilnehmer, currentBewerbId().toInt());
}

void TfrmFrameMeisterTeilnehmer::ToolButtonSCHUETZE_BEARBEITENClick() {
    TeilnehmerSchuetzeBearbeiten(this, DM1->TTeilnehmer);
    // The post and re-edit may have failed halfway and left the row out of edit, so the states are
    // derived again.
    SetButtons();
}

bool TfrmFrameMeisterTeilnehmer::eventFilter(QObject* watched, QEvent* event) {
    // Escape empties the lookup box's value.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        if (auto* c = qobject_cast<TDBLookupComboBox*>(watched)) {
            try {
                // Edit comes first because a field can be cleared only in an editable dataset; if
                // it refuses, the value stays. Clear sets the field to null, so Escape in the team
                // box takes the participant out of his team.
                if (c->DataLink().Edit() && c->Field()) c->Field()->Clear();
            } catch (const std::exception& e) {
                ShowDataError(e);
            }
            // Consumes the key even when nothing was cleared, so neither the box nor its parents
            // react to it.
            return true;
        }
    return TfrmFrameStandard::eventFilter(watched, event);
}
