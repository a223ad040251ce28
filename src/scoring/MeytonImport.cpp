/*
 * Reads targets and their hits from the Meyton database and writes them into the local datasets as
 * honour shots, series or results. OpenDB comes first; without a connection the list queries
 * return empty lists. Both imports go through walk, which fetches the hits in advance, finds each
 * shooter by start number and lets leseTreffer choose the writer from the current row of ziele_.
 * Importieren uses the row that is current when it is called, while ImportiereFest looks one up
 * for each discipline. Skipped hits set fehler, which Abschluss turns into the closing message.
 */
#include "scoring/MeytonImport.h"

#include "scoring/ImportZiele.h"
#include "core/tools/DBTools.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/datamodule/global_helpers.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QUuid>

#include <cmath>

namespace {

using Art = disagxml::Art;

const QString kMeytonZuViele = QStringLiteral("Fehler zu viele Schuss pro Serie!");

// Each case returns the same five columns with the same casts, because EhrenZieleSql adds its rows
// by union. Only the Festschiessen case has real values for zehntel and schuss_pro_serie; the
// others fill them with null and 0. The parameter :bewerb_id exists in every case, since the
// honour part uses it.
QString meytonZieleSql(Art art) {
    QString u;
    switch (art) {
    case Art::Festschiessen:
        u = QStringLiteral("select cast('U' as varchar(1)) as typ, unterbewerb_id, "
                           "cast(bezeichnung as varchar(120)) as bezeichnung, zehntel, schuss_pro_serie "
                           "from unterbewerb where bewerb_id = :bewerb_id");
        break;
    case Art::Meisterschaft:
        // The championship itself is the one result target.
        u = QStringLiteral("select cast('U' as varchar(1)) as typ, cast(1 as integer) as unterbewerb_id, "
                           "cast('Meisterschaft' as varchar(120)) as bezeichnung, cast(null as varchar(1)) as zehntel, "
                           "cast(0 as smallint) as schuss_pro_serie from rdb$database");
        break;
    case Art::Rundenwettkampf:
        u = QStringLiteral("select cast('U' as varchar(1)) as typ, unterbewerb_id, "
                           "cast(bezeichnung as varchar(120)) as bezeichnung, cast(null as varchar(1)) as zehntel, "
                           "cast(0 as smallint) as schuss_pro_serie from unterbewerb where bewerb_id = :bewerb_id");
        break;
    }
    return u + EhrenZieleSql();
}

int meytonBewerbId(TDM1& dm) { return OffenerBewerbId(dm); }

// A query on the Meyton side that must succeed; its failure carries the driver's text.
void run(QSqlQuery& q) {
    if (!q.exec()) throw data::DbError(q.lastError().text());
}

} // namespace

// The order counts: Scheiben joins these names into its SELECT and appends the values in the same
// order, so werte[i] belongs to column i of this list.
const QStringList& TMeytonImport::ScheibenSpalten() {
    static const QStringList c = {"ScheibenID", "StartNr",     "Nachname",   "Vorname",     "Klasse",
                                  "Verein",     "Rangliste",   "Trefferzahl", "TotalRing", "TotalRing01",
                                  "BesterTeiler01", "Zeitstempel"};
    return c;
}

// The target query is only prepared here; ZieleOeffnen opens it. Qt finds connections by name, and
// the random part of the name keeps several import objects from replacing each other's connection.
TMeytonImport::TMeytonImport(TDM1& dm, Art art, Status status)
    : dm_(dm), art_(art), status_(std::move(status)),
      ziele_(data::Dataset::query(dm.IBODatabase, meytonZieleSql(art))),
      connection_(QStringLiteral("meyton-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

TMeytonImport::~TMeytonImport() { CloseDB(); }

// Returns an empty string on success and otherwise the text to show. An earlier connection is
// closed first, so the method can be called again to reconnect.
QString TMeytonImport::OpenDB() {
    CloseDB();
    // Both protocols of the settings ("mysql-5", "MariaDB-10") are served by
    // the one driver; the settings give where and who.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connection_);
    if (!db.isValid()) return QStringLiteral("Der Datenbanktreiber für MySQL/MariaDB ist nicht installiert.");
    // No database is named for the connect; the USE statement below selects it.
    db.setDatabaseName(QString());
    db.setHostName(ZelvoConfig->GetMeyton_Server());
    db.setPort(ZelvoConfig->GetMeyton_Port());
    db.setUserName(ZelvoConfig->GetMeyton_User());
    db.setPassword(ZelvoConfig->GetMeyton_Password());
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"));
    if (!db.open()) {
        // The text is taken before CloseDB, which removes the connection it comes from.
        const QString text = db.lastError().text();
        CloseDB();
        return text;
    }
    // The password is needed only to connect.
    db.setPassword(QString());
    QSqlQuery q(db);
    for (const char* sql : {"SET NAMES utf8", "USE SSMDB2"})
        if (!q.exec(QString::fromLatin1(sql))) {
            const QString text = q.lastError().text();
            CloseDB();
            return text;
        }
    return {};
}

// Also forgets the hits read so far. Without a registered connection nothing else happens, so
// repeated calls and the one in the destructor need no check.
void TMeytonImport::CloseDB() {
    treffer_.clear();
    if (QSqlDatabase::contains(connection_)) {
        {
            // The handle lives in a block of its own because Qt wants no QSqlDatabase object left
            // when removeDatabase runs. The false keeps the lookup from opening the connection.
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }
}

bool TMeytonImport::Connected() const {
    return QSqlDatabase::contains(connection_) && QSqlDatabase::database(connection_, false).isOpen();
}

// Closes the query before setting the parameter, so the list is read anew for the competition that
// is open now.
void TMeytonImport::ZieleOeffnen() {
    ziele_->Close();
    ziele_->setParam(QStringLiteral("bewerb_id"), meytonBewerbId(dm_));
    ziele_->Open();
}

QString TMeytonImport::StartlistenName(const QString& bewerb) { return BewerbOhneUmlaute(bewerb); }

// Looks for start lists that carry the open competition's name in the form StartlistenName gives
// it. The rows are distinct pairs of name and id, so one name can appear several times with
// different ids.
QList<TMeytonImport::Startliste> TMeytonImport::Startlisten() {
    QList<Startliste> out;
    if (!Connected()) return out;
    const QString name = StartlistenName(dm_.TBewerb.FieldByName("BEZEICHNUNG").AsString());
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("select distinct starterliste, starterlistenID from Scheiben where starterliste = ? "
                             "order by starterliste"));
    q.addBindValue(name);
    run(q);
    while (q.next()) out.append({q.value(0).toString(), q.value(1)});
    return out;
}

// The disciplines found on the targets of one start list, sorted and without duplicates; targets
// without a discipline add none.
QStringList TMeytonImport::Disziplinen(const QVariant& startlistenId) {
    QStringList out;
    if (!Connected()) return out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("select distinct disziplin from Scheiben where starterlistenID = ? "
                             "and disziplin is not null and disziplin <> '' order by disziplin"));
    q.addBindValue(startlistenId);
    run(q);
    while (q.next()) out.append(q.value(0).toString());
    return out;
}

// The targets of one discipline in a start list, sorted by the shooter's name. Only the fixed
// column names are joined into the statement; both filter values are bound.
QList<TMeytonImport::Scheibe> TMeytonImport::Scheiben(const QVariant& startlistenId, const QString& disziplin) {
    QList<Scheibe> out;
    if (!Connected()) return out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("select ") + ScheibenSpalten().join(QStringLiteral(", ")) +
              QStringLiteral(" from Scheiben where starterlistenID = ? and disziplin = ? order by Nachname, Vorname"));
    q.addBindValue(startlistenId);
    q.addBindValue(disziplin);
    run(q);
    while (q.next()) {
        Scheibe s;
        for (int i = 0; i < ScheibenSpalten().size(); ++i) s.werte.append(q.value(i));
        out.append(s);
    }
    return out;
}

void TMeytonImport::useDatabase() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("USE SSMDB2"))) throw data::DbError(q.lastError().text());
}

// Fills treffer_ with the hits of all given targets, keyed by ScheibenID, and drops what an
// earlier call left. Reading them together saves walk a query for each target.
void TMeytonImport::leseAlleTreffer(const QList<Scheibe>& scheiben) {
    treffer_.clear();
    useDatabase();
    // In pieces, so that no statement grows beyond what a server takes.
    constexpr int kProAbfrage = 500;
    for (int from = 0; from < scheiben.size(); from += kProAbfrage) {
        // 1200 targets make three statements, with 500, 500 and 200 ids.
        const int n = qMin(kProAbfrage, int(scheiben.size()) - from);
        QStringList marks;
        // One mark for each id of this piece; the bind loop below has to run over the same n.
        for (int i = 0; i < n; ++i)
            marks.append(QStringLiteral("?"));
        QSqlQuery q(QSqlDatabase::database(connection_, false));
        // The rows are read once from front to back, so the driver need not keep the whole result
        // for moving backwards.
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("select ScheibenID, Treffer, x, y, Ring01, Teiler01 from Treffer "
                                      "where ScheibenID in (") +
                       marks.join(QStringLiteral(", ")) + QStringLiteral(") order by ScheibenID, Treffer")))
            throw data::DbError(q.lastError().text());
        for (int i = 0; i < n; ++i)
            q.addBindValue(scheiben[from + i].scheibenId());
        run(q);
        while (q.next()) {
            Treffer t;
            t.nr = q.value(1).toInt();
            t.x = q.value(2).toInt();
            t.y = q.value(3).toInt();
            t.ring01 = q.value(4).toInt();
            t.teiler01 = q.value(5).toInt();
            // The ORDER BY of the statement makes each list hold its hits in ascending shot
            // number.
            treffer_[q.value(0).toLongLong()].append(t);
        }
    }
}

// A target without hits gets the shared empty list, so callers can loop without a check. The
// reference points into treffer_ and holds until leseAlleTreffer or CloseDB clears it.
const QVector<TMeytonImport::Treffer>& TMeytonImport::trefferVon(qint64 scheibenId) const {
    static const QVector<Treffer> keine;
    const auto it = treffer_.constFind(scheibenId);
    return it == treffer_.constEnd() ? keine : *it;
}

// Imports the given targets one after the other into the current row of ziele_. A shooter who is
// not found costs only a status line and the import goes on; an exception while storing ends the
// whole walk.
void TMeytonImport::walk(const QList<Scheibe>& scheiben) {
    const int bewerb = meytonBewerbId(dm_);
    leseAlleTreffer(scheiben);
    for (const Scheibe& s : scheiben) {
        // Lets the window repaint and show the status lines between two targets.
        QCoreApplication::processEvents();
        const QString wer = QString::number(s.startNr()) + QStringLiteral(", ") + s.nachname() + QLatin1Char(' ') +
                            s.vorname();
        // Besides the check, this puts TTeilnehmer on the shooter; the id below and the class in
        // ergebnis are read from that row.
        if (!dm_.LocateTeilnehmerSchuetzen_Nr(bewerb, s.startNr())) {
            status(TranslateString(QStringLiteral("Fehler: Der Schütze Nr. ")) + wer +
                   TranslateString(QStringLiteral(" wurde in Zelvo nicht gefunden!")));
            continue;
        }
        status(TranslateString(QStringLiteral("Importiere Nr. ")) + wer);
        try {
            leseTreffer(s.scheibenId(), dm_.TTeilnehmer.FieldByName("TEILNEHMER_ID").AsInteger());
        } catch (const std::exception& e) {
            // Which target it was: the user decides from it what to look at.
            throw data::withLead(TranslateString(QStringLiteral("Fehler beim Import der Scheibe Nr. ")) +
                                     wer + QStringLiteral(": "),
                                 e);
        }
    }
}

// The type of the target row comes before the kind of competition: an "E" row always takes honour
// shots, whatever art_ is.
void TMeytonImport::leseTreffer(qint64 scheibenId, int teilnehmerId) {
    if (ziele_->FieldByName("TYP").AsString() == QLatin1String("E"))
        ehrenschuss(scheibenId, teilnehmerId);
    else if (art_ == Art::Festschiessen)
        festserie(scheibenId, teilnehmerId);
    else
        ergebnis(scheibenId, teilnehmerId);
}

// Stores each hit as a shot of its own. Ring and Teiler are passed on as the whole numbers read,
// without the division by 10 that festserie and ergebnis make.
void TMeytonImport::ehrenschuss(qint64 scheibenId, int teilnehmerId) {
    const int bewerb = meytonBewerbId(dm_);
    const int ehrenbewerb = ziele_->FieldByName("UNTERBEWERB_ID").AsInteger();
    for (const Treffer& t : trefferVon(scheibenId))
        dm_.InsertMeytonEhrenschuss(bewerb, ehrenbewerb, teilnehmerId, int(scheibenId), t.nr, t.x, t.y, t.ring01,
                                    t.teiler01);
    if (dm_.TEhrenschuss.Active()) dm_.TEhrenschuss.Refresh();
}

// Turns one target into one series row. A target is left out when it was imported before or when
// the shooter is not entered for this sub-competition.
void TMeytonImport::festserie(qint64 scheibenId, int teilnehmerId) {
    const int bewerb = meytonBewerbId(dm_);
    const int unterbewerb = ziele_->FieldByName("UNTERBEWERB_ID").AsInteger();
    const bool zehntel = ziele_->FieldByName("ZEHNTEL").AsString() == QLatin1String("J");
    const int proSerie = ziele_->FieldByName("SCHUSS_PRO_SERIE").AsInteger();
    // The key ties the series to its target, for example "M/4711" for ScheibenID 4711. The count
    // below looks for it, so importing the same target again adds no second series.
    const QString key = QStringLiteral("M/") + QString::number(scheibenId);
    const QVariantMap p{{"B", bewerb}, {"U", unterbewerb}, {"T", teilnehmerId}, {"K", key}};
    const bool importiert =
        dm_.IBODatabase
            .selectValue("select count(*) from festserien where bewerb_id = :B and unterbewerb_id = :U "
                         "and teilnehmer_id = :T and key_extern = :K",
                         p)
            .toInt() > 0;
    const bool gemeldet = dm_.IBODatabase
                              .selectValue("select count(*) from festteilnehmerklassen where bewerb_id = :B "
                                           "and unterbewerb_id = :U and teilnehmer_id = :T",
                                           {{"B", bewerb}, {"U", unterbewerb}, {"T", teilnehmerId}})
                              .toInt() > 0;
    data::Dataset& ds = dm_.TFestserien;
    if (!ds.Active()) ds.Open();
    const SchussFelder felder(ds);
    // The limits are set on the fields of the shared dataset and stay there after this call. They
    // follow the target's setting: up to 10.9 with tenths, up to 10.0 without.
    for (int n = 1; n <= 60; ++n) {
        data::Field& r = felder.need('R', n);
        r.setMinValue(0);
        r.setMaxValue(zehntel ? 10.9 : 10.0);
    }
    if (importiert || !gemeldet) return;
    ds.Append();
    try {
        int stored = 0;
        for (const Treffer& t : trefferVon(scheibenId)) {
            const int n = t.nr;
            // With 10 shots per series, a hit numbered 11 is skipped and reported, and the rest of
            // the series is still stored. 60 is the number of shot fields in a row.
            if (n < 1 || n > proSerie || n > 60) {
                fehler = true;
                status(TranslateString(kMeytonZuViele));
                continue;
            }
            ds.FieldByName("BEWERB_ID").SetAsInteger(bewerb);
            ds.FieldByName("UNTERBEWERB_ID").SetAsInteger(unterbewerb);
            ds.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId);
            ds.FieldByName("KEY_EXTERN").SetAsString(key);
            for (const char* f : {"SCHEIBE_VON", "SCHEIBE_BIS", "ORG_UNTERBEWERB_ID", "ORG_SERIEN_ID"})
                ds.FieldByName(f).SetAsInteger(0);
            const double ring = t.ring01 / 10.0;
            // A ring01 of 104 is stored as 10.4 with tenths and as 10 without; floor cuts off and
            // does not round up.
            felder.need('R', n).SetAsFloat(zehntel ? ring : std::floor(ring));
            felder.need('X', n).SetAsFloat(t.x);
            felder.need('Y', n).SetAsFloat(t.y);
            felder.need('T', n).SetAsFloat(t.teiler01 / 10.0);
            ++stored;
        }
        // A target without a storable hit makes no empty series.
        if (stored == 0)
            ds.Cancel();
        else
            ds.Post();
    } catch (...) {
        // Takes back the half-filled row before the error goes on, so that the dataset is not left
        // in insert.
        if (ds.State() == data::DatasetState::Insert) ds.Cancel();
        throw;
    }
}

// Writes one target as the shooter's result, into TDurchgang2 for a Rundenwettkampf and into
// TDurchgang otherwise. An existing row is overwritten and a lacking one is inserted.
void TMeytonImport::ergebnis(qint64 scheibenId, int teilnehmerId) {
    const bool runden = art_ == Art::Rundenwettkampf;
    const int bewerb = meytonBewerbId(dm_);
    const int runde = ziele_->FieldByName("UNTERBEWERB_ID").AsInteger();
    data::Dataset& ds = runden ? dm_.TDurchgang2 : dm_.TDurchgang;
    if (!ds.Active()) ds.Open();
    auto locate = [&] {
        return runden ? dm_.LocateDurchgang2(bewerb, runde, teilnehmerId) : dm_.LocateDurchgang(bewerb, teilnehmerId);
    };
    if (runden) {
        // Only who takes part in the round.
        if (!dm_.LocateRndMtei(bewerb, runde, teilnehmerId)) return;
        ds.Refresh();
    }
    // A target without a row gets its row with its result: one insert.
    const bool neu = !locate();
    // These two calls move the datasets to the round and to the shooter's class. The class row
    // supplies SCHUSS, the highest shot number accepted below.
    if (runden) dm_.LocateUnterbewerb(bewerb, runde);
    dm_.LocateTurnierklassen(bewerb, dm_.TTeilnehmer.FieldByName("TURNIERKLASSEN_ID").AsInteger());
    const int schuss = dm_.TTurnierklassen.FieldByName("SCHUSS").AsInteger();
    const SchussFelder felder(ds);
    if (neu)
        ds.Append();
    else
        ds.Edit();
    try {
        if (neu) {
            ds.FieldByName("BEWERB_ID").SetAsInteger(bewerb);
            if (runden) ds.FieldByName("UNTERBEWERB_ID").SetAsInteger(runde);
            ds.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId);
        }
        // Each import replaces the whole result.
        for (int n = 1; n <= 60; ++n) {
            // Shots for which the target brings no hit keep these values, so nothing of an earlier
            // import remains in the row.
            felder.need('R', n).SetAsFloat(0);
            felder.need('X', n).SetAsFloat(0);
            felder.need('Y', n).SetAsFloat(0);
            felder.need('T', n).SetAsFloat(9999.9);
        }
        for (const Treffer& t : trefferVon(scheibenId)) {
            const int n = t.nr;
            if (n < 1 || n > schuss || n > 60) {
                fehler = true;
                status(TranslateString(kMeytonZuViele));
                continue;
            }
            // Rings keep their tenths here in every case: 104 becomes 10.4, with no whole-ring
            // variant as in festserie.
            felder.need('R', n).SetAsFloat(t.ring01 / 10.0);
            felder.need('X', n).SetAsFloat(t.x);
            felder.need('Y', n).SetAsFloat(t.y);
            felder.need('T', n).SetAsFloat(t.teiler01 / 10.0);
        }
        // Runs after all shots are set and before Post, while the row can still be changed.
        if (runden)
            dm_.TDurchgang2CalcFields();
        else
            dm_.TDurchgangCalcFields();
        ds.Post();
    } catch (...) {
        // Not left in edit with its shots cleared, for a later post to store.
        if (ds.State() == data::DatasetState::Edit || ds.State() == data::DatasetState::Insert) ds.Cancel();
        throw;
    }
}

// Imports the given targets into the current row of ziele_. Opening the list is left to this
// method only when the caller has not done it; with an empty list it returns without a message.
void TMeytonImport::Importieren(const QList<Scheibe>& scheiben) {
    fehler = false;
    if (!ziele_->Active()) ZieleOeffnen();
    if (ziele_->IsEmpty()) return;
    if (art_ == Art::Rundenwettkampf && ziele_->FieldByName("TYP").AsString() == QLatin1String("U"))
        dm_.LocateUnterbewerb(meytonBewerbId(dm_), ziele_->FieldByName("UNTERBEWERB_ID").AsInteger());
    // All targets or none: a user cannot tell which of a half-done import were taken.
    const TDM1::ImportScope importing(dm_);
    try {
        // An exception from walk leaves through RunInTransaction and is handled below, where the
        // datasets are brought back in line with the database.
        dm_.RunInTransaction([&] { walk(scheiben); });
    } catch (const std::exception& e) {
        // Abschluss is not reached on this path, so the flag is cleared here; the error is shown
        // directly instead.
        fehler = false;
        for (data::Dataset* d : {&dm_.TDurchgang, &dm_.TDurchgang2, &dm_.TEhrenschuss}) {
            // A dataset still in edit or insert has to be cancelled before its refresh, or the
            // unfinished row would get in the way.
            if (d->State() == data::DatasetState::Edit || d->State() == data::DatasetState::Insert)
                d->Cancel();
            // The rows the datasets keep are those of before the import again.
            try {
                // An error during the refresh is dropped, so that the user gets to see the one
                // that stopped the import.
                if (d->Active()) d->Refresh();
            } catch (const std::exception&) {
            }
        }
        status(QString());
        status(TranslateString(QStringLiteral("Fehler: Es wurden keine Daten importiert!")));
        platform::showError(dm_.ShownErrorText(e, {}, QStringLiteral("MeytonImport")) + QLatin1Char('\n') +
                            TranslateString(QStringLiteral("Es wurden keine Daten importiert!")));
        return;
    }
    status(QString());
    status(TranslateString(QStringLiteral("Die Daten wurden eingelesen!")));
    Abschluss();
}

// Imports a whole start list, discipline by discipline, within one transaction. The target is the
// row of ziele_ whose name equals the discipline; a discipline without such a row is reported and
// passed over, and the others still go in.
void TMeytonImport::ImportiereFest(const QVariant& startlistenId) {
    fehler = false;
    if (!ziele_->Active()) ZieleOeffnen();
    const int bewerb = meytonBewerbId(dm_);
    data::Dataset& fs = dm_.TFestserien;
    const TDM1::ImportScope importing(dm_);
    dm_.StartTransaction();
    // Held off while the rows are added. The catch below ends the exception, so EnableControls is
    // reached after a failure as well and the pair stays balanced.
    fs.DisableControls();
    try {
        for (const QString& disziplin : Disziplinen(startlistenId)) {
            status(QString());
            status(TranslateString(QStringLiteral("Bewerb: ")) + disziplin);
            status(QString());
            const QList<Scheibe> scheiben = Scheiben(startlistenId, disziplin);
            // A match also makes that row current, and leseTreffer and the writers take the type,
            // id and shot settings from it.
            if (csLocate(*ziele_, QStringLiteral("BEZEICHNUNG"), disziplin)) {
                if (ziele_->FieldByName("TYP").AsString() == QLatin1String("U"))
                    dm_.LocateUnterbewerb(bewerb, ziele_->FieldByName("UNTERBEWERB_ID").AsInteger());
                walk(scheiben);
            } else {
                status(QString());
                status(TranslateString(QStringLiteral("Achtung - Der Bewerb ist in Zelvo nicht vorhanden!")));
                status(QString());
            }
        }
        status(QString());
        status(TranslateString(QStringLiteral("Die Daten wurden eingelesen!")));
        dm_.Commit();
    } catch (const std::exception&) {
        fehler = true;
        // An open row is given up first, so that none is still pending when the transaction is
        // rolled back.
        if (fs.State() != data::DatasetState::Browse && fs.State() != data::DatasetState::Inactive) fs.Cancel();
        dm_.Rollback();
    }
    fs.EnableControls();
    Abschluss();
}

// Shows the closing message and clears the flag for the next import. After Importieren a set flag
// means that hits were skipped because of their number; after ImportiereFest it can also mean that
// everything was rolled back.
void TMeytonImport::Abschluss() {
    if (fehler) {
        fehler = false;
        platform::showError(TranslateString(QStringLiteral("Fehler beim einlesen der Daten!")));
    } else {
        platform::showInformation(TranslateString(QStringLiteral("Die Daten wurden erfolgreich importiert!")));
    }
}
