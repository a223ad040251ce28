// The league's best-Teiler list (the championship's list on the league's
// candidates) and the old-rules final list.
#include "competitions/championship/BesterTeiler.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/league/ReportRunden.h"
#include "competitions/league/RundenListen.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/Query.h"

#include <QProgressBar>

#include <algorithm>

namespace league {

using championship::descending;
using championship::Wert;

// Builds the source query for one round or for all. A missing second Teiler is sorted as :KEIN, so
// of two results with Teiler 12 the one with a second Teiler of 30 comes before the one without.
// Results whose Teiler reaches :KEIN are left out, as are classes without Teilerwertung.
QString SchleckerQuelleSQL(bool alleRunden) {
    // Each participant's results with a Teiler, best Teiler first; of equal
    // ones the smaller second Teiler, then the earlier round: the first row
    // of a participant is his.
    return QStringLiteral(
               "select t.bewerb_id, t.teilnehmer_id, "
               "cast(coalesce(t.zuname, '') || ' ' || coalesce(t.vorname, '') as varchar(50)) as name, "
               "cast(t.verein_bezeichnung as varchar(50)) as verein, d.schlecker, s.kurzbez, d.schlecker2 "
               "from teilnehmer_v1 t join durchgang2 d on d.bewerb_id = t.bewerb_id and d.teilnehmer_id = "
               "t.teilnehmer_id join turnierklassen tk on tk.bewerb_id = t.bewerb_id and "
               "tk.turnierklassen_id = t.turnierklassen_id left join scheibentyp s on s.scheibentyp_id = "
               "tk.scheiben_type_id where t.bewerb_id = :B and d.schlecker is not null and d.schlecker < "
               ":KEIN and tk.teilerwertung = 'T'%1 order by t.teilnehmer_id, d.schlecker, "
               "coalesce(d.schlecker2, :KEIN), d.unterbewerb_id")
        .arg(alleRunden ? QString() : QStringLiteral(" and d.unterbewerb_id = :U"));
}

// A round number of 0 or less means all rounds. The parameter U is supplied only when the query
// text contains :U, so both must follow the same flag. The remaining parameters of the text, :B
// and :KEIN, are not in the map.
void SchleckerwertungBerechnen(const RundenAuftrag& a) {
    const bool alle = a.unterbewerbId <= 0;
    QVariantMap p;
    if (!alle) p.insert(QStringLiteral("U"), a.unterbewerbId);
    championship::SchleckerwertungBerechnen(SchleckerQuelleSQL(alle), p, a.progress, a.status);
}

// The list is calculated before the form opens its query, and the CSV is taken from that same
// query after printing, so it has to stay open until then.
void Schleckerwertung(const RundenAuftrag& a) {
    championship::TfrmReportBesterTeiler form;
    RunListWork(a.bewerbId, [&] {
        SchleckerwertungBerechnen(a);
        form.Setup(DM1->TBewerb);
        form.RLLabelRUNDE->setText(a.runde);
        form.Open();
    });
    form.RLReport.run(ZelvoConfig->GetVorschau());
    championship::ExportListCsv(*form.QEhrenaus, a.csv);
    // The progress bar is optional in the order.
    if (a.progress) a.progress->hide();
}

namespace {

// The sort keys of one finalist and the rank they lead to. An empty stechen means that no
// shoot-off was entered, which is not the same as a shoot-off of 0.
struct FinalZeile {
    int teilnehmerId = 0;
    int klassenId = 0;
    Wert sortierung;
    double total = 0;
    Wert stechen;
    int rang = 0;
};

} // namespace

// Brings the FINALE rows up to date in three steps: read everything, then write the new totals and
// delete those no longer marked, then rank what remains. The total is formed anew from the final
// and the standing rather than added to the stored one, so a repeated run gives the same result.
void FinaleBerechnen(const RundenAuftrag& a) {
    data::Connection& c = DM1->IBODatabase;
    RunListWork(a.bewerbId, [&] {
        // Each final row with its participant's mark, class and club, and the
        // competition's standing last computed.
        data::Query q(
            c, QStringLiteral(
                   "select f.teilnehmer_id, f.final_summe, f.summe60, f.summe_stechen, t.finale, "
                   "t.turnierklassen_id, t.zuname, t.vorname, t.verein_bezeichnung, t.klasse, tk.sortierung, "
                   "r.gesamt, r.teilnehmer_id from finale f left join teilnehmer_v1 t on t.bewerb_id = "
                   "f.bewerb_id and t.teilnehmer_id = f.teilnehmer_id left join turnierklassen tk on "
                   "tk.bewerb_id = t.bewerb_id and tk.turnierklassen_id = t.turnierklassen_id left join "
                   "rnddaten r on r.bewerb_id = f.bewerb_id and r.teilnehmer_id = f.teilnehmer_id "
                   "where f.bewerb_id = :B"));
        q.bind("B", a.bewerbId).exec();
        QList<FinalZeile> zeilen;
        // Participants whose FINALE row is to go.
        QList<int> weg;
        data::Query upd(
            c, QStringLiteral("update finale set summe60 = :S60, sortierung = :SORT, verein = :VEREIN, "
                              "total = :TOTAL, zuname = :ZUNAME, vorname = :VORNAME, bezeichnung = "
                              "cast(:D as varchar(250)) where bewerb_id = :B and teilnehmer_id = :T"));
        // The new values are collected first and written after the reading query is closed,
        // because that query reads the very table they change.
        QList<QVariantMap> updates;
        while (q.next()) {
            const int t = q.value(0).toInt();
            // The participant is left-joined, so a final row whose participant no longer exists
            // has no mark either and is deleted along with the unmarked ones.
            if (q.value(4).toString() != QLatin1String("T")) {
                weg.append(t);
                continue;
            }
            // Without a standing row of this competition the total the
            // overall list stored stays.
            const double summe60 = !q.isNull(12) ? q.value(11).toDouble() : q.value(2).toDouble();
            // The choice above tests the joined row's key, not its total: a standing row with an
            // empty total counts as 0 and does not fall back to the stored value.
            FinalZeile z;
            z.teilnehmerId = t;
            z.klassenId = q.value(5).toInt();
            z.sortierung = q.isNull(10) ? Wert() : Wert(q.value(10).toDouble());
            // A standing of 1140 and a final of 98.5 give 1238.5.
            z.total = q.value(1).toDouble() + summe60;
            z.stechen = q.isNull(3) ? Wert() : Wert(q.value(3).toDouble());
            zeilen.append(z);
            // The keys are the parameter names of the update above. SORT, the names and the class
            // pass through as read, so a NULL stays NULL.
            updates.append({{"S60", summe60},
                            {"SORT", q.value(10)},
                            {"VEREIN", q.value(8).toString()},
                            {"TOTAL", z.total},
                            {"ZUNAME", q.value(6)},
                            {"VORNAME", q.value(7)},
                            {"D", q.value(9)},
                            {"B", a.bewerbId},
                            {"T", t}});
        }
        q.close();
        for (const QVariantMap& u : updates)
            upd.bind(u).exec();
        data::Query del(c, QStringLiteral("delete from finale where bewerb_id = :B and teilnehmer_id = :T"));
        for (int t : weg)
            del.bind("B", a.bewerbId).bind("T", t).exec();

        // Ranks per class in the list's order.
        QList<FinalZeile*> liste;
        // Pointers into zeilen, which is complete by now and must not grow while they are in use.
        // Unlike the round's list, a total of 0 is ranked as well.
        for (FinalZeile& z : zeilen)
            liste.append(&z);
        // Classes come in their sort order, and within a class the higher total leads. The
        // shoot-off counts only between equal totals: of two finalists with 1238.5, a shoot-off of
        // 10.4 goes ahead of 9.8. The participant number at the end only keeps the order fixed.
        std::sort(liste.begin(), liste.end(), [](const FinalZeile* x, const FinalZeile* y) {
            int r = championship::ascending(x->sortierung, y->sortierung);
            if (!r) r = x->klassenId - y->klassenId;
            if (!r) r = descending(x->total, y->total);
            if (!r) r = descending(x->stechen, y->stechen);
            if (!r) r = x->teilnehmerId - y->teilnehmerId;
            return r < 0;
        });
        championship::AssignRanks(liste, true, [](const FinalZeile& z) { return z.klassenId; });
        data::Query rang(
            c, QStringLiteral("update finale set rang = :R where bewerb_id = :B and teilnehmer_id = :T"));
        // A second pass over the table, since a rank is known only once all totals have been
        // sorted.
        for (const FinalZeile* z : liste)
            rang.bind("R", z->rang).bind("B", a.bewerbId).bind("T", z->teilnehmerId).exec();
    });
}

// Calculates and opens the report in one block, then prints and exports.
void Finale(const RundenAuftrag& a) {
    TfrmReportRundenFinale form;
    RunListWork(a.bewerbId, [&] {
        FinaleBerechnen(a);
        form.Setup(DM1->TBewerb);
        form.Open(TfrmReportRundenFinale::FinaleSQL());
    });
    form.Run(ZelvoConfig->GetVorschau());
    form.ExportCsv(a.csv);
    // The rows were changed by direct SQL, so a dataset already open on the table would go on
    // showing the old ones.
    if (DM1->TFinale.Active()) DM1->TFinale.Refresh();
}

} // namespace league
