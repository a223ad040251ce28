#include "scoring/DisagXml.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

namespace disagxml {

namespace {

// An attribute of the element the reader stands on ("" when it has none).
QString attr(const QXmlStreamAttributes& attributes, QLatin1StringView name) {
    return attributes.value(name).toString();
}

[[noreturn]] void refuse(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// Counts the attributes of each start tag before the XML reader sees them:
// its check for doubled attributes takes time by the square of their number.
// Counts as well what the reader spends its time on, every tag, attribute and
// reference, so that a file of more than a real one needs is refused before
// the reader starts.
// A document type may name the root and an outside definition (which is never
// read), but may not declare anything itself: attribute defaults and entities
// declared there reach the reader's attribute check unseen by this count (an
// entity can hold a start tag of any size, each default is added to every
// element), and a result file needs none of them. Comments, CDATA sections
// and processing instructions are stepped over as a whole; what is not
// well-formed is left to the reader.
// The scan reads the text the reader reads: the bytes of a UTF-8 file, the
// decoded characters of a file in any other encoding (its markup is ASCII,
// so the other bytes of a UTF-8 sequence never look like markup).
template <typename Char> void pruefeAttribute(const Char* p, const Char* const end, const QString& name) {
    int line = 1;
    qint64 marken = 0;
    auto zaehle = [&] {
        if (++marken > kMaxMarken)
            refuse(
                QStringLiteral("Die Datei %1 wird nicht importiert: sie enthält mehr als %2 Tags, Attribute "
                               "und Verweise (Zeile %3).")
                    .arg(name)
                    .arg(kMaxMarken)
                    .arg(line));
    };
    auto skipTo = [&](const Char* from, const char* marker) {
        const Char* hit = std::search(from, end, marker, marker + std::strlen(marker));
        line += int(std::count(from, hit, Char('\n')));
        return hit == end ? end : hit + std::strlen(marker);
    };
    auto startsWith = [&](const Char* at, const char* text) {
        const size_t n = std::strlen(text);
        return size_t(end - at) >= n && std::equal(text, text + n, at);
    };
    while (p < end) {
        if (*p != '<') {
            if (*p == '&') zaehle();
            if (*p++ == '\n') ++line;
            continue;
        }
        zaehle();
        if (startsWith(p, "<!--")) {
            p = skipTo(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipTo(p + 9, "]]>");
        } else if (startsWith(p, "<?")) {
            p = skipTo(p + 2, "?>");
        } else if (startsWith(p, "<!")) {
            // The document type: up to its ">", quoted names stepped over.
            Char quote = 0;
            for (++p; p < end; ++p) {
                if (*p == '\n') ++line;
                if (quote) {
                    if (*p == quote) quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '[') {
                    refuse(QStringLiteral("Die Datei %1 wird nicht importiert: ihre Dokumenttyp-Deklaration "
                                          "enthält eigene Deklarationen (Zeile %2).")
                               .arg(name)
                               .arg(line));
                } else if (*p == '>') {
                    ++p;
                    break;
                }
            }
        } else {
            Char quote = 0;
            int attributes = 0;
            for (++p; p < end; ++p) {
                if (*p == '\n') ++line;
                if (quote) {
                    if (*p == quote) quote = 0;
                    else if (*p == '&')
                        zaehle();
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '=') {
                    zaehle();
                    if (++attributes > kMaxAttribute)
                        refuse(
                            QStringLiteral("Die Datei %1 wird nicht importiert: ein Element hat mehr als %2 "
                                           "Attribute (Zeile %3).")
                                .arg(name)
                                .arg(kMaxAttribute)
                                .arg(line));
                } else if (*p == '>') {
                    ++p;
                    break;
                }
            }
        }
    }
}

[[noreturn]] void zuGross(const QString& name) {
    refuse(QStringLiteral("Die Datei %1 wird nicht importiert: sie ist größer als %2 MB.")
               .arg(name)
               .arg(kMaxDateiBytes / (1024 * 1024)));
}

// Fills the fields named from the element's attributes, in one pass over them
// (a shot is read for five names, and a file has hundreds of thousands).
struct Feld {
    QLatin1StringView name;
    QString* into;
};

void lies(const QXmlStreamAttributes& attributes, std::initializer_list<Feld> felder) {
    for (const QXmlStreamAttribute& a : attributes) {
        const QStringView name = a.qualifiedName();
        for (const Feld& f : felder)
            if (name == f.name) {
                *f.into = a.value().toString();
                break;
            }
    }
}

Schuss schuss(const QXmlStreamAttributes& a) {
    Schuss s;
    lies(a, {{QLatin1StringView("full"), &s.full},
             {QLatin1StringView("dec"), &s.dec},
             {QLatin1StringView("x"), &s.x},
             {QLatin1StringView("y"), &s.y},
             {QLatin1StringView("teiler"), &s.teiler}});
    return s;
}

Schuetze schuetze(const QXmlStreamAttributes& a, Art art) {
    Schuetze s;
    const bool fest = art == Art::Festschiessen;
    QString birthyear; // not read for a festival
    lies(a, {{QLatin1StringView("firstname"), &s.firstname},
             {QLatin1StringView("lastname"), &s.lastname},
             {QLatin1StringView(fest ? "idShooters" : "identification"), &s.nummer},
             {QLatin1StringView("birthyear"), fest ? &birthyear : &s.birthyear},
             {QLatin1StringView(fest ? "totalscore_d" : "totalscore"), &s.totalscore}});
    return s;
}

} // namespace

int Schuetze::schuetzenNr() const {
    bool ok = false;
    const int n = nummer.toInt(&ok);
    return ok ? n : 0;
}

namespace {

// Why the reader stopped, in German: its own texts are English (and name
// details a user cannot act on). begonnen: the document's start, with the
// XML declaration if there is one, was read; wurzel: an element began.
QString fehlerGrund(const QXmlStreamReader& r, bool begonnen, bool wurzel) {
    switch (r.error()) {
    case QXmlStreamReader::NoError:
        break;
    case QXmlStreamReader::NotWellFormedError:
        if (!begonnen)
            return QStringLiteral("ihre XML-Deklaration ist fehlerhaft oder nennt eine XML-Version oder "
                                  "Zeichenkodierung, die nicht unterstützt wird.");
        return QStringLiteral("sie ist nicht wohlgeformt: ein Tag, ein Attribut, ein Verweis oder ein "
                              "Zeichen verstößt gegen die Regeln von XML.");
    case QXmlStreamReader::PrematureEndOfDocumentError:
        if (wurzel) return QStringLiteral("sie endet, bevor alle Elemente geschlossen sind.");
        break;
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("sie enthält ein Element an einer Stelle, an der keines erwartet wird.");
    case QXmlStreamReader::CustomError:
        return QStringLiteral("sie kann nicht gelesen werden.");
    }
    return QStringLiteral("sie enthält kein Element.");
}

// One pass of the reader straight into the records: what an element is
// follows from its parent (see DisagXml.h), and the elements the import does
// not look at are only stepped over.
Dokument lesen(QXmlStreamReader& r, Art art, const QString& name) {
    const bool fest = art == Art::Festschiessen;
    enum class Rolle { Wurzel, Schuetzen, Schuetze, Serien, Serie, Schuss, Anderes };
    struct Offen {
        Rolle rolle;
        bool hatKind = false; // a child element has begun
    };
    std::vector<Offen> open;
    bool wurzel = false;
    Dokument d;
    d.datei = name;
    Schuetze schuetzeNeu;
    Serie serieNeu;
    Schuss schussNeu;
    bool begonnen = r.tokenType() == QXmlStreamReader::StartDocument; // the declaration was read
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            begonnen = true;
            break;
        case QXmlStreamReader::StartElement: {
            // The elements are read level by level: their depth must stay small.
            if (open.size() >= size_t(kMaxTiefe))
                refuse(QStringLiteral(
                           "Die Datei %1 wird nicht importiert: ihre Elemente sind tiefer als %2 Ebenen "
                           "verschachtelt (Zeile %3).")
                           .arg(name)
                           .arg(kMaxTiefe)
                           .arg(r.lineNumber()));
            Rolle rolle = Rolle::Anderes;
            if (open.empty()) {
                rolle = Rolle::Wurzel;
                wurzel = true;
                const QXmlStreamAttributes a = r.attributes();
                d.type = attr(a, QLatin1StringView("type"));
                d.bewerb = attr(a, QLatin1StringView(fest ? "name" : "competitionsname"));
            } else {
                Offen& parent = open.back();
                const bool erstes = !parent.hatKind;
                parent.hatKind = true;
                switch (parent.rolle) {
                case Rolle::Wurzel:
                    if (fest ? r.name() == QLatin1String("shooters") : erstes) rolle = Rolle::Schuetzen;
                    break;
                case Rolle::Schuetzen:
                    // Each shooter becomes a row of the dialog's grid.
                    if (d.schuetzen.size() >= kMaxSchuetzen)
                        refuse(QStringLiteral("Die Datei %1 wird nicht importiert: sie enthält mehr als %2 "
                                              "Schützen (Zeile %3).")
                                   .arg(name)
                                   .arg(kMaxSchuetzen)
                                   .arg(r.lineNumber()));
                    rolle = Rolle::Schuetze;
                    schuetzeNeu = schuetze(r.attributes(), art);
                    break;
                case Rolle::Schuetze:
                    if (erstes) rolle = Rolle::Serien;
                    break;
                case Rolle::Serien:
                    // A championship or league series without "id" is not counted.
                    if (fest || !r.attributes().value(QLatin1StringView("id")).isEmpty()) {
                        rolle = Rolle::Serie;
                        serieNeu = Serie();
                    }
                    break;
                case Rolle::Serie:
                    rolle = Rolle::Schuss;
                    schussNeu = schuss(r.attributes());
                    break;
                default:
                    break;
                }
            }
            open.push_back({rolle});
            break;
        }
        case QXmlStreamReader::EndElement: {
            const Offen o = open.back();
            open.pop_back();
            switch (o.rolle) {
            case Rolle::Schuss:
                schussNeu.text = schussNeu.text.trimmed();
                serieNeu.schuesse.append(std::move(schussNeu));
                break;
            case Rolle::Serie:
                schuetzeNeu.serien.append(std::move(serieNeu));
                break;
            case Rolle::Schuetze:
                schuetzeNeu.hatKinder = o.hatKind;
                d.schuetzen.append(std::move(schuetzeNeu));
                break;
            default:
                break;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // A shot's ring is the text right inside it.
            if (!open.empty() && open.back().rolle == Rolle::Schuss && !r.isWhitespace())
                schussNeu.text += r.text();
            break;
        default:
            break;
        }
    }
    if (r.hasError() || !wurzel)
        refuse(QStringLiteral("Die Datei %1 ist keine gültige XML-Datei (Zeile %2): %3")
                   .arg(name)
                   .arg(r.lineNumber())
                   .arg(fehlerGrund(r, begonnen, wurzel)));
    return d;
}

bool istUtf8(QStringView encoding) {
    return encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0 ||
           encoding.compare(u"UTF8", Qt::CaseInsensitive) == 0;
}

// A file in another encoding than UTF-8: decoded whole, scanned and read as
// the characters it holds (the reader then keeps to them, whatever the XML
// declaration names).
Dokument lesenDekodiert(const QByteArray& xml, QStringDecoder decoder, QStringView encoding, Art art,
                        const QString& name) {
    if (!decoder.isValid())
        refuse(QStringLiteral("Die Datei %1 wird nicht importiert: ihre Zeichenkodierung %2 wird nicht "
                              "unterstützt (Zeile 1).")
                   .arg(name, encoding));
    const QString text = decoder(xml);
    if (decoder.hasError()) {
        const qsizetype bad = text.indexOf(QChar::ReplacementCharacter);
        const int line = 1 + int(text.left(bad < 0 ? text.size() : bad).count(QLatin1Char('\n')));
        refuse(QStringLiteral("Die Datei %1 ist keine gültige XML-Datei (Zeile %2): sie enthält Zeichen, die "
                              "nicht in ihrer Zeichenkodierung %3 geschrieben sind.")
                   .arg(name)
                   .arg(line)
                   .arg(encoding));
    }
    pruefeAttribute(text.utf16(), text.utf16() + text.size(), name);
    QXmlStreamReader r(text);
    return lesen(r, art, name);
}

} // namespace

// The encoding is found as the reader finds it: a byte-order mark or the
// bytes of the first "<" (UTF-16, UTF-32), else the one the XML declaration
// names, else UTF-8. A UTF-8 file, the real one, is scanned and read as its
// bytes; the declaration is the reader's first token, read before the scan.
Dokument LesenText(const QByteArray& xml, Art art, const QString& name) {
    if (xml.size() > kMaxDateiBytes) zuGross(name);
    const std::optional<QStringConverter::Encoding> erkannt = QStringDecoder::encodingForData(xml, u'<');
    if (erkannt && *erkannt != QStringConverter::Utf8)
        return lesenDekodiert(xml, QStringDecoder(*erkannt),
                              QString::fromLatin1(QStringConverter::nameForEncoding(*erkannt)), art, name);
    QXmlStreamReader r(xml);
    r.readNext();
    const QString declared = r.documentEncoding().toString();
    if (!declared.isEmpty() && !istUtf8(declared))
        return lesenDekodiert(xml, QStringDecoder(declared.toLatin1().constData()), declared, art, name);
    pruefeAttribute(xml.constData(), xml.constData() + xml.size(), name);
    return lesen(r, art, name);
}

Dokument Lesen(const QString& path, Art art) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(path, f.errorString()));
    // A larger file is refused without being read; never more than the cap is read.
    if (f.size() > kMaxDateiBytes) zuGross(path);
    QByteArray bytes;
    while (bytes.size() <= kMaxDateiBytes) {
        const QByteArray chunk = f.read(1 << 20);
        if (chunk.isEmpty()) break;
        bytes += chunk;
    }
    if (f.error() != QFileDevice::NoError)
        refuse(QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(path, f.errorString()));
    return LesenText(bytes, art, path);
}

namespace {

// A plain decimal ("-12.34", "9", "0.5": an optional minus, digits without a
// leading zero, at most one dot with digits after it) read as a C number;
// false for any other text. The result is the correctly rounded double, as
// the locale's reading gives it: a file's 240,000 numbers must not each go
// through the locale's general parser.
bool plainDecimal(const QString& text, bool dotIsDecimal, double& out) {
    const qsizetype n = text.size();
    if (n == 0 || n > 24) return false;
    char buf[25];
    qsizetype i = 0;
    if (text.at(0) == QLatin1Char('-')) {
        buf[0] = '-';
        i = 1;
    }
    const qsizetype start = i;
    qsizetype dot = -1;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            buf[i] = char(c);
        } else if (c == u'.' && dotIsDecimal && dot < 0) {
            dot = i;
            buf[i] = '.';
        } else {
            return false;
        }
    }
    const qsizetype intEnd = dot < 0 ? n : dot;
    if (intEnd == start || (dot >= 0 && dot == n - 1)) return false; // no digit before or after the dot
    if (buf[start] == '0' && intEnd - start > 1) return false;       // a leading zero
    const auto [end, ec] = std::from_chars(buf, buf + n, out);
    return ec == std::errc() && end == buf + n;
}

} // namespace

double DisagZahl(const QString& text, bool replaceDot) {
    double plain = 0;
    if (plainDecimal(text, replaceDot, plain)) return plain;
    static const QLocale german = [] {
        QLocale l(QLocale::German, QLocale::Germany);
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    bool ok = false;
    const double v =
        german.toDouble(replaceDot ? QString(text).replace(QLatin1Char('.'), QLatin1Char(',')) : text, &ok);
    return ok ? v : 0.0;
}

} // namespace disagxml
