// The report forms of the individual ranking and the two list routines.
#include "competitions/championship/MeisterGesamt.h"

#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/NumberFormat.h"

#include <QFileInfo>
#include <QProgressBar>

namespace championship {

namespace {

// Reads the flag from the row being printed, so a hook must call it at printing time and not while
// the layout is built.
bool rowZehntel(report::Report& r) {
    return data::Field::toBoolean(r.value(QStringLiteral("ZEHNTEL")), data::FieldType::String);
}

} // namespace

// Sets the title and default font and leaves the bands to Setup. The calls must come in the order
// Setup, Open, Run: Open looks up bands that Setup has built and uses the values it has stored.
// ExportCsv needs the dataset that Open creates.
TfrmReportMeisterGesamt::TfrmReportMeisterGesamt(bool ohneKlassen)
    : RLReport(ohneKlassen ? QStringLiteral("Gesamtliste") : QStringLiteral("Gesamtauswertung")),
      ohneKlassen_(ohneKlassen) {
    QFont base(QStringLiteral("Courier New"));
    base.setPointSizeF(8);
    RLReport.setDefaultFont(base);
}

TfrmReportMeisterGesamt::~TfrmReportMeisterGesamt() = default;

// Copies what is needed later out of the competition row, builds the bands and then fills in the
// header. Call it once per form, because build adds its bands anew on each call.
void TfrmReportMeisterGesamt::Setup(data::Dataset& bewerb) {
    bewerbName_ = bewerb.FieldByName("BEZEICHNUNG").AsString();
    bewerbId_ = bewerb.FieldByName("BEWERB_ID").Value();
    art_ = bewerb.FieldByName("BEW_ART_ID").AsInteger();
    schnitt_ = bewerb.FieldByName("SCHNITT_BEI_RUNDEN").AsBoolean();
    const bool punktewertung = bewerb.FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");
    // The ungrouped list shows points whenever PUNKTEWERTUNG is "J"; the grouped one also requires
    // kind 6. Kind 7 with "J" therefore gets points without classes and ANZ_IZ with them.
    punkte_ = ohneKlassen_ ? punktewertung : punktewertung && art_ == 6;
    // Must come before the lookup of "Kopf" below, which is dereferenced without a check.
    build();

    report::Band& head = *RLReport.band(QStringLiteral("Kopf"));
    const double w = RLReport.bodyWidth();
    auto& titel = head.addLabel({110, 0, w - 220, 20}, bewerbName_);
    titel.setBold(true);
    titel.setFontSize(12);
    titel.setAlignment(Qt::AlignCenter);
    QString datum = bewerb.FieldByName("DATUM_VON").AsDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (!bewerb.FieldByName("DATUM_BIS").IsNull())
        datum += QStringLiteral(" - ") + bewerb.FieldByName("DATUM_BIS").AsDate().toString(QStringLiteral("dd.MM.yyyy"));
    head.addLabel({110, 22, w - 220, 16}, datum).setAlignment(Qt::AlignCenter);
    // White lettering keeps the caption in the layout but unseen on white paper; for kinds 6, 7
    // and 13 it is black.
    RLLabelGesamtliste->setColor(art_ == 6 || art_ == 7 || art_ == 13 ? QColor(Qt::black) : QColor(Qt::white));
    const QString logo = bewerb.FieldByName("LOGO").AsString();
    if (!logo.isEmpty() && QFileInfo(logo).isFile()) RLImageLOGO->loadFile(logo);
}

// Lays out the bands without touching the data. The names given here are a contract with Setup and
// Open, which find bands and elements by them; renaming one means changing the lookups as well.
void TfrmReportMeisterGesamt::build() {
    report::Report& r = RLReport;
    const double w = r.bodyWidth();
    auto& head = r.addBand(report::BandType::PageHeader, 80, QStringLiteral("Kopf"));
    RLImageLOGO = &head.addImage({0, 0, 100, 60});
    RLImageLOGO->setName(QStringLiteral("RLImageLOGO"));
    auto& fest = head.addLabel({0, 62, 300, 16},
                               ohneKlassen_ ? QStringLiteral("Gesamtliste ohne Gruppierung") : QStringLiteral("Gesamtliste"));
    fest.setBold(true);
    RLLabelGesamtliste = &head.addLabel({110, 42, w - 220, 18}, QStringLiteral("Gesamtliste"));
    RLLabelGesamtliste->setAlignment(Qt::AlignCenter);
    RLLabelGesamtliste->setBold(true);
    if (ohneKlassen_) RLLabelGesamtliste->setColor(Qt::black);

    // Column headings: in the class header (grouped) or a column header on every page.
    report::Band* headings = nullptr;
    double headingTop = 0;
    if (ohneKlassen_) {
        headings = &r.addBand(report::BandType::ColumnHeader, 20, QStringLiteral("Spalten"));
    } else {
        auto& klasse = r.addGroup(QStringLiteral("TURNIERKLASSEN_ID"));
        headings = &klasse.addHeader(40, QStringLiteral("Klasse"));
        auto& text = headings->addField({0, 2, w, 18}, QStringLiteral("DISZIPLIN"));
        text.setBold(true);
        text.setShrinkToFit(true);
        text.setName(QStringLiteral("DISZIPLIN"));
        // Puts the headings below the DISZIPLIN line, which takes up the class header from 2 to
        // 20.
        headingTop = 20;
    }
    auto& row = r.addBand(report::BandType::Detail, 15, QStringLiteral("Zeile"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(8);

    double x = 0;
    // Adds a heading and its field at the same x and moves x on by the width, leaving a gap of 3.
    // The order of the calls is thus the order on paper: RANG at 0, NAME at 40, VEREIN at 210,
    // SCHNITT at 360, the series from 410, SUMME60 at 638 and the last column from 688 to 718. The
    // heading is named after the field plus "Titel", as in "SUMME60Titel".
    auto column = [&](const QString& heading, const QString& name, double width, bool number) {
        auto& h = headings->addLabel({x, headingTop, width - 3, 16}, heading);
        h.setBold(true);
        h.setName(name + QStringLiteral("Titel"));
        auto& f = row.addField({x, 0, width - 3, 15}, name);
        f.setName(name);
        f.setFont(arial);
        if (number) {
            h.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            f.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else {
            f.setGrow(true);
        }
        x += width;
        return std::pair<report::Label*, report::FieldText*>(&h, &f);
    };
    auto [rh, rang] = column(QString(), QStringLiteral("RANG"), 40, true);
    Q_UNUSED(rh);
    if (ohneKlassen_)
        rang->setFormatter([](const QVariant& v) { return v.isNull() ? QString() : v.toString() + QLatin1Char('.'); });
    column(QStringLiteral("Name"), QStringLiteral("NAME"), 170, false);
    column(QStringLiteral("Verein"), QStringLiteral("VEREIN"), 150, false);
    auto [sh, schnitt] = column(QStringLiteral("Schnitt"), QStringLiteral("SCHNITT"), 50, true);
    // The average has its own hook because it is shown with the two-decimal mask whatever ZEHNTEL
    // says. PrintFloatField decides whether it prints at all, and the text is emptied when it does
    // not.
    schnitt->setBeforePrintText([](report::TextElement& self, QString& text, bool& print) {
        print = PrintFloatField(&self, print);
        const QVariant v = self.report().value(QStringLiteral("SCHNITT"));
        text = print ? data::formatNumberMask(v.toDouble(), QStringLiteral("##0.00")) : QString();
    });
    Q_UNUSED(sh);
    for (int i = 1; i <= 6; ++i) {
        auto [h, f] = column(QString::number(i), QStringLiteral("SUMME%1").arg(i), 38, true);
        // Replaces the name that column gave with one for the position, since Open may bind the
        // first position to SUMME6.
        f->setName(QStringLiteral("Serie%1").arg(i));
        h->setName(QStringLiteral("Serie%1Titel").arg(i));
        // The init-capture is needed because a structured binding cannot be captured by its plain
        // name before C++20. The lambda defers the tenths question to the row being printed.
        SetFloatFieldHook(*f, [f = f] { return rowZehntel(f->report()); });
    }
    auto [gh, ges] = column(QStringLiteral("GES."), QStringLiteral("SUMME60"), 50, true);
    Q_UNUSED(gh);
    SetFloatFieldHook(*ges, [ges = ges] { return rowZehntel(ges->report()); });
    auto [lh, last] = column(QStringLiteral("Pkt."), QStringLiteral("ANZ_IZ"), 30, true);
    lh->setName(QStringLiteral("LetzteTitel"));
    last->setName(QStringLiteral("Letzte"));
    // A constant instead of a lambda: this column does not follow the ZEHNTEL of the row.
    SetFloatFieldHook(*last, false);

    auto& footer = r.addBand(report::BandType::PageFooter, 18, QStringLiteral("Fuss"));
    footer.addSystemText({w / 3, 2, w / 3, 16}, QStringLiteral("Seite {page}")).setAlignment(Qt::AlignCenter);
    footer.addSystemText({2 * w / 3, 2, w / 3, 16}, QStringLiteral("{date}"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Adapts the built layout to the kind of competition and then opens the query. All changes to the
// columns are made before Run, since they hold for the whole list and not for single rows.
void TfrmReportMeisterGesamt::Open(const QString& sql) {
    report::Band* headings = RLReport.band(ohneKlassen_ ? QStringLiteral("Spalten") : QStringLiteral("Klasse"));
    report::Band* row = RLReport.band(QStringLiteral("Zeile"));
    // Kind 3: the series right to left, the total invisible on paper.
    if (art_ == 3) {
        // Only the bindings are swapped: position 1 gets SUMME6 and position 6 gets SUMME1, while
        // the headings 1 to 6 stay as they are.
        for (int i = 1; i <= 6; ++i)
            row->elementAs<report::FieldText>(QStringLiteral("Serie%1").arg(i))->setField(QStringLiteral("SUMME%1").arg(7 - i));
        headings->elementAs<report::Label>(QStringLiteral("SUMME60Titel"))->setColor(Qt::white);
        row->elementAs<report::FieldText>(QStringLiteral("SUMME60"))->setColor(Qt::white);
    }
    // Hiding leaves a gap of 50 instead of moving the series to the left, because the positions
    // were fixed in build.
    if (!schnitt_) {
        headings->element(QStringLiteral("SCHNITTTitel"))->hide();
        row->element(QStringLiteral("SCHNITT"))->hide();
    }
    auto* lastHeading = headings->elementAs<report::Label>(QStringLiteral("LetzteTitel"));
    // Heading and field must switch together, or the column would show ANZ_IZ under "Pkt." or the
    // reverse.
    lastHeading->setText(punkte_ ? QStringLiteral("Pkt.") : QStringLiteral("IZ"));
    row->elementAs<report::FieldText>(QStringLiteral("Letzte"))->setField(punkte_ ? QStringLiteral("PUNKTE")
                                                                                   : QStringLiteral("ANZ_IZ"));

    // The SQL text has to contain the parameter BEWERB_ID, which is bound here to the id stored by
    // Setup.
    QGesamt = data::Dataset::query(DM1->IBODatabase, sql, {{"BEWERB_ID", bewerbId_}});
    QGesamt->Open();
    // The row source reads from QGesamt and the report gets a bare pointer to it, so both members
    // have to live until Run and ExportCsv are done.
    dsGesamt = std::make_unique<DatasetRowSource>(*QGesamt);
    RLReport.setRowSource(dsGesamt.get());
    // The local copy lets the hook hold the name by value instead of capturing this.
    const QString name = bewerbName_;
    RLReport.setAfterPrint([name](report::Report& rep) { DM1->Insert_ReportLog_Report(name, QString(), rep); });
}

void TfrmReportMeisterGesamt::Run(bool preview) { RLReport.run(preview); }

void TfrmReportMeisterGesamt::ExportCsv(const QString& fileName) {
    if (DatenExportPfadExists()) ExportToCSV({QGesamt.get(), {}}, fileName);
}

namespace {

// The common path of both list routines: compute, lay out, open, print, export, refresh. The form
// is declared outside the work lambda because Run and ExportCsv still need it afterwards.
void liste(int modus, int turnierklassenId, QProgressBar* progress, bool gruppiert) {
    data::Dataset& bewerb = DM1->TBewerb;
    GesamtAuftrag a;
    a.bewerbId = bewerb.FieldByName("BEWERB_ID").AsInteger();
    a.modus = modus;
    // The caller's class id counts in mode 2 alone; in other modes it is replaced by -1.
    a.turnierklassenId = modus == 2 ? turnierklassenId : -1;
    a.gruppiert = gruppiert;
    a.progress = progress;
    TfrmReportMeisterGesamt form(!gruppiert);
    RunListWork(a.bewerbId, [&] {
        // The ranking has to be computed before Open, because the list query reads its results
        // back.
        GesamtBerechnen(a);
        form.Setup(bewerb);
        form.Open(gruppiert ? BuildGesamtSQL(bewerb.FieldByName("WERTUNGSART").AsString() == QLatin1String("A"))
                            : GesamtOhneKlassenSQL());
    });
    form.Run(ZelvoConfig->GetVorschau());
    // The file name depends on the mode and not on the grouping, so the grouped and the ungrouped
    // list of one mode share a name.
    form.ExportCsv(modus == 1 ? QStringLiteral("MEISTER_GESAMT.CSV") : QStringLiteral("MEISTER_KLASSE.CSV"));
    if (gruppiert) {
        // Tables that are open are read again after a grouped run; closed ones are left closed.
        for (data::Dataset* d : {&DM1->TTeilnehmer, &DM1->TFinale})
            if (d->Active()) d->Refresh();
    }
    // The progress bar is optional, and it is reset to 0 so that the next run starts empty.
    if (progress) {
        progress->hide();
        progress->setValue(0);
    }
}

} // namespace

// Differs from the routine below in the grouping flag alone, which selects the layout, the SQL and
// the refresh at the end.
void Gesamtauswertung(int modus, int turnierklassenId, QProgressBar* progress) {
    liste(modus, turnierklassenId, progress, true);
}

void GesamtauswertungOhneKlassen(int modus, int turnierklassenId, QProgressBar* progress) {
    liste(modus, turnierklassenId, progress, false);
}

} // namespace championship
