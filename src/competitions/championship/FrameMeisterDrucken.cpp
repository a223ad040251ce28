/*
 * Turns the choices on the page into one MeisterDruckAuftrag and hands it to
 * championship::MeisterDrucken. InitStatus opens three lookup queries for the open competition and
 * puts the combo boxes on them; the chosen entry is the current row of its query. Exit stores the
 * ids of those rows and closes the queries, and the next InitStatus goes back to the same rows if
 * the competition is unchanged. Which choices are enabled follows from the checked radio button
 * alone, plus the competition's kind for the team class.
 */
#include "competitions/championship/FrameMeisterDrucken.h"

#include "competitions/championship/Guarded.h"
#include "competitions/championship/MeisterDrucken.h"
#include "competitions/championship/SuchBox.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/mainwindow/Main.h"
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

namespace {

// The position is the list number used throughout: entry 3, "Finalauswertung", becomes
// RadioItems[3] with button id 3 and is printed as liste 3. A new order here needs the same change
// in the enum below and in whatever reads liste.
const char* const kListen[] = {"Gesamtauswertung", "Klassenauswertung", "Mannschaftsauswertung",
                               "Finalauswertung",  "Ehrenscheiben",     "Teilerwertung",
                               "Teilnehmerliste",  "Mannschaftsliste"};
// Numbers 5 and 7 have no name here, as no choice on the page depends on them.
enum Liste { Gesamt = 0, Klasse = 1, Mannschaft = 2, Finale = 3, Ehren = 4, Teilnehmer = 6 };

// Callers need no checks of their own: a null, closed or empty dataset gives the value passed as
// none.
int currentId(data::Dataset* ds, const char* field, int none) {
    return ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QString::fromLatin1(field)).AsInteger()
                                                : none;
}

} // namespace

TfrmFrameMeisterDrucken::TfrmFrameMeisterDrucken(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFrameMeisterDrucken"));
    // frmMain is looked up at each call, so the frame can be built and used without a main window.
    EnableMenu = [](bool enabled) {
        if (frmMain) frmMain->EnableMenu(enabled);
    };
    auto* main = new QHBoxLayout(this);
    RadioGroupListe = new QGroupBox(QStringLiteral("Liste"), this);
    RadioGroupListe->setObjectName(QStringLiteral("RadioGroupListe"));
    auto* items = new QVBoxLayout(RadioGroupListe);
    liste_ = new QButtonGroup(this);
    for (int i = 0; i < int(RadioItems.size()); ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(kListen[i]), RadioGroupListe);
        r->setObjectName(QStringLiteral("RadioGroupListe%1").arg(i));
        // The explicit id makes checkedId() return the list number directly.
        liste_->addButton(r, i);
        items->addWidget(r);
        RadioItems[size_t(i)] = r;
    }
    RadioItems[0]->setChecked(true);
    main->addWidget(RadioGroupListe);

    auto* right = new QVBoxLayout;
    auto* choices = new QFormLayout;
    CheckBoxKLASSEN = new QCheckBox(QStringLiteral("Klassen gruppieren"), this);
    CheckBoxKLASSEN->setObjectName(QStringLiteral("CheckBoxKLASSEN"));
    CheckBoxKLASSEN->setChecked(true);
    choices->addRow(CheckBoxKLASSEN);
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
    ComboBoxTEILNEHMER_SORT->setCurrentIndex(0);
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
    main->setAlignment(RadioGroupListe, Qt::AlignTop);

    // idClicked comes from user clicks only, not from setChecked, which is why SetItemIndex calls
    // RadioGroupListeClick itself.
    connect(liste_, &QButtonGroup::idClicked, this, [this] { guarded([this] { RadioGroupListeClick(); }); });
    connect(CheckBoxVorschau, &QCheckBox::clicked, this,
            [this] { guarded([this] { CheckBoxVorschauClick(); }); });
    connect(BitBtnDRUCKEN, &QPushButton::clicked, this,
            [this] { guarded([this] { BitBtnDRUCKENClick(); }); });
}

// The combo boxes are child widgets and are deleted by the base destructor, after the dataset
// members are gone, so they have to let go of the datasets here.
TfrmFrameMeisterDrucken::~TfrmFrameMeisterDrucken() {
    closeChoices();
}

int TfrmFrameMeisterDrucken::bewerbId() const {
    return DM1->TBewerb.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger();
}

int TfrmFrameMeisterDrucken::ItemIndex() const {
    return liste_->checkedId();
}

void TfrmFrameMeisterDrucken::SetItemIndex(int index) {
    if (index == ItemIndex() || index < 0 || index >= int(RadioItems.size())) return;
    RadioItems[size_t(index)]->setChecked(true);
    RadioGroupListeClick();
}

void TfrmFrameMeisterDrucken::InitStatus(QStatusBar*) {
    CheckBoxVorschau->setChecked(ZelvoConfig->GetVorschau());
    // This is already the right state for "Gesamtauswertung". SetItemIndex(Gesamt) at the end
    // returns at once when that list is still checked, so RadioGroupListeClick would not switch
    // these boxes off.
    for (QWidget* w :
         std::initializer_list<QWidget*>{JvDBSearchComboBoxTURNIERKLASSEN, JvDBSearchComboBoxTURNIERKLASSEN2,
                                         JvDBSearchComboBoxEHRENBEWERB, ComboBoxTEILNEHMER_SORT})
        w->setEnabled(false);
    // Covers a second showing without Exit in between: open() below replaces the datasets, and the
    // boxes must not point to the old ones at that moment.
    closeChoices();
    const QVariantMap bewerb{{QStringLiteral("BEWERB_ID"), bewerbId()}};
    data::Connection& db = DM1->IBODatabase;
    auto open = [&](std::unique_ptr<data::Dataset>& ds, const QString& sql, TDBSearchComboBox* box,
                    const char* key, int keep) {
        ds = data::Dataset::query(db, sql, bewerb);
        ds->Open();
        // bewerb_ still holds the competition of the previous showing here. If competition 12 was
        // left with class 5, showing 12 again locates class 5, while showing 13 skips the search;
        // -1 means there was no row to remember.
        if (keep != -1 && bewerbId() == bewerb_) ds->Locate(QString::fromLatin1(key), keep);
        box->setListSource(ds.get(), QStringLiteral("BEZEICHNUNG"));
    };
    open(turnierklassen_, championship::DruckKlassenSQL(false), JvDBSearchComboBoxTURNIERKLASSEN,
         "TURNIERKLASSEN_ID", klasse_);
    open(turnierklassen2_, championship::DruckKlassenSQL(true), JvDBSearchComboBoxTURNIERKLASSEN2,
         "TURNIERKLASSEN_ID", klasse2_);
    open(ehrenbewerb_, championship::DruckEhrenbewerbeSQL(), JvDBSearchComboBoxEHRENBEWERB, "EHRENBEWERB_ID",
         ehren_);
    // Has to follow the three open() calls, which compare the new competition with the old id.
    bewerb_ = bewerbId();
    CheckItems();
    SetItemIndex(Gesamt);
}

// The boxes are detached before the datasets are destroyed; the other order would leave them with
// dangling pointers. Calling it with nothing open does no harm, as resetting an empty pointer has
// no effect.
void TfrmFrameMeisterDrucken::closeChoices() {
    for (TDBSearchComboBox* b :
         {JvDBSearchComboBoxTURNIERKLASSEN, JvDBSearchComboBoxTURNIERKLASSEN2, JvDBSearchComboBoxEHRENBEWERB})
        b->setListSource(nullptr, {});
    turnierklassen2_.reset();
    turnierklassen_.reset();
    ehrenbewerb_.reset();
}

// The ids have to be read before closeChoices() destroys the queries they come from.
void TfrmFrameMeisterDrucken::Exit() {
    klasse_ = currentId(turnierklassen_.get(), "TURNIERKLASSEN_ID", -1);
    klasse2_ = currentId(turnierklassen2_.get(), "TURNIERKLASSEN_ID", -1);
    ehren_ = currentId(ehrenbewerb_.get(), "EHRENBEWERB_ID", -1);
    closeChoices();
}

void TfrmFrameMeisterDrucken::CheckItems() {
    RadioItems[Finale]->setEnabled(DM1->TBewerb.FieldByName(QStringLiteral("WERTUNGSART")).AsString() ==
                                   QLatin1String("A"));
}

// Each list enables only its own choices: 4 leaves just the honour target enabled, 6 just the sort
// order, and 3, 5 and 7 none of them. List 2 offers the team class only when BEW_ART_ID is 1.
void TfrmFrameMeisterDrucken::RadioGroupListeClick() {
    const int item = ItemIndex();
    JvDBSearchComboBoxTURNIERKLASSEN->setEnabled(item == Klasse);
    JvDBSearchComboBoxTURNIERKLASSEN2->setEnabled(
        item == Mannschaft && DM1->TBewerb.FieldByName(QStringLiteral("BEW_ART_ID")).AsInteger() == 1);
    JvDBSearchComboBoxEHRENBEWERB->setEnabled(item == Ehren);
    CheckBoxKLASSEN->setEnabled(item == Gesamt || item == Klasse);
    ComboBoxTEILNEHMER_SORT->setEnabled(item == Teilnehmer);
}

// Connected to clicked, which setChecked does not emit, so loading the stored setting in
// InitStatus does not write it back.
void TfrmFrameMeisterDrucken::CheckBoxVorschauClick() {
    ZelvoConfig->SetVorschau(CheckBoxVorschau->isChecked());
}

// Every choice is filled in, including those disabled for the chosen list, so the receiver has to
// pick by liste. Without a current row the two class ids are -1, but the honour target is 0.
void TfrmFrameMeisterDrucken::BitBtnDRUCKENClick() {
    championship::MeisterDruckAuftrag a;
    a.liste = ItemIndex();
    a.klassenGruppieren = CheckBoxKLASSEN->isChecked();
    a.turnierklassenId = currentId(turnierklassen_.get(), "TURNIERKLASSEN_ID", -1);
    a.mannschaftKlasseId = currentId(turnierklassen2_.get(), "TURNIERKLASSEN_ID", -1);
    a.ehrenbewerbId = currentId(ehrenbewerb_.get(), "EHRENBEWERB_ID", 0);
    a.sortierung = ComboBoxTEILNEHMER_SORT->currentIndex();
    a.progress = ProgressBar;
    a.status = Statusbar;
    // The meaning is inverted on the way: locked true becomes EnableMenu(false) and disables the
    // print button, which prevents a second start while a list is printing.
    a.sperren = [this](bool locked) {
        if (EnableMenu) EnableMenu(!locked);
        BitBtnDRUCKEN->setEnabled(!locked);
    };
    // On false the progress bar is left as it is; only a true result resets and hides it.
    if (!championship::MeisterDrucken(a)) return;
    ProgressBar->setValue(0);
    ProgressBar->hide();
}
