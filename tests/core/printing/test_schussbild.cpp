/*
 * Draws shot pictures into a report band and compares markers, rings and cross lines with fixed
 * coordinates. The first test calls the conversion functions directly; the PictureDb tests fill a
 * shot buffer, reset the band with InitSchussBild, draw with SchussBild or SchussBildSerie and
 * then look elements up by name. Scaling is normally taken from the global ZelvoConfig, so the
 * fixture creates it before anything is drawn. Shots, elements and cells are numbered from 1.
 */
#include "CoreFixture.h"

#include "core/datamodule/config.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"

#include <cmath>
#include <limits>

namespace {

class PictureDb : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        ZelvoConfig = new TZelvoConfig(conn());
        AddSchussBildBand(report, report::BandType::Detail, 450);
        InitSchussDaten(buffer);
    }
    void TearDown() override {
        // Freed before the base class tears down, because the settings were built on its
        // connection.
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        OpenCoreDb::TearDown();
    }
    report::Element& element(const QString& name) {
        report::Element* e = report.band("RLBandSCHUSSBILD")->element(name);
        EXPECT_NE(e, nullptr) << name.toStdString();
        return *e;
    }
    // n counts from 1. For an LP target y points up: a y of 500 is drawn at -500, which lies above
    // the centre on the report.
    void shot(int n, double x, double y, double ring, double teiler) {
        buffer[n].x = x;
        buffer[n].y = y;
        buffer[n].ring = ring;
        buffer[n].teiler = teiler;
    }
    // Resets the band first, so markers shown by an earlier draw do not stay visible. maximal is
    // the radius of the first ring and differenz the step to the next: 2000 and 100 give 2000,
    // then 1900.
    void draw(int anzahl, const QString& kurzbez, int maximal = 2000, int differenz = 100, int ringe = 10) {
        InitSchussBild(report);
        SchussBild(report, buffer, anzahl, 1, maximal, differenz, ringe, 1.0, 1.0, kurzbez);
    }

    report::Report report;
    SchussArray buffer;
};

} // namespace

TEST(SchussBildCoordinates, MachinePositionsBecomeReportUnits) {
    // A position is the centre (351, 212) plus 0.032 per machine unit: -1000 gives -32, hence
    // (319, 180).
    const struct {
        const char* what;
        int x, y;
        int wantX, wantY;
    } cases[] = {
        {"GetXY 0,0 factor 1", 0, 0, 351, 212},
        {"GetXY -1000,-1000", -1000, -1000, 319, 180},
    };
    for (const auto& c : cases) {
        int x = 0, y = 0;
        GetXY(c.x, c.y, 1.0, x, y);
        EXPECT_EQ(QPoint(x, y), QPoint(c.wantX, c.wantY)) << c.what;
    }
    int x = 0, y = 0;
    GetXY(0, 0, 2.5, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(351, 212));
    // The fourth argument is a shot number from 1 to 60 that selects the cell. 12 lies in the
    // second cell; 0 and 61 belong to none and fall back to (94, 94).
    GetXY_LG(0, 0, 1.0, 12, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(359, 114));
    for (int outside : {0, 61}) {
        GetXY_LG(0, 0, 1.0, outside, x, y);
        EXPECT_EQ(QPoint(x, y), QPoint(94, 94)) << outside;
        EXPECT_FALSE(LG_Element_Sichtbar(100, 100, outside, 2000));
    }
    // GetLB converts lengths, so no centre is added: 2000 * 0.032 = 64 and 1000 * 0.032 = 32.
    GetLB(2000, 1000, 1.0, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(64, 32));

    // Rotation depends on the band: 90 degrees turn (100, 0) into (0, 100) for band 5 but leave it
    // alone for band 1.
    const struct {
        int band;
        double angle;
        QPoint in, out;
    } turns[] = {{5, 90, {100, 0}, {0, 100}}, {1, 90, {100, 0}, {100, 0}}, {10, 0, {100, 7}, {100, 7}},
                 {10, 180, {100, 7}, {-100, -7}}};
    for (const auto& t : turns) {
        int tx = t.in.x(), ty = t.in.y();
        TransformXY(tx, ty, t.angle, t.band);
        EXPECT_EQ(QPoint(tx, ty), t.out) << t.band << " " << t.angle;
    }
    // An x of 138 is still inside, 137 is already out. The third value is a limit too, since (300,
    // 300) fails against 299.
    EXPECT_TRUE(LP_Element_Sichtbar(138, 437, 2000));
    EXPECT_FALSE(LP_Element_Sichtbar(137, 200, 2000));
    EXPECT_FALSE(LP_Element_Sichtbar(300, 300, 299));
}

TEST_F(PictureDb, ASingleTargetDrawsItsShotsRingsAndBestShot) {
    shot(1, 0.4, -0.3, 9, 500);      // no position: not drawn
    shot(2, 1000, 500, 9.5, 100);    // the best shot
    shot(3, -500, 0, 8.2, 300);
    shot(4, 700, 700, 0.3, 500);     // ring rounds to 0: never drawn
    draw(4, "LP");
    EXPECT_FALSE(element("RLShape1").isVisible());
    EXPECT_FALSE(element("RLShape4").isVisible());
    // (1000, -500) -> (383, 196): 786.5 rounds to the even 786
    EXPECT_TRUE(element("RLShape2").isVisible());
    EXPECT_EQ(element("RLShape2").geometry(), QRectF(376, 189, 15, 15));
    EXPECT_TRUE(element("RLShape3").isVisible());
    // The best marker lies over the shot with the smallest teiler, here shot 2 with 100 against
    // 300 and 500.
    EXPECT_TRUE(element("RLDrawB1").isVisible());
    EXPECT_EQ(element("RLDrawB1").geometry(), element("RLShape2").geometry());
    EXPECT_EQ(element("RLDrawRingR1").geometry(), QRectF(287, 148, 128, 128));
    EXPECT_TRUE(element("RLDrawRingR1").isVisible());
    EXPECT_FALSE(element("RLDrawRingR11").isVisible());
    EXPECT_TRUE(element("RLHLINE1").isVisible());
    EXPECT_EQ(element("RLVLINE1").geometry(), QRectF(351, 13, 1, 398));
    EXPECT_FALSE(element("RLHLINE2").isVisible());

    // The best shot far outside the box: its marker stays 0 x 0, and so does the red one.
    shot(2, 20000, 500, 9.5, 100);
    draw(4, "LP", 100000);
    EXPECT_FALSE(element("RLShape2").isVisible());
    EXPECT_TRUE(element("RLDrawB1").isVisible());
    EXPECT_EQ(element("RLDrawB1").geometry().size(), QSizeF(0, 0));
}

TEST_F(PictureDb, ScalingEnlargesMarkersRingsAndPositions) {
    ZelvoConfig->SetLP_Skalieren(true);
    ZelvoConfig->SetLP_Faktor(3);
    shot(1, 100, 0, 9, 100);
    // A factor of 3 acts differently on each part: positions double, ring radii grow by 1.5 and
    // markers go from 15 to 22 wide.
    draw(1, "LP", 1000, 100, 1);
    // markers 22 wide with radius 10; positions x 2: (200, 0) -> (357, 212)
    EXPECT_EQ(element("RLShape1").geometry(), QRectF(347, 202, 22, 22));
    // ring of radius 1000 x 1.5: corner (303, 164), 96 wide
    EXPECT_EQ(element("RLDrawRingR1").geometry(), QRectF(303, 164, 96, 96));
    ZelvoConfig->SetLP_Skalieren(false);
    draw(1, "LP", 1000, 100, 1);
    EXPECT_EQ(element("RLShape1").geometry(), QRectF(347, 205, 15, 15));
    EXPECT_EQ(element("RLDrawRingR1").geometry(), QRectF(319, 180, 64, 64));
}

TEST_F(PictureDb, SixCellsShowOnlyTheShotsThatWereShot) {
    for (int n = 1; n <= 60; ++n) shot(n, 10 * n, -5 * n, 10, 100 + n);
    draw(40, "LG", 2000, 100, 10);
    for (int cell = 1; cell <= 6; ++cell) {
        EXPECT_TRUE(element(QString("RLHLINE%1").arg(cell)).isVisible()) << cell;
        // Each cell owns ten ring elements, so its first ring is 10 * cell - 9: 1, 11 and so on up
        // to 51. Rings and cross lines appear even in cells without shots; the best marker needs
        // one, and 40 shots fill cells 1 to 4.
        EXPECT_TRUE(element(QString("RLDrawRingR%1").arg(10 * cell - 9)).isVisible()) << cell;
        EXPECT_EQ(element(QString("RLDrawB%1").arg(cell)).isVisible(), cell <= 4) << cell;
    }
    for (int n = 1; n <= 60; ++n) EXPECT_EQ(element(QString("RLShape%1").arg(n)).isVisible(), n <= 40) << n;
    // Each cell's best shot is its first (smallest Teiler).
    EXPECT_EQ(element("RLDrawB2").geometry(), element("RLShape11").geometry());

    // A series goes into the cell of its number.
    InitSchussDaten(buffer);
    shot(1, 2, 1, 9, 30);
    InitSchussBild(report);
    // Series 3 moves the first shot to element (3 - 1) * 10 + 1 = 21 and its best marker to
    // RLDrawB3.
    SchussBildSerie(report, buffer, 1, 1, 2000, 100, 10, 1.0, 1.0, "LG", 3);
    EXPECT_TRUE(element("RLShape21").isVisible());
    EXPECT_FALSE(element("RLShape1").isVisible());
    EXPECT_EQ(element("RLShape21").geometry(), QRectF(602, 107, 15, 15));
    EXPECT_EQ(element("RLDrawB3").geometry(), element("RLShape21").geometry());
    EXPECT_FALSE(element("RLDrawB1").isVisible());
}

TEST_F(PictureDb, AReportWithoutThePictureBandIsLeftAlone) {
    report::Report other;
    // The label has a name the drawing code uses, but sits in a different band. It would move or
    // vanish if elements were sought across the whole report.
    auto& label = other.addBand(report::BandType::Detail, 20).addLabel({1, 2, 3, 4}, "RLShape1");
    label.setName("RLShape1");
    shot(1, 100, 100, 9, 10);
    InitSchussBild(other);
    SchussBild(other, buffer, 1, 1, 2000, 100, 10, 1.0, 1.0, "LP");
    EXPECT_TRUE(label.isVisible());
    EXPECT_EQ(label.geometry(), QRectF(1, 2, 3, 4));
}

// Positions far beyond any picture (a machine or transfer file may carry
// them) and scaling factors as large are placed off the picture, whatever
// the target kind; what the shot holds stays as it was.
TEST_F(PictureDb, HugePositionsAndFactorsLieOffThePicture) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double x, y;
    } shots[] = {
        {"1e10", 1e10, 0},     {"-1e10", 0, -1e10},       {"1e300", 1e300, 1e300},
        {"-1e300", -1e300, 5}, {"infinite", inf, -inf},   {"no number", nan, 3},
    };
    for (const char* kind : {"LP", "LG"}) {
        for (bool scaled : {false, true}) {
            ZelvoConfig->SetLP_Skalieren(scaled);
            ZelvoConfig->SetLG_Skalieren(scaled);
            ZelvoConfig->SetLP_Faktor(3);
            ZelvoConfig->SetLG_Faktor(3);
            for (const auto& c : shots) {
                InitSchussDaten(buffer);
                shot(1, c.x, c.y, 9, 100);
                shot(2, 100, 0, 9, 200); // an ordinary shot beside it
                draw(2, kind);
                SCOPED_TRACE(std::string(kind) + (scaled ? " scaled " : " ") + c.what);
                EXPECT_FALSE(element("RLShape1").isVisible());
                EXPECT_TRUE(element("RLShape2").isVisible());
                // NaN is unequal to itself, so EXPECT_EQ would fail even on an untouched value.
                if (std::isnan(c.x)) {
                    EXPECT_TRUE(std::isnan(buffer[1].x));
                } else {
                    EXPECT_EQ(buffer[1].x, c.x);
                }
            }
        }
    }
    // The largest scale and a target factor of 1e300 throw the shot and every ring but the
    // second (radius r0 - step = 0) off the picture.
    SchussBildMassstab largest;
    largest.skalieren = true;
    largest.faktor = std::numeric_limits<int>::max();
    for (double faktor : {1.0, 1e300}) {
        InitSchussDaten(buffer);
        shot(1, 100, 0, 9, 200);
        InitSchussBild(report);
        SchussBild(report, buffer, 1, 5, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 60,
                   faktor, 1.0, "LP", largest);
        EXPECT_FALSE(element("RLShape1").isVisible()) << faktor;
        for (int k : {1, 3, 60}) EXPECT_FALSE(element(QString("RLDrawRingR%1").arg(k)).isVisible()) << k;
    }
    // A ring that is no number is not drawn.
    ZelvoConfig->SetLP_Skalieren(false);
    // The loops end with scaling on, which is why it is switched off first. The position is an
    // ordinary one, so only the NaN ring can keep the marker hidden.
    shot(1, 100, 0, nan, 200);
    draw(1, "LP");
    EXPECT_FALSE(element("RLShape1").isVisible());
}
