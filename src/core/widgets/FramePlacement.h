#pragma once
// Where a top-level window goes so that its whole frame (border and title
// bar) lies inside the screen's available area.
//
// A window manager puts its frame round a window only after the window is
// shown, and the window system tells the frame's size late or, for a window
// it never reports a move of, not at all. So the window is placed by the
// frame it is told and, until one is told, by a frame known from elsewhere
// (the stand-in: the one the last start had, or one another window told): a
// window placed by no frame at all would get its title bar above the screen.
//
// The place is always set as the window's inside (the client area), never as
// the frame's corner: the window manager puts its frame round the inside
// wherever the inside is, and the inside is what the program sets exactly
// whether the frame is known yet or not. Moving the frame's corner instead
// puts the inside there while no frame is known, and the frame that comes
// later then reaches above and left of it.
#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QSize>

class FramePlacement {
public:
    // lastFrame: the stand-in (null when none is known).
    explicit FramePlacement(const QMargins& lastFrame = {}) : lastFrame_(lastFrame) {}

    // The frame a window whose frame is told as told (null: none yet) is
    // placed by: the told one, else the last start's.
    QMargins frameFor(const QMargins& told) const { return told.isNull() ? lastFrame_ : told; }
    // The frame told differs from the one the last placement was made with:
    // the frame has become known or has changed.
    bool needsPlacing(const QMargins& told) const { return !placed_ || told != placedBy_; }
    // The inside a window with the inside `inside` now takes so that the
    // frame frameFor(told) round it lies inside avail (minimumInside is the
    // smallest inside it may shrink to).
    QRect place(const QRect& inside, const QMargins& told, const QSize& minimumInside, const QRect& avail);

private:
    QMargins lastFrame_;
    QMargins placedBy_;
    bool placed_ = false;
};

// A stored window place (QWidget::saveGeometry) whose frame rectangle is the
// window's inside grown by frame. A window that was never told its frame
// saves a frame equal to its inside, which the next start would take for
// the frame's place. Returned unchanged when its format is not the known one.
QByteArray GeometryWithFrame(const QByteArray& saved, const QMargins& frame);
// The frame rectangle and the inside stored in a saved place (both null when
// the format is not the known one).
struct StoredGeometry {
    QRect frame;
    QRect inside;
};
StoredGeometry ReadStoredGeometry(const QByteArray& saved);
