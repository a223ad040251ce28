/*
 * Builds the common body of the transfer dialogs and carries the path between the configuration
 * and the edit. A derived dialog puts its rows into top and adds its action button; the first show
 * then loads the path through FormShow, and done stores it through FormClose. During its work it
 * reports through Status and locks the controls through Buttons.
 */
#include "exchange/TransferDialog.h"

#include "core/datamodule/config.h"
#include "exchange/ExportHelper.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmTransferDialog::TfrmTransferDialog(QWidget* parent, const QString& objectName, const QString& caption)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setFixedSize(560, 420);
    auto* v = new QVBoxLayout(this);
    top = new QVBoxLayout;
    v->addLayout(top);
    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel("Pfad:", this));
    EditPFAD = new QLineEdit(this);
    EditPFAD->setObjectName("EditPFAD");
    path->addWidget(EditPFAD, 1);
    ButtonPFAD = new QToolButton(this);
    ButtonPFAD->setObjectName("ButtonPFAD");
    ButtonPFAD->setText("...");
    path->addWidget(ButtonPFAD);
    v->addLayout(path);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setValue(0);
    v->addWidget(ProgressBar);
    v->addWidget(new QLabel("Status:", this));
    ListBoxSTATUS = new QListWidget(this);
    ListBoxSTATUS->setObjectName("ListBoxSTATUS");
    v->addWidget(ListBoxSTATUS, 1);
    auto* buttons = new QHBoxLayout;
    // addActionButton finds this layout by its name.
    buttons->setObjectName("buttons");
    buttons->addStretch();
    BitBtnABBRUCH = new QPushButton("&Abbruch", this);
    BitBtnABBRUCH->setObjectName("BitBtnABBRUCH");
    buttons->addWidget(BitBtnABBRUCH);
    v->addLayout(buttons);
    connect(BitBtnABBRUCH, &QPushButton::clicked, this, &TfrmTransferDialog::BitBtnABBRUCHClick);
    connect(ButtonPFAD, &QToolButton::clicked, this, &TfrmTransferDialog::choosePath);
}

QPushButton* TfrmTransferDialog::addActionButton(const QString& name, const QString& caption) {
    action_ = new QPushButton(caption, this);
    action_->setObjectName(name);
    auto* buttons = findChild<QHBoxLayout*>("buttons");
    // The layout holds the stretch and "&Abbruch", so count() - 1 is 1 and the new button lands
    // between them, to the left of "&Abbruch".
    buttons->insertWidget(buttons->count() - 1, action_);
    return action_;
}

// FormShow is virtual and runs here rather than in the constructor, so an override finds the
// derived dialog fully built. shown_ keeps a later show from overwriting an edited path.
void TfrmTransferDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

// accept and reject both end in done, so the path is stored after a cancel as well.
void TfrmTransferDialog::done(int r) {
    FormClose();
    QDialog::done(r);
}

void TfrmTransferDialog::FormShow() {
    QString path = ZelvoConfig->GetExport_Pfad();
    // Only a trailing slash marks a folder: "/daten/" gets the template's name appended, "/daten"
    // is taken as a file name. An empty path stays empty.
    if (!path.isEmpty() && path.endsWith('/')) path += GetExportDBName();
    EditPFAD->setText(path);
}

void TfrmTransferDialog::FormClose() {
    ZelvoConfig->SetExport_Pfad(EditPFAD->text());
}

void TfrmTransferDialog::choosePath() {
    QFileDialog chooser(this, QString(), EditPFAD->text(), "Firebird Datenbank (*.fdb)");
    // AnyFile also accepts a name that does not exist yet, as an export target may not.
    chooser.setFileMode(QFileDialog::AnyFile);
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        EditPFAD->setText(chooser.selectedFiles().first());
}

void TfrmTransferDialog::Status(const QString& text) {
    ListBoxSTATUS->addItem(text);
    ListBoxSTATUS->setCurrentRow(ListBoxSTATUS->count() - 1);
    QCoreApplication::processEvents();
}

// Status processes events, so controls left enabled would react to clicks in the middle of a run.
// action_ is null until addActionButton is called.
void TfrmTransferDialog::Buttons(bool on) {
    if (action_) action_->setEnabled(on);
    BitBtnABBRUCH->setEnabled(on);
    EditPFAD->setEnabled(on);
    ButtonPFAD->setEnabled(on);
}
