/*
 * Puts the shared frame's team-division box into its team form and hangs the team group box into
 * the general form.
 */
#include "competitions/championship/muzzleloader/FrameVorderladerKonfiguration.h"

#include "core/widgets/DBControls.h"

#include <QFormLayout>
#include <QGroupBox>

TfrmFrameVorderladerKonfiguration::TfrmFrameVorderladerKonfiguration(QWidget* parent)
    : TfrmFrameBewerbKonfiguration(parent) {
    setObjectName(QStringLiteral("frmFrameVorderladerKonfiguration"));
    Mannschaft()->addRow(QStringLiteral("Mannschaftseinteilung nach:"), DBValueComboBoxMANN_EINTEILUNG);
    Allgemein()->addRow(GroupBoxMANNSCHAFT);
}
