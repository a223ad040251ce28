/*
 * Builds the individual and the team ranking, prints each and exports it as CSV. The two entry
 * points at the end turn the current row of DM1->TBewerb into an order, set up a report form and
 * hand the calculation a callback that opens the form's query. The calculation reads results into
 * memory, sorts and ranks there, rewrites the work table and calls back last, so report and CSV
 * both draw on the dataset opened in that callback. The comparators here and the order clauses of
 * the list queries express the same ranking and have to be changed together.
 */
#include "competitions/championship/muzzleloader/VorderladerListen.h"

#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/Rangliste.h"
#include "core/datamodule/RowLock.h"
#include "core/widgets/GridTools.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/Query.h"

#include <QProgressBar>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace championship {

namespace {

// Sizes the arrays of a team and the run of T and GES columns in the insert, so a larger value
// needs further columns in the table too.
constexpr int kMitglieder = 12;

// Null stays apart from 0 on the way through: an empty column is read as nullopt here and written
// back as null by toVariant.
Wert num(const data::Query& q, int column) {
    if (q.isNull(column)) return std::nullopt;
    return q.value(column).toDouble();
}

QVariant toVariant(const Wert& w) { return w ? QVariant(*w) : QVariant(); }

// A total listed as a whole number (half to even, as the data module's
// integer reading of a float does); empty counts 0.
double ganzzahl(const QVariant& v) { return v.isNull() ? 0.0 : std::nearbyint(v.toDouble()); }

// One result in memory. anz[0] holds ANZ10 and anz[9] ANZ1, so a rising index walks from the best
// ring down. rang stays 0 for a result that is not ranked, and that 0 is stored as null.
struct Einzel {
    int teilnehmerId = 0;
    QString zuname, vorname, verein, disziplin;
    int turnierklassenId = 0;
    Wert sortierung;
    double summe60 = 0;
    Wert anz[10];  // ANZ10 .. ANZ1
    Wert ablage;
    int rang = 0;
};

// Sort order of the individual list: the first comparison that is not 0 decides. Within a class,
// of two totals of 87 the one with three tens comes before the one with two. The participant id
// stands last so that equal results under equal names still have a fixed order, as in
// VorderladerGesamtSQL.
bool einzelVor(const Einzel& a, const Einzel& b) {
    int c = ascending(a.sortierung, b.sortierung);
    // The class key descending is the class id ascending.
    if (!c) c = a.turnierklassenId < b.turnierklassenId ? -1 : (a.turnierklassenId > b.turnierklassenId ? 1 : 0);
    if (!c) c = descending(a.summe60, b.summe60);
    for (int i = 0; i < 10 && !c; ++i) c = descending(a.anz[i], b.anz[i]);
    if (!c) c = descending(a.ablage, b.ablage);
    if (!c) c = ascending(a.zuname, b.zuname);
    if (!c) c = ascending(a.vorname, b.vorname);
    if (!c) c = a.teilnehmerId - b.teilnehmerId;
    return c < 0;
}

// One team built up from its member rows. mitglieder counts every member, also those past the
// twelfth, while t, ges and anz take the first twelve only. schnitt holds the largest Ablage, not
// an average, and stays empty when no counted member has one above 0.
struct Team {
    int mannschaftId = 0;
    int klasse = 0;
    Wert sortierung;
    QString klassenName, bezeichnung;
    double schuss = 0;
    int mitglieder = 0;
    QString t[kMitglieder];
    Wert ges[kMitglieder];
    std::array<int, 10> anz{};  // ANZ10 .. ANZ1
    Wert schnitt;
    double gesamt = 0;
    int rang = 0;
};

} // namespace

// Lists the ranked rows in the order of einzelVor. Class keys are stored reversed, so descending
// puts the lower class id first. The coalesce calls keep a missing first name from turning the
// whole joined name into null.
QString VorderladerGesamtSQL() {
    return QStringLiteral("select bewerb_id, teilnehmer_id, rang, zuname, vorname, verein, turnierklassen_id, "
                          "sortierung, cast(disziplin as varchar(200)) as disziplin, datum_von, datum_bis, "
                          "bezeichnung, summe60, anz10, anz9, anz8, anz7, anz6, anz5, anz4, anz3, anz2, anz1, t1, "
                          "schnitt, coalesce(zuname, '') || ' ' || coalesce(vorname, '') as name from gesamt "
                          "where bewerb_id = :BEWERB_ID and summe60 > 0 order by sortierung, turnierklassen_id desc, "
                          "summe60 desc, %1, t1 desc, zuname, vorname, teilnehmer_id")
        .arg(RingOrderSQL());
}

// The class columns lead the order only for the value 1, matching proKlasse in
// VorderladerMannschaftBerechnen. mannschaft_id at the end settles full ties the way the sort
// there does.
QString VorderladerMannschaftSQL(int mannEinteilung) {
    return QStringLiteral("select * from mannschaftsauswertung where bewerb_id = :BEWERB_ID and gesamt > 0 order by ") +
           (mannEinteilung == 1 ? QStringLiteral("sortierung, turnierklassen_id desc, ") : QString()) +
           QStringLiteral("gesamt desc, ") + RingOrderSQL() + QStringLiteral(", mannschaft_id");
}

// Reads, sorts and ranks in memory, then replaces the competition's rows in GESAMT. The dates and
// the title come from the current row of TBewerb and are copied into each inserted row, so that
// row has to be the competition named in the order.
void VorderladerGesamtBerechnen(const VorderladerAuftrag& a, const std::function<void()>& lesen) {
    data::Connection& c = DM1->IBODatabase;
    data::Dataset& bewerb = DM1->TBewerb;
    const QVariant datumVon = bewerb.FieldByName("DATUM_VON").Value();
    const QVariant datumBis = bewerb.FieldByName("DATUM_BIS").Value();
    const QString titel = bewerb.FieldByName("BEZEICHNUNG").AsString();
    Fortschritt pacer(a.progress);

    RunListWork(a.bewerbId, [&] {
        // Every result with its participant, club and class in one read.
        QList<Einzel> rows;
        {
            QString sql = QStringLiteral(
                "select d.teilnehmer_id, d.zuname, d.vorname, d.verein_bezeichnung, d.turnierklassen_id, "
                "d.sortierung, d.disziplin, d.summe60, d.anz10, d.anz9, d.anz8, d.anz7, d.anz6, d.anz5, d.anz4, "
                "d.anz3, d.anz2, d.anz1, d.t1 from durchgang_v1 d where d.bewerb_id = :B");
            if (a.modus == 2) sql += QStringLiteral(" and d.turnierklassen_id = :TK");
            sql += QStringLiteral(" order by d.teilnehmer_id");
            data::Query q(c, sql);
            q.bind("B", a.bewerbId);
            if (a.modus == 2) q.bind("TK", a.turnierklassenId);
            q.exec();
            while (q.next()) {
                Einzel r;
                r.teilnehmerId = q.value(0).toInt();
                r.zuname = q.value(1).toString();
                r.vorname = q.value(2).toString();
                r.verein = q.value(3).toString();
                r.turnierklassenId = q.value(4).toInt();
                r.sortierung = num(q, 5);
                r.disziplin = q.value(6).toString();
                r.summe60 = ganzzahl(q.value(7));
                // Columns 8 to 17 are anz10 down to anz1 as the select list has them, and 18 is
                // t1. A column added in front of them shifts these numbers.
                for (int i = 0; i < 10; ++i) r.anz[i] = num(q, 8 + i);
                r.ablage = num(q, 18);
                rows.append(r);
            }
        }

        // The list points into rows, so the ranks set through it reach the rows inserted below.
        // rows must not grow or shrink from here on, or the pointers would dangle. Results with a
        // total of 0 stay out of the list; they are still inserted, with RANG null.
        QList<Einzel*> liste;
        for (Einzel& r : rows)
            if (r.summe60 > 0) liste.append(&r);
        std::sort(liste.begin(), liste.end(), [](const Einzel* x, const Einzel* y) { return einzelVor(*x, *y); });
        AssignRanks(liste, true, [](const Einzel& r) { return r.turnierklassenId; });

        // Only this competition's rows of the shared work table. The discipline
        // goes in as text the engine turns into the blob itself: writing a
        // blob from here costs three more calls a row.
        c.execute(QStringLiteral("delete from gesamt where bewerb_id = :B"), {{"B", a.bewerbId}});
        pacer.start(int(rows.size()));
        // One statement serves all rows. The single parameter ABLAGE fills both t1, which the list
        // query sorts by, and schnitt, which the report prints.
        data::Query ins(c, QStringLiteral(
                               "insert into gesamt (bewerb_id, teilnehmer_id, zuname, vorname, verein, "
                               "turnierklassen_id, sortierung, disziplin, datum_von, datum_bis, bezeichnung, summe60, "
                               "anz10, anz9, anz8, anz7, anz6, anz5, anz4, anz3, anz2, anz1, t1, schnitt, rang) "
                               "values (:B, :T, :ZUNAME, :VORNAME, :VEREIN, :TK, :SORT, cast(:D as varchar(200)), "
                               ":VON, :BIS, :TITEL, "
                               ":S60, :A10, :A9, :A8, :A7, :A6, :A5, :A4, :A3, :A2, :A1, :ABLAGE, :ABLAGE, :RANG)"));
        static const QString anzNamen[10] = {"A10", "A9", "A8", "A7", "A6", "A5", "A4", "A3", "A2", "A1"};
        for (const Einzel& r : rows) {
            ins.bind("B", a.bewerbId)
                .bind("T", r.teilnehmerId)
                .bind("ZUNAME", r.zuname)
                .bind("VORNAME", r.vorname)
                .bind("VEREIN", r.verein)
                .bind("TK", KlassenSchluessel(r.turnierklassenId))
                .bind("SORT", toVariant(r.sortierung))
                .bind("D", r.disziplin)
                .bind("VON", datumVon)
                .bind("BIS", datumBis)
                .bind("TITEL", titel)
                .bind("S60", r.summe60)
                .bind("ABLAGE", toVariant(r.ablage))
                .bind("RANG", r.rang > 0 ? QVariant(r.rang) : QVariant());
            for (int i = 0; i < 10; ++i) ins.bind(anzNamen[i], toVariant(r.anz[i]));
            ins.exec();
            pacer.step();
        }
        if (lesen) lesen();
    });
}

// Works like the individual list but first gathers member rows into teams. The inner join on
// durchgang drops members without a result, while the left join on schuetzen keeps a member whose
// shooter record is missing.
void VorderladerMannschaftBerechnen(const VorderladerAuftrag& a, const std::function<void()>& lesen) {
    data::Connection& c = DM1->IBODatabase;
    const int einteilung = DM1->TBewerb.FieldByName("MANN_EINTEILUNG").AsInteger();
    Fortschritt pacer(a.progress);

    RunListWork(a.bewerbId, [&] {
        // The member rows: team, the team's class, the result with its rings.
        // A name longer than the work table's column is cut to it. The names
        // come from the shooter as TEILNEHMER_V1 gives them, without the
        // view's further joins.
        QString sql = QStringLiteral(
            "select t.mannschaft_id, t.teilnehmer_id, d.summe60, tk.schuss, tk.disziplin, tk.disziplin_mannschaft, "
            "m.bezeichnung, m.turnierklassen_id, tk.sortierung, "
            "cast(substring(coalesce(s.zuname, '') || ' ' || coalesce(s.vorname, '') from 1 for 50) as varchar(50)) "
            "as name, d.t1, d.r1, d.r2, d.r3, d.r4, d.r5, d.r6, d.r7, d.r8, d.r9, d.r10 "
            "from teilnehmer t left join schuetzen s on s.schuetzen_id = t.schuetzen_id "
            "join durchgang d on d.bewerb_id = t.bewerb_id and d.teilnehmer_id = t.teilnehmer_id "
            "join mannschaft m on m.bewerb_id = t.bewerb_id and m.mannschaft_id = t.mannschaft_id "
            "join turnierklassen tk on tk.bewerb_id = m.bewerb_id and tk.turnierklassen_id = m.turnierklassen_id "
            "where t.bewerb_id = :B and t.mannschaft_id > 0");
        if (a.modus == 2) sql += QStringLiteral(" and m.turnierklassen_id = :TK");
        // No order: the members are sorted below (the database would sort the
        // wide result rows before the first one comes).
        data::Query QData(c, sql);
        QData.bind("B", a.bewerbId);
        if (a.modus == 2) QData.bind("TK", a.turnierklassenId);
        QData.exec();
        struct Mitglied {
            int mannschaftId, teilnehmerId, klasse;
            Wert sortierung;
            QString klassenName, bezeichnung, name;
            double schuss, summe, ablage;
            double ringe[10];
        };
        QList<Mitglied> mitglieder;
        while (QData.next()) {
            Mitglied m;
            m.mannschaftId = QData.value(0).toInt();
            // Each member's total is rounded before the team adds it up: 86.5 and 87.5 count as 86
            // and 88, so the team gets 174.
            m.summe = ganzzahl(QData.value(2));
            m.schuss = QData.value(3).toDouble();
            const QString disziplinM = QData.value(5).toString();
            m.klassenName = disziplinM.isEmpty() ? QData.value(4).toString() : disziplinM;
            m.bezeichnung = QData.value(6).toString();
            m.klasse = QData.value(7).toInt();
            m.sortierung = num(QData, 8);
            m.name = QData.value(9).toString();
            m.ablage = QData.value(10).toDouble();
            for (int k = 0; k < 10; ++k) m.ringe[k] = QData.value(11 + k).toDouble();
            m.teilnehmerId = QData.value(1).toInt();
            mitglieder.append(m);
        }
        // By team, then participant id: the order in which members count.
        std::sort(mitglieder.begin(), mitglieder.end(), [](const Mitglied& x, const Mitglied& y) {
            return x.mannschaftId != y.mannschaftId ? x.mannschaftId < y.mannschaftId : x.teilnehmerId < y.teilnehmerId;
        });
        pacer.start(int(mitglieder.size()));

        QList<Team> teams;
        for (const Mitglied& m : mitglieder) {
            pacer.step();
            // A new team starts where the id changes, which works only because the rows were
            // sorted by team just above. The reference below is taken after the append, since
            // growing the list can move its elements.
            if (teams.isEmpty() || teams.last().mannschaftId != m.mannschaftId) {
                Team t;
                t.mannschaftId = m.mannschaftId;
                t.klasse = m.klasse;
                t.sortierung = m.sortierung;
                t.klassenName = m.klassenName;
                t.bezeichnung = m.bezeichnung;
                t.schuss = m.schuss;
                teams.append(t);
            }
            Team& t = teams.last();
            const int i = t.mitglieder++;
            // Index 12 is the thirteenth member: counted, but left out of names, totals, ring
            // counts and Ablage.
            if (i >= kMitglieder) continue;
            t.t[i] = m.name;
            t.ges[i] = m.summe;
            int anz[10];
            Calc_Anzahl(m.ringe, 10, anz);
            for (int k = 0; k < 10; ++k) t.anz[k] += anz[k];
            // Keeps the largest Ablage: 3.5, 0 and 4.2 leave 4.2. A null was read as 0 and so does
            // not set it.
            if (m.ablage > t.schnitt.value_or(0)) t.schnitt = m.ablage;
        }
        for (Team& t : teams)
            for (const Wert& g : t.ges) t.gesamt += g.value_or(0);

        QList<Team*> liste;
        for (Team& t : teams)
            if (t.gesamt > 0) liste.append(&t);
        // The same setting steers the sort and the ranks here and, in the caller, the query's
        // order and the report's class group.
        const bool proKlasse = einteilung == 1;
        // After the class come the total, the counts from tens down to ones and the team id; the
        // Ablage takes no part in the order.
        std::sort(liste.begin(), liste.end(), [proKlasse](const Team* x, const Team* y) {
            int c = 0;
            if (proKlasse) {
                c = ascending(x->sortierung, y->sortierung);
                if (!c) c = x->klasse < y->klasse ? -1 : (x->klasse > y->klasse ? 1 : 0);
            }
            if (!c) c = descending(x->gesamt, y->gesamt);
            for (int k = 0; k < 10 && !c; ++k) c = descending(double(x->anz[k]), double(y->anz[k]));
            if (!c) c = x->mannschaftId - y->mannschaftId;
            return c < 0;
        });
        AssignRanks(liste, proKlasse, [](const Team& t) { return t.klasse; });

        EmptyTable(QStringLiteral("MANNSCHAFTSAUSWERTUNG"), a.bewerbId);
        // Each name serves as column and, with a colon in front, as parameter, so the two halves
        // of the insert cannot fall out of step. All 50 names need a binding below.
        QStringList cols{"BEWERB_ID", "MANNSCHAFT_ID", "TURNIERKLASSEN_ID", "SORTIERUNG", "KLASSEN_NAME",
                         "BEZEICHNUNG", "SCHUSS", "SCHNITT", "GESAMT", "RANG"};
        for (int i = 1; i <= kMitglieder; ++i) cols << QStringLiteral("T%1").arg(i) << QStringLiteral("GES%1").arg(i);
        for (int r = 10; r >= 1; --r) cols << QStringLiteral("ANZ%1").arg(r);
        for (int k = 1; k <= 6; ++k) cols << QStringLiteral("SUMSERIE%1").arg(k);
        QStringList marks;
        for (const QString& col : cols) marks << QLatin1Char(':') + col;
        data::Query ins(c, QStringLiteral("insert into mannschaftsauswertung (%1) values (%2)")
                               .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (const Team& t : teams) {
            ins.bind("BEWERB_ID", a.bewerbId)
                .bind("MANNSCHAFT_ID", t.mannschaftId)
                .bind("TURNIERKLASSEN_ID", KlassenSchluessel(t.klasse))
                .bind("SORTIERUNG", toVariant(t.sortierung))
                .bind("KLASSEN_NAME", t.klassenName)
                .bind("BEZEICHNUNG", t.bezeichnung)
                .bind("SCHUSS", t.schuss)
                .bind("SCHNITT", toVariant(t.schnitt))
                .bind("GESAMT", t.gesamt)
                .bind("RANG", t.rang > 0 ? QVariant(t.rang) : QVariant());
            // A team of three fills T1 to T3 and GES1 to GES3. The other slots are bound to null
            // explicitly, so nothing of the previous team can remain in the reused statement.
            for (int i = 0; i < kMitglieder; ++i)
                ins.bind(QStringLiteral("T%1").arg(i + 1), i < t.mitglieder ? QVariant(t.t[i]) : QVariant())
                    .bind(QStringLiteral("GES%1").arg(i + 1), toVariant(t.ges[i]));
            for (int k = 0; k < 10; ++k) ins.bind(QStringLiteral("ANZ%1").arg(10 - k), t.anz[k]);
            for (int k = 1; k <= 6; ++k) ins.bind(QStringLiteral("SUMSERIE%1").arg(k), 0.0);
            ins.exec();
        }
        if (lesen) lesen();
    });
}

// ---------------------------------------------------------------- reports

namespace {

// Margins of 110 on both sides keep the caption centred on the body. The Kopf band has to exist
// already, so AddListHeader runs first.
void centredCaption(report::Report& r) {
    auto& l = r.band(QStringLiteral("Kopf"))->addLabel({110, 40, r.bodyWidth() - 220, 18}, QStringLiteral("Gesamtliste"));
    l.setAlignment(Qt::AlignCenter);
    l.setBold(true);
}

} // namespace

TfrmReportVorderladerGesamt::TfrmReportVorderladerGesamt() : RLReport(QStringLiteral("Gesamtauswertung")) {
    RLReport.setHtmlExport(true);
}

void TfrmReportVorderladerGesamt::Setup(data::Dataset& bewerb) {
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    RLImageLOGO = AddListHeader(r, bewerb, QStringLiteral("Gesamtliste"), 80);
    centredCaption(r);

    auto& klasse = r.addGroup(QStringLiteral("TURNIERKLASSEN_ID"));
    auto& head = klasse.addHeader(40, QStringLiteral("Klasse"));
    auto& name = head.addField({0, 2, w, 18}, QStringLiteral("DISZIPLIN"));
    name.setBold(true);
    name.setShrinkToFit(true);
    name.setName(QStringLiteral("DISZIPLIN"));
    auto& row = r.addBand(report::BandType::Detail, 15, QStringLiteral("Zeile"));

    double x = 0;
    // x carries the left edge from one column to the next, so the calls below have to stay in
    // print order. Widths of 35, 175, 160 and 60 put the first ring column at 430. A caption goes
    // into the class header at the same x as its field.
    auto column = [&](const QString& caption, const QString& field, double width, bool zahl, bool zehntel = false) {
        auto& f = row.addField({x, 0, width - 3, 15}, field);
        f.setName(field);
        if (zahl) {
            f.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            SetFloatFieldHook(f, zehntel);
        } else {
            f.setGrow(true);
        }
        if (!caption.isEmpty()) {
            auto& h = head.addLabel({x, 22, width - 3, 16}, caption);
            h.setBold(true);
            h.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        x += width;
    };
    column({}, QStringLiteral("RANG"), 35, true);
    column({}, QStringLiteral("NAME"), 175, false);
    column({}, QStringLiteral("VEREIN"), 160, false);
    column(QStringLiteral("Gesamt"), QStringLiteral("SUMME60"), 60, true);
    for (int ring = 10; ring >= 1; --ring)
        column(QString::number(ring), QStringLiteral("ANZ%1").arg(ring), 24, true);
    column(QStringLiteral("Abl."), QStringLiteral("SCHNITT"), 45, true, true);
    LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString());
}

// The report is given a plain pointer to dsGesamt, which in turn reads from QGesamt, so the form
// has to live until the run and the CSV copy are done.
void TfrmReportVorderladerGesamt::Open(int bewerbId) {
    QGesamt = data::Dataset::query(DM1->IBODatabase, VorderladerGesamtSQL(), {{"BEWERB_ID", bewerbId}});
    QGesamt->Open();
    dsGesamt = std::make_unique<DatasetRowSource>(*QGesamt);
    RLReport.setRowSource(dsGesamt.get());
}

TfrmReportVorderladerMannschaft::TfrmReportVorderladerMannschaft() : RLReport(QStringLiteral("Mannschaftsauswertung")) {
    RLReport.setHtmlExport(true);
}

void TfrmReportVorderladerMannschaft::Setup(data::Dataset& bewerb, bool klassenGruppe) {
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    RLImageLOGO = AddListHeader(r, bewerb, QStringLiteral("Mannschaftsliste"), 80);
    centredCaption(r);
    if (klassenGruppe) {
        RLGroupKLASSE = &AddTeamClassGroup(r);
    }
    auto& row = r.addBand(report::BandType::Detail, 115, QStringLiteral("Zeile"));
    auto& rang = row.addField({0, 0, 40, 16}, QStringLiteral("RANG"));
    rang.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetFloatFieldHook(rang, false);
    auto& team = row.addField({50, 0, w - 150, 16}, QStringLiteral("BEZEICHNUNG"));
    team.setBold(true);
    team.setShrinkToFit(true);
    auto& gesamt = row.addField({w - 90, 0, 90, 16}, QStringLiteral("GESAMT"));
    gesamt.setName(QStringLiteral("GESAMT"));
    gesamt.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gesamt.setBold(true);
    SetFloatFieldHook(gesamt, false);
    AddMemberLines(row, 50, 20, [](report::FieldText& ges) { SetFloatFieldHook(ges, false); });
    LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString());
}

// mannEinteilung has to agree with the klassenGruppe given to Setup: in one running list the
// classes mix, and a class group would start anew at each change.
void TfrmReportVorderladerMannschaft::Open(int bewerbId, int mannEinteilung) {
    QManAus = data::Dataset::query(DM1->IBODatabase, VorderladerMannschaftSQL(mannEinteilung),
                                   {{"BEWERB_ID", bewerbId}});
    QManAus->Open();
    dsManAus = std::make_unique<DatasetRowSource>(*QManAus);
    RLReport.setRowSource(dsManAus.get());
}

// ---------------------------------------------------------------- the lists

namespace {

// A class id matters only with modus 2; otherwise -1 goes into the order, so a leftover choice has
// no effect.
VorderladerAuftrag auftrag(int modus, int turnierklassenId, QProgressBar* progress) {
    VorderladerAuftrag a;
    a.bewerbId = DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
    a.modus = modus;
    a.turnierklassenId = modus == 2 ? turnierklassenId : -1;
    a.progress = progress;
    return a;
}

void fertig(QProgressBar* progress) {
    if (!progress) return;
    progress->hide();
    progress->setValue(0);
}

} // namespace

// The layout comes first; the callback then opens the form's query during the calculation. If the
// calculation throws, neither the report nor the CSV is reached. The progress bar is hidden before
// the run, so it is gone by the time a preview shows.
void VorderladerGesamtauswertung(int modus, int turnierklassenId, QProgressBar* progress) {
    data::Dataset& bewerb = DM1->TBewerb;
    const VorderladerAuftrag a = auftrag(modus, turnierklassenId, progress);
    TfrmReportVorderladerGesamt form;
    form.Setup(bewerb);
    VorderladerGesamtBerechnen(a, [&] { form.Open(a.bewerbId); });
    fertig(progress);
    form.RLReport.run(ZelvoConfig->GetVorschau());
    ExportListCsv(*form.QGesamt, modus == 1 ? QStringLiteral("VORDERLADER_GESAMT.CSV")
                                            : QStringLiteral("VORDERLADER_TEIL.CSV"));
}

// einteilung decides the layout and the query order here, while the calculation reads the same
// field again itself, so TBewerb must stay on its row in between.
void VorderladerMannschaftsauswertung(int modus, int turnierklassenId, QProgressBar* progress) {
    data::Dataset& bewerb = DM1->TBewerb;
    const VorderladerAuftrag a = auftrag(modus, turnierklassenId, progress);
    const int einteilung = bewerb.FieldByName("MANN_EINTEILUNG").AsInteger();
    TfrmReportVorderladerMannschaft form;
    form.Setup(bewerb, einteilung == 1);
    VorderladerMannschaftBerechnen(a, [&] { form.Open(a.bewerbId, einteilung); });
    fertig(progress);
    form.RLReport.run(ZelvoConfig->GetVorschau());
    ExportListCsv(*form.QManAus, modus == 1 ? QStringLiteral("VORDERLADER_MANNSCHAFT_GESAMT.CSV")
                                            : QStringLiteral("VORDERLADER_MANNSCHAFT_TEIL.CSV"));
}

} // namespace championship
