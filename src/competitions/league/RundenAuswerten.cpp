/*
 * Adapts the championship's result dialog to one round of a competition. FormShow puts the current
 * round's id into Tabelle, and the later lookups use it with the current participant to find the
 * assignment row that supplies targets and team. Printing recalculates first and then chooses the
 * sheet by the competition's kind. The datasets belong to DM1 and are shared, so each lookup moves
 * their current row, and fields have to be read before anything else moves it again.
 */
#include "competitions/league/RundenAuswerten.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/Guarded.h"
#include "competitions/championship/MeisterErgebnis.h"
#include "competitions/league/ReportRundenSchussblatt.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Field.h"
#include "report/Elements.h"

#include <QKeyEvent>
#include <QLocale>

#include <QLabel>
#include <QToolButton>
#include <cmath>
#include <memory>

namespace {

data::Field& feld(data::Dataset& ds, const char* name) {
    return ds.FieldByName(QString::fromLatin1(name));
}

using dmsteps::editing;

// The current participant's assignment in the round made current in TRndmtei; false without one.
bool zuordnung(int unterbewerbId) {
    data::Dataset& r = DM1->TRndmtei;
    // Opened on first need and left open, so callers can read the located row straight away.
    if (!r.Active()) r.Open();
    data::Dataset& t = DM1->TTeilnehmer;
    return DM1->LocateRndMtei(feld(t, "BEWERB_ID").AsInteger(), unterbewerbId, feld(t, "TEILNEHMER_ID").AsInteger());
}

// The team of the assignment made current, empty when it has none or it is not found.
QString zuordnungsTeam() {
    // Reads whatever assignment is current, so call it only after zuordnung has returned true.
    data::Dataset& r = DM1->TRndmtei;
    // The null test comes first, so no team is searched for when the assignment names none.
    if (feld(r, "MANNSCHAFT_ID").IsNull() ||
        !DM1->LocateMannschaft(feld(r, "BEWERB_ID").AsInteger(), feld(r, "MANNSCHAFT_ID").AsInteger()))
        return {};
    return feld(DM1->TMannschaft, "BEZEICHNUNG").AsString();
}

QString datum(data::Dataset& ds, const char* name) {
    return data::dateText(feld(ds, name).AsDate());
}

} // namespace

TfrmRundenAuswerten::TfrmRundenAuswerten(QWidget* owner) : TfrmMeisterAuswerten(owner, true) {
    setObjectName(QStringLiteral("frmRundenAuswerten"));
    SpeedButtonKOMBINIEREN->setText(QStringLiteral("Schussdaten mit Meisterschaft kombinieren"));
    SpeedButtonKOMBINIEREN->setToolTip(SpeedButtonKOMBINIEREN->text());
    for (int n = 1; n <= 60; ++n) {
        // Slot n of RingCells belongs to shot n, and the same number forms the field names in
        // RingGetippt.
        TDBEdit* cell = RingCells[size_t(n)];
        cell->installEventFilter(this);
        connect(cell, &TDBEdit::valueStored, this, [this, n] { RingGetippt(n); });
    }
}

int TfrmRundenAuswerten::ShowModalParam(const QString& runde) {
    SetRunde(runde);
    return exec();
}

void TfrmRundenAuswerten::SetRunde(const QString& runde) {
    runde_ = runde;
    LabelRUNDE->setText(runde);
}

void TfrmRundenAuswerten::FormShow() {
    data::Dataset& u = DM1->TUnterbewerb;
    // Has to be set before the inherited FormShow, which would otherwise start with the id of an
    // earlier round; 0 stands for no open or no existing round.
    Tabelle.unterbewerbId = u.Active() && !u.IsEmpty() ? feld(u, "UNTERBEWERB_ID").AsInteger() : 0;
    TfrmMeisterAuswerten::FormShow();
    LabelRUNDE->setText(runde_);
    // Targets and team are the round assignment's, not the participant's.
    data::Dataset& r = DM1->TRndmtei;
    // One lookup serves both texts: it leaves the row current for the targets (3 and 6 give "3-6")
    // and for zuordnungsTeam below.
    const bool zugeordnet = zuordnung(Tabelle.unterbewerbId);
    LabelSCHEIBE->setText(zugeordnet ? feld(r, "SCHEIBE_VON").AsString() + QStringLiteral("-") +
                                           feld(r, "SCHEIBE_BIS").AsString()
                                     : QString());
    const QString team = zugeordnet ? zuordnungsTeam() : QString();
    DBTextMANNSCHAFT->setVisible(!team.isEmpty());
    DBTextMANNSCHAFT->setText(team);
    SpeedButtonKOMBINIEREN->setVisible(feld(DM1->TBewerb, "BEW_ART_ID").AsInteger() == 6);
}

void TfrmRundenAuswerten::Loeschen() {
    InitSchussDaten(schuesse);
    LoeschenSchuesse(durchgang(), false);
    // Comes last, so that the results are formed after both the shot array and the row were
    // handled.
    Tabelle.berechnen();
}

void TfrmRundenAuswerten::RingGetippt(int schuss) {
    data::Dataset& d = durchgang();
    // Outside an edit nothing is written. Otherwise a ring typed for shot 7 resets T7, X7 and Y7,
    // so that no earlier values of these fields stay beside it.
    if (!editing(d)) return;
    d.FieldByName(QStringLiteral("T%1").arg(schuss)).SetAsFloat(9999.9);
    d.FieldByName(QStringLiteral("X%1").arg(schuss)).SetAsFloat(0);
    d.FieldByName(QStringLiteral("Y%1").arg(schuss)).SetAsFloat(0);
}

void TfrmRundenAuswerten::BitBtnDRUCKENClick() {
    // Before either sheet is built, so that it is filled after the recalculation.
    Berechnen();
    if (feld(DM1->TBewerb, "BEW_ART_ID").AsInteger() == 6)
        RundenSchussBlatt();
    else
        DreiSchussBlatt();
    CheckHandeingabe();
}

QString TfrmRundenAuswerten::SchussblattScheiben() const {
    // Located anew on each call, because TRndmtei may have moved since FormShow; without an
    // assignment the text is empty.
    if (!zuordnung(Tabelle.unterbewerbId)) return {};
    data::Dataset& r = DM1->TRndmtei;
    return feld(r, "SCHEIBE_VON").AsString() + QStringLiteral(" - ") + feld(r, "SCHEIBE_BIS").AsString();
}

QString TfrmRundenAuswerten::SchussblattTeam() const {
    return zuordnung(Tabelle.unterbewerbId) ? zuordnungsTeam() : QString();
}

void TfrmRundenAuswerten::RundenSchussBlatt() {
    auto sheet = std::make_unique<TfrmReportRundenSchussblatt>(this);
    // The callback holds the sheet by reference and may run only during this call, as the sheet is
    // destroyed when the method ends.
    SchussblattDrucken(sheet.get(), sheet->RLReport(), [&] {
        SchussblattFuellen(*sheet);
        data::Dataset& u = DM1->TUnterbewerb;
        // The name comes from runde_ but the dates from the current row of TUnterbewerb, so both
        // must belong to the same round.
        sheet->RLLabelRUNDE->setText(runde_ + QStringLiteral(" ") + datum(u, "DATUM_VON") + QStringLiteral(" - ") +
                                     datum(u, "DATUM_BIS"));
    });
}

void TfrmRundenAuswerten::DreiSchussBlatt() {
    auto sheet = std::make_unique<TfrmReportDreistellungSchussblatt>(this);
    SchussblattDrucken(sheet.get(), sheet->RLReport(), [&] {
        SchussblattFuellen(*sheet);
        sheet->RLLabelRUNDE->setText(runde_);
        data::Dataset& t = DM1->TTeilnehmer;
        // These totals are queried from the stored rows of all the participant's rounds, not taken
        // from the dialog's shots.
        sheet->setPositionen(
            LesePositionssummen(*DM1, feld(t, "BEWERB_ID").AsInteger(), feld(t, "TEILNEHMER_ID").AsInteger()));
    });
}

void TfrmRundenAuswerten::SpeedButtonKOMBINIERENClick() {
    // Saved first, since the dialog below is given only ids and names, none of the shots entered
    // here.
    Speichern();
    data::Dataset& t = DM1->TTeilnehmer;
    // The values are passed by position, so their order must fit what the called dialog expects.
    RunDialog(QString::fromLatin1(kKombinierenRundeDialog), this,
              {feld(DM1->TBewerb, "BEWERB_ID").AsInteger(), Tabelle.unterbewerbId,
               feld(t, "SCHUETZEN_NR").AsInteger(), feld(t, "VORNAME").AsString(),
               feld(t, "ZUNAME").AsString(), feld(t, "TEILNEHMER_ID").AsInteger()});
    ErgebnisZeileBearbeiten(Tabelle);
}

bool TfrmRundenAuswerten::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the handling of the key here, so the cell does not receive it as well.
    if (RingZehnerTaste(watched, event)) return true;
    return TfrmMeisterAuswerten::eventFilter(watched, event);
}
