#pragma once
// The report form of the pistol round lists: one form for the four layouts
// (FP, SGKP, SP/ZF/OSP, STD), filled from outside with the list query on
// GESAMT. The head carries the competition, the logo, the event and the
// round; one group per class key prints the class name and the column heads;
// a 0 or empty number prints nothing. After printing the form logs itself
// under its caption "Gesamtauswertung".
#include "competitions/pistol/PistolenRundenliste.h"
#include "core/printing/DatasetRowSource.h"
#include "report/Report.h"

#include <array>
#include <memory>

namespace data {
class Dataset;
}

namespace pistol {

class TfrmReportPistolenRunde {
public:
    explicit TfrmReportPistolenRunde(Layout layout);
    // The head for the competition; its name goes into the report log.
    void Setup(data::Dataset& bewerb);
    // The list query for the competition, read back from GESAMT.
    void Open(int bewerbId);
    // SP, ZF, OSP: the heads of the discipline ("ZF", "SP" or any other for OSP).
    void SetzeKoepfe(const QString& art);

    Layout layout;
    report::Report RLReport;
    std::unique_ptr<data::Dataset> QGesamt;
    std::unique_ptr<DatasetRowSource> dsGesamt;
    report::ImageElement* RLImageLOGO = nullptr;
    report::Label* RLLabelPISTOLENBEWERB = nullptr;
    report::Label* RLLabelRUNDE = nullptr;
    // SP/ZF/OSP heads "1" to "7" (RLLabelS1..S7) and "8" (RLLabel4).
    std::array<report::Label*, 8> RLLabelS{};
    report::Label* RLLabel4 = nullptr;

private:
    void build();
};

// "Runde 1 01.03.2024 - 02.03.2024": the round's name and dates.
QString RundenText(int bewerbId, int unterbewerbId);

} // namespace pistol
