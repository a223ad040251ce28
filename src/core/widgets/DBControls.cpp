/*
 * Ties Qt controls to the fields of a data::Dataset and shows its errors to the user. A data-aware
 * control holds a TDataLink that observes the dataset: a change there runs OnDataChange, which
 * shows the field, and user input goes back through Edit, Modified and UpdateRecord, which calls
 * OnUpdateData to store it. UpdateRecord keeps input just while the dataset is in an edit state,
 * so Edit must have succeeded before it. The links stand in one list shared by the program, which
 * serves both to collect pending input for a dataset and to find form captions for messages. The
 * flags showing_, writing_ and following_ keep a display update from being taken for user input
 * and the other way round.
 */
#include "core/widgets/DBControls.h"

#include "core/datamodule/dm.h"
#include "data/DatasetModel.h"
#include "data/Dates.h"
#include "data/Error.h"
#include "data/FormWords.h"
#include "data/Types.h"
#include "data/UpdateRecord.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QHash>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

// A static inside the function, so the list exists as soon as the first link is built. The
// pointers are not owned: the constructor of TDataLink adds and its destructor removes, and the
// order is that of construction.
QList<TDataLink*>& allLinks() {
    static QList<TDataLink*> links;
    return links;
}

void updateLinks(data::Dataset& dataset) {
    // The loop runs over a copy, because storing a value runs handlers that may create or destroy
    // controls, and the list itself would change under the loop. An exception from one link ends
    // the loop and reaches the caller, leaving the later links' input pending.
    const QList<TDataLink*> links = allLinks();
    for (TDataLink* l : links)
        if (l->DataSource() == &dataset && allLinks().contains(l)) l->UpdateRecord();
}

// A label's text as a name: without the accelerator mark and the colon.
QString asName(QString text) {
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    // Trimmed a second time because a blank may stand before the colon: "&Ort :" becomes "Ort :",
    // then "Ort ", then "Ort".
    return text.trimmed();
}

// Searches nested layouts but not the child widgets of an item: a control inside a frame is found
// through the frame's own layout, not through the one that holds the frame.
bool holds(QLayoutItem* item, const QWidget* w) {
    if (item->widget() == w) return true;
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (holds(l->itemAt(i), w)) return true;
    return false;
}

// The label a layout shows beside its item `index`: the row's label of a
// form, the nearest label to the left in a grid's row, the item just before
// it in a line.
QString labelBeside(QLayout* layout, int index) {
    QLayoutItem* item = layout->itemAt(index);
    auto text = [](QLayoutItem* i) {
        auto* l = i ? qobject_cast<QLabel*>(i->widget()) : nullptr;
        return l ? asName(l->text()) : QString();
    };
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        // A form row's field may be a widget or a whole layout, and labelForField has an overload
        // for each; an item here may be a nested line of controls.
        QWidget* label =
            item->widget() ? form->labelForField(item->widget()) : form->labelForField(item->layout());
        auto* l = qobject_cast<QLabel*>(label);
        return l ? asName(l->text()) : QString();
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row, column, rows, columns;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        // Goes left past cells that hold no label text. For a control in column 3 with an edit in
        // column 2 and a label in column 1, the label of column 1 is the answer. An empty cell
        // gives a null item, which the lambda turns into an empty text.
        for (int c = column - 1; c >= 0; --c) {
            const QString t = text(grid->itemAtPosition(row, c));
            if (!t.isEmpty()) return t;
        }
        return {};
    }
    // The first item of a line has nothing before it, so it gets no label here and labelIn goes on
    // with the layout outside.
    if (qobject_cast<QBoxLayout*>(layout) && index > 0) return text(layout->itemAt(index - 1));
    return {};
}

// The innermost label beside the widget in the layouts that hold it.
QString labelIn(QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!holds(item, w)) continue;
        // The nested layout is asked first, so the closest label wins. If it has none, the label
        // beside the nested layout itself counts: a label followed by a line of two edits names
        // both.
        if (QLayout* inner = item->layout()) {
            const QString t = labelIn(inner, w);
            if (!t.isEmpty()) return t;
        }
        return labelBeside(layout, i);
    }
    return {};
}

// How the form labels the control: a check box by its own text, any other
// control by the label that names it as its buddy or sits beside it.
QString formLabel(QWidget* control) {
    if (auto* box = qobject_cast<QCheckBox*>(control))
        if (!box->text().isEmpty()) return asName(box->text());
    // A buddy is an explicit link set on the form, so it goes before any label that merely stands
    // nearby. It is sought in the whole window, since the label may sit in another layout.
    for (QLabel* l : control->window()->findChildren<QLabel*>())
        if (l->buddy() == control) return asName(l->text());
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        if (p->layout()) {
            const QString t = labelIn(p->layout(), control);
            if (!t.isEmpty()) return t;
        }
        if (p->isWindow()) break;
    }
    return {};
}

// The first non-empty answer over the controls shown for the dataset (those
// on screen first).
template <class F> QString fromControls(data::Dataset& dataset, F answer) {
    for (const bool visibleOnly : {true, false})
        for (TDataLink* l : allLinks()) {
            QWidget* c = l->Control();
            // Comparing with visibleOnly lets a control through in just one of the two passes,
            // visible ones in the first and hidden ones in the second. Links without a control are
            // skipped.
            if (l->DataSource() != &dataset || !c || c->isVisible() != visibleOnly) continue;
            const QString t = answer(*l, c);
            if (!t.isEmpty()) return t;
        }
    return {};
}

QString fieldCaption(data::Dataset& dataset, const data::Field& field) {
    return fromControls(dataset, [&](TDataLink& l, QWidget* c) {
        // An empty answer, for another field or an unlabelled control, lets fromControls go on to
        // the next link, so a field shown twice still gets its caption from the labelled control.
        return l.FieldName().compare(field.FieldName(), Qt::CaseInsensitive) == 0 ? formLabel(c) : QString();
    });
}

// The caption of the dialog (or of a frame that has one) showing the
// dataset; the main window's title names the program, not a form.
QString rowCaption(data::Dataset& dataset) {
    return fromControls(dataset, [](TDataLink&, QWidget* c) {
        for (QWidget* w = c; w; w = w->parentWidget()) {
            // Checked before the title is read, because a main window usually has one and it would
            // otherwise be taken as the form's name.
            if (qobject_cast<QMainWindow*>(w)) break;
            if (!w->windowTitle().isEmpty()) return QStringLiteral("„%1“").arg(w->windowTitle());
            if (w->isWindow()) break;
        }
        return QString();
    });
}

// Insert counts as editing as well as Edit; a missing dataset does not.
bool isEditState(const data::Dataset* ds) {
    return ds && (ds->State() == data::DatasetState::Edit || ds->State() == data::DatasetState::Insert);
}

} // namespace

// Chooses the message by the kind of error. A Refused is shown in its own words, as information or
// error by its kind, and does not pass the guard against repeated messages; an Abort shows
// nothing; other errors get the text DM1 makes for them, or the plain error text while there is no
// DM1.
void ShowDataError(const std::exception& error) {
    if (auto* refused = dynamic_cast<const data::Refused*>(&error)) {
        (refused->kind() == data::Refused::Kind::Information
             ? platform::showInformation
             : platform::showError)(refused->text(), QString());
        return;
    }
    if (dynamic_cast<const data::Abort*>(&error)) return;
    // The message box takes the focus from the control that refused the
    // value; that control checks again on losing it and fails the same way.
    // One refusal, one message.
    static bool showing = false;
    if (showing) return;
    showing = true;
    // Clears the flag on every way out, also when building or showing the message throws. Left
    // set, it would silence the later errors of the whole run.
    struct Reset {
        ~Reset() { showing = false; }
    } reset;
    if (!DM1) {
        platform::showError(data::errorText(error));
        return;
    }
    // An open modal dialog goes before the active window as the sender of the error; with neither,
    // an empty sender is passed.
    const QWidget* window =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    platform::showError(DM1->ShownErrorText(error, window ? ErrorSender(window) : ErrorSender(),
                                            QStringLiteral("ShowDataError")));
}

// ---------------------------------------------------------------- TDataLink

TDataLink::TDataLink() {
    // The first link built registers the handlers of the data layer, once for the program, before
    // it enters the list. The bool has no meaning of its own: initialising the static is what
    // makes the lambda run a single time.
    static const bool registered = [] {
        data::setUpdateRecordHandler(&updateLinks);
        data::FormWords words;
        words.rowCaption = &rowCaption;
        words.fieldCaption = &fieldCaption;
        data::setFormWords(words);
        return true;
    }();
    (void)registered;
    allLinks().append(this);
}

// Leaves both places that would still call this object, the shared list and the dataset's
// observers. If the dataset went first, datasetDestroyed has set dataset_ to null and there is
// nothing to leave.
TDataLink::~TDataLink() {
    allLinks().removeAll(this);
    if (dataset_) dataset_->removeObserver(this);
}

void TDataLink::setDataSource(data::Dataset* dataset) {
    // Setting the same dataset again must not register a second time as observer, and it keeps
    // input still pending.
    if (dataset == dataset_) return;
    if (dataset_) dataset_->removeObserver(this);
    dataset_ = dataset;
    // Pending input belongs to the old dataset. The flag has to fall before changed() runs, since
    // an edit that counts as modified keeps its text instead of showing the new field.
    modified_ = false;
    if (dataset_) dataset_->addObserver(this);
    changed();
}

void TDataLink::setFieldName(const QString& name) {
    fieldName_ = name;
    // What was typed was meant for the former field, so it is dropped. A caller that wants the new
    // field marked as changed must call Modified after this, as the grid's editorOpened does.
    modified_ = false;
    changed();
}

// Looked up by name on each call and not kept, so closing or reopening the dataset leaves no stale
// pointer here. Null while there is no dataset, no name, a closed dataset or no such field;
// callers have to check.
data::Field* TDataLink::Field() const {
    if (!dataset_ || fieldName_.isEmpty() || !dataset_->Active()) return nullptr;
    return dataset_->FindField(fieldName_);
}

bool TDataLink::Editing() const {
    return isEditState(dataset_);
}

bool TDataLink::CanModify() const {
    data::Field* f = Field();
    // A field found means that dataset_ is set, which is why the last term may use it without a
    // check of its own.
    return !ReadOnly && f && !f->ReadOnly() && f->isData() && dataset_->CanModify();
}

bool TDataLink::Edit() {
    if (Editing()) return true;
    if (!CanModify()) return false;
    // Editing an empty table starts a new row, as a data-aware control would.
    dataset_->Edit();
    // Noted before the callback, so that a later notice of the same state finds no difference in
    // editingChanged and does not announce it a second time.
    lastEditing_ = Editing();
    if (OnEditingChange) OnEditingChange();
    // Answers with the state reached, not with the attempt: the dataset may still not be in an
    // edit state after the call.
    return Editing();
}

// Marks the control's content as pending and remembers the field's value at the first change.
// Further keystrokes return early, so pendingOver_ stays the value the typing began over.
void TDataLink::Modified() {
    if (modified_) return;
    modified_ = true;
    data::Field* f = Field();
    pendingOver_ = f ? f->Value() : QVariant();
}

bool TDataLink::fieldChangedByCode() const {
    data::Field* f = Field();
    // Example: the field holds 5 and the user begins typing 7, so pendingOver_ is 5. If a
    // calculation then writes 9, 9 differs from 5 and the field counts as changed by code. Without
    // a field the answer is false.
    return f && f->Value() != pendingOver_;
}

void TDataLink::Reset() {
    // Cleared before the display is refreshed: TDBEdit leaves its text alone while the link is
    // modified, so in the other order the typed text would stay.
    modified_ = false;
    if (OnDataChange) OnDataChange();
}

// Moves pending input into the field through OnUpdateData. Input with no field or outside an edit
// state is dropped without a message. The callbacks run from here alone, which is why they may use
// Field() without a null check.
void TDataLink::UpdateRecord() {
    if (!modified_ || !Field() || !Editing()) {
        modified_ = false;
        return;
    }
    if (fieldChangedByCode()) {
        // A read-out or a calculation wrote the field meanwhile: that value
        // stands, the typed one is dropped.
        Reset();
        return;
    }
    // Storing the field notifies this link in turn. With writing_ set, changed() does not refresh
    // the control and rowChanged and moved leave the pending mark, so the value is not replaced
    // while it is being read.
    writing_ = true;
    try {
        if (OnUpdateData) OnUpdateData();
    } catch (...) {
        // After a refusal modified_ stays true, so the input is still pending and the next
        // attempt, by Enter or by leaving the control, checks it again.
        writing_ = false;
        throw;
    }
    writing_ = false;
    modified_ = false;
}

// The whole way from control to field in one step, for controls that store a change at once, such
// as a chosen entry or date. It lets no std::exception out; the user sees the message instead.
void TDataLink::WriteFromControl() {
    try {
        if (!Edit()) {
            Reset();
            return;
        }
        Modified();
        UpdateRecord();
    } catch (const std::exception& e) {
        // The control goes back to the field's value before the message opens. Reset also clears
        // the pending mark, so losing the focus to the box does not store the refused value again.
        Reset();
        ShowDataError(e);
    }
}

void TDataLink::UpdateRecords(data::Dataset& dataset) {
    data::UpdateRecord(dataset);
}

void TDataLink::rowChanged(int row) {
    // The control shows the dataset's current row, so a change in another row does not concern it.
    if (!dataset_ || row != dataset_->currentRow()) return;
    if (modified_ && !writing_) {
        // Another field of the row changed (a sum, a Teiler reset while
        // typing): the control keeps what is typed. Its own field changed by
        // code: the control shows the new value.
        if (!fieldChangedByCode()) {
            // Although the text is kept, the change may have come with a new edit state, which has
            // to reach OnEditingChange.
            editingChanged();
            return;
        }
        modified_ = false;
    }
    changed();
}

void TDataLink::moved() {
    // Input not yet stored belonged to the row just left and must not land in the new one. A move
    // caused by this link's own write is the exception; UpdateRecord clears the mark itself
    // afterwards.
    if (!writing_) modified_ = false;
    changed();
}

void TDataLink::datasetDestroyed() {
    // Set to null first, so that changed() finds no field and shows the control empty, and so that
    // the destructor does not call a dataset that is gone.
    dataset_ = nullptr;
    modified_ = false;
    changed();
}

void TDataLink::editingChanged() {
    const bool editing = Editing();
    // Reacts to a change of state alone. Notices that leave it as it was, such as another field
    // changing during an edit, do not reach OnEditingChange.
    if (editing == lastEditing_) return;
    lastEditing_ = editing;
    // After a post or a cancel there is nothing left to store, and a mark left over would make the
    // next display keep the old text.
    if (!editing) modified_ = false;
    if (OnEditingChange) OnEditingChange();
}

void TDataLink::changed() {
    // The edit state goes first, because leaving it clears modified_, and OnDataChange decides by
    // that flag whether the text may be replaced.
    editingChanged();
    if (writing_) return;
    if (OnDataChange) OnDataChange();
}

// ---------------------------------------------------------------- character limit

namespace {
// Limits a line edit by characters rather than by the UTF-16 units QLineEdit counts, where an
// emoji takes two. It shortens the text itself and answers Acceptable, so that a paste that is too
// long is cut to what fits instead of being refused whole.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int characters, QObject* parent) : QValidator(parent), characters_(characters) {}
    int characters() const { return characters_; }
    State validate(QString& input, int& pos) const override {
        qsizetype over = data::codePoints(input) - characters_;
        if (over <= 0) return Acceptable;
        // What was just typed or pasted ends at the cursor: its last
        // characters go, a pair of surrogates as one.
        int from = pos;
        // Example with a limit of 3: typing d after the a of "abc" gives "adbc" with the cursor at
        // 2 and one character over. The loop steps back to 1, the d is removed, and "abc" remains
        // with the cursor at 1.
        while (over > 0 && from > 0) {
            --from;
            if (from > 0 && input[from].isLowSurrogate() && input[from - 1].isHighSurrogate()) --from;
            --over;
        }
        input.remove(from, pos - from);
        pos = from;
        // Still over means that fewer characters stood before the cursor than had to go, for
        // instance with the cursor at the start; the rest is cut from the end of the text.
        if (over > 0) input = data::cutToCharacters(input, characters_);
        pos = qMin(pos, int(input.size()));
        return Acceptable;
    }

private:
    int characters_;
};
} // namespace

void limitToCharacters(QLineEdit* edit, int characters) {
    const auto* limit = dynamic_cast<const CharacterLimit*>(edit->validator());
    // The edit's display calls this on each refresh, so an unchanged limit must cost nothing and
    // keep its validator. The cast also tells our own validator from a foreign one, which is
    // replaced but not deleted.
    if (limit && limit->characters() == characters) return;
    // Two units hold any character: every text of that many characters fits.
    edit->setMaxLength(2 * characters);
    // setValidator does not delete the validator it replaces. Without this the old one would
    // remain as a child of the edit until the edit goes.
    if (limit) delete limit;
    edit->setValidator(new CharacterLimit(characters, edit));
}

// ---------------------------------------------------------------- TDBEdit

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    link_.OnDataChange = [this] { dataChange(); };
    link_.setControl(this);
    link_.OnUpdateData = [this] { updateData(); };
    // textEdited comes from the user's changes and not from setText, so the display can write the
    // text without ending up here.
    connect(this, &QLineEdit::textEdited, this, [this] {
        proposal_ = false;
        // Entering edit mode (a new row of an empty table) shows the row
        // again; the key just typed stays.
        const QString typed = text();
        const int cursor = cursorPosition();
        // Refused, because the field or the dataset cannot be modified: Reset takes the typed
        // character out again by showing the field.
        if (!link_.Edit()) {
            QApplication::beep();
            link_.Reset();
            return;
        }
        if (text() != typed) {
            showing_ = true;
            setText(typed);
            setCursorPosition(cursor);
            showing_ = false;
        }
        // Marked after Edit, so the value remembered as the one typed over is that of the row as
        // it stands in edit mode, including one that a new row was given.
        link_.Modified();
    });
}

void TDBEdit::setReadOnlyLink(bool on) {
    link_.ReadOnly = on;
    // Refreshed at once, because dataChange is what passes the link's state on to the line edit's
    // own read-only flag.
    dataChange();
}

void TDBEdit::dataChange() {
    data::Field* f = link_.Field();
    showing_ = true;
    // A change of another field of the row leaves the text, and so the
    // selection and the cursor, as they are; so does a text still typed.
    const QString shown = f ? f->DisplayText() : QString();
    if (shown != text() && !link_.IsModified()) {
        setText(shown);
        const data::Dataset* ds = link_.DataSource();
        // A text that arrives while a new row is being inserted is a proposal, and focusInEvent
        // selects it so that typing replaces it. The first keystroke of the user ends that.
        proposal_ = ds && ds->State() == data::DatasetState::Insert && !shown.isEmpty();
    }
    // Only text fields with a known size are limited. The call is repeated at each refresh because
    // the link may have got another field or dataset since.
    if (f && f->DataType() == data::FieldType::String && f->Size() > 0) limitToCharacters(this, f->Size());
    setReadOnly(!link_.CanModify());
    showing_ = false;
}

void TDBEdit::updateData() {
    data::Field* f = link_.Field();
    // May throw for a text the field does not take; then valueStored is not emitted and the text
    // stays pending.
    f->setTypedText(text());
    emit valueStored();
}

// Stores what is typed without waiting for the focus to leave. True when nothing is pending or the
// field took the value; false when it was refused, with the message already shown and the text
// selected and still pending.
bool TDBEdit::Commit() {
    if (!link_.IsModified()) return true;
    try {
        link_.UpdateRecord();
    } catch (const std::exception& err) {
        selectAll();
        ShowDataError(err);
        return false;
    }
    // The value as the field shows it ("10" becomes "10,0").
    dataChange();
    return true;
}

void TDBEdit::keyPressEvent(QKeyEvent* e) {
    // The first Escape takes back what was typed and stops here. With nothing pending the key goes
    // on to the base class, so a second one can still serve the dialog.
    if (e->key() == Qt::Key_Escape && link_.IsModified()) {
        link_.Reset();
        selectAll();
        return;
    }
    // Commit runs for the two Enter keys alone, as the key test stands first. When it succeeds the
    // key goes on to the base class with the value already stored.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !Commit()) {
        // Refused: the key goes no further (to a dialog's default button).
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TDBEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // A handler that moves the focus here expects typing to replace the value
    // (a new row's proposed number or name); a mouse click places the cursor.
    if (e->reason() == Qt::OtherFocusReason) selectAll();
    const data::Dataset* ds = link_.DataSource();
    if (proposal_ && ds && ds->State() == data::DatasetState::Insert && !isReadOnly())
        // After the click that brought the focus has placed the cursor.
        QTimer::singleShot(0, this, [this] {
            // Asked again when the timer fires: by then the focus may have moved on, or the user
            // may have typed, which clears proposal_, and a selection would make the next key wipe
            // that text.
            if (hasFocus() && proposal_) selectAll();
        });
}

void TDBEdit::focusOutEvent(QFocusEvent* e) {
    // Another window (a message box, a menu) takes the focus only for a
    // while: the edit is not left.
    const bool left = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
    if (left && link_.IsModified()) {
        try {
            link_.UpdateRecord();
            // Shows the stored value in the field's own format; during the write itself the
            // display was held back.
            dataChange();
        } catch (const std::exception& err) {
            // The refused text stays and the focus is called back before the message opens, so the
            // user returns to the value to correct. It is still pending and is checked again at
            // the next leaving.
            selectAll();
            setFocus();
            ShowDataError(err);
        }
    }
    QLineEdit::focusOutEvent(e);
}

// ---------------------------------------------------------------- TDBCheckBox

TDBCheckBox::TDBCheckBox(QWidget* parent) : TDBCheckBox(QString(), parent) {}

TDBCheckBox::TDBCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    link_.OnDataChange = [this] { dataChange(); };
    link_.setControl(this);
    link_.OnUpdateData = [this] { updateData(); };
}

void TDBCheckBox::setValues(const QString& checked, const QString& unchecked) {
    ValueChecked = checked;
    ValueUnchecked = unchecked;
    // The stored text has not changed, but which text means checked has, so the box is worked out
    // again.
    dataChange();
}

void TDBCheckBox::dataChange() {
    // No field or a null value shows as unchecked. Boolean and integer fields are read as a truth
    // value; other types are compared as text with ValueChecked without regard to case, and a text
    // that is neither of the two values shows unchecked as well.
    data::Field* f = link_.Field();
    bool on = false;
    if (f && !f->IsNull()) {
        if (f->DataType() == data::FieldType::Boolean || data::isIntegerType(f->DataType()))
            on = f->AsBoolean();
        else
            on = f->AsString().compare(ValueChecked, Qt::CaseInsensitive) == 0;
    }
    // Signals are held back so that handlers of the box do not take a change of row for a click.
    // The former blocking state is restored, not simply switched off, in case a caller had blocked
    // signals already.
    const bool block = blockSignals(true);
    setChecked(on);
    blockSignals(block);
}

void TDBCheckBox::updateData() {
    data::Field* f = link_.Field();
    // Uses the same split by type as dataChange, so that what is stored reads back as the same
    // state.
    if (f->DataType() == data::FieldType::Boolean || data::isIntegerType(f->DataType()))
        f->SetAsBoolean(isChecked());
    else
        f->SetAsString(isChecked() ? ValueChecked : ValueUnchecked);
}

// Qt calls this for a click or the space bar, not for setChecked, so it stands for the user's
// action and stores it at once.
void TDBCheckBox::nextCheckState() {
    try {
        if (!link_.Edit()) {
            QApplication::beep();
            return;
        }
        // The box flips after Edit has succeeded: a refused edit leaves it as it was, and a
        // refresh set off by entering edit mode cannot undo the flip.
        QCheckBox::nextCheckState();
        link_.Modified();
        link_.UpdateRecord();
    } catch (const std::exception& e) {
        link_.Reset();
        ShowDataError(e);
    }
}

// ---------------------------------------------------------------- TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent) {
    // Two links work here: link_ carries the field that is edited, list_ watches the dataset the
    // entries come from. A change in the first selects an entry, a change in the second rebuilds
    // the entries.
    link_.OnDataChange = [this] { dataChange(); };
    link_.setControl(this);
    link_.OnUpdateData = [this] { link_.Field()->setValue(KeyValue()); };
    list_.OnDataChange = [this] { fillList(); };
    // activated comes from a choice by the user and not from setCurrentIndex, so selecting an
    // entry for display stores nothing.
    connect(this, &QComboBox::activated, this, &TDBLookupComboBox::chosen);
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

void TDBLookupComboBox::setListSource(data::Dataset* dataset) {
    list_.setDataSource(dataset);
    fillList();
}

void TDBLookupComboBox::setKeyField(const QString& name) {
    keyField_ = name;
    fillList();
}

void TDBLookupComboBox::setListField(const QString& name) {
    listField_ = name;
    // The name may be a list such as "NR;NAME". The link takes the first part, "NR", while
    // fillList uses the whole list.
    list_.setFieldName(name.section(QLatin1Char(';'), 0, 0));
    fillList();
}

QVariant TDBLookupComboBox::KeyValue() const {
    // No selection gives a null value, and that is what is then stored in the field.
    return currentIndex() < 0 ? QVariant() : itemData(currentIndex());
}

// Builds the wanted entries first and touches the box only if they differ. An inactive dataset,
// missing names or an unknown key field give no entries and empty the box.
void TDBLookupComboBox::fillList() {
    if (filling_) return;
    data::Dataset* ds = list_.DataSource();
    QList<QPair<QString, QVariant>> entries;
    if (ds && ds->Active() && !keyField_.isEmpty() && !listField_.isEmpty()) {
        data::Field* key = ds->FindField(keyField_);
        QList<data::Field*> shown;
        for (const QString& n : listField_.split(QLatin1Char(';')))
            if (data::Field* f = ds->FindField(n)) shown.append(f);
        if (key && !shown.isEmpty())
            for (int r = 0; r < ds->RecordCount(); ++r) {
                QStringList texts;
                // Rows are read by index, so the dataset's current row does not move. With the
                // list "NR;NAME" a row holding 12 and Meier shows as "12  Meier", and its key
                // value is kept as the item's data.
                for (data::Field* f : shown) texts.append(f->displayTextOf(ds->valueAt(r, f->Index())));
                entries.append({texts.join(QStringLiteral("  ")), ds->valueAt(r, key->Index())});
            }
    }
    // Scrolling the list's dataset changes nothing in the list itself.
    bool same = entries.size() == count();
    for (int i = 0; same && i < entries.size(); ++i)
        same = itemText(i) == entries[i].first && itemData(i) == entries[i].second;
    if (same) return;
    // Guards against a second run while the box is half filled; dataChange comes after the flag
    // has fallen.
    filling_ = true;
    const bool block = blockSignals(true);
    clear();
    for (const auto& e : entries)
        addItem(e.first, e.second);
    blockSignals(block);
    filling_ = false;
    // clear() lost the selection, so the entry for the field's value has to be sought again.
    dataChange();
}

void TDBLookupComboBox::dataChange() {
    data::Field* f = link_.Field();
    int index = -1;
    if (f && !f->IsNull()) {
        const QVariant v = f->Value();
        // Keys are compared as text, so the number 7 matches whatever integer type the two
        // datasets use. If several entries carry the key, the last one is selected; if none does,
        // the box shows no selection.
        for (int i = 0; i < count(); ++i)
            if (itemData(i).toString() == v.toString()) index = i;
    }
    const bool block = blockSignals(true);
    setCurrentIndex(index);
    blockSignals(block);
}

void TDBLookupComboBox::chosen(int) {
    link_.WriteFromControl();
}

// ---------------------------------------------------------------- TDBDateEdit

TDBDateEdit::TDBDateEdit(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // QDateEdit always holds a date, so the lowest one stands for no date and is shown as a blank.
    // Display, storing and typing all compare with minimumDate(), which means that 01.01.1800
    // itself cannot be entered as a value.
    setMinimumDate(QDate(1800, 1, 1));
    setSpecialValueText(QStringLiteral(" "));
    link_.OnDataChange = [this] { dataChange(); };
    link_.setControl(this);
    link_.OnUpdateData = [this] { updateData(); };
    connect(this, &QDateEdit::dateChanged, this, [this] {
        // setDate in dataChange emits dateChanged as well; without this check showing a row would
        // write to it and put it into edit mode.
        if (showing_) return;
        link_.WriteFromControl();
    });
}

void TDBDateEdit::dataChange() {
    data::Field* f = link_.Field();
    showing_ = true;
    // A date that means none shows as the empty date.
    setDate(f && !f->IsNull() && !data::dateMeansNone(f->AsDate()) ? f->AsDate() : minimumDate());
    setReadOnly(!link_.CanModify());
    showing_ = false;
}

void TDBDateEdit::updateData() {
    data::Field* f = link_.Field();
    if (typing_) {
        // A post while a date is being typed over takes that date.
        const QSignalBlocker quiet(this);
        FinishTyping();
    }
    if (date() == minimumDate())
        f->Clear();
    else if (f->DataType() == data::FieldType::DateTime)
        f->SetAsDateTime(QDateTime(date(), QTime(0, 0)));
    else
        f->SetAsDate(date());
}

void TDBDateEdit::FinishTyping() {
    if (!typing_) return;
    // Cleared before setDate, because that leads through dateChanged and the link back to
    // updateData, which would otherwise call this method again.
    typing_ = false;
    QDate typed;
    // The first format that fits wins. "5.3.24" fails with the two four-digit forms and is read by
    // "d.M.yy" as 1924; in a year of the 2000s that adds 100 * (20 - 19) years and gives 2024.
    // "05032024" and "050324" are the forms without points.
    for (const char* format : {"d.M.yyyy", "ddMMyyyy", "d.M.yy", "ddMMyy"}) {
        typed = QDate::fromString(typed_, QLatin1String(format));
        if (!typed.isValid()) continue;
        // Two-digit years are this century's.
        if (QLatin1String(format).endsWith(QLatin1String("yy")) && !QLatin1String(format).endsWith(QLatin1String("yyyy")))
            typed = typed.addYears(100 * ((QDate::currentDate().year() / 100) - typed.year() / 100));
        break;
    }
    if (typed.isValid() && typed >= minimumDate() && typed <= maximumDate() && typed != date())
        setDate(typed); // writes the field through dateChanged
    // The line still holds the raw typing. It gets the text of the date now set, which is the
    // former date when the typing was no valid date or lay out of range.
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void TDBDateEdit::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    const bool digit = t.size() == 1 && t[0].isDigit();
    // While a date is typed over, digits, points and Backspace are gathered in typed_ and kept
    // from QDateEdit, which would sort them into its day, month and year sections. Another key
    // ends the typing first and then has its usual effect.
    if (typing_) {
        if (digit || t == QLatin1String(".")) {
            typed_ += t;
        } else if (e->key() == Qt::Key_Backspace) {
            typed_.chop(1);
        } else {
            FinishTyping();
            QDateEdit::keyPressEvent(e);
            return;
        }
        lineEdit()->setText(typed_);
        e->accept();
        return;
    }
    QLineEdit* line = lineEdit();
    // An empty date has no sections to type into: the first digit starts a typed date too.
    const bool empty = date() == minimumDate();
    // Typing over begins with a digit when the whole text is selected or the date is empty. With a
    // cursor inside a date QDateEdit edits the single section as usual.
    if (digit && !isReadOnly() &&
        (empty || (line->hasSelectedText() && line->selectedText() == line->text()))) {
        typing_ = true;
        typed_ = t;
        // Marks the input as pending so that a post in the middle of typing reaches updateData. A
        // row in browse goes into edit mode later, when the finished date is written.
        link_.Modified();
        line->setText(typed_);
        e->accept();
        return;
    }
    QDateEdit::keyPressEvent(e);
}

void TDBDateEdit::focusOutEvent(QFocusEvent* e) {
    // Finishing the typing normally stores the date by itself through dateChanged; the
    // UpdateRecord that follows takes what is still pending, such as a date that has not changed.
    FinishTyping();
    try {
        link_.UpdateRecord();
    } catch (const std::exception& err) {
        setFocus();
        ShowDataError(err);
    }
    QDateEdit::focusOutEvent(e);
}

// ---------------------------------------------------------------- TDBMemo

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    link_.OnDataChange = [this] { dataChange(); };
    link_.setControl(this);
    link_.OnUpdateData = [this] { updateData(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText emits textChanged too, so the flag separates a row being shown from the
        // user's typing. The latter is stored with each change.
        if (showing_) return;
        link_.WriteFromControl();
    });
}

void TDBMemo::dataChange() {
    data::Field* f = link_.Field();
    showing_ = true;
    const QString t = f ? f->AsString() : QString();
    // setPlainText moves the cursor to the start and clears the undo history, so it is called just
    // for a text that differs. Otherwise each stored keystroke could throw the cursor back.
    if (toPlainText() != t) setPlainText(t);
    setReadOnly(!link_.CanModify());
    showing_ = false;
}

void TDBMemo::updateData() {
    link_.Field()->setTypedText(toPlainText());
}

void TDBMemo::focusOutEvent(QFocusEvent* e) {
    try {
        link_.UpdateRecord();
    } catch (const std::exception& err) {
        setFocus();
        ShowDataError(err);
    }
    QPlainTextEdit::focusOutEvent(e);
}

// ---------------------------------------------------------------- TDBValueComboBox

TDBValueComboBox::TDBValueComboBox(QWidget* parent) : QComboBox(parent) {
    // The box shows one set of texts and stores another: the entry at index i stands for values_
    // at i. Items and values therefore have to be given in the same order.
    link_.OnDataChange = [this] { dataChange(); };
    link_.setControl(this);
    link_.OnUpdateData = [this] { updateData(); };
    link_.OnEditingChange = [this] { editingChange(); };
    connect(this, &QComboBox::activated, this, &TDBValueComboBox::chosen);
}

void TDBValueComboBox::setItems(const QStringList& items) {
    showing_ = true;
    clear();
    addItems(items);
    showing_ = false;
    // The new items start without the right selection, so the field's value is looked up again.
    dataChange();
}

QStringList TDBValueComboBox::Items() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out.append(itemText(i));
    return out;
}

void TDBValueComboBox::setValues(const QStringList& values) {
    values_ = values;
    dataChange();
}

void TDBValueComboBox::setStyle(TComboBoxStyle style) {
    style_ = style;
    // setEditable creates the inner line edit, so it has to come before the connection and the
    // other uses of lineEdit().
    setEditable(hasEditPart());
    if (hasEditPart()) {
        // Without this Enter would add the typed text to the list as a new item, and the items
        // would no longer match values_ index by index.
        setInsertPolicy(QComboBox::NoInsert);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
            if (!link_.Edit()) {
                link_.Reset();
                return;
            }
            link_.Modified();
        });
    }
    // A line edit just created is writable, so its read-only state has to be set anew before the
    // value is shown.
    editingChange();
    dataChange();
}

void TDBValueComboBox::SetComboText(const QString& value) {
    // Example: with items "Ja", "Nein" and values "J", "N" the field value "N" has index 1 and
    // shows "Nein". An empty or unknown value, or one beyond the last item, leaves the box without
    // a selection.
    const int index = value.isEmpty() ? -1 : int(values_.indexOf(value));
    showing_ = true;
    const bool block = blockSignals(true);
    if (index >= 0 && index < count()) {
        setCurrentIndex(index);
    } else {
        setCurrentIndex(-1);
        if (lineEdit()) lineEdit()->clear();
    }
    blockSignals(block);
    showing_ = false;
}

QString TDBValueComboBox::GetValueText(const QString& text) {
    int index = currentIndex();
    if (hasEditPart()) {
        // The way back from SetComboText: the typed "Nein" is found at index 1 and gives "N".
        // Without an edit part the text is not used and the current index decides.
        index = text.isEmpty() ? -1 : findText(text, Qt::MatchExactly);
        const bool block = blockSignals(true);
        setCurrentIndex(index);
        // Selecting no entry empties the line, so a typed text that matches no item is put back
        // for the user to see. The value returned for it is empty.
        if (index < 0 && lineEdit()) lineEdit()->setText(text);
        blockSignals(block);
    }
    return index >= 0 && index < values_.size() ? values_.at(index) : QString();
}

void TDBValueComboBox::dataChange() {
    data::Field* f = link_.Field();
    SetComboText(f ? f->AsString() : QString());
}

void TDBValueComboBox::updateData() {
    link_.Field()->SetAsString(GetValueText(currentText()));
}

void TDBValueComboBox::editingChange() {
    // The inner line stays writable during an edit and also where an edit could begin, as its
    // first keystroke is what begins it.
    if (lineEdit()) lineEdit()->setReadOnly(!link_.Editing() && !link_.CanModify());
}

void TDBValueComboBox::chosen(int) {
    if (showing_) return;
    link_.WriteFromControl();
}

void TDBValueComboBox::showPopup() {
    // The list opens once the row is in edit mode, so a choice cannot be made that could not be
    // stored.
    if (!link_.Edit()) return;
    QComboBox::showPopup();
}

void TDBValueComboBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        link_.Reset();
        if (lineEdit()) lineEdit()->selectAll();
        return;
    }
    const bool moves = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
                       e->key() == Qt::Key_PageDown || e->key() == Qt::Key_Home || e->key() == Qt::Key_End;
    // Tab, Enter and Backspace carry characters below 32 and do not count as typed. Backspace
    // changes the text all the same, which is why it is named in the next condition.
    const bool typed = !e->text().isEmpty() && e->text().at(0).unicode() >= 32;
    if ((moves || typed || e->key() == Qt::Key_Backspace) && !link_.Edit()) {
        // Movement keys would change the choice of a closed box, so they stop when the row cannot
        // be edited. Typing in a box with an edit part goes on; its textEdited handler asks again
        // and shows the field's value.
        if (moves || !hasEditPart()) return;
    }
    QComboBox::keyPressEvent(e);
}

void TDBValueComboBox::focusOutEvent(QFocusEvent* e) {
    try {
        link_.UpdateRecord();
    } catch (const std::exception& err) {
        if (lineEdit()) lineEdit()->selectAll();
        setFocus();
        ShowDataError(err);
    }
    QComboBox::focusOutEvent(e);
}

// ---------------------------------------------------------------- TNumEdit

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &TNumEdit::change);
}

void TNumEdit::setNumbersOnly(bool on) {
    // The pattern admits an empty text but no sign, comma or thousands separator. The validator
    // belongs to the edit as its child.
    setValidator(on ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this)
                    : nullptr);
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
    // The text before the key is kept, so that change() can go back to it if the key spoils the
    // number.
    PreviousText = text();
    QLineEdit::keyPressEvent(e);
}

void TNumEdit::change() {
    bool ok = false;
    // Read with the default locale: under German settings "1.234,5" is 1234.5.
    const double v = QLocale().toDouble(text(), &ok);
    HasValidNumber = ok;
    RealValue = ok ? v : 0;
    // A lone minus sign or an empty text may stand as the start of a number, with RealValue 0 and
    // HasValidNumber false. Other text goes back: after "12" an x gives "12x", which is no number,
    // and setText("12") runs this method again and leaves RealValue at 12. For that reason setText
    // has to stay the last step.
    if (!ok && text() != QStringLiteral("-") && !text().isEmpty()) setText(PreviousText);
}

// ---------------------------------------------------------------- TDBSpinEdit

TDBSpinEdit::TDBSpinEdit(QWidget* parent) : QSpinBox(parent) {
    link_.OnDataChange = [this] { dataChange(); };
    link_.setControl(this);
    link_.OnUpdateData = [this] { link_.Field()->SetAsInteger(value()); };
}

void TDBSpinEdit::setEditorEnabled(bool on) {
    editorEnabled_ = on;
    lineEdit()->setReadOnly(!on);
}

void TDBSpinEdit::dataChange() {
    data::Field* f = link_.Field();
    showing_ = true;
    setValue(f ? f->AsInteger() : 0);
    // Taken from the box and not from the field, because the box keeps values inside its range:
    // with a maximum of 99 a field value of 150 shows as 99. Comparing with 150 would later look
    // like a change by the user.
    shown_ = value();
    showing_ = false;
}

// Puts the row into edit mode if need be and stores the box's value. Nothing happens without a
// field or when editing is refused; a failure in storing goes to the caller, and shown_ then keeps
// its former value.
void TDBSpinEdit::UpdateData() {
    if (!link_.Field()) return;
    if (!link_.Edit()) return;
    link_.Modified();
    link_.UpdateRecord();
    shown_ = value();
}

void TDBSpinEdit::updateIfChanged() {
    // Outside edit mode a value the user did not change is no reason to
    // start editing: the focus leaving after a post would edit the row again.
    if (!link_.Editing() && value() == shown_) return;
    UpdateData();
}

// Qt comes here for the arrow buttons, the arrow keys and the wheel. Each step is stored at once,
// and a refused one is taken back before the message.
void TDBSpinEdit::stepBy(int steps) {
    if (link_.ReadOnly) {
        QApplication::beep();
        return;
    }
    QSpinBox::stepBy(steps);
    try {
        UpdateData();
    } catch (const std::exception& e) {
        link_.Reset();
        ShowDataError(e);
    }
}

void TDBSpinEdit::keyPressEvent(QKeyEvent* e) {
    const bool typed = !e->text().isEmpty() && e->text().at(0).unicode() >= 32;
    // Printable keys are stopped for a read-only link, with a beep, and silently where just the
    // typing is switched off. Arrow keys pass, so stepping still works with the editor off.
    if (typed && (link_.ReadOnly || !editorEnabled_)) {
        if (link_.ReadOnly) QApplication::beep();
        return;
    }
    const QString before = text();
    QSpinBox::keyPressEvent(e);
    // Comparing the text catches Backspace and Delete, which change the number without being
    // printable.
    if (typed || text() != before) {
        try {
            UpdateData();
        } catch (const std::exception& err) {
            ShowDataError(err);
        }
    }
}

void TDBSpinEdit::focusInEvent(QFocusEvent* e) {
    QSpinBox::focusInEvent(e);
    // Coming back from another window (a message box) is no entering.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    try {
        // Entering the control puts a row that can be modified into edit mode right away, before a
        // value has changed.
        UpdateData();
    } catch (const std::exception& err) {
        ShowDataError(err);
    }
}

void TDBSpinEdit::focusOutEvent(QFocusEvent* e) {
    // Leaving for a message box or a popup is no leaving: storing there could fail and open a
    // further message.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        try {
            updateIfChanged();
        } catch (const std::exception& err) {
            setFocus();
            ShowDataError(err);
        }
    }
    QSpinBox::focusOutEvent(e);
}

// ---------------------------------------------------------------- TDBNavigator

namespace {
struct ButtonInfo {
    TNavigateBtn btn;
    const char* hint;
    QStyle::StandardPixmap icon;
    const char* glyph;
};
// The position in this table is the button's index in buttons_, and button(), setVisibleButtons
// and UpdateButtons reach it by the number of the TNavigateBtn. The order here must therefore
// match the enum.
const ButtonInfo kButtons[] = {
    {TNavigateBtn::nbFirst, "Erster Datensatz", QStyle::SP_MediaSkipBackward, "|<"},
    {TNavigateBtn::nbPrior, "Vorheriger Datensatz", QStyle::SP_MediaSeekBackward, "<"},
    {TNavigateBtn::nbNext, "Nächster Datensatz", QStyle::SP_MediaSeekForward, ">"},
    {TNavigateBtn::nbLast, "Letzter Datensatz", QStyle::SP_MediaSkipForward, ">|"},
    {TNavigateBtn::nbInsert, "Datensatz einfügen", QStyle::SP_FileDialogNewFolder, "+"},
    {TNavigateBtn::nbDelete, "Datensatz löschen", QStyle::SP_TrashIcon, "-"},
    {TNavigateBtn::nbEdit, "Datensatz bearbeiten", QStyle::SP_FileDialogDetailedView, "^"},
    {TNavigateBtn::nbPost, "Datensatz speichern", QStyle::SP_DialogApplyButton, "OK"},
    {TNavigateBtn::nbCancel, "Bearbeitung abbrechen", QStyle::SP_DialogCancelButton, "X"},
    {TNavigateBtn::nbRefresh, "Daten aktualisieren", QStyle::SP_BrowserReload, "R"},
};
} // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonInfo& info : kButtons) {
        auto* b = new QToolButton(this);
        b->setToolTip(QString::fromUtf8(info.hint));
        b->setIcon(style()->standardIcon(info.icon));
        b->setText(QString::fromUtf8(info.glyph));
        // A click leaves the focus in the edit, so the edit's focusOutEvent does not run first.
        // Cancel can thus drop a value the field would refuse, without a message about it.
        b->setFocusPolicy(Qt::NoFocus);
        const TNavigateBtn btn = info.btn;
        connect(b, &QToolButton::clicked, this, [this, btn] { BtnClick(btn); });
        layout->addWidget(b);
        buttons_.append(b);
    }
    setFixedSize(240, 22);
    link_.OnDataChange = [this] { UpdateButtons(); };
    link_.setControl(this);
    link_.OnEditingChange = [this] { UpdateButtons(); };
    UpdateButtons();
}

void TDBNavigator::setDataSource(data::Dataset* dataset) {
    link_.setDataSource(dataset);
    UpdateButtons();
}

QToolButton* TDBNavigator::button(TNavigateBtn btn) const {
    return buttons_.value(int(btn));
}

void TDBNavigator::setVisibleButtons(const QList<TNavigateBtn>& visible) {
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setVisible(visible.contains(TNavigateBtn(i)));
}

void TDBNavigator::UpdateButtons() {
    data::Dataset* ds = link_.DataSource();
    const bool active = ds && ds->Active();
    const bool editing = active && isEditState(ds);
    const bool canModify = active && ds->CanModify();
    const int row = active ? ds->RecNo() : 0;
    const int rows = active ? ds->RecordCount() : 0;
    // Record numbers count from 1: on row 3 of 3 the way up is open and the way down closed. A
    // closed dataset gives 0 of 0 and closes both, and during an edit moving is off until the row
    // is posted or cancelled.
    const bool up = active && !editing && row > 1;
    const bool down = active && !editing && row < rows;
    auto set = [&](TNavigateBtn b, bool on) { buttons_[int(b)]->setEnabled(on); };
    set(TNavigateBtn::nbFirst, up);
    set(TNavigateBtn::nbPrior, up);
    set(TNavigateBtn::nbNext, down);
    set(TNavigateBtn::nbLast, down);
    set(TNavigateBtn::nbInsert, canModify && !editing);
    set(TNavigateBtn::nbDelete, canModify && !editing && rows > 0);
    set(TNavigateBtn::nbEdit, canModify && !editing && rows > 0);
    set(TNavigateBtn::nbPost, canModify && editing);
    set(TNavigateBtn::nbCancel, canModify && editing);
    set(TNavigateBtn::nbRefresh, active && !editing);
}

void TDBNavigator::showEvent(QShowEvent* e) {
    UpdateButtons();
    QWidget::showEvent(e);
}

void TDBNavigator::hideEvent(QHideEvent* e) { QWidget::hideEvent(e); }

void TDBNavigator::BtnClick(TNavigateBtn btn) {
    data::Dataset* ds = link_.DataSource();
    if (!ds) return;
    // Noted before the action, because a failure may end the edit and the handler below must still
    // know that there was one.
    const bool editing = isEditState(ds) || btn == TNavigateBtn::nbEdit || btn == TNavigateBtn::nbInsert;
    try {
        // Inside the try block, so a handler can stop the action by throwing; with data::Abort it
        // does so without a message.
        if (BeforeAction) BeforeAction(btn);
        switch (btn) {
        case TNavigateBtn::nbFirst:
            ds->First();
            break;
        case TNavigateBtn::nbPrior:
            ds->Prior();
            break;
        case TNavigateBtn::nbNext:
            ds->Next();
            break;
        case TNavigateBtn::nbLast:
            ds->Last();
            break;
        case TNavigateBtn::nbInsert:
            ds->Insert();
            break;
        case TNavigateBtn::nbDelete:
            if (ds->IsEmpty()) break;
            // A deletion that did not take place, such as one the user declined, becomes an Abort.
            // It is caught below and shows nothing, and OnClick does not hear of a deletion.
            // Without ConfirmDelete an empty function is passed and no question is asked.
            if (!ds->Delete(ConfirmDelete
                                ? [] { return platform::askYesNo(QStringLiteral("Datensatz löschen?")); }
                                : std::function<bool()>()))
                throw data::Abort();
            break;
        case TNavigateBtn::nbEdit:
            ds->Edit();
            break;
        case TNavigateBtn::nbPost:
            ds->Post();
            break;
        case TNavigateBtn::nbCancel:
            ds->Cancel();
            break;
        case TNavigateBtn::nbRefresh:
            ds->Refresh();
            break;
        }
    } catch (const std::exception& e) {
        UpdateButtons();
        // An edit that the failure ended (the row changed or deleted at
        // another station) leaves the row in browse: the form takes the look
        // a cancel gives it before the box tells why.
        if (editing && OnClick && ds->Active() && !isEditState(ds)) OnClick(TNavigateBtn::nbCancel);
        ShowDataError(e);
        return;
    }
    // Refreshed before OnClick, so the handler finds the buttons in their new state, and again
    // after it, as the handler may move or edit the dataset itself.
    UpdateButtons();
    if (OnClick) OnClick(btn);
    UpdateButtons();
}

// ---------------------------------------------------------------- TDBGrid

namespace {
class GridModel : public data::DatasetModel {
public:
    using data::DatasetModel::DatasetModel;
    QSet<QString> readOnlyColumns;
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags fl = data::DatasetModel::flags(index);
        data::Field* f = fieldAt(index.column());
        // Names are kept in upper case by setReadOnlyColumns and compared that way. Taking the
        // flag away keeps the view from opening an editor in the column, while the cell can still
        // be selected.
        if (f && readOnlyColumns.contains(f->FieldName().toUpper())) fl &= ~Qt::ItemIsEditable;
        return fl;
    }
};
} // namespace

// Makes the cell editors, a combo box for a column with a pick list and Qt's own editor otherwise,
// and keeps track of the open one so that the grid can commit or close it from outside.
class TDBGrid::Delegate : public QStyledItemDelegate {
public:
    Delegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    QHash<QString, QStringList> pickLists;
    // A guarded pointer: it turns null by itself when the editor is deleted without passing
    // through destroyEditor.
    QPointer<QWidget> editor;

    QStringList pickList(const QModelIndex& index) const {
        data::Field* f = grid_->columnField(index.column());
        return f ? pickLists.value(f->FieldName().toUpper()) : QStringList();
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = nullptr;
        const QStringList items = pickList(index);
        if (!items.isEmpty()) {
            auto* box = new QComboBox(parent);
            box->addItems(items);
            w = box;
        } else {
            w = QStyledItemDelegate::createEditor(parent, option, index);
        }
        // The editor is recorded before editorOpened marks the link, since a post that finds the
        // mark asks for this editor. Qt declares the method const, hence the cast.
        const_cast<Delegate*>(this)->editor = w;
        grid_->editorOpened(index);
        return w;
    }
    void destroyEditor(QWidget* w, const QModelIndex& index) const override {
        // Cleared just for the editor recorded here, so the late end of an older editor does not
        // hide one opened since.
        if (editor == w) const_cast<Delegate*>(this)->editor = nullptr;
        QStyledItemDelegate::destroyEditor(w, index);
    }
    void setEditorData(QWidget* w, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(w); box && !pickList(index).isEmpty()) {
            // A value that is not in the list gives -1 and the box then starts on its first entry.
            box->setCurrentIndex(qMax(0, box->findText(index.data(Qt::EditRole).toString())));
            return;
        }
        QStyledItemDelegate::setEditorData(w, index);
    }
    void setModelData(QWidget* w, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(w); box && !pickList(index).isEmpty()) {
            const QString text = box->currentText();
            // An empty entry in the pick list stores null rather than an empty text, so it serves
            // to clear the field.
            model->setData(index, text.isEmpty() ? QVariant() : QVariant(text), Qt::EditRole);
            return;
        }
        // An emptied number cell holds no value; an empty text is no number to store.
        if (auto* line = qobject_cast<QLineEdit*>(w); line && line->text().trimmed().isEmpty()) {
            data::Field* f = grid_->columnField(index.column());
            if (f && data::isNumberType(f->DataType())) {
                model->setData(index, QVariant(), Qt::EditRole);
                return;
            }
        }
        QStyledItemDelegate::setModelData(w, model, index);
    }

private:
    TDBGrid* grid_;
};

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), model_(new GridModel(nullptr, this)), delegate_(new Delegate(this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    // This link stands for the open cell editor and not for a shown field: when pending input is
    // collected for the dataset, it commits the editor.
    editLink_.OnUpdateData = [this] { commitCellEditor(); };
    editLink_.setControl(this);
    editLink_.OnEditingChange = [this] {
        // Once the edit is over, by a cancel for instance, an editor left open would show a value
        // that no longer belongs to the row, so it is closed without committing. This concerns the
        // mode in which rows are posted by the navigator.
        if (!editLink_.Editing() && delegate_->editor && PostOnNavigator())
            closeEditor(delegate_->editor, QAbstractItemDelegate::NoHint);
    };
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (OnTitleClick) OnTitleClick(column);
    });
    // Selection and dataset follow each other: this connection carries the dataset's move to the
    // view, currentChanged carries the user's move to the dataset, and following_ stops the one
    // from answering the other.
    connect(model_, &data::DatasetModel::currentChanged, this, &TDBGrid::followDataset);
    model_->setFailureHandler([](const data::DbError& error) { ShowDataError(error); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // A reset clears the view's current cell, so the dataset's row has to be selected again.
        if (auto* ds = model_->dataset()) followDataset(ds->currentRow());
        fitTitlesLater();
    });
    connect(model_, &QAbstractItemModel::headerDataChanged, this, &TDBGrid::fitTitlesLater);
}

void TDBGrid::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    fitTitles();
}

// Titles are set after the columns (the field's display label) and widths
// after that, so the check waits until the caller is done.
void TDBGrid::fitTitlesLater() {
    // Setting many titles in a row asks for one check, not one per title.
    if (fitPending_) return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        fitPending_ = false;
        fitTitles();
    });
}

void TDBGrid::fitTitles() {
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        int wanted = header->sectionSizeHint(i);
        // A text column (a club, a name, a class) widens to its longest
        // value, as far as the grid's window reaches.
        if (data::Field* f = model_->fieldAt(i); f && f->DataType() == data::FieldType::String)
            wanted = qMax(wanted, qMin(sizeHintForColumn(i), viewport()->width()));
        // Columns are widened here but not narrowed, so a width set by the program stays if it
        // suffices. Example: a title needing 60, a longest value of 200 and a viewport of 150 give
        // 150; a column of 100 grows to 150, one of 180 stays.
        if (header->sectionSize(i) < wanted) header->resizeSection(i, wanted);
    }
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::setDataSource(data::Dataset* dataset) {
    model_->setDataset(dataset);
    editLink_.setDataSource(dataset);
    if (dataset) followDataset(dataset->currentRow());
}

data::Dataset* TDBGrid::DataSource() const {
    return model_->dataset();
}

void TDBGrid::setColumns(const QStringList& fieldNames) {
    model_->setColumns(fieldNames);
}

data::Field* TDBGrid::columnField(int column) const {
    return model_->fieldAt(column);
}

void TDBGrid::setReadOnly(bool on) {
    model_->setEditable(!on);
}

bool TDBGrid::ReadOnly() const {
    return !model_->isEditable();
}

void TDBGrid::setReadOnlyColumns(const QStringList& fieldNames) {
    // The cast holds because the constructor creates the model as a GridModel.
    auto* m = static_cast<GridModel*>(model_);
    m->readOnlyColumns.clear();
    for (const QString& n : fieldNames)
        m->readOnlyColumns.insert(n.toUpper());
}

void TDBGrid::setPostOnNavigator(bool on) {
    // The two settings are opposites: either each cell is posted when its editor closes, or the
    // changes wait in the row until the navigator posts it.
    model_->setPostEachCell(!on);
}

bool TDBGrid::PostOnNavigator() const {
    return !model_->postsEachCell();
}

void TDBGrid::setPickList(const QString& fieldName, const QStringList& items) {
    // Stored under the upper-case name, the form in which the delegate looks it up. An empty list
    // gives the column its normal editor back.
    delegate_->pickLists.insert(fieldName.toUpper(), items);
}

QWidget* TDBGrid::cellEditor() const {
    return delegate_->editor;
}

void TDBGrid::commitCellEditor() {
    QWidget* w = delegate_->editor;
    if (!w) return;
    // The signal makes the view call setModelData with the open editor, the same way as when the
    // user finishes the cell. Storing may already have closed the editor, which is why it is
    // looked at again before closing.
    emit delegate_->commitData(w);
    if (delegate_->editor) closeEditor(w, QAbstractItemDelegate::NoHint);
}

void TDBGrid::editorOpened(const QModelIndex& index) {
    data::Field* f = columnField(index.column());
    // Where each cell is posted by itself there is nothing to hold for a later post, so the link
    // stays unmarked.
    if (!PostOnNavigator() || !f) return;
    // The link's field only serves UpdateRecords: it makes the navigator's
    // Post take over what the editor holds.
    editLink_.setFieldName(f->FieldName());
    // Has to follow setFieldName, which clears the mark.
    editLink_.Modified();
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    if (OnDblClick) OnDblClick();
}

void TDBGrid::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        const bool fromEditor = delegate_->editor != nullptr;
        // The form's Enter action runs just while no cell editor is open; otherwise Enter belongs
        // to the value being typed.
        if (OnEnterKey && !fromEditor) {
            e->accept();
            OnEnterKey();
            return;
        }
        // In an editable grid the key ends here, so it neither moves the selection nor reaches a
        // dialog's default button.
        if (!ReadOnly()) {
            // An open cell editor commits through the delegate.
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void TDBGrid::followDataset(int row) {
    // A row outside the model, such as the one of an empty dataset, is ignored. So is a call that
    // comes while the grid itself is moving the dataset.
    if (following_ || row < 0 || row >= model_->rowCount()) return;
    following_ = true;
    // The column the user was in is kept; a grid without a current cell starts in column 0.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(model_->index(row, qMax(0, column)));
    following_ = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    data::Dataset* ds = model_->dataset();
    // Ignored while followDataset sets the cell, since the dataset is on that row already, and
    // when the view has no valid cell, as during a reset.
    if (following_ || !ds || !current.isValid() || !ds->Active()) return;
    if (current.row() == ds->currentRow()) return;
    following_ = true;
    try {
        // View rows count from 0 and record numbers from 1, so view row 4 is record 5. The move
        // may fail; the error is shown here and following_ is cleared in either case.
        ds->setRecNo(current.row() + 1);
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    following_ = false;
}
