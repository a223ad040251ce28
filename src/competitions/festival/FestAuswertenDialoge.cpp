/*
 * Builds two modal input dialogs in code: the constructors lay out the fields and wire the left
 * button to accept and the right one to reject. ShowModalParam runs the dialog and turns the texts
 * into numbers only after accept. The line edits hold the only state, and text that does not parse
 * as a number is read as 0.
 */
#include "competitions/festival/FestAuswertenDialoge.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLineEdit* edit(const QString& pattern, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    // The pattern has to match the whole text. The edit is the validator's parent, so both are
    // destroyed together.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}

// Tries the user's locale first, then a decimal point: with German settings "9,5" is read at once,
// while text the locale refuses gets the second attempt. Empty text fails both and gives 0.
double number(const QLineEdit* e) {
    const QString t = e->text().trimmed();
    bool ok = false;
    double v = QLocale().toDouble(t, &ok);
    if (!ok) v = QLocale::c().toDouble(t, &ok);
    return ok ? v : 0;
}

QHBoxLayout* buttons(QPushButton* a, QPushButton* b) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(a);
    row->addWidget(b);
    return row;
}

} // namespace

TfrmFestSch_einfuegen::TfrmFestSch_einfuegen(QWidget* owner) : QDialog(owner) {
    setObjectName("frmFestSch_einfuegen");
    setWindowTitle("Schuß einfügen");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EditSCHUSS = edit(QStringLiteral("\\d{0,3}"), this);
    // Each of the five patterns also matches empty text, and the decimal sign may be a comma or a
    // point because number() tries both.
    EditRING = edit(QStringLiteral("\\d{0,2}([.,]\\d)?"), this);
    EditTEILER = edit(QStringLiteral("\\d{0,4}([.,]\\d)?"), this);
    EditX = edit(QStringLiteral("-?\\d{0,6}([.,]\\d*)?"), this);
    EditY = edit(QStringLiteral("-?\\d{0,6}([.,]\\d*)?"), this);
    form->addRow("Schuss-Nr.:", EditSCHUSS);
    form->addRow("Ringwert:", EditRING);
    form->addRow("Teiler:", EditTEILER);
    form->addRow("X-Koordinate:", EditX);
    form->addRow("Y-Koordinate", EditY);
    layout->addLayout(form);
    // Made without a parent; adding their row to the dialog's layout hands both buttons to the
    // dialog.
    ButtonEINFUEGEN = new QPushButton("Einfügen");
    ButtonABBRUCH = new QPushButton("Abbruch");
    layout->addLayout(buttons(ButtonEINFUEGEN, ButtonABBRUCH));
    connect(ButtonEINFUEGEN, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

EinzuefuegenderSchuss TfrmFestSch_einfuegen::Werte() const {
    EinzuefuegenderSchuss s;
    s.nummer = EditSCHUSS->text().toInt();
    s.ring = number(EditRING);
    s.teiler = number(EditTEILER);
    s.x = number(EditX);
    s.y = number(EditY);
    return s;
}

EinzuefuegenderSchuss TfrmFestSch_einfuegen::ShowModalParam() {
    if (exec() != QDialog::Accepted) return {};
    return Werte();
}

TfrmSerie_von_bis::TfrmSerie_von_bis(QWidget* owner) : QDialog(owner) {
    setObjectName("frmSerie_von_bis");
    setWindowTitle("Serien auswählen");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    EditVON = new QLineEdit;
    // Limits the length only: letters can be typed here, and toInt() then gives 0.
    EditVON->setMaxLength(4);
    EditBIS = new QLineEdit;
    EditBIS->setMaxLength(4);
    row->addWidget(new QLabel("Serie:"));
    row->addWidget(EditVON);
    row->addWidget(new QLabel("-"));
    row->addWidget(EditBIS);
    layout->addLayout(row);
    ButtonDRUCKEN = new QPushButton("Drucken");
    ButtonABBRUCH = new QPushButton("Abbruch");
    layout->addLayout(buttons(ButtonDRUCKEN, ButtonABBRUCH));
    connect(ButtonDRUCKEN, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSerie_von_bis::Zeige(int von, int bis) {
    EditVON->setText(QString::number(von));
    EditBIS->setText(QString::number(bis));
}

int TfrmSerie_von_bis::Von() const {
    return EditVON->text().trimmed().toInt();
}
int TfrmSerie_von_bis::Bis() const {
    return EditBIS->text().trimmed().toInt();
}

bool TfrmSerie_von_bis::ShowModalParam(int& von, int& bis) {
    Zeige(von, bis);
    // The caller's von and bis are written only after accept, so a cancelled dialog leaves them as
    // passed in.
    if (exec() != QDialog::Accepted) return false;
    von = Von();
    bis = Bis();
    return true;
}
