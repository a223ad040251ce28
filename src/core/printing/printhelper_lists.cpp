// The lists several competition kinds share: participants, members,
// achievement badges, ammunition sales and the 24-shot final.
#include "core/printing/printhelper.h"
#include "core/printing/ReportEreignisTeilnehmer.h"

#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"
#include "data/Dates.h"

#include <QFileInfo>

namespace {

// Turns SQL queries into printable lists and, where an export path exists, into CSV files as well.
// A Build function has makeList open the query and attach it to a new report, then adds the title
// band and the columns and sets the CSV fields and file name. It returns all this in one
// StandardList, which a Print function keeps alive while RunStandardList prints and exports it.
// Some builders read the competition from the current record of DM1->TBewerb, while the two final
// builders take its id as a parameter. Column widths are shares of 718 units and are scaled to the
// real body width.
enum class CellKind { Text, Date, Names };

// One column of a list: heading and cell side by side, widths in report
// units of a 718-unit wide page body (A4 portrait inside 10 mm margins).
struct Column {
    const char* heading;
    const char* field;  // Names: the family name field; the first name is VORNAME
    double width;
    CellKind kind = CellKind::Text;
    const char* name = nullptr;  // element names for hiding: "<name>" and "<name>Titel"
};

// The end date is added only if it is valid and differs from the start date. A competition from
// 01.05. to 03.05. gets both dates joined by a dash, a one-day competition gets one date, and
// without a valid start date only the name is returned, even if an end date is set.
QString competitionText() {
    data::Dataset& b = DM1->TBewerb;
    QString text = b.FieldByName("BEZEICHNUNG").AsString();
    const QDate von = b.FieldByName("DATUM_VON").AsDate();
    const QDate bis = b.FieldByName("DATUM_BIS").AsDate();
    if (von.isValid()) {
        text += QStringLiteral("   ") + von.toString(QStringLiteral("dd.MM.yyyy"));
        if (bis.isValid() && bis != von) text += QStringLiteral(" - ") + bis.toString(QStringLiteral("dd.MM.yyyy"));
    }
    return text;
}

// The report keeps a raw pointer to the row source, and the row source is built on the opened
// dataset, so all three travel together in the StandardList. They live on the heap, so moving the
// struct out of a builder leaves these links intact. Taking one of them out or replacing it would
// leave the others pointing at a dead object.
StandardList makeList(const QString& sql, const QVariantMap& params, const QString& title) {
    StandardList l;
    l.query = data::Dataset::query(DM1->IBODatabase, sql, params);
    l.query->Open();
    l.source = std::make_unique<DatasetRowSource>(*l.query);
    l.report = std::make_unique<report::Report>(title);
    l.report->setRowSource(l.source.get());
    return l;
}

// Title band: the list's title, the lines below it, a logo on the right (by
// default the competition's).
void addTitle(StandardList& l, const QString& title, const QStringList& lines, const QString* logoFile = nullptr) {
    // The band height follows the number of lines: one line gives 34 + 18 = 52 units and a logo
    // box 48 high, no lines give 34 and 30. Title and lines stop 130 units short of the right
    // edge, which leaves the 120-unit logo a gap of 10.
    report::Report& r = *l.report;
    const double w = r.bodyWidth();
    auto& band = r.addBand(report::BandType::Title, 34 + 18 * lines.size(), QStringLiteral("Titel"));
    auto& t = band.addLabel({0, 0, w - 130, 30}, title);
    t.setFontSize(16);
    t.setBold(true);
    t.setName(QStringLiteral("Titel"));
    for (int i = 0; i < lines.size(); ++i) band.addLabel({0, 32 + 18.0 * i, w - 130, 18}, lines[i]);
    // l.logo is a plain pointer to an element that belongs to the title band, so it is valid only
    // as long as the report exists.
    l.logo = &band.addImage({w - 120, 0, 120, 30 + 18.0 * lines.size()});
    l.logo->setScaling(report::ImageElement::Scaling::KeepAspect);
    l.logo->setAlignment(Qt::AlignRight | Qt::AlignTop);
    l.logo->setName(QStringLiteral("Logo"));
    // A null logoFile means the competition's own logo, if TBewerb is active. A pointer to an
    // empty string is different: it means no logo at all and does not fall back to the
    // competition's. A path that names no existing file leaves the image box empty.
    const QString logo = logoFile                ? *logoFile
                         : DM1->TBewerb.Active() ? DM1->TBewerb.FieldByName("LOGO").AsString()
                                                 : QString();
    if (!logo.isEmpty() && QFileInfo(logo).isFile()) l.logo->loadFile(logo);

    auto& footer = r.addBand(report::BandType::PageFooter, 18);
    footer.addSystemText({0, 2, w / 2, 16}, QStringLiteral("{date} {time}"));
    auto& page = footer.addSystemText({w / 2, 2, w / 2, 16}, QStringLiteral("Seite {page} von {pages}"));
    page.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Reads the current row through the report, so it gives a useful result only while a row is being
// printed. The trim removes the stray space that is left when either the family name or the first
// name is empty.
QString namesOf(report::Report& r, const char* field) {
    return (r.value(QString::fromLatin1(field)).toString() + QLatin1Char(' ') +
            r.value(QStringLiteral("VORNAME")).toString())
        .trimmed();
}

// Column headings and the detail band, left to right.
report::Band& addColumns(report::Report& r, const QList<Column>& columns) {
    // The widths of a list should add up to 718. The member list, for example, has 40 + 90 + 80 +
    // 88 + 88 + 36 + 45 + 85 + 86 + 80 = 718, so its last column ends at the right edge. A wider
    // column has to take its units from another one.
    const double scale = r.bodyWidth() / 718.0;
    auto& head = r.addBand(report::BandType::ColumnHeader, 20, QStringLiteral("Spalten"));
    auto& row = r.addBand(report::BandType::Detail, 16, QStringLiteral("Zeile"));
    double x = 0;
    for (const Column& c : columns) {
        // The cell is 4 units narrower than the step to the next column, so neighbouring texts do
        // not touch.
        const QRectF cell(x, 0, c.width * scale - 4, 16);
        auto& h = head.addLabel(cell, QString::fromUtf8(c.heading));
        h.setBold(true);
        report::TextElement* e = nullptr;
        if (c.kind == CellKind::Names) {
            auto& label = row.addLabel(cell, {});
            // The callback runs during printing, long after the column list passed in is gone. It
            // therefore copies the pointer instead of referring to the Column, and the text behind
            // the pointer must be a string literal or live as long as the report.
            const char* field = c.field;
            label.setBeforePrintText(
                [field](report::TextElement& self, QString& text, bool&) { text = namesOf(self.report(), field); });
            e = &label;
        } else {
            auto& f = row.addField(cell, QString::fromLatin1(c.field));
            if (c.kind == CellKind::Date)
                f.setFormatter([](const QVariant& v) {
                    return data::dateText(v);
                });
            e = &f;
        }
        // A long name, club or class wraps onto further lines of its row.
        if (c.kind != CellKind::Date) e->setGrow(true);
        // Cell and heading sit in different bands and get related names, so a caller that wants to
        // hide a column has to hide both. Columns without a name cannot be found this way.
        if (c.name) {
            e->setName(QString::fromLatin1(c.name));
            h.setName(QString::fromLatin1(c.name) + QStringLiteral("Titel"));
        }
        x += c.width * scale;
    }
    auto& line = head.addLine({0, 18, r.bodyWidth(), 2});
    line.setLineWidth(1);
    // The detail band is returned so that a caller can adjust single fields afterwards, as
    // BuildMunition does with the price.
    return row;
}

// The columns of the member lists.
QList<Column> memberColumns() {
    return {{"ID", "SCHUETZEN_NUMMER", 40},
            {"Zuname", "ZUNAME", 90},
            {"Vorname", "VORNAME", 80},
            {"Geb.Datum", "GEB_DATUM", 88, CellKind::Date},
            {"Straße", "STRASSE", 88},
            {"Nat.", "NATION", 36},
            {"PLZ.", "PLZ", 45},
            {"Ort", "ORT", 85},
            {"Verein", "VEREIN", 86},
            {"Telefon", "TEL_PRIVAT", 80}};
}

} // namespace

// The report runs first and the export follows on the same dataset, so the query must still be
// open and owned by the list at that point. The export happens for previews too, as it depends
// only on the export path.
void RunStandardList(StandardList& list, bool preview) {
    list.report->run(preview);
    if (DatenExportPfadExists()) ExportToCSV({list.query.get(), list.csvFields}, list.csvName);
}

StandardList BuildTeilnehmerliste(int sort) {
    // The chosen text goes straight into the ORDER BY clause, where a bound parameter cannot
    // stand, so it must come from this fixed table and not from a caller. An index outside 0 to 4,
    // such as -1 or 7, falls back to the first entry, the order by number. A new entry also needs
    // the 5 in the range check raised.
    static const char* const orders[] = {"schuetzen_nr", "zuname, vorname", "klasse", "verein_bezeichnung",
                                         "scheibe_von"};
    const char* order = orders[sort >= 0 && sort < 5 ? sort : 0];
    const int bewerbId = DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
    const int art = DM1->TBewerb.FieldByName("BEW_ART_ID").AsInteger();
    StandardList l = makeList(
        QStringLiteral("select schuetzen_nr, zuname, vorname, klasse as KLASSEN_BEZEICHNUNG, verein_bezeichnung, "
                       "scheibe_von, geb_datum, plz, ort, nation, strasse, anrede from teilnehmer_v1 "
                       "where bewerb_id = :BEWERB_ID order by %1")
            .arg(QLatin1String(order)),
        {{"BEWERB_ID", bewerbId}}, QStringLiteral("Teilnehmerliste"));
    addTitle(l, QStringLiteral("Teilnehmerliste"), {competitionText()});
    // Kind 10 has its own layout with postcode and town in place of class and target number. Both
    // layouts add up to 718 units.
    if (art == 10) {
        addColumns(*l.report, {{"S.Nr.", "SCHUETZEN_NR", 50},
                               {"Teilnehmer", "ZUNAME", 180, CellKind::Names},
                               {"Verein", "VEREIN_BEZEICHNUNG", 170},
                               {"Geb.Datum", "GEB_DATUM", 88, CellKind::Date},
                               {"Plz", "PLZ", 60},
                               {"Ort", "ORT", 170}});
    } else {
        addColumns(*l.report, {{"S.Nr.", "SCHUETZEN_NR", 50},
                               {"Teilnehmer", "ZUNAME", 164, CellKind::Names},
                               {"Verein", "VEREIN_BEZEICHNUNG", 170},
                               {"Klasse", "KLASSEN_BEZEICHNUNG", 150, CellKind::Text, "Klasse"},
                               {"Scheiben Nr.", "SCHEIBE_VON", 96, CellKind::Text, "Scheibe"},
                               {"Geb.Datum", "GEB_DATUM", 88, CellKind::Date}});
        // The columns are hidden after the layout is done, so the birth date keeps its place at
        // the right and the space before it stays blank. The loop visits all bands because heading
        // and cell are in different ones; a band without the name yields null and is passed over.
        // The CSV fields below are not affected and still include class and target number.
        if (art == 13)
            for (report::Band* b : l.report->bands())
                for (const char* name : {"Klasse", "KlasseTitel", "Scheibe", "ScheibeTitel"})
                    if (report::Element* e = b->element(QString::fromLatin1(name))) e->hide();
    }
    l.csvFields = QStringList{"SCHUETZEN_NR", "ZUNAME", "VORNAME", "VEREIN_BEZEICHNUNG", "SCHEIBE_VON",
                              "KLASSEN_BEZEICHNUNG", "GEB_DATUM", "PLZ", "ORT", "NATION", "STRASSE", "ANREDE"};
    l.csvName = QStringLiteral("TEILNEHMER.CSV");
    return l;
}

StandardList BuildMitgliederListe(QChar status) {
    // The label only feeds the line under the title. Another status still filters the query but
    // leaves that line blank.
    const QString label = status == QLatin1Char('A')   ? QStringLiteral("aktiv")
                          : status == QLatin1Char('P') ? QStringLiteral("passiv")
                          : status == QLatin1Char('F') ? QStringLiteral("fremd")
                                                       : QString();
    StandardList l = makeList(
        QStringLiteral("select schuetzen_id, zuname, vorname, geb_datum, strasse, nation, plz, ort, verein, "
                       "schuetzen_nummer, status, tel_privat from schuetzen_v1 where status = :STATUS "
                       "order by zuname, vorname, geb_datum"),
        {{"STATUS", QString(status)}}, QStringLiteral("Mitgliederliste"));
    addTitle(l, QStringLiteral("Mitgliederliste"), {label});
    addColumns(*l.report, memberColumns());
    l.csvFields = QStringList{"SCHUETZEN_ID", "ZUNAME", "VORNAME", "GEB_DATUM", "STRASSE", "NATION",
                              "PLZ", "ORT", "VEREIN", "SCHUETZEN_NUMMER", "STATUS", "TEL_PRIVAT"};
    l.csvName = QStringLiteral("MITGLIEDER.CSV");
    return l;
}

StandardList BuildEreignisTeilnehmer(const QList<int>& ereignisIds) {
    // One marker per event, the ids bound.
    QStringList markers;
    QVariantMap params;
    // Builds one placeholder per id, so the values stay bound and never become part of the SQL
    // text. The ids 4 and 9 give ":E0, :E1" in the statement, with E0 = 4 and E1 = 9 in the map.
    for (int i = 0; i < ereignisIds.size(); ++i) {
        markers << QStringLiteral(":E%1").arg(i);
        params.insert(QStringLiteral("E%1").arg(i), ereignisIds[i]);
    }
    // An empty IN list would be a syntax error. "in (null)" is valid SQL and matches no row, so no
    // events chosen means an empty list, not a list of all members.
    if (markers.isEmpty()) markers << QStringLiteral("null");
    // EXISTS instead of a join keeps a member who took part in several of the events to a single
    // row. The coalesce turns a missing status into an empty one, which the NOT IN then excludes
    // along with V and I.
    StandardList l = makeList(
        QStringLiteral("select s.schuetzen_id, s.zuname, s.vorname, s.geb_datum, s.strasse, s.nation, s.plz, s.ort, "
                       "s.verein, s.schuetzen_nummer, s.status, s.tel_privat, s.titel, s.tel_firma, s.anrede "
                       "from schuetzen_v1 s where coalesce(s.status, '') not in ('', 'V', 'I') and exists (select 1 "
                       "from schuetzen_ereignis se where se.schuetzen_id = s.schuetzen_id and se.ereignis_id in "
                       "(%1)) order by s.zuname, s.vorname, s.geb_datum")
            .arg(markers.join(QStringLiteral(", "))),
        params, QStringLiteral("Ereignisteilnehmer"));
    // The address of this string is passed on even when it is empty, so the competition's logo is
    // never used here. Without a configuration the list prints with no logo.
    const QString logo = ZelvoConfig ? ZelvoConfig->GetLogo() : QString();
    addTitle(l, QStringLiteral("Ereignisteilnehmer"), {}, &logo);
    addColumns(*l.report, memberColumns());
    l.csvFields = QStringList{"SCHUETZEN_ID", "ZUNAME", "VORNAME", "GEB_DATUM", "STRASSE", "NATION", "PLZ", "ORT",
                              "VEREIN", "SCHUETZEN_NUMMER", "STATUS", "TEL_PRIVAT", "TITEL", "TEL_FIRMA", "ANREDE"};
    l.csvName = QStringLiteral("EREIGNISTEILNEHMER.CSV");
    return l;
}

StandardList BuildLeistungsabzeichen(const QDate& von, const QDate& bis) {
    // The badge a participant holds in a sub-competition is his latest one there.
    StandardList l = makeList(
        QStringLiteral(
            "select t.schuetzen_nr, t.vorname, t.zuname, a.bezeichnung as ABZEICHEN, u.bezeichnung as UNTERBEWERB, "
            "t.ort, t.plz, t.nation "
            "from festabzeichenteilnehmer f "
            "join teilnehmer_v1 t on t.bewerb_id = f.bewerb_id and t.teilnehmer_id = f.teilnehmer_id "
            "join abzeichen a on a.abzeichen_id = f.abzeichen_id "
            "left join unterbewerb u on u.bewerb_id = f.bewerb_id and u.unterbewerb_id = f.unterbewerb_id "
            "where f.datum = (select max(l.datum) from festabzeichenteilnehmer l where l.bewerb_id = f.bewerb_id "
            "and l.unterbewerb_id = f.unterbewerb_id and l.teilnehmer_id = f.teilnehmer_id) "
            "and f.datum >= :VON and f.datum <= :BIS "
            "order by f.bewerb_id, f.unterbewerb_id, a.bezeichnung, t.vorname, t.zuname"),
        {{"VON", QDateTime(von, QTime(0, 0))}, {"BIS", QDateTime(bis.addDays(1), QTime(0, 0))}},
        QStringLiteral("Leistungsabzeichen"));
    addTitle(l, QStringLiteral("Leistungsabzeichen"),
             {von.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
              bis.toString(QStringLiteral("dd.MM.yyyy"))});
    report::Report& r = *l.report;
    // The outer group is the sub-competition, the inner one the badge. The query sorts by
    // sub-competition id and then by badge name; another sort order would scatter the rows of a
    // group and repeat its header.
    auto& sub = r.addGroup(QStringLiteral("UNTERBEWERB"));
    auto& subHead = sub.addHeader(22);
    subHead.addLabel({0, 2, 90, 18}, QStringLiteral("Unterbewerb:")).setBold(true);
    subHead.addField({90, 2, r.bodyWidth() - 90, 18}, QStringLiteral("UNTERBEWERB")).setBold(true);
    auto& badge = r.addGroup(QStringLiteral("ABZEICHEN"));
    badge.addHeader(20).addField({10, 2, r.bodyWidth() - 10, 16}, QStringLiteral("ABZEICHEN")).setBold(true);
    addColumns(r, {{"S.Nr.", "SCHUETZEN_NR", 60},
                   {"Vorname", "VORNAME", 140},
                   {"Zuname", "ZUNAME", 160},
                   {"PLZ", "PLZ", 70},
                   {"Ort", "ORT", 218},
                   {"Nat.", "NATION", 70}});
    l.csvFields = QStringList{"SCHUETZEN_NR", "VORNAME", "ZUNAME", "ABZEICHEN", "UNTERBEWERB", "ORT", "PLZ", "NATION"};
    l.csvName = QStringLiteral("FESTLEISTUNGSABZEICHEN.CSV");
    return l;
}

StandardList BuildMunition(const QDate& von, const QDate& bis) {
    const int bewerbId = DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
    // Both bounds are days at midnight: a sale later on the last day is not in the range.
    StandardList l = makeList(
        QStringLiteral("select t.schuetzen_nr, t.vorname, t.zuname, "
                       "cast(coalesce(t.zuname, '') || ' ' || coalesce(t.vorname, '') as varchar(61)) as NAME, "
                       "m.datum, m.stueck, m.preis, mu.bezeichnung as MUNITION, mu.hersteller, t.ort, t.plz, t.nation "
                       "from munition_verkauf m "
                       "join teilnehmer_v1 t on t.bewerb_id = m.bewerb_id and t.teilnehmer_id = m.teilnehmer_id "
                       "left join munition mu on mu.munition_id = m.munitions_id "
                       "where m.bewerb_id = :BEWERB_ID and m.datum >= :VON and m.datum <= :BIS "
                       "order by t.schuetzen_nr, t.vorname, t.zuname, m.datum"),
        {{"BEWERB_ID", bewerbId}, {"VON", QDateTime(von, QTime(0, 0))}, {"BIS", QDateTime(bis, QTime(0, 0))}},
        QStringLiteral("Munitionsverkauf"));
    addTitle(l, QStringLiteral("Munitionsverkauf"),
             {von.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
              bis.toString(QStringLiteral("dd.MM.yyyy"))});
    report::Report& r = *l.report;
    report::Band& row = addColumns(r, {{"S.Nr.", "SCHUETZEN_NR", 50},
                                       {"Name", "NAME", 170},
                                       {"Datum", "DATUM", 80, CellKind::Date},
                                       {"Munition", "MUNITION", 160},
                                       {"Hersteller", "HERSTELLER", 130},
                                       {"Stück", "STUECK", 60},
                                       {"Preis", "PREIS", 68}});
    // CellKind has no value for money, so the price field is looked up in the finished detail band
    // and given its format there. The default locale decides the separator: 3.5 prints as 3,50 in
    // German and as 3.50 in English.
    for (report::Element* e : row.elements())
        if (auto* f = dynamic_cast<report::FieldText*>(e); f && f->field() == QLatin1String("PREIS"))
            f->setFormatter([](const QVariant& v) { return QLocale().toString(v.toDouble(), 'f', 2); });
    l.csvFields = QStringList{"SCHUETZEN_NR", "VORNAME", "ZUNAME", "DATUM", "STUECK", "PREIS",
                              "MUNITION", "HERSTELLER", "ORT", "PLZ", "NATION", "NAME"};
    l.csvName = QStringLiteral("FESTMUNITION.CSV");
    return l;
}

namespace {

// The class group and the columns of a final list, widths in units of a
// 718-unit page body: texts wrap, numbers print only when not 0.
struct FinalSpalten {
    FinalSpalten(report::Report& r, const QString& klassenFeld)
        : head(r.addBand(report::BandType::ColumnHeader, 20)), scale(r.bodyWidth() / 718.0) {
        // Grouping goes by the class id while the header shows klassenFeld, so two classes with
        // the same name stay apart. The query must deliver the rows of a class together.
        auto& klasse = r.addGroup(QStringLiteral("TURNIERKLASSEN_ID"));
        auto& text = klasse.addHeader(22).addField({0, 2, r.bodyWidth(), 18}, klassenFeld);
        text.setBold(true);
        text.setShrinkToFit(true);
        row = &r.addBand(report::BandType::Detail, 16);
        head.addLine({0, 18, r.bodyWidth(), 2});
    }
    // text() and number() both place their column at x and then move x on, so the order of the
    // calls is the order on the page. The bands belong to the report, and this helper can go once
    // the columns are added.
    void text(const char* heading, const char* field, double width) {
        head.addLabel({x, 0, width * scale - 3, 16}, QString::fromUtf8(heading)).setBold(true);
        row->addField({x, 0, width * scale - 3, 16}, QString::fromLatin1(field)).setGrow(true);
        x += width * scale;
    }
    void number(const QString& heading, const QString& field, double width) {
        auto& h = head.addLabel({x, 0, width * scale - 3, 16}, heading);
        h.setBold(true);
        h.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SetFloatFieldHook(row->addNumber({x, 0, width * scale - 3, 16}, field, 1), true);
        x += width * scale;
    }
    report::Band& head;
    report::Band* row = nullptr;
    double scale;
    double x = 0;
};

// Looks the name up by id instead of reading TBewerb, so the final lists do not depend on which
// competition record is current there.
QString bewerbName(int bewerbId) {
    return DM1->IBODatabase
        .selectValue(QStringLiteral("select bezeichnung from bewerb where bewerb_id = :ID"), {{"ID", bewerbId}})
        .toString();
}

} // namespace

QString FinaleCsvName(int bewArtId) {
    switch (bewArtId) {
    case 1: return QStringLiteral("MEISTER_FINALE_2013.CSV");
    case 6: return QStringLiteral("RUNDEN_FINALE_2013.CSV");
    case 7: return QStringLiteral("DREISTELLUNGS_FINALE_2013.CSV");
    default: return QStringLiteral("FINALE_2013.CSV");
    }
}

StandardList BuildFinale(int bewerbId, int turnierklassenId) {
    // A shot that is still null counts as 0. Without the coalesce, a single missing shot would
    // make the whole sum null.
    auto shot = [](int n) { return QStringLiteral("coalesce(f.v_r%1, 0)").arg(n); };
    auto sum = [&](int from, int to) {
        QStringList parts;
        for (int n = from; n <= to; ++n) parts.append(shot(n));
        return parts.join(QStringLiteral(" + "));
    };
    // The first ten shots are summed in two series of five. From shot 11 on each sum covers just
    // two shots and is not a running total: SUMME14 is v_r13 + v_r14. The names made here must
    // match the fields of the printed columns and of the CSV list below.
    QStringList computed{sum(1, 5) + QStringLiteral(" as SERIE5"), sum(6, 10) + QStringLiteral(" as SERIE10")};
    for (int n = 12; n <= 24; n += 2) computed.append(sum(n - 1, n) + QStringLiteral(" as SUMME%1").arg(n));
    computed.append(QStringLiteral(
        "cast(coalesce(f.zuname, '') || ' ' || coalesce(f.vorname, '') as varchar(61)) as NAME"));
    QVariantMap params{{"BEWERB_ID", bewerbId}};
    QString where = QStringLiteral("f.bewerb_id = :BEWERB_ID");
    // -1 stands for all classes. The condition and its parameter are added together, so the
    // statement has no marker without a value.
    if (turnierklassenId != -1) {
        where += QStringLiteral(" and f.turnierklassen_id = :TURNIERKLASSEN_ID");
        params.insert(QStringLiteral("TURNIERKLASSEN_ID"), turnierklassenId);
    }
    const QString bewerb = bewerbName(bewerbId);
    const int art = DM1->IBODatabase
                        .selectValue(QStringLiteral("select bew_art_id from bewerb where bewerb_id = :ID"),
                                     {{"ID", bewerbId}})
                        .toInt();
    StandardList l = makeList(QStringLiteral("select f.*, %1 from finale2013 f where %2 "
                                             "order by f.turnierklassen_id, f.rang")
                                  .arg(computed.join(QStringLiteral(", ")), where),
                              params, QStringLiteral("Finale"));
    addTitle(l, QStringLiteral("Finale"), {bewerb});
    FinalSpalten c(*l.report, QStringLiteral("BEZEICHNUNG"));
    c.text("Rang", "RANG", 44);  // wide enough for the bold heading
    c.text("Name", "NAME", 140);
    c.text("Verein", "VEREIN", 120);
    c.number(QStringLiteral("5"), QStringLiteral("SERIE5"), 40);
    c.number(QStringLiteral("10"), QStringLiteral("SERIE10"), 40);
    for (int n = 12; n <= 24; n += 2)
        c.number(QString::number(n), QStringLiteral("SUMME%1").arg(n), 38);
    c.number(QStringLiteral("Total"), QStringLiteral("TOTAL"), 68);
    // The callback runs after printing, when this function has long returned, so it holds its own
    // copy of the name.
    l.report->setAfterPrint([bewerb](report::Report& rep) { DM1->Insert_ReportLog_Report(bewerb, QString(), rep); });

    l.csvFields = QStringList{"BEZEICHNUNG", "RANG", "NAME", "VEREIN", "SERIE5", "SERIE10"};
    for (int n = 12; n <= 24; n += 2) l.csvFields.append(QStringLiteral("SUMME%1").arg(n));
    l.csvFields.append(QStringLiteral("TOTAL"));
    // The single shots come from f.* and not from the computed sums. They are exported as 1 to 12
    // followed by ST12, then in pairs with their own total: 13, 14, ST14 and so on up to 23, 24,
    // ST24.
    for (int n = 1; n <= 12; ++n) l.csvFields.append(QStringLiteral("V_R%1").arg(n));
    l.csvFields.append(QStringLiteral("ST12"));
    for (int n = 14; n <= 24; n += 2)
        l.csvFields << QStringLiteral("V_R%1").arg(n - 1) << QStringLiteral("V_R%1").arg(n)
                    << QStringLiteral("ST%1").arg(n);
    l.csvFields << QStringLiteral("VORRUNDE") << QStringLiteral("VORNAME") << QStringLiteral("ZUNAME")
                << QStringLiteral("BEWERB_ID") << QStringLiteral("TURNIERKLASSEN_ID") << QStringLiteral("STANDNUMMER")
                << QStringLiteral("TEILNEHMER_ID");
    l.csvName = FinaleCsvName(art);
    return l;
}

StandardList BuildFinaleAlt(int bewerbId) {
    // The finalists as the final frame lists them, by class and final rank.
    QStringList shots;
    for (int n = 1; n <= 10; ++n) shots << QStringLiteral("f.r%1").arg(n);
    const QString bewerb = bewerbName(bewerbId);
    // The class sort value comes first, but the class id follows it, so two classes with an equal
    // sort value do not mix within the groups. The left join keeps finalists whose class has no
    // record. Equal ranks are ordered by total, then shoot-off, and at last by participant id,
    // which makes the order repeatable.
    StandardList l = makeList(
        QStringLiteral("select f.bewerb_id, f.teilnehmer_id, f.turnierklassen_id, t.klasse as KLASSE, "
                       "f.rang_neu as RANG, cast(coalesce(t.zuname, '') || ' ' || coalesce(t.vorname, '') as "
                       "varchar(61)) as NAME, t.verein_bezeichnung as VEREIN, f.summe60, %1, f.final_summe, "
                       "f.total, f.summe_stechen, t.zuname, t.vorname, t.schuetzen_nr from finale f "
                       "join teilnehmer_v1 t on t.bewerb_id = f.bewerb_id and t.teilnehmer_id = f.teilnehmer_id "
                       "left join turnierklassen tk on tk.bewerb_id = f.bewerb_id and tk.turnierklassen_id = "
                       "f.turnierklassen_id where f.bewerb_id = :BEWERB_ID and f.finale = 'J' and t.finale = 'T' "
                       "order by tk.sortierung, f.turnierklassen_id, f.rang_neu, f.total desc, f.summe_stechen "
                       "desc, f.teilnehmer_id")
            .arg(shots.join(QStringLiteral(", "))),
        {{"BEWERB_ID", bewerbId}}, QStringLiteral("Finale"));
    // Ten final shots beside the names: the page lies on its side.
    l.report->setOrientation(QPageLayout::Landscape);
    addTitle(l, QStringLiteral("Finale"), {bewerb});
    FinalSpalten c(*l.report, QStringLiteral("KLASSE"));
    c.text("Rang", "RANG", 36);
    c.text("Name", "NAME", 124);
    c.text("Verein", "VEREIN", 116);
    c.number(QStringLiteral("VK"), QStringLiteral("SUMME60"), 46);
    for (int n = 1; n <= 10; ++n) c.number(QString::number(n), QStringLiteral("R%1").arg(n), 26);
    c.number(QStringLiteral("Finale"), QStringLiteral("FINAL_SUMME"), 44);
    c.number(QStringLiteral("Gesamt"), QStringLiteral("TOTAL"), 46);
    c.number(QStringLiteral("Stechen"), QStringLiteral("SUMME_STECHEN"), 46);
    l.report->setAfterPrint([bewerb](report::Report& rep) { DM1->Insert_ReportLog_Report(bewerb, QString(), rep); });
    l.csvFields = QStringList{"KLASSE", "RANG", "NAME", "VEREIN", "SUMME60"};
    for (int n = 1; n <= 10; ++n) l.csvFields << QStringLiteral("R%1").arg(n);
    l.csvFields << QStringLiteral("FINAL_SUMME") << QStringLiteral("TOTAL") << QStringLiteral("SUMME_STECHEN")
                << QStringLiteral("ZUNAME") << QStringLiteral("VORNAME") << QStringLiteral("SCHUETZEN_NR")
                << QStringLiteral("BEWERB_ID") << QStringLiteral("TURNIERKLASSEN_ID") << QStringLiteral("TEILNEHMER_ID");
    l.csvName = QStringLiteral("MEISTER_FINALE.CSV");
    return l;
}

void PrintTeilnehmerliste(int sort) {
    StandardList l = BuildTeilnehmerliste(sort);
    RunStandardList(l, ZelvoConfig->GetVorschau());
}

// Unlike the other Print functions here, this one always opens the preview and does not ask the
// configuration.
void MitgliederListe(QChar status) {
    StandardList l = BuildMitgliederListe(status);
    RunStandardList(l, true);
}

void Leistungsabzeichen(const QDate& von, const QDate& bis) {
    StandardList l = BuildLeistungsabzeichen(von, bis);
    RunStandardList(l, ZelvoConfig->GetVorschau());
}

void Munition(const QDate& von, const QDate& bis) {
    StandardList l = BuildMunition(von, bis);
    RunStandardList(l, ZelvoConfig->GetVorschau());
}

void PrintFinale(int bewerbId, int turnierklassenId) {
    StandardList l = BuildFinale(bewerbId, turnierklassenId);
    RunStandardList(l, ZelvoConfig->GetVorschau());
}

void PrintFinaleAlt(int bewerbId) {
    StandardList l = BuildFinaleAlt(bewerbId);
    RunStandardList(l, ZelvoConfig->GetVorschau());
}
