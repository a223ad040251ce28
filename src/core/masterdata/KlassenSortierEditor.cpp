/*
 * Loads the classes of the competition current in DM1->TBewerb into a list, lets the user move
 * lines up and down, and writes the new order back. The kind of competition picks an entry of SQL
 * parts from which both the select and the update are built, so the two cover the same rows. The
 * dialog fills itself when shown, keeps the loaded rows with their ids, and on OK passes them on
 * with the texts in their new order.
 */
#include "core/masterdata/KlassenSortierEditor.h"

#include "core/widgets/GridTools.h"
#include "core/datamodule/dm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Per kind: the class table, its id column, the column of the passed id
// (none: the competition only), the line text, and the data module's table.
struct Kind {
    int bewArt;
    const char* table;
    const char* idColumn;
    const char* passedColumn;
    const char* text;
    data::Dataset TDM1::*dataset;
};
const Kind kKinds[] = {
    {10, "FESTKLASSEN", "FESTKLASSEN_ID", "UNTERBEWERB_ID", "k.BEZEICHNUNG", &TDM1::TFestklassen},
    {13, "PISTOLENKLASSEN", "PISTOLENKLASSEN_ID", "PISTOLENBEWERB_ID", "k.BEZEICHNUNG", &TDM1::TPistolenKlassen},
};
const Kind kOther = {0, "TURNIERKLASSEN", "TURNIERKLASSEN_ID", nullptr,
                     "k.BEZEICHNUNG || ' ' || c.DISZIPLIN || ' ' || c.SCHUSS", &TDM1::TTurnierklassen};

// Any number but 10 and 13 falls through to kOther, including the 0 that showEvent uses when there
// is no current competition.
const Kind& kindOf(int bewArtId) {
    for (const Kind& k : kKinds)
        if (k.bewArt == bewArtId) return k;
    return kOther;
}

// Must bind exactly the placeholders scopeCondition writes: :P is in the text only when
// passedColumn is set, so both functions test the same field.
QVariantMap scope(const Kind& k, int bewerbId, int passedId) {
    QVariantMap p{{"B", bewerbId}};
    if (k.passedColumn) p.insert("P", passedId);
    return p;
}

QString scopeCondition(const Kind& k) {
    return QStringLiteral("c.BEWERB_ID = :B") +
           (k.passedColumn ? QStringLiteral(" and c.%1 = :P").arg(QLatin1String(k.passedColumn)) : QString());
}

} // namespace

QList<KlassenZeile> KlassenZeilen(int bewArtId, int bewerbId, int passedId) {
    const Kind& k = kindOf(bewArtId);
    // The id column also breaks ties, so rows with equal SORTIERUNG come in a fixed sequence.
    // Table and column names can't be bound as parameters; they come from the constants above,
    // while the ids are bound.
    const QString sql = QStringLiteral("select c.%1 as ID, %2 as TEXT from %3 c join KLASSEN k on k.KLASSEN_ID = "
                                       "c.KLASSEN_ID where %4 order by c.SORTIERUNG, c.%1")
                            .arg(QLatin1String(k.idColumn), QLatin1String(k.text), QLatin1String(k.table),
                                 scopeCondition(k));
    auto q = data::Dataset::query(DM1->IBODatabase, sql, scope(k, bewerbId, passedId));
    q->Open();
    QList<KlassenZeile> out;
    for (q->First(); !q->Eof(); q->Next())
        out.append({q->FieldByName("ID").AsInteger(), q->FieldByName("TEXT").AsString()});
    return out;
}

void KlassenReihenfolgeSpeichern(int bewArtId, int bewerbId, int passedId, const QList<KlassenZeile>& rows,
                                 const QStringList& order) {
    const Kind& k = kindOf(bewArtId);
    const QString sql = QStringLiteral("update %1 c set c.SORTIERUNG = :S where %2 and c.%3 = :ID")
                            .arg(QLatin1String(k.table), scopeCondition(k), QLatin1String(k.idColumn));
    for (int p = 1; p <= order.size(); ++p) {
        // Only texts come back from the list, so each line is matched with the loaded rows to find
        // its id. With the lines "B", "A" the row of B gets 1 and that of A gets 2.
        for (const KlassenZeile& row : rows) {
            if (row.text != order[p - 1]) continue;
            QVariantMap params = scope(k, bewerbId, passedId);
            params.insert("S", p);
            params.insert("ID", row.id);
            DM1->IBODatabase.executeForUser(sql, params);
        }
    }
    // The updates bypass the data module's own table, so if it is open it is read again to pick up
    // the new SORTIERUNG.
    data::Dataset& edited = DM1->*k.dataset;
    if (edited.Active()) edited.Refresh();
}

TfrmKlassenSortierEditor::TfrmKlassenSortierEditor(QWidget* parent) : QDialog(parent) {
    setObjectName("frmKlassenSortierEditor");
    setWindowTitle("Klassen sortiern");
    auto* layout = new QHBoxLayout(this);
    ListBoxKLASSEN = new QListWidget(this);
    ListBoxKLASSEN->setObjectName("ListBoxKLASSEN");
    layout->addWidget(ListBoxKLASSEN, 1);
    auto* buttons = new QVBoxLayout;
    ButtonAuf = new QPushButton("Auf", this);
    ButtonAb = new QPushButton("Ab", this);
    ButtonOK = new QPushButton("OK", this);
    ButtonOK->setDefault(true);
    ButtonAbbruch = new QPushButton("Abbruch", this);
    for (QPushButton* b : {ButtonAuf, ButtonAb, ButtonOK, ButtonAbbruch})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    // A click can change the selection without changing the current row, so both signals lead to
    // CheckButtons.
    connect(ListBoxKLASSEN, &QListWidget::itemClicked, this, [this] { CheckButtons(); });
    connect(ListBoxKLASSEN, &QListWidget::currentRowChanged, this, [this] { CheckButtons(); });
    connect(ButtonAuf, &QPushButton::clicked, this, &TfrmKlassenSortierEditor::ButtonAufClick);
    connect(ButtonAb, &QPushButton::clicked, this, &TfrmKlassenSortierEditor::ButtonAbClick);
    connect(ButtonOK, &QPushButton::clicked, this, &TfrmKlassenSortierEditor::ButtonOKClick);
    connect(ButtonAbbruch, &QPushButton::clicked, this, &QDialog::reject);
    FormAsDialog(this);
}

int TfrmKlassenSortierEditor::ShowModalParam(int unterbewerbId) {
    UnterbewerbId = unterbewerbId;
    return exec();
}

void TfrmKlassenSortierEditor::showEvent(QShowEvent* e) {
    // Kind and competition are kept in members so that OK saves under the same keys the rows were
    // loaded with.
    bewArt_ = DM1->TBewerb.Active() && !DM1->TBewerb.IsEmpty() ? DM1->TBewerb.FieldByName("BEW_ART_ID").AsInteger() : 0;
    bewerb_ = DM1->TBewerb.Active() && !DM1->TBewerb.IsEmpty() ? DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger() : 0;
    rows_ = KlassenZeilen(bewArt_, bewerb_, UnterbewerbId);
    ListBoxKLASSEN->clear();
    for (const KlassenZeile& r : rows_)
        ListBoxKLASSEN->addItem(r.text);
    ListBoxKLASSEN->setCurrentRow(-1);
    ButtonOK->setEnabled(false);
    CheckButtons();
    QDialog::showEvent(e);
}

void TfrmKlassenSortierEditor::CheckButtons() {
    // A current row that is not selected counts as none. With three lines, row 0 allows only down,
    // row 1 both, row 2 only up.
    const int row = ListBoxKLASSEN->currentItem() && ListBoxKLASSEN->currentItem()->isSelected()
                        ? ListBoxKLASSEN->currentRow()
                        : -1;
    ButtonAuf->setEnabled(row > 0);
    ButtonAb->setEnabled(row >= 0 && row < ListBoxKLASSEN->count() - 1);
}

void TfrmKlassenSortierEditor::move(int by) {
    const int row = ListBoxKLASSEN->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= ListBoxKLASSEN->count()) return;
    // takeItem gives up the item without deleting it and insertItem hands it back to the list. The
    // target counts in the shortened list: moving B of A, B, C down takes it from row 1 and
    // inserts it at 2, giving A, C, B.
    QListWidgetItem* item = ListBoxKLASSEN->takeItem(row);
    ListBoxKLASSEN->insertItem(to, item);
    ListBoxKLASSEN->setCurrentRow(to);
    item->setSelected(true);
    ButtonOK->setEnabled(true);
    CheckButtons();
}

void TfrmKlassenSortierEditor::ButtonAufClick() { move(-1); }

void TfrmKlassenSortierEditor::ButtonAbClick() { move(1); }

void TfrmKlassenSortierEditor::ButtonOKClick() {
    QStringList order;
    for (int i = 0; i < ListBoxKLASSEN->count(); ++i)
        order << ListBoxKLASSEN->item(i)->text();
    KlassenReihenfolgeSpeichern(bewArt_, bewerb_, UnterbewerbId, rows_, order);
    accept();
}
