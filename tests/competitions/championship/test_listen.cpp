// The lists with the widest values the register and the set-up hold: a club
// of 50 characters, a class text of 100, a name of 20 + 20. Every text stays
// inside the printable width and none runs into its neighbour (a text cut at
// its box would be drawn whole beyond it).
#include "CoreFixture.h"
#include "PageInspector.h"

#include "competitions/championship/BesterTeiler.h"
#include "competitions/championship/MeisterDrucken.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/MeisterMannschaft.h"
#include "competitions/championship/muzzleloader/VorderladerListen.h"
#include "core/datamodule/config.h"
#include "core/printing/printhelper.h"
#include "report/PreviewDialog.h"
#include "report/Units.h"

#include <functional>

using namespace championship;

namespace {

// Decoded from UTF-8 so that the length counts characters and not bytes; SetUp() insists on
// exactly 50.
const QString kVerein = QString::fromUtf8("Schützengesellschaft Großgmain-Oberföhring e.V. 12");
const QString kKlasse = QString::fromUtf8("Damen Altersklasse Ü 60 Senioren");
// These 72 characters, with the 30 of the class name, bring the class text to the 100 that SetUp()
// demands.
const QString kDisziplin =
    QString::fromUtf8("Luftgewehr aufgelegt Zielfernrohr Auflage Seniorinnen und Senioren ab 60");

class LongTexts : public ListDb {
protected:
    // Builds one competition with two participants whose texts are as long as the columns allow.
    // The order matters: the class text is read back from a view on the participants, so it is
    // available only once a participant is stored. An ASSERT that fails here keeps the test body
    // from running.
    void SetUp() override {
        ListDb::SetUp();
        ASSERT_EQ(kVerein.size(), 50);
        // With the preview on, a list ends up in the preview dialog, where its pages can be
        // inspected.
        ZelvoConfig->SetVorschau(true);
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, :V)", {{"V", kVerein}});
        // The name has 32 characters and is cut to 30 for the column.
        conn().execute("insert into klassen (klassen_id, bezeichnung) values (50, :K)",
                       {{"K", kKlasse.left(30)}});
        conn().execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, mann_anzahl_gewertet, wertungsart, zuschlag_einzelwertung, "
            "zuschlag_mannschaftswertung) values (1, 'Kreismeisterschaft', 1, 'F', 1, 'N', 'S', 2, 'A', "
            "'F', 'F')");
        conn().execute(
            "insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
            "disziplin, disziplin_mannschaft, schuss_pro_scheibe, scheiben_type_id, zehntel, sortierung, "
            "teilerwertung) values (1, 1, 40, 'F', 50, :D, :D, 1, 3, 'F', 1, 'T')",
            {{"D", kDisziplin}});
        conn().execute(
            "insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id, heim_gast) "
            "values (1, 1, :N, 1, 'H')",
            {{"N", kVerein.left(40)}});
        // The last character is replaced, so the two teams differ in name but take up the same
        // width.
        conn().execute(
            "insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id, heim_gast) "
            "values (1, 2, :N, 1, 'G')",
            {{"N", kVerein.left(39) + "2"}});
        const struct {
            int id;
            const char* zuname;
            const char* vorname;
        } schuetzen[] = {{1, "Müller-Lüdenscheidtö", "Hans-Jürgen-Björnäöü"},
                         {2, "Bergmann-Oberhauser", "Annemarie"}};
        // The one id serves as shooter, participant, start number and team, so each shooter stands
        // in a team of his own. The first has the 20 + 20 character name.
        for (const auto& s : schuetzen) {
            conn().execute(
                "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                "values (:ID, :Z, :V, :G, 1, 'A')",
                {{"ID", s.id},
                 {"Z", QString::fromUtf8(s.zuname)},
                 {"V", QString::fromUtf8(s.vorname)},
                 {"G", QDateTime(QDate(1960, 3, 4), QTime())}});
            conn().execute(
                "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                "turnierklassen_id, verein_id, mannschaft_id, standard_ersatz, scheibe_von, finale) "
                "values (1, :ID, :ID, :ID, 1, 1, :ID, 'S', 101, 'T')",
                {{"ID", s.id}});
            // The sums agree with each other: 99 + 98 + 97 + 96 = 390.
            conn().execute(
                "insert into durchgang (bewerb_id, teilnehmer_id, summe1, summe2, summe3, summe4, summe40, "
                "summe60, schlecker, schlecker2, anz_iz) values (1, :ID, 99, 98, 97, 96, 390, 390, 23.4, "
                "45.6, 12)",
                {{"ID", s.id}});
            // The total of the old final is 390 + 101.6 = 491.6. The id is also the final rank,
            // and the better shoot-off sum, 20.1, belongs to rank 1.
            conn().execute(
                "insert into finale (bewerb_id, teilnehmer_id, turnierklassen_id, finale, summe60, "
                "r1, final_summe, total, summe_stechen, rang_neu) values (1, :ID, 1, 'J', 390, 10.4, "
                "101.6, 491.6, :ST, :ID)",
                {{"ID", s.id}, {"ST", s.id == 1 ? 20.1 : 19.5}});
            // This table holds names, club and class as text of its own, so the long values have
            // to be written here again. Its total, 230.4, differs from that of the old final,
            // which lets a test tell from the print which final was used.
            conn().execute(
                "insert into finale2013 (bewerb_id, teilnehmer_id, turnierklassen_id, zuname, vorname, "
                "verein, rang, bezeichnung, total) values (1, :ID, 1, :Z, :V, :VE, :ID, :K, 230.4)",
                {{"ID", s.id},
                 {"Z", QString::fromUtf8(s.zuname)},
                 {"V", QString::fromUtf8(s.vorname)},
                 {"VE", kVerein},
                 {"K", klassenText().left(100)}});
        }
        // Guards the premise of the tests: with a shorter class text they would pass without
        // trying the widest case. An empty answer from the view fails here as well.
        ASSERT_GE(klassenText().size(), 100);
        // The rows were written past the open dataset, which has to be read again before it can
        // find them.
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    }
    QString klassenText() {
        return conn()
            .selectValue("select klasse from teilnehmer_v1 where bewerb_id = 1 and teilnehmer_id = 1")
            .toString();
    }
};

} // namespace

TEST_F(LongTexts, EveryListShowsTheLongestClubClassAndNameWhole) {
    const struct {
        const char* liste;
        // The competition kind the list is printed under; the loop writes it to the database
        // before each print.
        int art;
        std::function<void()> print;
        bool verein = true; // the list has a club column
    } lists[] = {
        // The finals first: the overall list removes the final rows of those who do not qualify.
        {"Finale", 1, [] { PrintFinale(1, -1); }},
        {"Finale alt", 1, [] { PrintFinaleAlt(1); }},
        {"Gesamtliste", 1, [] { Gesamtauswertung(1, -1); }},
        {"Klassenliste", 1, [] { Gesamtauswertung(2, 1); }},
        {"Gesamtliste ohne Gruppierung", 1, [] { GesamtauswertungOhneKlassen(1, -1); }},
        {"Bester Teiler", 1, [] { Schleckerwertung(); }},
        {"Teilnehmerliste", 1, [] { PrintTeilnehmerliste(0); }},
        {"Mannschaftsliste", 1, [] { Mannschaftsauswertung(-1); }, false},
        {"Mannschaften", 1, [] { Mannschaftsliste(); }, false},
        {"Vergleichskampf", 1, [] { MannschaftsVergleichskampf(); }, false},
        {"Vorderlader Gesamtliste", 12, [] { VorderladerGesamtauswertung(1, -1); }},
        {"Vorderlader Mannschaften", 12, [] { VorderladerMannschaftsauswertung(1, -1); }, false},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.liste);
        // Needs no condition, as there is only one competition.
        conn().execute("update bewerb set bew_art_id = :A", {{"A", l.art}});
        dm().TBewerb.Refresh();
        const PreviewedList shown = previewed(l.print);
        // Ends the whole test and not just this pass, so the lists after a list without pages are
        // not tried; the trace names the one that failed.
        ASSERT_FALSE(shown.pages.isEmpty());
        // Compared with an empty list rather than just tested for emptiness, so a failure prints
        // the faults themselves.
        EXPECT_EQ(listFaults(shown), QStringList());
        // The wrapped lines of a club hold all its words.
        const QString all = shown.words().join(' ');
        if (l.verein) {
            // A long club name may be wrapped over several lines, so it is looked for word by word
            // and not as one text.
            for (const QString& word : kVerein.split(' ')) {
                EXPECT_TRUE(all.contains(word)) << word.toStdString();
            }
        }
    }
}

// A copy of a competition with a 24-shot final, shot under the old rules:
// the final list shows the old final of its own rows, not the 24-shot rows
// it still holds; under the 2013 rules the 24-shot final.
TEST_F(LongTexts, TheFinalListShowsTheFinalOfTheRulesTheCompetitionUses) {
    // Both finals are stored for the same participants, so only the competition's rule flag can
    // decide which one is printed. Each case checks for the total of one final and for the absence
    // of the other.
    conn().execute("update finale2013 set total = 230.4");
    const struct {
        const char* regeln;
        const char* shown;
        const char* notShown;
    } cases[] = {{"F", "491,6", "230,4"}, {"T", "230,4", "491,6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.regeln);
        conn().execute("update bewerb set finale2013 = :F", {{"F", c.regeln}});
        dm().TBewerb.Refresh();
        MeisterDruckAuftrag a;
        a.liste = 3;
        const PreviewedList shown = previewed([&a] { MeisterDrucken(a); });
        ASSERT_FALSE(shown.pages.isEmpty());
        QStringList words;
        for (const InspectedPage& page : shown.pages)
            words << page.words();
        EXPECT_TRUE(words.contains(c.shown)) << words.join('|').toStdString();
        EXPECT_FALSE(words.contains(c.notShown));
    }
    // The old final's ranks and shoot-off sums, in final rank order.
    const PreviewedList alt = previewed([] { PrintFinaleAlt(1); });
    // Has to stop the test, as the next line reads the first page.
    ASSERT_FALSE(alt.pages.isEmpty());
    const QStringList w = alt.pages[0].words();
    EXPECT_LT(w.indexOf("20,1"), w.indexOf("19,5"));
    EXPECT_TRUE(w.contains("101,6"));
}
