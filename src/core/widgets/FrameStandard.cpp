/*
 * Places a content view in its parent, passes its messages to the status bar, and ends a dataset's
 * open row by posting it or, when that fails, by cancelling it.
 */
#include "core/widgets/FrameStandard.h"

#include "core/widgets/DBControls.h"
#include "core/widgets/TranslateForm.h"
#include "data/Dataset.h"

#include <QCoreApplication>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmFrameStandard::TfrmFrameStandard(QWidget* parent) : QWidget(parent) {}

void TfrmFrameStandard::Init() {
    TranslateFrame(this);
    if (QWidget* p = parentWidget()) {
        if (!p->layout()) {
            auto* l = new QVBoxLayout(p);
            l->setContentsMargins(0, 0, 0, 0);
        }
        // A repeated Init finds the frame already in the layout and adds nothing.
        if (p->layout()->indexOf(this) < 0) p->layout()->addWidget(this);
    }
}

void TfrmFrameStandard::Exit() {}

void TfrmFrameStandard::RefreshAll() {}

void TfrmFrameStandard::InitStatus(QStatusBar* StatusBar) {
    TranslateFrame(this);
    Statusbar = StatusBar;
}

void TfrmFrameStandard::SetStatus(const QString& Text) {
    if (!Statusbar) return;
    Statusbar->showMessage(Text);
    // Other handlers can run here before SetStatus returns, so a caller halfway through a change
    // must allow for that.
    QCoreApplication::processEvents();
}

void TfrmFrameStandard::ResetStatus() {
    SetStatus(QString());
}

bool TfrmFrameStandard::PostPending(data::Dataset* dataset) {
    if (!dataset) return true;
    const auto st = dataset->State();
    if (st != data::DatasetState::Edit && st != data::DatasetState::Insert) return true;
    try {
        dataset->Post();
        return true;
    } catch (const std::exception& e) {
        ShowDataError(e);
        try {
            // A failing Cancel is swallowed: the post's error has already been handled, and the
            // caller still gets false.
            dataset->Cancel();
        } catch (const std::exception&) {
        }
        return false;
    }
}
