/*
 * Tests the best-Teiler list from the calculation to the printed page, on a database with one
 * competition. Candidates are written straight to the tables; the calculation ranks them into the
 * table ehrenaus, which the tests read back in rank order. Other tests run the whole list and
 * check its outputs: preview or printer, CSV file, report log and messages. Failures are forced by
 * triggers that divide by zero, or by a PDF path in a missing folder, to show that the earlier
 * rows, the page lock and the cursor come back.
 */
#include "CoreFixture.h"
#include "PageInspector.h"

#include "competitions/championship/BesterTeiler.h"
#include "competitions/championship/MeisterDrucken.h"
#include "core/datamodule/config.h"
#include "data/Query.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPrinter>
#include <QTimer>

#include <memory>

using namespace championship;

namespace {

// Competition 1 with three classes and a pistol factor of 10. The tests add their own candidates,
// and those that print call printTo before they start the list.
class TeilerDb : public ListDb {
protected:
    void SetUp() override {
        ListDb::SetUp();
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                       "mannschaftswertung, faktor_pistole) values (1, 'Vereinsmeisterschaft', 1, 'F', 0, 'N', 'N', 10)");
        dm().TBewerb.Refresh();
        EXPECT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
        // Class 1 rifle, 2 pistol, 3 without best-Teiler list.
        const struct {
            int id, scheibe;
            const char* wertung;
        } klassen[] = {{1, 3, "T"}, {2, 2, "T"}, {3, 3, "F"}};
        for (const auto& k : klassen)
            conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                           "disziplin, schuss_pro_scheibe, scheiben_type_id, teilerwertung) values (1, :ID, 40, 'F', 7, "
                           "'LG', 1, :S, :W)",
                           {{"ID", k.id}, {"S", k.scheibe}, {"W", k.wertung}});
    }
    // One id serves as shooter, participant and start number, so the numbers in the expected
    // rankings are the ids given here. An empty QVariant is stored as null.
    void kandidat(int id, int klasse, const QVariant& schlecker, const QVariant& schlecker2) {
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:ID, :Z, 'V', :G, 1, 'A')",
                       {{"ID", id}, {"Z", QString("S%1").arg(id)}, {"G", QDateTime(QDate(1990, 1, 1), QTime())}});
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id) values (1, :ID, :ID, :ID, :K, 1)",
                       {{"ID", id}, {"K", klasse}});
        conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, schlecker, schlecker2) values (1, :ID, :S1, :S2)",
                       {{"ID", id}, {"S1", schlecker}, {"S2", schlecker2}});
    }
    // Preview off: direct prints go to a PDF file (one in a missing folder
    // stands for a printer that cannot be reached).
    void printTo(const QString& file) {
        ZelvoConfig->SetVorschau(false);
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        report::setDefaultPrinterForTesting(printer.get());
    }
    // The report side holds a bare pointer to the printer, so it is withdrawn here, before the
    // fixture and its printer are destroyed.
    void TearDown() override {
        report::setDefaultPrinterForTesting(nullptr);
        ListDb::TearDown();
    }
    std::unique_ptr<QPrinter> printer;
    QList<int> ranked() {
        data::Query q(conn(), "select teilnehmer_id from ehrenaus order by rang");
        q.exec();
        QList<int> out;
        while (q.next()) out.append(q.value(0).toInt());
        return out;
    }
};

} // namespace

TEST_F(TeilerDb, CandidatesRankByTheirTwoBestTeilers) {
    kandidat(1, 1, 25.0, 30.0);
    kandidat(2, 1, 25.0, 9999.9);   // no second Teiler: behind an equal first with one
    kandidat(3, 2, 123.0, 300.0);   // pistol: 12.3 and 30.0
    kandidat(4, 3, 5.0, 6.0);       // class without the list
    kandidat(5, 1, 9999.9, 9999.9); // no Teiler
    kandidat(6, 1, {}, {});
    kandidat(7, 1, 40.0, 50.0);
    kandidat(8, 1, 40.0, 50.0);     // a full tie: consecutive ranks
    SchleckerwertungBerechnen();
    // The smaller Teiler wins. Candidate 3 leads because 123.0 divided by the pistol factor 10 is
    // 12.3, below the 25.0 of 1 and 2; undivided it would come last. Candidates 4, 5 and 6 get no
    // row at all.
    EXPECT_EQ(ranked(), (QList<int>{3, 1, 2, 7, 8}));
    EXPECT_DOUBLE_EQ(conn().selectValue("select t1 from ehrenaus where teilnehmer_id = 3").toDouble(), 12.3);
    EXPECT_DOUBLE_EQ(conn().selectValue("select t2 from ehrenaus where teilnehmer_id = 3").toDouble(), 30.0);
    EXPECT_FALSE(conn().inTransaction());

    ZelvoConfig->SetVorschau(true);
    // Must be set up before the call: the preview is modal, and Schleckerwertung does not return
    // until it is closed.
    testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
    Schleckerwertung();
    QFile csv(dir.filePath("export/TEILERWERTUNG.CSV"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // The heading, five ranked candidates and the empty piece behind the last line break: 1 + 5 +
    // 1 = 7.
    ASSERT_EQ(lines.size(), 7);
    // The literal is split after the byte order mark because a hex escape takes in every hex digit
    // that follows, here the B and E of BEWERB_ID. The \r stays since the text was split at \n
    // only.
    EXPECT_EQ(lines[0], "\xEF\xBB\xBF" "BEWERB_ID;TEILNEHMER_ID;NAME;VEREIN;T1;T2;T3;T4;T5;SUMME;RANG;SCHUETZEN_NR;"
                        "KLASSE_BEZEICHNUNG\r");
    // Numbers have a decimal comma, the unused T3 to T5 stay empty, and SUMME is 12.3 + 30 = 42.3.
    EXPECT_TRUE(lines[1].startsWith("1;3;S3 V;;12,3;30;;;;42,3;1;3;")) << lines[1].toStdString();
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Bester Teiler'"), 1);
}

// With the preview off the list goes to the printer at once: no printer
// dialog, and the report log has its row.
TEST_F(TeilerDb, WithThePreviewOffTheListPrintsWithoutADialog) {
    kandidat(1, 1, 25.0, 30.0);
    printTo(dir.filePath("gedruckt.pdf"));
    bool dialogShown = false;
    QTimer watch;
    // A modal dialog runs its own event loop, in which this timer still fires. Closing the dialog
    // makes the test fail instead of hang.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget()) {
            dialogShown = true;
            QApplication::activeModalWidget()->close();
        }
    });
    watch.start(20);
    Schleckerwertung();
    watch.stop();
    EXPECT_FALSE(dialogShown);
    // The size of a missing file is 0, so this also covers a print that wrote no file.
    EXPECT_GT(QFileInfo(dir.filePath("gedruckt.pdf")).size(), 0);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Bester Teiler'"), 1);
}

// With the preview off and no printer to reach, the list still writes its
// CSV copy and its stored report; then it says that it could not be printed
// and where its CSV went.
TEST_F(TeilerDb, WithThePreviewOffAndNoPrinterTheOtherOutputsAreWritten) {
    kandidat(1, 1, 25.0, 30.0);
    printTo(dir.filePath("kein/drucker.pdf"));
    platform::ScriptedMessages msgs;
    EXPECT_NO_THROW(Schleckerwertung());
    EXPECT_TRUE(msgs.texts().isEmpty()) << "told once the list is done";
    // The message is posted for later, not shown within the call; it appears only when the events
    // run.
    QCoreApplication::processEvents();
    const QString csv = dir.filePath("export/TEILERWERTUNG.CSV");
    EXPECT_TRUE(QFile::exists(csv));
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Bester Teiler'"), 1);
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].kind, platform::MessageKind::Error);
    const QString text = msgs.shown()[0].text;
    EXPECT_TRUE(
        text.startsWith("Die Liste konnte nicht gedruckt werden:\n„Bester Teiler“: Der Drucker kann nicht "
                        "angesprochen werden.\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(csv))) << text.toStdString();
}

// The first calculation gives 2 before 1 (20 against 25). With 10 for candidate 1 a second one
// would turn the order round, but the trigger breaks it off when rank 2 is written. The old order
// afterwards shows that the whole calculation was rolled back.
TEST_F(TeilerDb, AFailureBringsTheEarlierRowsBack) {
    kandidat(1, 1, 25.0, 30.0);
    kandidat(2, 1, 20.0, 30.0);
    SchleckerwertungBerechnen();
    conn().execute("update durchgang set schlecker = 10 where teilnehmer_id = 1");
    // Created only now, since the first calculation has to succeed.
    conn().execute("create trigger ehrenaus_fehler for ehrenaus before update as begin "
                   "if (new.rang = 2) then new.rang = 1 / 0; end");
    EXPECT_THROW(SchleckerwertungBerechnen(), data::DbError);
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(ranked(), (QList<int>{2, 1}));
}

TEST_F(TeilerDb, ThePrintButtonRestoresTheFrameAfterAFailureAndShowsIt) {
    // A kind for which list 3 is refused with a message, while list 5 still gets as far as the
    // calculation.
    conn().execute("update bewerb set bew_art_id = 3 where bewerb_id = 1");
    dm().TBewerb.Refresh();
    platform::ScriptedMessages messages;
    QList<bool> locks;
    MeisterDruckAuftrag a;
    a.liste = 3;
    a.sperren = [&](bool on) { locks.append(on); };
    MeisterDrucken(a);
    EXPECT_TRUE(messages.contains(platform::MessageKind::Information,
                                  "Diese Liste ist bei dieser Bewerbsart nicht möglich!"));

    kandidat(1, 1, 25.0, 30.0);
    // Fires on the first row inserted, so it needs the candidate above to have any effect.
    conn().execute("create trigger ehrenaus_fehler for ehrenaus before insert as begin new.rang = 1 / 0; end");
    a.liste = 5;
    MeisterDrucken(a);
    // One pair for each call: the lock is released after the refusal as well as after the database
    // error.
    EXPECT_EQ(locks, (QList<bool>{true, false, true, false}));
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.shown().last().kind, platform::MessageKind::Error);
    EXPECT_FALSE(conn().inTransaction());
    // Null means that no wait cursor is left on the application's stack.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TeilerDb, TheLongestNameAndClubAreListedWhole) {
    // A family and a first name of 20 characters each and a club name of 50,
    // the widest the register holds.
    const QString zuname = QString::fromUtf8("Müller-Lüdenscheidtö");
    const QString vorname = QString::fromUtf8("Hans-Jürgen-Björnäöü");
    const QString verein = QString::fromUtf8("Schützengesellschaft Großgmain-Oberföhring e.V. 12");
    // Counts characters, not UTF-8 bytes, in which an umlaut takes two. The three checks keep the
    // test at the full lengths if a text is edited.
    ASSERT_EQ(zuname.size(), 20);
    ASSERT_EQ(vorname.size(), 20);
    ASSERT_EQ(verein.size(), 50);
    conn().execute("insert into vereine (verein_id, bezeichnung) values (2, :V)", {{"V", verein}});
    kandidat(1, 1, 25.0, 30.0);
    conn().execute("update schuetzen set zuname = :Z, vorname = :V where schuetzen_id = 1",
                   {{"Z", zuname}, {"V", vorname}});
    conn().execute("update teilnehmer set verein_id = 2 where teilnehmer_id = 1");
    SchleckerwertungBerechnen();
    // Both names and the blank make 20 + 1 + 20 = 41 characters, which the name column has to hold
    // uncut.
    EXPECT_EQ(conn().selectValue("select name from ehrenaus where teilnehmer_id = 1").toString(),
              zuname + ' ' + vorname);
    EXPECT_EQ(conn().selectValue("select verein from ehrenaus where teilnehmer_id = 1").toString(), verein);
    EXPECT_EQ(ranked(), (QList<int>{1}));
}

// A right-aligned number heading and the text heading after it keep a gap.
TEST_F(TeilerDb, TheColumnHeadingsStandApart) {
    kandidat(1, 1, 25.0, 30.0);
    SchleckerwertungBerechnen();
    TfrmReportBesterTeiler form;
    form.Setup(dm().TBewerb);
    form.Open();
    const InspectedPage page = inspectPage(form.RLReport.prepare(), 0);
    QFont font = form.RLReport.defaultFont();
    font.setBold(true);
    for (auto [left, right] : {std::pair{"S. Nr.", "Name"}, std::pair{"T2", "Verein"}}) {
        SCOPED_TRACE(left);
        const DrawnText* l = page.find(left);
        const DrawnText* r = page.find(right);
        ASSERT_TRUE(l && r);
        // Measured at the size at which the heading was drawn, since the width depends on it.
        font.setPixelSize(l->pixelSize);
        const double end = l->baseline.x() + QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(left));
        // The baseline starts at the left edge of the text. At size 10, a heading that starts at
        // 100 and is 30 wide ends at 130, so the next may start at 140 at the earliest.
        EXPECT_GE(r->baseline.x() - end, l->pixelSize) << "about a letter's width between them";
    }
}
