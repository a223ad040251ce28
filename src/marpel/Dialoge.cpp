/*
 * Each dialog copies shared state into its controls, lets the user edit there and writes back only
 * on OK. The settings dialog reads cfg_rec at every show and ends with SaveConfig, or with
 * LoadConfig on Abbruch. The grid dialog holds a reference to the caller's shot buffer, converts
 * all cells into a local table and then fills the buffer in one go. Most combo boxes work by
 * position: the chosen index itself is the stored setting, so the order of the lists is part of
 * the stored data.
 */
#include "marpel/Dialoge.h"

#include "core/datamodule/global.h"
#include "data/NumberFormat.h"
#include "marpel/config.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace marpel {

namespace {

// The position is the value kept in cfg_rec.typ and must not shift: RueckgabeFreigeben tests for
// 2, and the main window runs a reader for 0 to 3 and treats 4 as input by hand.
const QStringList kTypen = {QStringLiteral("SAM 4000 / RM IV SAM Protokoll"),
                            QStringLiteral("RIKA SAG1 V1.5"), QStringLiteral("RIKA SAG1 V1.98 / RIKA SAG2"),
                            QStringLiteral("DISAG WINDOWS PROTOKOLL"), QStringLiteral("Handeingabe")};
// The position is stored in cfg_rec.rueckgabe and handed on to ReaderArgs as it is, so a new entry
// belongs at the end.
const QStringList kRueckgaben = {QStringLiteral("Gesamtserienabfrage"), QStringLiteral("Einzelschuss"),
                                 QStringLiteral("5 Schuss"), QStringLiteral("10 Schuss")};

// A stored index shows its item; one without an item shows none (and is kept).
void select(QComboBox* box, int index) {
    // With four ports a stored 7 gives -1; ButtonOKClick skips a box at -1, so cfg_rec.port is
    // still 7 afterwards.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// Hands the two buttons back through the pointer references, so the caller's members are set only
// after this call. It connects nothing; each dialog wires its own clicks.
void buttonRow(QVBoxLayout* layout, QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    cancel = new QPushButton(QStringLiteral("Abbruch"), dialog);
    cancel->setObjectName(QStringLiteral("ButtonABBRUCH"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

} // namespace

// Builds and connects the controls without values; those come from FormShow, which showEvent
// calls.
TfrmKonfiguration::TfrmKonfiguration(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmKonfiguration"));
    setWindowTitle(QStringLiteral("Konfiguration"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* logoRow = new QHBoxLayout;
    EditLOGO = new QLineEdit(this);
    EditLOGO->setObjectName(QStringLiteral("EditLOGO"));
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    logoRow->addWidget(EditLOGO);
    logoRow->addWidget(browse);
    form->addRow(QStringLiteral("Logo:"), logoRow);
    ImageLOGO = new QLabel(this);
    ImageLOGO->setObjectName(QStringLiteral("ImageLOGO"));
    ImageLOGO->setFixedSize(64, 64);
    // The picture is stretched to the full 64 x 64 label, whatever its proportions.
    ImageLOGO->setScaledContents(true);
    form->addRow(QString(), ImageLOGO);
    EditVEREIN = new QLineEdit(this);
    EditVEREIN->setObjectName(QStringLiteral("EditVEREIN"));
    form->addRow(QStringLiteral("Verein:"), EditVEREIN);
    ComboBoxWINKEL = new QComboBox(this);
    ComboBoxWINKEL->setObjectName(QStringLiteral("ComboBoxWINKEL"));
    // The order -90, 0, 90 must match WinkelIndex and the table in WinkelVonIndex.
    ComboBoxWINKEL->addItems({QStringLiteral("-90"), QStringLiteral("0"), QStringLiteral("90")});
    form->addRow(QStringLiteral("Schußbild drehen bei Bänder:"), ComboBoxWINKEL);
    CheckBoxVORSCHAU = new QCheckBox(QStringLiteral("Druckvorschau bei Berichten"), this);
    CheckBoxVORSCHAU->setObjectName(QStringLiteral("CheckBoxVORSCHAU"));
    form->addRow(QString(), CheckBoxVORSCHAU);
    layout->addLayout(form);

    auto* group = new QGroupBox(QStringLiteral("Auswertemaschine"), this);
    auto* machine = new QFormLayout(group);
    ComboBoxTYP = new QComboBox(group);
    ComboBoxTYP->setObjectName(QStringLiteral("ComboBoxTYP"));
    ComboBoxTYP->addItems(kTypen);
    machine->addRow(QStringLiteral("Typ:"), ComboBoxTYP);
    ComboBoxPORT = new QComboBox(group);
    ComboBoxPORT->setObjectName(QStringLiteral("ComboBoxPORT"));
    ComboBoxPORT->addItems(
        {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")});
    machine->addRow(QStringLiteral("Schnittstelle:"), ComboBoxPORT);
    ComboBoxRUECKGABE = new QComboBox(group);
    ComboBoxRUECKGABE->setObjectName(QStringLiteral("ComboBoxRUECKGABE"));
    ComboBoxRUECKGABE->addItems(kRueckgaben);
    machine->addRow(QStringLiteral("Rückgabe nach:"), ComboBoxRUECKGABE);
    layout->addWidget(group);
    buttonRow(layout, this, ButtonOK, ButtonABBRUCH);

    // Connected only after all controls exist: filling an empty combo box selects its first entry
    // and emits currentIndexChanged, and RueckgabeFreigeben would then use ComboBoxRUECKGABE
    // before it was made.
    connect(EditLOGO, &QLineEdit::textChanged, this, &TfrmKonfiguration::LogoAnzeigen);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Logo"), EditLOGO->text(),
                                         QStringLiteral("Bilder (*.ico *.png *.bmp *.jpg *.jpeg)"));
        // An empty name means the file dialog was cancelled; the old path stays. A new one shows
        // its picture through textChanged.
        if (!file.isEmpty()) EditLOGO->setText(file);
    });
    connect(ComboBoxTYP, &QComboBox::currentIndexChanged, this, &TfrmKonfiguration::RueckgabeFreigeben);
    connect(ButtonOK, &QPushButton::clicked, this, &TfrmKonfiguration::ButtonOKClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &TfrmKonfiguration::ButtonABBRUCHClick);
}

void TfrmKonfiguration::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

// 90 gives 2 and -90 gives 0; every other angle falls to 1, the entry "0", so the box always has a
// selection after FormShow.
int TfrmKonfiguration::WinkelIndex(int winkel) {
    return winkel == 90 ? 2 : winkel == -90 ? 0 : 1;
}

// Index 2 gives 90. An index outside 0 to 2 never reaches the array.
int TfrmKonfiguration::WinkelVonIndex(int index, int old) {
    static const std::array<int, 3> winkel = {-90, 0, 90};
    return index >= 0 && index < 3 ? winkel[size_t(index)] : old;
}

// The last two calls are needed although both slots are connected: setting an unchanged value
// emits no signal. With typ 0 the box already stands at 0 from addItems, and without the call
// ComboBoxRUECKGABE would stay enabled.
void TfrmKonfiguration::FormShow() {
    EditLOGO->setText(cfg_rec.logo);
    EditVEREIN->setText(cfg_rec.verein);
    ComboBoxWINKEL->setCurrentIndex(WinkelIndex(cfg_rec.winkel_band));
    CheckBoxVORSCHAU->setChecked(cfg_rec.vorschau);
    select(ComboBoxTYP, cfg_rec.typ);
    select(ComboBoxPORT, cfg_rec.port);
    select(ComboBoxRUECKGABE, cfg_rec.rueckgabe);
    LogoAnzeigen();
    RueckgabeFreigeben();
}

// A box without a selection leaves its setting alone, which keeps stored indexes the lists do not
// know. When saving fails the user is told and the dialog still closes; the new values then apply
// in memory, and the main window saves again when it ends.
void TfrmKonfiguration::ButtonOKClick() {
    cfg_rec.logo = EditLOGO->text();
    cfg_rec.verein = EditVEREIN->text();
    if (ComboBoxTYP->currentIndex() >= 0) cfg_rec.typ = ComboBoxTYP->currentIndex();
    if (ComboBoxPORT->currentIndex() >= 0) cfg_rec.port = ComboBoxPORT->currentIndex();
    cfg_rec.vorschau = CheckBoxVORSCHAU->isChecked();
    cfg_rec.winkel_band = WinkelVonIndex(ComboBoxWINKEL->currentIndex(), cfg_rec.winkel_band);
    if (ComboBoxRUECKGABE->currentIndex() >= 0) cfg_rec.rueckgabe = ComboBoxRUECKGABE->currentIndex();
    if (!SaveConfig())
        platform::showError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!"));
    accept();
}

// Goes back to the stored settings. Escape and the window's close button lead straight to reject,
// without the reload; cfg_rec is unchanged then too, because only OK writes it.
void TfrmKonfiguration::ButtonABBRUCHClick() {
    LoadConfig();
    reject();
}

// Runs at every change of the text, so half-typed paths are normal: while the text names no
// existing file, the picture shown last stays.
void TfrmKonfiguration::LogoAnzeigen() {
    const QString file = EditLOGO->text();
    if (!file.isEmpty() && QFileInfo(file).isFile()) ImageLOGO->setPixmap(QPixmap(file));
}

// Only index 2, "RIKA SAG1 V1.98 / RIKA SAG2", lets the user choose the return mode. For the other
// types the box keeps its selection, and OK still stores it.
void TfrmKonfiguration::RueckgabeFreigeben() {
    ComboBoxRUECKGABE->setEnabled(ComboBoxTYP->currentIndex() == 2);
}

// Keeps a reference to the buffer, not a copy, so the buffer must outlive the dialog.
TfrmMaschinenDaten::TfrmMaschinenDaten(SchussArray& buffer, QWidget* parent)
    : QDialog(parent), buffer_(buffer) {
    setObjectName(QStringLiteral("frmMaschinenDaten"));
    setWindowTitle(QStringLiteral("Maschinendaten"));
    resize(460, 520);
    auto* layout = new QVBoxLayout(this);
    StringGrid = new QTableWidget(60, 5, this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->setHorizontalHeaderLabels({QStringLiteral("Nr."), QStringLiteral("R"), QStringLiteral("X"),
                                           QStringLiteral("Y"), QStringLiteral("T")});
    StringGrid->verticalHeader()->hide();
    StringGrid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    layout->addWidget(StringGrid);
    buttonRow(layout, this, ButtonUEBERNEHMEN, ButtonABBRUCH);
    // Replaces the name "ButtonOK" given by buttonRow; the caption stays "OK".
    ButtonUEBERNEHMEN->setObjectName(QStringLiteral("ButtonUEBERNEHMEN"));
    connect(ButtonUEBERNEHMEN, &QPushButton::clicked, this, &TfrmMaschinenDaten::ButtonUEBERNEHMENClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, [this] {
        confirmed = false;
        reject();
    });
    // Filled once here, since this dialog has no showEvent of its own; the rows and the reference
    // must be ready by now.
    FormShow();
}

// Shot n stands in row n - 1. The texts made here are parsed again by ButtonUEBERNEHMENClick even
// when nobody touched them, so both must agree on the number format, and the masks set the
// precision that survives OK.
void TfrmMaschinenDaten::FormShow() {
    auto cell = [this](int row, int column, const QString& text, bool editable) {
        auto* item = new QTableWidgetItem(text);
        // Used for the shot number in column 0, which is never read back.
        if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        StringGrid->setItem(row, column, item);
    };
    const QString mask = QStringLiteral("00000.0");
    for (int n = 1; n <= 60; ++n) {
        const schuss& s = buffer_[n];
        cell(n - 1, 0, QString::number(n), false);
        cell(n - 1, 1, data::formatNumberMask(s.ring, QStringLiteral("00.0")), true);
        cell(n - 1, 2, data::formatNumberMask(s.x, mask), true);
        cell(n - 1, 3, data::formatNumberMask(s.y, mask), true);
        cell(n - 1, 4, data::formatNumberMask(s.teiler, mask), true);
    }
}

void TfrmMaschinenDaten::ButtonUEBERNEHMENClick() {
    // The program's number format: the locale's decimal separator, no group separators.
    QLocale locale;
    // In a German locale "1.234" would otherwise pass as 1234; with this option it is refused,
    // while "1,234" is read as a fraction.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    std::array<std::array<double, 4>, 60> werte{};
    for (int row = 0; row < 60; ++row)
        for (int column = 1; column <= 4; ++column) {
            const QTableWidgetItem* item = StringGrid->item(row, column);
            const QString text = item ? item->text() : QString();
            bool ok = false;
            const double v = locale.toDouble(text.trimmed(), &ok);
            // An empty or missing cell also ends here, as its text is no number. The cell becomes
            // the current one and the dialog stays open with confirmed still false.
            if (!ok) {
                StringGrid->setCurrentCell(row, column);
                platform::showError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(text));
                return;
            }
            werte[size_t(row)][size_t(column - 1)] = v;
        }
    // Reached only with all 240 values converted. Just these four members are assigned; anything
    // else a shot holds stays.
    for (int n = 1; n <= 60; ++n) {
        schuss& s = buffer_[n];
        s.ring = werte[size_t(n - 1)][0];
        s.x = werte[size_t(n - 1)][1];
        s.y = werte[size_t(n - 1)][2];
        s.teiler = werte[size_t(n - 1)][3];
    }
    confirmed = true;
    accept();
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Info"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("Marpel"), this);
    QFont f = name->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    name->setFont(f);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    auto* version = new QLabel(QStringLiteral("Version 4.0"), this);
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    layout->addWidget(ok, 0, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// The result of exec is not needed: cfg_rec already holds the outcome.
void ShowKonfiguration(QWidget* owner) {
    TfrmKonfiguration dlg(owner);
    dlg.exec();
}

void ShowAbout(QWidget* owner) {
    TfrmAbout dlg(owner);
    dlg.exec();
}

// Works on the shared buffer schuesse. Taking the confirmed shots over into the series row is left
// to the caller.
bool ShowMaschinenDaten(QWidget* owner) {
    TfrmMaschinenDaten dlg(schuesse, owner);
    dlg.exec();
    return dlg.confirmed;
}

} // namespace marpel
