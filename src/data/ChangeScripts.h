#pragma once
// The database change scripts: "aendern" + number + ".sql" in one folder, run
// on an existing database in ascending order after the number stored in
// KONFIG LAST_SQL ($$GLOBAL$$), up to the first number without a file (and at
// most up to 500), each in a transaction of its own that also stores its
// number. The update installer runs them from the installation's folder
// "Sql", the database tool (zelvo-mkdb --update) from the source's db/SQL:
// both through this one runner, so a database gets each script once, in
// order, whichever route reaches it first.
//
// Rules it keeps:
// - A missing LAST_SQL row, or one that is no whole number, counts as 0; a
//   database below 4 that has the index FESTABZEICHENTEILNEHMER_FK3 ran the
//   first four scripts before their number was kept and counts as 4 (stored
//   at once). Writing LAST_SQL creates the row when it is missing, so a
//   database without it does not start over at every run.
// - A script may commit inside itself (its DDL before the data that uses
//   it). Each such commit also stores how far the script got (KONFIG
//   LAST_SQL_SCHRITT: script number, statements done and a digest of those
//   statements), and the script's last commit stores its number in LAST_SQL
//   and drops that row. A run killed anywhere therefore leaves the database
//   exactly at a recorded point, and the next run goes on right after it
//   instead of running committed DDL again; a script changed since in its
//   committed part is refused rather than run twice.
// - A script that meets rows or objects another program holds (Zelvo on
//   this or another station: a row the script changes, a table whose index
//   it drops that the other program has read) is rolled back and run again
//   in tries, each waiting at most a second for a lock, until the
//   connection's lock time-out has passed by the clock; the wait is told as
//   it begins (a warning), so the run is never silent for that long.
//   Whatever a try had committed inside the script stays, and the next try
//   goes on after it.
// - The first failing script ends the run: its transaction is rolled back,
//   LAST_SQL keeps the last success, and the error names the script, says
//   in the user's words what happened and what to do, and where the
//   database stands; the engine's text and the failing statement are kept
//   for the log only (DbError::engineText).
// - "Setze LastSQL auf n" is told once script n is committed.
// - A database whose LAST_SQL is above the highest script of the folder was
//   brought up by a newer program: the run refuses it, naming both numbers,
//   and changes nothing. A folder without scripts tells nothing of its
//   program's level and refuses no database.
#include "data/Error.h"

#include <QString>

#include <functional>
#include <optional>

namespace data {

class Connection;

class ChangeScripts {
public:
    // The update log's severities (0 error, 1 warning, 2 information).
    enum Severity { Error = 0, Warning = 1, Information = 2 };

    // folder: where the scripts are ("…/Sql", "db/SQL").
    ChangeScripts(Connection& db, const QString& folder);

    // Every status line, as the update installer's list shows them; unset: none.
    std::function<void(const QString& line, int severity)> onStatus;
    // Called before each script is looked for (the installer lets its window's events run).
    std::function<void()> beforeEachScript;

    // The number of the last script the database ran ("LastSQL = n").
    int readLastSql();
    // Stores it ("Setze LastSQL auf n"), in the running transaction if there is one.
    void writeLastSql(int number);
    // The highest script number of the folder (at most kLastScript); 0: none.
    int highestScript() const;

    struct Result {
        int ran = 0;     // scripts that ran to their end
        int lastSql = 0; // where the database stands after the run
        // Why the run failed, in the user's words (see above); empty on
        // success. The engine's codes stay (isContention still answers).
        std::optional<DbError> error;
        // The engine's own answer to the failing script as it came (message,
        // SQL code, statement); empty when the engine gave none.
        std::optional<DbError> engineError;
        QString script; // the failing script's file name
    };
    // Runs the scripts after LAST_SQL on the open connection.
    Result run();

    // The engine's answer that another program holds what a script needs:
    // a row it changes (held past the wait, or changed meanwhile) or an
    // object it drops that the other program uses.
    static bool heldByAnother(const DbError& error);

    // The file name of script n: "aendern<n>.sql".
    static QString fileName(int number);
    static constexpr int kLastScript = 500;
    // How long one try of a script waits for a lock another program holds.
    static constexpr int kTrySeconds = 1;

private:
    void status(const QString& line, int severity = Information);

    Connection& db_;
    QString folder_;
};

} // namespace data
