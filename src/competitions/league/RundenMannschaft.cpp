// The team list of one round: the championship's team ranking over the
// round's team members, printed with the championship's team list form.
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/MeisterMannschaft.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/league/RundenListen.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"

#include <memory>

namespace league {

QString RundenMitgliederSQL(bool mitKlasse) {
    QString r;
    // The single shots r1 to r60 go behind all other columns. TeamFold and the order by clauses
    // address columns by number, so a new column must not be slipped in before them.
    for (int n = 1; n <= 60; ++n)
        r += QStringLiteral(", d.r%1").arg(n);
    // Every class value is the team class's; classes of at most 40 shots
    // give no 60-shot total and no series 5 and 6.
    QString sql =
        QStringLiteral(
            "select rm.mannschaft_id, rm.bewerb_id, t.schuetzen_nr, rm.teilnehmer_id, "
            "case when tk.schuss > 40 then d.summe60 else 0 end as summe60, d.summe40, d.summe1, d.summe2, "
            "d.summe3, "
            "d.summe4, case when tk.schuss > 40 then d.summe5 else 0 end as summe5, "
            "case when tk.schuss > 40 then d.summe6 else 0 end as summe6, d.anz_iz, tk.schuss, tk.disziplin, "
            "m.bezeichnung, m.turnierklassen_id, k.bezeichnung as klassen_bezeichnung, "
            "cast(coalesce(t.zuname, '') || ' ' || coalesce(t.vorname, '') as varchar(61)) as name, "
            "t.zuschlag, "
            "t.zuschlag_art, cast(coalesce(k.bezeichnung, '') || ' ' || tk.disziplin || ' ' || tk.schuss as "
            "varchar(250)) as turnierklassen_bezeichnung, case when tk.zehntel = 'T' then 'T' else 'F' end "
            "as zehntel, "
            "tk.sortierung, d.summe_zuschlag, rm.unterbewerb_id") +
        r +
        QStringLiteral(
            " from rndmtei rm join teilnehmer_v1 t on t.bewerb_id = rm.bewerb_id and t.teilnehmer_id = "
            "rm.teilnehmer_id "
            "join durchgang2 d on d.bewerb_id = rm.bewerb_id and d.unterbewerb_id = rm.unterbewerb_id and "
            "d.teilnehmer_id = rm.teilnehmer_id join mannschaft m on m.bewerb_id = rm.bewerb_id and "
            "m.mannschaft_id = "
            "rm.mannschaft_id join turnierklassen tk on tk.bewerb_id = m.bewerb_id and tk.turnierklassen_id "
            "= "
            "m.turnierklassen_id left join klassen k on k.klassen_id = tk.klassen_id "
            "where rm.bewerb_id = :B and rm.mannschaft_id is not null");
    // The where clause is left open so that callers can append further conditions and an order.
    // The joins on teilnehmer_v1, durchgang2, mannschaft and turnierklassen are inner joins: a
    // member without a result in the round gives no row. With mitKlasse the caller has to bind
    // :TK.
    if (mitKlasse) sql += QStringLiteral(" and m.turnierklassen_id = :TK");
    return sql;
}

void MannschaftsauswertungRundeBerechnen(const RundenAuftrag& a) {
    data::Dataset& bewerb = DM1->TBewerb;
    const bool punkte = bewerb.FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");
    championship::MannschaftsQuelle quelle;
    // The numbers in this order count columns from 1: 5 is summe60, 12 summe6 and 11 summe5. They
    // name the computed columns, which are 0 for classes of at most 40 shots, whereas d.summe60
    // would sort by the stored value. Team id leads to keep each team's members together, and the
    // participant id settles ties.
    quelle.sql =
        RundenMitgliederSQL(a.mannschaftKlasse != -1) +
        QStringLiteral(" and rm.unterbewerb_id = :U order by rm.mannschaft_id, d.summe_zuschlag desc, "
                       "5 desc, d.summe40 desc, d.anz_iz desc, 12 desc, 11 desc, d.summe4 desc, "
                       "d.summe3 desc, d.summe2 desc, d.summe1 desc, rm.teilnehmer_id");
    quelle.params = {{"B", a.bewerbId}, {"U", a.unterbewerbId}};
    // Same condition as the one that added :TK to the statement; the two must change together.
    if (a.mannschaftKlasse != -1) quelle.params.insert(QStringLiteral("TK"), a.mannschaftKlasse);
    quelle.klassenSchluessel = championship::KlassenSchluessel;
    // The table is shared with the function object below, so it stays alive as long as quelle or a
    // copy of it does, and copying the function does not copy the points.
    auto tabelle = std::make_shared<PunkteTabelle>(a.bewerbId, QStringLiteral("M"));
    // Without point scoring each rank earns 0, whatever PUNKTE contains for the teams.
    quelle.punkte = [tabelle, punkte](int rang) { return punkte ? (*tabelle)(rang) : 0; };
    championship::MannschaftsauswertungBerechnen(quelle, a.progress);
}

void Mannschaftsauswertung(const RundenAuftrag& a) {
    data::Dataset& bewerb = DM1->TBewerb;
    // Read once, so that the form's layout and the order of its query follow the same value.
    const int einteilung = bewerb.FieldByName("MANN_EINTEILUNG").AsInteger();
    championship::TfrmReportMeisterMannschaft form;
    // The order of steps counts: the ranking fills the work table first, then the form is set up,
    // captioned and opened on those rows, all in one unit of work. A failure at any step therefore
    // leaves nothing half written.
    RunListWork(a.bewerbId, [&] {
        MannschaftsauswertungRundeBerechnen(a);
        form.Setup(bewerb, einteilung == 1);
        // The caption is the round's name alone, without the dates that RundenTitel adds.
        form.RLLabelGesamtliste->setText(
            DM1->IBODatabase
                .selectValue(
                    QStringLiteral(
                        "select bezeichnung from unterbewerb where bewerb_id = :B and unterbewerb_id = :U"),
                    {{"B", a.bewerbId}, {"U", a.unterbewerbId}})
                .toString());
        form.Open(championship::MannschaftsauswertungSQL(
            einteilung, bewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("B")));
    });
    // Output follows only when the unit of work has succeeded.
    form.RLReport.run(ZelvoConfig->GetVorschau());
    // The copy is taken from the form's own query, so it has the rows and order of the printed
    // list, and the form must still exist at this point.
    championship::ExportListCsv(*form.QMannschaftsauswertung, a.csv);
}

} // namespace league
