#pragma once
// The printing room of core: the print helpers (this unit and its
// printhelper_*.cpp: standard lists, honour list, shot picture) and the
// dataset row source that feeds a report from a dataset. It may use the
// widgets room below it (a preview, a grid's order) and what lies under that,
// never the master data or the main window.
//
// The same rules for every report of the system: number cells that leave
// out a 0 and carry the tenths mask of their row, ring labels, and the CSV
// copy a printed list leaves in the export folder and in the shared data
// folder. Also the print routines of the lists several kinds share.
//
// A number cell's usual hook:  print = PrintFloatField(&self, print);
//                              text = FormatFloatReportField(&self, zehntel, print);
// (SetFloatFieldHook installs exactly that). The field's type comes from the
// report's DatasetRowSource; a report fed otherwise decides by the value.
#include "core/printing/DatasetRowSource.h"
#include "report/Report.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace data {
class Dataset;
}
class QProgressBar;
class QStatusBar;
struct SchussArray;

// Scale of every position and size the shot picture sets; always 1.
extern double DPI_FAKTOR;

// "##0.0#" with tenths, "##0" without.
QString FormatMask(bool zehntel);

// For an element bound to a field (a field text or a number cell reading a
// field) whose field is a number: true exactly when its value is not 0 (null
// counts as 0). For anything else printIt unchanged.
bool PrintFloatField(report::Element* sender, bool printIt);
// Empty when printIt is false or the element is bound to no field; a float
// or numeric field formatted with FormatMask(zehntel); any other its value as text.
QString FormatFloatReportField(report::Element* sender, bool zehntel, bool printIt);
// The cell's text hook: the two calls above, tenths asked per record.
void SetFloatFieldHook(report::TextElement& cell, std::function<bool()> zehntel);
void SetFloatFieldHook(report::TextElement& cell, bool zehntel);
void SetFormatMask(report::FieldText& control, bool zehntel);
void SetFormatMask(report::NumberCell& control, bool zehntel);
// With tenths the value by "##0.0#", else the value truncated to a whole number.
void FormatRingLabel(report::Label& label, double value, bool zehntel);

// What a list leaves as CSV: the rows of the dataset from first to last and
// these fields in this order (none given: every visible field); the title
// line holds their display labels.
struct CsvExporter {
    data::Dataset* DataSet = nullptr;
    QStringList Fields;
};
// The dataset's rows as a CSV file (CsvWriter.h). Raises when the exporter
// has no dataset or its dataset is not open, and when the file cannot be
// written (the previous file then stays as it was).
void ExportCsvFile(const CsvExporter& exporter, const QString& fileName);
// DATEN_EXPORT_PFAD + "/" + fileName, then CopyFileToAppData of it; a failed
// write raises and copies nothing. Callers check DatenExportPfadExists() first.
void ExportToCSV(const CsvExporter& exporter, const QString& fileName);
// Copies the file into the folder "Zelvo" of the shared data folder (made
// with every missing parent), replacing an older copy only once the new one
// is complete. A folder that cannot be made or a copy that cannot be written
// is said in an error box; the older copy then stays.
void CopyFileToAppData(const QString& fileName);
// The folder of DATEN_EXPORT_PFAD exists.
bool DatenExportPfadExists();

// One printed list: its query, its report and the CSV copy it leaves.
struct StandardList {
    std::unique_ptr<data::Dataset> query;
    std::unique_ptr<DatasetRowSource> source;
    std::unique_ptr<report::Report> report;
    report::ImageElement* logo = nullptr;
    QStringList csvFields;
    QString csvName;
};
// Preview or print, then the CSV copy when the export folder exists.
void RunStandardList(StandardList& list, bool preview);

// The lists of the current competition (DM1->TBewerb's row); the builders
// make the query (open) and the report without showing anything.
// sort: 0 shooter number, 1 name, 2 class, 3 club, 4 target number.
StandardList BuildTeilnehmerliste(int sort);
// status: 'A' active, 'P' passive, 'F' guests.
StandardList BuildMitgliederListe(QChar status);
StandardList BuildLeistungsabzeichen(const QDate& von, const QDate& bis);
StandardList BuildMunition(const QDate& von, const QDate& bis);
// turnierklassenId -1: every class.
StandardList BuildFinale(int bewerbId, int turnierklassenId);
// The old-rules final (with shoot-off) of a championship: the finalists of
// each class as the final frame shows them, by final rank, with their
// qualification total, final shots, final sum, total and shoot-off sum.
StandardList BuildFinaleAlt(int bewerbId);
// The CSV name of the final list of a competition kind.
QString FinaleCsvName(int bewArtId);

void PrintTeilnehmerliste(int sort);
void MitgliederListe(QChar status);  // always in the preview
void Leistungsabzeichen(const QDate& von, const QDate& bis);
void Munition(const QDate& von, const QDate& bis);
void PrintFinale(int bewerbId, int turnierklassenId);
void PrintFinaleAlt(int bewerbId);

// --- The shot picture (printhelper_schussbild.cpp) ---
// A band named "RLBandSCHUSSBILD" carries the drawing elements, found by name:
// rings "RLDrawRingR1".."RLDrawRingR60", shot markers "RLShape1".."RLShape60",
// best-shot markers "RLDrawB1".."RLDrawB6", cross lines "RLHLINE1".."RLHLINE6"
// and "RLVLINE1".."RLVLINE6". Per record the band's hook calls InitSchussBild
// and then SchussBild or SchussBildSerie, which hide, size, place and show
// them. The single target is drawn around (351, 212.5); the six-cell layout
// of the target type "LG" puts shots 10c-9..10c into cell c. Rounding is
// half to even, truncation towards zero; every position and size is
// multiplied by DPI_FAKTOR.

// Report units of a machine position (the single target, and the cell of shot schussNr).
void GetXY(int x1, int y1, double faktor, int& x, int& y);
void GetXY_LG(int x1, int y1, double faktor, int schussNr, int& x, int& y);
void GetLB(int width, int height, double faktor, int& x, int& y);
// Rotates the point by angle degrees when band > 1 and the angle is not 0.
void TransformXY(int& x, int& y, double angle, int band);
bool LP_Element_Sichtbar(int x, int y, int maximal);
bool LG_Element_Sichtbar(int x, int y, int schussNr, int maximal);

// Adds the picture band with all its elements hidden (for report forms).
report::Band& AddSchussBildBand(report::Report& report, report::BandType type, double height);
void InitSchussBild(report::Report& report);
// How a picture is scaled and turned: with skalieren the rings, marks and
// positions grow by faktor / 2; winkel turns band targets.
struct SchussBildMassstab {
    bool skalieren = false;
    int faktor = 2;
    int winkel = 90;
};
// Zelvo's settings for the target's short name (rifle "LG" or the pistol
// scale); the defaults above without the settings object.
SchussBildMassstab ZelvoSchussBildMassstab(const QString& kurzbez);
// Draws shots 1..anzahl of the buffer at the given scale and angle.
void SchussBild(report::Report& report, const SchussArray& buffer, int anzahl, int band, int maximal,
                int differenz, int maxRinge, double faktor, double faktorDisag, const QString& kurzbez,
                const SchussBildMassstab& massstab);
// The same at Zelvo's settings, read once per picture.
void SchussBild(report::Report& report, const SchussArray& buffer, int anzahl, int band, int maximal,
                int differenz, int maxRinge, double faktor, double faktorDisag, const QString& kurzbez);
// One series held at positions 1..anzahl, as markers 10(serie-1)+n; with
// "LG" into cell serie.
void SchussBildSerie(report::Report& report, const SchussArray& buffer, int anzahl, int band, int maximal,
                     int differenz, int maxRinge, double faktor, double faktorDisag, const QString& kurzbez,
                     int serie);

// --- The honour-target list (printhelper_ehren.cpp) ---
// Ranks every participant with honour shots of the honour target into
// EHRENAUS (and, for a festival, EHRENERGEBNIS) as one unit: any failure
// rolls all of it back and goes on to the caller.
void EhrenscheibenBerechnen(int bewerbId, int ehrenbewerbId, QProgressBar* progress = nullptr,
                            QStatusBar* status = nullptr);
// The list of the last evaluation, its report and CSV copy "EHRENSCHEIBEN-<id>.CSV".
StandardList BuildEhrenscheibenListe(int bewerbId, int ehrenbewerbId);
// Evaluates, then previews or prints by VORSCHAU and leaves the CSV copy.
void EhrenscheibenAuswertung(int bewerbId, int ehrenbewerbId, QProgressBar* progress = nullptr,
                             QStatusBar* status = nullptr);
// The participant's best Teilers on the honour target, "#,##0.0"; the sum
// only for evaluation type 2. All empty when the honour target does not exist.
void GetEhrenscheibenWerte(QString& teiler1, QString& teiler2, QString& summe, QString& titel, int bewerbId,
                           int ehrenbewerbId, int teilnehmerId);
