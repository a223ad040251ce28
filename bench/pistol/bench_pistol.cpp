// The round list of a pistol event (SGKP, every class) for 3,000
// participants in 6 classes: GESAMT filled and ranked up to the commit, no
// report ("BM_Pistolen_Rundenliste"), and the whole list with the list query
// read back and the CSV copy ("BM_Pistolen_Rundenliste_CSV"). Each against a
// floor on the same data through the same data layer, measured in the same
// run: a plain SELECT of the result rows the list reads plus 3,000 GESAMT
// inserts with the same columns by one prepared statement in one
// transaction. Reported as "x_floor".
//
//   build-rel/bench-bin/bench_pistol
#include "competitions/championship/Rangliste.h"
#include "competitions/pistol/PistolenListen.h"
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

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr int kTeilnehmer = 3000;
constexpr int kKlassen = 6;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

QStringList halbSpalten() {
    QStringList c{"stoerung"};
    for (const char* p : {"anz_iz_summe%1", "anz_iz_summe%1a", "anz_iz_summe%1b", "summe%1a", "summe%1b"})
        for (int s = 1; s <= 6; ++s)
            c << QString::fromLatin1(p).arg(s);
    c << "summe20"
      << "summe30";
    return c;
}

struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};

    Fixture() {
        data::Connection& c = OpenBenchDm(dir);
        c.execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
        c.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, wertungsart, zuschlag_art, punktewertung) "
            "values (1, 'Pistole', 13, 'F', 1, 'N', 'S', 'A', 'G', 'N')");
        c.execute("insert into pistolenbewerb (bewerb_id, pistolenbewerb_id, bezeichnung, art) values (1, 1, "
                  "'SGKP', 'SGKP')");
        c.execute(
            "insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (1, 1, 'Runde 1')");
        for (int k = 1; k <= kKlassen; ++k) {
            c.execute("insert into klassen (klassen_id, bezeichnung) values (:K, :N)",
                      {{"K", 100 + k}, {"N", QStringLiteral("Klasse %1").arg(k)}});
            c.execute(
                "insert into pistolenklassen (bewerb_id, pistolenbewerb_id, pistolenklassen_id, klassen_id, "
                "schuss, sortierung) values (1, 1, :K, :KL, 60, :K)",
                {{"K", k}, {"KL", 100 + k}});
        }
        QString cols, params;
        for (int s = 1; s <= 6; ++s) {
            cols += QStringLiteral(", summe%1, summe%1a, summe%1b").arg(s);
            params += QStringLiteral(", :S%1, :S%1A, :S%1B").arg(s);
        }
        for (int r = 10; r >= 1; --r) {
            cols += QStringLiteral(", anz%1").arg(r);
            params += QStringLiteral(", :A%1").arg(r);
        }
        c.startTransaction();
        data::Query sz(c,
                       "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:T, :Z, 'Vorname', :G, 1, 'A')");
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id, zuschlag) values (1, :T, :T, :T, 1, 1, 0)");
        data::Query en(c,
                       "insert into pistolen_teilnehmer_bewerb (bewerb_id, pistolenbewerb_id, teilnehmer_id, "
                       "pistolenklassen_id) values (1, 1, :T, :K)");
        data::Query dg(c,
                       "insert into durchgang3 (bewerb_id, pistolenbewerb_id, unterbewerb_id, teilnehmer_id, "
                       "summe60, anz_iz, summe20, summe30" +
                           cols + ") values (1, 1, 1, :T, :S60, :IZ, :S20, :S30" + params + ")");
        QRandomGenerator rnd(7);
        const QDateTime geb(QDate(1980, 1, 1), QTime());
        for (int t = 1; t <= kTeilnehmer; ++t) {
            sz.bind("T", t).bind("Z", QStringLiteral("Zuname%1").arg(rnd.bounded(900))).bind("G", geb).exec();
            tn.bind("T", t).exec();
            en.bind("T", t).bind("K", 1 + t % kKlassen).exec();
            double summe = 0, s20 = 0, s30 = 0;
            int anz[11] = {};
            for (int s = 1; s <= 6; ++s) {
                double half[2];
                for (int h = 0; h < 2; ++h) {
                    half[h] = 0;
                    for (int n = 0; n < 5; ++n) {
                        const int ring = 5 + int(rnd.bounded(6));
                        ++anz[ring];
                        half[h] += ring;
                    }
                }
                dg.bind(QStringLiteral("S%1A").arg(s), half[0]).bind(QStringLiteral("S%1B").arg(s), half[1]);
                dg.bind(QStringLiteral("S%1").arg(s), half[0] + half[1]);
                summe += half[0] + half[1];
                if (s == 2) s20 = summe;
                if (s == 3) s30 = summe;
            }
            for (int r = 10; r >= 1; --r)
                dg.bind(QStringLiteral("A%1").arg(r), anz[r]);
            dg.bind("T", t)
                .bind("S60", summe)
                .bind("IZ", int(rnd.bounded(8)))
                .bind("S20", s20)
                .bind("S30", s30)
                .exec();
        }
        c.commit();
        DM1->TBewerb.Open();
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        OpenBenchListFolders(dir, c);
    }

    ~Fixture() { CloseBenchDm(); }

    pistol::RundenAuftrag auftrag() const {
        pistol::RundenAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = 1;
        a.unterbewerbId = 1;
        return a;
    }

    // Up to the commit, no report.
    double rundenliste() {
        const auto t0 = std::chrono::steady_clock::now();
        pistol::RundenlisteBerechnen(auftrag(), pistol::Layout::SGKP);
        return seconds(t0);
    }

    // The list read back by its query and the CSV copy as well.
    double rundenlisteCsv() {
        const auto t0 = std::chrono::steady_clock::now();
        pistol::TfrmReportPistolenRunde form(pistol::Layout::SGKP);
        form.Setup(DM1->TBewerb);
        pistol::RundenlisteBerechnen(auftrag(), pistol::Layout::SGKP, [&] { form.Open(1); });
        championship::ExportListCsv(*form.QGesamt, pistol::RundenlisteCsvName(1));
        const double s = seconds(t0);
        if (form.QGesamt->RecordCount() != kTeilnehmer) throw std::runtime_error("wrong row count");
        return s;
    }

    // The rows read, and as many GESAMT rows with the list's columns written
    // in one transaction; the floor's rows go again outside the timing.
    double floor() {
        data::Connection& c = DM1->IBODatabase;
        const QStringList halb = halbSpalten();
        QString sel =
            QStringLiteral("select d.teilnehmer_id, d.summe60, d.summe1, d.summe2, d.summe3, d.summe4, "
                           "d.summe5, d.summe6, d.anz10, d.anz9, d.anz8, d.anz7, d.anz6, d.anz5, d.anz4, "
                           "d.anz3, d.anz2, d.anz1, d.anz_iz");
        for (const QString& h : halb)
            sel += QStringLiteral(", d.") + h;
        sel += QStringLiteral(" from durchgang3 d where d.bewerb_id = 1 and d.pistolenbewerb_id = 1 "
                              "and d.unterbewerb_id = 1 order by d.teilnehmer_id");
        QString cols = QStringLiteral(
            "bewerb_id, teilnehmer_id, zuname, vorname, verein, turnierklassen_id, sortierung, disziplin, "
            "datum_von, "
            "datum_bis, bezeichnung, summe60, summe1, summe2, summe3, summe4, summe5, summe6, schnitt, "
            "anz10, anz9, "
            "anz8, anz7, anz6, anz5, anz4, anz3, anz2, anz1, anz_iz, zehntel, pistolenbewerb, rang, punkte");
        QString vals =
            QStringLiteral(":B, :T, 'Z', 'V', 'SV Tell', 1, 1, 'Klasse', null, null, 'Pistole', :S60, "
                           ":S60, :S60, :S60, :S60, :S60, :S60, 9.5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 'F', "
                           "'SGKP', :T, 0");
        for (const QString& h : halb) {
            cols += QStringLiteral(", ") + h;
            vals += QStringLiteral(", 1");
        }
        EmptyTable(QStringLiteral("GESAMT"));
        const auto t0 = std::chrono::steady_clock::now();
        c.startTransaction();
        QList<QPair<int, double>> rows;
        {
            data::Query q(c, sel);
            q.exec();
            while (q.next()) {
                QVariantList all;
                for (int i = 0; i < 19 + int(halb.size()); ++i)
                    all << q.value(i);
                rows.append({all[0].toInt(), all[1].toDouble()});
            }
        }
        data::Query ins(c, QStringLiteral("insert into gesamt (%1) values (%2)").arg(cols, vals));
        for (const auto& [t, s] : rows)
            ins.bind("B", 1).bind("T", t).bind("S60", s).exec();
        c.commit();
        const double s = seconds(t0);
        if (rows.size() != kTeilnehmer) throw std::runtime_error("wrong floor count");
        return s;
    }
};

template <double (Fixture::*List)()> void run(benchmark::State& state) {
    Fixture f;
    double ours = 0, floor = 0;
    for (auto _ : state) {
        floor += f.floor();
        ours += (f.*List)();
    }
    state.counters["x_floor"] = ours / floor;
    state.counters["floor_ms"] = floor / double(state.iterations()) * 1e3;
    state.counters["list_ms"] = ours / double(state.iterations()) * 1e3;
}

void BM_Pistolen_Rundenliste(benchmark::State& state) {
    run<&Fixture::rundenliste>(state);
}
BENCHMARK(BM_Pistolen_Rundenliste)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Pistolen_Rundenliste_CSV(benchmark::State& state) {
    run<&Fixture::rundenlisteCsv>(state);
}
BENCHMARK(BM_Pistolen_Rundenliste_CSV)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
