// The league's overall standings (by rings; by points with points for
// ranks 1 to 30) on a generated competition of 2,000
// participants in 8 classes over 20 rounds (40,000 results, two rounds
// dropped, old-rules finals in four classes), each list up to its commit
// (no preview, no CSV), against a floor on the same data through the same
// data layer, measured alternately with it: a plain SELECT of the 40,000
// result rows plus the list's work rows written by prepared inserts in one
// transaction (their rows deleted untimed). Reported as "x_floor" (goal: at
// most 1.5).
//
//   build/bench-bin/bench_league
#include "competitions/championship/BesterTeiler.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/league/RundenListen.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "data/Query.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

// 2,000 participants spread evenly over the 8 classes, 250 in each. The row count checks and the
// floor's column lists are built from these three constants, so a change here carries through to
// them.
constexpr int kTeilnehmer = 2000;
constexpr int kKlassen = 8;
constexpr int kRunden = 20;

// The steady clock never steps back, so a change of the system time during a run cannot distort a
// measurement.
double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Owns the temporary folder and the open database for competition 1. Each list method and its
// floor keep their own clock and return the elapsed seconds, which leaves locating, clearing old
// rows and checking out of the figure.
struct Fixture {
    // As a member it exists before the constructor body runs, and it is removed after the
    // destructor body, so the database is closed before its folder goes.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};

    Fixture() {
        OpenBenchDm(dir);
        // DM1 may be used only after OpenBenchDm above has run.
        data::Connection& c = DM1->IBODatabase;
        c.execute("insert into vereine (verein_id, bezeichnung) values (900, 'SV Bench')");
        // The 2 for streicher is the number of dropped rounds. floor() repeats it as kRunden - 2,
        // so the two have to change together.
        c.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, finale2013, mann_einteilung, "
            "schuss_bild, mannschaftswertung, wertungsart, zuschlag_einzelwertung, punktewertung, streicher, "
            "schnitt_bei_runden, schnitt_runden) values (1, 'Rundenwettkampf', 6, 'T', 'F', 1, 'N', 'N', "
            "'A', 'T', 'N', 2, 'T', 'A')");
        // Updates class 7 if the database already holds it and inserts it otherwise. The classes
        // of both competitions point to it.
        c.execute("update or insert into klassen (klassen_id, bezeichnung) values (7, 'Herren') matching "
                  "(klassen_id)");
        // Classes 1 to 4 get a final and the odd ones count tenths, so both settings occur in all
        // four combinations: class 3 has both, class 4 only the final, class 5 only tenths, class
        // 6 neither.
        for (int k = 1; k <= kKlassen; ++k)
            c.execute(
                "insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, anzahl_im_finale, "
                "klassen_id, disziplin, schuss_pro_scheibe, zehntel, sortierung, zuschlag_art, teilerwertung) "
                "values (1, :K, 40, :F, 8, 7, 'LG', 1, :Z, :K, 'F', 'T')",
                {{"K", k}, {"F", k <= 4 ? "T" : "F"}, {"Z", k % 2 ? "T" : "F"}});
        // One transaction holds the rounds, participants, results and points up to the commit
        // below. The inserts for the large tables are prepared once and only bound again for each
        // row.
        c.startTransaction();
        for (int r = 1; r <= kRunden; ++r)
            c.execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (1, :R, :N)",
                      {{"R", r}, {"N", QStringLiteral("Runde %1").arg(r)}});
        data::Query sz(c,
                       "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:T, :Z, 'Vorname', :G, 900, 'A')");
        // The same number serves as participant, shooter and start number, so :T is bound once and
        // fills three columns.
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, zuschlag) values (1, :T, :T, :T, :K, 900, :Z)");
        // The total goes into both summe40 and summe60 through :S, since these participants shoot
        // four series.
        data::Query dg(
            c, "insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id, summe1, summe2, summe3, "
               "summe4, summe40, summe60, anz_iz, anz10, anz9, schlecker) values (1, :R, :T, :S1, :S2, :S3, "
               ":S4, :S, :S, :IZ, :A10, :A9, :TEILER)");
        // The fixed seed gives the same data on every run, so figures from different runs can be
        // compared. Adding, removing or reordering a draw changes all values after it.
        QRandomGenerator rnd(11);
        // With a valid date and no time, Qt sets the time to midnight.
        const QDateTime geb(QDate(1980, 1, 1), QTime());
        for (int t = 1; t <= kTeilnehmer; ++t) {
            // 2,000 surnames are drawn from 3,000 possible ones, so some participants share a
            // name.
            sz.bind("T", t)
                .bind("Z", QStringLiteral("Zuname%1").arg(rnd.bounded(3000)))
                .bind("G", geb)
                .exec();
            // Participant 7 goes into class 8 and participant 8 into class 1. The zuschlag runs
            // through 0 to 3.
            tn.bind("T", t).bind("K", 1 + t % kKlassen).bind("Z", t % 4).exec();
            for (int r = 1; r <= kRunden; ++r) {
                double s = 0;
                dg.bind("R", r).bind("T", t);
                for (int i = 1; i <= 4; ++i) {
                    // A series lies between 85.0 and 99.9 in steps of a tenth, so a round totals
                    // 340.0 to 399.6. This holds in the classes without tenths too.
                    const double v = 85 + rnd.bounded(150) / 10.0;
                    s += v;
                    dg.bind(QStringLiteral("S%1").arg(i), v);
                }
                // TEILER ends up between 5.0 and 504.9, well below the 9999.9 that teilerFloor()
                // binds as KEIN.
                dg.bind("S", s)
                    .bind("IZ", rnd.bounded(20))
                    .bind("A10", rnd.bounded(30))
                    .bind("A9", rnd.bounded(10))
                    .bind("TEILER", 5 + rnd.bounded(5000) / 10.0);
                dg.exec();
            }
        }
        // Rank 1 earns 30 points and rank 30 earns 1. Later ranks have no row in this table.
        for (int rang = 1; rang <= 30; ++rang)
            c.execute("insert into punkte (bewerb_id, typ, rang, punkte) values (1, 'E', :R, :P)",
                      {{"R", rang}, {"P", 31 - rang}});
        c.commit();
        // Opened after the commit, so that the dataset finds the new competition.
        DM1->TBewerb.Open();
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        OpenBenchListFolders(dir, c);
    }

    ~Fixture() { CloseBenchDm(); }

    // Times the standings by rings. The count afterwards expects one RNDDATEN row per participant.
    // As the method runs repeatedly, it would also fail if rows of an earlier run stayed: the
    // second run would then count 4,000.
    double gesamt() {
        // The cursor of TBewerb is shared, and the team lists move it to competition 2, so each
        // list sets it again before its clock starts.
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        league::RundenAuftrag a;
        a.bewerbId = 1;
        const auto t0 = std::chrono::steady_clock::now();
        league::RundenGesamtBerechnen(a);
        const double s = seconds(t0);
        if (DM1->IBODatabase.selectValue("select count(*) from rnddaten where bewerb_id = 1").toInt() != kTeilnehmer)
            throw std::runtime_error("wrong row count");
        return s;
    }

    // Times the standings by points. The check expects a RUNDENGESAMT row per participant and
    // round, 2,000 x 20 = 40,000.
    double punkte() {
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        league::RundenAuftrag a;
        a.bewerbId = 1;
        const auto t0 = std::chrono::steady_clock::now();
        league::RundenGesamtPunkteBerechnen(a);
        const double s = seconds(t0);
        if (DM1->IBODatabase.selectValue("select count(*) from rundengesamt where bewerb_id = 1").toInt() !=
            kTeilnehmer * kRunden)
            throw std::runtime_error("wrong row count");
        return s;
    }

    // Unlike the two standings above, this measurement includes setting up and opening the report
    // form and exporting the CSV, because the clock stops only after the export.
    double teiler() {
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        league::RundenAuftrag a;
        a.bewerbId = 1;
        a.runde = QStringLiteral("Alle Runden");
        a.csv = QStringLiteral("TEILERWERTUNG.CSV");
        const auto t0 = std::chrono::steady_clock::now();
        league::SchleckerwertungBerechnen(a);
        championship::TfrmReportBesterTeiler form;
        form.Setup(DM1->TBewerb);
        // The form gets the same round text as the calculation, so both steps work on the same
        // selection.
        form.RLLabelRUNDE->setText(a.runde);
        form.Open();
        championship::ExportListCsv(*form.QEhrenaus, a.csv);
        const double s = seconds(t0);
        // The form's query has to deliver one record per participant, which is checked once the
        // clock has stopped.
        if (form.QEhrenaus->RecordCount() != kTeilnehmer) throw std::runtime_error("wrong row count");
        return s;
    }

    // The best-Teiler candidates and a row per participant into EHRENAUS.
    double teilerFloor() {
        // The floor writes its rows under competition 2, apart from the list's own rows for
        // competition 1. Those left from the previous iteration are deleted before the clock
        // starts.
        data::Connection& c = DM1->IBODatabase;
        c.execute("delete from ehrenaus where bewerb_id = 2");
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::array<QVariant, 7>> gelesen;
        {
            // Reads with the league code's own source query, so the floor pays for the same
            // selection. The block ends the query before the transaction for the inserts begins.
            data::Query q(c, league::SchleckerQuelleSQL(true));
            q.bind("B", 1).bind("KEIN", 9999.9).exec();
            // Participant ids start at 1, so -1 never matches and the first row is always kept.
            int letzter = -1;
            while (q.next()) {
                // Keeps the first row of each run of equal ids: 5, 5, 9 gives one row for 5 and
                // one for 9. It compares with the previous row only, so it depends on the query
                // delivering a participant's rows together, with the wanted one first.
                if (q.value(1).toInt() == letzter) continue;
                letzter = q.value(1).toInt();
                std::array<QVariant, 7> r;
                for (int i = 0; i < 7; ++i)
                    r[size_t(i)] = q.value(i);
                gelesen.push_back(r);
            }
        }
        c.startTransaction();
        data::Query ins(c,
                        "insert into ehrenaus (bewerb_id, teilnehmer_id, name, verein, t1, t2, summe, rang) "
                        "values (2, :T, :N, :V, :T1, :T2, :S, 1)");
        // T2 comes from column 6, and column 5 is read but not written. A null value counts as 0
        // in the sum. The rank is a constant 1, since the floor does no ranking.
        for (const auto& r : gelesen)
            ins.bind("T", r[1])
                .bind("N", r[2])
                .bind("V", r[3])
                .bind("T1", r[4])
                .bind("T2", r[6])
                .bind("S", r[4].toDouble() + r[6].toDouble())
                .exec();
        // The commit lies inside the measured time, as it does for the lists.
        c.commit();
        return seconds(t0);
    }

    // The 40,000 result rows with what the standing joins, a RNDDATEN row
    // per participant with its round columns, and with punkte a
    // RUNDENGESAMT row per result, each table by one prepared insert.
    double floor(bool punkte) {
        data::Connection& c = DM1->IBODatabase;
        // Both tables are cleared whatever punkte says, so a run without points does not leave the
        // rows of an earlier run with points in place. This happens before the clock starts.
        c.execute("delete from rnddaten where bewerb_id = 2");
        c.execute("delete from rundengesamt where bewerb_id = 2");
        const auto t0 = std::chrono::steady_clock::now();
        // One result row, addressed by the position of its column in the select below: 0
        // participant, 1 round, 2 total, 4 class, 13 and 14 the names, 17 to 22 the series, 23 to
        // 30 the ring counts from ten down to three. A column inserted in the select shifts all
        // indexes after it.
        struct Row {
            QVariant v[31];
        };
        std::vector<Row> gelesen;
        // Space for all 40,000 rows at once, so that the timed loop does not move the vector while
        // it grows.
        gelesen.reserve(kTeilnehmer * kRunden);
        {
            // The club is a left join, so a participant without one would still be read, with null
            // as club name.
            data::Query q(
                c, "select d.teilnehmer_id, d.unterbewerb_id, d.summe60, d.anz_iz, t.turnierklassen_id, "
                   "t.verein_id, t.zuschlag, t.zuschlag_art, t.klasse, t.finale, tk.schuss, tk.sortierung, "
                   "tk.zehntel, s.zuname, s.vorname, v.bezeichnung, v.verein_id, d.summe1, d.summe2, "
                   "d.summe3, d.summe4, d.summe5, d.summe6, d.anz10, d.anz9, d.anz8, d.anz7, d.anz6, d.anz5, "
                   "d.anz4, d.anz3 from durchgang2 d join teilnehmer_v1 t on t.bewerb_id = d.bewerb_id and "
                   "t.teilnehmer_id = d.teilnehmer_id join turnierklassen tk on tk.bewerb_id = t.bewerb_id "
                   "and tk.turnierklassen_id = t.turnierklassen_id join schuetzen s on s.schuetzen_id = "
                   "t.schuetzen_id left join vereine v on v.verein_id = t.verein_id where d.bewerb_id = 1");
            q.exec();
            while (q.next()) {
                Row r;
                for (int i = 0; i < 31; ++i)
                    r.v[i] = q.value(i);
                gelesen.push_back(r);
            }
        }
        c.startTransaction();
        // A standing row holds a value for every round and every counted round.
        QString rg, rgp;
        // Extends the column list and the list of parameters together, so their counts cannot
        // drift apart. Prefix "g" with 18 adds ", g1" to ", g18" and 18 times ", :G". As the
        // parameters share one name, a single bind of G fills them all.
        const auto spalten = [&](const QString& prefix, int bis) {
            for (int i = 1; i <= bis; ++i) {
                rg += QStringLiteral(", %1%2").arg(prefix).arg(i);
                rgp += QStringLiteral(", :G");
            }
        };
        // 20 rounds and 18 counted ones make 38 columns, and the points double this to 76.
        spalten(QStringLiteral("r"), kRunden);
        spalten(QStringLiteral("g"), kRunden - 2);
        if (punkte) {
            spalten(QStringLiteral("rp"), kRunden);
            spalten(QStringLiteral("p"), kRunden - 2);
        }
        // The two-argument form of arg replaces %1 and %2 in one pass, so the inserted text is not
        // searched for markers again.
        data::Query ins(c,
                        QStringLiteral("insert into rnddaten (bewerb_id, teilnehmer_id, turnierklassen_id, "
                                       "wertklassen_id, zuname, vorname, name, disziplin, gesamt, rang%1) "
                                       "values (2, :T, :K, :W, :Z, :V, :N, :D, :G, 1%2)")
                            .arg(rg, rgp));
        for (int i = 0; i < kTeilnehmer; ++i) {
            const Row& r = gelesen[size_t(i * kRunden)];
            ins.bind("T", r.v[0])
                .bind("K", r.v[4])
                .bind("W", r.v[4])
                .bind("Z", r.v[13])
                .bind("V", r.v[14])
                .bind("N", r.v[13])
                .bind("D", r.v[8])
                .bind("G", r.v[2]);
            ins.exec();
        }
        // Adds the 40,000 round rows in the same transaction, which is what the standings by
        // points write beyond those by rings.
        if (punkte) {
            data::Query rins(
                c, "insert into rundengesamt (bewerb_id, unterbewerb_id, teilnehmer_id, verein, "
                   "verein_id, zuname, vorname, turnierklassen_id, wertklassen_id, sortierung, disziplin, "
                   "summe60, schnitt, summe1, summe2, summe3, summe4, summe5, summe6, anz_iz, anz10, anz9, "
                   "anz8, anz7, anz6, anz5, anz4, anz3, rang, punkte) values (2, :U, :T, :VE, :VID, :Z, "
                   ":V, :K, :K, :SO, cast(:D as varchar(250)), :G, :G, :S1, :S2, :S3, :S4, :S5, :S6, :IZ, "
                   ":A10, :A9, :A8, :A7, :A6, :A5, :A4, :A3, 1, 1)");
            for (const Row& r : gelesen) {
                rins.bind("U", r.v[1])
                    .bind("T", r.v[0])
                    .bind("VE", r.v[15])
                    .bind("VID", r.v[5])
                    .bind("Z", r.v[13])
                    .bind("V", r.v[14])
                    .bind("K", r.v[4])
                    .bind("SO", r.v[11])
                    .bind("D", r.v[8])
                    .bind("G", r.v[2])
                    .bind("IZ", r.v[3]);
                // S1 to S6 come from columns 17 to 22.
                for (int i = 0; i < 6; ++i)
                    rins.bind(QStringLiteral("S%1").arg(i + 1), r.v[17 + i]);
                // Counts down while the columns go up: i = 0 binds A10 from column 23, i = 7 binds
                // A3 from column 30.
                for (int i = 0; i < 8; ++i)
                    rins.bind(QStringLiteral("A%1").arg(10 - i), r.v[23 + i]);
                rins.exec();
            }
        }
        c.commit();
        return seconds(t0);
    }
};

// Competition 2 in the same database: 150 teams of 6 in 5 classes over 60
// rounds (54,000 member results with 40 shots each), two team rounds dropped.
struct TeamFixture {
    // This kRunden hides the file's constant of 20 inside the struct, so the loops and sizes here
    // run to 60.
    static constexpr int kTeams = 150, kMitglieder = 6, kRunden = 60;

    // Needs the first fixture: it uses the open DM1, club 900 and class 7 and creates none of
    // them. teams() keeps this order.
    TeamFixture() {
        data::Connection& c = DM1->IBODatabase;
        c.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, finale2013, mann_einteilung, "
            "schuss_bild, mannschaftswertung, wertungsart, zuschlag_einzelwertung, "
            "zuschlag_mannschaftswertung, punktewertung, streicher_mannschaft, mann_anzahl_gewertet, "
            "mann_anzahl_wertungsart) values (2, 'Rundenwettkampf Mannschaft', 6, 'F', 'F', 1, 'N', 'N', "
            "'A', "
            "'T', 'T', 'J', 2, 4, 2)");
        for (int k = 1; k <= 5; ++k)
            c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                      "disziplin, schuss_pro_scheibe, zehntel, sortierung, zuschlag_art) values (2, :K, 40, "
                      "'F', 7, "
                      "'LG', 1, 'F', :K, 'N')",
                      {{"K", k}});
        // Each of the 150 ranks has points here, from 150 for the first team down to 1 for the
        // last.
        for (int rang = 1; rang <= kTeams; ++rang)
            c.execute("insert into punkte (bewerb_id, typ, rang, punkte) values (2, 'M', :R, :P)",
                      {{"R", rang}, {"P", kTeams + 1 - rang}});
        // The shot columns r1 to r40 and their parameters are built in one loop, so name and value
        // stay at the same position in the insert below.
        QString cols, params;
        for (int n = 1; n <= 40; ++n) {
            cols += QStringLiteral(", r%1").arg(n);
            params += QStringLiteral(", :R%1").arg(n);
        }
        c.startTransaction();
        for (int r = 1; r <= kRunden; ++r)
            c.execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (2, :R, :N)",
                      {{"R", r}, {"N", QStringLiteral("Runde %1").arg(r)}});
        data::Query team(c,
                         "insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id) "
                         "values (2, :M, :N, :K)");
        data::Query sz(c,
                       "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:S, :Z, 'Vorname', :G, 900, 'A')");
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, zuschlag) values (2, :T, :S, :T, :K, 900, :Z)");
        data::Query rm(c, "insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, mannschaft_id) "
                          "values (2, :R, :T, :M)");
        // The total goes through :S into summe40, summe60 and summe_zuschlag alike, so the stored
        // value with zuschlag equals the plain one.
        data::Query dg(
            c, "insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id, summe1, summe2, summe3, "
               "summe4, summe40, summe60, summe_zuschlag, anz_iz" +
                   cols + ") values (2, :R, :T, :S1, :S2, :S3, :S4, :S, :S, :S, :IZ" + params + ")");
        // A fixed seed again, so the shots are the same on every run.
        QRandomGenerator rnd(5);
        const QDateTime geb(QDate(1980, 1, 1), QTime());
        for (int m = 1; m <= kTeams; ++m) {
            // Spreads the teams over the classes, 30 in each: team 4 goes into class 5 and team 5
            // into class 1.
            const int k = 1 + m % 5;
            team.bind("M", m).bind("N", QStringLiteral("Mannschaft %1").arg(m)).bind("K", k).exec();
            for (int i = 0; i < kMitglieder; ++i) {
                // Numbers the members consecutively across teams: team 1 has 1 to 6, team 2 starts
                // at 7 and the last member of team 150 is 900.
                const int t = (m - 1) * kMitglieder + i + 1;
                // The first fixture already uses shooter ids 1 to 2000 in the same table, and the
                // offset of 100000 keeps these clear of them. Participant numbers may repeat, as
                // they are stored with the competition.
                sz.bind("S", 100000 + t).bind("Z", QStringLiteral("Mitglied%1").arg(t)).bind("G", geb).exec();
                tn.bind("T", t).bind("S", 100000 + t).bind("K", k).bind("Z", t % 3).exec();
                for (int r = 1; r <= kRunden; ++r) {
                    // The team is stored for each round, and a member stays in the same one for
                    // all 60.
                    rm.bind("R", r).bind("T", t).bind("M", m).exec();
                    dg.bind("R", r).bind("T", t);
                    double serie[4] = {};
                    for (int n = 1; n <= 40; ++n) {
                        // Whole rings from 7 to 10, which gives 70 to 100 for a series and 280 to
                        // 400 for a round.
                        const int ring = 7 + rnd.bounded(4);
                        // The integer division sorts the shots into series: 1 to 10 give index 0,
                        // 11 to 20 give 1 and shot 40 gives 3.
                        serie[(n - 1) / 10] += ring;
                        dg.bind(QStringLiteral("R%1").arg(n), double(ring));
                    }
                    double total = 0;
                    for (int sr = 0; sr < 4; ++sr) {
                        dg.bind(QStringLiteral("S%1").arg(sr + 1), serie[sr]);
                        total += serie[sr];
                    }
                    dg.bind("S", total).bind("IZ", rnd.bounded(10)).exec();
                }
            }
        }
        c.commit();
        // TBewerb was opened before competition 2 existed. The refresh lets list() locate it.
        DM1->TBewerb.Refresh();
    }

    // Times the team standings, by points or by rings. Both kinds have to leave one row per team
    // in MANNSCHAFTSAUSWERTUNG, which is checked after the clock has stopped.
    double list(bool punkte) {
        DM1->TBewerb.Locate("BEWERB_ID", 2);
        league::RundenAuftrag a;
        a.bewerbId = 2;
        const auto t0 = std::chrono::steady_clock::now();
        if (punkte)
            league::MannschaftGesamtPunkteBerechnen(a);
        else
            league::MannschaftGesamtBerechnen(a, false);
        const double s = seconds(t0);
        if (DM1->IBODatabase.selectValue("select count(*) from mannschaftsauswertung where bewerb_id = 2").toInt() != kTeams)
            throw std::runtime_error("wrong row count");
        return s;
    }

    // The member rows the standings read, 150 team rows (and with punkte a
    // round row per team and round) by prepared inserts in one transaction.
    double floor(bool punkte) {
        data::Connection& c = DM1->IBODatabase;
        // The floor writes under number 99, because list() counts the rows of competition 2 in the
        // same table and must not find these among them.
        c.execute("delete from mannschaftsauswertung where bewerb_id = 99");
        c.execute("delete from manauspunkte where bewerb_id = 99");
        const auto t0 = std::chrono::steady_clock::now();
        // Holds the 66 columns of the member query by position, so the indexes used below depend
        // on the column order of RundenMitgliederSQL.
        struct Row {
            QVariant v[66];
        };
        std::vector<Row> gelesen;
        gelesen.reserve(kTeams * kMitglieder * kRunden);
        {
            // The sort by team is needed for the index arithmetic below, which expects the 6 x 60
            // = 360 rows of a team side by side.
            data::Query q(c,
                          league::RundenMitgliederSQL(false) + QStringLiteral(" order by rm.mannschaft_id"));
            q.bind("B", 2).exec();
            while (q.next()) {
                Row r;
                for (int i = 0; i < 66; ++i)
                    r.v[i] = q.value(i);
                gelesen.push_back(r);
            }
        }
        c.startTransaction();
        // Sixty round columns, all filled by the one bind of G.
        QString rc, rp;
        for (int j = 1; j <= kRunden; ++j) {
            rc += QStringLiteral(", r%1").arg(j);
            rp += QStringLiteral(", :G");
        }
        data::Query ins(
            c, QStringLiteral("insert into mannschaftsauswertung (bewerb_id, mannschaft_id, "
                              "turnierklassen_id, klassen_name, bezeichnung, gesamt, rang%1) values (99, "
                              ":M, :K, :KN, :N, :G, 1%2)")
                   .arg(rc, rp));
        for (int m = 0; m < kTeams; ++m) {
            // First row of each team's block: m = 2 reads row 720, where the third team starts.
            const Row& r = gelesen[size_t(m * kMitglieder * kRunden)];
            ins.bind("M", r.v[0])
                .bind("K", r.v[16])
                .bind("KN", r.v[21])
                .bind("N", r.v[15])
                .bind("G", r.v[5])
                .exec();
        }
        if (punkte) {
            // A round row holds the names, the counted members' results and
            // series, their sums and ring counts.
            QString cols, marks;
            for (int k = 1; k <= 6; ++k) {
                cols += QStringLiteral(", t%1").arg(k);
                marks += QStringLiteral(", :T");
            }
            // For each of four members one total and four series, the member given as a letter: k
            // = 3 and sr = 2 name the column s2C.
            for (int k = 1; k <= 4; ++k) {
                cols += QStringLiteral(", ges%1").arg(k);
                marks += QStringLiteral(", :G");
                for (int sr = 1; sr <= 4; ++sr) {
                    cols += QStringLiteral(", s%1%2").arg(sr).arg(QChar('A' + k - 1));
                    marks += QStringLiteral(", :S");
                }
            }
            for (int sr = 1; sr <= 6; ++sr) {
                cols += QStringLiteral(", sumserie%1").arg(sr);
                marks += QStringLiteral(", :S");
            }
            // Together with the loops above this makes 6 + 20 + 6 + 10 = 42 extra columns. Their
            // parameters share the names T, G, S and IZ, so four binds fill them.
            for (int r = 1; r <= 10; ++r) {
                cols += QStringLiteral(", anz%1").arg(r);
                marks += QStringLiteral(", :IZ");
            }
            data::Query rins(
                c, QStringLiteral("insert into manauspunkte (bewerb_id, unterbewerb_id, mannschaft_id, "
                                  "turnierklassen_id, klassen_name, bezeichnung, gesamt, rang, "
                                  "punkte%1) values (99, :U, :M, :K, :KN, :N, :G, 1, 1%2)")
                       .arg(cols, marks));
            // Writes 150 x 60 = 9,000 round rows.
            for (int m = 0; m < kTeams; ++m)
                for (int u = 0; u < kRunden; ++u) {
                    // Takes the first 60 rows of the team's block, whichever member or round they
                    // belong to. The round number written is the loop's own, so each pair of team
                    // and round occurs once.
                    const Row& r = gelesen[size_t(m * kMitglieder * kRunden + u)];
                    rins.bind("U", u + 1)
                        .bind("M", r.v[0])
                        .bind("K", r.v[16])
                        .bind("KN", r.v[21])
                        .bind("N", r.v[15])
                        .bind("G", r.v[5])
                        .bind("T", r.v[18])
                        .bind("S", r.v[6])
                        .bind("IZ", r.v[12])
                        .exec();
                }
        }
        c.commit();
        return seconds(t0);
    }
};

TeamFixture& teams();

// Built on the first call and then shared by all benchmarks, so a filtered run that calls no
// benchmark does not create the database.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The counters rest on the seconds returned by the methods. The library's own time column also
// covers the floor, the deletes and checks and, in the first iteration, the building of the
// fixture, so it does not show the cost of the list.
void BM_Runden_Teiler(benchmark::State& state) {
    double ours = 0, floor = 0;
    for (auto _ : state) {
        // Floor and list alternate within an iteration, so a slow phase of the machine affects
        // both sides of the ratio.
        floor += fixture().teilerFloor();
        ours += fixture().teiler();
    }
    // A ratio of sums over all iterations. With 2.0 s for five floors and 2.6 s for five lists,
    // x_floor is 1.3, floor_ms 400 and list_ms 520.
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
}
// A fixed count, as the library would otherwise choose the number of iterations from its own time.
BENCHMARK(BM_Runden_Teiler)->Unit(benchmark::kMillisecond)->Iterations(5);

TeamFixture& teams() {
    // Has to come first, because the constructor of TeamFixture works in the database that this
    // call opens.
    fixture();
    static TeamFixture t;
    return t;
}

// Sets the standings by rings against the floor without the RUNDENGESAMT rows, which that list is
// not charged for.
void BM_Runden_Gesamt(benchmark::State& state) {
    double ours = 0, floor = 0;
    for (auto _ : state) {
        floor += fixture().floor(false);
        ours += fixture().gesamt();
    }
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_Runden_Gesamt)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Runden_Punkte(benchmark::State& state) {
    double ours = 0, floor = 0;
    for (auto _ : state) {
        // With true the floor also writes the 40,000 round rows that punkte() checks for.
        floor += fixture().floor(true);
        ours += fixture().punkte();
    }
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_Runden_Punkte)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first call of teams() adds competition 2 to the database, again outside the seconds that the
// counters use.
void BM_Runden_MannschaftGesamt(benchmark::State& state) {
    double ours = 0, floor = 0;
    for (auto _ : state) {
        floor += teams().floor(false);
        ours += teams().list(false);
    }
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_Runden_MannschaftGesamt)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Runden_MannschaftPunkte(benchmark::State& state) {
    double ours = 0, floor = 0;
    for (auto _ : state) {
        // With true the floor adds the 9,000 round rows to its 150 team rows.
        floor += teams().floor(true);
        ours += teams().list(true);
    }
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_Runden_MannschaftPunkte)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is created, as Qt chooses its platform plugin there.
    // Offscreen lets the benchmark run without a display, and a value already set by the caller is
    // kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of argc and argv first, and the benchmark library then reads
    // what is left.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
