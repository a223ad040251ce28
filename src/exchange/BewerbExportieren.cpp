/*
 * Lets the user export one competition into a transfer file. A click on the button checks that
 * there is a file name and a current competition, locks the buttons and calls DoExport(). That
 * puts a copy of the template at the target, opens it over a connection of its own and has
 * ExportTables() fill it. Each way out of DoExport() leaves the buttons as its outcome needs them:
 * usable after a refused target, locked after a broken export.
 */
#include "exchange/BewerbExportieren.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "data/Connection.h"
#include "exchange/BewerbExport.h"
#include "exchange/ExportHelper.h"
#include "platform/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <exception>

TfrmBewerbExportieren::TfrmBewerbExportieren(QWidget* parent)
    : TfrmTransferDialog(parent, "frmBewerbExportieren", "Bewerb exportiern") {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Bewerb:", this));
    DBTextBEZEICHNUNG = new QLabel(this);
    DBTextBEZEICHNUNG->setObjectName("DBTextBEZEICHNUNG");
    row->addWidget(DBTextBEZEICHNUNG, 1);
    top->addLayout(row);
    BitBtnEXPORT = addActionButton("BitBtnEXPORT", "&Exportieren");
    connect(BitBtnEXPORT, &QPushButton::clicked, this, &TfrmBewerbExportieren::BitBtnEXPORTClick);
}

void TfrmBewerbExportieren::FormShow() {
    TfrmTransferDialog::FormShow();
    data::Dataset& bewerb = DM1->TBewerb;
    DBTextBEZEICHNUNG->setText(
        bewerb.Active() && !bewerb.IsEmpty() ? bewerb.FieldByName("BEZEICHNUNG").AsString() : QString());
}

void TfrmBewerbExportieren::BitBtnEXPORTClick() {
    if (EditPFAD->text().isEmpty()) {
        platform::showError(TranslateString("Sie müssen einen Dateinamen angeben!"));
        return;
    }
    ListBoxSTATUS->clear();
    data::Dataset& bewerb = DM1->TBewerb;
    // 0 stands for "nothing selected": a closed or empty table gives it without a field being
    // read, and the check below turns it into a message.
    const int bewerbId =
        bewerb.Active() && !bewerb.IsEmpty() ? bewerb.FieldByName("BEWERB_ID").AsInteger() : 0;
    if (bewerbId == 0) {
        platform::showError(TranslateString("Sie müssen einen Bewerb auswählen!"));
        return;
    }
    Buttons(false);
    // No message here: DoExport() has shown its own and has set the buttons for the way it failed.
    if (!DoExport()) return;
    platform::showInformation(TranslateString("Der Bewerb wurde exportiert."));
    Buttons(true);
    ListBoxSTATUS->clear();
    accept();
}

bool TfrmBewerbExportieren::DoExport() {
    Status("Lösche bestehende Exportdateien ...");
    const QString fileName = bewerbexport::CompleteFileName(EditPFAD->text());
    // The completed name goes back into the edit, so the user sees which file is really written.
    EditPFAD->setText(fileName);
    // An empty string means "go on". The target is checked before CopyTemplate() writes to it, and
    // a refusal skips the copy. The transfer connection is opened only once both have passed.
    QString refusal = bewerbexport::RefusedTarget(fileName, GetExportDB(), DM1->IBODatabase);
    if (refusal.isEmpty()) refusal = bewerbexport::CopyTemplate(GetExportDB(), fileName);
    if (!refusal.isEmpty()) {
        platform::showError(refusal);
        Buttons(true);
        return false;
    }
    data::Connection transfer;
    try {
        OpenDBExport(transfer, fileName);
        bewerbexport::ExportTables(
            DM1->IBODatabase, transfer, DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger(),
            [this](const QString& line) { Status(line); }, ProgressBar);
        CloseDBExport(transfer);
    } catch (const std::exception& e) {
        CloseDBExport(transfer);
        ProgressBar->setValue(0);
        // The buttons stay disabled, as after any broken export: the dialog
        // can only be closed by its frame.
        Status(QString());
        Status(TranslateString("FEHLER: Export fehlgeschlagen!"));
        platform::showError(
            TranslateString("Beim Exportieren der Daten ist ein schwerer Fehler aufgetreten") + "\r" +
            TranslateString("Das Ergebnis ist unvollständig!"));
        ShowDataError(e);
        // False keeps the caller from announcing success and closing the dialog with accept().
        return false;
    }
    Buttons(true);
    return true;
}

void RegisterBewerbExportieren() {
    RegisterDialog("BewerbExportieren",
                   [](QWidget* owner, const QVariantList&) { return new TfrmBewerbExportieren(owner); });
}
