#pragma once
// The settings of the open league or three-position competition (kinds 6
// and 7): the shared settings frame with the scoring, team, final, shot
// picture, points, Teiler and handicap settings, the page "Runden" (dropped
// rounds and the average on the lists) and the page "Punkte", the points a
// rank earns, on the frame's own PUNKTE dataset. Kind 7 has neither rounds
// to drop nor points.
#include "competitions/championship/FrameBewerbKonfiguration.h"

#include <memory>

class QComboBox;
class TDBCheckBox;
class TDBGrid;
class TDBNavigator;
class TDBSpinEdit;
class TDataLink;

class TfrmFrameRundenKonfiguration : public TfrmFrameBewerbKonfiguration {
    Q_OBJECT
public:
    explicit TfrmFrameRundenKonfiguration(QWidget* parent = nullptr);
    ~TfrmFrameRundenKonfiguration() override;

    // Showing: the row into edit, the kind's pages, the points of
    // "Einzelwertung", the page "Allgemein", the scoring-type rule.
    void InitStatus(QStatusBar* StatusBar) override;
    // The points first (so that the data module reads them anew), then the row.
    void Exit() override;
    // "Allgemein" focuses the title, "Veranstalter" the organiser, "Runden" the dropped rounds.
    void PageControlChange() override;

    // "Anz. Serien" only for "Beste x Serien"; then the main window's final actions.
    void DBValueComboBoxWERTUNGSARTChange();
    // The page "Punkte" only while "Punktewertung" is ticked.
    void CheckPunkteWertung();
    // The points grid shows the open competition's rows of the chosen type.
    void ComboBoxTYPChange();
    // The type the combo stands for: "E" or "M".
    QString Typ() const;

    QWidget* TabSheetRUNDEN;
    QWidget* TabSheetPUNKTE;
    TDBValueComboBox* DBValueComboBoxWERTUNGSART;
    TDBValueComboBox* DBValueComboBoxANZAHL_BESTE_SERIEN;
    TDBSpinEdit* DBSpinEditMANN_ANZAHL_GEWERTET;
    TDBValueComboBox* DBValueComboBoxMANN_ANZAHL_WERTUNGSART;
    TDBValueComboBox* DBValueComboBoxFINALE2013;
    TDBCheckBox* DBCheckBoxSCHUSS_BILD;
    TDBCheckBox* DBCheckBoxPUNKTEWERTUNG;
    TDBEdit* DBEditFAKTOR_PISTOLE;
    TDBEdit* DBEditDISAG_EXPORT;
    TDBCheckBox* DBCheckBoxZUSCHLAG_EINZELWERTUNG;
    TDBCheckBox* DBCheckBoxZUSCHLAG_MANNSCHAFTSWERTUNG;
    TDBValueComboBox* DBValueComboBoxZUSCHLAG_ART; // never shown
    TDBSpinEdit* DBSpinEditSTREICHER;
    TDBSpinEdit* DBSpinEditSTREICHER_MANNSCHAFT;
    TDBCheckBox* DBCheckBoxSCHNITT_BEI_RUNDEN;
    TDBValueComboBox* DBValueComboBoxSCHNITT_RUNDEN;
    QComboBox* ComboBoxTYP;
    TDBNavigator* DBNavigatorPUNKTE;
    QWidget* PanelGRID;
    TDBGrid* DBGridPUNKTE;
    // The frame's own points table; open while the frame is shown.
    data::Dataset* TPunkte() const { return punkte_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Bound(data::Dataset& bewerb) override;

private:
    void punkteNewRecord(data::Dataset& p);
    std::unique_ptr<data::Dataset> punkte_;
    std::unique_ptr<TDataLink> row_;
    std::unique_ptr<TDataLink> punkteState_;
};
