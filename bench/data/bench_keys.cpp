// Keys allocated by datasets while several processes insert into one
// database at the same time: four writers of 2,500 rows each, every post a
// transaction of its own, against the floor: one process inserting the same
// 10,000 rows with keys it already knows, one transaction per row as well.
// Reports the ratio to the floor ("x_floor"), the posts that failed (must be
// 0), the rows lost or doubled (must be 0) and the retries after collisions;
// fails (and exits non-zero) unless every row is stored once under keys 1..n.
// The same 10,000 rows from one writer show the post's own cost without
// collisions; on a local file "cpu_x_floor" compares the processor time of
// the writers (the engine runs inside them) with the floor's.
//
//   build/bin/bench_keys [--benchmark_filter=...]
// Over TCP as well when ZELVO_TEST_FB_HOST, ZELVO_TEST_FB_PASSWORD and
// ZELVO_TEST_FB_DIR name a server (the test peers' env file sets them).
// The program starts copies of itself as the writers ("--writer ...").
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Engine.h"
#include "data/Error.h"
#include "data/Query.h"
#include "data/Script.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 10000;
const char* const kSchema =
    "CREATE TABLE WRITES (ID INTEGER NOT NULL PRIMARY KEY, TAG VARCHAR(10) NOT NULL, N INTEGER NOT NULL);";

QString self;

// Processor time of this process (with the embedded engine's threads).
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
bool keysFailed = false; // the program's exit code then says so too

data::ConnectionParams paramsFor(const QString& file, const QString& host) {
    data::ConnectionParams p;
    p.file = file;
    if (!host.isEmpty()) {
        p.host = host;
        p.password = qEnvironmentVariable("ZELVO_TEST_FB_PASSWORD");
    }
    return p;
}

// One writer process: prints "failed=F retries=R".
int writer(const QString& file, const QString& host, const QString& tag, int count) {
    if (host.isEmpty()) data::engine::prepare(file);
    data::Connection conn(paramsFor(file, host));
    conn.open();
    data::Dataset ds(conn, QStringLiteral("WRITES"));
    data::KeyRule rule;
    rule.keyField = QStringLiteral("ID");
    ds.setKeyRule(rule);
    ds.setFilter(QStringLiteral("1 = 0"));
    ds.Open();
    int failed = 0, retries = 0;
    for (int i = 1; i <= count; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("TAG")).SetAsString(tag);
        ds.FieldByName(QStringLiteral("N")).SetAsInteger(i);
        try {
            ds.Post();
            retries += ds.lastPostAttempts() - 1;
        } catch (const data::DbError& e) {
            ++failed;
            std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
            ds.Cancel();
        }
    }
    std::printf("failed=%d retries=%d cpu=%.3f\n", failed, retries, cpuSeconds());
    return 0;
}

// The one folder of every local database of this process. A process keeps
// the lock folder of its first local file (the engine refuses another one),
// and the writers derive theirs from the file as well, so every local case
// puts its file here.
QTemporaryDir& localFolder() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX"));
    return dir;
}

struct Target {
    data::ConnectionParams params;
    bool server = false;

    explicit Target(bool tcp) {
        if (tcp) {
            params = paramsFor(qEnvironmentVariable("ZELVO_TEST_FB_DIR") + QStringLiteral("/bench-keys-") +
                                   QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb"),
                               qEnvironmentVariable("ZELVO_TEST_FB_HOST"));
            server = true;
        } else {
            params.file = localFolder().filePath(QStringLiteral("keys-") +
                                                 QUuid::createUuid().toString(QUuid::Id128) +
                                                 QStringLiteral(".fdb"));
        }
        data::Connection::createDatabase(params);
        data::Connection c(params);
        c.open();
        data::runScript(c, QString::fromLatin1(kSchema));
    }
    ~Target() {
        if (!server) {
            QFile::remove(params.file);
            return;
        }
        try {
            data::Connection c(params);
            c.open();
            c.dropDatabase();
        } catch (...) {
        }
    }
};

bool tcpAvailable() {
    return !qEnvironmentVariable("ZELVO_TEST_FB_HOST").isEmpty() &&
           !qEnvironmentVariable("ZELVO_TEST_FB_PASSWORD").isEmpty() &&
           !qEnvironmentVariable("ZELVO_TEST_FB_DIR").isEmpty();
}

// The floor: the same rows, keys known, one transaction each, one process.
double floorSeconds(const data::ConnectionParams& params, double& cpu) {
    data::Connection c(params);
    c.open();
    data::Query q(c, QStringLiteral("INSERT INTO WRITES (ID, TAG, N) VALUES (:I, :T, :N)"));
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    for (int i = 1; i <= kRows; ++i) {
        q.bind(QStringLiteral("I"), i).bind(QStringLiteral("T"), QStringLiteral("F")).bind(QStringLiteral("N"), i);
        q.exec();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu = cpuSeconds() - cpu0;
    c.execute(QStringLiteral("DELETE FROM WRITES"));
    return s;
}

// The rows written by writers processes at the same time, kRows in all.
void run(benchmark::State& state, bool tcp, int writerCount) {
    const int rowsPerWriter = kRows / writerCount;
    if (tcp && !tcpAvailable()) {
        state.SkipWithError("no test server (ZELVO_TEST_FB_* unset)");
        return;
    }
    for (auto _ : state) {
        Target target(tcp);
        double floorCpu = 0;
        const double floor = floorSeconds(target.params, floorCpu);
        std::vector<std::unique_ptr<QProcess>> writers;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < writerCount; ++i) {
            QStringList args{QStringLiteral("--writer"), target.params.file, target.params.host,
                             QString(QChar('A' + i)), QString::number(rowsPerWriter)};
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->start(self, args);
        }
        int failed = 0, retries = 0;
        double writersCpu = 0;
        for (auto& w : writers) {
            w->waitForFinished(-1);
            const QString out = QString::fromUtf8(w->readAllStandardOutput()).trimmed();
            for (const QString& part : out.split(QLatin1Char(' '))) {
                if (part.startsWith(QLatin1String("failed="))) failed += part.mid(7).toInt();
                if (part.startsWith(QLatin1String("retries="))) retries += part.mid(8).toInt();
                if (part.startsWith(QLatin1String("cpu="))) writersCpu += part.mid(4).toDouble();
            }
            if (w->exitCode() != 0 || out.isEmpty()) failed += rowsPerWriter;
            const QByteArray errors = w->readAllStandardError();
            if (!errors.isEmpty()) std::fprintf(stderr, "%s", errors.left(4000).constData());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        data::Connection c(target.params);
        c.open();
        const int rows = c.selectValue(QStringLiteral("SELECT COUNT(*) FROM WRITES")).toInt();
        const int distinct =
            c.selectValue(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT TAG, N FROM WRITES)")).toInt();
        state.SetIterationTime(seconds);
        state.counters["x_floor"] = seconds / floor;
        state.counters["floor_s"] = floor;
        // Local file: the engine works inside the processes, so their
        // processor times compare the work apart from the disk's waits.
        if (!tcp) state.counters["cpu_x_floor"] = writersCpu / floorCpu;
        state.counters["failed_posts"] = failed;
        state.counters["lost_rows"] = kRows - distinct;
        state.counters["doubled_rows"] = rows - distinct;
        state.counters["retries"] = retries;
        // Every row stored once, under the keys 1..n that "largest + 1" hands out.
        const int largest = c.selectValue(QStringLiteral("SELECT MAX(ID) FROM WRITES")).toInt();
        if (failed != 0 || rows != distinct || distinct != kRows || largest != rows) {
            keysFailed = true;
            const QString m =
                QStringLiteral("%1 posts failed, %2 rows lost, %3 doubled, largest key %4 for %5 rows")
                    .arg(failed)
                    .arg(kRows - distinct)
                    .arg(rows - distinct)
                    .arg(largest)
                    .arg(rows);
            std::fprintf(stderr, "\n*** KEY CHECK FAILED: %s\n\n", m.toUtf8().constData());
            const std::string text = m.toStdString();
            state.SkipWithError(text.c_str());
        }
    }
}

void BM_Keys_FourWritersLocalFile(benchmark::State& state) { run(state, false, 4); }
void BM_Keys_FourWritersOverTcp(benchmark::State& state) { run(state, true, 4); }
// The same rows from one writer: the cost of the dataset's post and key
// read without any collision.
void BM_Keys_OneWriterLocalFile(benchmark::State& state) { run(state, false, 1); }
void BM_Keys_OneWriterOverTcp(benchmark::State& state) { run(state, true, 1); }
BENCHMARK(BM_Keys_FourWritersLocalFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Keys_FourWritersOverTcp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Keys_OneWriterLocalFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Keys_OneWriterOverTcp)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    self = QCoreApplication::applicationFilePath();
    if (argc == 6 && std::strcmp(argv[1], "--writer") == 0)
        return writer(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]),
                      std::atoi(argv[5]));
    // The local cases' lock folder, also when a case over TCP runs first.
    data::engine::prepare(localFolder().filePath(QStringLiteral("keys.fdb")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return keysFailed ? 1 : 0;
}
