#include "competitions/championship/ErgebnisDialog.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/Guarded.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Error.h"
#include "data/Field.h"
#include "report/Report.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>

#include <cmath>
#include <exception>

namespace {

using dmsteps::feld;

using dmsteps::editing;

// The form's data-aware controls on the table let go of it: they show
// nothing, and a key press reaches no row.
void loslassen(QWidget& form, data::Dataset& d) {
    for (QWidget* w : form.findChildren<QWidget*>()) {
        auto* bound = dynamic_cast<TDataBound*>(w);
        if (bound && bound->DataSource() == &d) bound->setDataSource(nullptr);
    }
}

void zeige(const std::exception_ptr& fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

} // namespace

data::Dataset& ErgebnisTabelle::dataset() const { return unterbewerbId > 0 ? DM1->TDurchgang2 : DM1->TDurchgang; }

QString ErgebnisTabelle::schluesselFelder() const {
    return unterbewerbId > 0 ? QStringLiteral("BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID")
                             : QStringLiteral("BEWERB_ID;TEILNEHMER_ID");
}

QVariantList ErgebnisTabelle::schluesselWerte() const {
    const int bewerbId = feld(DM1->TBewerb, "BEWERB_ID").AsInteger();
    const int teilnehmerId = feld(DM1->TTeilnehmer, "TEILNEHMER_ID").AsInteger();
    return unterbewerbId > 0 ? QVariantList{bewerbId, unterbewerbId, teilnehmerId}
                             : QVariantList{bewerbId, teilnehmerId};
}

bool ErgebnisTabelle::locate() const {
    return DM1->LocateErgebnis(dataset(), schluesselFelder(), schluesselWerte());
}

void ErgebnisTabelle::schluessel() const {
    data::Dataset& d = dataset();
    feld(d, "BEWERB_ID").SetAsInteger(feld(DM1->TBewerb, "BEWERB_ID").AsInteger());
    if (unterbewerbId > 0) feld(d, "UNTERBEWERB_ID").SetAsInteger(unterbewerbId);
    feld(d, "TEILNEHMER_ID").SetAsInteger(feld(DM1->TTeilnehmer, "TEILNEHMER_ID").AsInteger());
}

void ErgebnisTabelle::filter() const {
    (unterbewerbId > 0 ? DM1->Durchgang2Filter(unterbewerbId) : DM1->DurchgangFilter()).ApplyTo(dataset());
}

void ErgebnisTabelle::berechnen() const {
    if (unterbewerbId > 0) DM1->TDurchgang2CalcFields();
    else DM1->TDurchgangCalcFields();
}

QLineEdit* RingZehnerTaste(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return nullptr;
    auto* cell = qobject_cast<TDBEdit*>(watched);
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (!cell || !cell->property("tag").isValid() || text.size() != 1) return nullptr;
    QChar key = text.at(0);
    KeyZehner(cell, key);
    if (!key.isNull()) return nullptr;
    cell->selectAll();
    cell->insert(QStringLiteral("10"));
    return cell;
}

void ZeigeVereinUndMannschaft(QLabel* verein, QLabel* mannschaft) {
    data::Dataset& t = DM1->TTeilnehmer;
    const bool mitVerein = DM1->LocateVerein(feld(t, "VEREIN_ID").AsInteger());
    verein->setVisible(mitVerein);
    verein->setText(mitVerein ? feld(DM1->TVereine, "BEZEICHNUNG").AsString() : QString());
    const bool mitMannschaft =
        DM1->LocateMannschaft(feld(t, "BEWERB_ID").AsInteger(), feld(t, "MANNSCHAFT_ID").AsInteger());
    mannschaft->setVisible(mitMannschaft);
    mannschaft->setText(mitMannschaft ? feld(DM1->TMannschaft, "BEZEICHNUNG").AsString() : QString());
}

QString ErgebnisWessen() { return TeilnehmerWessen(DM1->TTeilnehmer); }

void ErgebnisZeileAnlegen(const std::function<void()>& loeschen, const ErgebnisTabelle& tabelle) {
    data::Dataset& d = tabelle.dataset();
    // Its messages name the participant, also before a dialog shows the row.
    const QString vorher = d.RowDescription();
    d.setRowDescription(ErgebnisWessen());
    Finally zurueck{[&] { d.setRowDescription(vorher); }};
    DM1->ErgebnisZeileAnlegen(d, tabelle.schluesselFelder(), tabelle.schluesselWerte(), [&] {
        tabelle.schluessel();
        loeschen();
    });
}

void ErgebnisZeileBearbeiten(const ErgebnisTabelle& tabelle) {
    data::Dataset& d = tabelle.dataset();
    if (!tabelle.locate()) throw ErgebnisNichtErreichbar(d.describeRow());
    if (!editing(d)) d.Edit();
}

void ErgebnisZeileVerwerfen(const ErgebnisTabelle& tabelle) {
    if (DM1 && editing(tabelle.dataset())) tabelle.dataset().Cancel();
}

bool ErgebnisLoeschenErlaubt(const ErgebnisTabelle& tabelle) {
    return std::round(feld(tabelle.dataset(), "SUMME60").AsFloat()) == 0 || DatenLoeschen();
}

QString ScheibenText() {
    data::Dataset& t = DM1->TTeilnehmer;
    return feld(t, "SCHEIBE_VON").AsString() + QStringLiteral(" - ") + feld(t, "SCHEIBE_BIS").AsString();
}

QString SchussblattName() {
    data::Dataset& t = DM1->TTeilnehmer;
    QString name = feld(t, "ZUNAME").AsString() + QStringLiteral(" ") + feld(t, "VORNAME").AsString();
    if (ZelvoConfig && ZelvoConfig->GetJahrgang()) {
        name += QStringLiteral(" ") + data::dateText(feld(t, "GEB_DATUM").AsDate(), QStringLiteral("yyyy"));
    }
    return name;
}

QString SchussblattMannschaft() {
    const int mannschaftId = feld(DM1->TTeilnehmer, "MANNSCHAFT_ID").AsInteger();
    if (mannschaftId > 0 && DM1->LocateMannschaft(feld(DM1->TBewerb, "BEWERB_ID").AsInteger(), mannschaftId))
        return feld(DM1->TMannschaft, "BEZEICHNUNG").AsString();
    return {};
}

void ErgebnisWache::operator()(const std::function<void()>& work) const {
    std::exception_ptr fehler;
    bool weg = false;
    try {
        work();
    } catch (const ErgebnisNichtErreichbar&) {
        fehler = std::current_exception();
        weg = true;
    } catch (const std::exception&) {
        fehler = std::current_exception();
    }
    // The row is found again before anything is shown: the message must
    // not stand over another participant's values.
    if (!weg && dialog.isVisible() && DM1 && !editing(zeile())) {
        try {
            bearbeiten();
        } catch (const ErgebnisNichtErreichbar&) {
            weg = true;
            if (!fehler) fehler = std::current_exception();
        } catch (const std::exception&) {
            if (!fehler) fehler = std::current_exception();
        }
    }
    if (weg) {
        if (DM1) loslassen(dialog, zeile());
        sperren();
    }
    if (fehler) zeige(fehler);
    // Also when this happens while the dialog is being shown.
    if (weg) QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
}

NurTeilnehmerDurchgang::NurTeilnehmerDurchgang(const ErgebnisTabelle& tabelle)
    : tabelle_(tabelle), filter_(tabelle.dataset().Filter()), params_(tabelle.dataset().FilterParams()),
      filtered_(tabelle.dataset().Filtered()) {
    tabelle_.filter();
}

NurTeilnehmerDurchgang::~NurTeilnehmerDurchgang() {
    // A destructor must not throw: a failure is shown, and the next opening
    // of a result positions the table again.
    try {
        data::Dataset& d = tabelle_.dataset();
        d.setFilter(filter_, params_);
        d.setFiltered(filtered_);
        ErgebnisZeileBearbeiten(tabelle_);
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

TErgebnisDialog::TErgebnisDialog(QWidget* owner)
    : QDialog(owner), wache_{*this, [this]() -> data::Dataset& { return Tabelle.dataset(); },
                             [this] { ErgebnisZeileBearbeiten(Tabelle); },
                             [this] { setButtonsEnabled(false); }} {}

TErgebnisDialog::~TErgebnisDialog() {
    if (DM1) Tabelle.dataset().setRowDescription({});
}

void TErgebnisDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous() || shown_) return;
    shown_ = true;
    sicher([this] { FormShow(); });
}

void TErgebnisDialog::sicher(const std::function<void()>& work) {
    wache_(work);
}

QToolButton* TErgebnisDialog::werkzeug(QBoxLayout* bar, const char* name, const char* hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setText(QString::fromUtf8(hint));
    bar->addWidget(b);
    return b;
}

QPushButton* TErgebnisDialog::knopf(QBoxLayout* bar, const char* name, const char* text, const char* hint) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromLatin1(name));
    if (hint) b->setToolTip(QString::fromUtf8(hint));
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
}

QStatusBar* TErgebnisDialog::statusZeile() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    return bar;
}

void TErgebnisDialog::beiKlick(QAbstractButton* sender, std::function<void()> handler) {
    // A tool button leaves the focus in the ring cell: what is typed there
    // is written before the button works on the row (a refused ring stops
    // it). Closing discards it instead.
    const bool schliessen = sender == BitBtnABBRECHEN;
    connect(sender, &QAbstractButton::clicked, this, [this, schliessen, handler = std::move(handler)] {
        sicher([&] {
            if (!schliessen) TDataLink::UpdateRecords(Tabelle.dataset());
            handler();
        });
    });
}

void TErgebnisDialog::ZeigeTeilnehmerUndZeile() {
    EditSCHNITT->clear();
    data::Dataset& t = DM1->TTeilnehmer;
    data::Dataset& d = Tabelle.dataset();
    ZeigeVereinUndMannschaft(DBTextVEREIN, DBTextMANNSCHAFT);
    LabelSCHUETZEN_NR->setText(feld(t, "SCHUETZEN_NR").AsString());
    LabelNAME->setText(feld(t, "ZUNAME").AsString() + QStringLiteral(" ") + feld(t, "VORNAME").AsString());
    LabelSCHEIBE->setText(ScheibenText());
    // Messages about the row (another station changed it) name the participant.
    d.setRowDescription(ErgebnisWessen());
    // The first opening stores a cleared row at once.
    ErgebnisZeileAnlegen([this] { Loeschen(); }, Tabelle);
    DM1->LocateTurnierklassen(feld(d, "BEWERB_ID").AsInteger(), feld(t, "TURNIERKLASSEN_ID").AsInteger());
    if (!editing(d)) d.Edit();
}

void TErgebnisDialog::BitBtnBERECHNENClick() { Berechnen(); }

void TErgebnisDialog::Speichern() {
    Berechnen();
    try {
        ZeilePosten();
        ErgebnisZeileBearbeiten(Tabelle);
    } catch (const data::DbError&) {
        // Another station's version is shown now: its average too.
        if (editing(Tabelle.dataset())) Berechnen();
        throw;
    }
    CheckHandeingabe();
}

void TErgebnisDialog::ZeilePosten() {
    data::Dataset& d = Tabelle.dataset();
    if (!editing(d)) return;
    // The row and what comes with it (a read-out's shot log) are stored in
    // one transaction: a station that dies or fails between the two leaves
    // neither, never a result without its shot log. The shot log goes
    // first, so that a failure of either finds the row still in edit with
    // the change pending; only a failed commit comes after the post.
    bool gepostet = false;
    try {
        DM1->RunInTransaction([&] {
            MitAenderungSpeichern();
            d.Post();
            gepostet = true;
        });
    } catch (...) {
        // A failure keeps the change pending, unless another station
        // changed or deleted the row (the post dropped the change) or the
        // commit failed (the rollback took the stored change back and the
        // row shows what is stored): what came with the change must not be
        // stored later with another row version (a read-out in the shot log
        // beside the other station's shots).
        if (gepostet || !d.Modified()) AenderungVerworfen();
        throw;
    }
    AenderungGespeichert();
}

void TErgebnisDialog::BitBtnSPEICHERNClick() { Speichern(); }

void TErgebnisDialog::BitBtnLoeschenClick() {
    Berechnen();
    if (ErgebnisLoeschenErlaubt(Tabelle)) {
        Loeschen();
        Speichern();
    }
    CheckHandeingabe();
}

void TErgebnisDialog::BitBtnABBRECHENClick() { reject(); }

void TErgebnisDialog::reject() {
    ErgebnisZeileVerwerfen(Tabelle);
    AenderungVerworfen();
    QDialog::reject();
}

void TErgebnisDialog::setButtonsEnabled(bool on) {
    for (QPushButton* b : {BitBtnBERECHNEN, BitBtnLoeschen, BitBtnSPEICHERN, BitBtnDRUCKEN, BitBtnABBRECHEN})
        b->setEnabled(on);
}

void TErgebnisDialog::SchussblattDrucken(QObject* sheet, report::Report& report,
                                         const std::function<void()>& fuellen) {
    TranslateReport(sheet->objectName(), report);
    setButtonsEnabled(false);
    Finally restore{[this] {
        sheet_ = nullptr;
        setButtonsEnabled(true);
    }};
    ZeilePosten();
    // The sheet reads the one result row; afterwards the table shows the
    // competition's rows again, as it did before, and edits this row.
    NurTeilnehmerDurchgang nurTeilnehmer(Tabelle);
    fuellen();
    sheet_ = sheet;
    report.run(ZelvoConfig ? ZelvoConfig->GetVorschau() : true, this);
}

void TErgebnisDialog::CheckHandeingabe() {
    data::Dataset& d = Tabelle.dataset();
    SpeedButtonSCHUSSPROTOKOLL->setEnabled(DM1->CheckSchussProtokoll(
        feld(d, "BEWERB_ID").AsInteger(), Tabelle.protokollRunde(), feld(d, "TEILNEHMER_ID").AsInteger(), 1));
}

void TErgebnisDialog::SpeedButtonSCHUSSPROTOKOLLClick() {
    data::Dataset& d = Tabelle.dataset();
    Call_SchussProtokoll(feld(d, "BEWERB_ID").AsInteger(), Tabelle.protokollRunde(),
                         feld(d, "TEILNEHMER_ID").AsInteger(), 1);
}
