#pragma once
// What the settings frames of every competition kind share: the data
// module's BEWERB row, in edit from showing until the frame is left (leaving
// posts it; an error is shown and the changes cancelled), the title, the
// dates, the team division, the organiser and the logo picker with its
// preview. Each kind lays out its page "Allgemein" from these controls and
// adds its own.
#include "core/widgets/FrameStandard.h"

#include <QList>
#include <functional>

class QFormLayout;
class QGroupBox;
class QLabel;
class QTabWidget;
class QToolButton;
class TDataBound;
class TDBDateEdit;
class TDBEdit;
class TDBValueComboBox;
namespace data {
class Dataset;
}

class TfrmFrameBewerbKonfiguration : public TfrmFrameStandard {
    Q_OBJECT
public:
    // Showing: the row into edit, the logo, the page "Allgemein".
    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;

    // The chosen file becomes LOGO and is shown; a cancelled choice changes nothing.
    void ButtonLOGOClick();
    void LoadLogo();
    // "Allgemein" focuses the team division, "Veranstalter" the organiser; a
    // kind with pages or a focus of its own overrides it.
    virtual void PageControlChange();

    QTabWidget* PageControl;
    QWidget* TabSheetALLGEMEIN;
    QWidget* TabSheetVERANSTALTER;
    TDBEdit* DBEditBEZEICHNUNG;
    TDBDateEdit* DBDateEditDATUM_VON;
    TDBDateEdit* DBDateEditDATUM_BIS;
    QGroupBox* GroupBoxMANNSCHAFT;  // "Mannschaft", empty: each kind fills it
    TDBValueComboBox* DBValueComboBoxMANN_EINTEILUNG;
    TDBEdit* DBEditVERANSTALTER;
    TDBEdit* DBEditLOGO;
    QLabel* ImageLOGO;
    QToolButton* ButtonLOGO;

    // The picture file dialog; replaceable for tests. Returns the chosen file or an empty text.
    std::function<QString(QWidget* parent, const QString& current, const QString& filter)> ChooseFile;

protected:
    explicit TfrmFrameBewerbKonfiguration(QWidget* parent);
    // The page "Allgemein" with "Titel:", "Beginn:" and "Ende:" in place.
    QFormLayout* Allgemein() const { return general_; }
    QFormLayout* Mannschaft() const { return team_; }
    // Further controls bound to the row with the shared ones.
    void AddBound(std::initializer_list<TDataBound*> controls);
    // Runs once the controls are bound (the data module exists only later than the frame).
    virtual void Bound(data::Dataset&) {}
    bool IsBound() const { return bound_; }

private:
    void bind();
    QFormLayout* general_;
    QFormLayout* team_;
    QList<TDataBound*> controls_;
    bool bound_ = false;
};
