/*
 * Edits a competition's rounds through DM1->TUnterbewerb, which the detail fields, the navigator
 * and the grid share. The constructor creates the controls, and bind() attaches them there or, if
 * DM1 does not exist yet, at a later InitStatus(). InitStatus() switches the dataset's filter on
 * and Exit() puts the earlier state back, so the two belong together.
 */
#include "competitions/league/FrameRundenRunden.h"
#include "core/datamodule/DatasetSteps.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>

namespace {

using dmsteps::editing;

} // namespace

TfrmFrameRundenRunden::TfrmFrameRundenRunden(QWidget* parent) : TfrmFrameStandardEdit(parent) {
    setObjectName(QStringLiteral("frmFrameRundenRunden"));
    DBEditBEZEICHNUNG = new TDBEdit;
    DBEditBEZEICHNUNG->setObjectName(QStringLiteral("DBEditBEZEICHNUNG"));
    DBEditBEZEICHNUNG->setDataField(QStringLiteral("BEZEICHNUNG"));
    DBDateEditDATUM_VON = new TDBDateEdit;
    DBDateEditDATUM_VON->setDataField(QStringLiteral("DATUM_VON"));
    DBDateEditDATUM_BIS = new TDBDateEdit;
    DBDateEditDATUM_BIS->setDataField(QStringLiteral("DATUM_BIS"));
    auto* form = new QFormLayout(TabSheetDETAIL);
    form->addRow(QStringLiteral("Bezeichnung:"), DBEditBEZEICHNUNG);
    auto* period = new QHBoxLayout;
    period->addWidget(DBDateEditDATUM_VON);
    period->addWidget(new QLabel(QStringLiteral("-")));
    period->addWidget(DBDateEditDATUM_BIS);
    period->addStretch();
    form->addRow(QStringLiteral("Zeitraum:"), period);
    bind();
}

// The main window places its frames before the data module exists.
void TfrmFrameRundenRunden::bind() {
    // InitStatus() calls this on every showing; bound_ lets the work happen once.
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset* u = &DM1->TUnterbewerb;
    for (TDataBound* c :
         std::initializer_list<TDataBound*>{DBEditBEZEICHNUNG, DBDateEditDATUM_VON, DBDateEditDATUM_BIS})
        c->setDataSource(u);
    DBNavigatorSTAMMDATEN->setDataSource(u);
    DBGridSTAMMDATEN->setDataSource(u);
    DBGridSTAMMDATEN->setColumns(
        {QStringLiteral("BEZEICHNUNG"), QStringLiteral("DATUM_VON"), QStringLiteral("DATUM_BIS")});
}

void TfrmFrameRundenRunden::InitStatus(QStatusBar* StatusBar) {
    bind();
    TfrmFrameStandardEdit::InitStatus(StatusBar);
    if (!bound_) return;
    data::Dataset& u = DM1->TUnterbewerb;
    const std::pair<const char*, const char*> titles[] = {
        {"BEZEICHNUNG", "Bezeichnung"}, {"DATUM_VON", "Von"}, {"DATUM_BIS", "Bis"}};
    for (const auto& [field, title] : titles)
        if (data::Field* f = u.FindField(QString::fromLatin1(field)))
            f->setDisplayLabel(QString::fromUtf8(title));
    // Only the first showing since the last Exit() saves the filter state. A second InitStatus()
    // would otherwise save the true set below, and Exit() would leave the filter on.
    if (!shown_) filtered_ = u.Filtered();
    shown_ = true;
    u.setFiltered(true);
    TabSheetDETAIL->setEnabled(editing(u));
}

void TfrmFrameRundenRunden::Exit() {
    TfrmFrameStandardEdit::Exit();
    // Without a showing there is no saved state to give back, and a second Exit() must not
    // overwrite a filter set since the first.
    if (!bound_ || !shown_) return;
    shown_ = false;
    DM1->TUnterbewerb.setFiltered(filtered_);
}

void TfrmFrameRundenRunden::DBNavigatorClick(TNavigateBtn Button) {
    TfrmFrameStandardEdit::DBNavigatorClick(Button);
    data::Dataset& u = DM1->TUnterbewerb;
    // The base class has already carried out the click, so the limit is checked on a round in
    // insert state and enforced by cancelling it. The state test skips a click that did not lead
    // to an insert.
    if (Button == TNavigateBtn::nbInsert && u.State() == data::DatasetState::Insert) {
        // Counts the stored rows, which do not include the new, unposted one: with 59 stored the
        // 60th is accepted, with 60 stored the next is refused.
        const int runden =
            DM1->IBODatabase
                .selectValue(QStringLiteral("select count(*) from unterbewerb where bewerb_id = :B"),
                             {{QStringLiteral("B"), u.FieldByName("BEWERB_ID").Value()}})
                .toInt();
        if (runden >= kMaxRunden) {
            platform::showInformation(
                TranslateString("Die maximale Anzahl von 60 Runden wurde bereits erfasst!"));
            u.Cancel();
        } else {
            DBEditBEZEICHNUNG->setFocus();
        }
    } else if (Button == TNavigateBtn::nbEdit) {
        DBEditBEZEICHNUNG->setFocus();
    }
    // Evaluated last, after a possible Cancel(), so that a refused round does not leave the page
    // enabled.
    TabSheetDETAIL->setEnabled(editing(u));
}
