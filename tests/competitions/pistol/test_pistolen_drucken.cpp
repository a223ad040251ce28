/*
 * Tests the print frame of a pistol competition: which list each radio item starts for one round
 * or for all of them, and how the frame behaves when a list fails. The fixture fills a small
 * database, opens the competition, shows the frame and then puts recorders into the callbacks of
 * Listen, so a click on the print button leaves a text in seen instead of a printed page. Two
 * tests put a real calculation back into one callback to see what happens to the work tables.
 */
#include "PistolFixture.h"

#include "competitions/championship/SuchBox.h"
#include "competitions/pistol/FramePistolenDrucken.h"
#include "data/Dataset.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Event "Pokal" (FP) with one class, rounds 1 and 2, and the print frame
// whose lists only record what they were asked.
class PrintFrame : public PistolDb {
protected:
    void SetUp() override {
        PistolDb::SetUp();
        bewerb(1);
        event(1, 1, "Pokal", "FP");
        klasse(1, 1, 1, 101, 60);
        runde(1, 1, "Erste");
        runde(1, 2, "Zweite");
        oeffne(1);
        frame = std::make_unique<TfrmFramePistolenDrucken>();
        frame->show();
        frame->InitStatus(nullptr);
        auto& l = frame->Listen;
        // The round id is read when the list runs, so the recorded text also proves that the frame
        // had moved its round query to the chosen round by then.
        l.Runde = [this](int art) { seen << QString("Runde %1 %2").arg(art).arg(gewaehlt()); };
        l.Gesamt = [this](int art) { seen << QString("Gesamt %1").arg(art); };
        l.MannschaftRunde = [this] { seen << "MannschaftRunde"; };
        l.MannschaftGesamt = [this] { seen << "MannschaftGesamt"; };
        l.Mannschaftsliste = [this] { seen << "Mannschaftsliste"; };
        l.Ehrenscheiben = [this](int id) { seen << QString("Ehren %1").arg(id); };
        l.Teilnehmerliste = [this](int sort) { seen << QString("Teilnehmer %1").arg(sort); };
        frame->EnableMenu = [this](bool on) { menus << on; };
    }
    // The frame has to go before the base class tears down, since it works on the opened
    // competition, and its callbacks point into this fixture.
    void TearDown() override {
        frame->Exit();
        frame.reset();
        PistolDb::TearDown();
    }
    int gewaehlt() { return frame->QUnterbewerb->FieldByName("UNTERBEWERB_ID").AsInteger(); }
    // The round is an index into the combo box, not an id: 0 is "Alle Runden" and 1 the first
    // round. So drucke(0, 2) records "Runde 1 2".
    void drucke(int item, int round) {
        frame->SetItemIndex(item);
        frame->ComboBoxBEWERBE->setCurrentIndex(round);
        frame->BitBtnDRUCKEN->click();
    }
    std::unique_ptr<TfrmFramePistolenDrucken> frame;
    QStringList seen;
    QList<bool> menus;
};

} // namespace

TEST_F(PrintFrame, ShowingSelectsAllRoundsAndTheListItems) {
    // Two rounds plus the entry for all rounds.
    EXPECT_EQ(frame->ComboBoxBEWERBE->count(), 3);
    EXPECT_EQ(frame->ComboBoxBEWERBE->itemText(0), "Alle Runden");
    EXPECT_EQ(frame->ItemIndex(), 0);
    EXPECT_FALSE(frame->RadioItems[6]->isEnabled()) << "Mannschaftsliste needs a round";
    frame->ComboBoxBEWERBE->setCurrentIndex(1);
    EXPECT_TRUE(frame->RadioItems[6]->isEnabled());
    frame->SetItemIndex(1);
    EXPECT_TRUE(frame->ComboBoxKLASSE->isEnabled());
    EXPECT_FALSE(frame->ComboBoxTEILNEHMER_SORT->isEnabled());
    frame->SetItemIndex(5);
    EXPECT_TRUE(frame->ComboBoxTEILNEHMER_SORT->isEnabled());
}

// Items 0 and 1 share their callbacks and differ in the number passed, which is the item plus one.
// Each list is tried without a round (0) or with one.
TEST_F(PrintFrame, EachItemRunsItsListForARoundOrAllRounds) {
    const struct {
        int item, round;
        const char* expected;
    } cases[] = {{0, 0, "Gesamt 1"},     {0, 2, "Runde 1 2"},        {1, 0, "Gesamt 2"},
                 {1, 1, "Runde 2 1"},    {2, 0, "MannschaftGesamt"}, {2, 1, "MannschaftRunde"},
                 {5, 0, "Teilnehmer 0"}, {6, 1, "Mannschaftsliste"}};
    for (const auto& c : cases) {
        // Emptied for each case, so the comparison also fails when one click runs two lists.
        seen.clear();
        drucke(c.item, c.round);
        EXPECT_EQ(seen, QStringList{c.expected}) << c.item << "/" << c.round;
    }
    seen.clear();
    drucke(4, 0);
    EXPECT_TRUE(seen.isEmpty()) << "Teilerwertung prints nothing";
    // One print switches the menu off and then on again; the first pair is enough to show the
    // order.
    EXPECT_EQ(menus.mid(0, 2), (QList<bool>{false, true}));
}

TEST_F(PrintFrame, AnUnknownDisciplinePrintsNoRoundList) {
    // The lower-case code matches no discipline. The update bypasses the frame, so InitStatus is
    // run again afterwards.
    conn().execute("update pistolenbewerb set art = 'fp'");
    frame->InitStatus(nullptr);
    frame->Listen.Runde = [this](int art) { frame->PistolenAuswertung(art); };
    // A marker row of another competition: a calculation that empties the work table would take it
    // away.
    conn().execute("insert into gesamt (bewerb_id, teilnehmer_id) values (9, 9)");
    drucke(0, 1);
    EXPECT_EQ(count("select count(*) from gesamt where bewerb_id = 9"), 1) << "work table untouched";
    drucke(0, 0);
    // Runde no longer records here, so the one entry comes from the second print.
    EXPECT_EQ(seen, QStringList{"Gesamt 1"}) << "the overall list for every code";
}

TEST_F(PrintFrame, AFailingListRestoresTheFrameAndShowsTheError) {
    frame->Listen.Gesamt = [this](int art) { frame->PistolenGesamt(art); };
    teilnehmer(1, 1);
    eintrag(1, 1, 1, 1);
    testsupport::insertRow(conn(), "durchgang3",
                           {{"bewerb_id", 1},
                            {"pistolenbewerb_id", 1},
                            {"unterbewerb_id", 1},
                            {"teilnehmer_id", 1},
                            {"summe60", 500}});
    // This marker row must survive. It is inserted before the trigger exists, because the trigger
    // would refuse it too.
    testsupport::insertRow(
        conn(), "rnddaten",
        {{"bewerb_id", 9}, {"teilnehmer_id", 9}, {"turnierklassen_id", 1}, {"wertklassen_id", 1}});
    conn().execute("create exception e_rnd_test 'gesperrt'");
    // Lets the calculation fail at its first insert into the work table. The marker is still there
    // afterwards only if the deletion before it is rolled back.
    conn().execute("create trigger t_rnd_test for rnddaten before insert as begin exception e_rnd_test; end");
    platform::ScriptedMessages msgs;
    drucke(0, 0);
    EXPECT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(count("select count(*) from rnddaten where bewerb_id = 9"), 1);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_TRUE(frame->BitBtnDRUCKEN->isEnabled());
    // The menu must come back on although the list threw an error.
    EXPECT_EQ(menus, (QList<bool>{false, true}));
    // A null pointer means that no wait cursor is left on the application's stack.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
