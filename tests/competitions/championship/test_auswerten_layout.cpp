/*
 * Checks at the main window's smallest size that controls of the championship pages are shown
 * whole. Both tests run for competition kinds 1 and 12: they insert a competition of the kind by
 * SQL, make it the dataset's current row and let the window open it. The first then measures the
 * controls in the group of the evaluation page, the second loads the participant page and measures
 * its buttons. Geometry may only be read after the pending events have run.
 */
#include "PageWalk.h"

#include "competitions/championship/FrameAuswertenBasis.h"
#include "competitions/championship/championship.h"
#include "core/mainwindow/Main.h"
#include "core/mainwindow/Tamsorn.h"
#include "data/Dataset.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// The main window at its smallest size with a competition of the given kind open.
class AuswertenLayout : public testsupport::MainWindowAtMinimum, public ::testing::WithParamInterface<int> {
protected:
    void registerFrames() override { RegisterChampionship(); }
};

} // namespace

// Every control of the group is shown whole and none lies over another.
TEST_P(AuswertenLayout, TheGroupsControlsAreWholeAtTheSmallestWindow) {
    DM1->IBODatabase.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                             "schuss_bild, mannschaftswertung, wertungsart) values (1, 'Test', :A, 'F', 0, 'N', "
                             "'N', 'A')",
                             {{"A", GetParam()}});
    // The row went in past the dataset, so Locate can find it only after a refresh.
    DM1->TBewerb.Refresh();
    ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", 1));
    window->SetzeBewerb();
    // Null if the page shown is another kind of frame, or if there is none.
    auto* frame = qobject_cast<TfrmFrameAuswertenBasis*>(
        window->NotebookFRAMES->currentWidget()->findChild<TfrmFrameStandard*>());
    ASSERT_NE(frame, nullptr);
    // A page that needs more room could widen the window, and the checks below would then pass at
    // the wrong size.
    ASSERT_EQ(window->width(), 1024);
    QApplication::processEvents();

    QGroupBox* group = frame->GroupBoxAUSWERTEN;
    // In the group's own coordinates, as is geometry() of its direct children; a control nested
    // deeper could not be compared like this.
    const QRect inner = group->contentsRect();
    QList<QWidget*> controls;
    for (QWidget* w : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && (qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                               qobject_cast<QComboBox*>(w)))
            controls << w;
    // Keeps the loop from passing because few or no controls were found.
    ASSERT_GE(controls.size(), 4);
    for (QWidget* w : controls) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(inner.contains(w->geometry())) << "inside the group";
        if (qobject_cast<QPushButton*>(w)) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << "the caption whole";
        }
        for (QWidget* other : controls) {
            if (other != w) {
                // Controls that merely touch pass: one over x 0 to 9 does not intersect one that
                // starts at 10.
                EXPECT_FALSE(w->geometry().intersects(other->geometry())) << other->objectName().toStdString();
            }
        }
    }
}

// Goes by the fixture class, so it covers the test below as well.
INSTANTIATE_TEST_SUITE_P(Kinds, AuswertenLayout, ::testing::Values(1, 12));

// The participant frame's buttons all show at the smallest window: none goes
// behind the tool bar's overflow, none is cut.
TEST_P(AuswertenLayout, TheParticipantFramesButtonsShowAtTheSmallestWindow) {
    DM1->IBODatabase.execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                             "schuss_bild, mannschaftswertung, wertungsart) values (1, 'Test', :A, 'F', 0, 'N', "
                             "'N', 'A')",
                             {{"A", GetParam()}});
    DM1->TBewerb.Refresh();
    ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", 1));
    window->SetzeBewerb();
    window->LoadFrame(GetParam() == 12 ? "VorderladerTeilnehmer" : "MeisterTeilnehmer");
    QWidget* frame = window->NotebookFRAMES->currentWidget()->findChild<TfrmFrameStandard*>();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(window->width(), 1024);
    QApplication::processEvents();
    // The buttons may lie deeper than the frame, so both rectangles are mapped to the window
    // before they are compared.
    const QRect shown(frame->mapTo(window.get(), QPoint()), frame->size());
    for (const char* name : {"ToolButtonSUCHEN", "ToolButtonTEILNEHMERLISTE", "ToolButtonSCHUETZE_WAEHLEN",
                             "ToolButtonSCHUETZE_BEARBEITEN"}) {
        SCOPED_TRACE(name);
        auto* b = frame->findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible());
        EXPECT_GE(b->width(), b->sizeHint().width());
        EXPECT_TRUE(shown.contains(QRect(b->mapTo(window.get(), QPoint()), b->size())));
    }
}
