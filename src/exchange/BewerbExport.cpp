/*
 * Writes one competition into a transfer database made from a template file. The caller completes
 * the file name, has the target checked by RefusedTarget, copies the template over it with
 * CopyTemplate and then fills the opened file with ExportTables. The order matters, since the copy
 * replaces whatever the target holds. The file steps report problems as text, while ExportTables
 * lets exceptions through.
 */
#include "exchange/BewerbExport.h"

#include "core/tools/DBTools.h"
#include "data/Connection.h"
#include "data/Dataset.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace bewerbexport {

namespace {
// These conditions are placed behind WHERE as they stand. Each uses the single parameter
// BEWERB_ID, so one entry in the parameter map serves them all, even where the name occurs several
// times.
constexpr const char* ofBewerb = "BEWERB_ID = :BEWERB_ID";
// The master classes the competition's classes and teams use (a team's
// class is the master class of its tournament class).
constexpr const char* klassenOfBewerb =
    "KLASSEN_ID IN (SELECT tk.KLASSEN_ID FROM TURNIERKLASSEN tk WHERE tk.BEWERB_ID = :BEWERB_ID "
    "UNION SELECT tk.KLASSEN_ID FROM MANNSCHAFT m JOIN TURNIERKLASSEN tk ON tk.BEWERB_ID = m.BEWERB_ID "
    "AND tk.TURNIERKLASSEN_ID = m.TURNIERKLASSEN_ID WHERE m.BEWERB_ID = :BEWERB_ID "
    "UNION SELECT fk.KLASSEN_ID FROM FESTKLASSEN fk WHERE fk.BEWERB_ID = :BEWERB_ID "
    "UNION SELECT pk.KLASSEN_ID FROM PISTOLENKLASSEN pk WHERE pk.BEWERB_ID = :BEWERB_ID)";
// The IN test gives a SCHUETZEN row once, even if several TEILNEHMER rows name it; a join would
// repeat it.
constexpr const char* schuetzenOfBewerb =
    "SCHUETZEN_ID IN (SELECT t.SCHUETZEN_ID FROM TEILNEHMER t WHERE t.BEWERB_ID = :BEWERB_ID)";

// Resolves links and relative parts so that two spellings of one file compare equal.
// canonicalFilePath is empty for a file that does not exist, so a new target falls back to its
// absolute path; otherwise a new target and a missing template would look like the same file.
QString canonical(const QString& file) {
    const QFileInfo info(file);
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}
} // namespace

// The list is built at the first call and shared afterwards. Its order is the write order, and
// ExportTables commits after each entry, so moving an entry changes what a broken export leaves
// behind.
const QVector<Table>& Tables() {
    static const QVector<Table> tables{
        {"BEW_ART", "Exportiere Bewerbsart ...", nullptr},
        {"BEWERB", "Exportiere Bewerb ...", ofBewerb},
        {"UNTERBEWERB", "Exportiere Unterbewerb ...", ofBewerb},
        {"KLASSEN", "Exportiere Klassen ...", klassenOfBewerb},
        {"MANNSCHAFT", "Exportiere Mannschaften ...", ofBewerb},
        {"EHRENBEWERB", "Exportiere Ehrenscheibenbewerbe ...", ofBewerb},
        {"EHRENERGEBNIS", "Exportiere Ehrenscheibenergebnisse ...", ofBewerb},
        {"EHRENSCHUSS", "Exportiere Ehrenschuss ...", ofBewerb},
        {"ABZEICHEN", "Exportiere Abzeichen ...", nullptr},
        {"ANREDE", "Exportiere Anrede ...", nullptr},
        {"DURCHGANG", "Exportiere Durchgang ...", ofBewerb},
        {"DURCHGANG2", "Exportiere Durchgang2 ...", ofBewerb},
        {"FESTABZEICHENTEILNEHMER", "Exportiere Festabzeichenteilnehmer ...", ofBewerb},
        {"FESTKLASSEN", "Exportiere Festklassen ...", ofBewerb},
        {"FESTMANNSCHAFT", "Exportiere Festmannschaft ...", ofBewerb},
        {"FESTMANNSCHAFTTEILNEHMER", "Exportiere Festmannschaftteilnehmer ...", ofBewerb},
        {"FESTSERIEN", "Exportiere Festserien ...", ofBewerb},
        {"FESTTEILNEHMERKLASSEN", "Exportiere Festteilnehmerklassen ...", ofBewerb},
        {"FINALE", "Exportiere Finale ...", ofBewerb},
        {"FINALE2013", "Exportiere Finale2013 ...", ofBewerb},
        {"MUNITION", "Exportiere Munition ...", nullptr},
        {"MUNITION_VERKAUF", "Exportiere Munition_verkauf ...", ofBewerb},
        {"ORTE", "Exportiere Orte ...", nullptr},
        {"VEREINE", "Exportiere Vereine ...", nullptr},
        {"PUNKTE", "Exportiere Punkte ...", ofBewerb},
        {"RNDDATEN", "Exportiere Rnddaten ...", ofBewerb},
        {"RNDMTEI", "Exportiere Rndmtei ...", ofBewerb},
        {"TEILNEHMER", "Exportiere Teilnehmer ...", ofBewerb},
        {"TURNIERKLASSEN", "Exportiere Turnierklassen ...", ofBewerb},
        {"PISTOLENBEWERB", "Exportiere Pistolenbewerbe ...", ofBewerb},
        {"PISTOLENKLASSEN", "Exportiere Pistolenklassen ...", ofBewerb},
        {"PISTOLENMANNSCHAFT", "Exportiere Pistolenmannschaft ...", ofBewerb},
        {"PISTOLENMANNSCHAFTTEILNEHMER", "Exportiere Pistolenmannschaftteilnehmer ...", ofBewerb},
        {"PISTOLEN_TEILNEHMER_BEWERB", "Exportiere Pistolenteilnehmerbewerb ...", ofBewerb},
        {"DURCHGANG3", "Exportiere Durchgang3 ...", ofBewerb},
        {"SCHUETZEN", "Exportiere Schützen ...", schuetzenOfBewerb},
    };
    return tables;
}

// "Pokal" becomes "Pokal.FDB", "pokal.fdb" stays as it is, and "Pokal.gdb" becomes
// "Pokal.gdb.FDB", since another ending is not replaced.
QString CompleteFileName(const QString& fileName) {
    if (fileName.isEmpty() || fileName.toUpper().endsWith(QLatin1String(".FDB"))) return fileName;
    return fileName + QStringLiteral(".FDB");
}

QString RefusedTarget(const QString& fileName, const QString& templateFile,
                      const data::Connection& mainDatabase) {
    const QString target = canonical(fileName);
    QStringList protectedFiles{canonical(templateFile)};
    // The path of a database on a server belongs to that machine and says nothing about local
    // files, so only a local one is compared.
    if (mainDatabase.isLocal() && !mainDatabase.file().isEmpty())
        protectedFiles << canonical(mainDatabase.file());
    if (protectedFiles.contains(target))
        return QStringLiteral("Die Exportdatei darf nicht die Datenbank oder die Vorlage sein!");
    return {};
}

QString CopyTemplate(const QString& templateFile, const QString& target) {
    QFile source(templateFile);
    if (!source.exists()) return QStringLiteral("Die Vorlage \"%1\" wurde nicht gefunden!").arg(templateFile);
    auto failed = [&](const QString& why) {
        return QStringLiteral("Die Vorlage \"%1\" konnte nicht nach \"%2\" kopiert werden: %3")
            .arg(templateFile, target, why);
    };
    if (!source.open(QIODevice::ReadOnly)) return failed(source.errorString());
    // QSaveFile writes to a temporary file and puts it in the target's place only at commit; every
    // return before that leaves an existing target untouched.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return failed(out.errorString());
    // Copies in blocks of 65536 bytes: a template of 150000 bytes takes two full blocks, one of
    // 18928 and a last read that gives 0.
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        // A negative count is a read error and 0 is the end of the file; taking both as the end
        // would commit a cut-off copy.
        if (n < 0) {
            out.cancelWriting();
            return failed(source.errorString());
        }
        if (n == 0) break;
        // A short write counts as a failure too, as the rest of the block would be lost.
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return failed(out.errorString());
        }
    }
    // The replacement itself happens here and can still fail, so success is known only after this
    // call.
    if (!out.commit()) return failed(out.errorString());
    return {};
}

void ExportTables(data::Connection& source, data::Connection& target, int bewerbId,
                  const std::function<void(const QString&)>& status, QProgressBar* progress) {
    for (const Table& t : Tables()) {
        // Sent before the table is read, so after a failure the last status names the table that
        // failed. The function must not be empty, as calling an empty std::function throws.
        status(QString::fromUtf8(t.status));
        const QString table = QString::fromLatin1(t.name);
        QString sql = QStringLiteral("SELECT * FROM ") + table;
        QVariantMap params;
        // The parameter is added only along with a condition, because the statement for a whole
        // table has no BEWERB_ID to fill.
        if (t.condition) {
            sql += QStringLiteral(" WHERE ") + QString::fromLatin1(t.condition);
            params.insert(QStringLiteral("BEWERB_ID"), bewerbId);
        }
        // Queried before the target's transaction starts, so an error in reading the source leaves
        // no transaction open in the file.
        auto rows = data::Dataset::query(source, sql, params);
        target.startTransaction();
        try {
            // Lives inside the try block, so after a failure it is gone before the rollback runs.
            data::Dataset into(target, table);
            CopyTableData(*rows, into, progress);
            target.commit();
        } catch (...) {
            // Takes back only the current table: if UNTERBEWERB fails, BEW_ART and BEWERB stay
            // committed. The exception then goes on unchanged and ends the loop.
            target.rollback();
            throw;
        }
    }
}

} // namespace bewerbexport
