// The score sheet as the result dialog prints it: what the laid-out page shows.
#include "MeisterAuswertenFixture.h"

#include "PageInspector.h"

#include "report/Band.h"
#include "report/Elements.h"
#include "report/Report.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Prints sheets through the result dialog and keeps what they showed for the tests to compare. The
// members outlive a single print: drucke() appends to bloecke and overwrites the entries of ring
// and summe one by one, so a test that prints more than once clears what it compares.
class SchussblattTest : public MeisterAuswertenTest {
protected:
    // Prints the current participant's sheet and keeps its page and the sheet's texts.
    void drucke() {
        // The callback is registered before the click because the preview opens during it. Texts
        // are copied into members there, while the report still exists. A failed ASSERT leaves the
        // callback only, and the members then keep their earlier contents.
        TfrmMeisterAuswerten& f = zeige();
        beimVorschau([this](TfrmReportMeisterSchussblatt& s) {
            ASSERT_EQ(s.RLReport().pageCount(), 1);
            page = inspectPage(s.RLReport().prepared(), 0);
            for (int n : {1, 2, 11}) ring[n] = s.RLReport().band("RLBandERGEBNIS")->elementAs<report::Label>(
                QString("RLLabelR%1").arg(n))->printedText();
            // An element that is not found is skipped and gets no entry, so looking it up in summe
            // later gives an empty string.
            for (const char* name : {"RLDBTextSUMME1", "RLDBTextSUMME40", "RLDBTextSUMME60", "RLDBTextSUMME_ZUSCHLAG"})
                if (auto* e = s.RLReport().band("RLBandERGEBNIS")->elementAs<report::TextElement>(name))
                    summe[name] = e->printedText();
            // The order of the five texts is the one the expected lists use: title, first and
            // second Teiler, equals sign, sum.
            for (const auto& b : s.Ehrenbloecke)
                bloecke << QStringList{b.titel->printedText(), b.teiler1->printedText(), b.teiler2->printedText(),
                                       b.gleich->printedText(), b.summe->printedText()};
        });
        f.BitBtnDRUCKEN->click();
        f.BitBtnABBRECHEN->click();
    }
    // Row heads are drawn left of the ring cells.
    int zeilenKoepfe() const {
        // Counts texts that consist of one digit from 1 to 6 and start left of x = 90. A ring
        // value such as "5" further right is not taken for a row head.
        int n = 0;
        for (const DrawnText& t : page.texts)
            if (t.baseline.x() < 90 && QStringList({"1", "2", "3", "4", "5", "6"}).contains(t.text)) ++n;
        return n;
    }
    // wertArt decides whether the block shows a sum: the test below expects one for 2 and none for
    // 1.
    void ehrenbewerb(int id, int wertArt, const QString& titel) {
        conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                       "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                       "ehren_anzahl_gesamt, faktor_pistole) values (1, :E, :N, 1, 1, 1, :ART, '+', 1, 2, 1)",
                       {{"E", id}, {"N", titel}, {"ART", wertArt}});
    }
    void ehrenschuesse(int ehrenbewerbId, QList<double> teiler) {
        // Shots are numbered from 1 in list order and belong to participant 2, the one whose sheet
        // is printed.
        int nr = 0;
        for (double t : teiler)
            conn().execute("insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r, t, x, y) "
                           "values (1, :E, 2, :N, 10, :T, 1, 1)",
                           {{"E", ehrenbewerbId}, {"N", ++nr}, {"T", t}});
    }
    // Rings of the first series; the other shots stay 0.
    void ersteSerie(const QList<double>& ringe) {
        // Shot n takes ringe[n - 1], and the column name is built from n since a parameter cannot
        // stand for a column. This is an update, so ergebnis() must have created the row before.
        for (int n = 1; n <= ringe.size(); ++n)
            conn().execute(QString("update durchgang set r%1 = :R, t%1 = 50 where teilnehmer_id = 2").arg(n),
                           {{"R", ringe[n - 1]}});
    }

    InspectedPage page;
    std::map<int, QString> ring;
    std::map<QString, QString> summe;
    QList<QStringList> bloecke;
};

} // namespace

TEST_F(SchussblattTest, RingsAndSumsFollowTheClassTenths) {
    const struct {
        bool zehntel;
        const char *r1, *r2, *r11, *summe1;
    } cases[] = {{true, "10,4", "9,6", "0,0", "98,0"}, {false, "10", "9", "0", "97"}};
    // With tenths the series gives 10.4 + 9.6 + 7 * 10 + 8 = 98.0. Without them each shot loses
    // its fraction before adding, so 9.6 counts as 9 and the sum is 10 + 9 + 70 + 8 = 97, not 98.
    for (const auto& c : cases) {
        vonVorn();
        bewerb(1);
        klasse(1, 1, 40, 3, c.zehntel);
        teilnehmer(1, 2, 1);
        ergebnis(1, 2, 0, 0);
        ersteSerie({10.4, 9.6, 10, 10, 10, 10, 10, 10, 10, 8});
        ring.clear();
        summe.clear();
        drucke();
        EXPECT_EQ(ring[1], c.r1) << c.zehntel;
        EXPECT_EQ(ring[2], c.r2) << c.zehntel;
        EXPECT_EQ(ring[11], c.r11) << c.zehntel;
        EXPECT_EQ(summe["RLDBTextSUMME1"], c.summe1) << c.zehntel;
        // All shots after the first series are 0, so the sum over 40 shots equals that of the
        // first series.
        EXPECT_EQ(summe["RLDBTextSUMME40"], c.summe1) << c.zehntel;
        EXPECT_TRUE(page.contains(c.r1)) << page.words().join("|").toStdString();
        EXPECT_TRUE(page.contains(c.summe1)) << c.zehntel;
        // A 40-shot class: rows 5 and 6 are left out, heads and cells.
        EXPECT_EQ(zeilenKoepfe(), 4) << c.zehntel;
        EXPECT_FALSE(page.contains("Zuschlag")) << c.zehntel;
    }
}

TEST_F(SchussblattTest, TheTeilersPrintWithOneDecimalAndNoThousandsSeparatorAndNoneAsNothing) {
    standard();
    ergebnis(1, 2, 1, 10);  // one shot: best Teiler 31, no second one (9999.9)
    drucke();
    EXPECT_TRUE(page.contains("31,0")) << page.words().join("|").toStdString();
    // 9999.9 is the value for a missing Teiler and must not reach the paper, neither plain nor
    // with a thousands separator as "9.999".
    EXPECT_FALSE(page.words().join("|").contains("9999")) << page.words().join("|").toStdString();
    EXPECT_FALSE(page.words().join("|").contains("9.999"));
}

// A result typed by hand as series has no Teilers at all: nothing of the mark prints.
TEST_F(SchussblattTest, AHandTypedResultPrintsNoTeilerMark) {
    standard();
    ergebnis(1, 2, 1, 10);
    // Both best Teilers and that of shot 1 get the value for none, and the first ring is null,
    // while the sums stay filled as if typed in.
    conn().execute("update durchgang set schlecker = 9999.9, schlecker2 = 9999.9, r1 = null, t1 = 9999.9, "
                   "summe1 = 95, summe40 = 95, summe60 = 95 where teilnehmer_id = 2");
    drucke();
    // The heading is still printed; just the values below it are missing.
    EXPECT_TRUE(page.contains("Beste Teiler"));
    EXPECT_FALSE(page.words().join("|").contains("9999")) << page.words().join("|").toStdString();
}

TEST_F(SchussblattTest, TheHandicapTotalOnlyWhereTheHandicapChangedTheSum) {
    const struct {
        int zuschlag;
        bool gedruckt;
    } cases[] = {{0, false}, {5, true}};
    for (const auto& c : cases) {
        vonVorn();
        bewerb(1);
        conn().execute("update bewerb set zuschlag_einzelwertung = 'T'");
        klasse(1, 1, 60);
        conn().execute("update turnierklassen set zuschlag_art = 'F'");
        teilnehmer(1, 2, 1);
        conn().execute("update teilnehmer set zuschlag = :Z", {{"Z", c.zuschlag}});
        ergebnis(1, 2, 60, 10);
        // Five of the sixty tens become fives: 55 * 10 + 5 * 5 = 575. A handicap of 5 makes that
        // 580, and without one neither the word nor a second total may appear.
        conn().execute("update durchgang set r51 = 5, r52 = 5, r53 = 5, r54 = 5, r55 = 5");
        summe.clear();
        drucke();
        EXPECT_EQ(summe["RLDBTextSUMME60"], "575") << c.zuschlag;
        EXPECT_EQ(page.contains("Zuschlag"), c.gedruckt) << c.zuschlag;
        EXPECT_EQ(page.contains("580"), c.gedruckt) << c.zuschlag;
        // A 60-shot class keeps all six rows, where the 40-shot class above has four.
        EXPECT_EQ(zeilenKoepfe(), 6) << c.zuschlag;
    }
}

TEST_F(SchussblattTest, HonourBlocksShowTheirTeilersAndTheSumWithItsEqualsSign) {
    standard();
    ergebnis(1, 2, 40, 9.5);
    ehrenbewerb(1, 2, QString::fromUtf8("Königsscheibe"));
    ehrenschuesse(1, {30.0, 15.2});
    drucke();
    ASSERT_EQ(bloecke.size(), 3);
    // The shots were entered as 30.0 and 15.2 but print with the smaller Teiler first; 15.2 + 30.0
    // gives the 45,2.
    EXPECT_EQ(bloecke[0], QStringList({QString::fromUtf8("Königsscheibe"), "15,2", "30,0", "=", "45,2"}));
    // The sheet has three blocks in any case, and one without an honour target prints empty texts.
    EXPECT_EQ(bloecke[1], QStringList({"", "", "", "", ""}));
    EXPECT_EQ(bloecke[2], QStringList({"", "", "", "", ""}));
    EXPECT_EQ(page.words().count("="), 1);

    // An honour target that sums nothing keeps its Teilers but shows no "=".
    bloecke.clear();
    ehrenbewerb(3, 1, "Glücksscheibe");
    ehrenschuesse(3, {12.5});
    drucke();
    ASSERT_EQ(bloecke.size(), 3);
    EXPECT_EQ(bloecke[1], QStringList({"", "", "", "", ""}));
    // Target 3 fills the third block although there is no target 2, so the block follows from the
    // number and not from the order of the rows.
    EXPECT_EQ(bloecke[2], QStringList({QString::fromUtf8("Glücksscheibe"), "12,5", "", "", ""}));
    // The one sign left belongs to target 1, which is still on the sheet.
    EXPECT_EQ(page.words().count("="), 1);
}

TEST_F(SchussblattTest, ThePreviewSavesTheSheetAsPdfAndHtml) {
    standard();
    ergebnis(1, 2, 40, 9.5);
    TfrmMeisterAuswerten& f = zeige();
    QTemporaryDir out;
    QStringList buttons;
    bool pdf = false, html = false;
    // Registered before the click, which does not return until the preview is closed; reject() at
    // the end of the callback does that.
    testsupport::whenModal<report::PreviewDialog>([&](report::PreviewDialog* preview) {
        for (QPushButton* b : preview->findChildren<QPushButton*>())
            if (b->isVisibleTo(preview)) buttons << b->text();
        pdf = preview->savePdf(out.filePath("blatt.pdf"));
        html = preview->saveHtml(out.filePath("blatt.html"));
        preview->reject();
    });
    f.BitBtnDRUCKEN->click();
    EXPECT_TRUE(buttons.contains("Als PDF speichern")) << buttons.join("|").toStdString();
    EXPECT_TRUE(buttons.contains("Als HTML speichern")) << buttons.join("|").toStdString();
    ASSERT_TRUE(pdf && html);
    QFile pdfFile(out.filePath("blatt.pdf"));
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    // Every PDF file begins with these five characters, so this shows that a real document was
    // written and not just some file.
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
    QFile htmlFile(out.filePath("blatt.html"));
    ASSERT_TRUE(htmlFile.open(QIODevice::ReadOnly));
    // Exactly one picture is embedded in the HTML text itself as base64 data.
    EXPECT_EQ(htmlFile.readAll().count("src=\"data:image/png;base64,"), 1);
}

// The shot picture marks the best shot red, over every other marker of its
// cell (a worse shot on the same place included), on the rendered page.
TEST_F(SchussblattTest, TheBestShotIsMarkedRedOverTheOtherMarkers) {
    standard(10);
    conn().execute("update bewerb set schuss_bild = 'T'");
    ergebnis(1, 2, 10, 9);  // Teilers 31 .. 40: shot 1 is the best
    // Shots 1 and 2 share the point (400, 300). The others lie in a row at y = -300, 400 apart:
    // shot 3 at 400 * 3 - 1950 = -750, shot 5 at 50, shot 10 at 2050. No other marker shares a
    // place.
    for (int n = 1; n <= 10; ++n)
        conn().execute(QString("update durchgang set x%1 = :X, y%1 = :Y where teilnehmer_id = 2").arg(n),
                       // shot 2 on the place of shot 1
                       {{"X", n <= 2 ? 400 : 400 * n - 1950}, {"Y", n <= 2 ? 300 : -300}});
    QImage image;
    QRectF best, other;
    TfrmMeisterAuswerten& f = zeige();
    beimVorschau([&](TfrmReportMeisterSchussblatt& s) {
        report::Report& r = s.RLReport();
        // Rendered at scale 1.0, so the positions of the elements serve as pixel positions below
        // without conversion.
        image = r.prepared().renderPage(0, 1.0);
        report::Band* b = r.band("RLBandSCHUSSBILD");
        ASSERT_NE(b, nullptr);
        // The geometry of an element counts from its band, so it is moved by the left edge of the
        // page body and by the height at which the band was printed.
        const QPointF at(r.bodyRect().left(), b->printedTop());
        best = b->element("RLShape1")->geometry().translated(at);
        other = b->element("RLShape5")->geometry().translated(at);
    });
    f.BitBtnDRUCKEN->click();
    f.BitBtnABBRECHEN->click();
    // Both stay empty if the callback did not run to its end, and there would be no pixel to look
    // at.
    ASSERT_FALSE(image.isNull());
    ASSERT_GT(best.width(), 0);
    const auto red = [&image](const QPointF& p) {
        // The limits leave room for a red that is not pure, but grey fails because its three parts
        // are alike.
        const QColor c = image.pixelColor(p.toPoint());
        return c.red() > 200 && c.green() < 80 && c.blue() < 80;
    };
    // The marker of shot 2 lies on the same spot, so the centre is red only if shot 1 is drawn
    // after it.
    EXPECT_TRUE(red(best.center())) << image.pixelColor(best.center().toPoint()).name().toStdString();
    EXPECT_FALSE(red(other.center())) << "a worse shot stays grey";
}
