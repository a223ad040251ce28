#include "competitions/championship/MeisterMannschaft.h"

#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/Rangliste.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/NumberFormat.h"
#include "data/Query.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace championship {

namespace {

constexpr int kMaxMitglieder = 12;

bool tenths(const QVariant& flag) {
    return data::Field::toBoolean(flag, data::FieldType::String);
}

struct Team {
    int mannschaftId = 0;
    int klasse = 0;
    QVariant sortierung;
    QString klassenName, bezeichnung, zehntel;
    double schuss = 0;
    int gezaehlt = 0;
    QString t[kMaxMitglieder];
    std::optional<double> ges[kMaxMitglieder];
    std::optional<int> anzIz[kMaxMitglieder];
    std::optional<double> s[6][kMaxMitglieder];
    std::optional<int> anz[10]; // ANZ10 .. ANZ1
    double gesamt = 0;
    double sumSerie[6] = {};
    int anzIzSumme = 0;
    int rang = 0;
    std::optional<int> punkte;
};

QString seriesKeys(bool wertungsartB) {
    QStringList k;
    for (int i = 0; i < 6; ++i)
        k.append(QStringLiteral("sumserie%1 desc").arg(wertungsartB ? i + 1 : 6 - i));
    return k.join(QStringLiteral(", "));
}

} // namespace

double MannschaftBandHoehe(int n) {
    if (n <= 3) return 51;
    if (n <= 6) return 72;
    if (n <= 9) return 93;
    return 115;
}

QString MannschaftsauswertungSQL(int mannEinteilung, bool wertungsartB) {
    const QString order =
        mannEinteilung == 1
            ? QStringLiteral("sortierung, turnierklassen_id desc, gesamt desc, anz_iz desc, %1, %2")
            : QStringLiteral("gesamt desc, anz_iz desc, %1, %2");
    return QStringLiteral(
               "select * from mannschaftsauswertung where bewerb_id = :BEWERB_ID and gesamt > 0 order by ") +
           order.arg(seriesKeys(wertungsartB), RingOrderSQL()) + QStringLiteral(", mannschaft_id");
}

int MannschaftSchuss(int klassenSchuss, int mannEinteilung, bool besteSerien, int anzahlBesteSerien) {
    // Best series count 10 shots each; a 40-shot sum stands for at most 40.
    int schuss = besteSerien && anzahlBesteSerien > 0 ? 10 * anzahlBesteSerien : klassenSchuss;
    if (!(mannEinteilung == 1 && klassenSchuss == 60)) schuss = std::min(schuss, 40);
    return schuss;
}

void MannschaftsauswertungBerechnen(int turnierklassenId, QProgressBar* progress) {
    const int bewerbId = DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
    QString r;
    for (int n = 1; n <= 60; ++n)
        r += QStringLiteral(", d.r%1").arg(n);
    // Classes of at most 40 shots give no 60-shot total and no series 5 and 6.
    QString sql =
        QStringLiteral(
            "select t.mannschaft_id, t.bewerb_id, t.schuetzen_nr, t.teilnehmer_id, "
            "case when tk.schuss > 40 then d.summe60 else 0 end as summe60, d.summe40, d.summe1, d.summe2, "
            "d.summe3, d.summe4, case when tk.schuss > 40 then d.summe5 else 0 end as summe5, "
            "case when tk.schuss > 40 then d.summe6 else 0 end as summe6, d.anz_iz, tk.schuss, tk.disziplin, "
            "m.bezeichnung, m.turnierklassen_id, k.bezeichnung as klassen_bezeichnung, "
            "cast(coalesce(t.zuname, '') || ' ' || coalesce(t.vorname, '') as varchar(61)) as name, "
            "t.zuschlag, "
            "t.zuschlag_art, cast(coalesce(k.bezeichnung, '') || ' ' || tk.disziplin || ' ' || tk.schuss as "
            "varchar(250)) as turnierklassen_bezeichnung, tk.zehntel, tk.sortierung") +
        r +
        QStringLiteral(" from teilnehmer_v1 t "
                       "join durchgang d on d.bewerb_id = t.bewerb_id and d.teilnehmer_id = t.teilnehmer_id "
                       "join mannschaft m on m.bewerb_id = t.bewerb_id and m.mannschaft_id = t.mannschaft_id "
                       "join turnierklassen tk on tk.bewerb_id = m.bewerb_id and tk.turnierklassen_id = "
                       "m.turnierklassen_id "
                       "left join klassen k on k.klassen_id = tk.klassen_id "
                       "where t.bewerb_id = :B and t.mannschaft_id > 0");
    QVariantMap params{{"B", bewerbId}};
    if (turnierklassenId != -1) {
        sql += QStringLiteral(" and m.turnierklassen_id = :TK");
        params.insert(QStringLiteral("TK"), turnierklassenId);
    }
    sql += QStringLiteral(" order by 1, 5 desc, 6 desc, 13 desc, 12 desc, 11 desc, 10 desc, 9 desc, 8 desc, "
                          "7 desc, 4");
    MannschaftsQuelle quelle{sql, params, MannschaftKlassenSchluessel, {}};
    MannschaftsauswertungBerechnen(quelle, progress);
}

void MannschaftsauswertungBerechnen(const MannschaftsQuelle& quelle, QProgressBar* progress) {
    data::Connection& c = DM1->IBODatabase;
    data::Dataset& bewerb = DM1->TBewerb;
    const int bewerbId = bewerb.FieldByName("BEWERB_ID").AsInteger();
    const int einteilung = bewerb.FieldByName("MANN_EINTEILUNG").AsInteger();
    const int gewertet = bewerb.FieldByName("MANN_ANZAHL_GEWERTET").AsInteger();
    const bool beste = bewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("B");
    const int anzahlBeste = bewerb.FieldByName("ANZAHL_BESTE_SERIEN").AsInteger();
    const bool einzel = bewerb.FieldByName("ZUSCHLAG_EINZELWERTUNG").AsBoolean();
    const bool mannschaft = bewerb.FieldByName("ZUSCHLAG_MANNSCHAFTSWERTUNG").AsBoolean();
    Fortschritt pacer(progress);

    DM1->RunInTransaction([&] {
        EmptyTable(QStringLiteral("MANNSCHAFTSAUSWERTUNG"));
        auto q = data::Dataset::query(c, quelle.sql, quelle.params);
        q->Open();
        pacer.start(q->RecordCount());

        QList<Team> teams;
        auto& fTeam = q->FieldByName("MANNSCHAFT_ID");
        auto& fKlasse = q->FieldByName("TURNIERKLASSEN_ID");
        auto& fSort = q->FieldByName("SORTIERUNG");
        auto& fKlassenName = q->FieldByName("TURNIERKLASSEN_BEZEICHNUNG");
        auto& fName = q->FieldByName("BEZEICHNUNG");
        auto& fSchuss = q->FieldByName("SCHUSS");
        auto& fZehntel = q->FieldByName("ZEHNTEL");
        auto& fMitglied = q->FieldByName("NAME");
        auto& fIz = q->FieldByName("ANZ_IZ");
        auto& fZuschlag = q->FieldByName("ZUSCHLAG");
        auto& fZuschlagArt = q->FieldByName("ZUSCHLAG_ART");
        auto& fSumme60 = q->FieldByName("SUMME60");
        auto& fSumme40 = q->FieldByName("SUMME40");
        data::Field* fSerie[6];
        for (int k = 0; k < 6; ++k)
            fSerie[k] = &q->FieldByName(QStringLiteral("SUMME%1").arg(k + 1));
        for (q->First(); !q->Eof(); q->Next()) {
            const int id = fTeam.AsInteger();
            if (teams.isEmpty() || teams.last().mannschaftId != id) {
                Team t;
                t.mannschaftId = id;
                t.klasse = fKlasse.AsInteger();
                t.sortierung = fSort.Value();
                t.klassenName = fKlassenName.AsString();
                t.bezeichnung = fName.AsString();
                t.schuss = fSchuss.AsFloat();
                t.zehntel = fZehntel.AsString();
                teams.append(t);
            }
            Team& t = teams.last();
            const int n = ++t.gezaehlt;
            pacer.step();
            if (n > kMaxMitglieder || n > gewertet) continue;
            const int i = n - 1;
            t.t[i] = fMitglied.AsString();
            t.anzIz[i] = fIz.AsInteger();
            for (int k = 0; k < 4; ++k)
                t.s[k][i] = fSerie[k]->AsFloat();
            const bool sechzig = einteilung == 1 && t.schuss == 60;
            const int schuss = MannschaftSchuss(int(t.schuss), einteilung, beste, anzahlBeste);
            if (sechzig) {
                t.s[4][i] = fSerie[4]->AsFloat();
                t.s[5][i] = fSerie[5]->AsFloat();
            }
            const double summe = (sechzig ? fSumme60 : fSumme40).AsFloat();
            t.ges[i] = Calc_Zuschlag(summe, fZuschlag.AsInteger(), fZuschlagArt.AsString(), schuss,
                                     tenths(t.zehntel), einzel, mannschaft, QStringLiteral("M"));
            int a[10];
            Calc_Anzahl(*q, sechzig ? 60 : 40, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
            for (int k = 0; k < 10; ++k)
                t.anz[k] = t.anz[k].value_or(0) + a[k];
        }
        for (Team& t : teams) {
            for (int i = 0; i < kMaxMitglieder; ++i) {
                t.gesamt += t.ges[i].value_or(0);
                t.anzIzSumme += t.anzIz[i].value_or(0);
                for (int k = 0; k < 6; ++k)
                    t.sumSerie[k] += t.s[k][i].value_or(0);
            }
        }

        // Ranks in the list's order.
        QList<Team*> liste;
        for (Team& t : teams)
            if (t.gesamt > 0) liste.append(&t);
        auto before = [&](const Team* a, const Team* b) {
            int c = 0;
            if (einteilung == 1) {
                const bool an = a->sortierung.isNull(), bn = b->sortierung.isNull();
                if (an != bn)
                    c = an ? -1 : 1; // nulls first
                else if (!an)
                    c = a->sortierung.toInt() - b->sortierung.toInt();
                if (!c) c = a->klasse - b->klasse; // either class key sorts the ids ascending
            }
            if (!c) c = descending(a->gesamt, b->gesamt);
            if (!c) c = descending(double(a->anzIzSumme), double(b->anzIzSumme));
            for (int k = 0; k < 6 && !c; ++k) {
                const int s = beste ? k : 5 - k;
                c = descending(a->sumSerie[s], b->sumSerie[s]);
            }
            for (int k = 0; k < 10 && !c; ++k)
                c = descending(wert(a->anz[k]), wert(b->anz[k]));
            if (!c) c = a->mannschaftId - b->mannschaftId;
            return c < 0;
        };
        std::sort(liste.begin(), liste.end(), before);
        AssignRanks(liste, einteilung == 1, [](const Team& t) { return t.klasse; });
        if (quelle.punkte)
            for (Team* t : liste)
                t->punkte = quelle.punkte(t->rang);

        QStringList cols{"BEWERB_ID",   "MANNSCHAFT_ID", "TURNIERKLASSEN_ID", "SORTIERUNG", "KLASSEN_NAME",
                         "BEZEICHNUNG", "SCHUSS",        "ZEHNTEL",           "GESAMT",     "ANZ_IZ",
                         "RANG",        "PUNKTE"};
        for (int k = 1; k <= 6; ++k)
            cols << QStringLiteral("SUMSERIE%1").arg(k);
        for (int r = 10; r >= 1; --r)
            cols << QStringLiteral("ANZ%1").arg(r);
        for (int i = 1; i <= kMaxMitglieder; ++i)
            cols << QStringLiteral("T%1").arg(i) << QStringLiteral("GES%1").arg(i)
                 << QStringLiteral("ANZ_IZ%1").arg(i);
        for (int k = 1; k <= 6; ++k)
            for (int i = 0; i < kMaxMitglieder; ++i)
                cols << QStringLiteral("S%1%2").arg(k).arg(QChar('A' + i));
        QStringList marks;
        for (const QString& col : cols)
            marks << QLatin1Char(':') + col;
        data::Query ins(c, QStringLiteral("insert into mannschaftsauswertung (%1) values (%2)")
                               .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        auto val = [](const auto& o) { return o ? QVariant(*o) : QVariant(); };
        for (const Team& t : teams) {
            ins.bind("BEWERB_ID", bewerbId)
                .bind("MANNSCHAFT_ID", t.mannschaftId)
                .bind("TURNIERKLASSEN_ID", quelle.klassenSchluessel(t.klasse))
                .bind("SORTIERUNG", t.sortierung)
                .bind("KLASSEN_NAME", t.klassenName)
                .bind("BEZEICHNUNG", t.bezeichnung)
                .bind("SCHUSS", t.schuss)
                .bind("ZEHNTEL", t.zehntel)
                .bind("GESAMT", t.gesamt)
                .bind("ANZ_IZ", t.anzIzSumme)
                .bind("RANG", t.rang > 0 ? QVariant(t.rang) : QVariant())
                .bind("PUNKTE", val(t.punkte));
            for (int k = 0; k < 6; ++k)
                ins.bind(QStringLiteral("SUMSERIE%1").arg(k + 1), t.sumSerie[k]);
            for (int k = 0; k < 10; ++k)
                ins.bind(QStringLiteral("ANZ%1").arg(10 - k), val(t.anz[k]));
            for (int i = 0; i < kMaxMitglieder; ++i) {
                ins.bind(QStringLiteral("T%1").arg(i + 1), t.t[i].isEmpty() ? QVariant() : QVariant(t.t[i]))
                    .bind(QStringLiteral("GES%1").arg(i + 1), val(t.ges[i]))
                    .bind(QStringLiteral("ANZ_IZ%1").arg(i + 1), val(t.anzIz[i]));
                for (int k = 0; k < 6; ++k)
                    ins.bind(QStringLiteral("S%1%2").arg(k + 1).arg(QChar('A' + i)), val(t.s[k][i]));
            }
            ins.exec();
        }
    });
    pacer.finish();
}

TfrmReportMeisterMannschaft::TfrmReportMeisterMannschaft() : RLReport(QStringLiteral("Mannschaftsliste")) {}

void TfrmReportMeisterMannschaft::Setup(data::Dataset& bewerb, bool klassenGruppe) {
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    const int art = bewerb.FieldByName("BEW_ART_ID").AsInteger();
    RLImageLOGO = AddListHeader(r, bewerb, QStringLiteral("Mannschaftsliste"));
    RLLabelGesamtliste =
        &r.band(QStringLiteral("Kopf"))->addLabel({110, 40, w - 220, 18}, QStringLiteral("Gesamtliste"));
    RLLabelGesamtliste->setAlignment(Qt::AlignCenter);
    RLLabelGesamtliste->setVisible(art == 6 || art == 7);
    const bool punkte = art == 6 && bewerb.FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");

    // With the class group the masks follow the class's tenths; without it whole rings.
    auto zehntel = [this]() -> std::optional<bool> {
        if (!RLGroupKLASSE) return std::nullopt;
        return tenths(RLReport.value(QStringLiteral("ZEHNTEL")));
    };
    auto numberHook = [zehntel](report::TextElement& cell) {
        cell.setBeforePrintText([zehntel](report::TextElement& self, QString& text, bool& print) {
            print = PrintFloatField(&self, print);
            const std::optional<bool> z = zehntel();
            const QVariant v = self.report().value(static_cast<report::FieldText&>(self).field());
            text = !print ? QString()
                          : data::formatNumberMask(v.toDouble(), z ? FormatMask(*z) : QStringLiteral("###"));
        });
    };
    if (klassenGruppe) {
        RLGroupKLASSE = &AddTeamClassGroup(r);
    }
    auto& head = r.addBand(report::BandType::ColumnHeader, 18, QStringLiteral("Spalten"));
    head.addLabel({w - 150, 0, 70, 16}, QStringLiteral("Gesamt"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head.addLabel({w - 80, 0, 35, 16}, QStringLiteral("IZ")).setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto& punkteTitel = head.addLabel({w - 45, 0, 45, 16}, QStringLiteral("Punkte"));
    punkteTitel.setName(QStringLiteral("PunkteTitel"));
    punkteTitel.setVisible(punkte);

    auto& row = r.addBand(report::BandType::Detail, 115, QStringLiteral("Zeile"));
    row.addField({0, 0, 40, 16}, QStringLiteral("RANG")).setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto& team = row.addField({50, 0, w - 210, 16}, QStringLiteral("BEZEICHNUNG"));
    team.setBold(true);
    team.setShrinkToFit(true);
    auto& gesamt = row.addField({w - 150, 0, 70, 16}, QStringLiteral("GESAMT"));
    gesamt.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gesamt.setBold(true);
    gesamt.setName(QStringLiteral("GESAMT"));
    numberHook(gesamt);
    row.addField({w - 80, 0, 35, 16}, QStringLiteral("ANZ_IZ"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto& pkt = row.addField({w - 45, 0, 45, 16}, QStringLiteral("PUNKTE"));
    pkt.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pkt.setVisible(punkte);
    numberHook(pkt);
    AddMemberLines(row, 50, 20, numberHook);
    LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString());
}

void TfrmReportMeisterMannschaft::Open(const QString& sql) {
    QMannschaftsauswertung = data::Dataset::query(
        DM1->IBODatabase, sql, {{"BEWERB_ID", DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger()}});
    QMannschaftsauswertung->Open();
    source = std::make_unique<DatasetRowSource>(*QMannschaftsauswertung);
    RLReport.setRowSource(source.get());
}

void Mannschaftsauswertung(int turnierklassenId, QProgressBar* progress) {
    data::Dataset& bewerb = DM1->TBewerb;
    MannschaftsauswertungBerechnen(turnierklassenId, progress);
    const int einteilung = bewerb.FieldByName("MANN_EINTEILUNG").AsInteger();
    TfrmReportMeisterMannschaft form;
    form.Setup(bewerb, einteilung == 1);
    form.Open(MannschaftsauswertungSQL(einteilung,
                                       bewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("B")));
    form.RLReport.run(ZelvoConfig->GetVorschau());
    ExportListCsv(*form.QMannschaftsauswertung, QStringLiteral("MEISTER_MANNSCHAFT.CSV"));
}

void VergleichskampfBerechnen(QProgressBar* progress) {
    data::Connection& c = DM1->IBODatabase;
    data::Dataset& bewerb = DM1->TBewerb;
    const int bewerbId = bewerb.FieldByName("BEWERB_ID").AsInteger();
    const int n = bewerb.FieldByName("MANN_EINTEILUNG").AsInteger() == 1 ? 60 : 40;
    const bool einzel = bewerb.FieldByName("ZUSCHLAG_EINZELWERTUNG").AsBoolean();
    const bool mannschaft = bewerb.FieldByName("ZUSCHLAG_MANNSCHAFTSWERTUNG").AsBoolean();
    Fortschritt pacer(progress);
    DM1->RunInTransaction([&] {
        EmptyTable(QStringLiteral("MANNSCHAFTSVERGLEICHSKAMPF"));
        QString shots;
        for (int k = 1; k <= 60; ++k)
            shots += QStringLiteral(", d.r%1").arg(k);
        // Line j pairs the j-th home member with the j-th guest member.
        QList<QVariantMap> zeilen;
        for (const QString& side : {QStringLiteral("H"), QStringLiteral("G")}) {
            auto q = data::Dataset::query(
                c,
                QStringLiteral(
                    "select t.schuetzen_nr, m.turnierklassen_id, "
                    "cast(coalesce(s.zuname, '') || ' ' || coalesce(s.vorname, '') as varchar(50)) as name, "
                    "t.zuschlag, tk.zuschlag_art, tk.schuss, "
                    "cast(coalesce(k.bezeichnung, '') || ' ' || tk.disziplin || ' ' || tk.schuss as "
                    "varchar(250)) "
                    "as disziplin, tk.zehntel, s.ausweisnummer, t.scheibe_von, m.bezeichnung as mannschaft, "
                    "s.geb_datum, d.summe1, d.summe2, d.summe3, d.summe4, d.summe5, d.summe6, d.summe40, "
                    "d.summe60, "
                    "t.standard_ersatz, t.teilnehmer_id") +
                    shots +
                    QStringLiteral(
                        " from teilnehmer t "
                        "join mannschaft m on m.bewerb_id = t.bewerb_id and m.mannschaft_id = "
                        "t.mannschaft_id "
                        "join durchgang d on d.bewerb_id = t.bewerb_id and d.teilnehmer_id = t.teilnehmer_id "
                        "join turnierklassen tk on tk.bewerb_id = m.bewerb_id and tk.turnierklassen_id = "
                        "m.turnierklassen_id left join klassen k on k.klassen_id = tk.klassen_id "
                        "left join schuetzen s on s.schuetzen_id = t.schuetzen_id "
                        "where t.bewerb_id = :B and m.heim_gast = :SIDE order by m.bezeichnung, "
                        "t.teilnehmer_id"),
                {{"B", bewerbId}, {"SIDE", side}});
            q->Open();
            pacer.start(q->RecordCount());
            const QString pre = side + QLatin1Char('_');
            data::Field* rings[61] = {};
            for (int k = 1; k <= 60; ++k)
                rings[k] = &q->FieldByName(QStringLiteral("R%1").arg(k));
            int j = 0;
            for (q->First(); !q->Eof(); q->Next(), ++j) {
                if (j == zeilen.size())
                    zeilen.append(QVariantMap{{"SATZNUMMER", j + 1}, {"BEWERB_ID", bewerbId}});
                QVariantMap& p = zeilen[j];
                const bool z = tenths(q->FieldByName("ZEHNTEL").Value());
                for (const char* f :
                     {"SCHUETZEN_NR", "TURNIERKLASSEN_ID", "NAME", "ZUSCHLAG", "SCHUSS", "DISZIPLIN",
                      "ZEHNTEL", "AUSWEISNUMMER", "SCHEIBE_VON", "MANNSCHAFT", "SUMME1", "SUMME2", "SUMME3",
                      "SUMME4", "SUMME40", "STANDARD_ERSATZ", "TEILNEHMER_ID"})
                    p.insert(pre + QLatin1String(f), q->FieldByName(f).Value());
                const QDate geb = q->FieldByName("GEB_DATUM").AsDate();
                if (geb.isValid() && !data::isNoDate(geb))
                    p.insert(pre + QStringLiteral("GEBJAHR"), geb.year());
                if (n == 60) {
                    p.insert(pre + QStringLiteral("SUMME5"), q->FieldByName("SUMME5").Value());
                    p.insert(pre + QStringLiteral("SUMME6"), q->FieldByName("SUMME6").Value());
                }
                for (int k = 1; k <= n; ++k)
                    if (!rings[k]->IsNull())
                        p.insert(pre + QStringLiteral("R%1").arg(k),
                                 z ? rings[k]->AsFloat() : std::trunc(rings[k]->AsFloat()));
                const int schuss = q->FieldByName("SCHUSS").AsInteger();
                p.insert(pre + QStringLiteral("SUMME60"),
                         Calc_Zuschlag(q->FieldByName(n == 60 ? "SUMME60" : "SUMME40").AsFloat(),
                                       q->FieldByName("ZUSCHLAG").AsInteger(),
                                       q->FieldByName("ZUSCHLAG_ART").AsString(),
                                       n == 60 ? schuss : std::min(schuss, 40), z, einzel, mannschaft,
                                       QStringLiteral("M")));
                pacer.step();
            }
        }
        // One insert for every line: the columns a line has no value for stay empty.
        QStringList cols{QStringLiteral("SATZNUMMER"), QStringLiteral("BEWERB_ID")};
        for (const char* side : {"H_", "G_"}) {
            for (const char* f : {"SCHUETZEN_NR", "TURNIERKLASSEN_ID",
                                  "NAME",         "ZUSCHLAG",
                                  "SCHUSS",       "DISZIPLIN",
                                  "ZEHNTEL",      "AUSWEISNUMMER",
                                  "SCHEIBE_VON",  "MANNSCHAFT",
                                  "GEBJAHR",      "SUMME1",
                                  "SUMME2",       "SUMME3",
                                  "SUMME4",       "SUMME5",
                                  "SUMME6",       "SUMME40",
                                  "SUMME60",      "STANDARD_ERSATZ",
                                  "TEILNEHMER_ID"})
                cols << QLatin1String(side) + QLatin1String(f);
            for (int k = 1; k <= 60; ++k)
                cols << QLatin1String(side) + QStringLiteral("R%1").arg(k);
        }
        QStringList marks;
        for (const QString& col : cols)
            marks << QLatin1Char(':') + col;
        data::Query insert(c, QStringLiteral("insert into mannschaftsvergleichskampf (%1) values (%2)")
                                  .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (const QVariantMap& p : zeilen) {
            for (const QString& col : cols)
                insert.bind(col, p.value(col));
            insert.exec();
        }
    });
    pacer.finish();
}

TeamList BuildVergleichskampfReport() {
    data::Dataset& bewerb = DM1->TBewerb;
    TeamList l;
    l.query =
        data::Dataset::query(DM1->IBODatabase,
                             QStringLiteral("select * from mannschaftsvergleichskampf where bewerb_id = :B "
                                            "order by h_mannschaft, satznummer"),
                             {{"B", bewerb.FieldByName("BEWERB_ID").AsInteger()}});
    l.query->Open();
    l.source = std::make_unique<DatasetRowSource>(*l.query);
    l.report = std::make_unique<report::Report>(QStringLiteral("frmReportMeisterMannschaftsvergleich"));
    report::Report& r = *l.report;
    r.setRowSource(l.source.get());
    r.setOrientation(QPageLayout::Landscape);
    const double w = r.bodyWidth();
    AddListHeader(r, bewerb, QStringLiteral("Mannschaftsvergleichskampf"));

    auto& team = r.addGroup(QStringLiteral("H_MANNSCHAFT"));
    team.setNewPageAfter(true);
    auto& th = team.addHeader(40, QStringLiteral("Mannschaften"));
    // The bold captions take 130 units; the team and its discipline the rest of each half.
    th.addLabel({0, 0, 130, 16}, QStringLiteral("Heimmannschaft")).setBold(true);
    th.addField({136, 0, w / 2 - 140, 16}, QStringLiteral("H_MANNSCHAFT")).setShrinkToFit(true);
    th.addField({136, 18, w / 2 - 140, 16}, QStringLiteral("H_DISZIPLIN")).setShrinkToFit(true);
    th.addLabel({w / 2, 0, 130, 16}, QStringLiteral("Gastmannschaft")).setBold(true);
    th.addField({w / 2 + 136, 0, w / 2 - 136, 16}, QStringLiteral("G_MANNSCHAFT")).setShrinkToFit(true);
    th.addField({w / 2 + 136, 18, w / 2 - 136, 16}, QStringLiteral("G_DISZIPLIN")).setShrinkToFit(true);

    // Each side's tenths flag stays from the last line where the side had a member.
    auto flags = std::make_shared<std::array<bool, 2>>();
    auto& row = r.addBand(report::BandType::Detail, 150, QStringLiteral("Zeile"));
    row.setBeforePrint([flags](report::Band& self, bool&) {
        for (int s = 0; s < 2; ++s) {
            const QString side = s == 0 ? QStringLiteral("H") : QStringLiteral("G");
            if (!self.report().value(side + QStringLiteral("_TEILNEHMER_ID")).isNull())
                (*flags)[s] = tenths(self.report().value(side + QStringLiteral("_ZEHNTEL")));
        }
    });
    const double half = w / 2;
    for (int s = 0; s < 2; ++s) {
        const QString side = s == 0 ? QStringLiteral("H") : QStringLiteral("G");
        const double x = s * half;
        const struct {
            const char* label;
            const char* field;
        } info[] = {{"Schütze", "NAME"},
                    {"S.Nr.", "SCHUETZEN_NR"},
                    {"Ausweis Nr.", "AUSWEISNUMMER"},
                    {"Geb.", "GEBJAHR"},
                    {"Scheiben Nr.", "SCHEIBE_VON"}};
        for (int i = 0; i < 5; ++i) {
            row.addLabel({x, 16.0 * i, 88, 15}, QString::fromUtf8(info[i].label));
            row.addField({x + 92, 16.0 * i, half - 212, 15}, side + QLatin1Char('_') + QLatin1String(info[i].field))
                .setShrinkToFit(true);
        }
        auto& status = row.addLabel({x + half - 120, 0, 115, 15}, {});
        status.setName(side + QStringLiteral("_STATUS"));
        status.setBeforePrintText([side](report::TextElement& self, QString& text, bool&) {
            text = self.report().value(side + QStringLiteral("_STANDARD_ERSATZ")).toString() ==
                           QLatin1String("S")
                       ? QStringLiteral("Standard Schütze")
                       : QStringLiteral("Ersatz Schütze");
        });
        const double cell = (half - 10) / 10;
        auto masked = [flags, s](report::FieldText& f) {
            f.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            f.setBeforePrintText([flags, s](report::TextElement& self, QString& text, bool& print) {
                print = PrintFloatField(&self, print);
                const QVariant v = self.report().value(static_cast<report::FieldText&>(self).field());
                text = print ? data::formatNumberMask(v.toDouble(), FormatMask((*flags)[s])) : QString();
            });
        };
        for (int k = 1; k <= 60; ++k) {
            auto& f = row.addField({x + cell * ((k - 1) % 10), 82 + 11.0 * ((k - 1) / 10), cell - 2, 10},
                                   QStringLiteral("%1_R%2").arg(side).arg(k));
            f.setName(QStringLiteral("%1_R%2").arg(side).arg(k));
            f.setFontSize(6);
            masked(f);
        }
        for (int k = 1; k <= 6; ++k) {
            auto& f = row.addField({x + half - 60, 82 + 11.0 * (k - 1), 50, 10},
                                   QStringLiteral("%1_SUMME%2").arg(side).arg(k));
            f.setFontSize(6);
            masked(f);
        }
        auto& total = row.addField({x + half - 120, 20, 100, 16}, side + QStringLiteral("_SUMME60"));
        total.setName(side + QStringLiteral("_SUMME60"));
        total.setBold(true);
        masked(total);
    }
    auto& summary = r.addBand(report::BandType::Summary, 20, QStringLiteral("Summe"));
    for (int s = 0; s < 2; ++s) {
        const QString side = s == 0 ? QStringLiteral("H") : QStringLiteral("G");
        auto& sum =
            summary.addAggregate({s * half + half - 120, 2, 100, 16}, report::NumberCell::Aggregate::Sum,
                                 side + QStringLiteral("_SUMME60"));
        sum.setName(side + QStringLiteral("_SUMME"));
        sum.setFormatter([flags, s](double v) { return data::formatNumberMask(v, FormatMask((*flags)[s])); });
    }
    LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString());
    return l;
}

void MannschaftsVergleichskampf(QProgressBar* progress) {
    VergleichskampfBerechnen(progress);
    TeamList l = BuildVergleichskampfReport();
    l.report->run(ZelvoConfig->GetVorschau());
    ExportListCsv(*l.query, QStringLiteral("MEISTER_MANNSCHAFTSVERGLEICH.CSV"));
}

TeamList BuildMannschaftslisteReport() {
    data::Dataset& bewerb = DM1->TBewerb;
    const int bewerbId = bewerb.FieldByName("BEWERB_ID").AsInteger();
    TeamList l;
    l.query = data::Dataset::query(
        DM1->IBODatabase,
        QStringLiteral(
            "select m.mannschaft_id, m.bewerb_id, m.bezeichnung, m.heim_gast, m.turnierklassen_id, "
            "k.klassen_bezeichnung from mannschaft m left join turnierklassen_v1 k on k.bewerb_id = "
            "m.bewerb_id and k.turnierklassen_id = m.turnierklassen_id where m.bewerb_id = :B "
            "order by k.klassen_bezeichnung, m.bezeichnung"),
        {{"B", bewerbId}});
    l.query->Open();
    l.detail =
        data::Dataset::query(DM1->IBODatabase,
                             QStringLiteral("select schuetzen_nr, zuname, vorname from teilnehmer_v1 where "
                                            "bewerb_id = :B and mannschaft_id = :M order by zuname, vorname"),
                             {{"B", bewerbId}, {"M", 0}});
    l.source = std::make_unique<DatasetRowSource>(*l.query);
    l.report = std::make_unique<report::Report>(QStringLiteral("frmReportMeisterMannschaftsListe"));
    report::Report& r = *l.report;
    r.setRowSource(l.source.get());
    const double w = r.bodyWidth();
    const QString unterbewerb = DM1->TUnterbewerb.Active() && !DM1->TUnterbewerb.IsEmpty()
                                    ? DM1->TUnterbewerb.FieldByName("BEZEICHNUNG").AsString()
                                    : QString();
    AddListHeader(r, bewerb, QStringLiteral("Mannschaftsteilnehmer"), 96);
    r.band(QStringLiteral("Kopf"))->addLabel({0, 78, w, 16}, unterbewerb);
    auto& row = r.addBand(report::BandType::Detail, 20, QStringLiteral("Zeile"));
    row.setAutoHeight(true);
    auto& team = row.addField({0, 2, w / 2, 16}, QStringLiteral("BEZEICHNUNG"));
    team.setBold(true);
    team.setShrinkToFit(true);
    row.addField({w / 2, 2, w / 2, 16}, QStringLiteral("KLASSEN_BEZEICHNUNG")).setShrinkToFit(true);
    // The members under the team, read for each team before it prints.
    data::Dataset* detail = l.detail.get();
    auto& members = row.addLabel({20, 20, w - 20, 16}, {});
    members.setWordWrap(true);
    members.setName(QStringLiteral("Mitglieder"));
    members.setBeforePrintText([detail](report::TextElement& self, QString& text, bool&) {
        detail->Close();
        detail->setParam(QStringLiteral("M"), self.report().value(QStringLiteral("MANNSCHAFT_ID")));
        detail->Open();
        QStringList lines;
        for (detail->First(); !detail->Eof(); detail->Next())
            lines << QStringLiteral("%1  %2 %3")
                         .arg(detail->FieldByName("SCHUETZEN_NR").AsString(),
                              detail->FieldByName("ZUNAME").AsString(),
                              detail->FieldByName("VORNAME").AsString());
        text = lines.join(QLatin1Char('\n'));
        self.setHeight(16.0 * std::max<qsizetype>(1, lines.size()));
    });
    LogAfterPrint(r, bewerb.FieldByName("BEZEICHNUNG").AsString(), unterbewerb);
    return l;
}

void Mannschaftsliste() {
    TeamList l = BuildMannschaftslisteReport();
    l.report->run(ZelvoConfig->GetVorschau());
    ExportListCsv(*l.query, QStringLiteral("MEISTER_MANNSCHAFTSLISTE.CSV"));
}

} // namespace championship
