// Every list of a league with the widest values the register holds: a club
// of 50 characters and names of 20 + 20. No text crosses the printable width
// or another text, the club prints whole (wrapped where it must), and the
// preview carries the list's own title.
#include "PageInspector.h"
#include "SchussblattHilfen.h"
#include "StandingsFixture.h"

#include "competitions/league/ReportRunden.h"
#include "competitions/league/RundenListen.h"
#include "core/datamodule/config.h"
#include "core/printing/printhelper.h"

#include <QRegularExpression>

#include <functional>

using namespace league;

namespace {

// Decoded from UTF-8 so each umlaut counts as one character. The closing X fills the name up to
// exactly 50, which SetUp asserts before anything is stored.
const QString kVerein = QString::fromUtf8("Schützengilde Müllerhausen-Oberföhring e.V. 1887 X");

class LangeNamen : public StandingsDb {
protected:
    void SetUp() override {
        StandingsDb::SetUp();
        ASSERT_EQ(kVerein.size(), 50);
        ZelvoConfig->SetVorschau(true);
        conn().execute("update vereine set bezeichnung = :V where verein_id = 1", {{"V", kVerein}});
        bewerb(6, {{"PUNKTEWERTUNG", "J"}, {"MANNSCHAFTSWERTUNG", "S"}, {"MANN_ANZAHL_GEWERTET", 2}});
        klasse(1);
        runde(1);
        runde(2);
        for (int rang = 1; rang <= 3; ++rang) {
            // Ranks 1 to 3 earn 3, 2 and 1 points, here for single participants (E) and below for
            // teams (M), so the lists by points have values to print.
            row("PUNKTE", {{"BEWERB_ID", 1}, {"TYP", "E"}, {"RANG", rang}, {"PUNKTE", 4 - rang}});
            row("PUNKTE", {{"BEWERB_ID", 1}, {"TYP", "M"}, {"RANG", rang}, {"PUNKTE", 4 - rang}});
        }
        // The first 39 characters plus one digit give a 40-character team name that still differs
        // from team to team.
        for (int m = 1; m <= 2; ++m)
            row("MANNSCHAFT", {{"BEWERB_ID", 1},
                               {"MANNSCHAFT_ID", m},
                               {"BEZEICHNUNG", kVerein.left(39) + QString::number(m)},
                               {"TURNIERKLASSEN_ID", 1}});
        for (int t = 1; t <= 4; ++t) {
            // Nineteen characters plus the digit make a surname of 20; the first name below also
            // has 20.
            teilnehmer(t, 1, QString::fromUtf8("Müller-Lüdenscheidt%1").arg(t),
                       QString::fromUtf8("Hans-Jürgen-Björnäöü"));
            for (int u = 1; u <= 2; ++u) {
                // Integer division pairs the participants: 1 and 2 go to team 1, 3 and 4 to team
                // 2, in both rounds.
                row("RNDMTEI", {{"BEWERB_ID", 1},
                                {"UNTERBEWERB_ID", u},
                                {"TEILNEHMER_ID", t},
                                {"MANNSCHAFT_ID", (t + 1) / 2}});
                // The total differs for each participant within a round, from 382 (t = 1, u = 1)
                // to 386 (t = 4, u = 2).
                ergebnis(u, t, 380 + t + u,
                         {{"SUMME1", 95}, {"SUMME2", 95}, {"SUMME3", 95}, {"SUMME4", 95}, {"ANZ_IZ", 10 + t},
                          {"SCHLECKER", 20.0 + t}});
            }
        }
        schussblatt::ehrenbewerb(conn(), 1, 1, "Königsscheibe");
        schussblatt::ehrenschuesse(conn(), 1, {35.2, 48.1});
        aktuell();
    }
    // Round 0 stands for the whole league: the sub-competition id stays 0 and the round text
    // empty.
    RundenAuftrag auftrag(int runde = 0) {
        RundenAuftrag a;
        a.bewerbId = 1;
        a.unterbewerbId = runde;
        a.runde = runde ? QString("Runde %1").arg(runde) : QString();
        a.csv = "LISTE.CSV";
        return a;
    }
};

// Where two bold heads stand side by side, a blank's width lies between them.
double gapBetween(const InspectedPage& page, const QString& left, const QString& right) {
    const DrawnText* a = page.find(left);
    const DrawnText* b = page.find(right);
    // A missing head gives -1, which is below the gap the test demands, so it fails there instead
    // of dereferencing null.
    if (!a || !b) return -1;
    return b->baseline.x() - (a->baseline.x() + a->width);
}

} // namespace

TEST_F(LangeNamen, EveryListShowsTheLongestClubAndNameWholeUnderItsOwnTitle) {
    // One row per list. Rows that leave out the last fields print over all rounds (0) and are
    // expected to show the club.
    const struct {
        const char* liste;
        const char* titel;
        std::function<void(const RundenAuftrag&)> print;
        int runde = 0;
        bool verein = true;  // the list prints the club
    } lists[] = {
        {"Runde", "Gesamtauswertung", RundenAuswertung, 1},
        {"Gesamt", "Gesamtliste", RundenGesamt},
        {"Gesamt nach Punkten", "Gesamtliste", RundenGesamtPunkte},
        {"Mannschaften der Runde", "Mannschaftsliste", Mannschaftsauswertung, 1, false},
        {"Mannschaften gesamt", "Mannschaftsliste", MannschaftGesamt, 0, false},
        {"Mannschaften nach Punkten", "Mannschaftsliste", MannschaftGesamtPunkte, 0, false},
        {"Bester Teiler", "Bester Teiler", Schleckerwertung},
        {"Ehrenscheibe", "Königsscheibe",
         [](const RundenAuftrag&) { EhrenscheibenAuswertung(1, 1); }},
        {"Mannschaftsteilnehmer", "Mannschaftsteilnehmer Runde 1",
         [](const RundenAuftrag&) {
             // This list is a form driven by hand, so the order passed to the lambda is unused.
             // The expected title ends with the round text given to Setup.
             TfrmReportRundenMannschaftsListe form;
             form.Setup(DM1->TBewerb, 1, "Runde 1");
             form.Open();
             form.Run(true);
         },
         1, false},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.liste);
        const RundenAuftrag a = auftrag(l.runde);
        // Printing has to happen inside the callback, as the pages checked below are those
        // previewed hands back.
        const PreviewedList shown = previewed([&] { l.print(a); });
        ASSERT_FALSE(shown.pages.isEmpty());
        EXPECT_EQ(shown.title, QString::fromUtf8(l.titel));
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the faults themselves.
        EXPECT_EQ(listFaults(shown), QStringList());
        // The pieces of the name are searched one by one, so a wrap passes but a cut word fails.
        // Team lists are searched for the 39 characters their team names share with the club.
        const QString all = shown.words().join(' ');
        // A wrapped line may end at a hyphen.
        for (const QString& word : (l.verein ? kVerein : kVerein.left(39)).split(QRegularExpression("[ -]")))
            EXPECT_TRUE(all.contains(word)) << word.toStdString() << " in " << all.toStdString();
    }
}

TEST_F(LangeNamen, TheTeamListOfARoundKeepsItsBoldHeadsApart) {
    const RundenAuftrag a = auftrag(1);
    const PreviewedList shown = previewed([&] { Mannschaftsauswertung(a); });
    ASSERT_FALSE(shown.pages.isEmpty());
    // The gap runs from the right edge of one head to the start of the next. Heads that touch give
    // 0 and overlapping ones a negative value.
    EXPECT_GE(gapBetween(shown.pages[0], "Gesamt", "IZ"), 3);
    EXPECT_GE(gapBetween(shown.pages[0], "IZ", "Punkte"), 3);
}
