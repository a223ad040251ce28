/*
 * Tells why a write failed against another station's work and puts it in words for the user. The
 * engine codes of a DbError decide first; only an update conflict that names the other transaction
 * needs a look into the monitoring tables, to see whether that one still runs. contentionOf gives
 * the verdict, contentionMessage the sentence for the kind of write, and contentionError joins the
 * two into a new error. An error that is already reworded passes through unchanged.
 */
#include "data/Contention.h"

#include "data/Connection.h"
#include "data/FbApi.h"
#include "data/Statement.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

using namespace Firebird;

namespace data {
namespace {
// Engine codes (iberror.h).
constexpr long kDeadlock = 335544336L;
constexpr long kLockConflict = 335544345L;
constexpr long kRandom = 335544382L; // "@1": the engine's text as the argument
constexpr long kUpdateConflict = 335544451L;
constexpr long kLockTimeout = 335544510L;
constexpr long kConcurrentTransaction = 335544878L;
const QLatin1String kErased("cannot update erased record");
// The pause between two looks of contentionOf.
constexpr int kLookPauseMs = 20;

// The transaction the engine named as the one holding the row; 0: none named.
qint64 concurrentTransaction(const DbError& e) {
    // An argument that is no number also gives 0 and is treated as no transaction named.
    for (const auto& c : e.codes())
        if (c.gds == kConcurrentTransaction && !c.args.isEmpty()) return c.args.first().toLongLong();
    return 0;
}

// Whether that transaction still runs, asked in a transaction of its own:
// the monitoring tables show a transaction's first look at them until it ends.
bool stillRuns(Connection& connection, qint64 transaction) {
    // A statement of its own, not one from the connection's cache. It runs in a separate
    // transaction that ends with each call, so every look sees the current state.
    Statement st(connection, QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = :N"));
    st.bind(QStringLiteral("N"), transaction);
    ITransaction* tx = connection.startInternalTransaction();
    // Starts as true, so without a result row the other transaction counts as still running.
    bool runs = true;
    try {
        st.openCursor(tx);
        if (st.fetch()) runs = st.value(0).toLongLong() > 0;
        st.closeCursor();
    } catch (...) {
        // A failure of this rollback is swallowed so that the throw below passes on the error that
        // led here.
        fb::Status s;
        try {
            tx->rollback(&s);
        } catch (const FbException&) {
            tx->release();
        }
        throw;
    }
    fb::Status s;
    try {
        // The answer has been read by now, so a failed commit of this reading transaction changes
        // nothing.
        tx->commit(&s);
    } catch (const FbException&) {
        tx->release();
    }
    return runs;
}

// Save and Delete concern one row and get a singular subject, Change and DeleteRows a plural one.
// contentionMessage appends "wird" or "werden" to match, so a new kind has to be placed in both.
QString subject(WriteKind kind, const QString& who) {
    const bool row = kind == WriteKind::Save || kind == WriteKind::Delete;
    if (who.isEmpty()) return row ? QStringLiteral("Der Datensatz") : QStringLiteral("Die Daten");
    return (row ? QStringLiteral("Der Datensatz von ") : QStringLiteral("Die Daten von ")) + who;
}
// Statements change many rows: which of them the other station changed
// and which it deleted the engine does not say (a delete met either way).
QString changedOrGone(const QString& subject, WriteKind kind) {
    return subject + (kind == WriteKind::Change
                          ? QStringLiteral(" wurden inzwischen von einer anderen Station geändert oder gelöscht; "
                                           "es wurde nichts geändert. Bitte prüfen Sie sie und versuchen Sie es "
                                           "noch einmal.")
                          : QStringLiteral(" wurden inzwischen von einer anderen Station geändert oder gelöscht; "
                                           "es wurde nichts gelöscht. Bitte prüfen Sie sie und löschen Sie noch "
                                           "einmal."));
}
} // namespace

// kRandom is a general code that just carries a text, so the code alone proves nothing and the
// start of its argument is compared too.
bool isRowGone(const DbError& error) {
    for (const auto& c : error.codes())
        if (c.gds == kRandom && !c.args.isEmpty() && c.args.first().startsWith(kErased)) return true;
    return false;
}

// A single match is enough. The SQL code covers errors that arrive without one of the engine codes
// listed. A vanished row counts as well, which is why contentionOf asks isRowGone first.
bool isContention(const DbError& error) {
    return error.hasCode(kDeadlock) || error.hasCode(kLockConflict) || error.hasCode(kUpdateConflict) ||
           error.hasCode(kLockTimeout) || error.hasCode(kConcurrentTransaction) || error.sqlCode() == -913 ||
           isRowGone(error);
}

// Allows kHeldDecisionMs from now on; callers with a time limit of their own use the overload
// below.
Contention contentionOf(Connection& connection, const DbError& error) {
    return contentionOf(connection, error, QDeadlineTimer(kHeldDecisionMs));
}

// Held means the other station still has the row, Changed that its transaction has ended. The
// order of the checks counts: a vanished row also passes isContention and would otherwise end up
// as Held.
Contention contentionOf(Connection& connection, const DbError& error, const QDeadlineTimer& until) {
    if (isRowGone(error)) return Contention::Gone;
    if (!isContention(error)) return Contention::None;
    // The wait ended with the row still locked, so there is no need to ask the monitoring tables.
    if (error.hasCode(kLockTimeout) || error.hasCode(kLockConflict)) return Contention::Held;
    const qint64 other = concurrentTransaction(error);
    // Without an update conflict and a transaction number there is nothing to look up, and Held is
    // the answer that claims least.
    if (other == 0 || !error.hasCode(kUpdateConflict)) return Contention::Held;
    try {
        // A transaction that has just committed (and so let our write go)
        // is listed for a moment longer (on a server up to some 200 ms): it
        // is looked for until it is gone, for a second by the clock. A look
        // takes its own time (more on a busy server): none starts that
        // would end after the time.
        for (;;) {
            QElapsedTimer look;
            look.start();
            if (!stillRuns(connection, other)) return Contention::Changed;
            const qint64 took = look.elapsed();
            // The last look serves as the estimate for the next. With 100 ms left and a look of 90
            // ms, 90 + 20 is over the limit and the answer is Held. The first look is made even
            // when the time is already up.
            if (until.remainingTime() <= took + kLookPauseMs) return Contention::Held;
            QThread::msleep(kLookPauseMs);
        }
    } catch (const std::exception&) {
        // A look that fails must not hide the error of the write itself, so it counts as Held.
        return Contention::Held;
    }
}

// Neither switch has a default, so a compiler can warn when an enumerator is added without a text.
// A value outside the enums falls through to the empty string at the end.
QString contentionMessage(Contention contention, WriteKind kind, const QString& who) {
    const QString s = subject(kind, who);
    switch (contention) {
    case Contention::None: return {};
    case Contention::Held:
        switch (kind) {
        case WriteKind::Save:
            return s + QStringLiteral(" wird gerade an einer anderen Station geändert; Ihre Änderung ist noch "
                                      "nicht gespeichert. Bitte speichern Sie gleich noch einmal.");
        case WriteKind::Delete:
            return s + QStringLiteral(" wird gerade an einer anderen Station geändert; er ist noch nicht "
                                      "gelöscht. Bitte löschen Sie ihn gleich noch einmal.");
        case WriteKind::Change:
            return s + QStringLiteral(" werden gerade an einer anderen Station geändert; es wurde nichts "
                                      "geändert. Bitte versuchen Sie es gleich noch einmal.");
        case WriteKind::DeleteRows:
            return s + QStringLiteral(" werden gerade an einer anderen Station geändert; es wurde nichts "
                                      "gelöscht. Bitte löschen Sie gleich noch einmal.");
        }
        break;
    case Contention::Changed:
        switch (kind) {
        case WriteKind::Save:
            return s + QStringLiteral(" wurde inzwischen von einer anderen Station geändert oder gelöscht.\n\n"
                                      "Angezeigt wird jetzt, was gespeichert ist; bitte geben Sie Ihre "
                                      "Änderung erneut ein.");
        case WriteKind::Delete:
            return s + QStringLiteral(" wurde inzwischen von einer anderen Station geändert; er ist nicht "
                                      "gelöscht.\n\nAngezeigt wird jetzt, was gespeichert ist; bitte löschen "
                                      "Sie ihn erneut, wenn er weg soll.");
        case WriteKind::Change:
        case WriteKind::DeleteRows: return changedOrGone(s, kind);
        }
        break;
    case Contention::Gone:
        switch (kind) {
        case WriteKind::Save:
        case WriteKind::Delete:
            return s + QStringLiteral(" wurde inzwischen von einer anderen Station geändert oder gelöscht.\n\n"
                                      "Er ist nicht mehr vorhanden.");
        case WriteKind::Change:
        case WriteKind::DeleteRows: return changedOrGone(s, kind);
        }
        break;
    }
    return {};
}

DbError contentionError(const DbError& error, Contention contention, WriteKind kind, const QString& who) {
    if (contention == Contention::None) return error;
    return error.reworded(contentionMessage(contention, kind, who));
}

// Can block the calling thread for about kHeldDecisionMs while contentionOf looks for the other
// transaction. Passing an error through twice does no harm, as the second call returns it
// unchanged.
DbError contentionError(Connection& connection, const DbError& error, WriteKind kind, const QString& who) {
    if (!error.engineText().isEmpty()) return error; // in the user's words already
    return contentionError(error, contentionOf(connection, error), kind, who);
}

QString errorText(Connection& connection, const std::exception& error, WriteKind kind, const QString& who) {
    const auto* db = dynamic_cast<const DbError*>(&error);
    // Errors of other types, reworded ones and those without contention get the general text; only
    // a fresh contention error is worth the look at the database.
    if (!db || !db->engineText().isEmpty() || !isContention(*db)) return errorText(error);
    return contentionError(connection, *db, kind, who).message();
}

// Built with the code and SQL code of an engine time-out, so it takes the same path as a real one:
// isContention accepts it, and contentionOf returns Held at once without a query.
DbError lockWaitRanOut() {
    return DbError(QStringLiteral("lock time-out on wait transaction"), -913, {{kLockTimeout, {}}});
}

// For use without a connection or a kind of write at hand; the wording therefore covers both a row
// still held and one already changed.
QString contentionText() {
    return QStringLiteral("Die Daten werden gerade an einer anderen Station geändert oder wurden inzwischen von "
                          "ihr geändert; Ihre Änderung ist nicht gespeichert. Bitte prüfen Sie die Daten und "
                          "versuchen Sie es gleich noch einmal.");
}

} // namespace data
