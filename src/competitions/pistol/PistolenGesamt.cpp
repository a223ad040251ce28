/*
 * Builds the standings of one pistol event over its rounds and prints them. RundenGesamt prepares
 * the report form, then RundenGesamtBerechnen reads the rounds, entries and results into one
 * Teilnehmer per participant, orders them with vor and replaces the competition's RNDDATEN rows.
 * Its callback opens the query of RundenGesamtSQL on the new rows while the list work is still
 * running; printing and the CSV copy follow afterwards. The order is stated twice, in vor for the
 * ranks and in the SQL for the printed sequence, so a change to one has to be made in the other.
 */
#include "competitions/pistol/PistolenGesamt.h"

#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/pistol/PistolenListen.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Query.h"
#include "data/Types.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace pistol {

using championship::descending;
using championship::Wert;

namespace {

// One participant while the standings are computed, later written as one RNDDATEN row. A Wert
// without a value becomes NULL in the table, so a missing result stays distinct from 0.
struct Teilnehmer {
    int teilnehmerId = 0;
    int klasse = 0;
    Wert sortierung;
    QVariant vereinId;
    QString zuname, vorname, name, klassenName;
    bool mitVerein = false;
    std::array<Wert, kMaxRunden + 1> r{}; // by round position
    QList<double> g;                      // counted, best raw first
    double gesamt = 0;
    int anzIz = 0;
    // Set as soon as one result counts; without it the inner tens are compared as missing and
    // stored as NULL rather than 0.
    bool mitIz = false;
    Wert schnitt;
    int rang = 0;
};

// True when a ranks before b. Each step decides only while c is still 0: sort key, class, average
// (only with nachSchnitt), total, inner tens, then the counted results one by one. With equal
// totals and equal inner tens, a best result of 190 goes before one of 185.
bool vor(const Teilnehmer& a, const Teilnehmer& b, bool nachSchnitt) {
    int c = championship::ascending(a.sortierung, b.sortierung);
    if (!c) c = a.klasse < b.klasse ? -1 : (a.klasse > b.klasse ? 1 : 0);
    if (!c && nachSchnitt) c = descending(a.schnitt, b.schnitt);
    if (!c) c = descending(a.gesamt, b.gesamt);
    if (!c) c = descending(a.mitIz ? Wert(a.anzIz) : std::nullopt, b.mitIz ? Wert(b.anzIz) : std::nullopt);
    // The same depths as in the query's gOrder call. A participant with fewer counted results has
    // a missing value at the later places, not 0.
    const int tiefe = nachSchnitt ? 12 : 14;
    for (int i = 0; i < tiefe && !c; ++i) {
        const Wert x = i < a.g.size() ? Wert(a.g[i]) : std::nullopt;
        const Wert y = i < b.g.size() ? Wert(b.g[i]) : std::nullopt;
        c = descending(x, y);
    }
    // The id settles full ties, so two different participants never compare equal and the order
    // agrees with the query's last sort column.
    if (!c) c = a.teilnehmerId - b.teilnehmerId;
    return c < 0;
}

// gOrder(2) gives "r.g1 desc, r.g2 desc"; the caller supplies the commas around it.
QString gOrder(int n) {
    QStringList k;
    for (int i = 1; i <= n; ++i)
        k << QStringLiteral("r.g%1 desc").arg(i);
    return k.join(QStringLiteral(", "));
}

} // namespace

QString RundenGesamtCsvName(int art) {
    return art == 2 ? QStringLiteral("PISTOLEN_GESAMT_KLASSE.CSV") : QStringLiteral("PISTOLEN_GESAMT.CSV");
}

// RNDDATEN also holds participants who are not listed. The inner join with vereine and the
// condition gesamt > 0 drop them here and mirror the filter that RundenGesamtBerechnen applies
// before ranking.
QString RundenGesamtSQL(bool nachSchnitt) {
    QStringList cols{"r.pistolenbewerb", "r.disziplin", "r.rang",   "r.name",  "v.bezeichnung as verein",
                     "r.gesamt",         "r.schnitt",   "r.anz_iz", "r.punkte"};
    // Counted and round results alternate: g1, r1, g2, r2 up to g60, r60. g1 is the best result by
    // raw total and r1 the round with the lowest id, so the two need not be the same result.
    for (int i = 1; i <= 60; ++i)
        cols << QStringLiteral("r.g%1").arg(i) << QStringLiteral("r.r%1").arg(i);
    cols << "r.sortierung"
         << "r.zehntel"
         << "r.bewerb_id"
         << "r.teilnehmer_id"
         << "r.turnierklassen_id"
         << "r.wertklassen_id"
         << "r.mannschaft_id"
         << "r.zuname"
         << "r.vorname"
         << "r.verein_id"
         << "r.punktegesamt";
    return QStringLiteral("select ") + cols.join(QStringLiteral(", ")) +
           QStringLiteral(" from rnddaten r join vereine v on v.verein_id = r.verein_id "
                          "where r.bewerb_id = :BEWERB_ID and r.gesamt > 0 order by r.sortierung, "
                          "r.wertklassen_id desc, ") +
           (nachSchnitt ? QStringLiteral("r.schnitt desc, ") : QString()) +
           QStringLiteral("r.gesamt desc, r.anz_iz desc, ") + gOrder(nachSchnitt ? 12 : 14) +
           QStringLiteral(", r.teilnehmer_id");
}

// Settings, event name and round positions are read before the list work starts; the entries, the
// results and the rewrite of RNDDATEN run inside it.
int RundenGesamtBerechnen(const RundenAuftrag& a, const std::function<void(int)>& lesen) {
    data::Connection& c = DM1->IBODatabase;
    auto bewerb = data::Dataset::query(c,
                                       "select streicher, zuschlag_art, schnitt_bei_runden, schnitt_runden "
                                       "from bewerb where bewerb_id = :B",
                                       {{"B", a.bewerbId}});
    bewerb->Open();
    const int streicher = bewerb->FieldByName("STREICHER").AsInteger();
    const QString zuschlagArt = bewerb->FieldByName("ZUSCHLAG_ART").AsString();
    const bool schnitt = bewerb->FieldByName("SCHNITT_BEI_RUNDEN").AsString() == QLatin1String("T");
    const bool geschossene = bewerb->FieldByName("SCHNITT_RUNDEN").AsString() == QLatin1String("G");
    const QString event = c.selectValue("select bezeichnung from pistolenbewerb where bewerb_id = :B "
                                        "and pistolenbewerb_id = :P",
                                        {{"B", a.bewerbId}, {"P", a.pistolenbewerbId}})
                              .toString();
    // The rounds by position.
    QHash<int, int> position;
    {
        data::Query u(c,
                      "select unterbewerb_id from unterbewerb where bewerb_id = :B order by unterbewerb_id");
        u.bind("B", a.bewerbId);
        u.exec();
        // Positions start at 1, so the 0 that QHash::value returns for an unknown key can stand
        // for a round without a position. Rounds beyond kMaxRunden get none, as Teilnehmer::r has
        // no place for them.
        while (u.next() && position.size() < kMaxRunden)
            position.insert(u.value(0).toInt(), int(position.size()) + 1);
    }
    const int runden = int(position.size());
    // With 6 rounds and 2 dropped, 4 results count; with 6 or more dropped, none do.
    const int gezaehlt = streicher >= runden ? 0 : runden - streicher;
    championship::Fortschritt pacer(a.progress);

    RunListWork(a.bewerbId, [&] {
        // The participants' entries with class, shooter and club, read once;
        // then every result of the event, each participant's best first.
        struct Eintrag {
            QVariant vereinId;
            int zuschlag = 0, klasse = 0, schuss = 0;
            Wert sortierung;
            QString klassenName, zuname, vorname;
            bool mitVerein = false;
        };
        // Keyed by participant id. Results are matched against this hash, so those of a
        // participant without an entry in the event, or outside the requested class, are skipped.
        QHash<int, QList<Eintrag>> eintraege;
        {
            data::Query e(
                c, "select t.teilnehmer_id, t.verein_id, t.zuschlag, a.pistolenklassen_id, pk.schuss, "
                   "pk.sortierung, k.bezeichnung, s.zuname, s.vorname, "
                   "(select count(*) from vereine v where v.verein_id = t.verein_id) "
                   "from pistolen_teilnehmer_bewerb a join teilnehmer t on t.bewerb_id = a.bewerb_id "
                   "and t.teilnehmer_id = a.teilnehmer_id "
                   "join pistolenklassen pk on pk.bewerb_id = a.bewerb_id and pk.pistolenbewerb_id = "
                   "a.pistolenbewerb_id and pk.pistolenklassen_id = a.pistolenklassen_id "
                   "left join klassen k on k.klassen_id = pk.klassen_id "
                   "left join schuetzen s on s.schuetzen_id = t.schuetzen_id "
                   "where a.bewerb_id = :B and a.pistolenbewerb_id = :P and (:K = -1 or a.pistolenklassen_id = :K)");
            // K = -1 switches the class condition off, so anything but art 2 reads all classes of
            // the event.
            e.bind("B", a.bewerbId).bind("P", a.pistolenbewerbId).bind("K", a.art == 2 ? a.klasse : -1);
            e.exec();
            while (e.next()) {
                Eintrag x;
                x.vereinId = e.value(1);
                x.zuschlag = e.value(2).toInt();
                x.klasse = e.value(3).toInt();
                x.schuss = e.value(4).toInt();
                x.sortierung = e.isNull(5) ? std::nullopt : Wert(e.value(5).toDouble());
                x.klassenName = data::cutToCharacters(e.value(6).toString(), 250);
                x.zuname = e.value(7).toString();
                x.vorname = e.value(8).toString();
                x.mitVerein = e.value(9).toInt() > 0;
                eintraege[e.value(0).toInt()].append(x);
            }
        }
        QList<Teilnehmer> rows;
        QHash<int, int> index;
        QHash<int, int> q; // the position counter per participant
        {
            data::Query d(c, "select d.teilnehmer_id, d.unterbewerb_id, d.summe60, d.anz_iz from durchgang3 d "
                             "where d.bewerb_id = :B and d.pistolenbewerb_id = :P "
                             "order by d.teilnehmer_id, d.summe60 desc, d.anz_iz desc");
            d.bind("B", a.bewerbId).bind("P", a.pistolenbewerbId);
            d.exec();
            while (d.next()) {
                const int t = d.value(0).toInt();
                const auto es = eintraege.constFind(t);
                if (es == eintraege.cend()) continue;
                for (const Eintrag& x : *es) {
                    // index keeps the place in rows instead of a pointer, because append may move
                    // the elements. For the same reason the reference p is taken only after the
                    // append.
                    auto it = index.find(t);
                    if (it == index.end()) {
                        Teilnehmer p;
                        p.teilnehmerId = t;
                        p.vereinId = x.vereinId;
                        p.klasse = x.klasse;
                        p.sortierung = x.sortierung;
                        p.klassenName = x.klassenName;
                        p.zuname = x.zuname;
                        p.vorname = x.vorname;
                        p.name = p.zuname + QStringLiteral(" ") + p.vorname;
                        p.mitVerein = x.mitVerein;
                        it = index.insert(t, int(rows.size()));
                        rows.append(p);
                    }
                    Teilnehmer& p = rows[*it];
                    const int n = ++q[t];
                    const double roh = d.value(2).toDouble();
                    // A raw total of 0 leaves the round's column empty and adds nothing, so a
                    // handicap alone never makes a result.
                    if (roh > 0) {
                        const double h = Calc_Zuschlag(roh, x.zuschlag, zuschlagArt, x.schuss, false, true, true,
                                                       QStringLiteral("E"));
                        const int pos = position.value(d.value(1).toInt());
                        if (pos > 0) p.r[size_t(pos)] = h;
                        // n is the place in the descending raw order of the query. With one entry
                        // for the participant and gezaehlt 4, raw totals of 560, 550, 540, 530 and
                        // 520 lose the 520. The choice is made by raw total, while the sum and the
                        // G columns take the handicapped h.
                        if (n <= gezaehlt) {
                            p.g.append(h);
                            p.gesamt += h;
                            p.anzIz += d.value(3).toInt();
                            p.mitIz = true;
                        }
                    }
                    pacer.step();
                }
            }
        }
        if (schnitt)
            for (Teilnehmer& p : rows) {
                // A total of 540 from 3 results with 4 counted rounds gives 540 / 4 = 135, or 540
                // / 3 = 180 when only rounds shot divide. A divisor of 0 yields an average of 0
                // instead of a division by zero.
                int teiler = gezaehlt;
                if (geschossene)
                    teiler = int(std::count_if(p.g.begin(), p.g.end(), [](double v) { return v > 0; }));
                p.schnitt = teiler > 0 ? p.gesamt / teiler : 0.0;
            }
        // Pointers into rows, so the ranks reach the same objects that are inserted below; rows
        // must not grow from here on. Participants left out keep rang 0, which is stored as NULL.
        QList<Teilnehmer*> liste;
        for (Teilnehmer& p : rows)
            if (p.gesamt > 0 && p.mitVerein) liste.append(&p);
        // The average decides only when the divisor can differ between participants. With the
        // common divisor gezaehlt it would give the same order as the total.
        const bool nachSchnitt = schnitt && geschossene;
        std::sort(liste.begin(), liste.end(), [nachSchnitt](const Teilnehmer* x, const Teilnehmer* y) {
            return vor(*x, *y, nachSchnitt);
        });
        championship::AssignRanks(liste, true, [](const Teilnehmer& p) { return p.klasse; });

        EmptyTable(QStringLiteral("RNDDATEN"), a.bewerbId);
        // Column names and the placeholders in vals are matched by place, so a new column goes to
        // the same place in both. ZEHNTEL is the constant 'F' and needs no bind.
        QString cols =
            QStringLiteral("bewerb_id, teilnehmer_id, turnierklassen_id, wertklassen_id, sortierung, "
                           "verein_id, zuname, vorname, name, disziplin, zehntel, pistolenbewerb, gesamt, "
                           "anz_iz, schnitt, rang");
        QString vals = QStringLiteral(
            ":B, :T, :TK, :WK, :SORT, :V, :Z, :VN, :N, :D, 'F', :PB, :GES, :IZ, :SCHNITT, :RANG");
        for (int i = 1; i <= kMaxRunden; ++i) {
            cols += QStringLiteral(", r%1, g%1").arg(i);
            vals += QStringLiteral(", :R%1, :G%1").arg(i);
        }
        data::Query ins(c, QStringLiteral("insert into rnddaten (%1) values (%2)").arg(cols, vals));
        // One query object serves all rows. Each pass binds every placeholder again, the empty
        // ones as NULL, so no value of the previous participant remains.
        for (const Teilnehmer& p : rows) {
            ins.bind("B", a.bewerbId)
                .bind("T", p.teilnehmerId)
                .bind("TK", p.klasse)
                .bind("WK", championship::KlassenSchluessel(p.klasse))
                .bind("SORT", p.sortierung ? QVariant(*p.sortierung) : QVariant())
                .bind("V", p.vereinId)
                .bind("Z", p.zuname)
                .bind("VN", p.vorname)
                .bind("N", p.name)
                .bind("D", p.klassenName)
                .bind("PB", event)
                .bind("GES", p.g.isEmpty() ? QVariant() : QVariant(p.gesamt))
                .bind("IZ", p.mitIz ? QVariant(p.anzIz) : QVariant())
                .bind("SCHNITT", p.schnitt ? QVariant(*p.schnitt) : QVariant())
                .bind("RANG", p.rang > 0 ? QVariant(p.rang) : QVariant());
            for (int i = 1; i <= kMaxRunden; ++i) {
                const Wert& r = p.r[size_t(i)];
                ins.bind(QStringLiteral("R%1").arg(i), r ? QVariant(*r) : QVariant());
                // G1 takes g[0]. Places after the last counted result are NULL: with 4 counted
                // results, G5 and later stay empty.
                ins.bind(QStringLiteral("G%1").arg(i), i <= p.g.size() ? QVariant(p.g[i - 1]) : QVariant());
            }
            ins.exec();
        }
        pacer.finish();
        // Called after the last insert and before the list work ends, so the callback's query
        // reads the finished and ranked rows.
        if (lesen) lesen(runden);
    });
    return runden;
}

// The form has to live through the whole function: its query is opened in the callback and then
// serves both the print and the CSV copy. DM1->TBewerb must stand on a.bewerbId, because the title
// and the average settings come from that row while the calculation reads by id.
void RundenGesamt(const RundenAuftrag& a) {
    TfrmReportRundenPistolenGesamt form;
    form.Setup(DM1->TBewerb);
    TranslateReport(QStringLiteral("frmReportRundenPistolenGesamt"), form.RLReport);
    // Has to agree with the nachSchnitt of the calculation; otherwise the rows would print in
    // another sequence than their ranks.
    const bool nachSchnitt =
        DM1->TBewerb.FieldByName("SCHNITT_BEI_RUNDEN").AsString() == QLatin1String("T") &&
        DM1->TBewerb.FieldByName("SCHNITT_RUNDEN").AsString() == QLatin1String("G");
    RundenGesamtBerechnen(a, [&](int runden) {
        form.SetzeRunden(runden);
        form.Open(RundenGesamtSQL(nachSchnitt), {{"BEWERB_ID", a.bewerbId}});
    });
    // Set after TranslateReport so that it cannot replace these texts; until here both labels hold
    // only the placeholder from Setup.
    form.RLLabelRUNDE->setText(QStringLiteral("Gesamtliste Runden"));
    form.RLLabelPISTOLENBEWERB->setText(
        DM1->IBODatabase
            .selectValue(
                "select bezeichnung from pistolenbewerb where bewerb_id = :B and pistolenbewerb_id = :P",
                {{"B", a.bewerbId}, {"P", a.pistolenbewerbId}})
            .toString());
    // Without a configuration object the report opens as a preview.
    form.RLReport.run(ZelvoConfig ? ZelvoConfig->GetVorschau() : true);
    championship::ExportListCsv(*form.QRndDaten, RundenGesamtCsvName(a.art));
}

} // namespace pistol
