/*
 * Copies one competition from a Torlind database file into our database, table by table. Open()
 * connects the file and refuses it when a table or column the import reads is missing; Bewerbe()
 * offers the competitions not taken over yet, and Importieren() copies one of them. Tables without
 * special rules are described by text specs: expand() unfolds a spec, RowPlan turns it into
 * positions, Impl::step() runs it. Impl carries the Torlind number, our new id and the
 * competition's row from step to step, so it serves one import at a time. Notices wait in Hinweise
 * until HinweiseZeigen() shows them.
 */
#include "exchange/TorlindImport.h"

#include "core/datamodule/RowLock.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/TurnierklassenDefaults.h"
#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "exchange/MemberWriter.h"
#include "exchange/RowWriter.h"
#include "platform/Clock.h"
#include "platform/Installation.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cmath>
#include <utility>

namespace {

// Start of the refusals of CheckTables() and OpenFile(); the missing table, the missing column or
// the database error is appended to it.
const QString kTorlindRefusal = QStringLiteral("Die Datei ist keine gültige Torlind-Datenbank: ");

// "R#1-60" stands for R1 to R60; "A=B" writes our column A from Torlind's B,
// "A" the column of the same name; "A='x'" and "A=#n" write a constant.
QStringList expand(const QString& spec) {
    // Keeps the order of the spec, which later becomes the order of the columns in a SELECT and in
    // the written row. Empty parts are dropped, so a stray ';' does no harm.
    QStringList out;
    for (const QString& part : spec.split(';', Qt::SkipEmptyParts)) {
        const int hash = part.indexOf('#');
        const int dash = part.indexOf('-', hash);
        // A part with '=' is never a range: "SERIENGROESSE=#10" stays whole, and RowPlan::read()
        // takes it as the constant 10.
        if (hash > 0 && dash > hash && !part.contains('=')) {
            const QString prefix = part.left(hash);
            // Both ends belong to the range. "ANZ#1-10" has '#' at 3 and '-' at 5, so the numbers
            // 1 and 10 are cut out and ANZ1 to ANZ10 result.
            for (int i = part.mid(hash + 1, dash - hash - 1).toInt(); i <= part.mid(dash + 1).toInt(); ++i)
                out << prefix + QString::number(i);
        } else {
            out << part;
        }
    }
    return out;
}

// The shot columns of DURCHG and DURCHG2, named alike on both sides, 260 once expanded.
// readTables() and Impl::step() add them to these two steps; they are not part of the steps' own
// specs.
const char* const kShots = "R#1-60;X#1-60;Y#1-60;T#1-60;ANZ#1-10;ANZ_IZ;SCHLECKER;SUMME#1-6;SUMME40;SUMME60";

// Groups of competition types by which Importieren() chooses its steps; inKinds() holds the type
// numbers of each group.
enum class Kinds { All, Single, League, Festival, SingleAndLeague };
// Types 1, 3 and 12 count as single, 6 and 7 as league, 10 as festival. Type 7 is thus in League
// and SingleAndLeague, but not in Single; an unknown type is in none but All.
bool inKinds(Kinds k, int art) {
    const bool single = art == 1 || art == 3 || art == 12, league = art == 6 || art == 7;
    switch (k) {
    case Kinds::All:
        return true;
    case Kinds::Single:
        return single;
    case Kinds::League:
        return league;
    case Kinds::Festival:
        return art == 10;
    case Kinds::SingleAndLeague:
        return single || league;
    }
    return false;
}

// One table step: Torlind's rows of the competition into one of our tables.
struct TorlindStep {
    const char* status;
    const char* source;
    const char* target;
    const char* columns; // see expand()
    const char* keys;    // upsert keys besides BEWERB_ID; empty: append
};

// A league's rounds become sub-competitions. They share the target table with the festival's
// kUnterbewerbe, but no competition type runs both steps.
const TorlindStep kRunden{"Importiere Runden ...", "RNDBEWER", "UNTERBEWERB",
                   "UNTERBEWERB_ID=UNTERBEWERBS_NR;BEZEICHNUNG;DATUM_VON;DATUM_BIS", "UNTERBEWERB_ID"};
// KLASSEN_NR is taken here as the number of the competition's own class (TURNIERKLASSEN_ID), as in
// TEILNEHM. In TURNIER a column of the same name points to the age class in KLASSEN instead.
const TorlindStep kMannschaft{"Importiere Mannschaften ...", "MANNSCHA", "MANNSCHAFT",
                       "MANNSCHAFT_ID=MANNSCHAFTS_NR;BEZEICHNUNG;TURNIERKLASSEN_ID=KLASSEN_NR", ""};
// Festival only. The steps after it carry UNTERBEWERB_ID values that come from the same Torlind
// numbers.
const TorlindStep kUnterbewerbe{
    "Importiere Unterbewerbe ...", "U_BEWERB", "UNTERBEWERB",
    "UNTERBEWERB_ID=UNTERBEWERBS_NR;BEZEICHNUNG;SCHEIBENTYP_ID=WAFFE;WERTUNGS_ART;SCHUSS_PRO_SERIE;"
    "SERIEN_GEWERTET;SERIEN_ERLAUBT;SCHUSS_PRO_SCHEIBE;BAND;ZEILEN_GEDRUCKT;MIN_SERIEN;ZEHNTEL;"
    "ANZ1;VON1;BIS1;ANZ2;VON2;BIS2;ANZ3;VON3;BIS3;ANZ4;VON4;BIS4",
    "UNTERBEWERB_ID"};
// Here the class number is the festival class's own, and the age class is in ALTERSKLASSE, taken
// over as a number. It therefore relies on masters() having written KLASSEN under Torlind's
// numbers.
const TorlindStep kFestKlassen{
    "Importiere Fest-Klassen ...", "FESTKLAS", "FESTKLASSEN",
    "UNTERBEWERB_ID=UNTERBEWERBS_NR;FESTKLASSEN_ID=KLASSEN_NR;KLASSEN_ID=ALTERSKLASSE;MIT_ZUSCHLAG;"
    "ZUSCHLAG;ZUSCHLAG_ART;EXPORT_ANZAHL",
    ""};
const TorlindStep kFestMannschaft{"Importiere Fest-Mannschaft ...", "FESTMANN", "FESTMANNSCHAFT",
                           "UNTERBEWERB_ID=UNTERBEWERBS_NR;MANNSCHAFT_ID=MANNSCHAFTS_NR;BEZEICHNUNG", ""};
// Upsert on the entry's unique key: Torlind may hold an entry twice, or in two classes.
const TorlindStep kFestTeka{
    "Importiere Fest-Teilnehmer-Klassen ...", "FESTTEKA", "FESTTEILNEHMERKLASSEN",
    "UNTERBEWERB_ID=UNTERBEWERBS_NR;TEILNEHMER_ID=TEILNEHMER_NR;FESTKLASSEN_ID=KLASSEN_NR;MANNSCHAFT;"
    "KOMBINIERT;IST_KOMBINIERT",
    "UNTERBEWERB_ID;TEILNEHMER_ID"};
// Upsert on the member's unique key: one team per participant and sub-competition.
const TorlindStep kFestMtei{
    "Importiere Fest-Mannschaft-Teilnehmer ...", "FESTMTEI", "FESTMANNSCHAFTTEILNEHMER",
    "UNTERBEWERB_ID=UNTERBEWERBS_NR;MANNSCHAFT_ID=MANNSCHAFTS_NR;TEILNEHMER_ID=TEILNEHMER_NR",
    "UNTERBEWERB_ID;TEILNEHMER_ID"};
const TorlindStep kRndMtei{
    "Importiere Rundenzuordnung ...", "RNDMTEI", "RNDMTEI",
    "UNTERBEWERB_ID=UNTERBEWERBS_NR;TEILNEHMER_ID=TEILNEHMER_NR;MANNSCHAFT_ID=MANNSCHAFTS_NR;SCHEIBE_VON;"
    "SCHEIBE_BIS",
    ""};
// The spec names the participant alone: step() adds the columns of kShots. BEWERB_ID is not listed
// in any step either, since step() puts it into each row.
const TorlindStep kDurchg{"Importiere Schussdaten-Meisterschaft ...", "DURCHG", "DURCHGANG",
                   "TEILNEHMER_ID=TEILNEHMER_NR", ""};
// As kDurchg, for a league: the round is kept as the sub-competition, matching the ids written by
// kRunden.
const TorlindStep kDurchg2{"Importiere Schussdaten-Runden ...", "DURCHG2", "DURCHGANG2",
                    "TEILNEHMER_ID=TEILNEHMER_NR;UNTERBEWERB_ID=UNTERBEWERBS_NR", ""};
// T1 to T60 are missing from the spec on purpose of the copy: they are not read from Torlind but
// worked out from X and Y by teilerOfShots(), and Importieren() passes them as extra columns.
const TorlindStep kSerien{
    "Importiere Schussdaten-Festschiessen ...", "SERIEN", "FESTSERIEN",
    "TEILNEHMER_ID=TEILNEHMER_NR;UNTERBEWERB_ID=UNTERBEWERBS_NR;SERIEN_ID=SERIEN_NR;MANNSCHAFT;SCHEIBE_VON;"
    "SCHEIBE_BIS;SUMME;KOMBINIERT;ORG_UNTERBEWERB_ID=ORG_UNTERBEWERBS_NR;ORG_SERIEN_ID=ORG_SERIEN_NR;"
    "SERIEN_ID_EXT=SERIEN_NR_EXT;R#1-60;X#1-60;Y#1-60;ANZ#1-10",
    ""};
// Upsert on the badge's unique key: a badge Torlind holds twice for one
// participant and sub-competition is given once, at the date read last.
const TorlindStep kAbzeichenZu{
    "Importiere Abzeichenzurodnung ...", "ABZEICHZU", "FESTABZEICHENTEILNEHMER",
    "UNTERBEWERB_ID=UNTERBEWERBS_NR;TEILNEHMER_ID=TEILNEHMER_NR;ABZEICHEN_ID=ABZEICHEN_NR;DATUM",
    "UNTERBEWERB_ID;TEILNEHMER_ID;ABZEICHEN_ID"};
const TorlindStep kSerienVerkauf{
    "Importiere Serienverkauf ...", "SERIEN_VERKAUF", "SERIEN_VERKAUF",
    "UNTERBEWERB_ID=UNTERBEWERBS_NR;TEILNEHMER_ID=TEILNEHMER_NR;SERIEN_VERKAUF_ID=SERIEN_VERKAUF_NR;"
    "STUECK;DATUM;PREIS;BEMERKUNG",
    ""};
const TorlindStep kMunitionVerkauf{
    "Importiere Munitionsverkauf ...", "MUNITION_VERKAUF", "MUNITION_VERKAUF",
    "TEILNEHMER_ID=TEILNEHMER_NR;MUNITIONS_ID=MUNITIONS_NR;MUNITION_VERKAUF_ID=MUNITION_VERKAUF_NR;"
    "STUECK;DATUM;PREIS;BEMERKUNG",
    ""};
// The finalists' names and club are copied as text into our row, so no member or club lookup takes
// place in this step.
const TorlindStep kFinale{
    "Importiere Finale ...", "FINALE", "FINALE",
    "TEILNEHMER_ID=TEILNEHMER_NR;TURNIERKLASSEN_ID=KLASSEN_NR;BEZEICHNUNG;ZUNAME;VORNAME;VEREIN;RANG;"
    "SUMME60;TOTAL;S#1-6;R#1-10;X#1-10;Y#1-10;T#1-10;ST#1-10;ANZ#1-10;SCHLECKER;FINAL_SUMME;SCHNITT;"
    "RANG_NEU;STECHEN;SUMME_STECHEN;SUMME_STECHEN_GESAMT",
    ""};

// The master tables by Torlind number: (status, source, target, key, columns).
struct Master {
    const char* status;
    const char* source;
    const char* target;
    const char* columns;
    const char* key;
};
const Master kMasters[] = {
    {"Importiere Abzeichen ...", "ABZEICHEN", "ABZEICHEN", "ABZEICHEN_ID=ABZEICHEN_NR;BEZEICHNUNG",
     "ABZEICHEN_ID"},
    {"Importiere Munition ...", "MUNITION", "MUNITION", "MUNITION_ID=MUNITIONS_NR;BEZEICHNUNG;HERSTELLER",
     "MUNITION_ID"},
    {"Importiere Klassen ...", "KLASSEN", "KLASSEN",
     "KLASSEN_ID=KLASSEN_NR;BEZEICHNUNG;ALTER_VON;ALTER_BIS;GESCHLECHT=KURZ_BEZEICHNUNG;UIT", "KLASSEN_ID"},
};

// All that is read of the competition's row. Importieren() keeps it by name in Impl::bewerb, from
// where ehrenscheiben() also takes the Teiler settings that our competition row does not get. A
// name asked for there but missing here would silently give null.
const char* const kBewerbColumns =
    "WETTBEWERBS_NR;BEZEICHNUNG;DATUM_VON;DATUM_BIS;BEWERBS_ART;FINALE;MANN_EINTEILUNG;SCHUSS_BILD;LOGO;"
    "VERANSTALTER;STREICHER;FAKTOR_PISTOLE;TEILER_WERT_ART;TEILER_SORTIERUNG;TEILER_DEZIMALEN;MANN_ANZAHL_"
    "GEWERTET;"
    "MANN_SERIEN_GEWERTET;MANN_ANZAHL_WERTUNGSART;MANN_SERIEN_WERTUNGSART;ZEHNTEL;SCHNITT_BEI_RUNDEN;"
    "PASSWORT;"
    "TEXT_VOLKSSCHIESSEN;SCHNITT_RUNDEN;FEST_DECK;FEST_TOTAL_ANZEIGEN;EHREN_ANZAHL_GESAMT;ZUSCHLAG_ART;START_"
    "SERIENNR;"
    "PUNKTEWERTUNG;PUNKTE_BETRAG;PUNKTE_SCHUETZEN;PUNKTE_TEXT;PUNKTE_SCHRITT";
// Taken into our competition row.
const char* const kBewerbTaken =
    "FINALE;MANN_EINTEILUNG;SCHUSS_BILD;LOGO;VERANSTALTER;STREICHER;FAKTOR_PISTOLE;MANN_ANZAHL_GEWERTET;"
    "MANN_SERIEN_GEWERTET;MANN_ANZAHL_WERTUNGSART;MANN_SERIEN_WERTUNGSART;ZEHNTEL;SCHNITT_BEI_RUNDEN;"
    "PASSWORT;"
    "TEXT_VOLKSSCHIESSEN;SCHNITT_RUNDEN;FEST_DECK;FEST_TOTAL_ANZEIGEN;ZUSCHLAG_ART;START_SERIENNR;"
    "PUNKTEWERTUNG;"
    "PUNKTE_BETRAG;PUNKTE_SCHUETZEN;PUNKTE_TEXT;PUNKTE_SCHRITT";
// turnierklassen() puts the age class's columns behind these ten, so the list may grow without
// changing the code that finds them.
const char* const kTurnierColumns = "TURNIERKLASSEN_NR;SCHUSS;FINALE;ANZAHL_IM_FINALE;KLASSEN_NR;DISZIPLIN;"
                                    "SCHUSS_PRO_SCHEIBE;SCHEIBEN_TYPE;BAND;"
                                    "DISZIPLIN_MANNSCHAFT";
// Our class and participant rows from those columns (what they work out
// themselves, the class and member ids, apart).
const char* const kTurnierklassen =
    "TURNIERKLASSEN_ID=TURNIERKLASSEN_NR;SCHUSS;FINALE;ANZAHL_IM_FINALE;DISZIPLIN;SCHUSS_PRO_SCHEIBE;"
    "SCHEIBEN_TYPE_ID=SCHEIBEN_TYPE;BAND;DISZIPLIN_MANNSCHAFT;ZEHNTEL='F';SERIENGROESSE=#10";
// teilnehmer() adds the class, club and member ids to these, since each of them needs a lookup or
// a decision per row.
const char* const kTeilnehmer =
    "TEILNEHMER_ID=TEILNEHMER_NR;SCHUETZEN_NR;MANNSCHAFT_ID=MANNSCHAFTS_NR;SCHEIBE_VON;SCHEIBE_BIS;FINALE;"
    "FINAL_SCHEIBE_VON;FINAL_SCHEIBE_BIS;ZUSCHLAG;STANDARD_ERSATZ='S'";
// More than the participant row needs: the personal data goes to the member register, and the
// numbers of club, salutation and place serve the joins in teilnehmer().
const char* const kTeilnehmColumns =
    "TEILNEHMER_NR;SCHUETZEN_NR;KLASSEN_NR;MANNSCHAFTS_NR;SCHEIBE_VON;SCHEIBE_BIS;FINALE;FINAL_SCHEIBE_VON;"
    "FINAL_SCHEIBE_BIS;ZUSCHLAG;VEREINS_NR;ANREDE_NR;ORTE_NR;ZUNAME;VORNAME;GEB_DATUM;STRASSE;TEL_PRIVAT;TEL_"
    "FIRMA;"
    "FAX;MOBIL;EMAIL";
// The order G, R, B has no meaning for the targets: ehrenscheiben() finds each shot's position by
// name.
const char* const kEhrenColumns = "TEILNEHMER_NR;WERTEN;G#1-20;R#1-20;B#1-20";

// The Torlind side of a spec, in its order and with constants left out:
// "TURNIERKLASSEN_ID=TURNIERKLASSEN_NR;SCHUSS;ZEHNTEL='F'" gives TURNIERKLASSEN_NR and SCHUSS. The
// result is what a SELECT must name, and what RowPlan::read() looks positions up in.
QStringList sourcesOf(const char* columns) {
    QStringList out;
    for (const QString& c : expand(QString::fromLatin1(columns))) {
        const int eq = c.indexOf('=');
        const QString src = eq < 0 ? c : c.mid(eq + 1);
        if (!src.startsWith('\'') && !src.startsWith('#')) out << src;
    }
    return out;
}

// What the import reads of every Torlind table.
QList<QPair<QString, QStringList>> readTables() {
    QList<QPair<QString, QStringList>> t;
    auto add = [&](const char* table, QStringList cols) {
        // A table entered twice keeps one entry with the columns of both calls.
        for (auto& p : t)
            if (p.first == QLatin1String(table)) {
                p.second << cols;
                return;
            }
        t.append({QString::fromLatin1(table), cols});
    };
    add("BEWERB", expand(kBewerbColumns));
    add("BEW_ART", {"SATZNUMMER", "BEZEICHNUNG"});
    // This also covers the age class columns that turnierklassen() joins from KLASSEN.
    for (const Master& m : kMasters)
        add(m.source, sourcesOf(m.columns));
    add("TURNIER", expand(kTurnierColumns) << "WETTBEWERBS_NR");
    add("TEILNEHM", expand(kTeilnehmColumns) << "WETTBEWERBS_NR");
    add("VEREIN", {"VEREINS_NR", "BEZEICHNUNG"});
    add("ANREDE", {"ANREDE_NR", "TEXT"});
    add("ORTE", {"ORTE_NR", "PLZ", "BEZEICHNUNG", "NATION"});
    add("EHREN", expand(kEhrenColumns) << "WETTBEWERBS_NR");
    for (const TorlindStep* s : {&kRunden, &kMannschaft, &kUnterbewerbe, &kFestKlassen, &kFestMannschaft, &kFestTeka,
                          &kFestMtei, &kRndMtei, &kDurchg, &kDurchg2, &kSerien, &kAbzeichenZu,
                          &kSerienVerkauf, &kMunitionVerkauf, &kFinale}) {
        // Each step filters by WETTBEWERBS_NR, which its spec does not name.
        QStringList cols = sourcesOf(s->columns) << "WETTBEWERBS_NR";
        // Must match the same test in Impl::step(), so that the shot columns read there are
        // checked here.
        if (s == &kDurchg || s == &kDurchg2) cols << expand(kShots);
        add(s->source, cols);
    }
    return t;
}

// How a step fills the rows it writes: each of our columns from a position
// of the Torlind row, or from a value fixed for the step (a constant of the
// column spec, the competition's id, null for a column the step works out
// itself). Made once per step, so each row is copied by position.
class RowPlan {
public:
    // The columns of spec (see expand()) from a Torlind row of the columns select.
    RowPlan& read(const QStringList& spec, const QStringList& select) {
        // The prefix after '=' decides: a quote starts a text constant, '#' a number, anything
        // else is a Torlind column. For "ZEHNTEL='F'" the quotes are cut off and F is stored;
        // "SERIENGROESSE=#10" stores the integer 10.
        for (const QString& c : spec) {
            const int eq = c.indexOf('=');
            const QString target = eq < 0 ? c : c.left(eq);
            const QString src = eq < 0 ? c : c.mid(eq + 1);
            if (src.startsWith('\''))
                fixed(target, src.mid(1, src.size() - 2));
            else if (src.startsWith('#'))
                fixed(target, src.mid(1).toInt());
            else
                add(target, int(select.indexOf(src)), {}); // a column not read is null
        }
        return *this;
    }
    // Also used with a null value to reserve a column that is filled later; at() then gives its
    // position.
    RowPlan& fixed(const QString& target, const QVariant& value) {
        add(target, -1, value);
        return *this;
    }
    const QStringList& targets() const { return targets_; }
    // The target's position in a row; -1 when the plan has no such column.
    int at(const QString& target) const { return int(targets_.indexOf(target)); }
    // Sets every position of the row, so a row object can be reused without values of the row
    // before remaining in it. The input must have the columns in the order of the list given to
    // read().
    void fill(const QVariantList& in, QVariantList& row) const {
        row.resize(targets_.size());
        for (qsizetype i = 0; i < targets_.size(); ++i)
            row[i] = from_[i] < 0 ? fixed_[i] : in[from_[i]];
    }

private:
    // The three lists grow together, one entry per target. A position of -1 means that the value
    // in fixed_ counts.
    void add(const QString& target, int from, const QVariant& value) {
        targets_ << target;
        from_ << from;
        fixed_ << value;
    }
    QStringList targets_;
    QVector<int> from_;
    QVariantList fixed_;
};

// What a step works out itself in a filled row, from the Torlind row and
// the row; made from the step's plan (for the positions of its columns).
using Extra = std::function<void(const QVariantList& in, QVariantList& row)>;
using ExtraOf = std::function<Extra(const RowPlan&)>;

// A festival series' Teiler from the position of each shot.
Extra teilerOfShots(const RowPlan& plan) {
    // Positions in the written row, not coordinates. They are looked up once per step instead of
    // 180 times per series.
    struct Shot {
        int x, y, t;
    };
    QVector<Shot> shots;
    // All of X, Y and T must be in the plan, because at() gives -1 for a missing column and the
    // positions are used unchecked below. The T columns come from the extra columns of the step.
    for (int i = 1; i <= 60; ++i)
        shots.append({plan.at(QStringLiteral("X%1").arg(i)), plan.at(QStringLiteral("Y%1").arg(i)),
                      plan.at(QStringLiteral("T%1").arg(i))});
    // Holds the positions by value, because the function is called after this one has returned. It
    // reads the filled row, so it must run after RowPlan::fill().
    return [shots](const QVariantList&, QVariantList& row) {
        for (const Shot& s : shots) {
            const QVariant &x = row[s.x], &y = row[s.y];
            // The distance from the centre: X 30 and Y 40 give 50. A shot without both coordinates
            // keeps a null T, so it does not look like a perfect 0.
            if (!x.isNull() && !y.isNull())
                row[s.t] = std::sqrt(x.toDouble() * x.toDouble() + y.toDouble() * y.toDouble());
        }
    };
}

} // namespace

// The state of one import. Importieren() sets nr and bewerb first and id once our row is posted;
// the steps that write rows of the competition need all three in place.
struct TTorlindImport::Impl {
    TDM1& dm;
    Status status;
    data::Connection file;
    QElapsedTimer pump;
    // Torlind's number of the competition, bound as :W; id is the number of our new row, and the
    // two are not interchangeable.
    int nr = 0;
    int id = 0;
    QVariantMap bewerb;
    // The class made for participants without one, and how many went there.
    int ohneKlasse = 0;
    int ohneKlasseTeilnehmer = 0;

    Impl(TDM1& d, Status s) : dm(d), status(std::move(s)) { pump.start(); }
    data::Connection& main() { return dm.IBODatabase; }
    // Keeps the window alive during long copies, at most once in 100 ms so that many short rows
    // are not slowed down. Handlers may therefore run between two rows of an import.
    void events() {
        if (pump.elapsed() < 100) return;
        QCoreApplication::processEvents();
        pump.restart();
    }

    // Every row of a Torlind query, its columns by position.
    int eachRow(const QString& sql, const std::function<void(const QVariantList&)>& row) {
        data::Query q(file, sql);
        // The queries of masters() have no :W, as those tables belong to no competition.
        if (sql.contains(":W")) q.bind("W", nr);
        q.exec();
        const int columns = q.columnCount();
        // One list reused for all rows: a callback gets a reference that the next row overwrites,
        // so it must copy what it wants to keep.
        QVariantList values(columns);
        int n = 0;
        while (q.next()) {
            for (int i = 0; i < columns; ++i)
                values[i] = q.value(i);
            row(values);
            ++n;
            events();
        }
        return n;
    }
    void converted(int n) { status(QString::number(n) + " " + "Sätze konvertiert."); }

    // The rows of a Torlind query written as plan fills them (and extra completes them).
    int copy(const QString& sql, const RowPlan& plan, RowWriter& w, const Extra& extra = {}) {
        QVariantList out;
        return eachRow(sql, [&](const QVariantList& in) {
            plan.fill(in, out);
            if (extra) extra(in, out);
            w.write(out);
        });
    }

    // extraCols: columns the step works out itself (by extra), null until then.
    void step(const TorlindStep& s, const QStringList& extraCols = {}, const ExtraOf& extra = {}) {
        status(QString::fromUtf8(s.status));
        QStringList spec = expand(QString::fromLatin1(s.columns));
        QStringList cols = sourcesOf(s.columns);
        // Compared by address, since these two steps alone carry the shots. They are added to both
        // lists, to the written columns and to the selected ones.
        if (&s == &kDurchg || &s == &kDurchg2) {
            spec << expand(kShots);
            cols << expand(kShots);
        }
        // Must come before the plan is made: the plan finds positions in this very list, and the
        // SELECT is built from it, so both have to see the same columns.
        cols.removeDuplicates();
        RowPlan plan;
        // BEWERB_ID is the first column of each row and ties it to the new competition, whatever
        // number it had in Torlind.
        plan.fixed(QStringLiteral("BEWERB_ID"), id).read(spec, cols);
        // Added before extra(plan) is called below, else the step's function would not find its
        // columns.
        for (const QString& c : extraCols)
            plan.fixed(c, {});
        const QStringList keys = QString::fromLatin1(s.keys).split(';', Qt::SkipEmptyParts);
        // BEWERB_ID goes in front of the keys, because Torlind's numbers are unique within a
        // competition at most for our tables: kFestTeka matches on BEWERB_ID, UNTERBEWERB_ID and
        // TEILNEHMER_ID. A step without keys appends.
        RowWriter w(main(), QString::fromLatin1(s.target), plan.targets(), QStringList{"BEWERB_ID"} + keys,
                    !keys.isEmpty(), true);
        if (!keys.isEmpty()) w.known(QStringLiteral("BEWERB_ID = :B"), {{"B", id}});
        converted(copy("SELECT " + cols.join(", ") + " FROM " + s.source + " WHERE WETTBEWERBS_NR = :W", plan,
                       w, extra ? extra(plan) : Extra()));
    }

    // Runs before the other copy steps, which take over Torlind's numbers of badges and age
    // classes. All rows of the file are taken, used by the competition or not; a row whose number
    // we already have is updated.
    void masters() {
        for (const Master& m : kMasters) {
            status(QString::fromUtf8(m.status));
            const QStringList cols = sourcesOf(m.columns);
            RowPlan plan;
            plan.read(expand(QString::fromLatin1(m.columns)), cols);
            RowWriter w(main(), QString::fromLatin1(m.target), plan.targets(), {QString::fromLatin1(m.key)},
                        true, true);
            converted(copy("SELECT " + cols.join(", ") + " FROM " + m.source, plan, w));
        }
        // The classes were written by RowWriter, not through this dataset, so it is refreshed
        // before the later steps look classes up.
        dm.TKlassen.Refresh();
    }

    // Writes the competition's classes under their Torlind numbers, while the age class is looked
    // up again by its properties. teilnehmer() and kMannschaft refer to these class numbers.
    void turnierklassen() {
        status(QStringLiteral("Importiere Turnierklassen ..."));
        QStringList cols = expand(kTurnierColumns);
        const QString select = "t." + cols.join(", t.");
        // Position of K_NAME, the first of the five joined columns: with ten columns before it,
        // the name is at 10 and UIT at 14. The names appended next must stay in the order of the
        // SELECT.
        const int klasse = int(cols.size());
        cols << QStringList{"K_NAME", "K_VON", "K_BIS", "K_G", "K_UIT"};
        RowPlan plan;
        plan.fixed(QStringLiteral("BEWERB_ID"), id)
            .read(expand(QString::fromLatin1(kTurnierklassen)), cols)
            .fixed(QStringLiteral("KLASSEN_ID"), {});
        RowWriter w(main(), "TURNIERKLASSEN", plan.targets(), {}, false, true);
        const int klassenId = plan.at(QStringLiteral("KLASSEN_ID"));
        converted(copy("SELECT " + select +
                           ", k.BEZEICHNUNG AS K_NAME, k.ALTER_VON AS K_VON, k.ALTER_BIS AS K_BIS, "
                           "k.KURZ_BEZEICHNUNG AS K_G, k.UIT AS K_UIT FROM TURNIER t JOIN KLASSEN k ON "
                           "k.KLASSEN_NR = t.KLASSEN_NR WHERE t.WETTBEWERBS_NR = :W",
                       plan, w, [&](const QVariantList& in, QVariantList& row) {
                           // Name, age range, sex and UIT together identify the age class. The
                           // flag counts as set for "T" as well as for a boolean, whose text is
                           // "true"; null gives an empty text and so false.
                           row[klassenId] =
                               dm.GetKlassenID(in[klasse].toString(), in[klasse + 1].toInt(),
                                               in[klasse + 2].toInt(), in[klasse + 3].toString(),
                                               in[klasse + 4].toString().toUpper().startsWith('T'));
                       }));
    }

    // A festival has no classes of its own in TURNIERKLASSEN, yet a participant row carries a
    // class number. Number 1 made here is the one teilnehmer() gives to festival participants
    // without a class, so it has to exist first.
    void dummyKlasse() {
        const int klasse = dm.GetKlassen_IDFromName("Allgemeine Klasse");
        main().execute("INSERT INTO TURNIERKLASSEN (BEWERB_ID, TURNIERKLASSEN_ID, SCHUSS, FINALE, "
                       "KLASSEN_ID, DISZIPLIN, "
                       "SCHUSS_PRO_SCHEIBE, SCHEIBEN_TYPE_ID) VALUES (:B, 1, 10, 'F', :K, 'DUMMY', 1, NULL)",
                       {{"B", id}, {"K", klasse}});
    }

    // Writes one participant per Torlind row and brings the member register up to date on the way:
    // club, member and class are settled per row, then the row is written. The participant numbers
    // stay Torlind's, so the results copied later still match.
    void teilnehmer(int art) {
        status(QStringLiteral("Importiere Teilnehmer ..."));
        QStringList cols = expand(kTeilnehmColumns);
        const QString select = "t." + cols.join(", t.");
        cols << QStringList{"VEREIN", "ANREDE", "PLZ", "ORT", "NATION"};
        // Position of a column in the Torlind row by name; the list must therefore follow the
        // SELECT, joined columns last.
        auto at = [&](const char* c) { return int(cols.indexOf(QLatin1String(c))); };
        RowPlan plan;
        plan.fixed(QStringLiteral("BEWERB_ID"), id)
            .read(expand(QString::fromLatin1(kTeilnehmer)), cols)
            .fixed(QStringLiteral("TURNIERKLASSEN_ID"), {})
            .fixed(QStringLiteral("VEREIN_ID"), {})
            .fixed(QStringLiteral("SCHUETZEN_ID"), {});
        RowWriter w(main(), "TEILNEHMER", plan.targets(), {}, false, true);
        // Positions in our row, while those below are positions in Torlind's row; the two must not
        // be mixed up.
        const int klasseOut = plan.at(QStringLiteral("TURNIERKLASSEN_ID")),
                  vereinOut = plan.at(QStringLiteral("VEREIN_ID")),
                  schuetzeOut = plan.at(QStringLiteral("SCHUETZEN_ID"));
        const int zuname = at("ZUNAME"), vorname = at("VORNAME"), geb = at("GEB_DATUM"),
                  klasse = at("KLASSEN_NR"), verein = at("VEREIN"), anrede = at("ANREDE"),
                  orteNr = at("ORTE_NR"), plz = at("PLZ"), ort = at("ORT"), nation = at("NATION");
        // What a member takes of a participant row: these columns, by name.
        QList<QPair<QString, int>> memberColumns;
        for (const char* c : {"ZUNAME", "VORNAME", "GEB_DATUM", "STRASSE", "TEL_PRIVAT", "TEL_FIRMA", "FAX",
                              "MOBIL", "EMAIL"})
            memberColumns.append({QString::fromLatin1(c), at(c)});
        // The competition's first day decides whether our member data or Torlind's is the newer.
        const QDateTime von = bewerb.value("DATUM_VON").toDateTime();
        // Made before the first member is looked up (see there).
        const QString name = bewerb.value("BEZEICHNUNG").toString();
        TMemberWriter members(
            dm,
            {QStringLiteral("importiert gerade den Bewerb „%1“").arg(name),
             QStringLiteral("Der Bewerb „%1“ wurde nicht importiert; es wurde nichts geändert.").arg(name)});
        QVariantList out;
        // Salutation and place may be missing and are then null. The club is joined strictly, so a
        // row needs an existing VEREINS_NR to be read.
        const int n = eachRow(
            "SELECT " + select +
                ", v.BEZEICHNUNG AS VEREIN, a.TEXT AS ANREDE, o.PLZ, o.BEZEICHNUNG AS ORT, o.NATION FROM "
                "TEILNEHM t JOIN VEREIN v ON v.VEREINS_NR = t.VEREINS_NR LEFT JOIN ANREDE a ON "
                "a.ANREDE_NR = t.ANREDE_NR LEFT JOIN ORTE o ON o.ORTE_NR = t.ORTE_NR WHERE "
                "t.WETTBEWERBS_NR = :W",
            [&](const QVariantList& in) {
                const int vereinId = dm.GetVerein_IDFromName(in[verein].toString());
                QVariant aen;
                int schuetze = dm.FindSchuetze(in[zuname].toString(), in[vorname].toString(),
                                               in[geb].toDateTime().date(), &aen);
                // Torlind's data is taken when the member is unknown, has no change date, or was
                // last changed before the competition began. With a start on 1 May, a member
                // changed on 10 April is overwritten, one changed on 3 June keeps our data.
                if (schuetze <= 0 || aen.isNull() || aen.toDateTime() < von) {
                    QVariantMap m;
                    for (const auto& [name, pos] : std::as_const(memberColumns))
                        m.insert(name, in[pos]);
                    m.insert("ANREDE_ID", dm.GetAnrede_IDFromName(in[anrede].toString()));
                    // Without a place number the map gets no ORTE_ID at all, so no place is looked
                    // up from empty texts.
                    if (!in[orteNr].isNull())
                        m.insert("ORTE_ID", dm.GetOrte_IDFromName(in[nation].toString(), in[plz].toString(),
                                                                  in[ort].toString()));
                    m.insert("VEREIN_ID", vereinId);
                    if (schuetze > 0) {
                        // The change date moves to now, so the data just taken counts as current
                        // when the next competition is imported.
                        m.insert("AEN_DATUM", platform::now());
                        members.Update(schuetze, m, {}); // m carries the name
                    } else {
                        schuetze = members.Insert(m);
                    }
                }
                plan.fill(in, out);
                // Set for every participant, also when the member was left alone: the participant
                // keeps the club of this competition even if the register has another.
                out[vereinOut] = vereinId;
                out[schuetzeOut] = schuetze;
                // A festival participant without a class stands in the placeholder
                // class, any other in the competition's class for them.
                if (!in[klasse].isNull()) {
                    out[klasseOut] = in[klasse];
                } else if (art == 10) {
                    out[klasseOut] = 1;
                } else {
                    // Made when the first such participant turns up, so a competition where all
                    // have a class gets no extra one. The number is kept for the rest of the rows.
                    if (!ohneKlasse) ohneKlasse = ohneKlasseAnlegen();
                    out[klasseOut] = ohneKlasse;
                    ++ohneKlasseTeilnehmer;
                }
                w.write(out);
            });
        // Called once after the last row, before the step reports its count.
        members.Finish();
        converted(n);
        if (ohneKlasseTeilnehmer > 0)
            status(QStringLiteral("%1 Teilnehmer ohne Klasse in die Klasse \"ohne Klasse\" eingeteilt.")
                       .arg(ohneKlasseTeilnehmer));
    }

    // The class of participants who come without one: the competition's next
    // class number, the shots and flags a new class of the competition gets,
    // and the age class "ohne Klasse".
    int ohneKlasseAnlegen() {
        // Torlind's own class numbers are already written by turnierklassen() at this point, so
        // the new number is chosen with them in the table. It is unique within this competition,
        // not across all.
        const int nr = dm.GetUniqueID("TURNIERKLASSEN", "TURNIERKLASSEN_ID", data::KeyScope::of({{"BEWERB_ID", id}}));
        QVariantMap v = NewTurnierklasseValues({});
        // The three ids are put in after the defaults, so they win over a default of the same
        // name.
        v.insert("BEWERB_ID", id);
        v.insert("TURNIERKLASSEN_ID", nr);
        v.insert("KLASSEN_ID", dm.GetKlassen_IDFromName(QString()));
        // keys() and values() of a map come in the same order, so each value meets its column.
        RowWriter(main(), "TURNIERKLASSEN", v.keys(), {}, false).write(v.values());
        return nr;
    }

    // Turns each wide EHREN row, with up to 60 shots in columns, into one EHRENSCHUSS row per
    // shot. It runs after teilnehmer(), whose participant numbers the shots carry.
    void ehrenscheiben() {
        status(QStringLiteral("Importiere Ehrenscheiben ..."));
        const int rows =
            file.selectValue("SELECT COUNT(*) FROM EHREN WHERE WETTBEWERBS_NR = :W", {{"W", nr}}).toInt();
        // Without such rows the settings of the three targets stay as they are. The UPDATE changes
        // existing rows 1 to 3 of EHRENBEWERB and creates none.
        if (rows > 0)
            main().execute(
                "UPDATE EHRENBEWERB SET FAKTOR_PISTOLE = :F, TEILER_WERT_ART = :A, TEILER_SORTIERUNG = :S, "
                "TEILER_DEZIMALEN = :D, EHREN_ANZAHL_GESAMT = :G WHERE BEWERB_ID = :B AND EHRENBEWERB_ID "
                "BETWEEN 1 AND 3",
                {{"F", bewerb.value("FAKTOR_PISTOLE")},
                 {"A", bewerb.value("TEILER_WERT_ART")},
                 {"S", bewerb.value("TEILER_SORTIERUNG")},
                 {"D", bewerb.value("TEILER_DEZIMALEN")},
                 {"G", bewerb.value("EHREN_ANZAHL_GESAMT")},
                 {"B", id}});
        RowWriter w(main(), "EHRENSCHUSS", {"BEWERB_ID", "EHRENBEWERB_ID", "TEILNEHMER_ID", "SCHUSS_NR", "T"},
                    {}, false);
        const QStringList cols = expand(kEhrenColumns);
        const int teilnehmer = int(cols.indexOf(QLatin1String("TEILNEHMER_NR")));
        // Targets 1 to 3 take Torlind's red, green and blue shots.
        QVector<int> shotAt;
        // Gives 60 positions, twenty per colour. Target 2, shot 3 is at index (2 - 1) * 20 + 3 - 1
        // = 22, the column G3.
        for (const char prefix : {'R', 'G', 'B'})
            for (int shot = 1; shot <= 20; ++shot)
                shotAt << int(cols.indexOf(QString(QLatin1Char(prefix)) + QString::number(shot)));
        const int n = eachRow("SELECT " + cols.join(", ") + " FROM EHREN WHERE WETTBEWERBS_NR = :W",
                              [&](const QVariantList& in) {
                                  for (int target = 1; target <= 3; ++target)
                                      for (int shot = 1; shot <= 20; ++shot) {
                                          const QVariant& v = in[shotAt[(target - 1) * 20 + shot - 1]];
                                          // A missing value counts as no shot, like -1 (else it were Teiler
                                          // 0).
                                          if (v.isNull() || v.toDouble() == -1) continue;
                                          w.write({id, target, in[teilnehmer], shot, v});
                                      }
                              });
        // Counts Torlind's rows, not the shots written: a participant with five shots counts once.
        converted(n);
    }
};

// Only keeps the data module and the status callback; the Torlind file is connected by Open().
TTorlindImport::TTorlindImport(TDM1& dm, Status status) : d(std::make_unique<Impl>(dm, std::move(status))) {}
TTorlindImport::~TTorlindImport() {
    Close();
}

bool TTorlindImport::IsOpen() const {
    return d->file.isOpen();
}
void TTorlindImport::Close() {
    d->file.close();
}

// Returns an empty text when all is there, else the refusal with the first gap, such as "SERIEN"
// for a missing table or "SERIEN.R5" for a missing column. The connection must be open, since its
// schema is read.
QString TTorlindImport::CheckTables(data::Connection& file, const QList<QPair<QString, QStringList>>& tables) {
    data::Schema& s = file.schema();
    for (const auto& [table, cols] : tables) {
        const data::TableInfo* info = s.findTable(table);
        if (!info) return kTorlindRefusal + table;
        for (const QString& c : cols)
            if (!info->column(c)) return kTorlindRefusal + table + '.' + c;
    }
    return {};
}

// The same test for a connection that the caller has opened.
QString TTorlindImport::CheckFile(data::Connection& file) {
    return CheckTables(file, readTables());
}

// Returns an empty text on success and leaves the connection open; on a database error or a failed
// check it is closed again and the reason returned. Exceptions other than DbError pass through to
// the caller.
QString TTorlindImport::OpenFile(data::Connection& file, const QString& path,
                                 const QList<QPair<QString, QStringList>>& tables) {
    // A file opened earlier is let go first, so the new parameters never meet an open connection.
    file.close();
    data::ConnectionParams p;
    p.file = path;
    p.user = QStringLiteral("sysdba");
    p.password = platform::installationValue(platform::installation::TorlindPassword);
    // Marks the connection as not our main database and asks for database triggers to be off, so
    // that the import reads the file without running its own connect code.
    p.mainDatabase = false;
    p.databaseTriggers = false;
    file.setParams(p);
    try {
        file.open();
    } catch (const data::DbError& e) {
        file.close();
        return kTorlindRefusal + data::errorText(e);
    }
    // Nothing but these tables is read from the file: its schema is read for them only.
    QStringList names;
    for (const auto& t : tables)
        names << t.first;
    // Must come before CheckTables(), which is the first to use the schema here.
    file.schema().restrictTo(names);
    const QString refusal = CheckTables(file, tables);
    if (!refusal.isEmpty()) file.close();
    return refusal;
}

QString TTorlindImport::Open(const QString& path) {
    return OpenFile(d->file, path, readTables());
}

// Lists what can still be imported, sorted by Torlind number. The list may be out of date by the
// time the user chooses, so Importieren() asks again under its lock.
QList<TTorlindImport::Bewerb> TTorlindImport::Bewerbe() {
    QSet<int> done;
    // The Torlind number alone tells whether a competition was taken over; Importieren() enters it
    // in this table.
    data::Query k(d->main(), "SELECT WETTBEWERBS_NR FROM KONVERT_BEWERB");
    k.exec();
    while (k.next())
        done.insert(k.value(0).toInt());
    QList<Bewerb> out;
    // The six types are those that inKinds() puts into a group. The strict join leaves out a
    // competition whose type is missing in the file's BEW_ART.
    data::Query q(
        d->file,
        "SELECT b.WETTBEWERBS_NR, b.BEZEICHNUNG, b.DATUM_VON, b.DATUM_BIS, a.BEZEICHNUNG AS BEWERBSART "
        "FROM BEWERB b JOIN BEW_ART a ON b.BEWERBS_ART = a.SATZNUMMER WHERE a.SATZNUMMER IN (1, 3, 6, "
        "7, 10, 12) ORDER BY b.WETTBEWERBS_NR");
    q.exec();
    while (q.next()) {
        Bewerb b;
        b.nr = q.value(0).toInt();
        if (done.contains(b.nr)) continue;
        b.bezeichnung = q.value(1).toString();
        b.von = q.value(2).toDateTime().date();
        b.bis = q.value(3).toDateTime().date();
        b.bewerbsart = q.value(4).toString();
        out << b;
    }
    return out;
}

void TTorlindImport::HinweiseZeigen() {
    // The list is emptied before the first message opens, so a call made while a message is on
    // screen does not show the same notices again.
    const QList<Hinweis> hinweise = std::exchange(Hinweise, {});
    for (const Hinweis& h : hinweise)
        h.fehler ? platform::showError(h.text) : platform::showInformation(h.text);
}

// Returns true when the competition was copied and false when it was refused with a notice, before
// any row was written. Failures come as exceptions. No commit or rollback is called here, so rows
// written before an exception are left to the caller.
bool TTorlindImport::Importieren(int wettbewerbsNr) {
    Impl& i = *d;
    i.nr = wettbewerbsNr;
    i.bewerb.clear();
    // The object is used for several imports in a row. Without the reset, participants without a
    // class would get the class number made for the competition before.
    i.ohneKlasse = i.ohneKlasseTeilnehmer = 0;
    // Names for the positions of the next query, with the joined type name last in both.
    const QStringList bewerbColumns = expand(kBewerbColumns) << QStringLiteral("BEWERBSART");
    i.eachRow(
        "SELECT b." + expand(kBewerbColumns).join(", b.") +
            ", a.BEZEICHNUNG AS BEWERBSART FROM BEWERB b LEFT JOIN BEW_ART a ON a.SATZNUMMER = b.BEWERBS_ART "
            "WHERE b.WETTBEWERBS_NR = :W",
        [&](const QVariantList& r) {
            for (qsizetype c = 0; c < bewerbColumns.size(); ++c)
                i.bewerb.insert(bewerbColumns[c], r[c]);
        });
    // The map stays empty when the callback was not called, that is when the file has no such
    // number.
    if (i.bewerb.isEmpty())
        throw data::DbError(QStringLiteral("Der Torlind-Bewerb %1 fehlt.").arg(wettbewerbsNr));
    // Whether it was taken over already is asked once another station's
    // import is done: else both would take it over. The lock is the member
    // register's, which the import needs for its members and master data
    // anyway; it takes no other.
    const QString name = i.bewerb.value("BEZEICHNUNG").toString();
    LockMemberRegister(
        i.main(),
        {QStringLiteral("importiert gerade den Bewerb „%1“").arg(name),
         QStringLiteral("Der Bewerb „%1“ wurde nicht importiert; es wurde nichts geändert.").arg(name)});
    if (i.main()
            .selectValue("SELECT COUNT(*) FROM KONVERT_BEWERB WHERE WETTBEWERBS_NR = :W",
                         {{"W", wettbewerbsNr}})
            .toInt() > 0) {
        // Noted instead of shown at once, so no message box holds up the import while the register
        // is locked.
        Hinweise.append({false, TranslateString("Bewerb wurde bereits importiert ...")});
        return false;
    }

    i.status(QStringLiteral("Importiere Bewerb ..."));
    const int art = i.bewerb.value("BEWERBS_ART").toInt();
    // The type must exist in our own BEW_ART and be active; the file's table merely supplies the
    // name for the message. Tested before the first row is written.
    if (i.main()
            .selectValue("SELECT COUNT(*) FROM BEW_ART WHERE BEW_ART_ID = :A AND AKTIV = 'J'", {{"A", art}})
            .toInt() == 0) {
        Hinweise.append({true, TranslateString("Diese Bewerbsart wird nicht mehr unterstützt!") + "\r\r< " +
                                   i.bewerb.value("BEWERBSART").toString() + " >"});
        return false;
    }
    // Written through the dataset and not by RowWriter, so that the new row gets what the dataset
    // gives it and its new id can be read back.
    data::Dataset& b = i.dm.TBewerb;
    if (!b.Active()) b.Open();
    b.Append();
    try {
        for (const char* c : {"BEZEICHNUNG", "DATUM_VON", "DATUM_BIS"})
            b.FieldByName(QString::fromLatin1(c)).setValue(i.bewerb.value(QString::fromLatin1(c)));
        b.FieldByName("BEW_ART_ID").SetAsInteger(art);
        // Names are the same on both sides. The type is set apart, since it is called BEWERBS_ART
        // in Torlind and BEW_ART_ID here.
        for (const QString& c : QString::fromLatin1(kBewerbTaken).split(';'))
            b.FieldByName(c).setValue(i.bewerb.value(c));
        // A competition made here is one of this installation: it keeps the
        // creation time and computer name of its new row, and BEWERB_ORIG
        // becomes its own new id.
        b.FieldByName("BEWERB_ORIG").Clear();
        b.FieldByName("SERIEN_GROESSE").SetAsInteger(10);
        b.Post();
    } catch (...) {
        // The dataset is shared through the data module: without the cancel it would stay in the
        // middle of an append after an error. The exception goes on to the caller.
        if (b.State() != data::DatasetState::Browse) b.Cancel();
        throw;
    }
    // Read after Post(), when the row exists. Every later step writes its rows under this id.
    i.id = b.FieldByName("BEWERB_ID").AsInteger();
    // From now on the competition counts as taken over. RDB$DATABASE has exactly one row, so the
    // SELECT yields one row to insert, or none when the competition is already entered.
    i.main().execute(
        "INSERT INTO KONVERT_BEWERB (BEWERB_ID, WETTBEWERBS_NR) SELECT :B, :W FROM RDB$DATABASE WHERE NOT "
        "EXISTS (SELECT 1 FROM KONVERT_BEWERB WHERE BEWERB_ID = :B)",
        {{"B", i.id}, {"W", wettbewerbsNr}});

    // The order follows the references: master data, then rounds and classes, teams, participants,
    // and the results last. A league of type 6 runs masters, kRunden, classes, kMannschaft,
    // participants, kRndMtei, kDurchg2, kFinale and the honorary targets.
    i.masters();
    if (inKinds(Kinds::League, art)) i.step(kRunden);
    if (inKinds(Kinds::SingleAndLeague, art)) {
        i.turnierklassen();
        i.step(kMannschaft);
    }
    // Before teilnehmer(), which puts festival participants without a class into it.
    if (art == 10) i.dummyKlasse();
    i.teilnehmer(art);
    if (art == 10) {
        i.step(kUnterbewerbe);
        i.step(kFestKlassen);
        i.step(kFestMannschaft);
        i.step(kFestTeka);
        i.step(kFestMtei);
        // A series' Teiler come from its shots' positions; it is not printed yet.
        QStringList worked;
        // These names are not in the spec of kSerien, so each column is added once; GEDRUCKT is
        // appended and stays null, as teilerOfShots() does not touch it.
        for (int n = 1; n <= 60; ++n)
            worked << QString("T%1").arg(n);
        i.step(kSerien, worked << "GEDRUCKT", teilerOfShots);
        i.step(kAbzeichenZu);
        i.step(kSerienVerkauf);
        i.step(kMunitionVerkauf);
    }
    if (inKinds(Kinds::League, art)) i.step(kRndMtei);
    if (inKinds(Kinds::Single, art)) i.step(kDurchg);
    if (inKinds(Kinds::League, art)) i.step(kDurchg2);
    if (inKinds(Kinds::SingleAndLeague, art)) i.step(kFinale);
    // Runs for all types, as it finds out itself whether the competition has such shots.
    i.ehrenscheiben();

    i.status(TranslateString("Ereignisse generieren ..."));
    // Last, when all rows of the competition are in place.
    i.dm.UpdateEreignisseBewerb(i.id);
    return true;
}
