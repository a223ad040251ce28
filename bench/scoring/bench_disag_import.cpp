// Import of a championship result file of 1,000 shooters with 60 shots each
// (about 5 MB) against the floor measured in the same run: QXmlStreamReader
// over the same file plus inserting 1,000 result rows of 60 shots with a
// prepared statement in one transaction. The import reports its time as a
// ratio to the floor ("x_floor"). BM_DisagXml_Lesen: the reader alone on
// files up to its caps, against QXmlStreamReader alone.
//
//   build/bin/bench_disag_import [--benchmark_filter=...]
#include "core/datamodule/dm.h"
#include "data/Query.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "scoring/DisagImport.h"
#include "scoring/DisagXml.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "BenchDatabase.h"
#include "BenchDigest.h"
#include "BenchProfile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr int kShooters = 1000;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A championship result file as the scoring system writes it: shooters of
// six series of ten shots, each shot with its position, Teiler, time and ring.
QByteArray ergebnisDatei(int shooters) {
    QRandomGenerator rnd(7);
    QByteArray xml =
        "<?xml version=\"1.0\"?>\n<results type=\"sc\" competitionsname=\"Landesmeisterschaft 1\">"
        "<shooters>\n";
    for (int n = 1; n <= shooters; ++n) {
        xml += QStringLiteral("<shooter firstname=\"Vorname\" lastname=\"Zuname%1\" identification=\"%1\" "
                              "birthyear=\"1980\" totalscore=\"600\"><series>\n")
                   .arg(n)
                   .toUtf8();
        for (int s = 1; s <= 6; ++s) {
            xml += QStringLiteral("<serie id=\"%1\">").arg(s).toUtf8();
            for (int k = 0; k < 10; ++k)
                xml += QStringLiteral("<shot x=\"%1.%2\" y=\"-%3.%4\" teiler=\"%5.%6\" time=\"12:00:00\" "
                                      "valid=\"1\">%7.%8</shot>\n")
                           .arg(rnd.bounded(2000))
                           .arg(rnd.bounded(100))
                           .arg(rnd.bounded(2000))
                           .arg(rnd.bounded(100))
                           .arg(rnd.bounded(900))
                           .arg(rnd.bounded(10))
                           .arg(8 + rnd.bounded(3))
                           .arg(rnd.bounded(10))
                           .toUtf8();
            xml += "</serie>\n";
        }
        xml += "</series></shooter>\n";
    }
    xml += "</shooters></results>\n";
    return xml;
}

struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/zelvo-bench-XXXXXX")};
    QString file;
    platform::ScriptedMessages messages; // the import's closing box
    double floorSeconds = 0;

    Fixture() {
        OpenBenchDm(dir);
        data::Connection& c = DM1->IBODatabase;
        for (int b : {1, 2}) // 2: the floor's rows
            c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                      "mannschaftswertung) values (:B, :N, 1, 'F', 0, 'N', 'N')",
                      {{"B", b}, {"N", QStringLiteral("Landesmeisterschaft %1").arg(b)}});
        c.execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, disziplin, "
                  "schuss_pro_scheibe, scheiben_type_id, zehntel) values (1, 1, 60, 'F', 1, 'LG', 1, 3, 'T')");
        c.startTransaction();
        data::Query s(c, "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                         "values (:S, :Z, 'Vorname', :G, 1, 'A')");
        data::Query t(c, "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                         "turnierklassen_id, verein_id) values (1, :T, :T, :T, 1, 1)");
        for (int n = 1; n <= kShooters; ++n) {
            s.bind("S", n).bind("Z", QStringLiteral("Zuname%1").arg(n)).bind("G", QDateTime(QDate(1980, 1, 1), QTime()));
            s.exec();
            t.bind("T", n);
            t.exec();
        }
        c.commit();

        const QByteArray xml = ergebnisDatei(kShooters);
        file = dir.filePath(QStringLiteral("ergebnis.xml"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(xml);
        f.close();
        for (data::Dataset* d : DM1->BaseTables())
            if (!d->Active()) d->Open();
        DM1->OpenBewerb(1);
    }
    ~Fixture() {
        delete DM1;
        DM1 = nullptr;
    }

    // Not inlined: the profile keeps floor and import apart.
    [[gnu::noinline]] double floorOnce() {
        data::Connection& c = DM1->IBODatabase;
        c.execute("delete from durchgang where bewerb_id = 2");
        const auto t0 = std::chrono::steady_clock::now();
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        QXmlStreamReader r(&f);
        int elements = 0;
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement) ++elements;
        benchmark::DoNotOptimize(elements);
        QString cols, params;
        for (int n = 1; n <= 60; ++n) {
            cols += QStringLiteral(", r%1, t%1, x%1, y%1").arg(n);
            params += QStringLiteral(", :R%1, :T%1, :X%1, :Y%1").arg(n);
        }
        c.startTransaction();
        data::Query q(c, "insert into durchgang (bewerb_id, teilnehmer_id" + cols + ") values (2, :T" + params + ")");
        for (int t = 1; t <= kShooters; ++t) {
            q.bind("T", t);
            for (int n = 1; n <= 60; ++n)
                q.bind(QStringLiteral("R%1").arg(n), 9.5)
                    .bind(QStringLiteral("T%1").arg(n), 55.5)
                    .bind(QStringLiteral("X%1").arg(n), 1.5)
                    .bind(QStringLiteral("Y%1").arg(n), -2.5);
            q.exec();
        }
        c.commit();
        return seconds(t0);
    }
    [[gnu::noinline]] double importOnce() {
        const auto t0 = std::chrono::steady_clock::now();
        TDisagImport imp(*DM1, disagxml::Art::Meisterschaft);
        imp.ZieleOeffnen();
        if (!imp.Importieren(disagxml::Lesen(file, disagxml::Art::Meisterschaft)))
            throw std::runtime_error(("import failed: " + messages.texts().join("|")).toStdString());
        return seconds(t0);
    }
    double floor() {
        if (floorSeconds <= 0) {
            double sum = 0;
            for (int i = 0; i < 3; ++i)
                sum += ZelvoBenchProfiled([&] { return floorOnce(); });
            floorSeconds = sum / 3;
        }
        return floorSeconds;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Floor_ParseAndInsert(benchmark::State& state) {
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += fixture().floorOnce();
        ++n;
    }
    state.counters["ms"] = total / n * 1e3;
}
BENCHMARK(BM_Floor_ParseAndInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading the file and importing it: every participant's row replaced.
void BM_DisagImport_Meisterschaft(benchmark::State& state) {
    Fixture& f = fixture();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += ZelvoBenchProfiled([&] { return f.importOnce(); });
        ++n;
    }
    state.counters["x_floor"] = (total / n) / f.floor();
    state.counters["file_mb"] = QFileInfo(f.file).size() / 1e6;
    // The imported rows and their audit rows.
    benchdigest::Digest d;
    d.results(DM1->IBODatabase, 1);
    benchdigest::check(state, QStringLiteral("BM_DisagImport_Meisterschaft"), d);
}
BENCHMARK(BM_DisagImport_Meisterschaft)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reader alone, on files up to its caps, against the floor of
// QXmlStreamReader stepping through the same bytes in the same run. Every
// file a real one (1,000 shooters) and one at the caps of the same make, and
// at the caps the shapes that take the XML reader longest for their size:
// empty elements, shots, and elements of the most attributes allowed. Each
// must be read within 2 s ("s"); "x_floor" is what the records add.
// Each in UTF-8 and in UTF-16 (with its byte-order mark, which the reader
// decodes before its checks), up to the same caps.
enum class Form { Real1000, RealAtTheCaps, EmptyElements, Shots, MostAttributes };

QByteArray datei(Form form, int bytesPerCharacter) {
    const qsizetype maxBytes = disagxml::kMaxDateiBytes / bytesPerCharacter - 2;
    // As many pieces as the caps allow; a piece gives marken tags, attributes and references.
    auto bisZurGrenze = [&](const QByteArray& head, const QByteArray& piece, int marken,
                            const QByteArray& tail) {
        const qsizetype n =
            qMin((disagxml::kMaxMarken - 16) / marken, (maxBytes - head.size() - tail.size()) / piece.size());
        return head + piece.repeated(n) + tail;
    };
    const QByteArray head =
        "<results type=\"sc\"><shooters><shooter identification=\"1\"><series><serie id=\"1\">\n";
    const QByteArray tail = "</serie></series></shooter></shooters></results>\n";
    switch (form) {
    case Form::Real1000:
        return ergebnisDatei(kShooters);
    case Form::RealAtTheCaps: {
        // A shooter of 60 shots: 447 tags and attributes.
        const int shooters = (disagxml::kMaxMarken - 16) / 447;
        const QByteArray x = ergebnisDatei(shooters);
        return x.size() <= maxBytes ? x : ergebnisDatei(int(shooters * (double(maxBytes) / x.size())) - 1);
    }
    case Form::EmptyElements:
        return bisZurGrenze("<results type=\"sc\">\n", "<a/>\n", 1, "</results>\n");
    case Form::Shots:
        return bisZurGrenze(head, "<shot>10.9</shot>\n", 2, tail);
    case Form::MostAttributes: {
        QByteArray shot = "<shot";
        for (int i = 1; i <= disagxml::kMaxAttribute; ++i)
            shot += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
        return bisZurGrenze(head, shot + "/>\n", disagxml::kMaxAttribute + 1, tail);
    }
    }
    return {};
}

void BM_DisagXml_Lesen(benchmark::State& state) {
    const bool utf16 = state.range(1) == 16;
    QByteArray xml = datei(Form(state.range(0)), utf16 ? 2 : 1);
    if (utf16)
        xml = QStringEncoder(QStringConverter::Utf16LE,
                             QStringConverter::Flag::WriteBom)(QString::fromUtf8(xml));
    double total = 0, floor = 0;
    int n = 0;
    qsizetype schuesse = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        QXmlStreamReader r(xml);
        int elements = 0;
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement) ++elements;
        if (r.hasError()) throw std::runtime_error(r.errorString().toStdString());
        benchmark::DoNotOptimize(elements);
        floor += seconds(t0);
        t0 = std::chrono::steady_clock::now();
        const disagxml::Dokument d = disagxml::LesenText(xml, disagxml::Art::Meisterschaft);
        total += seconds(t0);
        schuesse = 0;
        for (const disagxml::Schuetze& s : d.schuetzen)
            for (const disagxml::Serie& serie : s.serien)
                schuesse += serie.schuesse.size();
        ++n;
    }
    state.counters["s"] = total / n;
    state.counters["x_floor"] = total / floor;
    state.counters["file_mb"] = xml.size() / 1e6;
    state.counters["shots"] = double(schuesse);
}
BENCHMARK(BM_DisagXml_Lesen)
    ->ArgNames({"form", "utf"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {8, 16}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchdigest::exitCode();
}
