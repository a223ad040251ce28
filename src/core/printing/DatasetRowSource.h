#pragma once
// The records of a dataset as a report's row source: the report walks the
// dataset from its first row to its last. It also tells a field's type,
// which a null value does not carry (number cells decide by it). A field the
// dataset lacks throws the dataset's field-not-found error.
#include "data/Dataset.h"
#include "data/Types.h"
#include "report/RowSource.h"

class DatasetRowSource : public report::RowSource {
public:
    explicit DatasetRowSource(data::Dataset& dataset) : dataset_(dataset) {}

    data::Dataset& dataset() const { return dataset_; }
    void first() override;
    void next() override { dataset_.Next(); }
    bool eof() const override { return !dataset_.Active() || dataset_.Eof(); }
    QVariant value(const QString& fieldName) const override;
    data::FieldType fieldType(const QString& fieldName) const;

private:
    data::Dataset& dataset_;
};
