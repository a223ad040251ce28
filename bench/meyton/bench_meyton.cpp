// The Meyton result import into a championship against the floor measured in
// the same run on the same data: one SELECT of the same hits on the scoring
// system's server plus posting the same number of result rows by one
// prepared statement in one transaction. Reported as "x_floor".
//
// Needs the test peers' MariaDB server:
//   tools/test-peers start build && . build/test-peers/env && build/bench-bin/bench_meyton
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "data/Query.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "scoring/MeytonImport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "BenchDatabase.h"
#include "BenchDigest.h"
#include "BenchProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

// The fixture also writes 60 as a literal, in the class's schuss and in Trefferzahl, so a change
// of kHits has to be made there too.
constexpr int kTargets = 1000;
constexpr int kHits = 60;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The data both benchmarks work on. dir is the first member and so is destroyed last, after the
// destructor body has closed the database opened with it.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    // The name under which Qt keeps the connection to the scoring server. No handle is stored;
    // meyton() looks the connection up by this name.
    QString seed = QStringLiteral("bench-seed");
    int liste = 0;
    QString startliste;

    Fixture() {
        if (!qEnvironmentVariableIsSet("ZELVO_TEST_MY_PORT"))
            throw std::runtime_error("no MariaDB peer: tools/test-peers start build; . build/test-peers/env");
        OpenBenchDm(dir);
        data::Connection& c = DM1->IBODatabase;
        ZelvoConfig = new TZelvoConfig(c);
        ZelvoConfig->SetMeyton_Server(qEnvironmentVariable("ZELVO_TEST_MY_HOST"));
        ZelvoConfig->SetMeyton_Port(qEnvironmentVariableIntValue("ZELVO_TEST_MY_PORT"));
        ZelvoConfig->SetMeyton_User(qEnvironmentVariable("ZELVO_TEST_MY_USER"));
        ZelvoConfig->SetMeyton_Password(qEnvironmentVariable("ZELVO_TEST_MY_PASSWORD"));
        // Two competitions of the same shape: the import fills 1 and the floor fills 2, so the
        // floor can delete its own rows without touching imported ones.
        for (int b : {1, 2}) {
            c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                      "mannschaftswertung) values (:B, :N, 1, 'F', 0, 'N', 'N')",
                      {{"B", b}, {"N", QStringLiteral("Meyton Bank %1").arg(b)}});
            c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                      "disziplin, schuss_pro_scheibe, scheiben_type_id, zehntel) "
                      "values (:B, 1, 60, 'F', 1, 'LG', 1, 3, 'T')",
                      {{"B", b}});
        }
        // One number serves as participant, shooter and start number, and seedMeyton gives its
        // targets the same 1 to kTargets as StartNr. Competition 2 gets no participants, as the
        // floor writes its rows by number alone.
        c.startTransaction();
        data::Query tn(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                          "turnierklassen_id, verein_id) values (1, :T, :T, :T, 1, 1)");
        for (int t = 1; t <= kTargets; ++t) {
            tn.bind("T", t);
            tn.exec();
        }
        c.commit();
        seedMeyton();
        // As the program has them: the base tables and the result rows.
        for (data::Dataset* d : DM1->BaseTables()) d->Open();
        DM1->TDurchgang.Open();
        // importOnce passes no competition number, just the data module, so the cursor is put on
        // competition 1 here, whose rows are counted and digested afterwards.
        DM1->TBewerb.Locate("BEWERB_ID", 1);
    }
    // An exception must not leave a destructor, hence the catch around the server cleanup. The
    // handle used for close() is a temporary that is gone before removeDatabase, because Qt
    // expects no copy of a connection to be alive when it is removed.
    ~Fixture() {
        CloseBenchDm();
        try {
            removeStartliste();
        } catch (const std::exception&) {
            // The server went away: nothing to clean up there.
        }
        QSqlDatabase::database(seed, false).close();
        QSqlDatabase::removeDatabase(seed);
    }

    // Connects on the first call and hands out the same open connection afterwards. No default
    // database is chosen, which is why the SQL here writes SSMDB2 in front of each table.
    QSqlDatabase meyton() {
        if (!QSqlDatabase::contains(seed)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), seed);
            db.setHostName(qEnvironmentVariable("ZELVO_TEST_MY_HOST"));
            db.setPort(qEnvironmentVariableIntValue("ZELVO_TEST_MY_PORT"));
            db.setUserName(qEnvironmentVariable("ZELVO_TEST_MY_USER"));
            db.setPassword(qEnvironmentVariable("ZELVO_TEST_MY_PASSWORD"));
            if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        }
        return QSqlDatabase::database(seed, false);
    }
    // Qt reports a failed statement through the return value. Throwing instead keeps a failed
    // statement from being timed as if it had done its work.
    void exec(QSqlQuery& q) {
        if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
    }

    void seedMeyton() {
        QSqlDatabase db = meyton();
        QSqlQuery q(db);
        // IF NOT EXISTS lets a server that already has the schema be used again without losing its
        // rows. The index on ScheibenID serves the join in floorOnce and the delete in
        // removeStartliste.
        for (const char* sql :
             {"CREATE DATABASE IF NOT EXISTS SSMDB2 CHARACTER SET utf8mb4",
              "CREATE TABLE IF NOT EXISTS SSMDB2.Scheiben (ScheibenID BIGINT AUTO_INCREMENT PRIMARY KEY, "
              "starterliste VARCHAR(100), starterlistenID INT, disziplin VARCHAR(100), StartNr INT, "
              "Nachname VARCHAR(60), Vorname VARCHAR(60), Klasse VARCHAR(60), Verein VARCHAR(60), "
              "Rangliste VARCHAR(60), Trefferzahl INT, TotalRing INT, TotalRing01 INT, BesterTeiler01 INT, "
              "Zeitstempel DATETIME)",
              "CREATE TABLE IF NOT EXISTS SSMDB2.Treffer (ScheibenID BIGINT, Stellung INT, Treffer INT, x INT, "
              "y INT, Innenzehner INT, Ring INT, Ring01 INT, Teiler01 INT, Zeitstempel DATETIME, "
              "Millisekunden INT)",
              "CREATE INDEX IF NOT EXISTS treffer_scheibe ON SSMDB2.Treffer (ScheibenID)"})
            if (!q.exec(QString::fromLatin1(sql))) throw std::runtime_error(q.lastError().text().toStdString());
        // The list number comes from the process id and lies between 900000 and 989999: process
        // 123456 gives 900000 + 33456 = 933456. The name below is the same in each run, so the
        // cleanup goes by name and also catches lists with another number.
        liste = 900000 + int(QCoreApplication::applicationPid() % 90000);
        // The title must match the one the constructor gave competition 1. It has to be set before
        // removeStartliste, which binds it.
        startliste = TMeytonImport::StartlistenName(QStringLiteral("Meyton Bank 1"));
        // A run that ended early left its start list: the import would find two.
        removeStartliste();
        db.transaction();
        QSqlQuery s(db), t(db);
        s.prepare("INSERT INTO SSMDB2.Scheiben (starterliste, starterlistenID, disziplin, StartNr, Nachname, "
                  "Vorname, Trefferzahl) VALUES (?, ?, 'LG', ?, ?, 'Anna', 60)");
        t.prepare("INSERT INTO SSMDB2.Treffer (ScheibenID, Treffer, x, y, Ring01, Teiler01) VALUES (?, ?, ?, ?, ?, ?)");
        // Writes 1,000 targets and 60,000 hits under a single commit. The names are padded to four
        // digits, so target 7 is Schuetze0007.
        for (int n = 1; n <= kTargets; ++n) {
            s.addBindValue(startliste);
            s.addBindValue(liste);
            s.addBindValue(n);
            s.addBindValue(QStringLiteral("Schuetze%1").arg(n, 4, 10, QChar('0')));
            exec(s);
            // The server assigns the target's key, and the hits below need it as their ScheibenID,
            // so it is read right after the insert.
            const qint64 id = s.lastInsertId().toLongLong();
            for (int h = 1; h <= kHits; ++h) {
                t.addBindValue(id);
                t.addBindValue(h);
                // The values depend on the hit number alone, so the data is the same in each run.
                // Hit 1 gets x -193, y 295, Ring01 103 and Teiler01 131. Ring01 stays within 90 to
                // 108, which the floor turns into 9.0 to 10.8.
                t.addBindValue(h * 7 - 200);
                t.addBindValue(300 - h * 5);
                t.addBindValue(90 + (h * 13) % 19);
                t.addBindValue(100 + h * 31);
                exec(t);
            }
        }
        db.commit();
    }

    // The targets and hits of this benchmark's start list, so that the next
    // run on the same server finds only its own.
    void removeStartliste() {
        // The hits go first, because they are found through their targets; with the targets
        // deleted the subselect would return nothing and the hits would stay behind.
        QSqlQuery q(meyton());
        q.prepare("DELETE FROM SSMDB2.Treffer WHERE ScheibenID IN "
                  "(SELECT ScheibenID FROM SSMDB2.Scheiben WHERE starterliste = ?)");
        q.addBindValue(startliste);
        exec(q);
        q.prepare("DELETE FROM SSMDB2.Scheiben WHERE starterliste = ?");
        q.addBindValue(startliste);
        exec(q);
    }

    // The floor: the same hits in one SELECT, and as many result rows posted
    // by one prepared statement in one transaction.
    // Not inlined: the profile keeps floor and import apart.
    [[gnu::noinline]] double floorOnce() {
        const auto t0 = std::chrono::steady_clock::now();
        QSqlQuery q(meyton());
        q.prepare("SELECT s.StartNr, t.Treffer, t.x, t.y, t.Ring01, t.Teiler01 FROM SSMDB2.Scheiben s "
                  "JOIN SSMDB2.Treffer t ON t.ScheibenID = s.ScheibenID WHERE s.starterlistenID = ? "
                  "ORDER BY s.ScheibenID, t.Treffer");
        q.addBindValue(liste);
        exec(q);
        // One row per start number, with row 0 unused, and four values per hit: ring, x, y,
        // Teiler. Hit 3 fills places 8 to 11. The indexes rely on seedMeyton keeping StartNr
        // within 1 to kTargets and Treffer within 1 to kHits.
        QVector<QVector<double>> rows(kTargets + 1, QVector<double>(4 * kHits, 0));
        while (q.next()) {
            const int nr = q.value(0).toInt(), h = q.value(1).toInt();
            rows[nr][4 * (h - 1)] = q.value(4).toInt() / 10.0;
            rows[nr][4 * (h - 1) + 1] = q.value(2).toInt();
            rows[nr][4 * (h - 1) + 2] = q.value(3).toInt();
            rows[nr][4 * (h - 1) + 3] = q.value(5).toInt() / 10.0;
        }
        data::Connection& c = DM1->IBODatabase;
        // Clears the rows of the previous call, so that each pass inserts into an empty
        // competition 2. This delete counts in the measured time.
        c.execute("delete from durchgang where bewerb_id = 2");
        // Builds the column list and the parameter list in the same order, four entries per hit:
        // ", r1, x1, y1, t1" goes with ", :R1, :X1, :Y1, :T1".
        QString cols, params;
        for (int n = 1; n <= kHits; ++n) {
            cols += QStringLiteral(", r%1, x%1, y%1, t%1").arg(n);
            params += QStringLiteral(", :R%1, :X%1, :Y%1, :T%1").arg(n);
        }
        c.startTransaction();
        data::Query ins(c, "insert into durchgang (bewerb_id, teilnehmer_id" + cols + ") values (2, :N" + params + ")");
        for (int nr = 1; nr <= kTargets; ++nr) {
            ins.bind("N", nr);
            for (int n = 1; n <= kHits; ++n)
                ins.bind(QStringLiteral("R%1").arg(n), rows[nr][4 * (n - 1)])
                    .bind(QStringLiteral("X%1").arg(n), rows[nr][4 * (n - 1) + 1])
                    .bind(QStringLiteral("Y%1").arg(n), rows[nr][4 * (n - 1) + 2])
                    .bind(QStringLiteral("T%1").arg(n), rows[nr][4 * (n - 1) + 3]);
            ins.exec();
        }
        c.commit();
        return seconds(t0);
    }

    // Takes the whole path from a new import object to the posted results, so connecting and
    // looking up the start list count in the time. OpenDB returns a text that is empty on success.
    // No list and several lists both stop the run, since the import below takes the first one.
    [[gnu::noinline]] double importOnce() {
        const auto t0 = std::chrono::steady_clock::now();
        TMeytonImport imp(*DM1, disagxml::Art::Meisterschaft);
        if (!imp.OpenDB().isEmpty()) throw std::runtime_error("no connection");
        imp.ZieleOeffnen();
        const auto listen = imp.Startlisten();
        if (listen.size() != 1) throw std::runtime_error("no start list");
        imp.Importieren(imp.Scheiben(listen[0].id, QStringLiteral("LG")));
        return seconds(t0);
    }
};

// Built on first use, which is after main has created the QApplication, and then shared by both
// benchmarks.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Floor_SelectHitsAndPostRows(benchmark::State& state) {
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += fixture().floorOnce();
        ++n;
    }
    // The mean comes from floorOnce's own clock, so building the fixture on the first call is not
    // part of it.
    state.counters["floor_s"] = total / n;
}
BENCHMARK(BM_Floor_SelectHitsAndPostRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import_Championship(benchmark::State& state) {
    Fixture& f = fixture();
    // The floor is measured again here, as the mean of two passes, so the ratio does not depend on
    // the other benchmark having run.
    const double floor = ZelvoBenchProfiled([&] { return f.floorOnce() + f.floorOnce(); }) / 2;
    platform::ScriptedMessages quiet;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += ZelvoBenchProfiled([&] { return f.importOnce(); });
        ++n;
    }
    // The loop has imported the same list more than once by now, yet there must be one row per
    // target: an import that added rows on each pass would fail here.
    if (DM1->IBODatabase.selectValue("select count(*) from durchgang where bewerb_id = 1").toInt() != kTargets)
        throw std::runtime_error("not every target imported");
    // Mean import time over mean floor time: 3.0 s against 1.5 s gives 2.
    state.counters["x_floor"] = (total / n) / floor;
    state.counters["floor_s"] = floor;
    state.counters["targets"] = kTargets;
    // The imported rows and their audit rows.
    benchdigest::Digest d;
    // Competition 1 alone goes into the digest; the floor's rows are in 2.
    d.results(DM1->IBODatabase, 1);
    benchdigest::check(state, QStringLiteral("BM_Import_Championship"), d);
}
BENCHMARK(BM_Import_Championship)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application object is created, so this has to come first. A
    // value already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The exit code is taken from the digest module after the benchmarks have run.
    return benchdigest::exitCode();
}
