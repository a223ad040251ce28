/*
 * Shows the competitions in a read-only grid on the data module's TBewerb and lets the user open,
 * create, copy or delete one, or delete only its shot data. Menu entries, double click and keys
 * lead to the same methods, which work on the grid's current row. Opening stores the id in the
 * configuration and has the main window switch to it; when the focus enters the frame, the grid
 * goes back to that competition. Both deletes note the affected rows before the question and check
 * them again inside the transaction, before the first row is removed.
 */
#include "core/mainwindow/FrameBewerbe.h"

#include "core/mainwindow/Bewerb_Neu.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/mainwindow/Main.h"
#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/datamodule/TranslateString.h"
#include "core/widgets/TranslateForm.h"
#include "data/Error.h"
#include "platform/Messages.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

struct Column {
    const char* field;
    const char* title;
    int width; // 0: the grid's default
};
// The order here is the column order of the grid, and setupColumns relies on it when it sets
// widths by index. The titles are read as Latin-1, so an umlaut written in UTF-8 would come out as
// two wrong characters.
const Column kColumns[] = {{"BEZEICHNUNG", "Bezeichnung", 300}, {"DATUM_VON", "Von", 90},
                           {"DATUM_BIS", "Bis", 90},           {"BEWERBSART", "Bewerbsart", 170},
                           {"IMPORTIERT", "Importiert", 0},    {"BEWERB_ID", "ID", 40}};

// One group of the competition delete: its status text and tables, for the
// kinds listed (none listed: every kind).
struct DeleteStep {
    // Values of BEW_ART_ID, compared with the kind of the competition being deleted.
    QList<int> kinds;
    const char* status;
    // Each table named here needs a bewerb_id column, as deleteRows filters by it. Steps and
    // tables are worked through in the order written, so a table whose rows refer to another
    // belongs before it; a foreign key could otherwise refuse the delete.
    QList<const char*> tables;
};
// The three lists share no kind, so a competition gets the special steps of at most one of them.
// Kind 7 runs the general steps and those of kRundenArten, kind 1 the general ones only. That is
// also why UNTERBEWERB can stand in three steps and still be handled once per competition.
const QList<int> kFestArten{10};
const QList<int> kRundenArten{6, 7};
const QList<int> kPistolenArten{13};
// FESTSERIEN is handled by its own step: the series point at each other.
const DeleteStep kDeleteSteps[] = {
    {{}, "Lösche Ehrenergebnis ...", {"EHRENERGEBNIS", "EHRENAUS"}},
    {{}, "Lösche Ehrenschuss ...", {"EHRENSCHUSS"}},
    {{}, "Lösche Ehrenbewerbs ...", {"EHRENBEWERB"}},
    {{}, "Lösche Serienkäufe ...", {"SERIEN_VERKAUF"}},
    {{}, "Lösche Munitionskäufe ...", {"MUNITION_VERKAUF"}},
    {{}, "Lösche Handeingaben ...", {"HANDEINGABE"}},
    {{}, "Lösche Punkte ...", {"PUNKTE"}},
    {kFestArten, "Lösche Serien ...", {"FESTSERIEN"}},
    {kFestArten, "Lösche Abzeichen ...", {"FESTABZEICHENTEILNEHMER"}},
    {kFestArten, "Lösche FestTeilnehmerKlassen ...", {"FESTTEILNEHMERKLASSEN"}},
    {kFestArten, "Lösche FestMannschaftsTeilnehmer ...", {"FESTMANNSCHAFTTEILNEHMER"}},
    {kFestArten, "Lösche Festschießen Mannschaften ...", {"FESTMANNSCHAFT"}},
    {kFestArten, "Lösche Festklassen ...", {"FESTKLASSEN"}},
    {kFestArten, "Lösche Unterbewerbe ...", {"UNTERBEWERB"}},
    {kRundenArten, "Lösche Rundendaten ...", {"RUNDENGESAMT", "RNDDATEN"}},
    {kRundenArten, "Lösche Schußdaten 2 ...", {"DURCHGANG2"}},
    {kRundenArten, "Lösche Runden-/Dreistellungskamptzuordnungen ...", {"RNDMTEI"}},
    {kRundenArten, "Lösche Runden/Stellungen ...", {"UNTERBEWERB"}},
    {kPistolenArten, "Lösche Mannschaftszuordnung ...", {"PISTOLENMANNSCHAFTTEILNEHMER"}},
    {kPistolenArten, "Lösche Manschaften ...", {"PISTOLENMANNSCHAFT"}},
    {kPistolenArten, "Lösche Schußdaten 3 ...", {"DURCHGANG3"}},
    {kPistolenArten, "Lösche Zuordnung Pistolenbewerbe ...", {"PISTOLEN_TEILNEHMER_BEWERB"}},
    {kPistolenArten, "Lösche Klassen ...", {"PISTOLENKLASSEN"}},
    {kPistolenArten, "Lösche Pistolenbewerbe ...", {"PISTOLENBEWERB"}},
    {kPistolenArten, "Lösche Runden ...", {"UNTERBEWERB"}},
    {{}, "Lösche Finaldaten ...", {"GESAMT", "GESFIN", "FINALE", "FINALE2013"}},
    {{}, "Lösche Auswertungstabelle Mannschaften ...", {"MANNSCHAFTSAUSWERTUNG"}},
    {{}, "Lösche Auswertungstabelle Mannschaftsvergleichskampf ...", {"MANNSCHAFTSVERGLEICHSKAMPF"}},
    {{}, "Lösche Schußdaten 1 ...", {"DURCHGANG"}},
    {{}, "Lösche Teilnehmer ...", {"TEILNEHMER"}},
    {{}, "Lösche Mannschaften ...", {"MANNSCHAFT"}},
    {{}, "Lösche Klassen ...", {"TURNIERKLASSEN"}},
};

// A table name cannot be bound as a parameter and is put into the text, so it must come from the
// constants in this code. The id is bound as :B.
void deleteRows(const char* table, const QVariantMap& p) {
    DM1->IBODatabase.execute(QStringLiteral("delete from %1 where bewerb_id = :B").arg(QLatin1String(table)), p);
}

// Series combined from other series point at them: the links go first.
void deleteFestserien(const QVariantMap& p, bool withKombiniert) {
    // Both forms clear the two org_ columns; only the shot data delete has kombiniert cleared too.
    // The update touches the same rows that are deleted next.
    DM1->IBODatabase.execute(
        withKombiniert ? QStringLiteral("update festserien set kombiniert = null, org_unterbewerb_id = null, "
                                        "org_serien_id = null where bewerb_id = :B")
                       : QStringLiteral("update festserien set org_serien_id = null, org_unterbewerb_id = null "
                                        "where bewerb_id = :B"),
        p);
    deleteRows("festserien", p);
}

// The competition's rows of the tables as they are when the user is asked:
// none that another station stores or changes later goes with them.
NotedRows competitionRows(const QList<const char*>& tables, const QVariantMap& p) {
    // The condition is the same as in deleteRows, so the noted rows are the ones the delete would
    // hit. Table names arrive in upper case from kDeleteSteps and in lower case from
    // Schussdaten_Loeschen and are brought to one form.
    QList<RowsOfDelete> rows;
    for (const char* table : tables)
        rows.append({QString::fromLatin1(table).toUpper(), QStringLiteral("bewerb_id = :B"), p});
    return NotedRows::note(DM1->IBODatabase, rows);
}

// Hourglass and a locked grid while a delete runs, undone also after a failure.
struct BusyGuard {
    TfrmFrameBewerbe* frame;
    // The guard keeps a bare pointer and must not outlive the frame; it is meant as a local
    // variable inside a frame method.
    explicit BusyGuard(TfrmFrameBewerbe* f) : frame(f) {
        frame->setCursor(Qt::WaitCursor);
        frame->DBGridBEWERBE->setEnabled(false);
    }
    ~BusyGuard() {
        frame->DBGridBEWERBE->setEnabled(true);
        frame->unsetCursor();
    }
};

} // namespace

TfrmFrameBewerbe::TfrmFrameBewerbe(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName("frmFrameBewerbe");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setFixedHeight(25);
    DBNavigatorBEWERB = new TDBNavigator(ToolBar1);
    DBNavigatorBEWERB->setObjectName("DBNavigatorBEWERB");
    // Only moving and refreshing are offered. Inserting and deleting go through Bewerb_Neu and
    // Bewerb_Loeschen, which add their own checks and questions.
    DBNavigatorBEWERB->setVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                          TNavigateBtn::nbLast, TNavigateBtn::nbRefresh});
    ToolBar1->addWidget(DBNavigatorBEWERB);
    layout->addWidget(ToolBar1);

    DBGridBEWERBE = new TDBGrid(this);
    DBGridBEWERBE->setObjectName("DBGridBEWERBE");
    DBGridBEWERBE->setReadOnly(true);
    DBGridBEWERBE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridBEWERBE->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGridBEWERBE->OnTitleClick = [this](int column) { SortGridByColumn(DBGridBEWERBE, column); };
    DBGridBEWERBE->OnDblClick = [this] { Bewerb_Oeffnen(); };
    // The filter sees the grid's keys first, so eventFilter can take Enter, Backspace, \".\" and
    // \"-\" before the grid reacts to them.
    DBGridBEWERBE->installEventFilter(this);
    // Covers row changes by mouse; those by keyboard are handled in eventFilter.
    connect(DBGridBEWERBE, &QAbstractItemView::clicked, this, [this] { checkBewerbButtons(); });
    layout->addWidget(DBGridBEWERBE, 1);

    PopupMenuMAIN = new QMenu(this);
    PopupMenuMAIN->setObjectName("PopupMenuMAIN");
    // Adds one menu entry, connects it to a method of this frame and returns the action, which the
    // Enable_ methods need later.
    auto item = [this](const char* name, const char* caption, void (TfrmFrameBewerbe::*slot)()) {
        QAction* a = PopupMenuMAIN->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mnuNeu = item("mnuNeu", "Neu", &TfrmFrameBewerbe::Bewerb_Neu);
    mnuOeffnen = item("mnuOeffnen", "Öffnen", &TfrmFrameBewerbe::Bewerb_Oeffnen);
    PopupMenuMAIN->addSeparator();
    mnuKopieren = item("mnuKopieren", "Kopieren", &TfrmFrameBewerbe::Bewerb_Kopieren);
    mnuLoeschen = item("mnuLoeschen", "Löschen", &TfrmFrameBewerbe::Bewerb_Loeschen);
    PopupMenuMAIN->addSeparator();
    // Export and import are the main window's own actions, shown here a second time, so enabling
    // or disabling them there shows in this menu too. Without a main window they are left out.
    if (frmMain) {
        for (const char* name : {"ActionBewerbExportieren", "ActionBewerbImportieren"})
            if (QAction* a = frmMain->Action(QString::fromLatin1(name))) PopupMenuMAIN->addAction(a);
    }
    PopupMenuMAIN->addSeparator();
    mnuSchussdatenLoeschen =
        item("mnuSchussdatenLoeschen", "Schußdaten löschen", &TfrmFrameBewerbe::Schussdaten_Loeschen);
    DBGridBEWERBE->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridBEWERBE, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // For a scrolling widget such as the grid, Qt gives the position relative to the viewport,
        // so the viewport has to do the conversion. Using the grid itself would shift the menu by
        // the header's size.
        PopupMenuMAIN->popup(DBGridBEWERBE->viewport()->mapToGlobal(pos));
    });

    // The signal reports each focus change in the application; the slot sorts out those that enter
    // this frame.
    connect(qApp, &QApplication::focusChanged, this, &TfrmFrameBewerbe::focusChanged);
    // Without a data module this does nothing; InitStatus calls it again later.
    setupColumns();
}

TfrmFrameBewerbe::~TfrmFrameBewerbe() {
    // The dataset belongs to the data module and not to the frame. The controls are detached while
    // they still exist, as Qt deletes child widgets only after this body has run.
    DBGridBEWERBE->setDataSource(nullptr);
    DBNavigatorBEWERB->setDataSource(nullptr);
}

// May be called repeatedly: the controls are bound only when the grid is not yet on this dataset,
// while labels and widths are set each time. A width the user dragged therefore goes back to the
// value in kColumns.
void TfrmFrameBewerbe::setupColumns() {
    if (!DM1) return;
    data::Dataset& b = DM1->TBewerb;
    // The data module may come after the frame (the main window builds its
    // frames before it opens the database).
    if (DBGridBEWERBE->DataSource() != &b) {
        QStringList fields;
        for (const Column& c : kColumns) fields << QString::fromLatin1(c.field);
        DBGridBEWERBE->setColumns(fields);
        DBGridBEWERBE->setDataSource(&b);
        DBNavigatorBEWERB->setDataSource(&b);
    }
    for (const Column& c : kColumns)
        if (data::Field* f = b.FindField(QString::fromLatin1(c.field))) f->setDisplayLabel(QString::fromLatin1(c.title));
    // Section i is taken to be kColumns[i]. The count check covers a header with fewer sections
    // than the table has entries, and a width of 0, as for IMPORTIERT, leaves the section as it
    // is.
    QHeaderView* header = DBGridBEWERBE->horizontalHeader();
    for (int i = 0; i < int(std::size(kColumns)); ++i)
        if (kColumns[i].width > 0 && i < header->count()) header->resizeSection(i, kColumns[i].width);
}

void TfrmFrameBewerbe::InitStatus(QStatusBar* bar) {
    StatusBar = bar;
    Statusbar = bar;
    if (StatusBar) StatusBar->clearMessage();
    // Binds the grid if the data module did not exist yet when the frame was built. It has to come
    // before FrameEnter, which selects a row.
    setupColumns();
    // Showing the list moves the focus into it, as the user expects to work there.
    if (isVisible()) FrameEnter();
}

void TfrmFrameBewerbe::focusChanged(QWidget* old, QWidget* now) {
    // Entered from another control of the same window; focus coming back from
    // a message box or dialog does not count.
    if (!old || !now || old->window() != window() || isAncestorOf(old) || old == this) return;
    // Moves within the frame, such as from the navigator to the grid, were dropped above.
    // Otherwise each of them would throw the grid back to the open competition and lose the row
    // just chosen.
    if (now == this || isAncestorOf(now)) FrameEnter();
}

void TfrmFrameBewerbe::FrameEnter() {
    // setFocus makes Qt emit focusChanged, which can call this method again. The grid has the
    // focus by then, so the nested call does not set it once more.
    if (!DBGridBEWERBE->hasFocus()) DBGridBEWERBE->setFocus();
    // Goes to the competition stored in the configuration, which Bewerb_Oeffnen sets, and not to
    // the row that was last selected here.
    if (ZelvoConfig && DM1 && DM1->TBewerb.Active()) DM1->FindBewerbByID(ZelvoConfig->GetBewerb());
}

void TfrmFrameBewerbe::checkBewerbButtons() {
    if (frmMain && DM1) frmMain->CheckBewerbButtons();
}

bool TfrmFrameBewerbe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGridBEWERBE) {
        // On a key press the filter runs before the grid has moved to another row. The check on
        // release sees the row that is current afterwards.
        if (event->type() == QEvent::KeyRelease) checkBewerbButtons();
        if (event->type() == QEvent::KeyPress) {
            checkBewerbButtons();
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Bewerb_Oeffnen();
                // Returning true keeps the key from the grid, which would otherwise handle it as
                // well.
                return true;
            }
            // The text is compared instead of the key code, so the character counts whichever key
            // produces it. Bewerb_Loeschen still asks before it deletes.
            if (key->key() == Qt::Key_Backspace || key->text() == QLatin1String(".")) {
                Bewerb_Loeschen();
                return true;
            }
            if (key->text() == QLatin1String("-")) {
                Bewerb_Neu();
                return true;
            }
        }
    }
    return TfrmFrameStandard::eventFilter(watched, event);
}

// Gives the id of the grid's current row and shows a message when there is none. The id is written
// only when the result is true.
bool TfrmFrameBewerbe::currentBewerb(int& id) {
    if (!DM1 || !DM1->Connected()) {
        platform::showError(TranslateString("Die Datenbank ist nicht geöffnet."));
        return false;
    }
    data::Dataset* b = &DM1->TBewerb;
    // The id is read as text first so that an empty field can be told from a number; converted
    // directly, it would give 0 and pass as an id.
    const QString text = b->Active() && !b->IsEmpty() ? b->FieldByName("BEWERB_ID").AsString() : QString();
    if (text.isEmpty()) {
        platform::showInformation(TranslateString("Sie müssen einen gültigen Bewerb auswählen!"));
        return false;
    }
    id = text.toInt();
    return true;
}

// Adds a query to currentBewerb, since the grid shows only what was last read. When the row is
// gone the result is false although id has been filled, so callers must look at the result first.
bool TfrmFrameBewerbe::existingBewerb(int& id) {
    if (!currentBewerb(id)) return false;
    // Another workstation may have deleted it since the list was read.
    if (DM1->IBODatabase.selectValue("select count(*) from bewerb where bewerb_id = :B", {{"B", id}}).toInt() > 0)
        return true;
    platform::showError(TranslateString("Der Bewerb existiert nicht mehr!"));
    // Reads the list again so that the vanished competition disappears from the grid.
    DM1->TBewerb.Refresh();
    return false;
}

void TfrmFrameBewerbe::Bewerb_Oeffnen() {
    int id = 0;
    if (!existingBewerb(id)) return;
    zehntel = false;
    // SetzeBewerb takes no id, so the new one is stored in the configuration before the call.
    // FrameEnter reads it from there too.
    if (ZelvoConfig) ZelvoConfig->SetBewerb(id);
    if (frmMain) frmMain->SetzeBewerb();
}

void TfrmFrameBewerbe::Bewerb_Neu() {
    if (!DM1 || !DM1->Connected()) {
        platform::showError(TranslateString("Die Datenbank ist nicht geöffnet."));
        return;
    }
    TfrmBewerb_Neu dlg(window());
    TranslateForm(&dlg);
    // After a successful post the new row is the current one in TBewerb, so Bewerb_Oeffnen, which
    // works on the current row, opens the new competition.
    if (dlg.ShowModalParam()) Bewerb_Oeffnen();
}

void TfrmFrameBewerbe::Bewerb_Kopieren() {
    int id = 0;
    if (!existingBewerb(id)) return;
    RunDialog("BewerbKopieren", window(), {id});
}

void TfrmFrameBewerbe::Bewerb_Loeschen() {
    int id = 0;
    if (!existingBewerb(id)) return;
    data::Dataset& b = DM1->TBewerb;
    // Kind and name are read before the delete because the failure text and the choice of steps
    // need them, and the current row can change while the delete runs.
    const int art = b.FieldByName("BEW_ART_ID").AsInteger();
    const QString name = QStringLiteral("„%1“").arg(b.FieldByName("BEZEICHNUNG").AsString());
    const QVariantMap p{{"B", id}};
    QList<const char*> tables;
    // This choice of steps must match the one in the delete loop below. A table deleted there but
    // not collected here would escape the check of the noted rows.
    for (const DeleteStep& step : kDeleteSteps)
        if (step.kinds.isEmpty() || step.kinds.contains(art)) tables << step.tables;
    // Noted before the question, because the message box can stay open for a long time while other
    // stations go on working.
    const NotedRows noted = competitionRows(tables, p);
    if (!platform::askYesNo(TranslateString("Möchten Sie den gewählten Bewerb wirklich löschen?") + "\r\r< " +
                            b.FieldByName("BEZEICHNUNG").AsString() + " >"))
        return;
    // Created only after the user has agreed, and outside the try, so the grid is still locked
    // while a failure message is shown.
    BusyGuard busy(this);
    try {
        DM1->StartTransaction();
        // Runs inside the transaction and before the first delete, so an exception from it leads
        // to the rollback with no competition row removed.
        noted.check(DM1->IBODatabase, name);
        DM1->CleanUpEreignise(id);
        for (const DeleteStep& step : kDeleteSteps) {
            if (!step.kinds.isEmpty() && !step.kinds.contains(art)) continue;
            SetStatus(QString::fromUtf8(step.status));
            for (const char* table : step.tables) {
                // The comparison is case-sensitive. FESTSERIEN must keep its upper case in
                // kDeleteSteps, or the links between series would not be cleared before the
                // delete.
                if (QLatin1String(table) == QLatin1String("FESTSERIEN"))
                    deleteFestserien(p, false);
                else
                    deleteRows(table, p);
            }
        }
        // The competition's own row goes last, after the rows in other tables that carry its id.
        SetStatus(QStringLiteral("Lösche Bewerb selbst ..."));
        // Through the data module, so that the row's own delete rules run.
        if (!b.Locate("BEWERB_ID", id)) throw data::DbError(QStringLiteral("Der Bewerb %1 wurde nicht gefunden.").arg(id));
        // Delete works on the current row, so it must follow a successful Locate; otherwise a
        // different competition could be removed.
        b.Delete();
        ResetStatus();
        DM1->Commit();
    } catch (const std::exception& e) {
        // The rollback comes before the message, so the transaction does not stay open until the
        // user closes the box.
        DM1->Rollback();
        platform::showError(TranslateString("Schwerer Fehler - Löschen des Bewerbs nicht möglich!") + "\r\r" +
                            DM1->FailureText(e, data::WriteKind::DeleteRows, name, this, "Bewerb_Loeschen"));
    }
}

// Removes results but keeps the competition and its participants. The sequence is the same as in
// Bewerb_Loeschen: note the rows, ask, then check and delete in one transaction.
void TfrmFrameBewerbe::Schussdaten_Loeschen() {
    int id = 0;
    if (!currentBewerb(id)) return;
    const int art = DM1->TBewerb.FieldByName("BEW_ART_ID").AsInteger();
    const QString name = QStringLiteral("„%1“").arg(DM1->TBewerb.FieldByName("BEZEICHNUNG").AsString());
    const QVariantMap p{{"B", id}};
    // The kind decides which tables join ehrenschuss: kind 3 adds durchgang, kind 6 adds
    // durchgang2 and kind 10 adds festserien. A kind not named below clears ehrenschuss alone.
    QList<const char*> tables{"ehrenschuss"};
    if (art == 1 || art == 3 || art == 12) tables << "durchgang";
    if (art == 6 || art == 7) tables << "durchgang2";
    if (art == 10) tables << "festserien";
    // The same list is used for noting and for deleting, so the check covers each table that is
    // emptied.
    const NotedRows noted = competitionRows(tables, p);
    if (!platform::askYesNo(TranslateString("Möchten sie die Schussdaten wirklich löschen?"))) return;
    try {
        DM1->StartTransaction();
        noted.check(DM1->IBODatabase, name);
        // The names are in lower case here, and so is the comparison. For festserien the
        // kombiniert links are cleared as well before the rows go.
        for (const char* table : tables)
            QLatin1String(table) == QLatin1String("festserien") ? deleteFestserien(p, true)
                                                                : deleteRows(table, p);
        DM1->Commit();
    } catch (const std::exception& e) {
        DM1->Rollback();
        platform::showError(TranslateString("Schwerer Fehler - Loschen der Schußdaten nicht möglich!") + "\r\r" +
                            DM1->FailureText(e, data::WriteKind::DeleteRows, name, this, "Schussdaten_Loeschen"));
        // Keeps the success message below from following a failure.
        return;
    }
    platform::showInformation(TranslateString("Die Schußdaten wurden gelöscht!"));
}

// These four methods switch only the entries of the frame's own menu. Keys and double click call
// the methods directly, and those do their own checks.
void TfrmFrameBewerbe::Enable_Neu(bool Enabled) { mnuNeu->setEnabled(Enabled); }
void TfrmFrameBewerbe::Enable_Oeffnen(bool Enabled) { mnuOeffnen->setEnabled(Enabled); }
void TfrmFrameBewerbe::Enable_Kopieren(bool Enabled) { mnuKopieren->setEnabled(Enabled); }
void TfrmFrameBewerbe::Enable_Loeschen(bool Enabled) { mnuLoeschen->setEnabled(Enabled); }
