#pragma once
// The shot display's settings dialog "Einstellungen": colours, the two times,
// the label size and the idle logo, saved to Software\Zelvo\SchussAnzeige.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QPushButton;

namespace displays {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QComboBox* ColorBox1;
    QComboBox* ColorBox2;
    QComboBox* ColorBox3;
    QSlider* TrackBar1;
    QSlider* TrackBar2;
    QLabel* Label1Zeit;
    QLabel* Label2Zeit;
    QComboBox* ComboBoxTextgroesse;
    QLineEdit* EditLogo;
    QPushButton* ButtonLogo;
    QCheckBox* CheckBoxAktiv;
    QPushButton* ButtonSpeichern;
    QPushButton* ButtonAbbrechen;

    // The logo file was chosen (the file dialog's result): ticks "Aktiv".
    void LogoGewaehlt(const QString& file);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Speichern();
    void ZeitenAnzeigen();
};

// The standard colours with their names, as the colour lists offer them (TColor values).
struct NamedColour {
    const char* name;
    quint32 value;
};
const QList<NamedColour>& standardColours();

} // namespace displays
