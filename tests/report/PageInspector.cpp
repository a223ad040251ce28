/*
 * Pages are painted onto a device whose engine stores each draw call instead of producing pixels,
 * so tests can compare texts and positions as numbers. inspectPage builds the device, lets the
 * report paint one page and returns the filled record; inspectAll repeats that for each page.
 * previewed collects the same records from an open preview dialog, and listFaults turns them into
 * readable complaints through crowdedTexts. The engine writes through a reference into the
 * caller's page, so that page has to exist for as long as painting goes on.
 */
#include "PageInspector.h"

#include "TestSupport.h"
#include "report/PreviewDialog.h"
#include "report/Units.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

namespace {

// AllFeatures tells QPainter that the engine handles everything itself, so calls arrive without
// being emulated as simpler ones. Clips, pens and brushes are not recorded.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(InspectedPage& page) : QPaintEngine(AllFeatures), page_(page) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& state) override {
        // Later calls map their coordinates through this copy, which is how translated or scaled
        // drawing ends up in page units.
        if (state.state() & DirtyTransform) transform_ = state.transform();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QFont f = item.font();
        // m11 is the horizontal scale: a text 30 wide under a scale of 2 is stored as 60. The
        // pixel size is stored unscaled, and it is -1 for a font set in points.
        page_.texts.append({item.text(), transform_.map(p), f.pixelSize(), f.bold(), item.width() * transform_.m11()});
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) add(DrawnShape::Rect, rects[i]);
    }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) add(DrawnShape::Rect, rects[i]);
    }
    void drawEllipse(const QRectF& r) override { add(DrawnShape::Ellipse, r); }
    void drawEllipse(const QRect& r) override { add(DrawnShape::Ellipse, r); }
    void drawLines(const QLineF* lines, int count) override {
        // A line drawn from x 10 to x 4 would give a width of -6; normalizing makes it left 4,
        // width 6. A horizontal line keeps height 0.
        for (int i = 0; i < count; ++i) add(DrawnShape::Line, QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) add(DrawnShape::Line, QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawPath(const QPainterPath& path) override { add(DrawnShape::Path, path.boundingRect()); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
        add(DrawnShape::Path, QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { add(DrawnShape::Image, r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
        add(DrawnShape::Image, r);
    }

private:
    void add(DrawnShape::Kind kind, const QRectF& r) { page_.shapes.append({kind, transform_.mapRect(r)}); }
    InspectedPage& page_;
    QTransform transform_;
};

class RecordingDevice : public QPaintDevice {
public:
    // The engine keeps a reference to the page, so the page must outlive the device.
    RecordingDevice(InspectedPage& page, QSizeF size) : engine_(page), size_(size.toSize()) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        // 96 units make an inch of 25.4 mm, so a width of 794 reports 210 mm, matching the 96 dpi
        // given below.
        case PdmWidthMM: return qRound(size_.width() * 25.4 / 96);
        case PdmHeightMM: return qRound(size_.height() * 25.4 / 96);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Mutable because paintEngine() is const but has to return a pointer the painter can modify.
    mutable RecordingEngine engine_;
    QSize size_;
};

} // namespace

QStringList InspectedPage::words() const {
    QStringList list;
    for (const auto& t : texts) list.append(t.text);
    return list;
}

const DrawnText* InspectedPage::find(const QString& text) const {
    for (const auto& t : texts)
        if (t.text == text) return &t;
    return nullptr;
}

QList<QRectF> InspectedPage::shapesOf(DrawnShape::Kind kind) const {
    QList<QRectF> list;
    for (const auto& s : shapes)
        if (s.kind == kind) list.append(s.rect);
    return list;
}

QStringList crowdedTexts(const InspectedPage& page, double left, double right) {
    QStringList out;
    // Half a unit of tolerance keeps rounding, or two texts that merely touch, from counting as a
    // fault.
    const double eps = 0.5;
    for (qsizetype i = 0; i < page.texts.size(); ++i) {
        const DrawnText& a = page.texts[i];
        const double aEnd = a.baseline.x() + a.width;
        if (a.baseline.x() < left - eps) out << a.text + QStringLiteral(": before the left edge");
        if (aEnd > right + eps)
            out << a.text + QStringLiteral(": ends at %1, the printable width ends at %2").arg(aEnd).arg(right);
        for (qsizetype j = i + 1; j < page.texts.size(); ++j) {
            const DrawnText& b = page.texts[j];
            // Texts share a line if their baselines differ by no more than half of a's font size:
            // 6.5 units for a 13 pixel font.
            if (qAbs(a.baseline.y() - b.baseline.y()) > a.pixelSize * 0.5) continue;
            const double bEnd = b.baseline.x() + b.width;
            // Two spans overlap when each starts before the other ends: 0 to 50 and 40 to 90
            // collide, 0 to 50 and 50 to 90 do not.
            if (a.baseline.x() < bEnd - eps && b.baseline.x() < aEnd - eps)
                out << a.text + QStringLiteral(": runs into ") + b.text;
        }
    }
    return out;
}

InspectedPage inspectPage(const report::PreparedReport& report, int index) {
    InspectedPage page;
    RecordingDevice device(page, report.pageSize());
    QPainter p(&device);
    report.paintPage(p, index);
    // Painting is finished before the record is handed out.
    p.end();
    return page;
}

QList<InspectedPage> inspectAll(const report::PreparedReport& report) {
    QList<InspectedPage> pages;
    for (int i = 0; i < report.pageCount(); ++i) pages.append(inspectPage(report, i));
    return pages;
}

QStringList PreviewedList::words() const {
    QStringList all;
    for (const InspectedPage& page : pages) all << page.words();
    return all;
}

PreviewedList previewed(const std::function<void()>& print) {
    PreviewedList shown;
    // Set up before print() is called, because a modal dialog holds print() until it is closed.
    // The results are taken while the dialog is still open, and reject() then lets print() return.
    testsupport::whenModal<report::PreviewDialog>([&shown](report::PreviewDialog* d) {
        shown.pages = inspectAll(d->view()->report());
        shown.width = d->view()->report().pageSize().width();
        shown.title = d->windowTitle();
        d->reject();
    });
    print();
    return shown;
}

QStringList listFaults(const PreviewedList& shown) {
    const double left = report::fromMm(10), right = shown.width - report::fromMm(10);
    QStringList faults;
    for (qsizetype i = 0; i < shown.pages.size(); ++i) {
        const InspectedPage& page = shown.pages[i];
        for (const QString& f : crowdedTexts(page, left, right))
            faults << QStringLiteral("page %1: ").arg(i + 1) + f;
        // Shapes are checked against the left and right limits only; their height on the page
        // plays no part.
        for (const DrawnShape& shape : page.shapes)
            if (shape.rect.left() < left - 0.5 || shape.rect.right() > right + 0.5)
                faults << QStringLiteral("page %1: a shape outside the printable width").arg(i + 1);
    }
    return faults;
}
