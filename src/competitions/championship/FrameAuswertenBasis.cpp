#include "competitions/championship/FrameAuswertenBasis.h"

#include "competitions/championship/Guarded.h"
#include "competitions/championship/SuchBox.h"
#include "competitions/championship/TeilnehmerFinden.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"
#include "data/Field.h"

#include <QEvent>
#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kListe =
    "select ZUNAME, VORNAME, KLASSE, TEILNEHMER_ID, SCHUETZEN_NR, SCHEIBE_VON, VEREIN_BEZEICHNUNG, "
    "cast(ZUNAME || ' ' || VORNAME as varchar(41)) as NAME "
    "from TEILNEHMER_V1 where BEWERB_ID = :BEWERB_ID order by ZUNAME, VORNAME";

const struct {
    const char* field;
    const char* title;
} kSpalten[] = {{"SCHUETZEN_NR", "S.Nr."}, {"ZUNAME", "Zuname"},          {"VORNAME", "Vorname"},
                {"KLASSE", "Klasse"},      {"VEREIN_BEZEICHNUNG", "Verein"}, {"SCHEIBE_VON", "Scheibe"}};

bool isEnter(const QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TfrmFrameAuswertenBasis::TfrmFrameAuswertenBasis(QWidget* parent)
    : TfrmFrameStandard(parent), link_(std::make_unique<TDataLink>()) {
    auto* main = new QVBoxLayout(this);
    GroupBoxAUSWERTEN = new QGroupBox(QStringLiteral("Auswerten"), this);
    GroupBoxAUSWERTEN->setObjectName(QStringLiteral("GroupBoxAUSWERTEN"));
    auto* group = new QVBoxLayout(GroupBoxAUSWERTEN);
    auto* row = Zeile = new QHBoxLayout;
    auto number = [&](const char* name, const char* caption) {
        auto* label = new QLabel(QString::fromUtf8(caption), GroupBoxAUSWERTEN);
        auto* e = new TNumEdit(GroupBoxAUSWERTEN);
        e->setObjectName(QString::fromLatin1(name));
        e->setNumbersOnly(true);
        e->setFixedWidth(80);
        label->setBuddy(e);
        row->addWidget(label);
        row->addWidget(e);
        return e;
    };
    EditSCHUETZEN_NR = number("EditSCHUETZEN_NR", "Schützen Nr.");
    EditSCHEIBEN_NUMMER = number("EditSCHEIBEN_NUMMER", "Scheiben Nr.");
    row->addWidget(new QLabel(QStringLiteral("Name"), GroupBoxAUSWERTEN));
    JvDBSearchComboBoxZUNAME = new TDBSearchComboBox(GroupBoxAUSWERTEN);
    JvDBSearchComboBoxZUNAME->setObjectName(QStringLiteral("JvDBSearchComboBoxZUNAME"));
    JvDBSearchComboBoxZUNAME->setSearchable(true);
    JvDBSearchComboBoxZUNAME->setMinimumWidth(260);
    row->addWidget(JvDBSearchComboBoxZUNAME, 1);
    main->addWidget(GroupBoxAUSWERTEN);

    Buttons = new QHBoxLayout;
    BitBtnAUSWERTEN = new QPushButton(QStringLiteral("Serien auswerten"), GroupBoxAUSWERTEN);
    BitBtnAUSWERTEN->setObjectName(QStringLiteral("BitBtnAUSWERTEN"));
    BitBtnAUSWERTEN->setToolTip(QStringLiteral("Serien auswerten"));
    BitBtnAUSWERTEN->setDefault(true);
    Buttons->addWidget(BitBtnAUSWERTEN);
    // The buttons get a row of their own: beside the numbers and the name
    // they would not fit at the main window's smallest width.
    Auswahl = new QHBoxLayout;
    group->addLayout(Auswahl);
    group->addLayout(row);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addLayout(Buttons);
    buttonRow->addStretch(1);
    group->addLayout(buttonRow);

    DBGridTEILNEHMER = new TDBGrid(this);
    DBGridTEILNEHMER->setObjectName(QStringLiteral("DBGridTEILNEHMER"));
    DBGridTEILNEHMER->setReadOnly(true);
    DBGridTEILNEHMER->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridTEILNEHMER->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridTEILNEHMER->OnDblClick = [this] { guarded([this] { DBGridTEILNEHMERDblClick(); }); };
    main->addWidget(DBGridTEILNEHMER, 1);

    link_->OnDataChange = [this] { dsTeilnehmerDataChange(); };
    connect(BitBtnAUSWERTEN, &QPushButton::clicked, this, [this] { guarded([this] { BitBtnAUSWERTENClick(); }); });
    EditSCHUETZEN_NR->installEventFilter(this);
}

TfrmFrameAuswertenBasis::~TfrmFrameAuswertenBasis() {
    DBGridTEILNEHMER->setDataSource(nullptr);
    JvDBSearchComboBoxZUNAME->setListSource(nullptr, {});
    link_->setDataSource(nullptr);
}

int TfrmFrameAuswertenBasis::bewerbId() const {
    return DM1->TBewerb.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger();
}

std::unique_ptr<data::Dataset> TfrmFrameAuswertenBasis::ListeOeffnen() {
    return data::Dataset::query(DM1->IBODatabase, QString::fromLatin1(kListe),
                                {{QStringLiteral("BEWERB_ID"), bewerbId()}});
}

QList<data::Dataset*> TfrmFrameAuswertenBasis::ErgebnisTabellen() {
    return {&DM1->TTeilnehmer, &DM1->TDurchgang, &DM1->TTurnierklassen};
}

bool TfrmFrameAuswertenBasis::Suchen() {
    return SucheTeilnehmer(*DM1, bewerbId(), EditSCHUETZEN_NR->text(), EditSCHEIBEN_NUMMER->text());
}

void TfrmFrameAuswertenBasis::ListeNeuLaden() {
    DBGridTEILNEHMER->setDataSource(nullptr);
    JvDBSearchComboBoxZUNAME->setListSource(nullptr, {});
    link_->setDataSource(nullptr);
    teilnehmer_ = ListeOeffnen();
    teilnehmer_->Open();
    for (const auto& s : kSpalten)
        teilnehmer_->FieldByName(QString::fromLatin1(s.field)).setDisplayLabel(QString::fromUtf8(s.title));
    QStringList cols;
    for (const auto& s : kSpalten) cols << QString::fromLatin1(s.field);
    DBGridTEILNEHMER->setDataSource(teilnehmer_.get());
    DBGridTEILNEHMER->setColumns(cols);
    // The class names differ only at their end ("Männer <discipline> 10").
    DBGridTEILNEHMER->resizeColumnsToContents();
    JvDBSearchComboBoxZUNAME->setListSource(teilnehmer_.get(), QStringLiteral("NAME"));
    link_->setDataSource(teilnehmer_.get());
    // Without a first row the list gives no number; what the edits still
    // hold belongs to the competition shown before.
    if (teilnehmer_->IsEmpty()) {
        EditSCHUETZEN_NR->clear();
        EditSCHEIBEN_NUMMER->clear();
    }
}

void TfrmFrameAuswertenBasis::InitStatus(QStatusBar*) {
    ListeNeuLaden();
    for (data::Dataset* d : ErgebnisTabellen()) {
        if (d->Active())
            d->Refresh();
        else
            d->Open();
    }
    EditSCHUETZEN_NR->setFocus();
    // The number shown is the list's first row: typing replaces it, also when
    // the edit had the focus already and the list's text undid its selection.
    EditSCHUETZEN_NR->selectAll();
}

void TfrmFrameAuswertenBasis::Exit() {
    DBGridTEILNEHMER->setDataSource(nullptr);
    JvDBSearchComboBoxZUNAME->setListSource(nullptr, {});
    link_->setDataSource(nullptr);
    if (teilnehmer_) teilnehmer_->Close();
}

void TfrmFrameAuswertenBasis::dsTeilnehmerDataChange() {
    if (suche || !teilnehmer_ || !teilnehmer_->Active() || teilnehmer_->IsEmpty()) return;
    EditSCHUETZEN_NR->setText(teilnehmer_->FieldByName(QStringLiteral("SCHUETZEN_NR")).AsString());
}

void TfrmFrameAuswertenBasis::EditSCHUETZEN_NRExit() {
    if (!teilnehmer_ || !teilnehmer_->Active() || teilnehmer_->IsEmpty()) return;
    // The first row with the typed number, else the last row (where a walk
    // from the first row ends); one move, so the grid follows once.
    const QString typed = EditSCHUETZEN_NR->text();
    const int nr = teilnehmer_->FieldNames().indexOf(QStringLiteral("SCHUETZEN_NR"));
    int row = teilnehmer_->RecordCount() - 1;
    for (int r = 0; r < teilnehmer_->RecordCount(); ++r) {
        if (teilnehmer_->valueAt(r, nr).toString() == typed) {
            row = r;
            break;
        }
    }
    suche = true;
    try {
        teilnehmer_->setRecNo(row + 1);
    } catch (...) {
        suche = false;
        throw;
    }
    suche = false;
}

void TfrmFrameAuswertenBasis::BitBtnAUSWERTENClick() {
    // Enter in the number edit leaves it no more than the dialog does: the
    // list and the name box go to the typed shooter as when the edit is left.
    if (QApplication::focusWidget() == EditSCHUETZEN_NR) EditSCHUETZEN_NRExit();
    if (Suchen()) ErgebnisDialog();
    // Back from the dialog or the message, the next number typed replaces
    // this one (the window coming back does not always select it).
    EditSCHUETZEN_NR->selectAll();
}

void TfrmFrameAuswertenBasis::EhrenUndAnlagen() {
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), GroupBoxAUSWERTEN);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        Buttons->addWidget(b);
        return b;
    };
    BitBtnEHRENSCHEIBEN = button("BitBtnEHRENSCHEIBEN", "Ehrenscheiben auswerten");
    BitBtnELEKTRONISCHE = button("BitBtnELEKTRONISCHE", "Elektronische Anlagen");
    connect(BitBtnEHRENSCHEIBEN, &QPushButton::clicked, this,
            [this] { guarded([this] { BitBtnEHRENSCHEIBENClick(); }); });
    connect(BitBtnELEKTRONISCHE, &QPushButton::clicked, this,
            [this] { guarded([this] { BitBtnELEKTRONISCHEClick(); }); });
}

void TfrmFrameAuswertenBasis::BitBtnEHRENSCHEIBENClick() {
    const QString nr = EditSCHUETZEN_NR->text().trimmed();
    bool ok = false;
    const int n = nr.toInt(&ok);
    if (ok && DM1->LocateTeilnehmerSchuetzen_Nr(bewerbId(), n))
        Call_EhrenscheibenEinlesen(this, bewerbId(),
                                   DM1->TTeilnehmer.FieldByName(QStringLiteral("TEILNEHMER_ID")).AsInteger());
    else
        TeilnehmerNichtGefunden();
    EditSCHUETZEN_NR->setFocus();
}

void TfrmFrameAuswertenBasis::BitBtnELEKTRONISCHEClick() {
    Call_ElektronischeAnlagen();
}

void TfrmFrameAuswertenBasis::DBGridTEILNEHMERDblClick() {
    BitBtnAUSWERTEN->click();
}

bool TfrmFrameAuswertenBasis::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the edit for another control of the window (not a window
    // change, such as the result dialog opening over the frame).
    if (watched == EditSCHUETZEN_NR && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded([this] { EditSCHUETZEN_NRExit(); });
    }
    return TfrmFrameStandard::eventFilter(watched, event);
}

void TfrmFrameAuswertenBasis::keyPressEvent(QKeyEvent* e) {
    // Enter that no control took runs the default button, as in a dialog.
    if (isEnter(e) && BitBtnAUSWERTEN->isEnabled()) {
        BitBtnAUSWERTEN->click();
        return;
    }
    TfrmFrameStandard::keyPressEvent(e);
}
