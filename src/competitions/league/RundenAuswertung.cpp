// The ranked individual list of one round into GESAMT, printed with the
// championship's ranked list form.
#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/league/RundenListen.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/Query.h"

#include <algorithm>
#include <array>

namespace league {

using championship::descending;
using championship::Wert;

namespace {

// One result of the round, held in memory between reading DURCHGANG2 and writing GESAMT. A Wert
// can be empty, so a database NULL stays apart from a zero and goes back out as NULL. Only summe60
// carries the handicap; the series and ring counts stay as they were shot, so the series need not
// add up to the total.
struct Zeile {
    int teilnehmerId = 0;
    QString zuname, vorname, verein, klasse, zehntel;
    int turnierklassenId = 0;
    Wert sortierung;
    double summe60 = 0;
    Wert schnitt;
    std::array<Wert, 6> summe;
    std::array<Wert, 10> anz; // ANZ10 .. ANZ1
    Wert anzIz;
    // Stays 0 for a row that is left out of the ranking, and is then written as NULL.
    int rang = 0;
};

Wert num(const data::Query& q, int c) {
    return q.isNull(c) ? Wert() : Wert(q.value(c).toDouble());
}
QVariant var(const Wert& w) {
    return w ? QVariant(*w) : QVariant();
}

// The order of the list query (BuildGesamtSQL), as the database sorts it.
bool vor(const Zeile& a, const Zeile& b, bool wertungsartA) {
    // The first key that differs decides; every later line runs only while c is still 0.
    int c = championship::ascending(a.sortierung, b.sortierung);
    if (!c) c = a.turnierklassenId - b.turnierklassenId;
    if (!c) c = descending(a.summe60, b.summe60);
    if (!c) c = descending(a.anzIz, b.anzIz);
    for (int i = 0; i < 6 && !c; ++i) {
        // With Wertungsart A the countback starts at the last series: i = 0 looks at summe[5], i =
        // 5 at summe[0]. Otherwise it runs from the first series to the sixth.
        const size_t s = size_t(wertungsartA ? 5 - i : i);
        c = descending(a.summe[s], b.summe[s]);
    }
    for (size_t i = 0; i < 10 && !c; ++i)
        c = descending(a.anz[i], b.anz[i]);
    if (!c) c = QString::compare(a.zuname, b.zuname);
    if (!c) c = QString::compare(a.vorname, b.vorname);
    // The participant number settles what is still equal, so two different participants never tie
    // and the sorted order does not depend on the order of reading.
    if (!c) c = a.teilnehmerId - b.teilnehmerId;
    return c < 0;
}

} // namespace

// Reads the round's results, adds the handicap, sorts and ranks in memory and then writes every
// row read into GESAMT. The scoring settings come from the row TBewerb stands on, while the
// queries use a.bewerbId, so the dataset must be positioned on that same competition beforehand.
void RundenAuswertungBerechnen(const RundenAuftrag& a) {
    data::Connection& c = DM1->IBODatabase;
    data::Dataset& bewerb = DM1->TBewerb;
    const QString wertungsart = bewerb.FieldByName("WERTUNGSART").AsString();
    const bool beste = wertungsart == QLatin1String("B");
    const int anzahlBeste = bewerb.FieldByName("ANZAHL_BESTE_SERIEN").AsInteger();
    const bool einzel = bewerb.FieldByName("ZUSCHLAG_EINZELWERTUNG").AsBoolean();
    const bool mannschaft = bewerb.FieldByName("ZUSCHLAG_MANNSCHAFTSWERTUNG").AsBoolean();
    const bool punkteWertung = bewerb.FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");
    const QVariant datumVon = bewerb.FieldByName("DATUM_VON").Value();
    const QVariant datumBis = bewerb.FieldByName("DATUM_BIS").Value();
    const QString titel = bewerb.FieldByName("BEZEICHNUNG").AsString();
    championship::Fortschritt pacer(a.progress);

    // RundenAuswertung calls this from inside a RunListWork of its own, so the two calls nest.
    RunListWork(a.bewerbId, [&] {
        // The round's results of participants that exist (joined), with the
        // participant's handicap and his class's handicap type.
        QString sql = QStringLiteral(
            "select d.teilnehmer_id, t.zuname, t.vorname, t.verein_bezeichnung, t.klasse, "
            "t.turnierklassen_id, "
            "tk.sortierung, tk.schuss, tk.zehntel, t.zuschlag, t.zuschlag_art, d.summe1, d.summe2, d.summe3, "
            "d.summe4, d.summe5, d.summe6, d.summe60, d.anz_iz, d.anz10, d.anz9, d.anz8, d.anz7, d.anz6, "
            "d.anz5, "
            "d.anz4, d.anz3, d.anz2, d.anz1 from durchgang2 d join teilnehmer_v1 t on t.bewerb_id = "
            "d.bewerb_id and "
            "t.teilnehmer_id = d.teilnehmer_id left join turnierklassen tk on tk.bewerb_id = t.bewerb_id and "
            "tk.turnierklassen_id = t.turnierklassen_id where d.bewerb_id = :B and d.unterbewerb_id = :U");
        // The :K parameter exists only for a single class, which is why its bind below hangs on
        // the same condition.
        if (a.scope == 2) sql += QStringLiteral(" and t.turnierklassen_id = :K");
        sql += QStringLiteral(" order by d.teilnehmer_id");
        data::Query q(c, sql);
        q.bind("B", a.bewerbId).bind("U", a.unterbewerbId);
        if (a.scope == 2) q.bind("K", a.klasse);
        q.exec();
        QList<Zeile> rows;
        // Columns are read by position: 11 to 16 are the series, 17 the total, 18 the inner tens,
        // 19 to 28 the counts from ANZ10 down to ANZ1. A change to the select list has to move
        // these numbers too.
        while (q.next()) {
            Zeile r;
            r.teilnehmerId = q.value(0).toInt();
            r.zuname = q.value(1).toString();
            r.vorname = q.value(2).toString();
            r.verein = q.value(3).toString();
            r.klasse = q.value(4).toString();
            r.turnierklassenId = q.value(5).toInt();
            r.sortierung = num(q, 6);
            // The class is left-joined, so a participant without one gives 0 shots here and his
            // average stays empty.
            const int schuss = q.value(7).toInt();
            const bool zehntel = data::Field::toBoolean(q.value(8), data::FieldType::String);
            r.zehntel = zehntel ? QStringLiteral("T") : QStringLiteral("F");
            const int zuschlag = q.value(9).toInt();
            const QString zuschlagArt = q.value(10).toString();
            for (int i = 0; i < 6; ++i)
                r.summe[size_t(i)] = num(q, 11 + i);
            const double summe60 = q.value(17).toDouble();
            r.anzIz = num(q, 18);
            for (int i = 0; i < 10; ++i)
                r.anz[size_t(i)] = num(q, 19 + i);
            // The local summe60 is the total as shot, r.summe60 the one with the handicap; ranking
            // and printing use the latter, the average below the former.
            r.summe60 =
                Calc_Zuschlag(summe60, zuschlag, zuschlagArt, EinzelSchuss(schuss, beste, anzahlBeste),
                              zehntel, einzel, mannschaft, QStringLiteral("E"));
            // Per shot of the unhandicapped total; without counted series there is nothing to divide by.
            if (schuss > 0) {
                // With the best series counted, 3 of them make 30 shots, so a total of 285
                // averages 9.5. Otherwise the class's shot count divides: 380 over 40 shots is
                // also 9.5.
                const int teiler = beste ? 10 * anzahlBeste : schuss;
                r.schnitt = teiler > 0 ? summe60 / teiler : 0.0;
            }
            rows.append(r);
        }
        q.close();

        QList<Zeile*> liste;
        // The list holds pointers into rows, so nothing may be appended to rows from here on. A
        // total of 0 or less gets no rank but is still written below.
        for (Zeile& r : rows)
            if (r.summe60 > 0) liste.append(&r);
        const bool wertungsartA = wertungsart == QLatin1String("A");
        std::sort(liste.begin(), liste.end(),
                  [wertungsartA](const Zeile* x, const Zeile* y) { return vor(*x, *y, wertungsartA); });
        // Needs the sorted list, in which the rows of a class stand together. The ranks land in
        // rows through the pointers, where the insert loop picks them up.
        championship::AssignRanks(liste, true, [](const Zeile& r) { return r.turnierklassenId; });
        const PunkteTabelle punkte(a.bewerbId, QStringLiteral("E"));

        EmptyTable(QStringLiteral("GESAMT"), a.bewerbId);
        pacer.start(int(rows.size()));
        data::Query ins(
            c, QStringLiteral(
                   "insert into gesamt (bewerb_id, teilnehmer_id, disziplin, rang, punkte, zuname, vorname, "
                   "verein, summe60, summe1, summe2, summe3, summe4, summe5, summe6, anz10, anz9, anz8, "
                   "anz7, anz6, anz5, anz4, anz3, anz2, anz1, anz_iz, datum_von, datum_bis, bezeichnung, "
                   "turnierklassen_id, sortierung, schnitt, zehntel) values (:B, :T, cast(:D as "
                   "varchar(250)), :RANG, :PUNKTE, :ZUNAME, :VORNAME, :VEREIN, :S60, :S1, :S2, :S3, :S4, "
                   ":S5, :S6, :A10, :A9, :A8, :A7, :A6, :A5, :A4, :A3, :A2, :A1, :IZ, :VON, :BIS, :TITEL, "
                   ":TK, :SORT, :SCHNITT, :ZEHNTEL)"));
        // The parameter names are built once for all rows. They must match the insert text and the
        // arrays' order: ring[0] is A10 like anz[0], ring[9] is A1.
        std::array<QString, 6> serie;
        std::array<QString, 10> ring;
        for (int i = 0; i < 6; ++i)
            serie[size_t(i)] = QStringLiteral("S%1").arg(i + 1);
        for (int i = 0; i < 10; ++i)
            ring[size_t(i)] = QStringLiteral("A%1").arg(10 - i);
        // Written in participant order, not by rank; the printed order comes from the list query's
        // own sorting.
        for (const Zeile& r : rows) {
            // An unranked row gets NULL for rank and points. A ranked one gets 0 points when the
            // competition does not score points.
            const bool gerankt = r.rang > 0;
            ins.bind("B", a.bewerbId)
                .bind("T", r.teilnehmerId)
                .bind("D", r.klasse)
                .bind("RANG", gerankt ? QVariant(r.rang) : QVariant())
                .bind("PUNKTE", gerankt ? QVariant(punkteWertung ? punkte(r.rang) : 0) : QVariant())
                .bind("ZUNAME", r.zuname)
                .bind("VORNAME", r.vorname)
                .bind("VEREIN", r.verein)
                .bind("S60", r.summe60)
                .bind("IZ", var(r.anzIz))
                .bind("VON", datumVon)
                .bind("BIS", datumBis)
                .bind("TITEL", titel)
                .bind("TK", championship::KlassenSchluessel(r.turnierklassenId))
                .bind("SORT", var(r.sortierung))
                .bind("SCHNITT", var(r.schnitt))
                .bind("ZEHNTEL", r.zehntel);
            // Empty values are bound too, as NULL, so no series of the preceding participant
            // remains in the reused statement.
            for (size_t i = 0; i < 6; ++i)
                ins.bind(serie[i], var(r.summe[i]));
            for (size_t i = 0; i < 10; ++i)
                ins.bind(ring[i], var(r.anz[i]));
            ins.exec();
            pacer.step();
        }
    });
    pacer.finish();
}

// Calculates and opens the list inside one RunListWork, and prints and exports only after it has
// returned. The form is created outside because it must outlive that block. The flag for
// Wertungsart A given to BuildGesamtSQL is the one the ranking used; if they differed, the printed
// order would not follow the ranks.
void RundenAuswertung(const RundenAuftrag& a) {
    data::Dataset& bewerb = DM1->TBewerb;
    championship::TfrmReportMeisterGesamt form;
    RunListWork(a.bewerbId, [&] {
        RundenAuswertungBerechnen(a);
        form.Setup(bewerb);
        form.Open(
            championship::BuildGesamtSQL(bewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("A")));
    });
    form.RLLabelGesamtliste->setText(
        RundenTitel(a.bewerbId, a.unterbewerbId, bewerb.FieldByName("BEW_ART_ID").AsInteger()));
    form.Run(ZelvoConfig->GetVorschau());
    form.ExportCsv(a.csv);
}

} // namespace league
