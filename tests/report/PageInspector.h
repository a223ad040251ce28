#pragma once
// Replays a prepared page on a paint device that draws nothing and records
// what would be drawn: texts with their positions and font sizes, and the
// outlines of shapes, in page units.
#include "report/PreparedReport.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

struct DrawnText {
    QString text;
    QPointF baseline;  // start of the baseline
    int pixelSize;
    bool bold;
    double width = 0;  // advance of the whole text, page units
};

struct DrawnShape {
    enum Kind { Rect, Ellipse, Line, Image, Path } kind;
    QRectF rect;
};

struct InspectedPage {
    QList<DrawnText> texts;
    QList<DrawnShape> shapes;

    QStringList words() const;  // the texts in drawing order
    bool contains(const QString& text) const { return words().contains(text); }
    const DrawnText* find(const QString& text) const;
    QList<QRectF> shapesOf(DrawnShape::Kind kind) const;
};

// The texts of a page that cross the left or right edge of the printable
// area, or run into another text on their line (a text cut at its box is
// recorded whole, so it reaches past the box into its neighbour or the
// margin). Each as "text: reason".
QStringList crowdedTexts(const InspectedPage& page, double left, double right);

InspectedPage inspectPage(const report::PreparedReport& report, int index);
QList<InspectedPage> inspectAll(const report::PreparedReport& report);

// The pages a print routine shows in its preview, the page width and the
// preview's title (the list's own).
struct PreviewedList {
    QList<InspectedPage> pages;
    double width = 0;
    QString title;
    QStringList words() const;
};
PreviewedList previewed(const std::function<void()>& print);
// Every text of the pages that crosses the printable width (10 mm margins)
// or another text, and every shape outside the printable width.
QStringList listFaults(const PreviewedList& shown);
