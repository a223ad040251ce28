/*
 * Looks up fields of in-memory rows through a name-to-column index, and steps a callback source by
 * a running record index until its fetch returns false.
 */
#include "report/RowSource.h"

#include "report/PreparedReport.h"

namespace report {

MemoryRowSource::MemoryRowSource(const QStringList& columns, const QList<QVariantList>& rows) {
    for (int i = 0; i < columns.size(); ++i) {
        columns_.insert(columns[i].toUpper(), i);
        columns_.insert(columns[i], i);  // the name as given is found without an upper-case copy
    }
    width_ = int(columns.size());
    for (const auto& row : rows) append(row);
}

void MemoryRowSource::append(const QVariantList& row) {
    // Pads short rows with nulls; surplus values stay but no column name reaches them.
    QVariantList r = row;
    while (r.size() < width_) r.append(QVariant());
    rows_.append(r);
}

QVariant MemoryRowSource::value(const QString& fieldName) const {
    auto it = columns_.constFind(fieldName);
    if (it == columns_.constEnd()) it = columns_.constFind(fieldName.toUpper());
    // Checked before eof, so an unknown name throws even when there are no rows.
    if (it == columns_.constEnd()) throw Error(QStringLiteral("Feld %1 nicht gefunden!").arg(fieldName));
    if (eof()) return {};
    return rows_[current_].value(*it);
}

CallbackRowSource::CallbackRowSource(Fetch fetch, Value value) : fetch_(std::move(fetch)), value_(std::move(value)) {}

void CallbackRowSource::first() {
    index_ = 0;
    // A missing fetch leaves eof_ set, so next() returns before it would call it.
    eof_ = !fetch_ || !fetch_(index_);
}

void CallbackRowSource::next() {
    if (eof_) return;
    ++index_;
    eof_ = !fetch_(index_);
}

QVariant CallbackRowSource::value(const QString& fieldName) const {
    if (eof_ || !value_) return {};
    return value_(fieldName);
}

} // namespace report
