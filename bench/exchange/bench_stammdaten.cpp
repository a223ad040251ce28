// The master data against floors measured in the same run through the same
// layer, reported as "x_floor":
// - the export of a register of 20,000 members to CSV and to SpreadsheetML;
//   floor: the same SELECT plus CsvWriter rows of the same cells;
// - the import of a member list of 20,000 lines into that register, half of
//   the lines matching a member; floor: reading the same file and inserting
//   20,000 rows with one prepared statement in one transaction.
//
//   build/bench-bin/bench_stammdaten
//   valgrind --tool=callgrind --instr-atstart=no build/bench-bin/bench_stammdaten
//     (instructions of the timed work only: floorWork and importWork)
#include "core/datamodule/dm.h"
#include "core/tools/CsvWriter.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/Query.h"
#include "exchange/MemberImport.h"
#include "exchange/MemberList.h"
#include "exchange/StammdatenExport.h"
#include "platform/Messages.h"

#include <QLineEdit>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BenchDatabase.h"
#include "BenchDigest.h"
#include "BenchProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr int kMembers = 20000;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

QString birth(int i) {
    return QDate(1940, 1, 1).addDays(i % 20000).toString("dd.MM.yyyy");
}

struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    QString list;

    Fixture() {
        data::Connection& c = OpenBenchDm(dir);
        for (data::Dataset* d : DM1->BaseTables())
            d->Open();
        c.execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Register')");
        c.startTransaction();
        data::Query ins(c,
                        "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status, "
                        "schuetzen_nummer, tel_privat) values (:I, :Z, :V, :G, 1, 'A', :I, '0815')");
        for (int i = 1; i <= kMembers; ++i)
            ins.bind("I", i)
                .bind("Z", QStringLiteral("Zuname%1").arg(i))
                .bind("V", QStringLiteral("Vorname%1").arg(i % 97))
                .bind("G", QDateTime(QDate(1940, 1, 1).addDays(i % 20000), QTime()))
                .exec();
        c.commit();
        for (data::Dataset* d : DM1->BaseTables())
            d->Refresh();
        // Even lines name a member of the register, odd ones a new one.
        QByteArray text =
            "ZUNAME;VORNAME;GEBURTSDATUM;ANREDE;STRASSE;PLZ;ORT;STATUS;TELEFON;TEL_PRIVAT;VEREIN;"
            "EMAIL\r\n";
        for (int i = 1; i <= kMembers; ++i) {
            const int n = i % 2 == 0 ? i : kMembers + i;
            text += QStringLiteral("Zuname%1;Vorname%2;%3;Herr;Hauptstraße %1;%4;Ort%4;A;;07%1;Verein%5;"
                                   "m%1@example.org\r\n")
                        .arg(n)
                        .arg(n % 97)
                        .arg(birth(n))
                        .arg(10000 + i % 50)
                        .arg(i % 20)
                        .toUtf8();
        }
        list = dir.filePath(QStringLiteral("liste.csv"));
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("no list file");
        f.write("\xEF\xBB\xBF" + text);
    }
    ~Fixture() { CloseBenchDm(); }

    // The floor: its timed work alone is profiled, the clean-up after it is
    // neither timed nor profiled.
    double floorOnce() {
        const double s = ZelvoBenchProfiled([this] { return floorWork(); });
        data::Connection& c = DM1->IBODatabase;
        c.execute("delete from schuetzen where schuetzen_id > 900000");
        // The deleted rows are collected by the next one to read the table:
        // here, not in the import measured after this.
        c.selectValue("select count(*) from schuetzen");
        return s;
    }

    // Reading the file and inserting its lines; not inlined, see importWork().
    [[gnu::noinline]] double floorWork() {
        data::Connection& c = DM1->IBODatabase;
        const auto t0 = std::chrono::steady_clock::now();
        QFile f(list);
        f.open(QIODevice::ReadOnly);
        const QStringList lines = memberlist::Lines(memberlist::DecodeText(f.readAll()));
        c.startTransaction();
        data::Query ins(
            c, "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, strasse, verein_id, "
               "status, email) values (:I, :Z, :V, :G, :S, 1, 'A', :E)");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(';');
            ins.bind("I", 900000 + int(i))
                .bind("Z", f[0])
                .bind("V", f[1])
                .bind("G", QDateTime(QDate::fromString(f[2], "dd.MM.yyyy"), QTime()))
                .bind("S", f[4])
                .bind("E", f[11])
                .exec();
        }
        c.commit();
        return seconds(t0);
    }

    double exportFloorOnce() {
        const auto t0 = std::chrono::steady_clock::now();
        auto q = data::Dataset::query(
            DM1->IBODatabase,
            "select schuetzen_id, zuname, vorname, geb_datum, anrede, titel, strasse, nation, "
            "plz, ort, tel_privat, tel_firma, erf_datum, aen_datum, verein, bank, blz, "
            "kto_nr, abbucher, schuetzen_nummer, fax, mobil, email, status, ausweisnummer "
            "from schuetzen_v1 order by zuname, vorname, geb_datum");
        q->Open();
        std::unique_ptr<CsvWriter> w = CsvWriter::create(dir.filePath(QStringLiteral("floor.csv")));
        const int n = q->FieldCount() - 1;
        QStringList cells;
        for (int i = 0; i < n; ++i)
            cells << q->Fields(i).FieldName();
        w->writeRow(cells);
        for (q->First(); !q->Eof(); q->Next()) {
            cells.clear();
            for (int i = 0; i < n; ++i)
                cells << q->Fields(i).AsString();
            w->writeRow(cells);
        }
        w->commit();
        return seconds(t0);
    }

    // The dialog's grid filled, then its export into the named file.
    double exportOnce(const QString& name) {
        const auto t0 = std::chrono::steady_clock::now();
        platform::ScriptedMessages quiet; // the confirmation
        TfrmStammdatenExport d;
        d.EditDATEI->setText(dir.filePath(name));
        d.BttonEXPORTClick();
        const double s = seconds(t0);
        if (!QFile::exists(dir.filePath(name))) throw std::runtime_error("export failed");
        return s;
    }

    // What the import stored: every member with the texts of his
    // salutation, place and club; of the change dates (now for a member
    // without one) only whether there is one.
    void digest(benchdigest::Digest& d) {
        d.rows(DM1->IBODatabase, QStringLiteral("SCHUETZEN"),
               QStringLiteral("select s.*, iif(s.erf_datum is null, 0, 1) as erf_gesetzt, iif(s.aen_datum is "
                              "null, 0, 1) as aen_gesetzt, a.text as anrede_text, o.nation as orte_nation, "
                              "o.plz as orte_plz, o.bezeichnung as orte_bezeichnung, v.bezeichnung as "
                              "verein_bezeichnung from schuetzen s left join anrede a on a.anrede_id = "
                              "s.anrede_id left join orte o on o.orte_id = s.orte_id left join vereine v on "
                              "v.verein_id = s.verein_id"),
               {}, {QStringLiteral("ERF_DATUM"), QStringLiteral("AEN_DATUM")});
    }

    // The import, its timed work alone profiled; the check after it is neither.
    double importOnce() {
        const double s = ZelvoBenchProfiled([this] { return importWork(); });
        if (DM1->IBODatabase.selectValue("select count(*) from schuetzen").toInt() != kMembers + kMembers / 2)
            throw std::runtime_error("import incomplete");
        return s;
    }

    // Not inlined: a profile keeps the timed work of the import and of the
    // floor apart by these two functions, under --instr-atstart=no (only the
    // timed work simulated, BenchProfile.h) or --toggle-collect of each by
    // its full name (a pattern with * matches the lambda inside as well, and
    // entering that switches the collection off again).
    [[gnu::noinline]] double importWork() {
        const auto t0 = std::chrono::steady_clock::now();
        TMemberImport import(*DM1, {});
        DM1->RunInTransaction([&] { import.CSV_Import(list); });
        return seconds(t0);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Floor_ReadFileAndInsert(benchmark::State& state) {
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += fixture().floorOnce();
        ++n;
    }
    state.counters["floor_s"] = total / n;
}
BENCHMARK(BM_Floor_ReadFileAndInsert)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StammdatenExport_20000(benchmark::State& state) {
    Fixture& f = fixture();
    const double floor = f.exportFloorOnce();
    double csv = 0, xml = 0;
    for (auto _ : state) {
        csv = f.exportOnce(QStringLiteral("export.csv"));
        xml = f.exportOnce(QStringLiteral("export.xls"));
    }
    state.counters["floor_s"] = floor;
    state.counters["csv_x_floor"] = csv / floor;
    state.counters["spreadsheetml_x_floor"] = xml / floor;
}
BENCHMARK(BM_StammdatenExport_20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StammdatenImport_List20000(benchmark::State& state) {
    Fixture& f = fixture();
    const double floor = f.floorOnce();
    double import = 0;
    for (auto _ : state)
        import = f.importOnce();
    state.counters["floor_s"] = floor;
    state.counters["x_floor"] = import / floor;
    benchdigest::Digest d;
    f.digest(d);
    benchdigest::check(state, QStringLiteral("BM_StammdatenImport_List20000"), d);
}
BENCHMARK(BM_StammdatenImport_List20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchdigest::exitCode();
}
