#pragma once
// What a report reads its records from. A dataset adapter implements it for
// database queries; the two classes below serve lists held in memory and
// records produced by a callback.
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace report {

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The field of the current record; an invalid QVariant when eof.
    virtual QVariant value(const QString& fieldName) const = 0;
};

// Rows held in memory. Field names are compared without regard to case, as
// the database's column names are. An unknown field name throws report::Error.
class MemoryRowSource : public RowSource {
public:
    explicit MemoryRowSource(const QStringList& columns, const QList<QVariantList>& rows = {});

    void append(const QVariantList& row);
    int rowCount() const { return int(rows_.size()); }
    int position() const { return current_; }

    void first() override { current_ = 0; }
    void next() override {
        if (current_ < rowCount()) ++current_;
    }
    bool eof() const override { return current_ >= rowCount(); }
    QVariant value(const QString& fieldName) const override;

private:
    QHash<QString, int> columns_;
    int width_ = 0;
    QList<QVariantList> rows_;
    int current_ = 0;
};

// Records made by a callback: fetch(index) positions on record index (0, 1, 2, ...)
// and returns false when there is none; value(fieldName) reads the current one.
class CallbackRowSource : public RowSource {
public:
    using Fetch = std::function<bool(int index)>;
    using Value = std::function<QVariant(const QString& fieldName)>;

    explicit CallbackRowSource(Fetch fetch, Value value = {});

    void first() override;
    void next() override;
    bool eof() const override { return eof_; }
    QVariant value(const QString& fieldName) const override;

private:
    Fetch fetch_;
    Value value_;
    int index_ = 0;
    bool eof_ = true;
};

} // namespace report
