/*
 * Builds fonts sized in pixels of 1/96 inch from point sizes.
 */
#include "report/Units.h"

#include <QtMath>

namespace report {

QFont reportFont(const QString& family, double pointSize, bool bold) {
    QFont f(family);
    // 10 pt is 13.33 units and becomes 13 pixels; tiny sizes stop at 1.
    f.setPixelSize(qMax(1, qRound(fromPt(pointSize))));
    f.setBold(bold);
    return f;
}

QFont toReportFont(const QFont& font) {
    if (font.pixelSize() > 0) return font;
    QFont f(font);
    const double pt = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    f.setPixelSize(qMax(1, qRound(fromPt(pt))));
    return f;
}

} // namespace report
