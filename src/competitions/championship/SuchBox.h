#pragma once
// A drop-down list over one field of a dataset's rows: it shows the row the
// dataset stands on, and choosing an entry moves the dataset to that row.
// The list is filled when the dataset is attached and again whenever the
// dataset's row count changes; attach it again after reopening the dataset.
// Editable, it is a search box: a typed text completes to an entry (case
// ignored) and Enter chooses it.
#include <QComboBox>

#include <memory>

class TDataLink;
namespace data {
class Dataset;
}

class TDBSearchComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBSearchComboBox(QWidget* parent = nullptr);
    ~TDBSearchComboBox() override;

    // nullptr detaches (and empties the list).
    void setListSource(data::Dataset* dataset, const QString& field);
    data::Dataset* ListSource() const;
    void setSearchable(bool on);

private:
    void fill();
    void follow();
    void chosen(int index);

    std::unique_ptr<TDataLink> link_;
    QString field_;
    bool following_ = false;
};
