// Every page of the pistol pane at the main window's smallest size.
#include "PageWalk.h"

#include "competitions/championship/championship.h"
#include "competitions/pistol/pistol.h"

namespace {

class PistolenSeiten : public testsupport::MainWindowAtMinimum {
protected:
    void registerFrames() override {
        RegisterChampionship();
        RegisterPistol();
    }
};

} // namespace

TEST_F(PistolenSeiten, EveryControlOfEveryPageIsReachable) {
    data::Connection& c = DM1->IBODatabase;
    // One competition with one round is enough to open the pane. No event, participant or result
    // is added here, so the pages are walked with little or no data in their lists.
    testsupport::insertRow(c, "bewerb",
                           {{"bewerb_id", 1}, {"bezeichnung", "Pistolenschießen"}, {"bew_art_id", 13},
                            {"finale", "F"}, {"schuss_bild", "N"}, {"mannschaftswertung", "S"},
                            {"wertungsart", "A"}});
    testsupport::insertRow(c, "unterbewerb", {{"bewerb_id", 1}, {"unterbewerb_id", 1}, {"bezeichnung", "1. Runde"}});
    openBewerb(1);
    // The expected list is empty, so one unreachable control on one page fails the test.
    EXPECT_EQ(faultsOfEveryPage(), QStringList());
}
