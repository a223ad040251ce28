#pragma once
// Full screen for the display windows: no border, no menu, the whole screen,
// no mouse cursor; and back. F11 switches on from a window with a border and
// off otherwise; Esc, Enter and Space switch off; a double click switches on
// from a sizeable border and off otherwise. There is no task bar to hide here.
// The screen saver is held off while a display runs (xdg-screensaver, when
// the desktop has it).
#include <QObject>

class QMainWindow;
class QKeyEvent;
class QProcess;

namespace displays {

class Vollbild : public QObject {
    Q_OBJECT
public:
    explicit Vollbild(QMainWindow* window);
    ~Vollbild() override;

    void VollbildEin();
    void VollbildAus();
    bool on() const { return on_; }

    // True when the key was one of the switches.
    bool key(QKeyEvent* event);
    void doubleClick();

    // Holds the screen saver off until the window is destroyed.
    void holdScreenSaver();

private:
    QMainWindow* window_;
    bool on_ = false;
    bool wasMaximized_ = true;
};

} // namespace displays
