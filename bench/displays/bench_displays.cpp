// The display programs' hot paths, each against a floor in the same run:
// accepting 10,000 shot datagrams into the queue against copying their bytes,
// and the shot display's whole-picture tick at 1920 x 1080 (face, 60 discs,
// cross) against 60 discs drawn straight. The counter x_floor is the best
// time over the floor's best, both in CPU time of the thread.
#include "displays/Canvas.h"
#include "displays/Datagrams.h"
#include "displays/Receiver.h"
#include "displays/SchussAnzeige.h"
#include "displays/Timers.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>
#include <deque>
#include <functional>

using namespace displays;

namespace {

// Measures two display paths by the thread's CPU clock: queueing encoded shot records, and one
// repaint of the whole picture. Both cases start from fullTarget's record, and in each iteration
// they time the floor and then the display code. They keep the smallest value of each, and report
// turns the two into counters. The library's own time per iteration covers floor and work
// together, so only the counters tell them apart.
double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double timed(const std::function<void()>& work) {
    const double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
}

// Takes both times in seconds: a best of 0.004 over a floor of 0.002 gives best_ms 4, floor_ms 2
// and x_floor 2.
void report(benchmark::State& state, double best, double floor) {
    state.counters["floor_ms"] = floor * 1000;
    state.counters["best_ms"] = best * 1000;
    state.counters["x_floor"] = best / floor;
}

// Only the id differs between calls; everything else is fixed, so that runs can be compared.
TScheibe fullTarget(std::int32_t id) {
    TScheibe s;
    s.schuss_log_id = id;
    s.bewerb_bezeichnung = shortString(QStringLiteral("Landesmeisterschaft Luftgewehr"));
    s.zuname = shortString(QStringLiteral("Müller-Lüdenscheidt"));
    s.vorname = shortString(QStringLiteral("Jürgen"));
    s.klassen_bezeichnung = shortString(QStringLiteral("Schützenklasse"));
    s.verein_bezeichnung = shortString(QStringLiteral("SG Ägidius Großkötz"));
    s.kurzbezeichnung = shortString(QStringLiteral("LG"));
    s.zehntel = shortString(QStringLiteral("J"));
    s.maximal = 2000;
    for (int i = 0; i < 60; ++i) {
        // The remainders spread the shots without a random source: i = 17 gives x = 629 % 600 -
        // 300 = -271, y = 901 % 520 - 260 = 121 and r = 9.7.
        s.x[i] = (i * 37) % 600 - 300;
        s.y[i] = (i * 53) % 520 - 260;
        s.r[i] = 9.0 + (i % 10) / 10.0;
        s.t[i] = 50 + i;
    }
    return s;
}

void BM_Datagrams_Accept10000(benchmark::State& state) {
    QList<QByteArray> datagrams;
    // Encoding is done here, ahead of the loop, so that neither timed part pays for it.
    for (int i = 1; i <= 10000; ++i)
        datagrams << fullTarget(i).encode();
    double best = 1e9, floor = 1e9;
    for (auto _ : state) {
        floor = std::min(floor, timed([&] {
                             // Building each element from pointer and length copies the bytes;
                             // copying the QByteArray itself would only share them.
                             std::deque<QByteArray> copies;
                             for (const QByteArray& d : datagrams)
                                 copies.emplace_back(d.constData(), TScheibe::kSize);
                             benchmark::DoNotOptimize(copies.size());
                         }));
        best = std::min(best, timed([&] {
                            // A new receiver per iteration starts with an empty queue, which the
                            // check on 10000 below relies on.
                            ScheibenReceiver receiver;
                            for (const QByteArray& d : datagrams)
                                receiver.offer(d);
                            if (receiver.size() != 10000)
                                state.SkipWithError("not every datagram was queued");
                        }));
    }
    report(state, best, floor);
}

void BM_Solvanit_WholePictureTick(benchmark::State& state) {
    VirtualClock clock;
    ImageCanvas canvas(QSize(1920, 1080));
    ScheibenReceiver receiver;
    SchussAnzeige anzeige(clock, canvas, receiver);
    anzeige.setClientSize(QSize(1920, 1080));
    // The display gets its size and is started before the record is offered; the loop below ends
    // only once the replay enables the picture's timer.
    anzeige.start();
    receiver.offer(fullTarget(1).encode());
    // Replay the target up to its whole picture.
    while (!anzeige.timerGesSchussbild().enabled())
        clock.step();
    // The discs the tick draws, drawn straight as the floor.
    const double R = anzeige.radius(), rad = 9.8901 * R / 100;
    const TScheibe target = anzeige.current();
    QList<QRect> discs;
    for (int i = 0; i < 60; ++i) {
        // Coordinates scale by R / 2000, and y is subtracted because image rows count downwards.
        // With R = 500 the first shot (-300, -260) lands at cx = 1315, cy = 615.
        const double cx = 1920 - 1080 + R + target.x[i] * R / 2000 + 50, cy = R - target.y[i] * R / 2000 + 50;
        // A QRect built from two points includes its lower right corner, hence the - 1: cx = 1315
        // and rad = 49.45 give columns 1266 to 1363, 98 wide.
        discs << QRect(QPoint(qRound(cx - rad), qRound(cy - rad)),
                       QPoint(qRound(cx + rad) - 1, qRound(cy + rad) - 1));
    }
    QImage floorImage(1920, 1080, QImage::Format_RGB32);
    double best = 1e9, floor = 1e9;
    for (auto _ : state) {
        floor = std::min(floor, timed([&] {
                             QPainter p(&floorImage);
                             for (const QRect& d : discs) {
                                 p.setPen(QPen(Qt::white, 1));
                                 p.setBrush(QColor(128, 128, 128));
                                 p.drawEllipse(d);
                             }
                         }));
        // Calls the handler directly, so the clock's stepping is not part of the time.
        best = std::min(best, timed([&] { anzeige.TimerGesSchussbild(); }));
    }
    report(state, best, floor);
}

BENCHMARK(BM_Datagrams_Accept10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Solvanit_WholePictureTick)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin on construction; a value
    // already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No benchmark reads or writes the real user's settings.
    QTemporaryDir settings;
    platform::setUserSettingsRoot(settings.path());
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows, so whatever is left ends the program before a
    // run starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
