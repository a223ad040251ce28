// The shot picture of the score sheets: the band's elements hidden, sized,
// placed and shown per record.
#include "core/printing/printhelper.h"

#include "core/datamodule/config.h"
#include "core/datamodule/global.h"

#include <QPalette>
#include <QPen>

#include <algorithm>

#include <cmath>

namespace {

// Draws shots, rings and cross lines by moving a fixed set of named elements in one report band.
// AddSchussBildBand creates them hidden, InitSchussBild hides them again before a record, and the
// SchussBild functions have drawPicture place and show what that record needs. Target coordinates
// become report units through xyLP, one large picture, or xyLG, six cells of ten shots, chosen by
// the code "LG". Visibility is tested in these units, and DPI_FAKTOR is applied only when an
// element is placed.
const QString kBand = QStringLiteral("RLBandSCHUSSBILD");
constexpr int kCells = 6;
// Per cell of the six-cell layout: position offset, visible box (x from, x to,
// y from, y to), left and top of the horizontal and of the vertical line.
constexpr struct {
    // With the 94 added in xyLG, the offset gives the centre of the cell: 15 + 94 = 109 is vLeft
    // of the first cell, 265 + 94 = 359 that of the second. Offset, box and lines must be changed
    // together.
    int dx, dy;
    int x0, x1, y0, y1;
    int hLeft, hTop, vLeft, vTop;
} kCell[kCells] = {
    {15, 20, 10, 210, 5, 205, 10, 115, 109, 16},      {265, 20, 260, 460, 5, 205, 260, 115, 359, 16},
    {515, 20, 510, 710, 5, 205, 510, 115, 609, 16},   {15, 225, 10, 210, 220, 420, 10, 320, 109, 222},
    {265, 225, 260, 460, 220, 420, 260, 320, 359, 222}, {515, 225, 510, 710, 220, 420, 510, 320, 609, 222},
};

// Positions are worked out in double and become whole report units only at
// the end, held inside this reach: a shot of 1e10 or 1e300 (as a machine file
// or a transfer file may carry it, and as it stays stored) or a position that
// is no number lies far off every picture, never beyond int.
constexpr double kReach = 1.0e9;

// Half to even, as the platform rounds.
double rounded(double v) { return std::nearbyint(v); }

// The NaN test has to come first, because clamp passes a NaN through and converting it to int is
// undefined. The result is then 1e9, which fits an int and fails the visibility tests.
int roundEven(double v) {
    if (std::isnan(v)) return int(kReach);
    return int(rounded(std::clamp(v, -kReach, kReach)));
}

// The target centre 0/0 lands at 391 - 40 = 351 and, as 802.5 rounds to the even 802, at 802 - 590
// = 212. The cross lines in drawPicture use the same 351 and 212.
void xyLP(double x1, double y1, double faktor, int& x, int& y) {
    x = roundEven(rounded(x1 * 0.032 * faktor + 391) - 40);
    y = roundEven(rounded(y1 * 0.032 * faktor + 802.5) - 590);
}

void xyLG(double x1, double y1, double faktor, int schussNr, int& x, int& y);

void sizeOf(double width, double height, double faktor, int& x, int& y) {
    x = roundEven(width * 0.032 * faktor);
    y = roundEven(height * 0.032 * faktor);
}

// Only bands above 1 are turned. Both results are computed before x is overwritten, since the
// second still needs the old x. With 90 degrees, 100/0 becomes 0/100, which on a page with y
// pointing down is a clockwise turn.
void turn(double& x, double& y, double angle, int band) {
    if (band <= 1 || angle == 0) return;
    const double a = angle * M_PI / 180.0;
    const double nx = x * std::cos(a) - y * std::sin(a);
    const double ny = x * std::sin(a) + y * std::cos(a);
    x = rounded(nx);
    y = rounded(ny);
}

// Shots 1 to 10 give cell 0, 11 gives 1 and 60 gives 5. Any other number gives -1, which callers
// must check before using it as an index.
int cellOf(int schussNr) { return schussNr >= 1 && schussNr <= 60 ? (schussNr - 1) / 10 : -1; }

void place(report::Element& e, double left, double top, double width, double height) {
    e.setGeometry(QRectF(left * DPI_FAKTOR, top * DPI_FAKTOR, width * DPI_FAKTOR, height * DPI_FAKTOR));
}

void hideElement(report::Element* e) {
    if (!e) return;
    e->setSize(0, 0);
    e->hide();
}

report::Element* named(report::Band& band, const QString& prefix, int n) {
    return band.element(prefix + QString::number(n));
}

// serie 0: the whole result (shot n is marker n); else one series held at
// positions 1..anzahl (shot n is marker 10(serie-1)+n).
void drawPicture(report::Report& report, const SchussArray& buffer, int anzahl, int band, int maximal,
                 int differenz, int maxRinge, double faktor, const QString& kurzbez, int serie,
                 const SchussBildMassstab& set) {
    report::Band* b = report.band(kBand, Qt::CaseInsensitive);
    const bool lg = kurzbez == QLatin1String("LG");
    double durchmesser = 15, radius = 7;
    // A faktor of 2 gives the unscaled sizes 15 and 7. A faktor of 3 gives 22.5 and 10.5, rounded
    // to the even 22 and 10.
    if (set.skalieren) {
        durchmesser = roundEven(double(set.faktor) * 15 / 2.0);
        radius = roundEven(double(set.faktor) * 7 / 2.0);
    }
    // Holds the buffer index of the best shot per cell. A single series is searched from 1 to
    // anzahl but entered under its own cell; the whole LG result is searched in tens, such as 11
    // to 20 for the second cell.
    int best[kCells] = {};
    if (serie > 0)
        best[lg ? std::clamp(serie - 1, 0, kCells - 1) : 0] = GetBesterSchuss(1, anzahl, buffer);
    else if (lg)
        for (int c = 0; c < kCells; ++c) best[c] = GetBesterSchuss(10 * c + 1, 10 * c + 10, buffer);
    else
        best[0] = GetBesterSchuss(1, anzahl, buffer);
    if (!b) return;

    // Cross lines.
    if (lg) {
        for (int c = 0; c < kCells; ++c) {
            if (report::Element* h = named(*b, QStringLiteral("RLHLINE"), c + 1)) {
                place(*h, kCell[c].hLeft, kCell[c].hTop, 200, 1);
                h->show();
            }
            if (report::Element* v = named(*b, QStringLiteral("RLVLINE"), c + 1)) {
                place(*v, kCell[c].vLeft, kCell[c].vTop, 1, 200);
                v->show();
            }
        }
    } else {
        if (report::Element* h = named(*b, QStringLiteral("RLHLINE"), 1)) {
            place(*h, 152, 212, 398, 1);
            h->show();
        }
        if (report::Element* v = named(*b, QStringLiteral("RLVLINE"), 1)) {
            place(*v, 351, 13, 1, 398);
            v->show();
        }
    }

    // Rings, from the outermost inwards; a cell has the controls of ten rings.
    const double r0 = set.skalieren ? roundEven(double(set.faktor) * maximal / 2.0) : maximal;
    const double step = set.skalieren ? roundEven(double(set.faktor) * differenz / 2.0) : differenz;
    for (int c = 0; c < (lg ? kCells : 1); ++c) {
        double r = r0;
        // In the cell layout the count stops at ten, because ring 11 of one cell would take the
        // element of the next: cell index 1 owns the numbers 11 to 20.
        for (int k = 1; k <= maxRinge && k <= (lg ? 10 : 60); ++k, r -= step) {
            const int nr = lg ? 10 * c + k : k;
            report::Element* ring = named(*b, QStringLiteral("RLDrawRingR"), nr);
            if (!ring) continue;
            int x = 0, y = 0, w = 0, h = 0;
            // A ring is placed by the top left corner of its bounding square, at -r/-r, with sides
            // of 2r. Passing nr as the shot number works because rings and shots are numbered in
            // the same tens per cell.
            if (lg)
                xyLG(-r, -r, faktor, nr, x, y);
            else
                xyLP(-r, -r, faktor, x, y);
            sizeOf(2 * r, 2 * r, faktor, w, h);
            place(*ring, x, y, w, h);
            ring->setVisible(lg ? LG_Element_Sichtbar(x, y, nr, maximal) : LP_Element_Sichtbar(x, y, maximal));
        }
    }

    // Shots.
    const QPen pen(QPalette().color(QPalette::WindowText), 1, Qt::SolidLine);
    const double shift = set.skalieren ? roundEven(double(set.faktor) / 2.0) : 1;
    report::Element* remembered[kCells] = {};
    for (int n = 1; n <= anzahl && n <= 10000; ++n) {
        const schuss& s = buffer[n];
        // An entry whose x and y both truncate to 0 is skipped unless its ring truncates to more
        // than 10. Zeroed entries therefore do not appear as hits in the centre.
        if (std::trunc(s.x) == 0 && std::trunc(s.y) == 0 && std::trunc(s.ring) <= 10) continue;
        double x = rounded(s.x);
        // The sign is flipped because page coordinates grow downwards, so a positive y prints
        // above the centre. The turn comes after this and works on page directions.
        double y = -rounded(s.y);
        turn(x, y, set.winkel, band);
        x *= shift;
        y *= shift;
        // Shot 4 of series 3 uses marker 24, the same one it would have in the whole result, and
        // so lands in the same cell.
        const int marker = serie > 0 ? 10 * (serie - 1) + n : n;
        int cx = 0, cy = 0;
        if (lg) {
            x = rounded(0.97 * x);
            y = rounded(0.97 * y);
            xyLG(x, y, faktor, marker, cx, cy);
        } else {
            xyLP(x, y, faktor, cx, cy);
        }
        if (!(rounded(s.ring) > 0)) continue; // also a ring that is no number
        auto* shape = dynamic_cast<report::ShapeElement*>(named(*b, QStringLiteral("RLShape"), marker));
        if (!shape) continue;
        if (lg ? LG_Element_Sichtbar(cx, cy, marker, maximal) : LP_Element_Sichtbar(cx, cy, maximal)) {
            place(*shape, double(cx) - radius, double(cy) - radius, durchmesser, durchmesser);
            shape->setBrush(QColor(0xC0, 0xC0, 0xC0));
            shape->setPen(pen);
            shape->show();
        }
        // The comparison uses n, the position in the buffer, and not the marker number, because
        // best[] holds buffer positions.
        const int cell = serie > 0 ? (lg ? std::clamp(serie - 1, 0, kCells - 1) : 0) : (lg ? cellOf(n) : 0);
        if (cell >= 0 && n == best[cell]) remembered[cell] = shape;
    }

    // The red best-shot marker covers the best shot's marker exactly.
    for (int c = 0; c < kCells; ++c) {
        if (!remembered[c]) continue;
        if (report::Element* mark = named(*b, QStringLiteral("RLDrawB"), c + 1)) {
            // The geometry is copied as it is. It already contains DPI_FAKTOR, so going through
            // place() would scale it twice.
            mark->setGeometry(remembered[c]->geometry());
            mark->show();
        }
    }
}

} // namespace

namespace {

void xyLG(double x1, double y1, double faktor, int schussNr, int& x, int& y) {
    const int c = cellOf(schussNr);
    const int dx = c >= 0 ? kCell[c].dx : 0;
    const int dy = c >= 0 ? kCell[c].dy : 0;
    x = roundEven(x1 * 0.032 * faktor + dx + 94);
    y = roundEven(y1 * 0.032 * faktor + dy + 94);
}

} // namespace

void GetXY(int x1, int y1, double faktor, int& x, int& y) { xyLP(x1, y1, faktor, x, y); }

void GetXY_LG(int x1, int y1, double faktor, int schussNr, int& x, int& y) {
    xyLG(x1, y1, faktor, schussNr, x, y);
}

void GetLB(int width, int height, double faktor, int& x, int& y) { sizeOf(width, height, faktor, x, y); }

void TransformXY(int& x, int& y, double angle, int band) {
    double dx = x, dy = y;
    turn(dx, dy, angle, band);
    x = roundEven(dx);
    y = roundEven(dy);
}

bool LP_Element_Sichtbar(int x, int y, int maximal) {
    if (x > maximal || y > maximal) return false;
    return x >= 138 && x <= 570 && y >= 5 && y <= 437;
}

// The box belongs to the cell of the shot's number, so a stray shot never shows up in a
// neighbouring cell: shot 5 at x = 265 is beyond its limit of 210 and is not shown.
bool LG_Element_Sichtbar(int x, int y, int schussNr, int maximal) {
    if (x > maximal || y > maximal) return false;
    const int c = cellOf(schussNr);
    if (c < 0) return false;
    return x >= kCell[c].x0 && x <= kCell[c].x1 && y >= kCell[c].y0 && y <= kCell[c].y1;
}

// The names given here are the ones drawPicture and InitSchussBild search for, so both sides must
// change together. Elements start hidden with size 0, and the red markers are added last because
// they cover shot markers.
report::Band& AddSchussBildBand(report::Report& report, report::BandType type, double height) {
    report::Band& b = report.addBand(type, height, kBand);
    auto add = [&](report::Element& e, const QString& name) {
        e.setName(name);
        hideElement(&e);
    };
    for (int k = 1; k <= 60; ++k) add(b.addEllipse({0, 0, 0, 0}), QStringLiteral("RLDrawRingR%1").arg(k));
    for (int c = 1; c <= kCells; ++c) {
        add(b.addLine({0, 0, 0, 0}, report::LineElement::Direction::Horizontal), QStringLiteral("RLHLINE%1").arg(c));
        add(b.addLine({0, 0, 0, 0}, report::LineElement::Direction::Vertical), QStringLiteral("RLVLINE%1").arg(c));
    }
    for (int k = 1; k <= 60; ++k) {
        auto& shot = b.addEllipse({0, 0, 0, 0});
        shot.setBrush(QColor(0x80, 0x80, 0x80));
        add(shot, QStringLiteral("RLShape%1").arg(k));
    }
    for (int c = 1; c <= kCells; ++c) {
        auto& mark = b.addEllipse({0, 0, 0, 0});
        mark.setBrush(QColor(Qt::red));
        mark.setPenColor(Qt::red);
        add(mark, QStringLiteral("RLDrawB%1").arg(c));
    }
    return b;
}

// Has to run before each record's picture. drawPicture shows markers but does not hide unused
// ones, so after a record with 40 shots, one with 30 would keep markers 31 to 40.
void InitSchussBild(report::Report& report) {
    report::Band* b = report.band(kBand, Qt::CaseSensitive);
    if (!b) return;
    for (report::Element* e : b->elements()) {
        const QString name = e->name();
        if (name.contains(QLatin1String("RLShape"))) hideElement(e);
    }
    for (int c = 1; c <= kCells; ++c) {
        hideElement(b->element(QStringLiteral("RLHLINE%1").arg(c), Qt::CaseSensitive));
        hideElement(b->element(QStringLiteral("RLVLINE%1").arg(c), Qt::CaseSensitive));
        hideElement(b->element(QStringLiteral("RLDrawB%1").arg(c), Qt::CaseSensitive));
    }
    for (int k = 1; k <= 60; ++k) hideElement(b->element(QStringLiteral("RLDrawRingR%1").arg(k), Qt::CaseSensitive));
}

SchussBildMassstab ZelvoSchussBildMassstab(const QString& kurzbez) {
    SchussBildMassstab s;
    if (!ZelvoConfig) return s;
    const bool lg = kurzbez == QLatin1String("LG");
    s.skalieren = lg ? ZelvoConfig->GetLG_Skalieren() : ZelvoConfig->GetLP_Skalieren();
    s.faktor = lg ? ZelvoConfig->GetLG_Faktor() : ZelvoConfig->GetLP_Faktor();
    s.winkel = ZelvoConfig->GetWinkel_Band();
    return s;
}

void SchussBild(report::Report& report, const SchussArray& buffer, int anzahl, int band, int maximal,
                int differenz, int maxRinge, double faktor, double /*faktorDisag*/, const QString& kurzbez,
                const SchussBildMassstab& massstab) {
    drawPicture(report, buffer, anzahl, band, maximal, differenz, maxRinge, faktor, kurzbez, 0, massstab);
}

void SchussBild(report::Report& report, const SchussArray& buffer, int anzahl, int band, int maximal,
                int differenz, int maxRinge, double faktor, double faktorDisag, const QString& kurzbez) {
    SchussBild(report, buffer, anzahl, band, maximal, differenz, maxRinge, faktor, faktorDisag, kurzbez,
               ZelvoSchussBildMassstab(kurzbez));
}

// The series is raised to at least 1, because 0 tells drawPicture to treat the buffer as a whole
// result.
void SchussBildSerie(report::Report& report, const SchussArray& buffer, int anzahl, int band, int maximal,
                     int differenz, int maxRinge, double faktor, double /*faktorDisag*/, const QString& kurzbez,
                     int serie) {
    drawPicture(report, buffer, anzahl, band, maximal, differenz, maxRinge, faktor, kurzbez, std::max(serie, 1),
                ZelvoSchussBildMassstab(kurzbez));
}
