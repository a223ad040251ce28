#pragma once
// The result dialog of a pistol competition and its hand entry. The dialog
// edits the data module's DURCHGANG3 row of the current participant, event
// and round (the frame made it current), which stays in edit state while it
// is open: whole rings per shot and inner tens per half series, the sums
// computed by the data module; "&Speichern", "&Löschen" and "&Drucken" post
// the row and edit it again, "&Schließen" and the close box cancel what is
// pending. The hand entry types only the half-series totals and the counts.
#include "competitions/championship/ErgebnisDialog.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDBEdit;
class TfrmReportPistolenSchussblatt;

class TfrmPistolenAuswerten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPistolenAuswerten(QWidget* parent = nullptr);
    ~TfrmPistolenAuswerten() override;

    // Shows the dialog modally for the event and round named.
    int ShowModalParam(const QString& pistolenbewerb, const QString& runde);
    // The showing's work without the modal loop (ShowModalParam runs it).
    void FormShow(const QString& pistolenbewerb, const QString& runde);

    void Berechnen();
    void BitBtnSPEICHERNClick();
    void BitBtnLOESCHENClick();
    void BitBtnDRUCKENClick();
    void BitBtnSCHLIESSENClick();
    void SpeedButtonHANDClick();
    void SpeedButtonSCHUSSPROTOKOLLClick();
    void CheckSchussProtokoll();
    void reject() override;

    // The class's shot count (the participant's class in the event).
    int Schuss() const { return schuss_; }

    QLabel* LabelSCHUETZE;
    QLabel* LabelVEREIN;
    QLabel* LabelKLASSE;
    QLabel* LabelSCHEIBE;
    QLabel* LabelMANNSCHAFT;
    QLabel* LabelBEWERB;
    QLabel* LabelRUNDE;
    std::array<TDBEdit*, 61> EditR{};    // shots 1..60
    std::array<TDBEdit*, 13> EditIZ{};   // inner tens: half A of series n at 2n-1, half B at 2n
    std::array<TDBEdit*, 13> EditHALB{}; // half totals, same order
    std::array<TDBEdit*, 7> EditSERIE{}; // series totals 1..6
    TDBEdit* EditSUMME60;
    TDBEdit* EditSTOERUNG;
    QLabel* LabelSCHNITT;
    QPushButton* BitBtnBERECHNEN;
    QPushButton* BitBtnLOESCHEN;
    QPushButton* BitBtnSPEICHERN;
    QPushButton* BitBtnDRUCKEN;
    QPushButton* BitBtnSCHLIESSEN;
    QToolButton* SpeedButtonHAND;
    QToolButton* SpeedButtonSCHUSSPROTOKOLL;

    // The sheet while it is being printed, else null (for tests).
    TfrmReportPistolenSchussblatt* Schussblatt() const { return sheet_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void speichern();
    void setButtonsEnabled(bool on);
    void zeileBearbeiten();
    int bewerbId_ = 0, pistolenbewerbId_ = 0, unterbewerbId_ = 0, teilnehmerId_ = 0;
    int schuss_ = 0;
    QString bewerbName_, rundeName_;
    TfrmReportPistolenSchussblatt* sheet_ = nullptr;
    // Every button runs through it: one message per click, and a row that
    // is gone closes the dialog without another row shown or edited.
    const ErgebnisWache wache_;
};

class TfrmPistolenHandeingabe : public QDialog {
    Q_OBJECT
public:
    // schuss: the class's shot count, which decides the series offered.
    TfrmPistolenHandeingabe(int schuss, QWidget* parent = nullptr);

    // Fills the edits from the data module's DURCHGANG3 row.
    void FormShow();
    // The value of a half edit must be a number from 0 to 50; false (with
    // the message, the focus kept) when it is not.
    bool HalbExit(QLineEdit* edit);
    void Summen();
    // Writes the typed totals into the row and closes.
    void BitBtnOKClick();

    std::array<QLineEdit*, 13> EditHALB{}; // half A of series n at 2n-1, half B at 2n
    std::array<QLineEdit*, 7> EditSERIE{};
    QLineEdit* EditSUMME30;
    QLineEdit* EditSUMME40;
    QLineEdit* EditSUMME60;
    QLineEdit* EditIZ;
    std::array<QLineEdit*, 11> EditANZ{}; // 10er .. 1er at 10 .. 1
    QPushButton* BitBtnOK;
    QPushButton* BitBtnABBRUCH;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double halb(int i) const;
    int schuss_;
};
