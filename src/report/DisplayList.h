#pragma once
// Pages of a prepared report as a display list of our own: the few operations
// the report elements draw (text runs, lines, rectangles, ellipses, polygons,
// paths, points, images) and the state they draw with (pen, brush and font by
// index into tables shared by all pages, transform, clip rectangle), in report
// units. A page is kept as its encoded operations, so that what was laid out,
// what is stored and what is read back are the same bytes.
//
// Stored reports come from other workstations and may be damaged or crafted;
// Qt's raster and PDF engines crash or run for minutes on wild coordinates,
// huge point counts or huge images. decodeBody() therefore checks every count,
// length, index and coordinate (finite, inside the page plus a margin, after
// the transform) against fixed caps before anything is drawn, and the painter
// replays only what passed.
#include "report/PreparedReport.h"

#include <QBrush>
#include <QByteArray>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>

class QPaintDevice;
class QPainter;

namespace report::detail {

// Caps of a stored report; anything above is damage, not a report.
struct Caps {
    static constexpr qsizetype kStreamBytes = 64 * 1024 * 1024;  // the stored stream, compressed
    static constexpr qsizetype kBodyBytes = 128 * 1024 * 1024;   // the same, unpacked
    static constexpr int kPages = 10000;
    static constexpr int kOpsPerPage = 20000;
    static constexpr int kPointsPerOp = 4096;
    static constexpr int kPointsPerPage = 200000;
    static constexpr int kTextLength = 2000;       // UTF-16 units of one text run
    static constexpr int kTitleLength = 1000;
    static constexpr int kFamilyLength = 100;
    static constexpr int kFonts = 1024, kPens = 4096, kBrushes = 4096, kImages = 4096;
    static constexpr int kFontPixels = 720;        // font size, report units, after the transform
    static constexpr double kPenWidth = 100;       // report units, after the transform
    static constexpr qint64 kImagePixels = 12'000'000;       // one image, decoded
    static constexpr qint64 kReportImagePixels = 36'000'000;  // all images of a report
    static constexpr double kMargin = 256;         // report units around the page
    static constexpr double kMinPageMm = 10, kMaxPageMm = 1300;
};

// Fonts, pens, brushes and images that the pages refer to by index.
struct DisplayTables {
    QList<QFont> fonts;
    QList<QPen> pens;
    QList<QBrush> brushes;
    QList<QImage> images;
    QList<QByteArray> png;  // the images as stored
};

// A text of the pages as painted in this process: how often it was met, and
// once shaped its glyphs, relative to its baseline start.
struct ShapedText {
    int seen = 0;
    bool shaped = false;
    QList<QGlyphRun> runs;
};

struct DisplayList {
    DisplayTables tables;
    QList<QByteArray> pages;  // encoded operations, one entry per page
    // Texts met by earlier paints of these pages, by font index and text;
    // pages are painted from the thread that owns the report only.
    mutable QHash<QPair<int, QString>, ShapedText> shaped;
};

// Records what painters draw into pages that share one set of tables.
class Recorder {
public:
    explicit Recorder(const QSizeF& pageSize);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A device for one more page, valid until finish(); the painter on it
    // must have ended before finish().
    QPaintDevice* addPage();
    DisplayList finish();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// Replays an encoded page (one that passed decodeBody or came from a
// Recorder) under the painter's current transform; one report unit maps to
// one unit of that transform.
void replayPage(QPainter& painter, const DisplayList& list, int page, const QSizeF& pageSize);

// A whole report as the stream's body: page setup, title, tables, pages.
struct StoredReport {
    PageSetup setup;
    QString title;
    DisplayList list;
};

QByteArray encodeBody(const PageSetup& setup, const QString& title, const DisplayList& list);
// Checks everything; throws StreamError with a German text for anything wrong.
StoredReport decodeBody(const QByteArray& body);

} // namespace report::detail
