/*
 * Calculates the overall ranking of one festival sub-competition, stores it in festgesamt, prints
 * it and exports it as CSV. GesamtAuswertung drives the run: Berechnen collects the participants
 * and their series, sorts and ranks them in memory and replaces the competition's rows in
 * festgesamt, then the list is read back for print and export. The order exists twice, in
 * vergleiche for the ranks and in OrderClause for the list, and both have to use the same keys in
 * the same sequence. festgesamt holds one sub-competition's list per competition at a time, so
 * calculating and reading belong in one RunListWork.
 */
#include "competitions/festival/FestGesamt.h"

#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/Rangliste.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "core/tools/CodePage.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Query.h"
#include "data/Types.h"
#include "report/PrintFailures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace festgesamt {

namespace {

using championship::Wert;

// Matches the columns S1 to S100 and D1 to D100. Arrays indexed by slot have one element more, so
// that the index equals the column number and element 0 stays unused.
constexpr int kSlots = 100;

// Halves go away from zero: 95.25 becomes 95.3.
double round1(double v) {
    return std::round(v * 10.0) / 10.0;
}

// One participant of the run.
struct Zeile {
    int teilnehmerId = 0;
    QString zuname, vorname, verein, disziplin;
    // 2147483647 minus the class id, so sorting it descending puts lower ids first: class 5 gives
    // 2147483642 and comes before class 7 with 2147483640. Without a class it keeps the full
    // value.
    int klassenSchluessel = 2147483647;
    int masterKlasse = 0;
    Sortierung sortierung = 0; // 0 without a class
    int exportAnzahl = 0;
    // Series totals, supplement included. An empty optional means no series with a total above 0;
    // it is stored as null.
    std::array<Wert, kSlots + 1> s{};
    // Deck keys made by DeckKey; hatD tells a missing key, stored as null, from a text.
    std::array<QString, kSlots + 1> d{};
    bool hatD[kSlots + 1] = {};
    double summe = 0;
    // Indexed by ring value 1 to 10; element 0 is unused.
    int anz[11] = {};
    int anzIz = 0;
    bool zeile = false; // a series with a total above 0
    int rang = 0;
};

int compareText(const QString& a, bool hasA, const QString& b, bool hasB) {
    // Descending, nulls last.
    if (!hasA || !hasB) return hasA == hasB ? 0 : (hasA ? -1 : 1);
    const int c = QString::compare(a, b);
    return c == 0 ? 0 : (c > 0 ? -1 : 1);
}

// <0 when a comes first.
int vergleiche(const Zeile& a, const Zeile& b, const QString& art, int e, int c, bool gruppiert) {
    // Keys in turn: class when grouped, total, the slots the scoring type calls for, inner tens,
    // ring counts and finally the id. The first difference decides. A key added, dropped or moved
    // here needs the same change in OrderClause, or the printed order no longer follows the ranks.
    int r = 0;
    if (gruppiert) {
        if ((r = championship::ascending(championship::wert(a.sortierung), championship::wert(b.sortierung))))
            return r;
        if ((r = championship::descending(Wert(a.klassenSchluessel), Wert(b.klassenSchluessel)))) return r;
    }
    const bool zeit = art == QLatin1String("6");
    if (zeit) {
        // A missing time is no better time: more times first.
        auto zeiten = [c](const Zeile& z) {
            int n = 0;
            for (int i = 1; i <= std::min(c, kSlots); ++i)
                if (z.s[size_t(i)].value_or(0) > 0) ++n;
            return n;
        };
        // With three counted times, 10, 11 and none add up to 21, while 10, 12 and 13 add up to
        // 35. The second participant still comes first, with three times against two.
        if ((r = championship::descending(Wert(zeiten(a)), Wert(zeiten(b))))) return r;
        if ((r = championship::ascending(Wert(a.summe), Wert(b.summe)))) return r;
    } else if ((r = championship::descending(Wert(a.summe), Wert(b.summe)))) {
        return r;
    }
    // Walks the slots from one end to the other and returns at the first that differs; an empty
    // range is a tie.
    auto slotKeys = [&](int from, int to, bool asc) {
        for (int i = from; i <= to; ++i) {
            const int x = asc ? championship::ascending(a.s[size_t(i)], b.s[size_t(i)])
                              : championship::descending(a.s[size_t(i)], b.s[size_t(i)]);
            if (x) return x;
        }
        return 0;
    };
    // e is the number of series allowed, c the number counted. With e = 5 and c = 3, types 1 and 5
    // compare slots 1 to 5, type 2 compares 4 and 5 and then 1 to 3, type 4 compares 4 and 5, and
    // type 6 does so with the lower time first. Type 3 uses the deck key of series 1 instead.
    if (art == QLatin1String("1") || art == QLatin1String("5"))
        r = slotKeys(1, e, false);
    else if (art == QLatin1String("2")) {
        if (!(r = slotKeys(c + 1, e, false))) r = slotKeys(1, std::min(c, e), false);
    } else if (art == QLatin1String("3"))
        r = compareText(a.d[1], a.hatD[1], b.d[1], b.hatD[1]);
    else if (art == QLatin1String("4"))
        r = slotKeys(c + 1, e, false);
    else if (zeit)
        r = slotKeys(c + 1, e, true);
    if (r) return r;
    if ((r = championship::descending(Wert(a.anzIz), Wert(b.anzIz)))) return r;
    // More tens win, then more nines, and so on down to the ones.
    for (int k = 10; k >= 1; --k)
        if ((r = championship::descending(Wert(a.anz[k]), Wert(b.anz[k])))) return r;
    // The id makes the order complete, so two different participants never tie and each run gives
    // the same sequence.
    return a.teilnehmerId < b.teilnehmerId ? -1 : (a.teilnehmerId > b.teilnehmerId ? 1 : 0);
}

void status(const Lauf& lauf, const QString& text) {
    // The text is translated only when someone listens.
    if (lauf.status) lauf.status(TranslateString(text));
}

} // namespace

// Adds the participant's own supplement and that of his class, each rounded to a whole number
// first. Own 2.4 and class 3 give 5 with the class's type; the competition's type stays only if
// the class adds nothing. Values that round to 0 count as absent, and if both do, the result is
// nullopt.
std::optional<Zuschlag> FestZuschlag(double eigener, const QString& bewerbTyp, double klasse,
                                     const QString& klassenTyp) {
    Zuschlag z{0, QStringLiteral("G")};
    bool gilt = false;
    if (const int h = qRound(eigener); h != 0) {
        z = {h, bewerbTyp};
        gilt = true;
    }
    if (const int h = qRound(klasse); h != 0) {
        z = {z.wert + h, klassenTyp};
        gilt = true;
    }
    return gilt ? std::optional<Zuschlag>(z) : std::nullopt;
}

double MitZuschlag(double summe, const std::optional<Zuschlag>& zuschlag, int schussProSerie, bool zehntel) {
    if (!zuschlag) return summe;
    return Calc_Zuschlag(summe, zuschlag->wert, zuschlag->typ, schussProSerie, zehntel, true, true,
                         QStringLiteral("E"));
}

void SortFloatArray(FloatList& list, int count, int order) {
    // The limit keeps the loops inside the list even if more series are asked for than there are
    // slots.
    count = std::clamp(count, 0, kSlots);
    if (order == 2) {
        // Positive times lowest first, then the rest in their order.
        std::stable_partition(list.begin(), list.begin() + count,
                              [](const FloatRec& r) { return r.summe > 0; });
        // After the partition the positive times stand in front; this finds where they end. 12.5,
        // 0, 11.0 becomes 12.5, 11.0, 0 and, once sorted, 11.0, 12.5, 0.
        const auto end = std::find_if(list.begin(), list.begin() + count,
                                      [](const FloatRec& r) { return !(r.summe > 0); });
        std::stable_sort(list.begin(), end,
                         [](const FloatRec& x, const FloatRec& y) { return x.summe < y.summe; });
        return;
    }
    // Highest total first. Only a strictly smaller neighbour is swapped, so equal series keep
    // their order, and each deck key moves along with its total.
    for (int pass = 0; pass < count - 1; ++pass)
        for (int i = 0; i + 1 < count; ++i)
            if (list[size_t(i)].summe < list[size_t(i + 1)].summe)
                std::swap(list[size_t(i)], list[size_t(i + 1)]);
}

// Turns up to 60 shots into a text whose alphabetical order is the order of the ring sums, last
// ten shots first. ringe[0] is unused.
QString DeckKey(const std::array<double, 61>& ringe) {
    QString key;
    for (int block = 6; block >= 1; --block) {
        double sum = 0;
        // Block 6 covers shots 51 to 60, block 1 shots 1 to 10.
        for (int n = 10 * block - 9; n <= 10 * block; ++n)
            sum += ringe[size_t(n)];
        // Tenths, padded to four digits: 98.7 rings become "0987" and 100.0 become "1000". The
        // equal width is what lets a text comparison order them like numbers. A block without
        // shots gives "0000", and the whole key has 24 characters.
        key += QStringLiteral("%1").arg(qRound64(sum * 10), 4, 10, QLatin1Char('0'));
    }
    return key;
}

// Returns the select without condition or order; GesamtAuswertung appends the where clause and
// OrderClause, both of which refer to the alias z.
QString BuildGesamtSQL() {
    QStringList cols{"z.BEWERB_ID", "z.TEILNEHMER_ID", "z.UNTERBEWERB", "z.DISZIPLIN",
                     "z.ZUNAME",    "z.VORNAME",       "z.VEREIN",      "z.SUMME"};
    for (int n = 1; n <= 50; ++n)
        cols << QStringLiteral("z.S%1").arg(n);
    for (int k = 10; k >= 1; --k)
        cols << QStringLiteral("z.ANZ_%1ER").arg(k);
    cols << "z.DATUM_VON"
         << "z.DATUM_BIS"
         << "z.BEZEICHNUNG"
         << "z.KLASSEN_ID";
    for (int n = 1; n <= 50; ++n)
        cols << QStringLiteral("z.D%1").arg(n);
    for (int n = 51; n <= 100; ++n)
        cols << QStringLiteral("z.S%1").arg(n);
    for (int n = 51; n <= 100; ++n)
        cols << QStringLiteral("z.D%1").arg(n);
    // NAME gets 61 characters: Berechnen cuts last and first name to 30 each, plus the blank
    // between them.
    cols << "z.EXPORT_ANZAHL"
         << "z.ANZ_IZ"
         << "a.STRASSE"
         << "a.SCHUETZEN_NR"
         << "a.ORT"
         << "a.NATION"
         << "a.PLZ"
         << "a.ANREDE"
         << "a.GEB_DATUM"
         << "cast(coalesce(z.ZUNAME, '') || ' ' || coalesce(z.VORNAME, '') as varchar(61)) as NAME";
    QStringList s50;
    // Without coalesce a single empty slot would make the whole sum null.
    for (int n = 1; n <= 50; ++n)
        s50 << QStringLiteral("coalesce(z.S%1, 0)").arg(n);
    cols << "(" + s50.join(" + ") + ") as SUMME50"
         << "z.RANG"
         << "z.SORTIERUNG";
    return "select " + cols.join(", ") +
           " from festgesamt z join teilnehmer_v1 a on a.bewerb_id = z.bewerb_id and a.teilnehmer_id = "
           "z.teilnehmer_id";
}

// The SQL counterpart of vergleiche, with a leading blank so that it can be appended directly.
QString OrderClause(const QString& art, int e, int c, bool gruppiert) {
    QStringList keys;
    if (gruppiert)
        keys << "z.SORTIERUNG asc"
             << "z.KLASSEN_ID desc";
    auto range = [&](int from, int to, const char* dir) {
        for (int i = from; i <= to; ++i)
            keys << QStringLiteral("z.S%1 %2").arg(i).arg(QLatin1String(dir));
    };
    // Keeps the list from naming columns beyond S100.
    e = std::min(e, kSlots);
    if (art == QLatin1String("6")) {
        QStringList zeiten;
        for (int i = 1; i <= std::min(c, kSlots); ++i)
            zeiten << QStringLiteral("case when z.S%1 > 0 then 1 else 0 end").arg(i);
        // With no counted series the list is empty, and a bare pair of brackets would not be valid
        // SQL.
        if (!zeiten.isEmpty()) keys << "(" + zeiten.join(" + ") + ") desc";
        keys << "round(z.SUMME, 2) asc";
        range(c + 1, e, "asc");
    } else {
        // Rounded, so a difference below one tenth does not decide ahead of the tie-break keys.
        keys << "round(z.SUMME, 1) desc";
        if (art == QLatin1String("1") || art == QLatin1String("5"))
            range(1, e, "desc");
        else if (art == QLatin1String("2")) {
            // With c = 3 and e = 5 this gives S4, S5 and then S1, S2, S3, as in vergleiche.
            range(c + 1, e, "desc");
            range(1, std::min(c, e), "desc");
        } else if (art == QLatin1String("3"))
            keys << "z.D1 desc";
        else if (art == QLatin1String("4"))
            range(c + 1, e, "desc");
    }
    keys << "z.ANZ_IZ desc";
    for (int k = 10; k >= 1; --k)
        keys << QStringLiteral("z.ANZ_%1ER desc").arg(k);
    keys << "z.TEILNEHMER_ID asc";
    return " order by " + keys.join(", ");
}

DruckSeam& GesamtDruck() {
    // One function object for the whole program, returned by reference so that a printer can be
    // assigned to it. Until then a call does nothing.
    static DruckSeam seam = [](const Druck&) {};
    return seam;
}

// Ranks the participants in memory first and touches the tables only at the end. If the
// sub-competition or the competition does not exist, it returns early and the old festgesamt rows
// stay.
void Berechnen(TDM1& dm, int bewerbId, int unterbewerbId, const Lauf& lauf) {
    data::Connection& c = dm.IBODatabase;
    data::Query ub(
        c, "select wertungs_art, serien_erlaubt, serien_gewertet, min_serien, schuss_pro_serie, zehntel, "
           "bezeichnung from unterbewerb where bewerb_id = :B and unterbewerb_id = :U");
    ub.bind({{"B", bewerbId}, {"U", unterbewerbId}});
    ub.exec();
    if (!ub.next()) return;
    const QString art = ub.value(0).toString();
    // Used as an array index and as the upper limit of the series query, hence the clamp to the
    // slots there are.
    const int e = std::clamp(ub.value(1).toInt(), 0, kSlots);
    const int gewertet = std::max(ub.value(2).toInt(), 0);
    const int minSerien = ub.value(3).toInt();
    const int schuss = ub.value(4).toInt();
    const bool zehntel = ub.value(5).toString() == QLatin1String("J");
    const QString unterbewerbName = ub.value(6).toString();
    data::Query bw(c,
                   "select zuschlag_art, bezeichnung, datum_von, datum_bis from bewerb where bewerb_id = :B");
    bw.bind("B", bewerbId);
    bw.exec();
    if (!bw.next()) return;
    const QString zuschlagArt = bw.value(0).toString();
    const QVariant bewerbName = bw.value(1), von = bw.value(2), bis = bw.value(3);
    // A list of one class is always treated as grouped. GesamtAuswertung applies the same rule to
    // its order clause.
    const bool gruppiert = lauf.gruppiert || lauf.art == 2;

    status(lauf, QStringLiteral("Ermittle Teilnehmer ..."));
    // The left joins keep participants without a class in the result. A minimum of 0 or less
    // switches the series count off; otherwise his series in this sub-competition have to reach
    // it.
    data::Query tq(
        c, "select t.teilnehmer_id, t.zuname, t.vorname, t.verein_bezeichnung, t.zuschlag, k.klassen_id, "
           "k.bezeichnung, fk.sortierung, fk.export_anzahl, fk.zuschlag, fk.zuschlag_art "
           "from festteilnehmerklassen e "
           "join teilnehmer_v1 t on t.bewerb_id = e.bewerb_id and t.teilnehmer_id = e.teilnehmer_id "
           "left join festklassen fk on fk.bewerb_id = e.bewerb_id and fk.unterbewerb_id = e.unterbewerb_id "
           "and fk.festklassen_id = e.festklassen_id "
           "left join klassen k on k.klassen_id = fk.klassen_id "
           "where e.bewerb_id = :B and e.unterbewerb_id = :U and (:M <= 0 or (select count(*) from "
           "festserien s where s.bewerb_id = e.bewerb_id and s.unterbewerb_id = e.unterbewerb_id and "
           "s.teilnehmer_id = e.teilnehmer_id) >= :M) order by t.teilnehmer_id");
    tq.bind({{"B", bewerbId}, {"U", unterbewerbId}, {"M", minSerien}});
    tq.exec();
    QList<Zeile> zeilen;
    QHash<int, int> index;
    QHash<int, Zuschlag> zuschlag; // absent: none
    while (tq.next()) {
        const int id = tq.value(0).toInt();
        // The first row of a participant counts; a further one with the same id is skipped.
        if (index.contains(id)) continue;
        Zeile z;
        z.teilnehmerId = id;
        z.zuname = tq.value(1).toString();
        z.vorname = tq.value(2).toString();
        z.verein = tq.value(3).toString();
        std::optional<Zuschlag> zs;
        // Without a class there is no supplement at all, not even the participant's own.
        if (!tq.isNull(5)) {
            z.masterKlasse = tq.value(5).toInt();
            z.disziplin = tq.value(6).toString();
            z.sortierung = ReadSortierung(tq.value(7));
            z.exportAnzahl = tq.value(8).toInt();
            zs = FestZuschlag(tq.value(4).toDouble(), zuschlagArt, tq.value(9).toDouble(),
                              tq.value(10).toString());
        }
        z.klassenSchluessel = 2147483647 - z.masterKlasse;
        // For a one-class list the others are dropped before they enter index, so their series are
        // passed over below as well.
        if (lauf.art == 2 && (z.masterKlasse == 0 || z.masterKlasse != lauf.klassenId)) continue;
        if (zs) zuschlag.insert(id, *zs);
        // Stores the position, not a pointer, because zeilen still grows and may move its
        // elements.
        index.insert(id, int(zeilen.size()));
        zeilen.append(z);
    }

    status(lauf, QStringLiteral("Ermittle Serien ..."));
    // The order fixes the positions read below: 0 to 3 are these four, 4 to 13 the counts from ten
    // down to one, and 14 to 73 the shots r1 to r60.
    QStringList cols{"teilnehmer_id", "serien_id", "summe", "anz_iz"};
    for (int k = 10; k >= 1; --k)
        cols << QStringLiteral("anz%1").arg(k);
    for (int n = 1; n <= 60; ++n)
        cols << QStringLiteral("r%1").arg(n);
    // Limiting serien_id to 1 up to e also guards the arrays, since the number is used directly as
    // the slot.
    data::Query sq(c, "select " + cols.join(", ") +
                          " from festserien where bewerb_id = :B and unterbewerb_id = :U "
                          "and serien_id between 1 and :E order by teilnehmer_id, serien_id");
    sq.bind({{"B", bewerbId}, {"U", unterbewerbId}, {"E", e}});
    sq.exec();
    // Translated once: a translation reads its setting from the database each time.
    const QString berechne = lauf.status ? TranslateString(QStringLiteral("Berechne")) : QString();
    championship::Fortschritt fortschritt(lauf.progress);
    fortschritt.start(int(zeilen.size()));
    while (sq.next()) {
        const auto it = index.constFind(sq.value(0).toInt());
        if (it == index.constEnd()) continue;
        Zeile& z = zeilen[*it];
        const int n = sq.value(1).toInt();
        // Inner tens and ring counts are added before the total is checked, and for each series up
        // to e, not just for the counted ones.
        z.anzIz += sq.value(3).toInt();
        for (int k = 10; k >= 1; --k)
            z.anz[k] += sq.value(4 + 10 - k).toInt();
        const double v = sq.value(2).toDouble();
        // A series without a positive total leaves its slot empty. A participant with no other
        // series does not appear in the list.
        if (!(v > 0)) continue;
        if (!z.zeile) {
            z.zeile = true;
            if (lauf.status) lauf.status(berechne + ": " + z.zuname + " " + z.vorname + " ...");
        }
        double wert = v;
        if (const auto zs = zuschlag.constFind(z.teilnehmerId); zs != zuschlag.constEnd())
            wert = MitZuschlag(v, *zs, schuss, zehntel);
        // The supplement is applied series by series and each result is rounded, so the total is a
        // sum of the figures stored in the slots.
        z.s[size_t(n)] = round1(wert);
        // Type 3 compares only the key of series 1, so no other is built for it.
        if (art != QLatin1String("3") || n == 1) {
            std::array<double, 61> ringe{};
            for (int i = 1; i <= 60; ++i)
                ringe[size_t(i)] = sq.value(13 + i).toDouble();
            z.d[size_t(n)] = DeckKey(ringe);
            z.hatD[n] = true;
        }
    }
    // Pointers are possible from here on because zeilen no longer grows.
    QList<Zeile*> ranked;
    for (Zeile& z : zeilen) {
        fortschritt.step();
        if (!z.zeile) continue;
        // These types rank by the best series: from here on slot 1 holds the best one, not the
        // first one, and unused slots up to e hold 0 instead of nothing. Types 2 and 3 keep their
        // series in numerical order.
        if (art == QLatin1String("1") || art == QLatin1String("4") || art == QLatin1String("5") ||
            art == QLatin1String("6")) {
            FloatList list{};
            for (int i = 1; i <= e; ++i)
                list[size_t(i - 1)] = {z.s[size_t(i)].value_or(0), z.d[size_t(i)]};
            SortFloatArray(list, e, art == QLatin1String("6") ? 2 : 1);
            for (int i = 1; i <= e; ++i) {
                z.s[size_t(i)] = list[size_t(i - 1)].summe;
                z.d[size_t(i)] = list[size_t(i - 1)].deck;
                z.hatD[i] = !z.d[size_t(i)].isEmpty();
            }
        }
        double summe = 0;
        // With five series allowed and three counted, 95, 98, 92, 97 and 0 are sorted to 98, 97,
        // 95, 92, 0 and give 290. Unsorted types add up their first three series.
        for (int i = 1; i <= std::min(gewertet, kSlots); ++i)
            summe += z.s[size_t(i)].value_or(0);
        z.summe = round1(summe);
        ranked.append(&z);
    }
    fortschritt.finish();

    status(lauf, QStringLiteral("Sortiere Daten ..."));
    // The ranks are assigned from this order, so the sort has to come first.
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Zeile* a, const Zeile* b) {
        return vergleiche(*a, *b, art, e, gewertet, gruppiert) < 0;
    });
    championship::AssignRanks(ranked, gruppiert, [](Zeile& z) { return z.klassenSchluessel; });

    status(lauf, QStringLiteral("Berechne Rang ..."));
    QStringList icols{"BEWERB_ID",     "TEILNEHMER_ID", "ZUNAME",    "VORNAME",   "VEREIN",     "UNTERBEWERB",
                      "BEZEICHNUNG",   "DATUM_VON",     "DATUM_BIS", "DISZIPLIN", "KLASSEN_ID", "SORTIERUNG",
                      "EXPORT_ANZAHL", "SUMME",         "ANZ_IZ",    "RANG"};
    for (int k = 10; k >= 1; --k)
        icols << QStringLiteral("ANZ_%1ER").arg(k);
    for (int n = 1; n <= kSlots; ++n)
        icols << QStringLiteral("S%1").arg(n) << QStringLiteral("D%1").arg(n);
    QStringList iparams;
    // Each parameter is named after its column, which lets the binds below use the column names.
    for (const QString& col : icols)
        iparams << ":" + col;
    // The names are built once, because the loop below binds 210 numbered columns for every
    // participant.
    QStringList anzNamen, sNamen, dNamen;
    for (int k = 10; k >= 1; --k)
        anzNamen << QStringLiteral("ANZ_%1ER").arg(k);
    for (int n = 1; n <= kSlots; ++n) {
        sNamen << QStringLiteral("S%1").arg(n);
        dNamen << QStringLiteral("D%1").arg(n);
    }
    RunListWork(bewerbId, [&] {
        // Clears the whole competition, not just this sub-competition: the table keeps only the
        // list calculated last.
        c.execute("delete from festgesamt where bewerb_id = :B", {{"B", bewerbId}});
        data::Query ins(c, "insert into festgesamt (" + icols.join(", ") + ") values (" + iparams.join(", ") +
                               ")");
        // An entry whose rank stays is not rewritten: each new version of an
        // entry costs a synchronous page write, a reprint changes few ranks.
        data::Query rang(
            c, "update festteilnehmerklassen set rang = :R where bewerb_id = :B and unterbewerb_id = :U "
               "and teilnehmer_id = :T and rang is distinct from :R");
        // Nulls that carry the type of their column, for slots without a series or key.
        const QVariant nullText(QMetaType::fromType<QString>());
        const QVariant nullNumber(QMetaType::fromType<double>());
        for (const Zeile* z : ranked) {
            ins.bind({{"BEWERB_ID", bewerbId},
                      {"TEILNEHMER_ID", z->teilnehmerId},
                      {"ZUNAME", data::cutToCharacters(z->zuname, 30)},
                      {"VORNAME", data::cutToCharacters(z->vorname, 30)},
                      {"VEREIN", data::cutToCharacters(z->verein, 50)},
                      {"UNTERBEWERB", unterbewerbName},
                      {"BEZEICHNUNG", bewerbName},
                      {"DATUM_VON", von},
                      {"DATUM_BIS", bis},
                      {"DISZIPLIN", z->disziplin},
                      {"KLASSEN_ID", z->klassenSchluessel},
                      {"SORTIERUNG", SortierungValue(z->sortierung)},
                      {"EXPORT_ANZAHL", z->exportAnzahl},
                      {"SUMME", z->summe},
                      {"ANZ_IZ", z->anzIz},
                      {"RANG", z->rang}});
            // anzNamen starts with the tens, so k = 10 is element 0 and k = 1 is element 9.
            for (int k = 10; k >= 1; --k)
                ins.bind(anzNamen[10 - k], z->anz[k]);
            for (int n = 1; n <= kSlots; ++n) {
                // Empty slots are bound as null explicitly; otherwise the statement, reused for
                // each participant, could carry over the value of the one before.
                ins.bind(sNamen[n - 1], z->s[size_t(n)] ? QVariant(*z->s[size_t(n)]) : nullNumber);
                ins.bind(dNamen[n - 1], z->hatD[n] ? QVariant(z->d[size_t(n)]) : nullText);
            }
            ins.exec();
            rang.bind({{"R", z->rang}, {"B", bewerbId}, {"U", unterbewerbId}, {"T", z->teilnehmerId}});
            rang.exec();
        }
    });
}

// Counts S1 to S50 only, the same range that SUMME50 adds up.
int AnzSerien(data::Dataset& l) {
    int n = 0;
    for (int i = 1; i <= 50; ++i)
        if (l.FieldByName(QStringLiteral("S%1").arg(i)).AsFloat() > 0) ++n;
    return n;
}

QString DruckKennung(data::Dataset& l) {
    // An EXPORT_ANZAHL of 3 marks ranks 1 to 3 with J and rank 4 with N; 0 marks nobody.
    const int anzahl = l.FieldByName("EXPORT_ANZAHL").AsInteger();
    return anzahl > 0 && l.FieldByName("RANG").AsInteger() <= anzahl ? QStringLiteral("J")
                                                                     : QStringLiteral("N");
}

// Makes a class name usable in a file name: letters, digits, blank, hyphen and underscore stay,
// anything else becomes an underscore. "Jugend/A" turns into "Jugend_A".
QString DateiTeil(const QString& klasse) {
    QString out;
    for (QChar ch : klasse)
        out += ch.isLetterOrNumber() || ch == QLatin1Char(' ') || ch == QLatin1Char('-') ||
                       ch == QLatin1Char('_')
                   ? ch
                   : QLatin1Char('_');
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return data::cutToCharacters(out, 100);
}

namespace {

// Serves as header line and as the sequence of the values. ANZ_SERIEN and DRUCK are calculated
// while writing; each other name has to be a column of BuildGesamtSQL.
const QStringList kExportSpalten = {
    "UNTERBEWERB", "TEILNEHMER_ID", "DISZIPLIN",  "ANREDE",     "RANG",          "ZUNAME", "VORNAME",
    "STRASSE",     "NATION",        "PLZ",        "ORT",        "VEREIN",        "SUMME",  "DATUM_VON",
    "DATUM_BIS",   "BEZEICHNUNG",   "GEB_DATUM",  "KLASSEN_ID", "EXPORT_ANZAHL", "ANZ_IZ", "SCHUETZEN_NR",
    "NAME",        "SUMME50",       "ANZ_SERIEN", "DRUCK"};

QString anzeige(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        if (data::dateMeansNone(t.date())) return {};
        // Midnight is taken as a date without a time, so the time is left out.
        return t.time() == QTime(0, 0) ? t.date().toString("dd.MM.yyyy") : t.toString("dd.MM.yyyy hh:mm:ss");
    }
    case QMetaType::QDate:
        return data::dateText(v.toDate());
    case QMetaType::Double:
        // Uses the user's decimal sign; the quotes added by zeile() keep a decimal comma apart
        // from the column separator.
        return QLocale().toString(v.toDouble());
    default:
        return v.toString();
    }
}

QByteArray zeile(const QStringList& werte) {
    QStringList quoted;
    // Copies each value because replace changes it. A quote inside a value is doubled, so a"b is
    // written as "a""b".
    for (QString w : werte)
        quoted << "\"" + w.replace("\"", "\"\"") + "\"";
    return cp1252::encode(quoted.join(",")) + "\r\n";
}

} // namespace

// Writes one file per class, starting a new one whenever DISZIPLIN changes. The list therefore has
// to be sorted by class; a class met again later would get a second, numbered file. Without an
// existing folder nothing is written.
void ExportFestGesamt(data::Dataset& l, const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    const QDir dir(folder);
    const QString root = QFileInfo(folder).canonicalFilePath();
    QFile file;
    QString klasse;
    bool first = true;
    QSet<QString> used;
    auto fail = [&](const QString& name) {
        throw std::runtime_error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                     .arg(name, file.errorString())
                                     .toStdString());
    };
    // A class's file is complete when the next class begins: the user learns
    // of it with the list's other files.
    auto finish = [&] {
        if (!file.isOpen()) return;
        file.close();
        report::noteListFile(file.fileName());
    };
    for (l.First(); !l.Eof(); l.Next()) {
        const QString d = l.FieldByName("DISZIPLIN").AsString();
        // The flag is needed for a first class with an empty name, which would otherwise equal the
        // initial klasse and open no file.
        if (first || d != klasse) {
            first = false;
            klasse = d;
            finish();
            QString base = QStringLiteral("GESAMT_") + DateiTeil(d);
            QString name = base + ".CSV";
            // Different classes can end up with the same name: "Jugend/A" and "Jugend_A" both give
            // GESAMT_Jugend_A.CSV, so the second becomes GESAMT_Jugend_A_2.CSV. Comparing in
            // capitals covers file systems that ignore case.
            for (int n = 2; used.contains(name.toUpper()); ++n)
                name = base + QStringLiteral("_%1.CSV").arg(n);
            used.insert(name.toUpper());
            const QString path = dir.filePath(name);
            // The file has to lie directly in the export folder. The second comparison resolves
            // links, so a folder reached through one is accepted too.
            if (QFileInfo(path).absolutePath() != root &&
                QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() != root)
                fail(name);
            // A QFile may be given a new name only while it is closed, which finish() has seen to.
            file.setFileName(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(name);
            file.write(zeile(kExportSpalten));
        }
        QStringList werte;
        for (const QString& col : kExportSpalten) {
            if (col == QLatin1String("ANZ_SERIEN"))
                werte << QString::number(AnzSerien(l));
            else if (col == QLatin1String("DRUCK"))
                werte << DruckKennung(l);
            else
                werte << anzeige(l.FieldByName(col).Value());
        }
        if (file.write(zeile(werte)) < 0) fail(file.fileName());
    }
    // No change of class follows the last one, so its file is closed and noted here.
    finish();
}

void GesamtAuswertung(TDM1& dm, const Lauf& lauf) {
    const int bewerbId = dm.TBewerb.FieldByName("BEWERB_ID").AsInteger();
    data::Dataset& u = dm.TUnterbewerb;
    if (!u.Active() || u.IsEmpty()) return;
    const int unterbewerbId = u.FieldByName("UNTERBEWERB_ID").AsInteger();
    data::Dataset& s = dm.TFestserien;
    const QString index = s.IndexFieldNames();
    const bool aktiv = s.Active();
    // Called after success as well as before rethrowing, so the series table gets its former order
    // back either way.
    auto restore = [&] {
        if (aktiv) s.setIndexFieldNames(index);
    };
    if (aktiv) s.setIndexFieldNames(QStringLiteral("BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID;SERIEN_ID"));
    // Has to agree with the rule in Berechnen, or the list would be ordered differently from its
    // ranks.
    const bool gruppiert = lauf.gruppiert || lauf.art == 2;
    const QString art = u.FieldByName("WERTUNGS_ART").AsString();
    const int e = u.FieldByName("SERIEN_ERLAUBT").AsInteger();
    const int c = u.FieldByName("SERIEN_GEWERTET").AsInteger();
    const QString sql = BuildGesamtSQL() + " where z.bewerb_id = :B" + OrderClause(art, e, c, gruppiert);
    auto liste = data::Dataset::query(dm.IBODatabase, sql, {{"B", bewerbId}});
    try {
        // The query is opened within the same run that wrote the rows, before another list of this
        // competition can replace them.
        RunListWork(bewerbId, [&] {
            Berechnen(dm, bewerbId, unterbewerbId, lauf);
            liste->Open();
        });
    } catch (...) {
        restore();
        throw;
    }
    restore();
    data::Dataset& b = dm.TBewerb;
    // More than six counted series get 48, up to six get 20.
    const double hoehe = c > 6 ? 48 : 20;
    const bool total = b.FieldByName("FEST_TOTAL_ANZEIGEN").AsString() == QLatin1String("T");
    GesamtDruck()({*liste, gruppiert, hoehe, total, false});
    // The rows read with the list, not read again: another station may
    // have printed another sub-competition's list meanwhile.
    liste->First();
    const bool export_ = DatenExportPfadExists();
    const QString folder = ZelvoConfig ? ZelvoConfig->GetDatenExportPfad() : QString();
    if (export_) {
        ExportToCSV({liste.get(), {}}, QStringLiteral("GESAMT.CSV"));
        // Older per-class and deck files: regular files of the folder only.
        const QDir dir(folder);
        // Has to come before the exports below, whose names match the same pattern. It also runs
        // for an ungrouped list, so no class files of an earlier grouped run remain beside it.
        for (const QFileInfo& f :
             dir.entryInfoList({QStringLiteral("GESAMT_*.CSV")}, QDir::Files | QDir::NoSymLinks))
            QFile::remove(f.absoluteFilePath());
        if (gruppiert) ExportFestGesamt(*liste, folder);
    }
    liste->Close();
    if (lauf.status) lauf.status(QString());
    // Competitions with deck series get a second printout, told apart by the last flag, and a CSV
    // file of their own.
    if (b.FieldByName("FEST_DECK").AsString() == QLatin1String("T")) {
        liste->Open();
        GesamtDruck()({*liste, gruppiert, hoehe, total, true});
        liste->Close();
        liste->Open();
        if (export_) ExportToCSV({liste.get(), {}}, QStringLiteral("GESAMT_DECKSERIEN.CSV"));
        liste->Close();
    }
}

} // namespace festgesamt
