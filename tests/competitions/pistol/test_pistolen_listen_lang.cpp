// Every list of a pistol competition with the widest values the register
// holds: a club of 50 characters and names of 20 + 20. No text crosses the
// printable width or another text, the club prints whole (wrapped where it
// must), the preview carries the list's own title and the overall list
// names itself once.
#include "PageInspector.h"
#include "PistolFixture.h"

#include "competitions/pistol/PistolenGesamt.h"
#include "competitions/pistol/PistolenMannschaftListen.h"
#include "competitions/pistol/PistolenRundenliste.h"
#include "core/datamodule/config.h"

#include <functional>

using namespace pistol;

namespace {

// Decoded from UTF-8 so that the umlauts count as one character each; the length is meant in
// characters, not bytes.
const QString kVerein = QString::fromUtf8("Schützengilde Müllerhausen-Oberföhring e.V. 1887 X");

// Events 1 "SP", 2 "SGKP", 3 "FP", 4 "STD" with one class each, two rounds,
// three participants in every event with results, one team per event.
class PistolenLangeNamen : public PistolDb {
protected:
    void SetUp() override {
        PistolDb::SetUp();
        // Guards the constant above. With a shorter name the tests would still pass but would no
        // longer prove anything about the widest value.
        ASSERT_EQ(kVerein.size(), 50);
        // The tests inspect the preview, so it has to be switched on before a list runs.
        ZelvoConfig->SetVorschau(true);
        conn().execute("update vereine set bezeichnung = :V where verein_id = 1", {{"V", kVerein}});
        bewerb(1);
        const char* const arten[] = {"SP", "SGKP", "FP", "STD"};
        for (int p = 1; p <= 4; ++p) {
            event(1, p, QString::fromLatin1(arten[p - 1]) + " Pokal", QString::fromLatin1(arten[p - 1]));
            klasse(1, p, 1, 101, 60);
            // The team gets only the first 40 characters of the club's name, and the team lists
            // are checked against the same cut.
            team(1, p, 1, 1, kVerein.left(40));
        }
        runde(1, 1);
        runde(1, 2);
        for (int t = 1; t <= 3; ++t) {
            // Surname and first name are exactly 20 characters each; the participant's number is
            // the last character of the surname.
            teilnehmer(1, t, QString::fromUtf8("Müller-Lüdenscheidt%1").arg(t),
                       QString::fromUtf8("Hans-Jürgen-Björnäöü"));
            for (int p = 1; p <= 4; ++p) {
                eintrag(1, p, t, 1);
                for (int u = 1; u <= 2; ++u) {
                    rundeneintrag(1, p, u, t, 1);
                    // The totals differ by participant and by round, from 502 for participant 1 in
                    // round 1 to 505 for participant 3 in round 2, so no two participants tie
                    // within a round.
                    testsupport::insertRow(conn(), "durchgang3",
                                           {{"bewerb_id", 1},
                                            {"pistolenbewerb_id", p},
                                            {"unterbewerb_id", u},
                                            {"teilnehmer_id", t},
                                            {"summe60", 500 + t + u},
                                            {"summe40", 350 + t},
                                            {"summe1", 95},
                                            {"anz_iz", 5 + t}});
                }
            }
        }
        oeffne(1);
    }
    // Names the event and the round. The overall list is asked for with round 0, which is no id of
    // a round here.
    static RundenAuftrag auftrag(int p, int u) {
        RundenAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = p;
        a.unterbewerbId = u;
        return a;
    }
    // The counterpart for the team lists, with round 0 again for the overall one.
    static MannschaftAuftrag mannschaft(int p, int u) {
        MannschaftAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = p;
        a.unterbewerbId = u;
        return a;
    }
};

} // namespace

TEST_F(PistolenLangeNamen, EveryListShowsTheLongestClubAndNameWholeUnderItsOwnTitle) {
    const struct {
        const char* liste;
        const char* titel;
        std::function<void()> print;
        // True unless a row says otherwise. The three team lists set it to false and are searched
        // for the shortened team name instead.
        bool verein = true;  // the list prints the club
    } lists[] = {
        {"SP Runde", "Gesamtauswertung", [] { RundenAuswertung(auftrag(1, 1), Layout::ZF_SP_OSP, "SP"); }},
        {"SGKP Runde", "Gesamtauswertung", [] { RundenAuswertung(auftrag(2, 1), Layout::SGKP, "SGKP"); }},
        {"FP Runde", "Gesamtauswertung", [] { RundenAuswertung(auftrag(3, 1), Layout::FP, "FP"); }},
        {"STD Runde", "Gesamtauswertung", [] { RundenAuswertung(auftrag(4, 1), Layout::STD, "STD"); }},
        {"Gesamt", "Gesamtliste", [] { RundenGesamt(auftrag(1, 0)); }},
        {"Mannschaften der Runde", "Mannschaftsliste", [] { Mannschaftsauswertung(mannschaft(1, 1)); }, false},
        {"Mannschaften gesamt", "Mannschaftsliste", [] { MannschaftGesamt(mannschaft(1, 0)); }, false},
        {"Mannschaftsteilnehmer", "Mannschaftsteilnehmer", [] { Mannschaftsliste(mannschaft(1, 1)); }, false},
    };
    for (const auto& l : lists) {
        // Names the list in each failure message, since all lists share the checks below.
        SCOPED_TRACE(l.liste);
        const PreviewedList shown = previewed(l.print);
        // Stops here if nothing was previewed, because the check for faults would have no text to
        // look at.
        ASSERT_FALSE(shown.pages.isEmpty());
        EXPECT_TRUE(shown.title.startsWith(QString::fromUtf8(l.titel))) << shown.title.toStdString();
        EXPECT_EQ(listFaults(shown), QStringList());
        // The club may be wrapped over several lines, so it is searched word by word in the joined
        // text and not as one string. The 40 characters of the team name end in the middle of
        // "e.V.", which leaves "Schützengilde", "Müllerhausen-Oberföhring" and "e" to be found.
        const QString all = shown.words().join(' ');
        for (const QString& word : (l.verein ? kVerein : kVerein.left(40)).split(' '))
            EXPECT_TRUE(all.contains(word)) << word.toStdString() << " in " << all.toStdString();
    }
}

TEST_F(PistolenLangeNamen, TheOverallListNamesItselfOnce) {
    const PreviewedList shown = previewed([] { RundenGesamt(auftrag(1, 0)); });
    ASSERT_FALSE(shown.pages.isEmpty());
    // Counts the entries that are exactly this text, so a heading printed twice on the first page
    // gives 2 and fails.
    EXPECT_EQ(shown.pages[0].words().count("Gesamtliste Runden"), 1) << shown.pages[0].words().join('|').toStdString();
}
