// Maintenance operations of the data module: events of shooters, festival
// series and honour shots from outside scoring systems, the placeholder class,
// pistol assignments and the fixed-layout list export.
#include "core/datamodule/dm.h"
#include "core/datamodule/DatasetSteps.h"
#include "core/datamodule/RowLock.h"

#include "core/datamodule/config.h"
#include "core/tools/AsciiFile.h"
#include "core/tools/ToolUnit.h"
#include "data/Error.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/StationWrite.h"
#include "report/PrintFailures.h"

#include <QDir>
#include <QSet>

namespace {

using data::Dataset;

// Leaves the dataset open and freshly read in both cases. InsertMeytonEhrenschuss needs this after
// a delete that went straight to the database, past the dataset's own rows.
void refreshOrOpen(Dataset& ds) {
    if (ds.Active())
        ds.Refresh();
    else
        ds.Open();
}

// The order of the two tests matters: IsEmpty is asked only of an open dataset. Callers use this
// as the guard before they read fields of TBewerb.
bool hasCurrentRow(Dataset& ds) {
    return ds.Active() && !ds.IsEmpty();
}

using dmsteps::appendAndPost;

} // namespace

// --- Events of shooters ---

namespace {

// Carries what eventOf needs to create an event, so the values can come from the current row of
// TBewerb (UpdateEreignisse) or from a query on any competition (UpdateEreignisseBewerb). The
// dates stay QVariant, so a null date is passed on as null.
struct Competition {
    int id = 0;
    QString bezeichnung;
    QVariant datumVon, datumBis;
};

// The competition's event, created when missing.
int eventOf(TDM1& dm, const Competition& c) {
    Dataset& ev = dm.TEreignis;
    // The usual case ends here without a lock or a transaction. The locate also moves TEreignis to
    // the event.
    if (ev.Locate("BEWERB_ID", c.id)) return ev.FieldByName("EREIGNIS_ID").AsInteger();
    // Another workstation may have created the event since the dataset was
    // read, or be creating it now (the first results of a competition that
    // came without one, saved at two stations at once): the creation is
    // serialised on the competition's row, and the list read again under it.
    dm.RunInTransaction([&] {
        LockRow(dm.IBODatabase, QStringLiteral("BEWERB"), QStringLiteral("BEWERB_ID"), c.id,
                {QStringLiteral("legt gerade das Ereignis des Bewerbs „%1“ an").arg(c.bezeichnung),
                 QStringLiteral("Es wurde nichts gespeichert.")});
        // Must come after the lock. Read before it, the list could miss an event stored between
        // the reading and the locking, and a second one would be created.
        ev.Refresh();
        // This return leaves only the lambda, not eventOf: the dataset now stands on the other
        // station's event, and its number is read after the transaction.
        if (ev.Locate("BEWERB_ID", c.id)) return;
        appendAndPost(ev, [&] {
            // Only a dataset without a key rule gets its number from GetUniqueID here; with one,
            // the column is not set by this code.
            if (!ev.keyRule())
                ev.FieldByName("EREIGNIS_ID").SetAsInteger(dm.GetUniqueID("EREIGNIS", "EREIGNIS_ID"));
            ev.FieldByName("BEZEICHNUNG").SetAsString(c.bezeichnung);
            ev.FieldByName("DATUM_VON").setValue(c.datumVon);
            ev.FieldByName("DATUM_BIS").setValue(c.datumBis);
            ev.FieldByName("BEWERB_ID").SetAsInteger(c.id);
        });
    });
    // Relies on the current row of TEreignis, which is either the one the second locate found or
    // the one just posted. Nothing may move the dataset in between.
    return ev.FieldByName("EREIGNIS_ID").AsInteger();
}

// Gives the member the competition's event, creating the event when missing.
void giveEvent(TDM1& dm, const Competition& c, int schuetzenId) {
    const int ereignisId = eventOf(dm, c);
    // Asks the database and not TSchuetzen_Ereignis, so the answer does not depend on whether that
    // dataset is open or how old its rows are.
    const int links = dm.IBODatabase
                          .selectValue("select count(*) from schuetzen_ereignis "
                                       "where schuetzen_id = :S and ereignis_id = :E",
                                       {{"S", schuetzenId}, {"E", ereignisId}})
                          .toInt();
    if (links >= 1) return;
    Dataset& se = dm.TSchuetzen_Ereignis;
    // Only the link is covered by the try. An exception from eventOf above, such as a failed lock,
    // still reaches the caller.
    try {
        se.Append();
        se.FieldByName("EREIGNIS_ID").SetAsInteger(ereignisId);
        se.FieldByName("SCHUETZEN_ID").SetAsInteger(schuetzenId);
        se.Post();
    } catch (const std::exception&) {
        // A missing link is harmless; the result that led here must not fail for it.
        if (se.State() == data::DatasetState::Insert) se.Cancel();
    }
}

} // namespace

// Works for the competition that is current in TBewerb and does nothing without one. Whether the
// shooter takes part in it is not checked here; UpdateEreignisseUeberTeilnehmer gets the shooter
// from the participant's row first.
void TDM1::UpdateEreignisse(int schuetzenId) {
    if (!hasCurrentRow(TBewerb)) return;
    Competition c;
    c.id = TBewerb.FieldByName("BEWERB_ID").AsInteger();
    c.bezeichnung = TBewerb.FieldByName("BEZEICHNUNG").AsString();
    c.datumVon = TBewerb.FieldByName("DATUM_VON").Value();
    c.datumBis = TBewerb.FieldByName("DATUM_BIS").Value();
    giveEvent(*this, c, schuetzenId);
}

// Moves TTeilnehmer to the participant, and does nothing when there is none. The competition
// number serves only to find that row; the event is that of the competition current in TBewerb, so
// both must be the same one.
void TDM1::UpdateEreignisseUeberTeilnehmer(int teilnehmerId, int bewerbId) {
    if (LocateTeilnehmer(bewerbId, teilnehmerId))
        UpdateEreignisse(TTeilnehmer.FieldByName("SCHUETZEN_ID").AsInteger());
}

// The variant for a whole competition. It reads participants and links with its own queries
// instead of calling giveEvent per person, which would cost a count and a post for each of them.
void TDM1::UpdateEreignisseBewerb(int bewerbId) {
    // Results of the competition as a whole decide, not those of each
    // participant: an import with one result gives the event to everybody.
    const int results = IBODatabase
                            .selectValue("select (select count(*) from durchgang where bewerb_id = :B)"
                                         " + (select count(*) from durchgang2 where bewerb_id = :B)"
                                         " + (select count(*) from festserien where bewerb_id = :B)"
                                         " from rdb$database",
                                         {{"B", bewerbId}})
                            .toInt();
    if (results == 0) return;

    // The event is that of the given competition, also when another one is
    // current (imports work on competitions that are not open).
    Competition c;
    {
        data::Query q(IBODatabase,
                      "select bezeichnung, datum_von, datum_bis from bewerb where bewerb_id = :B");
        q.bind("B", bewerbId);
        q.exec();
        // An unknown competition ends here, before eventOf could create an event for it.
        if (!q.next()) return;
        c.id = bewerbId;
        c.bezeichnung = q.value(0).toString();
        c.datumVon = q.value(1);
        c.datumBis = q.value(2);
    }
    QList<int> members;
    {
        data::Query q(IBODatabase,
                      "select schuetzen_id from teilnehmer where bewerb_id = :B order by teilnehmer_id");
        q.bind("B", bewerbId);
        q.exec();
        while (q.next())
            members.append(q.value(0).toInt());
    }
    // Tested before eventOf, so a competition without participants does not get an event that
    // nobody is linked to.
    if (members.isEmpty()) return;
    // The links the event has, read once; each missing one inserted by one
    // prepared statement.
    const int ereignisId = eventOf(*this, c);
    QSet<int> linked;
    {
        data::Query q(IBODatabase, "select schuetzen_id from schuetzen_ereignis where ereignis_id = :E");
        q.bind("E", ereignisId);
        q.exec();
        while (q.next())
            linked.insert(q.value(0).toInt());
    }
    data::Query link(IBODatabase,
                     "insert into schuetzen_ereignis (schuetzen_id, ereignis_id) values (:S, :E)");
    // Bound once for all inserts, as the event is the same for everybody; the loop binds only the
    // shooter anew.
    link.bind("E", ereignisId);
    bool added = false;
    for (int s : std::as_const(members)) {
        // The set holds the links from the database and those handled in this loop, because a
        // shooter can be entered more than once. With members 7, 9, 7 and a stored link for 9, one
        // row is inserted, for the first 7.
        if (linked.contains(s)) continue;
        // Noted before the insert, so a shooter whose insert failed is not tried again at a second
        // entry.
        linked.insert(s);
        // The try stands inside the loop, so one refused link does not keep the remaining shooters
        // from getting theirs.
        try {
            link.bind("S", s);
            link.exec();
            added = true;
        } catch (const std::exception&) {
            // A missing link is harmless; the import that led here must not fail for it.
        }
    }
    // The inserts went past the dataset. One refresh after the loop is enough, and a closed
    // dataset is left closed.
    if (added && TSchuetzen_Ereignis.Active()) TSchuetzen_Ereignis.Refresh();
}

// The counterpart of UpdateEreignisseBewerb: once a competition has no results left, its events
// and their links are removed. A single counted row in one of the five tables keeps them all.
void TDM1::CleanUpEreignise(int bewerbId) {
    // Pistol results count as well: without them the links of shooters who
    // shot only in pistol events would be lost.
    const int results =
        IBODatabase
            .selectValue("select (select count(*) from durchgang where bewerb_id = :B and summe60 > 0)"
                         " + (select count(*) from durchgang2 where bewerb_id = :B and summe60 > 0)"
                         " + (select count(*) from durchgang3 where bewerb_id = :B and summe60 > 0)"
                         " + (select count(*) from festserien where bewerb_id = :B)"
                         " + (select count(*) from ehrenschuss where bewerb_id = :B)"
                         " from rdb$database",
                         {{"B", bewerbId}})
            .toInt();
    if (results != 0) return;
    // The links must go first, because they are found through the rows of ereignis. In the other
    // order the subselect would find no event any more, and the delete would match no link.
    IBODatabase.execute("delete from schuetzen_ereignis where ereignis_id in "
                        "(select ereignis_id from ereignis where bewerb_id = :B)",
                        {{"B", bewerbId}});
    // The number of deleted rows decides whether the datasets are read again; a competition that
    // had no event costs no refresh.
    const qint64 events = IBODatabase.execute("delete from ereignis where bewerb_id = :B", {{"B", bewerbId}});
    if (events > 0) {
        // The datasets must not offer the deleted rows to a later locate.
        if (TEreignis.Active()) TEreignis.Refresh();
        if (TSchuetzen_Ereignis.Active()) TSchuetzen_Ereignis.Refresh();
    }
}

// --- Festival series and honour shots ---
// Outside keys are compared as wide texts, so an over-long key deletes nothing
// instead of failing.

void TDM1::DeleteFestSerien(int bewerbId, int unterbewerbId, int teilnehmerId) {
    // Two deletes, because a series can belong to the given number through either column. With 4
    // given, a row with org_unterbewerb_id 4 and unterbewerb_id 7 goes in the first, and one that
    // has 4 only in unterbewerb_id goes in the second. A row matching both is gone after the
    // first.
    const QVariantMap p{{"B", bewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}};
    IBODatabase.execute(
        "delete from festserien where bewerb_id = :B and org_unterbewerb_id = :U and teilnehmer_id = :T", p);
    IBODatabase.execute(
        "delete from festserien where bewerb_id = :B and unterbewerb_id = :U and teilnehmer_id = :T", p);
}

// As DeleteFestSerien, but limited to the rows with this outside key. Rows whose key_extern is
// null never equal a key in SQL and stay.
void TDM1::DeleteFestSerienExtern(int bewerbId, int unterbewerbId, int teilnehmerId,
                                  const QString& keyExtern) {
    const QVariantMap p{{"B", bewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}, {"K", keyExtern}};
    IBODatabase.execute("delete from festserien where bewerb_id = :B and org_unterbewerb_id = :U "
                        "and teilnehmer_id = :T and key_extern = cast(:K as varchar(255))",
                        p);
    IBODatabase.execute("delete from festserien where bewerb_id = :B and unterbewerb_id = :U "
                        "and teilnehmer_id = :T and key_extern = cast(:K as varchar(255))",
                        p);
}

// Without a participant, the key's rows go whoever they are stored for, so a series that was
// assigned to somebody else is removed too.
void TDM1::DeleteFestSerienExtern(int bewerbId, int unterbewerbId, const QString& keyExtern) {
    const QVariantMap p{{"B", bewerbId}, {"U", unterbewerbId}, {"K", keyExtern}};
    IBODatabase.execute("delete from festserien where bewerb_id = :B and org_unterbewerb_id = :U and "
                        "key_extern = cast(:K as varchar(255))",
                        p);
    IBODatabase.execute("delete from festserien where bewerb_id = :B and unterbewerb_id = :U and key_extern "
                        "= cast(:K as varchar(255))",
                        p);
}

// Removes the participant's shots regardless of their outside key, hand-entered ones included; the
// two variants below leave shots with another key or none alone.
void TDM1::DeleteEhrenschuss(int bewerbId, int ehrenbewerbId, int teilnehmerId) {
    IBODatabase.execute(
        "delete from ehrenschuss where bewerb_id = :B and ehrenbewerb_id = :E and teilnehmer_id = :T",
        {{"B", bewerbId}, {"E", ehrenbewerbId}, {"T", teilnehmerId}});
}

void TDM1::DeleteEhrenschussExtern(int bewerbId, int ehrenbewerbId, int teilnehmerId,
                                   const QString& keyExtern) {
    IBODatabase.execute("delete from ehrenschuss where bewerb_id = :B and ehrenbewerb_id = :E "
                        "and teilnehmer_id = :T and key_extern = cast(:K as varchar(255))",
                        {{"B", bewerbId}, {"E", ehrenbewerbId}, {"T", teilnehmerId}, {"K", keyExtern}});
}

// The participant is left out on purpose of the condition: the key's shots go for everybody in
// this ehrenbewerb_id.
void TDM1::DeleteEhrenschussExtern(int bewerbId, int ehrenbewerbId, const QString& keyExtern) {
    IBODatabase.execute("delete from ehrenschuss where bewerb_id = :B and ehrenbewerb_id = :E and key_extern "
                        "= cast(:K as varchar(255))",
                        {{"B", bewerbId}, {"E", ehrenbewerbId}, {"K", keyExtern}});
}

// Deletes the ehrenbewerb rows of the whole competition. The statement itself names no shots;
// those have their own methods above.
void TDM1::DeleteEhrenbewerb(int bewerbId) {
    IBODatabase.execute("delete from ehrenbewerb where bewerb_id = :B", {{"B", bewerbId}});
}

// Table and column names cannot be bound as parameters and have to stand in the statement's text,
// hence the check against the schema. The id is bound as usual.
void TDM1::Delete_RefData_ByID(const QString& table, const QString& keyColumn, int id) {
    // Both names must be in the schema (refused otherwise), so nothing but
    // known names reaches the statement's text.
    data::Schema& schema = IBODatabase.schema();
    const data::TableInfo& t = schema.table(table);
    // Views are refused, so that only a table's own rows are deleted.
    if (t.isView) throw data::DbError(QStringLiteral("%1 ist keine Tabelle.").arg(t.name));
    const data::ColumnInfo& c = schema.column(table, keyColumn);
    // Uses the names as the schema holds them, not the caller's texts. Every row with this value
    // goes, which is more than one when the column is not unique.
    IBODatabase.execute("delete from " + t.name + " where " + c.name + " = :id", {{"id", id}});
}

// Gives the highest shot number, or 0 when there is no shot. The coalesce covers only rows without
// a number; over no rows at all, max still gives null, which the last line turns into 0.
int TDM1::GetMaxEhrenschuss(int bewerbId, int ehrenbewerbId, int teilnehmerId) {
    const QVariant v =
        IBODatabase.selectValue("select max(coalesce(schuss_nr, 0)) from ehrenschuss "
                                "where bewerb_id = :B and ehrenbewerb_id = :E and teilnehmer_id = :T",
                                {{"B", bewerbId}, {"E", ehrenbewerbId}, {"T", teilnehmerId}});
    return v.isNull() ? 0 : v.toInt();
}

// Numbers the shot one above the highest, so gaps are not filled: after 1, 2 and 5 comes 6. The
// row is written straight to the database, TEhrenschuss is not refreshed, and an earlier shot with
// the same key is not removed.
void TDM1::InsertEhrenschuss(int bewerbId, int ehrenbewerbId, int teilnehmerId, double r, double t, double x,
                             double y, const QString& keyExtern) {
    const int nr = GetMaxEhrenschuss(bewerbId, ehrenbewerbId, teilnehmerId) + 1;
    IBODatabase.execute(
        "insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r, t, x, y, "
        "key_extern) values (:B, :E, :TN, :NR, :R, :T, :X, :Y, :K)",
        {{"B", bewerbId},
         {"E", ehrenbewerbId},
         {"TN", teilnehmerId},
         {"NR", nr},
         {"R", r},
         {"T", t},
         {"X", x},
         {"Y", y},
         {"K", keyExtern}});
}

void TDM1::InsertMeytonEhrenschuss(int bewerbId, int ehrenbewerbId, int teilnehmerId, int scheibeId,
                                   int trefferNr, int x, int y, int ringZehntel, int teilerZehntel) {
    // Target and hit number together identify the shot, so reading it in again yields the same
    // key: target 812, hit 3 gives "M/812/3". The delete that follows then makes the new row
    // replace the old one.
    const QString key = QStringLiteral("M/%1/%2").arg(scheibeId).arg(trefferNr);
    DeleteEhrenschussExtern(bewerbId, ehrenbewerbId, teilnehmerId, key);
    refreshOrOpen(TEhrenschuss);
    // Asked after the delete, so the replaced shot no longer counts. With shots 1 to 5 stored,
    // reading number 5 in again gives 5 once more, while reading number 2 in again gives 6.
    const int nr = GetMaxEhrenschuss(bewerbId, ehrenbewerbId, teilnehmerId) + 1;
    appendAndPost(TEhrenschuss, [&] {
        TEhrenschuss.FieldByName("BEWERB_ID").SetAsInteger(bewerbId);
        TEhrenschuss.FieldByName("EHRENBEWERB_ID").SetAsInteger(ehrenbewerbId);
        TEhrenschuss.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId);
        TEhrenschuss.FieldByName("KEY_EXTERN").SetAsString(key);
        TEhrenschuss.FieldByName("SCHUSS_NR").SetAsInteger(nr);
        // Rings and Teiler arrive as whole tenths: 104 is stored as 10.4. Dividing by 10.0 keeps
        // the decimal, which an integer division would cut to 10. The position is stored unscaled.
        TEhrenschuss.FieldByName("R").SetAsFloat(ringZehntel / 10.0);
        TEhrenschuss.FieldByName("T").SetAsFloat(teilerZehntel / 10.0);
        TEhrenschuss.FieldByName("X").SetAsFloat(x);
        TEhrenschuss.FieldByName("Y").SetAsFloat(y);
    });
}

// --- Placeholder class and pistol assignments ---

void TDM1::FestDummy() {
    if (!hasCurrentRow(TBewerb)) return;
    const int art = TBewerb.FieldByName("BEW_ART_ID").AsInteger();
    // Competitions of other kinds get no placeholder and leave here.
    if (art != 10 && art != 13) return;
    const int bewerbId = TBewerb.FieldByName("BEWERB_ID").AsInteger();
    // A hit in the dataset settles the matter without a query; a miss proves nothing.
    if (LocateTurnierklassen(bewerbId, 1)) return;
    // The dataset may still be filtered to the competition opened before, so
    // the database decides whether the placeholder is there.
    auto there = [&] {
        // Used twice: before the lock, so that opening a finished competition does not wait for
        // anybody, and again under the lock, where the answer counts.
        return IBODatabase
                   .selectValue("select count(*) from turnierklassen where bewerb_id = :B and turnierklassen_id = 1",
                                {{"B", bewerbId}})
                   .toInt() > 0;
    };
    if (there()) return;
    // Two workstations opening a new competition at once: the second waits
    // for the first and finds its placeholder. Serialised on the kind, so
    // that the class "Allgemeine Klasse" is made once too when two new
    // competitions are opened at once.
    RunInTransaction([&] {
        const QString bewerb = TBewerb.FieldByName("BEZEICHNUNG").AsString();
        LockRow(IBODatabase, QStringLiteral("BEW_ART"), QStringLiteral("BEW_ART_ID"), art,
                {QStringLiteral("richtet gerade den Bewerb „%1“ ein").arg(bewerb),
                 QStringLiteral("Der Bewerb „%1“ wurde nicht fertig eingerichtet (ihm fehlt noch die Klasse "
                                "„Allgemeine Klasse“); bitte öffnen Sie ihn noch einmal.")
                     .arg(bewerb)});
        // The first answer may be out of date by the time the lock is granted. The return ends the
        // transaction without a new row.
        if (there()) return;
        const int klassenId = GetKlassen_IDFromName(QStringLiteral("Allgemeine Klasse"));
        appendAndPost(TTurnierklassen, [&] {
            TTurnierklassen.FieldByName("BEWERB_ID").SetAsInteger(bewerbId);
            // The fixed number is what the locate and the count above look for; a change must be
            // made in all three places, or the placeholder would not be recognised again.
            TTurnierklassen.FieldByName("TURNIERKLASSEN_ID").SetAsInteger(1);
            TTurnierklassen.FieldByName("SCHUSS").SetAsInteger(10);
            TTurnierklassen.FieldByName("FINALE").SetAsBoolean(false);
            TTurnierklassen.FieldByName("KLASSEN_ID").SetAsInteger(klassenId);
            TTurnierklassen.FieldByName("DISZIPLIN").SetAsString(QStringLiteral("DUMMY"));
            TTurnierklassen.FieldByName("SCHUSS_PRO_SCHEIBE").SetAsInteger(1);
            // Set to null and not to 0, so the placeholder refers to no target type.
            TTurnierklassen.FieldByName("SCHEIBEN_TYPE_ID").Clear();
        });
    });
}

// Completes the assignments of the current competition: each pistol entry gets a row for each
// unterbewerb. Existing rows are not changed, so the method can be run again at any time, for
// instance after new entries.
void TDM1::UpdatePistolenbewerbzurodnung() {
    if (!hasCurrentRow(TBewerb)) return;
    // Rows another station adds meanwhile are there then.
    data::StationWrite(IBODatabase, QStringLiteral("PISTOLENMANNSCHAFTTEILNEHMER"),
                       {QStringLiteral("BEWERB_ID"), QStringLiteral("PISTOLENBEWERB_ID"),
                        QStringLiteral("UNTERBEWERB_ID"), QStringLiteral("TEILNEHMER_ID")},
                       TBewerb.FieldByName("BEZEICHNUNG").AsString())
        .run([&] {
            // The join forms all pairs, and "not exists" leaves out those already there: 3 entries
            // and 2 unterbewerb rows make 6 pairs, and with 4 stored, 2 are inserted. Its four
            // columns are the ones named to StationWrite above. New rows start without a team and
            // with 0 for both target numbers.
            return IBODatabase.execute(
                "insert into pistolenmannschaftteilnehmer (bewerb_id, pistolenbewerb_id, unterbewerb_id, "
                "mannschaft_id, "
                "teilnehmer_id, scheibe_von, scheibe_bis) "
                "select p.bewerb_id, p.pistolenbewerb_id, u.unterbewerb_id, null, p.teilnehmer_id, 0, 0 "
                "from pistolen_teilnehmer_bewerb p join unterbewerb u on u.bewerb_id = p.bewerb_id "
                "where p.bewerb_id = :B and not exists (select 1 from pistolenmannschaftteilnehmer m "
                "where m.bewerb_id = p.bewerb_id and m.pistolenbewerb_id = p.pistolenbewerb_id "
                "and m.unterbewerb_id = u.unterbewerb_id and m.teilnehmer_id = p.teilnehmer_id)",
                {{"B", TBewerb.FieldByName("BEWERB_ID").AsInteger()}});
        });
}

// --- Fixed-layout list export ---

void TDM1::Clear_Ascii_Export_Einzel() {
    // Empties the whole table, not the rows of one competition, since each export fills it anew.
    // The dataset is refreshed because the delete went past it.
    IBODatabase.execute("delete from ascii_export_einzel");
    if (TAscii_Export_Einzel.Active()) TAscii_Export_Einzel.Refresh();
}

void TDM1::Insert_Ascii_Export_Einzel(int bewerbId, const QString& unterbewerbBezeichnung,
                                      const QString& disziplin, int rang, int teilnehmerId, double summe) {
    Dataset& e = TAscii_Export_Einzel;
    // Opened on demand, as Clear_Ascii_Export_Einzel only refreshes an open dataset and leaves a
    // closed one closed.
    if (!e.Active()) e.Open();
    appendAndPost(e, [&] {
        e.FieldByName("BEWERB_ID").SetAsInteger(bewerbId);
        e.FieldByName("UNTERBERWERB_BEZEICHNUNG").SetAsString(unterbewerbBezeichnung);
        e.FieldByName("DISZIPLIN").SetAsString(disziplin);
        e.FieldByName("RANG").SetAsInteger(rang);
        e.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId);
        e.FieldByName("SUMME").SetAsFloat(summe);
    });
}

// Copies the ranking row by row into the export table, then reads it back sorted through a view
// and writes that to a file. The ranking must be open and is left standing at its end.
void TDM1::Fill_Ascii_Export_Einzel(const QString& listType, Dataset& ranking,
                                    const QString& unterbewerbBezeichnung, bool mitKlassen) {
    Clear_Ascii_Export_Einzel();
    ranking.First();
    while (!ranking.Eof()) {
        // Declared inside the loop, so both start empty for each row; an empty sumField later
        // marks an unknown list type.
        QString name;
        QString sumField;
        if (listType == QLatin1String("GESAMT")) {
            sumField = "SUMME60";
            name = unterbewerbBezeichnung;
        } else if (listType == QLatin1String("GESFIN")) {
            sumField = "TOTAL";
            name = unterbewerbBezeichnung;
        } else if (listType == QLatin1String("RUNDENGESAMT")) {
            // The name stays empty for this list.
            sumField = "GESAMT";
        } else if (listType == QLatin1String("FESTGESAMT")) {
            sumField = "SUMME60";
            // Looked up per row, as the rows carry their own UNTERBEWERB_ID; the text passed by
            // the caller is not used here.
            name = GetUnterbewerbBezeichnung(ranking.FieldByName("UNTERBEWERB_ID").AsInteger());
        }
        // An unknown list type names no sum column to read, so a row of zeros and empty texts is
        // stored for each row of the ranking.
        if (sumField.isEmpty()) {
            Insert_Ascii_Export_Einzel(0, QString(), QString(), 0, 0, 0);
        } else {
            // Without classes the DISZIPLIN column is not read at all, so such a ranking need not
            // have it.
            Insert_Ascii_Export_Einzel(ranking.FieldByName("BEWERB_ID").AsInteger(), name,
                                       mitKlassen ? ranking.FieldByName("DISZIPLIN").AsString() : QString(),
                                       ranking.FieldByName("RANG").AsInteger(),
                                       ranking.FieldByName("TEILNEHMER_ID").AsInteger(),
                                       ranking.FieldByName(sumField).AsFloat());
        }
        ranking.Next();
    }
    auto view = Dataset::query(IBODatabase, "select * from ascii_export_einzel_v1 order by disziplin, rang");
    view->Open();
    // The list type becomes the file name, so "GESAMT" gives GESAMT.CSV.
    ExportDataSet(*view, listType);
}

void TDM1::ExportDataSet(Dataset& dataset, const QString& fileName) {
    if (!dataset.Active()) dataset.Open();
    // No rows, no file: a file of this name from an earlier export is not touched by this method.
    if (dataset.IsEmpty()) return;
    const QString folder = ZelvoConfig ? ZelvoConfig->GetDatenExportPfad() : QString();
    // The empty path is tested first because QDir takes it for the working directory, which would
    // pass as an existing folder. Without a configuration or a usable folder the export ends
    // without a message.
    if (folder.isEmpty() || !QDir(folder).exists()) return;
    TAsciiFile file;
    file.FileType = TFileType::CSV;
    file.Headers = true;
    file.QuoteAll = true;
    file.FileName = CheckPath(folder) + fileName + ".CSV";
    // Only a pointer is handed over; the dataset remains the caller's and must live until Execute
    // has returned.
    file.DataSource = &dataset;
    file.Execute();
    // Reached only after Execute has returned, so neither the early exits above nor an exception
    // from it report a file.
    report::noteListFile(file.FileName);
}
