#pragma once
// The shot sheets of one round result: the championship's score sheet
// (ReportMeisterSchussblatt.h) on the round's DURCHGANG2 row, which the round
// dialog filters to the one row. Both show the round at an angle in the
// header and caption the honour lines "Rot", "Grün", "Blau".
//
// The league sheet keeps the six rows, the totals and the handicap total.
// The three-position sheet has four rows with SUMME40 as the only total,
// rings as whole numbers, the best Teiler alone and a block with the
// participant's totals per position (Positionssummen).
#include "competitions/championship/ReportMeisterSchussblatt.h"

class TDM1;

class TfrmReportRundenSchussblatt : public TfrmReportMeisterSchussblatt {
    Q_OBJECT
public:
    explicit TfrmReportRundenSchussblatt(QObject* owner = nullptr);
};

// A three-position participant's stored totals (SUMME60) by position: his
// rows of the competition whose round is named "Liegend", "Stehend" or
// "Kniend" (case ignored); a missing position counts 0.
struct Positionssummen {
    double liegend = 0, stehend = 0, kniend = 0;
    double gesamt() const { return liegend + stehend + kniend; }
};
Positionssummen LesePositionssummen(TDM1& dm, int bewerbId, int teilnehmerId);

class TfrmReportDreistellungSchussblatt : public TfrmReportMeisterSchussblatt {
    Q_OBJECT
public:
    explicit TfrmReportDreistellungSchussblatt(QObject* owner = nullptr);

    // The totals, each in the default number format.
    void setPositionen(const Positionssummen& p);

    report::Label* RLLabelLIEGEND = nullptr;
    report::Label* RLLabelSTEHEND = nullptr;
    report::Label* RLLabelKNIEND = nullptr;
    report::Label* RLLabelGESAMT = nullptr;
};
