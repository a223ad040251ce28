#include "exchange/BewerbExportieren.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/widgets/dialoge.h"
#include "data/Connection.h"
#include "exchange/BewerbExport.h"
#include "exchange/ExportHelper.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

TfrmBewerbExportieren::TfrmBewerbExportieren(QWidget* parent) : QDialog(parent) {
    setObjectName("frmBewerbExportieren");
    setWindowTitle("Bewerb exportiern");
    setFixedSize(560, 420);
    auto* v = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Bewerb:", this), 0, 0);
    DBTextBEZEICHNUNG = new QLabel(this);
    DBTextBEZEICHNUNG->setObjectName("DBTextBEZEICHNUNG");
    grid->addWidget(DBTextBEZEICHNUNG, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Pfad:", this), 1, 0);
    EditPFAD = new QLineEdit(this);
    EditPFAD->setObjectName("EditPFAD");
    grid->addWidget(EditPFAD, 1, 1);
    ButtonPFAD = new QToolButton(this);
    ButtonPFAD->setObjectName("ButtonPFAD");
    ButtonPFAD->setText("...");
    grid->addWidget(ButtonPFAD, 1, 2);
    v->addLayout(grid);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setValue(0);
    v->addWidget(ProgressBar);
    v->addWidget(new QLabel("Status:", this));
    ListBoxSTATUS = new QListWidget(this);
    ListBoxSTATUS->setObjectName("ListBoxSTATUS");
    v->addWidget(ListBoxSTATUS, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtnEXPORT = new QPushButton("&Exportieren", this);
    BitBtnEXPORT->setObjectName("BitBtnEXPORT");
    BitBtnABBRUCH = new QPushButton("&Abbruch", this);
    BitBtnABBRUCH->setObjectName("BitBtnABBRUCH");
    buttons->addWidget(BitBtnEXPORT);
    buttons->addWidget(BitBtnABBRUCH);
    v->addLayout(buttons);

    connect(BitBtnEXPORT, &QPushButton::clicked, this, &TfrmBewerbExportieren::BitBtnEXPORTClick);
    connect(BitBtnABBRUCH, &QPushButton::clicked, this, &TfrmBewerbExportieren::BitBtnABBRUCHClick);
    connect(ButtonPFAD, &QToolButton::clicked, this, &TfrmBewerbExportieren::choosePath);
}

void TfrmBewerbExportieren::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmBewerbExportieren::done(int r) {
    FormClose();
    QDialog::done(r);
}

void TfrmBewerbExportieren::FormShow() {
    data::Dataset& bewerb = DM1->TBewerb;
    DBTextBEZEICHNUNG->setText(
        bewerb.Active() && !bewerb.IsEmpty() ? bewerb.FieldByName("BEZEICHNUNG").AsString() : QString());
    QString path = ZelvoConfig->GetExport_Pfad();
    if (!path.isEmpty() && path.endsWith('/')) path += GetExportDBName();
    EditPFAD->setText(path);
}

void TfrmBewerbExportieren::FormClose() {
    ZelvoConfig->SetExport_Pfad(EditPFAD->text());
}

void TfrmBewerbExportieren::choosePath() {
    QFileDialog chooser(this, QString(), EditPFAD->text(), "Firebird Datenbank (*.fdb)");
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setOption(QFileDialog::ReadOnly, false);
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        EditPFAD->setText(chooser.selectedFiles().first());
}

void TfrmBewerbExportieren::Status(const QString& text) {
    ListBoxSTATUS->addItem(text);
    ListBoxSTATUS->setCurrentRow(ListBoxSTATUS->count() - 1);
    QCoreApplication::processEvents();
}

void TfrmBewerbExportieren::Buttons(bool on) {
    BitBtnEXPORT->setEnabled(on);
    BitBtnABBRUCH->setEnabled(on);
    EditPFAD->setEnabled(on);
    ButtonPFAD->setEnabled(on);
}

void TfrmBewerbExportieren::BitBtnEXPORTClick() {
    if (EditPFAD->text().isEmpty()) {
        platform::showError(TranslateString("Sie müssen einen Dateinamen angeben!"));
        return;
    }
    ListBoxSTATUS->clear();
    data::Dataset& bewerb = DM1->TBewerb;
    const int bewerbId =
        bewerb.Active() && !bewerb.IsEmpty() ? bewerb.FieldByName("BEWERB_ID").AsInteger() : 0;
    if (bewerbId == 0) {
        platform::showError(TranslateString("Sie müssen einen Bewerb auswählen!"));
        return;
    }
    Buttons(false);
    if (!DoExport()) return;
    platform::showInformation(TranslateString("Der Bewerb wurde exportiert."));
    Buttons(true);
    ListBoxSTATUS->clear();
    accept();
}

bool TfrmBewerbExportieren::DoExport() {
    Status("Lösche bestehende Exportdateien ...");
    const QString fileName = bewerbexport::CompleteFileName(EditPFAD->text());
    EditPFAD->setText(fileName);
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
        platform::showError(QString::fromUtf8(e.what()));
        return false;
    }
    Buttons(true);
    return true;
}

void RegisterBewerbExportieren() {
    RegisterDialog("BewerbExportieren",
                   [](QWidget* owner, const QVariantList&) { return new TfrmBewerbExportieren(owner); });
}
