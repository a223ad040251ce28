// The competition exchange against floors measured in the same run on the
// same data. Reported as "x_floor".
//
// Export: a pistol competition with 30,000 DURCHGANG3 rows into a transfer
// file; floor: a plain SELECT of those rows plus as many prepared inserts
// into a transfer file in one transaction.
// Import of that file as a new competition and then as an update of it;
// floor: reading those rows from the file plus as many prepared inserts into
// the main database in one transaction.
//
//   build/bench-bin/bench_exchange
#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "exchange/BewerbExport.h"
#include "exchange/BewerbImport.h"
#include "exchange/ExportHelper.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BenchDatabase.h"
#include "BenchProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

// Times moving one competition's rows out to a transfer file and back in, each against a plain
// select with prepared inserts. The first call of fixture() fills the main database, and all cases
// then share it. Exports and their floor write to a new transfer file each time, while the imports
// and their floor read the one file that exported() makes on first use. The import case depends on
// its order: file, floor, first import as a new competition, then updates. Row counts taken after
// each export and import stop the run when they do not match.
constexpr int kEvents = 2;
constexpr int kRounds = 5;
// Set by a call at start-up, so the checks below multiply the three counts instead of comparing
// with a fixed 30,000.
const int kParticipants = ZelvoBenchSize(3000); // 2 events x 5 rounds x 3000 = 30,000 rows

// Wall time, so waits for the disk are included.
double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Owns the folder of the main database and of every transfer file. Members are destroyed after the
// destructor's body, so CloseBenchDm still finds the folder in place.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    int run = 0;

    Fixture() {
        data::Connection& c = OpenBenchDm(dir);
        c.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, faktor_pistole) values (1, 'Pistole', 13, 'F', 0, 'N', 'N', 2.9)");
        // One transaction for all rows; a commit per row would make the set-up far slower.
        c.startTransaction();
        QString cols, params;
        for (int n = 1; n <= 60; ++n) {
            // Each piece starts with a comma because it follows summe60 or :S: the lists become ",
            // R1, R2" up to R60 and ", :R1, :R2" up to :R60.
            cols += QStringLiteral(", R%1").arg(n);
            params += QStringLiteral(", :R%1").arg(n);
        }
        data::Query ins(
            c, "insert into durchgang3 (bewerb_id, pistolenbewerb_id, unterbewerb_id, teilnehmer_id, "
               "summe60" +
                   cols + ") values (1, :E, :U, :T, :S" + params + ")");
        for (int e = 1; e <= kEvents; ++e)
            for (int u = 1; u <= kRounds; ++u)
                for (int t = 1; t <= kParticipants; ++t) {
                    // Event, round and participant together differ for every row. The sum is made
                    // up from t alone (t = 250 gives 550) and does not add up the R values.
                    ins.bind("E", e).bind("U", u).bind("T", t).bind("S", 500 + t % 100);
                    // Values stay within 0 to 10: t = 3000 and n = 5 give 3005 % 11 = 2.
                    for (int n = 1; n <= 60; ++n)
                        ins.bind(QStringLiteral("R%1").arg(n), (t + n) % 11);
                    ins.exec();
                }
        c.commit();
    }
    ~Fixture() { CloseBenchDm(); }

    QString freshTransferFile() {
        // The counter gives each call its own name, transfer1.FDB first, so files still in use are
        // not replaced.
        const QString f = dir.filePath(QStringLiteral("transfer%1.FDB").arg(++run));
        QFile::remove(f);
        // CopyTemplate returns an empty result on success; anything else ends the run.
        if (!bewerbexport::CopyTemplate(QStringLiteral(ZELVO_EXPORT_DB), f).isEmpty())
            throw std::runtime_error("no transfer-file template");
        return f;
    }

    // Reads and inserts row by row over two connections. The clock starts once the file is created
    // and opened, and stops after the commit but before the close.
    double floorOnce() {
        data::Connection target;
        OpenDBExport(target, freshTransferFile());
        const auto t0 = std::chrono::steady_clock::now();
        data::Query rows(DM1->IBODatabase, "select * from durchgang3 where bewerb_id = :B");
        rows.bind("B", 1);
        rows.exec();
        QString cols, params;
        for (int i = 0; i < rows.columnCount(); ++i) {
            // Names and parameters come from the result's own columns, so A and B give "A, B" and
            // ":A, :B", and each value can be bound by its column name.
            cols += (i ? ", " : "") + rows.columnName(i);
            params += (i ? ", :" : ":") + rows.columnName(i);
        }
        target.startTransaction();
        data::Query ins(target, "insert into durchgang3 (" + cols + ") values (" + params + ")");
        const int n = rows.columnCount();
        while (rows.next()) {
            for (int i = 0; i < n; ++i)
                ins.bind(rows.columnName(i), rows.value(i));
            ins.exec();
        }
        target.commit();
        const double s = seconds(t0);
        CloseDBExport(target);
        return s;
    }

    QString importFile;
    // The exported file, with an identity that the main database's own
    // competition does not have.
    const QString& exported() {
        // A non-empty name means the file exists already, so the export and the opening of the
        // tables happen once, before any import's clock starts.
        if (importFile.isEmpty()) {
            importFile = freshTransferFile();
            data::Connection target;
            OpenDBExport(target, importFile);
            bewerbexport::ExportTables(DM1->IBODatabase, target, 1, [](const QString&) {});
            target.execute("update bewerb set bewerb_orig = 1, land_orig = 'bench', bezirk_orig = 'bench'");
            CloseDBExport(target);
            for (data::Dataset* d : DM1->BaseTables())
                d->Open();
        }
        return importFile;
    }

    // Not inlined: the profile keeps floor and import apart.
    [[gnu::noinline]] double importFloorOnce() {
        data::Connection file;
        // exported() may have to build the file first, which is why the clock starts only
        // afterwards.
        OpenDBExport(file, exported());
        data::Connection& c = DM1->IBODatabase;
        const auto t0 = std::chrono::steady_clock::now();
        data::Query rows(file, "select * from durchgang3 where bewerb_id = :B");
        rows.bind("B", 1);
        rows.exec();
        QString cols, params;
        for (int i = 0; i < rows.columnCount(); ++i) {
            cols += (i ? ", " : "") + rows.columnName(i);
            params += (i ? ", :" : ":") + rows.columnName(i);
        }
        c.startTransaction();
        data::Query ins(c, "insert into durchgang3 (" + cols + ") values (" + params + ")");
        const int n = rows.columnCount();
        while (rows.next()) {
            // Writes the copies under competition 999, so they cannot collide with the rows of
            // competition 1. This counts on BEWERB_ID being the table's first column.
            for (int i = 0; i < n; ++i)
                ins.bind(rows.columnName(i), i == 0 ? QVariant(999) : rows.value(i));
            ins.exec();
        }
        c.commit();
        const double s = seconds(t0);
        // Runs after the time is taken and removes the copies, so the imports that follow do not
        // find them.
        c.execute("delete from durchgang3 where bewerb_id = 999");
        CloseDBExport(file);
        return s;
    }

    // One import; the file's competition is new the first time, an update after.
    [[gnu::noinline]] double importOnce() {
        const QString& f = exported();
        const auto t0 = std::chrono::steady_clock::now();
        TBewerbImport import(
            *DM1, [](const QString&) {}, [] { return -1; });
        // The whole import is one transaction, as in the floor, so commits weigh the same on both
        // sides.
        DM1->RunInTransaction([&] { import.DoImport(f); });
        const double s = seconds(t0);
        // Counts under the id the import stored the competition with. The full size gives 2 x 5 x
        // 3000 = 30,000, and the same number after an update shows that no rows were doubled.
        if (DM1->IBODatabase
                .selectValue("select count(*) from durchgang3 where bewerb_id = :B", {{"B", import.bewerbId}})
                .toInt() != kEvents * kRounds * kParticipants)
            throw std::runtime_error("import incomplete");
        return s;
    }

    double exportOnce() {
        data::Connection target;
        OpenDBExport(target, freshTransferFile());
        const auto t0 = std::chrono::steady_clock::now();
        bewerbexport::ExportTables(DM1->IBODatabase, target, 1, [](const QString&) {});
        const double s = seconds(t0);
        // Needs no condition on the competition, since the new file received only this export. The
        // count is outside the measured time.
        if (target.selectValue("select count(*) from durchgang3").toInt() !=
            kEvents * kRounds * kParticipants)
            throw std::runtime_error("export incomplete");
        CloseDBExport(target);
        return s;
    }
};

// Built on first use. If that falls inside a benchmark loop, the library's time includes the
// set-up, but the counters do not, as floorOnce starts its own clock later.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Floor_SelectAndInsertIntoTransferFile(benchmark::State& state) {
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += fixture().floorOnce();
        ++n;
    }
    state.counters["floor_s"] = total / n;
}
BENCHMARK(BM_Floor_SelectAndInsertIntoTransferFile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Export_Pistol30000(benchmark::State& state) {
    Fixture& f = fixture();
    const double floor = f.floorOnce();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += f.exportOnce();
        ++n;
    }
    // Mean export time over one floor: 6 s in 2 iterations against a floor of 2 s give 1.5.
    state.counters["x_floor"] = total / n / floor;
}
BENCHMARK(BM_Export_Pistol30000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Import_NewThenUpdate(benchmark::State& state) {
    Fixture& f = fixture();
    f.exported();
    const double floor = ZelvoBenchProfiled([&] { return f.importFloorOnce(); });
    // Only the first import can meet the competition as new, so it is measured once, ahead of the
    // loop; every pass of the loop is then an update.
    const double asNew = ZelvoBenchProfiled([&] { return f.importOnce(); });
    double update = 0;
    int n = 0;
    for (auto _ : state) {
        update += ZelvoBenchProfiled([&] { return f.importOnce(); });
        ++n;
    }
    state.counters["new_x_floor"] = asNew / floor;
    state.counters["update_x_floor"] = update / n / floor;
}
BENCHMARK(BM_Import_NewThenUpdate)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Replaces any value from the environment, and has to precede QApplication, which reads it on
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
