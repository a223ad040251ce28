#pragma once
// Another workstation on the test's database, for tests of what one of our
// writes meets: a connection of its own that takes rows in a transaction
// (the statements run at once, on the test's thread) and then, on a thread
// of its own, commits after a delay or holds them until it is let go or
// destroyed (which rolls back).
//
//   OtherStation other(db.connect());
//   other.meanwhile(Meanwhile::DeletesAndCommits, "update ...", "delete ...", params);
//   ... our write, which waits for the rows ...
//   other.finish();
//
// The three things another station does while ours waits:
//   ChangesAndCommits  runs the change and commits after the delay
//   HoldsPastTimeOut   runs the change and holds it (the test shortens its
//                      own connection's lock time-out, lockTimeoutFor)
//   DeletesAndCommits  runs the delete and commits after the delay
#include "data/Connection.h"
#include "data/LockWait.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace testsupport {

enum class Meanwhile { ChangesAndCommits, HoldsPastTimeOut, DeletesAndCommits };

// For messages of a test table ("ändert und speichert", ...).
const char* describe(Meanwhile what);
// The three of them, for a loop over a table.
inline constexpr Meanwhile kEveryMeanwhile[] = {Meanwhile::ChangesAndCommits, Meanwhile::HoldsPastTimeOut,
                                                Meanwhile::DeletesAndCommits};

// How another station lets go of the rows ours waits for: after the wait
// box has shown (a second) and well before the tests' lock time-out
// (kShortLockTimeoutSeconds), committing or rolling back; or not at all.
enum class LetsGo { Commits, RollsBack, HoldsPastTimeOut };
const char* describe(LetsGo how);
inline constexpr LetsGo kEveryLetGo[] = {LetsGo::Commits, LetsGo::RollsBack, LetsGo::HoldsPastTimeOut};
inline constexpr int kAfterTheBoxMs = 1400;

class OtherStation {
public:
    explicit OtherStation(std::unique_ptr<data::Connection> connection);
    // Rolls back what it still holds.
    ~OtherStation();
    OtherStation(const OtherStation&) = delete;
    OtherStation& operator=(const OtherStation&) = delete;

    data::Connection& connection() { return *connection_; }

    // Starts a transaction, runs the statements (";"-free texts, one after
    // the other, with the same parameters) and commits them after delayMs
    // on its own thread.
    void takeAndCommit(const QStringList& statements, const QVariantMap& params = {}, int delayMs = 300);
    // The same without a commit: the rows stay held until finish().
    void takeAndHold(const QStringList& statements, const QVariantMap& params = {});
    // Commits what it holds after delayMs, on its own thread.
    void commitAfter(int delayMs = 300);
    // Holds them and rolls back after delayMs on its own thread: the rows
    // are let go as they were.
    void takeAndRollBack(const QStringList& statements, int delayMs, const QVariantMap& params = {});
    // Rolls back what it holds at that moment, on its own thread (for a
    // sweep of moments around the ends of our tries).
    void rollBackAt(std::chrono::steady_clock::time_point when);
    // One of the three: change (ChangesAndCommits, HoldsPastTimeOut) or
    // delete (DeletesAndCommits) the rows.
    void meanwhile(Meanwhile what, const QStringList& change, const QStringList& remove,
                   const QVariantMap& params = {});
    // Runs the statements and lets go of their rows as how says.
    void letsGo(LetsGo how, const QStringList& statements, const QVariantMap& params = {});
    // Waits for a pending commit; rolls back rows still held.
    void finish();

private:
    void take(const QStringList& statements, const QVariantMap& params);
    void endLater(int delayMs, bool commit);
    void endAt(std::chrono::steady_clock::time_point when, bool commit);

    std::unique_ptr<data::Connection> connection_;
    std::thread committer_;
};

// Told what this station waits for, as the program's box is; answers from a
// script (goOn, by the number of the call; none: goes on waiting).
// Installed for its lifetime.
class ScriptedWait : public data::LockWaitObserver {
public:
    ScriptedWait();
    ~ScriptedWait() override;
    ScriptedWait(const ScriptedWait&) = delete;
    ScriptedWait& operator=(const ScriptedWait&) = delete;
    bool waiting(const QString& text, int seconds) override;
    void ended() override { ++ends; }

    std::function<bool(int calls)> goOn;
    QStringList texts;
    QList<int> seconds;
    qint64 firstAfterMs = -1; // since it was installed
    int ends = 0;

private:
    data::LockWaitObserver* previous_;
    QElapsedTimer since_;
};

// The lock time-out a test gives its own connection so that a held row
// fails quickly, and yet well after the other station's delayed commit. The
// engine counts the lock time-out in whole seconds and may end a wait up to
// a second early: with one second a wait may end before a commit 300 ms
// later, which then looks like a row still held.
inline constexpr int kShortLockTimeoutSeconds = 2;

} // namespace testsupport
