/*
 * Creates the controls for the competition row without data, attaches them to DM1->TBewerb on the
 * first showing and keeps that row in edit until the page is left. The constructor only builds
 * widgets and collects the bound ones in controls_; InitStatus runs bind(), opens the row for
 * editing and then loads the logo, and Exit hands the row to PostPending. The edit controls and
 * the logo picker write to that same row, so nothing is held back in the frame itself.
 */
#include "competitions/championship/FrameBewerbKonfiguration.h"

#include "competitions/championship/FramePages.h"
#include "core/widgets/DBControls.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kLogoFilter =
    "All (*.bmp *.ico *.emf *.wmf);;Bitmaps (*.bmp);;Icons (*.ico);;Enhanced Metafiles (*.emf);;"
    "Metafiles (*.wmf);;JPEG (*.jpg);;PNG (*.png)";

} // namespace

TfrmFrameBewerbKonfiguration::TfrmFrameBewerbKonfiguration(QWidget* parent) : TfrmFrameStandard(parent) {
    // The current LOGO text is passed as the starting path, so the dialog opens in that file's
    // folder.
    ChooseFile = [](QWidget* parent, const QString& current, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, {}, current, filter);
    };
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    // The general page scrolls: at the main window's smallest size its boxes would
    // otherwise be squeezed until their rows overlap.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* general = new QWidget;
    scroll->setWidget(general);
    TabSheetALLGEMEIN = scroll;
    TabSheetVERANSTALTER = new QWidget;
    PageControl->addTab(TabSheetALLGEMEIN, "Allgemein");
    PageControl->addTab(TabSheetVERANSTALTER, "Veranstalter");
    layout->addWidget(PageControl);

    DBEditBEZEICHNUNG = dbEdit("BEZEICHNUNG");
    DBDateEditDATUM_VON = new TDBDateEdit;
    DBDateEditDATUM_VON->setDataField("DATUM_VON");
    DBDateEditDATUM_BIS = new TDBDateEdit;
    DBDateEditDATUM_BIS->setDataField("DATUM_BIS");
    // Captions and stored values are paired by position: "Klasse" stands for "1" in
    // MANN_EINTEILUNG. The box is not placed in a layout here.
    DBValueComboBoxMANN_EINTEILUNG = valueList("MANN_EINTEILUNG", {"Klasse", "Freier Wahl (40 Schuß)"}, {"1", "2"});
    general_ = new QFormLayout(general);
    general_->addRow("Titel:", DBEditBEZEICHNUNG);
    general_->addRow("Beginn:", DBDateEditDATUM_VON);
    general_->addRow("Ende:", DBDateEditDATUM_BIS);
    // Has no parent until a derived kind puts it on its page, which then also takes over its
    // ownership.
    GroupBoxMANNSCHAFT = new QGroupBox("Mannschaft");
    team_ = new QFormLayout(GroupBoxMANNSCHAFT);

    auto* host = new QFormLayout(TabSheetVERANSTALTER);
    DBEditVERANSTALTER = dbEdit("VERANSTALTER");
    DBEditLOGO = dbEdit("LOGO");
    ButtonLOGO = new QToolButton;
    ButtonLOGO->setText("...");
    ButtonLOGO->setToolTip("Logodatei suchen");
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(DBEditLOGO);
    logoRow->addWidget(ButtonLOGO);
    ImageLOGO = new QLabel;
    host->addRow("Veranstalter:", DBEditVERANSTALTER);
    host->addRow("Logo:", logoRow);
    host->addRow(ImageLOGO);

    controls_ = {DBEditBEZEICHNUNG, DBDateEditDATUM_VON, DBDateEditDATUM_BIS, DBValueComboBoxMANN_EINTEILUNG,
                 DBEditVERANSTALTER, DBEditLOGO};
    // Connected after both tabs are added: the first addTab already emits currentChanged, which
    // would otherwise reach PageControlChange before the controls it focuses exist.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    connect(ButtonLOGO, &QToolButton::clicked, this, [this] { ButtonLOGOClick(); });
}

// Only extends the list that bind() walks, so a kind has to call it before the first showing; a
// control added later would get no data source.
void TfrmFrameBewerbKonfiguration::AddBound(std::initializer_list<TDataBound*> controls) {
    for (TDataBound* c : controls) controls_.append(c);
}

// The work is done once. While DM1 is still null it returns with bound_ false, so the next showing
// tries again. bound_ is set before Bound() runs, so IsBound() is already true inside a kind's
// override.
void TfrmFrameBewerbKonfiguration::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset& b = DM1->TBewerb;
    for (TDataBound* c : controls_) c->setDataSource(&b);
    Bound(b);
}

void TfrmFrameBewerbKonfiguration::InitStatus(QStatusBar*) {
    bind();
    if (!bound_) return;
    data::Dataset& b = DM1->TBewerb;
    // A row that is already in edit or insert keeps its state and pending values, and an empty
    // table has no row to edit.
    if (b.State() == data::DatasetState::Browse && !b.IsEmpty()) b.Edit();
    LoadLogo();
    PageControl->setCurrentWidget(TabSheetALLGEMEIN);
}

void TfrmFrameBewerbKonfiguration::Exit() {
    if (bound_) PostPending(&DM1->TBewerb);
}

// Takes the path from the edit control and not from the field, so the control must already show
// the row. Clearing first leaves the preview blank when the path is empty or names no file.
void TfrmFrameBewerbKonfiguration::LoadLogo() {
    ImageLOGO->clear();
    const QString file = DBEditLOGO->text();
    if (file.isEmpty() || !QFileInfo(file).isFile()) return;
    // What Qt's image reader cannot read (EMF, WMF) shows an empty preview.
    ImageLOGO->setPixmap(QPixmap::fromImage(QImageReader(file).read()));
}

void TfrmFrameBewerbKonfiguration::ButtonLOGOClick() {
    const QString chosen = ChooseFile(this, DBEditLOGO->text(), QString::fromLatin1(kLogoFilter));
    if (chosen.isEmpty() || !bound_) return;
    data::Dataset& b = DM1->TBewerb;
    // A field can be written only while the row is in edit or insert, and the row may have been
    // posted since the page was shown.
    if (b.State() == data::DatasetState::Browse) b.Edit();
    b.FieldByName("LOGO").setValue(chosen);
    LoadLogo();
}

void TfrmFrameBewerbKonfiguration::PageControlChange() {
    if (PageControl->currentWidget() == TabSheetALLGEMEIN) DBValueComboBoxMANN_EINTEILUNG->setFocus();
    else DBEditVERANSTALTER->setFocus();
}
