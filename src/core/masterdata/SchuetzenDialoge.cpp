/*
 * Implements the dialogs that find, enter and edit shooters or assign events to them, and the
 * field panel the entry and edit dialogs embed. The panel's controls write straight into the
 * current row of DM1->TSchuetzen, so a dialog puts that table into insert or edit state when
 * shown, posts on save and cancels the row on every other way out. ShowModalParam stores its
 * arguments before exec, because showEvent reads them. The chooser passes its typed names to the
 * entry dialog and returns the new id as its own choice.
 */
#include "core/masterdata/SchuetzenDialoge.h"
#include "core/datamodule/DatasetSteps.h"

#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "core/widgets/TranslateForm.h"
#include "data/Error.h"
#include "data/Query.h"
#include "platform/Messages.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Works on plain ASCII letters only and raises just the first character of the whole text, not of
// each word: "ANNA MARIA" becomes "Anna maria". An empty text comes back empty.
QString PrepareName(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() - 'A' + 'a');
    if (!out.isEmpty() && out[0] >= QLatin1Char('a') && out[0] <= QLatin1Char('z'))
        out[0] = QChar(out[0].unicode() - 'a' + 'A');
    return out;
}

namespace {

void showDbError(const std::exception& e) {
    ShowDataError(e); // a rule's silent stop (it said why) shows nothing
}

using dmsteps::editing;

} // namespace

// ---------------------------------------------------------------- TSchuetzenFelder

TSchuetzenFelder::TSchuetzenFelder(bool registerPage, int statusValues, QWidget* parent) : QWidget(parent) {
    // The grid has four columns: label and control on the left (0 and 1), label and control on the
    // right (2 and 3). The variable row is shared by the helpers below, so the order of their
    // calls decides the layout.
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Creates a control that knows its field but has no data source yet; being in bound_ is what
    // gets it connected in Bind. A control left out of that list would stay without data.
    auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataField(QString::fromLatin1(field));
        bound_.append(e);
        return e;
    };
    // The list table is remembered as a pointer to a member of TDM1, not as an address, so the
    // panel can be built before the data module exists.
    auto lookup = [&](const char* field, const char* name, data::Dataset TDM1::*list, const char* key,
                      const char* shown) {
        auto* c = new TDBLookupComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setDataField(QString::fromLatin1(field));
        c->setKeyField(QString::fromLatin1(key));
        c->setListField(QString::fromLatin1(shown));
        bound_.append(c);
        lists_.append({c, list});
        return c;
    };
    // A left-hand control without an extra button leaves row where it is, so that a right-hand one
    // can follow beside it. A right-hand control, or one with an extra button, ends the row.
    // Anrede (column 0) and Titel (column 2) thus share row 1.
    auto line = [&](const QString& label, QWidget* w, int column = 0, QWidget* extra = nullptr) {
        auto* l = new QLabel(label, this);
        l->setBuddy(w);
        grid->addWidget(l, row, column);
        if (extra) {
            auto* box = new QHBoxLayout;
            box->addWidget(w, 1);
            box->addWidget(extra);
            grid->addLayout(box, row, column + 1);
        } else {
            grid->addWidget(w, row, column + 1);
        }
        if (column == 0 && !extra) return;
        ++row;
    };
    // Ends a row by hand when a left-hand control has no partner; without it the next left-hand
    // control would land in the same cells.
    auto next = [&] { ++row; };

    DBEditSCHUETZEN_NUMMER = edit("SCHUETZEN_NUMMER", "DBEditSCHUETZEN_NUMMER");
    if (!registerPage) DBEditSCHUETZEN_NUMMER->setReadOnlyLink(true);
    line(QString::fromUtf8(registerPage ? "Mitglied. Nr.:" : "Mitglied Nr.:"), DBEditSCHUETZEN_NUMMER);
    next();
    DBLookupComboANREDE = lookup("ANREDE_ID", "DBLookupComboANREDE", &TDM1::TAnrede, "ANREDE_ID", "TEXT");
    line(QStringLiteral("Anrede:"), DBLookupComboANREDE);
    DBEditTITEL = edit("TITEL", "DBEditTITEL");
    line(QStringLiteral("Titel:"), DBEditTITEL, 2);
    DBEditZUNAME = edit("ZUNAME", "DBEditZUNAME");
    line(QStringLiteral("Zuname:"), DBEditZUNAME);
    DBEditVORNAME = edit("VORNAME", "DBEditVORNAME");
    line(QStringLiteral("Vorname:"), DBEditVORNAME, 2);
    DBEditSTRASSE = edit("STRASSE", "DBEditSTRASSE");
    line(QString::fromUtf8("Straße:"), DBEditSTRASSE);
    next();
    DBLookupComboORT = lookup("ORTE_ID", "DBLookupComboORT", &TDM1::TOrte, "ORTE_ID", "BEZEICHNUNG;PLZ;NATION");
    // On the register page the button pointer stays null, so code using the panel must not assume
    // that it exists.
    if (!registerPage) {
        SpeedButtonORT = new QToolButton(this);
        SpeedButtonORT->setObjectName(QStringLiteral("SpeedButtonORT"));
        SpeedButtonORT->setText(QStringLiteral("..."));
        connect(SpeedButtonORT, &QToolButton::clicked, this, [this] { Call_Orte(window()); });
    }
    line(QStringLiteral("Ort:"), DBLookupComboORT, 0, SpeedButtonORT);
    // With the button, line has already moved to the next row; without it that has to be done
    // here. The club line below follows the same pattern.
    if (registerPage) next();
    DBDateEditGEB_DATUM = new TDBDateEdit(this);
    DBDateEditGEB_DATUM->setObjectName(QStringLiteral("DBDateEditGEB_DATUM"));
    bound_.append(DBDateEditGEB_DATUM);
    DBDateEditGEB_DATUM->setDataField(QStringLiteral("GEB_DATUM"));
    line(QStringLiteral("Geb.Dat.:"), DBDateEditGEB_DATUM);
    next();
    JvDBLookupComboVEREIN = lookup("VEREIN_ID", "JvDBLookupComboVEREIN", &TDM1::TVereine, "VEREIN_ID", "BEZEICHNUNG");
    if (!registerPage) {
        SpeedButtonVEREIN = new QToolButton(this);
        SpeedButtonVEREIN->setObjectName(QStringLiteral("SpeedButtonVEREIN"));
        SpeedButtonVEREIN->setText(QStringLiteral("..."));
        connect(SpeedButtonVEREIN, &QToolButton::clicked, this, [this] { Call_Vereine(window()); });
    }
    line(QStringLiteral("Verein:"), JvDBLookupComboVEREIN, 0, SpeedButtonVEREIN);
    if (registerPage) next();
    DBEditTEL_PRIVAT = edit("TEL_PRIVAT", "DBEditTEL_PRIVAT");
    line(QStringLiteral("Tel.Privat:"), DBEditTEL_PRIVAT);
    DBEditTEL_FIRMA = edit("TEL_FIRMA", "DBEditTEL_FIRMA");
    line(QStringLiteral("Tel.Firma:"), DBEditTEL_FIRMA, 2);
    DBEditMOBIL = edit("MOBIL", "DBEditMOBIL");
    line(QStringLiteral("Mobil:"), DBEditMOBIL);
    DBEditFAX = edit("FAX", "DBEditFAX");
    line(QStringLiteral("Fax:"), DBEditFAX, 2);
    DBEditEMAIL = edit("EMAIL", "DBEditEMAIL");
    line(QStringLiteral("E-Mail:"), DBEditEMAIL);
    next();
    DBComboBoxSTATUS = new TDBValueComboBox(this);
    DBComboBoxSTATUS->setObjectName(QStringLiteral("DBComboBoxSTATUS"));
    const QStringList items = {"Aktiv", "Passiv", "Fremd", "Verstorben", "Ignorieren"};
    const QStringList values = {"A", "P", "F", "V", "I"};
    // Captions and stored letters are paired by position, so both lists are cut to the same
    // length. With 4 the last pair, "Ignorieren" and "I", is not offered; with 5 all are.
    DBComboBoxSTATUS->setItems(items.mid(0, statusValues));
    DBComboBoxSTATUS->setValues(values.mid(0, statusValues));
    bound_.append(DBComboBoxSTATUS);
    DBComboBoxSTATUS->setDataField(QStringLiteral("STATUS"));
    line(QStringLiteral("Status:"), DBComboBoxSTATUS);
    DBEditAUSWEISNUMMER = edit("AUSWEISNUMMER", "DBEditAUSWEISNUMMER");
    line(QString::fromUtf8(registerPage ? "Ausweis. Nr.:" : "Ausweis Nr.:"), DBEditAUSWEISNUMMER, 2);

    GroupBoxBANK = new QGroupBox(QStringLiteral("Bankverbindung"), this);
    GroupBoxBANK->setObjectName(QStringLiteral("GroupBoxBANK"));
    auto* bank = new QFormLayout(GroupBoxBANK);
    DBEditBANK = edit("BANK", "DBEditBANK");
    DBEditBLZ = edit("BLZ", "DBEditBLZ");
    DBEditKTO_NR = edit("KTO_NR", "DBEditKTO_NR");
    DBCheckBoxABBUCHER = new TDBCheckBox(QStringLiteral("Abbucher"), this);
    DBCheckBoxABBUCHER->setObjectName(QStringLiteral("DBCheckBoxABBUCHER"));
    DBCheckBoxABBUCHER->setValues(QStringLiteral("J"), QStringLiteral("N"));
    bound_.append(DBCheckBoxABBUCHER);
    DBCheckBoxABBUCHER->setDataField(QStringLiteral("ABBUCHER"));
    bank->addRow(QStringLiteral("Bank:"), DBEditBANK);
    bank->addRow(QStringLiteral("Blz.:"), DBEditBLZ);
    bank->addRow(QStringLiteral("Konto.Nr.:"), DBEditKTO_NR);
    bank->addRow(DBCheckBoxABBUCHER);
    // The bank box takes a row of its own across all four columns and moves row on itself, as it
    // doesn't go through line.
    grid->addWidget(GroupBoxBANK, row++, 0, 1, 4);

    if (registerPage) {
        DBEditERF_DATUM = edit("ERF_DATUM", "DBEditERF_DATUM");
        DBEditERF_DATUM->setReadOnlyLink(true);
        line(QStringLiteral("Erfasst:"), DBEditERF_DATUM);
        DBEditAEN_DATUM = edit("AEN_DATUM", "DBEditAEN_DATUM");
        DBEditAEN_DATUM->setReadOnlyLink(true);
        line(QString::fromUtf8("Geändert:"), DBEditAEN_DATUM, 2);
    }
    // The row after the last control is empty and takes up the spare height, which keeps the
    // fields together at the top.
    grid->setRowStretch(row, 1);
    if (DM1) Bind();
}

// Connects the controls to the shooter table and each lookup also to the table that supplies its
// choices. Without a data module it does nothing, and can be called again later.
void TSchuetzenFelder::Bind() {
    if (!DM1) return;
    for (TDataBound* b : bound_) b->setDataSource(&DM1->TSchuetzen);
    for (const auto& [combo, list] : lists_) combo->setListSource(&(DM1->*list));
}

// ---------------------------------------------------------------- chooser and search

namespace {
// Holds no condition, so that the chooser can put its own between this text and the order, while
// the search joins the two directly.
const QString kSchuetzenListe = QStringLiteral(
    "select schuetzen_id, zuname, vorname, geb_datum, verein, status, schuetzen_nummer from schuetzen_v1");
const QString kSchuetzenOrder = QStringLiteral(" order by zuname, vorname, verein");
const QStringList kSchuetzenFilter = {"SCHUETZEN_NUMMER", "ZUNAME", "VORNAME", "VEREIN"};
} // namespace

TfrmSchuetzeWaehlen::TfrmSchuetzeWaehlen(QWidget* parent)
    : TfrmNamenListe(new TNamenListe({{"ZUNAME", "Zuname", 192},
                                      {"VORNAME", "Vorname", 172},
                                      {"VEREIN", "Verein", 205},
                                      {"GEB_DATUM", "Geb.Datum", 0},
                                      {"STATUS", "Status", 46}},
                                     QStringLiteral("SCHUETZEN_ID"), kSchuetzenFilter),
                     QString(), parent) {
    setObjectName(QStringLiteral("frmSchuetzeWaehlen"));
    setWindowTitle(QString::fromUtf8("Schütze auswählen"));
    // Goes in at index 1 of the base class's button row. The cast there is unchecked, so
    // buttonRow_ has to remain a QHBoxLayout.
    ButtonNEU = new QPushButton(QStringLiteral("Neu"), this);
    ButtonNEU->setObjectName(QStringLiteral("ButtonNEU"));
    // While "Neu" has the focus Enter presses it (a focused button is the
    // dialog's default); leaving it makes "OK" the default again.
    static_cast<QHBoxLayout*>(buttonRow_)->insertWidget(1, ButtonNEU);
    connect(ButtonNEU, &QPushButton::clicked, this, [this] { ButtonNEUClick(); });
}

// A row whose status is null would be missing too, since "not in" is not true for null in SQL.
void TfrmSchuetzeWaehlen::OpenList() {
    Liste->Open(DM1->IBODatabase, kSchuetzenListe + QStringLiteral(" where status not in (:V, :I)") + kSchuetzenOrder,
                {{"V", QStringLiteral("V")}, {"I", QStringLiteral("I")}});
}

// Result is reset before each run, so that cancelling can't return the id of an earlier choice.
int TfrmSchuetzeWaehlen::ShowModalParam(int bewerbId) {
    BewerbId = bewerbId;
    Result = -1;
    EditZUNAME->setFocus();
    exec();
    return Result;
}

// Opens the entry dialog with what was typed as search text. If that is cancelled (-1) the chooser
// stays open; otherwise the new shooter counts as chosen. The qualified accept goes directly to
// QDialog's version, past any override in the base class.
void TfrmSchuetzeWaehlen::ButtonNEUClick() {
    TfrmSchuetzeErfassen dlg(this);
    TranslateForm(&dlg);
    const int id = dlg.ShowModalParam(EditZUNAME->text(), EditVORNAME->text(), EditVEREIN->text());
    if (id == -1) return;
    Result = id;
    QDialog::accept();
}

TfrmSchuetzeSuchen::TfrmSchuetzeSuchen(QWidget* parent)
    : TfrmNamenListe(new TNamenListe({{"ZUNAME", "Zuname", 160},
                                      {"VORNAME", "Vorname", 160},
                                      {"VEREIN", "Verein", 160},
                                      {"GEB_DATUM", "Geb.Datum", 0},
                                      {"SCHUETZEN_NUMMER", "M. Nr.", 0}},
                                     QStringLiteral("SCHUETZEN_ID"), kSchuetzenFilter),
                     QStringLiteral("M.Nr:"), parent) {
    setObjectName(QStringLiteral("frmSchuetzeSuchen"));
    setWindowTitle(QStringLiteral("Suchen"));
    // A second name for the number field the base class created, not another widget.
    EditMNR = EditNUMMER;
}

// Has no status condition, so deceased and ignored shooters can be found here as well.
void TfrmSchuetzeSuchen::OpenList() {
    Liste->Open(DM1->IBODatabase, kSchuetzenListe + kSchuetzenOrder);
}

int TfrmSchuetzeSuchen::ShowModalParam() {
    Result = -1;
    EditMNR->setFocus();
    exec();
    return Result;
}

// ---------------------------------------------------------------- TfrmSchuetzeErfassen

namespace {
// Fills in the caller's two button pointers, so a dialog can connect its save button only after
// this call. Cancel is wired here and ends in the dialog's own done, where the open row is
// dropped. The dialog must not have a layout yet.
void addSaveButtons(QDialog* dlg, QWidget* fields, QPushButton*& save, QPushButton*& cancel) {
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(fields, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    save = new QPushButton(QStringLiteral("Speichern"), dlg);
    save->setObjectName(QStringLiteral("ButtonSPEICHERN"));
    save->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Abbruch"), dlg);
    cancel->setObjectName(QStringLiteral("ButtonABBRUCH"));
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
}
} // namespace

TfrmSchuetzeErfassen::TfrmSchuetzeErfassen(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSchuetzeErfassen"));
    setWindowTitle(QString::fromUtf8("Schütze erfassen"));
    // Four status values: a new shooter can't be entered as ignored.
    Felder = new TSchuetzenFelder(false, 4, this);
    addSaveButtons(this, Felder, ButtonSPEICHERN, ButtonABBRUCH);
    connect(ButtonSPEICHERN, &QPushButton::clicked, this, [this] { ButtonSPEICHERNClick(); });
}

// The names are put into normal case before they go into the new row. The club stays as typed,
// since it serves only for a search that ignores case.
int TfrmSchuetzeErfassen::ShowModalParam(const QString& zuname, const QString& vorname, const QString& verein) {
    Result = -1;
    Zuname = PrepareName(zuname);
    Vorname = PrepareName(vorname);
    Verein = verein;
    exec();
    return Result;
}

void TfrmSchuetzeErfassen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Going on would append a second row over the one being filled in.
    if (e->spontaneous()) return;
    data::Dataset& s = DM1->TSchuetzen;
    try {
        s.Append();
        s.FieldByName("ZUNAME").SetAsString(Zuname);
        s.FieldByName("VORNAME").SetAsString(Vorname);
        // An empty club text skips the search and leaves the club table where it is.
        if (!Verein.isEmpty())
            DM1->TVereine.Locate(QStringLiteral("BEZEICHNUNG"), Verein, data::CaseInsensitive | data::PartialKey);
    } catch (const std::exception& ex) {
        showDbError(ex);
    }
    Felder->DBEditZUNAME->setFocus();
}

void TfrmSchuetzeErfassen::ButtonSPEICHERNClick() {
    data::Dataset& s = DM1->TSchuetzen;
    try {
        s.Post();
    } catch (const std::exception& e) {
        showDbError(e); // the row stays unposted and the dialog open
        return;
    }
    // Read after Post, when the row has been accepted with its key. Result is set before closing
    // because ShowModalParam returns it.
    Result = s.FieldByName("SCHUETZEN_ID").AsInteger();
    QDialog::done(QDialog::Accepted);
}

// Cancel, Escape and the window's close button all arrive here through reject. The row is
// cancelled only while it is still in insert state, so a dialog whose Append failed also closes
// without a Cancel on the table.
void TfrmSchuetzeErfassen::done(int r) {
    if (r != QDialog::Accepted) {
        Result = -1;
        if (DM1->TSchuetzen.State() == data::DatasetState::Insert) DM1->TSchuetzen.Cancel();
    }
    QDialog::done(r);
}

// ---------------------------------------------------------------- TfrmSchuetzeBearbeiten

TfrmSchuetzeBearbeiten::TfrmSchuetzeBearbeiten(QWidget* parent, int schuetzenId)
    : QDialog(parent), SchuetzenId(schuetzenId) {
    setObjectName(QStringLiteral("frmSchuetzeBearbeiten"));
    setWindowTitle(QString::fromUtf8("Schütze bearbeiten"));
    // All five status values, so a shooter can be set to ignored here, or back from it.
    Felder = new TSchuetzenFelder(false, 5, this);
    addSaveButtons(this, Felder, ButtonSPEICHERN, ButtonABBRUCH);
    connect(ButtonSPEICHERN, &QPushButton::clicked, this, [this] { ButtonSPEICHERNClick(); });
}

bool TfrmSchuetzeBearbeiten::ShowModalParam(int schuetzenId) {
    SchuetzenId = schuetzenId;
    saved_ = false;
    return exec() == QDialog::Accepted;
}

// The return after Edit is the only way out that leaves the dialog open. A shooter that isn't
// found and an exception both go on to the reject at the end, each after its own message.
void TfrmSchuetzeBearbeiten::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    saved_ = false;
    try {
        if (DM1->FindSchuetze(SchuetzenId)) {
            DM1->TSchuetzen.Edit();
            return;
        }
        platform::showError(TranslateString(QString::fromUtf8("Sie müssen einen Schützen wählen!")));
    } catch (const std::exception& ex) {
        showDbError(ex);
    }
    // Closed once the dialog's own loop runs.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// Unlike the entry dialog, a failed save closes this one: the changes are dropped and the caller
// gets false.
void TfrmSchuetzeBearbeiten::ButtonSPEICHERNClick() {
    data::Dataset& s = DM1->TSchuetzen;
    try {
        s.Post();
    } catch (const std::exception& e) {
        // The edit is dropped: nothing half-saved stays behind in the register.
        showDbError(e);
        if (editing(s)) s.Cancel();
        QDialog::done(QDialog::Rejected);
        return;
    }
    // Must be set before closing, because done takes an unset flag to mean that the edit has to be
    // cancelled.
    saved_ = true;
    QDialog::done(QDialog::Accepted);
}

// Closing as accepted is possible only after a successful save; any other result is turned into
// Rejected, so that ShowModalParam returns true for saved rows alone.
void TfrmSchuetzeBearbeiten::done(int r) {
    if (!saved_ && editing(DM1->TSchuetzen)) DM1->TSchuetzen.Cancel();
    QDialog::done(saved_ ? r : QDialog::Rejected);
}

// ---------------------------------------------------------------- TfrmEreignisZuordnen

void ShowEreignisse(TDBGrid* grid, data::Dataset* events) {
    // The order of the entries is the order of the columns. EREIGNIS_ID gets no column but stays
    // in the dataset, where the assignment reads it. The fields must be available, so the query is
    // opened before this is called.
    const QList<QPair<const char*, const char*>> titles = {
        {"BEZEICHNUNG", "Bezeichnung"}, {"DATUM_VON", "Von"}, {"DATUM_BIS", "Bis"}};
    QStringList fields;
    for (const auto& [field, title] : titles) {
        fields << QString::fromLatin1(field);
        events->FieldByName(fields.last()).setDisplayLabel(QString::fromLatin1(title));
    }
    grid->setDataSource(events);
    grid->setColumns(fields);
    // Paired with the titles by position: 303 for the name, 102 and 88 for the two dates. A
    // further column needs a width here and a higher loop limit.
    const int widths[] = {303, 102, 88};
    for (int i = 0; i < 3; ++i) grid->setColumnWidth(i, widths[i]);
}

TfrmEreignisZuordnen::TfrmEreignisZuordnen(QWidget* parent, int schuetzenId)
    : QDialog(parent), SchuetzenId(schuetzenId) {
    setObjectName(QStringLiteral("frmEreignisZuordnen"));
    setWindowTitle(QStringLiteral("Ereignis zuordnen"));
    resize(560, 400);
    // Only prepared here; showEvent sets the parameter and opens it. Events already linked to the
    // shooter are left out, so the same one isn't offered twice. The newest come first, and
    // sorting uses the stored columns, not the values cast to dates.
    events_ = data::Dataset::query(
        DM1->IBODatabase,
        "select e.ereignis_id, e.bezeichnung, cast(e.datum_von as date) as datum_von, "
        "cast(e.datum_bis as date) as datum_bis from ereignis e where not exists (select 1 from "
        "schuetzen_ereignis se where se.ereignis_id = e.ereignis_id and se.schuetzen_id = :schuetzen_id) "
        "order by e.datum_von desc, e.datum_bis desc, e.bezeichnung");
    auto* layout = new QVBoxLayout(this);
    GridEREIGNISSE = new TDBGrid(this);
    GridEREIGNISSE->setObjectName(QStringLiteral("GridEREIGNISSE"));
    GridEREIGNISSE->setReadOnly(true);
    layout->addWidget(GridEREIGNISSE, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonZUORDNEN = new QPushButton(QStringLiteral("&Zuordnen"), this);
    ButtonZUORDNEN->setObjectName(QStringLiteral("ButtonZUORDNEN"));
    ButtonZUORDNEN->setDefault(true);
    ButtonSCHLIESSEN = new QPushButton(QString::fromUtf8("&Schließen"), this);
    ButtonSCHLIESSEN->setObjectName(QStringLiteral("ButtonSCHLIESSEN"));
    buttons->addWidget(ButtonZUORDNEN);
    buttons->addWidget(ButtonSCHLIESSEN);
    layout->addLayout(buttons);
    connect(ButtonZUORDNEN, &QPushButton::clicked, this, [this] { ButtonZUORDNENClick(); });
    connect(ButtonSCHLIESSEN, &QPushButton::clicked, this, &QDialog::reject);
}

// The members, and with them the events dataset, are destroyed before QWidget deletes its child
// widgets. The grid is detached first so that it doesn't point to a dataset that is gone.
TfrmEreignisZuordnen::~TfrmEreignisZuordnen() {
    GridEREIGNISSE->setDataSource(nullptr);
}

void TfrmEreignisZuordnen::ShowModalParam(int schuetzenId) {
    SchuetzenId = schuetzenId;
    exec();
}

void TfrmEreignisZuordnen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    try {
        // The parameter has to be set before Open, and the grid is set up after it because that
        // step looks up the fields. As done closes the query, each run reads the events afresh for
        // its shooter.
        events_->setParam(QStringLiteral("schuetzen_id"), SchuetzenId);
        events_->Open();
        ShowEreignisse(GridEREIGNISSE, events_.get());
    } catch (const std::exception& ex) {
        showDbError(ex);
    }
}

void TfrmEreignisZuordnen::ButtonZUORDNENClick() {
    // Nothing to assign: nothing happens.
    if (!events_->Active() || events_->IsEmpty()) return;
    data::Dataset& se = DM1->TSchuetzen_Ereignis;
    try {
        // The link table is opened on first need and stays open afterwards.
        if (!se.Active()) se.Open();
        se.Append();
        se.FieldByName("SCHUETZEN_ID").SetAsInteger(SchuetzenId);
        // Takes the id from the dataset's current row, which is the event chosen in the grid.
        se.FieldByName("EREIGNIS_ID").setValue(events_->FieldByName("EREIGNIS_ID").Value());
        se.Post();
    } catch (const std::exception& ex) {
        // The unfinished row is removed before the message appears, so the table is out of insert
        // state while the user reads it. The dialog stays open for another try.
        if (se.State() == data::DatasetState::Insert) se.Cancel();
        showDbError(ex);
        return;
    }
    accept();
}

// Every way of closing passes through here, including accept after an assignment. The grid lets go
// of the query before it is closed; ShowEreignisse connects it again at the next showing.
void TfrmEreignisZuordnen::done(int r) {
    GridEREIGNISSE->setDataSource(nullptr);
    events_->Close();
    QDialog::done(r);
}
