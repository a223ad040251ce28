#include "ReplayInput.h"

#include "report/DisplayList.h"
#include "report/PreparedReport.h"

#include <QtGlobal>

namespace fuzzing {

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
        for (int i = 0; i < r.pageCount(); ++i) (void)r.renderPage(i, 0.25);
        // The first page as a display shows it: at most 1200 pixels high or wide.
        const QSizeF size = r.pageSize();
        (void)r.renderPage(0, qMin(1.0, 1200 / qMax(size.width(), size.height())));
        return Outcome::Painted;
    } catch (const report::StreamError&) {
        return Outcome::Refused;
    }
}

QByteArray bodyInput(const QByteArray& body) { return QByteArray(1, '\0') + body; }
QByteArray streamInput(const QByteArray& stream) { return QByteArray(1, '\1') + stream; }

} // namespace fuzzing
