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
// - The first failing script ends the run: its transaction is rolled back,
//   LAST_SQL keeps the last success, and the error names the script.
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
    // Stores it in the running transaction ("Setze LastSQL auf n").
    void writeLastSql(int number);

    struct Result {
        int ran = 0;                  // scripts that ran to their end
        std::optional<DbError> error; // the failing script's, naming it; empty on success
    };
    // Runs the scripts after LAST_SQL on the open connection.
    Result run();

    // The file name of script n: "aendern<n>.sql".
    static QString fileName(int number);
    static constexpr int kLastScript = 500;

private:
    void status(const QString& line, int severity = Information);

    Connection& db_;
    QString folder_;
};

} // namespace data
