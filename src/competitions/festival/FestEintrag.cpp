/*
 * Adds, removes and reclassifies a participant's rows in festteilnehmerklassen, each change in one
 * transaction, and afterwards refreshes the open tables that show them. Zuordnen inserts first
 * and, when the key or another station gets in the way, compares what is stored with what was
 * chosen. RowsOfEntry and Entfernen share targetOf and kOfEntry, so the rows noted before the user
 * is asked are the ones deleted later. The caller therefore takes RowsOfEntry first and passes the
 * notes to Entfernen.
 */
#include "competitions/festival/FestEintrag.h"

#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Dataset.h"
#include "data/ShownRow.h"
#include "data/StationWrite.h"

namespace festeintrag {

namespace {

bool eingetragen(data::Connection& c, int bewerbId, int teilnehmerId, int unterbewerbId) {
    return c.selectValue(
                "select count(*) from festteilnehmerklassen where bewerb_id = :B and teilnehmer_id = :T "
                "and unterbewerb_id = :U",
                {{"B", bewerbId}, {"T", teilnehmerId}, {"U", unterbewerbId}})
               .toInt() > 0;
}

// Writes mannschaft as 'F' throughout. The comparison in Zuordnen names the same columns and
// values; a change here has to be made there too, or an entry stored just as chosen would be
// reported as a different one.
void insertEntry(data::Connection& c, int bewerbId, int unterbewerbId, int teilnehmerId, int festklassenId,
                 bool istKombiniert, const QVariant& kombiniert) {
    c.executeForUser(
        "insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, "
        "mannschaft, ist_kombiniert, kombiniert) values (:B, :U, :T, :F, 'F', :I, :K)",
        {{"B", bewerbId},
         {"U", unterbewerbId},
         {"T", teilnehmerId},
         {"F", festklassenId},
         {"I", istKombiniert ? "T" : "F"},
         {"K", kombiniert}});
}

// What another station stored in the sub-competition while ours waited:
// the message naming him, the sub-competition and the class of his entry.
QString anderswo(data::Connection& c, data::Stored stored, int bewerbId, int unterbewerbId,
                 int teilnehmerId) {
    // Starts from unterbewerb with left joins, so the sub-competition's name is found even when he
    // has no visible entry there yet; the class name is then empty.
    const QVariantList r =
        c.selectRow("select u.bezeichnung, k.bezeichnung from unterbewerb u "
                    "left join festteilnehmerklassen e on e.bewerb_id = u.bewerb_id "
                    "and e.unterbewerb_id = u.unterbewerb_id and e.teilnehmer_id = :T "
                    "left join festklassen fk on fk.bewerb_id = e.bewerb_id "
                    "and fk.unterbewerb_id = e.unterbewerb_id and fk.festklassen_id = e.festklassen_id "
                    "left join klassen k on k.klassen_id = fk.klassen_id "
                    "where u.bewerb_id = :B and u.unterbewerb_id = :U",
                    {{"B", bewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}});
    return EintragAnderswo(stored, TeilnehmerWessen(c, bewerbId, teilnehmerId), r.value(0).toString(),
                           r.value(1).toString());
}

void refreshEntries(TDM1& dm) {
    data::Dataset& e = dm.TFestteilnehmerklassen;
    // A dataset in the middle of an edit or insert is left alone; only one that is merely browsing
    // is read again.
    if (e.Active() && e.State() == data::DatasetState::Browse) e.Refresh();
}

} // namespace

Ergebnis Zuordnen(TDM1& dm, int bewerbId, int teilnehmerId, int unterbewerbId, int festklassenId,
                  std::optional<Ziel> kombiniertMit) {
    // A combination with itself would need two rows under the same key, so it is refused before
    // the database is asked.
    if (kombiniertMit && kombiniertMit->unterbewerbId == unterbewerbId)
        return {Zuordnung::SelbstKombiniert, {}};
    data::Connection& c = dm.IBODatabase;
    // Looks at the chosen sub-competition only. An entry he already has in the combination's
    // target shows up as a key violation below and is settled there.
    if (eingetragen(c, bewerbId, teilnehmerId, unterbewerbId)) return {Zuordnung::SchonDabei, {}};
    // A null that still carries the type int; it stands for "no target" both in the insert and in
    // the comparison with the stored row.
    const QVariant keinZiel(QMetaType::fromType<int>());
    struct Eintrag {
        int unterbewerbId, festklassenId;
        bool istKombiniert;
        QVariant kombiniert;
    };
    // Source first, then its target. Sub-competition 3 combined with 7 gives two rows: 3 with 'T'
    // and target 7, and 7 with 'F' and no target.
    QList<Eintrag> eintraege{{unterbewerbId, festklassenId, kombiniertMit.has_value(),
                              kombiniertMit ? QVariant(kombiniertMit->unterbewerbId) : keinZiel}};
    if (kombiniertMit)
        eintraege.append({kombiniertMit->unterbewerbId, kombiniertMit->festklassenId, false, keinZiel});
    // Two rounds at most: again is true in the first round only, and the retry below requires it.
    for (bool again = true;; again = false) {
        try {
            // Both inserts share one transaction, so a failure on the target also takes back the
            // source.
            dm.RunInTransaction([&] {
                for (const Eintrag& e : eintraege)
                    insertEntry(c, bewerbId, e.unterbewerbId, teilnehmerId, e.festklassenId, e.istKombiniert,
                                e.kombiniert);
            });
            break;
        } catch (const data::DbError& error) {
            // Only a taken key or a clash with another station is explained here; other errors go
            // on to the caller.
            if (!error.isKeyViolation() && !data::isContention(error)) throw;
            // Another station entered him while ours waited for the key (the
            // check above could not see its insert yet), or is entering him
            // still: what it stored decides. Told is the first sub-competition
            // where he is entered otherwise than chosen here, else the first
            // where nothing is stored yet. Stored as chosen here in some (a
            // combination's target) and nowhere else, the others are entered
            // once more.
            std::optional<std::pair<data::Stored, int>> told;
            QList<Eintrag> fehlen;
            for (const Eintrag& e : eintraege) {
                const data::Stored s = data::storedUnder(c, QStringLiteral("FESTTEILNEHMERKLASSEN"),
                                                         {{"BEWERB_ID", bewerbId},
                                                          {"UNTERBEWERB_ID", e.unterbewerbId},
                                                          {"TEILNEHMER_ID", teilnehmerId}},
                                                         {{"FESTKLASSEN_ID", e.festklassenId},
                                                          {"MANNSCHAFT", "F"},
                                                          {"IST_KOMBINIERT", e.istKombiniert ? "T" : "F"},
                                                          {"KOMBINIERT", e.kombiniert}});
                if (s == data::Stored::Nothing) fehlen.append(e);
                // A differing entry replaces an earlier "nothing stored", but a later "nothing
                // stored" does not replace the first one.
                if (s == data::Stored::Other || (s == data::Stored::Nothing && !told))
                    told = std::pair(s, e.unterbewerbId);
                if (s == data::Stored::Other) break;
            }
            // Nothing to tell means each row is stored exactly as chosen, so this leaves the loop
            // and counts as entered.
            if (!told) break;
            // Example: 3 is combined with 7, and he is already in 7 in the chosen class. The first
            // round fails on 7, fehlen holds only 3, and the second round inserts 3 alone. Were
            // nothing stored as chosen, fehlen would be as long as eintraege and no retry would
            // follow.
            if (told->first == data::Stored::Nothing && again && error.isKeyViolation() &&
                fehlen.size() < eintraege.size()) {
                eintraege = fehlen;
                continue;
            }
            return {told->first == data::Stored::Other ? Zuordnung::AnderswoEingetragen
                                                       : Zuordnung::AnderswoInArbeit,
                    anderswo(c, told->first, bewerbId, told->second, teilnehmerId)};
        }
    }
    refreshEntries(dm);
    return {Zuordnung::Eingetragen, {}};
}

bool IstKombinationsziel(TDM1& dm, int bewerbId, int teilnehmerId, int unterbewerbId) {
    // The second condition leaves out an entry that names itself, so only other entries count.
    return dm.IBODatabase
               .selectValue(
                   "select count(*) from festteilnehmerklassen where bewerb_id = :B and teilnehmer_id = :T "
                   "and kombiniert = :U and unterbewerb_id <> :U",
                   {{"B", bewerbId}, {"T", teilnehmerId}, {"U", unterbewerbId}})
               .toInt() > 0;
}

namespace {
// Binds :B, :T and :U; the same condition serves for the entry and for its target, depending on
// the map passed with it.
const QString kOfEntry = QStringLiteral("bewerb_id = :B and teilnehmer_id = :T and unterbewerb_id = :U");
// The combination's target of an entry that has one, as the entry was shown.
std::optional<QVariantMap> targetOf(data::Dataset& eintrag) {
    auto value = [&](const char* field) { return eintrag.FieldByName(QLatin1String(field)).Value(); };
    if (value("IST_KOMBINIERT").toString() != QLatin1String("T") || value("KOMBINIERT").isNull()) return {};
    // U takes the value of KOMBINIERT instead of the entry's own sub-competition, which turns
    // kOfEntry into the condition for the target's rows.
    return QVariantMap{{"B", value("BEWERB_ID")}, {"T", value("TEILNEHMER_ID")}, {"U", value("KOMBINIERT")}};
}
} // namespace

// The entry's own row is not listed, because Entfernen compares that one through deleteShownRow.
// The rest has to match what Entfernen deletes.
QList<RowsOfDelete> RowsOfEntry(data::Dataset& eintrag) {
    auto value = [&](const char* field) { return eintrag.FieldByName(QLatin1String(field)).Value(); };
    const QVariantMap own{
        {"B", value("BEWERB_ID")}, {"T", value("TEILNEHMER_ID")}, {"U", value("UNTERBEWERB_ID")}};
    QList<RowsOfDelete> rows{{"FESTABZEICHENTEILNEHMER", kOfEntry, own}, {"FESTSERIEN", kOfEntry, own}};
    if (const auto target = targetOf(eintrag))
        rows << RowsOfDelete{"FESTSERIEN", kOfEntry, *target}
             << RowsOfDelete{"FESTTEILNEHMERKLASSEN", kOfEntry, *target};
    return rows;
}

void Entfernen(TDM1& dm, data::Dataset& eintrag, const NotedRows& noted) {
    data::Connection& c = dm.IBODatabase;
    auto value = [&](const char* field) { return eintrag.FieldByName(QLatin1String(field)).Value(); };
    const QVariantMap own{
        {"B", value("BEWERB_ID")}, {"T", value("TEILNEHMER_ID")}, {"U", value("UNTERBEWERB_ID")}};
    const QString who = EintragWessen(dm.TTeilnehmer, eintrag.FieldByName("BEZEICHNUNG").AsString());
    dm.RunInTransaction([&] {
        QList<data::ShownValue> key, shown;
        for (const char* k : {"BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"})
            key << data::shownValue(eintrag.FieldByName(QLatin1String(k)));
        // These are the values the list showed. RANG is among them, and Berechnen in
        // FestGesamt.cpp rewrites it when a list is calculated.
        for (const char* column : {"FESTKLASSEN_ID", "IST_KOMBINIERT", "KOMBINIERT", "RANG"})
            shown << data::shownValue(eintrag.FieldByName(QLatin1String(column)));
        // The entry goes first: if it no longer matches what was shown, the error ends the
        // transaction before its series and badges are touched.
        data::deleteShownRow(c, QStringLiteral("FESTTEILNEHMERKLASSEN"), key, shown, who);
        // Has to run before the deletes below, while the noted rows still exist to be compared.
        noted.check(c, who);
        // Reads the dataset, not the table: it still holds the deleted entry's values until the
        // refresh after the transaction.
        if (const auto target = targetOf(eintrag)) {
            c.executeForUser("delete from festserien where " + kOfEntry, *target);
            c.executeForUser("delete from festteilnehmerklassen where " + kOfEntry, *target);
        }
        for (const char* table : {"festabzeichenteilnehmer", "festserien"})
            c.executeForUser(QStringLiteral("delete from %1 where ").arg(QLatin1String(table)) + kOfEntry,
                             own);
    });
    for (data::Dataset* d : {&dm.TFestteilnehmerklassen, &dm.TFestserien, &dm.TFestabzeichenteilnehmer})
        if (d->Active() && d->State() == data::DatasetState::Browse) d->Refresh();
}

void KlasseAendern(TDM1& dm, int bewerbId, int unterbewerbId, int teilnehmerId, int alteKlasse,
                   int neueKlasse) {
    dm.RunInTransaction([&] {
        // The old class is part of the condition, so an entry that has meanwhile moved to another
        // class matches no row and keeps that class.
        dm.IBODatabase.executeForUser(
            "update festteilnehmerklassen set festklassen_id = :N where bewerb_id = :B "
            "and unterbewerb_id = :U and teilnehmer_id = :T and festklassen_id = :A",
            {{"N", neueKlasse},
             {"B", bewerbId},
             {"U", unterbewerbId},
             {"T", teilnehmerId},
             {"A", alteKlasse}});
    });
    refreshEntries(dm);
}

} // namespace festeintrag
