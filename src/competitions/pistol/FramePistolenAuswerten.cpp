/*
 * Lets the user choose a pistol event and a round, lists the event's participants and opens the
 * result dialog for one of them. The two combo boxes are the shared state: their current ids go
 * into the list query, the search and the result row. A change in either box reloads the list
 * through the base class, which also provides the search fields. The search and the dialog both
 * work on the data module's TPistolenMannschaftTeilnehmer.
 */
#include "competitions/pistol/FramePistolenAuswerten.h"

#include "competitions/pistol/PistolenAuswerten.h"
#include "competitions/pistol/PistolenErgebnis.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/TranslateForm.h"
#include "data/Dataset.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// The event's participants with their class in the event and their first
// target in the round (empty without round entry), in one query.
const char* const kListe =
    "select s.zuname, s.vorname, k.bezeichnung as klasse, t.teilnehmer_id, t.schuetzen_nr, "
    "(select first 1 mt.scheibe_von from pistolenmannschaftteilnehmer mt where mt.bewerb_id = a.bewerb_id "
    "and mt.pistolenbewerb_id = a.pistolenbewerb_id and mt.unterbewerb_id = :U "
    "and mt.teilnehmer_id = a.teilnehmer_id) as scheibe_von, v.bezeichnung as verein_bezeichnung, "
    "cast(s.zuname || ' ' || s.vorname as varchar(41)) as name from pistolen_teilnehmer_bewerb a "
    "join teilnehmer t on t.bewerb_id = a.bewerb_id and t.teilnehmer_id = a.teilnehmer_id "
    "join schuetzen s on s.schuetzen_id = t.schuetzen_id left join vereine v on v.verein_id = t.verein_id "
    "left join pistolenklassen pk on pk.bewerb_id = a.bewerb_id and pk.pistolenbewerb_id = "
    "a.pistolenbewerb_id "
    "and pk.pistolenklassen_id = a.pistolenklassen_id left join klassen k on k.klassen_id = pk.klassen_id "
    "where a.bewerb_id = :B and a.pistolenbewerb_id = :P order by s.zuname, s.vorname";

// Refills a box and keeps the user's choice by id, not by place in the list. If that id is gone,
// the first entry is selected, and in an empty box none (-1). The query must deliver the columns
// ID and BEZEICHNUNG.
void fill(QComboBox* box, const QString& sql, int bewerbId) {
    // Has to be read before clear(), which drops the current item and its data.
    const QVariant before = box->currentData();
    box->clear();
    auto q = data::Dataset::query(DM1->IBODatabase, sql, {{"B", bewerbId}});
    q->Open();
    for (q->First(); !q->Eof(); q->Next())
        box->addItem(q->FieldByName("BEZEICHNUNG").AsString(), q->FieldByName("ID").Value());
    const int i = box->findData(before);
    box->setCurrentIndex(i >= 0 ? i : (box->count() > 0 ? 0 : -1));
}

} // namespace

TfrmFramePistolenAuswerten::TfrmFramePistolenAuswerten(QWidget* parent) : TfrmFrameAuswertenBasis(parent) {
    setObjectName(QStringLiteral("frmFramePistolenAuswerten"));
    ComboBoxBEWERB = new QComboBox;
    ComboBoxBEWERB->setObjectName(QStringLiteral("ComboBoxBEWERB"));
    ComboBoxBEWERB->setMinimumWidth(200);
    ComboBoxRUNDE = new QComboBox;
    ComboBoxRUNDE->setObjectName(QStringLiteral("ComboBoxRUNDE"));
    ComboBoxRUNDE->setMinimumWidth(140);
    Auswahl->addWidget(new QLabel(QStringLiteral("Pistolenbewerb")));
    Auswahl->addWidget(ComboBoxBEWERB);
    Auswahl->addWidget(new QLabel(QStringLiteral("Runde")));
    Auswahl->addWidget(ComboBoxRUNDE);
    Auswahl->addStretch(1);
    // Both boxes lead to the same reload, since the list query takes the event as well as the
    // round.
    connect(ComboBoxBEWERB, &QComboBox::currentIndexChanged, this, [this] { ListeNeuLaden(); });
    connect(ComboBoxRUNDE, &QComboBox::currentIndexChanged, this, [this] { ListeNeuLaden(); });
}

// Gives -1 when nothing is selected, so an empty box isn't mistaken for an id of 0, which toInt()
// would return.
int TfrmFramePistolenAuswerten::Pistolenbewerb() const {
    return ComboBoxBEWERB->currentIndex() >= 0 ? ComboBoxBEWERB->currentData().toInt() : -1;
}

int TfrmFramePistolenAuswerten::Runde() const {
    return ComboBoxRUNDE->currentIndex() >= 0 ? ComboBoxRUNDE->currentData().toInt() : -1;
}

void TfrmFramePistolenAuswerten::InitStatus(QStatusBar* StatusBar) {
    {
        // Clearing and filling would otherwise fire currentIndexChanged and reload the list while
        // the second box still holds old entries. The inner block ends the blocking before the
        // base class takes over.
        const QSignalBlocker a(ComboBoxBEWERB), b(ComboBoxRUNDE);
        fill(ComboBoxBEWERB,
             QStringLiteral(
                 "select pistolenbewerb_id as id, bezeichnung from pistolenbewerb where bewerb_id = :B "
                 "order by bezeichnung"),
             bewerbId());
        fill(ComboBoxRUNDE,
             QStringLiteral("select unterbewerb_id as id, bezeichnung from unterbewerb where bewerb_id = :B "
                            "order by unterbewerb_id"),
             bewerbId());
    }
    TfrmFrameAuswertenBasis::InitStatus(StatusBar);
}

std::unique_ptr<data::Dataset> TfrmFramePistolenAuswerten::ListeOeffnen() {
    // P decides which participants appear, while U only fills the target column, so changing the
    // round doesn't shorten the list.
    return data::Dataset::query(DM1->IBODatabase, QString::fromLatin1(kListe),
                                {{"B", bewerbId()}, {"P", Pistolenbewerb()}, {"U", Runde()}});
}

QList<data::Dataset*> TfrmFramePistolenAuswerten::ErgebnisTabellen() {
    return {&DM1->TTeilnehmer, &DM1->TPistolen_Teilnehmer_Bewerb, &DM1->TPistolenMannschaftTeilnehmer,
            &DM1->TDurchgang3};
}

bool TfrmFramePistolenAuswerten::Suchen() {
    data::Dataset& mt = DM1->TPistolenMannschaftTeilnehmer;
    // Rereads the round entries before the search, so that rows added since the table was opened
    // can be found.
    if (mt.Active()) mt.Refresh();
    return SuchePistolenSchuetze(*DM1, bewerbId(), Pistolenbewerb(), Runde(), EditSCHUETZEN_NR->text(),
                                 EditSCHEIBEN_NUMMER->text());
}

void TfrmFramePistolenAuswerten::ErgebnisDialog() {
    data::Dataset& mt = DM1->TPistolenMannschaftTeilnehmer;
    // The participant is taken from the table's current row, so the table must already stand on
    // the right one when this is called.
    const int teilnehmerId = mt.FieldByName("TEILNEHMER_ID").AsInteger();
    // Runs before the dialog is created, with the ids of event, round and participant; the dialog
    // itself is only given the two display texts.
    PistolenErgebnisZeile(*DM1, bewerbId(), Pistolenbewerb(), Runde(), teilnehmerId);
    TfrmPistolenAuswerten dlg(this);
    TranslateForm(&dlg);
    dlg.ShowModalParam(ComboBoxBEWERB->currentText(), ComboBoxRUNDE->currentText());
    // Reloads however the dialog was closed, as its return value isn't looked at.
    ListeNeuLaden();
}
