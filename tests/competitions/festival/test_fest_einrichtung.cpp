/*
 * Drives the pages on which a festival is set up, namely sub-competitions, classes, teams and
 * configuration, and compares what the controls allow with what ends up in the database. FestSetup
 * provides two festivals, and the fixtures built on it add the rows they need, open festival 1 and
 * then create the page and call InitStatus. Pages work on the shared datasets of DM1, so leaving
 * one with Exit, which posts or cancels an open edit, is part of what is tested. The last tests
 * create the registered pages and open them through the main window.
 */
#include "FestivalFixture.h"
#include "OtherStation.h"

#include "competitions/championship/SuchBox.h"
#include "competitions/festival/FrameFestBewerbe.h"
#include "competitions/festival/FrameFestKlassen.h"
#include "competitions/festival/FrameFestKonfiguration.h"
#include "competitions/festival/FrameFestMannschaft.h"
#include "competitions/festival/festival.h"
#include "core/mainwindow/FrameRegistry.h"
#include "core/mainwindow/Main.h"
#include "core/mainwindow/Tamsorn.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "data/Query.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

namespace {

using data::DatasetState;

// The second festival is there so that statements meant for festival 1 can be seen to leave other
// festivals alone.
class FestSetup : public FestivalDb {
protected:
    void SetUp() override {
        FestivalDb::SetUp();
        fest(1);
        fest(2, "Anderes Fest");
    }
};

// --- sub-competitions ---

class FestBewerbeFrame : public FestSetup {
protected:
    void SetUp() override {
        FestSetup::SetUp();
        unterbewerb(1, 1, "Luftgewehr");
        oeffne(1);
        frame = std::make_unique<TfrmFrameFestBewerbe>();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // A test may end in the middle of an edit, as the refused prize block does. The edit is
        // dropped while the page still exists, and the page goes before the database.
        if (DM1->TUnterbewerb.State() != DatasetState::Browse) DM1->TUnterbewerb.Cancel();
        frame.reset();
        FestSetup::TearDown();
    }
    // Chooses a scoring rule the way a user does. In Qt setCurrentIndex does not emit activated,
    // so the signal is sent by hand; without it the page would not react to the new rule.
    void rule(const QString& code) {
        const int index = frame->DBComboBoxWERTUNGS_ART->Values().indexOf(code);
        frame->DBComboBoxWERTUNGS_ART->setCurrentIndex(index);
        emit frame->DBComboBoxWERTUNGS_ART->activated(index);
    }
    std::unique_ptr<TfrmFrameFestBewerbe> frame;
};

TEST_F(FestBewerbeFrame, TheScoringRuleDecidesWhichFieldsApply) {
    data::Dataset& u = DM1->TUnterbewerb;
    // The fields can be changed only in edit, so the rule is switched after the navigator has
    // opened the row.
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    ASSERT_EQ(u.State(), DatasetState::Edit);
    EXPECT_TRUE(frame->TabSheetDETAIL->isEnabled());

    // Rule 3 leaves nothing to choose: the three series fields are set to 1 and locked.
    rule("3");
    for (const char* f : {"SERIEN_ERLAUBT", "SERIEN_GEWERTET", "MIN_SERIEN"})
        EXPECT_EQ(u.FieldByName(f).AsInteger(), 1) << f;
    for (TDBEdit* e : {frame->DBEditSERIEN_ERLAUBT, frame->DBEditSERIEN_GEWERTET, frame->DBEditMIN_SERIEN})
        EXPECT_FALSE(e->isEnabled());
    EXPECT_FALSE(frame->GroupBoxPREIS->isEnabled());

    // Going back to rule 1 unlocks the fields but does not bring back earlier values, so they
    // still hold 1.
    rule("1");
    for (const char* f : {"SERIEN_ERLAUBT", "SERIEN_GEWERTET", "MIN_SERIEN"})
        EXPECT_EQ(u.FieldByName(f).AsInteger(), 1) << f;
    for (TDBEdit* e : {frame->DBEditSERIEN_ERLAUBT, frame->DBEditSERIEN_GEWERTET, frame->DBEditMIN_SERIEN})
        EXPECT_TRUE(e->isEnabled());

    // Two switches are checked over all the rules: the prize group is open for rule 5 alone, and
    // tenths are open for each rule except 6.
    for (const char* code : {"1", "2", "3", "4", "6", "5"}) {
        rule(code);
        EXPECT_EQ(frame->GroupBoxPREIS->isEnabled(), QString(code) == "5") << code;
        EXPECT_EQ(frame->DBCheckBoxZEHNTEL->isEnabled(), QString(code) != "6") << code;
    }

    // Under rule 6 the box shows no tick, yet after the post the column holds "J". The look of the
    // box is thus no guide to the stored value.
    rule("6");
    EXPECT_FALSE(frame->DBCheckBoxZEHNTEL->isChecked());
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(u.State(), DatasetState::Browse);
    EXPECT_EQ(
        conn().selectValue("select zehntel from unterbewerb where bewerb_id = 1 and unterbewerb_id = 1"),
        "J");
}

TEST_F(FestBewerbeFrame, APrizeBlockOutOfOrderIsRefusedAndStaysInEdit) {
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    data::Dataset& u = DM1->TUnterbewerb;
    rule("5");
    // Prize block 2 is to give one prize from place 8 to place 7, a range that runs backwards.
    u.FieldByName("ANZ2").SetAsInteger(1);
    u.FieldByName("VON2").SetAsInteger(8);
    u.FieldByName("BIS2").SetAsInteger(7);
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_TRUE(messages.shown().last().text.contains("Von mus kleiner oder gleich Bis sein!"));
    // The refusal must leave the row in edit so that the user can correct it, and nothing of the
    // block may have reached the table.
    EXPECT_EQ(u.State(), DatasetState::Edit);
    EXPECT_TRUE(conn().selectValue("select von2 from unterbewerb where bewerb_id = 1").isNull());
}

TEST_F(FestBewerbeFrame, ANewRowIsEditedOnTheDetailPageAndLeavingPostsIt) {
    // Starts on the overview page, so that the change to the detail page has to come from the
    // insert.
    frame->PageControlSTAMMDATEN->setCurrentWidget(frame->TabSheetUEBERSICHT);
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_EQ(frame->PageControlSTAMMDATEN->currentWidget(), frame->TabSheetDETAIL);
    DM1->TUnterbewerb.FieldByName("BEZEICHNUNG").SetAsString("Zimmerstutzen");
    // Leaving the page posts the new row without a click on the navigator. The test enters only
    // the name; the number 2 and the 10 shots per series are filled in by the program.
    frame->Exit();
    EXPECT_EQ(DM1->TUnterbewerb.State(), DatasetState::Browse);
    EXPECT_EQ(count("select count(*) from unterbewerb where bewerb_id = 1 and unterbewerb_id = 2 "
                    "and bezeichnung = 'Zimmerstutzen' and schuss_pro_serie = 10"),
              1);
}

// --- classes ---

struct RecordedSort {
    // The arguments of the last call to the sort dialog, and how often it was asked for.
    QVariantList args;
    int calls = 0;
};

class FestKlassenFrame : public FestSetup {
protected:
    void SetUp() override {
        FestSetup::SetUp();
        // Replaces the sort dialog by an empty one that notes its arguments. The factory writes
        // into this fixture's sort, so each SetUp registers it anew.
        RegisterDialog("KlassenSortieren", [this](QWidget*, const QVariantList& args) {
            ++sort.calls;
            sort.args = args;
            auto* d = new QDialog;
            // The timer fires as soon as the event loop runs and accepts the dialog, so a modal
            // call returns by itself. Since d is the receiver, the timer lapses if the dialog is
            // deleted earlier.
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        });
    }
    void TearDown() override {
        if (frame) frame->Exit();
        frame.reset();
        FestSetup::TearDown();
    }
    // Not part of SetUp, because each test first stores its own sub-competitions and classes, and
    // one test needs none at all.
    void show() {
        oeffne(1);
        frame = std::make_unique<TfrmFrameFestKlassen>();
        frame->InitStatus(nullptr);
    }
    RecordedSort sort;
    std::unique_ptr<TfrmFrameFestKlassen> frame;
};

TEST_F(FestKlassenFrame, TheSortEditorGetsTheCurrentSubCompetitionWhileClassesAreBrowsed) {
    unterbewerb(1, 1, "Luftgewehr");
    unterbewerb(1, 2, "Zimmerstutzen");
    // One class in the first sub-competition and two in the second, so the record count shows
    // which of them the class list belongs to.
    festklasse(1, 1, 1, 7);
    festklasse(1, 2, 1, 8);
    festklasse(1, 2, 2, 7);
    show();
    EXPECT_TRUE(frame->DBNavigatorSTAMMDATEN->isEnabled());
    // The entry is found by its text, so the test does not depend on the order of the box.
    const int index = frame->JvDBSearchComboBoxUNTERBEWERB->findText("Zimmerstutzen");
    ASSERT_GE(index, 0);
    frame->JvDBSearchComboBoxUNTERBEWERB->setCurrentIndex(index);
    emit frame->JvDBSearchComboBoxUNTERBEWERB->activated(index);
    ASSERT_EQ(DM1->TUnterbewerb.FieldByName("UNTERBEWERB_ID").AsInteger(), 2);
    EXPECT_EQ(DM1->TFestklassen.RecordCount(), 2);

    EXPECT_TRUE(frame->ToolButtonSORTIEREN->isEnabled());
    frame->ToolButtonSORTIEREN->click();
    EXPECT_EQ(sort.calls, 1);
    // The dialog is handed the number of the chosen sub-competition and nothing else.
    EXPECT_EQ(sort.args, QVariantList{2});

    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    EXPECT_FALSE(frame->ToolButtonSORTIEREN->isEnabled());
    // Cancels on the dataset and not through the navigator, so the sort button has to follow the
    // state of the dataset.
    DM1->TFestklassen.Cancel();
    EXPECT_TRUE(frame->ToolButtonSORTIEREN->isEnabled());
}

// The prize count typed into its spin box is stored with the first click on
// the navigator's post button, and the class is not in edit afterwards.
TEST_F(FestKlassenFrame, ThePrizeCountTypedIsPostedWithOneClick) {
    unterbewerb(1, 1, "Luftgewehr");
    festklasse(1, 1, 1, 7);
    show();
    frame->show();
    // Keyboard focus needs an active window, so the test waits for it before it types.
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    TDBSpinEdit* preise = frame->DBSpinEditANZAHL_PREISE;
    preise->setFocus();
    // Selecting the old number first makes the typed "12" replace it instead of being added to it.
    preise->selectAll();
    QTest::keyClicks(preise, "12");
    // The focus is still in the spin box at this point, so the post itself has to take over the
    // number just typed.
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(DM1->TFestklassen.State(), data::DatasetState::Browse);
    EXPECT_EQ(count("select anzahl_preise from festklassen where bewerb_id = 1 and unterbewerb_id = 1"), 12);
}

TEST_F(FestKlassenFrame, WithoutSubCompetitionNothingCanBeEdited) {
    show();
    EXPECT_FALSE(frame->DBNavigatorSTAMMDATEN->isEnabled());
}

// --- teams ---

class FestMannschaftFrame : public FestSetup {
protected:
    // Participant 1 is entered in sub-competitions 1 and 2, participant 2 only in 1, and each of
    // the two has one team. Festival 2 has a team 1 with a member as well: a statement that left
    // out the competition number would hit it too.
    void SetUp() override {
        FestSetup::SetUp();
        unterbewerb(1, 1, "Luftgewehr");
        unterbewerb(1, 2, "Armbrust");
        // Has scoring rule 6 and so must be missing from the sub-competitions offered for teams.
        unterbewerb(1, 3, "Zeitschießen", "6");
        festklasse(1, 1, 1, 7);
        festklasse(1, 2, 1, 7);
        teilnehmer(1, 1, "Huber", "Paul");
        teilnehmer(1, 2, "Maier", "Bert");
        eintrag(1, 1, 1, 1);
        eintrag(1, 2, 1, 1);
        eintrag(1, 1, 2, 1);
        team(1, 1, 1, "Tell A");
        team(1, 2, 2, "Tell B");
        teilnehmer(2, 5, "Berger", "Eva");
        unterbewerb(2, 1, "Luftgewehr");
        team(2, 1, 1, "Fremd");
        member(2, 1, 1, 5);
    }
    void TearDown() override {
        if (frame) frame->Exit();
        frame.reset();
        FestSetup::TearDown();
    }
    void team(int b, int id, int u, const QString& name) {
        conn().execute("insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id) "
                       "values (:B, :M, :N, :U)",
                       {{"B", b}, {"M", id}, {"N", name}, {"U", u}});
    }
    void member(int b, int u, int m, int t) {
        conn().execute("insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id, "
                       "teilnehmer_id) values (:B, :U, :M, :T)",
                       {{"B", b}, {"U", u}, {"M", m}, {"T", t}});
    }
    void show() {
        oeffne(1);
        frame = std::make_unique<TfrmFrameFestMannschaft>();
        frame->InitStatus(nullptr);
    }
    // Makes a team the current one and reloads both member lists, so that they belong to it. A
    // failed ASSERT leaves only this helper.
    void current(int mannschaftId) {
        ASSERT_TRUE(DM1->TFestmannschaft.Locate("MANNSCHAFT_ID", mannschaftId));
        frame->RefreshMitglied();
    }
    // Reads the rows by their number instead of stepping through them, because the plus and minus
    // buttons act on the row the query stands on. Sorting makes the result independent of the
    // order on the page.
    static QList<int> ids(data::Dataset& q) {
        QList<int> list;
        for (int row = 0; row < q.RecordCount(); ++row)
            list.append(q.valueAt(row, q.FieldByName("TEILNEHMER_ID").Index()).toInt());
        std::sort(list.begin(), list.end());
        return list;
    }
    int members(int b) {
        return count("select count(*) from festmannschaftteilnehmer where bewerb_id = :B", {{"B", b}});
    }
    std::unique_ptr<TfrmFrameFestMannschaft> frame;
};

TEST_F(FestMannschaftFrame, AParticipantJoinsOneTeamPerSubCompetition) {
    show();
    QStringList offered;
    for (int i = 0; i < frame->DBLookupComboBoxUNTERBEWERB->count(); ++i)
        offered << frame->DBLookupComboBoxUNTERBEWERB->itemText(i);
    // An empty entry of the box is not a sub-competition and is left out of the comparison.
    offered.removeAll(QString());
    EXPECT_EQ(offered, (QStringList{"Armbrust", "Luftgewehr"}));

    current(1);
    EXPECT_EQ(ids(*frame->QNichtmitglieder), (QList<int>{1, 2}));
    // The plus button takes the current row of those in no team, so the wanted participant is
    // located first.
    ASSERT_TRUE(frame->QNichtmitglieder->Locate("TEILNEHMER_ID", 1));
    frame->ButtonPLUS->click();
    EXPECT_EQ(ids(*frame->QMitglieder), QList<int>{1});
    EXPECT_EQ(ids(*frame->QNichtmitglieder), QList<int>{2});

    // Participant 1 is offered again although he is in "Tell A", since that team belongs to
    // another sub-competition. Participant 2 is missing because he is not entered in this one.
    current(2);
    EXPECT_EQ(ids(*frame->QNichtmitglieder), QList<int>{1});
    frame->ButtonPLUS->click();
    EXPECT_EQ(ids(*frame->QMitglieder), QList<int>{1});
    // One row for each of the two teams; joining the second has not taken him out of the first.
    EXPECT_EQ(
        count("select count(*) from festmannschaftteilnehmer where bewerb_id = 1 and teilnehmer_id = 1"), 2);

    // Taking him out of "Tell B" puts him straight back among those without a team in that
    // sub-competition.
    frame->ButtonMINUS->click();
    EXPECT_TRUE(ids(*frame->QMitglieder).isEmpty());
    EXPECT_EQ(ids(*frame->QNichtmitglieder), QList<int>{1});
}

// Another station puts the same participant into a team of the
// sub-competition and commits while ours waits for the key, or did before
// ours (whose list of those in no team was older): he is in one team, which
// counts as done when it is ours and is told otherwise, naming him and the
// team he is in; held past the lock time-out, nothing is stored and he is
// told to try again.
TEST_F(FestMannschaftFrame, AnAssignmentAnotherStationMakesMeanwhileIsStoredOnce) {
    using testsupport::Meanwhile;
    team(1, 3, 1, "Tell C");
    show();
    // Shortens the wait for a locked key, since the last case has to sit through the time-out.
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    const QString paul = QString::fromUtf8("Huber Paul (Schützen Nr. 1)");
    const QString inC =
        paul + QString::fromUtf8(" wurde inzwischen an einer anderen Station der Mannschaft „Tell C“ "
                                 "zugeordnet; es wurde nichts geändert.");
    // Each case gives what the other station does and when, the team it chooses, the message
    // expected here and the teams stored at the end. A choice of the same team gives no message,
    // because the wish of the user is fulfilled.
    const struct {
        const char* name;
        std::optional<Meanwhile> what; // none: committed before ours
        int theirs;                    // the team theirs puts him in
        QString told;                  // the box; empty: none
        QList<int> stored;             // his teams afterwards
    } cases[] = {
        {"the same team", Meanwhile::ChangesAndCommits, 1, {}, {1}},
        {"another team", Meanwhile::ChangesAndCommits, 3, inC, {3}},
        {"another team, before ours", std::nullopt, 3, inC, {3}},
        {"held past the time-out",
         Meanwhile::HoldsPastTimeOut,
         3,
         paul +
             QString::fromUtf8(" wird gerade an einer anderen Station einer Mannschaft zugeordnet; es wurde "
                               "nichts geändert. Bitte versuchen Sie es gleich noch einmal."),
         {}},
    };
    const QString theirs = "insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id, "
                           "teilnehmer_id) values (1, 1, :M, 1)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with nobody in a team of festival 1 and with no messages left from the
        // case before.
        conn().execute("delete from festmannschaftteilnehmer where bewerb_id = 1");
        messages.clear();
        // Loads the lists before the other station acts, so participant 1 is still offered here
        // even when he has already been assigned over there.
        current(1);
        ASSERT_TRUE(frame->QNichtmitglieder->Locate("TEILNEHMER_ID", 1));
        testsupport::OtherStation other(andereStation());
        // Either the other station's insert is prepared to happen during the click below, or it is
        // carried out at once and so lies before it.
        if (c.what)
            other.meanwhile(*c.what, {theirs}, {}, {{"M", c.theirs}});
        else
            other.connection().execute(theirs, {{"M", c.theirs}});
        frame->ButtonPLUS->click();
        // The other station has to be done before the table is read, otherwise its work could
        // still be open.
        other.finish();
        EXPECT_EQ(messages.texts().join("|"), c.told);
        // Reads the table itself and not the lists of the page, which are compared separately
        // below.
        data::Query q(conn(), "select mannschaft_id from festmannschaftteilnehmer where bewerb_id = 1 "
                              "and teilnehmer_id = 1 order by 1");
        q.exec();
        QList<int> stored;
        while (q.next())
            stored << q.value(0).toInt();
        EXPECT_EQ(stored, c.stored);
        // After "another team" the stored team is 3: "Tell A" has no member, yet participant 1 is
        // gone from the free ones and only 2 is left. The page therefore has to reload both lists
        // after a refusal too.
        const QList<int> inOurs = c.stored == QList<int>{1} ? QList<int>{1} : QList<int>{};
        const QList<int> inNone = c.stored.isEmpty() ? QList<int>{1, 2} : QList<int>{2};
        EXPECT_EQ(ids(*frame->QMitglieder), inOurs);
        EXPECT_EQ(ids(*frame->QNichtmitglieder), inNone);
        // A refused or timed-out assignment may not leave its transaction open, as the next case
        // uses the same connection.
        EXPECT_FALSE(conn().inTransaction());
    }
}

TEST_F(FestMannschaftFrame, ResettingAsksAndClearsOnlyThisCompetition) {
    member(1, 1, 1, 1);
    member(1, 1, 1, 2);
    show();
    // The answer is set before the click, because the question is asked while the click is
    // handled. After "No" both members must still be there.
    messages.answer(platform::Answer::No);
    frame->ToolButtonZURUECKSETZEN->click();
    EXPECT_EQ(members(1), 2);
    messages.answer(platform::Answer::Yes);
    frame->ToolButtonZURUECKSETZEN->click();
    EXPECT_EQ(members(1), 0);
    // The member of the other festival survives, although his team has the same number.
    EXPECT_EQ(members(2), 1);
    EXPECT_TRUE(messages.shown().last().text.startsWith("Möchten Sie wirklich alle Mannschaftsmitglieder"));
}

TEST_F(FestMannschaftFrame, DeletingATeamTakesItsMembersAlong) {
    team(1, 3, 1, "Tell C");
    for (int t : {1, 2})
        member(1, 1, 3, t);
    // A third member, from outside the entries of the sub-competition: the delete has to take
    // whoever is stored under the team.
    teilnehmer(1, 3, "Zangl", "Carl");
    member(1, 1, 3, 3);
    show();
    current(3);
    messages.answer(platform::Answer::Yes);
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("select count(*) from festmannschaft where bewerb_id = 1 and mannschaft_id = 3"), 0);
    EXPECT_EQ(
        count("select count(*) from festmannschaftteilnehmer where bewerb_id = 1 and mannschaft_id = 3"), 0);
    EXPECT_EQ(members(2), 1);

    // The next team gets the free number and starts empty.
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    DM1->TFestmannschaft.FieldByName("BEZEICHNUNG").SetAsString("Neu");
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    // The number 3 is used again. Members left behind by the deleted team would now turn up in the
    // new one, which is why the list has to be empty.
    EXPECT_EQ(DM1->TFestmannschaft.FieldByName("MANNSCHAFT_ID").AsInteger(), 3);
    EXPECT_TRUE(ids(*frame->QMitglieder).isEmpty());
}

TEST_F(FestMannschaftFrame, AFailedTeamDeleteKeepsTeamAndMembers) {
    team(1, 3, 1, "Tell C");
    for (int t : {1, 2})
        member(1, 1, 3, t);
    teilnehmer(1, 3, "Zangl", "Carl");
    member(1, 1, 3, 3);
    // Makes the database refuse to delete any team, so the failure comes from the statement on the
    // team itself.
    failingTrigger(file, "festmannschaft", "before delete");
    show();
    current(3);
    messages.answer(platform::Answer::Yes);
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("select count(*) from festmannschaft where bewerb_id = 1 and mannschaft_id = 3"), 1);
    // All three members are still stored, so removing them and removing the team have to succeed
    // or fail together.
    EXPECT_EQ(
        count("select count(*) from festmannschaftteilnehmer where bewerb_id = 1 and mannschaft_id = 3"), 3);
    EXPECT_FALSE(conn().inTransaction());
    // The confirmation question is recorded as well, so the error is looked for among all messages
    // and not just in the last one.
    bool shown = false;
    for (const auto& m : messages.shown())
        shown |= m.text.contains("Die Mannschaft konnte nicht gelöscht werden!");
    EXPECT_TRUE(shown);
}

TEST_F(FestMannschaftFrame, EditingLocksTheAssignmentAndUnlocksTheTopPanel) {
    show();
    // While the teams are only browsed, members can be assigned but the data of the team is
    // locked; an edit turns both round.
    EXPECT_FALSE(frame->PanelOBEN->isEnabled());
    EXPECT_TRUE(frame->ButtonPLUS->isEnabled());
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    EXPECT_TRUE(frame->PanelOBEN->isEnabled());
    EXPECT_FALSE(frame->ButtonPLUS->isEnabled());
    EXPECT_FALSE(frame->ButtonMINUS->isEnabled());
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbCancel);
    EXPECT_FALSE(frame->PanelOBEN->isEnabled());
}

// Uses the plain fixture, as the team fixture would add sub-competitions. The page is a local
// object and is gone before the fixture is torn down.
TEST_F(FestSetup, WithoutSubCompetitionTheTeamsCannotBeEdited) {
    oeffne(1);
    TfrmFrameFestMannschaft frame;
    frame.InitStatus(nullptr);
    EXPECT_FALSE(frame.DBNavigatorSTAMMDATEN->isEnabled());
    EXPECT_FALSE(frame.ToolButtonZURUECKSETZEN->isEnabled());
    frame.Exit();
}

// --- configuration ---

TEST_F(FestSetup, LeavingTheConfigurationStoresItsSettings) {
    oeffne(1);
    TfrmFrameFestKonfiguration frame;
    frame.InitStatus(nullptr);
    data::Dataset& b = DM1->TBewerb;
    // Opening the configuration puts the competition into edit by itself, so there is no navigator
    // to click.
    ASSERT_EQ(b.State(), DatasetState::Edit);
    EXPECT_EQ(frame.PageControl->currentWidget(), frame.TabSheetALLGEMEIN);
    // One step up from the 5 that the festival starts with gives the 6 checked below.
    frame.DBSpinEditMANN_SERIEN_GEWERTET->stepBy(1);
    const int fixe = frame.DBValueComboBoxZUSCHLAG_ART->findText("Fixe Ringe");
    // Selecting the entry in code does not emit activated, so the signal is sent separately to
    // pass the choice on.
    frame.DBValueComboBoxZUSCHLAG_ART->setCurrentIndex(fixe);
    emit frame.DBValueComboBoxZUSCHLAG_ART->activated(fixe);
    frame.Exit();
    EXPECT_EQ(b.State(), DatasetState::Browse);
    EXPECT_EQ(conn().selectValue("select mann_serien_gewertet from bewerb where bewerb_id = 1").toInt(), 6);
    EXPECT_EQ(conn().selectValue("select zuschlag_art from bewerb where bewerb_id = 1"), "F");
}

TEST_F(FestSetup, AConfigurationThatCannotBeStoredIsShownAndCancelled) {
    // Blocks each update of the competition, so the post made on leaving has to fail.
    failingTrigger(file, "bewerb", "before update");
    oeffne(1);
    TfrmFrameFestKonfiguration frame;
    frame.InitStatus(nullptr);
    DM1->TBewerb.FieldByName("MANN_SERIEN_GEWERTET").SetAsInteger(6);
    frame.Exit();
    // The page may not leave the dataset in edit after the failure: the change is dropped, the
    // user sees a message and the table keeps its 5.
    EXPECT_EQ(DM1->TBewerb.State(), DatasetState::Browse);
    EXPECT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(conn().selectValue("select mann_serien_gewertet from bewerb where bewerb_id = 1").toInt(), 5);
}

// --- registration and the main window ---

struct NoUpdater : TTamsorn {
    // Stands in for the updater of the main window and reports that there is no update, without
    // looking for one.
    bool CheckForUpdate(QWidget*, QStatusBar*) override { return false; }
};

TEST_F(FestSetup, TheFestivalPagesShowTheFestivalFrames) {
    RegisterFestival();
    QStringList pages;
    // A page can be registered more than once, so names already seen are skipped. Each remaining
    // page is created and must carry the object name "frmFrame" plus its page name, for instance
    // frmFrameFestKlassen.
    for (const auto& [page, make] : RegisteredFrames()) {
        if (!page.startsWith("Fest") || pages.contains(page)) continue;
        std::unique_ptr<TfrmFrameStandard> frame(make());
        EXPECT_EQ(frame->objectName(), "frmFrame" + page);
        pages << page;
    }
    // Names the four set-up pages, since the loop above would also pass if none were registered.
    for (const char* p : {"FestKonfiguration", "FestBewerbe", "FestKlassen", "FestMannschaft"})
        EXPECT_TRUE(pages.contains(p)) << p;
}

class FestMainWindow : public CoreDb {
protected:
    // The main window connects to the database itself, so the rows are written through a separate
    // connection before it is created. The updater factory and the festival pages also have to be
    // in place by then.
    void SetUp() override {
        CoreDb::SetUp();
        TfrmMain::UpdaterFactory = [] { return std::make_unique<NoUpdater>(); };
        withConnection([](data::Connection& c) {
            c.execute("update or insert into konfig (pc, var, wert) values ('$$GLOBAL$$', 'TAMSORN', 'N') "
                      "matching (pc, var)");
            c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                      "schuss_bild, mannschaftswertung, wertungsart) values (1, 'Fest', 10, 'F', 1, 'T', "
                      "'N', 'A')");
        });
        RegisterFestival();
        window = std::make_unique<TfrmMain>();
        window->show();
        ASSERT_TRUE(DM1 && DM1->Connected());
    }
    // window is null if SetUp stopped early. ForceQuit is set before the window is closed, and the
    // window is destroyed before the database is torn down.
    void TearDown() override {
        if (window) {
            window->ForceQuit = true;
            window->close();
        }
        window.reset();
        // The factory is static and would otherwise stay replaced for the tests that follow.
        TfrmMain::UpdaterFactory = [] { return std::make_unique<TTamsorn>(); };
        CoreDb::TearDown();
    }
    std::unique_ptr<TfrmMain> window;
};

TEST_F(FestMainWindow, AnOpenedFestivalShowsItsSetUpFrames) {
    // Follows the path of opening a festival: the competition becomes the current row, and
    // SetzeBewerb then makes the window take it over.
    DM1->TBewerb.Refresh();
    ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", 1));
    window->SetzeBewerb();
    const std::pair<const char*, const char*> steps[] = {
        {"ActionFestschiessenKonfiguration", "frmFrameFestKonfiguration"},
        {"ActionFestschiessenBewerbe", "frmFrameFestBewerbe"},
        {"ActionFestschiessenKlassen", "frmFrameFestKlassen"},
        {"ActionFestschiessenMannschaft", "frmFrameFestMannschaft"}};
    for (const auto& [action, frame] : steps) {
        window->Action(action)->trigger();
        // Looks for the page inside the notebook sheet now in front, so a page that was created
        // but not brought forward is not accepted. The check for null guards the access below.
        auto* shown = window->NotebookFRAMES->currentWidget()->findChild<TfrmFrameStandard*>();
        ASSERT_NE(shown, nullptr) << action;
        EXPECT_EQ(shown->objectName(), frame);
    }
    // Leaves the festival again, so that TearDown closes a window without an open festival page.
    window->Action("ActionFestschiessenVerlassen")->trigger();
}

} // namespace
