#pragma once
// Key allocation: a new key is the largest key within its scope
// plus one, 1 for an empty scope; gaps are never refilled; no generators.
// The scope's condition is built from column names checked against the
// schema and values bound as parameters, never from text.
//
// Collisions between workstations: a
// dataset with a KeyRule allocates the key at every insert-post and, when the
// post fails on a violation of the key's constraint because another
// workstation took that key in the meantime, or the read of the largest key
// or the insert meets another workstation's pending row (a lock conflict),
// allocates again and retries after a random pause, for a bounded time
// (KeyRule::retryMilliseconds), so that no post is lost and none fails
// silently.
// The proposals a user sees (SCHUETZEN_NR, SCHUETZEN_NUMMER: their collision
// has its own message) and natural keys (KONFIG, the translation tables) are
// never retried: setKeyRule refuses them.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

namespace data {

class Connection;

class KeyScope {
public:
    // The whole table ("global").
    KeyScope() = default;
    static KeyScope global() { return {}; }
    // No row matches ("1 = 2": no parent is current): gives 1.
    static KeyScope noneMatch();
    // Adds "column = value" (a null value matches no row).
    KeyScope& where(const QString& column, const QVariant& value);
    // Shorthand: KeyScope::of({{"BEWERB_ID", 5}, {"TEILNEHMER_ID", 3}}).
    static KeyScope of(const QList<QPair<QString, QVariant>>& conditions);

    bool matchesNothing() const { return none_; }
    const QList<QPair<QString, QVariant>>& conditions() const { return conditions_; }

private:
    bool none_ = false;
    QList<QPair<QString, QVariant>> conditions_;
};

// TDM1.GetUniqueID: max(keyField) + 1 within the scope, 1 when the scope is
// empty. Table and column names must be in the schema (DbError otherwise).
// Runs in the connection's transaction when one is running.
//
// waitForPending (the retry after a collision, outside an explicit
// transaction): the maximum is read in a transaction that waits for rows
// other workstations are inserting right now, so that the new key lies
// beyond them.
//
// refused (0: none): a key whose insert met another workstation's row, taken
// or still held by its uncommitted insert. Neither read sees a row that stays
// held, so the key returned lies beyond the refused one, and the waiting read
// gives way to the plain one once the rows it waits for outlast the lock
// time-out.
int uniqueId(Connection& connection, const QString& table, const QString& keyField,
             const KeyScope& scope = {}, bool waitForPending = false, int refused = 0);

// How a dataset allocates its key at an insert-post (see Dataset::setKeyRule).
struct KeyRule {
    QString keyField;
    // The scope at the moment of allocation (read the current competition,
    // parent rows or the row's own fields here); empty = global.
    std::function<KeyScope()> scope;
    // How long one post keeps retrying after collisions; the attempt that
    // starts before this time is up is the last.
    int retryMilliseconds = 30000;
    // Allocate only when the key field is empty (a row that brings its key keeps it).
    bool onlyWhenEmpty = false;
};

// True for the keys that must never be retried (see above).
bool isNeverRetriedKey(const QString& table, const QString& keyField);

} // namespace data
