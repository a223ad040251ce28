/*
 * Adds the league settings and the pages "Runden" and "Punkte" to the inherited configuration
 * frame. The constructor creates and arranges the controls; Bound links them to the data and
 * creates the points dataset, and InitStatus then applies what the kind and the stored values
 * allow. The points grid shows one part of PUNKTE at a time: the current competition and the type
 * chosen in ComboBoxTYP. Row changes, signals and focus events lead to two rules,
 * DBValueComboBoxWERTUNGSARTChange and CheckPunkteWertung, which derive their result afresh at
 * each call.
 */
#include "competitions/league/FrameRundenKonfiguration.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/FramePages.h"
#include "core/datamodule/dm.h"
#include "core/mainwindow/Main.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Created without a parent; the form layout it is added to later gives it one.
TDBSpinEdit* spin(const char* field, int min, int max) {
    auto* s = new TDBSpinEdit;
    s->setDataField(QString::fromLatin1(field));
    s->setMinValue(min);
    s->setMaxValue(max);
    return s;
}

using dmsteps::editing;

} // namespace

TfrmFrameRundenKonfiguration::TfrmFrameRundenKonfiguration(QWidget* parent)
    : TfrmFrameBewerbKonfiguration(parent) {
    setObjectName(QStringLiteral("frmFrameRundenKonfiguration"));
    // Captions and stored values are paired by position: "Beste x Serien" stands second and stores
    // "B", the value DBValueComboBoxWERTUNGSARTChange tests for. Reordering one list without the
    // other would change the meaning of stored rows.
    DBValueComboBoxWERTUNGSART = valueList("WERTUNGSART", {"Meisterschaft", "Beste x Serien"}, {"A", "B"});
    const QStringList oneToSix = {"1", "2", "3", "4", "5", "6"};
    DBValueComboBoxANZAHL_BESTE_SERIEN = valueList("ANZAHL_BESTE_SERIEN", oneToSix, oneToSix);
    DBSpinEditMANN_ANZAHL_GEWERTET = spin("MANN_ANZAHL_GEWERTET", 1, 12);
    DBSpinEditMANN_ANZAHL_GEWERTET->setEditorEnabled(false); // moved by its arrows only
    DBValueComboBoxMANN_ANZAHL_WERTUNGSART =
        valueList("MANN_ANZAHL_WERTUNGSART", {"erste x Teilnehmer", "beste x Teilnehmer"}, {"1", "2"});
    DBValueComboBoxFINALE2013 =
        valueList("FINALE2013", {"Bis ISSF Regeln 2013 (alt)", "Ab ISSF Regeln 2013 (neu)"}, {"F", "T"});
    DBCheckBoxSCHUSS_BILD = dbCheck("SCHUSS_BILD", QStringLiteral("Ausdruck mit Schußbild"));
    DBCheckBoxPUNKTEWERTUNG = dbCheck("PUNKTEWERTUNG", QStringLiteral("Punktewertung"));
    // This field holds "J" or "N", so the box is told its two values explicitly.
    DBCheckBoxPUNKTEWERTUNG->setValues(QStringLiteral("J"), QStringLiteral("N"));
    DBEditFAKTOR_PISTOLE = dbEdit("FAKTOR_PISTOLE");
    DBEditDISAG_EXPORT = dbEdit("DISAG_EXPORT");
    DBCheckBoxZUSCHLAG_EINZELWERTUNG = dbCheck("ZUSCHLAG_EINZELWERTUNG", QStringLiteral("Einzelwertung"));
    DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG =
        dbCheck("ZUSCHLAG_MANNSCHAFTSWERTUNG", QStringLiteral("Mannschaftswertung"));
    DBValueComboBoxZUSCHLAG_ART = valueList(
        "ZUSCHLAG_ART", {"% vom Geschossenen", "% vom Nichterreichten", "Fixe Ringe"}, {"G", "N", "F"});
    DBSpinEditSTREICHER = spin("STREICHER", 0, 12);
    DBSpinEditSTREICHER_MANNSCHAFT = spin("STREICHER_MANNSCHAFT", 0, 12);
    DBCheckBoxSCHNITT_BEI_RUNDEN =
        dbCheck("SCHNITT_BEI_RUNDEN", QStringLiteral("Schnitt auf Rangliste drucken"));
    DBValueComboBoxSCHNITT_RUNDEN =
        valueList("SCHNITT_RUNDEN", {"alle Runden", "geschossene Runden"}, {"A", "G"});

    // "Allgemein"
    QFormLayout* general = Allgemein();
    auto* scoring = new QGroupBox(QStringLiteral("Wertungsart"));
    auto* s = new QFormLayout(scoring);
    s->addRow(QStringLiteral("Wertungsart:"), DBValueComboBoxWERTUNGSART);
    s->addRow(QStringLiteral("Anz. Serien"), DBValueComboBoxANZAHL_BESTE_SERIEN);
    general->addRow(scoring);
    QFormLayout* t = Mannschaft();
    t->addRow(QStringLiteral("Mannschaftseinteilung nach:"), DBValueComboBoxMANN_EINTEILUNG);
    t->addRow(QStringLiteral("Teilnehmer gewertet:"), DBSpinEditMANN_ANZAHL_GEWERTET);
    t->addRow(QStringLiteral("Teilnehmerwertungsart:"), DBValueComboBoxMANN_ANZAHL_WERTUNGSART);
    // The team group and its MANN_EINTEILUNG list are not created here but come from the base
    // class; this frame only adds rows and places the group.
    general->addRow(GroupBoxMANNSCHAFT);
    general->addRow(QStringLiteral("Finale:"), DBValueComboBoxFINALE2013);
    general->addRow(DBCheckBoxSCHUSS_BILD);
    general->addRow(DBCheckBoxPUNKTEWERTUNG);
    auto* teiler = new QGroupBox(QStringLiteral("Teilerwertung"));
    (new QFormLayout(teiler))->addRow(QStringLiteral("Teilerfaktor für Pistole:"), DBEditFAKTOR_PISTOLE);
    general->addRow(teiler);
    auto* zuschlag = new QGroupBox(QStringLiteral("Zuschläge"));
    auto* z = new QFormLayout(zuschlag);
    z->addRow(DBCheckBoxZUSCHLAG_EINZELWERTUNG);
    z->addRow(DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG);
    auto* zuschlagArt = new QLabel(QStringLiteral("Zuschlagart:"));
    z->addRow(zuschlagArt, DBValueComboBoxZUSCHLAG_ART);
    // Label and list are hidden together, as hiding the list alone would leave its caption
    // standing. The list is still passed to AddBound below.
    zuschlagArt->hide();
    DBValueComboBoxZUSCHLAG_ART->hide();
    general->addRow(zuschlag);
    general->addRow(QStringLiteral("Letzter Schütze an Optiscore:"), DBEditDISAG_EXPORT);

    // "Runden"
    TabSheetRUNDEN = new QWidget;
    auto* rounds = new QVBoxLayout(TabSheetRUNDEN);
    auto* streicher = new QGroupBox(QStringLiteral("Streicher"));
    auto* st = new QFormLayout(streicher);
    st->addRow(QStringLiteral("Einzelwertung:"), DBSpinEditSTREICHER);
    st->addRow(QStringLiteral("Mannschaftswertung:"), DBSpinEditSTREICHER_MANNSCHAFT);
    rounds->addWidget(streicher);
    auto* schnitt = new QGroupBox(QStringLiteral("Schnitt"));
    auto* sn = new QFormLayout(schnitt);
    sn->addRow(DBCheckBoxSCHNITT_BEI_RUNDEN);
    sn->addRow(QStringLiteral("Basis für Schnittberechnung:"), DBValueComboBoxSCHNITT_RUNDEN);
    rounds->addWidget(schnitt);
    rounds->addStretch();

    // "Punkte"
    TabSheetPUNKTE = new QWidget;
    auto* points = new QVBoxLayout(TabSheetPUNKTE);
    ComboBoxTYP = new QComboBox;
    ComboBoxTYP->addItems({QStringLiteral("Einzelwertung"), QStringLiteral("Mannschaftswertung")});
    DBNavigatorPUNKTE = new TDBNavigator;
    DBNavigatorPUNKTE->setObjectName(QStringLiteral("DBNavigatorPUNKTE"));
    auto* top = new QHBoxLayout;
    top->addWidget(ComboBoxTYP);
    top->addWidget(DBNavigatorPUNKTE);
    top->addStretch();
    points->addLayout(top);
    PanelGRID = new QWidget;
    // The grid is a child of PanelGRID, so enabling or disabling the panel switches the grid with
    // it while the navigator beside the type box stays usable.
    DBGridPUNKTE = new TDBGrid(PanelGRID);
    DBGridPUNKTE->setObjectName(QStringLiteral("DBGridPUNKTE"));
    DBGridPUNKTE->setReadOnly(false);
    DBGridPUNKTE->setPostOnNavigator(true);
    auto* panel = new QVBoxLayout(PanelGRID);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(DBGridPUNKTE);
    points->addWidget(PanelGRID, 1);

    PageControl->addTab(TabSheetRUNDEN, QStringLiteral("Runden"));
    PageControl->addTab(TabSheetPUNKTE, QStringLiteral("Punkte"));

    // Only controls that edit the competition's own row belong here. The type box, navigator and
    // points grid are left out because they work on PUNKTE, which Bound connects separately.
    AddBound({DBValueComboBoxWERTUNGSART, DBValueComboBoxANZAHL_BESTE_SERIEN, DBSpinEditMANN_ANZAHL_GEWERTET,
              DBValueComboBoxMANN_ANZAHL_WERTUNGSART, DBValueComboBoxFINALE2013, DBCheckBoxSCHUSS_BILD,
              DBCheckBoxPUNKTEWERTUNG, DBEditFAKTOR_PISTOLE, DBEditDISAG_EXPORT,
              DBCheckBoxZUSCHLAG_EINZELWERTUNG, DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG,
              DBValueComboBoxZUSCHLAG_ART, DBSpinEditSTREICHER, DBSpinEditSTREICHER_MANNSCHAFT,
              DBCheckBoxSCHNITT_BEI_RUNDEN, DBValueComboBoxSCHNITT_RUNDEN});

    // The scoring-type list: change, click, drop-down, entry and exit.
    connect(DBValueComboBoxWERTUNGSART, &QComboBox::activated, this,
            [this] { DBValueComboBoxWERTUNGSARTChange(); });
    // activated reports a choice by the user, even of the same entry, and currentIndexChanged also
    // a change made by code. A new choice by the user therefore runs the handler twice.
    connect(DBValueComboBoxWERTUNGSART, &QComboBox::currentIndexChanged, this,
            [this] { DBValueComboBoxWERTUNGSARTChange(); });
    // clicked is not emitted when code sets the box; InitStatus and the event filter call the rule
    // for those cases.
    connect(DBCheckBoxPUNKTEWERTUNG, &QCheckBox::clicked, this, [this] { CheckPunkteWertung(); });
    connect(ComboBoxTYP, &QComboBox::activated, this, [this] { ComboBoxTYPChange(); });
    for (QWidget* w : std::initializer_list<QWidget*>{DBValueComboBoxWERTUNGSART, DBCheckBoxPUNKTEWERTUNG,
                                                      DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG})
        w->installEventFilter(this);

    DBNavigatorPUNKTE->OnClick = [this](TNavigateBtn b) {
        // A disabled widget does not accept the focus, so this works only once the editing link
        // set in Bound has enabled the panel.
        if (b == TNavigateBtn::nbInsert || b == TNavigateBtn::nbEdit) DBGridPUNKTE->setFocus();
    };
}

TfrmFrameRundenKonfiguration::~TfrmFrameRundenKonfiguration() {
    // The links let go of the dataset before it goes.
    punkteState_.reset();
    // Navigator and grid are child widgets and outlive the member punkte_, since the QWidget base
    // destroys them last.
    DBNavigatorPUNKTE->setDataSource(nullptr);
    DBGridPUNKTE->setDataSource(nullptr);
}

void TfrmFrameRundenKonfiguration::Bound(data::Dataset& b) {
    // Every data change of the row, typed or written: the scoring-type rule follows it.
    row_ = std::make_unique<TDataLink>();
    // The handlers are set before the data source, so a notification raised while attaching
    // already finds them.
    row_->OnDataChange = [this] { DBValueComboBoxWERTUNGSARTChange(); };
    row_->OnEditingChange = [this] { DBValueComboBoxWERTUNGSARTChange(); };
    row_->setDataSource(&b);

    // A dataset of its own beside DM1->TPunkte, so that filter, order and cursor of this page do
    // not disturb the shared table. In return Exit has to reopen that one.
    punkte_ = std::make_unique<data::Dataset>(DM1->IBODatabase, QStringLiteral("PUNKTE"));
    // With competition and type fixed by the filter in ComboBoxTYPChange, this index leaves the
    // rows ordered by rank.
    punkte_->setIndexFieldNames(QStringLiteral("BEWERB_ID;TYP;RANG"));
    punkte_->OnNewRecord = [this](data::Dataset& p) { punkteNewRecord(p); };
    DBNavigatorPUNKTE->setDataSource(punkte_.get());
    DBGridPUNKTE->setDataSource(punkte_.get());
    // Competition and type are not shown and cannot be typed; punkteNewRecord fills them in.
    DBGridPUNKTE->setColumns({QStringLiteral("RANG"), QStringLiteral("PUNKTE")});
    punkteState_ = std::make_unique<TDataLink>();
    // The grid is usable only while a row is being inserted or edited, so the user has to start
    // with the navigator.
    punkteState_->OnEditingChange = [this] { PanelGRID->setEnabled(editing(*punkte_)); };
    punkteState_->setDataSource(punkte_.get());
}

void TfrmFrameRundenKonfiguration::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameBewerbKonfiguration::InitStatus(StatusBar);
    if (!IsBound()) return;
    DBSpinEditMANN_ANZAHL_GEWERTET->setMaxValue(12);
    data::Dataset& b = DM1->TBewerb;
    // A closed or empty table counts as not three-position, so all pages are then shown.
    const bool dreistellung = b.Active() && !b.IsEmpty() && b.FieldByName("BEW_ART_ID").AsInteger() == 7;
    // The index is looked up each time because the base's pages stand before these two, and their
    // number is not fixed here.
    PageControl->setTabVisible(PageControl->indexOf(TabSheetRUNDEN), !dreistellung);
    PageControl->setTabVisible(PageControl->indexOf(TabSheetPUNKTE), !dreistellung);
    DBCheckBoxPUNKTEWERTUNG->setVisible(!dreistellung);
    DBCheckBoxPUNKTEWERTUNG->setEnabled(true);
    // Needs the box to show the current row's value, so it comes after the base's InitStatus.
    CheckPunkteWertung();
    ComboBoxTYP->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the filter is set by a direct call. This is also
    // what opens the points dataset on the first showing.
    ComboBoxTYPChange();
    PageControl->setCurrentWidget(TabSheetALLGEMEIN);
    DBValueComboBoxWERTUNGSARTChange();
}

void TfrmFrameRundenKonfiguration::Exit() {
    if (IsBound()) {
        // Posting comes before closing, so that a row still being edited is stored by the time
        // TPunkte is reopened and reads it.
        PostPending(punkte_.get());
        punkte_->Close();
        // The data module's points table reads what was typed here.
        DM1->TPunkte.Close();
        DM1->TPunkte.Open();
    }
    TfrmFrameBewerbKonfiguration::Exit();
}

// Puts the cursor into the first useful field of the page. On "Punkte" the focus stays where it
// is, because the grid is disabled until a row is edited.
void TfrmFrameRundenKonfiguration::PageControlChange() {
    QWidget* page = PageControl->currentWidget();
    if (page == TabSheetALLGEMEIN)
        DBEditBEZEICHNUNG->setFocus();
    else if (page == TabSheetVERANSTALTER)
        DBEditVERANSTALTER->setFocus();
    else if (page == TabSheetRUNDEN)
        DBSpinEditSTREICHER->setFocus();
}

void TfrmFrameRundenKonfiguration::DBValueComboBoxWERTUNGSARTChange() {
    if (!IsBound() || !DM1->TBewerb.Active() || DM1->TBewerb.IsEmpty()) return;
    // The number of best series counts only for "B"; with "A" the list is greyed but keeps its
    // value. The field is read and not the list, so values written by code are followed too.
    DBValueComboBoxANZAHL_BESTE_SERIEN->setEnabled(DM1->TBewerb.FieldByName("WERTUNGSART").AsString() ==
                                                   QLatin1String("B"));
    if (frmMain) frmMain->CheckBewerbButtons();
}

// Follows the box as shown, which may be ahead of the stored field. Only the tab's enabled state
// changes; for three-position competitions the tab stays hidden through InitStatus.
void TfrmFrameRundenKonfiguration::CheckPunkteWertung() {
    PageControl->setTabEnabled(PageControl->indexOf(TabSheetPUNKTE), DBCheckBoxPUNKTEWERTUNG->isChecked());
}

// Any index other than 1, including -1 for no selection, gives "E".
QString TfrmFrameRundenKonfiguration::Typ() const {
    return ComboBoxTYP->currentIndex() == 1 ? QStringLiteral("M") : QStringLiteral("E");
}

void TfrmFrameRundenKonfiguration::ComboBoxTYPChange() {
    if (!IsBound()) return;
    // The pending row belongs to the type shown before and got its TYP when it was inserted, so it
    // must be stored before the filter changes. Typ() already returns the new type here.
    PostPending(punkte_.get());
    data::Dataset& b = DM1->TBewerb;
    const QVariant bewerb = b.Active() && !b.IsEmpty() ? b.FieldByName("BEWERB_ID").Value() : QVariant();
    punkte_->setFilter(QStringLiteral("BEWERB_ID = :BEWERB_ID AND TYP = :TYP"),
                       {{QStringLiteral("BEWERB_ID"), bewerb}, {QStringLiteral("TYP"), Typ()}});
    if (!punkte_->Active())
        punkte_->Open();
    else
        punkte_->Refresh();
    // Set directly as well, since the link reports only changes of the editing state and the first
    // showing may bring none.
    PanelGRID->setEnabled(editing(*punkte_));
}

// Runs for each new points row and fills the key. The rank is drawn within one competition and
// type, so "E" and "M" are numbered independently of each other.
void TfrmFrameRundenKonfiguration::punkteNewRecord(data::Dataset& p) {
    const QVariant bewerb = DM1->TBewerb.FieldByName("BEWERB_ID").Value();
    p.FieldByName("BEWERB_ID").setValue(bewerb);
    p.FieldByName("TYP").SetAsString(Typ());
    p.FieldByName("RANG").SetAsInteger(DM1->GetUniqueID(
        QStringLiteral("PUNKTE"), QStringLiteral("RANG"),
        data::KeyScope::of({{QStringLiteral("BEWERB_ID"), bewerb}, {QStringLiteral("TYP"), Typ()}})));
}

bool TfrmFrameRundenKonfiguration::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        // The scoring list applies its rule on entry and exit, the two check boxes only on exit.
        // The event is passed on to the base in every case, so the controls still handle their
        // focus change.
        if (watched == DBValueComboBoxWERTUNGSART)
            DBValueComboBoxWERTUNGSARTChange();
        else if (type == QEvent::FocusOut)
            CheckPunkteWertung(); // the points box and the team handicap box
    }
    return TfrmFrameBewerbKonfiguration::eventFilter(watched, event);
}
