#include "competitions/championship/ErgebnisDialog.h"

#include "competitions/championship/Guarded.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "report/Report.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>

#include <cmath>

namespace {

data::Field& feld(data::Dataset& ds, const char* name) { return ds.FieldByName(QString::fromLatin1(name)); }

bool editing(const data::Dataset& ds) {
    return ds.State() == data::DatasetState::Edit || ds.State() == data::DatasetState::Insert;
}

} // namespace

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

void ErgebnisZeileAnlegen(const std::function<void()>& loeschen) {
    data::Dataset& t = DM1->TTeilnehmer;
    data::Dataset& d = DM1->TDurchgang;
    const int bewerbId = feld(t, "BEWERB_ID").AsInteger();
    const int teilnehmerId = feld(t, "TEILNEHMER_ID").AsInteger();
    if (DM1->LocateDurchgang(bewerbId, teilnehmerId)) return;
    d.Insert();
    try {
        feld(d, "BEWERB_ID").SetAsInteger(bewerbId);
        feld(d, "TEILNEHMER_ID").SetAsInteger(teilnehmerId);
        loeschen();
        d.Post();
    } catch (...) {
        if (d.State() == data::DatasetState::Insert) d.Cancel();
        throw;
    }
}

void ErgebnisZeileBearbeiten() {
    data::Dataset& d = DM1->TDurchgang;
    DM1->LocateDurchgang(feld(DM1->TBewerb, "BEWERB_ID").AsInteger(),
                         feld(DM1->TTeilnehmer, "TEILNEHMER_ID").AsInteger());
    if (!editing(d)) d.Edit();
}

void ErgebnisZeileSpeichern() {
    if (editing(DM1->TDurchgang)) DM1->TDurchgang.Post();
    ErgebnisZeileBearbeiten();
}

void ErgebnisZeileVerwerfen() {
    if (DM1 && editing(DM1->TDurchgang)) DM1->TDurchgang.Cancel();
}

bool ErgebnisLoeschenErlaubt() {
    return std::round(feld(DM1->TDurchgang, "SUMME60").AsFloat()) == 0 || DatenLoeschen();
}

QString ScheibenText() {
    data::Dataset& t = DM1->TTeilnehmer;
    return feld(t, "SCHEIBE_VON").AsString() + QStringLiteral(" - ") + feld(t, "SCHEIBE_BIS").AsString();
}

QString SchussblattName() {
    data::Dataset& t = DM1->TTeilnehmer;
    QString name = feld(t, "ZUNAME").AsString() + QStringLiteral(" ") + feld(t, "VORNAME").AsString();
    if (ZelvoConfig && ZelvoConfig->GetJahrgang()) {
        const QDateTime geb = feld(t, "GEB_DATUM").AsDateTime();
        name += QStringLiteral(" ") + (geb.isValid() && !data::isNoDate(geb.date())
                                           ? geb.date().toString(QStringLiteral("yyyy"))
                                           : QString());
    }
    return name;
}

QString SchussblattMannschaft() {
    const int mannschaftId = feld(DM1->TTeilnehmer, "MANNSCHAFT_ID").AsInteger();
    if (mannschaftId > 0 && DM1->LocateMannschaft(feld(DM1->TBewerb, "BEWERB_ID").AsInteger(), mannschaftId))
        return feld(DM1->TMannschaft, "BEZEICHNUNG").AsString();
    return {};
}

NurTeilnehmerDurchgang::NurTeilnehmerDurchgang()
    : filter_(DM1->TDurchgang.Filter()), params_(DM1->TDurchgang.FilterParams()),
      filtered_(DM1->TDurchgang.Filtered()) {
    DM1->DurchgangFilter().ApplyTo(DM1->TDurchgang);
}

NurTeilnehmerDurchgang::~NurTeilnehmerDurchgang() {
    // A destructor must not throw: a failure is shown, and the next opening
    // of a result positions the table again.
    try {
        data::Dataset& d = DM1->TDurchgang;
        d.setFilter(filter_, params_);
        d.setFiltered(filtered_);
        ErgebnisZeileBearbeiten();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

TErgebnisDialog::TErgebnisDialog(QWidget* owner) : QDialog(owner) {}

void TErgebnisDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous() || shown_) return;
    shown_ = true;
    guarded([this] { FormShow(); });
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
    connect(sender, &QAbstractButton::clicked, this, [handler = std::move(handler)] { guarded(handler); });
}

void TErgebnisDialog::ZeigeTeilnehmerUndZeile() {
    EditSCHNITT->clear();
    data::Dataset& t = DM1->TTeilnehmer;
    data::Dataset& d = DM1->TDurchgang;
    ZeigeVereinUndMannschaft(DBTextVEREIN, DBTextMANNSCHAFT);
    LabelSCHUETZEN_NR->setText(feld(t, "SCHUETZEN_NR").AsString());
    LabelNAME->setText(feld(t, "ZUNAME").AsString() + QStringLiteral(" ") + feld(t, "VORNAME").AsString());
    LabelSCHEIBE->setText(ScheibenText());
    // The first opening stores a cleared row at once.
    ErgebnisZeileAnlegen([this] { Loeschen(); });
    DM1->LocateTurnierklassen(feld(d, "BEWERB_ID").AsInteger(), feld(t, "TURNIERKLASSEN_ID").AsInteger());
    d.Edit();
}

void TErgebnisDialog::BitBtnBERECHNENClick() { Berechnen(); }

void TErgebnisDialog::Speichern() {
    Berechnen();
    ErgebnisZeileSpeichern();
    NachSpeichern();
    CheckHandeingabe();
}

void TErgebnisDialog::BitBtnSPEICHERNClick() { Speichern(); }

void TErgebnisDialog::BitBtnLoeschenClick() {
    Berechnen();
    if (ErgebnisLoeschenErlaubt()) {
        Loeschen();
        Speichern();
    }
    CheckHandeingabe();
}

void TErgebnisDialog::BitBtnABBRECHENClick() { reject(); }

void TErgebnisDialog::reject() {
    ErgebnisZeileVerwerfen();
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
    data::Dataset& d = DM1->TDurchgang;
    if (editing(d)) d.Post();
    // The sheet reads the one result row; afterwards the table shows the
    // competition's rows again, as it did before, and edits this row.
    NurTeilnehmerDurchgang nurTeilnehmer;
    fuellen();
    sheet_ = sheet;
    report.run(ZelvoConfig ? ZelvoConfig->GetVorschau() : true, this);
}

void TErgebnisDialog::CheckHandeingabe() {
    data::Dataset& d = DM1->TDurchgang;
    SpeedButtonSCHUSSPROTOKOLL->setEnabled(DM1->CheckSchussProtokoll(
        feld(d, "BEWERB_ID").AsInteger(), 1, feld(d, "TEILNEHMER_ID").AsInteger(), 1));
}

void TErgebnisDialog::SpeedButtonSCHUSSPROTOKOLLClick() {
    data::Dataset& d = DM1->TDurchgang;
    Call_SchussProtokoll(feld(d, "BEWERB_ID").AsInteger(), 1, feld(d, "TEILNEHMER_ID").AsInteger(), 1);
}
