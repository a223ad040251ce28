/*
 * Runs the round lists of a pistol event from stored results through ranking to printed page and
 * CSV copy, and also checks the team forms and the band heights. A test stores rows, calls
 * berechne, which ranks them into the table gesamt, then reads them back through liste (the
 * layout's own statement) or gesamt (one column of one participant). That table is shared and
 * refilled by each successful calculation, so a check speaks of the last run, and changed data
 * needs a new berechne. The later fixtures put printing, export folders and hand-written team rows
 * on top of the same seeded event.
 */
#include "PistolFixture.h"

#include "PageInspector.h"
#include "competitions/pistol/PistolenListen.h"
#include "competitions/pistol/PistolenMannschaftListen.h"
#include "competitions/pistol/PistolenRundenliste.h"
#include "core/datamodule/config.h"
#include "data/Dataset.h"
#include "report/PreviewDialog.h"

#include "platform/Folders.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pistol;

namespace {

// Event 1 with classes 1 (30 shots) and 2 (60 shots), round 1.
class RoundList : public PistolDb {
protected:
    void SetUp() override {
        PistolDb::SetUp();
        bewerb(1);
        event(1, 1, "Pokal", "SGKP");
        klasse(1, 1, 1, 101, 30);
        klasse(1, 1, 2, 102, 60);
        runde(1, 1);
        oeffne(1);
    }
    // A participant in class k with a stored result of the given columns.
    void ergebnis(int t, int k, const QVariantMap& werte, const QString& zuname = "Huber",
                  const QString& vorname = "Anna") {
        teilnehmer(1, t, zuname, vorname);
        // With k = 0 the result is stored without an event entry, a state the test of empty
        // results needs.
        if (k > 0) eintrag(1, 1, t, k);
        QVariantMap v{
            {"bewerb_id", 1}, {"pistolenbewerb_id", 1}, {"unterbewerb_id", 1}, {"teilnehmer_id", t}};
        // The given columns are laid over the four key columns, so a test names just the scores it
        // cares about; a column left out is not part of the insert.
        for (auto it = werte.begin(); it != werte.end(); ++it)
            v[it.key()] = it.value();
        testsupport::insertRow(conn(), "durchgang3", v);
    }
    // The defaults ask for the whole list. art 2 together with a class number gives the list of
    // that class alone, as the end of the test of empty results shows.
    void berechne(Layout layout, int art = 1, int klasse = -1) {
        RundenAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = 1;
        a.unterbewerbId = 1;
        a.art = art;
        a.klasse = klasse;
        RundenlisteBerechnen(a, layout);
    }
    // Participant ids of the listed rows in list order.
    QList<int> liste(Layout layout) {
        // The order checked is the one the layout's statement yields, as nothing is sorted here.
        // Pass the layout that berechne was called with, otherwise ranks and order come from
        // different rules.
        auto q = data::Dataset::query(conn(), RundenlisteSQL(layout), {{"BEWERB_ID", 1}});
        q->Open();
        QList<int> ids;
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName("TEILNEHMER_ID").AsInteger();
        return ids;
    }
    // A column name cannot be a bound parameter, so it is joined into the text and must be a
    // literal from a test; the participant is bound. A null column comes back as a null QVariant,
    // which the rank checks rely on.
    QVariant gesamt(int t, const QString& column) {
        return conn().selectValue("select " + column + " from gesamt where teilnehmer_id = :T", {{"T", t}});
    }
};

} // namespace

TEST_F(RoundList, TheLayoutsBreakTiesByInnerTensThenSeriesFromTheLast) {
    // 1 and 2: equal totals, 2 has more inner tens. 3 (X) and 4 (Y): equal
    // but in series 6: FP goes by SUMME6, SGKP by half B before A.
    ergebnis(1, 2, {{"summe60", 560}, {"anz_iz", 3}});
    ergebnis(2, 2, {{"summe60", 560}, {"anz_iz", 5}});
    ergebnis(3, 2, {{"summe60", 570}, {"summe6", 93}, {"summe6a", 45}, {"summe6b", 48}});
    ergebnis(4, 2, {{"summe60", 570}, {"summe6", 96}, {"summe6a", 49}, {"summe6b", 47}});
    // FP compares SUMME6, so 4 with 96 leads 3 with 93. Both stand before 1 and 2 because 570
    // beats 560, and 2 passes 1 with five inner tens to three.
    berechne(Layout::FP);
    EXPECT_EQ(liste(Layout::FP), (QList<int>{4, 3, 2, 1}));
    // SGKP looks at half B first: 48 puts 3 ahead of 4 with 47, although 4 is better in SUMME6 and
    // in half A (49 to 45).
    berechne(Layout::SGKP);
    EXPECT_EQ(liste(Layout::SGKP), (QList<int>{3, 4, 2, 1}));
    // These ranks are those of the SGKP run, which replaced the rows of the FP run; after FP
    // participant 3 was second.
    EXPECT_EQ(gesamt(3, "rang").toInt(), 1);
    EXPECT_EQ(gesamt(1, "rang").toInt(), 4);
}

TEST_F(RoundList, RingCountsThenNamesDecideAndRanksRestartPerClass) {
    ergebnis(1, 1, {{"summe60", 280}, {"anz10", 5}}, "Zorn");
    ergebnis(2, 1, {{"summe60", 280}, {"anz10", 6}}, "Zorn");
    ergebnis(3, 1, {{"summe60", 280}, {"anz10", 5}}, "Adler");
    ergebnis(4, 2, {{"summe60", 500}});
    ergebnis(5, 2, {{"summe60", 500}}); // equal in every key: by participant id
    berechne(Layout::STD);
    // Six tens put 2 first in class 1. 3 and 1 are level at five, so the surname decides, Adler
    // before Zorn. The 500 rings of 4 and 5 do not lift them above the 280 of class 1, as the
    // class comes before the total.
    EXPECT_EQ(liste(Layout::STD), (QList<int>{2, 3, 1, 4, 5}));
    EXPECT_EQ(gesamt(2, "rang").toInt(), 1);
    EXPECT_EQ(gesamt(1, "rang").toInt(), 3);
    EXPECT_EQ(gesamt(4, "rang").toInt(), 1);
    // Rows equal in every key do not share a rank: the second one gets 2, not another 1.
    EXPECT_EQ(gesamt(5, "rang").toInt(), 2);
    // Class 2 is stored as 2147483645, the largest 32-bit integer less the class number.
    EXPECT_EQ(gesamt(4, "turnierklassen_id").toLongLong(), 2147483647LL - 2);

    // Class 2 sorted first: its rows lead.
    conn().execute("update pistolenklassen set sortierung = 1 where pistolenklassen_id = 1");
    // The list is calculated anew after the update. Its first id goes from 2 to 4, and 4 still
    // precedes 5 by the lower id.
    berechne(Layout::STD);
    EXPECT_EQ(liste(Layout::STD).first(), 4);
}

// F adds rings: 290 + 5 = 295, while 290 + 15 stops at 300, the most that 30 shots can give. G
// adds a percentage of the total: 5% of 280 is 14, and 3% of 283 is 8.49, giving 291.49, stored as
// 291.5. N adds a percentage of the rings missing to 300: 10% of 20 is 2, so 282.
TEST_F(RoundList, TheHandicapAppliesWhateverTheSwitchesAndTheAverageIsFromTheRawTotal) {
    const struct {
        const char* art;
        int zuschlag;
        double roh, summe;
    } cases[] = {{"F", 5, 290, 295.0}, {"F", 15, 290, 300.0}, {"G", 5, 280, 294.0},
                 {"G", 3, 283, 291.5}, {"N", 10, 280, 282.0}, {"F", 0, 290, 290.0}};
    int t = 0;
    for (const auto& c : cases) {
        // zuschlag_einzelwertung stays 'F' in every case, and the handicap is expected all the
        // same. The update needs no where clause because the fixture has one competition.
        conn().execute("update bewerb set zuschlag_art = :A, zuschlag_einzelwertung = 'F'", {{"A", c.art}});
        // Each case takes a new participant number, since the participants and entries of the
        // earlier cases stay in the database.
        ergebnis(++t, 1, {{"summe60", c.roh}});
        conn().execute("update teilnehmer set zuschlag = :Z where teilnehmer_id = :T",
                       {{"Z", c.zuschlag}, {"T", t}});
        berechne(Layout::FP);
        EXPECT_DOUBLE_EQ(gesamt(t, "summe60").toDouble(), c.summe) << c.art << c.zuschlag;
        // The divisor is the 30 shots of class 1 and the dividend the total before the handicap:
        // 290 / 30, not 295 / 30, in the first case.
        EXPECT_DOUBLE_EQ(gesamt(t, "schnitt").toDouble(), c.roh / 30) << c.art << c.zuschlag;
        // Without this the results of earlier cases would be ranked again under the next handicap
        // kind.
        conn().execute("delete from durchgang3");
    }
}

// Covers rows that are calculated but not ranked. They remain in gesamt with a null rank and are
// left out of the list, so the table has four rows and the list two.
TEST_F(RoundList, EmptyResultsAndUnknownClubsAndPoints) {
    ergebnis(1, 1, {{"summe60", 0}});
    ergebnis(2, 0, {{"summe60", 280}}); // no entry: 0 shots, total 0
    // 77 is given where the other participants use the default. He must still be listed and
    // ranked, with an empty club text instead of dropping out of the list.
    teilnehmer(1, 3, "Ohne", "Verein", 77);
    eintrag(1, 1, 3, 1);
    testsupport::insertRow(conn(), "durchgang3",
                           {{"bewerb_id", 1},
                            {"pistolenbewerb_id", 1},
                            {"unterbewerb_id", 1},
                            {"teilnehmer_id", 3},
                            {"summe60", 250}});
    ergebnis(4, 1, {{"summe60", 240}});
    conn().execute("update bewerb set punktewertung = 'J'");
    // Points exist for rank 1 alone. Participant 3 with 250 is first and gets 10; 4 with 240 is
    // second, finds no row and gets 0 rather than null.
    conn().execute("insert into punkte (bewerb_id, typ, rang, punkte) values (1, 'E', 1, 10)");
    berechne(Layout::ZF_SP_OSP);
    EXPECT_EQ(count("select count(*) from gesamt"), 4);
    EXPECT_TRUE(gesamt(1, "rang").isNull());
    EXPECT_TRUE(gesamt(2, "rang").isNull());
    EXPECT_EQ(gesamt(2, "summe60").toDouble(), 0);
    EXPECT_EQ(liste(Layout::ZF_SP_OSP), (QList<int>{3, 4}));
    EXPECT_EQ(gesamt(3, "verein").toString(), "");
    EXPECT_EQ(gesamt(3, "punkte").toInt(), 10);
    EXPECT_EQ(gesamt(4, "punkte").toInt(), 0);
    // The row in punkte stays, so the 0 expected next comes from the switch and not from missing
    // points.
    conn().execute("update bewerb set punktewertung = 'N'");
    berechne(Layout::ZF_SP_OSP);
    EXPECT_EQ(gesamt(3, "punkte").toInt(), 0);

    // The class list numbers from 1.
    berechne(Layout::ZF_SP_OSP, 2, 1);
    // The three are 1, 3 and 4. Participant 1 counts although his total is 0, and 2 is missing
    // because he has no entry and so no class.
    EXPECT_EQ(count("select count(*) from gesamt"), 3);
    EXPECT_EQ(gesamt(3, "rang").toInt(), 1);
}

// The calculation empties gesamt before it fills it, and both must be one transaction. Otherwise a
// failed insert would leave the users with an empty list.
TEST_F(RoundList, AFailureAfterEmptyingKeepsThePreviousList) {
    ergebnis(1, 1, {{"summe60", 280}});
    berechne(Layout::FP);
    // The second result makes the outcomes distinguishable: a run that went through would leave
    // two rows, an emptied table none, and the rolled back one keeps the single row of the first
    // run.
    ergebnis(2, 1, {{"summe60", 270}});
    // The trigger refuses inserts but not deletes, so the failure comes after the table has been
    // emptied.
    conn().execute("create exception e_gesamt_test 'gesperrt'");
    conn().execute(
        "create trigger t_gesamt_test for gesamt before insert as begin exception e_gesamt_test; end");
    EXPECT_ANY_THROW(berechne(Layout::FP));
    EXPECT_EQ(count("select count(*) from gesamt"), 1);
    EXPECT_EQ(gesamt(1, "rang").toInt(), 1);
    // The failed run has to end its transaction itself, or the next write on this connection would
    // join it.
    EXPECT_FALSE(conn().inTransaction());
}

// The index is the position in this code list, and LayoutVon takes that index, so reordering the
// codes would change layouts. The match is exact and case-sensitive: "fp" and an empty code give
// -1.
TEST(PistolDisciplines, ExactCodesGiveTheirIndexAndLayout) {
    const QStringList codes{"SGKP", "FP", "SP", "ZF", "OSP", "STD"};
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_EQ(GetBewerbIndex(codes[i]), i);
    EXPECT_EQ(GetBewerbIndex("fp"), -1);
    EXPECT_EQ(GetBewerbIndex(""), -1);
    EXPECT_EQ(LayoutVon(0), Layout::SGKP);
    EXPECT_EQ(LayoutVon(1), Layout::FP);
    EXPECT_EQ(LayoutVon(4), Layout::ZF_SP_OSP);
    EXPECT_EQ(LayoutVon(5), Layout::STD);
}

namespace {

// Adds what printing needs: an export folder, a shared data folder and the closing of the preview.
// Tests that look for a CSV file call exportOrdner before they print.
class RoundListForm : public RoundList {
protected:
    // The export folder and the shared data folder of this test.
    QString exportOrdner() {
        const QString folder = dir.filePath("export");
        QDir().mkpath(folder);
        ZelvoConfig->SetDatebExportPfad(folder);
        // This setting lies outside the test object and would outlive it, which is why TearDown
        // clears it; appData's folder is deleted together with the fixture.
        platform::setCommonAppDataDirForTesting(appData.path());
        return folder;
    }
    void TearDown() override {
        platform::setCommonAppDataDirForTesting({});
        RoundList::TearDown();
    }
    void drucke(int listArt) {
        // Registered before the call, because the preview is modal and would hold the test inside
        // RundenAuswertung until something closes it.
        testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* p) { p->reject(); });
        RundenAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = 1;
        a.unterbewerbId = 1;
        a.art = listArt;
        // The class is passed for both kinds of list; listArt decides which list is made and so
        // which name the CSV copy gets.
        a.klasse = 1;
        RundenAuswertung(a, Layout::FP, "FP");
    }
    QTemporaryDir appData;
};

} // namespace

// The roster's file holds the teams, one line each in the printed order
// (class name, team name), however many members a team has in the round.
TEST_F(RoundListForm, TheRosterFileHasOneLinePerTeam) {
    const QString folder = exportOrdner();
    for (int t = 1; t <= 4; ++t) {
        teilnehmer(1, t, QString("Name%1").arg(t), "Anna");
        eintrag(1, 1, t, t <= 3 ? 1 : 2);
    }
    this->PistolDb::team(1, 1, 1, 1, "Zell");
    this->PistolDb::team(1, 1, 2, 1, "Au");
    this->PistolDb::team(1, 1, 3, 2, "Berg");
    // Team 1 gets three members, team 2 none and team 3 one. A file written per member would
    // repeat Zell three times and lose Au, so this spread tells the two apart.
    for (int t : {1, 2, 3}) rundeneintrag(1, 1, 1, t, 1);
    rundeneintrag(1, 1, 1, 4, 3);
    testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* p) { p->reject(); });
    MannschaftAuftrag a;
    a.bewerbId = 1;
    a.pistolenbewerbId = 1;
    a.unterbewerbId = 1;
    Mannschaftsliste(a);
    QFile f(folder + "/PISTOLEN_MANNSCHAFTSLISTE.CSV");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    // One header line and three teams. This is an ASSERT because the lines are indexed below.
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    const QStringList head = lines[0].split(';');
    // The column is looked up by its heading, quoted or not, so the check does not depend on where
    // it stands in the file.
    const int name = head.indexOf(QRegularExpression("\"?BEZEICHNUNG\"?"));
    ASSERT_GE(name, 0) << lines[0].toStdString();
    QStringList teams;
    for (int i = 1; i < lines.size(); ++i) teams << lines[i].split(';').value(name).remove('"');
    const QString klasse1 = conn().selectValue("select k.bezeichnung from pistolenklassen pk join klassen k on "
                                               "k.klassen_id = pk.klassen_id where pk.pistolenklassen_id = 1").toString();
    const QString klasse2 = conn().selectValue("select k.bezeichnung from pistolenklassen pk join klassen k on "
                                               "k.klassen_id = pk.klassen_id where pk.pistolenklassen_id = 2").toString();
    // The class names come from the database, so the expected order is worked out from them.
    // Within class 1 Au precedes Zell, against the order of their numbers.
    const QStringList want = klasse1 <= klasse2 ? QStringList{"Au", "Zell", "Berg"} : QStringList{"Berg", "Au", "Zell"};
    EXPECT_EQ(teams, want);
}

TEST_F(RoundListForm, HeadsByDisciplineAndTheRoundLabel) {
    ergebnis(1, 1,
             {{"summe60", 280},
              {"summe1", 95},
              {"summe2", 0},
              {"summe4a", 40},
              {"summe4b", 45},
              {"summe5a", 44},
              {"summe5b", 43},
              {"summe6a", 42},
              {"summe6b", 41}});
    // ZF, SP and OSP share one layout but print different headings, so the layout alone cannot
    // choose them and SetzeKoepfe takes the code as well.
    const struct {
        Layout layout;
        const char* art;
        QStringList heads;
    } cases[] = {{Layout::ZF_SP_OSP, "ZF", {"Präz.", "SF", "1", "2", "3"}},
                 {Layout::ZF_SP_OSP, "SP", {"Präz.", "SF"}},
                 {Layout::ZF_SP_OSP, "OSP", {"EG", "8\"", "6\"", "4\""}},
                 {Layout::STD, "STD", {"150\"", "20\"", "10\""}},
                 {Layout::SGKP, "SGKP", {"150 Sekunden", "20 Sekunden", "EG", "255"}}};
    for (const auto& c : cases) {
        InspectedPage page;
        TfrmReportPistolenRunde form(c.layout);
        form.Setup(dm().TBewerb);
        RundenAuftrag a;
        a.bewerbId = 1;
        a.pistolenbewerbId = 1;
        a.unterbewerbId = 1;
        // The form opens its rows in the callback handed to the calculation, not after the
        // calculation has returned.
        RundenlisteBerechnen(a, c.layout, [&] { form.Open(1); });
        // Label and headings must be set before prepare, which lays out the page that is
        // inspected.
        form.RLLabelRUNDE->setText(RundenText(1, 1));
        form.SetzeKoepfe(c.art);
        page = inspectPage(form.RLReport.prepare(), 0);
        for (const QString& h : c.heads)
            EXPECT_TRUE(page.contains(h)) << c.art << " " << h.toStdString();
        EXPECT_TRUE(page.contains("Runde 1 01.03.2024 - 02.03.2024"));
        if (c.layout != Layout::SGKP) {
            EXPECT_TRUE(page.contains("95")) << "series 1";
        }
        // contains compares whole printed texts: the page does show 280 and 40, yet a lone "0"
        // must not be found. It would come from summe2, stored as 0.
        EXPECT_FALSE(page.contains("0")) << c.art << ": a series of 0 prints nothing";
    }
}

TEST_F(RoundListForm, TheCsvCopyIsNamedByTheListAndTheLogByTheCaption) {
    ergebnis(1, 1, {{"summe60", 280}});
    ZelvoConfig->SetVorschau(true);
    const QString folder = exportOrdner();
    drucke(1);
    EXPECT_TRUE(QFile::exists(folder + "/PISTOLEN_TEILAUSWERTUNG.CSV"));
    drucke(2);
    EXPECT_TRUE(QFile::exists(folder + "/PISTOLEN_TEILAUSWERUNG_KLASSE.CSV"));
    // The log carries the caption of the list, not the file name. Both prints have been logged by
    // now, and the row fetched is just one of them.
    EXPECT_EQ(conn().selectValue("select first 1 titel from report_log").toString(), "Gesamtauswertung");
    // With the export folder gone, printing must still run to its end, merely without leaving a
    // copy.
    QDir(folder).removeRecursively();
    drucke(1);
    EXPECT_FALSE(QFile::exists(folder + "/PISTOLEN_TEILAUSWERTUNG.CSV"));
}

namespace {

// Team rows written straight into the work table, as the team lists leave them.
class TeamForms : public RoundList {
protected:
    // Rank and total both follow m (team 1 has 999, team 2 has 998), so the rows are consistent
    // without a calculation. nurMitglied fills a single name and leaves the places before it null.
    // This method hides PistolDb::team, so calls to that one must be qualified.
    void team(int m, int mitglieder, int nurMitglied = 0) {
        QVariantMap v{{"bewerb_id", 1},
                      {"mannschaft_id", m},
                      {"bezeichnung", QString("Team %1").arg(m)},
                      {"turnierklassen_id", 1},
                      {"klassen_name", "Herren"},
                      {"rang", m},
                      {"gesamt", 1000 - m},
                      {"punkte", 5}};
        for (int i = 1; i <= mitglieder; ++i) {
            v[QString("t%1").arg(i)] = QString("Mitglied %1").arg(i);
            v[QString("ges%1").arg(i)] = 280;
        }
        if (nurMitglied) v[QString("t%1").arg(nurMitglied)] = "Allein";
        testsupport::insertRow(conn(), "mannschaftsauswertung", v);
    }
    // Opens one team alone, so the height left on the detail band after prepare belongs to team m.
    double hoehe(int m) {
        TfrmReportPistolenMannschaft form;
        form.Setup(dm().TBewerb, true);
        form.Open("select * from mannschaftsauswertung where mannschaft_id = :M", {{"M", m}});
        form.RLReport.prepare();
        return form.RLBandDETAIL->height();
    }
};

} // namespace

TEST_F(TeamForms, TheTeamBandFollowsTheLastFilledMember) {
    team(1, 5);
    // Only T4 is filled. Counting names would give one member, but the last filled place gives
    // four, and four need the same height as the five of team 1.
    team(2, 0, 4);
    team(3, 12);
    EXPECT_EQ(hoehe(1), 72);
    EXPECT_EQ(hoehe(2), 72) << "only T4 filled counts as four";
    EXPECT_EQ(hoehe(3), 115);
}

TEST_F(TeamForms, PointsOnlyWithPointsScoring) {
    team(1, 3);
    for (const char* p : {"N", "J"}) {
        conn().execute("update bewerb set punktewertung = :P", {{"P", p}});
        // The update went past the open dataset, and the form takes its switch from that dataset,
        // so it has to be reread first.
        dm().TBewerb.Refresh();
        TfrmReportPistolenMannschaft form;
        form.Setup(dm().TBewerb, true);
        form.Open("select * from mannschaftsauswertung", {});
        const InspectedPage page = inspectPage(form.RLReport.prepare(), 0);
        EXPECT_EQ(page.contains("Punkte"), QString(p) == "J") << p;
    }
}

// Both events have a team number 1, so a roster that joined by team number without the event would
// mix Team A and Team B.
TEST_F(TeamForms, TheRosterListsEachTeamOfTheEventOnce) {
    event(1, 2, "Pokal FP", "FP");
    klasse(1, 2, 1, 101, 60);
    for (int t : {1, 2}) {
        teilnehmer(1, t, t == 1 ? "Maier" : "Berger", "Anna");
        eintrag(1, 1, t, 1);
    }
    this->PistolDb::team(1, 1, 1, 1, "Team A");
    this->PistolDb::team(1, 2, 1, 1, "Team B");
    rundeneintrag(1, 1, 1, 1, 1);
    rundeneintrag(1, 1, 1, 2, 1);
    for (int p : {1, 2}) {
        TfrmReportPistolenMannschaftsListe form;
        form.Setup(dm().TBewerb, "Runde 1");
        form.Open(1, p, 1);
        const InspectedPage page = inspectPage(form.RLReport.prepare(), 0);
        const QString own = p == 1 ? "Team A" : "Team B";
        // Team A has two members in the round and must still be named once; Team B has none and
        // must be printed all the same.
        EXPECT_EQ(page.words().count(own), 1) << p;
        EXPECT_FALSE(page.contains(p == 1 ? "Team B" : "Team A"));
        EXPECT_EQ(page.contains("Berger"), p == 1);
    }
    EXPECT_EQ(count("select count(*) from mannschaftsauswertung"), 0) << "no work table";
}

// Each started block of six rounds adds 24: 54 rounds are nine blocks, 216, and 55 start the
// tenth, 240. The team band is 12 higher throughout, so 55 rounds give 252. The heights are static
// functions and need no database.
TEST(PistolBands, OverallListsGrowPerStartedSixRounds) {
    const std::pair<int, double> einzel[] = {{6, 24}, {7, 48}, {54, 216}, {55, 240}, {60, 240}};
    for (const auto& [runden, h] : einzel)
        EXPECT_EQ(TfrmReportRundenPistolenGesamt::BandHoehe(runden), h) << runden;
    const std::pair<int, double> team[] = {{6, 36}, {7, 60}, {55, 252}};
    for (const auto& [runden, h] : team)
        EXPECT_EQ(TfrmReportPistolenMannschaftGesamt::BandHoehe(runden), h) << runden;
}
