/*
 * Checks the team evaluation of a single league round against a real database. The fixture writes
 * teams, assignments and results for competition 1, MannschaftsauswertungRundeBerechnen turns them
 * into rows of mannschaftsauswertung, and the tests read these back by column or in the order of
 * the list's own query. Several tests change a setting and calculate again on the same data, so
 * later expectations rest on the last calculation. The others cover the shot count behind a
 * member's value, rollback after a failed insert, and an assignment that two stations make at
 * once.
 */
#include "OtherStation.h"
#include "StandingsFixture.h"

#include "competitions/championship/MeisterMannschaft.h"
#include "competitions/league/FrameRundenMannschaft.h"
#include "competitions/league/RundenListen.h"
#include "core/datamodule/config.h"
#include "data/Error.h"

using namespace league;

namespace {

// Everything belongs to competition 1. ma and gelistet read stored results, so a test has to
// calculate before it uses them.
class RundenMannschaftDb : public StandingsDb {
protected:
    // An empty name becomes "Team" and the id.
    void team(int id, int klasse, const QString& name = {}) {
        row("MANNSCHAFT", {{"BEWERB_ID", 1},
                           {"MANNSCHAFT_ID", id},
                           {"BEZEICHNUNG", name.isEmpty() ? QString("Team %1").arg(id) : name},
                           {"TURNIERKLASSEN_ID", klasse}});
    }
    // Participant t in team m for round u, with his result (and shots 1..n of `ring`).
    void mitglied(int u, int t, int m, double summe, const QVariantMap& werte = {}) {
        row("RNDMTEI", {{"BEWERB_ID", 1}, {"UNTERBEWERB_ID", u}, {"TEILNEHMER_ID", t}, {"MANNSCHAFT_ID", m}});
        // The handicapped total starts out equal to the plain one. Entries in werte are copied
        // afterwards, so a test can override it or add series and shots.
        QVariantMap v{{"SUMME_ZUSCHLAG", summe}};
        for (auto it = werte.begin(); it != werte.end(); ++it)
            v[it.key()] = it.value();
        ergebnis(u, t, summe, v);
    }
    // A column name cannot be a bound parameter, so it is joined into the statement; the team id
    // is bound.
    QVariant ma(int m, const QString& column) {
        return value("select " + column + " from mannschaftsauswertung where mannschaft_id = :M", {{"M", m}});
    }
    // Class -1 means no filter, so teams of all classes are evaluated.
    RundenAuftrag runde1(int klasse = -1) {
        RundenAuftrag a;
        a.bewerbId = 1;
        a.unterbewerbId = 1;
        a.mannschaftKlasse = klasse;
        return a;
    }
    // Builds the query from the competition's current grouping and scoring mode. After setBewerb
    // the order can therefore change along with the calculation.
    QList<int> gelistet() {
        auto q = data::Dataset::query(
            conn(),
            championship::MannschaftsauswertungSQL(dm().TBewerb.FieldByName("MANN_EINTEILUNG").AsInteger(),
                                                   dm().TBewerb.FieldByName("WERTUNGSART").AsString() == "B"),
            {{"BEWERB_ID", 1}});
        q->Open();
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("MANNSCHAFT_ID").AsInteger();
        return out;
    }
};

TEST(RundenMannschaftSchuss, ShotsTheMembersValueStandsFor) {
    // Grouping 2 caps the shots at 40: 60 becomes 40, while 30 stays. With best series the count
    // is ten per series, so 3 give 30; if no number of series is set, the class's own shots stand.
    const struct {
        int schuss, einteilung;
        bool beste;
        int serien, erwartet;
    } faelle[] = {{60, 1, false, 0, 60}, {60, 2, false, 0, 40}, {30, 2, false, 0, 30},
                  {40, 1, true, 3, 30},  {60, 1, true, 6, 60},  {40, 1, true, 0, 40}};
    for (const auto& f : faelle)
        EXPECT_EQ(championship::MannschaftSchuss(f.schuss, f.einteilung, f.beste, f.serien), f.erwartet)
            << f.schuss << " " << f.einteilung << " " << f.beste << " " << f.serien;
}

TEST_F(RundenMannschaftDb, TheBestMembersByHandicappedTotalCount) {
    // Mode 1 still picks the best three in a single round: 380 + 375 + 370 = 1125. The first three
    // by id would give 350 + 380 + 340 = 1070.
    bewerb(6, {{"MANN_ANZAHL_GEWERTET", 3}, {"MANN_ANZAHL_WERTUNGSART", 1}});
    klasse(1);
    runde(1);
    team(1, 1);
    team(2, 1);
    for (int t = 1; t <= 7; ++t)
        teilnehmer(t, 1);
    // Team 1: five members; by SUMME_ZUSCHLAG 2, 4, 5 are the best three.
    const double summen[] = {350, 380, 340, 375, 370};
    for (int t = 1; t <= 5; ++t)
        mitglied(1, t, 1, summen[t - 1]);
    mitglied(1, 6, 2, 300);
    mitglied(1, 7, 2, 310);
    MannschaftsauswertungRundeBerechnen(runde1());
    EXPECT_DOUBLE_EQ(ma(1, "GESAMT").toDouble(), 380 + 375 + 370);
    // Members are stored from best to worst: participant 2 with 380 comes first, participant 5
    // with 370 third.
    EXPECT_EQ(ma(1, "T1").toString(), "Schuetze002 Anna");
    EXPECT_EQ(ma(1, "T3").toString(), "Schuetze005 Anna");
    // The columns past the number of counted members stay null, up to the twelfth.
    for (int k = 4; k <= 12; ++k) {
        EXPECT_TRUE(ma(1, QString("GES%1").arg(k)).isNull()) << k;
        EXPECT_TRUE(ma(1, QString("T%1").arg(k)).isNull()) << k;
    }
    // A team with fewer members than count is still evaluated, with the sum of those it has: 300 +
    // 310.
    EXPECT_DOUBLE_EQ(ma(2, "GESAMT").toDouble(), 610);
    // The stored class id is one below the largest 32-bit integer, not the team's own class 1, so
    // it cannot be used to look the class up.
    EXPECT_EQ(ma(1, "TURNIERKLASSEN_ID").toInt(), 2147483647 - 1);
    EXPECT_EQ(ma(1, "KLASSEN_NAME").toString(), "Herren1 LG 40");
    EXPECT_EQ(ma(1, "ZEHNTEL").toString(), "F");
    EXPECT_TRUE(ma(1, "SCHNITT").isNull());
}

TEST_F(RundenMannschaftDb, SixtyShotsByClassOrFortyShotsByFreeChoice) {
    bewerb(6, {{"MANN_ANZAHL_GEWERTET", 2}});
    klasse(1, 60, {{"ZUSCHLAG_ART", "N"}});
    klasse(2, 60, {{"ZUSCHLAG_ART", "N"}});
    runde(1);
    team(1, 1);
    team(2, 2);
    for (int t = 1; t <= 3; ++t)
        teilnehmer(t, t == 3 ? 2 : 1);
    // Only participant 1 has a handicap. That puts him ahead of his equal team mate, so GES1 is
    // his.
    conn().execute("update teilnehmer set zuschlag = 10 where teilnehmer_id = 1");
    // Six series of 95 make 570, the first four 380. Both totals are stored, so the evaluation can
    // switch between 60 and 40 shots.
    QVariantMap shots{{"SUMME1", 95}, {"SUMME2", 95}, {"SUMME3", 95},  {"SUMME4", 95},
                      {"SUMME5", 95}, {"SUMME6", 95}, {"SUMME40", 380}};
    // Tens fill the first 40 shots and nines the last 20, so the counts below show how many shots
    // were read.
    for (int n = 1; n <= 60; ++n)
        shots[QString("R%1").arg(n)] = n <= 40 ? 10.0 : 9.0;
    mitglied(1, 1, 1, 570, shots);
    mitglied(1, 2, 1, 570, shots);
    mitglied(1, 3, 2, 570, shots);
    MannschaftsauswertungRundeBerechnen(runde1());
    // 10 % of the 30 rings missing on 60 shots: 3.
    EXPECT_DOUBLE_EQ(ma(1, "GES1").toDouble(), 573.0);
    EXPECT_DOUBLE_EQ(ma(1, "S5A").toDouble(), 95);
    // Two members with 40 tens and 20 nines each.
    EXPECT_EQ(ma(1, "ANZ10").toInt(), 80);
    EXPECT_EQ(ma(1, "ANZ9").toInt(), 40);
    // The teams are in different classes, so each is first in its own.
    EXPECT_EQ(ma(1, "RANG").toInt(), 1);
    EXPECT_EQ(ma(2, "RANG").toInt(), 1);

    // Free choice evaluates the same stored results over 40 shots and ranks the classes together.
    setBewerb("MANN_EINTEILUNG", 2);
    MannschaftsauswertungRundeBerechnen(runde1());
    // 10 % of the 20 rings missing on 40 shots: 2 (not 402 of the class's 60).
    EXPECT_DOUBLE_EQ(ma(1, "GES1").toDouble(), 382.0);
    // Series 5 lies beyond shot 40, so the member's value is null while the team's sum reads as 0.
    // The nines drop out for the same reason.
    EXPECT_TRUE(ma(1, "S5A").isNull());
    EXPECT_DOUBLE_EQ(ma(1, "SUMSERIE5").toDouble(), 0);
    EXPECT_EQ(ma(1, "ANZ10").toInt(), 80);
    EXPECT_EQ(ma(1, "ANZ9").toInt(), 0);
    EXPECT_EQ(gelistet(), (QList<int>{1, 2}));
    // Team 1 has 382 + 380 from two members, team 2 only 380 from one, so in the common ranking it
    // comes second.
    EXPECT_EQ(ma(2, "RANG").toInt(), 2);
}

TEST_F(RundenMannschaftDb, EqualTotalsGoByInnerTensSeriesAndRings) {
    bewerb(6, {{"MANN_ANZAHL_GEWERTET", 1}});
    klasse(1);
    runde(1);
    for (int m = 1; m <= 5; ++m) {
        team(m, 1);
        teilnehmer(m, 1);
    }
    mitglied(1, 1, 1, 380, {{"ANZ_IZ", 5}, {"SUMME1", 95}, {"SUMME4", 95}});
    mitglied(1, 2, 2, 380, {{"ANZ_IZ", 6}, {"SUMME1", 95}, {"SUMME4", 95}});
    mitglied(1, 3, 3, 380, {{"ANZ_IZ", 5}, {"SUMME1", 94}, {"SUMME4", 96}});
    // A total of 0 keeps the team out of the list and without a rank.
    mitglied(1, 4, 4, 0);
    mitglied(1, 5, 5, 380, {{"ANZ_IZ", 5}, {"SUMME1", 95}, {"SUMME4", 95}, {"R1", 10}});
    MannschaftsauswertungRundeBerechnen(runde1());
    // "A": the last series first: 3 (96) before 1 and 5; 5 has a ten more.
    EXPECT_EQ(gelistet(), (QList<int>{2, 3, 5, 1}));
    setBewerb("WERTUNGSART", "B");
    MannschaftsauswertungRundeBerechnen(runde1());
    // Team 2 stays ahead by its inner tens. Team 3 drops to last under "B": its 94 in SUMME1 now
    // weighs more than its 96 in SUMME4.
    EXPECT_EQ(gelistet(), (QList<int>{2, 5, 1, 3}));
    EXPECT_TRUE(ma(4, "RANG").isNull());
}

TEST_F(RundenMannschaftDb, PointsOfTheTeamRankAndTheTeamClassFilter) {
    bewerb(6, {{"MANN_ANZAHL_GEWERTET", 1}, {"PUNKTEWERTUNG", "J"}});
    klasse(1);
    klasse(2);
    runde(1);
    row("PUNKTE", {{"BEWERB_ID", 1}, {"TYP", "M"}, {"RANG", 1}, {"PUNKTE", 5}});
    // A points row for single participants at rank 2. Team 2 is second in its class and must not
    // get these 9 points; having no team row for its rank, it gets 0.
    row("PUNKTE", {{"BEWERB_ID", 1}, {"TYP", "E"}, {"RANG", 2}, {"PUNKTE", 9}});
    for (int m = 1; m <= 3; ++m) {
        // The third team is in class 2 although all participants are in class 1, so ranking and
        // filter must go by the team's class.
        team(m, m == 3 ? 2 : 1);
        teilnehmer(m, 1);
        mitglied(1, m, m, 390 - m);
    }
    MannschaftsauswertungRundeBerechnen(runde1());
    EXPECT_EQ(ma(1, "PUNKTE").toInt(), 5);
    EXPECT_EQ(ma(2, "PUNKTE").toInt(), 0);
    EXPECT_EQ(ma(3, "PUNKTE").toInt(), 5);
    // The filtered run replaces the whole table: teams 1 and 2 vanish from it and do not keep
    // their earlier rows.
    MannschaftsauswertungRundeBerechnen(runde1(2));
    EXPECT_EQ(ids("select mannschaft_id from mannschaftsauswertung"), QList<int>{3});
    EXPECT_EQ(ma(3, "RANG").toInt(), 1);
    setBewerb("PUNKTEWERTUNG", "N");
    MannschaftsauswertungRundeBerechnen(runde1());
    EXPECT_EQ(ma(1, "PUNKTE").toInt(), 0);
}

TEST_F(RundenMannschaftDb, TwelveMembersAtMost) {
    bewerb(6, {{"MANN_ANZAHL_GEWERTET", 12}});
    klasse(1);
    runde(1);
    team(1, 1);
    for (int t = 1; t <= 13; ++t) {
        teilnehmer(t, 1);
        // Results fall from 399 to 387, so the thirteenth member is the weakest and the one left
        // out.
        mitglied(1, t, 1, 400 - t);
    }
    MannschaftsauswertungRundeBerechnen(runde1());
    double summe = 0;
    for (int t = 1; t <= 12; ++t)
        summe += 400 - t;
    EXPECT_DOUBLE_EQ(ma(1, "GESAMT").toDouble(), summe);
    EXPECT_EQ(ma(1, "T12").toString(), "Schuetze012 Anna");
}

TEST_F(RundenMannschaftDb, AFailureLeavesTheTableAndThePrintShowsTheRound) {
    bewerb(6, {{"MANN_ANZAHL_GEWERTET", 1}});
    klasse(1);
    runde(1, "Erste Runde");
    team(1, 1);
    team(2, 1);
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    mitglied(1, 1, 1, 380);
    mitglied(1, 2, 2, 370);
    ZelvoConfig->SetVorschau(true);
    RundenAuftrag a = runde1();
    a.csv = "RUNDEN_MANNSCHAFT_RUNDE.CSV";
    closePreview();
    // Printing also calculates: no other call has filled the table that is checked at the end.
    Mannschaftsauswertung(a);
    EXPECT_GE(csv(a.csv).size(), 3);
    // With 390 team 2 would now lead. The order 1, 2 after the failure therefore proves that the
    // old rows survived, not that new ones were written.
    conn().execute("update durchgang2 set summe60 = 390, summe40 = 390 where teilnehmer_id = 2");
    // The division by zero makes each insert into the table fail, so the calculation breaks off
    // midway and has to roll back.
    conn().execute("create trigger ma_fehler for mannschaftsauswertung before insert as begin "
                   "new.rang = 1 / 0; end");
    EXPECT_THROW(MannschaftsauswertungRundeBerechnen(a), data::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(gelistet(), (QList<int>{1, 2}));
}

} // namespace

// Another station inserts the participant's missing assignment of a round
// and commits while ours, assigning him to a team, waits for the key: his
// assignment is there once, with the team chosen here.
TEST_F(RundenMannschaftDb, AnAssignmentAnotherStationInsertsMeanwhileIsStoredOnce) {
    bewerb();
    klasse(1);
    runde(1);
    team(1, 1);
    teilnehmer(1, 1);
    testsupport::OtherStation other(andereStation());
    // The other station's row carries targets 3 to 4 and no team, which makes it possible to tell
    // its values from ours afterwards.
    other.takeAndCommit(
        {"insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, scheibe_von, scheibe_bis) "
         "values (1, 1, 1, 3, 4)"});
    rundenmannschaft::Zuordnen(conn(), 1, 1, 1, 1);
    other.finish();
    EXPECT_EQ(
        value("select count(*) from rndmtei where bewerb_id = 1 and unterbewerb_id = 1 and teilnehmer_id = 1")
            .toInt(),
        1);
    // Team 1 comes from this station and target 3 from the other, so the existing row was
    // completed, not replaced. A null in either column would make the whole concatenation null.
    EXPECT_EQ(
        value("select mannschaft_id || '|' || scheibe_von from rndmtei where teilnehmer_id = 1").toString(),
        "1|3");
}
