#pragma once
// The Teiler sheet of one participant on one honour target: his club,
// number and name, the target's name, his best two Teilers in the target's
// order (their sum for the scoring "1. + 2. in Summe") and every single
// Teiler. Printed or previewed by VORSCHAU, then left as
// "TEILERSCHUSSBLATT.CSV" when the export folder exists.
#include "report/Report.h"

#include <memory>

class DatasetRowSource;
namespace data {
class Dataset;
}
namespace report {
class Label;
}

class TfrmReportTeilerSchussblatt {
public:
    // Built for the open competition (DM1->TBewerb) and laid out on demand.
    TfrmReportTeilerSchussblatt(int bewerbId, int ehrenbewerbId, int teilnehmerId);
    ~TfrmReportTeilerSchussblatt();

    report::Report& RLReport() { return *report_; }
    data::Dataset& QTeiler() { return *teiler_; }
    // Preview or print, then the CSV copy.
    void Drucken();

    report::Label* RLLabelTITEL; // the honour target's name
    report::Label* RLLabelVEREIN;
    report::Label* RLLabelSCHUETZEN_NR;
    report::Label* RLLabelNAME;
    report::Label* RLLabelT1;
    report::Label* RLLabelT2;
    report::Label* RLLabelGLEICH;
    report::Label* RLLabelSUMME;

private:
    std::unique_ptr<data::Dataset> teiler_;
    std::unique_ptr<DatasetRowSource> source_;
    std::unique_ptr<report::Report> report_;
};

// Prints the sheet (the capture dialog's "&Drucken").
void Teilerschussblatt(int bewerbId, int ehrenbewerbId, int teilnehmerId);
