/*
 * Exercises the frame in which the classes of a competition are edited, from navigator click to
 * stored row. A click changes the state of the TTurnierklassen dataset, the frame answers by
 * enabling or locking its edit page and sort button, and posting writes the row, which the tests
 * read back with SQL. The navigator acts on the current record, so the cursor must stand on the
 * right class before each click. Leaving through Exit() settles a pending change, which matters at
 * the end of a test as well.
 */
#include "ChampionshipFixture.h"

#include "TestSupport.h"
#include "competitions/championship/FrameMeisterKlassen.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Competition 1 with class 1: 60 shots, final with 8 finalists, tenths.
class ClassFrame : public ChampionshipDb {
protected:
    // The order matters: the rows are written by SQL first, then the datasets are opened on them,
    // and the frame comes last so that it starts on open data with class 1 current.
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1);
        klasse(1, 1, 60, 3, true);
        conn().execute("update turnierklassen set finale = 'T', anzahl_im_finale = 8 where bewerb_id = 1");
        oeffne0();
        frame = std::make_unique<TfrmFrameMeisterKlassen>();
        frame->InitStatus(nullptr);
    }
    // The frame is left and destroyed before the base class tears down, because it works on the
    // datasets the base provides. The sort dialog is unregistered here since its function refers
    // to local variables of a test.
    void TearDown() override {
        if (frame) frame->Exit();
        frame.reset();
        RegisterDialog("KlassenSortieren", nullptr);
        ChampionshipDb::TearDown();
    }
    // Makes the datasets show what was written by SQL behind their back, so it has to be called
    // again after further rows are inserted. It ends with the cursor on class 1, which the edit
    // and delete clicks rely on.
    void oeffne0() {
        dm().TBewerb.Refresh();
        dm().OpenBewerb(1);
        dm().SetStandardFilter();
        for (data::Dataset* d : {&dm().TTurnierklassen, &dm().TKlassen, &dm().TScheibentyp}) {
            if (!d->Active()) d->Open();
            d->Refresh();
        }
        ASSERT_TRUE(dm().TTurnierklassen.Locate("TURNIERKLASSEN_ID", 1));
    }
    std::unique_ptr<TfrmFrameMeisterKlassen> frame;
};

} // namespace

TEST_F(ClassFrame, ANewClassBelongsToTheCompetitionWithoutFinaleAndKeepsTheCurrentClassSettings) {
    EXPECT_FALSE(frame->TabSheetBEARBEITEN->isEnabled()) << "browsing";
    EXPECT_TRUE(frame->ToolButtonSORTIEREN->isEnabled());
    // Starts on the overview page, so that finding the edit page in front afterwards is the work
    // of the insert.
    frame->PageControl->setCurrentWidget(frame->TabSheetUEBERSICHT);
    frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbInsert);
    data::Dataset& k = dm().TTurnierklassen;
    EXPECT_EQ(frame->PageControl->currentWidget(), frame->TabSheetBEARBEITEN);
    EXPECT_TRUE(frame->TabSheetBEARBEITEN->isEnabled());
    EXPECT_FALSE(frame->ToolButtonSORTIEREN->isEnabled()) << "not while a class is inserted";
    EXPECT_EQ(k.FieldByName("BEWERB_ID").AsInteger(), 1);
    // The current class has a final with 8 finalists, so "F" and 0 cannot have been copied from
    // it, while the 60 shots and the tenths below do come from it.
    EXPECT_EQ(k.FieldByName("FINALE").AsString(), "F");
    EXPECT_EQ(k.FieldByName("ANZAHL_IM_FINALE").AsInteger(), 0);
    EXPECT_EQ(k.FieldByName("SCHUSS").AsInteger(), 60);
    EXPECT_EQ(k.FieldByName("ZEHNTEL").AsString(), "T");

    k.FieldByName("DISZIPLIN").setValue("LP");
    frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(k.State(), data::DatasetState::Browse);
    EXPECT_TRUE(frame->ToolButtonSORTIEREN->isEnabled());
    EXPECT_FALSE(frame->TabSheetBEARBEITEN->isEnabled());
    EXPECT_EQ(count("select count(*) from turnierklassen where bewerb_id = 1 and finale = 'F' and schuss = 60"), 1);
}

// A class with participants is not deleted: they would keep a class that is gone.
TEST_F(ClassFrame, AClassWithParticipantsIsNotDeletedAnEmptyOneIsAfterTheQuestion) {
    for (int t = 1; t <= 5; ++t)
        teilnehmer(1, t, 1);
    conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, r1, summe60) values (1, 1, 9, 9)");
    // A second class without participants, for the delete that is to succeed; the datasets are
    // reloaded to see it.
    klasse(1, 2, 40, 3, true);
    oeffne0();
    {
        platform::ScriptedMessages msgs;
        msgs.answer(platform::Answer::Yes);
        frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbDelete);
        // The question comes first and is answered with Yes, but the participants are counted
        // afterwards and the delete is refused. A confirmation alone does not remove a class that
        // is in use.
        EXPECT_EQ(msgs.texts(),
                  (QStringList{"Datensatz löschen?",
                               "Die Klasse kann nicht gelöscht werden: ihr sind noch 5 Teilnehmer "
                               "zugeordnet."}));
    }
    EXPECT_EQ(count("select count(*) from turnierklassen where bewerb_id = 1"), 2);
    EXPECT_EQ(count("select count(*) from teilnehmer where bewerb_id = 1 and turnierklassen_id = 1"), 5);
    EXPECT_EQ(dm().TTurnierklassen.State(), data::DatasetState::Browse);

    // The refused delete left class 1 current, so the cursor has to be moved to the empty class.
    ASSERT_TRUE(dm().TTurnierklassen.Locate("TURNIERKLASSEN_ID", 2));
    platform::ScriptedMessages msgs;
    msgs.answer(platform::Answer::Yes);
    frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(msgs.texts(), QStringList{"Datensatz löschen?"});
    EXPECT_EQ(count("select count(*) from turnierklassen where bewerb_id = 1"), 1);
}

TEST_F(ClassFrame, TheSortButtonIsOffWhileEditingAndOpensTheOrderEditorForSubCompetitionZero) {
    frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbEdit);
    EXPECT_FALSE(frame->ToolButtonSORTIEREN->isEnabled());
    frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbCancel);
    EXPECT_TRUE(frame->ToolButtonSORTIEREN->isEnabled());

    QVariantList seen;
    RegisterDialog("KlassenSortieren", [&](QWidget*, const QVariantList& args) {
        seen = args;
        return new QDialog;
    });
    // Has to be set up before the click, as the opened dialog holds the call until it is rejected.
    testsupport::whenModal<QDialog>([](QDialog* d) { d->reject(); });
    frame->ToolButtonSORTIERENClick();
    EXPECT_EQ(seen, QVariantList{0});
}

TEST_F(ClassFrame, LeavingPostsAPendingClassAndCancelsItOnAnError) {
    platform::ScriptedMessages msgs;
    frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbEdit);
    dm().TTurnierklassen.FieldByName("DISZIPLIN").setValue("KK");
    frame->Exit();
    EXPECT_EQ(conn().selectValue("select disziplin from turnierklassen where bewerb_id = 1"), "KK");

    frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbEdit);
    // A typed null, which reaches the database as NULL and makes the post fail on the column.
    dm().TTurnierklassen.FieldByName("DISZIPLIN").setValue(QVariant(QMetaType::fromType<QString>()));  // NOT NULL
    frame->Exit();
    // After the failed post the frame has to cancel, otherwise the dataset would stay in edit with
    // a row that cannot be stored. "KK" from the first part remains.
    EXPECT_EQ(dm().TTurnierklassen.State(), data::DatasetState::Browse);
    EXPECT_EQ(conn().selectValue("select disziplin from turnierklassen where bewerb_id = 1"), "KK");
    EXPECT_EQ(msgs.shown().size(), 1) << "the engine's error, nothing of the frame's own";
}

TEST_F(ClassFrame, TheTargetTypeListOffersTheTargetTypesAndStoresTheChosenOne) {
    TDBLookupComboBox* box = frame->DBLookupComboBoxSCHEIBENTYP;
    ASSERT_EQ(box->count(), count("select count(*) from scheibentyp"));
    EXPECT_EQ(box->currentText(), "Luftgewehr 10 m") << "the stored target type 3";

    frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbEdit);
    const int kk = box->findText("Kleinkaliber 50 m");
    ASSERT_GE(kk, 0);
    box->setCurrentIndex(kk);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the signal is sent by hand to make the box store the new type.
    emit box->activated(kk);
    frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(conn().selectValue("select scheiben_type_id from turnierklassen where bewerb_id = 1").toInt(), 1);
}

// The discipline a new class proposes is replaced by what the user types
// after clicking into it; once typed, a click places the cursor again.
TEST_F(ClassFrame, TypingIntoTheProposedDisciplineReplacesIt) {
    frame->resize(700, 500);
    frame->show();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), testsupport::kHangLimitMs));
    frame->DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbInsert);
    TDBEdit* edit = frame->DBEditDISZIPLIN;
    ASSERT_FALSE(edit->text().isEmpty()) << "a proposal";
    // Clicks 3 pixels inside the right edge, beyond a short text, so the cursor lands at its end.
    // Pending events are handled before typing starts, so whatever the click has queued takes
    // effect first.
    const auto clickAtTheEnd = [edit] {
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 3, edit->height() / 2));
        QApplication::processEvents();
    };
    clickAtTheEnd();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, "Luftgewehr");
    EXPECT_EQ(edit->text(), "Luftgewehr");
    frame->DBLookupComboBoxKLASSEN->setFocus(); // leaving the edit writes what was typed
    EXPECT_EQ(dm().TTurnierklassen.FieldByName("DISZIPLIN").AsString(), "Luftgewehr");
    // The text is now the user's own, so the same click must not select it: " 10m" is appended and
    // gives "Luftgewehr 10m" instead of replacing the word.
    clickAtTheEnd();
    QTest::keyClicks(edit, " 10m");
    frame->DBLookupComboBoxKLASSEN->setFocus();
    EXPECT_EQ(dm().TTurnierklassen.FieldByName("DISZIPLIN").AsString(), "Luftgewehr 10m");
    // Drops the unfinished class, because Exit() in the teardown would otherwise try to post it.
    dm().TTurnierklassen.Cancel();
}
