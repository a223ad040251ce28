#pragma once
// The shot sheet "Schussblatt" of the series row: title, shooter, club and
// logo; the 60 rings in six rows of ten with the series sums, totals, ring
// counts, best Teiler and average; the shot picture; the club of the
// settings in the footer. One A4 portrait page, fed by the series table.
// DruckeSchussblatt (main window) sets what depends on the row and the
// settings before the sheet is laid out.
#include <QObject>

#include <array>
#include <memory>
#include <vector>

namespace data {
class Dataset;
}
namespace report {
class Band;
class FieldText;
class ImageElement;
class Label;
class Report;
class TextElement;
} // namespace report

namespace marpel {

class TfrmReportSchussblatt : public QObject {
    Q_OBJECT
public:
    explicit TfrmReportSchussblatt(data::Dataset& serien, QObject* owner = nullptr);
    ~TfrmReportSchussblatt() override;

    report::Report& RLReport() { return *report_; }

    report::Band* RLBand1 = nullptr;
    report::Band* RLBand2 = nullptr;
    report::Band* RLBand3 = nullptr;
    report::Band* RLBandSCHUSSBILD = nullptr;
    report::Band* RLBand4 = nullptr;
    report::FieldText* RLDBTextDRUCKTITEL = nullptr;
    report::Label* RLLabelNAME = nullptr;
    report::FieldText* RLDBTextVEREIN = nullptr;
    report::ImageElement* RLImageLOGO = nullptr;
    report::Label* RLLabelZEILE5 = nullptr;
    report::Label* RLLabelZEILE6 = nullptr;
    std::array<report::Label*, 61> RLLabelR{};         // 1..60
    std::array<report::FieldText*, 7> RLDBTextSUMME{}; // 1..6
    report::FieldText* RLDBTextSUMME40 = nullptr;
    report::FieldText* RLDBTextSUMME60 = nullptr;
    report::Label* RLLabelIZ = nullptr;
    report::FieldText* RLDBTextANZ_IZ = nullptr;
    report::Label* RLLabelBESTER_TEILER = nullptr;
    report::FieldText* RLDBTextBESTER_TEILER = nullptr;
    report::Label* RLLabelSCHNITT = nullptr;
    // The footer's club (the setting VEREIN).
    report::Label* RLLabelVEREIN = nullptr;

    // The sums with one decimal ("##0.0") or whole ("##0", the design's mask).
    void setSummenMaske(bool zehntel);

private:
    std::unique_ptr<report::Report> report_;
};

} // namespace marpel
