/*
 * Searches the participants of the current competition and moves the data module to the chosen
 * one. The base class supplies the window and the list; this class adds the columns, the query and
 * the step into DM1. Competition values are read from TBewerb at the moment of use, so the dialog
 * follows whichever competition is current.
 */
#include "core/masterdata/TeilnehmerSuchen.h"

#include "core/widgets/DBControls.h"
#include "core/datamodule/dm.h"

#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>

namespace {
// Gives 0 if TBewerb is closed or has no row, so callers need no check of their own; OpenList then
// asks for bewerb_id 0.
int bewerbValue(const char* field) {
    data::Dataset& b = DM1->TBewerb;
    return b.Active() && !b.IsEmpty() ? b.FieldByName(QString::fromLatin1(field)).AsInteger() : 0;
}
} // namespace

TfrmTeilnehmerSuchen::TfrmTeilnehmerSuchen(QWidget* parent)
    : TfrmNamenListe(new TNamenListe({{"ZUNAME", "Zuname", 150},
                                      {"VORNAME", "Vorname", 150},
                                      {"KLASSE", "Klasse", 160},
                                      {"VEREIN_BEZEICHNUNG", "Verein", 160},
                                      {"GEB_DATUM", "Geb.Datum", 0},
                                      {"SCHUETZEN_NR", "S.Nr.", 50}},
                                     QStringLiteral("TEILNEHMER_ID"),
                                     {"SCHUETZEN_NR", "ZUNAME", "VORNAME", "VEREIN_BEZEICHNUNG"}),
                     QStringLiteral("S.Nr.:"), parent) {
    setObjectName(QStringLiteral("frmTeilnehmerSuchen"));
    setWindowTitle(QStringLiteral("Suchen"));
    EditSNR = EditNUMMER;
}

void TfrmTeilnehmerSuchen::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) {
        // Festival and pistol competitions have no classes of their own.
        const int art = bewerbValue("BEW_ART_ID");
        // Index 2 is KLASSE in the constructor's column list, so reordering that list means
        // changing this number.
        Grid->setColumnHidden(2, art == 10 || art == 13);
        EditZUNAME->clear();
        EditVORNAME->clear();
        EditSNR->setFocus();
    }
    TfrmNamenListe::showEvent(e);
}

void TfrmTeilnehmerSuchen::OpenList() {
    Liste->Open(DM1->IBODatabase,
                "select bewerb_id, schuetzen_nr, teilnehmer_id, schuetzen_id, zuname, vorname, geb_datum, "
                "verein_bezeichnung, klasse from teilnehmer_v1 where bewerb_id = :bewerb_id "
                "order by zuname, vorname, verein_bezeichnung",
                {{"bewerb_id", bewerbValue("BEWERB_ID")}});
}

void TfrmTeilnehmerSuchen::Chosen(int teilnehmerId) {
    try {
        // The row is located before the base class handles the choice. On an error the message is
        // shown and the base step is skipped.
        DM1->LocateTeilnehmer(bewerbValue("BEWERB_ID"), teilnehmerId);
    } catch (const std::exception& e) {
        ShowDataError(e);
        return;
    }
    TfrmNamenListe::Chosen(teilnehmerId);
}
