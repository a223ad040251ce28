/*
 * Tests the participant and the team pane of the league. Both fixtures write their rows first,
 * open the competition, then build the pane and call InitStatus; Exit is its counterpart and runs
 * before the pane is destroyed. The tests work the pane through its navigator, buttons and dialogs
 * and compare the stored rndmtei rows, which hold targets and team per participant and round.
 * Modal dialogs block the caller, so their answers are registered before the action that opens
 * them.
 */
#include "LeagueFixture.h"

#include "TestSupport.h"
#include "competitions/league/EditRundenScheibenNummer.h"
#include "competitions/league/FrameRundenMannschaft.h"
#include "competitions/league/FrameRundenTeilnehmer.h"
#include "core/datamodule/global.h"
#include "core/masterdata/SchuetzenDialoge.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using testsupport::whenModal;

namespace {

// League 1 with rounds 1 to 3 (named against their id order), class 1
// (40 shots, single targets, one shot per target), participant 1.
class LeagueParticipants : public LeagueDb {
protected:
    // Participant 1 belongs to club 1 and shooter 9 to club 7, which lets the tests tell a club
    // that was taken over from one that was kept.
    void SetUp() override {
        LeagueDb::SetUp();
        bewerb(1);
        runde(1, 1, "Runde C");
        runde(1, 2, "Runde A");
        runde(1, 3, "Runde B");
        klasse(1, 1, 40, 3, false, 1, 1);
        teilnehmer(1, 1, 1, "Maier", "Anna");
        for (int r = 1; r <= 3; ++r)
            zuordnung(1, r, 1);
        conn().execute("insert into vereine (verein_id, bezeichnung) values (7, 'SV Sieben')");
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (9, 'Fuchs', 'Eva', '1990-01-01', 7, 'A')");
        oeffne(1);
        // Shooter 9 was added by direct SQL, and the chooser needs him in the table.
        dm().TSchuetzen.Refresh();
        ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
        frame = std::make_unique<TfrmFrameRundenTeilnehmer>();
        frame->resize(1600, 900);
        frame->show();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // A test can end in the middle of an edit. Cancelling first means that the pane is left
        // without a half-entered participant.
        if (dm().TTeilnehmer.State() != data::DatasetState::Browse) dm().TTeilnehmer.Cancel();
        frame->Exit();
        frame.reset();
        LeagueDb::TearDown();
    }
    // Answers the chooser with the shooter whose family name starts so.
    void chooser(const QString& zuname) {
        whenModal<TfrmSchuetzeWaehlen>([zuname](TfrmSchuetzeWaehlen* d) {
            d->EditZUNAME->setText(zuname);
            d->ButtonOK->click();
        });
    }
    // Gives one entry per round in list order, in the form "Runde A:21-60:" with round, first and
    // last target and team. The part after the last colon is empty when there is no team.
    QStringList rundenListe() {
        QStringList s;
        data::Dataset& q = *frame->QRunden();
        for (q.First(); !q.Eof(); q.Next())
            s << q.FieldByName("RUNDE").AsString() + ":" + q.FieldByName("SCHEIBE_VON").AsString() + "-" +
                     q.FieldByName("SCHEIBE_BIS").AsString() + ":" + q.FieldByName("MANNSCHAFT").AsString();
        return s;
    }
    std::unique_ptr<TfrmFrameRundenTeilnehmer> frame;
};

} // namespace

// The last target is first + shots / (shots per target x band) - 1, with the division cut down to
// a whole number. From 11, 40 shots with band 10 end at 11 + 4 - 1 = 14; 25 shots at two per
// target make 12 targets. When either divisor is 0 nothing is computed.
TEST_F(LeagueParticipants, TheLastTargetFollowsTheClassAndStaysWithoutTargetsPerStrip) {
    const struct {
        int schuss, proScheibe, band, von;
        const char* bis;
    } cases[] = {{40, 1, 1, 11, "50"}, {40, 1, 10, 11, "14"}, {60, 2, 1, 1, "30"},
                 {25, 2, 1, 1, "12"},  {40, 0, 1, 11, "99"},  {40, 1, 0, 11, "99"}};
    TfrmEditRundenScheibenNummer dlg;
    for (const auto& c : cases) {
        conn().execute("update turnierklassen set schuss = :S, schuss_pro_scheibe = :P, band = :B",
                       {{"S", c.schuss}, {"P", c.proScheibe}, {"B", c.band}});
        // The 99 is a marker: it must survive in the two cases with a zero divisor and be replaced
        // in the others.
        conn().execute("update rndmtei set scheibe_von = 0, scheibe_bis = 99 where unterbewerb_id = 1");
        dlg.Load(1, 1, 1);
        dlg.EditSCHEIBE_VON->setText(QString::number(c.von));
        EXPECT_EQ(dlg.EditSCHEIBE_BIS->text(), c.bis) << c.schuss << "/" << c.proScheibe << "/" << c.band;
    }
}

// Follows a new participant from the chooser to the stored rows. Posting creates one row per round
// with targets 0 and no team, and the targets are then set round by round in a dialog.
TEST_F(LeagueParticipants, APostedParticipantGetsEveryRoundAndTheTargetsOfOneRoundAreSetThere) {
    chooser("FUCHS");
    // Inserting opens the chooser at once, which is why its answer had to be registered before
    // this click.
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbInsert);
    data::Dataset& t = dm().TTeilnehmer;
    EXPECT_EQ(t.FieldByName("SCHUETZEN_ID").AsInteger(), 9);
    EXPECT_EQ(t.FieldByName("VEREIN_ID").AsInteger(), 7) << "the shooter's club, none was set";
    t.FieldByName("TURNIERKLASSEN_ID").SetAsInteger(1);
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbPost);
    ASSERT_EQ(t.State(), data::DatasetState::Browse);
    const int neu = t.FieldByName("TEILNEHMER_ID").AsInteger();
    EXPECT_EQ(
        count("select count(*) from rndmtei where bewerb_id = 1 and teilnehmer_id = :T and scheibe_von = 0 "
              "and scheibe_bis = 0 and mannschaft_id is null",
              {{"T", neu}}),
        3);

    frame->PageControl->setCurrentWidget(frame->TabSheetRUNDEN);
    EXPECT_FALSE(frame->DBNavigatorTEILNEHMER->isEnabled());
    // The names were given against the id order, so sorting by name would put "Runde A" first.
    EXPECT_EQ(rundenListe(), (QStringList{"Runde C:0-0:", "Runde A:0-0:", "Runde B:0-0:"})) << "by round id";

    // OK on round 2 stores both numbers and round 2 stays selected.
    ASSERT_TRUE(frame->QRunden()->Locate("UNTERBEWERB_ID", 2));
    whenModal<TfrmEditRundenScheibenNummer>([](TfrmEditRundenScheibenNummer* d) {
        EXPECT_EQ(d->windowTitle(), "Scheibenummer bearbeiten");
        EXPECT_EQ(d->EditRUNDE->text(), "Runde A");
        d->EditSCHEIBE_VON->setText("21");
        d->ButtonOK->click();
    });
    frame->DBGridRUNDENDblClick();
    EXPECT_EQ(rnd(1, 2, neu, "scheibe_von").toInt(), 21);
    // Typing 21 alone also fills the last target: 40 shots on single targets end at 21 + 40 - 1 =
    // 60.
    EXPECT_EQ(rnd(1, 2, neu, "scheibe_bis").toInt(), 60);
    // The list shows the new numbers without losing its place, so the user can go on with the same
    // round.
    EXPECT_EQ(frame->QRunden()->FieldByName("UNTERBEWERB_ID").AsInteger(), 2);
    EXPECT_EQ(frame->QRunden()->FieldByName("SCHEIBE_BIS").AsInteger(), 60);

    // "Abbruch" writes nothing.
    ASSERT_TRUE(frame->QRunden()->Locate("UNTERBEWERB_ID", 3));
    whenModal<TfrmEditRundenScheibenNummer>([](TfrmEditRundenScheibenNummer* d) {
        d->EditSCHEIBE_VON->setText("31");
        d->ButtonABBRUCH->click();
    });
    frame->DBGridRUNDENDblClick();
    EXPECT_EQ(rnd(1, 3, neu, "scheibe_von").toInt(), 0);
    EXPECT_EQ(rnd(1, 3, neu, "scheibe_bis").toInt(), 0);
}

TEST_F(LeagueParticipants, ButtonsFollowTheStateAndThePickedClubOnlyFillsAnEmptyOne) {
    // One digit per control, in the order edit page, choose shooter, search, participant list.
    // While browsing the result is "0011", while inserting it is "1100".
    auto states = [&] {
        QString s;
        for (QWidget* w :
             std::initializer_list<QWidget*>{frame->TabSheetBEARBEITEN, frame->ToolButtonSCHUETZE_WAEHLEN,
                                             frame->ToolButtonSUCHEN, frame->ToolButtonTEILNEHMERLISTE})
            s += w->isEnabled() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(states(), "0011");
    EXPECT_FALSE(frame->ToolButtonLEERBLATT->isVisible()) << "no empty sheets";
    EXPECT_FALSE(frame->DBEditSCHEIBE_VON->isVisible()) << "targets belong to the rounds";
    EXPECT_FALSE(frame->DBLookupComboMANNSCHAFT->isVisible()) << "teams belong to the rounds";
    EXPECT_TRUE(frame->GroupBoxFINALE->isVisible());
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbNext);
    EXPECT_EQ(states(), "0011");

    bool picked = false;
    whenModal<TfrmSchuetzeWaehlen>([&](TfrmSchuetzeWaehlen* d) {
        picked = true;
        // Leaving the chooser with "Abbruch" does not end the insert: the pane stays in its
        // editing state until the navigator cancels it.
        d->ButtonABBRUCH->click();
    });
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_TRUE(picked) << "the picker opens at once";
    EXPECT_EQ(states(), "1100");
    EXPECT_FALSE(frame->GroupBoxFINALE->isEnabled());
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbCancel);

    ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbEdit);
    chooser("FUCHS");
    frame->ToolButtonSCHUETZE_WAEHLEN->click();
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("SCHUETZEN_ID").AsInteger(), 9);
    // Shooter 9 comes from club 7, but the participant already had club 1. A chosen shooter's club
    // fills in where none is set, as in the insert test above.
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("VEREIN_ID").AsInteger(), 1) << "his club stays";
    dm().TTeilnehmer.Cancel();
}

// Leaving the pane must store a round assignment that is still being edited, so the changed target
// is looked up in the database.
TEST_F(LeagueParticipants, LeavingPostsAPendingRoundAssignment) {
    data::Dataset& r = dm().TRndmtei;
    if (!r.Active()) r.Open();
    ASSERT_TRUE(dm().LocateRndMtei(1, 2, 1));
    r.Edit();
    r.FieldByName("SCHEIBE_VON").SetAsInteger(5);
    frame->Exit();
    EXPECT_EQ(r.State(), data::DatasetState::Browse);
    EXPECT_EQ(rnd(1, 2, 1, "scheibe_von").toInt(), 5);
    // TearDown calls Exit once more, so the pane is entered again to keep the two calls paired.
    frame->InitStatus(nullptr);
}

namespace {

// Competition 1 (kind 6 or 7) with three rounds, class 1, teams 1 ("Tell I")
// and 2 ("Tell II"), participants 1 to 3 assigned to no team; competition 2
// with participant 10 in its team 1 in its round 1.
class LeagueTeams : public LeagueDb {
protected:
    // For kind 7 the rounds carry the names of the three positions, for a league they are
    // numbered. Competition 2 uses the same round and team numbers as competition 1, so a
    // statement that forgets the competition would change its row.
    void start(int art) {
        bewerb(1, art);
        bewerb(2, art, "A", 0, "Andere");
        for (int r = 1; r <= 3; ++r)
            runde(1, r,
                  art == 7 ? QStringList{"Kniend", "Liegend", "Stehend"}[r - 1] : QString("Runde %1").arg(r));
        runde(2, 1, "Runde 1");
        klasse(1, 1, 40);
        klasse(2, 1, 40);
        teilnehmer(1, 1, 1, "Huber", "Anna");
        teilnehmer(1, 2, 1, "Maier", "Bert");
        teilnehmer(1, 3, 1, "Zangl", "Carl");
        teilnehmer(2, 10, 1, "Berger", "Eva");
        for (int t = 1; t <= 3; ++t)
            for (int r = 1; r <= 3; ++r)
                zuordnung(1, r, t, {}, 10 * t + r, 10 * t + r);
        mannschaft(1, 1, "Tell I");
        mannschaft(1, 2, "Tell II");
        mannschaft(2, 1, "Gast");
        zuordnung(2, 1, 10, 1);
        oeffne(1);
        ASSERT_TRUE(dm().TMannschaft.Locate("MANNSCHAFT_ID", 1));
        ASSERT_TRUE(dm().TUnterbewerb.Locate("UNTERBEWERB_ID", 1));
        // This global remembers the last round shown across panes. Without the reset a round
        // chosen in an earlier test would be opened here.
        akt_runde = 0;
        frame = std::make_unique<TfrmFrameRundenMannschaft>();
        frame->show();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // The pane is missing when a failed ASSERT has ended start early or start was not called.
        if (frame) frame->Exit();
        frame.reset();
        akt_runde = 0;
        LeagueDb::TearDown();
    }
    void select(data::Dataset& list, int teilnehmerId) {
        ASSERT_TRUE(list.Locate("TEILNEHMER_ID", teilnehmerId)) << teilnehmerId;
    }
    // Setting the index from code does not emit activated in Qt, since that signal stands for a
    // choice by the user. It is sent by hand so that the pane reacts.
    void chooseRound(int id) {
        const int i = frame->ComboBoxRUNDE->findData(id);
        ASSERT_GE(i, 0);
        frame->ComboBoxRUNDE->setCurrentIndex(i);
        emit frame->ComboBoxRUNDE->activated(i);
    }
    // The ids are sorted, so the comparisons check who is in a list and not in which order.
    QList<int> ids(data::Dataset& list) {
        QList<int> s;
        for (int row = 0; row < list.RecordCount(); ++row)
            s << list.valueAt(row, list.FieldByName("TEILNEHMER_ID").Index()).toInt();
        std::sort(s.begin(), s.end());
        return s;
    }
    std::unique_ptr<TfrmFrameRundenMannschaft> frame;
};

} // namespace

// In kind 7 a team holds for all three positions. The round box is locked, and adding or removing
// a member changes his rows in rounds 1 to 3 together.
TEST_F(LeagueTeams, ThreePositionsAssignRemoveAndResetInAllThreeRounds) {
    start(7);
    EXPECT_FALSE(frame->ComboBoxRUNDE->isEnabled());
    EXPECT_EQ(frame->PageControl->tabText(0), "Detail");
    select(*frame->QNichtmitglieder, 2);
    frame->ButtonPLUS->click();
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(rnd(1, r, 2).toInt(), 1) << r;
    EXPECT_EQ(ids(*frame->QMitglieder), QList<int>{2});
    // Participant 3 joins too, which shows that removing participant 2 leaves the other member
    // alone and gives the reset something to clear.
    select(*frame->QNichtmitglieder, 3);
    frame->ButtonPLUS->click();

    select(*frame->QMitglieder, 2);
    frame->ButtonMINUS->click();
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(rnd(1, r, 2).isNull()) << r;
    EXPECT_EQ(ids(*frame->QMitglieder), QList<int>{3});

    platform::ScriptedMessages msgs;
    msgs.answer(platform::Answer::No);
    frame->ToolButtonZURUECKSETZEN->click();
    // After "No" the three rows of participant 3 still carry their team.
    EXPECT_EQ(count("select count(*) from rndmtei where bewerb_id = 1 and mannschaft_id is not null"), 3);
    msgs.answer(platform::Answer::Yes);
    frame->ToolButtonZURUECKSETZEN->click();
    EXPECT_TRUE(msgs.contains(
        platform::MessageKind::Question,
        "Möchten Sie wirklich alle Mannschaftsmitglieder bei allen Mannschaften zurücksetzen?"));
    EXPECT_EQ(count("select count(*) from rndmtei where bewerb_id = 1 and mannschaft_id is not null"), 0);
    // Participant 10 is in a team with the same number in competition 2, and the reset must not
    // reach him.
    EXPECT_EQ(rnd(2, 1, 10).toInt(), 1) << "another competition's rows stay";
    EXPECT_EQ(count("select count(*) from rndmtei where bewerb_id = 1 and scheibe_von = 0"), 0)
        << "targets stay";
}

// In a league the team belongs to the single round: the same participant can be in team 1 in round
// 1 and in team 2 in round 2.
TEST_F(LeagueTeams, ALeagueKeepsTeamsPerRound) {
    start(6);
    EXPECT_TRUE(frame->ComboBoxRUNDE->isEnabled());
    EXPECT_EQ(frame->ComboBoxRUNDE->currentText(), "Runde 1");
    select(*frame->QNichtmitglieder, 1);
    frame->ButtonPLUS->click();
    EXPECT_EQ(rnd(1, 1, 1).toInt(), 1);
    EXPECT_TRUE(rnd(1, 2, 1).isNull());

    chooseRound(2);
    EXPECT_EQ(ids(*frame->QNichtmitglieder), (QList<int>{1, 2, 3}))
        << "a member of round 1 is free in round 2";
    EXPECT_TRUE(ids(*frame->QMitglieder).isEmpty());
    ASSERT_TRUE(dm().TMannschaft.Locate("MANNSCHAFT_ID", 2));
    // The team was changed on the table itself, so the member lists are brought up to date before
    // the next selection.
    frame->RefreshMitglied();
    select(*frame->QNichtmitglieder, 1);
    frame->ButtonPLUS->click();
    EXPECT_EQ(rnd(1, 1, 1).toInt(), 1);
    EXPECT_EQ(rnd(1, 2, 1).toInt(), 2);

    // A participant without an assignment in the round gets one with the team.
    conn().execute("delete from rndmtei where bewerb_id = 1 and unterbewerb_id = 3 and teilnehmer_id = 3");
    chooseRound(3);
    select(*frame->QNichtmitglieder, 3);
    frame->DoInsert(3);
    EXPECT_EQ(rnd(1, 3, 3).toInt(), 2);
    // The row created here carries the team but no targets; they stay null, unlike the 0 that a
    // newly posted participant gets.
    EXPECT_TRUE(rnd(1, 3, 3, "scheibe_von").isNull());

    // Resetting acts on the shown round only.
    platform::ScriptedMessages msgs;
    msgs.answer(platform::Answer::Yes);
    frame->ToolButtonZURUECKSETZEN->click();
    // Round 3 is the one shown, so its member is cleared while round 2 keeps team 2.
    EXPECT_TRUE(rnd(1, 3, 3).isNull());
    EXPECT_EQ(rnd(1, 2, 1).toInt(), 2);
}

// Team numbers are given out again after a delete. Rows left behind in rndmtei would make
// strangers members of the next team, so the delete has to clear the number in all rounds.
TEST_F(LeagueTeams, ADeletedTeamLeavesNoMembersInAnyRoundForTheNextTeam) {
    start(6);
    mannschaft(1, 3, "Tell III");
    // Clearing by way of the competition's participants would miss this row, because participant
    // 10 belongs to competition 2.
    zuordnung(1, 1, 10, 3); // a row of no participant of the competition
    conn().execute("update rndmtei set mannschaft_id = 3 where bewerb_id = 1 and teilnehmer_id = 1 "
                   "and unterbewerb_id in (1, 2)");
    dm().TMannschaft.Refresh();
    ASSERT_TRUE(dm().TMannschaft.Locate("MANNSCHAFT_ID", 3));
    platform::ScriptedMessages msgs;
    msgs.answer(platform::Answer::Yes);
    frame->DBNavigator->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("select count(*) from mannschaft where bewerb_id = 1 and mannschaft_id = 3"), 0);
    EXPECT_EQ(count("select count(*) from rndmtei where bewerb_id = 1 and mannschaft_id = 3"), 0);
    EXPECT_EQ(rnd(1, 2, 1, "scheibe_von").toInt(), 12) << "targets unchanged";

    frame->DBNavigator->BtnClick(TNavigateBtn::nbInsert);
    dm().TMannschaft.FieldByName("BEZEICHNUNG").SetAsString("Neu");
    dm().TMannschaft.FieldByName("TURNIERKLASSEN_ID").SetAsInteger(1);
    frame->DBNavigator->BtnClick(TNavigateBtn::nbPost);
    // The new team does get number 3 again, which is the case in which leftovers would show up as
    // members.
    EXPECT_EQ(dm().TMannschaft.FieldByName("MANNSCHAFT_ID").AsInteger(), 3);
    EXPECT_EQ(count("select count(*) from rndmtei where mannschaft_id = 3"), 0);
    EXPECT_TRUE(ids(*frame->QMitglieder).isEmpty());
}

TEST_F(LeagueTeams, TheRoundShownLastIsShownAgain) {
    start(6);
    chooseRound(2);
    frame->Exit();
    EXPECT_EQ(akt_runde, 2);
    // Moves the table to round 1 so that the round shown next can come from akt_runde and not from
    // the table's position.
    ASSERT_TRUE(dm().TUnterbewerb.Locate("UNTERBEWERB_ID", 1));
    frame->InitStatus(nullptr);
    EXPECT_EQ(frame->ComboBoxRUNDE->currentText(), "Runde 2");
    EXPECT_EQ(frame->AktRunde(), 2);
}

TEST_F(LeagueTeams, WithoutRoundsNothingCanBeAssigned) {
    start(6);
    // The pane is left before its rounds are deleted. The assignments go first because they refer
    // to the rounds.
    frame->Exit();
    conn().execute("delete from rndmtei where bewerb_id = 1");
    conn().execute("delete from unterbewerb where bewerb_id = 1");
    dm().TUnterbewerb.Refresh();
    frame->InitStatus(nullptr);
    EXPECT_FALSE(frame->DBNavigator->isEnabled());
    EXPECT_FALSE(frame->ButtonPLUS->isEnabled());
    // The participants are still listed as free although none of them can be assigned.
    EXPECT_EQ(ids(*frame->QNichtmitglieder), (QList<int>{1, 2, 3}));
}
