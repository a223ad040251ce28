/*
 * Lets the user pick a member list or a member database and loads it into the master data, showing
 * progress on the way. The constructor builds the widgets, choosePath fills in the file name and
 * the import button starts the run. TMemberImport does the work inside one transaction of DM1 and
 * reports back through callbacks to the list, the progress bar and the status bar. Those callbacks
 * let Qt handle events during the run, so both buttons stay disabled until it ends.
 */
#include "exchange/StammdatenImport.h"

#include "core/datamodule/RowLock.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/widgets/dialoge.h"
#include "data/Contention.h"
#include "exchange/ImportLeiste.h"
#include "exchange/MemberImport.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

TfrmStammdatenImport::TfrmStammdatenImport(QWidget* parent) : QDialog(parent) {
    setObjectName("frmStammdatenImport");
    setWindowTitle("Stammdaten importieren");
    resize(640, 480);
    auto* v = new QVBoxLayout(this);
    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel("Datei:", this));
    EditDATEI = new QLineEdit(this);
    EditDATEI->setObjectName("EditDATEI");
    path->addWidget(EditDATEI, 1);
    auto* choose = new QToolButton(this);
    choose->setText("...");
    path->addWidget(choose);
    v->addLayout(path);
    const exchange::ImportLeiste leiste = exchange::AddImportLeiste(this, v);
    ListBoxSTATUS = leiste.status;
    ProgressBar = leiste.progress;
    ButtonIMPORT = leiste.importieren;
    ButtonABBRUCH = leiste.schliessen;
    StatusBar = leiste.statusBar;

    connect(choose, &QToolButton::clicked, this, &TfrmStammdatenImport::choosePath);
    connect(ButtonIMPORT, &QPushButton::clicked, this, &TfrmStammdatenImport::ButtonIMPORTClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it writes to ProgressBar and ListBoxSTATUS, which are set from the result
    // of AddImportLeiste.
    FormShow();
}

void TfrmStammdatenImport::FormShow() {
    ProgressBar->setMinimum(0);
    ProgressBar->setValue(0);
    ListBoxSTATUS->clear();
}

void TfrmStammdatenImport::choosePath() {
    const QString f = QFileDialog::getOpenFileName(this, "Importdatei auswählen", EditDATEI->text(),
                                                   "Firebird (*.FDB *.fdb);;Interbase (*.GDB *.gdb);;"
                                                   "CSV-Datei (*.CSV *.csv)");
    // A cancelled choice comes back as an empty string; the name already typed then stays.
    if (!f.isEmpty()) EditDATEI->setText(f);
}

void TfrmStammdatenImport::Status(const QString& text) {
    ListBoxSTATUS->addItem(text);
    // Moving the current row to the newest line makes the list scroll along with the import.
    ListBoxSTATUS->setCurrentRow(ListBoxSTATUS->count() - 1);
    QCoreApplication::processEvents();
}

void TfrmStammdatenImport::ButtonIMPORTClick() {
    ListBoxSTATUS->clear();
    const QString name = EditDATEI->text();
    if (name.isEmpty()) return;
    if (!QFileInfo(name).isFile()) {
        platform::showError(TranslateString("Die Datei wurde nicht gefunden!"));
        return;
    }
    // Status and the last callback pump events, so a click on an enabled import button would start
    // a second import inside this one.
    ButtonIMPORT->setEnabled(false);
    ButtonABBRUCH->setEnabled(false);
    TMemberImport import(*DM1, {[this](const QString& t) { Status(t); },
                                [this](int max) {
                                    // A new maximum opens a new count: the bar goes back to 0 and
                                    // the step callback adds 1 at a time.
                                    ProgressBar->setMaximum(max);
                                    ProgressBar->setValue(0);
                                },
                                [this] { ProgressBar->setValue(ProgressBar->value() + 1); },
                                [this](const QString& t) { StatusBar->showMessage(t); },
                                [] { QCoreApplication::processEvents(); }});
    bool done = false;
    try {
        // An exception from either import leaves this call before done is set, so the success
        // message is skipped.
        DM1->RunInTransaction([&] {
            // Linux names are case-sensitive: only the test of the extension is upper-cased.
            const QString upper = name.toUpper();
            // "/tmp/Verein.fdb" contains ".FDB" once upper-cased and goes to TorlindCS;
            // "/tmp/liste.csv" contains neither text and goes to CSV_Import. Both get the name as
            // it was typed.
            if (upper.contains(".GDB") || upper.contains(".FDB"))
                import.TorlindCS(name);
            else
                import.CSV_Import(name);
        });
        done = true;
    } catch (const std::exception& e) {
        // Another workstation's write that stopped the import (told in
        // German words where it was met, or to be told now), or the wait for
        // its import; the import's own refusals stand in the list already.
        if (const auto* db = dynamic_cast<const data::DbError*>(&e);
            (db && (data::isContention(*db) || !db->engineText().isEmpty())) ||
            dynamic_cast<const LockWaitError*>(&e))
            Status("Fehler: " + DM1->FailureText(e, data::WriteKind::Change, {}, this, "StammdatenImport"));
        Status(QString());
        Status(TranslateString("Fehler beim Import der Stammdaten!"));
        DM1->TableRefresh();
    }
    // Reached after success and after a caught exception alike, so the dialog is ready for another
    // try.
    ProgressBar->setValue(0);
    ButtonIMPORT->setEnabled(true);
    ButtonABBRUCH->setEnabled(true);
    if (done) platform::showInformation(TranslateString("Die Stammdaten wurden importiert!"));
}

void RegisterStammdatenImport() {
    RegisterDialog("StammdatenImport",
                   [](QWidget* owner, const QVariantList&) { return new TfrmStammdatenImport(owner); });
}
