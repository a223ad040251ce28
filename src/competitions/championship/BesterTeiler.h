#pragma once
// The best-Teiler list of a championship: every participant of a class that
// takes part (TEILERWERTUNG "T") with a best Teiler below 9999.9, ranked by
// his best, then his second best Teiler, then their sum, into EHRENAUS. One
// unit of work: any failure rolls EHRENAUS back and goes on to the caller.
#include "core/printing/DatasetRowSource.h"
#include "report/Report.h"

#include <QVariantMap>

#include <memory>

class QProgressBar;
class QStatusBar;

namespace championship {

// Fills and ranks EHRENAUS for the current competition.
void SchleckerwertungBerechnen(QProgressBar* progress = nullptr, QStatusBar* status = nullptr);
// The same from the caller's candidates: a query for :B (the competition),
// :KEIN (no Teiler, 9999.9) and params giving bewerb_id, teilnehmer_id,
// name, verein, schlecker, kurzbez (target type) and schlecker2; of several
// rows of one participant the first counts. The status bar shows the steps.
void SchleckerwertungBerechnen(const QString& quelle, const QVariantMap& params, QProgressBar* progress,
                               QStatusBar* status);
// The championship's candidates: every result with a Teiler of a class in the list.
QString SchleckerQuelleSQL();

// "Bester Teiler"; the league fills and prints it too.
class TfrmReportBesterTeiler {
public:
    TfrmReportBesterTeiler();
    static QString QueryText();
    void Setup(data::Dataset& bewerb);
    void Open(const QString& sql = QueryText());
    std::unique_ptr<data::Dataset> QEhrenaus;
    std::unique_ptr<DatasetRowSource> source;
    report::Report RLReport;
    report::ImageElement* RLImageLOGO = nullptr;
    // The round of a league list under the title; empty for the championship.
    report::Label* RLLabelRUNDE = nullptr;
};

// Evaluates, previews or prints by VORSCHAU, CSV "TEILERWERTUNG.CSV".
void Schleckerwertung(QProgressBar* progress = nullptr, QStatusBar* status = nullptr);

} // namespace championship
