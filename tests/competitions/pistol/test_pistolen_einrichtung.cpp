/*
 * Tests the set-up frames of a pistol competition, for events, rounds, classes and general
 * settings. A fixture template shows the frame under test on a fresh competition, and the tests
 * drive it through navigator, combo boxes and pages as a user would. Results are checked in the
 * shared datasets of dm() and by SQL, because an edit pending in a dataset is not in the table
 * yet. Several tests call Exit themselves, since leaving the frame is what posts or cancels
 * pending edits and restores the filter.
 */
#include "PistolFixture.h"

#include "competitions/championship/SuchBox.h"
#include "competitions/pistol/FramePistolenKonfiguration.h"
#include "competitions/pistol/FramePistolenStamm.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"

#include <QDialog>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Shared base for one frame type. The order in SetUp matters: prepare() adds its rows once the
// competition exists but before oeffne opens it, and the frame is created last, so it comes up on
// complete data. Since prepare() is called from SetUp and not from a constructor, the override of
// a derived fixture is reached.
template <class Frame> class PistolFrame : public PistolDb {
protected:
    void SetUp() override {
        PistolDb::SetUp();
        bewerb(1);
        prepare();
        oeffne(1);
        frame = std::make_unique<Frame>();
        frame->show();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // A test may have destroyed the frame already, hence the check. One that only called Exit
        // gets a second Exit here, so Exit has to cope with being called twice.
        if (frame) frame->Exit();
        frame.reset();
        // The registration is global and would outlive the test, and the factory registered below
        // captures local variables by reference. It is therefore cleared after every test.
        RegisterDialog("KlassenSortieren", nullptr);
        PistolDb::TearDown();
    }
    virtual void prepare() {}
    std::unique_ptr<Frame> frame;
};

using EventsFrame = PistolFrame<TfrmFramePistolenBewerbe>;
using RoundsFrame = PistolFrame<TfrmFramePistolenRunden>;
using SettingsFrame = PistolFrame<TfrmFramePistolenKonfiguration>;

// Event 1 has one class and event 2 has two, so the record count alone tells which event the class
// list is following. Class ids start at 1 again in each event.
class ClassesFrame : public PistolFrame<TfrmFramePistolenKlassen> {
protected:
    void prepare() override {
        event(1, 1, "Pokal SGKP");
        event(1, 2, "Pokal FP", "FP");
        klasse(1, 1, 1, 101);
        klasse(1, 2, 1, 102, 40);
        klasse(1, 2, 2, 103, 30);
    }
};

} // namespace

TEST_F(EventsFrame, EachDisciplineStoresItsCodeAndNamesOnlyAnUnnamedEvent) {
    EXPECT_EQ(frame->PageControlSTAMMDATEN->currentWidget(), frame->TabSheetDETAIL);
    EXPECT_FALSE(frame->TabSheetDETAIL->isEnabled());
    // Texts and codes are paired by index. The comparison is literal, so the two blanks in
    // "Sportpistole  (SP)" belong to the expected text.
    const QStringList texts{"Sportliches Großkaliber (SGKP)",
                            "Freie Pistole (FP)",
                            "Sportpistole  (SP)",
                            "Zentralfeuerpistole (ZF)",
                            "Olympische Sportpistole (OSP)",
                            "Standardpistole (STD)"};
    const QStringList codes{"SGKP", "FP", "SP", "ZF", "OSP", "STD"};
    ASSERT_EQ(frame->DBValueComboBoxART->count(), 6);
    data::Dataset& e = dm().TPistolenBewerb;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(frame->DBValueComboBoxART->itemText(i), texts[i]);
        // Each pass inserts and then cancels, so nothing reaches the table and the event posted
        // further down still gets id 1.
        frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
        EXPECT_TRUE(frame->TabSheetDETAIL->isEnabled());
        choose(frame->DBValueComboBoxART, texts[i]);
        EXPECT_EQ(e.FieldByName("ART").AsString(), codes[i]);
        // The new event has no name yet, so choosing a discipline also fills the name with the
        // text of the item.
        EXPECT_EQ(e.FieldByName("BEZEICHNUNG").AsString(), texts[i]);
        frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbCancel);
        EXPECT_FALSE(frame->TabSheetDETAIL->isEnabled());
    }

    // Once more, but posted this time, to see the code and the filled-in name in the table.
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    choose(frame->DBValueComboBoxART, "Freie Pistole (FP)");
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(conn().selectValue("select bezeichnung from pistolenbewerb where bewerb_id = 1 and art = 'FP'"),
              "Freie Pistole (FP)");
    EXPECT_EQ(conn().selectValue("select pistolenbewerb_id from pistolenbewerb where bewerb_id = 1").toInt(),
              1);

    // Now the event has a name of its own. Choosing another discipline must change the code to STD
    // and leave "Herbstpokal" alone.
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    e.FieldByName("BEZEICHNUNG").setValue("Herbstpokal");
    choose(frame->DBValueComboBoxART, "Standardpistole (STD)");
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(conn().selectValue("select bezeichnung || '/' || art from pistolenbewerb where bewerb_id = 1"),
              "Herbstpokal/STD");
}

TEST_F(EventsFrame, LeavingPostsAPendingEventAndRestoresTheFilterText) {
    data::Dataset& e = dm().TPistolenBewerb;
    // Taken while the frame is shown; this is the text that Exit has to put back.
    const QString filter = e.Filter();
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    // The fields are set on the dataset and not posted, so the row can only get into the table
    // through Exit.
    e.FieldByName("BEZEICHNUNG").setValue("Frühjahr");
    e.FieldByName("ART").setValue("SP");
    e.setFilter("BEWERB_ID = :X", {{"X", 99}}); // a filter changed while shown
    frame->Exit();
    EXPECT_EQ(count("select count(*) from pistolenbewerb where bezeichnung = 'Frühjahr'"), 1);
    EXPECT_EQ(e.Filter(), filter);
}

TEST_F(RoundsFrame, ASixtyFirstRoundIsRefusedAndCancelled) {
    for (int u = 1; u <= 60; ++u)
        runde(1, u);
    // The rounds were inserted by SQL behind the dataset's back, so it has to read them before it
    // can know that 60 exist.
    dm().TUnterbewerb.Refresh();
    platform::ScriptedMessages msgs;
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_TRUE(msgs.contains(platform::MessageKind::Information,
                              "Die maximale Anzahl von 60 Runden wurde bereits erfasst!"));
    // The refusal must also end the insert. Otherwise a pending 61st round would be left for Exit
    // to post, which the count at the end would show.
    EXPECT_EQ(dm().TUnterbewerb.State(), data::DatasetState::Browse);
    EXPECT_FALSE(frame->TabSheetDETAIL->isEnabled());
    frame->Exit();
    EXPECT_EQ(count("select count(*) from unterbewerb where bewerb_id = 1"), 60);
}

// A round belongs to the competition and not to one event, so a single post has to serve both
// events. Participant 1 is entered in both and participant 2 only in event 1, which makes three
// round entries.
TEST_F(RoundsFrame, APostedRoundGivesEveryEntryOfEveryEventItsRoundEntry) {
    event(1, 1, "A");
    event(1, 2, "B");
    klasse(1, 1, 1);
    klasse(1, 2, 1);
    for (int t = 1; t <= 2; ++t)
        teilnehmer(1, t);
    eintrag(1, 1, 1, 1);
    eintrag(1, 1, 2, 1);
    eintrag(1, 2, 1, 1);
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_EQ(frame->PageControlSTAMMDATEN->currentWidget(), frame->TabSheetDETAIL);
    EXPECT_TRUE(frame->TabSheetDETAIL->isEnabled());
    dm().TUnterbewerb.FieldByName("BEZEICHNUNG").setValue("Runde 1");
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    // The new entries name no team yet, and both target numbers start at 0.
    EXPECT_EQ(
        count("select count(*) from pistolenmannschaftteilnehmer where bewerb_id = 1 and unterbewerb_id = 1 "
              "and mannschaft_id is null and scheibe_von = 0 and scheibe_bis = 0"),
        3);
    // Counted without a condition, so a surplus row, such as one for participant 2 in event 2,
    // would show up.
    EXPECT_EQ(count("select count(*) from pistolenmannschaftteilnehmer"), 3);
}

TEST_F(RoundsFrame, TheNavigatorWorksOnlyOnItsPagesAndLeavingRestoresTheFilterState) {
    frame->PageControlSTAMMDATEN->setCurrentWidget(frame->TabSheetUEBERSICHT);
    EXPECT_TRUE(frame->DBNavigatorSTAMMDATEN->isEnabled());
    EXPECT_TRUE(dm().TUnterbewerb.Filtered());
    // The filter is switched off before InitStatus, so the frame finds it off, switches it on for
    // its own use and must leave it off again on Exit.
    dm().TUnterbewerb.setFiltered(false);
    frame->InitStatus(nullptr);
    EXPECT_TRUE(dm().TUnterbewerb.Filtered());
    frame->Exit();
    EXPECT_FALSE(dm().TUnterbewerb.Filtered());
    dm().TUnterbewerb.setFiltered(true);
    // Destroyed here, so TearDown finds no frame and does not call Exit a second time.
    frame.reset();
}

TEST_F(ClassesFrame, TheClassesFollowTheChosenEventAndTheSortButtonPassesItsId) {
    TDBSearchComboBox* box = frame->ComboBoxBEWERB;
    EXPECT_TRUE(frame->DBNavigatorSTAMMDATEN->isEnabled());
    choose(box, "Pokal FP");
    data::Dataset& k = dm().TPistolenKlassen;
    // Two classes belong to event 2; event 1 would give one.
    EXPECT_EQ(k.RecordCount(), 2);
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_TRUE(frame->TabSheetDETAIL->isEnabled());
    choose(frame->DBLookupComboBoxKLASSEN, "Herren");
    choose(frame->DBComboBoxSCHUSS, "60");
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    // The new class gets id 3, the next one within event 2, and "Herren" is stored as class 101.
    EXPECT_EQ(count("select count(*) from pistolenklassen where bewerb_id = 1 and pistolenbewerb_id = 2 "
                    "and pistolenklassen_id = 3 and klassen_id = 101 and schuss = 60"),
              1);
    EXPECT_EQ(k.RecordCount(), 3);
    EXPECT_EQ(frame->DBComboBoxSCHUSS->count(), 3);

    QVariantList seen;
    // Stands in for the real sort dialog and keeps the arguments that the button passes.
    RegisterDialog("KlassenSortieren", [&](QWidget*, const QVariantList& args) {
        seen = args;
        return new QDialog;
    });
    // Must be set up before the click, because a modal dialog holds the click until it is closed.
    testsupport::whenModal<QDialog>([](QDialog* d) { d->reject(); });
    frame->ToolButtonSORTIEREN->click();
    // The only argument is the id of the chosen event.
    EXPECT_EQ(seen, QVariantList{2});
}

// A class can be in use in two ways, by a participant's entry or by a team. Both must block the
// deletion, and once neither is left it goes through.
TEST_F(ClassesFrame, AClassInUseIsNotDeletedAnUnusedOneIs) {
    teilnehmer(1, 1);
    eintrag(1, 2, 1, 1);
    choose(frame->ComboBoxBEWERB, "Pokal FP");
    platform::ScriptedMessages msgs;
    data::Dataset& k = dm().TPistolenKlassen;
    // Switches off the navigator's own question, so the delete goes straight on to the check for
    // use.
    frame->DBNavigatorSTAMMDATEN->ConfirmDelete = false;
    ASSERT_TRUE(k.Locate("PISTOLENKLASSEN_ID", 1));
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_TRUE(msgs.contains(platform::MessageKind::Error,
                              "Die Klasse wird noch verwendet und kann nicht gelöscht werden!"));
    EXPECT_EQ(count("select count(*) from pistolenklassen where pistolenbewerb_id = 2"), 2);
    EXPECT_EQ(count("select count(*) from pistolen_teilnehmer_bewerb"), 1);

    // Class 2 has no participant; the team alone is what keeps it.
    team(1, 2, 1, 2, "Team");
    ASSERT_TRUE(k.Locate("PISTOLENKLASSEN_ID", 2));
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("select count(*) from pistolenklassen where pistolenbewerb_id = 2"), 2)
        << "named by a team";

    // The refused delete left the dataset on class 2, so the next click tries the same class again
    // without a new search. The count falls from 2 to 1.
    conn().execute("delete from pistolenmannschaft");
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("select count(*) from pistolenklassen where pistolenbewerb_id = 2"), 1);
}

namespace {
// Keeps the empty prepare(), so the competition has no event that a class could belong to.
class ClassesWithoutEvent : public PistolFrame<TfrmFramePistolenKlassen> {};
} // namespace

TEST_F(ClassesWithoutEvent, TheNavigatorIsDisabled) {
    EXPECT_FALSE(frame->DBNavigatorSTAMMDATEN->isEnabled());
    // A change of page sets the state of the navigator too, and it must not switch it on here.
    frame->PageControlSTAMMDATEN->setCurrentWidget(frame->TabSheetUEBERSICHT);
    EXPECT_FALSE(frame->DBNavigatorSTAMMDATEN->isEnabled());
}

TEST_F(SettingsFrame, EditsAreStoredWhenTheFrameIsLeftNotBefore) {
    // InitStatus puts the competition into edit state, so the controls can be changed at once.
    EXPECT_EQ(dm().TBewerb.State(), data::DatasetState::Edit);
    EXPECT_EQ(frame->PageControl->currentWidget(), frame->TabSheetALLGEMEIN);
    frame->DBCheckBoxPUNKTEWERTUNG->click();
    frame->DBSpinEditSTREICHER->stepBy(2);
    frame->DBSpinEditSTREICHER_MANNSCHAFT->stepBy(3);
    choose(frame->DBValueComboBoxSCHNITT_RUNDEN, "geschossene Runden");
    choose(frame->DBValueComboBoxMANN_EINTEILUNG, "Freier Wahl (40 Schuß)");
    choose(frame->DBValueComboBoxZUSCHLAG_ART, "Fixe Ringe");
    frame->DBEditFAKTOR_PISTOLE->setFocus();
    frame->DBEditFAKTOR_PISTOLE->selectAll();
    // The factor is typed with a decimal comma and must arrive in the table as 2.5. The old text
    // is selected first so that typing replaces it.
    QTest::keyClicks(frame->DBEditFAKTOR_PISTOLE, "2,5");
    // Reads the table and not the dataset, which is how the test tells a stored value from a
    // pending one. There is no where clause, so it relies on a single competition.
    auto stored = [&](const char* c) { return conn().selectValue(QString("select %1 from bewerb").arg(c)); };
    EXPECT_EQ(stored("punktewertung"), "N");
    EXPECT_EQ(stored("streicher").toInt(), 0);
    frame->Exit();
    EXPECT_EQ(stored("punktewertung"), "J");
    EXPECT_EQ(stored("streicher").toInt(), 2);
    EXPECT_EQ(stored("streicher_mannschaft").toInt(), 3);
    EXPECT_EQ(stored("schnitt_runden"), "G");
    EXPECT_EQ(stored("mann_einteilung").toInt(), 2);
    EXPECT_EQ(stored("zuschlag_art"), "F");
    EXPECT_DOUBLE_EQ(stored("faktor_pistole").toDouble(), 2.5);

    // The same frame is used again after Exit. InitStatus has to start a new edit, and the click
    // now turns the stored J back into N.
    frame->InitStatus(nullptr);
    frame->DBCheckBoxPUNKTEWERTUNG->click();
    frame->Exit();
    EXPECT_EQ(stored("punktewertung"), "N");
}

// The first page is tested last because it is already showing at the start; it must be left before
// it can be entered again.
TEST_F(SettingsFrame, EachPageFocusesItsFirstControl) {
    frame->PageControl->setCurrentWidget(frame->TabSheetRUNDEN);
    // Asks the frame for its own focus widget, which does not depend on the test window being
    // active.
    EXPECT_EQ(frame->focusWidget(), frame->DBSpinEditSTREICHER);
    frame->PageControl->setCurrentWidget(frame->TabSheetVERANSTALTER);
    EXPECT_EQ(frame->focusWidget(), frame->DBEditVERANSTALTER);
    frame->PageControl->setCurrentWidget(frame->TabSheetALLGEMEIN);
    EXPECT_EQ(frame->focusWidget(), frame->DBEditBEZEICHNUNG);
    EXPECT_TRUE(frame->TabSheetRUNDEN->isEnabled());
    const QStringList finale{frame->DBValueComboBoxFINALE2013->itemText(0),
                             frame->DBValueComboBoxFINALE2013->itemText(1)};
    EXPECT_EQ(finale, (QStringList{"Bis ISSF Regeln 2013 (alt)", "Ab ISSF Regeln 2013 (neu)"}));
}

TEST_F(SettingsFrame, ARefusedPostOnLeavingIsShownAndCancelled) {
    conn().execute("create exception e_bewerb_test 'gesperrt'");
    // Refuses every update of the competition. The edit in the dataset still works, so the error
    // comes only when Exit posts it.
    conn().execute(
        "create trigger t_bewerb_test for bewerb before update as begin exception e_bewerb_test; end");
    platform::ScriptedMessages msgs;
    dm().TBewerb.FieldByName("BEZEICHNUNG").setValue("Neu");
    frame->Exit();
    EXPECT_EQ(msgs.shown().size(), 1);
    // The edit has to be cancelled after the error, or the dataset would stay in edit state with a
    // value that cannot be posted.
    EXPECT_NE(dm().TBewerb.State(), data::DatasetState::Edit);
    EXPECT_EQ(conn().selectValue("select bezeichnung from bewerb where bewerb_id = 1"), "Pistolenpokal");
    frame.reset();
}
