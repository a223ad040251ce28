#pragma once
// The participant list that the result frames of the championship and the
// muzzle-loader kinds share: the group "Auswerten" with the shooter number,
// the target number, a name search box, the button "Serien auswerten" and a
// read-only grid of the competition's participants.
//
// The list and the shooter-number edit follow each other: a row chosen in
// the list (click, keys, name box) writes its number into the edit; leaving
// the edit moves the list to the row with the typed number, or to its last
// row when nobody has it. While the frame moves the list itself (`suche`)
// the edit keeps what was typed. The list never touches the target-number
// edit; only a competition without participants shows both edits empty.
//
// "Serien auswerten" (also Enter anywhere in the group and a double click on
// the grid) makes the participant of the typed numbers the data module's
// current TEILNEHMER (TeilnehmerFinden.h) and then opens the kind's result
// dialog, which a derived frame supplies. A kind with honour targets adds
// "Ehrenscheiben auswerten" and "Elektronische Anlagen" (EhrenUndAnlagen).
#include "core/widgets/FrameStandard.h"

#include <memory>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class TDBGrid;
class TDBSearchComboBox;
class TDataLink;
class TNumEdit;

class TfrmFrameAuswertenBasis : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameAuswertenBasis(QWidget* parent = nullptr);
    ~TfrmFrameAuswertenBasis() override;

    // Opens the list for the open competition and refreshes the data
    // module's participant, result and class tables. The frame is neither
    // translated here nor given the status bar.
    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;

    void BitBtnAUSWERTENClick();
    void DBGridTEILNEHMERDblClick();
    void dsTeilnehmerDataChange();
    void EditSCHUETZEN_NRExit();
    // "Ehrenscheiben auswerten": for the participant of the typed shooter
    // number; the focus goes back to the shooter number either way.
    void BitBtnEHRENSCHEIBENClick();
    void BitBtnELEKTRONISCHEClick();

    // The participant list (TEILNEHMER_V1 of the competition by name); open between InitStatus and Exit.
    data::Dataset* QTeilnehmer() const { return teilnehmer_.get(); }
    // Opens the list again (a kind whose list follows selections of its own
    // calls it when they change).
    void ListeNeuLaden();

    QGroupBox* GroupBoxAUSWERTEN;
    TNumEdit* EditSCHUETZEN_NR;
    TNumEdit* EditSCHEIBEN_NUMMER;
    TDBSearchComboBox* JvDBSearchComboBoxZUNAME;
    QPushButton* BitBtnAUSWERTEN;
    // Only where the kind adds them (EhrenUndAnlagen); nullptr otherwise.
    QPushButton* BitBtnEHRENSCHEIBEN = nullptr;
    QPushButton* BitBtnELEKTRONISCHE = nullptr;
    TDBGrid* DBGridTEILNEHMER;
    // Set while the frame moves the list itself.
    bool suche = false;

protected:
    // The result dialog for the data module's current TEILNEHMER.
    virtual void ErgebnisDialog() = 0;
    // The list: by default the competition's participants by name. A kind's
    // own list gives the same columns.
    virtual std::unique_ptr<data::Dataset> ListeOeffnen();
    // The data module's tables refreshed when the frame is shown.
    virtual QList<data::Dataset*> ErgebnisTabellen();
    // Makes the participant of the typed numbers current; false (after the
    // warnings) when there is none.
    virtual bool Suchen();
    // Adds "Ehrenscheiben auswerten" and "Elektronische Anlagen" after "Serien auswerten".
    void EhrenUndAnlagen();
    // The buttons' row of the group, for a kind's own buttons after "Serien auswerten".
    QHBoxLayout* Buttons;
    // The row of the numbers and the name.
    QHBoxLayout* Zeile;
    // The row above it, for a kind's own choosers (event, round): beside the
    // numbers and the name they would not fit at the main window's smallest
    // width. Empty, it takes no room.
    QHBoxLayout* Auswahl;
    int bewerbId() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<data::Dataset> teilnehmer_;
    std::unique_ptr<TDataLink> link_;
};
