// The database change scripts: "aendern" + number + ".sql" in the folder
// "Sql" of the installation, run in ascending order after the number stored
// in LAST_SQL, each in a transaction of its own that also stores its number.
//
// A script may commit inside itself (its DDL before the data that uses it).
// Each such commit also stores how far the script got (KONFIG
// LAST_SQL_SCHRITT: script number, statements done and a digest of those
// statements), and the script's last commit stores its number in LAST_SQL and
// drops that row. A run killed anywhere therefore leaves the database exactly
// at a recorded point, and the next run goes on right after it instead of
// running committed DDL again; LAST_SQL itself stays a plain number.
#include "installer/UpdateInstaller.h"

#include "data/Script.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace tesquin {
namespace {

const QString kGlobal = QStringLiteral("$$GLOBAL$$");
const QString kLastSql = QStringLiteral("LAST_SQL");
// A database that already has this index ran the first four scripts before their number was kept.
const QString kScriptFourIndex = QStringLiteral("FESTABZEICHENTEILNEHMER_FK3");
constexpr int kLastScript = 500;
const QString kStep = QStringLiteral("LAST_SQL_SCHRITT");

// What a run killed inside a script had committed of it.
struct Step {
    int script = 0;
    int done = 0;
    QString digest;
};

// The digest of the first `done` statements: what a stored step vouches for.
QString digestOf(const QList<data::ScriptStatement>& statements, int done) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int i = 0; i < done && i < int(statements.size()); ++i) {
        hash.addData(statements[i].sql.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<Step> readStep(data::Connection& db) {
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

void writeStep(data::Connection& db, const Step& step) {
    const QVariantMap p{
        {"VAR", kStep},
        {"PC", kGlobal},
        {"WERT", QStringLiteral("%1;%2;%3").arg(step.script).arg(step.done).arg(step.digest)}};
    if (db.execute(QStringLiteral("update konfig set wert = :WERT where var = :VAR and pc = :PC"), p) == 0)
        db.execute(QStringLiteral("insert into konfig (pc, var, wert) values (:PC, :VAR, :WERT)"), p);
}

void dropStep(data::Connection& db) {
    db.execute(QStringLiteral("delete from konfig where var = :VAR and pc = :PC"),
               {{"VAR", kStep}, {"PC", kGlobal}});
}

} // namespace

int TUpdateInstaller::ReadLastSql() {
    const QVariant v =
        IBODatabase.selectValue(QStringLiteral("select wert from konfig where var = :VAR and pc = :PC"),
                                {{"VAR", kLastSql}, {"PC", kGlobal}});
    bool ok = false;
    int number = v.isNull() ? 0 : v.toString().trimmed().toInt(&ok);
    if (!ok || number < 0) number = 0;
    if (number < 4 &&
        IBODatabase
                .selectValue(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = :NAME"),
                             {{"NAME", kScriptFourIndex}})
                .toInt() > 0) {
        number = 4;
        WriteLastSql(number);
    }
    AddStatus(QStringLiteral("LastSQL = ") + QString::number(number));
    return number;
}

void TUpdateInstaller::WriteLastSql(int number) {
    AddStatus(QStringLiteral("Setze LastSQL auf ") + QString::number(number));
    const QVariantMap p{{"VAR", kLastSql}, {"PC", kGlobal}, {"WERT", QString::number(number)}};
    // A database without the row would start over with the first script at every run.
    if (IBODatabase.execute(QStringLiteral("update konfig set wert = :WERT where var = :VAR and pc = :PC"),
                            p) == 0)
        IBODatabase.execute(QStringLiteral("insert into konfig (pc, var, wert) values (:PC, :VAR, :WERT)"),
                            p);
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
    bool failed = false;
    int count = 0;
    const int last = ReadLastSql();
    std::optional<Step> step = readStep(IBODatabase);
    if (step && step->script != last + 1) {
        // Left by a script that was completed since, or unreadable: nothing to go on with.
        AddStatus(QStringLiteral("Der gespeicherte Stand eines abgebrochenen Skripts (%1) passt nicht zu "
                                 "LastSQL %2 und wird verworfen.")
                      .arg(step->script)
                      .arg(last),
                  exchange::Warnung);
        dropStep(IBODatabase);
        step.reset();
    }
    AddStatus(QStringLiteral("Datenbank-Update wird durchgeführt ..."));
    for (int j = last + 1; j <= kLastScript; ++j) {
        QCoreApplication::processEvents();
        const QString name = QStringLiteral("aendern") + QString::number(j) + QStringLiteral(".sql");
        const QString path = exchange::withSlash(folder) + QStringLiteral("Sql/") + name;
        AddStatus(path);
        if (!QFileInfo(path).isFile()) break;
        try {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw data::DbError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path));
            const QString text = QString::fromUtf8(f.readAll());
            const QList<data::ScriptStatement> statements = data::splitScript(text);
            data::ScriptOptions options;
            options.name = name;
            if (step && step->script == j) {
                if (step->done > int(statements.size()) || digestOf(statements, step->done) != step->digest)
                    throw data::DbError(
                        QStringLiteral("%1 wurde in einem abgebrochenen Lauf bis zur Anweisung %2 ausgeführt "
                                       "und ist seither verändert; das Skript kann nicht fortgesetzt werden.")
                            .arg(name)
                            .arg(step->done));
                AddStatus(
                    QStringLiteral("%1 wurde in einem abgebrochenen Lauf bis zur Anweisung %2 ausgeführt; "
                                   "es wird mit Anweisung %3 fortgesetzt.")
                        .arg(name)
                        .arg(step->done)
                        .arg(step->done + 1),
                    exchange::Warnung);
                options.skip = step->done;
            }
            options.beforeCommit = [&](int done) {
                writeStep(IBODatabase, {j, done, digestOf(statements, done)});
            };
            IBODatabase.startTransaction();
            data::runScript(IBODatabase, text, options);
            WriteLastSql(j);
            dropStep(IBODatabase);
            IBODatabase.commit();
            step.reset();
            ++count;
        } catch (const data::DbError& e) {
            IBODatabase.rollback();
            IB_ScriptError(e);
            failed = true;
            // The scripts after it build on it: the run ends here.
            break;
        }
    }
    if (failed) {
        SetCaption(QStringLiteral("Fehler beim Update der Datenbank!"));
        platform::showError(Caption);
        AddStatus(Caption, exchange::Fehler);
    } else if (count > 0) {
        SetCaption(QStringLiteral("Datenbank Update OK"));
        platform::showInformation(Caption);
        AddStatus(Caption, exchange::Information);
    }
    return !failed;
}

} // namespace tesquin
