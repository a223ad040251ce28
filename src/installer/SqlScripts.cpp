// The database change scripts of the installation folder ("Sql"), run
// through the data layer's runner (data/ChangeScripts.h), which keeps
// LAST_SQL and the resumable record of a script killed half-way; here only
// what the installer's window shows of it.
#include "installer/UpdateInstaller.h"

#include "data/ChangeScripts.h"
#include "platform/Messages.h"

#include <QCoreApplication>

namespace tesquin {

namespace {

data::ChangeScripts scriptsOf(TUpdateInstaller& installer, const QString& folder) {
    data::ChangeScripts scripts(installer.IBODatabase, folder);
    scripts.onStatus = [&installer](const QString& line, int severity) {
        installer.AddStatus(line, severity);
    };
    scripts.beforeEachScript = [] { QCoreApplication::processEvents(); };
    return scripts;
}

} // namespace

int TUpdateInstaller::ReadLastSql() {
    return scriptsOf(*this, {}).readLastSql();
}

void TUpdateInstaller::WriteLastSql(int number) {
    scriptsOf(*this, {}).writeLastSql(number);
}

QString TUpdateInstaller::ScriptErrorText(const data::DbError& error) {
    return QStringLiteral("Fehler: ") + error.message() + QStringLiteral("\r\r") + QStringLiteral("SQL: ") +
           data::sqlCodeText(error.sqlCode()) + QStringLiteral("\r\r") + QStringLiteral("Statement: ") +
           error.statement();
}

void TUpdateInstaller::IB_ScriptError(const data::DbError& error) {
    const QString text = ScriptErrorText(error);
    AddStatus(text, exchange::Fehler);
    platform::showError(text);
}

bool TUpdateInstaller::RunSqlScripts(const QString& folder) {
    const data::ChangeScripts::Result result =
        scriptsOf(*this, exchange::withSlash(folder) + QStringLiteral("Sql")).run();
    if (result.error) {
        IB_ScriptError(*result.error);
        SetCaption(QStringLiteral("Fehler beim Update der Datenbank!"));
        platform::showError(Caption);
        AddStatus(Caption, exchange::Fehler);
    } else if (result.ran > 0) {
        SetCaption(QStringLiteral("Datenbank Update OK"));
        platform::showInformation(Caption);
        AddStatus(Caption, exchange::Information);
    }
    return !result.error;
}

} // namespace tesquin
