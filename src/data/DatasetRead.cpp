/*
 * Builds the SELECT of a table or query dataset, reads its whole result into rows_, and then
 * moves, searches and re-reads rows in that memory. Open and requery go through readRows, which
 * takes text and parameters from selectSql; navigation afterwards changes only current_, bof_ and
 * eof_, and a real move ends in afterMove, which informs observers, the scroll handler and the
 * details. Searches meet in findRow, whose hash indexes hold row numbers, so whatever changes
 * rows_ must also maintain or drop rowIndexes_. LocateStored goes back to the database for one row
 * and merges the answer into rows_.
 */
#include "data/Dataset.h"
#include "data/DatasetShared.h"

#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Error.h"
#include "data/FbApi.h"
#include "data/LockWait.h"
#include "data/Schema.h"
#include "data/SqlText.h"
#include "data/Statement.h"

#include <QDeadlineTimer>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace data {

using namespace detail;

// ---------------------------------------------------------------- reading

QVariantList Dataset::masterValues() const {
    // Gives one value per link in the order of links_, because the parameter ZELVO_MASTER_i takes
    // value i. A closed master, an unknown field, no active row or a field that is not a data
    // field leaves a null in that place instead of shortening the list.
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

// Returns the text and adds the values it needs to params. Nothing is removed from params, so a
// caller that builds the text twice has to clear it in between. The condition in extra is used for
// a table only.
QString Dataset::selectSql(QVariantMap& params, const QSet<QString>& widen, const QString& extra) const {
    // The widened filter goes into the text, while checkCondition further down still examines
    // filter_ as it was set.
    const QString filter = widen.isEmpty() ? filter_ : sql::widenTextParameters(filter_, widen);
    QStringList where;
    const QStringList names = FieldNames();
    if (kind_ == DatasetKind::Table) {
        QStringList cols;
        for (const auto& f : fields_)
            if (f->isData()) cols.append(sql::quoted(f->name_));
        // These two follow the data fields, and readRows and readStoredWhere put column i of a
        // table into slot i. A change to the column order here must be matched by the slot
        // numbers.
        if (dbKeySlot_ >= 0) cols.append(kDbKey);
        if (versionSlot_ >= 0) cols.append(kVersion);
        QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                      sql::quoted(table_);
        const QStringList columns = info_->columnNames();
        if (filtered_ && !filter_.isEmpty()) {
            QSet<QString> given;
            for (auto it = filterParams_.begin(); it != filterParams_.end(); ++it)
                given.insert(it.key());
            // Only the parameters the condition really uses come back. Values in filterParams_
            // that the filter does not mention are therefore not passed on to be bound.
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
        // storedRead passes its row condition here. It is joined to the filter and the links with
        // AND, so a row that exists in the table but lies outside them is not found.
        if (!extra.isEmpty()) where.append(extra);
        if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        QString order;
        // The first source that is set decides the order: indexFields_, then indexName_, then the
        // primary key. With none of them the statement has no ORDER BY and the server chooses the
        // order.
        if (!indexFields_.isEmpty()) {
            order = sql::orderBy(indexFields_, table_, columns);
        } else if (!indexName_.isEmpty()) {
            const IndexInfo* ix = info_->index(indexName_);
            if (!ix)
                throw DbError(QStringLiteral("Unbekannter Index %1 der Tabelle %2").arg(indexName_, table_));
            QStringList parts;
            // The direction belongs to the index as a whole but has to be repeated per column in
            // SQL: a descending index on A and B gives A DESC, B DESC.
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
    // Without a filter and links the query runs exactly as written, with no derived table around
    // it.
    if (!(filtered_ && !filter_.isEmpty()) && links_.isEmpty()) return sql_;
    // Wrapping the query lets the conditions name its result columns, whatever joins or grouping
    // it contains.
    QString sql = QStringLiteral("SELECT * FROM (") + sql_ + QStringLiteral(") ZELVO_Q");
    if (filtered_ && !filter_.isEmpty()) {
        QSet<QString> given;
        for (auto it = filterParams_.begin(); it != filterParams_.end(); ++it)
            given.insert(it.key());
        const QStringList used = sql::checkCondition(filter_, QStringLiteral("Abfrage"), names, given);
        where.append(QLatin1Char('(') + filter + QLatin1Char(')'));
        // insert replaces an existing entry, so a filter value wins over a query parameter of the
        // same name. storedRead keeps the same precedence when it binds.
        for (const QString& p : used)
            params.insert(p, filterParams_.value(p));
    }
    const QVariantList mv = masterValues();
    for (int i = 0; i < links_.size(); ++i) {
        const QString p = QStringLiteral("ZELVO_MASTER_%1").arg(i);
        if (!names.contains(links_[i].first.toUpper()) && !names.contains(links_[i].first))
            throw DbError(QStringLiteral("Unbekanntes Detailfeld %1 der Abfrage").arg(links_[i].first));
        // A link column without an entry in fieldByName_ is compared as FieldType::Unknown.
        const auto field = fieldByName_.constFind(links_[i].first.toUpper());
        const FieldType type =
            field == fieldByName_.constEnd() ? FieldType::Unknown : fields_[size_t(*field)]->type_;
        where.append(sql::holdsReadValue(sql::quoted(links_[i].first.toUpper()), type, p, false));
        params.insert(p, mv.value(i));
    }
    // The list cannot be empty here: the early return above has taken the case with neither filter
    // nor links.
    return sql + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

// Replaces rows_ with a fresh read of the whole result. It touches neither state_ nor current_,
// and after a failure the old rows may already be gone, so Open and requery clear up and set the
// position themselves.
void Dataset::readRows() {
    QVariantMap params;
    QString text = selectSql(params);
    auto useText = [&] {
        // The prepared statement is kept while its text stays the same, so a refresh or a new
        // master value only binds again.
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
            // Only text values that the statement really binds can need widening.
            if (it.value().typeId() != QMetaType::QString || !params.contains(it.key())) continue;
            const int capacity = select_->parameterTextCapacity(it.key(), tx.get());
            // The length is counted in code points because QString::size counts UTF-16 units,
            // where a character outside the basic plane takes two. With a capacity of 5, a value
            // of 6 code points is widened and one of 5 is not; a negative capacity leaves the
            // parameter as it is.
            if (capacity >= 0 && codePoints(it.value().toString()) > capacity) widen.insert(it.key());
        }
        if (!widen.isEmpty()) {
            // selectSql only adds entries, so the first set is cleared. The widened text usually
            // means another statement, which is why binding starts only after this block.
            params.clear();
            text = selectSql(params, widen);
            useText();
        }
    }
    // The statement may be left from an earlier read and still hold the values of that read.
    select_->clearBindings();
    for (auto it = params.begin(); it != params.end(); ++it) {
        // A value the caller set in params_ for a parameter the query lacks is an error. A filter
        // or master value without a matching parameter is merely skipped.
        if (kind_ == DatasetKind::Query && !select_->hasParameter(it.key())) {
            if (params_.contains(it.key()))
                throw DbError(QStringLiteral("Die Abfrage hat keinen Parameter %1.").arg(it.key()), 0, {},
                              sql_);
            continue;
        }
        select_->bind(it.key(), it.value());
    }
    // Records the master values that belong to this read. Close marks them as unknown again.
    lastMasterValues_ = masterValues();
    masterValuesKnown_ = true;
    const int width = rowWidth();
    std::vector<Row> rows;
    // Taken before the cursor opens; the rows of one read share this mark.
    const quint64 mark = syncWrites();
    select_->openCursor(tx.get());
    const int columns = select_->columnCount(tx.get());
    // A query's columns arrive in field order; its RDB$DB_KEY column goes to the last slot.
    QVector<int> slotOf(columns, -1);
    if (kind_ == DatasetKind::Table) {
        for (int i = 0; i < columns && i < width; ++i)
            slotOf[i] = i;
    } else {
        // The key column does not advance the counter. The columns A, RDB$DB_KEY, B get the slots
        // 0, dbKeySlot_ and 1, so B still meets the second field.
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
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    rows_.clear();
    rows.reserve(spare.size());
    size_t reused = 0;
    while (select_->fetch()) {
        Row r;
        // Old rows are used up in order merely as storage; old row 3 has nothing to do with the
        // new row 3. Once they run out, rows start empty.
        if (reused < spare.size()) r = std::move(spare[reused++]);
        r.calcValid = false;
        r.v.resize(width);
        // A reused row still holds the values of its former record, and no column would overwrite
        // them in these slots.
        for (int slot : unfilled)
            r.v[slot] = QVariant();
        for (int i = 0; i < columns; ++i)
            if (slotOf[i] >= 0) select_->valueInto(i, r.v[slotOf[i]]);
        // Calculated values start as null, and calcValid = false makes matches compute them when a
        // search first needs them.
        r.calc.fill(QVariant(), calcCount_);
        r.mark = mark;
        rows.push_back(std::move(r));
    }
    tx.commit();
    // The indexes hold row numbers of the old rows and would point at wrong records. findRow
    // builds them again on demand.
    dropRowIndexes();
    rows_ = std::move(rows);
}

void Dataset::checkActive() const {
    if (state_ == DatasetState::Inactive)
        throw DbError(QStringLiteral("Die Datenmenge %1 ist geschlossen.")
                          .arg(kind_ == DatasetKind::Table ? table_ : QStringLiteral("(Abfrage)")));
}

// Does nothing when already open. The fields are prepared before the read because readRows depends
// on their slots, and the state changes only after the read, so a failed one leaves the dataset
// inactive.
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
        // Ends the reset begun above, since observers would otherwise stay in the middle of one
        // when the error goes on to the caller.
        emitReset(false);
        throw;
    }
    setState(DatasetState::Browse);
    // The first row is current with bof_ set. An empty result has current_ = -1 and both bof_ and
    // eof_ true.
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
    emitReset(false);
    if (AfterOpen) AfterOpen(*this);
    afterMove();
}

// Details are told directly and not through afterMove, so closing raises no scroll event. The
// state is already inactive by then, and masterValues of a detail yields nulls.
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

// Reads the rows again and sets the position anew, either at the record that was current or at the
// first row.
void Dataset::requery(bool keepPosition) {
    QVariantList key;
    const int oldRow = current_;
    // The key must be taken now: readRows moves rows_ away.
    if (keepPosition && current_ >= 0 && current_ < int(rows_.size())) key = keyOf(rows_[size_t(current_)]);
    emitReset(true);
    try {
        readRows();
    } catch (...) {
        rows_.clear();
        dropRowIndexes();
        // Unlike a failed Open, this leaves state_ alone: the dataset stays open but has no rows.
        current_ = -1;
        bof_ = eof_ = true;
        emitReset(false);
        throw;
    }
    int row = -1;
    if (!rows_.empty()) {
        if (keepPosition) {
            row = key.isEmpty() ? -1 : findKey(key);
            // When the record is gone or has no key, the old row number is used, limited to the
            // rows there are. With old row 7 and 5 rows left, row 4 becomes current; an old
            // position of -1 gives row 0.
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
    // Rows in memory may show changes the rollback has undone. In states other than Browse they
    // are left as they are.
    if (state_ == DatasetState::Browse) requery(true);
}

// ---------------------------------------------------------------- moving

void Dataset::afterMove() {
    // Makes the calculated fields of the row just reached be computed again instead of using
    // values from an earlier visit.
    if (current_ >= 0 && current_ < int(rows_.size())) rows_[size_t(current_)].calcValid = false;
    notify([&](DatasetObserver* o) { o->currentRowChanged(current_); });
    if (AfterScroll) AfterScroll(*this);
    notifyDetails();
}

// Does not check row, so callers pass a number within rows_. It clears both end flags, which is
// why First and Last set the position themselves rather than calling it.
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
    // For an empty dataset this gives -1, the value that stands for no current row.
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
        // Reaching the last row does not set eof_; only the step beyond it does, without moving or
        // raising events. With 3 rows, starting on the first, the third Next sets it, so a loop
        // until eof_ visits the last row too.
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
    // Record numbers count from 1 and are limited to the existing rows: with 5 rows, 0 leads to
    // row 0 and 9 to row 4.
    moveTo(qBound(0, recNo - 1, int(rows_.size()) - 1));
}

// Remembers the parsed list under its exact text. The reference points into fieldLists_, which a
// later call may clear or rehash, so callers here copy the list before asking for another.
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

// Brings the search values into one list that runs parallel to fields. A single field takes a bare
// value or a list of one; several fields need exactly as many values, otherwise it throws.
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
            // Computing fills the calculated values into the row itself, hence the cast. The rows
            // come from rows_, which is not const.
            Row& r = const_cast<Row&>(row);
            if (!r.calcValid) computeRow(r);
            have = r.calc.value(f.slot_);
        }
        const QVariant& w = want[i];
        // Null is equal to null here, unlike in SQL, and to nothing else.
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
            // The options affect text only. With PartialKey the stored text must begin with the
            // search text: "Mül" finds "Müller", but not the reverse.
            if (options.testFlag(PartialKey) ? !h.startsWith(s, cs) : h.compare(s, cs) != 0) return false;
        } else if (f.type_ == FieldType::Float || f.type_ == FieldType::Numeric) {
            if (have.toDouble() != w.toDouble()) return false;
        } else if (!(have == w)) {
            return false;
        }
    }
    return true;
}

// Searches only the rows in memory. When nothing matches, the position and the end flags stay as
// they were.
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

// ---------------------------------------------------------------- stored rows

bool Dataset::LocateStored(const QString& fields, const QVariant& values) {
    checkActive();
    CheckBrowseMode();
    const QList<int> idx = fieldIndexes(fields);
    const QVariantList want = searchValues(idx, values);
    if (kind_ != DatasetKind::Table) {
        // A query has no single-row read, so its whole result is read again. That happens, with
        // its events, even if the search then finds nothing.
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
            // Has to be noted before dropRow, which changes current_. Losing another row leaves
            // the same record current, so afterMove is needed only in this case.
            const bool wasCurrent = have == current_;
            dropRow(have);
            if (wasCurrent) afterMove();
        }
        return false;
    }
    // A row already in memory is replaced in place; a new one is appended at the end, whatever the
    // sort order, until the next full read.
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
        // In SQL a comparison with null is not true even for null, so the condition needs IS NULL
        // and takes no parameter. For the values 5, null, 7 only ZELVO_ROW_0 and ZELVO_ROW_2
        // exist.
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

// Reads the first row that meets where. The result in out counts only when true is returned. With
// afterPending the read may be tried repeatedly and throws when the wait runs out.
bool Dataset::readStoredWhere(const QString& where, const QVariantMap& rowParams, Row& out, bool afterPending,
                              const QDeadlineTimer& until) {
    Statement* st = &storedRead(where, rowParams);
    const int width = rowWidth();
    bool found = false;
    auto read = [&](Firebird::ITransaction* tx) {
        // A further try runs this again, and a row found by a failed try must not count.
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
        // Ends the transaction without letting an error out. A successful commit or rollback gives
        // up the interface itself; after a failed one it still has to be released.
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
            // The cursor belongs to the transaction and is closed before that ends.
            if (st->cursorOpen()) st->closeCursor();
            end(false);
            // Contention counts as a failed try and returns false to runInTries; other errors go
            // straight to the caller.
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

// Returns a statement with its values bound, ready to open. Statements are found again by
// condition and select shape, since both determine the text.
Statement& Dataset::storedRead(const QString& where, const QVariantMap& rowParams) {
    auto r = std::find_if(storedReads_.begin(), storedReads_.end(),
                          [&](const StoredRead& k) { return k.shape == selectShape_ && k.where == where; });
    if (r == storedReads_.end()) {
        // A few conditions serve a dataset (a locate's fields, the key):
        // those of an earlier shape serve no more, then the oldest makes room.
        std::erase_if(storedReads_, [&](const StoredRead& k) { return k.shape != selectShape_; });
        constexpr size_t kKept = 8;
        // New entries go to the back, so the front one was made first.
        if (storedReads_.size() >= kKept) storedReads_.erase(storedReads_.begin());
        StoredRead made;
        QVariantMap params;
        const QString sql = selectSql(params, {}, where);
        made.where = where;
        made.shape = selectShape_;
        // Only the parameter names are kept, sorted by where their values come from. Values may
        // change between calls while the text stays the same, so they are looked up at each
        // binding below.
        for (int i = 0; i < links_.size(); ++i)
            made.masterParams.append(QStringLiteral("ZELVO_MASTER_%1").arg(i));
        for (auto it = params.begin(); it != params.end(); ++it)
            if (!made.masterParams.contains(it.key())) made.valueParams.append(it.key());
        made.statement = connection_.sharedStatement(sql);
        storedReads_.push_back(std::move(made));
        // push_back may move the elements, which makes the earlier iterator useless.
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
    // A version equal to CURRENT_TRANSACTION was written by the transaction that asks. No such row
    // gives null, and then the caller may wait for others.
    const QVariant own = connection_.selectValue(QStringLiteral("SELECT 1 FROM ") + sql::quoted(info_->name) +
                                                     QStringLiteral(" WHERE ") + where + QStringLiteral(" AND ") +
                                                     kVersion + QStringLiteral(" = CURRENT_TRANSACTION"),
                                                 params);
    return !own.isNull();
}

// Replaces the row at that number, or appends it if at is negative, and returns where it now
// stands.
int Dataset::takeStoredRow(int at, Row&& row) {
    if (at >= 0) {
        // Copied before the replacement, because the indexes find the old entry only by the old
        // values.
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
    // Must come before the erase: it reads the row's values to find its keys.
    indexRowRemoved(pos);
    rows_.erase(rows_.begin() + pos);
    notify([&](DatasetObserver* o) { o->rowsRemoved(); });
    // With 5 rows and row 4 current, dropping row 2 or row 4 makes it 3. Dropping row 2 while it
    // is current keeps the number 2, which is now the following record.
    if (current_ > pos || current_ >= int(rows_.size())) --current_;
    if (rows_.empty()) current_ = -1;
    bof_ = eof_ = rows_.empty();
}

// ---------------------------------------------------------------- lookups and indexes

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
    // The length keeps neighbouring parts apart: without it, "ab" and "c" would give the same
    // bytes as "a" and "bc".
    const qsizetype n = text.size();
    key.append('s');
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    key.append(reinterpret_cast<const char*>(text.constData()), n * qsizetype(sizeof(QChar)));
}
} // namespace

// Reads by slot from the data values, so it suits data fields only; findRow builds no index over
// others.
QByteArray Dataset::indexKey(const QVector<QVariant>& values, const QList<int>& fields) const {
    QByteArray key;
    for (int i : fields) {
        const Field& f = *fields_[size_t(i)];
        appendKeyPart(key, values.value(f.slot_), f.type_);
    }
    return key;
}

// Returns the lowest matching row number or -1. Only an exact search over data fields uses an
// index: a hash cannot serve prefixes or ignored case, and calculated values change without the
// indexes being told.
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
    // Built at the first search over these fields and then kept current by the indexRow methods.
    // The field order counts, so A, B and B, A have separate indexes.
    if (it == rowIndexes_.end()) {
        QHash<QByteArray, QVector<int>> index;
        index.reserve(qsizetype(rows_.size()));
        // Going upwards leaves each list ascending, so the first hit is the same row a plain scan
        // would find.
        for (int r = 0; r < int(rows_.size()); ++r)
            index[indexKey(rows_[size_t(r)].v, fields)].append(r);
        it = rowIndexes_.insert(fields, std::move(index));
    }
    QByteArray key;
    for (int i = 0; i < fields.size(); ++i)
        appendKeyPart(key, want[i], fields_[size_t(fields[i])]->type_);
    const auto bucket = it->constFind(key);
    if (bucket == it->constEnd()) return -1;
    // The key only narrows the choice and matches decides. Whole numbers such as 2^53 and 2^53 + 1
    // become the same double, for instance.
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
        // Inserting at the lower bound keeps the list ascending: row 4 put into 1, 6 gives 1, 4,
        // 6.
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
        // Shifting comes before the new entry is added, or that entry would be moved as well. For
        // a row inserted at 2, the old 2 and 3 become 3 and 4, and then 2 is added. A row at the
        // end moves no others.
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
        // The rows behind move up by one: after row 2 goes, 3 becomes 2 and 4 becomes 3. Its own
        // entry has been taken out above, under the number it still had.
        if (!last) shiftRows(*it, row + 1, -1);
    }
}

// Keeps the key beside the row number, since the number may stand for another record after a new
// read.
Dataset::Bookmark Dataset::GetBookmark() const {
    Bookmark b;
    b.row = current_;
    if (current_ >= 0 && current_ < int(rows_.size())) b.key = keyOf(rows_[size_t(current_)]);
    return b;
}

bool Dataset::GotoBookmark(const Bookmark& bookmark) {
    checkActive();
    CheckBrowseMode();
    // With a key only the key counts: if that record is gone, the result is false and the stored
    // number is not tried. The number serves bookmarks without a key.
    int row = bookmark.key.isEmpty() ? bookmark.row : findKey(bookmark.key);
    if (row < 0 || row >= int(rows_.size())) return false;
    moveTo(row);
    return true;
}

} // namespace data
