/*
 * Checks how the sums, ring counts, inner tens, best Teiler and average of a series are worked
 * out. A test writes rings and Teiler into the current row, starts the calculation by hand, and
 * reads the results from other fields of the same row; the average comes back as text instead.
 * Nothing is recalculated when a shot field changes, and the calculation does its work only while
 * the row is in edit.
 */
#include "MarpelFixture.h"

#include "marpel/Serie.h"

using marpel::BerechneSerie;

namespace {

class Serie : public MarpelDb {
protected:
    void SetUp() override {
        MarpelDb::SetUp();
        openDm();
        for (int i = 1; i <= 60; ++i) {
            f(QString("R%1").arg(i)).SetAsFloat(0);
            f(QString("T%1").arg(i)).SetAsFloat(0);
        }
    }
    QString rechne() { return BerechneSerie(serien(), typen()); }
    // Without a Teiler given, the shot gets 9999.9, the value for none, and cannot become the best
    // one.
    void ring(int i, double r, double t = 9999.9) {
        f(QString("R%1").arg(i)).SetAsFloat(r);
        f(QString("T%1").arg(i)).SetAsFloat(t);
    }
};

} // namespace

TEST_F(Serie, AFreshDatabaseGetsRowOneInEdit) {
    EXPECT_EQ(serien().State(), data::DatasetState::Edit);
    EXPECT_EQ(f("SERIEN_NR").AsInteger(), 1);
    EXPECT_EQ(f("SCHUSS").AsInteger(), 60);
    EXPECT_EQ(f("SCHEIBENART").AsInteger(), 1);
    EXPECT_EQ(f("ZEHNTEL").AsString(), "N");
    EXPECT_EQ(f("SCHEIBENTYP_NR").AsInteger(), 1);
    EXPECT_EQ(f("SCHUSS_PRO_SCHEIBE").AsInteger(), 2);
    // stored() reads the database file, so the new row was already written there before it was put
    // into edit.
    EXPECT_DOUBLE_EQ(stored("BESTER_TEILER").toDouble(), 9999.9);
    EXPECT_EQ(f("R1").DisplayFormat(), "#0.0");
    // The field itself refuses the value when it is set, not only when the row is posted.
    EXPECT_THROW(f("R2").SetAsFloat(11.0), std::exception) << "the ring's range is 0 to 10.9";
    EXPECT_THROW(f("R2").SetAsFloat(-0.1), std::exception);
}

TEST_F(Serie, SeriesSumsWholeOrTenths) {
    ring(1, 10.9);
    ring(2, 9.9);
    rechne();
    // Each ring is cut before adding: 10 + 9 = 19. Cutting the sum 20.8 would give 20.
    EXPECT_DOUBLE_EQ(f("SUMME1").AsFloat(), 19);
    f("ZEHNTEL").SetAsString("J");
    rechne();
    EXPECT_DOUBLE_EQ(f("SUMME1").AsFloat(), 20.8);
    EXPECT_DOUBLE_EQ(f("SUMME60").AsFloat(), 20.8);
}

TEST_F(Serie, FortyShotsCountOnlyFourSeriesInTheTotal) {
    f("SCHUSS").SetAsInteger(40);
    for (int i = 1; i <= 40; ++i)
        ring(i, 9.5);
    for (int i = 41; i <= 60; ++i)
        ring(i, 8.0);
    const QString schnitt = rechne();
    EXPECT_DOUBLE_EQ(f("SUMME40").AsFloat(), 360);
    EXPECT_DOUBLE_EQ(f("SUMME60").AsFloat(), 360);
    // The series beyond SCHUSS still get their own sums, 10 * 8 = 80; they are only kept out of
    // the total and the average.
    EXPECT_DOUBLE_EQ(f("SUMME5").AsFloat(), 80);
    EXPECT_DOUBLE_EQ(f("SUMME6").AsFloat(), 80);
    EXPECT_EQ(f("ANZ9").AsInteger(), 40) << "ring counts cover shots 1 to SCHUSS";
    EXPECT_EQ(f("ANZ8").AsInteger(), 0);
    EXPECT_EQ(schnitt, "9");
    f("ZEHNTEL").SetAsString("J");
    for (int i = 1; i <= 40; ++i)
        ring(i, 9.5);
    EXPECT_EQ(rechne(), "9,5") << "380 over 40 shots";
}

TEST_F(Serie, TheBestTeilerTakesOnlyShotsThatScore) {
    f("ZEHNTEL").SetAsString("J");
    struct Case {
        double ring, teiler, best;
    } cases[] = {{10.9, 0, 0},  {10.4, 0, 9999.9}, {0.4, 12, 9999.9},
                 {0.6, 12, 12}, {0.5, 12, 9999.9}, {1.5, 12, 12}};
    for (const Case& c : cases) {
        ring(1, c.ring, c.teiler);
        rechne();
        EXPECT_DOUBLE_EQ(f("BESTER_TEILER").AsFloat(), c.best) << c.ring << " " << c.teiler;
    }
    ring(1, 9.0, 30.5);
    ring(2, 9.0, 30.5);
    // Shot 57 lies in the last series, so the search must not stop early; the tie between shots 1
    // and 2 does not matter.
    ring(57, 10.0, 20.1);
    rechne();
    EXPECT_DOUBLE_EQ(f("BESTER_TEILER").AsFloat(), 20.1) << "all 60 shots";
}

TEST_F(Serie, InnerTensByTheTargetTypesLimit) {
    f("SCHEIBENTYP_NR").SetAsInteger(3); // LG, IZ_GRENZE 10.2
    f("SCHUSS").SetAsInteger(10);
    ring(1, 10.3);
    // The limit itself counts: 10.3 and 10.2 are inner tens, 10.1 is only a ten. Shot 11 would
    // make it three if SCHUSS were ignored.
    ring(2, 10.2);
    ring(3, 10.1);
    ring(11, 10.5); // beyond SCHUSS
    rechne();
    EXPECT_EQ(f("ANZ_IZ").AsInteger(), 2);
    EXPECT_EQ(f("ANZ10").AsInteger(), 3);
    // A limit of 0 means no inner tens, not that every shot is one; an unknown target type is
    // treated the same way.
    for (int typ : {6, 99}) { // IZ_GRENZE 0; no such row
        f("SCHEIBENTYP_NR").SetAsInteger(typ);
        rechne();
        EXPECT_EQ(f("ANZ_IZ").AsInteger(), 0) << typ;
    }
}

TEST_F(Serie, ClearingTheShotsResetsSumsCountsAndTheAverage) {
    for (int i = 1; i <= 60; ++i)
        ring(i, 9.0, 50 + i);
    auto buffer = std::make_unique<SchussArray>();
    for (int i = 1; i <= 60; ++i)
        (*buffer)[i] = schuss{9, 1, 2, 3, true, true};
    // Calculate first, so that there are sums and counts for the clearing to reset.
    rechne();
    const QString schnitt = marpel::SchuesseLoeschen(serien(), typen(), *buffer);
    EXPECT_DOUBLE_EQ(f("BESTER_TEILER").AsFloat(), 9999.9);
    for (const char* s : {"SUMME1", "SUMME6", "SUMME40", "SUMME60"})
        EXPECT_EQ(f(s).AsFloat(), 0) << s;
    for (const char* a : {"ANZ10", "ANZ9", "ANZ1", "ANZ_IZ"})
        EXPECT_EQ(f(a).AsInteger(), 0) << a;
    // No scoring shots give an empty average, not a zero.
    EXPECT_EQ(schnitt, "");
    EXPECT_EQ((*buffer)[5].ring, 0);
    EXPECT_EQ((*buffer)[5].teiler, 0);
    EXPECT_TRUE((*buffer)[5].gueltig) << "the flags stay";
}

TEST_F(Serie, OutsideAnEditTheRowIsLeftAlone) {
    ring(1, 9.0);
    // Posting ends the edit. No calculation ran before, so SUMME1 is still null and any write to
    // it would show.
    serien().Post();
    EXPECT_EQ(rechne(), "");
    EXPECT_TRUE(f("SUMME1").IsNull());
}
