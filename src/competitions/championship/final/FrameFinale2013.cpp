/*
 * Lets the user run the 24-shot final of a class: choose the class, read shots from the machine,
 * correct them in two grids and have the ranks recomputed. InitStatus borrows the data module's
 * FINALE2013 table, and Exit gives it back with its former index and filter. In between, the
 * filter set by SetFilter decides which class the grids and the record counts refer to. A read
 * goes from Einlesen through Werten, which fills the global shot buffer, to Lesen, which stores
 * it. The storing and ranking write by SQL past the table, so pending edits are posted before and
 * the table is refreshed afterwards.
 */
#include "competitions/championship/final/FrameFinale2013.h"

#include "competitions/championship/final/Finale.h"
#include "competitions/championship/final/Finale2013.h"
#include "competitions/championship/final/Finale2013Steps.h"
#include "competitions/championship/Guarded.h"
#include "core/widgets/DBControls.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The table belongs to the data module and outlives this frame, so whatever is changed on it has
// to be undone in Exit.
data::Dataset& finale() { return DM1->TFinale2013; }

// Captions of the finalist columns; the shoot-off columns after 22 and 24
// shots keep their field names.
void spaltenTitel(data::Dataset& ds) {
    auto label = [&ds](const QString& field, const QString& title) {
        // A column the table does not have is passed over.
        if (data::Field* f = ds.FindField(field)) f->setDisplayLabel(title);
    };
    label(QStringLiteral("STANDNUMMER"), QStringLiteral("Stand"));
    label(QStringLiteral("ZUNAME"), QStringLiteral("Zuname"));
    label(QStringLiteral("VORNAME"), QStringLiteral("Vorname"));
    label(QStringLiteral("VEREIN"), QStringLiteral("Verein"));
    label(QStringLiteral("VORRUNDE"), QStringLiteral("Vorrunde"));
    label(QStringLiteral("TOTAL"), QStringLiteral("Total"));
    label(QStringLiteral("RANG"), QStringLiteral("Rang"));
    for (int n = 1; n <= 10; ++n) label(QStringLiteral("V_R%1").arg(n), QStringLiteral("VR %1").arg(n));
    // The stage shots are numbered anew from shot 11: V_R11 shows as "SO 1", V_R24 as "SO 14".
    for (int n = 11; n <= 24; ++n) label(QStringLiteral("V_R%1").arg(n), QStringLiteral("SO %1").arg(n - 10));
    for (int n = 12; n <= 20; n += 2) label(QStringLiteral("ST%1").arg(n), QStringLiteral("ST %1").arg(n));
}

// Each shoot-off column stands right behind the shot that ends its stage: V_R12, ST12, V_R13,
// V_R14, ST14 and so on up to ST24.
QStringList schussSpalten() {
    QStringList cols;
    for (int n = 1; n <= 24; ++n) {
        cols << QStringLiteral("V_R%1").arg(n);
        if (n >= 12 && n % 2 == 0) cols << QStringLiteral("ST%1").arg(n);
    }
    return cols;
}

// The destructor puts the cursor back even when the ranking throws.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Only builds and connects the widgets. No data is touched here; the grids stay empty until
// InitStatus binds them to the table.
TfrmFrameFinale2013::TfrmFrameFinale2013(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFrameFinale2013"));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    DBNavigatorFINALE = new TDBNavigator(this);
    DBNavigatorFINALE->setObjectName(QStringLiteral("DBNavigatorFINALE"));
    DBNavigatorFINALE->setVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                          TNavigateBtn::nbLast, TNavigateBtn::nbEdit, TNavigateBtn::nbPost,
                                          TNavigateBtn::nbCancel, TNavigateBtn::nbRefresh});
    top->addWidget(DBNavigatorFINALE);
    SpeedButtonPRINT = new QToolButton(this);
    SpeedButtonPRINT->setObjectName(QStringLiteral("SpeedButtonPRINT"));
    SpeedButtonPRINT->setToolTip(QStringLiteral("Ansicht drucken"));
    SpeedButtonPRINT->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    top->addWidget(SpeedButtonPRINT);
    top->addStretch();
    main->addLayout(top);

    auto* grids = new QSplitter(Qt::Horizontal, this);
    DBGridFINALE = new TDBGrid(grids);
    DBGridFINALE->setObjectName(QStringLiteral("DBGridFINALE"));
    DBGridFINALE->setMinimumWidth(570);
    DBGridFINALE2 = new TDBGrid(grids);
    DBGridFINALE2->setObjectName(QStringLiteral("DBGridFINALE2"));
    grids->addWidget(DBGridFINALE);
    grids->addWidget(DBGridFINALE2);
    grids->setStretchFactor(0, 0);
    grids->setStretchFactor(1, 1);
    main->addWidget(grids, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Klasse:"), this));
    JvDBSearchComboBoxTURNIERKLASSEN = new QComboBox(this);
    JvDBSearchComboBoxTURNIERKLASSEN->setObjectName(QStringLiteral("JvDBSearchComboBoxTURNIERKLASSEN"));
    JvDBSearchComboBoxTURNIERKLASSEN->setMinimumWidth(250);
    bottom->addWidget(JvDBSearchComboBoxTURNIERKLASSEN);
    ButtonEINLESEN = new QPushButton(QStringLiteral("Einlesen"), this);
    ButtonEINLESEN->setObjectName(QStringLiteral("ButtonEINLESEN"));
    bottom->addWidget(ButtonEINLESEN);
    ButtonBERECHNEN = new QPushButton(QStringLiteral("Berechnen"), this);
    ButtonBERECHNEN->setObjectName(QStringLiteral("ButtonBERECHNEN"));
    bottom->addWidget(ButtonBERECHNEN);
    LabelSTEP = new QLabel(this);
    LabelSTEP->setObjectName(QStringLiteral("LabelSTEP"));
    QFont bold = LabelSTEP->font();
    bold.setBold(true);
    LabelSTEP->setFont(bold);
    LabelSTEP->setMinimumWidth(120);
    bottom->addWidget(LabelSTEP);
    bottom->addStretch();
    main->addLayout(bottom);

    DBNavigatorFINALE->OnClick = [this](TNavigateBtn b) {
        if (b == TNavigateBtn::nbEdit) DBGridFINALE->setFocus();
    };
    // This signal also fires when code changes the box, which is why InitStatus and Exit block it
    // while they fill or clear the list.
    connect(JvDBSearchComboBoxTURNIERKLASSEN, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { klasseGewaehlt(); }); });
    connect(ButtonEINLESEN, &QPushButton::clicked, this, [this] { guarded([this] { ButtonEINLESENClick(); }); });
    connect(ButtonBERECHNEN, &QPushButton::clicked, this, [this] { guarded([this] { ButtonBERECHNENClick(); }); });
    connect(SpeedButtonPRINT, &QToolButton::clicked, this, [this] { guarded([this] { FinaleDrucken(); }); });
}

// The table lives on after the frame, so the grids and the navigator are detached here as well, in
// case Exit did not run.
TfrmFrameFinale2013::~TfrmFrameFinale2013() {
    DBGridFINALE->setDataSource(nullptr);
    DBGridFINALE2->setDataSource(nullptr);
    DBNavigatorFINALE->setDataSource(nullptr);
}

// Follows the current row of TBewerb, so the id changes when that table moves to another
// competition.
int TfrmFrameFinale2013::bewerbId() const { return DM1->TBewerb.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger(); }

// Returns 0 while no class list is loaded or the list is empty.
int TfrmFrameFinale2013::klassenId() const {
    return klassen_ && klassen_->Active() && !klassen_->IsEmpty()
               ? klassen_->FieldByName(QStringLiteral("TURNIERKLASSEN_ID")).AsInteger()
               : 0;
}

// Without a class the defaults of FinaleKlasse stay, such as a series size of 10.
FinaleKlasse TfrmFrameFinale2013::klasse() const {
    FinaleKlasse k;
    if (!klassen_ || klassen_->IsEmpty()) return k;
    k.bezeichnung = klassen_->FieldByName(QStringLiteral("KLASSEN_BEZEICHNUNG")).AsString();
    k.scheibentypId = klassen_->FieldByName(QStringLiteral("SCHEIBEN_TYPE_ID")).AsInteger();
    k.band = klassen_->FieldByName(QStringLiteral("BAND")).AsInteger();
    k.serienGroesse = klassen_->FieldByName(QStringLiteral("SERIENGROESSE")).AsInteger();
    return k;
}

void TfrmFrameFinale2013::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameStandard::InitStatus(StatusBar);
    data::Dataset& f = finale();
    // The old settings are saved only on the first entry. A second call without Exit would
    // otherwise save the frame's own index and filter as the ones to restore.
    if (!active_) {
        old_index = f.IndexFieldNames();
        oldFilter_ = f.Filter();
        oldFilterParams_ = f.FilterParams();
        oldFiltered_ = f.Filtered();
        active_ = true;
    }
    if (!f.Active()) f.Open();
    // Sorting by stand number shows the finalists in the order in which Lesen deals out the shots.
    f.setIndexFieldNames(QStringLiteral("BEWERB_ID;TURNIERKLASSEN_ID;STANDNUMMER"));
    spaltenTitel(f);
    DBGridFINALE->setDataSource(&f);
    DBGridFINALE->setColumns({QStringLiteral("STANDNUMMER"), QStringLiteral("ZUNAME"), QStringLiteral("VORNAME"),
                              QStringLiteral("VEREIN"), QStringLiteral("VORRUNDE"), QStringLiteral("TOTAL"),
                              QStringLiteral("RANG")});
    DBGridFINALE->setReadOnly(false);
    // Both sums are overwritten from the shots by each CalcRang, so typing them would be
    // pointless. RANG is rewritten as well, so a typed rank lasts only until the next ranking.
    DBGridFINALE->setReadOnlyColumns({QStringLiteral("VORRUNDE"), QStringLiteral("TOTAL")});
    const int breite[] = {45, 110, 90, 110, 65, 65, 45};
    for (int c = 0; c < 7; ++c) DBGridFINALE->setColumnWidth(c, breite[c]);
    QStringList stand;
    for (int n = 1; n <= 8; ++n) stand << QString::number(n);
    DBGridFINALE->setPickList(QStringLiteral("STANDNUMMER"), stand);
    DBGridFINALE2->setDataSource(&f);
    DBGridFINALE2->setColumns(schussSpalten());
    DBGridFINALE2->setReadOnly(false);
    for (int c = 0; c < DBGridFINALE2->model()->columnCount(); ++c) DBGridFINALE2->setColumnWidth(c, 48);
    DBNavigatorFINALE->setDataSource(&f);

    klassen_ = FinaleKlassen(*DM1, bewerbId());
    {
        // Unblocked, filling the box would call klasseGewaehlt, which moves the cursor of klassen_
        // while this loop is walking it.
        const QSignalBlocker block(JvDBSearchComboBoxTURNIERKLASSEN);
        JvDBSearchComboBoxTURNIERKLASSEN->clear();
        for (klassen_->First(); !klassen_->Eof(); klassen_->Next())
            JvDBSearchComboBoxTURNIERKLASSEN->addItem(
                klassen_->FieldByName(QStringLiteral("KLASSEN_BEZEICHNUNG")).AsString());
        klassen_->First();
        JvDBSearchComboBoxTURNIERKLASSEN->setCurrentIndex(klassen_->IsEmpty() ? -1 : 0);
    }
    if (klassen_->IsEmpty())
        platform::showError(
            TranslateString(QString::fromUtf8("Bei diesem Bewerb wurden noch keine Klassen für das Finale definiert!")));
    // The blocked signal has not set the filter for the first class, so it is done by hand.
    // Without classes the id is 0.
    SetFilter(klassenId());
    // Step 0 has an empty caption; the label stays blank until the first Einlesen.
    ShowStep(0);
}

// Participant edits are posted even if the frame was never entered. The order matters for the
// rest: the open edit is posted first, while its row is still in the filter, then the widgets let
// go, and only then do index and filter change back.
void TfrmFrameFinale2013::Exit() {
    PostPending(&DM1->TTeilnehmer);
    if (!active_) return;
    data::Dataset& f = finale();
    PostPending(&f);
    DBGridFINALE->setDataSource(nullptr);
    DBGridFINALE2->setDataSource(nullptr);
    DBNavigatorFINALE->setDataSource(nullptr);
    {
        const QSignalBlocker block(JvDBSearchComboBoxTURNIERKLASSEN);
        JvDBSearchComboBoxTURNIERKLASSEN->clear();
    }
    klassen_.reset();
    f.setIndexFieldNames(old_index);
    // The table goes back to the competition's filter it came with.
    f.setFilter(oldFilter_, oldFilterParams_);
    f.setFiltered(oldFiltered_);
    active_ = false;
}

void TfrmFrameFinale2013::klasseGewaehlt() {
    if (!klassen_ || klassen_->IsEmpty()) return;
    const int index = JvDBSearchComboBoxTURNIERKLASSEN->currentIndex();
    if (index < 0) return;
    // The box was filled in the order of klassen_, so its index, which counts from 0, maps to the
    // record number, which counts from 1.
    klassen_->setRecNo(index + 1);
    SetFilter(klassenId());
}

// A pending edit is posted first, because the new filter may hide the row being edited.
void TfrmFrameFinale2013::SetFilter(int turnierklassenId) {
    data::Dataset& f = finale();
    PostPending(&f);
    f.setFilter(QStringLiteral("TURNIERKLASSEN_ID = :TURNIERKLASSEN_ID AND BEWERB_ID = :BEWERB_ID"),
                {{QStringLiteral("TURNIERKLASSEN_ID"), turnierklassenId}, {QStringLiteral("BEWERB_ID"), bewerbId()}});
    f.First();
}

// The record count is that of the filtered table, so this relies on SetFilter having been called
// for the same class.
bool TfrmFrameFinale2013::StandNummernOK() {
    return finale2013::StandNummernOK(DM1->IBODatabase, bewerbId(), klassenId(), finale().RecordCount());
}

int TfrmFrameFinale2013::CalculateStep() { return finale2013::CalculateStep(DM1->IBODatabase, bewerbId(), klassenId()); }

// Uses the filtered row count as the number of finalists, like StandNummernOK.
int TfrmFrameFinale2013::CalcSchuetzen(int step) { return finale2013::CalcSchuetzen(finale().RecordCount(), step); }

void TfrmFrameFinale2013::ShowStep(int step) {
    // The captions are shown as they stand, never translated.
    LabelSTEP->setText(finale2013::StepCaption(step));
    // Lets the label repaint before the read-out starts.
    QCoreApplication::processEvents();
}

// Posts the open edit first, since the checks query the database and not the grid. Each call reads
// exactly one step, and which one follows from the stored shots.
void TfrmFrameFinale2013::Einlesen() {
    PostPending(&finale());
    if (!StandNummernOK()) {
        platform::showInformation(TranslateString(QStringLiteral("Die Standnummern wurden noch nicht zugeteilt!")));
        return;
    }
    const int step = CalculateStep();
    ShowStep(step);
    const int shotsEach = finale2013::ShotsEach(step);
    const int shooters = CalcSchuetzen(step);
    // Step 17 has 0 shooters and ends here. So does a class with fewer than two finalists,
    // whatever its step.
    if (shooters < 2 || shotsEach == 0) {
        platform::showInformation(TranslateString(QStringLiteral("Das Finale wurde beendet!")));
        return;
    }
    Werten(shotsEach, shooters, step);
    // A read-out with a ring sum of 0 counts as not read, which fits CalculateStep: it would not
    // see a stage of zeros as fired either. In step 1 with 8 finalists the sum runs over 5 * 8 =
    // 40 shots.
    if (finale2013::ReadOutRings(schuesse, shotsEach * shooters) > 0) {
        Lesen(shotsEach, shooters, step);
        CalcRang(step);
    } else {
        // Nothing read, nothing stored: no later dialog may log it as a machine read.
        VonMaschine = false;
    }
}

// Marks the buffer as a machine read, which makes Lesen write the shot log. The flag has to be
// cleared again on each path that follows, stored or not.
void TfrmFrameFinale2013::Werten(int shotsEach, int shooters, int /*step*/) {
    VonMaschine = true;
    // A stale buffer must not pass for this read-out when the reader stops early.
    FinaleReaderLesen(this, shotsEach * shooters);
}

// On failure the flag is dropped and the table refreshed before the error passes on, but the
// buffer is left as it is. Only a stored read-out resets it, so that the same shots are not taken
// twice.
void TfrmFrameFinale2013::Lesen(int shotsEach, int shooters, int step) {
    try {
        finale2013::Lesen(*DM1, bewerbId(), klasse(), klassenId(), shotsEach, shooters, step, schuesse, VonMaschine);
    } catch (...) {
        VonMaschine = false;
        finale().Refresh();
        throw;
    }
    VonMaschine = false;
    InitSchussDaten(schuesse);
    finale().Refresh();
}

// Typed shots are posted first so that the SQL sums include them. The inner block ends the wait
// cursor before events are processed again.
void TfrmFrameFinale2013::CalcRang(int step) {
    QCoreApplication::processEvents();
    {
        WaitCursor wait;
        PostPending(&finale());
        finale2013::CalcRang(DM1->IBODatabase, bewerbId(), klassenId(), step);
        finale().Refresh();
    }
    QCoreApplication::processEvents();
}

// Ranks are brought up to date first, so that the printout does not show those from before a
// correction.
void TfrmFrameFinale2013::FinaleDrucken() {
    CalcRang(CalculateStep());
    PrintFinale(bewerbId(), klassenId());
}

// Einlesen ranks by the step just read; this ranks again by the step that follows from the new
// shots, as its shoot-off column may differ. After step 3, for instance, step 5 brings in ST12. It
// also runs when Einlesen stopped early. The label keeps the step that was read.
void TfrmFrameFinale2013::ButtonEINLESENClick() {
    Einlesen();
    CalcRang(CalculateStep());
}

// Needed after typing shots into the grid, since VORRUNDE, TOTAL and RANG change only through
// CalcRang.
void TfrmFrameFinale2013::ButtonBERECHNENClick() { CalcRang(CalculateStep()); }
