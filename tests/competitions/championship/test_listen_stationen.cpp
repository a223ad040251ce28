// Two workstations printing lists at one moment, each a program of its own
// (zelvo-test-listen) on one database of the test server: each station's
// pages must be byte for byte those one station alone prints, whether the
// list's work table starts empty, holds the list of data changed since, or
// holds the list as it is; for the same competition and for two.
#include "ChampionshipFixture.h"
#include "StationRounds.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <iterator>
#include <memory>

namespace {

// The two members go as words into the order text of runde(), divided by blanks, so a blank in
// liste would shift the fields after it.
struct Druck {
    const char* liste;
    int bewerb;
};

// One test parameter. eine is also what the second station prints in the pass over one
// competition, so both then print the same list; andere takes its place in the pass over two.
struct Liste {
    const char* name;
    const char* tabelle; // the work table it fills
    Druck eine;          // printed by both stations
    Druck andere;        // printed by the second station meanwhile, for two competitions
};

// The competition numbers must fit SetUp(), which makes 1 and 2 championships, 3 and 4 leagues, 5
// and 6 festivals; aendere() chooses the result table by the same ranges.
const Liste kListen[] = {
    {"gesamt", "GESAMT", {"gesamt", 1}, {"gesamt", 2}},
    {"mannschaft", "MANNSCHAFTSAUSWERTUNG", {"mannschaft", 1}, {"mannschaft", 2}},
    {"teiler", "EHRENAUS", {"teiler", 1}, {"teiler", 2}},
    // The league's round list and another competition's overall list share GESAMT.
    {"runde", "GESAMT", {"runde", 3}, {"gesamt", 1}},
    {"ringe", "RNDDATEN", {"ringe", 3}, {"ringe", 4}},
    {"punkte", "RUNDENGESAMT", {"punkte", 3}, {"punkte", 4}},
    {"fest", "FESTGESAMT", {"fest", 5}, {"fest", 6}},
};

// GoogleTest finds this by argument-dependent lookup and names the parameter in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const Liste& l, std::ostream* os) {
    *os << l.name;
}

// State of the work table before a trial. Unveraendert calls for no step of its own: the table
// keeps what the trial before it left.
enum class Anfang { Leer, Geaendert, Unveraendert };
const char* beschreibe(Anfang a) {
    switch (a) {
    case Anfang::Leer: return "work table empty";
    case Anfang::Geaendert: return "data changed since the last print";
    case Anfang::Unveraendert: return "nothing changed";
    }
    return "";
}

// How much later the second station starts, 0 to 120 ms: closer together
// than apart, since a list's writes take a few milliseconds.
constexpr int kVersaetzeMs[] = {0, 1, 2, 3, 5, 8, 12, 20, 35, 60, 90, 120};
constexpr int kVersuche = int(std::size(kVersaetzeMs));

class ListenStationen : public ChampionshipDb, public ::testing::WithParamInterface<Liste> {
protected:
    // Set in the constructor so that it already holds when SetUp() calls ChampionshipDb::SetUp().
    ListenStationen() { ueberServer = true; }
    void SetUp() override {
        ChampionshipDb::SetUp();
        // GTEST_SKIP leaves SetUp() here, so the stations stay null; TearDown() tests stations[0]
        // for this reason.
        if (aufServer.isEmpty()) GTEST_SKIP() << "no test server (tools/test-peers)";
        for (int b : {1, 2}) meisterschaft(b);
        for (int b : {3, 4}) liga(b);
        for (int b : {5, 6}) fest(b);
        work = dir.filePath("listen");
        ASSERT_TRUE(QDir().mkpath(work));
        const testsupport::TestServer server = testsupport::testServer();
        // The stations start after the competitions are in the database. Standard output goes
        // through to the test's own, standard error stays with the process for TearDown() to read.
        for (int i = 0; i < 2; ++i) {
            stations[i] = std::make_unique<QProcess>();
            stations[i]->setProcessChannelMode(QProcess::ForwardedOutputChannel);
            stations[i]->start(ZELVO_TEST_LISTEN, {server.host, server.params(QFileInfo(aufServer).fileName()).file,
                                                   work, QString("PC-%1").arg(i + 1)});
        }
    }
    // Ends the stations before the base class clears up, since both were started on the database
    // it set up. The order ende goes out under the next round number, like the orders of runde().
    void TearDown() override {
        if (stations[0]) {
            schreibe(QString("auf-%1").arg(++r), "ende");
            for (auto& s : stations) {
                if (!s->waitForFinished(testsupport::kHangLimitMs)) s->kill();
                EXPECT_EQ(s->exitCode(), 0) << s->readAllStandardError().toStdString();
            }
        }
        ChampionshipDb::TearDown();
    }

    // Participants with results, in teams of three, the Teilers counted.
    static constexpr int kTeilnehmer = 30;
    void meisterschaft(int b) {
        bewerb(b, "A", 0, "F", 1, QString("Meisterschaft %1").arg(b));
        conn().execute("update bewerb set mannschaftswertung = 'S' where bewerb_id = :B", {{"B", b}});
        klasse(b, 1, 20);
        conn().execute("update turnierklassen set teilerwertung = 'T' where bewerb_id = :B", {{"B", b}});
        for (int m = 1; m <= kTeilnehmer / 3; ++m)
            conn().execute("insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id) "
                           "values (:B, :M, :N, 1)",
                           {{"B", b}, {"M", m}, {"N", QString("Team %1").arg(m)}});
        // Ids are 100 * b + t, so competition 1 has 101 to 130 and competition 2 has 201 to 230.
        // Team (t + 2) / 3 takes three in a row: t 1 to 3 give team 1, 28 to 30 give team 10. The
        // last argument of ergebnis() rises from 6.1 to 9.0, so no two participants are given the
        // same value.
        for (int t = 1; t <= kTeilnehmer; ++t) {
            teilnehmer(b, 100 * b + t, 1, QString("Schütze%1").arg(t), QString("B%1").arg(b));
            conn().execute("update teilnehmer set mannschaft_id = :M where bewerb_id = :B and teilnehmer_id = :T",
                           {{"B", b}, {"T", 100 * b + t}, {"M", (t + 2) / 3}});
            ergebnis(b, 100 * b + t, 20, 6.0 + 0.1 * t);
        }
    }
    // A league competition with one round and points by rank.
    void liga(int b) {
        conn().execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, finale2013, mann_einteilung, "
            "schuss_bild, mannschaftswertung, wertungsart, anzahl_beste_serien, punktewertung, "
            "zuschlag_einzelwertung, zuschlag_mannschaftswertung, schnitt_bei_runden, streicher, "
            "streicher_mannschaft, mann_anzahl_gewertet) "
            "values (:ID, 'Liga', 6, 'F', 'T', 1, 'F', 'S', 'A', 0, 'N', 'F', 'F', 'F', 0, 0, 3)",
            {{"ID", b}});
        conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, datum_von, datum_bis) "
                       "values (:B, 1, 'Runde 1', :D, :D)",
                       {{"B", b}, {"D", QDateTime(QDate(2024, 3, 8), QTime())}});
        klasse(b, 1, 20);
        // Rank 1 earns 30 points and rank 30 earns 1; the table reaches as far as there are
        // participants.
        for (int rang = 1; rang <= kTeilnehmer; ++rang)
            conn().execute("insert into punkte (bewerb_id, typ, rang, punkte) values (:B, 'E', :R, :P)",
                           {{"B", b}, {"R", rang}, {"P", kTeilnehmer + 1 - rang}});
        for (int t = 1; t <= kTeilnehmer; ++t) {
            teilnehmer(b, 100 * b + t, 1, QString("Liga%1").arg(t), "Max");
            ergebnis(b, 100 * b + t, 20, 6.0 + 0.1 * t, {}, 1);
        }
    }
    // A festival competition with one sub-competition of two classes, each
    // participant with four series of which the best two count.
    void fest(int b) {
        conn().execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, wertungsart, mann_anzahl_gewertet, mann_anzahl_wertungsart, "
            "mann_serien_gewertet, mann_serien_wertungsart, zuschlag_art, datum_von, datum_bis) "
            "values (:ID, 'Fest', 10, 'F', 1, 'T', 'N', 'A', 4, 1, 5, 1, 'G', :D, :D)",
            {{"ID", b}, {"D", QDateTime(QDate(2026, 6, 1), QTime())}});
        conn().execute(
            "insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, wertungs_art, "
            "schuss_pro_serie, serien_erlaubt, serien_gewertet, min_serien, zehntel, scheibentyp_id, "
            "band, schuss_pro_scheibe) values (:B, 1, 'Luftgewehr', '1', 10, 4, 2, 0, 'N', 1, 1, 2)",
            {{"B", b}});
        for (int k = 1; k <= 2; ++k)
            conn().execute(
                "insert into festklassen (bewerb_id, unterbewerb_id, festklassen_id, klassen_id, zuschlag, "
                "zuschlag_art, mit_zuschlag, export_anzahl, sortierung) values (:B, 1, :F, :K, 0, 'G', 'F', 0, :F)",
                {{"B", b}, {"F", k}, {"K", 6 + k}});
        for (int t = 1; t <= kTeilnehmer; ++t) {
            const int id = 100 * b + t;
            conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                           "values (:ID, :Z, 'Eva', :G, 1, 'A')",
                           {{"ID", id}, {"Z", QString("Fest%1").arg(t)}, {"G", QDateTime(QDate(1990, 1, 1), QTime())}});
            conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                           "turnierklassen_id, verein_id, scheibe_von, scheibe_bis) values (:B, :ID, :ID, :ID, 1, 1, 0, 0)",
                           {{"B", b}, {"ID", id}});
            conn().execute("insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, "
                           "festklassen_id, mannschaft, ist_kombiniert) values (:B, 1, :T, :F, 'F', 'F')",
                           {{"B", b}, {"T", id}, {"F", 1 + t % 2}});
            // The series grow by 3: t = 1 has 64, 67, 70 and 73, of which the best two give 143.
            // In general the best two give 141 + 2t, so no two participants tie.
            for (int s = 1; s <= 4; ++s)
                conn().execute("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, "
                               "summe, anz10, anz_iz) values (:B, 1, :T, :S, :SU, 1, 1)",
                               {{"B", b}, {"T", id}, {"S", s}, {"SU", 60 + t + 3 * s}});
        }
    }
    // A result of the competition that changes every list, and back.
    void aendere(int bewerbId, bool hin) {
        // Touches the last participant, 100 * b + 30. The step back adds just what the step there
        // took, so the lists printed alone at the start of the test stay valid. In a festival all
        // four series lose 7, and the best two fall from 201 to 187.
        if (bewerbId >= 5) {
            conn().execute(QString("update festserien set summe = summe %1 7 where bewerb_id = :B and teilnehmer_id = :T")
                               .arg(hin ? '-' : '+'),
                           {{"B", bewerbId}, {"T", 100 * bewerbId + kTeilnehmer}});
            return;
        }
        const QString sql = hin ? "update %1 set summe60 = summe60 - 7, summe1 = summe1 - 7, schlecker = schlecker + 3"
                                : "update %1 set summe60 = summe60 + 7, summe1 = summe1 + 7, schlecker = schlecker - 3";
        conn().execute(sql.arg(bewerbId >= 3 ? "durchgang2" : "durchgang") +
                           " where bewerb_id = :B and teilnehmer_id = :T",
                       {{"B", bewerbId}, {"T", 100 * bewerbId + kTeilnehmer}});
    }

    // One round: each station given prints its list after its delay; what each showed.
    struct Auftrag {
        int station; // 0 or 1
        Druck druck;
        int delayMs;
    };
    QByteArray ergebnisse[2];
    // Works by files in work, numbered by r: the orders go out as auf-r, both stations report
    // bereit-r, los-r starts them, and liste-r brings what each showed. Both are waited for even
    // when one has no order, so in allein() the second station has to answer as well.
    void runde(const QList<Auftrag>& auftraege) {
        // A fresh number for each round, so a file left from an earlier one cannot end a wait.
        ++r;
        const QDir w(work);
        QByteArray text;
        for (const Auftrag& a : auftraege)
            text += QString("PC-%1 %2 %3 %4\n").arg(a.station + 1).arg(a.druck.liste).arg(a.druck.bewerb).arg(a.delayMs).toUtf8();
        schreibe(QString("auf-%1").arg(r), text);
        // los goes out once both are ready; otherwise the time a station takes to get ready would
        // add to the delay under test.
        for (int i = 0; i < 2; ++i) warte(QString("PC-%1.bereit-%2").arg(i + 1).arg(r));
        schreibe(QString("los-%1").arg(r), {});
        for (int i = 0; i < 2; ++i) {
            const QString f = w.filePath(QString("PC-%1.liste-%2").arg(i + 1).arg(r));
            warte(QFileInfo(f).fileName());
            ergebnisse[i] = testsupport::ReadFile(f);
        }
    }
    QByteArray allein(const Druck& d) {
        runde({{0, d, 0}});
        return ergebnisse[0];
    }
    void schreibe(const QString& name, const QByteArray& bytes) {
        testsupport::giveStationSign(QDir(work), name, bytes);
    }
    void warte(const QString& name) { testsupport::waitForStationSign(QDir(work), name, stations); }
    // Passes an answer starting with BOX on in full and shows a list by its size alone, so two
    // lists of equal size read alike in the message though their bytes differ.
    static std::string zeige(const QByteArray& b) {
        return b.startsWith("BOX ") ? b.toStdString() : b.isEmpty() ? "no list" : "a list of " + std::to_string(b.size()) + " bytes";
    }

    QString work;
    std::unique_ptr<QProcess> stations[2];
    int r = 0;
};

} // namespace

TEST_P(ListenStationen, EachStationPrintsTheListOneStationAlonePrints) {
    const Liste& l = GetParam();
    const QByteArray eine = allein(l.eine);
    const QByteArray andere = allein(l.andere);
    // Without these checks a station that fails alone, and fails the same way in company, would
    // count as a match.
    ASSERT_FALSE(eine.isEmpty() || eine.startsWith("BOX ")) << zeige(eine);
    ASSERT_FALSE(andere.isEmpty() || andere.startsWith("BOX ")) << zeige(andere);
    for (const bool zwei : {false, true}) {
        const Druck zweite = zwei ? l.andere : l.eine;
        const QByteArray& erwartet = zwei ? andere : eine;
        // The order matters: the last trial of Geaendert prints from restored data and so leaves
        // the table as Unveraendert needs it.
        for (const Anfang anfang : {Anfang::Leer, Anfang::Geaendert, Anfang::Unveraendert}) {
            SCOPED_TRACE(std::string(zwei ? "two competitions, " : "one competition, ") + beschreibe(anfang));
            int falsch = 0;
            std::string beispiel;
            for (int v = 0; v < kVersuche; ++v) {
                if (anfang == Anfang::Leer) conn().execute(QString("delete from ") + l.tabelle);
                // Prints while the results are changed, then changes them back, so the work table
                // is one step behind the data. With one competition the change runs twice on the
                // same participant, 14 down and 14 up.
                if (anfang == Anfang::Geaendert) {
                    // The work tables hold the lists of the results before the change.
                    for (const Druck& d : {l.eine, zweite}) aendere(d.bewerb, true);
                    allein(l.eine);
                    if (zwei) allein(zweite);
                    for (const Druck& d : {l.eine, zweite}) aendere(d.bewerb, false);
                }
                // The one station starts first in one trial, the other in the next.
                const int versatz = kVersaetzeMs[v];
                // v = 0 starts both together, v = 4 holds PC-2 back by 5 ms, v = 5 holds PC-1 back
                // by 8 ms.
                runde({{0, l.eine, v % 2 ? versatz : 0}, {1, zweite, v % 2 ? 0 : versatz}});
                const bool gut = ergebnisse[0] == eine && ergebnisse[1] == erwartet;
                if (!gut) {
                    ++falsch;
                    if (beispiel.empty())
                        beispiel = "PC-1: " + zeige(ergebnisse[0]) + ", PC-2: " + zeige(ergebnisse[1]) +
                                   " (one station alone: " + zeige(eine) + ", " + zeige(erwartet) + ")";
                }
            }
            EXPECT_EQ(falsch, 0) << "trials with another list than one station's alone, e.g. " << beispiel;
        }
    }
}

// GoogleTest takes letters, digits and underscores here and wants no name twice, so the names in
// kListen must keep to that.
INSTANTIATE_TEST_SUITE_P(Listen, ListenStationen, ::testing::ValuesIn(kListen),
                         [](const ::testing::TestParamInfo<Liste>& i) { return std::string(i.param.name); });
