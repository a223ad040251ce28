/*
 * The result frame for rounds: the user picks a round, searches a participant by shooter number,
 * target number or both, and enters his results. The rounds come from a dataset of the frame's
 * own, whose current row is the selected round, while search and entry work on the data module's
 * shared tables. A search leaves its hit as the current assignment row, and ErgebnisDialog takes
 * the participant from there.
 */
#include "competitions/league/FrameRundenAuswerten.h"

#include "competitions/championship/ErgebnisDialog.h"
#include "competitions/championship/SuchBox.h"
#include "competitions/league/RundenAuswerten.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/TranslateForm.h"
#include "data/Dataset.h"
#include "data/Field.h"

#include <QHBoxLayout>
#include <QLabel>

#include <optional>

namespace {

// An edit's number: none when empty, 0 for a text that is no whole number.
std::optional<int> nummer(const QString& text) {
    // For example " 12 " gives 12, blanks alone give no number, and both "abc" and a number too
    // large for an int give 0.
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : 0;
}

int teilnehmerVon(data::Dataset& ds) {
    return ds.FieldByName(QStringLiteral("TEILNEHMER_ID")).AsInteger();
}

} // namespace

// Finds an assignment of the given round by whichever numbers were entered and leaves the data
// module's tables on it. With both numbers, the participant must also hold that target in the
// round. No entry at all is reported as KeinWert, apart from a search without a hit.
TeilnehmerSuche LocateRundenZuordnung(TDM1& dm, int bewerbId, int unterbewerbId, const QString& schuetzenNr,
                                      const QString& scheibenNr) {
    const std::optional<int> nr = nummer(schuetzenNr);
    const std::optional<int> scheibe = nummer(scheibenNr);
    if (!nr && !scheibe) return TeilnehmerSuche::KeinWert;
    for (data::Dataset* d : {&dm.TTeilnehmer, &dm.TRndmtei})
        if (!d->Active()) d->Open();
    // Target 0 is every unassigned participant's: it names nobody.
    if (scheibe && *scheibe == 0) return TeilnehmerSuche::NichtGefunden;
    bool found = false;
    if (nr) {
        // The participant must be located first: teilnehmerVon reads the row that this step has
        // just made current, and && skips the second step when there is none.
        found = dm.LocateTeilnehmerSchuetzen_Nr(bewerbId, *nr) &&
                (scheibe ? dm.LocateRndMtei(bewerbId, unterbewerbId, teilnehmerVon(dm.TTeilnehmer), *scheibe)
                         : dm.LocateRndMtei(bewerbId, unterbewerbId, teilnehmerVon(dm.TTeilnehmer)));
    } else {
        // The early return above ruled out two empty edits, so the target number holds a value
        // here.
        found = dm.LocateRndMteiScheibe(bewerbId, unterbewerbId, *scheibe);
    }
    return found ? TeilnehmerSuche::Gefunden : TeilnehmerSuche::NichtGefunden;
}

TfrmFrameRundenAuswerten::TfrmFrameRundenAuswerten(QWidget* parent) : TfrmFrameAuswertenBasis(parent) {
    setObjectName(QStringLiteral("frmFrameRundenAuswerten"));
    DBLookupComboBoxRUNDE = new TDBSearchComboBox;
    DBLookupComboBoxRUNDE->setObjectName(QStringLiteral("DBLookupComboBoxRUNDE"));
    DBLookupComboBoxRUNDE->setMinimumWidth(160);
    auto* label = new QLabel(QStringLiteral("Runde"));
    label->setBuddy(DBLookupComboBoxRUNDE);
    Auswahl->addWidget(label);
    Auswahl->addWidget(DBLookupComboBoxRUNDE);
    Auswahl->addStretch(1);
    EhrenUndAnlagen();
}

TfrmFrameRundenAuswerten::~TfrmFrameRundenAuswerten() {
    // Members are destroyed before the base class deletes its child widgets, so the combo box must
    // let go of the dataset while both still exist.
    DBLookupComboBoxRUNDE->setListSource(nullptr, {});
}

void TfrmFrameRundenAuswerten::InitStatus(QStatusBar* StatusBar) {
    // The combo box is detached before the assignment below replaces the dataset it was reading
    // from.
    DBLookupComboBoxRUNDE->setListSource(nullptr, {});
    unterbewerb_ =
        data::Dataset::query(DM1->IBODatabase,
                             QStringLiteral("select bezeichnung, unterbewerb_id from unterbewerb "
                                            "where bewerb_id = :BEWERB_ID order by unterbewerb_id"),
                             {{QStringLiteral("BEWERB_ID"), bewerbId()}});
    unterbewerb_->Open();
    DBLookupComboBoxRUNDE->setListSource(unterbewerb_.get(), QStringLiteral("BEZEICHNUNG"));
    // The base class comes last, so the list of rounds is already open when it sets itself up.
    TfrmFrameAuswertenBasis::InitStatus(StatusBar);
}

// Detaches the list before closing its dataset. Afterwards Runde gives 0 and RundenName an empty
// text until InitStatus runs again.
void TfrmFrameRundenAuswerten::Exit() {
    DBLookupComboBoxRUNDE->setListSource(nullptr, {});
    if (unterbewerb_) unterbewerb_->Close();
    TfrmFrameAuswertenBasis::Exit();
}

// Reads the round from the dataset's current row, not from the combo box text; 0 means that no
// round is available.
int TfrmFrameRundenAuswerten::Runde() const {
    if (!unterbewerb_ || !unterbewerb_->Active() || unterbewerb_->IsEmpty()) return 0;
    return unterbewerb_->FieldByName(QStringLiteral("UNTERBEWERB_ID")).AsInteger();
}

QString TfrmFrameRundenAuswerten::RundenName() const {
    if (!unterbewerb_ || !unterbewerb_->Active() || unterbewerb_->IsEmpty()) return {};
    return unterbewerb_->FieldByName(QStringLiteral("BEZEICHNUNG")).AsString();
}

QList<data::Dataset*> TfrmFrameRundenAuswerten::ErgebnisTabellen() {
    return {&DM1->TTeilnehmer, &DM1->TRndmtei, &DM1->TDurchgang2, &DM1->TTurnierklassen};
}

bool TfrmFrameRundenAuswerten::Suchen() {
    data::Dataset& r = DM1->TRndmtei;
    // Refreshed first so that the search sees assignments changed since the table was read.
    if (r.Active()) r.Refresh();
    return SucheGemeldet(LocateRundenZuordnung(*DM1, bewerbId(), Runde(), EditSCHUETZEN_NR->text(),
                                               EditSCHEIBEN_NUMMER->text()));
}

void TfrmFrameRundenAuswerten::ErgebnisDialog() {
    // Round and participant are read before the refreshes and locates below, which can move the
    // current rows.
    const int runde = Runde();
    const int teilnehmerId = teilnehmerVon(DM1->TRndmtei);
    for (data::Dataset* d : {&DM1->TDurchgang2, &DM1->TUnterbewerb}) {
        if (d->Active())
            d->Refresh();
        else
            d->Open();
    }
    // Puts the shared tables on this participant and round before the result row is created and
    // the dialog opens.
    DM1->LocateTeilnehmer(bewerbId(), teilnehmerId);
    DM1->LocateUnterbewerb(bewerbId(), runde);
    // The row exists before the dialog shows: an empty one with its keys.
    ErgebnisZeileAnlegen([] {}, ErgebnisTabelle{runde});
    TfrmRundenAuswerten dlg(this);
    TranslateForm(&dlg);
    dlg.ShowModalParam(RundenName());
}
