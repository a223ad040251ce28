#pragma once
// A grid model over a dataset, so that any dataset shows in a QTableView:
// one row per row of the dataset, one column per visible field (or the
// fields named), headers from the fields' display labels. Read-only unless
// made editable; an edited cell puts the dataset on that row, sets the field
// and posts it (a failed or aborted post cancels the edit and emits
// postFailed). Without posting per cell (setPostEachCell(false)) cells are
// editable only while the dataset is in edit or insert state, and an edited
// cell only sets the field: the row is posted by whoever put it into edit
// (a navigator), and a value the field refuses emits postFailed and leaves
// the row in edit with its other values. postFailed carries the words to
// show (errorText); a failure handler, where one is set, gets the error
// itself first (to show it and log the engine's words). Follows every
// change of the dataset.
#include "data/Dataset.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace data {

class DatasetModel : public QAbstractTableModel, private DatasetObserver {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* dataset = nullptr, QObject* parent = nullptr);
    ~DatasetModel() override;

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }
    // The fields shown, in this order; empty: every visible field.
    void setColumns(const QStringList& fieldNames);
    void setEditable(bool on) { editable_ = on; }
    bool isEditable() const { return editable_; }
    void setPostEachCell(bool on) { postEachCell_ = on; }
    bool postsEachCell() const { return postEachCell_; }
    void setFailureHandler(std::function<void(const DbError&)> handler) {
        failureHandler_ = std::move(handler);
    }
    // The dataset field shown in a column; nullptr for none.
    Field* fieldAt(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void postFailed(const QString& message);
    // The dataset moved to another row (0-based, -1 for none).
    void currentChanged(int row);

private:
    void datasetAboutToReset() override;
    void datasetReset() override;
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted() override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved() override;
    void rowChanged(int row) override;
    void currentRowChanged(int row) override;
    void datasetDestroyed() override;
    void rebuildColumns();
    void failed(const DbError& error);
    bool editingRow(int row) const;

    Dataset* dataset_ = nullptr;
    QStringList wanted_;
    QList<int> columns_; // field indexes
    bool editable_ = false;
    bool postEachCell_ = true;
    bool resetting_ = false;
    std::function<void(const DbError&)> failureHandler_;
};

} // namespace data
