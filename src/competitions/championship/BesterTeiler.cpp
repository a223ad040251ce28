/*
 * Ranks the participants of the current competition by their best Teiler, stores the ranking in
 * EHRENAUS and prints it from there. SchleckerwertungBerechnen reads candidates from a source
 * query, converts pistol values, sorts in memory and hands the rows to WriteWorkTable. The report
 * form then lays out its bands in Setup and reads the stored rows back in Open. Schleckerwertung
 * ties these steps together: evaluation, layout and opening run in one unit of work, printing and
 * CSV export after it. The ranking's sort and the order clause of QueryText must agree, or the
 * printed ranks would appear out of sequence.
 */
#include "competitions/championship/BesterTeiler.h"

#include "competitions/championship/Fortschritt.h"
#include "competitions/championship/WorkTable.h"
#include "core/datamodule/RowLock.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/NumberFormat.h"
#include "data/Query.h"

#include <QFileInfo>
#include <QSet>
#include <QStatusBar>

#include <algorithm>

namespace championship {

// The left joins keep a ranked row in the list even when its participant or class is not found. A
// missing class name is replaced by an empty text, since a null would turn the whole concatenated
// class text into null.
QString TfrmReportBesterTeiler::QueryText() {
    // Rows equal in T1, T2 and SUMME keep one order: by participant. The
    // class text is TEILNEHMER_V1's KLASSE, joined from the three tables it
    // comes from rather than through the view's further joins.
    return QStringLiteral(
        "select e.bewerb_id, e.teilnehmer_id, e.name, e.verein, e.t1, e.t2, e.t3, e.t4, e.t5, "
        "e.summe, e.rang, t.schuetzen_nr, cast(coalesce(k.bezeichnung, '') || ' ' || tk.disziplin || ' ' || "
        "tk.schuss as varchar(238)) as klasse_bezeichnung from ehrenaus e "
        "left join teilnehmer t on t.bewerb_id = e.bewerb_id and t.teilnehmer_id = e.teilnehmer_id "
        "left join turnierklassen tk on tk.bewerb_id = t.bewerb_id "
        "and tk.turnierklassen_id = t.turnierklassen_id "
        "left join klassen k on k.klassen_id = tk.klassen_id where e.bewerb_id = :BEWERB_ID "
        "order by e.t1, e.t2, e.summe, e.teilnehmer_id");
}

// The evaluation reads this result by position, so a replacement source must keep the first seven
// columns in this order; the eighth, klasse, is not read there. The inner joins drop participants
// without a result row, a class or a target type.
QString SchleckerQuelleSQL() {
    // Name and club have the width of their EHRENAUS columns: the longest
    // name of the register (20 + 1 + 20) and club name (50) fit whole.
    return QStringLiteral(
        "select distinct t.bewerb_id, t.teilnehmer_id, "
        "cast(coalesce(t.zuname, '') || ' ' || coalesce(t.vorname, '') as varchar(50)) as name, "
        "cast(t.verein_bezeichnung as varchar(50)) as verein, d.schlecker, s.kurzbez, "
        "d.schlecker2, t.klasse from teilnehmer_v1 t "
        "join durchgang d on d.bewerb_id = t.bewerb_id and d.teilnehmer_id = t.teilnehmer_id "
        "join turnierklassen tk on tk.bewerb_id = t.bewerb_id and tk.turnierklassen_id = "
        "t.turnierklassen_id join scheibentyp s on s.scheibentyp_id = tk.scheiben_type_id "
        "where t.bewerb_id = :B and d.schlecker is not null and d.schlecker < :KEIN "
        "and tk.teilerwertung = 'T'");
}

void SchleckerwertungBerechnen(QProgressBar* progress, QStatusBar* status) {
    SchleckerwertungBerechnen(SchleckerQuelleSQL(), {}, progress, status);
}

void SchleckerwertungBerechnen(const QString& quelle, const QVariantMap& params, QProgressBar* progress,
                               QStatusBar* status) {
    data::Connection& c = DM1->IBODatabase;
    data::Dataset& bewerb = DM1->TBewerb;
    const int bewerbId = bewerb.FieldByName("BEWERB_ID").AsInteger();
    const double faktor = bewerb.FieldByName("FAKTOR_PISTOLE").AsFloat();
    Fortschritt pacer(progress);
    // An empty text clears the status bar and is not sent through the translation. Without a
    // status bar nothing happens.
    const auto zeige = [status](const QString& text) {
        if (status) status->showMessage(text.isEmpty() ? text : TranslateString(text));
    };
    zeige(QStringLiteral("Ermittle Daten ..."));
    try {
        RunListWork(bewerbId, [&] {
            data::Query q(c, quelle);
            QVariantMap p = params;
            // Inserted after the caller's parameters, so these two values win over entries of the
            // same name.
            p.insert(QStringLiteral("B"), bewerbId);
            p.insert(QStringLiteral("KEIN"), KeinTeiler);
            q.bind(p).exec();
            // One row per participant: the first the source gives for him.
            struct Zeile {
                // The variants pass unchanged from the source into the table; the integer id
                // beside them serves the duplicate check and the sort.
                QVariant bewerb, teilnehmer, name, verein;
                int id = 0;
                double t1 = 0, t2 = 0, summe = 0;
            };
            QList<Zeile> zeilen;
            QSet<int> gesehen;
            while (q.next()) {
                const int id = q.value(1).toInt();
                if (gesehen.contains(id)) continue;
                gesehen.insert(id);
                Zeile z{q.value(0), q.value(1), q.value(2), q.value(3), id};
                z.t1 = q.value(4).toDouble();
                // A null second Teiler counts as 0, so SUMME then equals T1.
                z.t2 = q.isNull(6) ? 0.0 : q.value(6).toDouble();
                // Pistol Teilers count on the rifle scale; a missing Teiler stays missing.
                if (q.value(5).toString() == QLatin1String("LP") && faktor != 0) {
                    // A factor of 0 skips the conversion, which also avoids a division by zero.
                    // With a factor of 2.5 a pistol Teiler of 50 becomes 20 and ranks ahead of a
                    // rifle Teiler of 30.
                    z.t1 /= faktor;
                    // The marker for no Teiler must not be divided: it would fall below the limit
                    // and then be ranked and printed like a real value. The first Teiler needs no
                    // such test with SchleckerQuelleSQL, which selects only values below the
                    // marker.
                    if (z.t2 < KeinTeiler) z.t2 /= faktor;
                }
                z.summe = z.t1 + z.t2;
                zeilen.append(z);
                pacer.step();
            }
            q.close();
            zeige(QStringLiteral("Berechne Rang ..."));
            // Ranked as the list query orders them: by T1, T2, SUMME and participant.
            std::sort(zeilen.begin(), zeilen.end(), [](const Zeile& a, const Zeile& b) {
                // The sort has to happen here and not in the source query, because the values
                // compared are the converted ones.
                if (a.t1 != b.t1) return a.t1 < b.t1;
                if (a.t2 != b.t2) return a.t2 < b.t2;
                if (a.summe != b.summe) return a.summe < b.summe;
                // Each id occurs once in the list, so this last comparison leaves no ties and
                // repeated runs over the same data give the same ranks.
                return a.id < b.id;
            });
            WorkTableRows w;
            // The order of these names must match the values appended per row below, and the two
            // key columns must come first, as keyColumns counts from the left.
            w.columns = QStringLiteral("BEWERB_ID TEILNEHMER_ID NAME VEREIN T1 T2 SUMME RANG")
                            .split(QLatin1Char(' '));
            w.keyColumns = 2;
            w.rows.reserve(zeilen.size());
            // Ranks simply count up: two participants with equal Teilers still get different
            // ranks, for example 3 and 4.
            int rang = 0;
            for (const Zeile& z : zeilen)
                w.rows.append({z.bewerb, z.teilnehmer, z.name, z.verein, z.t1, z.t2, z.summe, ++rang});
            // Only this competition's rows: another station may be printing
            // another competition's list from the same table. A row whose
            // rank or Teilers change is updated in place.
            WorkTableOptions o;
            o.scope = QStringLiteral("bewerb_id = :SCOPE_B");
            o.scopeParams = {{QStringLiteral("SCOPE_B"), bewerbId}};
            o.updateChanged = true;
            o.step = [&] { pacer.step(); };
            // The progress starts anew for the writing phase, now with a known number of rows;
            // during the read it was stepped without one.
            pacer.start(int(w.rows.size()));
            WriteWorkTable(c, QStringLiteral("EHRENAUS"), w, o);
        });
    } catch (...) {
        // The status text and progress are reset on failure too, before the exception goes on to
        // the caller.
        zeige(QString());
        pacer.finish();
        throw;
    }
    zeige(QString());
    pacer.finish();
}

TfrmReportBesterTeiler::TfrmReportBesterTeiler() : RLReport(QStringLiteral("Bester Teiler")) {}

// Builds the page layout only; the list rows come from Open. RLLabelRUNDE and RLImageLOGO are null
// until this has run, so a caller who wants to set the round must call Setup first.
void TfrmReportBesterTeiler::Setup(data::Dataset& bewerb) {
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    auto& head = r.addBand(report::BandType::PageHeader, 76, QStringLiteral("Kopf"));
    RLImageLOGO = &head.addImage({0, 0, 100, 60});
    const QString logo = bewerb.FieldByName("LOGO").AsString();
    // A missing logo file leaves the image empty and does not stop the list.
    if (!logo.isEmpty() && QFileInfo(logo).isFile()) RLImageLOGO->loadFile(logo);
    auto& titel = head.addLabel({110, 0, w - 220, 20}, bewerb.FieldByName("BEZEICHNUNG").AsString());
    titel.setBold(true);
    titel.setAlignment(Qt::AlignCenter);
    QString datum = bewerb.FieldByName("DATUM_VON").AsDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (!bewerb.FieldByName("DATUM_BIS").IsNull())
        datum += QStringLiteral(" - ") +
                 bewerb.FieldByName("DATUM_BIS").AsDate().toString(QStringLiteral("dd.MM.yyyy"));
    head.addLabel({110, 22, w - 220, 16}, datum).setAlignment(Qt::AlignCenter);
    head.addLabel({0, 60, 300, 16}, QStringLiteral("Bester Teiler")).setBold(true);
    RLLabelRUNDE = &head.addLabel({110, 40, w - 220, 16}, QString());
    RLLabelRUNDE->setName(QStringLiteral("RLLabelRUNDE"));
    RLLabelRUNDE->setAlignment(Qt::AlignCenter);

    auto& cols = r.addBand(report::BandType::ColumnHeader, 18, QStringLiteral("Spalten"));
    auto& row = r.addBand(report::BandType::Detail, 15, QStringLiteral("Zeile"));
    // The field names must match the column names of the query given to Open. The widths add up
    // from the left: Rang starts at 0, S. Nr. at 44, Name at 102, Klasse at 272, T1 at 420, T2 at
    // 478 and Verein at 548.
    const struct {
        const char* heading;
        const char* field;
        double width;
        bool number;
    } columns[] = {{"Rang", "RANG", 44, true},      {"S. Nr.", "SCHUETZEN_NR", 58, true},
                   {"Name", "NAME", 170, false},    {"Klasse", "KLASSE_BEZEICHNUNG", 148, false},
                   {"T1", "T1", 58, true},          {"T2", "T2", 70, true},
                   {"Verein", "VEREIN", 170, false}};
    double x = 0;
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        const auto& c = columns[i];
        // A right-aligned number before a left-aligned text would run into it.
        const bool textFollows = c.number && i + 1 < std::size(columns) && !columns[i + 1].number;
        // T2 is followed by the club text and gets 70 - 16 = 54, T1 is followed by a number and
        // gets 58 - 4 = 54, so both Teiler cells end up equally wide.
        const double cell = c.width - (textFollows ? 16 : 4);
        auto& h = cols.addLabel({x, 0, cell, 16}, QString::fromUtf8(c.heading));
        h.setBold(true);
        auto& f = row.addField({x, 0, cell, 15}, QString::fromLatin1(c.field));
        f.setName(QString::fromLatin1(c.field));
        if (c.number) {
            h.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            f.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else {
            // The longest name, class or club wraps onto further lines.
            f.setGrow(true);
        }
        // Among the columns above this matches T1 and T2, the two that need a decimal format.
        if (QByteArray(c.field).startsWith("T"))
            f.setBeforePrintText([](report::TextElement& self, QString& text, bool& print) {
                print = PrintFloatField(&self, print);
                const QVariant v = self.report().value(static_cast<report::FieldText&>(self).field());
                // PrintFloatField decides first, and this test can only suppress more: the marker
                // for no Teiler prints as an empty cell.
                print = print && !IstKeinTeiler(v.toDouble());
                text = print ? data::formatNumberMask(v.toDouble(), QStringLiteral("###0.0")) : QString();
            });
        x += c.width;
    }
    auto& footer = r.addBand(report::BandType::PageFooter, 18, QStringLiteral("Fuss"));
    footer.addSystemText({w / 3, 2, w / 3, 16}, QStringLiteral("Seite {page}")).setAlignment(Qt::AlignCenter);
    footer.addSystemText({2 * w / 3, 2, w / 3, 16}, QStringLiteral("{date}"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QString name = bewerb.FieldByName("BEZEICHNUNG").AsString();
    // The name is captured by value, so the callback does not depend on the competition dataset
    // still standing on the same row after printing.
    r.setAfterPrint([name](report::Report& rep) { DM1->Insert_ReportLog_Report(name, QString(), rep); });
}

// The query must take the parameter BEWERB_ID. The report gets a plain pointer to the row source,
// which in turn reads from the dataset, so both must live as long as the report runs; as members
// of the form they do.
void TfrmReportBesterTeiler::Open(const QString& sql) {
    QEhrenaus = data::Dataset::query(DM1->IBODatabase, sql,
                                     {{"BEWERB_ID", DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger()}});
    QEhrenaus->Open();
    source = std::make_unique<DatasetRowSource>(*QEhrenaus);
    RLReport.setRowSource(source.get());
}

void Schleckerwertung(QProgressBar* progress, QStatusBar* status) {
    TfrmReportBesterTeiler form;
    // The evaluation opens a unit of work of its own inside this one. The outer one makes the
    // report open its rows before the unit ends, so it reads the ranking just written.
    RunListWork(DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger(), [&] {
        SchleckerwertungBerechnen(progress, status);
        form.Setup(DM1->TBewerb);
        form.Open();
    });
    // Runs after the unit of work has ended, so an open preview does not keep it waiting. The form
    // must stay alive until the export below, which reads the same dataset.
    form.RLReport.run(ZelvoConfig->GetVorschau());
    if (DatenExportPfadExists()) ExportToCSV({form.QEhrenaus.get(), {}}, QStringLiteral("TEILERWERTUNG.CSV"));
}

} // namespace championship
