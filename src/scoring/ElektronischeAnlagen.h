#pragma once
// The hub of the networked scoring systems for the open competition: it
// writes the competition's start list for the Disag or the Meyton system and
// opens the result import of that system for the competition's kind. Folder
// changes are stored when an export or an import starts; closing the dialog
// without either keeps the stored folders.
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

class TfrmElektronischeAnlagen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmElektronischeAnlagen(QWidget* parent = nullptr);

    QTabWidget* PageControlANLAGEN;
    QWidget* TabSheetDISAG;
    QWidget* TabSheetMEYTON;
    QWidget* TabSheetSIUS;
    QLineEdit* JvDirectoryEditDISAG_STARTLISTEN;
    QLineEdit* JvDirectoryEditDISAG_ERGEBNISSE;
    QLineEdit* JvDirectoryEditMEYTON_STARTLISTEN_SDF;
    QLineEdit* JvDirectoryEditMEYTON_ERGEBNISSE_SDF;
    QPushButton* ButtonEXPORT;
    QPushButton* ButtonIMPORT;
    QPushButton* ButtonCLOSE;
    QListWidget* ListBoxSTATUS;
    bool changed = false;

    void FormShow();
    void ButtonEXPORTClick();
    void ButtonIMPORTClick();

    // The import dialog's registered name for the active page and the
    // competition kind; empty when the page or the kind has none.
    static QString ImportDialog(int page, int bewArtId);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Exportieren();
    void Importieren();
    void DisagExport();
    void MeytonExport();
    void SaveConfig();
    void ClearStatus();
    void AddStatus(const QString& line);
    void EnableButtons(bool on);
    void RunStep(void (TfrmElektronischeAnlagen::*step)());
};

// Registers the hub for Call_ElektronischeAnlagen.
void RegisterElektronischeAnlagen();
