#include "data/ChangeScripts.h"

#include "data/Connection.h"
#include "data/Script.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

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
    int done = 0;
    QString digest;
};

// The digest of the first `done` statements: what a stored step vouches for.
QString digestOf(const QList<ScriptStatement>& statements, int done) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int i = 0; i < done && i < int(statements.size()); ++i) {
        hash.addData(statements[i].sql.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

void writeSetting(Connection& db, const QString& var, const QString& value) {
    const QVariantMap p{{"VAR", var}, {"PC", kGlobal}, {"WERT", value}};
    if (db.execute(QStringLiteral("update konfig set wert = :WERT where var = :VAR and pc = :PC"), p) == 0)
        db.execute(QStringLiteral("insert into konfig (pc, var, wert) values (:PC, :VAR, :WERT)"), p);
}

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

void writeStep(Connection& db, const Step& step) {
    writeSetting(db, kStep, QStringLiteral("%1;%2;%3").arg(step.script).arg(step.done).arg(step.digest));
}

void dropStep(Connection& db) {
    db.execute(QStringLiteral("delete from konfig where var = :VAR and pc = :PC"),
               {{"VAR", kStep}, {"PC", kGlobal}});
}

// The engine's failure inside a script, told with the script's name; the
// engine's message, SQL code and statement stay for the detailed report.
DbError naming(const DbError& e, const QString& name) {
    return DbError(QStringLiteral("Das Änderungsskript %1 konnte nicht ausgeführt werden und wurde "
                                  "zurückgenommen: %2")
                       .arg(name, e.message()),
                   e.sqlCode(), e.codes(), e.context())
        .withStatement(e.statement());
}

} // namespace

ChangeScripts::ChangeScripts(Connection& db, const QString& folder) : db_(db), folder_(folder) {
    if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
}

QString ChangeScripts::fileName(int number) {
    return QStringLiteral("aendern") + QString::number(number) + QStringLiteral(".sql");
}

void ChangeScripts::status(const QString& line, int severity) {
    if (onStatus) onStatus(line, severity);
}

int ChangeScripts::readLastSql() {
    const QVariant v =
        db_.selectValue(QStringLiteral("select wert from konfig where var = :VAR and pc = :PC"),
                        {{"VAR", kLastSql}, {"PC", kGlobal}});
    bool ok = false;
    int number = v.isNull() ? 0 : v.toString().trimmed().toInt(&ok);
    if (!ok || number < 0) number = 0;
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

void ChangeScripts::writeLastSql(int number) {
    status(QStringLiteral("Setze LastSQL auf ") + QString::number(number));
    writeSetting(db_, kLastSql, QString::number(number));
}

ChangeScripts::Result ChangeScripts::run() {
    Result result;
    const int last = readLastSql();
    std::optional<Step> step = readStep(db_);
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
    for (int j = last + 1; j <= kLastScript; ++j) {
        if (beforeEachScript) beforeEachScript();
        const QString name = fileName(j);
        const QString path = folder_ + name;
        status(path);
        if (!QFileInfo(path).isFile()) break;
        try {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw DbError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path));
            const QString text = QString::fromUtf8(f.readAll());
            const QList<ScriptStatement> statements = splitScript(text);
            ScriptOptions options;
            options.name = name;
            if (step && step->script == j) {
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
                options.skip = step->done;
            }
            options.beforeCommit = [&](int done) { writeStep(db_, {j, done, digestOf(statements, done)}); };
            try {
                db_.startTransaction();
                runScript(db_, text, options);
                writeLastSql(j);
                dropStep(db_);
                db_.commit();
            } catch (const DbError& e) {
                throw naming(e, name);
            }
            step.reset();
            ++result.ran;
        } catch (const DbError& e) {
            db_.rollback();
            result.error = e;
            // The scripts after it build on it: the run ends here.
            break;
        }
    }
    return result;
}

} // namespace data
