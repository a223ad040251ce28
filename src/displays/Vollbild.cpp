/*
 * Switches a main window into borderless full screen and back. Keys, double clicks and the menu
 * all end in VollbildEin or VollbildAus, and on_ makes a repeated call return at once, so the
 * remembered window state is never overwritten by the full screen state.
 */
#include "displays/Vollbild.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>

namespace displays {

Vollbild::Vollbild(QMainWindow* window) : QObject(window), window_(window) {}
Vollbild::~Vollbild() = default;

void Vollbild::VollbildEin() {
    if (on_) return;
    on_ = true;
    // Must be read before showFullScreen changes the window state; VollbildAus restores by it.
    wasMaximized_ = window_->isMaximized();
    window_->menuBar()->hide();
    // Changing a window flag hides a visible window, so a show call has to follow, here and in
    // VollbildAus.
    window_->setWindowFlag(Qt::FramelessWindowHint, true);
    window_->showFullScreen();
    window_->setCursor(Qt::BlankCursor);
}

void Vollbild::VollbildAus() {
    if (!on_) return;
    on_ = false;
    window_->setWindowFlag(Qt::FramelessWindowHint, false);
    window_->menuBar()->show();
    if (wasMaximized_)
        window_->showMaximized();
    else
        window_->showNormal();
    window_->unsetCursor();
    window_->raise();
    window_->activateWindow();
}

bool Vollbild::key(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F11:
        if (on_)
            VollbildAus();
        else
            VollbildEin();
        return true;
    // These count as handled even when full screen is off and VollbildAus does nothing, so the
    // caller does not pass them on.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        VollbildAus();
        return true;
    default:
        return false;
    }
}

void Vollbild::doubleClick() {
    if (on_)
        VollbildAus();
    else
        VollbildEin();
}

void Vollbild::holdScreenSaver() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-screensaver"));
    if (tool.isEmpty()) return;
    // The tool watches the window and lets the screen saver run again once it is gone.
    QProcess::startDetached(tool, {QStringLiteral("suspend"), QString::number(window_->winId())});
}

} // namespace displays
