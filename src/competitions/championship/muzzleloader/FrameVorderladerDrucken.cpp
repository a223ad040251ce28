/*
 * Lets the user choose one of five lists and prints it. The chosen radio button decides which of
 * the other choices can be used and which print function runs. Both class boxes work on the same
 * set, QTurnierklassen, and currentClass reads its current row, so a choice in either box sets the
 * class for both. InitStatus loads that set and Exit releases it.
 */
#include "competitions/championship/muzzleloader/FrameVorderladerDrucken.h"

#include "competitions/championship/Guarded.h"
#include "competitions/championship/MeisterDrucken.h"
#include "competitions/championship/SuchBox.h"
#include "competitions/championship/muzzleloader/VorderladerListen.h"
#include "core/mainwindow/Main.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TfrmFrameVorderladerDrucken::TfrmFrameVorderladerDrucken(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFrameVorderladerDrucken"));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    main->addLayout(top);

    RadioGroupListe = new QGroupBox(QStringLiteral("Liste"), this);
    RadioGroupListe->setObjectName(QStringLiteral("RadioGroupListe"));
    liste_ = new QButtonGroup(this);
    auto* items = new QVBoxLayout(RadioGroupListe);
    // The position of a caption is its button id. RadioGroupListeClick and BitBtnDRUCKENClick test
    // these numbers, so a change of order has to be made there too.
    const char* const captions[] = {"Gesamtauswertung", "Klassenauswertung", "Mannschaftsauswertung",
                                    "Mannschaftsteilauswertung", "Teilnehmerliste"};
    for (int i = 0; i < 5; ++i) {
        RadioItems[i] = new QRadioButton(QString::fromUtf8(captions[i]), RadioGroupListe);
        RadioItems[i]->setObjectName(QStringLiteral("RadioGroupListeItem%1").arg(i));
        liste_->addButton(RadioItems[i], i);
        items->addWidget(RadioItems[i]);
    }
    top->addWidget(RadioGroupListe);

    auto* choices = new QFormLayout;
    JvDBSearchComboBoxTEILAUSWERTUNG = new TDBSearchComboBox(this);
    JvDBSearchComboBoxTEILAUSWERTUNG->setObjectName(QStringLiteral("JvDBSearchComboBoxTEILAUSWERTUNG"));
    JvDBSearchComboBoxTEILAUSWERTUNG->setMinimumWidth(250);
    JvDBSearchComboBoxMANNSCHAFT = new TDBSearchComboBox(this);
    JvDBSearchComboBoxMANNSCHAFT->setObjectName(QStringLiteral("JvDBSearchComboBoxMANNSCHAFT"));
    JvDBSearchComboBoxMANNSCHAFT->setMinimumWidth(250);
    ComboBoxTEILNEHMER_SORT = new QComboBox(this);
    ComboBoxTEILNEHMER_SORT->setObjectName(QStringLiteral("ComboBoxTEILNEHMER_SORT"));
    // The position of the entry is passed to PrintTeilnehmerliste as the sort order, so these must
    // stay in the order that function expects.
    ComboBoxTEILNEHMER_SORT->addItems({QString::fromUtf8("Schützennummer"), QStringLiteral("Name"),
                                       QStringLiteral("Klasse"), QStringLiteral("Verein"),
                                       QStringLiteral("Scheibennummer")});
    choices->addRow(QStringLiteral("Klasse:"), JvDBSearchComboBoxTEILAUSWERTUNG);
    choices->addRow(QStringLiteral("Mannschaftsklasse:"), JvDBSearchComboBoxMANNSCHAFT);
    choices->addRow(QStringLiteral("Sortierung:"), ComboBoxTEILNEHMER_SORT);
    CheckBoxVorschau = new QCheckBox(QStringLiteral("Vorschau"), this);
    CheckBoxVorschau->setObjectName(QStringLiteral("CheckBoxVorschau"));
    choices->addRow(QString(), CheckBoxVorschau);
    BitBtnDRUCKEN = new QPushButton(QStringLiteral("Drucken"), this);
    BitBtnDRUCKEN->setObjectName(QStringLiteral("BitBtnDRUCKEN"));
    choices->addRow(QString(), BitBtnDRUCKEN);
    top->addLayout(choices);
    top->addStretch();

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->hide();
    main->addWidget(ProgressBar);
    main->addStretch();

    // idClicked is sent for clicks by the user, not for setChecked, so SetItemIndex calls the
    // handler itself.
    connect(liste_, &QButtonGroup::idClicked, this, [this] { RadioGroupListeClick(); });
    connect(CheckBoxVorschau, &QCheckBox::clicked, this, [this] { guarded([this] { CheckBoxVorschauClick(); }); });
    connect(BitBtnDRUCKEN, &QPushButton::clicked, this, [this] { BitBtnDRUCKENClick(); });
}

// The boxes are child widgets and outlive the members, so they must be detached before
// QTurnierklassen is destroyed.
TfrmFrameVorderladerDrucken::~TfrmFrameVorderladerDrucken() { closeClasses(); }

// Both class boxes show the class list's current row and move it.
void TfrmFrameVorderladerDrucken::closeClasses() {
    // The boxes let go of the set first; resetting it earlier would leave them pointing at a
    // deleted one.
    for (TDBSearchComboBox* box : {JvDBSearchComboBoxTEILAUSWERTUNG, JvDBSearchComboBoxMANNSCHAFT})
        box->setListSource(nullptr, {});
    QTurnierklassen.reset();
}

// Gives -1 while no button is checked.
int TfrmFrameVorderladerDrucken::ItemIndex() const { return liste_->checkedId(); }

// An index outside 0 to 4 leaves the selection as it is; the choice boxes are still brought into
// line with it.
void TfrmFrameVorderladerDrucken::SetItemIndex(int index) {
    if (index >= 0 && index < 5) RadioItems[index]->setChecked(true);
    RadioGroupListeClick();
}

void TfrmFrameVorderladerDrucken::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameStandard::InitStatus(StatusBar);
    {
        // Filling the box from the configuration must not look like a change by the user, so its
        // signals are held back for this block.
        const QSignalBlocker block(CheckBoxVorschau);
        CheckBoxVorschau->setChecked(ZelvoConfig->GetVorschau());
    }
    SetItemIndex(0);
    // The team part list, item 3, is not offered when MANN_EINTEILUNG is 2.
    RadioItems[3]->setEnabled(DM1->TBewerb.FieldByName("MANN_EINTEILUNG").AsInteger() != 2);
    JvDBSearchComboBoxTEILAUSWERTUNG->setEnabled(false);
    JvDBSearchComboBoxMANNSCHAFT->setEnabled(false);
    ComboBoxTEILNEHMER_SORT->setEnabled(false);
    // No class has been printed yet; Gesamtauswertung sets the value.
    klasse = -1;

    // When the page is shown again the boxes may still hold the previous set, which the next
    // assignment would delete under them.
    closeClasses();
    QTurnierklassen = data::Dataset::query(
        DM1->IBODatabase,
        QStringLiteral("select turnierklassen_id, disziplin, sortierung from turnierklassen where bewerb_id = :B "
                       "order by disziplin"),
        {{"B", DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger()}});
    QTurnierklassen->Open();
    for (TDBSearchComboBox* box : {JvDBSearchComboBoxTEILAUSWERTUNG, JvDBSearchComboBoxMANNSCHAFT})
        box->setListSource(QTurnierklassen.get(), QStringLiteral("DISZIPLIN"));
}

// From here on currentClass gives -1 until InitStatus loads the classes again.
void TfrmFrameVorderladerDrucken::Exit() { closeClasses(); }

void TfrmFrameVorderladerDrucken::CheckBoxVorschauClick() { ZelvoConfig->SetVorschau(CheckBoxVorschau->isChecked()); }

// List 1 needs a class, list 3 a team class and list 4 a sort order. Lists 0 and 2 need none of
// them, so all three boxes are then disabled.
void TfrmFrameVorderladerDrucken::RadioGroupListeClick() {
    const int i = ItemIndex();
    JvDBSearchComboBoxTEILAUSWERTUNG->setEnabled(i == 1);
    JvDBSearchComboBoxMANNSCHAFT->setEnabled(i == 3);
    ComboBoxTEILNEHMER_SORT->setEnabled(i == 4);
}

// Gives -1 when the class list is not loaded, not open or empty; callers pass this on as it is.
int TfrmFrameVorderladerDrucken::currentClass() const {
    if (!QTurnierklassen || !QTurnierklassen->Active() || QTurnierklassen->IsEmpty()) return -1;
    return QTurnierklassen->FieldByName("TURNIERKLASSEN_ID").AsInteger();
}

// The current class is passed for both values of art, even for list 0 where the class box is
// disabled. It is also kept in klasse.
void TfrmFrameVorderladerDrucken::Gesamtauswertung(int art) {
    klasse = currentClass();
    championship::VorderladerGesamtauswertung(art, klasse, ProgressBar);
}

void TfrmFrameVorderladerDrucken::Mannschaftsauswertung(int art) {
    championship::VorderladerMannschaftsauswertung(art, currentClass(), ProgressBar);
}

void TfrmFrameVorderladerDrucken::BitBtnDRUCKENClick() {
    // With true the main menu and the print button are disabled, with false they are enabled
    // again. The main window may not exist, so it is tested first.
    auto sperren = [this](bool locked) {
        if (frmMain) frmMain->EnableMenu(!locked);
        BitBtnDRUCKEN->setEnabled(!locked);
    };
    championship::DruckeGesperrt(sperren, [this] {
        // Lists 0 and 1 share one function and lists 2 and 3 another, told apart by art 1 or 2:
        // item 3 becomes Mannschaftsauswertung(2). With no button checked the value is -1 and
        // nothing is printed.
        switch (ItemIndex()) {
        case 0: Gesamtauswertung(1); break;
        case 1: Gesamtauswertung(2); break;
        case 2: Mannschaftsauswertung(1); break;
        case 3: Mannschaftsauswertung(2); break;
        case 4: PrintTeilnehmerliste(ComboBoxTEILNEHMER_SORT->currentIndex()); break;
        default: break;
        }
    });
    // The print functions are given this bar, so it is hidden and set back to 0 for the next run.
    ProgressBar->hide();
    ProgressBar->setValue(0);
}
