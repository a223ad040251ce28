#pragma once
// The dialog in which one participant's muzzle-loader result is typed: ten
// whole rings, the "Ablage" (kept in T1) or a series total spread over the
// shots; then computed, saved, cleared and printed as a score sheet.
//
// It works on the data module's current rows: the participant (TEILNEHMER)
// and the open competition (BEWERB). On showing it positions DURCHGANG on the
// participant's result row (creating and posting a cleared one the first
// time), makes the participant's class current and keeps the row in edit
// state until it closes; saving, clearing and printing post it and edit it
// again, closing (button, close box, Escape) cancels what is pending. A ring
// typed by the user clears that shot's Teiler and position (so typing shot 1
// clears the "Ablage"); rings set by the dialog clear nothing.
#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class TDBEdit;
class TfrmReportVorderladerSchussblatt;

class TfrmVorderladerAuswertung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVorderladerAuswertung(QWidget* owner = nullptr);
    ~TfrmVorderladerAuswertung() override;

    void FormShow();
    void BitBtnBERECHNENClick();
    void BitBtnLoeschenClick();
    void BitBtnSPEICHERNClick();
    void BitBtnDRUCKENClick();
    void BitBtnABBRECHENClick();
    void SpeedButtonHANDClick();
    void SpeedButtonSCHUSSPROTOKOLLClick();

    // The score sheet while "&Drucken" runs it (for the sheet's preview); nullptr otherwise.
    TfrmReportVorderladerSchussblatt* Schussblatt() const { return sheet_; }

    QToolButton* SpeedButtonHAND;
    QToolButton* SpeedButtonSCHUSSPROTOKOLL;
    QLabel* LabelSCHUETZEN_NR;
    QLabel* LabelNAME;
    QLabel* LabelSCHEIBE;
    QLabel* DBTextVEREIN;
    QLabel* DBTextKLASSE;
    QLabel* DBTextMANNSCHAFT;
    // Ring cells of shots 1 to 10 (0 unused); each cell's "tag" is its shot.
    std::array<TDBEdit*, 11> DBEdit{};
    TDBEdit* DBEditABLAGE;
    TDBEdit* DBEditSUMME60;
    QWidget* PanelANZAHL;
    QLineEdit* EditSCHNITT;
    QPushButton* BitBtnBERECHNEN;
    QPushButton* BitBtnLoeschen;
    QPushButton* BitBtnSPEICHERN;
    QPushButton* BitBtnDRUCKEN;
    QPushButton* BitBtnABBRECHEN;
    QStatusBar* StatusBar;

    // Closing by any way but the buttons acts as "&Abbrechen".
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Berechnen();
    void Loeschen();
    void Speichern();
    void SummeEingabe();
    void CheckHandeingabe();
    void DBEdit1Change(TDBEdit* cell);
    void setButtonsEnabled(bool on);

    TfrmReportVorderladerSchussblatt* sheet_ = nullptr;
    bool shown_ = false;
};
