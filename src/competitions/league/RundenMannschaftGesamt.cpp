// The team standings over all rounds by rings (league with dropped team
// rounds, three-position with the members' names) into
// MANNSCHAFTSAUSWERTUNG, printed with TfrmReportRundenMannschaftGesamt.
#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/MeisterMannschaft.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/league/ReportRunden.h"
#include "competitions/league/RundenListen.h"
#include "competitions/league/RundenTeams.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/Query.h"

#include <algorithm>
#include <cmath>

namespace league {

using championship::descending;

namespace {

// The number of member columns GES1 to GES12 and T1 to T12. TeamFold limits the counted members to
// it, which keeps the slot index in MannschaftGesamtBerechnen within the arrays.
constexpr int kMitglieder = 12;

// The member order within a team and round by MANN_ANZAHL_WERTUNGSART.
QString mitgliederOrder(bool dreiStellung, bool besteMitglieder, int einteilung) {
    // Team and round must stay the first two keys: the reading loop notices a new team or round
    // only by comparing a row with the one before.
    QString o = QStringLiteral(" order by rm.mannschaft_id, rm.unterbewerb_id");
    // Only the first members of each round count, so this order decides who they are: the best
    // results here, otherwise the lowest participant ids.
    if (besteMitglieder) {
        if (!dreiStellung) o += QStringLiteral(", d.summe_zuschlag desc");
        // Column 5 is the computed summe60, which is 0 for classes of at most 40 shots.
        if (einteilung == 1) o += QStringLiteral(", 5 desc");
        o += QStringLiteral(", d.summe40 desc");
    }
    return o + QStringLiteral(", rm.teilnehmer_id");
}

// Repeats for the printed query the keys by which MannschaftGesamtBerechnen ranks the
// three-position teams: total, series 6 to 1, the counts of 10 to 7, then the team id. Change both
// together, or the rows would no longer follow their ranks.
QString dreiStellungOrder(int einteilung) {
    QStringList keys;
    if (einteilung == 1) keys << QStringLiteral("sortierung") << QStringLiteral("turnierklassen_id desc");
    keys << QStringLiteral("gesamt desc");
    for (int s = 6; s >= 1; --s)
        keys << QStringLiteral("sumserie%1 desc").arg(s);
    for (int r = 10; r >= 7; --r)
        keys << QStringLiteral("anz%1 desc").arg(r);
    keys << QStringLiteral("mannschaft_id");
    return QStringLiteral("order by ") + keys.join(QStringLiteral(", "));
}

} // namespace

TeamZeile& TeamFold::team(const data::Query& q) {
    const int id = q.value(0).toInt();
    // Only the last team is compared, so rows sorted otherwise would create the same team twice.
    // The returned reference is good until the next team is appended.
    if (teams.isEmpty() || teams.last().mannschaftId != id) {
        TeamZeile t;
        t.mannschaftId = id;
        t.bezeichnung = q.value(15).toString();
        t.klassenId = q.value(16).toInt();
        t.schuss = q.value(13).toInt();
        t.disziplin = q.value(14).toString();
        t.klassenName = q.value(17).toString();
        t.zehntel = q.value(22).toString();
        t.sortierung = q.isNull(23) ? Wert() : Wert(q.value(23).toDouble());
        teams.append(t);
    }
    return teams.last();
}

TeamMitglied TeamFold::mitglied(const data::Query& q) const {
    TeamMitglied m;
    m.teilnehmerId = q.value(3).toInt();
    m.unterbewerbId = q.value(25).toInt();
    m.name = q.value(18).toString();
    const int klassenSchuss = q.value(13).toInt();
    // The 60-shot total is used only with teams divided by class and a class of exactly 60 shots.
    // In any other case the member enters with the 40-shot total and the first 40 shots: a 60-shot
    // class without that division counts summe40.
    const bool sechzig = einteilung == 1 && klassenSchuss == 60;
    m.sechzig = sechzig;
    for (int s = 0; s < 6; ++s)
        m.serie[size_t(s)] = q.value(6 + s).toDouble();
    // Null stays empty here, while the series above turn null into 0.
    m.anzIz = q.isNull(12) ? Zahl() : Zahl(q.value(12).toInt());
    const double summe = q.value(sechzig ? 4 : 5).toDouble();
    // The surcharge is worked out for the shots that count for a team, hence MannschaftSchuss and
    // the type M, where the individual lists use EinzelSchuss and E.
    m.wert = Calc_Zuschlag(summe, q.value(19).toInt(), q.value(20).toString(),
                           championship::MannschaftSchuss(klassenSchuss, einteilung, beste, anzahlBeste),
                           data::Field::toBoolean(q.value(22), data::FieldType::String), einzel, mannschaft,
                           QStringLiteral("M"));
    // The shots are read from kRingSpalte on, which has to match the place where
    // RundenMitgliederSQL appends r1.
    double ringe[60];
    for (int n = 0; n < 60; ++n)
        ringe[n] = q.value(kRingSpalte + n).toDouble();
    int anz[10];
    // Only the counted shots are tallied, so the ring counts fit the total chosen above. Index 0
    // holds the tens and index 9 the ones, the order in which TeamsSchreiben binds ANZ10 to ANZ1.
    Calc_Anzahl(ringe, sechzig ? 60 : 40, anz);
    for (int k = 0; k < 10; ++k)
        m.anz[size_t(k)] = anz[k];
    return m;
}

TeamFold::TeamFold() {
    // The settings come from the competition the dataset stands on, and are read once so that all
    // members are valued by the same rules.
    data::Dataset& bewerb = DM1->TBewerb;
    einteilung = bewerb.FieldByName("MANN_EINTEILUNG").AsInteger();
    // A setting of 15 is cut to 12, the number of member columns. With 0 no member counts, and the
    // teams keep a total of 0.
    gewertet = std::min(bewerb.FieldByName("MANN_ANZAHL_GEWERTET").AsInteger(), kMitglieder);
    beste = bewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("B");
    anzahlBeste = bewerb.FieldByName("ANZAHL_BESTE_SERIEN").AsInteger();
    einzel = bewerb.FieldByName("ZUSCHLAG_EINZELWERTUNG").AsBoolean();
    mannschaft = bewerb.FieldByName("ZUSCHLAG_MANNSCHAFTSWERTUNG").AsBoolean();
    besteMitglieder = bewerb.FieldByName("MANN_ANZAHL_WERTUNGSART").AsInteger() == 2;
}

void TeamsSchreiben(int bewerbId, const QList<TeamZeile*>& teams, int runden, bool namen, bool punkte) {
    // This one list gives both the column names and the parameter names, so the two halves of the
    // insert can't drift apart. Each name added here needs a bind in the loop below.
    QStringList cols{"BEWERB_ID",   "MANNSCHAFT_ID", "TURNIERKLASSEN_ID", "SORTIERUNG", "KLASSEN_NAME",
                     "BEZEICHNUNG", "SCHUSS",        "ZEHNTEL",           "GESAMT",     "SCHNITT",
                     "RANG",        "PUNKTE"};
    for (int s = 1; s <= 6; ++s)
        cols << QStringLiteral("SUMSERIE%1").arg(s);
    for (int r = 10; r >= 1; --r)
        cols << QStringLiteral("ANZ%1").arg(r);
    for (int k = 1; k <= kMitglieder; ++k)
        cols << QStringLiteral("GES%1").arg(k);
    // The name columns exist in the statement only when namen is set, so the bind below tests the
    // same flag.
    for (int k = 1; namen && k <= kMitglieder; ++k)
        cols << QStringLiteral("T%1").arg(k);
    // Only the rounds the competition has are named; the remaining R columns are left to the
    // table's default.
    for (int j = 1; j <= runden; ++j)
        cols << QStringLiteral("R%1").arg(j);
    QStringList marks;
    for (const QString& col : cols)
        marks << QLatin1Char(':') + col;
    data::Query ins(DM1->IBODatabase,
                    QStringLiteral("insert into mannschaftsauswertung (%1) values (%2)")
                        .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    const auto var = [](const auto& w) { return w ? QVariant(*w) : QVariant(); };
    for (const TeamZeile* t : teams) {
        // A rank of 0 is stored as null, meaning listed but not ranked. PUNKTE is null for a
        // standing by rings, which keeps it apart from a team that earned 0 points.
        ins.bind("BEWERB_ID", bewerbId)
            .bind("MANNSCHAFT_ID", t->mannschaftId)
            .bind("TURNIERKLASSEN_ID", championship::KlassenSchluessel(t->klassenId))
            .bind("SORTIERUNG", var(t->sortierung))
            .bind("KLASSEN_NAME", t->designation)
            .bind("BEZEICHNUNG", t->bezeichnung)
            .bind("SCHUSS", t->schuss)
            .bind("ZEHNTEL", t->zehntel)
            .bind("GESAMT", t->gesamt)
            .bind("SCHNITT", var(t->schnitt))
            .bind("RANG", t->rang > 0 ? QVariant(t->rang) : QVariant())
            .bind("PUNKTE", punkte ? QVariant(t->punkte) : QVariant());
        for (int s = 0; s < 6; ++s)
            ins.bind(QStringLiteral("SUMSERIE%1").arg(s + 1), t->sumSerie[size_t(s)]);
        for (int r = 0; r < 10; ++r)
            ins.bind(QStringLiteral("ANZ%1").arg(10 - r), t->anz[size_t(r)]);
        for (int k = 0; k < kMitglieder; ++k) {
            ins.bind(QStringLiteral("GES%1").arg(k + 1), var(t->ges[size_t(k)]));
            if (namen)
                ins.bind(QStringLiteral("T%1").arg(k + 1),
                         t->t[size_t(k)].isEmpty() ? QVariant() : QVariant(t->t[size_t(k)]));
        }
        for (int j = 0; j < runden; ++j)
            ins.bind(QStringLiteral("R%1").arg(j + 1), var(t->r[size_t(j)]));
        ins.exec();
    }
}

void MannschaftGesamtBerechnen(const RundenAuftrag& a, bool dreiStellung) {
    const RundenStand stand(a.bewerbId);
    TeamFold fold;
    const int streicher = DM1->TBewerb.FieldByName("STREICHER_MANNSCHAFT").AsInteger();
    championship::Fortschritt pacer(a.progress);
    RunListWork(a.bewerbId, [&] {
        // The three-position standing always covers every team class, whatever class the page has
        // chosen.
        const bool filter = !dreiStellung && a.mannschaftKlasse != -1;
        data::Query q(DM1->IBODatabase,
                      RundenMitgliederSQL(filter) +
                          mitgliederOrder(dreiStellung, fold.besteMitglieder, fold.einteilung));
        q.bind("B", a.bewerbId);
        if (filter) q.bind("TK", a.mannschaftKlasse);
        q.exec();
        // The start values of -1 make the first row begin a new count.
        int runde = -1, k = 0, letzteTeam = -1;
        while (q.next()) {
            TeamZeile& t = fold.team(q);
            const int u = q.value(25).toInt();
            // The round alone would not do: when a team's last row and the next team's first row
            // belong to the same round, only the team id shows the change.
            if (t.mannschaftId != letzteTeam || u != runde) {
                k = 0;
                runde = u;
                letzteTeam = t.mannschaftId;
            }
            ++k;
            pacer.step();
            const auto pos = stand.position.constFind(u);
            // The team was already created above, so one whose members are all skipped is still
            // written, with total 0 and no rank. k rises before this test, so with 3 counted
            // members the fourth row of a round is passed over.
            if (k > fold.gewertet || pos == stand.position.constEnd()) continue;
            const TeamMitglied m = fold.mitglied(q);
            const size_t i = size_t(k - 1);
            t.gesamt += m.wert;
            // Slot i belongs to the i-th member in the order of each round. GES1 thus sums the
            // first-placed results over the rounds, not necessarily those of one person.
            t.ges[i] = t.ges[i].value_or(0) + m.wert;
            // A round gets a value only when a counted member shot in it; without one it stays
            // empty and is stored as null, not as 0.
            t.r[size_t(*pos)] = t.r[size_t(*pos)].value_or(0) + m.wert;
            for (size_t r = 0; r < 10; ++r)
                t.anz[r] += m.anz[r];
            for (size_t s = 0; s < 6; ++s)
                t.sumSerie[s] += m.serie[s];
            if (dreiStellung) t.t[i] = m.name;
        }
        q.close();

        QList<TeamZeile*> liste, alle;
        for (TeamZeile& t : fold.teams) {
            // "discipline shots class" for the standings.
            t.designation = QStringLiteral("%1 %2 %3").arg(t.disziplin).arg(t.schuss).arg(t.klassenName);
            // Only the league drops rounds.
            if (!dreiStellung && streicher > 0) {
                // The array is used from index 1, hence j + 1. A round without a result goes in as
                // 0.
                TeilerArray werte{};
                for (int j = 0; j < 60; ++j)
                    werte[size_t(j + 1)] = t.r[size_t(j)].value_or(0);
                SortRundenArray(werte, streicher, stand.n);
                // What is left above 0 are the dropped results; each zeroes the first round holding it.
                for (int j = 1; j <= 60; ++j) {
                    if (werte[size_t(j)] <= 0) continue;
                    // Comparing doubles for equality works because the values were copied from
                    // these same fields. If two rounds of 1080 are both dropped, the first pass
                    // sets the earlier one to 0, so the second pass finds the later one.
                    for (auto& r : t.r)
                        if (r && *r == werte[size_t(j)]) {
                            r = 0.0;
                            break;
                        }
                }
                // The total is built again from what is left: with 1100, 1080 and 1120 and the
                // 1080 dropped, it becomes 2220.
                t.gesamt = 0;
                for (const auto& r : t.r)
                    t.gesamt += r.value_or(0);
            }
            double summe = 0;
            // The three-position average uses whole rings per round: 1100.4 and 1099.6 enter as
            // 1100 each, giving 1100 over two rounds. The league averages the exact values.
            for (int j = 0; j < stand.n; ++j)
                summe +=
                    dreiStellung ? std::nearbyint(t.r[size_t(j)].value_or(0)) : t.r[size_t(j)].value_or(0);
            t.schnitt = stand.n > 0 ? summe / stand.n : 0.0;
            // All teams are written, but only those with a total above 0 are ranked. The pointers
            // aim into fold.teams, which must not grow any more.
            alle.append(&t);
            if (t.gesamt > 0) liste.append(&t);
        }
        const bool klassen = fold.einteilung == 1;
        const bool b = fold.beste;
        std::sort(liste.begin(), liste.end(), [&](const TeamZeile* x, const TeamZeile* y) {
            int c = 0;
            if (klassen) {
                c = championship::ascending(x->sortierung, y->sortierung);
                if (!c) c = x->klassenId - y->klassenId;
            }
            if (!c) c = descending(x->gesamt, y->gesamt);
            // Series are compared from 6 down to 1, except in the league under best-series
            // scoring, where they go from 1 up to 6.
            for (int s = 0; s < 6 && !c; ++s) {
                const size_t i = size_t(dreiStellung || !b ? 5 - s : s);
                c = descending(x->sumSerie[i], y->sumSerie[i]);
            }
            // The three-position ranking looks only at the tens to sevens, as its printed order
            // does.
            for (size_t r = 0; r < (dreiStellung ? 4 : 10) && !c; ++r)
                c = descending(double(x->anz[r]), double(y->anz[r]));
            if (!c) c = x->mannschaftId - y->mannschaftId;
            return c < 0;
        });
        // Ranks restart per class only when the teams are divided by class, the same condition
        // under which the sort puts classes together. Otherwise one sequence runs through all
        // teams.
        championship::AssignRanks(liste, klassen, [](const TeamZeile& t) { return t.klassenId; });
        // Emptied only after the members have been read and ranked, and in the same unit of work
        // as the inserts, so a failure restores the former list.
        EmptyTable(QStringLiteral("MANNSCHAFTSAUSWERTUNG"), a.bewerbId);
        TeamsSchreiben(a.bewerbId, alle, stand.n, dreiStellung, false);
    });
    pacer.finish();
}

QString MannschaftGesamtSQL(bool dreiStellung) {
    data::Dataset& b = DM1->TBewerb;
    const int einteilung = b.FieldByName("MANN_EINTEILUNG").AsInteger();
    // Each standing has its own select and order; both read MANNSCHAFTSAUSWERTUNG as the
    // calculation left it, so this query makes sense only after MannschaftGesamtBerechnen.
    if (dreiStellung) return TfrmReportRundenMannschaftGesamt::SelectSQL() + dreiStellungOrder(einteilung);
    // The league's order is the championship team ranking's.
    return championship::MannschaftsauswertungSQL(einteilung, b.FieldByName("WERTUNGSART").AsString() ==
                                                                  QLatin1String("B"));
}

void MannschaftGesamtDrucken(const RundenAuftrag& a, bool dreiStellung) {
    data::Dataset& bewerb = DM1->TBewerb;
    TfrmReportRundenMannschaftGesamt form;
    // Calculation, setup and opening share one unit of work, inside which the calculation starts
    // its own. The query has to be opened after the calculation to see the new rows.
    RunListWork(a.bewerbId, [&] {
        MannschaftGesamtBerechnen(a, dreiStellung);
        form.Setup(bewerb, bewerb.FieldByName("MANN_EINTEILUNG").AsInteger() == 1);
        form.RLBandDETAIL->setHeight(MannschaftZeilenHoehe(int(RundenIds(a.bewerbId).size())));
        form.Open(MannschaftGesamtSQL(dreiStellung));
    });
    // Reached only when the calculation succeeded; the CSV copy follows once the preview or print
    // has returned.
    form.Run(ZelvoConfig->GetVorschau());
    form.ExportCsv(a.csv);
}

void MannschaftGesamt(const RundenAuftrag& a) {
    MannschaftGesamtDrucken(a, false);
}
void DreiStellungMannschaftGesamt(const RundenAuftrag& a) {
    MannschaftGesamtDrucken(a, true);
}

} // namespace league
