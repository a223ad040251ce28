#pragma once
// Brumlet's window: a gauge, the one button and a status bar, and the
// program's own connection to the database that DbConfig names (over TCP
// when a server is named), opened at the first run. The button renames the
// whole member register in one go (Umbenennen.h); while it runs the window
// shows the member being processed, lets the window system in at most every
// 100 ms and cannot be started again. Afterwards the gauge and status are
// empty again, and "Fertig!" or the database's error is shown.
#include "data/Connection.h"
#include "utilities/brumlet/Umbenennen.h"

#include <QMainWindow>

class QProgressBar;
class QPushButton;

namespace brumlet {

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QProgressBar* Gauge;
    QPushButton* ButtonMITGLIEDER_UMBENENNEN;
    data::Connection IBODatabase;

    void ButtonMITGLIEDER_UMBENENNENClick();
    // The run's random source (tests script it); unset: seeded from the clock at each run.
    void SetRandomSourceForTesting(RandomSource source) { randomForTesting = std::move(source); }
    // The most rows the gauge was given in the last run (the register's size).
    int LastMaximum() const { return lastMaximum; }

private:
    void OpenDB();

    RandomSource randomForTesting;
    int lastMaximum = 0;
};

} // namespace brumlet
