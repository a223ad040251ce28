/*
 * Checks how the teams frame of a championship and of a muzzle-loader competition moves
 * participants into and out of teams. Membership is the column mannschaft_id of teilnehmer, where
 * null means no team; the frame's queries QMitglieder and QNichtmitglieder list the members of a
 * team and those without one. Tests call the frame's handlers or its navigator, then compare these
 * lists and the table with expected ids. A boolean parameter picks the kind of competition and the
 * frame class, and two derived fixtures serve tests that hold for one kind. Competition 2 is there
 * to show that a change stays within competition 1.
 */
#include "ChampionshipFixture.h"

#include "competitions/championship/FrameMeisterMannschaft.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Competition 1 (a championship, or a muzzle-loader competition for the
// parameter true) with classes 1 and 2, teams 1 ("Tell I", class 1) and
// 2 ("Tell II"), participants 1 to 3 in class 1 and 4 in class 2; 1 and 2 are
// members of team 1, 3 of team 2. Competition 2 has participant 10 in its team 1.
class TeamFrame : public ChampionshipDb, public testing::WithParamInterface<bool> {
protected:
    // The order matters: team() updates participant rows, so these are inserted before it is
    // called, and all rows are in the tables before oeffne() and InitStatus().
    void SetUp() override {
        ChampionshipDb::SetUp();
        vorderlader = GetParam();
        bewerb(1, "A", 0, "F", vorderlader ? 12 : 1);
        bewerb(2, "A", 0, "F", vorderlader ? 12 : 1, "Stadtmeisterschaft");
        klasse(1, 1, 40);
        klasse(1, 2, 60);
        klasse(2, 1, 40);
        teilnehmer(1, 1, 1, "Huber", "Anna");
        teilnehmer(1, 2, 1, "Maier", "Bert");
        teilnehmer(1, 3, 1, "Zangl", "Carl");
        teilnehmer(1, 4, 2, "zoller", "Dora");
        teilnehmer(2, 10, 1, "Berger", "Eva");
        // Team number 1 exists in both competitions, so a statement that forgets bewerb_id in its
        // condition would also hit participant 10 and be noticed.
        for (auto [b, m, name] : {std::tuple{1, 1, "Tell I"}, std::tuple{1, 2, "Tell II"}, std::tuple{2, 1, "Gast"}})
            conn().execute("insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id) "
                           "values (:B, :M, :N, 1)",
                           {{"B", b}, {"M", m}, {"N", name}});
        team(1, 1, 1);
        team(1, 2, 1);
        team(1, 3, 2);
        team(2, 10, 1);
        oeffne(1, 1);
        // The member list is that of the current team, so the dataset has to stand on team 1 when
        // the frame is initialised.
        ASSERT_TRUE(dm().TMannschaft.Locate("MANNSCHAFT_ID", 1));
        // The muzzle-loader frame is held through the championship frame's type, so the tests can
        // use one pointer for both.
        if (vorderlader) frame = std::make_unique<TfrmFrameVorderladerMannschaft>();
        else frame = std::make_unique<TfrmFrameMeisterMannschaft>();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // The frame is null if the ASSERT in SetUp ended it early. Exit and reset come before the
        // base TearDown, while the datasets the frame uses are still there.
        if (frame) frame->Exit();
        frame.reset();
        ChampionshipDb::TearDown();
    }
    // Writes the table directly, past any dataset. SetUp calls it before oeffne(), so the frame
    // starts with the finished assignment.
    void team(int bewerbId, int teilnehmerId, int mannschaftId) {
        conn().execute("update teilnehmer set mannschaft_id = :M where bewerb_id = :B and teilnehmer_id = :T",
                       {{"M", mannschaftId}, {"B", bewerbId}, {"T", teilnehmerId}});
    }
    // Returns a QVariant, so that null, meaning no team, can be told from a number.
    QVariant teamOf(int bewerbId, int teilnehmerId) {
        return conn().selectValue("select mannschaft_id from teilnehmer where bewerb_id = :B and teilnehmer_id = :T",
                                  {{"B", bewerbId}, {"T", teilnehmerId}});
    }
    // Collects the participant ids by row number, without First or Next, and sorts them, so a
    // comparison does not depend on the order in which the query lists its rows.
    static QList<int> ids(data::Dataset& q) {
        QList<int> list;
        for (int row = 0; row < q.RecordCount(); ++row)
            list.append(q.valueAt(row, q.FieldByName("TEILNEHMER_ID").Index()).toInt());
        std::sort(list.begin(), list.end());
        return list;
    }
    QList<int> members() { return ids(*frame->QMitglieder); }
    QList<int> others() { return ids(*frame->QNichtmitglieder); }
    // Plus and Minus act on the current row of their list, so a test selects it first. A failed
    // Locate ends this helper, not the test.
    void select(data::Dataset& q, int teilnehmerId) { ASSERT_TRUE(q.Locate("TEILNEHMER_ID", teilnehmerId)); }

    bool vorderlader = false;
    std::unique_ptr<TfrmFrameMeisterMannschaft> frame;
};

// The championship's frame only.
class ChampionshipTeamFrame : public TeamFrame {};
// The muzzle-loader's frame only.
class MuzzleLoaderTeamFrame : public TeamFrame {};

} // namespace

// The generator gives each run a readable suffix in place of an index; such a name may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Both, TeamFrame, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Vorderlader" : "Meister"; });
// Derived fixtures do not inherit the instantiation of TeamFrame. Without a line of their own
// their tests would not run.
INSTANTIATE_TEST_SUITE_P(Meister, ChampionshipTeamFrame, testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Vorderlader, MuzzleLoaderTeamFrame, testing::Values(true));

TEST_P(TeamFrame, ShowsTheCurrentTeamsMembersAndEveryoneWithoutATeam) {
    EXPECT_EQ(members(), (QList<int>{1, 2}));
    EXPECT_EQ(others(), QList<int>{4}) << "participants of every class, of this competition only";
    frame->QMitglieder->First();
    // section(' ', -2) keeps the last two words, so whatever the class name puts before "LG 40" is
    // not checked.
    EXPECT_EQ(frame->QMitglieder->FieldByName("KLASSEN_BEZEICHNUNG").AsString().section(' ', -2), "LG 40");
    const QStringList titles = {"S.Nr.", "Zuname", "Vorname", "Verein", "Klasse", "Geb.Datum"};
    for (TDBGrid* grid : {frame->DBGridMITGLIEDER, frame->DBGrid1}) {
        QStringList shown;
        // columnField() gives null past the last column, which ends the loop. Comparing whole
        // lists therefore checks the number and the order of the columns too.
        for (int c = 0; grid->columnField(c); ++c) shown << grid->columnField(c)->DisplayLabel();
        EXPECT_EQ(shown, titles);
    }
    // Scrolling the team grid alone does not refresh; a double click does.
    dm().TMannschaft.Locate("MANNSCHAFT_ID", 2);
    EXPECT_EQ(members(), (QList<int>{1, 2}));
    // The double click reads the lists for team 2, whose one member is participant 3, and also
    // turns to the editing page.
    frame->DBGridMANNSCHAFTDblClick();
    EXPECT_EQ(members(), QList<int>{3});
    EXPECT_EQ(frame->PageControl->currentWidget(), frame->TabSheetBEARBEITEN);
}

TEST_P(TeamFrame, AssignAndReleaseMoveOneParticipantAndAreOffWhileTheTeamIsEdited) {
    EXPECT_TRUE(frame->ButtonPLUS->isEnabled());
    select(*frame->QNichtmitglieder, 4);  // of another class than the team's
    frame->Plus();
    EXPECT_EQ(teamOf(1, 4), 1);
    EXPECT_EQ(members(), (QList<int>{1, 2, 4}));
    EXPECT_EQ(others(), QList<int>{});
    frame->Plus();  // an empty list changes nothing
    EXPECT_EQ(members(), (QList<int>{1, 2, 4}));

    select(*frame->QMitglieder, 2);
    frame->Minus();
    EXPECT_TRUE(teamOf(1, 2).isNull());
    EXPECT_EQ(members(), (QList<int>{1, 4}));
    // Participant 4 was the last one free and is now in the team, so the released participant 2 is
    // alone in this list.
    EXPECT_EQ(others(), QList<int>{2});

    // Editing the team row swaps what is enabled: the assign buttons go off and the panel goes on,
    // until the edit is cancelled.
    frame->DBNavigator->BtnClick(TNavigateBtn::nbEdit);
    EXPECT_FALSE(frame->ButtonPLUS->isEnabled());
    EXPECT_FALSE(frame->ButtonMINUS->isEnabled());
    EXPECT_TRUE(frame->PanelOBEN->isEnabled());
    frame->DBNavigator->BtnClick(TNavigateBtn::nbCancel);
    EXPECT_TRUE(frame->ButtonPLUS->isEnabled());
    EXPECT_FALSE(frame->PanelOBEN->isEnabled());
}

TEST_P(TeamFrame, AssignPostsAPendingTeamRowFirst) {
    frame->DBNavigator->BtnClick(TNavigateBtn::nbEdit);
    dm().TMannschaft.FieldByName("BEZEICHNUNG").setValue("Tell Eins");
    select(*frame->QNichtmitglieder, 4);
    // Calls the method directly, since its button is disabled during an edit. The new name must be
    // in the table afterwards although no post was requested.
    frame->Plus();
    EXPECT_EQ(dm().TMannschaft.State(), data::DatasetState::Browse);
    EXPECT_EQ(conn().selectValue("select bezeichnung from mannschaft where bewerb_id = 1 and mannschaft_id = 1"),
              "Tell Eins");
    EXPECT_EQ(teamOf(1, 4), 1);
}

TEST_P(TeamFrame, ACompetitionWithoutTeamsHasNothingToAssign) {
    // The frame is left before the teams are deleted by SQL, and shown again once the dataset has
    // been refreshed.
    frame->Exit();
    conn().execute("delete from mannschaft where bewerb_id = 1");
    dm().TMannschaft.Refresh();
    frame->InitStatus(nullptr);
    // Participant 4 was free from the start, so the button is off for want of a team, not of a
    // participant.
    EXPECT_FALSE(frame->ButtonPLUS->isEnabled());
    EXPECT_FALSE(frame->ButtonMINUS->isEnabled());
}

TEST_P(TeamFrame, DeletingATeamReleasesItsMembersInOneTransaction) {
    platform::ScriptedMessages msgs;
    // The answer is queued before the click, because the question is asked while BtnClick runs.
    msgs.answer(platform::Answer::No);
    frame->DBNavigator->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("select count(*) from mannschaft where bewerb_id = 1"), 2);
    EXPECT_EQ(teamOf(1, 1), 1) << "not confirmed: members stay";

    // The row delete fails: the members are not released either.
    conn().execute("create exception no_delete 'Mannschaft gesperrt'");
    // Raises the exception for team 1 alone. The members must then still be assigned, which holds
    // only if their release is undone together with the failed delete.
    conn().execute("create trigger mannschaft_no_delete for mannschaft before delete as "
                   "begin if (old.mannschaft_id = 1) then exception no_delete; end");
    msgs.answer(platform::Answer::Yes);
    frame->DBNavigator->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("select count(*) from mannschaft where bewerb_id = 1"), 2);
    EXPECT_EQ(teamOf(1, 1), 1);
    EXPECT_EQ(teamOf(1, 2), 1);
    EXPECT_TRUE(msgs.texts().join("\n").contains("Mannschaft gesperrt")) << msgs.texts().join("\n").toStdString();
    // With the trigger left in place the next delete would fail as well.
    conn().execute("drop trigger mannschaft_no_delete");

    msgs.answer(platform::Answer::Yes);
    // Makes sure that team 1 is the current row again after the failed attempt, since the
    // navigator deletes the current row.
    ASSERT_TRUE(dm().TMannschaft.Locate("MANNSCHAFT_ID", 1));
    frame->DBNavigator->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("select count(*) from mannschaft where bewerb_id = 1 and mannschaft_id = 1"), 0);
    EXPECT_TRUE(teamOf(1, 1).isNull());
    EXPECT_TRUE(teamOf(1, 2).isNull());
    EXPECT_EQ(teamOf(1, 3), 2) << "another team's members are untouched";
    EXPECT_EQ(teamOf(2, 10), 1) << "another competition's team of the same number is untouched";
    // Participants 1 and 2 join 4, who had no team before; 3 is missing because team 2 still
    // exists.
    EXPECT_EQ(others(), (QList<int>{1, 2, 4}));
}

TEST_P(TeamFrame, ResetReleasesEveryTeamOfThisCompetitionOnly) {
    platform::ScriptedMessages msgs;
    msgs.answer(platform::Answer::No);
    frame->ToolButtonZURUECKSETZENClick();
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown().first().text,
              "Möchten Sie wirklich alle Mannschaftsmitglieder bei allen Mannschaften zurücksetzen?");
    EXPECT_EQ(teamOf(1, 1), 1);

    msgs.answer(platform::Answer::Yes);
    frame->ToolButtonZURUECKSETZENClick();
    EXPECT_EQ(count("select count(*) from teilnehmer where bewerb_id = 1 and mannschaft_id is not null"), 0);
    EXPECT_EQ(teamOf(2, 10), 1);
    EXPECT_EQ(count("select count(*) from mannschaft where bewerb_id = 1"), 2) << "the teams stay";
    // The handler reads both lists again by itself; the test refreshes nothing.
    EXPECT_EQ(members(), QList<int>{});
    EXPECT_EQ(others(), (QList<int>{1, 2, 3, 4}));
}

TEST_P(TeamFrame, TypingALetterInAMemberGridFindsTheFirstSurnameOfItInAnyCase) {
    const auto type = [](QWidget* grid, const QString& key) {
        // The event has key code 0 and carries just the text, so the grid has to go by the typed
        // character. sendEvent delivers at once, which allows an event on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(grid, &press);
    };
    data::Dataset& q = *frame->QMitglieder;
    const struct {
        const char* key;
        QString zuname;
    } cases[] = {{"m", "Maier"}, {"H", "Huber"}, {"x", "Huber"}};
    for (const auto& c : cases) {
        type(frame->DBGridMITGLIEDER, c.key);
        EXPECT_EQ(q.FieldByName("ZUNAME").AsString(), c.zuname) << c.key;
    }
    // The other grid, with everyone released: Huber, Maier, Zangl, zoller.
    platform::ScriptedMessages msgs;
    msgs.answer(platform::Answer::Yes);
    frame->ToolButtonZURUECKSETZENClick();
    data::Dataset& o = *frame->QNichtmitglieder;
    // Both Zangl and zoller match "z". A search that minded case would skip Zangl and stop at
    // zoller.
    for (const auto& [key, zuname] : {std::pair{"z", "Zangl"}, std::pair{"H", "Huber"}}) {
        type(frame->DBGrid1, key);
        EXPECT_EQ(o.FieldByName("ZUNAME").AsString(), zuname) << key;
    }
}

TEST_P(ChampionshipTeamFrame, TheHomeOrGuestTypeIsShownForATeamComparisonOnly) {
    const struct {
        const char* wertung;
        bool shown;
    } cases[] = {{"V", true}, {"S", false}};
    for (const auto& c : cases) {
        // The setting is changed while the frame is left, because InitStatus is the moment at
        // which it takes effect on the controls.
        frame->Exit();
        conn().execute("update bewerb set mannschaftswertung = :W where bewerb_id = 1", {{"W", c.wertung}});
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
        frame->InitStatus(nullptr);
        EXPECT_EQ(frame->LabelTYP->isVisibleTo(frame.get()), c.shown) << c.wertung;
        EXPECT_EQ(frame->DBComboBoxTYP->isVisibleTo(frame.get()), c.shown) << c.wertung;
    }
}

TEST_P(MuzzleLoaderTeamFrame, TheClassIsNamedByItsDisciplineAndThereIsNoHomeOrGuestType) {
    frame->Exit();
    conn().execute("update turnierklassen set disziplin = 'Perkussion' where bewerb_id = 1 and turnierklassen_id = 2");
    conn().execute("update mannschaft set turnierklassen_id = 2 where bewerb_id = 1 and mannschaft_id = 2");
    // In the championship frame this same setting makes the type controls appear; here they have
    // to stay hidden.
    conn().execute("update bewerb set mannschaftswertung = 'V' where bewerb_id = 1");
    oeffne(1, 1);
    ASSERT_TRUE(dm().TMannschaft.Locate("MANNSCHAFT_ID", 2));
    frame->InitStatus(nullptr);
    EXPECT_EQ(frame->DBLookupComboBoxKLASSE->currentText(), "Perkussion");
    EXPECT_FALSE(frame->LabelTYP->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->DBComboBoxTYP->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->DBGridMANNSCHAFT->columnField(0)->DisplayLabel(), "Mannschaft");
    EXPECT_EQ(frame->DBGridMANNSCHAFT->columnField(1)->DisplayLabel(), "Bewerb");
    // The discipline was written to turnierklassen alone, so the team dataset has to get it
    // through the team's class.
    EXPECT_EQ(dm().TMannschaft.FieldByName("DISZIPLIN").AsString(), "Perkussion");
}
