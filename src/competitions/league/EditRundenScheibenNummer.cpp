/*
 * A small modal dialog that edits the first target of a participant's round assignment and derives
 * the last one from it. Load fills the edits and keeps the row's keys and the class values; each
 * change of the first target then runs CalcScheibe, which rewrites the read-only last target. OK
 * runs Speichern, which calculates once more, checks both numbers and updates the row. The dialog
 * closes as accepted only if that succeeds.
 */
#include "competitions/league/EditRundenScheibenNummer.h"

#include "competitions/championship/FrameMeisterTeilnehmer.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditRundenScheibenNummer::TfrmEditRundenScheibenNummer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEditRundenScheibenNummer"));
    setWindowTitle(QStringLiteral("Scheibenummer bearbeiten"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EditRUNDE = new QLineEdit;
    EditRUNDE->setReadOnly(true);
    EditSCHEIBE_VON = new TNumEdit;
    EditSCHEIBE_VON->setObjectName(QStringLiteral("EditSCHEIBE_VON"));
    EditSCHEIBE_VON->setNumbersOnly(true);
    // Ten digits still allow numbers beyond the int range, which ends at 2147483647; Speichern
    // catches those.
    EditSCHEIBE_VON->setMaxLength(10);
    EditSCHEIBE_BIS = new QLineEdit;
    EditSCHEIBE_BIS->setObjectName(QStringLiteral("EditSCHEIBE_BIS"));
    EditSCHEIBE_BIS->setReadOnly(true);
    form->addRow(QStringLiteral("Runde"), EditRUNDE);
    form->addRow(QStringLiteral("Scheibe von"), EditSCHEIBE_VON);
    form->addRow(QStringLiteral("Scheibe bis"), EditSCHEIBE_BIS);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    ButtonOK = new QPushButton(QStringLiteral("OK"));
    ButtonOK->setDefault(true);
    ButtonABBRUCH = new QPushButton(QStringLiteral("Abbruch"));
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonABBRUCH);
    layout->addLayout(buttons);
    // Fires for typing and for setText alike, so Load triggers the calculation too.
    connect(EditSCHEIBE_VON, &QLineEdit::textChanged, this, [this] { CalcScheibe(); });
    EditSCHEIBE_VON->installEventFilter(this);
    // A failed save leaves the dialog open with the entry intact, so the user can correct it or
    // cancel.
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        if (Speichern()) accept();
    });
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEditRundenScheibenNummer::Load(int bewerbId, int unterbewerbId, int teilnehmerId) {
    bewerb_ = bewerbId;
    runde_ = unterbewerbId;
    teilnehmer_ = teilnehmerId;
    // Round and assignment must exist for a row to come back, while team, participant and class
    // are left-joined, so an assignment lacking one of them can still be loaded.
    auto q = data::Dataset::query(
        DM1->IBODatabase,
        "select r.scheibe_von, r.scheibe_bis, u.bezeichnung as runde, m.bezeichnung as mannschaft, "
        "k.schuss, k.schuss_pro_scheibe, k.band from rndmtei r "
        "join unterbewerb u on u.bewerb_id = r.bewerb_id and u.unterbewerb_id = r.unterbewerb_id "
        "left join mannschaft m on m.bewerb_id = r.bewerb_id and m.mannschaft_id = r.mannschaft_id "
        "left join teilnehmer t on t.bewerb_id = r.bewerb_id and t.teilnehmer_id = r.teilnehmer_id "
        "left join turnierklassen k on k.bewerb_id = t.bewerb_id and k.turnierklassen_id = "
        "t.turnierklassen_id "
        "where r.bewerb_id = :B and r.unterbewerb_id = :U and r.teilnehmer_id = :T",
        {{"B", bewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}});
    q->Open();
    // The order matters from here to the end: setting the first target fires textChanged, and
    // CalcScheibe then reads these three class values and the text of the last target. Filling the
    // first target earlier would calculate with the values of the previously loaded row.
    schuss_ = q->FieldByName("SCHUSS").AsInteger();
    proScheibe_ = q->FieldByName("SCHUSS_PRO_SCHEIBE").AsInteger();
    band_ = q->FieldByName("BAND").AsInteger();
    EditRUNDE->setText(q->FieldByName("RUNDE").AsString());
    EditSCHEIBE_BIS->setText(QString::number(q->FieldByName("SCHEIBE_BIS").AsInteger()));
    EditSCHEIBE_VON->setText(QString::number(q->FieldByName("SCHEIBE_VON").AsInteger()));
}

// A database error while loading is reported and ends the call with false before the dialog
// appears, the same result as a cancel.
bool TfrmEditRundenScheibenNummer::ShowModalParam(int bewerbId, int unterbewerbId, int teilnehmerId) {
    try {
        Load(bewerbId, unterbewerbId, teilnehmerId);
    } catch (const std::exception& e) {
        ShowDataError(e);
        return false;
    }
    return exec() == QDialog::Accepted;
}

void TfrmEditRundenScheibenNummer::CalcScheibe() {
    // With no positive number of shots per target there is nothing to derive from, so the stored
    // last target stays as loaded.
    if (proScheibe_ <= 0) return;
    bool ok = false;
    const int von = EditSCHEIBE_VON->text().toInt(&ok);
    // An empty or too large entry leaves the last target unchanged while the user is still typing.
    if (!ok) return;
    // The last target currently shown is passed along as well, so the result may depend on the
    // edit's previous content.
    const int bis = ScheibeBis(von, schuss_, proScheibe_, band_, EditSCHEIBE_BIS->text().toInt());
    EditSCHEIBE_BIS->setText(QString::number(bis));
}

// Calculates again first, so that the pair written belongs together. An empty first target is
// stored as 0. An entry such as 3000000000 does not fit an int, so it is refused with a message
// and the focus returns to the edit.
bool TfrmEditRundenScheibenNummer::Speichern() {
    CalcScheibe();
    bool okVon = false, okBis = false;
    const QString vonText = EditSCHEIBE_VON->text().trimmed();
    const int von = vonText.isEmpty() ? 0 : vonText.toInt(&okVon);
    const int bis = EditSCHEIBE_BIS->text().toInt(&okBis);
    if ((!vonText.isEmpty() && !okVon) || !okBis) {
        // Ten digits may exceed what the column holds.
        platform::showError(TranslateString("Die Scheibennummer ist zu groß!"));
        EditSCHEIBE_VON->setFocus();
        return false;
    }
    try {
        DM1->IBODatabase.executeForUser(
            "update rndmtei set scheibe_von = :V, scheibe_bis = :BIS where bewerb_id = :B "
            "and unterbewerb_id = :U and teilnehmer_id = :T",
            {{"V", von}, {"BIS", bis}, {"B", bewerb_}, {"U", runde_}, {"T", teilnehmer_}});
        // The data module's assignments show the new targets.
        if (DM1->TRndmtei.Active() && DM1->TRndmtei.State() == data::DatasetState::Browse)
            DM1->TRndmtei.Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
        return false;
    }
    return true;
}

// Recalculates when the first target loses focus, even if its text did not change. The event is
// always passed on to the base class, so the edit still handles its own loss of focus.
bool TfrmEditRundenScheibenNummer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditSCHEIBE_VON && event->type() == QEvent::FocusOut) CalcScheibe();
    return QDialog::eventFilter(watched, event);
}
