#pragma once
// The print page of the championship kinds (1 and 3): eight lists in the
// radio group "Liste", the choices of single lists (class, team class,
// honour target, sort), the per-workstation preview switch and the print
// button, which hands the chosen list to championship::MeisterDrucken.
//
// Only the choices that belong to the chosen list are enabled. The list
// "Finalauswertung" can be chosen only for competitions scored over all
// series (WERTUNGSART "A"); outside kind 1 printing it says that the list is
// not possible. Showing the page chooses "Gesamtauswertung" again; the
// chosen classes, honour target and sort stay as they were.
#include "core/widgets/FrameStandard.h"

#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDBSearchComboBox;

class TfrmFrameMeisterDrucken : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameMeisterDrucken(QWidget* parent = nullptr);
    ~TfrmFrameMeisterDrucken() override;

    // Opens the choices for the open competition; the frame is neither
    // translated here nor given the status bar.
    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;

    void CheckItems();
    void RadioGroupListeClick();
    void CheckBoxVorschauClick();
    void BitBtnDRUCKENClick();

    // The chosen list (0 .. 7). Choosing from code runs RadioGroupListeClick
    // only when the choice changes.
    int ItemIndex() const;
    void SetItemIndex(int index);

    data::Dataset* QTurnierklassen() const { return turnierklassen_.get(); }
    data::Dataset* QTurnierklassen2() const { return turnierklassen2_.get(); }
    data::Dataset* QEhrenbewerb() const { return ehrenbewerb_.get(); }

    // Locks the main window's menus and navigation (false) while a list
    // prints; the main window's EnableMenu unless a test puts its own in.
    std::function<void(bool enabled)> EnableMenu;

    QGroupBox* RadioGroupListe;
    std::array<QRadioButton*, 8> RadioItems{};
    QCheckBox* CheckBoxKLASSEN;
    TDBSearchComboBox* JvDBSearchComboBoxTURNIERKLASSEN;
    TDBSearchComboBox* JvDBSearchComboBoxTURNIERKLASSEN2;
    TDBSearchComboBox* JvDBSearchComboBoxEHRENBEWERB;
    QComboBox* ComboBoxTEILNEHMER_SORT;
    QCheckBox* CheckBoxVorschau;
    QPushButton* BitBtnDRUCKEN;
    QProgressBar* ProgressBar;

private:
    int bewerbId() const;
    void closeChoices();

    QButtonGroup* liste_;
    std::unique_ptr<data::Dataset> turnierklassen_;
    std::unique_ptr<data::Dataset> turnierklassen2_;
    std::unique_ptr<data::Dataset> ehrenbewerb_;
    // The choices' ids when the page was left, chosen again when it is shown
    // for the same competition.
    int bewerb_ = -1, klasse_ = -1, klasse2_ = -1, ehren_ = -1;
};
