#pragma once
// A window manager on a 1024 x 768 screen that puts its frame round a
// window's inside wherever the inside is, and a window system that tells that
// frame only when the test says so (or never), and tells a frame that changes
// later (another theme). Placing code is right when, wherever the frame is,
// the whole frame lies inside the screen.
#include "core/widgets/GridTools.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

#include <string>

namespace testsupport {

struct WindowManagerDouble {
    QRect screen{0, 0, 1024, 768};
    QMargins frame; // what the window manager puts round every window
    QMargins told;  // what the window system has told so far (null: nothing)

    void tell() { told = frame; }
    void changeTo(const QMargins& other) { frame = told = other; }
    QRect frameAround(const QRect& inside) const { return inside.marginsAdded(frame); }
    bool frameInside(const QRect& inside) const { return screen.contains(frameAround(inside)); }
};

// The double answers for every window of the process while this lives (no
// frame learned yet); the real window system answers again afterwards.
class PlayedWindowSystem {
public:
    explicit PlayedWindowSystem(const QMargins& frame) {
        wm.frame = frame;
        setWindowSystemForTesting({[this](const QWidget*) { return wm.told; }, wm.screen});
    }
    ~PlayedWindowSystem() { setWindowSystemForTesting({}); }
    PlayedWindowSystem(const PlayedWindowSystem&) = delete;
    PlayedWindowSystem& operator=(const PlayedWindowSystem&) = delete;

    WindowManagerDouble wm;
};

// "frame x,y w x h" of a window's frame, for failure messages.
inline std::string frameText(const WindowManagerDouble& wm, const QRect& inside) {
    const QRect f = wm.frameAround(inside);
    return std::to_string(f.x()) + "," + std::to_string(f.y()) + " " + std::to_string(f.width()) + "x" +
           std::to_string(f.height());
}

} // namespace testsupport
