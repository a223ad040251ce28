// The member anonymiser over 20,000 members of two salutations, against the
// floor: the keys read and the same rows updated in the same columns by one
// prepared statement in one transaction. Each side runs several times,
// alternating, on the same file; x_floor is the best time over the floor's
// best, both in wall-clock time (the engine works in this process).
#include "BenchDatabase.h"

#include "data/Query.h"
#include "utilities/brumlet/Umbenennen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

// The fill uses this count; the members counter reports the number the anonymiser passes to its
// progress callback instead.
constexpr int kMembers = 20000;

// Seconds as a double; the benchmark multiplies by 1000 for its millisecond counters.
double timed(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e9;
}

void fillRegister(data::Connection& c) {
    c.startTransaction();
    const QString insert = QStringLiteral(
        "insert into SCHUETZEN (SCHUETZEN_ID, ZUNAME, VORNAME, GEB_DATUM, ANREDE_ID, STRASSE, ORTE_ID, "
        "TEL_PRIVAT, "
        "TEL_FIRMA, VEREIN_ID, BANK, BLZ, KTO_NR, FAX, MOBIL, EMAIL, STATUS) values (:ID, :ZUNAME, :VORNAME, "
        ":GEB, :ANREDE, 'Hauptstraße 12', 4, '07121 4711', '07121 815', 1, 'Kreissparkasse', '64050000', "
        "'1234567890', '07121 816', '0170 1234567', 'schuetze@example.org', 'A')");
    // The modulo terms keep each date valid: the day stays within 1 to 28, which exists in every
    // month. For i = 61 the date is 1941-02-06 and ANREDE_ID is 2.
    for (int i = 1; i <= kMembers; ++i)
        c.execute(insert, {{QStringLiteral("ID"), i},
                           {QStringLiteral("ZUNAME"), QStringLiteral("Müller-%1").arg(i)},
                           {QStringLiteral("VORNAME"), QStringLiteral("Jürgen %1").arg(i % 97)},
                           {QStringLiteral("GEB"),
                            QDateTime(QDate(1940 + i % 60, 1 + i % 12, 1 + i % 28), QTime(0, 0))},
                           {QStringLiteral("ANREDE"), 1 + i % 2}});
    c.commit();
}

void floorRun(data::Connection& c) {
    c.startTransaction();
    // The ids are collected first, and the block ends the query, so no select is still open on the
    // table while its rows are updated.
    QVector<int> ids;
    {
        data::Query q(c, QStringLiteral("select SCHUETZEN_ID from SCHUETZEN"));
        q.exec();
        while (q.next())
            ids.append(q.value(0).toInt());
    }
    const QString update = QStringLiteral(
        "update SCHUETZEN set STRASSE = null, ORTE_ID = null, TEL_PRIVAT = null, TEL_FIRMA = null, "
        "BANK = null, BLZ = null, KTO_NR = null, FAX = null, MOBIL = null, EMAIL = null, "
        "GEB_DATUM = :GEB_DATUM, ZUNAME = :ZUNAME where SCHUETZEN_ID = :SCHUETZEN_ID");
    const QDateTime day(QDate(1970, 11, 11), QTime(0, 0));
    for (int id : ids)
        c.execute(update, {{QStringLiteral("GEB_DATUM"), day},
                           {QStringLiteral("ZUNAME"), QStringLiteral("Müller")},
                           {QStringLiteral("SCHUETZEN_ID"), id}});
    c.commit();
}

void BM_Brumlet_Anonymise20000(benchmark::State& state) {
    QTemporaryDir dir;
    data::Connection& c = OpenBenchDm(dir);
    fillRegister(c);
    const brumlet::RandomSource random = brumlet::ClockSeededRandom();
    // Written by the callback through a reference, so it must outlive the runs below; it keeps the
    // last number reported.
    int rows = 0;
    const brumlet::Fortschritt fortschritt{[&rows](int n) { rows = n; }, {}};
    // Start values in seconds, larger than any real run, so the first iteration replaces both.
    double best = 1e9, floor = 1e9;
    for (auto _ : state) {
        // The register is filled once, before the loop, so from the second iteration on the
        // anonymiser meets rows that the floor run has already overwritten.
        best = std::min(best, timed([&] { brumlet::MitgliederUmbenennen(c, random, fortschritt); }));
        floor = std::min(floor, timed([&] { floorRun(c); }));
    }
    state.counters["members"] = rows;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["best_ms"] = best * 1000;
    state.counters["x_floor"] = best / floor;
    CloseBenchDm();
}

// Five fixed iterations give five alternating pairs. The time the library itself reports covers
// both sides together; the counters set above tell them apart.
BENCHMARK(BM_Brumlet_Anonymise20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows, so whatever is left is a mistyped or foreign
    // argument and ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
