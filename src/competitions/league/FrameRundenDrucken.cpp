/*
 * Builds the print page and turns its current choices into one print order. InitStatus opens the
 * lookup datasets for the current row of DM1->TBewerb and fills the controls from them.
 * BitBtnDRUCKENClick then reads the controls into a RundenAuftrag, lets WaehleListe pick the
 * routine, and runs that entry of Routinen. The search boxes only point at datasets the frame
 * owns, so they are detached in closeChoices before the datasets go. The choices hold rows from
 * InitStatus until Exit.
 */
#include "competitions/league/FrameRundenDrucken.h"

#include "competitions/championship/Guarded.h"
#include "competitions/championship/MeisterDrucken.h"
#include "competitions/championship/SuchBox.h"
#include "competitions/league/ReportRunden.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/datamodule/global_helpers.h"
#include "core/mainwindow/Main.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/Field.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using league::Routine;
using league::RundenAuftrag;

namespace {

// The position of a caption is its button id and its value in Liste: "Teilerwertung" stands at 4
// and Teiler is 4. The constructor reads one caption for each element of RadioItems, so both must
// keep the same length and order.
const char* const kListen[] = {"Gesamtauswertung", "Klassenauswertung", "Mannschaftsauswertung",
                               "Ehrenscheiben",    "Teilerwertung",     "Finale",
                               "Teilnehmerliste",  "Mannschaftsliste"};
// Unscoped, so that a name can index RadioItems directly and be compared with ItemIndex().
enum Liste { Klasse = 1, Mannschaft = 2, Ehren = 3, Teiler = 4, Finale = 5, Teilnehmer = 6, Mitglieder = 7 };

// Reads the field from the dataset's current row, which is the row chosen in the search box. A
// null, closed or empty dataset gives none, and the caller decides which number means "nothing
// chosen".
int currentId(data::Dataset* ds, const char* field, int none) {
    return ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QString::fromLatin1(field)).AsInteger()
                                                : none;
}

} // namespace

TfrmFrameRundenDrucken::TfrmFrameRundenDrucken(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFrameRundenDrucken"));
    // Does nothing while there is no main window, so the page can also print without one.
    EnableMenu = [](bool enabled) {
        if (frmMain) frmMain->EnableMenu(enabled);
    };
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* runde = new QFormLayout;
    ComboBoxBEWERBE = new QComboBox(this);
    ComboBoxBEWERBE->setObjectName(QStringLiteral("ComboBoxBEWERBE"));
    ComboBoxBEWERBE->setMinimumWidth(250);
    runde->addRow(QStringLiteral("Runde:"), ComboBoxBEWERBE);
    left->addLayout(runde);
    RadioGroupListe = new QGroupBox(QStringLiteral("Liste"), this);
    RadioGroupListe->setObjectName(QStringLiteral("RadioGroupListe"));
    auto* items = new QVBoxLayout(RadioGroupListe);
    liste_ = new QButtonGroup(this);
    // The id given to addButton is what checkedId() returns later, so ItemIndex() equals the
    // position in kListen.
    for (int i = 0; i < int(RadioItems.size()); ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(kListen[i]), RadioGroupListe);
        r->setObjectName(QStringLiteral("RadioGroupListe%1").arg(i));
        liste_->addButton(r, i);
        items->addWidget(r);
        RadioItems[size_t(i)] = r;
    }
    RadioItems[0]->setChecked(true);
    left->addWidget(RadioGroupListe);
    left->addStretch();
    main->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* choices = new QFormLayout;
    auto box = [&](const char* name, const char* label) {
        auto* b = new TDBSearchComboBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(300);
        choices->addRow(QString::fromUtf8(label), b);
        return b;
    };
    JvDBSearchComboBoxTURNIERKLASSEN = box("JvDBSearchComboBoxTURNIERKLASSEN", "Klasse");
    JvDBSearchComboBoxTURNIERKLASSEN2 = box("JvDBSearchComboBoxTURNIERKLASSEN2", "Mannschaftsklasse");
    JvDBSearchComboBoxEHRENBEWERB = box("JvDBSearchComboBoxEHRENBEWERB", "Ehrenscheibe");
    ComboBoxTEILNEHMER_SORT = new QComboBox(this);
    ComboBoxTEILNEHMER_SORT->setObjectName(QStringLiteral("ComboBoxTEILNEHMER_SORT"));
    ComboBoxTEILNEHMER_SORT->addItems({QString::fromUtf8("Schützennummer"), QStringLiteral("Name"),
                                       QStringLiteral("Klasse"), QStringLiteral("Verein"),
                                       QStringLiteral("Scheibennummer")});
    choices->addRow(QStringLiteral("Sortierung"), ComboBoxTEILNEHMER_SORT);
    right->addLayout(choices);
    CheckBoxVorschau = new QCheckBox(QStringLiteral("Vorschau"), this);
    CheckBoxVorschau->setObjectName(QStringLiteral("CheckBoxVorschau"));
    right->addWidget(CheckBoxVorschau);
    BitBtnDRUCKEN = new QPushButton(QStringLiteral("Drucken"), this);
    BitBtnDRUCKEN->setObjectName(QStringLiteral("BitBtnDRUCKEN"));
    right->addWidget(BitBtnDRUCKEN, 0, Qt::AlignLeft);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->hide();
    right->addWidget(ProgressBar);
    right->addStretch();
    main->addLayout(right, 1);

    // The lists by the dispatch table's routine.
    Routinen[size_t(Routine::RundenAuswertung)] = league::RundenAuswertung;
    Routinen[size_t(Routine::RundenGesamt)] = league::RundenGesamt;
    Routinen[size_t(Routine::RundenGesamtPunkte)] = league::RundenGesamtPunkte;
    Routinen[size_t(Routine::Mannschaftsauswertung)] = league::Mannschaftsauswertung;
    Routinen[size_t(Routine::MannschaftGesamt)] = league::MannschaftGesamt;
    Routinen[size_t(Routine::MannschaftGesamtPunkte)] = league::MannschaftGesamtPunkte;
    Routinen[size_t(Routine::Schleckerwertung)] = league::Schleckerwertung;
    Routinen[size_t(Routine::Finale)] = league::Finale;
    Routinen[size_t(Routine::DreiStellungMannschaftGesamt)] = league::DreiStellungMannschaftGesamt;
    // Routines that do not take a RundenAuftrag are wrapped, so that every slot has the one
    // signature BitBtnDRUCKENClick calls.
    Routinen[size_t(Routine::Ehrenscheiben)] = [](const RundenAuftrag& a) {
        EhrenscheibenAuswertung(a.bewerbId, a.ehrenbewerbId, nullptr, a.status);
    };
    Routinen[size_t(Routine::PrintFinale)] = [](const RundenAuftrag& a) { PrintFinale(a.bewerbId, -1); };
    Routinen[size_t(Routine::Teilnehmerliste)] = [](const RundenAuftrag& a) {
        PrintTeilnehmerliste(a.sortierung);
    };
    // Captures the frame because this list is a member function; the entry is therefore valid only
    // as long as the frame lives.
    Routinen[size_t(Routine::Mannschaftsliste)] = [this](const RundenAuftrag& a) { Mannschaftsliste(a); };

    connect(liste_, &QButtonGroup::idClicked, this, [this] { guarded([this] { RadioGroupListeClick(); }); });
    connect(CheckBoxVorschau, &QCheckBox::clicked, this,
            [this] { guarded([this] { CheckBoxVorschauClick(); }); });
    connect(BitBtnDRUCKEN, &QPushButton::clicked, this,
            [this] { guarded([this] { BitBtnDRUCKENClick(); }); });
    // Unlike the clicked signals above, currentIndexChanged also fires when code changes the box,
    // which is why InitStatus blocks it while filling.
    connect(ComboBoxBEWERBE, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { ComboBoxBEWERBEChange(); }); });
}

// The search boxes are child widgets and are destroyed by the QWidget base, after the unique_ptr
// members. Without this call they would still point at deleted datasets in between.
TfrmFrameRundenDrucken::~TfrmFrameRundenDrucken() {
    closeChoices();
}

// Read from the current row of TBewerb at each call and not kept, so it follows the table when
// another competition becomes current.
int TfrmFrameRundenDrucken::bewerbId() const {
    return DM1->TBewerb.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger();
}
int TfrmFrameRundenDrucken::art() const {
    return DM1->TBewerb.FieldByName(QStringLiteral("BEW_ART_ID")).AsInteger();
}

int TfrmFrameRundenDrucken::ItemIndex() const {
    return liste_->checkedId();
}

// An index outside 0 to 7 is ignored and leaves the choice as it was. The click handler is called
// by hand because setChecked does not emit idClicked, and the choice boxes would otherwise keep
// the state of the previous item.
void TfrmFrameRundenDrucken::SetItemIndex(int index) {
    if (index < 0 || index >= int(RadioItems.size())) return;
    RadioItems[size_t(index)]->setChecked(true);
    RadioGroupListeClick();
}

void TfrmFrameRundenDrucken::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameStandard::InitStatus(StatusBar);
    // setChecked does not emit clicked, so loading the switch does not write it back to the
    // configuration.
    CheckBoxVorschau->setChecked(ZelvoConfig->GetVorschau());
    for (QWidget* w :
         std::initializer_list<QWidget*>{JvDBSearchComboBoxTURNIERKLASSEN, JvDBSearchComboBoxTURNIERKLASSEN2,
                                         JvDBSearchComboBoxEHRENBEWERB, ComboBoxTEILNEHMER_SORT})
        w->setEnabled(false);
    klasse = 0;
    // A repeated showing still has the datasets of the last one; they are detached and closed
    // before new ones take their place.
    closeChoices();
    const QVariantMap bewerb{{QStringLiteral("BEWERB_ID"), bewerbId()}};
    data::Connection& db = DM1->IBODatabase;
    // All four queries are bound to the same competition id, taken once above. A later change of
    // the current competition needs a new InitStatus to reach them.
    auto open = [&](std::unique_ptr<data::Dataset>& ds, const QString& sql) {
        ds = data::Dataset::query(db, sql, bewerb);
        ds->Open();
    };
    open(turnierklassen2_, championship::DruckKlassenSQL(true));
    open(turnierklassen_, championship::DruckKlassenSQL(false));
    open(unterbewerb_,
         QStringLiteral("select unterbewerb_id, bezeichnung, datum_von, datum_bis from unterbewerb "
                        "where bewerb_id = :BEWERB_ID order by unterbewerb_id"));
    open(ehrenbewerb_, championship::DruckEhrenbewerbeSQL());
    JvDBSearchComboBoxTURNIERKLASSEN->setListSource(turnierklassen_.get(), QStringLiteral("BEZEICHNUNG"));
    JvDBSearchComboBoxTURNIERKLASSEN2->setListSource(turnierklassen2_.get(), QStringLiteral("BEZEICHNUNG"));
    JvDBSearchComboBoxEHRENBEWERB->setListSource(ehrenbewerb_.get(), QStringLiteral("BEZEICHNUNG"));
    {
        // clear and the first addItem change the current index and would run CheckItems on a
        // half-filled box. The blocker ends with this scope, and CheckItems is called once below
        // instead.
        const QSignalBlocker still(ComboBoxBEWERBE);
        ComboBoxBEWERBE->clear();
        ComboBoxBEWERBE->addItem(QStringLiteral("Alle Runden"));
        for (unterbewerb_->First(); !unterbewerb_->Eof(); unterbewerb_->Next())
            ComboBoxBEWERBE->addItem(unterbewerb_->FieldByName("BEZEICHNUNG").AsString());
        // The loop leaves the cursor behind the last round, so it is put back on the first.
        unterbewerb_->First();
        ComboBoxBEWERBE->setCurrentIndex(0);
    }
    SetItemIndex(0);
    CheckItems();
}

// The boxes let go of their sources before the datasets are destroyed; the reverse order would
// leave them with dangling pointers. It may run repeatedly, as it does when Exit is followed by
// the destructor, because resetting an empty pointer does nothing.
void TfrmFrameRundenDrucken::closeChoices() {
    for (TDBSearchComboBox* b :
         {JvDBSearchComboBoxTURNIERKLASSEN, JvDBSearchComboBoxTURNIERKLASSEN2, JvDBSearchComboBoxEHRENBEWERB})
        b->setListSource(nullptr, {});
    turnierklassen2_.reset();
    turnierklassen_.reset();
    unterbewerb_.reset();
    ehrenbewerb_.reset();
}

void TfrmFrameRundenDrucken::Exit() {
    closeChoices();
}

// Entry 0 of the round box is "Alle Runden", so a single round starts at index 1. In kind 6 the
// team list needs such a round, while in the other kind it is always offered and "Teilerwertung"
// is not. The final depends on the scoring type "A" alone, whatever the round.
void TfrmFrameRundenDrucken::CheckItems() {
    const bool runde = ComboBoxBEWERBE->currentIndex() >= 1;
    if (art() == 6) {
        RadioItems[Mitglieder]->setEnabled(runde);
        RadioItems[Teiler]->setEnabled(true);
    } else {
        RadioItems[Mitglieder]->setEnabled(true);
        RadioItems[Teiler]->setEnabled(false);
    }
    RadioItems[Finale]->setEnabled(DM1->TBewerb.FieldByName(QStringLiteral("WERTUNGSART")).AsString() ==
                                   QLatin1String("A"));
}

void TfrmFrameRundenDrucken::ComboBoxBEWERBEChange() {
    CheckItems();
}

// Each choice box belongs to exactly one item. Item 2, for instance, enables the team class box
// and turns the other three off, while items 0, 4, 5 and 7 leave all four off.
void TfrmFrameRundenDrucken::RadioGroupListeClick() {
    const int item = ItemIndex();
    JvDBSearchComboBoxTURNIERKLASSEN->setEnabled(item == Klasse);
    JvDBSearchComboBoxTURNIERKLASSEN2->setEnabled(item == Mannschaft);
    JvDBSearchComboBoxEHRENBEWERB->setEnabled(item == Ehren);
    ComboBoxTEILNEHMER_SORT->setEnabled(item == Teilnehmer);
}

void TfrmFrameRundenDrucken::CheckBoxVorschauClick() {
    ZelvoConfig->SetVorschau(CheckBoxVorschau->isChecked());
}

bool TfrmFrameRundenDrucken::BitBtnDRUCKENClick() {
    RundenAuftrag a;
    a.bewerbId = bewerbId();
    a.runde = ComboBoxBEWERBE->currentText();
    // Of two rounds with one name the first is the one printed.
    if (ComboBoxBEWERBE->currentIndex() >= 1 && unterbewerb_ && unterbewerb_->Locate("BEZEICHNUNG", a.runde))
        a.unterbewerbId = unterbewerb_->FieldByName("UNTERBEWERB_ID").AsInteger();
    // The ids are read only now, from the rows current at the moment of printing. A missing class
    // or honour target is passed as 0, a missing team class as -1.
    klasse = currentId(turnierklassen_.get(), "TURNIERKLASSEN_ID", 0);
    a.klasse = klasse;
    a.mannschaftKlasse = currentId(turnierklassen2_.get(), "TURNIERKLASSEN_ID", -1);
    a.ehrenbewerbId = currentId(ehrenbewerb_.get(), "EHRENBEWERB_ID", 0);
    a.sortierung = ComboBoxTEILNEHMER_SORT->currentIndex();
    a.progress = ProgressBar;
    a.status = Statusbar;
    // The second argument tells one round from all: it is true only if a round was found above and
    // its id is greater than 0.
    const league::Wahl wahl =
        league::WaehleListe(ItemIndex(), a.unterbewerbId > 0, PunkteWertung(), art(), IsFinale2013());
    a.scope = wahl.scope;
    a.csv = wahl.csv;
    // Called with true to lock and false to release. EnableMenu is tested because calling an empty
    // std::function throws.
    const auto sperren = [this](bool locked) {
        if (EnableMenu) EnableMenu(!locked);
        BitBtnDRUCKEN->setEnabled(!locked);
    };
    // The order is captured by reference and stays valid because it is a local of this function,
    // which waits for the result.
    const bool ok = championship::DruckeGesperrt(sperren, [&] { Routinen[size_t(wahl.routine)](a); });
    // Reset after failure as well as success, so that a list that broke off halfway leaves no
    // half-filled bar.
    ProgressBar->setValue(0);
    ProgressBar->hide();
    return ok;
}

void TfrmFrameRundenDrucken::Mannschaftsliste(const RundenAuftrag& a) {
    // A three-position assignment holds for every position: its first round lists it.
    const int runde = art() == 6 ? a.unterbewerbId : 1;
    // The name is looked up by id and not taken from the round box, since in a three-position
    // competition the listed round 1 need not be the chosen one.
    const QString name =
        DM1->IBODatabase
            .selectValue(
                QStringLiteral(
                    "select bezeichnung from unterbewerb where bewerb_id = :B and unterbewerb_id = :U"),
                {{"B", a.bewerbId}, {"U", runde}})
            .toString();
    league::TfrmReportRundenMannschaftsListe form;
    form.Setup(DM1->TBewerb, runde, name);
    form.Open();
    // The preview switch comes from the configuration, which CheckBoxVorschauClick updates at each
    // click, so it agrees with the box on the page.
    form.Run(ZelvoConfig->GetVorschau());
    form.ExportCsv(a.csv);
}
