// The overall individual standing by rings over all rounds into RNDDATEN,
// with the finals' qualifiers, printed with TfrmReportRundenGesamt.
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
#include "data/Types.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace league {

using championship::descending;

namespace {

// Order of the overall standing. The average leads only if schnittZuerst is set; after the total
// and the inner tens, the first gKeys counted rounds are compared one by one, best round against
// best round. The participant number comes last, so different participants never compare as equal.
bool vor(const StandZeile& a, const StandZeile& b, bool schnittZuerst, int gKeys) {
    int c = championship::ascending(a.sortierung, b.sortierung);
    if (!c) c = a.klassenId - b.klassenId;
    if (!c && schnittZuerst) c = descending(a.schnitt, b.schnitt);
    if (!c) c = descending(a.gesamt, b.gesamt);
    if (!c) c = descending(double(a.anzIz), double(b.anzIz));
    for (int i = 0; i < gKeys && !c; ++i)
        c = descending(a.g[size_t(i)], b.g[size_t(i)]);
    if (!c) c = a.teilnehmerId - b.teilnehmerId;
    return c < 0;
}

// The sequence of keys from vor as SQL for the printed list. The ranks are calculated with vor but
// the rows are printed in this order, so a key added, dropped or moved in one has to change in the
// other as well.
QString orderSQL(bool schnittZuerst, int gKeys) {
    QStringList keys{QStringLiteral("r.sortierung"), QStringLiteral("r.wertklassen_id desc")};
    if (schnittZuerst) keys << QStringLiteral("r.schnitt desc");
    keys << QStringLiteral("r.gesamt desc") << QStringLiteral("r.anz_iz desc");
    for (int i = 1; i <= gKeys; ++i)
        keys << QStringLiteral("r.g%1 desc").arg(i);
    keys << QStringLiteral("r.teilnehmer_id");
    return QStringLiteral("order by ") + keys.join(QStringLiteral(", "));
}

} // namespace

// Takes the rounds of the given competition, but the settings from the row TBewerb stands on, so
// both must be the same competition.
RundenStand::RundenStand(int bewerbId) : bewerbId(bewerbId) {
    data::Dataset& b = DM1->TBewerb;
    runden = RundenIds(bewerbId);
    // Maps a round's number to its column index in the order of RundenIds: the third round gets 2
    // and ends up in R3.
    for (int j = 0; j < runden.size(); ++j)
        position.insert(runden[j], j);
    n = int(runden.size());
    const int streicher = b.FieldByName("STREICHER").AsInteger();
    // Rounds that count after the discards: 8 rounds with 2 discards leave 6. If there are as many
    // discards as rounds, or more, c is 0 and no round enters the total.
    c = streicher >= n ? 0 : n - streicher;
    schnittBeiRunden = b.FieldByName("SCHNITT_BEI_RUNDEN").AsBoolean();
    // G divides the average by the rounds shot, anything else by the rounds that count.
    schnittGeschossen = b.FieldByName("SCHNITT_RUNDEN").AsString() == QLatin1String("G");
}

// Average per round of the counted rounds. With 6 rounds counting and only 4 shot for a total of
// 1520, the mode G gives 1520 / 4 = 380, the other 1520 / 6 = 253.3. A divisor of 0 gives 0.
double RundenStand::Schnitt(const std::array<Wert, 60>& g, double summe) const {
    int teiler = c;
    if (schnittGeschossen) {
        teiler = 0;
        // Only counted rounds are in g, so the divisor cannot exceed their number. An empty round
        // or one that rounds to 0 is not taken as shot.
        for (const Wert& v : g)
            if (v && std::nearbyint(*v) != 0) ++teiler;
    }
    return teiler > 0 ? summe / teiler : 0.0;
}

// Inserts the given participants into RNDDATEN without removing old rows; the caller empties the
// table first. The statement is put together for the number of rounds at hand, and punkte decides
// whether the points per round are part of it.
void RndDatenSchreiben(const RundenStand& stand, const QList<StandZeile*>& zeilen, bool punkte) {
    const int bewerbId = stand.bewerbId;
    QStringList cols{QStringLiteral("bewerb_id"),
                     QStringLiteral("teilnehmer_id"),
                     QStringLiteral("turnierklassen_id"),
                     QStringLiteral("wertklassen_id"),
                     QStringLiteral("sortierung"),
                     QStringLiteral("verein_id"),
                     QStringLiteral("zuname"),
                     QStringLiteral("vorname"),
                     QStringLiteral("name"),
                     QStringLiteral("disziplin"),
                     QStringLiteral("zehntel"),
                     QStringLiteral("gesamt"),
                     QStringLiteral("anz_iz"),
                     QStringLiteral("schnitt"),
                     QStringLiteral("rang"),
                     QStringLiteral("punkte"),
                     QStringLiteral("punktegesamt")};
    // Only the round columns a participant can fill: the rounds and the counted ones.
    const int nR = stand.n, nG = stand.c;
    for (int i = 1; i <= nR; ++i)
        cols << QStringLiteral("r%1").arg(i);
    for (int i = 1; i <= nG; ++i)
        cols << QStringLiteral("g%1").arg(i);
    // Without points the rp and p columns are neither named here nor bound below. The two
    // conditions belong together, as a parameter bound must exist in the statement.
    for (int i = 1; punkte && i <= nR; ++i)
        cols << QStringLiteral("rp%1").arg(i);
    for (int i = 1; punkte && i <= nG; ++i)
        cols << QStringLiteral("p%1").arg(i);
    QStringList params;
    // Made from the column list itself, so names and values keep the same order: g3 becomes :G3.
    for (const QString& col : cols)
        params << QLatin1Char(':') + col.toUpper();
    data::Query ins(DM1->IBODatabase,
                    QStringLiteral("insert into rnddaten (%1) values (%2)")
                        .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    // Names for up to 60 rounds, prepared once instead of for each participant. They must equal
    // the upper-case column names above, and a competition may not have more rounds than that.
    std::array<QString, 60> rName, gName, rpName, pName;
    for (int i = 0; i < 60; ++i) {
        rName[size_t(i)] = QStringLiteral("R%1").arg(i + 1);
        gName[size_t(i)] = QStringLiteral("G%1").arg(i + 1);
        rpName[size_t(i)] = QStringLiteral("RP%1").arg(i + 1);
        pName[size_t(i)] = QStringLiteral("P%1").arg(i + 1);
    }
    // Works for any optional value; an empty one becomes NULL.
    const auto var = [](const auto& w) { return w ? QVariant(*w) : QVariant(); };
    // A rank of 0 stands for unranked and is written as NULL.
    for (const StandZeile* z : zeilen) {
        ins.bind("BEWERB_ID", bewerbId)
            .bind("TEILNEHMER_ID", z->teilnehmerId)
            .bind("TURNIERKLASSEN_ID", z->turnierklassenKey)
            .bind("WERTKLASSEN_ID", z->wertklassenKey)
            .bind("SORTIERUNG", var(z->sortierung))
            .bind("VEREIN_ID", z->vereinId)
            .bind("ZUNAME", z->zuname)
            .bind("VORNAME", z->vorname)
            .bind("NAME", z->zuname + QLatin1Char(' ') + z->vorname)
            .bind("DISZIPLIN", data::cutToCharacters(z->klasse, 250))
            .bind("ZEHNTEL", z->zehntel)
            .bind("GESAMT", z->gesamt)
            .bind("ANZ_IZ", z->anzIz)
            .bind("SCHNITT", var(z->schnitt))
            .bind("RANG", z->rang > 0 ? QVariant(z->rang) : QVariant())
            .bind("PUNKTE", var(z->punkte))
            .bind("PUNKTEGESAMT", var(z->punkteGesamt));
        // Rounds not shot are bound as NULL, which also clears the value the statement still holds
        // from the preceding participant.
        for (size_t i = 0; i < size_t(nR); ++i) {
            ins.bind(rName[i], var(z->r[i]));
            if (punkte) ins.bind(rpName[i], var(z->rp[i]));
        }
        for (size_t i = 0; i < size_t(nG); ++i) {
            ins.bind(gName[i], var(z->g[i]));
            if (punkte) ins.bind(pName[i], var(z->p[i]));
        }
        ins.exec();
    }
}

// Gathers each participant's rounds from DURCHGANG2, adds up the best of them, ranks per class,
// rewrites RNDDATEN and hands the ranked participants on as candidates for the final. TBewerb must
// stand on the competition of the order, because the scoring settings are read from it.
void RundenGesamtBerechnen(const RundenAuftrag& a) {
    data::Connection& con = DM1->IBODatabase;
    data::Dataset& bewerb = DM1->TBewerb;
    const bool beste = bewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("B");
    const int anzahlBeste = bewerb.FieldByName("ANZAHL_BESTE_SERIEN").AsInteger();
    const bool einzel = bewerb.FieldByName("ZUSCHLAG_EINZELWERTUNG").AsBoolean();
    const bool mannschaft = bewerb.FieldByName("ZUSCHLAG_MANNSCHAFTSWERTUNG").AsBoolean();
    const RundenStand stand(a.bewerbId);
    championship::Fortschritt pacer(a.progress);

    RunListWork(a.bewerbId, [&] {
        // Every result with its participant, his class and shooter, each
        // participant's rounds together and best first.
        QString sql = QStringLiteral(
            "select d.teilnehmer_id, d.unterbewerb_id, d.summe60, d.anz_iz, t.turnierklassen_id, "
            "t.verein_id, "
            "t.zuschlag, t.zuschlag_art, t.klasse, t.finale, tk.schuss, tk.sortierung, tk.zehntel, s.zuname, "
            "s.vorname, v.bezeichnung, v.verein_id from durchgang2 d join teilnehmer_v1 t on t.bewerb_id = "
            "d.bewerb_id and t.teilnehmer_id = d.teilnehmer_id join turnierklassen tk on tk.bewerb_id = "
            "t.bewerb_id "
            "and tk.turnierklassen_id = t.turnierklassen_id join schuetzen s on s.schuetzen_id = "
            "t.schuetzen_id "
            "left join vereine v on v.verein_id = t.verein_id where d.bewerb_id = :B");
        if (a.scope == 2) sql += QStringLiteral(" and t.turnierklassen_id = :K");
        // The loop below relies on this order twice: a participant's rows must be adjacent to be
        // gathered into one entry, and best first so that the first ones are those that count.
        sql += QStringLiteral(" order by d.teilnehmer_id, d.summe60 desc, d.anz_iz desc");
        data::Query q(con, sql);
        q.bind("B", a.bewerbId);
        if (a.scope == 2) q.bind("K", a.klasse);
        pacer.start(con.selectValue(QStringLiteral("select count(*) from durchgang2 where bewerb_id = :B"),
                                    {{"B", a.bewerbId}})
                        .toInt());
        q.exec();
        QList<StandZeile> zeilen;
        // The finals mark per participant, kept beside the rows because only the candidates at the
        // end need it.
        QHash<int, QString> flags;
        // Position of the result among the participant's own, best first; it starts again at 0
        // with each participant.
        int i = 0;
        while (q.next()) {
            const int t = q.value(0).toInt();
            // A new number starts a new entry. What belongs to the participant is taken from his
            // first row only, as it is the same in all of them.
            if (zeilen.isEmpty() || zeilen.last().teilnehmerId != t) {
                StandZeile z;
                z.teilnehmerId = t;
                z.klassenId = q.value(4).toInt();
                z.turnierklassenKey = z.klassenId;
                z.wertklassenKey = championship::KlassenSchluessel(z.klassenId);
                z.vereinId = q.isNull(5) ? QVariant() : q.value(5);
                z.klasse = q.value(8).toString();
                z.sortierung = q.isNull(11) ? Wert() : Wert(q.value(11).toDouble());
                z.zehntel = q.value(12).toString();
                z.zuname = q.value(13).toString();
                z.vorname = q.value(14).toString();
                z.verein = q.value(15).toString();
                z.hatVerein = !q.isNull(16);
                z.zuschlag = q.value(6).toInt();
                z.zuschlagArt = q.value(7).toString();
                z.schuss = q.value(10).toInt();
                flags.insert(t, q.value(9).toString());
                zeilen.append(z);
                i = 0;
            }
            // Fetched after the append, which may move the entries.
            StandZeile& z = zeilen.last();
            const double summe60 = q.value(2).toDouble();
            const auto pos = stand.position.constFind(q.value(1).toInt());
            if (summe60 > 0 && pos != stand.position.constEnd()) {
                // The handicap is added to each round separately, so the total contains it once
                // per counted round.
                const double h = Calc_Zuschlag(summe60, z.zuschlag, z.zuschlagArt,
                                               EinzelSchuss(z.schuss, beste, anzahlBeste),
                                               data::Field::toBoolean(z.zehntel, data::FieldType::String),
                                               einzel, mannschaft, QStringLiteral("E"));
                // The same value goes to two places: r is ordered by round, g by result. Three
                // rounds of 372, 380 and 365 without handicap and with one discard give r = 372,
                // 380, 365, g = 380, 372 and a total of 752.
                z.r[size_t(*pos)] = h;
                if (i < stand.c) {
                    z.g[size_t(i)] = h;
                    z.gesamt += h;
                    // Inner tens of discarded rounds do not count, so this tie-break covers the
                    // same rounds as the total.
                    z.anzIz += q.value(3).toInt();
                }
            }
            ++i;
            pacer.step();
        }
        q.close();
        // Only possible now that g and the total are complete. If the competition shows no
        // average, the value stays empty and is written as NULL.
        if (stand.schnittBeiRunden)
            for (StandZeile& z : zeilen)
                z.schnitt = stand.Schnitt(z.g, z.gesamt);

        // The ranking query's rows, in its order.
        QList<StandZeile*> liste;
        // Without a counted total or an existing club a participant gets no rank. He remains in
        // zeilen and so still appears in RNDDATEN. From here on pointers into zeilen are in use
        // and it must not grow.
        for (StandZeile& z : zeilen)
            if (z.gesamt > 0 && z.hatVerein) liste.append(&z);
        // The average goes before the total only if it is shown and divides by the rounds shot.
        // RundenGesamtSQL repeats this condition and the number of round keys, and both places
        // have to agree.
        const bool schnittZuerst = stand.schnittBeiRunden && stand.schnittGeschossen;
        const int gKeys = schnittZuerst ? 12 : 14;
        std::sort(liste.begin(), liste.end(), [&](const StandZeile* x, const StandZeile* y) {
            return vor(*x, *y, schnittZuerst, gKeys);
        });
        // The sort has put each class together; the rank is stored in zeilen through the pointers,
        // so this has to come before the writing.
        championship::AssignRanks(liste, true, [](const StandZeile& z) { return z.klassenId; });

        EmptyTable(QStringLiteral("RNDDATEN"), a.bewerbId);
        // All participants, not just the ranked ones in liste.
        QList<StandZeile*> alle;
        for (StandZeile& z : zeilen)
            alle.append(&z);
        // This standing goes by rings, so the points per round are left out.
        RndDatenSchreiben(stand, alle, false);

        QList<championship::FinalKandidat> kandidaten;
        // Candidates are passed in ranking order and with the total including the handicap.
        for (const StandZeile* z : liste)
            kandidaten.append({z->teilnehmerId, z->klassenId, z->rang, z->gesamt,
                               data::cutToCharacters(z->klasse, 250), z->zuname, z->vorname, z->verein,
                               z->zehntel, flags.value(z->teilnehmerId)});
        // A class number limits the finals rows to that class, -1 stands for all classes.
        championship::FinalZeilen(a.bewerbId, a.scope == 2 ? a.klasse : -1, kandidaten);
    });
    pacer.finish();
}

// Reads the settings afresh from TBewerb, so its row must not change between the calculation and
// the opening of the report.
QString RundenGesamtSQL() {
    data::Dataset& b = DM1->TBewerb;
    const bool schnittZuerst = b.FieldByName("SCHNITT_BEI_RUNDEN").AsBoolean() &&
                               b.FieldByName("SCHNITT_RUNDEN").AsString() == QLatin1String("G");
    return TfrmReportRundenGesamt::SelectSQL() + orderSQL(schnittZuerst, schnittZuerst ? 12 : 14);
}

// The report reads what the calculation has just written, hence the order of the calls within the
// block. Printing and the CSV follow after it.
void RundenGesamt(const RundenAuftrag& a) {
    data::Dataset& bewerb = DM1->TBewerb;
    TfrmReportRundenGesamt form;
    RunListWork(a.bewerbId, [&] {
        RundenGesamtBerechnen(a);
        form.Setup(bewerb);
        // The number of rounds sets the height of the detail band and has to be known to the form
        // before it opens its query.
        const int n = int(RundenIds(a.bewerbId).size());
        form.anzahl_runden = n;
        form.RLBandDETAIL->setHeight(RingeZeilenHoehe(n));
        form.Open(RundenGesamtSQL());
    });
    form.Run(ZelvoConfig->GetVorschau());
    form.ExportCsv(a.csv);
    // Only datasets already open are read again; a closed one stays closed.
    for (data::Dataset* d : {&DM1->TTeilnehmer, &DM1->TFinale})
        if (d->Active()) d->Refresh();
}

} // namespace league
