#pragma once
// The participants of the open festival: the data module's TEILNEHMER rows,
// edited on "Bearbeiten" and listed on "Übersicht", and per participant his
// entries in sub-competitions ("Bewerbe"), his badges, the series and the
// ammunition he bought. The dialogs of FestTeilnehmerDialoge.h write them.
#include "core/widgets/FrameStandardEdit.h"

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class TDBEdit;
class TDBLookupComboBox;
namespace data {
class Dataset;
}

class TfrmFrameFestTeilnehmer : public TfrmFrameStandardEdit {
    Q_OBJECT
public:
    explicit TfrmFrameFestTeilnehmer(QWidget* parent = nullptr);
    ~TfrmFrameFestTeilnehmer() override;

    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;

    // The list pages' buttons follow the current participant; the shown page's list is read again.
    void CheckButtons();
    void PageControlSTAMMDATENChange() override;
    void DBNavigatorBeforeAction(TNavigateBtn Button);
    void DBNavigatorClick(TNavigateBtn Button) override;

    void ToolButtonSUCHENClick();
    void ToolButtonTEILNEHMERLISTEClick();
    void ToolButtonSCHUETZE_WAEHLENClick();
    void ToolButtonSCHUETZE_BEARBEITENClick();

    void BewerbZuordnen();
    void BewerbEntfernen();
    void KlasseWechseln();
    void AbzeichenZuteilen();
    void AbzeichenLoeschen();
    void SerienKaufen();
    void SerienLoeschen();
    void MunitionKaufen();
    void MunitionLoeschen();
    // The entry list of the current participant, read again.
    void RefreshBewerbe();

    QToolButton* ToolButtonSUCHEN;
    QToolButton* ToolButtonTEILNEHMERLISTE;
    QToolButton* ToolButtonSCHUETZE_WAEHLEN;
    QToolButton* ToolButtonSCHUETZE_BEARBEITEN;
    TDBEdit* DBEditSCHUETZEN_NR;
    TDBLookupComboBox* DBLookupComboVEREIN;
    QWidget* TabSheetBEWERBE;
    QWidget* TabSheetABZEICHEN;
    QWidget* TabSheetSERIEN;
    QWidget* TabSheetMUNITION;
    TDBGrid* DBGridBEWERBE;
    TDBGrid* DBGridABZEICHEN;
    TDBGrid* DBGridSERIEN;
    TDBGrid* DBGridMUNITION;
    QPushButton* ButtonBEWERB_PLUS;
    QPushButton* ButtonBEWERB_MINUS;
    QPushButton* ButtonKLASSE;
    QPushButton* ButtonABZEICHEN_PLUS;
    QPushButton* ButtonABZEICHEN_MINUS;
    QPushButton* ButtonSERIEN_PLUS;
    QPushButton* ButtonSERIEN_MINUS;
    QPushButton* ButtonMUNITION_PLUS;
    QPushButton* ButtonMUNITION_MINUS;
    QList<QLabel*> LabelNAME;
    std::unique_ptr<data::Dataset> QBewerbe;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind();
    void setButtons();
    void refreshPage();
    bool teilnehmer() const;
    int bewerbId() const;
    int teilnehmerId() const;
    // A pending participant edit posted first; false when that failed.
    bool postTeilnehmer();
    void filterTo(data::Dataset& table);
    bool bound_ = false;
};
