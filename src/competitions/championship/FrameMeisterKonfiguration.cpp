/*
 * Builds the championship's settings controls into the form layouts of the base frame and keeps
 * their enabled states and the points sum in step with the competition row in DM1->TBewerb. The
 * constructor only creates, arranges and connects; Bound later hangs a RowWatch on the dataset it
 * is given. From then on updates arrive two ways: from the watcher when the row changes, and from
 * signals and focus events when the user works the controls. The rules read the stored fields,
 * except the points group, which follows its check box. They change only the screen; writing to
 * the row is left to the bound controls.
 */
#include "competitions/championship/FrameMeisterKonfiguration.h"

#include "competitions/championship/FramePages.h"
#include "core/widgets/DBControls.h"
#include "core/mainwindow/Main.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QtMath>

// Any change of the row's data, typed or written: the scoring-type rule and the sum follow it.
class TfrmFrameMeisterKonfiguration::RowWatch : public data::DatasetObserver {
public:
    // Registers itself for its whole lifetime, so the dataset and the frame must both outlive the
    // watcher.
    RowWatch(data::Dataset& d, TfrmFrameMeisterKonfiguration& f) : d_(d), f_(f) { d_.addObserver(this); }
    ~RowWatch() override { d_.removeObserver(this); }
    void rowChanged(int) override { changed(); }
    void stateChanged() override { changed(); }
    void currentRowChanged(int) override { changed(); }

private:
    // Neither call writes to the row, so reacting to a change here does not set off another one.
    void changed() {
        f_.DBValueComboBoxWERTUNGSARTChange();
        f_.CalcPunkte();
    }
    data::Dataset& d_;
    TfrmFrameMeisterKonfiguration& f_;
};

TfrmFrameMeisterKonfiguration::TfrmFrameMeisterKonfiguration(QWidget* parent)
    : TfrmFrameBewerbKonfiguration(parent) {
    setObjectName("frmFrameMeisterKonfiguration");
    // Texts and stored codes pair up by position: "Beste x Serien" is stored as "B", the code
    // DBValueComboBoxWERTUNGSARTChange tests for.
    DBValueComboBoxWERTUNGSART = valueList("WERTUNGSART", {"Meisterschaft", "Beste x Serien"}, {"A", "B"});
    DBValueComboBoxANZAHL_BESTE_SERIEN =
        valueList("ANZAHL_BESTE_SERIEN", {"1", "2", "3", "4", "5", "6"}, {"1", "2", "3", "4", "5", "6"});
    // "Standard" has to stay the first entry, because the scoring-type rule shows it by index 0.
    // CheckWertungsart compares the stored code with "S".
    DBValueComboBoxMANNSCHAFTSWERTUNG = valueList("MANNSCHAFTSWERTUNG", {"Standard", "Vergleichskampf"}, {"S", "V"});
    DBSpinEditMANN_ANZAHL_GEWERTET = new TDBSpinEdit;
    DBSpinEditMANN_ANZAHL_GEWERTET->setDataField("MANN_ANZAHL_GEWERTET");
    DBSpinEditMANN_ANZAHL_GEWERTET->setMinValue(1);
    DBSpinEditMANN_ANZAHL_GEWERTET->setMaxValue(12);
    DBSpinEditMANN_ANZAHL_GEWERTET->setEditorEnabled(false);  // moved by its arrows only
    DBValueComboBoxMANN_ANZAHL_WERTUNGSART =
        valueList("MANN_ANZAHL_WERTUNGSART", {"erste x Teilnehmer", "beste x Teilnehmer"}, {"1", "2"});
    DBValueComboBoxFINALE2013 =
        valueList("FINALE2013", {"Bis ISSF Regeln 2013 (alt)", "Ab ISSF Regeln 2017 (neu)"}, {"F", "T"});
    DBCheckBoxSCHUSS_BILD = dbCheck("SCHUSS_BILD", "Ausdruck mit Schußbild");
    DBCheckBoxSCHNITT_BEI_RUNDEN = dbCheck("SCHNITT_BEI_RUNDEN", "Schnitt auf Rangliste drucken");
    DBCheckBoxPUNKTEWERTUNG = dbCheck("PUNKTEWERTUNG", "Ehrenscheiben Punktewertung");
    // Stored as "J" or "N"; this is the one box here that sets its own pair of values.
    DBCheckBoxPUNKTEWERTUNG->setValues("J", "N");
    DBEditPUNKTE_TEXT = dbEdit("PUNKTE_TEXT");
    DBEditPUNKTE_BETRAG = dbEdit("PUNKTE_BETRAG");
    DBEditPUNKTE_SCHUETZEN = dbEdit("PUNKTE_SCHUETZEN");
    DBEditPUNKTE_SCHRITT = dbEdit("PUNKTE_SCHRITT");
    // A plain line edit without a data field: CalcPunkte fills it, and it is left out of the
    // AddBound list below.
    EditSUMME = new QLineEdit;
    EditSUMME->setReadOnly(true);
    DBEditFAKTOR_PISTOLE = dbEdit("FAKTOR_PISTOLE");
    DBCheckBoxZUSCHLAG_EINZELWERTUNG = dbCheck("ZUSCHLAG_EINZELWERTUNG", "Einzelwertung");
    DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG = dbCheck("ZUSCHLAG_MANNSCHAFTSWERTUNG", "Mannschaftswertung");
    DBValueComboBoxZUSCHLAG_ART =
        valueList("ZUSCHLAG_ART", {"% vom Geschossenen", "% vom Nichterreichten", "Fixe Ringe"}, {"G", "N", "F"});
    DBEditDISAG_EXPORT = dbEdit("DISAG_EXPORT");

    QFormLayout* general = Allgemein();
    // The controls are created without a parent; the layouts they are added to hand them to the
    // surrounding group box, which then owns them.
    auto* scoring = new QGroupBox("Wertungsart");
    auto* s = new QFormLayout(scoring);
    s->addRow("Wertungsart:", DBValueComboBoxWERTUNGSART);
    s->addRow("Anz. Serien", DBValueComboBoxANZAHL_BESTE_SERIEN);
    general->addRow(scoring);
    QFormLayout* t = Mannschaft();
    t->addRow("Wertungsart:", DBValueComboBoxMANNSCHAFTSWERTUNG);
    t->addRow("Mannschaftseinteilung nach:", DBValueComboBoxMANN_EINTEILUNG);
    t->addRow("Teilnehmer gewertet:", DBSpinEditMANN_ANZAHL_GEWERTET);
    t->addRow("Teilnehmerwertungsart:", DBValueComboBoxMANN_ANZAHL_WERTUNGSART);
    general->addRow(GroupBoxMANNSCHAFT);
    general->addRow("Finale:", DBValueComboBoxFINALE2013);
    general->addRow(DBCheckBoxSCHUSS_BILD);
    general->addRow(DBCheckBoxSCHNITT_BEI_RUNDEN);
    general->addRow(DBCheckBoxPUNKTEWERTUNG);
    GroupBoxPUNKTE = new QGroupBox("Konfiguration Punktewertung Ehrenscheiben");
    auto* p = new QFormLayout(GroupBoxPUNKTE);
    p->addRow("Überschrift:", DBEditPUNKTE_TEXT);
    p->addRow("Betrag 1. Rang:", DBEditPUNKTE_BETRAG);
    p->addRow("Schützen:", DBEditPUNKTE_SCHUETZEN);
    p->addRow("Schrittweite:", DBEditPUNKTE_SCHRITT);
    p->addRow("Summe:", EditSUMME);
    general->addRow(GroupBoxPUNKTE);
    auto* teiler = new QGroupBox("Teilerwertung");
    (new QFormLayout(teiler))->addRow("Teilerfaktor für Pistole:", DBEditFAKTOR_PISTOLE);
    general->addRow(teiler);
    auto* zuschlag = new QGroupBox("Zuschläge");
    auto* z = new QFormLayout(zuschlag);
    z->addRow(DBCheckBoxZUSCHLAG_EINZELWERTUNG);
    z->addRow(DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG);
    // The label is kept in a variable so that it can be hidden together with its list; a row made
    // from a plain text would leave the caption standing. The hidden list is still passed to
    // AddBound with the others.
    auto* zuschlagArt = new QLabel("Zuschlagart:");
    z->addRow(zuschlagArt, DBValueComboBoxZUSCHLAG_ART);
    zuschlagArt->hide();
    DBValueComboBoxZUSCHLAG_ART->hide();
    general->addRow(zuschlag);
    general->addRow("Letzter Schütze an Optiscore:", DBEditDISAG_EXPORT);
    AddBound({DBValueComboBoxWERTUNGSART, DBValueComboBoxANZAHL_BESTE_SERIEN, DBValueComboBoxMANNSCHAFTSWERTUNG,
              DBSpinEditMANN_ANZAHL_GEWERTET, DBValueComboBoxMANN_ANZAHL_WERTUNGSART, DBValueComboBoxFINALE2013,
              DBCheckBoxSCHUSS_BILD, DBCheckBoxSCHNITT_BEI_RUNDEN, DBCheckBoxPUNKTEWERTUNG, DBEditPUNKTE_TEXT,
              DBEditPUNKTE_BETRAG, DBEditPUNKTE_SCHUETZEN, DBEditPUNKTE_SCHRITT, DBEditFAKTOR_PISTOLE,
              DBCheckBoxZUSCHLAG_EINZELWERTUNG, DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG, DBValueComboBoxZUSCHLAG_ART,
              DBEditDISAG_EXPORT});

    // The scoring-type list: change, click, drop-down, entry and exit.
    connect(DBValueComboBoxWERTUNGSART, &QComboBox::activated, this, [this] { DBValueComboBoxWERTUNGSARTChange(); });
    // currentIndexChanged also fires when the index is set by code, which activated does not. One
    // choice by the user can therefore run the rule twice; that only repeats the same enabled
    // states.
    connect(DBValueComboBoxWERTUNGSART, &QComboBox::currentIndexChanged, this,
            [this] { DBValueComboBoxWERTUNGSARTChange(); });
    connect(DBValueComboBoxMANNSCHAFTSWERTUNG, &QComboBox::activated, this, [this] { CheckWertungsart(); });
    connect(DBCheckBoxPUNKTEWERTUNG, &QCheckBox::clicked, this, [this] { CheckPunkteWertung(); });
    // The focus events of these four controls go through eventFilter, which applies the rules
    // again on entry or exit.
    for (QWidget* w : std::initializer_list<QWidget*>{DBValueComboBoxWERTUNGSART, DBValueComboBoxMANNSCHAFTSWERTUNG,
                                                     DBCheckBoxPUNKTEWERTUNG, DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG})
        w->installEventFilter(this);
}

// Defined here because RowWatch is complete only in this file, and unique_ptr needs the full type
// to delete it. The watcher goes before the base class deletes the child widgets, so it cannot
// call into controls that are gone.
TfrmFrameMeisterKonfiguration::~TfrmFrameMeisterKonfiguration() = default;

// Replaces an earlier watcher, which signs off from its dataset as it is destroyed.
void TfrmFrameMeisterKonfiguration::Bound(data::Dataset& b) { watch_ = std::make_unique<RowWatch>(b, *this); }

// The base frame runs first; without a bound row the rules have nothing to read and are skipped.
void TfrmFrameMeisterKonfiguration::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameBewerbKonfiguration::InitStatus(StatusBar);
    if (!IsBound()) return;
    DBValueComboBoxWERTUNGSARTChange();
    CheckPunkteWertung();
    CalcPunkte();
}

// Decides by the stored field, not by the list's index. Any value other than "B", an empty one
// included, counts as the championship scoring. The guard is needed because the signals are
// connected in the constructor, before a row is bound.
void TfrmFrameMeisterKonfiguration::DBValueComboBoxWERTUNGSARTChange() {
    if (!IsBound() || !DM1->TBewerb.Active()) return;
    const bool besteSerien = DM1->TBewerb.FieldByName("WERTUNGSART").AsString() == "B";
    DBValueComboBoxANZAHL_BESTE_SERIEN->setEnabled(besteSerien);
    DBValueComboBoxMANNSCHAFTSWERTUNG->setEnabled(!besteSerien);
    if (besteSerien && DBValueComboBoxMANNSCHAFTSWERTUNG->currentIndex() != 0) {
        // On screen only: the stored team scoring stays what it is.
        const QSignalBlocker quiet(DBValueComboBoxMANNSCHAFTSWERTUNG);
        DBValueComboBoxMANNSCHAFTSWERTUNG->setCurrentIndex(0);
    }
}

// Only the exact code "S" enables the two team-count controls. The main window is told afterwards,
// if there is one, since its competition buttons are checked again after the team scoring was
// used.
void TfrmFrameMeisterKonfiguration::CheckWertungsart() {
    const bool standard = DM1->TBewerb.FieldByName("MANNSCHAFTSWERTUNG").AsString() == "S";
    DBSpinEditMANN_ANZAHL_GEWERTET->setEnabled(standard);
    DBValueComboBoxMANN_ANZAHL_WERTUNGSART->setEnabled(standard);
    if (frmMain) frmMain->CheckBewerbButtons();
}

void TfrmFrameMeisterKonfiguration::CheckPunkteWertung() {
    GroupBoxPUNKTE->setEnabled(DBCheckBoxPUNKTEWERTUNG->isChecked());
}

// Example: 10 shooters, step 2 and an amount of 50.5 give 10 x 2 + 51 = 71, as qRound64 rounds
// halves away from zero. The first factor is widened to 64 bits before multiplying, so 100000 x
// 100000 does not overflow.
void TfrmFrameMeisterKonfiguration::CalcPunkte() {
    if (!IsBound() || !DM1->TBewerb.Active()) return;
    data::Dataset& b = DM1->TBewerb;
    const qint64 sum = qint64(b.FieldByName("PUNKTE_SCHUETZEN").AsInteger()) * b.FieldByName("PUNKTE_SCHRITT").AsInteger() +
                       qRound64(b.FieldByName("PUNKTE_BETRAG").AsFloat());
    EditSUMME->setText(QString::number(sum));
}

// The scoring type is checked on entry and exit, the other watched controls on exit only. The
// event is always passed on, so the controls keep their normal focus handling.
bool TfrmFrameMeisterKonfiguration::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        if (watched == DBValueComboBoxWERTUNGSART) DBValueComboBoxWERTUNGSARTChange();
        else if (watched == DBValueComboBoxMANNSCHAFTSWERTUNG && type == QEvent::FocusOut) CheckWertungsart();
        else if (type == QEvent::FocusOut) CheckPunkteWertung();  // the points box and the team handicap box
    }
    return TfrmFrameBewerbKonfiguration::eventFilter(watched, event);
}
