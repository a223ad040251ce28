/*
 * Builds the editors of a pistol competition's settings, each tied to its column by a field name,
 * and lays them out on the base frame's page "Allgemein" and on a page "Runden" added here. The
 * constructor creates and places them, then hands them to the base frame with AddBound. At each
 * showing InitStatus sets the limit and the page first and lets the base do the rest. The methods
 * here neither load nor store a value themselves.
 */
#include "competitions/pistol/FramePistolenKonfiguration.h"

#include "competitions/championship/FramePages.h"
#include "core/widgets/DBControls.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// on and off are the texts the column holds for a set and a cleared box. They are "T" and "F"
// unless given; PUNKTEWERTUNG uses "J" and "N", so the pair has to match the column.
TDBCheckBox* check(const char* field, const QString& caption, const QString& on = "T",
                   const QString& off = "F") {
    auto* c = new TDBCheckBox(caption);
    c->setDataField(QString::fromLatin1(field));
    c->setValues(on, off);
    return c;
}

// A spin moved by its arrows only.
TDBSpinEdit* spin(const char* field, int min, int max) {
    auto* s = new TDBSpinEdit;
    s->setDataField(QString::fromLatin1(field));
    s->setMinValue(min);
    s->setMaxValue(max);
    s->setEditorEnabled(false);
    return s;
}

} // namespace

TfrmFramePistolenKonfiguration::TfrmFramePistolenKonfiguration(QWidget* parent)
    : TfrmFrameBewerbKonfiguration(parent) {
    setObjectName(QStringLiteral("frmFramePistolenKonfiguration"));
    DBSpinEditMANN_ANZAHL_GEWERTET = spin("MANN_ANZAHL_GEWERTET", 1, 12);
    // Captions and stored values pair up by position: "beste x Teilnehmer" stands for "2". Both
    // lists need the same length and order.
    DBValueComboBoxMANN_ANZAHL_WERTUNGSART =
        valueList("MANN_ANZAHL_WERTUNGSART", {"erste x Teilnehmer", "beste x Teilnehmer"}, {"1", "2"});
    DBValueComboBoxZUSCHLAG_ART = valueList(
        "ZUSCHLAG_ART", {"% vom Geschossenen", "% vom Nichterreichten", "Fixe Ringe"}, {"G", "N", "F"});
    DBCheckBoxSCHUSS_BILD = check("SCHUSS_BILD", "Ausdruck mit Schußbild");
    DBCheckBoxPUNKTEWERTUNG = check("PUNKTEWERTUNG", "Punktewertung", "J", "N");
    DBValueComboBoxFINALE2013 =
        valueList("FINALE2013", {"Bis ISSF Regeln 2013 (alt)", "Ab ISSF Regeln 2013 (neu)"}, {"F", "T"});
    DBEditFAKTOR_PISTOLE = dbEdit("FAKTOR_PISTOLE");
    DBEditDISAG_EXPORT = dbEdit("DISAG_EXPORT");
    // The two Streicher numbers may be 0, while at least one participant has to count for a team.
    DBSpinEditSTREICHER = spin("STREICHER", 0, 12);
    DBSpinEditSTREICHER_MANNSCHAFT = spin("STREICHER_MANNSCHAFT", 0, 12);
    DBCheckBoxSCHNITT_BEI_RUNDEN = check("SCHNITT_BEI_RUNDEN", "Schnitt auf Rangliste drucken");
    DBValueComboBoxSCHNITT_RUNDEN =
        valueList("SCHNITT_RUNDEN", {"alle Runden", "geschossene Runden"}, {"A", "G"});

    QFormLayout* t = Mannschaft();
    // This editor comes from the base frame; only its row is made here.
    t->addRow(QStringLiteral("Mannschaftseinteilung nach:"), DBValueComboBoxMANN_EINTEILUNG);
    t->addRow(QStringLiteral("Teilnehmer gewertet:"), DBSpinEditMANN_ANZAHL_GEWERTET);
    t->addRow(QStringLiteral("Teilnehmerwertungsart:"), DBValueComboBoxMANN_ANZAHL_WERTUNGSART);
    QFormLayout* general = Allgemein();
    general->addRow(GroupBoxMANNSCHAFT);
    general->addRow(QStringLiteral("Zuschlagart:"), DBValueComboBoxZUSCHLAG_ART);
    general->addRow(DBCheckBoxSCHUSS_BILD);
    general->addRow(DBCheckBoxPUNKTEWERTUNG);
    general->addRow(QStringLiteral("Finale:"), DBValueComboBoxFINALE2013);
    auto* teiler = new QGroupBox(QStringLiteral("Teilerwertung"));
    (new QFormLayout(teiler))->addRow(QStringLiteral("Teilerfaktor für Pistole:"), DBEditFAKTOR_PISTOLE);
    general->addRow(teiler);
    general->addRow(QStringLiteral("Letzter Schütze an Optiscore:"), DBEditDISAG_EXPORT);

    TabSheetRUNDEN = new QWidget;
    PageControl->addTab(TabSheetRUNDEN, QStringLiteral("Runden"));
    auto* rounds = new QVBoxLayout(TabSheetRUNDEN);
    auto* streicher = new QGroupBox(QStringLiteral("Streicher"));
    auto* s = new QFormLayout(streicher);
    s->addRow(QStringLiteral("Einzelwertung:"), DBSpinEditSTREICHER);
    s->addRow(QStringLiteral("Mannschaftswertung:"), DBSpinEditSTREICHER_MANNSCHAFT);
    rounds->addWidget(streicher);
    auto* schnitt = new QGroupBox(QStringLiteral("Schnitt"));
    auto* a = new QFormLayout(schnitt);
    a->addRow(DBCheckBoxSCHNITT_BEI_RUNDEN);
    a->addRow(QStringLiteral("Basis für Schnittberechnung:"), DBValueComboBoxSCHNITT_RUNDEN);
    rounds->addWidget(schnitt);
    rounds->addStretch();

    // The editors above know their column but are given no data source here. This list is how the
    // base frame learns of them, so a new editor must be added to it too.
    AddBound({DBSpinEditMANN_ANZAHL_GEWERTET, DBValueComboBoxMANN_ANZAHL_WERTUNGSART,
              DBValueComboBoxZUSCHLAG_ART, DBCheckBoxSCHUSS_BILD, DBCheckBoxPUNKTEWERTUNG,
              DBValueComboBoxFINALE2013, DBEditFAKTOR_PISTOLE, DBEditDISAG_EXPORT, DBSpinEditSTREICHER,
              DBSpinEditSTREICHER_MANNSCHAFT, DBCheckBoxSCHNITT_BEI_RUNDEN, DBValueComboBoxSCHNITT_RUNDEN});
}

void TfrmFramePistolenKonfiguration::InitStatus(QStatusBar* StatusBar) {
    DBSpinEditMANN_ANZAHL_GEWERTET->setMaxValue(12);
    TabSheetRUNDEN->setEnabled(true);
    TfrmFrameBewerbKonfiguration::InitStatus(StatusBar);
}

// Pages are compared by pointer, so the order of the tabs may change. A page that is not named
// here leaves the focus where it is.
void TfrmFramePistolenKonfiguration::PageControlChange() {
    QWidget* page = PageControl->currentWidget();
    if (page == TabSheetALLGEMEIN)
        DBEditBEZEICHNUNG->setFocus();
    else if (page == TabSheetVERANSTALTER)
        DBEditVERANSTALTER->setFocus();
    else if (page == TabSheetRUNDEN)
        DBSpinEditSTREICHER->setFocus();
}
