/*
 * Draws on a QImage with the caller's coordinates counted from the paint area. Outside a layer,
 * calls go to the window image, shifted by the area's top left; inside one they go to a separate
 * image whose origin already is the area's corner. beginLayer and endLayer bracket calls that can
 * be replaced by a kept copy, and setArea has to come before them because the area gives the layer
 * its size and place.
 */
#include "displays/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace displays {

QColor fromTColor(quint32 value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

ImageCanvas::ImageCanvas(QSize size) {
    resize(size);
}

void ImageCanvas::resize(QSize size) {
    image_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image_.fill(background_);
}

void ImageCanvas::fill(const QColor& colour) {
    // An open layer covers just the area, so all of it is filled; on the window image the fill is
    // limited to area_, which needs no shift because it is in window coordinates.
    if (!layer_.isNull()) {
        layer_.fill(colour);
        return;
    }
    QPainter p(&image_);
    p.fillRect(area_, colour);
}

void ImageCanvas::ellipse(const QRect& box, const QColor& pen, int penWidth, const QColor& brush) {
    QPainter p(&target());
    p.translate(offset());
    p.setPen(QPen(pen, penWidth));
    p.setBrush(brush.isValid() ? QBrush(brush) : QBrush());
    // The box counts its right and bottom edge out, as the pen draws inside it.
    p.drawEllipse(QRect(box.left(), box.top(), box.width() - 1, box.height() - 1));
}

void ImageCanvas::line(QPoint from, QPoint to, const QColor& pen, int width) {
    QPainter p(&target());
    p.translate(offset());
    p.setPen(QPen(pen, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
}

void ImageCanvas::text(QPoint anchor, Qt::Alignment alignment, const QString& text, const QColor& colour,
                       int pixelSize) {
    QPainter p(&target());
    p.translate(offset());
    QFont f = p.font();
    f.setPixelSize(std::max(1, pixelSize));
    p.setFont(f);
    p.setPen(colour);
    const QFontMetrics m(f);
    const int w = m.horizontalAdvance(text), h = m.height();
    int left = anchor.x(), top = anchor.y();
    if (alignment & Qt::AlignRight)
        left -= w;
    else if (alignment & Qt::AlignHCenter)
        left -= w / 2;
    if (alignment & Qt::AlignBottom)
        top -= h;
    else if (alignment & Qt::AlignVCenter)
        top -= h / 2;
    p.drawText(QRect(left, top, w, h), Qt::AlignLeft | Qt::AlignTop, text);
}

void ImageCanvas::image(const QRect& target, const QImage& picture) {
    QPainter p(&this->target());
    p.translate(offset());
    p.drawImage(target, picture);
}

int ImageCanvas::textWidth(const QString& text, int pointSize) const {
    QFont f;
    f.setPointSize(std::max(1, pointSize));
    return QFontMetrics(f).horizontalAdvance(text);
}

bool ImageCanvas::beginLayer(const QString& key) {
    // The area's position is not compared, as the copy is drawn at the current one. After a hit
    // layer_ stays null.
    if (key == cachedKey_ && cached_.size() == area_.size()) {
        QPainter p(&image_);
        p.drawImage(area_.topLeft(), cached_);
        return true;
    }
    layerKey_ = key;
    layer_ = QImage(area_.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&layer_);
    // The layer starts with the pixels already under the area, because endLayer copies it back as
    // an opaque rectangle.
    p.drawImage(QPoint(), image_, area_);
    return false;
}

void ImageCanvas::endLayer() {
    // Nothing is open after a hit in beginLayer.
    if (layer_.isNull()) return;
    cached_ = layer_;
    cachedKey_ = layerKey_;
    layer_ = QImage();
    QPainter p(&image_);
    p.drawImage(area_.topLeft(), cached_);
}

} // namespace displays
