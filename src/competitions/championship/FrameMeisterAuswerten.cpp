#include "competitions/championship/FrameMeisterAuswerten.h"

#include "competitions/championship/Guarded.h"
#include "competitions/championship/MeisterAuswerten.h"
#include "competitions/championship/TeilnehmerFinden.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "core/widgets/TranslateForm.h"
#include "data/Dataset.h"
#include "data/Field.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

TfrmFrameMeisterAuswerten::TfrmFrameMeisterAuswerten(QWidget* parent) : TfrmFrameAuswertenBasis(parent) {
    setObjectName(QStringLiteral("frmFrameMeisterAuswerten"));
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), GroupBoxAUSWERTEN);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        Buttons->addWidget(b);
        return b;
    };
    BitBtnEHRENSCHEIBEN = button("BitBtnEHRENSCHEIBEN", "Ehrenscheiben auswerten");
    BitBtnELEKTRONISCHE = button("BitBtnELEKTRONISCHE", "Elektronische Anlagen");
    connect(BitBtnEHRENSCHEIBEN, &QPushButton::clicked, this,
            [this] { guarded([this] { BitBtnEHRENSCHEIBENClick(); }); });
    connect(BitBtnELEKTRONISCHE, &QPushButton::clicked, this,
            [this] { guarded([this] { BitBtnELEKTRONISCHEClick(); }); });
}

void TfrmFrameMeisterAuswerten::ErgebnisDialog() {
    std::unique_ptr<TfrmMeisterAuswerten> dlg(new TfrmMeisterAuswerten(this));
    frmMeisterAuswerten = dlg.get();
    TranslateForm(dlg.get());
    dlg->exec();
}

void TfrmFrameMeisterAuswerten::BitBtnEHRENSCHEIBENClick() {
    const QString nr = EditSCHUETZEN_NR->text().trimmed();
    bool ok = false;
    const int n = nr.toInt(&ok);
    if (ok && DM1->LocateTeilnehmerSchuetzen_Nr(bewerbId(), n))
        Call_EhrenscheibenEinlesen(this, bewerbId(),
                                   DM1->TTeilnehmer.FieldByName(QStringLiteral("TEILNEHMER_ID")).AsInteger());
    else
        TeilnehmerNichtGefunden();
    EditSCHUETZEN_NR->setFocus();
}

void TfrmFrameMeisterAuswerten::BitBtnELEKTRONISCHEClick() {
    Call_ElektronischeAnlagen();
}
