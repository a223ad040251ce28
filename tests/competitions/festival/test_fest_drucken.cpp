/*
 * Builds the printed lists of a shooting festival from a test database and checks both the page
 * that starts them and the finished forms. FestDruckDb lays down the festival, sends printing into
 * a PDF file and is the base of the other fixtures here. Tests of the page put recording lambdas
 * in place of the lists, while tests of the forms hook into GesamtDruck or MannschaftDruck, run
 * the real evaluation and inspect the form built from its result. A change made by plain SQL to
 * the competition or sub-competition is followed by a Refresh, so that the evaluation reads it
 * through dm(). The hooks outlive a test, which is why TearDown replaces them.
 */
#include "FestivalFixture.h"

#include "PageInspector.h"
#include "competitions/championship/SuchBox.h"
#include "competitions/festival/FestGesamt.h"
#include "competitions/festival/FestListen.h"
#include "competitions/festival/FestMannschaftswertung.h"
#include "competitions/festival/FestPreise.h"
#include "competitions/festival/FrameFestDrucken.h"
#include "core/printing/DatasetRowSource.h"
#include "core/printing/printhelper.h"
#include "platform/Folders.h"
#include "report/Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Festival 1 (1 to 3 June) with the sub-competitions 1 "Luftgewehr" and 2 "Zimmerstutzen", the
// classes "Herren" (master 7) and "Damen" (master 8) in sub-competition 1, lists printed
// straight into a PDF file.
class FestDruckDb : public FestivalDb {
protected:
    // The festival rows are written before oeffne(1) opens it. Both "Herren" and "Damen" belong to
    // sub-competition 1, so sub-competition 2 stays without classes, which the page test uses to
    // see the class box run empty.
    void SetUp() override {
        FestivalDb::SetUp();
        conn().execute("update klassen set bezeichnung = 'Herren' where klassen_id = 7");
        conn().execute("update klassen set bezeichnung = 'Damen' where klassen_id = 8");
        fest(1);
        unterbewerb(1, 1, "Luftgewehr", "1", 10, 40, 4);
        unterbewerb(1, 2, "Zimmerstutzen", "1", 10, 40, 4);
        festklasse(1, 1, 1, 7);
        festklasse(1, 1, 2, 8);
        oeffne(1);
        folder = dir.filePath("export");
        // The export folder lies below the temporary directory and has to be created first; the
        // CSV files of the lists are looked for there.
        QDir().mkpath(folder);
        ZelvoConfig->SetDatebExportPfad(folder);
        // With the preview off a list goes straight to the printer set below. FestLangeNamen turns
        // it on again after this SetUp has run.
        ZelvoConfig->SetVorschau(false);
        platform::setCommonAppDataDirForTesting(appData.path());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("liste.pdf"));
        // The report code keeps a plain pointer to the member printer, so TearDown has to take it
        // back before the fixture is destroyed.
        report::setDefaultPrinterForTesting(&printer);
    }
    void TearDown() override {
        report::setDefaultPrinterForTesting(nullptr);
        // The hooks installed by the tests capture locals and the fixture by reference. An empty
        // function in their place keeps a later evaluation from calling into a test that has
        // ended.
        festgesamt::GesamtDruck() = [](const festgesamt::Druck&) {};
        festmannschaftswertung::MannschaftDruck() = [](const festmannschaftswertung::Druck&) {};
        platform::setCommonAppDataDirForTesting({});
        FestivalDb::TearDown();
    }
    // Writes one series total for participant t under the series number n. The competition is
    // fixed to 1, and the sub-competition is 1 unless the caller names another.
    void serie(int t, int n, double summe, const QString& mark = "F", int unterbewerbId = 1) {
        conn().execute("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, summe, "
                       "mannschaft) values (1, :U, :T, :N, :S, :M)",
                       {{"U", unterbewerbId}, {"T", t}, {"N", n}, {"S", summe}, {"M", mark}});
    }
    QString folder;
    QTemporaryDir appData;
    QPrinter printer{QPrinter::HighResolution};
};

// The words of the first page of a built list.
QStringList woerter(festlisten::Liste& l) {
    // prepare() runs the layout, so callbacks set on a band beforehand fire during this call. An
    // entry may contain blanks: the tests look for "Team 2" or "Name201 V" as one entry.
    return inspectPage(l.report->prepare(), 0).words();
}

// ------------------------------------------------------------------ the frame

class FrameFestDrucken : public FestDruckDb {
protected:
    // Creates the page together with the honour competition 4, whose number comes back in the call
    // "ehren 4". With doubles the lists only write their name and arguments into calls; with false
    // the list functions stay as they are and the caller installs the real ones.
    void zeige(bool doubles = true) {
        conn().execute(
            "insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
            "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
            "ehren_anzahl_gesamt, faktor_pistole) values (1, 4, 'Königsscheibe', 3, 1, 0, 1, 'A', 1, "
            "1, 1)");
        frame = std::make_unique<TfrmFrameFestDrucken>();
        // Records each switch of the menu, so a test can see that it goes off before a list and on
        // again afterwards.
        frame->EnableMenu = [this](bool on) { menus << on; };
        if (!doubles) {
            frame->show();
            frame->InitStatus(nullptr);
            return;
        }
        auto& l = frame->Liste;
        l.gesamt = [this](int art) { calls << QString("gesamt %1").arg(art); };
        l.mannschaft = [this](int typ) {
            calls << QString("mannschaft %1").arg(typ);
            dm().TUnterbewerb.Last(); // a list may move the sub-competition
        };
        l.ehrenscheiben = [this](int id) { calls << QString("ehren %1").arg(id); };
        // Makes a recorder for the lists that take a date range. The inner lambda copies n,
        // because it is called long after datum has returned; n points to a string literal and so
        // stays valid.
        auto datum = [this](const char* n) {
            return [this, n](const QDate& a, const QDate& b) {
                calls << QString("%1 %2 %3").arg(n, a.toString("dd.MM."), b.toString("dd.MM."));
            };
        };
        l.abzeichen = datum("abzeichen");
        l.munition = datum("munition");
        l.serien = datum("serien");
        l.teilnehmer = [this](int sort) { calls << QString("teilnehmer %1").arg(sort); };
        l.preise = [this] { calls << "preise"; };
        frame->show();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // The page is left and destroyed while the database is still there; the base class is torn
        // down after it. frame is null if a test ended before zeige created it.
        if (frame) frame->Exit();
        frame.reset();
        FestDruckDb::TearDown();
    }
    // Enabled: class box, honour box, "Klassen gruppieren", the two dates, sort box.
    QString enabled() {
        // Gives one digit per control in the order named above, 1 for enabled. "101001" means that
        // the class box, "Klassen gruppieren" and the sort box can be used and the other three
        // cannot.
        QString s;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 frame->JvDBSearchComboBoxKLASSEN, frame->JvDBSearchComboBoxEHRENBEWERB,
                 frame->CheckBoxKLASSEN, frame->JvDateEditVON, frame->JvDateEditBIS,
                 frame->ComboBoxTEILNEHMER_SORT})
            s += w->isEnabled() ? '1' : '0';
        return s;
    }
    std::unique_ptr<TfrmFrameFestDrucken> frame;
    QList<bool> menus;
    QStringList calls;
};

TEST_F(FrameFestDrucken, ShowingSetsTheDefaultsAndEachListEnablesItsChoices) {
    // Leaves the cursor on sub-competition 2, so that the check for 1 further down proves that
    // showing the page moves it to the first one.
    dm().TUnterbewerb.Last();
    zeige();
    EXPECT_EQ(frame->ItemIndex(), 0);
    EXPECT_EQ(frame->ComboBoxTEILNEHMER_SORT->currentIndex(), 0);
    EXPECT_TRUE(frame->CheckBoxKLASSEN->isChecked());
    EXPECT_FALSE(frame->CheckBoxVorschau->isChecked());
    EXPECT_TRUE(frame->ProgressBar->isHidden());
    // The two date fields start with the first and last day of the festival.
    EXPECT_EQ(frame->JvDateEditVON->date(), QDate(2026, 6, 1));
    EXPECT_EQ(frame->JvDateEditBIS->date(), QDate(2026, 6, 3));
    EXPECT_EQ(dm().TUnterbewerb.FieldByName("UNTERBEWERB_ID").AsInteger(), 1);
    EXPECT_EQ(frame->JvDBSearchComboBoxUNTERBEWERB->currentText(), "Luftgewehr");
    QStringList klassen;
    for (int i = 0; i < frame->JvDBSearchComboBoxKLASSEN->count(); ++i)
        klassen << frame->JvDBSearchComboBoxKLASSEN->itemText(i);
    EXPECT_EQ(klassen, (QStringList{"Damen", "Herren"}));
    // The signal is raised directly, as a choice by the user would raise it. The page must then
    // move the dataset and refill the class box from the new sub-competition.
    frame->JvDBSearchComboBoxUNTERBEWERB->activated(1); // "Zimmerstutzen", no classes
    EXPECT_EQ(dm().TUnterbewerb.FieldByName("UNTERBEWERB_ID").AsInteger(), 2);
    EXPECT_EQ(frame->JvDBSearchComboBoxKLASSEN->count(), 0);

    // One pattern for each of the eleven lists, in the order of RadioItems. The sort box is
    // enabled in each pattern; the two dates are enabled just for items 6 to 8, the honour box for
    // item 5 and the class box for item 1.
    const char* erwartet[] = {"001001", "101001", "000001", "000001", "000001", "010001",
                              "000111", "000111", "000111", "000001", "000001"};
    for (int item = 0; item < 11; ++item) {
        frame->RadioItems[size_t(item)]->click();
        EXPECT_EQ(enabled(), erwartet[item]) << item;
    }

    // The first click turns the preview on and the second turns it off. The stored "N" is looked
    // up outside the '$$GLOBAL$$' rows, so the setting has to be kept under a station's own name.
    frame->CheckBoxVorschau->click();
    EXPECT_TRUE(ZelvoConfig->GetVorschau());
    frame->CheckBoxVorschau->click();
    EXPECT_EQ(conn()
                  .selectValue("select wert from konfig where pc <> '$$GLOBAL$$' and var = 'VORSCHAU'")
                  .toString(),
              "N");
}

TEST_F(FrameFestDrucken, EachListIsCalledWithItsChoices) {
    zeige();
    // Moves the first date away from its default. The expected "02.06. 03.06." then shows that the
    // lists receive what stands in the fields and not the days of the festival.
    frame->JvDateEditVON->setDate(QDate(2026, 6, 2));
    const char* erwartet[] = {"gesamt 1",
                              "gesamt 2",
                              "mannschaft 1",
                              "mannschaft 2",
                              "mannschaft 3",
                              "ehren 4",
                              "abzeichen 02.06. 03.06.",
                              "munition 02.06. 03.06.",
                              "serien 02.06. 03.06.",
                              "teilnehmer 0",
                              "preise"};
    // Clearing calls in each round lets the comparison with a one-element list also catch a button
    // click that starts two lists.
    for (int item = 0; item < 11; ++item) {
        calls.clear();
        frame->SetItemIndex(item);
        frame->ButtonDRUCKEN->click();
        EXPECT_EQ(calls, QStringList{erwartet[item]}) << item;
        // The recorder for the team lists moves to the last sub-competition, so items 2 to 4 hold
        // here only if the page puts the cursor back to 1 after printing.
        EXPECT_EQ(dm().TUnterbewerb.FieldByName("UNTERBEWERB_ID").AsInteger(), 1) << item;
    }
    frame->SetItemIndex(9);
    // The sort argument is not the index of the box: index 1 is passed on as 1, but index 2 as 3.
    for (int sort : {1, 2}) {
        calls.clear();
        frame->ComboBoxTEILNEHMER_SORT->setCurrentIndex(sort);
        frame->ButtonDRUCKEN->click();
        EXPECT_EQ(calls, QStringList{QString("teilnehmer %1").arg(sort == 1 ? 1 : 3)});
    }
    // Eleven lists and two more sort orders make 13 prints, each with one "off" and one "on" for
    // the menu, hence 26 entries that end with "on".
    EXPECT_EQ(menus.size(), 26);
    EXPECT_TRUE(menus.last());
}

TEST_F(FrameFestDrucken, AFailingListIsShownAndTheButtonsComeBack) {
    zeige();
    // Replaces the recorder by one that moves the cursor and then throws, which is the point where
    // the page has to clean up without the list having finished.
    frame->Liste.mannschaft = [this](int) {
        dm().TUnterbewerb.Last();
        throw std::runtime_error("Liste kaputt");
    };
    frame->SetItemIndex(2);
    frame->ButtonDRUCKEN->click();
    EXPECT_EQ(messages.texts(), QStringList{"Liste kaputt"});
    EXPECT_TRUE(frame->ButtonDRUCKEN->isEnabled());
    // The menu has to come back even though the list threw, so exactly one "off" and one "on" are
    // expected.
    EXPECT_EQ(menus, (QList<bool>{false, true}));
    EXPECT_EQ(dm().TUnterbewerb.FieldByName("UNTERBEWERB_ID").AsInteger(), 2); // not reset
}

TEST_F(FrameFestDrucken, ATeamListRunsEndToEndAndKeepsTheSubCompetition) {
    // Participants 1 and 2 get one series each, with totals of 91 and 92, and are entered in class
    // 1.
    for (int t = 1; t <= 2; ++t) {
        teilnehmer(1, t);
        eintrag(1, 1, t, 1);
        serie(t, 1, 90 + t);
    }
    conn().execute("insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id, "
                   "festklassen_id) values (1, 1, 'Adler I', 1, 1)");
    // Puts everyone in the participant table into team 1, so the participants have to be stored
    // before this statement.
    conn().execute(
        "insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id, teilnehmer_id) "
        "select 1, 1, 1, teilnehmer_id from teilnehmer");
    // The page comes without recorders here, and InstallFestListen puts in the real lists before
    // the button is clicked.
    zeige(false);
    festlisten::InstallFestListen();
    frame->SetItemIndex(2);
    frame->ButtonDRUCKEN->click();
    // On failure the collected messages are printed, since an error inside a list reaches the test
    // just as a message box text.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Mannschaftsliste Luftgewehr'"), 1);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("FESTMANNSCHAFT.CSV")));
    EXPECT_EQ(frame->JvDBSearchComboBoxUNTERBEWERB->currentText(), "Luftgewehr");

    // The prize list of the competition prints from the same page.
    frame->SetItemIndex(10);
    // The size of the PDF says only that something was printed; the content of the prize list is
    // not looked at here.
    frame->ButtonDRUCKEN->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_GT(QFileInfo(dir.filePath("liste.pdf")).size(), 0);
}

// ------------------------------------------------------------------ the forms

TEST(FestListenWerte, LinesHeightsAndMemberCounts) {
    // Six series fit on a line: 13 series need 6 + 6 + 1, so 3 lines. zeilenGedruckt caps the
    // number of lines, and 0 means no cap, so the same 13 series with a cap of 2 take 2 lines.
    // Without any series one line remains.
    struct {
        int serien, zeilenGedruckt, zeilen;
    } faelle[] = {{13, 0, 3}, {13, 2, 2}, {0, 0, 1}, {6, 0, 1}, {7, 0, 2}, {60, 0, 10}};
    for (const auto& f : faelle)
        EXPECT_EQ(festlisten::GesamtZeilen(f.serien, f.zeilenGedruckt), f.zeilen) << f.serien;
    // The height for n lines, with 0 treated like 1. Each further line adds 24, except the fifth
    // and the ninth, which add 16: 128 becomes 144 and 216 becomes 232.
    const double hoehe[] = {56, 56, 80, 104, 128, 144, 168, 192, 216, 232, 256, 280, 304};
    for (int n = 0; n <= 12; ++n)
        EXPECT_EQ(festlisten::SerienBandHoehe(n), hoehe[n]) << n;
}

class FestGesamtForm : public FestDruckDb {
protected:
    // Participant t in class 1 with the given series totals.
    void schuetze(int t, const QList<double>& summen) {
        // Series are numbered from 1 while the list starts at 0, so summen[0] is stored as series
        // 1.
        teilnehmer(1, t, QString("Name%1").arg(t), "Vorname");
        eintrag(1, 1, t, 1);
        for (int n = 1; n <= summen.size(); ++n)
            serie(t, n, summen[n - 1]);
    }
    // The overall list with the seam recording the built form.
    void lauf(const std::function<void(festlisten::Liste&)>& pruefe) {
        // The hook holds pruefe by reference and so belongs to this call alone; a test that runs
        // an evaluation by itself has to install its own hook first.
        festgesamt::GesamtDruck() = [&](const festgesamt::Druck& d) {
            festlisten::Liste l = festlisten::BuildFestGesamt(d);
            pruefe(l);
        };
        // Tests change the sub-competition by SQL before they call lauf, so the dataset is read
        // again and the cursor put back on 1 before the evaluation uses it. A failed ASSERT here
        // leaves lauf, not the test.
        dm().TUnterbewerb.Refresh();
        ASSERT_TRUE(dm().LocateUnterbewerb(1, 1));
        festgesamt::GesamtAuswertung(dm(), festgesamt::Lauf{});
    }
};

TEST_F(FestGesamtForm, RowsShowTheirSeriesInLinesOfSix) {
    QList<double> dreizehn;
    // The totals run 90, 91, 92, 93, 94 and start over. Thirteen of them make 13 * 90 + 23 = 1193,
    // the total that is looked for below as "1.193".
    for (int n = 0; n < 13; ++n)
        dreizehn << 90 + n % 5;
    schuetze(1, dreizehn);
    schuetze(2, {80});
    // All 13 series have to count, or the total would not reach 1193.
    conn().execute("update unterbewerb set serien_gewertet = 13 where unterbewerb_id = 1");
    std::vector<double> hoehen;
    lauf([&](festlisten::Liste& l) {
        report::Band* zeile = l.report->band("Zeile");
        // Collects the height of each row after it is printed. It must be set before woerter,
        // which runs the layout.
        zeile->setAfterPrint([&](report::Band& b) { hoehen.push_back(b.height()); });
        const QStringList w = woerter(l);
        EXPECT_TRUE(w.contains("1.")) << w.join(" ").toStdString();
        EXPECT_TRUE(w.contains("1.193")) << w.join(" ").toStdString(); // 13 series, German grouping
    });
    // A line is 24 high: the first participant needs three lines, 72, and the second with a single
    // series needs one.
    EXPECT_EQ(hoehen, (std::vector<double>{72, 24}));
    // With at most two printed lines the first row shrinks to 48, while the row that needs just
    // one line keeps its 24.
    conn().execute("update unterbewerb set zeilen_gedruckt = 2 where unterbewerb_id = 1");
    hoehen.clear();
    lauf([&](festlisten::Liste& l) {
        l.report->band("Zeile")->setAfterPrint([&](report::Band& b) { hoehen.push_back(b.height()); });
        l.report->prepare();
    });
    EXPECT_EQ(hoehen, (std::vector<double>{48, 24}));
}

TEST_F(FestGesamtForm, TimesPrintWithTwoDecimalsAndZeroPrintsNothing) {
    // Three series are allowed but one is stored, so two places stay empty. They are the ones that
    // would show "0,00" if a zero were printed.
    conn().execute("update unterbewerb set wertungs_art = '6', serien_erlaubt = 3, serien_gewertet = 3 "
                   "where unterbewerb_id = 1");
    conn().execute("update bewerb set fest_total_anzeigen = 'T' where bewerb_id = 1");
    dm().TBewerb.Refresh();
    schuetze(1, {31.5});
    lauf([&](festlisten::Liste& l) {
        const QStringList w = woerter(l);
        EXPECT_EQ(w.count("31,50"), 3) << w.join(" ").toStdString(); // slot, total and "Total"
        EXPECT_FALSE(w.contains("0,00")) << w.join(" ").toStdString();
    });
}

TEST_F(FestGesamtForm, ThePrintMarkFollowsTheClassExportCount) {
    // The totals are 99, 98, 97 and 96, so each participant's rank equals the number.
    for (int t = 1; t <= 4; ++t)
        schuetze(t, {double(100 - t)});
    // With an export count of 3, rank 2 is marked "J" and rank 4 "N". A count of 0 marks nobody,
    // not even rank 1.
    struct {
        int exportAnzahl, rang;
        const char* druck;
    } faelle[] = {{3, 2, "J"}, {3, 4, "N"}, {0, 1, "N"}};
    for (const auto& f : faelle) {
        conn().execute("update festklassen set export_anzahl = :E where festklassen_id = 1",
                       {{"E", f.exportAnzahl}});
        lauf([&](festlisten::Liste& l) {
            // Walks through the rows of the form without printing it, as the mark is a value of
            // the row source.
            for (l.source->first(); !l.source->eof(); l.source->next())
                if (l.source->value("RANG").toInt() == f.rang) {
                    EXPECT_EQ(l.source->value("DRUCK").toString(), f.druck)
                        << f.exportAnzahl << " " << f.rang;
                }
        });
    }
}

TEST_F(FestGesamtForm, DeckSeriesCountTheTopValues) {
    // The deck list is made only when the competition asks for it, and the dataset has to be read
    // again to see the change.
    conn().execute("update bewerb set fest_deck = 'T' where bewerb_id = 1");
    dm().TBewerb.Refresh();
    schuetze(1, {100, 99, 99, 97});
    QList<int> gezaehlt;
    festgesamt::GesamtDruck() = [&](const festgesamt::Druck& d) {
        // The evaluation calls the hook for the overall list as well, which is skipped here. Four
        // collected values therefore also mean that the deck list came once.
        if (!d.deck) return;
        festlisten::Liste l = festlisten::BuildFestGesamt(d);
        l.source->first();
        for (int j = 1; j <= 4; ++j)
            gezaehlt << l.source->value(QString("C%1").arg(j)).toInt();
    };
    festgesamt::GesamtAuswertung(dm(), festgesamt::Lauf{});
    // C1 counts the series of 100, C2 those of 99, and so on down by one ring. Out of 100, 99, 99
    // and 97 come 1, 2, 0 and 1.
    EXPECT_EQ(gezaehlt, (QList<int>{1, 2, 0, 1}));

    // With tenths the columns begin higher: 109 falls into C1 and 108 into C2. The 99.5 and the
    // unchanged 97 lie below C4 and are not counted.
    conn().execute("update unterbewerb set zehntel = 'J' where unterbewerb_id = 1");
    conn().execute("update festserien set summe = 109 where serien_id = 1");
    conn().execute("update festserien set summe = 108 where serien_id = 2");
    conn().execute("update festserien set summe = 99.5 where serien_id = 3");
    // The evaluation has to see the new tenths setting. The hook from above is still installed and
    // appends to gezaehlt, which is why that is emptied before the second run.
    dm().TUnterbewerb.Refresh();
    ASSERT_TRUE(dm().LocateUnterbewerb(1, 1));
    gezaehlt.clear();
    festgesamt::GesamtAuswertung(dm(), festgesamt::Lauf{});
    EXPECT_EQ(gezaehlt, (QList<int>{1, 1, 0, 0}));
}

TEST_F(FestGesamtForm, TheListsStoreThemselvesInTheReportLog) {
    // Switching the deck series on makes a single evaluation produce two lists, and each has to
    // leave one entry under its own title.
    conn().execute("update bewerb set fest_deck = 'T' where bewerb_id = 1");
    dm().TBewerb.Refresh();
    schuetze(1, {95});
    festlisten::InstallFestListen();
    festgesamt::GesamtAuswertung(dm(), festgesamt::Lauf{});
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Luftgewehr' and "
                    "bewerb_bezeichnung = 'Schützenfest' and unterbewerb_bezeichnung = 'Luftgewehr'"),
              1);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Deckserienliste'"), 1);
}

// Teams: "Team m" in class 1 (or 2) with members whose series totals are given.
class FestMannschaftForm : public FestDruckDb {
protected:
    // Turns the order of the classes round: class 2 "Damen" sorts before class 1 "Herren". A list
    // that went by the class number instead would fail the test of the class headers.
    void SetUp() override {
        FestDruckDb::SetUp();
        conn().execute("update festklassen set sortierung = 1 where festklassen_id = 2");
        conn().execute("update festklassen set sortierung = 2 where festklassen_id = 1");
    }
    // Sets the team rules of the competition: the grouping of the teams, how many members count
    // and by which rule, then how many series count and by which rule. The dataset is read again
    // and placed on the competition, since the evaluation takes the rules from there.
    void regeln(int einteilung, int m, int teilnehmerRegel, int k, int serienRegel) {
        conn().execute(
            "update bewerb set mann_einteilung = :E, mann_anzahl_gewertet = :M, "
            "mann_anzahl_wertungsart = :TR, mann_serien_gewertet = :K, mann_serien_wertungsart = :SR "
            "where bewerb_id = 1",
            {{"E", einteilung}, {"M", m}, {"TR", teilnehmerRegel}, {"K", k}, {"SR", serienRegel}});
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    }
    // Stores a team and one participant for each inner list, which holds that member's series
    // totals. Numbers start at 100 * m + 1, so the third member of team 2 is 203 and prints as
    // "Name203"; a name on the page thus tells its team.
    void team(int m, int klasse, const QList<QList<double>>& mitglieder) {
        conn().execute("insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id, "
                       "festklassen_id) values (1, :M, :N, 1, :K)",
                       {{"M", m}, {"N", QString("Team %1").arg(m)}, {"K", klasse}});
        int t = 100 * m;
        for (const QList<double>& serien : mitglieder) {
            ++t;
            teilnehmer(1, t, QString("Name%1").arg(t), "V");
            eintrag(1, 1, t, klasse);
            conn().execute("insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id, "
                           "teilnehmer_id) values (1, 1, :M, :T)",
                           {{"M", m}, {"T", t}});
            for (int n = 1; n <= serien.size(); ++n)
                serie(t, n, serien[n - 1]);
        }
    }
    // Runs the team list typ and hands the built form to pruefe.
    void lauf(int typ, const std::function<void(festlisten::Liste&)>& pruefe) {
        // As in the overall list, the hook holds pruefe by reference and is replaced with each
        // run. The typ chooses among the three team forms, 1 to 3.
        festmannschaftswertung::MannschaftDruck() = [&](const festmannschaftswertung::Druck& d) {
            festlisten::Liste l = festlisten::BuildFestMannschaft(d);
            pruefe(l);
        };
        festmannschaftswertung::Lauf l;
        l.typ = typ;
        festmannschaftswertung::Mannschaftswertung(dm(), l);
    }
};

TEST_F(FestMannschaftForm, TheTeamListGrowsWithItsMemberLines) {
    regeln(2, 12, 1, 1, 1);
    // Team 1 has seven members with 80 each, team 2 has five of whom one scored 0, and team 3 has
    // two with 100 each. Their totals are 560, 180 and 200, so team 3 stands between the other
    // two.
    team(1, 1, QList<QList<double>>(7, {80}));
    team(2, 1, {{45}, {45}, {45}, {45}, {0}});
    team(3, 1, {{100}, {100}});
    std::vector<double> hoehen;
    lauf(1, [&](festlisten::Liste& l) {
        // A team without names keeps the height of the team before it.
        conn().execute("update mannschaftsauswertung set t1 = null, t2 = null where mannschaft_id = 3");
        // The rows were changed by SQL after the form had opened its dataset, so it is closed and
        // opened again to fetch them. The cast relies on the form using a DatasetRowSource.
        data::Dataset& ds = static_cast<DatasetRowSource&>(*l.source).dataset();
        ds.Close();
        ds.Open();
        l.report->band("Zeile")->setAfterPrint([&](report::Band& b) { hoehen.push_back(b.height()); });
        const QStringList w = woerter(l);
        EXPECT_TRUE(w.contains("Name201 V") && w.contains("Name205 V")) << w.join(" ").toStdString();
        EXPECT_EQ(w.count("45"), 4) << w.join(" ").toStdString(); // a total of 0 prints nothing
        EXPECT_TRUE(w.contains("Deckserie"));
    });
    // The heights come in the order of the totals: team 1 with seven members, then team 3, whose
    // names were removed and which keeps 93, then team 2 with five members at 72.
    EXPECT_EQ(hoehen, (std::vector<double>{93, 93, 72}));
}

// The count is the position of the last filled place among t1 to t12, not the number of filled
// places: with t3 alone set the result is 3, with t12 alone 12, and with none 0.
TEST_F(FestMannschaftForm, MemberCountOfARow) {
    regeln(2, 12, 1, 1, 1);
    team(1, 1, {{90}});
    lauf(1, [&](festlisten::Liste& l) {
        data::Dataset& ds = static_cast<DatasetRowSource&>(*l.source).dataset();
        ds.First();
        EXPECT_EQ(festlisten::AnzTeilnehmer(ds), 1);
    });
    // Works on the row that the run above left in mannschaftsauswertung. There is one team, so no
    // where clause is needed.
    conn().execute("update mannschaftsauswertung set t1 = null, t3 = 'C', t2 = null");
    data::Connection& c = conn();
    auto ds = data::Dataset::query(c, "select * from mannschaftsauswertung");
    ds->Open();
    EXPECT_EQ(festlisten::AnzTeilnehmer(*ds), 3);
    c.execute("update mannschaftsauswertung set t3 = null");
    // An open dataset keeps the values it has read, so it is reopened after each update before
    // counting again.
    ds->Close();
    ds->Open();
    EXPECT_EQ(festlisten::AnzTeilnehmer(*ds), 0);
    c.execute("update mannschaftsauswertung set t12 = 'L'");
    ds->Close();
    ds->Open();
    EXPECT_EQ(festlisten::AnzTeilnehmer(*ds), 12);
}

TEST_F(FestMannschaftForm, BestSeriesHideTheDeckSeriesInEveryForm) {
    // The last argument chooses the rule for the series. With 2 none of the three forms prints the
    // deck series; further down 1 brings it back in each of them.
    regeln(1, 3, 1, 2, 2);
    team(1, 1, {{90, 91}});
    for (int typ = 1; typ <= 3; ++typ)
        lauf(typ, [&](festlisten::Liste& l) {
            const QStringList w = woerter(l);
            EXPECT_FALSE(w.contains("Deckserie")) << typ;
        });
    regeln(1, 3, 1, 6, 1);
    for (int typ = 1; typ <= 3; ++typ)
        lauf(typ, [&](festlisten::Liste& l) { EXPECT_TRUE(woerter(l).contains("Deckserie")) << typ; });
}

TEST_F(FestMannschaftForm, MembersAreListedUnderTheirOwnTeam) {
    regeln(2, 3, 1, 1, 1);
    // The weaker member comes first, so that the two participant rules lead to different orders.
    team(1, 1, {{70}, {95}});
    team(2, 1, {{80}});
    // Keeps the names of teams and members in the order in which they stand on the page and drops
    // everything else.
    auto namen = [&](festlisten::Liste& l) {
        QStringList out;
        for (const QString& w : woerter(l))
            if (w.startsWith("Name") || w.startsWith("Team")) out << w;
        return out;
    };
    lauf(2, [&](festlisten::Liste& l) {
        EXPECT_EQ(namen(l), (QStringList{"Team 1", "Name101", "Name102", "Team 2", "Name201"}));
    });
    // Under participant rule 2 the member with 95 moves ahead of the one with 70, so Name102 now
    // precedes Name101. Team 1 stays in front, and no member slips under the other team.
    regeln(2, 3, 2, 1, 1);
    lauf(2, [&](festlisten::Liste& l) {
        EXPECT_EQ(namen(l), (QStringList{"Team 1", "Name102", "Name101", "Team 2", "Name201"}));
    });
}

TEST_F(FestMannschaftForm, ClassHeadersOnlyWhenTeamsGoByClass) {
    // Grouping 1 puts teams under their class. Team 2 is the only one in "Damen", and that class
    // sorts first, so it has to stand above "Herren" although team 1 has more rings.
    regeln(1, 3, 1, 1, 1);
    team(1, 1, {{90}});
    team(2, 2, {{80}});
    team(3, 1, {{70}});
    lauf(1, [&](festlisten::Liste& l) {
        const QStringList w = woerter(l);
        EXPECT_TRUE(w.contains("Damen") && w.contains("Herren")) << w.join(" ").toStdString();
        EXPECT_LT(w.indexOf("Damen"), w.indexOf("Team 2"));
        EXPECT_LT(w.indexOf("Team 2"), w.indexOf("Herren"));
    });
    // With grouping 2 the same teams are listed together, and no class name may appear.
    regeln(2, 3, 1, 1, 1);
    lauf(1, [&](festlisten::Liste& l) {
        const QStringList w = woerter(l);
        EXPECT_FALSE(w.contains("Damen")) << w.join(" ").toStdString();
    });
}

TEST_F(FestMannschaftForm, EachTeamFormHasItsReportLogTitle) {
    regeln(2, 3, 1, 1, 1);
    team(1, 1, {{90}});
    festlisten::InstallFestListen();
    // The three forms run one after the other with the real lists installed; the exact count of 1
    // for each title shows that no form stores itself under the title of another.
    for (int typ = 1; typ <= 3; ++typ) {
        festmannschaftswertung::Lauf l;
        l.typ = typ;
        festmannschaftswertung::Mannschaftswertung(dm(), l);
    }
    for (const char* t : {"Mannschaftsliste Luftgewehr", "Mannschaftsteilnehmer Luftgewehr",
                          "Mannschaftsliste Serien Luftgewehr"})
        EXPECT_EQ(count("select count(*) from report_log where titel = :T", {{"T", t}}), 1) << t;
}

// Both days of the range count in full. For 1 to 2 June a sale at 18:30 on 2 June belongs to it,
// while one at 0:00 on 3 June does not.
TEST_F(FestDruckDb, SeriesSalesTakeWholeDays) {
    teilnehmer(1, 1, "Huber", "Anna");
    teilnehmer(1, 2, "Maier", "Max");
    // The sale number is counted per participant, so Huber and Maier can both have a sale 1.
    auto verkauf = [&](int t, int id, const QDateTime& datum, int stueck, double preis) {
        conn().execute(
            "insert into serien_verkauf (bewerb_id, teilnehmer_id, serien_verkauf_id, stueck, datum, "
            "preis, unterbewerb_id) values (1, :T, :ID, :S, :D, :P, 1)",
            {{"T", t}, {"ID", id}, {"S", stueck}, {"D", datum}, {"P", preis}});
    };
    verkauf(1, 1, QDateTime(QDate(2026, 6, 2), QTime(0, 0)), 2, 6.5);
    verkauf(1, 2, QDateTime(QDate(2026, 6, 2), QTime(18, 30)), 3, 9);
    verkauf(1, 3, QDateTime(QDate(2026, 6, 3), QTime(0, 0)), 7, 70);
    verkauf(2, 1, QDateTime(QDate(2026, 6, 1), QTime(9, 0)), 1, 4);
    festlisten::Liste l = festlisten::BuildFestSerien(QDate(2026, 6, 1), QDate(2026, 6, 2));
    // Two sales of Huber and one of Maier are left; the third sale of Huber falls on 3 June.
    EXPECT_EQ(l.query->RecordCount(), 3);
    const QStringList w = woerter(l);
    EXPECT_TRUE(w.contains("5")) << w.join(" ").toStdString();      // Huber: 2 + 3
    EXPECT_TRUE(w.contains("15,50")) << w.join(" ").toStdString();  // 6.50 + 9.00
    EXPECT_TRUE(w.contains("19,50")) << w.join(" ").toStdString();  // over all
    EXPECT_FALSE(w.contains("70,00")) << w.join(" ").toStdString(); // 3 June
    // Printing writes the CSV file, but unlike the team and overall lists this one leaves no entry
    // in the report log.
    festlisten::Serien(QDate(2026, 6, 1), QDate(2026, 6, 2));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("FESTSERIEN.CSV")));
    EXPECT_EQ(count("select count(*) from report_log"), 0);
}

} // namespace

// ------------------------------------------------------------------ long texts

// Every list of the festival with the widest values the register holds: a
// club of 50 characters and names of 20 + 20. No text crosses the printable
// width or another text, the club prints whole (wrapped where it must), and
// the preview carries the list's own title.
class FestLangeNamen : public FestDruckDb {
protected:
    // Prepares one set of data that feeds all the lists of the test below: a team, three
    // participants with eight series each, prizes and an honour competition with a shot for each
    // participant.
    void SetUp() override {
        FestDruckDb::SetUp();
        // The test is worth something only with a name of full length. fromUtf8 makes each umlaut
        // one character, so the count is in characters and not in bytes.
        ASSERT_EQ(kVerein.size(), 50);
        // Has to follow the base SetUp, which turns the preview off; the pages are taken from the
        // preview.
        ZelvoConfig->SetVorschau(true);
        conn().execute("update vereine set bezeichnung = :V where verein_id = 1", {{"V", kVerein}});
        conn().execute("update festklassen set anzahl_preise = 3");
        conn().execute("insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id, "
                       "festklassen_id) values (1, 1, :N, 1, 1)",
                       {{"N", kVerein.left(40)}});
        for (int t = 1; t <= 3; ++t) {
            // The surname has 19 characters and the participant's number makes it 20; the first
            // name has 20 as well.
            teilnehmer(1, t, QString::fromUtf8("Müller-Lüdenscheidt%1").arg(t),
                       QString::fromUtf8("Hans-Jürgen-Björnäöü"));
            eintrag(1, 1, t, 1);
            conn().execute("insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id, "
                           "teilnehmer_id) values (1, 1, 1, :T)",
                           {{"T", t}});
            for (int n = 1; n <= 8; ++n)
                serie(t, n, 90 + n + t);
        }
        conn().execute(
            "insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
            "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
            "ehren_anzahl_gesamt, faktor_pistole) values (1, 1, :N, 3, 1, 1, 1, '+', 1, 2, 1)",
            {{"N", QString::fromUtf8("Königsscheibe")}});
        for (int t = 1; t <= 3; ++t)
            conn().execute("insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r, t, "
                           "x, y) values (1, 1, :T, 1, 10, :TE, 0, 0)",
                           {{"T", t}, {"TE", 30.0 + t}});
        // After the refresh the cursor is set again on the competition, and further down on the
        // sub-competition, because the evaluations work on the current rows.
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
        festlisten::InstallFestListen();
        dm().TUnterbewerb.Refresh();
        ASSERT_TRUE(dm().LocateUnterbewerb(1, 1));
    }
    const QString kVerein = QString::fromUtf8("Schützengilde Müllerhausen-Oberföhring e.V. 1887 X");
};

TEST_F(FestLangeNamen, EveryListShowsTheLongestClubAndNameWholeUnderItsOwnTitle) {
    // Returns a function that prints the team list typ. It copies typ, since it is called later
    // from the table, after team has returned.
    const auto team = [this](int typ) {
        return [this, typ] {
            festmannschaftswertung::Lauf l;
            l.typ = typ;
            festmannschaftswertung::Mannschaftswertung(dm(), l);
        };
    };
    // The club is expected unless an entry says false, so the lists of teams and of prizes have to
    // switch it off themselves.
    const struct {
        const char* liste;
        const char* titel;
        std::function<void()> print;
        bool verein = true;  // the list prints the club
    } lists[] = {
        {"Gesamt", "Luftgewehr", [this] { festgesamt::GesamtAuswertung(dm(), festgesamt::Lauf{}); }},
        {"Klasse", "Luftgewehr",
         [this] {
             // Prints the list of a single class. klassenId takes the master number of the class,
             // 7 for "Herren", and not its number 1 within the sub-competition.
             festgesamt::Lauf l;
             l.art = 2;
             l.klassenId = 7;
             festgesamt::GesamtAuswertung(dm(), l);
         }},
        {"Mannschaften", "Mannschaftsliste Luftgewehr", team(1), false},
        {"Mannschaftsteilnehmer", "Mannschaftsteilnehmer Luftgewehr", team(2), false},
        {"Mannschaften mit Serien", "Mannschaftsliste Serien Luftgewehr", team(3), false},
        {"Ehrenscheibe", "Königsscheibe", [] { EhrenscheibenAuswertung(1, 1); }},
        {"Preise", "Preisauswertung", [] { Preisauswertung(1); }, false},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.liste);
        // The cursor is placed again in each round, as a list printed before may have moved it.
        ASSERT_TRUE(dm().LocateUnterbewerb(1, 1));
        const PreviewedList shown = previewed(l.print);
        ASSERT_FALSE(shown.pages.isEmpty());
        EXPECT_EQ(shown.title, QString::fromUtf8(l.titel));
        // Comparing with an empty list makes a failure print the entries that were found.
        EXPECT_EQ(listFaults(shown), QStringList());
        const QString all = shown.words().join(' ');
        // A long club name may be wrapped, so its words are looked for one by one. For lists
        // without the club the surname with its number stands in, which has no blank and so has to
        // appear in one piece.
        for (const QString& word : (l.verein ? kVerein : QString::fromUtf8("Müller-Lüdenscheidt1")).split(' '))
            EXPECT_TRUE(all.contains(word)) << word.toStdString() << " in " << all.toStdString();
    }
}
