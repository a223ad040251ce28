/*
 * Shows the marked finalists of one class and stores their shoot-off shots. ShowModalParam sets
 * the competition and the class, and the show event then leads to FormShow, which sets the order
 * of TFinale and loads the list. Shots come from the reader through Werten and Lesen or are typed
 * into the grid, and each way ends in reopen. Closing passes through done, which releases the list
 * and gives TFinale its former order back.
 */
#include "competitions/championship/final/Stechen.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/final/Finale.h"
#include "competitions/championship/Guarded.h"
#include "core/widgets/DBControls.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "platform/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using dmsteps::editing;

} // namespace

TfrmStechen::TfrmStechen(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmStechen"));
    setWindowTitle(QStringLiteral("Stechen"));
    auto* main = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    SpeedButtonREFRESH = new QToolButton(this);
    SpeedButtonREFRESH->setObjectName(QStringLiteral("SpeedButtonREFRESH"));
    SpeedButtonREFRESH->setText(QStringLiteral("Daten aktualisieren"));
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("Auswertung"));
    tools->addWidget(SpeedButtonREFRESH);
    tools->addWidget(SpeedButton3);
    tools->addWidget(new QLabel(QStringLiteral("Klasse:"), this));
    DBTextKLASSEN_BEZEICHNUNG = new QLabel(this);
    DBTextKLASSEN_BEZEICHNUNG->setObjectName(QStringLiteral("DBTextKLASSEN_BEZEICHNUNG"));
    tools->addWidget(DBTextKLASSEN_BEZEICHNUNG);
    tools->addStretch();
    main->addLayout(tools);
    auto* shots = new QHBoxLayout;
    shots->addWidget(new QLabel(QString::fromUtf8("Schuß:"), this));
    for (int n = 1; n <= 10; ++n) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("SpeedButtonS%1").arg(n));
        b->setText(QString::number(n));
        connect(b, &QToolButton::clicked, this, [this, n] { guarded([&] { Werten(n); }); });
        // Indexed by shot number, so place 0 stays null.
        SpeedButtonS[size_t(n)] = b;
        shots->addWidget(b);
    }
    shots->addStretch();
    ButtonCLOSE = new QPushButton(QString::fromUtf8("Schließen"), this);
    ButtonCLOSE->setObjectName(QStringLiteral("ButtonCLOSE"));
    shots->addWidget(ButtonCLOSE);
    main->addLayout(shots);
    DBGridSTECHEN = new TDBGrid(this);
    DBGridSTECHEN->setObjectName(QStringLiteral("DBGridSTECHEN"));
    DBGridSTECHEN->setReadOnly(true);
    DBGridSTECHEN->OnDblClick = [this] { guarded([this] { DBGridSTECHENDblClick(); }); };
    DBGridSTECHEN->OnEnterKey = DBGridSTECHEN->OnDblClick;
    main->addWidget(DBGridSTECHEN);
    resize(900, 400);

    // QDialog::reject ends in done, as does closing the window, so the check made there applies to
    // both.
    connect(ButtonCLOSE, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButtonREFRESH, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButtonREFRESHClick(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { guarded([this] { DBGridSTECHENDblClick(); }); });
}

// Restores the order of TFinale only if done has not already done so, which indexSet_ tells. DM1
// is tested because the data module may be gone by then.
TfrmStechen::~TfrmStechen() {
    DBGridSTECHEN->setDataSource(nullptr);
    if (indexSet_ && DM1) DM1->TFinale.setIndexFieldNames(old_index);
}

// Both ids must be set before exec, because FormShow runs inside it and queries with them.
void TfrmStechen::ShowModalParam(int bewerbId, int turnierklassenId) {
    bewerb_id = bewerbId;
    turnierklassen_id = turnierklassenId;
    exec();
}

void TfrmStechen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not reload the list.
    if (!e->spontaneous()) guarded([this] { FormShow(); });
}

void TfrmStechen::FormShow() {
    // A second call while the dialog is open must not save the dialog's own order as the one to
    // restore.
    if (!indexSet_) {
        old_index = DM1->TFinale.IndexFieldNames();
        indexSet_ = true;
    }
    DM1->TFinale.setIndexFieldNames(QStringLiteral("BEWERB_ID;TEILNEHMER_ID"));
    DBTextKLASSEN_BEZEICHNUNG->setText(
        DM1->IBODatabase
            .selectValue("select klassen_bezeichnung from turnierklassen_v1 where bewerb_id = :B and "
                         "turnierklassen_id = :K and finale = 'T'",
                         {{"B", bewerb_id}, {"K", turnierklassen_id}})
            .toString());
    reopen();
}

// The last argument of Finalisten and of FinalistenSpalten is true here, for the shoot-off
// selection and its columns. The final type is read from the current row of TBewerb, not looked up
// by bewerb_id, so that row must be the same competition. The grid is detached before the old set
// is destroyed.
void TfrmStechen::reopen(int teilnehmerId) {
    DBGridSTECHEN->setDataSource(nullptr);
    teilnehmer_ = Finalisten(*DM1, bewerb_id, turnierklassen_id,
                             FinaleTyp(DM1->TBewerb.FieldByName(QStringLiteral("BEW_ART_ID")).AsInteger()), true);
    FinalistenSpalten(DBGridSTECHEN, *teilnehmer_, true);
    if (teilnehmerId > 0) teilnehmer_->Locate(QStringLiteral("TEILNEHMER_ID"), teilnehmerId);
}

void TfrmStechen::SpeedButtonREFRESHClick() { reopen(); }

// Button 2 checks and fills column ST2. If overwriting is refused, the reader is not started and
// nothing changes. Ranks are left to the frame that opened the dialog.
void TfrmStechen::Werten(int n) {
    if (!FinalschussUeberschreiben(*DM1, bewerb_id, turnierklassen_id, QStringLiteral("ST%1").arg(n))) return;
    FinaleReaderLesen(this);
    Lesen(n);
    reopen();
}

void TfrmStechen::Lesen(int n) {
    if (teilnehmer_) LeseStechschuss(*DM1, *teilnehmer_, n, schuesse);
}

void TfrmStechen::DBGridSTECHENDblClick() {
    if (!teilnehmer_ || teilnehmer_->IsEmpty()) return;
    // Grid columns 4 to 13 are the shoot-off shots.
    const int column = DBGridSTECHEN->currentIndex().column();
    // Columns 0 to 3 hold name, first name, club and total. With no current cell the column is -1,
    // which is turned down here as well.
    if (column < 4 || column > 13) return;
    // Column 4 gives ST1 and column 13 gives ST10.
    const QString spalte = QStringLiteral("ST%1").arg(column - 3);
    double value = 0;
    if (!FinalwertEingeben(spalte, teilnehmer_->FieldByName(spalte).DisplayText(), value)) return;
    // Read before teilnehmer_ is released; reopen needs the id to return to the same shooter.
    const int id = teilnehmer_->FieldByName(QStringLiteral("TEILNEHMER_ID")).AsInteger();
    DBGridSTECHEN->setDataSource(nullptr);
    teilnehmer_.reset();
    SpeichereFinalwert(*DM1, bewerb_id, id, spalte, value);
    reopen(id);
}

// Returning without calling QDialog::done keeps the dialog open and its exec running. Otherwise
// the grid is detached before its set is destroyed, and the order of TFinale is restored before
// control goes back to the caller.
void TfrmStechen::done(int r) {
    if (DM1 && editing(DM1->TTeilnehmer)) {
        platform::showInformation(TranslateString(QStringLiteral("Die Datenbank ist noch in Bearbeitung!")));
        return;
    }
    DBGridSTECHEN->setDataSource(nullptr);
    teilnehmer_.reset();
    if (indexSet_) {
        DM1->TFinale.setIndexFieldNames(old_index);
        // Cleared so that the destructor does not set the order a second time, and so that another
        // showing saves it anew.
        indexSet_ = false;
    }
    QDialog::done(r);
}
