#pragma once
// A small SQL script runner for the schema and the change scripts.
//
// Statements end with the terminator (";" at first); "SET TERM x ;" changes
// it, so procedure and trigger bodies can hold ";". Comments ("--" to the end
// of the line, "/* */") and string literals are skipped when looking for the
// terminator. "COMMIT [WORK]" and "ROLLBACK [WORK]" end the running
// transaction (a new one starts for the statements after them); isql's
// session settings "SET SQL DIALECT", "SET NAMES", "SET AUTODDL", "SET BAIL",
// "SET ECHO", "SET LIST", "SET STATS" are accepted and ignored; "CREATE
// DATABASE" and "CONNECT" are refused.
//
// The engine cannot use a table in the transaction that created it, so the
// runner commits the running transaction by itself before the first data
// statement that follows DDL (commitBeforeDataAfterDdl).
//
// A script that commits inside itself can be resumed: every commit inside
// it first calls beforeCommit in the transaction it ends, with the number of
// statements that commit makes durable, so the caller can record that number
// in the same commit; a later run passes it as skip and goes on with the next
// statement.
#include <QList>
#include <QString>

#include <functional>

namespace data {

class Connection;

struct ScriptStatement {
    QString sql;
    int line = 0; // first line of the statement, 1-based
};

// Splits a script into statements (terminators and SET TERM removed).
// Throws DbError for an unterminated statement, string or comment.
QList<ScriptStatement> splitScript(const QString& text);

struct ScriptOptions {
    bool commitBeforeDataAfterDdl = true;
    QString name; // for messages (a file name)
    // Statements (counted as splitScript gives them) an earlier run committed: not run again.
    int skip = 0;
    // Called inside the transaction before each commit inside the script, with
    // the number of statements whose work that commit makes durable.
    std::function<void(int done)> beforeCommit;
};

// Runs the script in the connection's transaction: starts one when none is
// running, and commits at the end (checked) only when it started it. On an
// error the transaction is rolled back and DbError carries the engine's
// message with the script's name, line and statement as context. Returns the
// number of statements run.
int runScript(Connection& connection, const QString& text, const ScriptOptions& options = {});

} // namespace data
