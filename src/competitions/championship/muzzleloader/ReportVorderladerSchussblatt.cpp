/*
 * Lays out the score sheet once, in the constructor, as a header, a shots band, a counts band and
 * a page footer. Its texts arrive by three routes: the caller sets the public labels, callbacks
 * fill others just before printing from the data module's current rows, and fields take their
 * values from the DURCHGANG row source. The caller must therefore have the right competition,
 * participant, club and class rows current before it runs the report.
 */
#include "competitions/championship/muzzleloader/ReportVorderladerSchussblatt.h"

#include "core/printing/DatasetRowSource.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Field.h"
#include "report/Report.h"

#include <QFont>

namespace {

// The text of a field of a data-module dataset's current row; "" when it has none.
QString current(data::Dataset& ds, const char* field) {
    // A closed or empty dataset has no current row to read, so it is tested before the field is
    // touched.
    if (!ds.Active() || ds.IsEmpty()) return {};
    return ds.FieldByName(QString::fromLatin1(field)).AsString();
}

// As current(), but the value is written as a date.
QString datum(data::Dataset& ds, const char* field) {
    if (!ds.Active() || ds.IsEmpty()) return {};
    return data::dateText(ds.FieldByName(QString::fromLatin1(field)).Value());
}

} // namespace

TfrmReportVorderladerSchussblatt::TfrmReportVorderladerSchussblatt(QObject* owner)
    : QObject(owner), report_(std::make_unique<report::Report>(QStringLiteral("Schussblatt"))) {
    setObjectName(QStringLiteral("frmReportVorderladerSchussblatt"));
    report::Report& r = *report_;
    r.setMargins({15, 10, 10, 10});
    r.setDefaultFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    r.setHtmlExport(true);
    // Right-hand positions are measured from this width, so it is read after the margins are set.
    const double w = r.bodyWidth();

    // Header: competition, dates, logo, participant, club, team, targets, class.
    report::Band& head = r.addBand(report::BandType::Title, 170, QStringLiteral("RLBandKOPF"));
    // The texts at the left stop at w - 160 and the logo starts at w - 150, which leaves a gap of
    // 10 between them.
    auto& bewerb = head.addLabel({0, 0, w - 160, 24}, {});
    bewerb.setName(QStringLiteral("RLDBTextBEZEICHNUNG"));
    bewerb.setBold(true);
    bewerb.setFontSize(14);
    auto& tage = head.addLabel({0, 26, w - 160, 18}, {});
    tage.setName(QStringLiteral("RLLabelDATUM"));
    RLImageLOGO = &head.addImage({w - 150, 0, 150, 70});
    RLImageLOGO->setName(QStringLiteral("RLImageLOGO"));
    RLLabelNAME = &head.addLabel({0, 54, w - 160, 22}, {});
    RLLabelNAME->setName(QStringLiteral("RLLabelNAME"));
    RLLabelNAME->setBold(true);
    RLLabelNAME->setFontSize(12);
    auto caption = [&](double left, double top, const char* text) {
        head.addLabel({left, top, 120, 18}, QString::fromUtf8(text));
    };
    // Hands back the label itself, not a copy, so that the members and the callback below can
    // change its text later.
    auto value = [&](double left, double top, double width, const char* name) -> report::Label& {
        auto& l = head.addLabel({left, top, width, 18}, {});
        l.setName(QString::fromLatin1(name));
        return l;
    };
    // Captions are 120 wide and values follow them. A left value of width col2 - 130 ends at 120 +
    // col2 - 130 = col2 - 10, just short of the right column.
    const double col2 = w / 2;
    caption(0, 86, "Verein");
    RLDBTextVEREIN = &value(120, 86, col2 - 130, "RLDBTextVEREIN");
    caption(col2, 86, "Schützen Nr.");
    auto& nummer = value(col2 + 120, 86, w - col2 - 120, "RLDBTextSCHUETZEN_NR");
    caption(0, 108, "Mannschaft");
    RLLabelMANNSCHAFT = &value(120, 108, col2 - 130, "RLLabelMANNSCHAFT");
    caption(col2, 108, "Scheiben Nr.");
    RLLabelSCHEIBEN = &value(col2 + 120, 108, w - col2 - 120, "RLLabelSCHEIBEN");
    caption(0, 130, "Klasse");
    auto& klasse = value(120, 130, w - 120, "RLDBTextKLASSE");
    klasse.setBold(true);
    head.addLine({0, 160, w, 2}).setLineWidth(2);
    // The captured names refer to labels held by the header band, not to locals of the
    // constructor, so they are still valid when the report prints. Reading here instead of at
    // construction lets the caller move the datasets after creating the sheet.
    r.setBeforePrint([this, &bewerb, &tage, &nummer, &klasse](report::Report&) {
        if (!DM1) return;
        bewerb.setText(current(DM1->TBewerb, "BEZEICHNUNG"));
        // Without a competition row both dates are empty and the line prints as " - ".
        tage.setText(datum(DM1->TBewerb, "DATUM_VON") + QStringLiteral(" - ") + datum(DM1->TBewerb, "DATUM_BIS"));
        nummer.setText(current(DM1->TTeilnehmer, "SCHUETZEN_NR"));
        RLDBTextVEREIN->setText(current(DM1->TVereine, "BEZEICHNUNG"));
        klasse.setText(current(DM1->TTurnierklassen, "BEZEICHNUNG"));
    });

    // Shots: ten rings, the "Ablage" and the total.
    const double cell = 44, h = 24;
    report::Band& shots = r.addBand(report::BandType::Detail, 2 * h + 16, QStringLiteral("RLBandSCHUESSE"));
    auto boxed = [&](report::TextElement& e) {
        e.setAlignment(Qt::AlignCenter);
        e.setBorders(report::TextElement::AllBorders, 0.5);
    };
    for (int n = 1; n <= 10; ++n) {
        boxed(shots.addLabel({(n - 1) * cell, 0, cell, h}, QString::number(n)));
        // The rings are labels and not bound fields, because their text is formatted in the band's
        // callback.
        auto& ring = shots.addLabel({(n - 1) * cell, h, cell, h}, {});
        ring.setName(QStringLiteral("RLLabelR%1").arg(n));
        boxed(ring);
        RLLabelR[size_t(n)] = &ring;
    }
    const double ablage = 10 * cell + 12;
    boxed(shots.addLabel({ablage, 0, 80, h}, QStringLiteral("Ablage")));
    auto& t1 = shots.addField({ablage, h, 80, h}, QStringLiteral("T1"));
    t1.setName(QStringLiteral("RLDBTextT1"));
    boxed(t1);
    const double summe = ablage + 92;
    boxed(shots.addLabel({summe, 0, 80, h}, QStringLiteral("Summe")));
    auto& s40 = shots.addField({summe, h, 80, h}, QStringLiteral("SUMME40"));
    s40.setName(QStringLiteral("RLDBTextSUMME40"));
    s40.setBold(true);
    boxed(s40);
    // The rings as whole rings, cut; the total by the class's tenths mask.
    shots.setBeforePrint([this, &r, &s40](report::Band&, bool&) {
        data::Dataset& k = DM1->TTurnierklassen;
        // Without a current class the total is formatted as one without tenths. The order of the
        // tests matters: the field is read last.
        const bool zehntel = k.Active() && !k.IsEmpty() && k.FieldByName(QStringLiteral("ZEHNTEL")).AsBoolean();
        SetFormatMask(s40, zehntel);
        for (int n = 1; n <= 10; ++n)
            FormatRingLabel(*RLLabelR[size_t(n)], r.value(QStringLiteral("R%1").arg(n)).toDouble(), false);
    });

    // Counts: tens to sixes and the inner tens, fives to ones, the average.
    report::Band& counts = r.addBand(report::BandType::Detail, 3 * 22 + 14, QStringLiteral("RLBandANZAHL"));
    const double slot = 100;
    // Puts one count into slot index, 100 wide per slot, with the value 44 to the right of its
    // caption. count(2, 22, "3er", "ANZ3") prints the caption at 200 and the value at 244, named
    // RLDBTextANZ3.
    auto count = [&](int index, double top, const char* captionText, const char* field) {
        const double x = index * slot;
        if (captionText) counts.addLabel({x, top, 44, 18}, QString::fromLatin1(captionText));
        auto& v = counts.addField({x + 44, top, 30, 18}, QString::fromLatin1(field));
        v.setName(QStringLiteral("RLDBText") + QString::fromLatin1(field));
        v.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    // Both tables are walked with one index, so each count stands above the one five rings lower:
    // 10 above 5, 6 above 1.
    const char* upper[][2] = {{"10er", "ANZ10"}, {"9er", "ANZ9"}, {"8er", "ANZ8"}, {"7er", "ANZ7"}, {"6er", "ANZ6"}};
    const char* lower[][2] = {{"5er", "ANZ5"}, {"4er", "ANZ4"}, {"3er", "ANZ3"}, {"2er", "ANZ2"}, {"1er", "ANZ1"}};
    for (int i = 0; i < 5; ++i) {
        count(i, 0, upper[i][0], upper[i][1]);
        count(i, 22, lower[i][0], lower[i][1]);
    }
    // The inner tens follow in the sixth slot without a caption; the null pointer leaves that
    // space blank.
    count(5, 0, nullptr, "ANZ_IZ");
    counts.addLabel({0, 48, 80, 18}, QStringLiteral("Schnitt"));
    // The average is no field of the row, so this label stays empty unless the caller sets it.
    RLLabelSCHNITT = &counts.addLabel({80, 48, 100, 18}, {});
    RLLabelSCHNITT->setName(QStringLiteral("RLLabelSCHNITT"));
    RLLabelSCHNITT->setBold(true);
    counts.addLine({0, 72, w, 2}).setLineWidth(2);

    // Footer: the page number in the middle, the print date at the right.
    report::Band& foot = r.addBand(report::BandType::PageFooter, 20, QStringLiteral("RLBandFUSS"));
    foot.addSystemText({w / 2 - 50, 0, 100, 18}, QStringLiteral("{page}")).setAlignment(Qt::AlignCenter);
    foot.addSystemText({w - 200, 0, 200, 18}, QStringLiteral("{date}"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Feeds the bound fields and the r.value() reads of the rings. Without a data module the sheet
    // is still laid out, but has no rows.
    if (DM1) r.setRowSource(std::make_unique<DatasetRowSource>(DM1->TDurchgang));
}

// Defined here because the header only forward-declares report::Report, and unique_ptr needs the
// complete type to delete it.
TfrmReportVorderladerSchussblatt::~TfrmReportVorderladerSchussblatt() = default;
