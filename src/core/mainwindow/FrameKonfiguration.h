#pragma once
// The settings view of the main window: Zelvo's own settings (ZelvoConfig)
// on three pages. Every show loads the controls from KONFIG; every page
// change and every leave writes them back in one fixed order, each through
// its setter (which writes nothing when the value is unchanged). Per-PC
// settings belong to this computer, all others are shared.
//
// A list ("Typ:", "Schnittstelle:", "Rückgabe nach:", the angle, the
// protocol) is written only while one of its items is selected, so a stored
// value outside the list (the classic reader's TYP 4) survives a visit.
// Passwords are never shown: their edits start empty, and empty means
// unchanged.
#include "core/widgets/FrameStandard.h"

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class TNumEdit;

class TfrmFrameKonfiguration : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameKonfiguration(QWidget* parent = nullptr);

    // The base's translation and status bar, then the page "Allgemein" and every control from its setting.
    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;
    void SaveKonfig();
    // "Rückgabe nach:" is enabled only while "Typ:" shows "RIKA-SAG1 V1.98".
    void CheckAbfrage();
    // "Zurücksetzen": the Meyton connection's defaults, written at once.
    void ButtonResetClick();
    // The preview shows the logo file when it exists (nothing for a picture Qt cannot read).
    void LoadLogo();

    QTabWidget* PageControlKONFIGURATION;
    QWidget* TabSheetALLGEMEIN;
    QWidget* TabSheetRINGLESEMASCHINEN;
    QWidget* TabSheetELEKTRONISCHEANLAGEN;

    QLineEdit* JvFilenameEditLOGO;
    QLabel* ImageLOGO;
    QLineEdit* EditVEREIN;
    QLineEdit* EditZEHNER;
    QComboBox* ComboBoxWINKEL;
    QSlider* TrackBarLG_FAKTOR;
    QCheckBox* CheckBoxLG_SKALIEREN;
    QSlider* TrackBarLP_FAKTOR;
    QCheckBox* CheckBoxLP_SKALIEREN;
    QCheckBox* CheckBoxENTERASTAB;
    QCheckBox* CheckBoxVORSCHAU;
    QCheckBox* CheckBoxJAHRGANG;
    QCheckBox* CheckBoxPROTOKOLL;
    QCheckBox* CheckBoxSQL_TRACE;
    QCheckBox* CheckBoxUEBERSETZEN;
    QCheckBox* CheckBoxTAMSORN;
    QCheckBox* CheckBoxUIT;
    QLineEdit* JvDirectoryEditDATEN_EXPORT_PFAD;
    QCheckBox* CheckBoxUSE_PASSWORD;
    QLineEdit* EditPASSWORD;
    QLineEdit* EditBESTAETIGUNG;

    QComboBox* ComboBoxTYP;
    QComboBox* ComboBoxPORT;
    QComboBox* ComboBoxRUECKGABE;
    QLabel* LabelRUECKGABE;

    QCheckBox* CheckBoxIS_MEYTON;
    QLineEdit* JvDirectoryEditMEYTON_STARTLISTEN_SDF;
    QLineEdit* JvDirectoryEditMEYTON_ERGEBNISSE_SDF;
    QLineEdit* EditMEYTON_SERVER;
    TNumEdit* NumEditMEYTON_PORT;
    QLineEdit* EditMEYTON_USER;
    QLineEdit* EditMEYTON_PASSWORD;
    QComboBox* ComboBoxMEYTON_PROTOKOLL;
    QPushButton* ButtonRESET;
    QCheckBox* CheckBoxIS_DISAG;
    QLineEdit* JvDirectoryEditDISAG_STARTLISTEN;
    QLineEdit* JvDirectoryEditDISAG_ERGEBNISSE;
    QGroupBox* GroupBoxSIUS;
    QCheckBox* CheckBoxIS_SIUS;

private:
    struct Setting {
        std::function<void()> load;
        std::function<void()> save;
    };
    void buildAllgemein();
    void buildRinglesemaschinen();
    void buildElektronischeAnlagen();
    void bindSettings();
    void loadMeytonConnection();

    // In the order they are saved.
    std::vector<Setting> settings_;
    bool loading_ = false;
};
