#include "competitions/championship/ErgebnisDialog.h"

#include "core/DBControls.h"
#include "core/GridTools.h"
#include "core/config.h"
#include "core/dm.h"
#include "data/Dataset.h"
#include "data/Field.h"

#include <QLabel>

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
        name += QStringLiteral(" ") + (geb.isValid() ? geb.date().toString(QStringLiteral("yyyy")) : QString());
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
