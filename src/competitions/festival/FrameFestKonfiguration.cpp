/*
 * Extends the common competition settings page with the fields of a festival: team scoring,
 * surcharge, print options and numbering. All the work is done in the constructor, which creates
 * the controls, places them in the two forms of the base class and hands them over with AddBound.
 * Nothing is loaded or saved in this code itself.
 */
#include "competitions/festival/FrameFestKonfiguration.h"

#include "competitions/championship/FramePages.h"
#include "core/widgets/DBControls.h"

#include <QFormLayout>
#include <QGroupBox>

namespace {

// Sets only the field name, not a data source; the control still has to be passed to AddBound.
TDBCheckBox* check(const char* field, const QString& caption) {
    auto* c = new TDBCheckBox(caption);
    c->setDataField(QString::fromLatin1(field));
    return c;
}

// Moved by its arrows only, 1 to 12.
TDBSpinEdit* spin(const char* field) {
    auto* s = new TDBSpinEdit;
    s->setDataField(QString::fromLatin1(field));
    s->setMinValue(1);
    s->setMaxValue(12);
    s->setEditorEnabled(false);
    return s;
}

} // namespace

// The base constructor has already run, so its forms, the team group box and the MANN_EINTEILUNG
// box exist and can be used here.
TfrmFrameFestKonfiguration::TfrmFrameFestKonfiguration(QWidget* parent)
    : TfrmFrameBewerbKonfiguration(parent) {
    setObjectName("frmFrameFestKonfiguration");
    // The box comes from the base class; only its captions are set here, and so it is absent from
    // the AddBound list below.
    DBValueComboBoxMANN_EINTEILUNG->setItems({"nach Klassen", "ohne Klassen"});
    DBSpinEditMANN_ANZAHL_GEWERTET = spin("MANN_ANZAHL_GEWERTET");
    // The caption's position decides the stored value: \"beste x Teilnehmer (Deckserien)\" is
    // stored as 2. Reordering only one of the lists would change the meaning of saved settings.
    DBValueComboBoxMANN_ANZAHL_WERTUNGSART = valueList(
        "MANN_ANZAHL_WERTUNGSART",
        {"erste x Teilnehmer", "beste x Teilnehmer (Deckserien)", "beste x Teilnehmer (Deckteilnehmer)"},
        {"1", "2", "3"});
    DBSpinEditMANN_SERIEN_GEWERTET = spin("MANN_SERIEN_GEWERTET");
    DBValueComboBoxMANN_SERIEN_WERTUNGSART = valueList(
        "MANN_SERIEN_WERTUNGSART", {"erste x Serien", "beste x Serien", "gebunde Serien"}, {"1", "2", "3"});
    // The same captions and letters as on the class page, so the two lists should be kept alike.
    DBValueComboBoxZUSCHLAG_ART = valueList(
        "ZUSCHLAG_ART", {"% vom Geschossenen", "% vom Nichterreichten", "Fixe Ringe"}, {"G", "N", "F"});
    DBCheckBoxFEST_DECK = check("FEST_DECK", "Deckserienliste automatisch nach Gesamtliste drucken");
    DBCheckBoxSCHUSS_BILD = check("SCHUSS_BILD", "Schussbild bei Einzelseriendruck");
    DBCheckBoxFEST_TOTAL_ANZEIGEN = check("FEST_TOTAL_ANZEIGEN", "Total auf Gesamtliste drucken");
    DBEditSTART_SERIENNR = dbEdit("START_SERIENNR");
    DBEditDISAG_EXPORT = dbEdit("DISAG_EXPORT");

    QFormLayout* general = Allgemein();
    QFormLayout* t = Mannschaft();
    t->addRow("Mannschaftseinteilung:", DBValueComboBoxMANN_EINTEILUNG);
    t->addRow("Teilnehmer gewertet:", DBSpinEditMANN_ANZAHL_GEWERTET);
    t->addRow("Teilnehmerwertungsart:", DBValueComboBoxMANN_ANZAHL_WERTUNGSART);
    t->addRow("Serien gewertet:", DBSpinEditMANN_SERIEN_GEWERTET);
    t->addRow("Serienwertungsart:", DBValueComboBoxMANN_SERIEN_WERTUNGSART);
    // Rows appear in the order they are added, which puts the whole team box above the surcharge
    // and print options.
    general->addRow(GroupBoxMANNSCHAFT);
    general->addRow("Zuschlagart:", DBValueComboBoxZUSCHLAG_ART);
    general->addRow(DBCheckBoxFEST_DECK);
    general->addRow(DBCheckBoxSCHUSS_BILD);
    general->addRow(DBCheckBoxFEST_TOTAL_ANZEIGEN);
    general->addRow("Serienummer Anfang:", DBEditSTART_SERIENNR);
    general->addRow("Letzter Schütze an Optiscore:", DBEditDISAG_EXPORT);
    // Lists the ten controls created above. A control added to this page must be entered here as
    // well as in a form.
    AddBound({DBSpinEditMANN_ANZAHL_GEWERTET, DBValueComboBoxMANN_ANZAHL_WERTUNGSART,
              DBSpinEditMANN_SERIEN_GEWERTET, DBValueComboBoxMANN_SERIEN_WERTUNGSART,
              DBValueComboBoxZUSCHLAG_ART, DBCheckBoxFEST_DECK, DBCheckBoxSCHUSS_BILD,
              DBCheckBoxFEST_TOTAL_ANZEIGEN, DBEditSTART_SERIENNR, DBEditDISAG_EXPORT});
}
