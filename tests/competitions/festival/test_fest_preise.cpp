/*
 * Checks the prize lists of a festival: which ranks earn a prize, how winners and page heads are
 * printed, and how the dialog for several competitions behaves. Tests write participants, ranks
 * and numbers of prizes by SQL. auswahl then reads the rows of the print form's query, while
 * zeilen lays the report out and rebuilds its columns from the drawn texts. Print runs end in a
 * PDF file in the test folder, as SetUp sets a printer of its own and turns the preview off.
 */
#include "FestivalFixture.h"

#include "competitions/festival/FestGesamt.h"
#include "competitions/festival/FestPreise.h"
#include "competitions/festival/Preisauswertung.h"
#include "competitions/festival/festival.h"
#include "core/widgets/dialoge.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"

#include "PageInspector.h"
#include "TestSupport.h"

#include <QDir>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <map>

using testsupport::whenModal;

namespace {

// One printed prize line: shooter number, surname, first name, target or
// sub-competition, class, rank ("" where nothing is printed).
using Zeile = QStringList;

// The detail lines of a laid-out prize list, read off the pages by column.
QList<Zeile> zeilen(report::Report& r) {
    // Left edges of the six columns, measured from the left of the body; the rank column depends
    // on the body width. They follow the report's layout, so a column moved there has to be moved
    // here too.
    const double spalten[] = {0, 55, 180, 300, 510, r.bodyWidth() - 45};
    QList<Zeile> out;
    for (const InspectedPage& page : inspectAll(r.prepare())) {
        // Texts with the same baseline form one line, and the map gives the lines sorted by
        // height.
        std::map<double, Zeile> nachHoehe;
        for (const DrawnText& t : page.texts) {
            const double x = t.baseline.x() - r.bodyRect().left();
            int spalte = 0;
            // The last column that starts at or before x wins, with a tolerance of 1: a text at
            // 179.5 belongs to the column from 180.
            for (int i = 0; i < 6; ++i)
                if (x >= spalten[i] - 1) spalte = i;
            Zeile& z = nachHoehe[t.baseline.y()];
            if (z.isEmpty()) z = Zeile(6);
            z[spalte] += t.text;
        }
        for (const auto& [y, z] : nachHoehe) {
            // A line counts as a prize if its rank column holds a whole number; the head with
            // "Rang" falls out here.
            bool zahl = false;
            z[5].toInt(&zahl);
            if (zahl) out << z;
        }
    }
    return out;
}

// Festival 1 "Schützenfest" with sub-competition 1 "Luftgewehr" (class 1: master 7 "Herren", class 2:
// master 8) and honour target 1 "Festscheibe"; prizes and ranks are set per test.
class FestPreise : public FestivalDb {
protected:
    void SetUp() override {
        FestivalDb::SetUp();
        conn().execute("update klassen set bezeichnung = 'Herren' where klassen_id = 7");
        conn().execute("update klassen set bezeichnung = 'Damen' where klassen_id = 8");
        fest(1);
        unterbewerb(1, 1, "Luftgewehr", "1", 10, 4, 2);
        festklasse(1, 1, 1, 7);
        festklasse(1, 1, 2, 8);
        ehrenbewerb(1, 1, "Festscheibe", 3);
        oeffne(1);
        folder = dir.filePath("export");
        QDir().mkpath(folder);
        ZelvoConfig->SetDatebExportPfad(folder);
        // Without a preview a print goes straight to the default printer, which is set below to
        // write a PDF file.
        ZelvoConfig->SetVorschau(false);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("druck.pdf"));
        report::setDefaultPrinterForTesting(&printer);
    }
    void TearDown() override {
        // The printer is a member of the fixture, so the report code must let go of its pointer
        // before the fixture is destroyed.
        report::setDefaultPrinterForTesting(nullptr);
        FestivalDb::TearDown();
    }
    void ehrenbewerb(int bewerbId, int id, const QString& name, const QVariant& preise) {
        conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                       "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                       "ehren_anzahl_gesamt, faktor_pistole, bezugsteiler, anzahl_preise) "
                       "values (:B, :E, :N, 3, 1, 1, 1, '+', 1, 2, 2.9, 0, :P)",
                       {{"B", bewerbId}, {"E", id}, {"N", name}, {"P", preise}});
    }
    // The update goes by the class id alone, so it reaches classes of that number in other
    // competitions too. A null leaves the class without a number of prizes.
    void preise(int festklasse, const QVariant& anzahl) {
        conn().execute("update festklassen set anzahl_preise = :P where festklassen_id = :F",
                       {{"P", anzahl}, {"F", festklasse}});
    }
    // Participant t of competition b for shooter s with shooter number nr.
    void teilnahme(int b, int t, int s, int nr, const QString& zuname = "Huber",
                   const QString& vorname = "Anna") {
        // One shooter may take part in several competitions, so his master row is inserted or, if
        // it is there, updated; the name of the last call stays.
        conn().execute(
            "update or insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, "
            "status) values (:S, :Z, :V, '1990-01-01', 1, 'A') matching (schuetzen_id)",
            {{"S", s}, {"Z", zuname}, {"V", vorname}});
        conn().execute(
            "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
            "turnierklassen_id, verein_id, scheibe_von, scheibe_bis) values (:B, :T, :S, :N, 1, 1, 0, 0)",
            {{"B", b}, {"T", t}, {"S", s}, {"N", nr}});
    }
    void klassenRang(int b, int t, int festklasse, const QVariant& rang, int unterbewerb = 1) {
        // The entry has to come first, as the rank is put on the row it makes and the update would
        // otherwise match nothing.
        eintrag(b, unterbewerb, t, festklasse);
        conn().execute(
            "update festteilnehmerklassen set rang = :R where bewerb_id = :B and teilnehmer_id = :T "
            "and unterbewerb_id = :U",
            {{"R", rang}, {"B", b}, {"T", t}, {"U", unterbewerb}});
    }
    void ehrenRang(int b, int e, int t, const QVariant& rang) {
        conn().execute("insert into ehrenergebnis (bewerb_id, ehrenbewerb_id, teilnehmer_id, rang) "
                       "values (:B, :E, :T, :R)",
                       {{"B", b}, {"E", e}, {"T", t}, {"R", rang}});
    }
    // Prize rows of the print page's list: "number surname target class rank".
    QStringList auswahl(int bewerbId = 1) {
        TfrmReportFestPreisauswertung form(bewerbId);
        form.Open();
        QStringList rows;
        // The fields are joined with blanks, so an empty class shows as two blanks in a row, as in
        // "1 A Glücksscheibe  2".
        data::Dataset& q = form.QPreise();
        for (q.First(); !q.Eof(); q.Next())
            rows << QStringList{q.FieldByName("SCHUETZEN_NR").AsString(), q.FieldByName("ZUNAME").AsString(),
                                q.FieldByName("UNTERBEWERB").AsString(),
                                q.FieldByName("KLASSEN_BEZEICHNUNG").AsString(),
                                q.FieldByName("RANG").AsString()}
                        .join(' ');
        return rows;
    }

    QString folder;
    QPrinter printer{QPrinter::HighResolution};
};

TEST_F(FestPreise, OnlyRanksWithinTheNumberOfPrizesAreListed) {
    preise(1, 3); // class 2 keeps no number of prizes
    ehrenbewerb(1, 2, "Glücksscheibe", 2);
    ehrenbewerb(1, 3, "Leerscheibe", QVariant());
    const char* namen[] = {"A", "B", "C", "D", "E"};
    // Class ranks run from 1 to 4 with three prizes, so D falls out. On target 2 A has rank 2, B
    // rank 1 and C rank 3 with two prizes, so C gets none there. Target 3 and class 2 have no
    // number of prizes and give none, even for rank 1.
    for (int t = 1; t <= 4; ++t) {
        teilnahme(1, t, t, t, namen[t - 1]);
        klassenRang(1, t, 1, t);
        const QVariant rang[] = {2, 1, 3, QVariant()}; // 4 has no rank on the target
        ehrenRang(1, 2, t, rang[t - 1]);
        ehrenRang(1, 3, t, t);
    }
    teilnahme(1, 5, 5, 5, namen[4]);
    klassenRang(1, 5, 2, 1);
    // Within one person the rows follow the rank, whether of a class or a target: B's rank 1 on
    // the target stands before his rank 2 in the class.
    EXPECT_EQ(auswahl(),
              (QStringList{"1 A Luftgewehr Herren 1", "1 A Glücksscheibe  2", "2 B Glücksscheibe  1",
                           "2 B Luftgewehr Herren 2", "3 C Luftgewehr Herren 3"}));
}

TEST_F(FestPreise, AWinnerIsNamedOnceAboveHisPrizes) {
    preise(1, 3);
    teilnahme(1, 1, 1, 12, "Huber", "Anna");
    teilnahme(1, 2, 2, 3, "Maier", "Bert");
    ehrenRang(1, 1, 1, 1);
    klassenRang(1, 1, 1, 2);
    klassenRang(1, 2, 1, 1);
    TfrmReportFestPreisauswertung form(1);
    form.Open();
    // The list does not go by shooter number, as 12 stands before 3. Huber's second line leaves
    // number and name blank.
    EXPECT_EQ(zeilen(form.RLReport()), (QList<Zeile>{{"12", "Huber", "Anna", "Festscheibe", "", "1"},
                                                     {"", "", "", "Luftgewehr", "Herren", "2"},
                                                     {"3", "Maier", "Bert", "Luftgewehr", "Herren", "1"}}));
    // The honour prize's class is an empty text here, no value in the dialog's list.
    form.QPreise().First();
    // Huber's honour prize is the first row in both forms, as it has rank 1. An empty text and a
    // null read alike through AsString, so the fields themselves are checked.
    EXPECT_FALSE(form.QPreise().FieldByName("KLASSEN_BEZEICHNUNG").IsNull());
    TfrmReportPreisauswertung dialogs({1});
    dialogs.Open();
    dialogs.QPreise().First();
    EXPECT_TRUE(dialogs.QPreise().FieldByName("KLASSEN_BEZEICHNUNG").IsNull());
}

TEST_F(FestPreise, ThePageHeadNamesTheCompetition) {
    // No ranks are set, so there is no prize to list; the first page must still come out with its
    // head and page number.
    TfrmReportFestPreisauswertung form(1);
    form.Open();
    const InspectedPage page = inspectPage(form.RLReport().prepare(), 0);
    for (const char* text : {"Preisauswertung", "Schützenfest", "01.06.2026 - 03.06.2026", "S.Nr.",
                             "Teilnehmer", "Bewerb", "Klasse", "Rang", "Seite 1"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text;
}

// Across competitions the dialog names a person once, by his shooter of the master data.
TEST_F(FestPreise, TheDialogsListNamesEachShooterOnce) {
    preise(1, 3);
    fest(2, "Herbstfest");
    unterbewerb(2, 1, "Luftpistole", "1", 10, 4, 2);
    festklasse(2, 1, 1, 7);
    // Reaches the class of competition 2 as well, which did not exist yet when preise(1, 3) ran.
    conn().execute("update festklassen set anzahl_preise = 3");
    struct Fall {
        const char* name;
        QList<QList<int>> teilnahmen; // competition, participant, shooter, number
        QList<Zeile> erwartet;
    };
    // One shooter with two numbers is one person and is named once, with the first number, 5.
    // Shooters 100 and 101 share a name but not the id, so both are named.
    const Fall faelle[] = {
        {"one shooter, numbers 5 and 7",
         {{1, 1, 100, 5}, {2, 1, 100, 7}},
         {{"5", "Huber", "Anna", "Luftgewehr", "Herren", "1"}, {"", "", "", "Luftpistole", "Herren", "1"}}},
        {"two shooters of one name",
         {{1, 1, 100, 5}, {1, 2, 101, 6}},
         {{"5", "Huber", "Anna", "Luftgewehr", "Herren", "1"},
          {"6", "Huber", "Anna", "Luftgewehr", "Herren", "1"}}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        conn().execute("delete from festteilnehmerklassen");
        conn().execute("delete from teilnehmer");
        for (const QList<int>& t : f.teilnahmen) {
            teilnahme(t[0], t[1], t[2], t[3]);
            klassenRang(t[0], t[1], 1, 1);
        }
        TfrmReportPreisauswertung form({1, 2});
        form.Open();
        EXPECT_EQ(zeilen(form.RLReport()), f.erwartet);
        // A second layout starts again with nobody remembered.
        EXPECT_EQ(zeilen(form.RLReport()), f.erwartet);
        const InspectedPage page = inspectPage(form.RLReport().prepared(), 0);
        EXPECT_TRUE(page.contains("Preisauswertung"));
        // The list spans two competitions, so its head must not carry the name of one.
        EXPECT_FALSE(page.contains("Schützenfest"));
    }
}

TEST_F(FestPreise, ClassPrizesFollowTheLastOverallList) {
    preise(1, 3);
    auto serie = [this](int t, double summe) {
        for (int s = 1; s <= 2; ++s)
            conn().execute(
                "insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, summe) "
                "values (1, 1, :T, :S, :SU)",
                {{"T", t}, {"S", s}, {"SU", summe}});
    };
    for (int t = 1; t <= 4; ++t) {
        teilnahme(1, t, t, t, QString("Dame%1").arg(t));
        eintrag(1, 1, t, 2);
        serie(t, 99 - t);
    }
    teilnahme(1, 5, 5, 5, "Herr");
    eintrag(1, 1, 5, 1);
    serie(5, 80);
    // Ungrouped, the four of class 2 with 98 to 95 a series take ranks 1 to 4. Herr with 80 comes
    // fifth, beyond the three prizes of his class, and class 2 has no number of prizes, so the
    // list is empty. Grouped, he is first in his class and gets a prize. The form thus takes the
    // ranks that the last calculation stored.
    festgesamt::Lauf l;
    festgesamt::Berechnen(*DM1, 1, 1, l);
    EXPECT_TRUE(auswahl().isEmpty());
    l.gruppiert = true;
    festgesamt::Berechnen(*DM1, 1, 1, l);
    EXPECT_EQ(auswahl(), QStringList{"5 Herr Luftgewehr Herren 1"});
}

TEST_F(FestPreise, TheDialogOffersTheFestivalsNewestFirst) {
    auto bewerb = [this](int id, int art, QDate von, QDate bis) {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung, datum_von, datum_bis) "
                       "values (:ID, :N, :A, 'F', 1, 'F', 'N', :V, :B)",
                       {{"ID", id},
                        {"N", QString("Bewerb %1").arg(id)},
                        {"A", art},
                        {"V", QDateTime(von, QTime())},
                        {"B", QDateTime(bis, QTime())}});
    };
    // All three start on 1 July. Competitions 3 and 4 end later than 2 and stand before it, and
    // between equals the higher id comes first, so 4 precedes 3. Competition 5 starts last of all
    // but has another bew_art_id and must not appear.
    bewerb(2, 10, {2026, 7, 1}, {2026, 7, 2});
    bewerb(3, 10, {2026, 7, 1}, {2026, 7, 5});
    bewerb(4, 10, {2026, 7, 1}, {2026, 7, 5});
    bewerb(5, 1, {2026, 8, 1}, {2026, 8, 1});
    TfrmPreisauswertung dlg;
    dlg.show();
    data::Dataset& q = dlg.QBewerbe();
    ASSERT_TRUE(q.Active());
    QList<int> ids;
    for (int row = 0; row < q.RecordCount(); ++row)
        ids << q.valueAt(row, q.FieldByName("BEWERB_ID").Index()).toInt();
    EXPECT_EQ(ids, (QList<int>{4, 3, 2, 1}));
    QAbstractItemModel* m = dlg.DBGridBEWERBE->model();
    QStringList heads;
    for (int c = 0; c < m->columnCount(); ++c)
        heads << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(heads, (QStringList{"ID", "Bezeichnung", "Von", "Bis"}));
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "01.07.2026");
    EXPECT_TRUE(m->flags(m->index(0, 0)) & Qt::ItemIsUserCheckable);
    dlg.close();
    EXPECT_FALSE(q.Active());
}

TEST_F(FestPreise, PrintingWithoutATickIsRefusedBeforeAnyQuery) {
    TfrmPreisauswertung dlg;
    dlg.show();
    QStringList statements;
    // Set after show(), so the queries that fill the dialog are not counted. The trace refers to
    // the local statements and is removed right after the click.
    DM1->IBODatabase.setTrace([&](const QString& sql, qint64, bool) { statements << sql; });
    dlg.ButtonDRUCKEN->click();
    DM1->IBODatabase.setTrace({});
    EXPECT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().value(0).text, "Sie müssen mindestens einen Bewerb auswählen!");
    EXPECT_TRUE(statements.isEmpty()) << statements.join('\n').toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("druck.pdf")));
}

// Both lists print without a report-log row or a CSV copy; the dialog stays open on its row.
TEST_F(FestPreise, TheListsLeaveNoLogAndNoFile) {
    preise(1, 3);
    teilnahme(1, 1, 1, 1);
    klassenRang(1, 1, 1, 1);
    fest(2, "Herbstfest");
    Preisauswertung(1);
    EXPECT_GT(QFileInfo(dir.filePath("druck.pdf")).size(), 0);
    // Removed so that the size check after the dialog's print can be met by a new file alone.
    QFile::remove(dir.filePath("druck.pdf"));

    TfrmPreisauswertung dlg;
    dlg.show();
    // The second row is made current, so the checks below notice if printing moves the dataset or
    // the grid back to the first.
    dlg.DBGridBEWERBE->setCurrentIndex(dlg.DBGridBEWERBE->model()->index(1, 1));
    const int aktuell = dlg.QBewerbe().FieldByName("BEWERB_ID").AsInteger();
    dlg.SetAngehakt(1, true);
    dlg.SetAngehakt(2, true);
    dlg.ButtonDRUCKEN->click();
    EXPECT_GT(QFileInfo(dir.filePath("druck.pdf")).size(), 0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.QBewerbe().FieldByName("BEWERB_ID").AsInteger(), aktuell);
    EXPECT_EQ(dlg.DBGridBEWERBE->currentIndex().row(), 1);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(conn().selectValue("select count(*) from report_log").toInt(), 0);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(FestPreise, TheMainMenuRunsTheDialog) {
    RegisterFestival();
    // The handler is set up before RunDialog, which does not return until the modal dialog is
    // closed. Cancelling still gives true, so the result does not tell whether anything was
    // printed.
    whenModal<TfrmPreisauswertung>([](TfrmPreisauswertung* d) {
        EXPECT_EQ(d->windowTitle(), "Preisauswertung");
        d->ButtonABBRUCH->click();
    });
    EXPECT_TRUE(RunDialog("Preisauswertung", nullptr));
}

} // namespace
