/*
 * Turns one round's stored results of a pistol event into ranked GESAMT rows and supplies the
 * query that reads them back. RundenlisteBerechnen reads the results with name, club and class in
 * one select, sorts and ranks them in memory, and only then empties and refills GESAMT. The ranks
 * follow the sort in vor, while the printed sequence follows the order by in RundenlisteSQL, so a
 * key changed in one needs the same change in the other. The Layout, which LayoutVon derives from
 * a discipline index, decides the tie-break, the extra sums and whether the half series are
 * stored.
 */
#include "competitions/pistol/PistolenRundenliste.h"

#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/pistol/PistolenListen.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Query.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace pistol {

using championship::ascending;
using championship::descending;
using championship::Wert;

namespace {

// The half-series set: copied unchanged from DURCHGANG3 (all but FP).
QStringList halbSerien() {
    // These names serve three times in RundenlisteBerechnen: as select columns, as insert columns
    // and as placeholders. A name added here therefore has to exist in both DURCHGANG3 and GESAMT.
    QStringList c{"STOERUNG"};
    // The outer loop runs over the patterns, so all six series of one pattern stand together:
    // SUMME1A to SUMME6A, then SUMME1B to SUMME6B, not 1A, 1B, 2A.
    for (const char* p : {"ANZ_IZ_SUMME%1", "ANZ_IZ_SUMME%1A", "ANZ_IZ_SUMME%1B", "SUMME%1A", "SUMME%1B"})
        for (int s = 1; s <= 6; ++s)
            c << QString::fromLatin1(p).arg(s);
    c << "SUMME20"
      << "SUMME30";
    return c;
}

// Keeps a null apart from a stored 0, so that toVariant can write it back to GESAMT as null.
Wert num(const data::Query& q, int column) {
    if (q.isNull(column)) return std::nullopt;
    return q.value(column).toDouble();
}

QVariant toVariant(const Wert& w) {
    return w ? QVariant(*w) : QVariant();
}

// One result on its way from DURCHGANG3 to GESAMT. Reading fills everything but rang and punkte,
// which only the ranking sets; rang 0 marks a row that was not ranked.
struct Ergebnis {
    int teilnehmerId = 0;
    QString zuname, vorname, verein, klassenName;
    int klasse = 0; // PISTOLENKLASSEN_ID, 0 without entry
    Wert sortierung;
    int schuss = 0;
    int zuschlag = 0;
    double roh = 0;              // SUMME60 as stored
    double summe60 = 0;          // with handicap
    // Indexed by series number, so slot 0 stays empty.
    std::array<Wert, 7> serie{}; // SUMME1..6
    // Counts down from the ten: slot 0 is ANZ10, slot 9 is ANZ1.
    std::array<Wert, 10> anz{};  // ANZ10..ANZ1
    Wert anzIz;
    // Series s has its A half at 2s - 1 and its B half at 2s, so series 4 is at 7 and 8. Walking
    // the index down from 12 gives 6B, 6A, 5B and so on; slot 0 stays empty.
    std::array<Wert, 13> halb{}; // SUMME1A at 1, 1B at 2, ... 6B at 12
    QVariantList satz;           // the half-series set, in halbSerien() order
    int rang = 0;
    int punkte = 0;
    int schluessel() const { return championship::KlassenSchluessel(klasse); }
};

// Strict ordering for std::sort: each key is consulted only while all keys before it are equal (c
// still 0). Class comes ahead of the total, so the rows of a class stand together, which the
// ranking per class builds on.
bool vor(const Ergebnis& a, const Ergebnis& b, Layout layout) {
    int c = ascending(a.sortierung, b.sortierung);
    // The smaller class id goes first. RundenlisteSQL gets the same order from "turnierklassen_id
    // desc", since the stored key is 2147483647 minus the id: class 3 (…644) comes before class 5
    // (…642).
    if (!c) c = a.klasse < b.klasse ? -1 : (a.klasse > b.klasse ? 1 : 0); // key descending
    if (!c) c = descending(a.summe60, b.summe60);
    if (!c) c = descending(a.anzIz, b.anzIz);
    if (layout == Layout::SGKP) {
        // Ties go to the better last half series, then the one before it, as in the SGKP order by
        // text.
        for (int i = 12; i >= 1 && !c; --i)
            c = descending(a.halb[size_t(i)], b.halb[size_t(i)]);
    } else {
        for (int s = 6; s >= 1 && !c; --s)
            c = descending(a.serie[size_t(s)], b.serie[size_t(s)]);
    }
    for (int i = 0; i < 10 && !c; ++i)
        c = descending(a.anz[size_t(i)], b.anz[size_t(i)]);
    if (!c) c = QString::compare(a.zuname, b.zuname);
    if (!c) c = QString::compare(a.vorname, b.vorname);
    // The id makes the order complete. std::sort is not stable, so without it rows equal in every
    // other key could change places from one run to the next.
    if (!c) c = a.teilnehmerId - b.teilnehmerId;
    return c < 0;
}

} // namespace

// The position in this list is the index LayoutVon switches on, so reordering the codes would give
// disciplines the wrong layout. The comparison is case-sensitive.
int GetBewerbIndex(const QString& art) {
    static const QStringList codes{"SGKP", "FP", "SP", "ZF", "OSP", "STD"};
    return int(codes.indexOf(art));
}

Layout LayoutVon(int index) {
    switch (index) {
    case 0:
        return Layout::SGKP;
    case 1:
        return Layout::FP;
    case 5:
        return Layout::STD;
    // Takes 2, 3 and 4 (SP, ZF, OSP), but also the -1 GetBewerbIndex returns for an unknown code;
    // a caller that must tell them apart has to check the index first.
    default:
        return Layout::ZF_SP_OSP;
    }
}

QString RundenlisteCsvName(int art) {
    return art == 2 ? QStringLiteral("PISTOLEN_TEILAUSWERUNG_KLASSE.CSV")
                    : QStringLiteral("PISTOLEN_TEILAUSWERTUNG.CSV");
}

// Only the extra sums and the series tie-break depend on the layout; the rest of the select is
// shared. The text needs BEWERB_ID bound and relies on RundenlisteBerechnen having filled GESAMT
// before.
QString RundenlisteSQL(Layout layout) {
    QString extra, order;
    switch (layout) {
    case Layout::SGKP:
        // Each half series is wrapped in coalesce because a single null would otherwise make the
        // whole SQL sum null.
        extra = QStringLiteral(
            ", coalesce(summe4a, 0) + coalesce(summe5a, 0) + coalesce(summe6a, 0) + "
            "coalesce(summe4b, 0) + coalesce(summe5b, 0) + coalesce(summe6b, 0) as summe_30_60");
        order = QStringLiteral(
            "summe6b desc, summe6a desc, summe5b desc, summe5a desc, summe4b desc, summe4a desc, "
            "summe3b desc, summe3a desc, summe2b desc, summe2a desc, summe1b desc, summe1a desc");
        break;
    case Layout::STD:
        extra = QStringLiteral(", coalesce(summe1, 0) + coalesce(summe2, 0) as summe20_1, "
                               "coalesce(summe3, 0) + coalesce(summe4, 0) as summe20_2, "
                               "coalesce(summe5, 0) + coalesce(summe6, 0) as summe20_3");
        break;
    case Layout::ZF_SP_OSP:
        extra =
            QStringLiteral(", coalesce(summe1, 0) + coalesce(summe2, 0) + coalesce(summe3, 0) as summe30_1, "
                           "coalesce(summe4, 0) + coalesce(summe5, 0) + coalesce(summe6, 0) as summe30_2");
        break;
    case Layout::FP:
        break;
    }
    // Only SGKP has set an order by now; the other layouts break ties by whole series, last one
    // first, like the else branch in vor.
    if (order.isEmpty())
        order =
            QStringLiteral("summe6 desc, summe5 desc, summe4 desc, summe3 desc, summe2 desc, summe1 desc");
    // "summe60 > 0" is the same condition that admits a row to the ranking, so the stored rows
    // without a rank stay off the list.
    return QStringLiteral("select g.*, coalesce(zuname, '') || ' ' || coalesce(vorname, '') as name") +
           extra +
           QStringLiteral(" from gesamt g where bewerb_id = :BEWERB_ID and summe60 > 0 order by sortierung, "
                          "turnierklassen_id desc, summe60 desc, anz_iz desc, ") +
           order + QStringLiteral(", anz_iz_beste desc, ") + championship::RingOrderSQL() +
           QStringLiteral(", zuname, vorname, teilnehmer_id");
}

void RundenlisteBerechnen(const RundenAuftrag& a, Layout layout, const std::function<void()>& lesen) {
    data::Connection& c = DM1->IBODatabase;
    const QVariantMap bp{{"B", a.bewerbId}};
    auto bewerb = data::Dataset::query(c,
                                       "select bezeichnung, datum_von, datum_bis, zuschlag_art, "
                                       "punktewertung from bewerb where bewerb_id = :B",
                                       bp);
    bewerb->Open();
    const QString titel = bewerb->FieldByName("BEZEICHNUNG").AsString();
    const QVariant datumVon = bewerb->FieldByName("DATUM_VON").Value();
    const QVariant datumBis = bewerb->FieldByName("DATUM_BIS").Value();
    const QString zuschlagArt = bewerb->FieldByName("ZUSCHLAG_ART").AsString();
    const bool punkte = bewerb->FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");
    const QString event = c.selectValue("select bezeichnung from pistolenbewerb where bewerb_id = :B "
                                        "and pistolenbewerb_id = :P",
                                        {{"B", a.bewerbId}, {"P", a.pistolenbewerbId}})
                              .toString();
    // Concerns only the insert: the half series are read for every layout, so the column positions
    // below stay the same.
    const bool mitSatz = layout != Layout::FP;
    const QStringList satz = halbSerien();
    championship::Fortschritt pacer(a.progress);

    RunListWork(a.bewerbId, [&] {
        // The results with their participant, club and entry in one read.
        QString sql = QStringLiteral("select d.teilnehmer_id, s.zuname, s.vorname, v.bezeichnung, "
                                     "a.pistolenklassen_id, pk.sortierung, "
                                     "k.bezeichnung, pk.schuss, t.zuschlag, d.summe60, d.summe1, d.summe2, "
                                     "d.summe3, d.summe4, d.summe5, "
                                     "d.summe6, d.anz10, d.anz9, d.anz8, d.anz7, d.anz6, d.anz5, d.anz4, "
                                     "d.anz3, d.anz2, d.anz1, d.anz_iz");
        // The set begins at column 27, behind the 27 fixed columns 0 to 26. A column added to the
        // fixed part shifts every number used in the reading loop below.
        for (const QString& s : satz)
            sql += QStringLiteral(", d.") + s.toLower();
        // The left joins keep a result whose participant has no club, entry or class; only a
        // missing participant row drops it.
        sql += QStringLiteral(
            " from durchgang3 d join teilnehmer t on t.bewerb_id = d.bewerb_id and t.teilnehmer_id = "
            "d.teilnehmer_id "
            "left join schuetzen s on s.schuetzen_id = t.schuetzen_id left join vereine v on v.verein_id = "
            "t.verein_id "
            "left join pistolen_teilnehmer_bewerb a on a.bewerb_id = d.bewerb_id "
            "and a.pistolenbewerb_id = d.pistolenbewerb_id and a.teilnehmer_id = d.teilnehmer_id "
            "left join pistolenklassen pk on pk.bewerb_id = a.bewerb_id and pk.pistolenbewerb_id = "
            "a.pistolenbewerb_id "
            "and pk.pistolenklassen_id = a.pistolenklassen_id left join klassen k on k.klassen_id = "
            "pk.klassen_id "
            "where d.bewerb_id = :B and d.pistolenbewerb_id = :P and d.unterbewerb_id = :U order by "
            "d.teilnehmer_id");
        QList<Ergebnis> rows;
        {
            data::Query q(c, sql);
            q.bind("B", a.bewerbId).bind("P", a.pistolenbewerbId).bind("U", a.unterbewerbId);
            q.exec();
            while (q.next()) {
                Ergebnis r;
                r.klasse = q.value(4).toInt();
                // A result without an entry has class 0 here, as a null converts to 0. Skipped
                // rows never reach GESAMT, so for art 2 the table holds that one class only.
                if (a.art == 2 && r.klasse != a.klasse) continue;
                r.teilnehmerId = q.value(0).toInt();
                r.zuname = q.value(1).toString();
                r.vorname = q.value(2).toString();
                r.verein = q.value(3).toString();
                r.sortierung = num(q, 5);
                r.klassenName = q.value(6).toString();
                r.schuss = q.value(7).toInt();
                r.zuschlag = q.value(8).toInt();
                r.roh = q.value(9).toDouble();
                // roh stays beside the total with handicap because the average is taken from the
                // rings as shot.
                r.summe60 = Calc_Zuschlag(r.roh, r.zuschlag, zuschlagArt, r.schuss, false, true, true,
                                          QStringLiteral("E"));
                for (int s = 1; s <= 6; ++s)
                    r.serie[size_t(s)] = num(q, 9 + s);
                for (int i = 0; i < 10; ++i)
                    r.anz[size_t(i)] = num(q, 16 + i);
                r.anzIz = num(q, 26);
                for (int i = 0; i < satz.size(); ++i)
                    r.satz << q.value(27 + i);
                // SUMME1A..6A then SUMME1B..6B in the set: interleave for the tie-break.
                for (int s = 1; s <= 6; ++s) {
                    // Looked up by name, so the half series are still found if halbSerien changes
                    // its order. With the present set SUMME1A is column 46 and SUMME1B column 52.
                    const int aCol = 27 + satz.indexOf(QStringLiteral("SUMME%1A").arg(s));
                    const int bCol = 27 + satz.indexOf(QStringLiteral("SUMME%1B").arg(s));
                    r.halb[size_t(2 * s - 1)] = num(q, aCol);
                    r.halb[size_t(2 * s)] = num(q, bCol);
                }
                rows.append(r);
            }
        }
        // Holds pointers into rows: ranks and points set through them land in the rows inserted
        // below. Nothing may be appended to rows from here on, as that could move its elements.
        QList<Ergebnis*> liste;
        for (Ergebnis& r : rows)
            if (r.summe60 > 0) liste.append(&r);
        std::sort(liste.begin(), liste.end(),
                  [layout](const Ergebnis* x, const Ergebnis* y) { return vor(*x, *y, layout); });
        championship::AssignRanks(liste, true, [](const Ergebnis& r) { return r.klasse; });
        for (Ergebnis* r : liste)
            r->punkte = punkte ? DM1->GetPunkte(a.bewerbId, r->rang, QStringLiteral("E")) : 0;

        // Emptied only after reading and ranking are done, directly before the new rows go in.
        EmptyTable(QStringLiteral("GESAMT"), a.bewerbId);
        pacer.start(int(rows.size()));
        QString cols = QStringLiteral(
            "bewerb_id, teilnehmer_id, zuname, vorname, verein, turnierklassen_id, sortierung, disziplin, "
            "datum_von, "
            "datum_bis, bezeichnung, summe60, summe1, summe2, summe3, summe4, summe5, summe6, schnitt, "
            "anz10, anz9, "
            "anz8, anz7, anz6, anz5, anz4, anz3, anz2, anz1, anz_iz, zehntel, pistolenbewerb, rang, punkte");
        // The class name goes in as text the engine turns into the blob
        // itself: writing a blob from here costs three more calls a row.
        QString vals = QStringLiteral(":B, :T, :ZUNAME, :VORNAME, :VEREIN, :TK, :SORT, "
                                      "cast(:D as varchar(250)), :VON, :BIS, "
                                      ":TITEL, :S60, :S1, :S2, :S3, :S4, :S5, "
                                      ":S6, :SCHNITT, :A10, :A9, :A8, :A7, :A6, :A5, :A4, :A3, :A2, :A1, "
                                      ":AIZ, 'F', :PB, :RANG, :PUNKTE");
        if (mitSatz)
            for (const QString& s : satz) {
                cols += QStringLiteral(", ") + s.toLower();
                vals += QStringLiteral(", :") + s;
            }
        data::Query ins(c, QStringLiteral("insert into gesamt (%1) values (%2)").arg(cols, vals));
        static const QString anzNamen[10] = {"A10", "A9", "A8", "A7", "A6", "A5", "A4", "A3", "A2", "A1"};
        // Runs over rows, not liste, so results with a total of 0 are stored as well, in
        // participant order.
        for (const Ergebnis& r : rows) {
            ins.bind("B", a.bewerbId)
                .bind("T", r.teilnehmerId)
                .bind("ZUNAME", r.zuname)
                .bind("VORNAME", r.vorname)
                .bind("VEREIN", r.verein)
                .bind("TK", r.schluessel())
                .bind("SORT", toVariant(r.sortierung))
                .bind("D", r.klassenName)
                .bind("VON", datumVon)
                .bind("BIS", datumBis)
                .bind("TITEL", titel)
                .bind("S60", r.summe60)
                .bind("SCHNITT", r.schuss > 0 ? QVariant(r.roh / r.schuss) : QVariant())
                .bind("AIZ", toVariant(r.anzIz))
                .bind("PB", event)
                .bind("RANG", r.rang > 0 ? QVariant(r.rang) : QVariant())
                .bind("PUNKTE", r.rang > 0 ? QVariant(r.punkte) : QVariant());
            // Every placeholder is bound again for each row, nulls included, so no value of the
            // previous participant can remain in the reused statement.
            for (int s = 1; s <= 6; ++s)
                ins.bind(QStringLiteral("S%1").arg(s), toVariant(r.serie[size_t(s)]));
            for (int i = 0; i < 10; ++i)
                ins.bind(anzNamen[i], toVariant(r.anz[size_t(i)]));
            // Must match the condition under which the columns were added to the insert; for FP
            // these placeholders do not exist.
            if (mitSatz)
                for (int i = 0; i < satz.size(); ++i)
                    ins.bind(satz[i], r.satz[i]);
            ins.exec();
            pacer.step();
        }
        pacer.finish();
        // Called after the last insert, so the reader finds the complete list. The default
        // argument is an empty function, hence the test.
        if (lesen) lesen();
    });
}

} // namespace pistol
