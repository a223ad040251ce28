/*
 * Builds a form for one shot (number, ring, Teiler, X and Y) and passes the typed values to
 * SchussEinfuegen for the row that HandErgebnisZeile returns. Key presses in the shot number edit
 * first run through the event filter. The Teiler and coordinate texts are converted before the row
 * is touched, so a conversion that throws ends in the error message with nothing inserted. SCHUSS
 * is read at the click from the current TTurnierklassen row, so that table must stand on the class
 * of the result.
 */
#include "competitions/championship/Schuss_Einfuegen.h"

#include "competitions/championship/Handeingabe.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/datamodule/TranslateString.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "platform/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TfrmSchuss_Einfuegen::TfrmSchuss_Einfuegen(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSchuss_Einfuegen"));
    setWindowTitle(QString::fromUtf8("Schuß einfügen"));
    auto* form = new QFormLayout(this);
    // With digits above 0 the edit takes digits only, up to that many or none at all: 3 gives the
    // pattern [0-9]{0,3}. With 0, as for ring and Teiler, there is no validator and the text is
    // first judged at the insert.
    auto edit = [this](const char* name, int digits) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (digits > 0)
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), e));
        return e;
    };
    MaskEditSCHUSS = edit("MaskEditSCHUSS", 3);
    MaskEditSCHUSS->installEventFilter(this);
    MaskEditR = edit("MaskEditR", 0);
    MaskEditT = edit("MaskEditT", 0);
    MaskEditX = edit("MaskEditX", 6);
    MaskEditY = edit("MaskEditY", 6);
    form->addRow(QStringLiteral("Schuss-Nr.:"), MaskEditSCHUSS);
    form->addRow(QStringLiteral("Ringwert:"), MaskEditR);
    form->addRow(QStringLiteral("Teiler:"), MaskEditT);
    form->addRow(QStringLiteral("X-Koordinate:"), MaskEditX);
    form->addRow(QStringLiteral("Y-Koordinate"), MaskEditY);
    auto* buttons = new QHBoxLayout;
    BitBtnEINFUEGEN = new QPushButton(QString::fromUtf8("Einfügen"), this);
    BitBtnEINFUEGEN->setObjectName(QStringLiteral("BitBtnEINFUEGEN"));
    BitBtnEINFUEGEN->setDefault(true);
    BitBtnABBRUCH = new QPushButton(QStringLiteral("Abbruch"), this);
    BitBtnABBRUCH->setObjectName(QStringLiteral("BitBtnABBRUCH"));
    buttons->addStretch();
    buttons->addWidget(BitBtnEINFUEGEN);
    buttons->addWidget(BitBtnABBRUCH);
    form->addRow(buttons);
    connect(BitBtnEINFUEGEN, &QPushButton::clicked, this, &TfrmSchuss_Einfuegen::BitBtnEINFUEGENClick);
    connect(BitBtnABBRUCH, &QPushButton::clicked, this, &TfrmSchuss_Einfuegen::BitBtnABBRUCHClick);
}

bool TfrmSchuss_Einfuegen::eventFilter(QObject* watched, QEvent* event) {
    // The configured ten key types "10" into the shot number.
    if (watched == MaskEditSCHUSS && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1) {
            QChar key = text.at(0);
            KeyZehner(MaskEditSCHUSS, key);
            // KeyZehner takes the character by reference; when it comes back null the key press is
            // used up, and returning true keeps the edit from typing the character as well.
            if (key.isNull()) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSchuss_Einfuegen::BitBtnEINFUEGENClick() {
    try {
        const double teiler = EinfuegenWert(MaskEditT->text());
        const double x = EinfuegenWert(MaskEditX->text());
        const double y = EinfuegenWert(MaskEditY->text());
        // An empty shot number becomes 0, since toInt gives 0 for a text it can't read;
        // SchussEinfuegen gets that 0 like any other position.
        const int position = MaskEditSCHUSS->text().trimmed().toInt();
        const int schuss = DM1->TTurnierklassen.FieldByName(QStringLiteral("SCHUSS")).AsInteger();
        SchussEinfuegen(HandErgebnisZeile(), schuss, position, MaskEditR->text(), teiler, x, y);
    } catch (const std::exception& e) {
        platform::showError(TranslateString(QString::fromUtf8("Fehler beim Einfügen des Schusses:")) +
                            QStringLiteral("\n\n") +
                            DM1->ShownErrorText(e, this, QStringLiteral("Schuss_Einfuegen")));
        // Leaving before accept keeps the dialog open with the typed values, so the user can
        // correct them and try again.
        return;
    }
    accept();
}

void TfrmSchuss_Einfuegen::BitBtnABBRUCHClick() { reject(); }
