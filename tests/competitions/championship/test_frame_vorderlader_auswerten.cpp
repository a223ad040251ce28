/*
 * Checks how the muzzle-loader page finds a participant by shooter number, target number or both,
 * and opens the result dialog for him. The tests set the two edits or click a row, then compare
 * what the DialogWatch noted with the numbers and messages they expect. The watch must exist
 * before the first click that opens a dialog, because that click does not return until the dialog
 * is closed.
 */
#include "ChampionshipFixture.h"

#include "competitions/championship/FrameVorderladerAuswerten.h"
#include "competitions/championship/VorderladerAuswertung.h"
#include "competitions/championship/championship.h"
#include "core/DBControls.h"
#include "core/FrameRegistry.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kKeinWert = QString::fromUtf8("Sie haben keinen gültigen Wert eingegeben!");
const QString kNichtGefunden = QString::fromUtf8("Der gesuchte Schütze wurde nicht gefunden!");

// Cancels every muzzle-loader result dialog that opens and notes for whom it opened.
struct DialogWatch {
    QList<int> numbers;
    QList<QObject*> owners;
    QTimer timer;
    DialogWatch() {
        // The timer fires inside the dialog's own event loop, so it can close the dialog while the
        // click that opened it is still waiting. The number is read before the cancel, while DM1
        // still stands on the participant for whom it opened.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<TfrmVorderladerAuswertung*>(QApplication::activeModalWidget());
            if (!d) return;
            numbers << DM1->TTeilnehmer.FieldByName("SCHUETZEN_NR").AsInteger();
            owners << d->parent();
            d->BitBtnABBRECHEN->click();
        });
        timer.start(5);
    }
};

// A muzzle-loader competition: shooter 123 on target 5, shooter 12 on target 9.
class FrameVorderladerAuswerten : public ChampionshipDb {
protected:
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1, "A", 0, "F", 12, "Vorderlader");
        klasse(1, 1, 10);
        // Numbers 12 and 123 share their beginning, so a search by prefix could find the wrong
        // one. First and last target are equal, giving each shooter a single target.
        for (const auto& [nr, scheibe] : {std::pair{123, 5}, std::pair{12, 9}}) {
            teilnehmer(1, nr, 1, nr == 12 ? "Zwolf" : "Hundert");
            conn().execute("update teilnehmer set scheibe_von = :V, scheibe_bis = :V where teilnehmer_id = :T",
                           {{"V", scheibe}, {"T", nr}});
        }
        oeffne(1, 12);
        frame = std::make_unique<TfrmFrameVorderladerAuswerten>();
        frame->resize(900, 400);
        frame->show();
        QApplication::setActiveWindow(frame.get());
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        frame->Exit();
        frame.reset();
        ChampionshipDb::TearDown();
    }
    void nummern(const QString& schuetze, const QString& scheibe) {
        frame->EditSCHUETZEN_NR->setText(schuetze);
        frame->EditSCHEIBEN_NUMMER->setText(scheibe);
    }

    std::unique_ptr<TfrmFrameVorderladerAuswerten> frame;
};

} // namespace

TEST_F(FrameVorderladerAuswerten, TheNumbersFindTheParticipantExactly) {
    platform::ScriptedMessages messages;
    DialogWatch watch;
    nummern("", "");
    frame->BitBtnAUSWERTEN->click();
    EXPECT_EQ(messages.texts(), QStringList({kKeinWert, kNichtGefunden}));

    messages.clear();
    nummern("12", "");
    frame->BitBtnAUSWERTEN->click();
    nummern("", "5");
    frame->BitBtnAUSWERTEN->click();
    nummern("12", "9");
    frame->BitBtnAUSWERTEN->click();
    EXPECT_EQ(watch.numbers, QList<int>({12, 123, 12}));
    EXPECT_EQ(watch.owners, QList<QObject*>({frame.get(), frame.get(), frame.get()}));
    EXPECT_TRUE(messages.texts().isEmpty());
    // Each opening left the participant's cleared row.
    EXPECT_EQ(count("select count(*) from durchgang where bewerb_id = 1"), 2);

    // Three near misses: 1 is only the beginning of 12 and 123, 12 and 5 both exist but belong to
    // different shooters, and target 6 lies between 5 and 9 but is nobody's.
    for (const auto& [schuetze, scheibe] : {std::pair{"1", ""}, std::pair{"12", "5"}, std::pair{"", "6"}}) {
        messages.clear();
        nummern(schuetze, scheibe);
        frame->BitBtnAUSWERTEN->click();
        EXPECT_EQ(messages.texts(), QStringList({kNichtGefunden})) << schuetze << "/" << scheibe;
    }
    EXPECT_EQ(watch.numbers.size(), 3);
}

TEST_F(FrameVorderladerAuswerten, ADoubleClickOpensTheRowAndThePageIsRegistered) {
    DialogWatch watch;
    QTableView* grid = frame->DBGridTEILNEHMER;
    const QPoint hundert = grid->visualRect(grid->model()->index(0, 1)).center();
    // Row 0 is "Hundert" with 123. The single click fills the edit, the double click opens the
    // dialog.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, hundert);
    EXPECT_EQ(frame->EditSCHUETZEN_NR->text(), "123");
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, hundert);
    EXPECT_EQ(watch.numbers, QList<int>({123}));

    RegisterChampionship();
    bool registered = false;
    for (const auto& [page, factory] : RegisteredFrames())
        if (page == "VorderladerAuswerten") {
            // The factory hands over a new frame, which the unique_ptr deletes; the cast proves
            // that the name leads to this page's class.
            std::unique_ptr<TfrmFrameStandard> f(factory());
            registered = dynamic_cast<TfrmFrameVorderladerAuswerten*>(f.get()) != nullptr;
        }
    EXPECT_TRUE(registered);
}
