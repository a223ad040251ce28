// A read-out of 60 shots from a machine double on a pseudo-terminal (six
// frames of ten), booked into the participant's DURCHGANG row and saved:
// the row posted (sums, hand-correction audit of the 60 changed shots) and
// its SCHUSS_LOG row written. Timed from the acknowledgement of the last
// frame (SAM: ACK, RIKA: 0C) until the row is saved; the protocol's quiet gap
// before it is not counted. Both readers, on the same row.
// The floor, measured in the same run on the same row: one prepared UPDATE
// of the row's 240 shot columns. Reported as a ratio ("x_floor").
//
//   build/bin/bench_scoring [--benchmark_filter=...]
#include "Machines.h"

#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "data/Query.h"
#include "platform/Settings.h"
#include "scoring/Disag_Windows.h"
#include "scoring/RikaSag1.h"
#include "scoring/disag_util.h"
#include "scoring/SamRika.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchDatabase.h"
#include "BenchDigest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    double floorSeconds = 0;

    Fixture() {
        OpenBenchDm(dir);
        ZelvoConfig = new TZelvoConfig(DM1->IBODatabase);
        data::Connection& c = DM1->IBODatabase;
        c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                  "mannschaftswertung) values (1, 'Bank', 1, 'F', 0, 'N', 'N')");
        c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, disziplin, "
                  "schuss_pro_scheibe, scheiben_type_id, zehntel, zuschlag_art) "
                  "values (1, 1, 60, 'F', 1, 'LG', 1, 3, 'T', 'N')");
        c.execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, turnierklassen_id, "
                  "verein_id, zuschlag) values (1, 1, 1, 1, 1, 1, 0)");
        c.execute("insert into durchgang (bewerb_id, teilnehmer_id) values (1, 1)");
        // The floor's own row: its plain UPDATE must not touch the row the
        // read-outs edit through the open result table (their post would
        // then rightly report a change by another station).
        c.execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, turnierklassen_id, "
                  "verein_id, zuschlag) values (1, 2, 2, 2, 1, 1, 0)");
        c.execute("insert into durchgang (bewerb_id, teilnehmer_id) values (1, 2)");
        for (data::Dataset* d : {&DM1->TBewerb, &DM1->TScheibentyp, &DM1->TTurnierklassen, &DM1->TTeilnehmer,
                                 &DM1->THandeingabe, &DM1->TSchuss_Log})
            d->Open();
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        DM1->TDurchgang.setFilter("BEWERB_ID = :B", {{"B", 1}});
        DM1->TDurchgang.Open();
    }
    ~Fixture() {
        CloseBenchDm();
    }

    // Shots 1..60 of the buffer into the row, posted, and its shot-log row, in one transaction.
    void book() {
        DM1->StartTransaction();
        data::Dataset& d = DM1->TDurchgang;
        d.Locate("TEILNEHMER_ID", 1);
        d.Edit();
        const SchussFelder f(d);
        for (int n = 1; n <= 60; ++n) {
            f.need('R', n).SetAsFloat(schuesse[n].ring);
            f.need('T', n).SetAsFloat(schuesse[n].teiler);
            f.need('X', n).SetAsFloat(schuesse[n].x);
            f.need('Y', n).SetAsFloat(schuesse[n].y);
        }
        d.Post();
        DM1->SendToSchusslog(d, "Bank", {}, 1, "Huber", "Anna", "LG", "SV", 3, 0, 10, true);
        DM1->Commit();
    }

    // The floor: one prepared UPDATE of the 240 shot columns (values changed
    // each time), on a row of its own.
    double floor() {
        if (floorSeconds > 0) return floorSeconds;
        QString set;
        for (int n = 1; n <= 60; ++n)
            set += QStringLiteral("%1r%2 = :R%2, t%2 = :T%2, x%2 = :X%2, y%2 = :Y%2").arg(n == 1 ? "" : ", ").arg(n);
        data::Query q(DM1->IBODatabase, "update durchgang set " + set + " where bewerb_id = 1 and teilnehmer_id = 2");
        double total = 0;
        const int runs = 20;
        for (int i = 0; i < runs; ++i) {
            for (int n = 1; n <= 60; ++n)
                q.bind(QStringLiteral("R%1").arg(n), 9.0 + i % 10 / 10.0)
                    .bind(QStringLiteral("T%1").arg(n), 100.0 + i)
                    .bind(QStringLiteral("X%1").arg(n), n + i)
                    .bind(QStringLiteral("Y%1").arg(n), -n - i);
            const auto t0 = Clock::now();
            q.exec();
            total += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        floorSeconds = total / runs;
        return floorSeconds;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The saved row, its audit rows and the shot log. A read-out's audit rows
// depend on the row the read-out before it left, so the digest is stored
// per set of benchmarks run before.
void checkDigest(benchmark::State& state, const QString& name) {
    benchdigest::Digest d;
    d.results(DM1->IBODatabase, 1);
    benchdigest::check(state, name, d, true);
}

void BM_Floor_UpdateShots(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(fixture().floor());
    state.counters["floor_ms"] = fixture().floor() * 1e3;
}
BENCHMARK(BM_Floor_UpdateShots)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One read-out after another through readout, each booked and saved;
// machine() makes the double for one read-out; ack is the byte that
// acknowledges a frame.
template <class Machine>
void readAndSave(benchmark::State& state, const char* name, scoring::FrameReadout& readout, char ack,
                 const std::function<std::unique_ptr<Machine>()>& machine) {
    Fixture& fx = fixture();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const std::unique_ptr<Machine> line = machine();
        Clock::time_point lastAck, saved;
        QMetaObject::Connection sent =
            QObject::connect(&readout.Link(), &scoring::SerialLink::sent, [&](const QByteArray& b) {
                if (b == QByteArray(1, ack)) lastAck = Clock::now();
            });
        QEventLoop loop;
        QString failure;
        QMetaObject::Connection done =
            QObject::connect(&readout, &scoring::FrameReadout::Finished, [&](const QString& message) {
                failure = message;
                fx.book();
                saved = Clock::now();
                loop.quit();
            });
        InitSchussDaten(schuesse);
        if (!readout.Start("COM1", 60)) throw std::runtime_error("the double's port did not open");
        loop.exec();
        QObject::disconnect(sent);
        QObject::disconnect(done);
        if (!failure.isEmpty() || !schuesse[60].gueltig) throw std::runtime_error("read-out failed");
        const double seconds = std::chrono::duration<double>(saved - lastAck).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++n;
    }
    state.counters["ack_to_saved_ms"] = total / n * 1e3;
    state.counters["x_floor"] = (total / n) / fx.floor();
    checkDigest(state, QString::fromLatin1(name));
}

void BM_Sam_60Shots_AckToSaved(benchmark::State& state) {
    scoring::SamProtocol sam(schuesse);
    readAndSave<testsupport::MachineDouble>(state, "BM_Sam_60Shots_AckToSaved", sam, 0x06, [] {
        auto m = std::make_unique<testsupport::MachineDouble>();
        for (int f = 0; f < 6; ++f)
            m->script(QByteArray("\xB2\x05", 2), testsupport::samFrame(testsupport::series(10 * f + 1, 10)));
        return m;
    });
}
BENCHMARK(BM_Sam_60Shots_AckToSaved)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Rika_60Shots_AckToSaved(benchmark::State& state) {
    scoring::RikaSag1Protocol rika(schuesse);
    rika.Prepare(60, 10, 0);
    readAndSave<testsupport::RikaMachine>(state, "BM_Rika_60Shots_AckToSaved", rika, 0x0C, [] {
        auto m = std::make_unique<testsupport::RikaMachine>();
        for (int f = 0; f < 6; ++f) m->frames.append(testsupport::rikaFrame(testsupport::series(10 * f + 1, 10)));
        return m;
    });
}
BENCHMARK(BM_Rika_60Shots_AckToSaved)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The Disag Windows protocol, one shot per target: 60 "STA" and shot
// telegrams, each acknowledged, then "WSE". Timed from the machine's "WSE"
// until the row is saved (our ACK, the log-out ENQs, booking the kept list,
// post and shot log); the read-out before it is not counted.
void BM_DisagWindows_60Shots_WseToSaved(benchmark::State& state) {
    Fixture& fx = fixture();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        testsupport::DisagMachine machine;
        for (int k = 1; k <= 60; ++k) {
            machine.series << DisagTelegramm(QStringLiteral("STA"))
                           << DisagTelegramm(QStringLiteral("SCH=%1;9.%2;%3.0;45.0;G").arg(k).arg(k % 10).arg(10 + k));
        }
        machine.series << DisagTelegramm(QStringLiteral("WSE"));
        scoring::TfrmDisag_Windows dialog;
        dialog.s = 60;
        dialog.sps = 1;
        dialog.FormShow();
        dialog.show();
        InitSchussDaten(schuesse);
        QEventLoop loop;
        QTimer poll;
        qint64 wseNs = 0;
        double seconds = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (dialog.Running()) return;
            // The machine's clock: when it sent "WSE" and now, right after saving.
            for (const auto& e : machine.line.log())
                if (!e.fromPc && e.bytes.contains("WSE")) wseNs = e.ns;
            fx.book();
            seconds = (machine.line.nowNs() - wseNs) / 1e9;
            loop.quit();
        });
        poll.start(1);
        dialog.BitBtnSTART->click();
        loop.exec();
        if (!schuesse[60].gueltig || wseNs == 0) throw std::runtime_error("read-out failed");
        dialog.done(0);
        state.SetIterationTime(seconds);
        total += seconds;
        ++n;
    }
    state.counters["wse_to_saved_ms"] = total / n * 1e3;
    state.counters["x_floor"] = (total / n) / fx.floor();
    checkDigest(state, QStringLiteral("BM_DisagWindows_60Shots_WseToSaved"));
}
BENCHMARK(BM_DisagWindows_60Shots_WseToSaved)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchdigest::exitCode();
}
