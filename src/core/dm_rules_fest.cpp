// Table rules of the festival, honour-target and pistol tables: defaults of
// new rows, key allocation, follow-up work after a post, the display columns
// and the delete cascades.
#include "core/dm.h"

#include "core/translation.h"
#include "data/Error.h"
#include "platform/Messages.h"

namespace {

using data::Dataset;
using data::KeyScope;

// The key value of a dataset's current row; null without one.
QVariant current(Dataset& ds, const char* field) {
    // Reading a field needs an open dataset with a row, so both are checked first and callers get
    // null instead.
    if (!ds.Active() || ds.IsEmpty()) return {};
    return ds.FieldByName(field).Value();
}

// Tests the text form, so a null and an empty string count as empty while the number 0 does not.
bool isEmptyValue(const QVariant& v) {
    return v.isNull() || v.toString().isEmpty();
}

// Reloads only a dataset that is open and browsing; one in the middle of an insert or edit is left
// alone so that the user's input is not disturbed.
void refreshIfBrowsing(Dataset& ds) {
    if (ds.Active() && ds.State() == data::DatasetState::Browse) ds.Refresh();
}

} // namespace

// Only registers rules; the handlers run later, when rows are inserted, posted, calculated or
// deleted. They capture the small helper lambdas by copy, because these locals are gone by then,
// and they read the current parent rows at the time of the event, not at installation.
void TDM1::InstallFestRules() {
    const auto bewerb = [this] { return current(TBewerb, "BEWERB_ID"); };
    // A key scope limits the rows among which the largest key is sought: with keys 1, 2 and 5 in
    // the current competition the next is 6, whatever other competitions hold.
    const auto ofBewerb = [bewerb] { return KeyScope::of({{"BEWERB_ID", bewerb()}}); };

    // --- keys ---
    TFestklassen.setKeyRule(
        {QStringLiteral("FESTKLASSEN_ID"), [this, bewerb] {
             return KeyScope::of(
                 {{"BEWERB_ID", bewerb()}, {"UNTERBEWERB_ID", current(TUnterbewerb, "UNTERBEWERB_ID")}});
         }});
    // Festival teams are numbered across all sub-competitions of the competition.
    TFestmannschaft.setKeyRule({QStringLiteral("MANNSCHAFT_ID"), ofBewerb});
    TMunition_Verkauf.setKeyRule(
        {QStringLiteral("MUNITION_VERKAUF_ID"), [this, bewerb] {
             // The participant comes from the sale row itself, not from TTeilnehmer, so
             // TEILNEHMER_ID has to be filled in before the key is allocated.
             return KeyScope::of({{"BEWERB_ID", bewerb()},
                                  {"TEILNEHMER_ID", TMunition_Verkauf.FieldByName("TEILNEHMER_ID").Value()}});
         }});
    TSerien_Verkauf.setKeyRule(
        {QStringLiteral("SERIEN_VERKAUF_ID"), [this, bewerb] {
             return KeyScope::of({{"BEWERB_ID", bewerb()},
                                  {"TEILNEHMER_ID", TSerien_Verkauf.FieldByName("TEILNEHMER_ID").Value()}});
         }});
    TEhrenbewerb.setKeyRule({QStringLiteral("EHRENBEWERB_ID"), ofBewerb});
    TPistolenBewerb.setKeyRule({QStringLiteral("PISTOLENBEWERB_ID"), ofBewerb});
    // Classes and teams of a pistol competition share this scope but are numbered separately, each
    // in its own table, starting again at 1 for every pistol competition.
    const auto ofPistolenbewerb = [this, bewerb] {
        return KeyScope::of(
            {{"BEWERB_ID", bewerb()}, {"PISTOLENBEWERB_ID", current(TPistolenBewerb, "PISTOLENBEWERB_ID")}});
    };
    TPistolenKlassen.setKeyRule({QStringLiteral("PISTOLENKLASSEN_ID"), ofPistolenbewerb});
    TPistolenMannschaft.setKeyRule({QStringLiteral("MANNSCHAFT_ID"), ofPistolenbewerb});
    // Series are numbered per participant and sub-competition; without a
    // current one of either the series is number 1.
    TFestserien.setKeyRule(
        {QStringLiteral("SERIEN_ID"), [this, bewerb] {
             const QVariant u = current(TUnterbewerb, "UNTERBEWERB_ID");
             const QVariant t = current(TTeilnehmer, "TEILNEHMER_ID");
             // A scope that matches no row is an empty one, and the key in an empty scope is 1.
             if (isEmptyValue(u) || isEmptyValue(t)) return KeyScope::noneMatch();
             return KeyScope::of({{"BEWERB_ID", bewerb()}, {"UNTERBEWERB_ID", u}, {"TEILNEHMER_ID", t}});
         }});
    // The external number is a second number beside the key. It is set at the post, not in
    // OnNewRecord, so a row left open for a while does not keep a maximum that has since become
    // outdated.
    TFestserien.BeforePost = [this](Dataset& ds) { FestserienSerienIdExt(ds); };

    // --- the classes follow their parent row ---
    TFestklassen.setMaster(&TUnterbewerb, {{"BEWERB_ID", "BEWERB_ID"}, {"UNTERBEWERB_ID", "UNTERBEWERB_ID"}});
    TPistolenKlassen.setMaster(&TPistolenBewerb,
                               {{"BEWERB_ID", "BEWERB_ID"}, {"PISTOLENBEWERB_ID", "PISTOLENBEWERB_ID"}});

    // --- new rows ---
    TFestklassen.OnNewRecord = [this, bewerb](Dataset& ds) {
        ds.FieldByName("BEWERB_ID").setValue(bewerb());
        ds.FieldByName("UNTERBEWERB_ID").setValue(current(TUnterbewerb, "UNTERBEWERB_ID"));
        ds.FieldByName("ZUSCHLAG").SetAsFloat(0);
        // "G" is the letter Calc_Zuschlag reads as percent of the sum; together with the 0 above,
        // a new class starts with an allowance of 0 percent.
        ds.FieldByName("ZUSCHLAG_ART").SetAsString(QStringLiteral("G"));
        ds.FieldByName("MIT_ZUSCHLAG").SetAsString(QStringLiteral("F"));
        ds.FieldByName("EXPORT_ANZAHL").SetAsInteger(0);
    };
    TFestmannschaft.OnNewRecord = [this, bewerb](Dataset& ds) {
        ds.FieldByName("BEWERB_ID").setValue(bewerb());
        ds.FieldByName("UNTERBEWERB_ID").setValue(current(TUnterbewerb, "UNTERBEWERB_ID"));
    };
    TFestserien.OnNewRecord = [this, bewerb](Dataset& ds) {
        ds.FieldByName("BEWERB_ID").setValue(bewerb());
        ds.FieldByName("UNTERBEWERB_ID").setValue(current(TUnterbewerb, "UNTERBEWERB_ID"));
        // Both parents are taken as they stand at the insert; without a current participant the
        // field stays null, and the key rule above then falls back to number 1.
        ds.FieldByName("TEILNEHMER_ID").setValue(current(TTeilnehmer, "TEILNEHMER_ID"));
        for (const char* f : {"MANNSCHAFT", "KOMBINIERT", "GEDRUCKT"})
            ds.FieldByName(f).Clear();
    };
    // The competition is set by whoever inserts the honour target.
    TEhrenbewerb.OnNewRecord = [](Dataset& ds) {
        // Two Teilers go with the default rule 1 set below; BeforePost raises the count to three
        // when the row is posted with rule 4.
        ds.FieldByName("EHREN_ANZAHL_GESAMT").SetAsInteger(2);
        ds.FieldByName("FAKTOR_PISTOLE").SetAsFloat(2.9);
        ds.FieldByName("TEILER_WERT_ART").SetAsInteger(1);
        ds.FieldByName("TEILER_SORTIERUNG").SetAsString(QStringLiteral("+"));
        ds.FieldByName("TEILER_DEZIMALEN").SetAsInteger(1);
        ds.FieldByName("SCHUSS_PRO_SCHEIBE").SetAsInteger(1);
        ds.FieldByName("SCHEIBEN_TYPE_ID").SetAsInteger(3);
        ds.FieldByName("BAND").SetAsInteger(1);
        ds.FieldByName("BEZUGSTEILER").SetAsFloat(0);
    };
    TPistolenBewerb.OnNewRecord = [bewerb](Dataset& ds) { ds.FieldByName("BEWERB_ID").setValue(bewerb()); };
    TPistolenKlassen.OnNewRecord = [bewerb](Dataset& ds) { ds.FieldByName("BEWERB_ID").setValue(bewerb()); };
    TPistolenMannschaft.OnNewRecord = [this, bewerb](Dataset& ds) {
        ds.FieldByName("BEWERB_ID").setValue(bewerb());
        ds.FieldByName("PISTOLENBEWERB_ID").setValue(current(TPistolenBewerb, "PISTOLENBEWERB_ID"));
    };

    // --- posts ---
    // Rule 4 sums three Teilers, so the list shows three per participant. The
    // data layer has no change event of its own; the switch to rule 4 is
    // caught at the post, and a count typed in the same edit wins.
    TEhrenbewerb.BeforePost = [](Dataset& ds) {
        data::Field& art = ds.FieldByName("TEILER_WERT_ART");
        data::Field& anzahl = ds.FieldByName("EHREN_ANZAHL_GESAMT");
        const bool inserting = ds.State() == data::DatasetState::Insert;
        // On an insert, rule 4 counts as a switch. On an edit only a change to 4 does, so a row
        // already stored with rule 4 keeps whatever count the user gives it later.
        const bool switched = art.AsInteger() == 4 && (inserting || art.OldValue().toInt() != 4);
        // Only an edit can show a typed count, by comparison with the stored value. Stored with
        // rule 1 and count 2, a change to rule 4 alone gives 3; a change to rule 4 and count 5
        // together keeps 5. An insert with rule 4 gets 3 in either case.
        const bool anzahlTyped = !inserting && anzahl.Value() != anzahl.OldValue();
        if (switched && !anzahlTyped) anzahl.SetAsInteger(3);
    };
    TEhrenschuss.AfterPost = [this](Dataset& ds) {
        // A shot row posted while R is still null does not trigger the follow-up work.
        if (ds.FieldByName("R").IsNull()) return;
        // Both ids come from the posted row, so the update concerns its own competition even when
        // another one is current.
        UpdateEreignisseUeberTeilnehmer(ds.FieldByName("TEILNEHMER_ID").AsInteger(),
                                        ds.FieldByName("BEWERB_ID").AsInteger());
    };
    TPistolen_Teilnehmer_Bewerb.AfterPost = [this](Dataset&) { UpdatePistolenbewerbzurodnung(); };

    // --- display columns ---
    TFestklassen.addLookupField("ALTERSKLASSEN_BEZEICHNUNG", data::FieldType::String, "KLASSEN_ID", &TKlassen,
                                "KLASSEN_ID", "BEZEICHNUNG", 30);
    // The two key lists pair up by position; the sub-competition is looked up by both ids
    // together, the same pair that links TFestklassen to its parent.
    TFestmannschaft.addLookupField("UNTERBEWERB_BEZEICHNUNG", data::FieldType::String,
                                   "BEWERB_ID;UNTERBEWERB_ID", &TUnterbewerb, "BEWERB_ID;UNTERBEWERB_ID",
                                   "BEZEICHNUNG", 50);
    // The key is spelled differently on the two sides: MUNITIONS_ID in the sales, MUNITION_ID in
    // the ammunition table.
    TMunition_Verkauf.addLookupField("MUNITION", data::FieldType::String, "MUNITIONS_ID", &TMunition,
                                     "MUNITION_ID", "BEZEICHNUNG", 50);
    TPistolenKlassen.addLookupField("KLASSEN_BEZEICHNUNG", data::FieldType::String, "KLASSEN_ID", &TKlassen,
                                    "KLASSEN_ID", "BEZEICHNUNG", 30);
    TPistolenMannschaft.addCalcField("KLASSEN_BEZEICHNUNG", data::FieldType::String, 30);
    // The class name is two tables away, from PISTOLENKLASSEN_ID through pistolenklassen to
    // klassen, which is why a query fills it instead of a lookup field. It runs for each
    // calculated row that has a class.
    TPistolenMannschaft.OnCalcFields = [this, bewerb](Dataset& ds) {
        const QVariant klasse = ds.FieldByName("PISTOLENKLASSEN_ID").Value();
        // A team without a class gets no name and costs no query.
        if (klasse.isNull()) return;
        ds.FieldByName("KLASSEN_BEZEICHNUNG")
            .setValue(
                IBODatabase.selectValue("select bezeichnung "
                                        "from klassen k, pistolenklassen pk "
                                        "where k.klassen_id = pk.klassen_id "
                                        "and pk.bewerb_id = :bewerb_id "
                                        "and pk.pistolenbewerb_id = :pistolenbewerb_id "
                                        "and pk.pistolenklassen_id = :pistolenklassen_id",
                                        {{"bewerb_id", bewerb()},
                                         {"pistolenbewerb_id", ds.FieldByName("PISTOLENBEWERB_ID").Value()},
                                         {"pistolenklassen_id", klasse}}));
    };

    // --- deletes ---
    // The rows below are those of the deleted row's own competition, also
    // when another competition happens to be current.
    TEhrenbewerb.BeforeDelete = [this](Dataset& ds) {
        // The key values are copied before anything is deleted, and all three statements below use
        // the same pair.
        const QVariantMap p{{"B", ds.FieldByName("BEWERB_ID").Value()},
                            {"E", ds.FieldByName("EHRENBEWERB_ID").Value()}};
        // The shots go as well: the next honour target of the competition
        // gets the same number and would take them over.
        RunDeleteCascade(QStringLiteral("Die Ehrenscheibe konnte nicht gelöscht werden!"), [&] {
            IBODatabase.execute("delete from ehrenergebnis where bewerb_id = :B and ehrenbewerb_id = :E", p);
            IBODatabase.execute("delete from ehrenschuss where bewerb_id = :B and ehrenbewerb_id = :E", p);
            // The honour target's own row goes last, after the rows that refer to it, and within
            // the same unit; it is therefore already gone when this handler returns.
            IBODatabase.execute("delete from ehrenbewerb where bewerb_id = :B and ehrenbewerb_id = :E", p);
        });
        // Reached only after a successful cascade, since a failed one leaves through an exception.
        // The statements bypass the datasets, which would otherwise go on showing deleted rows.
        refreshIfBrowsing(TEhrenergebnis);
        refreshIfBrowsing(TEhrenschuss);
    };
    TPistolenBewerb.BeforeDelete = [this](Dataset& ds) {
        const QVariantMap p{{"B", ds.FieldByName("BEWERB_ID").Value()},
                            {"P", ds.FieldByName("PISTOLENBEWERB_ID").Value()}};
        RunDeleteCascade(QStringLiteral("Der Pistolenbewerb konnte nicht gelöscht werden!"), [&] {
            // Dependent tables come first and pistolenbewerb last; keep that order when adding a
            // table. The name is put into the text because SQL cannot bind a table name as a
            // parameter, and it comes only from this fixed list.
            for (const char* table : {"durchgang3", "pistolenmannschaftteilnehmer", "pistolenmannschaft",
                                      "pistolen_teilnehmer_bewerb", "pistolenklassen", "pistolenbewerb"})
                IBODatabase.execute(
                    QStringLiteral("delete from %1 where bewerb_id = :B and pistolenbewerb_id = :P")
                        .arg(QLatin1String(table)),
                    p);
        });
        // TPistolenKlassen is not in this list; it is tied to TPistolenBewerb as its master.
        for (Dataset* d : {&TDurchgang3, &TPistolenMannschaftTeilnehmer, &TPistolenMannschaft,
                           &TPistolen_Teilnehmer_Bewerb})
            refreshIfBrowsing(*d);
    };
}

// Numbers the festival series through the whole competition, across participants and
// sub-competitions, unlike SERIEN_ID. Only a new row without a number gets one, so a number set
// beforehand and those of stored rows stay.
void TDM1::FestserienSerienIdExt(data::Dataset& ds) {
    if (ds.State() != data::DatasetState::Insert || !ds.FieldByName("SERIEN_ID_EXT").IsNull()) return;
    const QVariant bewerbId = current(TBewerb, "BEWERB_ID");
    int n =
        IBODatabase
            .selectValue("select max(serien_id_ext) as nummer from festserien where bewerb_id = :bewerb_id",
                         {{"bewerb_id", bewerbId}})
            .toInt();
    // A maximum of 0 stands for no numbered series yet, as a null result converts to 0. Then
    // START_SERIENNR is the base: 500 gives 501 for the first series, and a highest number of 501
    // gives 502 for the next. Without a current competition the first number is 1.
    if (n == 0)
        n = TBewerb.Active() && !TBewerb.IsEmpty() ? TBewerb.FieldByName("START_SERIENNR").AsInteger() : 0;
    ds.FieldByName("SERIEN_ID_EXT").SetAsInteger(n + 1);
}

// Runs the statements so that either all of them take effect or none. Inside a caller's
// transaction it works with a savepoint and leaves the commit to the caller; otherwise it opens
// and commits a transaction of its own.
void TDM1::RunAsUnit(const std::function<void()>& statements) {
    static const QString savepoint = QStringLiteral("ZELVO_KASKADE");
    // Remembered before anything starts, because startTransaction changes the answer and the end
    // has to match the way the unit began.
    const bool joined = IBODatabase.inTransaction();
    try {
        if (joined)
            IBODatabase.execute("savepoint " + savepoint);
        else
            IBODatabase.startTransaction();
        statements();
        // Releasing gives up the savepoint only; the changes remain part of the caller's
        // transaction and still vanish if the caller rolls back.
        if (joined)
            IBODatabase.execute("release savepoint " + savepoint);
        else
            IBODatabase.commit();
    } catch (const std::exception&) {
        if (joined) {
            // Only the unit's own work goes; the caller's stays for the
            // caller to commit or roll back.
            try {
                // A failure here is swallowed so that the rethrow below passes on the original
                // error, which names the real cause.
                IBODatabase.execute("rollback to savepoint " + savepoint);
            } catch (const std::exception&) {
            }
        } else {
            IBODatabase.rollback();
        }
        throw;
    }
}

// Wraps RunAsUnit for the delete handlers: any error is shown to the user once and then turned
// into data::Abort, which leaves BeforeDelete as an exception and so stops the delete.
void TDM1::RunDeleteCascade(const QString& refusal, const std::function<void()>& statements) {
    try {
        // The undo is complete before the catch block opens the message, so a transaction begun by
        // the unit does not stay open while the user reads it.
        RunAsUnit(statements);
    } catch (const std::exception& e) {
        // An Abort from the statements adds no reason, so only the translated refusal appears;
        // other errors add their text after a blank line.
        const QString reason = dynamic_cast<const data::Abort*>(&e) ? QString() : data::errorText(e);
        platform::showError(TranslateString(refusal) + (reason.isEmpty() ? QString() : "\n\n" + reason));
        throw data::Abort();
    }
}
