// The points league: every round ranked per class into RUNDENGESAMT with
// the points of its ranks, the standing over the rounds with the most
// points into RNDDATEN, printed with TfrmReportRundenGesamtPunkte.
#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/league/ReportRunden.h"
#include "competitions/league/RundenListen.h"
#include "competitions/league/RundenStand.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/Query.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace league {

using championship::descending;

namespace {

// One participant's result in one round.
struct RundenZeile {
    int unterbewerbId = 0;
    int position = 0;
    int teilnehmerId = 0;
    int klassenId = 0;
    QVariant vereinId;
    // zehntel keeps the class flag as the text the query gave, because the standing carries it on
    // unchanged; rundenWerten turns it into a bool only for the surcharge.
    QString verein, zuname, vorname, klasse, zehntel;
    bool hatVerein = false;
    Wert sortierung;
    // The total after Calc_Zuschlag, and the value that is ranked and stored as SUMME60. The
    // average below is taken from the total before the surcharge, so the two can't be converted
    // into each other.
    double summe60 = 0;
    Wert schnitt;
    std::array<Wert, 6> summe{};
    std::array<Wert, 10> anz{}; // ANZ10 .. ANZ1
    Wert anzIz;
    // Rank 0 means not ranked. Such a row is still inserted, with RANG and PUNKTE null, and the
    // standing skips it.
    int rang = 0, punkte = 0;
};

// Keeps a null column apart from a real 0: null becomes an empty Wert and reaches the work table
// as null again through punkteVar.
Wert punkteNum(const data::Query& q, int c) {
    return q.isNull(c) ? Wert() : Wert(q.value(c).toDouble());
}
QVariant punkteVar(const Wert& w) {
    return w ? QVariant(*w) : QVariant();
}

// The round ranking: class, total, inner tens, series 6 to 1, ring counts.
bool rundenVor(const RundenZeile& a, const RundenZeile& b) {
    // In both comparisons c below 0 puts a first, and a later key is looked at only while c is
    // still 0. Class leads because the ranks are assigned per class on the sorted list.
    int c = a.klassenId - b.klassenId;
    if (!c) c = descending(a.summe60, b.summe60);
    if (!c) c = descending(a.anzIz, b.anzIz);
    // Index 5 is series 6, so the last series shot decides first.
    for (int i = 5; i >= 0 && !c; --i)
        c = descending(a.summe[size_t(i)], b.summe[size_t(i)]);
    for (size_t i = 0; i < 10 && !c; ++i)
        c = descending(a.anz[i], b.anz[i]);
    // The participant id makes the order complete: two rows equal in every result still sort the
    // same way on each run, so the ranks can be repeated.
    if (!c) c = a.teilnehmerId - b.teilnehmerId;
    return c < 0;
}

// The standing's order: class, (average), points, dropped points, the counted rounds' points.
bool standVor(const StandZeile& a, const StandZeile& b, bool schnittZuerst, int pKeys) {
    // This order has a twin in orderSQL, which sorts the printed rows. A key added, removed or
    // moved here must change there too, or the list would show its ranks out of sequence.
    int c = championship::ascending(a.sortierung, b.sortierung);
    if (!c) c = a.klassenId - b.klassenId;
    if (!c && schnittZuerst) c = descending(a.schnitt, b.schnitt);
    if (!c) c = descending(double(a.punkte.value_or(0)), double(b.punkte.value_or(0)));
    // Points of the rounds that did not count. With 10, 8 and 6 points and two rounds counted,
    // punkteGesamt is 24 and punkte 18, so 6 is compared; an empty value counts as 0.
    if (!c)
        c = descending(double(a.punkteGesamt.value_or(0) - a.punkte.value_or(0)),
                       double(b.punkteGesamt.value_or(0) - b.punkte.value_or(0)));
    // p holds the counted rounds' points from the highest down, so this compares best round with
    // best round, then second with second. pKeys limits how many take part and has to equal the
    // number of p columns in orderSQL.
    for (int i = 0; i < pKeys && !c; ++i) {
        const auto p = [i](const StandZeile& z) { return championship::wert(z.p[size_t(i)]); };
        c = descending(p(a), p(b));
    }
    if (!c) c = a.teilnehmerId - b.teilnehmerId;
    return c < 0;
}

// Decides for the query whether the average goes before the points. RundenGesamtPunkteBerechnen
// takes the same decision from RundenStand, and the two must agree for the printed order to follow
// the ranks.
bool schnittZuerst() {
    data::Dataset& b = DM1->TBewerb;
    return b.FieldByName("SCHNITT_BEI_RUNDEN").AsBoolean() &&
           b.FieldByName("SCHNITT_RUNDEN").AsString() == QLatin1String("G");
}

QString orderSQL(bool schnitt) {
    QStringList keys{QStringLiteral("r.sortierung"), QStringLiteral("r.turnierklassen_id desc")};
    if (schnitt) keys << QStringLiteral("r.schnitt desc");
    keys << QStringLiteral("r.punkte desc") << QStringLiteral("(r.punktegesamt - r.punkte) desc");
    // Twelve p columns when the average is a key and fourteen when it is not, the same numbers the
    // ranking passes to standVor as pKeys.
    for (int i = 1; i <= (schnitt ? 12 : 14); ++i)
        keys << QStringLiteral("r.p%1 desc").arg(i);
    keys << QStringLiteral("r.teilnehmer_id");
    return QStringLiteral("order by ") + keys.join(QStringLiteral(", "));
}

// Reads the results of the rounds (unterbewerbId 0: every round of the
// standing), ranks each round per class with its points and appends the
// rows to RUNDENGESAMT. The ranked rows come back.
QList<RundenZeile> rundenWerten(const RundenAuftrag& a, const RundenStand& stand, int unterbewerbId,
                                championship::Fortschritt& pacer) {
    data::Connection& con = DM1->IBODatabase;
    data::Dataset& bewerb = DM1->TBewerb;
    const bool beste = bewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("B");
    const int anzahlBeste = bewerb.FieldByName("ANZAHL_BESTE_SERIEN").AsInteger();
    const bool einzel = bewerb.FieldByName("ZUSCHLAG_EINZELWERTUNG").AsBoolean();
    const bool mannschaft = bewerb.FieldByName("ZUSCHLAG_MANNSCHAFTSWERTUNG").AsBoolean();
    const QVariant datumVon = bewerb.FieldByName("DATUM_VON").Value();
    const QVariant datumBis = bewerb.FieldByName("DATUM_BIS").Value();
    const QString titel = bewerb.FieldByName("BEZEICHNUNG").AsString();

    // The columns are read by position below, so a new one belongs at the end. Column 31 is the
    // club id from the left join on vereine: it is null when the participant's club has no row
    // there, even if column 5 holds an id.
    QString sql = QStringLiteral(
        "select d.unterbewerb_id, d.teilnehmer_id, t.zuname, t.vorname, t.verein_bezeichnung, t.verein_id, "
        "t.klasse, "
        "t.turnierklassen_id, tk.sortierung, tk.schuss, tk.zehntel, t.zuschlag, t.zuschlag_art, d.summe1, "
        "d.summe2, "
        "d.summe3, d.summe4, d.summe5, d.summe6, d.summe60, d.anz_iz, d.anz10, d.anz9, d.anz8, d.anz7, "
        "d.anz6, "
        "d.anz5, d.anz4, d.anz3, d.anz2, d.anz1, v.verein_id from durchgang2 d join teilnehmer_v1 t on "
        "t.bewerb_id = "
        "d.bewerb_id and t.teilnehmer_id = d.teilnehmer_id left join turnierklassen tk on tk.bewerb_id = "
        "t.bewerb_id "
        "and tk.turnierklassen_id = t.turnierklassen_id left join vereine v on v.verein_id = t.verein_id "
        "where d.bewerb_id = :B");
    // The two optional conditions are repeated at the binds further down, so that a parameter is
    // bound only when the statement contains it.
    if (unterbewerbId > 0) sql += QStringLiteral(" and d.unterbewerb_id = :U");
    if (a.scope == 2) sql += QStringLiteral(" and t.turnierklassen_id = :K");
    data::Query q(con, sql);
    q.bind("B", a.bewerbId);
    if (unterbewerbId > 0) q.bind("U", unterbewerbId);
    if (a.scope == 2) q.bind("K", a.klasse);
    q.exec();
    QList<RundenZeile> zeilen;
    while (q.next()) {
        // The position is the round's index in the standing and later selects its column, so a
        // round without one can't be stored.
        const auto pos = stand.position.constFind(q.value(0).toInt());
        if (pos == stand.position.constEnd()) continue; // beyond the 60th round
        RundenZeile r;
        r.unterbewerbId = q.value(0).toInt();
        r.position = *pos;
        r.teilnehmerId = q.value(1).toInt();
        r.zuname = q.value(2).toString();
        r.vorname = q.value(3).toString();
        r.verein = q.value(4).toString();
        r.vereinId = q.isNull(5) ? QVariant() : q.value(5);
        r.klasse = q.value(6).toString();
        r.klassenId = q.value(7).toInt();
        r.sortierung = punkteNum(q, 8);
        const int schuss = q.value(9).toInt();
        r.zehntel = q.value(10).toString();
        // The flag comes as text, hence the conversion with the String field type; a null reads as
        // an empty text.
        const bool zehntel = data::Field::toBoolean(r.zehntel, data::FieldType::String);
        for (int i = 0; i < 6; ++i)
            r.summe[size_t(i)] = punkteNum(q, 13 + i);
        const double summe60 = q.value(19).toDouble();
        r.anzIz = punkteNum(q, 20);
        for (int i = 0; i < 10; ++i)
            r.anz[size_t(i)] = punkteNum(q, 21 + i);
        r.hatVerein = !q.isNull(31);
        // The surcharge depends on the number of shots the total stands for, which is why
        // EinzelSchuss is asked and not the class alone: under best-series scoring with 3 counted
        // series that is 30 shots, even in a class of 60.
        r.summe60 = Calc_Zuschlag(summe60, q.value(11).toInt(), q.value(12).toString(),
                                  EinzelSchuss(schuss, beste, anzahlBeste), zehntel, einzel, mannschaft,
                                  QStringLiteral("E"));
        // The average per shot uses the total without surcharge. A class of 60 shots with 570
        // rings gives 9.5; with 4 best series and 380 rings the divisor is 40, again 9.5. Without
        // shots in the class it stays empty, and with no counted series it is 0.
        if (schuss > 0) {
            const int teiler = beste ? 10 * anzahlBeste : schuss;
            r.schnitt = teiler > 0 ? summe60 / teiler : 0.0;
        }
        zeilen.append(r);
    }
    q.close();

    // Each round ranked per class; the points read once.
    const PunkteTabelle punkte(a.bewerbId, QStringLiteral("E"));
    // The lists hold pointers into zeilen, so nothing may be appended to or removed from zeilen
    // from here on. Rank and points written through them land in the rows that are inserted and
    // returned.
    QHash<int, QList<RundenZeile*>> proRunde;
    // A total of 0 earns no rank and no points, and does not push anyone else down.
    for (RundenZeile& r : zeilen)
        if (r.summe60 > 0) proRunde[r.unterbewerbId].append(&r);
    for (auto it = proRunde.begin(); it != proRunde.end(); ++it) {
        std::sort(it->begin(), it->end(),
                  [](const RundenZeile* x, const RundenZeile* y) { return rundenVor(*x, *y); });
        // The ranks start again at each change of class, which works only because rundenVor has
        // put each class together.
        championship::AssignRanks(*it, true, [](const RundenZeile& r) { return r.klassenId; });
        for (RundenZeile* r : *it)
            r->punkte = punkte(r->rang);
    }

    // This only adds rows. Clearing the table is left to the caller, since BerechneRunden adds a
    // single round to what is already there.
    data::Query ins(
        con, QStringLiteral(
                 "insert into rundengesamt (bewerb_id, unterbewerb_id, teilnehmer_id, verein, verein_id, "
                 "zuname, vorname, turnierklassen_id, wertklassen_id, sortierung, disziplin, datum_von, "
                 "datum_bis, bezeichnung, summe60, schnitt, summe1, summe2, summe3, summe4, summe5, summe6, "
                 "anz_iz, anz10, anz9, anz8, anz7, anz6, anz5, anz4, anz3, anz2, anz1, rang, punkte) values "
                 "(:B, :U, :T, :VEREIN, :VID, :ZUNAME, :VORNAME, :TK, :WK, :SORT, cast(:D as varchar(250)), "
                 ":VON, :BIS, :TITEL, :S60, :SCHNITT, :S1, :S2, :S3, :S4, :S5, :S6, :IZ, :A10, :A9, :A8, "
                 ":A7, :A6, :A5, :A4, :A3, :A2, :A1, :RANG, :PUNKTE)"));
    // The parameter names are built once and reused for each row. Index 0 is S1 for the series but
    // A10 for the ring counts, matching the order in which summe and anz were filled.
    std::array<QString, 6> serie;
    std::array<QString, 10> ring;
    for (int i = 0; i < 6; ++i)
        serie[size_t(i)] = QStringLiteral("S%1").arg(i + 1);
    for (int i = 0; i < 10; ++i)
        ring[size_t(i)] = QStringLiteral("A%1").arg(10 - i);
    pacer.start(int(zeilen.size()));
    for (const RundenZeile& r : zeilen) {
        const bool gerankt = r.rang > 0;
        // TK takes the key made by KlassenSchluessel and WK the plain class id. Both come from the
        // same klassenId, so a query on this table has to pick the one that fits.
        ins.bind("B", a.bewerbId)
            .bind("U", r.unterbewerbId)
            .bind("T", r.teilnehmerId)
            .bind("VEREIN", r.verein)
            .bind("VID", r.vereinId)
            .bind("ZUNAME", r.zuname)
            .bind("VORNAME", r.vorname)
            .bind("TK", championship::KlassenSchluessel(r.klassenId))
            .bind("WK", r.klassenId)
            .bind("SORT", punkteVar(r.sortierung))
            .bind("D", r.klasse)
            .bind("VON", datumVon)
            .bind("BIS", datumBis)
            .bind("TITEL", titel)
            .bind("S60", r.summe60)
            .bind("SCHNITT", punkteVar(r.schnitt))
            .bind("IZ", punkteVar(r.anzIz))
            .bind("RANG", gerankt ? QVariant(r.rang) : QVariant())
            .bind("PUNKTE", gerankt ? QVariant(r.punkte) : QVariant());
        for (size_t i = 0; i < 6; ++i)
            ins.bind(serie[i], punkteVar(r.summe[i]));
        for (size_t i = 0; i < 10; ++i)
            ins.bind(ring[i], punkteVar(r.anz[i]));
        ins.exec();
        pacer.step();
    }
    // The rows go back in the order of the query, not by rank; a caller that needs an order has to
    // sort them.
    return zeilen;
}

} // namespace

void BerechneRunden(const RundenAuftrag& a, int unterbewerbId) {
    // The round positions are loaded before the unit of work starts and stay fixed while it runs.
    const RundenStand stand(a.bewerbId);
    championship::Fortschritt pacer(a.progress);
    // An unterbewerbId of 0 or less sets no round filter, so it would add the rows of every round
    // in the standing.
    RunListWork(a.bewerbId, [&] { rundenWerten(a, stand, unterbewerbId, pacer); });
    pacer.finish();
}

void RundenGesamtPunkteBerechnen(const RundenAuftrag& a) {
    const RundenStand stand(a.bewerbId);
    championship::Fortschritt pacer(a.progress);
    RunListWork(a.bewerbId, [&] {
        // Cleared inside the unit of work, so a failure further on also brings the previous rows
        // back.
        EmptyTable(QStringLiteral("RUNDENGESAMT"), a.bewerbId);
        // This list owns the rows that gerankt points to, so it must stay alive and unchanged
        // until the standing is built.
        QList<RundenZeile> runden = rundenWerten(a, stand, 0, pacer);

        // Each participant's ranked rounds, most points first; of equal
        // points the higher total, then the earlier round.
        QList<RundenZeile*> gerankt;
        for (RundenZeile& r : runden)
            if (r.rang > 0) gerankt.append(&r);
        // The loop below relies on both parts of this order: rows of one participant must be
        // adjacent to form one standing row, and the best rounds must come first because the first
        // stand.c of them are the counted ones.
        std::sort(gerankt.begin(), gerankt.end(), [](const RundenZeile* x, const RundenZeile* y) {
            if (x->teilnehmerId != y->teilnehmerId) return x->teilnehmerId < y->teilnehmerId;
            if (x->punkte != y->punkte) return x->punkte > y->punkte;
            if (x->summe60 != y->summe60) return x->summe60 > y->summe60;
            return x->position < y->position;
        });
        QList<StandZeile> zeilen;
        int i = 0;
        for (const RundenZeile* r : gerankt) {
            // A change of participant opens a new standing row. Name, class and club are taken
            // from the first row, the participant's best round.
            if (zeilen.isEmpty() || zeilen.last().teilnehmerId != r->teilnehmerId) {
                StandZeile z;
                z.teilnehmerId = r->teilnehmerId;
                z.klassenId = r->klassenId;
                z.turnierklassenKey = championship::KlassenSchluessel(r->klassenId);
                z.wertklassenKey = r->klassenId;
                z.sortierung = r->sortierung;
                z.vereinId = r->vereinId;
                z.hatVerein = r->hatVerein;
                z.zuname = r->zuname;
                z.vorname = r->vorname;
                z.klasse = r->klasse;
                z.zehntel = r->zehntel;
                // Both point sums need a value before the additions below dereference them; 0 also
                // marks a ranked participant who earned no points.
                z.punkte = 0;
                z.punkteGesamt = 0;
                zeilen.append(z);
                i = 0;
            }
            StandZeile& z = zeilen.last();
            // A round without points fills no column and adds nothing, though it still moves i on.
            // That costs nobody a counted place, because the sort puts such rounds behind those
            // with points.
            if (r->punkte > 0) {
                // r and rp are indexed by round, g and p by rank among the participant's own
                // rounds. With two counted rounds and 6, 10 and 8 points in the first three
                // rounds, rp holds 6, 10, 8 and p holds 10, 8.
                z.r[size_t(r->position)] = r->summe60;
                z.rp[size_t(r->position)] = r->punkte;
                *z.punkteGesamt += r->punkte;
                // Beyond stand.c the round is dropped: it stays visible in r and rp and in
                // punkteGesamt, but is left out of gesamt, punkte and the inner tens.
                if (i < stand.c) {
                    z.g[size_t(i)] = r->summe60;
                    z.p[size_t(i)] = r->punkte;
                    z.gesamt += r->summe60;
                    *z.punkte += r->punkte;
                    z.anzIz += int(r->anzIz.value_or(0));
                }
            }
            ++i;
        }
        // Runs after the loop because the average needs the complete g array and point sum.
        // Dereferencing punkte is allowed here since each row got a value when it was opened.
        if (stand.schnittBeiRunden)
            for (StandZeile& z : zeilen)
                z.schnitt = stand.Schnitt(z.g, double(*z.punkte));

        // Every participant with a ranked round is written, but only those with a counted total
        // and a club row are ranked; the others reach RndDatenSchreiben without a rank. Both lists
        // point into zeilen, which may no longer grow.
        QList<StandZeile*> liste, alle;
        for (StandZeile& z : zeilen) {
            alle.append(&z);
            if (z.gesamt > 0 && z.hatVerein) liste.append(&z);
        }
        const bool schnitt = stand.schnittBeiRunden && stand.schnittGeschossen;
        std::sort(liste.begin(), liste.end(), [schnitt](const StandZeile* x, const StandZeile* y) {
            return standVor(*x, *y, schnitt, schnitt ? 12 : 14);
        });
        championship::AssignRanks(liste, true, [](const StandZeile& z) { return z.klassenId; });
        // RNDDATEN is emptied just before it is filled, in the same unit of work, so a failure
        // leaves the former standing in place.
        EmptyTable(QStringLiteral("RNDDATEN"), a.bewerbId);
        RndDatenSchreiben(stand, alle, true);
    });
    pacer.finish();
}

QString RundenGesamtPunkteSQL() {
    return TfrmReportRundenGesamt::PunkteSelectSQL() + orderSQL(schnittZuerst());
}

void RundenGesamtPunkte(const RundenAuftrag& a) {
    TfrmReportRundenGesamtPunkte form;
    // The calculation opens its own RunListWork inside this one. The form's query is opened in
    // here as well, so it reads the rows just written.
    RunListWork(a.bewerbId, [&] {
        RundenGesamtPunkteBerechnen(a);
        form.Setup(DM1->TBewerb);
        const int n = int(RundenIds(a.bewerbId).size());
        // RundenIds stops at 60, which also bounds the row height and the number of round columns
        // to print.
        form.anzahl_runden = n;
        form.RLBandDETAIL->setHeight(PunkteZeilenHoehe(n));
        form.Open(RundenGesamtPunkteSQL());
    });
    // Preview or print starts only after the unit of work has ended, so a failed calculation never
    // reaches the form's output.
    form.Run(ZelvoConfig->GetVorschau());
    form.ExportCsv(a.csv);
}

} // namespace league
