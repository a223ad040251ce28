// Sums of championship result rows against the floor: a plain SELECT of the
// shots (R1..R60, T1..T60) of the same rows through data::Query, reading
// every value. Times per row are reported as a ratio to the floor's time per
// row ("x_floor"), each size against the floor of its own rows: the pass over
// all rows runs on 2,000 and on 8,000 rows, so a cost growing faster than
// the rows shows as a larger ratio of the larger one. Opening the result
// table on the 2,000 rows of a competition has a floor of its own: the same
// rows with every column through data::Query, reading every value. A
// result dialog's opening on a stored row (ErgebnisZeileAnlegen, which reads
// the row as stored now) has a floor of its own: a prepared single-row
// SELECT of the same columns by the same key, reading every value.
//
//   build/bench-bin/bench_results [--benchmark_filter=...]
//   valgrind --tool=callgrind --instr-atstart=no build/bench-bin/bench_results --benchmark_filter=BM_Open
//     (the instructions of openResults and floorAllColumns, inclusive, per call)
//   valgrind --tool=callgrind --instr-atstart=no build/bench-bin/bench_results --benchmark_filter=BM_Open_ResultRow
//     (openResultRows against floorResultRows, inclusive, per call)
#include "core/datamodule/dm.h"
#include "data/Query.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "BenchDatabase.h"
#include "BenchDigest.h"
#include "BenchProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <stdexcept>

namespace {

// Competitions 1 (all series) and 2 (the two best) of kRows rows each,
// competition 3 (all series) of kLargeRows rows.
constexpr int kRows = 2000;
constexpr int kLargeRows = 8000;

int rowsOf(int bewerbId) {
    return bewerbId == 3 ? kLargeRows : kRows;
}
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    std::map<int, double> floorPerRow; // by competition

    Fixture() {
        OpenBenchDm(dir);
        data::Connection& c = DM1->IBODatabase;
        // Competitions 1 and 3 score all series, competition 2 its two best.
        for (int b : {1, 2, 3}) {
            c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                      "schuss_bild, "
                      "mannschaftswertung, wertungsart, anzahl_beste_serien, zuschlag_einzelwertung) "
                      "values (:B, 'Bank', 1, 'F', 0, 'N', 'N', :W, 2, 'T')",
                      {{"B", b}, {"W", b == 2 ? "B" : ""}});
            c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                      "disziplin, schuss_pro_scheibe, scheiben_type_id, zehntel, zuschlag_art) "
                      "values (:B, 1, 60, 'F', 1, 'LG', 1, 3, 'T', 'N')",
                      {{"B", b}});
        }
        QString cols, params;
        for (int n = 1; n <= 60; ++n) {
            cols += QStringLiteral(", r%1, t%1, x%1, y%1").arg(n);
            params += QStringLiteral(", :R%1, :T%1, :X%1, :Y%1").arg(n);
        }
        c.startTransaction();
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, zuschlag) values (:B, :T, :T, :T, 1, 1, :Z)");
        data::Query dg(c, "insert into durchgang (bewerb_id, teilnehmer_id" + cols + ") values (:B, :T" +
                              params + ")");
        QRandomGenerator rnd(42);
        for (int b : {1, 2, 3})
            for (int t = 1; t <= rowsOf(b); ++t) {
                tn.bind("B", b).bind("T", t).bind("Z", t % 3);
                tn.exec();
                dg.bind("B", b).bind("T", t);
                for (int n = 1; n <= 60; ++n) {
                    const double ring = 8.0 + rnd.bounded(30) / 10.0; // 8.0 .. 10.9
                    dg.bind(QStringLiteral("R%1").arg(n), ring)
                        .bind(QStringLiteral("T%1").arg(n), 10.0 + rnd.bounded(5000) / 10.0)
                        .bind(QStringLiteral("X%1").arg(n), rnd.bounded(2000) - 1000)
                        .bind(QStringLiteral("Y%1").arg(n), rnd.bounded(2000) - 1000);
                }
                dg.exec();
            }
        c.commit();
        for (data::Dataset* d : {&DM1->TBewerb, &DM1->TScheibentyp, &DM1->TTurnierklassen, &DM1->TTeilnehmer,
                                 &DM1->THandeingabe})
            d->Open();
    }

    ~Fixture() {
        delete DM1;
        DM1 = nullptr;
    }

    void useCompetition(int bewerbId) {
        DM1->TBewerb.Locate("BEWERB_ID", bewerbId);
        data::Dataset& d = DM1->TDurchgang;
        d.Close();
        d.setFilter("BEWERB_ID = :B", {{"B", bewerbId}});
        d.Open();
    }

    double floorOnce(int bewerbId = 1) {
        QString cols;
        for (int n = 1; n <= 60; ++n)
            cols += QStringLiteral("%1r%2, t%2").arg(n == 1 ? "" : ", ").arg(n);
        const auto t0 = std::chrono::steady_clock::now();
        data::Query q(DM1->IBODatabase, "select " + cols + " from durchgang where bewerb_id = :B");
        q.bind("B", bewerbId);
        q.exec();
        int rows = 0;
        double sum = 0;
        while (q.next()) {
            for (int i = 0; i < 120; ++i)
                sum += q.value(i).toDouble();
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        if (rows != rowsOf(bewerbId)) throw std::runtime_error("wrong row count");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rows;
    }

    // The result table opened on competition 1, as a list opens it. Not
    // inlined: the profile keeps the open and its floor apart.
    [[gnu::noinline]] double openResults() {
        const auto t0 = std::chrono::steady_clock::now();
        useCompetition(1);
        if (DM1->TDurchgang.RecordCount() != kRows) throw std::runtime_error("wrong row count");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // The same rows, every column of the table, read value by value.
    [[gnu::noinline]] double floorAllColumns() {
        const auto t0 = std::chrono::steady_clock::now();
        data::Query q(DM1->IBODatabase, "select * from durchgang where bewerb_id = :B");
        q.bind("B", 1);
        q.exec();
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        if (rows != kRows) throw std::runtime_error("wrong row count");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    // Result dialogs opened on kDialogRows stored rows of competition 1, one
    // after the other, as the program opens them.
    static constexpr int kDialogRows = 100;
    [[gnu::noinline]] double openResultRows() {
        const auto t0 = std::chrono::steady_clock::now();
        data::Dataset& d = DM1->TDurchgang;
        for (int t = 1; t <= kDialogRows; ++t)
            DM1->ErgebnisZeileAnlegen(d, QStringLiteral("BEWERB_ID;TEILNEHMER_ID"), {1, t},
                                      [] { throw std::runtime_error("the row is stored"); });
        if (d.FieldByName("TEILNEHMER_ID").AsInteger() != kDialogRows) throw std::runtime_error("wrong row");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // The same rows, each by a prepared SELECT of the dataset's columns.
    std::unique_ptr<data::Query> rowFloor;
    [[gnu::noinline]] double floorResultRows() {
        if (!rowFloor) {
            QStringList cols;
            data::Dataset& d = DM1->TDurchgang;
            for (int i = 0; i < d.FieldCount(); ++i)
                if (d.Fields(i).isData()) cols.append(d.Fields(i).FieldName());
            rowFloor = std::make_unique<data::Query>(
                DM1->IBODatabase, "select " + cols.join(", ") +
                                      " from durchgang where bewerb_id = :B and teilnehmer_id = :T");
        }
        const auto t0 = std::chrono::steady_clock::now();
        for (int t = 1; t <= kDialogRows; ++t) {
            rowFloor->bind("B", 1).bind("T", t);
            rowFloor->exec();
            if (!rowFloor->next()) throw std::runtime_error("no row");
            for (int i = 0; i < rowFloor->columnCount(); ++i)
                benchmark::DoNotOptimize(rowFloor->value(i));
            rowFloor->close();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    double floor(int bewerbId = 1) {
        double& perRow = floorPerRow[bewerbId];
        if (perRow <= 0) {
            double sum = 0;
            for (int i = 0; i < 5; ++i)
                sum += floorOnce(bewerbId);
            perRow = sum / 5;
        }
        return perRow;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Every field of the current row (data, calculated, looked up) as one line.
QString rowText(data::Dataset& d) {
    QStringList cols;
    for (int i = 0; i < d.FieldCount(); ++i)
        cols.append(d.Fields(i).FieldName() + QLatin1Char('=') + benchdigest::text(d.Fields(i).Value()));
    return cols.join(QLatin1Char('|'));
}

void report(benchmark::State& state, double seconds, int rows, int bewerbId = 1) {
    state.counters["x_floor"] = (seconds / rows) / fixture().floor(bewerbId);
    state.counters["floor_us_per_row"] = fixture().floor(bewerbId) * 1e6;
}

void BM_Floor_SelectShots(benchmark::State& state) {
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += fixture().floorOnce();
        ++n;
    }
    state.counters["us_per_row"] = total / n * 1e6;
}
BENCHMARK(BM_Floor_SelectShots)->Unit(benchmark::kMillisecond);

// Opening the result table on the 2,000 rows of a competition.
void BM_Open_Results(benchmark::State& state) {
    Fixture& f = fixture();
    f.openResults(); // the table's structure read once, as the program does
    double floor = 0, open = 0;
    int n = 0;
    for (auto _ : state) {
        floor += ZelvoBenchProfiled([&] { return f.floorAllColumns(); });
        open += ZelvoBenchProfiled([&] { return f.openResults(); });
        ++n;
    }
    state.counters["x_floor"] = open / floor;
    state.counters["floor_ms"] = floor / n * 1e3;
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Open_Results)->Unit(benchmark::kMillisecond)->Iterations(3);

// Result dialogs opened on stored rows of a competition whose table is open.
void BM_Open_ResultRow(benchmark::State& state) {
    Fixture& f = fixture();
    f.useCompetition(1);
    f.openResultRows(); // each statement prepared once, as the program does
    f.floorResultRows();
    double floor = 0, open = 0;
    int n = 0;
    for (auto _ : state) {
        floor += ZelvoBenchProfiled([&] { return f.floorResultRows(); });
        open += ZelvoBenchProfiled([&] { return f.openResultRows(); });
        ++n;
    }
    state.counters["x_floor"] = open / floor;
    state.counters["floor_us_per_row"] = floor / n / Fixture::kDialogRows * 1e6;
}
BENCHMARK(BM_Open_ResultRow)->Unit(benchmark::kMillisecond)->Iterations(20);

// One row in edit, its sums computed again and again (a result view after a read-out).
void oneRow(benchmark::State& state, int bewerbId) {
    fixture().useCompetition(bewerbId);
    data::Dataset& d = DM1->TDurchgang;
    d.First();
    d.Edit();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        DM1->TDurchgangCalcFields();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    benchdigest::Digest digest;
    digest.values(QStringLiteral("the row's fields after the sums"), {rowText(d)});
    d.Cancel();
    report(state, total, n);
    benchdigest::check(state, QStringLiteral("BM_Sum_OneRow_Bewerb%1").arg(bewerbId), digest);
}
void BM_Sum_OneRow_AllSeries(benchmark::State& state) {
    oneRow(state, 1);
}
void BM_Sum_OneRow_BestSeries(benchmark::State& state) {
    oneRow(state, 2);
}
BENCHMARK(BM_Sum_OneRow_AllSeries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sum_OneRow_BestSeries)->Unit(benchmark::kMicrosecond);

// A ranking's pass: every row of the competition edited and its sums computed
// (participant and class found by the operation itself); the argument is the
// number of rows.
void BM_Sum_AllRows(benchmark::State& state) {
    const int bewerbId = state.range(0) == kLargeRows ? 3 : 1;
    fixture().useCompetition(bewerbId);
    data::Dataset& d = DM1->TDurchgang;
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (d.First(); !d.Eof(); d.Next()) {
            d.Edit();
            DM1->TDurchgangCalcFields();
            d.Cancel();
            ++rows;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    report(state, total, rows, bewerbId);
    state.counters["rows"] = rowsOf(bewerbId);
    // The sums of every row once more, untimed, for the digest.
    QStringList sums;
    for (d.First(); !d.Eof(); d.Next()) {
        d.Edit();
        DM1->TDurchgangCalcFields();
        sums.append(rowText(d));
        d.Cancel();
    }
    benchdigest::Digest digest;
    digest.values(QStringLiteral("every row's fields after its sums"), sums);
    benchdigest::check(
        state, bewerbId == 1 ? QStringLiteral("BM_Sum_AllRows") : QStringLiteral("BM_Sum_AllRows/8000"),
        digest);
}
BENCHMARK(BM_Sum_AllRows)->Arg(kRows)->Arg(kLargeRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchdigest::exitCode();
}
