/*
 * Runs the main window, where shots pass through three stages: a reader, a file or the grid dialog
 * fills the shared buffer schuesse, the buffer is written to the TSerien row of DM1, and
 * BerechneSerie then works out the sums from that row. The actions on the data are enabled only
 * while the database is open, and their work runs in guarded, which turns exceptions into
 * messages. Nearly all actions first call EingabeUebernehmen, so that a value still being typed is
 * in the row before it is used. The first show loads the settings, makes DM1, binds the controls
 * and opens the database; FormClose closes it and saves the settings.
 */
#include "marpel/Main.h"

#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"
#include "core/widgets/DBControls.h"
#include "data/Error.h"
#include "marpel/Dialoge.h"
#include "marpel/Serie.h"
#include "marpel/ShotDataFile.h"
#include "marpel/config.h"
#include "marpel/dm.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QToolBox>
#include <QVBoxLayout>

#include <memory>

namespace marpel {

// Set by the constructor and cleared by the destructor, so it is null while no main window exists.
TfrmMain* frmMain = nullptr;

// The base class finishes its own handling of the exit first; the recalculation hooked to OnExit
// comes after it. OnExit may be unset.
void TRingEdit::focusOutEvent(QFocusEvent* e) {
    TDBEdit::focusOutEvent(e);
    if (OnExit) OnExit();
}

namespace {

// Runs an action's work; what goes wrong is shown with its message.
template <class F> void guarded(F work) {
    // Abort has its own handler ahead of the general one and ends the work silently. Either way
    // the steps done before the exception stay done, so the order inside the work matters.
    try {
        work();
    } catch (const data::Abort&) {
    } catch (const std::exception& e) {
        platform::showError(data::errorText(e));
    }
}

// Null until FormShow has made DM1; bindControls passes that on as "no data source".
data::Dataset* serien() {
    return DM1 ? &DM1->TSerien : nullptr;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Marpel"));

    // The caption is decoded as UTF-8 because of "Löschen". The object name also serves as the
    // base of the button's name, such as "ButtonEinlesen".
    auto action = [this](const char* name, const char* caption) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    Einlesen = action("Einlesen", "Einlesen");
    Drucken = action("Drucken", "Drucken");
    Ende = action("Ende", "Ende");
    Konfiguration = action("Konfiguration", "Konfiguration");
    About = action("About", "About");
    ActionDatenVonManschine = action("ActionDatenVonManschine", "Maschinendaten");
    ActionLaden = action("ActionLaden", "Laden");
    ActionSpeichern = action("ActionSpeichern", "Speichern");
    ActionLOESCHEN = action("ActionLOESCHEN", "Löschen");

    QMenu* datei = menuBar()->addMenu(QStringLiteral("&Datei"));
    datei->addAction(Konfiguration);
    datei->addSeparator();
    datei->addAction(Ende);
    menuBar()->addMenu(QStringLiteral("&Hilfe"))->addAction(About);

    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);
    NavigationPane = new QToolBox(central);
    NavigationPane->setObjectName(QStringLiteral("NavigationPane"));
    NavigationPane->setFixedWidth(150);
    // Makes one navigation page with a button for each action. The button named by hidden is built
    // and connected like the others but not shown.
    auto page = [this](const QString& title, std::initializer_list<QAction*> actions,
                       QAction* hidden = nullptr) {
        auto* w = new QWidget(NavigationPane);
        auto* l = new QVBoxLayout(w);
        for (QAction* a : actions) {
            auto* b = new QPushButton(a->text(), w);
            b->setObjectName(QStringLiteral("Button") + a->objectName());
            b->setMinimumHeight(36);
            connect(b, &QPushButton::clicked, a, &QAction::trigger);
            // A button does not follow its action by itself; this carries the enabled state over
            // whenever the action changes.
            connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
            if (a == hidden) b->hide();
            l->addWidget(b);
        }
        l->addStretch();
        NavigationPane->addItem(w, title);
    };
    page(QStringLiteral("Auswertung"), {Einlesen, Drucken, Ende, ActionLOESCHEN}, ActionLOESCHEN);
    page(QStringLiteral("System"), {ActionLaden, Konfiguration, ActionDatenVonManschine, ActionSpeichern});
    outer->addWidget(NavigationPane);

    auto* right = new QVBoxLayout;
    auto* header = new QGridLayout;
    DBEditNAME = new TDBEdit(central);
    DBEditVEREIN = new TDBEdit(central);
    DBLookupComboBoxSCHEIBENTYP = new TDBLookupComboBox(central);
    DBComboBoxSCHEIBENART = new TDBValueComboBox(central);
    // Items and values belong together by position: choosing "5er Band" stores 5 in SCHEIBENART.
    DBComboBoxSCHEIBENART->setItems(
        {QStringLiteral("Einzelscheibe"), QStringLiteral("5er Band"), QStringLiteral("10er Band")});
    DBComboBoxSCHEIBENART->setValues({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10")});
    DBComboBoxSCHUSS = new TDBValueComboBox(central);
    // Serves as both the shown and the stored list. The largest entry, 60, is also the number of
    // ring fields below.
    const QStringList schuss = {QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                                QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("60")};
    DBComboBoxSCHUSS->setItems(schuss);
    DBComboBoxSCHUSS->setValues(schuss);
    DBSpinEditSCHUSS_PRO_SCHEIBE = new TDBSpinEdit(central);
    DBSpinEditSCHUSS_PRO_SCHEIBE->setMinValue(1);
    DBSpinEditSCHUSS_PRO_SCHEIBE->setMaxValue(5);
    DBEditDRUCKTITEL = new TDBEdit(central);
    DBCheckBoxZEHNTEL = new TDBCheckBox(QStringLiteral("Zehntelwertung"), central);
    DBCheckBoxZEHNTEL->setValues(QStringLiteral("J"), QStringLiteral("N"));
    header->addWidget(new QLabel(QStringLiteral("Name:"), central), 0, 0);
    header->addWidget(DBEditNAME, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Verein:"), central), 0, 2);
    header->addWidget(DBEditVEREIN, 0, 3);
    header->addWidget(new QLabel(QStringLiteral("Scheibentyp:"), central), 1, 0);
    header->addWidget(DBLookupComboBoxSCHEIBENTYP, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("Scheibenart:"), central), 1, 2);
    header->addWidget(DBComboBoxSCHEIBENART, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("Schuss:"), central), 2, 0);
    header->addWidget(DBComboBoxSCHUSS, 2, 1);
    header->addWidget(new QLabel(QStringLiteral("Schuss pro Scheibe:"), central), 2, 2);
    header->addWidget(DBSpinEditSCHUSS_PRO_SCHEIBE, 2, 3);
    header->addWidget(new QLabel(QStringLiteral("Drucktitel:"), central), 3, 0);
    header->addWidget(DBEditDRUCKTITEL, 3, 1, 1, 3);
    header->addWidget(DBCheckBoxZEHNTEL, 4, 1);
    right->addLayout(header);

    auto* rings = new QGridLayout;
    for (int c = 1; c <= 10; ++c) {
        auto* head = new QLabel(QString::number(c), central);
        head->setAlignment(Qt::AlignCenter);
        rings->addWidget(head, 0, c);
    }
    rings->addWidget(new QLabel(QStringLiteral("Summe"), central), 0, 11);
    // Six rows of ten shots, numbered through from 1: row 3, column 4 gives i = 10 * 2 + 4 = 24,
    // the control "DBEditR24" for field R24. Index 0 of both arrays is not filled.
    for (int k = 1; k <= 6; ++k) {
        rings->addWidget(new QLabel(QString::number(k), central), k, 0);
        for (int c = 1; c <= 10; ++c) {
            const int i = 10 * (k - 1) + c;
            auto* e = new TRingEdit(central);
            e->setObjectName(QStringLiteral("DBEditR%1").arg(i));
            e->setFixedWidth(52);
            e->setAlignment(Qt::AlignRight);
            e->OnExit = [this] { DBEdit1Exit(); };
            DBEditR[size_t(i)] = e;
            rings->addWidget(e, k, c);
        }
        auto* s = new TDBEdit(central);
        s->setObjectName(QStringLiteral("DBEditSUMME%1").arg(k));
        // The sums come from the calculation, so they are read-only, and without focus they are
        // left out of the tab order.
        s->setReadOnlyLink(true);
        s->setFixedWidth(64);
        s->setAlignment(Qt::AlignRight);
        s->setFocusPolicy(Qt::NoFocus);
        DBEditSUMME[size_t(k)] = s;
        rings->addWidget(s, k, 11);
    }
    right->addLayout(rings);

    auto readOnly = [central](const char* name) {
        auto* e = new TDBEdit(central);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnlyLink(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setFixedWidth(64);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    auto* totals = new QGridLayout;
    DBEditSUMME40 = readOnly("DBEditSUMME40");
    DBEditSUMME60 = readOnly("DBEditSUMME60");
    DBEditANZ10 = readOnly("DBEditANZ10");
    DBEditANZ9 = readOnly("DBEditANZ9");
    DBEditANZ8 = readOnly("DBEditANZ8");
    DBEditANZ7 = readOnly("DBEditANZ7");
    DBEditANZ_IZ = readOnly("DBEditANZ_IZ");
    DBEditBESTER_TEILER = readOnly("DBEditBESTER_TEILER");
    DBEditBESTER_TEILER->setEnabled(false);
    // A plain edit without a field: the average is the text that the series calculation returns,
    // and is set by hand.
    EditSCHNITT = new QLineEdit(central);
    EditSCHNITT->setObjectName(QStringLiteral("EditSCHNITT"));
    EditSCHNITT->setFixedWidth(64);
    EditSCHNITT->setAlignment(Qt::AlignRight);
    EditSCHNITT->setFocusPolicy(Qt::NoFocus);
    const QList<QPair<QString, QWidget*>> cells = {
        {QStringLiteral("Summe 40:"), DBEditSUMME40}, {QStringLiteral("Summe 60:"), DBEditSUMME60},
        {QStringLiteral("10 = "), DBEditANZ10},       {QStringLiteral("9 = "), DBEditANZ9},
        {QStringLiteral("8 = "), DBEditANZ8},         {QStringLiteral("7 = "), DBEditANZ7},
        {QStringLiteral("IZ = "), DBEditANZ_IZ},      {QStringLiteral("Teiler ="), DBEditBESTER_TEILER},
        {QStringLiteral("Schnitt ="), EditSCHNITT}};
    // Three pairs of label and field to a row: n = 7 lands in row 2, with the label in column 2
    // and the field in column 3.
    for (int n = 0; n < cells.size(); ++n) {
        totals->addWidget(new QLabel(cells[n].first, central), n / 3, 2 * (n % 3), Qt::AlignRight);
        totals->addWidget(cells[n].second, n / 3, 2 * (n % 3) + 1);
    }
    right->addLayout(totals);
    right->addStretch();
    outer->addLayout(right);
    setCentralWidget(central);

    connect(Einlesen, &QAction::triggered, this, &TfrmMain::EinlesenExecute);
    connect(Drucken, &QAction::triggered, this, &TfrmMain::DruckenExecute);
    // close leads to closeEvent, which asks the user; a refused value stops the action before
    // that.
    connect(Ende, &QAction::triggered, this, [this] {
        if (EingabeUebernehmen()) close();
    });
    connect(Konfiguration, &QAction::triggered, this, [this] {
        if (EingabeUebernehmen()) ShowKonfiguration(this);
    });
    connect(About, &QAction::triggered, this, [this] {
        if (EingabeUebernehmen()) ShowAbout(this);
    });
    connect(ActionDatenVonManschine, &QAction::triggered, this, &TfrmMain::ActionDatenVonManschineExecute);
    connect(ActionLaden, &QAction::triggered, this, &TfrmMain::ActionLadenExecute);
    connect(ActionSpeichern, &QAction::triggered, this, &TfrmMain::ActionSpeichernExecute);
    connect(ActionLOESCHEN, &QAction::triggered, this, &TfrmMain::ActionLOESCHENExecute);
    // Has to come after the pages are built: switching the actions off emits changed, and that
    // greys the buttons as well. FormShow enables them once the database is open.
    enableData(false);
}

TfrmMain::~TfrmMain() {
    // A newer window may have taken the pointer over; it is cleared only if it still means this
    // one.
    if (frmMain == this) frmMain = nullptr;
}

QString TfrmMain::FormStorageFile() {
    return QDir(platform::userSettingsRoot()).filePath(QStringLiteral("Marpel.ini"));
}

// Needs DM1 for its data sources, so FormShow calls it right after making DM1 and before opening
// the database.
void TfrmMain::bindControls() {
    data::Dataset* s = serien();
    auto bind = [s](TDataBound* c, const char* field) {
        c->setDataSource(s);
        c->setDataField(QString::fromLatin1(field));
    };
    bind(DBEditNAME, "NAME");
    bind(DBEditVEREIN, "VEREIN");
    // The row holds only a number: SCHEIBENTYP_NR is looked up as SCHEIBENTYPEN_NR in
    // TScheibenTypen, and the box shows the BEZEICHNUNG found there.
    bind(DBLookupComboBoxSCHEIBENTYP, "SCHEIBENTYP_NR");
    DBLookupComboBoxSCHEIBENTYP->setListSource(DM1 ? &DM1->TScheibenTypen : nullptr);
    DBLookupComboBoxSCHEIBENTYP->setKeyField(QStringLiteral("SCHEIBENTYPEN_NR"));
    DBLookupComboBoxSCHEIBENTYP->setListField(QStringLiteral("BEZEICHNUNG"));
    bind(DBComboBoxSCHEIBENART, "SCHEIBENART");
    bind(DBComboBoxSCHUSS, "SCHUSS");
    bind(DBSpinEditSCHUSS_PRO_SCHEIBE, "SCHUSS_PRO_SCHEIBE");
    bind(DBEditDRUCKTITEL, "DRUCKTITEL");
    bind(DBCheckBoxZEHNTEL, "ZEHNTEL");
    // The control index and the field number are the same, as laid out in the constructor.
    for (int i = 1; i <= 60; ++i) {
        DBEditR[size_t(i)]->setDataSource(s);
        DBEditR[size_t(i)]->setDataField(QStringLiteral("R%1").arg(i));
    }
    for (int k = 1; k <= 6; ++k) {
        DBEditSUMME[size_t(k)]->setDataSource(s);
        DBEditSUMME[size_t(k)]->setDataField(QStringLiteral("SUMME%1").arg(k));
    }
    bind(DBEditSUMME40, "SUMME40");
    bind(DBEditSUMME60, "SUMME60");
    bind(DBEditANZ10, "ANZ10");
    bind(DBEditANZ9, "ANZ9");
    bind(DBEditANZ8, "ANZ8");
    bind(DBEditANZ7, "ANZ7");
    bind(DBEditANZ_IZ, "ANZ_IZ");
    bind(DBEditBESTER_TEILER, "BESTER_TEILER");
}

// Ende, Konfiguration and About are left out on purpose of the list: they must work without a
// database too.
void TfrmMain::enableData(bool on) {
    for (QAction* a :
         {Einlesen, Drucken, ActionDatenVonManschine, ActionLaden, ActionSpeichern, ActionLOESCHEN})
        a->setEnabled(on);
}

bool TfrmMain::DatenOffen() const {
    return DM1 && DM1->Connected();
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Only the first show starts the program's data. The flag is set before FormShow, since a
    // message box opened there runs its own event loop, in which another show event could arrive.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmMain::FormShow() {
    QSettings placement(FormStorageFile(), QSettings::IniFormat);
    placement.beginGroup(QStringLiteral("FormStorage"));
    const QString prefix = objectName() + QLatin1Char('/');
    // Moves the window only when both coordinates are stored; otherwise its place is left to the
    // system.
    if (placement.contains(prefix + QStringLiteral("Left")) &&
        placement.contains(prefix + QStringLiteral("Top")))
        move(placement.value(prefix + QStringLiteral("Left")).toInt(),
             placement.value(prefix + QStringLiteral("Top")).toInt());
    NavigationPane->setCurrentIndex(0);
    // The order is fixed: the settings name the database, DM1 must exist before the controls are
    // bound, and only then is it opened.
    LoadConfig();
    if (!DM1) DM1 = new TDM1();
    bindControls();
    // A database that cannot be opened does not end the program; the window stays up with the data
    // actions off.
    try {
        DM1->OpenDB(cfg_rec.database);
    } catch (const std::exception& e) {
        platform::showError(data::errorText(e));
    }
    enableData(DatenOffen());
    if (!DatenOffen()) return;
    // Brings the sums up to date and fills the buffer from the row, so that the grid dialog starts
    // with the stored shots.
    guarded([this] {
        BerechneSerie();
        DatensatzInSchuesse();
    });
    // When no control has the focus yet, this puts it into the name field.
    EingabeUebernehmen();
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    // FormClose has already run, so the window closes without a question and nothing is saved
    // twice.
    if (closed_) {
        e->accept();
        return;
    }
    // The typed value is checked before the question: one that its field refuses keeps the window
    // open.
    if (DatenOffen() && !EingabeUebernehmen()) {
        e->ignore();
        return;
    }
    if (!platform::askYesNo(QStringLiteral("Möchten Sie Marpel wirklich beenden?"))) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

void TfrmMain::FormClose() {
    // Set first, so that a close event or OrderlyEnd coming in from here on does not repeat the
    // work.
    closed_ = true;
    QSettings placement(FormStorageFile(), QSettings::IniFormat);
    placement.beginGroup(QStringLiteral("FormStorage"));
    const QString prefix = objectName() + QLatin1Char('/');
    placement.setValue(prefix + QStringLiteral("Left"), x());
    placement.setValue(prefix + QStringLiteral("Top"), y());
    if (DM1) {
        // Ending without asking (a signal): a typed value the field refuses
        // is dropped, the row is saved as it stands.
        if (auto* edit = dynamic_cast<TDBEdit*>(focusWidget()); edit && DatenOffen() && !edit->Commit())
            edit->DataLink().Reset();
        // Guarded on its own, so that an error while closing is shown and the settings below are
        // still saved.
        guarded([] { DM1->CloseDB(); });
    }
    if (!SaveConfig())
        platform::showError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!"));
}

// Ends without the question: FormClose sets closed_, and the closeEvent caused by close then
// accepts at once.
void TfrmMain::OrderlyEnd() {
    if (closed_) return;
    FormClose();
    close();
}

bool TfrmMain::EingabeUebernehmen() {
    QWidget* active = focusWidget();
    // The value typed into the active control is written first; one its
    // field refuses is shown once, stays in the control and stops the action.
    if (DatenOffen()) {
        // TDBEdit is itself a TDataBound, so it must be tested first. Its Commit reports a refusal
        // by returning false, while UpdateRecord on the other controls throws.
        if (auto* edit = dynamic_cast<TDBEdit*>(active)) {
            if (!edit->Commit()) return false;
        } else if (auto* bound = dynamic_cast<TDataBound*>(active)) {
            try {
                bound->DataLink().UpdateRecord();
            } catch (const std::exception& e) {
                ShowDataError(e);
                return false;
            }
        }
    }
    // The focus goes to the name field and back, so that the control just edited is really left
    // and its exit handler runs.
    DBEditNAME->setFocus(Qt::OtherFocusReason);
    // The focus change runs the exit handlers at once only in an active window.
    if (active && active != DBEditNAME) {
        // For the case in which that handler has not run yet, a ring field's sums are worked out
        // here directly.
        if (auto* ring = dynamic_cast<TRingEdit*>(active); ring && DatenOffen())
            guarded([this] { BerechneSerie(); });
        active->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

void TfrmMain::BerechneSerie() {
    if (!DM1) return;
    // The qualified name is needed: inside the class the plain name would find this method, not
    // the function that does the work.
    EditSCHNITT->setText(marpel::BerechneSerie(DM1->TSerien, DM1->TScheibenTypen));
}

// Shared by all 60 ring fields. A field can also lose the focus while the data is closed, hence
// the test; guarded keeps exceptions from escaping into Qt's event handling.
void TfrmMain::DBEdit1Exit() {
    if (DatenOffen()) guarded([this] { BerechneSerie(); });
}

// From the buffer to the row. DM1 must exist and is not tested here; the actions that come this
// way are off while the data is closed.
void TfrmMain::SchuesseInDatensatz() {
    marpel::SchuesseInDatensatz(schuesse, DM1->TSerien);
}

// The opposite way, from the row to the buffer, with the same condition on DM1.
void TfrmMain::DatensatzInSchuesse() {
    marpel::DatensatzInSchuesse(DM1->TSerien, schuesse);
}

// Row and buffer are handed over together, so neither is left with the old series; the returned
// text replaces the average.
void TfrmMain::SchuesseLoeschen() {
    EditSCHNITT->setText(marpel::SchuesseLoeschen(DM1->TSerien, DM1->TScheibenTypen, schuesse));
}

// Takes the number of shots and the shots per target from the row and the return mode from the
// settings. Only typ 0 to 3 start a reader; a stored value outside the list reads nothing. The
// shots go no further than the buffer here.
void TfrmMain::EinlesenVonMaschine() {
    SchuesseLoeschen();
    const int shots = DM1->TSerien.FieldByName(QStringLiteral("SCHUSS")).AsInteger();
    const int sps = DM1->TSerien.FieldByName(QStringLiteral("SCHUSS_PRO_SCHEIBE")).AsInteger();
    // Tenths are always read; whole-ring scoring is the sums' business.
    if (cfg_rec.typ >= 0 && cfg_rec.typ <= 3)
        RunReader(cfg_rec.typ, this, ReaderArgs(cfg_rec.typ, shots, true, sps, cfg_rec.rueckgabe), false);
}

void TfrmMain::EinlesenExecute() {
    if (!EingabeUebernehmen()) return;
    guarded([this] {
        // Type 4 is "Handeingabe": there is no machine to read, so the series is not cleared
        // either.
        if (cfg_rec.typ != 4) {
            SchuesseLoeschen();
            EinlesenVonMaschine();
        }
        // The row must take the buffer before the sums are worked out, because BerechneSerie reads
        // TSerien and not schuesse.
        SchuesseInDatensatz();
        BerechneSerie();
    });
}

void TfrmMain::DruckenExecute() {
    if (!EingabeUebernehmen()) return;
    guarded([this] {
        // Brings the sums up to date before the sheet is printed.
        BerechneSerie();
        DruckeSchussblatt();
    });
}

void TfrmMain::ActionDatenVonManschineExecute() {
    if (!EingabeUebernehmen()) return;
    guarded([this] {
        // The grid edits the buffer, not the row. Only a confirmed grid is written to the row;
        // after a cancel both are as before.
        if (ShowMaschinenDaten(this)) {
            SchuesseInDatensatz();
            BerechneSerie();
        }
    });
}

// When set, it replaces the file dialog; the argument is true for saving, and an empty result
// counts as cancelled.
std::function<QString(bool)> TfrmMain::FileChooserForTesting;

QString TfrmMain::chooseFile(bool save) {
    if (FileChooserForTesting) return FileChooserForTesting(save);
    QFileDialog dlg(this, save ? QStringLiteral("Schussdaten in Datei speichern")
                               : QStringLiteral("Schussdaten von Datei laden"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setNameFilter(QStringLiteral("Marpel Dateien (*.mrp)"));
    // Completes a name typed without an ending: "serie" becomes "serie.mrp".
    dlg.setDefaultSuffix(QStringLiteral("mrp"));
    if (!save) dlg.selectFile(QStringLiteral("*.mrp"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
}

void TfrmMain::ActionLadenExecute() {
    if (!EingabeUebernehmen()) return;
    const QString file = chooseFile(false);
    if (file.isEmpty()) return;
    guarded([this, &file] {
        // The file is read and checked before the series is cleared: a file
        // that is refused leaves row and buffer as they were.
        auto geladen = std::make_unique<SchussArray>();
        // Starts from copies of the current shots, so that whatever else a shot holds is kept, and
        // zeroes the four measured values so that none of the old ones can slip into the loaded
        // series.
        for (int i = 1; i <= 60; ++i) {
            (*geladen)[i] = schuesse[i];
            (*geladen)[i].ring = (*geladen)[i].x = (*geladen)[i].y = (*geladen)[i].teiler = 0;
        }
        // A refused file throws here, and guarded shows the message; the steps below are then not
        // reached.
        LoadSchussDaten(file, *geladen);
        SchuesseLoeschen();
        // Must follow the clearing, which works on schuesse too and would otherwise wipe the
        // loaded shots.
        for (int i = 1; i <= 60; ++i)
            schuesse[i] = (*geladen)[i];
        SchuesseInDatensatz();
        BerechneSerie();
    });
}

void TfrmMain::ActionSpeichernExecute() {
    if (!EingabeUebernehmen()) return;
    const QString file = chooseFile(true);
    if (file.isEmpty()) return;
    guarded([this, &file] {
        // The buffer is refreshed from the row first, so that the file also gets rings typed into
        // the fields by hand.
        DatensatzInSchuesse();
        SaveSchussDaten(file, schuesse);
    });
}

// The one data action without EingabeUebernehmen: a typed value that its field refuses does not
// stop the clearing.
void TfrmMain::ActionLOESCHENExecute() {
    guarded([this] { SchuesseLoeschen(); });
}

} // namespace marpel
