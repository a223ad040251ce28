// The participant search over 5,000 participants: one keystroke's refilter
// against one pass over the same rows in memory, and reading the list when
// the dialog opens against a plain SELECT of its query reading every value.
// Each is reported as a ratio to its floor measured in the same run ("x_floor").
//
//   build/bin/bench_teilnehmer_suchen [--benchmark_filter=...]
#include "core/widgets/NamenListe.h"
#include "core/datamodule/dm.h"
#include "data/Query.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

// The fixture inserts this many participants, and both the fixture and selectOnce() throw if the
// query returns any other count, so a ratio is not reported over a wrong data set.
constexpr int kRows = 5000;

// The list and the select floor run this same text, so both do the same database work. Column
// order matters: the fixture picks texts by position, 4 for zuname, 5 for vorname and 7 for
// verein_bezeichnung.
const QString kSql = QStringLiteral(
    "select bewerb_id, schuetzen_nr, teilnehmer_id, schuetzen_id, zuname, vorname, geb_datum, verein_bezeichnung, "
    "klasse from teilnehmer_v1 where bewerb_id = :bewerb_id order by zuname, vorname, verein_bezeichnung");

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Owns the temporary database directory and the data the two floors are measured on. Members are
// destroyed after the destructor body, so DM1 is deleted before the directory goes away.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    QList<QStringList> memory; // the rows' texts, as the list holds them
    // Best floor times in seconds; 0 means not measured yet, and pass() and select() fill them on
    // first use.
    double passFloor = 0, selectFloor = 0;

    Fixture() {
        OpenBenchDm(dir);
        data::Connection& c = DM1->IBODatabase;
        c.startTransaction();
        for (int v = 1; v <= 50; ++v)
            c.execute("insert into vereine (verein_id, bezeichnung) values (:V, :B)",
                      {{"V", v}, {"B", QStringLiteral("Schützenverein %1").arg(v)}});
        c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                  "mannschaftswertung) values (1, 'Landesmeisterschaft', 1, 'F', 1, 'F', 'S')");
        data::Query s(c, "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                         "values (:I, :Z, :V, '1980-01-01', :C, 'A')");
        data::Query t(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                         "turnierklassen_id, verein_id) values (1, :I, :I, :I, 1, :C)");
        const QStringList names = {"Maier", "Müller", "Huber", "Schmid", "Öztürk", "Wagner", "Becker", "Hofmann"};
        for (int i = 1; i <= kRows; ++i) {
            // The running number makes each surname distinct: i = 1 gives "Müller1", i = 8 wraps
            // to "Maier8". Of the 5,000 rows 625 start with "Mü" (i = 1, 9, ..., 4993).
            const QString zuname = names[i % names.size()] + QString::number(i);
            // 1 + i % 50 stays within 1 to 50, the club numbers inserted above; the participant
            // row below uses the same formula, so it has its shooter's club.
            s.bind("I", i).bind("Z", zuname).bind("V", QStringLiteral("Vorname%1").arg(i % 97)).bind("C", 1 + i % 50);
            s.exec();
            t.bind("I", i).bind("C", 1 + i % 50);
            t.exec();
        }
        c.commit();
        data::Query q(c, kSql);
        q.bind("bewerb_id", 1);
        q.exec();
        while (q.next()) memory.append({q.value(4).toString(), q.value(5).toString(), q.value(7).toString()});
        if (memory.size() != kRows) throw std::runtime_error("wrong row count");
    }
    ~Fixture() {
        delete DM1;
        DM1 = nullptr;
    }

    // One pass over the rows in memory, touching each row's three texts.
    double passOnce() {
        const auto t0 = Clock::now();
        qsizetype n = 0;
        for (const QStringList& r : memory) n += r[0].size() + r[1].size() + r[2].size();
        // Marks the sum as used; otherwise the compiler could drop the whole loop and the floor
        // would shrink to nothing.
        benchmark::DoNotOptimize(n);
        return since(t0);
    }
    double selectOnce() {
        const auto t0 = Clock::now();
        // The query is built, bound, executed and read inside the timing, because opening the list
        // is also charged for its complete run.
        data::Query q(DM1->IBODatabase, kSql);
        q.bind("bewerb_id", 1);
        q.exec();
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i) benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        if (rows != kRows) throw std::runtime_error("wrong row count");
        return since(t0);
    }
    // Returns the smallest of `times` results, which filters out runs disturbed by other load. The
    // first call sits before the loop, so f runs at least once even for times below 1.
    template <class F> static double best(F f, int times) {
        double b = f();
        for (int i = 1; i < times; ++i) b = std::min(b, f());
        return b;
    }
    // Measures 50 passes on the first call and returns the stored best afterwards, so x_floor and
    // floor_us rest on the same number.
    double pass() {
        if (passFloor <= 0) passFloor = best([this] { return passOnce(); }, 50);
        return passFloor;
    }
    double select() {
        if (selectFloor <= 0) selectFloor = best([this] { return selectOnce(); }, 5);
        return selectFloor;
    }
};

// Built on the first call, so the inserts run before a benchmark's loop, not inside it. Callers
// fetch it first because DM1 is used right after.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// One list shared by both benchmarks. They call fixture() before liste(), and statics are
// destroyed in reverse order, so the list is gone before the fixture deletes DM1.
TNamenListe* liste() {
    static TNamenListe l({{"ZUNAME", "Zuname", 0}, {"VORNAME", "Vorname", 0}, {"KLASSE", "Klasse", 0},
                          {"VEREIN_BEZEICHNUNG", "Verein", 0}, {"GEB_DATUM", "Geb.Datum", 0},
                          {"SCHUETZEN_NR", "S.Nr.", 0}},
                         QStringLiteral("TEILNEHMER_ID"), {"SCHUETZEN_NR", "ZUNAME", "VORNAME", "VEREIN_BEZEICHNUNG"});
    return &l;
}

void BM_Refilter_OneKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    TNamenListe* l = liste();
    // Opening stays outside the loop; only setFilter() is timed.
    l->Open(DM1->IBODatabase, kSql, {{"bewerb_id", 1}});
    NamenSuche s;
    s.zuname = QStringLiteral("MÜ");
    // A start value above any real time in seconds, so the first iteration replaces it.
    double best = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        l->setFilter(s);
        best = std::min(best, since(t0));
    }
    // Both times are in seconds, so the ratio has no unit; the factor 1e6 below turns the floor
    // into microseconds.
    state.counters["x_floor"] = best / f.pass();
    state.counters["floor_us"] = f.pass() * 1e6;
    state.counters["shown"] = l->rowCount();
}
BENCHMARK(BM_Refilter_OneKeystroke)->Unit(benchmark::kMicrosecond);

void BM_Open_List(benchmark::State& state) {
    Fixture& f = fixture();
    TNamenListe* l = liste();
    double best = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        l->Open(DM1->IBODatabase, kSql, {{"bewerb_id", 1}});
        best = std::min(best, since(t0));
    }
    state.counters["x_floor"] = best / f.select();
    state.counters["floor_ms"] = f.select() * 1e3;
}
// Five iterations match the five runs in select(), so both sides are the best of the same number
// of tries.
BENCHMARK(BM_Open_List)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
