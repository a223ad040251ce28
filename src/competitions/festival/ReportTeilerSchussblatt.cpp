/*
 * Builds the one-participant Teiler sheet as a report, then prints or previews it and writes a CSV
 * copy. The constructor does the gathering: it reads the honour target's settings, opens the
 * participant's Teilers in the target's order, and lays out a title band and a detail band over
 * them. That one ordered dataset feeds the detail lines, the two best values in the title and the
 * export, so its sort order decides what counts as best. Drucken runs the finished report and can
 * only follow construction.
 */
#include "competitions/festival/ReportTeilerSchussblatt.h"

#include "competitions/championship/Rangliste.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/printing/DatasetRowSource.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Query.h"
#include "report/Band.h"
#include "report/Elements.h"

#include <QLocale>

namespace {

// One decimal in the default locale's notation: 12.34 becomes "12,3" under a German locale and
// "12.3" under an English one.
QString teilerText(double t) {
    return QLocale().toString(t, 'f', 1);
}

} // namespace

TfrmReportTeilerSchussblatt::TfrmReportTeilerSchussblatt(int bewerbId, int ehrenbewerbId, int teilnehmerId) {
    data::Connection& c = DM1->IBODatabase;
    const QVariantMap ehrenKey{{"B", bewerbId}, {"E", ehrenbewerbId}};
    const QString name =
        c.selectValue("select bezeichnung from ehrenbewerb where bewerb_id = :B and ehrenbewerb_id = :E",
                      ehrenKey)
            .toString();
    // Only "-" puts the largest Teiler first. Any other value, or no such honour target, leaves
    // the smallest first.
    const bool absteigend =
        c.selectValue(
             "select teiler_sortierung from ehrenbewerb where bewerb_id = :B and ehrenbewerb_id = :E",
             ehrenKey)
            .toString() == QLatin1String("-");
    const int wertArt =
        c.selectValue("select teiler_wert_art from ehrenbewerb where bewerb_id = :B and ehrenbewerb_id = :E",
                      ehrenKey)
            .toInt();
    // A sort direction cannot be a bound parameter, so it is appended from one of two fixed words,
    // while the three keys stay bound.
    teiler_ = data::Dataset::query(
        c,
        QStringLiteral("select t as teiler from ehrenschuss where bewerb_id = :B and ehrenbewerb_id = :E "
                       "and teilnehmer_id = :T order by t ") +
            (absteigend ? QStringLiteral("desc") : QStringLiteral("asc")),
        {{"B", bewerbId}, {"E", ehrenbewerbId}, {"T", teilnehmerId}});
    teiler_->Open();
    // The dataset is already open here, so this handler only serves later openings; the next line
    // labels the field for the current one.
    teiler_->AfterOpen = [](data::Dataset& d) { d.FieldByName("TEILER").setDisplayLabel("Teiler"); };
    teiler_->FieldByName("TEILER").setDisplayLabel("Teiler");
    // The row source refers to the dataset and the report holds a bare pointer to the source. The
    // members are declared in the order dataset, source, report, so they are destroyed in reverse
    // and nothing outlives what it points to. Keep that order.
    source_ = std::make_unique<DatasetRowSource>(*teiler_);
    report_ = std::make_unique<report::Report>(QStringLiteral("Teilerschußblatt"));
    report_->setRowSource(source_.get());
    report::Report& r = *report_;
    championship::AddListHeader(r, DM1->TBewerb, QStringLiteral("Teilerschußblatt"));

    // Participant, club and shooter.
    data::Query who(
        c, "select s.zuname, s.vorname, s.geb_datum, v.bezeichnung, t.schuetzen_nr from teilnehmer t "
           "left join schuetzen s on s.schuetzen_id = t.schuetzen_id "
           "left join vereine v on v.verein_id = t.verein_id "
           "where t.bewerb_id = :B and t.teilnehmer_id = :T");
    // The left joins keep the row of a participant without a shooter or club record; those values
    // then come back null. If the participant is not found at all, the sheet is still laid out,
    // with empty texts.
    who.bind({{"B", bewerbId}, {"T", teilnehmerId}});
    who.exec();
    const bool found = who.next();
    const QString zuname = found ? who.value(0).toString() : QString();
    const QString vorname = found ? who.value(1).toString() : QString();
    const QDateTime geburt = found ? who.value(2).toDateTime() : QDateTime();
    const QString verein = found ? who.value(3).toString() : QString();
    const QString nummer = found ? who.value(4).toString() : QString();
    QString zeile = zuname + QLatin1Char(' ') + vorname;
    const QString jahr = data::dateText(geburt.date(), QStringLiteral("yyyy"));
    // The birth year joins the name only when the configuration asks for it and a date is there,
    // giving "Surname First name 1970".
    if (ZelvoConfig && ZelvoConfig->GetJahrgang() && !jahr.isEmpty()) zeile += QLatin1Char(' ') + jahr;

    const double w = r.bodyWidth();
    auto& kopf = r.addBand(report::BandType::Title, 130, QStringLiteral("RLBandKOPF"));
    kopf.addLabel({0, 0, 100, 16}, QStringLiteral("Verein"));
    RLLabelVEREIN = &kopf.addLabel({110, 0, w - 110, 16}, verein);
    kopf.addLabel({0, 18, 100, 16}, QStringLiteral("Schützen Nr."));
    RLLabelSCHUETZEN_NR = &kopf.addLabel({110, 18, 200, 16}, nummer);
    RLLabelNAME = &kopf.addLabel({0, 38, w, 18}, zeile);
    RLLabelNAME->setBold(true);
    RLLabelTITEL = &kopf.addLabel({0, 62, w, 18}, name);
    RLLabelTITEL->setBold(true);
    RLLabelT1 = &kopf.addLabel({0, 84, 90, 16}, {});
    RLLabelT2 = &kopf.addLabel({100, 84, 90, 16}, {});
    RLLabelGLEICH = &kopf.addLabel({200, 84, 20, 16}, {});
    RLLabelSUMME = &kopf.addLabel({230, 84, 90, 16}, {});
    for (report::Label* l : {RLLabelT1, RLLabelT2, RLLabelSUMME})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    kopf.addLabel({0, 110, w, 18}, QStringLiteral("Einzelergebnisse")).setBold(true);

    // The best two in the target's order; a missing one is not shown.
    QList<double> besten;
    // The loop ends at two rows or at the end of the data, so besten holds none, one or two
    // values.
    for (int row = 0; row < teiler_->RecordCount() && row < 2; ++row)
        besten << teiler_->valueAt(row, teiler_->FieldByName("TEILER").Index()).toDouble();
    for (int i = 0; i < 2; ++i) {
        report::Label* l = i == 0 ? RLLabelT1 : RLLabelT2;
        if (i < besten.size())
            l->setText(teilerText(besten[i]));
        else
            l->setColor(Qt::white);
    }
    // The equals sign and the sum appear for scoring kind 2 only. Teilers of 12.3 and 15.1 give
    // 27.4; a single Teiler is its own sum, and with none both labels stay empty.
    if (wertArt == 2 && !besten.isEmpty()) {
        RLLabelGLEICH->setText(QStringLiteral("="));
        double summe = 0;
        for (double t : besten)
            summe += t;
        RLLabelSUMME->setText(teilerText(summe));
    }

    auto& zeileBand = r.addBand(report::BandType::Detail, 16, QStringLiteral("RLBandDETAIL"));
    auto& t = zeileBand.addField({0, 0, 90, 16}, QStringLiteral("TEILER"));
    t.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t.setFormatter([](const QVariant& v) {
        const double d = v.toDouble();
        // Null, 0 and -1 print as an empty cell instead of a number; the line itself keeps its
        // place in the list.
        return v.isNull() || d == 0 || d == -1 ? QString() : teilerText(d);
    });
}

// Defaulted here because the header only forward-declares the dataset and row source, and
// unique_ptr needs the complete types to delete them.
TfrmReportTeilerSchussblatt::~TfrmReportTeilerSchussblatt() = default;

void TfrmReportTeilerSchussblatt::Drucken() {
    // The flag asks for a preview; without a configuration object it is false.
    report_->run(ZelvoConfig && ZelvoConfig->GetVorschau());
    if (DatenExportPfadExists()) ExportToCSV({teiler_.get(), {}}, QStringLiteral("TEILERSCHUSSBLATT.CSV"));
}

void Teilerschussblatt(int bewerbId, int ehrenbewerbId, int teilnehmerId) {
    TfrmReportTeilerSchussblatt sheet(bewerbId, ehrenbewerbId, teilnehmerId);
    sheet.Drucken();
}
