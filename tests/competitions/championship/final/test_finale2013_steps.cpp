// The steps of the 24-shot elimination final, from stored shots.
#include "CoreFixture.h"

#include "competitions/championship/final/Finale2013Steps.h"

#include <QStringList>

using namespace finale2013;

TEST(Finale2013Steps, ShootersPerStepForEachClassSize) {
    const struct { int finalists; QList<int> perStep; } cases[] = {
        // steps 1..17
        {8, {8, 8, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 0}},
        {6, {6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 0}},
        {9, {8, 8, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 0}},
        {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const auto& c : cases)
        for (int step = 1; step <= 17; ++step)
            EXPECT_EQ(CalcSchuetzen(c.finalists, step), c.perStep[step - 1]) << c.finalists << " step " << step;
}

TEST(Finale2013Steps, StageTableCaptionsAndShots) {
    const QList<int> alt{0, 0, 1, 2, 5, 3, 7, 5, 9, 7, 11, 9, 13, 11, 0, 13, 15, 16};
    for (int step = 0; step <= 17; ++step) EXPECT_EQ(CalcStepAlt(step), alt[step]) << step;
    EXPECT_EQ(CalcStepAlt(18), 0);
    EXPECT_EQ(StepCaption(0), "");
    EXPECT_EQ(StepCaption(1), "VORRUNDE_1");
    EXPECT_EQ(StepCaption(4), "STECHEN_12");
    EXPECT_EQ(StepCaption(5), "SHOOTOUT_1");
    EXPECT_EQ(StepCaption(16), "STECHEN_24");
    EXPECT_EQ(StepCaption(17), "FERTIG");
    const QList<int> shots{0, 5, 5, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 0};
    for (int step = 0; step <= 17; ++step) EXPECT_EQ(ShotsEach(step), shots[step]) << step;
}

namespace {

class StepDb : public OpenCoreDb {
protected:
    static constexpr int kBewerb = 1, kKlasse = 3;
    // Finalists 1..n with stand numbers; shot values by row.
    void finalists(int n) {
        for (int i = 1; i <= n; ++i)
            conn().execute("insert into finale2013 (bewerb_id, teilnehmer_id, turnierklassen_id, standnummer) "
                           "values (:B, :T, :K, :T)",
                           {{"B", kBewerb}, {"T", i}, {"K", kKlasse}});
    }
    // Gives every finalist in `who` the ring value for shots from..to.
    void shots(const QList<int>& who, int from, int to, double ring) {
        for (int t : who)
            for (int s = from; s <= to; ++s)
                conn().execute(QString("update finale2013 set V_R%1 = :R where bewerb_id = :B and teilnehmer_id = :T")
                                   .arg(s),
                               {{"R", ring}, {"B", kBewerb}, {"T", t}});
    }
    void stechen(int k, int teilnehmer, double ring) {
        conn().execute(QString("update finale2013 set ST%1 = :R where bewerb_id = :B and teilnehmer_id = :T").arg(k),
                       {{"R", ring}, {"B", kBewerb}, {"T", teilnehmer}});
    }
    int step() { return CalculateStep(conn(), kBewerb, kKlasse); }
    const QList<int> all8{1, 2, 3, 4, 5, 6, 7, 8};
};

} // namespace

TEST_F(StepDb, TheNextStepFollowsTheStoredShots) {
    EXPECT_EQ(step(), 1); // no rows at all
    finalists(8);
    EXPECT_EQ(step(), 1);
    shots(all8, 1, 5, 10.0);
    EXPECT_EQ(step(), 2);
    shots(all8, 6, 10, 10.0);
    EXPECT_EQ(step(), 3);
    // After 12 shots: 8th below 7th -> the first elimination stage.
    shots({1, 2, 3, 4, 5, 6, 7}, 11, 12, 10.0);
    shots({8}, 11, 12, 9.0);
    EXPECT_EQ(step(), 5);
    shots({1, 2, 3, 4, 5, 6, 7}, 13, 22, 10.0);
    shots({1, 2}, 13, 22, 10.5); // the best two after 22
    EXPECT_EQ(step(), 15);
    shots({1, 2}, 23, 24, 10.0);
    EXPECT_EQ(step(), 16); // the last two level after 24
    stechen(24, 1, 10.1);
    stechen(24, 2, 9.9);
    EXPECT_EQ(step(), 17);
}

TEST_F(StepDb, LevelLastPlacesAfterTwelveShootOffUntilDecided) {
    finalists(8);
    shots(all8, 1, 12, 10.0); // all level: 7th and 8th too
    EXPECT_EQ(step(), 4);
    for (int t : all8) stechen(12, t, 9.0);
    EXPECT_EQ(step(), 4); // still level after the shoot-off shot
    stechen(12, 8, 8.0);
    EXPECT_EQ(step(), 5);
    // After 22 shots the last two of three level: shoot-off of 22.
    shots({1, 2, 3, 4, 5, 6, 7}, 13, 22, 10.0);
    shots({1}, 21, 22, 10.9);
    EXPECT_EQ(step(), 14);
    stechen(22, 2, 10.0);
    EXPECT_EQ(step(), 15);
}

// Three level at places 6-8: which pair is compared must not depend on the
// order the rows were stored in.
TEST_F(StepDb, ThreeLevelFinalistsAreComparedWhateverTheRowOrder) {
    const QList<QList<int>> orders{{6, 7, 8}, {7, 8, 6}, {8, 6, 7}};
    const struct { double st6, st7, st8; int expected; } cases[] = {{10.5, 9.0, 9.0, 4}, {10.5, 10.0, 9.0, 5}};
    for (const auto& c : cases) {
        for (const QList<int>& order : orders) {
            conn().execute("delete from finale2013");
            finalists(5);
            for (int t : order)
                conn().execute("insert into finale2013 (bewerb_id, teilnehmer_id, turnierklassen_id, standnummer) "
                               "values (:B, :T, :K, :T)",
                               {{"B", kBewerb}, {"T", t}, {"K", kKlasse}});
            shots({1, 2, 3, 4, 5}, 1, 12, 10.0);
            shots({6, 7, 8}, 1, 12, 9.5);
            stechen(12, 6, c.st6);
            stechen(12, 7, c.st7);
            stechen(12, 8, c.st8);
            EXPECT_EQ(step(), c.expected) << c.st6 << "/" << c.st7 << "/" << c.st8 << " order " << order[0];
        }
    }
}
