// Start lists of 5,000 participants against the floor: a plain SELECT of the
// same rows through data::Query, reading every value, plus writing the same
// bytes to a file. Each export reports its time as a ratio to the floor
// ("x_floor").
//
//   build/bin/bench_startlisten [--benchmark_filter=...]
#include "core/datamodule/dm.h"
#include "data/Query.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "scoring/Startlisten.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

// Both floor queries must return one row per inserted participant, as floorOnce throws on any
// other row count.
constexpr int kRows = 5000;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One instance serves all benchmarks through fixture(). The destructor body runs before the
// members are destroyed, so the data module is deleted while the temporary directory still exists.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    QString folder;
    platform::ScriptedMessages messages; // the export's information boxes
    // Mean floor seconds per list, filled by floor() on first use; 0 means not measured yet.
    double disagFloor = 0, meytonFloor = 0;

    Fixture() {
        folder = dir.filePath(QStringLiteral("listen"));
        QDir().mkpath(folder);
        OpenBenchDm(dir);
        data::Connection& c = DM1->IBODatabase;
        c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                  "mannschaftswertung, disag_export) values (1, 'Landesmeisterschaft 2024', 1, 'F', 0, 'N', 'N', 0)");
        c.execute("insert into vereine (verein_id, bezeichnung) values (901, 'SV Musterdorf')");
        c.execute("insert into orte (orte_id, plz, bezeichnung, nation) values (901, '1234', 'Musterdorf', 'A')");
        // One transaction around all 10,000 inserts, so the setup commits once instead of once per
        // row.
        c.startTransaction();
        data::Query s(c, "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, anrede_id, strasse, "
                         "orte_id, verein_id, status) values (:S, :Z, :V, :G, 2, 'Hauptstr. 1', 901, 901, 'A')");
        data::Query t(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                         "turnierklassen_id, verein_id) values (1, :T, :S, :T, 1, 901)");
        for (int n = 1; n <= kRows; ++n) {
            // The day never exceeds 28, so the date is valid in every month. For n = 5000 it is
            // 1970-09-17: 5000 % 60 = 20, 5000 % 12 = 8, 5000 % 28 = 16.
            s.bind("S", 10000 + n)
                .bind("Z", QStringLiteral("Zuname%1").arg(n))
                .bind("V", QStringLiteral("Vorname%1").arg(n))
                .bind("G", QDateTime(QDate(1950 + n % 60, 1 + n % 12, 1 + n % 28), QTime()));
            s.exec();
            // :T fills both teilnehmer_id and schuetzen_nr, so the numbers run from 1 and every
            // row passes the "schuetzen_nr > 0" condition of kDisagRows. :S must match the
            // schuetzen_id bound above, or the join in kMeytonRows loses the row.
            t.bind("T", n).bind("S", 10000 + n);
            t.exec();
        }
        c.commit();
        // The tables are opened after the commit, positioned on competition 1 and ordered by
        // schuetzen_nr, the same order as the floor queries.
        DM1->TBewerb.Open();
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        DM1->TTeilnehmer.setFilter("BEWERB_ID = :B", {{"B", 1}});
        DM1->TTeilnehmer.setIndexFieldNames("SCHUETZEN_NR");
        DM1->TTeilnehmer.Open();
    }
    ~Fixture() {
        delete DM1;
        DM1 = nullptr;
    }

    // The rows a list reads and bytes of its size written to a file.
    double floorOnce(const QString& sql) {
        // The clock covers preparing and running the select, converting each value to UTF-8 text
        // and writing the file.
        const auto t0 = std::chrono::steady_clock::now();
        data::Query q(DM1->IBODatabase, sql);
        q.exec();
        QByteArray bytes;
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i)
                bytes += q.value(i).toString().toUtf8() + ';';
            bytes += "\r\n";
            ++rows;
        }
        // A select that missed rows would make the floor too short and every ratio built on it too
        // high, so the run stops instead.
        if (rows != kRows) throw std::runtime_error("wrong row count");
        QFile f(folder + QStringLiteral("/floor.csv"));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        return seconds(t0);
    }
    static constexpr const char* kDisagRows =
        "select schuetzen_nr, zuname, vorname, geb_datum, verein_bezeichnung, nation, plz, ort, anrede, strasse, "
        "geschlecht from teilnehmer_v1 where bewerb_id = 1 and schuetzen_nr > 0 order by schuetzen_nr";
    static constexpr const char* kMeytonRows =
        "select t.schuetzen_nr, t.schuetzen_id, s.zuname, s.vorname from teilnehmer t "
        "join schuetzen s on s.schuetzen_id = t.schuetzen_id where t.bewerb_id = 1 order by t.schuetzen_nr";
    // Runs the select five times and keeps the mean in the caller's cache; later calls return it
    // without measuring. Each list needs a cache of its own because the two selects read different
    // columns.
    double floor(double& cache, const char* sql) {
        if (cache <= 0) {
            double sum = 0;
            for (int i = 0; i < 5; ++i)
                sum += floorOnce(QString::fromLatin1(sql));
            cache = sum / 5;
        }
        return cache;
    }
};

Fixture& fixture() {
    // Built on the first call. The "ms" counter of BM_Floor leaves this setup out, since floorOnce
    // starts its clock only after fixture() has returned.
    static Fixture f;
    return f;
}

void BM_Floor(benchmark::State& state, const char* sql) {
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += fixture().floorOnce(QString::fromLatin1(sql));
        ++n;
    }
    state.counters["ms"] = total / n * 1e3;
}
BENCHMARK_CAPTURE(BM_Floor, Disag, Fixture::kDisagRows)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Floor, Meyton, Fixture::kMeytonRows)->Unit(benchmark::kMillisecond);

// The whole Disag export: every participant is new.
void BM_Startliste_Disag(benchmark::State& state) {
    Fixture& f = fixture();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        // Puts disag_export back to the value the fixture inserted, so each iteration starts from
        // the same state. Both the library's timer and t0 leave the update out.
        state.PauseTiming();
        DM1->IBODatabase.execute("update bewerb set disag_export = 0 where bewerb_id = 1");
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        if (!startlisten::TStartlistenExport(*DM1, nullptr).Disag(f.folder)) throw std::runtime_error("no list");
        total += seconds(t0);
        ++n;
    }
    // The floor is fetched after the loop, so its runs don't count towards the export's time. A
    // mean export of 0.03 s over a floor of 0.01 s gives 3.
    state.counters["x_floor"] = (total / n) / f.floor(f.disagFloor, Fixture::kDisagRows);
}
BENCHMARK(BM_Startliste_Disag)->Unit(benchmark::kMillisecond);

// Unlike the Disag benchmark, this one resets nothing between iterations.
void BM_Startliste_Meyton(benchmark::State& state) {
    Fixture& f = fixture();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        startlisten::TStartlistenExport(*DM1, nullptr).Meyton(f.folder);
        total += seconds(t0);
        ++n;
    }
    state.counters["x_floor"] = (total / n) / f.floor(f.meytonFloor, Fixture::kMeytonRows);
}
BENCHMARK(BM_Startliste_Meyton)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
