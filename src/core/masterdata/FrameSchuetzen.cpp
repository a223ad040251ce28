/*
 * Keeps a register of members on three tabs, all fed by DM1->TSchuetzen, and exports its overview
 * grid as CSV or XML. The constructor builds the controls, while Bind attaches them once the data
 * module exists, either at once or at a later InitStatus. From then on dsSchuetzen_ reports
 * changes of the register, and while shown_ is set each one makes RefreshEreignisse run the events
 * query again for the current member. The navigator's callbacks switch the detail page and the
 * events grid between showing and editing. Exit stops the events query until the next InitStatus.
 */
#include "core/masterdata/FrameSchuetzen.h"

#include "core/tools/CsvWriter.h"
#include "core/widgets/GridTools.h"
#include "core/masterdata/SchuetzenDialoge.h"
#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "core/widgets/TranslateForm.h"
#include "data/DatasetModel.h"
#include "data/Error.h"
#include "platform/Messages.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QSaveFile>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXmlStreamWriter>

// The extension is searched for anywhere in the name, not just at its end. For CSV "liste" becomes
// "liste.csv", while "Liste.CSV" and "a.csv.bak" stay as they are; for XML "liste.csv" becomes
// "liste.csv.xml".
QString ExportDateiName(const QString& fileName, bool xml) {
    const QString ext = xml ? QStringLiteral(".XML") : QStringLiteral(".CSV");
    return fileName.toUpper().contains(ext) ? fileName : fileName + ext.toLower();
}

namespace {

// The visible columns of the grid: their titles and, per row, their texts.
QList<int> visibleColumns(const TDBGrid& grid) {
    QList<int> out;
    // The numbers are the model's, in ascending order, so titles and texts fetched with the same
    // list match by position.
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (!grid.isColumnHidden(c)) out.append(c);
    return out;
}

QStringList rowTexts(const TDBGrid& grid, const QList<int>& columns, int row) {
    QStringList out;
    for (int c : columns) out.append(grid.model()->index(row, c).data(Qt::DisplayRole).toString());
    return out;
}

QStringList titles(const TDBGrid& grid, const QList<int>& columns) {
    QStringList out;
    for (int c : columns) out.append(grid.model()->headerData(c, Qt::Horizontal).toString());
    return out;
}

// A column title as an XML element name: what a name may not hold becomes "_".
QString elementName(const QString& title) {
    QString out;
    // Letters and digits of any script pass, as do "_", "-" and ".": "Mitglied Nr." becomes
    // "Mitglied_Nr." and "Geb.Datum" is unchanged.
    for (QChar c : title) out.append(c.isLetterOrNumber() || c == '_' || c == '-' || c == '.' ? c : QChar('_'));
    // A name may not start with a digit, "-" or ".", so "1. Ort", by now "1._Ort", ends as
    // "_1._Ort". An empty title gives "_".
    if (out.isEmpty() || !(out[0].isLetter() || out[0] == '_')) out.prepend('_');
    return out;
}

} // namespace

QStringList GridTitles(const TDBGrid& grid) {
    return titles(grid, visibleColumns(grid));
}

QStringList GridRowTexts(const TDBGrid& grid, int row) {
    return rowTexts(grid, visibleColumns(grid), row);
}

void ExportGridCsv(const TDBGrid& grid, const QString& fileName) {
    // The columns are fixed once for the whole file, so that the header and every row have the
    // same fields.
    const QList<int> columns = visibleColumns(grid);
    std::unique_ptr<CsvWriter> w = CsvWriter::create(fileName);
    w->writeRow(titles(grid, columns));
    for (int r = 0; r < grid.model()->rowCount(); ++r) w->writeRow(rowTexts(grid, columns, r));
    w->commit();
}

void ExportGridXml(const TDBGrid& grid, const QString& fileName) {
    const QList<int> columns = visibleColumns(grid);
    QStringList names;
    // The titles become element names once, before any row; names[i] and texts[i] below belong to
    // the same column because both lists are built from columns.
    for (const QString& t : titles(grid, columns)) names.append(elementName(t));
    // QSaveFile writes to a temporary file and replaces the target at commit, so an export that
    // fails half way leaves an existing file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(fileName).toStdString());
    QXmlStreamWriter x(&f);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("Daten"));
    for (int r = 0; r < grid.model()->rowCount(); ++r) {
        x.writeStartElement(QStringLiteral("Zeile"));
        const QStringList texts = rowTexts(grid, columns, r);
        for (int i = 0; i < names.size(); ++i) x.writeTextElement(names[i], texts[i]);
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
    // The writer's error is tested first: if it is set, commit is not called and the temporary
    // file is dropped. Both failures reach the caller as an exception, which Exportieren shows to
    // the user.
    if (x.hasError() || !f.commit())
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(fileName).toStdString());
}

// ---------------------------------------------------------------- TfrmFrameSchuetzen

TfrmFrameSchuetzen::TfrmFrameSchuetzen(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFrameSchuetzen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    DBNavigator = new TDBNavigator(ToolBar);
    DBNavigator->setObjectName(QStringLiteral("DBNavigator"));
    ToolBar->addWidget(DBNavigator);
    // Adds a separator and a button to the tool bar; the hint serves both as caption and as tool
    // tip.
    auto tool = [&](const char* name, const char* hint) {
        ToolBar->addSeparator();
        auto* b = new QToolButton(ToolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(hint));
        b->setToolTip(QString::fromUtf8(hint));
        ToolBar->addWidget(b);
        return b;
    };
    ToolButtonSUCHEN = tool("ToolButtonSUCHEN", "Suchen");
    ToolButtonEXPORT = tool("ToolButtonEXPORT", "Exportieren");
    ToolButtonDRUCKEN = tool("ToolButtonDRUCKEN", "Drucken");
    ToolButtonDOPPELTE = tool("ToolButtonDOPPELTE", "Mitgleider zusammenführen");
    layout->addWidget(ToolBar);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabSheetDETAIL = new QWidget;
    TabSheetDETAIL->setObjectName(QStringLiteral("TabSheetDETAIL"));
    auto* detail = new QVBoxLayout(TabSheetDETAIL);
    Felder = new TSchuetzenFelder(true, 5, TabSheetDETAIL);
    detail->addWidget(Felder);
    TabSheetUEBERSICHT = new QWidget;
    TabSheetUEBERSICHT->setObjectName(QStringLiteral("TabSheetUEBERSICHT"));
    auto* overview = new QVBoxLayout(TabSheetUEBERSICHT);
    overview->setContentsMargins(0, 0, 0, 0);
    JvDBGridSCHUETZEN = new TDBGrid(TabSheetUEBERSICHT);
    JvDBGridSCHUETZEN->setObjectName(QStringLiteral("JvDBGridSCHUETZEN"));
    JvDBGridSCHUETZEN->setReadOnly(true);
    // Field, title and width of the overview's columns, in display order. Width 0 means that Bind
    // leaves the column's width alone. The titles are UTF-8 and must be decoded as such.
    const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = {{"SCHUETZEN_NUMMER", "Mitglied Nr.", 70}, {"ANREDE", "Anrede", 48},
                   {"ZUNAME", "Zuname", 150},                {"VORNAME", "Vorname", 150},
                   {"VEREIN", "Verein", 247},                {"GEB_DATUM", "Geb.Datum", 100},
                   {"STRASSE", "Strasse", 150},              {"ORTE_BEZEICHNUNG", "Ort", 150},
                   {"ERF_DATUM", "Erfasst", 0},              {"AEN_DATUM", "Geändert", 0}};
    for (const auto& c : columns) overviewColumns_.append({c.field, c.title, c.width});
    overview->addWidget(JvDBGridSCHUETZEN);

    TabSheetEREIGNISSE = new QWidget;
    TabSheetEREIGNISSE->setObjectName(QStringLiteral("TabSheetEREIGNISSE"));
    auto* ev = new QVBoxLayout(TabSheetEREIGNISSE);
    ev->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QHBoxLayout;
    LabelNAME = new QLabel(TabSheetEREIGNISSE);
    LabelNAME->setObjectName(QStringLiteral("LabelNAME"));
    panel->addWidget(LabelNAME, 1);
    SpeedButtonEREIGNIS_INSERT = new QToolButton(TabSheetEREIGNISSE);
    SpeedButtonEREIGNIS_INSERT->setObjectName(QStringLiteral("SpeedButtonEREIGNIS_INSERT"));
    SpeedButtonEREIGNIS_INSERT->setText(QStringLiteral("+"));
    SpeedButtonEREIGNIS_DELETE = new QToolButton(TabSheetEREIGNISSE);
    SpeedButtonEREIGNIS_DELETE->setObjectName(QStringLiteral("SpeedButtonEREIGNIS_DELETE"));
    SpeedButtonEREIGNIS_DELETE->setText(QStringLiteral("-"));
    panel->addWidget(SpeedButtonEREIGNIS_INSERT);
    panel->addWidget(SpeedButtonEREIGNIS_DELETE);
    ev->addLayout(panel);
    JvDBGridEREIGNISSE = new TDBGrid(TabSheetEREIGNISSE);
    JvDBGridEREIGNISSE->setObjectName(QStringLiteral("JvDBGridEREIGNISSE"));
    JvDBGridEREIGNISSE->setReadOnly(true);
    ev->addWidget(JvDBGridEREIGNISSE, 1);

    PageControl->addTab(TabSheetDETAIL, QStringLiteral("Detail"));
    PageControl->addTab(TabSheetUEBERSICHT, QString::fromUtf8("Übersicht"));
    PageControl->addTab(TabSheetEREIGNISSE, QStringLiteral("Ereignisse"));
    layout->addWidget(PageControl, 1);

    DBNavigator->BeforeAction = [this](TNavigateBtn b) { DBNavigatorBeforeAction(b); };
    DBNavigator->OnClick = [this](TNavigateBtn b) { DBNavigatorClick(b); };
    // Connected after the tabs are added, so the page change that the first addTab signals does
    // not call PageControlChange on a half-built frame.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    JvDBGridSCHUETZEN->OnDblClick = [this] { PageControl->setCurrentWidget(TabSheetDETAIL); };
    JvDBGridSCHUETZEN->OnTitleClick = [this](int column) { SortGridByColumn(JvDBGridSCHUETZEN, column); };
    connect(SpeedButtonEREIGNIS_INSERT, &QToolButton::clicked, this, [this] { SpeedButtonEREIGNIS_INSERTClick(); });
    connect(SpeedButtonEREIGNIS_DELETE, &QToolButton::clicked, this, [this] { SpeedButtonEREIGNIS_DELETEClick(); });
    connect(ToolButtonSUCHEN, &QToolButton::clicked, this, [this] { ToolButtonSUCHENClick(); });
    connect(ToolButtonEXPORT, &QToolButton::clicked, this, [this] { ToolButtonEXPORTClick(); });
    connect(ToolButtonDRUCKEN, &QToolButton::clicked, this, [this] { Call_MitgliederDrucken(this); });
    connect(ToolButtonDOPPELTE, &QToolButton::clicked, this, [] { Call_Doppelte(); });
    // The filter catches the moment the club combo loses the focus; eventFilter then runs
    // JvDBLookupComboVEREINExit.
    Felder->JvDBLookupComboVEREIN->installEventFilter(this);
    dsSchuetzen_.OnDataChange = [this] {
        // A link that was bound and now has no dataset means the register is gone. The grid lets
        // go of events_ before it is freed. bound_ stays true, so Bind does not start again, and
        // the methods that use events_ return early because it is null.
        if (bound_ && !dsSchuetzen_.DataSource()) {
            // The data module ends before the main window's frames: the
            // events query goes with its connection.
            JvDBGridEREIGNISSE->setDataSource(nullptr);
            events_.reset();
            return;
        }
        // While the frame is hidden, moving through the register costs no query; InitStatus
        // catches up when it is shown.
        if (shown_) RefreshEreignisse();
    };
    Bind();
}

// The main window places its frames before the data module exists: the
// controls find their datasets when the data module is there.
void TfrmFrameSchuetzen::Bind() {
    // Called from the constructor and from every InitStatus; it does its work the first time DM1
    // exists and nothing afterwards.
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset* s = &DM1->TSchuetzen;
    Felder->Bind();
    DBNavigator->setDataSource(s);
    JvDBGridSCHUETZEN->setDataSource(s);
    QStringList fields;
    for (const Spalte& c : overviewColumns_) fields << QString::fromLatin1(c.field);
    JvDBGridSCHUETZEN->setColumns(fields);
    // Index i counts the same columns in overviewColumns_, fields and the grid, as setColumns got
    // them in that order. A field the dataset lacks gets no title instead of stopping the loop.
    for (int i = 0; i < overviewColumns_.size(); ++i) {
        if (data::Field* f = s->FindField(fields[i])) f->setDisplayLabel(QString::fromUtf8(overviewColumns_[i].title));
        if (overviewColumns_[i].width) JvDBGridSCHUETZEN->setColumnWidth(i, overviewColumns_[i].width);
    }
    // The query is prepared here but not opened; RefreshEreignisse sets :schuetzen_id and opens
    // it. The latest start comes first, then the latest end, then the name.
    events_ = data::Dataset::query(
        DM1->IBODatabase,
        "select e.ereignis_id, e.bezeichnung, cast(e.datum_von as date) as datum_von, "
        "cast(e.datum_bis as date) as datum_bis from ereignis e join schuetzen_ereignis se "
        "on se.ereignis_id = e.ereignis_id where se.schuetzen_id = :schuetzen_id "
        "order by e.datum_von desc, e.datum_bis desc, e.bezeichnung");
    dsSchuetzen_.setDataSource(s);
}

TfrmFrameSchuetzen::~TfrmFrameSchuetzen() {
    // events_ is a member and is destroyed before the child widgets, which go with the QWidget
    // base. Without this the grid would still point to a freed dataset.
    JvDBGridEREIGNISSE->setDataSource(nullptr);
}

void TfrmFrameSchuetzen::InitStatus(QStatusBar* StatusBar) {
    // Without the base's: the frame keeps its captions as they are.
    Statusbar = StatusBar;
    Bind();
    // Without a data module, or after it has ended, there is nothing to show and the frame stays
    // unshown.
    if (!events_) return;
    shown_ = true;
    PageControl->setCurrentWidget(TabSheetDETAIL);
    // The fields stay locked until DBNavigatorClick sees Insert or Edit.
    TabSheetDETAIL->setEnabled(false);
    CheckNavigatorEditButton(DBNavigator);
    JvDBGridEREIGNISSE->setReadOnly(true);
    // Called directly because setCurrentWidget signals nothing when Detail is already the current
    // page, and the export button must be set in either case. On Detail it does not read the
    // events, hence the refresh after it.
    PageControlChange();
    RefreshEreignisse();
}

void TfrmFrameSchuetzen::Exit() {
    // Cleared first, so that a change of the register from here on does not reopen the query being
    // closed below.
    shown_ = false;
    JvDBGridEREIGNISSE->setDataSource(nullptr);
    if (events_) events_->Close();
}

// Reads the events of the register's current member again and puts his name above them. The grid
// is detached while the query is closed and reopened, and ShowEreignisse attaches it again. If a
// step before that fails, the error is shown and the grid stays empty instead of showing another
// member's events.
void TfrmFrameSchuetzen::RefreshEreignisse() {
    if (!events_) return;
    data::Dataset& s = DM1->TSchuetzen;
    const bool has = s.Active() && !s.IsEmpty();
    LabelNAME->setText(has ? s.FieldByName("ZUNAME").AsString() + ' ' + s.FieldByName("VORNAME").AsString()
                           : QString());
    try {
        JvDBGridEREIGNISSE->setDataSource(nullptr);
        events_->Close();
        // With no current member the query still runs, with 0 as the id, so the grid has its
        // columns but relies on no member having that id.
        events_->setParam(QStringLiteral("schuetzen_id"), has ? s.FieldByName("SCHUETZEN_ID").Value() : QVariant(0));
        events_->Open();
        ShowEreignisse(JvDBGridEREIGNISSE, events_.get());
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TfrmFrameSchuetzen::DBNavigatorBeforeAction(TNavigateBtn) {
    // Lifts the lock for any button pressed on the events page; DBNavigatorClick sets it again
    // unless the button was Insert or Edit.
    if (PageControl->currentWidget() == TabSheetEREIGNISSE) JvDBGridEREIGNISSE->setReadOnly(false);
}

void TfrmFrameSchuetzen::DBNavigatorClick(TNavigateBtn Button) {
    const bool editing = Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit;
    QWidget* page = PageControl->currentWidget();
    // Editing started on the overview moves to Detail, where the fields are. The page must be
    // current and enabled before setFocus, as Qt gives no focus to a disabled widget.
    if (editing && (page == TabSheetDETAIL || page == TabSheetUEBERSICHT)) {
        PageControl->setCurrentWidget(TabSheetDETAIL);
        TabSheetDETAIL->setEnabled(true);
        Felder->DBEditSCHUETZEN_NUMMER->setFocus();
    } else if (editing && page == TabSheetEREIGNISSE) {
        JvDBGridEREIGNISSE->setFocus();
    } else {
        // Reached by every button other than Insert and Edit, including a mere move to the next
        // row, so both places are locked again whatever the page.
        JvDBGridEREIGNISSE->setReadOnly(true);
        // The row is shown again, not edited.
        TabSheetDETAIL->setEnabled(false);
    }
    if (Button == TNavigateBtn::nbPost) CheckNavigatorEditButton(DBNavigator);
}

void TfrmFrameSchuetzen::PageControlChange() {
    QWidget* page = PageControl->currentWidget();
    if (page == TabSheetEREIGNISSE && shown_) RefreshEreignisse();
    // Exportieren always takes the overview grid, even when started from Detail; on the events
    // page the button is off, as that list is not what would be written.
    ToolButtonEXPORT->setEnabled(page == TabSheetDETAIL || page == TabSheetUEBERSICHT);
}

bool TfrmFrameSchuetzen::eventFilter(QObject* watched, QEvent* event) {
    // The event is not swallowed: the base class decides what happens to it, so the combo still
    // handles its loss of focus.
    if (watched == Felder->JvDBLookupComboVEREIN && event->type() == QEvent::FocusOut) JvDBLookupComboVEREINExit();
    return TfrmFrameStandard::eventFilter(watched, event);
}

// Sets STATUS to "F" when the row's club is not the configured one. The club is read from
// VEREIN_ID in the row, not from the combo. With "SV Nord" configured, "SV nord" counts as another
// club; a matching name leaves STATUS untouched.
void TfrmFrameSchuetzen::JvDBLookupComboVEREINExit() {
    if (!DM1 || !ZelvoConfig) return;
    data::Dataset& s = DM1->TSchuetzen;
    // The focus can also leave the combo while the row is merely shown; then nothing may be
    // written to it.
    if (s.State() != data::DatasetState::Edit && s.State() != data::DatasetState::Insert) return;
    // The club the combo chose, exactly as named (case counts).
    const QString name =
        DM1->TVereine.Lookup(QStringLiteral("VEREIN_ID"), s.FieldByName("VEREIN_ID").Value(), QStringLiteral("BEZEICHNUNG"))
            .toString();
    try {
        if (name != ZelvoConfig->GetVerein()) s.FieldByName("STATUS").SetAsString(QStringLiteral("F"));
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

void TfrmFrameSchuetzen::SpeedButtonEREIGNIS_INSERTClick() {
    if (!DM1) return;
    data::Dataset& s = DM1->TSchuetzen;
    if (!s.Active() || s.IsEmpty()) return;
    {
        // The block ends the dialog before the list is read again. The refresh follows however the
        // dialog was closed.
        TfrmEreignisZuordnen dlg(this, s.FieldByName("SCHUETZEN_ID").AsInteger());
        TranslateForm(&dlg);
        dlg.ShowModalParam(s.FieldByName("SCHUETZEN_ID").AsInteger());
    }
    RefreshEreignisse();
}

void TfrmFrameSchuetzen::SpeedButtonEREIGNIS_DELETEClick() {
    if (!events_ || !events_->Active() || events_->IsEmpty()) return;
    if (!platform::askYesNo(TranslateString(QString::fromUtf8("Möchten Sie das markierte Ereignis löschen?"))))
        return;
    try {
        // Deletes the link between the two, not the event or the member. The event comes from the
        // current row of the events query, the member from the current row of the register, which
        // that query follows.
        DM1->IBODatabase.executeForUser(
            "delete from schuetzen_ereignis where ereignis_id = :ereignis_id and schuetzen_id = "
            ":schuetzen_id",
            {{"ereignis_id", events_->FieldByName("EREIGNIS_ID").Value()},
             {"schuetzen_id", DM1->TSchuetzen.FieldByName("SCHUETZEN_ID").Value()}});
        // The shared link dataset may still hold the deleted row. It is reloaded only in Browse
        // state, so that a row being edited or inserted there is not disturbed.
        if (DM1->TSchuetzen_Ereignis.Active() && DM1->TSchuetzen_Ereignis.State() == data::DatasetState::Browse)
            DM1->TSchuetzen_Ereignis.Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    // Outside the try, so the grid shows what the database holds after a failed delete as well.
    RefreshEreignisse();
}

void TfrmFrameSchuetzen::ToolButtonSUCHENClick() {
    TfrmSchuetzeSuchen dlg(this);
    TranslateForm(&dlg);
    const int id = dlg.ShowModalParam();
    // -1 means that no member was chosen and the register stays where it is. Otherwise its move
    // reaches the events through dsSchuetzen_.
    if (id != -1) DM1->LocateSchuetze(id);
}

void TfrmFrameSchuetzen::ToolButtonEXPORTClick() {
    QFileDialog dlg(this);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters({QStringLiteral("CSV Dateien (*.csv)"), QStringLiteral("XML Dateien (*.xml)")});
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    // The position in the filter list plus one gives Exportieren's index: CSV is 0 and becomes 1,
    // XML is 1 and becomes 2. The order in setNameFilters must therefore match the branches there.
    // A filter not found gives -1 + 1 = 0, which writes nothing.
    Exportieren(dlg.selectedFiles().first(), dlg.nameFilters().indexOf(dlg.selectedNameFilter()) + 1);
}

void TfrmFrameSchuetzen::Exportieren(const QString& fileName, int filterIndex) {
    // Errors in opening, writing or committing the file end here as a message, so callers get no
    // exception and no sign of failure.
    try {
        if (filterIndex == 1)
            ExportGridCsv(*JvDBGridSCHUETZEN, ExportDateiName(fileName, false));
        else if (filterIndex == 2)
            ExportGridXml(*JvDBGridSCHUETZEN, ExportDateiName(fileName, true));
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}
