/*
 * Turns a dataset's rows and fields into the rows and columns of a Qt table model. Reads go from a
 * view column through columns_ to a dataset field index, and the cell values stay in the dataset.
 * Edits go the other way through setData, and the dataset's observer calls come back as Qt's model
 * signals, in which each begin must be matched by its end around the change.
 */
#include "data/DatasetModel.h"

#include "data/Dates.h"
#include "data/Error.h"

namespace data {

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent) {
    setDataset(dataset);
}

void DatasetModel::failed(const DbError& error) {
    if (failureHandler_) failureHandler_(error);
    emit postFailed(errorText(error));
}

DatasetModel::~DatasetModel() {
    if (dataset_) dataset_->removeObserver(this);
}

void DatasetModel::setDataset(Dataset* dataset) {
    beginResetModel();
    if (dataset_) dataset_->removeObserver(this);
    dataset_ = dataset;
    if (dataset_) dataset_->addObserver(this);
    rebuildColumns();
    endResetModel();
}

void DatasetModel::setColumns(const QStringList& fieldNames) {
    beginResetModel();
    wanted_ = fieldNames;
    rebuildColumns();
    endResetModel();
}

void DatasetModel::rebuildColumns() {
    // Named fields are looked up again on each rebuild, and unknown names leave no gap: with A, X,
    // B and no field X, B is column 1. A named field appears even when it is not visible.
    columns_.clear();
    if (!dataset_) return;
    if (wanted_.isEmpty()) {
        for (int i = 0; i < dataset_->FieldCount(); ++i)
            if (dataset_->Fields(i).Visible()) columns_.append(i);
    } else {
        for (const QString& n : wanted_)
            if (Field* f = dataset_->FindField(n)) columns_.append(f->Index());
    }
}

Field* DatasetModel::fieldAt(int column) const {
    // The field count is checked too, because columns_ may have been built for an earlier set of
    // fields.
    if (!dataset_ || column < 0 || column >= columns_.size() || columns_[column] >= dataset_->FieldCount())
        return nullptr;
    return &dataset_->Fields(columns_[column]);
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !dataset_ || !dataset_->Active()) return 0;
    return dataset_->RecordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return int(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataset_ || index.row() >= rowCount()) return {};
    Field* f = fieldAt(index.column());
    if (!f) return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = dataset_->valueAt(index.row(), f->Index());
        // A grid shows a time stamp's date (none for a date that means none); a
        // column that wants the time names a format.
        if (f->DataType() == FieldType::DateTime && f->DisplayFormat().isEmpty()) return dateText(v);
        return f->displayTextOf(v);
    }
    case Qt::EditRole:
        return dataset_->valueAt(index.row(), f->Index());
    case Qt::TextAlignmentRole:
        if (isNumberType(f->DataType())) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    Field* f = fieldAt(section);
    return f ? QVariant(f->DisplayLabel()) : QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    Field* f = fieldAt(index.column());
    // A non-null f implies that dataset_ is set, so it has to be tested before dataset_ is used
    // here and in editingRow.
    if (editable_ && f && dataset_->CanModify() && !f->ReadOnly() && f->isData() &&
        (postEachCell_ || editingRow(index.row())))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool DatasetModel::editingRow(int row) const {
    const DatasetState st = dataset_->State();
    return (st == DatasetState::Edit || st == DatasetState::Insert) && row == dataset_->currentRow();
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Passing the flags test also guarantees that fieldAt finds a field below.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
    Field* f = fieldAt(index.column());
    // A cell's editor gives the text the user typed for a text column.
    auto store = [&] {
        if (value.typeId() == QMetaType::QString && isTextType(f->DataType()))
            f->setTypedText(value.toString());
        else
            f->setValue(value);
    };
    if (!postEachCell_) {
        try {
            store();
            return true;
        } catch (const Abort&) {
            emit postFailed(QString());
        } catch (const DbError& e) {
            failed(e);
        }
        return false;
    }
    try {
        // Record numbers start at 1, model rows at 0: row 4 is record 5.
        if (dataset_->currentRow() != index.row()) dataset_->setRecNo(index.row() + 1);
        // Edit returns at once if the row is already being edited, so Post then also writes values
        // set earlier.
        dataset_->Edit();
        store();
        dataset_->Post();
        return true;
    } catch (const Abort&) {
        dataset_->Cancel();
        emit postFailed(QString());
    } catch (const DbError& e) {
        // Post leaves the edit state only after the row is written, so a refused row must be
        // cancelled. Where Edit itself failed in browse state, Cancel does nothing.
        dataset_->Cancel();
        failed(e);
    }
    return false;
}

void DatasetModel::datasetAboutToReset() {
    // The flag keeps begin and end paired when resets are announced twice: the first notice opens,
    // the first datasetReset closes, and further ones are ignored.
    if (resetting_) return;
    resetting_ = true;
    beginResetModel();
}

void DatasetModel::datasetReset() {
    if (!resetting_) return;
    rebuildColumns();
    resetting_ = false;
    endResetModel();
}

void DatasetModel::rowsAboutToBeInserted(int first, int last) {
    // Both ends are inclusive: one new row at 3 arrives as 3, 3. The dataset changes its rows
    // between this notice and rowsInserted.
    beginInsertRows({}, first, last);
}
void DatasetModel::rowsInserted() {
    endInsertRows();
}
void DatasetModel::rowsAboutToBeRemoved(int first, int last) {
    beginRemoveRows({}, first, last);
}
void DatasetModel::rowsRemoved() {
    endRemoveRows();
}

void DatasetModel::rowChanged(int row) {
    // Without columns the last index would be column -1.
    if (row < 0 || row >= rowCount() || columns_.isEmpty()) return;
    // The whole row is signalled, since a post can bring back stored values for columns nobody
    // edited.
    emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

void DatasetModel::currentRowChanged(int row) {
    emit currentChanged(row);
}

void DatasetModel::datasetDestroyed() {
    beginResetModel();
    // Clearing the pointer keeps the destructor and setDataset from calling a dead object. The
    // wanted names stay for the next dataset.
    dataset_ = nullptr;
    columns_.clear();
    endResetModel();
}

} // namespace data
