/*
 * Tests the league frames for settings, classes and rounds, first inside the real main window and
 * then on their own against a prepared database. The window tests trigger actions and look at the
 * frame that comes to the front. The others drive a frame through InitStatus, its controls and
 * Exit, and compare the controls, the shared data module's datasets and the stored rows. Two rules
 * run through them: a frame shows the competition that was opened before InitStatus, and edits
 * still pending are posted on Exit, so checks on stored values come after it.
 */
#include "LeagueFixture.h"

#include "TestSupport.h"
#include "competitions/championship/championship.h"
#include "competitions/league/FrameRundenAuswerten.h"
#include "competitions/league/FrameRundenKlassen.h"
#include "competitions/league/FrameRundenKonfiguration.h"
#include "competitions/league/FrameRundenRunden.h"
#include "competitions/league/league.h"
#include "core/mainwindow/Main.h"
#include "core/mainwindow/Tamsorn.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QAction>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using platform::MessageKind;

namespace {

// Answers that there is no update, so that a window under test does not depend on a real look-up.
struct NoUpdater : TTamsorn {
    bool CheckForUpdate(QWidget*, QStatusBar*) override { return false; }
};

bool tabShown(QTabWidget* tabs, QWidget* page) {
    // Asks for the tab rather than the page widget, because a page behind another one is hidden
    // even though its tab is shown. For a page that is not in the control, indexOf gives -1 and
    // the answer is false.
    return tabs->isTabVisible(tabs->indexOf(page));
}
bool tabEnabled(QTabWidget* tabs, QWidget* page) {
    return tabs->isTabEnabled(tabs->indexOf(page));
}

// As the user picks an entry.
void choose(QComboBox* c, const QString& text) {
    const int i = c->findText(text);
    // A fatal failure here ends only this helper; the calling test goes on with the entry
    // unchanged.
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand for handlers that listen to it.
    emit c->activated(i);
}

QStringList items(QComboBox* c) {
    QStringList s;
    for (int i = 0; i < c->count(); ++i)
        s << c->itemText(i);
    return s;
}

// The main window with the league frames registered, league 1 (kind 6) and
// three-position competition 2 (kind 7) in its database.
class LeagueWindow : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        // The factory is static and outlives the test. It has to be replaced before the window is
        // built and is put back in TearDown.
        TfrmMain::UpdaterFactory = [] { return std::make_unique<NoUpdater>(); };
        withConnection([](data::Connection& c) {
            c.execute("update or insert into konfig (pc, var, wert) values ('$$GLOBAL$$', 'TAMSORN', 'N') "
                      "matching (pc, var)");
            // Both competitions start with scoring type A and a best-series count of 3, the values
            // that the test on best series expects to find again.
            for (int id : {1, 2})
                c.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                          "schuss_bild, mannschaftswertung, wertungsart, anzahl_beste_serien, punktewertung) "
                          "values (:ID, 'Liga', :ART, 'F', 1, 'F', 'S', 'A', 3, 'N')",
                          {{"ID", id}, {"ART", id == 1 ? 6 : 7}});
        });
        // Registration comes before the window is built, so that the window can place the league
        // frames on their pages.
        RegisterChampionship();
        RegisterLeague();
        window = std::make_unique<TfrmMain>();
        window->show();
        ASSERT_TRUE(DM1 && DM1->Connected());
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the window may not
        // exist yet.
        if (window) {
            window->ForceQuit = true;
            window->close();
        }
        // The window goes before the base class takes down the database that its frames use.
        window.reset();
        TfrmMain::UpdaterFactory = [] { return std::make_unique<TTamsorn>(); };
        CoreDb::TearDown();
    }
    void open(int id) {
        // The rows were inserted past this dataset, so it is read again before the search.
        // SetzeBewerb then takes over the row that Locate made current.
        DM1->TBewerb.Refresh();
        ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", id));
        window->SetzeBewerb();
    }
    // The pane button's frame is the one shown.
    template <class F> F* trigger(const char* action, const char* page) {
        window->Action(action)->trigger();
        EXPECT_EQ(window->NotebookFRAMES->currentWidget()->objectName(), page) << action;
        // Gives null when the frame in front has another class, so callers check the result before
        // using it. The page check above does not stop the test, as a fatal assertion cannot be
        // used in a function that returns a value.
        return dynamic_cast<F*>(window->akt_frame);
    }
    std::unique_ptr<TfrmMain> window;
};

} // namespace

TEST_F(LeagueWindow, TheFramesSitOnTheirPagesAndBothPanesOpenThem) {
    EXPECT_NE(dynamic_cast<TfrmFrameRundenKonfiguration*>(window->FrameOnPage("RundenKonfiguration")),
              nullptr);
    EXPECT_NE(dynamic_cast<TfrmFrameRundenKlassen*>(window->FrameOnPage("RundenKlassen")), nullptr);
    EXPECT_NE(dynamic_cast<TfrmFrameRundenRunden*>(window->FrameOnPage("RundenRunden")), nullptr);
    EXPECT_NE(dynamic_cast<TfrmFrameRundenAuswerten*>(window->FrameOnPage("RundenAuswerten")), nullptr);

    open(1);
    // The competition's kind decides which actions lead to the frames: kind 6 uses the Runden
    // actions, kind 7 the Dreistellung ones. Both open the same pages, so a page must work after a
    // change of kind too.
    EXPECT_NE(trigger<TfrmFrameRundenAuswerten>("ActionRundenAuswerten", "RundenAuswerten"), nullptr);
    EXPECT_NE(trigger<TfrmFrameRundenKonfiguration>("ActionRundenKonfiguration", "RundenKonfiguration"),
              nullptr);
    EXPECT_NE(trigger<TfrmFrameRundenKlassen>("ActionRundenKlassen", "RundenKlassen"), nullptr);
    EXPECT_NE(trigger<TfrmFrameRundenRunden>("ActionRundenRunden", "RundenRunden"), nullptr);
    // Leaves the pane of the first competition before another one is opened.
    window->Action("ActionRundenVerlassen")->trigger();

    open(2);
    EXPECT_NE(trigger<TfrmFrameRundenAuswerten>("ActionDreistellungAuswerten", "RundenAuswerten"), nullptr);
    EXPECT_NE(trigger<TfrmFrameRundenKonfiguration>("ActionDreistellungKonfiguration", "RundenKonfiguration"),
              nullptr);
    EXPECT_NE(trigger<TfrmFrameRundenKlassen>("ActionDreistellungKlassen", "RundenKlassen"), nullptr);
}

TEST_F(LeagueWindow, BestSeriesEnablesTheSeriesCountAndSwitchesTheFinalOffAtOnce) {
    open(1);
    auto* frame = trigger<TfrmFrameRundenKonfiguration>("ActionRundenKonfiguration", "RundenKonfiguration");
    ASSERT_NE(frame, nullptr);
    // The stored type A does not use the series count, so the box is locked but still shows the
    // stored 3.
    EXPECT_FALSE(frame->DBValueComboBoxANZAHL_BESTE_SERIEN->isEnabled());
    EXPECT_EQ(frame->DBValueComboBoxANZAHL_BESTE_SERIEN->currentText(), "3");
    EXPECT_TRUE(window->Action("ActionRundenFinale")->isEnabled());

    choose(frame->DBValueComboBoxWERTUNGSART, "Beste x Serien");
    EXPECT_TRUE(frame->DBValueComboBoxANZAHL_BESTE_SERIEN->isEnabled());
    EXPECT_FALSE(window->Action("ActionRundenFinale")->isEnabled()) << "before the row is stored";
    choose(frame->DBValueComboBoxWERTUNGSART, "Meisterschaft");
    EXPECT_FALSE(frame->DBValueComboBoxANZAHL_BESTE_SERIEN->isEnabled());
    // Going to the classes leaves the settings frame, which posts the row. Switching to best
    // series and back must have changed neither the type nor the count.
    window->Action("ActionRundenKlassen")->trigger();
    EXPECT_EQ(
        DM1->IBODatabase.selectValue("select anzahl_beste_serien from bewerb where bewerb_id = 1").toInt(),
        3);
    EXPECT_EQ(DM1->IBODatabase.selectValue("select wertungsart from bewerb where bewerb_id = 1"), "A");
}

namespace {

// League 1 with points, league 2 with other points, the settings frame of 1 shown.
class LeagueSettings : public LeagueDb {
protected:
    void SetUp() override {
        LeagueDb::SetUp();
        bewerb(1);
        bewerb(2);
        bewerb(3, 7, "A", 0, "Dreistellung");
        for (int r = 1; r <= 3; ++r)
            punkte(1, "E", r, 20 - r);
        punkte(1, "M", 1, 10);
        // Competition 2 has ranks up to 9 and competition 1 only up to 3, so a next rank taken
        // across competitions would come out as 10 instead of 4.
        for (int r = 1; r <= 9; ++r)
            punkte(2, "E", r, 50 - r);
        show(1);
    }
    void TearDown() override {
        // Exit comes first because it may still post pending edits, for which the database has to
        // be there.
        if (frame) frame->Exit();
        frame.reset();
        LeagueDb::TearDown();
    }
    void show(int id) {
        // Leaves the frame before the competition changes, so that pending edits go to the one
        // being left. The same frame is used again, which also shows that InitStatus resets what
        // the previous competition had set.
        if (frame) frame->Exit();
        oeffne(id);
        if (!frame) {
            frame = std::make_unique<TfrmFrameRundenKonfiguration>();
            frame->show();
        }
        frame->InitStatus(nullptr);
    }
    void punkte(int b, const char* typ, int rang, int p) {
        conn().execute("insert into punkte (bewerb_id, typ, rang, punkte) values (:B, :T, :R, :P)",
                       {{"B", b}, {"T", typ}, {"R", rang}, {"P", p}});
    }
    // The grid's (competition, rank) pairs.
    QList<QPair<int, int>> shown() {
        // Walks the frame's own dataset and so moves its current row; a test that needs a certain
        // row has to go back to it afterwards.
        QList<QPair<int, int>> s;
        data::Dataset& p = *frame->TPunkte();
        for (p.First(); !p.Eof(); p.Next())
            s << qMakePair(p.FieldByName("BEWERB_ID").AsInteger(), p.FieldByName("RANG").AsInteger());
        return s;
    }
    std::unique_ptr<TfrmFrameRundenKonfiguration> frame;
};

} // namespace

TEST_F(LeagueSettings, TheKindDecidesThePagesThePointsBoxAndTheClassChoices) {
    struct {
        int bewerb;
        // Kind 7 comes first, so the second pass proves that hidden pages and fields come back and
        // that the list of shots is filled anew instead of being added to.
        bool shown;
        QStringList shots;
    } cases[] = {{3, false, {"10", "20", "30", "40"}}, {1, true, {"10", "15", "20", "25", "30", "40", "60"}}};
    TfrmFrameRundenKlassen klassen;
    klassen.show();
    for (const auto& c : cases) {
        show(c.bewerb);
        EXPECT_EQ(tabShown(frame->PageControl, frame->TabSheetRUNDEN), c.shown) << c.bewerb;
        EXPECT_EQ(tabShown(frame->PageControl, frame->TabSheetPUNKTE), c.shown) << c.bewerb;
        EXPECT_EQ(frame->DBCheckBoxPUNKTEWERTUNG->isVisible(), c.shown) << c.bewerb;
        // The classes frame reads the kind here, so this has to follow show, which opens the
        // competition.
        klassen.InitStatus(nullptr);
        EXPECT_EQ(items(klassen.DBComboBoxSCHUSS), c.shots) << c.bewerb;
        EXPECT_EQ(klassen.DBCheckBoxFINALE->isVisible(), c.shown) << c.bewerb;
        EXPECT_EQ(klassen.DBEditANZAHL_IM_FINALE->isVisible(), c.shown) << c.bewerb;
        // The label is checked before it is used, since a null pointer would end the whole test
        // program.
        ASSERT_NE(klassen.LabelANZAHL_IM_FINALE, nullptr);
        EXPECT_EQ(klassen.LabelANZAHL_IM_FINALE->isVisible(), c.shown) << c.bewerb;
        klassen.Exit();
    }
}

TEST_F(LeagueSettings, PointsShowOnlyTheCompetitionsRowsOfTheTypeAndANewRankFollowsTheLargest) {
    conn().execute("update bewerb set punktewertung = 'J'");
    // The frame was set up while points were still switched off, so it is shown again to take over
    // the new value.
    show(1);
    EXPECT_EQ(frame->ComboBoxTYP->currentText(), "Einzelwertung");
    EXPECT_EQ(shown(), (QList<QPair<int, int>>{{1, 1}, {1, 2}, {1, 3}}));
    EXPECT_FALSE(frame->PanelGRID->isEnabled()) << "browsing";

    frame->DBNavigatorPUNKTE->BtnClick(TNavigateBtn::nbInsert);
    // The reference is used to the end of the test, through a change of type, Exit and show(2), so
    // it relies on the frame keeping one dataset object for the points.
    data::Dataset& p = *frame->TPunkte();
    EXPECT_TRUE(frame->PanelGRID->isEnabled());
    // The largest rank of type E in this competition is 3, so the new row is offered 4 and gets
    // the type selected in the box.
    EXPECT_EQ(p.FieldByName("RANG").AsInteger(), 4);
    EXPECT_EQ(p.FieldByName("TYP").AsString(), "E");
    p.FieldByName("PUNKTE").setValue(5);

    choose(frame->ComboBoxTYP, "Mannschaftswertung"); // posts the new row first
    EXPECT_EQ(
        count("select count(*) from punkte where bewerb_id = 1 and typ = 'E' and rang = 4 and punkte = 5"),
        1);
    EXPECT_EQ(shown(), (QList<QPair<int, int>>{{1, 1}}));
    frame->DBNavigatorPUNKTE->BtnClick(TNavigateBtn::nbInsert);
    // Ranks are counted for each type: M has one row, so the next is 2 although E already goes up
    // to 4.
    EXPECT_EQ(p.FieldByName("RANG").AsInteger(), 2);
    EXPECT_EQ(p.FieldByName("TYP").AsString(), "M");
    p.FieldByName("PUNKTE").setValue(7);

    // Typed and left: the data module's look-up knows the points at once.
    frame->Exit();
    EXPECT_EQ(dm().GetPunkte(1, 2, "M"), 7);
    EXPECT_EQ(dm().GetPunkte(1, 4, "E"), 5);
    EXPECT_EQ(count("select count(*) from punkte where bewerb_id = 2"), 9)
        << "the other competition untouched";

    // The first row of a type in a competition without points.
    show(2);
    choose(frame->ComboBoxTYP, "Mannschaftswertung");
    EXPECT_TRUE(shown().isEmpty());
    frame->DBNavigatorPUNKTE->BtnClick(TNavigateBtn::nbInsert);
    // With no row of this type the count starts at 1, even though the competition has nine rows of
    // type E.
    EXPECT_EQ(p.FieldByName("RANG").AsInteger(), 1);
    // The row is given up, so the grid locks again and leaving the frame has nothing to store.
    frame->DBNavigatorPUNKTE->BtnClick(TNavigateBtn::nbCancel);
    EXPECT_FALSE(frame->PanelGRID->isEnabled());
}

TEST_F(LeagueSettings, TheSettingsAreStoredWithTheirCodesWhenTheFrameIsLeftAndNotBefore) {
    frame->DBCheckBoxPUNKTEWERTUNG->click();
    // These boxes are stored as T and F, unlike the points box above, which uses J and N.
    for (TDBCheckBox* c : {frame->DBCheckBoxSCHUSS_BILD, frame->DBCheckBoxZUSCHLAG_EINZELWERTUNG,
                           frame->DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG, frame->DBCheckBoxSCHNITT_BEI_RUNDEN})
        c->click();
    choose(frame->DBValueComboBoxMANN_EINTEILUNG, "Freier Wahl (40 Schuß)");
    choose(frame->DBValueComboBoxFINALE2013, "Bis ISSF Regeln 2013 (alt)");
    choose(frame->DBValueComboBoxSCHNITT_RUNDEN, "geschossene Runden");
    frame->DBSpinEditSTREICHER->stepBy(2);
    // Reads the table itself, because the dataset already holds the changed values.
    EXPECT_EQ(bewerbWert(1, "punktewertung"), "N") << "nothing before leaving";
    EXPECT_EQ(bewerbWert(1, "finale2013"), "T");

    frame->Exit();
    const std::pair<const char*, QVariant> stored[] = {{"punktewertung", "J"},
                                                       {"schuss_bild", "T"},
                                                       {"zuschlag_einzelwertung", "T"},
                                                       {"zuschlag_mannschaftswertung", "T"},
                                                       {"schnitt_bei_runden", "T"},
                                                       {"mann_einteilung", 2},
                                                       {"finale2013", "F"},
                                                       {"schnitt_runden", "G"},
                                                       {"streicher", 2}};
    for (const auto& [column, value] : stored)
        EXPECT_EQ(bewerbWert(1, column).toString(), value.toString()) << column;

    // The second round clears two boxes again: an unticked box must store its own code, N or F,
    // rather than leave the column as it was.
    frame->InitStatus(nullptr);
    frame->DBCheckBoxPUNKTEWERTUNG->click();
    frame->DBCheckBoxSCHUSS_BILD->click();
    frame->Exit();
    EXPECT_EQ(bewerbWert(1, "punktewertung"), "N");
    EXPECT_EQ(bewerbWert(1, "schuss_bild"), "F");
}

TEST_F(LeagueSettings, ThePointsPageFollowsThePointsBoxWhenItLosesFocus) {
    EXPECT_FALSE(tabEnabled(frame->PageControl, frame->TabSheetPUNKTE)) << "stored N";
    // Written without a click (as by the keyboard): the page follows when the box loses the focus.
    dm().TBewerb.FieldByName("PUNKTEWERTUNG").SetAsString("J");
    EXPECT_FALSE(tabEnabled(frame->PageControl, frame->TabSheetPUNKTE));
    QFocusEvent out(QEvent::FocusOut);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and be sent a second time.
    QCoreApplication::sendEvent(frame->DBCheckBoxPUNKTEWERTUNG, &out);
    EXPECT_TRUE(tabEnabled(frame->PageControl, frame->TabSheetPUNKTE));
    dm().TBewerb.FieldByName("PUNKTEWERTUNG").SetAsString("N");
    // The focus leaves another box this time; the page has to follow the points field there as
    // well.
    QCoreApplication::sendEvent(frame->DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG, &out);
    EXPECT_FALSE(tabEnabled(frame->PageControl, frame->TabSheetPUNKTE));
    // A real click updates the page at once, without any focus event.
    frame->DBCheckBoxPUNKTEWERTUNG->click();
    EXPECT_TRUE(tabEnabled(frame->PageControl, frame->TabSheetPUNKTE));
}

TEST_F(LeagueSettings, EachPageFocusesItsFirstSetting) {
    frame->activateWindow();
    const std::pair<QWidget*, QWidget*> pages[] = {{frame->TabSheetRUNDEN, frame->DBSpinEditSTREICHER},
                                                   {frame->TabSheetVERANSTALTER, frame->DBEditVERANSTALTER},
                                                   {frame->TabSheetALLGEMEIN, frame->DBEditBEZEICHNUNG}};
    for (const auto& [page, focus] : pages) {
        // Setting a page that is already in front signals no change, so each entry has to differ
        // from the page before it.
        frame->PageControl->setCurrentWidget(page);
        // focusWidget gives the child that last received setFocus, so the check holds even if the
        // window system does not activate the window.
        EXPECT_EQ(frame->focusWidget(), focus);
    }
}

TEST_F(LeagueSettings, ARefusedPostOnLeavingIsShownAndCancelled) {
    // Collects the messages for as long as it lives, so it must exist before Exit reports the
    // refusal.
    platform::ScriptedMessages msgs;
    conn().execute("create exception bewerb_refused 'Bewerb gesperrt'");
    // The refusal depends on the name, so that other updates of the competition still pass.
    conn().execute("create trigger bewerb_no_update for bewerb before update as "
                   "begin if (new.bezeichnung = 'Gesperrt') then exception bewerb_refused; end");
    frame->DBEditBEZEICHNUNG->setText("Gesperrt");
    dm().TBewerb.FieldByName("BEZEICHNUNG").SetAsString("Gesperrt");
    frame->Exit();
    EXPECT_EQ(msgs.shown().size(), 1);
    EXPECT_TRUE(msgs.texts().join(" ").contains("Bewerb gesperrt")) << msgs.texts().join(" ").toStdString();
    // The edit has been cancelled, not just reported: the dataset is browsing again and the stored
    // name is the old one.
    EXPECT_EQ(dm().TBewerb.State(), data::DatasetState::Browse);
    EXPECT_EQ(bewerbWert(1, "bezeichnung"), "Rundenwettkampf");
    frame->InitStatus(nullptr);
}

namespace {

// League 1 with class 1 (60 shots, tenths, final with 6) and two rounds.
class LeagueTables : public LeagueDb {
protected:
    void SetUp() override {
        LeagueDb::SetUp();
        bewerb(1);
        klasse(1, 1, 60, 3, true);
        // The class gets a final, so that a new class copied from it can show that these two
        // fields are not taken over.
        conn().execute("update turnierklassen set finale = 'T', anzahl_im_finale = 6 where bewerb_id = 1");
        runde(1, 1, "Runde 1");
        runde(1, 2, "Runde 2");
        oeffne(1);
        // A new class takes its values from the current row, so the dataset must stand on class 1.
        ASSERT_TRUE(dm().TTurnierklassen.Locate("TURNIERKLASSEN_ID", 1));
    }
    void TearDown() override {
        RegisterDialog("KlassenSortieren", nullptr);
        LeagueDb::TearDown();
    }
};

} // namespace

// Shots and tenths come from the current class, while the final is reset to F with 0 places. The
// sort button is followed through insert, post, edit and cancel, as it must be locked while a row
// is being changed.
TEST_F(LeagueTables, ANewClassTakesOverTheCurrentOneWithoutFinalAndTheSortButtonOnlyWhileBrowsing) {
    TfrmFrameRundenKlassen frame;
    frame.show();
    frame.InitStatus(nullptr);
    EXPECT_EQ(frame.PageControl->tabText(0), "Detail");
    EXPECT_TRUE(frame.ToolButtonSORTIEREN->isEnabled());
    frame.DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbInsert);
    data::Dataset& k = dm().TTurnierklassen;
    EXPECT_FALSE(frame.ToolButtonSORTIEREN->isEnabled());
    EXPECT_EQ(k.FieldByName("SCHUSS").AsInteger(), 60);
    EXPECT_EQ(k.FieldByName("ZEHNTEL").AsString(), "T");
    EXPECT_EQ(k.FieldByName("FINALE").AsString(), "F");
    EXPECT_EQ(k.FieldByName("ANZAHL_IM_FINALE").AsInteger(), 0);
    EXPECT_EQ(k.FieldByName("BEWERB_ID").AsInteger(), 1);
    frame.DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_TRUE(frame.ToolButtonSORTIEREN->isEnabled());
    frame.DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbEdit);
    EXPECT_FALSE(frame.ToolButtonSORTIEREN->isEnabled());
    frame.DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbCancel);
    EXPECT_TRUE(frame.ToolButtonSORTIEREN->isEnabled());
    frame.Exit();
    // The class from the fixture has a final with 6 places and so does not match; the one row
    // found is the new class.
    EXPECT_EQ(
        count("select count(*) from turnierklassen where bewerb_id = 1 and finale = 'F' and schuss = 60 "
              "and zehntel = 'T' and anzahl_im_finale = 0"),
        1);
}

TEST_F(LeagueTables, TheRoundsAreFilteredWhileShownAndASixtyFirstRoundIsRefused) {
    TfrmFrameRundenRunden frame;
    frame.show();
    data::Dataset& u = dm().TUnterbewerb;
    // Starts from the state opposite to the one the frame needs, so that its return on Exit can be
    // seen.
    u.setFiltered(false);
    frame.InitStatus(nullptr);
    EXPECT_TRUE(u.Filtered());
    EXPECT_FALSE(frame.TabSheetDETAIL->isEnabled());
    EXPECT_EQ(frame.DBGridSTAMMDATEN->model()->headerData(1, Qt::Horizontal).toString(), "Von");

    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    // The detail page can be used only while a row is being entered or changed, and locks again
    // after the post.
    EXPECT_TRUE(frame.TabSheetDETAIL->isEnabled());
    u.FieldByName("BEZEICHNUNG").SetAsString("Runde 3");
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_FALSE(frame.TabSheetDETAIL->isEnabled());
    EXPECT_EQ(count("select count(*) from unterbewerb where bewerb_id = 1"), 3);
    frame.Exit();
    EXPECT_FALSE(u.Filtered()) << "the state from before showing";

    // Two rounds from the fixture, one entered above and these 57 make exactly 60. Ids 4 to 60
    // must still be free, so the round entered through the frame may not have taken one of them.
    for (int id = 4; id <= 60; ++id)
        runde(1, id, QString("Runde %1").arg(id));
    // The filter is on beforehand this time, so Exit must leave it on; a frame that simply
    // switched it off would fail at the end. Refresh brings in the rows inserted past the dataset.
    u.setFiltered(true);
    u.Refresh();
    frame.InitStatus(nullptr);
    platform::ScriptedMessages msgs;
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_TRUE(
        msgs.contains(MessageKind::Information, "Die maximale Anzahl von 60 Runden wurde bereits erfasst!"));
    // The insert was refused as a whole: no started row is left behind, and the table still has 60
    // rounds after Exit.
    EXPECT_EQ(u.State(), data::DatasetState::Browse);
    frame.Exit();
    EXPECT_EQ(count("select count(*) from unterbewerb where bewerb_id = 1"), 60);
    EXPECT_TRUE(u.Filtered());
}
