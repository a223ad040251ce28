#include "ReplayInput.h"

#include "report/DisplayList.h"
#include "report/PreparedReport.h"

#include <QtGlobal>

namespace fuzzing {

namespace {

// The longer side of the rasters, in pixels: an A4 page is painted at a
// quarter (281 pixels) and, as the first page, whole (1123 pixels) as before.
constexpr double kPagePixels = 300, kFirstPagePixels = 1200;

} // namespace

Outcome replayInput(const uint8_t* data, size_t size) {
    if (size == 0) return Outcome::Refused;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    try {
        report::PreparedReport r;
        if (data[0] & 1) {
            r = report::PreparedReport::fromStream(bytes);
        } else {
            report::detail::StoredReport stored = report::detail::decodeBody(bytes);
            r = report::PreparedReport(stored.setup, stored.title, std::move(stored.list));
        }
        // Every element of every page is played, but into a raster of bounded
        // size: a page may be 1.3 m square, and filling it for each of its pages
        // under the sanitizers took the fuzzer past its time-out while drawing
        // nothing more than a small raster does.
        const QSizeF size = r.pageSize();
        const double longer = qMax(size.width(), size.height());
        for (int i = 0; i < r.pageCount(); ++i)
            (void)r.renderPage(i, qMin(0.25, kPagePixels / longer));
        // The first page as a display shows it, up to a window's size.
        (void)r.renderPage(0, qMin(1.0, kFirstPagePixels / longer));
        return Outcome::Painted;
    } catch (const report::StreamError&) {
        return Outcome::Refused;
    }
}

QByteArray bodyInput(const QByteArray& body) { return QByteArray(1, '\0') + body; }
QByteArray streamInput(const QByteArray& stream) { return QByteArray(1, '\1') + stream; }

} // namespace fuzzing
