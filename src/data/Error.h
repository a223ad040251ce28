#pragma once
// The two exception types of the data layer.
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <stdexcept>
#include <utility>

namespace data {

// A silent abort: an event handler (before insert, before edit, before post,
// before delete, ...) throws it to stop the operation without any message.
// It passes through the data layer unchanged; the user-interface event
// handler that started the operation drops it.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Abort"; }
};

// An abort with a message for the user: a rule refused the operation, or
// the work that goes with it failed. Nothing shows it where it is thrown:
// the handler that started the operation shows it once the operation's
// transaction is over (a box open while the transaction holds rows would
// keep every other station waiting for them). Code that drops an Abort
// silently drops this one the same way.
class Refused : public Abort {
public:
    enum class Kind { Error, Information };
    explicit Refused(QString text, Kind kind = Kind::Error) : text_(std::move(text)), kind_(kind) {}
    const QString& text() const { return text_; }
    Kind kind() const { return kind_; }

private:
    QString text_;
    Kind kind_;
};

// Every failure of the database (connect, statement, constraint, lock
// conflict, lost connection) and every refused use of the layer. Carries the
// engine's message unchanged, its SQLCODE and the engine's (GDS) codes with
// their arguments.
class DbError : public std::runtime_error {
public:
    struct Code {
        long gds = 0;
        QStringList args;
    };

    explicit DbError(const QString& message, int sqlCode = 0, QList<Code> codes = {},
                     const QString& context = {});

    // The engine's message (or ours for a refused use), without context.
    const QString& message() const { return message_; }
    // Where it happened (statement, script line); may be empty.
    const QString& context() const { return context_; }
    // message, then the context on a line of its own when there is one.
    QString text() const;

    int sqlCode() const { return sqlCode_; }
    // The first engine code; 0 for our own errors.
    long gdsCode() const { return codes_.isEmpty() ? 0 : codes_.first().gds; }
    const QList<Code>& codes() const { return codes_; }
    bool hasCode(long gds) const;

    // A PRIMARY KEY or UNIQUE constraint (or unique index) was violated.
    bool isKeyViolation() const;
    // The name of the violated constraint or unique index, when the engine gave it.
    QString violatedConstraint() const;
    // A row lock held by another transaction (after the lock time-out), an
    // update conflict or a deadlock.
    bool isLockConflict() const;
    // The row was changed by a transaction that committed while this one
    // waited for it (or before it, in a snapshot).
    bool isUpdateConflict() const;
    // The connection to the database is gone (network error, shutdown,
    // attachment killed).
    bool isConnectionLost() const;

    DbError withContext(const QString& context) const;

    // The statement that failed, as the script runner ran it; empty when the
    // error came from elsewhere.
    const QString& statement() const { return statement_; }
    DbError withStatement(const QString& statement) const;

    // The same failure told in the user's words: the message is replaced,
    // context and statement go (they hold SQL), the codes stay (so
    // isLockConflict() and the like still answer). What the engine said,
    // with its context, stays for the error log only (engineText).
    DbError reworded(const QString& message) const;
    // The engine's own text of a reworded error; empty for any other.
    const QString& engineText() const { return engineText_; }

private:
    QString message_;
    QString context_;
    QString statement_;
    QString engineText_;
    int sqlCode_ = 0;
    QList<Code> codes_;
};

// What the engine refused, in the kinds the user is told apart. Another
// station's write is not among them (Contention.h words it).
enum class Refusal {
    None,           // not the engine's answer (our own error), or in the user's words already
    KeyTwice,       // a primary or unique key stored twice
    StillUsed,      // a row that other rows refer to (foreign key) deleted or its key changed
    NoSuchRow,      // a row referring to one that does not exist (foreign key)
    TooLong,        // a text longer than its column takes
    OutOfRange,     // a number too large or too small for its column
    NotConvertible, // a text where a number, a date or a time belongs
    ValueMissing,   // a column that must have a value left empty
    NotAllowed,     // a value a check of the database refuses
    DatabaseRule,   // a trigger or procedure of the database refused it, in its own words
    CannotOpen,     // the database file not found, not readable or no database; the login refused
    ConnectionLost, // the server out of reach or the connection to it gone
    Other,          // anything else the engine answered
};

// Which of them the error is; None for another station's write.
Refusal refusalOf(const DbError& error);

// The German words for what the engine refused: what happened, to which
// row (who, where one is known: "Huber Anna (Schützen Nr. 7)"; may be
// empty), and that nothing of it was stored. Empty for Refusal::None.
QString refusalMessage(const DbError& error, const QString& who);

// The error in those words (DbError::reworded: the engine's text and the
// SQL stay for the error log, the codes stay); any other error unchanged.
DbError toldInWords(const DbError& error, const QString& who);

// The error told after what was being done ("Fehler beim Import von Huber
// Anna 7: " and its errorText); the engine's codes, text and SQL stay as
// reworded keeps them.
DbError withLead(const QString& lead, const std::exception& error);

// The text to show for any error: the message of a DbError, else what().
// No engine text reaches the user: another station's write that no caller
// put into words (Contention.h) gets the general German message, any other
// answer of the engine refusalMessage without a row.
QString errorText(const std::exception& error);

// The text for the error log: what errorText shows; where that replaced the
// engine's own words, those words and their context (the SQL) come first,
// then what was shown (the log keeps a short text only).
QString logText(const std::exception& error);

// The engine's own text for an SQLCODE ("Dynamic SQL Error" for -104); empty for 0.
QString sqlCodeText(int sqlCode);

} // namespace data
