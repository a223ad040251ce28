#pragma once
// The dialog in which one participant's championship result is captured:
// read from this workstation's scoring machine, typed ring by ring, entered
// as series totals, corrected by inserting a shot or combined into a league
// round; then computed, saved, printed as a score sheet and sent to the shot
// display.
//
// It works on the data module's current rows: the participant (TEILNEHMER)
// and the open competition (BEWERB). On showing it positions DURCHGANG on the
// participant's result row (creating and posting a cleared one the first
// time) and keeps that row in edit state until it closes; saving and printing
// post it and edit it again, closing (button, close box, Escape) cancels what
// is pending. A machine read reaches the shot log once, at the first save or
// print after it, from the read-out buffer (a ring retyped before saving
// reaches the row, not the log).
#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QWidget;
class TDBEdit;
class TfrmReportMeisterSchussblatt;

// Launcher names of the tool bar's dialogs (RunDialog).
inline constexpr const char* kSerienHandeingabeDialog = "Serien_Handeingabe";
inline constexpr const char* kSchussEinfuegenDialog = "Schuss_Einfuegen";
inline constexpr const char* kKombinierenDialog = "Kombinieren";

class TfrmMeisterAuswerten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMeisterAuswerten(QWidget* owner = nullptr);
    ~TfrmMeisterAuswerten() override;

    void FormShow();
    void BitBtnBERECHNENClick();
    void BitBtnLoeschenClick();
    void BitBtnEINLESENClick();
    void BitBtnSPEICHERNClick();
    void BitBtnDRUCKENClick();
    void BitBtnABBRECHENClick();
    void SpeedButtonHANDClick();
    void SpeedButton1Click();
    void SpeedButtonEhrenClick();
    void SpeedButtonKOMBINIERENClick();
    void SpeedButtonSCHUSSPROTOKOLLClick();
    void SpeedButtonAN_PROJEKTORClick();
    void CheckBoxSENDENClick();

    // The score sheet while "&Drucken" runs it (for the sheet's preview); nullptr otherwise.
    TfrmReportMeisterSchussblatt* Schussblatt() const { return sheet_; }

    QToolButton* SpeedButtonHAND;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButtonEhren;
    QToolButton* SpeedButtonKOMBINIEREN;
    QToolButton* SpeedButtonSCHUSSPROTOKOLL;
    QToolButton* SpeedButtonAN_PROJEKTOR;
    QCheckBox* CheckBoxSENDEN;
    QLabel* LabelSCHUETZEN_NR;
    QLabel* LabelNAME;
    QLabel* DBTextVEREIN;
    QLabel* DBTextKLASSE;
    QLabel* DBTextMANNSCHAFT;
    QLabel* LabelSCHEIBE;
    QWidget* Panel40;
    QWidget* Panel60;
    QWidget* PanelSUMME;
    // Ring cells by shot number (1 to 60; 0 unused).
    std::array<TDBEdit*, 61> RingCells{};
    QLineEdit* EditSCHNITT;
    QPushButton* BitBtnBERECHNEN;
    QPushButton* BitBtnLoeschen;
    QPushButton* BitBtnEINLESEN;
    QPushButton* BitBtnSPEICHERN;
    QPushButton* BitBtnDRUCKEN;
    QPushButton* BitBtnABBRECHEN;
    QStatusBar* StatusBar;

    // Closing by any way but the buttons acts as "&Schließen".
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Berechnen();
    void Einbuchen();
    void Loeschen();
    void Speichern();
    void LeseVonMaschine();
    void WriteSchussLog();
    void CheckHandeingabe();
    double Schnitt();
    void setButtonsEnabled(bool on, bool withEinlesen);

    TfrmReportMeisterSchussblatt* sheet_ = nullptr;
    bool shown_ = false;
};

extern TfrmMeisterAuswerten* frmMeisterAuswerten;
