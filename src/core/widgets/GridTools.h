#pragma once
// Grid, navigator and record helpers the forms and frames share.
#include "core/widgets/FramePlacement.h"

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>

class QChar;
class QLineEdit;
class QWidget;
class TDBGrid;
class TDBNavigator;
namespace data {
class Dataset;
}

// Title click: sorts the grid's table by the column's field, ascending, then
// descending on the next click of the same column; a detail table sorts by
// its master fields and then the column, always ascending. Queries,
// calculated and lookup columns are left as they are.
void SortGridByColumn(TDBGrid* grid, int column);
// The order of a grid's table, kept while a form or frame shows it (tables
// only; queries keep theirs).
void SaveGridIndex(const TDBGrid* grid, QString& indexName, QString& indexFields);
void RestoreGridIndex(const TDBGrid* grid, const QString& indexName, const QString& indexFields);
// The navigator's Edit button is enabled exactly when its dataset has rows.
void CheckNavigatorEditButton(TDBNavigator* navigator);
// "Sie müssen die geänderten Daten zuerst speichern!"; with DoAbort the
// calling handler then ends silently (data::Abort).
void Zuerst_Speichern(bool DoAbort);
// Asks whether the data read in so far shall be deleted; true unless No.
bool DatenLoeschen();
// A dialog border, centred on the screen.
void FormAsDialog(QWidget* form);
// Moves and, where its minimum allows, shrinks a window so that its whole
// frame lies inside the available geometry of its screen (centred when it
// cannot stay where it is). Every window of the programs gets this each time
// its show event is done: Qt has then sized it (a message box fits its text,
// a form fills itself) and centred a dialog the program did not move over its
// window, which is centred again here at the size it took and by the frame it
// is placed by. The window is placed by the frame its window system tells
// and, while none is told yet, by the frame learned from the program's
// windows (FramePlacement); it is placed again once whenever the frame becomes
// known or changes, and never when it is only moved (a user dragging it). A
// maximised or full-screen window is left as it is.
void FitIntoScreen(QWidget* window);
// Keeps one top-level window's whole frame inside its screen for as long as
// it lives (a child of the window, watching its events). A window manager
// frames a window only after it is shown, and the window system tells the
// frame late and not always with a move of the window: the frame is looked
// at again when the window moves, is resized, activated or painted, and the
// window placed again only when the frame differs from the one it was placed
// by; a dialog the program did not move is then centred over its window
// again (the places reported while the frame comes are passing ones). A
// dialog it moves still counts as not moved by the program, so that Qt
// centres it over its window as it shows again. FitIntoScreen gives every
// window one once its first show event is done; the main window makes its
// own, whose minimum follows its frame, before it is shown.
class WindowFit : public QObject {
public:
    // The smallest inside for the available area and the frame placed by.
    using Minimum = std::function<QSize(const QRect& available, const QMargins& frame)>;
    // standIn: the frame to place by while none is told.
    WindowFit(QWidget* window, const QMargins& standIn, Minimum minimum = {});
    // The window's own, or nullptr.
    static WindowFit* of(QWidget* window);
    // Places the window now. A maximised or full-screen one keeps its place.
    void place();
    // Places it when its frame is told anew (a maximised or full-screen one: not).
    void placeWhenFramed();
    // Its show event is done: a dialog the program did not move is centred
    // over its window (or the screen) at its size, and the window placed.
    void shown();
    const FramePlacement& placement() const { return placement_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr const char* kName = "zelvoWindowFit";
    bool framedAnew() const;
    // A dialog the program did not move is centred over its window (or the
    // screen) at its size.
    void centreOverOwner();

    QWidget* window_;
    Minimum minimum_;
    FramePlacement placement_;
    bool queued_ = false;
};
// The area a window's whole frame has to lie in: the available geometry of
// its screen.
QRect AvailableArea(const QWidget* window);
// The frame the program last learned from any of its windows (null while none
// has told one): what a window whose own frame is not told yet is placed by.
QMargins LearnedWindowFrame();
// A told frame becomes the learned one; a null one teaches nothing.
void LearnWindowFrame(const QMargins& frame);
// Tests play the window system: the frame it has told for a window (null:
// none yet) and the available area of its screen. While set, FrameMargins and
// AvailableArea give these answers, and no frame is learned yet; an empty
// function gives the window system's own answers back.
struct WindowSystemForTesting {
    std::function<QMargins(const QWidget*)> toldFrame;
    QRect available;
};
void setWindowSystemForTesting(const WindowSystemForTesting& answers);
// The frame a window takes inside avail: no larger than avail (but not below
// minimum, a frame size), moved in as little as possible, centred when it
// cannot stay where it is.
QRect PlaceFrameInside(QRect frame, const QSize& minimum, const QRect& avail);
// The window frame round a window's inside (zero until a window manager set
// it, and zero for margins that are no frame: negative or wider than
// kMaxFrameMargin).
QMargins FrameMargins(const QWidget* window);
QMargins FrameMargins(const QRect& frame, const QRect& inner);
constexpr int kMaxFrameMargin = 200;
bool PlausibleFrameMargins(const QMargins& margins);
// Any of Rn, Tn, Xn, Yn of the row being edited differs from its stored value.
bool HasSchussChanges(data::Dataset& dataset, int n);
// True when the dataset has no such field or its value equals the stored one.
bool CompareFieldValue(data::Dataset& dataset, const QString& fieldName);
// Deletes a competition's rows of a work table of the database (refused for
// a name the database does not know). The rows of the other competitions
// stay: another station may be printing one of their lists.
void EmptyTable(const QString& tableName, int bewerbId);
// Focuses the grid and opens the cell editor on its first visible column.
void SetGridFocus(TDBGrid* grid);
// Ring entry: the configured "tens" key (ZEHNER, one character) types "10".
// The key is swallowed (set to the null character) and the edit's whole text
// becomes "10".
void KeyZehner(QLineEdit* sender, QChar& key);
