/*
 * Tests the scoring functions of global.h in two groups. The first needs no database: the shot
 * buffer, maxima, handicaps, the best shot and the lists of Teilers and rounds, all counted from
 * 1. The second opens DM1 and works either on a DURCHGANG row that is filled but never posted, or
 * on rows inserted by SQL into bewerb, finale, finale2013 and teilnehmer. Expected values are
 * worked out by hand from the inputs, and many inputs sit right at a limit or a tie, so changing a
 * number can remove the case a test is there for.
 */
#include "CoreFixture.h"

#include "core/datamodule/config.h"
#include "core/datamodule/global.h"
#include "core/widgets/GridTools.h"
#include "data/Error.h"

#include <QLineEdit>

#include <cmath>

// ---------------------------------------------------------------- no database

TEST(ShotBuffer, StartValuesAndInitClearsTheFirst120Shots) {
    // These are the start values of globals, so the test holds only while no earlier test in the
    // same process has changed them.
    EXPECT_TRUE(DoSenden);
    EXPECT_FALSE(VonMaschine);
    EXPECT_FALSE(zehntel);
    EXPECT_EQ(akt_runde, 0);
    EXPECT_EQ(Disag_Scheibe, 0);
    EXPECT_EQ(Disag_Typ, 0);

    auto buffer = std::make_unique<SchussArray>();
    // Shots 1 and 120 are the ends of the cleared range, and 121 is the first one beyond it, which
    // has to keep its values.
    for (int n : {1, 120, 121}) (*buffer)[n] = {10.4, 1.5, -2.5, 33.3, true, true};
    InitSchussDaten(*buffer);
    for (int n : {1, 120}) {
        const schuss& s = (*buffer)[n];
        EXPECT_EQ(s.ring, 0.0);
        EXPECT_EQ(s.x, 0.0);
        EXPECT_EQ(s.y, 0.0);
        EXPECT_EQ(s.teiler, 0.0);
        EXPECT_FALSE(s.markiert_mannschaft);
        EXPECT_FALSE(s.gueltig);
    }
    EXPECT_EQ((*buffer)[121].ring, 10.4);
    EXPECT_TRUE((*buffer)[121].gueltig);
}

TEST(ScoringHelpers, MaximaIgnoreTheSeriesSize) {
    EXPECT_EQ(GetMaxRingWert(true), 10.9);
    EXPECT_EQ(GetMaxRingWert(false), 10.0);
    // The maximum is that of ten shots whatever size is passed: 10 x 10.9 = 109 even for 5, and 10
    // x 10 = 100 even for 20.
    EXPECT_EQ(GetMaxSerienSumme(true, 5), 109.0);
    EXPECT_EQ(GetMaxSerienSumme(false, 20), 100.0);
}

// The sum can reach 40 x 10 = 400, or 40 x 10.9 = 436 with tenths. From 380 with a handicap of 5,
// N adds 5 % of the missing 20, giving 381; G adds 5 % of 380, giving 399; F adds 5 rings, giving
// 385. The result is then capped, so 380 + 30 ends at 400 and 430 + 10 at 436.
TEST(ScoringHelpers, CalcZuschlag) {
    // Art "E" looks at the flag einzel and art "M" at mannschaft; if the matching flag is off, the
    // handicap is left out but cap and rounding still apply. The rounding cases use .25 and .75
    // because binary floating point holds them exactly, so they are true halves: 380.25 goes to
    // 380.2 and 380.75 to 380.8.
    const struct {
        const char* what;
        double summe;
        int zuschlag;
        const char* typ;
        int schuss;
        bool zehntel, einzel, mannschaft;
        const char* art;
        double expected;
    } cases[] = {
        {"N: share of what is missing", 380, 5, "N", 40, false, true, false, "E", 381.0},
        {"G: percent of the sum", 380, 5, "G", 40, false, true, false, "E", 399.0},
        {"F: fixed rings", 380, 5, "F", 40, false, true, false, "E", 385.0},
        {"F capped at the maximum", 380, 30, "F", 40, false, true, false, "E", 400.0},
        {"tenths maximum 10.9 per shot", 430, 10, "F", 40, true, true, false, "E", 436.0},
        {"empty type counts as N", 380, 5, "", 40, false, true, false, "E", 381.0},
        {"another letter adds nothing", 380, 5, "X", 40, false, true, false, "E", 380.0},
        {"sum 0 gets no handicap", 0, 5, "F", 40, false, true, true, "E", 0.0},
        {"team art, team flag off", 380, 5, "F", 40, false, true, false, "M", 380.0},
        {"team art, team flag on", 380, 5, "F", 40, false, false, true, "M", 385.0},
        {"individual art, individual flag off", 380, 5, "F", 40, false, false, true, "E", 380.0},
        {"handicap 0", 380, 0, "F", 40, false, true, true, "E", 380.0},
        {"cap also without handicap", 401, 0, "F", 40, false, false, false, "E", 400.0},
        {"exact half rounds to the even neighbour (down)", 380.25, 0, "F", 40, false, false, false, "E", 380.2},
        {"exact half rounds to the even neighbour (up)", 380.75, 0, "F", 40, false, false, false, "E", 380.8},
        {"rounded to one decimal", 380, 3, "N", 40, false, true, false, "E", 380.6},
    };
    // c.what names the failing row, as the line number is the same for all cases.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Calc_Zuschlag(c.summe, c.zuschlag, c.typ, c.schuss, c.zehntel, c.einzel, c.mannschaft, c.art),
                         c.expected)
            << c.what;
}

TEST(ScoringHelpers, GetBesterSchuss) {
    auto b = std::make_unique<SchussArray>();
    SchussArray& buffer = *b;
    // KeinTeiler (9999.9) marks a shot without a Teiler. With nothing else in the range there is
    // no best shot, and the answer is 0, which is no valid shot number.
    for (int n = 1; n <= 10; ++n) buffer[n] = {9.0, 1.0, 1.0, KeinTeiler, false, true};
    EXPECT_EQ(GetBesterSchuss(1, 10, buffer), 0) << "all Teilers 9999.9";

    buffer[4].teiler = 12.3;
    buffer[7].teiler = 12.3;
    EXPECT_EQ(GetBesterSchuss(1, 10, buffer), 4) << "equal Teilers: the earlier shot";
    EXPECT_EQ(GetBesterSchuss(5, 10, buffer), 7) << "only von..bis";
    EXPECT_EQ(GetBesterSchuss(5, 4, buffer), 0) << "bis below von";

    // Shots 2 and 3 have the smallest Teiler, 1.0, but each has one coordinate at exactly 0, so
    // shot 4 with 12.3 stays the best.
    buffer[2] = {10.9, 0.0, 3.0, 1.0, false, true};
    buffer[3] = {10.9, 3.0, 0.0, 1.0, false, true};
    EXPECT_EQ(GetBesterSchuss(1, 10, buffer), 4) << "x = 0 or y = 0 never counts";
    // Both coordinates differ from 0, and a negative one is fine, so the Teiler 2.0 now wins over
    // 12.3.
    buffer[9] = {10.9, -0.5, 0.2, 2.0, false, true};
    EXPECT_EQ(GetBesterSchuss(1, 10, buffer), 9);
}

TEST(ScoringHelpers, TeilerList) {
    TeilerArray list;
    // A value that no initialisation writes, so untouched positions can be told from cleared ones.
    list.fill(-1.0);
    InitTeilerArray(list, 3);
    EXPECT_EQ(list[1], KeinTeiler);
    EXPECT_EQ(list[3], KeinTeiler);
    EXPECT_EQ(list[4], -1.0) << "positions beyond the shots stay";

    InitTeilerArray(list, 60);
    // Three real Teilers scattered among 57 empty ones, the last on position 60, to show that the
    // end of the list is searched too.
    list[5] = 40.1;
    list[17] = 3.2;
    list[60] = 18.0;
    double t1 = 0, t2 = 0;
    GetBesteTeiler(list, t1, t2, 60);
    EXPECT_EQ(t1, 3.2);
    EXPECT_EQ(t2, 18.0);
    // The call sorts the list itself in ascending order: 3.2, 18.0 and 40.1 now stand on 1 to 3,
    // and the empty ones follow. Callers that need the original order have to keep a copy.
    EXPECT_EQ(list[3], 40.1);
    EXPECT_EQ(list[60], KeinTeiler);

    InitTeilerArray(list, 60);
    // With no real Teiler both results are overwritten with KeinTeiler, so the values of the
    // previous call do not linger.
    GetBesteTeiler(list, t1, t2, 60);
    EXPECT_EQ(t1, KeinTeiler);
    EXPECT_EQ(t2, KeinTeiler);
}

TEST(ScoringHelpers, SortRundenArrayZeroesTheRoundsTheTeamKeeps) {
    // Five rounds on positions 20 to 24 of an otherwise zero list, so the function must find them
    // wherever they stand.
    const auto load = [] {
        TeilerArray list{};
        const double rounds[] = {91, 95, 88, 97, 90};
        for (int i = 0; i < 5; ++i) list[size_t(20 + i)] = rounds[i]; // 55 zeros around them
        return list;
    };
    // Collects in list order, so the comparisons below check the ascending sorting as well as the
    // values.
    const auto nonZero = [](const TeilerArray& list) {
        std::vector<double> out;
        for (int i = 1; i <= 60; ++i)
            if (list[size_t(i)] != 0) out.push_back(list[size_t(i)]);
        return out;
    };
    TeilerArray list = load();
    // Sorting moves the 55 zeros to the front and the rounds to 56 to 60 as 88, 90, 91, 95, 97.
    // With 2 of 5 to drop, the best 5 - 2 = 3 on positions 58 to 60 are set to 0, leaving 88 and
    // 90.
    SortRundenArray(list, 2, 5);
    // The caller drops what is still non-zero: the two worst rounds.
    EXPECT_EQ(nonZero(list), (std::vector<double>{88, 90}));
    EXPECT_EQ(list[58], 0.0);
    EXPECT_EQ(list[60], 0.0);

    list = load();
    SortRundenArray(list, 5, 5);
    EXPECT_EQ(nonZero(list), (std::vector<double>{88, 90, 91, 95, 97})) << "streicher 5 of 5 zeroes nothing";

    list = load();
    // With no round to drop, all 5 - 0 = 5 are kept and therefore zeroed.
    SortRundenArray(list, 0, 5);
    EXPECT_TRUE(nonZero(list).empty()) << "nothing dropped";
}

// ---------------------------------------------------------------- on the database

class GlobalDb : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        openDm();
        ASSERT_TRUE(DM1->Connected());
    }
    data::Connection& conn() { return DM1->IBODatabase; }
    // A result row being edited, never posted.
    std::unique_ptr<data::Dataset> resultRow() {
        auto row = std::make_unique<data::Dataset>(conn(), "DURCHGANG");
        row->Open();
        row->Append();
        return row;
    }
    // The ring is a QVariant so that the field can take any value the caller passes; position and
    // Teiler become 0 when left out.
    static void shot(data::Dataset& row, int n, const QVariant& ring, double x = 0, double y = 0, double t = 0) {
        row.FieldByName(QString("R%1").arg(n)).setValue(ring);
        row.FieldByName(QString("X%1").arg(n)).SetAsFloat(x);
        row.FieldByName(QString("Y%1").arg(n)).SetAsFloat(y);
        row.FieldByName(QString("T%1").arg(n)).SetAsFloat(t);
    }
    static double f(data::Dataset& row, const QString& name) { return row.FieldByName(name).AsFloat(); }
};

TEST_F(GlobalDb, CalcAnzahlCountsTruncatedRings) {
    auto row = resultRow();
    const double rings[] = {10.9, 10.0, 9.5, 0.4, 1.0, 5.2, 9.99};
    for (int i = 0; i < 7; ++i) shot(*row, i + 1, rings[i]);
    // The index is the ring value, and a[0] stays unused. Starting at -1 shows that the function
    // sets each counter itself instead of adding to what it finds.
    int a[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The counters are passed from the tens down to the ones; swapping two of them would still
    // compile.
    Calc_Anzahl(*row, 7, a[10], a[9], a[8], a[7], a[6], a[5], a[4], a[3], a[2], a[1]);
    EXPECT_EQ(a[10], 2) << "10.9 counts as a 10";
    // Decimals are cut off, not rounded: 9.5 and 9.99 are both nines, and 0.4 becomes 0, for which
    // there is no counter.
    EXPECT_EQ(a[9], 2);
    EXPECT_EQ(a[5], 1);
    EXPECT_EQ(a[1], 1);
    EXPECT_EQ(a[8] + a[7] + a[6] + a[4] + a[3] + a[2], 0) << "0.4 counts nowhere";

    Calc_Anzahl(*row, 3, a[10], a[9], a[8], a[7], a[6], a[5], a[4], a[3], a[2], a[1]);
    EXPECT_EQ(a[10], 2);
    EXPECT_EQ(a[9], 1) << "only the first schuss rings";
    EXPECT_EQ(a[5] + a[1], 0) << "counts start at 0";

    // A row has fields for 60 shots, so shot 61 fails on the missing field instead of being
    // skipped.
    EXPECT_THROW(Calc_Anzahl(*row, 61, a[10], a[9], a[8], a[7], a[6], a[5], a[4], a[3], a[2], a[1]), data::DbError);
}

TEST_F(GlobalDb, GetSerienSummeAddsTheStoredRingsOfOneSeries) {
    auto row = resultRow();
    shot(*row, 10, 9.0);
    shot(*row, 11, 10.4);
    shot(*row, 15, 9.7);
    shot(*row, 20, 8.0);
    shot(*row, 21, 10.0);
    // Series 2 is shots 11 to 20: 10.4 + 9.7 + 8.0 = 28.1. Shots 10 and 21 lie just outside and
    // would show a limit that is off by one.
    EXPECT_NEAR(GetSerienSumme(2, *row), 28.1, 1e-9);
    EXPECT_NEAR(GetSerienSumme(1, *row), 9.0, 1e-9);
    // The last series has no rings yet, and empty fields add 0; series 7 and 0 lie outside the row
    // and throw.
    EXPECT_EQ(GetSerienSumme(6, *row), 0.0);
    EXPECT_THROW(GetSerienSumme(7, *row), data::DbError);
    EXPECT_THROW(GetSerienSumme(0, *row), data::DbError);
}

namespace {
// Ten rings of one series, and the shots' positions marking where they came from.
void series(data::Dataset& row, int k, const std::vector<double>& rings) {
    for (int j = 0; j < 10; ++j) {
        // Series k covers shots 10 * (k - 1) + 1 to 10 * k, so series 3 starts at shot 21. Its X
        // field there holds 300.25: hundreds for the series, ones for the shot. After sorting, a
        // field thus still tells which series and shot it came from.
        const int n = 10 * (k - 1) + j + 1;
        row.FieldByName(QString("R%1").arg(n)).SetAsFloat(rings[size_t(j)]);
        row.FieldByName(QString("X%1").arg(n)).SetAsFloat(k * 100 + j + 0.25);
        row.FieldByName(QString("Y%1").arg(n)).SetAsFloat(-(k * 100 + j));
        row.FieldByName(QString("T%1").arg(n)).SetAsFloat(k * 1000 + j + 0.03);
    }
}
// Spells out runs of equal rings, so {10.1, 5}, {9.0, 5} gives the ten values of a series. The
// counts have to add up to at least 10, because series() reads ten.
std::vector<double> rep(std::initializer_list<std::pair<double, int>> runs) {
    std::vector<double> out;
    for (auto [v, count] : runs) out.insert(out.end(), size_t(count), v);
    return out;
}
} // namespace

TEST_F(GlobalDb, SortBesteSerieOrdersSeriesBySumInnerTensAndRings) {
    const auto fill = [](data::Dataset& row) {
        series(row, 1, rep({{10.1, 5}, {9.0, 5}}));            // whole 95, 5 tens, no inner ten
        series(row, 2, rep({{10.5, 5}, {9.0, 5}}));            // whole 95, 5 inner tens
        series(row, 3, rep({{10.0, 6}, {9.0, 3}, {8.0, 1}}));  // whole 95, 6 tens
        series(row, 4, rep({{10.0, 8}, {9.0, 2}}));            // 98
        // series 5 and 6: no shots (40-shot row)
    };
    auto row = resultRow();
    fill(*row);
    // Without tenths each ring is cut to whole numbers for the sum, so series 1, 2 and 3 tie at
    // 95. The limit 10.2 decides first: series 2 has five tens of 10.5, while 10.1 and 10.0 fall
    // short. Then the number of tens puts series 3 with six before series 1 with five.
    SortBesteSerie(*row, 10.2, 4, false);
    EXPECT_EQ(f(*row, "SUMME1"), 98.0);
    EXPECT_EQ(f(*row, "SUMME2"), 95.0);
    EXPECT_EQ(f(*row, "SUMME3"), 95.0);
    EXPECT_EQ(f(*row, "SUMME4"), 95.0);
    EXPECT_EQ(f(*row, "SUMME5"), 0.0);
    EXPECT_EQ(f(*row, "SUMME6"), 0.0);
    // The total of the row: 98 + 3 x 95 = 383.
    EXPECT_EQ(f(*row, "SUMME40"), 383.0);
    // Series 4, 2, 3, 1 now stand as series 1 to 4, every shot with its position and Teiler.
    const int from[] = {4, 2, 3, 1};
    for (int i = 0; i < 4; ++i)
        for (int j : {0, 9}) {
            // Only the first and last shot of each series are looked at; series() numbers them 0
            // and 9 within the series.
            const int n = 10 * i + j + 1;
            const int k = from[i];
            EXPECT_EQ(f(*row, QString("X%1").arg(n)), k * 100 + j + 0.25) << "shot " << n;
            EXPECT_EQ(f(*row, QString("Y%1").arg(n)), -(k * 100 + j)) << "shot " << n;
            EXPECT_EQ(f(*row, QString("T%1").arg(n)), k * 1000 + j + 0.03) << "shot " << n;
        }
    EXPECT_EQ(f(*row, "R11"), 10.5) << "rings keep their tenths";
    EXPECT_TRUE(row->FieldByName("R41").IsNull()) << "empty series stay empty, at the end";
    EXPECT_TRUE(row->FieldByName("R60").IsNull());

    // With tenths the sums count the tenths: 98, 97.5, 95.5, 95.
    auto tenths = resultRow();
    fill(*tenths);
    // Tenths remove the tie: series 2 has 5 x 10.5 + 45 = 97.5 and series 1 has 5 x 10.1 + 45 =
    // 95.5, both now ahead of series 3 with 95.
    SortBesteSerie(*tenths, 10.2, 4, true);
    EXPECT_EQ(f(*tenths, "SUMME1"), 98.0);
    EXPECT_EQ(f(*tenths, "SUMME2"), 97.5);
    EXPECT_EQ(f(*tenths, "SUMME3"), 95.5);
    EXPECT_EQ(f(*tenths, "SUMME4"), 95.0);
    EXPECT_EQ(f(*tenths, "X31"), 300.25) << "series 3 (95) is now fourth";
    EXPECT_EQ(f(*tenths, "SUMME40"), 386.0);

    // Without an inner-ten limit, series 3 (more tens) comes before series 2.
    auto noLimit = resultRow();
    fill(*noLimit);
    // A limit of 0 switches the comparison of inner tens off rather than letting each ten count as
    // one.
    SortBesteSerie(*noLimit, 0, 4, false);
    EXPECT_EQ(f(*noLimit, "X11"), 300.25);
    EXPECT_EQ(f(*noLimit, "X21"), 100.25) << "series 1 and 2 tie in everything: their order stays";
    EXPECT_EQ(f(*noLimit, "X31"), 200.25);
}

TEST_F(GlobalDb, SortBesteSerieTieBreaksDownToTheOnes) {
    auto row = resultRow();
    series(*row, 1, rep({{10.0, 5}, {8.0, 3}, {5.0, 2}}));  // 84: 5 tens, 3 eights
    series(*row, 2, rep({{10.0, 5}, {9.0, 1}, {7.0, 2}, {6.0, 1}, {5.0, 1}}));  // 84: 5 tens, a nine
    // Both series sum to 84 and have five tens, so the nines decide: one in series 2 against none
    // in series 1. The three eights of series 1 no longer matter.
    SortBesteSerie(*row, 0, 1, false);
    EXPECT_EQ(f(*row, "SUMME1"), 84.0);
    EXPECT_EQ(f(*row, "SUMME2"), 84.0);
    EXPECT_EQ(f(*row, "X1"), 200.25) << "the series with the nine first";
}

// Here the sums were typed in and are not derived from shots, so sorting moves the sums alone; the
// one shot on the row has to stay where it is.
TEST_F(GlobalDb, SortBesteSerieHandeingabeOrdersTheTypedSums) {
    auto row = resultRow();
    const QVariant sums[] = {95.0, 97.0, QVariant(), 90.0, 99.0, 0.0};
    for (int k = 0; k < 6; ++k) row->FieldByName(QString("SUMME%1").arg(k + 1)).setValue(sums[k]);
    shot(*row, 1, 7.0, 1.5, 2.5, 40.0);
    SortBesteSerieHandeingabe(*row, 1);
    EXPECT_EQ(f(*row, "SUMME1"), 99.0);
    EXPECT_EQ(f(*row, "SUMME2"), 97.0);
    EXPECT_EQ(f(*row, "SUMME3"), 95.0);
    EXPECT_EQ(f(*row, "SUMME4"), 90.0);
    // The empty sum ranks level with the 0 and came before it (third against sixth), so it stays
    // in front and is not turned into 0.
    EXPECT_TRUE(row->FieldByName("SUMME5").IsNull()) << "an empty sum stays empty";
    EXPECT_EQ(f(*row, "SUMME6"), 0.0);
    // 99 + 97 + 95 + 90 = 381; the empty sum and the 0 add nothing.
    EXPECT_EQ(f(*row, "SUMME40"), 381.0);
    EXPECT_EQ(f(*row, "R1"), 7.0);
    EXPECT_EQ(f(*row, "X1"), 1.5);
    EXPECT_EQ(f(*row, "T1"), 40.0);
}

TEST_F(GlobalDb, GetMaxFestSerienAndIsFinale2013ReadTheCurrentRows) {
    conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                   "mannschaftswertung, finale2013) values (:ID, :B, 1, 'F', 1, 'F', 'S', :F)",
                   {{"ID", 1}, {"B", "Alt"}, {"F", "F"}});
    conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                   "mannschaftswertung, finale2013) values (:ID, :B, 1, 'F', 1, 'F', 'S', :F)",
                   {{"ID", 2}, {"B", "Neu"}, {"F", "T"}});
    // The rows were inserted by SQL past the dataset, which has to read them before Locate can
    // find them.
    DM1->TBewerb.Refresh();
    ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", 1));
    EXPECT_FALSE(IsFinale2013());
    ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", 2));
    EXPECT_TRUE(IsFinale2013());

    data::Dataset& u = DM1->TUnterbewerb;
    // The function reads the current row even while it is being edited, so the fields can be
    // changed between the checks without posting.
    u.Append();
    u.FieldByName("BEWERB_ID").SetAsInteger(2);
    u.FieldByName("UNTERBEWERB_ID").SetAsInteger(1);
    u.FieldByName("SCHUSS_PRO_SERIE").SetAsInteger(10);
    u.FieldByName("ZEHNTEL").SetAsString("J");
    // 10 shots x 10.9 with tenths, 10 x 10 without. Unlike GetMaxSerienSumme, the size of the
    // series counts here: 5 shots give 50.
    EXPECT_DOUBLE_EQ(GetMaxFestSerien(), 109.0);
    u.FieldByName("ZEHNTEL").SetAsString("N");
    EXPECT_DOUBLE_EQ(GetMaxFestSerien(), 100.0);
    u.FieldByName("SCHUSS_PRO_SERIE").SetAsInteger(5);
    EXPECT_DOUBLE_EQ(GetMaxFestSerien(), 50.0);
    // Drops the appended row, so nothing is stored and the dataset leaves its edit state.
    u.Cancel();
}

TEST_F(GlobalDb, KeyZehnerTypesTenForTheConfiguredKey) {
    // KeyZehner takes its setting from this global and not from a parameter.
    ZelvoConfig = new TZelvoConfig(conn());
    QLineEdit edit;
    const struct {
        const char* zehner;
        QChar key;
        bool swallowed;
    } cases[] = {
        {"x", QChar('x'), true},
        {"x", QChar('y'), false},
        {"xy", QChar('x'), false},
        {"", QChar('x'), false},
    };
    for (const auto& c : cases) {
        ZelvoConfig->SetZehner(c.zehner);
        edit.setText("9");
        QChar key = c.key;
        // The key is passed by reference. On a match the text "9" is replaced by "10" and the key
        // is set to null so that it is not typed as well. A setting of two characters, or an empty
        // one, matches no single key.
        KeyZehner(&edit, key);
        EXPECT_EQ(key.isNull(), c.swallowed) << c.zehner;
        EXPECT_EQ(edit.text(), c.swallowed ? "10" : "9") << c.zehner;
    }
    delete ZelvoConfig;
    // The global is reset so that later code does not reach the deleted object.
    ZelvoConfig = nullptr;
}

class FinaleDb : public GlobalDb {
protected:
    void finale(int bewerb, int teilnehmer, double summe60 = 0) {
        conn().execute("insert into finale (bewerb_id, teilnehmer_id, summe60) values (:B, :T, :S)",
                       {{"B", bewerb}, {"T", teilnehmer}, {"S", summe60}});
    }
    // Writes the columns kind1, kind2 and so on, one update for each value, so kind "ST" with one
    // value sets only ST1. Columns beyond the list keep what they had, and the row must already
    // exist, as an update without a match does nothing.
    void setShots(int bewerb, int teilnehmer, const QString& kind, const std::vector<double>& values) {
        for (size_t i = 0; i < values.size(); ++i)
            conn().execute(QString("update finale set %1%2 = :V where bewerb_id = :B and teilnehmer_id = :T")
                               .arg(kind)
                               .arg(i + 1),
                           {{"V", values[i]}, {"B", bewerb}, {"T", teilnehmer}});
    }
    // Table and column names are put into the text because SQL parameters can stand only for
    // values; the ids are bound as usual.
    QVariant col(const char* table, int bewerb, int teilnehmer, const QString& column) {
        return conn().selectValue(QString("select %1 from %2 where bewerb_id = :B and teilnehmer_id = :T")
                                      .arg(column, table),
                                  {{"B", bewerb}, {"T", teilnehmer}});
    }
    int count(const char* table, int bewerb, int teilnehmer) {
        return conn()
            .selectValue(QString("select count(*) from %1 where bewerb_id = :B and teilnehmer_id = :T").arg(table),
                         {{"B", bewerb}, {"T", teilnehmer}})
            .toInt();
    }
};

TEST_F(FinaleDb, FinaleBerechnenDerivesSumsCountsAndTheBestTeiler) {
    finale(1, 1, 580);
    setShots(1, 1, "R", {10.5, 9.8, 0, 0, 0, 0, 0, 0, 0, 0});
    setShots(1, 1, "T", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    setShots(1, 1, "ST", {10.2});
    finale(1, 2, 580);
    setShots(1, 2, "R", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
    setShots(1, 2, "T", {30.5, 0, 12.3, 12.3, 40.0});
    // The same participant number in another competition, to show that the calculation selects by
    // both ids.
    finale(2, 1, 111);

    FinaleBerechnen(1, 1);
    EXPECT_NEAR(col("finale", 1, 1, "FINAL_SUMME").toDouble(), 20.3, 1e-9);
    // The mean is over ten shots, not over the two that have rings: 20.3 / 10 = 2.03.
    EXPECT_NEAR(col("finale", 1, 1, "SCHNITT").toDouble(), 2.03, 1e-9);
    EXPECT_EQ(col("finale", 1, 1, "ANZ10").toInt(), 1);
    EXPECT_EQ(col("finale", 1, 1, "ANZ9").toInt(), 1);
    for (int ring = 1; ring <= 8; ++ring) EXPECT_EQ(col("finale", 1, 1, QString("ANZ%1").arg(ring)).toInt(), 0) << ring;
    EXPECT_EQ(col("finale", 1, 1, "SCHLECKER").toDouble(), 9999.9) << "no Teiler";
    EXPECT_NEAR(col("finale", 1, 1, "SUMME_STECHEN").toDouble(), 10.2, 1e-9);
    // The sum carried in (580) plus the final: 580 + 20.3 = 600.3. The shoot-off is added only in
    // the next figure: 600.3 + 10.2 = 610.5.
    EXPECT_NEAR(col("finale", 1, 1, "TOTAL").toDouble(), 600.3, 1e-9);
    EXPECT_NEAR(col("finale", 1, 1, "SUMME_STECHEN_GESAMT").toDouble(), 610.5, 1e-9);
    EXPECT_TRUE(col("finale", 1, 2, "FINAL_SUMME").isNull()) << "other rows untouched";
    EXPECT_TRUE(col("finale", 2, 1, "FINAL_SUMME").isNull());

    FinaleBerechnen(1, 2);
    EXPECT_EQ(col("finale", 1, 2, "FINAL_SUMME").toDouble(), 100.0);
    EXPECT_EQ(col("finale", 1, 2, "ANZ10").toInt(), 10);
    EXPECT_EQ(col("finale", 1, 2, "TOTAL").toDouble(), 680.0);
    EXPECT_EQ(col("finale", 1, 2, "SUMME_STECHEN_GESAMT").toDouble(), 680.0) << "empty shoot-off shots count 0";
    // The 0 among the Teilers means that none was measured; taking it as the smallest would make
    // it the best.
    EXPECT_NEAR(col("finale", 1, 2, "SCHLECKER").toDouble(), 12.3, 1e-9) << "smallest Teiler above 0";

    // Without a matching row the call has to do nothing: neither throw nor insert one.
    EXPECT_NO_THROW(FinaleBerechnen(1, 99));
    EXPECT_EQ(count("finale", 1, 99), 0);
}

TEST_F(FinaleDb, CleanUpFinaleRemovesWhoNoLongerQualifiesInThatCompetitionOnly) {
    // The participant id also fills the two marksman columns, whose values do not matter here.
    const auto teilnehmer = [&](int bewerb, int id, const QVariant& finale) {
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, finale) values (:B, :T, :T, :T, 1, 1, :F)",
                       {{"B", bewerb}, {"T", id}, {"F", finale}});
    };
    teilnehmer(1, 1, "T");
    teilnehmer(1, 2, "F"); // was "T", no longer qualifies
    teilnehmer(1, 3, QVariant());
    teilnehmer(2, 2, "T"); // the same id qualifies in another competition
    // Participants 1 to 4 get rows in both final tables; only number 1 still qualifies, and number
    // 4 has no participant row at all.
    for (int t : {1, 2, 3, 4}) {
        finale(1, t);
        conn().execute("insert into finale2013 (bewerb_id, teilnehmer_id) values (1, :T)", {{"T", t}});
    }
    finale(2, 2);
    // Number 7 has no participant row either, but belongs to competition 2, which the call below
    // must not touch.
    finale(2, 7);
    conn().execute("insert into finale2013 (bewerb_id, teilnehmer_id) values (2, 7)");

    CleanUpFinale(1);
    for (const char* table : {"finale", "finale2013"}) {
        EXPECT_EQ(count(table, 1, 1), 1) << table;
        // Number 2 qualifies in competition 2. Looking for qualified ids without comparing the
        // competition would wrongly keep this row.
        EXPECT_EQ(count(table, 1, 2), 0) << table;
        EXPECT_EQ(count(table, 1, 3), 0) << table;
        EXPECT_EQ(count(table, 1, 4), 0) << table << ": no participant row at all";
        EXPECT_EQ(count(table, 2, 7), 1) << table << ": other competitions untouched";
    }
    // Checked outside the loop, since participant 2 of competition 2 was entered in finale only.
    EXPECT_EQ(count("finale", 2, 2), 1);
}
