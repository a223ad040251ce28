/*
 * Records what a QPainter draws on report pages as compact byte operations, stores them with their
 * fonts, pens, brushes and images in one body, reads that back and paints it. Drawing goes through
 * a device from Recorder::addPage to PageEngine, which cuts shapes to the page box and writes
 * changed state before the operation; finish hands over pages and shared tables as a DisplayList.
 * walkPage checks an operation before a sink gets it, in decodeBody as a pure check and in
 * replayPage for painting, so the recorder has to keep to the limits that the walk applies.
 */
#include "report/DisplayList.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringDecoder>
#include <QTextItem>
#include <QTextLayout>
#include <QtEndian>
#include <QtMath>
#include <cmath>
#include <cstring>
#include <optional>

namespace report::detail {
namespace {

// ---------------------------------------------------------------- encoding
//
// Little-endian throughout. A page is a sequence of operations, each an
// opcode byte and its fields; coordinates are 32-bit floats in report units
// (a thousandth of a pixel at 1200 dpi is far below what float loses on a
// page), transforms are doubles.

enum Op : quint8 {
    // These numbers and the field layouts are part of stored pages: changing one makes reports
    // written before unreadable. walkPage refuses an opcode it does not know, so a new operation
    // needs a case there as well as a writer in PageEngine.
    OpPen = 1,        // u16 pen index
    OpBrush = 2,      // u16 brush index
    OpTransform = 3,  // 6 x f64: m11 m12 m21 m22 dx dy, relative to the page
    OpClipNone = 4,
    OpClipRect = 5,   // 4 x f32, page coordinates (not transformed)
    OpText = 6,       // u16 font index, 2 x i32 baseline start, string (see kTextGrid)
    OpLines = 7,      // u16 n, n x 4 x f32
    OpRects = 8,      // u16 n, n x 4 x f32 (x, y, w, h)
    OpEllipse = 9,    // 4 x f32
    OpPolygon = 10,   // u8 mode, u16 n, n x 2 x f32
    OpPath = 11,      // u8 fill rule, u16 n, n x (u8 element type, 2 x f32)
    OpPoints = 12,    // u16 n, n x 2 x f32
    OpImage = 13,     // u16 image index, 4 x f32 target
};

// A text's baseline start is stored as the step from the one before on the
// page, in 1/1024 report units: lists put their texts in rows and columns, so
// the steps repeat and pack far better than the positions.
constexpr double kTextGrid = 1024;
// CustomDashLine lies above this bound, as the stored pen has no place for a dash pattern;
// Impl::pen records it as DashLine.
constexpr int kMaxPenStyle = Qt::DashDotDotLine;
constexpr int kMaxBrushStyle = Qt::DiagCrossPattern;
// Slack of the reader's bounds over the recorder's, for float rounding on the way.
constexpr double kSlack = 8;
// Dashed pens thinner than this (after the transform) would cut a line into
// more dashes than any printer shows; they are drawn one device pixel wide.
constexpr double kMinDashedWidth = 1.0;
// Limits for a usable transform. A smallest stretch above zero also means the transform can be
// inverted, which the recorder needs to bring cut shapes back to the painter's coordinates.
constexpr double kMinScale = 1e-4, kMaxScale = 1e4, kMaxTranslation = 1e5;

// Appends numbers to a byte array owned by the caller, which must outlive the writer.
// Floating-point values go through their bit pattern, so that the byte order is fixed as for the
// integers.
class Writer {
public:
    explicit Writer(QByteArray& out) : out_(out) {}
    void u8(quint8 v) { out_.append(char(v)); }
    void u16(quint16 v) { raw(qToLittleEndian(v)); }
    void u32(quint32 v) { raw(qToLittleEndian(v)); }
    void i32(qint32 v) { raw(qToLittleEndian(v)); }
    void f32(double v) {
        const float f = float(v);
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    }
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        raw(qToLittleEndian(bits));
    }
    void point(const QPointF& p) {
        f32(p.x());
        f32(p.y());
    }
    void rect(const QRectF& r) {
        f32(r.x());
        f32(r.y());
        f32(r.width());
        f32(r.height());
    }
    // UTF-8, as the texts of a list are mostly ASCII.
    void string(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        // The length field has 16 bits and counts bytes, not characters: a text of 65536 bytes
        // would be stored with length 0 and upset what follows. The callers cut their texts to a
        // Caps length first.
        u16(quint16(utf8.size()));
        out_.append(utf8);
    }
    void bytes(const QByteArray& b) {
        u32(quint32(b.size()));
        out_.append(b);
    }

private:
    template <class T> void raw(T v) { out_.append(reinterpret_cast<const char*>(&v), sizeof v); }
    QByteArray& out_;
};

// Anything wrong with the bytes; turned into a StreamError with the right text.
struct Bad {};

// Takes numbers from memory it does not own. Reads first ask need for the bytes, and the first
// shortage or bad value throws Bad, so callers have no return codes to test.
class Reader {
public:
    Reader(const char* data, qsizetype size) : p_(data), end_(data + size) {}
    bool atEnd() const { return p_ == end_; }
    qsizetype left() const { return end_ - p_; }
    void need(qsizetype n) const {
        if (n < 0 || left() < n) throw Bad{};
    }
    quint8 u8() {
        need(1);
        return quint8(*p_++);
    }
    quint16 u16() { return raw<quint16>(); }
    quint32 u32() { return raw<quint32>(); }
    qint32 i32() { return qint32(raw<quint32>()); }
    double f32() {
        const quint32 bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        // A NaN makes comparisons false, so it could slip through checks such as width < 0; it is
        // stopped here, along with infinity.
        if (!std::isfinite(f)) throw Bad{};
        return f;
    }
    double f64() {
        const quint64 bits = raw<quint64>();
        double d;
        std::memcpy(&d, &bits, 8);
        if (!std::isfinite(d)) throw Bad{};
        return d;
    }
    QPointF point() {
        // x is read in a statement of its own because C++ does not fix the order in which
        // arguments are evaluated; rect does the same for all but its last value.
        const double x = f32();
        return QPointF(x, f32());
    }
    QRectF rect() {
        const double x = f32(), y = f32(), w = f32();
        return QRectF(x, y, w, f32());
    }
    // maxLength counts UTF-16 units; malformed UTF-8 is refused, not replaced.
    QString string(int maxLength) {
        const int n = u16();
        // A UTF-16 unit needs at most 3 bytes of UTF-8 (a 4-byte character takes two units), so a
        // longer text is refused before it is decoded.
        if (n > 3 * maxLength) throw Bad{};
        need(n);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = decoder.decode(QByteArrayView(p_, n));
        if (decoder.hasError() || s.size() > maxLength) throw Bad{};
        p_ += n;
        return s;
    }
    QByteArray bytes(qsizetype maxLength) {
        const quint32 n = u32();
        // Both limits are tested before the copy, so a wrong length cannot ask for more memory
        // than there are bytes. decodeBody passes left() from before the length field was read, 4
        // bytes too many; need makes the exact test.
        if (qsizetype(n) > maxLength) throw Bad{};
        need(qsizetype(n));
        QByteArray b(p_, qsizetype(n));
        p_ += n;
        return b;
    }

private:
    template <class T> T raw() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return qFromLittleEndian(v);
    }
    const char* p_;
    const char* end_;
};

// ---------------------------------------------------------------- geometry

// Largest and smallest stretch of the transform's linear part (its singular values).
std::pair<double, double> stretch(const QTransform& m) {
    const double a = m.m11(), b = m.m12(), c = m.m21(), d = m.m22();
    // A scale of 3 by 2 gives s = 13 and det = 6, so root = sqrt(169 - 144) = 5 and the results
    // are sqrt(9) = 3 and sqrt(4) = 2. qMax keeps rounding from putting a negative number under a
    // root.
    const double s = a * a + b * b + c * c + d * d;
    const double det = a * d - b * c;
    const double root = std::sqrt(qMax(0.0, s * s - 4 * det * det));
    return {std::sqrt((s + root) / 2), std::sqrt(qMax(0.0, (s - root) / 2))};
}

bool transformUsable(const QTransform& m) {
    if (m.type() == QTransform::TxProject) return false;
    for (double v : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()})
        if (!std::isfinite(v)) return false;
    if (std::abs(m.dx()) > kMaxTranslation || std::abs(m.dy()) > kMaxTranslation) return false;
    const auto [hi, lo] = stretch(m);
    // A transform that flattens everything to a line has a smallest stretch of 0 and fails here.
    return hi <= kMaxScale && lo >= kMinScale;
}

bool inside(const QRectF& box, const QRectF& r) {
    return r.left() >= box.left() && r.right() <= box.right() && r.top() >= box.top() && r.bottom() <= box.bottom();
}

bool inside(const QRectF& box, const QPointF& p) {
    return p.x() >= box.left() && p.x() <= box.right() && p.y() >= box.top() && p.y() <= box.bottom();
}

// Liang-Barsky: the part of a segment inside the box.
std::optional<QLineF> clipLine(const QLineF& l, const QRectF& box) {
    // t0 and t1 bound the visible part as fractions of the segment. For a box from 0 to 100 and a
    // line from (-50, 10) to (150, 10), the left edge gives t0 = -50 / -200 = 0.25 and the right
    // one t1 = 150 / 200 = 0.75, which leaves (0, 10) to (100, 10).
    double t0 = 0, t1 = 1;
    const double dx = l.dx(), dy = l.dy();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {l.x1() - box.left(), box.right() - l.x1(), l.y1() - box.top(), box.bottom() - l.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // Parallel to this edge: the division below would be by zero, and the line lies wholly
            // on one side.
            if (q[i] < 0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = qMax(t0, t);
        else t1 = qMin(t1, t);
        if (t0 > t1) return std::nullopt;
    }
    return QLineF(l.pointAt(t0), l.pointAt(t1));
}

// Sutherland-Hodgman: a closed polygon cut to the box.
QPolygonF clipPolygon(const QPolygonF& poly, const QRectF& box) {
    // The box edges are taken in turn, each cutting what the one before left. A concave outline
    // that falls into several parts stays one polygon, whose parts are joined along the box
    // border.
    QPolygonF out = poly;
    for (int edge = 0; edge < 4 && !out.isEmpty(); ++edge) {
        const auto in = [&](const QPointF& p) {
            switch (edge) {
            case 0: return p.x() >= box.left();
            case 1: return p.x() <= box.right();
            case 2: return p.y() >= box.top();
            default: return p.y() <= box.bottom();
            }
        };
        const auto cut = [&](const QPointF& a, const QPointF& b) {
            // Called only for points on opposite sides of the edge, so their coordinates differ
            // and the divisor is not zero.
            double t;
            switch (edge) {
            case 0: t = (box.left() - a.x()) / (b.x() - a.x()); break;
            case 1: t = (box.right() - a.x()) / (b.x() - a.x()); break;
            case 2: t = (box.top() - a.y()) / (b.y() - a.y()); break;
            default: t = (box.bottom() - a.y()) / (b.y() - a.y()); break;
            }
            QPointF p = a + (b - a) * t;
            // Exactly on the edge, whatever the rounding did.
            if (edge == 0) p.setX(box.left());
            else if (edge == 1) p.setX(box.right());
            else if (edge == 2) p.setY(box.top());
            else p.setY(box.bottom());
            return p;
        };
        const QPolygonF src = out;
        out.clear();
        for (int i = 0; i < src.size(); ++i) {
            const QPointF& cur = src[i];
            // For i = 0 the index wraps to the last point, so the closing side is cut as well.
            const QPointF& prev = src[(i + src.size() - 1) % src.size()];
            if (in(cur)) {
                if (!in(prev)) out.append(cut(prev, cur));
                out.append(cur);
            } else if (in(prev)) {
                out.append(cut(prev, cur));
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- tables

quint8 capCode(Qt::PenCapStyle c) { return c == Qt::SquareCap ? 1 : c == Qt::RoundCap ? 2 : 0; }
// Caps and joins are stored as codes of this format, not as Qt's enum values; capOf and joinOf
// turn them back and must change together with these. A style without a code of its own is stored
// as 0.
quint8 joinCode(Qt::PenJoinStyle j) { return j == Qt::BevelJoin ? 1 : j == Qt::RoundJoin ? 2 : 0; }
Qt::PenCapStyle capOf(quint8 c) { return c == 1 ? Qt::SquareCap : c == 2 ? Qt::RoundCap : Qt::FlatCap; }
Qt::PenJoinStyle joinOf(quint8 j) { return j == 1 ? Qt::BevelJoin : j == 2 ? Qt::RoundJoin : Qt::MiterJoin; }

QColor brushColor(const QBrush& b) {
    if (const QGradient* g = b.gradient(); g && !g->stops().isEmpty()) return g->stops().first().second;
    return b.color();
}

// A font as stored: family, pixel size, weight, italic/underline/strike-out/overline.
QFont fontOf(const QString& family, int pixels, int weight, quint8 flags) {
    QFont f(family);
    f.setPixelSize(pixels);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(flags & 1);
    f.setUnderline(flags & 2);
    f.setStrikeOut(flags & 4);
    f.setOverline(flags & 8);
    return f;
}

QPen penOf(QRgb rgba, double width, int style, quint8 cap, quint8 join, bool cosmetic) {
    QPen pen(QBrush(QColor::fromRgba(rgba)), width, Qt::PenStyle(style), capOf(cap), joinOf(join));
    pen.setCosmetic(cosmetic);
    return pen;
}

bool dashed(const QPen& p) { return p.style() != Qt::SolidLine && p.style() != Qt::NoPen; }

QImage decodePng(const QByteArray& png, qint64& pixelsLeft) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // The size comes from the image header before any pixel is decoded, so a picture over the
    // limits is refused without the memory for it being taken. An unreadable header gives an
    // invalid size, which the next line refuses.
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() <= 0) throw Bad{};
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > Caps::kImagePixels || pixels > pixelsLeft) throw Bad{};
    QImage image = reader.read();
    if (image.isNull() || image.size() != size) throw Bad{};
    pixelsLeft -= pixels;
    return image;
}

QByteArray encodePng(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);  // fast; the stream is deflated once more anyway
    writer.write(image);
    return png;
}

// Glyph runs moved so that origin becomes their zero point.
QList<QGlyphRun> moved(QList<QGlyphRun> runs, const QPointF& origin) {
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions) p -= origin;
        run.setPositions(positions);
    }
    return runs;
}

// ---------------------------------------------------------------- the walk
//
// One pass over a page's operations, shared by the check of a stored page and
// by painting: each operation is checked first, then handed to the sink.

struct CheckOnly {
    void pen(int) {}
    void brush(int) {}
    void transform(const QTransform&) {}
    void clipNone() {}
    void clipRect(const QRectF&) {}
    void text(int, const QPointF&, const QString&) {}
    void lines(const QList<QLineF>&) {}
    void rects(const QList<QRectF>&) {}
    void ellipse(const QRectF&) {}
    void polygon(int, const QPolygonF&) {}
    void path(const QPainterPath&) {}
    void points(const QPolygonF&) {}
    void image(int, const QRectF&) {}
};

// Follows transform, pen and text position as painting would, because limits depend on them, and
// throws Bad at the first value out of range. Operations before that point have already reached
// the sink, so a painting sink is left with part of a page.
template <class Sink>
void walkPage(const QByteArray& ops, const DisplayTables& t, const QRectF& box, Sink& sink) {
    Reader r(ops.constData(), ops.size());
    QTransform m;
    double hi = 1, lo = 1;  // stretch of m
    int pen = -1;
    int count = 0, points = 0;
    qint64 textX = 0, textY = 0;
    const auto checkRect = [&](const QRectF& rect) {
        // Stored rectangles may have a negative width, hence normalized; mapRect then gives the
        // bounding rectangle on the page, also for a rotated one.
        if (!inside(box, m.mapRect(rect.normalized()))) throw Bad{};
    };
    const auto checkPoint = [&](const QPointF& p) {
        if (!inside(box, m.map(p))) throw Bad{};
    };
    const auto takePoints = [&](int n) {
        // Runs before the caller reserves its list, so a stored count is limited before memory is
        // taken for it. A count of 0 is refused as well; the recorder writes none.
        if (n <= 0 || n > Caps::kPointsPerOp) throw Bad{};
        points += n;
        if (points > Caps::kPointsPerPage) throw Bad{};
    };
    // The current pen, as wide as this transform makes it.
    const auto checkPen = [&] {
        if (pen < 0) return;
        const QPen& p = t.pens[pen];
        if (p.widthF() * hi > Caps::kPenWidth) throw Bad{};
        // The recorder sets its limit at kMinDashedWidth itself; the factor 0.99 lets a width of
        // exactly 1 pass after it was rounded to float. Width 0 is allowed and is drawn one device
        // pixel wide.
        if (dashed(p) && p.widthF() > 0 && !p.isCosmetic() && p.widthF() * lo < 0.99 * kMinDashedWidth) throw Bad{};
    };
    while (!r.atEnd()) {
        if (++count > Caps::kOpsPerPage) throw Bad{};
        const quint8 op = r.u8();
        switch (op) {
        case OpPen: {
            const int i = r.u16();
            if (i >= t.pens.size()) throw Bad{};
            pen = i;
            checkPen();
            sink.pen(i);
            break;
        }
        case OpBrush: {
            const int i = r.u16();
            if (i >= t.brushes.size()) throw Bad{};
            sink.brush(i);
            break;
        }
        case OpTransform: {
            const double a = r.f64(), b = r.f64(), c = r.f64(), d = r.f64(), dx = r.f64(), dy = r.f64();
            const QTransform next(a, b, c, d, dx, dy);
            if (!transformUsable(next)) throw Bad{};
            m = next;
            std::tie(hi, lo) = stretch(m);
            // The pen's limits depend on the transform, so one accepted earlier has to be tested
            // again.
            checkPen();
            sink.transform(m);
            break;
        }
        case OpClipNone: sink.clipNone(); break;
        case OpClipRect: {
            // Tested against the box without m, since clips are in page coordinates. A zero width
            // or height is valid: the recorder writes an empty clip that way.
            const QRectF c = r.rect();
            if (c.width() < 0 || c.height() < 0 || !inside(box, c)) throw Bad{};
            sink.clipRect(c);
            break;
        }
        case OpText: {
            const int font = r.u16();
            if (font >= t.fonts.size()) throw Bad{};
            // The stored values are steps: after a text at x = 10, a step of 102400 puts the next
            // at 10 + 102400 / 1024 = 110.
            textX += r.i32();
            textY += r.i32();
            const QPointF at(textX / kTextGrid, textY / kTextGrid);
            const QString s = r.string(Caps::kTextLength);
            checkPoint(at);
            if (t.fonts[font].pixelSize() * hi > Caps::kFontPixels) throw Bad{};
            sink.text(font, at, s);
            break;
        }
        case OpLines: {
            const int n = r.u16();
            takePoints(2 * n);
            QList<QLineF> lines;
            lines.reserve(n);
            for (int i = 0; i < n; ++i) {
                const QPointF a = r.point(), b = r.point();
                checkPoint(a);
                checkPoint(b);
                lines.append(QLineF(a, b));
            }
            sink.lines(lines);
            break;
        }
        case OpRects: {
            const int n = r.u16();
            takePoints(4 * n);
            QList<QRectF> rects;
            rects.reserve(n);
            for (int i = 0; i < n; ++i) {
                rects.append(r.rect());
                checkRect(rects.back());
            }
            sink.rects(rects);
            break;
        }
        case OpEllipse: {
            const QRectF e = r.rect();
            checkRect(e);
            takePoints(4);
            sink.ellipse(e);
            break;
        }
        case OpPolygon:
        case OpPoints: {
            // OpPoints has no mode byte. Modes 0 to 3 are odd-even, winding, convex and open
            // polyline, as drawPolygon writes them.
            const int mode = op == OpPolygon ? r.u8() : 0;
            if (mode > 3) throw Bad{};
            const int n = r.u16();
            takePoints(n);
            QPolygonF poly;
            poly.reserve(n);
            for (int i = 0; i < n; ++i) {
                poly.append(r.point());
                checkPoint(poly.back());
            }
            if (op == OpPolygon) sink.polygon(mode, poly);
            else sink.points(poly);
            break;
        }
        case OpPath: {
            const int rule = r.u8();
            if (rule > 1) throw Bad{};
            const int n = r.u16();
            takePoints(n);
            QPainterPath path;
            path.setFillRule(Qt::FillRule(rule));
            QPointF start;
            for (int i = 0; i < n; ++i) {
                const int type = r.u8();
                const QPointF p = r.point();
                checkPoint(p);
                // Without a first move, QPainterPath would begin at (0, 0), a point that was not
                // stored.
                if (i == 0 && type != QPainterPath::MoveToElement) throw Bad{};
                switch (type) {
                case QPainterPath::MoveToElement:
                    path.moveTo(p);
                    start = p;
                    break;
                case QPainterPath::LineToElement:
                    path.lineTo(p);
                    break;
                case QPainterPath::CurveToElement: {
                    // A curve takes three elements: the first control point here, then the second
                    // and the end point as data elements. In a path of n = 4, a curve at i = 1
                    // just fits, since 1 + 2 = 3 is below 4.
                    if (i + 2 >= n) throw Bad{};
                    QPointF c[2];
                    for (QPointF& q : c) {
                        if (r.u8() != QPainterPath::CurveToDataElement) throw Bad{};
                        q = r.point();
                        checkPoint(q);
                    }
                    i += 2;
                    path.cubicTo(p, c[0], c[1]);
                    break;
                }
                default: throw Bad{};
                }
            }
            sink.path(path);
            break;
        }
        case OpImage: {
            const int i = r.u16();
            if (i >= t.images.size()) throw Bad{};
            const QRectF target = r.rect();
            checkRect(target);
            sink.image(i, target);
            break;
        }
        default: throw Bad{};
        }
    }
}

// Paints what the walk hands over.
class PaintSink {
public:
    // base_ is the transform the caller's painter has now, which places the page on its target;
    // page transforms are combined with it. The painter and the list must outlive the sink.
    PaintSink(QPainter& p, const DisplayList& list) : p_(p), t_(list.tables), list_(list), base_(p.transform()) {}
    void pen(int i) { p_.setPen(t_.pens[i]); }
    void brush(int i) { p_.setBrush(t_.brushes[i]); }
    void transform(const QTransform& m) {
        m_ = m;
        p_.setTransform(m * base_);
    }
    void clipNone() { p_.setClipping(false); }
    void clipRect(const QRectF& r) {
        // QPainter reads a clip rectangle through its current transform, so base_ is set for the
        // moment and the page's transform put back after. The clip replaces one the caller had
        // set; replayPage brings that back at the end.
        p_.setTransform(base_);
        p_.setClipRect(r, Qt::ReplaceClip);
        p_.setTransform(m_ * base_);
    }
    // Shaping is the dearest part of a text. A report repeats many of its
    // texts (clubs, classes, scores, headers) and is painted more than once
    // (preview, printer, PDF), so a text met a second time is shaped for good
    // and drawn as glyphs from then on. Engines that record what they are
    // given (our recorder, QPicture, SVG) need the text itself.
    void text(int font, const QPointF& at, const QString& s) {
        ShapedText* shaped = nullptr;
        if (!asText_) {
            // The cache belongs to the list and is filled although the list is const, so two
            // threads must not paint the same list at once. Its key holds the font's index, which
            // has meaning only within this list.
            shaped = &list_.shaped[QPair<int, QString>(font, s)];
            // The first meeting only counts, with seen going from 0 to 1, and the text is drawn
            // plainly; the second shapes it; later ones use the stored runs, also in a later
            // painting of the same list.
            if (shaped->seen++ > 0 && !shaped->shaped) {
                shaped->runs = shape(t_.fonts[font], s);
                shaped->shaped = true;
            }
        }
        if (shaped && shaped->shaped) {
            for (const QGlyphRun& run : std::as_const(shaped->runs)) p_.drawGlyphRun(at, run);
            return;
        }
        if (font != font_) p_.setFont(t_.fonts[font]);
        font_ = font;
        p_.drawText(at, s);
    }
    static QList<QGlyphRun> shape(const QFont& font, const QString& s) {
        QTextLayout layout(s, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) line.setPosition(QPointF(0, 0));
        layout.endLayout();
        if (!line.isValid()) return {};
        // The line's top is at 0 and its baseline at the ascent; taking the ascent off puts the
        // baseline at 0, so that drawGlyphRun places the runs where drawText would.
        return moved(layout.glyphRuns(), QPointF(0, line.ascent()));
    }
    void lines(const QList<QLineF>& l) { p_.drawLines(l.constData(), int(l.size())); }
    void rects(const QList<QRectF>& r) { p_.drawRects(r.constData(), int(r.size())); }
    void ellipse(const QRectF& r) { p_.drawEllipse(r); }
    void polygon(int mode, const QPolygonF& poly) {
        switch (mode) {
        case 0: p_.drawPolygon(poly, Qt::OddEvenFill); break;
        case 1: p_.drawPolygon(poly, Qt::WindingFill); break;
        case 2: p_.drawConvexPolygon(poly); break;
        default: p_.drawPolyline(poly); break;
        }
    }
    void path(const QPainterPath& path) { p_.drawPath(path); }
    void points(const QPolygonF& poly) { p_.drawPoints(poly); }
    void image(int i, const QRectF& target) { p_.drawImage(target, t_.images[i]); }

private:
    QPainter& p_;
    const DisplayTables& t_;
    const DisplayList& list_;
    QTransform base_, m_;
    const bool asText_ = !p_.paintEngine() || p_.paintEngine()->type() == QPaintEngine::User ||
                         p_.paintEngine()->type() == QPaintEngine::Picture ||
                         p_.paintEngine()->type() == QPaintEngine::SVG;
    int font_ = -1;
};

QRectF boxOf(const QSizeF& page, double slack) {
    const double m = Caps::kMargin + slack;
    return QRectF(-m, -m, page.width() + 2 * m, page.height() + 2 * m);
}

// ---------------------------------------------------------------- recording

class PageEngine;

} // namespace

struct Recorder::Impl {
    QSizeF pageSize;
    QRectF box;  // what a page may reach, page coordinates
    DisplayTables tables;
    // Keyed by the stored bytes, so two fonts that differ only in something the format drops share
    // one entry. The tables serve all pages, and a font used on ten pages is stored once.
    QHash<QByteArray, int> fontIndex, penIndex, brushIndex;
    QHash<qint64, int> imageIndex, pixmapIndex;  // by cache key
    // Each page writes into a buffer of its own, handed over by finish().
    std::vector<std::unique_ptr<QByteArray>> buffers;
    // Engines keep a reference to their page's buffer; as the buffers are allocated one by one,
    // their addresses stay fixed while the vectors grow.
    std::vector<std::unique_ptr<QPaintDevice>> devices;

    int font(const QFont& f);
    int pen(const QPen& p);
    int brush(const QBrush& b);
    // key: the picture's cache key in the hash of its kind, or none (0).
    int image(const QImage& image, QHash<qint64, int>* hash, qint64 key);
};

int Recorder::Impl::font(const QFont& f) {
    const QString family = f.family().left(Caps::kFamilyLength);
    // A font set in points has a pixel size of -1 and is converted at 96 dpi: 12 points give 12 *
    // 96 / 72 = 16 pixels. Sizes out of range are brought to the nearest limit.
    const int pixels = qBound(1, f.pixelSize() > 0 ? f.pixelSize() : qRound(f.pointSizeF() * 96.0 / 72.0), Caps::kFontPixels);
    const int weight = qBound(1, int(f.weight()), 1000);
    const quint8 flags = quint8((f.italic() ? 1 : 0) | (f.underline() ? 2 : 0) | (f.strikeOut() ? 4 : 0) | (f.overline() ? 8 : 0));
    QByteArray key;
    Writer w(key);
    w.string(family);
    w.u16(quint16(pixels));
    w.u16(quint16(weight));
    w.u8(flags);
    // Looked up before the limit is tested, so a font already in the table still works when it is
    // full. A new one then gets -1, and the text is left out.
    if (const auto it = fontIndex.constFind(key); it != fontIndex.constEnd()) return *it;
    if (tables.fonts.size() >= Caps::kFonts) return -1;
    tables.fonts.append(fontOf(family, pixels, weight, flags));
    return fontIndex[key] = int(tables.fonts.size() - 1);
}

int Recorder::Impl::pen(const QPen& p) {
    const QRgb rgba = brushColor(p.brush()).rgba();
    const int style = p.style() == Qt::CustomDashLine ? Qt::DashLine : qBound(0, int(p.style()), kMaxPenStyle);
    const double width = qBound(0.0, std::isfinite(p.widthF()) ? p.widthF() : 0.0, Caps::kPenWidth);
    const bool cosmetic = p.isCosmetic();
    QByteArray key;
    Writer w(key);
    w.u32(rgba);
    w.f32(width);
    w.u8(quint8(style));
    w.u8(capCode(p.capStyle()));
    w.u8(joinCode(p.joinStyle()));
    w.u8(cosmetic);
    if (const auto it = penIndex.constFind(key); it != penIndex.constEnd()) return *it;
    if (tables.pens.size() >= Caps::kPens) return -1;
    // Through the stored form, so that what is painted now is what is read back.
    Reader r(key.constData(), key.size());
    const QRgb c = r.u32();
    const double wf = r.f32();
    tables.pens.append(penOf(c, wf, style, capCode(p.capStyle()), joinCode(p.joinStyle()), cosmetic));
    return penIndex[key] = int(tables.pens.size() - 1);
}

int Recorder::Impl::brush(const QBrush& b) {
    int style = b.style();
    if (style > kMaxBrushStyle) style = Qt::SolidPattern;  // gradients and textures: their first colour
    const QRgb rgba = brushColor(b).rgba();
    QByteArray key;
    Writer w(key);
    w.u32(rgba);
    w.u8(quint8(style));
    if (const auto it = brushIndex.constFind(key); it != brushIndex.constEnd()) return *it;
    if (tables.brushes.size() >= Caps::kBrushes) return -1;
    tables.brushes.append(QBrush(QColor::fromRgba(rgba), Qt::BrushStyle(style)));
    return brushIndex[key] = int(tables.brushes.size() - 1);
}

int Recorder::Impl::image(const QImage& image, QHash<qint64, int>* hash, qint64 key) {
    if (hash)
        if (const auto it = hash->constFind(key); it != hash->constEnd()) return *it;
    if (tables.images.size() >= Caps::kImages || image.isNull()) return -1;
    if (qint64(image.width()) * image.height() > Caps::kImagePixels) return -1;
    qint64 total = 0;
    // The budget is counted over all pictures so far, so that the report as a whole passes the
    // same limit in decodeBody.
    for (const QImage& i : std::as_const(tables.images)) total += qint64(i.width()) * i.height();
    qint64 left = Caps::kReportImagePixels - total;
    const QByteArray png = encodePng(image);
    QImage decoded;
    try {
        decoded = decodePng(png, left);  // what a reader gets back, pixel for pixel
    } catch (const Bad&) {
        return -1;
    }
    tables.images.append(decoded);
    // images and png run in step: an index into one is an index into the other. encodeBody writes
    // only png, painting uses only images.
    tables.png.append(png);
    const int index = int(tables.images.size() - 1);
    if (hash) hash->insert(key, index);
    return index;
}

namespace {

// The QPainter side of the recorder, one per page. updateState only notes the state; sync writes
// it just before an operation that needs it, so changes that nothing draws with take no bytes.
// What does not fit the limits is left out without a message.
class PageEngine : public QPaintEngine {
public:
    PageEngine(Recorder::Impl& r, QByteArray& out) : QPaintEngine(AllFeatures), r_(r), w_(out) {}

    bool begin(QPaintDevice*) override {
        emitted_ = Emitted{};
        xf_ = QTransform();
        pen_ = QPen();
        brush_ = QBrush();
        clip_.reset();
        clipEnabled_ = false;
        textX_ = textY_ = 0;
        return true;
    }
    bool end() override { return true; }
    // PaintSink looks for this type, so a report painted into a recorder arrives as text and not
    // as glyphs.
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& s) override {
        const DirtyFlags f = s.state();
        if (f & DirtyPen) pen_ = s.pen();
        if (f & DirtyBrush) brush_ = s.brush();
        if (f & DirtyTransform) xf_ = s.transform();
        if (f & DirtyClipEnabled) clipEnabled_ = s.isClipEnabled();
        // The format knows only rectangles, so a clip is kept as the bounding rectangle of the
        // region or path that was set.
        if (f & DirtyClipRegion) clip(s.clipOperation(), QRectF(s.clipRegion().boundingRect()), s.transform());
        if (f & DirtyClipPath) clip(s.clipOperation(), s.clipPath().boundingRect(), s.transform());
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QString text = item.text().left(Caps::kTextLength);
        // The baseline start decides: a text that starts outside the box is left out whole, as the
        // reader tests the same point.
        if (text.isEmpty() || !usable() || !inside(r_.box, xf_.map(p))) return;
        // Lists draw run after run in the same font; its index is kept.
        const QFont f = item.font();
        if (lastFontIndex_ < 0 || !(f == lastFont_)) {
            lastFont_ = f;
            lastFontIndex_ = r_.font(f);
        }
        const int font = lastFontIndex_;
        if (font < 0 || r_.tables.fonts[font].pixelSize() * stretch(xf_).first > Caps::kFontPixels) return;
        if (!sync(true, false, 1)) return;
        // Positions are rounded first and then subtracted, so rounding does not add up from text
        // to text as it would with rounded steps.
        const qint64 x = qRound64(p.x() * kTextGrid), y = qRound64(p.y() * kTextGrid);
        w_.u8(OpText);
        w_.u16(quint16(font));
        w_.i32(qint32(x - textX_));
        w_.i32(qint32(y - textY_));
        w_.string(text);
        // Moved on only after the text is written; a text left out above must not count, as the
        // reader adds up only the steps it finds.
        textX_ = x;
        textY_ = y;
    }

    void drawLines(const QLineF* lines, int count) override {
        if (!usable()) return;
        // Lines are cut in page coordinates but stored in the painter's, so a cut one goes back
        // through the inverse. Lines inside the box keep their own coordinates and lose nothing to
        // the way there and back.
        const QTransform inv = xf_.inverted();
        QList<QLineF> kept;
        for (int i = 0; i < count; ++i) {
            const QLineF dev = xf_.map(lines[i]);
            if (inside(r_.box, dev.p1()) && inside(r_.box, dev.p2())) kept.append(lines[i]);
            else if (const auto c = clipLine(dev, r_.box)) kept.append(inv.map(*c));
        }
        emitLines(kept);
    }
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QLineF l(lines[i]);
            drawLines(&l, 1);
        }
    }

    void drawRects(const QRectF* rects, int count) override {
        if (!usable()) return;
        // Without rotation or shear a rectangle stays upright on the page and can be cut as one;
        // otherwise its outline goes through clippedPath.
        const bool straight = xf_.type() <= QTransform::TxScale;
        const QTransform inv = xf_.inverted();
        QList<QRectF> kept;
        for (int i = 0; i < count; ++i) {
            const QRectF rect = rects[i].normalized();
            const QRectF dev = xf_.mapRect(rect);
            if (inside(r_.box, dev)) {
                kept.append(rects[i]);
            } else if (straight) {
                // The border that the cut adds lies in the margin, off the page.
                const QRectF cut = dev & r_.box;
                if (!cut.isEmpty()) kept.append(inv.mapRect(cut));
            } else {
                QPainterPath path;
                path.addRect(rect);
                clippedPath(path);
            }
        }
        // Four points count for a rectangle, so a long list is split into operations of
        // kPointsPerOp / 4. Once sync finds the page full, the rest is left out.
        for (qsizetype from = 0; from < kept.size(); from += Caps::kPointsPerOp / 4) {
            const qsizetype n = qMin<qsizetype>(Caps::kPointsPerOp / 4, kept.size() - from);
            if (!sync(true, true, int(4 * n))) return;
            w_.u8(OpRects);
            w_.u16(quint16(n));
            for (qsizetype i = from; i < from + n; ++i) w_.rect(kept[i]);
        }
    }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }

    void drawEllipse(const QRectF& r) override {
        if (!usable()) return;
        if (!inside(r_.box, xf_.mapRect(r.normalized()))) {
            QPainterPath path;
            path.addEllipse(r);
            clippedPath(path);
            return;
        }
        if (!sync(true, true, 4)) return;
        w_.u8(OpEllipse);
        w_.rect(r);
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (!usable() || count <= 0) return;
        QPolygonF poly(QList<QPointF>(points, points + count));
        // Too many points or a part outside the box: the outline goes through clippedPath, with
        // open set for a polyline so that it is not closed or filled.
        if (count > Caps::kPointsPerOp || !inside(r_.box, xf_.map(poly).boundingRect())) {
            QPainterPath path;
            path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            path.addPolygon(poly);
            if (mode != PolylineMode) path.closeSubpath();
            clippedPath(path, mode == PolylineMode);
            return;
        }
        if (!sync(true, mode != PolylineMode, count)) return;
        w_.u8(OpPolygon);
        w_.u8(mode == OddEvenMode ? 0 : mode == WindingMode ? 1 : mode == ConvexMode ? 2 : 3);
        w_.u16(quint16(count));
        for (const QPointF& p : poly) w_.point(p);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        QList<QPointF> f;
        f.reserve(count);
        for (int i = 0; i < count; ++i) f.append(points[i]);
        drawPolygon(f.constData(), count, mode);
    }

    void drawPoints(const QPointF* points, int count) override {
        if (!usable()) return;
        QPolygonF kept;
        for (int i = 0; i < count; ++i)
            if (inside(r_.box, xf_.map(points[i]))) kept.append(points[i]);
        for (qsizetype from = 0; from < kept.size(); from += Caps::kPointsPerOp) {
            const qsizetype n = qMin<qsizetype>(Caps::kPointsPerOp, kept.size() - from);
            if (!sync(true, false, int(n))) return;
            w_.u8(OpPoints);
            w_.u16(quint16(n));
            for (qsizetype i = from; i < from + n; ++i) w_.point(kept[i]);
        }
    }
    void drawPoints(const QPoint* points, int count) override {
        for (int i = 0; i < count; ++i) {
            const QPointF p(points[i]);
            drawPoints(&p, 1);
        }
    }

    void drawPath(const QPainterPath& path) override {
        if (!usable() || path.isEmpty()) return;
        if (path.elementCount() > Caps::kPointsPerOp || !inside(r_.box, xf_.map(path).boundingRect())) {
            clippedPath(path);
            return;
        }
        emitPath(path);
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override {
        drawPicture(r, image, sr, &r_.imageIndex, image.cacheKey());
    }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override {
        // toImage may come with a cache key of its own, so the pixmap's key is used, in a hash
        // apart from the one for images.
        drawPicture(r, pixmap.toImage(), sr, &r_.pixmapIndex, pixmap.cacheKey());
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pixmap, const QPointF& offset) override {
        // One image of the tiled area, as large as it is on the page.
        const QSize size = r.size().toSize();
        if (pixmap.isNull() || size.isEmpty() || qint64(size.width()) * size.height() > Caps::kImagePixels) return;
        QImage tiles(size, QImage::Format_ARGB32_Premultiplied);
        tiles.fill(Qt::transparent);
        QPainter p(&tiles);
        p.drawTiledPixmap(QRectF(QPointF(), r.size()), pixmap, offset);
        p.end();
        drawPicture(r, tiles, QRectF(QPointF(), QSizeF(size)), nullptr, 0);
    }

private:
    // The state as the operations written so far leave it for the reader; sync writes what differs
    // from it. transform and clip start as false, so the first drawing of a page is preceded by
    // both.
    struct Emitted {
        bool transform = false;
        QTransform xf;
        bool clip = false;
        std::optional<QRectF> clipRect;
        int pen = -1, brush = -1;
        QPen penKey;
        QBrush brushKey;
        int ops = 0, points = 0;
    };

    bool usable() const { return transformUsable(xf_); }

    void clip(Qt::ClipOperation op, const QRectF& userRect, const QTransform& m) {
        // Kept in page coordinates and within the box, so a later change of transform does not
        // move the clip and the reader accepts it.
        const QRectF dev = m.mapRect(userRect.normalized()) & r_.box;
        if (op == Qt::NoClip) clip_.reset();
        else if (op == Qt::ReplaceClip || !clip_) clip_ = dev;
        else clip_ = *clip_ & dev;
        // A clip that shows nothing must stay a rectangle of size zero: an empty optional means no
        // clip and would show everything.
        if (clip_ && clip_->isEmpty()) clip_ = QRectF(clip_->topLeft(), QSizeF(0, 0));
    }

    // Writes the state the next operation draws with; false when the page is full.
    bool sync(bool pen, bool brush, int points) {
        int stateOps = 0;
        const std::optional<QRectF> clip = clipEnabled_ ? clip_ : std::nullopt;
        const bool clipChanged = !emitted_.clip || emitted_.clipRect != clip;
        const bool xfChanged = !emitted_.transform || emitted_.xf != xf_;
        int penIndex = emitted_.pen, brushIndex = emitted_.brush;
        if (pen && (emitted_.pen < 0 || !(emitted_.penKey == pen_))) penIndex = r_.pen(effectivePen());
        if (brush && (emitted_.brush < 0 || !(emitted_.brushKey == brush_))) brushIndex = r_.brush(brush_);
        if ((pen && penIndex < 0) || (brush && brushIndex < 0)) return false;
        // The cost is known before the first byte is written, so a full page is refused without
        // stray state. With transform and pen changed, stateOps is 2, and the caller's own
        // operation makes 3.
        stateOps = int(clipChanged) + int(xfChanged) + int(pen && penIndex != emitted_.pen) + int(brush && brushIndex != emitted_.brush);
        if (emitted_.ops + stateOps + 1 > Caps::kOpsPerPage || emitted_.points + points > Caps::kPointsPerPage)
            return false;
        if (xfChanged) {
            w_.u8(OpTransform);
            for (double v : {xf_.m11(), xf_.m12(), xf_.m21(), xf_.m22(), xf_.dx(), xf_.dy()}) w_.f64(v);
            emitted_.transform = true;
            emitted_.xf = xf_;
        }
        if (clipChanged) {
            if (clip) {
                w_.u8(OpClipRect);
                w_.rect(*clip);
            } else {
                w_.u8(OpClipNone);
            }
            emitted_.clip = true;
            emitted_.clipRect = clip;
        }
        if (pen) {
            if (penIndex != emitted_.pen) {
                w_.u8(OpPen);
                w_.u16(quint16(penIndex));
            }
            emitted_.pen = penIndex;
            emitted_.penKey = pen_;
        }
        if (brush) {
            if (brushIndex != emitted_.brush) {
                w_.u8(OpBrush);
                w_.u16(quint16(brushIndex));
            }
            emitted_.brush = brushIndex;
            emitted_.brushKey = brush_;
        }
        // Counts the operation that the caller writes next: after true it must write exactly one.
        // A text is counted here as 1 point and a picture as 4, while walkPage counts no points
        // for either.
        emitted_.ops += stateOps + 1;
        emitted_.points += points;
        return true;
    }

    // The pen as the reader will accept it under the current transform.
    QPen effectivePen() const {
        QPen p = pen_;
        const auto [hi, lo] = stretch(xf_);
        // A little inside the reader's limits, which see the width as a float.
        if (p.widthF() * hi > Caps::kPenWidth) p.setWidthF(0.99 * Caps::kPenWidth / hi);
        // A dashed pen 0.5 wide at scale 1 gives 0.5, below 1.0, and gets width 0, which Qt draws
        // as a cosmetic pen.
        if (dashed(p) && p.widthF() > 0 && !p.isCosmetic() && p.widthF() * lo < kMinDashedWidth) p.setWidthF(0);
        return p;
    }

    void emitLines(const QList<QLineF>& lines) {
        for (qsizetype from = 0; from < lines.size(); from += Caps::kPointsPerOp / 2) {
            const qsizetype n = qMin<qsizetype>(Caps::kPointsPerOp / 2, lines.size() - from);
            if (!sync(true, false, int(2 * n))) return;
            w_.u8(OpLines);
            w_.u16(quint16(n));
            for (qsizetype i = from; i < from + n; ++i) {
                w_.point(lines[i].p1());
                w_.point(lines[i].p2());
            }
        }
    }

    void emitPath(const QPainterPath& path) {
        const int n = path.elementCount();
        // An outline cannot be split the way a list of lines can, so one with too many elements is
        // left out.
        if (n == 0 || n > Caps::kPointsPerOp) return;
        if (path.elementAt(0).type != QPainterPath::MoveToElement) return;
        if (!sync(true, true, n)) return;
        w_.u8(OpPath);
        w_.u8(path.fillRule() == Qt::WindingFill ? 1 : 0);
        w_.u16(quint16(n));
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            w_.u8(quint8(e.type));
            w_.point(QPointF(e.x, e.y));
        }
    }

    // A shape that reaches far off the page: flattened on the page and cut to
    // what may be stored; closed outlines stay areas, open ones become lines.
    void clippedPath(const QPainterPath& userPath, bool open = false) {
        const QTransform saved = xf_;
        // Flattened at sixteen times the size, so that curves stay smooth at 1200 dpi.
        const QList<QPolygonF> polys = userPath.toSubpathPolygons(xf_ * QTransform::fromScale(16, 16));
        // The polygons are in page coordinates already, so they are written under the identity;
        // xf_ must be put back at the end, as the painter announces its transform only when it
        // changes.
        xf_ = QTransform();
        QPainterPath areas;
        areas.setFillRule(userPath.fillRule());
        QList<QLineF> lines;
        for (QPolygonF poly : polys) {
            for (QPointF& p : poly) p /= 16;
            if (poly.size() < 2) continue;
            if (!open && poly.isClosed()) {
                QPolygonF cut = clipPolygon(poly, r_.box);
                // Fewer than three points enclose no area. The first point is added again to close
                // the outline, whose last side clipPolygon leaves implied.
                if (cut.size() >= 3) {
                    cut.append(cut.first());
                    areas.addPolygon(cut);
                }
            } else {
                for (int i = 1; i < poly.size(); ++i)
                    if (const auto c = clipLine(QLineF(poly[i - 1], poly[i]), r_.box)) lines.append(*c);
            }
        }
        // Closed outlines share one path, so an inner one still cuts a hole under the fill rule.
        if (!areas.isEmpty()) emitPath(areas);
        emitLines(lines);
        xf_ = saved;
    }

    void drawPicture(const QRectF& r, const QImage& image, const QRectF& sr, QHash<qint64, int>* hash, qint64 key) {
        if (!usable() || image.isNull() || r.isEmpty()) return;
        QRectF target = r, source = sr.isEmpty() ? QRectF(image.rect()) : sr;
        if (!inside(r_.box, xf_.mapRect(target.normalized()))) {
            // A rotated or sheared picture cannot be cut to an upright rectangle; if it reaches
            // outside the box it is left out whole.
            if (xf_.type() > QTransform::TxScale) return;
            // The visible part of the picture only.
            const QRectF dev = xf_.mapRect(target.normalized());
            const QRectF cut = dev & r_.box;
            if (cut.isEmpty()) return;
            // sx and sy are picture pixels per page unit. A picture 100 pixels wide drawn 200 wide
            // with 50 cut off on the left has sx = 0.5, so the source starts at 50 * 0.5 = 25 and
            // is 150 * 0.5 = 75 wide.
            const double sx = source.width() / dev.width(), sy = source.height() / dev.height();
            source = QRectF(source.x() + (cut.x() - dev.x()) * sx, source.y() + (cut.y() - dev.y()) * sy,
                            cut.width() * sx, cut.height() * sy);
            target = xf_.inverted().mapRect(cut);
        }
        QImage picture = image;
        if (source.toAlignedRect() != image.rect()) {
            picture = image.copy(source.toAlignedRect());
            // The cache key stands for the whole picture; storing a part under it would show that
            // part wherever the whole is drawn later.
            hash = nullptr;
        }
        const int index = r_.image(picture, hash, key);
        if (index < 0 || !sync(false, false, 4)) return;
        w_.u8(OpImage);
        w_.u16(quint16(index));
        w_.rect(target);
    }

    Recorder::Impl& r_;
    Writer w_;
    Emitted emitted_;
    QTransform xf_;
    QPen pen_;
    QBrush brush_;
    std::optional<QRectF> clip_;
    bool clipEnabled_ = false;
    qint64 textX_ = 0, textY_ = 0;  // the last text's baseline start, in kTextGrid
    QFont lastFont_;
    int lastFontIndex_ = -1;
};

// One page as Qt sees it: 96 dpi, so that one unit is 1/96 inch and a 12 point font measures 16,
// the same as in Impl::font.
class PageDevice : public QPaintDevice {
public:
    PageDevice(Recorder::Impl& r, QByteArray& out) : engine_(r, out), size_(r.pageSize) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return qCeil(size_.width());
        case PdmHeight: return qCeil(size_.height());
        case PdmWidthMM: return qRound(size_.width() * 25.4 / 96);
        case PdmHeightMM: return qRound(size_.height() * 25.4 / 96);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable PageEngine engine_;
    QSizeF size_;
};

} // namespace

Recorder::Recorder(const QSizeF& pageSize) : d(std::make_unique<Impl>()) {
    d->pageSize = pageSize;
    d->box = boxOf(pageSize, 0);
}

Recorder::~Recorder() = default;

QPaintDevice* Recorder::addPage() {
    // The buffer comes first, as the device's engine takes a reference to it. The returned device
    // belongs to the recorder and is gone after finish.
    d->buffers.push_back(std::make_unique<QByteArray>());
    d->devices.push_back(std::make_unique<PageDevice>(*d, *d->buffers.back()));
    return d->devices.back().get();
}

DisplayList Recorder::finish() {
    DisplayList list;
    list.tables = std::move(d->tables);
    // The devices go before the buffers their engines refer to, so painters on them must have
    // ended. The recorder is spent afterwards: the tables have moved out, while the index hashes
    // still hold their old numbers.
    d->devices.clear();
    for (auto& b : d->buffers) list.pages.append(std::move(*b));
    d->buffers.clear();
    return list;
}

void replayPage(QPainter& painter, const DisplayList& list, int page, const QSizeF& pageSize) {
    painter.save();
    painter.setPen(QPen(Qt::black));
    painter.setBrush(Qt::NoBrush);
    PaintSink sink(painter, list);
    try {
        // The box has the same slack as in decodeBody, so a page accepted there is accepted here
        // if pageSize is the same. page must be a valid index, as at() does not handle others.
        walkPage(list.pages.at(page), list.tables, boxOf(pageSize, kSlack), sink);
    } catch (const Bad&) {
        // Only pages that passed the check come here; a fault stops the page, not the program.
    }
    painter.restore();
}

// ---------------------------------------------------------------- the body

QByteArray encodeBody(const PageSetup& setup, const QString& title, const DisplayList& list) {
    // Fields carry no names or tags, so their order and widths must match decodeBody step for
    // step.
    QByteArray out;
    Writer w(out);
    const QSizeF mm = setup.pageSize().size(QPageSize::Millimeter);
    w.i32(qint32(setup.sizeId));
    w.f64(mm.width());
    w.f64(mm.height());
    w.u8(quint8(setup.orientation));
    w.string(title.left(Caps::kTitleLength));
    const DisplayTables& t = list.tables;
    w.u16(quint16(t.fonts.size()));
    for (const QFont& f : t.fonts) {
        w.string(f.family());
        w.u16(quint16(f.pixelSize()));
        w.u16(quint16(f.weight()));
        w.u8(quint8((f.italic() ? 1 : 0) | (f.underline() ? 2 : 0) | (f.strikeOut() ? 4 : 0) | (f.overline() ? 8 : 0)));
    }
    w.u16(quint16(t.pens.size()));
    for (const QPen& p : t.pens) {
        w.u32(p.color().rgba());
        w.f32(p.widthF());
        w.u8(quint8(p.style()));
        w.u8(capCode(p.capStyle()));
        w.u8(joinCode(p.joinStyle()));
        w.u8(p.isCosmetic());
    }
    w.u16(quint16(t.brushes.size()));
    for (const QBrush& b : t.brushes) {
        w.u32(b.color().rgba());
        w.u8(quint8(b.style()));
    }
    w.u16(quint16(t.png.size()));
    for (const QByteArray& png : t.png) w.bytes(png);
    w.u32(quint32(list.pages.size()));
    for (const QByteArray& page : list.pages) w.bytes(page);
    return out;
}

// Setup and tables are read before the pages, as the page check needs the box and the entries.
// Counts are tested before their loops. Damage ends in a StreamError; no partly read report is
// returned.
StoredReport decodeBody(const QByteArray& body) {
    const auto damaged = [] { return StreamError(QStringLiteral("Der gespeicherte Bericht ist beschädigt.")); };
    if (body.size() > Caps::kBodyBytes) throw StreamError(QStringLiteral("Der gespeicherte Bericht ist zu groß."));
    StoredReport s;
    Reader r(body.constData(), body.size());
    // Number of the page being checked, or -1 outside that loop; the handler below uses it to name
    // the page in its message.
    int page = -1;
    try {
        const qint32 sizeId = r.i32();
        const double widthMm = r.f64(), heightMm = r.f64();
        const quint8 orientation = r.u8();
        if (sizeId < 0 || sizeId > QPageSize::LastPageSize || orientation > 1) throw Bad{};
        s.setup.sizeId = QPageSize::PageSizeId(sizeId);
        s.setup.customSizeMm = QSizeF(widthMm, heightMm);
        s.setup.orientation = QPageLayout::Orientation(orientation);
        const QSizeF size = s.setup.pageSize().size(QPageSize::Millimeter);
        // Both the stored numbers and the size they lead to are tested, since a standard sizeId
        // may give a size other than the stored one. Written as a negation, the test would refuse
        // a NaN too.
        for (double v : {widthMm, heightMm, size.width(), size.height()})
            if (!(v >= Caps::kMinPageMm && v <= Caps::kMaxPageMm)) throw Bad{};
        s.title = r.string(Caps::kTitleLength);

        DisplayTables& t = s.list.tables;
        const int fonts = r.u16();
        if (fonts > Caps::kFonts) throw Bad{};
        for (int i = 0; i < fonts; ++i) {
            const QString family = r.string(Caps::kFamilyLength);
            const int pixels = r.u16(), weight = r.u16();
            const quint8 flags = r.u8();
            if (pixels < 1 || pixels > Caps::kFontPixels || weight < 1 || weight > 1000 || flags > 15) throw Bad{};
            t.fonts.append(fontOf(family, pixels, weight, flags));
        }
        const int pens = r.u16();
        if (pens > Caps::kPens) throw Bad{};
        for (int i = 0; i < pens; ++i) {
            const QRgb rgba = r.u32();
            const double width = r.f32();
            const quint8 style = r.u8(), cap = r.u8(), join = r.u8(), cosmetic = r.u8();
            if (!(width >= 0 && width <= Caps::kPenWidth) || style > kMaxPenStyle || cap > 2 || join > 2 || cosmetic > 1)
                throw Bad{};
            t.pens.append(penOf(rgba, width, style, cap, join, cosmetic));
        }
        const int brushes = r.u16();
        if (brushes > Caps::kBrushes) throw Bad{};
        for (int i = 0; i < brushes; ++i) {
            const QRgb rgba = r.u32();
            const quint8 style = r.u8();
            if (style > kMaxBrushStyle) throw Bad{};
            t.brushes.append(QBrush(QColor::fromRgba(rgba), Qt::BrushStyle(style)));
        }
        const int images = r.u16();
        if (images > Caps::kImages) throw Bad{};
        qint64 pixelsLeft = Caps::kReportImagePixels;
        for (int i = 0; i < images; ++i) {
            t.png.append(r.bytes(r.left()));
            t.images.append(decodePng(t.png.back(), pixelsLeft));
        }
        const quint32 pages = r.u32();
        if (pages == 0 || pages > quint32(Caps::kPages)) throw Bad{};
        const QRectF box = boxOf(s.setup.sizeUnits(), kSlack);
        CheckOnly check;
        for (page = 0; page < int(pages); ++page) {
            s.list.pages.append(r.bytes(r.left()));
            walkPage(s.list.pages.back(), t, box, check);
        }
        // Bytes left over after the last page belong to none of them, so they get the general
        // message.
        page = -1;
        if (!r.atEnd()) throw Bad{};
    } catch (const Bad&) {
        if (page >= 0) throw StreamError(QStringLiteral("Seite %1 des gespeicherten Berichts ist beschädigt.").arg(page + 1));
        throw damaged();
    }
    return s;
}

} // namespace report::detail
