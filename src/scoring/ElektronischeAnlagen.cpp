/*
 * Builds a dialog with one tab per scoring system and runs its export and import as steps with the
 * buttons locked. Showing the dialog loads the folders from the configuration; typing in a folder
 * edit sets `changed`, and SaveConfig writes the folders back when a step starts. The steps read
 * the folders from the configuration and not from the edits, so SaveConfig has to run before
 * anything else in them. The index of the current tab decides which system a step works for.
 */
#include "scoring/ElektronischeAnlagen.h"

#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "platform/Messages.h"
#include "scoring/Startlisten.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>


namespace {

// The values are tab indexes. The addTab calls in the constructor and the visible array in
// FormShow have to keep this order, or a step would work for a different system than the tab
// shows.
enum Page { Disag = 0, Meyton = 1, Sius = 2 };

// A folder edit with a button that picks the folder.
QLineEdit* folderEdit(QFormLayout* form, const QString& name, const QString& caption, const QString& hint) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setToolTip(hint);
    auto* pick = new QToolButton;
    pick->setText(QStringLiteral("..."));
    // The edit is the context object of the connection, so the lambda with its captured pointer is
    // dropped together with the edit.
    QObject::connect(pick, &QToolButton::clicked, edit, [edit] {
        const QString d = QFileDialog::getExistingDirectory(edit, QString(), edit->text());
        // A cancelled folder choice comes back as an empty string; the edit then keeps its folder.
        if (!d.isEmpty()) edit->setText(d);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(pick);
    form->addRow(caption, row);
    return edit;
}

// Builds the tab page for one system and hands its two edits back through the reference
// parameters. The page is returned without a parent; addTab gives it one.
QWidget* pathsPage(QLineEdit*& startlisten, QLineEdit*& ergebnisse, const QString& system,
                   const QString& hintStart, const QString& hintErgebnisse) {
    auto* page = new QWidget;
    auto* konfiguration = new QGroupBox(QStringLiteral("Konfiguration"));
    auto* pfade = new QGroupBox(QStringLiteral("Pfade"));
    auto* form = new QFormLayout(pfade);
    // The object name is put together from the system: "DISAG" gives
    // "JvDirectoryEditDISAG_STARTLISTEN".
    startlisten = folderEdit(form, "JvDirectoryEdit" + system + "_STARTLISTEN", QStringLiteral("Startlisten"),
                             hintStart);
    ergebnisse = folderEdit(form, "JvDirectoryEdit" + system + "_ERGEBNISSE", QStringLiteral("Ergebnisse"),
                            hintErgebnisse);
    auto* inner = new QVBoxLayout(konfiguration);
    inner->addWidget(pfade);
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(konfiguration);
    outer->addStretch();
    return page;
}

} // namespace

TfrmElektronischeAnlagen::TfrmElektronischeAnlagen(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmElektronischeAnlagen"));
    setWindowTitle(QStringLiteral("Elektronische Anlagen"));
    PageControlANLAGEN = new QTabWidget;
    PageControlANLAGEN->setObjectName(QStringLiteral("PageControlANLAGEN"));
    TabSheetDISAG = pathsPage(JvDirectoryEditDISAG_STARTLISTEN, JvDirectoryEditDISAG_ERGEBNISSE,
                              QStringLiteral("DISAG"), QString(), QString());
    TabSheetMEYTON = pathsPage(JvDirectoryEditMEYTON_STARTLISTEN_SDF, JvDirectoryEditMEYTON_ERGEBNISSE_SDF,
                               QStringLiteral("MEYTON"),
                               QStringLiteral("Verzeichnis für Startlisten am Meyton-Server im SDF-Format"),
                               QStringLiteral("Verzeichnis für Ergebnisse am Meyton-Server im SDF-Format"));
    // pathsPage has named these two without the _SDF ending; they are renamed to match their
    // members.
    JvDirectoryEditMEYTON_STARTLISTEN_SDF->setObjectName(QStringLiteral("JvDirectoryEditMEYTON_STARTLISTEN_SDF"));
    JvDirectoryEditMEYTON_ERGEBNISSE_SDF->setObjectName(QStringLiteral("JvDirectoryEditMEYTON_ERGEBNISSE_SDF"));
    TabSheetSIUS = new QWidget;
    TabSheetDISAG->setObjectName(QStringLiteral("TabSheetDISAG"));
    TabSheetMEYTON->setObjectName(QStringLiteral("TabSheetMEYTON"));
    TabSheetSIUS->setObjectName(QStringLiteral("TabSheetSIUS"));
    // The order of these three calls gives the tabs the indexes of the Page enum.
    PageControlANLAGEN->addTab(TabSheetDISAG, QStringLiteral("Disag"));
    PageControlANLAGEN->addTab(TabSheetMEYTON, QStringLiteral("Meyton"));
    PageControlANLAGEN->addTab(TabSheetSIUS, QStringLiteral("Sius"));

    ButtonEXPORT = new QPushButton(QStringLiteral("Exportieren"));
    ButtonEXPORT->setObjectName(QStringLiteral("ButtonEXPORT"));
    ButtonEXPORT->setToolTip(QStringLiteral("Startliste exportieren"));
    ButtonIMPORT = new QPushButton(QStringLiteral("Importieren"));
    ButtonIMPORT->setObjectName(QStringLiteral("ButtonIMPORT"));
    ButtonIMPORT->setToolTip(QStringLiteral("Ergebnisse importieren"));
    ButtonCLOSE = new QPushButton(QStringLiteral("Schließen"));
    ButtonCLOSE->setObjectName(QStringLiteral("ButtonCLOSE"));
    ListBoxSTATUS = new QListWidget;
    ListBoxSTATUS->setObjectName(QStringLiteral("ListBoxSTATUS"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonEXPORT);
    buttons->addWidget(ButtonIMPORT);
    buttons->addStretch();
    buttons->addWidget(ButtonCLOSE);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControlANLAGEN);
    layout->addWidget(new QLabel(QStringLiteral("Status")));
    layout->addWidget(ListBoxSTATUS, 1);
    layout->addLayout(buttons);
    resize(560, 520);

    // textChanged also fires when code calls setText, so loading the folders sets the flag too;
    // FormShow clears it afterwards.
    for (QLineEdit* e : {JvDirectoryEditDISAG_STARTLISTEN, JvDirectoryEditDISAG_ERGEBNISSE,
                         JvDirectoryEditMEYTON_STARTLISTEN_SDF, JvDirectoryEditMEYTON_ERGEBNISSE_SDF})
        connect(e, &QLineEdit::textChanged, this, [this] { changed = true; });
    connect(ButtonEXPORT, &QPushButton::clicked, this, &TfrmElektronischeAnlagen::ButtonEXPORTClick);
    connect(ButtonIMPORT, &QPushButton::clicked, this, &TfrmElektronischeAnlagen::ButtonIMPORTClick);
    // Closing does not pass through SaveConfig, so edits made since the last step are dropped.
    connect(ButtonCLOSE, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmElektronischeAnlagen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Loading the folders again then would overwrite what the user has typed.
    if (!e->spontaneous()) FormShow();
}

void TfrmElektronischeAnlagen::FormShow() {
    // In the order of the Page enum, because the loop uses the position as the tab index.
    const bool visible[3] = {ZelvoConfig->GetIs_Disag(), ZelvoConfig->GetIs_Meyton(), ZelvoConfig->GetIs_Sius()};
    int first = -1;
    for (int p = 0; p < 3; ++p) {
        PageControlANLAGEN->setTabVisible(p, visible[p]);
        if (visible[p] && first < 0) first = p;
    }
    // The first visible tab becomes current: with Disag off and Meyton and Sius on, first is 1.
    // With no system switched on, it falls back to index 0.
    PageControlANLAGEN->setCurrentIndex(first < 0 ? 0 : first);
    JvDirectoryEditDISAG_STARTLISTEN->setText(ZelvoConfig->GetDisag_Startlisten());
    JvDirectoryEditDISAG_ERGEBNISSE->setText(ZelvoConfig->GetDisag_Ergebnisse());
    JvDirectoryEditMEYTON_STARTLISTEN_SDF->setText(ZelvoConfig->GetMeyton_Startlisten_Sdf());
    JvDirectoryEditMEYTON_ERGEBNISSE_SDF->setText(ZelvoConfig->GetMeyton_Ergebnisse_Sdf());
    // Has to stay last: the setText calls above set the flag through textChanged, and a step would
    // then store folders nobody edited.
    changed = false;
}

// Writes all four folders when at least one edit has changed since the last load or save;
// otherwise the configuration is not touched.
void TfrmElektronischeAnlagen::SaveConfig() {
    if (!changed) return;
    ZelvoConfig->SetMeyton_Startlisten_Sdf(JvDirectoryEditMEYTON_STARTLISTEN_SDF->text());
    ZelvoConfig->SetMeyton_Ergebnisse_Sdf(JvDirectoryEditMEYTON_ERGEBNISSE_SDF->text());
    ZelvoConfig->SetDisag_Startlisten(JvDirectoryEditDISAG_STARTLISTEN->text());
    ZelvoConfig->SetDisag_Ergebnisse(JvDirectoryEditDISAG_ERGEBNISSE->text());
    changed = false;
}

void TfrmElektronischeAnlagen::ClearStatus() {
    ListBoxSTATUS->clear();
}

void TfrmElektronischeAnlagen::AddStatus(const QString& line) {
    ListBoxSTATUS->addItem(line);
    // Moving the current row to the new line keeps the latest message in view.
    ListBoxSTATUS->setCurrentRow(ListBoxSTATUS->count() - 1);
    // A step runs in the GUI thread, so the list would not repaint until its end. This call also
    // delivers waiting clicks, which is why RunStep disables the buttons first.
    QCoreApplication::processEvents();
}

void TfrmElektronischeAnlagen::EnableButtons(bool on) {
    for (QPushButton* b : {ButtonEXPORT, ButtonIMPORT, ButtonCLOSE})
        b->setEnabled(on);
}

// The step runs with the buttons disabled; an error is shown and the
// buttons come back.
void TfrmElektronischeAnlagen::RunStep(void (TfrmElektronischeAnlagen::*step)()) {
    EnableButtons(false);
    try {
        (this->*step)();
    } catch (const std::exception& e) {
        // The error ends here and does not leave the click handler, so the buttons are enabled
        // again after a failed step too.
        ShowDataError(e);
    }
    EnableButtons(true);
}

void TfrmElektronischeAnlagen::ButtonEXPORTClick() {
    RunStep(&TfrmElektronischeAnlagen::Exportieren);
}

void TfrmElektronischeAnlagen::ButtonIMPORTClick() {
    RunStep(&TfrmElektronischeAnlagen::Importieren);
}

// Stores the folders first, since both the deletion and the export take them from the
// configuration. On the Sius tab the switch does nothing, so there only the deletion happens.
void TfrmElektronischeAnlagen::Exportieren() {
    SaveConfig();
    ClearStatus();
    // The Meyton system reads every list of its folder: old lists go first,
    // whichever system is exported.
    startlisten::CsvDateienLoeschen(ZelvoConfig->GetMeyton_Startlisten_Sdf());
    switch (PageControlANLAGEN->currentIndex()) {
    case Disag: DisagExport(); break;
    case Meyton: MeytonExport(); break;
    default: break;
    }
}

void TfrmElektronischeAnlagen::DisagExport() {
    // The export reports its progress through the callback, which adds each line to the status
    // list.
    startlisten::TStartlistenExport(*DM1, [this](const QString& l) { AddStatus(l); })
        .Disag(ZelvoConfig->GetDisag_Startlisten());
}

void TfrmElektronischeAnlagen::MeytonExport() {
    startlisten::TStartlistenExport(*DM1, [this](const QString& l) { AddStatus(l); })
        .Meyton(ZelvoConfig->GetMeyton_Startlisten_Sdf());
}

// Joins system and kind into one name: page 1 with kind 7 gives "MeytonRundenwettkampf", the same
// as kind 6. The Sius page gives an empty name for every kind.
QString TfrmElektronischeAnlagen::ImportDialog(int page, int bewArtId) {
    QString system;
    if (page == Disag) system = QStringLiteral("Disag");
    else if (page == Meyton) system = QStringLiteral("Meyton");
    else return {};
    switch (bewArtId) {
    case 1: return system + QStringLiteral("Meisterschaft");
    case 6:
    case 7: return system + QStringLiteral("Rundenwettkampf");
    case 10: return system + QStringLiteral("Festschiessen");
    default: return {};
    }
}

void TfrmElektronischeAnlagen::Importieren() {
    SaveConfig();
    ClearStatus();
    data::Dataset& b = DM1->TBewerb;
    // The field is read only when the dataset is open and has a row. Otherwise kind is 0, for
    // which ImportDialog returns an empty name, and no dialog opens.
    const int kind = b.Active() && !b.IsEmpty() ? b.FieldByName("BEW_ART_ID").AsInteger() : 0;
    const QString dialog = ImportDialog(PageControlANLAGEN->currentIndex(), kind);
    if (!dialog.isEmpty()) RunDialog(dialog, this);
}

void RegisterElektronischeAnlagen() {
    // The factory makes a new dialog for each call and passes the owner on as its parent; the
    // argument list is not used.
    RegisterDialog(QStringLiteral("ElektronischeAnlagen"),
                   [](QWidget* owner, const QVariantList&) { return new TfrmElektronischeAnlagen(owner); });
}
