#pragma once
// Where the displays draw: a paint area inside the window, in whose
// coordinates every drawing call is given (left, top inclusive; right,
// bottom exclusive, as the target face's rules count). The program draws on
// an image the window shows; tests record the calls.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

namespace displays {

// Colours as stored in the settings: red in the low byte (0x00BBGGRR).
QColor fromTColor(quint32 value);

class Canvas {
public:
    virtual ~Canvas() = default;

    // The paint area in window coordinates.
    virtual void setArea(const QRect& area) = 0;
    virtual QRect area() const = 0;
    virtual void fill(const QColor& colour) = 0;
    // A circle or ellipse in the box; no brush when `brush` is invalid.
    virtual void ellipse(const QRect& box, const QColor& pen, int penWidth, const QColor& brush) = 0;
    virtual void line(QPoint from, QPoint to, const QColor& pen, int width) = 0;
    // Text without background; `alignment` says which point of the text the anchor is
    // (Qt::AlignLeft/Right/HCenter with Qt::AlignTop/Bottom/VCenter).
    virtual void text(QPoint anchor, Qt::Alignment alignment, const QString& text, const QColor& colour,
                      int pixelSize) = 0;
    virtual void image(const QRect& target, const QImage& picture) = 0;

    // Width of a text in a label font of this point size.
    virtual int textWidth(const QString& text, int pointSize) const = 0;

    // A layer is a run of drawing calls that depends only on `key`: a canvas
    // may keep what they drew and return true, and the caller then leaves
    // them out; endLayer() closes the run either way.
    virtual bool beginLayer(const QString& key) {
        Q_UNUSED(key);
        return false;
    }
    virtual void endLayer() {}
};

// Draws on an image of the window's size.
class ImageCanvas : public Canvas {
public:
    explicit ImageCanvas(QSize size = {});
    // A new size starts from the background; the display paints it again.
    void resize(QSize size);
    void setBackground(const QColor& colour) { background_ = colour; }
    const QImage& image() const { return image_; }

    void setArea(const QRect& area) override { area_ = area; }
    QRect area() const override { return area_; }
    void fill(const QColor& colour) override;
    void ellipse(const QRect& box, const QColor& pen, int penWidth, const QColor& brush) override;
    void line(QPoint from, QPoint to, const QColor& pen, int width) override;
    void text(QPoint anchor, Qt::Alignment alignment, const QString& text, const QColor& colour,
              int pixelSize) override;
    void image(const QRect& target, const QImage& picture) override;
    int textWidth(const QString& text, int pointSize) const override;
    bool beginLayer(const QString& key) override;
    void endLayer() override;

private:
    QImage& target() { return layer_.isNull() ? image_ : layer_; }
    QPoint offset() const { return layer_.isNull() ? area_.topLeft() : QPoint(); }

    QImage image_;
    QColor background_ = Qt::white;
    QRect area_;
    QString layerKey_;
    QImage layer_;
    QString cachedKey_;
    QImage cached_;
};

} // namespace displays
