#pragma once
// The print page of a pistol competition: the event, one round or "Alle
// Runden", one of seven lists and, for some of them, a class, an honour
// target or a sort. The lists run with the menus and the button locked and a
// wait cursor; all of it comes back also when a list fails, whose error is
// then shown. What each list item runs is one table (Routinen), which tests
// can replace.
#include "core/widgets/FrameStandard.h"

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDataLink;
class TDBSearchComboBox;
namespace pistol {
struct MannschaftAuftrag;
}

class TfrmFramePistolenDrucken : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFramePistolenDrucken(QWidget* parent = nullptr);
    ~TfrmFramePistolenDrucken() override;

    // Not the base's: no translation, no status bar.
    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;
    void RefreshKlassen();
    void RadioGroupListeClick();
    void CheckItems();
    void CheckBoxVorschauClick();
    void BitBtnDRUCKENClick();
    void Drucken();
    // The round list of the chosen round by the event's discipline; nothing for an unknown one.
    void PistolenAuswertung(int art);
    void PistolenGesamt(int art);

    int ItemIndex() const;
    void SetItemIndex(int index);

    struct Routinen {
        std::function<void(int art)> Runde;     // a round chosen: round list
        std::function<void(int art)> Gesamt;    // "Alle Runden": overall list
        std::function<void()> MannschaftRunde;  // team list of the round
        std::function<void()> MannschaftGesamt; // team list over the rounds
        std::function<void()> Mannschaftsliste; // team roster of the round
        std::function<void(int ehrenbewerbId)> Ehrenscheiben;
        std::function<void()> Schleckerwertung; // nothing
        std::function<void(int sort)> Teilnehmerliste;
    } Listen;
    // Locks or frees the main window's menus while a list runs.
    std::function<void(bool enabled)> EnableMenu;

    TDBSearchComboBox* ComboBoxPISTOLENBEWERB;
    QComboBox* ComboBoxBEWERBE;
    QGroupBox* RadioGroupListe;
    QRadioButton* RadioItems[7] = {};
    TDBSearchComboBox* ComboBoxKLASSE;
    TDBSearchComboBox* ComboBoxEHRENBEWERB;
    QComboBox* ComboBoxTEILNEHMER_SORT;
    QCheckBox* CheckBoxVorschau;
    QProgressBar* ProgressBar;
    QPushButton* BitBtnDRUCKEN;
    std::unique_ptr<data::Dataset> QPistolenbewerb;
    std::unique_ptr<data::Dataset> QPistolenklassen;
    std::unique_ptr<data::Dataset> QUnterbewerb;
    std::unique_ptr<data::Dataset> QEhrenbewerb;
    int klasse = 0;

private:
    int bewerbId() const;
    pistol::MannschaftAuftrag mannschaftAuftrag() const;
    void schliessen();
    QButtonGroup* liste_;
    std::unique_ptr<TDataLink> event_;
};
