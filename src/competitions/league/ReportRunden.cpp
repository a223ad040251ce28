/*
 * Builds the printed lists of the league: overall results, final, team standings and teams with
 * their members. Each class lays out its bands in Setup(), which begins with header(); that call
 * also stores the competition id, the kind and the average switch. Open() then runs the SQL with
 * this id and connects the rows to the report, and Run() prints, so the order is Setup(), Open(),
 * Run(). Cells are tied to columns by field name, and hooks on them settle format and visibility
 * for each row at print time.
 */
#include "competitions/league/ReportRunden.h"

#include "competitions/championship/Rangliste.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/NumberFormat.h"

#include <QStringList>

#include <algorithm>

namespace league {

namespace {

// Ties together the column names ending in 1 to 60, the ten lines of six cells and the limit
// kMaxRunden of the rounds frame; a change here needs all of them changed.
constexpr int kRunden = 60;
constexpr Qt::Alignment kRechts = Qt::AlignRight | Qt::AlignVCenter;

// Lines of six cells, rounded up: 6 rounds give 11 / 6 = 1, 7 give 12 / 6 = 2. The clamp keeps one
// line for 0 rounds and at most ten for more than 60.
int zeilen(int runden) {
    return std::clamp((runden + 5) / 6, 1, kRunden / 6);
}

// Read from the current row at print time, because classes with and without tenths can stand in
// the same list.
bool rowZehntel(report::Report& r) {
    return data::Field::toBoolean(r.value(QStringLiteral("ZEHNTEL")), data::FieldType::String);
}

QString fieldOf(report::TextElement& self) {
    // The cast holds only for elements made by addField(), so hooks that use this must not be put
    // on a label.
    return static_cast<report::FieldText&>(self).field();
}

// "3." for rank 3, nothing without a rank.
void rankCell(report::FieldText& cell) {
    cell.setFormatter(
        [](const QVariant& v) { return v.isNull() ? QString() : v.toString() + QLatin1Char('.'); });
}

// A number that prints only when not 0, in the given mask.
void maskCell(report::FieldText& cell, const QString& mask) {
    // The number is read again from the row, not parsed from the prepared text, so the mask works
    // on the value itself.
    cell.setBeforePrintText([mask](report::TextElement& self, QString& text, bool& print) {
        print = PrintFloatField(&self, print);
        text =
            print ? data::formatNumberMask(self.report().value(fieldOf(self)).toDouble(), mask) : QString();
    });
}

// A number always printed (when it has a value) in the mask of its row's tenths.
void alwaysRingCell(report::FieldText& cell) {
    cell.setBeforePrintText([](report::TextElement& self, QString& text, bool&) {
        // Only a missing value gives an empty cell; a 0 is printed, unlike in maskCell().
        const QVariant v = self.report().value(fieldOf(self));
        text = v.isNull() ? QString()
                          : data::formatNumberMask(v.toDouble(), FormatMask(rowZehntel(self.report())));
    });
}

void ringCell(report::FieldText& cell) {
    // The hook keeps a reference to the cell, so it must be given the element stored in the band,
    // not a copy. The tenths are asked for at each call and so follow the row.
    SetFloatFieldHook(cell, [&cell] { return rowZehntel(cell.report()); });
}

report::Label& head(report::Band& band, const QRectF& g, const QString& text, bool right = true) {
    auto& l = band.addLabel(g, text);
    l.setBold(true);
    if (right) l.setAlignment(kRechts);
    return l;
}

report::FieldText& cell(report::Band& band, const QRectF& g, const QString& field, bool right = true) {
    auto& f = band.addField(g, field);
    // The element is named after its column, so it can be found by the field it prints.
    f.setName(field);
    if (right) f.setAlignment(kRechts);
    return f;
}

// The 60 round cells in ten lines of six, from x, each w wide, lines h apart.
template <class Hook>
void roundCells(report::Band& row, const QString& prefix, double x, double w, double h, Hook hook) {
    for (int j = 0; j < kRunden; ++j)
        hook(cell(row, {x + w * (j % 6), h * (j / 6), w - 3, 15}, prefix + QString::number(j + 1)));
}

// Kind 7: the three positions and three empty heads; otherwise 1 to 6.
void roundHeads(std::array<report::Label*, 6>& heads, int art) {
    static const char* const stellungen[] = {"K", "L", "S", "", "", ""};
    // The text is set through the pointers, so all six labels have to be created before this is
    // called.
    for (int i = 0; i < 6; ++i)
        heads[size_t(i)]->setText(art == 7 ? QString::fromLatin1(stellungen[i]) : QString::number(i + 1));
}

} // namespace

// Detail height for the ring list, 24 a line as in its roundCells() call: 8 rounds need two lines,
// so 48.
double RingeZeilenHoehe(int runden) {
    return 24.0 * zeilen(runden);
}
double PunkteZeilenHoehe(int runden) {
    return 20.0 * zeilen(runden);
}
// The first line counts 36, the height Setup() gives the team band, and each further line adds 24:
// 8 rounds give 60.
double MannschaftZeilenHoehe(int runden) {
    return 36.0 + 24.0 * (zeilen(runden) - 1);
}

RundenListe::RundenListe(const QString& caption) : RLReport(caption) {
    QFont base(QStringLiteral("Arial"));
    base.setPointSizeF(8);
    RLReport.setDefaultFont(base);
}

// Defaulted here and not in the class, because the types held by the unique_ptr members must be
// complete where they are destroyed.
RundenListe::~RundenListe() = default;

// Has to be the first step of every Setup(): the layout after it reads art_ and schnitt_, and
// Open() needs bewerbId_.
void RundenListe::header(data::Dataset& bewerb, const QString& titel, const QString& unterbewerb) {
    bewerbId_ = bewerb.FieldByName("BEWERB_ID").AsInteger();
    art_ = bewerb.FieldByName("BEW_ART_ID").AsInteger();
    schnitt_ = bewerb.FieldByName("SCHNITT_BEI_RUNDEN").AsBoolean();
    const double w = RLReport.bodyWidth();
    RLImageLOGO = championship::AddListHeader(RLReport, bewerb, titel, 96);
    // The title goes into the band "Kopf" of the common list header, so it can be added only after
    // AddListHeader(). It leaves 110 free on both sides and is therefore centred on the page.
    RLLabelRUNDE = &RLReport.band(QStringLiteral("Kopf"))->addLabel({110, 42, w - 220, 18}, {});
    RLLabelRUNDE->setName(QStringLiteral("RLLabelRUNDE"));
    RLLabelRUNDE->setAlignment(Qt::AlignCenter);
    RLLabelRUNDE->setBold(true);
    championship::LogAfterPrint(RLReport, bewerb.FieldByName("BEZEICHNUNG").AsString(), unterbewerb);
}

void RundenListe::Open(const QString& sql, const QVariantMap& params) {
    QVariantMap p = params;
    // The competition from header() is filled in only if the SQL names the parameter and the
    // caller has not given a value; the caller's value wins.
    if (sql.contains(QLatin1String(":BEWERB_ID")) && !p.contains(QStringLiteral("BEWERB_ID")))
        p.insert(QStringLiteral("BEWERB_ID"), bewerbId_);
    Query = data::Dataset::query(DM1->IBODatabase, sql, p);
    Query->Open();
    // The row source refers to the dataset and the report to the row source, so both are kept in
    // members until printing is done.
    source = std::make_unique<DatasetRowSource>(*Query);
    RLReport.setRowSource(source.get());
}

void RundenListe::Run(bool preview) {
    RLReport.run(preview);
}

void RundenListe::ExportCsv(const QString& fileName) {
    // Exports the rows of the opened query; before Open() there are none and the call does
    // nothing.
    if (Query) championship::ExportListCsv(*Query, fileName);
}

// ---- overall individual lists ----

TfrmReportRundenGesamt::TfrmReportRundenGesamt()
    : TfrmReportRundenGesamt(QString(), false) {}

TfrmReportRundenGesamt::TfrmReportRundenGesamt(const QString& caption, bool punkte)
    : RundenListe(caption), punkte_(punkte) {}

// Differs from the base class only in the flag, which makes the shared Setup() choose the points
// columns, masks and line height.
TfrmReportRundenGesamtPunkte::TfrmReportRundenGesamtPunkte()
    : TfrmReportRundenGesamt(QString(), true) {}

// %1 becomes r.g1 to r.g60 followed by r.r1 to r.r60. The club is an inner join, so a row without
// a matching club drops out, as does one with a total of 0. The text ends inside the where clause
// with a blank, so that further conditions and an order can be appended.
QString TfrmReportRundenGesamt::SelectSQL() {
    QStringList cols;
    for (int i = 1; i <= kRunden; ++i)
        cols << QStringLiteral("r.g%1").arg(i);
    for (int i = 1; i <= kRunden; ++i)
        cols << QStringLiteral("r.r%1").arg(i);
    return QStringLiteral(
               "select r.pistolenbewerb, r.disziplin, r.rang, r.name, v.bezeichnung as verein, r.gesamt, "
               "r.schnitt, r.anz_iz, r.punkte, r.sortierung, r.zehntel, r.bewerb_id, r.teilnehmer_id, "
               "r.turnierklassen_id, r.wertklassen_id, r.mannschaft_id, r.zuname, r.vorname, r.verein_id, "
               "%1, r.punktegesamt from rnddaten r join vereine v on v.verein_id = r.verein_id "
               "where r.bewerb_id = :BEWERB_ID and r.gesamt > 0 ")
        .arg(cols.join(QStringLiteral(", ")));
}

// The points layout prints RP1 to RP60, which SelectSQL() does not name; r.* takes in all columns
// of rnddaten.
QString TfrmReportRundenGesamt::PunkteSelectSQL() {
    return QStringLiteral(
        "select r.*, v.bezeichnung as verein from rnddaten r join vereine v on v.verein_id = "
        "r.verein_id where r.bewerb_id = :BEWERB_ID and r.gesamt > 0 ");
}

void TfrmReportRundenGesamt::Setup(data::Dataset& bewerb) {
    header(bewerb, QStringLiteral("Gesamtliste"));
    RLLabelRUNDE->setText(punkte_ || bewerb.FieldByName("BEW_ART_ID").AsInteger() != 7
                              ? QStringLiteral("Gesamtliste Runden")
                              : QStringLiteral("Gesamtliste"));
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    // Columns: rank, name, club, average, total, six rounds a line, inner tens.
    const double xRang = 0, xName = 28, xVerein = 160, xSchnitt = 262, xGes = 304, xRunde = 352, wRunde = 27;
    // Six rounds of 27 take 162 from 352 on, so this column starts at 514 and gets what the page
    // has left. Wider round columns make it narrower.
    const double xIz = xRunde + 6 * wRunde, wIz = w - xIz;

    // The group changes with the class id, so the rows have to arrive sorted by class; otherwise a
    // class would get its heading more than once.
    auto& g = r.addGroup(QStringLiteral("TURNIERKLASSEN_ID"));
    g.setName(QStringLiteral("RLGroupKLASSE"));
    auto& kopf = g.addHeader(38, QStringLiteral("RLBand1"));
    auto& klasse = cell(kopf, {0, 2, w, 16}, QStringLiteral("DISZIPLIN"), false);
    klasse.setBold(true);
    auto& schnittKopf = head(kopf, {xSchnitt, 20, xGes - xSchnitt - 3, 16}, QStringLiteral("Schnitt"));
    schnittKopf.setName(QStringLiteral("RLLabelSCHNITT"));
    schnittKopf.setVisible(schnitt_);
    head(kopf, {xGes, 20, xRunde - xGes - 3, 16}, QStringLiteral("GES."));
    for (int i = 0; i < 6; ++i) {
        RLLabelR[size_t(i)] = &head(kopf, {xRunde + wRunde * i, 20, wRunde - 3, 16}, QString::number(i + 1));
        RLLabelR[size_t(i)]->setName(QStringLiteral("RLLabelR%1").arg(i + 1));
    }
    // The points list keeps the numbers 1 to 6 set in the loop, even for kind 7.
    if (!punkte_) roundHeads(RLLabelR, art_);
    head(kopf, {xIz, 20, wIz, 16}, QStringLiteral("IZ"));

    // 24 holds one line of rounds. With more than six, the band needs the height from
    // RingeZeilenHoehe() or PunkteZeilenHoehe().
    auto& row = r.addBand(report::BandType::Detail, 24, QStringLiteral("RLBandDETAIL"));
    RLBandDETAIL = &row;
    rankCell(cell(row, {xRang, 0, xName - xRang - 4, 15}, QStringLiteral("RANG")));
    // The longest name or club wraps onto further lines.
    cell(row, {xName, 0, xVerein - xName - 3, 15}, QStringLiteral("NAME"), false).setGrow(true);
    cell(row, {xVerein, 0, xSchnitt - xVerein - 3, 15}, QStringLiteral("VEREIN"), false).setGrow(true);
    cell(row, {xSchnitt, 0, xGes - xSchnitt - 3, 15}, QStringLiteral("SCHNITT"))
        .setBeforePrintText([this](report::TextElement& self, QString& text, bool&) {
            const QVariant v = self.report().value(QStringLiteral("SCHNITT"));
            // The average needs the competition's switch, a round count other than 0 and a value.
            // anzahl_runden is read while printing, so it may still be set after Setup(), but this
            // object has to live until the report has run.
            text = schnitt_ && anzahl_runden != 0 && !v.isNull()
                       ? data::formatNumberMask(v.toDouble(), QStringLiteral("##0.00"))
                       : QString();
        });
    auto& ges = cell(row, {xGes, 0, xRunde - xGes - 3, 15},
                     punkte_ ? QStringLiteral("PUNKTEGESAMT") : QStringLiteral("GESAMT"));
    ges.setBold(true);
    if (punkte_)
        ges.setBeforePrintText([](report::TextElement& self, QString& text, bool&) {
            const QVariant v = self.report().value(fieldOf(self));
            text = v.isNull() ? QString() : data::formatNumberMask(v.toDouble(), QStringLiteral("###"));
        });
    else
        alwaysRingCell(ges);
    // The line distance must agree with PunkteZeilenHoehe() and RingeZeilenHoehe(), or the last
    // lines of rounds would not fit the band.
    const double zeile = punkte_ ? 20 : 24;
    if (punkte_)
        roundCells(row, QStringLiteral("RP"), xRunde, wRunde, zeile,
                   [](report::FieldText& f) { maskCell(f, QStringLiteral("###")); });
    else
        roundCells(row, QStringLiteral("R"), xRunde, wRunde, zeile, ringCell);
    // Inner tens are a count, so the hook gets a fixed false and not the row's tenths flag.
    SetFloatFieldHook(cell(row, {xIz, 0, wIz, 15}, QStringLiteral("ANZ_IZ")), false);
}

// ---- final list ----

TfrmReportRundenFinale::TfrmReportRundenFinale() : RundenListe(QString()) {}

// The class id is subtracted from the largest 32-bit integer and sorted descending, which puts
// small ids first: 5 and 9 become 2147483642 and 2147483638, so class 5 leads. The column
// TURNIERKLASSEN_ID of this result is therefore not the real id. The 3 in the order by is a
// position in the select list, so a column inserted before it would change the sorting.
QString TfrmReportRundenFinale::FinaleSQL() {
    QStringList r;
    for (int i = 1; i <= 10; ++i)
        r << QStringLiteral("r%1").arg(i);
    return QStringLiteral(
               "select bewerb_id, teilnehmer_id, 2147483647 - turnierklassen_id as turnierklassen_id, "
               "bezeichnung, zuname, vorname, verein, rang, total, summe60, %1, final_summe, anz10, anz9, "
               "anz8, anz7, anz6, anz5, anz4, anz3, anz2, anz1, summe_stechen, summe_stechen_gesamt, "
               "sortierung, zehntel, zuname || ' ' || vorname as name from finale where bewerb_id = "
               ":BEWERB_ID "
               "order by bewerb_id, sortierung, 3 desc, total desc, summe_stechen desc, teilnehmer_id")
        .arg(r.join(QStringLiteral(", ")));
}

void TfrmReportRundenFinale::Setup(data::Dataset& bewerb) {
    header(bewerb, QStringLiteral("Finale"));
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    const double xName = 30, xVerein = 150, xVk = 250, xR = 290, wR = 19, xSumme = xR + 10 * wR;
    // The ten shots end at 290 + 10 * 19 = 480; the three sums share the rest of the width
    // equally.
    const double wS = (w - xSumme) / 3;
    // The heads stand over every class, which carries its label in them.
    auto& g = r.addGroup(QStringLiteral("TURNIERKLASSEN_ID"));
    g.setName(QStringLiteral("RLGroupKLASSE"));
    auto& kopf = g.addHeader(22, QStringLiteral("Spalten"));
    head(kopf, {0, 2, xName - 3, 16}, QStringLiteral("Rang"), false);
    // A data field within the heading, so each class group shows its own label there.
    cell(kopf, {xName, 2, xVk - xName - 3, 16}, QStringLiteral("BEZEICHNUNG"), false).setBold(true);
    head(kopf, {xVk, 2, xR - xVk - 3, 16}, QStringLiteral("VK"));
    for (int i = 0; i < 10; ++i)
        head(kopf, {xR + wR * i, 2, wR - 2, 16}, QString::number(i + 1));
    head(kopf, {xSumme, 2, wS - 3, 16}, QStringLiteral("Summe"));
    head(kopf, {xSumme + wS, 2, wS - 3, 16}, QStringLiteral("Gesamt"));
    head(kopf, {xSumme + 2 * wS, 2, wS - 3, 16}, QStringLiteral("Stechen"));

    auto& row = r.addBand(report::BandType::Detail, 16, QStringLiteral("RLBandDETAIL"));
    RLBandDETAIL = &row;
    rankCell(cell(row, {0, 0, xName - 6, 15}, QStringLiteral("RANG")));
    cell(row, {xName, 0, xVerein - xName - 3, 15}, QStringLiteral("NAME"), false).setGrow(true);
    cell(row, {xVerein, 0, xVk - xVerein - 3, 15}, QStringLiteral("VEREIN"), false).setGrow(true);
    // The qualification total in its class's mask; the final shots and sums carry tenths.
    auto zahl = [](report::FieldText& f) -> report::FieldText& {
        SetFloatFieldHook(f, true);
        return f;
    };
    // This total goes by the row's tenths flag, while the cells made with zahl() have tenths fixed
    // to on.
    ringCell(cell(row, {xVk, 0, xR - xVk - 3, 15}, QStringLiteral("SUMME60")));
    for (int i = 0; i < 10; ++i)
        zahl(cell(row, {xR + wR * i, 0, wR - 2, 15}, QStringLiteral("R%1").arg(i + 1)));
    zahl(cell(row, {xSumme, 0, wS - 3, 15}, QStringLiteral("FINAL_SUMME")));
    zahl(cell(row, {xSumme + wS, 0, wS - 3, 15}, QStringLiteral("TOTAL"))).setBold(true);
    zahl(cell(row, {xSumme + 2 * wS, 0, wS - 3, 15}, QStringLiteral("SUMME_STECHEN")));
}

// ---- team standings ----

TfrmReportRundenMannschaftGesamt::TfrmReportRundenMannschaftGesamt()
    : TfrmReportRundenMannschaftGesamt(QString(), false) {}

TfrmReportRundenMannschaftGesamt::TfrmReportRundenMannschaftGesamt(const QString& caption, bool punkte)
    : RundenListe(caption), punkte_(punkte) {}

TfrmReportRundenMannschaftGesamtPunkte::TfrmReportRundenMannschaftGesamtPunkte()
    : TfrmReportRundenMannschaftGesamt(QString(), true) {}

// Teams with a total of 0 are left out. Like the individual SQL, it ends in an open where clause
// for further conditions and the order.
QString TfrmReportRundenMannschaftGesamt::SelectSQL() {
    return QStringLiteral("select * from mannschaftsauswertung where bewerb_id = :BEWERB_ID and gesamt > 0 ");
}

void TfrmReportRundenMannschaftGesamt::Setup(data::Dataset& bewerb, bool klassenGruppe) {
    header(bewerb, QStringLiteral("Mannschaftsliste"));
    RLLabelRUNDE->setText(QStringLiteral("Gesamtauswertung"));
    // The second title belongs to the league kinds only.
    RLLabelRUNDE->setVisible(art_ == 6 || art_ == 7);
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    // Rank, team, total (points), six rounds a line, average or total.
    const double xName = 30, xGes = 220, xRunde = 280, wRunde = 36, xEnde = xRunde + 6 * wRunde,
                 wEnde = w - xEnde;

    report::Band* kopf = nullptr;
    // With classes, the column heads share the group's header with the class name, so it is raised
    // to 40 and they start at 20. Without classes they get a column header of their own, 20 high,
    // and start at 2.
    if (klassenGruppe) {
        RLGroupKLASSE = &championship::AddTeamClassGroup(r);
        kopf = RLGroupKLASSE->headers().constFirst();
        kopf->setHeight(40);
    } else {
        kopf = &r.addBand(report::BandType::ColumnHeader, 20, QStringLiteral("Spalten"));
    }
    const double y = klassenGruppe ? 20 : 2;
    head(*kopf, {xGes, y, xRunde - xGes - 3, 16},
         punkte_ ? QStringLiteral("Punkte") : QStringLiteral("Ges."));
    for (int i = 0; i < 6; ++i) {
        RLLabelR[size_t(i)] = &head(*kopf, {xRunde + wRunde * i, y, wRunde - 3, 16}, QString::number(i + 1));
        RLLabelR[size_t(i)]->setName(QStringLiteral("RLLabelR%1").arg(i + 1));
    }
    // Unlike in the individual list, the position heads for kind 7 also apply to the points
    // variant.
    roundHeads(RLLabelR, art_);
    // The last column changes its meaning: with points it holds the ring total, since the column
    // beside the team shows the points; otherwise it holds the average.
    auto& ende =
        head(*kopf, {xEnde, y, wEnde, 16}, punkte_ ? QStringLiteral("GES.") : QStringLiteral("Schnitt"));
    ende.setName(punkte_ ? QStringLiteral("RLLabelGES") : QStringLiteral("RLLabelSCHNITT"));
    // Only the average depends on the competition's switch; the ring total of the points variant
    // stays visible.
    if (!punkte_) ende.setVisible(schnitt_);

    auto& row = r.addBand(report::BandType::Detail, 36, QStringLiteral("RLBandDETAIL"));
    RLBandDETAIL = &row;
    rankCell(cell(row, {0, 0, xName - 6, 15}, QStringLiteral("RANG")));
    auto& team = cell(row, {xName, 0, xGes - xName - 3, 15}, QStringLiteral("BEZEICHNUNG"), false);
    team.setBold(true);
    team.setGrow(true);
    if (punkte_) {
        maskCell(cell(row, {xGes, 0, xRunde - xGes - 3, 15}, QStringLiteral("PUNKTE")),
                 QStringLiteral("###"));
        // The round points come from the same R columns as the rings in the other variant; only
        // the mask differs. The individual list reads its points from RP columns instead.
        roundCells(row, QStringLiteral("R"), xRunde, wRunde, 24,
                   [](report::FieldText& f) { maskCell(f, QStringLiteral("###")); });
        ringCell(cell(row, {xEnde, 0, wEnde, 15}, QStringLiteral("GESAMT")));
    } else {
        alwaysRingCell(cell(row, {xGes, 0, xRunde - xGes - 3, 15}, QStringLiteral("GESAMT")));
        roundCells(row, QStringLiteral("R"), xRunde, wRunde, 24, ringCell);
        auto& schnitt = cell(row, {xEnde, 0, wEnde, 15}, QStringLiteral("SCHNITT"));
        schnitt.setVisible(schnitt_);
        schnitt.setBeforePrintText([](report::TextElement& self, QString& text, bool&) {
            const QVariant v = self.report().value(QStringLiteral("SCHNITT"));
            text = v.isNull() ? QString() : data::formatNumberMask(v.toDouble(), QStringLiteral("###"));
        });
    }
}

// ---- teams with their members ----

TfrmReportRundenMannschaftsListe::TfrmReportRundenMannschaftsListe()
    : RundenListe(QString()) {}

TfrmReportRundenMannschaftsListe::~TfrmReportRundenMannschaftsListe() = default;

void TfrmReportRundenMannschaftsListe::Setup(data::Dataset& bewerb, int unterbewerbId,
                                             const QString& rundenName) {
    // Kept for the member query, which has to list the teams as they stand in this round.
    unterbewerbId_ = unterbewerbId;
    header(bewerb, QStringLiteral("Mannschaftsteilnehmer ") + rundenName, rundenName);
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    auto& row = r.addBand(report::BandType::Detail, 20, QStringLiteral("RLBandDETAIL"));
    RLBandDETAIL = &row;
    // The number of members differs from team to team, so the band has to follow the height that
    // the member label sets for itself.
    row.setAutoHeight(true);
    row.addField({0, 2, w, 16}, QStringLiteral("BEZEICHNUNG")).setBold(true);
    // Only prepared here, with team 0 as a placeholder; the label's hook binds the real team for
    // each row. The join on rndmtei limits the members to those of the chosen round.
    QMitglieder = data::Dataset::query(
        DM1->IBODatabase,
        QStringLiteral(
            "select t.schuetzen_nr, t.zuname, t.vorname from teilnehmer_v1 t join rndmtei m on "
            "m.bewerb_id = t.bewerb_id and m.teilnehmer_id = t.teilnehmer_id where t.bewerb_id = :B and "
            "m.unterbewerb_id = :U and m.mannschaft_id = :M order by t.zuname, t.vorname"),
        {{"B", bewerbId_}, {"U", unterbewerbId_}, {"M", 0}});
    data::Dataset* detail = QMitglieder.get();
    auto& members = row.addLabel({20, 20, w - 20, 16}, {});
    members.setName(QStringLiteral("RLSubDetailDETAIL"));
    members.setWordWrap(true);
    // Runs for each team row while it prints: it reopens the query with that row's team and turns
    // the members into one text with a line each. The hook holds a plain pointer to the dataset,
    // so QMitglieder must not be replaced or freed before the report has run.
    members.setBeforePrintText([detail](report::TextElement& self, QString& text, bool& print) {
        detail->Close();
        detail->setParam(QStringLiteral("M"), self.report().value(QStringLiteral("MANNSCHAFT_ID")));
        detail->Open();
        QStringList lines;
        for (detail->First(); !detail->Eof(); detail->Next())
            lines << QStringLiteral("%1  %2 %3")
                         .arg(detail->FieldByName("SCHUETZEN_NR").AsString(),
                              detail->FieldByName("ZUNAME").AsString(),
                              detail->FieldByName("VORNAME").AsString());
        text = lines.join(QLatin1Char('\n'));
        // A team without members prints its name alone.
        print = !lines.isEmpty();
        // 16 for each member, so three members give 48; an empty team keeps the height of one
        // line.
        self.setHeight(16.0 * std::max<qsizetype>(1, lines.size()));
    });
}

// MANNSCHAFT_ID has to stay in the select list, because the member hook reads it from the row. The
// class is a left join, so a team without one is still listed, and the team id settles the order
// of teams with the same name. The competition comes from header(), so Setup() has to run first.
void TfrmReportRundenMannschaftsListe::Open() {
    RundenListe::Open(
        QStringLiteral("select m.mannschaft_id, m.bewerb_id, m.bezeichnung, m.heim_gast, "
                       "m.turnierklassen_id, k.klassen_bezeichnung from mannschaft m left join "
                       "turnierklassen_v1 k on k.bewerb_id = m.bewerb_id and k.turnierklassen_id = "
                       "m.turnierklassen_id where m.bewerb_id = :BEWERB_ID "
                       "order by k.klassen_bezeichnung, m.bezeichnung, m.mannschaft_id"));
}

} // namespace league
