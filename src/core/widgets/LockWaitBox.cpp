/*
 * Opens a progress box on the first waiting call, updates its text on later ones and drops it in
 * ended, so the next wait starts with a box not yet cancelled.
 */
#include "core/widgets/LockWaitBox.h"

#include <QApplication>
#include <QProgressDialog>

TLockWaitBox::TLockWaitBox() = default;
TLockWaitBox::~TLockWaitBox() = default;

bool TLockWaitBox::waiting(const QString& text, int) {
    if (!box_) {
        box_ = std::make_unique<QProgressDialog>(text, QStringLiteral("Abbrechen"), 0, 0,
                                                 QApplication::activeWindow());
        box_->setObjectName(QStringLiteral("LockWaitBox"));
        box_->setWindowTitle(QStringLiteral("Warten auf einen anderen Arbeitsplatz"));
        // The station's other windows wait with it.
        box_->setWindowModality(Qt::ApplicationModal);
        box_->setMinimumDuration(0);
        box_->setAutoClose(false);
        box_->setAutoReset(false);
        box_->show();
    }
    box_->setLabelText(text);
    // Handles pending paints and clicks, so that a press of "Abbrechen" already counts in the
    // answer below.
    QCoreApplication::processEvents();
    return !box_->wasCanceled();
}

void TLockWaitBox::ended() {
    box_.reset();
}
