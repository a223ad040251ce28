#include "competitions/league/RundenAuswerten.h"

#include "competitions/championship/Guarded.h"
#include "competitions/championship/MeisterErgebnis.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"
#include "data/Field.h"

#include <QKeyEvent>
#include <QLocale>

#include <QLabel>
#include <QToolButton>
#include <cmath>

namespace {

data::Field& feld(data::Dataset& ds, const char* name) {
    return ds.FieldByName(QString::fromLatin1(name));
}

bool editing(const data::Dataset& ds) {
    return ds.State() == data::DatasetState::Edit || ds.State() == data::DatasetState::Insert;
}

} // namespace

TfrmRundenAuswerten::TfrmRundenAuswerten(QWidget* owner) : TfrmMeisterAuswerten(owner, true) {
    setObjectName(QStringLiteral("frmRundenAuswerten"));
    SpeedButtonKOMBINIEREN->setText(QStringLiteral("Schussdaten mit Meisterschaft kombinieren"));
    SpeedButtonKOMBINIEREN->setToolTip(SpeedButtonKOMBINIEREN->text());
    for (int n = 1; n <= 60; ++n) {
        TDBEdit* cell = RingCells[size_t(n)];
        cell->installEventFilter(this);
        connect(cell, &QLineEdit::textEdited, this, [this, n] { guarded([&] { RingGetippt(n); }); });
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
    Tabelle.unterbewerbId = u.Active() && !u.IsEmpty() ? feld(u, "UNTERBEWERB_ID").AsInteger() : 0;
    TfrmMeisterAuswerten::FormShow();
    LabelRUNDE->setText(runde_);
    // Targets and team are the round assignment's, not the participant's.
    data::Dataset& t = DM1->TTeilnehmer;
    data::Dataset& r = DM1->TRndmtei;
    if (!r.Active()) r.Open();
    const int bewerbId = feld(t, "BEWERB_ID").AsInteger();
    const bool zuordnung =
        DM1->LocateRndMtei(bewerbId, Tabelle.unterbewerbId, feld(t, "TEILNEHMER_ID").AsInteger());
    LabelSCHEIBE->setText(zuordnung ? feld(r, "SCHEIBE_VON").AsString() + QStringLiteral("-") +
                                          feld(r, "SCHEIBE_BIS").AsString()
                                    : QString());
    const bool mitMannschaft = zuordnung && !feld(r, "MANNSCHAFT_ID").IsNull() &&
                               DM1->LocateMannschaft(bewerbId, feld(r, "MANNSCHAFT_ID").AsInteger());
    DBTextMANNSCHAFT->setVisible(mitMannschaft);
    DBTextMANNSCHAFT->setText(mitMannschaft ? feld(DM1->TMannschaft, "BEZEICHNUNG").AsString() : QString());
    SpeedButtonKOMBINIEREN->setVisible(feld(DM1->TBewerb, "BEW_ART_ID").AsInteger() == 6);
}

void TfrmRundenAuswerten::Loeschen() {
    InitSchussDaten(schuesse);
    LoeschenSchuesse(durchgang(), false);
    Tabelle.berechnen();
}

void TfrmRundenAuswerten::RingGetippt(int schuss) {
    data::Dataset& d = durchgang();
    if (!editing(d)) return;
    // Only a ring the row took: a refused text stays in its cell until it is left.
    bool ok = false;
    const double getippt = QLocale().toDouble(RingCells[size_t(schuss)]->text(), &ok);
    if (!ok || std::abs(getippt - d.FieldByName(QStringLiteral("R%1").arg(schuss)).AsFloat()) > 1e-6) return;
    d.FieldByName(QStringLiteral("T%1").arg(schuss)).SetAsFloat(9999.9);
    d.FieldByName(QStringLiteral("X%1").arg(schuss)).SetAsFloat(0);
    d.FieldByName(QStringLiteral("Y%1").arg(schuss)).SetAsFloat(0);
}

void TfrmRundenAuswerten::BitBtnDRUCKENClick() {
    Berechnen();
    if (feld(DM1->TBewerb, "BEW_ART_ID").AsInteger() == 6)
        RundenSchussBlatt();
    else
        DreiSchussBlatt();
    WriteSchussLog();
    CheckHandeingabe();
}

void TfrmRundenAuswerten::RundenSchussBlatt() {
    data::Dataset& d = durchgang();
    if (editing(d)) d.Post();
    ErgebnisZeileBearbeiten(Tabelle);
}

void TfrmRundenAuswerten::DreiSchussBlatt() {
    RundenSchussBlatt();
}

void TfrmRundenAuswerten::SpeedButtonKOMBINIERENClick() {
    Speichern();
    data::Dataset& t = DM1->TTeilnehmer;
    RunDialog(QString::fromLatin1(kKombinierenRundeDialog), this,
              {feld(DM1->TBewerb, "BEWERB_ID").AsInteger(), Tabelle.unterbewerbId,
               feld(t, "SCHUETZEN_NR").AsInteger(), feld(t, "VORNAME").AsString(),
               feld(t, "ZUNAME").AsString(), feld(t, "TEILNEHMER_ID").AsInteger()});
    ErgebnisZeileBearbeiten(Tabelle);
}

bool TfrmRundenAuswerten::eventFilter(QObject* watched, QEvent* event) {
    if (QLineEdit* cell = RingZehnerTaste(watched, event)) {
        RingGetippt(cell->property("tag").toInt());
        return true;
    }
    return TfrmMeisterAuswerten::eventFilter(watched, event);
}
