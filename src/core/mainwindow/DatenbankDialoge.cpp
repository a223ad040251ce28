#include "core/mainwindow/DatenbankDialoge.h"

#include "core/datamodule/BackupState.h"
#include "core/tools/ToolUnit.h"
#include "core/datamodule/db_config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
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

bool isThisComputer(const QString& server) {
    const QString s = server.toUpper();
    return s.isEmpty() || s == QLatin1String("LOCALHOST") || s == GetPCName().toUpper();
}

// Copies in pieces so the progress shows, into a temporary file beside the
// target that only its owner can read until it gets the database file's own
// permissions. Returns the temporary file's name, empty on failure (nothing
// is left then).
QString copyWithProgress(const QString& source, const QString& target, QProgressBar* progress) {
    QFile in(source);
    struct stat srcSt {};
    if (!in.open(QIODevice::ReadOnly) || ::fstat(in.handle(), &srcSt) != 0) return {};
    const QString temp = backupstate::copyFileName(target, ::getpid());
    const QByteArray tempName = QFile::encodeName(temp);
    ::unlink(tempName.constData());
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    auto fail = [&] {
        ::close(fd);
        ::unlink(tempName.constData());
        return QString();
    };
    const qint64 total = in.size();
    if (progress) {
        progress->setMaximum(100);
        progress->setValue(0);
    }
    QByteArray buffer;
    qint64 done = 0;
    while (!(buffer = in.read(1 << 20)).isEmpty()) {
        for (qsizetype off = 0; off < buffer.size();) {
            const ssize_t n = ::write(fd, buffer.constData() + off, size_t(buffer.size() - off));
            if (n <= 0) return fail();
            off += n;
        }
        done += buffer.size();
        if (progress && total > 0) {
            progress->setValue(int(done * 100 / total));
            QCoreApplication::processEvents();
        }
    }
    if (in.error() != QFileDevice::NoError) return fail();
    // The copy holds what the database holds (passwords among it): the
    // database file's permissions and group, never wider.
    if (::fchown(fd, uid_t(-1), srcSt.st_gid) != 0) srcSt.st_mode &= ~mode_t(S_IRWXG);
    if (::fchmod(fd, srcSt.st_mode & 0777) != 0 || ::fsync(fd) != 0) return fail();
    if (::close(fd) != 0) {
        ::unlink(tempName.constData());
        return {};
    }
    return temp;
}

// Makes the copy a database of its own, checks that it opens, and removes the
// record of the backup that made it (it was taken while the record stood).
bool finishCopy(const QString& temp) {
    if (!backupstate::clearBackupMark(temp)) return false;
    try {
        data::ConnectionParams p;
        p.file = temp;
        p.mainDatabase = false;
        data::Connection copy(p);
        copy.open();
        backupstate::forget(copy);
        copy.close();
    } catch (const data::DbError&) {
        return false;
    }
    return true;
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
    if (QFileInfo(targetFile).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) {
        platform::showError(TranslateString("Die Sicherung der Datenbank war nicht erfolgreich!"));
        return false;
    }
    QString temp;
    try {
        DM1->Commit();
        // A backup mode left by a killed backup is ended first; a running
        // backup (here or on another computer) is waited for.
        const backupstate::RecoveryResult left = backupstate::recover(DM1->IBODatabase);
        if (left.result == backupstate::Recovery::HeldByRunning) {
            platform::showError(TranslateString("Die Datenbank wird gerade gesichert: ") +
                                (left.holder ? left.holder->describe() : QString()) +
                                TranslateString(". Bitte versuchen Sie es später noch einmal."));
            return false;
        }
        if (left.result == backupstate::Recovery::Ended)
            DM1->WriteErrorRecord({}, std::runtime_error(TDM1::BackupModeEndedText(left.holder).toStdString()),
                                  "DatenbankSichern", "Zelvo");
        // Copies left by backups killed while copying go first.
        backupstate::removeLeftCopies(QFileInfo(targetFile).absolutePath());
        DM1->StartBackup();
        try {
            temp = copyWithProgress(source, targetFile, progress);
        } catch (...) {
            DM1->EndBackup();
            throw;
        }
        DM1->EndBackup();
    } catch (const data::DbError& e) {
        if (!temp.isEmpty()) QFile::remove(temp);
        platform::showError(e.message());
        return false;
    }
    const bool copied = !temp.isEmpty() && finishCopy(temp) &&
                        ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(targetFile).constData()) == 0;
    if (!copied && !temp.isEmpty()) QFile::remove(temp);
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
        if (!f.isEmpty()) JvFilenameEditFileName->setText(f);
    });
    connect(ButtonOK, &QPushButton::clicked, this, &TfrmDatenbankSichern::ButtonOKClick);
    connect(ButtonCLOSE, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmDatenbankSichern::ButtonOKClick() {
    ButtonOK->setEnabled(false);
    ButtonCLOSE->setEnabled(false);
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
    LabelINDEX->clear();
    QDialog::showEvent(e);
}

void TfrmDatenbankOptimieren::ButtonOKClick() {
    ButtonOK->setEnabled(false);
    ButtonCLOSE->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        DM1->OptimizeIndex([this](int done, int total, const QString& index) {
            ProgressBar->setMaximum(total);
            ProgressBar->setValue(done);
            LabelINDEX->setText(index);
            QCoreApplication::processEvents();
        });
    } catch (...) {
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
