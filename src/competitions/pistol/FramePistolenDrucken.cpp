/*
 * Lets the user pick an event, a round and one of seven lists, and starts the matching print
 * routine. InitStatus opens the queries for the current competition and fills the combo boxes from
 * them; a move to another event reloads the classes through the data link event_. The print button
 * runs Drucken, which moves QUnterbewerb to the chosen round and calls one entry of Listen by the
 * checked radio button. The routines take their ids from the current rows of the queries, so
 * InitStatus has to run before a print.
 */
#include "competitions/pistol/FramePistolenDrucken.h"

#include "competitions/championship/Guarded.h"
#include "competitions/championship/MeisterDrucken.h"
#include "competitions/championship/SuchBox.h"
#include "competitions/pistol/PistolenGesamt.h"
#include "competitions/pistol/PistolenListen.h"
#include "competitions/pistol/PistolenMannschaftListen.h"
#include "competitions/pistol/PistolenRundenliste.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/mainwindow/Main.h"
#include "core/printing/printhelper.h"
#include "core/widgets/DBControls.h"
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

TfrmFramePistolenDrucken::TfrmFramePistolenDrucken(QWidget* parent)
    : TfrmFrameStandard(parent), event_(std::make_unique<TDataLink>()) {
    setObjectName(QStringLiteral("frmFramePistolenDrucken"));
    auto* main = new QVBoxLayout(this);
    auto* choice = new QFormLayout;
    ComboBoxPISTOLENBEWERB = new TDBSearchComboBox(this);
    ComboBoxPISTOLENBEWERB->setMinimumWidth(250);
    ComboBoxBEWERBE = new QComboBox(this);
    ComboBoxBEWERBE->setMinimumWidth(250);
    choice->addRow(QStringLiteral("Bewerb:"), ComboBoxPISTOLENBEWERB);
    choice->addRow(QStringLiteral("Runde:"), ComboBoxBEWERBE);
    main->addLayout(choice);

    auto* top = new QHBoxLayout;
    RadioGroupListe = new QGroupBox(QStringLiteral("Liste"), this);
    liste_ = new QButtonGroup(this);
    auto* items = new QVBoxLayout(RadioGroupListe);
    // A caption's position is the button's id in liste_, and RadioGroupListeClick, CheckItems and
    // Drucken test these numbers, so a new order here needs the same change there: 0 is
    // "Gesamtauswertung", 6 is "Mannschaftsliste".
    const char* const captions[] = {"Gesamtauswertung", "Klassenauswertung", "Mannschaftsauswertung",
                                    "Ehrenscheiben",    "Teilerwertung",     "Teilnehmerliste",
                                    "Mannschaftsliste"};
    for (int i = 0; i < 7; ++i) {
        RadioItems[i] = new QRadioButton(QString::fromUtf8(captions[i]), RadioGroupListe);
        liste_->addButton(RadioItems[i], i);
        items->addWidget(RadioItems[i]);
    }
    RadioItems[0]->setChecked(true);
    top->addWidget(RadioGroupListe);
    auto* options = new QFormLayout;
    ComboBoxKLASSE = new TDBSearchComboBox(this);
    ComboBoxKLASSE->setMinimumWidth(250);
    ComboBoxEHRENBEWERB = new TDBSearchComboBox(this);
    ComboBoxEHRENBEWERB->setMinimumWidth(250);
    ComboBoxTEILNEHMER_SORT = new QComboBox(this);
    ComboBoxTEILNEHMER_SORT->addItems({QStringLiteral("Schützennummer"), QStringLiteral("Name"),
                                       QStringLiteral("Klasse"), QStringLiteral("Verein"),
                                       QStringLiteral("Scheibennummer")});
    CheckBoxVorschau = new QCheckBox(QStringLiteral("Vorschau"), this);
    BitBtnDRUCKEN = new QPushButton(QStringLiteral("Drucken"), this);
    options->addRow(QStringLiteral("Klasse:"), ComboBoxKLASSE);
    options->addRow(QStringLiteral("Ehrenscheibe:"), ComboBoxEHRENBEWERB);
    options->addRow(QStringLiteral("Sortierung:"), ComboBoxTEILNEHMER_SORT);
    options->addRow(QString(), CheckBoxVorschau);
    options->addRow(QString(), BitBtnDRUCKEN);
    top->addLayout(options);
    top->addStretch();
    main->addLayout(top);
    ProgressBar = new QProgressBar(this);
    ProgressBar->hide();
    main->addWidget(ProgressBar);
    main->addStretch();

    // The entries read the ids when they are called, not now, as no query is open yet at this
    // point. Drucken goes through this table, so a replaced entry takes effect at the next print.
    Listen.Runde = [this](int art) { PistolenAuswertung(art); };
    Listen.Gesamt = [this](int art) { PistolenGesamt(art); };
    Listen.MannschaftRunde = [this] { pistol::Mannschaftsauswertung(mannschaftAuftrag()); };
    Listen.MannschaftGesamt = [this] { pistol::MannschaftGesamt(mannschaftAuftrag()); };
    Listen.Mannschaftsliste = [this] { pistol::Mannschaftsliste(mannschaftAuftrag()); };
    Listen.Ehrenscheiben = [this](int ehrenbewerbId) { EhrenscheibenAuswertung(bewerbId(), ehrenbewerbId); };
    Listen.Schleckerwertung = [] {};
    Listen.Teilnehmerliste = [](int sort) { PrintTeilnehmerliste(sort); };
    EnableMenu = [](bool enabled) {
        if (frmMain) frmMain->EnableMenu(enabled);
    };
    event_->OnDataChange = [this] { guarded([this] { RefreshKlassen(); }); };

    // idClicked comes only from a click by the user. A button checked in code does not send it,
    // which is why SetItemIndex calls the handler itself.
    connect(liste_, &QButtonGroup::idClicked, this, [this] { RadioGroupListeClick(); });
    connect(ComboBoxBEWERBE, &QComboBox::currentIndexChanged, this, [this] { CheckItems(); });
    connect(CheckBoxVorschau, &QCheckBox::clicked, this,
            [this] { guarded([this] { CheckBoxVorschauClick(); }); });
    connect(BitBtnDRUCKEN, &QPushButton::clicked, this, [this] { BitBtnDRUCKENClick(); });
}

// The queries are members and are freed before the QWidget base deletes the child widgets, so the
// combo boxes must let go of them here.
TfrmFramePistolenDrucken::~TfrmFramePistolenDrucken() {
    schliessen();
}

// The ids are those of the current rows; for a single round Drucken must have moved QUnterbewerb
// to it before. With "Alle Runden" the round id is that of whichever row is current.
pistol::MannschaftAuftrag TfrmFramePistolenDrucken::mannschaftAuftrag() const {
    pistol::MannschaftAuftrag a;
    a.bewerbId = bewerbId();
    a.pistolenbewerbId = QPistolenbewerb->FieldByName("PISTOLENBEWERB_ID").AsInteger();
    a.unterbewerbId = QUnterbewerb->FieldByName("UNTERBEWERB_ID").AsInteger();
    a.progress = ProgressBar;
    return a;
}

int TfrmFramePistolenDrucken::bewerbId() const {
    return DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
}

// Order matters: first the link and the combo boxes drop their sources, then the datasets are
// freed, so none of these widgets keeps a pointer to a deleted one. A second call finds empty
// pointers, on which reset does nothing.
void TfrmFramePistolenDrucken::schliessen() {
    event_->setDataSource(nullptr);
    ComboBoxPISTOLENBEWERB->setListSource(nullptr, {});
    ComboBoxKLASSE->setListSource(nullptr, {});
    ComboBoxEHRENBEWERB->setListSource(nullptr, {});
    QPistolenklassen.reset();
    QPistolenbewerb.reset();
    QUnterbewerb.reset();
    QEhrenbewerb.reset();
}

int TfrmFramePistolenDrucken::ItemIndex() const {
    return liste_->checkedId();
}

void TfrmFramePistolenDrucken::SetItemIndex(int index) {
    if (index >= 0 && index < 7) RadioItems[index]->setChecked(true);
    RadioGroupListeClick();
}

void TfrmFramePistolenDrucken::InitStatus(QStatusBar*) {
    {
        const QSignalBlocker block(CheckBoxVorschau);
        CheckBoxVorschau->setChecked(ZelvoConfig ? ZelvoConfig->GetVorschau() : true);
    }
    ComboBoxKLASSE->setEnabled(false);
    ComboBoxEHRENBEWERB->setEnabled(false);
    ComboBoxTEILNEHMER_SORT->setEnabled(false);
    klasse = 0;
    schliessen();
    data::Connection& c = DM1->IBODatabase;
    const QVariantMap b{{"B", bewerbId()}};
    QPistolenbewerb =
        data::Dataset::query(c,
                             "select bezeichnung, art, pistolenbewerb_id, bewerb_id from pistolenbewerb "
                             "where bewerb_id = :B order by bezeichnung",
                             b);
    QPistolenbewerb->Open();
    ComboBoxPISTOLENBEWERB->setListSource(QPistolenbewerb.get(), QStringLiteral("BEZEICHNUNG"));
    RefreshKlassen();
    event_->setDataSource(QPistolenbewerb.get());
    QUnterbewerb =
        data::Dataset::query(c,
                             "select unterbewerb_id, bezeichnung, datum_von, datum_bis from unterbewerb "
                             "where bewerb_id = :B order by unterbewerb_id",
                             b);
    QUnterbewerb->Open();
    QEhrenbewerb = data::Dataset::query(
        c, "select bezeichnung, ehrenbewerb_id from ehrenbewerb where bewerb_id = :B order by ehrenbewerb_id",
        b);
    QEhrenbewerb->Open();
    ComboBoxEHRENBEWERB->setListSource(QEhrenbewerb.get(), QStringLiteral("BEZEICHNUNG"));
    {
        // Clearing and filling would send currentIndexChanged and run CheckItems on the way; it is
        // called once at the end instead.
        const QSignalBlocker block(ComboBoxBEWERBE);
        ComboBoxBEWERBE->clear();
        // Entry 0 means all rounds, so an index above 0 is a single round: with three rounds the
        // box has entries 0 to 3, and entry 2 is the second round.
        ComboBoxBEWERBE->addItem(QStringLiteral("Alle Runden"));
        for (QUnterbewerb->First(); !QUnterbewerb->Eof(); QUnterbewerb->Next())
            ComboBoxBEWERBE->addItem(QUnterbewerb->FieldByName("BEZEICHNUNG").AsString());
        // The loop leaves the query behind its last row; back on the first, the id of a round can
        // be read again.
        QUnterbewerb->First();
        ComboBoxBEWERBE->setCurrentIndex(0);
    }
    RadioItems[4]->setEnabled(true);
    RadioItems[5]->setEnabled(true);
    CheckItems();
}

void TfrmFramePistolenDrucken::Exit() {
    schliessen();
}

void TfrmFramePistolenDrucken::RefreshKlassen() {
    if (!QPistolenbewerb) return;
    ComboBoxKLASSE->setListSource(nullptr, {});
    // Without an event the query still runs, with -1 as its event id, so that the combo box gets a
    // newly opened list in place of the old one.
    const int event = QPistolenbewerb->Active() && !QPistolenbewerb->IsEmpty()
                          ? QPistolenbewerb->FieldByName("PISTOLENBEWERB_ID").AsInteger()
                          : -1;
    QPistolenklassen = data::Dataset::query(
        DM1->IBODatabase,
        "select pk.pistolenklassen_id, k.bezeichnung as pistolenklassen_bezeichnung, k.bezeichnung, "
        "pk.schuss, "
        "pk.sortierung from pistolenklassen pk join klassen k on k.klassen_id = pk.klassen_id "
        "where pk.bewerb_id = :B and pk.pistolenbewerb_id = :P order by k.bezeichnung, pk.schuss",
        {{"B", bewerbId()}, {"P", event}});
    QPistolenklassen->Open();
    ComboBoxKLASSE->setListSource(QPistolenklassen.get(), QStringLiteral("BEZEICHNUNG"));
}

// Only the box that belongs to the checked list is open: the class for 1, the honour target for 3,
// the sort for 5. For the other items all three are locked.
void TfrmFramePistolenDrucken::RadioGroupListeClick() {
    const int i = ItemIndex();
    ComboBoxKLASSE->setEnabled(i == 1);
    ComboBoxEHRENBEWERB->setEnabled(i == 3);
    ComboBoxTEILNEHMER_SORT->setEnabled(i == 5);
}

// A team roster needs one round. Item 6 stays checked when "Alle Runden" is chosen afterwards, so
// Drucken tests the round again.
void TfrmFramePistolenDrucken::CheckItems() {
    RadioItems[6]->setEnabled(ComboBoxBEWERBE->currentIndex() > 0);
}

void TfrmFramePistolenDrucken::CheckBoxVorschauClick() {
    if (ZelvoConfig) ZelvoConfig->SetVorschau(CheckBoxVorschau->isChecked());
}

// The class comes from the current row of the class query, also for art 1, and is 0 when there is
// no class; it is kept in klasse as well.
void TfrmFramePistolenDrucken::PistolenAuswertung(int art) {
    const int index = pistol::GetBewerbIndex(QPistolenbewerb->FieldByName("ART").AsString());
    if (index < 0) return;
    klasse = QPistolenklassen && !QPistolenklassen->IsEmpty()
                 ? QPistolenklassen->FieldByName("PISTOLENKLASSEN_ID").AsInteger()
                 : 0;
    pistol::RundenAuftrag a;
    a.bewerbId = bewerbId();
    a.pistolenbewerbId = QPistolenbewerb->FieldByName("PISTOLENBEWERB_ID").AsInteger();
    a.unterbewerbId = QUnterbewerb->FieldByName("UNTERBEWERB_ID").AsInteger();
    a.art = art;
    a.klasse = klasse;
    a.progress = ProgressBar;
    pistol::RundenAuswertung(a, pistol::LayoutVon(index), QPistolenbewerb->FieldByName("ART").AsString());
}

// No round id is set, since this list runs over all rounds. A missing class is passed as -1 here,
// while the round list passes 0.
void TfrmFramePistolenDrucken::PistolenGesamt(int art) {
    pistol::RundenAuftrag a;
    a.bewerbId = bewerbId();
    a.pistolenbewerbId = QPistolenbewerb->FieldByName("PISTOLENBEWERB_ID").AsInteger();
    a.art = art;
    a.klasse = QPistolenklassen && !QPistolenklassen->IsEmpty()
                   ? QPistolenklassen->FieldByName("PISTOLENKLASSEN_ID").AsInteger()
                   : -1;
    a.progress = ProgressBar;
    pistol::RundenGesamt(a);
}

void TfrmFramePistolenDrucken::Drucken() {
    const bool runde = ComboBoxBEWERBE->currentIndex() > 0;
    // Rounds are found by name: of two of one name the first is taken.
    if (runde) QUnterbewerb->Locate(QStringLiteral("BEZEICHNUNG"), ComboBoxBEWERBE->currentText());
    // Without an event only the participant list is printed, as it takes nothing but the sort
    // order.
    if (!QPistolenbewerb || QPistolenbewerb->IsEmpty()) {
        if (ItemIndex() == 5) Listen.Teilnehmerliste(ComboBoxTEILNEHMER_SORT->currentIndex());
        return;
    }
    // The argument of the first two lists is the art, 1 for the overall and 2 for the class list:
    // item 1 with "Alle Runden" runs Listen.Gesamt(2), with a round chosen Listen.Runde(2).
    switch (ItemIndex()) {
    case 0:
        runde ? Listen.Runde(1) : Listen.Gesamt(1);
        break;
    case 1:
        runde ? Listen.Runde(2) : Listen.Gesamt(2);
        break;
    case 2:
        runde ? Listen.MannschaftRunde() : Listen.MannschaftGesamt();
        break;
    case 3:
        if (QEhrenbewerb && !QEhrenbewerb->IsEmpty())
            Listen.Ehrenscheiben(QEhrenbewerb->FieldByName("EHRENBEWERB_ID").AsInteger());
        break;
    case 4:
        Listen.Schleckerwertung();
        break;
    case 5:
        Listen.Teilnehmerliste(ComboBoxTEILNEHMER_SORT->currentIndex());
        break;
    case 6:
        if (runde) Listen.Mannschaftsliste();
        break;
    default:
        break;
    }
}

void TfrmFramePistolenDrucken::BitBtnDRUCKENClick() {
    auto sperren = [this](bool locked) {
        if (EnableMenu) EnableMenu(!locked);
        BitBtnDRUCKEN->setEnabled(!locked);
    };
    championship::DruckeGesperrt(sperren, [this] { Drucken(); });
    // The list routines are handed this bar; whatever state a list leaves it in, it is hidden and
    // back at 0 for the next run.
    ProgressBar->hide();
    ProgressBar->setValue(0);
}
