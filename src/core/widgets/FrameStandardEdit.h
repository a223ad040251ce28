#pragma once
// Base of the frames that edit one table through an overview grid, a detail
// page and a navigator bar. Subclasses put their data-aware controls on
// TabSheetDETAIL and set the data source of the navigator and the grid; the
// detail page is editable only between Insert/Edit and the next navigator
// button.
#include "core/widgets/DBControls.h"
#include "core/widgets/FrameStandard.h"

#include <QString>

class QTabWidget;
class QToolBar;

class TfrmFrameStandardEdit : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameStandardEdit(QWidget* parent = nullptr);

    void Exit() override;
    void InitStatus(QStatusBar* StatusBar) override;
    // Print hook; does nothing here.
    virtual void Drucken();

    QToolBar* ToolBar1;
    TDBNavigator* DBNavigatorSTAMMDATEN;
    QTabWidget* PageControlSTAMMDATEN;
    QWidget* TabSheetDETAIL;
    QWidget* TabSheetUEBERSICHT;
    TDBGrid* DBGridSTAMMDATEN;

    QString org_index;
    QString org_indexfields;

    // The order of the grid's table (tables only; queries keep theirs).
    void SaveIndex();
    void RestoreIndex();
    void SetIndexFields(const QString& Fields);

    // Handlers; a subclass overrides one and calls the base as its first step.
    virtual void PageControlSTAMMDATENChange();
    virtual void DBGridSTAMMDATENDblClick();
    virtual void DBGridSTAMMDATENTitleClick(int column);
    // Wired to the navigator's click.
    virtual void DBNavigatorClick(TNavigateBtn Button);
    // As DBNavigatorClick without the Post step; subclasses wire it in its place.
    virtual void DBNavigatorSTAMMDATENClick(TNavigateBtn Button);

private:
    void navigatorClick(TNavigateBtn Button, bool postStep);
};
