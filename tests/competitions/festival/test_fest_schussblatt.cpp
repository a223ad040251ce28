/*
 * Checks the printed shot sheet of a festival participant: line heights, order, surcharge, number
 * masks, header, target picture and the marks for printed series. Tests write series by SQL and
 * print in one of two ways. Either they make the report form themselves, mostly after gefiltert
 * has set the filter on TFestserien, or they go through the result frame with rahmen and
 * druckeVomRahmen, which takes the pages from the preview. zeilenAus turns drawn texts back into
 * named columns by their position on the page.
 */
#include "FestivalFixture.h"

#include "competitions/festival/FrameFestAuswerten.h"
#include "competitions/festival/ReportFestSchussblatt.h"
#include "data/Query.h"
#include "report/Band.h"
#include "report/Elements.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"

#include "PageInspector.h"
#include "TestSupport.h"

#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

using testsupport::whenModal;

namespace {

// One printed line of a sheet by column: "Serie", "M", "ZS", "Summe", "Block", "S1".."S10", "K", "Laufend".
using Zeile = std::map<QString, QString>;

QList<Zeile> zeilenAus(const report::PreparedReport& prepared, double links) {
    // Left edges of the columns relative to the body, in rising order, which the search below
    // needs: the last edge not beyond x wins, with a tolerance of 0.5. A text at 95 becomes
    // "Summe", and whatever lies left of the body falls to "Serie", the start value.
    const std::pair<double, const char*> spalten[] = {
        {0, "Serie"}, {36, "M"},   {52, "ZS"},   {94, "Summe"}, {156, "Block"},  {200, "S1"},
        {238, "S2"},  {276, "S3"}, {314, "S4"},  {352, "S5"},   {390, "S6"},     {428, "S7"},
        {466, "S8"},  {504, "S9"}, {542, "S10"}, {584, "K"},    {600, "Laufend"}};
    QList<Zeile> out;
    for (const InspectedPage& page : inspectAll(prepared)) {
        std::map<double, Zeile> nachHoehe;
        for (const DrawnText& t : page.texts) {
            const double x = t.baseline.x() - links;
            const char* spalte = spalten[0].second;
            for (const auto& [ab, name] : spalten)
                if (x >= ab - 0.5) spalte = name;
            nachHoehe[t.baseline.y()][QString::fromLatin1(spalte)] += t.text;
        }
        for (const auto& [y, z] : nachHoehe)
            out << z;
    }
    return out;
}

// The series lines: those that start with a series number.
QList<Zeile> serienZeilen(const QList<Zeile>& alle) {
    QList<Zeile> out;
    for (const Zeile& z : alle) {
        bool zahl = false;
        // at() throws on a missing key, hence the count before it. A number in the left column is
        // not enough; a series line must also have a running total.
        if (z.count("Serie")) z.at("Serie").toInt(&zahl);
        if (zahl && z.count("Laufend")) out << z;
    }
    return out;
}

QString feld(const Zeile& z, const char* spalte) {
    auto it = z.find(QString::fromLatin1(spalte));
    return it == z.end() ? QString() : it->second;
}

// Festival 1 (pictures on, surcharge type "G") with sub-competition 1 "Luftgewehr" (10 shots, rule "1",
// class 1 of master 7 "Herren") and participants 1 "Huber Anna" and 2 "Maier Bert", both entered.
class FestSchussblatt : public FestivalDb {
protected:
    void SetUp() override {
        FestivalDb::SetUp();
        conn().execute("update klassen set bezeichnung = 'Herren' where klassen_id = 7");
        fest(1);
        unterbewerb(1, 1, "Luftgewehr", "1", 10, 12);
        festklasse(1, 1, 1, 7);
        teilnehmer(1, 1, "Huber", "Anna");
        teilnehmer(1, 2, "Maier", "Bert");
        eintrag(1, 1, 1, 1);
        eintrag(1, 1, 2, 1);
        oeffne(1);
        // The clubs as the program has them open.
        if (!DM1->TVereine.Active()) DM1->TVereine.Open();
        DM1->TVereine.Refresh();
        // With the preview on, a print from the frame opens the dialog that druckeVomRahmen waits
        // for.
        ZelvoConfig->SetVorschau(true);
    }
    void TearDown() override {
        // The frame is left and destroyed before the base fixture is torn down, as it works on the
        // shared datasets.
        if (frame) frame->Exit();
        frame.reset();
        FestivalDb::TearDown();
    }
    // There is no where clause, so the rule is set on each sub-competition present.
    void regel(const QString& art, int schuss, const QString& zehntel = "N") {
        conn().execute("update unterbewerb set wertungs_art = :A, schuss_pro_serie = :S, zehntel = :Z",
                       {{"A", art}, {"S", schuss}, {"Z", zehntel}});
    }
    // Series s of participant t with the rings given (or only a total), Teiler 30 + n, x n, y -n.
    void serie(int s, const QList<double>& ringe, double summe = -1, int t = 1, const QString& extra = {}) {
        // Columns and values grow side by side and have to stay in step. Shot 2 adds r2, t2, x2
        // and y2 with its ring, 32, 200 and -200.
        QString cols = "bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, summe, anz10";
        double sum = 0;
        QString vals;
        for (int n = 1; n <= ringe.size(); ++n) {
            cols += QString(", r%1, t%1, x%1, y%1").arg(n);
            vals += QString(", %1, %2, %3, %4").arg(ringe[n - 1]).arg(30 + n).arg(n * 100).arg(-n * 100);
            sum += ringe[n - 1];
        }
        if (!ringe.isEmpty()) {
            // 31 and 32 match the Teiler of shots 1 and 2, the lowest two of a series with at
            // least two shots.
            cols += ", schlecker, schlecker2";
            vals += ", 31, 32";
        }
        // extra is one "column=value", split at the first equals sign; the value goes into the SQL
        // text unbound.
        if (!extra.isEmpty()) {
            cols += ", " + extra.section('=', 0, 0);
            vals += ", " + extra.section('=', 1);
        }
        // A negative summe stands for no total given, and the sum of the rings is stored instead.
        conn().execute("insert into festserien (" + cols + ") values (1, 1, :T, :S, :SU, 0" + vals + ")",
                       {{"T", t}, {"S", s}, {"SU", summe >= 0 ? summe : sum}});
    }
    QList<double> zehn(double ring) { return QList<double>(10, ring); }
    // The filter the result frame's print sets, as the forms expect it.
    void gefiltert(int von, int bis) {
        // Both ends of the range are included, and the participant is fixed to 1.
        DM1->TFestserien.setFilter("BEWERB_ID = 1 AND UNTERBEWERB_ID = 1 AND TEILNEHMER_ID = 1 AND "
                                   "SERIEN_ID >= :V AND SERIEN_ID <= :B",
                                   {{"V", von}, {"B", bis}});
        DM1->TFestserien.setIndexFieldNames("SERIEN_ID");
    }
    FestSchussblattAuftrag auftrag(FestSchussblattAuftrag::Art art, int von = 1, int bis = 9999) {
        return {1, 1, 1, art, von, bis};
    }
    QList<Zeile> zeilen(TfrmReportFestSchussblatt& form) {
        return zeilenAus(form.RLReport().prepare(), form.RLReport().bodyRect().left());
    }
    // The result frame on participant 1 in sub-competition 1.
    void rahmen() {
        // The series came in by SQL, so the open dataset is refreshed before the frame reads it.
        // The frame is then set on participant 1, whose sheet the tests expect.
        DM1->TFestserien.Refresh();
        frame = std::make_unique<TfrmFrameFestAuswerten>();
        frame->InitStatus(nullptr);
        ASSERT_TRUE(frame->QTeilnehmer->Locate("TEILNEHMER_ID", 1));
    }
    // Prints from the frame; the preview is read and closed without printing.
    report::PreparedReport druckeVomRahmen(const std::function<void()>& drucken) {
        report::PreparedReport seiten;
        // The handler has to be waiting before drucken() runs, since the print stays inside the
        // modal preview until it is closed. The pages are copied first, then the dialog is
        // rejected. If no preview came up, an empty report would be returned.
        whenModal<report::PreviewDialog>([&](report::PreviewDialog* p) {
            seiten = p->view()->report();
            p->reject();
        });
        drucken();
        return seiten;
    }
    QStringList gedruckt(int t = 1) {
        QStringList out;
        // A series marked J comes out as "1J", one without a mark as "1-".
        data::Query q(conn(),
                      "select serien_id, coalesce(gedruckt, '-') from festserien where teilnehmer_id = :T "
                      "order by serien_id");
        q.bind("T", t);
        q.exec();
        while (q.next())
            out << q.value(0).toString() + q.value(1).toString();
        return out;
    }
    int ellipsen(const report::PreparedReport& p) {
        int n = 0;
        for (const InspectedPage& page : inspectAll(p))
            n += int(page.shapesOf(DrawnShape::Ellipse).size());
        return n;
    }

    std::unique_ptr<TfrmFrameFestAuswerten> frame;
};

TEST_F(FestSchussblatt, TheLineHeightFollowsTheShotsPerSeries) {
    // Up to 10 shots need 48, and further tens begun add 40: 11 gives 88, 50 gives 208. The sixth
    // ten adds 45, so 51 gives 253. The pairs lie on both sides of the steps at 10 and 50.
    const std::pair<int, double> faelle[] = {{1, 48},   {10, 48},  {11, 88},  {20, 88}, {30, 128},
                                             {40, 168}, {50, 208}, {51, 253}, {60, 253}};
    for (auto [schuss, hoehe] : faelle) {
        regel("1", schuss);
        TfrmReportFestSchussblatt form(auftrag(FestSchussblattAuftrag::Art::Alle));
        form.Vorbereiten();
        EXPECT_EQ(form.RLBandDETAIL->height(), hoehe) << schuss;
    }
}

// All series in the rule's order, every one marked printed, also when the preview is only closed.
TEST_F(FestSchussblatt, AllSeriesAreOrderedByTheRuleAndMarkedPrinted) {
    serie(1, {}, 95);
    serie(2, {}, 90);
    serie(3, {}, 97);
    // A series of participant 2, which must stay unmarked when participant 1 is printed.
    serie(1, {}, 80, 2);
    // Rule 1 prints from the lowest total up, 90, 95, 97; rule 2 keeps the order of the series
    // numbers, 95, 90, 97.
    for (auto [art, reihe] : {std::pair<const char*, QStringList>{"1", {"90", "95", "97"}},
                              std::pair<const char*, QStringList>{"2", {"95", "90", "97"}}}) {
        regel(art, 10);
        // The marks of the first pass are taken off, so the second has to set them itself.
        conn().execute("update festserien set gedruckt = null");
        rahmen();
        const auto seiten = druckeVomRahmen([&] { frame->SpeedButtonALLE->click(); });
        // The left edge passed below is 15 mm at 96 dots per inch, about 56.7.
        QStringList summen;
        for (const Zeile& z : serienZeilen(zeilenAus(seiten, 15 * 96 / 25.4)))
            summen << feld(z, "Summe");
        EXPECT_EQ(summen, reihe) << art;
        EXPECT_EQ(gedruckt(), (QStringList{"1J", "2J", "3J"}));
        EXPECT_EQ(gedruckt(2), QStringList{"1-"});
        EXPECT_TRUE(messages.shown().isEmpty());
    }
}

TEST_F(FestSchussblatt, TheSurchargeOfParticipantAndClass) {
    struct Fall {
        const char* name;
        double teilnehmer, klasse;
        const char *mitZuschlag, *klassenArt;
        double z90;  // surcharge of a 90
        bool spalte; // the "Zus." head
        QStringList zs, summen, laufend;
    };
    // The surcharge is a percentage: 5 on 90 gives 4.5, and a class part of 3 with T makes it 8,
    // so 90 gets 7.2 and 80 gets 6.4. The running total includes it: 97.2 + 86.4 = 183.6. The huge
    // one stops at a total of 100, which leaves 10 for a 90 and 20 for an 80. The huge negative
    // one gives -9e8 on a 90, as -1e9 percent would, but the lines print the plain totals.
    const Fall faelle[] = {
        {"none", 0, 0, "F", "G", 0, false, {"", ""}, {"90", "80"}, {"90,0", "170,0"}},
        {"participant 5", 5, 0, "F", "G", 4.5, true, {"4,5", "4,0"}, {"94,5", "84,0"}, {"94,5", "178,5"}},
        {"class 3 with T", 5, 3, "T", "G", 7.2, true, {"7,2", "6,4"}, {"97,2", "86,4"}, {"97,2", "183,6"}},
        {"the class's own type unused",
         5,
         3,
         "T",
         "F",
         7.2,
         true,
         {"7,2", "6,4"},
         {"97,2", "86,4"},
         {"97,2", "183,6"}},
        {"class without T", 0, 3, "F", "G", 0, false, {"", ""}, {"90", "80"}, {"90,0", "170,0"}},
        // A class surcharge no input form allows (a transfer file's) is a very large one, cut at the maximum.
        {"class 1e300",
         5,
         1e300,
         "T",
         "G",
         10,
         true,
         {"10,0", "20,0"},
         {"100,0", "100,0"},
         {"100,0", "200,0"}},
        {"class -1e300", 0, -1e300, "T", "G", -9e8, true, {"", ""}, {"90", "80"}, {"90,0", "170,0"}},
    };
    serie(1, {}, 90);
    serie(2, {}, 80);
    gefiltert(1, 2);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        conn().execute("update teilnehmer set zuschlag = :Z where teilnehmer_id = 1", {{"Z", f.teilnehmer}});
        conn().execute("update festklassen set zuschlag = :Z, mit_zuschlag = :M, zuschlag_art = :A",
                       {{"Z", f.klasse}, {"M", f.mitZuschlag}, {"A", f.klassenArt}});
        TfrmReportFestSchussblatt form(auftrag(FestSchussblattAuftrag::Art::Bereich, 1, 2));
        form.Vorbereiten();
        EXPECT_NEAR(form.CalcFestZuschlag(90), f.z90, 1e-9);
        EXPECT_EQ(form.RLLabelZUS->isVisible(), f.spalte);
        QStringList zs, summen, laufend;
        for (const Zeile& z : serienZeilen(zeilen(form))) {
            zs << feld(z, "ZS");
            summen << feld(z, "Summe");
            laufend << feld(z, "Laufend");
        }
        EXPECT_EQ(zs, f.zs);
        EXPECT_EQ(summen, f.summen);
        EXPECT_EQ(laufend, f.laufend);
        // Laid out again, the running total starts again at 0.
        EXPECT_EQ(feld(serienZeilen(zeilen(form)).value(1), "Laufend"), f.laufend.value(1));
    }
}

TEST_F(FestSchussblatt, MasksAndBlocksByShotsAndTenths) {
    // 60 shots with tenths: six blocks of one decimal, every shot with one.
    regel("1", 60, "J");
    // Ten shots of 10.5 and fifty of 9 make one block of 105 and five of 90, together 555.
    QList<double> ringe;
    for (int n = 1; n <= 60; ++n)
        ringe << (n <= 10 ? 10.5 : 9.0);
    serie(1, ringe);
    gefiltert(1, 1);
    {
        TfrmReportFestSchussblatt form(auftrag(FestSchussblattAuftrag::Art::Serie, 1, 1));
        form.Vorbereiten();
        const QList<Zeile> alle = zeilen(form);
        const QList<Zeile> serien = serienZeilen(alle);
        ASSERT_EQ(serien.size(), 1);
        // The series number stands on the first of the six block lines, so its place is looked up
        // in the full list and the other blocks are read from the lines that follow.
        const int erste = int(alle.indexOf(serien[0]));
        QStringList bloecke, schuesse;
        for (int i = erste; i < erste + 6; ++i) {
            bloecke << feld(alle[i], "Block");
            for (int s = 1; s <= 10; ++s)
                schuesse << feld(alle[i], QString("S%1").arg(s).toLatin1().constData());
        }
        EXPECT_EQ(bloecke, (QStringList{"105", "90", "90", "90", "90", "90"}));
        EXPECT_EQ(schuesse.count("10,5"), 10);
        // A whole value prints without a decimal, "9" beside "10,5".
        EXPECT_EQ(schuesse.count("9"), 50);
        EXPECT_EQ(feld(serien[0], "Summe"), "555");
    }
    // 20 shots: blocks 1 and 2 only.
    regel("1", 20);
    conn().execute("delete from festserien");
    serie(1, QList<double>(20, 9));
    // The filter on series 1 is still set; the refresh brings in the row just replaced.
    DM1->TFestserien.Refresh();
    {
        TfrmReportFestSchussblatt form(auftrag(FestSchussblattAuftrag::Art::Serie, 1, 1));
        form.Vorbereiten();
        const QList<Zeile> alle = zeilen(form);
        // Without a series line value(0) is an empty map, for which indexOf gives -1, and the
        // assert stops the test before alle[erste] is read.
        const int erste = int(alle.indexOf(serienZeilen(alle).value(0)));
        ASSERT_GE(erste, 0);
        EXPECT_EQ(feld(alle[erste], "Block"), "90");
        EXPECT_EQ(feld(alle[erste + 1], "Block"), "90");
        for (int n = 2; n <= 6; ++n)
            EXPECT_EQ(form.RLBandDETAIL->element(QString("RLLabelBLOCK%1").arg(n))->isVisible(), n == 2) << n;
    }
    // A time without surcharge: the total by "##,##0.##", the running total by "#0.00".
    regel("6", 1);
    conn().execute("delete from festserien");
    serie(1, {}, 31.5);
    DM1->TFestserien.Refresh();
    {
        TfrmReportFestSchussblatt form(auftrag(FestSchussblattAuftrag::Art::Serie, 1, 1));
        form.Vorbereiten();
        const QList<Zeile> serien = serienZeilen(zeilen(form));
        ASSERT_EQ(serien.size(), 1);
        EXPECT_EQ(feld(serien[0], "Summe"), "31,5");
        EXPECT_EQ(feld(serien[0], "Laufend"), "31,50");
    }
}

TEST_F(FestSchussblatt, TheHeader) {
    ZelvoConfig->SetJahrgang(true);
    auto ehren = [this](int id, const QString& name) {
        conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                       "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                       "ehren_anzahl_gesamt, faktor_pistole, bezugsteiler) "
                       "values (1, :E, :N, 3, 1, 1, 2, '+', 1, 2, 2.9, 0)",
                       {{"E", id}, {"N", name}});
        // Shot n has Teiler 10n + id: 11 and 21 for target 1, 13 and 23 for target 3.
        for (int n = 1; n <= 2; ++n)
            conn().execute(
                "insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r, t, "
                "x, y) values (1, :E, 1, :N, 10, :T, 0, 0)",
                {{"E", id}, {"N", n}, {"T", 10.0 * n + id}});
    };
    // Ids 1 and 3 leave a gap. Ehrenzeilen goes by id - 1, so the row at index 1 must stay blank
    // and target 3 must not move up.
    ehren(1, "Festscheibe");
    ehren(3, "Glücksscheibe");
    serie(1, zehn(9));
    // Series 1 was combined into sub-competition 2 as its series 4.
    unterbewerb(1, 2, "Kombi", "1", 10, 12);
    // The combined series points back to series 1 of sub-competition 1, which gives that series
    // its K; series 2 has no such row and stays without.
    conn().execute("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, summe, "
                   "kombiniert, org_unterbewerb_id, org_serien_id) values (1, 2, 1, 4, 90, 'Z', 1, 1)");
    serie(2, zehn(8));
    gefiltert(1, 2);
    TfrmReportFestSchussblatt form(auftrag(FestSchussblattAuftrag::Art::Bereich, 1, 2));
    form.Vorbereiten();
    const QList<Zeile> serien = serienZeilen(zeilen(form));
    ASSERT_EQ(serien.size(), 2);
    EXPECT_EQ(feld(serien[0], "K"), "K");
    EXPECT_EQ(feld(serien[1], "K"), "");
    EXPECT_EQ(form.RLLabelNAME->printedText(), "Huber Anna 1990");
    EXPECT_EQ(form.RLLabelVEREIN->printedText(), "SV Tell");
    EXPECT_EQ(form.RLLabelVEREIN->color(), QColor(Qt::black));
    EXPECT_EQ(form.Ehrenzeilen[0].titel->printedText(), "Festscheibe");
    EXPECT_EQ(form.Ehrenzeilen[0].gleich->printedText(), "=");
    EXPECT_FALSE(form.Ehrenzeilen[0].summe->printedText().isEmpty());
    for (report::Label* l : {form.Ehrenzeilen[1].titel, form.Ehrenzeilen[1].teiler1,
                             form.Ehrenzeilen[1].gleich, form.Ehrenzeilen[1].summe})
        EXPECT_EQ(l->printedText(), "");
    EXPECT_EQ(form.Ehrenzeilen[2].titel->printedText(), "Glücksscheibe");

    // A club the data module does not know is printed white.
    conn().execute("update teilnehmer set verein_id = 77 where teilnehmer_id = 1");
    TfrmReportFestSchussblatt ohneVerein(auftrag(FestSchussblattAuftrag::Art::Bereich, 1, 2));
    ohneVerein.Vorbereiten();
    EXPECT_EQ(ohneVerein.RLLabelVEREIN->color(), QColor(Qt::white));
}

// The picture: one on a single series, one per series on a range, none for all series, none without
// pictures or without the target type.
TEST_F(FestSchussblatt, ThePictureByModeAndSettings) {
    for (int s = 1; s <= 3; ++s)
        serie(s, zehn(9));
    rahmen();
    auto einzeln = [&] {
        // The button prints the series the dataset stands on, so it is set on series 1 first.
        DM1->LocateFestSerie(1, 1, 1, 1);
        return druckeVomRahmen([&] { frame->SpeedButtonDRUCKEN->click(); });
    };
    auto bereich = [&] { return druckeVomRahmen([&] { frame->DruckenBereich(1, 3); }); };
    auto alle = [&] { return druckeVomRahmen([&] { frame->Drucken(0); }); };

    // More than ten, as the target itself is drawn with ellipses besides the ten shots. This count
    // is the base for the range below.
    const int eins = ellipsen(einzeln());
    EXPECT_GT(eins, 10);
    // Every further series adds its ten shots to the page's picture.
    EXPECT_EQ(ellipsen(bereich()), eins + 2 * 10);
    EXPECT_EQ(ellipsen(alle()), 0);

    // Changed in the table without a refresh by the test, so the print has to take up the stored
    // setting by itself.
    conn().execute("update bewerb set schuss_bild = 'F'");
    EXPECT_EQ(ellipsen(einzeln()), 0);
    EXPECT_EQ(ellipsen(bereich()), 0);
    // Pictures are on again, so the unknown target type is the one reason left for a missing
    // picture.
    conn().execute("update bewerb set schuss_bild = 'T'");
    conn().execute("update unterbewerb set scheibentyp_id = 999");
    EXPECT_EQ(ellipsen(einzeln()), 0);
    EXPECT_EQ(ellipsen(bereich()), 0);
}

TEST_F(FestSchussblatt, TheBestTeilerOnlyOnASingleSeries) {
    serie(1, zehn(9));
    gefiltert(1, 1);
    TfrmReportFestSchussblatt form(auftrag(FestSchussblattAuftrag::Art::Serie, 1, 1));
    form.Vorbereiten();
    // The labels get their printed text during the layout, so it has to run before they are read.
    form.RLReport().prepare();
    EXPECT_EQ(form.RLLabelSCHLECKER->printedText(), "31,0");
    EXPECT_EQ(form.RLLabelSCHLECKER2->printedText(), "32,0");
    rahmen();
    // The range from 1 to 1 holds the same single series as the form above and still shows no best
    // Teiler: the mode decides, not the number of series.
    for (const auto& drucken : std::initializer_list<std::function<void()>>{
             [&] { frame->Drucken(0); }, [&] { frame->DruckenBereich(1, 1); }}) {
        const auto seiten = druckeVomRahmen(drucken);
        EXPECT_FALSE(inspectPage(seiten, 0).contains("Bester Teiler"));
        EXPECT_FALSE(inspectPage(seiten, 0).contains("31,0"));
    }
}

// A range prints and marks only its series, in number order; the frame is as before afterwards.
TEST_F(FestSchussblatt, ARangePrintsItsSeriesAndLeavesTheFrameAsItWas) {
    // The totals do not follow the numbers: series 3, 4 and 5 have 97, 92 and 95 and would come as
    // 4, 5, 3 if the sort by SUMME set below stayed in force during the print.
    const double summen[] = {99, 91, 97, 92, 95, 90};
    for (int s = 1; s <= 6; ++s)
        serie(s, {}, summen[s - 1]);
    rahmen();
    data::Dataset& s = DM1->TFestserien;
    s.setIndexFieldNames("SUMME");
    ASSERT_TRUE(DM1->LocateFestSerie(1, 1, 1, 2));
    const QString filter = s.Filter();
    const QVariantMap params = s.FilterParams();
    const auto seiten = druckeVomRahmen([&] { frame->DruckenBereich(3, 5); });
    QStringList nummern;
    for (const Zeile& z : serienZeilen(zeilenAus(seiten, 15 * 96 / 25.4)))
        nummern << feld(z, "Serie");
    EXPECT_EQ(nummern, (QStringList{"3", "4", "5"}));
    EXPECT_EQ(gedruckt(), (QStringList{"1-", "2-", "3J", "4J", "5J", "6-"}));
    EXPECT_EQ(s.Filter(), filter);
    EXPECT_EQ(s.FilterParams(), params);
    EXPECT_EQ(s.IndexFieldNames(), "SUMME");
    // Six records again show that the range filter is off in the data too, not just that its text
    // was put back.
    EXPECT_EQ(s.RecordCount(), 6);
    EXPECT_EQ(s.FieldByName("SERIEN_ID").AsInteger(), 2);
    for (QToolButton* b : {frame->SpeedButtonDRUCKEN, frame->SpeedButtonBEREICH, frame->SpeedButtonALLE})
        EXPECT_TRUE(b->isEnabled());
}

} // namespace
