/*
 * Builds the festival print page and turns the chosen list into one call of the routine that
 * prints it. The constructor creates the widgets and fills the Liste callbacks. InitStatus must
 * run before printing, since it loads the choices from DM1's TBewerb and TUnterbewerb and from two
 * queries the page owns, klassen_ and ehren_. The current row of the shared TUnterbewerb decides
 * which classes RefreshKlassen offers. Drucken collects the choices, runs the matching callback
 * under the lock and then makes the earlier sub-competition current again. Exit releases the
 * queries.
 */
#include "competitions/festival/FrameFestDrucken.h"

#include "competitions/championship/Guarded.h"
#include "competitions/championship/MeisterDrucken.h"
#include "competitions/championship/SuchBox.h"
#include "competitions/festival/FestGesamt.h"
#include "competitions/festival/FestListen.h"
#include "competitions/festival/FestMannschaftswertung.h"
#include "competitions/festival/FestPreise.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/mainwindow/Main.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The position in this table is the button id, so the order must match Item, and there must be one
// caption for each entry of RadioItems. The captions are read with fromLatin1, so an umlaut typed
// in a UTF-8 source would come out garbled here.
const char* const kListen[] = {"Gesamtauswertung",
                               "Klassenauswertung",
                               "Mannschaftsauswertung",
                               "Mannschaftsauswertung (Teilnehmer)",
                               "Mannschaftsauswertung (Serien)",
                               "Ehrenscheiben",
                               "Leistungsabzeichen",
                               "Munitionsverkaufe",
                               "Serienverkaufe",
                               "Teilnehmerliste",
                               "Preisauswertung"};
// These values are the button ids set in the constructor. The three Mannschaft values must stay
// consecutive, because Drucken calculates the team list type from their distance to Mannschaft.
enum Item {
    Gesamt = 0,
    Klasse = 1,
    Mannschaft = 2,
    MannschaftTeilnehmer = 3,
    MannschaftSerien = 4,
    Ehren = 5,
    Abzeichen = 6,
    MunitionItem = 7,
    SerienItem = 8,
    Teilnehmer = 9,
    Preise = 10
};

// Reads an id from the current row and falls back to none for a null, closed or empty dataset, so
// callers need no check of their own.
int currentId(data::Dataset* ds, const char* field, int none) {
    return ds && ds->Active() && !ds->IsEmpty() ? ds->FieldByName(QString::fromLatin1(field)).AsInteger()
                                                : none;
}

} // namespace

// No data is read here. The lambdas use DM1 only when they run, so the page can be built before a
// competition is open, and InitStatus loads the contents.
TfrmFrameFestDrucken::TfrmFrameFestDrucken(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFrameFestDrucken"));
    // Looks up frmMain on each call instead of capturing it, so without a main window the call
    // does nothing.
    EnableMenu = [](bool enabled) {
        if (frmMain) frmMain->EnableMenu(enabled);
    };
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    LabelBewerb = new QLabel(QStringLiteral("Bewerb:"), this);
    LabelBewerb->setObjectName(QStringLiteral("LabelBewerb"));
    JvDBSearchComboBoxUNTERBEWERB = new TDBSearchComboBox(this);
    JvDBSearchComboBoxUNTERBEWERB->setObjectName(QStringLiteral("JvDBSearchComboBoxUNTERBEWERB"));
    JvDBSearchComboBoxUNTERBEWERB->setMinimumWidth(300);
    top->addWidget(LabelBewerb);
    top->addWidget(JvDBSearchComboBoxUNTERBEWERB);
    top->addStretch();
    main->addLayout(top);

    auto* body = new QHBoxLayout;
    RadioGroupListe = new QGroupBox(QStringLiteral("Liste"), this);
    RadioGroupListe->setObjectName(QStringLiteral("RadioGroupListe"));
    auto* items = new QVBoxLayout(RadioGroupListe);
    liste_ = new QButtonGroup(this);
    // The loop index serves as button id, caption index and array index at once, which is why
    // ItemIndex can return checkedId unchanged.
    for (int i = 0; i < int(RadioItems.size()); ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(kListen[i]), RadioGroupListe);
        r->setObjectName(QStringLiteral("RadioGroupListe%1").arg(i));
        liste_->addButton(r, i);
        items->addWidget(r);
        RadioItems[size_t(i)] = r;
    }
    // Checking a button from code does not emit idClicked, so the enabling rules are not applied
    // yet; InitStatus does that through SetItemIndex.
    RadioItems[0]->setChecked(true);
    body->addWidget(RadioGroupListe, 0, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    auto* choices = new QFormLayout;
    CheckBoxKLASSEN = new QCheckBox(QStringLiteral("Klassen gruppieren"), this);
    CheckBoxKLASSEN->setObjectName(QStringLiteral("CheckBoxKLASSEN"));
    CheckBoxKLASSEN->setChecked(true);
    choices->addRow(CheckBoxKLASSEN);
    // Captures choices by reference and adds a row at each call, so the order of the calls is the
    // order on the page.
    auto box = [&](const char* name, const char* label) {
        auto* b = new TDBSearchComboBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(300);
        choices->addRow(QString::fromUtf8(label), b);
        return b;
    };
    JvDBSearchComboBoxKLASSEN = box("JvDBSearchComboBoxKLASSEN", "Klasse");
    JvDBSearchComboBoxEHRENBEWERB = box("JvDBSearchComboBoxEHRENBEWERB", "Ehrenscheibe");
    auto date = [&](const char* name, const char* label) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        choices->addRow(QString::fromUtf8(label), d);
        return d;
    };
    JvDateEditVON = date("JvDateEditVON", "Von");
    JvDateEditBIS = date("JvDateEditBIS", "Bis");
    ComboBoxTEILNEHMER_SORT = new QComboBox(this);
    ComboBoxTEILNEHMER_SORT->setObjectName(QStringLiteral("ComboBoxTEILNEHMER_SORT"));
    ComboBoxTEILNEHMER_SORT->addItems(
        {QString::fromUtf8("Schützennummer"), QStringLiteral("Name"), QStringLiteral("Verein")});
    choices->addRow(QStringLiteral("Sortierung"), ComboBoxTEILNEHMER_SORT);
    right->addLayout(choices);
    CheckBoxVorschau = new QCheckBox(QStringLiteral("Vorschau"), this);
    CheckBoxVorschau->setObjectName(QStringLiteral("CheckBoxVorschau"));
    right->addWidget(CheckBoxVorschau);
    ButtonDRUCKEN = new QPushButton(QStringLiteral("Drucken"), this);
    ButtonDRUCKEN->setObjectName(QStringLiteral("ButtonDRUCKEN"));
    right->addWidget(ButtonDRUCKEN, 0, Qt::AlignLeft);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->hide();
    right->addWidget(ProgressBar);
    right->addStretch();
    body->addLayout(right, 1);
    main->addLayout(body, 1);

    auto status = [this](const QString& text) { SetStatus(text); };
    // The class id is passed for both kinds of list, with 0 when there is no class row; art tells
    // the evaluation whether it is the overall list (1) or the class list (2).
    Liste.gesamt = [this, status](int art) {
        festgesamt::Lauf l;
        l.art = art;
        l.klassenId = currentId(klassen_.get(), "KLASSEN_ID", 0);
        l.gruppiert = CheckBoxKLASSEN->isChecked();
        l.progress = ProgressBar;
        l.status = status;
        festgesamt::GesamtAuswertung(*DM1, l);
    };
    Liste.mannschaft = [this, status](int typ) {
        festmannschaftswertung::Lauf l;
        l.typ = typ;
        l.progress = ProgressBar;
        l.status = status;
        festmannschaftswertung::Mannschaftswertung(*DM1, l);
    };
    // The competition id is read when the list is printed, not when the callback is made, so the
    // callback follows a change of competition.
    Liste.ehrenscheiben = [this](int ehrenbewerbId) {
        EhrenscheibenAuswertung(bewerbId(), ehrenbewerbId, ProgressBar, Statusbar);
    };
    Liste.abzeichen = [](const QDate& von, const QDate& bis) { Leistungsabzeichen(von, bis); };
    Liste.munition = [](const QDate& von, const QDate& bis) { ::Munition(von, bis); };
    Liste.serien = [](const QDate& von, const QDate& bis) { festlisten::Serien(von, bis); };
    Liste.teilnehmer = [](int sort) { PrintTeilnehmerliste(sort); };
    Liste.preise = [this] { Preisauswertung(bewerbId()); };

    connect(liste_, &QButtonGroup::idClicked, this, [this] { guarded([this] { RadioGroupListeClick(); }); });
    // Uses clicked, not toggled, so that the setChecked calls in InitStatus and Drucken do not
    // write the setting back to the configuration.
    connect(CheckBoxVorschau, &QCheckBox::clicked, this,
            [this] { guarded([this] { CheckBoxVorschauClick(); }); });
    connect(ButtonDRUCKEN, &QPushButton::clicked, this, [this] { guarded([this] { Drucken(); }); });
    // activated comes only from a choice by the user. InitStatus therefore calls RefreshKlassen
    // itself after filling the box.
    connect(JvDBSearchComboBoxUNTERBEWERB, &QComboBox::activated, this,
            [this] { guarded([this] { RefreshKlassen(); }); });
}

// The members are destroyed before the QWidget base deletes its child widgets. Without this call
// the search boxes would for a moment still point at deleted datasets.
TfrmFrameFestDrucken::~TfrmFrameFestDrucken() {
    closeChoices();
}

int TfrmFrameFestDrucken::bewerbId() const {
    return DM1->TBewerb.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger();
}

// Gives -1 when no button is checked; Drucken then ends in its default branch and prints nothing.
int TfrmFrameFestDrucken::ItemIndex() const {
    return liste_->checkedId();
}

// An index outside 0 to 10 is ignored and the old choice stays. The click handler is called by
// hand because setChecked does not emit idClicked.
void TfrmFrameFestDrucken::SetItemIndex(int index) {
    if (index < 0 || index >= int(RadioItems.size())) return;
    RadioItems[size_t(index)]->setChecked(true);
    RadioGroupListeClick();
}

void TfrmFrameFestDrucken::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameStandard::InitStatus(StatusBar);
    SetItemIndex(Gesamt);
    ComboBoxTEILNEHMER_SORT->setCurrentIndex(0);
    // Must come before ehren_ is replaced: on a second showing the assignment would otherwise
    // delete the dataset the box still lists.
    closeChoices();
    ehren_ = data::Dataset::query(DM1->IBODatabase, championship::DruckEhrenbewerbeSQL(),
                                  {{QStringLiteral("BEWERB_ID"), bewerbId()}});
    ehren_->Open();
    JvDBSearchComboBoxEHRENBEWERB->setListSource(ehren_.get(), QStringLiteral("BEZEICHNUNG"));
    JvDBSearchComboBoxKLASSEN->setEnabled(false);
    JvDBSearchComboBoxEHRENBEWERB->setEnabled(false);
    CheckBoxVorschau->setChecked(ZelvoConfig->GetVorschau());
    CheckBoxKLASSEN->setChecked(true);
    ProgressBar->hide();
    data::Dataset& b = DM1->TBewerb;
    // The date range starts as the whole duration of the competition; the user can narrow it for
    // the lists that use dates.
    JvDateEditVON->setDate(b.FieldByName(QStringLiteral("DATUM_VON")).AsDate());
    JvDateEditBIS->setDate(b.FieldByName(QStringLiteral("DATUM_BIS")).AsDate());
    data::Dataset& u = DM1->TUnterbewerb;
    if (!u.Active()) u.Open();
    // Puts the shared table on its first row before RefreshKlassen reads the current one, so box
    // and classes start from the same sub-competition.
    u.First();
    JvDBSearchComboBoxUNTERBEWERB->setListSource(&u, QStringLiteral("BEZEICHNUNG"));
    RefreshKlassen();
}

// The boxes let go of their datasets first, then the datasets are deleted; the other order would
// leave the boxes with dangling pointers. Repeated calls do no harm, as resetting an empty pointer
// does nothing.
void TfrmFrameFestDrucken::closeChoices() {
    JvDBSearchComboBoxKLASSEN->setListSource(nullptr, {});
    JvDBSearchComboBoxEHRENBEWERB->setListSource(nullptr, {});
    klassen_.reset();
    ehren_.reset();
}

// TUnterbewerb belongs to DM1, so it is only detached from the box and stays open, while the
// page's own queries are deleted.
void TfrmFrameFestDrucken::Exit() {
    TfrmFrameStandard::Exit();
    JvDBSearchComboBoxUNTERBEWERB->setListSource(nullptr, {});
    closeChoices();
}

// Rebuilds the class query for the current sub-competition. The ids are bound as fixed values, so
// the query does not follow a later change of row and must be made again each time. Without a
// current sub-competition both ids are 0.
void TfrmFrameFestDrucken::RefreshKlassen() {
    JvDBSearchComboBoxKLASSEN->setListSource(nullptr, {});
    klassen_.reset();
    data::Dataset& u = DM1->TUnterbewerb;
    const bool da = u.Active() && !u.IsEmpty();
    klassen_ = data::Dataset::query(
        DM1->IBODatabase,
        QStringLiteral(
            "select k.KLASSEN_ID, k.BEZEICHNUNG, fk.SORTIERUNG from festklassen fk join klassen k on "
            "k.klassen_id = fk.klassen_id where fk.bewerb_id = :BEWERB_ID and fk.unterbewerb_id = "
            ":UNTERBEWERB_ID order by k.BEZEICHNUNG"),
        {{QStringLiteral("BEWERB_ID"), da ? u.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger() : 0},
         {QStringLiteral("UNTERBEWERB_ID"),
          da ? u.FieldByName(QStringLiteral("UNTERBEWERB_ID")).AsInteger() : 0}});
    klassen_->Open();
    JvDBSearchComboBoxKLASSEN->setListSource(klassen_.get(), QStringLiteral("BEZEICHNUNG"));
}

// Derives the enabled state of the choices from the list number. With item 6, for example, both
// dates are enabled while the class box, the target box and the grouping box are disabled.
void TfrmFrameFestDrucken::RadioGroupListeClick() {
    const int item = ItemIndex();
    JvDBSearchComboBoxKLASSEN->setEnabled(item == Klasse);
    JvDBSearchComboBoxEHRENBEWERB->setEnabled(item == Ehren);
    CheckBoxKLASSEN->setEnabled(item == Gesamt || item == Klasse);
    const bool datum = item == Abzeichen || item == MunitionItem || item == SerienItem;
    JvDateEditVON->setEnabled(datum);
    JvDateEditBIS->setEnabled(datum);
    ComboBoxTEILNEHMER_SORT->setEnabled(true);
}

void TfrmFrameFestDrucken::CheckBoxVorschauClick() {
    ZelvoConfig->SetVorschau(CheckBoxVorschau->isChecked());
}

// The choices are read before the lock, and the list itself runs inside DruckeGesperrt. What
// follows the guard happens only when that returns true.
void TfrmFrameFestDrucken::Drucken() {
    data::Dataset& u = DM1->TUnterbewerb;
    // Remembered up front because a list may move the current row of the shared table; 0 stands
    // for no row.
    const int unterbewerbId =
        u.Active() && !u.IsEmpty() ? u.FieldByName(QStringLiteral("UNTERBEWERB_ID")).AsInteger() : 0;
    const int item = ItemIndex();
    const QDate von = JvDateEditVON->date(), bis = JvDateEditBIS->date();
    // Captures the local variables by reference, so it may only run while Drucken is still on the
    // stack.
    auto liste = [&] {
        switch (item) {
        case Gesamt:
        case Klasse:
            if (Liste.gesamt) Liste.gesamt(item == Gesamt ? 1 : 2);
            break;
        case Mannschaft:
        case MannschaftTeilnehmer:
        case MannschaftSerien:
            // Turns the list number into the team type: 2 gives 1, 3 gives 2 and 4 gives 3.
            if (Liste.mannschaft) Liste.mannschaft(item - Mannschaft + 1);
            break;
        case Ehren:
            if (Liste.ehrenscheiben) Liste.ehrenscheiben(currentId(ehren_.get(), "EHRENBEWERB_ID", 0));
            break;
        case Abzeichen:
            if (Liste.abzeichen) Liste.abzeichen(von, bis);
            break;
        case MunitionItem:
            if (Liste.munition) Liste.munition(von, bis);
            break;
        case SerienItem:
            if (Liste.serien) Liste.serien(von, bis);
            break;
        case Teilnehmer: {
            // Maps the box position to the sort number the list expects. Position 2, \"Verein\",
            // becomes 3, and no selection (-1) falls back to 0.
            static const int kSort[] = {0, 1, 3};
            const int i = ComboBoxTEILNEHMER_SORT->currentIndex();
            if (Liste.teilnehmer) Liste.teilnehmer(i >= 0 && i < 3 ? kSort[i] : 0);
            break;
        }
        case Preise:
            if (Liste.preise) Liste.preise();
            break;
        default:
            break;
        }
    };
    // Called with true to lock and false to release. EnableMenu takes the opposite sense, hence
    // the negation.
    auto sperren = [this](bool locked) {
        if (EnableMenu) EnableMenu(!locked);
        ButtonDRUCKEN->setEnabled(!locked);
    };
    // On false the function leaves at once, so the sub-competition is not restored and the
    // progress bar is not hidden here.
    if (!championship::DruckeGesperrt(sperren, liste)) return;
    DM1->LocateUnterbewerb(bewerbId(), unterbewerbId);
    CheckBoxVorschau->setChecked(ZelvoConfig->GetVorschau());
    ProgressBar->hide();
}
