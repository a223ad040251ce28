/*
 * Edits the replay's stored settings in a dialog. Each show fills the controls with default
 * colours and then with whatever valid values the settings key holds, so a missing key or value
 * leaves a usable choice. Moving a slider only refreshes the time texts; nothing is stored until
 * the save button collects the controls, writes them and closes the dialog as accepted. The
 * sliders work in steps, which are converted to seconds for display and, for the series pause,
 * also for storage.
 */
#include "displays/TForm2.h"

#include "displays/Canvas.h"
#include "displays/Datagrams.h"
#include "displays/SchussAnzeige.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace displays {

// Values carry red in the lowest byte and blue in the highest, the reverse of the usual RGB
// notation: 0x0000FF is red and 0xFF0000 is blue. The list is built once and lives until the
// program ends, so the returned reference stays valid.
const QList<NamedColour>& standardColours() {
    static const QList<NamedColour> colours = {
        {"Schwarz", 0x000000},  {"Kastanienbraun", 0x000080}, {"Grün", 0x008000},
        {"Olivgrün", 0x008080}, {"Marineblau", 0x800000},     {"Violett", 0x800080},
        {"Petrol", 0x808000},   {"Grau", 0x808080},           {"Silber", 0xC0C0C0},
        {"Rot", 0x0000FF},      {"Hellgrün", 0x00FF00},       {"Gelb", 0x00FFFF},
        {"Blau", 0xFF0000},     {"Fuchsia", 0xFF00FF},        {"Aqua", 0xFFFF00},
        {"Weiß", 0xFFFFFF},
    };
    return colours;
}

namespace {

// Each entry carries its colour value as item data; selecting and saving go by that value, never
// by the displayed name.
QComboBox* colourBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const NamedColour& c : standardColours()) {
        QPixmap swatch(16, 16);
        swatch.fill(fromTColor(c.value));
        box->addItem(QIcon(swatch), QString::fromUtf8(c.name), c.value);
    }
    return box;
}

// Selects the entry with this value, for example 8421504 (0x808080) finds "Grau". A value outside
// the standard list gets an entry of its own, which stays in the box, so selecting the same value
// again finds it instead of adding a duplicate.
void selectColour(QComboBox* box, quint32 value) {
    int index = box->findData(value);
    if (index < 0) {
        QPixmap swatch(16, 16);
        swatch.fill(fromTColor(value));
        box->addItem(QIcon(swatch), QStringLiteral("Benutzerdefiniert"), value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

QSlider* trackBar(QWidget* parent) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(1, 10);
    bar->setValue(5);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Einstellungen"));
    ColorBox1 = colourBox(this);
    ColorBox2 = colourBox(this);
    ColorBox3 = colourBox(this);
    TrackBar1 = trackBar(this);
    TrackBar2 = trackBar(this);
    Label1Zeit = new QLabel(this);
    Label2Zeit = new QLabel(this);
    ComboBoxTextgroesse = new QComboBox(this);
    // Sizes outside the list can be typed in, so the text may be something other than a number; it
    // is passed on as text when saving.
    ComboBoxTextgroesse->setEditable(true);
    ComboBoxTextgroesse->addItems({"8", "10", "12", "14", "16", "18", "20", "22", "26", "30", "36"});
    ComboBoxTextgroesse->setCurrentText(QStringLiteral("14"));
    EditLogo = new QLineEdit(this);
    ButtonLogo = new QPushButton(QStringLiteral("..."), this);
    CheckBoxAktiv = new QCheckBox(QStringLiteral("Aktiv"), this);
    ButtonSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    ButtonAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Aktueller Schuss"), ColorBox1);
    form->addRow(QStringLiteral("Vorhergende Schüsse"), ColorBox2);
    form->addRow(QStringLiteral("Kreuz"), ColorBox3);
    auto* shot = new QHBoxLayout;
    shot->addWidget(TrackBar1);
    shot->addWidget(Label1Zeit);
    form->addRow(QStringLiteral("Einzelner Schuss"), shot);
    auto* pause = new QHBoxLayout;
    pause->addWidget(TrackBar2);
    pause->addWidget(Label2Zeit);
    form->addRow(QStringLiteral("Wartezeit der Serie"), pause);
    form->addRow(QStringLiteral("Textgröße"), ComboBoxTextgroesse);
    auto* logo = new QHBoxLayout;
    logo->addWidget(EditLogo);
    logo->addWidget(ButtonLogo);
    logo->addWidget(CheckBoxAktiv);
    form->addRow(QStringLiteral("Logo"), logo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonSpeichern);
    buttons->addWidget(ButtonAbbrechen);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);

    connect(TrackBar1, &QSlider::valueChanged, this, &TForm2::ZeitenAnzeigen);
    connect(TrackBar2, &QSlider::valueChanged, this, &TForm2::ZeitenAnzeigen);
    connect(ButtonLogo, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Bild auswählen"),
                                                          EditLogo->text(), QStringLiteral("*.jpg (*.jpg)"));
        // A cancelled file dialog returns an empty name, which leaves the former logo and its tick
        // as they were.
        if (!file.isEmpty()) LogoGewaehlt(file);
    });
    connect(ButtonSpeichern, &QPushButton::clicked, this, &TForm2::Speichern);
    connect(ButtonAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // The sliders got their start value before the signals were connected, so the time texts need
    // this first call.
    ZeitenAnzeigen();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Colours go back to the defaults before the key is read, so unsaved choices from an earlier show
// don't linger where the key has no valid value.
void TForm2::FormShow() {
    SchussEinstellungen defaults;
    selectColour(ColorBox1, defaults.farbe1);
    selectColour(ColorBox2, defaults.farbe2);
    selectColour(ColorBox3, defaults.farbe3);
    if (userKeyExists(kSchussAnzeigeKey)) {
        auto key = platform::openUserKey(kSchussAnzeigeKey);
        QComboBox* boxes[3] = {ColorBox1, ColorBox2, ColorBox3};
        const char* names[3] = {"Farbe1", "Farbe2", "Farbe3"};
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            // A missing or non-numeric value leaves ok false and the default selected. The 64-bit
            // type lets the range check reject oversized numbers before the cast to 32 bits could
            // wrap them.
            const qint64 v = key->value(names[i]).toLongLong(&ok);
            if (ok && v >= 0 && v <= 0xFFFFFF) selectColour(boxes[i], static_cast<quint32>(v));
        }
        if (key->contains("Geschwindigkeit1")) TrackBar1->setValue(key->value("Geschwindigkeit1").toInt());
        // The pause is stored in seconds, while the slider counts steps of three. Stored 12 gives
        // step 4; stored 5 gives 1.67, rounds to step 2 and so shows 6 seconds. The slider clamps
        // results outside 1 to 10.
        if (key->contains("Geschwindigkeit2"))
            TrackBar2->setValue(static_cast<int>(std::lround(key->value("Geschwindigkeit2").toInt() / 3.0)));
        if (key->contains("Textgroesse"))
            ComboBoxTextgroesse->setCurrentText(key->value("Textgroesse").toString());
        if (key->contains("Logo")) EditLogo->setText(key->value("Logo").toString());
        if (key->contains("LogoAktiv")) CheckBoxAktiv->setChecked(key->value("LogoAktiv").toInt() != 0);
    }
    // The sliders signal only a changed value, so the texts are also refreshed here.
    ZeitenAnzeigen();
}

void TForm2::ZeitenAnzeigen() {
    // One step is 0.4 seconds, so step 5 shows 2.0 in the locale's number format.
    Label1Zeit->setText(QLocale().toString(TrackBar1->value() * 0.4, 'f', 1) + QStringLiteral(" Sekunden"));
    Label2Zeit->setText(QString::number(TrackBar2->value() * 3) + QStringLiteral(" Sekunden"));
}

void TForm2::LogoGewaehlt(const QString& file) {
    EditLogo->setText(file);
    CheckBoxAktiv->setChecked(true);
}

void TForm2::Speichern() {
    SchussEinstellungen s;
    s.farbe1 = ColorBox1->currentData().toUInt();
    s.farbe2 = ColorBox2->currentData().toUInt();
    s.farbe3 = ColorBox3->currentData().toUInt();
    s.logo = EditLogo->text();
    s.logoAktiv = CheckBoxAktiv->isChecked();
    // The two times are passed in different units: the first as the bare slider step, the second
    // in seconds, so step 4 is written as 12. FormShow reverses just that second conversion.
    WriteEinstellungen(s, TrackBar1->value(), TrackBar2->value() * 3, ComboBoxTextgroesse->currentText());
    accept();
}

} // namespace displays
