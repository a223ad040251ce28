/*
 * Drives an import from the scoring database: it offers the targets of the competition, its start
 * lists and their disciplines, shows the result targets found and hands them to the import. The
 * first show loads everything; a later choice reloads what depends on it, from start list to
 * disciplines to targets. The flag filling_ silences the combo boxes while code fills them, so the
 * code then calls the next step itself. Closing the dialog closes the dataset and the connection.
 */
#include "scoring/MeytonImportDialog.h"

#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The status callback appends to ListBoxSTATUS, which is created only in the body, so import_ must
// not report anything while it is being constructed.
TfrmMeytonImport::TfrmMeytonImport(disagxml::Art art, QWidget* parent)
    : QDialog(parent), import_(*DM1, art, [this](const QString& l) { AddStatus(l); }) {
    setObjectName(art == disagxml::Art::Meisterschaft     ? "frmMeytonMeisterschaft"
                  : art == disagxml::Art::Rundenwettkampf ? "frmMeytonRundenwettkampf"
                                                          : "frmMeytonFestschiessen");
    setWindowTitle("Importieren");
    resize(900, 560);
    auto* v = new QVBoxLayout(this);
    auto* zelvo = new QGroupBox("Zelvo", this);
    auto* zl = new QHBoxLayout(zelvo);
    zl->addWidget(new QLabel("Bewerb", zelvo));
    JvDBSearchComboBoxUNTERBEWERB = new QComboBox(zelvo);
    JvDBSearchComboBoxUNTERBEWERB->setObjectName("JvDBSearchComboBoxUNTERBEWERB");
    zl->addWidget(JvDBSearchComboBoxUNTERBEWERB, 1);
    v->addWidget(zelvo);

    auto* meyton = new QGroupBox("Meyton", this);
    auto* ml = new QVBoxLayout(meyton);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Startliste", meyton));
    ComboBoxSTARTLISTE = new QComboBox(meyton);
    ComboBoxSTARTLISTE->setObjectName("ComboBoxSTARTLISTE");
    // The user cannot change the start list here; Qt selects the first entry by itself when
    // FormShow fills the empty box.
    ComboBoxSTARTLISTE->setEnabled(false);
    row->addWidget(ComboBoxSTARTLISTE, 1);
    row->addWidget(new QLabel("Disziplin", meyton));
    ComboBoxDISZIPLIN = new QComboBox(meyton);
    ComboBoxDISZIPLIN->setObjectName("ComboBoxDISZIPLIN");
    row->addWidget(ComboBoxDISZIPLIN, 1);
    ml->addLayout(row);
    DBGridSCHEIBEN = new QTableWidget(0, int(TMeytonImport::ScheibenSpalten().size()), meyton);
    DBGridSCHEIBEN->setObjectName("DBGridSCHEIBEN");
    DBGridSCHEIBEN->setHorizontalHeaderLabels(TMeytonImport::ScheibenSpalten());
    DBGridSCHEIBEN->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ml->addWidget(DBGridSCHEIBEN);
    v->addWidget(meyton, 1);

    auto* statusBox = new QGroupBox("Status", this);
    auto* sl = new QVBoxLayout(statusBox);
    ListBoxSTATUS = new QListWidget(statusBox);
    ListBoxSTATUS->setObjectName("ListBoxSTATUS");
    sl->addWidget(ListBoxSTATUS);
    v->addWidget(statusBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonCLOSE = new QPushButton("Schließen", this);
    ButtonCLOSE->setObjectName("ButtonCLOSE");
    ButtonIMPORT = new QPushButton("Importieren", this);
    ButtonIMPORT->setObjectName("ButtonIMPORT");
    buttons->addWidget(ButtonCLOSE);
    buttons->addWidget(ButtonIMPORT);
    v->addLayout(buttons);

    connect(ButtonCLOSE, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonIMPORT, &QPushButton::clicked, this, &TfrmMeytonImport::ButtonIMPORTClick);
    connect(ComboBoxSTARTLISTE, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) dsStartlistenDataChange();
    });
    connect(ComboBoxDISZIPLIN, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) dsDisziplinDataChange();
    });
    connect(JvDBSearchComboBoxUNTERBEWERB, &QComboBox::currentIndexChanged, this, &TfrmMeytonImport::zielGewaehlt);
}

TfrmMeytonImport::~TfrmMeytonImport() { import_.CloseDB(); }

void TfrmMeytonImport::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // shown_ is never reset, so hiding and showing the dialog again does not load or connect a
    // second time.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmMeytonImport::done(int r) {
    FormClose();
    QDialog::done(r);
}

void TfrmMeytonImport::FormShow() {
    // Adding the first item already changes the current index; without the flag zielGewaehlt would
    // move the record of the very dataset the loop walks through.
    filling_ = true;
    import_.ZieleOeffnen();
    data::Dataset& z = import_.QUnterbewerb();
    JvDBSearchComboBoxUNTERBEWERB->clear();
    for (z.First(); !z.Eof(); z.Next()) JvDBSearchComboBoxUNTERBEWERB->addItem(z.FieldByName("BEZEICHNUNG").AsString());
    // The loop leaves the dataset behind its last row; going back to the first makes it agree with
    // the box, which shows entry 0.
    z.First();
    filling_ = false;
    const QString error = import_.OpenDB();
    if (!error.isEmpty()) {
        platform::showError(error);
        return;
    }
    startlisten_ = import_.Startlisten();
    filling_ = true;
    ComboBoxSTARTLISTE->clear();
    for (const auto& s : startlisten_) ComboBoxSTARTLISTE->addItem(s.name);
    filling_ = false;
    // The signal was held back during the fill, so the disciplines and targets are loaded by hand,
    // also for an empty list.
    dsStartlistenDataChange();
}

void TfrmMeytonImport::FormClose() {
    import_.QUnterbewerb().Close();
    import_.CloseDB();
}

void TfrmMeytonImport::zielGewaehlt(int index) {
    if (filling_ || index < 0) return;
    data::Dataset& z = import_.QUnterbewerb();
    // Box entries count from 0 and records from 1: entry 2 is record 3. The import writes to the
    // current record, so this position is what carries the user's choice.
    if (z.Active() && index < z.RecordCount()) z.setRecNo(index + 1);
}

void TfrmMeytonImport::dsStartlistenDataChange() {
    filling_ = true;
    ComboBoxDISZIPLIN->clear();
    const int i = ComboBoxSTARTLISTE->currentIndex();
    if (i >= 0 && i < startlisten_.size()) ComboBoxDISZIPLIN->addItems(import_.Disziplinen(startlisten_[i].id));
    filling_ = false;
    dsDisziplinDataChange();
}

// Keeps scheiben_ and the grid in step, since the import takes the vector and not the grid.
// Without a valid start list or discipline both end up empty.
void TfrmMeytonImport::dsDisziplinDataChange() {
    const int i = ComboBoxSTARTLISTE->currentIndex();
    scheiben_.clear();
    if (i >= 0 && i < startlisten_.size() && ComboBoxDISZIPLIN->currentIndex() >= 0)
        scheiben_ = import_.Scheiben(startlisten_[i].id, ComboBoxDISZIPLIN->currentText());
    DBGridSCHEIBEN->setRowCount(int(scheiben_.size()));
    for (int r = 0; r < scheiben_.size(); ++r)
        for (int c = 0; c < scheiben_[r].werte.size(); ++c)
            DBGridSCHEIBEN->setItem(r, c, new QTableWidgetItem(scheiben_[r].werte[c].toString()));
}

void TfrmMeytonImport::ClearStatus() { ListBoxSTATUS->clear(); }

void TfrmMeytonImport::AddStatus(const QString& line) {
    ListBoxSTATUS->addItem(line);
    ListBoxSTATUS->scrollToBottom();
    // The import runs in this thread; handling pending events here lets the new line appear before
    // the import is over.
    QCoreApplication::processEvents();
}

void TfrmMeytonImport::ButtonIMPORTClick() {
    if (!import_.Connected()) return;
    ClearStatus();
    if (import_.art() == disagxml::Art::Festschiessen) {
        const int i = ComboBoxSTARTLISTE->currentIndex();
        if (i >= 0 && i < startlisten_.size()) import_.ImportiereFest(startlisten_[i].id);
        // Back to the first discipline and its targets.
        if (ComboBoxDISZIPLIN->count() > 0) ComboBoxDISZIPLIN->setCurrentIndex(0);
        // setCurrentIndex sends no signal when entry 0 is already current, so the grid is reloaded
        // explicitly.
        dsDisziplinDataChange();
        return;
    }
    import_.Importieren(scheiben_);
    DBGridSCHEIBEN->setCurrentCell(0, 0);
}

// The parameter list handed to each factory is ignored; the dialogs differ only in the kind of
// competition they pass on.
void RegisterMeytonImport() {
    RegisterDialog(QStringLiteral("MeytonMeisterschaft"),
                   [](QWidget* o, const QVariantList&) { return new TfrmMeytonMeisterschaft(o); });
    RegisterDialog(QStringLiteral("MeytonRundenwettkampf"),
                   [](QWidget* o, const QVariantList&) { return new TfrmMeytonRundenwettkampf(o); });
    RegisterDialog(QStringLiteral("MeytonFestschiessen"),
                   [](QWidget* o, const QVariantList&) { return new TfrmMeytonFestschiessen(o); });
}
