/*
 * Turns the bytes of a ";"-separated member list into one Entry per line, without touching a
 * database. The text is decoded and cut into lines, the first line becomes a Header, and each
 * further line is split and paired with it as a Line. The names and birth date are read first, so
 * that the caller can look the member up, and ReadColumns then needs that member's stored values
 * to decide what may be overwritten. A Line holds its Header by reference, so the header must
 * outlive it. Input that cannot be accepted ends in a ListError.
 */
#include "exchange/MemberList.h"

#include "core/tools/CodePage.h"
#include "core/tools/ToolUnit.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringView>

namespace memberlist {

namespace {

// NULL and an empty string count alike, so an alias or a default date may fill either.
bool isEmpty(const QVariant& v) {
    return v.isNull() || v.toString().isEmpty();
}

// The day the lists use for "no date".
const QDate kNoDate(1899, 12, 30);

} // namespace

QString DecodeText(const QByteArray& bytes) {
    // bom is the length of the mark in bytes; it is skipped so that only text reaches the decoder.
    auto decode = [&](QStringConverter::Encoding e, int bom) {
        QStringDecoder d(e, QStringConverter::Flag::Stateless);
        return QString(d(QByteArrayView(bytes).sliced(bom)));
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) return decode(QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE")) return decode(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF")) return decode(QStringConverter::Utf16BE, 2);
    return cp1252::decode(bytes);
}

QStringList Lines(const QString& text) {
    // CR LF has to stand first: tried after the single characters, it would count as two breaks
    // and put an empty line between every two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    // Only one empty line is dropped, so "a", break, break still gives "a" and "". An empty text
    // gives no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList SplitLine(const QString& line) {
    QStringList fields;
    bool unclosed = false;
    SplitStringToStringlist(';', line, &fields, &unclosed);
    // It would have swallowed the rest of the line.
    if (unclosed) throw ListError(QStringLiteral("Ein Anführungszeichen der Zeile wird nicht geschlossen!"));
    return fields;
}

namespace {

// 1 to max ASCII digits at pos, not followed by a further digit.
bool digits(QStringView t, qsizetype& pos, int max, int& value, int min = 1) {
    // pos moves past the digits read even on failure. With max 2, "123" reads 12 and is refused
    // because a 3 follows.
    const qsizetype start = pos;
    value = 0;
    while (pos < t.size() && pos - start < max && t[pos] >= u'0' && t[pos] <= u'9')
        value = value * 10 + (t[pos++].unicode() - '0');
    return pos - start >= min && (pos == t.size() || !(t[pos] >= u'0' && t[pos] <= u'9'));
}

} // namespace

QDateTime ParseDate(const QString& text) {
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty()) return {};
    qsizetype pos = 0;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    auto sep = [&](char16_t c) { return pos < t.size() && t[pos] == c ? (++pos, true) : false; };
    bool ok = digits(t, pos, 2, day) && sep(u'.') && digits(t, pos, 2, month) && sep(u'.') &&
              digits(t, pos, 4, year, 4);
    if (ok && pos < t.size()) {
        ok = sep(u' ') && digits(t, pos, 2, hour) && sep(u':') && digits(t, pos, 2, minute, 2);
        // After the minutes only ":ss" may follow, and the text must end there.
        if (ok && pos < t.size()) ok = sep(u':') && digits(t, pos, 2, second, 2) && pos == t.size();
    }
    // The digits may be well-formed and still name no day: 31.2.2024 passes the parsing and
    // becomes an invalid QDate, refused below.
    const QDate d = ok ? QDate(year, month, day) : QDate();
    const QTime time(hour, minute, second);
    if (!d.isValid() || !time.isValid())
        throw ListError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(t.toString()));
    // Only the day is compared, so 30.12.1899 with a time is no date either.
    if (d == kNoDate) return {};
    return QDateTime(d, time);
}

namespace {

// Built from the same list as the enum Name, so that a Name's number is also the index of its
// spelling.
const char* const kNames[] = {
#define ZELVO_MEMBERLIST_TEXT(n) #n,
    ZELVO_MEMBERLIST_NAMES(ZELVO_MEMBERLIST_TEXT)
#undef ZELVO_MEMBERLIST_TEXT
};
static_assert(std::size(kNames) == size_t(Name::Count));

} // namespace

Header::Header(const QString& line) {
    QStringList fields;
    SplitStringToStringlist(';', line.toUpper().remove('"'), &fields);
    // The first of two equal names wins: in "PLZ;ORT;PLZ" PLZ stays at 0.
    for (int i = 0; i < fields.size(); ++i)
        if (!positions_.contains(fields[i].toUtf8())) positions_.insert(fields[i].toUtf8(), i);
    // A name the header lacks gets -1, which has() and value() take for "not there".
    for (size_t n = 0; n < known_.size(); ++n)
        known_[n] = position(kNames[n]);
}

int Header::position(const char* name) const {
    return positions_.value(QByteArray(name), -1);
}

bool Header::hasNameColumn() const {
    return has(Name::ZUNAME) || has(Name::VORNAME) || has(Name::NAME);
}

bool Header::hasPlace() const {
    for (Name n : {Name::NATION, Name::LAND, Name::LKZ, Name::STAAT, Name::PLZ, Name::POSTLEITZAHL, Name::ORT})
        if (has(n)) return true;
    return false;
}

QString Line::value(Name column) const {
    const int p = header_.position(column);
    if (p < 0) return {};
    if (p >= fields_.size()) throw ListError(QStringLiteral("Die Zeile hat zu wenige Felder!"));
    return fields_[p];
}

QString Line::value(const char* column) const {
    const int p = header_.position(column);
    if (p < 0) return {};
    if (p >= fields_.size()) throw ListError(QStringLiteral("Die Zeile hat zu wenige Felder!"));
    return fields_[p];
}

Entry ReadNames(const Line& line) {
    Entry e;
    e.zuname = line.value(Name::ZUNAME);
    e.vorname = line.value(Name::VORNAME);
    // NAME counts only when both are empty; a line with just a first name keeps its empty surname.
    if (e.zuname.isEmpty() && e.vorname.isEmpty()) {
        // Surname and first name at the first blank; without one all is surname.
        const QString name = line.value(Name::NAME);
        // Later blanks stay in the first name: "Muster Max Peter" gives "Muster" and "Max Peter".
        const qsizetype blank = name.indexOf(' ');
        e.zuname = blank < 0 ? name : name.left(blank);
        e.vorname = blank < 0 ? QString() : name.mid(blank + 1);
    }
    return e;
}

void ReadBirthDate(const Line& line, Entry& e) {
    for (Name c : {Name::GEB_DAT, Name::GEBDAT, Name::GEB_DATUM, Name::GEBDATUM, Name::GEBURTSDATUM}) {
        // Once a date is found, later columns are not parsed, so a faulty value there does not
        // refuse the line. An empty field or 30.12.1899 passes on to the next column.
        if (!e.gebDatum.isNull()) break;
        e.gebDatum = ParseDate(line.value(c));
    }
    // With only a year the birth date is 1 January at midnight: "1958" becomes 01.01.1958.
    if (e.gebDatum.isNull()) {
        const QString year = line.value(Name::GEBURTSJAHR).trimmed();
        if (!year.isEmpty()) {
            bool ok = false;
            const int y = year.toInt(&ok);
            const QDate d(y, 1, 1);
            if (!ok || y < 1 || !d.isValid())
                throw ListError(QStringLiteral("'%1' ist kein gültiges Geburtsjahr.").arg(year));
            e.gebDatum = QDateTime(d, QTime(0, 0));
        }
    }
}

Entry ReadKey(const Line& line) {
    Entry e = ReadNames(line);
    ReadBirthDate(line, e);
    return e;
}

void ReadColumns(const Line& line, const MemberValues& stored, bool isNew, const QDateTime& now, Entry& e) {
    using C = MemberColumn;
    MemberValues& out = e.columns;
    // What this line has already set goes before the stored value. A column asked for here must be
    // in kStoredColumns, else a matched member's value looks empty and is overwritten.
    auto current = [&](C column) -> const QVariant& {
        return out.has(column) ? out.value(column) : stored.value(column);
    };
    // The first name that holds a value writes it; an alias only while the
    // member's column is still empty, so it never replaces a value he has.
    auto text = [&](C column, std::initializer_list<Name> names) {
        bool first = true;
        for (Name n : names) {
            // Primary goes by place in the list, not by who has a value. With 111 stored, TELEFON
            // empty and TEL_PRIVAT 222, the 111 stays; a new member gets 222.
            const bool primary = first;
            first = false;
            if (!line.has(n)) continue;
            QString v = line.value(n);
            // An empty field never clears a stored text.
            if (v.isEmpty()) continue;
            if (primary || isEmpty(current(column))) out.set(column, std::move(v));
        }
    };
    // The first of the names with a value.
    auto firstOf = [&](std::initializer_list<Name> names) {
        for (Name n : names)
            if (const QString v = line.value(n); !v.isEmpty()) return v;
        return QString();
    };
    static const QString f = QStringLiteral("F");
    // A flag the file names: its value, "F" when empty; a new member gets "F" without one.
    auto flag = [&](C column, Name name) {
        // Unlike a text, an empty field does overwrite here: a matched member's flag becomes "F".
        // Without the column his flag is left alone.
        if (line.has(name)) {
            const QString v = line.value(name);
            out.set(column, v.isEmpty() ? f : v);
        } else if (isNew) {
            out.set(column, f);
        }
    };
    // A date in the file replaces the stored one; now is set only when neither exists, so a
    // matched member keeps the date he has.
    auto date = [&](C column, Name name) {
        const QDateTime d = ParseDate(line.value(name));
        if (!d.isNull()) out.set(column, d);
        if (isEmpty(current(column))) out.set(column, now);
    };

    if (const QString a = line.value(Name::ANREDE); !a.isEmpty()) e.anrede = a;
    // Without a salutation text, a matched member keeps the one he has. Otherwise "M" or "m" gives
    // "Herr", and anything else, an empty or missing field included, "Frau".
    if (!e.anrede && stored.value(C::ANREDE_ID).isNull())
        e.anrede = line.value(Name::GESCHLECHT).compare(QLatin1String("M"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("Herr")
                       : QStringLiteral("Frau");
    text(C::TITEL, {Name::TITEL});
    text(C::STRASSE, {Name::STRASSE});
    // A matched member keeps his place unless the file has place columns.
    if (isNew || line.header().hasPlace())
        e.place = Place{firstOf({Name::NATION, Name::LAND, Name::LKZ, Name::STAAT}),
                        firstOf({Name::PLZ, Name::POSTLEITZAHL}), line.value(Name::ORT)};
    flag(C::STATUS, Name::STATUS);
    text(C::TEL_PRIVAT, {Name::TELEFON, Name::TEL_PRIVAT});
    text(C::TEL_FIRMA, {Name::TEL_FIRMA});
    date(C::ERF_DATUM, Name::ERF_DATUM);
    date(C::AEN_DATUM, Name::AEN_DATUM);
    // An empty field sets "", not nothing, and so does a new member without the column; a matched
    // member without it keeps his club.
    if (line.has(Name::VEREIN) || isNew) e.verein = line.value(Name::VEREIN);
    text(C::BANK, {Name::BANK});
    text(C::BLZ, {Name::BLZ, Name::BKLZ});
    text(C::KTO_NR, {Name::KTO_NR, Name::KTONR, Name::KONTO_NR, Name::KONTONR, Name::KONTO});
    flag(C::ABBUCHER, Name::ABBUCHER);
    text(C::MOBIL, {Name::MOBIL, Name::HANDY, Name::MOBILTELEFON});
    text(C::EMAIL, {Name::EMAIL});
    // Stored as a number, so "007" becomes 7; an empty field leaves the column unset.
    if (const QString n = line.value(Name::SCHUETZEN_NUMMER).trimmed(); !n.isEmpty()) {
        bool ok = false;
        const int nummer = n.toInt(&ok);
        if (!ok) throw ListError(QStringLiteral("'%1' ist keine gültige Schützennummer.").arg(n));
        out.set(C::SCHUETZEN_NUMMER, nummer);
    }
    text(C::AUSWEISNUMMER, {Name::AUSWEISNUMMER});
}

} // namespace memberlist
