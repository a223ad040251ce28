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
// is pending. A machine read reaches the shot log once, when the first save
// or print after it stores the row, from the read-out buffer (a ring retyped
// before saving reaches the row, not the log); a read-out whose change is
// dropped (another station stored its version first) or cancelled never does.
#include "competitions/championship/ErgebnisDialog.h"

#include <array>

class QCheckBox;
class TDBEdit;
class TfrmReportMeisterSchussblatt;

// Launcher names of the tool bar's dialogs (RunDialog).
inline constexpr const char* kSerienHandeingabeDialog = "Serien_Handeingabe";
inline constexpr const char* kSchussEinfuegenDialog = "Schuss_Einfuegen";
inline constexpr const char* kKombinierenDialog = "Kombinieren";

class TfrmMeisterAuswerten : public TErgebnisDialog {
    Q_OBJECT
public:
    explicit TfrmMeisterAuswerten(QWidget* owner = nullptr);
    ~TfrmMeisterAuswerten() override;

    void FormShow() override;
    void BitBtnEINLESENClick();
    virtual void BitBtnDRUCKENClick();
    void SpeedButtonHANDClick();
    void SpeedButton1Click();
    void SpeedButtonEhrenClick();
    virtual void SpeedButtonKOMBINIERENClick();
    void SpeedButtonAN_PROJEKTORClick();
    void CheckBoxSENDENClick();

    // The score sheet while "&Drucken" runs it (for the sheet's preview); nullptr otherwise.
    TfrmReportMeisterSchussblatt* Schussblatt() const;

    QToolButton* SpeedButton1;
    QToolButton* SpeedButtonEhren;
    QToolButton* SpeedButtonKOMBINIEREN;
    QToolButton* SpeedButtonAN_PROJEKTOR;
    QCheckBox* CheckBoxSENDEN;
    QWidget* Panel40;
    QWidget* Panel60;
    QWidget* PanelSUMME;
    // Ring cells by shot number (1 to 60; 0 unused).
    std::array<TDBEdit*, 61> RingCells{};
    QPushButton* BitBtnEINLESEN;
    QLabel* LabelRUNDE_TITEL;  // "Runde:", shown by a dialog of a round only
    QLabel* LabelRUNDE;

protected:
    // A dialog on a league round's result (DURCHGANG2); the round is set
    // into Tabelle before the dialog shows.
    TfrmMeisterAuswerten(QWidget* owner, bool runde);
    // The round's name for the shot log and the display; none here.
    virtual QString RundenName() const { return {}; }
    data::Dataset& durchgang() const { return Tabelle.dataset(); }
    // The SCHUSS_LOG row of a machine read-out (while VonMaschine is set),
    // written with the row's post; VonMaschine is cleared once that commits.
    void WriteSchussLog();
    double Schnitt();
    void Berechnen() override;
    void Loeschen() override;
    // A machine read reaches the shot log in the transaction of the post
    // that stores it and goes with a change that is dropped.
    void MitAenderungSpeichern() override;
    void AenderungGespeichert() override;
    void AenderungVerworfen() override;
    // "&Einlesen" is locked too while a sheet runs.
    void setButtonsEnabled(bool on) override;
    // The score sheet's texts, shot picture and visibilities from the data
    // module's current rows, while SchussblattDrucken runs it.
    void SchussblattFuellen(TfrmReportMeisterSchussblatt& sheet);
    // The targets and the team the sheet prints: the participant's.
    virtual QString SchussblattScheiben() const;
    virtual QString SchussblattTeam() const;

private:
    void Einbuchen();
    void LeseVonMaschine();
};

extern TfrmMeisterAuswerten* frmMeisterAuswerten;
