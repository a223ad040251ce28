/*
 * Loads rows of people into memory, narrows them as the user types and hands back the id of the
 * one picked. The model keeps the loaded rows in alle_ and the positions of those that pass the
 * filter in shown_; view rows are looked up through shown_. A changed edit runs FindIt and
 * setFilter, and the model reset that follows puts the grid on its first row. Choosing goes
 * through choose and Chosen to done, which empties the model, so the id has to be read before
 * that.
 */
#include "core/widgets/NamenListe.h"

#include "core/widgets/DBControls.h"
#include "data/Dates.h"
#include "data/Error.h"
#include "data/Field.h"
#include "data/Query.h"
#include "platform/Messages.h"

#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

TNamenListe::TNamenListe(const QList<NamenSpalte>& columns, const QString& idField, const QStringList& filterFields,
                         QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), idField_(idField), filterFields_(filterFields) {}

void TNamenListe::Open(data::Connection& connection, const QString& sql, const QVariantMap& params) {
    beginResetModel();
    alle_.clear();
    shown_.clear();
    data::Query q(connection, sql);
    q.bind(params);
    q.exec();
    auto column = [&](const QString& name) { return name.isEmpty() ? -1 : q.columnIndex(name); };
    QList<int> shown;
    for (const NamenSpalte& c : columns_) shown.append(column(QString::fromLatin1(c.field)));
    const int id = column(idField_);
    QList<int> filter;
    for (const QString& f : filterFields_) filter.append(column(f));
    while (q.next()) {
        Zeile z;
        for (int c : shown) z.values.append(c >= 0 ? q.value(c) : QVariant());
        z.id = id >= 0 ? q.value(id) : QVariant();
        z.nummer = filter.value(0, -1) >= 0 ? q.value(filter[0]) : QVariant();
        // Three texts are stored whatever the length of filterFields, because setFilter reads
        // upper at 0 to 2. With two filter fields, filter[1] fills the first text and the other
        // two stay empty.
        for (int i = 1; i < 4; ++i) z.upper.append(filter.value(i, -1) >= 0 ? q.value(filter[i]).toString().toUpper() : QString());
        shown_.append(int(alle_.size()));
        alle_.append(z);
    }
    endResetModel();
}

void TNamenListe::Close() {
    beginResetModel();
    alle_.clear();
    shown_.clear();
    endResetModel();
}

// Goes through alle_ from the start on each call, so shortening a text brings rows back. Both
// sides are upper-cased as whole strings: "weiß" becomes "WEISS" and so finds "Weiss" too.
void TNamenListe::setFilter(const NamenSuche& s) {
    const QStringList wanted = {s.zuname.toUpper(), s.vorname.toUpper(), s.verein.toUpper()};
    beginResetModel();
    shown_.clear();
    for (int i = 0; i < alle_.size(); ++i) {
        const Zeile& z = alle_[i];
        // Number 0 skips this test. Otherwise the whole number has to match: 12 finds 12 but not
        // 120, and a row without a number drops out.
        if (s.nummer != 0 && (z.nummer.isNull() || z.nummer.toInt() != s.nummer)) continue;
        bool ok = true;
        for (int f = 0; f < 3 && ok; ++f) ok = z.upper[f].startsWith(wanted[f]);
        if (ok) shown_.append(i);
    }
    endResetModel();
}

int TNamenListe::idAt(int row) const {
    return row >= 0 && row < shown_.size() ? alle_[shown_[row]].id.toInt() : -1;
}

int TNamenListe::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

int TNamenListe::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TNamenListe::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_.size()) return {};
    const QVariant v = alle_[shown_[index.row()]].values.value(index.column());
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        // The placeholder birth date of a shooter not entered yet shows nothing.
        return data::dateText(v);
    }
    return v;
}

QVariant TNamenListe::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    return QString::fromUtf8(columns_[section].title);
}

// ---------------------------------------------------------------- TfrmNamenListe

namespace {
// Text typed into a name edit turns upper case at once, letter by letter: a
// letter without a capital of its own ("ß") stays, so the text keeps its
// length and the cursor its place; the filter compares "ß" with "SS".
void upperCaseTyping(QLineEdit* edit) {
    // Listens to textEdited because setText does not send it, so the handler does not call itself.
    // setText puts the cursor at the end, hence the saved position: after typing "ü" behind the
    // "M" of "MLLER" it goes back to 2 instead of staying at 6.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        QString upper = text;
        for (QChar& c : upper) c = c.toUpper();
        if (upper == text) return;
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(qMin(pos, int(upper.size())));
    });
}
} // namespace

TfrmNamenListe::TfrmNamenListe(TNamenListe* liste, const QString& numberLabel, QWidget* parent)
    : QDialog(parent), Liste(liste) {
    // The dialog takes the model over and deletes it with its other children.
    liste->setParent(this);
    setSizeGripEnabled(true);
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto filterEdit = [&](QLineEdit* e, const char* name) {
        e->setObjectName(QString::fromLatin1(name));
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this] { FindIt(); });
    };
    if (!numberLabel.isEmpty()) {
        EditNUMMER = new TNumEdit(this);
        EditNUMMER->setNumbersOnly(true);
        // From here on a changed text runs FindIt, which also reads the three name edits. They are
        // built further down, so no text may be set in this edit before then.
        filterEdit(EditNUMMER, "EditNUMMER");
        form->addRow(numberLabel, EditNUMMER);
    }
    EditZUNAME = new QLineEdit(this);
    EditVORNAME = new QLineEdit(this);
    EditVEREIN = new QLineEdit(this);
    filterEdit(EditZUNAME, "EditZUNAME");
    filterEdit(EditVORNAME, "EditVORNAME");
    filterEdit(EditVEREIN, "EditVEREIN");
    for (QLineEdit* e : {EditZUNAME, EditVORNAME, EditVEREIN}) upperCaseTyping(e);
    form->addRow(QStringLiteral("Zuname:"), EditZUNAME);
    form->addRow(QStringLiteral("Vorname:"), EditVORNAME);
    form->addRow(QStringLiteral("Verein:"), EditVEREIN);
    layout->addLayout(form);

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(Liste);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    for (int i = 0; i < Liste->columns().size(); ++i)
        if (Liste->columns()[i].width > 0) Grid->setColumnWidth(i, Liste->columns()[i].width);
    layout->addWidget(Grid, 1);
    connect(Grid, &QTableView::doubleClicked, this, [this] { choose(); });
    // The first row of a new filter is the current one.
    connect(Liste, &QAbstractItemModel::modelReset, this, [this] {
        // Connected after setModel, so the view's own handling of the reset, which clears the
        // current index, has already run when row 0 is made current.
        if (Liste->rowCount() > 0) Grid->setCurrentIndex(Liste->index(0, 0));
    });

    auto* buttons = new QHBoxLayout;
    buttonRow_ = buttons;
    buttons->addStretch(1);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonABBRUCH = new QPushButton(QStringLiteral("Abbruch"), this);
    ButtonABBRUCH->setObjectName(QStringLiteral("ButtonABBRUCH"));
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonABBRUCH);
    layout->addLayout(buttons);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { choose(); });
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmNamenListe::FindIt() {
    NamenSuche s;
    s.nummer = EditNUMMER ? EditNUMMER->text().toInt() : 0;
    s.zuname = EditZUNAME->text();
    s.vorname = EditVORNAME->text();
    s.verein = EditVEREIN->text();
    Liste->setFilter(s);
}

int TfrmNamenListe::CurrentId() const {
    const QModelIndex i = Grid->currentIndex();
    return i.isValid() ? Liste->idAt(i.row()) : -1;
}

bool TfrmNamenListe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int rows = Liste->rowCount();
            if (rows > 0) {
                const QModelIndex i = Grid->currentIndex();
                // With 5 rows, Down on row 4 stays on 4. Without a current row the count starts at
                // -1: Down gives 0, and Up gives -2, which is bounded to 0.
                const int row = qBound(0, (i.isValid() ? i.row() : -1) + (key == Qt::Key_Down ? 1 : -1), rows - 1);
                Grid->setCurrentIndex(Liste->index(row, 0));
            }
            // The arrows are swallowed on an empty list as well, so the edit does not see them.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmNamenListe::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimised window
    // returns; the rows and the current choice are then kept.
    if (e->spontaneous()) return;
    try {
        OpenList();
        // Open shows all rows, while the edits may still hold texts from an earlier show, so the
        // filter is applied again.
        FindIt();
    } catch (const std::exception& ex) {
        ShowDataError(ex);
    }
}

// Result has to be set before accept, which runs done and so empties the list and closes the
// dialog.
void TfrmNamenListe::Chosen(int id) {
    Result = id;
    accept();
}

void TfrmNamenListe::choose() {
    // An empty list chooses nothing, like a cancel.
    const int id = CurrentId();
    if (id == -1)
        reject();
    else
        Chosen(id);
}

// OK, cancel and the close box all end here. Once the list is emptied CurrentId gives -1, so a
// caller reads the choice from Result.
void TfrmNamenListe::done(int r) {
    if (r != QDialog::Accepted) Result = -1;
    Liste->Close();
    QDialog::done(r);
}
