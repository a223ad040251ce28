/*
 * Drives the page that picks a participant for series scoring, through real focus changes, key
 * presses and mouse clicks on a test database. SetUp fills competition 1 and shows the page; the
 * tests then change the number edits, the list or the name box and read back the others, since
 * they act on one another. A DialogWatch notes for whom each modal scoring dialog opened, and
 * ScriptedMessages collects the message boxes, so refusals are checked by text and order.
 */
#include "AuswertenFrameFixture.h"

#include "competitions/championship/FrameMeisterAuswerten.h"
#include "competitions/championship/MeisterAuswerten.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"

#include <QApplication>
#include "competitions/championship/SuchBox.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using platform::MessageKind;

namespace {

using Watch = DialogWatch<TfrmMeisterAuswerten>;

// Adler (3, target 1), Berger (17, target 101) and Zander (21, target 141),
// listed in this order.
class FrameMeisterAuswerten : public AuswertenFrameDb<TfrmFrameMeisterAuswerten> {
protected:
    // The rows go in as Berger, Zander, Adler, so the order by name in the list cannot come from
    // the order of insertion. The page is shown last, on complete data.
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1);
        klasse(1, 1, 40);
        const struct {
            int nr, scheibe;
            const char* name;
        } rows[] = {{17, 101, "Berger"}, {21, 141, "Zander"}, {3, 1, "Adler"}};
        for (const auto& r : rows) {
            teilnehmer(1, r.nr, 1, r.name);
            // Gives each participant 40 targets beginning at his first: Adler 1 to 40, Berger 101
            // to 140, Zander 141 to 180. The ranges do not overlap, so a target number belongs to
            // one participant at most.
            conn().execute("update teilnehmer set scheibe_von = :V, scheibe_bis = :V + 39 where teilnehmer_id = :T",
                           {{"V", r.scheibe}, {"T", r.nr}});
        }
        oeffne(1, 3);
        zeigeFrame(1000, 500);
    }
    int listNr() { return frame->QTeilnehmer()->FieldByName("SCHUETZEN_NR").AsInteger(); }
    // Keys go in where the cursor stands, so tests clear the edit first when a number is to be
    // replaced. Setting the focus first makes a later setFocus on another field a real leaving of
    // this one.
    void type(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClicks(w, text);
    }
    // The click goes to the viewport, because the cells are drawn there and visualRect gives
    // viewport coordinates; sent to the table itself it could miss the row.
    void clickRow(int row) {
        QTableView* grid = frame->DBGridTEILNEHMER;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
    }
};

} // namespace

TEST_F(FrameMeisterAuswerten, ShowingFocusesTheShooterNumberOverTheListByName) {
    EXPECT_EQ(QApplication::focusWidget(), frame->EditSCHUETZEN_NR);
    data::Dataset& q = *frame->QTeilnehmer();
    ASSERT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName("NAME").AsString(), "Adler Anna");
    EXPECT_EQ(q.FieldByName("NAME").Size(), 41);
    EXPECT_EQ(frame->EditSCHUETZEN_NR->text(), "3") << "the list's first row";
    EXPECT_EQ(frame->DBGridTEILNEHMER->model()->headerData(5, Qt::Horizontal).toString(), "Scheibe");
    frame->Exit();
    EXPECT_FALSE(q.Active());
}

// Nothing of the competition shown before stays in the edits of one without participants.
TEST_F(FrameMeisterAuswerten, ACompetitionWithoutParticipantsShowsNoNumbers) {
    // Puts a target into the edit first, so that the check for an empty edit below proves a
    // clearing and not just a field that was never filled.
    type(frame->EditSCHEIBEN_NUMMER, "101");
    frame->Exit();
    bewerb(2);
    dm().TBewerb.Refresh();
    dm().OpenBewerb(2);
    frame->InitStatus(nullptr);
    EXPECT_EQ(frame->QTeilnehmer()->RecordCount(), 0);
    EXPECT_EQ(frame->EditSCHUETZEN_NR->text(), "");
    EXPECT_EQ(frame->EditSCHEIBEN_NUMMER->text(), "");

    platform::ScriptedMessages messages;
    frame->BitBtnAUSWERTEN->click();
    EXPECT_EQ(messages.texts(), QStringList({kKeinWert, kNichtGefunden}));
}

TEST_F(FrameMeisterAuswerten, LeavingTheShooterNumberMovesTheListAndRowsFillIt) {
    frame->EditSCHUETZEN_NR->clear();
    type(frame->EditSCHUETZEN_NR, "17");
    frame->EditSCHEIBEN_NUMMER->setFocus();
    EXPECT_EQ(listNr(), 17);

    // Nobody has 99: the list ends on its last row, the edit keeps what was typed.
    frame->EditSCHUETZEN_NR->clear();
    type(frame->EditSCHUETZEN_NR, "99");
    frame->EditSCHEIBEN_NUMMER->setFocus();
    EXPECT_EQ(listNr(), 21);
    EXPECT_EQ(frame->EditSCHUETZEN_NR->text(), "99");

    // Digits only.
    type(frame->EditSCHEIBEN_NUMMER, "1a4-1");
    EXPECT_EQ(frame->EditSCHEIBEN_NUMMER->text(), "141");

    // A click on a row replaces the shooter number only; so does a name chosen in the box.
    clickRow(1);
    EXPECT_EQ(frame->EditSCHUETZEN_NR->text(), "17");
    EXPECT_EQ(frame->EditSCHEIBEN_NUMMER->text(), "141");
    frame->JvDBSearchComboBoxZUNAME->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt sends for a user's choice only, so the
    // test emits it itself.
    emit frame->JvDBSearchComboBoxZUNAME->activated(0);
    EXPECT_EQ(frame->EditSCHUETZEN_NR->text(), "3");
    EXPECT_EQ(listNr(), 3);
}

TEST_F(FrameMeisterAuswerten, SerienAuswertenOpensTheDialogOfTheNumbersTyped) {
    platform::ScriptedMessages messages;
    Watch watch(&frmMeisterAuswerten);

    frame->EditSCHUETZEN_NR->clear();
    frame->BitBtnAUSWERTEN->click();
    // With both edits empty the search is not cut short: the message about the missing value is
    // followed by the one about no match, and no dialog opens.
    EXPECT_EQ(messages.texts(), QStringList({kKeinWert, kNichtGefunden}));
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Warning);
    EXPECT_TRUE(watch.seen.isEmpty());

    messages.clear();
    type(frame->EditSCHUETZEN_NR, "17");
    frame->BitBtnAUSWERTEN->click();
    ASSERT_EQ(watch.numbers(), QList<int>({17}));
    EXPECT_EQ(watch.seen[0].owner, frame.get());
    EXPECT_TRUE(watch.seen[0].global);
    EXPECT_EQ(frmMeisterAuswerten, nullptr) << "freed after it closed";

    // A target typed earlier stays when a row is clicked: then both must match.
    type(frame->EditSCHEIBEN_NUMMER, "141");
    // Number 3 with target 141 fits nobody, as Adler starts at 1; number 21 with 141 is Zander, so
    // only the second press of the button opens the dialog.
    clickRow(0); // Adler, 3
    frame->BitBtnAUSWERTEN->click();
    EXPECT_EQ(messages.texts(), QStringList({kNichtGefunden}));
    clickRow(2); // Zander, 21
    frame->BitBtnAUSWERTEN->click();
    EXPECT_EQ(watch.numbers(), QList<int>({17, 21}));

    // A target inside another participant's range, not his first one.
    messages.clear();
    // 105 lies in Berger's range of 101 to 140, yet it finds nobody, because the search compares
    // with the first target only.
    frame->EditSCHUETZEN_NR->clear();
    frame->EditSCHEIBEN_NUMMER->setText("105");
    frame->BitBtnAUSWERTEN->click();
    EXPECT_EQ(messages.texts(), QStringList({kNichtGefunden}));
    EXPECT_EQ(watch.seen.size(), 2);
}

TEST_F(FrameMeisterAuswerten, EnterAndDoubleClickRunSerienAuswerten) {
    Watch watch;
    frame->EditSCHUETZEN_NR->clear();
    type(frame->EditSCHUETZEN_NR, "21");
    QTest::keyClick(frame->EditSCHUETZEN_NR, Qt::Key_Return);

    // A name typed into the search box and Enter.
    QApplication::setActiveWindow(frame.get()); // back from the dialog
    frame->JvDBSearchComboBoxZUNAME->setFocus();
    frame->JvDBSearchComboBoxZUNAME->lineEdit()->clear();
    QTest::keyClicks(frame->JvDBSearchComboBoxZUNAME->lineEdit(), "Berger Anna");
    QTest::keyClick(frame->JvDBSearchComboBoxZUNAME->lineEdit(), Qt::Key_Return);

    QApplication::setActiveWindow(frame.get());
    QTableView* grid = frame->DBGridTEILNEHMER;
    const QPoint adler = grid->visualRect(grid->model()->index(0, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, adler);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, adler);
    EXPECT_EQ(watch.numbers(), QList<int>({21, 17, 3}));
}

// Enter after a typed number: the list and the name box show that shooter,
// not the one shown before.
TEST_F(FrameMeisterAuswerten, EnterAfterATypedNumberShowsItsShooterInTheNameBox) {
    Watch watch;
    frame->EditSCHUETZEN_NR->clear();
    type(frame->EditSCHUETZEN_NR, "21");
    // No other field is entered before Enter, so the key itself must lead the list and the name
    // box to 21; the page showed 3 until then.
    QTest::keyClick(frame->EditSCHUETZEN_NR, Qt::Key_Return);
    EXPECT_EQ(watch.numbers(), QList<int>({21}));
    EXPECT_EQ(listNr(), 21);
    EXPECT_TRUE(frame->JvDBSearchComboBoxZUNAME->currentText().startsWith("Zander"))
        << frame->JvDBSearchComboBoxZUNAME->currentText().toStdString();
    EXPECT_EQ(frame->EditSCHUETZEN_NR->text(), "21");
}

TEST_F(FrameMeisterAuswerten, HonourTargetsForTheTypedShooterAndTheScoringSystems) {
    conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                   "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                   "ehren_anzahl_gesamt, faktor_pistole) values (1, 1, 'Ehrenscheibe', 3, 1, 0, 1, 'A', 1, 1, 1)");
    QList<QVariantList> ehren;
    QList<QWidget*> owners;
    int anlagen = 0;
    // Replaces the dialogs by handlers that record the call and return no window, so nothing modal
    // blocks the test.
    RegisterDialog("EhrenscheibenEinlesen", [&](QWidget* o, const QVariantList& args) {
        ehren << args;
        owners << o;
        return nullptr;
    });
    RegisterDialog("ElektronischeAnlagen", [&](QWidget*, const QVariantList&) {
        ++anlagen;
        return nullptr;
    });
    platform::ScriptedMessages messages;

    frame->EditSCHUETZEN_NR->setText("17");
    frame->EditSCHEIBEN_NUMMER->setText("5"); // not used here
    frame->BitBtnEHRENSCHEIBEN->setFocus();
    frame->BitBtnEHRENSCHEIBEN->click();
    EXPECT_EQ(ehren, QList<QVariantList>({QVariantList{1, 17}}));
    EXPECT_EQ(owners, QList<QWidget*>({frame.get()}));
    EXPECT_EQ(QApplication::focusWidget(), frame->EditSCHUETZEN_NR);

    // An unknown number and an empty one end alike here: one message each that nobody was found,
    // without the separate message for a missing value that series scoring gives.
    for (const char* nr : {"99", ""}) {
        frame->EditSCHUETZEN_NR->setText(nr);
        frame->BitBtnEHRENSCHEIBEN->setFocus();
        frame->BitBtnEHRENSCHEIBEN->click();
        EXPECT_EQ(QApplication::focusWidget(), frame->EditSCHUETZEN_NR);
    }
    EXPECT_EQ(ehren.size(), 1);
    EXPECT_EQ(messages.texts(), QStringList({kNichtGefunden, kNichtGefunden}));

    frame->BitBtnELEKTRONISCHE->click();
    EXPECT_EQ(anlagen, 1);
    // The handlers refer to local variables of this test, so they are taken out before these go
    // out of scope.
    RegisterDialog("EhrenscheibenEinlesen", nullptr);
    RegisterDialog("ElektronischeAnlagen", nullptr);
}
