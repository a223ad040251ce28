#pragma once
// The print page of a festival shoot: the sub-competition, one of eleven
// lists and the choices that list needs (class, honour target, date range,
// sort), the per-workstation preview switch and the print button. Only the
// choices of the chosen list are enabled. A list runs with the menus and the
// button locked and a wait cursor; after a list the sub-competition chosen
// before is current again, after a failure (which is shown) it is left as
// the list left it.
#include "core/widgets/FrameStandard.h"

#include <QDate>

#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDBSearchComboBox;

class TfrmFrameFestDrucken : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameFestDrucken(QWidget* parent = nullptr);
    ~TfrmFrameFestDrucken() override;

    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;

    void RefreshKlassen();
    void RadioGroupListeClick();
    void CheckBoxVorschauClick();
    void Drucken();

    // The chosen list (0 .. 10); choosing from code runs RadioGroupListeClick.
    int ItemIndex() const;
    void SetItemIndex(int index);

    data::Dataset* QKlassenwahl() const { return klassen_.get(); }
    data::Dataset* QEhrenbewerb() const { return ehren_.get(); }

    // What the print button runs for each list; the real lists unless a test
    // puts its own in.
    struct Listen {
        std::function<void(int art)> gesamt;     // 1 overall, 2 the chosen class
        std::function<void(int typ)> mannschaft; // 1 .. 3
        std::function<void(int ehrenbewerbId)> ehrenscheiben;
        std::function<void(const QDate&von, const QDate&bis)> abzeichen, munition, serien;
        std::function<void(int sort)> teilnehmer; // 0 shooter number, 1 name, 3 club
        std::function<void()> preise;
    } Liste;

    // Locks the main window's menus (false) while a list prints; the main
    // window's EnableMenu unless a test puts its own in.
    std::function<void(bool enabled)> EnableMenu;

    QLabel* LabelBewerb;
    TDBSearchComboBox* JvDBSearchComboBoxUNTERBEWERB;
    QGroupBox* RadioGroupListe;
    std::array<QRadioButton*, 11> RadioItems{};
    QCheckBox* CheckBoxKLASSEN;
    TDBSearchComboBox* JvDBSearchComboBoxKLASSEN;
    TDBSearchComboBox* JvDBSearchComboBoxEHRENBEWERB;
    QDateEdit* JvDateEditVON;
    QDateEdit* JvDateEditBIS;
    QComboBox* ComboBoxTEILNEHMER_SORT;
    QPushButton* ButtonDRUCKEN;
    QCheckBox* CheckBoxVorschau;
    QProgressBar* ProgressBar;

private:
    int bewerbId() const;
    void closeChoices();

    QButtonGroup* liste_;
    std::unique_ptr<data::Dataset> klassen_;
    std::unique_ptr<data::Dataset> ehren_;
};
