/*
 * Backs up the database file and optimizes its indexes, each from a small dialog. A backup runs
 * only where the server is this computer, because it reads the database file directly:
 * DatenbankSichern brackets the file copy between StartBackup and EndBackup of the data module and
 * reports the outcome itself. Both dialogs lock their buttons while they work, and the data module
 * or the copy loop drives their progress bars.
 */
#include "core/DatenbankDialoge.h"

#include "core/ToolUnit.h"
#include "core/db_config.h"
#include "core/dm.h"
#include "core/translation.h"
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
#include <QSaveFile>
#include <QToolButton>

namespace {

// An empty server name counts as local, as do localhost and this machine's own name; both sides
// are upper-cased, so case does not matter.
bool isThisComputer(const QString& server) {
    const QString s = server.toUpper();
    return s.isEmpty() || s == QLatin1String("LOCALHOST") || s == GetPCName().toUpper();
}

// Copies in pieces so the progress shows, into a temporary file that
// replaces the target only when the copy is whole.
bool copyWithProgress(const QString& source, const QString& target, QProgressBar* progress) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    const qint64 total = in.size();
    if (progress) {
        progress->setMaximum(100);
        progress->setValue(0);
    }
    QByteArray buffer;
    qint64 done = 0;
    // read returns an empty buffer at the end of the file and also on an error, so leaving the
    // loop does not prove a whole copy; the error check below decides that.
    while (!(buffer = in.read(1 << 20)).isEmpty()) {
        if (out.write(buffer) != buffer.size()) {
            out.cancelWriting();
            return false;
        }
        done += buffer.size();
        if (progress && total > 0) {
            // Whole percent in 64-bit arithmetic: a file of 2.5 MiB is read in pieces of 1, 1 and
            // 0.5 MiB and shows 40, 80 and 100. An empty file skips this, which avoids dividing by
            // zero.
            progress->setValue(int(done * 100 / total));
            // Lets the bar repaint during the copy; it also delivers clicks, which is why the
            // dialog disables its buttons first.
            QCoreApplication::processEvents();
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    // Only here does the new content take the target's name; until then an older backup of that
    // name stays as it was.
    return out.commit();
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

bool DatenbankSichern(const QString& targetFile, QProgressBar* progress) {
    if (!isThisComputer(DbConfig->GetServerName())) {
        platform::showError(TranslateString("Die Müssen das Backup der Datenbank am Server durchführen!"));
        return false;
    }
    if (targetFile.isEmpty()) return false;
    const QString source = DbConfig->GetDatabaseFileName();
    if (!QFileInfo::exists(source)) {
        platform::showError(TranslateString("Die Datenbank wurde auf diesem Computer nicht gefunden!\rFühren Sie die Sicherung am Server durch."));
        return false;
    }
    bool copied = false;
    try {
        DM1->Commit();
        DM1->StartBackup();
        try {
            // The source must not be its own target, since the copy ends by replacing the target.
            // If the paths are equal, nothing is copied and the failure message below appears.
            copied = QFileInfo(targetFile).absoluteFilePath() != QFileInfo(source).absoluteFilePath() &&
                     copyWithProgress(source, targetFile, progress);
        } catch (...) {
            // Backup mode must end on an exception too; the rethrow then lets the outer handler
            // show a database error.
            DM1->EndBackup();
            throw;
        }
        // Reached after a failed copy as well, because copyWithProgress reports failure by its
        // result.
        DM1->EndBackup();
    } catch (const data::DbError& e) {
        platform::showError(e.message());
        return false;
    }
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
        // A cancelled file dialog returns an empty name, and the path entered before is kept.
        if (!f.isEmpty()) JvFilenameEditFileName->setText(f);
    });
    connect(ButtonOK, &QPushButton::clicked, this, &TfrmDatenbankSichern::ButtonOKClick);
    connect(ButtonCLOSE, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmDatenbankSichern::ButtonOKClick() {
    ButtonOK->setEnabled(false);
    ButtonCLOSE->setEnabled(false);
    // The result is not needed here, as DatenbankSichern shows its own messages; an empty file
    // name just returns without one.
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

// Clears the index name left from an earlier run when the dialog is shown again.
void TfrmDatenbankOptimieren::showEvent(QShowEvent* e) {
    LabelINDEX->clear();
    QDialog::showEvent(e);
}

void TfrmDatenbankOptimieren::ButtonOKClick() {
    ButtonOK->setEnabled(false);
    ButtonCLOSE->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        DM1->OptimizeIndex(ProgressBar, LabelINDEX);
    } catch (...) {
        // Override cursors form a stack, so the one set above needs exactly one restore on each
        // way out, here and after success.
        QApplication::restoreOverrideCursor();
        ButtonOK->setEnabled(true);
        ButtonCLOSE->setEnabled(true);
        throw;
    }
    QApplication::restoreOverrideCursor();
    ButtonOK->setEnabled(true);
    ButtonCLOSE->setEnabled(true);
    platform::showInformation(TranslateString("Die Datenbank wurde optimiert."));
    accept();
}
