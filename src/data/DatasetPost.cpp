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
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace data {

using namespace detail;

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

// ---------------------------------------------------------------- posting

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

// ---------------------------------------------------------------- deleting

void Dataset::Delete() {
    Delete(std::function<bool()>());
}

bool Dataset::Delete(const std::function<bool()>& confirm) {
    checkActive();
    if (state_ != DatasetState::Insert && current_ >= 0 && OnDeleteAsked) OnDeleteAsked(*this);
    if (confirm && !confirm()) return false;
    deleteCurrent();
    return true;
}

void Dataset::deleteCurrent() {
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

} // namespace data
