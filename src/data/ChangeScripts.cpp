/*
 * Brings a database forward through numbered scripts and records in the table konfig how far it
 * got. run() reads the last number, refuses a database ahead of the folder, checks the stored step
 * of an interrupted script and then takes one script after another. Commits inside a script store
 * a step, and its final commit stores the number and drops the step, so position and data change
 * together. Lock conflicts lead to a rollback and another try; any other DbError inside the loop
 * ends the run and is returned in Result, while one from the reads before the loop reaches the
 * caller.
 */
#include "data/ChangeScripts.h"

#include "data/Connection.h"
#include "data/Contention.h"
#include "data/LockWait.h"
#include "data/Script.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace data {
namespace {

const QString kGlobal = QStringLiteral("$$GLOBAL$$");
const QString kLastSql = QStringLiteral("LAST_SQL");
// A database that already has this index ran the first four scripts before their number was kept.
const QString kScriptFourIndex = QStringLiteral("FESTABZEICHENTEILNEHMER_FK3");
const QString kStep = QStringLiteral("LAST_SQL_SCHRITT");

// What a run killed inside a script had committed of it.
struct Step {
    int script = 0;
    // Counted from the start of the script, so 3 means statements 1 to 3 are committed and
    // statement 4 is next.
    int done = 0;
    QString digest;
};

// The digest of the first `done` statements: what a stored step vouches for.
QString digestOf(const QList<ScriptStatement>& statements, int done) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Stops at the end of a shorter list without complaint, which is why run() compares the count
    // separately.
    for (int i = 0; i < done && i < int(statements.size()); ++i) {
        hash.addData(statements[i].sql.toUtf8());
        // The zero byte marks where a statement ends; without it "ab" + "c" and "a" + "bc" would
        // give the same digest.
        hash.addData(QByteArrayView("\0", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Updates first and inserts when no row was hit, so a missing row is created and an existing one
// is not doubled. It neither starts nor commits a transaction, which lets run() put it into the
// script's own.
void writeSetting(Connection& db, const QString& var, const QString& value) {
    const QVariantMap p{{"VAR", var}, {"PC", kGlobal}, {"WERT", value}};
    if (db.execute(QStringLiteral("update konfig set wert = :WERT where var = :VAR and pc = :PC"), p) == 0)
        db.execute(QStringLiteral("insert into konfig (pc, var, wert) values (:PC, :VAR, :WERT)"), p);
}

// Reads "script;done;digest": "7;3;ab" gives script 7 with 3 statements done. No row gives
// nullopt, whereas a damaged one such as "7;3" gives script -1. As LAST_SQL is at least 0, -1
// cannot equal the next script's number, so run() reports and drops that row.
std::optional<Step> readStep(Connection& db) {
    const QVariant v = db.selectValue(QStringLiteral("select wert from konfig where var = :VAR and pc = :PC"),
                                      {{"VAR", kStep}, {"PC", kGlobal}});
    if (v.isNull()) return std::nullopt;
    const QStringList parts = v.toString().trimmed().split(QLatin1Char(';'));
    Step step;
    bool okScript = false, okDone = false;
    if (parts.size() == 3) {
        step.script = parts[0].toInt(&okScript);
        step.done = parts[1].toInt(&okDone);
        step.digest = parts[2];
    }
    if (!okScript || !okDone || step.done < 0) step.script = -1; // unreadable: never resumed from
    return step;
}

// Must keep the format readStep() splits: three parts joined by semicolons.
void writeStep(Connection& db, const Step& step) {
    writeSetting(db, kStep, QStringLiteral("%1;%2;%3").arg(step.script).arg(step.done).arg(step.digest));
}

void dropStep(Connection& db) {
    db.execute(QStringLiteral("delete from konfig where var = :VAR and pc = :PC"),
               {{"VAR", kStep}, {"PC", kGlobal}});
}

// The engine's code for an object (an index a script drops) that another
// attachment uses.
constexpr long kObjectInUse = 335544453L;

// The stored step when it belongs to this script.
std::optional<Step> stepOf(Connection& db, int script) {
    std::optional<Step> step = readStep(db);
    if (step && step->script != script) step.reset();
    return step;
}

// Where the database stands after script `number` failed and was rolled back.
QString standing(Connection& db, int number, int last) {
    std::optional<Step> step;
    try {
        // Read after the rollback, so the step found here is one that was really committed and the
        // message can name its statement.
        step = stepOf(db, number);
    } catch (const DbError&) {
        // Not to be asked (the connection is gone): what the run knows.
    }
    if (step && step->done > 0)
        return QStringLiteral("Das Skript wurde nach seiner Anweisung %1 zurückgenommen, bis dahin ist es "
                              "gespeichert; die Datenbank bleibt beim Stand von LastSQL %2.")
            .arg(step->done)
            .arg(last);
    return QStringLiteral("Das Skript wurde ganz zurückgenommen, von ihm ist nichts gespeichert; die Datenbank "
                          "bleibt beim Stand von LastSQL %1.")
        .arg(last);
}

// The failure of a script in the user's words: what happened, what to do,
// where the database stands. The engine's text and the statement stay for
// the log (engineText), the codes for the callers.
DbError told(Connection& db, const DbError& e, const QString& name, int number, int last) {
    // Contention is asked first, so that an object in use leads to the advice to close the other
    // programs, however refusalOf() would class it.
    QString why;
    if (ChangeScripts::heldByAnother(e))
        why = QStringLiteral("ein anderes Programm benutzt die Datenbank (Zelvo an diesem oder an einem anderen "
                             "Arbeitsplatz) und hält Daten, die das Skript ändern muss. Bitte beenden Sie Zelvo "
                             "an allen Arbeitsplätzen und starten Sie das Update dann noch einmal.");
    else if (refusalOf(e) == Refusal::Other)
        why = QStringLiteral("die Datenbank hat eine seiner Anweisungen abgelehnt.");
    else
        why = errorText(e);
    const QString words = QStringLiteral("Das Änderungsskript %1 konnte nicht ausgeführt werden: %2 %3")
                              .arg(name, why, standing(db, number, last));
    return e.reworded(words);
}

// What the user is told while a script waits for another program.
QString waitText(const QString& name, int seconds) {
    return QStringLiteral("Warte auf ein anderes Programm, das die Datenbank benutzt: %1 braucht Daten, die es "
                          "gerade hält (höchstens %2) …")
        .arg(name, secondsWords(seconds));
}

} // namespace

ChangeScripts::ChangeScripts(Connection& db, const QString& folder) : db_(db), folder_(folder) {
    // With the slash added, folder and file name can simply be joined. An empty folder stays empty
    // and means the working directory, as in highestScript().
    if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
}

bool ChangeScripts::heldByAnother(const DbError& error) {
    return isContention(error) || error.hasCode(kObjectInUse);
}

QString ChangeScripts::fileName(int number) {
    return QStringLiteral("aendern") + QString::number(number) + QStringLiteral(".sql");
}

void ChangeScripts::status(const QString& line, int severity) {
    if (onStatus) onStatus(line, severity);
}

// Not a pure read: it reports the number, and in the index case below it also writes to the
// database.
int ChangeScripts::readLastSql() {
    const QVariant v =
        db_.selectValue(QStringLiteral("select wert from konfig where var = :VAR and pc = :PC"),
                        {{"VAR", kLastSql}, {"PC", kGlobal}});
    bool ok = false;
    // For a null value toInt() is not called and ok stays false, so null, text and numbers too big
    // for int all end as 0 in the next line.
    int number = v.isNull() ? 0 : v.toString().trimmed().toInt(&ok);
    if (!ok || number < 0) number = 0;
    // The index is looked up just for numbers below 4: a stored 2 with the index present becomes
    // 4, while a stored 7 skips the query.
    if (number < 4 &&
        db_.selectValue(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = :NAME"),
                        {{"NAME", kScriptFourIndex}})
                .toInt() > 0) {
        number = 4;
        writeLastSql(number);
    }
    status(QStringLiteral("LastSQL = ") + QString::number(number));
    return number;
}

// Announces the number before writing it. run() therefore uses writeSetting() directly and tells
// the number itself once the commit has succeeded.
void ChangeScripts::writeLastSql(int number) {
    status(QStringLiteral("Setze LastSQL auf ") + QString::number(number));
    writeSetting(db_, kLastSql, QString::number(number));
}

int ChangeScripts::highestScript() const {
    // Stricter than the wildcard below: "aendern12.sql" gives 12, but "aendern012.sql" and
    // "aendern12a.sql" are passed over, matching the names fileName() builds.
    static const QRegularExpression name(QStringLiteral("^aendern([1-9][0-9]*)\\.sql$"));
    int highest = 0;
    for (const QString& file : QDir(folder_.isEmpty() ? QStringLiteral(".") : folder_)
                                   .entryList({QStringLiteral("aendern*.sql")}, QDir::Files)) {
        const QRegularExpressionMatch m = name.match(file);
        bool ok = false;
        const int n = m.hasMatch() ? m.captured(1).toInt(&ok) : 0;
        // Gaps do not matter here: with scripts 1, 2 and 5 the answer is 5, although run() would
        // stop after 2. Numbers above kLastScript or too big for int are ignored.
        if (ok && n <= kLastScript) highest = std::max(highest, n);
    }
    return highest;
}

ChangeScripts::Result ChangeScripts::run() {
    Result result;
    const int last = readLastSql();
    result.lastSql = last;
    const int highest = highestScript();
    if (highest > 0 && last > highest) {
        result.error = DbError(
            QStringLiteral("Die Datenbank steht auf LastSQL %1, die mitgelieferten Änderungsskripte reichen nur bis "
                           "%2 (LastSQL %3): sie wurde von einem neueren Programm auf ihren Stand gebracht, und "
                           "dieses ältere Programm kann nicht mit ihr arbeiten. Bitte verwenden Sie das neuere "
                           "Programm (oder ein Update auf dessen Stand). Die Datenbank wurde nicht verändert.")
                .arg(last)
                .arg(fileName(highest))
                .arg(highest));
        return result;
    }
    std::optional<Step> step = readStep(db_);
    // A step is usable just for the script right after LAST_SQL: at 11, a step of script 12 is
    // kept and one of script 11 is dropped.
    if (step && step->script != last + 1) {
        // Left by a script that was completed since, or unreadable: nothing to go on with.
        status(QStringLiteral("Der gespeicherte Stand eines abgebrochenen Skripts (%1) passt nicht zu "
                              "LastSQL %2 und wird verworfen.")
                   .arg(step->script)
                   .arg(last),
               Warning);
        dropStep(db_);
        step.reset();
    }
    status(QStringLiteral("Datenbank-Update wird durchgeführt ..."));
    // Remembered because each try shortens the connection's time-out and has to put this value
    // back on success as well as on failure.
    const int lockTimeout = db_.params().lockTimeoutSeconds;
    for (int j = last + 1; j <= kLastScript; ++j) {
        if (beforeEachScript) beforeEachScript();
        const QString name = fileName(j);
        const QString path = folder_ + name;
        status(path);
        // The first missing number is the normal end of the run and leaves result.error empty.
        if (!QFileInfo(path).isFile()) break;
        try {
            QFile f(path);
            // Thrown inside the outer try, so an unreadable file is reported like a failing
            // script, with its name and the database's position.
            if (!f.open(QIODevice::ReadOnly))
                throw DbError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path));
            const QString text = QString::fromUtf8(f.readAll());
            const QList<ScriptStatement> statements = splitScript(text);
            // Tries while another program holds what the script needs; the
            // wait for it runs from the first try that met it.
            std::optional<QDeadlineTimer> waitEnds;
            for (;;) {
                ScriptOptions options;
                options.name = name;
                if (step && step->script == j) {
                    // The digest covers the committed statements alone, so later ones may have
                    // been corrected since. The count is checked first because digestOf() would
                    // accept a script that has become shorter.
                    if (step->done > int(statements.size()) || digestOf(statements, step->done) != step->digest)
                        throw DbError(
                            QStringLiteral("%1 wurde in einem abgebrochenen Lauf bis zur Anweisung %2 ausgeführt "
                                           "und ist seither verändert; das Skript kann nicht fortgesetzt werden.")
                                .arg(name)
                                .arg(step->done));
                    status(QStringLiteral("%1 wurde in einem abgebrochenen Lauf bis zur Anweisung %2 ausgeführt; "
                                          "es wird mit Anweisung %3 fortgesetzt.")
                               .arg(name)
                               .arg(step->done)
                               .arg(step->done + 1),
                           Warning);
                    // With 3 statements done, 3 are skipped and the script goes on at statement 4.
                    options.skip = step->done;
                }
                // Writes the step before the commit it belongs to, so both are stored or neither
                // is. If it came after, a run killed in between would execute committed statements
                // again.
                options.beforeCommit = [&](int done) { writeStep(db_, {j, done, digestOf(statements, done)}); };
                try {
                    // A short wait per try returns control often: a time-out of 10 becomes 1 here,
                    // and the retries below make up the rest.
                    db_.setLockTimeout(std::min(kTrySeconds, lockTimeout));
                    db_.startTransaction();
                    runScript(db_, text, options);
                    // The number, the removal of the step and the script's last statements share
                    // one commit. Splitting them could leave a finished script that the next run
                    // starts again.
                    writeSetting(db_, kLastSql, QString::number(j));
                    dropStep(db_);
                    db_.commit();
                    db_.setLockTimeout(lockTimeout);
                    break;
                } catch (const DbError& e) {
                    // The rollback comes before the decision to retry, because stepOf() below has
                    // to see what is committed and the next try needs a fresh transaction.
                    db_.rollback();
                    db_.setLockTimeout(lockTimeout);
                    if (!ChangeScripts::heldByAnother(e)) throw;
                    // Set at the first conflict and kept for the later tries, so the time the
                    // script ran before does not count and the user is told once. A time-out of 10
                    // gives 10000 ms; 0 is raised to one second.
                    if (!waitEnds) {
                        waitEnds = QDeadlineTimer(1000LL * std::max(1, lockTimeout));
                        status(waitText(name, std::max(1, lockTimeout)), Warning);
                    }
                    // Checked between tries, so one begun shortly before the deadline still runs
                    // to its end. The rethrow goes to the outer catch, which words the error.
                    if (waitEnds->hasExpired()) throw;
                    // What a try committed inside the script stays; the next goes on after it.
                    step = stepOf(db_, j);
                    // Called between tries too, so that the caller gets its turn during a long
                    // wait.
                    if (beforeEachScript) beforeEachScript();
                    // A conflict may be answered at once instead of after the lock wait; the pause
                    // keeps such tries from following each other without a break.
                    QThread::msleep(50);
                }
            }
            status(QStringLiteral("Setze LastSQL auf ") + QString::number(j));
            step.reset();
            ++result.ran;
            // Moved on after the commit, so a failure in script 12 still finds 11 here for its
            // message.
            result.lastSql = j;
        } catch (const DbError& e) {
            db_.rollback();
            // Errors raised by this runner itself, such as for a changed script, are not meant for
            // this field; the presence of engine codes decides.
            if (!e.codes().isEmpty()) result.engineError = e;
            result.script = name;
            // Needs the rollback above to have happened, since the wording looks up the committed
            // step, and needs lastSql still at the last success.
            result.error = told(db_, e, name, j, result.lastSql);
            // The scripts after it build on it: the run ends here.
            break;
        }
    }
    return result;
}

} // namespace data
