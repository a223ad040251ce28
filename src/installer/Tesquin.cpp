/*
 * Shows one installer run in a dialog. The constructor builds the widgets and points the
 * installer's callbacks at them; the first show starts a timer, whose timeout starts the run. The
 * run works on the window's own thread and handles events in between, so clicks, Esc and close
 * requests arrive while it is active and are refused by the handlers here.
 */
#include "installer/Tesquin.h"

#include "core/datamodule/db_config.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tesquin {

TfrmMain::TfrmMain(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Installer.Caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    ListBoxSTATUS = new QListWidget(this);
    ListBoxSTATUS->setObjectName(QStringLiteral("ListBoxSTATUS"));
    layout->addWidget(ListBoxSTATUS);
    auto* row = new QHBoxLayout;
    ButtonSHOWLOG = new QPushButton(QStringLiteral("LogDatei"), this);
    ButtonSHOWLOG->setObjectName(QStringLiteral("ButtonSHOWLOG"));
    ButtonABBRUCH = new QPushButton(QStringLiteral("Schließen"), this);
    ButtonABBRUCH->setObjectName(QStringLiteral("ButtonABBRUCH"));
    ButtonABBRUCH->setAutoDefault(false);
    ButtonSHOWLOG->setAutoDefault(false);
    row->addStretch();
    row->addWidget(ButtonSHOWLOG);
    row->addWidget(ButtonABBRUCH);
    layout->addLayout(row);
    EnableButtons(false);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::close);
    connect(ButtonSHOWLOG, &QPushButton::clicked, this, &TfrmMain::ShowLog);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(5000);
    Timer->setSingleShot(false);
    connect(Timer, &QTimer::timeout, this, &TfrmMain::TimerTimer);

    // These are called from inside the run. The list is a child of the dialog and outlives the
    // destructor's body, so an error while closing the database there can still be shown.
    Installer.onStatusLine = [this](const QString& line) {
        ListBoxSTATUS->addItem(line);
        ListBoxSTATUS->setCurrentRow(ListBoxSTATUS->count() - 1);
    };
    Installer.onClearStatus = [this] { ListBoxSTATUS->clear(); };
    Installer.onCaption = [this](const QString& caption) { setWindowTitle(caption); };
    Installer.onEnableButtons = [this](bool enabled) { EnableButtons(enabled); };

    // Made before the timer can fire, because opening the database reads the server and file name
    // from it.
    DbConfig = new TDbConfig;
}

TfrmMain::~TfrmMain() {
    Installer.CloseDatabase();
    delete DbConfig; // writes the location back
    DbConfig = nullptr;
}

void TfrmMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not start the timer.
    if (!event->spontaneous()) Timer->start();
}

void TfrmMain::TimerTimer() {
    // Once per start: the timer does not come back.
    Timer->stop();
    // The timer repeats and the run handles events, so without the stop a second timeout after 5 s
    // would start a run inside the first. The disconnect keeps a later show from starting another.
    disconnect(Timer, &QTimer::timeout, this, &TfrmMain::TimerTimer);
    InstallUpdate();
}

void TfrmMain::InstallUpdate() {
    Installer.InstallUpdate();
    // By now the installer no longer reports a run, so closeEvent accepts this.
    if (closeWhenDone) close();
}

void TfrmMain::EnableButtons(bool enabled) {
    ButtonABBRUCH->setEnabled(enabled);
    ButtonSHOWLOG->setEnabled(enabled);
}

void TfrmMain::ShowLog() {
    QDialog viewer(this);
    viewer.setWindowTitle(windowTitle());
    viewer.resize(720, 480);
    auto* layout = new QVBoxLayout(&viewer);
    auto* text = new QPlainTextEdit(&viewer);
    text->setObjectName(QStringLiteral("LogText"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const exchange::UpdateLog::Entry& e : Installer.JvLogFile.entries())
        lines << e.time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char('\t') + e.source +
                     QLatin1Char('\t') + QString::number(e.severity) + QLatin1Char('\t') + e.text;
    text->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &viewer);
    connect(buttons, &QDialogButtonBox::rejected, &viewer, &QDialog::reject);
    layout->addWidget(buttons);
    viewer.exec();
}

void TfrmMain::CloseWhenDone() {
    if (Installer.Running())
        closeWhenDone = true;
    else
        close();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A run stopped half-way would leave the installation half replaced.
    if (Installer.Running()) {
        event->ignore();
        return;
    }
    // Closing within the 5 s before the run starts cancels it.
    Timer->stop();
    QDialog::closeEvent(event);
}

void TfrmMain::reject() {
    // Esc acts as "Schließen" does: only once that button is enabled.
    if (ButtonABBRUCH->isEnabled()) QDialog::reject();
}

} // namespace tesquin
