#pragma once
// Shared by the layout and the elements; not part of the report interface.
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QPen>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace report::detail {

// A text that needs the page count, drawn once the last page is known.
struct DeferredText {
    QRectF rect;
    QFont font;
    QColor color;
    int flags;
    QString pattern;
};

QString expandSystemText(const QString& pattern, int page, int pages, const QDateTime& printDate);

// The painter of the page being laid out, with the state last set on it, so
// that the recording holds a font or pen only when it changes.
class PaintContext {
public:
    PaintContext(QPainter& painter, int page, const QDateTime& printDate, std::vector<DeferredText>& deferred)
        : painter_(painter), page_(page), printDate_(printDate), deferred_(deferred) {}

    QPainter& painter() { return painter_; }
    int page() const { return page_; }
    QDateTime printDate() const { return printDate_; }
    void defer(DeferredText text) { deferred_.push_back(std::move(text)); }

    void setFont(const QFont& font);
    void setPen(const QPen& pen);
    void setBrush(const QBrush& brush);
    // After someone else changed the painter's state.
    void forget() { fontSet_ = penSet_ = brushSet_ = false; }

private:
    QPainter& painter_;
    int page_;
    QDateTime printDate_;
    std::vector<DeferredText>& deferred_;
    QFont font_;
    QPen pen_;
    QBrush brush_;
    bool fontSet_ = false, penSet_ = false, brushSet_ = false;
};

// Draws a text box: background, text, borders.
void drawText(PaintContext& context, const QRectF& rect, const QFont& font, const QColor& color, int flags,
              const QString& text, const QColor& background = {}, int borders = 0, double borderWidth = 1.0);

} // namespace report::detail
