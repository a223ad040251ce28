/*
 * Lays out the filled score sheet of one participant: header, ring grid with sums and counts,
 * honour targets and a band for the shot picture. The constructor builds all elements once and
 * keeps pointers to those that change, while hooks fill them at printing. The header and the
 * honour targets are filled from the data module before the report starts; rings and sums follow
 * when the result band prints, from the row of TDurchgang. That dataset must already be filtered
 * to the wanted result, since the sheet does not select it.
 */
#include "competitions/championship/ReportMeisterSchussblatt.h"

#include "core/printing/DatasetRowSource.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "core/datamodule/global.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/NumberFormat.h"
#include "report/Report.h"

#include <QLocale>


namespace {

// The text of a field of a data-module dataset's current row; "" when it has none.
QString current(data::Dataset& ds, const char* field) {
    // Both checks are needed before a field is read: the table may be closed, or open without a
    // row.
    if (!ds.Active() || ds.IsEmpty()) return {};
    return ds.FieldByName(QString::fromLatin1(field)).AsString();
}

// Without a class row the answer is false, and rings and sums are then formatted without tenths.
bool klasseMitZehntel() {
    data::Dataset& k = DM1->TTurnierklassen;
    return k.Active() && !k.IsEmpty() && k.FieldByName(QStringLiteral("ZEHNTEL")).AsBoolean();
}

// One decimal and no thousands separator; the mark of no Teiler prints as nothing.
QString teilerText(const QVariant& v) {
    // Null is tested first, so the check for the mark works on a real number.
    return v.isNull() || IstKeinTeiler(v.toDouble())
               ? QString()
               : data::formatNumberMask(v.toDouble(), QStringLiteral("###0.0"));
}

} // namespace

// Builds the whole sheet. Elements that later calls change are kept as member pointers; they
// belong to report_ and are valid as long as it exists.
TfrmReportMeisterSchussblatt::TfrmReportMeisterSchussblatt(QObject* owner)
    : QObject(owner), report_(std::make_unique<report::Report>(QStringLiteral("Schussblatt"))) {
    setObjectName(QStringLiteral("frmReportMeisterSchussblatt"));
    report::Report& r = *report_;
    r.setMargins({15, 10, 10, 10});
    r.setHtmlExport(true);
    const double w = r.bodyWidth();

    // Header: competition, participant, club, class, team and targets.
    report::Band& head = r.addBand(report::BandType::Title, 150, QStringLiteral("RLBandKOPF"));
    auto& bewerb = head.addLabel({0, 0, w - 160, 22}, {});
    bewerb.setBold(true);
    bewerb.setFontSize(14);
    auto& datum = head.addLabel({0, 24, w - 160, 18}, {});
    RLImageLOGO = &head.addImage({w - 150, 0, 150, 70});
    RLImageLOGO->setName(QStringLiteral("RLImageLOGO"));
    RLLabelNAME = &head.addLabel({0, 50, w - 160, 22}, {});
    RLLabelNAME->setName(QStringLiteral("RLLabelNAME"));
    RLLabelNAME->setBold(true);
    RLLabelNAME->setFontSize(12);
    auto caption = [&](double top, const char* text) { head.addLabel({0, top, 110, 18}, QString::fromUtf8(text)); };
    caption(78, "Verein");
    RLLabelVEREIN = &head.addLabel({110, 78, 300, 18}, {});
    RLLabelVEREIN->setName(QStringLiteral("RLLabelVEREIN"));
    caption(96, "Schützen Nr.");
    auto& nummer = head.addLabel({110, 96, 120, 18}, {});
    caption(114, "Mannschaft");
    RLLabelMANNSCHAFT = &head.addLabel({110, 114, 300, 18}, {});
    RLLabelMANNSCHAFT->setName(QStringLiteral("RLLabelMANNSCHAFT"));
    caption(132, "Scheiben Nr.");
    RLLabelSCHEIBE = &head.addLabel({110, 132, 200, 18}, {});
    RLLabelSCHEIBE->setName(QStringLiteral("RLLabelSCHEIBE"));
    head.addLabel({420, 96, 60, 18}, QStringLiteral("Klasse"));
    auto& klasse = head.addLabel({480, 96, w - 480, 18}, {});
    klasse.setBold(true);
    // The labels are captured by reference although the constructor ends before the hook runs. The
    // captured names are themselves references, so they lead to the labels held by the report and
    // not to locals.
    r.setBeforePrint([this, &bewerb, &datum, &nummer, &klasse](report::Report&) {
        // Without a data module the hook leaves the header and the honour targets empty.
        if (!DM1) return;
        bewerb.setText(current(DM1->TBewerb, "BEZEICHNUNG"));
        data::Dataset& b = DM1->TBewerb;
        const bool mitDatum = b.Active() && !b.IsEmpty();
        datum.setText(mitDatum ? b.FieldByName(QStringLiteral("DATUM_VON")).AsDate().toString("dd.MM.yyyy") +
                                     QStringLiteral(" - ") +
                                     b.FieldByName(QStringLiteral("DATUM_BIS")).AsDate().toString("dd.MM.yyyy")
                               : QString());
        nummer.setText(current(DM1->TTeilnehmer, "SCHUETZEN_NR"));
        RLLabelVEREIN->setText(current(DM1->TVereine, "BEZEICHNUNG"));
        klasse.setText(current(DM1->TTurnierklassen, "BEZEICHNUNG"));

        // The participant's honour targets; a block without a sum shows no "=".
        data::Dataset& d = DM1->TDurchgang;
        // Both ids come from the result row and not from TTeilnehmer. Without such a row they are
        // 0, which makes FillEhrenbloecke empty the blocks.
        const bool mitErgebnis = d.Active() && !d.IsEmpty();
        const int bewerbId = mitErgebnis ? d.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger() : 0;
        const int teilnehmerId = mitErgebnis ? d.FieldByName(QStringLiteral("TEILNEHMER_ID")).AsInteger() : 0;
        FillEhrenbloecke(Ehrenbloecke, mitErgebnis ? bewerbId : 0, mitErgebnis ? teilnehmerId : 0);
    });

    // Result: six rows of ten rings with their series sums, totals, counts.
    const double cell = 44, rowH = 20, left = 40, top = 24;
    // The parts stack up inside the 256: the rows end at 144, the counts start at 154, the honour
    // targets at 200, and the closing line lies at 250. A part that grows needs a taller band.
    report::Band& result = r.addBand(report::BandType::Detail, 256, QStringLiteral("RLBandERGEBNIS"));
    result.addLine({0, 0, w, 2}).setLineWidth(2);
    for (int c = 1; c <= 10; ++c)
        result.addLabel({left + (c - 1) * cell, 4, cell, 18}, QString::number(c)).setAlignment(Qt::AlignCenter);
    const double sumLeft = left + 10 * cell + 8;
    for (int row = 1; row <= 6; ++row) {
        const double y = top + (row - 1) * rowH;
        auto& head = result.addLabel({0, y, left - 4, rowH}, QString::number(row));
        for (int c = 1; c <= 10; ++c) {
            // Numbers the rings across the rows: row 3, column 4 is ring 24.
            const int n = (row - 1) * 10 + c;
            auto& ring = result.addLabel({left + (c - 1) * cell, y, cell, rowH}, {});
            ring.setName(QStringLiteral("RLLabelR%1").arg(n));
            ring.setAlignment(Qt::AlignCenter);
            ring.setBorders(report::TextElement::AllBorders, 0.5);
            // Indexed by the ring number from 1 to 60, so slot 0 is not filled here and must not
            // be dereferenced.
            rings_[size_t(n)] = &ring;
            // Rings 41 to 60 go to the slots 0 to 19 of cells56_; the sums of rows 5 and 6 follow
            // in 20 and 21. The array is needed to show or hide both rows as one.
            if (row >= 5) cells56_[size_t(n - 41)] = &ring;
        }
        auto& summe = result.addField({sumLeft, y, 50, rowH}, QStringLiteral("SUMME%1").arg(row));
        summe.setName(QStringLiteral("RLDBTextSUMME%1").arg(row));
        summe.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Fields collected in sums_ get their number mask when the band prints. One that is not
        // added here would not follow the tenths setting of the class.
        sums_.push_back(&summe);
        if (row >= 5) {
            rowHeads56_[size_t(row - 5)] = &head;
            cells56_[size_t(20 + row - 5)] = &summe;
        }
    }
    // Places a total beside a row: SUMME40 at 84 next to row 4, SUMME60 at 124 next to row 6. It
    // also enters it in sums_ and names it after its field.
    auto total = [&](const char* field, double y) {
        auto& t = result.addField({sumLeft + 56, y, 60, rowH}, QString::fromLatin1(field));
        t.setName(QStringLiteral("RLDBText") + QString::fromLatin1(field));
        t.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t.setBold(true);
        sums_.push_back(&t);
        return &t;
    };
    total("SUMME40", top + 3 * rowH);
    RLDBTextSUMME60 = total("SUMME60", top + 5 * rowH);
    // The handicapped total only where a handicap changed the sum.
    auto& zuschlagCaption = result.addLabel({sumLeft + 122, top + 4 * rowH, 70, rowH}, QStringLiteral("Zuschlag"));
    zuschlagCaption.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto& zuschlag = result.addField({sumLeft + 122, top + 5 * rowH, 70, rowH}, QStringLiteral("SUMME_ZUSCHLAG"));
    zuschlag.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    zuschlag.setName(QStringLiteral("RLDBTextSUMME_ZUSCHLAG"));
    sums_.push_back(&zuschlag);
    // Compares the values of the current row: 575 against 570 shows the handicapped total, 570
    // against 570 hides it.
    auto differs = [&r] {
        return r.value(QStringLiteral("SUMME_ZUSCHLAG")).toDouble() != r.value(QStringLiteral("SUMME60")).toDouble();
    };
    // Caption and value use the same test and so appear together. The "print &&" keeps an element
    // hidden that was already suppressed.
    zuschlagCaption.setBeforePrint([differs](report::Element&, bool& print) { print = print && differs(); });
    zuschlag.setBeforePrint([differs](report::Element&, bool& print) { print = print && differs(); });

    const double countsTop = top + 6 * rowH + 10;
    double x = 0;
    // Sets caption and value side by side and moves x on by 44 + valueWidth + 6. With a width of
    // 24 that is 74 a pair, so the sixth pair, IZ, starts at 370. Caption and field are returned
    // so that the caller can keep them.
    auto count = [&](const char* captionText, const char* field, double valueWidth) {
        auto& c = result.addLabel({x, countsTop, 44, 18}, QString::fromUtf8(captionText));
        auto& v = result.addField({x + 44, countsTop, valueWidth, 18}, QString::fromLatin1(field));
        v.setName(QStringLiteral("RLDBText") + QString::fromLatin1(field));
        x += 44 + valueWidth + 6;
        return std::make_pair(&c, &v);
    };
    count("10er", "ANZ10", 24);
    count("9er", "ANZ9", 24);
    count("8er", "ANZ8", 24);
    count("7er", "ANZ7", 24);
    count("6er", "ANZ6", 24);
    const auto iz = count("IZ", "ANZ_IZ", 24);
    RLLabelIZ = iz.first;
    RLLabelIZ->setName(QStringLiteral("RLLabelIZ"));
    RLDBTextIZ = iz.second;
    result.addLabel({0, countsTop + 22, 90, 18}, QStringLiteral("Beste Teiler"));
    RLDBTextSCHLECKER = &result.addField({90, countsTop + 22, 60, 18}, QStringLiteral("SCHLECKER"));
    // A formatter and not a mask, because a missing value has to print as nothing instead of as a
    // number.
    RLDBTextSCHLECKER->setFormatter(teilerText);
    result.addField({156, countsTop + 22, 60, 18}, QStringLiteral("SCHLECKER2")).setFormatter(teilerText);
    result.addLabel({260, countsTop + 22, 60, 18}, QStringLiteral("Schnitt"));
    RLLabelSCHNITT = &result.addLabel({320, countsTop + 22, 80, 18}, {});
    RLLabelSCHNITT->setName(QStringLiteral("RLLabelSCHNITT"));

    // The honour targets 1 to 3 side by side below a line.
    const double ehrenTop = countsTop + 46;
    result.addLine({0, ehrenTop, w, 1});
    const double blockW = w / 3;
    for (int i = 0; i < 3; ++i) {
        const double bx = i * blockW;
        EhrenBlock& e = Ehrenbloecke[size_t(i)];
        // Makes an empty label named after block and part, such as RLLabelEHREN1_TITEL. The texts
        // are set by FillEhrenbloecke, so the layout stays the same whether or not there is a
        // result.
        auto named = [&](const QRectF& g, const char* what, Qt::Alignment a) {
            auto& l = result.addLabel(g, {});
            l.setName(QStringLiteral("RLLabelEHREN%1_%2").arg(i + 1).arg(QLatin1String(what)));
            l.setAlignment(a | Qt::AlignVCenter);
            return &l;
        };
        e.titel = named({bx, ehrenTop + 6, blockW - 8, 18}, "TITEL", Qt::AlignLeft);
        e.titel->setBold(true);
        e.teiler1 = named({bx, ehrenTop + 26, 48, 18}, "TEILER1", Qt::AlignRight);
        e.teiler2 = named({bx + 56, ehrenTop + 26, 48, 18}, "TEILER2", Qt::AlignRight);
        // Stands between the second value and the sum as a label of its own, so that the sign can
        // be left out when there is no sum.
        e.gleich = named({bx + 108, ehrenTop + 26, 20, 18}, "GLEICH", Qt::AlignHCenter);
        e.summe = named({bx + 132, ehrenTop + 26, 56, 18}, "SUMME", Qt::AlignRight);
    }
    result.addLine({0, ehrenTop + 50, w, 2}).setLineWidth(2);

    // Sums by the class's tenths mask, rings with tenths or cut to whole rings.
    result.setBeforePrint([this, &r](report::Band&, bool&) {
        // Asked once per printing of the band, so sums and rings agree on tenths. The rings are
        // plain labels without a field, which is why their values R1 to R60 are fetched and set
        // here by hand.
        const bool zehntel = klasseMitZehntel();
        for (report::FieldText* f : sums_) SetFormatMask(*f, zehntel);
        for (int n = 1; n <= 60; ++n)
            FormatRingLabel(*rings_[size_t(n)], r.value(QStringLiteral("R%1").arg(n)).toDouble(), zehntel);
    });

    // The drawing area of the shot picture.
    RLBandSCHUSSBILD = &AddSchussBildBand(r, report::BandType::Detail, 420);

    // Sits at the right edge, 200 wide, and moves with the body width.
    r.addBand(report::BandType::PageFooter, 20).addSystemText({w - 200, 0, 200, 18}, QStringLiteral("{date}"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // One record: the result row the caller filtered DURCHGANG to.
    if (DM1) r.setRowSource(std::make_unique<DatasetRowSource>(DM1->TDurchgang));
}

TfrmReportMeisterSchussblatt::~TfrmReportMeisterSchussblatt() = default;

// Writes all three blocks on each call, so texts of an earlier participant do not survive. The
// array is const, but the labels it points to are changed.
void TfrmReportMeisterSchussblatt::FillEhrenbloecke(const std::array<EhrenBlock, 3>& bloecke, int bewerbId,
                                                    int teilnehmerId) {
    for (int i = 0; i < 3; ++i) {
        QString teiler1, teiler2, summe, titel;
        // Skipped when the competition id is 0, which leaves the four texts empty. Targets are
        // counted from 1, the blocks from 0.
        if (bewerbId) GetEhrenscheibenWerte(teiler1, teiler2, summe, titel, bewerbId, i + 1, teilnehmerId);
        const EhrenBlock& e = bloecke[size_t(i)];
        e.titel->setText(titel);
        e.teiler1->setText(teiler1);
        e.teiler2->setText(teiler2);
        e.summe->setText(summe);
        // The sign follows the sum: an empty sum takes it away, even if the single values are
        // filled.
        e.gleich->setText(summe.isEmpty() ? QString() : QStringLiteral("="));
    }
}

// Switches the row numbers, the twenty ring boxes and the two series sums of rows 5 and 6
// together. The totals SUMME60 and SUMME_ZUSCHLAG are not among them and keep their own state.
void TfrmReportMeisterSchussblatt::setZeilen56Sichtbar(bool visible) {
    for (report::TextElement* e : rowHeads56_) e->setVisible(visible);
    for (report::TextElement* e : cells56_) e->setVisible(visible);
}

// The first row number stands for both rows, which holds as long as they are switched through
// setZeilen56Sichtbar and not one by one.
bool TfrmReportMeisterSchussblatt::Zeilen56Sichtbar() const { return rowHeads56_[0]->isVisible(); }
