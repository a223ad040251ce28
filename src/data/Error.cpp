/*
 * Decides what a failed database call means and puts it into German words for the user, while the
 * engine's own text is kept for the log. An error carries the engine's codes with their arguments;
 * refusalOf picks one kind from them, refusalMessage builds the sentence for that kind with
 * details from the arguments, and reworded puts the sentence into a new error that keeps the
 * codes. A non-empty engineText marks an error as worded already, and refusalOf then answers None,
 * so its message stands. errorText gives the text to show, logText adds what the engine said.
 */
#include "data/Error.h"

#include "data/Contention.h"

namespace data {
namespace {
// Engine codes (iberror.h); repeated here so that users need no Firebird header.
constexpr long kDeadlock = 335544336L;
constexpr long kLockConflict = 335544345L;
constexpr long kNoDup = 335544349L;
constexpr long kUpdateConflict = 335544451L;
constexpr long kLockTimeout = 335544510L;
constexpr long kShutdown = 335544528L;
constexpr long kConnLost = 335544648L;
constexpr long kUniqueKeyViolation = 335544665L;
constexpr long kNetworkError = 335544721L;
constexpr long kNetReadErr = 335544726L;
constexpr long kNetWriteErr = 335544727L;
constexpr long kLostDbConnection = 335544741L;
constexpr long kAttShutdown = 335544856L;
constexpr long kBadDbHandle = 335544324L;
constexpr long kConcurrentTransaction = 335544878L;
constexpr long kBadDbFormat = 335544323L;
constexpr long kIoError = 335544344L;
constexpr long kUnavailable = 335544375L;
constexpr long kLogin = 335544472L;
constexpr long kConfAccessDenied = 335544831L;
constexpr long kArithExcept = 335544321L;
constexpr long kConvertError = 335544334L;
constexpr long kNotValid = 335544347L;
constexpr long kForeignKey = 335544466L;
constexpr long kCheckConstraint = 335544558L;
constexpr long kTransliterationFailed = 335544565L;
constexpr long kIntegerOverflow = 335544779L;
constexpr long kFloatOverflow = 335544775L;
constexpr long kDateRangeExceeded = 335544810L;
constexpr long kFkTargetMissing = 335544838L;
constexpr long kFkReferencesPresent = 335544839L;
constexpr long kMalformedString = 335544849L;
constexpr long kNotValidForVar = 335544879L;
constexpr long kDatetimeRangeExceeded = 335544913L;
constexpr long kExcept = 335544517L;
constexpr long kExcept2 = 335544848L;
// Carries free text as its argument; exceptionText reads the name and the message of a database
// exception from entries with this code.
constexpr long kRandom = 335544382L;
constexpr long kStringTruncation = 335544914L;
constexpr long kNumericOutOfRange = 335544916L;
// Does not decide the kind of a refusal; refusalMessage only takes the allowed length from its
// first argument.
constexpr long kTruncLimits = 335545033L;
// The value a validation error gives for a column left empty.
const QLatin1String kNullValue("*** null ***");

// Builds what() for the base class: message "A" with context "B" gives "A", a line break, "B".
// toStdString writes UTF-8 and text() reads UTF-8 back, so umlauts survive the round trip.
std::string fullText(const QString& message, const QString& context) {
    QString t = message;
    if (!context.isEmpty()) t += QLatin1Char('\n') + context;
    return t.toStdString();
}
} // namespace

// The text of what() is fixed here, so a changed message or context needs a new object. statement_
// and engineText_ start empty; the methods that make a changed error set them afterwards.
DbError::DbError(const QString& message, int sqlCode, QList<Code> codes, const QString& context)
    : std::runtime_error(fullText(message, context)), message_(message), context_(context), sqlCode_(sqlCode),
      codes_(std::move(codes)) {}

QString DbError::text() const {
    return QString::fromStdString(what());
}

bool DbError::hasCode(long gds) const {
    for (const auto& c : codes_)
        if (c.gds == gds) return true;
    return false;
}

// The SQLCODE counts too, so an error that has -803 but neither of the two engine codes is still
// recognised.
bool DbError::isKeyViolation() const {
    return hasCode(kUniqueKeyViolation) || hasCode(kNoDup) || sqlCode_ == -803;
}

// Takes the first argument of the first key code that has any. An error known by its SQLCODE alone
// gives an empty name, although isKeyViolation is true.
QString DbError::violatedConstraint() const {
    for (const auto& c : codes_)
        if ((c.gds == kUniqueKeyViolation || c.gds == kNoDup) && !c.args.isEmpty()) return c.args.first();
    return {};
}

// Wider than isUpdateConflict: it also covers deadlocks and waits that ran out, and accepts
// SQLCODE -913 without a matching engine code.
bool DbError::isLockConflict() const {
    return hasCode(kDeadlock) || hasCode(kLockConflict) || hasCode(kUpdateConflict) ||
           hasCode(kLockTimeout) || hasCode(kConcurrentTransaction) || sqlCode_ == -913;
}

bool DbError::isUpdateConflict() const {
    // A wait that ran out carries the same code: the other one still writes.
    return hasCode(kUpdateConflict) && !hasCode(kLockTimeout) && !hasCode(kLockConflict);
}

bool DbError::isConnectionLost() const {
    return hasCode(kShutdown) || hasCode(kConnLost) || hasCode(kNetworkError) || hasCode(kNetReadErr) ||
           hasCode(kNetWriteErr) || hasCode(kLostDbConnection) || hasCode(kAttShutdown) ||
           hasCode(kBadDbHandle);
}

// Contexts add up from the inside out: a statement given first stays on top, the caller's context
// follows on the next line. The constructor takes no statement, so it is copied by hand.
DbError DbError::withContext(const QString& context) const {
    DbError e(message_, sqlCode_, codes_, context_.isEmpty() ? context : context_ + QLatin1Char('\n') + context);
    e.statement_ = statement_;
    return e;
}

// The statement is kept beside the text; neither text() nor what() shows it.
DbError DbError::withStatement(const QString& statement) const {
    DbError e = *this;
    e.statement_ = statement;
    return e;
}

// When an error is reworded twice, as by toldInWords and then withLead, the engine's text of the
// first time is passed on. Taking text() again would put our own German sentence in its place and
// lose the engine's words for the log.
DbError DbError::reworded(const QString& message) const {
    DbError e(message, sqlCode_, codes_);
    if (!engineText_.isEmpty()) {
        e.engineText_ = engineText_;
    } else {
        e.engineText_ = text();
        // The statement is added only when the context does not hold it yet, so the log does not
        // show the same SQL twice.
        if (!statement_.isEmpty() && !context_.contains(statement_)) e.engineText_ += QLatin1Char('\n') + statement_;
    }
    return e;
}

} // namespace data

namespace data {
namespace {

// The arguments the engine gave with its code; empty when it gave none.
QStringList argsOf(const DbError& e, long gds) {
    // Only the first entry with the code counts; callers read the list with value(), which gives
    // an empty string for a missing argument.
    for (const auto& c : e.codes())
        if (c.gds == gds) return c.args;
    return {};
}

// The message a database exception (of a trigger or procedure) was raised
// with: the last text after the exception's number and name.
QString exceptionText(const DbError& e) {
    // Codes kExcept, kRandom "E_RULE", kRandom "Not on Sunday" give "Not on Sunday": each kRandom
    // entry overwrites the one before. The first other code after them ends the search, so later
    // entries cannot replace the message.
    QString text;
    bool after = false;
    for (const auto& c : e.codes()) {
        if (c.gds == kExcept || c.gds == kExcept2)
            after = true;
        else if (after && c.gds == kRandom && !c.args.isEmpty())
            text = c.args.first();
        else if (after)
            break;
    }
    return text;
}

// A value of the user's as the message quotes it: short, on one line.
QString quotedValue(QString value) {
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // 40 characters stay as they are; 41 or more become the first 39 and the ellipsis, again 40 in
    // all.
    if (value.size() > 40) value = value.left(39) + QChar(0x2026);
    return QStringLiteral("„%1“").arg(value);
}

} // namespace

// One error can carry several codes, so the order of the tests decides: the first match wins, and
// the specific kinds come before the general ones.
Refusal refusalOf(const DbError& error) {
    const auto has = [&](long gds) { return error.hasCode(gds); };
    if (error.codes().isEmpty() || !error.engineText().isEmpty() || isContention(error)) return Refusal::None;
    if (error.isKeyViolation()) return Refusal::KeyTwice;
    // Must come before the next test: a deleted row that is still referred to can carry the
    // general kForeignKey as well and would otherwise be reported as NoSuchRow.
    if (has(kFkReferencesPresent)) return Refusal::StillUsed;
    if (has(kFkTargetMissing) || has(kForeignKey)) return Refusal::NoSuchRow;
    if (has(kStringTruncation)) return Refusal::TooLong;
    if (has(kNumericOutOfRange) || has(kIntegerOverflow) || has(kFloatOverflow) || has(kDateRangeExceeded) ||
        has(kDatetimeRangeExceeded))
        return Refusal::OutOfRange;
    if (has(kConvertError) || has(kTransliterationFailed) || has(kMalformedString))
        return Refusal::NotConvertible;
    // The second argument is the refused value. The engine's marker for null there means
    // ValueMissing; another value, or no second argument, means NotAllowed.
    const QStringList invalid = has(kNotValid) ? argsOf(error, kNotValid) : argsOf(error, kNotValidForVar);
    if (has(kNotValid) || has(kNotValidForVar))
        return invalid.value(1) == kNullValue ? Refusal::ValueMissing : Refusal::NotAllowed;
    if (has(kCheckConstraint)) return Refusal::NotAllowed;
    if (has(kExcept) || has(kExcept2)) return Refusal::DatabaseRule;
    if (has(kLogin) || has(kIoError) || has(kBadDbFormat) || has(kUnavailable) || has(kConfAccessDenied))
        return Refusal::CannotOpen;
    if (error.isConnectionLost()) return Refusal::ConnectionLost;
    return Refusal::Other;
}

// The sentences are joined from parts around who, so each must read well with and without it.
// Details from the engine's arguments are optional too: when one is missing, its part is left out.
QString refusalMessage(const DbError& error, const QString& who) {
    // "… des Datensatzes von Huber Anna …", or nothing without a row.
    const QString ofRow = who.isEmpty() ? QString() : QStringLiteral(" des Datensatzes von ") + who;
    switch (refusalOf(error)) {
    case Refusal::None:
        return {};
    case Refusal::KeyTwice:
        return (who.isEmpty() ? QStringLiteral("Diesen Datensatz")
                              : QStringLiteral("Den Datensatz von ") + who) +
               QStringLiteral(" gibt es schon; ein zweiter mit denselben Angaben kann nicht gespeichert "
                              "werden. Es wurde nichts gespeichert.");
    case Refusal::StillUsed:
        return (who.isEmpty() ? QStringLiteral("Dieser Datensatz")
                              : QStringLiteral("Der Datensatz von ") + who) +
               QStringLiteral(" wird noch von anderen Daten verwendet und kann nicht gelöscht werden; es "
                              "wurde nichts geändert.");
    case Refusal::NoSuchRow:
        return (who.isEmpty() ? QStringLiteral("Der Datensatz")
                              : QStringLiteral("Der Datensatz von ") + who) +
               QStringLiteral(" verweist auf Daten, die es nicht (mehr) gibt; es wurde nichts gespeichert.");
    case Refusal::TooLong: {
        // With a first argument of "30" the text says that at most 30 characters are allowed;
        // without the code it only says that the text is too long.
        const QString limit = argsOf(error, kTruncLimits).value(0);
        return QStringLiteral("Ein Text") + ofRow + QStringLiteral(" ist zu lang") +
               (limit.isEmpty() ? QString()
                                : QStringLiteral(": erlaubt sind höchstens %1 Zeichen").arg(limit)) +
               QStringLiteral(". Es wurde nichts gespeichert.");
    }
    case Refusal::OutOfRange:
        return QStringLiteral("Ein Wert") + ofRow +
               QStringLiteral(" ist zu groß oder zu klein für sein Feld; es wurde nichts gespeichert.");
    case Refusal::NotConvertible: {
        // Only kConvertError supplies the value to quote; for a character set failure without that
        // code the sentence starts with "Ein Wert".
        const QString value = argsOf(error, kConvertError).value(0);
        return (value.isEmpty() ? QStringLiteral("Ein Wert")
                                : QStringLiteral("Der Wert ") + quotedValue(value)) +
               ofRow +
               QStringLiteral(" passt nicht in sein Feld: dort gehört eine Zahl, ein Datum oder eine Uhrzeit "
                              "hin. Es wurde nichts gespeichert.");
    }
    case Refusal::ValueMissing:
        return (who.isEmpty()
                    ? QStringLiteral("Es fehlt ein Wert")
                    : QStringLiteral("Im Datensatz von ") + who + QStringLiteral(" fehlt ein Wert")) +
               QStringLiteral(", der angegeben sein muss; es wurde nichts gespeichert.");
    case Refusal::NotAllowed:
        return QStringLiteral("Ein Wert") + ofRow +
               QStringLiteral(" ist nicht zulässig; die Datenbank lässt ihn nicht zu. Es wurde nichts "
                              "gespeichert.");
    case Refusal::DatabaseRule: {
        const QString why = exceptionText(error);
        return (who.isEmpty() ? QStringLiteral("Die Datenbank lässt das nicht zu")
                              : QStringLiteral("Die Datenbank lässt den Datensatz von ") + who +
                                    QStringLiteral(" so nicht zu")) +
               (why.isEmpty() ? QString() : QStringLiteral(": „%1“").arg(why)) +
               QStringLiteral(". Es wurde nichts geändert.");
    }
    case Refusal::CannotOpen:
        if (error.hasCode(kLogin))
            return QStringLiteral("Die Datenbank kann nicht geöffnet werden: der Datenbankserver nimmt den "
                                  "Benutzer oder das Passwort nicht an.");
        // The first argument of kIoError names the operation that failed. "read" is told as a
        // damaged file here, "open" as a missing or unreadable one further down, and what lies
        // between as a failed write, so these tests depend on their order.
        if (error.hasCode(kBadDbFormat) ||
            (error.hasCode(kIoError) && argsOf(error, kIoError).value(0) == "read"))
            return QStringLiteral(
                "Die Datenbank kann nicht geöffnet werden: die Datei ist keine Datenbank oder "
                "beschädigt.");
        if (error.hasCode(kIoError) && argsOf(error, kIoError).value(0) != "open")
            return QStringLiteral(
                "Die Datenbankdatei kann nicht geschrieben werden (ist der Datenträger voll "
                "oder schreibgeschützt?); es wurde nichts gespeichert.");
        if (error.hasCode(kIoError))
            return QStringLiteral(
                "Die Datenbank kann nicht geöffnet werden: die Datei ist nicht vorhanden oder "
                "nicht lesbar.");
        // Left over here are kUnavailable and kConfAccessDenied.
        return QStringLiteral(
            "Die Datenbank kann nicht geöffnet werden: der Datenbankserver lässt diese Datei "
            "nicht zu.");
    case Refusal::ConnectionLost:
        return QStringLiteral(
            "Die Verbindung zur Datenbank ist nicht möglich oder unterbrochen; was noch nicht "
            "gespeichert war, ist nicht gespeichert. Bitte prüfen Sie das Netzwerk und ob der "
            "Datenbankserver läuft, und starten Sie das Programm neu.");
    case Refusal::Other:
        return QStringLiteral("Die Datenbank hat die Aktion") +
               (who.isEmpty() ? QString() : QStringLiteral(" für den Datensatz von ") + who) +
               QStringLiteral(" abgelehnt; es wurde nichts geändert.");
    }
    // Each kind has a case that returns. A new kind without one would end here with an empty text,
    // and toldInWords would then leave the error unchanged.
    return {};
}

// Calling it again on an error it has reworded changes nothing, since refusalOf answers None once
// an engine text is set.
DbError toldInWords(const DbError& error, const QString& who) {
    const QString words = refusalMessage(error, who);
    return words.isEmpty() ? error : error.reworded(words);
}

// A DbError keeps its codes, so isLockConflict and the like still answer. Anything else becomes a
// DbError without codes; a Refused passed in is then no longer caught as an Abort.
DbError withLead(const QString& lead, const std::exception& error) {
    const QString text = lead + errorText(error);
    if (auto* db = dynamic_cast<const DbError*>(&error)) return db->reworded(text);
    return DbError(text);
}

QString errorText(const std::exception& error) {
    // Refused inherits what() from Abort, so without this branch the user would read just "Abort".
    if (auto* refused = dynamic_cast<const Refused*>(&error)) return refused->text();
    if (auto* db = dynamic_cast<const DbError*>(&error)) {
        // Must come before refusalOf, which answers None for contention too; the engine's own
        // message would then be shown. A conflict that a caller has worded already keeps that
        // wording.
        if (db->engineText().isEmpty() && isContention(*db)) return contentionText();
        if (refusalOf(*db) != Refusal::None) return refusalMessage(*db, {});
        return db->message();
    }
    return QString::fromUtf8(error.what());
}

QString logText(const std::exception& error) {
    const QString shown = errorText(error);
    auto* db = dynamic_cast<const DbError*>(&error);
    if (!db) return shown;
    if (!db->engineText().isEmpty()) return db->engineText() + QStringLiteral("\n\n") + shown;
    // The shown text differs from the message when the engine's words were replaced on the fly,
    // without reworded; text() then brings those words and the context into the log.
    if (shown != db->message()) return db->text() + QStringLiteral("\n\n") + shown;
    return shown;
}

} // namespace data
