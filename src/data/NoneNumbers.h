#pragma once
// Numbers that stand for none in a column, whichever table holds it (the
// no-Teiler mark of a best Teiler): a field of that name shows such a value
// empty wherever it is shown (grids, data-aware controls, DisplayText); the
// value itself is stored and read as it is. The application names them once
// at start.
#include <QString>

#include <functional>

namespace data {

// isNone empty: the column's numbers all show again.
void setNoneNumber(const QString& column, std::function<bool(double)> isNone);
bool isNoneNumber(const QString& column, double value);

} // namespace data
