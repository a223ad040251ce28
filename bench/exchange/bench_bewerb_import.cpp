// The competition import by the size of its file: a championship transfer
// file of 1,000, 2,000 and 4,000 participants (each a member of one of 80 clubs,
// with a result row), imported as a new competition into a database that
// holds the members of the other size's run. Reported as "x_floor", the
// import's time over a floor measured in the same run on the same file:
// reading the file's members, participants and results and inserting the
// same rows into the main database with prepared statements in one
// transaction. "x_half" on the 2,000 and 4,000 runs is their time over the
// run of half their size (twice the rows: a linear import stays near 2).
//
//   build/bench-bin/bench_bewerb_import
#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "exchange/BewerbExport.h"
#include "exchange/BewerbImport.h"
#include "exchange/ExportHelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BenchDatabase.h"
#include "BenchProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <stdexcept>

namespace {

constexpr int kClubs = 80;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    std::map<int, QString> files;
    std::map<int, double> imported;

    Fixture() {
        OpenBenchDm(dir);
        for (data::Dataset* d : DM1->BaseTables())
            d->Open();
    }
    ~Fixture() { CloseBenchDm(); }

    // A transfer file of n participants; ids start at base so that the two
    // sizes' members differ.
    const QString& file(int n) {
        QString& f = files[n];
        if (!f.isEmpty()) return f;
        f = dir.filePath(QStringLiteral("transfer%1.FDB").arg(n));
        if (!bewerbexport::CopyTemplate(QStringLiteral(ZELVO_EXPORT_DB), f).isEmpty())
            throw std::runtime_error("no transfer-file template");
        data::Connection c;
        OpenDBExport(c, f);
        c.startTransaction();
        c.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, faktor_pistole, bewerb_orig, land_orig, bezirk_orig) values (1, :B, 1, 'F', "
            "1, "
            "'N', 'N', 2.9, 1, '01.01.2024 10:00:00', :Z)",
            {{"B", QStringLiteral("Landesmeisterschaft %1").arg(n)},
             {"Z", QStringLiteral("BENCH-%1").arg(n)}});
        c.execute("insert into klassen (klassen_id, bezeichnung, uit) values (1, 'Schützenklasse', 'F')");
        c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                  "disziplin, "
                  "schuss_pro_scheibe) values (1, 1, 40, 'F', 1, 'LG', 1)");
        data::Query club(c, "insert into vereine (verein_id, bezeichnung) values (:V, :B)");
        for (int v = 1; v <= kClubs; ++v)
            club.bind("V", v).bind("B", QStringLiteral("SV Verein %1").arg(v)).exec();
        data::Query member(
            c, "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
               "values (:S, :Z, :V, :G, :C, 'A')");
        data::Query part(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                            "turnierklassen_id, verein_id) values (1, :T, :S, :T, 1, :C)");
        data::Query result(c, "insert into durchgang (bewerb_id, teilnehmer_id, summe60) values (1, :T, :R)");
        for (int t = 1; t <= n; ++t) {
            const int s = n * 10 + t, v = 1 + t % kClubs;
            member.bind("S", s)
                .bind("Z", QStringLiteral("Zuname%1").arg(s))
                .bind("V", QStringLiteral("Vorname%1").arg(t % 97))
                .bind("G", QDateTime(QDate(1950, 1, 1).addDays(t), QTime()))
                .bind("C", v)
                .exec();
            part.bind("T", t).bind("S", s).bind("C", v).exec();
            result.bind("T", t).bind("R", 300 + t % 100).exec();
        }
        c.commit();
        CloseDBExport(c);
        return f;
    }

    // Reads the file's rows the import writes and inserts them anew with
    // prepared statements; removes them again.
    // Not inlined: the profile keeps floor and import apart.
    [[gnu::noinline]] double floorOnce(int n) {
        data::Connection src;
        OpenDBExport(src, file(n));
        data::Connection& c = DM1->IBODatabase;
        const auto t0 = std::chrono::steady_clock::now();
        c.startTransaction();
        data::Query members(
            src, "select s.schuetzen_id, s.zuname, s.vorname, s.geb_datum, s.verein_id from schuetzen s");
        members.exec();
        data::Query m(
            c, "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) values "
               "(:S, :Z, :V, :G, :C, 'A')");
        while (members.next())
            m.bind("S", 900000 + members.value(0).toInt())
                .bind("Z", members.value(1))
                .bind("V", members.value(2))
                .bind("G", members.value(3))
                .bind("C", members.value(4))
                .exec();
        data::Query parts(src, "select teilnehmer_id, schuetzen_id, schuetzen_nr, verein_id from teilnehmer");
        parts.exec();
        data::Query p(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                         "turnierklassen_id, verein_id) values (999, :T, :S, :N, 1, :C)");
        while (parts.next())
            p.bind("T", parts.value(0))
                .bind("S", 900000 + parts.value(1).toInt())
                .bind("N", parts.value(2))
                .bind("C", parts.value(3))
                .exec();
        data::Query results(src, "select * from durchgang");
        results.exec();
        QString cols, params;
        for (int i = 0; i < results.columnCount(); ++i) {
            cols += (i ? ", " : "") + results.columnName(i);
            params += (i ? ", :" : ":") + results.columnName(i);
        }
        data::Query r(c, "insert into durchgang (" + cols + ") values (" + params + ")");
        while (results.next()) {
            for (int i = 0; i < results.columnCount(); ++i)
                r.bind(results.columnName(i),
                       results.columnName(i).compare("BEWERB_ID", Qt::CaseInsensitive) == 0
                           ? QVariant(999)
                           : results.value(i));
            r.exec();
        }
        c.commit();
        const double s = seconds(t0);
        c.execute("delete from durchgang where bewerb_id = 999");
        c.execute("delete from teilnehmer where bewerb_id = 999");
        c.execute("delete from schuetzen where schuetzen_id >= 900000");
        CloseDBExport(src);
        return s;
    }

    [[gnu::noinline]] double importOnce(int n) {
        const QString& f = file(n);
        const auto t0 = std::chrono::steady_clock::now();
        TBewerbImport import(
            *DM1, [](const QString&) {}, [] { return -1; });
        DM1->RunInTransaction([&] { import.DoImport(f); });
        const double s = seconds(t0);
        if (DM1->IBODatabase
                .selectValue("select count(*) from teilnehmer where bewerb_id = :B", {{"B", import.bewerbId}})
                .toInt() != n)
            throw std::runtime_error("import incomplete");
        return s;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Import_Participants(benchmark::State& state) {
    Fixture& f = fixture();
    const int n = int(state.range(0));
    f.file(n);
    const double floor = ZelvoBenchProfiled([&] { return f.floorOnce(n); });
    double s = 0;
    for (auto _ : state)
        s = ZelvoBenchProfiled([&] { return f.importOnce(n); });
    f.imported[n] = s;
    state.counters["floor_s"] = floor;
    state.counters["x_floor"] = s / floor;
    if (f.imported.count(n / 2)) state.counters["x_half"] = s / f.imported[n / 2];
}
BENCHMARK(BM_Import_Participants)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
