// Table rules of the master data: salutations, places, clubs, age classes,
// ammunition, badges, events, shooters and their event assignments. Keys are
// the largest of the whole table + 1; the datasets read their rows again
// after every post, so that the order of a grid stays the table's.
#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dates.h"
#include "data/Error.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

#include <memory>

namespace {

using data::Dataset;
using data::DatasetState;
using data::FieldType;

// An official class is changed or deleted only where the setting UIT
// allows it. A delete's refusal is shown by its caller once the delete's
// transaction is over.
void guardOfficialClass(Dataset& k, const char* message, bool deleting) {
    if (!k.FieldByName("UIT").AsBoolean()) return;
    if (ZelvoConfig && ZelvoConfig->GetUIT()) return;
    const QString text = TranslateString(QString::fromUtf8(message));
    if (deleting) throw data::Refused(text, data::Refused::Kind::Information);
    platform::showInformation(text);
    throw data::Abort();
}

void vereinBeforePost(Dataset& v) {
    if (!v.FieldByName("BEZEICHNUNG").AsString().isEmpty()) return;
    platform::showError(QStringLiteral("Der Name des Vereins darf nicht leer sein!"));
    throw data::Abort();
}

// A member being entered by hand, from his new row to its post: the number
// proposed for him and the register's largest key when the row was begun,
// and whether the post runs in a transaction of its own.
struct SchuetzeEntry {
    QVariant proposed;
    int largestId = 0;
    bool ownTransaction = false;
};

void schuetzeNewRecord(TDM1& dm, Dataset& s, SchuetzeEntry& entry) {
    // A proposal the user may change: no key rule, no retry; made anew at
    // the post when another station took it meanwhile.
    const QVariantList largest =
        dm.IBODatabase.selectRow("select max(schuetzen_nummer), max(schuetzen_id) from schuetzen");
    entry.proposed = largest.value(0).toInt() + 1;
    entry.largestId = largest.value(1).toInt();
    entry.ownTransaction = false;
    s.FieldByName("SCHUETZEN_NUMMER").setValue(entry.proposed);
    s.FieldByName("ABBUCHER").SetAsString(QStringLiteral("N"));
    s.FieldByName("STATUS").SetAsString(QStringLiteral("F"));
    s.FieldByName("GEB_DATUM").SetAsDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
}

// A new member's post holds the member register (LockMemberRegister) until
// it is stored, as the imports do: what another station's import or entry
// added while this row was typed is seen then. A member of the same names
// and birth date that came so is not added a second time unless the user
// saves again once told; a proposed number or a key taken meanwhile is
// made anew.
void schuetzeAdding(TDM1& dm, Dataset& s, SchuetzeEntry& entry) {
    data::Connection& c = dm.IBODatabase;
    if (!c.inTransaction()) {
        dm.StartTransaction();
        entry.ownTransaction = true;
    }
    LockMemberRegister(c, {QStringLiteral("legt gerade einen Schützen an"),
                           QStringLiteral("Der Schütze wurde nicht gespeichert.")});
    const QString zuname = s.FieldByName("ZUNAME").AsString(), vorname = s.FieldByName("VORNAME").AsString();
    const QDate geb = s.FieldByName("GEB_DATUM").AsDate();
    const QVariantList twin = c.selectRow(
        "select max(schuetzen_id), max(schuetzen_nummer) from schuetzen where zuname = cast(:Z as "
        "varchar(255)) and vorname = cast(:V as varchar(255)) and " +
            data::matchDateSql(QStringLiteral("geb_datum")) + " = :D and schuetzen_id > :ID",
        {{"Z", zuname}, {"V", vorname}, {"D", data::matchDate(geb)}, {"ID", entry.largestId}});
    if (!twin.value(0).isNull()) {
        entry.largestId = twin.value(0).toInt();
        const QString born = data::dateText(geb);
        const QString nummer = twin.value(1).toString();
        throw data::DbError(TranslateString(
            QStringLiteral("Der Schütze „%1“%2 wurde inzwischen an einer anderen Station angelegt%3. "
                           "Ist es ein anderer Schütze, speichern Sie noch einmal; sonst brechen "
                           "Sie die Eingabe ab.")
                .arg((zuname + ' ' + vorname).trimmed(),
                     born.isEmpty() ? QString() : ", geboren am " + born + ',',
                     nummer.isEmpty() ? QString() : QStringLiteral(" (Mitglied Nr. %1)").arg(nummer))));
    }
    data::Field& nummer = s.FieldByName("SCHUETZEN_NUMMER");
    if (!nummer.IsNull() && nummer.Value() == entry.proposed &&
        !c.selectValue("select first 1 1 from schuetzen where schuetzen_nummer = :N", {{"N", nummer.Value()}})
             .isNull())
        nummer.SetAsInteger(c.selectValue("select max(schuetzen_nummer) from schuetzen").toInt() + 1);
    // The key was given before the wait for the register.
    data::Field& key = s.FieldByName("SCHUETZEN_ID");
    if (!c.selectValue("select first 1 1 from schuetzen where schuetzen_id = :K", {{"K", key.Value()}})
             .isNull())
        key.SetAsInteger(dm.GetUniqueID(QStringLiteral("SCHUETZEN"), QStringLiteral("SCHUETZEN_ID")));
}

// The end of the post's own transaction, when it has one.
void schuetzeAdded(TDM1& dm, SchuetzeEntry& entry, bool stored) {
    if (!entry.ownTransaction) return;
    entry.ownTransaction = false;
    if (!stored) {
        dm.Rollback();
        return;
    }
    try {
        dm.Commit();
    } catch (...) {
        dm.Rollback();
        throw;
    }
}

void schuetzeBeforePost(TDM1& dm, Dataset& s, SchuetzeEntry& entry) {
    // Blanks typed around a name would sort it apart from the same name
    // without them (the lists sort in memory, the database ignores them at the end).
    for (const char* name : {"ZUNAME", "VORNAME"}) {
        data::Field& f = s.FieldByName(name);
        if (!f.IsNull() && f.AsString() != f.AsString().trimmed()) f.SetAsString(f.AsString().trimmed());
    }
    if (s.State() == DatasetState::Insert) schuetzeAdding(dm, s, entry);
    const QDateTime now = platform::now();
    if (s.State() == DatasetState::Insert) s.FieldByName("ERF_DATUM").SetAsDateTime(now);
    s.FieldByName("AEN_DATUM").SetAsDateTime(now);
}

// A shooter of any competition stays. Otherwise his conversion and event
// rows go with him, in one unit with the row itself: a failure keeps all.
void schuetzeBeforeDelete(TDM1& dm, Dataset& s) {
    const QVariantMap p{{"schuetzen_id", s.FieldByName("SCHUETZEN_ID").Value()}};
    data::Connection& c = dm.IBODatabase;
    const int anzahl =
        c.selectValue("select count(*) as anzahl from teilnehmer where schuetzen_id = :schuetzen_id", p).toInt();
    if (anzahl > 0)
        throw data::Refused(TranslateString(QStringLiteral(
            "Der Schütze kann nicht gelöscht werden, da er in mindestens einem Bewerb verwendet wird!")));
    dm.RunDeleteCascade(QStringLiteral("Der Schütze konnte nicht gelöscht werden!"), s, [&] {
        for (const char* table : {"konvert_mitglied", "schuetzen_ereignis", "schuetzen"})
            c.executeForUser(QStringLiteral("delete from ") + QLatin1String(table) +
                                 QStringLiteral(" where schuetzen_id = :schuetzen_id"),
                             p);
    });
}

// A member's event rows and converted numbers go with him.
QList<RowsOfDelete> memberRows(Dataset& s) {
    const QVariantMap p{{"schuetzen_id", s.FieldByName("SCHUETZEN_ID").Value()}};
    const QString where = QStringLiteral("schuetzen_id = :schuetzen_id");
    return {{"KONVERT_MITGLIED", where, p}, {"SCHUETZEN_EREIGNIS", where, p}};
}

void schuetzeCalc(Dataset& s) {
    s.FieldByName("SCHUETZEN_NAME")
        .SetAsString(s.FieldByName("ZUNAME").AsString() + ' ' + s.FieldByName("VORNAME").AsString() + ", " +
                     data::dateText(s.FieldByName("GEB_DATUM").AsDate()));
}

} // namespace

void TDM1::InstallMasterDataRules() {
    const QList<QPair<Dataset*, const char*>> keyed = {
        {&TAnrede, "ANREDE_ID"},   {&TOrte, "ORTE_ID"},         {&TMunition, "MUNITION_ID"},
        {&TAbzeichen, "ABZEICHEN_ID"}, {&TEreignis, "EREIGNIS_ID"}, {&TKlassen, "KLASSEN_ID"},
        {&TVereine, "VEREIN_ID"},  {&TSchuetzen, "SCHUETZEN_ID"}};
    for (const auto& [ds, key] : keyed) {
        ds->setKeyRule({QString::fromLatin1(key), {}});
        ds->setRefreshAfterPost(true);
    }

    TVereine.BeforePost = vereinBeforePost;

    TKlassen.OnNewRecord = [](Dataset& k) { k.FieldByName("UIT").SetAsString(QStringLiteral("F")); };
    TKlassen.BeforeEdit = [](Dataset& k) {
        guardOfficialClass(k, "UIT-Klassen können nicht verändert werden!", false);
    };
    TKlassen.BeforeDelete = [](Dataset& k) {
        guardOfficialClass(k, "UIT-Klassen können nicht gelöscht werden!", true);
    };

    const auto entry = std::make_shared<SchuetzeEntry>();
    TSchuetzen.OnNewRecord = [this, entry](Dataset& s) { schuetzeNewRecord(*this, s, *entry); };
    TSchuetzen.BeforePost = [this, entry](Dataset& s) { schuetzeBeforePost(*this, s, *entry); };
    TSchuetzen.AfterPost = [this, entry](Dataset&) { schuetzeAdded(*this, *entry, true); };
    TSchuetzen.OnPostError = [this, entry](Dataset&) { schuetzeAdded(*this, *entry, false); };
    TSchuetzen.BeforeDelete = [this](Dataset& s) { schuetzeBeforeDelete(*this, s); };
    TSchuetzen.OnDeleteAsked = [this](Dataset& s) { NoteRowsOfDelete(s, memberRows(s)); };
    TSchuetzen.AfterDelete = [this](Dataset&) {
        for (Dataset* d : {&TSchuetzen_Ereignis, &TKonvert_Mitglied})
            if (d->Active() && d->State() == DatasetState::Browse) d->Refresh();
    };
    TSchuetzen.addCalcField(QStringLiteral("SCHUETZEN_NAME"), FieldType::String, 100);
    TSchuetzen.addLookupField(QStringLiteral("ANREDE"), FieldType::String, QStringLiteral("ANREDE_ID"), &TAnrede,
                              QStringLiteral("ANREDE_ID"), QStringLiteral("TEXT"), 20);
    TSchuetzen.addLookupField(QStringLiteral("VEREIN"), FieldType::String, QStringLiteral("VEREIN_ID"), &TVereine,
                              QStringLiteral("VEREIN_ID"), QStringLiteral("BEZEICHNUNG"), 50);
    TSchuetzen.addLookupField(QStringLiteral("ORTE_BEZEICHNUNG"), FieldType::String, QStringLiteral("ORTE_ID"),
                              &TOrte, QStringLiteral("ORTE_ID"), QStringLiteral("BEZEICHNUNG"), 30);
    TSchuetzen.OnCalcFields = schuetzeCalc;

    // New rows take the current shooter through the master link.
    TSchuetzen_Ereignis.addLookupField(QStringLiteral("EREIGNIS_BEZEICHNUNG"), FieldType::String,
                                       QStringLiteral("EREIGNIS_ID"), &TEreignis, QStringLiteral("EREIGNIS_ID"),
                                       QStringLiteral("BEZEICHNUNG"), 50);
}
