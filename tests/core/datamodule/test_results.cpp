/*
 * Runs the calculation and post rules of three result tables against a test database and checks
 * the outcome in the dataset fields and in the stored rows. A test inserts its competition,
 * classes and participants by SQL, then opens the tables, fills a row shot by shot, calls the
 * matching CalcFields method and posts or cancels. The calculation derives sums, counts and best
 * values in the row being edited, while the post clears what lies beyond the class, writes audit
 * rows for changed shots and links the shooter to an event. The datasets belong to one shared data
 * module, so the current competition and the row state carry over from step to step and the order
 * of calls matters. The last test needs no database and compares the audit's number texts with
 * those of QLocale.
 */
#include "CoreFixture.h"

#include "core/datamodule/AuditText.h"
#include "core/datamodule/global.h"
#include "data/Error.h"
#include "data/Query.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <QLocale>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

using data::Dataset;

// Makes German the default locale for one scope, so that audit texts carry a decimal comma, as in
// "9,8". The destructor sets the C locale and not the one found before, so nested use would end
// the outer scope's setting early.
struct GermanNumbers {
    GermanNumbers() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanNumbers() { QLocale::setDefault(QLocale::c()); }
};

// Setup helpers shared by the tests. bewerb, klasse and teilnehmer write straight to the database,
// so they belong before open, which makes the datasets read those rows.
class ResultDb : public OpenCoreDb {
protected:
    // The tests pass W "B" with A above 0 to have the series sorted and just the best A of them
    // totalled. With "A" and 0 the series keep their order and the total covers them all.
    void bewerb(int id, int art, const QString& wertungsart = {}, int besteSerien = 0) {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung, wertungsart, anzahl_beste_serien, "
                       "zuschlag_einzelwertung) values (:ID, :N, :ART, 'F', 0, 'N', 'N', :W, :A, 'T')",
                       {{"ID", id},
                        {"N", QString("Bewerb %1").arg(id)},
                        {"ART", art},
                        {"W", wertungsart},
                        {"A", besteSerien}});
    }
    // schuss decides how many shots count and which ones a post keeps. zehntel decides whether a
    // ring of 10.4 counts as 10.4 or as 10.
    void klasse(int bewerbId, int id, int schuss, bool zehntel = false, int scheibentyp = 3,
                const QString& zuschlagArt = "F") {
        conn().execute(
            "insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
            "disziplin, schuss_pro_scheibe, scheiben_type_id, zehntel, zuschlag_art) "
            "values (:B, :ID, :S, 'F', 1, 'LG', 1, :ST, :Z, :ZA)",
            {{"B", bewerbId},
             {"ID", id},
             {"S", schuss},
             {"ST", scheibentyp},
             {"Z", zehntel ? "T" : "F"},
             {"ZA", zuschlagArt}});
    }
    // Participant id = shooter id = number.
    void teilnehmer(int bewerbId, int id, int klassenId, int zuschlag = 0) {
        // The id is also the shooter's key, so a test with two competitions gives their
        // participants different ids.
        conn().execute(
            "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
            "values (:ID, :Z, 'Vorname', :G, 1, 'A')",
            {{"ID", id}, {"Z", QString("Schütze %1").arg(id)}, {"G", QDateTime(QDate(1970, 1, 1), QTime())}});
        // zuschlag is the participant's own handicap; the calculation adds it in SUMME_ZUSCHLAG
        // and leaves SUMME60 without it.
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, zuschlag) values (:B, :ID, :ID, :ID, :K, 1, :Z)",
                       {{"B", bewerbId}, {"ID", id}, {"K", klassenId}, {"Z", zuschlag}});
    }
    // Makes the competition current and opens the result tables on fresh data.
    void open(int bewerbId) {
        // The rows were inserted past these datasets, which would not show them without a refresh;
        // the Locate below depends on it.
        for (Dataset* d : {&dm().TBewerb, &dm().TTurnierklassen, &dm().TTeilnehmer, &dm().TSchuetzen})
            d->Refresh();
        // The competition has to be current before the result tables open, because their ring
        // limit and display format follow its kind.
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
        for (Dataset* d : {&dm().TDurchgang, &dm().TDurchgang2}) {
            d->Close();
            d->Open();
        }
    }
    // A new DURCHGANG row of the participant, rings set by shot number.
    void neueZeile(
        int bewerbId, int teilnehmerId, const std::function<double(int)>& ring,
        const std::function<double(int)>& teiler = [](int) { return 50.0; }) {
        // The row is left in insert state and unposted. The caller decides whether to calculate,
        // and ends the row with Post or Cancel.
        Dataset& d = dm().TDurchgang;
        d.Append();
        d.FieldByName("BEWERB_ID").SetAsInteger(bewerbId);
        d.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId);
        setShots(d, ring, teiler);
    }
    // Fills 60 shots whatever the class allows, so that a post has something to clear. X and Y get
    // fixed values other than 0, which lets a test tell a kept coordinate from a cleared one.
    // Taking the dataset as a parameter lets the league table use it too.
    static void setShots(Dataset& d, const std::function<double(int)>& ring,
                         const std::function<double(int)>& teiler) {
        for (int n = 1; n <= 60; ++n) {
            d.FieldByName(QString("R%1").arg(n)).SetAsFloat(ring(n));
            d.FieldByName(QString("T%1").arg(n)).SetAsFloat(teiler(n));
            d.FieldByName(QString("X%1").arg(n)).SetAsFloat(1.5);
            d.FieldByName(QString("Y%1").arg(n)).SetAsFloat(-2.5);
        }
    }
    static double f(Dataset& d, const QString& name) { return d.FieldByName(name).AsFloat(); }
    static int i(Dataset& d, const QString& name) { return d.FieldByName(name).AsInteger(); }
    // Counts the audit rows of the whole database, so a test expecting 1 also proves that no other
    // post wrote one.
    int audits() { return count("select count(*) from handeingabe"); }
};

} // namespace

// Without tenths a ring is cut to its whole part before summing: 9.7 counts 9, a series gives 90
// and 60 shots give 540. With tenths 10.4 stays, giving 104 a series and 416 for 40 shots. In the
// last case 40 shots are filled in a class of 20: the series and totals take all 40 and reach 360,
// the nines count 20, and SUMME_ZUSCHLAG is capped at 20 * 10 = 200.
TEST_F(ResultDb, AllSeriesSumsFollowTheClassAndItsTenthsFlag) {
    struct Case {
        int schuss;
        int filled; // shots 1..filled carry the ring
        bool zehntel;
        double ring, serie, summe40, summe60;
        int anz10, anz9;
    };
    const Case cases[] = {
        {40, 40, false, 10.4, 100, 400, 400, 40, 0}, {40, 40, true, 10.4, 104, 416, 416, 40, 0},
        {60, 60, false, 9.7, 90, 360, 540, 0, 60},   {30, 30, true, 9.7, 97, 291, 291, 0, 30},
        {20, 40, false, 9.7, 90, 360, 360, 0, 20}, // the counts cover the class's shots only
    };
    bewerb(1, 1);
    int id = 0;
    // Case number, class id and participant id are the same number, so the second loop finds its
    // class by counting along. The whole setup is finished before open reads it.
    for (const Case& c : cases) {
        ++id;
        klasse(1, id, c.schuss, c.zehntel);
        teilnehmer(1, id, id);
    }
    open(1);
    id = 0;
    for (const Case& c : cases) {
        ++id;
        neueZeile(1, id, [&](int n) { return n <= c.filled ? c.ring : 0.0; });
        Dataset& d = dm().TDurchgang;
        dm().TDurchgangCalcFields();
        for (int s = 1; s <= 6; ++s) {
            // filled is a multiple of ten in these cases, so a series is either complete or empty
            // and no partial sum has to be expected.
            const bool full = 10 * s <= c.filled;
            EXPECT_DOUBLE_EQ(f(d, QString("SUMME%1").arg(s)), full ? c.serie : 0.0) << c.schuss << " S" << s;
        }
        EXPECT_DOUBLE_EQ(f(d, "SUMME40"), c.summe40) << c.schuss;
        EXPECT_DOUBLE_EQ(f(d, "SUMME60"), c.summe60) << c.schuss;
        EXPECT_EQ(i(d, "ANZ10"), c.anz10) << c.schuss;
        EXPECT_EQ(i(d, "ANZ9"), c.anz9) << c.schuss;
        // No handicap; the cap counts the class's shots.
        EXPECT_DOUBLE_EQ(f(d, "SUMME_ZUSCHLAG"), std::min(c.summe60, c.schuss * (c.zehntel ? 10.9 : 10.0)))
            << c.schuss;
        EXPECT_EQ(dm().TTurnierklassen.FieldByName("TURNIERKLASSEN_ID").AsInteger(), id); // class positioned
        d.Post();
    }
}

TEST_F(ResultDb, InnerTensAndBestTeilers) {
    struct Case {
        const char* what;
        int scheibentyp; // 3: inner-ten limit 10.2; 99: no such target type
        double r[4], t[4];
        int anzIz;
        double schlecker, schlecker2;
    };
    const Case cases[] = {
        {"Grenze 10,2", 3, {10.2, 10.9, 10.1, 9.5}, {25.0, 0.0, 15.0, 0.0}, 2, 0.0, 15.0},
        {"ohne Grenze", 99, {10.2, 10.9, 10.1, 9.5}, {25.0, 0.0, 15.0, 0.0}, 0, 0.0, 15.0},
        {"kein Teiler", 3, {9.5, 9.4, 8.0, 7.0}, {0.0, 9999.9, 0.0, 9999.9}, 0, 9999.9, 9999.9},
    };
    bewerb(1, 1);
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        // Tenths are on, yet the inner tens do not depend on that alone: target type 99 has no
        // limit and so counts none for the same rings.
        klasse(1, id, 40, true, c.scheibentyp);
        teilnehmer(1, id, id);
    }
    open(1);
    id = 0;
    for (const Case& c : cases) {
        ++id;
        neueZeile(
            1, id, [&](int n) { return n <= 4 ? c.r[n - 1] : 0.0; },
            [&](int n) { return n <= 4 ? c.t[n - 1] : 0.0; }); // shots 5-40: ring 0, Teiler 0 = none
        dm().TDurchgangCalcFields();
        Dataset& d = dm().TDurchgang;
        EXPECT_EQ(i(d, "ANZ_IZ"), c.anzIz) << c.what;
        EXPECT_DOUBLE_EQ(f(d, "SCHLECKER"), c.schlecker) << c.what;
        EXPECT_DOUBLE_EQ(f(d, "SCHLECKER2"), c.schlecker2) << c.what;
        d.Post();
    }
}

// Sorting moves whole series with their shots, and the totals, counts and best Teilers then cover
// just the leading series that count. Typed sums without shots are sorted and totalled as well,
// but counts and Teilers are left as typed.
TEST_F(ResultDb, BestSeriesAreStoredBestFirstAndCountOnlyTheBest) {
    bewerb(1, 1, "B", 2);
    klasse(1, 1, 60);
    teilnehmer(1, 1, 1);
    teilnehmer(1, 2, 1);
    open(1);
    const int tens[6] = {5, 9, 7, 10, 6, 8}; // series sums 95, 99, 97, 100, 96, 98
    // The first tens[s] shots of a series are 10.4 and the rest 9.6, which count 10 and 9 without
    // tenths. Series 1 has five of each and gives 50 + 45 = 95. The Teiler 100 + n marks a shot
    // with its original number, so its move can be followed.
    neueZeile(
        1, 1, [&](int n) { return (n - 1) % 10 < tens[(n - 1) / 10] ? 10.4 : 9.6; },
        [](int n) { return 100.0 + n; });
    Dataset& d = dm().TDurchgang;
    dm().TDurchgangCalcFields();
    const double expected[6] = {100, 99, 98, 97, 96, 95};
    for (int s = 1; s <= 6; ++s)
        EXPECT_DOUBLE_EQ(f(d, QString("SUMME%1").arg(s)), expected[s - 1]) << s;
    // The two best series count, 100 + 99 = 199. SUMME40 and SUMME60 agree because fewer than four
    // series are totalled.
    EXPECT_DOUBLE_EQ(f(d, "SUMME40"), 199);
    EXPECT_DOUBLE_EQ(f(d, "SUMME60"), 199);
    // The series in front bring ten tens and nine tens, which leaves a single nine.
    EXPECT_EQ(i(d, "ANZ10"), 19); // the first 20 shots of the reordered row
    EXPECT_EQ(i(d, "ANZ9"), 1);
    // The fourth series, shots 31 to 40, now comes first, so T1 holds the Teiler of the former
    // shot 31.
    EXPECT_DOUBLE_EQ(f(d, "T1"), 131.0); // shots moved with their series
    // Shots 11 and 12 of the second-best series hold the lowest counted Teilers. Shot 1 has 101,
    // but its series of 95 is not among the best two.
    EXPECT_DOUBLE_EQ(f(d, "SCHLECKER"), 111.0);
    EXPECT_DOUBLE_EQ(f(d, "SCHLECKER2"), 112.0);
    EXPECT_DOUBLE_EQ(f(d, "SUMME_ZUSCHLAG"), 199);
    d.Post();

    // Typed series totals without shots: only the sums move.
    d.Append();
    d.FieldByName("BEWERB_ID").SetAsInteger(1);
    d.FieldByName("TEILNEHMER_ID").SetAsInteger(2);
    // Typed in ascending order, so a changed order afterwards can come only from the sort.
    d.FieldByName("SUMME1").SetAsFloat(95);
    d.FieldByName("SUMME2").SetAsFloat(97);
    // These two have no shots behind them. Recounting from empty shots would replace the typed
    // values, so they must survive the calculation.
    d.FieldByName("ANZ10").SetAsInteger(7);
    d.FieldByName("SCHLECKER").SetAsFloat(33.3);
    dm().TDurchgangCalcFields();
    EXPECT_DOUBLE_EQ(f(d, "SUMME1"), 97);
    EXPECT_DOUBLE_EQ(f(d, "SUMME2"), 95);
    EXPECT_DOUBLE_EQ(f(d, "SUMME40"), 192); // ANZAHL_BESTE_SERIEN 2
    EXPECT_DOUBLE_EQ(f(d, "SUMME60"), 192);
    EXPECT_EQ(i(d, "ANZ10"), 7);
    EXPECT_DOUBLE_EQ(f(d, "SCHLECKER"), 33.3);
    d.Post();

    // Only a row being edited is computed.
    ASSERT_TRUE(dm().LocateDurchgang(1, 2));
    dm().TDurchgangCalcFields();
    EXPECT_EQ(d.State(), data::DatasetState::Browse);
    EXPECT_DOUBLE_EQ(f(d, "SUMME40"), 192);
}

// With one best series the total is the better sum, 97, and the 95 stays visible in second place
// without being counted.
TEST_F(ResultDb, TypedTotalsWithOneBestSeries) {
    bewerb(1, 1, "B", 1);
    klasse(1, 1, 60);
    teilnehmer(1, 1, 1);
    open(1);
    Dataset& d = dm().TDurchgang;
    d.Append();
    d.FieldByName("BEWERB_ID").SetAsInteger(1);
    d.FieldByName("TEILNEHMER_ID").SetAsInteger(1);
    d.FieldByName("SUMME1").SetAsFloat(95);
    d.FieldByName("SUMME2").SetAsFloat(97);
    dm().TDurchgangCalcFields();
    EXPECT_DOUBLE_EQ(f(d, "SUMME1"), 97);
    EXPECT_DOUBLE_EQ(f(d, "SUMME2"), 95);
    EXPECT_DOUBLE_EQ(f(d, "SUMME40"), 97);
    EXPECT_DOUBLE_EQ(f(d, "SUMME60"), 97);
    d.Cancel();
}

// A 10 typed by mistake and set back to 0: every ring cell shows 0, so the
// row has 0 rings; a row of typed series totals, no ring touched, keeps them.
TEST_F(ResultDb, ARingClearedAgainLeavesNoRingsTypedTotalsStay) {
    bewerb(1, 1, "A", 0);
    klasse(1, 1, 60);
    teilnehmer(1, 1, 1);
    teilnehmer(1, 2, 1);
    open(1);
    Dataset& d = dm().TDurchgang;
    // A single ring of 10 gives the row a stored total of 10, which the later edit has to bring
    // back to 0.
    neueZeile(1, 1, [](int n) { return n == 1 ? 10.0 : 0.0; });
    dm().TDurchgangCalcFields();
    d.Post();
    ASSERT_TRUE(dm().LocateDurchgang(1, 1));
    EXPECT_DOUBLE_EQ(f(d, "SUMME60"), 10);
    d.Edit();
    d.FieldByName("R1").SetAsFloat(0);
    dm().TDurchgangCalcFields();
    d.Post();
    // Read by SQL from the table, so the check covers what was stored and not just what the
    // dataset shows. The sums must be 0 and not null, as null would fail the comparison.
    EXPECT_EQ(count("select count(*) from durchgang where teilnehmer_id = 1 and summe1 = 0 and summe60 = 0 "
                    "and anz10 = 0"),
              1);

    d.Append();
    d.FieldByName("BEWERB_ID").SetAsInteger(1);
    d.FieldByName("TEILNEHMER_ID").SetAsInteger(2);
    d.FieldByName("SUMME1").SetAsFloat(95);
    d.FieldByName("SUMME2").SetAsFloat(97);
    dm().TDurchgangCalcFields();
    d.Post();
    ASSERT_TRUE(dm().LocateDurchgang(1, 2));
    d.Edit();
    // A third typed sum is added to a stored row whose rings were not touched. The total becomes
    // 95 + 97 + 90 = 282, and SUMME1 stays 95 because this competition does not sort its series.
    d.FieldByName("SUMME3").SetAsFloat(90);
    dm().TDurchgangCalcFields();
    d.Post();
    EXPECT_EQ(count("select count(*) from durchgang where teilnehmer_id = 2 and summe1 = 95 and summe3 = 90 "
                    "and summe60 = 282"),
              1);
}

// The cap is shots times the highest ring, here 40 * 10 = 400. A handicap of 5 gives 380 + 5 =
// 385, and one of 30 would give 410 and is cut to 400.
TEST_F(ResultDb, HandicapIsAddedAndCappedAtTheClassMaximum) {
    bewerb(1, 1);
    klasse(1, 1, 40, false, 3, "F");
    teilnehmer(1, 1, 1, 5);
    teilnehmer(1, 2, 1, 30);
    open(1);
    for (auto [id, expected] : {std::pair{1, 385.0}, std::pair{2, 400.0}}) {
        // Odd shots are 10.5 and even ones 9.5, counted as 10 and 9 without tenths: 19 for two
        // neighbouring shots and 380 for the 20 pairs.
        neueZeile(1, id, [](int n) { return n <= 40 ? 9.5 + (n % 2) : 0.0; }); // 38 per pair of shots: 380
        dm().TDurchgangCalcFields();
        EXPECT_DOUBLE_EQ(f(dm().TDurchgang, "SUMME60"), 380) << id;
        EXPECT_DOUBLE_EQ(f(dm().TDurchgang, "SUMME_ZUSCHLAG"), expected) << id;
        // Cancel drops the row, as only the calculated fields matter here.
        dm().TDurchgang.Cancel();
    }
}

// Clearing goes by single shot for R, X, Y and T but by whole series for the sums. The expected
// series counts match schuss / 10 rounded half to even: 15 gives 1.5 and keeps 2, 25 gives 2.5 and
// keeps 2 as well. A row without SUMME60 is not cleared at all.
TEST_F(ResultDb, PostClearsShotsAndSeriesBeyondTheClass) {
    struct Case {
        int schuss;
        bool mitSumme;
        int keptShots;
        int keptSeries; // SUMME1..SUMMEk keep their 90
    };
    const Case cases[] = {
        {40, true, 40, 4}, {15, true, 15, 2},  // SUMME2 keeps the sum of shots 11 to 15
        {25, true, 25, 2},                     // shots 21-25 stay, SUMME3 becomes 0
        {60, true, 60, 6}, {15, false, 60, 6}, // no total: posted as it is
    };
    bewerb(1, 1);
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        klasse(1, id, c.schuss);
        teilnehmer(1, id, id);
    }
    open(1);
    id = 0;
    for (const Case& c : cases) {
        ++id;
        // No calculation is called in this test. The sums are typed, so any change found in the
        // stored row comes from the post.
        neueZeile(1, id, [](int) { return 9.0; });
        Dataset& d = dm().TDurchgang;
        for (int s = 1; s <= 6; ++s)
            d.FieldByName(QString("SUMME%1").arg(s)).SetAsFloat(90);
        // 123 and 456 fit no shots. SUMME40 is expected back unchanged, which shows that a post of
        // this table clears but does not total again.
        d.FieldByName("SUMME40").SetAsFloat(123);
        if (c.mitSumme) d.FieldByName("SUMME60").SetAsFloat(456);
        d.Post();

        // A fresh query sees the stored row, independent of what the dataset still holds in
        // memory.
        data::Query q(conn(), "select * from durchgang where bewerb_id = 1 and teilnehmer_id = :T");
        q.bind("T", id);
        q.exec();
        ASSERT_TRUE(q.next());
        for (int n = 1; n <= 60; ++n) {
            const bool kept = n <= c.keptShots;
            EXPECT_DOUBLE_EQ(q.value(QString("R%1").arg(n)).toDouble(), kept ? 9.0 : 0.0)
                << c.schuss << " R" << n;
            EXPECT_DOUBLE_EQ(q.value(QString("X%1").arg(n)).toDouble(), kept ? 1.5 : 0.0)
                << c.schuss << " X" << n;
            EXPECT_DOUBLE_EQ(q.value(QString("Y%1").arg(n)).toDouble(), kept ? -2.5 : 0.0)
                << c.schuss << " Y" << n;
            // A cleared Teiler becomes 9999.9 and not 0, since 0 would read as a perfect hit;
            // SCHLECKER uses the same value when no shot has a Teiler.
            EXPECT_DOUBLE_EQ(q.value(QString("T%1").arg(n)).toDouble(), kept ? 50.0 : 9999.9)
                << c.schuss << " T" << n;
        }
        for (int s = 1; s <= 6; ++s)
            EXPECT_DOUBLE_EQ(q.value(QString("SUMME%1").arg(s)).toDouble(), s <= c.keptSeries ? 90.0 : 0.0)
                << c.schuss << " SUMME" << s;
        EXPECT_DOUBLE_EQ(q.value("SUMME40").toDouble(), 123) << c.schuss;
        EXPECT_EQ(q.value("SUMME60").isNull(), !c.mitSumme) << c.schuss;
    }
}

// The league table sorts, totals, clears and audits like the single one. Shots 11 to 20 are tens
// and the other 50 are nines, so series 2 moves to the front with 100 and the best two give 100 +
// 90 = 190. The class has 20 shots, so the post clears everything from shot 21 on.
TEST_F(ResultDb, TheSameRulesRunOnLeagueRows) {
    GermanNumbers german;
    bewerb(1, 6, "B", 2);
    klasse(1, 1, 20);
    teilnehmer(1, 1, 1);
    open(1);
    Dataset& d = dm().TDurchgang2;
    d.Append();
    d.FieldByName("BEWERB_ID").SetAsInteger(1);
    // A value other than 1, so the audit row below proves that it is taken from the result row.
    d.FieldByName("UNTERBEWERB_ID").SetAsInteger(3);
    d.FieldByName("TEILNEHMER_ID").SetAsInteger(1);
    setShots(
        d, [](int n) { return n > 10 && n <= 20 ? 10.0 : 9.0; }, [](int) { return 40.0; });
    dm().TDurchgang2CalcFields();
    EXPECT_DOUBLE_EQ(f(d, "SUMME1"), 100);
    EXPECT_DOUBLE_EQ(f(d, "SUMME60"), 190);
    d.Post();
    EXPECT_EQ(count("select count(*) from durchgang2 where r21 = 0 and t60 = 9999.9 and summe3 = 0"), 1);

    // No calculation between edit and post: comparing old and new shots is part of the post
    // itself.
    d.Edit();
    d.FieldByName("R2").SetAsFloat(8.5);
    d.Post();
    data::Query q(conn(), "select unterbewerb_id, serien_id, schuss_nr, r_alt, r_neu from handeingabe");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toString(), "10"); // shot 2 came from the best series
    EXPECT_EQ(q.value(4).toString(), "8,5");
    EXPECT_FALSE(q.next());
}

// An audit row holds the shot's old and new ring, Teiler and coordinates as texts in the current
// locale, with time and computer name. Unchanged values are written too, with the same text on
// both sides.
TEST_F(ResultDb, EditingAStoredShotWritesOneAuditRow) {
    GermanNumbers german;
    platform::setComputerNameForTesting("STAND-3");
    const QDateTime when(QDate(2026, 3, 14), QTime(10, 30));
    platform::setClockForTesting(when);
    bewerb(1, 1);
    klasse(1, 1, 40);
    teilnehmer(1, 1, 1);
    open(1);
    neueZeile(1, 1, [](int n) { return n == 7 ? 9.8 : 9.0; });
    dm().TDurchgangCalcFields();
    dm().TDurchgang.Post();
    EXPECT_EQ(audits(), 0); // a new row is not audited

    Dataset& d = dm().TDurchgang;
    d.Edit();
    // The audit keeps the full 10,2, while the sum of this class without tenths takes 10: 39 * 9 +
    // 10 = 361.
    d.FieldByName("R7").SetAsFloat(10.2);
    d.FieldByName("R45").SetAsFloat(7.0); // beyond the class: not audited, cleared again
    dm().TDurchgangCalcFields();
    d.Post();
    // Clock and computer name are put back ahead of the ASSERT below, which would leave the test
    // at once and carry them into the tests that follow.
    platform::setClockForTesting({});
    platform::setComputerNameForTesting({});

    data::Query q(conn(), "select bewerb_id, teilnehmer_id, unterbewerb_id, serien_id, schuss_nr, datum, "
                          "r_alt, r_neu, t_alt, t_neu, x_alt, x_neu, y_alt, y_neu, pc_name from handeingabe");
    q.exec();
    ASSERT_TRUE(q.next());
    // Shot 7 lies in series 1. Numbers and the time are compared as strings with the column
    // values, so one loop serves all column types.
    const QVariantList want{1,    1,    1,     1,     7,      when,   "9,8",    "10,2",
                            "50", "50", "1,5", "1,5", "-2,5", "-2,5", "STAND-3"};
    for (int c = 0; c < want.size(); ++c)
        EXPECT_EQ(q.value(c).toString(), want[c].toString()) << c;
    EXPECT_FALSE(q.next());
    q.close();
    EXPECT_EQ(count("select count(*) from durchgang where r45 = 0 and summe5 = 0 and summe60 = 361"), 1);

    // Posting again without a change writes nothing.
    d.Edit();
    d.Post();
    EXPECT_EQ(audits(), 1);
}

// The audit row is written before the result row, so its failure must stop the post. The result
// stays in edit state with its changes, the half-made audit row is discarded, and the same post
// can be repeated.
TEST_F(ResultDb, AFailedAuditLeavesTheResultUnposted) {
    bewerb(1, 1);
    klasse(1, 1, 40);
    teilnehmer(1, 1, 1);
    open(1);
    neueZeile(1, 1, [](int) { return 9.0; });
    dm().TDurchgang.Post();
    Dataset& d = dm().TDurchgang;
    d.Edit();
    d.FieldByName("R3").SetAsFloat(10.0);
    // Stands for an audit table that refuses the write; the error must reach the caller of Post
    // and not be swallowed.
    dm().THandeingabe.BeforePost = [](Dataset&) { throw data::DbError("gesperrt"); };
    EXPECT_THROW(d.Post(), data::DbError);
    // Removed before the second post, which is then expected to store the result with one audit
    // row and none left over from the first try.
    dm().THandeingabe.BeforePost = nullptr;
    EXPECT_EQ(d.State(), data::DatasetState::Edit);
    EXPECT_EQ(dm().THandeingabe.State(), data::DatasetState::Browse);
    EXPECT_EQ(count("select count(*) from durchgang where r3 = 9"), 1);
    d.Post();
    EXPECT_EQ(audits(), 1);
}

// The opposite failure: the audit rows go in, then the update of the result is refused. Both
// belong to one transaction, so the corrections must vanish with it.
TEST_F(ResultDb, AResultThatCannotBeWrittenLeavesNoCorrections) {
    bewerb(1, 1);
    klasse(1, 1, 40);
    teilnehmer(1, 1, 1);
    open(1);
    neueZeile(1, 1, [](int) { return 9.0; });
    dm().TDurchgang.Post();
    Dataset& d = dm().TDurchgang;
    d.Edit();
    d.FieldByName("R3").SetAsFloat(10.0);
    d.FieldByName("R4").SetAsFloat(10.0);
    // The audit rows are written before the row; the row's own write then fails.
    conn().startTransaction();
    // The exception is committed in a transaction of its own, because the trigger created next
    // refers to it by name.
    conn().execute("create exception result_locked 'gesperrt'");
    conn().commit();
    conn().startTransaction();
    conn().execute("create trigger durchgang_locked for durchgang before update as begin exception result_locked; end");
    conn().commit();
    EXPECT_THROW(d.Post(), data::DbError);
    EXPECT_EQ(d.State(), data::DatasetState::Edit);
    // A transaction left open here would keep the audit rows pending and clash with the
    // startTransaction further down.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(audits(), 0); // no correction of a result that was not stored
    EXPECT_EQ(count("select count(*) from durchgang where r3 = 9"), 1);

    conn().startTransaction();
    conn().execute("drop trigger durchgang_locked");
    conn().commit();
    d.Post(); // the retry stores row and corrections once
    // Two shots were changed, R3 and R4. A count of 4 would mean that the failed attempt had left
    // its rows behind.
    EXPECT_EQ(audits(), 2);
    EXPECT_EQ(count("select count(*) from durchgang where r3 = 10"), 1);
}

// The limit depends on both the table and the kind of competition: kind 12 takes whole rings up to
// 10 in TDurchgang, but tenths in TDurchgang2. A bad value is refused when it is assigned, not at
// the post. 11.0 and -1.0 are refused in each case.
TEST_F(ResultDb, RingLimitsFollowTheKindOfTheCompetition) {
    bewerb(1, 1);
    bewerb(12, 12);
    for (int b : {1, 12}) {
        klasse(b, 1, 40);
        teilnehmer(b, b, 1);
    }
    struct Case {
        int bewerbId;
        Dataset* table;
        bool accepted;
        const char* format;
    };
    const Case cases[] = {
        {12, &dm().TDurchgang, false, "#0"},
        {1, &dm().TDurchgang, true, "#0.0"},
        {12, &dm().TDurchgang2, true, "#0.0"},
    };
    for (const Case& c : cases) {
        open(c.bewerbId);
        Dataset& d = *c.table;
        d.Append();
        const QString what = QString("%1/%2").arg(d.TableName()).arg(c.bewerbId);
        // The refused value goes to R60 to show that the limit reaches the last shot field as well
        // as the first.
        if (c.accepted)
            EXPECT_NO_THROW(d.FieldByName("R1").SetAsFloat(10.5)) << what.toStdString();
        else
            EXPECT_THROW(d.FieldByName("R60").SetAsFloat(10.5), data::DbError) << what.toStdString();
        EXPECT_NO_THROW(d.FieldByName("R2").SetAsFloat(10.0)) << what.toStdString();
        EXPECT_THROW(d.FieldByName("R3").SetAsFloat(11.0), data::DbError) << what.toStdString();
        EXPECT_THROW(d.FieldByName("R4").SetAsFloat(-1.0), data::DbError) << what.toStdString();
        EXPECT_EQ(d.FieldByName("R5").DisplayFormat(), c.format) << what.toStdString();
        // Ends the open insert before the next case closes and reopens the tables.
        d.Cancel();
    }

    // A competition made current while the table stays open sets its limit at the next insert.
    open(1);
    // The table was opened for competition 1, which accepts 10.5. Moving to competition 12 without
    // reopening must still make the next row refuse it.
    ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 12));
    dm().TDurchgang.Append();
    EXPECT_THROW(dm().TDurchgang.FieldByName("R1").SetAsFloat(10.5), data::DbError);
    dm().TDurchgang.Cancel();
}

// Posting a result with a total above 0 links the shooter to an event of the competition. The test
// inserts no event itself, so the post has to provide it.
TEST_F(ResultDb, ASavedTotalGivesTheShooterTheEvent) {
    bewerb(1, 1);
    klasse(1, 1, 40);
    teilnehmer(1, 1, 1);
    teilnehmer(1, 2, 1);
    open(1);
    // The join restricts the count to events of competition 1. A result of exactly 1 also rules
    // out a double link.
    auto links = [&](int schuetzenId) {
        return count(
            "select count(*) from schuetzen_ereignis se join ereignis e on e.ereignis_id = se.ereignis_id "
            "where e.bewerb_id = 1 and se.schuetzen_id = :S",
            {{"S", schuetzenId}});
    };
    // A row of zeros is stored like any other, but its total of 0 must not count as having taken
    // part.
    neueZeile(1, 1, [](int) { return 0.0; });
    dm().TDurchgangCalcFields();
    dm().TDurchgang.Post();
    EXPECT_EQ(links(1), 0);
    neueZeile(1, 2, [](int) { return 8.0; });
    dm().TDurchgangCalcFields();
    dm().TDurchgang.Post();
    EXPECT_EQ(links(2), 1);
}

// --- pistol result rows ---

namespace {

// Adds the pistol tables. Here the number of shots comes from the class of the participant's entry
// in the event, while the ordinary class is the same for everyone and has 60 shots.
class PistolDb : public ResultDb {
protected:
    // Competition 1 (pistol kind), event 1 "FP" with classes 30/40/60 shots;
    // participant n is entered in class n (30 shots: 1, 40: 2, 60: 3).
    void fill() {
        bewerb(1, 13);
        klasse(1, 1, 60);
        conn().execute("insert into pistolenbewerb values (1, 1, 'FP', 'FP')");
        // The second event has no classes or entries. It lets a test move the event view away from
        // the row's own event.
        conn().execute("insert into pistolenbewerb values (1, 2, 'SP', 'SP')");
        const int schuss[] = {30, 40, 60};
        for (int k = 1; k <= 3; ++k) {
            conn().execute("insert into pistolenklassen (bewerb_id, pistolenbewerb_id, pistolenklassen_id, "
                           "klassen_id, schuss) values (1, 1, :K, 1, :S)",
                           {{"K", k}, {"S", schuss[k - 1]}});
            teilnehmer(1, k, 1);
            conn().execute("insert into pistolen_teilnehmer_bewerb (bewerb_id, teilnehmer_id, pistolenbewerb_id, "
                           "pistolenklassen_id) values (1, :T, 1, :K)",
                           {{"T", k}, {"K", k}});
        }
        open(1);
        for (Dataset* d : {&dm().TPistolenBewerb, &dm().TPistolenKlassen, &dm().TPistolen_Teilnehmer_Bewerb,
                           &dm().TDurchgang3}) {
            // Closed first, so that the filter is in place when the table opens and its rows are
            // limited to competition 1.
            d->Close();
            d->setFilter("BEWERB_ID = :B", {{"B", 1}});
            d->Open();
        }
    }
    // A new row of the participant in event 1, round 2; rings by shot number.
    void neueZeile3(int teilnehmerId, const std::function<double(int)>& ring) {
        // Sets rings but no Teiler or coordinates, which is why the audit of such a row has empty
        // texts for them. Like neueZeile it leaves the row unposted.
        Dataset& d = dm().TDurchgang3;
        d.Append();
        d.FieldByName("BEWERB_ID").SetAsInteger(1);
        d.FieldByName("PISTOLENBEWERB_ID").SetAsInteger(1);
        d.FieldByName("UNTERBEWERB_ID").SetAsInteger(2);
        d.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId);
        for (int n = 1; n <= 60; ++n)
            d.FieldByName(QString("R%1").arg(n)).SetAsFloat(ring(n));
    }
};

} // namespace

// For participant 2 all 60 shots are 8, so SUMME5 and SUMME6 show 80, yet SUMME60 stops at the
// class's 40 shots with 320 and ANZ8 with 40. The fields ending in A and B hold the two halves of
// a series, five shots each.
TEST_F(PistolDb, SumsFollowTheClassOfTheEntry) {
    struct Case {
        int teilnehmer; // its class's shots: 30, 40, 60
        int filled;     // shots 1..filled carry the ring
        double ring;
        double summe60;
        int anz; // count of the ring's whole value
    };
    const Case cases[] = {
        {1, 30, 9, 270, 30},
        {2, 60, 8, 320, 40}, // shots beyond the class are summed in their series, not in the total
        {3, 60, 7.0, 420, 60},
    };
    fill();
    for (const Case& c : cases) {
        neueZeile3(c.teilnehmer, [&](int n) { return n <= c.filled ? c.ring : 0.0; });
        Dataset& d = dm().TDurchgang3;
        // The views may stand elsewhere: the sums find the row's own class.
        ASSERT_TRUE(dm().TPistolenBewerb.Locate("PISTOLENBEWERB_ID", 2));
        dm().TDurchgang3CalcFields();
        const double serie = 10 * c.ring;
        for (int s = 1; s <= 6; ++s) {
            const double want = 10 * s <= c.filled ? serie : 0.0;
            EXPECT_DOUBLE_EQ(f(d, QString("SUMME%1").arg(s)), want) << c.teilnehmer << " S" << s;
            EXPECT_DOUBLE_EQ(f(d, QString("SUMME%1A").arg(s)), want / 2) << c.teilnehmer << " S" << s;
            EXPECT_DOUBLE_EQ(f(d, QString("SUMME%1B").arg(s)), want / 2) << c.teilnehmer << " S" << s;
        }
        EXPECT_DOUBLE_EQ(f(d, "SUMME20"), 2 * serie);
        EXPECT_DOUBLE_EQ(f(d, "SUMME30"), 3 * serie);
        // Participant 1 filled 30 shots, so the fourth series is empty and SUMME40 equals the sum
        // of three series.
        EXPECT_DOUBLE_EQ(f(d, "SUMME40"), c.filled >= 40 ? 4 * serie : 3 * serie);
        EXPECT_DOUBLE_EQ(f(d, "SUMME60"), c.summe60) << c.teilnehmer;
        // The field name is built from the ring itself, so a ring of 9 is looked up in ANZ9.
        EXPECT_EQ(i(d, QString("ANZ%1").arg(int(c.ring))), c.anz) << c.teilnehmer;
        // The calculation has moved the class view to the entry's class, even though the event
        // view stood on event 2.
        EXPECT_EQ(dm().TPistolenKlassen.FieldByName("PISTOLENKLASSEN_ID").AsInteger(), c.teilnehmer);
        d.Cancel();
    }
}

TEST_F(PistolDb, RingsAreWholeAndInnerTensComeFromTheTypedHalves) {
    fill();
    // Shot 1 falls in the first half of the series and shot 6 in the second, so the halves must
    // differ: 10 and 5.
    neueZeile3(3, [](int n) { return n == 1 ? 10.0 : n == 6 ? 5.0 : 0.0; });
    Dataset& d = dm().TDurchgang3;
    EXPECT_THROW(d.FieldByName("R2").SetAsFloat(10.5), data::DbError);
    EXPECT_EQ(d.FieldByName("R2").DisplayFormat(), "#0");
    // Whole rings cannot show an inner ten, so the counts are typed for each half. They add up to
    // 2 + 3 = 5 for series 1 and, with the 1 of series 4, to 6 for the row.
    d.FieldByName("ANZ_IZ_SUMME1A").SetAsInteger(2);
    d.FieldByName("ANZ_IZ_SUMME1B").SetAsInteger(3);
    d.FieldByName("ANZ_IZ_SUMME4B").SetAsInteger(1);
    dm().TDurchgang3CalcFields();
    EXPECT_DOUBLE_EQ(f(d, "SUMME1A"), 10);
    EXPECT_DOUBLE_EQ(f(d, "SUMME1B"), 5);
    EXPECT_EQ(i(d, "ANZ_IZ_SUMME1"), 5);
    EXPECT_EQ(i(d, "ANZ_IZ_SUMME4"), 1);
    EXPECT_EQ(i(d, "ANZ_IZ"), 6);
    EXPECT_EQ(i(d, "ANZ10"), 1);
    EXPECT_EQ(i(d, "ANZ5"), 1);
    d.Post();

    // Without any ring, and while only browsed, nothing is computed.
    d.Edit();
    // Setting every ring to 0 leaves the old sums standing, 15 for series 1, and the typed 4 is
    // not added to ANZ_IZ. TDurchgang behaves differently: there a ring set back to 0 brings the
    // sums to 0.
    for (int n = 1; n <= 60; ++n)
        d.FieldByName(QString("R%1").arg(n)).SetAsFloat(0);
    d.FieldByName("ANZ_IZ_SUMME2A").SetAsInteger(4);
    dm().TDurchgang3CalcFields();
    EXPECT_DOUBLE_EQ(f(d, "SUMME1"), 15);
    EXPECT_EQ(i(d, "ANZ_IZ"), 6);
    d.Cancel();
    // A post computes the totals from the shots it keeps; browsing computes nothing.
    d.Edit();
    // No calculation is called, so the new sums come from the post: 10 + 5 + 9 = 24. A post of
    // TDurchgang leaves the totals as they are.
    d.FieldByName("R20").SetAsFloat(9);
    d.Post();
    EXPECT_DOUBLE_EQ(f(d, "SUMME2"), 9);
    EXPECT_DOUBLE_EQ(f(d, "SUMME60"), 24);
    // Changes the shot behind the dataset's back. After the refresh R20 is 0 but the row is only
    // browsed, so the calculation must leave the stored 9 and 24 alone.
    conn().execute("update durchgang3 set r20 = 0");
    d.Refresh();
    dm().TDurchgang3CalcFields();
    EXPECT_DOUBLE_EQ(f(d, "SUMME2"), 9);
    EXPECT_DOUBLE_EQ(f(d, "SUMME60"), 24);
}

// For a class of 30 shots a post clears shots 31 to 60 and series 4 to 6, with their halves and
// inner-ten counts, and the total is that of the shots kept.
TEST_F(PistolDb, PostClearsTheSeriesBeyondTheClass) {
    fill();
    neueZeile3(1, [](int n) { return n <= 30 ? 9.0 : 0.0; });
    Dataset& d = dm().TDurchgang3;
    for (int s = 1; s <= 6; ++s)
        for (const char* half : {"A", "B"})
            d.FieldByName(QString("ANZ_IZ_SUMME%1%2").arg(s).arg(half)).SetAsInteger(2);
    // Calculated before the fourth series is typed, so these extra values can be removed only by
    // the post.
    dm().TDurchgang3CalcFields();
    // Shots and sums of a fourth series typed after the calculation.
    for (int n = 31; n <= 40; ++n)
        d.FieldByName(QString("R%1").arg(n)).SetAsFloat(7);
    for (const char* field : {"SUMME4", "SUMME4A", "SUMME4B"})
        d.FieldByName(field).SetAsFloat(35);
    d.Post();

    data::Query q(conn(), "select * from durchgang3 where teilnehmer_id = 1");
    q.exec();
    ASSERT_TRUE(q.next());
    for (int n = 1; n <= 60; ++n)
        EXPECT_DOUBLE_EQ(q.value(QString("R%1").arg(n)).toDouble(), n <= 30 ? 9.0 : 0.0) << n;
    for (int s = 1; s <= 6; ++s) {
        const bool kept = s <= 3;
        // pattern[7] is the character after "SUMME%1": the end of the string for the whole series,
        // expecting 90, or A or B for a half, expecting 5 * 9 = 45.
        for (const char* pattern : {"SUMME%1", "SUMME%1A", "SUMME%1B"})
            EXPECT_DOUBLE_EQ(q.value(QString(pattern).arg(s)).toDouble(), kept ? (pattern[7] ? 45.0 : 90.0) : 0.0)
                << QString(pattern).arg(s).toStdString();
        // The same trick at index 14: a half keeps its typed 2 and the series shows 2 + 2 = 4.
        for (const char* pattern : {"ANZ_IZ_SUMME%1", "ANZ_IZ_SUMME%1A", "ANZ_IZ_SUMME%1B"})
            EXPECT_EQ(q.value(QString(pattern).arg(s)).toInt(), kept ? (pattern[14] ? 2 : 4) : 0)
                << QString(pattern).arg(s).toStdString();
    }
    EXPECT_DOUBLE_EQ(q.value("SUMME60").toDouble(), 270);
}

TEST_F(PistolDb, EditingAShotWritesOneAuditRowAndATotalGivesTheEvent) {
    GermanNumbers german;
    fill();
    auto links = [&](int schuetzenId) {
        return count(
            "select count(*) from schuetzen_ereignis se join ereignis e on e.ereignis_id = se.ereignis_id "
            "where e.bewerb_id = 1 and se.schuetzen_id = :S",
            {{"S", schuetzenId}});
    };
    // Posted without a calculation: the rings are zeros, so no total above 0 can arise and no
    // event may be linked.
    neueZeile3(2, [](int) { return 0.0; });
    dm().TDurchgang3.Post();
    EXPECT_EQ(links(2), 0); // no total, no event

    neueZeile3(1, [](int n) { return n <= 30 ? 8.0 : 0.0; });
    Dataset& d = dm().TDurchgang3;
    dm().TDurchgang3CalcFields();
    d.Post();
    EXPECT_EQ(audits(), 0);
    EXPECT_EQ(links(1), 1);

    d.Edit();
    d.FieldByName("R3").SetAsFloat(10);
    dm().TDurchgang3CalcFields();
    d.Post();
    data::Query q(conn(), "select unterbewerb_id, serien_id, schuss_nr, r_alt, r_neu, t_alt, t_neu, x_alt, "
                          "x_neu, y_alt, y_neu from handeingabe");
    q.exec();
    ASSERT_TRUE(q.next());
    // The first value is the round from neueZeile3. Rings appear without decimals, and the empty
    // texts belong to Teiler and coordinates.
    const QVariantList want{2, 1, 3, "8", "10", "", "", "", "", "", ""};
    for (int c = 0; c < want.size(); ++c)
        EXPECT_EQ(q.value(c).toString(), want[c].toString()) << c;
    EXPECT_FALSE(q.next());
    // count returns the first column as a number, so it serves here to read a single sum: 9 * 8 +
    // 10 = 82.
    EXPECT_EQ(count("select summe1 from durchgang3 where teilnehmer_id = 1"), 82);
}

// The audit's number texts are the locale's own ('g', 15 digits, no group
// separator) for every value, in locales with another point, minus sign or
// digits too: shot values, edges of the short path (magnitudes, 15/16/17
// digits, halves at the 16th digit, -0, NaN) and random doubles.
TEST(AuditNumberTexts, AreTheLocalesTextsOfEveryValue) {
    // Several values sit on a rounding edge. 1 + 2^-15 is exactly 1.000030517578125, 16 digits
    // ending in 5, so cutting it to 15 digits is a true tie; 1234567890123.125 is another. Others
    // lie just beside a power of ten, where the choice between plain and exponent form changes.
    std::vector<double> values{0.0, -0.0, 9.3, -12, 10.9, 46.5, 9999.9, 1e-3, 0.00099999999999999, 1e14,
                               99999999999999.9, 123456789012345.0, 12345678901234.5, 0.1 + 0.2, 1.0 / 3,
                               1 + std::ldexp(1.0, -15), 1234567890123.125, std::ldexp(1.0, -10), 1e20, -1e-7,
                               std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    // A fixed seed repeats the same values from run to run, so a reported difference can be
    // reproduced.
    std::mt19937_64 random(93);
    // Divided by 10 below, tenths covers rings from 0.0 to 10.9 and teiler covers 0.0 to 9999.9.
    std::uniform_int_distribution<int> tenths(0, 109), teiler(0, 99999), xy(-99999, 99999), exponent(-8, 18);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(tenths(random) / 10.0);
        values.push_back(teiler(random) / 10.0);
        values.push_back(xy(random));
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
        // exponent + 8 runs from 0 to 26, and modulo 9 that gives 0 to 8, so the divisor lies
        // between 1 and 10^8. This yields short decimal fractions, unlike the line above, whose
        // values use the full precision of a double.
        values.push_back(std::round(mantissa(random) * 1e6) / std::pow(10.0, (exponent(random) + 8) % 9));
    }
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Swedish),
                                  QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        // Set before the two objects below are built: a default-constructed QLocale takes the
        // default of that moment, and AuditNumberText is given no locale of its own.
        QLocale::setDefault(locale);
        QLocale reference;
        // Without this the reference would group digits, and in German 12345 would read 12.345.
        reference.setNumberOptions(QLocale::OmitGroupSeparator);
        const AuditNumberText text;
        int differences = 0;
        // The counter rises for every mismatch, but just the first five are reported, so a general
        // error does not flood the output and the final count still shows its extent.
        for (double v : values)
            if (text(v) != reference.toString(v, 'g', 15) && ++differences <= 5)
                ADD_FAILURE() << locale.name().toStdString() << ": " << QString::number(v, 'g', 17).toStdString()
                              << " gives " << text(v).toStdString() << ", the locale "
                              << reference.toString(v, 'g', 15).toStdString();
        EXPECT_EQ(differences, 0) << locale.name().toStdString();
        // An invalid QVariant, as from a missing value, must give an empty text and not "0".
        EXPECT_EQ(text(QVariant()), QString());
        EXPECT_EQ(text(QVariant(9.3)), reference.toString(9.3, 'g', 15));
    }
    // Returns to the C locale, the same state GermanNumbers leaves behind, so later tests do not
    // inherit the last locale of the loop.
    QLocale::setDefault(QLocale::c());
}
