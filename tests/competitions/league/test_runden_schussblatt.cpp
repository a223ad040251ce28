// The shot sheets of a round result as the round dialog prints them: what the laid-out page shows.
#include "RundenAuswertenFixture.h"

#include "PageInspector.h"
#include "competitions/league/ReportRundenSchussblatt.h"
#include "report/Band.h"
#include "report/Elements.h"
#include "report/Report.h"

#include "core/widgets/DBControls.h"

#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

#include <map>

namespace {

// Prints shot sheets through the round dialog and keeps copies of what they show. The sheet is
// reachable while its preview is open, so drucke copies texts, honour blocks and drawn shapes into
// the members below, and the tests compare those after the click has returned.
class RundenSchussblatt : public RundenAuswertenTest {
protected:
    // Participant 2's result in round 2 of a 40-shot class: 20 tens and 20 nines (380).
    void standardErgebnis(int schuss = 40, int art = 6) {
        standard(schuss, "A", 0, art);
        // Every shot starts as a nine, and the loop then raises shots 1 to 20 to ten. That makes
        // 200 + 180 = 380 for 40 shots and 200 + 360 = 560 for 60.
        ergebnis(schuss, 9);
        for (int n = 1; n <= 20; ++n)
            conn().execute(QString("update durchgang2 set r%1 = 10").arg(n));
    }
    // Prints the sheet and keeps what it printed.
    void drucke(const std::function<void(TfrmRundenAuswerten&)>& vorher = {}) {
        // A test may print several times. Without clearing, an element absent from the new sheet
        // would still show its text from the one before.
        texte.clear();
        bloecke.clear();
        TfrmRundenAuswerten& f = zeige();
        if (vorher) vorher(f);
        // The handler is registered before the click because the preview opens inside the click. A
        // failing ASSERT in it leaves the lambda alone; the test itself goes on with whatever was
        // copied so far.
        beimVorschau([this, &f](TfrmReportMeisterSchussblatt& s) {
            blatt = s.objectName();
            ASSERT_EQ(s.RLReport().pageCount(), 1);
            page = inspectPage(s.RLReport().prepared(), 0);
            // Texts are taken from the head and the result band, and elements without a name are
            // skipped because the map is keyed by name.
            for (const char* band : {"RLBandKOPF", "RLBandERGEBNIS"})
                for (report::Element* e : s.RLReport().band(band)->elements())
                    if (auto* t = dynamic_cast<report::TextElement*>(e); t && !t->name().isEmpty())
                        texte[t->name()] = t->printedText();
            // The order title, first value, second value, equals sign, sum is the one in which the
            // honour test below compares a block.
            for (const auto& b : s.Ehrenbloecke)
                bloecke << QStringList{b.titel->printedText(), b.teiler1->printedText(),
                                       b.teiler2->printedText(), b.gleich->printedText(),
                                       b.summe->printedText()};
            // White on white paper means that the text is hidden, and both the caption and its
            // value must be white for this to count.
            izWeiss = s.RLLabelIZ->color() == QColor(Qt::white) && s.RLDBTextIZ->color() == QColor(Qt::white);
            ellipsen = page.shapesOf(DrawnShape::Ellipse).size();
            zeilen = d().RecordCount();
            for (QPushButton* b : sechsKnoepfe(f))
                gesperrt += b->isEnabled() ? 0 : 1;
        });
        f.BitBtnDRUCKEN->click();
    }
    // These are the dialog buttons that must be locked while a sheet is open.
    static QList<QPushButton*> sechsKnoepfe(TfrmRundenAuswerten& f) {
        return {f.BitBtnABBRECHEN, f.BitBtnDRUCKEN,  f.BitBtnSPEICHERN,
                f.BitBtnBERECHNEN, f.BitBtnLoeschen, f.BitBtnEINLESEN};
    }
    // Row heads are drawn left of the ring cells.
    int zeilenKoepfe() const {
        int n = 0;
        // The digit alone is not enough, since a ring value can print as one too; the position
        // left of the cells tells them apart.
        for (const DrawnText& t : page.texts)
            if (t.baseline.x() < 90 && QStringList({"1", "2", "3", "4", "5", "6"}).contains(t.text)) ++n;
        return n;
    }
    // Keeps two cases apart: an empty string is an element that printed nothing, "<fehlt>" an
    // element that was not found in the two bands read.
    QString text(const char* name) const {
        const auto it = texte.find(QString::fromLatin1(name));
        return it == texte.end() ? QStringLiteral("<fehlt>") : it->second;
    }
    void ehrenbewerb(int id, int wertArt, const QString& titel) {
        schussblatt::ehrenbewerb(conn(), id, wertArt, titel);
    }
    void ehrenschuesse(int ehrenbewerbId, QList<double> teiler) {
        schussblatt::ehrenschuesse(conn(), ehrenbewerbId, teiler);
    }

    QString blatt; // the sheet's form name
    InspectedPage page;
    std::map<QString, QString> texte;
    QList<QStringList> bloecke;
    bool izWeiss = false;
    qsizetype ellipsen = 0;
    int zeilen = 0;
    int gesperrt = 0;
};

} // namespace

// The same 40-shot result is printed for several target types. With a picture, circles must be
// drawn, and type 4 also hides the "IZ" text; without a picture that text keeps its colour even
// for type 4.
TEST_F(RundenSchussblatt, FortyShotsAndThePictureByTheTargetType) {
    const struct {
        const char* schussBild;
        int scheibentyp;
        bool izWeiss, gezeichnet;
    } cases[] = {{"T", 3, false, true},  // LG
                 {"T", 1, false, true},  // KK
                 {"T", 2, false, true},  // LP
                 {"T", 4, true, true},   // P25
                 {"F", 4, false, false}, // no picture: nothing drawn, "IZ" as it is
                 {"T", 99, false, false}};
    std::optional<qsizetype> ohneBild;
    for (const auto& c : cases) {
        // Each case starts from empty tables, and dependent rows are deleted before the
        // competition they belong to.
        for (const char* table :
             {"durchgang2", "rndmtei", "teilnehmer", "schuetzen", "turnierklassen", "unterbewerb", "bewerb"})
            conn().execute(QString("delete from %1").arg(table));
        standardErgebnis();
        conn().execute("update bewerb set schuss_bild = :S", {{"S", c.schussBild}});
        conn().execute("update turnierklassen set scheiben_type_id = :T", {{"T", c.scheibentyp}});
        drucke();
        const std::string was = std::string(c.schussBild) + " " + std::to_string(c.scheibentyp);
        EXPECT_EQ(izWeiss, c.izWeiss) << was;
        // Remembers the circle count of the first case without a picture, which is checked after
        // the loop.
        if (!c.gezeichnet && !ohneBild) ohneBild = ellipsen;
        if (c.gezeichnet) {
            EXPECT_GT(ellipsen, 0) << was;
        }
        // Forty shots fill four rows of ten. The elements for shots 41 to 60 exist on this sheet
        // but print nothing, and the total stands in the 40-shot field.
        EXPECT_EQ(zeilenKoepfe(), 4) << was;
        EXPECT_EQ(text("RLLabelR41"), "") << "rows 5 and 6 left out: " << was;
        EXPECT_EQ(text("RLDBTextSUMME60"), "") << was;
        EXPECT_EQ(text("RLDBTextSUMME40"), "380") << was;
        EXPECT_EQ(text("RLDBTextSUMME1"), "100") << was;
        // Closes the dialog before the next case deletes the rows it works on.
        dlg->BitBtnABBRECHEN->click();
    }
    EXPECT_EQ(ohneBild, 0) << "without picture no ring is drawn";
}

// With a handicap of 5 the sheet prints 560 + 5 = 565 and its caption. With 0 the sum would be the
// same as the plain total, so both stay empty.
TEST_F(RundenSchussblatt, SixtyShotsShowRowsFiveAndSixAndTheHandicapOnlyWhereItChangedTheSum) {
    const struct {
        int zuschlag;
        const char* gedruckt;
    } cases[] = {{0, ""}, {5, "565"}};
    for (const auto& c : cases) {
        for (const char* table :
             {"durchgang2", "rndmtei", "teilnehmer", "schuetzen", "turnierklassen", "unterbewerb", "bewerb"})
            conn().execute(QString("delete from %1").arg(table));
        standardErgebnis(60);
        conn().execute("update bewerb set zuschlag_einzelwertung = 'T'");
        conn().execute("update turnierklassen set zuschlag_art = 'F'");
        conn().execute("update teilnehmer set zuschlag = :Z", {{"Z", c.zuschlag}});
        drucke();
        EXPECT_EQ(text("RLDBTextSUMME60"), "560") << c.zuschlag;
        EXPECT_EQ(text("RLDBTextSUMME_ZUSCHLAG"), c.gedruckt) << c.zuschlag;
        // The first character of an empty string is the terminating zero, so this condition is
        // true exactly when a sum is expected.
        EXPECT_EQ(text("RLLabelZUSCHLAG"), *c.gedruckt ? "Zuschlag" : "") << c.zuschlag;
        EXPECT_EQ(page.contains("Zuschlag"), *c.gedruckt != 0);
        EXPECT_EQ(zeilenKoepfe(), 6);
        EXPECT_EQ(text("RLLabelR60"), "9");
        dlg->BitBtnABBRECHEN->click();
    }
}

// A value of 9999.9 on every shot has to print as no best value at all. Once shot 1 has 12.3, that
// value appears with a decimal comma.
TEST_F(RundenSchussblatt, TheBestTeilerOnlyWhenThereIsOne) {
    const struct {
        const char* teiler; // of every shot
        const char* erster; // of shot 1
        const char* gedruckt;
    } cases[] = {{"9999.9", "9999.9", ""}, {"9999.9", "12.3", "12,3"}};
    for (const auto& c : cases) {
        for (const char* table :
             {"durchgang2", "rndmtei", "teilnehmer", "schuetzen", "turnierklassen", "unterbewerb", "bewerb"})
            conn().execute(QString("delete from %1").arg(table));
        standardErgebnis();
        for (int n = 1; n <= 40; ++n)
            conn().execute(
                QString("update durchgang2 set t%1 = %2").arg(n).arg(n == 1 ? c.erster : c.teiler));
        drucke();
        EXPECT_EQ(text("RLDBTextSCHLECKER"), c.gedruckt) << c.erster;
        // Looks at the words of the whole page, so the 9999 must not turn up in any other element
        // either.
        EXPECT_FALSE(page.words().join("|").contains("9999")) << page.words().join("|").toStdString();
        dlg->BitBtnABBRECHEN->click();
    }
}

// With tenths, the first series is 10.4 + 9.6 + 10.6 + 7 x 9.7 = 98.5. Without them each shot is
// cut to whole rings, 10 + 9 + 10 + 7 x 9 = 92. For kind 7 the rings print whole even when the
// class has tenths.
TEST_F(RundenSchussblatt, RingsAndSeriesByTheClassTenthsAndWholeOnThreePositions) {
    const struct {
        int art;
        bool zehntel;
        const char *r1, *summe1; // summe1 null: a whole number
    } cases[] = {
        {6, true, "10,4", "98,5"}, {6, false, "10", "92"}, {7, true, "10", nullptr}, {7, false, "10", "92"}};
    for (const auto& c : cases) {
        for (const char* table :
             {"durchgang2", "rndmtei", "teilnehmer", "schuetzen", "turnierklassen", "unterbewerb", "bewerb"})
            conn().execute(QString("delete from %1").arg(table));
        standard(40, "A", 0, c.art);
        conn().execute("update turnierklassen set zehntel = :Z", {{"Z", c.zehntel ? "T" : "F"}});
        ergebnis(40, 9);
        // Series 1: 10.4, 9.6, 10.6 and seven times 9.7 (98.5 with tenths, 92 without).
        const double ringe[] = {10.4, 9.6, 10.6, 9.7, 9.7, 9.7, 9.7, 9.7, 9.7, 9.7};
        for (int n = 1; n <= 10; ++n)
            conn().execute(QString("update durchgang2 set r%1 = :R").arg(n), {{"R", ringe[n - 1]}});
        drucke();
        const std::string was = std::to_string(c.art) + (c.zehntel ? " T" : " F");
        EXPECT_EQ(text("RLLabelR1"), c.r1) << was;
        if (c.summe1) {
            EXPECT_EQ(text("RLDBTextSUMME1"), c.summe1) << was;
        } else {
            // For three positions with tenths the test fixes the form alone: something is printed
            // and it has no decimal comma.
            EXPECT_FALSE(text("RLDBTextSUMME1").contains(',')) << was << text("RLDBTextSUMME1").toStdString();
            EXPECT_FALSE(text("RLDBTextSUMME1").isEmpty()) << was;
        }
        dlg->BitBtnABBRECHEN->click();
    }
}

TEST_F(RundenSchussblatt, TheHeaderShowsTheRoundItsTargetsAndTeamAndTheNameWithTheBirthYear) {
    standardErgebnis();
    ZelvoConfig->SetJahrgang(true);
    // These numbers differ from the round's own targets on purpose, so that the header shows which
    // source it uses.
    conn().execute("update teilnehmer set scheibe_von = 1, scheibe_bis = 2");
    mannschaft(1, 1, "Tell I");
    conn().execute("update rndmtei set mannschaft_id = 1 where unterbewerb_id = 2");
    conn().execute("update vereine set bezeichnung = 'SV Tell'");
    drucke();
    EXPECT_EQ(text("RLLabelNAME"), "Huber Anna 1990");
    EXPECT_EQ(text("RLLabelRUNDE"), "Runde 2 08.03.2024 - 08.03.2024");
    EXPECT_EQ(text("RLLabelSCHEIBE"), "11 - 14") << "the round's targets, not the participant's";
    EXPECT_EQ(text("RLLabelMANNSCHAFT"), "Tell I");
    EXPECT_EQ(text("RLLabelVEREIN"), "SV Tell");
    // The average per shot: 380 rings over 40 shots.
    EXPECT_EQ(text("RLLabelSCHNITT"), "9,5");
    EXPECT_EQ(text("RLLabelFARBE1"), "Rot");
    EXPECT_EQ(text("RLLabelFARBE2"), QString::fromUtf8("Grün"));
    EXPECT_TRUE(page.contains("Runde 2 08.03.2024 - 08.03.2024"));
    EXPECT_EQ(blatt, "frmReportRundenSchussblatt");
    dlg->BitBtnABBRECHEN->click();

    // Without a team in the round (the participant's own is not used) and on the three-position sheet.
    conn().execute("update rndmtei set mannschaft_id = null");
    // Now the participant has a team and the round has none. The team line must stay empty instead
    // of falling back to the participant's.
    conn().execute("update teilnehmer set mannschaft_id = 1");
    conn().execute("update bewerb set bew_art_id = 7");
    conn().execute("update unterbewerb set bezeichnung = 'Liegend' where unterbewerb_id = 2");
    // The old dialog is destroyed before the competition is opened again as kind 7, and a new one
    // is then built on the changed data.
    dlg.reset();
    oeffne(1);
    dlg = std::make_unique<TfrmRundenAuswerten>();
    dlg->SetRunde("Liegend");
    // The rows were changed by direct SQL, so the open tables have to be read again before they
    // are positioned on participant 2 in round 2.
    for (data::Dataset* ds : {&dm().TRndmtei, &dm().TDurchgang2})
        ds->Refresh();
    ASSERT_TRUE(dm().LocateTeilnehmer(1, 2));
    ASSERT_TRUE(dm().TUnterbewerb.Locate("UNTERBEWERB_ID", 2));
    dlg->show();
    texte.clear();
    // Reads the labels straight from the sheet, as this dialog was built by hand and not by
    // drucke.
    beimVorschau([this](TfrmReportMeisterSchussblatt& s) {
        texte["RUNDE"] = s.RLLabelRUNDE->printedText();
        texte["MANNSCHAFT"] = s.RLLabelMANNSCHAFT->printedText();
        texte["BESTE"] = s.RLLabelBESTE_TEILER->printedText();
        texte["SCHLECKER2"] = s.RLDBTextSCHLECKER2->printedText();
    });
    dlg->BitBtnDRUCKEN->click();
    // For kind 7 the line holds the round name without the dates that the league sheet adds.
    EXPECT_EQ(texte["RUNDE"], "Liegend");
    EXPECT_EQ(texte["MANNSCHAFT"], "");
    EXPECT_EQ(texte["BESTE"], "Bester Teiler");
    EXPECT_EQ(texte["SCHLECKER2"], "");
}

// Rounds are matched to positions by name, and "liegend" in lower case still counts. "Zusatz" is
// no position, so its 50 stays out: 285 + 295 + 0 = 580.
TEST_F(RundenSchussblatt, ThreePositionsTotalEachPositionByItsRoundName) {
    standard(40, "A", 0, 7);
    conn().execute("update unterbewerb set bezeichnung = 'Kniend' where unterbewerb_id = 2");
    conn().execute("update unterbewerb set bezeichnung = 'liegend' where unterbewerb_id = 1");
    runde(1, 3, "Zusatz");
    ergebnis(40, 9);
    conn().execute("update durchgang2 set summe60 = 285");
    conn().execute(
        "insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id, summe60) values (1, 1, 2, 295)");
    conn().execute(
        "insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id, summe60) values (1, 3, 2, 50)");
    const Positionssummen p = LesePositionssummen(dm(), 1, 2);
    EXPECT_DOUBLE_EQ(p.kniend, 285);
    EXPECT_DOUBLE_EQ(p.liegend, 295);
    EXPECT_DOUBLE_EQ(p.stehend, 0);
    EXPECT_DOUBLE_EQ(p.gesamt(), 580);

    // The sheet of round 2 (its own total recomputed: 360) shows every position.
    drucke();
    // Printing through the dialog replaces the 285 set above by the sum of the shots, 40 x 9 =
    // 360. The overall total becomes 360 + 295 + 0 = 655.
    EXPECT_EQ(text("RLLabelKNIEND"), "360");
    EXPECT_EQ(text("RLLabelLIEGEND"), "295");
    EXPECT_EQ(text("RLLabelSTEHEND"), "0");
    EXPECT_EQ(text("RLLabelGESAMT"), "655");
    EXPECT_EQ(text("RLDBTextSUMME40"), "360");
    // The three-position sheet has no such elements in the bands read, unlike the league sheet,
    // where they are present but empty.
    EXPECT_EQ(text("RLLabelR41"), "<fehlt>");
    EXPECT_EQ(text("RLDBTextSUMME_ZUSCHLAG"), "<fehlt>");
    EXPECT_EQ(zeilenKoepfe(), 4);
    EXPECT_EQ(blatt, "frmReportDreistellungSchussblatt");
    dlg->BitBtnABBRECHEN->click();
}

// The first honour competition takes two values: the smaller one is printed first although it was
// stored second, and 15.2 + 30.0 gives 45.2. The second takes one value and so shows neither
// equals sign nor sum. The third block on the sheet is unused and stays blank.
TEST_F(RundenSchussblatt, HonourLinesByTheirTargetsAndTheEqualsSignOnlyWithASum) {
    standardErgebnis();
    ehrenbewerb(1, 2, QString::fromUtf8("Königsscheibe"));
    ehrenschuesse(1, {30.0, 15.2});
    ehrenbewerb(2, 1, QString::fromUtf8("Glücksscheibe"));
    ehrenschuesse(2, {12.5});
    drucke();
    ASSERT_EQ(bloecke.size(), 3);
    EXPECT_EQ(bloecke[0], QStringList({QString::fromUtf8("Königsscheibe"), "15,2", "30,0", "=", "45,2"}));
    EXPECT_EQ(bloecke[1], QStringList({QString::fromUtf8("Glücksscheibe"), "12,5", "", "", ""}));
    EXPECT_EQ(bloecke[2], QStringList({"", "", "", "", ""}));
    dlg->BitBtnABBRECHEN->click();
}

TEST_F(RundenSchussblatt, AfterTheSheetTheRowIsInEditTheFilterBackAndNothingLogged) {
    standardErgebnis();
    // An empty export folder of its own lets the test prove at the end that printing a sheet wrote
    // no file.
    const QString csvOrdner = QDir::temp().filePath("zelvo-runden-csv");
    QDir(csvOrdner).removeRecursively();
    QDir().mkpath(csvOrdner);
    ZelvoConfig->SetDatebExportPfad(csvOrdner);
    TfrmRundenAuswerten& f = zeige();
    // Taken before the click, because printing narrows the table to one row and must put this
    // filter back afterwards.
    const QString filter = d().Filter();
    const QVariantMap params = d().FilterParams();
    gesperrt = 0;
    int zeilenImBlatt = 0;
    QString r1;
    beimVorschau([&](TfrmReportMeisterSchussblatt& s) {
        zeilenImBlatt = d().RecordCount();
        for (QPushButton* b : sechsKnoepfe(f))
            gesperrt += b->isEnabled() ? 0 : 1;
        r1 = s.RLReport().band("RLBandERGEBNIS")->elementAs<report::Label>("RLLabelR1")->printedText();
    });
    // The value is still fresh in the cell when the print button is clicked, so it has to reach
    // both the sheet and the stored row.
    tippe(f.RingCells[1], "7");
    f.BitBtnDRUCKEN->click();
    EXPECT_EQ(r1, "7") << "the value typed just before";
    EXPECT_EQ(gesperrt, 6);
    EXPECT_EQ(zeilenImBlatt, 1);
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    EXPECT_EQ(d().Filter(), filter);
    EXPECT_EQ(d().FilterParams(), params);
    // Putting the filter back must not move the table to another row: it still stands on round 2
    // of participant 2.
    EXPECT_EQ(d().FieldByName("UNTERBEWERB_ID").AsInteger(), 2);
    EXPECT_EQ(d().FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    for (QPushButton* b : sechsKnoepfe(f))
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_DOUBLE_EQ(stored("r1").toDouble(), 7);
    EXPECT_EQ(count("select count(*) from report_log"), 0);
    EXPECT_TRUE(QDir(csvOrdner).entryList(QDir::Files).isEmpty());
    QDir(csvOrdner).removeRecursively();
}
