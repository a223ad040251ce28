#pragma once
// The update installer's one window: the status lines of the run, "Schließen"
// and "LogDatei", both enabled only once the run has ended. The run starts by
// itself once, 5 s after the window is shown; no button starts it. The window
// holds the database location for its lifetime and writes it back at its end.
#include "installer/UpdateInstaller.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QTimer;

namespace tesquin {

class TfrmMain : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr); // FormCreate
    ~TfrmMain() override;                         // FormDestroy

    QListWidget* ListBoxSTATUS;
    QPushButton* ButtonABBRUCH;
    QPushButton* ButtonSHOWLOG;
    QTimer* Timer;
    TUpdateInstaller Installer;

    void InstallUpdate();
    void EnableButtons(bool enabled);
    void ShowLog();
    // Closes now, or when the running installation has ended.
    void CloseWhenDone();
    // Esc: closes only once "Schließen" is enabled.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override; // FormShow
    void closeEvent(QCloseEvent* event) override;

private:
    void TimerTimer();
    bool closeWhenDone = false;
};

} // namespace tesquin
