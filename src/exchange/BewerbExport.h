#pragma once
// The export of one competition into a transfer file: the file name rule,
// the copy of the template, and the 36 tables written in a fixed order, each
// with its status line and its rows (all rows of the master tables the
// competition's rows point to, the competition's rows of every other table,
// and of KLASSEN and SCHUETZEN the rows the competition uses, each once).
//
// Rows keep every value, keys included; columns are matched by name, so a
// column the file lacks is left out and one that only the file has stays
// empty. Each table is committed in the file once it is copied: a failure
// leaves the tables before it in the file (the caller calls the file
// incomplete) and passes on. The main database is only read.
#include <QString>
#include <QVector>

#include <functional>

class QProgressBar;

namespace data {
class Connection;
}

namespace bewerbexport {

struct Table {
    const char* name;
    const char* status;
    // The row condition with the parameter BEWERB_ID; nullptr: all rows.
    const char* condition;
};
// The tables in the order they are written.
const QVector<Table>& Tables();

// ".FDB" appended unless the upper-cased name ends in it; empty stays empty.
QString CompleteFileName(const QString& fileName);

// Why the file may not be the target: the open main database and the
// template itself would be overwritten by the template copy. Empty when it may.
QString RefusedTarget(const QString& fileName, const QString& templateFile,
                      const data::Connection& mainDatabase);

// Copies the template over the target (an existing file is replaced without
// a question, in one step, so a failed copy leaves it as it was). Empty on
// success, else the German reason.
QString CopyTemplate(const QString& templateFile, const QString& target);

// Writes the competition's tables from source into the open transfer file.
void ExportTables(data::Connection& source, data::Connection& target, int bewerbId,
                  const std::function<void(const QString&)>& status, QProgressBar* progress = nullptr);

} // namespace bewerbexport
