#pragma once
// The main window at its smallest size (1024 x 768) with a competition open,
// and a walk over the pages of its kind's pane as a user clicks them: every
// control a page shows must be reachable there, i.e. lie inside the frame
// area and inside every box around it, show its caption whole, cover no
// other control and not sit behind a tool bar's overflow menu. Each page's
// tabs are visited one by one.
#include "CoreFixture.h"

#include "core/mainwindow/Main.h"
#include "core/mainwindow/Tamsorn.h"
#include "core/widgets/FrameStandard.h"
#include "platform/Messages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace testsupport {

namespace pagewalk {

struct NoUpdater : TTamsorn {
    bool CheckForUpdate(QWidget*, QStatusBar*) override { return false; }
};

// A control the user reads or works: inner parts of a combo box, spin box,
// grid or the tab bar's own buttons are the control's business.
inline bool isControl(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty()) ||
           qobject_cast<QGroupBox*>(w);
}

inline bool insideCompound(QWidget* w, QWidget* top) {
    for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) ||
            qobject_cast<QAbstractItemView*>(p) || qobject_cast<QTabBar*>(p))
            return true;
    return false;
}

inline QString nameOf(QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                              text);
}

inline QRect inArea(QWidget* w, QWidget* area) { return QRect(w->mapTo(area, QPoint()), w->size()); }

// What is wrong with the controls the area shows now, one line each.
inline QStringList faultsNow(QWidget* area) {
    QStringList faults;
    QList<QWidget*> shown;
    for (QWidget* w : area->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(area) || !isControl(w) || insideCompound(w, area)) continue;
        shown << w;
        const QRect r = inArea(w, area);
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (!inArea(p, area).contains(r)) {
                faults << nameOf(w) + QStringLiteral(" reaches out of ") + nameOf(p);
                break;
            }
            if (p == area) break;
        }
        // A caption shown whole; a label may wrap by design.
        auto* label = qobject_cast<QLabel*>(w);
        const bool captioned = (label && !label->wordWrap()) || qobject_cast<QAbstractButton*>(w);
        if (captioned && w->width() < w->minimumSizeHint().width())
            faults << nameOf(w) + QStringLiteral(" is cut: %1 of %2 pixels")
                                      .arg(w->width())
                                      .arg(w->minimumSizeHint().width());
    }
    for (QToolBar* bar : area->findChildren<QToolBar*>()) {
        if (!bar->isVisibleTo(area)) continue;
        for (QAction* a : bar->actions()) {
            QWidget* w = bar->widgetForAction(a);
            if (a->isVisible() && w && !w->isVisibleTo(area))
                faults << nameOf(w) + QStringLiteral(" is behind the tool bar's overflow");
        }
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i];
            QWidget* b = shown[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            if (inArea(a, area).intersects(inArea(b, area)))
                faults << nameOf(a) + QStringLiteral(" covers ") + nameOf(b);
        }
    return faults;
}

// The same for each tab of every tab page the area holds, one after another.
inline QStringList faultsOnEveryTab(QWidget* area) {
    QStringList faults = faultsNow(area);
    for (QTabWidget* tabs : area->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(area)) continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == was || !tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            for (const QString& f : faultsNow(tabs->widget(i)))
                faults << QStringLiteral("[%1] ").arg(tabs->tabText(i)) + f;
        }
        tabs->setCurrentIndex(was);
        QApplication::processEvents();
    }
    return faults;
}

} // namespace pagewalk

// The main window at its smallest size; a competition inserted through
// DM1->IBODatabase is opened with openBewerb.
class MainWindowAtMinimum : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        // The program registers the libraries' frames before it makes the window.
        registerFrames();
        TfrmMain::UpdaterFactory = [] { return std::make_unique<pagewalk::NoUpdater>(); };
        withConnection([](data::Connection& c) {
            c.execute("update or insert into konfig (pc, var, wert) values ('$$GLOBAL$$', 'TAMSORN', 'N') "
                      "matching (pc, var)");
        });
        window = std::make_unique<TfrmMain>();
        window->show();
        // Its minimum on a 1024 x 768 screen (the test screen is smaller).
        window->resize(1024, 768);
        ASSERT_TRUE(DM1 && DM1->Connected());
    }
    void TearDown() override {
        if (window) {
            window->ForceQuit = true;
            window->close();
        }
        window.reset();
        TfrmMain::UpdaterFactory = [] { return std::make_unique<TTamsorn>(); };
        CoreDb::TearDown();
    }
    virtual void registerFrames() = 0;
    void openBewerb(int bewerbId) {
        DM1->TBewerb.Refresh();
        ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", bewerbId));
        window->SetzeBewerb();
        QApplication::processEvents();
    }
    TfrmFrameStandard* currentFrame() const {
        return window->NotebookFRAMES->currentWidget()->findChild<TfrmFrameStandard*>();
    }
    // Clicks every button of the open kind's pane but "Verlassen" and gives
    // each page shown its faults, prefixed by the button's caption.
    QStringList faultsOfEveryPage() {
        QStringList faults;
        QWidget* pane = window->NotebookMAIN->currentWidget();
        int pages = 0;
        for (QToolButton* b : pane->findChildren<QToolButton*>()) {
            if (!b->isVisibleTo(pane) || !b->isEnabled() || b->text() == QLatin1String("Verlassen")) continue;
            b->click();
            QApplication::processEvents();
            if (window->width() != 1024) faults << b->text() + QStringLiteral(": the window grew");
            TfrmFrameStandard* frame = currentFrame();
            if (!frame) continue;
            ++pages;
            const QRect shown(frame->mapTo(window.get(), QPoint()), frame->size());
            if (!window->rect().contains(shown)) faults << b->text() + QStringLiteral(": the frame leaves the window");
            for (const QString& f : pagewalk::faultsOnEveryTab(frame)) faults << b->text() + QStringLiteral(": ") + f;
        }
        if (pages < 5) faults << QStringLiteral("only %1 pages walked").arg(pages);
        return faults;
    }

    std::unique_ptr<TfrmMain> window;
    // A page that warns on showing does not block the walk.
    platform::ScriptedMessages messages;
};

} // namespace testsupport
