/*
 * Runs the team ranking and the home-against-guest match sheet of a championship on a test
 * database and checks what they leave in work tables, CSV files, report log and printed bands. The
 * TeamDb helpers insert the competition, classes, teams and members; bewerb() must run before a
 * calculation, as it makes its row the current record of TBewerb and the calculations are not told
 * a competition. Afterwards team() and order() read the ranking back. TeamGolden compares whole
 * tables and exports with stored files instead, and repeats runs over altered tables, whose
 * earlier content must not show in the result.
 */
#include "CoreFixture.h"
#include "ExpectedRows.h"

#include "competitions/championship/MeisterMannschaft.h"
#include "core/datamodule/config.h"
#include "data/Query.h"
#include "platform/Folders.h"
#include "report/PreviewDialog.h"

#include <QDir>
#include <QFile>
#include <QLocale>

using namespace championship;

namespace {

class TeamDb : public ListDb {
protected:
    void SetUp() override {
        ListDb::SetUp();
        // With the preview on, printing opens a modal dialog; a test that prints must arrange for
        // its closing beforehand.
        ZelvoConfig->SetVorschau(true);
    }
    // Leaves mannschaftsauswertung alone, so the rows of the case before are still there and the
    // next calculation has to replace them.
    void reset() {
        for (const char* t : {"teilnehmer", "durchgang", "schuetzen", "turnierklassen", "mannschaft", "bewerb"})
            conn().execute(QString("delete from %1").arg(t));
    }
    void bewerb(int einteilung, int gewertet = 3, const QString& wertungsart = "A", const QString& einzel = "F",
                const QString& mannschaft = "F") {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                       "mannschaftswertung, mann_anzahl_gewertet, wertungsart, zuschlag_einzelwertung, "
                       "zuschlag_mannschaftswertung) values (1, 'Gaumeisterschaft', 1, 'F', :E, 'N', 'S', :G, :W, "
                       ":ZE, :ZM)",
                       {{"E", einteilung}, {"G", gewertet}, {"W", wertungsart}, {"ZE", einzel}, {"ZM", mannschaft}});
        // The row went in past the dataset, so TBewerb has to be read again before Locate can find
        // it. A failed ASSERT here leaves this helper, not the test that called it.
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    }
    void klasse(int id, int schuss = 60, int sortierung = 1, const QString& zehntel = "F",
                const QString& zuschlagArt = "N") {
        conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                       "disziplin, schuss_pro_scheibe, zehntel, sortierung, zuschlag_art) values (1, :ID, :S, 'F', 7, "
                       "'LG', 1, :Z, :SORT, :ZA)",
                       {{"ID", id}, {"S", schuss}, {"Z", zehntel}, {"SORT", sortierung}, {"ZA", zuschlagArt}});
    }
    void mannschaft(int id, int klasse, const QString& name, const QString& heimGast = "H") {
        conn().execute("insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id, heim_gast) "
                       "values (1, :ID, :N, :K, :HG)",
                       {{"ID", id}, {"N", name}, {"K", klasse}, {"HG", heimGast}});
    }
    // Inserts three rows under one id: person, participant and result. The sums are stored as
    // given and not worked out from serien, so a test can tie totals while the series differ.
    // Missing series are filled with 0 up to six, entries past the sixth are ignored. The name
    // comes from the id: 3 becomes M03 V in a list.
    void mitglied(int id, int mannschaftId, int klasse, double summe60, double summe40, QList<double> serien = {},
                  int zuschlag = 0, double r1 = 0, const QString& standard = "S") {
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:ID, :Z, 'V', :G, 1, 'A')",
                       {{"ID", id}, {"Z", QString("M%1").arg(id, 2, 10, QChar('0'))},
                        {"G", QDateTime(QDate(1990, 5, 5), QTime())}});
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, mannschaft_id, zuschlag, standard_ersatz) "
                       "values (1, :ID, :ID, :ID, :K, 1, :M, :Z, :SE)",
                       {{"ID", id}, {"K", klasse}, {"M", mannschaftId}, {"Z", zuschlag}, {"SE", standard}});
        while (serien.size() < 6) serien.append(0);
        conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, summe60, summe40, summe1, summe2, summe3, "
                       "summe4, summe5, summe6, anz_iz, r1) values (1, :ID, :S60, :S40, :S1, :S2, :S3, :S4, :S5, :S6, "
                       "3, :R1)",
                       {{"ID", id}, {"S60", summe60}, {"S40", summe40}, {"S1", serien[0]}, {"S2", serien[1]},
                        {"S3", serien[2]}, {"S4", serien[3]}, {"S5", serien[4]}, {"S6", serien[5]}, {"R1", r1}});
    }
    QVariant team(int id, const QString& column) {
        return conn().selectValue("select " + column + " from mannschaftsauswertung where mannschaft_id = :M",
                                  {{"M", id}});
    }
    // Reads the ranking through the program's own list query, so its sorting and its omission of
    // teams without a result are tested too. The mode and WERTUNGSART come from the current
    // TBewerb record, which must be up to date.
    QList<QPair<int, int>> order() {
        data::Query q(conn(), MannschaftsauswertungSQL(dm().TBewerb.FieldByName("MANN_EINTEILUNG").AsInteger(),
                                                       dm().TBewerb.FieldByName("WERTUNGSART").AsString() == "B"));
        q.bind("BEWERB_ID", 1).exec();
        QList<QPair<int, int>> out;
        while (q.next()) out.append({q.value("MANNSCHAFT_ID").toInt(), q.value("RANG").toInt()});
        return out;
    }
};

} // namespace

// Three of five count: 580, 570 and one 565. Members 2 and 4 both have 565; the 380 of member 4 in
// summe40 beats 378. The total is 580 + 570 + 565 = 1715.
TEST_F(TeamDb, TheBestMembersCountUpToTheCountedNumber) {
    bewerb(1, 3);
    klasse(1);
    mannschaft(1, 1, "Adler");
    const double s60[] = {560, 565, 580, 565, 570};
    const double s40[] = {370, 378, 390, 380, 375};
    for (int i = 0; i < 5; ++i) mitglied(i + 1, 1, 1, s60[i], s40[i], {90, 90, 90, 90, 100, 100});
    MannschaftsauswertungBerechnen(-1);
    EXPECT_EQ(team(1, "T1").toString(), "M03 V");
    EXPECT_EQ(team(1, "T2").toString(), "M05 V");
    EXPECT_EQ(team(1, "T3").toString(), "M04 V");  // 565 with SUMME40 380 before 378
    EXPECT_DOUBLE_EQ(team(1, "GESAMT").toDouble(), 1715.0);
    EXPECT_TRUE(team(1, "T4").isNull());
    EXPECT_TRUE(team(1, "GES4").isNull());
    EXPECT_DOUBLE_EQ(team(1, "SUMSERIE5").toDouble(), 300.0);
    EXPECT_DOUBLE_EQ(team(1, "S6C").toDouble(), 100.0);
    EXPECT_EQ(team(1, "TURNIERKLASSEN_ID").toInt(), -1);
    EXPECT_FALSE(conn().inTransaction());
}

// One member, so the team total is his: 570 over 60 shots, 380 over 40, with a handicap of 5. The
// third case adds the 5 as it is, 380 + 5 = 385. The fourth shows that the flag for single ratings
// does not reach the team. The last takes 5 percent of the 20 missing to 400, which is 1, giving
// 381.
TEST_F(TeamDb, TheTeamModeChoosesTheTotalAndTheHandicapCountsTheShotsOfTheSum) {
    const struct {
        int einteilung;
        int schuss;
        const char* art;
        const char* einzel;
        const char* team;
        double gesamt;
        bool serien56;
    } cases[] = {
        {1, 60, "N", "F", "F", 570.0, true},   // no handicap flag: the 60-shot total as stored
        {2, 60, "N", "F", "F", 380.0, false},  // free choice: the 40-shot total
        {1, 40, "F", "F", "T", 385.0, false},
        {1, 40, "F", "T", "F", 380.0, false},
        {2, 60, "N", "F", "T", 381.0, false},  // missing to 400, not to 600
    };
    for (const auto& c : cases) {
        reset();
        bewerb(c.einteilung, 3, "A", c.einzel, c.team);
        klasse(1, c.schuss, 1, "F", c.art);
        mannschaft(1, 1, "Adler");
        mitglied(1, 1, 1, 570, 380, {95, 95, 95, 95, 95, 95}, 5);
        MannschaftsauswertungBerechnen(-1);
        EXPECT_DOUBLE_EQ(team(1, "GESAMT").toDouble(), c.gesamt) << c.einteilung << c.schuss << c.art << c.team;
        EXPECT_EQ(!team(1, "S5A").isNull(), c.serien56) << c.einteilung << c.schuss;
        if (!c.serien56) {
            EXPECT_DOUBLE_EQ(team(1, "SUMSERIE6").toDouble(), 0.0);
        }
    }
}

// One member counts, so teams 1 and 2 tie at 570 and at 380. A decides by series 6, 290 against
// 288, for team 1; B puts team 2 first, whose series 1 is higher, 285 against 280. With mode 1 the
// ranks begin again in each class, hence two teams of rank 1; mode 2 ranks across the classes, 1
// to 4.
TEST_F(TeamDb, TeamsRankByTheSeriesOfTheModeAndPerClassOnlyWithClassTeams) {
    const struct {
        int einteilung;
        const char* wertungsart;
        QList<QPair<int, int>> order;
    } cases[] = {
        {1, "A", {{4, 1}, {1, 1}, {2, 2}, {3, 3}}},
        {1, "B", {{4, 1}, {2, 1}, {1, 2}, {3, 3}}},
        // over 40 shots the series 5 and 6 stay empty: series 1 decides
        {2, "A", {{4, 1}, {2, 2}, {1, 3}, {3, 4}}},
    };
    for (const auto& c : cases) {
        reset();
        bewerb(c.einteilung, 1, c.wertungsart);
        // The sort keys run against the ids: in mode 1 class 2 with team 4 has to head the list,
        // which sorting by id would not give.
        klasse(1, 60, 2);
        klasse(2, 60, 1);
        mannschaft(1, 1, "X");
        mannschaft(2, 1, "Y");
        mannschaft(3, 1, "Z");
        mannschaft(4, 2, "Andere Klasse");
        mannschaft(5, 1, "Ohne Ergebnis");
        mitglied(1, 1, 1, 570, 380, {280, 0, 0, 0, 0, 290});
        mitglied(2, 2, 1, 570, 380, {285, 0, 0, 0, 0, 288});
        mitglied(3, 3, 1, 500, 300);
        mitglied(4, 4, 2, 590, 390);
        // A result of 0 counts as none: team 5 has no rank and does not appear in order().
        mitglied(5, 5, 1, 0, 0);
        MannschaftsauswertungBerechnen(-1);
        EXPECT_EQ(order(), c.order) << c.einteilung << c.wertungsart;
        EXPECT_TRUE(team(5, "RANG").isNull());
    }

    // Set up before the call, which does not return until the dialog closes. The data are those of
    // the last case, mode 2, as no reset follows the loop.
    testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
    Mannschaftsauswertung(-1);
    QFile csv(dir.filePath("export/MEISTER_MANNSCHAFT.CSV"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    EXPECT_EQ(lines.size(), 6);  // title, four teams, end
    const QList<QByteArray> titles = lines[0].split(';');
    const int klasse = int(titles.indexOf("TURNIERKLASSEN_ID"));
    ASSERT_GE(klasse, 0);
    EXPECT_EQ(lines[1].split(';').value(klasse), "-2");
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Mannschaftsliste'"), 1);
}

// The cases sit at the steps: 3 members still fit the lowest band, 4 need the next, and 10 go
// beyond 9. An empty team gets the same 51 as a team of three. The steps are not even: 21, 21 and
// 22.
TEST_F(TeamDb, TheBandGrowsWithTheMemberLines) {
    const struct {
        int members;
        double height;
    } cases[] = {{0, 51}, {3, 51}, {4, 72}, {9, 93}, {10, 115}, {12, 115}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(MannschaftBandHoehe(c.members), c.height) << c.members;
}

// Three home members against two guests. The sides are paired by position, so the number of rows
// is that of the longer side, and the guest fields of row 3 stay null.
TEST_F(TeamDb, TheMatchSheetPairsHomeAndGuestMembersLineByLine) {
    bewerb(1);
    klasse(1, 60, 1, "F");
    klasse(2, 60, 1, "T");
    mannschaft(1, 1, "Heim A", "H");
    mannschaft(2, 2, "Gast B", "G");
    mitglied(1, 1, 1, 550, 370, {}, 0, 9.8);
    mitglied(2, 1, 1, 540, 360);
    mitglied(3, 1, 1, 530, 350);
    mitglied(4, 2, 2, 560.5, 372.3, {}, 0, 9.8);
    mitglied(5, 2, 2, 520, 340, {}, 0, 0, "E");
    VergleichskampfBerechnen();
    EXPECT_EQ(count("select count(*) from mannschaftsvergleichskampf"), 3);
    // Both shots were stored as 9.8. The home class counts whole rings, so its shot is cut to 9;
    // the guest class has tenths and keeps it.
    EXPECT_DOUBLE_EQ(conn().selectValue("select h_r1 from mannschaftsvergleichskampf where satznummer = 1").toDouble(), 9.0);
    EXPECT_DOUBLE_EQ(conn().selectValue("select g_r1 from mannschaftsvergleichskampf where satznummer = 1").toDouble(), 9.8);
    EXPECT_TRUE(conn().selectValue("select g_name from mannschaftsvergleichskampf where satznummer = 3").isNull());
    EXPECT_EQ(conn().selectValue("select h_gebjahr from mannschaftsvergleichskampf where satznummer = 2").toInt(), 1990);

    TeamList sheet = BuildVergleichskampfReport();
    sheet.report->prepare();
    report::Band* row = sheet.report->band("Zeile");
    EXPECT_EQ(row->elementAs<report::Label>("G_STATUS")->printedText(), "Ersatz Schütze");
    EXPECT_EQ(row->elementAs<report::Label>("H_STATUS")->printedText(), "Standard Schütze");
    auto* sums = sheet.report->band("Summe");
    // 550 + 540 + 530 makes 1620 without decimals, 560.5 + 520 makes 1080,5 with a decimal comma.
    EXPECT_EQ(dynamic_cast<report::NumberCell*>(sums->element("H_SUMME"))->printedText(), "1620");
    EXPECT_EQ(dynamic_cast<report::NumberCell*>(sums->element("G_SUMME"))->printedText(), "1080,5");
}

// Team 2 goes in before team 1, and yet team 1 must come first in the file. The two members add no
// line: title, two teams and the empty piece after the last line break make four.
TEST_F(TeamDb, TheTeamListCsvHoldsTheTeamsOnly) {
    bewerb(1);
    klasse(1);
    mannschaft(2, 1, "Zweite");
    mannschaft(1, 1, "Erste");
    mitglied(1, 1, 1, 500, 300);
    mitglied(2, 1, 1, 500, 300);
    testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
    Mannschaftsliste();
    QFile csv(dir.filePath("export/MEISTER_MANNSCHAFTSLISTE.CSV"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);
    // The file begins with the UTF-8 byte order mark, and splitting at the line feed leaves the
    // carriage return at the end of the line.
    EXPECT_EQ(lines[0], "\xEF\xBB\xBF" "MANNSCHAFT_ID;BEWERB_ID;BEZEICHNUNG;HEIM_GAST;TURNIERKLASSEN_ID;KLASSEN_BEZEICHNUNG\r");
    EXPECT_TRUE(lines[1].startsWith("1;1;Erste;H;1;")) << lines[1].toStdString();
    // Mannschaftsliste() is logged as Mannschaftsteilnehmer, while the log title Mannschaftsliste
    // belongs to Mannschaftsauswertung().
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Mannschaftsteilnehmer'"), 1);
}

// The first run ranks the teams 3, 2, 1 by 503, 502 and 501. With 100 for member 3 the order would
// be 2, 1, 3, so the rank of each team changes and its row has to be written anew; the trigger
// then breaks the run at team 2 by a division by zero. The old ranks must come back whole, not
// mixed with new ones.
TEST_F(TeamDb, AFailureBringsTheEarlierRankingBack) {
    bewerb(1, 1);
    klasse(1);
    for (int id = 1; id <= 3; ++id) {
        mannschaft(id, 1, QString("T%1").arg(id));
        mitglied(id, id, 1, 500 + id, 300);
    }
    MannschaftsauswertungBerechnen(-1);
    conn().execute("update durchgang set summe60 = 100 where teilnehmer_id = 3");
    conn().execute("create trigger mannschaft_fehler for mannschaftsauswertung before insert as begin "
                   "if (new.mannschaft_id = 2) then new.rang = 1 / 0; end");
    EXPECT_THROW(MannschaftsauswertungBerechnen(-1), data::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(order(), (QList<QPair<int, int>>{{3, 1}, {2, 2}, {1, 3}}));
}

namespace {

// What the team ranking and the match sheet store and export, against files
// written by a path known to be right: every column of every work row in key
// order and the CSV bytes.
class TeamGolden : public TeamDb {
protected:
    // Shots 1.. of a member's result row.
    void rings(int id, const QList<double>& r) {
        // Builds r1 = :R1, r2 = :R2 and so on; shots past the end of the list keep their value. r
        // must not be empty, as the statement would then set no column, and mitglied() has to come
        // first, since this is an update.
        QStringList set;
        QVariantMap p{{"ID", id}};
        for (int n = 1; n <= r.size(); ++n) {
            set << QString("r%1 = :R%1").arg(n);
            p.insert(QString("R%1").arg(n), r[n - 1]);
        }
        conn().execute("update durchgang set " + set.join(", ") + " where teilnehmer_id = :ID", p);
    }
    // The export keeps one file name, so the file has to be compared before the next run
    // overwrites it.
    void expectCsv(const QString& file, const QString& name) {
        QFile csv(dir.filePath("export/" + file));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << file.toStdString();
        testsupport::expectFileBytes(name, csv.readAll());
    }
    // Dumps the table without a condition on the competition, so rows of other competitions are
    // compared too. Runs given the same name must end alike, whatever the table held before them.
    void ranking(int turnierklassenId, const QString& name) {
        testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
        Mannschaftsauswertung(turnierklassenId);
        testsupport::expectFileText(
            name + ".txt",
            testsupport::dumpRows(conn(), "select * from mannschaftsauswertung order by bewerb_id, mannschaft_id"));
        expectCsv("MEISTER_MANNSCHAFT.CSV", name + ".csv");
    }
    void sheet(const QString& name) {
        testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
        MannschaftsVergleichskampf();
        testsupport::expectFileText(
            name + ".txt",
            testsupport::dumpRows(conn(), "select * from mannschaftsvergleichskampf order by bewerb_id, satznummer"));
        expectCsv("MEISTER_MANNSCHAFTSVERGLEICH.CSV", name + ".csv");
    }
};

} // namespace

// Classes with and without tenths and handicaps, one of 40 shots, one without
// a sort key and one without teams; teams of more and fewer members than
// counted, without a result, without members, tied up to the ring counts and
// tied throughout. Then changed results, a team gone, a new team and foreign
// rows in the work table; one class alone over a row with a stray value; the
// run before again, then over a row changed since; the free team mode with
// best series.
TEST_F(TeamGolden, TheRankingStoresAndExportsTheExpectedRows) {
    bewerb(1, 3, "A", "F", "T");
    klasse(1, 60, 2, "F", "F");
    klasse(2, 60, 1, "T", "N");
    klasse(3, 40, 3, "F", "G");
    klasse(4, 60, 4);
    klasse(5, 60, 5);
    // klasse() takes an int and cannot store null, so the sort key is cleared afterwards.
    conn().execute("update turnierklassen set sortierung = null where turnierklassen_id = 4");
    const struct {
        int id, klasse;
        const char* name;
    } teams[] = {{1, 1, "Adler"}, {2, 1, "Bären"}, {3, 1, "Checker"}, {4, 1, "Dohle"}, {5, 2, "Elster"},
                 {6, 3, "Falke"}, {7, 4, "Gans"},  {8, 1, "Habicht"}, {10, 2, "Dora"}, {11, 2, "Emu"}};
    for (const auto& t : teams) mannschaft(t.id, t.klasse, QString::fromUtf8(t.name));
    const QList<double> serien{95, 94, 93, 92, 91, 90};
    // Four members for three places: with handicap Adler has 562, 565, 581 and 565, so the first
    // drops out and 1711 remains.
    mitglied(1, 1, 1, 560, 372, {90, 92, 95, 95, 94, 94}, 2);
    mitglied(2, 1, 1, 565, 378, serien);
    mitglied(3, 1, 1, 580, 390, {98, 97, 98, 97, 95, 95}, 1);
    mitglied(4, 1, 1, 565, 380, serien);
    mitglied(5, 2, 1, 575, 385, serien, 3);
    mitglied(6, 2, 1, 550, 366, serien);
    // Checker ties Adler's total and series; the ring counts decide.
    mitglied(7, 3, 1, 580, 390, {98, 97, 98, 97, 95, 95}, 1);
    mitglied(8, 3, 1, 565, 380, serien);
    mitglied(9, 3, 1, 565, 378, serien);
    // Three tens against two separate the best members of Adler and Checker, whose teams both
    // stand at 581 + 565 + 565 = 1711.
    rings(3, {10, 10, 10, 9, 9});
    rings(7, {10, 10, 9, 9, 9});
    mitglied(10, 4, 1, 0, 0);
    mitglied(11, 5, 2, 560.5, 373.2, {93.1, 94.2, 92.3, 93.4, 94.5, 93}, 5);
    mitglied(12, 5, 2, 570.3, 380.1, serien, 0, 10.4);
    mitglied(13, 5, 2, 549.9, 366.6, serien);
    rings(12, {10.4, 9.9, 10.9, 8.5});
    mitglied(14, 6, 3, 0, 380, {95, 95, 95, 95}, 3);
    mitglied(15, 6, 3, 0, 390, {98, 98, 97, 97});
    mitglied(16, 6, 3, 0, 370, {92, 92, 93, 93}, 0, 9);
    mitglied(17, 7, 4, 540, 360, serien);
    mitglied(18, 7, 4, 530, 350, serien);
    // Members 20 to 22 and 23 to 25 get the same figures throughout, so nothing in the results
    // separates Dora and Emu.
    for (int team : {10, 11})
        for (int i = 0; i < 3; ++i) mitglied(20 + 3 * (team - 10) + i, team, 2, 555, 370, serien);
    ranking(-1, "mannschaft-1");

    conn().execute("update durchgang set summe60 = 590, summe40 = 395 where teilnehmer_id = 6");
    conn().execute("update teilnehmer set mannschaft_id = 0 where mannschaft_id = 7");
    mannschaft(12, 1, "Ibis");
    // 571 + 570 + 569 makes 1710, one ring below Adler and Checker.
    for (int i = 0; i < 3; ++i) mitglied(30 + i, 12, 1, 571 - i, 381, serien);
    // Another competition's row stays as it is.
    conn().execute("insert into mannschaftsauswertung (bewerb_id, mannschaft_id, gesamt, rang) values (2, 1, 5, 1)");
    conn().execute("insert into mannschaftsauswertung (bewerb_id, mannschaft_id, gesamt, rang) values (1, 5, 9, 2)");
    ranking(-1, "mannschaft-2");
    // A row as it would be written but for a column the ranking leaves empty.
    conn().execute("update mannschaftsauswertung set r1 = 5 where bewerb_id = 1 and mannschaft_id = 1");
    ranking(1, "mannschaft-3");
    // The run for class 1 went over the table in between; the full run must lead back to the same
    // rows and bytes, and so must the next one, over a table that already holds them.
    ranking(-1, "mannschaft-2");
    ranking(-1, "mannschaft-2");
    // Rows known from the runs before, one of them changed since.
    conn().execute("update mannschaftsauswertung set gesamt = 1 where bewerb_id = 1 and mannschaft_id = 1");
    ranking(-1, "mannschaft-2");

    conn().execute("update bewerb set mann_einteilung = 2, wertungsart = 'B', anzahl_beste_serien = 2");
    // TBewerb still holds the old mode, so it is read again and set on competition 1 before the
    // run.
    dm().TBewerb.Refresh();
    ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    ranking(-1, "mannschaft-4");
}

// Home and guest sides of different lengths over two teams each, tenths on
// one side, a member without a birth date, a standby member; then the
// 40-shot team mode with a home member fewer, and that once more over changed,
// foreign and doubled rows, and over a row changed after a run.
TEST_F(TeamGolden, TheMatchSheetStoresAndExportsTheExpectedRows) {
    // Home has five members in two teams and guest has three, so the first sheet needs five lines;
    // later, without member 2, it needs four.
    bewerb(1, 3, "A", "F", "T");
    klasse(1, 60, 1, "F", "F");
    klasse(2, 60, 1, "T", "N");
    mannschaft(1, 1, "Heim A", "H");
    mannschaft(2, 1, "Heim B", "H");
    mannschaft(3, 2, "Gast C", "G");
    mannschaft(4, 2, "Gast D", "G");
    mannschaft(5, 1, "Ohne Mitglieder", "H");
    const QList<double> serien{95, 94, 93, 92, 91, 90};
    mitglied(1, 1, 1, 550, 370, serien, 2, 9.8);
    mitglied(2, 1, 1, 540, 360, serien);
    mitglied(3, 1, 1, 530, 350, serien, 0, 0, "E");
    mitglied(4, 2, 1, 520, 345, serien, 1);
    mitglied(5, 2, 1, 510, 340, serien);
    mitglied(6, 3, 2, 560.5, 372.3, {93.1, 94.2, 92.3, 93.4, 94.5, 93}, 4, 10.7);
    mitglied(7, 3, 2, 555.2, 370.0, serien, 0, 0, "E");
    mitglied(8, 4, 2, 545.8, 365.1, serien);
    rings(1, {9.8, 10.0, 8.9, 7.5});
    rings(6, {10.7, 9.4, 10.1, 8.0, 9.9});
    rings(8, {10.2, 9.1});
    // The member without a birth date has 1 January of the year 100 stored, not null.
    conn().execute("update schuetzen set geb_datum = :G where schuetzen_id = 5",
                   {{"G", QDateTime(QDate(100, 1, 1), QTime())}});
    sheet("vergleich-1");

    conn().execute("update teilnehmer set mannschaft_id = 0 where teilnehmer_id = 2");
    conn().execute("update bewerb set mann_einteilung = 2");
    dm().TBewerb.Refresh();
    ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    sheet("vergleich-2");
    conn().execute("update mannschaftsvergleichskampf set g_name = 'X', h_r3 = null where satznummer = 2");
    conn().execute("insert into mannschaftsvergleichskampf (satznummer, bewerb_id) values (9, 1)");
    conn().execute("insert into mannschaftsvergleichskampf (satznummer, bewerb_id, h_name) values (1, 1, 'M01 V')");
    sheet("vergleich-2");
    sheet("vergleich-2");
    conn().execute("update mannschaftsvergleichskampf set g_summe60 = 1 where satznummer = 1");
    sheet("vergleich-2");
}

// Two copies of one database going through the same steps hold rows of the
// same keys and record versions: what the rows of the first one held does not
// stand for those of the second one, written by another hand.
TEST_F(TeamGolden, AnotherDatabaseWithTheSameHistoryIsReadAfresh) {
    bewerb(1, 2);
    klasse(1);
    mannschaft(1, 1, "Adler");
    mannschaft(2, 1, "Bären");
    for (int id = 1; id <= 4; ++id) mitglied(id, (id + 1) / 2, 1, 550 + id, 370);
    // The database is closed before its file is copied. ZelvoConfig goes first, as it was built on
    // the connection. With the pointers null, oeffnen() can delete them again without harm.
    delete ZelvoConfig;
    ZelvoConfig = nullptr;
    delete DM1;
    DM1 = nullptr;
    const QString kopie[2] = {dir.filePath("b.fdb"), dir.filePath("c.fdb")};
    for (const QString& f : kopie) ASSERT_TRUE(QFile::copy(file, f));
    // Both copies go through this same sequence, which keeps their transaction numbers in step; a
    // statement added for one copy alone would break that. The update puts team 1 ahead, 600 + 552
    // against 553 + 554.
    auto oeffnen = [&](const QString& f) {
        delete ZelvoConfig;
        delete DM1;
        setLocation("", f);
        openDm();
        ZelvoConfig = new TZelvoConfig(conn());
        ZelvoConfig->SetDatebExportPfad(dir.filePath("export"));
        conn().execute("update durchgang set summe60 = 600 where teilnehmer_id = 1");
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    };
    const QString rows = "select * from mannschaftsauswertung order by bewerb_id, mannschaft_id";
    oeffnen(kopie[0]);
    MannschaftsauswertungBerechnen(-1); // written by the transaction numbered as the insert below
    MannschaftsauswertungBerechnen(-1);
    const QString erste = testsupport::dumpRows(conn(), rows);
    oeffnen(kopie[1]);
    // Takes the place of the first run in the other copy: same keys and same transaction number,
    // but a total of 1. A calculation that relied on what it remembered of the first copy would
    // leave the 1 standing.
    conn().execute("insert into mannschaftsauswertung (bewerb_id, mannschaft_id, gesamt) "
                   "select bewerb_id, mannschaft_id, 1 from mannschaft");
    MannschaftsauswertungBerechnen(-1);
    EXPECT_EQ(testsupport::dumpRows(conn(), rows).toStdString(), erste.toStdString());
}
