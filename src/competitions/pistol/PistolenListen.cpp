/*
 * Builds the printed pistol lists: a round's list in four column layouts, the standings over all
 * rounds, team lists for one round and for all rounds, and the team roster. The forms share one
 * path: Setup lays out bands, labels and fields, Open runs a query and hands its dataset to the
 * report as row source, and the report is run after that. Setup has to come before the calls that
 * set row heights or headings, since they use the bands and labels it creates. RundenAuswertung
 * takes the round list from the calculation to the CSV copy.
 */
#include "competitions/pistol/PistolenListen.h"

#include "competitions/championship/MeisterMannschaft.h"
#include "competitions/championship/Rangliste.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/NumberFormat.h"

#include <QProgressBar>

#include <algorithm>
#include <tuple>

namespace pistol {

namespace {

// feld names the query field and kopf is the heading above it. Both point to string literals, so
// nothing is owned here.
struct Spalte {
    const char* feld;
    const char* kopf;
};

// The columns between the club and "GES." per layout.
QList<Spalte> spalten(Layout layout) {
    // The sequence is the printed one, and other code counts on it: build() expects SGKP in two
    // blocks of 7 columns, and SetzeKoepfe expects ZF_SP_OSP to have 8 columns with SUMME30_1 at
    // place 4 and SUMME30_2 at place 8.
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
    // A layout without a case gets no result columns; build() then still prints rank, name, club,
    // total and inner tens.
    return {};
}

// The name is passed to TranslateReport. FP leaves the switch and takes the plain name without a
// suffix.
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

// Looks at the report's current row on each call, so whole rings and tenths may alternate from row
// to row.
bool rowZehntel(report::Report& r) {
    return data::Field::toBoolean(r.value(QStringLiteral("ZEHNTEL")), data::FieldType::String);
}

} // namespace

// Gives the round's name, a space, then its first and last day joined by " - ". An unknown round
// yields an empty text, not an error.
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

// AddListHeader has to run first: the band "Kopf" is fetched by name and dereferenced without a
// check. The two labels get placeholder texts, which the caller replaces before printing.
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

// Lays out class header and detail row together, column by column from left to right. The group
// breaks on TURNIERKLASSEN_ID, so the query has to deliver the rows of a class next to each other.
void TfrmReportPistolenRunde::build() {
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    auto& klasse = r.addGroup(QStringLiteral("TURNIERKLASSEN_ID"));
    const bool sgkp = layout == Layout::SGKP;
    // SGKP has an additional heading line with the times at y 18, so its column headings start at
    // 36 instead of 20 and the header band is 54 high instead of 38.
    const double top = sgkp ? 36 : 20;
    auto& heads = klasse.addHeader(top + 18, QStringLiteral("Klasse"));
    heads.addField({0, 2, w, 16}, QStringLiteral("DISZIPLIN")).setBold(true);
    auto& row = r.addBand(report::BandType::Detail, 14, QStringLiteral("Zeile"));

    double x = 0;
    // Adds a heading and its field at the same x, then moves x on by the full width; both are 2
    // narrower than the column, which leaves a gap. The heading is returned so that SetzeKoepfe
    // can change it later.
    auto column = [&](const QString& head, const QString& field, double width, bool number) {
        auto& h = heads.addLabel({x, top, width - 2, 16}, head);
        h.setBold(true);
        auto& f = row.addField({x, 0, width - 2, 14}, field);
        f.setName(field);
        // The longest name or club wraps onto further lines.
        if (!number) f.setGrow(true);
        if (number) {
            h.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            f.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The capture stores the address of the field itself, not of the local reference, so
            // it remains valid after the lambda returns. The hook asks for the tenths setting when
            // the cell prints, because no row is known during layout.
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
        // Kept because column() moves x, while the SGKP time heading has to begin at the left edge
        // of the block's first column.
        const double start = x;
        report::Label* h = column(QString::fromUtf8(s.kopf), QString::fromLatin1(s.feld), cw, true);
        ++i;
        // Only this layout fills RLLabelS (places 1 to 7, index 0 unused) and RLLabel4 (the 8th
        // column); for the others SetzeKoepfe must not touch them.
        if (layout == Layout::ZF_SP_OSP) {
            if (i <= 7)
                RLLabelS[size_t(i)] = h;
            else
                RLLabel4 = h;
        }
        // SGKP: the two half-series blocks under their times.
        if (sgkp && (i == 1 || i == 8)) {
            // Spans the 7 columns of a block: 7 * 26 = 182 wide, starting at column 1 or column 8.
            heads
                .addLabel({start, 18, 7 * cw, 16},
                          i == 1 ? QStringLiteral("150 Sekunden") : QStringLiteral("20 Sekunden"))
                .setAlignment(Qt::AlignCenter);
        }
    }
    // The last two columns end at x 574 for FP (26 + 150 + 130 + 6 * 34 + 40 + 24) and at x 674
    // for SGKP (26 + 120 + 100 + 14 * 26 + 64). A new column or a wider one has to be checked
    // against the body width.
    column(QStringLiteral("GES."), QStringLiteral("SUMME60"), 40, true);
    column(QStringLiteral("IZ"), QStringLiteral("ANZ_IZ"), 24, true);
}

// Adapts the headings of the layout that several event kinds share. It has to follow Setup, which
// creates the labels, and returns at once for the other layouts, where they are not filled.
void TfrmReportPistolenRunde::SetzeKoepfe(const QString& art) {
    if (layout != Layout::ZF_SP_OSP) return;
    if (art == QLatin1String("ZF") || art == QLatin1String("SP")) {
        RLLabelS[4]->setText(QStringLiteral("Präz."));
        RLLabel4->setText(QStringLiteral("SF"));
        // Columns 5 to 7 become "1" to "3", so the second half starts counting again. Columns 1 to
        // 3 keep the same numbers from spalten().
        for (int i = 5; i <= 7; ++i)
            RLLabelS[size_t(i)]->setText(QString::number(i - 4));
        return;
    }
    RLLabelS[4]->setText(QStringLiteral("EG"));
    RLLabel4->setText(QStringLiteral("EG"));
    const char* const marken[] = {"8\"", "6\"", "4\""};
    // Both halves get the same three times: i = 0 labels columns 1 and 5, i = 2 labels columns 3
    // and 7.
    for (int i = 0; i < 3; ++i) {
        RLLabelS[size_t(i + 1)]->setText(QString::fromLatin1(marken[i]));
        RLLabelS[size_t(i + 5)]->setText(QString::fromLatin1(marken[i]));
    }
}

// Meant to run once the round list has been computed; RundenAuswertung calls it from the callback
// of RundenlisteBerechnen.
void TfrmReportPistolenRunde::Open(int bewerbId) {
    QGesamt = data::Dataset::query(DM1->IBODatabase, RundenlisteSQL(layout), {{"BEWERB_ID", bewerbId}});
    QGesamt->Open();
    dsGesamt = std::make_unique<DatasetRowSource>(*QGesamt);
    // The report owns this row source, but the source works on the dataset held by QGesamt, so the
    // form has to keep that dataset while the report prints.
    RLReport.setRowSource(std::make_unique<DatasetRowSource>(*QGesamt));
}

namespace {

QFont listFont() {
    QFont base(QStringLiteral("Arial"));
    base.setPointSizeF(8);
    return base;
}

// The event and round labels under the competition's name.
std::pair<report::Label*, report::Label*> eventAndRound(report::Report& r) {
    // The band comes from AddListHeader, so that call must precede this one; the pointer is
    // dereferenced without a check.
    report::Band& head = *r.band(QStringLiteral("Kopf"));
    const double w = r.bodyWidth();
    // The texts are placeholders that the caller replaces through the returned pointers. The
    // labels belong to the band, not to the caller.
    auto& e = head.addLabel({110, 42, w - 220, 16}, QStringLiteral("Gesamtliste"));
    e.setName(QStringLiteral("RLLabelPISTOLENBEWERB"));
    e.setAlignment(Qt::AlignCenter);
    e.setBold(true);
    auto& u = head.addLabel({110, 60, w - 220, 16}, QStringLiteral("Gesamtliste"));
    u.setName(QStringLiteral("RLLabelRUNDE"));
    u.setAlignment(Qt::AlignCenter);
    u.setColor(Qt::black);
    return {&e, &u};
}

// A number cell that prints nothing for 0, whole rings ("###").
report::FieldText& zahl(report::Band& band, const QRectF& g, const QString& field) {
    auto& f = band.addField(g, field);
    f.setName(field);
    f.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetFloatFieldHook(f, false);
    return f;
}

// R1..R60 in lines of six from x on.
void rundenZellen(report::Band& row, double x, double cell) {
    for (int n = 1; n <= 60; ++n) {
        const int line = (n - 1) / 6, col = (n - 1) % 6;
        zahl(row, {x + col * cell, 2.0 + 24 * line, cell - 2, 16}, QStringLiteral("R%1").arg(n));
    }
}

// This flag is stored as "T", whereas PUNKTEWERTUNG is tested against "J" further down; the two
// spellings are not interchangeable.
bool mitSchnitt(data::Dataset& bewerb) {
    return bewerb.FieldByName("SCHNITT_BEI_RUNDEN").AsString() == QLatin1String("T");
}

} // namespace

// ------------------------------------------------------------------ overall list

TfrmReportRundenPistolenGesamt::TfrmReportRundenPistolenGesamt()
    : RLReport() {
    RLReport.setDefaultFont(listFont());
}

// One line of 24 for every six rounds begun: 13 rounds give (13 + 5) / 6 = 3 lines, so 72. No
// rounds still take one line, and the cap of 240 holds the 10 lines of 60 rounds.
double TfrmReportRundenPistolenGesamt::BandHoehe(int runden) {
    const int zeilen = std::max(1, (runden + 5) / 6);
    return std::min(240.0, 24.0 * zeilen);
}

// Reads the average setting into schnitt_, since the print callbacks below need it when bewerb is
// no longer at hand. They capture this, so the form must stay at its address until the report has
// run.
void TfrmReportRundenPistolenGesamt::Setup(data::Dataset& bewerb) {
    report::Report& r = RLReport;
    schnitt_ = mitSchnitt(bewerb);
    RLImageLOGO = championship::AddListHeader(r, bewerb, QStringLiteral("Gesamtliste"), 96);
    std::tie(RLLabelPISTOLENBEWERB, RLLabelRUNDE) = eventAndRound(r);
    const double w = r.bodyWidth();
    auto& klasse = r.addGroup(QStringLiteral("TURNIERKLASSEN_ID"));
    auto& heads = klasse.addHeader(40, QStringLiteral("Klasse"));
    heads.addField({0, 2, w, 16}, QStringLiteral("DISZIPLIN")).setBold(true);
    auto& row = r.addBand(report::BandType::Detail, 24, QStringLiteral("RLBandDETAIL"));
    auto head = [&](double x, double width, const QString& text, bool right) -> report::Label& {
        auto& l = heads.addLabel({x, 20, width, 16}, text);
        l.setBold(true);
        if (right) l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto& rang = row.addField({0, 2, 28, 16}, QStringLiteral("RANG"));
    rang.setFormatter(
        [](const QVariant& v) { return v.isNull() ? QString() : v.toString() + QLatin1Char('.'); });
    head(30, 150, QStringLiteral("Name"), false);
    row.addField({30, 2, 148, 16}, QStringLiteral("NAME")).setGrow(true);
    head(180, 130, QStringLiteral("Verein"), false);
    row.addField({180, 2, 128, 16}, QStringLiteral("VEREIN")).setGrow(true);
    RLLabelSCHNITT = &head(310, 46, QStringLiteral("Schnitt"), true);
    auto& schnitt = row.addField({310, 2, 46, 16}, QStringLiteral("SCHNITT"));
    schnitt.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The average prints only if the competition uses it and SetzeRunden has been given at least
    // one round. The text is formatted again from the row's value to get two decimals, so 135
    // prints as 135.00.
    schnitt.setBeforePrintText([this](report::TextElement& self, QString& text, bool& print) {
        print = schnitt_ && anzahl_runden > 0 && PrintFloatField(&self, print);
        text = print ? data::formatNumberMask(self.report().value(QStringLiteral("SCHNITT")).toDouble(),
                                              QStringLiteral("##0.00"))
                     : QString();
    });
    // The six round columns run from 360 to 564 (6 * 34); the total and the inner tens follow from
    // there, so a change of cell or x0 moves them along.
    const double cell = 34, x0 = 360;
    for (int i = 1; i <= 6; ++i)
        RLLabelR[size_t(i)] = &head(x0 + (i - 1) * cell, cell - 2, QString::number(i), true);
    rundenZellen(row, x0, cell);
    head(x0 + 6 * cell, 40, QStringLiteral("GES."), true);
    zahl(row, {x0 + 6 * cell, 2, 40, 16}, QStringLiteral("GESAMT")).setBold(true);
    head(x0 + 6 * cell + 42, 26, QStringLiteral("IZ"), true);
    zahl(row, {x0 + 6 * cell + 42, 2, 26, 16}, QStringLiteral("ANZ_IZ"));
    // The heading is switched when printing starts and follows the same schnitt_ that the cells
    // check, so heading and values appear or vanish together.
    r.setBeforePrint([this](report::Report&) { RLLabelSCHNITT->setVisible(schnitt_); });
    championship::LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString());
}

// Call it after Setup, which creates the band fetched here by name, and before printing: the
// stored count also decides whether averages appear.
void TfrmReportRundenPistolenGesamt::SetzeRunden(int runden) {
    anzahl_runden = runden;
    RLReport.band(QStringLiteral("RLBandDETAIL"))->setHeight(BandHoehe(runden));
}

// The dataset stays in the form because the row source reads from it during printing and
// RundenGesamt exports it to CSV afterwards.
void TfrmReportRundenPistolenGesamt::Open(const QString& sql, const QVariantMap& params) {
    QRndDaten = data::Dataset::query(DM1->IBODatabase, sql, params);
    QRndDaten->Open();
    RLReport.setRowSource(std::make_unique<DatasetRowSource>(*QRndDaten));
}

// ------------------------------------------------------------------ team list of a round

TfrmReportPistolenMannschaft::TfrmReportPistolenMannschaft() : RLReport(QStringLiteral("Mannschaftsliste")) {
    RLReport.setDefaultFont(listFont());
}

// Searches from T12 downwards and returns the place of the last filled name, not the number of
// names: with only T1 and T3 filled the result is 3, so the gap keeps its line. 0 means that no
// name is filled.
int TfrmReportPistolenMannschaft::AnzTeilnehmer(report::Report& r) {
    for (int i = 12; i >= 1; --i)
        if (!r.value(QStringLiteral("T%1").arg(i)).toString().isEmpty()) return i;
    return 0;
}

// Needs the fields T1 to T12 in the query, as the row height is taken from them. With
// klassenGruppe the class group is added before the detail band.
void TfrmReportPistolenMannschaft::Setup(data::Dataset& bewerb, bool klassenGruppe) {
    report::Report& r = RLReport;
    RLImageLOGO = championship::AddListHeader(r, bewerb, QStringLiteral("Mannschaftsliste"), 96);
    std::tie(RLLabelPISTOLENBEWERB, RLLabelRUNDE) = eventAndRound(r);
    if (klassenGruppe) championship::AddTeamClassGroup(r);
    const double w = r.bodyWidth();
    RLBandDETAIL = &r.addBand(report::BandType::Detail, 51, QStringLiteral("RLBandDETAIL"));
    report::Band& row = *RLBandDETAIL;
    row.addField({0, 2, 28, 16}, QStringLiteral("RANG")).setBold(true);
    auto& team = row.addField({30, 2, 220, 16}, QStringLiteral("BEZEICHNUNG"));
    team.setBold(true);
    team.setShrinkToFit(true);
    zahl(row, {260, 2, 50, 16}, QStringLiteral("GESAMT")).setBold(true);
    row.addLabel({320, 2, 20, 16}, QStringLiteral("IZ"));
    zahl(row, {340, 2, 30, 16}, QStringLiteral("ANZ_IZ"));
    RLLabelPUNKTE = &row.addLabel({390, 2, 50, 16}, QStringLiteral("Punkte"));
    RLDBTextPUNKTE = &zahl(row, {440, 2, 40, 16}, QStringLiteral("PUNKTE"));
    Q_UNUSED(w);
    championship::AddMemberLines(row, 30, 22, [](report::FieldText& f) { SetFloatFieldHook(f, false); });
    // The height follows the last filled member; a team without names keeps the last height.
    row.setBeforePrint([](report::Band& self, bool&) {
        const int n = AnzTeilnehmer(self.report());
        if (n > 0) self.setHeight(championship::MannschaftBandHoehe(n));
    });
    // Decided once during layout, since the points setting belongs to the competition and is the
    // same for all rows. Label and value sit in the detail row and are switched together.
    const bool punkte = bewerb.FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");
    RLLabelPUNKTE->setVisible(punkte);
    RLDBTextPUNKTE->setVisible(punkte);
    championship::LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString());
}

void TfrmReportPistolenMannschaft::Open(const QString& sql, const QVariantMap& params) {
    QMannschaftsauswertung = data::Dataset::query(DM1->IBODatabase, sql, params);
    QMannschaftsauswertung->Open();
    RLReport.setRowSource(std::make_unique<DatasetRowSource>(*QMannschaftsauswertung));
}

// ------------------------------------------------------------------ team list over the rounds

TfrmReportPistolenMannschaftGesamt::TfrmReportPistolenMannschaftGesamt()
    : RLReport() {
    RLReport.setDefaultFont(listFont());
}

// The first six rounds fit into 36, and each further six begun add 24: 6 rounds give 36, 7 give
// 60, and 60 give 36 + 9 * 24 = 252, which is also the cap. Fewer than six rounds add nothing.
double TfrmReportPistolenMannschaftGesamt::BandHoehe(int runden) {
    const int weitere = std::max(0, (runden - 6 + 5) / 6);
    return std::min(252.0, 36.0 + 24.0 * weitere);
}

void TfrmReportPistolenMannschaftGesamt::Setup(data::Dataset& bewerb, bool klassenGruppe) {
    report::Report& r = RLReport;
    RLImageLOGO = championship::AddListHeader(r, bewerb, QStringLiteral("Mannschaftsliste"), 96);
    std::tie(RLLabelPISTOLENBEWERB, RLLabelRUNDE) = eventAndRound(r);
    report::Band* heads = nullptr;
    // The column headings go into the class header when there is one, below the class name and
    // therefore in a band of 40. Without classes they get a band of their own, and top drops from
    // 20 to 2.
    if (klassenGruppe) {
        heads = championship::AddTeamClassGroup(r).headers().first();
        heads->setHeight(40);
    } else {
        heads = &r.addBand(report::BandType::ColumnHeader, 20, QStringLiteral("Spalten"));
    }
    const double top = klassenGruppe ? 20 : 2;
    auto head = [&](double x, double width, const QString& text) -> report::Label& {
        auto& l = heads->addLabel({x, top, width, 16}, text);
        l.setBold(true);
        l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    RLBandDETAIL = &r.addBand(report::BandType::Detail, 36, QStringLiteral("RLBandDETAIL"));
    report::Band& row = *RLBandDETAIL;
    row.addField({0, 2, 28, 16}, QStringLiteral("RANG"));
    row.addField({30, 2, 218, 16}, QStringLiteral("BEZEICHNUNG")).setShrinkToFit(true);
    head(250, 50, QStringLiteral("Ges."));
    zahl(row, {250, 2, 50, 16}, QStringLiteral("GESAMT")).setBold(true);
    // Headings and cells share x0 and cell, so they stay aligned; the average begins after the
    // sixth column at 306 + 6 * 36 = 522.
    const double cell = 36, x0 = 306;
    for (int i = 1; i <= 6; ++i)
        head(x0 + (i - 1) * cell, cell - 2, QString::number(i));
    rundenZellen(row, x0, cell);
    RLLabelSCHNITT = &head(x0 + 6 * cell, 50, QStringLiteral("Schnitt"));
    RLDBTextSCHNITT = &row.addField({x0 + 6 * cell, 2, 50, 16}, QStringLiteral("SCHNITT"));
    RLDBTextSCHNITT->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // One decimal for teams, against two in the overall list of the participants. A missing
    // average prints as empty, not as 0.0.
    RLDBTextSCHNITT->setFormatter([](const QVariant& v) {
        return v.isNull() ? QString() : data::formatNumberMask(v.toDouble(), QStringLiteral("##0.0"));
    });
    const bool schnitt = mitSchnitt(bewerb);
    RLLabelSCHNITT->setVisible(schnitt);
    RLDBTextSCHNITT->setVisible(schnitt);
    championship::LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString());
}

// Uses the band pointer that Setup stores, so Setup has to run first.
void TfrmReportPistolenMannschaftGesamt::SetzeRunden(int runden) {
    RLBandDETAIL->setHeight(BandHoehe(runden));
}

void TfrmReportPistolenMannschaftGesamt::Open(const QString& sql, const QVariantMap& params) {
    QMannschaftsauswertung = data::Dataset::query(DM1->IBODatabase, sql, params);
    QMannschaftsauswertung->Open();
    RLReport.setRowSource(std::make_unique<DatasetRowSource>(*QMannschaftsauswertung));
}

// ------------------------------------------------------------------ roster

TfrmReportPistolenMannschaftsListe::TfrmReportPistolenMannschaftsListe()
    : RLReport() {
    RLReport.setDefaultFont(listFont());
}

// All joins are left joins and the round is tested in the join condition, not in the where clause:
// a team without members in the round still yields one row with empty names. Sorting by
// mannschaft_id before the names keeps two teams with the same class and name apart, which the
// report's group needs.
QString TfrmReportPistolenMannschaftsListe::SQL() {
    // A team joins its class by competition, event and class id: two events
    // with the same class id do not double it. Its members of the round follow it.
    return QStringLiteral(
        "select m.mannschaft_id, m.bezeichnung, k.bezeichnung as klasse, t.schuetzen_nr, s.zuname, s.vorname "
        "from pistolenmannschaft m "
        "left join pistolenklassen pk on pk.bewerb_id = m.bewerb_id and pk.pistolenbewerb_id = "
        "m.pistolenbewerb_id "
        "and pk.pistolenklassen_id = m.pistolenklassen_id left join klassen k on k.klassen_id = "
        "pk.klassen_id "
        "left join pistolenmannschaftteilnehmer mt on mt.bewerb_id = m.bewerb_id "
        "and mt.pistolenbewerb_id = m.pistolenbewerb_id and mt.mannschaft_id = m.mannschaft_id "
        "and mt.unterbewerb_id = :U "
        "left join teilnehmer t on t.bewerb_id = mt.bewerb_id and t.teilnehmer_id = mt.teilnehmer_id "
        "left join schuetzen s on s.schuetzen_id = t.schuetzen_id "
        "where m.bewerb_id = :B and m.pistolenbewerb_id = :P "
        "order by k.bezeichnung, m.bezeichnung, m.mannschaft_id, s.zuname, s.vorname");
}

// One row for each team, without members and without the round, in the same team order as SQL().
QString TfrmReportPistolenMannschaftsListe::TeamSQL() {
    return QStringLiteral(
        "select m.bewerb_id, m.pistolenbewerb_id, m.mannschaft_id, m.pistolenklassen_id, m.bezeichnung, "
        "k.bezeichnung as klasse "
        "from pistolenmannschaft m "
        "left join pistolenklassen pk on pk.bewerb_id = m.bewerb_id and pk.pistolenbewerb_id = "
        "m.pistolenbewerb_id "
        "and pk.pistolenklassen_id = m.pistolenklassen_id left join klassen k on k.klassen_id = "
        "pk.klassen_id "
        "where m.bewerb_id = :B and m.pistolenbewerb_id = :P "
        "order by k.bezeichnung, m.bezeichnung, m.mannschaft_id");
}

// Builds its own page header instead of calling AddListHeader. The event label starts empty and is
// left for the caller to fill, while the round text goes into the title, the label and the print
// log.
void TfrmReportPistolenMannschaftsListe::Setup(data::Dataset& bewerb, const QString& runde) {
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    auto& head = r.addBand(report::BandType::PageHeader, 60, QStringLiteral("Kopf"));
    head.addLabel({0, 0, w, 20}, QStringLiteral("Mannschaftsteilnehmer")).setBold(true);
    r.setTitle(QStringLiteral("Mannschaftsteilnehmer ") + runde);
    RLLabelRUNDE = &head.addLabel({0, 20, w, 16}, runde);
    RLLabelRUNDE->setName(QStringLiteral("RLLabelRUNDE"));
    RLLabelPISTOLENBEWERB = &head.addLabel({0, 38, w, 16}, {});
    RLLabelPISTOLENBEWERB->setName(QStringLiteral("RLLabelPISTOLENBEWERB"));
    // A new group starts when the id changes, not the name, so teams with equal names get separate
    // headers.
    auto& team = r.addGroup(QStringLiteral("MANNSCHAFT_ID"));
    team.addHeader(22, QStringLiteral("Mannschaft"))
        .addField({0, 4, w, 16}, QStringLiteral("BEZEICHNUNG"))
        .setBold(true);
    auto& row = r.addBand(report::BandType::Detail, 16, QStringLiteral("Mitglied"));
    row.addField({20, 0, 60, 16}, QStringLiteral("SCHUETZEN_NR"));
    row.addField({90, 0, 160, 16}, QStringLiteral("ZUNAME"));
    row.addField({260, 0, 160, 16}, QStringLiteral("VORNAME"));
    // A team without members of the round prints its name alone.
    row.setBeforePrint([](report::Band& self, bool& print) {
        print = print && !self.report().value(QStringLiteral("ZUNAME")).isNull();
    });
    r.addBand(report::BandType::PageFooter, 18)
        .addSystemText({w - 200, 0, 200, 16}, QStringLiteral("{date}"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    championship::LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString(), runde);
}

// Runs both queries with the same competition and event, so the member rows and the team rows
// cover the same teams. Only the member query feeds the report; the team query is just opened here
// and kept in QTeams.
void TfrmReportPistolenMannschaftsListe::Open(int bewerbId, int pistolenbewerbId, int unterbewerbId) {
    QMannschaft = data::Dataset::query(DM1->IBODatabase, SQL(),
                                       {{"B", bewerbId}, {"P", pistolenbewerbId}, {"U", unterbewerbId}});
    QMannschaft->Open();
    RLReport.setRowSource(std::make_unique<DatasetRowSource>(*QMannschaft));
    QTeams = data::Dataset::query(DM1->IBODatabase, TeamSQL(), {{"B", bewerbId}, {"P", pistolenbewerbId}});
    QTeams->Open();
}

// The order matters: Setup creates the labels, the calculation opens the query through its
// callback, and the print comes once all texts are set. DM1->TBewerb must stand on a.bewerbId,
// because the header is taken from that row.
void RundenAuswertung(const RundenAuftrag& a, Layout layout, const QString& eventArt) {
    TfrmReportPistolenRunde form(layout);
    data::Dataset& bewerb = DM1->TBewerb;
    form.Setup(bewerb);
    TranslateReport(QString::fromLatin1(formName(layout)), form.RLReport);
    // Opening the query inside the callback ties it to the calculation, so the form has its
    // dataset before the report and the CSV copy use it.
    RundenlisteBerechnen(a, layout, [&] { form.Open(a.bewerbId); });
    form.RLLabelPISTOLENBEWERB->setText(
        DM1->IBODatabase
            .selectValue(
                "select bezeichnung from pistolenbewerb where bewerb_id = :B and pistolenbewerb_id = :P",
                {{"B", a.bewerbId}, {"P", a.pistolenbewerbId}})
            .toString());
    form.RLLabelRUNDE->setText(RundenText(a.bewerbId, a.unterbewerbId));
    // Placed after TranslateReport so that the headings for the event kind are the last ones set;
    // for layouts other than ZF_SP_OSP the call changes nothing.
    form.SetzeKoepfe(eventArt);
    form.RLReport.run(ZelvoConfig ? ZelvoConfig->GetVorschau() : true);
    championship::ExportListCsv(*form.QGesamt, RundenlisteCsvName(a.art));
}

} // namespace pistol
