/*
 * Builds the printed festival lists (overall and deck-series list, three forms of the team list,
 * series sales) and runs them. A builder returns a Liste that owns the row source and the report
 * reading from it, and for the sales also the query. While printing, values go through the row
 * source, which answers the computed columns itself and leaves the rest to the dataset's current
 * row. Overall and team lists read a query handed in by the caller, so that dataset has to stay
 * open until the run ends. InstallFestListen hooks both into the evaluations' print seams, while
 * Serien is called directly and also writes a CSV file.
 */
#include "competitions/festival/FestListen.h"

#include "competitions/championship/MeisterMannschaft.h"
#include "competitions/championship/Rangliste.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/NumberFormat.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace festlisten {

namespace {

// The rows of a list query with the form's computed fields (upper-case
// names) in front of the query's own.
class Zeilen : public DatasetRowSource {
public:
    using Berechnet = std::function<QVariant(const QString& name)>;
    // The function is kept for the whole print run, so whatever it captures by reference has to
    // live as long as this source.
    Zeilen(data::Dataset& ds, Berechnet berechnet) : DatasetRowSource(ds), berechnet_(std::move(berechnet)) {}
    // The name is upper-cased before the computed fields are asked, so their comparisons need
    // upper-case literals. At the end of the rows the function is not called, because it reads the
    // dataset's current row.
    QVariant value(const QString& name) const override {
        if (!eof()) {
            const QVariant v = berechnet_(name.toUpper());
            if (v.isValid()) return v;
        }
        return DatasetRowSource::value(name);
    }

private:
    // Returns an invalid QVariant for a name it does not compute, which is the sign to read the
    // dataset's field. A computed 0 is a valid value and is returned as such.
    Berechnet berechnet_;
};

constexpr Qt::Alignment kRechts = Qt::AlignRight | Qt::AlignVCenter;

// Gives an empty text when the sub-competition query is closed or has no row, so a heading can be
// built without one.
QString unterbewerbName() {
    data::Dataset& u = DM1->TUnterbewerb;
    return u.Active() && !u.IsEmpty() ? u.FieldByName("BEZEICHNUNG").AsString() : QString();
}

// Reads the current row without a check, unlike the sub-competition's name, so the competition
// table has to be open and on its row.
QString bewerbName() {
    return DM1->TBewerb.FieldByName("BEZEICHNUNG").AsString();
}

// A number of the row by the mask; nothing for 0 or no value.
void zahl(report::TextElement& cell, const QString& mask) {
    // The hook runs at print time, long after this function has returned, and so holds its own
    // copy of the mask. It casts the cell to FieldText unchecked: pass only cells made by
    // addField.
    cell.setAlignment(kRechts);
    cell.setBeforePrintText([mask](report::TextElement& self, QString& text, bool& print) {
        print = PrintFloatField(&self, print);
        const QVariant v = self.report().value(static_cast<report::FieldText&>(self).field());
        text = print && !v.isNull() ? data::formatNumberMask(v.toDouble(), mask) : QString();
        if (text.isEmpty()) print = false;
    });
}

// The same for a computed field (no field type to ask).
void berechneteZahl(report::TextElement& cell, const QString& mask) {
    // PrintFloatField is left out here, so the hook tests for null and 0 itself. The cast to
    // FieldText is unchecked here too.
    cell.setAlignment(kRechts);
    cell.setBeforePrintText([mask](report::TextElement& self, QString& text, bool& print) {
        const QVariant v = self.report().value(static_cast<report::FieldText&>(self).field());
        print = print && !v.isNull() && v.toDouble() != 0;
        text = print ? data::formatNumberMask(v.toDouble(), mask) : QString();
    });
}

// Translates the text itself, so callers pass the untranslated German word. The returned label can
// still be named or hidden by the caller.
report::Label& kopfLabel(report::Band& band, const QRectF& r, const QString& text, bool rechts = false) {
    auto& l = band.addLabel(r, TranslateString(text));
    l.setBold(true);
    if (rechts) l.setAlignment(kRechts);
    return l;
}

// Rang, S.Nr. and the numbered columns of the overall and deck lists, in
// the plain column header or the class group's header.
struct Spalten {
    // Left edges in the units of the body width; a column ends 3 before the next begins. Six value
    // columns of 42 from 360 end at 612, where the overall list puts its sum.
    double rang = 0, snr = 38, name = 82, verein = 235, werte = 360, breite = 42;
};

// Returns the band that takes the column titles. Ungrouped this is a column header 20 high with
// the titles at 2; grouped it is the class header, 42 high, whose first line holds the class name,
// so the caller has to place the titles at 22. Grouping by SORTIERUNG and the class field together
// keeps classes with the same sort number apart.
report::Band& listenKopf(report::Report& r, bool gruppiert, const QString& gruppenFeld) {
    const double w = r.bodyWidth();
    if (!gruppiert) return r.addBand(report::BandType::ColumnHeader, 20, QStringLiteral("Spalten"));
    auto& g = r.addGroup(QStringList{QStringLiteral("SORTIERUNG"), gruppenFeld});
    g.setName(QStringLiteral("RLGroupKLASSE"));
    auto& head = g.addHeader(42, QStringLiteral("Klasse"));
    head.addLabel({0, 2, 60, 18}, TranslateString(QStringLiteral("Klasse"))).setBold(true);
    auto& name = head.addField({62, 2, w - 62, 18}, gruppenFeld);
    name.setBold(true);
    return head;
}

} // namespace

// Lines needed at six series each, at least one: 6 series give 1 line, 7 give 2, 13 give (13 - 1)
// / 6 + 1 = 3. A positive zeilenGedruckt caps this, so 13 series with a limit of 2 stay at 2; 0 or
// less means no limit.
int GesamtZeilen(int anzSerien, int zeilenGedruckt) {
    int zeilen = anzSerien > 0 ? (anzSerien - 1) / 6 + 1 : 1;
    if (zeilenGedruckt > 0) zeilen = std::min(zeilen, zeilenGedruckt);
    return zeilen;
}

// Counts the slots S1 to S50 whose total is exactly j - 1 below the maximum. With a maximum of
// 100, column 1 counts the 100s, column 3 the 98s and column 11 the 90s; a 98.5 falls in no
// column.
int DeckAnzahl(data::Dataset& l, double maximum, int j) {
    const double wert = maximum - (j - 1);
    int n = 0;
    for (int i = 1; i <= 50; ++i) {
        data::Field& f = l.FieldByName(QStringLiteral("S%1").arg(i));
        // Empty slots are skipped, since as a number they could pass for a real 0. The tolerance
        // absorbs the rounding of stored floating-point values.
        if (!f.IsNull() && std::abs(f.AsFloat() - wert) < 1e-6) ++n;
    }
    return n;
}

// Gives the highest filled position, not the number of names: with only T1 and T4 filled the
// result is 4, so the band stays tall enough for the fourth line. 0 means that no name is set.
int AnzTeilnehmer(data::Dataset& l) {
    for (int p = 12; p >= 1; --p)
        if (!l.FieldByName(QStringLiteral("T%1").arg(p)).AsString().isEmpty()) return p;
    return 0;
}

// Band height for a series team list with n member lines. Line n starts at 24 + 22 * (n - 1) and
// is 16 high, so each entry has to lie above that end: for 5 members the line ends at 128 and the
// band is 144 high. Change the table together with the line spacing in BuildFestMannschaft. Values
// outside 0 to 12 are clamped to keep the index inside the table.
double SerienBandHoehe(int n) {
    static const double hoehe[] = {56, 56, 80, 104, 128, 144, 168, 192, 216, 232, 256, 280, 304};
    return hoehe[std::clamp(n, 0, 12)];
}

// Builds both the overall and the deck-series list; d.deck switches the title, the number of value
// columns and whether the row height changes with the data. The competition and sub-competition
// settings are read here once, so both tables have to be on the right row when this is called.
Liste BuildFestGesamt(const festgesamt::Druck& d) {
    data::Dataset& bewerb = DM1->TBewerb;
    data::Dataset& u = DM1->TUnterbewerb;
    const bool zeit = u.FieldByName("WERTUNGS_ART").AsString() == QLatin1String("6");
    const int zeilenGedruckt = u.FieldByName("ZEILEN_GEDRUCKT").AsInteger();
    const double maximum = GetMaxFestSerien();
    data::Dataset& liste = d.liste;
    Liste l;
    const bool deckListe = d.deck;
    // Only the dataset is captured by reference; the deck flag and the maximum are copied, so the
    // Druck structure itself need not outlive this call.
    l.source = std::make_unique<Zeilen>(liste, [&liste, deckListe, maximum](const QString& name) -> QVariant {
        if (name == QLatin1String("ANZ_SERIEN")) return festgesamt::AnzSerien(liste);
        if (name == QLatin1String("DRUCK")) return festgesamt::DruckKennung(liste);
        // C1 to C11 are counted from the slots. The length test and the number conversion let
        // other field names beginning with C pass through to the query.
        if (deckListe && name.size() <= 3 && name.startsWith(QLatin1Char('C'))) {
            bool ok = false;
            const int j = name.mid(1).toInt(&ok);
            if (ok && j >= 1 && j <= 11) return DeckAnzahl(liste, maximum, j);
        }
        return {};
    });
    // The report keeps a plain pointer to the row source, so both have to live together in the
    // Liste. Returning the Liste moves only the owning pointers; the objects stay where they are
    // and references captured by the hooks remain valid.
    l.report = std::make_unique<report::Report>();
    report::Report& r = *l.report;
    r.setRowSource(l.source.get());
    const double w = r.bodyWidth();
    championship::AddListHeader(
        r, bewerb, d.deck ? TranslateString(QStringLiteral("Deckserienliste")) : unterbewerbName(), 80);
    // The deck list's title takes the place of the sub-competition's name, which therefore goes
    // onto a line of its own. The band "Kopf" is looked up by name without a null check, so the
    // list header has to be added first.
    if (d.deck)
        r.band(QStringLiteral("Kopf"))
            ->addLabel({110, 40, w - 220, 18}, unterbewerbName())
            .setAlignment(Qt::AlignCenter);

    const Spalten s;
    const int spalten = d.deck ? 11 : 6;
    // The eleven deck columns share the space right of 360: a body 690 wide would give (690 - 360)
    // / 11 = 30 each. The overall list keeps its fixed 42.
    const double breite = d.deck ? (w - s.werte) / 11 : s.breite;
    report::Band& kopf = listenKopf(r, d.gruppiert, QStringLiteral("DISZIPLIN"));
    const double top = d.gruppiert ? 22 : 2;
    // Left-aligned: the bold head is wider than the numbers below it and stays inside the margin.
    kopfLabel(kopf, {s.rang, top, 36, 16}, QStringLiteral("Rang"), false);
    kopfLabel(kopf, {s.snr, top, 40, 16}, QStringLiteral("S.Nr."), true);
    for (int i = 1; i <= spalten; ++i)
        kopfLabel(kopf, {s.werte + breite * (i - 1), top, breite - 3, 16}, QString::number(i), true);
    // 360 + 6 * 42 = 612, the left edge of the sum behind the sixth value column.
    const double summe = s.werte + 6 * s.breite;
    if (!d.deck) {
        kopfLabel(kopf, {summe, top, 48, 16}, QStringLiteral("Sum."), true);
        if (d.gruppiert)
            kopfLabel(kopf, {summe + 50, top, w - summe - 50, 16}, QStringLiteral("Total"), true)
                .setVisible(d.total);
    }

    auto& row = r.addBand(report::BandType::Detail, d.bandHoehe, QStringLiteral("Zeile"));
    auto& rang = row.addField({s.rang, 4, 36, 16}, QStringLiteral("RANG"));
    rang.setAlignment(kRechts);
    // Prints a rank of 3 as "3." and leaves a row without a rank blank instead of showing a lone
    // dot.
    rang.setFormatter(
        [](const QVariant& v) { return v.isNull() ? QString() : v.toString() + QLatin1Char('.'); });
    row.addField({s.snr, 4, 40, 16}, QStringLiteral("SCHUETZEN_NR")).setAlignment(kRechts);
    // The longest name or club wraps onto further lines.
    row.addField({s.name, 4, s.verein - s.name - 3, 16}, QStringLiteral("NAME")).setGrow(true);
    row.addField({s.verein, 4, s.werte - s.verein - 3, 16}, QStringLiteral("VEREIN")).setGrow(true);
    if (d.deck) {
        for (int j = 1; j <= 11; ++j) {
            auto& c =
                row.addField({s.werte + breite * (j - 1), 4, breite - 3, 16}, QStringLiteral("C%1").arg(j));
            c.setName(QStringLiteral("C%1").arg(j));
            berechneteZahl(c, j == 11 ? QStringLiteral("###.#") : QStringLiteral("###.##"));
        }
    } else {
        // Under rule 6 values print with two fixed decimals and a thousands separator; otherwise
        // the mask's decimals are optional.
        const QString slotMaske = zeit ? QStringLiteral("##,##0.00") : QStringLiteral("###.##");
        const QString summenMaske = zeit ? QStringLiteral("##,##0.00") : QStringLiteral("##,###.##");
        // Slots are laid out in ten lines of six. S8 has line index 1 and column index 1, so it
        // stands at x = 360 + 42 = 402 and y = 4 + 24 = 28.
        for (int n = 1; n <= 60; ++n) {
            const int zeile = (n - 1) / 6;
            auto& f = row.addField({s.werte + s.breite * ((n - 1) % 6), 4 + 24.0 * zeile, s.breite - 3, 16},
                                   QStringLiteral("S%1").arg(n));
            // The band's hook below finds the slots by these names, so a renamed cell would no
            // longer be hidden with its line.
            f.setName(QStringLiteral("S%1").arg(n));
            zahl(f, slotMaske);
        }
        auto& sum = row.addField({summe, 4, 48, 16}, QStringLiteral("SUMME"));
        sum.setName(QStringLiteral("SUMME"));
        sum.setBold(true);
        zahl(sum, summenMaske);
        auto& total = row.addField({summe + 50, 4, w - summe - 50, 16}, QStringLiteral("SUMME50"));
        total.setName(QStringLiteral("SUMME50"));
        zahl(total, summenMaske);
        total.setVisible(d.total);
        // The band shows as many lines of series as the row has, up to the
        // sub-competition's limit; the slots below are left out.
        row.setBeforePrint([zeilenGedruckt](report::Band& self, bool&) {
            // The height follows the row's filled series: 8 series need 2 lines and give 48. This
            // replaces the height the band was created with.
            const int zeilen =
                GesamtZeilen(self.report().value(QStringLiteral("ANZ_SERIEN")).toInt(), zeilenGedruckt);
            self.setHeight(24.0 * zeilen);
            // Slots on line index z have their top at 4 + 24 * z, so with 2 lines the tops 4 and
            // 28 are shown and 52 is hidden. Visibility is set both ways for every row, because
            // the cells are reused and a short row would otherwise hide the lines of a longer one
            // after it.
            for (report::Element* e : self.elements())
                if (e->name().startsWith(QLatin1Char('S')) && e->name().size() <= 3 &&
                    e->name() != QLatin1String("SUMME"))
                    e->setVisible(e->top() < 24.0 * zeilen);
        });
    }
    // Both names are read now, while the list is being built, and not when the hook runs after
    // printing.
    championship::LogAfterPrint(r, bewerbName(), unterbewerbName());
    return l;
}

// Builds one of three forms: type 1 has a block of member lines per team, type 2 lists the members
// from a second query, type 3 shows six series for up to twelve members. Heading, rank, team name
// and totals are common to all; each form then adds its members and its own way to set the row
// height.
Liste BuildFestMannschaft(const festmannschaftswertung::Druck& d) {
    data::Dataset& bewerb = DM1->TBewerb;
    data::Dataset& liste = d.liste;
    static const char* const kCaption[] = {"Mannschaftsliste", "Mannschaftsteilnehmer",
                                           "Mannschaftsliste Serien"};
    // Out-of-range types fall back to the nearest form, which also keeps the caption index typ - 1
    // valid.
    const int typ = std::clamp(d.typ, 1, 3);
    Liste l;
    l.source = std::make_unique<Zeilen>(liste, [&liste, typ](const QString& name) -> QVariant {
        // Type 2 takes its members from the second query and does not need the count, so T1 to T12
        // are not read there.
        if (typ != 2 && name == QLatin1String("ANZ_TEILNEHMER")) return AnzTeilnehmer(liste);
        return {};
    });
    l.report = std::make_unique<report::Report>();
    report::Report& r = *l.report;
    r.setRowSource(l.source.get());
    const double w = r.bodyWidth();
    championship::AddListHeader(
        r, bewerb,
        TranslateString(QString::fromLatin1(kCaption[typ - 1])) + QLatin1Char(' ') + unterbewerbName(), 80);
    auto& titel = r.band(QStringLiteral("Kopf"))->addLabel({110, 40, w - 220, 18}, d.titel);
    titel.setName(QStringLiteral("RLLabelTitel"));
    titel.setAlignment(Qt::AlignCenter);
    titel.setBold(true);
    if (d.klassenGruppe) championship::AddTeamClassGroup(r);

    const QString maske = typ == 1 ? QStringLiteral("#,###.##") : QStringLiteral("#,###.#");
    auto& spalten = r.addBand(report::BandType::ColumnHeader, 18, QStringLiteral("Spalten"));
    kopfLabel(spalten, {w - 170, 0, 80, 16}, QStringLiteral("Gesamt"), true);
    auto& deckKopf = kopfLabel(spalten, {w - 85, 0, 80, 16}, QStringLiteral("Deckserie"), true);
    deckKopf.setName(QStringLiteral("SUMSERIE6Titel"));
    // The title and the SUMSERIE6 cell below depend on the same flag and have to be switched
    // together.
    deckKopf.setVisible(d.sumSerie6);

    auto& row =
        r.addBand(report::BandType::Detail, typ == 3 ? 56 : (typ == 1 ? 51 : 20), QStringLiteral("Zeile"));
    auto& rang = row.addField({0, 2, 40, 16}, QStringLiteral("RANG"));
    rang.setAlignment(kRechts);
    if (typ == 2)
        rang.setFormatter(
            [](const QVariant& v) { return v.isNull() ? QString() : v.toString() + QLatin1Char('.'); });
    auto& team = row.addField({50, 2, w - 230, 16}, QStringLiteral("BEZEICHNUNG"));
    team.setBold(true);
    team.setShrinkToFit(true);
    auto& gesamt = row.addField({w - 170, 2, 80, 16}, QStringLiteral("GESAMT"));
    gesamt.setName(QStringLiteral("GESAMT"));
    gesamt.setBold(true);
    zahl(gesamt, maske);
    auto& deck = row.addField({w - 85, 2, 80, 16}, QStringLiteral("SUMSERIE6"));
    deck.setName(QStringLiteral("SUMSERIE6"));
    zahl(deck, maske);
    deck.setVisible(d.sumSerie6);

    if (typ == 1) {
        championship::AddMemberLines(row, 50, 20,
                                     [](report::FieldText& ges) { zahl(ges, QStringLiteral("#,###.##")); });
        // A team without names keeps the height of the team before it.
        row.setBeforePrint([](report::Band& self, bool&) {
            const int n = self.report().value(QStringLiteral("ANZ_TEILNEHMER")).toInt();
            if (n > 0) self.setHeight(championship::MannschaftBandHoehe(n));
        });
        // Resets the height at the start of a run. Since a team without names takes over the
        // previous height, the first team would otherwise inherit what the last run left behind.
        // The captured band belongs to the report and lives as long as it does.
        r.setBeforePrint([&row](report::Report&) { row.setHeight(championship::MannschaftBandHoehe(0)); });
    } else if (typ == 2) {
        // The members below each team, read for the team before it prints.
        row.setAutoHeight(true);
        // A plain pointer used during printing: the dataset has to outlive the run. Without one
        // the member columns are not printed.
        data::Dataset* mitglieder = d.mitglieder;
        struct Spalte {
            const char* feld;
            double left, width;
            bool zahl;
        };
        // SCHUETZEN_NR has to stay first, because its text hook opens the member query that the
        // other three columns then read.
        static const Spalte kSpalten[] = {{"SCHUETZEN_NR", 50, 50, true},
                                          {"ZUNAME", 110, 180, false},
                                          {"VORNAME", 295, 150, false},
                                          {"SUMME", 450, 80, true}};
        for (const Spalte& sp : kSpalten) {
            auto& col = row.addLabel({sp.left, 22, sp.width, 16}, {});
            col.setName(QStringLiteral("Mitglieder_%1").arg(QLatin1String(sp.feld)));
            col.setWordWrap(true);
            if (sp.zahl) col.setAlignment(Qt::AlignRight | Qt::AlignTop);
            const QString feld = QString::fromLatin1(sp.feld);
            const bool summe = feld == QLatin1String("SUMME");
            const bool erste = feld == QLatin1String("SCHUETZEN_NR");
            col.setBeforePrintText([mitglieder, feld, summe, erste](report::TextElement& self, QString& text,
                                                                    bool& print) {
                if (!mitglieder) {
                    print = false;
                    return;
                }
                // The first column reopens the member query for this team.
                if (erste) {
                    // The new team's id takes effect only when the query is opened again, hence
                    // close, set, open in this order.
                    mitglieder->Close();
                    mitglieder->setParam(QStringLiteral("MANNSCHAFT_ID"),
                                         self.report().value(QStringLiteral("MANNSCHAFT_ID")));
                    mitglieder->Open();
                }
                QStringList zeilen;
                // Each column walks all members from the first row again, since the column before
                // it left the query at its end.
                for (mitglieder->First(); !mitglieder->Eof(); mitglieder->Next()) {
                    data::Field& f = mitglieder->FieldByName(feld);
                    // A member without a total still adds an empty line. Skipping it would move
                    // the following totals up beside the wrong names.
                    zeilen << (summe ? (f.IsNull() || f.AsFloat() == 0
                                            ? QString()
                                            : data::formatNumberMask(f.AsFloat(), QStringLiteral("#,###.##")))
                                     : f.AsString());
                }
                text = zeilen.join(QLatin1Char('\n'));
                // 16 per member, so four members make a label 64 high. A team without members
                // keeps the height of one line but prints nothing.
                self.setHeight(16.0 * std::max<qsizetype>(1, zeilen.size()));
                print = !zeilen.isEmpty();
            });
        }
    } else {
        // All twelve member lines are laid out once for every team; the hook behind the loop fits
        // the band to the last filled one.
        for (int p = 1; p <= 12; ++p) {
            const double y = 24 + 22.0 * (p - 1);
            // Members are lettered in the query's column names: position 3 is C, so its second
            // series is read from S2C, while its name and total are T3 and GES3.
            const QChar buchstabe(QLatin1Char(char('A' + p - 1)));
            const QString m = p == 1 ? QStringLiteral("#,###.##") : QStringLiteral("#,###.#");
            row.addField({50, y, 170, 16}, QStringLiteral("T%1").arg(p)).setShrinkToFit(true);
            for (int j = 1; j <= 6; ++j) {
                auto& s = row.addField({225 + 55.0 * (j - 1), y, 52, 16},
                                       QStringLiteral("S%1%2").arg(j).arg(buchstabe));
                s.setName(QStringLiteral("S%1%2").arg(j).arg(buchstabe));
                zahl(s, m);
            }
            auto& ges = row.addField({w - 170, y, 80, 16}, QStringLiteral("GES%1").arg(p));
            ges.setName(QStringLiteral("GES%1").arg(p));
            zahl(ges, m);
        }
        row.setBeforePrint([](report::Band& self, bool&) {
            // The height is set anew for every team, with 56 for a team without names, so nothing
            // carries over from the team before.
            self.setHeight(SerienBandHoehe(self.report().value(QStringLiteral("ANZ_TEILNEHMER")).toInt()));
        });
    }
    championship::LogAfterPrint(r, bewerbName(), unterbewerbName());
    return l;
}

// Builds the sales list with a query of its own, kept in the returned Liste because the row source
// refers to it. Both dates are included; swapped dates give an empty list.
Liste BuildFestSerien(const QDate& von, const QDate& bis) {
    data::Dataset& bewerb = DM1->TBewerb;
    Liste l;
    // The upper bound is midnight after the last day and is excluded: from the 1st to the 3rd, a
    // sale at 18:00 on the 3rd counts and one at 0:00 on the 4th does not. The left join keeps
    // sales without a matching sub-competition, and coalesce keeps a missing first name from
    // making the whole NAME null. SCHUETZEN_NR has to lead the order, as the report groups by it.
    l.query = data::Dataset::query(
        DM1->IBODatabase,
        "select a.SCHUETZEN_NR, a.VORNAME, a.ZUNAME, v.DATUM, v.STUECK, v.PREIS, u.BEZEICHNUNG as SERIE, "
        "a.ORT, "
        "a.PLZ, a.NATION, cast(coalesce(a.ZUNAME, '') || ' ' || coalesce(a.VORNAME, '') as varchar(61)) as "
        "NAME "
        "from serien_verkauf v join teilnehmer_v1 a on a.bewerb_id = v.bewerb_id and a.teilnehmer_id = "
        "v.teilnehmer_id left join unterbewerb u on u.bewerb_id = v.bewerb_id and u.unterbewerb_id = "
        "v.unterbewerb_id where v.bewerb_id = :BEWERB_ID and v.datum >= :VON and v.datum < :BIS "
        "order by a.SCHUETZEN_NR, a.VORNAME, a.ZUNAME, v.DATUM",
        // A sale belongs to its day whatever its time.
        {{"BEWERB_ID", bewerb.FieldByName("BEWERB_ID").AsInteger()},
         {"VON", QDateTime(von, QTime(0, 0))},
         {"BIS", QDateTime(bis.addDays(1), QTime(0, 0))}});
    l.query->Open();
    l.source = std::make_unique<DatasetRowSource>(*l.query);
    l.report = std::make_unique<report::Report>();
    report::Report& r = *l.report;
    r.setRowSource(l.source.get());
    const double w = r.bodyWidth();
    championship::AddListHeader(r, bewerb, TranslateString(QString::fromUtf8("Serienverkäufe")), 80);
    // The report log keeps result lists only: no after-print hook here.
    auto& g = r.addGroup(QStringLiteral("SCHUETZEN_NR"));
    // The group header carries the participant's data on its first line and the column titles on
    // its second, at 24, so the titles repeat with each participant.
    auto& kopf = g.addHeader(44, QStringLiteral("Schuetze"));
    kopf.addLabel({0, 2, 60, 16}, TranslateString(QString::fromUtf8("Schütze"))).setBold(true);
    kopf.addField({62, 2, 50, 16}, QStringLiteral("SCHUETZEN_NR")).setBold(true);
    auto& name = kopf.addField({115, 2, 220, 16}, QStringLiteral("NAME"));
    name.setBold(true);
    name.setShrinkToFit(true);
    kopf.addField({340, 2, 40, 16}, QStringLiteral("NATION"));
    kopf.addField({385, 2, 60, 16}, QStringLiteral("PLZ"));
    kopf.addField({450, 2, w - 450, 16}, QStringLiteral("ORT"));
    kopfLabel(kopf, {62, 24, 90, 16}, QStringLiteral("Datum"));
    kopfLabel(kopf, {160, 24, 250, 16}, QStringLiteral("Unterbewerb"));
    kopfLabel(kopf, {415, 24, 60, 16}, QString::fromUtf8("Stück"), true);
    kopfLabel(kopf, {480, 24, 80, 16}, QStringLiteral("Preis"), true);
    auto& row = r.addBand(report::BandType::Detail, 18, QStringLiteral("Zeile"));
    row.addField({62, 1, 90, 16}, QStringLiteral("DATUM")).setFormatter([](const QVariant& v) {
        return data::dateText(v);
    });
    row.addField({160, 1, 250, 16}, QStringLiteral("SERIE"));
    row.addNumber({415, 1, 60, 16}, QStringLiteral("STUECK"), 0);
    row.addNumber({480, 1, 80, 16}, QStringLiteral("PREIS"), 2);
    // Totals per participant. PREIS is added up as it stands in the rows, without multiplying it
    // by STUECK.
    auto& fuss = g.addFooter(22, QStringLiteral("Summe"));
    fuss.addLabel({160, 2, 250, 16}, TranslateString(QStringLiteral("Summe"))).setBold(true);
    fuss.addAggregate({415, 2, 60, 16}, report::NumberCell::Aggregate::Sum, QStringLiteral("STUECK"), 0)
        .setBold(true);
    fuss.addAggregate({480, 2, 80, 16}, report::NumberCell::Aggregate::Sum, QStringLiteral("PREIS"), 2)
        .setBold(true);
    // Sums the same two fields over the whole list, with the same left edges and decimals as the
    // rows so that the figures stand below each other.
    auto& ende = r.addBand(report::BandType::Summary, 24, QStringLiteral("Gesamtsumme"));
    ende.addLabel({160, 4, 250, 16}, TranslateString(QStringLiteral("Gesamtsumme"))).setBold(true);
    ende.addAggregate({415, 4, 60, 16}, report::NumberCell::Aggregate::Sum, QStringLiteral("STUECK"), 0)
        .setBold(true);
    ende.addAggregate({480, 4, 80, 16}, report::NumberCell::Aggregate::Sum, QStringLiteral("PREIS"), 2)
        .setBold(true);
    return l;
}

// Prints the sales first and then exports the same query, whose date parameters stay set. The
// Liste holds query, source and report until the end of the function.
void Serien(const QDate& von, const QDate& bis) {
    Liste l = BuildFestSerien(von, bis);
    l.report->run(ZelvoConfig->GetVorschau());
    // The report has moved through the rows, so the query is opened afresh and the export starts
    // from the first one.
    l.query->Close();
    l.query->Open();
    championship::ExportListCsv(*l.query, QStringLiteral("FESTSERIEN.CSV"));
    l.query->Close();
}

// Has to run before an evaluation is to print, as it fills both seams. The functions capture
// nothing and can stay installed; calling this again just sets them anew. The Liste is a local
// there, so the report is finished and released before the evaluation continues with its dataset.
void InstallFestListen() {
    festgesamt::GesamtDruck() = [](const festgesamt::Druck& d) {
        Liste l = BuildFestGesamt(d);
        l.report->run(ZelvoConfig->GetVorschau());
    };
    festmannschaftswertung::MannschaftDruck() = [](const festmannschaftswertung::Druck& d) {
        Liste l = BuildFestMannschaft(d);
        l.report->run(ZelvoConfig->GetVorschau());
    };
}

} // namespace festlisten
