// Report layout of a 100-page result list and its way into a PDF file, each
// against a floor on the same rows: the same texts, already formatted, drawn
// straight into QPictures (for the layout) or straight into a QPdfWriter (for
// layout plus PDF). The counter x_floor is the run's best time over the
// floor's, both in CPU time of the thread.
#include "report/Report.h"
#include "report/Units.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

using namespace report;

namespace {

constexpr int kPages = 100;
constexpr double kRow = 18;
constexpr double kHeader = 60, kColumns = 20, kFooter = 24;

struct Column {
    double left, width;
    const char* field;
    int decimals;  // -1: text
};
const Column kColumnsOfRow[] = {{0, 30, "RANG", 0},   {40, 235, "NAME", -1}, {280, 195, "VEREIN", -1},
                                {480, 50, "S1", 0},   {530, 50, "S2", 0},    {580, 50, "S3", 0},
                                {640, 60, "SUMME", 1}};

// The page between the margins (10 mm) of A4 portrait, in report units.
QRectF body() { return QRectF(fromMm(10), fromMm(10), fromMm(190), fromMm(277)); }
int rowsPerPage() { return int((body().height() - kHeader - kColumns - kFooter) / kRow); }

struct Data {
    MemoryRowSource source{{"RANG", "NAME", "VEREIN", "S1", "S2", "S3", "SUMME"}};
    QList<QStringList> texts;  // per row, as the report prints them
    QList<QVariantList> rows;
    Data() {
        const int count = kPages * rowsPerPage();
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        for (int i = 0; i < count; ++i) {
            const double s1 = 95 - i % 7, s2 = 94 - i % 5, s3 = 96.5 - i % 4;
            const QString name = QStringLiteral("Müller-Lüdenscheidt %1, Jürgen").arg(i + 1);
            const QString club = QStringLiteral("SG Ägidius Großkötz %1").arg(i % 40);
            rows.append({i + 1, name, club, s1, s2, s3, s1 + s2 + s3});
            source.append(rows.back());
            texts.append({QString::number(i + 1), name, club, locale.toString(s1, 'f', 0), locale.toString(s2, 'f', 0),
                          locale.toString(s3, 'f', 0), locale.toString(s1 + s2 + s3, 'f', 1)});
        }
    }
};

Data& data() {
    static Data d;
    return d;
}

QFont bodyFont() { return reportFont(QStringLiteral("DejaVu Sans"), 8); }
QFont boldFont() { return reportFont(QStringLiteral("DejaVu Sans"), 8, true); }

void buildReport(Report& r) {
    r.setTitle(QStringLiteral("Gesamtauswertung"));
    r.setDefaultFont(bodyFont());
    auto& head = r.addBand(BandType::PageHeader, kHeader);
    auto& title = head.addLabel({0, 0, r.bodyWidth(), 24}, QStringLiteral("Schützengilde Ägidius – Kreismeisterschaft"));
    title.setAlignment(Qt::AlignCenter);
    title.setFontSize(14);
    head.addLine({0, 50, r.bodyWidth(), 4}).setLineWidth(2);
    auto& columns = r.addBand(BandType::ColumnHeader, kColumns);
    for (const Column& c : kColumnsOfRow) columns.addLabel({c.left, 0, c.width, kColumns}, c.field).setBold(true);
    auto& row = r.addBand(BandType::Detail, kRow);
    for (const Column& c : kColumnsOfRow) {
        if (c.decimals < 0) row.addField({c.left, 0, c.width, kRow}, c.field);
        else row.addNumber({c.left, 0, c.width, kRow}, c.field, c.decimals);
    }
    auto& foot = r.addBand(BandType::PageFooter, kFooter);
    foot.addSystemText({0, 4, r.bodyWidth(), 18}, QStringLiteral("Seite {page} von {pages}")).setAlignment(Qt::AlignCenter);
    foot.addSystemText({0, 4, r.bodyWidth(), 18}, QStringLiteral("{date}")).setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r.setRowSource(&data().source);
}

// The floor's pages: the same texts at the same places, no report machinery.
void drawFloorPage(QPainter& p, int page, int pages) {
    const QRectF b = body();
    const int perPage = rowsPerPage();
    p.setFont(reportFont(QStringLiteral("DejaVu Sans"), 14));
    p.drawText(QRectF(b.left(), b.top(), b.width(), 24), Qt::AlignCenter,
               QStringLiteral("Schützengilde Ägidius – Kreismeisterschaft"));
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(b.left(), b.top() + 52), QPointF(b.right(), b.top() + 52));
    p.setPen(Qt::black);
    double y = b.top() + kHeader;
    p.setFont(boldFont());
    for (const Column& c : kColumnsOfRow)
        p.drawText(QRectF(b.left() + c.left, y, c.width, kColumns), Qt::AlignLeft | Qt::AlignVCenter, c.field);
    y += kColumns;
    p.setFont(bodyFont());
    for (int i = page * perPage; i < (page + 1) * perPage; ++i) {
        const QStringList& t = data().texts[i];
        for (int c = 0; c < 7; ++c) {
            const Column& col = kColumnsOfRow[c];
            const int align = col.decimals < 0 ? Qt::AlignLeft : Qt::AlignRight;
            p.drawText(QRectF(b.left() + col.left, y, col.width, kRow), align | Qt::AlignVCenter, t[c]);
        }
        y += kRow;
    }
    const QRectF foot(b.left(), b.bottom() - kFooter + 4, b.width(), 18);
    p.drawText(foot, Qt::AlignCenter, QStringLiteral("Seite %1 von %2").arg(page + 1).arg(pages));
    p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("01.06.2024"));
}

QList<QPicture> floorPictures() {
    QList<QPicture> pictures;
    for (int page = 0; page < kPages; ++page) {
        QPicture pic;
        QPainter p(&pic);
        drawFloorPage(p, page, kPages);
        p.end();
        pictures.append(pic);
    }
    return pictures;
}

QString pdfFile() {
    static QTemporaryDir dir;
    return dir.path() + QStringLiteral("/liste.pdf");
}

void floorPdf() {
    QPdfWriter writer(pdfFile());
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    p.scale(1200 / kUnitsPerInch, 1200 / kUnitsPerInch);
    for (int page = 0; page < kPages; ++page) {
        if (page > 0) writer.newPage();
        drawFloorPage(p, page, kPages);
    }
}

// CPU time of this thread: the machine may be shared, and wall time then
// measures the neighbours more than the report.
double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double timed(const std::function<void()>& work) {
    const double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
}

// Best of five runs of a floor.
double floorSeconds(const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) best = std::min(best, timed(work));
    return best;
}

// The run's best iteration against the floor's best run, like against like.
void report(benchmark::State& state, double best, double floor) {
    state.counters["pages"] = kPages;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["best_ms"] = best * 1000;
    state.counters["x_floor"] = best / floor;
}

void BM_Floor_DrawTextsIntoPictures(benchmark::State& state) {
    data();
    for (auto _ : state) benchmark::DoNotOptimize(floorPictures());
}

// Each iteration times the floor and the report one after the other, so that
// both see the same load of the machine; the best of each are compared.
void BM_Report_Layout(benchmark::State& state) {
    Report r;
    buildReport(r);
    double best = 1e9, floor = 1e9;
    for (auto _ : state) {
        floor = std::min(floor, timed([] { floorPictures(); }));
        best = std::min(best, timed([&] {
            if (r.prepare().pageCount() != kPages) state.SkipWithError("page count is not 100");
        }));
    }
    report(state, best, floor);
}

void BM_Floor_DrawTextsIntoPdf(benchmark::State& state) {
    data();
    for (auto _ : state) floorPdf();
}

void BM_Report_LayoutAndPdf(benchmark::State& state) {
    Report r;
    buildReport(r);
    double best = 1e9, floor = 1e9;
    for (auto _ : state) {
        floor = std::min(floor, timed([] { floorPdf(); }));
        best = std::min(best, timed([&] { r.prepare().writePdf(pdfFile()); }));
    }
    report(state, best, floor);
}

// What the report log stores and the report display loads back: the size of
// the stream for the 100 pages (the time is Google Benchmark's own).
void BM_Report_StreamRoundTrip(benchmark::State& state) {
    Report r;
    buildReport(r);
    const PreparedReport& prepared = r.prepare();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray stream = prepared.toStream();
        bytes = stream.size();
        benchmark::DoNotOptimize(PreparedReport::fromStream(stream));
    }
    state.counters["stream_kb"] = double(bytes) / 1024;
}

// The report display: one stored page loaded and painted at screen size,
// against painting the same page straight from the floor's texts.
void BM_Report_LoadAndPaintOnePage(benchmark::State& state) {
    Report r;
    buildReport(r);
    r.setRowSource(nullptr);
    MemoryRowSource onePage({"RANG", "NAME", "VEREIN", "S1", "S2", "S3", "SUMME"});
    for (int i = 0; i < rowsPerPage(); ++i) onePage.append(data().rows.at(i));
    r.setRowSource(&onePage);
    const QByteArray stream = r.prepare().toStream();
    const QSize size = PageSetup().sizeUnits().toSize();
    const double floor = floorSeconds([&] {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        drawFloorPage(p, 0, 1);
    });
    double best = 1e9;
    for (auto _ : state)
        best = std::min(best, timed([&] { benchmark::DoNotOptimize(PreparedReport::fromStream(stream).renderPage(0)); }));
    state.counters["stream_kb"] = double(stream.size()) / 1024;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["best_ms"] = best * 1000;
    state.counters["x_floor"] = best / floor;
}

BENCHMARK(BM_Floor_DrawTextsIntoPictures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Report_Layout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor_DrawTextsIntoPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Report_LayoutAndPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Report_StreamRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Report_LoadAndPaintOnePage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
