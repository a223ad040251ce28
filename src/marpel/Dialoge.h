#pragma once
// The quick evaluation program's small dialogs: the settings dialog, the
// machine-data grid over the shot buffer and the info box. Each is made,
// shown modally and freed by its Show function.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct SchussArray;

namespace marpel {

// Settings dialog "Konfiguration" over cfg_rec.
class TfrmKonfiguration : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKonfiguration(QWidget* parent = nullptr);

    QLineEdit* EditLOGO;
    QLabel* ImageLOGO;
    QLineEdit* EditVEREIN;
    QComboBox* ComboBoxWINKEL;
    QCheckBox* CheckBoxVORSCHAU;
    QComboBox* ComboBoxTYP;
    QComboBox* ComboBoxPORT;
    QComboBox* ComboBoxRUECKGABE;
    QPushButton* ButtonOK;
    QPushButton* ButtonABBRUCH;

    void FormShow();
    void ButtonOKClick();
    void ButtonABBRUCHClick();
    void LogoAnzeigen();
    void RueckgabeFreigeben();

    // The rotation list's index of a stored angle and back (-1: no selection keeps `old`).
    static int WinkelIndex(int winkel);
    static int WinkelVonIndex(int index, int old);

protected:
    void showEvent(QShowEvent* e) override;
};

// Machine-data grid "Maschinendaten": rings, x, y and Teilers of shots 1 to 60.
class TfrmMaschinenDaten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMaschinenDaten(SchussArray& buffer, QWidget* parent = nullptr);

    QTableWidget* StringGrid;
    QPushButton* ButtonUEBERNEHMEN;
    QPushButton* ButtonABBRUCH;
    bool confirmed = false;

    void FormShow();
    // Converts all 60 rows; writes the buffer only when every cell is a number.
    void ButtonUEBERNEHMENClick();

private:
    SchussArray& buffer_;
};

// Info box "Info".
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
};

void ShowKonfiguration(QWidget* owner);
void ShowAbout(QWidget* owner);
// True when the grid was confirmed with "OK".
bool ShowMaschinenDaten(QWidget* owner);

} // namespace marpel
