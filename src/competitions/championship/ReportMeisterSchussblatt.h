#pragma once
// The score sheet of one championship result, printed from the result
// dialog. Its records come from the data module's DURCHGANG table, which the
// dialog filters to the one row; the captions that depend on more than that
// row (name with birth year, team, targets, average) and the visibility of
// rows 5 and 6 are set by the dialog before it runs the sheet. The header
// reads the competition, club, participant and class from the data module's
// current rows when the sheet is laid out; below the counts three blocks show
// the participant's Teilers on the honour targets 1, 2 and 3. The preview can
// save the sheet as PDF and as HTML.
#include <QObject>

#include <array>
#include <memory>
#include <vector>

namespace report {
class Band;
class FieldText;
class ImageElement;
class Label;
class Report;
class TextElement;
} // namespace report

class TfrmReportMeisterSchussblatt : public QObject {
    Q_OBJECT
public:
    explicit TfrmReportMeisterSchussblatt(QObject* owner = nullptr);
    ~TfrmReportMeisterSchussblatt() override;

    report::Report& RLReport() { return *report_; }

    // Set by the caller.
    report::Label* RLLabelNAME = nullptr;
    report::Label* RLLabelMANNSCHAFT = nullptr;
    report::Label* RLLabelSCHEIBE = nullptr;
    report::Label* RLLabelSCHNITT = nullptr;
    report::Label* RLLabelIZ = nullptr;       // inner-ten caption
    report::FieldText* RLDBTextIZ = nullptr;  // inner-ten value
    report::Label* RLLabelVEREIN = nullptr;   // club value
    report::FieldText* RLDBTextSCHLECKER = nullptr;
    report::FieldText* RLDBTextSUMME60 = nullptr;
    report::ImageElement* RLImageLOGO = nullptr;
    // Row heads, ring cells and series sums of rows 5 and 6.
    void setZeilen56Sichtbar(bool visible);
    bool Zeilen56Sichtbar() const;
    // The band of the shot picture (its elements hidden until the caller draws).
    report::Band* RLBandSCHUSSBILD = nullptr;

    // One honour target's block: its title above, the first and second Teiler,
    // "=" and their sum beside them. Filled when the sheet is laid out.
    struct EhrenBlock {
        report::Label* titel = nullptr;
        report::Label* teiler1 = nullptr;
        report::Label* teiler2 = nullptr;
        report::Label* gleich = nullptr;
        report::Label* summe = nullptr;
    };
    // Honour targets 1, 2 and 3, left to right.
    std::array<EhrenBlock, 3> Ehrenbloecke{};
    // The blocks of a participant's honour targets 1 to 3 (GetEhrenscheibenWerte);
    // a block without a sum shows no "=". Other score sheets fill theirs with it too.
    static void FillEhrenbloecke(const std::array<EhrenBlock, 3>& bloecke, int bewerbId, int teilnehmerId);

private:
    std::unique_ptr<report::Report> report_;
    std::array<report::TextElement*, 2> rowHeads56_{};
    std::array<report::TextElement*, 22> cells56_{}; // rings 41..60, SUMME5, SUMME6
    std::array<report::Label*, 61> rings_{};         // 1..60
    std::vector<report::FieldText*> sums_;
};
