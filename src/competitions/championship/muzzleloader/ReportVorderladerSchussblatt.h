#pragma once
// The score sheet of one muzzle-loader result, printed from the result
// dialog on one page in a fixed-pitch font. Its record is the data module's
// DURCHGANG row, which the dialog filters to the participant; the texts that
// need more than that row (name with birth year, team, targets, average, the
// club's visibility, the logo) are set by the dialog before it runs the
// sheet. The header reads the competition, club, participant and class from
// the data module's current rows when the sheet is laid out; the rings
// print as whole rings, cut (9.8 prints 9). The sheet is not stored in the
// report log and has no CSV copy; its preview saves as PDF and as HTML.
#include <QObject>

#include <array>
#include <memory>

namespace report {
class ImageElement;
class Label;
class Report;
} // namespace report

class TfrmReportVorderladerSchussblatt : public QObject {
    Q_OBJECT
public:
    explicit TfrmReportVorderladerSchussblatt(QObject* owner = nullptr);
    ~TfrmReportVorderladerSchussblatt() override;

    report::Report& RLReport() { return *report_; }

    // Set by the caller.
    report::Label* RLLabelNAME = nullptr;
    report::Label* RLLabelMANNSCHAFT = nullptr;
    report::Label* RLLabelSCHEIBEN = nullptr;
    report::Label* RLLabelSCHNITT = nullptr;
    report::Label* RLDBTextVEREIN = nullptr; // the club's name; hidden when the club is unknown
    report::ImageElement* RLImageLOGO = nullptr;
    // Rings of shots 1 to 10 as printed (0 unused).
    std::array<report::Label*, 11> RLLabelR{};

private:
    std::unique_ptr<report::Report> report_;
};
