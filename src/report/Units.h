#pragma once
// Reports are laid out in 1/96 inch ("report units"): every position, size and
// font size of a report is given in them. Fonts carry pixel sizes in these
// units, so that no output device resolves a point size a second time on top
// of the scaling from report units to its own resolution.
#include <QFont>
#include <QString>

namespace report {

inline constexpr double kUnitsPerInch = 96.0;

constexpr double fromMm(double millimetres) { return millimetres * kUnitsPerInch / 25.4; }
constexpr double toMm(double units) { return units * 25.4 / kUnitsPerInch; }
constexpr double fromPt(double points) { return points * kUnitsPerInch / 72.0; }

// A font of the given point size, sized in report units.
QFont reportFont(const QString& family, double pointSize, bool bold = false);
// The same font with a point size turned into report units; a pixel-sized font comes back unchanged.
QFont toReportFont(const QFont& font);

} // namespace report
