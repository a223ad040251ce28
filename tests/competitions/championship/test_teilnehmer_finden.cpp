/*
 * Checks how a participant is found by shooter number, by first target number or by both, and
 * which warnings the search brings up. LocateTeilnehmerNummern gives back a result code, while
 * SucheTeilnehmer turns it into message boxes and a yes or no. Both move the shared participant
 * dataset on a hit, so the tests also check which row is current afterwards.
 */
#include "AuswertenFrameFixture.h"

#include "competitions/championship/TeilnehmerFinden.h"

using platform::MessageKind;

namespace {

// Participants 3 (targets 1-40), 17 (101-140) and 21 (141-180) of competition 1.
class TeilnehmerFinden : public ChampionshipDb {
protected:
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1);
        klasse(1, 1, 40);
        // Each pair is a participant number and his first target; the update below adds 39 for the
        // last.
        const int rows[][2] = {{3, 1}, {17, 101}, {21, 141}};
        for (const auto& r : rows) {
            teilnehmer(1, r[0], 1, QString("Name%1").arg(r[0]));
            conn().execute("update teilnehmer set scheibe_von = :V, scheibe_bis = :V + 39 where teilnehmer_id = :T",
                           {{"V", r[1]}, {"T", r[0]}});
        }
        oeffne(1, 3);
    }
    int current() { return dm().TTeilnehmer.FieldByName("SCHUETZEN_NR").AsInteger(); }
};

} // namespace

TEST_F(TeilnehmerFinden, ByShooterNumberTargetNumberOrBoth) {
    const struct {
        const char* nr;
        const char* scheibe;
        TeilnehmerSuche result;
        int steht; // shooter number of the current row afterwards
    } cases[] = {
        {"17", "", TeilnehmerSuche::Gefunden, 17},
        {"", "141", TeilnehmerSuche::Gefunden, 21},
        {"17", "101", TeilnehmerSuche::Gefunden, 17},
        {"17", "5", TeilnehmerSuche::NichtGefunden, 3},
        {"17", "141", TeilnehmerSuche::NichtGefunden, 3}, // both numbers, but of two participants
        {"", "105", TeilnehmerSuche::NichtGefunden, 3},   // within 101-140, not the first target
        {"99", "", TeilnehmerSuche::NichtGefunden, 3},
        {"99999999999", "", TeilnehmerSuche::NichtGefunden, 3},
        {"", "", TeilnehmerSuche::KeinWert, 3},
    };
    for (const auto& c : cases) {
        // Starts each search from participant 3, so that a failed one can be seen to leave the row
        // where it was.
        ASSERT_TRUE(dm().LocateTeilnehmer(1, 3));
        // The numbers are passed as text. 99999999999 does not fit into 32 bits and must count as
        // not found.
        EXPECT_EQ(LocateTeilnehmerNummern(dm(), 1, c.nr, c.scheibe), c.result) << c.nr << "/" << c.scheibe;
        EXPECT_EQ(current(), c.steht) << c.nr << "/" << c.scheibe;
    }
}

TEST_F(TeilnehmerFinden, WarningsOfTheResultFrames) {
    platform::ScriptedMessages messages;
    EXPECT_FALSE(SucheTeilnehmer(dm(), 1, "", ""));
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Warning);
    // An empty search warns twice, first that no value was given and then that nobody was found.
    EXPECT_EQ(messages.texts(), QStringList({kKeinWert, kNichtGefunden}));

    messages.clear();
    EXPECT_FALSE(SucheTeilnehmer(dm(), 1, "", "105"));
    EXPECT_EQ(messages.texts(), QStringList({kNichtGefunden}));
    EXPECT_TRUE(messages.contains(MessageKind::Warning, kNichtGefunden));

    messages.clear();
    EXPECT_TRUE(SucheTeilnehmer(dm(), 1, "17", "101"));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(current(), 17);
}
