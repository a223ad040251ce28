/*
 * Drives a Torlind import from a modal form: a path is opened, its competitions fill a grid, and
 * the selected rows are imported. Control runs from ButtonOPENClick through RefreshBewerbe to
 * ButtonIMPORTClick, which refreshes the grid again after a success. The handlers share import_,
 * which holds the open file, and liste_, whose index is the grid's row number. The enabled state
 * of the buttons keeps the order: open, then import or close.
 */
#include "exchange/Torlind_Bewerbe_Import.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/widgets/dialoge.h"
#include "data/Contention.h"
#include "exchange/ImportLeiste.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

// The callback given to import_ writes to ListBoxSTATUS, which is set only further down in this
// body, so it must not be called before then.
TfrmTorlind_Bewerbe_Import::TfrmTorlind_Bewerbe_Import(QWidget* parent)
    : QDialog(parent), import_(*DM1, [this](const QString& l) { Status(l); }) {
    setObjectName("frmTorlind_Bewerbe_Import");
    setWindowTitle("Bewerbe aus Torlind importieren");
    setFixedSize(760, 600);
    auto* v = new QVBoxLayout(this);
    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel("Datenbank:", this));
    EditDATENBANK = new QLineEdit("/opt/Torlind/daten/Torlind.gdb", this);
    EditDATENBANK->setObjectName("EditDATENBANK");
    path->addWidget(EditDATENBANK, 1);
    auto* choose = new QToolButton(this);
    choose->setText("...");
    path->addWidget(choose);
    ButtonOPEN = new QPushButton("Datenbank Öffnen", this);
    ButtonOPEN->setObjectName("ButtonOPEN");
    ButtonCLOSE = new QPushButton("Datenbank Schließen", this);
    ButtonCLOSE->setObjectName("ButtonCLOSE");
    path->addWidget(ButtonOPEN);
    path->addWidget(ButtonCLOSE);
    v->addLayout(path);
    v->addWidget(new QLabel("Bewerbe:", this));
    DBGridBEWERBE = new QTableWidget(0, 4, this);
    DBGridBEWERBE->setObjectName("DBGridBEWERBE");
    DBGridBEWERBE->setHorizontalHeaderLabels({"Bezeichnung", "Von", "Bis", "Bewerbsart"});
    DBGridBEWERBE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Import reads selectedRows(), which returns only rows selected in full; selecting by rows
    // makes a click on any cell count as its whole row.
    DBGridBEWERBE->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridBEWERBE->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGridBEWERBE->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(DBGridBEWERBE, 2);
    const exchange::ImportLeiste leiste = exchange::AddImportLeiste(this, v);
    ListBoxSTATUS = leiste.status;
    ProgressBar = leiste.progress;
    ButtonIMPORT = leiste.importieren;
    ButtonABBRUCH = leiste.schliessen;
    StatusBar = leiste.statusBar;

    connect(choose, &QToolButton::clicked, this, &TfrmTorlind_Bewerbe_Import::choosePath);
    connect(ButtonOPEN, &QPushButton::clicked, this, &TfrmTorlind_Bewerbe_Import::ButtonOPENClick);
    connect(ButtonCLOSE, &QPushButton::clicked, this, &TfrmTorlind_Bewerbe_Import::ButtonCLOSEClick);
    connect(ButtonIMPORT, &QPushButton::clicked, this, &TfrmTorlind_Bewerbe_Import::ButtonIMPORTClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the button states at construction already, so they hold before the dialog is first
    // shown.
    FormShow();
}

// Qt sends a show event again whenever the hidden dialog reappears. Without shown_, FormShow would
// then enable opening and disable closing while a file is still open.
void TfrmTorlind_Bewerbe_Import::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmTorlind_Bewerbe_Import::FormShow() {
    ProgressBar->setMinimum(0);
    ProgressBar->setValue(0);
    ListBoxSTATUS->clear();
    ButtonIMPORT->setEnabled(false);
    ButtonCLOSE->setEnabled(false);
    ButtonOPEN->setEnabled(true);
}

void TfrmTorlind_Bewerbe_Import::choosePath() {
    const QString f = QFileDialog::getOpenFileName(this, "Importdatei auswählen", EditDATENBANK->text(),
                                                   "Firebird (*.FDB *.fdb);;Interbase (*.GDB *.gdb)");
    // A cancelled chooser returns an empty string; the path typed so far then stays.
    if (!f.isEmpty()) EditDATENBANK->setText(f);
}

// Selecting the last row keeps the newest line in view. processEvents repaints during a long
// import but also delivers clicks, which is why ButtonIMPORTClick disables its buttons before the
// first call.
void TfrmTorlind_Bewerbe_Import::Status(const QString& text) {
    ListBoxSTATUS->addItem(platform::now().toString("HH:mm:ss") + " : " + text);
    ListBoxSTATUS->setCurrentRow(ListBoxSTATUS->count() - 1);
    QCoreApplication::processEvents();
}

void TfrmTorlind_Bewerbe_Import::ButtonOPENClick() {
    // Linux names are case-sensitive: only the test of the extension is upper-cased.
    const QString path = EditDATENBANK->text();
    const QString upper = path.toUpper();
    // A path containing neither extension ends here without a message.
    if (!upper.contains(".GDB") && !upper.contains(".FDB")) return;
    if (!QFileInfo(path).isFile()) {
        platform::showError(TranslateString("Die Datei wurde nicht gefunden!"));
        return;
    }
    const QString refusal = import_.Open(path);
    // Open has closed the file again when it gives a reason, so the buttons stay in their closed
    // state and another path can be tried.
    if (!refusal.isEmpty()) {
        platform::showError(refusal);
        return;
    }
    ButtonOPEN->setEnabled(false);
    EditDATENBANK->setEnabled(false);
    ButtonCLOSE->setEnabled(true);
    ButtonIMPORT->setEnabled(true);
    RefreshBewerbe();
}

void TfrmTorlind_Bewerbe_Import::ButtonCLOSEClick() {
    import_.Close();
    // The list and the grid rows go together, since a row number is used as an index into liste_.
    liste_.clear();
    DBGridBEWERBE->setRowCount(0);
    ButtonOPEN->setEnabled(true);
    EditDATENBANK->setEnabled(true);
    ButtonCLOSE->setEnabled(false);
    ButtonIMPORT->setEnabled(false);
}

// Fills row r from liste_[r]. ButtonIMPORTClick looks competitions up by that number, so the grid
// must not be sorted or filtered on its own. An invalid date gives an empty cell.
void TfrmTorlind_Bewerbe_Import::RefreshBewerbe() {
    liste_ = import_.IsOpen() ? import_.Bewerbe() : QList<TTorlindImport::Bewerb>{};
    DBGridBEWERBE->setRowCount(int(liste_.size()));
    for (int r = 0; r < liste_.size(); ++r) {
        const auto& b = liste_[r];
        const QStringList cells{b.bezeichnung, b.von.toString("dd.MM.yyyy"), b.bis.toString("dd.MM.yyyy"),
                                b.bewerbsart};
        for (int c = 0; c < cells.size(); ++c)
            DBGridBEWERBE->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    StatusBar->showMessage(QString::number(liste_.size()));
}

// Imports all selected competitions in one transaction, so an exception from one ends the run for
// the rest too. The notes are shown and the grid reloaded only after the transaction has returned.
void TfrmTorlind_Bewerbe_Import::ButtonIMPORTClick() {
    ButtonIMPORT->setEnabled(false);
    ButtonABBRUCH->setEnabled(false);
    ButtonCLOSE->setEnabled(false);
    ProgressBar->setValue(0);
    ListBoxSTATUS->clear();
    // Row numbers are copied before events are processed, so a selection changed during the run
    // has no effect on it.
    QList<int> rows;
    for (const QModelIndex& i : DBGridBEWERBE->selectionModel()->selectedRows())
        rows << i.row();
    int count = 0;
    QString current; // the competition being imported
    import_.Hinweise.clear();
    try {
        DM1->RunInTransaction([&] {
            // With minimum and maximum both 0, Qt shows a busy bar, hence at least 1 when nothing
            // is selected. Three rows give a maximum of 3, and the value steps before each import,
            // so the bar is full while the third still runs.
            ProgressBar->setMaximum(std::max<int>(1, int(rows.size())));
            for (int r : rows) {
                const auto& b = liste_.at(r);
                current = b.bezeichnung;
                Status("Importiere Bewerb ...: " + b.bezeichnung + " ...");
                ProgressBar->setValue(ProgressBar->value() + 1);
                QCoreApplication::processEvents();
                // Competitions not taken return false and are not counted: three selected with one
                // already converted reports 2.
                if (import_.Importieren(b.nr)) ++count;
            }
        });
    } catch (const std::exception& e) {
        // After a failure the grid keeps its rows and selection for another try. The notes
        // gathered so far are not shown, and the next run clears them.
        ProgressBar->setValue(0);
        ButtonIMPORT->setEnabled(true);
        ButtonABBRUCH->setEnabled(true);
        ButtonCLOSE->setEnabled(true);
        // Another workstation's write in German words, naming the competition.
        const QString text =
            DM1->FailureText(e, data::WriteKind::Change, current, this, "Torlind_Bewerbe_Import");
        DM1->TableRefresh();
        platform::showError(text);
        return;
    }
    import_.HinweiseZeigen();
    Status(QString::number(count) + " " + "Bewerbe importiert ...");
    ProgressBar->setValue(0);
    ButtonIMPORT->setEnabled(true);
    ButtonABBRUCH->setEnabled(true);
    ButtonCLOSE->setEnabled(true);
    DM1->TableRefresh();
    // Bewerbe leaves out what KONVERT_BEWERB records, so the competitions just imported drop out
    // of the grid.
    RefreshBewerbe();
}

void RegisterTorlindBewerbeImport() {
    RegisterDialog("Torlind_Bewerbe_Import",
                   [](QWidget* owner, const QVariantList&) { return new TfrmTorlind_Bewerbe_Import(owner); });
}
