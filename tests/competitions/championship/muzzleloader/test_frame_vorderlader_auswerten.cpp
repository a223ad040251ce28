/*
 * Tests the page that looks up a muzzle-loader participant by shooter number, target number or
 * both, and opens the result dialog for the one it finds. The fixture stores two participants and
 * shows the page; a test then types, clicks or presses Enter. Watch records which participant the
 * dialog was opened for, and ScriptedMessages collects the texts shown when nothing is opened.
 * Both recorders have to exist before the action they observe.
 */
#include "AuswertenFrameFixture.h"

#include "competitions/championship/muzzleloader/FrameVorderladerAuswerten.h"
#include "competitions/championship/muzzleloader/VorderladerAuswertung.h"
#include "competitions/championship/championship.h"
#include "core/widgets/DBControls.h"
#include "core/mainwindow/FrameRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

using Watch = DialogWatch<TfrmVorderladerAuswertung>;

// A muzzle-loader competition: shooter 123 on target 5, shooter 12 on target 9.
class FrameVorderladerAuswerten : public AuswertenFrameDb<TfrmFrameVorderladerAuswerten> {
protected:
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1, "A", 0, "F", 12, "Vorderlader");
        klasse(1, 1, 10);
        // Number 12 is also the beginning of 123, and the targets differ, so a lookup by prefix or
        // by the wrong field would open the wrong participant.
        for (const auto& [nr, scheibe] : {std::pair{123, 5}, std::pair{12, 9}}) {
            teilnehmer(1, nr, 1, nr == 12 ? "Zwolf" : "Hundert");
            conn().execute("update teilnehmer set scheibe_von = :V, scheibe_bis = :V where teilnehmer_id = :T",
                           {{"V", scheibe}, {"T", nr}});
        }
        oeffne(1, 12);
        zeigeFrame(900, 400);
    }
    void nummern(const QString& schuetze, const QString& scheibe) {
        frame->EditSCHUETZEN_NR->setText(schuetze);
        frame->EditSCHEIBEN_NUMMER->setText(scheibe);
    }
};

} // namespace

TEST_F(FrameVorderladerAuswerten, TheNumbersFindTheParticipantExactly) {
    platform::ScriptedMessages messages;
    Watch watch;
    nummern("", "");
    frame->BitBtnAUSWERTEN->click();
    // With both edits empty two messages come, kKeinWert first and kNichtGefunden after it.
    EXPECT_EQ(messages.texts(), QStringList({kKeinWert, kNichtGefunden}));

    messages.clear();
    nummern("12", "");
    frame->BitBtnAUSWERTEN->click();
    nummern("", "5");
    frame->BitBtnAUSWERTEN->click();
    nummern("12", "9");
    frame->BitBtnAUSWERTEN->click();
    // Shooter 12 finds 12, target 5 finds 123, and shooter 12 together with target 9 finds 12
    // again.
    EXPECT_EQ(watch.numbers(), QList<int>({12, 123, 12}));
    EXPECT_EQ(watch.owners(), QList<QObject*>({frame.get(), frame.get(), frame.get()}));
    EXPECT_TRUE(messages.texts().isEmpty());
    // Each opening left the participant's cleared row.
    EXPECT_EQ(count("select count(*) from durchgang where bewerb_id = 1"), 2);

    // 1 is merely the start of both numbers, 12 does not shoot on target 5, and nobody has target
    // 6.
    for (const auto& [schuetze, scheibe] : {std::pair{"1", ""}, std::pair{"12", "5"}, std::pair{"", "6"}}) {
        messages.clear();
        nummern(schuetze, scheibe);
        frame->BitBtnAUSWERTEN->click();
        EXPECT_EQ(messages.texts(), QStringList({kNichtGefunden})) << schuetze << "/" << scheibe;
    }
    EXPECT_EQ(watch.numbers().size(), 3);
}

// Match day: a number, Enter, the result, then the next number typed over it.
TEST_F(FrameVorderladerAuswerten, TheNextNumberTypedReplacesTheLastOne) {
    platform::ScriptedMessages messages;
    Watch watch;
    QLineEdit* edit = frame->EditSCHUETZEN_NR;
    // Entering the page again while the edit has the focus.
    edit->setFocus();
    frame->Exit();
    frame->InitStatus(nullptr);
    ASSERT_EQ(edit->text(), "123") << "the list's first row";
    // Nothing is selected or cleared between the numbers. The page itself has to leave the old
    // number selected, or typing 12 behind 123 would give 12312.
    for (const char* nr : {"12", "123", "99", "12"}) {
        QTest::keyClicks(edit, nr);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // 99 opens nothing, and the 12 typed after it still replaces it.
    EXPECT_EQ(watch.numbers(), QList<int>({12, 123, 12}));
    EXPECT_EQ(messages.texts(), QStringList({kNichtGefunden}));
}

TEST_F(FrameVorderladerAuswerten, TheListShowsTheWholeClassName) {
    conn().execute("update turnierklassen set disziplin = 'Perkussionsgewehr liegend'");
    frame->InitStatus(nullptr);
    QTableView* grid = frame->DBGridTEILNEHMER;
    const int klasse = 3;
    ASSERT_EQ(grid->model()->headerData(klasse, Qt::Horizontal).toString(), "Klasse");
    const QString text = grid->model()->index(0, klasse).data().toString();
    EXPECT_TRUE(text.contains("Perkussionsgewehr liegend")) << text.toStdString();
    // Measured in the font of the list itself, so the text fits without being cut.
    EXPECT_GE(grid->columnWidth(klasse), grid->fontMetrics().horizontalAdvance(text));
}

TEST_F(FrameVorderladerAuswerten, ADoubleClickOpensTheRowAndThePageIsRegistered) {
    Watch watch;
    QTableView* grid = frame->DBGridTEILNEHMER;
    const QPoint hundert = grid->visualRect(grid->model()->index(0, 1)).center();
    // A single click just fills the edit; opening the dialog takes the double click below.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, hundert);
    EXPECT_EQ(frame->EditSCHUETZEN_NR->text(), "123");
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, hundert);
    EXPECT_EQ(watch.numbers(), QList<int>({123}));

    RegisterChampionship();
    bool registered = false;
    for (const auto& [page, factory] : RegisteredFrames())
        if (page == "VorderladerAuswerten") {
            // The factory returns a raw pointer, so the unique_ptr takes over the trial frame and
            // deletes it.
            std::unique_ptr<TfrmFrameStandard> f(factory());
            registered = dynamic_cast<TfrmFrameVorderladerAuswerten*>(f.get()) != nullptr;
        }
    EXPECT_TRUE(registered);
}
