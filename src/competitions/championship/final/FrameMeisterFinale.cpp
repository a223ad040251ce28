/*
 * Keeps two result sets in step: the final classes in klassen_, whose current row is the one
 * picked in the combo box, and the finalists of that class in teilnehmer_, which the grid shows.
 * InitStatus loads the classes and picks the first. Reading a shot, typing a value, setting a mark
 * and running the shoot-off dialog write through functions declared outside this class, after
 * which reopen queries the finalists afresh. InitStatus has to run before the other actions, and
 * Exit releases both sets and restores the order of TFinale.
 */
#include "competitions/championship/final/FrameMeisterFinale.h"

#include "competitions/championship/final/Finale.h"
#include "competitions/championship/final/Stechen.h"
#include "competitions/championship/Guarded.h"
#include "core/widgets/DBControls.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/datamodule/TranslateString.h"
#include "core/widgets/TranslateForm.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "platform/Messages.h"
#include "report/Report.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Also used by the shoot-off dialog, which works out the shot number from the grid column. With
// stechen set, four columns stand before ST1, so adding or moving one there means changing the
// column arithmetic in TfrmStechen::DBGridSTECHENDblClick too.
void FinalistenSpalten(TDBGrid* grid, data::Dataset& ds, bool stechen) {
    auto label = [&ds](const char* field, const char* title, const char* mask = nullptr) {
        // A field the query does not deliver is skipped, and a null title or mask leaves that
        // property as it was. GESAMT in the ranked list uses this to get a number format but keep
        // its label.
        if (data::Field* f = ds.FindField(QString::fromLatin1(field))) {
            if (title) f->setDisplayLabel(QString::fromUtf8(title));
            if (mask) f->setDisplayFormat(QString::fromLatin1(mask));
        }
    };
    QStringList cols;
    if (stechen) {
        cols << "ZUNAME" << "VORNAME" << "VEREIN" << "GESAMT";
        for (int n = 1; n <= 10; ++n) cols << QStringLiteral("ST%1").arg(n);
        label("GESAMT", "TOTAL", "##0.0");
    } else {
        cols << "RANG" << "ZUNAME" << "VORNAME" << "VEREIN" << "SUMME60";
        for (int n = 1; n <= 10; ++n) cols << QStringLiteral("R%1").arg(n);
        cols << "FINAL_SUMME" << "GESAMT" << "RANG_NEU" << "IST_STECHEN";
        label("RANG", "RA.");
        label("SUMME60", "VK", "##0.0");
        label("FINAL_SUMME", "FIN.S", "##0.0");
        label("GESAMT", nullptr, "##0.0");
        label("RANG_NEU", "RN.");
        label("IST_STECHEN", "ST");
    }
    grid->setDataSource(&ds);
    grid->setColumns(cols);
}

TfrmFrameMeisterFinale::TfrmFrameMeisterFinale(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFrameMeisterFinale"));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Klasse:"), this));
    JvDBSearchComboBoxTURNIERKLASSEN = new QComboBox(this);
    JvDBSearchComboBoxTURNIERKLASSEN->setObjectName(QStringLiteral("JvDBSearchComboBoxTURNIERKLASSEN"));
    JvDBSearchComboBoxTURNIERKLASSEN->setMinimumWidth(250);
    top->addWidget(JvDBSearchComboBoxTURNIERKLASSEN);
    top->addWidget(new QLabel(QString::fromUtf8("Schuß:"), this));
    for (int n = 1; n <= 10; ++n) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("SpeedButtonS%1").arg(n));
        b->setText(QString::number(n));
        // The handler holds its own copy of n, because the loop variable no longer exists when the
        // button is clicked.
        connect(b, &QToolButton::clicked, this, [this, n] { guarded([&] { Werten(n); }); });
        // The array has eleven places so that the shot number is the index; place 0 stays null.
        SpeedButtonS[size_t(n)] = b;
        top->addWidget(b);
    }
    top->addStretch();
    main->addLayout(top);
    // The tools on a row of their own: beside the class box and the ten shot
    // buttons they would be squeezed until their captions are cut off.
    auto* tools = new QHBoxLayout;
    auto tool = [&](const char* name, const char* text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(text));
        tools->addWidget(b);
        return b;
    };
    SpeedButton3 = tool("SpeedButton3", "Handeingabe");
    SpeedButton2 = tool("SpeedButton2", "Stechen setzen");
    SpeedButton4 = tool("SpeedButton4", "Stechen löschen");
    SpeedButtonREFRESH = tool("SpeedButtonREFRESH", "Daten aktualisieren");
    SpeedButton1 = tool("SpeedButton1", "Ansicht drucken");
    ButtonSTECHEN = new QPushButton(QStringLiteral("Stechen"), this);
    ButtonSTECHEN->setObjectName(QStringLiteral("ButtonSTECHEN"));
    tools->addWidget(ButtonSTECHEN);
    tools->addStretch();
    main->addLayout(tools);
    DBGridFINALE = new TDBGrid(this);
    DBGridFINALE->setObjectName(QStringLiteral("DBGridFINALE"));
    DBGridFINALE->setReadOnly(true);
    DBGridFINALE->OnDblClick = [this] { guarded([this] { DBGridFINALEDblClick(); }); };
    // Enter gets a copy of the double-click handler, so this line must come after the one that
    // sets it.
    DBGridFINALE->OnEnterKey = DBGridFINALE->OnDblClick;
    main->addWidget(DBGridFINALE);

    // The activated signal comes only from a choice by the user. Setting the index in code does
    // not send it, which is why InitStatus calls SetTurnierklasse itself.
    connect(JvDBSearchComboBoxTURNIERKLASSEN, &QComboBox::activated, this,
            [this] { guarded([this] { SetTurnierklasse(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { guarded([this] { DBGridFINALEDblClick(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { guarded([this] { SetStechen(true); }); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { guarded([this] { SetStechen(false); }); });
    connect(SpeedButtonREFRESH, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButtonREFRESHClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(ButtonSTECHEN, &QPushButton::clicked, this, [this] { guarded([this] { ButtonSTECHENClick(); }); });
}

// The grid is a child widget and is deleted by the base class after the members are gone, so it
// must let go of teilnehmer_ before that set is destroyed.
TfrmFrameMeisterFinale::~TfrmFrameMeisterFinale() { DBGridFINALE->setDataSource(nullptr); }

int TfrmFrameMeisterFinale::bewerbId() const { return DM1->TBewerb.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger(); }

// Gives 0 when the class list is not loaded, not open or empty.
int TfrmFrameMeisterFinale::klassenId() const {
    return klassen_ && klassen_->Active() && !klassen_->IsEmpty()
               ? klassen_->FieldByName(QStringLiteral("TURNIERKLASSEN_ID")).AsInteger()
               : 0;
}

void TfrmFrameMeisterFinale::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameStandard::InitStatus(StatusBar);
    // The order is saved before it is replaced. Exit should come before the next InitStatus,
    // otherwise the order saved here would be the frame's own.
    old_index = DM1->TFinale.IndexFieldNames();
    DM1->TFinale.setIndexFieldNames(QStringLiteral("BEWERB_ID;TEILNEHMER_ID"));
    DBGridFINALE->setDataSource(nullptr);
    teilnehmer_.reset();
    JvDBSearchComboBoxTURNIERKLASSEN->clear();
    klassen_ = FinaleKlassen(*DM1, bewerbId());
    if (klassen_->IsEmpty()) {
        platform::showError(
            TranslateString(QString::fromUtf8("Bei diesem Bewerb wurden noch keine Klassen für das Finale definiert!")));
        // The combo box is empty and teilnehmer_ is null from here on; class change, refresh, shot
        // reading, marks and typed values test for this and do nothing.
        return;
    }
    // The entries are added in query order and none is skipped, since SetTurnierklasse finds the
    // record by the entry's position.
    for (klassen_->First(); !klassen_->Eof(); klassen_->Next())
        JvDBSearchComboBoxTURNIERKLASSEN->addItem(klassen_->FieldByName(QStringLiteral("KLASSEN_BEZEICHNUNG")).AsString());
    klassen_->First();
    JvDBSearchComboBoxTURNIERKLASSEN->setCurrentIndex(0);
    // Must be set before SetTurnierklasse, because reopen passes typ_ to the finalists query.
    typ_ = FinaleTyp(DM1->TBewerb.FieldByName(QStringLiteral("BEW_ART_ID")).AsInteger());
    SetTurnierklasse();
}

void TfrmFrameMeisterFinale::SetTurnierklasse() {
    if (!klassen_ || klassen_->IsEmpty()) return;
    // Record numbers start at 1 and combo positions at 0: the third entry has index 2 and selects
    // record 3.
    klassen_->setRecNo(JvDBSearchComboBoxTURNIERKLASSEN->currentIndex() + 1);
    reopen();
}

// Replaces the finalists with a new query. The grid is detached first, because the assignment
// destroys the set it was showing. A teilnehmerId above 0 puts the cursor back on that
// participant; the default 0 leaves it where the new query starts.
void TfrmFrameMeisterFinale::reopen(int teilnehmerId) {
    DBGridFINALE->setDataSource(nullptr);
    teilnehmer_ = Finalisten(*DM1, bewerbId(), klassenId(), typ_, false);
    FinalistenSpalten(DBGridFINALE, *teilnehmer_, false);
    if (teilnehmerId > 0) teilnehmer_->Locate(QStringLiteral("TEILNEHMER_ID"), teilnehmerId);
}

// A participant row still being edited or inserted is posted before the frame is left.
void TfrmFrameMeisterFinale::Exit() {
    data::Dataset& t = DM1->TTeilnehmer;
    if (t.State() == data::DatasetState::Edit || t.State() == data::DatasetState::Insert) {
        try {
            t.Post();
        } catch (const std::exception&) {
            // A row that cannot be posted is discarded, so the failure does not keep the frame
            // from being left.
            t.Cancel();
        }
    }
    DBGridFINALE->setDataSource(nullptr);
    teilnehmer_.reset();
    klassen_.reset();
    DM1->TFinale.setIndexFieldNames(old_index);
}

// The order matters: the overwrite check comes before the scoring machine is read, so a refusal
// leaves the stored shots alone, and the finalists are reloaded only after Lesen has stored the
// new ones. Shot 3, for example, is checked and stored as column R3.
void TfrmFrameMeisterFinale::Werten(int n) {
    if (!teilnehmer_) return;
    VonMaschine = true;
    if (!FinalschussUeberschreiben(*DM1, bewerbId(), klassenId(), QStringLiteral("R%1").arg(n))) return;
    FinaleReaderLesen(this);
    Lesen(n);
    reopen();
}

// Takes the class data from the current row of klassen_ and the shooters from teilnehmer_. Both
// must be open; Werten tests teilnehmer_ before it calls this.
void TfrmFrameMeisterFinale::Lesen(int n) {
    FinaleKlasse klasse;
    klasse.bezeichnung = klassen_->FieldByName(QStringLiteral("KLASSEN_BEZEICHNUNG")).AsString();
    klasse.scheibentypId = klassen_->FieldByName(QStringLiteral("SCHEIBEN_TYPE_ID")).AsInteger();
    klasse.band = klassen_->FieldByName(QStringLiteral("BAND")).AsInteger();
    klasse.serienGroesse = klassen_->FieldByName(QStringLiteral("SERIENGROESSE")).AsInteger();
    LeseFinalschuss(*DM1, *teilnehmer_, n, schuesse, VonMaschine, klasse);
    // The flag counts for one reading only, so a later direct call of Lesen does not pass as a
    // machine reading.
    VonMaschine = false;
    InitSchussDaten(schuesse);
}

// The participant's id is read before the list is rebuilt, so that the cursor can return to the
// same row. The global function of the same name needs its :: because the member hides it.
void TfrmFrameMeisterFinale::SetStechen(bool on) {
    if (!teilnehmer_ || teilnehmer_->IsEmpty()) return;
    const int id = teilnehmer_->FieldByName(QStringLiteral("TEILNEHMER_ID")).AsInteger();
    ::SetStechen(*DM1, bewerbId(), id, on);
    reopen(id);
}

// Takes the shot from the column of the current cell. A column without a field, or one that
// FinalSchussSpalte turns down, ends the call without a prompt.
void TfrmFrameMeisterFinale::DBGridFINALEDblClick() {
    if (!teilnehmer_ || teilnehmer_->IsEmpty()) return;
    data::Field* f = DBGridFINALE->columnField(DBGridFINALE->currentIndex().column());
    if (!f || !FinalSchussSpalte(f->FieldName(), false)) return;
    double value = 0;
    if (!FinalwertEingeben(f->FieldName(), f->DisplayText(), value)) return;
    // Id and column name are copied here because f belongs to teilnehmer_ and is invalid once that
    // set is released below.
    const int id = teilnehmer_->FieldByName(QStringLiteral("TEILNEHMER_ID")).AsInteger();
    const QString spalte = f->FieldName();
    DBGridFINALE->setDataSource(nullptr);
    teilnehmer_.reset();
    SpeichereFinalwert(*DM1, bewerbId(), id, spalte, value);
    // The typed value is committed before the ranks are worked out, and the list is reopened last
    // so that it shows the new ranks.
    DM1->Commit();
    CalcRang(*DM1, bewerbId(), klassenId());
    reopen(id);
}

// The dialog saves the order of TFinale that this frame has set and puts it back on closing, so
// the frame finds its own order again. The shoot-off shots have changed no ranks yet, which is why
// a full refresh follows.
void TfrmFrameMeisterFinale::ButtonSTECHENClick() {
    TfrmStechen dlg(this);
    TranslateForm(&dlg);
    dlg.ShowModalParam(bewerbId(), klassenId());
    SpeedButtonREFRESHClick();
}

// Ranks first and queries afterwards; the other way round the grid would show the old ranks.
void TfrmFrameMeisterFinale::SpeedButtonREFRESHClick() {
    if (!klassen_ || klassen_->IsEmpty()) return;
    CalcRang(*DM1, bewerbId(), klassenId());
    reopen();
}

void TfrmFrameMeisterFinale::SpeedButton1Click() {
    // The main window's picture on one page.
    report::Report r(QStringLiteral("Finale"));
    r.setOrientation(QPageLayout::Landscape);
    // One band as high as the page body holds the whole picture, which is scaled to fit without
    // distortion.
    auto& band = r.addBand(report::BandType::Detail, r.bodyRect().height());
    band.addImage({0, 0, r.bodyWidth(), r.bodyRect().height()}, window()->grab().toImage())
        .setScaling(report::ImageElement::Scaling::KeepAspect);
    // Without a configuration object the preview argument is true.
    r.run(ZelvoConfig ? ZelvoConfig->GetVorschau() : true, this);
}
