// Every page of the league and three-position panes at the main window's
// smallest size.
#include "PageWalk.h"

#include "competitions/championship/championship.h"
#include "competitions/league/league.h"

namespace {

// The parameter is the competition kind, written to bew_art_id, so the same walk runs once for
// kind 6 and once for kind 7.
class RundenSeiten : public testsupport::MainWindowAtMinimum, public ::testing::WithParamInterface<int> {
protected:
    void registerFrames() override {
        RegisterChampionship();
        RegisterLeague();
    }
};

} // namespace

TEST_P(RundenSeiten, EveryControlOfEveryPageIsReachable) {
    data::Connection& c = DM1->IBODatabase;
    // The competition and its round must be stored before openBewerb is called.
    testsupport::insertRow(c, "bewerb",
                           {{"bewerb_id", 1}, {"bezeichnung", "Rundenwettkampf"}, {"bew_art_id", GetParam()},
                            {"finale", "F"}, {"schuss_bild", "N"}, {"mannschaftswertung", "S"},
                            {"wertungsart", "A"}, {"punktewertung", "J"}});
    testsupport::insertRow(c, "unterbewerb", {{"bewerb_id", 1}, {"unterbewerb_id", 1}, {"bezeichnung", "1. Runde"}});
    openBewerb(1);
    // Comparing with an empty list, instead of testing a flag, makes a failure print the faults
    // that were found.
    EXPECT_EQ(faultsOfEveryPage(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RundenSeiten, ::testing::Values(6, 7));
