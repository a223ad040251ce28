/*
 * Checks the team evaluation in which each round earns points for the rank reached in it.
 * MannschaftGesamtPunkteBerechnen stores a row per team and round in manauspunkte, with rings,
 * rank and points, and sums these up per team in mannschaftsauswertung, where the R columns hold
 * points and GESAMT the rings. The tests set up the points table, rounds, teams and results,
 * calculate, and compare both tables and the order of the list's query. Both tables must stay as
 * they were if the calculation fails.
 */
#include "StandingsFixture.h"

#include "competitions/league/RundenListen.h"
#include "core/datamodule/config.h"
#include "data/Error.h"

using namespace league;

namespace {

class MannschaftPunkteDb : public StandingsDb {
protected:
    // The base fixture must be set up first, as the rows below need its database. One member
    // counts per team unless a test changes it.
    void SetUp() override {
        StandingsDb::SetUp();
        bewerb(6, {{"PUNKTEWERTUNG", "J"}, {"MANN_ANZAHL_GEWERTET", 1}});
        klasse(1);
        klasse(2);
    }
    // The position of a value is its rank: {3, 2, 1} gives 3 points to the first team and 1 to the
    // third. Ranks past the end have no row.
    void punkte(std::initializer_list<int> werte) {
        int rang = 0;
        for (int p : werte)
            row("PUNKTE", {{"BEWERB_ID", 1}, {"TYP", "M"}, {"RANG", ++rang}, {"PUNKTE", p}});
    }
    void team(int id, int klasse) {
        row("MANNSCHAFT", {{"BEWERB_ID", 1},
                           {"MANNSCHAFT_ID", id},
                           {"BEZEICHNUNG", QString("Team %1").arg(id)},
                           {"TURNIERKLASSEN_ID", klasse}});
    }
    // Only the values a test names are passed on with the total; no handicapped total is added.
    void mitglied(int u, int t, int m, double summe, const QVariantMap& werte = {}) {
        row("RNDMTEI", {{"BEWERB_ID", 1}, {"UNTERBEWERB_ID", u}, {"TEILNEHMER_ID", t}, {"MANNSCHAFT_ID", m}});
        ergebnis(u, t, summe, werte);
    }
    QVariant ma(int m, const QString& column) {
        return value("select " + column + " from mannschaftsauswertung where mannschaft_id = :M", {{"M", m}});
    }
    // Reads one round of one team, whereas ma reads the team's row over all rounds.
    QVariant mp(int m, int u, const QString& column) {
        return value("select " + column +
                         " from manauspunkte where mannschaft_id = :M and unterbewerb_id = :U",
                     {{"M", m}, {"U", u}});
    }
    RundenAuftrag alle() {
        RundenAuftrag a;
        a.bewerbId = 1;
        return a;
    }
    QList<int> gelistet() {
        auto q = data::Dataset::query(conn(), MannschaftGesamtPunkteSQL(), {{"BEWERB_ID", 1}});
        q->Open();
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("MANNSCHAFT_ID").AsInteger();
        return out;
    }
    // Three teams of class 1, one member each (participant = team id).
    void dreiTeams(int runden) {
        // Creates no results: a test adds those it wants, and a team without them can stay
        // unranked.
        for (int u = 1; u <= runden; ++u)
            runde(u);
        for (int m = 1; m <= 3; ++m) {
            team(m, 1);
            teilnehmer(m, 1);
        }
    }
};

TEST_F(MannschaftPunkteDb, EveryRoundEarnsThePointsOfItsRank) {
    setBewerb("MANN_ANZAHL_GEWERTET", 3);
    punkte({3, 2, 1});
    for (int u = 1; u <= 2; ++u)
        runde(u);
    // The sums of the rows below, such as 388 + 387 + 387 = 1162 for team 1.
    const double ergebnisse[] = {1162, 1150, 1140};
    // 40-shot class: each member at most 400; the team sums the three.
    const double mitglieder[3][3] = {{388, 387, 387}, {384, 383, 383}, {380, 380, 380}};
    for (int m = 1; m <= 3; ++m) {
        team(m, 1);
        for (int i = 0; i < 3; ++i) {
            // Gives each team its own range of participant ids: 10 to 12, 20 to 22 and 30 to 32.
            const int t = 10 * m + i;
            teilnehmer(t, 1);
            for (int u = 1; u <= 2; ++u)
                mitglied(u, t, m, mitglieder[m - 1][i]);
        }
    }
    MannschaftGesamtPunkteBerechnen(alle());
    for (int m = 1; m <= 3; ++m) {
        EXPECT_EQ(mp(m, 1, "RANG").toInt(), m);
        EXPECT_EQ(mp(m, 1, "PUNKTE").toInt(), 4 - m);
        EXPECT_NEAR(mp(m, 1, "GESAMT").toDouble(), ergebnisse[m - 1], 1e-6);
    }
    // Three points for the first rank in each of two rounds.
    EXPECT_EQ(ma(1, "PUNKTE").toInt(), 6);
    EXPECT_EQ(gelistet(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(ma(1, "RANG").toInt(), 1);
    // The column holds the points of round 2, not its 1162 rings.
    EXPECT_DOUBLE_EQ(ma(1, "R2").toDouble(), 3);
    // A row in manauspunkte stands for the team as a whole, so it names no participant.
    EXPECT_TRUE(mp(1, 1, "TEILNEHMER_ID").isNull());
    EXPECT_EQ(mp(1, 1, "KLASSEN_NAME").toString(), "LG 40 Herren1");
}

TEST_F(MannschaftPunkteDb, EqualPointsGoByTotalSeriesAndRings) {
    // Equal points for all ranks leave the order to the later criteria.
    punkte({2, 2, 2});
    dreiTeams(1);
    mitglied(1, 1, 1, 380, {{"SUMME4", 95}});
    mitglied(1, 2, 2, 381, {{"SUMME4", 90}});
    mitglied(1, 3, 3, 380, {{"SUMME4", 96}});
    MannschaftGesamtPunkteBerechnen(alle());
    // Team 2 leads by its total of 381 in spite of the weakest last series; 96 against 95 in
    // SUMME4 then puts team 3 before team 1.
    EXPECT_EQ(gelistet(), (QList<int>{2, 3, 1}));
}

TEST_F(MannschaftPunkteDb, RoundsWithoutMembersEarnNothingAndOnlyTheMembersOfARoundShow) {
    setBewerb("MANN_ANZAHL_GEWERTET", 2);
    punkte({3, 2, 1});
    // Team 3 gets no result in any round, so like team 4 it must be missing from the list.
    dreiTeams(3);
    team(4, 1); // never shot
    for (int t = 11; t <= 14; ++t)
        teilnehmer(t, 1);
    mitglied(1, 1, 1, 380);
    mitglied(1, 2, 2, 370);
    mitglied(2, 2, 2, 370);
    // Four members shoot 389 down to 386 in round 3, two more than count.
    for (int t = 11; t <= 14; ++t)
        mitglied(3, t, 1, 400 - t);
    MannschaftGesamtPunkteBerechnen(alle());
    // A round without members leaves no row at all, not one with 0 points.
    EXPECT_EQ(count("select count(*) from manauspunkte where mannschaft_id = 1 and unterbewerb_id = 2"), 0);
    EXPECT_EQ(count("select count(*) from mannschaftsauswertung where mannschaft_id = 4"), 0);
    EXPECT_EQ(gelistet(), (QList<int>{1, 2}));
    // The fourth member's name is still stored for the round, while the result columns end after
    // the two who count.
    EXPECT_EQ(mp(1, 3, "T4").toString(), "Schuetze014 Anna");
    EXPECT_FALSE(mp(1, 3, "GES2").isNull());
    EXPECT_TRUE(mp(1, 3, "GES3").isNull());
    EXPECT_TRUE(mp(1, 3, "GES4").isNull());
    // Team 1: 3 + 0 (no round 2) + 3 over 3 rounds.
    EXPECT_EQ(ma(1, "PUNKTE").toInt(), 6);
    // The missed round is null, so it can be told from a round that earned 0 points, but it still
    // counts in the divisor below.
    EXPECT_TRUE(ma(1, "R2").isNull());
    EXPECT_DOUBLE_EQ(ma(1, "SCHNITT").toDouble(), 6 / 3.0);
    // Second in round 1 and first in round 2, divided by all three rounds although team 2 missed
    // the last.
    EXPECT_DOUBLE_EQ(ma(2, "SCHNITT").toDouble(), (2 + 3) / 3.0);
}

TEST_F(MannschaftPunkteDb, TenthsAddUpAndRoundsStandByPosition) {
    conn().execute("update turnierklassen set zehntel = 'T'");
    punkte({3, 2});
    for (int u : {1, 2, 4})
        runde(u);
    team(1, 1);
    teilnehmer(1, 1);
    mitglied(1, 1, 1, 341.3);
    mitglied(2, 1, 1, 339.8);
    mitglied(4, 1, 1, 300.0);
    MannschaftGesamtPunkteBerechnen(alle());
    // Tenths have no exact binary form, so the sum is compared with a tolerance.
    EXPECT_NEAR(ma(1, "GESAMT").toDouble(), 981.1, 1e-9);
    // Round id 4 is the third round and fills R3; R4 stays null.
    EXPECT_DOUBLE_EQ(ma(1, "R3").toDouble(), 3);
    EXPECT_TRUE(ma(1, "R4").isNull());
    EXPECT_DOUBLE_EQ(ma(1, "SCHNITT").toDouble(), 3.0);
}

TEST_F(MannschaftPunkteDb, FreeChoiceRanksAllTeamsTogetherAndFirstMembersCount) {
    // Grouping 2 ranks the classes together, and mode 1 counts the first member by id instead of
    // the best.
    conn().execute("update bewerb set mann_einteilung = 2, mann_anzahl_wertungsart = 1");
    aktuell();
    punkte({3, 2, 1});
    runde(1);
    team(1, 1);
    team(2, 2);
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    teilnehmer(3, 2);
    mitglied(1, 1, 1, 300); // the lower id counts, not the better 2
    mitglied(1, 2, 1, 390);
    mitglied(1, 3, 2, 350);
    MannschaftGesamtPunkteBerechnen(alle());
    EXPECT_DOUBLE_EQ(mp(1, 1, "GESAMT").toDouble(), 300);
    // Team 2 wins with 350 against 300. With a ranking per class both teams would be first, and
    // with the best member counting team 1 would lead with 390.
    EXPECT_EQ(mp(2, 1, "RANG").toInt(), 1);
    EXPECT_EQ(mp(1, 1, "RANG").toInt(), 2);
    EXPECT_EQ(gelistet(), (QList<int>{2, 1}));
}

TEST_F(MannschaftPunkteDb, BestSeriesCapTheHandicapAtTheirShots) {
    // Three best series are 30 shots, so at most 300 rings can be reached.
    conn().execute("update bewerb set wertungsart = 'B', anzahl_beste_serien = 3");
    conn().execute("update turnierklassen set zuschlag_art = 'N'");
    aktuell();
    punkte({3});
    runde(1);
    team(1, 1);
    teilnehmer(1, 1);
    conn().execute("update teilnehmer set zuschlag = 10");
    mitglied(1, 1, 1, 290);
    MannschaftGesamtPunkteBerechnen(alle());
    // 10 % of the 10 rings missing to 300 adds 1. Taken from the 40 shots of the class it would be
    // 10 % of 110, giving 301.
    EXPECT_DOUBLE_EQ(mp(1, 1, "GES1").toDouble(), 291.0);
}

TEST_F(MannschaftPunkteDb, AFailureLeavesBothTablesAndThePrintLeavesItsCsv) {
    punkte({3, 2});
    dreiTeams(1);
    mitglied(1, 1, 1, 380);
    mitglied(1, 2, 2, 370);
    ZelvoConfig->SetVorschau(true);
    RundenAuftrag a = alle();
    a.csv = "RUNDENMANNSCHAFT.CSV";
    closePreview();
    MannschaftGesamtPunkte(a);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Mannschaftsliste'"),
              1);
    EXPECT_GE(csv(a.csv).size(), 3);
    // With 390 team 2 would be first in the round and overall, so old and new contents can be told
    // apart.
    conn().execute("update durchgang2 set summe40 = 390 where teilnehmer_id = 2");
    // The trigger fails inserts into the totals only. The round table is read as well below, since
    // it has to be rolled back with them.
    conn().execute("create trigger ma_fehler for mannschaftsauswertung before insert as begin "
                   "new.rang = 1 / 0; end");
    EXPECT_THROW(MannschaftGesamtPunkteBerechnen(a), data::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(mp(1, 1, "RANG").toInt(), 1);
    EXPECT_EQ(gelistet(), (QList<int>{1, 2}));
}

} // namespace
