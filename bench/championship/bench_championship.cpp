// The championship's grouped overall list (ranking into GESAMT with the
// final bookkeeping, the list query and its CSV copy, no preview) of a
// generated competition of 10,000 participants with 60 shots each, against
// the floor on the same data through the same data layer: a plain SELECT of
// the result rows plus inserting as many GESAMT rows in one transaction with
// one prepared statement. Reported as "x_floor" (goal: at most 1.5).
// The team ranking (500 teams of 6, per class, CSV on) and the match sheet
// (300 lines a side) each against a SELECT of their member rows plus
// inserting as many work rows in one transaction.
//
//   build/bin/bench_championship
#include "competitions/championship/BesterTeiler.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/MeisterMannschaft.h"
#include "core/printing/printhelper.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "data/Query.h"
#include "platform/Folders.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "BenchDatabase.h"
#include "BenchDigest.h"
#include "BenchProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

// Both row checks expect this many rows, so a list that drops participants stops the run instead
// of looking fast.
constexpr int kTeilnehmer = 10000;
// Class numbers run from 1 to this value; 10,000 participants over 10 classes make exactly 1,000
// in each.
constexpr int kKlassen = 10;

// Elapsed seconds since t0 on the steady clock, which a change of the system time does not
// disturb.
double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Owns the private database folder and the data of competition 1, which the overall list and the
// best-Teiler list share. The same rows come out of every construction, because the stored digests
// depend on them.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};

    // Opens the database copy first, then inserts the competition, its classes, and participants
    // with their shots, and only at the end opens TBewerb and the configuration that the lists
    // work from.
    Fixture() {
        OpenBenchDm(dir);
        data::Connection& c = DM1->IBODatabase;
        c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                  "mannschaftswertung, wertungsart, zuschlag_einzelwertung, finale2013) "
                  "values (1, 'Landesmeisterschaft', 1, 'T', 0, 'N', 'N', 'A', 'T', 'F')");
        // Odd classes get zehntel 'T' and even ones 'F', so one run covers both settings.
        for (int k = 1; k <= kKlassen; ++k)
            c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, anzahl_im_finale, "
                      "klassen_id, disziplin, schuss_pro_scheibe, zehntel, sortierung, zuschlag_art) "
                      "values (1, :K, 60, 'T', 8, 7, 'Luftgewehr', 1, :Z, :K, 'F')",
                      {{"K", k}, {"Z", k % 2 ? "T" : "F"}});
        // The column list and the parameter list grow in step, four entries per shot and 240 in
        // all; an entry added to one needs its partner at the same place in the other.
        QString cols, params;
        for (int n = 1; n <= 60; ++n) {
            cols += QStringLiteral(", r%1, t%1, x%1, y%1").arg(n);
            params += QStringLiteral(", :R%1, :T%1, :X%1, :Y%1").arg(n);
        }
        // One transaction and three statements, prepared once, carry all 30,000 inserts.
        c.startTransaction();
        // The shooter gets the number of the participant, so :T links schuetzen, teilnehmer and
        // durchgang. The team competitions reuse these shooters for their members.
        data::Query sz(c, "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                          "values (:T, :Z, :V, :G, 1, 'A')");
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, zuschlag) values (1, :T, :T, :T, :K, 1, :Z)");
        // :T is the participant number, while :T1 to :T60 are the values of the shot columns t1 to
        // t60.
        data::Query dg(c, "insert into durchgang (bewerb_id, teilnehmer_id, summe1, summe2, summe3, summe4, summe5, "
                          "summe6, summe60, anz_iz, anz10, anz9, anz8" + cols +
                              ") values (1, :T, :S1, :S2, :S3, :S4, :S5, :S6, :S60, :IZ, :A10, :A9, :A8" + params +
                              ")");
        // The fixed seed repeats the same sequence in every run. An extra or moved draw shifts all
        // values after it and so changes the digests.
        QRandomGenerator rnd(7);
        // A date with a null time starts at midnight.
        const QDateTime geb(QDate(1980, 1, 1), QTime());
        for (int t = 1; t <= kTeilnehmer; ++t) {
            // With 3,000 possible surnames for 10,000 participants, and one first name for all of
            // them, many full names occur more than once.
            sz.bind("T", t).bind("Z", QStringLiteral("Zuname%1").arg(rnd.bounded(3000))).bind("V", "Vorname").bind("G", geb);
            sz.exec();
            // Participant 9 lands in class 10 and participant 10 in class 1; zuschlag cycles
            // through 0 to 3.
            tn.bind("T", t).bind("K", 1 + t % kKlassen).bind("Z", t % 4);
            tn.exec();
            dg.bind("T", t);
            double serie[6] = {};
            int anz[3] = {}, iz = 0;
            for (int n = 1; n <= 60; ++n) {
                // bounded(30) yields 0 to 29, so rings run from 8.0 to 10.9 in steps of a tenth.
                const double ring = 8.0 + rnd.bounded(30) / 10.0;
                // Shots 1 to 10 go to index 0 and shots 51 to 60 to index 5. int() cuts the
                // tenths, so a 10.9 adds 10, in classes with zehntel 'T' as well.
                serie[(n - 1) / 10] += int(ring);
                if (ring >= 10.2) ++iz;
                // Tens, nines and eights go to index 0, 1 and 2. The test keeps the index within
                // the array should lower rings ever be generated.
                if (int(ring) >= 8) ++anz[10 - int(ring)];
                // The chained calls are evaluated from left to right, so the draws for T, X and Y
                // follow the ring in a fixed order. Reordering them gives other data.
                dg.bind(QStringLiteral("R%1").arg(n), ring)
                    .bind(QStringLiteral("T%1").arg(n), 10.0 + rnd.bounded(5000) / 10.0)
                    .bind(QStringLiteral("X%1").arg(n), rnd.bounded(2000) - 1000)
                    .bind(QStringLiteral("Y%1").arg(n), rnd.bounded(2000) - 1000);
            }
            // The total is the sum of the six whole-ring series; zuschlag is stored with the
            // participant and is not added here.
            double total = 0;
            for (int s = 0; s < 6; ++s) {
                dg.bind(QStringLiteral("S%1").arg(s + 1), serie[s]);
                total += serie[s];
            }
            dg.bind("S60", total).bind("IZ", iz).bind("A10", anz[0]).bind("A9", anz[1]).bind("A8", anz[2]);
            dg.exec();
        }
        c.commit();
        // The best-Teiler list's classes and Teiler (here, so that every list
        // sees the same data whichever of them run).
        c.execute("update turnierklassen set teilerwertung = 'T', scheiben_type_id = 3 where bewerb_id = 1");
        // Participant 1 gets 7919 mod 5000 = 2919, hence 292.9, and 473.9 in the second column.
        // Values range from 1.0 to 500.9, below the 9999.9 limit of the candidate query.
        // Participants t and t + 5000 get the same pair, so the list also has ties to order.
        c.execute("update durchgang set schlecker = mod(teilnehmer_id * 7919, 5000) / 10.0 + 1, "
                  "schlecker2 = mod(teilnehmer_id * 104729, 5000) / 10.0 + 1 where bewerb_id = 1");
        // Opened after the insert so that competition 1 can be located; rows added later need a
        // Refresh, as in TeamFixture.
        DM1->TBewerb.Open();
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        OpenBenchListFolders(dir, c);
    }

    // The body runs before the member dir is destroyed, so the database is closed by the time its
    // folder is deleted.
    ~Fixture() {
        CloseBenchDm();
    }

    // Seconds for one complete overall list. Ranking, form, query and CSV export all lie inside
    // the measured time.
    double list() {
        // Another benchmark may have left TBewerb on competition 2 or 3.
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        const auto t0 = std::chrono::steady_clock::now();
        championship::GesamtAuftrag a;
        a.bewerbId = 1;
        championship::GesamtBerechnen(a);
        championship::TfrmReportMeisterGesamt form;
        form.Setup(DM1->TBewerb);
        form.Open(championship::BuildGesamtSQL(true));
        form.ExportCsv(QStringLiteral("MEISTER_GESAMT.CSV"));

        // The clock is read before the row check, so the check is not charged to the list.
        const double s = seconds(t0);
        if (form.QGesamt->RecordCount() != kTeilnehmer) throw std::runtime_error("wrong row count");
        return s;
    }

    // The rows the list reads, and as many GESAMT rows written in one transaction.
    double floor() {
        // The time covers reading, inserting and committing; the clean-up after it stays outside.
        data::Connection& c = DM1->IBODatabase;
        const auto t0 = std::chrono::steady_clock::now();
        // One slot per selected column, in the order of the select. A changed column list needs
        // the array size, the copy loop and the indexes in the binds changed with it.
        struct Row {
            QVariant v[20];
        };
        std::vector<Row> rows;
        // Reserved in advance, so that growing the vector does not add copying to the floor.
        rows.reserve(kTeilnehmer);
        {
            data::Query q(c, "select d.teilnehmer_id, d.zuname, d.vorname, d.verein_bezeichnung, d.klasse, "
                             "d.turnierklassen_id, d.sortierung, d.schuss, d.zehntel, d.zuschlag, d.summe1, d.summe2, "
                             "d.summe3, d.summe4, d.summe5, d.summe6, d.summe60, d.anz_iz, d.anz10, d.anz9 "
                             "from durchgang_v1 d where d.bewerb_id = 1");
            q.exec();
            while (q.next()) {
                Row r;
                for (int i = 0; i < 20; ++i) r.v[i] = q.value(i);
                rows.push_back(r);
            }
        }
        c.startTransaction();
        // Written under number 2 to keep these rows apart from the list's own rows of competition
        // 1 and to let one delete remove them. Every rang is 1, since the floor ranks nothing.
        data::Query ins(c, "insert into gesamt (bewerb_id, teilnehmer_id, disziplin, rang, zuname, vorname, verein, "
                           "turnierklassen_id, sortierung, zehntel, summe1, summe2, summe3, summe4, summe5, summe6, "
                           "summe60, anz_iz, anz10, anz9, schnitt) values (2, :T, :D, 1, :ZN, :VN, :VE, :TK, :SO, :ZE, "
                           ":S1, :S2, :S3, :S4, :S5, :S6, :S60, :IZ, :A10, :A9, :SCH)");
        for (const Row& r : rows) {
            // Columns 7 (schuss) and 9 (zuschlag) are read but not written. The average is taken
            // per shot: a summe60 of 540 gives 9.
            ins.bind("T", r.v[0]).bind("ZN", r.v[1]).bind("VN", r.v[2]).bind("VE", r.v[3]).bind("D", r.v[4])
                .bind("TK", r.v[5]).bind("SO", r.v[6]).bind("ZE", r.v[8]).bind("S1", r.v[10]).bind("S2", r.v[11])
                .bind("S3", r.v[12]).bind("S4", r.v[13]).bind("S5", r.v[14]).bind("S6", r.v[15]).bind("S60", r.v[16])
                .bind("IZ", r.v[17]).bind("A10", r.v[18]).bind("A9", r.v[19]).bind("SCH", r.v[16].toDouble() / 60);
            ins.exec();
        }
        c.commit();
        const double s = seconds(t0);
        c.execute("delete from gesamt where bewerb_id = 2");
        // The deleted rows are cleaned up now, not by the next list's first read.
        c.selectValue("select count(*) from gesamt");
        return s;
    }
};

// Built on the first call and shared afterwards, so a filtered run that needs none of this data
// does not generate it.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Competition 2: 500 teams of 6 in 5 classes ranked per class; competition 3:
// a match sheet of 300 home against 300 guest members.
struct TeamFixture {
    // 500 teams of 6 make 3,000 members in competition 2. kSide counts the members on each side of
    // the match sheet, and should be a multiple of kMembers so that whole teams fill a side.
    static constexpr int kTeams = 500, kMembers = 6, kSide = 300;

    TeamFixture() {
        // Must come first: it sets DM1, which the next line uses, and inserts the shooters the
        // members refer to.
        fixture();  // the database and the data module
        data::Connection& c = DM1->IBODatabase;
        // The two competitions differ in mannschaftswertung, 'S' for 2 and 'V' for 3; their
        // classes are alike.
        for (int b : {2, 3}) {
            c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                      "mannschaftswertung, mann_anzahl_gewertet, wertungsart, zuschlag_mannschaftswertung) "
                      "values (:B, 'Mannschaften', 1, 'F', 1, 'N', :M, 4, 'A', 'T')",
                      {{"B", b}, {"M", b == 2 ? "S" : "V"}});
            for (int k = 1; k <= 5; ++k)
                c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                          "disziplin, schuss_pro_scheibe, zehntel, sortierung, zuschlag_art) "
                          "values (:B, :K, 60, 'F', 7, 'Luftgewehr', 1, 'F', :K, 'F')",
                          {{"B", b}, {"K", k}});
        }
        QString cols, params;
        // These members get ring values only, without the t, x and y columns of competition 1.
        for (int n = 1; n <= 60; ++n) {
            cols += QStringLiteral(", r%1").arg(n);
            params += QStringLiteral(", :R%1").arg(n);
        }
        c.startTransaction();
        data::Query team(c, "insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id, "
                            "heim_gast) values (:B, :M, :N, :K, :HG)");
        // Member numbers double as shooter numbers. The highest is 3,000, so each member has a row
        // among the 10,000 shooters.
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, mannschaft_id, zuschlag, standard_ersatz) "
                          "values (:B, :T, :T, :T, :K, 1, :M, 2, 'S')");
        data::Query dg(c, "insert into durchgang (bewerb_id, teilnehmer_id, summe1, summe2, summe3, summe4, summe5, "
                          "summe6, summe40, summe60, anz_iz" + cols + ") values (:B, :T, :S1, :S2, :S3, :S4, :S5, "
                          ":S6, :S40, :S60, :IZ" + params + ")");
        // A generator of its own, so a change to the draws in Fixture leaves the team data as it
        // is.
        QRandomGenerator rnd(11);
        // Inserts the given number of teams into competition b. t runs on across the teams, which
        // keeps participant numbers unique within the competition: team 1 has 1 to 6, team 2 has 7
        // to 12.
        auto add = [&](int b, int teams) {
            int t = 0;
            for (int m = 1; m <= teams; ++m) {
                const int k = 1 + m % 5;
                // In competition 3 the first half of the teams is 'H' and the second half 'G';
                // with 100 teams, number 51 is the first guest. All teams of competition 2 are
                // 'H'.
                team.bind("B", b).bind("M", m).bind("N", QStringLiteral("Team %1").arg(m)).bind("K", k)
                    .bind("HG", b == 3 && m > teams / 2 ? "G" : "H");
                team.exec();
                for (int i = 0; i < kMembers; ++i) {
                    ++t;
                    tn.bind("B", b).bind("T", t).bind("K", k).bind("M", m);
                    tn.exec();
                    dg.bind("B", b).bind("T", t);
                    double serie[6] = {};
                    for (int n = 1; n <= 60; ++n) {
                        const double ring = 8.0 + rnd.bounded(30) / 10.0;
                        serie[(n - 1) / 10] += int(ring);
                        dg.bind(QStringLiteral("R%1").arg(n), ring);
                    }
                    double total = 0;
                    for (int s = 0; s < 6; ++s) {
                        dg.bind(QStringLiteral("S%1").arg(s + 1), serie[s]);
                        total += serie[s];
                    }
                    // summe40 covers the first four series. Unlike in competition 1, anz_iz is a
                    // draw from 0 to 19 and is not counted from the rings.
                    dg.bind("S40", serie[0] + serie[1] + serie[2] + serie[3]).bind("S60", total).bind("IZ", rnd.bounded(20));
                    dg.exec();
                }
            }
        };
        add(2, kTeams);
        // 2 * 300 / 6 gives 100 teams, 50 on each side.
        add(3, 2 * kSide / kMembers);
        c.commit();
        // TBewerb was opened before competitions 2 and 3 existed; it is read again so that use()
        // can find them.
        DM1->TBewerb.Refresh();
    }

    // Makes the competition current in TBewerb. VergleichskampfBerechnen takes no competition
    // number, so this record has to be right before the call.
    void use(int bewerbId) { DM1->TBewerb.Locate("BEWERB_ID", bewerbId); }

    // The member rows read (with their 60 shots, as the lists read them), and
    // as many work rows written in one transaction.
    [[gnu::noinline]] double floor(int bewerbId, const char* table, int rows) {
        // Reads all members of bewerbId but writes only the given number of rows, as many as the
        // measured work is meant to produce: one per team or one per sheet line.
        data::Connection& c = DM1->IBODatabase;
        QString shots;
        // The text is put together before the clock starts.
        for (int n = 1; n <= 60; ++n) shots += QStringLiteral(", d.r%1").arg(n);
        const auto t0 = std::chrono::steady_clock::now();
        QList<QVariantList> members;
        {
            data::Query q(c, "select t.mannschaft_id, t.teilnehmer_id, d.summe60, d.summe40, d.summe1, d.summe2, "
                             "d.summe3, d.summe4, d.summe5, d.summe6, d.anz_iz" + shots +
                                 " from teilnehmer t join durchgang d on d.bewerb_id = t.bewerb_id and "
                                 "d.teilnehmer_id = t.teilnehmer_id where t.bewerb_id = :B");
            q.bind("B", bewerbId).exec();
            while (q.next()) {
                QVariantList r;
                // 11 named columns plus 60 shots make 71.
                for (int i = 0; i < 71; ++i) r.append(q.value(i));
                members.append(r);
            }
        }
        c.startTransaction();
        // Any name other than mannschaftsauswertung selects the match sheet statement, while the
        // delete below uses the name as given, so only these two tables fit.
        const bool ranking = qstrcmp(table, "mannschaftsauswertung") == 0;
        data::Query ins(c, ranking ? "insert into mannschaftsauswertung (bewerb_id, mannschaft_id, gesamt, sumserie1, "
                                     "sumserie2, sumserie3, sumserie4, sumserie5, sumserie6, anz_iz) values (99, :K, "
                                     ":G, :S1, :S2, :S3, :S4, :S5, :S6, :IZ)"
                                   : "insert into mannschaftsvergleichskampf (satznummer, bewerb_id, h_summe60, "
                                     "g_summe60, h_summe1, h_summe2, h_summe3, h_summe4, h_summe5, h_summe6) values "
                                     "(:K, 99, :G, :G, :S1, :S2, :S3, :S4, :S5, :S6)");
        for (int i = 0; i < rows; ++i) {
            // The modulo starts over at the first member if more rows are wanted than members were
            // read; it needs at least one member.
            const QVariantList& m = members.at(i % members.size());
            ins.bind("K", i).bind("G", m[2]).bind("S1", m[4]).bind("S2", m[5]).bind("S3", m[6]).bind("S4", m[7])
                .bind("S5", m[8]).bind("S6", m[9]);
            // The match sheet statement has no :IZ parameter.
            if (ranking) ins.bind("IZ", m[10]);
            ins.exec();
        }
        c.commit();
        const double s = seconds(t0);
        // Number 99 belongs to no competition here, so the delete hits only the floor's rows. The
        // count then reads the table for the same reason as in Fixture::floor, and neither is
        // timed.
        c.execute(QStringLiteral("delete from %1 where bewerb_id = 99").arg(QLatin1String(table)));
        c.selectValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        return s;
    }
};

// Built on first use, and through its constructor the shared fixture with it.
TeamFixture& teams() {
    static TeamFixture f;
    return f;
}

// Times the ranking together with its form, query and CSV export. The floor runs before the
// ranking in each iteration, so both meet the database in a similar state.
void BM_Meister_Mannschaftsauswertung(benchmark::State& state) {
    double ours = 0, floor = 0;
    for (auto _ : state) {
        // The first pass generates the data inside the loop. This shows in the library's own time
        // column, but not in the counters, which add up separately measured spans.
        teams().use(2);
        floor += teams().floor(2, "mannschaftsauswertung", TeamFixture::kTeams);
        const auto t0 = std::chrono::steady_clock::now();
        championship::MannschaftsauswertungBerechnen(-1);
        championship::TfrmReportMeisterMannschaft form;
        form.Setup(DM1->TBewerb, true);
        form.Open(championship::MannschaftsauswertungSQL(1, false));
        // The fixture created the export folder, so the CSV is part of the measured time.
        if (DatenExportPfadExists()) ExportToCSV({form.QMannschaftsauswertung.get(), {}}, "MEISTER_MANNSCHAFT.CSV");
        ours += seconds(t0);
    }
    // A ratio of the sums over all iterations: 600 ms against 500 ms gives 1.2.
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
    benchdigest::Digest d;
    // Taken once after the loop, so it describes what the last iteration left. The floor's rows
    // are deleted by then and would carry number 99 anyway.
    d.competition(DM1->IBODatabase, 2);
    // A CSV that was not written enters the digest as "(missing)", so a skipped export fails the
    // check too.
    for (const QString& f : BenchCsvFiles(QStringLiteral("MEISTER_MANNSCHAFT.CSV"))) d.file(f);
    benchdigest::check(state, QStringLiteral("BM_Meister_Mannschaftsauswertung"), d);
}
BENCHMARK(BM_Meister_Mannschaftsauswertung)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Meister_Vergleichskampf(benchmark::State& state) {
    double ours = 0, floor = 0;
    // Generates the data before the profile starts; otherwise the inserts would be counted with
    // the loop.
    teams();
    ZELVO_BENCH_PROFILE_START();
    for (auto _ : state) {
        teams().use(3);
        floor += teams().floor(3, "mannschaftsvergleichskampf", TeamFixture::kSide);
        const auto t0 = std::chrono::steady_clock::now();
        // Only the calculation is timed here, without form or CSV, so the digest below covers
        // database rows alone.
        championship::VergleichskampfBerechnen();
        ours += seconds(t0);
    }
    ZELVO_BENCH_PROFILE_STOP();
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["sheet_ms"] = ours / double(state.iterations()) * 1e3;
    benchdigest::Digest d;
    d.competition(DM1->IBODatabase, 3);
    benchdigest::check(state, QStringLiteral("BM_Meister_Vergleichskampf"), d);
}
BENCHMARK(BM_Meister_Vergleichskampf)->Unit(benchmark::kMillisecond)->Iterations(5);

// The best-Teiler list of competition 1's 10,000 participants (no preview,
// CSV on) against a SELECT of the candidates plus as many EHRENAUS inserts.
void BM_Meister_BesterTeiler(benchmark::State& state) {
    fixture();
    data::Connection& c = DM1->IBODatabase;
    double ours = 0, floor = 0;
    for (auto _ : state) {
        // The team benchmarks leave TBewerb on competition 2 or 3.
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        {
            const auto t0 = std::chrono::steady_clock::now();
            QList<QVariantList> rows;
            data::Query q(c, "select distinct t.bewerb_id, t.teilnehmer_id, "
                             "cast(coalesce(t.zuname, '') || ' ' || coalesce(t.vorname, '') as varchar(30)) as name, "
                             "cast(t.verein_bezeichnung as varchar(30)), d.schlecker, s.kurzbez, d.schlecker2, t.klasse "
                             "from teilnehmer_v1 t join durchgang d on d.bewerb_id = t.bewerb_id and d.teilnehmer_id = "
                             "t.teilnehmer_id join turnierklassen tk on tk.bewerb_id = t.bewerb_id and "
                             "tk.turnierklassen_id = t.turnierklassen_id join scheibentyp s on s.scheibentyp_id = "
                             "tk.scheiben_type_id where t.bewerb_id = 1 and d.schlecker < 9999.9 and "
                             "tk.teilerwertung = 'T'");
            q.exec();
            while (q.next()) rows.append({q.value(1), q.value(2), q.value(3), q.value(4), q.value(6)});
            c.startTransaction();
            data::Query ins(c, "insert into ehrenaus (bewerb_id, teilnehmer_id, name, verein, t1, t2, summe) "
                               "values (99, :T, :N, :V, :T1, :T2, :S)");
            for (const QVariantList& r : rows)
                ins.bind("T", r[0]).bind("N", r[1]).bind("V", r[2]).bind("T1", r[3]).bind("T2", r[4])
                    .bind("S", r[3].toDouble() + r[4].toDouble()).exec();
            c.commit();
            floor += seconds(t0);
            // Removes the floor's rows, outside the measured time, before the real list fills the
            // same table.
            c.execute("delete from ehrenaus where bewerb_id = 99");
            c.selectValue("select count(*) from ehrenaus");
        }
        const auto t0 = std::chrono::steady_clock::now();
        championship::SchleckerwertungBerechnen();
        championship::TfrmReportBesterTeiler form;
        form.Setup(DM1->TBewerb);
        form.Open();
        if (DatenExportPfadExists()) ExportToCSV({form.QEhrenaus.get(), {}}, "TEILERWERTUNG.CSV");
        ours += seconds(t0);
        // All classes have teilerwertung 'T' and all values lie under the limit, so each
        // participant must appear.
        if (form.QEhrenaus->RecordCount() != kTeilnehmer) throw std::runtime_error("wrong row count");
    }
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
    benchdigest::Digest d;
    // GESAMT is left out because the overall list writes it for the same competition; its rows
    // would make this digest depend on which benchmarks ran before.
    d.competition(c, 1, {QStringLiteral("GESAMT"), QStringLiteral("FINALE"), QStringLiteral("FINALE2013")});
    for (const QString& f : BenchCsvFiles(QStringLiteral("TEILERWERTUNG.CSV"))) d.file(f);
    benchdigest::check(state, QStringLiteral("BM_Meister_BesterTeiler"), d);
}
BENCHMARK(BM_Meister_BesterTeiler)->Unit(benchmark::kMillisecond)->Iterations(5);

// Alternates the two so that both see the same state of the database.
void BM_Meister_Gesamtliste(benchmark::State& state) {
    // Both sums come from clocks inside floor() and list(), so building the fixture on the first
    // pass does not count in either.
    double ours = 0, floor = 0;
    for (auto _ : state) {
        floor += fixture().floor();
        ours += fixture().list();
    }
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
    benchdigest::Digest d;
    // EHRENAUS holds what the best-Teiler benchmark left for this competition, and is skipped so
    // that the digest is the same with or without that run.
    d.competition(DM1->IBODatabase, 1, {QStringLiteral("EHRENAUS")});
    for (const QString& f : BenchCsvFiles(QStringLiteral("MEISTER_GESAMT.CSV"))) d.file(f);
    benchdigest::check(state, QStringLiteral("BM_Meister_Gesamtliste"), d);
}
BENCHMARK(BM_Meister_Gesamtliste)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // The forms need a QApplication but no screen. The variable has to be set before the
    // application object is created, and a value given by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Non-zero after a failed digest check, so a script notices changed results even though the
    // benchmarks ran to the end.
    return benchdigest::exitCode();
}
