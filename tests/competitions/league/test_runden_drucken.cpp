/*
 * Checks the print page for league rounds in three layers: which choices the page enables, which
 * routine and CSV name WaehleListe picks for them, and what the round list computes and prints.
 * The page tests swap the routines for recorders, so they see the order a click hands over without
 * printing. The list tests call RundenAuswertungBerechnen directly and read the table gesamt,
 * which each run fills anew. The last test joins the layers and lets a database error travel from
 * the real routine up to the button.
 */
#include "StandingsFixture.h"

#include "competitions/championship/SuchBox.h"
#include "competitions/league/FrameRundenDrucken.h"
#include "competitions/league/RundenListen.h"
#include "core/datamodule/config.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

using namespace league;

namespace {

// Adds a ready page, its recorders and short readers for gesamt to the standings database. Tests
// fill the competition, classes, rounds and results before they call frame() or a list routine.
class RundenDruckenDb : public StandingsDb {
protected:
    // A frame shown for competition 1 whose routines record what they got.
    std::unique_ptr<TfrmFrameRundenDrucken> frame(bool recording = true) {
        // The hooks are set before InitStatus(). With recording false the page keeps its own
        // routines, which a test needs when the real list has to run.
        auto f = std::make_unique<TfrmFrameRundenDrucken>();
        f->EnableMenu = [this](bool on) { menus.append(on); };
        if (recording)
            for (int i = 0; i < kRoutinen; ++i)
                f->Routinen[size_t(i)] = [this, i](const RundenAuftrag& a) {
                    gerufen.append(Routine(i));
                    auftraege.append(a);
                };
        f->InitStatus(nullptr);
        return f;
    }
    // gerufen and auftraege grow together, so the same index in both belongs to the same print.
    QList<Routine> gerufen;
    QList<RundenAuftrag> auftraege;
    // Holds each value passed to EnableMenu, in order; a complete print leaves false, then true.
    QList<bool> menus;

    // Looks up by participant alone, which is enough as long as gesamt holds one row for each.
    QVariant gesamt(int t, const QString& column) {
        return value("select " + column + " from gesamt where teilnehmer_id = :T", {{"T", t}});
    }
    // Scope 1 takes in all classes and ignores klasse; scope 2 limits the list to the class given.
    RundenAuftrag runde1(int scope = 1, int klasse = 0) {
        RundenAuftrag a;
        a.bewerbId = 1;
        a.unterbewerbId = 1;
        a.scope = scope;
        a.klasse = klasse;
        return a;
    }
};

TEST_F(RundenDruckenDb, ItemsFollowKindRoundAndScoring) {
    // Index 0 of the combo box is the whole competition and the rounds follow from 1. Item 7 is
    // off only for kind 6 with the whole competition, item 4 is on only for kind 6, and item 5
    // only for scoring type A. Items 0 to 3 and 6 are on in each case.
    const struct {
        int art;
        const char* wertungsart;
        int runde; // combo index
        bool mitglieder, teiler, finale;
    } faelle[] = {{6, "A", 0, false, true, true}, {6, "A", 1, true, true, true},
                  {7, "A", 0, true, false, true}, {7, "A", 2, true, false, true},
                  {6, "B", 1, true, true, false}, {7, "B", 0, true, false, false}};
    bewerb(6);
    runde(1);
    runde(2);
    for (const auto& f : faelle) {
        conn().execute("update bewerb set bew_art_id = :A, wertungsart = :W",
                       {{"A", f.art}, {"W", f.wertungsart}});
        aktuell();
        // A new page is built for each case, so that no state of the case before carries over.
        auto fr = frame();
        fr->ComboBoxBEWERBE->setCurrentIndex(f.runde);
        EXPECT_EQ(fr->RadioItems[7]->isEnabled(), f.mitglieder) << f.art << f.runde;
        EXPECT_EQ(fr->RadioItems[4]->isEnabled(), f.teiler) << f.art;
        EXPECT_EQ(fr->RadioItems[5]->isEnabled(), f.finale) << f.wertungsart;
        for (int i : {0, 1, 2, 3, 6})
            EXPECT_TRUE(fr->RadioItems[size_t(i)]->isEnabled());
    }
    // Each choice only with its item.
    auto fr = frame();
    // Each item pairs with the one box it needs. Item 0 needs none, and its nullptr makes the loop
    // below expect all four boxes disabled.
    const struct {
        int item;
        QWidget* an;
    } wahl[] = {{1, fr->JvDBSearchComboBoxTURNIERKLASSEN},
                {2, fr->JvDBSearchComboBoxTURNIERKLASSEN2},
                {3, fr->JvDBSearchComboBoxEHRENBEWERB},
                {6, fr->ComboBoxTEILNEHMER_SORT},
                {0, nullptr}};
    for (const auto& w : wahl) {
        fr->SetItemIndex(w.item);
        for (QWidget* box : std::initializer_list<QWidget*>{
                 fr->JvDBSearchComboBoxTURNIERKLASSEN, fr->JvDBSearchComboBoxTURNIERKLASSEN2,
                 fr->JvDBSearchComboBoxEHRENBEWERB, fr->ComboBoxTEILNEHMER_SORT})
            EXPECT_EQ(box->isEnabled(), box == w.an) << w.item;
    }
}

// Needs no database, because WaehleListe decides from its arguments alone.
TEST(RundenDispatch, EveryItemRunsItsRoutineWithItsCsv) {
    // For items 0 to 2 a chosen round goes before the points flag: item 2 with both set still
    // gives Mannschaftsauswertung. Without a round, points select the lists with Punkte in their
    // name, except that item 2 of kind 7 goes to DreiStellungMannschaftGesamt. Item 1 runs the
    // same routines as item 0 with scope 2, and f2013 decides between PrintFinale and Finale for
    // item 5.
    const struct {
        int item;
        bool runde, punkte;
        int art;
        bool f2013;
        Routine routine;
        int scope;
        // The file names are compared letter by letter, so each spelling in the table is the one
        // the export has to use.
        const char* csv;
    } faelle[] = {
        {0, true, false, 6, false, Routine::RundenAuswertung, 1, "RUNDEN_TEILAUSWERTUNG.CSV"},
        {0, false, true, 6, false, Routine::RundenGesamtPunkte, 1, "RUNDENGESAMT.CSV"},
        {0, false, false, 6, false, Routine::RundenGesamt, 1, "RUNDEN_GESAMT.CSV"},
        {1, true, false, 6, false, Routine::RundenAuswertung, 2, "RUNDEN_TEILAUSWERUNG_KLASSE.CSV"},
        {1, false, true, 6, false, Routine::RundenGesamtPunkte, 2, "RUNDENTEIL.CSV"},
        {1, false, false, 7, false, Routine::RundenGesamt, 2, "RUNDEN_GESAMT_KLASSE.CSV"},
        {2, true, true, 6, false, Routine::Mannschaftsauswertung, 1, "RUNDEN_MANNSCHAFT_RUNDE.CSV"},
        {2, false, true, 7, false, Routine::DreiStellungMannschaftGesamt, 1, "RUNDENMANNSCHAFT.CSV"},
        {2, false, true, 6, false, Routine::MannschaftGesamtPunkte, 1, "RUNDENMANNSCHAFT.CSV"},
        {2, false, false, 6, false, Routine::MannschaftGesamt, 1, "RUNDEN_MANNSCHAFT_GESAMT.CSV"},
        {3, false, false, 6, false, Routine::Ehrenscheiben, 1, ""},
        {4, true, false, 6, false, Routine::Schleckerwertung, 1, "TEILERWERTUNG.CSV"},
        {5, false, false, 6, true, Routine::PrintFinale, 1, ""},
        {5, false, false, 6, false, Routine::Finale, 1, "RUNDEN_FINALE.CSV"},
        {6, false, false, 7, false, Routine::Teilnehmerliste, 1, ""},
        {7, true, false, 6, false, Routine::Mannschaftsliste, 1, "RUNDEN_MANNSCHAFTSLISTE.CSV"},
        {7, false, false, 7, false, Routine::Mannschaftsliste, 1, "DREISTELLUNG_MANNSCHAFTSLISTE.CSV"},
    };
    for (const auto& f : faelle) {
        const Wahl w = WaehleListe(f.item, f.runde, f.punkte, f.art, f.f2013);
        EXPECT_EQ(w.routine, f.routine) << f.item << f.runde << f.punkte;
        EXPECT_EQ(w.scope, f.scope) << f.item;
        EXPECT_EQ(w.csv, f.csv) << f.item;
    }
}

TEST_F(RundenDruckenDb, PrintButtonHandsTheChoicesToTheRoutine) {
    bewerb(6, {{"PUNKTEWERTUNG", "J"}});
    klasse(1);
    klasse(2);
    runde(1, "Runde A");
    runde(2, "Doppelt");
    runde(3, "Doppelt");
    auto f = frame();
    f->ComboBoxBEWERBE->setCurrentIndex(3); // the second "Doppelt": the first of that name prints
    f->SetItemIndex(1);
    // The chosen class is the current row of the class query, so moving that row stands in for a
    // pick in the box.
    f->QTurnierklassen()->Locate("TURNIERKLASSEN_ID", 2);
    EXPECT_TRUE(f->BitBtnDRUCKENClick());
    // Back to the whole competition: with PUNKTEWERTUNG at J, item 0 now leads to the points list
    // and the order carries round 0.
    f->ComboBoxBEWERBE->setCurrentIndex(0);
    f->SetItemIndex(0);
    EXPECT_TRUE(f->BitBtnDRUCKENClick());
    ASSERT_EQ(gerufen, (QList<Routine>{Routine::RundenAuswertung, Routine::RundenGesamtPunkte}));
    EXPECT_EQ(auftraege[0].unterbewerbId, 2);
    EXPECT_EQ(auftraege[0].scope, 2);
    EXPECT_EQ(auftraege[0].klasse, 2);
    // The page still holds class 2 after the second print, which was not limited to a class.
    EXPECT_EQ(f->klasse, 2);
    EXPECT_EQ(auftraege[0].csv, "RUNDEN_TEILAUSWERUNG_KLASSE.CSV");
    EXPECT_EQ(auftraege[1].unterbewerbId, 0);
    EXPECT_EQ(auftraege[1].csv, "RUNDENGESAMT.CSV");
    // Each of the two prints locks the menu and releases it again.
    EXPECT_EQ(menus, (QList<bool>{false, true, false, true}));
    EXPECT_TRUE(f->BitBtnDRUCKEN->isEnabled());
}

TEST_F(RundenDruckenDb, RoundListOrdersByTotalTensSeriesRingsThenNames) {
    bewerb(6);
    // Class 2 has the smaller SORTIERUNG and must come before class 1 although its number is
    // higher.
    klasse(1, 40, {{"SORTIERUNG", 2}});
    klasse(2, 40, {{"SORTIERUNG", 1}});
    runde(1);
    // Class 1: 1 and 2 equal but for the nines; 3 and 4 equal in all but the names; 5 shot 0.
    teilnehmer(1, 1, "Adam");
    teilnehmer(2, 1, "Berg");
    teilnehmer(3, 1, "Zorn", "Zoe");
    teilnehmer(4, 1, "Zorn", "Anna");
    teilnehmer(5, 1, "Null");
    teilnehmer(6, 2, "Klein");
    const QVariantMap gleich{{"ANZ_IZ", 5}, {"SUMME1", 95}, {"SUMME2", 95}, {"ANZ10", 20}};
    // Takes the map by value, so gleich stays unchanged for the next participant.
    auto mit = [&](QVariantMap m, const char* k, int v) {
        m[k] = v;
        return m;
    };
    ergebnis(1, 1, 380, mit(gleich, "ANZ9", 10));
    ergebnis(1, 2, 380, mit(gleich, "ANZ9", 12));
    ergebnis(1, 3, 370, gleich);
    ergebnis(1, 4, 370, gleich);
    ergebnis(1, 5, 0);
    ergebnis(1, 6, 300);
    // Equal totals are split step by step. Participant 2 comes before 1 with 12 nines against 10,
    // and 4 before 3 because Anna comes before Zoe.
    RundenAuswertungBerechnen(runde1());
    EXPECT_EQ(
        ids("select teilnehmer_id from gesamt where rang is not null order by sortierung, turnierklassen_id "
            "desc, rang"),
        (QList<int>{6, 2, 1, 4, 3}));
    // Ranks start at 1 in each class. Within class 1 the order 2, 1, 4, 3 gives participant 3 rank
    // 4, and the total of 0 leaves participant 5 without a rank.
    EXPECT_EQ(gesamt(6, "RANG").toInt(), 1);
    EXPECT_EQ(gesamt(2, "RANG").toInt(), 1);
    EXPECT_EQ(gesamt(3, "RANG").toInt(), 4);
    EXPECT_TRUE(gesamt(5, "RANG").isNull());
    // gesamt stores the class as 2147483647 minus its number, so the descending order in the query
    // above gives ascending class numbers.
    EXPECT_EQ(gesamt(6, "TURNIERKLASSEN_ID").toInt(), 2147483647 - 2);
    EXPECT_EQ(gesamt(6, "ZEHNTEL").toString(), "F");

    // Best series: the series from the first on decide.
    setBewerb("WERTUNGSART", "B");
    // Totals stay equal at 370. Participant 3 leads in the first series, 96 to 95, but trails in
    // the sixth, 0 to 99, and by name. Only a comparison that starts at the first series puts 3
    // ahead.
    conn().execute("update durchgang2 set summe1 = 96, summe6 = 0 where teilnehmer_id = 3");
    conn().execute("update durchgang2 set summe1 = 95, summe6 = 99 where teilnehmer_id = 4");
    RundenAuswertungBerechnen(runde1());
    EXPECT_LT(gesamt(3, "RANG").toInt(), gesamt(4, "RANG").toInt());
    // Class list: class 2 only.
    RundenAuswertungBerechnen(runde1(2, 2));
    EXPECT_EQ(ids("select teilnehmer_id from gesamt"), QList<int>{6});
}

TEST_F(RundenDruckenDb, HandicapAndAveragePerShot) {
    bewerb(6);
    runde(1);
    // All three start from 380 with a handicap of 5. F adds 5 rings: 385. G adds 5 percent: 380 *
    // 1.05 = 399. N adds 1, which equals 5 percent of the 20 rings missing from 400.
    const struct {
        const char* art;
        double erwartet;
    } faelle[] = {{"F", 385.0}, {"G", 399.0}, {"N", 381.0}};
    int k = 0;
    for (const auto& f : faelle) {
        ++k;
        klasse(k, 40, {{"ZUSCHLAG_ART", f.art}});
        teilnehmer(k, k);
        conn().execute("update teilnehmer set zuschlag = 5 where teilnehmer_id = :T", {{"T", k}});
        ergebnis(1, k, 380);
    }
    RundenAuswertungBerechnen(runde1());
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(gesamt(i + 1, "SUMME60").toDouble(), faelle[i].erwartet) << faelle[i].art;
        // The average leaves the handicap out: 380 / 40 = 9.5 for each of the three kinds.
        EXPECT_DOUBLE_EQ(gesamt(i + 1, "SCHNITT").toDouble(), 9.5);
    }
    // With the handicap switched off for single results, the same participant falls back from 385
    // to the 380 shot.
    setBewerb("ZUSCHLAG_EINZELWERTUNG", "F");
    RundenAuswertungBerechnen(runde1());
    EXPECT_DOUBLE_EQ(gesamt(1, "SUMME60").toDouble(), 380.0);

    // Best 3 series: 30 shots cap the handicap; the average is per counted shot.
    conn().execute(
        "update bewerb set wertungsart = 'B', anzahl_beste_serien = 3, zuschlag_einzelwertung = 'T'");
    aktuell();
    conn().execute("update turnierklassen set zuschlag_art = 'F'");
    conn().execute("update teilnehmer set zuschlag = 15 where teilnehmer_id = 1");
    conn().execute("update durchgang2 set summe60 = 290 where teilnehmer_id = 1");
    RundenAuswertungBerechnen(runde1());
    // 290 + 15 would be 305, but three series of ten shots can reach 300 at most, so the sum stops
    // there. The average still uses the 290 rings shot.
    EXPECT_DOUBLE_EQ(gesamt(1, "SUMME60").toDouble(), 300.0);
    EXPECT_DOUBLE_EQ(gesamt(1, "SCHNITT").toDouble(), 290.0 / 30);
    // No counted series: the average is 0, not a division by 0.
    conn().execute("update bewerb set anzahl_beste_serien = 0");
    aktuell();
    RundenAuswertungBerechnen(runde1());
    EXPECT_DOUBLE_EQ(gesamt(1, "SCHNITT").toDouble(), 0.0);
    // A class without shots leaves the average empty.
    conn().execute("update turnierklassen set schuss = 0 where turnierklassen_id = 2");
    RundenAuswertungBerechnen(runde1());
    EXPECT_TRUE(gesamt(2, "SCHNITT").isNull());
}

TEST_F(RundenDruckenDb, PointsOfTheRankOnlyWhenTheCompetitionCountsThem) {
    bewerb(6, {{"PUNKTEWERTUNG", "J"}});
    klasse(1);
    runde(1);
    for (int t = 1; t <= 3; ++t) {
        teilnehmer(t, 1);
        // The totals 389, 388 and 387 give participants 1 to 3 the ranks 1 to 3.
        ergebnis(1, t, 390 - t);
    }
    row("PUNKTE", {{"BEWERB_ID", 1}, {"TYP", "E"}, {"RANG", 1}, {"PUNKTE", 10}});
    row("PUNKTE", {{"BEWERB_ID", 1}, {"TYP", "E"}, {"RANG", 2}, {"PUNKTE", 8}});
    // Rank 3 has points only under TYP M. The list reads TYP E, so the third place gets 0 and not
    // 99.
    row("PUNKTE", {{"BEWERB_ID", 1}, {"TYP", "M"}, {"RANG", 3}, {"PUNKTE", 99}});
    RundenAuswertungBerechnen(runde1());
    EXPECT_EQ(ids("select punkte from gesamt order by rang"), (QList<int>{10, 8, 0}));
    // The rows in PUNKTE are still there; the switch alone brings the points to 0.
    setBewerb("PUNKTEWERTUNG", "N");
    RundenAuswertungBerechnen(runde1());
    EXPECT_EQ(ids("select punkte from gesamt order by rang"), (QList<int>{0, 0, 0}));
}

TEST_F(RundenDruckenDb, RoundCaptionByKind) {
    bewerb(6);
    runde(1, "Runde 1");
    // Kind 6 adds the dates of the round to its name, kind 7 shows the name only.
    EXPECT_EQ(RundenTitel(1, 1, 6), "Runde 1 01.03.2024 - 02.03.2024");
    EXPECT_EQ(RundenTitel(1, 1, 7), "Runde 1");
}

TEST_F(RundenDruckenDb, RoundListPrintsWithItsCaptionAndCsvOnlyWithTheExportFolder) {
    bewerb(6);
    klasse(1);
    runde(1);
    teilnehmer(1, 1);
    ergebnis(1, 1, 380);
    ZelvoConfig->SetVorschau(true);
    RundenAuftrag a = runde1();
    a.csv = "RUNDEN_TEILAUSWERTUNG.CSV";
    // The preview is modal, so its closing is arranged anew before each print.
    closePreview();
    RundenAuswertung(a);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Gesamtauswertung'"), 1);
    // At least the header line and one participant.
    ASSERT_GE(csv(a.csv).size(), 2);
    // The first file is removed, so that the check below can only find one written by the second
    // print.
    QFile::remove(dir.filePath("export/" + a.csv));
    // The export folder now names a directory that does not exist. The list still prints, but
    // writes no CSV and does not fall back to the old folder.
    ZelvoConfig->SetDatebExportPfad(dir.filePath("fehlt"));
    closePreview();
    RundenAuswertung(a);
    EXPECT_FALSE(QFile::exists(dir.filePath("export/" + a.csv)));
    EXPECT_FALSE(QFile::exists(dir.filePath("fehlt/" + a.csv)));
}

TEST_F(RundenDruckenDb, AFailedListLeavesGesamtAsItWasAndRestoresThePage) {
    bewerb(6);
    klasse(1);
    runde(1, "Runde 1");
    teilnehmer(1, 1);
    teilnehmer(2, 1);
    ergebnis(1, 1, 380);
    ergebnis(1, 2, 370);
    RundenAuswertungBerechnen(runde1());
    // With 390 participant 2 would now lead, so the old order 1, 2 at the end proves that the new
    // calculation was undone.
    conn().execute("update durchgang2 set summe60 = 390 where teilnehmer_id = 2");
    // The division by zero makes the insert fail for participant 2 alone, inside the run that
    // rebuilds gesamt.
    conn().execute("create trigger gesamt_fehler for gesamt before insert as begin "
                   "if (new.teilnehmer_id = 2) then new.rang = 1 / 0; end");
    platform::ScriptedMessages messages;
    // The page keeps its real routines here, so the error has to pass through the print button.
    auto f = frame(false);
    f->ComboBoxBEWERBE->setCurrentIndex(1);
    f->SetItemIndex(0);
    EXPECT_FALSE(f->BitBtnDRUCKENClick());
    EXPECT_EQ(ids("select teilnehmer_id from gesamt order by rang"), (QList<int>{1, 2}));
    // After the failure no transaction may stay open, and menu, button and cursor have to be
    // usable again, with one error message shown.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(menus, (QList<bool>{false, true}));
    EXPECT_TRUE(f->BitBtnDRUCKEN->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().last().kind, platform::MessageKind::Error);
}

} // namespace
