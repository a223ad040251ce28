// The festival's overall list, grouped by class, of a generated sub-competition
// of 2,000 entries with 25 ten-shot series each (40 allowed, rule "1", 10
// classes): the evaluation up to the committed ranks against the floor on the
// same data through the same data layer, a plain SELECT of the series columns
// it reads plus inserting 2,000 FESTGESAMT rows with the same columns in one
// transaction with one prepared statement. Reported as "x_floor" (goal: at
// most 1.5); "whole_ms" is the whole run with the list read back and the CSV
// files, "run20_vs_run1" the twentieth evaluation against the first.
// BM_Fest_Mannschaftswertung does the same for the team lists (below).
//
// The prize list of 20 ticked festivals with 2,000 entries and 3 honour
// targets each: its query against a plain SELECT of the entry and
// honour-result rows it reads ("x_floor", goal at most 1.5), and the layout
// of the report without preview ("layout_ms").
//
//   build/bench-bin/bench_festival
#include "competitions/festival/FestGesamt.h"
#include "competitions/festival/FestMannschaftswertung.h"
#include "competitions/festival/FestPreise.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"
#include "data/Query.h"
#include "report/Report.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

// Measures three evaluations of festival data in one generated database, each against a floor that
// does the bare reading, and where rows are stored the writing, through the same data layer.
// Fixture opens the database and fills competition 1, adds festivals 101 to 120 on demand, and
// TeamFixture adds competition 5 to the same database. The floors write under competitions 2 and 6
// and delete those rows again, so the counts checked after each evaluation see only its own rows.
// The timed methods return seconds from their own clock; the benchmark functions add them up and
// turn them into counters.
constexpr int kTeilnehmer = 2000;
constexpr int kSerien = 25;
constexpr int kKlassen = 10;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Holds the open database for all three benchmarks. Competition 1 is ready after construction, the
// prize festivals only after preisBewerbe().
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};

    Fixture() {
        data::Connection& c = OpenBenchDm(dir);
        c.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, wertungsart, zuschlag_art) values (1, 'Schützenfest', 10, 'F', 1, 'T', 'N', "
            "'A', 'G')");
        c.execute(
            "insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, wertungs_art, "
            "schuss_pro_serie, "
            "serien_erlaubt, serien_gewertet, min_serien, zehntel, scheibentyp_id, band, schuss_pro_scheibe) "
            "values (1, 1, 'Luftgewehr', '1', 10, 40, 10, 0, 'N', 1, 1, 1)");
        // The surcharge k % 3 gives classes 1, 2, 3 the values 1, 2, 0 and so on, so classes with
        // and without one both occur.
        for (int k = 1; k <= kKlassen; ++k)
            c.execute(
                "insert into festklassen (bewerb_id, unterbewerb_id, festklassen_id, klassen_id, zuschlag, "
                "zuschlag_art, mit_zuschlag, export_anzahl, sortierung) values (1, 1, :K, :K, :Z, 'G', 'F', "
                "3, :K)",
                {{"K", k}, {"Z", k % 3}});
        // Both lists begin with a comma because they are appended to the fixed columns and values
        // of the series insert below.
        QString cols, params;
        for (int n = 1; n <= 10; ++n) {
            cols += QStringLiteral(", r%1").arg(n);
            params += QStringLiteral(", :R%1").arg(n);
        }
        c.startTransaction();
        // :T is member, participant and shooter number at once. TeamFixture relies on these
        // members 1 to kTeilnehmer being there.
        data::Query sz(c,
                       "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:T, :Z, 'Vorname', '1980-01-01', 1, 'A')");
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, zuschlag) values (1, :T, :T, :T, 1, 1, :Z)");
        data::Query en(
            c, "insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, "
               "mannschaft, ist_kombiniert) values (1, 1, :T, :K, 'F', 'F')");
        data::Query se(
            c, "insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, summe, anz10, "
               "anz9, anz8, anz_iz" +
                   cols + ") values (1, 1, :T, :S, :SU, :A10, :A9, :A8, 0" + params + ")");
        // The fixed seed makes the data the same in each run. Names and rings draw from the one
        // generator, so an additional or moved draw changes everything after it.
        QRandomGenerator rnd(11);
        for (int t = 1; t <= kTeilnehmer; ++t) {
            // 2,000 draws from 3,000 possible surnames: some entries share a name, and with it the
            // first name and date of birth.
            sz.bind("T", t).bind("Z", QStringLiteral("Zuname%1").arg(rnd.bounded(3000)));
            sz.exec();
            // Every fifth participant, 400 in all, has a personal surcharge of 3.
            tn.bind("T", t).bind("Z", t % 5 == 0 ? 3 : 0);
            tn.exec();
            // Spreads the entries evenly, 200 to a class: participant 9 goes to class 10,
            // participant 10 to class 1.
            en.bind("T", t).bind("K", 1 + t % kKlassen);
            en.exec();
            for (int s = 1; s <= kSerien; ++s) {
                // The counters start at zero for each series: a[0] counts tens, a[1] nines, a[2]
                // eights. Sum and counts are derived from the same shots and so agree with the r
                // columns; four tens, five nines and one eight give 93.
                int sum = 0, a[3] = {};
                for (int n = 1; n <= 10; ++n) {
                    // bounded(3) yields 0 to 2, hence rings 8 to 10 only. A lower ring would index
                    // past the end of a.
                    const int ring = 8 + int(rnd.bounded(3));
                    sum += ring;
                    ++a[10 - ring];
                    se.bind(QStringLiteral("R%1").arg(n), ring);
                }
                se.bind("T", t)
                    .bind("S", s)
                    .bind("SU", sum)
                    .bind("A10", a[0])
                    .bind("A9", a[1])
                    .bind("A8", a[2]);
                se.exec();
            }
        }
        c.commit();
        // Opened after the commit and placed on competition 1 and its sub-competition, because
        // whole() passes no ids and works on the selected records.
        DM1->TBewerb.Open();
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        DM1->TUnterbewerb.Open();
        DM1->TUnterbewerb.Locate("BEWERB_ID;UNTERBEWERB_ID", QVariantList{1, 1});
        OpenBenchListFolders(dir, c);
    }
    // Closes the database before dir, destroyed after this body, removes its files.
    ~Fixture() { CloseBenchDm(); }

    // Festivals 101 to 120 for the prize list, made on first use: 2,000 entries in 10 classes of 3 prizes
    // each, every entry ranked in its class, and 3 honour targets of 10 prizes with every participant ranked.
    QList<int> preisBewerbe() {
        // The filled list marks the festivals as made; a second pass would insert the same keys
        // again.
        if (!preise_.isEmpty()) return preise_;
        data::Connection& c = DM1->IBODatabase;
        c.startTransaction();
        // The prepared statements are reused for all 20 festivals, with the festival number as a
        // parameter, and everything goes into one transaction.
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, zuschlag) values (:B, :T, :T, :T, 1, 1, 0)");
        data::Query en(
            c, "insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, "
               "mannschaft, ist_kombiniert, rang) values (:B, 1, :T, :K, 'F', 'F', :R)");
        data::Query er(c, "insert into ehrenergebnis (bewerb_id, ehrenbewerb_id, teilnehmer_id, rang) "
                          "values (:B, :E, :T, :R)");
        for (int b = 101; b <= 120; ++b) {
            c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                      "schuss_bild, mannschaftswertung, wertungsart, zuschlag_art) values (:B, 'Fest', 10, 'F', 1, "
                      "'F', 'N', 'A', 'G')",
                      {{"B", b}});
            c.execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, wertungs_art, "
                      "schuss_pro_serie, serien_erlaubt, serien_gewertet, min_serien, zehntel, scheibentyp_id, "
                      "band, schuss_pro_scheibe) values (:B, 1, 'Luftgewehr', '1', 10, 40, 10, 0, 'N', 1, 1, 1)",
                      {{"B", b}});
            // Three prizes per class here and ten per honour target below fix the number of rows
            // that preisListe() expects.
            for (int k = 1; k <= kKlassen; ++k)
                c.execute("insert into festklassen (bewerb_id, unterbewerb_id, festklassen_id, klassen_id, "
                          "zuschlag, zuschlag_art, mit_zuschlag, export_anzahl, anzahl_preise) "
                          "values (:B, 1, :K, :K, 0, 'G', 'F', 0, 3)",
                          {{"B", b}, {"K", k}});
            for (int e = 1; e <= 3; ++e)
                c.execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                          "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                          "ehren_anzahl_gesamt, faktor_pistole, bezugsteiler, anzahl_preise) "
                          "values (:B, :E, 'Ehrenscheibe', 3, 1, 1, 1, '+', 1, 2, 2.9, 0, 10)",
                          {{"B", b}, {"E", e}});
            for (int t = 1; t <= kTeilnehmer; ++t) {
                tn.bind("B", b).bind("T", t);
                tn.exec();
                // Each block of ten participants puts one into every class, so each class has the
                // ranks 1 to 200 without ties: participant 1 is first in class 2, participant 10
                // first in class 1, participant 11 second in class 2.
                en.bind("B", b).bind("T", t).bind("K", 1 + t % kKlassen).bind("R", 1 + (t - 1) / kKlassen);
                en.exec();
                for (int e = 1; e <= 3; ++e) {
                    // Shifts the ranks by 97 per target. Each target has every rank from 1 to
                    // 2,000 exactly once, but another winner: participant 1903 for target 1, 1806
                    // for target 2.
                    er.bind("B", b).bind("E", e).bind("T", t).bind("R", 1 + (t + 97 * e) % kTeilnehmer);
                    er.exec();
                }
            }
            preise_ << b;
        }
        c.commit();
        return preise_;
    }

    // The entry and honour-result rows of the festivals, read plainly.
    double preisFloor() {
        data::Connection& c = DM1->IBODatabase;
        const auto t0 = std::chrono::steady_clock::now();
        // One placeholder per festival, :B0 to :B19, and a map with their values, which serves
        // both statements. preise_ must be filled, since an empty list would give "in ()", which
        // is not valid SQL.
        QStringList p;
        QVariantMap v;
        for (int i = 0; i < preise_.size(); ++i) {
            p << QStringLiteral(":B%1").arg(i);
            v.insert(QStringLiteral("B%1").arg(i), preise_[i]);
        }
        const QString in = " in (" + p.join(", ") + ")";
        qint64 n = 0;
        for (const QString& sql :
             {"select bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, rang from festteilnehmerklassen "
              "where bewerb_id" + in,
              "select bewerb_id, ehrenbewerb_id, teilnehmer_id, rang from ehrenergebnis where bewerb_id" + in}) {
            data::Query q(c, sql);
            q.bind(v);
            q.exec();
            // Column 3 is the class in the first statement and the rank in the second. Adding it
            // up fetches a value from each row, and as both start at 1 the total can be 0 only if
            // no row came.
            while (q.next())
                n += q.value(3).toLongLong();
        }
        if (n == 0) throw std::runtime_error("no rows");
        return seconds(t0);
    }

    // The dialog's query, opened; then its layout without preview.
    std::pair<double, double> preisListe() {
        // The form is constructed before the clock starts, so only Open() counts as the query.
        TfrmReportPreisauswertung form(preise_);
        const auto t0 = std::chrono::steady_clock::now();
        form.Open();
        const double query = seconds(t0);
        // Checked outside both timed parts. Per festival 10 classes with 3 prizes and 3 targets
        // with 10 make 60 rows, so 1,200 for the 20 festivals. This holds because the generated
        // ranks have no ties.
        if (form.QPreise().RecordCount() != preise_.size() * (kKlassen * 3 + 3 * 10))
            throw std::runtime_error("wrong prize count");
        const auto t1 = std::chrono::steady_clock::now();
        form.RLReport().prepare();
        return {query, seconds(t1)};
    }

    // Filled by preisBewerbe() and read by preisFloor() and preisListe(), which therefore must not
    // be called before it.
    QList<int> preise_;

    // Times the evaluation alone, with the ids passed in, so it does not depend on the selected
    // records. The count must still be one row per entry after many runs: an evaluation that added
    // to the previous rows instead of replacing them would throw here.
    double run() {
        festgesamt::Lauf l;
        l.gruppiert = true;
        const auto t0 = std::chrono::steady_clock::now();
        festgesamt::Berechnen(*DM1, 1, 1, l);
        const double s = seconds(t0);
        if (DM1->IBODatabase.selectValue("select count(*) from festgesamt where bewerb_id = 1").toInt() != kTeilnehmer)
            throw std::runtime_error("wrong row count");
        return s;
    }

    // The complete run for the competition selected on DM1. It takes no ids, so TBewerb and
    // TUnterbewerb have to stand on competition 1.
    double whole() {
        festgesamt::Lauf l;
        l.gruppiert = true;
        const auto t0 = std::chrono::steady_clock::now();
        festgesamt::GesamtAuswertung(*DM1, l);
        return seconds(t0);
    }

    // The series columns the evaluation reads, and as many FESTGESAMT rows written in one transaction.
    double floor() {
        data::Connection& c = DM1->IBODatabase;
        const auto t0 = std::chrono::steady_clock::now();
        // 74 columns in all: these four, ten ring counts and 60 shots. The generated series fill
        // only r1 to r10, the other shot columns are read as they are.
        QStringList cols{"teilnehmer_id", "serien_id", "summe", "anz_iz"};
        for (int k = 10; k >= 1; --k)
            cols << QStringLiteral("anz%1").arg(k);
        for (int n = 1; n <= 60; ++n)
            cols << QStringLiteral("r%1").arg(n);
        std::vector<std::vector<QVariant>> rows;
        {
            // The inner block ends the query before the insert transaction starts on the same
            // connection.
            data::Query q(
                c, "select " + cols.join(", ") +
                       " from festserien where bewerb_id = 1 and "
                       "unterbewerb_id = 1 and serien_id between 1 and 40 order by teilnehmer_id, serien_id");
            q.exec();
            while (q.next()) {
                std::vector<QVariant> r;
                r.reserve(size_t(cols.size()));
                for (int i = 0; i < cols.size(); ++i)
                    r.push_back(q.value(i));
                rows.push_back(std::move(r));
            }
        }
        // 226 columns: 16 named here, ten ring counts and 100 pairs of S and D. Each parameter is
        // named after its column, so the binds below use the column names.
        QStringList icols{"BEWERB_ID",     "TEILNEHMER_ID", "ZUNAME",      "VORNAME",
                          "VEREIN",        "UNTERBEWERB",   "BEZEICHNUNG", "DATUM_VON",
                          "DATUM_BIS",     "DISZIPLIN",     "KLASSEN_ID",  "SORTIERUNG",
                          "EXPORT_ANZAHL", "SUMME",         "ANZ_IZ",      "RANG"};
        for (int k = 10; k >= 1; --k)
            icols << QStringLiteral("ANZ_%1ER").arg(k);
        for (int n = 1; n <= 100; ++n)
            icols << QStringLiteral("S%1").arg(n) << QStringLiteral("D%1").arg(n);
        QStringList ip;
        for (const QString& col : icols)
            ip << ":" + col;
        c.startTransaction();
        data::Query ins(c,
                        "insert into festgesamt (" + icols.join(", ") + ") values (" + ip.join(", ") + ")");
        // The rows go under competition 2, which keeps them out of the count in run() and lets the
        // delete below remove exactly these.
        for (int t = 1; t <= kTeilnehmer; ++t) {
            ins.bind({{"BEWERB_ID", 2},
                      {"TEILNEHMER_ID", t},
                      {"ZUNAME", "Zuname"},
                      {"VORNAME", "Vorname"},
                      {"VEREIN", "SV"},
                      {"UNTERBEWERB", "Luftgewehr"},
                      {"BEZEICHNUNG", "Fest"},
                      {"DATUM_VON", QVariant(QMetaType::fromType<QDateTime>())},
                      {"DATUM_BIS", QVariant(QMetaType::fromType<QDateTime>())},
                      {"DISZIPLIN", "Klasse"},
                      {"KLASSEN_ID", 1},
                      {"SORTIERUNG", 1},
                      {"EXPORT_ANZAHL", 3},
                      {"SUMME", 900},
                      {"ANZ_IZ", 0},
                      {"RANG", t}});
            for (int k = 10; k >= 1; --k)
                ins.bind(QStringLiteral("ANZ_%1ER").arg(k), 5);
            // S1 to S40 get a number and D1 to D25 a text, the rest typed nulls. Each row thus
            // binds all 200 columns, whatever part of them has a value.
            for (int n = 1; n <= 100; ++n)
                ins.bind(QStringLiteral("S%1").arg(n),
                         n <= 40 ? QVariant(90.0) : QVariant(QMetaType::fromType<double>()))
                    .bind(QStringLiteral("D%1").arg(n),
                          n <= 25 ? QVariant(QStringLiteral("000000000000000000000900"))
                                  : QVariant(QMetaType::fromType<QString>()));
            ins.exec();
        }
        c.commit();
        // Taken after the commit, so writing the rows out is part of the floor, the clean-up is
        // not.
        const double s = seconds(t0);
        c.execute("delete from festgesamt where bewerb_id = 2");
        // Reads the table once so that the deleted rows are collected here and not in the
        // evaluation that is timed next.
        c.selectValue("select count(*) from festgesamt");
        return s;
    }
};

// The team lists of competition 5: 400 teams of 6 members with 40 ten-shot
// series each (96,000 series rows), 4 of 6 members and 10 of 40 series
// counted, series rule 2 (best series). The floor reads the same series
// through the same layer and inserts as many member and team rows with the
// same columns in one transaction.
constexpr int kTeams = 400;
// Changing the team size, the series number or the counted values also calls for new fixed numbers
// in floor() below, which writes six D columns and sums for 10 series and 4 members.
constexpr int kMitglieder = 6;
constexpr int kTeamSerien = 40;

// Adds competition 5 to the database that Fixture has opened and uses its members, so it can only
// be built after it. It owns no files or connections; its rows disappear with Fixture's folder.
struct TeamFixture {
    TeamFixture() {
        data::Connection& c = DM1->IBODatabase;
        c.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, wertungsart, zuschlag_art, mann_anzahl_gewertet, mann_anzahl_wertungsart, "
            "mann_serien_gewertet, mann_serien_wertungsart) values (5, 'Mannschaftsfest', 10, 'F', 1, 'T', "
            "'N', 'A', 'G', 4, 2, 10, 2)");
        c.execute(
            "insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, wertungs_art, "
            "schuss_pro_serie, serien_erlaubt, serien_gewertet, min_serien, zehntel, scheibentyp_id, band, "
            "schuss_pro_scheibe) values (5, 1, 'Luftgewehr', '1', 10, 40, 10, 0, 'N', 1, 1, 1)");
        for (int k = 1; k <= kKlassen; ++k)
            c.execute(
                "insert into festklassen (bewerb_id, unterbewerb_id, festklassen_id, klassen_id, zuschlag, "
                "zuschlag_art, mit_zuschlag, export_anzahl, sortierung) values (5, 1, :K, :K, 0, 'G', "
                "'F', 3, :K)",
                {{"K", k}});
        c.startTransaction();
        data::Query team(c,
                         "insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id, "
                         "festklassen_id) values (5, :M, :N, 1, :K)");
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, zuschlag) values (5, :T, :S, :T, 1, 1, 0)");
        data::Query en(
            c, "insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, "
               "mannschaft, ist_kombiniert) values (5, 1, :T, :K, 'T', 'F')");
        data::Query mt(c, "insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id, "
                          "teilnehmer_id) values (5, 1, :M, :T)");
        data::Query se(c,
                       "insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, summe, "
                       "mannschaft) values (5, 1, :T, :S, :SU, 'M')");
        // A seed of its own, so the team data do not depend on how many numbers Fixture has drawn.
        QRandomGenerator rnd(17);
        // Counts on across the teams, giving the participants 1 to 2,400 and each of them exactly
        // one team.
        int t = 0;
        for (int m = 1; m <= kTeams; ++m) {
            team.bind("M", m).bind("N", QStringLiteral("Mannschaft %1").arg(m)).bind("K", 1 + m % kKlassen);
            team.exec();
            for (int i = 0; i < kMitglieder; ++i) {
                ++t;
                // There are only 2,000 members for 2,400 participants, so the numbering starts
                // over: participant 2000 is member 2000, participant 2001 is member 1 again. 400
                // members therefore shoot in two teams.
                tn.bind("T", t).bind("S", 1 + (t - 1) % kTeilnehmer);
                tn.exec();
                // The class is computed from the team number, as for the team itself above, so
                // that all six members are entered in their team's class.
                en.bind("T", t).bind("K", 1 + m % kKlassen);
                en.exec();
                mt.bind("M", m).bind("T", t);
                mt.exec();
                for (int s = 1; s <= kTeamSerien; ++s) {
                    // Sums from 80 to 100; bounded(21) yields 0 to 20. Only the sum is stored for
                    // these series, no single shots.
                    se.bind("T", t).bind("S", s).bind("SU", 80 + int(rnd.bounded(21)));
                    se.exec();
                }
            }
        }
        c.commit();
    }

    // Selects a competition and its sub-competition 1 on DM1. The Refresh comes first because both
    // tables were opened before this fixture inserted competition 5, and Locate has to find it
    // among the rows they hold.
    void waehlen(int bewerbId) {
        DM1->TBewerb.Refresh();
        DM1->TBewerb.Locate("BEWERB_ID", bewerbId);
        DM1->TUnterbewerb.Refresh();
        DM1->TUnterbewerb.Locate("BEWERB_ID;UNTERBEWERB_ID", QVariantList{bewerbId, 1});
    }

    // Gets the ids as arguments and needs no selection. As in Fixture::run(), the count after each
    // run proves that the old lists were replaced: one row per team, 400.
    double run() {
        const auto t0 = std::chrono::steady_clock::now();
        festmannschaftswertung::Berechnen(*DM1, 5, 1, {});
        const double s = seconds(t0);
        if (DM1->IBODatabase.selectValue("select count(*) from mannschaftsauswertung where bewerb_id = 5").toInt() != kTeams)
            throw std::runtime_error("wrong team count");
        return s;
    }

    double whole() {
        // The evaluation below takes no ids, so competition 5 is selected first, outside the timed
        // part. Afterwards the selection goes back to 1, on which Fixture::whole() depends.
        waehlen(5);
        const auto t0 = std::chrono::steady_clock::now();
        festmannschaftswertung::Mannschaftswertung(*DM1, {});
        const double s = seconds(t0);
        waehlen(1);
        return s;
    }

    double floor() {
        data::Connection& c = DM1->IBODatabase;
        const auto t0 = std::chrono::steady_clock::now();
        // Keeps the rows in memory so that their number can be checked after the clock has
        // stopped.
        std::vector<std::array<QVariant, 4>> rows;
        {
            data::Query q(c,
                          "select mt.mannschaft_id, mt.teilnehmer_id, s.serien_id, s.summe from "
                          "festmannschaft m join festmannschaftteilnehmer mt on mt.bewerb_id = m.bewerb_id "
                          "and mt.mannschaft_id = m.mannschaft_id join festserien s on s.bewerb_id = "
                          "m.bewerb_id and s.unterbewerb_id = m.unterbewerb_id and s.teilnehmer_id = "
                          "mt.teilnehmer_id where m.bewerb_id = 5 and m.unterbewerb_id = 1 "
                          "order by mt.mannschaft_id, mt.teilnehmer_id, s.serien_id");
            q.exec();
            while (q.next())
                rows.push_back({q.value(0), q.value(1), q.value(2), q.value(3)});
        }
        // Positions matter in this list: five fixed columns at 0 to 4, S1 to S100 at 5 to 104, D1
        // to D6 at 105 to 110. The binds below compute their index from that, so another fixed
        // column would shift both offsets.
        QStringList mcols{"BEWERB_ID", "UNTERBEWERB_ID", "MANNSCHAFT_ID", "TEILNEHMER_ID", "SUMME"};
        for (int n = 1; n <= 100; ++n)
            mcols << QStringLiteral("S%1").arg(n);
        for (int i = 1; i <= 6; ++i)
            mcols << QStringLiteral("D%1").arg(i);
        // Nine fixed columns at 0 to 8, bound by name below; everything added after them is bound
        // by position from 9 on.
        QStringList tcols{"BEWERB_ID",    "MANNSCHAFT_ID", "BEZEICHNUNG", "TURNIERKLASSEN_ID",
                          "KLASSEN_NAME", "SORTIERUNG",    "SCHUSS",      "GESAMT",
                          "RANG"};
        for (int j = 1; j <= 6; ++j)
            tcols << QStringLiteral("SUMSERIE%1").arg(j);
        for (int p = 1; p <= 12; ++p)
            tcols << QStringLiteral("T%1").arg(p) << QStringLiteral("GES%1").arg(p);
        // Twelve groups of six, lettered A to L: S1A to S6A, then S1B and so on up to S6L. With
        // the columns above that makes 111.
        for (int p = 0; p < 12; ++p)
            for (int j = 1; j <= 6; ++j)
                tcols << QStringLiteral("S%1%2").arg(j).arg(QChar('A' + p));
        // Builds an insert whose parameters carry the names of the columns, which allows binding
        // by the entries of the same list.
        auto insert = [](const QString& table, const QStringList& cols) {
            QStringList ps;
            for (const QString& col : cols)
                ps << ":" + col;
            return "insert into " + table + " (" + cols.join(", ") + ") values (" + ps.join(", ") + ")";
        };
        c.startTransaction();
        data::Query mins(c, insert("festmannschaftauswertung", mcols));
        for (int i = 0; i < kTeams * kMitglieder; ++i) {
            // Integer division assigns six rows to a team: i 0 to 5 give team 1, i 6 gives team 2.
            // Competition 6 exists only in the floor's rows. The sum 950 is ten series of 95.
            mins.bind({{"BEWERB_ID", 6},
                       {"UNTERBEWERB_ID", 1},
                       {"MANNSCHAFT_ID", 1 + i / kMitglieder},
                       {"TEILNEHMER_ID", i + 1},
                       {"SUMME", 950.0}});
            // n = 1 hits S1 at index 5, n = 100 hits S100 at index 104. The 90 series that do not
            // count are written as 0, not as null.
            for (int n = 1; n <= 100; ++n)
                mins.bind(mcols[4 + n], n <= 10 ? 95.0 : 0.0);
            for (int d = 1; d <= 6; ++d)
                mins.bind(mcols[104 + d], 95.0);
            mins.exec();
        }
        data::Query tins(c, insert("mannschaftsauswertung", tcols));
        for (int m = 1; m <= kTeams; ++m) {
            // 3,800 is four counted members with 950 each.
            tins.bind({{"BEWERB_ID", 6},
                       {"MANNSCHAFT_ID", m},
                       {"BEZEICHNUNG", "Mannschaft"},
                       {"TURNIERKLASSEN_ID", 7},
                       {"KLASSEN_NAME", "Klasse"},
                       {"SORTIERUNG", 1},
                       {"SCHUSS", 100.0},
                       {"GESAMT", 3800.0},
                       {"RANG", m}});
            // Tells the name columns T1 to T12 from the numeric ones by their first letter and a
            // length of at most three. TURNIERKLASSEN_ID also starts with T, but lies before index
            // 9 and is already bound.
            for (int i = 9; i < tcols.size(); ++i)
                tins.bind(tcols[i], tcols[i].startsWith('T') && tcols[i].size() <= 3
                                        ? QVariant("Name Vorname")
                                        : QVariant(95.0));
            tins.exec();
        }
        c.commit();
        const double s = seconds(t0);
        // Checked after the timing: 400 teams by 6 members by 40 series. Fewer rows would mean
        // that the join lost some and the floor was too low.
        if (rows.size() != size_t(kTeams * kMitglieder * kTeamSerien)) throw std::runtime_error("wrong rows");
        // Clears both tables of competition 6, then reads each once, so that the next evaluation
        // neither meets nor has to collect these rows.
        c.execute("delete from festmannschaftauswertung where bewerb_id = 6");
        c.execute("delete from mannschaftsauswertung where bewerb_id = 6");
        c.selectValue("select count(*) from festmannschaftauswertung");
        c.selectValue("select count(*) from mannschaftsauswertung");
        return s;
    }
};

// Built once, on the first call from a benchmark, when the QApplication already exists.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Alternates the two so that both see the same state of the database.
void BM_Fest_Gesamtauswertung(benchmark::State& state) {
    double ours = 0, floor = 0, first = 0, last = 0, whole = 0;
    int runs = 0;
    for (auto _ : state) {
        // In the first pass this call also builds the fixture. The counters are not affected, as
        // they use only the seconds returned.
        floor += fixture().floor();
        const double s = fixture().run();
        ours += s;
        if (runs == 0) first = s;
        last = s;
        ++runs;
    }
    // Run once after the loop, so the list read back and the CSV files have no part in the ratio
    // or in the comparison of first and last run.
    whole = fixture().whole();
    // A ratio of two totals over the same number of passes, so no averaging is needed first.
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["ranks_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["whole_ms"] = whole * 1e3;
    state.counters["run20_vs_run1"] = last / first;
}
// run20_vs_run1 takes its meaning from this number: last is the twentieth run only with 20
// iterations.
BENCHMARK(BM_Fest_Gesamtauswertung)->Unit(benchmark::kMillisecond)->Iterations(20);

TeamFixture& teamFixture() {
    // Makes sure that DM1 is open and the members exist before TeamFixture's constructor uses
    // them. As the first static to be completed, Fixture is also the last to be destroyed.
    fixture();
    static TeamFixture f;
    return f;
}

void BM_Fest_Mannschaftswertung(benchmark::State& state) {
    double ours = 0, floor = 0;
    for (auto _ : state) {
        floor += teamFixture().floor();
        ours += teamFixture().run();
    }
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["commit_ms"] = ours / double(state.iterations()) * 1e3;
    // whole() switches the selected competition and back again, so it runs after the loop and its
    // time is reported on its own.
    state.counters["whole_ms"] = teamFixture().whole() * 1e3;
}
BENCHMARK(BM_Fest_Mannschaftswertung)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Fest_Preisauswertung(benchmark::State& state) {
    // Makes the 20 festivals ahead of the loop; preisFloor() and preisListe() read the list this
    // call fills.
    fixture().preisBewerbe();
    double ours = 0, floor = 0, layout = 0;
    for (auto _ : state) {
        floor += fixture().preisFloor();
        // The pair is the seconds of the query and of the layout. Only the query is compared with
        // the floor, which lays nothing out.
        const auto [query, lay] = fixture().preisListe();
        ours += query;
        layout += lay;
    }
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["query_ms"] = ours / double(state.iterations()) * 1e3;
    state.counters["layout_ms"] = layout / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_Fest_Preisauswertung)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    // A platform already set in the environment is kept; otherwise no display is needed. This has
    // to happen before the QApplication is constructed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // No digest is compared here: a wrong number of rows shows up as an exception from the methods
    // above, not in this status.
    return 0;
}
