#pragma once
// The quick evaluation program's main window "Marpel": the one series row
// with its header, the 6 x 10 ring edits, sums, counts, best Teiler and
// average, and the actions that read shots from a machine, the machine-data
// grid or a shot-data file, print the shot sheet and save the shots.
//
// The window opens the database at its first showing. When that fails the
// engine's message is shown once and every action on the row stays disabled;
// closing then posts nothing and still writes the settings back.
#include "core/widgets/DBControls.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QPrinter;
class QLineEdit;
class QPushButton;
class QToolBox;
class TDBCheckBox;
class TDBLookupComboBox;
class TDBSpinEdit;
class TDBValueComboBox;

namespace marpel {

class TDM1;
class TfrmReportSchussblatt;

// A ring edit: runs its exit handler after it has written its text to the field.
class TRingEdit : public TDBEdit {
    Q_OBJECT
public:
    using TDBEdit::TDBEdit;
    std::function<void()> OnExit;

protected:
    void focusOutEvent(QFocusEvent* e) override;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QToolBox* NavigationPane;
    QAction* Einlesen;
    QAction* Drucken;
    QAction* Ende;
    QAction* Konfiguration;
    QAction* About;
    QAction* ActionDatenVonManschine;
    QAction* ActionLaden;
    QAction* ActionSpeichern;
    QAction* ActionLOESCHEN;
    TDBEdit* DBEditNAME;
    TDBEdit* DBEditVEREIN;
    TDBLookupComboBox* DBLookupComboBoxSCHEIBENTYP;
    TDBValueComboBox* DBComboBoxSCHEIBENART;
    TDBValueComboBox* DBComboBoxSCHUSS;
    TDBSpinEdit* DBSpinEditSCHUSS_PRO_SCHEIBE;
    TDBEdit* DBEditDRUCKTITEL;
    TDBCheckBox* DBCheckBoxZEHNTEL;
    std::array<TRingEdit*, 61> DBEditR{};  // 1..60
    std::array<TDBEdit*, 7> DBEditSUMME{}; // 1..6
    TDBEdit* DBEditSUMME40;
    TDBEdit* DBEditSUMME60;
    TDBEdit* DBEditANZ10;
    TDBEdit* DBEditANZ9;
    TDBEdit* DBEditANZ8;
    TDBEdit* DBEditANZ7;
    TDBEdit* DBEditANZ_IZ;
    TDBEdit* DBEditBESTER_TEILER;
    QLineEdit* EditSCHNITT;

    void FormShow();
    // Writes what the active control holds and runs its exit handler; false
    // (the message shown) when its field refuses it.
    bool EingabeUebernehmen();
    void EinlesenVonMaschine();
    void SchuesseInDatensatz();
    void DatensatzInSchuesse();
    void SchuesseLoeschen();
    void BerechneSerie();
    void DBEdit1Exit();
    // The shot sheet of the row (preview or printer by the setting VORSCHAU);
    // the row is posted before and in edit state again afterwards.
    void DruckeSchussblatt();
    // Its steps up to the printing: the row posted, the sheet filled.
    std::unique_ptr<TfrmReportSchussblatt> SchussblattVorbereiten();

    void EinlesenExecute();
    void DruckenExecute();
    void ActionDatenVonManschineExecute();
    void ActionLadenExecute();
    void ActionSpeichernExecute();
    void ActionLOESCHENExecute();

    // A signal asked the program to end: closes as "Ende" and Yes would.
    void OrderlyEnd();
    // Whether the database opened (the data actions are enabled).
    bool DatenOffen() const;
    // Tests answer the open and save dialogs with this (save: the save dialog).
    static std::function<QString(bool save)> FileChooserForTesting;
    // The per-user form-placement file "Marpel.ini".
    static QString FormStorageFile();

protected:
    void showEvent(QShowEvent* e) override;
    // FormCloseQuery, then FormClose.
    void closeEvent(QCloseEvent* e) override;

private:
    void FormClose();
    void enableData(bool on);
    void bindControls();
    // The file chosen in the open or save dialog; empty when cancelled.
    QString chooseFile(bool save);

    bool shown_ = false;
    bool closed_ = false;
};

extern TfrmMain* frmMain;

// Direct printing goes to this printer instead of the default one (tests).
void SetSchussblattPrinterForTesting(QPrinter* printer);

} // namespace marpel
