/*
 * Reads a competition from a transfer file and writes it over the local copy of the same identity,
 * or as a new competition. DoImport() drives this in a fixed order: open and check the file, take
 * the locks, bring in master data, write the BEWERB row, then run a table of copy steps. Ids of
 * classes, clubs, places and members differ between databases, so the file's names are turned into
 * local ids by the lookups in Impl; the master data must therefore be there before the steps run.
 * Copied rows get the local BEWERB_ID and keep their remaining key values.
 */
#include "exchange/BewerbImport.h"

#include "core/datamodule/RowLock.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Error.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/SqlText.h"
#include "data/StationWrite.h"
#include "exchange/ExportHelper.h"
#include "exchange/MemberWriter.h"
#include "exchange/RowWriter.h"
#include "platform/Clock.h"
#include "platform/Installation.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProgressBar>

#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

// Start of a refusal. CheckFile() adds the table or the column, as in "KLASSEN.UIT"; DoImport()
// adds the database's own error when the file cannot be opened.
const QString kRefusal = QStringLiteral("Die Datei ist keine gültige Exportdatei: ");

// The tables the import reads, with the columns it reads by name. Every
// other column that the file and our schema share is copied by name.
struct ReadTable {
    const char* name;
    // With false, a file that lacks the table is refused. With true the table may be missing, and
    // runSteps() then passes over its step.
    bool optional;
    // Names separated by semicolons, cut apart by list(). CheckFile() refuses a file in which one
    // of them is missing.
    const char* columns;
};
// Used twice: CheckFile() demands these tables and columns, and DoImport() has the file's schema
// read for these names alone. A table that gets a new copy step must be entered here too, or
// fileHas() does not find it and the step is skipped without a message.
const ReadTable kRead[] = {
    {"BEWERB", false,
     "BEWERB_ID;DATUM_VON;DATUM_BIS;BEZEICHNUNG;BEW_ART_ID;FINALE;MANN_EINTEILUNG;SCHUSS_BILD;LOGO;"
     "VERANSTALTER;"
     "STREICHER;STREICHER_MANNSCHAFT;FAKTOR_PISTOLE;MANN_ANZAHL_GEWERTET;MANN_SERIEN_GEWERTET;"
     "MANN_ANZAHL_WERTUNGSART;MANN_SERIEN_WERTUNGSART;ZEHNTEL;SCHNITT_BEI_RUNDEN;PASSWORT;TEXT_"
     "VOLKSSCHIESSEN;"
     "LAND_ORIG;BEZIRK_ORIG;BEWERB_ORIG;SCHNITT_RUNDEN;FEST_DECK;FEST_TOTAL_ANZEIGEN;ZUSCHLAG_ART;"
     "PUNKTEWERTUNG;"
     "PUNKTE_BETRAG;PUNKTE_SCHUETZEN;PUNKTE_TEXT;PUNKTE_SCHRITT;FINALE2013;MANNSCHAFTSWERTUNG;WERTUNGSART;"
     "ANZAHL_BESTE_SERIEN;ZUSCHLAG_EINZELWERTUNG;ZUSCHLAG_MANNSCHAFTSWERTUNG"},
    {"UNTERBEWERB", false, "BEWERB_ID;UNTERBEWERB_ID"},
    {"KLASSEN", false, "KLASSEN_ID;BEZEICHNUNG;ALTER_VON;ALTER_BIS;GESCHLECHT;UIT"},
    {"MANNSCHAFT", false, "BEWERB_ID;MANNSCHAFT_ID"},
    {"EHRENBEWERB", false, "BEWERB_ID;EHRENBEWERB_ID"},
    {"EHRENERGEBNIS", false, "BEWERB_ID;EHRENBEWERB_ID;TEILNEHMER_ID"},
    {"EHRENSCHUSS", false, "BEWERB_ID;EHRENBEWERB_ID;TEILNEHMER_ID;SCHUSS_NR"},
    {"ABZEICHEN", false, "ABZEICHEN_ID;BEZEICHNUNG"},
    {"ANREDE", false, "ANREDE_ID;TEXT;GESCHLECHT"},
    {"DURCHGANG", false, "BEWERB_ID;TEILNEHMER_ID"},
    {"DURCHGANG2", false, "BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID"},
    {"FESTABZEICHENTEILNEHMER", false, "BEWERB_ID;ABZEICHEN_ID"},
    {"FESTKLASSEN", false,
     "BEWERB_ID;UNTERBEWERB_ID;FESTKLASSEN_ID;KLASSEN_ID;MIT_ZUSCHLAG;ZUSCHLAG;ZUSCHLAG_ART;EXPORT_ANZAHL;"
     "SORTIERUNG;ANZAHL_PREISE"},
    {"FESTMANNSCHAFT", false, "BEWERB_ID;MANNSCHAFT_ID"},
    {"FESTMANNSCHAFTTEILNEHMER", false, "BEWERB_ID"},
    {"FESTSERIEN", false, "BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID;SERIEN_ID"},
    {"FESTTEILNEHMERKLASSEN", false, "BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID;FESTKLASSEN_ID"},
    {"FINALE", false, "BEWERB_ID;TEILNEHMER_ID"},
    {"FINALE2013", true, "BEWERB_ID;TEILNEHMER_ID"},
    {"MUNITION", false, "MUNITION_ID;BEZEICHNUNG;HERSTELLER"},
    {"MUNITION_VERKAUF", false, "BEWERB_ID;MUNITIONS_ID"},
    {"ORTE", false, "ORTE_ID;PLZ;BEZEICHNUNG;NATION"},
    {"VEREINE", false, "VEREIN_ID;BEZEICHNUNG"},
    {"PUNKTE", false, "BEWERB_ID;TYP;RANG;PUNKTE"},
    {"RNDMTEI", false, "BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID"},
    {"TEILNEHMER", false,
     "BEWERB_ID;TEILNEHMER_ID;SCHUETZEN_ID;SCHUETZEN_NR;TURNIERKLASSEN_ID;VEREIN_ID;MANNSCHAFT_ID;SCHEIBE_"
     "VON;"
     "SCHEIBE_BIS;FINALE;FINAL_SCHEIBE_VON;FINAL_SCHEIBE_BIS;ZUSCHLAG;STANDARD_ERSATZ"},
    {"TURNIERKLASSEN", false,
     "BEWERB_ID;TURNIERKLASSEN_ID;SCHUSS;FINALE;ANZAHL_IM_FINALE;KLASSEN_ID;DISZIPLIN;SCHUSS_PRO_SCHEIBE;"
     "SCHEIBEN_TYPE_ID;BAND;DISZIPLIN_MANNSCHAFT;ZEHNTEL;SERIENGROESSE;SORTIERUNG;TEILERWERTUNG;MIT_ZUSCHLAG;"
     "ZUSCHLAG;ZUSCHLAG_ART"},
    {"PISTOLENBEWERB", false, "BEWERB_ID;PISTOLENBEWERB_ID"},
    {"PISTOLENKLASSEN", false, "BEWERB_ID;PISTOLENBEWERB_ID;PISTOLENKLASSEN_ID;KLASSEN_ID;SCHUSS;SORTIERUNG"},
    {"PISTOLENMANNSCHAFT", false, "BEWERB_ID;PISTOLENBEWERB_ID;MANNSCHAFT_ID;PISTOLENKLASSEN_ID"},
    {"PISTOLENMANNSCHAFTTEILNEHMER", false, "BEWERB_ID;PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID"},
    {"PISTOLEN_TEILNEHMER_BEWERB", false, "BEWERB_ID;PISTOLENBEWERB_ID;TEILNEHMER_ID"},
    {"DURCHGANG3", false, "BEWERB_ID;PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID"},
    {"SCHUETZEN", false,
     "SCHUETZEN_ID;ZUNAME;VORNAME;GEB_DATUM;ANREDE_ID;TITEL;ORTE_ID;TEL_PRIVAT;TEL_FIRMA;VEREIN_ID;BLZ;KTO_"
     "NR;"
     "ABBUCHER;FAX;MOBIL;EMAIL;STATUS;AUSWEISNUMMER"},
};

// The competition columns taken from the file (BEWERB_ORIG apart).
const char* const kBewerbFields =
    "DATUM_VON;DATUM_BIS;BEZEICHNUNG;BEW_ART_ID;FINALE;MANN_EINTEILUNG;SCHUSS_BILD;LOGO;VERANSTALTER;"
    "STREICHER;"
    "STREICHER_MANNSCHAFT;FAKTOR_PISTOLE;MANN_ANZAHL_GEWERTET;MANN_SERIEN_GEWERTET;MANN_ANZAHL_WERTUNGSART;"
    "MANN_SERIEN_WERTUNGSART;ZEHNTEL;SCHNITT_BEI_RUNDEN;PASSWORT;TEXT_VOLKSSCHIESSEN;LAND_ORIG;BEZIRK_ORIG;"
    "SCHNITT_RUNDEN;FEST_DECK;FEST_TOTAL_ANZEIGEN;ZUSCHLAG_ART;PUNKTEWERTUNG;PUNKTE_BETRAG;PUNKTE_SCHUETZEN;"
    "PUNKTE_TEXT;PUNKTE_SCHRITT;FINALE2013;MANNSCHAFTSWERTUNG;WERTUNGSART;ANZAHL_BESTE_SERIEN;"
    "ZUSCHLAG_EINZELWERTUNG;ZUSCHLAG_MANNSCHAFTSWERTUNG";

// Empty parts are dropped so that the "" of a step without keys gives an empty list and not a list
// with one empty name; "TYP;RANG" gives two names.
QStringList list(const char* columns) {
    return QString::fromLatin1(columns).split(';', Qt::SkipEmptyParts);
}

// Puts field types into groups, so that CheckFile() can accept a file column whose type differs
// from ours within a group: Date against DateTime is 3 against 3 and passes, Date against a text
// is 3 against 2 and is refused. TextBlob is asked before isTextType() to get group 5 in any case,
// which also keeps it out of the length check, made for group 2.
int category(data::FieldType t) {
    if (data::isNumberType(t)) return 1;
    if (t == data::FieldType::TextBlob) return 5;
    if (data::isTextType(t)) return 2;
    switch (t) {
    case data::FieldType::Date:
    case data::FieldType::DateTime:
    case data::FieldType::Time:
        return 3;
    case data::FieldType::BinaryBlob:
    case data::FieldType::Bytes:
        return 4;
    default:
        // A type outside the groups matches just itself; the 10 keeps its number clear of the
        // groups 1 to 5.
        return int(t) + 10;
    }
}

// "T" for a value that begins with T or Y in either case, else "F".
QString flag(const QVariant& v) {
    // Null reads as an empty text and so gives "F". Blanks in front do not count: " yes" gives
    // "T", while "1" gives "F".
    const QString s = v.toString().trimmed().toUpper();
    return s.startsWith('T') || s.startsWith('Y') ? QStringLiteral("T") : QStringLiteral("F");
}

// What runSteps() deletes of the local competition before it copies a table. Chosen narrows the
// delete to the chosen UNTERBEWERB_ID, but deletes all of the competition's rows in the table when
// no choice was made.
enum class Del { None, All, Chosen };
// Picks the branch in copy() that has its own column list or converts values. None copies the
// shared columns as they are. NewHonourTargets does so too, but makes runSteps() call
// DeleteEhrenbewerb() first.
enum class Special {
    None,
    Turnierklassen,
    Festklassen,
    Teilnehmer,
    Pistolenklassen,
    Punkte,
    NewHonourTargets
};

// This and the next five decide by the local row's BEW_ART_ID whether a step runs. Kind 13 runs
// the steps marked allKinds, notSeven and pistol; kind 7 runs allKinds and league, and so copies
// no UNTERBEWERB.
bool allKinds(int) {
    return true;
}
bool notSeven(int a) {
    return a != 7;
}
bool league(int a) {
    return a == 6 || a == 7;
}
bool festival(int a) {
    return a == 10;
}
bool pistol(int a) {
    return a == 13;
}
bool single(int a) {
    return a == 1 || a == 3 || a == 12;
}

// One table to copy. runSteps() works through an array of these from top to bottom, so the place
// in the array is part of the meaning: rows that others refer to stand further up.
struct Step {
    const char* status;
    bool (*kinds)(int);
    const char* table;
    Del del;
    // Restricts the copy, and a Chosen delete with it, to the chosen UNTERBEWERB_ID. Without
    // effect while Impl::chosen is -1.
    bool chosenRows;
    // True where the local table may already hold a row with the same key, or the file may bring a
    // key twice.
    bool upsert;
    // The key without BEWERB_ID, which copy() puts in front: "TYP;RANG" becomes BEWERB_ID, TYP,
    // RANG.
    const char* keys;
    Special special;
};

// Merge into the local copy.
const Step kUpdate[] = {
    {"Klassen kopieren ...", allKinds, "TURNIERKLASSEN", Del::None, false, true, "TURNIERKLASSEN_ID",
     Special::Turnierklassen},
    {"Ehrenscheibenbewerbe kopieren ...", allKinds, "EHRENBEWERB", Del::None, false, true, "EHRENBEWERB_ID",
     Special::None},
    {"Mannschaften kopieren ...", allKinds, "MANNSCHAFT", Del::None, false, true, "MANNSCHAFT_ID",
     Special::None},
    {"Punkte kopieren ...", allKinds, "PUNKTE", Del::None, false, true, "TYP;RANG", Special::Punkte},
    {"Unterbewerbe kopieren ...", notSeven, "UNTERBEWERB", Del::None, false, true, "UNTERBEWERB_ID",
     Special::None},
    {"Teilnehmer kopieren ...", allKinds, "TEILNEHMER", Del::None, false, true, "TEILNEHMER_ID",
     Special::Teilnehmer},
    {"Mannschaftenszuordnung kopieren ...", league, "RNDMTEI", Del::Chosen, true, true,
     "UNTERBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Klassen kopieren ...", festival, "FESTKLASSEN", Del::None, false, true, "UNTERBEWERB_ID;FESTKLASSEN_ID",
     Special::Festklassen},
    {"Mannschaften kopieren ...", festival, "FESTMANNSCHAFT", Del::None, false, true, "MANNSCHAFT_ID",
     Special::None},
    {"Mannschaftenszuordnung kopieren ...", festival, "FESTMANNSCHAFTTEILNEHMER", Del::All, false, true,
     "UNTERBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Klassenzuordnung kopieren ...", festival, "FESTTEILNEHMERKLASSEN", Del::All, false, true,
     "UNTERBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Pistolenbewerb kopieren ...", pistol, "PISTOLENBEWERB", Del::None, false, true, "PISTOLENBEWERB_ID",
     Special::None},
    {"Klassen kopieren ...", pistol, "PISTOLENKLASSEN", Del::None, false, true,
     "PISTOLENBEWERB_ID;PISTOLENKLASSEN_ID", Special::Pistolenklassen},
    {"Mannschaften kopieren ...", pistol, "PISTOLENMANNSCHAFT", Del::None, false, true,
     "PISTOLENBEWERB_ID;MANNSCHAFT_ID;PISTOLENKLASSEN_ID", Special::None},
    {"Klassenzuordnung kopieren ...", pistol, "PISTOLEN_TEILNEHMER_BEWERB", Del::None, false, true,
     "PISTOLENBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Mannschaftenszuordnung kopieren ...", pistol, "PISTOLENMANNSCHAFTTEILNEHMER", Del::None, true, true,
     "PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Schussdaten ...", single, "DURCHGANG", Del::All, false, true, "TEILNEHMER_ID", Special::None},
    {"Schussdaten ...", league, "DURCHGANG2", Del::Chosen, true, true, "UNTERBEWERB_ID;TEILNEHMER_ID",
     Special::None},
    {"Schussdaten ...", festival, "FESTSERIEN", Del::All, false, true,
     "UNTERBEWERB_ID;TEILNEHMER_ID;SERIEN_ID", Special::None},
    {"Schussdaten ...", pistol, "DURCHGANG3", Del::Chosen, true, true,
     "PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Finale ...", allKinds, "FINALE", Del::None, false, true, "TEILNEHMER_ID", Special::None},
    {"Finale2013 ...", allKinds, "FINALE2013", Del::None, false, true, "TEILNEHMER_ID", Special::None},
    {"Ehrenscheiben ...", allKinds, "EHRENSCHUSS", Del::All, false, true,
     "EHRENBEWERB_ID;TEILNEHMER_ID;SCHUSS_NR", Special::None},
    {"Ehrenbewerbergebnisse kopieren ...", allKinds, "EHRENERGEBNIS", Del::None, false, true,
     "EHRENBEWERB_ID;TEILNEHMER_ID", Special::None},
};

// A new competition. The tables without primary key are written by upsert on
// their unique key all the same: a file from a database that stored a key
// twice brings it once.
const Step kInsert[] = {
    {"Klassen kopieren ...", allKinds, "TURNIERKLASSEN", Del::None, false, false, "",
     Special::Turnierklassen},
    {"Ehrenscheibenbewerbe kopieren ...", allKinds, "EHRENBEWERB", Del::None, false, false, "",
     Special::NewHonourTargets},
    {"Mannschaften kopieren ...", allKinds, "MANNSCHAFT", Del::None, false, false, "", Special::None},
    {"Punkte kopieren ...", allKinds, "PUNKTE", Del::None, false, false, "", Special::Punkte},
    {"Unterbewerbe kopieren ...", notSeven, "UNTERBEWERB", Del::None, false, false, "", Special::None},
    {"Teilnehmer kopieren ...", allKinds, "TEILNEHMER", Del::None, false, false, "", Special::Teilnehmer},
    {"Mannschaftenszuordnung kopieren ...", league, "RNDMTEI", Del::None, false, true,
     "UNTERBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Klassen kopieren ...", festival, "FESTKLASSEN", Del::None, false, false, "", Special::Festklassen},
    {"Mannschaften kopieren ...", festival, "FESTMANNSCHAFT", Del::None, false, true, "MANNSCHAFT_ID",
     Special::None},
    {"Mannschaftenszuordnung kopieren ...", festival, "FESTMANNSCHAFTTEILNEHMER", Del::None, false, true,
     "UNTERBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Klassenzuordnung kopieren ...", festival, "FESTTEILNEHMERKLASSEN", Del::None, false, true,
     "UNTERBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Pistolenbewerb kopieren ...", pistol, "PISTOLENBEWERB", Del::None, false, true, "PISTOLENBEWERB_ID",
     Special::None},
    {"Klassen kopieren ...", pistol, "PISTOLENKLASSEN", Del::None, false, false, "",
     Special::Pistolenklassen},
    {"Mannschaften kopieren ...", pistol, "PISTOLENMANNSCHAFT", Del::None, false, true,
     "PISTOLENBEWERB_ID;MANNSCHAFT_ID;PISTOLENKLASSEN_ID", Special::None},
    {"Klassenzuordnung kopieren ...", pistol, "PISTOLEN_TEILNEHMER_BEWERB", Del::None, false, true,
     "PISTOLENBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Mannschaftenszuordnung kopieren ...", pistol, "PISTOLENMANNSCHAFTTEILNEHMER", Del::None, false, true,
     "PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Schussdaten ...", single, "DURCHGANG", Del::None, false, false, "", Special::None},
    {"Schussdaten ...", league, "DURCHGANG2", Del::None, false, false, "", Special::None},
    {"Schussdaten ...", festival, "FESTSERIEN", Del::None, false, false, "", Special::None},
    {"Schussdaten ...", pistol, "DURCHGANG3", Del::None, false, true,
     "PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID", Special::None},
    {"Finale ...", allKinds, "FINALE", Del::None, false, false, "", Special::None},
    {"Ehrenscheiben ...", allKinds, "EHRENSCHUSS", Del::None, false, false, "", Special::None},
};

} // namespace

// The state of an import and the work on it. DoImport() sets fileBewerbId before the master data
// is read, and localId, art, inserting and chosen before runSteps(), which relies on all of them.
struct TBewerbImport::Impl {
    TDM1& dm;
    Status status;
    Chooser chooser;
    QProgressBar* progress;
    data::Connection file;
    // Measures the time since events() last let the event loop run.
    QElapsedTimer pump;
    // BEWERB_ID inside the file, bound as :FB in the queries on it. It has no meaning in the local
    // database except as BEWERB_ORIG of a new competition.
    int fileBewerbId = 0;
    // What the import tells the stations that wait for its locks (named
    // once the file's competition is read).
    LockPurpose importing{QStringLiteral("importiert gerade einen Bewerb"),
                          QStringLiteral("Der Bewerb wurde nicht importiert; es wurde nichts geändert.")};
    // BEWERB_ID in the local database: the one written into the copied rows and bound as :B in the
    // deletes.
    int localId = 0;
    int art = 0;
    // Besides choosing the step table, this changes single columns: see BEWERB_ORIG, TEILERWERTUNG
    // and ANZAHL_PREISE below.
    bool inserting = false;
    // The UNTERBEWERB_ID to which steps with chosenRows are limited; -1 means all of them.
    int chosen = -1;
    // Local ids by name. DoImport() does not empty these caches, so they live as long as the
    // object.
    QHash<QString, int> klassen, vereine;
    QHash<QString, QVariant> orteIds, anreden;
    // The member each of the file's members was matched with or added as: the
    // register's match of the same names and date (members are neither
    // removed nor renamed by the import, and one is added only where no
    // member of the names was there), asked again of participants.
    struct MemberKey {
        QString zuname, vorname;
        QDate geb;
        bool operator==(const MemberKey&) const = default;
        friend size_t qHash(const MemberKey& k, size_t seed) {
            return qHashMulti(seed, k.zuname, k.vorname, k.geb);
        }
    };
    QHash<MemberKey, int> memberIds;

    // Gives the local member for a participant's names and birth date. schuetzen() has filled the
    // cache from the same participants, with the date cut from the timestamp in the same way, so
    // the register is asked only for a key that is not in it.
    int memberOf(const QString& zuname, const QString& vorname, const QDate& geb) {
        if (const auto it = memberIds.constFind(MemberKey{zuname, vorname, geb}); it != memberIds.constEnd())
            return *it;
        return dm.FindSchuetze(zuname, vorname, geb);
    }

    Impl(TDM1& d, Status s, Chooser c, QProgressBar* p)
        : dm(d), status(std::move(s)), chooser(std::move(c)), progress(p) {
        // events() asks elapsed(), whose result is undefined for a timer that was not started.
        pump.start();
    }
    data::Connection& main() { return dm.IBODatabase; }

    void events() {
        // Lets the event loop run at most about ten times a second, so that a long row loop does
        // not spend its time on repainting. The timer restarts after the events, so the time they
        // take does not count towards the next 100 ms.
        if (pump.elapsed() < 100) return;
        QCoreApplication::processEvents();
        pump.restart();
    }

    bool fileHas(const QString& table) { return file.schema().findTable(table) != nullptr; }

    // The columns of a local table that the file's table also has, in our order.
    QStringList shared(const QString& table) {
        const data::TableInfo& local = main().schema().table(table);
        const data::TableInfo& there = file.schema().table(table);
        QStringList out;
        // Computed columns are left out because the database works out their values and does not
        // accept any. With A, B, C here and C, A, X in the file the result is A, C: X has no place
        // here, and B is not written.
        for (const data::ColumnInfo& c : local.columns)
            if (!c.computed && there.column(c.name)) out << c.name;
        return out;
    }

    // Runs a file query and hands each row (its columns by position) on.
    void eachRow(const QString& countSql, const QString& sql, const QVariantMap& params,
                 const std::function<void(QVariantList&)>& row) {
        // The count serves the bar alone and is saved without one. At least 1 is set, since
        // QProgressBar shows a busy indicator when minimum and maximum are both 0.
        if (progress) {
            progress->setMaximum(std::max(1, file.selectValue(countSql, params).toInt()));
            progress->setValue(0);
        }
        data::Query q(file, sql);
        q.bind(params);
        q.exec();
        const int n = q.columnCount();
        // One list serves all rows. The callback may overwrite its elements, as copy() does,
        // because each is filled again for the next row; it must not shorten the list.
        QVariantList values(n);
        while (q.next()) {
            for (int i = 0; i < n; ++i)
                values[i] = q.value(i);
            row(values);
            if (progress) progress->setValue(progress->value() + 1);
            events();
        }
        if (progress) progress->setValue(0);
    }

    int klasseId(const QString& name) {
        auto it = klassen.find(name);
        if (it != klassen.end()) return *it;
        // Of several classes with the same name the lowest id counts. MIN gives one row with null
        // when there is none, and that is an error here: the class should have come in with the
        // master data, and a row without its class must not be written.
        const QVariant v =
            main().selectValue("SELECT MIN(KLASSEN_ID) FROM KLASSEN WHERE BEZEICHNUNG = :N", {{"N", name}});
        if (v.isNull()) throw data::DbError(QStringLiteral("Die Klasse \"%1\" fehlt.").arg(name));
        return klassen[name] = v.toInt();
    }
    QVariant vereinId(const QString& name) {
        // No name gives null, meaning no club, without asking the database.
        if (name.isEmpty()) return {};
        auto it = vereine.find(name);
        if (it != vereine.end()) return *it;
        const QVariant v =
            main().selectValue("SELECT MIN(VEREIN_ID) FROM VEREINE WHERE BEZEICHNUNG = :N", {{"N", name}});
        // A miss is returned but not cached: schuetzen() then adds the club and asks a second
        // time, and must get the new id.
        if (v.isNull()) return {};
        return vereine[name] = v.toInt();
    }

    // --- master data ---

    // Rows of the file found by name in a data-module table, else appended.
    void masterRows(const char* line, data::Dataset& ds, const QString& sql, const QStringList& matchOn,
                    const QStringList& created) {
        status(QString::fromUtf8(line));
        data::Query q(file, sql);
        q.bind("FB", fileBewerbId);
        q.exec();
        if (!ds.Active()) ds.Open();
        while (q.next()) {
            // The lookup compares the first column of matchOn and skips a null there. A row that
            // is found stays as it is, even if the file has other values for it, say another
            // ALTER_BIS for the class.
            const QVariant want = q.value(q.columnIndex(matchOn.first()));
            if (want.isNull() || ds.Locate(matchOn.first(), want)) continue;
            ds.Append();
            for (const QString& c : created)
                ds.FieldByName(c).setValue(q.value(q.columnIndex(c)));
            ds.Post();
            events();
        }
    }

    void AbgleichStammdaten() {
        // Subselect for the values that this competition's members have in one column of
        // SCHUETZEN; arg() puts the column in for %1. It contains :FB, so the query it is built
        // into has to bind that, as masterRows() and orte() do.
        const QString members = "SELECT DISTINCT s.%1 FROM SCHUETZEN s JOIN TEILNEHMER t ON t.SCHUETZEN_ID = "
                                "s.SCHUETZEN_ID WHERE t.BEWERB_ID = :FB";
        masterRows("Importiere Anrede", dm.TAnrede,
                   "SELECT a.TEXT, a.GESCHLECHT FROM ANREDE a WHERE a.ANREDE_ID IN (" +
                       members.arg("ANREDE_ID") + ")",
                   {"TEXT"}, {"TEXT", "GESCHLECHT"});
        orte(members.arg("ORTE_ID"));
        masterRows(
            "Importiere Klassen", dm.TKlassen,
            "SELECT k.BEZEICHNUNG, k.ALTER_VON, k.ALTER_BIS, k.GESCHLECHT, k.UIT FROM KLASSEN k WHERE "
            "k.KLASSEN_ID IN (SELECT KLASSEN_ID FROM TURNIERKLASSEN WHERE BEWERB_ID = :FB UNION SELECT "
            "KLASSEN_ID FROM FESTKLASSEN WHERE BEWERB_ID = :FB UNION SELECT KLASSEN_ID FROM PISTOLENKLASSEN "
            "WHERE BEWERB_ID = :FB)",
            {"BEZEICHNUNG"}, {"BEZEICHNUNG", "ALTER_VON", "ALTER_BIS", "GESCHLECHT", "UIT"});
        masterRows(
            "Importiere Vereine", dm.TVereine,
            "SELECT v.BEZEICHNUNG FROM VEREINE v WHERE v.VEREIN_ID IN (SELECT VEREIN_ID FROM TEILNEHMER "
            "WHERE BEWERB_ID = :FB)",
            {"BEZEICHNUNG"}, {"BEZEICHNUNG"});
        masterRows(
            "Importiere Munition", dm.TMunition,
            "SELECT m.BEZEICHNUNG, m.HERSTELLER FROM MUNITION m WHERE m.MUNITION_ID IN (SELECT MUNITIONS_ID "
            "FROM MUNITION_VERKAUF WHERE BEWERB_ID = :FB)",
            {"BEZEICHNUNG"}, {"BEZEICHNUNG", "HERSTELLER"});
        masterRows("Importiere Abzeichen", dm.TAbzeichen,
                   "SELECT a.BEZEICHNUNG FROM ABZEICHEN a WHERE a.ABZEICHEN_ID IN (SELECT ABZEICHEN_ID FROM "
                   "FESTABZEICHENTEILNEHMER WHERE BEWERB_ID = :FB)",
                   {"BEZEICHNUNG"}, {"BEZEICHNUNG"});
        status(QString());
        // Members come last, because their rows take the local ids of the forms of address, places
        // and clubs brought in above.
        schuetzen();
        status(QString());
    }

    // Places match on postcode, name and nation, empty parts included. A
    // place found is kept for the members after it.
    QVariant ortId(const QVariant& plz, const QVariant& name, const QVariant& nation) {
        // Builds the cache key. Null becomes a character of its own so that it differs from an
        // empty text, and the '\0' between the parts keeps "12" and "3" apart from "1" and "23".
        auto part = [](const QVariant& x) { return x.isNull() ? QStringLiteral("\x01") : x.toString(); };
        const QString key = part(plz) + '\0' + part(name) + '\0' + part(nation);
        if (auto it = orteIds.find(key); it != orteIds.end()) return *it;
        const QVariant id = main().selectValue(
            "SELECT MIN(ORTE_ID) FROM ORTE WHERE PLZ IS NOT DISTINCT FROM :P AND BEZEICHNUNG "
            "IS NOT DISTINCT FROM :N AND NATION IS NOT DISTINCT FROM :L",
            {{"P", plz}, {"N", name}, {"L", nation}});
        // A place that is missing is not remembered: orte() asks first and appends after a null,
        // and a cached null would hide the new place from the members.
        if (!id.isNull()) orteIds.insert(key, id);
        return id;
    }
    QVariant anredeId(const QString& text) {
        // Unlike ortId(), this keeps a null too. That works because the forms of address are
        // complete before schuetzen() makes the first call.
        if (auto it = anreden.find(text); it != anreden.end()) return *it;
        return anreden[text] =
                   main().selectValue("SELECT MIN(ANREDE_ID) FROM ANREDE WHERE TEXT = :T", {{"T", text}});
    }
    void orte(const QString& used) {
        status(QStringLiteral("Importiere Orte"));
        // Places do not go through masterRows(), which compares a single column: two places may
        // share a name and differ in postcode or nation. The lookup goes to the database through
        // ortId() and not to the dataset.
        data::Query q(file,
                      "SELECT o.PLZ, o.BEZEICHNUNG, o.NATION FROM ORTE o WHERE o.ORTE_ID IN (" + used + ")");
        q.bind("FB", fileBewerbId);
        q.exec();
        data::Dataset& ds = dm.TOrte;
        if (!ds.Active()) ds.Open();
        while (q.next()) {
            if (!ortId(q.value(0), q.value(1), q.value(2)).isNull()) continue;
            ds.Append();
            ds.FieldByName("PLZ").setValue(q.value(0));
            ds.FieldByName("BEZEICHNUNG").setValue(q.value(1));
            ds.FieldByName("NATION").setValue(q.value(2));
            ds.Post();
        }
    }

    void schuetzen() {
        status(QStringLiteral("Importiere Schützen"));
        // The left joins keep members that have no form of address, place or club. There is one
        // row for each participant, with two clubs: VEREIN from the member, TVEREIN from the
        // participation.
        data::Query q(
            file, "SELECT s.ZUNAME, s.VORNAME, s.GEB_DATUM, a.TEXT AS ANREDE, s.TITEL, o.PLZ, o.BEZEICHNUNG "
                  "AS ORT, "
                  "o.NATION, s.TEL_PRIVAT, s.TEL_FIRMA, sv.BEZEICHNUNG AS VEREIN, tv.BEZEICHNUNG AS TVEREIN, "
                  "s.BLZ, "
                  "s.KTO_NR, s.ABBUCHER, s.FAX, s.MOBIL, s.EMAIL, s.STATUS, s.AUSWEISNUMMER, s.ORTE_ID "
                  "FROM TEILNEHMER t JOIN SCHUETZEN s ON s.SCHUETZEN_ID = t.SCHUETZEN_ID "
                  "LEFT JOIN ANREDE a ON a.ANREDE_ID = s.ANREDE_ID LEFT JOIN ORTE o ON o.ORTE_ID = s.ORTE_ID "
                  "LEFT JOIN VEREINE sv ON sv.VEREIN_ID = s.VEREIN_ID LEFT JOIN VEREINE tv ON tv.VEREIN_ID = "
                  "t.VEREIN_ID WHERE t.BEWERB_ID = :FB ORDER BY s.ZUNAME, s.VORNAME, s.GEB_DATUM");
        q.bind("FB", fileBewerbId);
        q.exec();
        // Members are written past the register's dataset (whose every post
        // reads the register again), by its rules: TMemberWriter. Made before
        // the first member is looked up (see there).
        TMemberWriter members(dm, importing);
        auto v = [&](const char* name) { return q.value(QString::fromLatin1(name)); };
        while (q.next()) {
            const QString zuname = v("ZUNAME").toString(), vorname = v("VORNAME").toString();
            const QDateTime geb = v("GEB_DATUM").toDateTime();
            status(zuname + ' ' + vorname + ' ' + data::dateText(geb.date()));
            const int id = dm.FindSchuetze(zuname, vorname, geb.date());
            QVariantMap m;
            m.insert("ANREDE_ID", v("ANREDE").isNull() ? QVariant() : anredeId(v("ANREDE").toString()));
            // The file's ORTE_ID only tells whether the member has a place at all. Without it, a
            // member with no place would look like one whose place has three empty parts, as both
            // give nulls for postcode, name and nation.
            m.insert("ORTE_ID", v("ORTE_ID").isNull() ? QVariant() : ortId(v("PLZ"), v("ORT"), v("NATION")));
            QString verein = v("VEREIN").toString();
            // The member's own club goes first; the one the member took part for stands in when
            // that is empty.
            if (verein.isEmpty()) verein = v("TVEREIN").toString();
            QVariant vid = vereinId(verein);
            // AbgleichStammdaten() brings in the clubs that participants started for. The member's
            // own club can be a different one and may still be missing here; it is added and then
            // looked up again for its id.
            if (vid.isNull() && !verein.isEmpty()) {
                data::Dataset& ver = dm.TVereine;
                if (!ver.Active()) ver.Open();
                ver.Append();
                ver.FieldByName("BEZEICHNUNG").setValue(verein);
                ver.Post();
                vid = vereinId(verein);
            }
            m.insert("VEREIN_ID", vid);
            for (const char* c : {"TITEL", "TEL_PRIVAT", "TEL_FIRMA", "BLZ", "KTO_NR", "ABBUCHER", "FAX",
                                  "MOBIL", "EMAIL", "STATUS", "AUSWEISNUMMER"})
                m.insert(QString::fromLatin1(c), v(c));
            if (id > 0) {
                // AEN_DATUM is set for a member who was already here. Names and birth date are
                // what the member was found by, so they are handed over beside the values to
                // write; for a new member they are part of those values.
                m.insert("AEN_DATUM", platform::now());
                members.Update(id, m, {{"ZUNAME", zuname}, {"VORNAME", vorname}, {"GEB_DATUM", geb}});
                memberIds.insert(MemberKey{zuname, vorname, geb.date()}, id);
            } else {
                m.insert("ZUNAME", zuname);
                m.insert("VORNAME", vorname);
                m.insert("GEB_DATUM", geb);
                // The id of the new member is kept for the TEILNEHMER step, which finds it through
                // memberOf().
                memberIds.insert(MemberKey{zuname, vorname, geb.date()}, members.Insert(m));
            }
            events();
        }
        members.Finish();
    }

    // --- the competition row ---

    void UpdateBewerbFields(const QVariantMap& row) {
        data::Dataset& b = dm.TBewerb;
        // The caller must have put TBewerb into edit or append state, and posts afterwards. The
        // keys of row are upper case, as these names are; a name that row lacks would set the
        // field to null.
        for (const QString& c : list(kBewerbFields))
            b.FieldByName(c).setValue(row.value(c));
        // A new competition takes the file's BEWERB_ID as its origin. An existing copy keeps the
        // BEWERB_ORIG it was found by.
        if (inserting) b.FieldByName("BEWERB_ORIG").setValue(fileBewerbId);
        self->bewerb_bezeichnung = row.value("BEZEICHNUNG").toString();
        status("Importiere: " + self->bewerb_bezeichnung);
        if (self->OnName) self->OnName(self->bewerb_bezeichnung);
    }

    // --- the rows of the competition ---

    void runSteps(const Step* steps, size_t count) {
        // The order of the array is the order of the writes: classes and teams come before the
        // participants, who carry TURNIERKLASSEN_ID and MANNSCHAFT_ID, and participants come
        // before their shots and finals.
        for (size_t i = 0; i < count; ++i) {
            const Step& st = steps[i];
            if (!st.kinds(art)) continue;
            const QString table = QString::fromLatin1(st.table);
            if (!fileHas(table)) continue; // only FINALE2013 may be missing (checked before)
            status(QString::fromUtf8(st.status));
            // With kind 6 and chosen 3, RNDMTEI and DURCHGANG2 are deleted and copied for
            // UNTERBEWERB_ID 3 alone, while TEILNEHMER, which has no chosenRows, is merged
            // completely.
            const bool chosenOnly = st.chosenRows && chosen != -1;
            if (st.del != Del::None) {
                QString sql = "DELETE FROM " + table + " WHERE BEWERB_ID = :B";
                QVariantMap p{{"B", localId}};
                // The same condition limits the copy below. If the delete covered more than the
                // copy, the rows of the other UNTERBEWERB_IDs would be lost.
                if (st.del == Del::Chosen && chosenOnly) {
                    sql += " AND UNTERBEWERB_ID = :U";
                    p.insert("U", chosen);
                }
                // Rows another station changed while the delete waited are
                // deleted as they are now; rows it holds stop the import.
                data::StationWrite(main(), table, {}, self->bewerb_bezeichnung).run([&] {
                    return main().execute(sql, p);
                });
            }
            // Has to run before copy(), which writes the EHRENBEWERB rows of the file under the
            // same localId.
            if (st.special == Special::NewHonourTargets) dm.DeleteEhrenbewerb(localId);
            copy(st, table, chosenOnly);
        }
    }

    void copy(const Step& st, const QString& table, bool chosenOnly) {
        // Prepares three things that must agree by position: the columns to write, a select that
        // gives them in this order, and map, which converts values in the row. Values that the
        // select adds behind the columns are there for map to read.
        QVariantMap params{{"FB", fileBewerbId}};
        QString where = QStringLiteral("x.BEWERB_ID = :FB");
        if (chosenOnly) {
            where += QStringLiteral(" AND x.UNTERBEWERB_ID = :U");
            params.insert("U", chosen);
        }
        const QStringList keys = list(st.keys);
        QStringList columns;
        QString select;
        // The row as read: the columns, then what the select adds after them.
        std::function<void(QVariantList&)> map = [](QVariantList&) {};
        // Counts without the joins of the selects below. A row that a join leaves out is counted
        // all the same, so the bar may stop short of its end before eachRow() resets it.
        const QString countSql = "SELECT COUNT(*) FROM " + table + " x WHERE " + where;
        switch (st.special) {
        case Special::Turnierklassen:
            columns =
                list("BEWERB_ID;TURNIERKLASSEN_ID;SCHUSS;FINALE;ANZAHL_IM_FINALE;KLASSEN_ID;DISZIPLIN;"
                     "SCHUSS_PRO_SCHEIBE;SCHEIBEN_TYPE_ID;BAND;DISZIPLIN_MANNSCHAFT;ZEHNTEL;SERIENGROESSE;"
                     "SORTIERUNG;TEILERWERTUNG;MIT_ZUSCHLAG;ZUSCHLAG;ZUSCHLAG_ART");
            select = joinedWithClass(columns, table, where);
            // The positions are worked out once and not for each row. The list has 18 columns at 0
            // to 17, so the class name stands at 18 and its local id goes to KLASSEN_ID at 5.
            map = [this, klasse = classMapped(columns), mitZuschlag = columns.indexOf("MIT_ZUSCHLAG"),
                   teiler = columns.indexOf("TEILERWERTUNG")](QVariantList& r) {
                klasse(r);
                r[mitZuschlag] = flag(r[mitZuschlag]);
                // For a merge into an existing copy the value is passed on as the file has it.
                if (inserting) r[teiler] = flag(r[teiler]);
            };
            break;
        case Special::Festklassen:
            columns =
                list("BEWERB_ID;UNTERBEWERB_ID;FESTKLASSEN_ID;KLASSEN_ID;MIT_ZUSCHLAG;ZUSCHLAG;ZUSCHLAG_ART;"
                     "EXPORT_ANZAHL;SORTIERUNG");
            // A merge leaves this column out, so it does not touch the local value. It must be
            // added before the two calls below, since both derive the position of the class name
            // from the length of the list.
            if (inserting) columns << QStringLiteral("ANZAHL_PREISE");
            select = joinedWithClass(columns, table, where);
            map = classMapped(columns);
            break;
        case Special::Pistolenklassen:
            columns = list("BEWERB_ID;PISTOLENBEWERB_ID;PISTOLENKLASSEN_ID;KLASSEN_ID;SCHUSS;SORTIERUNG");
            select = joinedWithClass(columns, table, where);
            map = classMapped(columns);
            break;
        case Special::Teilnehmer: {
            columns = list(
                "BEWERB_ID;TEILNEHMER_ID;SCHUETZEN_ID;SCHUETZEN_NR;TURNIERKLASSEN_ID;VEREIN_ID;MANNSCHAFT_ID;"
                "SCHEIBE_VON;SCHEIBE_BIS;FINALE;FINAL_SCHEIBE_VON;FINAL_SCHEIBE_BIS;ZUSCHLAG;STANDARD_"
                "ERSATZ");
            QStringList cols;
            for (const QString& c : columns)
                cols << "x." + c;
            // Names, birth date and club travel with each participant, because the file's
            // SCHUETZEN_ID and VEREIN_ID mean nothing here. These are inner joins, so a
            // participant without a member or club row is not read.
            select =
                "SELECT " + cols.join(", ") +
                ", s.ZUNAME AS S_ZUNAME, s.VORNAME AS S_VORNAME, s.GEB_DATUM AS S_GEB, v.BEZEICHNUNG AS "
                "S_VEREIN "
                "FROM TEILNEHMER x JOIN SCHUETZEN s ON s.SCHUETZEN_ID = x.SCHUETZEN_ID JOIN VEREINE v ON "
                "v.VEREIN_ID = x.VEREIN_ID WHERE " +
                where + " ORDER BY s.ZUNAME, s.VORNAME, s.GEB_DATUM";
            // The 14 columns end at 13; behind them come surname at 14, first name at 15, birth
            // date at 16 and club at 17. From these the local ids for SCHUETZEN_ID and VEREIN_ID
            // are set.
            map = [this, name = columns.size(), schuetzenId = columns.indexOf("SCHUETZEN_ID"),
                   vereinIdAt = columns.indexOf("VEREIN_ID")](QVariantList& r) {
                r[schuetzenId] =
                    memberOf(r[name].toString(), r[name + 1].toString(), r[name + 2].toDateTime().date());
                r[vereinIdAt] = vereinId(r[name + 3].toString());
            };
            break;
        }
        case Special::Punkte:
            columns = list("BEWERB_ID;TYP;RANG;PUNKTE");
            break;
        default:
            columns = shared(table);
            break;
        }
        // Still empty for PUNKTE and for the tables copied by their shared columns: these need no
        // join, so a plain select in the order of the columns will do.
        if (select.isEmpty()) {
            QStringList cols;
            for (const QString& c : columns)
                cols << "x." + c;
            select = "SELECT " + cols.join(", ") + " FROM " + table + " x WHERE " + where;
        }
        RowWriter writer(main(), table, columns, QStringList{QStringLiteral("BEWERB_ID")} + keys, st.upsert);
        writer.setOwner(self->bewerb_bezeichnung);
        // Limited to localId, since that is the id under which the rows below are written. A
        // delete belonging to this step has already run by now.
        if (st.upsert) writer.known(QStringLiteral("BEWERB_ID = :B"), {{"B", localId}});
        const qsizetype bewerbAt = columns.indexOf(QStringLiteral("BEWERB_ID"));
        eachRow(countSql, select, params, [&](QVariantList& r) {
            map(r);
            // Replaces the file's id: if the competition is 12 in the file and 57 here, the row is
            // stored under 57. This has to happen before write(), because BEWERB_ID is the first
            // part of the key.
            if (bewerbAt >= 0) r[bewerbAt] = localId;
            writer.write(r);
        });
    }

    // Our class for the name of the file's one that joinedWithClass() reads after the columns.
    std::function<void(QVariantList&)> classMapped(const QStringList& columns) {
        // The name is expected directly behind the columns, at index columns.size(). The list
        // given here must therefore be the one that the select was built from.
        return [this, name = columns.size(), klassenId = columns.indexOf("KLASSEN_ID")](QVariantList& r) {
            r[klassenId] = klasseId(r[name].toString());
        };
    }

    // The file's rows with the name of their class (rows without one are left out).
    static QString joinedWithClass(const QStringList& columns, const QString& table, const QString& where) {
        QStringList cols;
        for (const QString& c : columns)
            cols << "x." + c;
        // KLASSE must stay the first value after the columns, because classMapped() reads it by
        // position.
        return "SELECT " + cols.join(", ") + ", k.BEZEICHNUNG AS KLASSE FROM " + table +
               " x JOIN KLASSEN k ON k.KLASSEN_ID = x.KLASSEN_ID WHERE " + where;
    }

    // Set by the constructor of TBewerbImport right after this object is made. The competition's
    // name and the OnName callback are reached through it.
    TBewerbImport* self = nullptr;
};

TBewerbImport::TBewerbImport(TDM1& dm, Status status, Chooser chooser, QProgressBar* progress)
    : d(new Impl(dm, std::move(status), std::move(chooser), progress)) {
    d->self = this;
}

TBewerbImport::~TBewerbImport() {
    // Closes the file when an exception has ended DoImport() before its own call. It has to come
    // before the delete, since the connection is a member of *d.
    CloseDBExport(d->file);
    delete d;
}

// Returns an empty string when the file can be imported, else the message for the user. It
// compares the file with our schema and needs both connections open.
QString TBewerbImport::CheckFile(data::Connection& file, data::Connection& main) {
    // Counts procedures, functions, packages and triggers that are not part of the system; a null
    // flag counts as 0, so as not part of it. A single one refuses the file, before the tables are
    // looked at.
    const QVariant objects = file.selectValue(
        "SELECT (SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) + "
        "(SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) + "
        "(SELECT COUNT(*) FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) + "
        "(SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) FROM RDB$DATABASE");
    if (objects.toLongLong() > 0)
        return QStringLiteral("Die Exportdatei enthält unzulässige Datenbankobjekte!");
    data::Schema& there = file.schema();
    for (const ReadTable& t : kRead) {
        const QString name = QString::fromLatin1(t.name);
        const data::TableInfo* info = there.findTable(name);
        if (!info || info->isView) {
            if (t.optional) continue;
            return kRefusal + name;
        }
        for (const QString& c : list(t.columns))
            if (!info->column(c)) return kRefusal + name + '.' + c;
        // Looks at all columns of the file's table, not just the required ones, since shared()
        // copies others by name too. A column that we do not have is passed over because it is not
        // copied.
        for (const data::ColumnInfo& c : info->columns) {
            const data::ColumnInfo* ours = main.schema().table(name).column(c.name);
            if (!ours) continue;
            if (category(ours->type) != category(c.type)) return kRefusal + name + '.' + c.name;
            // A text longer than ours refuses the file, whichever table it is
            // in: nothing is cut without a word, and what the success box
            // names is what was stored. A class's MIT_ZUSCHLAG is read as a
            // flag, whatever its length.
            const bool flagged = name == QLatin1String("TURNIERKLASSEN") && c.name == QLatin1String("MIT_ZUSCHLAG");
            if (category(ours->type) == 2 && ours->size > 0 && c.size > ours->size && !flagged) {
                // A wider column alone is no reason to refuse; the longest text in it decides.
                // With 60 characters there and 40 here, a longest text of 35 passes and one of 45
                // refuses the file. A column without any text gives null, read as 0, and passes.
                const int longest = file.selectValue("SELECT MAX(CHAR_LENGTH(" + data::sql::quoted(c.name) +
                                                     ")) FROM " + data::sql::quoted(info->name))
                                        .toInt();
                if (longest > ours->size)
                    return QStringLiteral("Die Exportdatei enthält einen zu langen Text: %1.%2 hat bis zu %3 "
                                          "Zeichen, erlaubt sind %4.")
                        .arg(name, c.name)
                        .arg(longest)
                        .arg(ours->size);
            }
        }
    }
    return {};
}

// Runs the whole import. Failures leave it as exceptions, and it ends no transaction itself, so
// commit or rollback is up to the caller. The numbered parts depend on their order: each uses ids,
// locks or rows from the ones before.
void TBewerbImport::DoImport(const QString& fileName) {
    // 1. The file, attached without its triggers and checked before any read.
    data::ConnectionParams p;
    p.file = fileName;
    p.user = QStringLiteral("sysdba");
    p.password = platform::installationValue(platform::installation::TransferPassword);
    p.mainDatabase = false;
    // Must be set before open(): CheckFile() can look for triggers only in a file that is already
    // attached, and a trigger on connecting would have run by then.
    p.databaseTriggers = false;
    d->file.close();
    d->file.setParams(p);
    try {
        d->file.open();
    } catch (const data::DbError& e) {
        // A file that cannot be opened is reported like any other refused file, with the
        // database's text behind the usual beginning.
        throw std::runtime_error((kRefusal + data::errorText(e)).toStdString());
    }
    // The import names no other table of the file: its schema is read for
    // these only.
    QStringList read;
    for (const ReadTable& t : kRead)
        read.append(QString::fromLatin1(t.name));
    // Has to come before CheckFile(), which is the first to read the file's schema.
    d->file.schema().restrictTo(read);
    const QString refusal = CheckFile(d->file, d->main());
    if (!refusal.isEmpty()) throw std::runtime_error(refusal.toStdString());

    // The competition row of the file.
    QStringList cols{QStringLiteral("BEWERB_ID"), QStringLiteral("BEWERB_ORIG")};
    cols << list(kBewerbFields);
    // One competition is imported for each file. If the file holds several, the one with the
    // lowest BEWERB_ID is taken.
    data::Query b(d->file, "SELECT FIRST 1 " + cols.join(", ") + " FROM BEWERB ORDER BY BEWERB_ID");
    b.exec();
    QVariantMap row;
    // Values are kept by upper-case column name, the spelling used in all later lookups. Without a
    // row the map stays empty and fileBewerbId becomes 0.
    const bool has = b.next();
    if (has)
        for (int i = 0; i < b.columnCount(); ++i)
            row.insert(b.columnName(i).toUpper(), b.value(i));
    b.close();
    d->fileBewerbId = row.value("BEWERB_ID").toInt();

    // Two stations importing the same file at once: the second waits for
    // the first to commit (imports of one kind are serialised on the kind's
    // row; the competition itself may not be here yet), then sees its
    // master data and its copy of the competition.
    if (has) {
        const QString bewerb = row.value("BEZEICHNUNG").toString();
        // Put together before the lock is requested, because LockRow() is given this text with the
        // request.
        d->importing = {
            QStringLiteral("importiert gerade den Bewerb „%1“").arg(bewerb),
            QStringLiteral("Der Bewerb „%1“ wurde nicht importiert; es wurde nichts geändert.").arg(bewerb)};
        LockRow(d->main(), QStringLiteral("BEW_ART"), QStringLiteral("BEW_ART_ID"), row.value("BEW_ART_ID"),
                d->importing);
    }

    // 2. A file without competition row imports nothing. Told before the
    // import holds any row or lock another station waits for.
    if (!has) {
        platform::showError(TranslateString("Die Exportdatei enthält keine Daten!"));
        // The user has already seen the message, so what is thrown carries no text.
        throw data::Abort();
    }

    // 3. Master data, looked up and added once another station's import
    // that adds them is done (after the kind's lock, as always). The lists
    // read before are read again.
    LockMemberRegister(d->main(), d->importing);
    // A closed list needs no refresh, as masterRows() opens it and so reads it now. TOrte is not
    // among them because orte() looks places up in the database.
    for (data::Dataset* ds :
         {&d->dm.TAnrede, &d->dm.TKlassen, &d->dm.TVereine, &d->dm.TMunition, &d->dm.TAbzeichen})
        if (ds->Active()) ds->Refresh();
    d->AbgleichStammdaten();

    // 4. The local copy by the identity, else a new competition. The
    // database decides: the competition list may not show a copy another
    // station made.
    data::Dataset& bewerb = d->dm.TBewerb;
    if (!bewerb.Active()) bewerb.Open();
    // IS NOT DISTINCT FROM treats two nulls as equal: a file without BEZIRK_ORIG finds a copy
    // without one, where "=" would find nothing. If several copies match, the lowest BEWERB_ID is
    // taken.
    const QVariant copy = d->main().selectValue(
        "SELECT MIN(BEWERB_ID) FROM BEWERB WHERE BEWERB_ORIG IS NOT DISTINCT FROM :O AND BEW_ART_ID IS NOT "
        "DISTINCT FROM :A AND LAND_ORIG IS NOT DISTINCT FROM :L AND BEZIRK_ORIG IS NOT DISTINCT FROM :Z",
        {{"O", row.value("BEWERB_ORIG")},
         {"A", row.value("BEW_ART_ID")},
         {"L", row.value("LAND_ORIG")},
         {"Z", row.value("BEZIRK_ORIG")}});
    // Locate() also makes the copy the current row, and Edit() and the field reads below work on
    // that row. The list is read again only if it does not show the copy yet.
    bool found = !copy.isNull() && bewerb.Locate("BEWERB_ID", copy);
    if (!copy.isNull() && !found) {
        bewerb.Refresh();
        found = bewerb.Locate("BEWERB_ID", copy);
    }
    if (found) {
        d->inserting = false;
        d->localId = bewerb.FieldByName("BEWERB_ID").AsInteger();
        d->art = bewerb.FieldByName("BEW_ART_ID").AsInteger();
        // The choice is offered for kinds 6 and 13 and needs a chooser. Otherwise, kind 7
        // included, -1 takes all UNTERBEWERB_IDs.
        d->chosen = (d->art == 6 || d->art == 13) && d->chooser ? d->chooser() : -1;
        bewerb.Edit();
        d->UpdateBewerbFields(row);
        bewerb.Post();
        bewerb_bezeichnung = bewerb.FieldByName("BEZEICHNUNG").AsString(); // as stored, for the box
        d->runSteps(kUpdate, std::size(kUpdate));
    } else {
        d->inserting = true;
        d->chosen = -1;
        bewerb.Append();
        d->UpdateBewerbFields(row);
        bewerb.Post();
        bewerb_bezeichnung = bewerb.FieldByName("BEZEICHNUNG").AsString();
        // Taken from the posted row, as the new competition has an id of its own here. The steps
        // need it for each row they write.
        d->localId = bewerb.FieldByName("BEWERB_ID").AsInteger();
        d->art = bewerb.FieldByName("BEW_ART_ID").AsInteger();
        // UpdateBewerbFields() has set this already, but the stored row is what counts: if it came
        // back from Post() with another value, the origin is written once more. If it is right,
        // the second post is saved.
        if (bewerb.FieldByName("BEWERB_ORIG").AsInteger() != d->fileBewerbId) {
            bewerb.Edit();
            bewerb.FieldByName("BEWERB_ORIG").SetAsInteger(d->fileBewerbId);
            bewerb.Post();
        }
        d->runSteps(kInsert, std::size(kInsert));
    }
    // Set after the steps have run through, so an import that broke off in them leaves the earlier
    // value.
    bewerbId = d->localId;

    // 5.
    d->status(TranslateString("Ereignisse generieren ..."));
    // Comes after the steps, when the competition's rows are in place under localId.
    d->dm.UpdateEreignisseBewerb(d->localId);

    // 6.
    CloseDBExport(d->file);
}
