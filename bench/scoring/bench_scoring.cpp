// A read-out of 60 shots from a machine double on a pseudo-terminal (six
// frames of ten), booked into the participant's DURCHGANG row and saved:
// its SCHUSS_LOG row written and the row posted (sums; shots never shot
// before are no corrections, so no hand-correction audit), in one
// transaction. Timed from the acknowledgement of the last frame (SAM: ACK,
// RIKA: 0C) until the row is saved; the protocol's quiet gap before it is
// not counted. Each read-out is
// the next shooter's: a participant of his own whose empty row the result
// dialog stored on opening (made outside the timing), so every save really
// updates a row, as on the range.
// The floor: one prepared UPDATE of the 240 shot columns of a row of the same
// shape, measured after every read-out (outside its timing) a few times, so
// both medians are taken under the same load. Reported as the ratio of the
// medians ("x_floor").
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
#include "scoring/SamRika.h"
#include "scoring/disag_util.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchDatabase.h"
#include "BenchDigest.h"
#include "BenchProfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::MachineShot;

// Floor updates measured after each read-out.
constexpr int kFloorsPerReadout = 5;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The shots of read-out number round: every value differs from the same
// shot of the read-out before (rings 8.0 .. 10.9, Teiler 10 .. 909.x).
QList<MachineShot> shotsOf(int round, int first, int n) {
    QList<MachineShot> shots;
    for (int i = 0; i < n; ++i) {
        const int k = first + i;
        shots.append({8.0 + (k + round) % 30 / 10.0, 10.0 + (k + 13 * round) % 900 + (k % 10) / 10.0,
                      k + round, -k - round});
    }
    return shots;
}

struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    int round = 0;     // read-outs so far, over all benchmarks
    int floorsRun = 0; // floor updates so far
    int teilnehmer = 1; // the participant the next read-out is booked for
    std::unique_ptr<data::Query> floorUpdate;

    Fixture() {
        OpenBenchDm(dir);
        ZelvoConfig = new TZelvoConfig(DM1->IBODatabase);
        data::Connection& c = DM1->IBODatabase;
        c.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung) values (1, 'Bank', 1, 'F', 0, 'N', 'N')");
        c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                  "disziplin, "
                  "schuss_pro_scheibe, scheiben_type_id, zehntel, zuschlag_art) "
                  "values (1, 1, 60, 'F', 1, 'LG', 1, 3, 'T', 'N')");
        c.execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                  "turnierklassen_id, "
                  "verein_id, zuschlag) values (1, 1, 1, 1, 1, 1, 0)");
        // The floor's own row, in a competition of its own: its plain UPDATE
        // must not touch the row the read-outs edit through the open result
        // table (their post would then rightly report a change by another
        // station), and its values, which depend on how many floors ran
        // before, stay out of the read-outs' digest.
        c.execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung) values (2, 'Boden', 1, 'F', 0, 'N', 'N')");
        c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                  "disziplin, "
                  "schuss_pro_scheibe, scheiben_type_id, zehntel, zuschlag_art) "
                  "values (2, 1, 60, 'F', 1, 'LG', 1, 3, 'T', 'N')");
        c.execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                  "turnierklassen_id, "
                  "verein_id, zuschlag) values (2, 1, 2, 2, 1, 1, 0)");
        c.execute("insert into durchgang (bewerb_id, teilnehmer_id) values (2, 1)");
        for (data::Dataset* d : {&DM1->TBewerb, &DM1->TScheibentyp, &DM1->TTurnierklassen, &DM1->TTeilnehmer,
                                 &DM1->THandeingabe, &DM1->TSchuss_Log})
            d->Open();
        DM1->TBewerb.Locate("BEWERB_ID", 1);
        DM1->TDurchgang.setFilter("BEWERB_ID = :B", {{"B", 1}});
        DM1->TDurchgang.Open();
    }
    ~Fixture() { CloseBenchDm(); }

    // The next shooter: a participant of the competition with the empty
    // result row the dialog stores on opening (rings and positions 0, Teilers
    // 9999.9), the data module's tables refreshed.
    void nextParticipant() {
        data::Connection& c = DM1->IBODatabase;
        const int t = ++teilnehmer;
        c.execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                  "turnierklassen_id, verein_id, zuschlag) values (1, :T, 1, :T, 1, 1, 0)",
                  {{"T", t}});
        QString cols, vals;
        for (int n = 1; n <= 60; ++n) {
            cols += QStringLiteral(", r%1, t%1, x%1, y%1").arg(n);
            vals += QStringLiteral(", 0, 9999.9, 0, 0");
        }
        c.execute("insert into durchgang (bewerb_id, teilnehmer_id, schlecker" + cols + ") values (1, :T, 9999.9" +
                      vals + ")",
                  {{"T", t}});
        DM1->TTeilnehmer.Refresh();
        DM1->TDurchgang.Refresh();
    }

    // Shots 1..60 of the buffer into the row, then saved as the result
    // dialog saves: the read-out's shot-log row and the row's post in one
    // transaction; the time it took. Not inlined: the profile keeps the save
    // and the floor apart.
    [[gnu::noinline]] double book() {
        const auto t0 = Clock::now();
        data::Dataset& d = DM1->TDurchgang;
        d.Locate("TEILNEHMER_ID", teilnehmer);
        d.Edit();
        const SchussFelder f(d);
        for (int n = 1; n <= 60; ++n) {
            f.need('R', n).SetAsFloat(schuesse[n].ring);
            f.need('T', n).SetAsFloat(schuesse[n].teiler);
            f.need('X', n).SetAsFloat(schuesse[n].x);
            f.need('Y', n).SetAsFloat(schuesse[n].y);
        }
        DM1->RunInTransaction([&] {
            DM1->WriteSchussLog("Bank", {}, 1, "Huber", "Anna", "LG", "SV", 3, 0, schuesse, 10, true);
            d.Post();
        });
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }

    // The floor, once: one prepared UPDATE of the 240 shot columns of the
    // floor's row, each time with other values than the row holds.
    [[gnu::noinline]] double floor() {
        if (!floorUpdate) {
            QString set;
            for (int n = 1; n <= 60; ++n)
                set += QStringLiteral("%1r%2 = :R%2, t%2 = :T%2, x%2 = :X%2, y%2 = :Y%2")
                           .arg(n == 1 ? "" : ", ")
                           .arg(n);
            floorUpdate = std::make_unique<data::Query>(DM1->IBODatabase,
                                                        "update durchgang set " + set +
                                                            " where bewerb_id = 2 and teilnehmer_id = 1");
        }
        const int i = floorsRun++;
        for (int n = 1; n <= 60; ++n)
            floorUpdate->bind(QStringLiteral("R%1").arg(n), 9.0 + i % 10 / 10.0)
                .bind(QStringLiteral("T%1").arg(n), 100.0 + i % 900)
                .bind(QStringLiteral("X%1").arg(n), n + i % 1000)
                .bind(QStringLiteral("Y%1").arg(n), -n - i % 1000);
        const auto t0 = Clock::now();
        floorUpdate->exec();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }

    // The floors that go with one read-out, appended to floors.
    void floors(std::vector<double>& floors) {
        for (int k = 0; k < kFloorsPerReadout; ++k)
            floors.push_back(ZelvoBenchProfiled([&] { return floor(); }));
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

// The floor alone (the read-outs measure their own as they go).
void BM_Floor_UpdateShots(benchmark::State& state) {
    std::vector<double> floors;
    for (auto _ : state) {
        floors.push_back(fixture().floor());
        state.SetIterationTime(floors.back());
    }
    state.counters["floor_ms"] = median(floors) * 1e3;
}
BENCHMARK(BM_Floor_UpdateShots)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Reports the medians of one read-out benchmark: its time, the floor's and their ratio;
// and the save alone (post and shot log, without the protocol's last steps) against the floor.
void report(benchmark::State& state, const char* timeName, const std::vector<double>& times,
            const std::vector<double>& saves, const std::vector<double>& floors) {
    state.counters[timeName] = median(times) * 1e3;
    state.counters["floor_ms"] = median(floors) * 1e3;
    state.counters["x_floor"] = median(times) / median(floors);
    state.counters["save_ms"] = median(saves) * 1e3;
    state.counters["save_x_floor"] = median(saves) / median(floors);
}

// One read-out after another through readout, each booked and saved;
// machine(round) makes the double for read-out number round; ack is the
// byte that acknowledges a frame.
template <class Machine>
void readAndSave(benchmark::State& state, const char* name, scoring::FrameReadout& readout, char ack,
                 const std::function<std::unique_ptr<Machine>(int)>& machine) {
    Fixture& fx = fixture();
    std::vector<double> times, saves, floors;
    for (auto _ : state) {
        fx.nextParticipant();
        const std::unique_ptr<Machine> line = machine(fx.round++);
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
                saves.push_back(ZelvoBenchProfiled([&] { return fx.book(); }));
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
        times.push_back(seconds);
        fx.floors(floors);
    }
    report(state, "ack_to_saved_ms", times, saves, floors);
    checkDigest(state, QString::fromLatin1(name));
}

void BM_Sam_60Shots_AckToSaved(benchmark::State& state) {
    scoring::SamProtocol sam(schuesse);
    readAndSave<testsupport::MachineDouble>(state, "BM_Sam_60Shots_AckToSaved", sam, 0x06, [](int round) {
        auto m = std::make_unique<testsupport::MachineDouble>();
        for (int f = 0; f < 6; ++f)
            m->script(QByteArray("\xB2\x05", 2), testsupport::samFrame(shotsOf(round, 10 * f + 1, 10)));
        return m;
    });
}
BENCHMARK(BM_Sam_60Shots_AckToSaved)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Rika_60Shots_AckToSaved(benchmark::State& state) {
    scoring::RikaSag1Protocol rika(schuesse);
    rika.Prepare(60, 10, 0);
    readAndSave<testsupport::RikaMachine>(state, "BM_Rika_60Shots_AckToSaved", rika, 0x0C, [](int round) {
        auto m = std::make_unique<testsupport::RikaMachine>();
        for (int f = 0; f < 6; ++f)
            m->frames.append(testsupport::rikaFrame(shotsOf(round, 10 * f + 1, 10)));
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
    std::vector<double> times, saves, floors;
    for (auto _ : state) {
        // Ring, Teiler and so the position of every shot differ from the read-out before.
        fx.nextParticipant();
        const int round = fx.round++;
        testsupport::DisagMachine machine;
        for (int k = 1; k <= 60; ++k) {
            machine.series << DisagTelegramm(QStringLiteral("STA"))
                           << DisagTelegramm(QStringLiteral("SCH=%1;9.%2;%3.0;45.0;G")
                                                 .arg(k)
                                                 .arg((k + round) % 10)
                                                 .arg(10 + (k + 13 * round) % 900));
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
            saves.push_back(ZelvoBenchProfiled([&] { return fx.book(); }));
            seconds = (machine.line.nowNs() - wseNs) / 1e9;
            loop.quit();
        });
        poll.start(1);
        dialog.BitBtnSTART->click();
        loop.exec();
        if (!schuesse[60].gueltig || wseNs == 0) throw std::runtime_error("read-out failed");
        dialog.done(0);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        fx.floors(floors);
    }
    report(state, "wse_to_saved_ms", times, saves, floors);
    checkDigest(state, QStringLiteral("BM_DisagWindows_60Shots_WseToSaved"));
}
BENCHMARK(BM_DisagWindows_60Shots_WseToSaved)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchdigest::exitCode();
}
