/*
 * Guards a delete by comparing two snapshots of the rows that go with it. Both note() and check()
 * go through read(), which turns one table's condition into a hash of record key and record
 * version, so the two snapshots are directly comparable. note() keeps each condition beside its
 * hash, and check() later runs the same conditions again and throws at the first row that is new
 * or carries another version. RowOfDeleteWords() supplies the German words for that message.
 */
#include "core/datamodule/RowsOfDelete.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/Query.h"

#include <QSet>

// The lookup is exact, so a name not in upper case gets the general "ein Datensatz", as does a
// table without an entry. Each phrase carries its article because check() puts it straight after
// "wurde inzwischen".
QString RowOfDeleteWords(const QString& table) {
    static const QHash<QString, QString> words = {
        {QStringLiteral("DURCHGANG"), QStringLiteral("ein Ergebnis")},
        {QStringLiteral("DURCHGANG2"), QStringLiteral("ein Ergebnis")},
        {QStringLiteral("DURCHGANG3"), QStringLiteral("ein Ergebnis")},
        {QStringLiteral("GESFIN"), QStringLiteral("ein Finalergebnis")},
        {QStringLiteral("FINALE"), QStringLiteral("ein Finalergebnis")},
        {QStringLiteral("FINALE2013"), QStringLiteral("ein Finalergebnis")},
        {QStringLiteral("EHRENERGEBNIS"), QStringLiteral("ein Ehrenscheibenergebnis")},
        {QStringLiteral("EHRENSCHUSS"), QStringLiteral("ein Ehrenschuss")},
        {QStringLiteral("RNDMTEI"), QStringLiteral("eine Rundeneinteilung")},
        {QStringLiteral("FESTSERIEN"), QStringLiteral("eine Serie")},
        {QStringLiteral("FESTTEILNEHMERKLASSEN"), QStringLiteral("eine Eintragung")},
        {QStringLiteral("FESTABZEICHENTEILNEHMER"), QStringLiteral("ein Abzeichen")},
        {QStringLiteral("FESTMANNSCHAFTTEILNEHMER"), QStringLiteral("eine Mannschaftszuordnung")},
        {QStringLiteral("PISTOLENMANNSCHAFTTEILNEHMER"), QStringLiteral("eine Mannschaftszuordnung")},
        {QStringLiteral("PISTOLENMANNSCHAFT"), QStringLiteral("eine Mannschaft")},
        {QStringLiteral("PISTOLENKLASSEN"), QStringLiteral("eine Klasse")},
        {QStringLiteral("PISTOLEN_TEILNEHMER_BEWERB"), QStringLiteral("eine Eintragung")},
        {QStringLiteral("HANDEINGABE"), QStringLiteral("eine Handeingabe")},
        {QStringLiteral("MUNITION_VERKAUF"), QStringLiteral("ein Munitionsverkauf")},
        {QStringLiteral("SERIEN_VERKAUF"), QStringLiteral("ein Serienverkauf")},
        {QStringLiteral("KONVERT_MITGLIED"), QStringLiteral("eine Mitgliedsnummer")},
        {QStringLiteral("SCHUETZEN_EREIGNIS"), QStringLiteral("eine Veranstaltung")},
    };
    return words.value(table, QStringLiteral("ein Datensatz"));
}

// Table and condition are joined into the statement as they stand; only params are bound. Both
// must therefore come from code, with user values passed as parameters.
NotedRows::Versions NotedRows::read(data::Connection& connection, const RowsOfDelete& rows) {
    data::Query q(connection, QStringLiteral("select rdb$db_key, rdb$record_version from ") + rows.table +
                                  QStringLiteral(" where ") + rows.where);
    q.bind(rows.params);
    q.exec();
    Versions v;
    // A condition that matches nothing gives an empty hash, against which any row found later
    // counts as newly stored.
    while (q.next())
        v.insert(q.value(0).toByteArray(), q.value(1).toLongLong());
    return v;
}

namespace {

// The lists' work tables: every print of a list rewrites its competition's
// rows there from the rows the user entered, so a row of theirs written
// since the question is another station's print, no change of what the
// delete takes. They go with the delete, unnoted.
bool isWorkTable(const QString& table) {
    static const QSet<QString> work = {
        QStringLiteral("GESAMT"),           QStringLiteral("RUNDENGESAMT"),
        QStringLiteral("RNDDATEN"),         QStringLiteral("MANNSCHAFTSAUSWERTUNG"),
        QStringLiteral("MANAUSPUNKTE"),     QStringLiteral("MANNSCHAFTSVERGLEICHSKAMPF"),
        QStringLiteral("FESTGESAMT"),       QStringLiteral("FESTMANNSCHAFTAUSWERTUNG"),
        QStringLiteral("EHRENAUS"),
    };
    return work.contains(table);
}

} // namespace

NotedRows NotedRows::note(data::Connection& connection, const QList<RowsOfDelete>& rows) {
    NotedRows n;
    // rows_ and versions_ grow together, as check() pairs them by index; a work table is skipped
    // before either gets an entry.
    for (const RowsOfDelete& r : rows) {
        if (isWorkTable(r.table)) continue;
        n.rows_.append(r);
        n.versions_.append(read(connection, r));
    }
    return n;
}

void NotedRows::check(data::Connection& connection, const QString& who) const {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const Versions now = read(connection, rows_[i]);
        // Walks the present rows only, so a noted row that has vanished is not met. Noted {A:5,
        // B:7} and now {A:5, B:9, C:1}: A passes, B is told as "geändert", C as "gespeichert".
        // Whichever of B and C the hash yields first ends the check.
        for (auto it = now.begin(); it != now.end(); ++it) {
            const auto was = versions_[i].constFind(it.key());
            // The end test has to come first, since a key that was not noted has no version to
            // read.
            if (was != versions_[i].constEnd() && *was == it.value()) continue;
            const QString done =
                was == versions_[i].constEnd() ? QStringLiteral("gespeichert") : QStringLiteral("geändert");
            throw data::Refused(
                QStringLiteral(
                    "An einer anderen Station wurde inzwischen %1 von %2 %3; es wurde nichts "
                    "gelöscht. Bitte prüfen Sie es und löschen Sie noch einmal, wenn trotzdem alles "
                    "weg soll.")
                    .arg(RowOfDeleteWords(rows_[i].table), who, done));
        }
    }
}
