/*
 * Selects the prizes won in one or more competitions and lays them out as a printed table. The
 * base constructor builds query, row source and report without opening the query; the derived
 * constructors supply the statement, its parameters and the repetition key, then add the page
 * header. Drucken opens the query, runs the report over its rows and closes it again. The
 * callbacks share gedruckt_, the key of the line printed last: it is reset before the run,
 * compared by the name fields and updated after the detail line.
 */
#include "competitions/festival/FestPreise.h"

#include "competitions/championship/Rangliste.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/printing/DatasetRowSource.h"
#include "data/Dataset.h"
#include "report/Band.h"
#include "report/Elements.h"
#include "report/Report.h"

#include <QApplication>

namespace festpreise {

// Joins honour results and class entries by union all, so a shooter gets one row for each prize.
// The placeholder list stands in both halves, which is why the parameters are bound by name. The
// order goes by column position, 7 being p.rang; SCHUETZEN_ID is inserted behind it so that both
// variants sort alike, and a new column further forward would shift the sort. The outer left joins
// keep a prize whose competition or participant row is missing.
QString PreisSQL(const QStringList& placeholders, bool mitSchuetzenId) {
    // Without a competition the list is empty rather than the statement broken.
    const QString in = QStringLiteral(" in (") +
                       (placeholders.isEmpty() ? QStringLiteral("cast(null as integer)")
                                               : placeholders.join(QStringLiteral(", "))) +
                       QLatin1Char(')');
    // The honour prize has no class: null in the dialog's list, an empty text in the print page's.
    const QString ohneKlasse = mitSchuetzenId ? QStringLiteral("cast(null as varchar(30))")
                                              : QStringLiteral("cast('' as varchar(30))");
    // The prizes are chosen first, so that only they are joined with the participant view.
    return QStringLiteral("select t.zuname, t.vorname, t.schuetzen_nr, t.verein_bezeichnung, p.unterbewerb, "
                          "b.bezeichnung as bewerb, p.rang, ") +
           (mitSchuetzenId ? QStringLiteral("t.schuetzen_id, ") : QString()) +
           QStringLiteral("p.klassen_bezeichnung from ("
                          "select r.bewerb_id, r.teilnehmer_id, e.bezeichnung as unterbewerb, r.rang, ") +
           ohneKlasse +
           QStringLiteral(
               " as klassen_bezeichnung from ehrenergebnis r "
               "join ehrenbewerb e on e.bewerb_id = r.bewerb_id and e.ehrenbewerb_id = r.ehrenbewerb_id "
               "where r.bewerb_id") +
           in +
           QStringLiteral(
               " and r.rang is not null and r.rang <= coalesce(e.anzahl_preise, 0) "
               "union all "
               "select f.bewerb_id, f.teilnehmer_id, u.bezeichnung, f.rang, k.bezeichnung "
               "from festteilnehmerklassen f "
               "join festklassen fk on fk.bewerb_id = f.bewerb_id and fk.unterbewerb_id = f.unterbewerb_id "
               "and fk.festklassen_id = f.festklassen_id "
               "left join klassen k on k.klassen_id = fk.klassen_id "
               "left join unterbewerb u on u.bewerb_id = f.bewerb_id and u.unterbewerb_id = f.unterbewerb_id "
               "where f.bewerb_id") +
           in +
           QStringLiteral(
               " and f.rang is not null and f.rang <= coalesce(fk.anzahl_preise, 0)) p "
               "left join bewerb b on b.bewerb_id = p.bewerb_id "
               "left join teilnehmer_v1 t on t.bewerb_id = p.bewerb_id and t.teilnehmer_id = p.teilnehmer_id "
               "order by 1, 2, 3, 7");
}

} // namespace festpreise

namespace {

// Ties the wait cursor to a scope, so it is also taken back when the work inside throws. Qt stacks
// override cursors and wants one restore per set; a copy would restore twice, hence the deleted
// copy operations.
class Sanduhr {
public:
    Sanduhr() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Sanduhr() { QApplication::restoreOverrideCursor(); }
    Sanduhr(const Sanduhr&) = delete;
    Sanduhr& operator=(const Sanduhr&) = delete;
};

// Stands for "no line printed yet" and has to lie outside the key values of the query, otherwise a
// shooter with that key would lose the name on the first line.
constexpr qint64 kNiemand = -1;

} // namespace

// Needs DM1 with its connection. The report reads through the source, the source through the
// query; the members are declared in the opposite order of their destruction, so the report goes
// first. The callbacks capture this, so the object has to stay in place while the report exists.
TfrmReportPreisauswertungBasis::TfrmReportPreisauswertungBasis(const QString& sql, const QVariantMap& params,
                                                               const QString& keyField)
    : keyField_(keyField), gedruckt_(kNiemand) {
    query_ = data::Dataset::query(DM1->IBODatabase, sql, params);
    source_ = std::make_unique<DatasetRowSource>(*query_);
    report_ = std::make_unique<report::Report>(QStringLiteral("Preisauswertung"));
    report::Report& r = *report_;
    r.setRowSource(source_.get());
    // Without the reset a second run of a list with a single shooter would begin with the name
    // suppressed, because the key of the previous run's last line would still be set.
    r.setBeforePrint([this](report::Report&) { gedruckt_ = kNiemand; });

    // One column of the table. A null titel leaves the heading out: the first name stands under
    // "Teilnehmer" together with the surname.
    struct Spalte {
        const char* titel;
        const char* feld;
        double links, breite;
        bool rechts;
        bool name; // left out below the first prize of the same shooter
    };
    // Drives heading and detail line together, so both stay aligned. The class column ends at 510
    // + 160 = 670 and the rank begins 45 before the right edge, so the body has to be at least 715
    // wide to avoid an overlap.
    const Spalte spalten[] = {
        {"S.Nr.", "SCHUETZEN_NR", 0, 45, true, true},
        {"Teilnehmer", "ZUNAME", 55, 120, false, true},
        {nullptr, "VORNAME", 180, 110, false, true},
        {"Bewerb", "UNTERBEWERB", 300, 200, false, false},
        {"Klasse", "KLASSEN_BEZEICHNUNG", 510, 160, false, false},
        {"Rang", "RANG", r.bodyWidth() - 45, 45, true, false},
    };
    auto& kopf = r.addBand(report::BandType::ColumnHeader, 20, QStringLiteral("Spalten"));
    auto& zeile = r.addBand(report::BandType::Detail, 16, QStringLiteral("Zeile"));
    const Qt::Alignment rechts = Qt::AlignRight | Qt::AlignVCenter;
    for (const Spalte& s : spalten) {
        if (s.titel) {
            auto& t = kopf.addLabel({s.links, 2, s.breite, 16}, QString::fromUtf8(s.titel));
            t.setBold(true);
            if (s.rechts) t.setAlignment(rechts);
        }
        auto& f = zeile.addField({s.links, 0, s.breite, 16}, QString::fromLatin1(s.feld));
        f.setName(QStringLiteral("RLDBText") + QString::fromLatin1(s.feld));
        if (s.rechts) f.setAlignment(rechts);
        // The longest names wrap onto further lines.
        else f.setGrow(true);
        // Compares with the preceding line only, so it relies on the query's order to bring a
        // shooter's prizes together. Keys 17, 17, 23 print name, blank, name. A null key is not
        // treated as a repetition.
        if (s.name)
            f.setBeforePrintText([this](report::TextElement& self, QString&, bool& print) {
                const QVariant v = self.report().value(keyField_);
                if (!v.isNull() && v.toLongLong() == gedruckt_.toLongLong()) print = false;
            });
    }
    kopf.addLine({0, 19, r.bodyWidth(), 1});
    // The key is stored after the whole line; set any earlier, the number would suppress the
    // surname and first name beside it. A null key resets it, so the next line shows its name
    // again.
    zeile.setAfterPrint([this](report::Band& self) {
        const QVariant v = self.report().value(keyField_);
        gedruckt_ = v.isNull() ? QVariant(kNiemand) : v;
    });

    const double w = r.bodyWidth();
    auto& fuss = r.addBand(report::BandType::PageFooter, 18, QStringLiteral("Fuss"));
    fuss.addSystemText({0, 2, w / 2, 16}, QStringLiteral("{date}"));
    fuss.addSystemText({w / 2, 2, w / 2, 16}, QStringLiteral("Seite {page}")).setAlignment(rechts);
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
TfrmReportPreisauswertungBasis::~TfrmReportPreisauswertungBasis() = default;

// The height is 30 for the title plus 18 per line: two lines without date give 66, the date alone
// 48.
void TfrmReportPreisauswertungBasis::AddKopf(const QStringList& zeilen, bool mitDruckdatum) {
    report::Report& r = *report_;
    const double w = r.bodyWidth();
    auto& kopf = r.addBand(report::BandType::PageHeader,
                           30 + 18.0 * (zeilen.size() + (mitDruckdatum ? 1 : 0)), QStringLiteral("Kopf"));
    auto& titel = kopf.addLabel({0, 0, w, 26}, QStringLiteral("Preisauswertung"));
    titel.setName(QStringLiteral("RLLabelTITEL"));
    titel.setFontSize(16);
    titel.setBold(true);
    double y = 30;
    for (const QString& z : zeilen) {
        kopf.addLabel({0, y, w, 16}, z);
        y += 18;
    }
    if (mitDruckdatum) kopf.addSystemText({0, y, w, 16}, QStringLiteral("{date}"));
}

void TfrmReportPreisauswertungBasis::Open() {
    Sanduhr sanduhr;
    query_->Open();
}

void TfrmReportPreisauswertungBasis::Close() {
    query_->Close();
}

// The query is opened before the try, since a failed opening leaves no run to clean up after. An
// error while running still closes it and is passed on. Without a configuration the report runs
// with false.
void TfrmReportPreisauswertungBasis::Drucken() {
    Open();
    try {
        report_->run(ZelvoConfig && ZelvoConfig->GetVorschau());
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

// The statement built with false has no SCHUETZEN_ID, so the repetition key has to be
// SCHUETZEN_NR. A competition that isn't found leaves just the title in the header.
TfrmReportFestPreisauswertung::TfrmReportFestPreisauswertung(int bewerbId)
    : TfrmReportPreisauswertungBasis(festpreise::PreisSQL({QStringLiteral(":BEWERB_ID")}, false),
                                     {{QStringLiteral("BEWERB_ID"), bewerbId}},
                                     QStringLiteral("SCHUETZEN_NR")) {
    auto bewerb = data::Dataset::query(
        DM1->IBODatabase,
        QStringLiteral("select bezeichnung, datum_von, datum_bis from bewerb where bewerb_id = :B"),
        {{QStringLiteral("B"), bewerbId}});
    bewerb->Open();
    QStringList zeilen;
    if (!bewerb->IsEmpty())
        zeilen << bewerb->FieldByName("BEZEICHNUNG").AsString() << championship::CompetitionDates(*bewerb);
    AddKopf(zeilen, false);
}

namespace {

// Has to number like werte below: the ids 12 and 40 give ":B0", ":B1" here and B0 = 12, B1 = 40
// there. An empty list is caught by PreisSQL.
QStringList platzhalter(int anzahl) {
    QStringList p;
    for (int i = 0; i < anzahl; ++i)
        p << QStringLiteral(":B%1").arg(i);
    return p;
}

QVariantMap werte(const QList<int>& ids) {
    QVariantMap m;
    for (int i = 0; i < ids.size(); ++i)
        m.insert(QStringLiteral("B%1").arg(i), ids[i]);
    return m;
}

} // namespace

// Passing true is what brings the key field SCHUETZEN_ID into the rows.
TfrmReportPreisauswertung::TfrmReportPreisauswertung(const QList<int>& bewerbIds)
    : TfrmReportPreisauswertungBasis(festpreise::PreisSQL(platzhalter(int(bewerbIds.size())), true),
                                     werte(bewerbIds), QStringLiteral("SCHUETZEN_ID")) {
    AddKopf({}, true);
}

void Preisauswertung(int bewerbId) {
    TfrmReportFestPreisauswertung form(bewerbId);
    form.Drucken();
}
