/*
 * Asks for one of three member groups and passes its status letter to MitgliederListe when the
 * user prints; cancelling closes the dialog without calling it.
 */
#include "core/masterdata/MitgliederDrucken.h"

#include "core/printing/printhelper.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmMitgliederDrucken::TfrmMitgliederDrucken(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMitgliederDrucken"));
    setWindowTitle(QStringLiteral("Mitglieder drucken"));
    auto* group = new QGroupBox(this);
    auto* choices = new QVBoxLayout(group);
    // The three buttons share the group box as parent, which makes them mutually exclusive in Qt.
    RadioAktiv = new QRadioButton(QStringLiteral("Mitglieder aktiv"), group);
    RadioPassiv = new QRadioButton(QStringLiteral("Mitglieder passiv"), group);
    RadioFremd = new QRadioButton(QStringLiteral("Mitglieder fremd"), group);
    for (QRadioButton* b : {RadioAktiv, RadioPassiv, RadioFremd}) choices->addWidget(b);
    ButtonDrucken = new QPushButton(QStringLiteral("Drucken"), this);
    ButtonAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonDrucken);
    buttons->addWidget(ButtonAbbruch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(ButtonDrucken, &QPushButton::clicked, this, &TfrmMitgliederDrucken::ButtonDruckenClick);
    connect(ButtonAbbruch, &QPushButton::clicked, this, &QDialog::reject);
    RadioAktiv->setChecked(true);
}

// Each showing starts again with the active members, whatever was chosen the last time the same
// dialog object was used.
void TfrmMitgliederDrucken::showEvent(QShowEvent* e) {
    RadioAktiv->setChecked(true);
    QDialog::showEvent(e);
}

// 'A' is the fallback rather than a test of RadioAktiv, so a letter is returned in every case.
QChar TfrmMitgliederDrucken::Status() const {
    if (RadioPassiv->isChecked()) return QLatin1Char('P');
    if (RadioFremd->isChecked()) return QLatin1Char('F');
    return QLatin1Char('A');
}

void TfrmMitgliederDrucken::ButtonDruckenClick() {
    // The list is started first; the dialog closes once the call has returned.
    MitgliederListe(Status());
    accept();
}
