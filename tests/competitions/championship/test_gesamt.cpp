/*
 * Checks the calculation of the overall ranking against a real database: ranks and averages in
 * gesamt, the finalist flags in teilnehmer and the rows of finale or finale2013. The tests store a
 * competition, its classes and its participants, then call run, which passes an order to
 * GesamtBerechnen, and read the results back by SQL or in the order of BuildGesamtSQL. Everything
 * has to be in the tables before run, as it works on what is stored there. The last test goes
 * through the two print functions and the report form instead.
 */
#include "CoreFixture.h"

#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/Rangliste.h"
#include "core/datamodule/config.h"
#include "data/Query.h"
#include "platform/Folders.h"
#include "report/PreviewDialog.h"

#include <QDir>
#include <QFile>
#include <QLocale>

using namespace championship;

namespace {

class GesamtDb : public ListDb {
protected:
    void SetUp() override {
        ListDb::SetUp();
    }
    // Replaces competition 1, so a loop can call this again with other rules. TBewerb is reloaded
    // afterwards because the row was changed by SQL, not through the dataset.
    void bewerb(const QString& wertungsart, int anzahlBeste = 0, bool finale2013 = false, int art = 1) {
        conn().execute("delete from bewerb where bewerb_id = 1");
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                       "mannschaftswertung, wertungsart, anzahl_beste_serien, zuschlag_einzelwertung, finale2013, "
                       "schnitt_bei_runden, datum_von) values (1, 'Kreismeisterschaft', :ART, 'T', 0, 'N', 'N', :W, "
                       ":AB, 'T', :F13, 'T', :VON)",
                       {{"W", wertungsart}, {"AB", anzahlBeste}, {"F13", finale2013 ? "T" : "F"}, {"ART", art},
                        {"VON", QDateTime(QDate(2026, 3, 1), QTime())}});
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    }
    // anzahl is how many may enter the final and stays null unless given; sortierung decides where
    // the class stands in the list, whatever its id.
    void klasse(int id, int sortierung, const QString& finale = "F", const QVariant& anzahl = {}, int schuss = 60,
                const QString& zehntel = "F", const QString& zuschlagArt = "N") {
        conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, anzahl_im_finale, "
                       "klassen_id, disziplin, schuss_pro_scheibe, zehntel, sortierung, zuschlag_art) values (1, :ID, "
                       ":S, :F, :A, 7, 'LG', 1, :Z, :SORT, :ZA)",
                       {{"ID", id}, {"S", schuss}, {"F", finale}, {"A", anzahl}, {"Z", zehntel}, {"SORT", sortierung},
                        {"ZA", zuschlagArt}});
    }
    // One id serves as shooter, shooter number and participant. summe60 is stored as given and is
    // not added up from serien, so a test can set a tie and the series that break it separately;
    // missing series are filled with zeros up to six.
    void teilnehmer(int id, int klasse, double summe60, QList<double> serien = {}, int zuschlag = 0,
                    const QString& zuname = {}) {
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:ID, :Z, 'Vorname', :G, 1, 'A')",
                       {{"ID", id}, {"Z", zuname.isEmpty() ? QString("Zuname%1").arg(id) : zuname},
                        {"G", QDateTime(QDate(1980, 1, 1), QTime())}});
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, zuschlag) values (1, :ID, :ID, :ID, :K, 1, :Z)",
                       {{"ID", id}, {"K", klasse}, {"Z", zuschlag}});
        while (serien.size() < 6) serien.append(0);
        conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, summe60, summe1, summe2, summe3, summe4, "
                       "summe5, summe6, anz_iz) values (1, :ID, :S60, :S1, :S2, :S3, :S4, :S5, :S6, 5)",
                       {{"ID", id}, {"S60", summe60}, {"S1", serien[0]}, {"S2", serien[1]}, {"S3", serien[2]},
                        {"S4", serien[3]}, {"S5", serien[4]}, {"S6", serien[5]}});
    }
    // klasse -1 takes in every class; a class id limits the run to that class.
    void run(int modus = 1, int klasse = -1, bool gruppiert = true) {
        GesamtAuftrag a;
        a.bewerbId = 1;
        a.modus = modus;
        a.turnierklassenId = klasse;
        a.gruppiert = gruppiert;
        GesamtBerechnen(a);
    }
    // (participant, rank) in the grouped list's order.
    QList<QPair<int, int>> liste(bool wertungsartA) {
        data::Query q(conn(), BuildGesamtSQL(wertungsartA));
        q.bind("BEWERB_ID", 1).exec();
        QList<QPair<int, int>> out;
        while (q.next()) out.append({q.value("TEILNEHMER_ID").toInt(), q.value("RANG").toInt()});
        return out;
    }
    QVariant gesamt(int teilnehmer, const QString& column) {
        return conn().selectValue("select " + column + " from gesamt where teilnehmer_id = :T", {{"T", teilnehmer}});
    }
    QString flag(int teilnehmer) {
        return conn().selectValue("select finale from teilnehmer where teilnehmer_id = :T", {{"T", teilnehmer}}).toString();
    }
    QStringList finale(const QString& table = "finale") {
        data::Query q(conn(), "select teilnehmer_id, finale from " + table + " order by teilnehmer_id");
        q.exec();
        QStringList out;
        while (q.next()) out.append(q.value(0).toString() + q.value(1).toString());
        return out;
    }
};

} // namespace

TEST_F(GesamtDb, TiesBreakByTheSeriesOfTheEvaluationModeAndClassesComeBySortPosition) {
    // Participants 1 and 2 tie at 380 in class 1. Under A the sixth series decides, 98 against 97,
    // so 1 leads; in the other two modes 2 leads with his 99. The average divides by the 60 shots
    // of the class, but under B by the two best series of ten shots: 380 / 20 = 19.
    const struct {
        const char* wertungsart;
        QList<QPair<int, int>> order;
        double schnittX;
    } cases[] = {
        {"A", {{1, 1}, {2, 2}}, 380.0 / 60},
        {"B", {{2, 1}, {1, 2}}, 380.0 / 20},
        {"", {{2, 1}, {1, 2}}, 380.0 / 60},
    };
    for (const auto& c : cases) {
        conn().execute("delete from teilnehmer");
        conn().execute("delete from durchgang");
        conn().execute("delete from schuetzen");
        conn().execute("delete from turnierklassen");
        bewerb(c.wertungsart, 2);
        klasse(1, 5);
        klasse(2, 1);
        klasse(3, 5);
        teilnehmer(1, 1, 380, {95, 0, 0, 0, 0, 98}, 0, "X");
        teilnehmer(2, 1, 380, {99, 0, 0, 0, 0, 97}, 0, "Y");
        teilnehmer(3, 2, 300);
        teilnehmer(4, 3, 190);
        teilnehmer(5, 3, 191);
        run();
        const bool a = QString(c.wertungsart) == "A";
        // Class 2 comes first with sort position 1. Classes 1 and 3 share position 5 but stay
        // separate blocks, each ranked from 1: in class 3 participant 5 with 191 is ahead of 4
        // with 190.
        QList<QPair<int, int>> want{{3, 1}};
        want += c.order;
        want += {{5, 1}, {4, 2}};
        EXPECT_EQ(liste(a), want) << c.wertungsart;
        EXPECT_NEAR(gesamt(1, "SCHNITT").toDouble(), c.schnittX, 1e-9) << c.wertungsart;
    }
    // gesamt does not hold the plain class id here: for class 1 the column reads 2147483646, and
    // the CSV line in the last test carries the same number.
    EXPECT_EQ(gesamt(1, "TURNIERKLASSEN_ID").toInt(), 2147483646);
    EXPECT_FALSE(conn().inTransaction());
}

// The database ignores trailing blanks when it sorts: the ranks of a tie
// follow the printed order, "Adler " Anna before "Adler" Berta.
TEST_F(GesamtDb, TiedRanksFollowTheListsOrderWhateverTrailingBlanks) {
    bewerb("A");
    klasse(1, 1);
    teilnehmer(1, 1, 380, {95, 95, 95, 95}, 0, "Adler ");
    teilnehmer(2, 1, 380, {95, 95, 95, 95}, 0, "Adler");
    teilnehmer(3, 1, 380, {95, 95, 95, 95}, 0, "Adler");
    conn().execute("update schuetzen set vorname = case schuetzen_id when 1 then 'Anna' when 2 then 'Berta' "
                   "else 'Carla' end");
    run();
    EXPECT_EQ(liste(true), (QList<QPair<int, int>>{{1, 1}, {2, 2}, {3, 3}}));
    // Equal, as blanks at the end do not count. The tab, code 9, sorts below the blank, code 32,
    // with which the shorter name is padded; Z, code 90, sorts before Ä, code 196, unlike in a
    // German dictionary.
    EXPECT_EQ(championship::ascending(QString("Adler "), QString("Adler")), 0);
    EXPECT_LT(championship::ascending(QString("Adler\t"), QString("Adler")), 0); // below the padding blank
    EXPECT_LT(championship::ascending(QString("Zorn"), QString("Ärger")), 0);    // code order
}

// The work table is shared by every competition: one competition's list
// leaves another's rows (its final reads them) and lists only its own.
TEST_F(GesamtDb, AListLeavesTheOtherCompetitionsRowsOfTheWorkTable) {
    bewerb("A");
    klasse(1, 1);
    teilnehmer(1, 1, 380);
    conn().execute("insert into gesamt (bewerb_id, teilnehmer_id, summe60, rang) values (2, 1, 500, 1)");
    run();
    EXPECT_EQ(conn().selectValue("select count(*) from gesamt where bewerb_id = 2").toInt(), 1);
    EXPECT_EQ(liste(true), (QList<QPair<int, int>>{{1, 1}}));
    run();
    EXPECT_EQ(conn().selectValue("select count(*) from gesamt where bewerb_id = 1").toInt(), 1);
}

TEST_F(GesamtDb, AveragesAndTheHandicapCap) {
    // Case 1: 190 + 30 = 220 is capped at 200, the most that two series can reach, and the average
    // leaves out the handicap, 190 / 20 = 9.5. Cases 2 and 3: the grouped list drops the tenths
    // for the average, 575 / 60, the ungrouped one keeps them. Case 4: with no number of best
    // series set there are no shots to divide by, and the average is 0.
    const struct {
        const char* wertungsart;
        int anzahlBeste;
        const char* zehntel;
        int zuschlag;
        double summe60;
        bool gruppiert;
        double gesamt, schnitt;
    } cases[] = {
        {"B", 2, "F", 30, 190.0, true, 200.0, 9.5},
        {"A", 0, "T", 0, 575.3, true, 575.3, 575.0 / 60},
        {"A", 0, "T", 0, 575.3, false, 575.3, 575.3 / 60},
        {"B", 0, "F", 0, 190.0, true, 190.0, 0.0},
    };
    for (const auto& c : cases) {
        conn().execute("delete from teilnehmer");
        conn().execute("delete from durchgang");
        conn().execute("delete from schuetzen");
        conn().execute("delete from turnierklassen");
        bewerb(c.wertungsart, c.anzahlBeste);
        klasse(1, 1, "F", {}, 60, c.zehntel, "F");
        teilnehmer(1, 1, c.summe60, {}, c.zuschlag);
        run(1, -1, c.gruppiert);
        EXPECT_NEAR(gesamt(1, "SUMME60").toDouble(), c.gesamt, 1e-9) << c.wertungsart << c.summe60;
        EXPECT_NEAR(gesamt(1, "SCHNITT").toDouble(), c.schnitt, 1e-9) << c.wertungsart << c.summe60;
        EXPECT_EQ(gesamt(1, "RANG").toInt(), 1);
    }
}

TEST_F(GesamtDb, OldRulesQualifyUpToTheClassCountAndKeepStoredFinalShots) {
    bewerb("A");
    klasse(1, 1, "T", 6);
    // The totals run from 399 down to 393, so with six places participant 7 just misses the final.
    for (int id = 1; id <= 7; ++id) teilnehmer(id, 1, 400 - id);
    teilnehmer(8, 1, 0);  // no result yet
    conn().execute("update teilnehmer set finale = 'T' where teilnehmer_id = 8");
    for (int id : {2, 7, 8})
        conn().execute("insert into finale (bewerb_id, teilnehmer_id, turnierklassen_id, rang, r1, finale) "
                       "values (1, :T, 1, 9, 10.5, 'J')",
                       {{"T", id}});
    run();
    EXPECT_EQ(finale(), (QStringList{"1J", "2J", "3J", "4J", "5J", "6J"}));
    // The shot already entered stays, while total and rank are renewed: participant 2 goes from
    // rank 9 to 2, and participant 3 gets 400 - 3 = 397.
    EXPECT_DOUBLE_EQ(conn().selectValue("select r1 from finale where teilnehmer_id = 2").toDouble(), 10.5);
    EXPECT_DOUBLE_EQ(conn().selectValue("select summe60 from finale where teilnehmer_id = 3").toDouble(), 397.0);
    EXPECT_EQ(conn().selectValue("select rang from finale where teilnehmer_id = 2").toInt(), 2);
    EXPECT_EQ(flag(6), "T");
    EXPECT_EQ(flag(7), "F");
    // Not listed: a GESAMT row without rank, the final row gone, the flag as it was.
    EXPECT_TRUE(gesamt(8, "RANG").isNull());
    EXPECT_EQ(flag(8), "T");
}

TEST_F(GesamtDb, RulesOf2013QualifyTheFirstEightWhateverTheCount) {
    bewerb("A", 0, true);
    // The count of 2 has no effect under these rules, and the count of 8 in class 2 does not help
    // participant 10, because finale F gives his class no final.
    klasse(1, 1, "T", 2);
    klasse(2, 2, "F", 8);
    for (int id = 1; id <= 9; ++id) teilnehmer(id, 1, 400 - id);
    teilnehmer(10, 2, 399);
    run();
    EXPECT_EQ(finale("finale2013"), (QStringList{"1J", "2J", "3J", "4J", "5J", "6J", "7J", "8J"}));
    EXPECT_EQ(flag(9), "F");
    EXPECT_EQ(flag(10), "F");
    EXPECT_EQ(conn().selectValue("select rang from finale2013 where teilnehmer_id = 8").toInt(), 8);
}

TEST_F(GesamtDb, AClassListLeavesTheOtherClassesFinalsAlone) {
    bewerb("A");
    klasse(1, 1, "T", 1);
    klasse(2, 2, "T", 1);
    teilnehmer(1, 1, 390);
    teilnehmer(2, 1, 380);
    teilnehmer(3, 2, 370);
    teilnehmer(4, 2, 360);
    run();
    ASSERT_EQ(finale(), (QStringList{"1J", "3J"}));
    // 395 puts 2 ahead of 1 with 390. The run for class 1 swaps these two in the final and leaves
    // participant 3 of class 2 with his row and flag.
    conn().execute("update durchgang set summe60 = 395 where teilnehmer_id = 2");
    run(2, 1);
    EXPECT_EQ(finale(), (QStringList{"2J", "3J"}));
    EXPECT_EQ(flag(3), "T");
    EXPECT_EQ(flag(4), "F");
    EXPECT_EQ(flag(1), "F");
}

TEST_F(GesamtDb, AFailureLeavesGesamtFlagsAndFinalRowsAsTheyWere) {
    bewerb("A");
    klasse(1, 1, "T", 2);
    for (int id = 1; id <= 3; ++id) teilnehmer(id, 1, 400 - id);
    run();
    ASSERT_EQ(finale(), (QStringList{"1J", "2J"}));
    conn().execute("update durchgang set summe60 = 500 where teilnehmer_id = 3");
    // The trigger divides by zero for rank 1 only. Participant 3, raised to 500, is the new first
    // and has no final row yet, so the run fails on inserting him.
    conn().execute("create trigger finale_fehler for finale before insert as begin "
                   "new.rang = 1 / (new.rang - 1); end");
    EXPECT_THROW(run(), data::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(finale(), (QStringList{"1J", "2J"}));
    EXPECT_EQ(flag(3), "F");
    EXPECT_EQ(gesamt(3, "RANG").toInt(), 3);
    EXPECT_EQ(count("select count(*) from gesamt"), 3);
}

TEST_F(GesamtDb, BothListsPrintLogAndLeaveTheirCsv) {
    bewerb("A", 0, false, 3);
    klasse(1, 1, "F");
    teilnehmer(1, 1, 380, {60, 61, 62, 63, 64, 70});
    teilnehmer(2, 1, 0);
    // With the preview on, printing stops in a modal dialog that would wait for the user, so a
    // handler that closes it is set before each of the two calls. A closed preview still counts in
    // report_log, as the two checks below show.
    ZelvoConfig->SetVorschau(true);
    testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
    Gesamtauswertung(1, -1);
    testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
    GesamtauswertungOhneKlassen(2, 1);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Gesamtauswertung'"), 1);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Gesamtliste'"), 1);

    QFile csv(dir.filePath("export/MEISTER_GESAMT.CSV"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);  // title, one listed participant, end
    // The byte order mark is a literal of its own, because in one piece the B and E of BEWERB_ID
    // would be read as further digits of the hex escape. The closing carriage return is left over
    // from the split at the line feed.
    EXPECT_EQ(lines[0], "\xEF\xBB\xBF" "BEWERB_ID;TEILNEHMER_ID;DISZIPLIN;RANG;ZUNAME;VORNAME;VEREIN;SUMME60;SUMME1;"
                        "SUMME2;SUMME3;SUMME4;SUMME5;SUMME6;ANZ10;ANZ9;ANZ8;ANZ7;ANZ6;ANZ5;ANZ4;ANZ3;ANZ2;ANZ1;DATUM_VON;"
                        "DATUM_BIS;BEZEICHNUNG;TURNIERKLASSEN_ID;SCHNITT;ANZ_IZ;PUNKTE;NAME;ANZ_IZ_BESTE;ZEHNTEL;"
                        "SORTIERUNG\r");
    EXPECT_TRUE(lines[1].startsWith("1;1;")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(";2147483646;")) << lines[1].toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("export/MEISTER_KLASSE.CSV")));

    // Kind 3: series right to left, the total white; championships show "IZ".
    TfrmReportMeisterGesamt form;
    // Setup fits the form to the competition on which TBewerb stands, so the first printed series
    // shows SUMME6. White text does not show on white paper, which hides the total without
    // removing its field.
    form.Setup(dm().TBewerb);
    form.Open(BuildGesamtSQL(true));
    report::Band* row = form.RLReport.band("Zeile");
    EXPECT_EQ(row->elementAs<report::FieldText>("Serie1")->field(), "SUMME6");
    EXPECT_EQ(row->elementAs<report::FieldText>("SUMME60")->color(), QColor(Qt::white));
    EXPECT_EQ(form.RLReport.band("Klasse")->elementAs<report::Label>("LetzteTitel")->caption(), "IZ");
    EXPECT_EQ(form.RLLabelGesamtliste->color(), QColor(Qt::white));
}
