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

namespace data {

using namespace detail;

// ---------------------------------------------------------------- naming the row

QString Dataset::describeRow() {
    return rowName();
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
    if (formWords().rowCaption) return formWords().rowCaption(*this);
    return {};
}

QString Dataset::heldWords() {
    const QString named = rowName();
    return named.isEmpty() ? sameDataWords() : rowHeldWords(named);
}

QString Dataset::describeField(const Field& field) {
    if (formWords().fieldCaption) {
        const QString caption = formWords().fieldCaption(*this, field);
        if (!caption.isEmpty()) return caption;
    }
    return field.DisplayLabel();
}

// ---------------------------------------------------------------- another station's write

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

// ---------------------------------------------------------------- waiting for its rows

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

} // namespace data
