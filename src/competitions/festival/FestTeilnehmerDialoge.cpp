/*
 * Lets the user enter, change or sell something for one participant in modal dialogs backed by the
 * database. Prepare stores the ids and loads the choices, and it must run before any action,
 * because the later queries and writes take the ids from the members; ShowModalParam calls it and
 * then runs the modal loop. Class choices come from a read-only dataset that each class dialog
 * owns and closes in done, while the sale and badge dialogs keep ids as combo box item data.
 * Entries and class changes go through festeintrag, sales through shared tables of the data
 * module, badges through a direct insert. A failed write is reported and leaves the dialog open
 * for another try.
 */
#include "competitions/festival/FestTeilnehmerDialoge.h"

#include "competitions/festival/FestEintrag.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Query.h"
#include "data/StationWrite.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Rows of a query as (first column, second column) pairs.
QList<std::pair<QVariant, QString>> pairs(const QString& sql, const QVariantMap& params) {
    // The first column stays a QVariant, so an id can later be bound or stored without conversion;
    // only the second is turned into text. The whole result is read before returning, and no rows
    // give an empty list.
    data::Query q(DM1->IBODatabase, sql);
    q.bind(params);
    q.exec();
    QList<std::pair<QVariant, QString>> list;
    while (q.next())
        list.append({q.value(0), q.value(1).toString()});
    return list;
}

// Replaces the items without sending signals, so a handler on currentIndexChanged does not run
// here. A caller that depends on such a handler must call it afterwards, as
// TfrmFestAbzeichenZuteilen::Prepare does with ReadAbzeichen. An empty list leaves index -1, for
// which currentData() is a null QVariant; the guards in the dialogs rely on that.
void fill(QComboBox* box, const QList<std::pair<QVariant, QString>>& items) {
    const QSignalBlocker quiet(box);
    box->clear();
    for (const auto& [id, text] : items)
        box->addItem(text, id);
    box->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

// The stretch comes first and takes up the spare width, which pushes the buttons to the right
// edge. The row has no parent until the caller hands it to addLayout, which takes ownership.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

} // namespace

// ------------------------------------------------------------ Bewerb zuordnen

TfrmFestBewerbZuordnen::TfrmFestBewerbZuordnen(QWidget* owner) : QDialog(owner) {
    setObjectName("frmFestBewerbZuordnen");
    setWindowTitle("Bewerb zuordnen");
    auto* layout = new QVBoxLayout(this);
    LabelNAME = new QLabel;
    auto* name = new QFormLayout;
    name->addRow("Name:", LabelNAME);
    layout->addLayout(name);
    DBGridKLASSEN = new TDBGrid;
    DBGridKLASSEN->setReadOnly(true);
    layout->addWidget(DBGridKLASSEN, 1);
    CheckBoxKOMBINIERT = new QCheckBox("Kombiniert mit");
    ComboBoxKOMBINIERT = new QComboBox;
    auto* combi = new QHBoxLayout;
    combi->addWidget(CheckBoxKOMBINIERT);
    combi->addWidget(ComboBoxKOMBINIERT, 1);
    layout->addLayout(combi);
    ButtonZUORDNEN = new QPushButton("&Zuordnen");
    ButtonSCHLIESSEN = new QPushButton("&Schließen");
    layout->addLayout(buttonRow({ButtonZUORDNEN, ButtonSCHLIESSEN}));
    resize(560, 420);

    // Lists the classes of the competition, leaving out each sub-competition in which the
    // participant already has an entry. The test ignores the class: if a sub-competition has three
    // classes and he is entered in one, all three disappear. The ids and SCHUSS_PRO_SERIE are
    // selected for Zuordnen and ReadKombiniert and are not shown as columns.
    QKlassen = std::make_unique<data::Dataset>(
        DM1->IBODatabase, data::DatasetKind::Query,
        "select u.bezeichnung, k.bezeichnung as altersklasse, fk.unterbewerb_id, fk.festklassen_id, "
        "u.schuss_pro_serie from festklassen fk "
        "join unterbewerb u on u.bewerb_id = fk.bewerb_id and u.unterbewerb_id = fk.unterbewerb_id "
        "join klassen k on k.klassen_id = fk.klassen_id "
        "where fk.bewerb_id = :B and not exists (select 1 from festteilnehmerklassen e "
        "where e.bewerb_id = fk.bewerb_id and e.unterbewerb_id = fk.unterbewerb_id and e.teilnehmer_id = :T) "
        "order by u.bezeichnung, k.bezeichnung");
    QKlassen->setReadOnly(true);
    QKlassen->AfterOpen = [](data::Dataset& d) {
        d.FieldByName("BEZEICHNUNG").setDisplayLabel("Bezeichnung");
        d.FieldByName("ALTERSKLASSE").setDisplayLabel("Altersklasse");
    };
    DBGridKLASSEN->setDataSource(QKlassen.get());
    DBGridKLASSEN->setColumns({"BEZEICHNUNG", "ALTERSKLASSE"});
    // A second link to the same dataset beside the grid's: it refills the combination targets when
    // the data changes, since they depend on the selected row.
    link_ = std::make_unique<TDataLink>();
    link_->setDataSource(QKlassen.get());
    link_->OnDataChange = [this] { ReadKombiniert(); };

    DBGridKLASSEN->OnDblClick = [this] { Zuordnen(); };
    connect(ButtonZUORDNEN, &QPushButton::clicked, this, [this] { Zuordnen(); });
    connect(ButtonSCHLIESSEN, &QPushButton::clicked, this, &QDialog::accept);
}

// The members are destroyed before the QWidget base deletes the child widgets, so the grid
// outlives QKlassen and has to let go of it here. The link goes first, so its callback cannot run
// ReadKombiniert while the dialog is being taken apart.
TfrmFestBewerbZuordnen::~TfrmFestBewerbZuordnen() {
    link_.reset();
    DBGridKLASSEN->setDataSource(nullptr);
}

// The result of exec() is ignored on purpose of the return value: Ergebnis tells whether an entry
// was made, so leaving with Escape after a successful entry still returns true.
bool TfrmFestBewerbZuordnen::ShowModalParam(int bewerbId, int teilnehmerId) {
    Prepare(bewerbId, teilnehmerId);
    exec();
    return Ergebnis;
}

// The ids are stored first because readKlassen and ReadKombiniert bind them from the members.
void TfrmFestBewerbZuordnen::Prepare(int bewerbId, int teilnehmerId) {
    bewerbId_ = bewerbId;
    teilnehmerId_ = teilnehmerId;
    const QVariantMap p{{"B", bewerbId}, {"T", teilnehmerId}};
    LabelNAME->setText(DM1->IBODatabase
                           .selectValue("select s.zuname || ' ' || s.vorname from teilnehmer t "
                                        "join schuetzen s on s.schuetzen_id = t.schuetzen_id "
                                        "where t.bewerb_id = :B and t.teilnehmer_id = :T",
                                        p)
                           .toString());
    CheckBoxKOMBINIERT->setChecked(false);
    readKlassen();
}

// Closing and reopening runs the query again with the current ids, so entries made since the last
// read take effect. ReadKombiniert is called directly as well, so the targets match the new
// selection whatever the link reported during opening.
void TfrmFestBewerbZuordnen::readKlassen() {
    QKlassen->Close();
    QKlassen->setParams({{"B", bewerbId_}, {"T", teilnehmerId_}});
    QKlassen->Open();
    ReadKombiniert();
}

// Offers classes of other sub-competitions that the participant has not entered and whose series
// are no longer than the selected one's. With 10 shots per series in the selected row, targets
// with 5 or 10 are offered and one with 20 is not. Without a selected row the box is emptied, so
// no target of an earlier row stays behind.
void TfrmFestBewerbZuordnen::ReadKombiniert() {
    if (!QKlassen->Active() || QKlassen->IsEmpty()) {
        fill(ComboBoxKOMBINIERT, {});
        return;
    }
    data::Query q(DM1->IBODatabase,
                  "select fk.unterbewerb_id, fk.festklassen_id, u.bezeichnung || ' / ' || k.bezeichnung "
                  "from festklassen fk "
                  "join unterbewerb u on u.bewerb_id = fk.bewerb_id and u.unterbewerb_id = fk.unterbewerb_id "
                  "join klassen k on k.klassen_id = fk.klassen_id "
                  "where fk.bewerb_id = :B and fk.unterbewerb_id <> :U and u.schuss_pro_serie <= :S "
                  "and not exists (select 1 from festteilnehmerklassen e where e.bewerb_id = fk.bewerb_id "
                  "and e.unterbewerb_id = fk.unterbewerb_id and e.teilnehmer_id = :T) "
                  "order by u.bezeichnung, k.bezeichnung");
    q.bind({{"B", bewerbId_},
            {"U", QKlassen->FieldByName("UNTERBEWERB_ID").Value()},
            {"S", QKlassen->FieldByName("SCHUSS_PRO_SERIE").AsInteger()},
            {"T", teilnehmerId_}});
    q.exec();
    const QSignalBlocker quiet(ComboBoxKOMBINIERT);
    ComboBoxKOMBINIERT->clear();
    // Each item carries both ids as a list, sub-competition first and class second; Zuordnen reads
    // them by position.
    while (q.next())
        ComboBoxKOMBINIERT->addItem(q.value(2).toString(), QVariantList{q.value(0), q.value(1)});
    ComboBoxKOMBINIERT->setCurrentIndex(ComboBoxKOMBINIERT->count() > 0 ? 0 : -1);
}

// Enters the participant in the selected class, optionally combined with a target. The grid's
// double click leads here too, so an empty or closed list has to be caught first.
void TfrmFestBewerbZuordnen::Zuordnen() {
    if (!QKlassen->Active() || QKlassen->IsEmpty()) return;
    // Stays without a value when the box is not ticked, which passes on an entry without
    // combination.
    std::optional<festeintrag::Ziel> ziel;
    if (CheckBoxKOMBINIERT->isChecked()) {
        const QVariantList target = ComboBoxKOMBINIERT->currentData().toList();
        // Ticked without a target: nothing to combine with.
        if (target.size() != 2) return;
        // Item data [7, 12] becomes sub-competition 7 and class 12, in the order ReadKombiniert
        // stored them.
        ziel = festeintrag::Ziel{target[0].toInt(), target[1].toInt()};
    }
    try {
        const festeintrag::Ergebnis ergebnis = festeintrag::Zuordnen(
            *DM1, bewerbId_, teilnehmerId_, QKlassen->FieldByName("UNTERBEWERB_ID").AsInteger(),
            QKlassen->FieldByName("FESTKLASSEN_ID").AsInteger(), ziel);
        // Only Eingetragen leaves the switch and reaches the success steps below; the other
        // outcomes show a message and return with Ergebnis unchanged, so an earlier success in the
        // same dialog is kept.
        switch (ergebnis.zuordnung) {
        case festeintrag::Zuordnung::SelbstKombiniert:
            platform::showError("Ein Bewerb kann nicht mit sich selbet kombiniert werden!");
            return;
        case festeintrag::Zuordnung::SchonDabei:
            platform::showInformation("Der Schütze nimmt am gewählten Berwerb schon teil!");
            return;
        case festeintrag::Zuordnung::AnderswoEingetragen:
        case festeintrag::Zuordnung::AnderswoInArbeit:
            platform::showInformation(ergebnis.meldung);
            // The message concerns another station's work, so the list is read again to pick up
            // what that station has stored by now.
            readKlassen();
            return;
        case festeintrag::Zuordnung::Eingetragen:
            break;
        }
    } catch (const std::exception& e) {
        ShowDataError(e);
        return;
    }
    // The dialog stays open for further entries. Reading again removes the classes of the
    // sub-competition just entered, and clearing the tick keeps the next entry from being combined
    // unless the user asks for it again.
    readKlassen();
    CheckBoxKOMBINIERT->setChecked(false);
    Ergebnis = true;
}

// Accepting, rejecting and Escape all end in done, so the query is closed on each of these ways
// out. Prepare opens it again with new parameters.
void TfrmFestBewerbZuordnen::done(int r) {
    QKlassen->Close();
    QDialog::done(r);
}

// ------------------------------------------------------------ Bewerb ändern

TfrmFestBewerbAendern::TfrmFestBewerbAendern(QWidget* owner) : QDialog(owner) {
    setObjectName("frmFestBewerbAendern");
    setWindowTitle("Bewerb ändern");
    auto* layout = new QVBoxLayout(this);
    DBGridKLASSEN = new TDBGrid;
    DBGridKLASSEN->setReadOnly(true);
    layout->addWidget(DBGridKLASSEN, 1);
    ButtonAENDERN = new QPushButton("Ändern");
    ButtonABBRUCH = new QPushButton("Abbruch");
    layout->addLayout(buttonRow({ButtonAENDERN, ButtonABBRUCH}));
    resize(360, 320);
    // Offers the other classes of the same sub-competition; the current class is excluded by :F,
    // so choosing a row means a real change.
    QKlassen = std::make_unique<data::Dataset>(DM1->IBODatabase, data::DatasetKind::Query,
                                               "select fk.festklassen_id, k.bezeichnung from festklassen fk "
                                               "join klassen k on k.klassen_id = fk.klassen_id "
                                               "where fk.bewerb_id = :B and fk.unterbewerb_id = :U and "
                                               "fk.festklassen_id <> :F order by k.bezeichnung");
    QKlassen->setReadOnly(true);
    QKlassen->AfterOpen = [](data::Dataset& d) {
        d.FieldByName("BEZEICHNUNG").setDisplayLabel("Bezeichnung");
    };
    DBGridKLASSEN->setDataSource(QKlassen.get());
    DBGridKLASSEN->setColumns({"BEZEICHNUNG"});
    DBGridKLASSEN->OnDblClick = [this] { Aendern(); };
    connect(ButtonAENDERN, &QPushButton::clicked, this, [this] { Aendern(); });
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

// As in the dialog above, the grid is deleted after QKlassen and must not keep pointing to it.
TfrmFestBewerbAendern::~TfrmFestBewerbAendern() {
    DBGridKLASSEN->setDataSource(nullptr);
}

bool TfrmFestBewerbAendern::ShowModalParam(int bewerbId, int unterbewerbId, int festklassenId,
                                           int teilnehmerId) {
    Prepare(bewerbId, unterbewerbId, festklassenId, teilnehmerId);
    exec();
    return Ergebnis;
}

// With no other class to change to, the button is disabled. The double click does not go through
// the button, which is why Aendern tests for an empty list again.
void TfrmFestBewerbAendern::Prepare(int bewerbId, int unterbewerbId, int festklassenId, int teilnehmerId) {
    bewerbId_ = bewerbId;
    unterbewerbId_ = unterbewerbId;
    festklassenId_ = festklassenId;
    teilnehmerId_ = teilnehmerId;
    QKlassen->Close();
    QKlassen->setParams({{"B", bewerbId}, {"U", unterbewerbId}, {"F", festklassenId}});
    QKlassen->Open();
    ButtonAENDERN->setEnabled(!QKlassen->IsEmpty());
}

// Passes the old class from Prepare together with the selected new one. The new id has to be read
// before accept(), because accept() leads to done, which closes the dataset. On an error neither
// Ergebnis nor the dialog changes.
void TfrmFestBewerbAendern::Aendern() {
    if (!QKlassen->Active() || QKlassen->IsEmpty()) return;
    try {
        festeintrag::KlasseAendern(*DM1, bewerbId_, unterbewerbId_, teilnehmerId_, festklassenId_,
                                   QKlassen->FieldByName("FESTKLASSEN_ID").AsInteger());
    } catch (const std::exception& e) {
        ShowDataError(e);
        return;
    }
    Ergebnis = true;
    accept();
}

void TfrmFestBewerbAendern::done(int r) {
    QKlassen->Close();
    QDialog::done(r);
}

// ------------------------------------------------------------ sales

TfrmFestVerkauf::TfrmFestVerkauf(const QString& caption, const QString& choice, QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    DateEditDATUM = new QDateEdit;
    DateEditDATUM->setCalendarPopup(true);
    DateEditDATUM->setDisplayFormat("dd.MM.yyyy");
    EditSTUECK = new QLineEdit;
    EditPREIS = new QLineEdit;
    EditBEMERKUNG = new QLineEdit;
    limitToCharacters(EditBEMERKUNG, 100);
    ComboBoxAUSWAHL = new QComboBox;
    form->addRow("Datum:", DateEditDATUM);
    form->addRow(choice, ComboBoxAUSWAHL);
    form->addRow("Stück:", EditSTUECK);
    form->addRow("Preis:", EditPREIS);
    form->addRow("Bemerkung:", EditBEMERKUNG);
    layout->addLayout(form);
    ButtonKAUFEN = new QPushButton("Kaufen");
    ButtonABBRUCH = new QPushButton("Abbruch");
    layout->addLayout(buttonRow({ButtonKAUFEN, ButtonABBRUCH}));
    connect(ButtonKAUFEN, &QPushButton::clicked, this, [this] { Kaufen(); });
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmFestVerkauf::ShowModalParam(int bewerbId, int teilnehmerId) {
    Prepare(bewerbId, teilnehmerId);
    exec();
    return Ergebnis;
}

// The ids must be set before Auswahl() is called, since the series dialog filters by bewerbId_.
// Without any choice the purchase button stays disabled.
void TfrmFestVerkauf::Prepare(int bewerbId, int teilnehmerId) {
    bewerbId_ = bewerbId;
    teilnehmerId_ = teilnehmerId;
    DateEditDATUM->setDate(platform::today());
    EditSTUECK->setText("0");
    EditPREIS->setText("0");
    fill(ComboBoxAUSWAHL, Auswahl());
    ButtonKAUFEN->setEnabled(ComboBoxAUSWAHL->count() > 0);
}

// Checks the input, then adds one row to the subclass's table. Nothing touches the table until
// both numbers have parsed, so a typing error leaves no row half filled.
void TfrmFestVerkauf::Kaufen() {
    if (ComboBoxAUSWAHL->currentIndex() < 0) return;
    bool okStueck = false, okPreis = false;
    const int stueck = QLocale().toInt(EditSTUECK->text().trimmed(), &okStueck);
    double preis = QLocale().toDouble(EditPREIS->text().trimmed(), &okPreis);
    // The user's locale is tried first and the C locale only if that fails. Under a German locale
    // "2,50" gives 2.5 at once, while "1234.56" is refused there and then read as 1234.56. A text
    // valid in the first reading keeps that meaning: "1.250" is 1250.
    if (!okPreis) preis = QLocale::c().toDouble(EditPREIS->text().trimmed(), &okPreis);
    if (!okStueck || !okPreis) {
        platform::showError("Bitte geben Sie für Stück und Preis gültige Zahlen ein!");
        return;
    }
    data::Dataset& t = Tabelle();
    try {
        // The table belongs to the data module and is shared, so it may be open already, and it is
        // left open afterwards.
        if (!t.Active()) t.Open();
        t.Append();
        t.FieldByName("BEWERB_ID").SetAsInteger(bewerbId_);
        t.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId_);
        // Sales carry the chosen day at midnight, without a time of day.
        t.FieldByName("DATUM").SetAsDateTime(QDateTime(DateEditDATUM->date(), QTime(0, 0)));
        t.FieldByName("STUECK").SetAsInteger(stueck);
        t.FieldByName("PREIS").SetAsFloat(preis);
        const QString bemerkung = EditBEMERKUNG->text();
        // An empty remark is stored as NULL, not as an empty string. The text is not trimmed, so a
        // remark of blanks counts as text.
        if (bemerkung.isEmpty())
            t.FieldByName("BEMERKUNG").Clear();
        else
            t.FieldByName("BEMERKUNG").SetAsString(bemerkung);
        // The only field that differs between the kinds of sale; it has to be set before Post
        // writes the row.
        SetAuswahl(t, ComboBoxAUSWAHL->currentData());
        t.Post();
    } catch (const std::exception& e) {
        // A failure after Append leaves the shared table in insert state. Cancel drops the
        // unfinished row before the message appears, so other users of the table and a second try
        // do not meet it.
        if (t.State() != data::DatasetState::Browse) t.Cancel();
        ShowDataError(e);
        return;
    }
    Ergebnis = true;
    accept();
}

TfrmFestSerienZuordnen::TfrmFestSerienZuordnen(QWidget* owner)
    : TfrmFestVerkauf("Serien kaufen", "Bewerb:", owner) {
    setObjectName("frmFestSerienZuordnen");
}

// Lists all sub-competitions of the competition, including those the participant has not entered.
QList<std::pair<QVariant, QString>> TfrmFestSerienZuordnen::Auswahl() {
    return pairs(
        "select unterbewerb_id, bezeichnung from unterbewerb where bewerb_id = :B order by bezeichnung",
        {{"B", bewerbId_}});
}

data::Dataset& TfrmFestSerienZuordnen::Tabelle() {
    return DM1->TSerien_Verkauf;
}

void TfrmFestSerienZuordnen::SetAuswahl(data::Dataset& row, const QVariant& id) {
    row.FieldByName("UNTERBEWERB_ID").setValue(id);
}

TfrmFestMunitionZuordnen::TfrmFestMunitionZuordnen(QWidget* owner)
    : TfrmFestVerkauf("Munition kaufen", "Munition:", owner) {
    setObjectName("frmFestMunitionZuordnen");
}

// Ammunition does not depend on the competition, so the query takes no parameters and both ids are
// unused here.
QList<std::pair<QVariant, QString>> TfrmFestMunitionZuordnen::Auswahl() {
    return pairs("select munition_id, bezeichnung from munition order by bezeichnung", {});
}

data::Dataset& TfrmFestMunitionZuordnen::Tabelle() {
    return DM1->TMunition_Verkauf;
}

void TfrmFestMunitionZuordnen::SetAuswahl(data::Dataset& row, const QVariant& id) {
    // The sales table spells its column MUNITIONS_ID, while the list query reads munition_id.
    row.FieldByName("MUNITIONS_ID").setValue(id);
}

// ------------------------------------------------------------ badges

TfrmFestAbzeichenZuteilen::TfrmFestAbzeichenZuteilen(QWidget* owner) : QDialog(owner) {
    setObjectName("frmFestAbzeichenZuteilen");
    setWindowTitle("Abzeichen zuteilen");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBoxUNTERBEWERB = new QComboBox;
    ComboBoxABZEICHEN = new QComboBox;
    DateEditZEITPUNKT = new QDateEdit;
    DateEditZEITPUNKT->setCalendarPopup(true);
    DateEditZEITPUNKT->setDisplayFormat("dd.MM.yyyy");
    form->addRow("Unterbewerb:", ComboBoxUNTERBEWERB);
    form->addRow("Abzeichen:", ComboBoxABZEICHEN);
    form->addRow("Zeitpunkt:", DateEditZEITPUNKT);
    layout->addLayout(form);
    ButtonZUTEILEN = new QPushButton("Zuteilen");
    ButtonABBRUCH = new QPushButton("Abbruch");
    layout->addLayout(buttonRow({ButtonZUTEILEN, ButtonABBRUCH}));
    // The badges on offer depend on the sub-competition, so each change by the user loads them
    // again.
    connect(ComboBoxUNTERBEWERB, &QComboBox::currentIndexChanged, this, [this] { ReadAbzeichen(); });
    connect(ButtonZUTEILEN, &QPushButton::clicked, this, [this] { Zuteilen(); });
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmFestAbzeichenZuteilen::ShowModalParam(int bewerbId, int teilnehmerId) {
    Prepare(bewerbId, teilnehmerId);
    exec();
}

// Only sub-competitions in which the participant has an entry are offered. fill sends no signal,
// so ReadAbzeichen is called here for the first item; otherwise the badge list would still belong
// to the previous contents.
void TfrmFestAbzeichenZuteilen::Prepare(int bewerbId, int teilnehmerId) {
    bewerbId_ = bewerbId;
    teilnehmerId_ = teilnehmerId;
    DateEditZEITPUNKT->setDate(platform::today());
    fill(ComboBoxUNTERBEWERB,
         pairs("select u.unterbewerb_id, u.bezeichnung from unterbewerb u where u.bewerb_id = :B and exists "
               "(select 1 from festteilnehmerklassen e where e.bewerb_id = u.bewerb_id "
               "and e.unterbewerb_id = u.unterbewerb_id and e.teilnehmer_id = :T) order by u.bezeichnung",
               {{"B", bewerbId}, {"T", teilnehmerId}}));
    ReadAbzeichen();
}

// Without a sub-competition the current data is null and the badge list is emptied instead of
// queried. Either way check() follows, so the button matches the new lists.
void TfrmFestAbzeichenZuteilen::ReadAbzeichen() {
    const QVariant u = ComboBoxUNTERBEWERB->currentData();
    if (u.isNull())
        fill(ComboBoxABZEICHEN, {});
    else
        fill(ComboBoxABZEICHEN,
             pairs("select a.abzeichen_id, a.bezeichnung from abzeichen a where not exists "
                   "(select 1 from festabzeichenteilnehmer f where f.abzeichen_id = a.abzeichen_id "
                   "and f.bewerb_id = :B and f.unterbewerb_id = :U and f.teilnehmer_id = :T) order by "
                   "a.bezeichnung",
                   {{"B", bewerbId_}, {"U", u}, {"T", teilnehmerId_}}));
    check();
}

void TfrmFestAbzeichenZuteilen::check() {
    ButtonZUTEILEN->setEnabled(ComboBoxUNTERBEWERB->count() > 0 && ComboBoxABZEICHEN->count() > 0);
}

// Closes the dialog only if AbzeichenZuteilen returns an empty text. A text means nothing was
// given; it is shown and the choices stay for another try.
void TfrmFestAbzeichenZuteilen::Zuteilen() {
    const QVariant u = ComboBoxUNTERBEWERB->currentData();
    const QVariant a = ComboBoxABZEICHEN->currentData();
    if (u.isNull() || a.isNull()) return;
    QString nicht;
    try {
        // The chosen day is combined with the present time of day: picking yesterday at 15:20
        // stores yesterday, 15:20.
        nicht = AbzeichenZuteilen(*DM1, bewerbId_, u.toInt(), teilnehmerId_, a.toInt(),
                                  QDateTime(DateEditZEITPUNKT->date(), platform::now().time()));
    } catch (const std::exception& e) {
        ShowDataError(e);
        return;
    }
    if (!nicht.isEmpty()) {
        platform::showError(nicht);
        return;
    }
    accept();
}

// Inserts first and looks at the table only when the insert fails, so a badge given by another
// station between reading the list and confirming is still noticed.
QString AbzeichenZuteilen(TDM1& dm, int bewerbId, int unterbewerbId, int teilnehmerId, int abzeichenId,
                          const QDateTime& datum) {
    data::Connection& c = dm.IBODatabase;
    // The map's names serve both as the insert's parameters and as the columns for the lookup
    // below. The date is added to a copy only, because a badge with another date is still the same
    // badge; the date already stored then remains.
    const QVariantMap key{{"BEWERB_ID", bewerbId},
                          {"UNTERBEWERB_ID", unterbewerbId},
                          {"TEILNEHMER_ID", teilnehmerId},
                          {"ABZEICHEN_ID", abzeichenId}};
    QVariantMap params = key;
    params.insert("D", datum);
    try {
        c.executeForUser("insert into festabzeichenteilnehmer (bewerb_id, unterbewerb_id, teilnehmer_id, "
                         "abzeichen_id, datum) values (:BEWERB_ID, :UNTERBEWERB_ID, :TEILNEHMER_ID, "
                         ":ABZEICHEN_ID, :D)",
                         params);
    } catch (const data::DbError& error) {
        // Only a duplicate key or contention with another station is handled here; other database
        // errors go on to the caller unchanged.
        if (!error.isKeyViolation() && !data::isContention(error)) throw;
        // Another station gave him the same badge while ours waited for the
        // key: given, as the user wanted. Or it is giving it still.
        if (data::storedUnder(c, QStringLiteral("FESTABZEICHENTEILNEHMER"), key, {}) ==
            data::Stored::Nothing) {
            const QString abzeichen =
                c.selectValue("select bezeichnung from abzeichen where abzeichen_id = :A",
                              {{"A", abzeichenId}})
                    .toString();
            const QString unterbewerb =
                c.selectValue(
                     "select bezeichnung from unterbewerb where bewerb_id = :B and unterbewerb_id = :U",
                     {{"B", bewerbId}, {"U", unterbewerbId}})
                    .toString();
            return QStringLiteral("%1 bekommt gerade an einer anderen Station das Abzeichen „%2“ in „%3“; es "
                                  "wurde nichts zugeteilt. Bitte versuchen Sie es gleich noch einmal.")
                .arg(TeilnehmerWessen(c, bewerbId, teilnehmerId), abzeichen, unterbewerb);
        }
    }
    data::Dataset& f = dm.TFestabzeichenteilnehmer;
    // The insert bypassed this dataset, so it must be refreshed to show the row. That happens only
    // while browsing, to leave an edit in progress alone.
    if (f.Active() && f.State() == data::DatasetState::Browse) f.Refresh();
    return {};
}
