/*
 * Builds blank score sheets as reports and prints them for one participant or for a whole
 * competition. The base constructor lays out a header and a grid once, with empty header labels
 * that a callback fills each time the header band is about to print. For a single sheet the
 * callback returns a header gathered beforehand; for the series it reads the current row of the
 * sheet's own query. The two print routines at the end choose the sheet, translate its captions
 * and run it.
 */
#include "competitions/championship/ReportMeisterLeerSchussblatt.h"

#include "core/printing/DatasetRowSource.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Error.h"

#include <QFileInfo>

namespace {

// A closed or empty dataset yields an empty text, which the print routines below turn into the id
// 0 with toInt.
QString text(data::Dataset& ds, const char* field) {
    return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QString::fromLatin1(field)).AsString() : QString();
}

QString datum(const QVariant& v) {
    return data::dateText(v);
}

// The dash is printed between the two dates in any case, even when they are equal.
QString zeitraum(data::Dataset& b) {
    if (!b.Active() || b.IsEmpty()) return {};
    return datum(b.FieldByName("DATUM_VON").Value()) + " - " + datum(b.FieldByName("DATUM_BIS").Value());
}

} // namespace

// The callback is stored and not called here. The derived class relies on this, because its
// callback uses a report that does not exist until this constructor has made it.
TfrmReportMeisterLeerSchussblatt::TfrmReportMeisterLeerSchussblatt(std::function<LeerblattKopf()> kopf,
                                                                   const QString& logoFile)
    : report_(std::make_unique<report::Report>(QStringLiteral("Leerblatt"))) {
    report::Report& r = *report_;
    r.setHtmlExport(true);
    const double w = r.bodyWidth();

    // Header: one per record, its captions from the record's values.
    auto& head = r.addBand(report::BandType::Detail, 150, QStringLiteral("RLBandKOPF"));
    // Elements whose name is null, such as the plain captions, stay unnamed and cannot be looked
    // up by a name set here.
    auto label = [&](report::Band& b, const QRectF& g, const QString& t, const char* name, bool bold = false) {
        auto& l = b.addLabel(g, t);
        if (name) l.setName(QString::fromLatin1(name));
        l.setBold(bold);
        return &l;
    };
    report::Label* bewerb = label(head, {0, 0, w - 160, 22}, {}, "RLLabelBEWERB", true);
    bewerb->setFontSize(13);
    report::Label* zeit = label(head, {0, 22, w - 160, 18}, {}, "RLLabelDATUM");
    // Without a file no image element is made at all, so a lookup of RLImageLOGO has to expect
    // that it is missing.
    if (!logoFile.isEmpty() && QFileInfo::exists(logoFile)) {
        auto& logo = head.addImage({w - 150, 0, 150, 60});
        logo.setName(QStringLiteral("RLImageLOGO"));
        logo.loadFile(logoFile);
    }
    report::Label* name = label(head, {0, 46, w - 160, 22}, {}, "RLLabelNAME", true);
    name->setFontSize(12);
    const QStringList captions = {"Verein", "Schützen Nr.", "Mannschaft", "Scheiben Nr.", "Klasse"};
    QList<report::Label*> values;
    for (int i = 0; i < captions.size(); ++i) {
        label(head, {0, 72.0 + 15 * i, 100, 15}, captions[i], nullptr);
        values.append(label(head, {100, 72.0 + 15 * i, w - 100, 15}, {}, nullptr, i == 4));
    }
    // The list has the order of the captions: 0 club, 1 shooter number, 2 team, 3 targets, 4
    // class. A caption inserted in between shifts these indexes and those in the hook below.
    values[0]->setName(QStringLiteral("RLLabelVEREIN"));
    values[2]->setName(QStringLiteral("RLLabelMANNSCHAFT"));
    values[3]->setName(QStringLiteral("RLLabelSCHEIBE"));
    // Captures by copy because the hook outlives the constructor: it keeps its own callback, label
    // pointers and list of values. The labels themselves belong to the report.
    head.setBeforePrint([=](report::Band&, bool&) {
        const LeerblattKopf k = kopf();
        bewerb->setText(k.bewerb);
        zeit->setText(k.datum);
        name->setText(k.name);
        values[0]->setText(k.verein);
        values[0]->setColor(k.vereinBekannt ? QColor(Qt::black) : QColor(Qt::white));
        values[1]->setText(k.schuetzenNr);
        values[2]->setText(k.mannschaft);
        values[3]->setText(k.scheiben);
        values[4]->setText(k.klasse);
    });

    // The grid: ten ring boxes a row, the series sum, the 40 and 60 totals.
    const double box = 44, top = 26, left = 30, rowH = 34;
    // The height comes to 26 + 6 * 34 + 70 = 300; the lowest captions start at 274 and end at 292.
    auto& grid = r.addBand(report::BandType::Detail, top + 6 * rowH + 70, QStringLiteral("RLBandRASTER"));
    grid.addLine({0, 0, w, 2}).setName(QStringLiteral("RLLineOBEN"));
    for (int c = 1; c <= 10; ++c) {
        auto& h = grid.addLabel({left + (c - 1) * box, 6, box, 18}, QString::number(c));
        h.setAlignment(Qt::AlignCenter);
    }
    for (int z = 1; z <= 6; ++z) {
        const double y = top + (z - 1) * rowH;
        grid.addLabel({0, y, left, rowH}, QString::number(z)).setAlignment(Qt::AlignCenter);
        for (int c = 0; c < 10; ++c) grid.addFrame({left + c * box + 2, y + 2, box - 4, rowH - 4});
        // The boxes stand clear of each other: the ten ring boxes end at 470, the series sum
        // covers 478 to 532, and the total in rows 4 and 6 covers 538 to 602.
        grid.addFrame({left + 10 * box + 8, y + 2, box + 10, rowH - 4}); // series sum
        if (z == 4 || z == 6) grid.addFrame({left + 11 * box + 24, y + 2, box + 20, rowH - 4}); // 40 / 60 shots
    }
    const double below = top + 6 * rowH + 8;
    grid.addLine({0, below, w, 2}).setName(QStringLiteral("RLLineUNTEN"));
    const QStringList counts = {"10er", "9er", "8er", "7er", "6er", "IZ", "Bester Teiler", "Schnitt"};
    // One share of the width per caption, in the same order as counts. They add up to 1 (6 * 0.09
    // + 0.24 + 0.22), so a new caption needs its own share and the others must shrink.
    const double shares[] = {0.09, 0.09, 0.09, 0.09, 0.09, 0.09, 0.24, 0.22};
    double x = 0;
    for (int i = 0; i < counts.size(); ++i) {
        grid.addLabel({x, below + 10, shares[i] * w, 18}, counts[i] + "  =");
        x += shares[i] * w;
    }
    const QStringList colours = {"Rot", "Grün", "Blau"};
    for (int i = 0; i < colours.size(); ++i) grid.addLabel({i * w / 3, below + 36, w / 3, 18}, colours[i] + "  =");

    auto& foot = r.addBand(report::BandType::PageFooter, 20, QStringLiteral("RLBandFUSS"));
    foot.addSystemText({w / 3, 2, w / 3, 16}, QStringLiteral("{page}")).setAlignment(Qt::AlignCenter);
    foot.addSystemText({2 * w / 3, 2, w / 3, 16}, QStringLiteral("{date}"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

TfrmReportMeisterLeerSchussblatt::~TfrmReportMeisterLeerSchussblatt() = default;

// Capturing this before the object is complete works because the callback first runs at printing.
// The query is made here but not opened; that is up to the caller, before the report runs.
TFrmReportMeisterLeerSchussblattAlle::TFrmReportMeisterLeerSchussblattAlle(int bewerbId, const QString& logoFile)
    : TfrmReportMeisterLeerSchussblatt(
          [this] {
              report::Report& r = RLReport();
              LeerblattKopf k;
              k.bewerb = text(DM1->TBewerb, "BEZEICHNUNG");
              k.datum = zeitraum(DM1->TBewerb);
              // Built from the row of this report's own query, without the birth year that the
              // single sheet can add. vereinBekannt is not set and so keeps its default, true.
              k.name = r.value("ZUNAME").toString() + ' ' + r.value("VORNAME").toString();
              k.verein = r.value("VEREIN_BEZEICHNUNG").toString();
              k.schuetzenNr = r.value("SCHUETZEN_NR").toString();
              k.mannschaft = r.value("MANNSCHAFT_BEZEICHNUNG").toString();
              k.scheiben = r.value("SCHEIBE_VON").toString() + " - " + r.value("SCHEIBE_BIS").toString();
              k.klasse = r.value("KLASSE_BEZEICHNUNG").toString();
              return k;
          },
          logoFile) {
    // The outer join keeps participants without a team, whose team line then stays empty. The team
    // has to match in the competition as well as in the id.
    data_ = data::Dataset::query(
        DM1->IBODatabase,
        "select t.bewerb_id, t.disziplin, t.finale, t.geb_datum, t.klasse, t.klasse_bezeichnung, t.scheibe_bis, "
        "t.scheibe_von, t.schuetzen_id, t.schuetzen_nr, t.schuss, t.teilnehmer_id, t.verein_bezeichnung, "
        "t.vorname, t.zuname, t.zuschlag, m.bezeichnung as mannschaft_bezeichnung from teilnehmer_v1 t "
        "left outer join mannschaft m on m.mannschaft_id = t.mannschaft_id and m.bewerb_id = t.bewerb_id "
        "where t.bewerb_id = :bewerb_id order by t.schuetzen_nr",
        {{"bewerb_id", bewerbId}});
    // Starts a new page after each grid, which gives one participant per page; the base class does
    // not set this.
    RLReport().band("RLBandRASTER")->setNewPageAfter(true);
    RLReport().setRowSource(std::make_unique<DatasetRowSource>(*data_));
}

// Members of the derived class are destroyed before those of the base, so without the reset data_
// would be gone while the report still held a row source on it.
TFrmReportMeisterLeerSchussblattAlle::~TFrmReportMeisterLeerSchussblattAlle() {
    report_.reset(); // its row source reads QData
}

LeerblattKopf LeerblattKopfAktuell() {
    TDM1& dm = *DM1;
    data::Dataset& t = dm.TTeilnehmer;
    LeerblattKopf k;
    k.bewerb = text(dm.TBewerb, "BEZEICHNUNG");
    k.datum = zeitraum(dm.TBewerb);
    // Without a participant the header still carries the competition and its dates.
    if (!t.Active() || t.IsEmpty()) return k;
    // The competition of his result row; the open one while he has none.
    const QVariant bewerbId = dm.TDurchgang.Active() && !dm.TDurchgang.IsEmpty()
                                  ? dm.TDurchgang.FieldByName("BEWERB_ID").Value()
                                  : t.FieldByName("BEWERB_ID").Value();
    // Asks only whether the club exists in TVereine; the printed name comes from the participant's
    // row either way.
    k.vereinBekannt = !dm.TVereine.Lookup("VEREIN_ID", t.FieldByName("VEREIN_ID").Value(), "VEREIN_ID").isNull();
    k.verein = t.FieldByName("VEREIN_BEZEICHNUNG").AsString();
    k.schuetzenNr = t.FieldByName("SCHUETZEN_NR").AsString();
    const int mannschaftId = t.FieldByName("MANNSCHAFT_ID").AsInteger();
    // An id of 0 or less counts as no team. Otherwise the lookup has to succeed before the name is
    // read, since the name is taken from the row it finds.
    if (mannschaftId > 0 && dm.LocateMannschaft(bewerbId.toInt(), mannschaftId))
        k.mannschaft = dm.TMannschaft.FieldByName("BEZEICHNUNG").AsString();
    if (dm.LocateTurnierklassen(bewerbId.toInt(), t.FieldByName("TURNIERKLASSEN_ID").AsInteger()))
        k.klasse = dm.TTurnierklassen.FieldByName("KLASSEN_BEZEICHNUNG").AsString();
    k.name = t.FieldByName("ZUNAME").AsString() + ' ' + t.FieldByName("VORNAME").AsString();
    const QString jahr = data::dateText(t.FieldByName("GEB_DATUM").AsDate(), QStringLiteral("yyyy"));
    // An empty year adds nothing, not even the blank, and a missing configuration counts as
    // switched off.
    if (ZelvoConfig && ZelvoConfig->GetJahrgang() && !jahr.isEmpty()) k.name += ' ' + jahr;
    k.scheiben = t.FieldByName("SCHEIBE_VON").AsString() + " - " + t.FieldByName("SCHEIBE_BIS").AsString();
    return k;
}

namespace {
QString logoOfBewerb() {
    return text(DM1->TBewerb, "LOGO");
}
// Without a configuration the sheet goes to the preview.
bool vorschau() {
    return !ZelvoConfig || ZelvoConfig->GetVorschau();
}
} // namespace

void LeerBlattDrucken(QWidget* owner) {
    TDM1& dm = *DM1;
    data::Dataset& d = dm.TDurchgang;
    // The filter state and both ids are read before anything changes, because restore has to bring
    // back the rows as well as the position.
    const QString filter = d.Filter();
    const QVariantMap params = d.FilterParams();
    const bool filtered = d.Filtered();
    const int bewerbId = text(dm.TBewerb, "BEWERB_ID").toInt();
    const int teilnehmerId = text(dm.TTeilnehmer, "TEILNEHMER_ID").toInt();
    auto restore = [&] {
        d.setFilter(filter, params);
        d.setFiltered(filtered);
        dm.LocateDurchgang(bewerbId, teilnehmerId);
    };
    // restore has to run on both ways out, after an exception and after a normal end; the
    // exception is passed on unchanged.
    try {
        if (!d.Active()) d.Open();
        dm.DurchgangFilter().ApplyTo(d);
        // Taken after the filter is applied, so that the result row it reads for the competition
        // is this participant's. The lambda hands out a copy of this snapshot, so the header no
        // longer depends on where the tables stand.
        const LeerblattKopf kopf = LeerblattKopfAktuell();
        TfrmReportMeisterLeerSchussblatt sheet([kopf] { return kopf; }, logoOfBewerb());
        TranslateReport(QStringLiteral("frmReportMeisterLeerSchussblatt"), sheet.RLReport());
        sheet.RLReport().run(vorschau(), owner);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Works on its own query and leaves the filter of DURCHGANG alone, so nothing has to be restored.
// Open must come before run, because the constructor leaves the query closed.
void LeerBlattSeriendruck(QWidget* owner) {
    TFrmReportMeisterLeerSchussblattAlle sheet(text(DM1->TBewerb, "BEWERB_ID").toInt(), logoOfBewerb());
    TranslateReport(QStringLiteral("FrmReportMeisterLeerSchussblattAlle"), sheet.RLReport());
    sheet.QData().Open();
    sheet.RLReport().run(vorschau(), owner);
    sheet.QData().Close();
}
