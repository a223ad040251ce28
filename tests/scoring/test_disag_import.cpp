/*
 * Tests the import of XML result files on three levels: the parser on texts built in memory, the
 * importer writing parsed documents to a database, and the dialog working on a folder of files.
 * Small builders nest strings from shot to series to shooter to file, and a second group builds
 * files that go beyond one limit each. The parser reports a refusal as std::runtime_error; the
 * importer returns false and leaves a message and status lines. In the database tests the rows for
 * competitions and participants are inserted first, then open() refreshes the datasets, and only
 * then is a file imported.
 */
#include "CoreFixture.h"
#include "ExpectedRows.h"
#include "ReplayDisagXml.h"

#include "core/datamodule/config.h"
#include "data/Error.h"
#include "data/Query.h"
#include "platform/Messages.h"
#include "scoring/DisagImport.h"
#include "scoring/DisagImportDialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTableWidget>

#include <cstring>
#include <ctime>

namespace {

using disagxml::Art;
using platform::MessageKind;

// Pieces of result files.
struct Shot {
    // Only the ring has no default, so {ring} alone makes a complete shot; a test names the other
    // fields when it checks them.
    QString ring, x = "1.5", y = "-2.5", teiler = "55.5";
};
QString schussSc(const Shot& s) {
    // The four values go into one arg() call, which replaces all markers in a single pass, so a
    // value containing "%1" would not be filled in again.
    return QString("<shot x=\"%1\" y=\"%2\" teiler=\"%3\">%4</shot>").arg(s.x, s.y, s.teiler, s.ring);
}
QString schussPs(const QString& full, const QString& dec) {
    // A festival shot carries two rings, the whole one in full and the one with tenths in dec.
    // Which of them is stored depends on the sub-competition. The Teiler is fixed at 44.4, the
    // value the honour target test looks for.
    return QString("<shot full=\"%1\" dec=\"%2\" x=\"1.5\" y=\"-2.5\" teiler=\"44.4\"/>").arg(full, dec);
}
// count shots of the ring; championship series carry an id unless id is empty.
QString serieSc(int count, const QString& ring, const QString& id = "1") {
    // Null and empty differ here: QString() writes a serie element without the attribute, while ""
    // writes an id with an empty value. Both forms are needed to show that neither counts in a
    // championship.
    QString s = id.isNull() ? QString("<serie>") : QString("<serie id=\"%1\">").arg(id);
    for (int i = 0; i < count; ++i)
        s += schussSc({ring});
    return s + "</serie>";
}
QString schuetzeSc(int nr, const QString& series, const QString& last = "Maier", const QString& first = "Anna") {
    // Chained arg() calls scan the result again each time. The series text goes in last, so
    // nothing inside it is taken for a marker.
    return QString("<shooter firstname=\"%1\" lastname=\"%2\" identification=\"%3\" birthyear=\"1990\" "
                   "totalscore=\"500\"><series>%4</series></shooter>")
        .arg(first, last)
        .arg(nr)
        .arg(series);
}
QString dateiSc(const QString& type, const QString& name, const QString& shooters) {
    return QString("<?xml version=\"1.0\"?>\n<results type=\"%1\" competitionsname=\"%2\">\n<shooters>%3</shooters>"
                   "</results>\n")
        .arg(type, name, shooters);
}
QString schuetzePs(int nr, const QString& series, const QString& last = "Maier", const QString& first = "Anna") {
    // Festival files use other attributes for the same facts: idShooters for the number and
    // totalscore_d for the total.
    return QString("<shooter firstname=\"%1\" lastname=\"%2\" idShooters=\"%3\" totalscore_d=\"95.5\">"
                   "<series>%4</series></shooter>")
        .arg(first, last)
        .arg(nr)
        .arg(series);
}
QString dateiPs(const QString& name, const QString& shooters, const QString& type = "ps") {
    return QString("<?xml version=\"1.0\"?>\n<results type=\"%1\" name=\"%2\"><meta/><shooters>%3</shooters>"
                   "</results>\n")
        .arg(type, name, shooters);
}

// Thread CPU time of work, in seconds.
template <class Work> double cpuSeconds(Work&& work) {
    // CPU time of the calling thread, not wall time, so a busy test machine does not break the
    // limits. Work handed to another thread would not be counted.
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
}

// The two hostile files: nested 300,000 levels deep, and one element of
// 200,000 attributes.
QByteArray tiefeDatei() {
    return "<results type=\"sc\">" + QByteArray("<a>").repeated(300000) +
           QByteArray("</a>").repeated(300000) + "</results>";
}
QByteArray attributDatei() {
    // The names a0, a1 and so on are all different; a repeated name would be refused as not
    // well-formed before the attribute limit mattered.
    QByteArray x = "<results type=\"sc\"";
    for (int i = 0; i < 200000; ++i)
        x += " a" + QByteArray::number(i) + "=\"x\"";
    return x + "/>";
}
// The root and its type (two), then a line break and count times the piece, then the root's end.
QByteArray markenDatei(const QByteArray& piece, int count) {
    return "<results type=\"sc\">\n" + piece.repeated(count) + "</results>";
}
// count shooters without series, from line 2.
QByteArray schuetzenDatei(int count) {
    return "<results type=\"sc\"><shooters>\n" + QByteArray("<shooter/>").repeated(count) +
           "</shooters></results>";
}
// Two hostile document types: 200,000 attribute defaults for the root, and an
// entity whose text is a start tag of 200,000 attributes.
QByteArray vorgabenDatei() {
    QByteArray x = "<?xml version=\"1.0\"?>\n<!DOCTYPE results [\n<!ATTLIST results";
    for (int i = 0; i < 200000; ++i)
        x += " a" + QByteArray::number(i) + " CDATA \"x\"";
    return x + ">\n]>\n<results type=\"sc\"/>";
}
QByteArray entitaetDatei() {
    QByteArray x = "<!DOCTYPE results [<!ENTITY e \"<shooter";
    for (int i = 0; i < 200000; ++i)
        x += " a" + QByteArray::number(i) + "='x'";
    return x + "/>\">]><results type=\"sc\"><shooters>&e;</shooters></results>";
}
// The text of a UTF-8 file in another encoding, with its byte-order mark.
QByteArray kodiert(const QByteArray& utf8, QStringConverter::Encoding encoding) {
    // Converts the characters only. An encoding named in the XML declaration is not adapted, so
    // the input should name none and leave the byte-order mark to tell.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(QString::fromUtf8(utf8));
}
// Why a championship file named boese.xml is refused ("" when it is read),
// and the CPU seconds that took.
QString verweigert(const QByteArray& xml, double& seconds) {
    QString message;
    // The catch sits inside the measured work, so the time is set for refused files too. An
    // exception of another type is not caught here and fails the test.
    seconds = cpuSeconds([&] {
        try {
            disagxml::LesenText(xml, Art::Meisterschaft, "boese.xml");
        } catch (const std::runtime_error& e) {
            message = QString::fromStdString(e.what());
        }
    });
    return message;
}
// A real championship file: shooters 1..count of 60 shots in six series.
QString grosseDatei(int count) {
    // Each shooter gets 60 shots of 10.3, a total of 618, which the dialog test looks for in
    // summe60.
    QString shooters;
    for (int nr = 1; nr <= count; ++nr) {
        QString series;
        for (int s = 1; s <= 6; ++s)
            series += serieSc(10, "10.3", QString::number(s));
        shooters += schuetzeSc(nr, series);
    }
    return dateiSc("sc", "KM 2024", shooters);
}

// Fixture with a configuration on the test database and an empty results folder. The helpers
// insert rows by plain SQL, past the datasets, so open() has to follow them before an import.
class DisagDb : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        ZelvoConfig = new TZelvoConfig(conn());
        ordner = dir.filePath("ergebnisse");
        QDir().mkpath(ordner);
        ZelvoConfig->SetDisag_Ergebnisse(ordner);
    }
    void TearDown() override {
        // Deleted before the base class ends, since the configuration was built on the base's
        // connection.
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        OpenCoreDb::TearDown();
    }
    void bewerb(int id, int art, const QString& name) {
        // The tests pass art 1 for a championship, 6 for a league and 10 for a festival. The class
        // inserted below has id 1, the one teilnehmer() refers to, and 60 shots, the length at
        // which championship shots are cut.
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung) values (:ID, :N, :ART, 'F', 0, 'N', 'N')",
                       {{"ID", id}, {"N", name}, {"ART", art}});
        conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                       "disziplin, schuss_pro_scheibe, scheiben_type_id, zehntel) "
                       "values (:B, 1, 60, 'F', 1, 'LG', 1, 3, 'T')",
                       {{"B", id}});
    }
    void unterbewerb(int bewerbId, int id, const QString& name, const QString& zehntel = "J") {
        // Ten shots per series is the size at which the festival test expects a series to be cut.
        // zehntel "J" stores rings with tenths and "N" whole rings.
        conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, wertungs_art, "
                       "schuss_pro_serie, scheibentyp_id, zehntel) values (:B, :U, :N, '1', 10, 3, :Z)",
                       {{"B", bewerbId}, {"U", id}, {"N", name}, {"Z", zehntel}});
    }
    void ehrenbewerb(int bewerbId, int id, const QString& name) {
        conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                       "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                       "ehren_anzahl_gesamt, faktor_pistole) values (:B, :E, :N, 3, 1, 1, 1, '+', 1, 2, 2.9)",
                       {{"B", bewerbId}, {"E", id}, {"N", name}});
    }
    // Participant id = shooter number = nr.
    void teilnehmer(int bewerbId, int nr) {
        // Merged on schuetzen_id, so the same shooter can enter several competitions. The
        // participant row below is a plain insert and is meant to be made once for each
        // competition and number.
        conn().execute("update or insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, "
                       "status) values (:S, 'Maier', 'Anna', :G, 1, 'A') matching (schuetzen_id)",
                       {{"S", nr}, {"G", QDateTime(QDate(1990, 1, 1), QTime())}});
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id) values (:B, :T, :T, :T, 1, 1)",
                       {{"B", bewerbId}, {"T", nr}});
    }
    void open(int bewerbId) {
        // The list of competitions is refreshed first so that the new one can be found when it is
        // opened; the datasets that depend on it are refreshed after that.
        dm().TBewerb.Refresh();
        dm().OpenBewerb(bewerbId);
        for (data::Dataset* d : {&dm().TUnterbewerb, &dm().TTeilnehmer, &dm().TTurnierklassen})
            d->Refresh();
    }
    QString datei(const QString& name, const QString& text) {
        const QString path = QDir(ordner).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Written as UTF-8, which an XML reader assumes when there is neither a byte-order mark
        // nor a named encoding.
        f.write(text.toUtf8());
        return path;
    }
    // Imports the text as a file of that kind; the status lines in status.
    bool importiere(Art art, const QString& xml) {
        // Runs the steps in the order the import needs: open the targets, parse, check the type,
        // import. Status lines are appended and never cleared here, so a test that imports twice
        // clears them itself if it wants only the last run.
        TDisagImport imp(dm(), art, [this](const QString& l) { status.append(l); });
        imp.ZieleOeffnen();
        const disagxml::Dokument d = disagxml::LesenText(xml.toUtf8(), art, "test.xml");
        EXPECT_EQ(imp.TypFehler(d), QString());
        return imp.Importieren(d);
    }
    // A null column reads as 0 here, so a comparison with 0 does not tell null from a stored zero;
    // the tests ask with "is null" where that matters.
    double value(const QString& sql, const QVariantMap& p = {}) { return conn().selectValue(sql, p).toDouble(); }

    QString ordner;
    QStringList status;
};

} // namespace

// A comma is accepted as it stands, and a dot only when replaceDot is set: "9.7" gives 9.7 with it
// and 0 without. Text that is no number gives 0, for shooter numbers too, so "x7" is shooter 0 and
// not 7.
TEST(DisagXml, NumbersAndShooterNumbers) {
    const struct {
        QString text;
        bool replaceDot;
        double want;
    } numbers[] = {{"123.4", true, 123.4}, {"9,7", true, 9.7}, {"abc", true, 0}, {"", true, 0},
                   {"10", false, 10},      {"9.7", false, 0},  {"-2.5", true, -2.5}};
    for (const auto& n : numbers)
        EXPECT_DOUBLE_EQ(disagxml::DisagZahl(n.text, n.replaceDot), n.want) << n.text.toStdString();
    for (auto [text, nr] : {std::pair{"17", 17}, std::pair{"", 0}, std::pair{"x7", 0}}) {
        disagxml::Schuetze s;
        s.nummer = text;
        EXPECT_EQ(s.schuetzenNr(), nr) << text;
    }
}

// Plain decimals take a reading of their own: every text of a table and of
// random digits must give exactly the double the German locale reads
// (the dot turned into a comma), the sign of zero included.
TEST(DisagXml, NumbersReadAsTheGermanLocaleReadsThem) {
    QLocale german(QLocale::German, QLocale::Germany);
    // In German the dot separates groups of thousands. Rejecting it makes a text with a dot fail
    // in the reference when the dot was not replaced, instead of being read as a larger number.
    german.setNumberOptions(QLocale::RejectGroupSeparator);
    auto locale = [&](QString text, bool replaceDot) {
        bool ok = false;
        const double v = german.toDouble(replaceDot ? text.replace('.', ',') : text, &ok);
        return ok ? v : 0.0;
    };
    // Compares the bytes, since == takes 0.0 and -0.0 for equal and would miss a lost sign.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    QStringList texts = {"0",
                         "-0",
                         "-0.0",
                         "0.1",
                         "10.9",
                         "9.95",
                         "123456789.123456789",
                         "007",
                         "0.000",
                         "1.",
                         ".5",
                         "-",
                         "1.2.3",
                         "1e5",
                         "+3",
                         " 3",
                         "3 ",
                         "1,5",
                         "1.005",
                         "99999999999999999999.5",
                         "0.30000000000000004",
                         "-123.400"};
    // The fixed seed gives the same 20,000 texts on every run, so a failure can be repeated.
    QRandomGenerator rnd(11);
    for (int i = 0; i < 20000; ++i) {
        QString t = rnd.bounded(4) == 0 ? "-" : "";
        t += QString::number(rnd.bounded(100000));
        // Two texts in three get a fraction. It is padded with zeros to a random width of 1 to 6,
        // since the upper bound 7 is excluded: 42 at width 5 becomes "00042". Padding never
        // shortens, so longer digits stay whole.
        if (rnd.bounded(3))
            t += "." + QString::number(rnd.bounded(1000000)).rightJustified(rnd.bounded(1, 7), '0');
        texts << t;
    }
    for (const QString& t : texts)
        for (bool replaceDot : {true, false})
            EXPECT_TRUE(same(disagxml::DisagZahl(t, replaceDot), locale(t, replaceDot)))
                << t.toStdString() << " " << replaceDot << ": " << disagxml::DisagZahl(t, replaceDot)
                << " vs " << locale(t, replaceDot);
}

TEST(DisagXml, ReadsEachKindOfFile) {
    // The first shooter has three series, with id "1", without an id and with an empty one,
    // holding 2, 3 and 1 shots. Only the first series may remain. The second shooter has no child
    // elements at all.
    const QString sc = dateiSc("sc", "KM 2024",
                               schuetzeSc(7, serieSc(2, "9.5") + serieSc(3, "8", QString()) + serieSc(1, "10", "")) +
                                   "<shooter firstname=\"Leer\" lastname=\"Ohne\" identification=\"8\"/>");
    const disagxml::Dokument d = disagxml::LesenText(sc.toUtf8(), Art::Meisterschaft);
    EXPECT_EQ(d.type, "sc");
    EXPECT_EQ(d.bewerb, "KM 2024");
    ASSERT_EQ(d.schuetzen.size(), 2);
    EXPECT_EQ(d.schuetzen[0].schuetzenNr(), 7);
    EXPECT_EQ(d.schuetzen[0].birthyear, "1990");
    ASSERT_EQ(d.schuetzen[0].serien.size(), 1); // series without id (or an empty one) do not count
    EXPECT_EQ(d.schuetzen[0].serien[0].schuesse.size(), 2);
    EXPECT_EQ(d.schuetzen[0].serien[0].schuesse[0].text, "9.5");
    EXPECT_EQ(d.schuetzen[0].serien[0].schuesse[0].teiler, "55.5");
    // A shooter without children stays in the list and is only marked, so the importer can still
    // report on him.
    EXPECT_FALSE(d.schuetzen[1].hatKinder);

    // Festival: shooters of every "shooters" element; every series counts.
    const QString ps = "<results type=\"ps\" name=\"Fest\"><shooters>" +
                       schuetzePs(3, "<serie>" + schussPs("9", "9.7") + "</serie><serie/>") +
                       "</shooters><other><shooter idShooters=\"99\"/></other><shooters>" + schuetzePs(4, "") +
                       "</shooters></results>";
    // The shooter under "other" must not be found, so two remain, one from each "shooters"
    // element.
    const disagxml::Dokument f = disagxml::LesenText(ps.toUtf8(), Art::Festschiessen);
    EXPECT_EQ(f.bewerb, "Fest");
    ASSERT_EQ(f.schuetzen.size(), 2);
    EXPECT_EQ(f.schuetzen[0].totalscore, "95.5");
    // The empty serie element counts as a series here; leaving it out is the importer's task, with
    // a status line.
    ASSERT_EQ(f.schuetzen[0].serien.size(), 2);
    EXPECT_EQ(f.schuetzen[0].serien[0].schuesse[0].dec, "9.7");
    EXPECT_EQ(f.schuetzen[1].schuetzenNr(), 4);
}

// What is not well-formed is refused with the file, the line and a German reason.
TEST(DisagXml, AFileThatIsNotWellFormedIsRefusedWithAGermanReason) {
    // One sentence serves all faults of syntax, so only the line number tells a user where to
    // look.
    const QString nichtWohlgeformt = "sie ist nicht wohlgeformt: ein Tag, ein Attribut, ein Verweis oder ein "
                                     "Zeichen verstößt gegen die Regeln von XML.";
    const struct {
        QByteArray xml;
        int line;
        QString reason;
    } cases[] = {
        {"<results type=\"sc\">\n<shooters>\n<shooter", 3,
         "sie endet, bevor alle Elemente geschlossen sind."},
        {"<results type=\"sc\">\n<shooters></shooter>", 2, nichtWohlgeformt},
        {"<results type=\"sc\"/>\n<results/>", 2, nichtWohlgeformt},
        {"<results type=\"sc\">\n\n<a b=\"1\" b=\"2\"/></results>", 3, nichtWohlgeformt},
        {"<results type=\"sc\">&unbekannt;</results>", 1, nichtWohlgeformt},
        // The same in a file the reader decodes first.
        {QStringEncoder(QStringConverter::Utf16LE)(u"\uFEFF<results type=\"sc\">\n</shooters>"), 2,
         nichtWohlgeformt},
        {"<?xml version=\"1.0\" encoding=\"x-zelvo-unbekannt\"?>\n<results type=\"sc\"/>", 1,
         "ihre XML-Deklaration ist fehlerhaft oder nennt eine XML-Version oder Zeichenkodierung, die nicht "
         "unterstützt wird."},
        {"<?xml version=\"2.0\"?>\n<results type=\"sc\"/>", 1,
         "ihre XML-Deklaration ist fehlerhaft oder nennt eine XML-Version oder Zeichenkodierung, die nicht "
         "unterstützt wird."},
        {"", 1, "sie enthält kein Element."},
        {"<!-- nichts -->\n", 2, "sie enthält kein Element."},
    };
    for (const auto& c : cases) {
        try {
            disagxml::LesenText(c.xml, Art::Meisterschaft, "kaputt.xml");
            ADD_FAILURE() << "read: " << c.xml.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QString("Die Datei kaputt.xml ist keine gültige XML-Datei (Zeile %1): %2")
                          .arg(c.line)
                          .arg(c.reason))
                << c.xml.toStdString();
        }
    }
}

// Each file goes beyond one limit and must be refused within a second of CPU time. The tag case is
// off by one on purpose: kMaxMarken - 2 pieces plus the root, its type and its end make kMaxMarken
// + 1. The last case needs its references to be counted: tags and attributes alone are two thirds
// of the limit, while with three references a piece it is five thirds.
TEST(DisagXml, FilesBeyondTheReadersSizesAreRefusedAtOnce) {
    const struct {
        const char* what;
        QByteArray xml;
        QString message;
    } cases[] = {
        {"deep", tiefeDatei(), "ihre Elemente sind tiefer als 32 Ebenen verschachtelt"},
        {"attributes", attributDatei(), "ein Element hat mehr als 64 Attribute (Zeile 1)"},
        // Each of these the reader takes its time over: tags, attributes, references.
        {"tags", markenDatei("<a/>", disagxml::kMaxMarken - 2),
         "sie enthält mehr als 1000000 Tags, Attribute und Verweise (Zeile 2)"},
        {"references", markenDatei("&amp;", disagxml::kMaxMarken),
         "mehr als 1000000 Tags, Attribute und Verweise"},
        {"shooters", schuetzenDatei(disagxml::kMaxSchuetzen + 1),
         "sie enthält mehr als 20000 Schützen (Zeile 2)"},
        {"references in values", markenDatei("<a b='&#57;&#57;&#57;'/>", disagxml::kMaxMarken / 3),
         "mehr als 1000000 Tags, Attribute und Verweise (Zeile 2)"},
    };
    for (const auto& c : cases) {
        double seconds = 0;
        const QString message = verweigert(c.xml, seconds);
        EXPECT_TRUE(message.startsWith("Die Datei boese.xml wird nicht importiert: ")) << c.what;
        // Only a part is compared, because some cases leave out the line number.
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        EXPECT_LT(seconds, 1.0) << c.what;
    }
    // At the caps themselves a file is read.
    const QByteArray tief = "<results type=\"sc\">" + QByteArray("<a>").repeated(disagxml::kMaxTiefe - 1) +
                            QByteArray("</a>").repeated(disagxml::kMaxTiefe - 1) + "</results>";
    // The root is a level itself, so kMaxTiefe - 1 nested elements reach exactly the permitted
    // depth.
    EXPECT_NO_THROW(disagxml::LesenText(tief, Art::Meisterschaft));
    QByteArray viele = "<results type=\"sc\"";
    // Starts at 1 because the type is already the first attribute. The ">" inside each quoted
    // value must not be taken for the end of the tag, or the attributes behind it would go
    // uncounted or be misread.
    for (int i = 1; i < disagxml::kMaxAttribute; ++i)
        viele += " a" + QByteArray::number(i) + "='x>'";
    EXPECT_NO_THROW(disagxml::LesenText(viele + "/>", Art::Meisterschaft));
    // kMaxMarken - 3 pieces plus three for the root, its type and its end give exactly the limit,
    // one less than the refused file above.
    EXPECT_NO_THROW(disagxml::LesenText(markenDatei("<a/>", disagxml::kMaxMarken - 3), Art::Meisterschaft));
    EXPECT_EQ(
        disagxml::LesenText(schuetzenDatei(disagxml::kMaxSchuetzen), Art::Meisterschaft).schuetzen.size(),
        disagxml::kMaxSchuetzen);
    // "=" in comments, text and CDATA is no attribute.
    const QByteArray text = "<results type=\"sc\"><!-- " + QByteArray("a=").repeated(1000) + " -->" +
                            QByteArray("=").repeated(1000) + "<![CDATA[" +
                            QByteArray("<b c=").repeated(1000) + "]]></results>";
    EXPECT_NO_THROW(disagxml::LesenText(text, Art::Meisterschaft));
}

// An internal subset is refused even when it is empty: the brackets alone are enough, whatever
// stands in them. A document type without brackets changes nothing in what is read.
TEST(DisagXml, ADocumentTypeMayNameItsRootAndDefinitionButDeclareNothing) {
    const struct {
        const char* what;
        QByteArray xml;
        int line;
    } refused[] = {
        {"attribute defaults", vorgabenDatei(), 2},
        {"an entity", entitaetDatei(), 1},
        {"an empty internal subset", "<!DOCTYPE results SYSTEM \"a.dtd\" []><results type=\"sc\"/>", 1},
    };
    for (const auto& c : refused) {
        try {
            disagxml::LesenText(c.xml, Art::Meisterschaft, "boese.xml");
            ADD_FAILURE() << "read: " << c.what;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QString("Die Datei boese.xml wird nicht importiert: ihre Dokumenttyp-Deklaration enthält "
                              "eigene Deklarationen (Zeile %1).")
                          .arg(c.line))
                << c.what;
        }
    }
    // The root's name and an outside definition (never read), a "[" only in its quoted name.
    for (const QByteArray& doctype : {QByteArray("<!DOCTYPE results>"),
                                     QByteArray("<!DOCTYPE results SYSTEM \"ergebnis[1].dtd\">"),
                                     QByteArray("<!DOCTYPE results PUBLIC '-//x//y' 'b.dtd'>")}) {
        QByteArray xml = dateiSc("sc", "KK", schuetzeSc(7, serieSc(2, "9"))).toUtf8();
        // It has to go behind the declaration, because XML allows nothing before that; the first
        // line break of the built file marks the place.
        xml.insert(xml.indexOf('\n') + 1, doctype + "\n"); // after the XML declaration
        const disagxml::Dokument d = disagxml::LesenText(xml, Art::Meisterschaft);
        ASSERT_EQ(d.schuetzen.size(), 1) << doctype.constData();
        EXPECT_EQ(d.schuetzen[0].serien[0].schuesse.size(), 2);
    }
}

// The reader decodes a byte-order mark: the checks must see the characters,
// not the bytes ("<\0!\0" is no "<!"), or a hostile document type runs for
// minutes and an entity's shooter gets in.
TEST(DisagXml, TheChecksHoldInEveryEncodingTheReaderReads) {
    // Small enough to pass every limit on size and count, so only the check of the document type
    // can refuse it. If that check missed it, the entity would bring in shooter 5.
    const QByteArray kleineEntitaet = "<!DOCTYPE results [<!ENTITY e \"<shooter identification='5'/>\">]>"
                                      "<results type=\"sc\"><shooters>&e;</shooters></results>";
    // Every row repeats a refusal from the tests above in another encoding, and the line numbers
    // must come out the same. mid(2) cuts off the two bytes of the UTF-16 mark, which leaves the
    // encoding to be found from the text itself.
    const struct {
        const char* what;
        QByteArray xml;
        QString message;
    } cases[] = {
        {"attribute defaults, UTF-16", kodiert(vorgabenDatei(), QStringConverter::Utf16LE),
         "ihre Dokumenttyp-Deklaration enthält eigene Deklarationen (Zeile 2)"},
        {"an entity, UTF-16", kodiert(entitaetDatei(), QStringConverter::Utf16BE),
         "ihre Dokumenttyp-Deklaration enthält eigene Deklarationen (Zeile 1)"},
        {"a small entity, UTF-16", kodiert(kleineEntitaet, QStringConverter::Utf16LE),
         "ihre Dokumenttyp-Deklaration enthält eigene Deklarationen (Zeile 1)"},
        {"a small entity, UTF-16 without a byte-order mark",
         kodiert(kleineEntitaet, QStringConverter::Utf16LE).mid(2),
         "ihre Dokumenttyp-Deklaration enthält eigene Deklarationen (Zeile 1)"},
        {"a small entity, UTF-32", kodiert(kleineEntitaet, QStringConverter::Utf32BE),
         "ihre Dokumenttyp-Deklaration enthält eigene Deklarationen (Zeile 1)"},
        {"attributes, UTF-16", kodiert(attributDatei(), QStringConverter::Utf16LE),
         "ein Element hat mehr als 64 Attribute (Zeile 1)"},
        {"tags, UTF-16", kodiert(markenDatei("<a/>", disagxml::kMaxMarken - 2), QStringConverter::Utf16LE),
         "sie enthält mehr als 1000000 Tags, Attribute und Verweise (Zeile 2)"},
        {"a small entity, UTF-7 as the declaration names it (\"+ADw-\" is \"<\")",
         "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + QByteArray(kleineEntitaet).replace("<", "+ADw-"),
         "ihre Dokumenttyp-Deklaration enthält eigene Deklarationen (Zeile 1)"},
    };
    for (const auto& c : cases) {
        double seconds = 0;
        const QString message = verweigert(c.xml, seconds);
        // Compared in full: a file that failed for another reason, say as not well-formed, would
        // not pass for the refusal wanted here.
        EXPECT_EQ(message, "Die Datei boese.xml wird nicht importiert: " + c.message + ".") << c.what;
        EXPECT_LT(seconds, 2.0) << c.what;
    }
    // An encoding the reader does not know.
    double seconds = 0;
    // The unknown name is reported as an invalid XML file, not as a limit exceeded, so the message
    // starts differently from those above.
    const QString unbekannt = verweigert(
        "<?xml version=\"1.0\" encoding=\"x-zelvo-unbekannt\"?>\n<results type=\"sc\"/>", seconds);
    EXPECT_TRUE(unbekannt.startsWith("Die Datei boese.xml ist keine gültige XML-Datei (Zeile 1)"))
        << unbekannt.toStdString();
    // Characters the named encoding cannot hold.
    try {
        disagxml::LesenText("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<r>\xfc</r>", Art::Meisterschaft,
                            "kaputt.xml");
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(
            QString::fromStdString(e.what()),
            "Die Datei kaputt.xml ist keine gültige XML-Datei (Zeile 2): sie enthält Zeichen, die nicht in "
            "ihrer Zeichenkodierung US-ASCII geschrieben sind.");
    }
}

TEST(DisagXml, AFileOverTheSizeCapIsRefusedUnread) {
    // One byte over the cap is enough. The check belongs to Lesen, which takes a path; LesenText
    // gets bytes that are already in memory. The message therefore shows the full path and not a
    // name the caller chose.
    QTemporaryDir dir;
    const QString path = dir.filePath("riesig.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(disagxml::kMaxDateiBytes + 1)); // sparse: nothing written
    f.close();
    try {
        disagxml::Lesen(path, Art::Meisterschaft);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  "Die Datei " + path + " wird nicht importiert: sie ist größer als 16 MB.");
    }
}

// The fuzzer's saved inputs: files that once crashed or hung the reader, and
// the seeds it starts from.
TEST(DisagXml, SavedFuzzerInputsAreReadOrRefusedWithinASecond) {
    const QFileInfoList files = QDir(ZELVO_DISAG_CORPUS).entryInfoList(QDir::Files, QDir::Name);
    // An empty or wrong folder must fail here, or the loop below would pass without testing a
    // file.
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        fuzzing::DisagOutcome outcome{};
        const double seconds = cpuSeconds([&] {
            outcome = fuzzing::replayDisagXml(reinterpret_cast<const uint8_t*>(input.constData()),
                                              size_t(input.size()));
        });
        EXPECT_LT(seconds, 1.0) << info.fileName().toStdString();
        // Files named "seed-" must be read successfully. For the others either outcome will do, as
        // long as the time limit holds.
        if (info.fileName().startsWith("seed-")) {
            EXPECT_EQ(outcome, fuzzing::DisagOutcome::Read) << info.fileName().toStdString();
        }
    }
}

TEST_F(DisagDb, ChampionshipShotsFillTheRowAndReplaceTheOldOne) {
    platform::ScriptedMessages msgs;
    bewerb(1, 1, "KM 2024");
    teilnehmer(1, 7);
    teilnehmer(1, 8);
    // An old result with a 60th shot of 5. The import must replace the row as a whole, so neither
    // this value nor a second row may be left.
    conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, r1, r60, summe60) values (1, 8, 5, 5, 10)");
    open(1);
    QString shooter7;
    for (int s = 1; s <= 6; ++s)
        shooter7 += serieSc(10, "10.1", QString::number(s));
    // Six series of ten shots at 10.1 make 606. These four shots without a series id would change
    // the sum if they were counted.
    shooter7 += serieSc(4, "3", QString()); // not counted
    // Shooter 8: Teiler with a point, x not a number, and a 61st shot.
    QString shooter8 = "<serie id=\"1\">" + schussSc({"9.5", "abc", "2.25", "123.4"}) + "</serie>";
    // One shot in series 1 and ten in each of series 2 to 7 make 61, one more than the 60 of the
    // class.
    for (int s = 2; s <= 7; ++s)
        shooter8 += serieSc(10, "9", QString::number(s));
    // Number 17 is not a participant. It must lead to a status line and must not stop the import
    // of the other two.
    const QString xml = dateiSc("sc", "KM 2024",
                                schuetzeSc(7, shooter7) + schuetzeSc(8, shooter8) + schuetzeSc(17, serieSc(1, "9")));
    ASSERT_TRUE(importiere(Art::Meisterschaft, xml));

    data::Query q(conn(), "select * from durchgang where bewerb_id = 1 and teilnehmer_id = 7");
    q.exec();
    ASSERT_TRUE(q.next());
    for (int n = 1; n <= 60; ++n)
        EXPECT_DOUBLE_EQ(q.value(QString("R%1").arg(n)).toDouble(), 10.1) << n;
    EXPECT_DOUBLE_EQ(q.value("SUMME60").toDouble(), 606);
    q.close();
    // One row shows that the old result was replaced and not joined by another.
    EXPECT_EQ(count("select count(*) from durchgang where teilnehmer_id = 8"), 1);
    EXPECT_DOUBLE_EQ(value("select r1 from durchgang where teilnehmer_id = 8"), 9.5);
    EXPECT_DOUBLE_EQ(value("select t1 from durchgang where teilnehmer_id = 8"), 123.4);
    // "abc" is stored as 0, while the other values of the same shot are kept.
    EXPECT_DOUBLE_EQ(value("select x1 from durchgang where teilnehmer_id = 8"), 0);
    EXPECT_DOUBLE_EQ(value("select y1 from durchgang where teilnehmer_id = 8"), 2.25);
    EXPECT_DOUBLE_EQ(value("select r60 from durchgang where teilnehmer_id = 8"), 9); // the old 5 is gone
    // Reported once, for the 61st shot alone.
    EXPECT_EQ(status.count("Fehler zu viele Schuss pro Serie!"), 1);
    EXPECT_TRUE(status.contains("Schütze Nicht gefunden: Maier Anna 17"));
    EXPECT_TRUE(status.contains("Importiere Maier Anna 7"));
    EXPECT_EQ(status.first(), "Importiere Bewerb KM 2024:");
    EXPECT_EQ(status.last(), "Die Daten wurden eingelesen!");
    EXPECT_TRUE(msgs.contains(MessageKind::Information, "Die Daten wurden eingelesen!"));
    // The importer has to end its own transaction; one left open would keep the stored rows
    // uncommitted.
    EXPECT_FALSE(conn().inTransaction());
}

// Everything a championship import stores, twice over the same rows (the
// second replaces them), equals what the import stored before its row path
// was made faster.
TEST_F(DisagDb, AChampionshipImportStoresTheExpectedRows) {
    platform::ScriptedMessages msgs;
    bewerb(1, 1, "KM 2025");
    for (int nr = 1; nr <= 12; ++nr)
        teilnehmer(1, nr);
    // Participant 4 is not in the file built below, while 9 is: the expected rows therefore cover
    // an old result that stays and one that is replaced.
    conn().execute(
        "insert into durchgang (bewerb_id, teilnehmer_id, r1, r60, summe60) values (1, 4, 5, 5, 10)");
    conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, summe1, summe60) values (1, 9, 95, 95)");
    open(1);
    auto datei = [](int pass) {
        QString shooters;
        // After each multiple of 3 one number is skipped, which gives 1, 2, 3, 5, 6, 8, 9, 11 and
        // 12. Participants 4, 7 and 10 are left out.
        for (int nr = 1; nr <= 12; nr += nr % 3 == 0 ? 2 : 1) {
            QString series;
            for (int s = 1; s <= 6; ++s) {
                series += QString("<serie id=\"%1\">").arg(s);
                for (int k = 1; k <= 10; ++k) {
                    // The running number of the shot, 1 to 60: series 2, shot 3 is 13.
                    const int n = 10 * (s - 1) + k;
                    // The values depend on shooter, shot and pass, so a column mixed up shows in
                    // the dump. Shooter 1, shot 1 gets ring 8.2 in pass 0 and 9.2 in pass 1, with
                    // x and y 0 and Teiler 4.7.
                    series += schussSc(
                        {QString::number(7 + (nr * n + pass) % 4) + "." + QString::number((n + nr) % 10),
                         QString::number(n - nr), QString::number(nr - n), QString::number(n * 3.7 + nr)});
                }
                series += "</serie>";
            }
            shooters += schuetzeSc(nr, series);
        }
        shooters += schuetzeSc(40, serieSc(1, "9")); // not a participant
        return dateiSc("sc", "KM 2025", shooters);
    };
    // The second pass brings other rings for the same shooters, so rows left over from the first
    // would show. The status is not cleared between them and holds the lines of both.
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_TRUE(importiere(Art::Meisterschaft, datei(pass))) << pass;
    // The comparison covers the result rows with all columns, the number of rows in handeingabe
    // and the status lines. A wanted change in any of them needs a new expected file.
    testsupport::expectFileText(
        "disag-championship.txt",
        testsupport::dumpRows(conn(), "select * from durchgang where bewerb_id = 1 order by teilnehmer_id") +
            testsupport::dumpRows(conn(), "select count(*) as handeingaben from handeingabe") +
            status.join('\n') + '\n');
}

TEST_F(DisagDb, LeagueFilesMatchCompetitionAndRound) {
    platform::ScriptedMessages msgs;
    bewerb(1, 6, "RWK Kreis");
    unterbewerb(1, 1, "Runde 1");
    unterbewerb(1, 2, "Runde 2");
    teilnehmer(1, 7);
    open(1);
    const QString shooter = schuetzeSc(7, serieSc(10, "9"));
    // Neither the round nor the competition alone is enough; both names give the same refusal, one
    // message each, and nothing is stored.
    for (const QString& name : {QString("Runde 2"), QString("RWK Kreis")}) {
        status.clear();
        EXPECT_FALSE(importiere(Art::Rundenwettkampf, dateiSc("lc", name, shooter)));
        EXPECT_EQ(status, QStringList({"", "Lese Bewerb: " + name, "",
                                       "Achtung - Der Bewerb ist in Zelvo nicht vorhanden!", ""}));
    }
    EXPECT_EQ(msgs.shown().size(), 2);
    EXPECT_TRUE(msgs.contains(MessageKind::Error, "Achtung - Der Bewerb ist in Zelvo nicht vorhanden!"));
    EXPECT_EQ(count("select count(*) from durchgang2"), 0);

    // Competition and round joined by " - " are found. The type is "sc" here, which a league
    // import accepts as well as "lc". Ten shots of 9 give 90, stored under sub-competition 2.
    ASSERT_TRUE(importiere(Art::Rundenwettkampf, dateiSc("sc", "RWK Kreis - Runde 2", shooter)));
    EXPECT_EQ(count("select count(*) from durchgang2 where bewerb_id = 1 and unterbewerb_id = 2 "
                    "and teilnehmer_id = 7 and summe1 = 90"),
              1);
    EXPECT_EQ(count("select count(*) from durchgang2"), 1);
}

TEST_F(DisagDb, FestivalSeriesAreReplacedAndCutToTheSeriesSize) {
    platform::ScriptedMessages msgs;
    bewerb(1, 10, "Schützenfest");
    unterbewerb(1, 1, "Meisterscheibe");
    unterbewerb(1, 2, "Glück", "N");
    teilnehmer(1, 7);
    teilnehmer(1, 8);
    open(1);
    // Ten shots of 9.7 followed by two of 10.9. Cut to the series size of ten, the sum is 97; if
    // one of the last two got in, it would be higher.
    QString zwoelf = "<serie>";
    for (int k = 1; k <= 12; ++k)
        zwoelf += schussPs("9", k <= 10 ? "9.7" : "10.9");
    zwoelf += "</serie>";
    const QString xml = dateiPs("Meisterscheibe", schuetzePs(7, zwoelf + "<serie/>") +
                                                      schuetzePs(8, "<serie>" + schussPs("10", "10.4") + "</serie>"));
    // A series of another source stays.
    conn().execute("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, summe, key_extern) "
                   "values (1, 1, 7, 1, 50, 'MEYTON')");
    // The second import must remove the rows of the first: there are still two with the key DISAG
    // afterwards, one for each shooter.
    for (int pass = 1; pass <= 2; ++pass) {
        status.clear();
        ASSERT_TRUE(importiere(Art::Festschiessen, xml)) << pass;
        // Shots 11 and 12 are each reported, and the empty series is skipped with a line of its
        // own.
        EXPECT_EQ(status.count("Fehler zu viele Schuss pro Serie!"), 2);
        EXPECT_EQ(status.count("Serie ohne Schüsse übersprungen!"), 1);
    }
    EXPECT_EQ(count("select count(*) from festserien where key_extern = 'DISAG'"), 2);
    EXPECT_EQ(count("select count(*) from festserien where key_extern = 'MEYTON'"), 1);
    EXPECT_DOUBLE_EQ(value("select summe from festserien where key_extern = 'DISAG' and teilnehmer_id = 7"), 97);
    EXPECT_DOUBLE_EQ(value("select r10 from festserien where key_extern = 'DISAG' and teilnehmer_id = 7"), 9.7);
    EXPECT_EQ(count("select count(*) from festserien where key_extern = 'DISAG' and teilnehmer_id = 7 "
                    "and r11 is null and org_serien_id = 0 and scheibe_von = 0"),
              1);
    EXPECT_DOUBLE_EQ(value("select r1 from festserien where teilnehmer_id = 8"), 10.4);
    // The importer sets the highest ring the field accepts according to the sub-competition: 10.9
    // with tenths and, further down, 10.0 without.
    EXPECT_EQ(dm().TFestserien.FieldByName("R1").MaxValue(), 10.9);

    // Without tenths the whole ring of "full" is stored.
    ASSERT_TRUE(importiere(Art::Festschiessen, dateiPs("Glück", schuetzePs(8, "<serie>" + schussPs("10", "10.4") +
                                                                                   "</serie>"))));
    EXPECT_DOUBLE_EQ(value("select r1 from festserien where unterbewerb_id = 2"), 10);
    EXPECT_EQ(dm().TFestserien.FieldByName("R1").MaxValue(), 10.0);
}

// A real file in each encoding a writer of result files uses is imported as
// its UTF-8 twin, umlauts included.
TEST_F(DisagDb, AFileImportsAlikeInEveryEncoding) {
    // The same text goes through the whole way from file to rows five times. Rows and status lines
    // together must be equal, so an umlaut read wrongly shows up in the names or in the
    // competition that is looked for.
    platform::ScriptedMessages msgs;
    bewerb(1, 10, "Schützenfest");
    unterbewerb(1, 1, "Glücksscheibe");
    teilnehmer(1, 7);
    open(1);
    const QString xml = dateiPs(
        "Glücksscheibe", schuetzePs(7, "<serie>" + schussPs("9", "9.7") + schussPs("10", "10.2") + "</serie>",
                                    "Müller", "Jürgen"));
    const QByteArray utf8 = xml.toUtf8();
    QByteArray latin1 = xml.toLatin1();
    // These bytes carry no mark, so the declaration has to name the encoding; read as UTF-8 the
    // umlauts would be invalid.
    latin1.replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    QByteArray utf16 = kodiert(utf8, QStringConverter::Utf16LE);
    const struct {
        const char* what;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", utf8},        {"UTF-8 with a byte-order mark", "\xef\xbb\xbf" + utf8},
        {"UTF-16", utf16},      {"UTF-16, big-endian", kodiert(utf8, QStringConverter::Utf16BE)},
        {"ISO-8859-1", latin1},
    };
    QString first;
    for (const auto& f : files) {
        const QString path = QDir(ordner).filePath("ergebnis.xml");
        QFile out(path);
        // Every encoding is written to the same path, so a difference in the results cannot come
        // from the file's name.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(f.bytes);
        out.close();
        status.clear();
        // Done step by step instead of through importiere(), which always passes UTF-8 and would
        // not read the file.
        TDisagImport imp(dm(), Art::Festschiessen, [this](const QString& l) { status.append(l); });
        imp.ZieleOeffnen();
        const disagxml::Dokument d = disagxml::Lesen(path, Art::Festschiessen);
        EXPECT_EQ(d.bewerb, "Glücksscheibe") << f.what;
        ASSERT_TRUE(imp.Importieren(d)) << f.what;
        const QString stored =
            testsupport::dumpRows(conn(), "select * from festserien where bewerb_id = 1 order by serien_id") +
            status.join('\n');
        // The first run sets the reference and is compared with itself, so the two checks after
        // the loop look at the reference and the stored ring directly.
        if (first.isEmpty()) first = stored;
        EXPECT_EQ(stored, first) << f.what;
    }
    EXPECT_TRUE(first.contains("Importiere Müller Jürgen 7")) << first.toStdString();
    EXPECT_EQ(count("select count(*) from festserien where key_extern = 'DISAG' and r2 = 10.2"), 1);
}

TEST_F(DisagDb, HonourTargetShots) {
    platform::ScriptedMessages msgs;
    bewerb(1, 10, "Schützenfest");
    unterbewerb(1, 1, "Meisterscheibe");
    ehrenbewerb(1, 1, "Ehrenscheibe");
    teilnehmer(1, 7);
    teilnehmer(1, 8);
    open(1);
    // Takes the place of shot 1 with a ring of 5. Afterwards there must be two shots, and the
    // first must be 9.7.
    conn().execute("insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r, key_extern) "
                   "values (1, 1, 7, 1, 5, 'DISAG')");
    const QString xml = dateiPs("Ehrenscheibe",
                                schuetzePs(7, "<serie>" + schussPs("9", "9.7") + schussPs("10", "10.2") + "</serie>") +
                                    "<shooter firstname=\"Anna\" lastname=\"Maier\" idShooters=\"8\"/>" +
                                    schuetzePs(17, "<serie/>"));
    // The name in the file matches the honour target and not the sub-competition, which sends the
    // shots to ehrenschuss, one row each, instead of to festserien.
    ASSERT_TRUE(importiere(Art::Festschiessen, xml));
    EXPECT_EQ(count("select count(*) from ehrenschuss where teilnehmer_id = 7"), 2);
    EXPECT_DOUBLE_EQ(value("select r from ehrenschuss where teilnehmer_id = 7 and schuss_nr = 1"), 9.7);
    EXPECT_DOUBLE_EQ(value("select t from ehrenschuss where teilnehmer_id = 7 and schuss_nr = 2"), 44.4);
    EXPECT_TRUE(status.contains("Keine Schussdaten gefunden!"));
    // The importer writes "nicht" in lower case here but "Nicht" for a championship; the tests
    // compare both texts exactly.
    EXPECT_TRUE(status.contains("Schütze nicht gefunden: Maier Anna 17"));
}

TEST_F(DisagDb, AFailureInTheMiddleLeavesEverythingAsItWas) {
    platform::ScriptedMessages msgs;
    bewerb(1, 1, "KM 2024");
    for (int nr = 4; nr <= 8; ++nr)
        teilnehmer(1, nr);
    // An old result of shooter 7, who comes before the failing one. His row is already replaced
    // when the import fails, so the rollback has to bring it back.
    conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, r1, summe60) values (1, 7, 5, 5)");
    open(1);
    // The exception is committed in a transaction of its own, so that it exists when the trigger
    // that uses it is created.
    conn().startTransaction();
    conn().execute("create exception zelvo_test_gesperrt 'gesperrt'");
    conn().commit();
    conn().startTransaction();
    // Raises for participant 8 only. The four shooters before him are written without trouble and
    // then have to be undone.
    conn().execute("create trigger zt_durchgang for durchgang before insert as begin "
                   "if (new.teilnehmer_id = 8) then exception zelvo_test_gesperrt; end");
    conn().commit();
    // The fifth shooter's row fails: the four before it are not kept.
    QString shooters;
    for (int nr = 4; nr <= 8; ++nr)
        shooters += schuetzeSc(nr, serieSc(10, "9"), QString("Name%1").arg(nr));
    EXPECT_FALSE(importiere(Art::Meisterschaft, dateiSc("sc", "KM 2024", shooters)));
    EXPECT_FALSE(conn().inTransaction());
    // Only the old row remains, and with its old ring: both the new inserts and the replacement
    // are gone.
    EXPECT_EQ(count("select count(*) from durchgang"), 1);
    EXPECT_DOUBLE_EQ(value("select r1 from durchgang where teilnehmer_id = 7"), 5);
    EXPECT_EQ(status.last(), "Fehler: Es wurden keine Daten importiert!");
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(msgs.shown()[0].text.contains("gesperrt")) << msgs.shown()[0].text.toStdString();
    // The message puts the shooter at whom the import stopped in front of the database's text, so
    // a user can find the entry in the file.
    EXPECT_TRUE(msgs.shown()[0].text.startsWith("Fehler beim Import von Name8 Anna 8: "))
        << msgs.shown()[0].text.toStdString();
}

// The hostile files in the dialog: one German message each, quickly, and
// nothing to import; a real file of 1,000 shooters of 60 shots imports.
TEST_F(DisagDb, TheDialogRefusesHostileFilesAndImportsALargeRealOne) {
    bewerb(1, 1, "KM 2024");
    // Three participants at the start, middle and end of the 1,000 shooters. The rest are only
    // reported as not found, so exactly three rows are stored.
    for (int nr : {1, 500, 1000})
        teilnehmer(1, nr);
    open(1);
    {
        // The inner block closes both files at its end, which writes out what is still buffered
        // before the dialog reads them. The prefixes a, b and c fix their order in the list.
        QFile f(QDir(ordner).filePath("a-tief.xml"));
        f.open(QIODevice::WriteOnly);
        f.write(tiefeDatei());
        QFile g(QDir(ordner).filePath("b-attribute.xml"));
        g.open(QIODevice::WriteOnly);
        g.write(attributDatei());
    }
    datei("c-gross.xml", grosseDatei(1000));
    platform::ScriptedMessages msgs;
    TfrmDisagImport form(Art::Meisterschaft);
    form.FormShow();
    ASSERT_EQ(form.FileListBoxERGEBNISSE->count(), 3);
    for (int row : {0, 1}) {
        msgs.clear();
        form.FileListBoxERGEBNISSE->setCurrentRow(row);
        // The handler is called directly because setting the row in code is no click; this also
        // lets the time be taken on this thread.
        const double seconds = cpuSeconds([&] { form.FileListBoxERGEBNISSEClick(); });
        EXPECT_LT(seconds, 1.0) << row;
        ASSERT_EQ(msgs.shown().size(), 1) << row;
        EXPECT_EQ(msgs.shown()[0].kind, MessageKind::Error);
        EXPECT_TRUE(msgs.shown()[0].text.contains("wird nicht importiert"))
            << msgs.shown()[0].text.toStdString();
        EXPECT_FALSE(form.ButtonIMPORT->isEnabled());
    }
    // Checked before the large file is imported, so a row written for a refused file cannot be
    // taken for one of its rows.
    EXPECT_EQ(count("select count(*) from durchgang"), 0);
    msgs.clear();
    form.FileListBoxERGEBNISSE->setCurrentRow(2);
    form.FileListBoxERGEBNISSEClick();
    EXPECT_TRUE(msgs.shown().isEmpty());
    ASSERT_EQ(form.StringGridDATEN->rowCount(), 1000);
    ASSERT_TRUE(form.ButtonIMPORT->isEnabled());
    form.ButtonIMPORT->click();
    // 60 shots of 10.3 make 618.
    EXPECT_EQ(count("select count(*) from durchgang where summe60 = 618"), 3);
}

// --- the dialog ---

TEST_F(DisagDb, TheDialogRefusesFilesOfAnotherKind) {
    bewerb(1, 1, "KM 2024");
    bewerb(2, 6, "RWK");
    unterbewerb(2, 1, "R1");
    bewerb(3, 10, "Fest");
    const struct {
        int bewerbId;
        Art art;
        QString type;
        QString refusal; // empty: accepted
    } cases[] = {
        {1, Art::Meisterschaft, "ps", "Der gewählte Bewerb ist keine Meisterschaft!"},
        {1, Art::Meisterschaft, "sc", ""},
        {2, Art::Rundenwettkampf, "lc", ""},
        {2, Art::Rundenwettkampf, "sc", ""},
        {2, Art::Rundenwettkampf, "ps", "Der gewählte Bewerb ist kein Rundenwettkampf bzw. Dreistellungskampf!"},
        {3, Art::Festschiessen, "sc", "Der gewählte Bewerb ist kein Festschiessen!"},
        {3, Art::Festschiessen, "ps", ""},
    };
    for (const auto& c : cases) {
        open(c.bewerbId);
        // The folder is emptied for each case, so the file under test is the only XML file and
        // stands in row 0.
        QDir(ordner).removeRecursively();
        QDir().mkpath(ordner);
        datei("a.xml", c.art == Art::Festschiessen ? dateiPs("Fest", schuetzePs(1, ""), c.type)
                                                   : dateiSc(c.type, "KM 2024", schuetzeSc(1, "")));
        // Must not appear in the list: the count below expects one entry.
        datei("b.txt", "x");
        platform::ScriptedMessages msgs;
        TfrmDisagImport form(c.art);
        form.FormShow();
        ASSERT_EQ(form.FileListBoxERGEBNISSE->count(), 1);
        form.FileListBoxERGEBNISSE->setCurrentRow(0);
        form.FileListBoxERGEBNISSEClick();
        const std::string what = c.type.toStdString() + "/" + std::to_string(c.bewerbId);
        // Accepted and refused cases share these checks. A refusal leaves the import button
        // disabled and the grid empty; an accepted file shows its shooter even though he has no
        // shots.
        EXPECT_EQ(form.ButtonIMPORT->isEnabled(), c.refusal.isEmpty()) << what;
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(msgs.shown().isEmpty()) << what;
            EXPECT_EQ(form.StringGridDATEN->rowCount(), 1) << what;
        } else {
            EXPECT_TRUE(msgs.contains(MessageKind::Error, c.refusal)) << what;
            EXPECT_EQ(form.StringGridDATEN->rowCount(), 0) << what;
        }
    }
}

TEST_F(DisagDb, TheDialogReadsImportsAndDeletesFiles) {
    bewerb(1, 1, "KM 2024");
    teilnehmer(1, 7);
    open(1);
    datei("gut.xml", dateiSc("sc", "KM 2024", schuetzeSc(7, serieSc(10, "9"))));
    datei("kaputt.xml", "<results type=\"sc\">\n<shooters>");
    platform::ScriptedMessages msgs;
    TfrmDisagImport form(Art::Meisterschaft);
    form.FormShow();
    ASSERT_EQ(form.FileListBoxERGEBNISSE->count(), 2);
    // Nothing can be imported until a file has been chosen and read.
    EXPECT_FALSE(form.ButtonIMPORT->isEnabled());

    // A truncated file: the German XML error, nothing in the grid.
    form.FileListBoxERGEBNISSE->setCurrentRow(1);
    form.FileListBoxERGEBNISSEClick();
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_TRUE(msgs.shown()[0].text.contains("keine gültige XML-Datei (Zeile 2)")) << msgs.shown()[0].text.toStdString();
    EXPECT_TRUE(msgs.shown()[0].text.contains("kaputt.xml"));
    EXPECT_EQ(form.StringGridDATEN->rowCount(), 0);
    EXPECT_FALSE(form.ButtonIMPORT->isEnabled());

    // A good file after a bad one: the earlier error must not keep the dialog from filling the
    // grid and enabling the import.
    form.FileListBoxERGEBNISSE->setCurrentRow(0);
    form.FileListBoxERGEBNISSEClick();
    EXPECT_EQ(form.LabelBEWERB->text(), "KM 2024");
    EXPECT_TRUE(form.JvSimLight->property("lit").toBool());
    ASSERT_EQ(form.StringGridDATEN->rowCount(), 1);
    EXPECT_EQ(form.StringGridDATEN->item(0, 1)->text(), "Maier");
    EXPECT_EQ(form.StringGridDATEN->item(0, 3)->text(), "7");
    // Column 0 has no item at all, so code that reads it must expect a null pointer.
    EXPECT_EQ(form.StringGridDATEN->item(0, 0), nullptr);
    ASSERT_TRUE(form.ButtonIMPORT->isEnabled());
    form.ButtonIMPORT->click();
    EXPECT_EQ(count("select count(*) from durchgang where teilnehmer_id = 7 and summe1 = 90"), 1);
    // The last line in the list is the closing message, so the dialog shows the importer's status
    // lines in their order.
    EXPECT_EQ(form.ListBoxSTATUS->item(form.ListBoxSTATUS->count() - 1)->text(), "Die Daten wurden eingelesen!");

    // "Löschen": No keeps the file, Yes removes it and disables the import.
    const QString path = QDir(ordner).filePath("gut.xml");
    msgs.clear();
    // Answers are queued before the click, because the question is asked and answered while the
    // click is being handled.
    msgs.answer(platform::Answer::No);
    form.ButtonDELETE->click();
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].kind, MessageKind::Question);
    EXPECT_EQ(msgs.shown()[0].text, "Möchten Sie die Datei " + path + " löschen?");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(form.ButtonIMPORT->isEnabled());
    msgs.answer(platform::Answer::Yes);
    form.ButtonDELETE->click();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(form.FileListBoxERGEBNISSE->count(), 1);
    // With its file gone, the document read earlier must not be importable any more, and the
    // competition's name is cleared with it.
    EXPECT_FALSE(form.ButtonIMPORT->isEnabled());
    EXPECT_TRUE(form.LabelBEWERB->text().isEmpty());
}
