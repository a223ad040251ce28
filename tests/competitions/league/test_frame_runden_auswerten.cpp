/*
 * Drives the round scoring frame as a user would: a round is chosen, a shooter or target number
 * typed, a button clicked, and the tests check what was reported, opened or stored. The fixture
 * gives the shooters different targets in each round, so a lookup in the wrong round finds
 * somebody else or nobody. Messages are collected by a scripted receiver, and dialogs are observed
 * from callbacks, since a modal dialog holds up the click that opened it. The frame works on the
 * shared datasets of dm() and is therefore closed before the base fixture is torn down.
 */
#include "LeagueFixture.h"

#include "DialogWatch.h"
#include "TestSupport.h"
#include "competitions/championship/SuchBox.h"
#include "competitions/league/FrameRundenAuswerten.h"
#include "competitions/league/RundenAuswerten.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kKeinWert = QString::fromUtf8("Sie haben keinen gültigen Wert eingegeben!");
const QString kNichtGefunden = QString::fromUtf8("Der gesuchte Schütze wurde nicht gefunden!");

// League 1 with rounds 1 and 2; Adler (13), Berger (17), Huber (12) and
// Zander (14), listed in this order. Targets in round 2: Huber 5, Adler 7,
// Berger and Zander none yet (0); in round 1: Adler 5, Huber 1.
class FrameRundenAuswerten : public LeagueDb {
protected:
    // The league's rows are complete before oeffne and before the frame is created; InitStatus
    // comes last, once the frame is visible in an active window.
    void SetUp() override {
        LeagueDb::SetUp();
        bewerb(1);
        runde(1, 1, "Runde 1");
        runde(1, 2, "Runde 2");
        klasse(1, 1, 40);
        const struct {
            int nr;
            const char* name;
            int runde1, runde2;
        } rows[] = {{12, "Huber", 1, 5}, {13, "Adler", 5, 7}, {14, "Zander", 0, 0}, {17, "Berger", 0, 0}};
        // The last target follows from the first: Huber gets 5 to 6 in round 2. A first target of
        // 0 in round 2 keeps 0 as its end too, which stands for no target yet.
        for (const auto& r : rows) {
            teilnehmer(1, r.nr, 1, r.name);
            zuordnung(1, 1, r.nr, {}, r.runde1, r.runde1 + 1);
            zuordnung(1, 2, r.nr, {}, r.runde2, r.runde2 == 0 ? 0 : r.runde2 + 1);
        }
        oeffne(1);
        frame = std::make_unique<TfrmFrameRundenAuswerten>();
        frame->resize(1000, 500);
        frame->show();
        // QApplication::focusWidget() knows only widgets of the active window, so the focus checks
        // below depend on this.
        QApplication::setActiveWindow(frame.get());
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, when the frame may not
        // exist yet.
        if (frame) frame->Exit();
        frame.reset();
        LeagueDb::TearDown();
    }
    // Moves the round query directly, without the combo box, and checks that Runde() follows its
    // position.
    void waehleRunde(int runde) {
        ASSERT_TRUE(frame->QUnterbewerb()->Locate("UNTERBEWERB_ID", runde));
        ASSERT_EQ(frame->Runde(), runde);
    }
    // Counts stored results of round 2 only, so a test using it has to choose that round first.
    int zeilen(int teilnehmer) {
        return count(QString("select count(*) from durchgang2 where bewerb_id = 1 and unterbewerb_id = 2 "
                             "and teilnehmer_id = %1")
                         .arg(teilnehmer));
    }
    std::unique_ptr<TfrmFrameRundenAuswerten> frame;
};

} // namespace

TEST_F(FrameRundenAuswerten, TheRoundsAreListedByIdAndTheFirstIsChosen) {
    EXPECT_EQ(frame->DBLookupComboBoxRUNDE->count(), 2);
    EXPECT_EQ(frame->DBLookupComboBoxRUNDE->currentText(), "Runde 1");
    EXPECT_EQ(frame->Runde(), 1);
    frame->DBLookupComboBoxRUNDE->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, so setting the index is followed by
    // the signal that a real choice would send.
    emit frame->DBLookupComboBoxRUNDE->activated(1);
    EXPECT_EQ(frame->Runde(), 2);
    EXPECT_EQ(frame->RundenName(), "Runde 2");
    EXPECT_EQ(frame->QTeilnehmer()->RecordCount(), 4);
    EXPECT_EQ(QApplication::focusWidget(), frame->EditSCHUETZEN_NR);
}

TEST_F(FrameRundenAuswerten, TheAssignmentOfTheTypedNumbersInTheChosenRound) {
    // One number is enough on its own, but two have to match the same assignment. Target 5 leads
    // to Huber in round 2 and to Adler in round 1, so the round is part of the search.
    const struct {
        int runde;
        const char* nr;
        const char* scheibe;
        TeilnehmerSuche ergebnis;
        int teilnehmer; // the assignment's participant when found
    } cases[] = {
        {2, "12", "", TeilnehmerSuche::Gefunden, 12},
        {2, "", "5", TeilnehmerSuche::Gefunden, 12},
        {1, "", "5", TeilnehmerSuche::Gefunden, 13},
        {2, "12", "5", TeilnehmerSuche::Gefunden, 12},
        {2, "12", "7", TeilnehmerSuche::NichtGefunden, 0}, // 7 is Adler's
        {2, "12", "6", TeilnehmerSuche::NichtGefunden, 0}, // inside his range, not his first target
        {2, "", "", TeilnehmerSuche::KeinWert, 0},
        {2, " ", "", TeilnehmerSuche::KeinWert, 0},
        {2, "", "0", TeilnehmerSuche::NichtGefunden, 0}, // Berger and Zander have no target yet
        {2, "14", "0", TeilnehmerSuche::NichtGefunden, 0},
        {2, "14", "", TeilnehmerSuche::Gefunden, 14},
        {2, "99", "", TeilnehmerSuche::NichtGefunden, 0},
        {2, "", "x", TeilnehmerSuche::NichtGefunden, 0}, // no number: 0
        {2, "99999999999", "", TeilnehmerSuche::NichtGefunden, 0},
        {3, "12", "", TeilnehmerSuche::NichtGefunden, 0}, // no such round
    };
    for (const auto& c : cases) {
        const TeilnehmerSuche r = LocateRundenZuordnung(dm(), 1, c.runde, c.nr, c.scheibe);
        EXPECT_EQ(r, c.ergebnis) << c.runde << " '" << c.nr << "' '" << c.scheibe << "'";
        // The dataset's position means something only after a hit. If the outcome differs from the
        // expected one, that is already recorded and the record is not looked at.
        if (r != TeilnehmerSuche::Gefunden || c.ergebnis != TeilnehmerSuche::Gefunden) continue;
        EXPECT_EQ(dm().TRndmtei.FieldByName("TEILNEHMER_ID").AsInteger(), c.teilnehmer) << c.nr << c.scheibe;
        EXPECT_EQ(dm().TRndmtei.FieldByName("UNTERBEWERB_ID").AsInteger(), c.runde);
    }
}

TEST_F(FrameRundenAuswerten, SerienAuswertenWarnsOrOpensTheRoundDialog) {
    waehleRunde(2);
    platform::ScriptedMessages messages;
    DialogWatch<TfrmRundenAuswerten> watch;
    frame->EditSCHUETZEN_NR->clear();
    frame->EditSCHEIBEN_NUMMER->clear();
    frame->BitBtnAUSWERTEN->click();
    // Two empty fields give both messages, first the missing value and then the failed search.
    EXPECT_EQ(messages.texts(), QStringList({kKeinWert, kNichtGefunden}));
    messages.clear();
    frame->EditSCHUETZEN_NR->setText("12");
    // Both numbers exist in round 2 but belong to different shooters, so only the combination
    // fails.
    frame->EditSCHEIBEN_NUMMER->setText("7");
    frame->BitBtnAUSWERTEN->click();
    EXPECT_EQ(messages.texts(), QStringList({kNichtGefunden}));
    EXPECT_TRUE(watch.seen.isEmpty());
    EXPECT_EQ(count("select count(*) from durchgang2"), 0) << "nothing opened, nothing created";

    // By target number alone: Adler, whose number the list does not show.
    messages.clear();
    frame->EditSCHUETZEN_NR->clear();
    frame->EditSCHEIBEN_NUMMER->setText("7");
    // Return in the target field has to do the same as the button.
    QTest::keyClick(frame->EditSCHEIBEN_NUMMER, Qt::Key_Return);
    EXPECT_TRUE(messages.texts().isEmpty());
    ASSERT_EQ(watch.numbers(), QList<int>({13}));
    EXPECT_EQ(watch.seen[0].owner, frame.get());
}

TEST_F(FrameRundenAuswerten, TheRoundDialogOpensOnAResultRowThatExistsBeforeItShows) {
    waehleRunde(2);
    // Values are copied while the dialog is open, because it is gone by the time the click
    // returns.
    struct Shown {
        int zeilen;
        QString runde;
        int unterbewerb;
        QString state;
    };
    QList<Shown> shown;
    QTimer timer;
    // Fires inside the dialog's own event loop while click() is still waiting. Ticks without a
    // round dialog on top do nothing; otherwise the state is recorded first and the dialog
    // cancelled afterwards, so the counted row cannot come from closing it.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TfrmRundenAuswerten*>(QApplication::activeModalWidget());
        if (!d) return;
        data::Dataset& r = dm().TDurchgang2;
        shown.append({zeilen(12), d->LabelRUNDE->text(), r.FieldByName("UNTERBEWERB_ID").AsInteger(),
                      r.State() == data::DatasetState::Edit ? "edit" : "other"});
        d->BitBtnABBRECHEN->click();
    });
    // Keeps running after the first dialog, so it also serves the second opening below.
    timer.start(5);
    frame->EditSCHUETZEN_NR->setText("12");
    frame->EditSCHEIBEN_NUMMER->clear();
    frame->BitBtnAUSWERTEN->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].zeilen, 1);
    EXPECT_EQ(shown[0].runde, "Runde 2");
    EXPECT_EQ(shown[0].unterbewerb, 2);
    EXPECT_EQ(shown[0].state, "edit");
    EXPECT_EQ(zeilen(12), 1) << "kept after closing without saving";
    // Opening has also moved the round and participant datasets to the chosen pair.
    EXPECT_EQ(dm().TUnterbewerb.FieldByName("UNTERBEWERB_ID").AsInteger(), 2);
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("TEILNEHMER_ID").AsInteger(), 12);

    // A second opening finds that row.
    frame->BitBtnAUSWERTEN->click();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(zeilen(12), 1);
    EXPECT_EQ(count("select count(*) from durchgang2"), 1);
}

TEST_F(FrameRundenAuswerten, LeavingTheShooterNumberMovesTheList) {
    // The cases run one after the other on the same list. Nobody has number 999, and the list then
    // stands on 14, its last row by name; 13 afterwards shows that it also moves back to the top.
    const struct {
        const char* typed;
        int listed;
    } cases[] = {{"17", 17}, {"999", 14}, {"13", 13}};
    for (const auto& c : cases) {
        frame->EditSCHUETZEN_NR->setFocus();
        // Selecting the old text makes the typed digits replace it instead of being added to it.
        frame->EditSCHUETZEN_NR->selectAll();
        QTest::keyClicks(frame->EditSCHUETZEN_NR, c.typed);
        // The list moves when the field loses the focus, not while typing.
        frame->DBGridTEILNEHMER->setFocus();
        EXPECT_EQ(frame->QTeilnehmer()->FieldByName("SCHUETZEN_NR").AsInteger(), c.listed) << c.typed;
        EXPECT_EQ(frame->EditSCHUETZEN_NR->text(), c.typed) << "the typed number stays";
    }
}

TEST_F(FrameRundenAuswerten, HonourTargetsForTheTypedShooterAndTheScoringSystems) {
    conn().execute(
        "insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
        "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
        "ehren_anzahl_gesamt, faktor_pistole) values (1, 1, 'Ehrenscheibe', 3, 1, 0, 1, 'A', 1, 1, 1)");
    QList<QVariantList> ehren;
    int anlagen = 0;
    // Callbacks take the place of the two dialogs and only record the call. Returning null means
    // there is no dialog to show.
    RegisterDialog("EhrenscheibenEinlesen", [&](QWidget*, const QVariantList& args) {
        ehren << args;
        return nullptr;
    });
    RegisterDialog("ElektronischeAnlagen", [&](QWidget*, const QVariantList&) {
        ++anlagen;
        return nullptr;
    });
    platform::ScriptedMessages messages;
    for (const char* nr : {"17", "99"}) {
        frame->EditSCHUETZEN_NR->setText(nr);
        // The focus is put on the button first, so that finding it in the number field afterwards
        // is the work of the click. Shooter 17 opens the dialog with competition 1 and his number;
        // 99 gives only the message.
        frame->BitBtnEHRENSCHEIBEN->setFocus();
        frame->BitBtnEHRENSCHEIBEN->click();
        EXPECT_EQ(QApplication::focusWidget(), frame->EditSCHUETZEN_NR);
    }
    EXPECT_EQ(ehren, QList<QVariantList>({QVariantList{1, 17}}));
    EXPECT_EQ(messages.texts(), QStringList({kNichtGefunden}));
    frame->BitBtnELEKTRONISCHE->click();
    EXPECT_EQ(anlagen, 1);
    // The registered callbacks hold references to local variables of this test, so they must be
    // removed before those go out of scope.
    RegisterDialog("EhrenscheibenEinlesen", nullptr);
    RegisterDialog("ElektronischeAnlagen", nullptr);
}
