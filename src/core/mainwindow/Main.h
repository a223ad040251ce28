#pragma once
// Zelvo's one main window: menus, toolbar, the left notebook with one page
// per view, the frame notebook, the status bar, start-up and shutdown.
#include "core/widgets/GridTools.h"

#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QMargins>
#include <QRect>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolBox;
class TfrmFrameStandard;
class TTamsorn;

// The main window's smallest inside size: its frame (window border and title
// bar, frame) is 1024 x 768, or the available screen where that is smaller.
QSize MainWindowMinimum(const QRect& available, const QMargins& frame);

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);
    bool ShowModalParam();
    QLineEdit* EditPASSWORD;
    QPushButton* OKBtn;
    QPushButton* frmPasswordDialog;
    bool ok = false;
    void OKBtnClick();
    void frmPasswordDialogClick();
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr); // FormCreate
    ~TfrmMain() override;                          // FormDestroy

    // The update check at exit; tests put their own in.
    static std::function<std::unique_ptr<TTamsorn>()> UpdaterFactory;

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormCloseQuery(bool& canClose);
    void FormClose();

    // The end a signal asks for: like "Beenden" without its question and
    // without the update check; pending edits are cancelled, the database closed.
    void OrderlyEnd();
    // False, with "Die Datenbank ist nicht geöffnet.", while there is no open database.
    bool DatabaseOpen();

    bool CheckPassword();
    void CheckPfade();
    void CheckUebersetzen();
    void CheckMenue();
    void RunTamsorn();
    void SetFarbpalette() {}

    // Opens the current competition of DM1->TBewerb into its kind's view.
    void SetzeBewerb();
    void CheckBewerbButtons();
    // Locks or frees the navigation while a print frame prints.
    void EnableMenu(bool enabled);
    void Standardansicht();
    void ExitFrame(TfrmFrameStandard* newFrame);
    // Shows a page of the frame notebook and hands over to the frame on it.
    void LoadFrame(const QString& pageName);
    void LoadBewerbe() { LoadFrame("Bewerbe"); }
    void LoadMitglieder() { LoadFrame("Schuetzen"); }
    void LoadKonfiguration() { LoadFrame("Konfiguration"); }

    // The page of the frame notebook by name (case ignored); null when there is none.
    QWidget* FramePage(const QString& name) const;
    // Puts a frame on its page; the window owns it from then on.
    void PlaceFrame(const QString& pageName, TfrmFrameStandard* frame);
    TfrmFrameStandard* FrameOnPage(const QString& pageName) const;
    QAction* Action(const QString& name) const;

    TfrmFrameStandard* akt_frame = nullptr;
    bool ForceQuit = false;
    bool Closing = false;

    QToolBar* ToolBarMAIN = nullptr;
    QStackedWidget* NotebookMAIN = nullptr;
    QToolBox* JvNavigationPaneSTANDARD = nullptr;
    QStackedWidget* NotebookFRAMES = nullptr;
    QStatusBar* StatusBar = nullptr;
    QMenu* MenuDatei = nullptr;
    QMenu* MenuStammdaten = nullptr;
    QMenu* MenuAuswertungen = nullptr;
    QMenu* MenuProgramme = nullptr;
    QMenu* MenuHilfe = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The frame margins the last start stored (null when none).
    QMargins storedFrameMargins();
    QAction* addAction(const QString& name, const QString& caption, const QString& hint = {});
    void buildActions();
    void buildMenusAndToolbar();
    void buildNotebooks();
    void savePlacement();
    void restorePlacement();

    QHash<QString, QAction*> actions;
    bool shown = false;
    bool closed = false;
    // The minimum from the screen and the frame, and the window's inside
    // placed so that its frame lies inside the screen; again whenever the
    // frame's margins become known or change.
    WindowFit* fit_ = nullptr;
};

extern TfrmMain* frmMain;
