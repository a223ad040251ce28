/*
 * Works out what each element of a band prints for the current record and paints it on the page.
 * For texts, prepare() must come first: it runs the hooks and stores the final text and, when the
 * text grows, its height and reduced font, which draw() and printedHeight() then use. Number cells
 * also carry running totals from record to record until they are reset. Painting goes through a
 * PaintContext that remembers the last font, pen and brush, so code that changes the painter
 * directly must restore it or make the context forget.
 */
#include "report/Elements.h"

#include "data/Dates.h"
#include "report/Band.h"
#include "report/Report.h"
#include "report/ReportInternal.h"
#include "report/Units.h"

#include <QLocale>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace report {

namespace detail {

// The closing brace belongs to each mark, so replacing {page} leaves {pages} alone. On page 2 of
// 5, "Seite {page} von {pages}" becomes "Seite 2 von 5".
QString expandSystemText(const QString& pattern, int page, int pages, const QDateTime& printDate) {
    QString s = pattern;
    s.replace(QLatin1String("{page}"), QString::number(page));
    s.replace(QLatin1String("{pages}"), QString::number(pages));
    s.replace(QLatin1String("{date}"), printDate.toString(QStringLiteral("dd.MM.yyyy")));
    s.replace(QLatin1String("{time}"), printDate.toString(QStringLiteral("hh:mm")));
    return s;
}

// Skips the painter call when the font equals the one set last. This holds only while the
// remembered font matches the painter's: after a change behind its back, an equal font would be
// skipped and the text drawn in the wrong one. setPen() and setBrush() work the same way.
void PaintContext::setFont(const QFont& font) {
    if (fontSet_ && font == font_) return;
    painter_.setFont(font);
    font_ = font;
    fontSet_ = true;
}

void PaintContext::setPen(const QPen& pen) {
    if (penSet_ && pen == pen_) return;
    painter_.setPen(pen);
    pen_ = pen;
    penSet_ = true;
}

void PaintContext::setBrush(const QBrush& brush) {
    if (brushSet_ && brush == brush_) return;
    painter_.setBrush(brush);
    brush_ = brush;
    brushSet_ = true;
}

// Paints background, text and borders in that order, so the border lines stay on top. An empty
// text skips only the middle step, which SystemText::draw() uses to paint the bare box.
void drawText(PaintContext& c, const QRectF& rect, const QFont& font, const QColor& color, int flags,
              const QString& text, const QColor& background, int borders, double borderWidth) {
    QPainter& p = c.painter();
    if (background.isValid()) p.fillRect(rect, background);
    if (!text.isEmpty()) {
        c.setFont(font);
        c.setPen(QPen(color));
        p.drawText(rect, flags, text);
    }
    if (borders) {
        QPen pen(Qt::black, borderWidth);
        pen.setCapStyle(Qt::SquareCap);
        c.setPen(pen);
        // With a width of 2 each line's centre moves 1 unit inwards, so its outer edge meets the
        // box. The square caps add the same 1 unit at both ends and fill the corners.
        const double h = borderWidth / 2;  // keep the line inside the box
        const QRectF r = rect.adjusted(h, h, -h, -h);
        if (borders & TextElement::LeftBorder) p.drawLine(r.topLeft(), r.bottomLeft());
        if (borders & TextElement::TopBorder) p.drawLine(r.topLeft(), r.topRight());
        if (borders & TextElement::RightBorder) p.drawLine(r.topRight(), r.bottomRight());
        if (borders & TextElement::BottomBorder) p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

} // namespace detail

// ---- Element

Element::Element(Band& band, const QRectF& geometry) : band_(band), geometry_(geometry) {}
Element::~Element() = default;

// Found through the band, which the element holds by reference and must not outlive.
Report& Element::report() const { return band_.report(); }

// A hook that hides its own element silences itself: the element is still hidden for the next
// record, so other code has to show it again. To skip a single record the hook clears print
// instead.
bool Element::prepare() {
    // A hidden element stays out, and its hooks do not run: a hook that decides by
    // the record's value alone (a number cell that prints when not 0) would bring
    // back what the form hid.
    if (!visible_) return false;
    bool print = true;
    if (beforePrint_) beforePrint_(*this, print);
    return print;
}

// ---- TextElement

TextElement::TextElement(Band& band, const QRectF& geometry, Qt::Alignment alignment)
    : Element(band, geometry), alignment_(alignment) {}

QFont TextElement::font() const { return font_ ? *font_ : report().defaultFont(); }

void TextElement::setFont(const QFont& font) { font_ = toReportFont(font); }

// Starts from the font in effect, so the element now owns a copy and no longer follows the
// report's default font.
void TextElement::setBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    font_ = f;
}

// At least 1, because Qt rejects a pixel size of 0 or less.
void TextElement::setFontSize(double points) {
    QFont f = font();
    f.setPixelSize(qMax(1, qRound(fromPt(points))));
    font_ = f;
}

// A growing text wraps even when word wrap was not asked for.
int TextElement::textFlags() const {
    int flags = int(alignment_) | (wordWrap_ || grow_ ? Qt::TextWordWrap : Qt::TextSingleLine);
    if (!clip_) flags |= Qt::TextDontClip;
    return flags;
}

bool TextElement::prepare() {
    bool print = Element::prepare();
    // Asked again after the base call, because the hook may have hidden the element while leaving
    // print true.
    if (!isVisible()) {
        printed_.clear();
        return false;
    }
    // The text hook runs even when the first hook cleared print, and may set it again, so it needs
    // the real text. Without a text hook the lookup is spared.
    QString t = print || textHook_ ? text() : QString();
    if (textHook_) textHook_(*this, t, print);
    printed_ = print ? t : QString();
    // Reset for each record, or a short text would keep the height and small font of a long one
    // before it.
    grownHeight_ = 0;
    grownFont_.reset();
    if (grow_ && !printed_.isEmpty()) {
        // A word wider than the box would be broken inside: the font gets
        // smaller until the longest word fits.
        QFont f = font();
        QString longest;
        for (const QString& word : printed_.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (QFontMetricsF(f).horizontalAdvance(word) > QFontMetricsF(f).horizontalAdvance(longest)) longest = word;
        if (QFontMetricsF(f).horizontalAdvance(longest) > width()) {
            // Stops at 1 pixel even if the word is still too wide. draw() takes the same font, so
            // the measured height fits what is painted.
            while (f.pixelSize() > 1 && QFontMetricsF(f).horizontalAdvance(longest) > width())
                f.setPixelSize(f.pixelSize() - 1);
            grownFont_ = f;
        }
        // Text layouts measure with the font's pixel size, as the page is drawn.
        // One line keeps the box; each further line adds its height below.
        const QFontMetricsF fm(f);
        // The box is practically endless downwards, so the measured height depends on the width
        // alone.
        const QRectF box(0, 0, width(), 1e6);
        const int flags = textFlags() & ~Qt::AlignVertical_Mask;
        const double wrapped = fm.boundingRect(box, flags, printed_).height();
        // Qt's single-line mode treats line breaks as spaces, so a text with breaks of its own
        // also measures taller when wrapped and grows.
        const double oneLine = fm.boundingRect(box, (flags & ~Qt::TextWordWrap) | Qt::TextSingleLine, printed_).height();
        // A box of 20 with one line of 15 and a wrapped text of 45 grows to 20 + 45 - 15 = 50. The
        // half unit keeps rounding from counting as a further line.
        if (wrapped > oneLine + 0.5) grownHeight_ = height() + wrapped - oneLine;
    }
    return print;
}

double TextElement::printedHeight() const { return qMax(height(), grownHeight_); }

void TextElement::draw(detail::PaintContext& c, const QRectF& rect) {
    QFont f = grownFont_ ? *grownFont_ : font();
    // Only a font sized in pixels can shrink here: one sized in points reports -1 as its pixel
    // size and ends the loop at once.
    if (shrink_ && !printed_.isEmpty() && rect.width() > 0)
        while (f.pixelSize() > 1 && QFontMetricsF(f).horizontalAdvance(printed_) > rect.width())
            f.setPixelSize(f.pixelSize() - 1);
    if (angle_ == 0) {
        detail::drawText(c, rect, f, color_, textFlags(), printed_, background_, borders_, borderWidth_);
        return;
    }
    QPainter& p = c.painter();
    p.save();
    // The box turns about its own centre. Qt rotates clockwise, so the minus sign makes positive
    // angles run counterclockwise: at 90 the text reads upwards.
    p.translate(rect.center());
    p.rotate(-angle_);
    const QRectF upright(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height());
    detail::drawText(c, upright, f, color_, textFlags(), printed_, background_, borders_, borderWidth_);
    p.restore();
    // The restore set the painter's pen and font back behind the context's back.
    c.forget();
}

// ---- Label, FieldText

Label::Label(Band& band, const QRectF& geometry, const QString& text)
    : TextElement(band, geometry, Qt::AlignLeft | Qt::AlignVCenter), text_(text) {}

FieldText::FieldText(Band& band, const QRectF& geometry, const QString& field)
    : TextElement(band, geometry, Qt::AlignLeft | Qt::AlignVCenter), field_(field) {}

QVariant FieldText::value() const { return report().value(field_); }

// Null and invalid values give an empty text. Floating-point numbers use the fewest digits that
// read back to the same value, with the locale's decimal sign.
QString FieldText::defaultText(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return locale.toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate: return data::dateText(v.toDate());
    case QMetaType::QDateTime:
        return data::dateMeansNone(v.toDate()) ? QString() : v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm"));
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

// A formatter also receives null values and has to cope with them.
QString FieldText::text() const {
    const QVariant v = value();
    return formatter_ ? formatter_(v) : defaultText(v);
}

// ---- NumberCell

NumberCell::NumberCell(Band& band, const QRectF& geometry, const QString& field, int decimals)
    : TextElement(band, geometry, Qt::AlignRight | Qt::AlignVCenter), field_(field), decimals_(decimals) {}

// An empty field keeps the cell's present one, so a cell made for a field can be summed without
// naming it again. For Count, empty means counting records and must replace it. The totals
// restart, since they belong to the former setting.
void NumberCell::setAggregate(Aggregate aggregate, const QString& field) {
    aggregate_ = aggregate;
    if (!field.isEmpty() || aggregate == Aggregate::Count) field_ = field;
    resetAggregate();
}

void NumberCell::resetAggregate() {
    sum_ = min_ = max_ = 0;
    count_ = 0;
}

// Null values are left out altogether, so the average of 4, null and 8 is 6. Text that is no
// number still counts for Count, but is ignored by the other aggregates.
void NumberCell::accumulate() {
    if (aggregate_ == Aggregate::Count && field_.isEmpty()) {
        ++count_;
        return;
    }
    const QVariant v = report().value(field_);
    if (v.isNull() || !v.isValid()) return;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok && aggregate_ != Aggregate::Count) return;
    // The first value seeds both ends; starting from 0, the minimum of 5 and 7 would come out as
    // 0.
    if (count_ == 0) min_ = max_ = d;
    min_ = qMin(min_, d);
    max_ = qMax(max_, d);
    sum_ += d;
    ++count_;
}

// An aggregate takes precedence over the value function, and that over the field. With nothing
// accumulated, Sum and Count give 0, while the others give null and so an empty cell.
QVariant NumberCell::value() const {
    switch (aggregate_) {
    case Aggregate::None: break;
    case Aggregate::Sum: return sum_;
    case Aggregate::Count: return count_;
    case Aggregate::Min: return count_ ? QVariant(min_) : QVariant();
    case Aggregate::Max: return count_ ? QVariant(max_) : QVariant();
    case Aggregate::Average: return count_ ? QVariant(sum_ / count_) : QVariant();
    }
    if (valueFunction_) return valueFunction_();
    if (field_.isEmpty()) return {};
    return report().value(field_);
}

// Negative decimals count as 0.
QString NumberCell::format(double v) const {
    if (formatter_) return formatter_(v);
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(v, 'f', qMax(0, decimals_));
}

// A value that is no number prints as it is, without the formatter.
QString NumberCell::text() const {
    const QVariant v = value();
    if (v.isNull() || !v.isValid()) return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? format(d) : v.toString();
}

// ---- SystemText

SystemText::SystemText(Band& band, const QRectF& geometry, const QString& pattern)
    : TextElement(band, geometry, Qt::AlignLeft | Qt::AlignVCenter), pattern_(pattern) {}

void SystemText::draw(detail::PaintContext& c, const QRectF& rect) {
    // printed_ holds the pattern, possibly changed by a hook.
    if (printed_.contains(QLatin1String("{pages}"))) {
        // The deferred entry carries only the text, so background and borders are painted now and
        // the text later lands on top of them.
        if (background_.isValid() || borders_)
            detail::drawText(c, rect, font(), color_, textFlags(), QString(), background_, borders_, borderWidth_);
        c.defer({rect, font(), color_, textFlags(), printed_});
        return;
    }
    // The page count of 0 never shows, as the text has no {pages} here.
    const QString text = detail::expandSystemText(printed_, c.page(), 0, c.printDate());
    detail::drawText(c, rect, font(), color_, textFlags(), text, background_, borders_, borderWidth_);
}

// ---- ImageElement

ImageElement::ImageElement(Band& band, const QRectF& geometry, const QImage& image) : Element(band, geometry) {
    setImage(image);
}

// The reduced copy is remembered by size only, so a new picture of equal size would otherwise
// still print the old one.
void ImageElement::setImage(const QImage& image) {
    image_ = image;
    scaled_ = QImage();
    scaledFor_ = QSize();
}

bool ImageElement::loadFile(const QString& fileName) {
    QImage img;
    const bool ok = !fileName.isEmpty() && img.load(fileName);
    setImage(ok ? img : QImage());
    return ok;
}

void ImageElement::draw(detail::PaintContext& c, const QRectF& rect) {
    if (image_.isNull() || rect.isEmpty()) return;
    QSizeF target = rect.size();
    // Without scaling one pixel takes one report unit, and the picture may be larger than the box.
    if (scaling_ == Scaling::None) target = QSizeF(image_.size());
    else if (scaling_ == Scaling::KeepAspect) target = QSizeF(image_.size()).scaled(rect.size(), Qt::KeepAspectRatio);
    QRectF place(QPointF(), target);
    const double dx = rect.width() - target.width(), dy = rect.height() - target.height();
    // A picture of 400 x 200 kept in proportion in a box of 100 x 100 becomes 100 x 50; centred,
    // it moves down by dy / 2 = 25.
    place.moveLeft(rect.left() + (alignment_ & Qt::AlignLeft ? 0 : alignment_ & Qt::AlignRight ? dx : dx / 2));
    place.moveTop(rect.top() + (alignment_ & Qt::AlignTop ? 0 : alignment_ & Qt::AlignBottom ? dy : dy / 2));

    // Every page holds its own copy of the picture: a camera-sized logo is cut
    // down to 300 dpi at its printed size, which is all a printer can use.
    const QSize needed(qCeil(target.width() * 300 / kUnitsPerInch), qCeil(target.height() * 300 / kUnitsPerInch));
    const QImage* img = &image_;
    // Reduces only beyond one and a half times the need: printed one inch wide, 300 pixels are
    // needed and up to 450 stay untouched. An unscaled picture is never reduced.
    if (scaling_ != Scaling::None && (image_.width() > needed.width() * 3 / 2 || image_.height() > needed.height() * 3 / 2)) {
        if (scaledFor_ != needed) {
            scaled_ = image_.scaled(needed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaledFor_ = needed;
        }
        img = &scaled_;
    }
    if (rect.contains(place)) {
        c.painter().drawImage(place, *img);
    } else {
        c.painter().save();
        // Intersecting keeps a clip that is already set on the painter.
        c.painter().setClipRect(rect, Qt::IntersectClip);
        c.painter().drawImage(place, *img);
        c.painter().restore();
    }
}

// ---- Lines and shapes

LineElement::LineElement(Band& band, const QRectF& geometry, Direction direction)
    : Element(band, geometry), direction_(direction), pen_(Qt::black, 1.0) {
    // Flat caps end the line at the box edge; Qt's default square cap would overshoot by half the
    // line width. A pen given to setPen() brings its own cap.
    pen_.setCapStyle(Qt::FlatCap);
}

void LineElement::draw(detail::PaintContext& c, const QRectF& r) {
    c.setPen(pen_);
    QPainter& p = c.painter();
    switch (direction_) {
    case Direction::Horizontal: p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y())); break;
    case Direction::Vertical: p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom())); break;
    case Direction::Diagonal: p.drawLine(r.topLeft(), r.bottomRight()); break;
    case Direction::AntiDiagonal: p.drawLine(r.bottomLeft(), r.topRight()); break;
    }
}

ShapeElement::ShapeElement(Band& band, const QRectF& geometry) : Element(band, geometry), pen_(Qt::black, 1.0) {}

FrameElement::FrameElement(Band& band, const QRectF& geometry) : ShapeElement(band, geometry) {}

void FrameElement::draw(detail::PaintContext& c, const QRectF& rect) {
    c.setPen(pen_);
    c.setBrush(brush_);
    // A pen of width 2 on a box of 100 x 50 draws a rectangle of 98 x 48, whose outline just
    // reaches the box edge.
    const double h = pen_.style() == Qt::NoPen ? 0 : pen_.widthF() / 2;  // the outline stays inside the box
    const QRectF r = rect.adjusted(h, h, -h, -h);
    if (radius_ > 0) c.painter().drawRoundedRect(r, radius_, radius_);
    else c.painter().drawRect(r);
}

EllipseElement::EllipseElement(Band& band, const QRectF& geometry) : ShapeElement(band, geometry) {}

void EllipseElement::draw(detail::PaintContext& c, const QRectF& rect) {
    c.setPen(pen_);
    c.setBrush(brush_);
    c.painter().drawEllipse(rect);
}

CustomElement::CustomElement(Band& band, const QRectF& geometry, Draw draw)
    : Element(band, geometry), draw_(std::move(draw)) {}

void CustomElement::draw(detail::PaintContext& c, const QRectF& rect) {
    if (!draw_) return;
    // The callback starts from a known state, not from whatever the element before it left.
    QPainter& p = c.painter();
    // Pen, brush and font bypass the context here, but the restore returns the painter to what the
    // context remembers, so forget() is not needed. The callback must balance its own saves, or
    // the restore would undo the wrong one.
    p.save();
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::NoBrush);
    p.setFont(report().defaultFont());
    draw_(p, rect);
    p.restore();
}

} // namespace report
