/*
 * Checks the team scoring of a festival competition. A test writes rules, teams, members and
 * series by SQL, starts the scoring through lauf and reads the stored results back, mg from the
 * member table and tm from the team table. SetUp replaces the print hook, so the fixture keeps
 * title, flags and team order instead of a printout. Rules go through regeln before lauf, as it
 * also refreshes the open competition record.
 */
#include "FestivalFixture.h"

#include "competitions/festival/FestGesamt.h"
#include "competitions/festival/FestMannschaftswertung.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Festival 1, sub-competition 1 (10 shots) with the festival classes 1 (master 7, sort 2) and 2
// (master 8, sort 1); teams, members and series are made per test.
class FestMannschaft : public FestivalDb {
protected:
    void SetUp() override {
        FestivalDb::SetUp();
        conn().execute("update klassen set bezeichnung = 'Herren' where klassen_id = 7");
        conn().execute("update klassen set bezeichnung = 'Damen' where klassen_id = 8");
        fest(1);
        unterbewerb(1, 1, "Luftgewehr", "1", 10, 40, 4);
        festklasse(1, 1, 1, 7);
        festklasse(1, 1, 2, 8);
        // The sort numbers run against the class ids, so a list ordered by id would show up as a
        // wrong order.
        conn().execute("update festklassen set sortierung = 2 where festklassen_id = 1");
        conn().execute("update festklassen set sortierung = 1 where festklassen_id = 2");
        oeffne(1);
        folder = dir.filePath("export");
        QDir().mkpath(folder);
        ZelvoConfig->SetDatebExportPfad(folder);
        platform::setCommonAppDataDirForTesting(appData.path());
        // The hook takes the place of the printout and copies what it is given into the fixture.
        // It holds this, so TearDown has to replace it before the fixture is gone.
        festmannschaftswertung::MannschaftDruck() = [this](const festmannschaftswertung::Druck& d) {
            titel = d.titel;
            gruppe = d.klassenGruppe;
            serie6 = d.sumSerie6;
            gedruckt.clear();
            for (d.liste.First(); !d.liste.Eof(); d.liste.Next())
                gedruckt << d.liste.FieldByName("MANNSCHAFT_ID").AsInteger();
            // The members query is optional and takes one team at a time, so it is closed, given
            // the first listed team and opened again; with an empty list value(0) passes 0. Unlike
            // gedruckt, mitglieder is not cleared, so a second detail run in one test would add to
            // it.
            if (d.mitglieder) {
                d.mitglieder->Close();
                d.mitglieder->setParam("MANNSCHAFT_ID", gedruckt.value(0));
                d.mitglieder->Open();
                for (d.mitglieder->First(); !d.mitglieder->Eof(); d.mitglieder->Next())
                    mitglieder << d.mitglieder->FieldByName("TEILNEHMER_ID").AsInteger();
            }
        };
    }
    void TearDown() override {
        festmannschaftswertung::MannschaftDruck() = [](const festmannschaftswertung::Druck&) {};
        platform::setCommonAppDataDirForTesting({});
        FestivalDb::TearDown();
    }
    // MANN_EINTEILUNG, MANN_ANZAHL_GEWERTET (m), MANN_ANZAHL_WERTUNGSART, MANN_SERIEN_GEWERTET (k),
    // MANN_SERIEN_WERTUNGSART.
    void regeln(int einteilung, int m, int teilnehmerRegel, int k, int serienRegel) {
        conn().execute(
            "update bewerb set mann_einteilung = :E, mann_anzahl_gewertet = :M, "
            "mann_anzahl_wertungsart = :TR, mann_serien_gewertet = :K, mann_serien_wertungsart = :SR "
            "where bewerb_id = 1",
            {{"E", einteilung}, {"M", m}, {"TR", teilnehmerRegel}, {"K", k}, {"SR", serienRegel}});
        // The update goes past the open dataset, so TBewerb is refreshed and set on competition 1
        // again; otherwise the scoring could see the rules of an earlier call. A failed
        // ASSERT_TRUE ends this helper, not the calling test.
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    }
    // Festival class 0 stands for a team without a class of its own and is stored as a null of
    // type int.
    void team(int id, int festklasse = 0) {
        conn().execute(
            "insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id, "
            "festklassen_id) values (1, :M, :N, 1, :K)",
            {{"M", id},
             {"N", QString("Team %1").arg(id)},
             {"K", festklasse == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(festklasse)}});
    }
    // Participant t in team m with an entry in festival class k and series totals (numbered from
    // 1; a negative total skips the number); marked lists the numbers with the team mark.
    void mitglied(int m, int t, int k, const QList<double>& summen, const QList<int>& markiert = {},
                  const QString& zuname = {}, const QString& vorname = "Vorname") {
        // The participant and his class entry are written before the membership and series that
        // carry his id. Series n takes summen[n - 1]: {85, 92} makes series 1 with 85 and series 2
        // with 92.
        teilnehmer(1, t, zuname.isEmpty() ? QString("Name%1").arg(t) : zuname, vorname);
        eintrag(1, 1, t, k);
        conn().execute("insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id, "
                       "teilnehmer_id) values (1, 1, :M, :T)",
                       {{"M", m}, {"T", t}});
        for (int n = 1; n <= summen.size(); ++n) {
            if (summen[n - 1] < 0) continue;
            conn().execute(
                "insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, "
                "summe, mannschaft) values (1, 1, :T, :N, :S, :MK)",
                {{"T", t}, {"N", n}, {"S", summen[n - 1]}, {"MK", markiert.contains(n) ? "M" : "F"}});
        }
    }
    QVariant mg(int t, const QString& col) {
        return conn().selectValue("select " + col + " from festmannschaftauswertung where teilnehmer_id = :T",
                                  {{"T", t}});
    }
    QVariant tm(int m, const QString& col) {
        return conn().selectValue("select " + col + " from mannschaftsauswertung where mannschaft_id = :M",
                                  {{"M", m}});
    }
    // Type 1 gives the plain list, type 2 the detail list with the members query. A run scores the
    // teams anew, so a test may change rules or rows and call it again.
    void lauf(int typ = 1) {
        festmannschaftswertung::Lauf l;
        l.typ = typ;
        festmannschaftswertung::Mannschaftswertung(dm(), l);
    }
    QString folder, titel;
    QTemporaryDir appData;
    bool gruppe = false, serie6 = false;
    QList<int> gedruckt, mitglieder;
};

TEST_F(FestMannschaft, BestSeriesFillTheFirstSlotsAndTheSixBest) {
    // Three series count by rule 2. The best of 85, 92, 88 and 90 are 92, 90 and 88, together 270;
    // they fill the slots from the highest down, not by series number.
    regeln(2, 3, 1, 3, 2);
    team(1, 1);
    mitglied(1, 1, 1, {85, 92, 88, 90});
    lauf();
    EXPECT_EQ(mg(1, "s1").toDouble(), 92);
    EXPECT_EQ(mg(1, "s2").toDouble(), 90);
    EXPECT_EQ(mg(1, "s3").toDouble(), 88);
    for (const char* s : {"s4", "s40", "s100"}) {
        EXPECT_FALSE(mg(1, s).isNull()) << s;
        EXPECT_EQ(mg(1, s).toDouble(), 0) << s;
    }
    EXPECT_EQ(mg(1, "summe").toDouble(), 270);
    // d1 to d6 reach beyond the three counted series: 85 is not in the total but stands in d4.
    // Places without a series are 0.
    const double d[] = {92, 90, 88, 85, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mg(1, QString("d%1").arg(i + 1)).toDouble(), d[i]) << i;
    EXPECT_EQ(tm(1, "ges1").toDouble(), 270);
    EXPECT_EQ(tm(1, "gesamt").toDouble(), 270);
    EXPECT_EQ(tm(1, "s1a").toDouble(), 92);
    EXPECT_EQ(tm(1, "schuss").toDouble(), 30);
    EXPECT_FALSE(serie6);
    EXPECT_EQ(titel, "Mannschaftsliste");
}

// Every series rule counts k series of a member.
TEST_F(FestMannschaft, EachSeriesRuleCountsKSeries) {
    // Rule 1 counts five of seven series, 5 x 90 = 450. Rule 3 counts marked series, and with k =
    // 5 the three there are suffice: 91 + 92 + 93 = 276. Rule 2 with k = 8 gives 720, more than
    // the six places s1a to s6a add up to, so the total cannot be taken from these places.
    struct Fall {
        int serienRegel, k;
        QList<double> summen;
        QList<int> markiert;
        double ges;
        QList<double> plaetze;
    } faelle[] = {
        {1, 5, {90, 90, 90, 90, 90, 90, 90}, {}, 450, {90, 90, 90, 90, 90, 0}},
        {3, 5, {80, 91, 80, 80, 92, 80, 80, 93}, {2, 5, 8}, 276, {91, 92, 93, 0, 0, 0}},
        {2, 8, {90, 90, 90, 90, 90, 90, 90, 90}, {}, 720, {90, 90, 90, 90, 90, 90}},
    };
    for (const Fall& f : faelle) {
        // The cases reuse the same ids, so the rows of the case before are removed, those that
        // refer to a team or participant first.
        conn().execute("delete from festserien");
        conn().execute("delete from festmannschaftteilnehmer");
        conn().execute("delete from festteilnehmerklassen");
        conn().execute("delete from festmannschaft");
        conn().execute("delete from teilnehmer");
        regeln(2, 3, 1, f.k, f.serienRegel);
        team(1, 1);
        mitglied(1, 1, 1, f.summen, f.markiert);
        lauf();
        EXPECT_EQ(tm(1, "ges1").toDouble(), f.ges) << f.serienRegel;
        EXPECT_EQ(tm(1, "gesamt").toDouble(), f.ges) << f.serienRegel;
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(tm(1, QString("s%1a").arg(j + 1)).toDouble(), f.plaetze[j]) << f.serienRegel << " " << j;
        EXPECT_EQ(mg(1, "summe").toDouble(), f.ges) << f.serienRegel;
    }
}

TEST_F(FestMannschaft, AMemberWithoutMarkedSeriesDoesNotCount) {
    // Two members count, by marked series. Member 1 has the highest series but no mark, so he
    // takes no place and members 2 and 3 move up. Member 3 counts his series 2 alone: 90 + 80 + 70
    // = 240.
    regeln(2, 2, 1, 2, 3);
    team(1, 1);
    mitglied(1, 1, 1, {95, 95});
    mitglied(1, 2, 1, {90, 80}, {1, 2});
    mitglied(1, 3, 1, {70, 70}, {2});
    lauf();
    // The query finds the row by this same column, so a null means that member 1 has no row.
    EXPECT_TRUE(mg(1, "teilnehmer_id").isNull());
    EXPECT_EQ(tm(1, "t1").toString(), "Name2 Vorname");
    EXPECT_EQ(tm(1, "t2").toString(), "Name3 Vorname");
    EXPECT_EQ(tm(1, "gesamt").toDouble(), 240);
}

TEST_F(FestMannschaft, CountedAndReserveMembers) {
    // Rule 1: the three lowest ids count, the others are not written.
    regeln(2, 3, 1, 1, 1);
    team(1, 1);
    // Inserted from 5 down to 1, so the order of insertion cannot pass for the order by id.
    for (int t = 5; t >= 1; --t)
        mitglied(1, t, 1, {double(80 + t)});
    lauf();
    EXPECT_EQ(tm(1, "t1").toString(), "Name1 Vorname");
    EXPECT_EQ(tm(1, "t3").toString(), "Name3 Vorname");
    EXPECT_TRUE(tm(1, "t4").isNull());
    EXPECT_TRUE(tm(1, "ges4").isNull());
    EXPECT_EQ(tm(1, "gesamt").toDouble(), 81 + 82 + 83);

    // Rule 3: the best three count; members 4 and 5 give GES4 and GES5 only, which break a tie.
    regeln(2, 3, 3, 1, 1);
    team(2, 1);
    // Members 14 and 15 get 70 and 71. The higher id has the higher total, so ges4 = 71 and ges5 =
    // 70 show that reserves are ordered by result.
    for (int t = 11; t <= 15; ++t)
        mitglied(2, t, 1, {t <= 13 ? 90.0 : 70.0 + t - 14});
    team(3, 1);
    for (int t = 21; t <= 25; ++t)
        mitglied(3, t, 1, {t <= 23 ? 90.0 : 80.0});
    lauf();
    EXPECT_EQ(tm(2, "gesamt").toDouble(), 270);
    EXPECT_EQ(tm(2, "ges4").toDouble(), 71);
    EXPECT_EQ(tm(2, "ges5").toDouble(), 70);
    EXPECT_TRUE(tm(2, "t4").isNull());
    EXPECT_TRUE(tm(2, "s1d").isNull());
    // The run takes in team 1 again: by rule 3 its 85, 84 and 83 count instead of 81, 82 and 83.
    EXPECT_EQ(tm(1, "gesamt").toDouble(), 85 + 84 + 83);
    EXPECT_EQ(gedruckt, (QList<int>{3, 2, 1})); // 80 before 71 on GES4
    EXPECT_EQ(tm(3, "rang").toInt(), 1);
}

TEST_F(FestMannschaft, TeamOrderByClassThenTotalThenLastSeries) {
    regeln(1, 11, 1, 6, 1);
    // Class 1 "Herren" (sort 2) and class 2 "Damen" (sort 1): Damen first, ranks restart.
    team(1, 1);
    // Teams 1 and 2 both reach 541 and differ in the place of the 91, series 6 for team 1 and
    // series 5 for team 2. Team 1 wins if the comparison begins at the last series.
    mitglied(1, 1, 1, {90, 90, 90, 90, 90, 91});
    team(2, 1);
    mitglied(2, 2, 1, {90, 90, 90, 90, 91, 90});
    team(3, 2);
    mitglied(3, 3, 2, {50});
    lauf();
    EXPECT_EQ(gedruckt, (QList<int>{3, 1, 2})); // equal totals: SUMSERIE6 first
    EXPECT_EQ(tm(3, "rang").toInt(), 1);
    EXPECT_EQ(tm(1, "rang").toInt(), 1);
    EXPECT_EQ(tm(2, "rang").toInt(), 2);
    EXPECT_EQ(tm(1, "klassen_name").toString(), "Herren");
    // The class is stored as the largest 32-bit int less the master class id, here 7.
    EXPECT_EQ(tm(1, "turnierklassen_id").toInt(), 2147483647 - 7);
    EXPECT_TRUE(gruppe);
    EXPECT_TRUE(serie6);

    // Ungrouped: the totals alone; the 11th member's series counts in no series sum.
    regeln(2, 11, 1, 6, 1);
    for (int t = 30; t < 39; ++t)
        mitglied(3, t, 2, {40});
    // Participant 3 and the nine above make ten members, so this is the eleventh. His 5 x 1 + 9 =
    // 14 goes into his own total and the team's, 50 + 360 + 14 = 424, while sumserie6 stays 0 in
    // spite of his 9.
    mitglied(3, 39, 2, {1, 1, 1, 1, 1, 9});
    lauf();
    EXPECT_EQ(tm(3, "sumserie1").toDouble(), 50 + 9 * 40);
    EXPECT_EQ(tm(3, "sumserie6").toDouble(), 0);
    EXPECT_EQ(tm(3, "ges11").toDouble(), 14);
    EXPECT_EQ(tm(3, "gesamt").toDouble(), 50 + 9 * 40 + 14);
    EXPECT_EQ(tm(3, "rang").toInt(), 3);
    EXPECT_FALSE(gruppe);
}

TEST_F(FestMannschaft, HandicapAndTheTeamsClassFromItsFirstMember) {
    regeln(1, 3, 1, 2, 1);
    // The team has no class. Its first member is entered in class 2 and the second in class 1, so
    // Damen in the result comes from the first.
    team(1);
    mitglied(1, 1, 2, {95, 85}, {}, "Huber", "Anna");
    conn().execute("update teilnehmer set zuschlag = 10 where teilnehmer_id = 1");
    conn().execute("update bewerb set zuschlag_art = 'F' where bewerb_id = 1");
    mitglied(1, 2, 1, {80, 80});
    lauf();
    // The surcharge of 10 makes 95 into 100 and not 105, as the series is cut at its maximum; 85
    // gets it in full.
    EXPECT_EQ(mg(1, "s1").toDouble(), 100);
    EXPECT_EQ(mg(1, "s2").toDouble(), 95);
    EXPECT_EQ(tm(1, "t1").toString(), "Huber Anna");
    EXPECT_EQ(tm(1, "turnierklassen_id").toInt(), 2147483647 - 8);
    EXPECT_EQ(tm(1, "klassen_name").toString(), "Damen");
    EXPECT_EQ(tm(1, "sortierung").toInt(), 1);
}

// A team class without a sort number keeps it empty and comes before one
// numbered 0, as the list's query orders the stored rows.
TEST_F(FestMannschaft, AClassWithoutSortNumberStaysEmptyAndComesFirst) {
    // Class 1 gets 0 and class 2 null. Both read as 0 through toInt(), so the null checks below
    // tell them apart.
    conn().execute("update festklassen set sortierung = 0 where festklassen_id = 1");
    conn().execute("update festklassen set sortierung = null where festklassen_id = 2");
    regeln(1, 3, 1, 2, 1);
    team(1, 1);
    mitglied(1, 1, 1, {95, 95});
    team(2, 2);
    mitglied(2, 2, 2, {80, 80});
    lauf();
    EXPECT_FALSE(tm(1, "sortierung").isNull());
    EXPECT_EQ(tm(1, "sortierung").toInt(), 0);
    EXPECT_TRUE(tm(2, "sortierung").isNull());
    // Team 2 has 160 against 190 and is still listed first, because the class order comes before
    // the total.
    EXPECT_EQ(gedruckt, (QList<int>{2, 1}));
    EXPECT_EQ(tm(2, "rang").toInt(), 1);
    EXPECT_EQ(tm(1, "rang").toInt(), 1);
}

TEST_F(FestMannschaft, MembersListAndCsv) {
    regeln(2, 3, 2, 2, 2);
    team(1, 1);
    mitglied(1, 1, 1, {80, 80});
    mitglied(1, 2, 1, {90, 90});
    QFile::remove(QDir(folder).filePath("FESTMANNSCHAFT.CSV"));
    lauf(2);
    EXPECT_EQ(titel, "Mannschaftsliste (Detail)");
    // The better member comes first, 180 before 160, against the order of the ids.
    EXPECT_EQ(mitglieder, (QList<int>{2, 1}));
    QFile f(QDir(folder).filePath("FESTMANNSCHAFT.CSV"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString kopf = QString::fromUtf8(f.readLine());
    EXPECT_TRUE(
        kopf.contains("BEWERB_ID;MANNSCHAFT_ID;TURNIERKLASSEN_ID;KLASSEN_NAME;BEZEICHNUNG;RANG;GESAMT;"
                      "SUMSERIE6"))
        << kopf.toStdString();
}

TEST_F(FestMannschaft, AFailureLeavesBothWorkTablesAsTheyWere) {
    regeln(2, 3, 1, 2, 1);
    team(1, 1);
    mitglied(1, 1, 1, {80, 80});
    lauf();
    // With 90 in both series a completed run would store 180. The trigger makes the insert of the
    // team row fail, so 160 in both tables shows that the member rows are kept from the first run
    // as well.
    conn().execute("update festserien set summe = 90");
    failingTrigger(file, "mannschaftsauswertung", "before insert");
    EXPECT_THROW(lauf(), std::exception);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(mg(1, "summe").toDouble(), 160);
    EXPECT_EQ(tm(1, "gesamt").toDouble(), 160);
}

// Names and a club as long as the register allows, in characters outside the
// Basic Multilingual Plane: each list table that cuts them to its column
// keeps whole characters, here the whole texts, which fit.
TEST_F(FestMannschaft, ListTextsAreCutToTheirColumnsInWholeCharacters) {
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const QString zuname = "a" + smile.repeated(15); // 16 characters, 31 UTF-16 units
    const QString vorname = "b" + smile.repeated(15);
    const QString verein = "c" + smile.repeated(25); // 26 characters, 51 units
    conn().execute("update vereine set bezeichnung = :V where verein_id = 1", {{"V", verein}});
    regeln(2, 3, 1, 3, 2);
    team(1, 1);
    mitglied(1, 1, 1, {85, 92}, {}, zuname, vorname);
    festgesamt::GesamtAuswertung(dm(), festgesamt::Lauf{});
    lauf();
    const struct {
        const char* sql;
        QString stored;
    } cases[] = {
        {"select zuname from festgesamt", zuname},
        {"select vorname from festgesamt", vorname},
        {"select verein from festgesamt", verein},
        {"select t1 from mannschaftsauswertung", zuname + ' ' + vorname},
    };
    // T1 holds surname, blank and first name: 16 + 1 + 16 = 33 characters but 63 UTF-16 units. A
    // limit counted in units could cut a surrogate pair in half.
    for (const auto& c : cases)
        EXPECT_EQ(conn().selectValue(c.sql).toString(), c.stored) << c.sql;
}

} // namespace
