// Every page of the festival pane at the main window's smallest size.
#include "PageWalk.h"

#include "competitions/championship/championship.h"
#include "competitions/festival/festival.h"

namespace {

class FestSeiten : public testsupport::MainWindowAtMinimum {
protected:
    // Frames are registered through this hook, which the test body relies on when it opens
    // competition 1.
    void registerFrames() override {
        RegisterChampionship();
        RegisterFestival();
    }
};

} // namespace

TEST_F(FestSeiten, EveryControlOfEveryPageIsReachable) {
    // Both rows are written before openBewerb(1), so the pane opens with one festival and one
    // sub-competition in it.
    data::Connection& c = DM1->IBODatabase;
    testsupport::insertRow(c, "bewerb",
                           {{"bewerb_id", 1}, {"bezeichnung", "Festschießen"}, {"bew_art_id", 10},
                            {"finale", "F"}, {"schuss_bild", "N"}, {"mannschaftswertung", "S"},
                            {"wertungsart", "A"}});
    testsupport::insertRow(c, "unterbewerb", {{"bewerb_id", 1}, {"unterbewerb_id", 1}, {"bezeichnung", "Meisterscheibe"}});
    openBewerb(1);
    // Comparing with an empty list makes a failure print the faults themselves.
    EXPECT_EQ(faultsOfEveryPage(), QStringList());
}
