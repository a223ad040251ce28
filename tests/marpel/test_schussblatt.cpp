/*
 * Checks the sheet printed for one series of shots. A test writes rings, coordinates and Teiler
 * into the current database row, lets the main window build the sheet from that row, and then
 * looks either at the words on the laid-out page or at the visibility, colour and geometry of the
 * picture's elements. Building the sheet also brings the row's sums up to date. The row has to be
 * in edit whenever fields are written, so the helper that builds a sheet puts it back into edit
 * afterwards.
 */
#include "MarpelFixture.h"

#include "PageInspector.h"
#include "marpel/Main.h"
#include "marpel/ReportSchussblatt.h"
#include "marpel/marpel.h"
#include "report/Elements.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"

#include <QPrinter>
#include <QProcess>
#include <QTest>

using marpel::TfrmMain;
using marpel::TfrmReportSchussblatt;

namespace {

// Adds the open main window to the database fixture; the window reads the same row that the tests
// fill through f().
class Schussblatt : public MarpelDb {
protected:
    void SetUp() override {
        MarpelDb::SetUp();
        {
            // The target types are changed over a connection of its own, which ends with this
            // block, before the window opens the same file.
            data::ConnectionParams p;
            p.file = file;
            data::Connection c(p);
            c.open();
            c.execute("update scheibentypen set faktor = 1 where scheibentypen_nr = 2");
            // Type 7 has an inner ten limit of 10.2, as LG has. A hidden inner ten label for it
            // therefore cannot be explained by a missing limit.
            c.execute("insert into scheibentypen (scheibentypen_nr, bezeichnung, maximal, differenz, "
                      "max_ringe, faktor, "
                      "faktor_disag, aktiv, iz_grenze, kurzbez) values (7, 'Zimmerstutzen', 4000, 400, 10, "
                      "1, 1, 'J', "
                      "10.2, 'ZS')");
        }
        RegisterMarpel();
        window = std::make_unique<TfrmMain>();
        window->show();
        ASSERT_TRUE(window->DatenOffen()) << messages.texts().join("|").toStdString();
        // Zero all 240 shot fields, so that a test sets only the shots it is about and the others
        // do not score.
        for (int i = 1; i <= 60; ++i)
            for (const char* p : {"R", "X", "Y", "T"})
                f(QString("%1%2").arg(p).arg(i)).SetAsFloat(0);
    }
    void TearDown() override {
        // The pointer may refer to a QPrinter local to the test body, which is already gone here.
        marpel::SetSchussblattPrinterForTesting(nullptr);
        // The window works on the datasets of the base fixture, so it has to go before they are
        // torn down.
        window.reset();
        MarpelDb::TearDown();
    }
    void shot(int i, double r, double x, double y, double t) {
        f(QString("R%1").arg(i)).SetAsFloat(r);
        f(QString("X%1").arg(i)).SetAsFloat(x);
        f(QString("Y%1").arg(i)).SetAsFloat(y);
        f(QString("T%1").arg(i)).SetAsFloat(t);
    }
    // The sheet filled for the row, laid out.
    std::unique_ptr<TfrmReportSchussblatt> sheet() {
        auto s = window->SchussblattVorbereiten();
        // page() reads the prepared pages, so the layout has to be done before the sheet is handed
        // out.
        s->RLReport().prepare();
        // Back into edit, so that the test can change the row and ask for a second sheet.
        serien().Edit();
        return s;
    }
    static InspectedPage page(TfrmReportSchussblatt& s) { return inspectPage(s.RLReport().prepared(), 0); }
    static report::Element* element(TfrmReportSchussblatt& s, const QString& name) {
        return s.RLBandSCHUSSBILD->element(name);
    }
    std::unique_ptr<TfrmMain> window;
};

} // namespace

TEST_F(Schussblatt, FortyShotsLeaveOutRowsFiveAndSix) {
    f("SCHUSS").SetAsInteger(40);
    for (int i = 1; i <= 40; ++i)
        shot(i, 9.5, 0, 0, 9999.9);
    // These shots lie beyond SCHUSS. If they counted, the total would be 360 + 20 * 7 = 500.
    for (int i = 41; i <= 60; ++i)
        shot(i, 7.0, 0, 0, 9999.9);
    auto s = sheet();
    // Without tenths 9.5 counts as 9, and 40 * 9 = 360. SUMME60 takes in only the first SCHUSS
    // shots and so equals SUMME40.
    EXPECT_DOUBLE_EQ(f("SUMME60").AsFloat(), 360);
    const InspectedPage p = page(*s);
    // Only the column heads: no row heads 5 and 6, no rings 41 to 60.
    EXPECT_EQ(p.words().count("5"), 1);
    EXPECT_EQ(p.words().count("6"), 1);
    EXPECT_EQ(p.words().count("7"), 1) << "rings 41 to 60";
    EXPECT_TRUE(p.contains("90")) << "the sums of rows 1 to 4";
    // Both sum fields hold 360, so a printed SUMME60 would show up as a second hit.
    EXPECT_EQ(p.words().count("360"), 1) << "SUMME40 only, not SUMME60";
    EXPECT_TRUE(p.contains("9,00"));
    // White on white paper: the label is still there but cannot be seen.
    EXPECT_EQ(s->RLLabelR[41]->color(), QColor(Qt::white));

    // With tenths the same shots give 40 * 9.5 = 380, and 380 / 40 = 9,50.
    f("ZEHNTEL").SetAsString("J");
    auto t = sheet();
    EXPECT_TRUE(page(*t).contains("9,50")) << "380 over 40 shots";
}

TEST_F(Schussblatt, RingsAndSumsByTheTenthsFlag) {
    // With tenths the first series is 10.4 + 9 * 9.9 = 99.5. Without them each ring is cut, not
    // rounded, before adding: 10 + 9 * 9 = 91.
    shot(1, 10.4, 0, 0, 9999.9);
    for (int i = 2; i <= 10; ++i)
        shot(i, 9.9, 0, 0, 9999.9);
    f("ZEHNTEL").SetAsString("J");
    auto j = sheet();
    EXPECT_TRUE(page(*j).contains("10,4"));
    EXPECT_TRUE(page(*j).contains("99,5"));
    f("ZEHNTEL").SetAsString("N");
    auto n = sheet();
    EXPECT_TRUE(page(*n).contains("10"));
    EXPECT_FALSE(page(*n).contains("10,4"));
    EXPECT_TRUE(page(*n).contains("91"));
}

TEST_F(Schussblatt, NoBestTeilerIsNotPrinted) {
    auto none = sheet();
    // 9999.9 is the value for no Teiler. The row keeps it, but neither the number nor its caption
    // may be printed.
    EXPECT_DOUBLE_EQ(f("BESTER_TEILER").AsFloat(), 9999.9);
    EXPECT_FALSE(page(*none).contains("Bester Teiler"));
    EXPECT_FALSE(page(*none).contains("9999,9"));
    shot(1, 9.0, 10, 10, 123.4);
    auto some = sheet();
    EXPECT_TRUE(page(*some).contains("Bester Teiler"));
    EXPECT_TRUE(page(*some).contains("123,4"));
}

TEST_F(Schussblatt, AirRifleMarksTheBestShotOfEverySeries) {
    f("SCHEIBENTYP_NR").SetAsInteger(3); // LG
    // The values vary so that the points and the best shots differ. As 37 and 50 share no factor,
    // the ten Teiler of a series are all different: shots 1 to 3 get 137, 124 and 111.
    for (int i = 1; i <= 60; ++i)
        shot(i, 9.0 + (i % 10) / 10.0, 20 + i % 7, 30 - i % 5, 100.0 + (i * 37) % 50);
    auto s = sheet();
    // GetBesterSchuss works on a shot array, so the row is copied into one. The expected shot then
    // comes from the same rule the program has, not from a second one written here.
    auto buffer = std::make_unique<SchussArray>();
    for (int i = 1; i <= 60; ++i)
        (*buffer)[i] = schuss{f(QString("R%1").arg(i)).AsFloat(),
                              f(QString("X%1").arg(i)).AsFloat(),
                              f(QString("Y%1").arg(i)).AsFloat(),
                              f(QString("T%1").arg(i)).AsFloat(),
                              false,
                              false};
    for (int c = 1; c <= 6; ++c) {
        report::Element* mark = element(*s, QString("RLDrawB%1").arg(c));
        ASSERT_TRUE(mark->isVisible()) << c;
        // Series c covers shots 10 * c - 9 to 10 * c, so for c = 2 shots 11 to 20.
        const int best = GetBesterSchuss(10 * c - 9, 10 * c, *buffer);
        // The mark has to lie exactly over the best shot's own point, with the same position and
        // size.
        EXPECT_EQ(mark->geometry(), element(*s, QString("RLShape%1").arg(best))->geometry()) << c;
        EXPECT_EQ(element(*s, QString("RLHLINE%1").arg(c))->isVisible(), true) << c;
    }
    for (int i = 1; i <= 60; ++i) {
        report::Element* m = element(*s, QString("RLShape%1").arg(i));
        ASSERT_TRUE(m->isVisible()) << i;
        EXPECT_EQ(m->geometry().size(), QSizeF(15, 15)) << i;
    }
    // The normal text colour means that the inner tens are shown for LG; for type 7 the next test
    // expects white.
    EXPECT_EQ(s->RLLabelIZ->color(), QPalette().color(QPalette::WindowText));
}

TEST_F(Schussblatt, OtherTargetsOneTargetAndNoInnerTens) {
    f("SCHEIBENTYP_NR").SetAsInteger(7); // ZS
    shot(1, 9.0, 100, 50, 80);
    shot(2, 10.0, 30, 20, 40);
    // Shot 15 belongs to the second series, yet only the first mark may appear: this target type
    // is drawn as one picture with one best shot, here shot 2.
    shot(15, 8.0, -60, 90, 120);
    auto s = sheet();
    EXPECT_EQ(s->RLLabelIZ->color(), QColor(Qt::white));
    EXPECT_EQ(s->RLDBTextANZ_IZ->color(), QColor(Qt::white));
    EXPECT_TRUE(element(*s, "RLDrawB1")->isVisible());
    for (int c = 2; c <= 6; ++c)
        EXPECT_FALSE(element(*s, QString("RLDrawB%1").arg(c))->isVisible()) << c;
    EXPECT_EQ(element(*s, "RLDrawB1")->geometry(), element(*s, "RLShape2")->geometry());
}

TEST_F(Schussblatt, TheBandAngleIsReadWhenThePictureIsDrawn) {
    f("SCHEIBENTYP_NR").SetAsInteger(2); // LP, FAKTOR 1, MAXIMAL 7775
    f("SCHEIBENART").SetAsInteger(5);
    shot(1, 9.0, 100, 0, 50);
    // Stored after the window was built and without a LoadConfig call, so the angle counts only if
    // it is read at drawing time.
    store("WINKEL_BAND", "90");
    auto band = sheet();
    EXPECT_EQ(element(*band, "RLShape1")->geometry(), QRectF(344, 209, 15, 15));
    // The 90 is still stored, but target kind 1 is drawn without it: the same shot now lies 3
    // further right and 4 higher than on the band.
    f("SCHEIBENART").SetAsInteger(1);
    auto single = sheet();
    EXPECT_EQ(element(*single, "RLShape1")->geometry(), QRectF(347, 205, 15, 15));
}

TEST_F(Schussblatt, WithoutPreviewItPrintsAtOnceWithoutThePicture) {
    store("VORSCHAU", "0");
    store("VEREIN", "SV Tannhof");
    // SetUp has already opened the window, so settings stored afterwards have to be loaded again
    // to count.
    marpel::LoadConfig();
    f("SCHEIBENTYP_NR").SetAsInteger(7);
    f("NAME").SetAsString("Anna Huber");
    shot(1, 9.0, 100, 50, 80);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath("blatt.pdf");
    printer.setOutputFileName(pdf);
    marpel::SetSchussblattPrinterForTesting(&printer);
    auto s = window->SchussblattVorbereiten();
    EXPECT_FALSE(element(*s, "RLShape1")->isVisible());
    EXPECT_FALSE(element(*s, "RLDrawRingR1")->isVisible());
    // With the picture drawn, type 7 turns this label white. Black shows that the whole picture
    // step was left out, not just its points.
    EXPECT_EQ(s->RLLabelIZ->color(), QColor(Qt::black)) << "the design colour";
    EXPECT_EQ(s->RLDBTextVEREIN->color(), QColor(Qt::white)) << "the row has no club";
    // Drucken builds a sheet of its own, so this one is dropped first and the row put back into
    // edit.
    s.reset();
    serien().Edit();

    window->Drucken->trigger();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    // Needs pdftotext on the path; the dash sends the text to standard output. The wait also fails
    // if the program could not be started.
    ASSERT_TRUE(text.waitForFinished(testsupport::kHangLimitMs));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(words.contains("Anna Huber"));
    EXPECT_TRUE(words.contains("SV Tannhof")) << "the footer's club of the settings";
    // Posted and back in edit: the file holds the row, and a ring typed now changes it.
    EXPECT_EQ(stored("NAME").toString(), "Anna Huber");
    EXPECT_EQ(serien().State(), data::DatasetState::Edit);
    window->DBEditR[2]->setFocus();
    // Select the old value so that the typed one replaces it. The decimal comma has to be
    // understood as 8.0.
    window->DBEditR[2]->selectAll();
    QTest::keyClicks(window->DBEditR[2], "8,0");
    // The focus is still in the field, so the typed text is taken over explicitly before the row
    // is read.
    window->EingabeUebernehmen();
    EXPECT_DOUBLE_EQ(f("R2").AsFloat(), 8.0);
}

TEST_F(Schussblatt, ThePreviewShowsTheSheetAndTheRowIsEditedAgain) {
    f("SCHEIBENTYP_NR").SetAsInteger(3);
    f("VEREIN").SetAsString("SV Au");
    shot(1, 10.0, 10, 10, 20);
    int pages = 0;
    // Has to be set up before the trigger, because the modal preview blocks until it is closed. If
    // no preview came, pages would stay 0 and the check below would fail.
    testsupport::whenModal<report::PreviewDialog>([&pages](report::PreviewDialog* d) {
        pages = d->pageCount();
        d->accept();
    });
    window->Drucken->trigger();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(serien().State(), data::DatasetState::Edit);
    EXPECT_EQ(stored("VEREIN").toString(), "SV Au");
}
