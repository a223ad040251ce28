#pragma once
// The shot sheet of one pistol result, printed from the result dialog. Its
// record is the data module's DURCHGANG3 row, which the dialog filters to
// the participant, event and round; Fuellen sets the texts that need more
// than that row before the sheet runs. Rings print as whole rings, totals
// with "##0"; rows 5 and 6 and the 60-shot total only for a class of 60
// shots. The sheet is not stored in the report log and has no CSV copy.
#include <QObject>

#include <array>
#include <memory>

namespace report {
class ImageElement;
class Label;
class Report;
class TextElement;
} // namespace report

class TfrmReportPistolenSchussblatt : public QObject {
    Q_OBJECT
public:
    explicit TfrmReportPistolenSchussblatt(QObject* owner = nullptr);
    ~TfrmReportPistolenSchussblatt() override;

    report::Report& RLReport() { return *report_; }

    // The head, the honour lines and the visibility of rows 5 and 6 for the
    // participant's result in the event and round; schuss: his class's shots.
    void Fuellen(int bewerbId, int pistolenbewerbId, int unterbewerbId, int teilnehmerId,
                 const QString& bewerb, int schuss);

    report::Label* RLLabelBEWERB = nullptr; // competition name
    report::Label* RLLabelDATUM = nullptr;
    report::Label* RLLabelRUNDE = nullptr;
    report::Label* RLLabelPISTOLENBEWERB = nullptr;
    report::Label* RLLabelVEREIN = nullptr;
    report::Label* RLLabelSCHUETZEN_NR = nullptr;
    report::Label* RLLabelMANNSCHAFT = nullptr;
    report::Label* RLLabelSCHEIBEN = nullptr;
    report::Label* RLLabelKLASSE = nullptr;
    report::Label* RLLabelNAME = nullptr;
    report::Label* RLLabelSCHNITT = nullptr;
    report::ImageElement* RLImageLOGO = nullptr;
    std::array<report::Label*, 61> RLLabelR{}; // 1..60, as printed
    struct EhrenZeile {
        report::Label* titel;
        report::Label* teiler1;
        report::Label* teiler2;
        report::Label* gleich;
        report::Label* summe;
    };
    std::array<EhrenZeile, 3> Ehrenzeilen{};
    // Rows 5 and 6, their totals and SUMME60 are shown.
    bool Zeilen56Sichtbar() const;

private:
    std::unique_ptr<report::Report> report_;
    std::vector<report::TextElement*> rows56_;
};
