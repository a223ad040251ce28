/*
 * Keeps a dataset's settings, its field list and the access to its values, and passes changes on
 * to observers and detail datasets. A setting that shapes the SELECT is stored, counted in
 * selectShape_ so that stored reads of the old shape are told apart, and, on an open dataset,
 * followed by CheckBrowseMode and requery. prepareFields turns the table's schema or the query's
 * columns into Field objects, and renumber gives each its slot in a row's data or calculated
 * values. Reads and writes of a field then go through activeRow, which picks the row being
 * calculated, the edit buffer or the current row. Calculated and lookup values are filled by
 * computeRow when first read.
 */
#include "data/Dataset.h"
#include "data/DatasetShared.h"
#include "data/FormWords.h"
#include "data/UpdateRecord.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/Statement.h"

#include <QSet>

#include <algorithm>

namespace data {
namespace {

// The controls' side of UpdateRecord and of the words of messages.
void (*updateRecordHandler)(Dataset&) = nullptr;
// One set for the whole process, like the handler above: setFormWords replaces it for the datasets
// of all connections.
FormWords wordsOfTheForms;

} // namespace

namespace detail {

// Both spellings count, in any case, so that prepareFields can bring a query's key column under
// the single name kDbKey.
bool isDbKeyName(const QString& name) {
    const QString n = name.toUpper();
    return n == QLatin1String("DB_KEY") || n == QLatin1String("RDB$DB_KEY");
}

// The switch names each type and has no default; a value outside the enumeration falls through to
// the last return and counts as not comparable.
bool exactlyComparable(FieldType t) {
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Float:
    case FieldType::Numeric:
    case FieldType::String:
    case FieldType::Bytes:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::Boolean:
    case FieldType::TextBlob:
    case FieldType::BinaryBlob:
        return true;
    case FieldType::Unknown:
        return false;
    }
    return false;
}

// SmallInt and Integer stand for each other: an Integer column matches a SmallInt field. Any other
// type must be the same, so a BigInt column does not match an Integer field.
bool sameKind(const Field& f, const ColumnInfo& c) {
    switch (c.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return f.DataType() == FieldType::SmallInt || f.DataType() == FieldType::Integer;
    default:
        return f.DataType() == c.type;
    }
}

// Two nulls are the same value here, unlike in SQL, and null differs from each value that is not
// null, an empty text or 0 included.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b;
}

const FormWords& formWords() {
    return wordsOfTheForms;
}

} // namespace detail

using namespace detail;

Dataset::Dataset(Connection& connection, const QString& tableName)
    : Dataset(connection, DatasetKind::Table, tableName) {}

// Only stores the name or text and registers with the connection. A table's name is looked up in
// the schema later, by prepareFields, which also takes over the schema's spelling of it.
Dataset::Dataset(Connection& connection, DatasetKind kind, const QString& tableOrSql)
    : connection_(connection), kind_(kind) {
    if (kind_ == DatasetKind::Table)
        table_ = tableOrSql.trimmed();
    else
        sql_ = tableOrSql;
    connection_.registerDataset(this);
}

// Goes through setParams and setUpdateTable, so their rules hold here too. The dataset is returned
// closed.
std::unique_ptr<Dataset> Dataset::query(Connection& connection, const QString& sql, const QVariantMap& params,
                                        const QString& updateTable) {
    auto d = std::make_unique<Dataset>(connection, DatasetKind::Query, sql);
    d->setParams(params);
    if (!updateTable.isEmpty()) d->setUpdateTable(updateTable);
    return d;
}

// Observers are told from a copy of the list, since one may remove itself while it is told.
// Details lose their master pointer but keep their links and rows; the dataset then leaves its own
// master's list, so that neither side keeps a pointer to a destroyed dataset.
Dataset::~Dataset() {
    for (DatasetObserver* o : QList<DatasetObserver*>(observers_))
        o->datasetDestroyed();
    for (Dataset* d : details_)
        d->master_ = nullptr;
    if (master_) master_->details_.removeAll(this);
    connection_.unregisterDataset(this);
}

// ---------------------------------------------------------------- settings

void Dataset::setSQL(const QString& sql) {
    // Checked before Close, so a refused call leaves the dataset open and a pending edit
    // untouched.
    if (kind_ != DatasetKind::Query) throw DbError(QStringLiteral("Eine Tabelle hat keinen SQL-Text."));
    Close();
    sql_ = sql;
    select_.reset();
    selectText_.clear();
    ++selectShape_;
    // Makes prepareFields describe the new text at the next open instead of keeping the fields of
    // the old one.
    fieldsReady_ = false;
}

// Names are kept in upper case, as param() looks them up. A new value for a known name leaves
// selectShape_ alone, because it only has to be bound again. Nothing is read here: an open dataset
// shows its old rows until it is read again.
void Dataset::setParam(const QString& name, const QVariant& value) {
    const QString key = name.toUpper();
    // A query's parameters are bound by name: a stored read prepared before
    // this one was given does not know it.
    if (!params_.contains(key)) ++selectShape_;
    params_.insert(key, value);
}

void Dataset::setParams(const QVariantMap& params) {
    for (auto it = params.begin(); it != params.end(); ++it)
        setParam(it.key(), it.value());
}

void Dataset::setUpdateTable(const QString& table) {
    if (kind_ != DatasetKind::Query) throw DbError(QStringLiteral("Nur eine Abfrage hat eine Ziel-Tabelle."));
    updateTable_ = table.trimmed();
    // Which columns are required, computed or updatable comes from the update table's schema, so
    // the fields must be prepared again even though the SELECT stays the same.
    fieldsReady_ = false;
}

// A table whose schema has not been loaded yet counts as modifiable; whether it is a view is known
// only after prepareFields has filled info_.
bool Dataset::CanModify() const {
    if (readOnly_) return false;
    if (kind_ == DatasetKind::Table) return !info_ || !info_->isView;
    return !updateTable_.isEmpty();
}

// Replaces the former filter's parameters completely; none of them carries over. An empty
// condition still sets filtered_.
void Dataset::setFilter(const QString& condition, const QVariantMap& params) {
    filter_ = condition.trimmed();
    filterParams_.clear();
    for (auto it = params.begin(); it != params.end(); ++it)
        filterParams_.insert(it.key().toUpper(), it.value());
    filtered_ = true;
    ++selectShape_;
    if (Active()) {
        // A pending edit is settled before the rows are replaced: a modified one is posted, which
        // can throw, and then the rows are not read again.
        CheckBrowseMode();
        requery(false);
    }
}

// The filter's text and parameters stay stored when it is switched off, so switching it on again
// restores the same condition.
void Dataset::setFiltered(bool on) {
    if (on == filtered_) return;
    filtered_ = on;
    ++selectShape_;
    if (Active()) {
        CheckBrowseMode();
        requery(false);
    }
}

void Dataset::setIndexFieldNames(const QString& fieldList) {
    if (kind_ != DatasetKind::Table) throw DbError(QStringLiteral("Nur eine Tabelle hat eine Sortierung."));
    if (fieldList == indexFields_ && indexName_.isEmpty()) return;
    indexFields_ = fieldList.trimmed();
    // Only one kind of order holds at a time, so the index name goes when a field list is set;
    // setIndexName does the reverse.
    indexName_.clear();
    ++selectShape_;
    if (Active()) {
        CheckBrowseMode();
        // A new order shows the same rows in another sequence, so the position is kept, while a
        // new filter or master starts at the first row.
        requery(true);
    }
}

void Dataset::setIndexName(const QString& indexName) {
    if (kind_ != DatasetKind::Table) throw DbError(QStringLiteral("Nur eine Tabelle hat eine Sortierung."));
    if (indexName == indexName_ && indexFields_.isEmpty()) return;
    indexName_ = indexName.trimmed();
    indexFields_.clear();
    ++selectShape_;
    if (Active()) {
        CheckBrowseMode();
        requery(true);
    }
}

// Passing a null master ends the link and drops the link fields. The dataset leaves the old
// master's list before joining the new one, so only one master at a time notifies it.
void Dataset::setMaster(Dataset* master, const QList<QPair<QString, QString>>& links) {
    if (master == this) throw DbError(QStringLiteral("Eine Datenmenge kann nicht ihr eigener Master sein."));
    if (master_) master_->details_.removeAll(this);
    master_ = master;
    links_ = master ? links : QList<QPair<QString, QString>>();
    if (master_) master_->details_.append(this);
    // The values remembered from the former master must not let masterChanged take the new
    // master's row for one already shown.
    masterValuesKnown_ = false;
    ++selectShape_;
    if (Active()) {
        CheckBrowseMode();
        requery(false);
    }
}

QString Dataset::MasterFields() const {
    QStringList out;
    for (const auto& l : links_)
        out.append(l.first);
    return out.join(QLatin1Char(';'));
}

// A query is checked against the update table it has at this moment, so that table has to be named
// before the rule is set.
void Dataset::setKeyRule(const KeyRule& rule) {
    const QString table = kind_ == DatasetKind::Table ? table_ : updateTable_;
    if (isNeverRetriedKey(table, rule.keyField))
        throw DbError(
            QStringLiteral("Für %1.%2 gibt es keine Schlüsselregel: dieser Schlüssel wird nie neu vergeben.")
                .arg(table, rule.keyField));
    keyRule_ = rule;
    hasKeyRule_ = true;
}

void Dataset::clearKeyRule() {
    keyRule_ = KeyRule();
    hasKeyRule_ = false;
}

// ---------------------------------------------------------------- fields

Field& Dataset::addField(const QString& name, FieldKind kind, FieldType type, int size, int scale) {
    fields_.push_back(std::unique_ptr<Field>(new Field(*this, name, kind, type, size, scale)));
    return *fields_.back();
}

// Needs a closed dataset because the rows' calculated values are sized by calcCount_, which
// renumber changes. The name is stored in upper case.
Field& Dataset::addCalcField(const QString& name, FieldType type, int size) {
    if (Active())
        throw DbError(QStringLiteral("Berechnete Felder werden bei geschlossener Datenmenge angelegt."));
    if (FindField(name)) throw DbError(QStringLiteral("Das Feld %1 gibt es schon.").arg(name));
    Field& f = addField(name.toUpper(), FieldKind::Calculated, type, size, 0);
    f.updatable_ = false;
    renumber();
    return f;
}

// The key fields pair up by position: with "A;B" and "X;Y", the value of A is looked up in X and
// that of B in Y. Both lists need the same length and at least one field. The lookup dataset is
// only pointed to, not owned, so it must outlive the reads of this field.
Field& Dataset::addLookupField(const QString& name, FieldType type, const QString& keyFields,
                               Dataset* lookupDataset, const QString& lookupKeyFields,
                               const QString& resultField, int size) {
    if (Active())
        throw DbError(QStringLiteral("Nachschlagefelder werden bei geschlossener Datenmenge angelegt."));
    if (FindField(name)) throw DbError(QStringLiteral("Das Feld %1 gibt es schon.").arg(name));
    if (!lookupDataset)
        throw DbError(QStringLiteral("Das Nachschlagefeld %1 braucht eine Datenmenge.").arg(name));
    Field& f = addField(name.toUpper(), FieldKind::Lookup, type, size, 0);
    f.updatable_ = false;
    f.readOnly_ = true;
    f.keyFields_ = sql::splitFieldList(keyFields);
    f.lookupDataset_ = lookupDataset;
    f.lookupKeyFields_ = sql::splitFieldList(lookupKeyFields);
    f.lookupResultField_ = resultField.trimmed();
    if (f.keyFields_.size() != f.lookupKeyFields_.size() || f.keyFields_.isEmpty())
        throw DbError(
            QStringLiteral("Die Schlüsselfelder des Nachschlagefeldes %1 passen nicht zusammen.").arg(name));
    renumber();
    return f;
}

// Tries the name as given, then in upper case, and scans the list only when both miss. Returns
// null for an unknown name, where FieldByName throws.
Field* Dataset::FindField(const QString& name) {
    auto it = fieldByName_.constFind(name);
    if (it == fieldByName_.constEnd()) it = fieldByName_.constFind(name.toUpper());
    if (it != fieldByName_.constEnd()) return fields_[size_t(*it)].get();
    // Names whose case folding differs from upper-casing.
    for (auto& f : fields_)
        if (f->name_.compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& Dataset::FieldByName(const QString& name) {
    if (Field* f = FindField(name.trimmed())) return *f;
    throw DbError(QStringLiteral("%1: Feld '%2' nicht gefunden")
                      .arg(kind_ == DatasetKind::Table ? table_ : QStringLiteral("Abfrage"), name));
}

QStringList Dataset::FieldNames() const {
    QStringList out;
    for (const auto& f : fields_)
        out.append(f->name_);
    return out;
}

// Has to run after each change of the field list. index_ counts through the whole list, slot_
// separately for data and calculated fields: two data fields and one calculated field get indexes
// 0, 1, 2 and slots 0, 1, 0. Row indexes and write statements refer to these numbers, so they are
// dropped as well.
void Dataset::renumber() {
    // The counter is shared by all datasets and incremented before use, so no two lists get the
    // same version and 0 remains the mark of a list never numbered.
    static std::atomic<quint64> versions{0};
    fieldsVersion_ = ++versions;
    int data = 0, calc = 0;
    fieldByName_.clear();
    fieldLists_.clear();
    for (size_t i = 0; i < fields_.size(); ++i) {
        Field& f = *fields_[i];
        f.index_ = int(i);
        f.slot_ = f.isData() ? data++ : calc++;
        const QString upper = f.name_.toUpper();
        // Of several fields with the same name the first one keeps it, so a lookup by name finds
        // the leftmost column.
        if (!fieldByName_.contains(upper)) fieldByName_.insert(upper, int(i));
    }
    dropRowIndexes();
    writes_.clear();
    dataCount_ = data;
    calcCount_ = calc;
}

// Collects the column definitions from the schema or from the prepared query, matches them with
// the existing fields, then numbers the list and places the hidden slots behind the data.
void Dataset::prepareFields() {
    struct Def {
        QString name;
        FieldType type;
        int size;
        int scale;
        bool required;
        bool computed;
    };
    QList<Def> defs;
    if (kind_ == DatasetKind::Table) {
        if (table_.isEmpty()) throw DbError(QStringLiteral("Die Datenmenge hat keine Tabelle."));
        info_ = std::make_unique<TableInfo>(connection_.schema().table(table_));
        table_ = info_->name;
        writeTable_ = table_.toUpper();
        // A column is required only when the user has to supply it: NOT NULL with a default, or
        // computed by the engine, does not count.
        for (const ColumnInfo& c : info_->columns)
            defs.append(
                {c.name, c.type, c.size, c.scale, c.notNull && !c.hasDefault && !c.computed, c.computed});
    } else {
        // A query whose text and update table are unchanged keeps its fields and its prepared
        // SELECT; a table's schema is taken anew at each call.
        if (fieldsReady_ && select_) return;
        info_.reset();
        writeTable_.clear();
        if (!updateTable_.isEmpty()) {
            info_ = std::make_unique<TableInfo>(connection_.schema().table(updateTable_));
            updateTable_ = info_->name;
            writeTable_ = updateTable_.toUpper();
        }
        Statement s(connection_, sql_);
        TxScope tx(connection_);
        const int n = s.columnCount(tx.get());
        if (!s.isSelect(tx.get()))
            throw DbError(QStringLiteral("Eine Abfrage-Datenmenge braucht ein SELECT."), 0, {}, sql_);
        for (int i = 0; i < n; ++i) {
            // Without an update table, or for a column that table lacks, c is null: the field is
            // then neither required nor computed, and it is not updatable.
            const ColumnInfo* c = info_ ? info_->column(s.columnName(i)) : nullptr;
            defs.append({isDbKeyName(s.columnName(i)) ? kDbKey : s.columnName(i), s.columnType(i),
                         s.columnSize(i), s.columnScale(i), c && c->notNull && !c->hasDefault && !c->computed,
                         c && c->computed});
        }
        tx.commit();
    }
    // Keep the Field objects of names that stay (references in code stay
    // valid), drop the others, then the calculated fields after the data.
    std::vector<std::unique_ptr<Field>> old = std::move(fields_);
    fields_.clear();
    dbKeySlot_ = -1;
    versionSlot_ = -1;
    for (const Def& d : defs) {
        // The record key takes a hidden slot instead of becoming a field, so FieldNames and grids
        // do not show it.
        if (kind_ == DatasetKind::Query && d.name == kDbKey) continue; // handled below
        std::unique_ptr<Field> f;
        for (auto& o : old)
            if (o && o->isData() && o->name_.compare(d.name, Qt::CaseInsensitive) == 0) f = std::move(o);
        const bool fresh = !f;
        if (fresh) f.reset(new Field(*this, d.name, FieldKind::Data, d.type, d.size, d.scale));
        f->name_ = d.name;
        f->type_ = d.type;
        f->size_ = d.size;
        f->scale_ = d.scale;
        // Set only on a new field, so that what code has changed on a field since then survives a
        // reopen. Type, size and scale above always follow the database.
        if (fresh) {
            f->required_ = d.required;
            f->readOnly_ = d.computed;
        }
        f->updatable_ = !d.computed && (kind_ == DatasetKind::Table || (info_ && info_->column(d.name)));
        fields_.push_back(std::move(f));
    }
    for (auto& o : old)
        if (o && !o->isData()) fields_.push_back(std::move(o));
    renumber();
    if (kind_ == DatasetKind::Table) {
        // The hidden slots lie after the data: with 5 data columns and no primary key, the DB key
        // takes slot 5 and the record version slot 6; with a primary key the version takes slot 5.
        // A view has neither.
        if (info_->primaryKey.isEmpty() && !info_->isView) dbKeySlot_ = dataCount_;
        if (!info_->isView) versionSlot_ = dataCount_ + (dbKeySlot_ >= 0 ? 1 : 0);
    } else {
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].name == kDbKey) dbKeySlot_ = dataCount_; // read as the last slot
    }
    select_.reset();
    selectText_.clear();
    ++selectShape_;
    fieldsReady_ = true;
}

// ---------------------------------------------------------------- values

Dataset::Row* Dataset::activeRow() {
    // The order matters: while a row is being calculated, field reads must see that row, even when
    // another one is current or in edit. Next comes the edit buffer, and only then the stored row.
    if (calcTarget_) return calcTarget_;
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return &buffer_;
    if (current_ >= 0 && current_ < int(rows_.size())) return &rows_[size_t(current_)];
    return nullptr;
}

const Dataset::Row* Dataset::activeRowConst() const {
    return const_cast<Dataset*>(this)->activeRow();
}

// Clears the calculated values, fills the lookup fields and then calls OnCalcFields, which can
// therefore read lookup results. calcTarget_ directs field access to this row meanwhile and is put
// back on an exception too, since calculations may nest.
void Dataset::computeRow(Row& row) {
    if (row.calc.size() != calcCount_) row.calc.resize(calcCount_);
    for (QVariant& v : row.calc)
        v = QVariant();
    Row* previous = calcTarget_;
    calcTarget_ = &row;
    // It stays true when the calculation throws, so a failing row is not calculated again at each
    // read, only after it has been marked invalid.
    row.calcValid = true; // no recursion from the handler
    try {
        for (auto& f : fields_) {
            if (!f->isLookup()) continue;
            QVariantList keys;
            for (const QString& k : f->keyFields_)
                keys.append(FieldByName(k).Value());
            QVariant v;
            if (f->lookupDataset_) {
                // Lookup takes the bare value for one key field and a list for several. If any key
                // value is null nothing is looked up, and the field becomes null.
                const QVariant key = keys.size() == 1 ? keys.first() : QVariant(keys);
                bool anyNull = false;
                for (const QVariant& k : keys)
                    anyNull = anyNull || k.isNull();
                if (!anyNull)
                    v = f->lookupDataset_->Lookup(f->lookupKeyFields_.join(QLatin1Char(';')), key,
                                                  f->lookupResultField_);
            }
            row.calc[f->slot_] = f->convert(v);
        }
        if (OnCalcFields) OnCalcFields(*this);
    } catch (...) {
        calcTarget_ = previous;
        throw;
    }
    calcTarget_ = previous;
}

namespace {
// A slot outside the row gives a shared null whose lifetime does not end, so the callers can
// return the reference.
const QVariant& slotValue(const QVector<QVariant>& values, int slot) {
    static const QVariant none;
    return slot >= 0 && slot < values.size() ? values[slot] : none;
}
} // namespace

const QVariant& Dataset::fieldValueRef(const Field& f) {
    static const QVariant none;
    checkActive();
    Row* r = activeRow();
    if (!r) return none;
    if (f.isData()) return slotValue(r->v, f.slot_);
    // The row being calculated is excepted, as a handler reading a calculated field would
    // otherwise start the calculation again.
    if (r != calcTarget_ && !r->calcValid) computeRow(*r);
    return slotValue(r->calc, f.slot_);
}

// In edit the row in rows_ still holds what was read, while the changes are in buffer_. A row
// being inserted has no old values. Calculated values are given as last computed; nothing is
// computed here.
const QVariant& Dataset::oldFieldValueRef(const Field& f) const {
    static const QVariant none;
    checkActive();
    if (state_ == DatasetState::Insert) return none;
    if (current_ < 0 || current_ >= int(rows_.size())) return none;
    const Row& r = rows_[size_t(current_)];
    return slotValue(f.isData() ? r.v : r.calc, f.slot_);
}

// Calculated fields go into the row being calculated or, in edit, into the buffer, where the next
// calculation clears them again. Data fields are accepted only in edit or insert and never during
// a calculation, so OnCalcFields cannot change stored data.
void Dataset::setFieldValue(Field& f, const QVariant& v) {
    checkActive();
    const bool editing = state_ == DatasetState::Edit || state_ == DatasetState::Insert;
    if (!f.isData()) {
        if (f.isLookup() && !calcTarget_)
            throw DbError(QStringLiteral("Das Nachschlagefeld %1 kann nicht gesetzt werden.").arg(f.name_));
        Row* r = calcTarget_ ? calcTarget_ : (editing ? &buffer_ : nullptr);
        if (!r)
            throw DbError(QStringLiteral("Das berechnete Feld %1 kann nur beim Berechnen gesetzt werden.")
                              .arg(f.name_));
        if (r->calc.size() != calcCount_) r->calc.resize(calcCount_);
        r->calc[f.slot_] = f.convert(v);
        return;
    }
    if (calcTarget_)
        throw DbError(
            QStringLiteral("Beim Berechnen können nur berechnete Felder gesetzt werden (%1).").arg(f.name_));
    if (!editing)
        throw DbError(
            QStringLiteral("Die Datenmenge %1 ist nicht im Bearbeitungs- oder Einfügemodus (Feld %2).")
                .arg(kind_ == DatasetKind::Table ? table_ : QStringLiteral("(Abfrage)"), f.name_));
    if (f.readOnly_) throw DbError(QStringLiteral("Das Feld %1 kann nicht geändert werden.").arg(f.name_));
    buffer_.v[f.slot_] = f.convert(v);
    if (assigned_.size() != buffer_.v.size()) assigned_.resize(buffer_.v.size());
    // Marks the field as set even when the new value equals the old one, so an explicitly set null
    // differs from a column never touched.
    assigned_[f.slot_] = true;
    modified_ = true;
    // Calculated values may depend on the field just changed; they are computed again at the next
    // read, not here.
    buffer_.calcValid = false;
    notify([&](DatasetObserver* o) { o->rowChanged(current_); });
}

// The current row is answered from the buffer while it is edited, so a grid shows what has been
// entered. Numbers out of range give an empty value instead of an error.
QVariant Dataset::valueAt(int row, int fieldIndex) {
    if (row < 0 || row >= int(rows_.size()) || fieldIndex < 0 || fieldIndex >= int(fields_.size())) return {};
    const Field& f = *fields_[size_t(fieldIndex)];
    const bool editing = state_ == DatasetState::Edit || state_ == DatasetState::Insert;
    Row& r = (row == current_ && editing) ? buffer_ : rows_[size_t(row)];
    if (f.isData()) return r.v.value(f.slot_);
    if (!r.calcValid && &r != calcTarget_) {
        try {
            computeRow(r);
        } catch (...) {
            // A display column without its value stays empty.
        }
    }
    return r.calc.value(f.slot_);
}

void setFormWords(const FormWords& words) {
    wordsOfTheForms = words;
}

void setUpdateRecordHandler(void (*handler)(Dataset&)) {
    updateRecordHandler = handler;
}

// Does nothing outside edit and insert, or while no handler is set, so programs without forms can
// call it too.
void UpdateRecord(Dataset& dataset) {
    const DatasetState st = dataset.State();
    if ((st == DatasetState::Edit || st == DatasetState::Insert) && updateRecordHandler)
        updateRecordHandler(dataset);
}

// ---------------------------------------------------------------- master/detail

void Dataset::masterChanged() {
    if (!Active()) return;
    const QVariantList values = masterValues();
    // Moving between master rows with equal link values leaves the detail's rows and position as
    // they are. Otherwise a pending detail edit is settled before the new rows are read.
    if (masterValuesKnown_ && values == lastMasterValues_) return;
    CheckBrowseMode();
    requery(false);
}

void Dataset::notifyDetails() {
    // Works on a copy, because the events of a detail may link or unlink datasets while the loop
    // runs.
    for (Dataset* d : QList<Dataset*>(details_))
        d->masterChanged();
}

// ---------------------------------------------------------------- observers

void Dataset::setState(DatasetState state) {
    if (state_ == state) return;
    state_ = state;
    notify([](DatasetObserver* o) { o->stateChanged(); });
}

void Dataset::emitReset(bool about) {
    notify([&](DatasetObserver* o) {
        if (about)
            o->datasetAboutToReset();
        else
            o->datasetReset();
    });
}

// An observer already in the list is not added again, so it is told of each change once and one
// removal is enough.
void Dataset::addObserver(DatasetObserver* o) {
    if (!observers_.contains(o)) observers_.append(o);
}

void Dataset::removeObserver(DatasetObserver* o) {
    observers_.removeAll(o);
}

// Calls nest, and only the outermost pair tells the observers: after two DisableControls the first
// EnableControls brings the count to 1 and sends nothing, the second brings it to 0 and sends
// datasetReset. Each call needs its counterpart, also when an exception passes.
void Dataset::DisableControls() {
    if (disabled_ == 0)
        for (DatasetObserver* o : QList<DatasetObserver*>(observers_))
            o->datasetAboutToReset();
    ++disabled_;
}

void Dataset::EnableControls() {
    // A surplus call is ignored, so the count cannot go below zero and swallow a later
    // DisableControls.
    if (disabled_ == 0) return;
    if (--disabled_ == 0)
        for (DatasetObserver* o : QList<DatasetObserver*>(observers_))
            o->datasetReset();
}

} // namespace data
