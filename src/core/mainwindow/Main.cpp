/*
 * Builds the main window: a table of named actions feeds the menus, toolbar, left navigation panes
 * and a stack of frame pages. An action reaches LoadFrame, which shows a page and hands over
 * through ExitFrame, so that at most one frame, akt_frame, is active. SetzeBewerb switches to the
 * pane and first page for the kind of the current competition, and Standardansicht leads back to
 * the list. The constructor builds everything and opens the database; the first showEvent reads
 * the settings and asks for the password. Closing runs through closeEvent, steered by the shared
 * flags Closing, ForceQuit and closed.
 */
#include "core/mainwindow/Main.h"

#include "core/mainwindow/FrameRegistry.h"

#include "core/mainwindow/DatenbankDialoge.h"
#include "core/mainwindow/FrameBewerbe.h"
#include "core/mainwindow/FrameKonfiguration.h"
#include "core/masterdata/FrameEreignisTeilnehmer.h"
#include "core/masterdata/FrameSchuetzen.h"
#include "core/widgets/FrameStandard.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/mainwindow/SqlDiagnose.h"
#include "core/mainwindow/Tamsorn.h"
#include "core/tools/ToolUnit.h"
#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/db_config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global_helpers.h"
#include "core/datamodule/TranslateString.h"
#include "platform/Installation.h"
#include "platform/Passwords.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

TfrmMain* frmMain = nullptr;
// RunTamsorn calls this static factory for a new TTamsorn on each run, so assigning another
// function here changes which updater is used without touching the window code.
std::function<std::unique_ptr<TTamsorn>()> TfrmMain::UpdaterFactory = [] { return std::make_unique<TTamsorn>(); };

namespace {

// Pages of the left notebook, in index order.
const char* const kMainPages[] = {"Standard",         "Meisterschaft", "BesteSerie",  "Rundenwettkampf",
                                  "3-Stellungskampf", "Festschießen",  "Vorderlader", "Pistolenschießen"};

// Pages of the frame notebook.
const char* const kFramePages[] = {
    "Bewerbe", "Schuetzen", "Konfiguration", "EreignisTeilnehmer", "MeisterAuswerten", "MeisterTeilnehmer",
    "MeisterMannschaft", "MeisterDrucken", "Finale2013", "MeisterFinale", "MeisterKlassen", "MeisterKonfiguration",
    "RundenAuswerten", "RundenSchuetzen", "RundenMannschaft", "RundenDrucken", "RundenRunden", "RundenKlassen",
    "RundenKonfiguration", "RundenFinale", "VorderladerAuswerten", "VorderladerTeilnehmer", "VorderladerMannschaft",
    "VorderladerDrucken", "VorderladerKlassen", "VorderladerKonfiguration", "Ehrenscheibenbewerbe",
    "FestKonfiguration", "FestBewerbe", "FestKlassen", "FestMannschaft", "FestTeilnehmer", "FestAuswerten",
    "FestDrucken", "PistolenAuswerten", "PistolenSchuetzen", "PistolenMannschaft", "PistolenDrucken",
    "PistolenRunden", "PistolenKonfiguration", "PistolenBewerbe", "PistolenKlassen", "PistolenFinale", "Import",
    "Export"};

// One button of a competition pane. The same tables are read three times: buildActions creates the
// actions, wirePane connects them and paneOf makes the buttons, so a new row needs no further code
// as long as its page name is in kFramePages or is one of the special values.
struct PaneButton {
    const char* action;
    const char* caption;
    const char* page; // frame page, "" for leaving, "*final" for the final, "*none" for nothing
};

const PaneButton kMeister[] = {
    {"ActionMeisterAuswerten", "Auswerten", "MeisterAuswerten"},
    {"ActionMeisterSchuetzen", "Schützen", "MeisterTeilnehmer"},
    {"ActionMeisterMannschaft", "Mannschaft", "MeisterMannschaft"},
    {"ActionMeisterDrucken", "Drucken", "MeisterDrucken"},
    {"ActionMeisterFinale", "Finale", "*final"},
    {"ActionMeisterKlassen", "Klassen", "MeisterKlassen"},
    {"ActionEhrenscheibenbewerbe", "Ehrenscheibenbewerbe", "Ehrenscheibenbewerbe"},
    {"ActionMeisterKonfiguration", "Konfiguration", "MeisterKonfiguration"},
    {"ActionMeisterVerlassen", "Verlassen", ""}};
// Uses the Meister frame pages under actions of its own, so both kinds share the frames while
// their buttons can be enabled separately. There is no row for a final.
const PaneButton kBesteSerie[] = {
    {"ActionBesteSerieAuswerten", "Auswerten", "MeisterAuswerten"},
    {"ActionBesteSerieSchuetzen", "Schützen", "MeisterTeilnehmer"},
    {"ActionBesteSerieMannschaft", "Mannschaft", "MeisterMannschaft"},
    {"ActionBesteSerieDrucken", "Drucken", "MeisterDrucken"},
    {"ActionBesteSerieKlassen", "Klassen", "MeisterKlassen"},
    {"ActionEhrenscheibenbewerbe", "Ehrenscheibenbewerbe", "Ehrenscheibenbewerbe"},
    {"ActionBesteSerieKonfiguration", "Konfiguration", "MeisterKonfiguration"},
    {"ActionBesteSerieVerlassen", "Verlassen", ""}};
// The final goes through "*final" here as well, so it opens the same pages as the final in
// kMeister.
const PaneButton kRunden[] = {
    {"ActionRundenAuswerten", "Auswerten", "RundenAuswerten"},
    {"ActionRundenSchuetzen", "Schützen", "RundenSchuetzen"},
    {"ActionRundenMannschaft", "Mannschaft", "RundenMannschaft"},
    {"ActionRundenDrucken", "Drucken", "RundenDrucken"},
    {"ActionRundenFinale", "Finale", "*final"},
    {"ActionRundenRunden", "Runden", "RundenRunden"},
    {"ActionRundenKlassen", "Klassen", "RundenKlassen"},
    {"ActionEhrenscheibenbewerbe", "Ehrenscheibenbewerbe", "Ehrenscheibenbewerbe"},
    {"ActionRundenKonfiguration", "Konfiguration", "RundenKonfiguration"},
    {"ActionRundenVerlassen", "Verlassen", ""}};
// Uses the Runden frame pages, without rows for the final and the rounds.
const PaneButton kDreistellung[] = {
    {"ActionDreistellungAuswerten", "Auswerten", "RundenAuswerten"},
    {"ActionDreistellungSchuetzen", "Schützen", "RundenSchuetzen"},
    {"ActionDreistellungMannschaft", "Mannschaft", "RundenMannschaft"},
    {"ActionDreistellungDrucken", "Drucken", "RundenDrucken"},
    {"ActionDreistellungKlassen", "Klassen", "RundenKlassen"},
    {"ActionEhrenscheibenbewerbe", "Ehrenscheibenbewerbe", "Ehrenscheibenbewerbe"},
    {"ActionDreistellungKonfiguration", "Konfiguration", "RundenKonfiguration"},
    {"ActionDreistellungVerlassen", "Verlassen", ""}};
const PaneButton kFest[] = {
    {"ActionFestschiessenAuswerten", "Auswerten", "FestAuswerten"},
    {"ActionFestschiessenSchuetzen", "Schützen", "FestTeilnehmer"},
    {"ActionFestschiessenMannschaft", "Mannschaft", "FestMannschaft"},
    {"ActionFestschiessenDrucken", "Drucken", "FestDrucken"},
    {"ActionFestschiessenKlassen", "Klassen", "FestKlassen"},
    {"ActionFestschiessenBewerbe", "Bewerbe", "FestBewerbe"},
    {"ActionEhrenscheibenbewerbe", "Ehrenscheibenbewerbe", "Ehrenscheibenbewerbe"},
    {"ActionFestschiessenKonfiguration", "Konfiguration", "FestKonfiguration"},
    {"ActionFestschiessenVerlassen", "Verlassen", ""}};
// The button captioned "Bewerbe" opens the page named VorderladerKlassen; captions and page names
// need not match.
const PaneButton kVorderlader[] = {
    {"ActionVorderladerAuswerten", "Auswerten", "VorderladerAuswerten"},
    {"ActionVorderladerSchuetzen", "Schützen", "VorderladerTeilnehmer"},
    {"ActionVorderladerMannschaft", "Mannschaft", "VorderladerMannschaft"},
    {"ActionVorderladerDrucken", "Drucken", "VorderladerDrucken"},
    {"ActionVorderladerBewerbe", "Bewerbe", "VorderladerKlassen"},
    {"ActionEhrenscheibenbewerbe", "Ehrenscheibenbewerbe", "Ehrenscheibenbewerbe"},
    {"ActionVorderladerKonfiguration", "Konfiguration", "VorderladerKonfiguration"},
    {"ActionVorderladerVerlassen", "Verlassen", ""}};
// The final has the page "*none", so triggering it does nothing; its action and its button are
// hidden as well.
const PaneButton kPistolen[] = {
    {"ActionPistolenschiessenAuswerten", "Auswerten", "PistolenAuswerten"},
    {"ActionPistolenschiessenSchuetzen", "Schützen", "PistolenSchuetzen"},
    {"ActionPistolenschiessenMannschaft", "Mannschaft", "PistolenMannschaft"},
    {"ActionPistolenschiessenDrucken", "Drucken", "PistolenDrucken"},
    {"ActionPistolenschiessenFinale", "Finale", "*none"},
    {"ActionPistolenschiessenRunden", "Runden", "PistolenRunden"},
    {"ActionPistolenKlassen", "Klassen", "PistolenKlassen"},
    {"ActionPistolenbewerbe", "Bewerbe", "PistolenBewerbe"},
    {"ActionEhrenscheibenbewerbe", "Ehrenscheibenbewerbe", "Ehrenscheibenbewerbe"},
    {"ActionPistolenschiessenKonfiguration", "Konfiguration", "PistolenKonfiguration"},
    {"ActionPistolenschiessenVerlassen", "Verlassen", ""}};

// Builds one navigation pane from a button table. The pane is returned without a parent and is
// owned by NotebookMAIN once buildNotebooks adds it there. The actions must exist by then, because
// the buttons take their text and enabled state from them.
template <size_t N> QWidget* paneOf(TfrmMain* w, const QString& caption, const PaneButton (&buttons)[N]) {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    auto* head = new QLabel("<b>" + caption + "</b>", pane);
    layout->addWidget(head);
    for (const PaneButton& b : buttons) {
        auto* button = new QToolButton(pane);
        // As default action, the QAction passes on its later state changes: when
        // CheckBewerbButtons disables ActionMeisterFinale, this button turns grey without code of
        // its own.
        button->setDefaultAction(w->Action(b.action));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A tool button does not take its visibility from its default action, so hiding the action
        // in buildActions is not enough and the button is hidden here too.
        if (QString(b.action) == "ActionPistolenschiessenFinale") button->hide();
        layout->addWidget(button);
    }
    layout->addStretch();
    return pane;
}

// Connects each action of a table to its page. What a click does is decided by the page string:
// empty goes back to the standard view, "*final" picks a final page, "*none" is ignored and
// anything else is passed to LoadFrame.
template <size_t N> void wirePane(TfrmMain* w, const PaneButton (&buttons)[N]) {
    for (const PaneButton& b : buttons) {
        QAction* a = w->Action(b.action);
        // ActionEhrenscheibenbewerbe stands in every kind table but is a single QAction. Without
        // this mark it would be connected once per table, and one click would load its page seven
        // times.
        if (a->property("wired").toBool()) continue;
        a->setProperty("wired", true);
        const QString page = QString::fromUtf8(b.page);
        // The page name is captured by value because the lambda runs long after this loop has
        // ended.
        QObject::connect(a, &QAction::triggered, w, [w, page] {
            if (page.isEmpty()) {
                w->Standardansicht();
            } else if (page == "*final") {
                // The kind of final is read at the click, not when wiring, so it follows the
                // competition that is current then. With no data module, a closed table or no row
                // the checks stop early, the field is not read, and MeisterFinale is loaded.
                const bool finale2013 = DM1 && DM1->TBewerb.Active() && !DM1->TBewerb.IsEmpty() &&
                                        DM1->TBewerb.FieldByName("FINALE2013").AsBoolean();
                w->LoadFrame(finale2013 ? "Finale2013" : "MeisterFinale");
            } else if (page != "*none") {
                w->LoadFrame(page);
            }
        });
    }
}

} // namespace

// ---------------------------------------------------------------- password dialog

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("PasswordDlg");
    setWindowTitle("Zelvo");
    resize(233, 93);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Kennwort:", this));
    EditPASSWORD = new QLineEdit(this);
    EditPASSWORD->setObjectName("EditPASSWORD");
    EditPASSWORD->setEchoMode(QLineEdit::Password);
    layout->addWidget(EditPASSWORD);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    // Despite its name this member is the cancel button, not a dialog.
    frmPasswordDialog = new QPushButton("Abbruch", this);
    frmPasswordDialog->setObjectName("frmPasswordDialog");
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(frmPasswordDialog);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(frmPasswordDialog, &QPushButton::clicked, this, &TPasswordDlg::frmPasswordDialogClick);
}

// The answer is the ok flag set by the button handlers, not the result code of exec().
bool TPasswordDlg::ShowModalParam() {
    exec();
    return ok;
}

void TPasswordDlg::OKBtnClick() {
    const QString text = EditPASSWORD->text();
    const QString master = platform::installationValue(platform::installation::MasterPassword);
    if ((ZelvoConfig && ZelvoConfig->CheckPassword(text)) || platform::sameSecret(text, master)) {
        ok = true;
        accept();
        return;
    }
    // A wrong entry calls neither accept() nor reject(), so the dialog stays open after the
    // message and the user can try again or cancel.
    ok = false;
    platform::showError("Das eingegebene Kennwort ist ungültig!");
}

void TPasswordDlg::frmPasswordDialogClick() {
    ok = false;
    reject();
}

// ---------------------------------------------------------------- main window

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    frmMain = this;
    // The object name is part of the settings key that storedFrameMargins, savePlacement and
    // restorePlacement use. It has to be set before storedFrameMargins is called a few lines
    // below, otherwise the margins would be looked up under a different key than the one they were
    // saved under.
    setObjectName("frmMain");
    setWindowTitle("Zelvo");
    resize(1024, 768);
    fit_ = new WindowFit(this, storedFrameMargins(), &MainWindowMinimum);
    // The frame of the last start is what the program's other windows are
    // placed by until one of this start's windows tells its own.
    if (LearnedWindowFrame().isNull()) LearnWindowFrame(fit_->placement().frameFor({}));
    fit_->place();
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    // The order of the three build steps matters: menus, toolbar and panes look up their actions
    // by name, and PlaceFrame further down needs the pages that buildNotebooks creates.
    buildActions();
    buildMenusAndToolbar();
    buildNotebooks();
    {
        // The competition list and the four competition actions, whose enabled
        // state its popup menu follows.
        auto* bewerbe = new TfrmFrameBewerbe;
        PlaceFrame("Bewerbe", bewerbe);
        const std::pair<const char*, void (TfrmFrameBewerbe::*)()> ops[] = {
            {"ActionBewerbOeffnen", &TfrmFrameBewerbe::Bewerb_Oeffnen},
            {"ActionBewerbNeu", &TfrmFrameBewerbe::Bewerb_Neu},
            {"ActionBewerbKopieren", &TfrmFrameBewerbe::Bewerb_Kopieren},
            {"ActionBewerbLoeschen", &TfrmFrameBewerbe::Bewerb_Loeschen}};
        const std::pair<const char*, void (TfrmFrameBewerbe::*)(bool)> enables[] = {
            {"ActionBewerbOeffnen", &TfrmFrameBewerbe::Enable_Oeffnen},
            {"ActionBewerbNeu", &TfrmFrameBewerbe::Enable_Neu},
            {"ActionBewerbKopieren", &TfrmFrameBewerbe::Enable_Kopieren},
            {"ActionBewerbLoeschen", &TfrmFrameBewerbe::Enable_Loeschen}};
        // The frame is the receiver of these connections, so Qt drops them when the frame is
        // deleted, for example when PlaceFrame replaces it.
        for (auto [action, op] : ops) connect(Action(action), &QAction::triggered, bewerbe, op);
        for (auto [action, enable] : enables) {
            QAction* a = Action(action);
            // enabledChanged is emitted only on a change, so the current state is also passed on
            // once by hand. Otherwise the frame would not learn of an action that was already
            // disabled.
            connect(a, &QAction::enabledChanged, bewerbe, enable);
            (bewerbe->*enable)(a->isEnabled());
        }
    }
    // Each PlaceFrame call replaces the placeholder that buildNotebooks put on the page.
    PlaceFrame("Konfiguration", new TfrmFrameKonfiguration);
    PlaceFrame("Schuetzen", new TfrmFrameSchuetzen);
    PlaceFrame("EreignisTeilnehmer", new TfrmFrameEreignisTeilnehmer);
    // The frames of the competition kinds and other libraries.
    for (const auto& [page, factory] : RegisteredFrames())
        if (factory) PlaceFrame(page, factory());
    // Installed on the application object, so that eventFilter sees wheel events for any widget
    // and not just for this window.
    qApp->installEventFilter(this);
    // Opens the database last, when the frames are in place and the program actions that
    // CheckMenue switches exist.
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // The frames go first: the queries they own live on the data module's connection.
    akt_frame = nullptr;
    // Only direct children of a page are searched, which is where PlaceFrame puts a frame.
    // Deleting the null result for a page without a frame does nothing.
    for (int i = 0; i < NotebookFRAMES->count(); ++i)
        delete NotebookFRAMES->widget(i)->findChild<TfrmFrameStandard*>(QString(), Qt::FindDirectChildrenOnly);
    // FormDestroy: the data module closes the serial unit and stores the database location.
    // The frames hold queries on the data module's connection and unbind
    // from its tables: they go while it still exists.
    akt_frame = nullptr;
    for (int i = 0; i < NotebookFRAMES->count(); ++i)
        delete NotebookFRAMES->widget(i)->findChild<TfrmFrameStandard*>(QString(), Qt::FindDirectChildrenOnly);
    // The settings object was built on the connection of DM1, so it goes before DM1. After a
    // normal close it has been deleted and set to null already, and this delete has no effect.
    delete ZelvoConfig;
    ZelvoConfig = nullptr;
    delete DM1;
    DM1 = nullptr;
    // The global pointer is cleared only if it still refers to this window, so a window created
    // later keeps its entry.
    if (frmMain == this) frmMain = nullptr;
}

// Creates an action and registers it under its name. A hint may hold two texts split by a bar:
// "Beenden|Anwendung beenden" gives the tooltip "Beenden" and the status text "Anwendung beenden".
// Without a bar, as in "Orte|" left out, both get the whole hint.
QAction* TfrmMain::addAction(const QString& name, const QString& caption, const QString& hint) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!hint.isEmpty()) {
        a->setToolTip(hint.section('|', 0, 0));
        a->setStatusTip(hint.section('|', -1));
    }
    actions.insert(name, a);
    return a;
}

// Returns null for a name that was not added. The callers here use the result without a check, so
// every name they pass must have been registered in buildActions.
QAction* TfrmMain::Action(const QString& name) const { return actions.value(name); }

void TfrmMain::buildActions() {
    // Standard pane.
    for (auto [name, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ActionBewerbOeffnen", "Öffnen"}, {"ActionBewerbNeu", "Neu"}, {"ActionBewerbKopieren", "Kopieren"},
             {"ActionBewerbLoeschen", "Löschen"}, {"ActionBewerbImportieren", "Importieren"},
             {"ActionBewerbExportieren", "Exportieren"}, {"ActionMitglieder", "Mitglieder"},
             {"ActionEreignisteilnehmer", "Ereignisteilnehmer"}, {"ActionKonfiguration", "Konfiguration"},
             {"ActionStammdatenImportieren", "Stammdaten importieren"},
             {"ActionStammdatenExportieren", "Stammdaten exportieren"},
             {"ActionStammdatenLoeschen", "Stammdaten löschen"},
             {"ActionUebersetzungMasken", "Übersetzung von Masken"},
             {"ActionUebersetzungTexte", "Übersetzung von Texten"},
             {"ActionDatenbankSichern", "Datenbank Sichern"},
             {"ActionDatenbankOptimieren", "Datenbank optimieren"}})
        addAction(name, caption);
    addAction("ActionTorlind_IMPORT", "Torlind Bewerbe importieren", "Bewerbe aus Torlind importieren");
    // Kind panes.
    auto kindActions = [this](const auto& buttons) {
        // Actions shared by several tables are created only for the first one. A second addAction
        // would replace the entry in the table of actions and leave buttons and connections on
        // different objects.
        for (const PaneButton& b : buttons)
            if (!actions.contains(b.action)) addAction(b.action, b.caption);
    };
    kindActions(kMeister);
    kindActions(kBesteSerie);
    kindActions(kRunden);
    kindActions(kDreistellung);
    kindActions(kFest);
    kindActions(kVorderlader);
    kindActions(kPistolen);
    // Menus and toolbar.
    addAction("ActionBeenden", "&Beenden", "Beenden|Anwendung beenden");
    addAction("ActionEreignisse", "&Ereignisse", "Ereignisse bearbeiten");
    addAction("ActionAnrede", "A&nrede", "Anreden bearbeiten");
    addAction("ActionVereine", "&Vereine", "Vereine bearbeiten");
    addAction("ActionOrte", "&Orte");
    addAction("ActionKlassen", "&Klassen", "Klassen bearbeiten");
    addAction("ActionMunition", "&Munition", "Munition bearbeiten");
    addAction("ActionAbzeichen", "&Abzeichen", "Abzeichen bearbeiten");
    addAction("ActionPreisauswertung", "Preisauswertung");
    addAction("ActionFenmoor", "&Fenmoor", "Fenmoor starten");
    addAction("ActionMarpel", "Marpel", "Marpel starten");
    addAction("ActionRovendal", "&Rovendal", "Rovendal starten");
    addAction("ActionSolvanit", "&Solvanit", "Solvanit starten");
    addAction("ActionInfo", "&Info über Zelvo");
    addAction("ActionSQLMonitor", "SQL Monitor");
    addAction("ActionSQLProfiler", "SQL Profiler");
    addAction("ActionDatenbankStatus", "Datenbank-Status");
    addAction("ActionExcelMeisterschaft", "ExcelMeisterschaft");
    addAction("ActionExcelRundenwettkampf", "ExcelRundenwettkampf");
    addAction("ActionExcelPistolenschießen", "ExcelPistolenschießen");
    addAction("ActionExcelVorerladerschießen", "ExcelVorerladerschießen");

    connect(Action("ActionBeenden"), &QAction::triggered, this, &QWidget::close);
    // Actions on the database refuse while it is not open.
    auto withDb = [this](std::function<void()> work) {
        // Wraps a piece of work in a check made at each click, so an action built while the
        // database was closed works as soon as it is open. DatabaseOpen shows the error message
        // itself; the work is then simply skipped.
        return [this, work = std::move(work)] {
            if (DatabaseOpen()) work();
        };
    };
    connect(Action("ActionMitglieder"), &QAction::triggered, this, withDb([this] { LoadMitglieder(); }));
    connect(Action("ActionEreignisteilnehmer"), &QAction::triggered, this,
            withDb([this] { LoadFrame("EreignisTeilnehmer"); }));
    connect(Action("ActionKonfiguration"), &QAction::triggered, this, withDb([this] { LoadKonfiguration(); }));
    const std::pair<const char*, void (*)(QWidget*)> launchers[] = {
        {"ActionDatenbankOptimieren", Call_DatenbankOptimieren}, {"ActionDatenbankSichern", Call_DatenbankSichern},
        {"ActionUebersetzungMasken", Call_Uebersetzung_Masken},   {"ActionUebersetzungTexte", Call_Uebersetzung_Texte},
        {"ActionTorlind_IMPORT", Call_Torlind_Bewerbe_Import},     {"ActionEreignisse", Call_Ereignisse},
        {"ActionAnrede", Call_Anrede},                             {"ActionVereine", Call_Vereine},
        {"ActionOrte", Call_Orte},                                 {"ActionKlassen", Call_Klassen},
        {"ActionMunition", Call_Munition},                         {"ActionAbzeichen", Call_Abzeichen},
        {"ActionInfo", Call_About}};
    for (auto [action, launcher] : launchers) {
        // The launcher is copied into a capture of its own because a structured binding cannot be
        // captured directly before C++20.
        auto run = [this, launcher = launcher] { launcher(this); };
        // The info dialog is the one launcher in this table that also opens without a database.
        if (QLatin1String(action) == QLatin1String("ActionInfo"))
            connect(Action(action), &QAction::triggered, this, run);
        else
            connect(Action(action), &QAction::triggered, this, withDb(run));
    }
    connect(Action("ActionSQLMonitor"), &QAction::triggered, this, [this] { ShowSQLMonitor(this); });
    connect(Action("ActionSQLProfiler"), &QAction::triggered, this, [this] { ShowSQLProfiler(this); });
    connect(Action("ActionDatenbankStatus"), &QAction::triggered, this, [this] { ShowDatenbankStatus(this); });
    connect(Action("ActionBewerbImportieren"), &QAction::triggered, this, withDb([] { Call_BewerbImportieren(); }));
    connect(Action("ActionBewerbExportieren"), &QAction::triggered, this, withDb([] { Call_BewerbExportieren(); }));
    const std::pair<const char*, const char*> masterDialogs[] = {{"ActionStammdatenImportieren", "StammdatenImport"},
                                                                 {"ActionStammdatenExportieren", "StammdatenExport"},
                                                                 {"ActionStammdatenLoeschen", "StammdatenLoeschen"},
                                                                 {"ActionPreisauswertung", "Preisauswertung"}};
    for (auto [action, dialog] : masterDialogs) {
        // The name is turned into a QString outside the lambda so that the lambda can hold its own
        // copy.
        const QString name = QString::fromLatin1(dialog);
        connect(Action(action), &QAction::triggered, this, withDb([this, name] { RunDialog(name, this); }));
    }
    // buildNotebooks reads the visibility of this action and hides its button, so this has to
    // happen before the panes are built.
    Action("ActionDatenbankSichern")->setEnabled(false);
    Action("ActionDatenbankSichern")->setVisible(false);
    connect(Action("ActionFenmoor"), &QAction::triggered, this, [] { RunFenmoor(); });
    connect(Action("ActionMarpel"), &QAction::triggered, this, [] { RunMarpel(); });
    connect(Action("ActionRovendal"), &QAction::triggered, this, [] { RunRovendal(); });
    connect(Action("ActionSolvanit"), &QAction::triggered, this, [] { RunSolvanit(); });
    const std::pair<const char*, const char*> templates[] = {
        {"ActionExcelMeisterschaft", "Zelvo CSV Meisterschaft.xltx"},
        {"ActionExcelRundenwettkampf", "Zelvo CSV Runden.xltx"},
        {"ActionExcelPistolenschießen", "Zelvo CSV Pistole.xltx"},
        {"ActionExcelVorerladerschießen", "Zelvo CSV Vorderlader.xltx"}};
    for (auto [action, file] : templates) {
        const QString name = QString::fromUtf8(file);
        // Two of these action names contain "ß". They are decoded as UTF-8 so that they match the
        // keys under which addAction stored them.
        connect(Action(QString::fromUtf8(action)), &QAction::triggered, this, [name] { LoadExcelVorlage(name); });
    }
    // Wiring has to follow the creation of all actions, since wirePane uses each looked-up action
    // at once.
    wirePane(this, kMeister);
    wirePane(this, kBesteSerie);
    wirePane(this, kRunden);
    wirePane(this, kDreistellung);
    wirePane(this, kFest);
    wirePane(this, kVorderlader);
    wirePane(this, kPistolen);
    Action("ActionPistolenschiessenFinale")->setVisible(false);
}

// Menus and toolbar show the same QAction objects, so enabling or disabling one, as CheckMenue
// does for the external programs, changes both places.
void TfrmMain::buildMenusAndToolbar() {
    MenuDatei = menuBar()->addMenu("&Datei");
    MenuDatei->addAction(Action("ActionBeenden"));
    MenuStammdaten = menuBar()->addMenu("&Stammdaten");
    MenuStammdaten->addAction(Action("ActionEreignisse"));
    MenuStammdaten->addSeparator();
    for (const char* a : {"ActionAnrede", "ActionVereine", "ActionOrte", "ActionKlassen", "ActionMunition", "ActionAbzeichen"})
        MenuStammdaten->addAction(Action(a));
    MenuAuswertungen = menuBar()->addMenu("&Auswertungen");
    MenuAuswertungen->addAction(Action("ActionPreisauswertung"));
    MenuProgramme = menuBar()->addMenu("&Programme");
    for (const char* a : {"ActionFenmoor", "ActionMarpel", "ActionRovendal", "ActionSolvanit"})
        MenuProgramme->addAction(Action(a));
    MenuHilfe = menuBar()->addMenu("&Hilfe");
    MenuHilfe->addAction(Action("ActionInfo"));
    MenuHilfe->addSeparator();
    for (const char* a : {"ActionSQLMonitor", "ActionSQLProfiler", "ActionDatenbankStatus"})
        MenuHilfe->addAction(Action(a));

    ToolBarMAIN = addToolBar("ToolBarMAIN");
    // saveState and restoreState recognise a toolbar by its object name. Renaming it makes the
    // stored state of earlier starts no longer apply to it.
    ToolBarMAIN->setObjectName("ToolBarMAIN");
    ToolBarMAIN->setMovable(false);
    ToolBarMAIN->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBarMAIN->addAction(Action("ActionBeenden"));
    ToolBarMAIN->addSeparator();
    ToolBarMAIN->addAction(Action("ActionEreignisse"));
    ToolBarMAIN->addSeparator();
    for (const char* a : {"ActionAnrede", "ActionVereine", "ActionOrte", "ActionKlassen", "ActionMunition", "ActionAbzeichen"})
        ToolBarMAIN->addAction(Action(a));
    ToolBarMAIN->addSeparator();
    for (const char* a : {"ActionFenmoor", "ActionRovendal", "ActionSolvanit", "ActionMarpel"})
        ToolBarMAIN->addAction(Action(a));
    ToolBarMAIN->addSeparator();
    for (const char* a : {"ActionExcelMeisterschaft", "ActionExcelRundenwettkampf", "ActionExcelPistolenschießen",
                          "ActionExcelVorerladerschießen"})
        ToolBarMAIN->addAction(Action(QString::fromUtf8(a)));

    StatusBar = statusBar();
    StatusBar->setObjectName("StatusBar");
}

// Builds the two stacks side by side: NotebookMAIN with one navigation pane per competition kind,
// and NotebookFRAMES with one page per name in kFramePages. The two are switched independently of
// each other.
void TfrmMain::buildNotebooks() {
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    NotebookMAIN = new QStackedWidget(central);
    NotebookMAIN->setObjectName("NotebookMAIN");
    NotebookMAIN->setFixedWidth(201);

    JvNavigationPaneSTANDARD = new QToolBox;
    JvNavigationPaneSTANDARD->setObjectName("JvNavigationPaneSTANDARD");
    // Adds one page to the tool box of the standard pane. The order of the calls fixes the page
    // indexes 0, 1 and 2 that the currentChanged handler below tests.
    auto addPanePage = [this](const char* name, const char* caption, std::initializer_list<const char*> buttons) {
        auto* page = new QWidget;
        page->setObjectName(name);
        auto* v = new QVBoxLayout(page);
        for (const char* a : buttons) {
            auto* b = new QToolButton(page);
            b->setDefaultAction(Action(a));
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // As in paneOf, a hidden action does not hide its button, so the state is copied here
            // once. Making the action visible later would not bring the button back.
            if (!Action(a)->isVisible()) b->hide();
            v->addWidget(b);
        }
        v->addStretch();
        JvNavigationPaneSTANDARD->addItem(page, caption);
    };
    addPanePage("JvNavPanelPageBEWERB", "Bewerb",
                {"ActionBewerbOeffnen", "ActionBewerbNeu", "ActionBewerbKopieren", "ActionBewerbLoeschen",
                 "ActionBewerbImportieren", "ActionBewerbExportieren"});
    addPanePage("JvNavPanelPageMITGLIEDER", "Mitglieder", {"ActionMitglieder", "ActionEreignisteilnehmer"});
    addPanePage("JvNavPanelPageSYSTEM", "System",
                {"ActionKonfiguration", "ActionStammdatenImportieren", "ActionStammdatenExportieren",
                 "ActionStammdatenLoeschen", "ActionUebersetzungMasken", "ActionUebersetzungTexte",
                 "ActionTorlind_IMPORT", "ActionDatenbankSichern", "ActionDatenbankOptimieren"});
    // Connected only after the pages are in, because adding the first page makes it current and
    // emits currentChanged. Connected earlier, this would call LoadBewerbe before NotebookFRAMES
    // exists.
    connect(JvNavigationPaneSTANDARD, &QToolBox::currentChanged, this, [this](int index) {
        if (index == 0) LoadBewerbe();
        if (index == 1) LoadMitglieder();
        if (index == 2) LoadKonfiguration();
    });
    auto* standard = new QWidget;
    auto* sv = new QVBoxLayout(standard);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->addWidget(new QLabel("<b>Zelvo</b>", standard));
    sv->addWidget(JvNavigationPaneSTANDARD);
    // The order must match kMainPages and the page numbers in SetzeBewerb: index 0 is the standard
    // pane, index 5 the Festschiessen pane, and so on up to 7. A new pane also needs the loop
    // count below raised.
    QWidget* pages[] = {standard,
                        paneOf(this, "Meisterschaft", kMeister),
                        paneOf(this, "Beste Serie", kBesteSerie),
                        paneOf(this, "Runden", kRunden),
                        paneOf(this, "Dreistellungskampf", kDreistellung),
                        paneOf(this, "Festschiessen", kFest),
                        paneOf(this, "Vorderlader", kVorderlader),
                        paneOf(this, "Pistolenschießen", kPistolen)};
    for (int i = 0; i < 8; ++i) {
        pages[i]->setObjectName(QString::fromUtf8(kMainPages[i]));
        NotebookMAIN->addWidget(pages[i]);
    }

    NotebookFRAMES = new QStackedWidget(central);
    NotebookFRAMES->setObjectName("NotebookFRAMES");
    for (const char* name : kFramePages) {
        auto* page = new QWidget;
        page->setObjectName(name);
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        NotebookFRAMES->addWidget(page);
        // Until a kind's own frame is placed here, the page holds a frame with the base life cycle.
        const QString n = QString::fromLatin1(name);
        // These two pages stay empty, so FrameOnPage returns null for them until a frame is placed
        // there.
        if (n != "RundenFinale" && n != "PistolenFinale") {
            auto* frame = new TfrmFrameStandard(page);
            frame->setObjectName("frmFrame" + n);
            v->addWidget(frame);
        }
    }
    layout->addWidget(NotebookMAIN);
    // The navigation has a fixed width, so the stretch factor gives all remaining width to the
    // frames.
    layout->addWidget(NotebookFRAMES, 1);
    setCentralWidget(central);
}

// Finds a frame page by its object name, ignoring case, and returns null for an unknown name.
// LoadFrame and PlaceFrame then do nothing.
QWidget* TfrmMain::FramePage(const QString& name) const {
    for (int i = 0; i < NotebookFRAMES->count(); ++i)
        if (NotebookFRAMES->widget(i)->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return NotebookFRAMES->widget(i);
    return nullptr;
}

// Puts a frame on its page and deletes the one that was there, so a page holds at most one frame.
// The page becomes the parent and thereby the owner.
void TfrmMain::PlaceFrame(const QString& pageName, TfrmFrameStandard* frame) {
    QWidget* page = FramePage(pageName);
    if (!page || !frame) return;
    if (TfrmFrameStandard* old = FrameOnPage(pageName)) {
        // The active frame is forgotten before it is deleted; otherwise the next ExitFrame would
        // call Exit() on a deleted object.
        if (akt_frame == old) akt_frame = nullptr;
        delete old;
    }
    frame->setParent(page);
    page->layout()->addWidget(frame);
}

// The search is limited to direct children so that a frame nested inside another one is not taken
// for the page's own.
TfrmFrameStandard* TfrmMain::FrameOnPage(const QString& pageName) const {
    QWidget* page = FramePage(pageName);
    return page ? page->findChild<TfrmFrameStandard*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Shows a page and makes its frame the active one. The old frame's Exit() runs before the new
// frame sets up the status bar, so the new frame has the last word there. An unknown page name
// leaves view and active frame as they are.
void TfrmMain::LoadFrame(const QString& pageName) {
    QWidget* page = FramePage(pageName);
    if (!page) return;
    NotebookFRAMES->setCurrentWidget(page);
    TfrmFrameStandard* frame = FrameOnPage(pageName);
    ExitFrame(frame);
    if (frame) frame->InitStatus(StatusBar);
}

// Hands over from the active frame to a new one, or to none when null is passed. Loading the frame
// that is already active does not call its Exit(). The menu states are refreshed on each
// hand-over.
void TfrmMain::ExitFrame(TfrmFrameStandard* newFrame) {
    if (akt_frame && akt_frame != newFrame) akt_frame->Exit();
    akt_frame = newFrame;
    CheckMenue();
    CheckUebersetzen();
}

// Opens the competition in the current row of TBewerb, which must have one, and shows the pane and
// first page for its kind. The data is opened, filtered and sorted before LoadFrame, so the frame
// starts on the new competition.
void TfrmMain::SetzeBewerb() {
    data::Dataset& b = DM1->TBewerb;
    const int id = b.FieldByName("BEWERB_ID").AsInteger();
    setWindowTitle("Zelvo - " + b.FieldByName("BEZEICHNUNG").AsString() + " (ID: " + QString::number(id) + ")");
    DM1->OpenBewerb(id);
    DM1->SetStandardFilter();
    DM1->SetStandardIndex();
    // Maps the competition kind to an index in NotebookMAIN and a start page. With BEW_ART_ID 10
    // the loop passes four rows, then selects pane 5 and loads FestAuswerten. Kinds 1 and 3 share
    // a frame page but have different panes.
    struct Kind {
        int art;
        int page;
        const char* frame;
    };
    static const Kind kinds[] = {{1, 1, "MeisterAuswerten"},  {3, 2, "MeisterAuswerten"}, {6, 3, "RundenAuswerten"},
                                 {7, 4, "RundenAuswerten"},   {10, 5, "FestAuswerten"},    {12, 6, "VorderladerAuswerten"},
                                 {13, 7, "PistolenAuswerten"}};
    const int art = b.FieldByName("BEW_ART_ID").AsInteger();
    for (const Kind& k : kinds) {
        if (k.art != art) continue;
        NotebookMAIN->setCurrentIndex(k.page);
        LoadFrame(QString::fromLatin1(k.frame));
        return;
    }
    // Reached only when no row matched. The competition is open by then, but pane and frame page
    // have not been switched.
    platform::showInformation(TranslateString("Diese Bewerbsart wird nicht mehr unterstützt!"));
}

void TfrmMain::CheckBewerbButtons() {
    data::Dataset& b = DM1->TBewerb;
    const bool row = b.Active() && !b.IsEmpty();
    // Without a row the kind is 0, which is not in the list below, so copying is disabled for an
    // empty or closed table. The list holds the same kinds as the table in SetzeBewerb.
    const int art = row ? b.FieldByName("BEW_ART_ID").AsInteger() : 0;
    Action("ActionBewerbKopieren")->setEnabled(QList<int>{1, 3, 6, 7, 10, 12, 13}.contains(art));
    // Both finals are available only for a row whose WERTUNGSART is "A". The pane buttons follow
    // because the actions are their default actions.
    const bool overAll = row && b.FieldByName("WERTUNGSART").AsString() == QLatin1String("A");
    Action("ActionMeisterFinale")->setEnabled(overAll);
    Action("ActionRundenFinale")->setEnabled(overAll);
}

void TfrmMain::EnableMenu(bool enabled) {
    ToolBarMAIN->setEnabled(enabled);
    // Disabling a menu's own action greys its entry in the menu bar without touching the enabled
    // state of the actions inside it.
    for (QMenu* m : {MenuDatei, MenuStammdaten, MenuHilfe}) m->menuAction()->setEnabled(enabled);
    NotebookMAIN->setEnabled(enabled);
    JvNavigationPaneSTANDARD->setEnabled(enabled);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Each wheel notch acts like one arrow-key press in the grid or list that has the focus.
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Turning the wheel away from the user gives a positive delta such as 120 and becomes
        // Key_Up; -120 becomes Key_Down. The size of the delta is not used, so one event is one
        // key press.
        const int key = wheel->angleDelta().y() > 0 ? Qt::Key_Up : Qt::Key_Down;
        // The keys go to the focused widget, not to the one under the mouse pointer. Only when
        // nothing has the focus does the object that received the wheel event get them.
        QObject* target = QApplication::focusWidget() ? QApplication::focusWidget() : watched;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        // sendEvent delivers at once, which is why the two events can live on the stack. They pass
        // through this filter again, but being key events they fall through to the base class.
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        // Returning true consumes the wheel event, so the widget under the pointer does not scroll
        // in addition.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Leaves any competition and returns to the list. It serves the start, the "Verlassen" actions and
// a close request made while a competition pane is showing.
void TfrmMain::Standardansicht() {
    NotebookMAIN->setCurrentIndex(0);
    {
        // Signals are blocked so that resetting the tool box does not trigger LoadBewerbe now,
        // while the competition is still open. It is called once at the end instead.
        const QSignalBlocker block(JvNavigationPaneSTANDARD);
        JvNavigationPaneSTANDARD->setCurrentIndex(0);
    }
    NotebookFRAMES->setCurrentWidget(FramePage("Bewerbe"));
    // The active frame is left before CloseBewerb, so its Exit() still runs with the competition's
    // data open.
    ExitFrame(nullptr);
    if (DM1 && DM1->Connected() && DM1->TBewerb.Active() && !DM1->TBewerb.IsEmpty())
        DM1->CloseBewerb(DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger());
    setWindowTitle("Zelvo");
    LoadBewerbe();
}

// Enables each external program's action only if its file is found. ExitFrame calls this on every
// page change, so a program added or removed while Zelvo runs is noticed at the next change.
void TfrmMain::CheckMenue() {
    const std::pair<const char*, const char*> programs[] = {{"Fenmoor.exe", "ActionFenmoor"},
                                                            {"Rovendal.exe", "ActionRovendal"},
                                                            {"Solvanit.exe", "ActionSolvanit"},
                                                            {"Marpel.exe", "ActionMarpel"}};
    for (auto [file, action] : programs) Action(action)->setEnabled(ProgrammVorhanden(file));
}

void TfrmMain::CheckUebersetzen() {
    // The settings object exists only from FormShow until closing, while ExitFrame can also run
    // without it, for example in OrderlyEnd after a failed start.
    if (!ZelvoConfig) return;
    Action("ActionUebersetzungMasken")->setEnabled(ZelvoConfig->GetUebersetzen());
    Action("ActionUebersetzungTexte")->setEnabled(ZelvoConfig->GetUebersetzen());
}

// Replaces a stored export path that is gone by the temporary directory, and does so in the
// settings themselves. The first path must be a directory, the second only has to exist.
// ZelvoConfig must not be null.
void TfrmMain::CheckPfade() {
    if (!QFileInfo(ZelvoConfig->GetDatenExportPfad()).isDir()) ZelvoConfig->SetDatebExportPfad(GetTempDir());
    if (!QFileInfo::exists(ZelvoConfig->GetExport_Pfad())) ZelvoConfig->SetExport_Pfad(GetTempDir());
}

// Without the password setting the answer is true and no dialog appears.
bool TfrmMain::CheckPassword() {
    if (!ZelvoConfig->GetUse_Password()) return true;
    TPasswordDlg dlg(this);
    return dlg.ShowModalParam();
}

// A failure is shown but does not stop the window. If the TDM1 constructor threw, DM1 stays null;
// if only OpenDB threw, DM1 exists without a connection. FormShow handles both cases.
void TfrmMain::FormCreate() {
    try {
        DM1 = new TDM1();
        DM1->OpenDB();
        CheckMenue();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TfrmMain::FormShow() {
    ForceQuit = false;
    Closing = false;
    restorePlacement();
    try {
        // Turns a missing data module into the same error path as a failing step, so the calls
        // below can use DM1 without checks.
        if (!DM1) throw std::runtime_error("Das Datenmodul konnte nicht angelegt werden.");
        ZelvoConfig = new TZelvoConfig(DM1->IBODatabase);
        // The start is counted before the test, so a stored count of 50 becomes 51 and this start
        // runs OptimizeIndex, while a stored 49 does not.
        ZelvoConfig->SetStarts(ZelvoConfig->GetStarts() + 1);
        if (ZelvoConfig->GetStarts() > 50) DM1->OptimizeIndex();
        Check_SQLTrace();
        // The settings object is created before this, because Standardansicht reaches
        // CheckUebersetzen through ExitFrame, which returns early without it.
        Standardansicht();
        CheckUebersetzen();
        CheckPfade();
        CheckMenue();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    // The start password is asked in a guard of its own, so that no failing
    // step above can skip it. An open database whose settings cannot be read
    // is not let in; without a database there is nothing to protect.
    if (!DM1 || !DM1->Connected()) return;
    // Starts as false, so an exception while reading the settings or asking has the same result as
    // a wrong answer.
    bool allowed = false;
    try {
        // The object is missing here if its constructor threw in the block above, so this is a
        // second attempt. If only a later step failed, the existing object is used.
        if (!ZelvoConfig) ZelvoConfig = new TZelvoConfig(DM1->IBODatabase);
        allowed = CheckPassword();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    if (!allowed) {
        // With both flags set the queued close goes straight through: FormCloseQuery returns
        // without asking, FormClose returns without saving, and closeEvent accepts.
        ForceQuit = true;
        Closing = true;
        // Closed from the event loop: a window closed while it is still being
        // shown stays on the screen, and a close before the loop runs does not
        // end the program.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TfrmMain::FormActivate() { SetFarbpalette(); }

bool TfrmMain::DatabaseOpen() {
    if (DM1 && DM1->Connected()) return true;
    platform::showError(TranslateString("Die Datenbank ist nicht geöffnet."));
    return false;
}

// Ends the program's work without any question, for cases where no dialog can be answered. The
// flags are set first, so a second call returns at once and a closeEvent arriving later is
// accepted immediately without saving again.
void TfrmMain::OrderlyEnd() {
    if (ForceQuit) return;
    Closing = true;
    ForceQuit = true;
    closed = true;
    // What was being typed is dropped, not half-stored: nobody can confirm it now.
    if (DM1) DM1->CancelEdits();
    // An error in saving the placement or leaving the frame is swallowed, so that the database is
    // still closed afterwards. If it prevents the delete here, the destructor removes ZelvoConfig.
    try {
        savePlacement();
        ExitFrame(nullptr);
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
    } catch (const std::exception&) {
    }
    if (DM1 && DM1->Connected()) DM1->CloseDB();
    hide();
}

// Decides whether the window may close. closeEvent passes in true, so returning early without
// setting canClose, as with Closing already set, lets the close go on.
void TfrmMain::FormCloseQuery(bool& canClose) {
    if (Closing) return;
    if (ForceQuit) {
        canClose = true;
        Closing = true;
        setEnabled(false);
        return;
    }
    // Inside a competition the first close request only leads back to the standard view. The
    // question about quitting comes with the next request, when pane 0 is showing.
    if (NotebookMAIN->currentIndex() != 0) {
        Standardansicht();
        canClose = false;
        return;
    }
    if (platform::askYesNo(TranslateString("Möchten Sie Zelvo beenden?"))) {
        canClose = true;
        Closing = true;
        // The disabled window takes no more input while FormClose saves and shuts down.
        setEnabled(false);
    } else {
        canClose = false;
    }
}

// Does the work of a normal close. After a refused password or OrderlyEnd, ForceQuit is set and
// nothing is saved here.
void TfrmMain::FormClose() {
    if (ForceQuit) return;
    savePlacement();
    try {
        // Read first, because the settings object is deleted before the answer is needed at the
        // end.
        const bool tamsorn = ZelvoConfig ? ZelvoConfig->GetTamsorn() : false;
        // The order is fixed: the frame leaves while the data is open, then the data is saved, the
        // settings object goes while its connection exists, and only then is the database closed.
        ExitFrame(nullptr);
        if (DM1) DM1->SaveData();
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        if (DM1) DM1->CloseDB();
        // The updater runs last, when the database has been closed.
        if (tamsorn) RunTamsorn();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    // Set even after an error, so a repeated call does not try to save and close again.
    ForceQuit = true;
}

void TfrmMain::RunTamsorn() {
    QCoreApplication::processEvents();
    std::unique_ptr<TTamsorn> updater = UpdaterFactory();
    // The update mark is set before the check starts and is taken back only when the check returns
    // false.
    DbConfig->SetUpdate(true);
    if (!updater->CheckForUpdate(this, StatusBar)) DbConfig->SetUpdate(false);
}

// Qt sends show events again, for instance after the window was hidden, so FormShow is limited to
// the first. The flag is set before the call because FormShow can open the password dialog, which
// runs its own event loop.
void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (shown) return;
    shown = true;
    FormShow();
}

// Joins the question and the closing work. A refusal ignores the event and the window stays;
// otherwise FormClose runs once and closed makes every later close event pass at once.
void TfrmMain::closeEvent(QCloseEvent* e) {
    if (closed) {
        e->accept();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        e->ignore();
        return;
    }
    FormClose();
    closed = true;
    e->accept();
}

void TfrmMain::changeEvent(QEvent* e) {
    // ActivationChange is sent both when the window becomes active and when it stops being so; the
    // second test keeps only the first case.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QMainWindow::changeEvent(e);
}

// Gives the smallest inner size so that the window with its frame fits the screen. With 1920x1040
// available and margins 8,31,8,8, 1024x768 becomes 1008x729; with 800x600 available it becomes
// 784x561. Margins that are not plausible count as zero, and the result does not go below 0x0.
QSize MainWindowMinimum(const QRect& available, const QMargins& frame) {
    const QMargins m = PlausibleFrameMargins(frame) ? frame : QMargins();
    return QSize(1024, 768)
        .boundedTo(available.size())
        .shrunkBy(m)
        .boundedTo(available.size())
        .expandedTo({0, 0});
}

void TfrmMain::savePlacement() {
    auto key = platform::openUserKey("Software\\Zelvo\\" + objectName());
    const QMargins told = FrameMargins(this);
    // A window never told its frame saves its inside as the frame; it stores
    // the frame it was placed by instead, and with no frame known at all the
    // place of an earlier start stays.
    if (!told.isNull())
        key->setValue("Geometry", saveGeometry());
    else if (const QMargins frame = fit_->placement().frameFor(told); !frame.isNull())
        key->setValue("Geometry", GeometryWithFrame(saveGeometry(), frame));
    key->setValue("State", saveState());
    // The frame of this start, for the next one to place by before its frame is told.
    if (!told.isNull())
        key->setValue("Frame", QStringLiteral("%1,%2,%3,%4")
                                   .arg(told.left())
                                   .arg(told.top())
                                   .arg(told.right())
                                   .arg(told.bottom()));
}

// Reads the margins that savePlacement stored as "left,top,right,bottom", for example "8,31,8,8".
// A missing value splits into one empty part, not four, and gives null margins, as do a part that
// is no number and margins that are not plausible.
QMargins TfrmMain::storedFrameMargins() {
    auto key = platform::openUserKey("Software\\Zelvo\\" + objectName());
    const QStringList parts = key->value("Frame").toString().split(QLatin1Char(','));
    if (parts.size() != 4) return {};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok) return {};
    }
    const QMargins m(v[0], v[1], v[2], v[3]);
    return PlausibleFrameMargins(m) ? m : QMargins();
}

// Restores the stored place, or centres the window on its screen when none is stored. It runs from
// FormShow, after the toolbar has been built, because restoreState can only arrange toolbars that
// exist.
void TfrmMain::restorePlacement() {
    auto key = platform::openUserKey("Software\\Zelvo\\" + objectName());
    if (key->contains("Geometry")) {
        restoreGeometry(key->value("Geometry").toByteArray());
        restoreState(key->value("State").toByteArray());
    } else if (QScreen* s = screen()) {
        // The outer frame is centred and its corner passed to move(), which also counts from the
        // frame, so the title bar is included in the centring.
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    // A place stored on another (larger) screen comes back inside this one.
    fit_->place();
}
