#include "data/Dataset.h"
#include "data/FormWords.h"
#include "data/UpdateRecord.h"

#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Error.h"
#include "data/FbApi.h"
#include "data/LockWait.h"
#include "data/Schema.h"
#include "data/SqlText.h"
#include "data/Statement.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace data {
namespace {

const QString kDbKey = QStringLiteral("RDB$DB_KEY");
const QString kVersion = QStringLiteral("RDB$RECORD_VERSION");

// The controls' side of UpdateRecord and of the words of messages.
void (*updateRecordHandler)(Dataset&) = nullptr;
FormWords formWords;

bool isDbKeyName(const QString& name) {
    const QString n = name.toUpper();
    return n == QLatin1String("DB_KEY") || n == QLatin1String("RDB$DB_KEY");
}

// Columns whose value as read, bound again, the engine compares with the
// stored one (sql::holdsReadValue): a post checks that a column it changes
// still holds what was read, and a table without primary key checks every
// column besides RDB$DB_KEY. Blobs compare by their content; a time by the
// millisecond it is read in.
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

// The field holds its values as the column stores them (a double for a
// DOUBLE PRECISION, an integer for an integer column, a text for a VARCHAR).
bool sameKind(const Field& f, const ColumnInfo& c) {
    switch (c.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return f.DataType() == FieldType::SmallInt || f.DataType() == FieldType::Integer;
    default:
        return f.DataType() == c.type;
    }
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

Dataset::Dataset(Connection& connection, const QString& tableName)
    : Dataset(connection, DatasetKind::Table, tableName) {}

Dataset::Dataset(Connection& connection, DatasetKind kind, const QString& tableOrSql)
    : connection_(connection), kind_(kind) {
    if (kind_ == DatasetKind::Table)
        table_ = tableOrSql.trimmed();
    else
        sql_ = tableOrSql;
    connection_.registerDataset(this);
}

std::unique_ptr<Dataset> Dataset::query(Connection& connection, const QString& sql, const QVariantMap& params,
                                        const QString& updateTable) {
    auto d = std::make_unique<Dataset>(connection, DatasetKind::Query, sql);
    d->setParams(params);
    if (!updateTable.isEmpty()) d->setUpdateTable(updateTable);
    return d;
}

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
    if (kind_ != DatasetKind::Query) throw DbError(QStringLiteral("Eine Tabelle hat keinen SQL-Text."));
    Close();
    sql_ = sql;
    select_.reset();
    selectText_.clear();
    ++selectShape_;
    fieldsReady_ = false;
}

void Dataset::setParam(const QString& name, const QVariant& value) {
    params_.insert(name.toUpper(), value);
}

void Dataset::setParams(const QVariantMap& params) {
    for (auto it = params.begin(); it != params.end(); ++it)
        setParam(it.key(), it.value());
}

void Dataset::setUpdateTable(const QString& table) {
    if (kind_ != DatasetKind::Query) throw DbError(QStringLiteral("Nur eine Abfrage hat eine Ziel-Tabelle."));
    updateTable_ = table.trimmed();
    fieldsReady_ = false;
}

bool Dataset::CanModify() const {
    if (readOnly_) return false;
    if (kind_ == DatasetKind::Table) return !info_ || !info_->isView;
    return !updateTable_.isEmpty();
}

void Dataset::setFilter(const QString& condition, const QVariantMap& params) {
    filter_ = condition.trimmed();
    filterParams_.clear();
    for (auto it = params.begin(); it != params.end(); ++it)
        filterParams_.insert(it.key().toUpper(), it.value());
    filtered_ = true;
    ++selectShape_;
    if (Active()) {
        CheckBrowseMode();
        requery(false);
    }
}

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
    indexName_.clear();
    ++selectShape_;
    if (Active()) {
        CheckBrowseMode();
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

void Dataset::setMaster(Dataset* master, const QList<QPair<QString, QString>>& links) {
    if (master == this) throw DbError(QStringLiteral("Eine Datenmenge kann nicht ihr eigener Master sein."));
    if (master_) master_->details_.removeAll(this);
    master_ = master;
    links_ = master ? links : QList<QPair<QString, QString>>();
    if (master_) master_->details_.append(this);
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

Field& Dataset::addCalcField(const QString& name, FieldType type, int size) {
    if (Active())
        throw DbError(QStringLiteral("Berechnete Felder werden bei geschlossener Datenmenge angelegt."));
    if (FindField(name)) throw DbError(QStringLiteral("Das Feld %1 gibt es schon.").arg(name));
    Field& f = addField(name.toUpper(), FieldKind::Calculated, type, size, 0);
    f.updatable_ = false;
    renumber();
    return f;
}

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

void Dataset::renumber() {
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
        if (!fieldByName_.contains(upper)) fieldByName_.insert(upper, int(i));
    }
    dropRowIndexes();
    writes_.clear();
    dataCount_ = data;
    calcCount_ = calc;
}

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
        for (const ColumnInfo& c : info_->columns)
            defs.append(
                {c.name, c.type, c.size, c.scale, c.notNull && !c.hasDefault && !c.computed, c.computed});
    } else {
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

// ---------------------------------------------------------------- reading

QVariantList Dataset::masterValues() const {
    QVariantList out;
    for (const auto& l : links_) {
        QVariant v;
        if (master_ && master_->Active()) {
            if (Field* f = master_->FindField(l.second)) {
                const Row* r = master_->activeRowConst();
                if (r && f->isData()) v = r->v[f->slot_];
            }
        }
        out.append(v);
    }
    return out;
}

QString Dataset::selectSql(QVariantMap& params, const QSet<QString>& widen, const QString& extra) const {
    const QString filter = widen.isEmpty() ? filter_ : sql::widenTextParameters(filter_, widen);
    QStringList where;
    const QStringList names = FieldNames();
    if (kind_ == DatasetKind::Table) {
        QStringList cols;
        for (const auto& f : fields_)
            if (f->isData()) cols.append(sql::quoted(f->name_));
        if (dbKeySlot_ >= 0) cols.append(kDbKey);
        if (versionSlot_ >= 0) cols.append(kVersion);
        QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                      sql::quoted(table_);
        const QStringList columns = info_->columnNames();
        if (filtered_ && !filter_.isEmpty()) {
            QSet<QString> given;
            for (auto it = filterParams_.begin(); it != filterParams_.end(); ++it)
                given.insert(it.key());
            const QStringList used = sql::checkCondition(filter_, table_, columns, given);
            where.append(QLatin1Char('(') + filter + QLatin1Char(')'));
            for (const QString& p : used)
                params.insert(p, filterParams_.value(p));
        }
        const QVariantList mv = masterValues();
        for (int i = 0; i < links_.size(); ++i) {
            const ColumnInfo* c = info_->column(links_[i].first);
            if (!c)
                throw DbError(
                    QStringLiteral("Unbekanntes Detailfeld %1 der Tabelle %2").arg(links_[i].first, table_));
            const QString p = QStringLiteral("ZELVO_MASTER_%1").arg(i);
            where.append(sql::holdsReadValue(sql::quoted(c->name), c->type, p, false));
            params.insert(p, mv.value(i));
        }
        if (!extra.isEmpty()) where.append(extra);
        if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        QString order;
        if (!indexFields_.isEmpty()) {
            order = sql::orderBy(indexFields_, table_, columns);
        } else if (!indexName_.isEmpty()) {
            const IndexInfo* ix = info_->index(indexName_);
            if (!ix)
                throw DbError(QStringLiteral("Unbekannter Index %1 der Tabelle %2").arg(indexName_, table_));
            QStringList parts;
            for (const QString& f : ix->fields)
                parts.append(sql::quoted(f) + (ix->descending ? QStringLiteral(" DESC") : QString()));
            order = parts.join(QStringLiteral(", "));
        } else if (!info_->primaryKey.isEmpty()) {
            QStringList parts;
            for (const QString& f : info_->primaryKey)
                parts.append(sql::quoted(f));
            order = parts.join(QStringLiteral(", "));
        }
        if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
        return sql;
    }
    // A query: its own text; a filter and master links go around it.
    for (auto it = params_.begin(); it != params_.end(); ++it)
        params.insert(it.key(), it.value());
    if (!(filtered_ && !filter_.isEmpty()) && links_.isEmpty()) return sql_;
    QString sql = QStringLiteral("SELECT * FROM (") + sql_ + QStringLiteral(") ZELVO_Q");
    if (filtered_ && !filter_.isEmpty()) {
        QSet<QString> given;
        for (auto it = filterParams_.begin(); it != filterParams_.end(); ++it)
            given.insert(it.key());
        const QStringList used = sql::checkCondition(filter_, QStringLiteral("Abfrage"), names, given);
        where.append(QLatin1Char('(') + filter + QLatin1Char(')'));
        for (const QString& p : used)
            params.insert(p, filterParams_.value(p));
    }
    const QVariantList mv = masterValues();
    for (int i = 0; i < links_.size(); ++i) {
        const QString p = QStringLiteral("ZELVO_MASTER_%1").arg(i);
        if (!names.contains(links_[i].first.toUpper()) && !names.contains(links_[i].first))
            throw DbError(QStringLiteral("Unbekanntes Detailfeld %1 der Abfrage").arg(links_[i].first));
        const auto field = fieldByName_.constFind(links_[i].first.toUpper());
        const FieldType type =
            field == fieldByName_.constEnd() ? FieldType::Unknown : fields_[size_t(*field)]->type_;
        where.append(sql::holdsReadValue(sql::quoted(links_[i].first.toUpper()), type, p, false));
        params.insert(p, mv.value(i));
    }
    return sql + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

void Dataset::readRows() {
    QVariantMap params;
    QString text = selectSql(params);
    auto useText = [&] {
        if (!select_ || selectText_ != text) {
            select_ = std::make_unique<Statement>(connection_, text);
            selectText_ = text;
        }
    };
    useText();
    TxScope tx(connection_);
    if (filtered_ && !filter_.isEmpty()) {
        // A search text longer than its column finds nothing instead of
        // failing: such parameters are compared as text blobs.
        QSet<QString> widen;
        for (auto it = filterParams_.begin(); it != filterParams_.end(); ++it) {
            if (it.value().typeId() != QMetaType::QString || !params.contains(it.key())) continue;
            const int capacity = select_->parameterTextCapacity(it.key(), tx.get());
            if (capacity >= 0 && codePoints(it.value().toString()) > capacity) widen.insert(it.key());
        }
        if (!widen.isEmpty()) {
            params.clear();
            text = selectSql(params, widen);
            useText();
        }
    }
    select_->clearBindings();
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (kind_ == DatasetKind::Query && !select_->hasParameter(it.key())) {
            if (params_.contains(it.key()))
                throw DbError(QStringLiteral("Die Abfrage hat keinen Parameter %1.").arg(it.key()), 0, {},
                              sql_);
            continue;
        }
        select_->bind(it.key(), it.value());
    }
    lastMasterValues_ = masterValues();
    masterValuesKnown_ = true;
    const int width = rowWidth();
    std::vector<Row> rows;
    const quint64 mark = syncWrites();
    select_->openCursor(tx.get());
    const int columns = select_->columnCount(tx.get());
    // A query's columns arrive in field order; its RDB$DB_KEY column goes to the last slot.
    QVector<int> slotOf(columns, -1);
    if (kind_ == DatasetKind::Table) {
        for (int i = 0; i < columns && i < width; ++i)
            slotOf[i] = i;
    } else {
        int next = 0;
        for (int i = 0; i < columns; ++i)
            slotOf[i] = isDbKeyName(select_->columnName(i)) ? dbKeySlot_ : next++;
    }
    QVector<int> unfilled; // slots no column of the select fills
    for (int slot = 0; slot < width; ++slot)
        if (!slotOf.contains(slot)) unfilled.append(slot);
    // A refresh reads into the vectors of the rows it replaces: no allocation
    // and release per row (the callers drop the rows when the read fails).
    std::vector<Row> spare = std::move(rows_);
    rows_.clear();
    rows.reserve(spare.size());
    size_t reused = 0;
    while (select_->fetch()) {
        Row r;
        if (reused < spare.size()) r = std::move(spare[reused++]);
        r.calcValid = false;
        r.v.resize(width);
        for (int slot : unfilled)
            r.v[slot] = QVariant();
        for (int i = 0; i < columns; ++i)
            if (slotOf[i] >= 0) select_->valueInto(i, r.v[slotOf[i]]);
        r.calc.fill(QVariant(), calcCount_);
        r.mark = mark;
        rows.push_back(std::move(r));
    }
    tx.commit();
    dropRowIndexes();
    rows_ = std::move(rows);
}

void Dataset::checkActive() const {
    if (state_ == DatasetState::Inactive)
        throw DbError(QStringLiteral("Die Datenmenge %1 ist geschlossen.")
                          .arg(kind_ == DatasetKind::Table ? table_ : QStringLiteral("(Abfrage)")));
}

void Dataset::Open() {
    if (Active()) return;
    connection_.checkOpen();
    if (BeforeOpen) BeforeOpen(*this);
    prepareFields();
    emitReset(true);
    try {
        readRows();
    } catch (...) {
        rows_.clear();
        dropRowIndexes();
        emitReset(false);
        throw;
    }
    setState(DatasetState::Browse);
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
    emitReset(false);
    if (AfterOpen) AfterOpen(*this);
    afterMove();
}

void Dataset::Close() {
    if (!Active()) return;
    if (BeforeClose) BeforeClose(*this);
    emitReset(true);
    rows_.clear();
    dropRowIndexes();
    buffer_ = Row();
    setState(DatasetState::Inactive);
    current_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    masterValuesKnown_ = false;
    emitReset(false);
    if (AfterClose) AfterClose(*this);
    notifyDetails();
}

void Dataset::requery(bool keepPosition) {
    QVariantList key;
    const int oldRow = current_;
    if (keepPosition && current_ >= 0 && current_ < int(rows_.size())) key = keyOf(rows_[size_t(current_)]);
    emitReset(true);
    try {
        readRows();
    } catch (...) {
        rows_.clear();
        dropRowIndexes();
        current_ = -1;
        bof_ = eof_ = true;
        emitReset(false);
        throw;
    }
    int row = -1;
    if (!rows_.empty()) {
        if (keepPosition) {
            row = key.isEmpty() ? -1 : findKey(key);
            if (row < 0) row = qBound(0, oldRow, int(rows_.size()) - 1);
        } else {
            row = 0;
        }
    }
    current_ = row;
    bof_ = rows_.empty() || !keepPosition;
    eof_ = rows_.empty();
    emitReset(false);
    afterMove();
}

void Dataset::Refresh() {
    checkActive();
    CheckBrowseMode();
    requery(true);
    if (AfterRefresh) AfterRefresh(*this);
}

void Dataset::connectionRolledBack() {
    if (state_ == DatasetState::Browse) requery(true);
}

// ---------------------------------------------------------------- moving

void Dataset::afterMove() {
    if (current_ >= 0 && current_ < int(rows_.size())) rows_[size_t(current_)].calcValid = false;
    notify([&](DatasetObserver* o) { o->currentRowChanged(current_); });
    if (AfterScroll) AfterScroll(*this);
    notifyDetails();
}

void Dataset::moveTo(int row, bool scrollEvents) {
    if (scrollEvents && BeforeScroll) BeforeScroll(*this);
    current_ = row;
    bof_ = false;
    eof_ = false;
    if (scrollEvents) afterMove();
}

void Dataset::First() {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    afterMove();
}

void Dataset::Last() {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    current_ = int(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.empty();
    afterMove();
}

void Dataset::Next() {
    checkActive();
    CheckBrowseMode();
    if (current_ + 1 < int(rows_.size())) {
        moveTo(current_ + 1);
    } else {
        eof_ = true;
    }
}

void Dataset::Prior() {
    checkActive();
    CheckBrowseMode();
    if (current_ > 0) {
        moveTo(current_ - 1);
    } else {
        bof_ = true;
    }
}

void Dataset::setRecNo(int recNo) {
    checkActive();
    CheckBrowseMode();
    if (rows_.empty()) return;
    moveTo(qBound(0, recNo - 1, int(rows_.size()) - 1));
}

const QList<int>& Dataset::fieldIndexes(const QString& fields) {
    const auto known = fieldLists_.constFind(fields);
    if (known != fieldLists_.constEnd()) return *known;
    QList<int> out;
    for (const QString& name : sql::splitFieldList(fields))
        out.append(FieldByName(name).index_);
    if (out.isEmpty()) throw DbError(QStringLiteral("Keine Felder angegeben."));
    if (fieldLists_.size() > 64) fieldLists_.clear(); // field lists built from data
    return *fieldLists_.insert(fields, out);
}

QVariantList Dataset::searchValues(const QList<int>& fields, const QVariant& values) const {
    QVariantList raw;
    if (fields.size() == 1) {
        raw.append(values.typeId() == QMetaType::QVariantList && values.toList().size() == 1
                       ? values.toList().first()
                       : values);
    } else {
        raw = values.toList();
        if (raw.size() != fields.size())
            throw DbError(QStringLiteral("Die Zahl der Werte (%1) passt nicht zu den Feldern (%2).")
                              .arg(raw.size())
                              .arg(fields.size()));
    }
    QVariantList out;
    for (int i = 0; i < fields.size(); ++i)
        out.append(fields_[size_t(fields[i])]->convert(raw[i], false));
    return out;
}

bool Dataset::matches(const Row& row, const QList<int>& fields, const QVariantList& want,
                      LocateOptions options) {
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = *fields_[size_t(fields[i])];
        QVariant have;
        if (f.isData()) {
            have = row.v[f.slot_];
        } else {
            Row& r = const_cast<Row&>(row);
            if (!r.calcValid) computeRow(r);
            have = r.calc.value(f.slot_);
        }
        const QVariant& w = want[i];
        if (w.isNull()) {
            if (!have.isNull()) return false;
            continue;
        }
        if (have.isNull()) return false;
        if (f.type_ == FieldType::String || f.type_ == FieldType::TextBlob) {
            const Qt::CaseSensitivity cs =
                options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QString h = have.toString();
            const QString s = w.toString();
            if (options.testFlag(PartialKey) ? !h.startsWith(s, cs) : h.compare(s, cs) != 0) return false;
        } else if (f.type_ == FieldType::Float || f.type_ == FieldType::Numeric) {
            if (have.toDouble() != w.toDouble()) return false;
        } else if (!(have == w)) {
            return false;
        }
    }
    return true;
}

bool Dataset::Locate(const QString& fields, const QVariant& values, LocateOptions options) {
    checkActive();
    CheckBrowseMode();
    const QList<int> idx = fieldIndexes(fields);
    const QVariantList want = searchValues(idx, values);
    const int r = findRow(idx, want, options);
    if (r < 0) return false;
    moveTo(r);
    return true;
}

bool Dataset::LocateStored(const QString& fields, const QVariant& values) {
    checkActive();
    CheckBrowseMode();
    const QList<int> idx = fieldIndexes(fields);
    const QVariantList want = searchValues(idx, values);
    if (kind_ != DatasetKind::Table) {
        requery(true);
        const int r = findRow(idx, want, {});
        if (r < 0) return false;
        moveTo(r);
        return true;
    }
    const int have = findRow(idx, want, {});
    Row stored;
    if (!readStoredRow(idx, want, stored)) {
        if (have >= 0) {
            const bool wasCurrent = have == current_;
            dropRow(have);
            if (wasCurrent) afterMove();
        }
        return false;
    }
    moveTo(takeStoredRow(have, std::move(stored)));
    return true;
}

bool Dataset::readStoredRow(const QList<int>& fields, const QVariantList& want, Row& out, bool afterPending,
                            const QDeadlineTimer& until) {
    QStringList conditions;
    QVariantMap params;
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = *fields_[size_t(fields[i])];
        if (!f.isData())
            throw DbError(QStringLiteral("Das Feld %1 ist kein Feld der Tabelle %2.").arg(f.name_, table_));
        const ColumnInfo* c = info_->column(f.name_);
        const QString column = sql::quoted(c ? c->name : f.name_);
        if (want[i].isNull()) {
            conditions.append(column + QStringLiteral(" IS NULL"));
            continue;
        }
        const QString p = QStringLiteral("ZELVO_ROW_%1").arg(i);
        conditions.append(sql::holdsReadValue(column, f.type_, p, false));
        params.insert(p, want[i]);
    }
    return readStoredWhere(conditions.join(QStringLiteral(" AND ")), params, out, afterPending, until);
}

bool Dataset::readStoredWhere(const QString& where, const QVariantMap& rowParams, Row& out, bool afterPending,
                              const QDeadlineTimer& until) {
    Statement* st = &storedRead(where, rowParams);
    const int width = rowWidth();
    bool found = false;
    auto read = [&](Firebird::ITransaction* tx) {
        found = false;
        const quint64 mark = syncWrites();
        st->openCursor(tx);
        const int columns = qMin(st->columnCount(tx), width);
        while (st->fetch()) {
            if (found) continue; // the first one, as Locate takes the first
            found = true;
            out = Row();
            out.v.resize(width);
            for (int i = 0; i < columns; ++i)
                out.v[i] = st->value(i);
            out.calc.fill(QVariant(), calcCount_);
            out.mark = mark;
        }
    };
    // A version another transaction is writing is waited for (a read that
    // waits for pending rows), unless this connection's own transaction
    // wrote the row: it sees its own version, and another transaction would
    // wait for it in vain.
    const bool wait = afterPending && !(connection_.inTransaction() && ownPendingVersion(where, rowParams));
    if (!wait) {
        TxScope tx(connection_);
        read(tx.get());
        tx.commit();
        return found;
    }
    // Each try in a transaction of its own that waits for pending versions.
    auto attempt = [&] {
        Firebird::ITransaction* tx = connection_.startInternalTransaction(true);
        auto end = [&](bool commit) {
            fb::Status status;
            try {
                commit ? tx->commit(&status) : tx->rollback(&status);
            } catch (const Firebird::FbException&) {
                tx->release();
            }
        };
        try {
            read(tx);
        } catch (const DbError& e) {
            if (st->cursorOpen()) st->closeCursor();
            end(false);
            if (!isContention(e)) throw;
            return false;
        } catch (...) {
            if (st->cursorOpen()) st->closeCursor();
            end(false);
            throw;
        }
        end(true);
        return true;
    };
    if (runInTries(connection_, until, attempt, [&] { return heldWords(); }) != LockTries::Through)
        throw lockWaitRanOut();
    return found;
}

Statement& Dataset::storedRead(const QString& where, const QVariantMap& rowParams) {
    auto r = std::find_if(storedReads_.begin(), storedReads_.end(),
                          [&](const StoredRead& k) { return k.shape == selectShape_ && k.where == where; });
    if (r == storedReads_.end()) {
        // A few conditions serve a dataset (a locate's fields, the key):
        // the oldest makes room.
        constexpr size_t kKept = 8;
        if (storedReads_.size() >= kKept) storedReads_.erase(storedReads_.begin());
        StoredRead made;
        QVariantMap params;
        const QString sql = selectSql(params, {}, where);
        made.where = where;
        made.shape = selectShape_;
        for (int i = 0; i < links_.size(); ++i)
            made.masterParams.append(QStringLiteral("ZELVO_MASTER_%1").arg(i));
        for (auto it = params.begin(); it != params.end(); ++it)
            if (!made.masterParams.contains(it.key())) made.valueParams.append(it.key());
        made.statement = connection_.sharedStatement(sql);
        storedReads_.push_back(std::move(made));
        r = storedReads_.end() - 1;
    }
    Statement& st = *r->statement;
    st.clearBindings();
    for (auto it = rowParams.begin(); it != rowParams.end(); ++it)
        st.bind(it.key(), it.value());
    for (const QString& p : r->valueParams) {
        // As selectSql gives them: a filter's value before a query's own.
        const auto filterValue = filterParams_.constFind(p);
        st.bind(p, filterValue != filterParams_.constEnd() ? *filterValue : params_.value(p));
    }
    if (!r->masterParams.isEmpty()) {
        const QVariantList mv = masterValues();
        for (int i = 0; i < r->masterParams.size(); ++i)
            st.bind(r->masterParams[i], mv.value(i));
    }
    return st;
}

bool Dataset::ownPendingVersion(const QString& where, const QVariantMap& params) {
    if (versionSlot_ < 0) return true; // cannot tell: read as before
    const QVariant own = connection_.selectValue(QStringLiteral("SELECT 1 FROM ") + sql::quoted(info_->name) +
                                                     QStringLiteral(" WHERE ") + where + QStringLiteral(" AND ") +
                                                     kVersion + QStringLiteral(" = CURRENT_TRANSACTION"),
                                                 params);
    return !own.isNull();
}

int Dataset::takeStoredRow(int at, Row&& row) {
    if (at >= 0) {
        const QVector<QVariant> old = rows_[size_t(at)].v;
        rows_[size_t(at)] = std::move(row);
        if (!rowIndexes_.isEmpty()) indexRowReplaced(at, old);
        notify([&](DatasetObserver* o) { o->rowChanged(at); });
        return at;
    }
    const int pos = int(rows_.size());
    notify([&](DatasetObserver* o) { o->rowsAboutToBeInserted(pos, pos); });
    rows_.push_back(std::move(row));
    indexRowInserted(pos);
    notify([&](DatasetObserver* o) { o->rowsInserted(); });
    return pos;
}

void Dataset::dropRow(int pos) {
    notify([&](DatasetObserver* o) { o->rowsAboutToBeRemoved(pos, pos); });
    indexRowRemoved(pos);
    rows_.erase(rows_.begin() + pos);
    notify([&](DatasetObserver* o) { o->rowsRemoved(); });
    if (current_ > pos || current_ >= int(rows_.size())) --current_;
    if (rows_.empty()) current_ = -1;
    bof_ = eof_ = rows_.empty();
}

QString Dataset::describeRow() {
    const QString named = rowName();
    return named.isEmpty() ? (info_ ? info_->name : TableName()) : named;
}

QString Dataset::rowName() {
    if (!rowDescription_.isEmpty()) return rowDescription_;
    if (rowNamer_ && activeRowConst()) {
        try {
            const QString named = rowNamer_(*this);
            if (!named.isEmpty()) return named;
        } catch (const std::exception&) {
            // A row that cannot be named is named as the form names it.
        }
    }
    if (formWords.rowCaption) return formWords.rowCaption(*this);
    return {};
}

QString Dataset::heldWords() {
    const QString named = rowName();
    return named.isEmpty() ? sameDataWords() : rowHeldWords(named);
}

QString Dataset::describeField(const Field& field) {
    if (formWords.fieldCaption) {
        const QString caption = formWords.fieldCaption(*this, field);
        if (!caption.isEmpty()) return caption;
    }
    return field.DisplayLabel();
}

bool Dataset::readCurrentAfterPending(Row& out, const QDeadlineTimer& until) {
    const Row& current = rows_[size_t(current_)];
    const KeyColumns& keys = keyColumns();
    if (keys.names.isEmpty()) {
        // A row without a key: the record it was read from. A query's text
        // takes no condition of ours; its caller reads all its rows again.
        if (dbKeySlot_ < 0 || !isTable()) return false;
        const QString p = QStringLiteral("ZELVO_ROW_0");
        return readStoredWhere(kDbKey + QStringLiteral(" = :") + p, {{p, current.v.value(dbKeySlot_)}}, out,
                               true, until);
    }
    QList<int> idx;
    QVariantList want;
    for (int k = 0; k < keys.names.size(); ++k) {
        idx.append(FieldByName(keys.names[k]).index_);
        want.append(current.v.value(keys.fieldSlots[k]));
    }
    return readStoredRow(idx, want, out, true, until);
}

void Dataset::rethrowNamingRow() {
    try {
        throw;
    } catch (const DbError& e) {
        throw toldInWords(e, rowName());
    }
}

DbError Dataset::changedElsewhere(WriteKind kind, const DbError* cause) {
    const QString who = describeRow();
    auto told = [&](Contention what) {
        const QString text = contentionMessage(what, kind, who);
        return cause ? cause->reworded(text) : DbError(text);
    };
    // The row the other workstation changed (by the key it had when it was
    // read; without a key, by the record it was read from), as stored once
    // the station that is writing it now is done (its save may hold the row
    // yet): the version before that save would be shown as stored and
    // conflict again at the next post. It is waited for no longer than the
    // write would have waited.
    Row stored;
    bool stillThere = false;
    try {
        stillThere = readCurrentAfterPending(stored, heldUntil_);
    } catch (const DbError& e) {
        // It still holds the row after the lock time-out: nothing is known
        // yet, the changes stay for the next attempt.
        if (!isContention(e)) throw;
        return contentionError(cause ? *cause : e, Contention::Held, kind, who);
    }
    if (keyColumns().names.isEmpty()) {
        // A row without a key is known by its values only: the engine's row
        // key of a deleted row is given to a row stored later, so the row
        // that holds it now may be another one. All rows are read again
        // (the station that wrote the row is done now); an edit goes on only
        // on a row that still holds every value as read, any other counts as
        // gone.
        modified_ = false;
        const bool wasEditing = state_ == DatasetState::Edit;
        const Row read = rows_[size_t(current_)];
        buffer_ = Row();
        setState(DatasetState::Browse);
        requery(true);
        bool same = current_ >= 0 && dbKeySlot_ >= 0;
        for (int slot = 0; same && slot < dataCount_; ++slot)
            same = sameValue(rows_[size_t(current_)].v.value(slot), read.v.value(slot));
        same = same && rows_[size_t(current_)].v.value(dbKeySlot_) == read.v.value(dbKeySlot_);
        if (!same) return told(Contention::Gone);
        if (wasEditing && kind != WriteKind::Delete) {
            buffer_ = rows_[size_t(current_)];
            assigned_.fill(false, buffer_.v.size());
            setState(DatasetState::Edit);
        }
        return told(Contention::Changed);
    }
    // Neither version is kept half: the pending changes go, the stored row
    // (or its absence) is what the form shows now.
    modified_ = false;
    if (stillThere) {
        // An edit goes on from the stored values (the controls show them);
        // a delete leaves the row as stored.
        if (kind == WriteKind::Delete) setState(DatasetState::Browse);
        if (state_ == DatasetState::Edit) {
            buffer_ = stored;
            assigned_.fill(false, buffer_.v.size());
        } else {
            buffer_ = Row();
        }
        takeStoredRow(current_, std::move(stored));
        return told(Contention::Changed);
    }
    buffer_ = Row();
    setState(DatasetState::Browse);
    dropRow(current_);
    afterMove();
    return told(Contention::Gone);
}

DbError Dataset::heldElsewhere(WriteKind kind, const std::optional<DbError>& met) {
    return contentionError(met ? *met : lockWaitRanOut(), Contention::Held, kind, describeRow());
}

QVariant Dataset::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) {
    if (!Active()) return {};
    const QList<int> idx = fieldIndexes(keyFields);
    const QVariantList want = searchValues(idx, keyValues);
    const QList<int> result = fieldIndexes(resultFields);
    const int r = findRow(idx, want, {});
    if (r < 0) return {};
    if (result.size() == 1) return valueAt(r, result.first());
    QVariantList out;
    for (int i : result)
        out.append(valueAt(r, i));
    return out;
}

namespace {
// Values that an exact locate takes as equal get the same key: numbers by
// their value whatever their type, text as it is, null apart from all.
void appendKeyPart(QByteArray& key, const QVariant& v, FieldType type) {
    if (v.isNull()) {
        key.append('n');
        return;
    }
    if (isNumberType(type) || type == FieldType::Boolean) {
        double d = v.toDouble();
        if (d == 0) d = 0; // -0.0 and 0.0 match
        key.append('d');
        key.append(reinterpret_cast<const char*>(&d), sizeof d);
        return;
    }
    const QString text = v.toString();
    const qsizetype n = text.size();
    key.append('s');
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    key.append(reinterpret_cast<const char*>(text.constData()), n * qsizetype(sizeof(QChar)));
}
} // namespace

QByteArray Dataset::indexKey(const QVector<QVariant>& values, const QList<int>& fields) const {
    QByteArray key;
    for (int i : fields) {
        const Field& f = *fields_[size_t(i)];
        appendKeyPart(key, values.value(f.slot_), f.type_);
    }
    return key;
}

int Dataset::findRow(const QList<int>& fields, const QVariantList& want, LocateOptions options) {
    bool indexable = options == LocateOptions();
    for (int i : fields)
        indexable = indexable && fields_[size_t(i)]->isData();
    if (!indexable) {
        for (int r = 0; r < int(rows_.size()); ++r)
            if (matches(rows_[size_t(r)], fields, want, options)) return r;
        return -1;
    }
    auto it = rowIndexes_.find(fields);
    if (it == rowIndexes_.end()) {
        QHash<QByteArray, QVector<int>> index;
        index.reserve(qsizetype(rows_.size()));
        for (int r = 0; r < int(rows_.size()); ++r)
            index[indexKey(rows_[size_t(r)].v, fields)].append(r);
        it = rowIndexes_.insert(fields, std::move(index));
    }
    QByteArray key;
    for (int i = 0; i < fields.size(); ++i)
        appendKeyPart(key, want[i], fields_[size_t(fields[i])]->type_);
    const auto bucket = it->constFind(key);
    if (bucket == it->constEnd()) return -1;
    for (int r : *bucket)
        if (matches(rows_[size_t(r)], fields, want, options)) return r;
    return -1;
}

void Dataset::indexRowReplaced(int row, const QVector<QVariant>& old) {
    for (auto it = rowIndexes_.begin(); it != rowIndexes_.end(); ++it) {
        const QByteArray before = indexKey(old, it.key());
        const QByteArray after = indexKey(rows_[size_t(row)].v, it.key());
        if (before == after) continue;
        auto b = it->find(before);
        if (b != it->end()) {
            b->removeOne(row);
            if (b->isEmpty()) it->erase(b);
        }
        QVector<int>& into = (*it)[after];
        into.insert(std::lower_bound(into.begin(), into.end(), row), row);
    }
}

namespace {
// The row numbers from `from` on move by delta (a row came or went before
// them); each list stays ascending.
void shiftRows(QHash<QByteArray, QVector<int>>& index, int from, int delta) {
    for (QVector<int>& rows : index)
        for (int& r : rows)
            if (r >= from) r += delta;
}
} // namespace

void Dataset::indexRowInserted(int row) {
    // Called after the row was inserted at row.
    const bool last = row == int(rows_.size()) - 1;
    for (auto it = rowIndexes_.begin(); it != rowIndexes_.end(); ++it) {
        if (!last) shiftRows(*it, row, 1);
        QVector<int>& into = (*it)[indexKey(rows_[size_t(row)].v, it.key())];
        into.insert(std::lower_bound(into.begin(), into.end(), row), row);
    }
}

void Dataset::indexRowRemoved(int row) {
    // Called before the row is erased.
    const bool last = row == int(rows_.size()) - 1;
    for (auto it = rowIndexes_.begin(); it != rowIndexes_.end(); ++it) {
        auto b = it->find(indexKey(rows_[size_t(row)].v, it.key()));
        if (b != it->end()) {
            b->removeOne(row);
            if (b->isEmpty()) it->erase(b);
        }
        if (!last) shiftRows(*it, row + 1, -1);
    }
}

Dataset::Bookmark Dataset::GetBookmark() const {
    Bookmark b;
    b.row = current_;
    if (current_ >= 0 && current_ < int(rows_.size())) b.key = keyOf(rows_[size_t(current_)]);
    return b;
}

bool Dataset::GotoBookmark(const Bookmark& bookmark) {
    checkActive();
    CheckBrowseMode();
    int row = bookmark.key.isEmpty() ? bookmark.row : findKey(bookmark.key);
    if (row < 0 || row >= int(rows_.size())) return false;
    moveTo(row);
    return true;
}

// ---------------------------------------------------------------- values

Dataset::Row* Dataset::activeRow() {
    if (calcTarget_) return calcTarget_;
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return &buffer_;
    if (current_ >= 0 && current_ < int(rows_.size())) return &rows_[size_t(current_)];
    return nullptr;
}

const Dataset::Row* Dataset::activeRowConst() const {
    return const_cast<Dataset*>(this)->activeRow();
}

void Dataset::computeRow(Row& row) {
    if (row.calc.size() != calcCount_) row.calc.resize(calcCount_);
    for (QVariant& v : row.calc)
        v = QVariant();
    Row* previous = calcTarget_;
    calcTarget_ = &row;
    row.calcValid = true; // no recursion from the handler
    try {
        for (auto& f : fields_) {
            if (!f->isLookup()) continue;
            QVariantList keys;
            for (const QString& k : f->keyFields_)
                keys.append(FieldByName(k).Value());
            QVariant v;
            if (f->lookupDataset_) {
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
    if (r != calcTarget_ && !r->calcValid) computeRow(*r);
    return slotValue(r->calc, f.slot_);
}

const QVariant& Dataset::oldFieldValueRef(const Field& f) const {
    static const QVariant none;
    checkActive();
    if (state_ == DatasetState::Insert) return none;
    if (current_ < 0 || current_ >= int(rows_.size())) return none;
    const Row& r = rows_[size_t(current_)];
    return slotValue(f.isData() ? r.v : r.calc, f.slot_);
}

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
    assigned_[f.slot_] = true;
    modified_ = true;
    buffer_.calcValid = false;
    notify([&](DatasetObserver* o) { o->rowChanged(current_); });
}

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

// ---------------------------------------------------------------- editing

void Dataset::insertRow(bool append) {
    checkActive();
    if (!CanModify())
        throw DbError(QStringLiteral("Die Datenmenge %1 kann nicht geändert werden.").arg(TableName()));
    CheckBrowseMode();
    if (BeforeInsert) BeforeInsert(*this);
    if (BeforeScroll) BeforeScroll(*this);
    const int pos = append || rows_.empty() || current_ < 0 ? int(rows_.size()) : current_;
    beforeInsertRow_ = current_;
    Row r;
    r.v.resize(rowWidth());
    r.calc.resize(calcCount_);
    notify([&](DatasetObserver* o) { o->rowsAboutToBeInserted(pos, pos); });
    rows_.insert(rows_.begin() + pos, r);
    indexRowInserted(pos);
    notify([&](DatasetObserver* o) { o->rowsInserted(); });
    current_ = pos;
    buffer_ = r;
    assigned_.fill(false, buffer_.v.size());
    setState(DatasetState::Insert);
    bof_ = eof_ = false;
    const QVariantList mv = masterValues();
    for (int i = 0; i < links_.size(); ++i) {
        if (Field* f = FindField(links_[i].first)) {
            buffer_.v[f->slot_] = f->convert(mv.value(i));
            assigned_[f->slot_] = true;
        }
    }
    try {
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        modified_ = false;
        Cancel();
        throw;
    }
    modified_ = false;
    notify([&](DatasetObserver* o) { o->rowChanged(current_); });
    if (AfterInsert) AfterInsert(*this);
    afterMove();
}

void Dataset::Insert() {
    insertRow(false);
}
void Dataset::Append() {
    insertRow(true);
}

void Dataset::Edit() {
    checkActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return;
    if (rows_.empty()) {
        Insert();
        return;
    }
    if (!CanModify())
        throw DbError(QStringLiteral("Die Datenmenge %1 kann nicht geändert werden.").arg(TableName()));
    if (BeforeEdit) BeforeEdit(*this);
    buffer_ = rows_[size_t(current_)];
    assigned_.fill(false, buffer_.v.size());
    setState(DatasetState::Edit);
    modified_ = false;
    if (AfterEdit) AfterEdit(*this);
}

void Dataset::CheckBrowseMode() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
    data::UpdateRecord(*this);
    if (modified_)
        Post();
    else
        Cancel();
}

void Dataset::Cancel() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
    if (BeforeCancel) BeforeCancel(*this);
    const bool inserting = state_ == DatasetState::Insert;
    setState(DatasetState::Browse);
    buffer_ = Row();
    modified_ = false;
    if (inserting) {
        const int pos = current_;
        notify([&](DatasetObserver* o) { o->rowsAboutToBeRemoved(pos, pos); });
        indexRowRemoved(pos);
        rows_.erase(rows_.begin() + pos);
        notify([&](DatasetObserver* o) { o->rowsRemoved(); });
        current_ = rows_.empty() ? -1 : qBound(0, beforeInsertRow_, int(rows_.size()) - 1);
        eof_ = bof_ = rows_.empty();
    } else {
        notify([&](DatasetObserver* o) { o->rowChanged(current_); });
    }
    beforeInsertRow_ = -1;
    if (AfterCancel) AfterCancel(*this);
    if (inserting) afterMove();
}

const Dataset::KeyColumns& Dataset::keyColumns() const {
    KeyColumns& k = keyColumns_;
    if (k.fieldsVersion == fieldsVersion_ && k.info == info_.get()) return k;
    k = KeyColumns();
    k.fieldsVersion = fieldsVersion_;
    k.info = info_.get();
    if (!info_ || info_->primaryKey.isEmpty()) return k;
    QStringList names;
    QVector<int> fieldSlots;
    for (const QString& key : info_->primaryKey) {
        bool found = false;
        for (const auto& f : fields_)
            if (f->isData() && f->name_.compare(key, Qt::CaseInsensitive) == 0) {
                found = true;
                fieldSlots.append(f->slot_);
            }
        if (!found) return k;
        names.append(key);
    }
    k.names = names;
    k.fieldSlots = fieldSlots;
    return k;
}

QVariantList Dataset::keyOf(const Row& row) const {
    QVariantList out;
    const KeyColumns& keys = keyColumns();
    if (!keys.names.isEmpty()) {
        for (int slot : keys.fieldSlots)
            out.append(row.v.value(slot));
    } else if (dbKeySlot_ >= 0) {
        out.append(row.v.value(dbKeySlot_));
    }
    return out;
}

int Dataset::findKey(const QVariantList& key) const {
    const KeyColumns& keys = keyColumns();
    const QVector<int> keySlots = !keys.names.isEmpty() ? keys.fieldSlots
                                  : dbKeySlot_ >= 0     ? QVector<int>{dbKeySlot_}
                                                        : QVector<int>{};
    if (keySlots.size() != key.size()) return -1;
    for (int r = 0; r < int(rows_.size()); ++r) {
        const QVector<QVariant>& v = rows_[size_t(r)].v;
        bool same = true;
        for (int i = 0; i < keySlots.size() && same; ++i)
            same = v.value(keySlots[i]) == key[i];
        if (same) return r;
    }
    return -1;
}

bool Dataset::keyCollision(const DbError& e) const {
    if (!hasKeyRule_ || !info_) return false;
    const QString constraint = e.violatedConstraint();
    if (!constraint.isEmpty()) {
        const QStringList fields = info_->fieldsOfConstraint(constraint);
        if (!fields.isEmpty()) {
            for (const QString& f : fields)
                if (f.compare(keyRule_.keyField, Qt::CaseInsensitive) == 0) return true;
            return false;
        }
    }
    return e.message().contains(QLatin1Char('"') + keyRule_.keyField.toUpper() + QLatin1Char('"'));
}

void setFormWords(const FormWords& words) {
    formWords = words;
}

void setUpdateRecordHandler(void (*handler)(Dataset&)) {
    updateRecordHandler = handler;
}

void UpdateRecord(Dataset& dataset) {
    const DatasetState st = dataset.State();
    if ((st == DatasetState::Edit || st == DatasetState::Insert) && updateRecordHandler)
        updateRecordHandler(dataset);
}

void Dataset::Post() {
    checkActive();
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
    data::UpdateRecord(*this);
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
    const bool inserting = state_ == DatasetState::Insert;
    const Row snapshot = buffer_;
    const QVector<bool> assignedSnapshot = assigned_;
    const bool modifiedSnapshot = modified_;
    Field* keyField = hasKeyRule_ && inserting ? &FieldByName(keyRule_.keyField) : nullptr;
    const bool allocate = keyField && (!keyRule_.onlyWhenEmpty || snapshot.v.value(keyField->slot_).isNull());
    // Collisions with other workstations are retried for a while, not a
    // number of times: under load many attempts may be needed, each short.
    QDeadlineTimer retryUntil(qMax(0, keyRule_.retryMilliseconds));
    // Right after a collision other workstations are inserting too: the
    // first read of the largest key then waits for their pending rows as a
    // retry does, so that this post mostly needs no retry at all.
    const bool contended =
        allocate && std::chrono::steady_clock::now() - lastCollision_ < std::chrono::seconds(1);
    auto restart = [&](int attempt) {
        // Start the post again from the row as it was, with a key allocated
        // anew. The first retry goes at once: its read of the largest key
        // waits for the rows other workstations are inserting, so it mostly
        // lands beyond them. Later ones pause at random, a ceiling that
        // doubles from 2 ms up to 100 ms, so that workstations which keep
        // choosing the same key fall out of step.
        buffer_ = snapshot;
        assigned_ = assignedSnapshot;
        modified_ = modifiedSnapshot;
        lastCollision_ = std::chrono::steady_clock::now();
        if (attempt < 2) return;
        const unsigned ceiling = unsigned(qMin(100, 1 << qMin(attempt - 1, 7)));
        QThread::usleep(QRandomGenerator::global()->bounded(ceiling * 1000 + 1));
    };
    // The key last refused: another workstation took it or holds it.
    int refused = 0;
    try {
        for (int attempt = 1;; ++attempt) {
            lastAttempts_ = attempt;
            int key = 0;
            if (allocate) {
                try {
                    key = uniqueId(connection_, info_ ? info_->name : table_, keyField->FieldName(),
                                   keyRule_.scope ? keyRule_.scope() : KeyScope(), attempt > 1 || contended,
                                   refused);
                } catch (const DbError& e) {
                    // The read of the largest key met rows another workstation
                    // is writing right now.
                    if (e.isLockConflict() && !retryUntil.hasExpired()) {
                        restart(attempt);
                        continue;
                    }
                    throw;
                }
                keyField->setValue(key);
            }
            if (BeforePost) BeforePost(*this);
            for (const auto& f : fields_)
                if (f->isData() && f->required_ && f->updatable_ && buffer_.v.value(f->slot_).isNull())
                    throw DbError(QStringLiteral("Feld '%1' muss einen Wert haben.").arg(describeField(*f)));
            try {
                writeRow(inserting);
                break;
            } catch (const DbError& e) {
                // Another workstation took the key (or is taking it: its insert
                // holds the key until it commits).
                const bool collision = (e.isKeyViolation() && keyCollision(e)) || e.isLockConflict();
                if (allocate && collision && !retryUntil.hasExpired()) {
                    refused = key;
                    restart(attempt);
                    continue;
                }
                throw;
            }
        }
    } catch (...) {
        if (changedElsewhere_) {
            changedElsewhere_ = false;
            const std::unique_ptr<DbError> cause = std::move(changedCause_);
            const DbError reported = changedElsewhere(WriteKind::Save, cause.get());
            if (OnPostError) OnPostError(*this);
            throw reported;
        }
        if (OnPostError) OnPostError(*this);
        rethrowNamingRow();
    }
    {
        const QVector<QVariant> old = rows_[size_t(current_)].v;
        rows_[size_t(current_)] = buffer_;
        rows_[size_t(current_)].calcValid = false;
        if (!rowIndexes_.isEmpty()) indexRowReplaced(current_, old);
    }
    buffer_ = Row();
    setState(DatasetState::Browse);
    modified_ = false;
    beforeInsertRow_ = -1;
    connection_.noteDatasetWrite(this);
    notify([&](DatasetObserver* o) { o->rowChanged(current_); });
    if (AfterPost) AfterPost(*this);
    if (refreshAfterPost_ && state_ == DatasetState::Browse)
        requery(true);
    else
        notifyDetails();
}

void Dataset::writeRow(bool inserting) {
    if (!info_) throw DbError(QStringLiteral("Die Abfrage hat keine Ziel-Tabelle."));
    const QStringList keys = keyFieldNames();
    const Row* old = inserting ? nullptr : &rows_[size_t(current_)];
    // The columns this post writes decide the statement: its text is built
    // and prepared once per set of columns and kept with the dataset.
    QByteArray signature;
    signature.append(inserting ? 'I' : 'U');
    for (const auto& f : fields_) {
        if (!f->isData() || !f->updatable_) continue;
        const QVariant& v = buffer_.v[f->slot_];
        const bool written = inserting ? (assigned_.value(f->slot_) || !v.isNull())
                                       : (assigned_.value(f->slot_) && !sameValue(v, old->v[f->slot_]));
        if (!written) continue;
        const int slot = f->slot_;
        signature.append(reinterpret_cast<const char*>(&slot), sizeof slot);
    }
    if (!inserting && signature.size() == 1) return; // nothing changed: nothing to write
    if (!inserting && keys.isEmpty() && dbKeySlot_ < 0)
        throw DbError(
            QStringLiteral("Die Zeilen von %1 haben keinen Schlüssel; sie können nicht geändert werden.")
                .arg(info_->name));
    auto cached = writes_.find(signature);
    if (cached == writes_.end()) {
        WriteStatement w;
        const QString table = sql::quoted(info_->name);
        auto columnName = [&](const Field& f) {
            const ColumnInfo* c = info_->column(f.name_);
            return sql::quoted(c ? c->name : f.name_);
        };
        QList<const Field*> returned;
        for (const auto& f : fields_)
            if (f->isData() && f->updatable_) returned.append(f.get());
        QVector<int> writtenSlots;
        for (qsizetype i = 1; i < signature.size(); i += qsizetype(sizeof(int))) {
            int slot;
            std::memcpy(&slot, signature.constData() + i, sizeof slot);
            writtenSlots.append(slot);
        }
        // The row as stored comes back for every column whose stored value
        // the buffer cannot know: one the engine converts or a trigger may
        // change, a default of a new row, and on an update each column not
        // written (another workstation may have changed it). Asking for the
        // others too would double the engine's work on a wide row.
        QStringList ret;
        for (const Field* f : returned) {
            const ColumnInfo* c = info_->column(f->name_);
            const bool written = writtenSlots.contains(f->slot_);
            const bool known = c && !info_->hasTriggers &&
                               (written ? c->storesAsWritten && sameKind(*f, *c)
                                        : inserting && !c->hasDefault && !c->computed);
            if (known) continue;
            ret.append(columnName(*f));
            w.returned.append(f->slot_);
        }
        if (dbKeySlot_ >= 0) ret.append(kDbKey);
        auto fieldOfSlot = [&](int slot) -> const Field* {
            for (const Field* f : returned)
                if (f->slot_ == slot) return f;
            return nullptr;
        };
        QString sql, compared;
        if (inserting) {
            QStringList cols, vals;
            for (int slot : writtenSlots) {
                const QString p = QStringLiteral("P%1").arg(cols.size());
                cols.append(columnName(*fieldOfSlot(slot)));
                vals.append(QLatin1Char(':') + p);
                w.binds.append({slot, false});
            }
            sql = QStringLiteral("INSERT INTO ") + table +
                  (cols.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                  : QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                                        QStringLiteral(") VALUES (") + vals.join(QStringLiteral(", ")) +
                                        QLatin1Char(')'));
        } else {
            QStringList sets;
            for (int slot : writtenSlots) {
                const QString p = QStringLiteral("P%1").arg(sets.size());
                sets.append(columnName(*fieldOfSlot(slot)) + QStringLiteral(" = :") + p);
                w.binds.append({slot, false});
            }
            // A column this post changes must still hold what was read:
            // another workstation's change of it is reported, not overwritten.
            // Without primary key the row is the one that holds every value
            // as read.
            QList<const Field*> compare;
            if (!keys.isEmpty()) {
                for (int slot : writtenSlots) {
                    const Field* f = fieldOfSlot(slot);
                    if (keys.contains(f->name_, Qt::CaseInsensitive)) continue;
                    if (exactlyComparable(f->type_))
                        compare.append(f);
                    else
                        w.uncompared = true;
                }
            } else {
                for (const Field* f : returned) {
                    if (exactlyComparable(f->type_))
                        compare.append(f);
                    else if (writtenSlots.contains(f->slot_))
                        w.uncompared = true;
                }
            }
            const AsRead row = asRead(compare, w.uncompared);
            const QString update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                   sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ");
            if (!row.compared.isEmpty()) {
                compared = update + row.compared.join(QStringLiteral(" AND "));
                w.comparedBinds = w.binds + row.comparedBinds;
            }
            w.binds.append(row.binds);
            sql = update + row.where.join(QStringLiteral(" AND "));
        }
        if (versionSlot_ >= 0) ret.append(kVersion);
        const QString returning =
            ret.isEmpty() ? QString() : QStringLiteral(" RETURNING ") + ret.join(QStringLiteral(", "));
        w.statement = std::make_shared<Statement>(connection_, sql + returning);
        if (!compared.isEmpty()) w.compared = std::make_shared<Statement>(connection_, compared + returning);
        cached = writes_.insert(signature, std::move(w));
    }
    const WriteStatement& w = *cached;
    heldUntil_ = lockTimeOutFromNow(connection_);
    TxScope tx(connection_);
    syncWrites();
    Statement* done = w.statement.get();
    if (inserting) {
        for (int i = 0; i < w.binds.size(); ++i)
            done->bindAt(i, buffer_.v[w.binds[i].slot]);
        // A key another station's insert holds (or a row the new one refers
        // to that it holds) is waited for in tries: let go, the row is
        // stored; stored by it, the key violation passes on to the caller.
        qint64 rows = 0;
        if (executeInTries(*done, tx.get(), heldUntil_, rows, [&] { return heldWords(); }) !=
            LockTries::Through)
            throw heldElsewhere(WriteKind::Save, std::nullopt);
    } else {
        // While another station holds the row the update is tried again and
        // again; the first try that gets through finds the row as read (the
        // other station let it go unchanged: it is written) or not (changed
        // or deleted meanwhile: Post reports it, changedElsewhere).
        AsReadRun run = writeAsRead(w, *old, tx.get());
        if (run.outcome != LockTries::Through) throw heldElsewhere(WriteKind::Save, run.met);
        if (run.rows == 0 || run.uncomparedChange) {
            changedElsewhere_ = true;
            changedCause_.reset(run.met ? new DbError(*run.met) : nullptr);
            throw DbError(QStringLiteral("Der Datensatz wurde inzwischen geändert.")); // Post reports it
        }
        done = run.done;
    }
    Statement& st = *done;
    for (int i = 0; i < w.returned.size(); ++i)
        buffer_.v[w.returned[i]] = st.value(i);
    int next = int(w.returned.size());
    if (dbKeySlot_ >= 0) buffer_.v[dbKeySlot_] = st.value(next++);
    if (versionSlot_ >= 0) buffer_.v[versionSlot_] = st.value(next);
    seenWrites_ = connection_.writeCount(writeTable_);
    buffer_.mark = seenWrites_;
    if (connection_.writeCarriesOn(writeTable_)) {
        // A trigger or a cascade of this post may have changed any row the
        // dataset holds, this one too after the values it returned: none is
        // trusted by its version now.
        trustedSince_ = seenWrites_;
        buffer_.mark = 0;
    }
    tx.commit();
}

Dataset::AsRead Dataset::asRead(const QList<const Field*>& compare, bool uncompared) {
    AsRead r;
    auto columnName = [&](const Field& f) {
        const ColumnInfo* c = info_->column(f.name_);
        return sql::quoted(c ? c->name : f.name_);
    };
    QStringList where, same;
    QVector<WriteStatement::Bind> binds, sameBinds;
    const QStringList keys = keyFieldNames();
    if (!keys.isEmpty()) {
        for (const QString& k : keys) {
            const Field* f = FindField(k);
            const QString p = QStringLiteral("K%1").arg(where.size());
            int uses = 0;
            where.append(sql::holdsReadValue(columnName(*f), f->type_, p, false, &uses));
            binds.append(QVector<WriteStatement::Bind>(uses, {f->slot_, true}));
        }
    } else {
        where.append(kDbKey + QStringLiteral(" = :K0"));
        binds.append({dbKeySlot_, true});
    }
    for (const Field* f : compare) {
        const QString p = QStringLiteral("W%1").arg(sameBinds.size());
        int uses = 0;
        same.append(sql::holdsReadValue(columnName(*f), f->type_, p, true, &uses));
        sameBinds.append(QVector<WriteStatement::Bind>(uses, {f->slot_, true}));
    }
    if ((!same.isEmpty() || uncompared) && versionSlot_ >= 0) {
        // The row still the version that was read, when nothing of this
        // connection wrote the table since (versionTrusted) and another
        // transaction wrote that version, holds what was read in every
        // column: the statement goes without the column comparisons, the
        // bulk of a wide row's. Otherwise it compares them.
        r.compared = where + same;
        r.comparedBinds = binds + sameBinds;
        where.append(kVersion + QStringLiteral(" = :V AND ") + kVersion +
                     QStringLiteral(" <> CURRENT_TRANSACTION"));
        binds.append({versionSlot_, true});
    } else {
        where.append(same);
        binds.append(sameBinds);
    }
    r.where = where;
    r.binds = binds;
    return r;
}

const Dataset::WriteStatement& Dataset::deleteStatement(bool lock) {
    const QByteArray signature(lock ? "L" : "D");
    auto cached = writes_.find(signature);
    if (cached != writes_.end()) return *cached;
    // Every column of the row must hold what was read: another station's
    // change of any of them is reported, not deleted with the row.
    WriteStatement w;
    QList<const Field*> compare;
    const QStringList keys = keyFieldNames();
    for (const auto& f : fields_) {
        if (!f->isData() || !f->updatable_ || keys.contains(f->name_, Qt::CaseInsensitive)) continue;
        if (exactlyComparable(f->type_))
            compare.append(f.get());
        else
            w.uncompared = true;
    }
    const AsRead row = asRead(compare, w.uncompared);
    const QString table = sql::quoted(info_->name);
    auto text = [&](const QStringList& where) {
        const QString condition = where.join(QStringLiteral(" AND "));
        return lock ? QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ") + condition +
                          QStringLiteral(" WITH LOCK")
                    : QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + condition;
    };
    w.select = lock;
    w.binds = row.binds;
    w.statement = std::make_shared<Statement>(connection_, text(row.where));
    if (!row.compared.isEmpty()) {
        w.comparedBinds = row.comparedBinds;
        w.compared = std::make_shared<Statement>(connection_, text(row.compared));
    }
    return *writes_.insert(signature, std::move(w));
}

Dataset::AsReadRun Dataset::writeAsRead(const WriteStatement& w, const Row& old, Firebird::ITransaction* tx) {
    AsReadRun r;
    // Each parameter is used once, in the order of the binds.
    auto run = [&](Statement& st, const QVector<WriteStatement::Bind>& binds) -> qint64 {
        for (int i = 0; i < binds.size(); ++i) {
            const auto& b = binds[i];
            st.bindAt(i, b.old ? old.v[b.slot] : buffer_.v[b.slot]);
        }
        if (!w.select) return st.execute(tx);
        st.openCursor(tx);
        const bool found = st.fetch();
        if (st.cursorOpen()) st.closeCursor();
        return found ? 1 : 0;
    };
    auto attempt = [&] {
        r.done = w.statement.get();
        r.rows = 0;
        r.uncomparedChange = false;
        try {
            // The version check alone serves only while nothing of this
            // connection may have written the row under the version read.
            const bool byVersion = bool(w.compared);
            if (!byVersion || versionTrusted(old)) r.rows = run(*r.done, w.binds);
            if (byVersion && r.rows == 0) {
                // Changed since it was read: what cannot be compared counts
                // as changed.
                if (w.uncompared) {
                    r.uncomparedChange = true;
                    return true;
                }
                r.done = w.compared.get();
                r.rows = run(*r.done, w.comparedBinds);
            }
            return true;
        } catch (const DbError& e) {
            // Another station wrote the row while this statement waited for
            // it, or holds it yet (the engine says the same of both): the
            // next try, on the row as read, tells which.
            if (!isContention(e)) throw;
            r.met = e;
            return false;
        }
    };
    r.outcome = runInTries(connection_, heldUntil_, attempt, [&] { return heldWords(); });
    return r;
}

bool Dataset::keyCondition(const Row& row, QStringList& where, QVariantMap& params) {
    const QStringList keys = keyFieldNames();
    if (!keys.isEmpty()) {
        for (const QString& k : keys) {
            const Field* f = FindField(k);
            const ColumnInfo* c = info_->column(f->name_);
            const QString p = QStringLiteral("K%1").arg(where.size());
            where.append(sql::holdsReadValue(sql::quoted(c ? c->name : f->name_), f->type_, p, false));
            params.insert(p, row.v[f->slot_]);
        }
        return true;
    }
    if (dbKeySlot_ < 0) return false;
    where.append(kDbKey + QStringLiteral(" = :K0"));
    params.insert(QStringLiteral("K0"), row.v[dbKeySlot_]);
    return true;
}

quint64 Dataset::syncWrites() {
    const quint64 now = connection_.writeCount(writeTable_);
    if (now != seenWrites_) {
        trustedSince_ = now;
        seenWrites_ = now;
    }
    return now;
}

void Dataset::releaseStatements() {
    writes_.clear();
    storedReads_.clear();
}

void Dataset::Delete() {
    checkActive();
    if (state_ == DatasetState::Insert) {
        Cancel();
        return;
    }
    if (rows_.empty() || current_ < 0)
        throw DbError(QStringLiteral("Die Datenmenge %1 ist leer.").arg(TableName()));
    if (!CanModify() || !info_)
        throw DbError(QStringLiteral("Die Datenmenge %1 kann nicht geändert werden.").arg(TableName()));
    if (keyFieldNames().isEmpty() && dbKeySlot_ < 0)
        throw DbError(
            QStringLiteral("Die Zeilen von %1 haben keinen Schlüssel; sie können nicht gelöscht werden.")
                .arg(info_->name));
    // Without rules one statement deletes the row as read. The rules that
    // run first (a cascade deleting the row's dependants and the row among
    // them) act on the row as read too: it is locked as read, then they and
    // the row's delete run in that transaction (the caller's, when one
    // runs), and a row another station changed or deleted is reported
    // before any of them runs.
    const bool rules = bool(BeforeDelete) || bool(BeforeScroll);
    const WriteStatement& w = deleteStatement(rules);
    heldUntil_ = lockTimeOutFromNow(connection_);
    const bool own = rules && !connection_.inTransaction();
    if (own) connection_.startTransaction();
    std::optional<DbError> met;
    bool deleted = false;
    try {
        TxScope tx(connection_);
        syncWrites();
        AsReadRun run = writeAsRead(w, rows_[size_t(current_)], tx.get());
        if (run.outcome != LockTries::Through) throw heldElsewhere(WriteKind::Delete, run.met);
        met = std::move(run.met);
        deleted = run.rows > 0 && !run.uncomparedChange;
        if (deleted && rules) {
            if (BeforeDelete) BeforeDelete(*this);
            if (BeforeScroll) BeforeScroll(*this);
            // The row is this transaction's now; a cascade may have taken it.
            QVariantMap params;
            QStringList where;
            keyCondition(rows_[size_t(current_)], where, params);
            auto st =
                connection_.sharedStatement(QStringLiteral("DELETE FROM ") + sql::quoted(info_->name) +
                                            QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
            st->clearBindings();
            for (auto it = params.begin(); it != params.end(); ++it)
                st->bind(it.key(), it.value());
            st->execute(tx.get());
        }
        if (deleted) tx.commit();
        if (own) deleted ? connection_.commit() : connection_.rollback();
    } catch (const DbError& e) {
        if (own) connection_.rollback();
        if (!isContention(e)) throw toldInWords(e, rowName());
        throw;
    } catch (...) {
        if (own) connection_.rollback();
        throw;
    }
    if (!deleted) {
        // Another station changed or deleted the row since it was read: it
        // is shown as stored, or goes, and that is reported; nothing was
        // deleted. A delete that waited for the other station's write is
        // done when that station deleted the row. (A query's text takes no
        // condition of ours to read a row without key by.)
        if (!met || (keyFieldNames().isEmpty() && !isTable()))
            throw changedElsewhere(WriteKind::Delete, met ? &*met : nullptr);
        Row stored;
        bool stillThere = false;
        try {
            stillThere = readCurrentAfterPending(stored, heldUntil_);
        } catch (const DbError& again) {
            if (!isContention(again)) throw;
            throw heldElsewhere(WriteKind::Delete, met);
        }
        if (stillThere) throw changedElsewhere(WriteKind::Delete, &*met);
    }
    const int pos = current_;
    setState(DatasetState::Browse);
    buffer_ = Row();
    modified_ = false;
    notify([&](DatasetObserver* o) { o->rowsAboutToBeRemoved(pos, pos); });
    indexRowRemoved(pos);
    rows_.erase(rows_.begin() + pos);
    notify([&](DatasetObserver* o) { o->rowsRemoved(); });
    current_ = rows_.empty() ? -1 : qMin(pos, int(rows_.size()) - 1);
    bof_ = eof_ = rows_.empty();
    connection_.noteDatasetWrite(this);
    if (AfterDelete) AfterDelete(*this);
    afterMove();
}

// ---------------------------------------------------------------- master/detail

void Dataset::masterChanged() {
    if (!Active()) return;
    const QVariantList values = masterValues();
    if (masterValuesKnown_ && values == lastMasterValues_) return;
    CheckBrowseMode();
    requery(false);
}

void Dataset::notifyDetails() {
    for (Dataset* d : QList<Dataset*>(details_))
        d->masterChanged();
}

// ---------------------------------------------------------------- observers

template <class F> void Dataset::notify(F f) {
    if (disabled_ > 0 || observers_.isEmpty()) return;
    for (DatasetObserver* o : QList<DatasetObserver*>(observers_))
        f(o);
}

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

void Dataset::addObserver(DatasetObserver* o) {
    if (!observers_.contains(o)) observers_.append(o);
}

void Dataset::removeObserver(DatasetObserver* o) {
    observers_.removeAll(o);
}

void Dataset::DisableControls() {
    if (disabled_ == 0)
        for (DatasetObserver* o : QList<DatasetObserver*>(observers_))
            o->datasetAboutToReset();
    ++disabled_;
}

void Dataset::EnableControls() {
    if (disabled_ == 0) return;
    if (--disabled_ == 0)
        for (DatasetObserver* o : QList<DatasetObserver*>(observers_))
            o->datasetReset();
}

} // namespace data
