// Table rules of the festival, honour-target and pistol tables: defaults of
// new rows, key allocation, follow-up work after a post, the display columns
// and the delete cascades.
#include "core/datamodule/dm.h"
#include "core/datamodule/DatasetSteps.h"

#include "core/datamodule/global.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/TranslateString.h"
#include "data/Contention.h"
#include "data/Error.h"
#include "data/Query.h"
#include "platform/Messages.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Series posts that run in a transaction of their own, started where the
// external number is allocated and ended with the post.
QSet<data::Dataset*>& serienTransactions() {
    static QSet<data::Dataset*> set;
    return set;
}

using data::Dataset;
using data::KeyScope;

// The key value of a dataset's current row; null without one.
QVariant current(Dataset& ds, const char* field) {
    if (!ds.Active() || ds.IsEmpty()) return {};
    return ds.FieldByName(field).Value();
}

bool isEmptyValue(const QVariant& v) {
    return v.isNull() || v.toString().isEmpty();
}

using dmsteps::refreshIfBrowsing;

// How a sub-competition scores its series.
struct FestWertung {
    QString art;          // WERTUNGS_ART
    int schuss = 0;       // SCHUSS_PRO_SERIE
    int scheibentyp = 0;  // SCHEIBENTYP_ID
    int anz[5] = {}, von[5] = {}, bis[5] = {}; // point blocks 1 to 4
};

// The scoring of the series' own sub-competition: from the current
// sub-competition when it is that one, else read. False when it is gone.
bool festWertung(TDM1& dm, int bewerbId, int unterbewerbId, FestWertung& w) {
    static const QStringList columns = [] {
        QStringList c{"WERTUNGS_ART", "SCHUSS_PRO_SERIE", "SCHEIBENTYP_ID"};
        for (int n = 1; n <= 4; ++n)
            c << QStringLiteral("ANZ%1").arg(n) << QStringLiteral("VON%1").arg(n) << QStringLiteral("BIS%1").arg(n);
        return c;
    }();
    QVariantList v;
    Dataset& u = dm.TUnterbewerb;
    if (u.Active() && !u.IsEmpty() && u.FieldByName("BEWERB_ID").AsInteger() == bewerbId &&
        u.FieldByName("UNTERBEWERB_ID").AsInteger() == unterbewerbId) {
        for (const QString& c : columns)
            v.append(u.FieldByName(c).Value());
    } else {
        data::Query q(dm.IBODatabase, "select " + columns.join(", ") +
                                          " from unterbewerb where bewerb_id = :B and unterbewerb_id = :U");
        q.bind("B", bewerbId);
        q.bind("U", unterbewerbId);
        q.exec();
        if (!q.next()) return false;
        for (int i = 0; i < columns.size(); ++i)
            v.append(q.value(i));
    }
    w.art = v[0].toString();
    w.schuss = std::clamp(v[1].toInt(), 0, 60);
    w.scheibentyp = v[2].toInt();
    for (int n = 1; n <= 4; ++n) {
        w.anz[n] = v[3 * n].toInt();
        w.von[n] = v[3 * n + 1].toInt();
        w.bis[n] = v[3 * n + 2].toInt();
    }
    return true;
}

// Counts, inner tens, best Teilers and the sum of a shot series by its
// sub-competition's rule, and the audit of a stored series' changed shots.
// A typed series (no ring at all) and rule "6" keep what was typed.
void festserieSummen(TDM1& dm, Dataset& ds) {
    const SchussFelder shots(ds);
    bool typed = true;
    for (int n = 1; n <= 60 && typed; ++n)
        typed = shots.need('R', n).IsNull();
    if (typed) return;
    const int bewerbId = ds.FieldByName("BEWERB_ID").AsInteger();
    const int unterbewerbId = ds.FieldByName("UNTERBEWERB_ID").AsInteger();
    FestWertung w;
    // Without its sub-competition the series is left as it is: a guessed
    // rule would overwrite its sum.
    if (!festWertung(dm, bewerbId, unterbewerbId, w) || w.art == QLatin1String("6")) return;

    double izGrenze = 0;
    if (const QVariant g = dm.TScheibentyp.Lookup("SCHEIBENTYP_ID", w.scheibentyp, "IZ_GRENZE"); !g.isNull())
        izGrenze = g.toDouble();
    TeilerArray teiler;
    InitTeilerArray(teiler, 60);
    int anz[11] = {};
    int anzIz = 0;
    double ringe = 0;
    for (int i = 1; i <= w.schuss; ++i) {
        const double r = shots.need('R', i).AsFloat();
        ringe += r;
        const int whole = static_cast<int>(std::trunc(r));
        if (whole >= 1 && whole <= 10) ++anz[whole];
        if (izGrenze != 0 && r >= izGrenze) ++anzIz;
        double t = shots.need('T', i).AsFloat();
        // A zero Teiler stands only for a 10.9; on any other ring it means none.
        if (t == 0 && r < 10.9) t = KeinTeiler;
        teiler[size_t(i)] = t;
    }
    for (int r = 1; r <= 10; ++r)
        ds.FieldByName(QStringLiteral("ANZ%1").arg(r)).SetAsInteger(anz[r]);
    ds.FieldByName("ANZ_IZ").SetAsInteger(anzIz);
    double best1 = KeinTeiler, best2 = KeinTeiler;
    GetBesteTeiler(teiler, best1, best2, std::max(w.schuss, 2));
    ds.FieldByName("SCHLECKER").SetAsFloat(best1);
    ds.FieldByName("SCHLECKER2").SetAsFloat(best2);

    double summe = 0;
    if (w.art == QLatin1String("5")) {
        // Points per block: the hits on its rings divided by the hits a point needs.
        for (int n = 1; n <= 4; ++n) {
            if (w.anz[n] == 0) continue;
            int treffer = 0;
            for (int r = std::max(w.von[n], 1); r <= std::min(w.bis[n], 10); ++r)
                treffer += anz[r];
            summe += treffer / w.anz[n];
        }
    } else {
        summe = std::round(ringe * 10.0) / 10.0;
    }
    ds.FieldByName("SUMME").SetAsFloat(summe);

    dm.AuditSchussChanges(ds, w.schuss, bewerbId, unterbewerbId, ds.FieldByName("TEILNEHMER_ID").AsInteger(),
                          ds.FieldByName("SERIEN_ID").AsInteger());
}

} // namespace

namespace {
// The rows that go with an honour target, a festival team, a series (its
// combined copies), a pistol event and a pistol team.
const QString kHonourRows = QStringLiteral("bewerb_id = :B and ehrenbewerb_id = :E");
const QString kTeamRows = QStringLiteral("bewerb_id = :B and mannschaft_id = :M");
const QString kSeriesCopies =
    QStringLiteral("bewerb_id = :bewerb_id and teilnehmer_id = :teilnehmer_id "
                   "and org_unterbewerb_id = :unterbewerb_id and org_serien_id = :serien_id");
const QString kPistolEventRows = QStringLiteral("bewerb_id = :B and pistolenbewerb_id = :P");
const char* const kPistolEventTables[] = {"durchgang3", "pistolenmannschaftteilnehmer", "pistolenmannschaft",
                                          "pistolen_teilnehmer_bewerb", "pistolenklassen"};
const QString kPistolTeamRows =
    QStringLiteral("bewerb_id = :B and pistolenbewerb_id = :P and mannschaft_id = :M");
} // namespace

void TDM1::InstallFestRules() {
    const auto bewerb = [this] { return current(TBewerb, "BEWERB_ID"); };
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
             if (isEmptyValue(u) || isEmptyValue(t)) return KeyScope::noneMatch();
             return KeyScope::of({{"BEWERB_ID", bewerb()}, {"UNTERBEWERB_ID", u}, {"TEILNEHMER_ID", t}});
         }});
    TFestserien.BeforePost = [this](Dataset& ds) {
        FestserienSerienIdExt(ds);
        festserieSummen(*this, ds);
    };
    // The participant's first series with a result gives the shooter the event.
    TFestserien.AfterPost = [this](Dataset& ds) {
        try {
            FinishAuditedPost(ds, [&] {
                if (ds.FieldByName("SUMME").AsFloat() != 0 && ds.FieldByName("SERIEN_ID").AsInteger() == 1)
                    UpdateEreignisseUeberTeilnehmer(ds.FieldByName("TEILNEHMER_ID").AsInteger(),
                                                    ds.FieldByName("BEWERB_ID").AsInteger());
            });
        } catch (...) {
            if (serienTransactions().remove(&ds)) Rollback();
            throw;
        }
        if (serienTransactions().remove(&ds)) Commit();
    };
    TFestserien.OnPostError = [this](Dataset& ds) {
        AuditPostFailed(ds);
        if (serienTransactions().remove(&ds)) Rollback();
    };

    // --- the classes follow their parent row ---
    TFestklassen.setMaster(&TUnterbewerb, {{"BEWERB_ID", "BEWERB_ID"}, {"UNTERBEWERB_ID", "UNTERBEWERB_ID"}});
    TPistolenKlassen.setMaster(&TPistolenBewerb,
                               {{"BEWERB_ID", "BEWERB_ID"}, {"PISTOLENBEWERB_ID", "PISTOLENBEWERB_ID"}});

    // --- new rows ---
    TFestklassen.OnNewRecord = [this, bewerb](Dataset& ds) {
        ds.FieldByName("BEWERB_ID").setValue(bewerb());
        ds.FieldByName("UNTERBEWERB_ID").setValue(current(TUnterbewerb, "UNTERBEWERB_ID"));
        ds.FieldByName("ZUSCHLAG").SetAsFloat(0);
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
        ds.FieldByName("TEILNEHMER_ID").setValue(current(TTeilnehmer, "TEILNEHMER_ID"));
        for (const char* f : {"MANNSCHAFT", "KOMBINIERT", "GEDRUCKT"})
            ds.FieldByName(f).Clear();
    };
    // The competition is set by whoever inserts the honour target.
    TEhrenbewerb.OnNewRecord = [](Dataset& ds) {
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
        const bool switched = art.AsInteger() == 4 && (inserting || art.OldValue().toInt() != 4);
        const bool anzahlTyped = !inserting && anzahl.Value() != anzahl.OldValue();
        if (switched && !anzahlTyped) anzahl.SetAsInteger(3);
    };
    // Ring and Teiler always show their tenth ("10,0", "120,0").
    TEhrenschuss.AfterOpen = [](Dataset& ds) {
        for (const char* f : {"R", "T"}) ds.FieldByName(QLatin1String(f)).setDisplayFormat(QStringLiteral("####0.0"));
    };
    TEhrenschuss.AfterPost = [this](Dataset& ds) {
        if (ds.FieldByName("R").IsNull()) return;
        UpdateEreignisseUeberTeilnehmer(ds.FieldByName("TEILNEHMER_ID").AsInteger(),
                                        ds.FieldByName("BEWERB_ID").AsInteger());
    };
    TPistolen_Teilnehmer_Bewerb.AfterPost = [this](Dataset&) { UpdatePistolenbewerbzurodnung(); };

    // --- display columns ---
    TFestklassen.addLookupField("ALTERSKLASSEN_BEZEICHNUNG", data::FieldType::String, "KLASSEN_ID", &TKlassen,
                                "KLASSEN_ID", "BEZEICHNUNG", 30);
    TFestmannschaft.addLookupField("UNTERBEWERB_BEZEICHNUNG", data::FieldType::String,
                                   "BEWERB_ID;UNTERBEWERB_ID", &TUnterbewerb, "BEWERB_ID;UNTERBEWERB_ID",
                                   "BEZEICHNUNG", 50);
    TMunition_Verkauf.addLookupField("MUNITION", data::FieldType::String, "MUNITIONS_ID", &TMunition,
                                     "MUNITION_ID", "BEZEICHNUNG", 50);
    TPistolenKlassen.addLookupField("KLASSEN_BEZEICHNUNG", data::FieldType::String, "KLASSEN_ID", &TKlassen,
                                    "KLASSEN_ID", "BEZEICHNUNG", 30);
    TFestabzeichenteilnehmer.addLookupField("ABZEICHEN", data::FieldType::String, "ABZEICHEN_ID", &TAbzeichen,
                                            "ABZEICHEN_ID", "BEZEICHNUNG", 50);
    // The badge list moves the current sub-competition along with its rows.
    // A sub-competition being edited is not moved (moving would post it).
    TFestabzeichenteilnehmer.addCalcField("UNTERBEWERB", data::FieldType::String, 50);
    TFestabzeichenteilnehmer.OnCalcFields = [this](Dataset& ds) {
        const QVariant u = ds.FieldByName("UNTERBEWERB_ID").Value();
        if (u.isNull()) return;
        const QVariantList key{ds.FieldByName("BEWERB_ID").Value(), u};
        if (TUnterbewerb.Active() && TUnterbewerb.State() != data::DatasetState::Browse) {
            ds.FieldByName("UNTERBEWERB").setValue(TUnterbewerb.Lookup("BEWERB_ID;UNTERBEWERB_ID", key, "BEZEICHNUNG"));
            return;
        }
        if (LocateUnterbewerb(key[0].toInt(), u.toInt()))
            ds.FieldByName("UNTERBEWERB").setValue(TUnterbewerb.FieldByName("BEZEICHNUNG").Value());
    };
    TFestmannschaft.addCalcField("KLASSEN_BEZEICHNUNG", data::FieldType::String, 30);
    TFestmannschaft.OnCalcFields = [this, bewerb](Dataset& ds) {
        const QVariant klasse = ds.FieldByName("FESTKLASSEN_ID").Value();
        if (klasse.isNull()) return;
        ds.FieldByName("KLASSEN_BEZEICHNUNG")
            .setValue(IBODatabase.selectValue("select bezeichnung "
                                              "from klassen k, festklassen fk "
                                              "where k.klassen_id = fk.klassen_id "
                                              "and fk.bewerb_id = :bewerb_id "
                                              "and fk.unterbewerb_id = :unterbewerb_id "
                                              "and fk.festklassen_id = :festklassen_id",
                                              {{"bewerb_id", bewerb()},
                                               {"unterbewerb_id", ds.FieldByName("UNTERBEWERB_ID").Value()},
                                               {"festklassen_id", klasse}}));
    };
    // The festival class dataset holds the current sub-competition's classes only.
    TFestteilnehmerklassen.addCalcField("ALTERKLASSEN_BEZEICHNUNG", data::FieldType::String, 30);
    TFestteilnehmerklassen.OnCalcFields = [this, bewerb](Dataset& ds) {
        ds.FieldByName("ALTERKLASSEN_BEZEICHNUNG")
            .setValue(TFestklassen.Lookup(
                "BEWERB_ID;UNTERBEWERB_ID;FESTKLASSEN_ID",
                QVariantList{bewerb(), ds.FieldByName("UNTERBEWERB_ID").Value(), ds.FieldByName("FESTKLASSEN_ID").Value()},
                "ALTERSKLASSEN_BEZEICHNUNG"));
    };
    TPistolenMannschaft.addCalcField("KLASSEN_BEZEICHNUNG", data::FieldType::String, 30);
    TPistolenMannschaft.OnCalcFields = [this, bewerb](Dataset& ds) {
        const QVariant klasse = ds.FieldByName("PISTOLENKLASSEN_ID").Value();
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
        const QVariantMap p{{"B", ds.FieldByName("BEWERB_ID").Value()},
                            {"E", ds.FieldByName("EHRENBEWERB_ID").Value()}};
        // The shots go as well: the next honour target of the competition
        // gets the same number and would take them over.
        RunDeleteCascade(QStringLiteral("Die Ehrenscheibe konnte nicht gelöscht werden!"), ds, [&] {
            for (const char* table : {"ehrenergebnis", "ehrenschuss", "ehrenbewerb"})
                IBODatabase.execute(
                    QStringLiteral("delete from %1 where ").arg(QLatin1String(table)) + kHonourRows, p);
        });
        refreshIfBrowsing(TEhrenergebnis);
        refreshIfBrowsing(TEhrenschuss);
    };
    TEhrenbewerb.OnDeleteAsked = [this](Dataset& ds) {
        const QVariantMap p{{"B", ds.FieldByName("BEWERB_ID").Value()},
                            {"E", ds.FieldByName("EHRENBEWERB_ID").Value()}};
        NoteRowsOfDelete(ds, {{"EHRENERGEBNIS", kHonourRows, p}, {"EHRENSCHUSS", kHonourRows, p}});
    };
    // A team goes with its member rows: the next team of the competition gets
    // the same number and would otherwise take them over.
    TFestmannschaft.BeforeDelete = [this](Dataset& ds) {
        const QVariantMap p{{"B", ds.FieldByName("BEWERB_ID").Value()},
                            {"M", ds.FieldByName("MANNSCHAFT_ID").Value()}};
        RunDeleteCascade(QStringLiteral("Die Mannschaft konnte nicht gelöscht werden!"), ds, [&] {
            IBODatabase.executeForUser("delete from festmannschaftteilnehmer where " + kTeamRows, p);
            IBODatabase.executeForUser("delete from festmannschaft where " + kTeamRows, p);
        });
        refreshIfBrowsing(TFestmannschaftteilnehmer);
    };
    TFestmannschaft.OnDeleteAsked = [this](Dataset& ds) {
        NoteRowsOfDelete(ds, {{"FESTMANNSCHAFTTEILNEHMER",
                               kTeamRows,
                               {{"B", ds.FieldByName("BEWERB_ID").Value()},
                                {"M", ds.FieldByName("MANNSCHAFT_ID").Value()}}}});
    };
    // A series goes together with the combined copies made from it in the
    // participant's other sub-competitions.
    TFestserien.BeforeDelete = [this](Dataset& ds) {
        const QVariantMap p{{"bewerb_id", ds.FieldByName("BEWERB_ID").Value()},
                            {"teilnehmer_id", ds.FieldByName("TEILNEHMER_ID").Value()},
                            {"unterbewerb_id", ds.FieldByName("UNTERBEWERB_ID").Value()},
                            {"serien_id", ds.FieldByName("SERIEN_ID").Value()}};
        qint64 kopien = 0;
        RunDeleteCascade(
            QStringLiteral("Es gab Probleme beim Löschen der kombinierten Serien!"), ds,
            [&] {
                kopien = IBODatabase.executeForUser("delete from festserien where " + kSeriesCopies, p);
                IBODatabase.executeForUser(
                    "delete from festserien where bewerb_id = :bewerb_id "
                    "and unterbewerb_id = :unterbewerb_id and teilnehmer_id = :teilnehmer_id "
                    "and serien_id = :serien_id",
                    p);
            },
            data::Refused::Kind::Information);
        festserienKopienGeloescht = kopien > 0;
    };
    TFestserien.OnDeleteAsked = [this](Dataset& ds) {
        NoteRowsOfDelete(ds, {{"FESTSERIEN",
                               kSeriesCopies,
                               {{"bewerb_id", ds.FieldByName("BEWERB_ID").Value()},
                                {"teilnehmer_id", ds.FieldByName("TEILNEHMER_ID").Value()},
                                {"unterbewerb_id", ds.FieldByName("UNTERBEWERB_ID").Value()},
                                {"serien_id", ds.FieldByName("SERIEN_ID").Value()}}}});
    };
    // Copies the dataset shows go from it as well.
    TFestserien.AfterDelete = [this](Dataset& ds) {
        if (std::exchange(festserienKopienGeloescht, false)) refreshIfBrowsing(ds);
    };
    TPistolenBewerb.BeforeDelete = [this](Dataset& ds) {
        const QVariantMap p{{"B", ds.FieldByName("BEWERB_ID").Value()},
                            {"P", ds.FieldByName("PISTOLENBEWERB_ID").Value()}};
        RunDeleteCascade(QStringLiteral("Der Pistolenbewerb konnte nicht gelöscht werden!"), ds, [&] {
            for (const char* table : kPistolEventTables)
                IBODatabase.execute(
                    QStringLiteral("delete from %1 where ").arg(QLatin1String(table)) + kPistolEventRows, p);
            IBODatabase.execute("delete from pistolenbewerb where " + kPistolEventRows, p);
        });
        for (Dataset* d : {&TDurchgang3, &TPistolenMannschaftTeilnehmer, &TPistolenMannschaft,
                           &TPistolen_Teilnehmer_Bewerb})
            refreshIfBrowsing(*d);
    };
    TPistolenBewerb.OnDeleteAsked = [this](Dataset& ds) {
        const QVariantMap p{{"B", ds.FieldByName("BEWERB_ID").Value()},
                            {"P", ds.FieldByName("PISTOLENBEWERB_ID").Value()}};
        QList<RowsOfDelete> rows;
        for (const char* table : kPistolEventTables)
            rows.append({QString::fromLatin1(table).toUpper(), kPistolEventRows, p});
        NoteRowsOfDelete(ds, rows);
    };
    // A deleted team takes its members' round entries of the current round
    // (the team frame's chosen one) with it and leaves no trace in the other
    // rounds: the event's next team gets the freed number and would silently
    // inherit them.
    TPistolenMannschaft.BeforeDelete = [this](Dataset& ds) {
        const QVariant runde = current(TUnterbewerb, "UNTERBEWERB_ID");
        const QVariantMap p{{"B", ds.FieldByName("BEWERB_ID").Value()},
                            {"P", ds.FieldByName("PISTOLENBEWERB_ID").Value()},
                            {"M", ds.FieldByName("MANNSCHAFT_ID").Value()},
                            {"U", runde.isNull() ? QVariant(0) : runde}};
        RunDeleteCascade(QStringLiteral("Die Mannschaft konnte nicht gelöscht werden!"), ds, [&] {
            IBODatabase.executeForUser("delete from pistolenmannschaftteilnehmer where " + kPistolTeamRows +
                                           " and unterbewerb_id = :U",
                                       p);
            IBODatabase.executeForUser("update pistolenmannschaftteilnehmer set mannschaft_id = null where " +
                                           kPistolTeamRows,
                                       {{"B", p["B"]}, {"P", p["P"]}, {"M", p["M"]}});
            IBODatabase.executeForUser(
                "delete from pistolenmannschaft where bewerb_id = :B and pistolenbewerb_id = :P "
                "and mannschaft_id = :M",
                {{"B", p["B"]}, {"P", p["P"]}, {"M", p["M"]}});
        });
        refreshIfBrowsing(TPistolenMannschaftTeilnehmer);
    };
    // Its members' rows of every round: the delete changes them all.
    TPistolenMannschaft.OnDeleteAsked = [this](Dataset& ds) {
        NoteRowsOfDelete(ds, {{"PISTOLENMANNSCHAFTTEILNEHMER",
                               kPistolTeamRows,
                               {{"B", ds.FieldByName("BEWERB_ID").Value()},
                                {"P", ds.FieldByName("PISTOLENBEWERB_ID").Value()},
                                {"M", ds.FieldByName("MANNSCHAFT_ID").Value()}}}});
    };
    // A class still named by an entry or a team stays: the event's next class
    // gets the freed number and would silently take over those rows, and
    // deleting them along would take the results with them.
    TPistolenKlassen.BeforeDelete = [this](Dataset& ds) {
        const QVariantMap p{{"B", ds.FieldByName("BEWERB_ID").Value()},
                            {"P", ds.FieldByName("PISTOLENBEWERB_ID").Value()},
                            {"K", ds.FieldByName("PISTOLENKLASSEN_ID").Value()}};
        const QString where =
            QStringLiteral(" where bewerb_id = :B and pistolenbewerb_id = :P and pistolenklassen_id = :K");
        const bool used =
            IBODatabase.selectValue("select count(*) from pistolen_teilnehmer_bewerb" + where, p).toInt() > 0 ||
            IBODatabase.selectValue("select count(*) from pistolenmannschaft" + where, p).toInt() > 0;
        if (!used) return;
        throw data::Refused(TranslateString(
            QStringLiteral("Die Klasse wird noch verwendet und kann nicht gelöscht werden!")));
    };
}

void TDM1::FestserienSerienIdExt(data::Dataset& ds) {
    if (ds.State() != data::DatasetState::Insert || !ds.FieldByName("SERIEN_ID_EXT").IsNull()) return;
    const QVariant bewerbId = current(TBewerb, "BEWERB_ID");
    // The number is unique in the competition also when several stations
    // capture at once: the reading of the largest number and the post of
    // the row are serialised on the competition. Without a running
    // transaction the post gets one of its own, ended with it.
    if (!IBODatabase.inTransaction()) {
        StartTransaction();
        serienTransactions().insert(&ds);
    }
    const QString bewerb = current(TBewerb, "BEZEICHNUNG").toString();
    LockRow(IBODatabase, QStringLiteral("BEWERB"), QStringLiteral("BEWERB_ID"), bewerbId,
            {QStringLiteral("speichert gerade eine Serie des Bewerbs „%1“").arg(bewerb),
             QStringLiteral("Die Serie wurde nicht gespeichert.")});
    int n =
        IBODatabase
            .selectValue("select max(serien_id_ext) as nummer from festserien where bewerb_id = :bewerb_id",
                         {{"bewerb_id", bewerbId}})
            .toInt();
    if (n == 0)
        n = TBewerb.Active() && !TBewerb.IsEmpty() ? TBewerb.FieldByName("START_SERIENNR").AsInteger() : 0;
    ds.FieldByName("SERIEN_ID_EXT").SetAsInteger(n + 1);
}

void TDM1::RunInTransaction(const std::function<void()>& work) {
    const bool joined = IBODatabase.inTransaction();
    // Each nesting level has a savepoint of its own: a second one of the
    // same name would release the first.
    const QString savepoint = QStringLiteral("ZELVO_SICHERUNG_%1").arg(savepointDepth_);
    if (joined)
        IBODatabase.execute("savepoint " + savepoint);
    else
        IBODatabase.startTransaction();
    auto undo = [&] {
        if (joined) {
            // Only this work goes; the caller's stays for the caller to
            // commit or roll back.
            try {
                IBODatabase.execute("rollback to savepoint " + savepoint);
                IBODatabase.execute("release savepoint " + savepoint);
            } catch (const std::exception&) {
            }
        } else {
            IBODatabase.rollback();
        }
    };
    ++savepointDepth_;
    try {
        work();
    } catch (...) {
        --savepointDepth_;
        undo();
        throw;
    }
    --savepointDepth_;
    try {
        if (joined)
            IBODatabase.execute("release savepoint " + savepoint);
        else
            IBODatabase.commit();
    } catch (...) {
        undo();
        throw;
    }
}

void TDM1::NoteRowsOfDelete(Dataset& row, const QList<RowsOfDelete>& rows) {
    notedRows_.insert(&row, {row.GetBookmark().key, NotedRows::note(IBODatabase, rows)});
}

void TDM1::CheckNotedRows(Dataset& row) {
    const auto noted = notedRows_.take(&row);
    if (noted.second.empty() || noted.first != row.GetBookmark().key) return;
    noted.second.check(IBODatabase, row.describeRow());
}

void TDM1::RunDeleteCascade(const QString& refusal, Dataset& row, const std::function<void()>& statements,
                            data::Refused::Kind kind) {
    try {
        RunInTransaction([&] {
            CheckNotedRows(row);
            statements();
        });
    } catch (const std::exception& e) {
        // The cascade's work is rolled back by now, the delete's own
        // transaction not yet: the message is shown once that is over too.
        // Another station's write is told as a delete of the row's data.
        const auto* refused = dynamic_cast<const data::Refused*>(&e);
        const QString reason = refused ? refused->text()
                               : dynamic_cast<const data::Abort*>(&e)
                                   ? QString()
                                   : FailureText(e, data::WriteKind::DeleteRows, row.describeRow(), &row,
                                                 QStringLiteral("RunDeleteCascade"));
        throw data::Refused(TranslateString(refusal) + (reason.isEmpty() ? QString() : "\n\n" + reason),
                            kind);
    }
}
