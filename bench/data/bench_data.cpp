// Opening a dataset of 10,000 rows against the floor: a plain SELECT of the
// same rows through data::Query, reading every value. Each dataset benchmark
// reports its time as a ratio to the floor ("x_floor").
//
//   build/bench-bin/bench_data [--benchmark_filter=...]
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Query.h"
#include "data/Script.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// Rows per competition; the table holds twice as many. Because numbering starts at 1, this is also
// the highest TEILNEHMER_ID of competition 5, which the locate benchmark relies on.
constexpr int kRows = 10000;

// Members are destroyed in reverse order, so the connection goes before the temporary directory
// holding its database file. The pointer allows the connection to be made only after the file has
// been created.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    data::ConnectionParams params;
    std::unique_ptr<data::Connection> conn;
    // Average floor time in seconds, shared by the benchmarks; 0 means not measured yet.
    double floorSeconds = 0;

    Fixture() {
        params.file = dir.filePath(QStringLiteral("bench.fdb"));
        data::Connection::createDatabase(params);
        conn = std::make_unique<data::Connection>(params);
        conn->open();
        data::runScript(
            *conn, QStringLiteral(
                       "CREATE TABLE TEILNEHMER (BEWERB_ID INTEGER NOT NULL, TEILNEHMER_ID INTEGER NOT NULL, "
                       "SCHUETZEN_NR INTEGER, NAME VARCHAR(40), VEREIN VARCHAR(50), FINALE VARCHAR(1), "
                       "SUMME NUMERIC(9,1), TEILER DOUBLE PRECISION, DATUM TIMESTAMP, "
                       "CONSTRAINT PK_TEILNEHMER PRIMARY KEY (BEWERB_ID, TEILNEHMER_ID));"));
        conn->startTransaction();
        // The insert names no columns, so its placeholders must follow the column order of the
        // CREATE TABLE above.
        data::Query q(
            *conn, QStringLiteral("INSERT INTO TEILNEHMER VALUES (:B, :T, :N, :NAME, :V, :F, :S, :TE, :D)"));
        const QDateTime d(QDate(2025, 5, 1), QTime(9, 0));
        for (int i = 1; i <= 2 * kRows; ++i) {
            // Two competitions of 10,000 participants; the datasets filter one.
            q.bind(QStringLiteral("B"), i <= kRows ? 5 : 6)
                .bind(QStringLiteral("T"), i)
                .bind(QStringLiteral("N"), i);
            q.bind(QStringLiteral("NAME"), QStringLiteral("Schütze Nummer %1").arg(i));
            q.bind(QStringLiteral("V"), QStringLiteral("Schützengilde Ägidius %1").arg(i % 50));
            // Sums run from 390.5 to 399.5 and keep one decimal, as NUMERIC(9,1) stores them.
            q.bind(QStringLiteral("F"), QStringLiteral("F"))
                .bind(QStringLiteral("S"), 390.5 + i % 10)
                .bind(QStringLiteral("TE"), 12.3 * (i % 100));
            q.bind(QStringLiteral("D"), d.addSecs(i));
            q.exec();
        }
        conn->commit();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Lists nine columns; the loop in floorOnce() reads by index up to that number, so both must
// change together.
const char* const kFloorSql = "SELECT BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_NR, NAME, VEREIN, FINALE, SUMME, "
                              "TEILER, DATUM FROM TEILNEHMER "
                              "WHERE BEWERB_ID = :B ORDER BY BEWERB_ID, TEILNEHMER_ID";

// Times one complete select in seconds, from building the query to its last row. The clock starts
// before fixture() is called here, so callers must have built the fixture already or its inserts
// would be counted.
double floorOnce() {
    const auto t0 = std::chrono::steady_clock::now();
    data::Query q(*fixture().conn, QString::fromLatin1(kFloorSql));
    q.bind(QStringLiteral("B"), 5);
    q.exec();
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < 9; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    if (rows != kRows) throw std::runtime_error("wrong row count");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Uses the floor left by BM_Floor_QuerySelect if that ran earlier. If it was filtered out on the
// command line, the average of ten fresh runs is taken here and kept for the next benchmark.
void reportAgainstFloor(benchmark::State& state, double seconds, int iterations) {
    if (fixture().floorSeconds <= 0) {
        double sum = 0;
        for (int i = 0; i < 10; ++i)
            sum += floorOnce();
        fixture().floorSeconds = sum / 10;
    }
    state.counters["x_floor"] = (seconds / iterations) / fixture().floorSeconds;
    state.counters["rows"] = kRows;
}

void BM_Floor_QuerySelect(benchmark::State& state) {
    // Called for its side effect: the database is filled now, before any timing starts.
    fixture();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += floorOnce();
        ++n;
    }
    // The library may call this function several times while it looks for an iteration count; each
    // call overwrites the value, so the last one stands.
    fixture().floorSeconds = total / n;
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Floor_QuerySelect)->Unit(benchmark::kMillisecond);

void BM_Dataset_OpenFilteredTable(benchmark::State& state) {
    fixture();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // A new dataset per iteration, so construction, filter and opening are all measured. Its
        // destruction falls after the manual clock has stopped and is missing from x_floor.
        data::Dataset ds(*fixture().conn, QStringLiteral("TEILNEHMER"));
        ds.setFilter(QStringLiteral("BEWERB_ID = :B"), {{QStringLiteral("B"), 5}});
        ds.Open();
        if (ds.RecordCount() != kRows) state.SkipWithError("wrong row count");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    reportAgainstFloor(state, total, n);
}
BENCHMARK(BM_Dataset_OpenFilteredTable)->Unit(benchmark::kMillisecond);

void BM_Dataset_RefreshAndWalk(benchmark::State& state) {
    fixture();
    data::Dataset ds(*fixture().conn, QStringLiteral("TEILNEHMER"));
    ds.setFilter(QStringLiteral("BEWERB_ID = :B"), {{QStringLiteral("B"), 5}});
    ds.Open();
    // The fields are looked up once, outside the timing. The loop uses these references across
    // every Refresh(), so it depends on them staying valid.
    data::Field& name = ds.FieldByName(QStringLiteral("NAME"));
    data::Field& summe = ds.FieldByName(QStringLiteral("SUMME"));
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ds.Refresh();
        double sum = 0;
        // Walks every row but reads two of the nine columns, while the floor it is compared with
        // reads all nine.
        for (ds.First(); !ds.Eof(); ds.Next()) {
            benchmark::DoNotOptimize(name.AsString());
            sum += summe.AsFloat();
        }
        benchmark::DoNotOptimize(sum);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    reportAgainstFloor(state, total, n);
}
BENCHMARK(BM_Dataset_RefreshAndWalk)->Unit(benchmark::kMillisecond);

void BM_Dataset_LocateLastRow(benchmark::State& state) {
    fixture();
    data::Dataset ds(*fixture().conn, QStringLiteral("TEILNEHMER"));
    ds.setFilter(QStringLiteral("BEWERB_ID = :B"), {{QStringLiteral("B"), 5}});
    ds.Open();
    for (auto _ : state) {
        // Puts the cursor back so that each search starts from the same place and not from the row
        // found before. This small step is part of the measured time.
        ds.First();
        // Searches for the pair (5, 10000), the highest participant number of the filtered
        // competition. No floor is reported here, as a search has no matching select.
        if (!ds.Locate(QStringLiteral("BEWERB_ID;TEILNEHMER_ID"), QVariantList{5, kRows}))
            state.SkipWithError("not found");
    }
}
BENCHMARK(BM_Dataset_LocateLastRow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
