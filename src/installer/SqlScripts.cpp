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

QString TUpdateInstaller::ScriptErrorText(const data::DbError& error, const std::optional<data::DbError>& engine) {
    QString text = QStringLiteral("Fehler: ") + data::errorText(error);
    // Another program holding what the script needs is told in words only:
    // the engine's text and the SQL would tell the user nothing more.
    if (engine && !data::ChangeScripts::heldByAnother(*engine))
        text += QStringLiteral("\r\r") + QStringLiteral("SQL: ") + data::sqlCodeText(engine->sqlCode()) +
                QStringLiteral("\r\r") + QStringLiteral("Statement: ") + engine->statement();
    return text;
}

void TUpdateInstaller::IB_ScriptError(const data::DbError& error, const std::optional<data::DbError>& engine,
                                      const QString& script) {
    const QString text = ScriptErrorText(error, engine);
    AddStatus(text, exchange::Fehler);
    // The engine's own text and the failing statement: for the log only.
    if (!error.engineText().isEmpty())
        JvLogFile.add(Caption, exchange::Fehler, (script.isEmpty() ? QString() : script + QStringLiteral(": ")) +
                                                     error.engineText());
    platform::showError(text);
}

bool TUpdateInstaller::RunSqlScripts(const QString& folder) {
    const data::ChangeScripts::Result result =
        scriptsOf(*this, exchange::withSlash(folder) + QStringLiteral("Sql")).run();
    if (result.error) {
        IB_ScriptError(*result.error, result.engineError, result.script);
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
