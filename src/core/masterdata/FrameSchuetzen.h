#pragma once
// The shooter register, the main window's member view: the current shooter's
// fields on "Detail" (editable only between the navigator's Insert or Edit
// and its next button), all shooters on "Übersicht", the events he took part
// in on "Ereignisse"; search, export of the overview, the member list and
// the merge of duplicates. The events query follows the register's row only
// while the frame is shown.
#include "core/widgets/DBControls.h"
#include "core/widgets/FrameStandard.h"

#include <memory>

class QAction;
class QLabel;
class QTabWidget;
class QToolBar;
class QToolButton;
class TSchuetzenFelder;

// The file name an export writes: ".csv" (".xml") appended unless the
// upper-cased name already holds ".CSV" (".XML") anywhere.
QString ExportDateiName(const QString& fileName, bool xml);
// The grid's visible columns, titles first: as CSV (the list-copy format) or
// as XML (one element per row, one child per column title).
void ExportGridCsv(const TDBGrid& grid, const QString& fileName);
void ExportGridXml(const TDBGrid& grid, const QString& fileName);
// What those write, for the other formats: the titles of the visible
// columns and the texts of one row in them.
QStringList GridTitles(const TDBGrid& grid);
QStringList GridRowTexts(const TDBGrid& grid, int row);

class TfrmFrameSchuetzen : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameSchuetzen(QWidget* parent = nullptr);
    ~TfrmFrameSchuetzen() override;

    QToolBar* ToolBar;
    TDBNavigator* DBNavigator;
    QToolButton* ToolButtonSUCHEN;
    QToolButton* ToolButtonEXPORT;
    QToolButton* ToolButtonDRUCKEN;
    QToolButton* ToolButtonDOPPELTE;
    QTabWidget* PageControl;
    QWidget* TabSheetDETAIL;
    QWidget* TabSheetUEBERSICHT;
    QWidget* TabSheetEREIGNISSE;
    TSchuetzenFelder* Felder;
    TDBGrid* JvDBGridSCHUETZEN;
    TDBGrid* JvDBGridEREIGNISSE;
    QLabel* LabelNAME;
    QToolButton* SpeedButtonEREIGNIS_INSERT;
    QToolButton* SpeedButtonEREIGNIS_DELETE;
    data::Dataset* QEreignisse() const { return events_.get(); }

    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;
    void RefreshEreignisse();

    void DBNavigatorBeforeAction(TNavigateBtn Button);
    void DBNavigatorClick(TNavigateBtn Button);
    void PageControlChange();
    void JvDBLookupComboVEREINExit();
    void SpeedButtonEREIGNIS_INSERTClick();
    void SpeedButtonEREIGNIS_DELETEClick();
    void ToolButtonSUCHENClick();
    void ToolButtonEXPORTClick();
    // The export behind the save dialog: filterIndex 1 CSV, 2 XML.
    void Exportieren(const QString& fileName, int filterIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Bind();
    struct Spalte {
        const char* field;
        const char* title;
        int width;
    };
    QList<Spalte> overviewColumns_;
    bool bound_ = false;
    std::unique_ptr<data::Dataset> events_;
    TDataLink dsSchuetzen_;
    bool shown_ = false;
};
