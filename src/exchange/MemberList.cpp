#include "exchange/MemberList.h"

#include "core/tools/CodePage.h"
#include "core/tools/ToolUnit.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringView>

namespace memberlist {

namespace {

bool isEmpty(const QVariant& v) {
    return v.isNull() || v.toString().isEmpty();
}

// The day the lists use for "no date".
const QDate kNoDate(1899, 12, 30);

} // namespace

QString DecodeText(const QByteArray& bytes) {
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
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList SplitLine(const QString& line) {
    // The same reading as the split below, only to see whether a quoted
    // field ends: an unterminated one would swallow the rest of the line.
    bool atStart = true, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != '"') continue;
            if (i + 1 < line.size() && line.at(i + 1) == '"')
                ++i;
            else
                quoted = false;
            continue;
        }
        if (c == ';') {
            atStart = true;
            continue;
        }
        quoted = atStart && c == '"';
        atStart = false;
    }
    if (quoted) throw ListError(QStringLiteral("Ein Anführungszeichen der Zeile wird nicht geschlossen!"));
    QStringList fields;
    SplitStringToStringlist(';', line, &fields);
    return fields;
}

namespace {

// 1 to max ASCII digits at pos, not followed by a further digit.
bool digits(QStringView t, qsizetype& pos, int max, int& value, int min = 1) {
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
        if (ok && pos < t.size()) ok = sep(u':') && digits(t, pos, 2, second, 2) && pos == t.size();
    }
    const QDate d = ok ? QDate(year, month, day) : QDate();
    const QTime time(hour, minute, second);
    if (!d.isValid() || !time.isValid())
        throw ListError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(t.toString()));
    if (d == kNoDate) return {};
    return QDateTime(d, time);
}

Header::Header(const QString& line) {
    QStringList fields;
    SplitStringToStringlist(';', line.toUpper().remove('"'), &fields);
    for (int i = 0; i < fields.size(); ++i)
        if (!positions_.contains(fields[i].toUtf8())) positions_.insert(fields[i].toUtf8(), i);
}

int Header::position(const char* name) const {
    if (const auto it = known_.constFind(name); it != known_.constEnd() && it->name == name)
        return it->position;
    const QByteArray bytes(name);
    const int p = positions_.value(bytes, -1);
    known_.insert(name, Known{bytes, p});
    return p;
}

bool Header::hasNameColumn() const {
    return has("ZUNAME") || has("VORNAME") || has("NAME");
}

bool Header::hasPlace() const {
    for (const char* c : {"NATION", "LAND", "LKZ", "STAAT", "PLZ", "POSTLEITZAHL", "ORT"})
        if (has(c)) return true;
    return false;
}

QString Line::value(const char* column) const {
    const int p = header_.position(column);
    if (p < 0) return {};
    if (p >= fields_.size()) throw ListError(QStringLiteral("Die Zeile hat zu wenige Felder!"));
    return fields_[p];
}

Entry ReadNames(const Line& line) {
    Entry e;
    e.zuname = line.value("ZUNAME");
    e.vorname = line.value("VORNAME");
    if (e.zuname.isEmpty() && e.vorname.isEmpty()) {
        // Surname and first name at the first blank; without one all is surname.
        const QString name = line.value("NAME");
        const qsizetype blank = name.indexOf(' ');
        e.zuname = blank < 0 ? name : name.left(blank);
        e.vorname = blank < 0 ? QString() : name.mid(blank + 1);
    }
    return e;
}

void ReadBirthDate(const Line& line, Entry& e) {
    for (const char* c : {"GEB_DAT", "GEBDAT", "GEB_DATUM", "GEBDATUM", "GEBURTSDATUM"}) {
        if (!e.gebDatum.isNull()) break;
        e.gebDatum = ParseDate(line.value(c));
    }
    if (e.gebDatum.isNull()) {
        const QString year = line.value("GEBURTSJAHR").trimmed();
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

QStringList StoredColumns() {
    return {"ANREDE_ID", "TEL_PRIVAT", "BLZ", "KTO_NR", "MOBIL", "ERF_DATUM", "AEN_DATUM"};
}

void ReadColumns(const Line& line, const QVariantMap& stored, bool isNew, const QDateTime& now, Entry& e) {
    QVariantMap& out = e.columns;
    auto current = [&](const QString& column) {
        const auto it = out.constFind(column);
        return it != out.constEnd() ? *it : stored.value(column);
    };
    // The first name that holds a value writes it; an alias only while the
    // member's column is still empty, so it never replaces a value he has.
    auto text = [&](const char* column, std::initializer_list<const char*> names) {
        bool first = true;
        for (const char* n : names) {
            const bool primary = first;
            first = false;
            if (!line.has(n)) continue;
            const QString v = line.value(n);
            if (v.isEmpty()) continue;
            const QString c = QLatin1String(column);
            if (primary || isEmpty(current(c))) out[c] = v;
        }
    };
    // The first of the names with a value.
    auto firstOf = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (const QString v = line.value(n); !v.isEmpty()) return v;
        return QString();
    };
    // A flag the file names: its value, "F" when empty; a new member gets "F" without one.
    auto flag = [&](const char* column) {
        if (line.has(column)) {
            const QString v = line.value(column);
            out[QLatin1String(column)] = v.isEmpty() ? QStringLiteral("F") : v;
        } else if (isNew) {
            out[QLatin1String(column)] = QStringLiteral("F");
        }
    };
    auto date = [&](const char* column) {
        const QString c = QLatin1String(column);
        const QDateTime d = ParseDate(line.value(column));
        if (!d.isNull()) out[c] = d;
        if (isEmpty(current(c))) out[c] = now;
    };

    if (const QString a = line.value("ANREDE"); !a.isEmpty()) e.anrede = a;
    if (!e.anrede && stored.value("ANREDE_ID").isNull())
        e.anrede = line.value("GESCHLECHT").compare(QLatin1String("M"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("Herr")
                       : QStringLiteral("Frau");
    text("TITEL", {"TITEL"});
    text("STRASSE", {"STRASSE"});
    // A matched member keeps his place unless the file has place columns.
    if (isNew || line.header().hasPlace())
        e.place = Place{firstOf({"NATION", "LAND", "LKZ", "STAAT"}), firstOf({"PLZ", "POSTLEITZAHL"}),
                        line.value("ORT")};
    flag("STATUS");
    text("TEL_PRIVAT", {"TELEFON", "TEL_PRIVAT"});
    text("TEL_FIRMA", {"TEL_FIRMA"});
    date("ERF_DATUM");
    date("AEN_DATUM");
    if (line.has("VEREIN") || isNew) e.verein = line.value("VEREIN");
    text("BANK", {"BANK"});
    text("BLZ", {"BLZ", "BKLZ"});
    text("KTO_NR", {"KTO_NR", "KTONR", "KONTO_NR", "KONTONR", "KONTO"});
    flag("ABBUCHER");
    text("MOBIL", {"MOBIL", "HANDY", "MOBILTELEFON"});
    text("EMAIL", {"EMAIL"});
    if (const QString n = line.value("SCHUETZEN_NUMMER").trimmed(); !n.isEmpty()) {
        bool ok = false;
        const int nummer = n.toInt(&ok);
        if (!ok) throw ListError(QStringLiteral("'%1' ist keine gültige Schützennummer.").arg(n));
        out["SCHUETZEN_NUMMER"] = nummer;
    }
    text("AUSWEISNUMMER", {"AUSWEISNUMMER"});
}

} // namespace memberlist
