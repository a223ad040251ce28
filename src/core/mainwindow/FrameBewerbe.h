#pragma once
// The competition list: the main window's standard view. Every competition,
// newest first; here a competition is opened, created, copied or deleted with
// all its data, and the shot data of a competition are deleted.
#include "core/widgets/FrameStandard.h"

class QAction;
class QMenu;
class QToolBar;
class TDBGrid;
class TDBNavigator;

class TfrmFrameBewerbe : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameBewerbe(QWidget* parent = nullptr);
    ~TfrmFrameBewerbe() override;

    // Keeps the status bar and clears it; the frame is not translated here.
    void InitStatus(QStatusBar* StatusBar) override;

    // The grid takes the focus and moves to the competition opened last on
    // this computer; it stays where it is when that one is gone.
    void FrameEnter();

    void Bewerb_Oeffnen();
    void Bewerb_Neu();
    void Bewerb_Kopieren();
    void Bewerb_Loeschen();
    void Schussdaten_Loeschen();

    void Enable_Neu(bool Enabled);
    void Enable_Oeffnen(bool Enabled);
    void Enable_Kopieren(bool Enabled);
    void Enable_Loeschen(bool Enabled);

    QStatusBar* StatusBar = nullptr;
    QToolBar* ToolBar1;
    TDBNavigator* DBNavigatorBEWERB;
    TDBGrid* DBGridBEWERBE;
    QMenu* PopupMenuMAIN;
    QAction* mnuNeu;
    QAction* mnuOeffnen;
    QAction* mnuKopieren;
    QAction* mnuLoeschen;
    QAction* mnuSchussdatenLoeschen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The id of the current competition; false (and the message) without one.
    // Without an open database: "Die Datenbank ist nicht geöffnet.".
    bool currentBewerb(int& id);
    // The same, and the row still in the database; a competition another
    // workstation deleted is refused and the list read again.
    bool existingBewerb(int& id);
    // Binds the grid and navigator to BEWERB once the data module exists.
    void setupColumns();
    void checkBewerbButtons();
    void focusChanged(QWidget* old, QWidget* now);
};
