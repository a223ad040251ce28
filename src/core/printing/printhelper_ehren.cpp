// The honour-target list: every participant of one honour target ranked by
// his best Teilers, printed, stored in the report log and left as CSV.
#include "core/datamodule/RowLock.h"
#include "core/printing/printhelper.h"

#include "core/widgets/GridTools.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "data/Dataset.h"
#include "data/NumberFormat.h"
#include "data/StationWrite.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace {

// The settings of one honour target. The defaults stand when its row does not exist; found tells
// the two cases apart.
struct Ehrenbewerb {
    bool found = false;
    QString bezeichnung;
    int wertArt = 0;
    QString sortierung;
    int dezimalen = 1;
    int anzahlGesamt = 4;
    // The value the ranking measures distances from. At 0 the distance is simply the size of the
    // Teiler or sum.
    double bezugsteiler = 0;

    // Anything but "+" ranks the larger distance first and reads the Teilers from the largest
    // down.
    bool aufsteigend() const { return sortierung == QLatin1String("+"); }
    // A Teiler a participant did not shoot.
    double fehlwert() const { return sortierung == QLatin1String("-") ? 0.0 : KeinTeiler; }
};

Ehrenbewerb readEhrenbewerb(int bewerbId, int ehrenbewerbId) {
    Ehrenbewerb e;
    auto q = data::Dataset::query(DM1->IBODatabase,
                                  QStringLiteral("select bezeichnung, teiler_wert_art, teiler_sortierung, "
                                                 "teiler_dezimalen, ehren_anzahl_gesamt, bezugsteiler from ehrenbewerb "
                                                 "where bewerb_id = :B and ehrenbewerb_id = :E"),
                                  {{"B", bewerbId}, {"E", ehrenbewerbId}});
    q->Open();
    // No row is not an error here: the caller gets found == false and decides.
    if (q->IsEmpty()) return e;
    e.found = true;
    e.bezeichnung = q->FieldByName("BEZEICHNUNG").AsString();
    e.wertArt = q->FieldByName("TEILER_WERT_ART").AsInteger();
    e.sortierung = q->FieldByName("TEILER_SORTIERUNG").AsString();
    e.dezimalen = q->FieldByName("TEILER_DEZIMALEN").AsInteger();
    e.anzahlGesamt = q->FieldByName("EHREN_ANZAHL_GESAMT").AsInteger();
    e.bezugsteiler = q->FieldByName("BEZUGSTEILER").AsFloat();
    return e;
}

// The participant's Teilers on the honour target, in the honour target's order.
QList<double> teilerOf(const Ehrenbewerb& e, int bewerbId, int ehrenbewerbId, int teilnehmerId) {
    // The sort direction is a keyword and cannot be bound as a parameter, so it is put into the
    // text from two constants. The order follows t itself; the distance to the reference Teiler
    // plays no part until the ranking.
    auto q = data::Dataset::query(
        DM1->IBODatabase,
        QStringLiteral("select t from ehrenschuss where bewerb_id = :B and ehrenbewerb_id = :E and teilnehmer_id = :T "
                       "order by t %1")
            .arg(e.aufsteigend() ? QLatin1String("asc") : QLatin1String("desc")),
        {{"B", bewerbId}, {"E", ehrenbewerbId}, {"T", teilnehmerId}});
    QList<double> out;
    for (q->Open(); !q->Eof(); q->Next()) out.append(q->FieldByName("T").AsFloat());
    return out;
}

// One participant's row while the ranking is worked out; it is filled in three stages: the Teilers
// and sum on reading, the place by sorting, and rang and punkte on writing.
struct Zeile {
    int teilnehmerId = 0;
    QString name, verein;
    // All five are set for each row, with the filler of fehlwert() where a shot is missing, so
    // that rows compare key by key without a length test.
    double t[5] = {};
    double summe = 0;
    int rang = 0;
    double punkte = 0;
};

void setStatus(QStatusBar* status, const QString& text) {
    if (status) status->showMessage(text);
}

// The keys the rows are ranked by, per evaluation type; none: the order they came in.
QList<int> rankKeys(int wertArt) {
    // -1 stands for SUMME, 0..4 for T1..T5.
    switch (wertArt) {
    case 1: return {0, 1, 2, 3, 4};
    // The sum leads, and the single Teilers decide between equal sums.
    case 2:
    case 4: return {-1, 0, 1, 2, 3, 4};
    case 3: return {0};
    // Without keys the comparison falls through to the participant number, which is also the order
    // of the query.
    default: return {};
    }
}

QString teilerMask(int dezimalen) {
    switch (dezimalen) {
    case 0: return QStringLiteral("###,##0");
    case 2: return QStringLiteral("###,##0.00");
    // One decimal is the fallback for every setting other than 0 and 2.
    default: return QStringLiteral("###,##0.0");
    }
}

} // namespace

// Reads the participants with their Teilers into memory, sorts them, then writes one EHRENAUS row
// each. Shots and settings are read under bewerbId, but the results are stored under the
// competition DM1->TBewerb stands on, so that row must be the right one before the call.
void EhrenscheibenBerechnen(int bewerbId, int ehrenbewerbId, QProgressBar* progress, QStatusBar* status) {
    // Emptying and refilling belong to the same unit of work: split apart, a failure between them
    // would leave the competition without its previous list.
    RunListWork(DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger(), [&] {
        const Ehrenbewerb e = readEhrenbewerb(bewerbId, ehrenbewerbId);
        const int aktBewerb = DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
        const int art = DM1->TBewerb.FieldByName("BEW_ART_ID").AsInteger();
        // The points scheme: the first place gets betrag, each further place schritt less, and
        // places after number schuetzen get none.
        const double betrag = DM1->TBewerb.FieldByName("PUNKTE_BETRAG").AsFloat();
        const double schritt = DM1->TBewerb.FieldByName("PUNKTE_SCHRITT").AsFloat();
        const int schuetzen = DM1->TBewerb.FieldByName("PUNKTE_SCHUETZEN").AsInteger();

        setStatus(status, QStringLiteral("Ermittle Daten ..."));
        // The EHRENAUS rows written below name no honour target, so the table holds one evaluation
        // per competition and the old one has to go first.
        EmptyTable(QStringLiteral("EHRENAUS"), aktBewerb);
        auto teilnehmer = data::Dataset::query(
            DM1->IBODatabase,
            QStringLiteral("select t.teilnehmer_id, t.zuname, t.vorname, t.verein_bezeichnung from teilnehmer_v1 t "
                           "where t.bewerb_id = :B and exists (select 1 from ehrenschuss s where s.bewerb_id = "
                           "t.bewerb_id and s.ehrenbewerb_id = :E and s.teilnehmer_id = t.teilnehmer_id) "
                           "order by t.teilnehmer_id"),
            {{"B", bewerbId}, {"E", ehrenbewerbId}});
        teilnehmer->Open();
        if (progress) {
            progress->setRange(0, teilnehmer->RecordCount());
            progress->setValue(0);
            progress->show();
        }
        QList<Zeile> rows;
        // For an honour target that does not exist no rows are made, and EHRENAUS stays empty
        // without an error.
        if (e.found)
            for (; !teilnehmer->Eof(); teilnehmer->Next()) {
                Zeile z;
                z.teilnehmerId = teilnehmer->FieldByName("TEILNEHMER_ID").AsInteger();
                z.name = teilnehmer->FieldByName("ZUNAME").AsString() + QLatin1Char(' ') +
                         teilnehmer->FieldByName("VORNAME").AsString();
                z.verein = teilnehmer->FieldByName("VEREIN_BEZEICHNUNG").AsString();
                const QList<double> teiler = teilerOf(e, bewerbId, ehrenbewerbId, z.teilnehmerId);
                // Takes the first five and drops the rest. With "+" and the Teilers 12.3 and 45.6,
                // t becomes 12.3, 45.6 and three times KeinTeiler.
                for (int i = 0; i < 5; ++i) z.t[i] = i < teiler.size() ? teiler[i] : e.fehlwert();
                // The sum covers two Teilers, three for type 4. A missing one enters with its
                // filler, so a participant with a single shot is not ranked as if the second had
                // been perfect.
                z.summe = z.t[0] + z.t[1] + (e.wertArt == 4 ? z.t[2] : 0.0);
                rows.append(z);
                if (progress) progress->setValue(int(rows.size()));
                // Lets the window repaint. Other event handlers can run here as well; the loops
                // work on competition values copied into locals beforehand.
                QCoreApplication::processEvents();
            }

        // Rank order: distances to the reference Teiler, key by key; rows
        // equal in every key by participant.
        const QList<int> keys = rankKeys(e.wertArt);
        auto value = [](const Zeile& z, int key) { return key < 0 ? z.summe : z.t[key]; };
        std::stable_sort(rows.begin(), rows.end(), [&](const Zeile& a, const Zeile& b) {
            for (int key : keys) {
                // The sum is measured against the same reference as a single Teiler. With
                // reference 100, the values 98 and 103 lie 2 and 3 away: "+" puts 98 first, any
                // other order 103.
                const double da = std::fabs(value(a, key) - e.bezugsteiler);
                const double db = std::fabs(value(b, key) - e.bezugsteiler);
                if (da != db) return e.aufsteigend() ? da < db : da > db;
            }
            // Gives equal rows a fixed order, so repeating the evaluation on the same shots yields
            // the same ranks.
            return a.teilnehmerId < b.teilnehmerId;
        });

        setStatus(status, QStringLiteral("Berechne Rang ..."));
        if (progress) progress->setValue(0);
        double punkte = betrag;
        int rang = 0;
        for (Zeile& z : rows) {
            // Ranks run on without gaps or shared places, even for rows equal in every key.
            z.rang = ++rang;
            // With betrag 10, schritt 4 and schuetzen 5 the places get 10, 6, 2, 0, 0: the running
            // amount falls below 0 at the fourth place and is stored as 0.
            z.punkte = punkte > 0 && rang <= schuetzen ? punkte : 0;
            punkte -= schritt;
            QVariantMap p{{"B", aktBewerb}, {"T", z.teilnehmerId}, {"NAME", z.name}, {"VEREIN", z.verein},
                          {"SUMME", z.summe},  {"RANG", z.rang},     {"PUNKTE", z.punkte},
                          {"BEZUG", e.bezugsteiler}};
            // The keys T1 to T5 must match the parameter names in the insert below.
            for (int i = 0; i < 5; ++i) p.insert(QStringLiteral("T%1").arg(i + 1), z.t[i]);
            DM1->IBODatabase.execute(
                QStringLiteral("insert into ehrenaus (bewerb_id, teilnehmer_id, name, verein, t1, t2, t3, t4, t5, "
                               "summe, rang, punkte, bezugsteiler) values (:B, :T, :NAME, :VEREIN, :T1, :T2, :T3, "
                               ":T4, :T5, :SUMME, :RANG, :PUNKTE, :BEZUG)"),
                p);
            // This kind also keeps the rank per honour target. EHRENERGEBNIS has the honour target
            // in its key, so evaluating another one does not displace it.
            if (art == 10) {
                // The participant's one result; one another station stores
                // meanwhile is there then.
                const QVariantMap key{{"B", aktBewerb}, {"T", z.teilnehmerId}, {"E", ehrenbewerbId}, {"RANG", z.rang}};
                // The key columns named here are those of the matching clause below; change both
                // together. A repeated evaluation overwrites the stored rank instead of adding a
                // row.
                data::StationWrite(DM1->IBODatabase, QStringLiteral("EHRENERGEBNIS"),
                                   {QStringLiteral("BEWERB_ID"), QStringLiteral("EHRENBEWERB_ID"),
                                    QStringLiteral("TEILNEHMER_ID")},
                                   z.name)
                    .run([&] {
                        return DM1->IBODatabase.execute(
                            QStringLiteral("update or insert into ehrenergebnis (bewerb_id, teilnehmer_id, "
                                           "ehrenbewerb_id, rang) values (:B, :T, :E, :RANG) matching (bewerb_id, "
                                           "ehrenbewerb_id, teilnehmer_id)"),
                            key);
                    });
            }
            if (progress) progress->setValue(z.rang);
            QCoreApplication::processEvents();
        }
    });
}

// Prints what EHRENAUS holds for the current competition, so EhrenscheibenBerechnen must have run
// for this honour target before. The ids passed in select just the settings: title, reference,
// decimals and visible columns.
StandardList BuildEhrenscheibenListe(int bewerbId, int ehrenbewerbId) {
    const Ehrenbewerb e = readEhrenbewerb(bewerbId, ehrenbewerbId);
    data::Dataset& bewerb = DM1->TBewerb;
    const int aktBewerb = bewerb.FieldByName("BEWERB_ID").AsInteger();
    StandardList l;
    // The left join keeps a ranked participant on the list even if the participant view no longer
    // has him; his address fields are then null.
    l.query = data::Dataset::query(
        DM1->IBODatabase,
        QStringLiteral("select e.rang, t.schuetzen_nr, e.verein, e.name, e.t1, e.t2, e.t3, e.t4, e.t5, e.summe, "
                       "e.punkte, e.bewerb_id, e.teilnehmer_id, t.anrede, t.vorname, t.zuname, t.plz, t.ort, "
                       "t.strasse, t.nation, t.geb_datum, e.bezugsteiler from ehrenaus e "
                       "left join teilnehmer_v1 t on t.bewerb_id = e.bewerb_id and t.teilnehmer_id = e.teilnehmer_id "
                       "where e.bewerb_id = :B order by e.rang, e.teilnehmer_id"),
        {{"B", aktBewerb}});
    l.query->Open();
    // The source refers to the dataset and the report to the source. All three sit behind
    // unique_ptr, so their addresses survive moving the StandardList.
    l.source = std::make_unique<DatasetRowSource>(*l.query);
    l.report = std::make_unique<report::Report>(e.bezeichnung);
    report::Report& r = *l.report;
    r.setRowSource(l.source.get());
    const double w = r.bodyWidth();

    QString datum = bewerb.FieldByName("DATUM_VON").AsDate().toString(QStringLiteral("dd.MM.yyyy"));
    // A competition without an end date shows its single start date.
    if (!bewerb.FieldByName("DATUM_BIS").IsNull())
        datum += QStringLiteral(" - ") + bewerb.FieldByName("DATUM_BIS").AsDate().toString(QStringLiteral("dd.MM.yyyy"));
    auto& title = r.addBand(report::BandType::Title, 88, QStringLiteral("Titel"));
    // The title texts end 130 before the right edge, which leaves a gap of 10 to the logo, 120
    // wide.
    title.addLabel({0, 0, w - 130, 20}, bewerb.FieldByName("BEZEICHNUNG").AsString()).setBold(true);
    title.addLabel({0, 20, w - 130, 18}, datum);
    auto& titel = title.addLabel({0, 42, w - 130, 26}, e.bezeichnung);
    titel.setFontSize(16);
    titel.setBold(true);
    titel.setName(QStringLiteral("Titel"));
    title.addLabel({0, 68, w - 130, 18},
                   e.bezugsteiler != 0 ? QStringLiteral("Bezugsteiler: ") +
                                             data::formatNumberMask(e.bezugsteiler, QStringLiteral("#####0.0"))
                                       : QString())
        .setName(QStringLiteral("Bezugsteiler"));
    // A plain pointer into the report, which owns the image; it is valid as long as l.report
    // lives.
    l.logo = &title.addImage({w - 120, 0, 120, 80});
    l.logo->setScaling(report::ImageElement::Scaling::KeepAspect);
    l.logo->setName(QStringLiteral("Logo"));
    const QString logo = bewerb.FieldByName("LOGO").AsString();
    // A path that names no existing file leaves the image empty rather than failing the list.
    if (!logo.isEmpty() && QFileInfo(logo).isFile()) l.logo->loadFile(logo);

    // Which Teiler columns the evaluation type hides (printed white), and the sum.
    bool hidden[4] = {false, false, false, false};
    // The sum is shown for types 2 and 4, the ones ranked by it. Type 4 adds three Teilers and
    // accordingly shows three columns.
    bool summeHidden = true;
    switch (e.wertArt) {
    case 1: hidden[2] = hidden[3] = true; break;
    case 2: hidden[2] = hidden[3] = true; summeHidden = false; break;
    case 3: hidden[1] = hidden[2] = hidden[3] = true; break;
    case 4: hidden[3] = true; summeHidden = false; break;
    default: break;
    }
    // EHRENAUS stores points in every case; this decides whether the list prints them.
    const bool mitPunkte = bewerb.FieldByName("BEW_ART_ID").AsInteger() == 1 &&
                           bewerb.FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");
    const QString mask = teilerMask(e.dezimalen);

    auto& head = r.addBand(report::BandType::ColumnHeader, 20, QStringLiteral("Spalten"));
    auto& row = r.addBand(report::BandType::Detail, 16, QStringLiteral("Zeile"));
    // Column widths are stated for a body 718 wide and converted to the actual one: at w = 1077
    // the factor is 1.5 and a width of 58 becomes 87.
    const double scale = w / 718.0;
    double x = 0;
    // Adds heading and field at the same place, then moves x on, so the order of the calls is the
    // order on paper. Each cell is 4 narrower than its column, which keeps neighbours apart. The
    // returned pointers belong to the bands and serve for later changes.
    auto column = [&](const QString& heading, const QString& field, double width, bool number) {
        const QRectF cell(x, 0, width * scale - 4, 16);
        auto& h = head.addLabel(cell, heading);
        h.setBold(true);
        // Heading names are derived from the field: RANG gives RANGTitel, T1 gives T1Titel.
        h.setName(field + QStringLiteral("Titel"));
        auto& f = row.addField(cell, field);
        f.setName(field);
        // The longest club or name wraps onto further lines.
        if (!number) f.setGrow(true);
        if (number) {
            h.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            f.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        x += width * scale;
        return std::pair<report::Label*, report::FieldText*>(&h, &f);
    };
    // Rang wide enough for its bold head inside the margin.
    column(QStringLiteral("Rang"), QStringLiteral("RANG"), 46, true);
    column(QStringLiteral("S.Nr."), QStringLiteral("SCHUETZEN_NR"), 45, true);
    column(QStringLiteral("Verein"), QStringLiteral("VEREIN"), 154, false);
    column(QStringLiteral("Name"), QStringLiteral("NAME"), 160, false);
    for (int i = 0; i < 4; ++i) {
        auto [h, f] = column(QStringLiteral("%1.").arg(i + 1), QStringLiteral("T%1").arg(i + 1), 58, true);
        // Beyond the printed count the column stays empty; a hidden one is printed white.
        const bool empty = i >= 1 && e.anzahlGesamt < i + 1;
        if (empty) h->setText(QString());
        if (hidden[i]) {
            h->setColor(Qt::white);
            f->setColor(Qt::white);
        }
        // Captured by copy, since the formatter runs at printing time, after this function has
        // returned. The filler KeinTeiler prints as blank; the small tolerance allows for a value
        // that has been through the database.
        f->setFormatter([mask, empty](const QVariant& v) {
            if (empty || v.isNull() || std::fabs(v.toDouble() - KeinTeiler) < 1e-9) return QString();
            return data::formatNumberMask(v.toDouble(), mask);
        });
    }
    auto [sh, sf] = column(QStringLiteral("Ges."), QStringLiteral("SUMME"), 70, true);
    if (summeHidden) {
        sh->setColor(Qt::white);
        sf->setColor(Qt::white);
    }
    sf->setFormatter([mask](const QVariant& v) {
        return v.isNull() ? QString() : data::formatNumberMask(v.toDouble(), mask);
    });
    auto [ph, pf] = column(bewerb.FieldByName("PUNKTE_TEXT").AsString(), QStringLiteral("PUNKTE"), 50, true);
    // Being the last column, it can be switched off without leaving a hole between others.
    ph->setVisible(mitPunkte);
    pf->setVisible(mitPunkte);
    head.addLine({0, 18, w, 2});

    auto& footer = r.addBand(report::BandType::PageFooter, 18);
    footer.addSystemText({0, 2, w, 16}, QStringLiteral("Seite {page} von {pages}"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The name is copied because the hook runs after printing, when DM1->TBewerb may stand on
    // another row.
    const QString bewerbName = bewerb.FieldByName("BEZEICHNUNG").AsString();
    r.setAfterPrint([bewerbName](report::Report& rep) { DM1->Insert_ReportLog_Report(bewerbName, QString(), rep); });

    // This is the column order of the CSV. Every name must occur in the select above, or the
    // lookup at export throws. White or emptied columns of the printed list still carry their
    // stored values here.
    l.csvFields = QStringList{"RANG",          "SCHUETZEN_NR", "VEREIN",  "NAME",    "T1",   "T2",
                              "T3",            "T4",           "T5",      "SUMME",   "PUNKTE", "BEWERB_ID",
                              "TEILNEHMER_ID", "ANREDE",       "VORNAME", "ZUNAME",  "PLZ",  "ORT",
                              "STRASSE",       "NATION",       "GEB_DATUM", "BEZUGSTEILER"};
    l.csvName = QStringLiteral("EHRENSCHEIBEN-%1.CSV").arg(ehrenbewerbId);
    return l;
}

// Evaluates, builds the list and then shows or prints it, in that order, because the list reads
// the rows the evaluation has just stored.
void EhrenscheibenAuswertung(int bewerbId, int ehrenbewerbId, QProgressBar* progress, QStatusBar* status) {
    StandardList l;
    // Evaluation and list query share one block, so the list is opened on the result just written.
    // EhrenscheibenBerechnen enters RunListWork again inside it with the same competition.
    RunListWork(DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger(), [&] {
        EhrenscheibenBerechnen(bewerbId, ehrenbewerbId, progress, status);
        l = BuildEhrenscheibenListe(bewerbId, ehrenbewerbId);
    });
    // Placed after the block so that a preview left open on screen does not hold up the list work.
    RunStandardList(l, ZelvoConfig->GetVorschau());
    setStatus(status, QString());
    // EhrenscheibenBerechnen shows the bar but does not hide it; whoever calls it directly has to
    // do this.
    if (progress) {
        progress->hide();
        progress->setValue(0);
    }
}

// Reads the shots themselves, not EHRENAUS, so the values are current without a prior evaluation.
void GetEhrenscheibenWerte(QString& teiler1, QString& teiler2, QString& summe, QString& titel, int bewerbId,
                           int ehrenbewerbId, int teilnehmerId) {
    // Cleared first, so that every early return leaves no text from a previous participant.
    teiler1.clear();
    teiler2.clear();
    summe.clear();
    titel.clear();
    const Ehrenbewerb e = readEhrenbewerb(bewerbId, ehrenbewerbId);
    if (!e.found) return;
    titel = e.bezeichnung;
    const QList<double> t = teilerOf(e, bewerbId, ehrenbewerbId, teilnehmerId);
    // One decimal throughout; the decimals set for the honour target apply to the printed list.
    const QString mask = QStringLiteral("#,##0.0");
    if (!t.isEmpty()) teiler1 = data::formatNumberMask(t[0], mask);
    if (t.size() >= 2) teiler2 = data::formatNumberMask(t[1], mask);
    if (e.wertArt == 2) {
        // A missing Teiler counts as 0 here, not as the filler of the ranking: with a single
        // Teiler of 12.3 the sum is 12.3. A sum of 0 stays empty.
        const double s = (t.isEmpty() ? 0.0 : t[0]) + (t.size() >= 2 ? t[1] : 0.0);
        if (s != 0) summe = data::formatNumberMask(s, mask);
    }
}
