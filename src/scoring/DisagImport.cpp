/*
 * Writes a parsed result document into the tables of the open competition. Importieren looks up
 * the target row in ziele_ by the document's competition name and hands its id to one of three
 * writers: ehrenschuss for "E" rows, festSerien for a festival, serien for the other kinds. The
 * writers loop over the shooters, let teilnehmer turn each into a participant id and store the
 * shots through the datasets of the shared data module, whose current rows therefore move during
 * an import. Exceptions rise from the writers through fuerSchuetze to Importieren, which alone
 * commits or rolls back.
 */
#include "scoring/DisagImport.h"

#include "scoring/ImportZiele.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/datamodule/TranslateString.h"
#include "data/Error.h"
#include "platform/Messages.h"

#include <QCoreApplication>

using disagxml::Art;
using disagxml::Dokument;
using disagxml::DisagZahl;
using disagxml::Schuetze;

namespace {

const QString kFehlt = QStringLiteral("Achtung - Der Bewerb ist in Zelvo nicht vorhanden!");
const QString kZuViele = QStringLiteral("Fehler zu viele Schuss pro Serie!");
const QString kEingelesen = QStringLiteral("Die Daten wurden eingelesen!");

// The targets of each kind of file; the honour targets are the same for all.
QString zieleSql(Art art) {
    // Each branch must deliver the same five columns in the same order, because the text of
    // EhrenZieleSql is appended to it and the callers read the rows by these names whatever the
    // kind.
    QString u;
    switch (art) {
    case Art::Festschiessen:
        u = QStringLiteral("select cast('U' as varchar(1)) as typ, unterbewerb_id, "
                           "cast(bezeichnung as varchar(120)) as bezeichnung, zehntel, schuss_pro_serie "
                           "from unterbewerb where bewerb_id = :bewerb_id");
        break;
    case Art::Meisterschaft:
        // The competition's own id stands in the unterbewerb_id column, so Importieren can read
        // UNTERBEWERB_ID for each kind. The null zehntel and the 0 for schuss_pro_serie only fill
        // the columns: festSerien, their one reader, does not run for this kind.
        u = QStringLiteral("select cast('U' as varchar(1)) as typ, bewerb_id as unterbewerb_id, "
                           "cast(bezeichnung as varchar(120)) as bezeichnung, cast(null as varchar(1)) as zehntel, "
                           "cast(0 as smallint) as schuss_pro_serie from bewerb where bewerb_id = :bewerb_id");
        break;
    case Art::Rundenwettkampf:
        // The name is put together from both tables: round "Runde 2" of "Liga" is matched only by
        // a file that says "Liga - Runde 2".
        u = QStringLiteral("select cast('U' as varchar(1)) as typ, u.unterbewerb_id, "
                           "cast(b.bezeichnung || ' - ' || u.bezeichnung as varchar(120)) as bezeichnung, "
                           "cast(null as varchar(1)) as zehntel, cast(0 as smallint) as schuss_pro_serie "
                           "from unterbewerb u join bewerb b on b.bewerb_id = u.bewerb_id "
                           "where u.bewerb_id = :bewerb_id");
        break;
    }
    return u + EhrenZieleSql();
}

int bewerbId(TDM1& dm) { return OffenerBewerbId(dm); }

// A shooter's import that fails names the shooter: the user sees which one to look at.
template <class Work> void fuerSchuetze(const Schuetze& s, Work&& work) {
    // The exception leaves here again with the name in front, so the loop over the shooters stops
    // at the first failure and the whole import is rolled back.
    try {
        work();
    } catch (const std::exception& e) {
        throw data::withLead(TranslateString(QStringLiteral("Fehler beim Import von ")) + s.lastname +
                                 QLatin1Char(' ') + s.firstname + QLatin1Char(' ') +
                                 QString::number(s.schuetzenNr()) + QStringLiteral(": "),
                             e);
    }
}

// Discards a row left in edit or insert state when an exception struck between Edit or Append and
// Post. Datasets in other states are left alone.
void cancelPending(std::initializer_list<data::Dataset*> sets) {
    for (data::Dataset* d : sets)
        if (d->State() == data::DatasetState::Edit || d->State() == data::DatasetState::Insert) d->Cancel();
}

} // namespace

// The mark of rows that came from this import. The same text is stored with new rows and passed to
// the delete calls, so with a changed text the rows of earlier imports would no longer be found
// and would stay beside the new ones.
const QString& TDisagImport::Quelle() {
    static const QString q = QStringLiteral("DISAG");
    return q;
}

// Only builds the query; ZieleOeffnen binds the competition and opens it. The data module is held
// by reference and must outlive the importer.
TDisagImport::TDisagImport(TDM1& dm, Art art, Status status, Progress progress)
    : dm_(dm), art_(art), status_(std::move(status)), progress_(std::move(progress)),
      ziele_(data::Dataset::query(dm.IBODatabase, zieleSql(art))) {}

// Defined here and not in the header, where data::Dataset is only declared: the unique_ptr needs
// the complete type to delete it.
TDisagImport::~TDisagImport() = default;

// Closing first lets a repeated call bind the competition that is open now. After a change of
// competition the old targets stay in the list until this is called again.
void TDisagImport::ZieleOeffnen() {
    ziele_->Close();
    ziele_->setParam(QStringLiteral("bewerb_id"), bewerbId(dm_));
    ziele_->Open();
}

// The text comes back untranslated, for the caller to translate. Importieren does not make this
// check itself, so it has to be asked before. A league takes "lc" as well as "sc", which means
// that "sc" alone does not tell a championship from a three-position competition.
QString TDisagImport::TypFehler(const Dokument& d) const {
    switch (art_) {
    case Art::Festschiessen:
        if (d.type != QLatin1String("ps")) return QStringLiteral("Der gewählte Bewerb ist kein Festschiessen!");
        break;
    case Art::Meisterschaft:
        if (d.type != QLatin1String("sc")) return QStringLiteral("Der gewählte Bewerb ist keine Meisterschaft!");
        break;
    case Art::Rundenwettkampf:
        if (d.type != QLatin1String("lc") && d.type != QLatin1String("sc"))
            return QStringLiteral("Der gewählte Bewerb ist kein Rundenwettkampf bzw. Dreistellungskampf!");
        break;
    }
    return {};
}

// The comparison is case-sensitive and counts spaces. On success the dataset stays on the row
// found, and Importieren reads TYP and the id from there.
bool TDisagImport::BewerbFinden(const QString& name) {
    data::Dataset& z = *ziele_;
    if (!z.Active() || z.IsEmpty()) return false;
    // The first row of that exact name in the list's order.
    const auto here = z.GetBookmark();
    for (z.First(); !z.Eof(); z.Next())
        if (z.FieldByName("BEZEICHNUNG").AsString() == name) return true;
    // The loop has run to the end; the bookmark brings back the row that was current before, on
    // which the dialog's combo box depends.
    z.GotoBookmark(here);
    return false;
}

// Expects a document whose type was accepted by TypFehler. Failures do not leave as exceptions:
// they are shown to the user and reported as false.
bool TDisagImport::Importieren(const Dokument& d) {
    const TDM1::ImportScope importing(dm_);
    dm_.StartTransaction();
    try {
        if (!ziele_->Active()) ZieleOeffnen();
        // The search runs again here, so the name in the document decides the target, not the row
        // that happens to be current.
        if (!BewerbFinden(d.bewerb)) {
            status(QString());
            if (art_ != Art::Festschiessen) {
                status(TranslateString(QStringLiteral("Lese Bewerb: ")) + d.bewerb);
                status(QString());
            }
            status(TranslateString(kFehlt));
            status(QString());
            // No result has been written at this point. The commit just ends the transaction, and
            // does so before the message box waits for the user.
            dm_.Commit();
            platform::showError(TranslateString(kFehlt));
            return false;
        }
        status(TranslateString(QStringLiteral("Importiere Bewerb ")) + d.bewerb + QLatin1Char(':'));
        const int ziel = ziele_->FieldByName("UNTERBEWERB_ID").AsInteger();
        // The row type is tested before the kind of file, since honour targets occur with all
        // three kinds and their id belongs to a different table than that of the "U" rows.
        if (ziele_->FieldByName("TYP").AsString() == QLatin1String("E"))
            ehrenschuss(d, ziel);
        else if (art_ == Art::Festschiessen)
            festSerien(d, ziel);
        else
            serien(d, ziel);
        dm_.Commit();
    } catch (const std::exception& e) {
        // Open edits are dropped before the rollback, so that no half-filled row remains in the
        // shared datasets and gets posted later.
        cancelPending({&dm_.TDurchgang, &dm_.TDurchgang2, &dm_.TFestserien});
        dm_.Rollback();
        progress(0, int(d.schuetzen.size()));
        status(QString());
        status(TranslateString(QStringLiteral("Fehler: Es wurden keine Daten importiert!")));
        platform::showError(dm_.ShownErrorText(e, {}, QStringLiteral("DisagImport")));
        return false;
    }
    status(QString());
    status(TranslateString(kEingelesen));
    platform::showInformation(TranslateString(kEingelesen));
    return true;
}

// Leaves TTeilnehmer on the participant found, which is where the id is read from. An unknown
// shooter is no error: the callers skip on 0 and the import goes on with the next one.
int TDisagImport::teilnehmer(const Schuetze& s, bool ehren) {
    const QString wer = s.lastname + QLatin1Char(' ') + s.firstname + QLatin1Char(' ') +
                        QString::number(s.schuetzenNr());
    if (!dm_.LocateTeilnehmerSchuetzen_Nr(bewerbId(dm_), s.schuetzenNr())) {
        status(TranslateString(ehren ? QStringLiteral("Schütze nicht gefunden: ")
                                     : QStringLiteral("Schütze Nicht gefunden: ")) +
               wer);
        return 0;
    }
    status(TranslateString(QStringLiteral("Importiere ")) + wer);
    return dm_.TTeilnehmer.FieldByName("TEILNEHMER_ID").AsInteger();
}

void TDisagImport::serien(const Dokument& d, int unterbewerbId) {
    const bool runden = art_ == Art::Rundenwettkampf;
    const int bewerb = bewerbId(dm_);
    if (runden) dm_.LocateUnterbewerb(bewerb, unterbewerbId);
    // A league's results are kept per round in TDurchgang2, a championship's per competition in
    // TDurchgang; serie makes the same choice for its lookup and its calculation.
    data::Dataset& ds = runden ? dm_.TDurchgang2 : dm_.TDurchgang;
    if (!ds.Active()) ds.Open();
    const SchussFelder felder(ds); // found once: the fields stay for every row
    const int total = int(d.schuetzen.size());
    int done = 0;
    for (const Schuetze& s : d.schuetzen) {
        // Counted before the lookup, so shooters who are skipped also move the bar on.
        progress(++done, total);
        QCoreApplication::processEvents();
        const int tn = teilnehmer(s, false);
        if (tn == 0) continue;
        fuerSchuetze(s, [&] { serie(s, ds, felder, bewerb, unterbewerbId, tn); });
    }
    progress(0, total);
}

void TDisagImport::serie(const Schuetze& s, data::Dataset& ds, const SchussFelder& felder, int bewerb,
                         int unterbewerbId, int tn) {
    const bool runden = art_ == Art::Rundenwettkampf;
    const bool vorhanden =
        runden ? dm_.LocateDurchgang2(bewerb, unterbewerbId, tn) : dm_.LocateDurchgang(bewerb, tn);
    // The file's result replaces the row: a row there is written over as a
    // new row would start (every column empty), in one update; else inserted.
    if (vorhanden) {
        ds.Edit();
        // Without clearing, a shorter new result would keep old shots: with 40 shots in the file
        // and 60 in the row, 41 to 60 would survive. The key columns are emptied too and are set
        // again below.
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (data::Field& f = ds.Fields(i); f.isData() && !f.ReadOnly()) f.Clear();
    } else {
        ds.Append();
    }
    ds.FieldByName("BEWERB_ID").SetAsInteger(bewerb);
    if (runden) ds.FieldByName("UNTERBEWERB_ID").SetAsInteger(unterbewerbId);
    ds.FieldByName("TEILNEHMER_ID").SetAsInteger(tn);
    // Runs on across the series: with series of ten, the first shot of the second series is number
    // 11.
    int n = 0;
    for (const disagxml::Serie& serie : s.serien)
        for (const disagxml::Schuss& shot : serie.schuesse) {
            // Shot 61 and each one after it adds its own status line; the first 60 are still
            // stored.
            if (++n > 60) {
                status(TranslateString(kZuViele));
                continue;
            }
            felder.need('R', n).SetAsFloat(DisagZahl(shot.text));
            felder.need('X', n).SetAsFloat(DisagZahl(shot.x));
            felder.need('Y', n).SetAsFloat(DisagZahl(shot.y));
            felder.need('T', n).SetAsFloat(DisagZahl(shot.teiler));
        }
    // The calculation reads the shots just set, so it has to come after the loop and before Post.
    if (runden)
        dm_.TDurchgang2CalcFields();
    else
        dm_.TDurchgangCalcFields();
    ds.Post();
}

void TDisagImport::festSerien(const Dokument& d, int unterbewerbId) {
    const int bewerb = bewerbId(dm_);
    dm_.LocateUnterbewerb(bewerb, unterbewerbId);
    // Both settings come from the target row, so ziele_ must still stand on the one BewerbFinden
    // reached.
    const bool zehntel = ziele_->FieldByName("ZEHNTEL").AsString() == QLatin1String("J");
    const int schussProSerie = ziele_->FieldByName("SCHUSS_PRO_SERIE").AsInteger();
    data::Dataset& ds = dm_.TFestserien;
    if (!ds.Active()) ds.Open();
    const SchussFelder felder(ds);
    // The range stays on the dataset after the import.
    for (int n = 1; n <= 60; ++n) {
        data::Field& r = felder.need('R', n);
        r.setMinValue(0);
        r.setMaxValue(zehntel ? 10.9 : 10.0);
    }
    // Takes no participant, so it clears the whole sub-competition once, ahead of the loop.
    // Deleting inside the loop would remove the series just written for earlier shooters.
    dm_.DeleteFestSerienExtern(bewerb, unterbewerbId, Quelle());
    const int total = int(d.schuetzen.size());
    int done = 0;
    for (const Schuetze& s : d.schuetzen) {
        progress(++done, total);
        QCoreApplication::processEvents();
        const int tn = teilnehmer(s, false);
        if (tn == 0) continue;
        fuerSchuetze(s,
                     [&] { festSerie(s, ds, felder, bewerb, unterbewerbId, tn, zehntel, schussProSerie); });
    }
    progress(0, total);
    ds.Refresh();
}

void TDisagImport::festSerie(const Schuetze& s, data::Dataset& ds, const SchussFelder& felder, int bewerb,
                             int unterbewerbId, int tn, bool zehntel, int schussProSerie) {
    // Each series gets a row of its own and k starts again at 1, unlike serie, which numbers the
    // shots through.
    for (const disagxml::Serie& serie : s.serien) {
        ds.Append();
        int k = 0, stored = 0;
        for (const disagxml::Schuss& shot : serie.schuesse) {
            if (++k > schussProSerie) {
                status(TranslateString(kZuViele));
                continue;
            }
            ds.FieldByName("BEWERB_ID").SetAsInteger(bewerb);
            ds.FieldByName("UNTERBEWERB_ID").SetAsInteger(unterbewerbId);
            ds.FieldByName("TEILNEHMER_ID").SetAsInteger(tn);
            ds.FieldByName("KEY_EXTERN").SetAsString(Quelle());
            for (const char* f : {"SCHEIBE_VON", "SCHEIBE_BIS", "ORG_UNTERBEWERB_ID", "ORG_SERIEN_ID"})
                ds.FieldByName(f).SetAsInteger(0);
            // With tenths the decimal value is stored, otherwise the full ring, in line with the
            // upper limit of 10.9 or 10.0 set in festSerien.
            felder.need('R', k).SetAsFloat(zehntel ? DisagZahl(shot.dec) : DisagZahl(shot.full, false));
            felder.need('X', k).SetAsFloat(DisagZahl(shot.x));
            felder.need('Y', k).SetAsFloat(DisagZahl(shot.y));
            felder.need('T', k).SetAsFloat(DisagZahl(shot.teiler));
            ++stored;
        }
        // Happens for a series element without shots, and also when SCHUSS_PRO_SERIE is 0, as then
        // the first shot is already one too many.
        if (stored == 0) {
            // A series without shots would be an empty row.
            ds.Cancel();
            status(TranslateString(QStringLiteral("Serie ohne Schüsse übersprungen!")));
            continue;
        }
        ds.Post();
    }
}

void TDisagImport::ehrenschuss(const Dokument& d, int ehrenbewerbId) {
    const int bewerb = bewerbId(dm_);
    dm_.LocateEhrenbewerb(bewerb, ehrenbewerbId);
    // Done once for the whole honour target, so earlier shots from this source also go for
    // shooters who are absent from the file or have no shot data in it.
    dm_.DeleteEhrenschussExtern(bewerb, ehrenbewerbId, Quelle());
    const bool fest = art_ == Art::Festschiessen;
    const int total = int(d.schuetzen.size());
    int done = 0;
    for (const Schuetze& s : d.schuetzen) {
        progress(++done, total);
        QCoreApplication::processEvents();
        const int tn = teilnehmer(s, true);
        if (tn == 0) continue;
        if (!s.hatKinder) {
            status(TranslateString(QStringLiteral("Keine Schussdaten gefunden!")));
            continue;
        }
        // There is no upper limit here: each shot becomes a separate insert. A festival file
        // supplies the value from dec, the other kinds from text.
        fuerSchuetze(s, [&] {
            for (const disagxml::Serie& serie : s.serien)
                for (const disagxml::Schuss& shot : serie.schuesse)
                    dm_.InsertEhrenschuss(bewerb, ehrenbewerbId, tn, DisagZahl(fest ? shot.dec : shot.text),
                                          DisagZahl(shot.teiler), DisagZahl(shot.x), DisagZahl(shot.y),
                                          Quelle());
        });
        if (dm_.TEhrenschuss.Active()) dm_.TEhrenschuss.Refresh();
    }
    progress(0, total);
}
