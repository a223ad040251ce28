/*
 * Builds and fills the printed score sheet of one participant for one round: heading, up to 60
 * shots in six rows of ten, series sums, ring counts, average and three honour targets. The
 * constructor lays out every element once and keeps pointers to those that change; Fuellen then
 * sets the texts for a participant and may be called again for the next. Shots, sums and counts do
 * not pass through Fuellen: they come from DM1->TDurchgang3 through the row source when the band
 * prints. That dataset must therefore already stand on the participant's result, since Fuellen
 * neither opens nor moves it.
 */
#include "competitions/pistol/ReportPistolenSchussblatt.h"

#include "competitions/pistol/PistolenErgebnis.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/printing/DatasetRowSource.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "report/Report.h"

#include <QColor>
#include <QFileInfo>

namespace {

QString datum(const QVariant& v) {
    return data::dateText(v);
}

} // namespace

TfrmReportPistolenSchussblatt::TfrmReportPistolenSchussblatt(QObject* owner)
    : QObject(owner), report_(std::make_unique<report::Report>(QStringLiteral("Pistolenschussblatt"))) {
    setObjectName(QStringLiteral("frmReportPistolenSchussblatt"));
    report::Report& r = *report_;
    r.setMargins({15, 10, 10, 10});
    const double w = r.bodyWidth();

    report::Band& head = r.addBand(report::BandType::Title, 190, QStringLiteral("RLBandKOPF"));
    // Makes an empty, named label whose text Fuellen supplies later. The reference points to an
    // element inside the report, so the members taken from it are valid only as long as report_
    // lives.
    auto label = [&](const QRectF& g, const char* name) -> report::Label& {
        auto& l = head.addLabel(g, {});
        l.setName(QString::fromLatin1(name));
        return l;
    };
    RLLabelBEWERB = &label({0, 0, w - 160, 22}, "RLLabelBEWERB");
    RLLabelBEWERB->setBold(true);
    RLLabelBEWERB->setFontSize(14);
    RLLabelDATUM = &label({0, 24, w - 160, 18}, "RLLabelDATUM");
    // The heading labels end at w - 160 and the logo starts at w - 150, which leaves a gap of 10
    // between them.
    RLImageLOGO = &head.addImage({w - 150, 0, 150, 70});
    RLImageLOGO->setName(QStringLiteral("RLImageLOGO"));
    RLLabelRUNDE = &label({0, 46, w - 160, 18}, "RLLabelRUNDE");
    RLLabelPISTOLENBEWERB = &label({0, 64, w - 160, 18}, "RLLabelPISTOLENBEWERB");
    RLLabelNAME = &label({0, 88, w - 160, 22}, "RLLabelNAME");
    RLLabelNAME->setBold(true);
    RLLabelNAME->setFontSize(12);
    // Fixed captions need no name or pointer, as nothing changes them after construction.
    auto caption = [&](double x, double y, const char* text) {
        head.addLabel({x, y, 100, 18}, QString::fromUtf8(text));
    };
    caption(0, 116, "Verein");
    RLLabelVEREIN = &label({100, 116, 300, 18}, "RLLabelVEREIN");
    caption(0, 134, "Schützen Nr.");
    RLLabelSCHUETZEN_NR = &label({100, 134, 120, 18}, "RLLabelSCHUETZEN_NR");
    caption(0, 152, "Mannschaft");
    RLLabelMANNSCHAFT = &label({100, 152, 300, 18}, "RLLabelMANNSCHAFT");
    caption(0, 170, "Scheiben Nr.");
    RLLabelSCHEIBEN = &label({100, 170, 200, 18}, "RLLabelSCHEIBEN");
    caption(420, 134, "Klasse");
    RLLabelKLASSE = &label({480, 134, w - 480, 18}, "RLLabelKLASSE");
    RLLabelKLASSE->setBold(true);

    // Column c starts at left + (c - 1) * cell: column 1 at 30, column 10 at 390. The grid ends at
    // 430 and the sums start at 436.
    const double cell = 40, rowH = 20, left = 30, top = 24;
    report::Band& result = r.addBand(report::BandType::Detail, 330, QStringLiteral("RLBandERGEBNIS"));
    result.addLine({0, 0, w, 2}).setLineWidth(2);
    for (int c = 1; c <= 10; ++c)
        result.addLabel({left + (c - 1) * cell, 4, cell, 18}, QString::number(c))
            .setAlignment(Qt::AlignCenter);
    const double sumLeft = left + 10 * cell + 6;
    result.addLabel({sumLeft, 4, 44, 18}, QStringLiteral("Serie")).setAlignment(Qt::AlignRight);
    result.addLabel({sumLeft + 48, 4, 28, 18}, QStringLiteral("IZ")).setAlignment(Qt::AlignRight);
    // Collects the fields that the before-print handler gives their number format; a sum field
    // left out of it would miss that format.
    std::vector<report::TextElement*> sums;
    for (int row = 1; row <= 6; ++row) {
        const double y = top + (row - 1) * rowH;
        auto& rowHead = result.addLabel({0, y, left - 4, rowH}, QString::number(row));
        // Everything belonging to rows 5 and 6 goes into rows56_, so that Fuellen can show or hide
        // it together. An element added to these rows has to be added there too.
        if (row >= 5) rows56_.push_back(&rowHead);
        for (int c = 1; c <= 10; ++c) {
            // Numbers the shots through all rows: row 5, column 3 is shot 43. The same number
            // picks the slot in RLLabelR and the dataset column R43; slot 0 is not used.
            const int n = (row - 1) * 10 + c;
            auto& ring = result.addLabel({left + (c - 1) * cell, y, cell, rowH}, {});
            ring.setName(QStringLiteral("RLLabelR%1").arg(n));
            ring.setAlignment(Qt::AlignCenter);
            ring.setBorders(report::TextElement::AllBorders, 0.5);
            RLLabelR[size_t(n)] = &ring;
            if (row >= 5) rows56_.push_back(&ring);
        }
        auto& summe = result.addField({sumLeft, y, 44, rowH}, QStringLiteral("SUMME%1").arg(row));
        summe.setName(QStringLiteral("RLDBTextSUMME%1").arg(row));
        auto& iz = result.addField({sumLeft + 48, y, 28, rowH}, QStringLiteral("ANZ_IZ_SUMME%1").arg(row));
        iz.setName(QStringLiteral("RLDBTextANZ_IZ_SUMME%1").arg(row));
        // Both fields are bound to columns by name, so they need no text from Fuellen, only format
        // and visibility.
        for (report::FieldText* f : {&summe, &iz}) {
            f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            sums.push_back(f);
            if (row >= 5) rows56_.push_back(f);
        }
    }
    // The running totals beside their series.
    const std::pair<int, const char*> totals[] = {
        {2, "SUMME20"}, {3, "SUMME30"}, {4, "SUMME40"}, {6, "SUMME60"}};
    // The first number is the series after which the total stands: SUMME20 goes beside row 2 at y
    // = 24 + 1 * 20 = 44. There is no total after series 5.
    for (const auto& [row, field] : totals) {
        auto& t =
            result.addField({sumLeft + 84, top + (row - 1) * rowH, 56, rowH}, QString::fromLatin1(field));
        t.setName(QStringLiteral("RLDBText") + QString::fromLatin1(field));
        t.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t.setBold(true);
        sums.push_back(&t);
        // SUMME60 disappears with row 6 on shorter events; the "Gesamt" field below shows the same
        // column and stays visible.
        if (row == 6) rows56_.push_back(&t);
    }
    // Works out to 24 + 6 * 20 + 10 = 154. The space of rows 5 and 6 is kept even when they are
    // hidden, so the lower part does not move.
    const double countsTop = top + 6 * rowH + 10;
    result.addLabel({0, countsTop, 60, 18}, QStringLiteral("Gesamt"));
    auto& gesamt = result.addField({60, countsTop, 60, 18}, QStringLiteral("SUMME60"));
    gesamt.setName(QStringLiteral("RLDBTextGESAMT"));
    gesamt.setBold(true);
    sums.push_back(&gesamt);
    double x = 0;
    // Each pair of caption and count takes 66 units, so the six rings 10 to 5 leave x at 396,
    // where the inner tens follow.
    for (int ring = 10; ring >= 5; --ring) {
        result.addLabel({x, countsTop + 22, 34, 18}, QStringLiteral("%1er").arg(ring));
        auto& v = result.addField({x + 34, countsTop + 22, 26, 18}, QStringLiteral("ANZ%1").arg(ring));
        v.setName(QStringLiteral("RLDBTextANZ%1").arg(ring));
        sums.push_back(&v);
        x += 66;
    }
    result.addLabel({x, countsTop + 22, 24, 18}, QStringLiteral("IZ"));
    auto& iz = result.addField({x + 24, countsTop + 22, 26, 18}, QStringLiteral("ANZ_IZ"));
    iz.setName(QStringLiteral("RLDBTextANZ_IZ"));
    sums.push_back(&iz);
    result.addLabel({0, countsTop + 44, 60, 18}, QStringLiteral("Schnitt"));
    // A label rather than a field, because the average is no column of the dataset: Fuellen
    // computes it from the total and the number of shots.
    RLLabelSCHNITT = &result.addLabel({60, countsTop + 44, 80, 18}, {});
    RLLabelSCHNITT->setName(QStringLiteral("RLLabelSCHNITT"));
    RLLabelSCHNITT->setBold(true);

    // Honour targets 1 to 3, one line each ("Rot", "Grün", "Blau" in the design).
    const double ehrenTop = countsTop + 70;
    // With ehrenTop at 224 the third line starts at 224 + 6 + 44 = 274 and ends at 292, inside the
    // band height of 330. Another line of 22 would still fit, a second one would not.
    result.addLine({0, ehrenTop, w, 1});
    const char* const farben[] = {"Rot", "Grün", "Blau"};
    for (int i = 0; i < 3; ++i) {
        const double y = ehrenTop + 6 + i * 22;
        // Builds names such as RLLabelEHREN2_TEILER1 from the target number, counted from 1, and
        // the part of the line.
        auto named = [&](const QRectF& g, const char* what, Qt::Alignment a) {
            auto& l = result.addLabel(g, {});
            l.setName(QStringLiteral("RLLabelEHREN%1_%2").arg(i + 1).arg(QLatin1String(what)));
            l.setAlignment(a | Qt::AlignVCenter);
            return &l;
        };
        EhrenZeile& e = Ehrenzeilen[size_t(i)];
        e.titel = named({0, y, 240, 18}, "TITEL", Qt::AlignLeft);
        // Holds only until Fuellen replaces it with the title it gets for this target.
        e.titel->setText(QString::fromUtf8(farben[i]));
        e.teiler1 = named({250, y, 60, 18}, "TEILER1", Qt::AlignRight);
        e.teiler2 = named({316, y, 60, 18}, "TEILER2", Qt::AlignRight);
        e.gleich = named({380, y, 20, 18}, "GLEICH", Qt::AlignHCenter);
        e.gleich->setText(QStringLiteral("="));
        e.summe = named({404, y, 70, 18}, "SUMME", Qt::AlignRight);
    }

    // Whole rings and totals; a 0 prints nothing but on the rings.
    result.setBeforePrint([this, &r, sums](report::Band&, bool&) {
        // The handler runs long after the constructor has returned, so it holds its own copy of
        // sums; a reference to the local vector would dangle. The cast is needed because the
        // vector stores the base type, while the format is set on fields.
        for (report::TextElement* t : sums)
            if (auto* f = dynamic_cast<report::FieldText*>(t)) SetFormatMask(*f, false);
        // The ring labels are not bound to columns, so their values are fetched here for each
        // printed band. Shots 41 to 60 are formatted even when their labels are hidden.
        for (int n = 1; n <= 60; ++n)
            FormatRingLabel(*RLLabelR[size_t(n)], r.value(QStringLiteral("R%1").arg(n)).toDouble(), false);
    });

    r.addBand(report::BandType::PageFooter, 20)
        .addSystemText({w - 200, 0, 200, 18}, QStringLiteral("{date}"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Without the data module the layout is still built, just with no rows behind it.
    if (DM1) r.setRowSource(std::make_unique<DatasetRowSource>(DM1->TDurchgang3));
}

// Defined here because unique_ptr needs the complete type report::Report to delete it, which the
// include above provides.
TfrmReportPistolenSchussblatt::~TfrmReportPistolenSchussblatt() = default;

// One element answers for the whole group, as Fuellen always switches all of rows56_ together. The
// constructor puts the head of row 5 in first, so front() exists.
bool TfrmReportPistolenSchussblatt::Zeilen56Sichtbar() const {
    return rows56_.front()->isVisible();
}

// schuss is the number of shots of the event: it enters the average and decides whether rows 5 and
// 6 show. bewerb is the discipline text printed behind "Bewerb: ".
void TfrmReportPistolenSchussblatt::Fuellen(int bewerbId, int pistolenbewerbId, int unterbewerbId,
                                            int teilnehmerId, const QString& bewerb, int schuss) {
    data::Connection& c = DM1->IBODatabase;
    auto b = data::Dataset::query(
        c, "select bezeichnung, datum_von, datum_bis, logo from bewerb where bewerb_id = :B",
        {{"B", bewerbId}});
    b->Open();
    RLLabelBEWERB->setText(b->FieldByName("BEZEICHNUNG").AsString());
    RLLabelDATUM->setText(datum(b->FieldByName("DATUM_VON").Value()) + QStringLiteral(" - ") +
                          datum(b->FieldByName("DATUM_BIS").Value()));
    const QString logo = b->FieldByName("LOGO").AsString();
    // An empty path or a missing file leaves the image element as it is.
    if (!logo.isEmpty() && QFileInfo(logo).isFile()) RLImageLOGO->loadFile(logo);

    auto u = data::Dataset::query(c,
                                  "select bezeichnung, datum_von, datum_bis from unterbewerb where bewerb_id "
                                  "= :B and unterbewerb_id = :U",
                                  {{"B", bewerbId}, {"U", unterbewerbId}});
    u->Open();
    RLLabelRUNDE->setText(u->FieldByName("BEZEICHNUNG").AsString() + QStringLiteral(" ") +
                          datum(u->FieldByName("DATUM_VON").Value()) + QStringLiteral(" - ") +
                          datum(u->FieldByName("DATUM_BIS").Value()));
    RLLabelPISTOLENBEWERB->setText(QStringLiteral("Bewerb: ") + bewerb);

    // The class entry is joined by event, the team membership by event and round, since a
    // participant may shoot for different teams from round to round. Left joins keep the sheet's
    // row when club, class or team is missing; only the participant and his SCHUETZEN row are
    // required.
    auto t = data::Dataset::query(
        c,
        "select t.schuetzen_nr, s.zuname, s.vorname, s.geb_datum, v.bezeichnung as verein, k.bezeichnung as "
        "klasse, "
        "mt.scheibe_von, mt.scheibe_bis, m.bezeichnung as mannschaft from teilnehmer t "
        "join schuetzen s on s.schuetzen_id = t.schuetzen_id left join vereine v on v.verein_id = "
        "t.verein_id "
        "left join pistolen_teilnehmer_bewerb a on a.bewerb_id = t.bewerb_id and a.teilnehmer_id = "
        "t.teilnehmer_id "
        "and a.pistolenbewerb_id = :P "
        "left join pistolenklassen pk on pk.bewerb_id = a.bewerb_id and pk.pistolenbewerb_id = "
        "a.pistolenbewerb_id "
        "and pk.pistolenklassen_id = a.pistolenklassen_id left join klassen k on k.klassen_id = "
        "pk.klassen_id "
        "left join pistolenmannschaftteilnehmer mt on mt.bewerb_id = t.bewerb_id and mt.teilnehmer_id = "
        "t.teilnehmer_id "
        "and mt.pistolenbewerb_id = :P and mt.unterbewerb_id = :U "
        "left join pistolenmannschaft m on m.bewerb_id = mt.bewerb_id and m.pistolenbewerb_id = "
        "mt.pistolenbewerb_id "
        "and m.mannschaft_id = mt.mannschaft_id where t.bewerb_id = :B and t.teilnehmer_id = :T",
        {{"B", bewerbId}, {"P", pistolenbewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}});
    t->Open();
    const bool mitVerein = !t->FieldByName("VEREIN").IsNull();
    RLLabelVEREIN->setText(t->FieldByName("VEREIN").AsString());
    // An unknown club prints white, that is not at all.
    RLLabelVEREIN->setColor(mitVerein ? QColor(Qt::black) : QColor(Qt::white));
    // skip
    RLLabelSCHUETZEN_NR->setText(t->FieldByName("SCHUETZEN_NR").AsString());
    RLLabelMANNSCHAFT->setText(t->FieldByName("MANNSCHAFT").AsString());
    RLLabelSCHEIBEN->setText(t->FieldByName("SCHEIBE_VON").AsString() + QStringLiteral(" - ") +
                             t->FieldByName("SCHEIBE_BIS").AsString());
    RLLabelKLASSE->setText(t->FieldByName("KLASSE").AsString());
    QString name =
        t->FieldByName("ZUNAME").AsString() + QStringLiteral(" ") + t->FieldByName("VORNAME").AsString();
    const QString jahr = data::dateText(t->FieldByName("GEB_DATUM").AsDate(), QStringLiteral("yyyy"));
    // The year is added only when the configuration asks for it and a birth date gave a text; the
    // second test avoids a blank at the end of the name.
    if (ZelvoConfig && ZelvoConfig->GetJahrgang() && !jahr.isEmpty()) name += QStringLiteral(" ") + jahr;
    RLLabelNAME->setText(name);

    data::Dataset& d = DM1->TDurchgang3;
    // The conditional applies to both tests together: a closed or empty dataset gives 0 instead of
    // a field access. The total is taken as stored, with no handicap added here.
    const double summe60 = d.Active() && !d.IsEmpty() ? d.FieldByName("SUMME60").AsFloat() : 0;
    RLLabelSCHNITT->setText(PistolenSchnitt(summe60, schuss, QStringLiteral("#0.00")));
    // Sets visibility both ways, so a sheet filled for 40 shots and then for 60 gets its rows
    // back. At 40 the labels of shots 41 to 60, both series sums and the SUMME60 total beside row
    // 6 vanish.
    for (report::TextElement* e : rows56_)
        e->setVisible(schuss >= 60);

    for (int i = 0; i < 3; ++i) {
        QString teiler1, teiler2, summe, titel;
        // The targets are numbered from 1 in the data but from 0 in Ehrenzeilen, hence i + 1. The
        // four strings are output parameters, declared inside the loop so that each target starts
        // with empty ones.
        GetEhrenscheibenWerte(teiler1, teiler2, summe, titel, bewerbId, i + 1, teilnehmerId);
        EhrenZeile& e = Ehrenzeilen[size_t(i)];
        e.titel->setText(titel);
        e.teiler1->setText(teiler1);
        e.teiler2->setText(teiler2);
        e.summe->setText(summe);
        // Without a sum the equals sign goes as well, otherwise it would stand alone on the line.
        e.gleich->setText(summe.isEmpty() ? QString() : QStringLiteral("="));
    }
}
