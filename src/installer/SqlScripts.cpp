// The database change scripts: "aendern" + number + ".sql" in the folder
// "Sql" of the installation, run in ascending order after the number stored
// in LAST_SQL, each in a transaction of its own that also stores its number.
#include "installer/UpdateInstaller.h"

#include "data/Script.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace tesquin {
namespace {

const QString kGlobal = QStringLiteral("$$GLOBAL$$");
const QString kLastSql = QStringLiteral("LAST_SQL");
// A database that already has this index ran the first four scripts before their number was kept.
const QString kScriptFourIndex = QStringLiteral("FESTABZEICHENTEILNEHMER_FK3");
constexpr int kLastScript = 500;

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
            data::ScriptOptions options;
            options.name = name;
            IBODatabase.startTransaction();
            data::runScript(IBODatabase, text, options);
            WriteLastSql(j);
            IBODatabase.commit();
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
