#pragma once
// The print frame of a muzzle-loader competition: the list to print
// (overall, one class, teams, the teams of one class, participants), the
// class of the class lists from the competition's classes, the sort of the
// participant list and "Vorschau" (stored per PC at once). While a list is
// computed the progress bar shows, menus and the print button are locked and
// the cursor waits; all of it comes back also when the list fails.
#include "core/widgets/FrameStandard.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDBSearchComboBox;

class TfrmFrameVorderladerDrucken : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameVorderladerDrucken(QWidget* parent = nullptr);
    ~TfrmFrameVorderladerDrucken() override;

    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;
    void CheckBoxVorschauClick();
    void RadioGroupListeClick();
    void BitBtnDRUCKENClick();
    // kind 1: every class, 2: the class chosen in the class box of its list.
    void Gesamtauswertung(int art);
    void Mannschaftsauswertung(int art);

    // The radio group "Liste" (items 0 to 4).
    int ItemIndex() const;
    void SetItemIndex(int index);

    QGroupBox* RadioGroupListe;
    QRadioButton* RadioItems[5] = {};
    TDBSearchComboBox* JvDBSearchComboBoxTEILAUSWERTUNG;
    TDBSearchComboBox* JvDBSearchComboBoxMANNSCHAFT;
    QComboBox* ComboBoxTEILNEHMER_SORT;
    QCheckBox* CheckBoxVorschau;
    QPushButton* BitBtnDRUCKEN;
    QProgressBar* ProgressBar;
    // The competition's classes by DISZIPLIN; its current row is the class of lists 1 and 3.
    std::unique_ptr<data::Dataset> QTurnierklassen;
    // The class of the last individual list (-1 none).
    int klasse = -1;

private:
    int currentClass() const;
    void closeClasses();
    QButtonGroup* liste_;
};
