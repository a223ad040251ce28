/*
 * Builds the navigator bar, detail page and overview grid, and routes their clicks to virtual
 * handlers. InitStatus remembers the table's order and Exit puts it back, so sorting in between
 * lasts only while the frame is shown. The data source has to be set before InitStatus, because
 * without a table no order is saved. Navigator clicks end in navigatorClick, which locks or
 * unlocks the detail page.
 */
#include "core/widgets/FrameStandardEdit.h"

#include "core/widgets/GridTools.h"
#include "data/Dataset.h"

#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

TfrmFrameStandardEdit::TfrmFrameStandardEdit(QWidget* parent) : TfrmFrameStandard(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(29);
    DBNavigatorSTAMMDATEN = new TDBNavigator(ToolBar1);
    DBNavigatorSTAMMDATEN->setObjectName(QStringLiteral("DBNavigatorSTAMMDATEN"));
    ToolBar1->addWidget(DBNavigatorSTAMMDATEN);
    layout->addWidget(ToolBar1);

    PageControlSTAMMDATEN = new QTabWidget(this);
    PageControlSTAMMDATEN->setObjectName(QStringLiteral("PageControlSTAMMDATEN"));
    // Created without a parent; addTab below hands the page to the tab widget, which then owns it.
    TabSheetDETAIL = new QWidget;
    TabSheetDETAIL->setObjectName(QStringLiteral("TabSheetDETAIL"));
    TabSheetUEBERSICHT = new QWidget;
    TabSheetUEBERSICHT->setObjectName(QStringLiteral("TabSheetUEBERSICHT"));
    PageControlSTAMMDATEN->addTab(TabSheetDETAIL, QStringLiteral("Detail"));
    PageControlSTAMMDATEN->addTab(TabSheetUEBERSICHT, QStringLiteral("Übersicht"));
    auto* overview = new QVBoxLayout(TabSheetUEBERSICHT);
    overview->setContentsMargins(0, 0, 0, 0);
    DBGridSTAMMDATEN = new TDBGrid(TabSheetUEBERSICHT);
    DBGridSTAMMDATEN->setObjectName(QStringLiteral("DBGridSTAMMDATEN"));
    DBGridSTAMMDATEN->setReadOnly(true);
    overview->addWidget(DBGridSTAMMDATEN);
    PageControlSTAMMDATEN->setCurrentWidget(TabSheetUEBERSICHT);
    layout->addWidget(PageControlSTAMMDATEN);

    // The lambda calls the virtual handler, so a subclass's override runs. OnClick holds one
    // function: assigning another replaces this one.
    DBNavigatorSTAMMDATEN->OnClick = [this](TNavigateBtn b) { DBNavigatorClick(b); };
    connect(PageControlSTAMMDATEN, &QTabWidget::currentChanged, this,
            [this] { PageControlSTAMMDATENChange(); });
    DBGridSTAMMDATEN->OnDblClick = [this] { DBGridSTAMMDATENDblClick(); };
    DBGridSTAMMDATEN->OnTitleClick = [this](int column) { DBGridSTAMMDATENTitleClick(column); };
}

void TfrmFrameStandardEdit::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameStandard::InitStatus(StatusBar);
    Statusbar = StatusBar;
    TabSheetDETAIL->setEnabled(false);
    PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
    SaveIndex();
    CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
}

// Posting comes before RestoreIndex, so the order is not changed under a row that is still waiting
// to be posted.
void TfrmFrameStandardEdit::Exit() {
    TfrmFrameStandard::Exit();
    // A row the user was typing is posted; a refused one is shown, not lost silently.
    PostPending(DBGridSTAMMDATEN->DataSource());
    RestoreIndex();
}

void TfrmFrameStandardEdit::Drucken() {}

void TfrmFrameStandardEdit::SaveIndex() {
    SaveGridIndex(DBGridSTAMMDATEN, org_index, org_indexfields);
}

void TfrmFrameStandardEdit::RestoreIndex() {
    RestoreGridIndex(DBGridSTAMMDATEN, org_index, org_indexfields);
}

// Saving first makes RestoreIndex return to the order in force just before this call.
void TfrmFrameStandardEdit::SetIndexFields(const QString& Fields) {
    SaveIndex();
    data::Dataset* t = DBGridSTAMMDATEN->DataSource();
    if (t && t->isTable()) t->setIndexFieldNames(Fields);
}

void TfrmFrameStandardEdit::PageControlSTAMMDATENChange() {
    QWidget* page = PageControlSTAMMDATEN->currentWidget();
    // On a page added by a subclass the navigator is disabled.
    DBNavigatorSTAMMDATEN->setEnabled(page == TabSheetDETAIL || page == TabSheetUEBERSICHT);
}

void TfrmFrameStandardEdit::DBGridSTAMMDATENDblClick() {
    PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
}

// On a table without master fields, clicking NAME sorts by "NAME", a second click by "NAME DESC"
// and a third by "NAME" again. With master field ID the order is "ID;NAME" on each click.
void TfrmFrameStandardEdit::DBGridSTAMMDATENTitleClick(int column) {
    SortGridByColumn(DBGridSTAMMDATEN, column);
}

void TfrmFrameStandardEdit::DBNavigatorClick(TNavigateBtn Button) {
    navigatorClick(Button, true);
}

void TfrmFrameStandardEdit::DBNavigatorSTAMMDATENClick(TNavigateBtn Button) {
    navigatorClick(Button, false);
}

void TfrmFrameStandardEdit::navigatorClick(TNavigateBtn Button, bool postStep) {
    const bool editing = Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit;
    // Enabled before the focus is set below, since a disabled page's edits cannot take it. Buttons
    // such as Next or Refresh lock the page too.
    TabSheetDETAIL->setEnabled(editing);
    if (editing) {
        PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
        const QList<TDBEdit*> edits = TabSheetDETAIL->findChildren<TDBEdit*>();
        if (!edits.isEmpty()) edits.first()->setFocus();
    }
    // After a first row is posted into an empty table the record count is 1, so Edit becomes
    // available.
    if (postStep && Button == TNavigateBtn::nbPost) CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
}
