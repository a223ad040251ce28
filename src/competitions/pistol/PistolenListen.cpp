#include "competitions/pistol/PistolenListen.h"

#include "competitions/championship/Rangliste.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"

#include <QProgressBar>

namespace pistol {

namespace {

struct Spalte {
    const char* feld;
    const char* kopf;
};

// The columns between the club and "GES." per layout.
QList<Spalte> spalten(Layout layout) {
    switch (layout) {
    case Layout::FP:
        return {{"SUMME1", "1"}, {"SUMME2", "2"}, {"SUMME3", "3"},
                {"SUMME4", "4"}, {"SUMME5", "5"}, {"SUMME6", "6"}};
    case Layout::SGKP:
        return {{"SUMME1A", "1"}, {"SUMME1B", "2"},  {"SUMME2A", "3"}, {"SUMME2B", "4"},     {"SUMME3A", "5"},
                {"SUMME3B", "6"}, {"SUMME30", "EG"}, {"SUMME4A", "1"}, {"SUMME4B", "2"},     {"SUMME5A", "3"},
                {"SUMME5B", "4"}, {"SUMME6A", "5"},  {"SUMME6B", "6"}, {"SUMME_30_60", "EG"}};
    case Layout::ZF_SP_OSP:
        return {{"SUMME1", "1"}, {"SUMME2", "2"}, {"SUMME3", "3"}, {"SUMME30_1", "4"},
                {"SUMME4", "5"}, {"SUMME5", "6"}, {"SUMME6", "7"}, {"SUMME30_2", "8"}};
    case Layout::STD:
        return {{"SUMME1", "1"}, {"SUMME2", "2"}, {"SUMME20_1", "150\""},
                {"SUMME3", "1"}, {"SUMME4", "2"}, {"SUMME20_2", "20\""},
                {"SUMME5", "1"}, {"SUMME6", "2"}, {"SUMME20_3", "10\""}};
    }
    return {};
}

const char* formName(Layout layout) {
    switch (layout) {
    case Layout::SGKP:
        return "frmReportPistolenRunde_SGKP";
    case Layout::ZF_SP_OSP:
        return "frmReportPistolenRunde_ZF_SP_OSP";
    case Layout::STD:
        return "frmReportPistolenRunde_STD";
    case Layout::FP:
        break;
    }
    return "frmReportPistolenRunde";
}

bool rowZehntel(report::Report& r) {
    return data::Field::toBoolean(r.value(QStringLiteral("ZEHNTEL")), data::FieldType::String);
}

} // namespace

QString RundenText(int bewerbId, int unterbewerbId) {
    auto u = data::Dataset::query(DM1->IBODatabase,
                                  "select bezeichnung, datum_von, datum_bis from unterbewerb where bewerb_id "
                                  "= :B and unterbewerb_id = :U",
                                  {{"B", bewerbId}, {"U", unterbewerbId}});
    u->Open();
    if (u->IsEmpty()) return {};
    return u->FieldByName("BEZEICHNUNG").AsString() + QStringLiteral(" ") +
           u->FieldByName("DATUM_VON").AsDate().toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral(" - ") +
           u->FieldByName("DATUM_BIS").AsDate().toString(QStringLiteral("dd.MM.yyyy"));
}

TfrmReportPistolenRunde::TfrmReportPistolenRunde(Layout l)
    : layout(l), RLReport(QStringLiteral("Gesamtauswertung")) {
    QFont base(QStringLiteral("Arial"));
    base.setPointSizeF(8);
    RLReport.setDefaultFont(base);
}

void TfrmReportPistolenRunde::Setup(data::Dataset& bewerb) {
    RLImageLOGO = championship::AddListHeader(RLReport, bewerb, QStringLiteral("Gesamtliste"), 96);
    report::Band& head = *RLReport.band(QStringLiteral("Kopf"));
    const double w = RLReport.bodyWidth();
    RLLabelPISTOLENBEWERB = &head.addLabel({110, 42, w - 220, 16}, QStringLiteral("Gesamtliste"));
    RLLabelPISTOLENBEWERB->setName(QStringLiteral("RLLabelPISTOLENBEWERB"));
    RLLabelPISTOLENBEWERB->setAlignment(Qt::AlignCenter);
    RLLabelPISTOLENBEWERB->setBold(true);
    RLLabelRUNDE = &head.addLabel({110, 60, w - 220, 16}, QStringLiteral("Gesamtliste"));
    RLLabelRUNDE->setName(QStringLiteral("RLLabelRUNDE"));
    RLLabelRUNDE->setAlignment(Qt::AlignCenter);
    RLLabelRUNDE->setColor(Qt::black);
    build();
    championship::LogAfterPrint(RLReport, bewerb.FieldByName("BEZEICHNUNG").AsString());
}

void TfrmReportPistolenRunde::build() {
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    auto& klasse = r.addGroup(QStringLiteral("TURNIERKLASSEN_ID"));
    const bool sgkp = layout == Layout::SGKP;
    const double top = sgkp ? 36 : 20;
    auto& heads = klasse.addHeader(top + 18, QStringLiteral("Klasse"));
    heads.addField({0, 2, w, 16}, QStringLiteral("DISZIPLIN")).setBold(true);
    auto& row = r.addBand(report::BandType::Detail, 14, QStringLiteral("Zeile"));

    double x = 0;
    auto column = [&](const QString& head, const QString& field, double width, bool number) {
        auto& h = heads.addLabel({x, top, width - 2, 16}, head);
        h.setBold(true);
        auto& f = row.addField({x, 0, width - 2, 14}, field);
        f.setName(field);
        if (number) {
            h.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            f.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            SetFloatFieldHook(f, [p = &f] { return rowZehntel(p->report()); });
        }
        x += width;
        return &h;
    };
    column(QString(), QStringLiteral("RANG"), 26, false);
    column(QStringLiteral("Name"), QStringLiteral("NAME"), sgkp ? 120 : 150, false);
    column(QStringLiteral("Verein"), QStringLiteral("VEREIN"), sgkp ? 100 : 130, false);
    const QList<Spalte> cols = spalten(layout);
    const double cw = sgkp ? 26 : 34;
    int i = 0;
    for (const Spalte& s : cols) {
        const double start = x;
        report::Label* h = column(QString::fromUtf8(s.kopf), QString::fromLatin1(s.feld), cw, true);
        ++i;
        if (layout == Layout::ZF_SP_OSP) {
            if (i <= 7)
                RLLabelS[size_t(i)] = h;
            else
                RLLabel4 = h;
        }
        // SGKP: the two half-series blocks under their times.
        if (sgkp && (i == 1 || i == 8)) {
            heads
                .addLabel({start, 18, 7 * cw, 16},
                          i == 1 ? QStringLiteral("150 Sekunden") : QStringLiteral("20 Sekunden"))
                .setAlignment(Qt::AlignCenter);
        }
    }
    column(QStringLiteral("GES."), QStringLiteral("SUMME60"), 40, true);
    column(QStringLiteral("IZ"), QStringLiteral("ANZ_IZ"), 24, true);
}

void TfrmReportPistolenRunde::SetzeKoepfe(const QString& art) {
    if (layout != Layout::ZF_SP_OSP) return;
    if (art == QLatin1String("ZF") || art == QLatin1String("SP")) {
        RLLabelS[4]->setText(QStringLiteral("Präz."));
        RLLabel4->setText(QStringLiteral("SF"));
        for (int i = 5; i <= 7; ++i)
            RLLabelS[size_t(i)]->setText(QString::number(i - 4));
        return;
    }
    RLLabelS[4]->setText(QStringLiteral("EG"));
    RLLabel4->setText(QStringLiteral("EG"));
    const char* const marken[] = {"8\"", "6\"", "4\""};
    for (int i = 0; i < 3; ++i) {
        RLLabelS[size_t(i + 1)]->setText(QString::fromLatin1(marken[i]));
        RLLabelS[size_t(i + 5)]->setText(QString::fromLatin1(marken[i]));
    }
}

void TfrmReportPistolenRunde::Open(int bewerbId) {
    QGesamt = data::Dataset::query(DM1->IBODatabase, RundenlisteSQL(layout), {{"BEWERB_ID", bewerbId}});
    QGesamt->Open();
    dsGesamt = std::make_unique<DatasetRowSource>(*QGesamt);
    RLReport.setRowSource(std::make_unique<DatasetRowSource>(*QGesamt));
}

void RundenAuswertung(const RundenAuftrag& a, Layout layout, const QString& eventArt) {
    TfrmReportPistolenRunde form(layout);
    data::Dataset& bewerb = DM1->TBewerb;
    form.Setup(bewerb);
    TranslateReport(QString::fromLatin1(formName(layout)), form.RLReport);
    RundenlisteBerechnen(a, layout, [&] { form.Open(a.bewerbId); });
    form.RLLabelPISTOLENBEWERB->setText(
        DM1->IBODatabase
            .selectValue(
                "select bezeichnung from pistolenbewerb where bewerb_id = :B and pistolenbewerb_id = :P",
                {{"B", a.bewerbId}, {"P", a.pistolenbewerbId}})
            .toString());
    form.RLLabelRUNDE->setText(RundenText(a.bewerbId, a.unterbewerbId));
    form.SetzeKoepfe(eventArt);
    form.RLReport.run(ZelvoConfig ? ZelvoConfig->GetVorschau() : true);
    championship::ExportListCsv(*form.QGesamt, RundenlisteCsvName(a.art));
}

} // namespace pistol
