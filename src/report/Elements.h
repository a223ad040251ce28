#pragma once
// The elements a band is made of. Positions are relative to the band's top
// left corner, in report units (1/96 inch). Every property an element has
// stays as set until it is set again, so hooks may hide, show, move or resize
// elements per record.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QPainter;

namespace report {

class Band;
class Report;
namespace detail {
class PaintContext;
class Engine;
} // namespace detail

class Element {
public:
    // print starts true; a hook may clear it to leave the element out for this record.
    // A hidden element is left out without running its hooks.
    using Hook = std::function<void(Element& self, bool& print)>;

    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    Band& band() const { return band_; }
    Report& report() const;

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    QRectF geometry() const { return geometry_; }
    void setGeometry(const QRectF& r) { geometry_ = r; }
    double left() const { return geometry_.left(); }
    double top() const { return geometry_.top(); }
    double width() const { return geometry_.width(); }
    double height() const { return geometry_.height(); }
    void moveTo(double left, double top) { geometry_.moveTo(left, top); }
    void setLeft(double left) { geometry_.moveLeft(left); }
    void setTop(double top) { geometry_.moveTop(top); }
    void setSize(double width, double height) { geometry_.setSize(QSizeF(width, height)); }
    void setWidth(double width) { geometry_.setWidth(width); }
    void setHeight(double height) { geometry_.setHeight(height); }

    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    void show() { visible_ = true; }
    void hide() { visible_ = false; }

    void setBeforePrint(Hook hook) { beforePrint_ = std::move(hook); }

    // The height the element takes with the record just prepared: its own,
    // unless it grows with its content.
    virtual double printedHeight() const { return geometry_.height(); }

protected:
    Element(Band& band, const QRectF& geometry);
    // Runs the hooks for the current record; true when the element prints.
    virtual bool prepare();
    // Draws at rect, the element's place on the page.
    virtual void draw(detail::PaintContext& context, const QRectF& rect) = 0;

private:
    friend class detail::Engine;
    Band& band_;
    QString name_;
    QRectF geometry_;
    bool visible_ = true;
    Hook beforePrint_;
};

// Common look of texts: font (the report's default font unless set), colour,
// alignment, background, borders. Text that does not fit is cut at the box
// unless clipping is switched off, or, for a growing text, wraps onto further
// lines below the box, and its band grows with it.
class TextElement : public Element {
public:
    // Sees the text about to print and may change it or leave the element out.
    using TextHook = std::function<void(TextElement& self, QString& text, bool& print)>;
    enum Border { NoBorder = 0, LeftBorder = 1, TopBorder = 2, RightBorder = 4, BottomBorder = 8, AllBorders = 15 };

    QFont font() const;
    void setFont(const QFont& font);  // point sizes are turned into report units
    void setBold(bool bold);
    void setFontSize(double points);
    QColor color() const { return color_; }
    void setColor(const QColor& color) { color_ = color; }
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a) { alignment_ = a; }
    void setWordWrap(bool on) { wordWrap_ = on; }
    void setClip(bool on) { clip_ = on; }
    // Wraps at word boundaries and grows downwards as far as the text needs:
    // a column that must show its longest value whole.
    void setGrow(bool on) { grow_ = on; }
    // A text wider than the box is drawn in a smaller font that fits it on
    // one line: a caption with other elements below it.
    void setShrinkToFit(bool on) { shrink_ = on; }
    double printedHeight() const override;
    void setBackground(const QColor& color) { background_ = color; }
    void setBorders(int borders, double width = 1.0) {
        borders_ = borders;
        borderWidth_ = width;
    }

    void setBeforePrintText(TextHook hook) { textHook_ = std::move(hook); }
    // The text of the last print of this element.
    QString printedText() const { return printed_; }

protected:
    TextElement(Band& band, const QRectF& geometry, Qt::Alignment alignment);
    // The element's own text for the current record.
    virtual QString text() const = 0;
    bool prepare() override;
    void draw(detail::PaintContext& context, const QRectF& rect) override;
    int textFlags() const;
    friend class detail::Engine;

    std::optional<QFont> font_;
    QColor color_ = Qt::black;
    Qt::Alignment alignment_;
    bool wordWrap_ = false;
    bool clip_ = true;
    bool grow_ = false;
    bool shrink_ = false;
    double grownHeight_ = 0;        // of the last prepared text, when it grows
    std::optional<QFont> grownFont_;  // smaller, when a word of it is wider than the box
    QColor background_;  // invalid: none
    int borders_ = NoBorder;
    double borderWidth_ = 1.0;
    TextHook textHook_;
    QString printed_;
};

class Label : public TextElement {
public:
    Label(Band& band, const QRectF& geometry, const QString& text);
    QString caption() const { return text_; }
    void setText(const QString& text) { text_ = text; }

protected:
    QString text() const override { return text_; }

private:
    QString text_;
};

// A field of the current record as text.
class FieldText : public TextElement {
public:
    using Formatter = std::function<QString(const QVariant& value)>;
    FieldText(Band& band, const QRectF& geometry, const QString& field);
    QString field() const { return field_; }
    void setField(const QString& field) { field_ = field; }
    void setFormatter(Formatter f) { formatter_ = std::move(f); }
    QVariant value() const;
    // Texts, numbers (no thousands separators), dates as dd.MM.yyyy, text blobs as UTF-8.
    static QString defaultText(const QVariant& value);

protected:
    QString text() const override;

private:
    QString field_;
    Formatter formatter_;
};

// A right-aligned number: a field, a value callback or a running aggregate.
// Aggregates count the records printed in their scope: the group of a group
// header or footer, the page for page headers and footers, otherwise the whole
// report (so a summary shows the totals).
class NumberCell : public TextElement {
public:
    enum class Aggregate { None, Sum, Count, Min, Max, Average };
    using Formatter = std::function<QString(double value)>;
    using ValueFunction = std::function<QVariant()>;

    NumberCell(Band& band, const QRectF& geometry, const QString& field, int decimals);

    QString field() const { return field_; }
    void setField(const QString& field) { field_ = field; }
    int decimals() const { return decimals_; }
    void setDecimals(int decimals) { decimals_ = decimals; }
    void setFormatter(Formatter f) { formatter_ = std::move(f); }
    void setValueFunction(ValueFunction f) { valueFunction_ = std::move(f); }
    // Count with an empty field counts records, with a field its non-empty values.
    void setAggregate(Aggregate aggregate, const QString& field = {});
    Aggregate aggregate() const { return aggregate_; }

    // The value the cell shows now; null when there is none.
    QVariant value() const;
    // The text for a value: the formatter's, else the locale's number with the decimals.
    QString format(double value) const;

protected:
    QString text() const override;

private:
    friend class detail::Engine;
    void resetAggregate();
    void accumulate();

    QString field_;
    int decimals_;
    Formatter formatter_;
    ValueFunction valueFunction_;
    Aggregate aggregate_ = Aggregate::None;
    double sum_ = 0, min_ = 0, max_ = 0;
    int count_ = 0;
};

// Page numbers and the print date: {page}, {pages}, {date} (dd.MM.yyyy), {time} (hh:mm)
// in the pattern, e.g. "Seite {page} von {pages}". {pages} is filled in when
// the last page is known.
class SystemText : public TextElement {
public:
    SystemText(Band& band, const QRectF& geometry, const QString& pattern);
    QString pattern() const { return pattern_; }
    void setPattern(const QString& p) { pattern_ = p; }

protected:
    QString text() const override { return pattern_; }
    void draw(detail::PaintContext& context, const QRectF& rect) override;

private:
    QString pattern_;
};

class ImageElement : public Element {
public:
    enum class Scaling { Stretch, KeepAspect, None };
    ImageElement(Band& band, const QRectF& geometry, const QImage& image);
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    // Loads a picture file; false (and no picture) when it cannot be read.
    bool loadFile(const QString& fileName);
    void setScaling(Scaling s) { scaling_ = s; }
    void setAlignment(Qt::Alignment a) { alignment_ = a; }

protected:
    void draw(detail::PaintContext& context, const QRectF& rect) override;

private:
    QImage image_;
    QImage scaled_;  // image_ reduced to what the page needs, cached per size
    QSize scaledFor_;
    Scaling scaling_ = Scaling::Stretch;
    Qt::Alignment alignment_ = Qt::AlignCenter;
};

// A line across the element's box: horizontal through its middle, vertical
// through its middle, or corner to corner.
class LineElement : public Element {
public:
    enum class Direction { Horizontal, Vertical, Diagonal, AntiDiagonal };
    LineElement(Band& band, const QRectF& geometry, Direction direction);
    void setDirection(Direction d) { direction_ = d; }
    QPen pen() const { return pen_; }
    void setPen(const QPen& pen) { pen_ = pen; }
    void setColor(const QColor& c) { pen_.setColor(c); }
    void setLineWidth(double w) { pen_.setWidthF(w); }

protected:
    void draw(detail::PaintContext& context, const QRectF& rect) override;

private:
    Direction direction_;
    QPen pen_;
};

// Rectangle (optionally rounded) or ellipse in the element's box.
class ShapeElement : public Element {
public:
    QPen pen() const { return pen_; }
    void setPen(const QPen& pen) { pen_ = pen; }
    void setPenColor(const QColor& c) { pen_.setColor(c); }
    void setLineWidth(double w) { pen_.setWidthF(w); }
    void setNoPen() { pen_ = Qt::NoPen; }
    QBrush brush() const { return brush_; }
    void setBrush(const QBrush& brush) { brush_ = brush; }

protected:
    ShapeElement(Band& band, const QRectF& geometry);
    QPen pen_;
    QBrush brush_ = Qt::NoBrush;
};

class FrameElement : public ShapeElement {
public:
    FrameElement(Band& band, const QRectF& geometry);
    void setRadius(double r) { radius_ = r; }

protected:
    void draw(detail::PaintContext& context, const QRectF& rect) override;

private:
    double radius_ = 0;
};

class EllipseElement : public ShapeElement {
public:
    EllipseElement(Band& band, const QRectF& geometry);

protected:
    void draw(detail::PaintContext& context, const QRectF& rect) override;
};

// Drawn by a callback: the painter works in report units and rect is the
// element's place on the page. The callback starts with a black pen of one
// unit, no brush and the report's default font; the painter's state is
// restored afterwards.
class CustomElement : public Element {
public:
    using Draw = std::function<void(QPainter& painter, const QRectF& rect)>;
    CustomElement(Band& band, const QRectF& geometry, Draw draw);
    void setDraw(Draw d) { draw_ = std::move(d); }

protected:
    void draw(detail::PaintContext& context, const QRectF& rect) override;

private:
    Draw draw_;
};

} // namespace report
