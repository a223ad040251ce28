/*
 * Shows, reads in and prints the Ehrenscheiben shots of one participant. The dialog borrows the
 * shared table DM1->TEhrenschuss: FormShow notes its index order, RefreshData narrows it to the
 * participant and the chosen competition, and FormClose clears the filter and restores the order.
 * New shots come by hand through the navigator or from the reader through the buffer schuesse, and
 * both ways fill the same three keys and the next shot number. SetParam has to run before the
 * dialog is shown, because FormShow works with the ids it stores.
 */
#include "competitions/festival/EhrenscheibenEinlesen.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/Guarded.h"
#include "competitions/festival/ReportTeilerSchussblatt.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kPuffer = 120; // buffer records a read-out is looked at
constexpr int kSchuesse = 100;

using dmsteps::editing;

} // namespace

// Builds and connects the widgets but opens no query: QEhrenbewerb still lacks its parameter B,
// which FormShow sets before opening it.
TfrmEhrenscheibenEinlesen::TfrmEhrenscheibenEinlesen(QWidget* owner) : QDialog(owner) {
    setObjectName("frmEhrenscheibenEinlesen");
    setWindowTitle("Ehrenscheiben einlesen");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBoxBEWERB = new QComboBox;
    ComboBoxBEWERB->setToolTip("Ehrenscheibenbewerb auswählen");
    LabelSCHUETZE = new QLabel;
    form->addRow("Bewerb:", ComboBoxBEWERB);
    form->addRow("Schütze:", LabelSCHUETZE);
    layout->addLayout(form);
    DBNavigator = new TDBNavigator;
    layout->addWidget(DBNavigator);
    DBGridSCHUSS = new TDBGrid;
    layout->addWidget(DBGridSCHUSS, 1);
    CheckBoxPISTOLE = new QCheckBox("Pistolenscheibe");
    CheckBoxPISTOLE->setToolTip("Festlegen, dass eine Pistolenscheibe eingelesen wird");
    layout->addWidget(CheckBoxPISTOLE);
    ButtonEINLESEN = new QPushButton("&Einlesen");
    ButtonEINLESEN->setToolTip("Schussdaten einlesen");
    ButtonEINLESEN->setDefault(true);
    ButtonDRUCKEN = new QPushButton("&Drucken");
    ButtonDRUCKEN->setToolTip("Schusszettel drucken");
    ButtonSCHLIESSEN = new QPushButton("&Schließen");
    ButtonSCHLIESSEN->setToolTip("Einlesen beenden");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonEINLESEN);
    buttons->addWidget(ButtonDRUCKEN);
    buttons->addStretch();
    buttons->addWidget(ButtonSCHLIESSEN);
    layout->addLayout(buttons);
    resize(520, 480);

    QEhrenbewerb = data::Dataset::query(
        DM1->IBODatabase,
        "select e.ehrenbewerb_id, e.bezeichnung, e.schuss_pro_scheibe, e.faktor_pistole, e.scheiben_type_id, "
        "st.bezeichnung as scheibentyp from ehrenbewerb e "
        "left join scheibentyp st on st.scheibentyp_id = e.scheiben_type_id "
        "where e.bewerb_id = :B order by e.ehrenbewerb_id");
    data::Dataset& s = DM1->TEhrenschuss;
    DBNavigator->setDataSource(&s);
    DBGridSCHUSS->setDataSource(&s);
    DBGridSCHUSS->setColumns({"SCHUSS_NR", "T", "R", "X", "Y"});
    // Shots are typed into the row the navigator inserted or put into edit,
    // and stored with its post.
    DBGridSCHUSS->setReadOnly(false);
    DBGridSCHUSS->setPostOnNavigator(true);
    DBGridSCHUSS->setReadOnlyColumns({"SCHUSS_NR"});
    DBGridSCHUSS->OnTitleClick = [this](int column) { SortGridByColumn(DBGridSCHUSS, column); };
    DBNavigator->OnClick = [this](TNavigateBtn b) { DBNavigatorClick(b); };
    connect(ComboBoxBEWERB, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { RefreshData(); }); });
    connect(ButtonEINLESEN, &QPushButton::clicked, this, [this] { guarded([this] { Auswerten(); }); });
    connect(ButtonDRUCKEN, &QPushButton::clicked, this, [this] { guarded([this] { Drucken(); }); });
    connect(ButtonSCHLIESSEN, &QPushButton::clicked, this, &QDialog::accept);
}

// Covers a dialog destroyed while it still counts as shown, where done has not run; otherwise the
// shared table would keep the filter. The controls then let go of the table, which does not belong
// to the dialog.
TfrmEhrenscheibenEinlesen::~TfrmEhrenscheibenEinlesen() {
    if (shown_) FormClose();
    DBGridSCHUSS->setDataSource(nullptr);
    DBNavigator->setDataSource(nullptr);
}

void TfrmEhrenscheibenEinlesen::SetParam(int bewerbId, int teilnehmerId) {
    bewerbId_ = bewerbId;
    teilnehmerId_ = teilnehmerId;
}

void TfrmEhrenscheibenEinlesen::ShowModalParam(int bewerbId, int teilnehmerId) {
    SetParam(bewerbId, teilnehmerId);
    exec();
}

void TfrmEhrenscheibenEinlesen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt can send further show events, for example after minimising; the flag keeps the setup to
    // one run per opening.
    if (!shown_) guarded([this] { FormShow(); });
}

// Accepting, rejecting and closing the window all end here in Qt. FormClose clears shown_, so the
// destructor does not repeat it.
void TfrmEhrenscheibenEinlesen::done(int r) {
    if (shown_) guarded([this] { FormClose(); });
    QDialog::done(r);
}

void TfrmEhrenscheibenEinlesen::FormShow() {
    // Set first, so that FormClose still tidies up if a later step here throws.
    shown_ = true;
    data::Dataset& s = DM1->TEhrenschuss;
    orgIndex_ = s.IndexName();
    orgIndexFields_ = s.IndexFieldNames();
    for (const auto& [field, label] : {std::pair{"SCHUSS_NR", "Schuss"}, std::pair{"T", "Teiler"},
                                       std::pair{"R", "Ringwert"}, std::pair{"X", "X"}, std::pair{"Y", "Y"}})
        if (data::Field* f = s.FindField(QString::fromLatin1(field)))
            f->setDisplayLabel(QString::fromUtf8(label));
    if (DM1->LocateTeilnehmer(bewerbId_, teilnehmerId_)) {
        data::Dataset& t = DM1->TTeilnehmer;
        LabelSCHUETZE->setText(t.FieldByName("SCHUETZEN_NR").AsString() + " " +
                               t.FieldByName("ZUNAME").AsString() + " " +
                               t.FieldByName("VORNAME").AsString());
    }
    QEhrenbewerb->Close();
    QEhrenbewerb->setParam("B", bewerbId_);
    QEhrenbewerb->Open();
    {
        // Filling the box changes its current index, which would run RefreshData in the middle of
        // it; the signal is held back and the refresh done once afterwards.
        const QSignalBlocker quiet(ComboBoxBEWERB);
        ComboBoxBEWERB->clear();
        for (int row = 0; row < QEhrenbewerb->RecordCount(); ++row)
            ComboBoxBEWERB->addItem(
                QEhrenbewerb->valueAt(row, QEhrenbewerb->FieldByName("BEZEICHNUNG").Index()).toString(),
                QEhrenbewerb->valueAt(row, QEhrenbewerb->FieldByName("EHRENBEWERB_ID").Index()));
        // With no entries EhrenbewerbId returns 0, and reading and printing then stop early.
        ComboBoxBEWERB->setCurrentIndex(ComboBoxBEWERB->count() > 0 ? 0 : -1);
    }
    RefreshData();
    ButtonEINLESEN->setFocus();
}

void TfrmEhrenscheibenEinlesen::FormClose() {
    shown_ = false;
    data::Dataset& s = DM1->TEhrenschuss;
    if (editing(s)) s.Cancel();
    s.setFilter({});
    s.setFiltered(false);
    // The order may have been set by index name or by a field list; an empty name means the field
    // list has to be put back.
    if (!orgIndex_.isEmpty())
        s.setIndexName(orgIndex_);
    else
        s.setIndexFieldNames(orgIndexFields_);
    if (s.Active()) s.Refresh();
    QEhrenbewerb->Close();
}

int TfrmEhrenscheibenEinlesen::EhrenbewerbId() const {
    return ComboBoxBEWERB->currentData().toInt();
}

// Looks up a field of the chosen competition. With the query closed or no match the result is an
// invalid QVariant, which Auswerten converts to 0.
QVariant TfrmEhrenscheibenEinlesen::ehrenWert(const char* field) const {
    if (!QEhrenbewerb->Active() || !QEhrenbewerb->Locate("EHRENBEWERB_ID", EhrenbewerbId())) return {};
    return QEhrenbewerb->FieldByName(QString::fromLatin1(field)).Value();
}

void TfrmEhrenscheibenEinlesen::RefreshData() {
    data::Dataset& s = DM1->TEhrenschuss;
    s.setFilter(QStringLiteral("BEWERB_ID = :B AND EHRENBEWERB_ID = :E AND TEILNEHMER_ID = :T"),
                {{"B", bewerbId_}, {"E", EhrenbewerbId()}, {"T", teilnehmerId_}});
    s.setFiltered(true);
    if (!s.Active()) s.Open();
    s.Refresh();
}

void TfrmEhrenscheibenEinlesen::DBNavigatorClick(TNavigateBtn Button) {
    data::Dataset& s = DM1->TEhrenschuss;
    if (Button == TNavigateBtn::nbRefresh) guarded([this] { RefreshData(); });
    if (Button != TNavigateBtn::nbInsert || s.State() != data::DatasetState::Insert) return;
    guarded([&] {
        const int ehren = EhrenbewerbId();
        // These three keys make the new row match the filter of RefreshData.
        s.FieldByName("BEWERB_ID").SetAsInteger(bewerbId_);
        s.FieldByName("EHRENBEWERB_ID").SetAsInteger(ehren);
        s.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId_);
        // Taking the highest number plus 1 leaves gaps unfilled: with 1, 2 and 5 stored, the next
        // shot is 6.
        s.FieldByName("SCHUSS_NR").SetAsInteger(DM1->GetMaxEhrenschuss(bewerbId_, ehren, teilnehmerId_) + 1);
    });
}

// The checks come before anything is changed. Then a row being typed is settled, the reader run
// and its shots appended one by one.
void TfrmEhrenscheibenEinlesen::Auswerten() {
    const int ehren = EhrenbewerbId();
    if (ehren <= 0) return;
    const bool pistole = CheckBoxPISTOLE->isChecked();
    // A missing value reads as 0 and is refused as well, but only with the pistol box ticked.
    const double faktor = ehrenWert("FAKTOR_PISTOLE").toDouble();
    // Dividing by it would store infinite or negative Teilers; refused before any shot is read.
    if (pistole && !(faktor > 0)) {
        platform::showError("Der Teilerfaktor für Pistole muss größer als 0 sein!");
        return;
    }
    const int typ = ZelvoConfig ? ZelvoConfig->GetTyp() : 0;
    const QVariantList args = ReaderArgs(typ, kSchuesse, false, ehrenWert("SCHUSS_PRO_SCHEIBE").toInt(),
                                         ZelvoConfig ? ZelvoConfig->GetRueckgabe() : 0);
    if (args.isEmpty()) return;
    data::Dataset& s = DM1->TEhrenschuss;
    // The read shots are appended after a shot being typed; a row inserted
    // but left empty is no shot.
    if (editing(s)) {
        // Text still in the editor has to reach the row first, or the test for an empty row would
        // look at old values. A row with ring 0 and Teiler 125 is kept and posted.
        TDataLink::UpdateRecords(s);
        if (s.State() == data::DatasetState::Insert && s.FieldByName("R").AsFloat() == 0 &&
            s.FieldByName("T").AsFloat() == 0)
            s.Cancel();
        else
            s.Post();
    }
    // Emptied before the read-out, so that shots left from an earlier one are not appended again.
    InitSchussDaten(schuesse);
    RunReader(typ, this, args, false);

    try {
        for (int n = 1; n <= kPuffer; ++n) {
            const schuss& shot = schuesse[n];
            // A shot is a ring of at least 1.0, whatever the reader's own flag says.
            if (std::trunc(shot.ring) <= 0) continue;
            // With a factor of 2.5, a pistol Teiler of 250 is stored as 100.
            const double teiler = pistole ? shot.teiler / faktor : shot.teiler;
            s.Append();
            s.FieldByName("BEWERB_ID").SetAsInteger(bewerbId_);
            s.FieldByName("EHRENBEWERB_ID").SetAsInteger(ehren);
            s.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId_);
            // The previous shot is already posted at this point, so the highest number has moved
            // on and the shots are numbered in the order of the buffer.
            s.FieldByName("SCHUSS_NR")
                .SetAsInteger(DM1->GetMaxEhrenschuss(bewerbId_, ehren, teilnehmerId_) + 1);
            s.FieldByName("R").SetAsFloat(shot.ring);
            s.FieldByName("T").SetAsFloat(teiler);
            s.FieldByName("X").SetAsFloat(shot.x);
            s.FieldByName("Y").SetAsFloat(shot.y);
            s.Post();
        }
    } catch (...) {
        // Only the row in hand is taken back; shots posted earlier in the loop are not removed
        // here. The buffer is emptied and the error goes on to the guarded call behind the button.
        if (editing(s)) s.Cancel();
        InitSchussDaten(schuesse);
        throw;
    }
    RefreshData();
    InitSchussDaten(schuesse);
}

// The sheet is requested by ids, not from the rows on screen, so a row still being edited stops
// the printing first.
void TfrmEhrenscheibenEinlesen::Drucken() {
    if (editing(DM1->TEhrenschuss)) {
        Zuerst_Speichern(false);
        return;
    }
    const int ehren = EhrenbewerbId();
    if (ehren <= 0) return;
    Teilerschussblatt(bewerbId_, ehren, teilnehmerId_);
}
