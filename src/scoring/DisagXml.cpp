#include "scoring/DisagXml.h"

#include "core/datamodule/global_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>

#include <memory>
#include <stdexcept>
#include <vector>

namespace disagxml {

namespace {

// One element of the file: what the import looks at.
struct Element {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    std::vector<std::unique_ptr<Element>> children;

    QString attr(QLatin1StringView n) const { return attributes.value(n).toString(); }
    const Element* firstChild() const { return children.empty() ? nullptr : children.front().get(); }
};

std::unique_ptr<Element> parse(const QByteArray& xml, const QString& name) {
    QXmlStreamReader r(xml);
    std::unique_ptr<Element> root;
    std::vector<Element*> open;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto e = std::make_unique<Element>();
            e->name = r.name().toString();
            e->attributes = r.attributes();
            Element* raw = e.get();
            if (open.empty())
                root = std::move(e);
            else
                open.back()->children.push_back(std::move(e));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !r.isWhitespace()) open.back()->text += r.text();
            break;
        default:
            break;
        }
    }
    if (r.hasError() || !root)
        throw std::runtime_error(QStringLiteral("Die Datei %1 ist keine gültige XML-Datei (Zeile %2): %3")
                                     .arg(name)
                                     .arg(r.lineNumber())
                                     .arg(r.hasError() ? r.errorString() : QStringLiteral("kein Element"))
                                     .toStdString());
    return root;
}

Schuss schuss(const Element& e) {
    return {e.text.trimmed(),       e.attr(QLatin1StringView("full")), e.attr(QLatin1StringView("dec")),
            e.attr(QLatin1StringView("x")), e.attr(QLatin1StringView("y")), e.attr(QLatin1StringView("teiler"))};
}

Schuetze schuetze(const Element& e, Art art) {
    Schuetze s;
    s.firstname = e.attr(QLatin1StringView("firstname"));
    s.lastname = e.attr(QLatin1StringView("lastname"));
    const bool fest = art == Art::Festschiessen;
    s.nummer = e.attr(QLatin1StringView(fest ? "idShooters" : "identification"));
    if (!fest) s.birthyear = e.attr(QLatin1StringView("birthyear"));
    s.totalscore = e.attr(QLatin1StringView(fest ? "totalscore_d" : "totalscore"));
    s.hatKinder = !e.children.empty();
    if (const Element* serien = e.firstChild()) {
        for (const auto& serie : serien->children) {
            if (!fest && serie->attr(QLatin1StringView("id")).isEmpty()) continue; // not counted
            Serie out;
            for (const auto& shot : serie->children)
                out.schuesse.append(schuss(*shot));
            s.serien.append(out);
        }
    }
    return s;
}

} // namespace

int Schuetze::schuetzenNr() const {
    bool ok = false;
    const int n = nummer.toInt(&ok);
    return ok ? n : 0;
}

Dokument LesenText(const QByteArray& xml, Art art, const QString& name) {
    const std::unique_ptr<Element> root = parse(xml, name);
    Dokument d;
    d.datei = name;
    d.type = root->attr(QLatin1StringView("type"));
    if (art == Art::Festschiessen) {
        d.bewerb = root->attr(QLatin1StringView("name"));
        for (const auto& group : root->children)
            if (group->name == QLatin1String("shooters"))
                for (const auto& s : group->children)
                    d.schuetzen.append(schuetze(*s, art));
    } else {
        d.bewerb = root->attr(QLatin1StringView("competitionsname"));
        if (const Element* shooters = root->firstChild())
            for (const auto& s : shooters->children)
                d.schuetzen.append(schuetze(*s, art));
    }
    return d;
}

Dokument Lesen(const QString& path, Art art) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(path, f.errorString()).toStdString());
    return LesenText(f.readAll(), art, path);
}

double DisagZahl(const QString& text, bool replaceDot) {
    static const QLocale german = [] {
        QLocale l(QLocale::German, QLocale::Germany);
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    bool ok = false;
    const double v = german.toDouble(replaceDot ? ReplaceKomma(text) : text, &ok);
    return ok ? v : 0.0;
}

} // namespace disagxml
