/*
 * Lets the user pick a result file, look at its contents and import it. A click on a file runs
 * Einlesen, which parses it, checks its type, shows the shooters in the grid and keeps the
 * document in dokument_; ButtonIMPORTClick later hands that same document to import_. The combo
 * box and the import's target dataset are kept on the same row in both directions. The flag
 * eingelesen and dokument_ are set and cleared together, and the flag decides whether the import
 * button is enabled, so SetButtons has to follow each change.
 */
#include "scoring/DisagImportDialog.h"

#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

using disagxml::Art;

// DM1 must exist before the dialog is created. The two callbacks use widgets that are only created
// in the body below; that works because the importer calls them during Importieren and not in its
// constructor.
TfrmDisagImport::TfrmDisagImport(Art art, QWidget* parent)
    : QDialog(parent), import_(
                           *DM1, art, [this](const QString& l) { AddStatus(l); },
                           [this](int done, int total) {
                               // A QProgressBar with minimum and maximum both 0 shows a busy
                               // animation, so a file without shooters gets a maximum of 1. The
                               // closing call with done 0 empties the bar.
                               ProgressBar->setMaximum(std::max(total, 1));
                               ProgressBar->setValue(done);
                           }) {
    setWindowTitle(QStringLiteral("Importieren"));
    JvDBSearchComboBoxUNTERBEWERB = new QComboBox;
    JvDBSearchComboBoxUNTERBEWERB->setObjectName(QStringLiteral("JvDBSearchComboBoxUNTERBEWERB"));
    FileListBoxERGEBNISSE = new QListWidget;
    FileListBoxERGEBNISSE->setObjectName(QStringLiteral("FileListBoxERGEBNISSE"));
    ButtonREFRESH = new QPushButton(QStringLiteral("Aktualisieren"));
    ButtonREFRESH->setObjectName(QStringLiteral("ButtonREFRESH"));
    ButtonDELETE = new QPushButton(QStringLiteral("Löschen"));
    ButtonDELETE->setObjectName(QStringLiteral("ButtonDELETE"));
    LabelBEWERB = new QLabel;
    LabelBEWERB->setObjectName(QStringLiteral("LabelBEWERB"));
    JvSimLight = new QLabel;
    JvSimLight->setObjectName(QStringLiteral("JvSimLight"));
    JvSimLight->setFixedSize(16, 16);
    StringGridDATEN = new QTableWidget;
    StringGridDATEN->setObjectName(QStringLiteral("StringGridDATEN"));
    StringGridDATEN->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBoxSTATUS = new QListWidget;
    ListBoxSTATUS->setObjectName(QStringLiteral("ListBoxSTATUS"));
    ButtonIMPORT = new QPushButton(QStringLiteral("Importieren"));
    ButtonIMPORT->setObjectName(QStringLiteral("ButtonIMPORT"));
    ButtonCLOSE = new QPushButton(QStringLiteral("Schließen"));
    ButtonCLOSE->setObjectName(QStringLiteral("ButtonCLOSE"));
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));

    const bool fest = art == Art::Festschiessen;
    // The order must match the cells filled in by Einlesen, which start at column 1 because the
    // first column has no heading and stays empty.
    const QStringList columns = fest ? QStringList{QString(), "lastname", "firstname", "idShooters", "totalscore_d"}
                                     : QStringList{QString(), "lastname", "firstname", "identification",
                                                   "birthyear", "totalscore"};
    StringGridDATEN->setColumnCount(int(columns.size()));
    StringGridDATEN->setHorizontalHeaderLabels(columns);

    // The widgets were created without a parent. Adding them to these layouts gives them to the
    // group boxes or the dialog, which then delete them.
    auto* zelvo = new QGroupBox(QStringLiteral("Zelvo"));
    auto* zl = new QHBoxLayout(zelvo);
    zl->addWidget(new QLabel(QStringLiteral("Bewerb")));
    zl->addWidget(JvDBSearchComboBoxUNTERBEWERB, 1);
    auto* disag = new QGroupBox(QStringLiteral("Disag"));
    auto* dl = new QVBoxLayout(disag);
    auto* files = new QHBoxLayout;
    files->addWidget(FileListBoxERGEBNISSE, 1);
    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(ButtonREFRESH);
    fileButtons->addWidget(ButtonDELETE);
    fileButtons->addStretch();
    files->addLayout(fileButtons);
    dl->addLayout(files);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("Bewerb:")));
    name->addWidget(LabelBEWERB, 1);
    name->addWidget(JvSimLight);
    dl->addLayout(name);
    dl->addWidget(StringGridDATEN, 1);
    auto* status = new QGroupBox(QStringLiteral("Status"));
    (new QVBoxLayout(status))->addWidget(ListBoxSTATUS);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar, 1);
    buttons->addWidget(ButtonIMPORT);
    buttons->addWidget(ButtonCLOSE);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(zelvo);
    layout->addWidget(disag, 2);
    layout->addWidget(status, 1);
    layout->addLayout(buttons);
    resize(720, 640);

    connect(FileListBoxERGEBNISSE, &QListWidget::itemClicked, this, [this] { FileListBoxERGEBNISSEClick(); });
    connect(ButtonREFRESH, &QPushButton::clicked, this, &TfrmDisagImport::ButtonREFRESHClick);
    connect(ButtonDELETE, &QPushButton::clicked, this, &TfrmDisagImport::ButtonDELETEClick);
    connect(ButtonIMPORT, &QPushButton::clicked, this, &TfrmDisagImport::ButtonIMPORTClick);
    connect(ButtonCLOSE, &QPushButton::clicked, this, &QDialog::reject);
    // The signal activated comes only from a choice by the user, not from setCurrentIndex, so
    // comboFolgen does not trigger this handler. Records count from 1 and combo entries from 0:
    // entry 2 is record 3.
    connect(JvDBSearchComboBoxUNTERBEWERB, &QComboBox::activated, this,
            [this](int index) { import_.QUnterbewerb().setRecNo(index + 1); });
}

TfrmDisagImport::~TfrmDisagImport() = default;

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. They must not run FormShow, which would throw away the file already read.
void TfrmDisagImport::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

// Starts afresh at each showing, since the folder setting or the open competition may have
// changed. The targets must be opened before the combo box is filled from them.
void TfrmDisagImport::FormShow() {
    ordner_ = ZelvoConfig->GetDisag_Ergebnisse();
    dateienLesen();
    import_.ZieleOeffnen();
    JvDBSearchComboBoxUNTERBEWERB->clear();
    data::Dataset& z = import_.QUnterbewerb();
    const int name = int(z.FieldNames().indexOf(QStringLiteral("BEZEICHNUNG")));
    // One entry per record in the order of the dataset, without gaps or sorting; the conversion
    // between index and record number relies on that.
    for (int row = 0; row < z.RecordCount(); ++row)
        JvDBSearchComboBoxUNTERBEWERB->addItem(z.valueAt(row, name).toString());
    comboFolgen();
    eingelesen = false;
    dokument_.reset();
    LabelBEWERB->clear();
    gridLeeren();
    ProgressBar->setValue(0);
    SetButtons();
}

void TfrmDisagImport::dateienLesen() {
    FileListBoxERGEBNISSE->clear();
    // Needed because QDir takes an empty path as the current working directory and would list the
    // XML files found there.
    if (ordner_.isEmpty()) return;
    // The entries are bare file names, which Einlesen and ButtonDELETEClick join with ordner_
    // again.
    FileListBoxERGEBNISSE->addItems(
        QDir(ordner_).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void TfrmDisagImport::gridLeeren() {
    StringGridDATEN->setRowCount(0);
}

// Green for a target found, red for none. The property "lit" holds the same state, so it can be
// queried without reading the style sheet.
void TfrmDisagImport::lampe(bool found) {
    JvSimLight->setProperty("lit", found);
    JvSimLight->setStyleSheet(found ? QStringLiteral("background: #2e7d32; border-radius: 8px;")
                                    : QStringLiteral("background: #c62828; border-radius: 8px;"));
}

// To be called after anything that may have moved the target dataset. Record 1 is shown as entry
// 0.
void TfrmDisagImport::comboFolgen() {
    JvDBSearchComboBoxUNTERBEWERB->setCurrentIndex(import_.QUnterbewerb().RecNo() - 1);
}

// The lamp plays no part: a file whose competition was not found can still be sent to the import,
// which then reports the missing target.
void TfrmDisagImport::SetButtons() {
    ButtonIMPORT->setEnabled(eingelesen);
}

void TfrmDisagImport::ClearStatus() {
    ListBoxSTATUS->clear();
}

// Selecting the last line scrolls it into view. The import runs in the same thread as the window,
// so without processEvents its lines would only be drawn at the end.
void TfrmDisagImport::AddStatus(const QString& line) {
    ListBoxSTATUS->addItem(line);
    ListBoxSTATUS->setCurrentRow(ListBoxSTATUS->count() - 1);
    QCoreApplication::processEvents();
}

void TfrmDisagImport::FileListBoxERGEBNISSEClick() {
    Einlesen();
    SetButtons();
}

// Everything is reset first, so each early return leaves no document behind and the caller's
// SetButtons disables the import.
void TfrmDisagImport::Einlesen() {
    gridLeeren();
    eingelesen = false;
    dokument_.reset();
    const QListWidgetItem* item = FileListBoxERGEBNISSE->currentItem();
    if (!item) return;
    disagxml::Dokument d;
    try {
        // The kind of the dialog is passed to the parser; its exceptions end here as a message to
        // the user.
        d = disagxml::Lesen(QDir(ordner_).filePath(item->text()), import_.art());
    } catch (const std::exception& e) {
        LabelBEWERB->clear();
        platform::showError(QString::fromStdString(e.what()));
        return;
    }
    if (const QString fehler = import_.TypFehler(d); !fehler.isEmpty()) {
        platform::showError(TranslateString(fehler));
        return;
    }
    LabelBEWERB->setText(d.bewerb);
    // When the name is found, the search has moved the dataset and comboFolgen shows the new row;
    // when it is not, the row and the combo box stay as they were and only the lamp changes.
    lampe(import_.BewerbFinden(d.bewerb));
    comboFolgen();
    const bool fest = import_.art() == Art::Festschiessen;
    StringGridDATEN->setRowCount(int(d.schuetzen.size()));
    for (int row = 0; row < int(d.schuetzen.size()); ++row) {
        const disagxml::Schuetze& s = d.schuetzen[row];
        const QStringList cells = fest ? QStringList{s.lastname, s.firstname, s.nummer, s.totalscore}
                                       : QStringList{s.lastname, s.firstname, s.nummer, s.birthyear, s.totalscore};
        for (int c = 0; c < cells.size(); ++c)
            StringGridDATEN->setItem(row, c + 1, new QTableWidgetItem(cells[c]));
    }
    // Comes last because d is empty after the move. The import uses this copy and does not read
    // the file again, so it stores what the grid shows even if the file has changed on disk.
    dokument_ = std::move(d);
    eingelesen = true;
    ClearStatus();
}

// The new list has no current entry, so the document read before is dropped with it.
void TfrmDisagImport::ButtonREFRESHClick() {
    dateienLesen();
    eingelesen = false;
    dokument_.reset();
    LabelBEWERB->clear();
    gridLeeren();
    SetButtons();
}

void TfrmDisagImport::ButtonDELETEClick() {
    const QListWidgetItem* item = FileListBoxERGEBNISSE->currentItem();
    if (!item || ordner_.isEmpty()) return;
    // Only an entry of the listed folder, by its own name.
    const QString name = item->text();
    if (name.contains(QLatin1Char('/')) || name == QLatin1String("..")) return;
    const QString path = QDir(ordner_).filePath(name);
    if (!platform::askYesNo(TranslateString(QStringLiteral("Möchten Sie die Datei ")) + path +
                            TranslateString(QStringLiteral(" löschen?"))))
        return;
    if (!QFile::remove(path))
        platform::showError(TranslateString(QStringLiteral("Die Datei konnte nicht gelöscht werden!")));
    // Runs after a failed deletion as well, so that the list shows what is really in the folder.
    ButtonREFRESHClick();
}

// The result of Importieren is not needed, since it shows success and failure itself. The document
// stays loaded, so the same file can be imported again and replaces its earlier rows.
void TfrmDisagImport::ButtonIMPORTClick() {
    if (!dokument_) return;
    ClearStatus();
    // The import processes events while it runs; with the button enabled, a second click could
    // start another import inside the first.
    ButtonIMPORT->setEnabled(false);
    import_.Importieren(*dokument_);
    // Importieren searches the target by name and may have moved the dataset away from the row
    // chosen in the combo box.
    comboFolgen();
    SetButtons();
}

// Has to run before a dialog is requested under one of these names. Each request creates a new
// dialog with the given owner; the argument list is ignored.
void RegisterDisagImport() {
    RegisterDialog(QStringLiteral("DisagMeisterschaft"),
                   [](QWidget* o, const QVariantList&) { return new TfrmDisagMeisterschaft(o); });
    RegisterDialog(QStringLiteral("DisagRundenwettkampf"),
                   [](QWidget* o, const QVariantList&) { return new TfrmDisagRundenwettkampf(o); });
    RegisterDialog(QStringLiteral("DisagFestschiessen"),
                   [](QWidget* o, const QVariantList&) { return new TfrmDisagFestschiessen(o); });
}
