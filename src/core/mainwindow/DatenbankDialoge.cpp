/*
 * Makes a file backup of the database and runs the index optimisation, each from its own small
 * dialog. DatenbankSichern holds the whole backup with its checks and messages and also works
 * without a dialog or progress bar; TfrmDatenbankSichern only supplies the target and the bar.
 * TfrmDatenbankOptimieren leaves the work to the data module's OptimizeIndex. Both jobs are
 * started from a click handler and process events in their progress callbacks, so the buttons are
 * locked while they run.
 */
#include "core/mainwindow/DatenbankDialoge.h"

#include "core/datamodule/BackupState.h"
#include "core/tools/ToolUnit.h"
#include "core/datamodule/db_config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "core/widgets/DBControls.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The comparison ignores case and goes by text alone. An empty name, LOCALHOST and this computer's
// own name count as local; a server written in another form is taken as remote.
bool isThisComputer(const QString& server) {
    const QString s = server.toUpper();
    return s.isEmpty() || s == QLatin1String("LOCALHOST") || s == GetPCName().toUpper();
}

// "OK" and "Schliessen" at the right of a row.
QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* close) {
    ok->setObjectName("ButtonOK");
    close->setObjectName("ButtonCLOSE");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(close);
    return row;
}

} // namespace

// The checks run before anything is touched. Each refusal shows its own message except an empty
// target, which just returns false.
bool DatenbankSichern(const QString& targetFile, QProgressBar* progress) {
    if (!isThisComputer(DbConfig->GetServerName())) {
        platform::showError(TranslateString("Die Müssen das Backup der Datenbank am Server durchführen!"));
        return false;
    }
    if (targetFile.isEmpty()) return false;
    const QString source = DbConfig->GetDatabaseFileName();
    // The server name can say local while the file is not on this disk, so the file itself is
    // looked for too.
    if (!QFileInfo::exists(source)) {
        platform::showError(TranslateString("Die Datenbank wurde auf diesem Computer nicht gefunden!\rFühren Sie die Sicherung am Server durch."));
        return false;
    }
    // Both paths are made absolute first, so a relative target that names the database file is
    // refused as well.
    if (QFileInfo(targetFile).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) {
        platform::showError(TranslateString("Die Sicherung der Datenbank war nicht erfolgreich!"));
        return false;
    }
    backupstate::DatabaseCopy copy;
    try {
        // The data module's pending work is committed before the copy begins. It is inside the
        // try, so a commit that fails with a DbError is shown and no copy is started.
        DM1->Commit();
        // A backup mode left by a killed backup is ended first; a running
        // backup (here or on another computer) is waited for.
        copy = backupstate::copyDatabase(
            DM1->IBODatabase, source, targetFile,
            [progress](int percent) {
                // The caller may pass no bar; the copy then runs without progress display or event
                // processing.
                if (!progress) return;
                progress->setMaximum(100);
                progress->setValue(percent);
                // Keeps the window painted during the copy. It also delivers clicks, so the caller
                // has to lock its own buttons.
                QCoreApplication::processEvents();
            },
            [](const std::optional<backupstate::Holder>& holder) {
                // The exception object only carries the text into the error record; nothing is
                // thrown, and the copy goes on.
                DM1->WriteErrorRecord({}, std::runtime_error(TDM1::BackupModeEndedText(holder).toStdString()),
                                      "DatenbankSichern", "Zelvo");
            });
    } catch (const data::DbError& e) {
        ShowDataError(e);
        return false;
    }
    // This case has its own message because trying again later can help. The holder may be
    // unknown, and its place in the text then stays empty.
    if (copy.result == backupstate::CopyResult::HeldByRunning) {
        platform::showError(TranslateString("Die Datenbank wird gerade gesichert: ") +
                            (copy.holder ? copy.holder->describe() : QString()) +
                            TranslateString(". Bitte versuchen Sie es später noch einmal."));
        return false;
    }
    // Every result other than Copied that gets this far ends in the general failure message.
    const bool copied = copy.result == backupstate::CopyResult::Copied;
    if (copied)
        platform::showInformation(TranslateString("Die Sicherung der Datenbank wurde erstellt."));
    else
        platform::showError(TranslateString("Die Sicherung der Datenbank war nicht erfolgreich!"));
    return copied;
}

TfrmDatenbankSichern::TfrmDatenbankSichern(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDatenbankSichern");
    setWindowTitle("Datenbank sichern");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Sicherungsdatei", this), 0, 0);
    JvFilenameEditFileName = new QLineEdit(this);
    JvFilenameEditFileName->setObjectName("JvFilenameEditFileName");
    auto* browse = new QToolButton(this);
    browse->setText("...");
    auto* row = new QHBoxLayout;
    row->addWidget(JvFilenameEditFileName);
    row->addWidget(browse);
    grid->addLayout(row, 0, 1);
    ProgressBar = new QProgressBar(this);
    grid->addWidget(ProgressBar, 1, 0, 1, 2);
    ButtonOK = new QPushButton("Sichern", this);
    ButtonCLOSE = new QPushButton("Schliessen", this);
    auto* buttons = buttonRow(ButtonOK, ButtonCLOSE);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(this, "Sicherungsdatei", JvFilenameEditFileName->text(),
                                                       "All files (*.*);;Firebird Datenbank (*.fdb)");
        // A cancelled file dialog returns an empty name; the path already entered is then kept.
        if (!f.isEmpty()) JvFilenameEditFileName->setText(f);
    });
    connect(ButtonOK, &QPushButton::clicked, this, &TfrmDatenbankSichern::ButtonOKClick);
    connect(ButtonCLOSE, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmDatenbankSichern::ButtonOKClick() {
    // The copy processes events, so without the lock a second click would start another backup
    // inside the first.
    ButtonOK->setEnabled(false);
    ButtonCLOSE->setEnabled(false);
    // Blanks around the path are cut, so a target of blanks only counts as empty. The result is
    // not needed here, as the function shows its own messages.
    DatenbankSichern(JvFilenameEditFileName->text().trimmed(), ProgressBar);
    ButtonOK->setEnabled(true);
    ButtonCLOSE->setEnabled(true);
}

TfrmDatenbankOptimieren::TfrmDatenbankOptimieren(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDatenbankOptimieren");
    setWindowTitle("Datenbank optimieren");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Index:", this), 0, 0);
    LabelINDEX = new QLabel(this);
    LabelINDEX->setObjectName("LabelINDEX");
    LabelINDEX->setMinimumWidth(250);
    grid->addWidget(LabelINDEX, 0, 1);
    ProgressBar = new QProgressBar(this);
    grid->addWidget(ProgressBar, 1, 0, 1, 2);
    ButtonOK = new QPushButton("Optimieren", this);
    ButtonCLOSE = new QPushButton("Schliessen", this);
    auto* buttons = buttonRow(ButtonOK, ButtonCLOSE);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(ButtonOK, &QPushButton::clicked, this, &TfrmDatenbankOptimieren::ButtonOKClick);
    connect(ButtonCLOSE, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmDatenbankOptimieren::showEvent(QShowEvent* e) {
    // Removes the index name left by an earlier run when the dialog is shown again.
    LabelINDEX->clear();
    QDialog::showEvent(e);
}

void TfrmDatenbankOptimieren::ButtonOKClick() {
    ButtonOK->setEnabled(false);
    ButtonCLOSE->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        DM1->OptimizeIndex([this](int done, int total, const QString& index) {
            // The maximum is set before the value because QProgressBar ignores a value outside its
            // range. With 300 indexes and the default maximum of 100, a value of 150 would have no
            // effect.
            ProgressBar->setMaximum(total);
            ProgressBar->setValue(done);
            LabelINDEX->setText(index);
            QCoreApplication::processEvents();
        });
    } catch (...) {
        // The override cursor holds for the whole application until it is restored, so it and the
        // buttons are put back before the failure is passed on.
        QApplication::restoreOverrideCursor();
        ButtonOK->setEnabled(true);
        ButtonCLOSE->setEnabled(true);
        throw;
    }
    // Restored before the message, which would otherwise appear under the hourglass.
    QApplication::restoreOverrideCursor();
    ButtonOK->setEnabled(true);
    ButtonCLOSE->setEnabled(true);
    platform::showInformation(TranslateString("Die Datenbank wurde optimiert."));
    accept();
}
