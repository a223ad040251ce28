/*
 * Lets the user fill in a new row of the data module's TBewerb dataset and posts it.
 * ShowModalParam runs the dialog; its first show puts the dataset into insert state with starting
 * values, and the controls then edit that row directly. OK moves pending input into the fields,
 * checks the name, fills the other columns and posts. Closing goes through done, where the ok flag
 * decides whether a pending insert is cancelled. TBewerb belongs to the data module, so its state
 * is checked before the row is touched.
 */
#include "core/mainwindow/Bewerb_Neu.h"

#include "core/widgets/DBControls.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TfrmBewerb_Neu::TfrmBewerb_Neu(QWidget* parent) : QDialog(parent) {
    setObjectName("frmBewerb_Neu");
    setWindowTitle("Neuer Bewerb");
    setFixedSize(366, 191);
    // The dialog can be built without a data module, with its controls left unbound. Showing it
    // needs one, because FormShow uses DM1 directly.
    data::Dataset* bewerb = DM1 ? &DM1->TBewerb : nullptr;

    auto* grid = new QGridLayout(this);
    auto addRow = [&](int row, const char* name, const char* caption, QWidget* control) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
    };

    DBEditBEZEICHNUNG = new TDBEdit(this);
    DBEditBEZEICHNUNG->setObjectName("DBEditBEZEICHNUNG");
    DBEditBEZEICHNUNG->setDataSource(bewerb);
    DBEditBEZEICHNUNG->setDataField("BEZEICHNUNG");
    limitToCharacters(DBEditBEZEICHNUNG, 50);
    addRow(0, "LabelBEZEICHNUNG", "Bezeichnung:", DBEditBEZEICHNUNG);

    JvDBDateEditDATUM_VON = new TDBDateEdit(this);
    JvDBDateEditDATUM_VON->setObjectName("JvDBDateEditDATUM_VON");
    JvDBDateEditDATUM_VON->setDisplayFormat("dd.MM.yyyy");
    JvDBDateEditDATUM_VON->setDataSource(bewerb);
    JvDBDateEditDATUM_VON->setDataField("DATUM_VON");
    // Focus events go to the edit and not to the dialog, so the filter is how the dialog learns
    // that the begin date was left.
    JvDBDateEditDATUM_VON->installEventFilter(this);
    addRow(1, "LabelDATUM_VON", "Begin:", JvDBDateEditDATUM_VON);

    JvDBDateEditDATUM_BIS = new TDBDateEdit(this);
    JvDBDateEditDATUM_BIS->setObjectName("JvDBDateEditDATUM_BIS");
    JvDBDateEditDATUM_BIS->setDisplayFormat("dd.MM.yyyy");
    JvDBDateEditDATUM_BIS->setDataSource(bewerb);
    JvDBDateEditDATUM_BIS->setDataField("DATUM_BIS");
    addRow(2, "LabelDATUM_BIS", "Ende:", JvDBDateEditDATUM_BIS);

    DBLookupComboBoxBEW_ART_ID = new TDBLookupComboBox(this);
    DBLookupComboBoxBEW_ART_ID->setObjectName("DBLookupComboBoxBEW_ART_ID");
    DBLookupComboBoxBEW_ART_ID->setKeyField("BEW_ART_ID");
    DBLookupComboBoxBEW_ART_ID->setListField("BEZEICHNUNG");
    // Two datasets meet here: TBew_Art supplies the choices, and the chosen key goes into the
    // BEW_ART_ID of the new row.
    if (DM1) DBLookupComboBoxBEW_ART_ID->setListSource(&DM1->TBew_Art);
    DBLookupComboBoxBEW_ART_ID->setDataSource(bewerb);
    DBLookupComboBoxBEW_ART_ID->setDataField("BEW_ART_ID");
    addRow(3, "LabelBEW_ART_ID", "Bewerbsart:", DBLookupComboBoxBEW_ART_ID);

    auto* buttons = new QHBoxLayout;
    ButtonOK = new QPushButton("OK", this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setDefault(true);
    ButtonABBRUCH = new QPushButton("Abbruch", this);
    ButtonABBRUCH->setObjectName("ButtonABBRUCH");
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonABBRUCH);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(ButtonOK, &QPushButton::clicked, this, &TfrmBewerb_Neu::ButtonOKClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &TfrmBewerb_Neu::ButtonABBRUCHClick);
}

// The result is the ok flag and not exec's return code; ButtonOKClick sets it only after a
// successful post.
bool TfrmBewerb_Neu::ShowModalParam() {
    ok = false;
    exec();
    return ok;
}

void TfrmBewerb_Neu::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt can send further show events, for example when a minimised window comes back. A second
    // FormShow would overwrite the dates and kind already entered.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmBewerb_Neu::FormShow() {
    data::Dataset& b = DM1->TBewerb;
    if (b.State() != data::DatasetState::Insert) b.Insert();
    // The clock is read once, so begin and end hold the same instant even when the dialog opens at
    // midnight.
    const QDateTime now = platform::now();
    b.FieldByName("DATUM_VON").SetAsDateTime(now);
    b.FieldByName("DATUM_BIS").SetAsDateTime(now);
    b.FieldByName("BEW_ART_ID").SetAsInteger(1);
    DBEditBEZEICHNUNG->setFocus();
}

bool TfrmBewerb_Neu::eventFilter(QObject* watched, QEvent* event) {
    // Runs before the edit's own focus-out, so its pending text is written here first.
    if (watched == JvDBDateEditDATUM_VON && event->type() == QEvent::FocusOut) JvDBDateEditDATUM_VONExit();
    // The event is passed on, so the edit still gets its own focus-out.
    return QDialog::eventFilter(watched, event);
}

// An end date set earlier is overwritten: with 07.03. as the end, leaving a begin date of 05.03.
// makes the end 05.03. as well.
void TfrmBewerb_Neu::JvDBDateEditDATUM_VONExit() {
    data::Dataset& b = DM1->TBewerb;
    // The focus can also leave the edit when the row is no longer being edited; then nothing may
    // be written.
    if (b.State() != data::DatasetState::Insert && b.State() != data::DatasetState::Edit) return;
    try {
        // The typed text has to reach DATUM_VON before the copy below reads it, or the end date
        // would get the previous begin date.
        JvDBDateEditDATUM_VON->FinishTyping();
        JvDBDateEditDATUM_VON->DataLink().UpdateRecord();
        b.FieldByName("DATUM_BIS").setValue(b.FieldByName("DATUM_VON").Value());
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TfrmBewerb_Neu::ButtonOKClick() {
    data::Dataset& b = DM1->TBewerb;
    if (b.State() != data::DatasetState::Insert) return;
    try {
        // Enter triggers the default button without moving the focus, so text may still be only in
        // a control. The name check below reads the field.
        TDataLink::UpdateRecords(b);
        // A name of blanks only is no name.
        if (b.FieldByName("BEZEICHNUNG").AsString().trimmed().isEmpty()) {
            platform::showError(TranslateString("Das Eingabefeld Bezeichnung darf nicht leer sein!"));
            // The dialog stays open with the row in insert state, so the name can be added.
            return;
        }
        b.FieldByName("FINALE").SetAsString("T");
        b.FieldByName("MANN_EINTEILUNG").SetAsInteger(1);
        b.FieldByName("SCHUSS_BILD").SetAsString("T");
        b.FieldByName("LOGO").SetAsString(ZelvoConfig ? ZelvoConfig->GetLogo() : QString());
        data::Field& veranstalter = b.FieldByName("VERANSTALTER");
        const QString verein = ZelvoConfig ? ZelvoConfig->GetVerein() : QString();
        // A Size of 0 means no known limit, and the name is taken whole. With a Size of 50, a name
        // of 60 characters is cut to 50.
        veranstalter.SetAsString(veranstalter.Size() > 0 ? data::cutToCharacters(verein, veranstalter.Size()) : verein);
        b.FieldByName("STREICHER").SetAsInteger(0);
        b.FieldByName("FAKTOR_PISTOLE").SetAsFloat(2.9);
        b.FieldByName("MANN_ANZAHL_GEWERTET").SetAsInteger(4);
        b.FieldByName("MANN_SERIEN_GEWERTET").SetAsInteger(5);
        b.FieldByName("MANN_ANZAHL_WERTUNGSART").SetAsInteger(1);
        b.FieldByName("MANN_SERIEN_WERTUNGSART").SetAsInteger(1);
        b.Post();
    } catch (const std::exception& e) {
        // The row stays in insert state: the user can correct it or cancel.
        ShowDataError(e);
        return;
    }
    // The row is already posted here. A failed refresh is shown, but the dialog still ends as a
    // success.
    try {
        b.Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    // Set before accept, because accept calls done, which reads the flag.
    ok = true;
    accept();
}

void TfrmBewerb_Neu::ButtonABBRUCHClick() {
    reject();
}

void TfrmBewerb_Neu::cancelInsert() {
    if (!DM1) return;
    data::Dataset& b = DM1->TBewerb;
    // Only a pending insert is undone; a dataset in another state is left alone.
    if (b.State() != data::DatasetState::Insert) return;
    try {
        b.Cancel();
        b.Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TfrmBewerb_Neu::done(int r) {
    // The cancel comes before QDialog::done, so it is finished when exec returns to
    // ShowModalParam.
    if (!ok) cancelInsert();
    QDialog::done(r);
}
