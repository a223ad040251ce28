/*
 * Computes the individual ranking of a competition, stores it in the work table GESAMT and derives
 * the finalists from it. GesamtBerechnen reads the results, applies the handicap, sorts and ranks
 * in memory and writes the rows; when grouped by class it then passes the ranked ones to
 * FinalZeilen. The SQL builders deliver the queries that read GESAMT back for the lists, so their
 * order and the comparators grouped and byTotal have to be changed together, or the stored ranks
 * no longer run in sequence with the rows. Scoring type, dates and title come from TBewerb's
 * current row, which must therefore be the competition named by bewerbId.
 */
#include "competitions/championship/MeisterGesamt.h"

#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/championship/WorkTable.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/NumberFormat.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProgressBar>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace championship {

namespace {

using Num = std::optional<double>;

// The select list both list queries share.
const char* const kListColumns =
    "select bewerb_id, teilnehmer_id, cast(disziplin as varchar(250)) as disziplin, rang, zuname, vorname, "
    "verein, "
    "summe60, summe1, summe2, summe3, summe4, summe5, summe6, anz10, anz9, anz8, anz7, anz6, anz5, anz4, "
    "anz3, "
    "anz2, anz1, datum_von, datum_bis, bezeichnung, turnierklassen_id, schnitt, anz_iz, punkte, "
    "zuname || ' ' || vorname as name, anz_iz_beste, zehntel, sortierung from gesamt where bewerb_id = "
    ":BEWERB_ID and summe60 > 0 ";

// One result on its way from the query to GESAMT and the final. summe60 is the total as stored in
// DURCHGANG, gesamt the one after the handicap; ranking and lists use gesamt. The optional numbers
// keep a database NULL apart from 0, and rang stays 0 for a result that is not ranked.
struct Quelle {
    int teilnehmerId = 0;
    QString zuname, vorname, verein, klasse, zehntel, finaleFlag;
    int turnierklassenId = 0;
    Num sortierung;
    int schuss = 0;
    Num summe[6];
    Num summe60;
    Num anzIz;
    Num anz[10]; // ANZ10 .. ANZ1
    double gesamt = 0;
    Num schnitt;
    int rang = 0;
};

Num num(const data::Query& q, int column) {
    if (q.isNull(column)) return std::nullopt;
    return q.value(column).toDouble();
}

// The way back from num: a missing number becomes an empty variant, so that GESAMT does not show a
// 0 nobody scored.
QVariant toVariant(const Num& n) {
    return n ? QVariant(*n) : QVariant();
}

// Last sporting-neutral tie-break of both orders; like the other comparisons it returns a negative
// value when a comes first and 0 when the names are equal.
int byNames(const Quelle& a, const Quelle& b) {
    if (int c = ascending(a.zuname, b.zuname)) return c;
    return ascending(a.vorname, b.vorname);
}

// The orders of the two list queries, as the database sorts them.
bool grouped(const Quelle& a, const Quelle& b, bool wertungsartA) {
    // Each further key is consulted only while c is still 0. This sequence mirrors the order by of
    // BuildGesamtSQL, key for key.
    int c = ascending(a.sortierung, b.sortierung);
    // Compares the class key that is also written to GESAMT as TURNIERKLASSEN_ID, not the raw id,
    // so that this order agrees with the query's "turnierklassen_id desc".
    if (!c)
        c = descending(double(KlassenSchluessel(a.turnierklassenId)),
                       double(KlassenSchluessel(b.turnierklassenId)));
    if (!c) c = descending(a.gesamt, b.gesamt);
    if (!c) c = descending(a.anzIz, b.anzIz);
    for (int i = 0; i < 6 && !c; ++i) {
        // Type "A" compares the last series first: i = 0 looks at summe[5], which is SUMME6. The
        // other types start with SUMME1.
        const int s = wertungsartA ? 5 - i : i;
        c = descending(a.summe[s], b.summe[s]);
    }
    for (int i = 0; i < 10 && !c; ++i)
        c = descending(a.anz[i], b.anz[i]);
    if (!c) c = byNames(a, b);
    // The participant id settles full ties, so equal results of namesakes come out in the same
    // order here and in the query.
    if (!c) c = a.teilnehmerId - b.teilnehmerId;
    return c < 0;
}

// The order without classes. Unlike grouped it compares the series from the last to the first for
// every scoring type, as GesamtOhneKlassenSQL does by passing true to seriesOrder.
bool byTotal(const Quelle& a, const Quelle& b) {
    int c = descending(a.gesamt, b.gesamt);
    if (!c) c = descending(a.anzIz, b.anzIz);
    for (int s = 5; s >= 0 && !c; --s)
        c = descending(a.summe[s], b.summe[s]);
    for (int i = 0; i < 10 && !c; ++i)
        c = descending(a.anz[i], b.anz[i]);
    if (!c) c = byNames(a, b);
    if (!c) c = a.teilnehmerId - b.teilnehmerId;
    return c < 0;
}

// With lastFirst the result is "summe6 desc, summe5 desc, ... summe1 desc", otherwise it runs from
// summe1 to summe6.
QString seriesOrder(bool lastFirst) {
    QStringList keys;
    for (int i = 0; i < 6; ++i)
        keys.append(QStringLiteral("summe%1 desc").arg(lastFirst ? 6 - i : i + 1));
    return keys.join(QStringLiteral(", "));
}

// Reads a flag kept as text by the data layer's own rule for string fields. The text itself stays
// in Quelle because it is stored again unchanged.
bool flag(const QString& text) {
    return data::Field::toBoolean(text, data::FieldType::String);
}

} // namespace

// The shared select list ends inside its where clause, so only the order is appended. It skips
// totals of 0, which GesamtBerechnen stores without a rank. The caller has to bind BEWERB_ID.
QString BuildGesamtSQL(bool wertungsartA) {
    return QLatin1String(kListColumns) +
           QStringLiteral("order by sortierung, turnierklassen_id desc, summe60 desc, "
                          "anz_iz desc, %1, %2, zuname, vorname, teilnehmer_id")
               .arg(seriesOrder(wertungsartA), RingOrderSQL());
}

QString GesamtOhneKlassenSQL() {
    return QLatin1String(kListColumns) +
           QStringLiteral("order by summe60 desc, anz_iz desc, %1, anz_iz_beste desc, %2, zuname, vorname, "
                          "teilnehmer_id")
               .arg(seriesOrder(true), RingOrderSQL());
}

// Only sets the text, for the scoring type of TBewerb's current row; a query set up this way has
// to be set again when that row or its type changes.
void BuildGesamtSQL(data::Dataset& query) {
    query.setSQL(BuildGesamtSQL(DM1->TBewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("A")));
}

// Brings the participants' final flags and the final table in line with a fresh ranking. A
// negative klasse means all classes were evaluated; otherwise rows of participants in other
// classes must survive, since the candidates say nothing about them. Rows of participants no
// longer listed are removed first, then each candidate gets his flag and his final row is
// inserted, updated, dropped or left alone.
void FinalZeilen(int bewerbId, int klasse, const QList<FinalKandidat>& kandidaten, QProgressBar* progress) {
    data::Connection& c = DM1->IBODatabase;
    const bool finale2013 = IsFinale2013();
    Fortschritt pacer(progress);
    // The classes, read once.
    struct Klasse {
        bool finale = false;
        std::optional<int> anzahl;
    };
    QHash<int, Klasse> klassen;
    {
        data::Query q(c,
                      QStringLiteral("select turnierklassen_id, finale, anzahl_im_finale from turnierklassen "
                                     "where bewerb_id = :B"));
        q.bind("B", bewerbId).exec();
        while (q.next()) {
            Klasse k;
            k.finale = q.value(1).toString() == QLatin1String("T");
            // anzahl stays empty when the column is NULL; under the older rules nobody of that
            // class then qualifies.
            if (!q.isNull(2)) k.anzahl = q.value(2).toInt();
            klassen.insert(q.value(0).toInt(), k);
        }
    }
    QSet<int> gelistet;
    for (const FinalKandidat& r : kandidaten)
        gelistet.insert(r.teilnehmerId);
    // Final rows of participants who are no longer listed go (in a class
    // list only those of the evaluated class).
    const char* const finalTable = finale2013 ? "finale2013" : "finale";
    QSet<int> hatZeile;
    // The stored values the update below writes, of the rules' final table:
    // a row that has them already is left alone.
    QHash<int, QVariantList> gespeichert;
    // Both tables are cleared of unlisted participants, but only the one of the rules in use is
    // remembered in hatZeile and gespeichert and written below.
    for (const char* table : {"finale2013", "finale"}) {
        const bool eigene = qstrcmp(table, finalTable) == 0;
        QList<int> stale;
        QString werte;
        if (eigene)
            werte = finale2013
                        ? QStringLiteral(", f.turnierklassen_id, f.rang, f.finale, "
                                         "cast(substring(f.bezeichnung from 1 for 251) as varchar(251)), "
                                         "f.zuname, f.vorname, f.verein")
                        : QStringLiteral(", f.turnierklassen_id, f.rang, f.summe60, f.finale");
        data::Query q(c, QStringLiteral("select f.teilnehmer_id, t.turnierklassen_id%2 from %1 f left join "
                                        "teilnehmer t on t.bewerb_id = f.bewerb_id and t.teilnehmer_id = "
                                        "f.teilnehmer_id where f.bewerb_id = :B")
                             .arg(QLatin1String(table), werte));
        q.bind("B", bewerbId).exec();
        while (q.next()) {
            const int t = q.value(0).toInt();
            // The class comes from the participant row, not from the final row. If the participant
            // is gone, the left join gives NULL: such a row goes in a run over all classes and
            // stays in a run for a single class.
            const bool inScope = klasse < 0 || (!q.isNull(1) && q.value(1).toInt() == klasse);
            if (inScope && !gelistet.contains(t)) {
                stale.append(t);
            } else if (eigene) {
                hatZeile.insert(t);
                QVariantList v;
                // Columns 0 and 1 are participant and class for the scope test; the values to
                // compare start at 2.
                for (int i = 2; i < q.columnCount(); ++i)
                    v.append(q.value(i));
                gespeichert.insert(t, v);
            }
        }
        // The ids are collected first and the cursor is closed before rows are deleted from the
        // table it was reading.
        q.close();
        data::Query del(c, QStringLiteral("delete from %1 where bewerb_id = :B and teilnehmer_id = :T")
                               .arg(QLatin1String(table)));
        for (int t : stale)
            del.bind("B", bewerbId).bind("T", t).exec();
    }
    data::Query setFlag(c, QStringLiteral("update teilnehmer set finale = :F where bewerb_id = :B and "
                                          "teilnehmer_id = :T"));
    std::unique_ptr<data::Query> update, insert, drop;
    if (finale2013) {
        update = std::make_unique<data::Query>(
            c, QStringLiteral("update finale2013 set turnierklassen_id = :TK, rang = :RANG, finale = 'J', "
                              "bezeichnung = :D, zuname = :ZUNAME, vorname = :VORNAME, verein = :VEREIN "
                              "where bewerb_id = :B and teilnehmer_id = :T"));
        insert = std::make_unique<data::Query>(
            c,
            QStringLiteral("insert into finale2013 (bewerb_id, teilnehmer_id, turnierklassen_id, rang, "
                           "finale, bezeichnung, zuname, vorname, verein) values (:B, :T, :TK, :RANG, 'J', "
                           ":D, :ZUNAME, :VORNAME, :VEREIN)"));
        // The rule sets differ in what dropping means: a FINALE2013 row is deleted, while a FINALE
        // row stays and is only marked 'N'.
        drop = std::make_unique<data::Query>(
            c, QStringLiteral("delete from finale2013 where bewerb_id = :B and teilnehmer_id = :T"));
    } else {
        update = std::make_unique<data::Query>(
            c, QStringLiteral("update finale set turnierklassen_id = :TK, rang = :RANG, summe60 = :S60, "
                              "finale = 'J' where bewerb_id = :B and teilnehmer_id = :T"));
        insert = std::make_unique<data::Query>(
            c,
            QStringLiteral("insert into finale (bewerb_id, teilnehmer_id, turnierklassen_id, rang, summe60, "
                           "finale, zehntel, bezeichnung, zuname, vorname, verein) values (:B, :T, :TK, "
                           ":RANG, :S60, 'J', :ZEHNTEL, :D, :ZUNAME, :VORNAME, :VEREIN)"));
        drop = std::make_unique<data::Query>(
            c, QStringLiteral("update finale set finale = 'N' where bewerb_id = :B and teilnehmer_id = :T"));
    }

    pacer.start(int(kandidaten.size()));
    for (const FinalKandidat& k_ : kandidaten) {
        const FinalKandidat* r = &k_;
        // A class that is not in the map yields a default Klasse with finale false, so its
        // participants do not qualify.
        const Klasse k = klassen.value(r->turnierklassenId);
        // The newer rules take ranks 1 to 8, the older ones the number set for the class: with
        // ANZAHL_IM_FINALE 6, rank 6 qualifies and rank 7 does not.
        const bool qualifiziert =
            k.finale && (finale2013 ? r->rang <= 8 : (k.anzahl && *k.anzahl >= r->rang));
        const QString neu = qualifiziert ? QStringLiteral("T") : QStringLiteral("F");
        // An unchanged flag needs no statement.
        // Every listed result has its participant row (joined above).
        if (r->finaleFlag != neu)
            setFlag.bind("F", neu).bind("B", bewerbId).bind("T", r->teilnehmerId).exec();
        if (qualifiziert && hatZeile.contains(r->teilnehmerId)) {
            // In the order of the stored values read above.
            QVariantList soll{r->turnierklassenId, r->rang};
            if (finale2013)
                soll << QStringLiteral("J") << r->klasse << r->zuname << r->vorname << r->verein;
            else
                soll << r->gesamt << QStringLiteral("J");
            const QVariantList alt = gespeichert.value(r->teilnehmerId);
            bool gleich = alt.size() == soll.size();
            for (int i = 0; gleich && i < soll.size(); ++i)
                gleich = SameStoredValue(alt[i], soll[i]);
            if (gleich) {
                // continue skips the step at the end of the loop, so it is made here; otherwise
                // the progress bar would fall short of the candidate count.
                pacer.step();
                continue;
            }
        }
        if (qualifiziert) {
            QVariantMap p{{"B", bewerbId},         {"T", r->teilnehmerId}, {"TK", r->turnierklassenId},
                          {"RANG", r->rang},       {"D", r->klasse},       {"ZUNAME", r->zuname},
                          {"VORNAME", r->vorname}, {"VEREIN", r->verein}};
            if (!finale2013) p.insert(QStringLiteral("S60"), r->gesamt);
            data::Query& q = hatZeile.contains(r->teilnehmerId) ? *update : *insert;
            if (&q == insert.get() && !finale2013) p.insert(QStringLiteral("ZEHNTEL"), r->zehntel);
            if (&q == update.get()) {
                p.remove(QStringLiteral("ZEHNTEL"));
                // The older update statement has no parameters for class text and names, so these
                // are taken out of the map. In FINALE they are written on insert only and keep
                // their first state on later runs.
                if (!finale2013) {
                    p.remove(QStringLiteral("D"));
                    p.remove(QStringLiteral("ZUNAME"));
                    p.remove(QStringLiteral("VORNAME"));
                    p.remove(QStringLiteral("VEREIN"));
                }
            }
            q.bind(p).exec();
            // No row affected means the final row seen at the start has disappeared since. The
            // participant still qualifies, so the values removed for the update are put back and
            // the row is inserted.
            if (&q == update.get() && q.affectedRows() == 0) {
                p.insert(QStringLiteral("D"), r->klasse);
                p.insert(QStringLiteral("ZUNAME"), r->zuname);
                p.insert(QStringLiteral("VORNAME"), r->vorname);
                p.insert(QStringLiteral("VEREIN"), r->verein);
                if (!finale2013) p.insert(QStringLiteral("ZEHNTEL"), r->zehntel);
                insert->bind(p).exec();
            }
        } else if (hatZeile.contains(r->teilnehmerId)) {
            drop->bind("B", bewerbId).bind("T", r->teilnehmerId).exec();
        }
        pacer.step();
    }
    CleanUpFinale(bewerbId);
}

// Reading, ranking, storing and the final rows all happen inside the one RunListWork call; the
// competition's settings are read before it. With modus 2 only the results of turnierklassenId are
// loaded, so the ranks and the final touch that class alone.
void GesamtBerechnen(const GesamtAuftrag& a) {
    data::Connection& c = DM1->IBODatabase;
    data::Dataset& bewerb = DM1->TBewerb;
    const QString wertungsart = bewerb.FieldByName("WERTUNGSART").AsString();
    const bool beste = wertungsart == QLatin1String("B");
    const int anzahlBeste = bewerb.FieldByName("ANZAHL_BESTE_SERIEN").AsInteger();
    const bool einzel = bewerb.FieldByName("ZUSCHLAG_EINZELWERTUNG").AsBoolean();
    const bool mannschaft = bewerb.FieldByName("ZUSCHLAG_MANNSCHAFTSWERTUNG").AsBoolean();
    const QVariant datumVon = bewerb.FieldByName("DATUM_VON").Value();
    const QVariant datumBis = bewerb.FieldByName("DATUM_BIS").Value();
    const QString titel = bewerb.FieldByName("BEZEICHNUNG").AsString();
    Fortschritt pacer(a.progress);

    RunListWork(a.bewerbId, [&] {
        // The results, with the participant's handicap and final flag.
        QList<Quelle> rows;
        {
            // Every result with its participant (and his final flag), shooter,
            // club and class (left: a class that exists has a discipline), the
            // columns as DURCHGANG_V1 gives them, joined here directly so that
            // the participant row is read once. No order: the ranking below
            // orders the rows completely itself.
            QString sql = QStringLiteral(
                "select d.teilnehmer_id, s.zuname, s.vorname, v.bezeichnung, "
                "cast(coalesce(k.bezeichnung, '') || ' ' || tk.disziplin || ' ' || tk.schuss "
                "as varchar(238)), t.turnierklassen_id, tk.sortierung, tk.schuss, tk.zehntel, t.zuschlag, "
                "tk.zuschlag_art, d.summe1, d.summe2, d.summe3, d.summe4, d.summe5, d.summe6, d.summe60, "
                "d.anz_iz, d.anz10, d.anz9, d.anz8, d.anz7, d.anz6, d.anz5, d.anz4, d.anz3, d.anz2, d.anz1, "
                "t.finale from durchgang d "
                "join teilnehmer t on t.bewerb_id = d.bewerb_id and t.teilnehmer_id = d.teilnehmer_id "
                "left join schuetzen s on s.schuetzen_id = t.schuetzen_id "
                "left join vereine v on v.verein_id = t.verein_id "
                "left join turnierklassen tk on tk.bewerb_id = t.bewerb_id "
                "and tk.turnierklassen_id = t.turnierklassen_id "
                "left join klassen k on k.klassen_id = tk.klassen_id "
                "where d.bewerb_id = :B and tk.disziplin is not null");
            if (a.modus == 2) sql += QStringLiteral(" and t.turnierklassen_id = :TK");
            data::Query q(c, sql);
            q.bind("B", a.bewerbId);
            if (a.modus == 2) q.bind("TK", a.turnierklassenId);
            q.exec();
            while (q.next()) {
                Quelle r;
                r.teilnehmerId = q.value(0).toInt();
                r.zuname = q.value(1).toString();
                r.vorname = q.value(2).toString();
                r.verein = q.value(3).toString();
                r.klasse = q.value(4).toString();
                r.turnierklassenId = q.value(5).toInt();
                r.sortierung = num(q, 6);
                r.schuss = q.value(7).toInt();
                r.zehntel = q.value(8).toString();
                const int zuschlag = q.value(9).toInt();
                const QString zuschlagArt = q.value(10).toString();
                // Columns are read by position: series from 11, total 17, inner tens 18, ring
                // counts from 19 (ANZ10) to 28 (ANZ1), final flag 29. A column inserted into the
                // select shifts all that follow.
                for (int i = 0; i < 6; ++i)
                    r.summe[i] = num(q, 11 + i);
                r.summe60 = num(q, 17);
                r.anzIz = num(q, 18);
                for (int i = 0; i < 10; ++i)
                    r.anz[i] = num(q, 19 + i);
                r.finaleFlag = q.value(29).toString();

                const double summe60 = r.summe60.value_or(0);
                // Type "B" counts ten shots per best series, so 3 series give 30; the other types
                // use the class's shots, for example 40.
                const int teiler = beste ? 10 * anzahlBeste : r.schuss;
                // Without a number of counted series the class's shots cap the total.
                const int deckel = beste && anzahlBeste <= 0 ? r.schuss : teiler;
                r.gesamt = Calc_Zuschlag(summe60, zuschlag, zuschlagArt, deckel, flag(r.zehntel), einzel,
                                         mannschaft, QStringLiteral("E"));
                // The grouped list rounds the total to whole rings before dividing: 571.4 over 60
                // shots becomes 571 / 60, about 9.52. The average uses the total without the
                // handicap. A class without shots leaves it empty, and a divisor of 0 gives 0.
                if (r.schuss > 0)
                    r.schnitt = teiler > 0 ? (a.gruppiert ? std::nearbyint(summe60) : summe60) / teiler : 0.0;
                rows.append(r);
            }
        }

        // Ranks in the order the list prints.
        QList<Quelle*> liste;
        // Holds pointers into rows, through which the ranks are written back, so rows must not
        // grow or be reordered from here on. Results with a total of 0 get no rank but are still
        // stored.
        for (Quelle& r : rows)
            if (r.gesamt > 0) liste.append(&r);
        const bool a_ = wertungsart == QLatin1String("A");
        if (a.gruppiert)
            std::sort(liste.begin(), liste.end(),
                      [a_](const Quelle* x, const Quelle* y) { return grouped(*x, *y, a_); });
        else
            std::sort(liste.begin(), liste.end(),
                      [](const Quelle* x, const Quelle* y) { return byTotal(*x, *y); });
        // Needs the sorted list; the class is passed along so that grouped ranks can be told apart
        // by class.
        AssignRanks(liste, a.gruppiert, [](const Quelle& r) { return r.turnierklassenId; });

        // The work table is shared: only this competition's rows are this
        // list's (the final of another competition reads its own rows from it).
        WorkTableRows w;
        w.columns =
            QStringLiteral("BEWERB_ID TEILNEHMER_ID DISZIPLIN RANG ZUNAME VORNAME VEREIN SUMME60 SUMME1 "
                           "SUMME2 SUMME3 SUMME4 SUMME5 SUMME6 ANZ10 ANZ9 ANZ8 ANZ7 ANZ6 ANZ5 ANZ4 ANZ3 "
                           "ANZ2 ANZ1 ANZ_IZ DATUM_VON DATUM_BIS BEZEICHNUNG TURNIERKLASSEN_ID "
                           "SORTIERUNG SCHNITT ZEHNTEL")
                .split(QLatin1Char(' '));
        // The first two columns, competition and participant, identify a row.
        w.keyColumns = 2;
        w.rows.reserve(rows.size());
        for (const Quelle& r : rows) {
            // The values have to follow the order of w.columns exactly. SUMME60 receives gesamt,
            // the total after the handicap, and RANG stays empty for an unranked result.
            QVector<QVariant> z{
                a.bewerbId, r.teilnehmerId, r.klasse, r.rang > 0 ? QVariant(r.rang) : QVariant(),
                r.zuname,   r.vorname,      r.verein, r.gesamt};
            for (int i = 0; i < 6; ++i)
                z.append(toVariant(r.summe[i]));
            for (int i = 0; i < 10; ++i)
                z.append(toVariant(r.anz[i]));
            z << toVariant(r.anzIz) << datumVon << datumBis << titel << KlassenSchluessel(r.turnierklassenId)
              << toVariant(r.sortierung) << toVariant(r.schnitt) << r.zehntel;
            w.rows.append(std::move(z));
        }
        WorkTableOptions o;
        o.scope = QStringLiteral("bewerb_id = :SCOPE_B");
        o.scopeParams = {{QStringLiteral("SCOPE_B"), a.bewerbId}};
        // The discipline goes in as text the engine turns into the blob
        // itself: writing a blob from here costs three more calls a row.
        o.readAs =
            QStringList{{}, {}, QStringLiteral("cast(substring(disziplin from 1 for 251) as varchar(251))")};
        o.writeAs = QStringList{{}, {}, QStringLiteral("cast(:DISZIPLIN as varchar(250))")};
        o.updateChanged = true;
        o.step = [&] { pacer.step(); };
        pacer.start(int(rows.size()));
        WriteWorkTable(c, QStringLiteral("GESAMT"), w, o);
        // Without classes the order runs across all of them, so its ranks say nothing about who
        // reaches a class's final; flags and final rows stay as they are.
        if (!a.gruppiert) return;

        QList<FinalKandidat> kandidaten;
        for (const Quelle* r : liste)
            kandidaten.append({r->teilnehmerId, r->turnierklassenId, r->rang, r->gesamt, r->klasse, r->zuname,
                               r->vorname, r->verein, r->zehntel, r->finaleFlag});
        // -1 tells FinalZeilen that every class was evaluated; with a single class the others'
        // final rows are kept.
        FinalZeilen(a.bewerbId, a.modus == 2 ? a.turnierklassenId : -1, kandidaten, a.progress);
    });
}

} // namespace championship
