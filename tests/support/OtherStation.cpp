/*
 * Ends a second connection's transaction at a chosen moment, so that a test's own write can meet
 * rows held elsewhere, and records what that write's wait reports. The statements run on the
 * calling thread before the call returns, so the rows are held by the time the test goes on. One
 * background thread at most then commits or rolls back on the same connection; until it is joined
 * the connection belongs to it, and finish() does that join.
 */
#include "OtherStation.h"

#include <QThread>

#include <gtest/gtest.h>

namespace testsupport {

const char* describe(Meanwhile what) {
    switch (what) {
    case Meanwhile::ChangesAndCommits: return "another station changes the rows and commits";
    case Meanwhile::HoldsPastTimeOut: return "another station holds the rows past the lock time-out";
    case Meanwhile::DeletesAndCommits: return "another station deletes the rows and commits";
    }
    return "";
}

const char* describe(LetsGo how) {
    switch (how) {
    case LetsGo::Commits:
        return "another station commits during the wait";
    case LetsGo::RollsBack:
        return "another station rolls back during the wait";
    case LetsGo::HoldsPastTimeOut:
        return "another station holds past the lock time-out";
    }
    return "";
}

OtherStation::OtherStation(std::unique_ptr<data::Connection> connection) : connection_(std::move(connection)) {}

OtherStation::~OtherStation() {
    finish();
}

void OtherStation::take(const QStringList& statements, const QVariantMap& params) {
    // Joins a pending thread and rolls back leftovers first, so that the connection is not used by
    // two threads and the new transaction holds these statements' rows alone.
    finish();
    connection_->startTransaction();
    for (const QString& sql : statements) {
        QVariantMap used;
        // All statements share one parameter map; each is given just the entries whose ":name"
        // occurs in its text, in either case.
        for (auto it = params.begin(); it != params.end(); ++it)
            if (sql.contains(QLatin1Char(':') + it.key(), Qt::CaseInsensitive)) used.insert(it.key(), it.value());
        connection_->execute(sql, used);
    }
}

void OtherStation::commitAfter(int delayMs) { endLater(delayMs, true); }

void OtherStation::endLater(int delayMs, bool commit) {
    // The delay counts from here, after take() has run the statements: 300 means 300 ms of
    // holding, however long they took.
    endAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), commit);
}

void OtherStation::rollBackAt(std::chrono::steady_clock::time_point when) { endAt(when, false); }

void OtherStation::endAt(std::chrono::steady_clock::time_point when, bool commit) {
    // Assigning to a std::thread that is still joinable would terminate the process.
    if (committer_.joinable()) committer_.join();
    committer_ = std::thread([this, when, commit] {
        std::this_thread::sleep_until(when);
        // An exception leaving the thread's function would end the whole test program, so it
        // becomes a test failure instead.
        try {
            commit ? connection_->commit() : connection_->rollback();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the other station could not end its transaction: " << e.what();
        }
    });
}

void OtherStation::takeAndCommit(const QStringList& statements, const QVariantMap& params, int delayMs) {
    take(statements, params);
    endLater(delayMs, true);
}

void OtherStation::takeAndRollBack(const QStringList& statements, int delayMs, const QVariantMap& params) {
    take(statements, params);
    endLater(delayMs, false);
}

void OtherStation::takeAndHold(const QStringList& statements, const QVariantMap& params) {
    take(statements, params);
}

void OtherStation::meanwhile(Meanwhile what, const QStringList& change, const QStringList& remove,
                             const QVariantMap& params) {
    switch (what) {
    case Meanwhile::ChangesAndCommits: takeAndCommit(change, params); break;
    case Meanwhile::HoldsPastTimeOut: takeAndHold(change, params); break;
    case Meanwhile::DeletesAndCommits: takeAndCommit(remove, params); break;
    }
}

void OtherStation::letsGo(LetsGo how, const QStringList& statements, const QVariantMap& params) {
    take(statements, params);
    // With HoldsPastTimeOut no thread is started, and the transaction stays open until finish(),
    // the next take or the destructor.
    if (how != LetsGo::HoldsPastTimeOut) endLater(kAfterTheBoxMs, how == LetsGo::Commits);
}

void OtherStation::finish() {
    if (committer_.joinable()) committer_.join();
    connection_->rollback();
}

ScriptedWait::ScriptedWait() : previous_(data::setLockWaitObserver(this)) {
    since_.start();
}

ScriptedWait::~ScriptedWait() {
    data::setLockWaitObserver(previous_);
}

bool ScriptedWait::waiting(const QString& text, int s) {
    if (texts.isEmpty()) firstAfterMs = since_.elapsed();
    texts.append(text);
    seconds.append(s);
    // The text is appended before the call, so goOn gets 1 for the first report, 2 for the second.
    return goOn ? goOn(int(texts.size())) : true;
}

} // namespace testsupport
