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
#include "competitions/championship/ErgebnisDialog.h"

#include <array>

class TDBEdit;
class TfrmReportVorderladerSchussblatt;

class TfrmVorderladerAuswertung : public TErgebnisDialog {
    Q_OBJECT
public:
    explicit TfrmVorderladerAuswertung(QWidget* owner = nullptr);
    ~TfrmVorderladerAuswertung() override;

    void FormShow() override;
    void BitBtnDRUCKENClick();
    void SpeedButtonHANDClick();

    // The score sheet while "&Drucken" runs it (for the sheet's preview); nullptr otherwise.
    TfrmReportVorderladerSchussblatt* Schussblatt() const;

    // Ring cells of shots 1 to 10 (0 unused); each cell's "tag" is its shot.
    std::array<TDBEdit*, 11> DBEdit{};
    TDBEdit* DBEditABLAGE;
    TDBEdit* DBEditSUMME60;
    QWidget* PanelANZAHL;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Berechnen() override;
    void Loeschen() override;

private:
    void SummeEingabe();
    void DBEdit1Change(TDBEdit* cell);
};
