/*
 * Fits the inherited classes page to the kind of the current competition: the constructor renames
 * a tab and looks up a label, and each InitStatus sets the shot choices and the visibility of the
 * final fields after the base has run.
 */
#include "competitions/league/FrameRundenKlassen.h"

#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"

#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>

namespace {

QStringList numbers(std::initializer_list<int> list) {
    QStringList s;
    for (int n : list)
        s << QString::number(n);
    return s;
}

} // namespace

TfrmFrameRundenKlassen::TfrmFrameRundenKlassen(QWidget* parent) : TfrmFrameMeisterKlassen(parent) {
    setObjectName(QStringLiteral("frmFrameRundenKlassen"));
    PageControl->setTabText(PageControl->indexOf(TabSheetBEARBEITEN), QStringLiteral("Detail"));
    auto* form = qobject_cast<QFormLayout*>(TabSheetBEARBEITEN->layout());
    // Null when the page has no form layout, hence the test in InitStatus.
    LabelANZAHL_IM_FINALE =
        form ? qobject_cast<QLabel*>(form->labelForField(DBEditANZAHL_IM_FINALE)) : nullptr;
}

void TfrmFrameRundenKlassen::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameMeisterKlassen::InitStatus(StatusBar);
    if (!DM1) return;
    data::Dataset& b = DM1->TBewerb;
    // A closed or empty table counts as not three-position and gets the longer list.
    const bool dreistellung = b.Active() && !b.IsEmpty() && b.FieldByName("BEW_ART_ID").AsInteger() == 7;
    const QStringList shots =
        dreistellung ? numbers({10, 20, 30, 40}) : numbers({10, 15, 20, 25, 30, 40, 60});
    DBComboBoxSCHUSS->setItems(shots);
    DBComboBoxSCHUSS->setValues(shots);
    // Set in both directions, so a later showing for another kind brings the fields back.
    DBCheckBoxFINALE->setVisible(!dreistellung);
    DBEditANZAHL_IM_FINALE->setVisible(!dreistellung);
    if (LabelANZAHL_IM_FINALE) LabelANZAHL_IM_FINALE->setVisible(!dreistellung);
}
