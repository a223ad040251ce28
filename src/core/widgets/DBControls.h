#pragma once
// The widgets room of core: the data-aware controls (this unit), grid and
// navigator helpers (GridTools.h), the name lists, the frame bases
// (FrameStandard.h, FrameStandardEdit.h), the application object, the form
// walk of the second wording (TranslateForm.h) and the registry of the
// dialog launchers (dialoge.h). It includes only the data module and tools
// rooms below it and the data, report and platform libraries.
//
// Data-aware controls over data::Dataset. Each control holds a TDataLink to
// one field of a dataset: the link tells the control when the value or the
// row changed (DataChange), asks it for its value when the record is written
// (UpdateData) and reports edit-state changes (EditingChange). Choosing (a
// list, a check box, a spin step) puts the dataset into edit mode and writes
// the field at once. Typing into an edit puts it into edit mode but leaves
// the field alone: the typed text is written when the edit is left, Enter is
// pressed or the row is posted (every Post and CheckBrowseMode of the dataset
// asks its links first), so a half-typed value ("1" on the way to "10") is
// never stored or checked. A refused text is shown with the field's message
// and stays in the edit; the field keeps its value.
#include "data/Dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTableView>
#include <QWidget>

#include <functional>

class QTimer;
class QToolButton;
namespace data {
class DatasetModel;
}

// Holds a line edit to a column's characters as the engine counts them (code
// points). QLineEdit's own maximum counts UTF-16 units: at a column's size it
// refuses the last characters of a text outside the Basic Multilingual Plane
// and cuts a stored text it is given inside such a character. Here the edit
// takes any text of that many characters, and what is typed or pasted beyond
// them is cut where it went in, in whole characters, as the edit's own
// maximum does. A text set by the program is shown whole.
void limitToCharacters(QLineEdit* edit, int characters);

// ---------------------------------------------------------------- data link

class TDataLink : private data::DatasetObserver {
public:
    TDataLink();
    ~TDataLink() override;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    void setDataSource(data::Dataset* dataset);
    data::Dataset* DataSource() const { return dataset_; }
    void setFieldName(const QString& name);
    const QString& FieldName() const { return fieldName_; }
    // The bound field; nullptr without a dataset, before it opens or for an unknown name.
    data::Field* Field() const;

    bool ReadOnly = false;
    bool Active() const { return dataset_ && dataset_->Active(); }
    bool Editing() const;
    bool CanModify() const;
    // Puts the dataset into edit mode when it may; true when it is editing afterwards.
    bool Edit();
    // The control holds a value the field does not have yet. The field's
    // value at that moment is kept: when code changes the field before the
    // pending value is written, the code's value wins and the control shows it.
    void Modified();
    bool IsModified() const { return modified_; }
    // The control shows the field's value again.
    void Reset();
    // Writes a pending value (UpdateData); errors pass on and leave it pending.
    void UpdateRecord();
    // A control's value changed by the user: into edit, then into the field; a
    // refusal resets the control, a database error is shown.
    void WriteFromControl();

    // The widget that shows the link's field: the form's label beside it and
    // the form's caption name the field and the row in the data layer's
    // messages.
    void setControl(QWidget* control) { control_ = control; }
    QWidget* Control() const { return control_; }

    std::function<void()> OnDataChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnEditingChange;

    // Writes the pending values of every control bound to the dataset
    // (data::UpdateRecord; every post and move does it by itself).
    static void UpdateRecords(data::Dataset& dataset);

private:
    void datasetReset() override { moved(); }
    void rowsInserted() override { moved(); }
    void rowsRemoved() override { moved(); }
    void rowChanged(int row) override;
    void currentRowChanged(int) override { moved(); }
    void stateChanged() override { editingChanged(); }
    void editingChanged();
    void datasetDestroyed() override;
    void changed();
    // Another row (or none): what was pending belonged to the row before.
    void moved();
    // The field no longer holds the value it had when the control's value
    // became pending.
    bool fieldChangedByCode() const;

    data::Dataset* dataset_ = nullptr;
    QString fieldName_;
    QPointer<QWidget> control_;
    bool modified_ = false;
    QVariant pendingOver_; // the field's value when the control's value became pending
    bool writing_ = false;
    bool lastEditing_ = false;
};

// Shows the error of a user's action on the database in an error box, in
// German (data::errorText); the engine's own words, where the box replaced
// them, go to the error log. A silent stop (data::Abort) shows nothing.
void ShowDataError(const std::exception& error);

// ---------------------------------------------------------------- controls

// The binding to a dataset field that every data-aware control offers.
class TDataBound {
public:
    void setDataSource(data::Dataset* dataset) { link_.setDataSource(dataset); }
    data::Dataset* DataSource() const { return link_.DataSource(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    QString DataField() const { return link_.FieldName(); }
    data::Field* Field() const { return link_.Field(); }
    TDataLink& DataLink() { return link_; }

protected:
    TDataLink link_;
};

// A text field. Focus moved here by the program selects the whole text, so
// typing replaces a proposed value instead of adding to it. On a new row a
// value the program proposed is selected however the edit gets the focus (a
// click, the tab key), until the user types into it.
//
// Typing changes only the edit's text (its textEdited and textChanged fire
// for every key); the field takes the text when the edit is left, on Enter
// or when the row is posted. A text the field refuses is shown with the
// field's message once, stays selected in the edit, which keeps the focus,
// and the field keeps its value; Escape shows that value again.
class TDBEdit : public QLineEdit, public TDataBound {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    void setReadOnlyLink(bool on);
    // Writes a typed text now; false (the message shown, the text selected)
    // when the field refuses it.
    bool Commit();

signals:
    // A typed text reached the field (leaving, Enter, a post).
    void valueStored();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void dataChange();
    void updateData();
    bool showing_ = false;
    bool proposal_ = false;
};

// Stores ValueChecked / ValueUnchecked in a text column ("T"/"F", "J"/"N"),
// true/false in a Boolean column and 1/0 in an integer column.
class TDBCheckBox : public QCheckBox, public TDataBound {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);
    TDBCheckBox(const QString& text, QWidget* parent = nullptr);
    QString ValueChecked = QStringLiteral("T");
    QString ValueUnchecked = QStringLiteral("F");
    void setValues(const QString& checked, const QString& unchecked);

protected:
    void nextCheckState() override;

private:
    void dataChange();
    void updateData();
};

// A list of the rows of ListSource showing ListField (several fields "A;B"
// side by side); choosing one stores its KeyField in DataField.
class TDBLookupComboBox : public QComboBox, public TDataBound {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    ~TDBLookupComboBox() override;
    void setListSource(data::Dataset* dataset);
    data::Dataset* ListSource() const { return list_.DataSource(); }
    void setKeyField(const QString& name);
    void setListField(const QString& name);
    QString KeyField() const { return keyField_; }
    QString ListField() const { return listField_; }
    // The key of the shown entry; null for none.
    QVariant KeyValue() const;

private:
    void fillList();
    void dataChange();
    void chosen(int index);
    TDataLink list_;
    QString keyField_;
    QString listField_;
    bool filling_ = false;
};

// A date field; an empty field shows an empty edit (the minimum date).
// A date typed over the whole selected text or into an empty edit becomes the date as typed
// ("01.03.2027", "1.3.2027", "01032027", "1.3.27"); the edit's own section
// typing would keep parts of the old date (the day, or a day the old month
// does not have). The typed text becomes the date when typing ends (another
// key, Enter, leaving the edit); text that is no date leaves the old one.
class TDBDateEdit : public QDateEdit, public TDataBound {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget* parent = nullptr);
    // Ends a typed-over entry now (handlers that read the field before the
    // edit's own focus-out).
    void FinishTyping();

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void dataChange();
    void updateData();
    bool showing_ = false;
    bool typing_ = false;
    QString typed_;
};

class TDBMemo : public QPlainTextEdit, public TDataBound {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void dataChange();
    void updateData();
    bool showing_ = false;
};

// Texts shown (Items), codes stored (Values, parallel to Items).
enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TDBValueComboBox : public QComboBox, public TDataBound {
    Q_OBJECT
public:
    explicit TDBValueComboBox(QWidget* parent = nullptr);
    void setReadOnly(bool on) { link_.ReadOnly = on; }
    bool ReadOnly() const { return link_.ReadOnly; }

    // Both copy the list and show the field's value again.
    void setItems(const QStringList& items);
    QStringList Items() const;
    void setValues(const QStringList& values);
    const QStringList& Values() const { return values_; }
    void setStyle(TComboBoxStyle style);
    TComboBoxStyle Style() const { return style_; }

    void SetComboText(const QString& value);
    QString GetValueText(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showPopup() override;

private:
    void dataChange();
    void updateData();
    void chosen(int index);
    void editingChange();
    bool hasEditPart() const {
        return style_ == TComboBoxStyle::csDropDown || style_ == TComboBoxStyle::csSimple;
    }
    QStringList values_;
    TComboBoxStyle style_ = TComboBoxStyle::csDropDownList;
    bool showing_ = false;
};

// An edit that keeps its text a number (or on its way to one: "-" or empty).
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);
    QString PreviousText;
    double RealValue = 0;
    bool HasValidNumber = false;
    // Only digits can be typed.
    void setNumbersOnly(bool on);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void change();
};

// A spin edit bound to an integer field.
class TDBSpinEdit : public QSpinBox, public TDataBound {
    Q_OBJECT
public:
    explicit TDBSpinEdit(QWidget* parent = nullptr);
    void setReadOnly(bool on) { link_.ReadOnly = on; }
    bool ReadOnly() const { return link_.ReadOnly; }
    void setEditorEnabled(bool on);
    bool EditorEnabled() const { return editorEnabled_; }
    void setMinValue(int v) { setMinimum(v); }
    void setMaxValue(int v) { setMaximum(v); }
    void setIncrement(int v) { setSingleStep(v); }
    void UpdateData();

    void stepBy(int steps) override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void dataChange();
    void updateIfChanged();
    bool editorEnabled_ = true;
    bool showing_ = false;
    int shown_ = 0; // the value last shown or written
};

// ---------------------------------------------------------------- navigator

enum class TNavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh
};

// First ... refresh over a dataset. BeforeAction runs before the action (a
// data::Abort thrown there stops it silently), OnClick after it. A database
// error of the action is shown with the engine's message; OnClick then does
// not run.
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget* parent = nullptr);
    void setDataSource(data::Dataset* dataset);
    data::Dataset* DataSource() const { return link_.DataSource(); }
    QToolButton* button(TNavigateBtn btn) const;
    void setVisibleButtons(const QList<TNavigateBtn>& buttons);
    bool ConfirmDelete = true;

    std::function<void(TNavigateBtn)> BeforeAction;
    std::function<void(TNavigateBtn)> OnClick;

    // Runs the button's action as a click does (also when it is disabled).
    void BtnClick(TNavigateBtn btn);
    // Enables the buttons for the dataset's state.
    void UpdateButtons();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    TDataLink link_;
    QList<QToolButton*> buttons_;
};

// ---------------------------------------------------------------- grid

// A QTableView over a DatasetModel that follows the dataset's current row
// and moves it when the user selects a row.
//
// By default an edited cell is posted at once. With setPostOnNavigator the
// grid edits only the row the dataset is editing, a cell only sets its field,
// and the row is posted by the navigator's Post: every post first takes over
// the value of a cell editor that is still open, and an editor still open
// when the row leaves edit (a cancel) is closed unsaved.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;
    void setDataSource(data::Dataset* dataset);
    data::Dataset* DataSource() const;
    data::DatasetModel* gridModel() const { return model_; }
    // The fields shown (empty: every visible field).
    void setColumns(const QStringList& fieldNames);
    // The field of a column; nullptr for none.
    data::Field* columnField(int column) const;
    void setReadOnly(bool on);
    bool ReadOnly() const;
    // Columns that stay read-only when the grid is editable.
    void setReadOnlyColumns(const QStringList& fieldNames);
    void setPostOnNavigator(bool on);
    bool PostOnNavigator() const;
    // The cell editor of the field's column chooses from these texts (an
    // empty text stores no value).
    void setPickList(const QString& fieldName, const QStringList& items);
    // The open cell editor, if any.
    QWidget* cellEditor() const;
    // Writes the open cell editor's value and closes it.
    void commitCellEditor();

    std::function<void(int column)> OnTitleClick;
    std::function<void()> OnDblClick;
    // Enter on a cell that is not being edited. Without it Enter goes on to
    // the window (a dialog's default button) from a read-only grid only: in
    // an editable grid it ends the cell's editing and nothing else.
    std::function<void()> OnEnterKey;

    // Widens every column narrower than its title, so no title is cut, and
    // every text column narrower than its longest value, up to the window.
    void fitTitles();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void showEvent(QShowEvent* e) override;

private:
    class Delegate;
    void fitTitlesLater();
    bool fitPending_ = false;
    void followDataset(int row);
    void editorOpened(const QModelIndex& index);
    data::DatasetModel* model_;
    Delegate* delegate_;
    TDataLink editLink_; // tells the grid when a post or a cancel comes
    bool following_ = false;
};
