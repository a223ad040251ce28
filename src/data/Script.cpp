/*
 * Splits an SQL script into statements and runs them one after another on a connection.
 * splitScript walks the text once, tracking the current terminator and line number, and drops SET
 * TERM lines from its result. runScript then sorts each statement with kindOf into run, commit,
 * roll back, ignore or refuse, and uses isDdl to decide when a commit must come before a data
 * statement. Positions in the split list, counted from 0, are what skip and beforeCommit refer to,
 * so a change in how statements are split shifts recorded resume points.
 */
#include "data/Script.h"

#include "data/Connection.h"
#include "data/Error.h"

#include <QRegularExpression>

#include <algorithm>

namespace data {
namespace {

// Expects text without its terminator: "SET TERM ^ ;" arrives as "SET TERM ^" and captures "^".
// The new terminator may be several characters long but holds no space.
const QRegularExpression& setTerm() {
    static const QRegularExpression re(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

enum class Kind { Statement, Commit, Rollback, Ignored, Refused };

// Matching at the start of the text works because splitScript drops comments ahead of a statement.
// COMMIT and ROLLBACK are compared as a whole, so "ROLLBACK TO SAVEPOINT X" stays an ordinary
// statement.
Kind kindOf(const QString& sql) {
    const QString s = sql.simplified().toUpper();
    if (s == QLatin1String("COMMIT") || s == QLatin1String("COMMIT WORK")) return Kind::Commit;
    if (s == QLatin1String("ROLLBACK") || s == QLatin1String("ROLLBACK WORK")) return Kind::Rollback;
    static const QRegularExpression ignored(
        QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|BAIL|ECHO|LIST|STATS|COUNT|WARNINGS|HEADING|"
                       "PLAN|TIME|BLOBDISPLAY)\\b"));
    if (ignored.match(s).hasMatch()) return Kind::Ignored;
    if (s.startsWith(QLatin1String("CREATE DATABASE")) || s.startsWith(QLatin1String("CREATE SCHEMA")) ||
        s.startsWith(QLatin1String("CONNECT ")))
        return Kind::Refused;
    return Kind::Statement;
}

// What is not listed here counts as data, EXECUTE BLOCK included, and can set off the commit after
// DDL.
bool isDdl(const QString& sql) {
    static const QRegularExpression re(QStringLiteral("^\\s*(CREATE|ALTER|RECREATE|DROP|DECLARE|COMMENT|"
                                                      "GRANT|REVOKE|SET\\s+(GENERATOR|STATISTICS))\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

QString shortText(const QString& sql) {
    QString s = sql.simplified();
    if (s.size() > 200) s = s.left(200) + QStringLiteral(" ...");
    return s;
}

} // namespace

QList<ScriptStatement> splitScript(const QString& text) {
    QList<ScriptStatement> out;
    QString term = QStringLiteral(";");
    QString current;
    int line = 1;
    int startLine = 0;
    const int n = int(text.size());
    // Ends the current statement. Empty ones, as from ";;", are dropped and SET TERM just changes
    // the terminator, so neither takes up a position in the list.
    auto flush = [&]() {
        const QString sql = current.trimmed();
        current.clear();
        if (sql.isEmpty()) return;
        const auto m = setTerm().match(sql);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out.append({sql, startLine});
    };
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if (current.trimmed().isEmpty() && !c.isSpace() &&
            !(c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) &&
            !(c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')))
            startLine = line;
        if (c == QLatin1Char('\n')) {
            ++line;
            current += c;
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            int j = int(text.indexOf(QLatin1Char('\n'), i));
            if (j < 0) j = n;
            // Comments inside a statement are kept, those before it dropped. The line break stays
            // in the text for the next round, which counts it.
            if (!current.trimmed().isEmpty()) current += QStringView(text).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const int j = int(text.indexOf(QLatin1String("*/"), i + 2));
            if (j < 0) throw DbError(QStringLiteral("Kommentar ohne Ende ab Zeile %1").arg(line));
            const QStringView part = QStringView(text).mid(i, j + 2 - i);
            line += int(part.count(QLatin1Char('\n')));
            if (!current.trimmed().isEmpty()) current += part;
            i = j + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            for (;;) {
                if (j >= n) throw DbError(QStringLiteral("Text ohne Ende ab Zeile %1").arg(line));
                if (text[j] == c) {
                    // A doubled quote is part of the literal: in 'it''s' both inner quotes are
                    // skipped and the last one ends it. Quoted names follow the same rule.
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const QStringView part = QStringView(text).mid(i, j + 1 - i);
            line += int(part.count(QLatin1Char('\n')));
            current += part;
            i = j + 1;
        } else if (QStringView(text).mid(i, term.size()).compare(term, Qt::CaseInsensitive) == 0) {
            flush();
            i += int(term.size());
        } else {
            current += c;
            ++i;
        }
    }
    if (!current.trimmed().isEmpty()) {
        // "SET TERM ; ^" closes with the old terminator, so a last
        // statement without terminator is only accepted when it is SET TERM.
        const QString rest = current.trimmed();
        if (setTerm().match(rest).hasMatch()) return out;
        throw DbError(QStringLiteral("Anweisung ohne Abschluss \"%1\" ab Zeile %2").arg(term).arg(startLine));
    }
    return out;
}

int runScript(Connection& connection, const QString& text, const ScriptOptions& options) {
    const QList<ScriptStatement> statements = splitScript(text);
    // Must be read before startTransaction, after which a transaction runs in either case.
    const bool own = !connection.inTransaction();
    connection.startTransaction();
    bool afterDdl = false;
    int count = 0;
    // done is the number of leading statements finished, and so the skip of a later run. Take
    // CREATE TABLE, INSERT, COMMIT: the commit before the INSERT passes 1, the written COMMIT
    // passes 3 because it counts itself.
    const auto commitInside = [&](int done) {
        if (options.beforeCommit) options.beforeCommit(done);
        connection.commit();
        connection.startTransaction();
    };
    // A negative skip starts at the first statement; one beyond the list runs nothing.
    for (int i = std::max(0, options.skip); i < int(statements.size()); ++i) {
        const ScriptStatement& s = statements[i];
        const QString where =
            QStringLiteral("%1Zeile %2: %3")
                .arg(options.name.isEmpty() ? QString() : options.name + QStringLiteral(", "))
                .arg(s.line)
                .arg(shortText(s.sql));
        try {
            switch (kindOf(s.sql)) {
            case Kind::Ignored:
                // afterDdl is left as it is, so a session setting between CREATE TABLE and INSERT
                // does not suppress the commit.
                continue;
            case Kind::Refused:
                throw DbError(QStringLiteral("Diese Anweisung ist in einem Skript nicht erlaubt."));
            case Kind::Commit:
                commitInside(i + 1);
                afterDdl = false;
                continue;
            case Kind::Rollback:
                // beforeCommit is not called, as nothing becomes durable here.
                connection.rollback();
                connection.startTransaction();
                afterDdl = false;
                continue;
            case Kind::Statement:
                break;
            }
            const bool ddl = isDdl(s.sql);
            // Done inside the try, so a failing commit is reported with the statement that needed
            // it.
            if (!ddl && afterDdl && options.commitBeforeDataAfterDdl) commitInside(i);
            connection.execute(s.sql);
            afterDdl = ddl;
            ++count;
        } catch (const DbError& e) {
            connection.rollback();
            throw e.withContext(where).withStatement(s.sql);
        }
    }
    // This last commit does not call beforeCommit; a caller that owns the transaction commits for
    // itself.
    if (own) {
        try {
            connection.commit();
        } catch (const DbError& e) {
            connection.rollback();
            throw e
                .withContext(options.name.isEmpty() ? QStringLiteral("COMMIT")
                                                    : options.name + QStringLiteral(": COMMIT"))
                .withStatement(QStringLiteral("COMMIT"));
        }
    }
    return count;
}

} // namespace data
