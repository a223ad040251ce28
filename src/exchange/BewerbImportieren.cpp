/*
 * Runs the import of a competition from the chosen transfer file and reports its outcome. The
 * click handler checks the path, hands TBewerbImport its callbacks and lets DoImport run inside
 * the data module's transaction, so an exception leaves through RunInTransaction before it is
 * turned into messages here. While that runs, the import may call back for a sub-competition,
 * which opens the small choice dialog on top of this one. Success closes the dialog; failure
 * leaves it open for another try.
 */
#include "exchange/BewerbImportieren.h"

#include "core/datamodule/RowLock.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/widgets/TranslateForm.h"
#include "core/widgets/dialoge.h"
#include "data/Contention.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "exchange/BewerbImport.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

TfrmBewerbImportieren::TfrmBewerbImportieren(QWidget* parent)
    : TfrmTransferDialog(parent, "frmBewerbImportieren", "Bewerb Importieren") {
    BitBtnIMPORT = addActionButton("BitBtnIMPORT", "&Importieren");
    connect(BitBtnIMPORT, &QPushButton::clicked, this, &TfrmBewerbImportieren::BitBtnIMPORTClick);
    // The choice lives on the stack, so its answer is read out before the dialog is destroyed on
    // return.
    GetUnterbewerb = [this](int bewerbId) {
        TfrmGetUnterbewerbDialog choice(bewerbId, this);
        TranslateForm(&choice);
        return choice.ShowModalParam();
    };
}

void TfrmBewerbImportieren::BitBtnIMPORTClick() {
    const QString fileName = EditPFAD->text();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        platform::showError(TranslateString("Die Exportdatei wurde nicht gefunden!"));
        return;
    }
    ListBoxSTATUS->clear();
    Buttons(false);
    // The chooser takes the id from the current row of TBewerb at the moment it is called, so the
    // import must have placed TBewerb on the local copy by then.
    TBewerbImport import(
        *DM1, [this](const QString& line) { Status(line); },
        [this] { return GetUnterbewerb(DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger()); }, ProgressBar);
    import.OnName = [this](const QString& name) { bewerb_bezeichnung = name;
    setWindowTitle("Bewerb Importieren - " + name);
};
try {
    DM1->RunInTransaction([&] { import.DoImport(EditPFAD->text()); });
} catch (const std::exception& e) {
    ProgressBar->setValue(0);
    Status(QString());
    Status(TranslateString("FEHLER: Import fehlgeschlagen!"));
    // Another workstation's write (told in German words where it was met,
    // or to be told now), or a wait for it, is no fault: its own words say
    // what happened.
    const auto* db = dynamic_cast<const data::DbError*>(&e);
    const bool otherStation = db && (data::isContention(*db) || !db->engineText().isEmpty());
    if (!otherStation && !dynamic_cast<const LockWaitError*>(&e))
        platform::showError(
            TranslateString("Beim Importieren der Daten ist ein schwerer Fehler aufgetreten"));
    // An Abort comes after the import has already shown its own box, so no failure text is added
    // for it.
    if (!dynamic_cast<const data::Abort*>(&e))
        platform::showError(
            DM1->FailureText(e, data::WriteKind::Change, import.bewerb_bezeichnung, this, "BewerbImportieren"));
    Buttons(true);
    return;
}
// Refreshed before the Locate, so that the search for the imported id runs on reread tables.
DM1->TableRefresh();
DM1->TBewerb.Locate("BEWERB_ID", import.bewerbId);
Buttons(true);
platform::showInformation(TranslateString("Der Bewerb \"" + import.bewerb_bezeichnung +
                                          "\" wurde importiert."));
accept();
}

TfrmGetUnterbewerbDialog::TfrmGetUnterbewerbDialog(int bewerbId, QWidget* parent) : QDialog(parent) {
    setObjectName("frmGetUnterbewerbDialog");
    setWindowTitle("Unterbewerb importieren");
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Unterbewerb", this));
    ComboBoxUNTERBEWERB = new QComboBox(this);
    ComboBoxUNTERBEWERB->setObjectName("ComboBoxUNTERBEWERB");
    v->addWidget(ComboBoxUNTERBEWERB);
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("ButtonOK");
    v->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto rows =
        data::Dataset::query(DM1->IBODatabase,
                             "SELECT UNTERBEWERB_ID, BEZEICHNUNG FROM UNTERBEWERB WHERE BEWERB_ID = :B "
                             "ORDER BY UNTERBEWERB_ID",
                             {{"B", bewerbId}});
    rows->Open();
    // Ids and entries are added in the same order, so a combo box index is also the index into
    // ids_.
    for (rows->First(); !rows->Eof(); rows->Next()) {
        ids_ << rows->FieldByName("UNTERBEWERB_ID").AsInteger();
        ComboBoxUNTERBEWERB->addItem(rows->FieldByName("BEZEICHNUNG").AsString());
    }
    if (!ids_.isEmpty()) ComboBoxUNTERBEWERB->setCurrentIndex(0);
}

// The result of exec() is not looked at: closing without Ok still returns the entry selected then.
// With ids 12 and 15, the second entry has index 1 and gives 15; an empty list has index -1 and
// gives 0.
int TfrmGetUnterbewerbDialog::ShowModalParam() {
    exec();
    const int i = ComboBoxUNTERBEWERB->currentIndex();
    return i >= 0 && i < ids_.size() ? ids_[i] : 0;
}

void RegisterBewerbImportieren() {
    RegisterDialog("BewerbImportieren",
                   [](QWidget* owner, const QVariantList&) { return new TfrmBewerbImportieren(owner); });
}
