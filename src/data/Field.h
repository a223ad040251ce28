#pragma once
// A field of a dataset: one column of the current row (data field), or a
// value computed per row by code (calculated field, filled in OnCalcFields),
// or looked up in another dataset (lookup field). The names are the ones the
// rest of the code uses: FieldByName("X").AsString(), AsInteger(), ...
//
// Reading a null value gives "", 0, 0.0, an invalid date-time or false.
// AsBoolean of a text column is true when the text begins with "T", "t", "Y"
// or "y" (so "J" reads false); SetAsBoolean writes "T"/"F" into a text
// column. "J"/"N" columns are compared with "J" by the code that reads them.
// Writing needs the dataset in edit or insert state (calculated fields: in
// OnCalcFields); text longer than the column is cut to its size, as the
// component set did.
#include "data/Types.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace data {

class Dataset;

enum class FieldKind { Data, Calculated, Lookup };

class Field {
public:
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const QString& FieldName() const { return name_; }
    FieldKind Kind() const { return kind_; }
    bool isData() const { return kind_ == FieldKind::Data; }
    bool isCalculated() const { return kind_ == FieldKind::Calculated; }
    bool isLookup() const { return kind_ == FieldKind::Lookup; }
    FieldType DataType() const { return type_; }
    int Size() const { return size_; }
    int Scale() const { return scale_; }
    // Position in the dataset's field list.
    int Index() const { return index_; }
    Dataset& DataSet() const { return dataset_; }

    // A column that must have a value before a post (NOT NULL without a
    // default); settable by code.
    bool Required() const { return required_; }
    void setRequired(bool on) { required_ = on; }
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    // Range of a number field, both ends included; while both are 0 there is
    // none. A value outside is refused when it is set, with the field's message.
    double MinValue() const { return minValue_; }
    void setMinValue(double v) { minValue_ = v; }
    double MaxValue() const { return maxValue_; }
    void setMaxValue(double v) { maxValue_ = v; }
    // For grids.
    QString DisplayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void setDisplayLabel(const QString& label) { label_ = label; }
    bool Visible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }
    int DisplayWidth() const { return width_; }
    void setDisplayWidth(int chars) { width_ = chars; }
    // Display format: of float and numeric fields a number mask ("0.0",
    // "##0.0#", "#,##0.00"; NumberFormat.h); of a date or time field a Qt
    // date-time format ("dd.MM.yyyy hh.mm.ss").
    QString DisplayFormat() const { return format_; }
    void setDisplayFormat(const QString& format) { format_ = format; }

    // The value in the row the dataset is on (the edit buffer while editing).
    QVariant Value() const;
    // The stored value of the row (before the edit); null for a new row.
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }
    bool IsNull() const;
    // The value differs from the stored one (the edit buffer against the row
    // as read; a new row: against null), as Value() != OldValue().
    bool IsChanged() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    QDateTime AsDateTime() const;
    QDate AsDate() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    // As grids show it (dates "dd.MM.yyyy", numbers by DisplayFormat).
    QString DisplayText() const;

    void setValue(const QVariant& value);
    void SetAsString(const QString& value) { setValue(value); }
    void SetAsInteger(int value) { setValue(value); }
    void SetAsLargeInt(qint64 value) { setValue(value); }
    void SetAsFloat(double value) { setValue(value); }
    void SetAsDateTime(const QDateTime& value) { setValue(value); }
    void SetAsDate(const QDate& value) { setValue(value); }
    void SetAsBoolean(bool value);
    void SetAsBytes(const QByteArray& value) { setValue(value); }
    void Clear() { setValue(QVariant()); }
    // What a user typed into a control: an empty text is no value, but in a
    // text field that is not required (there it stays an empty text). So an
    // emptied required field is refused by the post with the field's
    // message, as one never typed into; code that writes an empty text
    // through SetAsString gets one.
    void setTypedText(const QString& text);

    // The value converted to this field's type (text cut to the size when
    // cut is set); DbError when it cannot be converted.
    QVariant convert(const QVariant& value, bool cut = true) const;
    // Display text of any value of this field.
    QString displayTextOf(const QVariant& value) const;

    // Lookup definition (lookup fields only).
    const QStringList& KeyFields() const { return keyFields_; }
    Dataset* LookupDataSet() const { return lookupDataset_; }
    const QStringList& LookupKeyFields() const { return lookupKeyFields_; }
    const QString& LookupResultField() const { return lookupResultField_; }

    // Conversions shared by fields and grids.
    static QString toText(const QVariant& v, FieldType type);
    static int toInteger(const QVariant& v, FieldType type);
    static qint64 toLargeInt(const QVariant& v, FieldType type);
    static double toFloat(const QVariant& v, FieldType type);
    static QDateTime toDateTime(const QVariant& v, FieldType type);
    static bool toBoolean(const QVariant& v, FieldType type);

private:
    friend class Dataset;
    Field(Dataset& dataset, const QString& name, FieldKind kind, FieldType type, int size, int scale);

    Dataset& dataset_;
    QString name_;
    FieldKind kind_;
    FieldType type_;
    int size_ = 0;
    int scale_ = 0;
    int index_ = 0;
    int slot_ = 0; // data: position in the row; calculated/lookup: position in the row's computed values
    bool required_ = false;
    bool readOnly_ = false;
    bool visible_ = true;
    bool updatable_ = true; // written by posts
    int width_ = 0;
    double minValue_ = 0;
    double maxValue_ = 0;
    QString label_;
    QString format_;
    QStringList keyFields_;
    Dataset* lookupDataset_ = nullptr;
    QStringList lookupKeyFields_;
    QString lookupResultField_;
};

} // namespace data
