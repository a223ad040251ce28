/*
 * Exports the current competition's participants as CSV start lists. Both exports take the same
 * path: check the folder, derive the file name from the current TBewerb row, collect the lines,
 * and let Schreiben replace the file. Disag remembers in DISAG_EXPORT how far it got and moves
 * that mark only after the file is written; Meyton keeps no mark and lists everybody each time. A
 * missing folder is reported and returns false, while a failed write leaves as an exception.
 */
#include "scoring/Startlisten.h"

#include "core/tools/ToolUnit.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global_helpers.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dates.h"
#include "data/Query.h"
#include "platform/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <stdexcept>

namespace startlisten {

namespace {

// A Disag field: its separator and line breaks would shift the columns.
QString disagFeld(QString s) {
    // Replaced one for one: "A;B" becomes "A B", so a line keeps its nine fields.
    for (QChar& c : s)
        if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return s;
}

// A text inside the Meyton name's double quotes.
QString meytonText(QString s) {
    // A semicolon may stay here, unlike in disagFeld, because the name stands between double
    // quotes.
    s.remove(QLatin1Char('"'));
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}

const QString kNichtGefunden = QStringLiteral("Das Exportverzeichnis wurde nicht gefunden!");
const QString kExportiert = QStringLiteral("Die Startliste wurde exportiert.");

} // namespace

QString Dateiname(const QString& folder, const QString& bezeichnung) {
    return CheckPath(folder) + BewerbOhneUmlaute(bezeichnung) + QStringLiteral(".csv");
}

bool OrdnerVorhanden(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

void Schreiben(const QString& path, const QStringList& lines) {
    // The byte-order mark comes first even when there are no lines; the file then consists of
    // these three bytes.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile file(path);
    // The conditions run in this order and stop at the first failure. Without a successful commit
    // QSaveFile discards its temporary file, so the old list stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2").arg(path, file.errorString()).toStdString());
}

int CsvDateienLoeschen(const QString& folder) {
    // QDir takes an empty path as the current directory; without this check the program would
    // delete the CSV files of its own working directory.
    if (folder.isEmpty()) return 0;
    QDir dir(folder);
    if (!dir.exists()) return 0;
    int deleted = 0;
    // Links are not followed: a link named "*.csv" may point anywhere.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    // A file that cannot be removed, for instance because another program holds it, is left out of
    // the count and does not stop the loop.
    for (const QFileInfo& f : files)
        if (f.isFile() && !f.isSymLink() && QFile::remove(f.absoluteFilePath())) ++deleted;
    return deleted;
}

QString DisagZeile(const DisagTeilnehmer& t) {
    // The system's own mark of no birth date is the year 1899.
    const int jahr = t.gebDatum.isValid() && !data::dateMeansNone(t.gebDatum) ? t.gebDatum.year() : 1899;
    // The order of the fields is the format. Only the year of the birth date goes out, and numbers
    // need no cleaning.
    return QStringList{disagFeld(t.vorname),    disagFeld(t.zuname),     QString::number(jahr),
                       disagFeld(t.verein),     QString::number(t.schuetzenNr), disagFeld(t.geschlecht),
                       disagFeld(t.strasse),    disagFeld(t.plz),        disagFeld(t.ort)}
        .join(QLatin1Char(';'));
}

QString MeytonKopf() {
    return QStringLiteral("#StartNr.;Name;PaßNr.;Mannschaft;MNr.;Verein;VNr.;StandNr.;");
}

// Number 7 and id 42 with the names Z and V give 7;"Z, V";42;"";0;"";0;0; which fills the eight
// columns of MeytonKopf. The id goes into the PaßNr. column; team, club and stand are constants.
QString MeytonZeile(int schuetzenNr, const QString& zuname, const QString& vorname, int schuetzenId) {
    return QStringLiteral("%1;\"%2, %3\";%4;\"\";0;\"\";0;0;")
        .arg(schuetzenNr)
        .arg(meytonText(zuname), meytonText(vorname))
        .arg(schuetzenId);
}

bool TStartlistenExport::Disag(const QString& folder) {
    if (!OrdnerVorhanden(folder)) {
        platform::showError(TranslateString(kNichtGefunden));
        return false;
    }
    data::Dataset& b = dm_.TBewerb;
    b.Refresh(); // another workstation may have exported since
    const int bewerbId = b.FieldByName("BEWERB_ID").AsInteger();
    const QString file = Dateiname(folder, b.FieldByName("BEZEICHNUNG").AsString());
    status(TranslateString(QStringLiteral("Exportiere Disag-Startliste ...")));
    status(QString());
    status(file);
    status(QString());

    data::Query q(dm_.IBODatabase,
                  "select schuetzen_nr, zuname, vorname, geb_datum, verein_bezeichnung, nation, plz, ort, anrede, "
                  "strasse, geschlecht from teilnehmer_v1 where bewerb_id = :bewerb_id and schuetzen_nr > :last_nr "
                  "order by schuetzen_nr");
    q.bind("bewerb_id", bewerbId);
    // The comparison is strict: with the mark at 40 and numbers up to 43, the rows 41, 42 and 43
    // are listed. The new file holds just these three, not those exported earlier.
    q.bind("last_nr", b.FieldByName("DISAG_EXPORT").AsInteger());
    q.exec();
    QStringList lines;
    QStringList names;
    while (q.next()) {
        DisagTeilnehmer t;
        t.schuetzenNr = q.value(0).toInt();
        t.zuname = q.value(1).toString();
        t.vorname = q.value(2).toString();
        t.gebDatum = q.value(3).toDateTime().date();
        t.verein = q.value(4).toString();
        // Values are read by their place in the select list; 5 (nation) and 8 (anrede) are passed
        // over. A change to the column order has to be followed here.
        t.plz = q.value(6).toString();
        t.ort = q.value(7).toString();
        t.strasse = q.value(9).toString();
        t.geschlecht = q.value(10).toString();
        lines.append(DisagZeile(t));
        names.append(t.zuname + QLatin1Char(' ') + t.vorname);
    }
    q.close();
    // Leaves before the file and the mark are touched, so the list of the previous export stays in
    // the folder.
    if (lines.isEmpty()) {
        status(TranslateString(QStringLiteral("Keine neuen Teilnehmer zu exportieren ...")));
        status(QString());
        platform::showInformation(TranslateString(QStringLiteral("Keine neuen Teilnehmer zu exportieren!")));
        return false;
    }
    status(TranslateString(QStringLiteral("Exportiere Teilnehmer ...")));
    status(QString());
    for (const QString& n : names)
        status(n);
    // The file comes before the mark. If writing throws, DISAG_EXPORT is unchanged and the next
    // export lists the same participants again; the other way round they would be skipped.
    Schreiben(file, lines);
    b.Edit();
    try {
        b.FieldByName("DISAG_EXPORT").SetAsInteger(dm_.GetMaxschuetzenNr(bewerbId));
        b.Post();
    } catch (...) {
        // Takes the row out of editing before the error goes on to the caller. The file is already
        // written by then, but the mark was not posted.
        b.Cancel();
        throw;
    }
    status(QString());
    status(TranslateString(kExportiert));
    platform::showInformation(TranslateString(kExportiert));
    return true;
}

bool TStartlistenExport::Meyton(const QString& folder) {
    if (!OrdnerVorhanden(folder)) {
        platform::showError(TranslateString(kNichtGefunden));
        return false;
    }
    data::Dataset& b = dm_.TBewerb;
    const QString file = Dateiname(folder, b.FieldByName("BEZEICHNUNG").AsString());
    status(TranslateString(QStringLiteral("Exportiere Meyton-Startliste ...")));
    status(QString());
    status(file);
    status(QString());

    // The names in one statement: the participant dataset's own name columns
    // cost three statements per row.
    QHash<int, QPair<QString, QString>> namen;
    // Keyed by schuetzen_id, the same id the loop below reads from each row of the participant
    // dataset.
    data::Query q(dm_.IBODatabase, "select s.schuetzen_id, s.zuname, s.vorname from teilnehmer t "
                                   "join schuetzen s on s.schuetzen_id = t.schuetzen_id where t.bewerb_id = :B");
    q.bind("B", b.FieldByName("BEWERB_ID").Value());
    q.exec();
    while (q.next())
        namen.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2).toString()});
    q.close();

    // Every row of the participant dataset in its order, without moving it.
    data::Dataset& t = dm_.TTeilnehmer;
    const QStringList fields = t.FieldNames();
    const int nrField = int(fields.indexOf(QStringLiteral("SCHUETZEN_NR")));
    const int idField = int(fields.indexOf(QStringLiteral("SCHUETZEN_ID")));
    QStringList lines{MeytonKopf()};
    // A dataset that is not open counts as having no rows, and the file then holds the heading
    // alone.
    for (int row = 0, rows = t.Active() ? t.RecordCount() : 0; row < rows; ++row) {
        const int id = t.valueAt(row, idField).toInt();
        // An id the query did not return yields two empty names; the participant still gets a
        // line, with number and id.
        const auto name = namen.value(id);
        lines.append(MeytonZeile(t.valueAt(row, nrField).toInt(), name.first, name.second, id));
        status(name.first + QLatin1Char(' ') + name.second);
    }
    Schreiben(file, lines);
    status(QString());
    status(TranslateString(kExportiert));
    // Success shows only in the status lines here, whereas Disag also brings up a message.
    return true;
}

} // namespace startlisten
