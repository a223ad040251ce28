// The report display: a 100-page list stored by Zelvo, read from REPORT_LOG
// by Rovendal's data module and every page shown in the page view 1920
// pixels wide, against selecting the blob and rendering the same pages with
// renderPage at the same scale. The counter x_floor is the best time over
// the floor's best, both in CPU time of the thread.
#include "BenchDatabase.h"

#include "core/datamodule/db_config.h"
#include "displays/rovendal/RovendalDM.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

namespace {

// Compares a stored report's way from the database to the screen with a bare select and render of
// the same pages. The case builds a list, stores it through DM1 and opens the same database file
// again through rdm, whose ReadReport feeds a PageView page by page. The floor reads the blob over
// the first connection and renders at the zoom the view has settled on, so the view has to run
// first in each iteration. A shorter loop afterwards times the reading alone for both sides.
double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Counts CPU time of the calling thread only, so waits and work done by other threads are left
// out.
double timed(const std::function<void()>& work) {
    const double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
}

void BM_Rovendal_ReadAndShow100Pages(benchmark::State& state) {
    QTemporaryDir dir;
    data::Connection& c = OpenBenchDm(dir);
    // A result list of 100 pages, stored as Zelvo stores it after printing.
    report::Report list(QStringLiteral("frmReportMeisterGesamt"));
    report::MemoryRowSource rows({"RANG", "NAME", "VEREIN", "SUMME"});
    auto& row = list.addBand(report::BandType::Detail, 16);
    row.addField({0, 0, 40, 16}, "RANG");
    row.addField({50, 0, 300, 16}, "NAME");
    row.addField({360, 0, 250, 16}, "VEREIN");
    row.addNumber({620, 0, 80, 16}, "SUMME", 1);
    list.addBand(report::BandType::PageFooter, 20)
        .addSystemText({0, 0, list.bodyWidth(), 20}, QStringLiteral("Seite {page} von {pages}"));
    // Runs on across the rounds below, so each batch of 200 rows continues the numbering of the
    // one before.
    int n = 0;
    while (true) {
        for (int i = 0; i < 200; ++i, ++n)
            rows.append({n + 1, QStringLiteral("Müller-Lüdenscheidt %1, Jürgen").arg(n + 1),
                         QStringLiteral("SG Ägidius Großkötz %1").arg(n % 40), 600.0 - n * 0.01});
        list.setRowSource(&rows);
        // The whole list is laid out again after each batch, as the page count is known only then.
        // It may end above 100, which is why the real number is reported as "pages".
        if (list.prepare().pageCount() >= 100) break;
    }
    DM1->Insert_ReportLog_Report(QStringLiteral("Landesmeisterschaft"), QStringLiteral("Luftgewehr"), list);
    // Takes the largest id as that of the row just stored, which holds as long as nothing else
    // inserts into this database.
    const int id = c.selectValue(QStringLiteral("select max(REPORT_LOG_ID) from REPORT_LOG")).toInt();
    const int pages = list.prepared().pageCount();

    // Rovendal's side on the same file, and its page view 1920 wide.
    DbConfig->SetDatabaseName(QString(), c.params().file);
    rovendal::TDM1 rdm;
    rdm.OpenDB();
    report::PageView view;
    // The frame takes its width on the left and on the right, so it is added twice.
    view.resize(1920 + 16 + view.frameWidth() * 2, 1080);
    view.setFit(report::PageView::Fit::PageWidth);
    view.show();
    // Lets the pending show and resize events run now, so that they do not fall into the first
    // timed pass.
    QApplication::processEvents();

    double best = 1e9, floor = 1e9, zoom = 0;
    for (auto _ : state) {
        best = std::min(best, timed([&] {
                            const auto r = rdm.ReadReport(id);
                            if (!r) state.SkipWithError("the stored report was not read");
                            view.setReport(*r);
                            // Starts at 1 because setReport is counted on to show page 0.
                            for (int p = 1; p < r->pageCount(); ++p)
                                view.setCurrentPage(p);
                            // Emptying the view belongs to the timed work, and the next iteration
                            // begins without a report set.
                            view.setReport(report::PreparedReport());
                        }));
        // Read before the floor runs, because renderPage below needs this scale to produce pages
        // of the same size.
        zoom = view.zoom();
        floor = std::min(
            floor, timed([&] {
                const QByteArray blob =
                    c.selectValue(QStringLiteral("select REPORT from REPORT_LOG where REPORT_LOG_ID = :ID"),
                                  {{"ID", id}})
                        .toByteArray();
                const report::PreparedReport r = report::PreparedReport::fromStream(blob);
                for (int p = 0; p < r.pageCount(); ++p)
                    benchmark::DoNotOptimize(r.renderPage(p, zoom));
            }));
    }
    // Three tries outside the benchmark loop, so they do not count towards the library's own time.
    double readOnly = 1e9, floorRead = 1e9;
    for (int i = 0; i < 3; ++i) {
        readOnly = std::min(readOnly, timed([&] { benchmark::DoNotOptimize(rdm.ReadReport(id)); }));
        floorRead = std::min(
            floorRead, timed([&] {
                benchmark::DoNotOptimize(report::PreparedReport::fromStream(
                    c.selectValue(QStringLiteral("select REPORT from REPORT_LOG where REPORT_LOG_ID = :ID"),
                                  {{"ID", id}})
                        .toByteArray()));
            }));
    }
    state.counters["read_ms"] = readOnly * 1000;
    state.counters["floor_read_ms"] = floorRead * 1000;
    state.counters["pages"] = pages;
    // Shows the page width really reached: a zoom of 2.4 on a page 800 wide would give 1920.
    state.counters["width_px"] = zoom * list.prepared().pageSize().width();
    state.counters["floor_ms"] = floor * 1000;
    state.counters["best_ms"] = best * 1000;
    state.counters["x_floor"] = best / floor;
    // The second access to the file is closed first, then the bench database that c refers to; c
    // must not be used after that.
    rdm.CloseDB();
    CloseBenchDm();
}

BENCHMARK(BM_Rovendal_ReadAndShow100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // The plugin is chosen when QApplication is constructed, so the default has to be in place by
    // then; a setting from the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
