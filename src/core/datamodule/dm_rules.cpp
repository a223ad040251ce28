// Table rules of competitions, sub-competitions, classes, teams,
// participants, points and finals: defaults of a new row, keys and checks
// before a post, follow-up rows after it, cascades before a delete, and the
// display columns of each row. They run for every insert, post and delete
// through the data module's datasets; plain statements bypass them.
#include "core/datamodule/DatasetSteps.h"
#include "core/datamodule/RowsOfDelete.h"
#include "core/datamodule/dm.h"

#include "core/tools/ToolUnit.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/TurnierklassenDefaults.h"
#include "data/Dates.h"
#include "data/Error.h"
#include "data/Identity.h"
#include "data/Query.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

#include <cmath>
#include <functional>

namespace {

using data::Dataset;
using data::DatasetState;
using data::FieldType;

// The current competition is the current row of BEWERB.
QVariant currentBewerbId(TDM1& dm) {
    // With no open or filled list the result is an invalid QVariant. Bound to a statement it acts
    // as null, and "bewerb_id = null" matches no row.
    if (!dm.TBewerb.Active() || dm.TBewerb.IsEmpty()) return {};
    return dm.TBewerb.FieldByName("BEWERB_ID").Value();
}

int currentArt(TDM1& dm) {
    // Without a current competition the kind is 0. None of the kind branches below names 0, so
    // callers fall through to their general case.
    if (!dm.TBewerb.Active() || dm.TBewerb.IsEmpty()) return 0;
    return dm.TBewerb.FieldByName("BEW_ART_ID").AsInteger();
}

// The kind of the competition a row belongs to (the current one, or read).
int artOf(TDM1& dm, const QVariant& bewerbId) {
    // The query is saved when the row belongs to the current competition. A delete may concern a
    // row of another one, so the kind cannot simply be taken from the current row. A null result
    // turns into 0, and then the default branches of the table lists apply.
    if (currentBewerbId(dm) == bewerbId) return currentArt(dm);
    return dm.IBODatabase.selectValue("select bew_art_id from bewerb where bewerb_id = :B", {{"B", bewerbId}})
        .toInt();
}

data::KeyScope competitionScope(TDM1& dm) {
    // The scope is built from the row that is current at the time of the call. The key rules below
    // therefore wrap it in a lambda: passed as a finished value, it would hold on to the
    // competition that was current during the installation.
    return data::KeyScope::of({{QStringLiteral("BEWERB_ID"), currentBewerbId(dm)}});
}

// Shows the refusal and abandons the post; the row stays in editing.
[[noreturn]] void refuse(const QString& text) {
    // The message comes first because the throw leaves the caller at once. A caller needs no
    // return after refuse(), and nothing behind it in a before-post rule runs.
    platform::showError(text);
    throw data::Abort();
}

using dmsteps::appendAndPost;
using dmsteps::refreshIfBrowsing;

// Deletes the rows of each table that match the condition (named
// parameters of params). The few rows of one participant wait for another
// station with the wait box; a competition's may take longer than a try.
enum class Rows { OfACompetition, OfAParticipant };
// Table names and condition become part of the SQL text, so they have to be constants of the
// program; row values go through params. The tables are emptied in the order given. No transaction
// is opened here: callers that need all or nothing put the call inside RunInTransaction or
// RunDeleteCascade.
void deleteFrom(data::Connection& c, std::initializer_list<const char*> tables, const QString& where,
                const QVariantMap& params, Rows rows = Rows::OfACompetition) {
    for (const char* t : tables) {
        const QString sql =
            QStringLiteral("delete from ") + QLatin1String(t) + QStringLiteral(" where ") + where;
        rows == Rows::OfAParticipant ? c.executeForUser(sql, params) : c.execute(sql, params);
    }
}

// Every participant of the competition gets a row in every round of it
// (team empty, targets 0), where it has none yet.
void insertMissingRndMtei(data::Connection& c, const QVariant& bewerbId, const QString& restriction,
                          const QVariantMap& extra) {
    // The restriction is placed straight behind the where clause, so it must begin with "and" and
    // use the aliases t and u; its parameters come in extra. The join pairs participants with
    // rounds: 3 participants and 2 rounds give 6 pairs, and if 4 of them have a row already, 2 are
    // inserted. Calling it again for the same rows adds nothing.
    QVariantMap p = extra;
    p.insert("B", bewerbId);
    c.execute("insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, mannschaft_id, scheibe_von, "
              "scheibe_bis) "
              "select t.bewerb_id, u.unterbewerb_id, t.teilnehmer_id, null, 0, 0 "
              "from teilnehmer t join unterbewerb u on u.bewerb_id = t.bewerb_id "
              "where t.bewerb_id = :B " +
                  restriction +
                  " and not exists (select 1 from rndmtei r where r.bewerb_id = t.bewerb_id "
                  "and r.unterbewerb_id = u.unterbewerb_id and r.teilnehmer_id = t.teilnehmer_id)",
              p);
}

// Adds the numbered columns from "from" to "to", both included. Binary fractions drift when added
// up, so a sum of 30.599999 is brought back to 30.6 before it is stored or added to another sum.
double sumOf(Dataset& ds, const char* prefix, int from, int to) {
    double s = 0;
    for (int i = from; i <= to; ++i) s += ds.FieldByName(QString::fromLatin1(prefix) + QString::number(i)).AsFloat();
    return std::round(s * 10.0) / 10.0; // one decimal, as the columns store it
}

// --- BEWERB ---

void bewerbNewRecord(TDM1& dm, Dataset& b) {
    // The flag carries the news from here to bewerbAfterPost, which has no other sign that the
    // posted row was an inserted one. It is cleared there, or by AfterCancel when the new row is
    // given up.
    dm.NeuerBewerb = true;
    const QList<QPair<const char*, QVariant>> defaults = {
        {"FEST_DECK", "F"},
        {"FEST_TOTAL_ANZEIGEN", "F"},
        {"ZUSCHLAG_ART", "G"},
        {"START_SERIENNR", 0},
        {"PUNKTEWERTUNG", "N"},
        {"SERIEN_GROESSE", 10},
        {"SCHNITT_BEI_RUNDEN", "F"},
        {"SCHNITT_RUNDEN", "A"},
        {"FAKTOR_PISTOLE", 2.9},
        {"MANN_EINTEILUNG", 1},
        {"FINALE2013", "T"},
        {"MANNSCHAFTSWERTUNG", "S"},
        {"STREICHER", 0},
        {"STREICHER_MANNSCHAFT", 0},
        {"WERTUNGSART", "A"},
        {"ANZAHL_BESTE_SERIEN", 1},
        {"ZUSCHLAG_EINZELWERTUNG", "T"},
        {"ZUSCHLAG_MANNSCHAFTSWERTUNG", "T"},
    };
    for (const auto& [field, value] : defaults) b.FieldByName(QString::fromLatin1(field)).setValue(value);
    data::identity::setNewCompetitionIdentity(b);
}

void bewerbBeforePost(Dataset& b) {
    // Before the post the state still tells an insert from an edit. A later edit of the same
    // competition therefore leaves its origin as it was.
    if (b.State() == DatasetState::Insert) data::identity::setOriginAtFirstPost(b);
}

void bewerbAfterPost(TDM1& dm, Dataset& b) {
    // Posts of an existing competition end here; without this check every edit would add another
    // set of follow-up rows.
    if (!dm.NeuerBewerb) return;
    // Cleared first: the follow-up rows come once per competition, also when
    // one of them fails and the row is posted again.
    dm.NeuerBewerb = false;
    const QVariant id = b.FieldByName("BEWERB_ID").Value();

    Dataset& e = dm.TEhrenbewerb;
    for (const char* name : {"Ehrenscheibe Rot", "Ehrenscheibe Grün", "Ehrenscheibe Blau"}) {
        appendAndPost(e, [&] {
            e.FieldByName("BEWERB_ID").setValue(id);
            // A dataset with a key rule numbers the new row itself. Only without one is the number
            // drawn here, within this competition.
            if (!e.keyRule())
                e.FieldByName("EHRENBEWERB_ID")
                    .SetAsInteger(dm.GetUniqueID("EHRENBEWERB", "EHRENBEWERB_ID",
                                                 data::KeyScope::of({{"BEWERB_ID", id}})));
            e.FieldByName("BEZEICHNUNG").SetAsString(QString::fromUtf8(name));
        });
    }
    // The appends leave the dataset on the last of the three rows, so it is put back on the first.
    e.First();

    // The event is created only when none points to this competition yet, so one that is already
    // linked is not doubled.
    if (dm.IBODatabase.selectValue("select count(*) from ereignis where bewerb_id = :B", {{"B", id}}).toInt() == 0) {
        Dataset& ev = dm.TEreignis;
        appendAndPost(ev, [&] {
            // Unlike the key above, this one is drawn without a competition scope: events are a
            // list of their own, and their row can outlive the competition, as bewerbBeforeDelete
            // shows.
            if (!ev.keyRule()) ev.FieldByName("EREIGNIS_ID").SetAsInteger(dm.GetUniqueID("EREIGNIS", "EREIGNIS_ID"));
            ev.FieldByName("BEZEICHNUNG").setValue(b.FieldByName("BEZEICHNUNG").Value());
            ev.FieldByName("DATUM_VON").setValue(b.FieldByName("DATUM_VON").Value());
            ev.FieldByName("DATUM_BIS").setValue(b.FieldByName("DATUM_BIS").Value());
            ev.FieldByName("BEWERB_ID").setValue(id);
        });
    }

    // Kind 7 starts with three fixed rounds. Only the name is set here, because the inserts run
    // through the rules of TUnterbewerb: unterbewerbNewRecord fills the other defaults, and
    // unterbewerbAfterPost gives participants their rows. The new rounds take BEWERB_ID from the
    // current row of TBewerb, so that dataset must still stand on the competition just posted.
    if (b.FieldByName("BEW_ART_ID").AsInteger() == 7) {
        Dataset& u = dm.TUnterbewerb;
        for (const char* name : {"Kniend", "Liegend", "Stehend"})
            appendAndPost(u, [&] { u.FieldByName("BEZEICHNUNG").SetAsString(QString::fromLatin1(name)); });
    }
}

// The competition list removes a competition's other rows before the row
// itself. These statements and the row's own delete are one unit: inside the
// list's transaction behind a savepoint (its commit stays the caller's),
// otherwise in a transaction of their own. A failure keeps every row and
// reaches the caller.
void bewerbBeforeDelete(TDM1& dm, Dataset& b) {
    // The key is read before any statement runs, and all of them work with this copy instead of
    // the dataset's row.
    const QVariantMap p{{"B", b.FieldByName("BEWERB_ID").Value()}};
    data::Connection& c = dm.IBODatabase;
    dm.RunInTransaction([&] {
        c.execute("delete from konvert_bewerb where bewerb_id = :B", p);
        // Events are kept and only lose their link. The link has to go before the competition
        // does, otherwise an event would point to a row that no longer exists.
        c.execute("update ereignis set bewerb_id = null where bewerb_id = :B", p);
        deleteFrom(c, {"ehrenergebnis", "bewerb"}, "bewerb_id = :B", p);
    });
}

// A class that still holds participants stays: they would keep a class that
// no longer exists and drop out of every class list. Every kind's class
// frame deletes through here.
void turnierklassenBeforeDelete(TDM1& dm, Dataset& k) {
    // A class is counted by competition and class number together, since the same class number can
    // occur in several competitions; the placeholder class 1 is such a case.
    const int n =
        dm.IBODatabase
            .selectValue("select count(*) from teilnehmer where bewerb_id = :B and turnierklassen_id = :K",
                         {{"B", k.FieldByName("BEWERB_ID").Value()},
                          {"K", k.FieldByName("TURNIERKLASSEN_ID").Value()}})
            .toInt();
    // Singular and plural need different German sentences, hence two branches. With a count of 0
    // neither applies and the delete goes on. The exception carries its text to the caller; unlike
    // in refuse(), no message is shown here.
    if (n == 1)
        throw data::Refused(
            QStringLiteral("Die Klasse kann nicht gelöscht werden: ihr ist noch 1 Teilnehmer zugeordnet."));
    if (n > 1)
        throw data::Refused(
            QStringLiteral("Die Klasse kann nicht gelöscht werden: ihr sind noch %1 Teilnehmer zugeordnet.")
                .arg(n));
}

// --- UNTERBEWERB ---

void unterbewerbNewRecord(TDM1& dm, Dataset& u) {
    // The clock is read once, so DATUM_VON and DATUM_BIS start out exactly equal. Two readings
    // could differ.
    const QDateTime now = platform::now();
    u.FieldByName("BEWERB_ID").setValue(currentBewerbId(dm));
    u.FieldByName("DATUM_VON").SetAsDateTime(now);
    u.FieldByName("DATUM_BIS").SetAsDateTime(now);
    u.FieldByName("SCHUSS_PRO_SERIE").SetAsInteger(10);
    u.FieldByName("WERTUNGS_ART").SetAsString("1");
    u.FieldByName("SERIEN_GEWERTET").SetAsInteger(4);
    u.FieldByName("SERIEN_ERLAUBT").SetAsInteger(12);
    u.FieldByName("SCHUSS_PRO_SCHEIBE").SetAsInteger(2);
    u.FieldByName("SCHEIBENTYP_ID").SetAsInteger(1);
    u.FieldByName("BAND").SetAsInteger(1);
    u.FieldByName("ZEHNTEL").SetAsString("N");
    u.FieldByName("MIN_SERIEN").SetAsInteger(0);
}

void unterbewerbBeforePost(Dataset& u) {
    // An empty bound counts 1.
    auto bound = [&](const QString& name) {
        // With both bounds of a block empty the check compares 1 with 1 and passes. VON 5 with an
        // empty BIS compares 1 with 5 and is refused, and so is an empty VON with BIS 0.
        const data::Field& f = u.FieldByName(name);
        return f.IsNull() ? 1 : f.AsInteger();
    };
    // The four blocks VON1/BIS1 to VON4/BIS4 are checked separately, and equal bounds are allowed.
    // Blocks are not compared with one another, so an overlap or a gap between two of them passes.
    for (int block = 1; block <= 4; ++block)
        if (bound(QStringLiteral("BIS%1").arg(block)) < bound(QStringLiteral("VON%1").arg(block)))
            refuse(QStringLiteral("Von mus kleiner oder gleich Bis sein!"));
    // Scoring kind "6" forces ZEHNTEL to "J" on every post, whatever was entered. Changing the
    // kind back later does not reset it to "N".
    if (u.FieldByName("WERTUNGS_ART").AsString() == QLatin1String("6")) u.FieldByName("ZEHNTEL").SetAsString("J");
}

void unterbewerbAfterPost(TDM1& dm, Dataset& u) {
    // The branch is chosen by the current competition, while the insert below uses the BEWERB_ID
    // of the posted row. The rule expects both to be the same competition.
    const int art = currentArt(dm);
    if (art == 6 || art == 7) {
        // Limited to the posted round, so a new round gets one row for each participant of the
        // competition. When an existing round is merely edited, the rows are there already and
        // nothing is added.
        insertMissingRndMtei(dm.IBODatabase, u.FieldByName("BEWERB_ID").Value(), "and u.unterbewerb_id = :U",
                             {{"U", u.FieldByName("UNTERBEWERB_ID").Value()}});
        // The rows were inserted by a plain statement, which the dataset does not notice by
        // itself.
        refreshIfBrowsing(dm.TRndmtei);
    } else if (art == 13) {
        dm.UpdatePistolenbewerbzurodnung();
    }
}

// The rows below a sub-competition go with it, in one unit with the row
// itself: a failure keeps all of them (no orphans, no half-deleted round).
// The tables of the competition's kind, in the order they go; none: the
// kind keeps nothing below its sub-competitions.
QList<const char*> subCompetitionTables(int art) {
    // The list serves two callers: subCompetitionRows, which names the rows a delete will touch,
    // and unterbewerbBeforeDelete, which removes them. A table added here takes part in both.
    switch (art) {
    case 6:
    case 7:
        return {"durchgang2", "rndmtei"};
    case 10:
        return {"festserien",     "festklassen",           "festmannschaftteilnehmer",
                "festmannschaft", "festteilnehmerklassen", "festabzeichenteilnehmer"};
    case 13:
        return {"durchgang3", "pistolenmannschaftteilnehmer"};
    default:
        return {};
    }
}

QVariantMap subCompetitionKey(Dataset& u) {
    // Both parts are needed: sub-competitions are numbered within their competition, so the number
    // alone would also hit rows of other competitions.
    return {{"B", u.FieldByName("BEWERB_ID").Value()}, {"U", u.FieldByName("UNTERBEWERB_ID").Value()}};
}
const QString kSubCompetitionRows = QStringLiteral("bewerb_id = :B and unterbewerb_id = :U");
// Series combined from this sub-competition into another one are freed
// first, so that none points to a sub-competition that is gone.
const QString kCombinedSeries =
    QStringLiteral("bewerb_id = :B and (unterbewerb_id = :U or org_unterbewerb_id = :U)");

QList<RowsOfDelete> subCompetitionRows(TDM1& dm, Dataset& u) {
    // Builds only a description, table name, condition and parameters; nothing is deleted here.
    // OnDeleteAsked hands it to NoteRowsOfDelete.
    QList<RowsOfDelete> rows;
    for (const char* table : subCompetitionTables(artOf(dm, u.FieldByName("BEWERB_ID").Value()))) {
        // Series get the wider condition because the cascade also changes rows outside this
        // sub-competition. When round 3 is deleted, a series stored in round 5 whose
        // org_unterbewerb_id is 3 is not removed but loses its reference, so it belongs to the
        // rows touched.
        const bool series = QLatin1String(table) == QLatin1String("festserien");
        rows.append({QString::fromLatin1(table).toUpper(), series ? kCombinedSeries : kSubCompetitionRows,
                     subCompetitionKey(u)});
    }
    return rows;
}

void unterbewerbBeforeDelete(TDM1& dm, Dataset& u) {
    const QVariantMap p = subCompetitionKey(u);
    data::Connection& c = dm.IBODatabase;
    const QList<const char*> tables = subCompetitionTables(artOf(dm, u.FieldByName("BEWERB_ID").Value()));
    // A kind with nothing below its sub-competitions needs no cascade; the dataset's own delete is
    // enough.
    if (tables.isEmpty()) return;
    dm.RunDeleteCascade(QStringLiteral("Der Unterbewerb konnte nicht gelöscht werden!"), u, [&] {
        for (const char* table : tables) {
            if (QLatin1String(table) == QLatin1String("festserien"))
                c.execute("update festserien set org_serien_id = null, org_unterbewerb_id = null where " +
                              kCombinedSeries,
                          p);
            // The delete uses the narrow condition again, so series of other sub-competitions that
            // were freed just before stay in the table.
            deleteFrom(c, {table}, kSubCompetitionRows, p);
        }
        // The sub-competition goes last, after the rows that carry its number.
        deleteFrom(c, {"unterbewerb"}, kSubCompetitionRows, p);
    });
}

// --- TURNIERKLASSEN ---

void turnierklassenBeforeInsert(TDM1& dm, Dataset& k) {
    // Takes a copy of the row the user stands on, as a template for the new class. This must
    // happen before the insert: once the new row is current, the old values can no longer be read
    // through the dataset. turnierklassenNewRecord picks the copy up from KlassMerk. In an empty
    // list the initial values of TKlassMerk are used.
    TDM1::TKlassMerk m;
    if (k.Active() && !k.IsEmpty()) {
        auto f = [&](const char* name) -> data::Field& { return k.FieldByName(QString::fromLatin1(name)); };
        // The shot and finalist counts are kept in a quint8, which holds 0 to 255.
        m.schuss = quint8(f("SCHUSS").AsInteger());
        m.finale = f("FINALE").AsBoolean();
        m.anzahl_im_finale = quint8(f("ANZAHL_IM_FINALE").AsInteger());
        m.klassen_id = f("KLASSEN_ID").AsInteger();
        m.disziplin = f("DISZIPLIN").AsString();
        m.schuss_pro_scheibe = quint8(f("SCHUSS_PRO_SCHEIBE").AsInteger());
        m.scheiben_type_id = f("SCHEIBEN_TYPE_ID").AsInteger();
        m.band = f("BAND").AsInteger();
        m.disziplin_mannschaft = f("DISZIPLIN_MANNSCHAFT").AsString();
        m.zehntel = f("ZEHNTEL").AsBoolean();
        // The fallback to 10 has to be made here, because NewTurnierklasseValues passes the series
        // size on unchanged.
        m.seriengroesse = f("SERIENGROESSE").IsNull() ? 10 : f("SERIENGROESSE").AsInteger();
        // An empty TEILERWERTUNG counts as yes; only a filled field that reads as false switches
        // it off.
        m.teilerwertung = f("TEILERWERTUNG").AsString().isEmpty() || f("TEILERWERTUNG").AsBoolean();
        m.mit_zuschlag = f("MIT_ZUSCHLAG").AsBoolean();
        m.zuschlag = f("ZUSCHLAG").AsFloat();
        m.zuschlag_art = f("ZUSCHLAG_ART").AsString();
    }
    // The template is replaced as a whole, also when the list was empty, so no value of an earlier
    // insert carries over.
    dm.KlassMerk = m;
}

void turnierklassenNewRecord(TDM1& dm, Dataset& k) {
    const QVariantMap values = NewTurnierklasseValues(dm.KlassMerk);
    for (auto it = values.begin(); it != values.end(); ++it) k.FieldByName(it.key()).setValue(it.value());
}

void turnierklassenCalc(TDM1& dm, Dataset& k) {
    // Runs a query for each row that is calculated. If no class name is found, the null result
    // becomes an empty text and BEZEICHNUNG starts with a blank.
    const QString name =
        dm.IBODatabase
            .selectValue("select bezeichnung from klassen where klassen_id = :K", {{"K", k.FieldByName("KLASSEN_ID").Value()}})
            .toString();
    k.FieldByName("KLASSEN_BEZEICHNUNG").SetAsString(name);
    // Name, discipline and shot count joined with blanks: "Junioren", "LG" and 40 give "Junioren
    // LG 40".
    k.FieldByName("BEZEICHNUNG").SetAsString(name + ' ' + k.FieldByName("DISZIPLIN").AsString() + ' ' +
                                             k.FieldByName("SCHUSS").AsString());
}

// --- MANNSCHAFT ---

void mannschaftCalc(TDM1& dm, Dataset& m) {
    data::Query q(dm.IBODatabase, "select klassen_bezeichnung, disziplin from turnierklassen_v1 "
                                  "where bewerb_id = :B and turnierklassen_id = :K");
    q.bind("B", m.FieldByName("BEWERB_ID").Value());
    q.bind("K", m.FieldByName("TURNIERKLASSEN_ID").Value());
    q.exec();
    QString klasse, disziplin;
    // A team without a matching class keeps both texts empty. The columns are still written, so
    // nothing is left over from an earlier calculation.
    if (q.next()) {
        klasse = q.value(0).toString();
        disziplin = q.value(1).toString();
    }
    m.FieldByName("TURNIERKLASSEN_BEZEICHNUNG").SetAsString(klasse);
    m.FieldByName("DISZIPLIN").SetAsString(disziplin);
    // "Team 1" in the class "Junioren" becomes "Team 1, Junioren"; without a class the comma
    // remains at the end.
    m.FieldByName("BEZEICHNUNG_LANG").SetAsString(m.FieldByName("BEZEICHNUNG").AsString() + ", " + klasse);
}

// --- TEILNEHMER ---

void teilnehmerNewRecord(TDM1& dm, Dataset& t) {
    const QVariant bewerbId = currentBewerbId(dm);
    t.FieldByName("BEWERB_ID").setValue(bewerbId);
    t.FieldByName("SCHEIBE_VON").SetAsInteger(1);
    t.FieldByName("FINALE").SetAsString("F");
    t.FieldByName("STANDARD_ERSATZ").SetAsString("S");
    // A proposal one above the number GetMaxschuetzenNr returns: 41 gives 42. It can be changed,
    // or be used elsewhere before the post, which is why teilnehmerBeforePost checks it again.
    t.FieldByName("SCHUETZEN_NR").SetAsInteger(dm.GetMaxschuetzenNr(bewerbId.toInt()) + 1);
}

void teilnehmerBeforePost(TDM1& dm, Dataset& t) {
    // The participant's own row is left out of the search, otherwise every edit would collide with
    // itself. This relies on TEILNEHMER_ID being filled: in SQL a comparison with null is not
    // true, so no row would be found at all.
    const bool taken = !dm.IBODatabase
                            .selectValue("select 1 as gefunden from teilnehmer where bewerb_id = :bewerb_id "
                                         "and schuetzen_nr = :schuetzen_nr and teilnehmer_id <> :teilnehmer_id",
                                         {{"bewerb_id", t.FieldByName("BEWERB_ID").Value()},
                                          {"schuetzen_nr", t.FieldByName("SCHUETZEN_NR").Value()},
                                          {"teilnehmer_id", t.FieldByName("TEILNEHMER_ID").Value()}})
                            .isNull();
    if (taken) refuse(TranslateString(QStringLiteral("Diese Schützennummer wurde bereits vergeben!")));
    if (t.FieldByName("VEREIN_ID").IsNull())
        refuse(TranslateString(QStringLiteral("Dem Teilnehmer muss ein Verein zugeordnet sein!")));
    // The checks for number and club above hold for every kind of competition; only the class
    // depends on the kind.
    const int art = currentArt(dm);
    if (art == 10 || art == 13) {
        // These kinds have no classes of their own: everybody is in the placeholder class.
        t.FieldByName("TURNIERKLASSEN_ID").SetAsInteger(1);
        return;
    }
    // In kind 12 the same field is presented to the user as a competition, so only the wording
    // differs, not the check.
    if (t.FieldByName("TURNIERKLASSEN_ID").IsNull())
        refuse(TranslateString(art == 12 ? QStringLiteral("Dem Teilnehmer muss ein Bewerb zugeordnet sein!")
                                         : QStringLiteral("Dem Teilnehmer muss eine Klasse zugeordnet sein!")));
}

void teilnehmerAfterPost(TDM1& dm, Dataset& t) {
    const int art = currentArt(dm);
    if (art != 6 && art != 7) return;
    // The counterpart to unterbewerbAfterPost: there one round is filled for all participants,
    // here one participant for all rounds. With 3 rounds a new participant gets 3 rows, and a
    // later edit adds none. Together they cover both orders of entry.
    insertMissingRndMtei(dm.IBODatabase, t.FieldByName("BEWERB_ID").Value(), "and t.teilnehmer_id = :T",
                         {{"T", t.FieldByName("TEILNEHMER_ID").Value()}});
    if (dm.TUnterbewerb.Active()) dm.TUnterbewerb.First();
    refreshIfBrowsing(dm.TRndmtei);
}

// A participant's rows in the result, log and sales tables go with it, in
// one unit with the row itself: a failure keeps all of them. The tables of
// the competition's kind, in the order they go (the row itself last).
QList<const char*> participantTables(int art) {
    // These two tables and the four at the end apply to every kind. The list is therefore never
    // empty, and a kind without a branch of its own still has six tables cleared.
    QList<const char*> tables{"gesamt", "ehrenergebnis"};
    switch (art) {
    case 1:
    case 3:
    case 12:
        tables << "durchgang"
               << "gesfin"
               << "finale"
               << "finale2013";
        break;
    case 6:
    case 7:
        tables << "durchgang2"
               << "rndmtei"
               << "finale"
               << "finale2013";
        break;
    case 10:
        tables << "festabzeichenteilnehmer"
               << "festmannschaftteilnehmer"
               << "festserien"
               << "festteilnehmerklassen";
        break;
    case 13:
        tables << "durchgang3"
               << "pistolenmannschaftteilnehmer"
               << "pistolen_teilnehmer_bewerb";
        break;
    default:
        break;
    }
    return tables << "handeingabe"
                  << "munition_verkauf"
                  << "serien_verkauf"
                  << "ehrenschuss";
}

QVariantMap participantKey(Dataset& t) {
    return {{"B", t.FieldByName("BEWERB_ID").Value()}, {"T", t.FieldByName("TEILNEHMER_ID").Value()}};
}
const QString kParticipantRows = QStringLiteral("bewerb_id = :B and teilnehmer_id = :T");

QList<RowsOfDelete> participantRows(TDM1& dm, Dataset& t) {
    QList<RowsOfDelete> rows;
    // Uses the same table list and condition as teilnehmerBeforeDelete, so the rows noted
    // beforehand are the ones the cascade reaches.
    for (const char* table : participantTables(artOf(dm, t.FieldByName("BEWERB_ID").Value())))
        rows.append({QString::fromLatin1(table).toUpper(), kParticipantRows, participantKey(t)});
    return rows;
}

void teilnehmerBeforeDelete(TDM1& dm, Dataset& t) {
    const QVariantMap p = participantKey(t);
    data::Connection& c = dm.IBODatabase;
    // The kind is determined from the participant's own competition before the cascade starts, not
    // from whichever competition is current.
    const QList<const char*> tables = participantTables(artOf(dm, t.FieldByName("BEWERB_ID").Value()));
    dm.RunDeleteCascade(QStringLiteral("Der Teilnehmer konnte nicht gelöscht werden!"), t, [&] {
        for (const char* table : tables) {
            // Series combined into another sub-competition no longer point here.
            if (QLatin1String(table) == QLatin1String("festserien"))
                c.executeForUser(
                    "update festserien set org_serien_id = null, org_unterbewerb_id = null where " +
                        kParticipantRows,
                    p);
            // These deletes go through executeForUser, as does the update above; the cascade of a
            // sub-competition uses plain execute.
            deleteFrom(c, {table}, kParticipantRows, p, Rows::OfAParticipant);
        }
        deleteFrom(c, {"teilnehmer"}, kParticipantRows, p, Rows::OfAParticipant);
    });
}

// After a cascade the datasets of the tables below show what is left. Not
// in the before-delete rule: a dataset read again there may move the row
// that is about to be deleted.
void refreshBelow(TDM1& dm) {
    // One list serves both cascades, so it also names datasets of kinds that the delete did not
    // concern. An open dataset of a cleared table that is left out here would go on showing the
    // deleted rows until it is read again.
    for (Dataset* d : {&dm.TDurchgang, &dm.TDurchgang2, &dm.TDurchgang3, &dm.TRndmtei, &dm.TFinale,
                       &dm.TFinale2013, &dm.TFestserien, &dm.TFestklassen, &dm.TFestmannschaftteilnehmer,
                       &dm.TFestmannschaft, &dm.TFestteilnehmerklassen, &dm.TFestabzeichenteilnehmer,
                       &dm.TPistolenMannschaftTeilnehmer, &dm.TPistolen_Teilnehmer_Bewerb, &dm.TEhrenschuss,
                       &dm.TEhrenergebnis, &dm.THandeingabe, &dm.TSerien_Verkauf, &dm.TMunition_Verkauf})
        refreshIfBrowsing(*d);
}

void teilnehmerCalc(TDM1& dm, Dataset& t) {
    auto set = [&](const char* name, const QVariant& v) { t.FieldByName(QString::fromLatin1(name)).setValue(v); };
    // Both stay empty without a shooter, and then no age class is worked out further down.
    QDate geb;
    QString geschlecht;
    if (!t.FieldByName("SCHUETZEN_ID").IsNull()) {
        data::Query q(dm.IBODatabase, "select zuname, vorname, geb_datum, strasse, plz, ort, nation, anrede, "
                                      "geschlecht, ausweisnummer from schuetzen_v1 where schuetzen_id = :S");
        q.bind("S", t.FieldByName("SCHUETZEN_ID").Value());
        q.exec();
        if (q.next()) {
            // The names are matched to the selected columns by position alone, for example plz to
            // ORT_PLZ and ort to ORT_BEZEICHNUNG. A column added to or moved in the select needs
            // the same change here, in the loop bound, and in the positions 2 and 8 read below.
            const char* names[] = {"ZUNAME",     "VORNAME",     "GEB_DATUM", "STRASSE",    "ORT_PLZ",
                                   "ORT_BEZEICHNUNG", "ORT_NATION", "ANREDE", "GESCHLECHT", "AUSWEISNUMMER"};
            for (int i = 0; i < 10; ++i) set(names[i], q.value(i));
            geb = q.value(2).toDateTime().date();
            geschlecht = q.value(8).toString();
        }
    }
    const QVariant bewerbId = t.FieldByName("BEWERB_ID").Value();
    // dateMeansNone sorts out dates that are valid for QDate but stand for "no birth date";
    // without it they would lead to an age class.
    if (geb.isValid() && !data::dateMeansNone(geb) && dm.TBewerb.Active() && !dm.TBewerb.IsEmpty()) {
        // The age is taken at the end date of the competition, not today, so the age class does
        // not shift when an old competition is opened years later.
        const QDate stichtag = dm.TBewerb.FieldByName("DATUM_BIS").AsDate();
        if (stichtag.isValid())
            set("ALTERSKLASSE", dm.GetAltersKlasse(GetAlter(geb, stichtag), geschlecht, bewerbId.toInt()));
    }
    data::Query klasse(dm.IBODatabase, "select klassen_bezeichnung, disziplin from turnierklassen_v1 "
                                       "where bewerb_id = :B and turnierklassen_id = :K");
    klasse.bind("B", bewerbId);
    klasse.bind("K", t.FieldByName("TURNIERKLASSEN_ID").Value());
    klasse.exec();
    // If there is no matching class, null is written, which empties both columns. Participants of
    // kinds 10 and 13 look up class 1 here, because teilnehmerBeforePost puts them there.
    const bool found = klasse.next();
    set("KLASSEN_BEZEICHNUNG", found ? klasse.value(0) : QVariant());
    set("DISZIPLIN", found ? klasse.value(1) : QVariant());
    set("VEREIN_BEZEICHNUNG", dm.IBODatabase.selectValue("select bezeichnung from vereine where verein_id = :V",
                                                         {{"V", t.FieldByName("VEREIN_ID").Value()}}));
}

// --- FINALE2013 ---

void finale2013BeforePost(Dataset& f) {
    // V_R1 to V_R8 make up VORRUNDE, and V_R9 to V_R20 are added for TOTAL. Eight values of 10.1
    // give 80.8, twelve of 10.0 add 120.0, so TOTAL is 200.8. Both are worked out anew before each
    // post, so a value typed into them does not last.
    const double vorrunde = sumOf(f, "V_R", 1, 8);
    f.FieldByName("VORRUNDE").SetAsFloat(vorrunde);
    // Rounded once more, because adding two numbers of one decimal can drift again: 0.1 + 0.2 is
    // not exactly 0.3 in binary.
    f.FieldByName("TOTAL").SetAsFloat(std::round((vorrunde + sumOf(f, "V_R", 9, 20)) * 10.0) / 10.0);
}

} // namespace

// Turns the template into field values without touching the database. Zero and empty text count as
// "not set" where a fallback is given: SCHUSS 0 becomes 40, while 60 stays 60. ANZAHL_IM_FINALE,
// SERIENGROESSE and ZUSCHLAG have no fallback and go through as they are, 0 included.
QVariantMap NewTurnierklasseValues(const TDM1::TKlassMerk& m) {
    auto flag = [](bool b) { return b ? QStringLiteral("T") : QStringLiteral("F"); };
    QVariantMap v{
        {"SCHUSS", m.schuss ? int(m.schuss) : 40},
        {"FINALE", flag(m.finale)},
        {"ANZAHL_IM_FINALE", int(m.anzahl_im_finale)},
        {"DISZIPLIN", m.disziplin.isEmpty() ? QStringLiteral("LG") : m.disziplin},
        {"SCHUSS_PRO_SCHEIBE", m.schuss_pro_scheibe ? int(m.schuss_pro_scheibe) : 1},
        {"SCHEIBEN_TYPE_ID", m.scheiben_type_id ? m.scheiben_type_id : 3},
        {"BAND", m.band ? m.band : 1},
        {"ZEHNTEL", flag(m.zehntel)},
        {"SERIENGROESSE", m.seriengroesse},
        {"TEILERWERTUNG", flag(m.teilerwertung)},
        {"MIT_ZUSCHLAG", flag(m.mit_zuschlag)},
        {"ZUSCHLAG", m.zuschlag},
        {"ZUSCHLAG_ART", m.zuschlag_art.isEmpty() ? QStringLiteral("N") : m.zuschlag_art},
    };
    // No age class yet: the class must get one before its post.
    if (m.klassen_id) v.insert(QStringLiteral("KLASSEN_ID"), m.klassen_id);
    // Left out of the map when empty, so turnierklassenNewRecord does not write to the field at
    // all.
    if (!m.disziplin_mannschaft.isEmpty()) v.insert(QStringLiteral("DISZIPLIN_MANNSCHAFT"), m.disziplin_mannschaft);
    return v;
}

void TDM1::InstallCompetitionRules() {
    // Adapts the free functions above to the one-argument events of a dataset. The handler pointer
    // is copied into the inner lambda, which therefore outlives this function; the data module
    // itself is held by pointer and must live as long as its datasets fire events.
    auto on = [this](void (*handler)(TDM1&, Dataset&)) { return [this, handler](Dataset& d) { handler(*this, d); }; };

    // BEWERB
    TBewerb.setKeyRule({QStringLiteral("BEWERB_ID"), {}});
    TBewerb.OnNewRecord = on(bewerbNewRecord);
    TBewerb.BeforePost = bewerbBeforePost;
    TBewerb.AfterPost = on(bewerbAfterPost);
    // If the flag survived a cancelled insert, the next post of an existing competition would
    // create a set of follow-up rows for it.
    TBewerb.AfterCancel = [this](Dataset&) { NeuerBewerb = false; };
    TBewerb.BeforeDelete = on(bewerbBeforeDelete);
    // Calculated columns must be declared before they can be filled: OnCalcFields writes to them
    // by name.
    TBewerb.addCalcField(QStringLiteral("IMPORTIERT"), FieldType::String, 1);
    TBewerb.addLookupField(QStringLiteral("BEWERBSART"), FieldType::String, QStringLiteral("BEW_ART_ID"), &TBew_Art,
                           QStringLiteral("BEW_ART_ID"), QStringLiteral("BEZEICHNUNG"), 30);
    TBewerb.OnCalcFields = [](Dataset& b) { b.FieldByName("IMPORTIERT").SetAsString(data::identity::importiert(b)); };

    // UNTERBEWERB
    TUnterbewerb.setKeyRule({QStringLiteral("UNTERBEWERB_ID"), [this] { return competitionScope(*this); }});
    TUnterbewerb.setRefreshAfterPost(true);
    TUnterbewerb.OnNewRecord = on(unterbewerbNewRecord);
    TUnterbewerb.BeforePost = unterbewerbBeforePost;
    TUnterbewerb.AfterPost = on(unterbewerbAfterPost);
    TUnterbewerb.BeforeDelete = on(unterbewerbBeforeDelete);
    // Runs when a delete is requested, while the rows below still exist and can be described; the
    // cascade follows in BeforeDelete.
    TUnterbewerb.OnDeleteAsked = [this](Dataset& u) { NoteRowsOfDelete(u, subCompetitionRows(*this, u)); };
    TUnterbewerb.AfterDelete = [this](Dataset&) { refreshBelow(*this); };

    // TURNIERKLASSEN: a class that brings its number keeps it (the
    // placeholder class 1 of festival and pistol competitions).
    data::KeyRule klassenKey{QStringLiteral("TURNIERKLASSEN_ID"), [this] { return competitionScope(*this); }};
    klassenKey.onlyWhenEmpty = true;
    TTurnierklassen.setKeyRule(klassenKey);
    TTurnierklassen.setRefreshAfterPost(true);
    // BeforeInsert and OnNewRecord work as a pair: the first stores the current class in
    // KlassMerk, the second fills the new row from it.
    TTurnierklassen.BeforeInsert = on(turnierklassenBeforeInsert);
    TTurnierklassen.OnNewRecord = on(turnierklassenNewRecord);
    TTurnierklassen.BeforeDelete = on(turnierklassenBeforeDelete);
    TTurnierklassen.addCalcField(QStringLiteral("KLASSEN_BEZEICHNUNG"), FieldType::String, 100);
    TTurnierklassen.addCalcField(QStringLiteral("BEZEICHNUNG"), FieldType::String, 100);
    TTurnierklassen.OnCalcFields = on(turnierklassenCalc);

    // MANNSCHAFT
    TMannschaft.setKeyRule({QStringLiteral("MANNSCHAFT_ID"), [this] { return competitionScope(*this); }});
    TMannschaft.setRefreshAfterPost(true);
    // The competition is looked up at each insert, so a new team lands in the one that is current
    // then.
    TMannschaft.OnNewRecord = [this](Dataset& m) { m.FieldByName("BEWERB_ID").setValue(currentBewerbId(*this)); };
    TMannschaft.addCalcField(QStringLiteral("TURNIERKLASSEN_BEZEICHNUNG"), FieldType::String, 200);
    TMannschaft.addCalcField(QStringLiteral("DISZIPLIN"), FieldType::String, 200);
    TMannschaft.addCalcField(QStringLiteral("BEZEICHNUNG_LANG"), FieldType::String, 250);
    TMannschaft.OnCalcFields = on(mannschaftCalc);

    // TEILNEHMER
    TTeilnehmer.setKeyRule({QStringLiteral("TEILNEHMER_ID"), [this] { return competitionScope(*this); }});
    TTeilnehmer.setRefreshAfterPost(true);
    TTeilnehmer.OnNewRecord = on(teilnehmerNewRecord);
    TTeilnehmer.BeforePost = on(teilnehmerBeforePost);
    TTeilnehmer.AfterPost = on(teilnehmerAfterPost);
    TTeilnehmer.BeforeDelete = on(teilnehmerBeforeDelete);
    TTeilnehmer.OnDeleteAsked = [this](Dataset& t) { NoteRowsOfDelete(t, participantRows(*this, t)); };
    TTeilnehmer.AfterDelete = [this](Dataset&) { refreshBelow(*this); };
    // These are the columns teilnehmerCalc writes. A column set there needs an entry here with the
    // same name.
    const QList<QPair<const char*, QPair<FieldType, int>>> teilnehmerColumns = {
        {"ZUNAME", {FieldType::String, 20}},
        {"VORNAME", {FieldType::String, 20}},
        {"GEB_DATUM", {FieldType::DateTime, 0}},
        {"STRASSE", {FieldType::String, 30}},
        {"ORT_PLZ", {FieldType::String, 6}},
        {"ORT_BEZEICHNUNG", {FieldType::String, 50}},
        {"ORT_NATION", {FieldType::String, 3}},
        {"ANREDE", {FieldType::String, 20}},
        {"GESCHLECHT", {FieldType::String, 1}},
        {"AUSWEISNUMMER", {FieldType::String, 20}},
        {"ALTERSKLASSE", {FieldType::String, 30}},
        {"KLASSEN_BEZEICHNUNG", {FieldType::String, 100}},
        {"DISZIPLIN", {FieldType::String, 100}},
        {"VEREIN_BEZEICHNUNG", {FieldType::String, 50}},
    };
    for (const auto& [name, type] : teilnehmerColumns)
        TTeilnehmer.addCalcField(QString::fromLatin1(name), type.first, type.second);
    TTeilnehmer.OnCalcFields = on(teilnehmerCalc);

    // RNDMTEI: team and round names.
    TRndmtei.setIndexFieldNames(QStringLiteral("BEWERB_ID;UNTERBEWERB_ID;MANNSCHAFT_ID"));
    // The lookup matches on team and competition together, since team numbers are given out per
    // competition; the number alone could find a team of another one.
    TRndmtei.addLookupField(QStringLiteral("MANNSCHAFT_BEZEICHNUNG"), FieldType::String,
                            QStringLiteral("MANNSCHAFT_ID;BEWERB_ID"), &TMannschaft,
                            QStringLiteral("MANNSCHAFT_ID;BEWERB_ID"), QStringLiteral("BEZEICHNUNG"), 40);
    TRndmtei.addLookupField(QStringLiteral("UNTERBEWERB_BEZWICHNUNG"), FieldType::String,
                            QStringLiteral("UNTERBEWERB_ID;BEWERB_ID"), &TUnterbewerb,
                            QStringLiteral("UNTERBEWERB_ID;BEWERB_ID"), QStringLiteral("BEZEICHNUNG"), 40);

    // PUNKTE
    TPunkte.setIndexFieldNames(QStringLiteral("BEWERB_ID;TYP;RANG"));
    TPunkte.setRefreshAfterPost(true);

    // FINALE2013
    TFinale2013.setIndexFieldNames(QStringLiteral("BEWERB_ID;TEILNEHMER_ID"));
    // Only this before-post rule fills VORRUNDE and TOTAL here, so a plain update of the V_R
    // columns leaves both sums as they were.
    TFinale2013.BeforePost = finale2013BeforePost;
}
