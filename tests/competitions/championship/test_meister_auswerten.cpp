/*
 * Drives the championship result form through its buttons and ring cells and checks where a result
 * ends up: the row being edited in d(), the stored tables behind stored(), count() and
 * schussLogs(), and the printed sheet. A typical case seeds a competition with standard() and
 * perhaps a result with ergebnis(), opens the form with zeige(), and then clicks. Shots of a
 * read-out come from readerFill, which must be set before the read button is clicked; likewise
 * answers are scripted before the click that asks, and beimVorschau() is called before printing.
 * Some state lies outside the form, such as VonMaschine, DoSenden, zehntel and ZelvoConfig, so it
 * can outlive one form and affect the next.
 */
#include "MeisterAuswertenFixture.h"

#include "competitions/championship/MeisterAuswerten.h"
#include "competitions/championship/MeisterErgebnis.h"
#include "competitions/championship/ReportMeisterSchussblatt.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "report/Band.h"
#include "report/Elements.h"
#include "report/PreviewDialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using platform::Answer;
using platform::MessageKind;
using testsupport::whenModal;

namespace {

const QString kFrage = QString::fromUtf8("Möchten Sie die bereits eingelesenen Daten löschen?");

} // namespace

// Type A divides the sum by the shots, 380 / 40 = 9.5; type B divides by the best series at ten
// shots each, 190 / (2 * 10) = 9.5. A divisor of 0 gives 0 and an empty text, and type A ignores
// the best series even when it has no shots. The text has at most two decimals, drops trailing
// zeros and a leading zero: 9.675 gives "9,68", 10 gives "10", 0.5 gives ",5".
TEST(MeisterErgebnis, AverageByScoringTypeAndItsText) {
    GermanNumbers german;
    struct Case {
        const char* wertungsart;
        int schuss, besteSerien;
        double summe60, schnitt;
        const char* text;
    } cases[] = {
        {"A", 40, 0, 380.0, 9.5, "9,5"},   {"B", 40, 2, 190.0, 9.5, "9,5"}, {"B", 40, 0, 190.0, 0, ""},
        {"A", 0, 2, 190.0, 0, ""},         {"A", 30, 0, 291.0, 9.7, "9,7"}, {"A", 60, 0, 623.7, 10.395, "10,4"},
        {"A", 40, 0, 387.0, 9.675, "9,68"}, {"A", 40, 0, 400.0, 10, "10"},  {"A", 40, 0, 20.0, 0.5, ",5"},
    };
    for (const Case& c : cases) {
        const double schnitt = MeisterSchnitt(c.wertungsart, c.schuss, c.besteSerien, c.summe60);
        EXPECT_DOUBLE_EQ(schnitt, c.schnitt) << c.wertungsart << " " << c.summe60;
        EXPECT_EQ(MeisterSchnittText(schnitt), QString(c.text)) << c.wertungsart << " " << c.summe60;
    }
}

// The short name must match as a whole and in upper case: "LGA" begins with "LG" and "lg" differs
// only in case, yet both count as targets without tenths.
TEST(MeisterErgebnis, TenthsByTargetType) {
    for (const char* kurz : {"LG", "KK", "LP"}) EXPECT_TRUE(ZehntelScheibe(kurz)) << kurz;
    for (const char* kurz : {"LGA", "GK", "lg", ""}) EXPECT_FALSE(ZehntelScheibe(kurz)) << kurz;
}

// Opening the form on a participant without a result writes the row at once, so cancelling
// afterwards does not take it away again. A shot without a value has 0 for ring and coordinates
// but 9999.9 for its Teiler, because 0 would be the best possible one.
TEST_F(MeisterAuswertenTest, FirstOpeningStoresAClearedRowAlsoWhenClosed) {
    standard();
    zeige().BitBtnABBRECHEN->click();
    EXPECT_EQ(count("select count(*) from durchgang where bewerb_id = 1 and teilnehmer_id = 2"), 1);
    // The lambda joins one condition per shot into a single WHERE clause, so the count is 1 only
    // if the same row is cleared in all 60 shots, also beyond the number the class shoots.
    EXPECT_EQ(count("select count(*) from durchgang where " + [] {
                  QStringList c;
                  for (int n = 1; n <= 60; ++n) c << QString("(r%1 = 0 and x%1 = 0 and y%1 = 0 and t%1 = 9999.9)").arg(n);
                  return c.join(" and ");
              }()),
              1);
    EXPECT_DOUBLE_EQ(stored(1, 2, "schlecker").toDouble(), 9999.9);
    EXPECT_EQ(d().State(), data::DatasetState::Browse);
}

// Two series count here, so the divisor is 20: at first 95 + 95 = 190 gives 9,5, and with a third
// series of 100 the best two make 195 and give 9,75.
TEST_F(MeisterAuswertenTest, BestSeriesAverageOnShowingAfterComputingAndOnTheSheet) {
    standard(40, "B", 2);
    ergebnis(1, 2, 0, 0, {95, 95, 0, 0});
    TfrmMeisterAuswerten& f = zeige();
    EXPECT_EQ(f.EditSCHNITT->text(), "9,5");
    // Series typed as totals: with every ring 0 the best two make the sum.
    d().FieldByName("SUMME3").SetAsFloat(100);
    f.BitBtnBERECHNEN->click();
    EXPECT_DOUBLE_EQ(d().FieldByName("SUMME60").AsFloat(), 195.0);
    EXPECT_EQ(f.EditSCHNITT->text(), "9,75");
    // Goes back to 95, 95, 0 so that the sheet printed below has to show 9,5 again. Had a stale
    // average been kept, the sheet would carry the 9,75 of the step before.
    for (const char* serie : {"SUMME1", "SUMME2"}) d().FieldByName(serie).SetAsFloat(95);
    d().FieldByName("SUMME3").SetAsFloat(0);
    f.BitBtnBERECHNEN->click();
    EXPECT_EQ(f.EditSCHNITT->text(), "9,5");
    // The label is read inside the callback, while the sheet exists; the text is copied out to be
    // compared after the print click has returned.
    QString onSheet;
    beimVorschau([&](TfrmReportMeisterSchussblatt& s) { onSheet = s.RLLabelSCHNITT->printedText(); });
    f.BitBtnDRUCKEN->click();
    EXPECT_EQ(onSheet, "9,5");
}

TEST_F(MeisterAuswertenTest, ReadingOverAStoredResultAsksFirst) {
    standard();
    ergebnis(1, 2, 40, 9.5);
    readerFill = vierzigSchuss;
    TfrmMeisterAuswerten& f = zeige();
    {
        // The block ends the first set of scripted answers before the second one is created, so
        // the No given here cannot mix with the Yes further down.
        platform::ScriptedMessages msgs;
        msgs.answer(Answer::No);
        f.BitBtnEINLESEN->click();
        EXPECT_TRUE(msgs.contains(MessageKind::Question, kFrage));
    }
    EXPECT_EQ(reader.count, 0);
    EXPECT_DOUBLE_EQ(d().FieldByName("R5").AsFloat(), 9.5);
    EXPECT_DOUBLE_EQ(d().FieldByName("T5").AsFloat(), 35.0);
    // The seeded total is 360 although 40 rings of 9.5 would add up to 380. Finding 360 therefore
    // shows that a declined read does not recompute the row either.
    EXPECT_DOUBLE_EQ(d().FieldByName("SUMME60").AsFloat(), 360.0);

    platform::ScriptedMessages msgs;
    msgs.answer(Answer::Yes);
    f.BitBtnEINLESEN->click();
    EXPECT_EQ(reader.count, 1);
    EXPECT_EQ(reader.owner, &f);
    // The read-out gives shot n the ring 9 + n / 100 and the Teiler 100 + n, so shot 5 must arrive
    // as 9.05 and shot 40 with the Teiler 140. A shift by one shot would show here.
    EXPECT_DOUBLE_EQ(d().FieldByName("R5").AsFloat(), 9.05);
    EXPECT_DOUBLE_EQ(d().FieldByName("T40").AsFloat(), 140.0);
    EXPECT_TRUE(VonMaschine);
    for (QPushButton* b : {f.BitBtnABBRECHEN, f.BitBtnDRUCKEN, f.BitBtnSPEICHERN, f.BitBtnBERECHNEN, f.BitBtnLoeschen})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(MeisterAuswertenTest, AnEmptyRowIsReadWithoutAQuestionAndAnUnknownTypReadsNothing) {
    standard();
    readerFill = vierzigSchuss;
    TfrmMeisterAuswerten& f = zeige();
    platform::ScriptedMessages msgs;
    f.BitBtnEINLESEN->click();
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(reader.count, 1);

    // A typed ring, then a read with a TYP no reader serves: the row is cleared.
    tippe(f.RingCells[3], "8");
    // By now the row holds the first read-out, so the question comes and is answered with Yes. The
    // row is cleared although no reader opens: the count stays at 1, and shots 3, 5 and 40 are
    // back to 0 and 9999.9.
    ZelvoConfig->SetTyp(5);
    msgs.answer(Answer::Yes);
    f.BitBtnEINLESEN->click();
    EXPECT_EQ(reader.count, 1);
    for (int n : {3, 5, 40}) {
        EXPECT_DOUBLE_EQ(d().FieldByName(QString("R%1").arg(n)).AsFloat(), 0) << n;
        EXPECT_DOUBLE_EQ(d().FieldByName(QString("T%1").arg(n)).AsFloat(), 9999.9) << n;
    }
}

// The order of the arguments differs by TYP and is a contract with the dialogs that receive them.
// TYP 0 and 1 get the shots and the tenths flag, TYP 2 also the shots per target and a last 1, the
// value given to SetRueckgabe, while TYP 3 and 4 start with 0 and put the tenths flag last.
TEST_F(MeisterAuswertenTest, ReaderArgumentsPerTyp) {
    standard();
    // Air rifle: read with tenths; the class has two shots per target.
    struct Case {
        int typ;
        QVariantList args;
    } cases[] = {
        {0, {40, true}}, {1, {40, true}}, {2, {40, true, 2, 1}}, {3, {0, 40, 2, true}}, {4, {0, 40, 2, true}},
    };
    TfrmMeisterAuswerten& f = zeige();
    ZelvoConfig->SetRueckgabe(1);
    for (const Case& c : cases) {
        ZelvoConfig->SetTyp(c.typ);
        f.BitBtnEINLESEN->click();
        EXPECT_EQ(reader.args, c.args) << "TYP " << c.typ;
    }
}

TEST_F(MeisterAuswertenTest, TenthsFollowTheClassTargetType) {
    bewerb(1);
    struct Case {
        int scheibentyp; // 0: none
        bool zehntel;
    } cases[] = {{3, true}, {1, true}, {2, true}, {4, false}, {6, false}, {0, false}};
    // The id is raised before use, so the cases get the ids 2 to 7, the same number for the class
    // and its participant. The second loop must count in the same way to meet the matching case.
    int id = 1;
    for (const Case& c : cases) {
        ++id;
        klasse(1, id, 40, c.scheibentyp);
        teilnehmer(1, id, id);
    }
    id = 1;
    for (const Case& c : cases) {
        ++id;
        oeffne(1, id);
        // The flag is preset to the wrong value, so a form that left it untouched would fail in
        // each case instead of passing on what the previous one had set.
        zehntel = !c.zehntel;
        // A new form for each case, because the flag is expected to be settled once the form has
        // been shown for the participant just opened.
        TfrmMeisterAuswerten f;
        f.show();
        EXPECT_EQ(zehntel, c.zehntel) << "target type " << c.scheibentyp;
        f.BitBtnABBRECHEN->click();
    }
}

TEST_F(MeisterAuswertenTest, ARetypedRingReachesTheRowButTheShotLogKeepsTheRead) {
    standard();
    readerFill = vierzigSchuss;
    TfrmMeisterAuswerten& f = zeige();
    EXPECT_FALSE(f.SpeedButtonSCHUSSPROTOKOLL->isEnabled());
    f.BitBtnEINLESEN->click();
    tippe(f.RingCells[7], "5");
    f.BitBtnSPEICHERN->click();
    beimVorschau();
    f.BitBtnDRUCKEN->click();

    // Save and print both ran, yet there is one log entry: the save has logged the read-out and
    // VonMaschine is false afterwards, so the print has nothing new to log. Shot 7 keeps its read
    // value 9.07 in the log while the row holds the typed 5.
    EXPECT_EQ(schussLogs(), 1);
    EXPECT_DOUBLE_EQ(conn().selectValue("select r7 from schuss_log").toDouble(), 9.07);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r7").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r8").toDouble(), 9.08);
    // The read and the retyped shot went into shots never shot before: no correction.
    EXPECT_FALSE(f.SpeedButtonSCHUSSPROTOKOLL->isEnabled());
    EXPECT_EQ(count("select count(*) from handeingabe"), 0);
    EXPECT_FALSE(VonMaschine);
    // Printing edits the row again on the competition's rows, as before.
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    EXPECT_EQ(d().Filter(), "BEWERB_ID = :BEWERB_ID");
    for (QPushButton* b : {f.BitBtnABBRECHEN, f.BitBtnDRUCKEN, f.BitBtnEINLESEN}) EXPECT_TRUE(b->isEnabled());
}

// A read-out is stored with its shot log or not at all: when either write
// fails (a trigger of the test refuses it while the session says so), the
// save or print stores neither, says so once and leaves the read-out in the
// form to be saved again; the next save stores both.
TEST_F(MeisterAuswertenTest, ASaveThatCannotWriteItsShotLogOrItsRowStoresNeither) {
    standard();
    // Both triggers stay in place for the whole test and compare a session variable with their own
    // table name. This way a failure can be switched from one table to the other between clicks,
    // without changing the schema while the form is open.
    for (const char* table : {"schuss_log", "durchgang"}) {
        conn().execute(QString("create exception zt_%1 'Testfehler'").arg(table));
        conn().execute(QString("create trigger zt_%1 for %1 before insert or update as begin "
                               "if (rdb$get_context('USER_SESSION', 'ZT_FEHLER') = '%1') then "
                               "exception zt_%1; end")
                           .arg(table));
    }
    // Names the table whose writes are to be refused from now on. The cast gives the parameter a
    // type, which it would not get from the function call alone.
    auto fehlerIn = [this](const QString& table) {
        conn().selectValue("select rdb$set_context('USER_SESSION', 'ZT_FEHLER', cast(:T as varchar(20))) "
                           "from rdb$database",
                           {{"T", table}});
    };
    readerFill = vierzigSchuss;
    TfrmMeisterAuswerten& f = zeige();
    f.BitBtnEINLESEN->click();
    const struct {
        const char* table;
        bool drucken;
    } cases[] = {{"schuss_log", false}, {"schuss_log", true}, {"durchgang", false}, {"durchgang", true}};
    // All four cases run on the same read-out without reading again, so each one also proves that
    // the failure before it has lost nothing. Either write may fail, and either button may start
    // the save.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.drucken ? " Drucken" : " Speichern"));
        fehlerIn(c.table);
        platform::ScriptedMessages msgs;
        (c.drucken ? f.BitBtnDRUCKEN : f.BitBtnSPEICHERN)->click();
        // Stops the test if the count is wrong, since the next line takes the first message and
        // must not do so on an empty list.
        ASSERT_EQ(msgs.shown().size(), 1) << msgs.texts().join("|").toStdString();
        EXPECT_EQ(msgs.shown().first().kind, MessageKind::Error);
        // The stored row is still the cleared one from the first opening, while the row in edit
        // keeps 9.01 for shot 1 and the cell of shot 40 shows 9.4, that is 9 + 40 / 100.
        EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 0.0);
        EXPECT_EQ(schussLogs(), 0);
        EXPECT_EQ(d().State(), data::DatasetState::Edit);
        EXPECT_DOUBLE_EQ(d().FieldByName("R1").AsFloat(), 9.01);
        EXPECT_DOUBLE_EQ(QLocale().toDouble(f.RingCells[40]->text()), 9.4);
        // The flag has to survive the failure. If it were reset here, the save that succeeds below
        // would store the row but leave out the shot log.
        EXPECT_TRUE(VonMaschine);
        for (QPushButton* b : {f.BitBtnSPEICHERN, f.BitBtnDRUCKEN, f.BitBtnEINLESEN}) EXPECT_TRUE(b->isEnabled());
    }
    fehlerIn("");
    platform::ScriptedMessages msgs;
    f.BitBtnSPEICHERN->click();
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stored(1, 2, "r40").toDouble(), 9.4);
    EXPECT_EQ(schussLogs(), 1);
    EXPECT_DOUBLE_EQ(conn().selectValue("select r40 from schuss_log").toDouble(), 9.4);
    EXPECT_FALSE(VonMaschine);
}

// Closing cancels the read-out with the row's change: the next
// participant's save logs none of its shots under his name.
TEST_F(MeisterAuswertenTest, AReadOutClosedUnsavedNeverReachesTheShotLog) {
    standard();
    teilnehmer(1, 3, 1, "Maier", "Bert");
    readerFill = vierzigSchuss;
    zeige().BitBtnEINLESEN->click();
    dlg->close();
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 0.0);
    oeffne(1, 3);
    // A second form for another participant. The read-out flag does not belong to the form object,
    // so destroying the first form would not clear it; closing must do that, or the typed 5 would
    // be saved together with a shot log.
    dlg = std::make_unique<TfrmMeisterAuswerten>();
    dlg->show();
    tippe(dlg->RingCells[1], "5");
    dlg->BitBtnSPEICHERN->click();
    EXPECT_DOUBLE_EQ(stored(1, 3, "r1").toDouble(), 5.0);
    EXPECT_EQ(schussLogs(), 0);
}

// Shots that were never shot are filled without audit, by a read-out or by
// hand; a read-out over a stored one audits the shots it changes, a typed
// correction of a read shot audits that shot.
TEST_F(MeisterAuswertenTest, OnlyShotsThatHeldAValueAreAuditedWhenChanged) {
    standard(60);
    int versatz = 0; // the second read-out brings other values for shots 1 to 20
    // The offset is captured by reference, so the same function yields other shots once it is
    // changed. With offset 3 shot 1 goes from 9.1 to 9.4 and shot 8 from 9.8 to 9.1; a shift of 3
    // changes the last digit in each of the first 20 shots, and shots 21 to 60 come out as before.
    readerFill = [&versatz](SchussArray& s) {
        for (int n = 1; n <= 60; ++n) {
            const int k = n <= 20 ? n + versatz : n;
            s[n] = {9.0 + k % 10 / 10.0, double(k), double(-k), 100.0 + k, false, true};
        }
    };
    TfrmMeisterAuswerten& f = zeige();
    const auto audits = [this] { return count("select count(*) from handeingabe where bewerb_id = 1 and teilnehmer_id = 2"); };
    f.BitBtnEINLESEN->click();
    f.BitBtnSPEICHERN->click();
    EXPECT_EQ(audits(), 0);
    EXPECT_FALSE(f.SpeedButtonSCHUSSPROTOKOLL->isEnabled());

    versatz = 3;
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::Yes);
    f.BitBtnEINLESEN->click();
    EXPECT_TRUE(msgs.contains(MessageKind::Question, kFrage));
    f.BitBtnSPEICHERN->click();
    // One audit for each changed shot: 20 of the 60 differ from the stored read-out. The 40 that
    // were read again with equal values must not be audited, which the next check confirms by shot
    // number.
    EXPECT_EQ(audits(), 20);
    EXPECT_EQ(count("select count(*) from handeingabe where schuss_nr > 20"), 0);
    EXPECT_TRUE(f.SpeedButtonSCHUSSPROTOKOLL->isEnabled());

    // Shot 45 was read as 9.5, so typing 8 corrects a value that was there and adds exactly one
    // audit, 20 + 1 = 21.
    tippe(f.RingCells[45], "8");
    f.BitBtnSPEICHERN->click();
    EXPECT_EQ(audits(), 21);
    EXPECT_EQ(count("select count(*) from handeingabe where schuss_nr = 45"), 1);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r45").toDouble(), 8.0);
}

// "Teiler 1" and "Teiler 2" of a row without Teiler are empty, of a row with
// Teilers they show them.
TEST_F(MeisterAuswertenTest, ABestTeilerThatMeansNoneShowsEmpty) {
    const struct {
        int schuss;
        bool teiler;
    } cases[] = {{0, false}, {40, true}};
    for (const auto& c : cases) {
        // Each case starts over with its own data, because the row left by the first one would no
        // longer count as a first opening.
        vonVorn();
        standard();
        ergebnis(1, 2, c.schuss, 9.5);
        TfrmMeisterAuswerten& f = zeige();
        for (const char* name : {"DBEditSCHLECKER", "DBEditSCHLECKER2"}) {
            auto* edit = f.findChild<TDBEdit*>(name);
            ASSERT_TRUE(edit) << name;
            EXPECT_EQ(edit->text().isEmpty(), !c.teiler) << name << " " << c.schuss << " '" << edit->text().toStdString() << "'";
        }
        // A read-out that brought no Teiler shows none either.
        readerFill = [](SchussArray& s) {
            for (int n = 1; n <= 40; ++n) s[n] = {9.0, 0, 0, 9999.9, false, true};
        };
        platform::ScriptedMessages msgs;
        // Needed in the second case, where 40 stored shots make the form ask before reading; the
        // empty row of the first case is read without a question.
        msgs.answer(Answer::Yes);
        f.BitBtnEINLESEN->click();
        EXPECT_TRUE(f.findChild<TDBEdit*>("DBEditSCHLECKER")->text().isEmpty()) << c.schuss;
        f.BitBtnABBRECHEN->click();
        dlg.reset();
    }
}

// While the reader is open the read button says "&Fertig", afterwards "&Einlesen" again.
TEST_F(MeisterAuswertenTest, TheReadButtonSaysFertigWhileReading) {
    standard();
    QString waehrend;
    // The read function is set before the form exists, so it reaches the form through this
    // pointer. The pointer has to be filled before the click, as the function uses it during the
    // read.
    TfrmMeisterAuswerten* offen = nullptr;
    readerFill = [&](SchussArray& s) {
        waehrend = offen->BitBtnEINLESEN->text();
        vierzigSchuss(s);
    };
    offen = &zeige();
    offen->BitBtnEINLESEN->click();
    EXPECT_EQ(reader.count, 1);
    EXPECT_EQ(waehrend, "&Fertig");
    EXPECT_EQ(offen->BitBtnEINLESEN->text(), "&Einlesen");
}

TEST_F(MeisterAuswertenTest, FiftyShotsLockTheLastCellsAndHideRowsFiveAndSixOnTheSheet) {
    standard(50);
    TfrmMeisterAuswerten& f = zeige();
    // With 50 shots the cells are open at 40 and locked at 41, so the boundary lies at 40 and not
    // at the number of shots of the class.
    EXPECT_FALSE(f.RingCells[41]->isEnabled());
    EXPECT_FALSE(f.RingCells[60]->isEnabled());
    EXPECT_TRUE(f.RingCells[40]->isEnabled());
    // Both start with the opposite of what is expected, so the test also fails if the preview
    // never opens and the callback does not run.
    bool zeilen56 = true, summe60 = true;
    QString name, scheibe;
    beimVorschau([&](TfrmReportMeisterSchussblatt& s) {
        zeilen56 = s.Zeilen56Sichtbar();
        summe60 = s.RLDBTextSUMME60->isVisible();
        name = s.RLLabelNAME->printedText();
        scheibe = s.RLLabelSCHEIBE->printedText();
    });
    f.BitBtnDRUCKEN->click();
    EXPECT_FALSE(zeilen56);
    EXPECT_FALSE(summe60);
    EXPECT_EQ(name, "Huber Anna");
    EXPECT_EQ(scheibe, "7 - 8");
}

TEST_F(MeisterAuswertenTest, SixtyShotsShowEverythingAndTheBirthYearWhenAsked) {
    standard(60);
    ZelvoConfig->SetJahrgang(true);
    TfrmMeisterAuswerten& f = zeige();
    EXPECT_TRUE(f.RingCells[60]->isEnabled());
    // Preset to the opposite of the expected values for the same reason as in the case of 50
    // shots: a callback that did not run must not pass.
    bool zeilen56 = false, schlecker = true;
    QString name;
    beimVorschau([&](TfrmReportMeisterSchussblatt& s) {
        zeilen56 = s.Zeilen56Sichtbar() && s.RLDBTextSUMME60->isVisible();
        schlecker = s.RLDBTextSCHLECKER->isVisible();
        name = s.RLLabelNAME->printedText();
    });
    f.BitBtnDRUCKEN->click();
    EXPECT_TRUE(zeilen56);
    EXPECT_FALSE(schlecker); // no Teiler yet
    EXPECT_EQ(name, "Huber Anna 1970");
    erwartePasstAuf1024(f);
}

namespace {
// Messages as a real box shows them: it takes the focus from the cell.
class FocusTakingMessages : public platform::ScriptedMessages {
public:
    explicit FocusTakingMessages(QWidget* cell) : cell_(cell) {}
    // The cell gets its focus-out before the message is recorded, in the middle of handling the
    // refused ring. A cell that validated again at this point would open a second message, which
    // the count in the test would reveal.
    Answer show(MessageKind kind, const QString& text, const QString& caption, bool withCancel) override {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(cell_, &out);
        return ScriptedMessages::show(kind, text, caption, withCancel);
    }

private:
    // Not owned; the cell must outlive this object, as each message sends it an event.
    QWidget* cell_;
};
} // namespace

// One ring above the range and one below it. The refused cell is left once by the user and once
// more because the message box takes the focus, and the two together may produce a single message.
TEST_F(MeisterAuswertenTest, ARefusedRingShowsOneMessage) {
    GermanNumbers german;
    standard();
    TfrmMeisterAuswerten& f = zeige();
    for (const char* text : {"11,5", "-3"}) {
        FocusTakingMessages msgs(f.RingCells[1]);
        tippe(f.RingCells[1], text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(f.RingCells[1], &out);
        EXPECT_EQ(msgs.shown().size(), 1) << text;
        // Puts a valid ring back and leaves the cell, so the next text starts from an accepted
        // state and not from a refusal still pending.
        f.RingCells[1]->setText("0");
        QApplication::sendEvent(f.RingCells[1], &out);
    }
}

// A ring typed into a cell reaches the row when the cell is left, never
// key by key: a refused text leaves the row and its sums as they were.
TEST_F(MeisterAuswertenTest, ARingCellStoresOnlyAValidRingAndARefusedOneShowsOneMessage) {
    standard();
    ergebnis(1, 2, 40, 9.5);
    TfrmMeisterAuswerten& f = zeige();
    // The cells store on losing the focus, and setFocus() gives a widget the real focus only in an
    // active window, so the test waits for that first.
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The seeded first series is 90, while ten rings of 9.5 make 95. Computing once gives a
    // baseline that fits the rings; otherwise the later comparisons would see a change no typed
    // ring had caused.
    f.BitBtnBERECHNEN->click();
    const double summe = d().FieldByName("SUMME1").AsFloat();
    struct Case {
        const char* typed;
        bool valid;
        const char* message;
    } cases[] = {{"11", false, "ist kein gültiger Wert"},
                 {"abc", false, "ist kein gültiger Gleitkommawert"},
                 {"10,9", true, nullptr}};
    TDBEdit* cell = f.RingCells[1];
    // The valid ring has to come last: it changes shot 1 to 10.9, and the refused cases expect the
    // old 9.5 in the row. The texts 11 and 10,9 also mark the upper end of the range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        platform::ScriptedMessages msgs;
        cell->setFocus();
        tippe(cell, c.typed);
        EXPECT_DOUBLE_EQ(d().FieldByName("R1").AsFloat(), 9.5) << "nothing stored while typing";
        f.RingCells[2]->setFocus(); // the cell is left
        if (c.valid) {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_DOUBLE_EQ(d().FieldByName("R1").AsFloat(), 10.9);
            f.BitBtnBERECHNEN->click();
            EXPECT_GT(d().FieldByName("SUMME1").AsFloat(), summe);
            continue;
        }
        ASSERT_EQ(msgs.shown().size(), 1);
        EXPECT_TRUE(msgs.shown()[0].text.contains(c.message)) << msgs.shown()[0].text.toStdString();
        EXPECT_TRUE(cell->hasFocus()) << "the refused cell keeps the focus";
        EXPECT_EQ(cell->text(), c.typed);
        EXPECT_DOUBLE_EQ(d().FieldByName("R1").AsFloat(), 9.5);
        // Computing stops at the refused ring with a message of its own.
        f.BitBtnBERECHNEN->click();
        EXPECT_EQ(msgs.shown().size(), 2);
        EXPECT_DOUBLE_EQ(d().FieldByName("SUMME1").AsFloat(), summe);
        // Escape shows the old ring again; the sums stay those of the old ring.
        QTest::keyClick(cell, Qt::Key_Escape);
        // Escape has to bring the text back from the row, or the refused text would stay in the
        // cell and stop the next computation with a third message.
        EXPECT_EQ(cell->text(), "9,5");
        f.BitBtnBERECHNEN->click();
        EXPECT_EQ(msgs.shown().size(), 2);
        EXPECT_DOUBLE_EQ(d().FieldByName("R1").AsFloat(), 9.5);
        EXPECT_DOUBLE_EQ(d().FieldByName("SUMME1").AsFloat(), summe);
    }
    f.BitBtnSPEICHERN->click();
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 10.9);
}

TEST_F(MeisterAuswertenTest, ClearingKeepsTheSeriesTotalsAndTheSecondTeiler) {
    standard();
    ergebnis(1, 2, 40, 9.5);
    TfrmMeisterAuswerten& f = zeige();
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::Yes);
    f.BitBtnLoeschen->click();
    EXPECT_TRUE(msgs.contains(MessageKind::Question, kFrage));

    // Clearing writes to the database at once, without the save button. Rings, coordinates and
    // counters go to 0 and the Teilers to 9999.9, whereas the totals stay at their seeded 90 and
    // 360, so after clearing they no longer match the shots.
    for (const char* col : {"r1", "r40", "x1", "y40", "anz10", "anz_iz"}) EXPECT_DOUBLE_EQ(stored(1, 2, col).toDouble(), 0) << col;
    for (const char* col : {"t1", "t40", "schlecker"}) EXPECT_DOUBLE_EQ(stored(1, 2, col).toDouble(), 9999.9) << col;
    for (const char* col : {"summe1", "summe4"}) EXPECT_DOUBLE_EQ(stored(1, 2, col).toDouble(), 90) << col;
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe40").toDouble(), 360);
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 360);
    EXPECT_DOUBLE_EQ(stored(1, 2, "schlecker2").toDouble(), 32);
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
}

TEST_F(MeisterAuswertenTest, TheCloseBoxCancelsATypedRing) {
    standard();
    ergebnis(1, 2, 40, 9.5);
    TfrmMeisterAuswerten& f = zeige();
    tippe(f.RingCells[4], "3");
    // Leaving the cell moves the 3 into the row in edit. Without this step closing would have no
    // changed row to cancel and the test would prove little.
    verlasse(f.RingCells[4]);
    EXPECT_DOUBLE_EQ(d().FieldByName("R4").AsFloat(), 3.0);
    f.close();
    EXPECT_EQ(d().State(), data::DatasetState::Browse);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r4").toDouble(), 9.5);
    EXPECT_DOUBLE_EQ(d().FieldByName("R4").AsFloat(), 9.5);
}

TEST_F(MeisterAuswertenTest, TheProjectorButtonSendsTheRowAsItStandsWhileSending) {
    standard();
    ergebnis(1, 2, 40, 9.5);
    TfrmMeisterAuswerten& f = zeige();
    EXPECT_TRUE(f.CheckBoxSENDEN->isChecked());
    // The ring is typed but neither saved nor explicitly left, yet the log has to contain 7 for
    // shot 2: the button takes over the cell before it sends.
    tippe(f.RingCells[2], "7");
    f.SpeedButtonAN_PROJEKTOR->click();
    EXPECT_EQ(schussLogs(), 1);
    EXPECT_DOUBLE_EQ(conn().selectValue("select r2 from schuss_log").toDouble(), 7.0);

    f.CheckBoxSENDEN->click();
    EXPECT_FALSE(DoSenden);
    // With the box unticked the same button adds nothing, so the count stays at 1.
    f.SpeedButtonAN_PROJEKTOR->click();
    EXPECT_EQ(schussLogs(), 1);
}

TEST_F(MeisterAuswertenTest, ToolBarDialogsWorkOnTheRowAndTheResultIsComputedAfterwards) {
    standard();
    QVariantList kombiniertMit;
    int gespeichert = -1;
    // The dialog is replaced by one that does its work on creation and accepts itself. The timer
    // with 0 ms fires once the event loop of the opened dialog runs, so the click returns without
    // a user.
    RegisterDialog(kSerienHandeingabeDialog, [this](QWidget* o, const QVariantList&) {
        // The hand entry types series totals into the row in edit.
        for (const char* serie : {"SUMME1", "SUMME2", "SUMME3", "SUMME4"}) d().FieldByName(serie).SetAsFloat(95);
        auto* dialog = new QDialog(o);
        QTimer::singleShot(0, dialog, &QDialog::accept);
        return dialog;
    });
    RegisterDialog(kKombinierenDialog, [&](QWidget* o, const QVariantList& args) {
        kombiniertMit = args;
        // Reads the stored total at the moment the dialog is requested. It has to be 380 already,
        // 4 * 95 from the hand entry, because the combining dialog gets ids and names but not the
        // unsaved row.
        gespeichert = stored(1, 2, "summe60").toInt();
        auto* dialog = new QDialog(o);
        QTimer::singleShot(0, dialog, &QDialog::accept);
        return dialog;
    });
    TfrmMeisterAuswerten& f = zeige();
    f.SpeedButtonHAND->click();
    EXPECT_DOUBLE_EQ(d().FieldByName("SUMME60").AsFloat(), 380.0);
    EXPECT_EQ(f.EditSCHNITT->text(), "9,5");

    f.SpeedButtonKOMBINIEREN->click();
    EXPECT_EQ(gespeichert, 380); // saved before combining
    EXPECT_EQ(kombiniertMit, (QVariantList{1, 2, 2, "Huber", "Anna"}));
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    // The registered functions refer to this test object and its local variables, so they have to
    // be removed before the test ends; a later test that opened these dialogs would call into
    // destroyed objects.
    RegisterDialog(kSerienHandeingabeDialog, nullptr);
    RegisterDialog(kKombinierenDialog, nullptr);
}

TEST_F(MeisterAuswertenTest, TheSheetDrawsTheShotsWhenTheCompetitionAsks) {
    for (const char* bild : {"T", "F"}) {
        vonVorn();
        bewerb(1, "A", 0, bild);
        klasse(1, 1, 40);
        teilnehmer(1, 2, 1);
        ergebnis(1, 2, 40, 9.0);
        TfrmMeisterAuswerten& f = zeige();
        // Shot 41 starts as visible because it is expected to be hidden in both passes, the class
        // having 40 shots. This also catches a missing preview in the "F" pass, where the preset
        // of shot 1 already equals the expected value.
        bool shot1 = false, shot41 = true;
        beimVorschau([&](TfrmReportMeisterSchussblatt& s) {
            shot1 = s.RLBandSCHUSSBILD->element("RLShape1")->isVisible();
            shot41 = s.RLBandSCHUSSBILD->element("RLShape41")->isVisible();
        });
        f.BitBtnDRUCKEN->click();
        EXPECT_EQ(shot1, QString(bild) == "T") << bild;
        EXPECT_FALSE(shot41) << bild;
        f.BitBtnABBRECHEN->click();
    }
}
