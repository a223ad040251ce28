/*
 * Runs the festival's overall evaluation against a test database and checks the result rows, the
 * ranks, the print order and the CSV files. Each test stores a rule and participants with series,
 * calls lauf(), and then reads festgesamt, the ranks in festteilnehmerklassen or the export
 * folder. Printing goes through a replaceable hook, which the fixture uses to record the
 * participant order of the last list. The rule must be set before lauf(), because the evaluation
 * works from the stored rows. The last test needs no database and checks the sort buffer directly.
 */
#include "FestivalFixture.h"

#include "competitions/festival/FestGesamt.h"
#include "platform/Folders.h"
#include "report/PrintFailures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Festival 1, sub-competition 1 (10 shots) with classes 1 "Herren" (master 7, sort 2) and 2 "Damen"
// (master 8, sort 1); the rule and the series counts are set per test.
class FestGesamt : public FestivalDb {
protected:
    void SetUp() override {
        // The base fixture comes first because the statements below already need its connection.
        FestivalDb::SetUp();
        conn().execute("update klassen set bezeichnung = 'Herren' where klassen_id = 7");
        fest(1);
        unterbewerb(1, 1, "Luftgewehr", "1", 10, 4, 2);
        festklasse(1, 1, 1, 7);
        festklasse(1, 1, 2, 8);
        // The sort numbers run against the class numbers, so a grouped list that followed the
        // class number would show up as the wrong order.
        conn().execute("update festklassen set sortierung = 2 where festklassen_id = 1");
        conn().execute("update festklassen set sortierung = 1 where festklassen_id = 2");
        oeffne(1);
        folder = dir.filePath("export");
        QDir().mkpath(folder);
        ZelvoConfig->SetDatebExportPfad(folder);
        platform::setCommonAppDataDirForTesting(appData.path());
        // The hook captures this, so it must not outlive the fixture; TearDown puts an empty one
        // in its place. gedruckt is cleared on each call and therefore holds just the last
        // printout, while decks and listen count across all runs of a test.
        festgesamt::GesamtDruck() = [this](const festgesamt::Druck& d) {
            ++(d.deck ? decks : listen);
            gedruckt.clear();
            for (d.liste.First(); !d.liste.Eof(); d.liste.Next())
                gedruckt << d.liste.FieldByName("TEILNEHMER_ID").AsInteger();
        };
    }
    void TearDown() override {
        festgesamt::GesamtDruck() = [](const festgesamt::Druck&) {};
        // Both settings are global to the process, so they are reset here to keep them from
        // reaching the next test.
        platform::setCommonAppDataDirForTesting({});
        FestivalDb::TearDown();
    }
    void regel(const QString& art, int e, int c, int min = 0) {
        conn().execute("update unterbewerb set wertungs_art = :A, serien_erlaubt = :E, serien_gewertet = :C, "
                       "min_serien = :M where unterbewerb_id = 1",
                       {{"A", art}, {"E", e}, {"C", c}, {"M", min}});
        // The update goes through SQL past the open table, so its rows are read again and the
        // cursor is placed on the sub-competition. A failed ASSERT here leaves regel() but does
        // not end the calling test.
        DM1->TUnterbewerb.Refresh();
        ASSERT_TRUE(DM1->TUnterbewerb.Locate("UNTERBEWERB_ID", 1));
    }
    // Participant t in class k (0: an entry without class row) with series totals (0 skips a number).
    void schuetze(int t, int k, const QList<double>& summen, const QString& zuname = {}) {
        teilnehmer(1, t, zuname.isEmpty() ? QString("Name%1").arg(t) : zuname, "Vorname");
        // Class number 99 has no row in festklassen, which makes this the entry without a class.
        eintrag(1, 1, t, k == 0 ? 99 : k);
        int s = 0;
        for (double v : summen) {
            ++s;
            // A negative total uses up its series number without storing a row: {31.5, -1, 29.2}
            // gives series 1 and 3. A total of 0 is stored as a real series.
            if (v < 0) continue;
            QString cols = "bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, summe, anz10, anz_iz";
            QString vals = QString("1, 1, :T, %1, %2, 1, 1").arg(s).arg(v);
            for (int n = 1; n <= 10; ++n) {
                cols += QString(", r%1").arg(n);
                // Ten equal shots add up to the series total, for example 90 becomes ten times 9.
                vals += QString(", %1").arg(v / 10);
            }
            conn().execute("insert into festserien (" + cols + ") values (" + vals + ")", {{"T", t}});
        }
    }
    // Reads one result column by participant alone, which is enough because the fixture holds a
    // single sub-competition. The column name is joined into the text since a name cannot be bound
    // as a parameter.
    QVariant g(int t, const QString& col) {
        return conn().selectValue("select " + col + " from festgesamt where teilnehmer_id = :T", {{"T", t}});
    }
    // The rank is read from the participant's class entry, not from festgesamt, so a rank of
    // somebody left out of a run can be checked too.
    QVariant rang(int t) {
        return conn().selectValue("select rang from festteilnehmerklassen where teilnehmer_id = :T",
                                  {{"T", t}});
    }
    void lauf(int art = 1, bool gruppiert = false, int klasse = 0) {
        festgesamt::Lauf l;
        l.art = art;
        l.gruppiert = gruppiert;
        l.klassenId = klasse;
        festgesamt::GesamtAuswertung(*DM1, l);
    }
    QString folder;
    QTemporaryDir appData;
    int listen = 0, decks = 0;
    QList<int> gedruckt;
};

// Both participants reach 191 from their best two (96 + 95 and 97 + 94), so the order depends on
// the tie-break alone. Rule 1 goes on to the best single series, rule 4 to the first series that
// was not counted.
TEST_F(FestGesamt, BestSeriesAreSortedAndCountedByTheRule) {
    regel("1", 4, 2);
    schuetze(1, 1, {90, 95, 93, 96});
    schuetze(2, 1, {97, 94, 92, 91});
    lauf();
    EXPECT_EQ(g(1, "s1").toDouble(), 96);
    EXPECT_EQ(g(1, "s2").toDouble(), 95);
    EXPECT_EQ(g(1, "s3").toDouble(), 93);
    EXPECT_EQ(g(1, "s4").toDouble(), 90);
    EXPECT_EQ(g(1, "summe").toDouble(), 191);
    EXPECT_EQ(gedruckt, (QList<int>{2, 1})); // 97 before 96
    regel("4", 4, 2);
    lauf();
    EXPECT_EQ(gedruckt, (QList<int>{1, 2})); // 93 before 92
    EXPECT_EQ(rang(1).toInt(), 1);
    EXPECT_EQ(rang(2).toInt(), 2);
}

// The first two series count as shot, 90 + 95 and 95 + 90, so both have 185 and the third series
// decides. S1 stays 90 although 95 is better.
TEST_F(FestGesamt, FirstSeriesKeepTheirOrder) {
    regel("2", 3, 2);
    schuetze(1, 1, {90, 95, 93});
    schuetze(2, 1, {95, 90, 92});
    lauf();
    EXPECT_EQ(g(1, "s1").toDouble(), 90);
    EXPECT_EQ(g(1, "s2").toDouble(), 95);
    EXPECT_EQ(g(1, "summe").toDouble(), 185);
    EXPECT_EQ(gedruckt, (QList<int>{1, 2})); // S3 93 before 92
}

// Participant 2 has the smallest sum, 30.0, but from one time where two count. Sorting by the sum
// alone would put that entry first, so the number of times has to weigh more than the sum.
TEST_F(FestGesamt, TimesAreLowestFirstAndAMissingTimeIsNoBetterTime) {
    regel("6", 3, 2);
    schuetze(1, 1, {31.5, -1, 29.2});
    schuetze(2, 1, {30.0});
    schuetze(3, 1, {29.0, 31.0});
    lauf();
    EXPECT_EQ(g(1, "s1").toDouble(), 29.2);
    EXPECT_EQ(g(1, "s2").toDouble(), 31.5);
    EXPECT_EQ(g(1, "s3").toDouble(), 0);
    EXPECT_NEAR(g(1, "summe").toDouble(), 60.7, 1e-9);
    EXPECT_EQ(gedruckt, (QList<int>{3, 1, 2})); // 60.0 and 60.7 with two times, then one time
}

// The key has six groups of four digits, one for each block of ten shots, in tenths and with the
// last block leftmost. Ten shots of 9.5 make 95.0 and so 0950 in the rightmost group. The fixed
// width lets plain text comparison rank the keys.
TEST_F(FestGesamt, DeckKeysCompareTheLastBlockFirst) {
    std::array<double, 61> r{};
    for (int n = 1; n <= 10; ++n)
        r[n] = 9.5;
    EXPECT_EQ(festgesamt::DeckKey(r), "000000000000000000000950");
    for (int n = 1; n <= 10; ++n)
        r[n] = 9.7;
    for (int n = 11; n <= 20; ++n)
        r[n] = 9.8;
    EXPECT_EQ(festgesamt::DeckKey(r), "000000000000000009800970");

    regel("3", 1, 1);
    conn().execute("update unterbewerb set schuss_pro_serie = 20 where unterbewerb_id = 1");
    teilnehmer(1, 1);
    teilnehmer(1, 2);
    eintrag(1, 1, 1, 1);
    eintrag(1, 1, 2, 1);
    auto serie20 = [&](int t, double a, double b) {
        QString cols = "bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, summe",
                vals = "1, 1, :T, 1, 195";
        for (int n = 1; n <= 20; ++n) {
            cols += QString(", r%1").arg(n);
            vals += QString(", %1").arg(n <= 10 ? a : b);
        }
        conn().execute("insert into festserien (" + cols + ") values (" + vals + ")", {{"T", t}});
    };
    // Both series total 195. The keys end in 09700980 for participant 1 and 09800970 for
    // participant 2, so the better last ten shots win.
    serie20(1, 9.8, 9.7);
    serie20(2, 9.7, 9.8);
    lauf();
    EXPECT_EQ(gedruckt, (QList<int>{2, 1}));
}

// With G the handicap is a percentage, 90 plus 10 % being 99; with F it is added as points.
// Without tenths 95 + 10 stops at 100, with tenths it stays 105. Handicaps of participant and
// class add up: 90 + 5 + 3 = 98.
TEST_F(FestGesamt, HandicapsOfParticipantAndClass) {
    const struct {
        int teilnehmer, klasse;
        QString art, klassenArt;
        double serie, erwartet;
        bool zehntel;
    } cases[] = {{10, 0, "G", "G", 90, 99.0, false},
                 {10, 0, "F", "G", 95, 100.0, false},
                 {10, 0, "F", "G", 95, 105.0, true},
                 {5, 3, "F", "F", 90, 98.0, false}};
    regel("1", 1, 1);
    schuetze(1, 1, {90});
    for (const auto& c : cases) {
        conn().execute("update teilnehmer set zuschlag = :Z where teilnehmer_id = 1", {{"Z", c.teilnehmer}});
        conn().execute("update bewerb set zuschlag_art = :A", {{"A", c.art}});
        conn().execute("update festklassen set zuschlag = :Z, zuschlag_art = :A where festklassen_id = 1",
                       {{"Z", c.klasse}, {"A", c.klassenArt}});
        conn().execute("update unterbewerb set zehntel = :Z", {{"Z", c.zehntel ? "J" : "N"}});
        conn().execute("update festserien set summe = :S", {{"S", c.serie}});
        lauf();
        EXPECT_NEAR(g(1, "s1").toDouble(), c.erwartet, 1e-9)
            << c.teilnehmer << c.art.toStdString() << c.zehntel;
    }
}

TEST_F(FestGesamt, AnEntryWithoutClassIsInNoClassList) {
    regel("1", 1, 1);
    schuetze(1, 0, {90});
    schuetze(2, 1, {80});
    lauf();
    // The class is stored as the largest int minus the master class number, so no class gives the
    // largest int itself and class 7 gives that value minus 7.
    EXPECT_EQ(g(1, "klassen_id").toInt(), 2147483647);
    EXPECT_EQ(g(1, "disziplin").toString(), "");
    EXPECT_EQ(g(2, "klassen_id").toInt(), 2147483647 - 7);
    lauf(2, false, 7);
    EXPECT_EQ(gedruckt, QList<int>{2});
}

TEST_F(FestGesamt, WhoIsSelectedAndWhatIsCounted) {
    regel("2", 4, 2);
    schuetze(1, 1, {90, 91});
    // Nothing but zero series: the participant gets no total, and the rank 7 set below must
    // survive the run.
    schuetze(2, 1, {0, 0, 0});
    schuetze(3, 1, {0, 85, -1, 70});
    conn().execute("update festteilnehmerklassen set rang = 7 where teilnehmer_id = 2");
    conn().execute("update festserien set anz10 = 2 where teilnehmer_id = 3 and serien_id = 1");
    lauf();
    EXPECT_TRUE(g(2, "summe").isNull());
    EXPECT_EQ(rang(2).toInt(), 7);
    EXPECT_TRUE(g(3, "s1").isNull());
    EXPECT_EQ(g(3, "s2").toDouble(), 85);
    EXPECT_EQ(g(3, "anz_10er").toInt(), 4); // 2 + 1 + 1, also the series of 0 and beyond c
    regel("1", 4, 2);
    lauf();
    // Under the best-series rule the 0 no longer takes the first place, so 85 moves up from S2 to
    // S1.
    EXPECT_EQ(g(3, "s1").toDouble(), 85);
    // With a minimum of three series participant 1 drops out with two. Participant 3 stays with
    // three stored rows, one of which is the series of 0.
    regel("1", 4, 2, 3);
    lauf();
    EXPECT_TRUE(g(1, "summe").isNull());
    EXPECT_EQ(g(3, "s1").toDouble(), 85);
}

TEST_F(FestGesamt, RanksRestartPerClassWhenGrouped) {
    regel("1", 1, 1);
    schuetze(1, 1, {90});
    schuetze(2, 1, {95});
    schuetze(3, 2, {80});
    schuetze(4, 2, {85});
    teilnehmer(1, 5);
    // An entry without any series; its rank 9 must still be there after both runs.
    eintrag(1, 1, 5, 1);
    conn().execute("update festteilnehmerklassen set rang = 9 where teilnehmer_id = 5");
    lauf();
    EXPECT_EQ(gedruckt, (QList<int>{2, 1, 4, 3}));
    // Ungrouped, the ranks run through all classes: 95, 90, 85, 80 puts participant 3 fourth.
    // Grouped, the same result is second in its class.
    EXPECT_EQ(rang(3).toInt(), 4);
    lauf(1, true);
    EXPECT_EQ(gedruckt, (QList<int>{4, 3, 2, 1})); // Damen sort 1 first
    EXPECT_EQ(rang(4).toInt(), 1);
    EXPECT_EQ(rang(3).toInt(), 2);
    EXPECT_EQ(rang(2).toInt(), 1);
    EXPECT_EQ(g(1, "rang").toInt(), 2);
    EXPECT_EQ(rang(5).toInt(), 9);
}

// A class without a sort number keeps it empty and comes before one
// numbered 0, as the list's query orders the stored rows.
TEST_F(FestGesamt, AClassWithoutSortNumberStaysEmptyAndComesFirst) {
    conn().execute("update festklassen set sortierung = 0 where festklassen_id = 1");
    conn().execute("update festklassen set sortierung = null where festklassen_id = 2");
    regel("1", 1, 1);
    schuetze(1, 1, {90});
    schuetze(2, 2, {80});
    lauf(1, true);
    // An empty sort number and 0 both read as 0 through toInt(), so isNull() is what tells them
    // apart.
    EXPECT_FALSE(g(1, "sortierung").isNull());
    EXPECT_EQ(g(1, "sortierung").toInt(), 0);
    EXPECT_TRUE(g(2, "sortierung").isNull());
    EXPECT_EQ(gedruckt, (QList<int>{2, 1}));
    EXPECT_EQ(rang(2).toInt(), 1);
    EXPECT_EQ(rang(1).toInt(), 1);
}

TEST_F(FestGesamt, TheFilesOfAGroupedList) {
    regel("1", 1, 1);
    conn().execute("update festklassen set export_anzahl = 1 where festklassen_id = 1");
    conn().execute("update klassen set bezeichnung = 'Damen/Jugend' where klassen_id = 8");
    conn().execute("update vereine set bezeichnung = 'Schütze \"Adler\"' where verein_id = 1");
    schuetze(1, 1, {90});
    schuetze(2, 1, {95});
    schuetze(3, 2, {80});
    // Leftovers of earlier runs: files matching the list's names must go even if this run does not
    // write them again, whereas the directory of a similar name must stay.
    for (const char* old : {"GESAMT_DECKSERIEN.CSV", "GESAMT_Herren.CSV", "GESAMT_Alt.CSV"}) {
        QFile f(folder + "/" + old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(folder).mkdir("GESAMT_Ordner.CSV");
    lauf(1, true);
    EXPECT_FALSE(QFile::exists(folder + "/GESAMT_DECKSERIEN.CSV"));
    EXPECT_FALSE(QFile::exists(folder + "/GESAMT_Alt.CSV"));
    EXPECT_TRUE(QFileInfo(folder + "/GESAMT_Ordner.CSV").isDir());
    EXPECT_TRUE(QFile::exists(folder + "/GESAMT.CSV"));
    QFile herren(folder + "/GESAMT_Herren.CSV");
    ASSERT_TRUE(herren.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(herren.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // One header and two participants, which also shows that the empty old file was replaced.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("\"UNTERBEWERB\",\"TEILNEHMER_ID\",\"DISZIPLIN\""));
    EXPECT_TRUE(lines[0].endsWith("\"SUMME50\",\"ANZ_SERIEN\",\"DRUCK\""));
    EXPECT_EQ(lines[0].count(',') + 1, 25);
    // The class exports one place, so rank 1 is marked J for printing and rank 2 N.
    EXPECT_TRUE(lines[1].endsWith("\"1\",\"J\"")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("\"1\",\"N\""));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"Sch\u00fctze \"\"Adler\"\"\"")));
    // The slash of the class name cannot stand in a file name and becomes an underscore.
    EXPECT_TRUE(QFile::exists(folder + "/GESAMT_Damen_Jugend.CSV"));

    conn().execute("update bewerb set fest_deck = 'T'");
    DM1->TBewerb.Refresh();
    lauf(1, true);
    EXPECT_EQ(decks, 1);
    EXPECT_TRUE(QFile::exists(folder + "/GESAMT_DECKSERIEN.CSV"));

    // This folder was not created. The run must get through without an exception and must not fall
    // back to the former folder.
    ZelvoConfig->SetDatebExportPfad(dir.filePath("fehlt"));
    QFile::remove(folder + "/GESAMT.CSV");
    lauf(1, true);
    EXPECT_FALSE(QFile::exists(folder + "/GESAMT.CSV"));
}

// A grouped list that could not be printed names its per-class files with
// its other CSV files in the message.
TEST_F(FestGesamt, APrintFailureNamesThePerClassFilesToo) {
    regel("1", 1, 1);
    schuetze(1, 1, {90});
    schuetze(3, 2, {80});
    // Replaces the recording hook with one that reports a failure, so gedruckt and listen stay
    // untouched in this test.
    festgesamt::GesamtDruck() = [](const festgesamt::Druck&) {
        report::notePrintFailure("Gesamtwertung", "Der Drucker kann nicht angesprochen werden.");
    };
    lauf(1, true);
    const QString text = report::takePrintFailureMessage();
    for (const char* name : {"GESAMT.CSV", "GESAMT_Herren.CSV", "GESAMT_Damen.CSV"}) {
        const QString file = folder + "/" + name;
        EXPECT_TRUE(QFile::exists(file)) << name;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(file))) << name << "\n" << text.toStdString();
    }
}

// A birth date that means none is an empty cell of the class files, a real one is written whole.
TEST_F(FestGesamt, TheClassFilesWriteNoBirthDateForTheDatesThatMeanNone) {
    regel("1", 1, 1);
    const struct {
        QDate geb;
        const char* text;
    } cases[] = {{QDate(100, 1, 1), ""}, {QDate(1899, 12, 30), ""}, {QDate(1975, 6, 3), "03.06.1975"}};
    int t = 0;
    for (const auto& c : cases) {
        schuetze(++t, 1, {90.0 - t});
        conn().execute("update schuetzen set geb_datum = :G where schuetzen_id = :T",
                       {{"G", QDateTime(c.geb, QTime(0, 0))}, {"T", t}});
    }
    lauf(1, true);
    QFile herren(folder + "/GESAMT_Herren.CSV");
    ASSERT_TRUE(herren.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(herren.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // Columns are found by their quoted header names; splitting at commas relies on no cell
    // containing one.
    const int spalte = lines[0].split(',').indexOf("\"GEB_DATUM\"");
    ASSERT_GE(spalte, 0);
    const int teilnehmer = lines[0].split(',').indexOf("\"TEILNEHMER_ID\"");
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(',');
        // The quotes are cut off to get the number, and the row is matched to its case by
        // participant rather than by position. The check below keeps the index into cases within
        // range.
        const int id = cells[teilnehmer].mid(1, cells[teilnehmer].size() - 2).toInt();
        ASSERT_TRUE(id >= 1 && id <= 3) << lines[i].toStdString();
        EXPECT_EQ(cells[spalte], QString("\"%1\"").arg(cases[id - 1].text)) << id;
    }
}

TEST_F(FestGesamt, AnErrorLeavesTheWorkTableAndTheRanksAsTheyWere) {
    regel("1", 1, 1);
    schuetze(1, 1, {90});
    schuetze(2, 1, {95});
    lauf();
    // A sort order set by the caller, which the run must restore even when it fails.
    DM1->TFestserien.setIndexFieldNames("SUMME");
    // A successful run would now store 99 and put participant 1 first, so the old 90 and rank 2
    // below prove that the changes were rolled back.
    conn().execute("update festserien set summe = 99 where teilnehmer_id = 1");
    failingTrigger(file, "festgesamt", "before insert", "new.teilnehmer_id = 1");
    EXPECT_THROW(lauf(), std::exception);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(g(1, "summe").toDouble(), 90);
    EXPECT_EQ(rang(1).toInt(), 2);
    EXPECT_EQ(rang(2).toInt(), 1);
    EXPECT_EQ(DM1->TFestserien.IndexFieldNames(), "SUMME");
}

TEST(FestSort, TheSortBufferKeepsValueAndKeyTogether) {
    festgesamt::FloatList l{};
    const double v[] = {90, 0, 96, 93};
    for (int i = 0; i < 4; ++i)
        l[i] = {v[i], QString::number(v[i])};
    // Mode 1 sorts downwards to 96, 93, 90, 0. Each text must travel with its number, as it serves
    // as the tie-break key.
    festgesamt::SortFloatArray(l, 4, 1);
    EXPECT_EQ(l[0].summe, 96);
    EXPECT_EQ(l[0].deck, "96");
    EXPECT_EQ(l[3].summe, 0);
    for (int i = 0; i < 4; ++i)
        l[i] = {v[i], QString::number(v[i])};
    // Mode 2 sorts upwards but keeps 0 at the end: 90, 93, 96, 0. This is what times need, where 0
    // stands for a missing one.
    festgesamt::SortFloatArray(l, 4, 2);
    EXPECT_EQ(l[0].summe, 90);
    EXPECT_EQ(l[2].summe, 96);
    EXPECT_EQ(l[3].summe, 0);
    EXPECT_EQ(l[3].deck, "0");
}

} // namespace
