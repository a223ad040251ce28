/*
 * Prints one participant's series in a sub-competition, with surcharges, a running total, ring
 * counts and, where available, a picture of the shots. FestSchussblattDrucken is the entry: it
 * filters and sorts the shared table DM1->TFestserien, marks the series as printed, builds the
 * form, calls Vorbereiten and runs the report. The constructor reads the fixed data and lays out
 * the bands; handlers fill in what depends on the row while printing. Those handlers and the
 * picture read the table's current row, so filter, index and position must be settled before the
 * run.
 */
#include "competitions/festival/ReportFestSchussblatt.h"

#include "competitions/championship/ErgebnisDialog.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/DatasetRowSource.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/NumberFormat.h"
#include "data/Query.h"
#include "report/Band.h"
#include "report/Elements.h"
#include "report/Report.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// Report units of a series line: one row of ten shots, and 40 more for each further ten.
double zeilenHoehe(int schuss) {
    // The constructor sets the rows of shots 40 units apart, so 25 shots need three rows and give
    // 128. Above 50 shots the height is 253.
    if (schuss <= 10) return 48;
    if (schuss <= 20) return 88;
    if (schuss <= 30) return 128;
    if (schuss <= 40) return 168;
    if (schuss <= 50) return 208;
    return 253;
}

// A surcharge as a whole number, rounded as the platform rounds (half to
// even). The class's surcharge is a double that a transfer file may bring in
// as 1e300: it is held inside a reach that no real surcharge comes near, so
// that the conversion is defined and the participant's and the class's add up
// without overflow (beyond the maximum the sum is cut anyway); no number is 0.
constexpr double kReach = 1.0e9;

// With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4, while 1e300 is held at
// 1000000000. Two such limits add up to 2000000000, which still fits an int.
int ganz(double v) {
    if (std::isnan(v)) return 0;
    return int(std::nearbyint(std::clamp(v, -kReach, kReach)));
}

// Null and values that IstKeinTeiler recognises print as blank. Null occurs in practice, since a
// minimum over no series is null.
QString teilerText(const QVariant& v) {
    return v.isNull() || IstKeinTeiler(v.toDouble())
               ? QString()
               : data::formatNumberMask(v.toDouble(), QStringLiteral("###0.0"));
}

// The sub-competition's target type when the competition prints pictures and the type exists.
TfrmReportFestSchussblatt::Scheibe bildscheibe(int bewerbId, int unterbewerbId) {
    TfrmReportFestSchussblatt::Scheibe sc;
    data::Connection& c = DM1->IBODatabase;
    // A missing competition row gives an empty string here and so counts as having no pictures,
    // the same as any value other than "T".
    if (c.selectValue("select schuss_bild from bewerb where bewerb_id = :B", {{"B", bewerbId}}).toString() !=
        QLatin1String("T"))
        return sc;
    data::Query q(
        c, "select scheibentyp_id, band from unterbewerb where bewerb_id = :B and unterbewerb_id = :U");
    q.bind({{"B", bewerbId}, {"U", unterbewerbId}});
    q.exec();
    if (!q.next()) return sc;
    const int typ = q.value(0).toInt();
    sc.band = q.value(1).toInt();
    q.close();
    data::Dataset& st = DM1->TScheibentyp;
    // The fields below are read from the row this call has located in the shared table. If it
    // fails, the caller gets the band but gefunden is not set, and gefunden is what decides about
    // printing a picture.
    if (!st.Active() || !DM1->LocateScheibenTyp(typ)) return sc;
    sc.gefunden = true;
    sc.kurzbez = st.FieldByName("KURZBEZ").AsString();
    sc.faktor = st.FieldByName("FAKTOR").AsFloat();
    sc.faktorDisag = st.FieldByName("FAKTOR_DISAG").AsFloat();
    sc.maxRinge = st.FieldByName("MAX_RINGE").AsInteger();
    sc.differenz = st.FieldByName("DIFFERENZ").AsInteger();
    sc.maximal = st.FieldByName("MAXIMAL").AsInteger();
    return sc;
}

// Column left edges of a series line.
constexpr double kSerie = 0, kM = 36, kZs = 52, kSumme = 94, kBlock = 156, kSchuss = 200, kSchussBreite = 38;

} // namespace

// Everything except the series themselves is read once here, so a form belongs to one order and
// does not notice later changes to the competition or the participant. The bands are then laid out
// with fixed texts, and the labels that change per line or per run are kept as members for the
// handlers. Vorbereiten must still follow before the report runs.
TfrmReportFestSchussblatt::TfrmReportFestSchussblatt(const FestSchussblattAuftrag& auftrag)
    : auftrag_(auftrag), report_(std::make_unique<report::Report>(QStringLiteral("Schussblatt"))) {
    data::Connection& c = DM1->IBODatabase;
    const QVariantMap b{{"B", auftrag.bewerbId}};
    const QVariantMap bu{{"B", auftrag.bewerbId}, {"U", auftrag.unterbewerbId}};
    const QVariantMap but{{"B", auftrag.bewerbId}, {"U", auftrag.unterbewerbId}, {"T", auftrag.teilnehmerId}};

    QString bewerbName, datum, unterbewerbName;
    {
        data::Query q(c, "select bezeichnung, datum_von, datum_bis, logo, zuschlag_art from bewerb "
                         "where bewerb_id = :B");
        q.bind(b);
        q.exec();
        if (q.next()) {
            bewerbName = q.value(0).toString();
            datum = q.value(1).toDateTime().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
                    q.value(2).toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
            logo_ = q.value(3).toString();
            zuschlagArt_ = q.value(4).toString();
        }
    }
    {
        data::Query q(c, "select bezeichnung, schuss_pro_serie, wertungs_art, zehntel from unterbewerb "
                         "where bewerb_id = :B and unterbewerb_id = :U");
        q.bind(bu);
        q.exec();
        if (q.next()) {
            unterbewerbName = q.value(0).toString();
            // The limit of 60 matches the number of shot fields laid out below; later loops use
            // this value as an index into them. Null counts as 0.
            schussProSerie_ = std::clamp(q.value(1).toInt(), 0, 60);
            wertungsArt_ = q.value(2).toString();
            // Times always have tenths.
            zehntel_ = q.value(3).toString() == QLatin1String("J") || wertungsArt_ == QLatin1String("6");
        }
    }
    scheibe_ = bildscheibe(auftrag.bewerbId, auftrag.unterbewerbId);

    teilnehmer_ = data::Dataset::query(
        c,
        "select bewerb_id, schuetzen_nr, teilnehmer_id, schuetzen_id, zuname, vorname, geb_datum, "
        "verein_bezeichnung, verein_id, zuschlag from teilnehmer_v1 where bewerb_id = :B and teilnehmer_id = "
        ":T",
        {{"B", auftrag.bewerbId}, {"T", auftrag.teilnehmerId}});
    teilnehmer_->Open();
    // The left join keeps the entry, and with it the surcharge, even when the class itself has no
    // row in klassen; only the name is then null.
    klassen_ = data::Dataset::query(
        c,
        "select k.bezeichnung, fk.mit_zuschlag, fk.zuschlag, fk.zuschlag_art from festteilnehmerklassen e "
        "join festklassen fk on fk.bewerb_id = e.bewerb_id and fk.unterbewerb_id = e.unterbewerb_id "
        "and fk.festklassen_id = e.festklassen_id left join klassen k on k.klassen_id = fk.klassen_id "
        "where e.bewerb_id = :B and e.unterbewerb_id = :U and e.teilnehmer_id = :T",
        but);
    klassen_->Open();
    const bool alle = auftrag.art == FestSchussblattAuftrag::Art::Alle;
    // An aggregate without grouping returns one row even if no series matches, so the before-print
    // handler has a row to read in any case. For Art::Alle the bounds are replaced by 1 and 9999,
    // otherwise the order's von and bis apply.
    summen_ = data::Dataset::query(
        c,
        "select sum(anz1) as anz1, sum(anz2) as anz2, sum(anz3) as anz3, sum(anz4) as anz4, sum(anz5) as "
        "anz5, "
        "sum(anz6) as anz6, sum(anz7) as anz7, sum(anz8) as anz8, sum(anz9) as anz9, sum(anz10) as anz10, "
        "sum(summe) as summe, sum(anz_iz) as anz_iz, min(schlecker) as schlecker, min(schlecker2) as "
        "schlecker2 "
        "from festserien where bewerb_id = :B and unterbewerb_id = :U and teilnehmer_id = :T "
        "and serien_id between :VON and :BIS",
        {{"B", auftrag.bewerbId},
         {"U", auftrag.unterbewerbId},
         {"T", auftrag.teilnehmerId},
         {"VON", alle ? 1 : auftrag.von},
         {"BIS", alle ? 9999 : auftrag.bis}});
    summen_->Open();
    {
        // Collects the numbers of this sub-competition's series that other rows of the same
        // participant name as their origin. The detail line marks them with "K"; a series named
        // several times is held once.
        data::Query q(c, "select org_serien_id from festserien where bewerb_id = :B and teilnehmer_id = :T "
                         "and org_unterbewerb_id = :U and org_serien_id is not null");
        q.bind(but);
        q.exec();
        while (q.next())
            kombiniert_.insert(q.value(0).toInt());
    }

    const bool mitTeilnehmer = !teilnehmer_->IsEmpty();
    const int satzTeilnehmer = mitTeilnehmer ? ganz(teilnehmer_->FieldByName("ZUSCHLAG").AsFloat()) : 0;
    const bool mitKlasse = !klassen_->IsEmpty();
    const bool klasseMitZuschlag =
        mitKlasse && klassen_->FieldByName("MIT_ZUSCHLAG").AsString() == QLatin1String("T");
    // The rates are rounded one by one and then added: 2.5 for the participant and 3 for the class
    // give 2 + 3 = 5. Without "T" in MIT_ZUSCHLAG the class rate is left out and the result is 2.
    zuschlagSatz_ =
        satzTeilnehmer + (klasseMitZuschlag ? ganz(klassen_->FieldByName("ZUSCHLAG").AsFloat()) : 0);
    // The flag alone is enough to show the heading, even with a class rate of 0. A participant's
    // rate of 0.4, on the other hand, has already been rounded to 0 and does not show it.
    zuschlagSpalte_ = satzTeilnehmer != 0 || klasseMitZuschlag;
    vereinId_ = mitTeilnehmer ? teilnehmer_->FieldByName("VEREIN_ID").AsInteger() : 0;

    report::Report& r = *report_;
    r.setMargins({15, 10, 10, 10});
    const double w = r.bodyWidth();

    // Header: competition, participant and his honour targets.
    RLBandKOPF = &r.addBand(report::BandType::PageHeader, 152, QStringLiteral("RLBandKOPF"));
    report::Band& kopf = *RLBandKOPF;
    bewerb_ = &kopf.addLabel({0, 0, w - 160, 22}, bewerbName);
    bewerb_->setBold(true);
    bewerb_->setFontSize(14);
    datum_ = &kopf.addLabel({0, 24, w - 160, 18}, datum);
    RLImageLOGO = &kopf.addImage({w - 150, 0, 150, 70});
    RLImageLOGO->setName(QStringLiteral("RLImageLOGO"));
    RLImageLOGO->setScaling(report::ImageElement::Scaling::KeepAspect);
    RLLabelNAME = &kopf.addLabel({0, 48, w - 160, 22}, {});
    RLLabelNAME->setName(QStringLiteral("RLLabelNAME"));
    RLLabelNAME->setBold(true);
    RLLabelNAME->setFontSize(12);
    // The titles are decoded as UTF-8 because one of them contains an umlaut. The returned label
    // lets the caller keep it for later changes.
    auto zeile = [&](double top, const char* titel, const QString& wert) {
        kopf.addLabel({0, top, 90, 18}, QString::fromUtf8(titel));
        return &kopf.addLabel({90, top, 250, 18}, wert);
    };
    RLLabelVEREIN = zeile(
        74, "Verein", mitTeilnehmer ? teilnehmer_->FieldByName("VEREIN_BEZEICHNUNG").AsString() : QString());
    RLLabelVEREIN->setName(QStringLiteral("RLLabelVEREIN"));
    nummer_ = zeile(92, "Schützen Nr.",
                    mitTeilnehmer ? teilnehmer_->FieldByName("SCHUETZEN_NR").AsString() : QString());
    unterbewerb_ = zeile(110, "Beweb", unterbewerbName);
    klasse_ = zeile(128, "Klasse", mitKlasse ? klassen_->FieldByName("BEZEICHNUNG").AsString() : QString());
    // The three lines sit at 74, 92 and 110, level with the first three label rows on the left.
    // They are created empty; FillEhrenbloecke writes them when the report starts.
    for (int i = 0; i < 3; ++i) {
        const double y = 74 + 18.0 * i;
        TfrmReportMeisterSchussblatt::EhrenBlock& e = Ehrenzeilen[size_t(i)];
        auto named = [&](double x, double breite, const char* was, Qt::Alignment a) {
            auto& l = kopf.addLabel({x, y, breite, 18}, {});
            l.setName(QStringLiteral("RLLabelEHREN%1_%2").arg(i + 1).arg(QLatin1String(was)));
            l.setAlignment(a | Qt::AlignVCenter);
            return &l;
        };
        e.titel = named(350, 150, "TITEL", Qt::AlignLeft);
        e.teiler1 = named(500, 50, "TEILER1", Qt::AlignRight);
        e.teiler2 = named(555, 50, "TEILER2", Qt::AlignRight);
        e.gleich = named(608, 16, "GLEICH", Qt::AlignHCenter);
        e.summe = named(626, w - 626, "SUMME", Qt::AlignRight);
    }
    kopf.addLine({0, 150, w, 1});

    // Column heads.
    auto& spalten = r.addBand(report::BandType::ColumnHeader, 20, QStringLiteral("RLBandSPALTEN"));
    const Qt::Alignment rechts = Qt::AlignRight | Qt::AlignVCenter;
    auto titel = [&](double x, double breite, const QString& text,
                     Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        auto& l = spalten.addLabel({x, 2, breite, 16}, text);
        l.setBold(true);
        l.setFontSize(8);
        l.setAlignment(a);
        return &l;
    };
    titel(kSerie, kM - kSerie, QStringLiteral("Serie"));
    titel(kM, kZs - kM, QStringLiteral("M"));
    RLLabelZUS = titel(kZs, kSumme - kZs - 2, QStringLiteral("Zus."), rechts);
    RLLabelZUS->setName(QStringLiteral("RLLabelZUS"));
    titel(kSumme, kBlock - kSumme - 4, QStringLiteral("Sum Ser."), rechts);
    for (int n = 1; n <= 10; ++n)
        titel(kSchuss + (n - 1) * kSchussBreite, kSchussBreite, QString::number(n), rechts);
    // With the present columns this is 200 + 380 + 4 = 584, so "K" starts at 584 and the running
    // total at 600. Heads and detail fields share these constants and stay aligned when a column
    // is moved.
    const double kLinks = kSchuss + 10 * kSchussBreite + 4;
    titel(kLinks, 14, QStringLiteral("K"), Qt::AlignCenter);
    titel(kLinks + 16, w - kLinks - 16, QStringLiteral("Laufend"), rechts);
    spalten.addLine({0, 19, w, 1});

    // One line per series.
    RLBandDETAIL = &r.addBand(report::BandType::Detail, 48, QStringLiteral("RLBandDETAIL"));
    report::Band& det = *RLBandDETAIL;
    det.addField({kSerie, 4, kM - kSerie, 16}, QStringLiteral("SERIEN_ID"));
    det.addField({kM, 4, kZs - kM, 16}, QStringLiteral("MANNSCHAFT"));
    zs_ = &det.addLabel({kZs, 4, kSumme - kZs - 2, 16}, {});
    zs_->setName(QStringLiteral("RLLabelZS"));
    summe_ = &det.addLabel({kSumme, 4, kBlock - kSumme - 4, 16}, {});
    summe_->setName(QStringLiteral("RLLabelSUMME"));
    summe_->setBold(true);
    // One subtotal for each row of ten shots, at the same height as that row. The array is indexed
    // from 1, like the blocks and the shots.
    for (int n = 1; n <= 6; ++n) {
        auto& l = det.addLabel({kBlock, 4 + 40.0 * (n - 1), kSchuss - kBlock - 4, 16}, {});
        l.setName(QStringLiteral("RLLabelBLOCK%1").arg(n));
        bloecke_[size_t(n)] = &l;
    }
    for (int n = 1; n <= 60; ++n) {
        // Shot 23 lands in column 22 % 10 = 2 and row 22 / 10 = 2, which is x = 200 + 76 = 276 and
        // y = 4 + 80 = 84.
        auto& f = det.addField(
            {kSchuss + ((n - 1) % 10) * kSchussBreite, 4 + 40.0 * ((n - 1) / 10), kSchussBreite, 16},
            QStringLiteral("R%1").arg(n));
        f.setName(QStringLiteral("RLDBTextR%1").arg(n));
        schuesse_[size_t(n)] = &f;
    }
    k_ = &det.addLabel({kLinks, 4, 14, 16}, {});
    k_->setName(QStringLiteral("RLLabelK"));
    k_->setAlignment(Qt::AlignCenter);
    laufendText_ = &det.addLabel({kLinks + 16, 4, w - kLinks - 16, 16}, {});
    laufendText_->setName(QStringLiteral("RLLabelLAUFEND"));
    for (report::Label* l : {zs_, summe_, laufendText_})
        l->setAlignment(rechts);
    for (int n = 1; n <= 6; ++n)
        bloecke_[size_t(n)]->setAlignment(rechts);
    for (int n = 1; n <= 60; ++n)
        schuesse_[size_t(n)]->setAlignment(rechts);

    det.setBeforePrint([this, &r](report::Band&, bool&) {
        const bool zeit = wertungsArt_ == QLatin1String("6");
        const QString zMaske = zeit ? QStringLiteral("#0.00") : QStringLiteral("#0.0");
        // A null sum counts as 0 in the arithmetic; whether it was null is checked again below, so
        // that such a line prints blank and not as 0.
        const double summe = r.value(QStringLiteral("SUMME")).toDouble();
        const double z = CalcFestZuschlag(summe);
        zs_->setText(z > 0 ? data::formatNumberMask(z, zMaske) : QString());
        const QString summenMaske = !zehntel_ ? QStringLiteral("##,##0")
                                    : zeit    ? QStringLiteral("##,##0.##")
                                              : QStringLiteral("##,##0.#");
        const QVariant gespeichert = r.value(QStringLiteral("SUMME"));
        // With a surcharge the printed sum already includes it: 90 with a surcharge of 5 shows 95.
        // Otherwise the stored sum is shown unchanged.
        summe_->setText(z > 0                  ? data::formatNumberMask(summe + z, zMaske)
                        : gespeichert.isNull() ? QString()
                                               : data::formatNumberMask(summe, summenMaske));
        // A negative surcharge is treated as none, in line with the sum printed above. The line's
        // amount is kept in zeile_ for the after-print handler, while the text already shows the
        // total including this line: 180 so far and 95 here give 275.
        zeile_ = summe + std::max(z, 0.0);
        laufendText_->setText(data::formatNumberMask(laufend_ + zeile_, zMaske));
        data::Dataset& s = DM1->TFestserien;
        // The subtotals come from the table itself and not from the report's values. The two agree
        // because the row source set at the end of the constructor walks this same table.
        for (int n = 1; n <= 6; ++n)
            bloecke_[size_t(n)]->setText(data::formatNumberMask(GetSerienSumme(n, s), summenMaske));
        k_->setText(kombiniert_.contains(r.value(QStringLiteral("SERIEN_ID")).toInt()) ? QStringLiteral("K")
                                                                                       : QString());
    });
    det.setAfterPrint([this](report::Band&) {
        // The total grows only once the line has been printed, so the before-print handler can
        // work out its text without changing it.
        laufend_ += zeile_;
        // Hook for the form with pictures, which adds the shots of the line just printed. It
        // relies on the table still standing on that line's row.
        NachZeile();
    });

    // Ring counts and best Teilers over the printed range.
    auto& summary = r.addBand(report::BandType::Summary, 48, QStringLiteral("RLBandSUMME"));
    summary.addLine({0, 2, w, 1});
    const char* anzahlen[] = {"10er", "9er", "8er", "7er", "6er"};
    // The order 10 to 6 has to match the list of fields in the report's before-print handler,
    // which fills these labels by position.
    for (int i = 0; i < 5; ++i) {
        summary.addLabel({70.0 * i, 6, 34, 16}, QString::fromLatin1(anzahlen[i])).setBold(true);
        anzahl_[size_t(i)] = &summary.addLabel({70.0 * i + 34, 6, 30, 16}, {});
        anzahl_[size_t(i)]->setAlignment(rechts);
    }
    RLLabelIZ = &summary.addLabel({350, 6, 24, 16}, QStringLiteral("IZ"));
    RLLabelIZ->setBold(true);
    RLLabelIZ_WERT = &summary.addLabel({374, 6, 30, 16}, {});
    RLLabelIZ_WERT->setAlignment(rechts);
    RLLabelBESTER_TEILER = &summary.addLabel({0, 26, 110, 16}, QStringLiteral("Bester Teiler"));
    RLLabelBESTER_TEILER->setBold(true);
    RLLabelSCHLECKER = &summary.addLabel({110, 26, 60, 16}, {});
    RLLabelSCHLECKER2 = &summary.addLabel({176, 26, 60, 16}, {});
    for (report::Label* l : {RLLabelSCHLECKER, RLLabelSCHLECKER2})
        l->setAlignment(rechts);

    // The target picture and the page number at the foot of every page.
    RLBandSCHUSSBILD = &AddSchussBildBand(r, report::BandType::PageFooter, 430);
    r.addBand(report::BandType::PageFooter, 20, QStringLiteral("RLBandFUSS"))
        .addSystemText({0, 2, w, 16}, QStringLiteral("Seite {page}"))
        .setAlignment(rechts);

    r.setBeforePrint([this](report::Report&) {
        // Starting from 0 here rather than in the constructor keeps a second run of the same form
        // from continuing the earlier total.
        laufend_ = 0;
        TfrmReportMeisterSchussblatt::FillEhrenbloecke(Ehrenzeilen, auftrag_.bewerbId, auftrag_.teilnehmerId);
        data::Dataset& q = *summen_;
        const int felder[] = {10, 9, 8, 7, 6};
        for (int i = 0; i < 5; ++i)
            anzahl_[size_t(i)]->setText(q.FieldByName(QStringLiteral("ANZ%1").arg(felder[i])).AsString());
        // The sum is null when none of the printed series has a value in ANZ_IZ; heading and
        // number then disappear together. A stored 0 is still shown.
        const bool iz = !q.FieldByName("ANZ_IZ").IsNull();
        RLLabelIZ->setVisible(iz);
        RLLabelIZ_WERT->setVisible(iz);
        RLLabelIZ_WERT->setText(q.FieldByName("ANZ_IZ").AsString());
        RLLabelSCHLECKER->setText(teilerText(q.FieldByName("SCHLECKER").Value()));
        RLLabelSCHLECKER2->setText(teilerText(q.FieldByName("SCHLECKER2").Value()));
    });

    r.setRowSource(std::make_unique<DatasetRowSource>(DM1->TFestserien));
}

TfrmReportFestSchussblatt::~TfrmReportFestSchussblatt() = default;

// Calc_Zuschlag returns the sum with the surcharge included, so the sum is taken off again: a
// result of 95 for 90 gives 5.
double TfrmReportFestSchussblatt::CalcFestZuschlag(double summe) const {
    return Calc_Zuschlag(summe, zuschlagSatz_, zuschlagArt_, schussProSerie_, zehntel_, true, true,
                         QStringLiteral("E")) -
           summe;
}

// Applies what depends on files, settings and the number of shots. It changes the detail band's
// height and the visibility of its fields, so it has to run before the report does.
void TfrmReportFestSchussblatt::Vorbereiten() {
    if (!logo_.isEmpty() && QFileInfo(logo_).isFile()) RLImageLOGO->loadFile(logo_);
    // A participant without a club, or with one that cannot be located, gets the label in white
    // instead of having it hidden. The lookup is skipped for id 0.
    RLLabelVEREIN->setColor(vereinId_ && DM1->LocateVerein(vereinId_) ? QColor(Qt::black)
                                                                      : QColor(Qt::white));
    data::Dataset& t = *teilnehmer_;
    QString name;
    if (!t.IsEmpty()) {
        name = t.FieldByName("ZUNAME").AsString() + QLatin1Char(' ') + t.FieldByName("VORNAME").AsString();
        const QString jahr = data::dateText(t.FieldByName("GEB_DATUM").AsDate(), QStringLiteral("yyyy"));
        // The year of birth is added only if the configuration asks for it and a date is stored; a
        // missing configuration object counts as no.
        if (ZelvoConfig && ZelvoConfig->GetJahrgang() && !jahr.isEmpty()) name += QLatin1Char(' ') + jahr;
    }
    RLLabelNAME->setText(name);
    RLBandDETAIL->setHeight(zeilenHoehe(schussProSerie_));
    const QString schussMaske = zehntel_ ? QStringLiteral("##0.#") : QStringLiteral("##0");
    for (int n = 1; n <= 60; ++n) {
        report::FieldText* f = schuesse_[size_t(n)];
        // Fields beyond the series length stay in the layout but are hidden. With 25 shots R1 to
        // R25 remain, in a band 128 high.
        f->setVisible(n <= schussProSerie_);
        // The mask is captured by value because the formatter is called during printing, after
        // this function has returned.
        f->setFormatter([schussMaske](const QVariant& v) {
            return v.isNull() ? QString() : data::formatNumberMask(v.toDouble(), schussMaske);
        });
    }
    // With 25 shots blocks 1 to 3 are shown, since 25 is above 20 but not above 30. The first
    // block stays even for a length of 0.
    for (int n = 1; n <= 6; ++n)
        bloecke_[size_t(n)]->setVisible(n == 1 || schussProSerie_ > 10 * (n - 1));
    RLLabelZUS->setVisible(zuschlagSpalte_);
}

// Hiding is enough: the before-print handler still writes the two values but does not touch their
// visibility.
void TfrmReportFestSchussblatt::OhneBesterTeiler() {
    for (report::Label* l : {RLLabelBESTER_TEILER, RLLabelSCHLECKER, RLLabelSCHLECKER2})
        l->setVisible(false);
}

void TfrmReportFestSchussblatt::SetBild(bool on) {
    RLBandSCHUSSBILD->setVisible(on);
}

// Draws the shots of the row on which the table currently stands, so the caller must have
// positioned it. The value 0 selects the drawing for a single series; any other value is passed on
// as the number of the series within a shared picture.
void TfrmReportFestSchussblatt::SchussBildZeichnen(int serie) {
    auto bild = std::make_unique<SchussArray>();
    data::Dataset& s = DM1->TFestserien;
    const SchussFelder felder(s);
    for (int n = 1; n <= schussProSerie_; ++n) {
        schuss& x = (*bild)[n];
        x.x = felder.need('X', n).AsFloat();
        x.y = felder.need('Y', n).AsFloat();
        x.ring = felder.need('R', n).AsFloat();
        x.teiler = felder.need('T', n).AsFloat();
    }
    const Scheibe& sc = scheibe_;
    if (serie == 0)
        SchussBild(*report_, *bild, schussProSerie_, sc.band, sc.maximal, sc.differenz, sc.maxRinge,
                   sc.faktor, sc.faktorDisag, sc.kurzbez);
    else
        SchussBildSerie(*report_, *bild, schussProSerie_, sc.band, sc.maximal, sc.differenz, sc.maxRinge,
                        sc.faktor, sc.faktorDisag, sc.kurzbez, serie);
}

TfrmReportFestSchussblattBild::TfrmReportFestSchussblattBild(const FestSchussblattAuftrag& auftrag)
    : TfrmReportFestSchussblatt(auftrag) {
    report::Report& r = RLReport();
    // The picture belongs to the page footer, so it is set up afresh for each page and the count
    // starts again. It then holds the series printed on that page.
    r.setPageStarting([this](report::Report& rep) {
        aktSerie_ = 0;
        InitSchussBild(rep);
    });
}

void TfrmReportFestSchussblattBild::NachZeile() {
    // Counting up before the call makes the first line of a page series 1; 0 would select the
    // drawing for a single series.
    SchussBildZeichnen(++aktSerie_);
}

void FestSchussblattDrucken(const FestSchussblattAuftrag& a) {
    data::Dataset& s = DM1->TFestserien;
    const QString indexName = s.IndexName(), indexFields = s.IndexFieldNames();
    // The table is shared, so its sort order is put back on leaving, also when an exception is
    // thrown. An index is set either by name or by fields, and the name is preferred if there is
    // one. Only the index is covered, not the filter.
    Finally zurueck{[&] {
        if (!indexName.isEmpty())
            s.setIndexName(indexName);
        else
            s.setIndexFieldNames(indexFields);
    }};
    QString bedingung = QStringLiteral("BEWERB_ID = :B AND UNTERBEWERB_ID = :U AND TEILNEHMER_ID = :T");
    QVariantMap werte{{"B", a.bewerbId}, {"U", a.unterbewerbId}, {"T", a.teilnehmerId}};
    // Art::Serie narrows the filter to one number and Art::Bereich to both bounds inclusive;
    // Art::Alle adds nothing and takes the participant's whole list.
    if (a.art == FestSchussblattAuftrag::Art::Serie) {
        bedingung += QStringLiteral(" AND SERIEN_ID = :VON");
        werte.insert(QStringLiteral("VON"), a.von);
    } else if (a.art == FestSchussblattAuftrag::Art::Bereich) {
        bedingung += QStringLiteral(" AND SERIEN_ID >= :VON AND SERIEN_ID <= :BIS");
        werte.insert(QStringLiteral("VON"), a.von);
        werte.insert(QStringLiteral("BIS"), a.bis);
    }
    s.setFilter(bedingung, werte);
    for (s.First(); !s.Eof(); s.Next()) {
        // Series already marked are passed over, which saves a write when a sheet is printed
        // again. The marks are set before printing begins and do not depend on its outcome.
        if (s.FieldByName("GEDRUCKT").AsString() == QLatin1String("J")) continue;
        s.Edit();
        s.FieldByName("GEDRUCKT").SetAsString(QStringLiteral("J"));
        try {
            s.Post();
        } catch (...) {
            // The edit is dropped before the exception travels on, because the restoring of the
            // index follows next and should not meet a row still being edited.
            s.Cancel();
            throw;
        }
    }

    const bool bereich = a.art == FestSchussblattAuftrag::Art::Bereich;
    // This is determined before a form exists, since the answer decides which class is built. Only
    // a range with a picture needs the variant that draws after each line.
    const bool bild = bildscheibe(a.bewerbId, a.unterbewerbId).gefunden;
    std::unique_ptr<TfrmReportFestSchussblatt> form;
    if (bereich && bild)
        form = std::make_unique<TfrmReportFestSchussblattBild>(a);
    else
        form = std::make_unique<TfrmReportFestSchussblatt>(a);
    // For this scoring the full list is ordered by sum, and equal sums by the number of tens, then
    // nines, down to ones. In other cases the series follow their number.
    if (a.art == FestSchussblattAuftrag::Art::Alle && form->WertungsArt() == QLatin1String("1"))
        s.setIndexFieldNames(QStringLiteral("SUMME;ANZ10;ANZ9;ANZ8;ANZ7;ANZ6;ANZ5;ANZ4;ANZ3;ANZ2;ANZ1"));
    else
        s.setIndexFieldNames(QStringLiteral("SERIEN_ID"));
    s.First();

    // A single series is drawn once, ahead of the run, from the row that First() has just made
    // current. With no such series the branch below hides the picture band instead.
    if (a.art == FestSchussblattAuftrag::Art::Serie && bild && !s.IsEmpty()) {
        InitSchussBild(form->RLReport());
        form->SchussBildZeichnen(0);
    } else if (!bereich || !bild) {
        form->SetBild(false);
    }
    form->Vorbereiten();
    // The best Teiler is shown for a single series only; this comes after the form is built and
    // before it runs.
    if (a.art != FestSchussblattAuftrag::Art::Serie) form->OhneBesterTeiler();
    // Without a configuration object the report runs with false, the same as when the preview
    // setting is off.
    form->RLReport().run(ZelvoConfig && ZelvoConfig->GetVorschau());
}
