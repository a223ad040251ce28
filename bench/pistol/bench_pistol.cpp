// The pistol lists on generated data: 3,000 participants in 6 classes shooting
// an SGKP event over 10 rounds, the first 2,500 of them in 500 teams of five.
//   BM_Pistolen_Rundenliste      the round list (every class) up to the commit, no report
//   BM_Pistolen_Rundenliste_CSV  the same with the list read back and the CSV copy
//   BM_Pistolen_RundenGesamt     the overall list over the rounds up to the commit
//   BM_Pistolen_MannschaftGesamt the team list over the rounds up to the commit
// Each against a floor on the same data through the same data layer,
// measured in the same run and alternating with it: a plain SELECT of the
// result rows the list reads plus as many work-table rows as the list writes,
// with the same columns bound, by one prepared insert in one transaction.
// Reported as "x_floor". Each checks a digest of what its list wrote (its
// work table's rows of the competition and, for the CSV run, the files).
//
//   build-rel/bench-bin/bench_pistol
#include "competitions/championship/Rangliste.h"
#include "competitions/pistol/PistolenGesamt.h"
#include "competitions/pistol/PistolenListen.h"
#include "competitions/pistol/PistolenMannschaftListen.h"
#include "competitions/pistol/PistolenRundenliste.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/widgets/GridTools.h"
#include "data/Query.h"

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

// The first kTeams * 5 participants shoot in teams, so kTeilnehmer must not fall below that
// number. The team size of five is written out in the constructor.
constexpr int kTeilnehmer = 3000;
constexpr int kKlassen = 6;
constexpr int kRunden = 10;
constexpr int kTeams = 500;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The columns of a work table (the list writes them all).
QStringList spalten(data::Connection& c, const QString& table) {
    QStringList cols;
    // Firebird stores unquoted names in upper case and the comparison is exact, so the table has
    // to be passed as "GESAMT", not "gesamt". The catalogue pads its names with blanks, hence the
    // trim. An unknown table gives an empty list.
    data::Query q(c, "select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = :T "
                     "order by rdb$field_position");
    q.bind("T", table);
    q.exec();
    while (q.next())
        cols << q.value(0).toString();
    return cols;
}

// Seeds the competition once. Each list and its floor then write to the same work table, while the
// seeded result rows are just read by the floors. dir comes first so that it outlives the database
// opened in it.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};

    Fixture() {
        data::Connection& c = OpenBenchDm(dir);
        c.execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
        c.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, wertungsart, zuschlag_art, punktewertung, streicher, mann_anzahl_gewertet, "
            "mann_anzahl_wertungsart, schnitt_bei_runden, schnitt_runden) "
            "values (1, 'Pistole', 13, 'F', 1, 'N', 'S', 'A', 'G', 'N', 2, 3, 2, 'T', 'A')");
        c.execute("insert into pistolenbewerb (bewerb_id, pistolenbewerb_id, bezeichnung, art) values (1, 1, "
                  "'SGKP', 'SGKP')");
        for (int u = 1; u <= kRunden; ++u)
            c.execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (1, :U, :N)",
                      {{"U", u}, {"N", QStringLiteral("Runde %1").arg(u)}});
        // Two sets of class numbers: 101 to 106 in klassen, 1 to 6 in pistolenklassen. Teams and
        // entries below use the small ones.
        for (int k = 1; k <= kKlassen; ++k) {
            c.execute("insert into klassen (klassen_id, bezeichnung) values (:K, :N)",
                      {{"K", 100 + k}, {"N", QStringLiteral("Klasse %1").arg(k)}});
            c.execute(
                "insert into pistolenklassen (bewerb_id, pistolenbewerb_id, pistolenklassen_id, klassen_id, "
                "schuss, sortierung) values (1, 1, :K, :KL, 60, :K)",
                {{"K", k}, {"KL", 100 + k}});
        }
        // Columns and parameters are put together in the same order, since the insert pairs them
        // by position: ", summe1, summe1a, summe1b" with ", :S1, :S1A, :S1B". The values are bound
        // by name later, in whatever order they arise.
        QString cols, params;
        for (int s = 1; s <= 6; ++s) {
            cols += QStringLiteral(", summe%1, summe%1a, summe%1b").arg(s);
            params += QStringLiteral(", :S%1, :S%1A, :S%1B").arg(s);
        }
        for (int r = 10; r >= 1; --r) {
            cols += QStringLiteral(", anz%1").arg(r);
            params += QStringLiteral(", :A%1").arg(r);
        }
        // About 64,500 rows follow under one commit: 500 teams, three rows for each of the 3,000
        // participants, 25,000 team entries and 30,000 results.
        c.startTransaction();
        data::Query team(c, "insert into pistolenmannschaft (bewerb_id, pistolenbewerb_id, mannschaft_id, "
                            "pistolenklassen_id, bezeichnung) values (1, 1, :M, :K, :N)");
        // Spreads the teams over the classes in turn: team 5 goes to class 6, team 6 to class 1,
        // team 7 to class 2.
        for (int m = 1; m <= kTeams; ++m)
            team.bind("M", m).bind("K", 1 + m % kKlassen).bind("N", QStringLiteral("Team %1").arg(m)).exec();
        data::Query sz(c,
                       "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:T, :Z, 'Vorname', :G, 1, 'A')");
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, zuschlag) values (1, :T, :T, :T, 1, 1, 0)");
        data::Query en(c,
                       "insert into pistolen_teilnehmer_bewerb (bewerb_id, pistolenbewerb_id, teilnehmer_id, "
                       "pistolenklassen_id) values (1, 1, :T, :K)");
        data::Query mt(
            c, "insert into pistolenmannschaftteilnehmer (bewerb_id, pistolenbewerb_id, unterbewerb_id, "
               "teilnehmer_id, mannschaft_id, scheibe_von, scheibe_bis) values (1, 1, :U, :T, :M, :T, :T)");
        data::Query dg(c,
                       "insert into durchgang3 (bewerb_id, pistolenbewerb_id, unterbewerb_id, teilnehmer_id, "
                       "summe60, summe40, anz_iz, summe20, summe30" +
                           cols +
                           ") values (1, 1, :U, :T, :S60, :S40, "
                           ":IZ, :S20, :S30" +
                           params + ")");
        // The fixed seed gives the same data in each run, which the digests need. The order of the
        // draws matters as well: one more or one fewer shifts all values after it. With 900
        // possible surnames for 3,000 people, many share a name.
        QRandomGenerator rnd(7);
        const QDateTime geb(QDate(1980, 1, 1), QTime());
        for (int t = 1; t <= kTeilnehmer; ++t) {
            sz.bind("T", t).bind("Z", QStringLiteral("Zuname%1").arg(rnd.bounded(900))).bind("G", geb).exec();
            tn.bind("T", t).exec();
            // Participants 1 to 5 form team 1, 6 to 10 team 2, and 2,496 to 2,500 team 500. From
            // 2,501 on the number is not used.
            const int m = (t - 1) / 5 + 1;
            // A team member must be entered in the class of the team, so the same formula is
            // applied to m: participant 6 is in team 2 and class 3. The others are spread by their
            // own number, 2,501 going to class 6.
            en.bind("T", t).bind("K", t <= kTeams * 5 ? 1 + m % kKlassen : 1 + t % kKlassen).exec();
            for (int u = 1; u <= kRunden; ++u) {
                // Membership is stored per round, so each member is entered again for all ten,
                // with the same team.
                if (t <= kTeams * 5) mt.bind("U", u).bind("T", t).bind("M", m).exec();
                double summe = 0, s20 = 0, s30 = 0, s40 = 0;
                // Counts the shots by ring value, with the value itself as index, so 11 places are
                // needed for a 10. It starts from zero for each round.
                int anz[11] = {};
                for (int s = 1; s <= 6; ++s) {
                    // A series is two halves of five shots. Rings run from 5 to 10, so a half lies
                    // between 25 and 50 and the six series together between 300 and 600.
                    double half[2];
                    for (int h = 0; h < 2; ++h) {
                        half[h] = 0;
                        for (int n = 0; n < 5; ++n) {
                            const int ring = 5 + int(rnd.bounded(6));
                            ++anz[ring];
                            half[h] += ring;
                        }
                    }
                    dg.bind(QStringLiteral("S%1A").arg(s), half[0])
                        .bind(QStringLiteral("S%1B").arg(s), half[1]);
                    dg.bind(QStringLiteral("S%1").arg(s), half[0] + half[1]);
                    summe += half[0] + half[1];
                    // Running totals after 20, 30 and 40 shots, taken once the series has been
                    // added: series of 80, 90, 85 and 88 give 170, 255 and 343.
                    if (s == 2) s20 = summe;
                    if (s == 3) s30 = summe;
                    if (s == 4) s40 = summe;
                }
                // Binds the counts for 1 to 4 too, though they are zero here, as the insert names
                // all ten columns.
                for (int r = 10; r >= 1; --r)
                    dg.bind(QStringLiteral("A%1").arg(r), anz[r]);
                // The anz_iz value, 0 to 7, is drawn on its own and not derived from the tens
                // counted above.
                dg.bind("U", u)
                    .bind("T", t)
                    .bind("S60", summe)
                    .bind("S40", s40)
                    .bind("IZ", int(rnd.bounded(8)));
                dg.bind("S20", s20).bind("S30", s30).exec();
            }
        }
        c.commit();
        DM1->TBewerb.Open();
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        OpenBenchListFolders(dir, c);
    }

    // Runs before the members are destroyed, so the database is closed before its temporary folder
    // is deleted.
    ~Fixture() { CloseBenchDm(); }

    // The order for the round list and the overall list, naming round 1, the round that
    // rundenFloor reads too. Fields not set here keep their defaults.
    pistol::RundenAuftrag auftrag() const {
        pistol::RundenAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = 1;
        a.unterbewerbId = 1;
        return a;
    }

    // No callback is passed, which is the difference to the CSV variant below.
    [[gnu::noinline]] double rundenliste() {
        const auto t0 = std::chrono::steady_clock::now();
        pistol::RundenlisteBerechnen(auftrag(), pistol::Layout::SGKP);
        return seconds(t0);
    }

    [[gnu::noinline]] double rundenlisteCsv() {
        const auto t0 = std::chrono::steady_clock::now();
        // Creating and setting up the form counts in the time. It has to exist before the
        // calculation, whose callback opens it by reference, and it must still be open for the
        // export that follows.
        pistol::TfrmReportPistolenRunde form(pistol::Layout::SGKP);
        form.Setup(DM1->TBewerb);
        pistol::RundenlisteBerechnen(auftrag(), pistol::Layout::SGKP, [&] { form.Open(1); });
        championship::ExportListCsv(*form.QGesamt, pistol::RundenlisteCsvName(1));
        // The clock is read before the row count is checked, so the check costs no measured time.
        // The list must hold each participant once, not just those in teams.
        const double s = seconds(t0);
        if (form.QGesamt->RecordCount() != kTeilnehmer) throw std::runtime_error("wrong row count");
        return s;
    }

    [[gnu::noinline]] double rundenGesamt() {
        const auto t0 = std::chrono::steady_clock::now();
        pistol::RundenGesamtBerechnen(auftrag());
        return seconds(t0);
    }

    // The team order names no round, as this list runs over all of them.
    [[gnu::noinline]] double mannschaftGesamt() {
        const auto t0 = std::chrono::steady_clock::now();
        pistol::MannschaftAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = 1;
        pistol::MannschaftGesamtBerechnen(a);
        return seconds(t0);
    }

    // The result rows read, then `rows` work rows with every column of the
    // table bound, in one transaction; the floor's rows go again outside the timing.
    [[gnu::noinline]] double floor(const QString& select, const QString& table, int rows, const char* key2) {
        data::Connection& c = DM1->IBODatabase;
        // The column names are looked up and the table is emptied before the clock starts.
        // Emptying also removes what the list wrote in the previous iteration, whose keys the
        // floor's inserts would otherwise meet again.
        const QStringList cols = spalten(c, table);
        QStringList params;
        for (const QString& col : cols)
            params << QStringLiteral(":") + col;
        empty(table);
        const auto t0 = std::chrono::steady_clock::now();
        c.startTransaction();
        // The block ends the reading query before the insert is prepared.
        int gelesen = 0;
        {
            data::Query q(c, select);
            q.exec();
            while (q.next()) {
                for (int i = 0; i < 20; ++i)
                    (void)q.value(i);
                ++gelesen;
            }
        }
        data::Query ins(c,
                        QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(table, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        // Each column is first bound as null and the keys are then bound over it, so the insert
        // carries the full width of the table. The running number n goes into the column named by
        // key2, which keeps the rows apart.
        for (int n = 1; n <= rows; ++n) {
            for (const QString& col : cols)
                ins.bind(col, QVariant());
            ins.bind("BEWERB_ID", 1).bind(QString::fromLatin1(key2), n);
            if (table == QLatin1String("RNDDATEN"))
                ins.bind("TURNIERKLASSEN_ID", 1).bind("WERTKLASSEN_ID", 1);
            ins.exec();
        }
        c.commit();
        const double s = seconds(t0);
        // An empty result would make the floor too cheap and the ratio meaningless, so it stops
        // the run.
        if (gelesen == 0) throw std::runtime_error("floor read nothing");
        // Leaves the table empty for the list that runs next, so none of the floor's rows can end
        // up in the digest.
        empty(table);
        return s;
    }
    // Emptied, and the deleted rows cleaned up now, not by the list's first
    // read of the table.
    static void empty(const QString& table) {
        // In Firebird a deleted row stays in place until a later read passes over it. The count
        // has no condition, so it visits the whole table and takes that work on itself.
        EmptyTable(table, 1);
        DM1->IBODatabase.selectValue(QStringLiteral("select count(*) from ") + table);
    }
    // Reads the 3,000 results of round 1 and writes one row per participant.
    double rundenFloor() {
        return floor(
            QStringLiteral("select d.* from durchgang3 d where d.bewerb_id = 1 and d.pistolenbewerb_id = 1 "
                           "and d.unterbewerb_id = 1 order by d.teilnehmer_id"),
            QStringLiteral("GESAMT"), kTeilnehmer, "TEILNEHMER_ID");
    }
    // Reads the 30,000 results of all rounds but writes 3,000 rows, as the overall list has one
    // per participant.
    double gesamtFloor() {
        return floor(
            QStringLiteral("select d.teilnehmer_id, d.unterbewerb_id, d.summe60, d.anz_iz from durchgang3 d "
                           "where d.bewerb_id = 1 and d.pistolenbewerb_id = 1 "
                           "order by d.teilnehmer_id, d.summe60 desc"),
            QStringLiteral("RNDDATEN"), kTeilnehmer, "TEILNEHMER_ID");
    }
    // Joins the team entries with their results, 25,000 rows from 2,500 members over ten rounds,
    // and writes one row per team.
    double mannschaftFloor() {
        QString sel = QStringLiteral("select mt.mannschaft_id, mt.unterbewerb_id, d.summe60, d.summe40");
        // Adds the columns d.r1 to d.r60 to the select, one for each shot.
        for (int n = 1; n <= 60; ++n)
            sel += QStringLiteral(", d.r%1").arg(n);
        sel += QStringLiteral(
            " from pistolenmannschaftteilnehmer mt join durchgang3 d on d.bewerb_id = mt.bewerb_id "
            "and d.pistolenbewerb_id = mt.pistolenbewerb_id and d.unterbewerb_id = mt.unterbewerb_id "
            "and d.teilnehmer_id = mt.teilnehmer_id where mt.bewerb_id = 1 "
            "and mt.pistolenbewerb_id = 1");
        return floor(sel, QStringLiteral("MANNSCHAFTSAUSWERTUNG"), kTeams, "MANNSCHAFT_ID");
    }
};

// One database for every benchmark: a process opens one local database file.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// What the list wrote to the competition (its work table; the other lists'
// tables left out) and the CSV files given.
void checkDigest(benchmark::State& state, const char* name, const QString& table, const QStringList& csv = {}) {
    // Names the tables to leave out. The one to be checked is taken off the list by exact name, so
    // a different spelling would leave it out of the digest as well.
    QStringList others{QStringLiteral("GESAMT"), QStringLiteral("RNDDATEN"), QStringLiteral("MANNSCHAFTSAUSWERTUNG")};
    others.removeAll(table);
    benchdigest::Digest d;
    d.competition(DM1->IBODatabase, 1, others);
    for (const QString& f : csv)
        d.file(f);
    benchdigest::check(state, QString::fromLatin1(name), d);
}

// Runs one list against its floor, both given as member functions. The floor goes first in each
// iteration because it empties the work table at its end; the rows left after the loop are then
// the list's own, ready for checkDigest. Taking turns also spreads a slow phase of the machine
// over both.
template <double (Fixture::*List)(), double (Fixture::*Floor)()> void run(benchmark::State& state) {
    // Fetched before the loop, so that seeding the data is not timed.
    Fixture& f = fixture();
    double ours = 0, floor = 0;
    ZELVO_BENCH_PROFILE_START();
    for (auto _ : state) {
        floor += (f.*Floor)();
        ours += (f.*List)();
    }
    ZELVO_BENCH_PROFILE_STOP();
    // Both sums cover the same number of iterations, so their ratio equals that of the means. The
    // other two counters are means in milliseconds: 2 s over 10 iterations gives 200.
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
}

// The digest is taken after the loop, from the rows of the last iteration.
void BM_Pistolen_Rundenliste(benchmark::State& s) {
    run<&Fixture::rundenliste, &Fixture::rundenFloor>(s);
    checkDigest(s, "BM_Pistolen_Rundenliste", QStringLiteral("GESAMT"));
}
// The iteration count is fixed, so the library does not choose one by running time.
BENCHMARK(BM_Pistolen_Rundenliste)->Unit(benchmark::kMillisecond)->Iterations(10);
// Uses the floor of the plain round list, so the extra cost of reading the list back and writing
// the CSV shows up in x_floor. The files are looked up under the same name rundenlisteCsv exports
// to.
void BM_Pistolen_Rundenliste_CSV(benchmark::State& s) {
    run<&Fixture::rundenlisteCsv, &Fixture::rundenFloor>(s);
    checkDigest(s, "BM_Pistolen_Rundenliste_CSV", QStringLiteral("GESAMT"),
                BenchCsvFiles(pistol::RundenlisteCsvName(1)));
}
BENCHMARK(BM_Pistolen_Rundenliste_CSV)->Unit(benchmark::kMillisecond)->Iterations(5);
// This list writes to RNDDATEN, so the digest has to be told that table and not GESAMT.
void BM_Pistolen_RundenGesamt(benchmark::State& s) {
    run<&Fixture::rundenGesamt, &Fixture::gesamtFloor>(s);
    checkDigest(s, "BM_Pistolen_RundenGesamt", QStringLiteral("RNDDATEN"));
}
BENCHMARK(BM_Pistolen_RundenGesamt)->Unit(benchmark::kMillisecond)->Iterations(5);
// Compared with a floor that writes 500 rows, one per team, and checked in MANNSCHAFTSAUSWERTUNG.
void BM_Pistolen_MannschaftGesamt(benchmark::State& s) {
    run<&Fixture::mannschaftGesamt, &Fixture::mannschaftFloor>(s);
    checkDigest(s, "BM_Pistolen_MannschaftGesamt", QStringLiteral("MANNSCHAFTSAUSWERTUNG"));
}
BENCHMARK(BM_Pistolen_MannschaftGesamt)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Lets the program run without a display, unless the environment names a platform. Qt reads it
    // when the QApplication is created, so it must be set before that.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Returned after all chosen benchmarks have run, so the digest module's result covers each of
    // their checks.
    return benchdigest::exitCode();
}
