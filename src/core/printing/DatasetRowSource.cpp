/*
 * Opens the dataset on demand and reads its current record by field name; past the end a value is
 * an invalid QVariant.
 */
#include "core/printing/DatasetRowSource.h"

void DatasetRowSource::first() {
    if (!dataset_.Active()) dataset_.Open();
    dataset_.First();
}

QVariant DatasetRowSource::value(const QString& fieldName) const {
    // Looked up before the end test, so an unknown name throws even on an empty dataset.
    data::Field& f = dataset_.FieldByName(fieldName);
    if (eof()) return {};
    return f.Value();
}

data::FieldType DatasetRowSource::fieldType(const QString& fieldName) const {
    return dataset_.FieldByName(fieldName).DataType();
}
