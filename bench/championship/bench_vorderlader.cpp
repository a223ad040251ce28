// The two ranked lists of a muzzle-loader competition of 2,000 participants
// in 400 teams of five (four classes, ten shots each): the individual list
// (GESAMT filled and ranked, the list query read back, the CSV copy) and the
// team list (MANNSCHAFTSAUSWERTUNG the same way), no preview. Each against a
// floor on the same data through the same data layer, measured in the same
// run: a plain SELECT of the rows the list reads plus inserting as many work
// rows by one prepared statement in one transaction. Reported as "x_floor".
//
//   build-rel/bench-bin/bench_vorderlader
#include "competitions/championship/Rangliste.h"
#include "competitions/championship/muzzleloader/VorderladerListen.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "data/Query.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "BenchDatabase.h"
#include "BenchDigest.h"
#include "BenchProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

// 2,000 participants over 400 teams gives exactly five per team. gesamt() and mannschaft() check
// their results against these two counts.
constexpr int kTeilnehmer = 2000;
constexpr int kTeams = 400;
constexpr int kKlassen = 4;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Holds the database directory and offers the timed list routines together with their floors.
// run() takes these as member pointers, so each must keep the form `double name()` and return
// seconds.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};

    Fixture() {
        data::Connection& c = OpenBenchDm(dir);
        c.execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
        c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                  "mannschaftswertung, wertungsart) values (1, 'Vorderlader', 12, 'F', 1, 'N', 'S', 'A')");
        // The class number also serves as sort value, and each class gets its own individual and
        // team names.
        for (int k = 1; k <= kKlassen; ++k)
            c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, disziplin, "
                      "schuss_pro_scheibe, sortierung, disziplin_mannschaft) values (1, :K, 10, 'F', 7, :D, 1, :K, :M)",
                      {{"K", k}, {"D", QStringLiteral("Klasse %1").arg(k)}, {"M", QStringLiteral("Team %1").arg(k)}});
        // Column names and placeholders are built in step, r1 to r10 and then anz10 to anz1. The
        // insert into durchgang matches them by position, so a change to one string needs the same
        // change to the other.
        QString cols, params;
        for (int n = 1; n <= 10; ++n) {
            cols += QStringLiteral(", r%1").arg(n);
            params += QStringLiteral(", :R%1").arg(n);
        }
        for (int r = 10; r >= 1; --r) {
            cols += QStringLiteral(", anz%1").arg(r);
            params += QStringLiteral(", :A%1").arg(r);
        }
        c.startTransaction();
        data::Query team(c, "insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id) "
                            "values (1, :M, :N, :K)");
        // Teams are spread over classes 1 to 4: m = 1 goes to class 2, m = 4 to class 1.
        for (int m = 1; m <= kTeams; ++m)
            team.bind("M", m).bind("N", QStringLiteral("Mannschaft %1").arg(m)).bind("K", 1 + m % kKlassen).exec();
        data::Query sz(c, "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                          "values (:T, :Z, 'Vorname', :G, 1, 'A')");
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, mannschaft_id) values (1, :T, :T, :T, :K, 1, :M)");
        data::Query dg(c, "insert into durchgang (bewerb_id, teilnehmer_id, summe60, t1" + cols +
                              ") values (1, :T, :S, :ABL" + params + ")");
        // The fixed seed yields the same data in every run, which the digest of the list's output
        // needs to be comparable. Adding or reordering draws in the loop below changes all later
        // values.
        QRandomGenerator rnd(5);
        const QDateTime geb(QDate(1980, 1, 1), QTime());
        for (int t = 1; t <= kTeilnehmer; ++t) {
            // Deals participants out to the teams in turn: t = 1 and t = 401 both land in team 1.
            // The class is then computed from m with the formula used for the teams, so members
            // share their team's class.
            const int m = 1 + (t - 1) % kTeams;
            // Only 800 surnames are possible for 2,000 participants, so names repeat and cannot
            // identify a row.
            sz.bind("T", t).bind("Z", QStringLiteral("Zuname%1").arg(rnd.bounded(800))).bind("G", geb).exec();
            tn.bind("T", t).bind("K", 1 + m % kKlassen).bind("M", m).exec();
            // Indexed directly by ring value, hence 11 entries for a highest ring of 10; entry 0
            // is not bound.
            int anz[11] = {};
            double summe = 0;
            for (int n = 1; n <= 10; ++n) {
                // bounded(7) gives 0 to 6, so a shot scores 4 to 10. anz3 to anz1 therefore stay
                // 0, and ten shots sum to between 40 and 100.
                const int ring = 4 + int(rnd.bounded(7));
                ++anz[ring];
                summe += ring;
                dg.bind(QStringLiteral("R%1").arg(n), double(ring));
            }
            for (int r = 10; r >= 1; --r) dg.bind(QStringLiteral("A%1").arg(r), anz[r]);
            // Yields 0.0 to 29.9 in steps of a tenth.
            dg.bind("T", t).bind("S", summe).bind("ABL", rnd.bounded(300) / 10.0).exec();
        }
        c.commit();
        // The table is opened after the commit and placed on competition 1, because the list forms
        // are set up from DM1->TBewerb.
        DM1->TBewerb.Open();
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        OpenBenchListFolders(dir, c);
    }

    // Runs before the members are destroyed, so the data module is closed before its directory is
    // removed.
    ~Fixture() {
        CloseBenchDm();
    }

    // Fill, rank and read in one transaction, then the CSV copy: the list
    // routine without its preview.
    [[gnu::noinline]] double gesamt() {
        // The clock starts before the form is constructed, so building and setting it up counts as
        // part of the list.
        const auto t0 = std::chrono::steady_clock::now();
        championship::TfrmReportVorderladerGesamt form;
        form.Setup(DM1->TBewerb);
        championship::VorderladerAuftrag a;
        a.bewerbId = 1;
        // The form's query is opened through the callback handed to the calculation, so reading
        // the list back is part of that call and not a separate step after it.
        championship::VorderladerGesamtBerechnen(a, [&] { form.Open(1); });
        championship::ExportListCsv(*form.QGesamt, QStringLiteral("VORDERLADER_GESAMT.CSV"));
        // Stopped before the row check, which stays out of the result; so does destroying the
        // form.
        const double s = seconds(t0);
        if (form.QGesamt->RecordCount() != kTeilnehmer) throw std::runtime_error("wrong row count");
        return s;
    }

    // Follows gesamt() step by step for the team list, with one result row expected per team.
    [[gnu::noinline]] double mannschaft() {
        const auto t0 = std::chrono::steady_clock::now();
        championship::TfrmReportVorderladerMannschaft form;
        form.Setup(DM1->TBewerb, true);
        championship::VorderladerAuftrag a;
        a.bewerbId = 1;
        championship::VorderladerMannschaftBerechnen(a, [&] { form.Open(1, 1); });
        championship::ExportListCsv(*form.QManAus, QStringLiteral("VORDERLADER_MANNSCHAFT_GESAMT.CSV"));
        const double s = seconds(t0);
        if (form.QManAus->RecordCount() != kTeams) throw std::runtime_error("wrong team count");
        return s;
    }

    // The rows read, and as many work rows written in one transaction; the
    // floor's rows go again outside the timing.
    [[gnu::noinline]] double floor(const QString& select, const QString& insert, int rows, const char* table) {
        data::Connection& c = DM1->IBODatabase;
        const auto t0 = std::chrono::steady_clock::now();
        // All rows are kept in memory first. The inner block ends the query before the write
        // transaction starts.
        QList<QVariantList> read;
        {
            data::Query q(c, select);
            q.exec();
            while (q.next()) {
                QVariantList r;
                for (int i = 0; i < q.columnCount(); ++i) r.append(q.value(i));
                read.append(r);
            }
        }
        c.startTransaction();
        data::Query ins(c, insert);
        for (int i = 0; i < rows; ++i) {
            // Rows are reused cyclically if more are to be written than were read, so the select
            // must return at least one row. The team floor reads 2,000 rows but writes 400, taking
            // its values from the first 400.
            const QVariantList& r = read.at(i % read.size());
            ins.bind("K", i).bind("N", r[1]).bind("V", r[2]).bind("W", r[3]);
            // Maps A10 to A1 onto columns 4 to 13: k = 10 reads r[4], k = 1 reads r[13]. Each
            // select passed in must therefore have three values at positions 1 to 3 and the ten
            // counts or rings right behind them.
            for (int k = 10; k >= 1; --k) ins.bind(QStringLiteral("A%1").arg(k), r[4 + 10 - k]);
            ins.exec();
        }
        c.commit();
        const double s = seconds(t0);
        // The floor writes under competition 99, so this removes its own rows and leaves those of
        // competition 1 alone. Without it the rows would pile up with each iteration.
        c.execute(QStringLiteral("delete from %1 where bewerb_id = 99").arg(QLatin1String(table)));
        // The count itself is discarded. This pass over the table follows the delete and comes
        // after `s` was taken, so it is not charged to the floor.
        c.selectValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        return s;
    }

    // Reads the 2,000 participants from the view and writes as many rows to gesamt. The columns
    // after anz1 are not inserted, but fetching them is part of the reading cost.
    double gesamtFloor() {
        return floor(QStringLiteral("select d.teilnehmer_id, d.zuname, d.vorname, d.summe60, d.anz10, d.anz9, d.anz8, "
                                    "d.anz7, d.anz6, d.anz5, d.anz4, d.anz3, d.anz2, d.anz1, d.t1, "
                                    "d.verein_bezeichnung, d.turnierklassen_id, d.sortierung, d.disziplin "
                                    "from durchgang_v1 d where d.bewerb_id = 1"),
                     QStringLiteral("insert into gesamt (bewerb_id, teilnehmer_id, zuname, vorname, summe60, anz10, "
                                    "anz9, anz8, anz7, anz6, anz5, anz4, anz3, anz2, anz1) values (99, :K, :N, :V, "
                                    ":W, :A10, :A9, :A8, :A7, :A6, :A5, :A4, :A3, :A2, :A1)"),
                     kTeilnehmer, "gesamt");
    }

    // Reads one row per team member, since the team list is worked out from single results, but
    // writes one row per team. The ten shots r1 to r10 take the places that the ring counts have
    // in gesamtFloor().
    double mannschaftFloor() {
        return floor(QStringLiteral("select t.mannschaft_id, t.zuname, t.vorname, d.summe60, d.r1, d.r2, d.r3, d.r4, "
                                    "d.r5, d.r6, d.r7, d.r8, d.r9, d.r10, d.t1, m.bezeichnung, m.turnierklassen_id, "
                                    "tk.sortierung, tk.disziplin from teilnehmer_v1 t join durchgang d on d.bewerb_id "
                                    "= t.bewerb_id and d.teilnehmer_id = t.teilnehmer_id join mannschaft m on "
                                    "m.bewerb_id = t.bewerb_id and m.mannschaft_id = t.mannschaft_id join "
                                    "turnierklassen tk on tk.bewerb_id = m.bewerb_id and tk.turnierklassen_id = "
                                    "m.turnierklassen_id where t.bewerb_id = 1 and t.mannschaft_id > 0"),
                     QStringLiteral("insert into mannschaftsauswertung (bewerb_id, mannschaft_id, t1, t2, gesamt, "
                                    "anz10, anz9, anz8, anz7, anz6, anz5, anz4, anz3, anz2, anz1) values (99, :K, :N, "
                                    ":V, :W, :A10, :A9, :A8, :A7, :A6, :A5, :A4, :A3, :A2, :A1)"),
                     kTeams, "mannschaftsauswertung");
    }
};

// Built on the first call; run() makes that call before its loop, which keeps the inserts out of
// the measurement.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The list and its floor alternate so that both see the same state of the database.
template <double (Fixture::*List)(), double (Fixture::*Floor)()> void run(benchmark::State& state) {
    Fixture& f = fixture();
    double ours = 0, floor = 0;
    ZELVO_BENCH_PROFILE_START();
    for (auto _ : state) {
        // Both calls sit inside the benchmark loop, so the time the library prints covers floor
        // and list together. The separate figures are in the floor_ms and list_ms counters.
        floor += (f.*Floor)();
        ours += (f.*List)();
    }
    ZELVO_BENCH_PROFILE_STOP();
    // Both sums cover the same number of iterations, so their ratio equals the ratio of the
    // averages: 300 ms against 100 ms over ten rounds gives 3.
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
}

// What a list wrote to the competition (but the other list's table) and its CSV.
void checkDigest(benchmark::State& state, const QString& name, const QString& otherTable,
                 const QString& csv) {
    // Taken after the loop, so it covers the state left by the last iteration and adds nothing to
    // the times. The other list's table is left out because its content depends on which
    // benchmarks ran before.
    benchdigest::Digest d;
    d.competition(DM1->IBODatabase, 1, {otherTable});
    for (const QString& f : BenchCsvFiles(csv)) d.file(f);
    benchdigest::check(state, name, d);
}

void BM_Vorderlader_Gesamtauswertung(benchmark::State& state) {
    run<&Fixture::gesamt, &Fixture::gesamtFloor>(state);
    checkDigest(state, QStringLiteral("BM_Vorderlader_Gesamtauswertung"),
                QStringLiteral("MANNSCHAFTSAUSWERTUNG"), QStringLiteral("VORDERLADER_GESAMT.CSV"));
}
BENCHMARK(BM_Vorderlader_Gesamtauswertung)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Vorderlader_Mannschaftsauswertung(benchmark::State& state) {
    run<&Fixture::mannschaft, &Fixture::mannschaftFloor>(state);
    checkDigest(state, QStringLiteral("BM_Vorderlader_Mannschaftsauswertung"), QStringLiteral("GESAMT"),
                QStringLiteral("VORDERLADER_MANNSCHAFT_GESAMT.CSV"));
}
BENCHMARK(BM_Vorderlader_Mannschaftsauswertung)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, since Qt picks its platform plugin there. A
    // value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after QApplication, which has by then removed the arguments it recognises itself from
    // argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The exit status comes from the digest checks, not from the measured times.
    return benchdigest::exitCode();
}
