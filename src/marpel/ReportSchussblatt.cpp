/*
 * Builds the fixed layout of the sheet as bands stacked in a report and binds its data fields by
 * name to the series data set. The constructor places every element once and keeps plain pointers
 * to those that the main window later fills, recolours or hides; the elements themselves belong to
 * the report. Text that comes straight from the row is a field, while text worked out by the
 * caller is an empty label waiting for it. The footer is filled by hooks at print time.
 */
#include "marpel/ReportSchussblatt.h"

#include "core/printing/DatasetRowSource.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/NumberFormat.h"
#include "marpel/config.h"
#include "report/Report.h"

namespace marpel {

TfrmReportSchussblatt::TfrmReportSchussblatt(data::Dataset& serien, QObject* owner)
    : QObject(owner), report_(std::make_unique<report::Report>(QStringLiteral("Schussblatt"))) {
    setObjectName(QStringLiteral("frmReportSchussblatt"));
    report::Report& r = *report_;
    // The margins are set before bodyWidth is read, since every right-aligned position and line
    // length below is derived from w.
    r.setMargins({15, 10, 10, 10});
    const double w = r.bodyWidth();

    RLBand1 = &r.addBand(report::BandType::Title, 20, QStringLiteral("RLBand1"));

    RLBand2 = &r.addBand(report::BandType::Detail, 165, QStringLiteral("RLBand2"));
    RLDBTextDRUCKTITEL = &RLBand2->addField({0, 0, w - 165, 26}, QStringLiteral("DRUCKTITEL"));
    RLDBTextDRUCKTITEL->setName(QStringLiteral("RLDBTextDRUCKTITEL"));
    RLDBTextDRUCKTITEL->setBold(true);
    RLDBTextDRUCKTITEL->setFontSize(16);
    RLLabelNAME = &RLBand2->addLabel({0, 50, w - 165, 22}, {});
    RLLabelNAME->setName(QStringLiteral("RLLabelNAME"));
    RLLabelNAME->setBold(true);
    RLLabelNAME->setFontSize(13);
    RLBand2->addLabel({0, 80, 60, 18}, QStringLiteral("Verein"));
    RLDBTextVEREIN = &RLBand2->addField({60, 80, w - 225, 18}, QStringLiteral("VEREIN"));
    RLDBTextVEREIN->setName(QStringLiteral("RLDBTextVEREIN"));
    RLImageLOGO = &RLBand2->addImage({w - 155, 0, 155, 155});
    RLImageLOGO->setName(QStringLiteral("RLImageLOGO"));

    // Ring columns are 44 wide from x 40, so column 1 starts at 40 and column 10 ends at 480. Rows
    // are 20 high from y 24, so row 6 starts at 124. Changing one of these moves the sums, totals
    // and counts with it.
    const double cell = 44, rowH = 20, left = 40, top = 24;
    RLBand3 = &r.addBand(report::BandType::Detail, 230, QStringLiteral("RLBand3"));
    report::Band& b3 = *RLBand3;
    b3.addLine({0, 0, w, 2}).setLineWidth(2);
    for (int c = 1; c <= 10; ++c)
        b3.addLabel({left + (c - 1) * cell, 4, cell, 18}, QString::number(c)).setAlignment(Qt::AlignCenter);
    // Eight units right of the grid: 40 + 440 + 8 = 488.
    const double sumLeft = left + 10 * cell + 8;
    for (int row = 1; row <= 6; ++row) {
        const double y = top + (row - 1) * rowH;
        auto& head = b3.addLabel({0, y, left - 4, rowH}, QString::number(row));
        // Only the headings of rows 5 and 6 are kept, because the caller hides them for short
        // series.
        if (row == 5) RLLabelZEILE5 = &head;
        if (row == 6) RLLabelZEILE6 = &head;
        head.setName(QStringLiteral("RLLabelZEILE%1").arg(row));
        for (int c = 1; c <= 10; ++c) {
            // Shots are numbered from 1 row by row: row 5, column 1 is 41 and row 6, column 10 is
            // 60. Slot 0 of RLLabelR stays null, so loops over the array must start at 1.
            const int n = (row - 1) * 10 + c;
            auto& ring = b3.addLabel({left + (c - 1) * cell, y, cell, rowH}, {});
            ring.setName(QStringLiteral("RLLabelR%1").arg(n));
            ring.setAlignment(Qt::AlignCenter);
            ring.setBorders(report::TextElement::AllBorders, 0.5);
            RLLabelR[size_t(n)] = &ring;
        }
        auto& summe = b3.addField({sumLeft, y, 50, rowH}, QStringLiteral("SUMME%1").arg(row));
        summe.setName(QStringLiteral("RLDBTextSUMME%1").arg(row));
        summe.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        RLDBTextSUMME[size_t(row)] = &summe;
    }
    // Adds a bold total to the right of the row sums, at the height of the row it closes, and
    // returns its pointer for the member.
    auto total = [&](const char* field, double y) {
        auto& t = b3.addField({sumLeft + 56, y, 60, rowH}, QString::fromLatin1(field));
        t.setName(QStringLiteral("RLDBText") + QString::fromLatin1(field));
        t.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t.setBold(true);
        return &t;
    };
    // The offset counts full rows above: 3 puts this total beside row 4 (y 84), 5 puts the next
    // beside row 6 (y 124).
    RLDBTextSUMME40 = total("SUMME40", top + 3 * rowH);
    RLDBTextSUMME60 = total("SUMME60", top + 5 * rowH);

    // Twelve units below the last ring row: 24 + 120 + 12 = 156. The closing line at countsTop +
    // 52 then lies at 208, inside the band's height of 230.
    const double countsTop = top + 6 * rowH + 12;
    double x = 0;
    // Places a caption and its field side by side and moves x on by 74, so the order of the calls
    // is the order on paper. The sixth pair starts at 370.
    auto count = [&](const char* caption, const char* field) {
        auto& c = b3.addLabel({x, countsTop, 40, 18}, QString::fromUtf8(caption));
        auto& v = b3.addField({x + 40, countsTop, 28, 18}, QString::fromLatin1(field));
        v.setName(QStringLiteral("RLDBText") + QString::fromLatin1(field));
        x += 74;
        return std::make_pair(&c, &v);
    };
    count("10er", "ANZ10");
    count("9er", "ANZ9");
    count("8er", "ANZ8");
    count("7er", "ANZ7");
    count("6er", "ANZ6");
    // The pair for IZ is kept because the caller recolours caption and value together.
    const auto iz = count("IZ", "ANZ_IZ");
    RLLabelIZ = iz.first;
    RLLabelIZ->setName(QStringLiteral("RLLabelIZ"));
    RLDBTextANZ_IZ = iz.second;
    RLLabelBESTER_TEILER = &b3.addLabel({0, countsTop + 26, 100, 18}, QStringLiteral("Bester Teiler"));
    RLLabelBESTER_TEILER->setName(QStringLiteral("RLLabelBESTER_TEILER"));
    RLDBTextBESTER_TEILER = &b3.addField({100, countsTop + 26, 60, 18}, QStringLiteral("BESTER_TEILER"));
    RLDBTextBESTER_TEILER->setName(QStringLiteral("RLDBTextBESTER_TEILER"));
    // A null value prints as empty text instead of 0.0.
    RLDBTextBESTER_TEILER->setFormatter([](const QVariant& v) {
        return v.isNull() ? QString() : data::formatNumberMask(v.toDouble(), QStringLiteral("###0.0"));
    });
    b3.addLabel({220, countsTop + 26, 60, 18}, QStringLiteral("Schnitt"));
    RLLabelSCHNITT = &b3.addLabel({280, countsTop + 26, 80, 18}, {});
    RLLabelSCHNITT->setName(QStringLiteral("RLLabelSCHNITT"));
    b3.addLine({0, countsTop + 52, w, 2}).setLineWidth(2);
    // Has to follow the creation of all sums and both totals, as it goes through their pointers.
    setSummenMaske(false);

    // The picture below the results; it grows with its content.
    RLBandSCHUSSBILD = &AddSchussBildBand(r, report::BandType::Detail, 450);
    RLBandSCHUSSBILD->setAutoHeight(true);

    RLBand4 = &r.addBand(report::BandType::PageFooter, 20, QStringLiteral("RLBand4"));
    RLLabelVEREIN = &RLBand4->addLabel({0, 0, w - 210, 18}, {});
    RLLabelVEREIN->setName(QStringLiteral("RLLabelVEREIN"));
    // Both the band's and the label's own hook put the club of the settings there.
    RLBand4->setBeforePrint([this](report::Band&, bool&) { RLLabelVEREIN->setText(cfg_rec.verein); });
    RLLabelVEREIN->setBeforePrint(
        [this](report::Element&, bool&) { RLLabelVEREIN->setText(cfg_rec.verein); });
    RLBand4->addSystemText({w - 200, 0, 200, 18}, QStringLiteral("{date} {time}"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    r.setRowSource(std::make_unique<DatasetRowSource>(serien));
}

// Defined here because the header only declares Report, and the unique_ptr needs the full type to
// delete it.
TfrmReportSchussblatt::~TfrmReportSchussblatt() = default;

// May be called again at any time before the layout; each call replaces the formatters of all
// eight sum fields.
void TfrmReportSchussblatt::setSummenMaske(bool zehntel) {
    const QString mask = zehntel ? QStringLiteral("##0.0") : QStringLiteral("##0");
    // The mask is captured by value because the formatters are run long after this call has
    // returned. Null sums print as empty text.
    auto format = [mask](const QVariant& v) {
        return v.isNull() ? QString() : data::formatNumberMask(v.toDouble(), mask);
    };
    for (int k = 1; k <= 6; ++k)
        RLDBTextSUMME[size_t(k)]->setFormatter(format);
    RLDBTextSUMME40->setFormatter(format);
    RLDBTextSUMME60->setFormatter(format);
}

} // namespace marpel
