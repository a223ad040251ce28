// The import of a Torlind championship (5,000 participants with 60 shots
// each) against a floor measured in the same run on the same data: reading
// the same rows from the Torlind file plus as many prepared inserts into the
// main database (members, participants, results) in one transaction.
// Reported as "x_floor": the first import makes every member, the second
// (the same competition again) finds them all.
//
//   build/bench-bin/bench_torlind
#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Query.h"
#include "data/Script.h"
#include "exchange/TorlindImport.h"
#include "platform/Installation.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "BenchDatabase.h"
#include "BenchDigest.h"
#include "BenchProfile.h"
#include "TorlindSchema.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

// Builds a source file and a main database once in a temporary folder, then times a hand-written
// copy of the rows and the real import from one to the other. Fixture holds both connections and
// the data; floorOnce() and importOnce() each return the seconds of their own clock, which leaves
// out clean-up and checks. The floor deletes its rows again, while the imports leave theirs, since
// the second import has to meet the members of the first and the digest reads them all at the end.
// The participant count comes from ZelvoBenchSize, so data, checks and digest name all follow
// kParticipants.
const int kParticipants = ZelvoBenchSize(5000);
constexpr int kNr = 1;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Gives the 240 shot columns R1 to R60, then X, Y and T, each with a leading ", " so that the text
// can follow another column directly. With params set the same list comes out as placeholders: ",
// :R1" instead of ", R1". Column list and value list of an insert must both come from here to stay
// in step.
QString shotColumns(bool params) {
    QString s;
    for (const char* p : {"R", "X", "Y", "T"})
        for (int n = 1; n <= 60; ++n)
            s += QStringLiteral(", %1%2%3").arg(params ? ":" : "", QLatin1String(p)).arg(n);
    return s;
}

// Owns the folder with both databases. dir is declared first and therefore destroyed last, after
// the destructor has closed the connections to the files in it.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    data::Connection torlind;
    QList<int> imported; // the competitions importOnce made

    Fixture() {
        OpenBenchDm(dir);
        for (data::Dataset* d : DM1->BaseTables())
            d->Open();
        // The installation file is redirected into the temporary folder before any import runs, so
        // the password is read from there and not from the installation of the machine.
        platform::setInstallationFileForTesting(dir.filePath(QStringLiteral("installation.ini")));
        // The QSettings object lives only for this statement; its destruction writes the value to
        // the file.
        QSettings(dir.filePath(QStringLiteral("installation.ini")), QSettings::IniFormat)
            .setValue(platform::installation::TorlindPassword, QStringLiteral("masterkey"));

        data::ConnectionParams p;
        p.file = dir.filePath(QStringLiteral("TORLIND.GDB"));
        p.mainDatabase = false;
        data::Connection::createDatabase(p);
        torlind.setParams(p);
        torlind.open();
        data::runScript(torlind, torlind::schema());
        torlind.startTransaction();
        torlind.execute("insert into bew_art values (1, 'Meisterschaft')");
        torlind.execute("insert into verein values (1, 'SV Torlind')");
        torlind.execute("insert into klassen values (5, 'Schützenklasse', 21, 45, 'M', 'F')");
        torlind.execute(
            "insert into bewerb (wettbewerbs_nr, bezeichnung, datum_von, datum_bis, bewerbs_art, finale, "
            "mann_einteilung, schuss_bild, faktor_pistole, teiler_wert_art, teiler_sortierung, "
            "teiler_dezimalen, ehren_anzahl_gesamt, zehntel, zuschlag_art, start_seriennr) values (:N, "
            "'Kreismeisterschaft', :V, :V, 1, 'F', 1, 'N', 2.75, 1, 'A', 1, 3, 'F', 'G', 0)",
            {{"N", kNr}, {"V", QDateTime(QDate(2021, 5, 1), QTime(9, 0))}});
        torlind.execute(
            "insert into turnier (wettbewerbs_nr, turnierklassen_nr, schuss, finale, klassen_nr, disziplin, "
            "schuss_pro_scheibe, scheiben_type, band) values (:N, 1, 60, 'F', 5, 'LG', 1, 3, 1)",
            {{"N", kNr}});
        // :T serves as participant and as shooter number, so every participant is a person of his
        // own.
        data::Query t(torlind,
                      "insert into teilnehm (wettbewerbs_nr, teilnehmer_nr, schuetzen_nr, klassen_nr, "
                      "vereins_nr, zuname, vorname, geb_datum, strasse) values (:N, :T, :T, 1, 1, "
                      ":Z, :V, :G, 'Hauptstraße 1')");
        // 243 parameters: the two keys, 240 shot values and the sum.
        data::Query d(torlind, "insert into durchg (wettbewerbs_nr, teilnehmer_nr" + shotColumns(false) +
                                   ", summe60) values (:N, :T" + shotColumns(true) + ", :S)");
        for (int i = 1; i <= kParticipants; ++i) {
            t.bind("N", kNr)
                .bind("T", i)
                .bind("Z", QStringLiteral("Zuname%1").arg(i))
                .bind("V", QStringLiteral("Vorname%1").arg(i % 97))
                .bind("G", QDateTime(QDate(1950, 1, 1).addDays(i), QTime()));
            t.exec();
            d.bind("N", kNr).bind("T", i);
            double sum = 0;
            for (int n = 1; n <= 60; ++n) {
                // Rings run through 7 to 10: participant 1 starts with 7 + 2 % 4 = 9. Sixty shots
                // are 15 full rounds of 7 + 8 + 9 + 10 = 34, so every participant's sum is 510.
                const double r = 7 + (i + n) % 4;
                sum += r;
                // Coordinates and T values depend on i and n alone and are the same in each run,
                // which the stored digest needs. Participant 1, shot 1 has X 0.7, Y -0.4 and T
                // 101.
                d.bind(QStringLiteral("R%1").arg(n), r)
                    .bind(QStringLiteral("X%1").arg(n), (i % 13) * 0.7)
                    .bind(QStringLiteral("Y%1").arg(n), (n % 11) * -0.4)
                    .bind(QStringLiteral("T%1").arg(n), 100.0 + (i * n) % 400);
            }
            d.bind("S", sum);
            d.exec();
        }
        // Committed here because importOnce() opens this file by its name and must find the rows.
        torlind.commit();
    }
    // Both databases are closed before the folder goes, and the redirected installation path is
    // reset so that it does not point into a deleted folder.
    ~Fixture() {
        torlind.close();
        CloseBenchDm();
        platform::setInstallationFileForTesting({});
    }

    // The same rows read from the file, and as many prepared inserts.
    // Not inlined: the profile keeps floor and import apart.
    [[gnu::noinline]] double floorOnce() {
        data::Connection& c = DM1->IBODatabase;
        // The clock covers preparing the four statements, reading, inserting and the commit.
        const auto t0 = std::chrono::steady_clock::now();
        // The replace puts the alias before each shot column, ", R1" becoming ", d.R1". Columns 0
        // to 4 are the member's data, the shots follow from column 5.
        data::Query rows(torlind, "select t.teilnehmer_nr, t.zuname, t.vorname, t.geb_datum, t.strasse" +
                                      shotColumns(false).replace(", ", ", d.") +
                                      " from teilnehm t join durchg d on d.wettbewerbs_nr = t.wettbewerbs_nr "
                                      "and d.teilnehmer_nr = t.teilnehmer_nr where t.wettbewerbs_nr = :W");
        rows.bind("W", kNr);
        rows.exec();
        c.startTransaction();
        data::Query schuetze(c, "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, strasse, "
                                "anrede_id, orte_id, verein_id, status) values (:I, :Z, :V, :G, :S, 1, 1, 1, "
                                "'F')");
        // Competition 999 and member ids above 900000 mark the floor's rows, so that the deletes
        // below can find them.
        data::Query teilnehmer(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_nr, "
                                  "turnierklassen_id, verein_id, standard_ersatz, schuetzen_id) values (999, "
                                  ":T, :T, 1, 1, 'S', :I)");
        data::Query durchgang(c, "insert into durchgang (bewerb_id, teilnehmer_id" + shotColumns(false) +
                                     ") values (999, :T" + shotColumns(true) + ")");
        // The parameter names are formatted once, before the row loop. Their order has to be that
        // of shotColumns(), as shots[i] is bound from column 5 + i: R1 from 5, X1 from 65, T60
        // from 244.
        QStringList shots;
        for (const char* p : {"R", "X", "Y", "T"})
            for (int n = 1; n <= 60; ++n)
                shots << QStringLiteral("%1%2").arg(QLatin1String(p)).arg(n);
        // Rows are passed on one at a time while the Torlind query is still open; that works
        // across two connections, and nothing is collected in memory.
        while (rows.next()) {
            // Participant 1 becomes member 900001. The delete takes ids greater than 900000, so
            // participant numbers must start at 1.
            const int id = 900000 + rows.value(0).toInt();
            schuetze.bind("I", id)
                .bind("Z", rows.value(1))
                .bind("V", rows.value(2))
                .bind("G", rows.value(3))
                .bind("S", rows.value(4));
            schuetze.exec();
            teilnehmer.bind("T", rows.value(0)).bind("I", id);
            teilnehmer.exec();
            durchgang.bind("T", rows.value(0));
            for (int i = 0; i < shots.size(); ++i)
                durchgang.bind(shots[i], rows.value(5 + i));
            durchgang.exec();
        }
        c.commit();
        const double s = seconds(t0);
        // After the clock has stopped, the rows go in the reverse order of their inserts, so that
        // none is left naming a deleted one. Without this the next floor would insert the same
        // keys again.
        c.execute("delete from durchgang where bewerb_id = 999");
        c.execute("delete from teilnehmer where bewerb_id = 999");
        c.execute("delete from schuetzen where schuetzen_id > 900000");
        return s;
    }

    // What the imports stored: the rows of each imported competition, the
    // members, classes, clubs and events they made or found, without the
    // times and the computer's name a new row notes.
    void digest(benchdigest::Digest& d) {
        data::Connection& c = DM1->IBODatabase;
        const QStringList noted{QStringLiteral("DATUM"), QStringLiteral("PC_NAME"), QStringLiteral("LAND_ORIG"),
                                QStringLiteral("BEZIRK_ORIG"), QStringLiteral("ERF_DATUM"),
                                QStringLiteral("AEN_DATUM")};
        // as_const keeps the loop from detaching the shared list. The noted columns are handed
        // over to be left out, because they would differ from run to run.
        for (const int id : std::as_const(imported))
            d.competition(c, id, {}, noted);
        for (const char* table : {"SCHUETZEN", "KLASSEN", "VEREINE", "ANREDE", "ORTE", "EREIGNIS",
                                  "SCHUETZEN_EREIGNIS"})
            d.table(c, QString::fromLatin1(table), {}, {}, noted);
    }

    // Runs one whole import, from opening the file to the end of the transaction, and remembers
    // the competition it made. A refused file or a wrong number of rows throws, so a partial
    // import never yields a time.
    [[gnu::noinline]] double importOnce() {
        // konvert_bewerb is emptied before the clock starts: the count and the id read below rely
        // on it naming this import's competition alone, also on the second call.
        DM1->IBODatabase.execute("delete from konvert_bewerb");
        const auto t0 = std::chrono::steady_clock::now();
        TTorlindImport import(*DM1, [](const QString&) {});
        // An empty text means the file was accepted; anything else is the reason for the refusal.
        const QString refusal = import.Open(torlind.file());
        if (!refusal.isEmpty()) throw std::runtime_error(refusal.toStdString());
        DM1->RunInTransaction([&] { import.Importieren(kNr); });
        const double s = seconds(t0);
        // One durchgang row per participant is expected, counted only for the competition just
        // imported.
        if (DM1->IBODatabase
                .selectValue("select count(*) from durchgang d join konvert_bewerb k on k.bewerb_id = "
                             "d.bewerb_id")
                .toInt() != kParticipants)
            throw std::runtime_error("import incomplete");
        imported << DM1->IBODatabase.selectValue("select bewerb_id from konvert_bewerb").toInt();
        return s;
    }
};

// Built on the first call, which comes after main() has made the QApplication, and then shared by
// both benchmarks.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Floor_ReadAndInsert(benchmark::State& state) {
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        // floor_s adds up the floor's own clock, so building the fixture in the first pass does
        // not count in it.
        total += fixture().floorOnce();
        ++n;
    }
    state.counters["floor_s"] = total / n;
}
BENCHMARK(BM_Floor_ReadAndInsert)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TorlindImport_Championship5000(benchmark::State& state) {
    Fixture& f = fixture();
    const double floor = ZelvoBenchProfiled([&] { return f.floorOnce(); });
    double asNew = 0, again = 0;
    for (auto _ : state) {
        // The order matters: the first call has to meet a register without these members, the
        // second one finds those the first has stored.
        asNew = ZelvoBenchProfiled([&] { return f.importOnce(); });
        again = ZelvoBenchProfiled([&] { return f.importOnce(); });
    }
    state.counters["floor_s"] = floor;
    state.counters["new_members_x_floor"] = asNew / floor;
    state.counters["known_members_x_floor"] = again / floor;
    benchdigest::Digest d;
    f.digest(d);
    // Stored per size: a run of ZELVO_BENCH_SCALE imports fewer participants.
    benchdigest::check(state, QStringLiteral("BM_TorlindImport_Championship%1").arg(kParticipants), d);
}
// One iteration only, because in a second pass the members would already exist and asNew would
// measure known members.
BENCHMARK(BM_TorlindImport_Championship5000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Set before the QApplication is constructed, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchdigest::exitCode();
}
