#pragma once
// The root of every content view of the main window. The main window calls
// Exit on the frame it leaves and InitStatus with its status bar on the frame
// it shows.
#include <QWidget>

class QStatusBar;
namespace data {
class Dataset;
}

class TfrmFrameStandard : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFrameStandard(QWidget* parent = nullptr);

    // The main window's status bar (not owned); null before the first InitStatus.
    QStatusBar* Statusbar = nullptr;

    // Translates the frame and lets it fill its parent.
    virtual void Init();
    virtual void Exit();
    virtual void RefreshAll();
    // Translates the frame and keeps the status bar.
    virtual void InitStatus(QStatusBar* StatusBar);

    // Shows Text in the status bar at once (pending events run); nothing without one.
    void SetStatus(const QString& Text);
    void ResetStatus();

    // Posts a pending edit or insert of the dataset (controls' pending
    // values first). A database error is shown with the engine's message and
    // the row is cancelled, so that no later post writes it by accident.
    // True when nothing failed.
    static bool PostPending(data::Dataset* dataset);
};
