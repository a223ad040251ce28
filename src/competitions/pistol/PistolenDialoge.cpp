/*
 * Builds three modal dialogs that enter a pistol participant in an event, move his entry to
 * another class and set the targets of one round entry. In each, SetParam has to run first: it
 * keeps the key values that the button handler later puts into its SQL, and loads what is shown.
 * The handlers write through the data module DM1 and then refresh those of its datasets that are
 * open, so that these pick up the new values. Exceptions caught in the handlers end in
 * ShowDataError.
 */
#include "competitions/pistol/PistolenDialoge.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "data/Contention.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <limits>

namespace {

// A field the dataset does not have is skipped, as the result of FindField is tested before use.
// The captions are read as UTF-8 because they may hold umlauts.
void labelDialogColumns(data::Dataset& ds, const QList<QPair<const char*, const char*>>& labels) {
    for (const auto& [field, label] : labels)
        if (data::Field* f = ds.FindField(QString::fromLatin1(field)))
            f->setDisplayLabel(QString::fromUtf8(label));
}

// The row is returned without a parent: the caller's addLayout takes ownership of it and makes the
// dialog the parent of the buttons. The stretch in front pushes the buttons to the right.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

// Shows the wait cursor for the length of a scope. Qt stacks override cursors, so each one set
// needs its restore; the destructor delivers it on an early return or an exception too.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// ------------------------------------------------------------------ assign

TfrmPistolenbewerbZuordnen::TfrmPistolenbewerbZuordnen(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPistolenbewerbZuordnen"));
    setWindowTitle(QStringLiteral("Bewerb zuordnen"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QFormLayout;
    LabelNAME = new QLabel;
    name->addRow(QStringLiteral("Name:"), LabelNAME);
    layout->addLayout(name);
    DBGridKLASSEN = new TDBGrid;
    DBGridKLASSEN->setReadOnly(true);
    layout->addWidget(DBGridKLASSEN);
    ButtonZUORDNEN = new QPushButton(QStringLiteral("&Zuordnen"));
    ButtonSCHLIESSEN = new QPushButton(QStringLiteral("&Schließen"));
    layout->addLayout(buttonRow({ButtonZUORDNEN, ButtonSCHLIESSEN}));
    resize(520, 400);
    connect(ButtonZUORDNEN, &QPushButton::clicked, this, [this] { ButtonZUORDNENClick(); });
    // changed_ stays set once an assignment was written, so this button reports Accepted even if a
    // later attempt was refused.
    connect(ButtonSCHLIESSEN, &QPushButton::clicked, this, [this] { done(changed_ ? Accepted : Rejected); });
    DBGridKLASSEN->OnDblClick = [this] { ButtonZUORDNENClick(); };
}

TfrmPistolenbewerbZuordnen::~TfrmPistolenbewerbZuordnen() {
    // The grid is a child widget and is deleted only in the QWidget destructor, after the member
    // klassen_ is gone. Detaching it here keeps it from pointing to a destroyed dataset in
    // between.
    DBGridKLASSEN->setDataSource(nullptr);
}

void TfrmPistolenbewerbZuordnen::SetParam(int bewerbId, int teilnehmerId) {
    bewerbId_ = bewerbId;
    teilnehmerId_ = teilnehmerId;
    // In SQL a null in either name part makes the whole concatenation null, and the label is then
    // empty.
    LabelNAME->setText(DM1->IBODatabase
                           .selectValue("select s.zuname || ' ' || s.vorname from teilnehmer t "
                                        "join schuetzen s on s.schuetzen_id = t.schuetzen_id "
                                        "where t.bewerb_id = :B and t.teilnehmer_id = :T",
                                        {{"B", bewerbId}, {"T", teilnehmerId}})
                           .toString());
    // One row per class, so an event with three classes is offered three times; once the
    // participant has an entry in it, "not exists" drops all three at the next refresh. The left
    // join keeps a class whose age class has no row in klassen. The id columns are not shown in
    // the grid, but the button handler reads the event and class from them.
    klassen_ = data::Dataset::query(
        DM1->IBODatabase,
        "select pk.bewerb_id, pk.pistolenbewerb_id, pk.pistolenklassen_id, p.bezeichnung, "
        "k.bezeichnung as altersklasse from pistolenklassen pk "
        "join pistolenbewerb p on p.bewerb_id = pk.bewerb_id and p.pistolenbewerb_id = pk.pistolenbewerb_id "
        "left join klassen k on k.klassen_id = pk.klassen_id "
        "where pk.bewerb_id = :B and not exists (select 1 from pistolen_teilnehmer_bewerb a "
        "where a.bewerb_id = pk.bewerb_id and a.pistolenbewerb_id = pk.pistolenbewerb_id "
        "and a.teilnehmer_id = :T) order by p.bezeichnung, k.bezeichnung",
        {{"B", bewerbId}, {"T", teilnehmerId}});
    klassen_->Open();
    labelDialogColumns(*klassen_, {{"BEZEICHNUNG", "Bezeichnung"}, {"ALTERSKLASSE", "Altersklasse"}});
    DBGridKLASSEN->setDataSource(klassen_.get());
    DBGridKLASSEN->setColumns({"BEZEICHNUNG", "ALTERSKLASSE"});
}

bool TfrmPistolenbewerbZuordnen::ShowModalParam(int bewerbId, int teilnehmerId) {
    SetParam(bewerbId, teilnehmerId);
    return exec() == Accepted;
}

// Writes the current row as an entry in three stages: a check against the database, the insert in
// a transaction, then the refreshes. The check catches the usual case of a stale list; the key of
// the table decides when two stations insert at the same time. The dialog stays open on every
// path.
void TfrmPistolenbewerbZuordnen::ButtonZUORDNENClick() {
    if (!klassen_ || klassen_->IsEmpty()) return;
    // Both values are taken before any refresh of klassen_, after which its current row may be a
    // different one.
    const QVariant event = klassen_->FieldByName("PISTOLENBEWERB_ID").Value();
    const QVariant klasse = klassen_->FieldByName("PISTOLENKLASSEN_ID").Value();
    try {
        data::Dataset& a = DM1->TPistolen_Teilnehmer_Bewerb;
        if (a.Active()) a.Refresh();
        const bool schonDabei =
            DM1->IBODatabase
                .selectValue("select count(*) from pistolen_teilnehmer_bewerb where bewerb_id = :B "
                             "and pistolenbewerb_id = :P and teilnehmer_id = :T",
                             {{"B", bewerbId_}, {"P", event}, {"T", teilnehmerId_}})
                .toInt() > 0;
        if (schonDabei) {
            platform::showInformation(
                TranslateString(QStringLiteral("Der Schütze nimmt am gewählten Berwerb schon teil!")));
            return;
        }
        // Read ahead for the message further down, because buttonsBack refreshes the list before
        // that message is built.
        const QString bewerb = klassen_->FieldByName("BEZEICHNUNG").AsString();
        // Each failure path calls this before it shows or rethrows anything, so the dialog is
        // usable again whatever follows. The refresh also removes the classes of an event that
        // another station has entered meanwhile.
        const auto buttonsBack = [&] {
            ButtonZUORDNEN->setEnabled(true);
            ButtonSCHLIESSEN->setEnabled(true);
            klassen_->Refresh();
        };
        // Lives until the outer try block is left, so the normal cursor is back before
        // ShowDataError runs.
        WaitCursor wait;
        ButtonZUORDNEN->setEnabled(false);
        ButtonSCHLIESSEN->setEnabled(false);
        try {
            DM1->RunInTransaction([&] {
                // The insert goes through the data module's dataset and not through plain SQL, as
                // the round entries are made by the data module along with it.
                if (!a.Active()) a.Open();
                a.Append();
                try {
                    a.FieldByName("BEWERB_ID").SetAsInteger(bewerbId_);
                    a.FieldByName("PISTOLENBEWERB_ID").setValue(event);
                    a.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId_);
                    a.FieldByName("PISTOLENKLASSEN_ID").setValue(klasse);
                    a.Post();
                } catch (...) {
                    // Takes the dataset out of its append state, so that no half-filled row stays
                    // pending, and passes the error on to the handlers outside the transaction.
                    a.Cancel();
                    throw;
                }
            });
        } catch (const data::DbError& e) {
            buttonsBack();
            // Only a key violation or a contention can mean that another station was quicker. Any
            // other error goes straight to the outer handler; a throw from here does not enter the
            // catch (...) below, so buttonsBack runs just once.
            if (!e.isKeyViolation() && !data::isContention(e)) throw;
            // Another station entered him in the event while ours waited
            // for the key (the check above could not see its insert yet),
            // or is entering him still.
            const QString told = EintragAnderswo(
                data::storedUnder(DM1->IBODatabase, QStringLiteral("PISTOLEN_TEILNEHMER_BEWERB"),
                                  {{"BEWERB_ID", bewerbId_},
                                   {"PISTOLENBEWERB_ID", event},
                                   {"TEILNEHMER_ID", teilnehmerId_}},
                                  {{"PISTOLENKLASSEN_ID", klasse}}),
                TeilnehmerWessen(DM1->IBODatabase, bewerbId_, teilnehmerId_), bewerb);
            if (!told.isEmpty()) {
                platform::showInformation(told);
                return;
            }
            // The entry he was to have is there.
            if (a.Active()) a.Refresh();
        } catch (...) {
            buttonsBack();
            throw;
        }
        // Also reached when the insert failed but the wanted entry is stored already, which counts
        // as a success.
        changed_ = true;
        klassen_->Refresh();
        // The new entry brings round entries with it, which an open dataset shows only after a
        // refresh.
        if (DM1->TPistolenMannschaftTeilnehmer.Active()) DM1->TPistolenMannschaftTeilnehmer.Refresh();
        ButtonZUORDNEN->setEnabled(true);
        ButtonSCHLIESSEN->setEnabled(true);
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

// ------------------------------------------------------------------ change class

TfrmPistolenbewerbAendern::TfrmPistolenbewerbAendern(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPistolenbewerbAendern"));
    setWindowTitle(QStringLiteral("Bewerb ändern"));
    auto* layout = new QVBoxLayout(this);
    DBGridKLASSEN = new TDBGrid;
    DBGridKLASSEN->setReadOnly(true);
    layout->addWidget(DBGridKLASSEN);
    ButtonAENDERN = new QPushButton(QStringLiteral("Ändern"));
    ButtonABBRUCH = new QPushButton(QStringLiteral("Abbruch"));
    layout->addLayout(buttonRow({ButtonAENDERN, ButtonABBRUCH}));
    resize(360, 300);
    connect(ButtonAENDERN, &QPushButton::clicked, this, [this] { ButtonAENDERNClick(); });
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on the grid does not pass through the button, so its disabled state has to be
    // tested here.
    DBGridKLASSEN->OnDblClick = [this] {
        if (ButtonAENDERN->isEnabled()) ButtonAENDERNClick();
    };
}

TfrmPistolenbewerbAendern::~TfrmPistolenbewerbAendern() {
    // Needed for the same reason as in the assign dialog: klassen_ is destroyed before the grid.
    DBGridKLASSEN->setDataSource(nullptr);
}

// The present class is left out of the list: with classes 3, 4 and 7 in the event and an entry in
// class 4, classes 3 and 7 are offered. Its id is needed for this query only and is not kept.
void TfrmPistolenbewerbAendern::SetParam(int bewerbId, int pistolenbewerbId, int pistolenklassenId,
                                         int teilnehmerId) {
    bewerbId_ = bewerbId;
    pistolenbewerbId_ = pistolenbewerbId;
    teilnehmerId_ = teilnehmerId;
    klassen_ = data::Dataset::query(DM1->IBODatabase,
                                    "select pk.pistolenklassen_id, k.bezeichnung from pistolenklassen pk "
                                    "left join klassen k on k.klassen_id = pk.klassen_id "
                                    "where pk.bewerb_id = :B and pk.pistolenbewerb_id = :P "
                                    "and pk.pistolenklassen_id <> :K order by k.bezeichnung",
                                    {{"B", bewerbId}, {"P", pistolenbewerbId}, {"K", pistolenklassenId}});
    klassen_->Open();
    labelDialogColumns(*klassen_, {{"BEZEICHNUNG", "Bezeichnung"}});
    DBGridKLASSEN->setDataSource(klassen_.get());
    DBGridKLASSEN->setColumns({"BEZEICHNUNG"});
    // An event with a single class leaves the list empty and nothing to change to.
    ButtonAENDERN->setEnabled(!klassen_->IsEmpty());
}

bool TfrmPistolenbewerbAendern::ShowModalparam(int bewerbId, int pistolenbewerbId, int pistolenklassenId,
                                               int teilnehmerId) {
    SetParam(bewerbId, pistolenbewerbId, pistolenklassenId, teilnehmerId);
    return exec() == Accepted;
}

// Updates the class in the existing entry instead of deleting and inserting it, so its key stays
// the same. Apart from an empty list, the dialog closes in every case, after an error with
// Rejected.
void TfrmPistolenbewerbAendern::ButtonAENDERNClick() {
    if (!klassen_ || klassen_->IsEmpty()) return;
    bool changed = false;
    try {
        const QVariant klasse = klassen_->FieldByName("PISTOLENKLASSEN_ID").Value();
        DM1->RunInTransaction([&] {
            DM1->IBODatabase.executeForUser(
                "update pistolen_teilnehmer_bewerb set pistolenklassen_id = :K "
                "where bewerb_id = :B and pistolenbewerb_id = :P and teilnehmer_id = :T",
                {{"K", klasse}, {"B", bewerbId_}, {"P", pistolenbewerbId_}, {"T", teilnehmerId_}});
        });
        // Set before the refresh: if only the refresh fails, the error is shown, but the class has
        // been written and the dialog still ends Accepted.
        changed = true;
        if (DM1->TPistolen_Teilnehmer_Bewerb.Active()) DM1->TPistolen_Teilnehmer_Bewerb.Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    done(changed ? Accepted : Rejected);
}

// ------------------------------------------------------------------ targets

TfrmEditPistolenScheibenNummer::TfrmEditPistolenScheibenNummer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEditPistolenScheibenNummer"));
    setWindowTitle(QStringLiteral("Scheibenummer bearbeiten"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    LabelPISTOLENBEWERB = new QLabel;
    LabelRUNDE = new QLabel;
    // Accepts an empty field and up to ten digits, but no sign or blank. Ten digits can still be
    // more than an int holds, which ButtonOKClick checks.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), this);
    EditSCHEIBE_VON = new QLineEdit;
    EditSCHEIBE_BIS = new QLineEdit;
    for (QLineEdit* e : {EditSCHEIBE_VON, EditSCHEIBE_BIS}) {
        e->setMaxLength(10);
        e->setValidator(digits);
    }
    form->addRow(QStringLiteral("Pistolenbewerb"), LabelPISTOLENBEWERB);
    form->addRow(QStringLiteral("Runde"), LabelRUNDE);
    form->addRow(QStringLiteral("Scheibe von"), EditSCHEIBE_VON);
    form->addRow(QStringLiteral("Scheibe bis"), EditSCHEIBE_BIS);
    layout->addLayout(form);
    ButtonOK = new QPushButton(QStringLiteral("OK"));
    ButtonABBRUCH = new QPushButton(QStringLiteral("Abbruch"));
    ButtonOK->setDefault(true);
    layout->addLayout(buttonRow({ButtonOK, ButtonABBRUCH}));
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    // Escape rejects the dialog as "Abbruch" does.
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

// The four ids together name one round entry, and the same four are the condition of the update in
// ButtonOKClick.
void TfrmEditPistolenScheibenNummer::SetParam(int bewerbId, int pistolenbewerbId, int teilnehmerId,
                                              int unterbewerbId) {
    bewerbId_ = bewerbId;
    pistolenbewerbId_ = pistolenbewerbId;
    teilnehmerId_ = teilnehmerId;
    unterbewerbId_ = unterbewerbId;
    auto q = data::Dataset::query(
        DM1->IBODatabase,
        "select p.bezeichnung as pistolenbewerb, u.bezeichnung as runde, mt.scheibe_von, mt.scheibe_bis "
        "from pistolenmannschaftteilnehmer mt "
        "join pistolenbewerb p on p.bewerb_id = mt.bewerb_id and p.pistolenbewerb_id = mt.pistolenbewerb_id "
        "join unterbewerb u on u.bewerb_id = mt.bewerb_id and u.unterbewerb_id = mt.unterbewerb_id "
        "where mt.bewerb_id = :B and mt.pistolenbewerb_id = :P and mt.teilnehmer_id = :T "
        "and mt.unterbewerb_id = :U",
        {{"B", bewerbId}, {"P", pistolenbewerbId}, {"T", teilnehmerId}, {"U", unterbewerbId}});
    q->Open();
    if (q->IsEmpty()) return;
    LabelPISTOLENBEWERB->setText(q->FieldByName("PISTOLENBEWERB").AsString());
    LabelRUNDE->setText(q->FieldByName("RUNDE").AsString());
    for (auto [edit, field] :
         {std::pair{EditSCHEIBE_VON, "SCHEIBE_VON"}, std::pair{EditSCHEIBE_BIS, "SCHEIBE_BIS"}}) {
        data::Field& f = q->FieldByName(QString::fromLatin1(field));
        // A null is shown as an empty field, a stored 0 as "0".
        edit->setText(f.IsNull() ? QString() : QString::number(f.AsInteger()));
    }
}

bool TfrmEditPistolenScheibenNummer::ShowModalParam(int bewerbId, int pistolenbewerbId, int teilnehmerId,
                                                    int unterbewerbId) {
    SetParam(bewerbId, pistolenbewerbId, teilnehmerId, unterbewerbId);
    return exec() == Accepted;
}

// Checks both numbers before anything is written, so either both are stored or neither. For
// example 2147483647 is accepted, while 2147483648 brings the message and puts the focus on its
// field.
void TfrmEditPistolenScheibenNummer::ButtonOKClick() {
    // An empty text converts to 0. The 64-bit type holds any ten digits, up to 9999999999, so the
    // size can be compared before the values are narrowed to int for the update.
    qint64 von = EditSCHEIBE_VON->text().toLongLong();
    qint64 bis = EditSCHEIBE_BIS->text().toLongLong();
    // Ten digits may exceed what the column holds.
    for (QLineEdit* e : {EditSCHEIBE_VON, EditSCHEIBE_BIS})
        if (e->text().toLongLong() > std::numeric_limits<int>::max()) {
            platform::showError(TranslateString(QStringLiteral("Die Scheibennummer ist zu groß!")));
            e->setFocus();
            return;
        }
    try {
        DM1->IBODatabase.executeForUser(
            "update pistolenmannschaftteilnehmer set scheibe_von = :V, scheibe_bis = :BI "
            "where bewerb_id = :B and pistolenbewerb_id = :P and teilnehmer_id = :T "
            "and unterbewerb_id = :U",
            {{"V", int(von)},
             {"BI", int(bis)},
             {"B", bewerbId_},
             {"P", pistolenbewerbId_},
             {"T", teilnehmerId_},
             {"U", unterbewerbId_}});
        if (DM1->TPistolenMannschaftTeilnehmer.Active()) DM1->TPistolenMannschaftTeilnehmer.Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
        // Leaves the dialog open with the typed numbers still in the fields.
        return;
    }
    accept();
}
