// Locates, find-or-create and single values of the data module.
#include "core/datamodule/dm.h"

#include "core/datamodule/RowLock.h"
#include "data/Contention.h"
#include "data/Dates.h"
#include "data/Error.h"

namespace {

using data::Dataset;

// Finds rows in the shared datasets of the data module, creates missing classes, clubs and places,
// and reads single values. A successful locate moves the current row of the dataset, and the
// caller then reads the fields from there; other functions ask the database directly. The
// find-or-create functions search the loaded list, wait for other stations, search again if needed
// and only then append. ErgebnisZeileAnlegen does the like for results and reports by exception
// when it cannot place the dataset on the row. The naming functions supply the German wording for
// messages.
bool locate(Dataset& ds, const QString& fields, const QVariantList& values,
            data::LocateOptions options = {}) {
    return ds.Locate(fields, values, options);
}

// Reads whatever row is current and does no search of its own; 0 stands for an empty dataset.
int currentInt(Dataset& ds, const QString& field) {
    return ds.IsEmpty() ? 0 : ds.FieldByName(field).AsInteger();
}

QString currentText(Dataset& ds, const QString& field) {
    return ds.IsEmpty() ? QString() : ds.FieldByName(field).AsString();
}

// Null becomes 0, as from a max() over no rows or a select that finds none.
int toInt(const QVariant& v) {
    return v.isNull() ? 0 : v.toInt();
}

// A new row gets its key from the dataset's key rule; where none is set the
// key is allocated here (largest key plus one).
void allocateKey(TDM1& dm, Dataset& ds, const QString& keyField) {
    // With 41 as the largest key in the table, the row gets 42. With a key rule nothing is done
    // here.
    if (!ds.keyRule()) ds.FieldByName(keyField).SetAsInteger(dm.GetUniqueID(ds.TableName(), keyField));
}

// Appends a row, lets fill set its values and posts it; a row that cannot be
// posted is cancelled, so that no later post writes it by accident.
template <class Fill> int appendAndPost(TDM1& dm, Dataset& ds, const QString& keyField, Fill fill) {
    // Append stands outside the try, so if it fails the error goes straight to the caller without
    // a cancel.
    ds.Append();
    try {
        fill();
        allocateKey(dm, ds, keyField);
        ds.Post();
    } catch (...) {
        // The state is tested because a failure may come after the dataset has left the Insert
        // state, and then there is no new row to cancel.
        if (ds.State() == data::DatasetState::Insert) ds.Cancel();
        throw;
    }
    // After the post the dataset still stands on the new row, so the key is read from there
    // whether the rule or allocateKey gave it.
    return ds.FieldByName(keyField).AsInteger();
}

} // namespace

// --- Locates by key ---

bool TDM1::LocateTurnierklassen(int bewerbId, int turnierklassenId) {
    // As in the other locates with several columns, the names separated by semicolons pair with
    // the values by position, so both lists must keep the same order.
    return locate(TTurnierklassen, "BEWERB_ID;TURNIERKLASSEN_ID", {bewerbId, turnierklassenId});
}

bool TDM1::LocateTeilnehmer(int bewerbId, int teilnehmerId) {
    return locate(TTeilnehmer, "BEWERB_ID;TEILNEHMER_ID", {bewerbId, teilnehmerId});
}

// Searches by the number given to the shooter in this competition, not by the id of the
// participant or the member.
bool TDM1::LocateTeilnehmerSchuetzen_Nr(int bewerbId, int schuetzenNr) {
    return locate(TTeilnehmer, "BEWERB_ID;SCHUETZEN_NR", {bewerbId, schuetzenNr});
}

bool TDM1::LocateDurchgang(int bewerbId, int teilnehmerId) {
    return locate(TDurchgang, "BEWERB_ID;TEILNEHMER_ID", {bewerbId, teilnehmerId});
}

bool TDM1::LocateDurchgang2(int bewerbId, int unterbewerbId, int teilnehmerId) {
    return locate(TDurchgang2, "BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID",
                  {bewerbId, unterbewerbId, teilnehmerId});
}

// Goes by one column more than LocateDurchgang2, PISTOLENBEWERB_ID, and on another dataset; the
// values follow the order of the names, not that of LocateDurchgang2.
bool TDM1::LocateDurchgang3(int bewerbId, int pistolenbewerbId, int unterbewerbId, int teilnehmerId) {
    return locate(TDurchgang3, "BEWERB_ID;PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID",
                  {bewerbId, pistolenbewerbId, unterbewerbId, teilnehmerId});
}

namespace {
// Surname Muster, first name Eva and number 17 give "Muster Eva (Schützen Nr. 17)".
QString wessen(const QString& zuname, const QString& vorname, const QString& nr) {
    return zuname + QStringLiteral(" ") + vorname + QStringLiteral(" (Schützen Nr. ") + nr + QLatin1Char(')');
}
} // namespace

namespace {
// A column of the row as stored (as read; a row being inserted has only
// what was typed): what the user typed into a row is no name of it yet.
QVariant storedValue(Dataset& row, const QString& column) {
    const data::Field& f = row.FieldByName(column);
    // In any state but Insert the old value counts, so a row being edited is still named by what
    // the other stations know of it.
    return row.State() == data::DatasetState::Insert ? f.Value() : f.OldValue();
}

// Gives an empty text when the member does not exist; trimming removes the blank that is left when
// one of the two names is empty.
QString memberName(data::Connection& c, const QVariant& schuetzenId) {
    const QVariantList r =
        c.selectRow("select zuname, vorname from schuetzen where schuetzen_id = :S", {{"S", schuetzenId}});
    return r.size() < 2 ? QString() : (r[0].toString() + ' ' + r[1].toString()).trimmed();
}
} // namespace

// Names the participant as stored. If the member of a row being edited was changed, the names in
// the row may already be those of the new one, so those of the old one are fetched by the old id.
QString TeilnehmerWessen(Dataset& t) {
    const QString nr = storedValue(t, QStringLiteral("SCHUETZEN_NR")).toString();
    const data::Field& schuetze = t.FieldByName("SCHUETZEN_ID");
    if (t.State() == data::DatasetState::Edit && schuetze.IsChanged()) {
        const QVariantList r = t.connection().selectRow(
            "select zuname, vorname from schuetzen where schuetzen_id = :S", {{"S", schuetze.OldValue()}});
        // If the former member cannot be found, the names in the row itself serve below.
        if (r.size() == 2) return wessen(r[0].toString(), r[1].toString(), nr);
    }
    return wessen(t.FieldByName("ZUNAME").AsString(), t.FieldByName("VORNAME").AsString(), nr);
}

// Works from the keys alone, with no dataset placed on the participant. The join makes the result
// empty when either the participant or the member is missing.
QString TeilnehmerWessen(data::Connection& c, int bewerbId, int teilnehmerId) {
    const QVariantList r = c.selectRow("select s.zuname, s.vorname, t.schuetzen_nr from teilnehmer t "
                                       "join schuetzen s on s.schuetzen_id = t.schuetzen_id "
                                       "where t.bewerb_id = :B and t.teilnehmer_id = :T",
                                       {{"B", bewerbId}, {"T", teilnehmerId}});
    return r.size() < 3 ? QString() : wessen(r[0].toString(), r[1].toString(), r[2].toString());
}

// Turns the outcome of storing an entry into the message for the user. An empty text means that
// the wanted entry is there and nothing needs to be said.
QString EintragAnderswo(data::Stored stored, const QString& wessen, const QString& bewerb,
                        const QString& klasse) {
    switch (stored) {
    case data::Stored::Wanted:
        return {};
    case data::Stored::Other:
        // The three texts go in with one call of arg, so a percent sign with a digit inside a name
        // is not taken for a placeholder. Class "Senioren" adds the words ", Klasse „Senioren“,"
        // after the competition; an empty class adds nothing.
        return QStringLiteral(
                   "%1 wurde inzwischen an einer anderen Station in „%2“%3 eingetragen, anders als "
                   "hier gewählt; es wurde nichts geändert. Bitte prüfen Sie die Bewerbe des "
                   "Schützen.")
            .arg(wessen, bewerb, klasse.isEmpty() ? QString() : QStringLiteral(", Klasse „%1“,").arg(klasse));
    // Here no entry is to be seen yet, so the user is asked to try again, whereas the case above
    // asks for a check of what the other station chose.
    case data::Stored::Nothing:
        return QStringLiteral("%1 wird gerade an einer anderen Station in „%2“ eingetragen; es wurde nichts "
                              "eingetragen. Bitte versuchen Sie es gleich noch einmal.")
            .arg(wessen, bewerb);
    }
    // Reached only with a value outside the three cases.
    return {};
}

QString EintragWessen(Dataset& t, const QString& bewerb) {
    return QStringLiteral("%1 im Bewerb „%2“").arg(TeilnehmerWessen(t), bewerb);
}

// Finds a name for a row of any table by trying rules from the most telling to the most general;
// the first that fits decides, so the order of the tests matters. Where a stored value can be had,
// it is used instead of what is being typed.
QString RowName(Dataset& row) {
    // Upper case makes the comparisons below independent of how the dataset spells its table.
    const QString table = row.TableName().toUpper();
    if (table == QLatin1String("TEILNEHMER")) return TeilnehmerWessen(row);
    auto stored = [&](const char* column) { return storedValue(row, QLatin1String(column)).toString(); };
    if (table == QLatin1String("SCHUETZEN")) return (stored("ZUNAME") + ' ' + stored("VORNAME")).trimmed();
    if (const data::Field* name = row.FindField("BEZEICHNUNG")) {
        // Only a data field is asked for its stored value; any other kind of field is read as it
        // shows now.
        const QString text = name->isData() ? stored("BEZEICHNUNG") : name->AsString();
        // An empty name does not end the search; the rules below are tried next.
        if (!text.isEmpty()) return QStringLiteral("„%1“").arg(text);
    }
    // A row of a participant (a result, a series, an entry) or of a member
    // (an event, a number) is named by whose it is.
    if (row.FindField("BEWERB_ID") && row.FindField("TEILNEHMER_ID"))
        return TeilnehmerWessen(row.connection(), storedValue(row, "BEWERB_ID").toInt(),
                                storedValue(row, "TEILNEHMER_ID").toInt());
    // Stands after the test for a participant, so a row with both keys is named with the shooter's
    // number and not by the bare name.
    if (row.FindField("SCHUETZEN_ID")) return memberName(row.connection(), storedValue(row, "SCHUETZEN_ID"));
    // A salutation, a stored list; a class by its age class; a points row
    // by its rank; any other row of a competition by the competition.
    for (const char* text : {"TEXT", "TITEL"})
        if (row.FindField(QLatin1String(text)) && !stored(text).isEmpty())
            return QStringLiteral("„%1“").arg(stored(text));
    // Fetches one name by the stored value of the key column. An empty result stays empty, so that
    // no pair of quotes without a name gets into a message.
    auto named = [&](const char* sql, const char* key) {
        const QString text =
            row.connection().selectValue(QLatin1String(sql), {{"K", storedValue(row, key)}}).toString();
        return text.isEmpty() ? QString() : QStringLiteral("„%1“").arg(text);
    };
    // Tested before BEWERB_ID, because a row that has both, such as a class within a competition,
    // is told apart by its class.
    if (row.FindField("KLASSEN_ID"))
        return named("select bezeichnung from klassen where klassen_id = :K", "KLASSEN_ID");
    // The points row for rank 3 is named "Rang 3"; by its competition alone it would look like all
    // the others.
    if (table == QLatin1String("PUNKTE")) return QStringLiteral("Rang %1").arg(stored("RANG"));
    if (row.FindField("BEWERB_ID"))
        return named("select bezeichnung from bewerb where bewerb_id = :K", "BEWERB_ID");
    // No rule fits, so the caller gets an empty name.
    return {};
}

namespace {
QString nichtErreichbarText(const QString& wessen, const QString& grund) {
    QString t = QStringLiteral("Das Ergebnis von %1 kann nicht bearbeitet werden: es wurde von einer anderen "
                               "Station gelöscht oder ist nicht erreichbar. Es wurde nichts geändert.")
                    .arg(wessen);
    // The reason follows after a blank line; without one the message ends with the fixed
    // sentences.
    if (!grund.isEmpty()) t += QStringLiteral("\n\n") + grund;
    return t;
}
} // namespace

ErgebnisNichtErreichbar::ErgebnisNichtErreichbar(const QString& wessen, const QString& grund)
    : data::DbError(nichtErreichbarText(wessen, grund)) {}

// Hands its own finished sentence to the base class, wrapped in Text to tell it from a name. Code
// that catches ErgebnisNichtErreichbar catches this one too.
ErgebnisInArbeit::ErgebnisInArbeit(const QString& wessen)
    : ErgebnisNichtErreichbar(Text{QStringLiteral("Das Ergebnis von %1 wird gerade an einer anderen Station "
                                                  "angelegt. Es wurde nichts geändert; bitte öffnen Sie es gleich "
                                                  "noch einmal.")
                                       .arg(wessen)}) {}

// Looks among the rows of the dataset first and turns to LocateStored only after a miss. A hit may
// therefore show the row as it was read earlier; ErgebnisZeileAnlegen goes by the stored row
// instead.
bool TDM1::LocateErgebnis(Dataset& ds, const QString& keyFields, const QVariantList& keyValues) {
    return locate(ds, keyFields, keyValues) || ds.LocateStored(keyFields, keyValues);
}

// When this returns, ds stands on the row with the given key, whether it was there before, was
// made here or was made by another station meanwhile. In the other cases it throws. No column is
// set here, so fill has to supply the values of a new row.
void TDM1::ErgebnisZeileAnlegen(Dataset& ds, const QString& keyFields, const QVariantList& keyValues,
                                const std::function<void()>& fill) {
    // Used before the insert and again after a key violation. A failed read becomes
    // ErgebnisNichtErreichbar with the name of the row and the reason, so callers meet the same
    // type of error from both reads.
    auto gespeichert = [&] {
        try {
            return ds.LocateStored(keyFields, keyValues);
        } catch (const std::exception& e) {
            throw ErgebnisNichtErreichbar(ds.describeRow(), data::errorText(e));
        }
    };
    // The row as stored now, not as the dataset read it when the page
    // opened: another workstation may have saved it since, and a change
    // typed into the older version would only meet that save as a conflict.
    if (gespeichert()) return;
    // Only reached when no stored row has the key.
    ds.Append();
    try {
        fill();
        ds.Post();
        // The new row was posted and is the current one, so no second reading is needed.
        return;
    } catch (const std::exception& e) {
        // A cancelled insert goes back to the row that was current before,
        // another participant's: only the located row may be edited.
        if (ds.State() == data::DatasetState::Insert) ds.Cancel();
        // Another workstation stored the row first: that one is edited.
        const auto* db = dynamic_cast<const data::DbError*>(&e);
        // Contention without a key violation means that another station holds the row at the
        // moment; this is told apart first, because the test below would report it as not
        // reachable.
        if (db && !db->isKeyViolation() && data::isContention(*db)) throw ErgebnisInArbeit(ds.describeRow());
        // Whatever is not a key violation ends here, and an Abort is passed on without a reason
        // text. A key violation alone leaves the handler, and the row of the other station is then
        // looked for.
        if (!db || !db->isKeyViolation())
            throw ErgebnisNichtErreichbar(
                ds.describeRow(), dynamic_cast<const data::Abort*>(&e) ? QString() : data::errorText(e));
    }
    // The key is taken by a row nobody else can see yet: another station is
    // storing it right now (the insert waited for it up to the lock time-out).
    if (!gespeichert()) throw ErgebnisInArbeit(ds.describeRow());
}

bool TDM1::LocateMannschaft(int bewerbId, int mannschaftId) {
    return locate(TMannschaft, "BEWERB_ID;MANNSCHAFT_ID", {bewerbId, mannschaftId});
}

bool TDM1::LocateFinale(int bewerbId, int teilnehmerId) {
    return locate(TFinale, "BEWERB_ID;TEILNEHMER_ID", {bewerbId, teilnehmerId});
}

bool TDM1::LocateFinale2013(int bewerbId, int teilnehmerId) {
    return locate(TFinale2013, "BEWERB_ID;TEILNEHMER_ID", {bewerbId, teilnehmerId});
}

bool TDM1::LocateUnterbewerb(int bewerbId, int unterbewerbId) {
    return locate(TUnterbewerb, "BEWERB_ID;UNTERBEWERB_ID", {bewerbId, unterbewerbId});
}

// Finds one row of the participant in this round. Where several rows differ only in SCHEIBE_VON,
// the overload with that argument picks a certain one.
bool TDM1::LocateRndMtei(int bewerbId, int unterbewerbId, int teilnehmerId) {
    return locate(TRndmtei, "BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID",
                  {bewerbId, unterbewerbId, teilnehmerId});
}

bool TDM1::LocateRndMtei(int bewerbId, int unterbewerbId, int teilnehmerId, int scheibeVon) {
    return locate(TRndmtei, "BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID;SCHEIBE_VON",
                  {bewerbId, unterbewerbId, teilnehmerId, scheibeVon});
}

// Searches without the participant: it finds the row that has this SCHEIBE_VON, and whose it is
// can then be read from TRndmtei.
bool TDM1::LocateRndMteiScheibe(int bewerbId, int unterbewerbId, int scheibeVon) {
    return locate(TRndmtei, "BEWERB_ID;UNTERBEWERB_ID;SCHEIBE_VON", {bewerbId, unterbewerbId, scheibeVon});
}

bool TDM1::LocatePistolenbewerb(int bewerbId, int pistolenbewerbId) {
    return locate(TPistolenBewerb, "BEWERB_ID;PISTOLENBEWERB_ID", {bewerbId, pistolenbewerbId});
}

bool TDM1::LocatePistolenKlassen(int bewerbId, int pistolenbewerbId, int pistolenklassenId) {
    return locate(TPistolenKlassen, "BEWERB_ID;PISTOLENBEWERB_ID;PISTOLENKLASSEN_ID",
                  {bewerbId, pistolenbewerbId, pistolenklassenId});
}

// Shows whether the participant takes part in this pistol competition; the hit leaves the dataset
// on that entry.
bool TDM1::LocatePistolenTeilnehmerBewerb(int bewerbId, int pistolenbewerbId, int teilnehmerId) {
    return locate(TPistolen_Teilnehmer_Bewerb, "BEWERB_ID;PISTOLENBEWERB_ID;TEILNEHMER_ID",
                  {bewerbId, pistolenbewerbId, teilnehmerId});
}

bool TDM1::LocatePistolenmannschaft(int bewerbId, int pistolenbewerbId, int mannschaftId) {
    return locate(TPistolenMannschaft, "BEWERB_ID;PISTOLENBEWERB_ID;MANNSCHAFT_ID",
                  {bewerbId, pistolenbewerbId, mannschaftId});
}

// The counterpart of LocateRndMtei for pistol teams, with PISTOLENBEWERB_ID as a further key
// column. Its two companions below likewise add SCHEIBE_VON or put it in place of the participant.
bool TDM1::LocatePistolenmannschaftteilnehmer(int bewerbId, int pistolenbewerbId, int unterbewerbId,
                                              int teilnehmerId) {
    return locate(TPistolenMannschaftTeilnehmer, "BEWERB_ID;PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID",
                  {bewerbId, pistolenbewerbId, unterbewerbId, teilnehmerId});
}

bool TDM1::LocatePistolenmannschaftteilnehmer(int bewerbId, int pistolenbewerbId, int unterbewerbId,
                                              int teilnehmerId, int scheibeVon) {
    return locate(TPistolenMannschaftTeilnehmer,
                  "BEWERB_ID;PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID;SCHEIBE_VON",
                  {bewerbId, pistolenbewerbId, unterbewerbId, teilnehmerId, scheibeVon});
}

// Leaves out the participant, so the row is found by its SCHEIBE_VON alone within the round.
bool TDM1::LocatePistolenmannschaftteilnehmerScheibe(int bewerbId, int pistolenbewerbId, int unterbewerbId,
                                                     int scheibeVon) {
    return locate(TPistolenMannschaftTeilnehmer, "BEWERB_ID;PISTOLENBEWERB_ID;UNTERBEWERB_ID;SCHEIBE_VON",
                  {bewerbId, pistolenbewerbId, unterbewerbId, scheibeVon});
}

bool TDM1::LocateFestTeilnehmerKlasse(int bewerbId, int unterbewerbId, int teilnehmerId) {
    return locate(TFestteilnehmerklassen, "BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID",
                  {bewerbId, unterbewerbId, teilnehmerId});
}

// SERIEN_ID picks one series out of those the participant has in this round.
bool TDM1::LocateFestSerie(int bewerbId, int unterbewerbId, int teilnehmerId, int serienId) {
    return locate(TFestserien, "BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID;SERIEN_ID",
                  {bewerbId, unterbewerbId, teilnehmerId, serienId});
}

bool TDM1::LocateEhrenbewerb(int bewerbId, int ehrenbewerbId) {
    return locate(TEhrenbewerb, "BEWERB_ID;EHRENBEWERB_ID", {bewerbId, ehrenbewerbId});
}

// Searches by the name alone, so the hit may belong to any competition whose rows the dataset
// holds. The overload with bewerbId keeps to one competition.
bool TDM1::LocateEhrenbewerb(const QString& bezeichnung) {
    return locate(TEhrenbewerb, "BEZEICHNUNG", {bezeichnung});
}

bool TDM1::LocateEhrenbewerb(int bewerbId, const QString& bezeichnung) {
    return locate(TEhrenbewerb, "BEWERB_ID;BEZEICHNUNG", {bewerbId, bezeichnung});
}

bool TDM1::LocateScheibenTyp(int scheibentypId) {
    return locate(TScheibentyp, "SCHEIBENTYP_ID", {scheibentypId});
}

int TDM1::LocateScheibenTyp(const QString& bezeichnung) {
    locate(TScheibentyp, "BEZEICHNUNG", {bezeichnung});
    return currentInt(TScheibentyp, "SCHEIBENTYP_ID");
}

bool TDM1::LocateVerein(int vereinId) {
    return locate(TVereine, "VEREIN_ID", {vereinId});
}

bool TDM1::LocateVerein(const QString& bezeichnung) {
    return locate(TVereine, "BEZEICHNUNG", {bezeichnung});
}

bool TDM1::LocateKlasse(const QString& bezeichnung) {
    return locate(TKlassen, "BEZEICHNUNG", {bezeichnung});
}

int TDM1::LocateKlassen(const QString& bezeichnung) {
    locate(TKlassen, "BEZEICHNUNG", {bezeichnung});
    return currentInt(TKlassen, "KLASSEN_ID");
}

bool TDM1::LocateBewerbsart(int bewArtId) {
    return locate(TBew_Art, "BEW_ART_ID", {bewArtId});
}

bool TDM1::LocateBewerbsart(const QString& bezeichnung) {
    return locate(TBew_Art, "BEZEICHNUNG", {bezeichnung});
}

bool TDM1::LocateAnrede(const QString& text) {
    return locate(TAnrede, "TEXT", {text});
}

// All three values must agree, since places can share a name or a postcode.
bool TDM1::LocateOrte(const QString& plz, const QString& bezeichnung, const QString& nation) {
    return locate(TOrte, "PLZ;BEZEICHNUNG;NATION", {plz, bezeichnung, nation});
}

bool TDM1::LocateMunition(const QString& bezeichnung) {
    return locate(TMunition, "BEZEICHNUNG", {bezeichnung});
}

bool TDM1::LocateAbzeichen(const QString& bezeichnung) {
    return locate(TAbzeichen, "BEZEICHNUNG", {bezeichnung});
}

bool TDM1::LocateSchuetze(const QString& zuname, const QString& vorname, const QDate& gebDatum) {
    // The birth date is compared as a date and time at midnight. The options ignore case and
    // accept the beginning of a text, so "mus" also finds "Muster"; a hit need not be an exact
    // match.
    return locate(TSchuetzen, "ZUNAME;VORNAME;GEB_DATUM", {zuname, vorname, QDateTime(gebDatum, QTime(0, 0))},
                  data::CaseInsensitive | data::PartialKey);
}

// Without a birth date, members of the same name are not told apart. Case and partial matches are
// treated as in the overload with the date.
bool TDM1::LocateSchuetze(const QString& zuname, const QString& vorname) {
    return locate(TSchuetzen, "ZUNAME;VORNAME", {zuname, vorname}, data::CaseInsensitive | data::PartialKey);
}

int TDM1::LocateSchuetze(int schuetzenId) {
    locate(TSchuetzen, "SCHUETZEN_ID", {schuetzenId});
    return currentInt(TSchuetzen, "SCHUETZEN_ID");
}

// Tells by its result whether the member was found, whereas LocateSchuetze with an id answers with
// a number.
bool TDM1::FindSchuetze(int schuetzenId) {
    return locate(TSchuetzen, "SCHUETZEN_ID", {schuetzenId});
}

// Text arguments are compared as wide texts: a name longer than its column
// then matches no row instead of failing the statement; birth dates as
// data::matchDate compares them.
int TDM1::FindSchuetze(const QString& zuname, const QString& vorname, const QDate& gebDatum,
                       QVariant* aenDatum) {
    // One statement: the smallest id of the names and date, else of the names.
    // Every date that means none matches every other such date.
    static const QString sql =
        "select first 1 schuetzen_id, aen_datum from schuetzen where zuname = cast(:Z as varchar(255)) and "
        "vorname = cast(:V as varchar(255)) order by iif(" +
        data::matchDateSql(QStringLiteral("geb_datum")) + " = :D, 0, 1), schuetzen_id";
    // Say ids 7 and 12 bear the names and only 12 has the date: the iif gives 1 for 7 and 0 for
    // 12, so 12 comes first. If neither has the date, both get 1 and the smaller id, 7, wins.
    const QVariantList found =
        IBODatabase.selectRow(sql, {{"Z", zuname}, {"V", vorname}, {"D", data::matchDate(gebDatum)}});
    // Written even when nobody was found, and then with an invalid variant, so the caller keeps no
    // older value.
    if (aenDatum) *aenDatum = found.value(1);
    // 0 means that no member has these names.
    return toInt(found.value(0));
}

bool TDM1::LocateKonvert_Mitglied(int schuetzenId) {
    return locate(TKonvert_Mitglied, "SCHUETZEN_ID", {schuetzenId});
}

// Searches the same dataset as LocateKonvert_Mitglied, but by the membership number, so each of
// the two calls moves the row the other one found.
bool TDM1::LocateMitglied(int mitgliedsNr) {
    return locate(TKonvert_Mitglied, "MITGLIEDS_NR", {mitgliedsNr});
}

bool TDM1::LocateKonvert_Bewerb(int bewerbId) {
    return locate(TKonvert_Bewerb, "BEWERB_ID", {bewerbId});
}

// Shares TKonvert_Bewerb with LocateKonvert_Bewerb and goes from the outer number to the
// competition instead of the other way round.
bool TDM1::LocateWettbewerb(int wettbewerbsNr) {
    return locate(TKonvert_Bewerb, "WETTBEWERBS_NR", {wettbewerbsNr});
}

int TDM1::GetAnrede_IDFromName(const QString& text) {
    // Only the exact text "Frau" is kept; anything else, an empty text included, is looked up as
    // "Herr".
    const QString wanted = text == QLatin1String("Frau") ? text : QStringLiteral("Herr");
    locate(TAnrede, "TEXT", {wanted});
    return currentInt(TAnrede, "ANREDE_ID");
}

bool TDM1::LocateTeilnehmerName(int bewerbId, const QString& zuname, const QString& vorname) {
    // The names stand in schuetzen, so the id comes from a join. If a competition has two
    // participants of the same name, the smaller id is taken.
    const QVariant id = IBODatabase.selectValue("select first 1 t.teilnehmer_id from teilnehmer t join "
                                                "schuetzen s on s.schuetzen_id = t.schuetzen_id "
                                                "where t.bewerb_id = :B and s.zuname = cast(:Z as "
                                                "varchar(255)) and s.vorname = cast(:V as varchar(255)) "
                                                "order by t.teilnehmer_id",
                                                {{"B", bewerbId}, {"Z", zuname}, {"V", vorname}});
    // No hit is passed on as -1, so the answer comes from LocateTeilnehmer in both cases. A
    // participant that the database has but the rows of TTeilnehmer lack also gives false.
    return LocateTeilnehmer(bewerbId, id.isNull() ? -1 : id.toInt());
}

// --- Find-or-create ---

// A class, club or place is made only when the database has none of that
// name. The list may not show one another workstation made since it was
// read, or is making right now: a miss waits for the others that add them
// (the member register's lock, which the imports hold already) and, when
// the table holds the name now, reads the list again. The row: its name
// (BEZEICHNUNG) and, in words with the article, what it is ("der Verein
// „SV Au“") and what is made ("den Verein „SV Au“").
struct MasterRow {
    // The two phrases differ in German case, as in "der Verein" and "den Verein". The first begins
    // with a small letter, since locateFresh puts a capital there itself.
    QString name, is, made;
};

// True means that ds stands on the row; false tells the caller to append it. find is called at
// most twice and has to place the dataset on the row itself.
template <class Find> static bool locateFresh(TDM1& dm, Dataset& ds, const MasterRow& row, Find find) {
    if (find()) return true;
    data::Connection& c = dm.IBODatabase;
    // The lock is taken before the rows are counted: if they were counted first, a row stored
    // between the two steps would be missed and then made a second time.
    if (c.inTransaction()) {
        QString undone = row.is + QStringLiteral(" wurde nicht angelegt; es wurde nichts geändert.");
        // Turns "der Verein …" into "Der Verein …" for the start of a sentence. The first
        // character exists in any case, because fixed text was appended.
        undone[0] = undone[0].toUpper();
        LockMemberRegister(c, {QStringLiteral("legt gerade ") + row.made + QStringLiteral(" an"), undone});
    }
    // Refresh is meant for an open dataset with no row being edited or inserted; in any other
    // state the list is left as it is.
    if (!ds.Active() || ds.State() != data::DatasetState::Browse) return false;
    // A name new to the table, as most are that an import brings, needs no
    // second reading of the list.
    if (c.selectValue(QStringLiteral("select count(*) from ") + ds.TableName() +
                          QStringLiteral(" where bezeichnung = cast(:N as varchar(4000))"),
                      {{"N", row.name}})
            .toInt() == 0)
        return false;
    // The table has the name although the list did not show it. For a place the count went by the
    // name alone, so a namesake with another postcode also leads here, and find then decides by
    // all its columns.
    ds.Refresh();
    return find();
}

static bool locateKlasseFresh(TDM1& dm, const QString& name) {
    // For "die Klasse" subject and object read the same, so one phrase fills both places.
    const QString klasse = QStringLiteral("die Klasse „%1“").arg(name);
    return locateFresh(dm, dm.TKlassen, {name, klasse, klasse}, [&] { return dm.LocateKlasse(name); });
}

int TDM1::GetKlassen_IDFromName(const QString& name) {
    // Entries without a class share one row with this name, which is made like any other when it
    // is first needed.
    const QString n = name.isEmpty() ? QStringLiteral("ohne Klasse") : name;
    if (locateKlasseFresh(*this, n)) return currentInt(TKlassen, "KLASSEN_ID");
    return appendAndPost(*this, TKlassen, "KLASSEN_ID", [&] {
        TKlassen.FieldByName("BEZEICHNUNG").SetAsString(n);
        // With F the new class is not among the official ones, which GetAltersKlasse selects by T.
        TKlassen.FieldByName("UIT").SetAsString("F");
    });
}

// The ages, the sex and the flag count only for a class made here. An existing class of that name
// is returned as it is, even if its values differ.
int TDM1::GetKlassenID(const QString& name, int alterVon, int alterBis, const QString& geschlecht, bool uit) {
    if (locateKlasseFresh(*this, name)) return currentInt(TKlassen, "KLASSEN_ID");
    return appendAndPost(*this, TKlassen, "KLASSEN_ID", [&] {
        TKlassen.FieldByName("BEZEICHNUNG").SetAsString(name);
        TKlassen.FieldByName("ALTER_VON").SetAsInteger(alterVon);
        TKlassen.FieldByName("ALTER_BIS").SetAsInteger(alterBis);
        // No sex given is null: the age-class search tells such classes by that.
        if (geschlecht.isEmpty())
            TKlassen.FieldByName("GESCHLECHT").Clear();
        else
            TKlassen.FieldByName("GESCHLECHT").SetAsString(geschlecht);
        TKlassen.FieldByName("UIT").SetAsBoolean(uit);
    });
}

int TDM1::GetVerein_IDFromName(const QString& name) {
    // An empty name stands for the shared row "ohne Verein", so the result is a real key here as
    // well.
    const QString n = name.isEmpty() ? QStringLiteral("ohne Verein") : name;
    if (locateFresh(*this, TVereine,
                    {n, QStringLiteral("der Verein „%1“").arg(n), QStringLiteral("den Verein „%1“").arg(n)},
                    [&] { return LocateVerein(n); }))
        return currentInt(TVereine, "VEREIN_ID");
    return appendAndPost(*this, TVereine, "VEREIN_ID",
                         [&] { TVereine.FieldByName("BEZEICHNUNG").SetAsString(n); });
}

int TDM1::GetOrte_IDFromName(const QString& nation, const QString& plz, const QString& name) {
    const QString n = name.isEmpty() ? QStringLiteral("ohne Ort") : name;
    // Nation, postcode and name must all agree for a place to count as known; the same name with
    // another postcode becomes a row of its own. This lambda is the find that locateFresh may call
    // twice.
    auto found = [&] { return locate(TOrte, "NATION;PLZ;BEZEICHNUNG", {nation, plz, n}); };
    if (locateFresh(*this, TOrte,
                    {n, QStringLiteral("der Ort „%1“").arg(n), QStringLiteral("den Ort „%1“").arg(n)}, found))
        return currentInt(TOrte, "ORTE_ID");
    return appendAndPost(*this, TOrte, "ORTE_ID", [&] {
        TOrte.FieldByName("NATION").SetAsString(nation);
        TOrte.FieldByName("PLZ").SetAsString(plz);
        TOrte.FieldByName("BEZEICHNUNG").SetAsString(n);
    });
}

// --- Single values ---

QString TDM1::GetAltersKlasse(int alter, const QString& geschlecht, int bewerbId) {
    // Candidates with a rank: the better the fit, the lower the rank; the
    // lowest rank wins, then the name.
    static const QString fits = QStringLiteral(" and k.alter_von <= :A and k.alter_bis >= :A");
    // Both age limits are inclusive: a class from 21 to 35 takes a shooter of 21 as well as one of
    // 35.
    static const QString official = QStringLiteral("from klassen k where k.uit = :UIT") + fits;
    // The join limits the choice to classes entered for this competition; the flag UIT plays no
    // part in it.
    static const QString ofCompetition =
        QStringLiteral("from klassen k join turnierklassen tk on tk.klassen_id = k.klassen_id "
                       "where tk.bewerb_id = :B") +
        fits;
    static const QString bySex = QStringLiteral(" and upper(k.geschlecht) = cast(:G as varchar(255))");
    // Relies on a class without a sex having null there and not an empty text, as GetKlassenID
    // stores it.
    static const QString noSex = QStringLiteral(" and k.geschlecht is null");

    // Goes by the current row of TBewerb and not by bewerbId, so the dataset should stand on the
    // competition asked about. A closed or empty dataset counts as no festival.
    const bool festival =
        TBewerb.Active() && !TBewerb.IsEmpty() && TBewerb.FieldByName("BEW_ART_ID").AsInteger() == 10;
    QStringList parts;
    if (festival) {
        // For a festival only the official classes are searched: first those of the same sex, then
        // those without one, then whichever fits the age.
        parts << "select 1 as rang, k.bezeichnung " + official + bySex
              << "select 2 as rang, k.bezeichnung " + official + noSex
              << "select 3 as rang, k.bezeichnung " + official;
    } else {
        // The classes of the competition go before the official ones even when they fit less well:
        // one without a sex has rank 2 and beats an official class of the right sex with rank 4.
        parts << "select 1 as rang, k.bezeichnung " + ofCompetition + bySex
              << "select 2 as rang, k.bezeichnung " + ofCompetition + noSex
              << "select 3 as rang, k.bezeichnung " + ofCompetition
              << "select 4 as rang, k.bezeichnung " + official + bySex
              << "select 5 as rang, k.bezeichnung " + official + noSex
              << "select 6 as rang, k.bezeichnung " + official;
    }
    // A class can come up under several ranks, for instance 1 and 3, because the third select does
    // not ask for the sex. Sorting by rank puts its best one first, and first 1 takes that.
    const QString sql =
        "select first 1 bezeichnung from (" + parts.join(" union ") + ") order by rang, bezeichnung";
    // The sex is put in upper case to match upper(k.geschlecht) in the statement.
    QVariantMap params{{"A", alter}, {"G", geschlecht.toUpper()}, {"UIT", "T"}};
    // The placeholder :B occurs only in the selects on the competition's classes, so it is given a
    // value only when these are part of the statement.
    if (!festival) params.insert("B", bewerbId);
    // An empty text means that no class takes this age.
    return IBODatabase.selectValue(sql, params).toString();
}

// 0 can mean that there is no row for this rank and type, or that the row gives no points; the
// result does not tell the two apart.
int TDM1::GetPunkte(int bewerbId, int rang, const QString& typ) {
    return toInt(IBODatabase.selectValue(
        "select punkte from punkte where bewerb_id = :B and rang = :R and typ = cast(:T as varchar(255))",
        {{"B", bewerbId}, {"R", rang}, {"T", typ}}));
}

int TDM1::GetZuschlag(int bewerbId, int teilnehmerId) {
    return toInt(IBODatabase.selectValue(
        "select zuschlag from teilnehmer_v1 where bewerb_id = :B and teilnehmer_id = :T",
        {{"B", bewerbId}, {"T", teilnehmerId}}));
}

// A competition without participants gives 0, because max() over no rows is null; adding 1 then
// gives 1 as the first number.
int TDM1::GetMaxschuetzenNr(int bewerbId) {
    return toInt(IBODatabase.selectValue("select max(schuetzen_nr) from teilnehmer where bewerb_id = :B",
                                         {{"B", bewerbId}}));
}

// Takes the competition from the current row of TBewerb, unlike its neighbours, which are given
// the id. Closed or empty means 0.
int TDM1::GetMaxUnterbewerbID() {
    if (!TBewerb.Active() || TBewerb.IsEmpty()) return 0;
    return toInt(IBODatabase.selectValue("select max(unterbewerb_id) from unterbewerb where bewerb_id = :B",
                                         {{"B", TBewerb.FieldByName("BEWERB_ID").AsInteger()}}));
}

// The rounds are counted as rows of unterbewerb, so the result can be smaller than the largest id
// when ids are missing in between.
int TDM1::GetAnzahlRunden(int bewerbId) {
    return toInt(
        IBODatabase.selectValue("select count(*) from unterbewerb where bewerb_id = :B", {{"B", bewerbId}}));
}

int TDM1::GetEhrenbewerbAnzahl(int bewerbId) {
    return toInt(
        IBODatabase.selectValue("select count(*) from ehrenbewerb where bewerb_id = :B", {{"B", bewerbId}}));
}

// A hit moves TVereine to the club, which matters to code that is using its current row; an
// unknown id gives an empty text.
QString TDM1::GetVereinBezeichnung(int vereinId) {
    return LocateVerein(vereinId) ? currentText(TVereine, "BEZEICHNUNG") : QString();
}

// Searches by UNTERBEWERB_ID alone, without the competition that LocateUnterbewerb asks for, so
// the answer depends on which rows TUnterbewerb holds.
QString TDM1::GetUnterbewerbBezeichnung(int unterbewerbId) {
    return locate(TUnterbewerb, "UNTERBEWERB_ID", {unterbewerbId}) ? currentText(TUnterbewerb, "BEZEICHNUNG")
                                                                   : QString();
}

// Reads from the database and leaves TTurnierklassen on its row, in contrast to
// LocateTurnierklassen. An unknown pair of ids gives an empty text.
QString TDM1::GetTurnierklassenBezeichnung(int bewerbId, int turnierklassenId) {
    return IBODatabase
        .selectValue("select klassen_bezeichnung from turnierklassen_v1 where bewerb_id = :B and "
                     "turnierklassen_id = :K",
                     {{"B", bewerbId}, {"K", turnierklassenId}})
        .toString();
}
