// Every evaluation that fills a shared work table rewrites only its own
// competition's rows: another competition's rows, which another station may be
// printing from at that moment, stay as they are. A print waits for another
// station's list of the same competition, and one that meets another
// station's change says that the list was not made.
#include "ChampionshipFixture.h"
#include "OtherStation.h"

#include "competitions/championship/BesterTeiler.h"
#include "competitions/championship/MeisterDrucken.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/MeisterMannschaft.h"
#include "competitions/championship/muzzleloader/VorderladerListen.h"
#include "competitions/festival/FestGesamt.h"
#include "competitions/festival/FestMannschaftswertung.h"
#include "competitions/league/RundenListen.h"
#include "competitions/pistol/PistolenGesamt.h"
#include "competitions/pistol/PistolenMannschaftListen.h"
#include "competitions/pistol/PistolenRundenliste.h"
#include "core/datamodule/RowLock.h"
#include "data/Schema.h"
#include "report/PreviewDialog.h"

#include <QTimer>

#include <functional>

namespace {

// Seeds two competitions that are set up alike and leaves the first one open, then gives the tests
// a marker row to plant and count. The first test plants the marker in both competitions, runs an
// evaluation and counts again: zero left in competition 1 and one in competition 2 means that the
// rewrite kept to its own rows. The printing tests use the same data and let a second connection
// hold a lock or a changed row while the overall list is printed.
class ListenBewerbe : public ChampionshipDb {
protected:
    void SetUp() override {
        ChampionshipDb::SetUp();
        // Both competitions get the same class and sub-competition numbers, so a delete or update
        // that filters by those numbers and forgets bewerb_id would also hit competition 2 and
        // show up in the counts.
        for (int b : {1, 2}) {
            bewerb(b, "A", 0, "F", 1, QString("Bewerb %1").arg(b));
            klasse(b, 1, 20);
            conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (:B, 1, 'Eins')",
                           {{"B", b}});
        }
        teilnehmer(1, 1, 1);
        ergebnis(1, 1, 20, 9.0);
        ergebnis(1, 1, 20, 9.0, {}, 1);
        // Without a where clause this reaches both competitions, and it has to follow the inserts
        // above to find their rows.
        conn().execute("update bewerb set mannschaftswertung = 'S'");
        conn().execute("update turnierklassen set teilerwertung = 'T'");
        // The SQL above went past the dataset, so it is read again before it is positioned. Some
        // evaluations below, such as VergleichskampfBerechnen(), are given no competition number
        // and depend on competition 1 being the open one.
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
        dm().OpenBewerb(1);
    }
    // A row of the table for the competition and a participant that has none.
    void zeile(const QString& table, int bewerbId) {
        // 999 is a number no seeded participant has, so an evaluation has no result from which to
        // write such a row itself.
        QVariantMap v{{"BEWERB_ID", bewerbId}, {"TEILNEHMER_ID", 999}, {"MANNSCHAFT_ID", 999},
                      {"UNTERBEWERB_ID", 1}, {"SATZNUMMER", 999}};
        const data::TableInfo& t = conn().schema().table(table);
        // The work tables have different key columns, so the values whose column the table lacks
        // are dropped before the insert. erase() returns the following element, which keeps the
        // iterator valid.
        for (auto it = v.begin(); it != v.end();)
            it = t.column(it.key()) ? std::next(it) : v.erase(it);
        testsupport::insertRow(conn(), table, v);
    }
    // Counts the marker rows that zeile() planted for one competition: 1 directly after planting,
    // 0 once an evaluation has cleared them.
    int zeilen(const QString& table, int bewerbId) {
        const data::TableInfo& t = conn().schema().table(table);
        // One column is enough to recognise the marker, because zeile() puts 999 in each of these
        // three that exists. The order decides for tables that have more than one of them.
        const QString key = t.column("TEILNEHMER_ID") ? "TEILNEHMER_ID" : t.column("SATZNUMMER") ? "SATZNUMMER"
                                                                                                 : "MANNSCHAFT_ID";
        return count(QString("select count(*) from %1 where bewerb_id = :B and %2 = 999").arg(table, key),
                     {{"B", bewerbId}});
    }
};

} // namespace

TEST_F(ListenBewerbe, AnEvaluationRewritesItsCompetitionsRowsAndLeavesTheOthers) {
    league::RundenAuftrag runde;
    runde.bewerbId = 1;
    runde.unterbewerbId = 1;
    pistol::RundenAuftrag pistole;
    pistole.bewerbId = 1;
    pistole.pistolenbewerbId = 1;
    pistole.unterbewerbId = 1;
    pistol::MannschaftAuftrag pistolenTeams;
    pistolenTeams.bewerbId = 1;
    pistolenTeams.pistolenbewerbId = 1;
    pistolenTeams.unterbewerbId = 1;
    // Each entry names the work tables its evaluation fills, and both the planting and the checks
    // go by that list. The order structs are captured by reference and outlive the loop that uses
    // them.
    const struct {
        const char* liste;
        QStringList tabellen;
        std::function<void()> werten;
    } listen[] = {
        {"Gesamtliste", {"GESAMT"}, [] { championship::GesamtBerechnen({1, 1, -1, true, nullptr}); }},
        {"Mannschaftsliste", {"MANNSCHAFTSAUSWERTUNG"}, [] { championship::MannschaftsauswertungBerechnen(-1); }},
        {"Vergleichskampf", {"MANNSCHAFTSVERGLEICHSKAMPF"}, [] { championship::VergleichskampfBerechnen(); }},
        {"Bester Teiler", {"EHRENAUS"}, [] { championship::SchleckerwertungBerechnen(); }},
        {"Vorderlader Gesamtliste", {"GESAMT"}, [] { championship::VorderladerGesamtBerechnen({1, 1, -1, nullptr}); }},
        {"Vorderlader Mannschaften", {"MANNSCHAFTSAUSWERTUNG"},
         [] { championship::VorderladerMannschaftBerechnen({1, 1, -1, nullptr}); }},
        {"Runde", {"GESAMT"}, [&] { league::RundenAuswertungBerechnen(runde); }},
        {"Runden gesamt", {"RNDDATEN"}, [&] { league::RundenGesamtBerechnen(runde); }},
        {"Runden Punkte", {"RUNDENGESAMT", "RNDDATEN"}, [&] { league::RundenGesamtPunkteBerechnen(runde); }},
        {"Runde Mannschaften", {"MANNSCHAFTSAUSWERTUNG"}, [&] { league::MannschaftsauswertungRundeBerechnen(runde); }},
        {"Runden Mannschaften", {"MANNSCHAFTSAUSWERTUNG"}, [&] { league::MannschaftGesamtBerechnen(runde, false); }},
        {"Runden Mannschaftspunkte", {"MANAUSPUNKTE", "MANNSCHAFTSAUSWERTUNG"},
         [&] { league::MannschaftGesamtPunkteBerechnen(runde); }},
        {"Pistole gesamt", {"RNDDATEN"}, [&] { pistol::RundenGesamtBerechnen(pistole); }},
        {"Pistole Runde", {"GESAMT"}, [&] { pistol::RundenlisteBerechnen(pistole, pistol::Layout::STD); }},
        {"Pistole Mannschaft", {"MANNSCHAFTSAUSWERTUNG"}, [&] { pistol::MannschaftRundeBerechnen(pistolenTeams); }},
        {"Pistole Mannschaft gesamt", {"MANNSCHAFTSAUSWERTUNG"},
         [&] { pistol::MannschaftGesamtBerechnen(pistolenTeams); }},
        {"Fest gesamt", {"FESTGESAMT"}, [this] { festgesamt::Berechnen(dm(), 1, 1, {}); }},
        {"Fest Mannschaften", {"FESTMANNSCHAFTAUSWERTUNG", "MANNSCHAFTSAUSWERTUNG"},
         [this] { festmannschaftswertung::Berechnen(dm(), 1, 1, {}); }},
    };
    for (const auto& l : listen) {
        SCOPED_TRACE(l.liste);
        // The markers are planted afresh for each list, before it runs.
        for (const QString& t : l.tabellen)
            for (int b : {1, 2}) zeile(t, b);
        ASSERT_NO_THROW(l.werten());
        for (const QString& t : l.tabellen) {
            EXPECT_EQ(zeilen(t, 1), 0) << t.toStdString() << " keeps a row the list does not write";
            EXPECT_EQ(zeilen(t, 2), 1) << t.toStdString() << " lost another competition's row";
        }
        // Several lists share a table, GESAMT for example. Without emptying it here, competition
        // 2's marker would survive into the next round and be counted as 2 instead of 1.
        for (const QString& t : l.tabellen) conn().execute("delete from " + t);
    }
}

namespace {

// The overall list printed as the print page prints it; the boxes it showed
// and whether its preview came.
struct Gedruckt {
    QStringList boxes;
    bool liste = false;
};
// MeisterDrucken() does not return while its preview is open, so a timer running inside the
// dialog's event loop has to close it. When no preview comes, liste stays false and the message
// texts tell why.
Gedruckt gesamtliste() {
    platform::ScriptedMessages boxes;
    Gedruckt g;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The cast is null for no dialog or a different one, so just the preview is noted and
        // closed.
        if (auto* d = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget())) {
            g.liste = true;
            d->reject();
        }
    });
    // The timer repeats because the moment the preview appears is not known; it ends with this
    // function.
    watch.start(5);
    championship::MeisterDruckAuftrag a;
    a.liste = 0;
    championship::MeisterDrucken(a);
    g.boxes = boxes.texts();
    return g;
}

} // namespace

// Another station prints a list of the competition: ours waits for it with
// the wait box and prints when it is done, or says that the list was not
// made when the user stops waiting; never that a change was not saved.
TEST_F(ListenBewerbe, APrintWaitsForAnotherStationsListOfTheCompetition) {
    for (const bool abwarten : {true, false}) {
        SCOPED_TRACE(abwarten ? "waits" : "stops waiting");
        testsupport::OtherStation other(andereStation());
        // The lock belongs to this transaction and lasts until the other station ends it, so the
        // transaction has to be open first.
        other.connection().startTransaction();
        LockWork(other.connection(), "SPERRE_LISTEN 1", {"erstellt gerade eine Liste des Bewerbs „Bewerb 1“", ""});
        // The commit comes late enough for the wait box to appear first. In the other round
        // nothing is committed during the print, so only the user's refusal can end the wait.
        if (abwarten) other.commitAfter(testsupport::kAfterTheBoxMs);
        testsupport::ScriptedWait wait;
        // The answer to the wait box: go on waiting in the first round, give up in the second.
        wait.goOn = [abwarten](int) { return abwarten; };
        const Gedruckt g = gesamtliste();
        // The other station is finished before the checks, since a failing ASSERT leaves the test
        // at once.
        other.finish();
        // Guards the access to the first text below.
        ASSERT_FALSE(wait.texts.isEmpty());
        EXPECT_TRUE(wait.texts[0].contains("erstellt gerade eine Liste des Bewerbs „Bewerb 1“"))
            << wait.texts[0].toStdString();
        if (abwarten) {
            EXPECT_TRUE(g.liste);
            EXPECT_EQ(g.boxes, QStringList());
        } else {
            EXPECT_FALSE(g.liste);
            // The message repeats in brackets the description the other station stored with its
            // lock.
            EXPECT_EQ(g.boxes, QStringList{"Das Warten auf den anderen Arbeitsplatz wurde abgebrochen (er erstellt "
                                           "gerade eine Liste des Bewerbs „Bewerb 1“). Die Liste wurde nicht "
                                           "erstellt; es wurde nichts geändert."});
        }
    }
}

// A row the list writes that another station holds past the lock time-out
// (a participant it is changing): the list is not made, and the box says so.
TEST_F(ListenBewerbe, APrintMeetingAnotherStationsChangeSaysTheListWasNotMade) {
    testsupport::OtherStation other(andereStation());
    // The update stays uncommitted, so the row remains locked while our list tries to write it.
    other.takeAndHold({"update teilnehmer set scheibe_von = 9 where bewerb_id = 1 and teilnehmer_id = 1"});
    // Closing and opening again makes the print run on a connection opened with the short
    // time-out, which keeps the test from waiting long for the held row.
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    conn().close();
    conn().open();
    const Gedruckt g = gesamtliste();
    other.finish();
    EXPECT_FALSE(g.liste);
    // Exactly one box is expected. Unlike the list lock above, a held row is not waited for with a
    // question; the user is asked to print again.
    EXPECT_EQ(g.boxes, QStringList{"Die Daten dieser Liste werden gerade an einer anderen Station geändert; die "
                                   "Liste wurde nicht erstellt. Bitte drucken Sie sie gleich noch einmal."});
}
