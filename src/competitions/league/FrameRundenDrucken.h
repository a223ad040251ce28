#pragma once
// The print page of league (kind 6) and three-position (kind 7)
// competitions: a round or "Alle Runden", one of eight lists, the choices
// of single lists (class, team class, honour target, sort), the
// per-workstation preview switch and the print button.
//
// The item's routine comes from one dispatch table (WaehleListe); the
// routines are kept in Routinen so that each list is one entry. The list
// runs with menus and button locked and a wait cursor, both restored
// afterwards, also when it fails; the error is then shown.
#include "competitions/league/RundenListen.h"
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
namespace data {
class Dataset;
}

class TfrmFrameRundenDrucken : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameRundenDrucken(QWidget* parent = nullptr);
    ~TfrmFrameRundenDrucken() override;

    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;

    void CheckItems();
    void RadioGroupListeClick();
    void CheckBoxVorschauClick();
    void ComboBoxBEWERBEChange();
    // False when the list failed (its error has been shown).
    bool BitBtnDRUCKENClick();
    // Item 7: the teams with their members of the listed round.
    void Mannschaftsliste(const league::RundenAuftrag& auftrag);

    int ItemIndex() const;
    void SetItemIndex(int index);

    data::Dataset* QUnterbewerb() const { return unterbewerb_.get(); }
    data::Dataset* QTurnierklassen() const { return turnierklassen_.get(); }
    data::Dataset* QTurnierklassen2() const { return turnierklassen2_.get(); }
    data::Dataset* QEhrenbewerb() const { return ehrenbewerb_.get(); }
    // The class id a class list works on, taken when a list starts.
    int klasse = 0;

    // The list routines by Routine; a test may put its own in.
    std::array<std::function<void(const league::RundenAuftrag&)>, league::kRoutinen> Routinen;
    // Locks the main window's menus and navigation (false) while a list prints.
    std::function<void(bool enabled)> EnableMenu;

    QComboBox* ComboBoxBEWERBE;
    QGroupBox* RadioGroupListe;
    std::array<QRadioButton*, 8> RadioItems{};
    TDBSearchComboBox* JvDBSearchComboBoxTURNIERKLASSEN;
    TDBSearchComboBox* JvDBSearchComboBoxTURNIERKLASSEN2;
    TDBSearchComboBox* JvDBSearchComboBoxEHRENBEWERB;
    QComboBox* ComboBoxTEILNEHMER_SORT;
    QCheckBox* CheckBoxVorschau;
    QPushButton* BitBtnDRUCKEN;
    QProgressBar* ProgressBar;

private:
    int bewerbId() const;
    int art() const;
    void closeChoices();

    QButtonGroup* liste_;
    std::unique_ptr<data::Dataset> unterbewerb_;
    std::unique_ptr<data::Dataset> turnierklassen_;
    std::unique_ptr<data::Dataset> turnierklassen2_;
    std::unique_ptr<data::Dataset> ehrenbewerb_;
};
