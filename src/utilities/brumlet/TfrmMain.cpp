/*
 * Runs the renaming of the members from a button and shows its progress. The click handler opens
 * the connection if needed, then passes MitgliederUmbenennen two callbacks that drive the gauge
 * and the status bar. The run works on the window's own thread, so the window reacts only when the
 * row callback processes events. Errors are gathered as text and shown after the controls have
 * been reset.
 */
#include "utilities/brumlet/TfrmMain.h"

#include "core/datamodule/db_config.h"
#include "data/Contention.h"
#include "platform/Installation.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace brumlet {

namespace {
// How often a run lets the window system in.
constexpr int kMessagesEveryMs = 100;
} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Brumlet"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    Gauge = new QProgressBar(central);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    // Not 0 to 0, which Qt would draw as a busy bar before the first run.
    Gauge->setRange(0, 1);
    Gauge->setValue(0);
    layout->addWidget(Gauge);
    ButtonMITGLIEDER_UMBENENNEN =
        new QPushButton(QStringLiteral("Mitglieder umbenennen (Datenschutz)"), central);
    ButtonMITGLIEDER_UMBENENNEN->setObjectName(QStringLiteral("ButtonMITGLIEDER_UMBENENNEN"));
    layout->addWidget(ButtonMITGLIEDER_UMBENENNEN);
    layout->addStretch();
    setCentralWidget(central);
    statusBar()->setSizeGripEnabled(false);
    connect(ButtonMITGLIEDER_UMBENENNEN, &QPushButton::clicked, this,
            &TfrmMain::ButtonMITGLIEDER_UMBENENNENClick);
    setFixedSize(420, 115);
}

TfrmMain::~TfrmMain() {
    IBODatabase.close();
}

void TfrmMain::OpenDB() {
    // The connection stays open between runs, so a changed location has no effect once it is open.
    // After a failed open the next click reads the location again.
    if (IBODatabase.isOpen()) return;
    data::ConnectionParams p = IBODatabase.params();
    p.host = DbConfig ? DbConfig->GetServerName() : QString();
    // Without a DbConfig the host is empty and the default database file is used.
    p.file = DbConfig ? DbConfig->GetDatabaseFileName() : TDbConfig::DefaultDatabaseFile();
    p.user = QStringLiteral("sysdba");
    p.password = platform::installationValue(platform::installation::DatabasePassword);
    IBODatabase.setParams(p);
    IBODatabase.open();
}

void TfrmMain::ButtonMITGLIEDER_UMBENENNENClick() {
    // Must come before the run: processEvents in the row callback delivers clicks too, and an
    // enabled button could start a second run inside the first.
    ButtonMITGLIEDER_UMBENENNEN->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Gauge->setValue(0);
    lastMaximum = 0;
    QString error;
    QElapsedTimer sinceMessages;
    sinceMessages.start();
    Fortschritt fortschritt;
    fortschritt.Start = [this](int rows) {
        lastMaximum = rows;
        // An empty register keeps an empty gauge (a range of 0 would show Qt's busy bar).
        Gauge->setRange(0, qMax(rows, 1));
    };
    // Capturing the local timer by reference is sound because the callbacks are used only during
    // the call below, while this function is still active.
    fortschritt.Row = [this, &sinceMessages](int counter, const QString& text) {
        Gauge->setValue(counter);
        statusBar()->showMessage(text);
        // With rows of 5 ms each, events are processed about every 20th row; doing it for each row
        // would slow the run.
        if (sinceMessages.elapsed() >= kMessagesEveryMs) {
            QApplication::processEvents();
            sinceMessages.restart();
        }
    };
    try {
        OpenDB();
        MitgliederUmbenennen(IBODatabase, randomForTesting ? randomForTesting : ClockSeededRandom(),
                             fortschritt);
    } catch (const std::exception& e) {
        // Rolled back: another station's write of a member is told in German.
        error = data::errorText(IBODatabase, e, data::WriteKind::Change, {});
        // An empty error means success further down, so an exception without a text needs this
        // one, or "Fertig!" would appear.
        if (error.isEmpty()) error = QStringLiteral("Unbekannter Fehler");
    }
    // Both outcomes pass here, and the cursor and button are restored before the message opens, so
    // the wait cursor does not stay over it.
    QApplication::restoreOverrideCursor();
    statusBar()->clearMessage();
    Gauge->setValue(0);
    ButtonMITGLIEDER_UMBENENNEN->setEnabled(true);
    if (error.isEmpty())
        platform::showInformation(QStringLiteral("Fertig!"));
    else
        platform::showError(error);
}

} // namespace brumlet
