/*
 * Adds two widgets that this constructor does not create, the combo box for the team grouping and
 * GroupBoxMANNSCHAFT, to the base frame's form layouts.
 */
#include "competitions/championship/FrameVorderladerKonfiguration.h"

#include "core/DBControls.h"

#include <QFormLayout>
#include <QGroupBox>

TfrmFrameVorderladerKonfiguration::TfrmFrameVorderladerKonfiguration(QWidget* parent)
    : TfrmFrameBewerbKonfiguration(parent) {
    setObjectName(QStringLiteral("frmFrameVorderladerKonfiguration"));
    Mannschaft()->addRow(QStringLiteral("Mannschaftseinteilung nach:"), DBValueComboBoxMANN_EINTEILUNG);
    Allgemein()->addRow(GroupBoxMANNSCHAFT);
}
