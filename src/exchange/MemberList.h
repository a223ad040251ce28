#pragma once
// Member lists: text files with ";" between fields whose first line names
// the columns. Reading them needs no database: the encoding, the header, the
// fields of a line and what a line asks of its member by the column table
// (names, aliases, defaults). The master-data import resolves the rest
// (salutation, place and club by name) and writes the member.
#include "exchange/MemberValues.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <optional>
#include <stdexcept>

namespace memberlist {

// A faulty line (or header); the message is German.
class ListError : public std::runtime_error {
public:
    explicit ListError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The text of a file: by its byte-order mark UTF-8 or UTF-16 (either byte
// order), else Windows-1252.
QString DecodeText(const QByteArray& bytes);
// Lines at CR LF, LF or CR; the break after the last line starts none.
QStringList Lines(const QString& text);
// Fields at ";" ("" inside quotes is one quote); an unterminated quote is refused.
QStringList SplitLine(const QString& line);
// "d.m.yyyy", optionally with a time "hh:mm[:ss]"; empty and 30.12.1899 are
// no date (a null QDateTime); anything else is refused.
QDateTime ParseDate(const QString& text);

// The header names the column table reads.
#define ZELVO_MEMBERLIST_NAMES(X)                                                                            \
    X(ZUNAME) X(VORNAME) X(NAME) X(GEB_DAT) X(GEBDAT) X(GEB_DATUM) X(GEBDATUM) X(GEBURTSDATUM) X(GEBURTSJAHR)   \
    X(ANREDE) X(GESCHLECHT) X(TITEL) X(STRASSE) X(NATION) X(LAND) X(LKZ) X(STAAT) X(PLZ) X(POSTLEITZAHL)       \
    X(ORT) X(STATUS) X(TELEFON) X(TEL_PRIVAT) X(TEL_FIRMA) X(ERF_DATUM) X(AEN_DATUM) X(VEREIN) X(BANK) X(BLZ) \
    X(BKLZ) X(KTO_NR) X(KTONR) X(KONTO_NR) X(KONTONR) X(KONTO) X(ABBUCHER) X(MOBIL) X(HANDY) X(MOBILTELEFON)  \
    X(EMAIL) X(SCHUETZEN_NUMMER) X(AUSWEISNUMMER)

enum class Name {
#define ZELVO_MEMBERLIST_ENUM(n) n,
    ZELVO_MEMBERLIST_NAMES(ZELVO_MEMBERLIST_ENUM)
#undef ZELVO_MEMBERLIST_ENUM
        Count
};

class Header {
public:
    // Upper-cased, quotes removed; each field names the column of its position.
    explicit Header(const QString& line);
    bool has(Name name) const { return position(name) >= 0; }
    // Found once for the header: a line asks the same names some forty times.
    int position(Name name) const { return known_[size_t(name)]; }
    bool has(const char* name) const { return position(name) >= 0; }
    int position(const char* name) const;
    // "ZUNAME", "VORNAME" or "NAME".
    bool hasNameColumn() const;
    // Any of the place columns (nation, postcode, place).
    bool hasPlace() const;

private:
    QHash<QByteArray, int> positions_;
    std::array<int, size_t(Name::Count)> known_;
};

// A line read against its header.
class Line {
public:
    Line(const Header& header, QStringList fields) : header_(header), fields_(std::move(fields)) {}
    // The field of the column; empty when the header does not name it,
    // refused when the line is too short for it.
    QString value(Name column) const;
    QString value(const char* column) const;
    bool has(Name column) const { return header_.has(column); }
    bool has(const char* column) const { return header_.has(column); }
    const Header& header() const { return header_; }

private:
    const Header& header_;
    QStringList fields_;
};

struct Place {
    QString nation, plz, ort;
};

// What one line asks of its member.
struct Entry {
    QString zuname, vorname;
    QDateTime gebDatum; // null: none given
    // Member columns with the values to write.
    MemberValues columns;
    // Text for the salutation by name ("Herr", "Frau", ...), when one is written.
    std::optional<QString> anrede;
    std::optional<Place> place;
    // Club name ("" stands for "ohne Verein"), when one is written.
    std::optional<QString> verein;
};

// Names and birth date: the key a member is matched by.
Entry ReadKey(const Line& line);
// The names alone, which never fail, and then the birth date, which may:
// an import names the line before it reads what can be refused.
Entry ReadNames(const Line& line);
void ReadBirthDate(const Line& line, Entry& entry);
// The member columns the rules look at ("while empty").
inline constexpr MemberColumn kStoredColumns[] = {MemberColumn::ANREDE_ID, MemberColumn::TEL_PRIVAT,
                                                  MemberColumn::BLZ,       MemberColumn::KTO_NR,
                                                  MemberColumn::MOBIL,     MemberColumn::ERF_DATUM,
                                                  MemberColumn::AEN_DATUM};
// The other columns in the order of the table. stored: the matched member's
// values of kStoredColumns (none set for a new member), for the rules that
// look at the member's value; now fills the change dates left empty.
void ReadColumns(const Line& line, const MemberValues& stored, bool isNew, const QDateTime& now, Entry& entry);

} // namespace memberlist
